// What the exports take from the specification (SpcExportSupport.h).

#include "Export/SpcExportEntries.h"
#include "Export/SpcExportSupport.h"
#include "Export/SpcPerformanceSets.h"

#include "Export/SpecNameDlg.h"
#include "TabulonModule.h"
#include "Specification/SpcSoundness.h"
#include "Specification/LinkedFileManager.h"
#include "Specification/SpcTextUtils.h"
#include "Specification/SpcFields.h"
#include "Specification/Specification.h"
#include "Specification/SpcStyleBlocks.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyTable.h>
#include <KyrPtr.h>
#include <afx.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Page p covers the performances p*10 to p*10+9; the offset on the page makes a two-character cell
// key, "00" to "09", so a larger page would change the form of the keys.
constexpr int kPerformancesPerPage = 10;
constexpr int kSubstitutionFolder = 126;
// The one partition whose records may still get a Material cell when the style's table settings
// restrict materials.
constexpr int kPartitionStandardParts = 3;

// The table is one static object, so a reference got from GetExportSubstitutions sees its contents
// change when the file is loaded again.
ExportSubstitutions& Table() {
  static ExportSubstitutions table;
  return table;
}

// ASCII text as a wide string, made in one piece.
KyrStringW Widened(const char* text) {
  // Text beyond 63 characters is cut, and the plain cast is right for ASCII only.
  WCHAR wide[64];
  size_t n = 0;
  for (; text[n] && n + 1 < std::size(wide); ++n)
    wide[n] = static_cast<WCHAR>(text[n]);
  wide[n] = 0;
  return KyrStringW(wide);
}

// The format must take exactly one double.
KyrStringW Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof(text), format, value);
  return Widened(text);
}

KyrStringW FormatInt(const char* format, long value) {
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  return Widened(text);
}

// A value as a cell shows it: integers, numbers, bytes and texts; anything else is empty.
KyrStringW PlainText(const KYRVariant& value) {
  switch (value.GetType()) {
  case KYRVT_INT:
  case KYRVT_DOUBLE:
  case KYRVT_BOOL:
  case KYRVT_STRING: return value.ToString();
  default: return KyrStringW();
  }
}

// Removes each '#' and '$' and keeps the text between them: "Bolt $M8$" becomes "Bolt M8".
KyrStringW WithoutMarks(const KyrStringW& name) {
  const WCHAR* t = name;
  const int length = name.GetLength();
  // Most names carry no mark: they are shared as they are.
  if (std::none_of(t, t + length, [](WCHAR c) { return c == u'#' || c == u'$'; }))
    return name;
  std::u16string out;
  out.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i)
    if (t[i] != u'#' && t[i] != u'$')
      out += t[i];
  return KyrStringW(out.c_str());
}

} // namespace

// Writes the record's own fields in the order NextField gives them, then the identifying fields,
// then for group type B the counts by performance, and at last steps the exporter to the next
// line. With a null exporter, specification or record nothing is written and no line is stepped.
void WriteRecordCells(ISpecificationExport* exporter, CSpecification* specification, IRecord* record,
                      const SpcExportSettings* block, int performancePage, const KyrStringW* prefix,
                      std::set<int>* countsTaken) {
  if (!exporter || !specification || !record)
    return;
  const TabulonResourceScope resources;
  MObjPtr<ISpecificationStyle> style;
  style.Attach(specification->GetStyle());
  const bool dbf = IsDbfExporter(exporter);

  KYRVariant partitionValue;
  record->GetValue(SPC_FIELD_PARTITION, partitionValue);
  // A partition that is not an integer counts as -1. For exporters other than dBASE the style may
  // give a text for the partition, and a text that is not empty stands in place of every count
  // below.
  const int partition = partitionValue.GetType() == KYRVT_INT ? partitionValue.GetInt() : -1;
  KyrStringW partitionText;
  if (!dbf && style && partitionValue.GetType() == KYRVT_INT)
    style->GetPartitionText(&partitionText, partition);
  SpcTableExportSettings table;
  const bool materialRestricted = style && style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table)) > 0 &&
                                  table.bMaterialOnlyForWD != 0;

  // Answers what WriteCell answered; the counts rely on it, since a negative answer means that the
  // count is not noted in countsTaken.
  auto cell = [&](int field, const KyrStringW& text, int option) {
    KyrStringW caption;
    KyrStringW key;
    specification->GetFieldCaption(&caption, field);
    specification->GetFieldName(&key, field);
    return exporter->WriteCell(key, caption, text, option);
  };

  int field = -1;
  KYRVariant value;
  while (record->NextField(field, value)) {
    switch (field) {
    case SPC_FIELD_PARTITION: cell(field, KyrStringW(specification->GetPartitionName(partition)), -1); break;
    // A position below 1, or one that is not an integer, gets no cell at all.
    case SPC_FIELD_POSITION:
      if (value.GetType() == KYRVT_INT && value.GetInt() >= 1)
        cell(field, FormatInt("%i", value.GetInt()), -1);
      break;
    case SPC_FIELD_NAME: {
      KyrStringW name = WithoutMarks(PlainText(value));
      // The prefix goes before the name already cleared of its marks, so marks in the prefix
      // itself stay: "1" and "Bolt" give "1. Bolt".
      if (prefix && !prefix->IsEmpty()) {
        KyrStringW joined = *prefix;
        joined += u". ";
        joined += name;
        name = joined;
      }
      cell(field, name, 4);
      break;
    }
    case SPC_FIELD_COUNT:
      // A count the target has a cell for is in the file.
      if (cell(field, partitionText.IsEmpty() ? PlainText(value) : partitionText, -1) >= 0 && countsTaken)
        countsTaken->insert(record->GetId());
      break;
    case SPC_FIELD_MASS: {
      // A mass that is neither a number nor a text that parses as one is written as 0. Negative
      // nMassDigits means no rounding, and the 14 digits of the format hide binary noise: 0.1 +
      // 0.2 comes out as 0.3.
      double mass = 0.0;
      if (value.GetType() == KYRVT_DOUBLE || value.GetType() == KYRVT_INT)
        mass = value.GetDouble();
      else if (value.GetType() == KYRVT_STRING) {
        KYRVariant number;
        if (number.FromString(KYRVT_DOUBLE, value.ToString()))
          mass = number.GetDouble();
      }
      if (block && block->nMassDigits >= 0)
        mass = CSpecification::RoundToDigits(mass, block->nMassDigits);
      cell(field, Format("%.14g", mass), -1);
      break;
    }
    case SPC_FIELD_MATERIAL: {
      // Under the restriction a material is written only in the one partition and only when Format
      // equals the resource text. The break leaves the switch, not the loop, so the fields after
      // it are still written.
      if (materialRestricted) {
        KYRVariant format;
        record->GetValue(SPC_FIELD_FORMAT, format);
        CString wd;
        LoadResString(wd, gTabulonModule, static_cast<int>(IDS_FORMAT_WITHOUT_DRAWING));
        if (partition != kPartitionStandardParts || format.GetType() != KYRVT_STRING ||
            format.ToString() != KyrStringW(static_cast<const WCHAR*>(wd)))
          break;
      }
      cell(field, PlainText(value), -1);
      break;
    }
    default: cell(field, PlainText(value), -1); break;
    }
    // Cleared so that no field can see the value of the one before it.
    value = KYRVariant();
  }

  // The later writes of the identifying fields, with the same keys.
  KYRVariant later;
  if (record->GetValue(SPC_FIELD_FILE, later) && !later.IsEmpty())
    cell(SPC_FIELD_FILE, later.ToString(), -1);
  later = KYRVariant();
  if (record->GetValue(SPC_FIELD_GOST, later) && !later.IsEmpty())
    cell(SPC_FIELD_GOST, Format("%.15g", later.GetDouble()), -1);
  for (int id : {SPC_FIELD_KOD, SPC_FIELD_PARAM, SPC_FIELD_FBVID}) {
    // Cleared before each read, so that a failed read cannot pass on the previous field's value.
    later = KYRVariant();
    if (record->GetValue(id, later) && !later.IsEmpty())
      cell(id, FormatInt("%ld", static_cast<long>(later.GetInt())), -1);
  }

  // Group type B: the counts of the record's performances on this page.
  if (specification->GetDocumentType() == SPC_DOC_GROUP_B) {
    // Page 2 starts at performance 20 and ends at 29.
    const int first = performancePage * kPerformancesPerPage;
    // The record's item, as the editor's row shows it (SpcSoundness.h).
    const std::vector<int> item = SpcItemOf(*specification, record->GetId());
    for (size_t i = 0; i < item.size(); ++i) {
      IRecord* other = specification->GetRecord(item[i]);
      if (!other)
        continue;
      KYRVariant count;
      if (!other->GetValue(SPC_FIELD_COUNT, count) || count.IsEmpty())
        continue;
      const KyrStringW text = partitionText.IsEmpty() ? Format("%g", count.GetDouble()) : partitionText;
      // The offset serves as key and caption alike: performance 23 on page 2 has offset 3 and goes
      // to the cell "03".
      auto place = [&](int at) {
        const KyrStringW key = FormatInt("0%ld", at);
        if (exporter->WriteCell(key, key, text, -1) >= 0 && countsTaken)
          countsTaken->insert(item[i]);
      };
      const int performance = ExportPerformance(other);
      if (performance >= 0) {
        if (performance >= first && performance < first + kPerformancesPerPage)
          place(performance - first);
      } else {
        // A record without a performance of its own counts for all of them, so its count fills
        // each column up to the highest performance. With a highest of 12, page 1 starts at 10 and
        // gets the columns 0 to 2. The lower bound of 0 keeps the first column of page 0 filled
        // when the maximum is negative.
        const int highest = std::max(specification->GetMaxPerformance(), 0);
        for (int at = 0; at < kPerformancesPerPage && first + at <= highest; ++at)
          place(at);
      }
    }
  }
  // With always set the step is made even at the top of a sheet; otherwise the next record would
  // land on the line just written.
  SkipExportLines(exporter, block && block->bSkipFirstAndLastLines != 0, 1, true);
}

// Passes the fields on in the order of names. A missing exporter is a failure, while a missing
// specification merely leaves nothing to add and answers 1.
int ExportProperties(CSpecification* specification, ISpecificationExport* exporter, const KyrArray<KyrStringW>& names) {
  if (!exporter)
    return 0;
  if (!specification)
    return 1;
  for (int i = 0; i < names.GetSize(); ++i) {
    SpcProperty property;
    specification->GetProperty(names[i], property);
    exporter->AddTitleBlockField(names[i], property.strCaption, property.strValue);
  }
  return 1;
}

// Filters ids in place and keeps the order of those that stay. A performance counts when it lies
// in first to last, both included; a common record counts unless performancesOnly is set. With
// group set, equal records stay or go together: for 0 to 9, a record of performance 12 stays if an
// equal one has performance 3. A bad range leaves ids as they are.
void CollectExportRecords(CSpecification* specification, KyrIntArray& ids, int first, int last, bool group,
                          bool performancesOnly) {
  if (!specification || first < 0 || first > last)
    return;
  std::set<int> seen;
  std::set<int> removed;
  for (int i = 0; i < ids.GetSize(); ++i) {
    const int id = ids[i];
    // The group was already decided through an earlier member, or the id is a duplicate.
    if (seen.count(id))
      continue;
    KyrIntArray members;
    if (group)
      specification->GetRecordIds(members, SPC_LIST_EQUAL, id);
    int at = -1;
    // The id must be among its own members: without grouping the list is empty, and a record with
    // no members would always be dropped.
    if (!members.Find(id, at))
      members.Add(id);
    bool keep = false;
    for (int m = 0; m < members.GetSize(); ++m) {
      seen.insert(members[m]);
      const int performance = ExportPerformance(specification->GetRecord(members[m]));
      if (performance >= 0)
        keep = keep || (performance >= first && performance <= last);
      else
        keep = keep || !performancesOnly;
    }
    if (!keep)
      for (int m = 0; m < members.GetSize(); ++m)
        removed.insert(members[m]);
  }
  // Runs from the end so that a removal does not shift the indexes still to be visited.
  for (int i = ids.GetSize() - 1; i >= 0; --i)
    if (removed.count(ids[i]))
      ids.RemoveAt(i, 1);
}

// Splits the text at its first two '$': "Item $name$ list" gives "Item", "name" and "list".
// Without a second '$' the whole rest is the inside and the after part is empty; without any '$'
// the answer is false and the outputs stay untouched.
bool ParseDollarTemplate(const KyrStringW& text, KyrStringW* before, KyrStringW* inside, KyrStringW* after) {
  if (!before || !inside || !after)
    return false;
  const int first = text.Find(u'$');
  if (first < 0)
    return false;
  const int second = text.Find(u'$', first + 1);
  KyrStringW head = text.Left(first);
  KyrStringW middle;
  KyrStringW tail;
  if (second < 0) {
    middle = text.Right(text.GetLength() - first - 1);
  } else {
    // For "A $b$ c" the marks are at 2 and 4: Left(4) is "A $b", its last 1 character is "b", and
    // the tail is the last 2 characters, " c".
    middle = text.Left(second).Right(second - first - 1);
    tail = text.Right(text.GetLength() - second - 1);
  }
  head.TrimRight();
  tail.TrimLeft();
  const int length = head.GetLength();
  const WCHAR* h = head;
  const WCHAR* t = tail;
  // The break here is the two characters backslash and n, not a line feed. When both sides have
  // one around the mark, the head gives up its own, so that a single break remains if the inside
  // turns out empty.
  if (length >= 2 && h[length - 2] == u'\\' && h[length - 1] == u'n' && tail.GetLength() >= 2 && t[0] == u'\\' &&
      t[1] == u'n') {
    head = head.Left(length - 2);
    head.TrimRight();
  }
  *before = head;
  *inside = middle;
  *after = tail;
  return true;
}

// Lines are read in pairs, a key and then its replacement, with quotes and zero characters removed
// but spaces kept. The table is cleared first, so input that is refused leaves it empty, and a key
// without a second line is dropped.
void ParseExportSubstitutions(const BYTE* data, size_t size, ExportSubstitutions& table) {
  table.clear();
  if (!data || size == 0 || size > kMaxSubstitutionFileSize)
    return;
  const int length = static_cast<int>(size);
  const LPCSTR bytes = reinterpret_cast<LPCSTR>(data);
  // The first call only measures. As the length is given explicitly, no terminating zero is added,
  // and the loop below must go by the size of the text.
  const int units = MultiByteToWideChar(CP_ACP, 0, bytes, length, nullptr, 0);
  if (units <= 0)
    return;
  std::vector<WCHAR> text(static_cast<size_t>(units));
  if (MultiByteToWideChar(CP_ACP, 0, bytes, length, text.data(), units) != units)
    return;
  KyrStringW key;
  bool haveKey = false;
  size_t start = 0;
  // Goes one step past the end so that a last line without a line break is taken too.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
      continue;
    // Empty lines, such as the gap between CR and LF, and lines starting with ';' are passed over
    // without ending a pair, so a comment may stand between a key and its replacement.
    if (i > start && text[start] != u';') {
      KyrStringW line;
      for (size_t c = start; c < i; ++c)
        if (text[c] != u'"' && text[c] != 0)
          line += text[c];
      if (line.IsEmpty()) {
        haveKey = false; // an emptied line ends the pair
      } else if (!haveKey) {
        key = line;
        haveKey = true;
      } else {
        table[key] = line;
        haveKey = false;
      }
    }
    start = i + 1;
  }
}

// Clears the table before anything can fail, so a missing, empty, oversized or unreadable file
// means no substitutions rather than the old ones.
void LoadExportSubstitutions() {
  ExportSubstitutions& table = Table();
  table.clear();
  if (!gpKyContext)
    return;
  const KyrStringW path = gpKyContext->getFolderPath(kSubstitutionFolder);
  if (path.IsEmpty())
    return;
  const std::filesystem::path file(std::u16string(static_cast<const WCHAR*>(path)));
  // With the error code a missing file is an ordinary early return instead of an exception.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size == 0 || size > kMaxSubstitutionFileSize)
    return;
  // Binary mode keeps the line ends untranslated, so the bytes read match the size asked for.
  std::ifstream stream(file, std::ios::binary);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!stream || !stream.read(bytes.data(), static_cast<std::streamsize>(size)))
    return;
  ParseExportSubstitutions(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), table);
}

namespace {
bool gSubstitutionsStale = true; // read at the first export, and again after an editor opened
} // namespace

void MarkExportSubstitutionsForReload() { gSubstitutionsStale = true; }

const ExportSubstitutions& GetExportSubstitutions() {
  if (gSubstitutionsStale) {
    // Cleared before loading, so a missing file is not looked for again at each call; the empty
    // table holds until the next mark for reload.
    gSubstitutionsStale = false;
    LoadExportSubstitutions();
  }
  return Table();
}

int SkipExportLines(ISpecificationExport* exporter, bool paired, int count, bool always) {
  if (!exporter)
    return 0;
  int state = 0;
  int last = 0;
  exporter->GetLineInfo(&state, &last);
  const int target = paired ? 2 : 1;
  if (state <= 0 || count <= 0 || (!always && count == 1 && state == target))
    return state;
  auto correct = [&] {
    if (state == last)
      state = exporter->NextLine();
    if (state == 1)
      state = exporter->NextLine();
  };
  for (int i = 0; i < count; ++i) {
    state = exporter->NextLine();
    if (paired)
      correct();
    if (!always && i == count - 2 && state == target)
      break;
  }
  if (paired)
    correct();
  return state;
}

namespace {

// Steps on until a new sheet begins (NextLine answers 1), then once more when paired. The steps are
// bounded by the lines left on the sheet, so an exporter that never starts a sheet is not stepped
// for ever. The last answer, or the current line when nothing was stepped.
int AdvanceToNewSheet(ISpecificationExport* exporter, int current, int last, bool paired) {
  int state = current;
  for (int left = std::max(last - current, 0) + 1; left > 0; --left) {
    state = exporter->NextLine();
    if (state == 1)
      break;
  }
  if (state == 1 && paired)
    state = exporter->NextLine();
  return state;
}

// The first sheet's table template of the style grows with its lines ("$REPEAT"): such a
// template carries the title block itself.
bool TemplateCarriesTitleBlock(ISpecificationStyle* style) {
  // The settings are looked at only after the block was read. Any failure here answers false, and
  // the title block then goes the usual way.
  SpcTableExportSettings table;
  if (!style || style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table)) <= 0 ||
      TemplateIdBits(table.idFirstSheetTemplate) == 0 || !gpKyObjManager)
    return false;
  IKyObject* made = nullptr;
  if (FAILED(gpKyObjManager->createObject(&made, CLSID_KyTable, 0)) || !made)
    return false;
  // Takes over the reference from createObject, so that each return below releases it; the table
  // interface has a reference of its own.
  MObjPtr<IKyObject> object;
  object.Attach(made);
  void* found = nullptr;
  if (FAILED(object->QueryInterface(IID_IKyTable, &found)) || !found)
    return false;
  MObjPtr<IKyTable> tableObject;
  tableObject.Attach(static_cast<IKyTable*>(found));
  if (!tableObject->LoadTemplate(TemplateIdBits(table.idFirstSheetTemplate)))
    return false;
  int row = -1;
  int column = -1;
  return tableObject->FindNextText(u"$REPEAT", -1, -1, &row, &column) == S_OK && row >= 0;
}

} // namespace

// Keeps a block of lines together on one sheet, counting the current line as free. With 30 lines,
// three lines from 28 fit exactly when unpaired (28 + 3 - 1 = 30); when paired the last line must
// stay unused, so 31 is too many and a new sheet begins.
int EnsureFreeLines(ISpecificationExport* exporter, int lines, bool paired) {
  if (!exporter)
    return 0;
  int current = 0;
  int last = 0;
  // Without a line model there is no sheet to keep lines free on.
  if (exporter->GetLineInfo(&current, &last) < 0)
    return 0;
  if (current + lines - (paired ? 0 : 1) <= last)
    return current;
  return AdvanceToNewSheet(exporter, current, last, paired);
}

// Without an exporter, or when it leaves the line numbers untouched, the current line stays 0 and
// the answer is true.
bool IsAtSheetStart(ISpecificationExport* exporter, bool paired) {
  int current = 0;
  int last = 0;
  if (exporter)
    exporter->GetLineInfo(&current, &last);
  return current <= (paired ? 2 : 1);
}

// Moves to a new sheet however many lines are left, but not for an exporter with a table template
// or without line information.
void ApplyTableExporterOption(ISpecificationExport* exporter, bool paired) {
  if (!exporter || HasTableTemplate(exporter))
    return;
  int current = 0;
  int last = 0;
  if (exporter->GetLineInfo(&current, &last) < 0)
    return;
  AdvanceToNewSheet(exporter, current, last, paired);
}

int SpcExport::ExportTitleBlock(CSpecification& spc, KyrArray<KyrStringW>& names, bool includeVersion) {
  {
    MObjPtr<ISpecificationStyle> style;
    style.Attach(spc.GetStyle());
    if (TemplateCarriesTitleBlock(style))
      return 1;
  }
  {
    // The block ends before the dialog opens, so the reference to the manager is not held while it
    // runs.
    MObjPtr<CLinkedFileManager> manager;
    manager.Attach(spc.GetLinkedFileManager());
    if (!manager || manager->GetStandard() != 1)
      return 1;
  }
  // Comes after the early returns, so those leave the caller's names as they were, whereas a
  // cancelled dialog leaves them empty.
  names.RemoveAll();
  const TabulonResourceScope resources;
  CSpecNameDlg dialog(gpKyContext ? CWnd::FromHandle(gpKyContext->getMainWindow()) : nullptr);
  for (LONG_PTR pos = spc.HasProperties(); pos;) {
    SpcProperty property;
    spc.NextProperty(pos, property);
    if (!includeVersion && property.strKey == KyrStringW(u"Version"))
      continue;
    // The trimmed designation is what the dialog shows, and the loop after the dialog stores it
    // back into the specification once the user confirms.
    if (property.strKey == KyrStringW(u"Designation")) {
      property.strValue.TrimRight(u' ');
      TrimDesignationSuffix(property.strValue);
    }
    dialog.AddField(property, true);
  }
  // All fields enter the dialog checked, so the names left out last time can be unchecked only
  // after they were added.
  const KyrArray<KyrStringW>& excluded = spc.GetExportExcludedNames();
  for (int i = 0; i < excluded.GetSize(); ++i)
    dialog.SetFieldChecked(excluded[i], false);
  // Nothing has been stored yet at this point, so cancelling leaves the properties and the
  // excluded names unchanged.
  if (dialog.DoModal() != IDOK)
    return 0;
  KyrArray<KyrStringW> leftOut;
  LONGLONG pos = dialog.GetFirstFieldPosition();
  while (pos) {
    SpcProperty entry;
    int checked = 0;
    dialog.GetNextField(pos, entry, checked);
    if (checked)
      names.Add(entry.strKey);
    else
      leftOut.Add(entry.strKey);
    // Edits are stored for unchecked fields too; the check mark decides only which list the name
    // goes to.
    spc.SetProperty(entry);
  }
  spc.SetExportExcludedNames(leftOut);
  return 1;
}
