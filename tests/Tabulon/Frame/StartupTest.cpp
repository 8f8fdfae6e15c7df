// The module's start and end: the attach hands the specification the services of the folders above
// it, and the detach takes them back, so no call reaches code of a module that is gone.

#include "Frame/TabulonStartup.h"
#include "Specification/SpcStyleSource.h"
#include "Specification/Specification.h"

#include "FrameTestSupport.h"

#include <KyrPtr.h>

namespace {

class ModuleStart : public FrameTest {
protected:
  void TearDown() override {
    // The program's own installation stands for the other tests, whatever this one left.
    InstallTabulonServices(true);
    gTabulonModule = ::GetModuleHandleW(nullptr);
    FrameTest::TearDown();
  }
};

// What a new specification gets from the services: its style, and the exports it offers.
struct Served {
  bool style;
  bool madeStyle;
  bool canExport;
};

Served WhatANewSpecificationGets() {
  MObjPtr<CSpecification> spc;
  spc.Attach(new CSpecification());
  Served served{};
  ISpecificationStyle* style = spc->GetStyle();
  served.style = style != nullptr;
  if (style)
    style->release();
  ISpecificationStyle* made = CallCreateSpcStyle(nullptr);
  served.madeStyle = made != nullptr;
  if (made)
    made->release();
  served.canExport = spc->CanExport(SPC_EXPORT_DBF);
  return served;
}

TEST_F(ModuleStart, TheAttachHandsTheServicesOverAndTheDetachTakesThemBack) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  EXPECT_EQ(TabulonModuleEntry(instance, DLL_PROCESS_DETACH), TRUE);
  Served served = WhatANewSpecificationGets();
  EXPECT_FALSE(served.style);
  EXPECT_FALSE(served.madeStyle);
  EXPECT_FALSE(served.canExport);

  gTabulonModule = nullptr;
  EXPECT_EQ(TabulonModuleEntry(instance, DLL_PROCESS_ATTACH), TRUE);
  EXPECT_EQ(gTabulonModule, instance);
  served = WhatANewSpecificationGets();
  EXPECT_TRUE(served.style);
  EXPECT_TRUE(served.madeStyle);
  EXPECT_TRUE(served.canExport);
}

// Without the export service (a host that calls after the detach) no kind is offered and each
// export answers as one without an export.
TEST_F(ModuleStart, WithoutTheExportServiceNoKindIsExported) {
  MObjPtr<CSpecification> spc;
  spc.Attach(new CSpecification());
  spc->Initialize();
  InstallTabulonServices(false);
  for (const int kind :
       {SPC_EXPORT_DRAWING_TABLE, SPC_EXPORT_EXCEL, SPC_EXPORT_PDM, SPC_EXPORT_DBF, SPC_EXPORT_PROJECT_TREE}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(spc->CanExport(kind));
    SetLastError(0);
    EXPECT_EQ(spc->Export(kind), 0);
    EXPECT_EQ(GetLastError(), SPC_ERROR_EXPORT_KIND);
  }
}

} // namespace
