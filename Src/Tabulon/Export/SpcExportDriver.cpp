// The export driver (SpcExportDriver.h) and the record lines it writes.

#include "Export/SpcExportEntries.h"
#include "Export/SpcExportDriver.h"
#include "Export/SpcExportCoverage.h"

#include "Export/KYRTableSpcExport.h"

#include "Export/SpcExportSupport.h"
#include "Export/SpcExportText.h"
#include "Export/SpcPerformanceSets.h"
#include "TabulonModule.h"
#include "Specification/SpcSoundness.h"
#include "Specification/SpcCompare.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcTextUtils.h"
#include "Specification/Specification.h"
#include "Specification/SpcStyleBlocks.h"
#include "resource.h"

#include <KyManagers.h>
#include <afx.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Text = std::u16string;

// The one partition in which Records also groups by the type and standard it finds in a plain
// Name. In the other partitions a Name must carry '$' marks to be grouped.
constexpr int kPartitionStandardItems = 4;
constexpr int kPartitionDocumentation = 0;
// Group type B is written in pages of ten performances: page g takes the numbers 10g to 10g + 9,
// so page 1 holds 10 to 19.
constexpr int kPerformancesPerGroup = 10;
constexpr int kMaxHeadingLength = 254;
// Two characters, a backslash and an n, not a line feed. Code that cuts it from the end of a text
// must therefore remove two characters.
constexpr const char16_t* kBreakMark = u"\\n";
// Stands as the Name on the extra line below a piece with a stacked pair, see WrapRecordLines. It
// is a mark, not text of the record.
constexpr const char16_t* kMergeTop = u"!?CELL_MERGE_TOP";

// The maker lives in a function so that it is set up at its first use, whatever the order in which
// the statics of the sources are initialised. The reference lets a caller replace it.
SpcExporterMaker& DrawingTableMaker() {
  static SpcExporterMaker maker = &NewTableSpcExport;
  return maker;
}
// Null until SetExcelExporterMaker is called; until then ExportToExcel fails with
// SPC_ERROR_EXPORT_KIND.
SpcExporterMaker& ExcelMaker() {
  static SpcExporterMaker maker = nullptr;
  return maker;
}

// The grid's key of a performance's or an additional partition's heading. The numbers are the
// style's, stored as they were typed: the key packs them as the grid's keys do, wrapping.
int HeadingKey(int number) { return PerformanceSectionKey(number, 0xFFFF); }

// The style's blank lines between partitions, stored as they were typed, less the lines that
// stand in for some of them: taken wide, and none when below 1.
int BlankLinesLess(int stored, int less) {
  // The subtraction is done in 64 bits because a stored value near the lowest int would overflow.
  // Stored 3 less 2 gives 1; stored 0 less 2 gives 0.
  return static_cast<int>(std::max(static_cast<long long>(stored) - less, 0LL));
}

Text ToText(const WCHAR* text) { return text ? Text(text) : Text(); }
KyrStringW ToKyr(const Text& text) { return KyrStringW(text.c_str()); }

// A field's value as text: what a cell would show of integers, numbers and texts.
Text FieldText(IRecord* record, int field) {
  KYRVariant value;
  // A missing record, a missing field and an empty value all give the same empty text; a caller
  // that must tell them apart has to read the variant itself.
  if (!record || !record->GetValue(field, value) || value.IsEmpty())
    return Text();
  return ToText(value.ToString());
}

bool IsTextField(IRecord* record, int field) {
  KYRVariant value;
  return record && record->GetValue(field, value) && value.GetType() == KYRVT_STRING;
}

int FieldInt(IRecord* record, int field) {
  KYRVariant value;
  // A value of another type, even a number kept as text, reads as 0. For a Position 0 therefore
  // means that the record has none.
  return record && record->GetValue(field, value) && value.GetType() == KYRVT_INT ? value.GetInt() : 0;
}

void SetText(IRecord* record, int field, const Text& text) { record->SetValue(field, KYRVariant(text.c_str())); }

// The marks are a set of single characters, not a phrase: u"#$" removes each '#' and each '$'
// wherever it stands.
Text Without(const Text& text, const Text& marks) {
  Text out;
  for (char16_t c : text)
    if (marks.find(c) == Text::npos)
      out += c;
  return out;
}

// Only spaces are cut unless the caller names other blanks; ComponentReferences adds the tab. A
// text of nothing but blanks comes back empty, which the early return ensures before the length is
// computed.
Text Trimmed(const Text& text, const Text& blanks = u" ") {
  const size_t first = text.find_first_not_of(blanks);
  if (first == Text::npos)
    return Text();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool StartsWith(const Text& text, const Text& head) { return text.compare(0, head.size(), head) == 0; }

// Opens no resource scope of its own: it is called during a run, inside the scope
// RunSpecificationExport holds.
Text ResourceText(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return ToText(static_cast<const WCHAR*>(text));
}

// A copy of the record with the same id and every field.
MObjPtr<IRecord> CopyOf(CSpecification* specification, IRecord* record) {
  MObjPtr<IRecord> copy;
  copy.Attach(new CRecord);
  // The id must go along: PrepareRecordLines finds the item of a group type B record by the id of
  // the record it is given, and that record is often such a copy.
  copy->SetId(record->GetId());
  CopyRecordFields(specification, copy, record);
  return copy;
}

// A line record that carries only the record's Partition.
MObjPtr<IRecord> PartitionOnly(IRecord* record) {
  // Used for continuation lines and group headings. Copying more fields here would print the
  // record's Count or Mark again on those lines.
  MObjPtr<IRecord> line;
  line.Attach(new CRecord);
  line->SetId(record->GetId());
  KYRVariant partition;
  if (record->GetValue(SPC_FIELD_PARTITION, partition))
    line->SetValue(SPC_FIELD_PARTITION, partition);
  return line;
}

// Each character of the separators splits by itself, and empty parts are kept: "a,,b" gives "a",
// "" and "b", and an empty text gives one empty part. The callers drop the empty ones.
std::vector<Text> SplitAt(const Text& text, const Text& separators) {
  std::vector<Text> parts;
  Text part;
  for (char16_t c : text) {
    if (separators.find(c) != Text::npos) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

Text Joined(const std::vector<Text>& parts, const Text& separator) {
  Text out;
  for (size_t i = 0; i < parts.size(); ++i)
    out += (i ? separator : Text()) + parts[i];
  return out;
}

// A component reference split at its first digit: the letters and the number part.
std::pair<Text, Text> ReferenceParts(const Text& reference) {
  // "R12A" gives "R" and "12A", and "R" gives "R" and an empty number. What follows the first
  // digit stays in the number part, letters included.
  const size_t digit = reference.find_first_of(u"0123456789");
  if (digit == Text::npos)
    return {reference, Text()};
  return {reference.substr(0, digit), reference.substr(digit)};
}

bool AllDigits(const Text& text) {
  // Nine digits are at most 999999999, so NumberOf and the step to the next number fit a 32-bit
  // long. A longer number is compared as text and never starts a run.
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Checks nothing: the text must have passed AllDigits, or the sum is meaningless and may overflow.
long NumberOf(const Text& digits) {
  long value = 0;
  for (char16_t c : digits)
    value = value * 10 + (c - u'0');
  return value;
}

// The order of the component references: by their letters, then by their numbers.
bool ReferenceLess(const Text& a, const Text& b) {
  const auto [textA, numberA] = ReferenceParts(a);
  const auto [textB, numberB] = ReferenceParts(b);
  if (textA != textB)
    return textA < textB;
  // Compared as numbers, R2 comes before R10, which a text comparison would turn round. Equal
  // values written differently, as "01" and "1", fall through to the text so that they still have
  // an order.
  if (AllDigits(numberA) && AllDigits(numberB) && NumberOf(numberA) != NumberOf(numberB))
    return NumberOf(numberA) < NumberOf(numberB);
  return numberA < numberB;
}

// The references distinct and sorted; with group, runs of three or more consecutive numbers of
// the same letters as first...last.
Text ComponentReferences(const std::vector<Text>& texts, bool group) {
  // With group, the texts "R1, R3;R2" and "R2, C5" give the distinct references C5, R1, R2, R3 and
  // the result "C5, R1...R3". Without it the four are listed one by one.
  std::vector<Text> references;
  for (const Text& text : texts)
    for (const Text& part : SplitAt(text, u",;")) {
      const Text reference = Trimmed(part, u" \t");
      if (!reference.empty() && std::find(references.begin(), references.end(), reference) == references.end())
        references.push_back(reference);
    }
  // The sort must come before the grouping below, which looks for runs among neighbours only.
  std::stable_sort(references.begin(), references.end(), ReferenceLess);
  if (!group || references.size() < 2)
    return Joined(references, u", ");
  std::vector<Text> out;
  for (size_t i = 0; i < references.size();) {
    size_t end = i + 1;
    const auto [letters, number] = ReferenceParts(references[i]);
    if (AllDigits(number)) {
      // The run grows while the next reference has the same letters and exactly the expected
      // number; a gap, other letters or a number with a suffix ends it.
      long expected = NumberOf(number) + 1;
      while (end < references.size()) {
        const auto [nextLetters, nextNumber] = ReferenceParts(references[end]);
        if (nextLetters != letters || !AllDigits(nextNumber) || NumberOf(nextNumber) != expected)
          break;
        ++expected;
        ++end;
      }
    }
    // Two neighbours such as R1 and R2 stay as they are; from three on only the first and the last
    // are named.
    if (end - i >= 3) {
      out.push_back(references[i] + u"..." + references[end - 1]);
    } else {
      for (size_t k = i; k < end; ++k)
        out.push_back(references[k]);
    }
    // The end starts at i + 1, so the loop moves on even when a reference stands alone.
    i = end;
  }
  return Joined(out, u", ");
}

// The state of the record loop of one partition.
struct PartitionState {
  // The Position last shown, 0 for none. A repeat of it is blanked in the next record.
  int previousPosition = 0;
  // The last Mark written in full, against which the following Marks are shortened. A shortened
  // Mark does not replace it.
  Text designation;
  Text groupType;
  // The two standards are kept apart because they are compared differently: this one as exact
  // text, the one of a plain Name through CompareStandardNames.
  Text dollarStandard;
  Text itemStandard;
  // Set while the last record written belongs to a group, so that the blank line after the group
  // can be written once the next heading or single record is known.
  bool groupOpen = false;
};

class ExportRun {
public:
  // The pointers are only borrowed and must outlive the object. One object serves one run: the
  // sheets and the used performances gathered in it are not cleared by Run.
  ExportRun(CSpecification* specification, ISpecificationExport* exporter, SpcExportLedger* ledger)
      : m_spc(specification), m_exporter(exporter), m_ledger(ledger) {}
  bool Run();
  // The ledger after a record's cells were written: a cell the file refused names the record;
  // in group type B each record of its item whose Count a cell took is written too, and a counted
  // record whose count no cell took while another's was (a performance without a column in the
  // form) is not.
  void NoteWritten(int id, int refusedBefore, const std::set<int>& counts);
  // After the run: the records written on a sheet the user stopped the placing of (group type B:
  // with their items) are not in the drawing.
  void NoteUnplaced();

private:
  void Blank(int count) { SkipExportLines(m_exporter, m_skip, count, false); }
  void ForcedBlank() { SkipExportLines(m_exporter, m_skip, 1, true); }
  bool AtTop() { return IsAtSheetStart(m_exporter, m_skip); }
  Text Property(const WCHAR* key) {
    SpcProperty property;
    m_spc->GetProperty(key, property);
    return ToText(property.strValue);
  }
  void Partition(int index, int group);
  void Records(const KyrIntArray& ids, int partitionId, int group);
  void HeadingsAfterGroupA(int group);
  void HeadingsAfterWiringGroup(int group);
  void SeparateBlock();
  int AdditionalNumber(int index);
  bool NextSplitsInto(const KyrIntArray& ids, int j, const Text& type, const Text& standard, bool dollar);

  CSpecification* m_spc;
  ISpecificationExport* m_exporter;
  // What the run wrote where (null: not kept); the place of the partition being written.
  SpcExportLedger* m_ledger;
  std::map<int, int> m_sheetOf; // the last sheet each record was written on
  int m_place = 0;
  SpcExportSettings m_settings;
  SpcTableExportSettings m_table;
  bool m_skip = true;
  int m_documentType = SPC_DOC_SIMPLE;
  // Stays 0 except for group type B, where it is 2 up to three performances and 4 above. Values 2
  // and 4 also make Partition remove duplicates, one line per item.
  int m_sheetMode = 0;
  // The last group, counted from 0 and inclusive. It is -1 for group type B without performances,
  // and the group loop then does not run.
  int m_lastGroup = 0;
  KyrStringW m_nameKey;
  KyrStringW m_nameDisplay;
  // True at the start and after a heading or a new page: the next partition then writes no blank
  // lines before itself.
  bool m_nothingWritten = true;
  // True when the record just written needs no gap for a break in the numbering. Records works it
  // out anew for each record from the Position that follows.
  bool m_noBreak = true;
  // How many records each group had. Groups without any do not trigger the move to a new sheet
  // after them.
  std::vector<int> m_groupCounts;
  std::set<int> m_usedPerformances;
  bool m_performancesCollected = false;
};

int ExportRun::AdditionalNumber(int index) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(m_spc->GetStyle());
  StyleHeaderItem item;
  // A missing entry or a negative key gives 0, the number of the main part. The index is that of
  // the style's entry, one less than the group's.
  if (index < 0 || !style || !style->GetHeaderItem(index, &item))
    return 0;
  return std::max(item.nKey, 0);
}

// Reads the settings, passes the title block, then walks each partition once per group between
// Begin and End. It answers false when the title block is declined or Begin or End fails. Without
// a style the settings keep their defaults.
bool ExportRun::Run() {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(m_spc->GetStyle());
  if (style) {
    style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &m_settings, sizeof(m_settings));
    style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &m_table, sizeof(m_table));
  }
  m_skip = m_settings.bSkipFirstAndLastLines != 0;

  KyrArray<KyrStringW> names;
  if (IsDraftingStandardMode()) {
    // In this mode each property key is collected without asking; otherwise ExportTitleBlock fills
    // the names and may stop the export before Begin has been called.
    for (LONG_PTR pos = m_spc->HasProperties(); pos;) {
      SpcProperty property;
      m_spc->NextProperty(pos, property);
      names.Add(property.strKey);
    }
  } else if (!SpcExport::ExportTitleBlock(*m_spc, names, false)) {
    return false;
  }

  const HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  m_documentType = m_spc->GetDocumentType();
  const int performances = m_spc->GetPerformanceCount();
  if (m_documentType == SPC_DOC_GROUP_B)
    m_sheetMode = performances > 3 ? 4 : 2;
  const Text drawingName = Property(u"DrawingName");
  const Text designation = Property(u"Designation");
  if (m_documentType == SPC_DOC_GROUP_B) {
    m_exporter->SetExportSettings(&m_settings, 0);
    m_exporter->SetMaxPerformance(std::max(m_spc->GetMaxPerformance(), 0));
    m_exporter->SetDesignation(designation.c_str());
  }
  const int begun = m_exporter->Begin(drawingName.c_str(), designation.c_str(), m_sheetMode, nullptr);
  // Both answers stop the run, but only -1 shows the error box; -2 ends it quietly. The cursor has
  // to be put back on this path too.
  if (begun == -1 || begun == -2) {
    ::SetCursor(previous);
    if (begun == -1 && gpKyContext)
      gpKyContext->showMessageBox(ToKyr(ResourceText(IDS_EXPORT_ERROR)), MB_ICONERROR);
    return false;
  }
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  ExportProperties(m_spc, m_exporter, names);

  switch (m_documentType) {
  // Group 0 holds the records common to the performances, and group g those of performance entry g
  // - 1, so the last group equals the number of entries. Wiring documents are laid out likewise
  // with the style's header items.
  case SPC_DOC_GROUP_A: m_lastGroup = performances; break;
  // Rounds up to whole pages of ten and counts from 0: 23 performances give 32 / 10 - 1 = 2, so
  // pages 0 to 2; 10 give 0, and none gives -1.
  case SPC_DOC_GROUP_B: m_lastGroup = (performances + kPerformancesPerGroup - 1) / kPerformancesPerGroup - 1; break;
  case SPC_DOC_WIRING:
    if (style)
      m_lastGroup = style->GetHeaderCount();
    break;
  default: m_lastGroup = 0; break;
  }
  m_spc->GetFieldName(&m_nameKey, SPC_FIELD_NAME);
  m_spc->GetFieldCaption(&m_nameDisplay, SPC_FIELD_NAME);
  // Group type B without performances has no group: nothing but the title block is sent.
  if (m_lastGroup >= 0)
    Blank(1);

  // Sized for at least one group, so that a last group of -1 does not become a size of 0.
  m_groupCounts.assign(static_cast<size_t>(std::max(m_lastGroup, 0)) + 1, 0);
  for (int g = 0; g <= m_lastGroup; ++g) {
    m_exporter->SetExportSettings(&m_settings, g);
    int start = 0;
    if (m_documentType == SPC_DOC_GROUP_B && g > 0) {
      m_nothingWritten = true;
      int current = 0;
      int last = 0;
      if (m_exporter->GetLineInfo(&current, &last) >= 0 && current > (m_skip ? 2 : 1))
        for (int line = current; line <= last; ++line)
          m_exporter->NextLine();
      Blank(1);
    } else {
      // Index -1 stands for the records of no partition. They are written once, in group 0, and
      // only when the settings ask for them.
      start = g == 0 && m_settings.bExportUnclassified ? -1 : 0;
    }
    for (int i = start; i < m_spc->GetPartitionCount(); ++i)
      Partition(i, g);
    if (m_documentType == SPC_DOC_GROUP_A) {
      // Gathered once, after group 0 has been written, and before the first call of
      // HeadingsAfterGroupA, which leaves out the headings of performances without records.
      if (!m_performancesCollected) {
        m_performancesCollected = true;
        for (KYRPOSITION pos = m_spc->GetFirstRecordPosition(); pos;) {
          CRecord* record = nullptr;
          m_spc->GetNextRecord(pos, record);
          const int performance = ExportPerformance(record);
          if (performance >= 0)
            m_usedPerformances.insert(performance);
        }
      }
      HeadingsAfterGroupA(g);
    } else if (m_documentType == SPC_DOC_WIRING) {
      HeadingsAfterWiringGroup(g);
    }
  }

  ::SetCursor(previous);
  // A failure here makes the whole run fail although the lines have been sent. The cursor is put
  // back before the message box, so that the box does not appear under a wait cursor.
  if (m_exporter->End() == -1) {
    if (gpKyContext)
      gpKyContext->showMessageBox(ToKyr(ResourceText(IDS_EXPORT_ERROR)), MB_ICONERROR);
    return false;
  }
  return true;
}

// One of the lines asked for is the fixed one at the end, and with through lines the last record
// may have left another, so both are taken off. A setting of 3 with through lines gives 1 + 1 = 2
// lines here.
void ExportRun::SeparateBlock() {
  if (!m_nothingWritten)
    Blank(BlankLinesLess(m_settings.nEmptyLinesBetweenPartitions, 1 + (m_settings.bOutputThroughLine ? 1 : 0)));
  Blank(1);
}

// Called after group g: it finishes that group's sheet where the style asks for it, then writes
// the heading of group g + 1. The performance of that next group is entry g, as entries count from
// 0.
void ExportRun::HeadingsAfterGroupA(int g) {
  if (m_groupCounts[static_cast<size_t>(g)] > 0) {
    bool marked = false;
    // Group 0 and the last group are looked up by the names of their sections, the groups between
    // them by their performance's own key.
    if (g == 0)
      marked = m_spc->IsMergeToPageEndName(ToKyr(ResourceText(IDS_PERMANENT_PERFORMANCE_DATA)));
    else if (g == m_lastGroup)
      marked = m_spc->IsMergeToPageEndName(ToKyr(ResourceText(IDS_ALTERNATING_PERFORMANCE_DATA)));
    else {
      StylePerformance entry{};
      if (m_spc->GetPerformance(g - 1, &entry))
        marked = m_spc->IsMergeToPageEnd(HeadingKey(entry.nNumber));
    }
    if (marked && !AtTop())
      m_exporter->NewSheet();
  }
  if (m_usedPerformances.empty() || g >= m_lastGroup)
    return;
  SeparateBlock();
  // Room is asked for before anything is written, so that the headings are not parted. The first
  // time one line more is needed, for the section heading that stands above the first performance.
  EnsureFreeLines(m_exporter, (g == 0 ? 3 : 2) + (m_settings.bSkipLineAfterPartitionName ? 1 : 0), m_skip);
  if (g == 0) {
    const Text alternating = ResourceText(IDS_ALTERNATING_PERFORMANCE_DATA);
    if (m_spc->IsNewSheetName(ToKyr(alternating)) && !AtTop())
      ApplyTableExporterOption(m_exporter, m_skip);
    if (m_settings.bMergePresetCells) {
      KyrStringW markKey;
      KyrStringW markDisplay;
      m_spc->GetFieldName(&markKey, SPC_FIELD_MARK);
      m_spc->GetFieldCaption(&markDisplay, SPC_FIELD_MARK);
      m_exporter->MergeCells(SPC_FIELD_NAME, m_nameKey, m_nameDisplay, SPC_FIELD_MARK, markKey, markDisplay);
    }
    m_exporter->BeginPartition(alternating.c_str(), m_nameKey, m_nameDisplay);
    if (m_settings.bSkipLineAfterPartitionName)
      ForcedBlank();
  }
  StylePerformance entry{};
  // A performance that no record uses gets no heading.
  if (m_spc->GetPerformance(g, &entry) && m_usedPerformances.count(entry.nNumber)) {
    // The designation with the performance number: none for 0, "-0N" for one digit, "-N" otherwise.
    Text heading = Property(u"Designation");
    if (entry.nNumber != 0) {
      const std::string digits = std::to_string(entry.nNumber);
      heading += entry.nNumber > 0 && entry.nNumber < 10 ? u"-0" : u"-";
      heading += Text(digits.begin(), digits.end());
    }
    if (heading.size() > kMaxHeadingLength)
      heading.resize(kMaxHeadingLength);
    if (m_spc->IsNewSheet(HeadingKey(entry.nNumber)) && !AtTop())
      ApplyTableExporterOption(m_exporter, m_skip);
    m_exporter->BeginPartition(heading.c_str(), m_nameKey, m_nameDisplay);
    if (entry.chLetter) {
      const Text letter = ResourceText(IDS_LETTER) + u" \"" + Text(1, entry.chLetter) + u"\"";
      m_exporter->WriteCell(m_nameKey, m_nameDisplay, letter.c_str(), 5);
      ForcedBlank();
      if (m_settings.bSkipLineAfterPartitionName)
        ForcedBlank();
    }
  }
  // The heading has already set the block apart; without this the first partition under it would
  // add its own blank lines as well.
  m_nothingWritten = true;
}

// The counterpart of HeadingsAfterGroupA for wiring documents. The main part, group 0, is never
// filled up to the page end by a mark, but each following set starts on a new sheet unless the
// current one is still at its top.
void ExportRun::HeadingsAfterWiringGroup(int g) {
  if (g > 0 && m_groupCounts[static_cast<size_t>(g)] > 0 &&
      m_spc->IsMergeToPageEnd(HeadingKey(AdditionalNumber(g - 1))) && !AtTop())
    m_exporter->NewSheet();
  if (g >= m_lastGroup)
    return;
  SeparateBlock();
  if (!AtTop())
    ApplyTableExporterOption(m_exporter, m_skip);
  m_exporter->BeginPartition(ResourceText(IDS_SET_HEADING).c_str(), m_nameKey, m_nameDisplay);
  MObjPtr<ISpecificationStyle> style;
  style.Attach(m_spc->GetStyle());
  StyleHeaderItem item;
  // The general heading is always written; the set's own text follows only when the style has one.
  if (style && style->GetHeaderItem(g, &item) && !item.strText.IsEmpty())
    m_exporter->BeginPartition(item.strText, m_nameKey, m_nameDisplay);
  if (m_settings.bSkipLineAfterPartitionName)
    ForcedBlank();
  m_nothingWritten = true;
}

// Writes one partition for one group: it picks the ids, filters them, makes room, writes the
// heading and hands over to Records. An empty list returns before any blank line or heading, so
// empty partitions leave no trace.
void ExportRun::Partition(int index, int g) {
  const int partitionId = index < 0 ? -1 : m_spc->GetPartitionId(index);
  const bool unclassified = index == -1 && g == 0;
  int key = -1;
  int high = -1;
  if (!unclassified) {
    // Records carry performance numbers, so group g of group type A selects by the number of
    // performance entry g - 1.
    high = g - 1;
    StylePerformance entry{};
    if (m_documentType == SPC_DOC_WIRING)
      high = g == 0 ? 0 : AdditionalNumber(g - 1);
    else if (m_documentType == SPC_DOC_GROUP_A && g > 0 && m_spc->GetPerformance(g - 1, &entry))
      high = entry.nNumber;
    // The performance or set goes into the upper 16 bits and the partition into the lower:
    // performance 2 and partition 4 give 0x00020004. Unsigned arithmetic is used because the upper
    // number may be -1.
    key = static_cast<int>((static_cast<unsigned>(high) << 16) | (static_cast<unsigned>(partitionId) & 0xFFFF));
  }
  KyrIntArray ids;
  if (m_documentType == SPC_DOC_GROUP_A && !unclassified) {
    // A performance's records by their own number: the key keeps 16 bits of it.
    CSpecification::SectionReading reading(*m_spc);
    PerformanceRecords(*m_spc, reading, partitionId, {high}, ids);
  } else if ((m_documentType == SPC_DOC_WIRING || m_documentType == SPC_DOC_SIMPLE) && !unclassified) {
    // A set's records by their own number, a simple document's common records by their
    // performance, as the other exports take them.
    CSpecification::SectionReading reading(*m_spc);
    PartitionIds(*m_spc, reading, m_documentType, partitionId, {high}, ids);
  } else {
    m_spc->ListSectionInOrder(ids, key);
  }
  // Only group type B sets these modes. One record then stands for its item, and NoteWritten
  // credits the others of the item.
  if (m_sheetMode == 2 || m_sheetMode == 4)
    m_spc->RemoveDuplicates(ids);
  // The same test as in SpcExportRule::Destination, which counts these records as left out on
  // purpose. If one of the two is changed alone, the check names records wrongly or misses them.
  if (!m_settings.bExportAssemblyDrawingRecord && partitionId == kPartitionDocumentation) {
    KyrIntArray kept;
    for (int i = 0; i < ids.GetSize(); ++i) {
      IRecord* record = m_spc->GetRecord(ids[i]);
      if (ids[i] < 0 || (FieldInt(record, SPC_FIELD_FLAGS) & SPC_RECORD_FIXED_ORDER))
        continue;
      kept.Add(ids[i]);
    }
    ids.RemoveAll();
    for (int i = 0; i < kept.GetSize(); ++i)
      ids.Add(kept[i]);
  }
  // Has to run before the test for an empty list, since it changes the ids for the ten
  // performances of this page.
  if (m_documentType == SPC_DOC_GROUP_B)
    CollectExportRecords(m_spc, ids, kPerformancesPerGroup * g, kPerformancesPerGroup * g + 9, true, false);
  if (ids.GetSize() == 0)
    return;
  // The place of the group: a performance's number (-1 the common records), a wiring set's, or
  // group type B's page.
  m_place = m_documentType == SPC_DOC_GROUP_B ? g : m_documentType == SPC_DOC_SIMPLE ? 0 : high;
  m_groupCounts[static_cast<size_t>(g)] += ids.GetSize();
  if (m_nothingWritten)
    m_nothingWritten = false;
  else
    Blank(BlankLinesLess(m_settings.nEmptyLinesBetweenPartitions, m_settings.bOutputThroughLine ? 1 : 0));
  {
    // The first record is laid out only to learn its height; Records lays it out again. The
    // heading thus stays with its first record: 3 lines, the heading, the skipped line and the
    // through line ask for 6.
    SpcRecordLines lines;
    SpcExport::PrepareRecordLines(*m_spc, m_exporter, m_spc->GetRecord(ids[0]), lines, m_settings);
    EnsureFreeLines(m_exporter,
                    static_cast<int>(lines.size()) + 1 + (m_settings.bSkipLineAfterPartitionName ? 1 : 0) +
                        (m_settings.bOutputThroughLine ? 1 : 0),
                    m_skip);
  }
  // In group type B a mark on the partition's common section counts as well as one on the page's
  // key.
  const int commonKey = PerformanceSectionKey(-1, partitionId);
  const bool groupB = m_documentType == SPC_DOC_GROUP_B;
  if ((m_spc->IsNewSheet(key) || (groupB && m_spc->IsNewSheet(commonKey))) && !AtTop())
    ApplyTableExporterOption(m_exporter, m_skip);
  if (m_settings.bShowPartitionNames && index != -1) {
    m_exporter->BeginPartition(m_spc->GetPartitionName(partitionId), m_nameKey, m_nameDisplay);
    if (m_settings.bSkipLineAfterPartitionName)
      ForcedBlank();
  }
  Records(ids, partitionId, g);
  // Tested after the records, because a partition may itself have ended at the top of a new sheet;
  // another new sheet would then be left empty.
  if ((m_spc->IsMergeToPageEnd(key) || (groupB && m_spc->IsMergeToPageEnd(commonKey))) && !AtTop())
    m_exporter->NewSheet();
}

// Called when a record's turn in Records ends. It compares the exporter's count of refused cells
// with the one taken before, so a refusal is laid to the record being written at that time.
void ExportRun::NoteWritten(int id, int refusedBefore, const std::set<int>& counts) {
  if (!m_ledger)
    return;
  int& sheet = m_sheetOf[id];
  // The highest sheet is kept, since a record may be written again on a later page. It is noted
  // for refused records too, before the return below.
  sheet = std::max(sheet, CurrentSheetOf(m_exporter));
  if (RefusedCellsOf(m_exporter) > refusedBefore) {
    // A refused record is not entered as written; CheckExportCoverage names it from the list of
    // refusals instead.
    m_ledger->Refused(id);
    return;
  }
  if (m_documentType != SPC_DOC_GROUP_B) {
    m_ledger->Wrote(id, m_place);
    return;
  }
  // A form with no count cell at all (a table template without counts) leaves every count out by its
  // design, the row stands for its item as before; one that took some count of the row keeps the
  // others out, which are named. A count of a performance on none of the pages the run writes (ten
  // performance columns a page, as many pages as the style's performances fill) has no column: its
  // record is named, as one alone in its item is (the row's Count cell holds a count of no
  // performance the file names).
  for (const int member : SpcItemOf(*m_spc, id)) {
    IRecord* record = m_spc->GetRecord(member);
    const int performance = ExportPerformance(record);
    const bool counted = RecordCount(record) >= 0;
    // With a last group of 2 the pages have columns for the performances 0 to 29. The 1LL makes
    // the product 64 bits wide.
    const bool column =
        performance < 0 || static_cast<long long>(performance) < kPerformancesPerGroup * (m_lastGroup + 1LL);
    if (counted && !column)
      continue;
    // A record without a Count has none to leave out: the row stands for it.
    if (!counted || counts.count(member) || counts.empty())
      m_ledger->Wrote(member, m_place);
  }
}

void ExportRun::NoteUnplaced() {
  // INT_MAX means that each sheet was placed. Otherwise the records whose last sheet is this one
  // or a later one are marked, so a record that began on a placed sheet but went on to an unplaced
  // one is included.
  const int first = FirstUnplacedSheetOf(m_exporter);
  if (!m_ledger || first == INT_MAX)
    return;
  for (const auto& [id, sheet] : m_sheetOf)
    if (sheet >= first) {
      if (m_documentType == SPC_DOC_GROUP_B)
        for (const int member : SpcItemOf(*m_spc, id))
          m_ledger->Unplaced(member);
      else
        m_ledger->Unplaced(id);
    }
}

// Whether record j + 1 exists and its Name splits into the type and an equal standard: by its
// '$' marks, or (standard items) by its standard reference with nothing behind it.
bool ExportRun::NextSplitsInto(const KyrIntArray& ids, int j, const Text& type, const Text& standard, bool dollar) {
  if (j + 1 >= ids.GetSize())
    return false;
  const Text name = Without(FieldText(m_spc->GetRecord(ids[j + 1]), SPC_FIELD_NAME), u"#");
  if (dollar) {
    KyrStringW before;
    KyrStringW inside;
    KyrStringW after;
    if (!ParseDollarTemplate(ToKyr(name), &before, &inside, &after))
      return false;
    return Trimmed(ToText(before)) == type && Trimmed(ToText(after)) == standard;
  }
  CString t;
  CString size;
  CString s;
  CString tail;
  SplitNameAndStandard(CString(name.c_str()), t, size, s, tail);
  // Starts at 1 so that a comparison which leaves the value untouched is not taken for equality;
  // both the answer and the order have to agree.
  int order = 1;
  return Trimmed(ToText(tail)).empty() && Trimmed(ToText(t)) == type &&
         CompareStandardNames(Trimmed(ToText(s)).c_str(), standard.c_str(), &order) && order == 0;
}

// Writes the records of one partition in order. Each is copied, its Mark and Position are
// shortened where they repeat, and it goes out either under a group heading through
// WriteGroupedRecord or alone through PrepareRecordLines. The state starts afresh in each
// partition, so no group or repeated Position reaches across two of them.
void ExportRun::Records(const KyrIntArray& ids, int partitionId, int g) {
  PartitionState state;
  m_noBreak = true;
  MObjPtr<ISpecificationStyle> style;
  style.Attach(m_spc->GetStyle());
  PartitionNumbering numbering;
  if (style)
    style->GetPartitionNumbering(partitionId, &numbering);
  // A step below 1 would divide by zero or run backwards; the numbering counts by at least 1.
  const int step = std::max(numbering.nIncrease, 1);
  const bool cut = !IsExcelExporter(m_exporter) && m_table.bCutDesignations != 0;
  const int skipMode = m_settings.nSkipLinesAtNumberingBreak;
  const bool through = m_settings.bOutputThroughLine != 0;

  for (int j = 0; j < ids.GetSize(); ++j) {
    IRecord* source = m_spc->GetRecord(ids[j]);
    if (!source)
      continue;
    // Written below, alone or as a member of a group under its heading; noted in the ledger once
    // its cells are written, as the file took them.
    struct Noted {
      ExportRun& run;
      int id;
      int refusedBefore;
      std::set<int> counts;
      // The destructor runs however the turn of the loop ends, also at the continue statements of
      // the grouped records. The refusals are counted at its creation, so it must stand before the
      // first cell is written.
      ~Noted() { run.NoteWritten(id, refusedBefore, counts); }
    } noted{*this, ids[j], RefusedCellsOf(m_exporter), {}};
    // The changes to Mark, Position and Name below are for the output only; the stored record must
    // keep its values.
    MObjPtr<IRecord> record = CopyOf(m_spc, source);
    const int p = FieldInt(record, SPC_FIELD_POSITION);
    const Text mark = FieldText(record, SPC_FIELD_MARK);

    if (cut) {
      // With "ABC.123-01" remembered, "ABC.123-02" splits before "-02". The remembered Mark starts
      // with "ABC.123" and neither has letters behind the number, so the cell gets only the tabs
      // and "-02". A Mark without a hyphen, or with one only at its start, is written in full and
      // remembered.
      const size_t k = mark.rfind(u'-');
      if (k == Text::npos || k < 1) {
        state.designation = mark;
      } else if (StartsWith(state.designation, mark.substr(0, k))) {
        auto tail = [](const Text& text, size_t from) {
          const Text rest = from < text.size() ? text.substr(from) : Text();
          const size_t first = rest.find_first_not_of(u" -0123456789");
          return first == Text::npos ? Text() : rest.substr(first);
        };
        const Text own = tail(mark, k);
        const Text remembered = tail(state.designation, k);
        // Documentation records are shortened only when the same letters follow the number in both
        // Marks; elsewhere only when no letters follow in either.
        const bool cutIt = partitionId == kPartitionDocumentation
                               ? !own.empty() && !remembered.empty() && own == remembered
                               : own.empty() && remembered.empty();
        if (cutIt) {
          SetText(record, SPC_FIELD_MARK,
                  Text(static_cast<size_t>(std::clamp(m_table.nCutDesignationTabs, 0, 64)), u'\t') + mark.substr(k));
          m_noBreak = true;
        } else {
          state.designation = mark;
        }
      } else {
        state.designation = mark;
      }
    }

    // The number is shown once for a run of equal Positions. The original stays in p for the gap
    // below. A record without a Position resets the memory, so 5, none, 5 shows the 5 twice.
    if (p >= 1 && state.previousPosition >= 1 && p == state.previousPosition)
      record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(0)));
    else
      state.previousPosition = p;

    int next = 0;
    if (p != 0 && j + 1 < ids.GetSize()) {
      // The next record's Position (0 when it has none) decides.
      IRecord* following = m_spc->GetRecord(ids[j + 1]);
      next = FieldInt(following, SPC_FIELD_POSITION);
      if (following) {
        // No gap is due between equal Positions, with the setting off, or when either record has
        // no Position. Otherwise the next number must follow directly: with a step of 5 and a
        // continuous count of 1, 15 follows 10 without a gap and 25 does not.
        if ((next == p && p > 0) || skipMode == 0 || p < 1 || next < 1)
          m_noBreak = true;
        else
          // Positions are stored numbers: the highest int has no next one.
          m_noBreak = next == static_cast<long long>(p) + (numbering.nContinuousCount == 1 ? step : 1);
      }
    }

    bool grouped = false;
    Text splitType;
    Text splitStandard;
    if (m_settings.bGroupByGost) {
      const Text name = Without(FieldText(record, SPC_FIELD_NAME), u"#");
      KyrStringW before;
      KyrStringW inside;
      KyrStringW after;
      // Of "Bolt $M8$ STD 1" followed by "Bolt $M10$ STD 1", the first opens the group "Bolt STD
      // 1" with the item "M8", and the second joins it as "M10" without a new heading.
      if (ParseDollarTemplate(ToKyr(name), &before, &inside, &after)) {
        const Text type = Trimmed(ToText(before));
        const Text item = Trimmed(ToText(inside));
        const Text standard = Trimmed(ToText(after));
        const Text heading = type + u" " + standard;
        if (type == state.groupType && standard == state.dollarStandard) {
          SpcExport::WriteGroupedRecord(*m_spc, m_exporter, m_settings, g, record, ToKyr(item), ToKyr(heading), false,
                                        &noted.counts);
          grouped = true;
        } else if (NextSplitsInto(ids, j, type, standard, true)) {
          // The blank line closes the group before this one. With through lines the records
          // already have a line between them, so none is added.
          if (state.groupOpen && !through && m_settings.bSkipLineAfterGroup)
            Blank(1);
          state.groupOpen = true;
          SpcExport::WriteGroupedRecord(*m_spc, m_exporter, m_settings, g, record, ToKyr(item), ToKyr(heading), true,
                                        &noted.counts);
          grouped = true;
        }
        if (grouped) {
          state.groupType = type;
          state.dollarStandard = standard;
          // Leaves out the single-record output and the numbering gap below, as the record has
          // been written by WriteGroupedRecord.
          continue;
        }
      }
      // Reached by records without '$' marks and by marked ones that found no partner. Here the
      // Name is split by its standard reference, and only a Name with nothing behind that
      // reference can be grouped.
      if (partitionId == kPartitionStandardItems) {
        CString t;
        CString size;
        CString s;
        CString tail;
        SplitNameAndStandard(CString(name.c_str()), t, size, s, tail);
        splitType = Trimmed(ToText(t));
        splitStandard = Trimmed(ToText(s));
        const Text sizeText = Trimmed(ToText(size));
        const bool noTail = Trimmed(ToText(tail)).empty();
        int order = 1;
        const bool joins = noTail && !state.groupType.empty() && state.groupType == splitType &&
                           CompareStandardNames(splitStandard.c_str(), state.itemStandard.c_str(), &order) &&
                           order == 0;
        const bool starts = !joins && noTail && NextSplitsInto(ids, j, splitType, splitStandard, false);
        if (joins || starts) {
          // A bare number would say little under the heading, so the type is put before it: size
          // "8" of type "Washer" becomes "Washer 8", while "M8x20" stands alone.
          const Text item = IsNumericText(CString(sizeText.c_str())) ? splitType + u" " + sizeText : sizeText;
          if (starts) {
            if (state.groupOpen && !through && m_settings.bSkipLineAfterGroup)
              Blank(1);
            state.groupOpen = true;
          }
          SpcExport::WriteGroupedRecord(*m_spc, m_exporter, m_settings, g, record, ToKyr(item),
                                        ToKyr(splitType + u" " + splitStandard), starts, &noted.counts);
          state.groupType = splitType;
          state.itemStandard = splitStandard;
          continue;
        }
      }
    }

    if (state.groupOpen && !through && m_settings.bSkipLineAfterGroup)
      Blank(1);
    state.groupOpen = false;
    SpcRecordLines lines;
    SpcExport::PrepareRecordLines(*m_spc, m_exporter, record, lines, m_settings);
    // Asked for once for the whole record, so that its lines stay together on a sheet.
    EnsureFreeLines(m_exporter, static_cast<int>(lines.size()), m_skip);
    for (const MObjPtr<IRecord>& line : lines)
      WriteRecordCells(m_exporter, m_spc, line, &m_settings, g, nullptr, &noted.counts);
    // A single line with neither Name nor Mark gets no through line after it.
    if (through &&
        (lines.size() >= 2 || !FieldText(record, SPC_FIELD_NAME).empty() || !FieldText(record, SPC_FIELD_MARK).empty()))
      Blank(1);
    if (!m_noBreak && skipMode != 0 && !through) {
      // With mode -1 the gap has one line for each number left out: from 10 to 25 with a step of 5
      // that is 15 / 5 - 1 = 2 lines. Other modes, and a gap that comes out below 1 because the
      // numbers run backwards, give one line.
      const int gap = skipMode == -1 ? (next - p) / step - 1 : 0;
      SkipExportLines(m_exporter, m_skip, gap >= 1 ? gap : 1, true);
    }
    m_noBreak = true;
    // Outside partition 4, or with grouping off, both are empty here, so a later marked record
    // that has a type opens a new group instead of joining the one before this record.
    state.groupType = splitType;
    state.itemStandard = splitStandard;
  }
}

} // namespace

void SetExcelExporterMaker(SpcExporterMaker maker) { ExcelMaker() = maker; }

bool RunSpecificationExport(CSpecification* specification, ISpecificationExport* exporter, SpcExportLedger* ledger) {
  if (!specification || !exporter)
    return false;
  const TabulonResourceScope resources;
  ExportRun run(specification, exporter, ledger);
  // What follows is done for a failed run too: the unplaced sheets and the lacking cells are
  // entered in the ledger whatever Run answered.
  const bool ran = run.Run();
  run.NoteUnplaced();
  if (ledger)
    for (const std::u16string& what : MissingCellsOf(exporter))
      ledger->Lacks(what);
  return ran;
}

int SpcExport::ExportToDrawingTable(CSpecification& spc) {
  MObjPtr<ISpecificationExport> exporter;
  {
    IMObject* kept = spc.GetTableExporter();
    // The exporter kept from an earlier export is used again. An object of another kind casts to
    // null, and a new one is then made. The reference from GetTableExporter is given back only
    // after the cast has been assigned.
    exporter = dynamic_cast<ISpecificationExport*>(kept);
    if (kept)
      kept->release();
  }
  if (!exporter) {
    ISpecificationExport* made = DrawingTableMaker() ? DrawingTableMaker()(&spc) : nullptr;
    if (!made) {
      SetLastError(SPC_ERROR_EXPORT_KIND);
      return 0;
    }
    exporter.Attach(made);
    // Kept by the specification so that the next export finds the same exporter.
    spc.SetTableExporter(made);
  }
  MObjPtr<ISpecificationStyle> style;
  style.Attach(spc.GetStyle());
  if (style) {
    SpcTableExportSettings table;
    SpcExportSettings settings;
    style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
    exporter->SetTableSettings(&table, style->GetName());
    exporter->SetWrapText(settings.bWrapToNextLine != 0);
  }
  exporter->SetRefresh(spc.GetExportSettingsChanged() != 0);
  SpcExportLedger ledger;
  // A failed run returns before the changed flag is cleared, so the next export still asks for a
  // refresh.
  if (!RunSpecificationExport(&spc, exporter, &ledger))
    return 0;
  // The tables are in the drawing: what the check finds left out does not undo that.
  spc.SetExportSettingsChanged(0);
  exporter->SetRefresh(false);
  return FinishExport(spc, SPC_EXPORT_DRAWING_TABLE, ledger, false);
}

int SpcExport::ExportToExcel(CSpecification& spc) {
  // Unlike the drawing table's exporter, this one is made for each export and not stored in the
  // specification.
  ISpecificationExport* made = ExcelMaker() ? ExcelMaker()(&spc) : nullptr;
  if (!made) {
    SetLastError(SPC_ERROR_EXPORT_KIND);
    return 0;
  }
  MObjPtr<ISpecificationExport> exporter;
  exporter.Attach(made);
  MObjPtr<ISpecificationStyle> style;
  style.Attach(spc.GetStyle());
  if (style) {
    SpcTableExportSettings table;
    style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    exporter->SetTableSettings(&table, style->GetName());
  }
  SpcExportLedger ledger;
  if (!RunSpecificationExport(&spc, exporter, &ledger))
    return 0;
  return FinishExport(spc, SPC_EXPORT_EXCEL, ledger, false);
}

int SpcExport::SplitCellText(CSpecification& spc, int mode, ISpecificationExport* exporter, int fieldId,
                             const KyrStringW& text, KyrArray<KyrStringW>& parts) {
  // Cleared first, so that a rejected input or a failed split leaves the list empty. Only the
  // answer 0 fills it, always with two parts: what fits and the rest.
  parts.RemoveAll();
  if (!exporter || fieldId < 0 || mode == 0 || text.IsEmpty())
    return E_INVALIDARG;
  KyrStringW key;
  KyrStringW display;
  spc.GetFieldName(&key, fieldId);
  spc.GetFieldCaption(&display, fieldId);
  Text first;
  Text rest;
  const int result = SplitCellTextFor(mode, exporter, key, display, ToText(text), &first, &rest);
  if (result == 0) {
    parts.Add(ToKyr(first));
    parts.Add(ToKyr(rest));
  }
  return result;
}

namespace {

// The pieces of a text split again and again (SplitCellTextLines), with the field's key and
// caption read once. A split reads the text up to a NUL, as a stored value does; a text not split
// keeps its own characters.
std::vector<Text> SplitPieces(CSpecification* spc, ISpecificationExport* exporter, int field, const Text& text,
                              bool marksOnly) {
  const Text read = text.substr(0, text.find(u'\0'));
  if (!exporter || field < 0 || read.empty())
    return {text};
  KyrStringW key;
  KyrStringW display;
  spc->GetFieldName(&key, field);
  spc->GetFieldCaption(&display, field);
  std::vector<Text> pieces = SplitCellTextLines(exporter, key, display, read, marksOnly);
  if (pieces.size() == 1)
    pieces.front() = text;
  return pieces;
}

} // namespace

bool SpcExport::WrapRecordLines(CSpecification& spc, ISpecificationExport* exporter, const SpcExportSettings& settings,
                                IRecord* record, SpcRecordLines& lines) {
  lines.clear();
  if (!record)
    return false;
  lines.push_back(MObjPtr<IRecord>(record));
  auto lineAt = [&](size_t index) -> IRecord* {
    // Lines are added up to the one asked for, so a field with many pieces can make the record
    // taller than its Name does.
    while (lines.size() <= index)
      lines.push_back(PartitionOnly(record));
    return lines[index];
  };
  KyrHashsetEx<int> ids;
  KyrHashsetEx<KyrStringW> names;
  const bool restricted = exporter && exporter->GetWrapFields(&ids, &names);
  auto mayWrap = [&](int field) {
    // Without an exporter, or when it gives no list, each field may wrap. Otherwise the field is
    // looked for by its id, its key or its caption.
    if (!restricted)
      return true;
    KyrStringW key;
    KyrStringW display;
    spc.GetFieldName(&key, field);
    spc.GetFieldCaption(&display, field);
    return ids.Contains(field) || names.Contains(key) || names.Contains(display);
  };

  size_t lastNameLine = 0;
  if (mayWrap(SPC_FIELD_NAME)) {
    const Text raw = Without(FieldText(record, SPC_FIELD_NAME), u"#$");
    // The exporter's answer lives only until its next call: copied at once.
    const Text name = exporter ? ToText(exporter->PrepareText(raw.c_str())) : raw;
    if (!name.empty()) {
      const bool marks = name.find(kBreakMark) != Text::npos;
      const std::vector<Text> pieces = SplitPieces(&spc, exporter, SPC_FIELD_NAME, name, marks);
      size_t merges = 0;
      for (size_t i = 0; i < pieces.size(); ++i) {
        SetText(lineAt(i + merges), SPC_FIELD_NAME, pieces[i]);
        lastNameLine = i + merges;
        bool pair = false;
        if (settings.bFractionsTakeTwoRows && HasStackedText(pieces[i].c_str(), &pair) && pair) {
          ++merges;
          SetText(lineAt(i + merges), SPC_FIELD_NAME, kMergeTop);
          lastNameLine = i + merges;
        }
      }
    }
  }

  const bool sameLevel = settings.bOutputAtSameLevel != 0;
  std::vector<int> fields;
  {
    // The field ids are gathered before the loop because it writes into this same record, which
    // must not change while its fields are being walked.
    int field = -1;
    KYRVariant value;
    while (record->NextField(field, value))
      fields.push_back(field);
  }
  for (int field : fields) {
    if (field == SPC_FIELD_FORMAT || field == SPC_FIELD_ZONE || field == SPC_FIELD_NAME ||
        spc.FindFieldIndex(field) < 0 || !IsTextField(lines[0], field) || !mayWrap(field))
      continue;
    const Text raw = FieldText(lines[0], field);
    if (raw.empty())
      continue;
    const Text text = exporter ? ToText(exporter->PrepareText(raw.c_str())) : raw;
    const std::vector<Text> pieces = SplitPieces(&spc, exporter, field, text, false);
    const bool underName = !sameLevel && (field == SPC_FIELD_NOTE || field == SPC_FIELD_COUNT);
    for (size_t j = 0; j < pieces.size(); ++j)
      SetText(lineAt((underName ? lastNameLine : 0) + j), field, pieces[j]);
  }
  // The Count and the Note stand on the last line of the Name; line 0 keeps neither.
  if (!sameLevel && lastNameLine > 0) {
    for (int field : {SPC_FIELD_COUNT, SPC_FIELD_NOTE}) {
      KYRVariant value;
      IRecord* target = lineAt(lastNameLine);
      KYRVariant placed;
      if (lines[0]->GetValue(field, value) && !target->GetValue(field, placed))
        target->SetValue(field, value);
      lines[0]->SetValue(field, KYRVariant());
    }
  }
  return lines.size() > 1;
}

bool SpcExport::PrepareRecordLines(CSpecification& spc, ISpecificationExport* exporter, IRecord* record,
                                   SpcRecordLines& lines, const SpcExportSettings& settings) {
  lines.clear();
  if (!record)
    return false;
  MObjPtr<IRecord> copy = CopyOf(&spc, record);
  const bool groupB = spc.GetDocumentType() == SPC_DOC_GROUP_B;
  // Group B: the record's item, as the editor's row shows it (SpcSoundness.h).
  KyrIntArray members;
  if (groupB)
    for (const int member : SpcItemOf(spc, record->GetId()))
      members.Add(member);

  // Target 1 moves the value into the Note and leaves a footnote mark in its column, target 0
  // empties the column, and other values leave it as it is.
  if (settings.nFormatTarget == 1 || settings.nZoneTarget == 1) {
    Text prefix;
    // The item has one line, so its distinct zones are gathered from all its records; the record
    // at hand knows only its own.
    if (groupB && members.GetSize() > 1) {
      std::vector<Text> zones;
      for (int i = 0; i < members.GetSize(); ++i) {
        const Text zone = FieldText(spc.GetRecord(members[i]), SPC_FIELD_ZONE);
        if (!zone.empty() && std::find(zones.begin(), zones.end(), zone) == zones.end())
          zones.push_back(zone);
      }
      if (!zones.empty()) {
        Text joined = Joined(zones, u",");
        // With both zone switches on, the joined list is grouped by sheet and sorted.
        KyrStringW sorted;
        if (settings.bAutofillZone && settings.bSortZones && SortZoneList(KyrStringW(joined.c_str()), sorted))
          joined = static_cast<const WCHAR*>(sorted);
        SetText(copy, SPC_FIELD_ZONE, joined);
      }
    }
    bool formatTook = false;
    if (settings.nFormatTarget == 1) {
      const Text format = FieldText(copy, SPC_FIELD_FORMAT);
      // "A4,A3" becomes "*) A3,A4" in the Note, since the set sorts the parts and drops repeats,
      // and the Format cell keeps "*)". A single "A4" has neither a comma nor an x and stays in
      // its column.
      if (format.find(u',') != Text::npos) {
        std::set<Text> parts;
        for (const Text& part : SplitAt(format, u","))
          if (!part.empty())
            parts.insert(part);
        prefix += u"*) " + Joined(std::vector<Text>(parts.begin(), parts.end()), u",") + kBreakMark;
        formatTook = true;
      } else if (format.find(u'x') != Text::npos) {
        prefix += u"*) " + format + kBreakMark;
        formatTook = true;
      }
      if (formatTook)
        SetText(copy, SPC_FIELD_FORMAT, u"*)");
    }
    if (settings.nZoneTarget == 1) {
      const Text zone = FieldText(copy, SPC_FIELD_ZONE);
      if (!zone.empty() && (zone.find(u',') != Text::npos || settings.bShowZoneSheet)) {
        // The second mark is used only when the Format has taken the first, so that the two notes
        // can be told apart.
        const Text mark = formatTook ? u"**)" : u"*)";
        prefix += mark + u" " + zone + kBreakMark;
        SetText(copy, SPC_FIELD_ZONE, mark);
      }
    }
    if (!prefix.empty()) {
      Text note = prefix + FieldText(copy, SPC_FIELD_NOTE);
      while (!note.empty() && std::iswspace(static_cast<wint_t>(note.back())))
        note.pop_back();
      // When the record had no Note of its own, the text ends in the break mark, which would add
      // an empty line to the record.
      if (note.size() >= 2 && note.compare(note.size() - 2, 2, kBreakMark) == 0)
        note.resize(note.size() - 2);
      SetText(copy, SPC_FIELD_NOTE, note);
    }
  }
  if (settings.nFormatTarget == 0)
    copy->SetValue(SPC_FIELD_FORMAT, KYRVariant());
  if (settings.nZoneTarget == 0)
    copy->SetValue(SPC_FIELD_ZONE, KYRVariant());

  if (settings.bComponentReferencesToNote) {
    std::vector<Text> texts;
    if (groupB && members.GetSize() > 0) {
      for (int i = 0; i < members.GetSize(); ++i)
        texts.push_back(FieldText(spc.GetRecord(members[i]), SPC_FIELD_COMPREF));
    } else {
      texts.push_back(FieldText(record, SPC_FIELD_COMPREF));
    }
    const Text references = ComponentReferences(texts, settings.bGroupComponentReferences != 0);
    if (!references.empty()) {
      const Text old = FieldText(copy, SPC_FIELD_NOTE);
      // The references come first, before the old Note and before a footnote added above.
      SetText(copy, SPC_FIELD_NOTE, old.empty() ? references : references + kBreakMark + old);
    }
  }

  if (settings.bWrapToNextLine)
    SpcExport::WrapRecordLines(spc, exporter, settings, copy, lines);
  else
    lines.push_back(copy);
  return lines.size() > 1;
}

void SpcExport::WriteGroupedRecord(CSpecification& spc, ISpecificationExport* exporter,
                                   const SpcExportSettings& settings, int group, IRecord* record,
                                   const KyrStringW& item, const KyrStringW& heading, bool withHeading,
                                   std::set<int>* countsTaken) {
  if (!exporter || !record)
    return;
  const bool skip = settings.bSkipFirstAndLastLines != 0;
  MObjPtr<IRecord> member = CopyOf(&spc, record);
  // Only the item is left in the Name, as the type and the standard stand in the heading. The
  // record handed in keeps its full Name.
  member->SetValue(SPC_FIELD_NAME, KYRVariant(static_cast<const WCHAR*>(item)));
  SpcRecordLines lines;
  SpcExport::PrepareRecordLines(spc, exporter, member, lines, settings);
  EnsureFreeLines(exporter, static_cast<int>(lines.size()) + (withHeading ? 1 : 0), skip);
  // Tested after the room was made, which may have moved to a new sheet. A group that goes on
  // there gets its heading again, as the items alone would not say what they are.
  if (withHeading || IsAtSheetStart(exporter, skip)) {
    Text text = ToText(heading);
    for (const auto& [find, replacement] : GetExportSubstitutions()) {
      const Text from = ToText(find);
      const Text to = ToText(replacement);
      // An empty search text would be found at each position without end; a pair with an empty
      // replacement is left out too.
      if (from.empty() || to.empty())
        continue;
      // The search goes on behind the inserted text, so a replacement that contains the search
      // text is not replaced again.
      for (size_t at = text.find(from); at != Text::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    }
    MObjPtr<IRecord> title = PartitionOnly(record);
    SetText(title, SPC_FIELD_NAME, text);
    // The heading is written without the set of counts, so only the cells of the record's own
    // lines decide which counts were taken.
    WriteRecordCells(exporter, &spc, title, &settings, group, nullptr);
    if (settings.bOutputThroughLine)
      SkipExportLines(exporter, skip, 1, true);
  }
  for (const MObjPtr<IRecord>& line : lines)
    WriteRecordCells(exporter, &spc, line, &settings, group, nullptr, countsTaken);
  if (settings.bOutputThroughLine)
    SkipExportLines(exporter, skip, 1, false);
}
