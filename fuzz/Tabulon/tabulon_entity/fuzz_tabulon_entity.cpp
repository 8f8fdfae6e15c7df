// The input is the stream of a specification entity. A load either succeeds, after which the
// entity saves and loads its own data again to the same header, or fails and leaves the entity as
// it was.

#include "Frame/KySpecificationObject.h"
#include "TabulonModule.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <afx.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_entity {

namespace {

using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

void Check(bool ok) {
  if (!ok)
    std::abort();
}

void SetUpOnce() {
  static const bool done = [] {
    kytyp::ResetHost();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(4096);
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    return true;
  }();
  (void)done;
}

struct Header {
  KyrStringW designation;
  int parentRecordId;
  int count;
  int recordFormats;
};

Header HeaderOf(CKySpecificationObject* entity) {
  Header header;
  entity->GetDesignation(header.designation);
  header.parentRecordId = entity->GetParentRecordId();
  header.count = entity->GetCount();
  header.recordFormats = entity->RecordFormats().GetCount();
  return header;
}

bool Same(const Header& a, const Header& b) {
  return a.designation == b.designation && a.parentRecordId == b.parentRecordId && a.count == b.count &&
         a.recordFormats == b.recordFormats;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_entity, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  SetUpOnce();
  StreamPtr stream;
  kyrCreateStream(stream, 0);
  kytyp::StreamSetBytes(stream, data, size);
  CKySpecificationObject* entity = new CKySpecificationObject;
  entity->SetDesignation(u"BEFORE", false, false);
  entity->SetParentRecordId(41);
  const Header before = HeaderOf(entity);
  if (FAILED(entity->LoadData(stream, 0))) {
    Check(Same(HeaderOf(entity), before));
  } else {
    const Header loaded = HeaderOf(entity);
    StreamPtr again;
    kyrCreateStream(again, 0);
    Check(entity->SaveData(again) == S_OK);
    CKySpecificationObject* copy = new CKySpecificationObject;
    again->seek(0, KYRSTM_SEEK_START);
    Check(copy->LoadData(again, 0) == S_OK);
    Check(Same(HeaderOf(copy), loaded));
    copy->Release();
  }
  entity->Release();
  kytyp::ClearHostCalls();
  kytyp::TakeHostMessages();
  return 0;
}

} // namespace fuzz_tabulon_entity
