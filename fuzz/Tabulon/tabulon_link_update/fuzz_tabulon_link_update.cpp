// The host's update of linked drawings writes what the drawings name into the records that link
// them (in group type B into the whole item). The input makes a specification of up to eight
// records (document type, partition, Position, Name, Mark and performance from small sets, among
// them Names the listing takes as one: a soft hyphen, another case), links some of them to a
// drawing, then plays updates: each names the drawing's DrawingName, Designation and a field
// property from the input and runs the link check of one record or the whole update from the
// drawing, or merges a drawing part's source (Name, Mark, Partition, among them standard items and
// one the style lacks, Position and performance from the input) alone, as a drawing object's new
// source or in the update of the object's link. After every update the whole specification's check
// finds no rule broken more often than before it: an update or a merge that would break one is put
// back (and named in a box).

#include "Specification/LinkedFileManager.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"
#include "TabulonModule.h"

#include <ILinkedFileManager.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <afx.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_link_update {

namespace {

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

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
};

// What the drawing names now.
struct Drawing {
  std::vector<std::pair<std::u16string, KYRVariant>> properties;
  int answer = LFM_LINKED;
  ULONGLONG time = 1;
};

// A manager that opens the input's drawing.
class DrawingManager final : public CLinkedFileManager {
public:
  explicit DrawingManager(const Drawing& drawing) : m_drawing(drawing) {}
  int Link(const WCHAR* path, ULONGLONG* fileTime, const kyrWorkID*, bool, bool) override {
    m_path = path ? path : u"";
    if (m_drawing.answer == LFM_LINKED && fileTime)
      *fileTime = m_drawing.time;
    return m_drawing.answer;
  }
  bool LinkFile(KyrStringW&) override { return false; }
  void Unlink() override { m_path.Empty(); }
  bool GetFileTime(ULONGLONG* out) override {
    if (out)
      *out = m_drawing.time;
    return out != nullptr;
  }
  const WCHAR* GetPath() override { return m_path; }
  bool ViewFile() override { return false; }
  bool SetMass(double) override { return true; }
  bool GetProperty(const WCHAR* name, KYRVariant& out) override {
    out.Clear();
    for (const auto& [key, value] : m_drawing.properties)
      if (key == name) {
        out = value;
        return true;
      }
    return false;
  }
  bool GetPropertyByCaption(const WCHAR*, KYRVariant&) override { return false; }
  bool GetPropertyNames(KyrArray<KyrStringW>& out) override {
    out.RemoveAll();
    for (const auto& property : m_drawing.properties)
      out.Add(KyrStringW(property.first.c_str()));
    return true;
  }
  KyrStringW GetPropertyCaption(const WCHAR* name) override {
    // "Notes" fills the Note, "Slot" the Position, "Kind" the Partition.
    const std::u16string key(name ? name : u"");
    return KyrStringW(key == u"Notes" ? u"Note" : key == u"Slot" ? u"Position" : key == u"Kind" ? u"Partition" : u"");
  }
  int CountLeaders() override { return 0; }
  KyrStringW GetFormatNames(bool) override { return KyrStringW(); }
  int GetStandard() override { return 0; }

private:
  const Drawing& m_drawing;
  KyrStringW m_path;
};

class Specification final : public CSpecification {
public:
  Drawing drawing;
  CLinkedFileManager* GetLinkedFileManager() override { return new DrawingManager(drawing); }
};

const char16_t* const kNames[] = {u"Disk", u"Di\u00ADsk", u"disk", u"Axle", u"", u"Shaft"};
const char16_t* const kMarks[] = {u"", u"AX.002", u"SH.001", u"AX.\u200B002"};
constexpr int kPositions[] = {-1, 0, 1, 2};
constexpr int kPerformances[] = {0, 1, 2, -1};

std::vector<int> StoredIds(CSpecification& spc) {
  std::vector<int> ids;
  for (KYRPOSITION pos = spc.GetFirstRecordPosition(); pos;) {
    int id = -1;
    spc.GetNextRecordId(pos, id);
    ids.push_back(id);
  }
  return ids;
}

std::map<SpcRule, int> Faults(CSpecification& spc) {
  std::map<SpcRule, int> count;
  for (const SpcFault& fault : CheckSpecification(spc, SpcCheckScope{}, spc.GetDocumentType() == SPC_DOC_GROUP_B))
    ++count[fault.rule];
  return count;
}

void Run(Bytes& in) {
  MObjPtr<Specification> spc;
  spc.Attach(new Specification());
  spc->Initialize();
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(in.Byte() % 2 == 0 ? SPC_DOC_GROUP_B : SPC_DOC_SIMPLE);
  spc->SetStyle(style);
  const int partitions[] = {spc->GetPartitionId(3), spc->GetPartitionId(6)};
  std::vector<int> linked;
  for (int n = 1 + in.Byte() % 8; n > 0; --n) {
    const uint8_t a = in.Byte();
    const uint8_t b = in.Byte();
    const int id = spc->AddRecord(-1);
    IRecord* record = spc->GetRecord(id);
    record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(partitions[a & 1])));
    record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(kPositions[(a >> 1) % 4])));
    if (const char16_t* name = kNames[(a >> 3) % 6]; *name)
      record->SetValue(SPC_FIELD_NAME, KYRVariant(name));
    if (const char16_t* mark = kMarks[b % 4]; *mark)
      record->SetValue(SPC_FIELD_MARK, KYRVariant(mark));
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(kPerformances[(b >> 2) % 4])));
    record->SetValue(SPC_FIELD_COUNT, KYRVariant(static_cast<LONG>(1 + (b >> 4))));
    if (b & 0x80) {
      record->SetValue(SPC_FIELD_FILE, KYRVariant(u"C:\\drawings\\part.kyd"));
      linked.push_back(id);
    }
  }
  // A specification made unsound on purpose may come with faults: an update adds none.
  std::map<SpcRule, int> before = Faults(*spc);
  for (int updates = 0; updates < 8 && in.at < in.size; ++updates) {
    const uint8_t a = in.Byte();
    const uint8_t b = in.Byte();
    Drawing& drawing = spc->drawing;
    drawing.properties.clear();
    if (const char16_t* name = kNames[a % 6]; *name)
      drawing.properties.emplace_back(u"DrawingName", KYRVariant(name));
    if (const char16_t* mark = kMarks[(a >> 3) % 4]; *mark)
      drawing.properties.emplace_back(u"Designation", KYRVariant(mark));
    if (b & 1)
      drawing.properties.emplace_back(u"Notes", KYRVariant(u"changed"));
    if (b & 2)
      drawing.properties.emplace_back(u"Slot", KYRVariant(static_cast<LONG>(kPositions[(b >> 2) % 4])));
    if (b & 0x10)
      drawing.properties.emplace_back(u"Kind", KYRVariant(static_cast<LONG>(partitions[(b >> 5) & 1])));
    drawing.answer = (a & 0x40) ? LFM_UNCHANGED : LFM_LINKED;
    drawing.time = 1 + updates;
    const uint8_t c = in.Byte();
    if (c % 4 != 0) {
      // A drawing part's source merged into the records: alone, as a drawing object's new source,
      // or in the update of the object's link.
      const uint8_t d = in.Byte();
      const uint8_t e = in.Byte();
      kyrWorkID sourceId, objectId;
      sourceId.id.Data1 = 9 + (c >> 2) % 3;
      objectId.id.Data1 = 7;
      SourceLink source;
      if (!spc->GetSourceLink(KYRVariant(sourceId), source)) {
        source = SourceLink();
        source.key = KYRVariant(sourceId);
        source.nRecordId = -1;
      }
      const std::vector<int> ids = StoredIds(*spc);
      if ((c & 0x80) && !ids.empty())
        source.nRecordId = ids[d % ids.size()];
      source.fieldIds.RemoveAll();
      source.values.RemoveAll();
      auto give = [&source](int field, const KYRVariant& value) {
        source.fieldIds.Add(field);
        source.values.Add(value);
      };
      if (const char16_t* name = kNames[d % 6]; *name)
        give(SPC_FIELD_NAME, KYRVariant(name));
      if (const char16_t* mark = kMarks[(d >> 3) % 4]; *mark)
        give(SPC_FIELD_MARK, KYRVariant(mark));
      if (e & 1) // one of the style's partitions, standard items (4), or one the style lacks
        give(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>((e >> 1) % 4 < 2    ? partitions[(e >> 1) & 1]
                                                               : (e >> 1) % 4 == 2 ? 4
                                                                                   : 99)));
      if (e & 8)
        give(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(kPositions[(e >> 4) % 4])));
      if (e & 0x40)
        give(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(kPerformances[(d >> 5) % 4])));
      give(SPC_FIELD_COUNT, KYRVariant(static_cast<LONG>(1 + (e >> 7))));
      spc->SetSourceLink(source);
      ObjectLink object;
      if (!spc->GetObjectLink(KYRVariant(objectId), object)) {
        object = ObjectLink();
        object.key = KYRVariant(objectId);
        spc->SetObjectLink(object);
      }
      if (c % 4 == 1)
        spc->MergeRecord(source);
      else if (c % 4 == 2)
        spc->AddObjectSource(KYRVariant(sourceId), KYRVariant(objectId));
      else
        spc->UpdateObjectLink(objectId, sourceId);
    } else if (!linked.empty() && (a & 0x80)) {
      spc->CheckLinkedFiles(spc->GetRecord(linked[(b >> 6) % linked.size()]));
    } else {
      spc->UpdateFromDrawing(1);
    }
    const std::map<SpcRule, int> after = Faults(*spc);
    for (const auto& [rule, count] : after)
      if (count > before[rule]) {
        std::fprintf(stderr, "the link update broke rule %d more often\n", static_cast<int>(rule));
        std::abort();
      }
    before = after;
  }
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_link_update, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  SetUpOnce();
  if (size > 192)
    return 0;
  Bytes in{data, size};
  Run(in);
  kytyp::TakeHostCalls();
  kytyp::TakeHostMessages();
  return 0;
}

} // namespace fuzz_tabulon_link_update
