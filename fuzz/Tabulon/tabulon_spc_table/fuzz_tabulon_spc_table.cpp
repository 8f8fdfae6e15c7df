// The first byte chooses what the rest is: the named data of the open headings (at most 49 keys,
// never the end marker); a document-name file (no empty name, none over 255 characters); typed
// texts for the fields of a record (a number field keeps its value when the text does not read);
// or a list of grid actions in one mode (edit, insert, delete, move, cut, copy, paste, open and
// close, paint, and the editors' menu commands that open no dialog: sort, numbering, heading marks,
// main performance, PDM items with the bytes' texts, break file link, find, refresh; "Add record"
// as the menu sends it, which meets the label row of group type A), after each of which every
// record row names a live record, no record has two rows, every record a shown section lists has
// a row (in group B, the one row of its item), each cell shows the stored value (group B's count
// columns the counts of the row's item, the pending cut left out), and a pending cut names a
// record; and what is stored follows what is shown: each shown section's listing holds its records
// in the order of its rows, every stored Partition is one the style has or none, a group B item
// that an action moved stays in one partition, and after Close a new grid shows the rows this one
// showed. In leader mode the rows are the entries of a drawing object's link, made through source
// links, so that typed Names, Marks and Performances relink them (one action types another
// record's name, as the position editor's user does); every row then shows its own entry's live
// record and the link names no deleted record. After every action every record stands where the
// user put it, and an item's records agree: a record moved or a cut pasted, and a copy pasted, has
// the partition of the row or heading it was put on (its own under a heading that names none, such
// as group A's "Permanent performance data"; a copy put where none is named, above every heading
// too, its source's, in every mode); in group B the records of an item keep one Name, Mark,
// Position and Partition, stored alike as the item rule reads them, whatever the action, a copied
// item's records among them; in leader mode the link holds its shown entries in the order of the
// rows. After every action and at Close the whole specification's check (SpcSoundness.h) finds no
// rule broken more often than before.

#include "Editor/SpcFieldText.h"
#include "Editor/SpcGridValues.h"
#include "Editor/SpcColumns.h"
#include "Editor/SpecificationTable.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"
#include "resource.h"

#include <KyTypHost.h>
#include <KyrPtr.h>
#include <afxwin.h>
#include <kywin/testing.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_spc_table {

namespace {

// A failed check names its line before the abort: the checks are many.
void Check(bool ok, int line = __builtin_LINE()) {
  if (!ok) {
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
  }
}

// The host as at start for every input that reaches it: the names an input typed (kept for the
// name lists) and the answers it queued must not reach the next one. Reset as the input ends
// rather than as the next begins: each input then frees what it took, and libFuzzer, seeing more
// allocations than frees, would run it again and scan the heap for leaks.
void ResetHostForInput() {
  kytyp::ResetHost();
  kytyp::SetHostKind(1);
  kytyp::SetHostType(4096);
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

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Next() { return at < size ? data[at++] : 0; }
};

std::u16string TextFrom(Bytes& in) {
  static const char16_t kAlphabet[] = u" -+0123456789.,eEabc#Base perf.";
  const int length = in.Next() % 12;
  std::u16string text;
  for (int i = 0; i < length; ++i)
    text += kAlphabet[in.Next() % (sizeof(kAlphabet) / sizeof(kAlphabet[0]) - 1)];
  return text;
}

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
  return specification;
}

void Conversions(Bytes& in) {
  MObjPtr<CSpecification> specification = MakeSpecification(in.Next() % 5);
  const int id = specification->AddRecord(-1);
  CRecord* record = dynamic_cast<CRecord*>(specification->GetRecord(id));
  static const int kFields[] = {
      SPC_FIELD_PARTITION, SPC_FIELD_POSITION,    SPC_FIELD_NAME, SPC_FIELD_COUNT,
      SPC_FIELD_MASS,      SPC_FIELD_PERFORMANCE, SPC_FIELD_FILE, SPC_FIELD_ADDITIONAL_PARTITION};
  while (in.More()) {
    const int field = kFields[in.Next() % (sizeof(kFields) / sizeof(kFields[0]))];
    const std::u16string text = TextFrom(in);
    KYRVariant before;
    record->GetValue(field, before);
    const int result = RecordFieldFromText(specification, record, field, CString(text.c_str()));
    int type = 0;
    specification->GetFieldType(field, &type);
    if ((field == SPC_FIELD_COUNT || field == SPC_FIELD_MASS) && !text.empty() && result == 0) {
      KYRVariant after;
      record->GetValue(field, after);
      Check(after == before);
    }
    if ((type == KYRVT_INT || type == KYRVT_DOUBLE) && field != SPC_FIELD_POSITION && field != SPC_FIELD_PERFORMANCE &&
        field != SPC_FIELD_PARTITION && field != SPC_FIELD_ADDITIONAL_PARTITION &&
        IsWholeNumberText(text.c_str(), type == KYRVT_DOUBLE))
      Check(result != 0);
    CString shown(u"stale");
    if (RecordFieldToText(specification, record, field, shown) && field == SPC_FIELD_POSITION) {
      KYRVariant position;
      record->GetValue(SPC_FIELD_POSITION, position);
      // A Position of 0 or less writes no text: the caller's stays.
      if (position.GetInt() <= 0)
        Check(shown == CString(u"stale"));
    }
  }
}

// The text a record's field shows in its cell: the stored value as text, empty when it has none.
CString Shown(CSpecification* specification, CRecord* record, int field) {
  CString text;
  if (!RecordFieldToText(specification, record, field, text))
    text.Empty();
  return text;
}

// Every cell of a record row shows the stored value. Group B: a count column shows the count of
// the item's record of that performance (the pending cut is shown nowhere), or the row's own
// record's count while it has no performance; the Zone column lists the item's zones.
void CheckCells(CSpecificationTable& grid, CSpecification* specification, int row, int id) {
  CRecord* record = dynamic_cast<CRecord*>(specification->GetRecord(id));
  const bool groupB = grid.GetMode() == SPC_GRID_GROUP_B;
  std::map<int, std::set<std::u16string>> counts; // performance -> the counts the item holds for it
  if (groupB && spc_grid::IntOf(record, SPC_FIELD_PERFORMANCE, -1) >= 0) {
    const std::vector<int> group = SpcItemOf(*specification, id);
    for (size_t i = 0; i < group.size(); ++i) {
      if (group[i] == grid.GetCutRecord() && group[i] != id)
        continue;
      CRecord* member = dynamic_cast<CRecord*>(specification->GetRecord(group[i]));
      const int performance = spc_grid::IntOf(member, SPC_FIELD_PERFORMANCE, -1);
      if (performance >= 0)
        counts[performance].insert(Shown(specification, member, SPC_FIELD_COUNT).GetString());
    }
  }
  for (int column = 1; column < grid.CountColumns(); ++column) {
    const long key = grid.GetColumnKey(column);
    const CString text = grid.GetItemText(row, column);
    if (key >= static_cast<long>(SPC_COLUMN_PERFORMANCE_COUNT) && key < static_cast<long>(SPC_COLUMN_LEADER_COUNT)) {
      if (!groupB)
        continue;
      StylePerformance performance{};
      specification->GetPerformance(static_cast<int>(key - static_cast<long>(SPC_COLUMN_PERFORMANCE_COUNT)),
                                    &performance);
      if (spc_grid::IntOf(record, SPC_FIELD_PERFORMANCE, -1) < 0) {
        Check(text.IsEmpty() || text == Shown(specification, record, SPC_FIELD_COUNT));
      } else {
        const auto found = counts.find(performance.nNumber);
        Check(found == counts.end() ? text.IsEmpty() : found->second.count(text.GetString()) == 1);
      }
      continue;
    }
    if (key < 0 || key >= static_cast<long>(SPC_COLUMN_HIDE) || (groupB && key == SPC_FIELD_ZONE))
      continue;
    Check(text == Shown(specification, record, static_cast<int>(key)));
  }
}

// The records a section of the grid lists: its listing without the pending cut, one record per
// item under a group B heading.
std::vector<int> Listed(CSpecificationTable& grid, CSpecification* specification, int key, bool underHeading) {
  KyrIntArray listed, kept;
  specification->GetRecordIds(listed, SPC_LIST_SECTION, key);
  for (int i = 0; i < listed.GetSize(); ++i)
    if (listed[i] != grid.GetCutRecord())
      kept.Add(listed[i]);
  if (grid.GetMode() == SPC_GRID_GROUP_B && underHeading)
    specification->RemoveDuplicates(kept);
  return std::vector<int>(kept.GetData(), kept.GetData() + kept.GetSize());
}

// Whether record rows follow the heading row: an open action heading, save a section heading of
// group A or of the wiring mode, which opens onto sub-headings.
bool HoldsRecords(CSpecificationTable& grid, int heading) {
  const unsigned char attributes = grid.GetRecordAttributes(heading);
  return (attributes & RECATTR_ACTION) && grid.GetItemImage(heading) == SPC_PICTURE_OPEN &&
         !((attributes & 0x08) && (grid.GetMode() == SPC_GRID_GROUP_A || grid.GetMode() == SPC_GRID_WIRING));
}

// Every record row names a live record, no record has two rows, each cell shows the stored value,
// each row stands where its section lists its record, and every record listed by the rows above
// the headings or by an open heading has a row.
void CheckRows(CSpecificationTable& grid, CSpecification* specification) {
  std::set<int> rows;
  for (int row = 0; row < grid.GetItemCount(); ++row) {
    const int id = grid.GetRowRecordId(row);
    if (id == -1)
      continue;
    Check(specification->GetRecord(id) != nullptr);
    Check(id != grid.GetCutRecord());
    Check(rows.insert(id).second);
    CheckCells(grid, specification, row, id);
  }
  auto allShown = [&](const std::vector<int>& ids) {
    for (const int id : ids)
      Check(rows.count(id) == 1);
  };
  // Each record row stands where its section lists it: above the headings, or under an open
  // heading that holds records.
  int heading = -1;
  for (int row = 0; row < grid.GetItemCount(); ++row) {
    const int id = grid.GetRowRecordId(row);
    if (id == -1) {
      heading = row;
      continue;
    }
    Check(heading < 0 || HoldsRecords(grid, heading));
    // Under a heading the listing is the one the grid fills from: in group B one record an item.
    const std::vector<int> here = Listed(
        grid, specification, heading < 0 ? -1 : static_cast<int>(grid.GetRecordLinkedData(heading)), heading >= 0);
    Check(std::find(here.begin(), here.end(), id) != here.end());
  }
  allShown(Listed(grid, specification, -1, false));
  for (int row = 0; row < grid.GetItemCount(); ++row)
    if (grid.GetRowRecordId(row) == -1 && HoldsRecords(grid, row))
      allShown(Listed(grid, specification, static_cast<int>(grid.GetRecordLinkedData(row)), true));
  // A partition heading marked empty does not open: its section lists no record, none an edit
  // moved there among them.
  for (int row = 0; row < grid.GetItemCount(); ++row)
    if (grid.GetRowRecordId(row) == -1 && grid.GetRecordAttributes(row) == 0x07 &&
        grid.GetItemImage(row) == SPC_PICTURE_EMPTY)
      Check(Listed(grid, specification, static_cast<int>(grid.GetRecordLinkedData(row)), true).empty());
}

// The faults of the whole specification by rule (SpcSoundness.h), group B's item rules in group B.
std::map<SpcRule, size_t> Faults(CSpecificationTable& grid, CSpecification* specification) {
  std::map<SpcRule, size_t> counts;
  for (const SpcFault& fault : CheckSpecification(*specification, SpcCheckScope{}, grid.GetMode() == SPC_GRID_GROUP_B))
    ++counts[fault.rule];
  return counts;
}

// An action leaves no rule broken more often than before it: the grid's store refuses a change
// that would (the inputs start from records that may break the item rules already).
void CheckNoNewFaults(const std::map<SpcRule, size_t>& before, const std::map<SpcRule, size_t>& after) {
  for (const auto& [rule, count] : after) {
    const auto was = before.find(rule);
    Check(count <= (was == before.end() ? 0 : was->second));
  }
}

// What the grid stored is what it shows: every stored Partition is one the style has, or none
// (the whole check's first rule); and once the grid has stored the order (orderStored), each shown
// section's listing, which a new grid fills from, holds its records in the order of its rows (the
// user's order, as SortOrder).
void CheckStored(CSpecificationTable& grid, CSpecification* specification, bool orderStored) {
  Check(Faults(grid, specification).count(SpcRule::kPartition) == 0);
  std::vector<int> rows;
  int heading = -1;
  for (int row = 0; row <= grid.GetItemCount(); ++row) {
    const int id = row < grid.GetItemCount() ? grid.GetRowRecordId(row) : -1;
    if (id != -1) {
      rows.push_back(id);
      continue;
    }
    if (orderStored && (heading < 0 || HoldsRecords(grid, heading)))
      Check(rows == Listed(grid, specification, heading < 0 ? -1 : static_cast<int>(grid.GetRecordLinkedData(heading)),
                           heading >= 0));
    rows.clear();
    heading = row;
  }
}

// Where a record put on a row stands: the partition the key of the row's section heading names;
// under a heading that names none (group A's performance headings, "Permanent performance data"
// among them, and the wiring sets) the record keeps its own; above the headings it has none, but
// in the wiring mode and group A (beside records of a performance the style lacks), which keep it
// too.
struct PutOn {
  bool placed = false; // a move or a paste: the action puts records on a row
  bool keepsOwn = false;
  int partition = -1;
};

PutOn PutOnRow(CSpecificationTable& grid, int row) {
  PutOn put;
  if (grid.GetMode() == SPC_GRID_LEADER || row < 0 || row >= grid.GetItemCount())
    return put;
  put.placed = true;
  int heading = row;
  while (heading >= 0 && !(grid.GetRowRecordId(heading) == -1 && (grid.GetRecordAttributes(heading) & RECATTR_ACTION)))
    --heading;
  const int low = heading < 0 ? -1 : static_cast<short>(grid.GetRecordLinkedData(heading) & 0xFFFF);
  put.keepsOwn = low == -1 && (grid.GetMode() == SPC_GRID_WIRING || grid.GetMode() == SPC_GRID_GROUP_A);
  put.partition = low;
  return put;
}

int PartitionOf(CSpecification* specification, int id) {
  return spc_grid::IntOf(dynamic_cast<CRecord*>(specification->GetRecord(id)), SPC_FIELD_PARTITION, -1);
}

// What the check compares an action's outcome with: the records and group B's items before it, the
// pending cut, and the row the action put records on. An item is what one row shows (SpcItemOf):
// records that have a Position above 0, or one below with a Name or a Mark, with those the
// listing folds into their row; others (unnumbered and unnamed, or numbered 0) keep a row each.
using Items = std::vector<std::vector<int>>;
struct Before {
  std::map<int, int> partitions; // every record's Partition
  Items items;
  int cut = -1;
  int clipboard = -1; // the record the clipboard was copied from
  // What a copy pasted where no partition is named keeps: its source's Partition, as it is while
  // the source lives, else as it was copied (group B keeps the values), else none.
  std::set<int> sourcePartitions;
  int moved = -1; // the record of a move's row
  PutOn putOn;
};

Before Snapshot(CSpecificationTable& grid, CSpecification* specification) {
  Before before;
  KyrIntArray all;
  specification->GetRecordIds(all, SPC_LIST_ALL, 0);
  std::set<int> seen;
  for (int i = 0; i < all.GetSize(); ++i) {
    before.partitions[all[i]] = PartitionOf(specification, all[i]);
    if (grid.GetMode() != SPC_GRID_GROUP_B || seen.count(all[i]))
      continue;
    CRecord* record = dynamic_cast<CRecord*>(specification->GetRecord(all[i]));
    KYRVariant position;
    record->GetValue(SPC_FIELD_POSITION, position);
    const bool named = !Shown(specification, record, SPC_FIELD_NAME).IsEmpty() ||
                       !Shown(specification, record, SPC_FIELD_MARK).IsEmpty();
    if (position.GetType() != KYRVT_INT || position.GetInt() == 0 || (position.GetInt() < 0 && !named))
      continue;
    before.items.push_back(SpcItemOf(*specification, all[i]));
    seen.insert(before.items.back().begin(), before.items.back().end());
  }
  before.cut = grid.GetCutRecord();
  before.clipboard = grid.GetClipboardRecord();
  return before;
}

// Every record stands where the user put it, and an item's records agree: the records the action
// put on a row (the one a move moved, as the grid reports it; the pending cut a paste placed; the
// copies a paste made) have the partition of that row; in group B every item keeps one Name, Mark,
// Position and Partition (the copies a paste made are one item); in leader mode the link holds the
// rows' records in the rows' order.
void CheckPlaced(CSpecificationTable& grid, CSpecification* specification, const Before& before, bool pasted,
                 const std::vector<int>& moved, const KYRVariant& object) {
  std::vector<int> put(moved);
  std::vector<int> made;
  if (pasted && before.cut != -1 && grid.GetCutRecord() == -1 && specification->GetRecord(before.cut))
    put.push_back(before.cut);
  KyrIntArray all;
  specification->GetRecordIds(all, SPC_LIST_ALL, 0);
  for (int i = 0; i < all.GetSize(); ++i)
    if (pasted && !before.partitions.count(all[i]))
      made.push_back(all[i]);
  if (before.putOn.placed) {
    for (const int id : put) {
      const auto own = before.partitions.find(id);
      Check(PartitionOf(specification, id) ==
            (before.putOn.keepsOwn && own != before.partitions.end() ? own->second : before.putOn.partition));
    }
    for (const int id : made)
      if (before.putOn.partition == -1)
        Check(before.sourcePartitions.count(PartitionOf(specification, id)) == 1);
      else
        Check(PartitionOf(specification, id) == before.putOn.partition);
  }
  if (grid.GetMode() == SPC_GRID_GROUP_B) {
    Items items = before.items;
    items.push_back(made);
    // Stored alike as the item rule reads them: of one type and the same code units, an empty text
    // and no value both nothing.
    for (const std::vector<int>& item : items) {
      CRecord* first = nullptr;
      for (const int id : item)
        if (CRecord* record = dynamic_cast<CRecord*>(specification->GetRecord(id))) {
          if (!first)
            first = record;
          for (const int field : {SPC_FIELD_NAME, SPC_FIELD_MARK, SPC_FIELD_POSITION, SPC_FIELD_PARTITION})
            Check(SpcStoredAlike(first, record, field));
        }
    }
  }
  if (grid.GetMode() == SPC_GRID_LEADER) {
    ObjectLink link;
    std::vector<int> entries, rows;
    if (specification->GetObjectLink(object, link))
      for (int n = 0; n < link.items.GetSize(); ++n) {
        const int id = specification->GetObjectLinkRecordId(link, n);
        if (!(spc_grid::IntOf(dynamic_cast<CRecord*>(specification->GetRecord(id)), SPC_FIELD_FLAGS, 0) & 0x200) &&
            id != grid.GetCutRecord())
          entries.push_back(id);
      }
    for (int row = 0; row < grid.GetItemCount(); ++row)
      rows.push_back(grid.GetRowRecordId(row));
    Check(entries == rows);
  }
}

// The rows as a new grid would show them: record ids, and headings by key and whether open.
std::vector<std::pair<long long, bool>> RowsShown(CSpecificationTable& grid) {
  std::vector<std::pair<long long, bool>> rows;
  for (int row = 0; row < grid.GetItemCount(); ++row) {
    const int id = grid.GetRowRecordId(row);
    if (id != -1)
      rows.emplace_back(id, false);
    else
      rows.emplace_back(-1 - static_cast<long long>(grid.GetRecordLinkedData(row)),
                        grid.GetItemImage(row) == SPC_PICTURE_OPEN);
  }
  return rows;
}

// Leader mode: the rows are the link's entries (the records the grid leaves out, with flag 0x200,
// and the pending cut have none); each shows its entry's live record and its values.
void CheckLeaderRows(CSpecificationTable& grid, CSpecification* specification, const KYRVariant& object) {
  ObjectLink link;
  std::vector<int> shown;
  if (specification->GetObjectLink(object, link))
    for (int n = 0; n < link.items.GetSize(); ++n) {
      const int id = specification->GetObjectLinkRecordId(link, n);
      Check(specification->GetRecord(id) != nullptr);
      if (!(spc_grid::IntOf(dynamic_cast<CRecord*>(specification->GetRecord(id)), SPC_FIELD_FLAGS, 0) & 0x200) &&
          id != grid.GetCutRecord())
        shown.push_back(id);
    }
  // A row added after the selection shows the entry appended last: the rows hold the entries'
  // records, one row each, in an order of their own.
  std::vector<int> rows;
  for (int row = 0; row < grid.GetItemCount(); ++row) {
    rows.push_back(grid.GetRowRecordId(row));
    CheckCells(grid, specification, row, grid.GetRowRecordId(row));
  }
  std::sort(rows.begin(), rows.end());
  std::sort(shown.begin(), shown.end());
  Check(rows == shown);
}

// The grid's dialog: it hears which records the grid moved.
class GridDialog : public CWnd {
public:
  std::vector<int> moved;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SPC_RECORDMOVED) {
      moved.push_back(static_cast<int>(wParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

void GridActions(Bytes& in) {
  static const int kModes[] = {0, 1, 2, 4, 3};
  const int mode = kModes[in.Next() % 5];
  const bool leader = mode == 3;
  MObjPtr<CSpecification> specification = MakeSpecification(leader ? 1 : mode);
  const int records = in.Next() % 8;
  const int partitions = specification->GetPartitionCount();
  for (int i = 0; i < records; ++i) {
    const int id = specification->AddRecord(-1);
    IRecord* record = specification->GetRecord(id);
    const int pick = in.Next() % (partitions + 1);
    record->SetValue(SPC_FIELD_PARTITION,
                     KYRVariant(static_cast<LONG>(pick < partitions ? specification->GetPartitionId(pick) : -1)));
    record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(in.Next() % 5)));
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(static_cast<int>(in.Next() % 4) - 1)));
    record->SetValue(SPC_FIELD_NAME, KYRVariant(i % 2 ? u"N" : u"M"));
  }
  // The drawing object 5 shows every record through a source link of its own.
  const KYRVariant object(LONG{5});
  if (leader) {
    ObjectLink link;
    link.key = object;
    KyrIntArray ids;
    specification->GetRecordIds(ids, SPC_LIST_ALL, 0);
    for (int i = 0; i < ids.GetSize(); ++i) {
      SourceLink source;
      source.key = KYRVariant(static_cast<LONG>(900 + i));
      source.nRecordId = ids[i];
      specification->SetSourceLink(source);
      ObjectLinkItem item;
      item.nRecordId = ids[i];
      item.sourceKey = source.key;
      link.items.Add(item);
    }
    specification->SetObjectLink(link);
  }
  GridDialog dialog;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"SpcTableFuzzDialog";
  ::RegisterClassW(&wc);
  Check(dialog.CreateEx(0, u"SpcTableFuzzDialog", u"", WS_OVERLAPPEDWINDOW, 0, 0, 900, 600, nullptr, nullptr));
  {
    CSpecificationTable grid;
    Check(grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 880, 560), &dialog, 3004));
    if (leader)
      grid.SetSelectionObject(&object);
    grid.SetSpecification(specification, false);
    grid.SetMode(mode);
    auto check = [&] {
      if (leader)
        CheckLeaderRows(grid, specification, object);
      else
        CheckRows(grid, specification);
      // A pending cut names a record: whatever deletes the cut record ends the cut.
      Check(grid.GetCutRecord() == -1 || specification->GetRecord(grid.GetCutRecord()) != nullptr);
    };
    check();
    // Whether an action stored the order: every store writes the open headings, over this mark.
    static const unsigned char kMark[4] = {0x5A, 0x5A, 0x5A, 0x5A};
    std::map<SpcRule, size_t> faults = Faults(grid, specification);
    // The Partition the clipboard's record had when it was copied: the record copied again (or a
    // copy refused, which leaves the clipboard as it was) may give either.
    std::set<int> copiedAs;
    for (int step = 0; in.More() && step < 64; ++step) {
      Before before = Snapshot(grid, specification);
      const auto source = before.partitions.find(before.clipboard);
      if (source != before.partitions.end())
        before.sourcePartitions = {source->second};
      else if (before.clipboard != -1)
        before.sourcePartitions = copiedAs;
      else
        before.sourcePartitions = {-1};
      dialog.moved.clear();
      unsigned char opened[200] = {};
      const int openedLength = specification->GetNamedData(kOpenedPartitionsName, opened, sizeof(opened));
      // The actions added last take the top codes, so that the inputs kept before them still mean
      // what they meant.
      const uint8_t code = in.Next();
      const int op = code < 240 ? code % 12 : 12 + code % 2;
      const int rows = grid.GetItemCount();
      const int row = rows ? in.Next() % rows : 0;
      kywin::ClearAnswers();
      kywin::ClearMessageBoxLog();
      kywin::PushAnswer(kywin::AnswerKind::MessageBox, in.Next() % 2 ? IDYES : IDNO);
      // A reload (the default) reads the open headings: they stay.
      const bool marked = !leader && op != 11;
      if (marked)
        specification->SetNamedData(kOpenedPartitionsName, kMark, sizeof(kMark));
      switch (op) {
      case 0: grid.RecordAction(row, -1, -1); break;
      case 1: {
        const int columns = grid.CountColumns();
        const int column = columns > 1 ? 1 + in.Next() % (columns - 1) : 0;
        const std::u16string text = TextFrom(in);
        if (grid.GetRowRecordId(row) != -1 && column > 0) {
          grid.SetItemText(row, column, text.c_str());
          grid.AfterEdit(row, column);
        }
        break;
      }
      case 2:
        grid.SelectItem(row, -1);
        grid.OnInsertRecord();
        break;
      case 3:
        grid.SelectItem(row, -1);
        grid.DeleteRecord();
        break;
      case 4: {
        const int to = rows ? in.Next() % rows : 0;
        before.putOn = PutOnRow(grid, to);
        grid.MoveRecord(row, to, in.Next() % 2);
        break;
      }
      case 5:
      case 6: {
        grid.SelectItem(row, -1);
        if (op == 5)
          grid.OnCutRecord();
        else
          grid.OnCopyRecord();
        const auto copied = before.partitions.find(grid.GetClipboardRecord());
        if (copied != before.partitions.end()) {
          if (copied->first != before.clipboard)
            copiedAs.clear();
          copiedAs.insert(copied->second);
        }
        break;
      }
      case 7:
        before.putOn = PutOnRow(grid, row);
        grid.SelectItem(row, -1);
        grid.OnPasteRecord();
        break;
      case 8: grid.SwapRecords(row, rows ? in.Next() % rows : 0); break;
      case 9: grid.SendMessage(WM_PAINT); break;
      case 10: {
        static const UINT kCommands[] = {ID_SORT,
                                         ID_DO_NUMBERING,
                                         ID_MAIN_PERFORMANCE_YES,
                                         ID_MAIN_PERFORMANCE_NO,
                                         ID_NEW_SHEET_YES,
                                         ID_NEW_SHEET_NO,
                                         ID_MERGE_YES,
                                         ID_MERGE_NO,
                                         ID_SELECT_FROM_FBV,
                                         ID_BREAK_FILE_LINK,
                                         ID_FIND_IN_DRAWING,
                                         ID_REFRESH};
        const UINT command = kCommands[in.Next() % (sizeof(kCommands) / sizeof(kCommands[0]))];
        if (command == ID_SELECT_FROM_FBV) {
          kytyp::SetFbvGate(1);
          static const char16_t* const kFieldNames[] = {u"Name", u"Position", u"Count", u"Mass", u"Note", u"Zone"};
          kytyp::FbvItemAnswer item{TextFrom(in), TextFrom(in), {}};
          for (int n = in.Next() % 3; n > 0; --n)
            item.attributes.emplace_back(kFieldNames[in.Next() % 6], TextFrom(in));
          kytyp::PushFbvItemAnswer(item);
        }
        grid.SelectItem(row, -1);
        grid.SendMessage(WM_COMMAND, command, 0);
        kytyp::SetFbvGate(-1);
        break;
      }
      case 12: {
        // The user types another record's name (or mark) into a row, as into the position
        // editor's Name cell: the edit may relink the row to that record.
        KyrIntArray all;
        specification->GetRecordIds(all, SPC_LIST_ALL, 0);
        const int field = in.Next() % 2 ? SPC_FIELD_NAME : SPC_FIELD_MARK;
        const int column = grid.FindColumnByKey(static_cast<unsigned long>(field));
        if (all.GetSize() > 0 && column > 0 && grid.GetRowRecordId(row) != -1) {
          const CString text = Shown(
              specification, dynamic_cast<CRecord*>(specification->GetRecord(all[in.Next() % all.GetSize()])), field);
          grid.SetItemText(row, column, text);
          grid.AfterEdit(row, column);
        }
        break;
      }
      case 13:
        // "Add record" from the menu or the tool bar.
        grid.SelectItem(row, -1);
        grid.SendMessage(WM_COMMAND, ID_CMD_ADD_RECORD, 0);
        break;
      default: grid.Reload(); break;
      }
      check();
      // A store the whole check refused put everything back as stored, and a document's record
      // stays in its section: what was put on a row is not where it was put.
      bool refused = false;
      for (const kywin::MessageBoxCall& box : kywin::MessageBoxLog())
        refused = refused || box.text.rfind(u"The change is not stored.", 0) == 0 ||
                  box.text.rfind(u"The record of the document", 0) == 0;
      if (refused)
        before.putOn.placed = false;
      CheckPlaced(grid, specification, before, op == 7, dialog.moved, object);
      const std::map<SpcRule, size_t> now = Faults(grid, specification);
      CheckNoNewFaults(faults, now);
      faults = now;
      bool stored = false;
      if (marked) {
        unsigned char now[200] = {};
        const int length = specification->GetNamedData(kOpenedPartitionsName, now, sizeof(now));
        stored = !(length == static_cast<int>(sizeof(kMark)) && std::memcmp(now, kMark, sizeof(kMark)) == 0);
        if (!stored)
          specification->SetNamedData(kOpenedPartitionsName, opened, openedLength > 0 ? openedLength : 0);
      }
      if (!leader)
        CheckStored(grid, specification, stored);
    }
    kywin::ClearAnswers();
    // Close: what is stored is what was shown. The rows of a new grid are those of this one.
    const std::vector<std::pair<long long, bool>> shown = RowsShown(grid);
    grid.DestroyWindow();
    CheckNoNewFaults(faults, Faults(grid, specification));
    if (!leader) {
      CSpecificationTable again;
      Check(
          again.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 880, 560), &dialog, 3004));
      again.SetSpecification(specification, false);
      again.SetMode(mode);
      Check(RowsShown(again) == shown);
      CheckStored(again, specification, true);
      again.DestroyWindow();
    }
  }
  dialog.DestroyWindow();
  kywin::ClearAnswers();
  kywin::ClearMessageBoxLog();
  // The host idles after the command: MFC frees the temporary objects the grid's painting made.
  AfxUnlockTempMaps();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_spc_table, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  SetUpOnce();
  if (size == 0)
    return 0;
  Bytes in{data + 1, size - 1};
  switch (data[0] % 4) {
  case 0: {
    const std::vector<int> keys = ReadOpenedPartitions(in.data, in.size);
    Check(keys.size() <= static_cast<size_t>(kOpenedPartitionsMax));
    Check(keys.size() * 4 <= in.size);
    for (int key : keys)
      Check(key != kOpenedPartitionsEnd);
    break;
  }
  case 1: {
    const std::vector<CString> names =
        ParseDocumentNames(std::string_view(reinterpret_cast<const char*>(in.data), in.size));
    for (const CString& name : names)
      Check(!name.IsEmpty() && name.GetLength() <= 255);
    break;
  }
  case 2:
    Conversions(in);
    ResetHostForInput();
    break;
  default:
    GridActions(in);
    ResetHostForInput();
    break;
  }
  return 0;
}

} // namespace fuzz_tabulon_spc_table
