// The module state that start-up fills and tear-down empties: the host kind and type,
// the graphics holder with the module tolerances, the route objects and the 3D pipe
// command's preview.

#include "Commands/Pipe2DDialogSeam.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "Pipe3DDlg/Pipe3DDialogs.h"
#include "RouteCmd/RouteWizardCallbacks.h"
#include "RouteObj/RouteNotificationReactor.h"
#include "RouteObj/RoutingCommandAccess.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

extern "C" void KYRInit();
extern "C" void KYRUnInit();

namespace {

class ModuleState : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
  void TearDown() override {
    KYRUnInit();
    kytyp::ResetHost();
    kywin::ResetAll();
  }
};

TEST_F(ModuleState, StartUpFillsAndTearDownEmpties) {
  kytyp::SetHostKind(1);
  kytyp::SetHostType(0x4000);
  const HINSTANCE instance = ModuleInstance;
  KYRInit();
  EXPECT_EQ(HostKind, 1);
  EXPECT_EQ(HostSubtype, 0x4000);
  EXPECT_TRUE(IsDraftingHost());
  ASSERT_NE(ModuleGraphics, nullptr);
  EXPECT_EQ(ModuleGraphics->GetInterfacePtr(), gpKyContext->getGraphics());
  EXPECT_EQ(gModuleTol.equalPoint(), 1e-4);
  EXPECT_EQ(gModuleTol.equalVector(), 1e-4);
  EXPECT_EQ(gModuleFineTol.equalPoint(), 1e-8);
  EXPECT_EQ(gModuleFineTol.equalVector(), 1e-8);
  EXPECT_NE(TubeJointCatalogue, nullptr);
  EXPECT_EQ(TubeJointCatalogue->GetSize(), 0);
  EXPECT_NE(gPartInfoCache, nullptr);
  EXPECT_NE(gTubeTypeCache, nullptr);
  EXPECT_NE(gKyRouteEvents, nullptr);
  EXPECT_TRUE(static_cast<bool>(gRouteNotificationReactor));

  // A second start-up makes no second route object.
  auto* const catalogue = TubeJointCatalogue;
  auto* const events = gKyRouteEvents;
  KyRouteNotificationReactor* const reactor = gRouteNotificationReactor;
  ModuleGraphicsHolder* const holder = ModuleGraphics;
  KYRInit();
  EXPECT_EQ(TubeJointCatalogue, catalogue);
  EXPECT_EQ(gKyRouteEvents, events);
  EXPECT_EQ(static_cast<KyRouteNotificationReactor*>(gRouteNotificationReactor), reactor);
  EXPECT_EQ(ModuleGraphics, holder);

  KYRUnInit();
  EXPECT_EQ(ModuleGraphics, nullptr);
  EXPECT_EQ(TubeJointCatalogue, nullptr);
  EXPECT_EQ(gPartInfoCache, nullptr);
  EXPECT_EQ(gTubeTypeCache, nullptr);
  EXPECT_EQ(gKyRouteEvents, nullptr);
  EXPECT_FALSE(static_cast<bool>(gRouteNotificationReactor));
  // The module handle stays until the entry routine's detach.
  EXPECT_EQ(ModuleInstance, instance);
}

// What a lower folder reaches in a higher one (the routing command for the route model, the
// pipe commands' dialogs, the route wizard's dialog) is installed by start-up and taken away
// by tear-down: after unload nothing may call into the module's code through it, and a call
// then answers "nothing" and runs nothing.
TEST_F(ModuleState, StartUpInstallsTheServicesAboveAndTearDownTakesThemAway) {
  KYRInit();
  EXPECT_NE(GetRoutingCommandService(), nullptr);
  EXPECT_NE(NewRoutingCommand(), nullptr);
  EXPECT_NE(gPipe3DDialogFactory.create, nullptr);
  EXPECT_NE(gPipe3DDialogFactory.modify, nullptr);
  const Pipe2DDialogMaker maker = SetPipe2DDialogMaker(nullptr);
  EXPECT_NE(maker, nullptr);
  SetPipe2DDialogMaker(maker);
  EXPECT_NE(GetRouteWizardFactory(), nullptr);

  KYRUnInit();
  EXPECT_EQ(GetRoutingCommandService(), nullptr);
  EXPECT_EQ(NewRoutingCommand(), nullptr);
  EXPECT_EQ(RunRouteCommandWithResult(nullptr), E_UNEXPECTED);
  RunRouteCommand(nullptr); // the host's handler: nothing runs
  EXPECT_EQ(gpActiveRoutingCommand, nullptr);
  EXPECT_EQ(gPipe3DDialogFactory.create, nullptr);
  EXPECT_EQ(gPipe3DDialogFactory.modify, nullptr);
  EXPECT_EQ(CreatePipe2DModifyDialog(nullptr), nullptr);
  EXPECT_EQ(GetRouteWizardFactory(), nullptr);
}

// The 3D server holds the 3D pipe command's preview arrays by address, and they live in the
// module: a preview left shown at tear-down would have the host draw from the unloaded
// module's memory (a crash), so tear-down takes it out of the host.
TEST_F(ModuleState, TearDownTakesThePipePreviewOutOfTheHost) {
  kytyp::SetHostKind(1);
  kytyp::SetHostType(8192);
  KYRInit();
  kytyp::NewDocument(u"pipes");
  ASSERT_EQ(gPipe3DCommand.PrepareGraphics(), S_OK);
  ASSERT_EQ(kytyp::TransientCount(), 1);
  KYRUnInit();
  EXPECT_EQ(kytyp::TransientCount(), 0);
}

TEST_F(ModuleState, DraftingHostsAreKindOneWithTheTwoTypes) {
  struct Case {
    int kind, type;
    bool drafting;
  };
  for (const Case c : {Case{1, 0x1000, true}, Case{1, 0x4000, true}, Case{1, 0x2000, false}, Case{1, 0x5000, false},
                       Case{16, 0x1000, false}, Case{0, 0, false}}) {
    kytyp::SetHostKind(c.kind);
    kytyp::SetHostType(c.type);
    KYRInit();
    EXPECT_EQ(IsDraftingHost(), c.drafting) << c.kind << " " << c.type;
    KYRUnInit();
  }
}

} // namespace
