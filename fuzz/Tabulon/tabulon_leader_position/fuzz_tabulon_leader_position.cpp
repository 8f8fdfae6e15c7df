// The first byte chooses a simple or a group type B document; the next ones make up to eight
// records of the owner entity's specification ("Parts", a Name of three, a Position of -1 to 3, a
// performance of none, 0 or 1, a Count), of which the leader shows the first three; the rest are
// texts typed into the leader's positions, as the drawing's property grid writes them: digits,
// "(" and ")". After every text the whole specification's check breaks no rule more often than
// it did before the text, and a text the leader took (answer 0) gave the position's record the
// typed number, in group type B with every record of its item. A byte with its high bit set pastes
// a leader instead (its copy of a record under a free or a taken id, of a Partition the style has
// or lacks, or no copy) and erases it again, each followed by the same check. A byte whose two
// high bits are 01 picks a new leader for a record (the entity's pick, a leader placed by two
// points): the same check follows, and in group type B every record of the record's item that had
// no number (-1) has Position 0, as the picked one has.

#include "LeaderTestSupport.h"

#include "Frame/KySpecificationObject.h"
#include "Frame/TabulonCommands.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_leader_position {

namespace {

void Check(bool ok, const char* what) {
  if (ok)
    return;
  std::fprintf(stderr, "leader position check failed: %s\n", what);
  std::abort();
}

std::map<SpcRule, int> Faults(CSpecification& specification, bool groupB) {
  std::map<SpcRule, int> count;
  for (const SpcFault& fault : CheckSpecification(specification, SpcCheckScope{}, groupB))
    ++count[fault.rule];
  return count;
}

LONG PositionOf(CSpecification& specification, int id) {
  KYRVariant value;
  return specification.GetRecordValue(id, SPC_FIELD_POSITION, value) && value.GetType() == KYRVT_INT ? value.GetInt()
                                                                                                     : -1000;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_leader_position, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static leadertest::LeaderHost* host = [] {
    auto* made = new leadertest::LeaderHost;
    KYRInit();
    kytyp::SetHostType(4096);
    RegisterSpcEntityClass();
    return made;
  }();
  if (size < 2 || size > 200)
    return 0;
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  const bool groupB = (next() & 1) != 0;

  IKyObject* object = nullptr;
  Check(gpKyObjManager->createObject(&object, IID_IKySpecificationObject, 0) == S_OK && object, "an entity");
  Check(gpKyObjManager->addObject(object) == S_OK, "the entity added");
  void* raw = nullptr;
  object->QueryInterface(IID_IKySpecificationObject, &raw);
  CKySpecificationObject* entity = static_cast<CKySpecificationObject*>(static_cast<IKySpecificationObject*>(raw));
  CSpecification* specification = entity->GetSpecification();
  specification->Initialize();
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(groupB ? SPC_DOC_GROUP_B : SPC_DOC_SIMPLE);
  specification->SetStyle(style);

  static const char16_t* const kNames[] = {u"Axle", u"Pin", u"Axle "};
  const int records = 1 + next() % 8;
  std::vector<int> ids;
  for (int r = 0; r < records; ++r) {
    const uint8_t shape = next();
    const int id = specification->AddRecord(-1);
    IRecord* record = specification->GetRecord(id);
    record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(3)));
    record->SetValue(SPC_FIELD_NAME, KYRVariant(kNames[shape % 3]));
    record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>((shape >> 2) % 5) - 1));
    if (const int performance = (shape >> 5) % 3)
      record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(performance - 1)));
    record->SetValue(SPC_FIELD_COUNT, KYRVariant(static_cast<LONG>(1 + (shape >> 7))));
    ids.push_back(id);
  }
  MObjPtr<CKySpcLeader> leader = host->NewLeader();
  Check(leader, "a leader");
  leader->SetOwnerId(entity->getWorkId());
  for (size_t i = 0; i < ids.size() && i < 3; ++i) {
    SpcLeaderItem item;
    item.m_nRecordId = ids[i];
    leader->AddItem(item);
  }
  leader->LinkToSpecification(specification, 1);
  kytyp::SetHostParam(LEADER_PARAM_OWN_QUANTITY, KYRVariant((next() & 1) != 0));

  static const char16_t kTyped[] = u"0123456789()";
  auto noRuleBrokenMoreOften = [&](const std::map<SpcRule, int>& before, const char* what) {
    for (const auto& [rule, count] : Faults(*specification, groupB)) {
      const auto was = before.find(rule);
      Check(count <= (was == before.end() ? 0 : was->second), what);
    }
  };
  while (at < size) {
    const uint8_t pick = next();
    if (pick & 0x80) {
      // A leader pasted from elsewhere: its copy of a record (a free id or a taken one; a Partition
      // the style has or one it lacks), or no copy at all, then erased again.
      const uint8_t shape = next();
      MObjPtr<CKySpcLeader> pasted = host->NewLeader();
      Check(pasted, "a pasted leader");
      const int oldId = (shape & 1) ? ids[pick % ids.size()] : 1000 + (shape >> 1) % 4;
      SpcLeaderItem item;
      item.m_nRecordId = oldId;
      pasted->AddItem(item);
      if (!(shape & 0x40)) {
        std::vector<std::pair<int, KYRVariant>> fields = {
            {SPC_FIELD_NAME, KYRVariant(kNames[(shape >> 2) % 3])},
            {SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>((shape & 0x20) ? 99 : 3))}};
        if (shape & 0x10)
          fields.emplace_back(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>((shape >> 3) & 1)));
        pasted->SetRecordData({{oldId, fields}});
      }
      std::map<SpcRule, int> before = Faults(*specification, groupB);
      pasted->ApplyRecordData(specification, 0);
      noRuleBrokenMoreOften(before, "a pasted leader breaks no rule more often");
      before = Faults(*specification, groupB);
      gpKyObjManager->eraseObject(pasted);
      noRuleBrokenMoreOften(before, "an erased leader breaks no rule more often");
      continue;
    }
    if ((pick & 0xC0) == 0x40) {
      const int id = ids[pick % ids.size()];
      const std::vector<int> item = groupB ? SpcItemOf(*specification, id) : std::vector<int>{id};
      std::vector<int> unnumbered;
      for (const int member : item)
        if (PositionOf(*specification, member) == -1 || PositionOf(*specification, member) == -1000)
          unnumbered.push_back(member);
      for (const char16_t* point : {u"p=4,4,0 g=1", u"p=8,8,0"})
        if (const std::optional<kytyp::PickAnswer> answer = kytyp::ParsePickAnswer(kytyp::PickAnswer::Point, point))
          kytyp::PushPick(*answer);
      const std::map<SpcRule, int> before = Faults(*specification, groupB);
      Check(entity->PickLeaderForRecord(id), "a leader picked for a record");
      noRuleBrokenMoreOften(before, "a picked leader breaks no rule more often");
      for (const int member : unnumbered)
        Check(PositionOf(*specification, member) == 0, "the picked record's item takes Position 0");
      continue;
    }
    const int shown = ids[pick % std::min<size_t>(ids.size(), 3)];
    std::u16string text;
    for (int length = next() % 6; length > 0 && at < size; --length)
      text += kTyped[next() % 12];
    const std::map<SpcRule, int> before = Faults(*specification, groupB);
    KyrStringW name;
    leader->GetPositionPropertyName(shown, name);
    const HRESULT answer = leader->SetProperty(name, KYRVariant(text.c_str()));
    noRuleBrokenMoreOften(before, "a typed position breaks no rule more often");
    if (answer == S_OK) {
      // The number typed: the digits before "(" (the leader took it, so they make one).
      const size_t open = text.find(u'(');
      const std::u16string digits = text.substr(0, open);
      long long number = 0;
      for (const char16_t c : digits)
        number = number * 10 + (c - u'0');
      const std::vector<int> item = groupB ? SpcItemOf(*specification, shown) : std::vector<int>{shown};
      for (const int id : item)
        Check(PositionOf(*specification, id) == number, "the position's item takes the typed number");
    }
  }
  // Every object leaves the drawing (the leaders picked for records too): the next input starts
  // from an empty one.
  ObjectQuery query;
  query.m_classIds.Add(CLSID_KySpcLeader);
  kyrWorkIDArray placed;
  gpKyObjManager->queryObjects(query, placed);
  for (int i = 0; i < placed.GetSize(); ++i)
    if (placed[i] != leader->getWorkId()) {
      IKyObject* other = nullptr;
      if (gpKyObjManager->getObject(&other, placed[i]) == S_OK && other) {
        gpKyObjManager->eraseObject(other);
        other->Release();
      }
    }
  gpKyObjManager->eraseObject(leader);
  leader = MObjPtr<CKySpcLeader>();
  specification->release();
  gpKyObjManager->eraseObject(object);
  object->Release();
  entity->Release();
  return 0;
}

} // namespace fuzz_tabulon_leader_position
