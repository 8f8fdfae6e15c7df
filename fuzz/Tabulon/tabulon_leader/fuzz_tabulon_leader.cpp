// The input is a leader's stored data. Each load either succeeds, and then its shape choices are
// ones the leader knows and what it loaded saves and loads back to the same, or fails and leaves
// the leader exactly as it was.

#include "LeaderTestSupport.h"

#include <cstdint>
#include <cstdlib>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_leader {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_leader, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static leadertest::LeaderHost* host = new leadertest::LeaderHost;
  leadertest::Stream stream;
  if (FAILED(kytyp::StreamSetBytes(stream, data, size)))
    return 0;
  MObjPtr<CKySpcLeader> leader = host->NewLeader();
  Check(leader);
  leader->SetOriginPoint(KyGePoint3d(1, 2, 0));
  leader->SetTextHeight(2.5);
  SpcLeaderItem item;
  item.m_nRecordId = 4;
  leader->AddItem(item);
  const std::string before = leadertest::Dump(*leader) + leadertest::Params(*leader);
  const HRESULT hr = leader->LoadData(stream, 0);
  if (hr != S_OK) {
    Check(leadertest::Dump(*leader) + leadertest::Params(*leader) == before);
  } else {
    // The shape choices stay ones the leader knows (all start at 0).
    Check(leader->GetHeadShape() >= 0 && leader->GetHeadShape() < 4);
    Check(leader->GetOriginShape() >= 0 && leader->GetOriginShape() < 4);
    Check(leader->GetBalloonOrientation() >= 0 && leader->GetBalloonOrientation() < 2);
    Check(leader->GetTextPosition() >= 0 && leader->GetTextPosition() < 3);
    // Twice through the writer: the second load gives what the first gave.
    leadertest::Stream first;
    Check(leader->SaveData(first) == S_OK);
    MObjPtr<CKySpcLeader> again = host->NewLeader();
    first->seek(0, KYRSTM_SEEK_START);
    Check(again->LoadData(first, 0) == S_OK);
    leadertest::Stream second;
    Check(again->SaveData(second) == S_OK);
    MObjPtr<CKySpcLeader> third = host->NewLeader();
    second->seek(0, KYRSTM_SEEK_START);
    Check(third->LoadData(second, 0) == S_OK);
    Check(leadertest::Dump(*third) == leadertest::Dump(*again));
    gpKyObjManager->eraseObject(again);
    gpKyObjManager->eraseObject(third);
  }
  gpKyObjManager->eraseObject(leader);
  return 0;
}

} // namespace fuzz_tabulon_leader
