// The input is the named data "KYRSpecification" of a drawing. Each getter either answers a
// specification, which stores and is then found again, or answers null and leaves the bytes as
// they were; a specification whose load failed refuses to store over them.

#include "Frame/KySpecification.h"
#include "TabulonModule.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <afx.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_docdata {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

kyrWorkID SetUpOnce() {
  static const kyrWorkID document = [] {
    kytyp::ResetHost();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(0x8000);
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    return kytyp::NewDocument(u"Fuzz");
  }();
  return document;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_docdata, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  const kyrWorkID document = SetUpOnce();
  const std::vector<BYTE> bytes(data, data + size);
  kytyp::SetNamedData(document, kSpcDataName, bytes);

  {
    MObjPtr<CKySpecification> spc;
    spc.Attach(GetDocSpecificationWithoutCreate(nullptr));
    if (!spc)
      Check(kytyp::NamedData(document, kSpcDataName) == bytes);
  }
  {
    MObjPtr<CKySpecification> spc;
    spc.Attach(CreateKySpecification());
    MComQIPtr<IKyDocument, &IID_IKyDocument> held;
    gpKyDocManager->getActiveDocument(held);
    spc->SetDocument(held);
    spc->Initialize();
    if (FAILED(spc->Store(0))) {
      Check(FAILED(spc->Store(1)));
      Check(kytyp::NamedData(document, kSpcDataName) == bytes);
    }
  }
  {
    MObjPtr<CKySpecification> spc;
    spc.Attach(GetDocSpecification(nullptr, false));
    if (!spc) {
      Check(kytyp::NamedData(document, kSpcDataName) == bytes);
    } else {
      const int records = spc->GetRecordCount();
      Check(spc->Store(1) == S_OK);
      MObjPtr<CKySpecification> again;
      again.Attach(GetDocSpecificationWithoutCreate(nullptr));
      Check(again && again->GetRecordCount() == records);
    }
  }
  kytyp::ClearHostCalls();
  kytyp::TakeHostMessages();
  return 0;
}

} // namespace fuzz_tabulon_docdata
