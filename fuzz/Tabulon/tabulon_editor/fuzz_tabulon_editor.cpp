// The first byte chooses the document type (0 to 4) and whether the position editor opens first
// (its records go through the same check, the item rules in group B);
// the rest is a list of user actions (keys, cell clicks, menu commands, "Add leader" and "Add to
// existing leader" among them, Escape, the close box, typed texts) played on the editor over a
// small specification. Afterwards: EditTabulon answered
// 1, the host's modal state was entered as often as it was left, the beep is on again, and the
// stored specification loads back with the same records, field by field, and stores as many
// bytes again (records are stored in the record map's order, which a load may change); and the
// whole specification's check (SpcSoundness.h) finds it sound, as it started, between every two
// actions and after Close.

#include "Editor/Tabulon.h"
#include "Frame/SpcEditorBridge.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include <KyTypHost.h>
#include <KyrPtr.h>
#include <KyrStream.h>
#include <afxwin.h>
#include <kywin/testing.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_editor {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

// The host as at start for every input: an input's typed names and the editor's saved placement
// must not reach the next one.
void ResetHostForInput() {
  kytyp::ResetHost();
  kytyp::SetHostKind(1);
  kytyp::SetHostType(32768);
}

void SetUpOnce() {
  static const bool done = [] {
    ResetHostForInput();
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    return true;
  }();
  (void)done;
}

// The leader the reactor answers every pick with; the specification links it.
KYRVariant Leader() {
  KYRVariant leader;
  leader.SetWorkId(kyrWorkID(GUID{0x178, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}));
  return leader;
}

// A reactor whose pick in the drawing always gives the leader: "Add leader" and "Add to existing
// leader" write what they write into the specification.
class LeaderReactor final : public ISpcDlgReactor {
public:
  int PickLeader(ISpcBase*, int, KYRVariant& leaderId, int) override {
    leaderId = Leader();
    return 0;
  }
};

MObjPtr<CSpecification> MakeSpecification(int type) {
  MObjPtr<CSpecification> specification;
  specification.Attach(new CSpecification());
  specification->Initialize();
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(type);
  for (int i = 0; i < style->GetFieldCount(); ++i)
    style->SetFieldWidth(style->GetFieldId(i), 1, 1);
  specification->SetStyle(style);
  const char16_t* names[] = {u"Bolt", u"Nut", u"Washer"};
  for (int i = 0; i < 3; ++i) {
    const int id = specification->AddRecord(-1);
    IRecord* record = specification->GetRecord(id);
    record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(i + 1)));
    record->SetValue(SPC_FIELD_NAME, KYRVariant(names[i]));
  }
  ObjectLink link;
  link.key = Leader();
  specification->SetObjectLink(link);
  return specification;
}

std::vector<BYTE> Stored(CSpecification* specification) {
  IKyrStream* stream = nullptr;
  Check(kyrCreateStream(&stream, 0) == S_OK && stream);
  Check(SUCCEEDED(specification->Save(stream)));
  std::vector<BYTE> bytes;
  Check(SUCCEEDED(kytyp::StreamGetBytes(stream, bytes)));
  stream->Release();
  return bytes;
}

// Every record by id, its fields by id.
std::map<int, std::map<int, KYRVariant>> Records(CSpecification* specification) {
  std::map<int, std::map<int, KYRVariant>> records;
  KYRPOSITION at = specification->GetFirstRecordPosition();
  while (at) {
    CRecord* record = nullptr;
    specification->GetNextRecord(at, record);
    Check(record != nullptr);
    std::map<int, KYRVariant>& fields = records[record->GetId()];
    Check(fields.empty());
    int field = -1;
    KYRVariant value;
    while (record->NextField(field, value))
      Check(fields.emplace(field, value).second);
  }
  Check(static_cast<int>(records.size()) == specification->GetRecordCount());
  return records;
}

// Stops the run when the whole specification's check finds a fault, naming it.
void CheckSound(CSpecification& specification, bool groupB, const char* when) {
  const std::vector<SpcFault> faults = CheckSpecification(specification, SpcCheckScope{}, groupB);
  if (faults.empty())
    return;
  const std::u16string& text = faults.front().text;
  std::fprintf(stderr, "unsound %s: %s\n", when, std::string(text.begin(), text.end()).c_str());
  std::abort();
}

std::string Action(uint8_t kind, uint8_t a, uint8_t b, int dialog) {
  static const char* const kKeys[] = {"enter",       "escape", "up",     "down",  "left", "right", "tab",  "ctrl+enter",
                                      "ctrl+delete", "ctrl+z", "delete", "space", "a",    "1",     "home", "end"};
  static const int kCommands[] = {32775, 32776, 32777, 32778, 32781, 32782, 32783, 32785, 32787,
                                  32800, 32801, 32771, 27760, 32914, 32915, 32917, 32918, 32920,
                                  32921, 33000, 32828, 32828, 32775, 32783, 32900, 32901};
  const std::string d = std::to_string(dialog);
  switch (kind % 6) {
  case 0: return "key " + std::string(kKeys[a % 16]);
  case 1: return "cell " + d + "/3004 " + std::to_string(a % 12) + " " + std::to_string(b % 8);
  case 2: return "menu " + std::to_string(kCommands[a % 26]);
  case 3: return "type focus " + std::string(1, static_cast<char>('0' + a % 10)) + "x";
  case 4: return "key escape";
  default: return b % 4 == 0 ? "close " + d + "/" : "answer-none";
  }
}

void Run(const uint8_t* data, size_t size) {
  const int type = data[0] % 5;
  const bool position = (data[0] & 0x80) != 0;
  MObjPtr<CSpecification> specification = MakeSpecification(type);
  for (size_t at = 1; at + 2 < size; at += 3) {
    const std::string line = Action(data[at], data[at + 1], data[at + 2], position ? 3000 : 3001);
    if (line == "answer-none")
      continue;
    const kywin::UiParse parsed = kywin::ParseUi(line);
    Check(parsed.action.has_value());
    kywin::QueueUi(*parsed.action);
  }
  SpcSelection selection;
  if (position)
    selection.owner = KYRVariant(u"leader");
  // The position editor of a group B document edits items as the full editor does: both keep the
  // item rules.
  const bool groupB = type == 2;
  // Between the user's actions, inside the editor's loop. The editor changes the specification in
  // place, and its store checks what the changes since the last store did, refusing and undoing
  // them all when they break a rule. An insert, a move or a paste stores as it ends (in group B
  // also a delete and a typed Name, Mark, Position or Partition); the other actions, a count typed
  // in group B among them (it adds or drops records of the item), wait for a later store, Close at
  // the latest. They must leave the specification sound too, or that store would undo a later
  // action with them. So it is sound between any two actions: the whole of it, as the target
  // cannot tell which sections an action touched (a few records: the whole check costs little).
  kywin::SetBeforeUserActs([&] { CheckSound(*specification, groupB, "between actions"); });
  LeaderReactor* reactor = new LeaderReactor;
  const int result = EditTabulon(specification, &selection, reactor);
  reactor->release();
  kywin::SetBeforeUserActs(nullptr);
  kywin::TakeLeftoverUi();
  // The host idles after the command: MFC frees the temporary window objects the editor made.
  // Without it they pile up, and every input ends with more allocations than frees, which makes
  // libFuzzer run it a second time and then scan the whole heap for leaks.
  AfxUnlockTempMaps();
  Check(result == 1);
  int entered = 0;
  int left = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls()) {
    entered += call.call == "IKyContext::enterModalDialog";
    left += call.call == "IKyContext::leaveModalDialog";
  }
  Check(entered == left);
  Check(kywin::GetScreen().beep);
  // The specification starts sound, and the editor's stores refuse what would break it (Close
  // among them): what it leaves is sound as a whole.
  CheckSound(*specification, groupB, "after Close");
  // What the editor left loads back: the same records with the same fields, and as many bytes.
  const std::vector<BYTE> bytes = Stored(specification);
  MObjPtr<CSpecification> loaded;
  loaded.Attach(new CSpecification());
  IKyrStream* stream = nullptr;
  Check(kyrCreateStream(&stream, 0) == S_OK && stream);
  Check(SUCCEEDED(kytyp::StreamSetBytes(stream, bytes.data(), bytes.size())));
  Check(SUCCEEDED(loaded->Load(stream, nullptr, nullptr)));
  stream->Release();
  Check(Records(loaded) == Records(specification));
  Check(Stored(loaded).size() == bytes.size());
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_editor, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  SetUpOnce();
  if (size < 1 || size > 256)
    return 0;
  kywin::ResetAll();
  Run(data, size);
  // The host is reset as the input ends rather than as the next begins: each input then frees
  // what it took, and libFuzzer, seeing more allocations than frees, would run it again and
  // scan the heap for leaks.
  ResetHostForInput();
  return 0;
}

} // namespace fuzz_tabulon_editor
