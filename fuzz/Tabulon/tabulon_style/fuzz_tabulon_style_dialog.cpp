// The input is a style stream, read and handed to the style settings dialog: its pages fill from
// whatever the style holds and OK writes them back. What the pages do not edit stays as read,
// and a second OK without edits changes nothing further.
// The bytes after the stream's top chunk are a user's actions, two bytes each, on the open dialog
// (tabs, the field and partition lists with their add and name dialogs, checks, symbols, the
// numbering edits): after every action row i of each list shows entry i, the dialog repeats no
// id (a stored style may already repeat one), and writing a list page puts each row's checks and
// symbol on its own entry.
// The dialog is given the records of a specification by partition, one record in each of the
// style's first partitions: a partition holding records is never deleted (its records would stand
// in a partition the style lacks), after every action and in the style OK gives, which the
// specification then takes without a fault of the whole check's partition rule.
// Blocks, named data and numbering live in hash maps and are written in map order, which a copy
// (the dialog edits one) may change for keys sharing a bucket; readers find them by key. So the
// comparisons sort each run of neighbouring chunks inside the style's chunk.

#include "FuzzStyle.h"

#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"
#include "StyleDialog/SpcStyleDialog.h"
#include "resource.h"

#include <KyTypHost.h>
#include <afxwin.h>
#include <kywin/testing.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_style_dialog {

namespace {

// The style's stream text (hex) with every run of neighbouring chunks in its top chunk sorted;
// the text as it is when it does not parse as the style writer's fields.
std::u16string Canonical(const std::u16string& hex) {
  std::vector<uint8_t> bytes;
  auto nibble = [](char16_t c) { return c <= u'9' ? c - u'0' : c - u'A' + 10; };
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  auto u32 = [&](size_t at) {
    return static_cast<size_t>(bytes[at]) | static_cast<size_t>(bytes[at + 1]) << 8 |
           static_cast<size_t>(bytes[at + 2]) << 16 | static_cast<size_t>(bytes[at + 3]) << 24;
  };
  const size_t end = hex.size() / 2;
  if (end < 9 || bytes[0] != 0x0B || 9 + u32(5) > end)
    return hex;
  std::vector<std::vector<uint8_t>> items;
  std::vector<bool> chunk;
  for (size_t at = 9; at < 9 + u32(5);) {
    size_t size = 0;
    switch (bytes[at]) {
    case 0x01: size = 5; break;
    case 0x02: size = 9; break;
    case 0x03: size = 2; break;
    case 0x04: size = at + 5 <= end ? 5 + 2 * u32(at + 1) : 0; break;
    case 0x05: size = at + 5 <= end ? 5 + u32(at + 1) : 0; break;
    case 0x0B: size = at + 9 <= end ? 9 + u32(at + 5) : 0; break;
    default: return hex;
    }
    if (size == 0 || at + size > end)
      return hex;
    items.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    chunk.push_back(bytes[at] == 0x0B);
    at += size;
  }
  for (size_t i = 0; i < items.size();) {
    size_t j = i;
    while (j < items.size() && chunk[j])
      ++j;
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(j));
    i = j == i ? i + 1 : j;
  }
  std::u16string out = hex.substr(0, 18);
  static const char16_t digits[] = u"0123456789ABCDEF";
  for (const auto& item : items)
    for (uint8_t b : item) {
      out += digits[b >> 4];
      out += digits[b & 15];
    }
  return out + hex.substr(2 * (9 + u32(5)));
}

// The parts the pages never edit: fields, partitions, numbering, named data and the blocks of
// other kinds, with name and flag.
std::u16string Untouched(ISpecificationStyle* style) {
  MObjPtr<CSpecificationStyle> copy;
  copy.Attach(new CSpecificationStyle());
  copy->CopyFrom(style);
  copy->SetDocumentType(0);
  while (copy->GetPerformanceCount() > 0)
    copy->RemovePerformance(0);
  while (copy->GetHeaderCount() > 0)
    copy->RemoveHeaderItemAt(0);
  copy->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, nullptr, 0);
  copy->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, nullptr, 0);
  return Canonical(stylefuzz::Snapshot(copy));
}

// One OK without edits: the edited copy, with a reference.
MObjPtr<ISpecificationStyle> OkWithoutEdits(ISpecificationStyle* style) {
  CSpcStyleDlg dialog(nullptr);
  dialog.SetStyle(style, 0);
  kywin::UiAction ok;
  ok.kind = kywin::UiKind::Click;
  ok.target.dialog = IDD_SPC_STYLE;
  ok.target.control = IDOK;
  kywin::QueueUi(ok);
  stylefuzz::Check(dialog.DoModal() == IDOK);
  MObjPtr<ISpecificationStyle> edited;
  edited.Attach(dialog.GetStyle());
  stylefuzz::Check(edited != nullptr);
  return edited;
}

void Queue(const std::string& line) {
  const kywin::UiParse parsed = kywin::ParseUi(line);
  stylefuzz::Check(parsed.action.has_value());
  kywin::QueueUi(*parsed.action);
}

std::u16string Text(const CString& text) { return text.GetString(); }

// How many field and partition ids repeat one before them. A stored style may already repeat one
// (the stream reader takes the lists as they stand); the dialog must never add a repeat.
struct RepeatedIds {
  int fields = 0;
  int partitions = 0;
};

RepeatedIds CountRepeatedIds(ISpecificationStyle* style) {
  RepeatedIds repeated;
  std::set<int> fields;
  for (int i = 0; i < style->GetFieldCount(); ++i)
    repeated.fields += fields.insert(style->GetFieldId(i)).second ? 0 : 1;
  std::set<int> partitions;
  for (int i = 0; i < style->GetPartitionCount(); ++i)
    repeated.partitions += partitions.insert(style->GetPartitionId(i)).second ? 0 : 1;
  return repeated;
}

void CheckNoNewRepeatedIds(ISpecificationStyle* style, const RepeatedIds& stored) {
  const RepeatedIds now = CountRepeatedIds(style);
  stylefuzz::Check(now.fields <= stored.fields);
  stylefuzz::Check(now.partitions <= stored.partitions);
}

// The ids that more than one entry carries. The style finds an entry by its id, so what it says of
// such an id is the first entry's; the rows of the others are not checked against it.
template <class IdAt> std::set<int> RepeatedIdsOf(int count, IdAt idAt) {
  std::set<int> seen;
  std::set<int> repeated;
  for (int i = 0; i < count; ++i)
    if (!seen.insert(idAt(i)).second)
      repeated.insert(idAt(i));
  return repeated;
}

// Row i shows field i; written, its checks are the field's.
void CheckFieldRows(CSpcStyleHeaderEmb* page) {
  ISpecificationStyle* style = page->GetStyle();
  CxTreeListCtrl& list = page->List();
  if (!style || !list.GetSafeHwnd())
    return;
  stylefuzz::Check(list.GetItemCount() == style->GetFieldCount());
  const std::set<int> repeated = RepeatedIdsOf(style->GetFieldCount(), [style](int i) { return style->GetFieldId(i); });
  std::vector<std::pair<bool, bool>> checks;
  for (int i = 0; i < list.GetItemCount(); ++i) {
    if (repeated.count(style->GetFieldId(i))) {
      checks.emplace_back();
      continue;
    }
    KyrStringW name;
    style->GetFieldName(&name, style->GetFieldId(i));
    stylefuzz::Check(Text(list.GetItemText(list.GetItem(i), 0)) == static_cast<const WCHAR*>(name));
    checks.emplace_back(Text(list.GetItemText(list.GetItem(i), 2)) == kSpcCheckOn,
                        Text(list.GetItemText(list.GetItem(i), 3)) == kSpcCheckOn);
  }
  page->Exchange(1);
  for (size_t i = 0; i < checks.size(); ++i) {
    const int id = style->GetFieldId(static_cast<int>(i));
    if (repeated.count(id))
      continue;
    stylefuzz::Check((style->GetFieldWidth(id, 1) != 0) == checks[i].first);
    stylefuzz::Check((style->GetFieldWidth(id, 0) != 0) == checks[i].second);
  }
}

// Row i shows partition i; written, its check and symbol are the partition's.
void CheckPartitionRows(CSpcStylePartitionsEmb* page) {
  ISpecificationStyle* style = page->GetStyle();
  CxTreeListCtrl& list = page->List();
  if (!style || !list.GetSafeHwnd())
    return;
  stylefuzz::Check(list.GetItemCount() == style->GetPartitionCount());
  const std::set<int> repeated =
      RepeatedIdsOf(style->GetPartitionCount(), [style](int i) { return style->GetPartitionId(i); });
  std::vector<std::pair<bool, std::u16string>> rows;
  for (int i = 0; i < list.GetItemCount(); ++i) {
    if (repeated.count(style->GetPartitionId(i))) {
      rows.emplace_back();
      continue;
    }
    stylefuzz::Check(Text(list.GetItemText(list.GetItem(i), 0)) == style->GetPartitionName(style->GetPartitionId(i)));
    rows.emplace_back(Text(list.GetItemText(list.GetItem(i), 1)) == kSpcCheckOn,
                      Text(list.GetItemText(list.GetItem(i), 2)));
  }
  page->Exchange(1);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int id = style->GetPartitionId(static_cast<int>(i));
    if (repeated.count(id))
      continue;
    KyrStringW text;
    style->GetPartitionText(&text, id);
    stylefuzz::Check((style->GetPartitionFlags(id) != 0) == rows[i].first);
    stylefuzz::Check(rows[i].second == static_cast<const WCHAR*>(text));
  }
}

// The lines of one action of two bytes; each dialog it opens is cancelled after it in case it
// refused and stayed open.
std::vector<std::string> Action(uint8_t op, uint8_t arg, int fieldRows, int partitionRows) {
  static const char* const tabs[] = {"\"Document \"", "Partitions", "Header", "Numbering", "Export", "Tables"};
  static const std::string longName(300, 'L');
  const std::string names[] = {"A", ".A", "Name", ".Zone", "\"\"", "\"  \"", "Parts", longName};
  const std::string name = names[arg % 8];
  const bool fields = (arg & 0x80) == 0;
  const std::string page = fields ? "27723" : "27731";
  const std::string add = fields ? "27734" : "27732";
  const int rows = std::max(fields ? fieldRows : partitionRows, 1);
  const std::string row = std::to_string((arg >> 3) % rows);
  switch (op % 11) {
  case 0: return {std::string("select 27718/27708 ") + tabs[arg % 6]};
  case 1: return {"select " + page + "/3004 #" + row};
  case 2: return {"click " + page + "/27700", "click " + add + "/1", "click " + add + "/2"};
  case 3: {
    std::vector<std::string> out = {"click " + page + "/27700", "click " + add + "/27716",
                                    "set " + add + "/30039 " + name};
    if (fields && (arg & 0x40) == 0)
      out.push_back(std::string("select 27734/30038 ") + ((arg & 0x20) ? "Real" : "String"));
    if (!fields && (arg & 0x40))
      out.push_back("click 27732/27707");
    out.insert(out.end(), {"click " + add + "/1", "click " + add + "/2"});
    return out;
  }
  case 4: return {"click " + page + "/27701"};
  case 5: return {"click " + page + "/27703"};
  case 6: return {"click " + page + "/27704"};
  case 7: return {"cell " + page + "/3004 " + row + (fields ? ((arg & 0x40) ? " 3" : " 2") : " 1")};
  case 8: return {"cell 27731/3004 " + row + " 2", "type focus " + name, "key enter"};
  case 9: return {"click " + page + "/27748", "set 27737/30039 " + name, "click 27737/1", "click 27737/2"};
  default: {
    static const char* const edits[] = {"30019", "30018", "30020", "30021", "30023"};
    static const char* const values[] = {"0", "-3", "7", "12x", "\"\"", "2147483647", "99999999"};
    if (arg & 0x80)
      return {"select 27729/30040 #" + std::to_string(arg % 8)};
    return {std::string("set 27729/") + edits[arg % 5] + " " + values[(arg >> 3) % 7],
            std::string("click 27729/") + edits[(arg + 1) % 5]};
  }
  }
}

// Every partition that holds records is still one of the style's.
void CheckHeldPartitionsKept(ISpecificationStyle* style, const std::map<int, int>& held) {
  for (const auto& [id, records] : held)
    if (records > 0)
      stylefuzz::Check(style->FindPartitionIndex(id) >= 0);
}

// A specification of the style with one record in each of its first three partitions.
MObjPtr<CSpecification> SpecificationOf(ISpecificationStyle* style) {
  MObjPtr<CSpecification> specification;
  specification.Attach(new CSpecification());
  specification->Initialize();
  specification->SetStyle(style);
  for (int i = 0; i < style->GetPartitionCount() && i < 3; ++i) {
    const int id = specification->AddRecord(-1);
    IRecord* record = specification->GetRecord(id);
    record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(style->GetPartitionId(i))));
    record->SetValue(SPC_FIELD_NAME, KYRVariant(u"Held"));
  }
  return specification;
}

size_t PartitionFaults(CSpecification& specification) {
  const std::vector<SpcFault> faults = CheckSpecification(specification, SpcCheckScope{}, false);
  return static_cast<size_t>(std::count_if(faults.begin(), faults.end(),
                                           [](const SpcFault& fault) { return fault.rule == SpcRule::kPartition; }));
}

// The user's actions on the open dialog, checked after each.
void PlayActions(ISpecificationStyle* style, const uint8_t* data, size_t size) {
  constexpr size_t kMaxActions = 48;
  const RepeatedIds stored = CountRepeatedIds(style);
  MObjPtr<CSpecification> specification = SpecificationOf(style);
  const size_t faultsBefore = PartitionFaults(*specification);
  const std::map<int, int> held = SpcRecordsByPartition(*specification);
  CSpcStyleDlg dialog(nullptr);
  dialog.SetStyle(style, 0);
  dialog.SetRecordsByPartition(held);
  stylefuzz::Check(dialog.Create(IDD_SPC_STYLE, nullptr) != FALSE);
  dialog.ShowWindow(SW_SHOW);
  auto* fieldsPage = static_cast<CSpcStyleHeaderEmb*>(dialog.GetPage(2));
  auto* partitionsPage = static_cast<CSpcStylePartitionsEmb*>(dialog.GetPage(1));
  for (size_t k = 0; k + 1 < size && k / 2 < kMaxActions; k += 2) {
    const int fieldRows = fieldsPage->List().GetSafeHwnd() ? fieldsPage->List().GetItemCount() : 0;
    const int partitionRows = partitionsPage->List().GetSafeHwnd() ? partitionsPage->List().GetItemCount() : 0;
    for (const std::string& line : Action(data[k], data[k + 1], fieldRows, partitionRows))
      Queue(line);
    kywin::PumpUi();
    CheckFieldRows(fieldsPage);
    CheckPartitionRows(partitionsPage);
    if (ISpecificationStyle* copy = fieldsPage->GetStyle()) {
      CheckNoNewRepeatedIds(copy, stored);
      CheckHeldPartitionsKept(copy, held);
    }
  }
  MObjPtr<ISpecificationStyle> edited;
  edited.Attach(dialog.GetStyle());
  stylefuzz::Check(edited != nullptr);
  CheckNoNewRepeatedIds(edited, stored);
  CheckHeldPartitionsKept(edited, held);
  specification->SetStyle(edited);
  stylefuzz::Check(PartitionFaults(*specification) <= faultsBefore);
  stylefuzz::Snapshot(edited); // writes
  dialog.DestroyWindow();
  kywin::TakeLeftoverUi();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_style_dialog, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  stylefuzz::SetUpOnce();
  gTabulonModule = ::GetModuleHandleW(nullptr);
  stylefuzz::StreamPtr stream;
  kyrCreateStream(stream, 0);
  if (!stream || FAILED(kytyp::StreamSetBytes(stream, data, size)))
    return 0;
  MObjPtr<CSpecificationStyle> style;
  style.Attach(new CSpecificationStyle());
  if (style->Read(stream) != S_OK)
    return 0;
  const MObjPtr<ISpecificationStyle> first = OkWithoutEdits(style);
  stylefuzz::Check(Untouched(first) == Untouched(style));
  const MObjPtr<ISpecificationStyle> second = OkWithoutEdits(first);
  stylefuzz::Check(Canonical(stylefuzz::Snapshot(second)) == Canonical(stylefuzz::Snapshot(first)));
  // The actions follow the top chunk.
  if (size >= 9 && data[0] == 0x0B) {
    const size_t chunk = static_cast<size_t>(data[5]) | static_cast<size_t>(data[6]) << 8 |
                         static_cast<size_t>(data[7]) << 16 | static_cast<size_t>(data[8]) << 24;
    if (chunk <= size - 9 && size - 9 - chunk >= 2)
      PlayActions(style, data + 9 + chunk, size - 9 - chunk);
  }
  // The host idles after the dialogs: MFC frees the temporary window objects they made. Kept,
  // every input would end with more allocations than frees, which costs a second run and a
  // leak scan of the whole heap in libFuzzer.
  AfxUnlockTempMaps();
  kywin::ResetAll();
  return 0;
}

} // namespace fuzz_tabulon_style_dialog
