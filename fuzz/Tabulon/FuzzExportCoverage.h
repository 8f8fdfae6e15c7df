// Specifications generated from a fuzz input and walked through the exports, each export's claim
// checked against what it wrote as seen from outside it: the workbook's and the table's walk (the
// export driver) over an exporter that notes the Names it is given in each group (and refuses some
// cells, as a workbook may: the record is named, not counted as written; or every partition's
// heading, which the driver's ledger must hold as a cell the file lacks; or places no sheet from the
// first or the second on, as a drawing table whose next area the user cancelled), the dBASE file
// read back from its bytes, the PDM product's documents and the project tree from the host's
// lines. The records are told apart by Name (or Mark): each record has its
// own, but the other records of its item (same Position, partition, Name and Mark, another
// performance), which the exports let stand for one another. What was seen is checked by the
// exports' one rule (CheckExportCoverage): the driver's own ledger must name the records the
// seen ones name, and the dBASE export must say it succeeded exactly when nothing is missing from
// its file, naming in its box what is.
#pragma once

#include "Export/ExportSpcDbf.h"
#include "Export/SpcExportCoverage.h"
#include "Export/SpcExportDriver.h"
#include "Export/SpecificationExport.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "Specification/SpcStyleBlocks.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include <KyPdmHost.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <kywin/testing.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fuzz_export_coverage {

// Stops the run, saying which check failed.
inline void Check(bool ok, const char* what = "") {
  if (ok)
    return;
  std::fprintf(stderr, "export coverage check failed: %s\n", what);
  std::abort();
}

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
};

// Performance and set numbers: the style's usual ones, those beyond 16 bits and negative ones.
constexpr int kNumbers[] = {0, 1, 2, 5, 12, 40000, 65536, 70000, 32768, -25536, -1, 3};
constexpr int kSets[] = {0, 1, 2, 3, 40000, -25536};
constexpr int kPartitions[] = {0, 3, 4, 6, 99};
constexpr size_t kMostRecords = 16; // the box names 20: all of them here

inline std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

inline void SetField(CSpecification* spc, int id, int field, KYRVariant value) {
  spc->SetRecordValue(id, field, value);
}

// A specification of a document type, the style's performances and wiring sets, the export
// switches, and up to 16 records; every record has a Name "N<i>" or a Mark "M<i>" of its own, or
// is the copy of the record before it in another performance (one item).
inline MObjPtr<CSpecification> Generate(Bytes& in) {
  static const int kTypes[] = {SPC_DOC_SIMPLE, SPC_DOC_GROUP_A, SPC_DOC_GROUP_B, SPC_DOC_WIRING};
  const int type = kTypes[in.Byte() % 4];
  MObjPtr<CSpecification> spc;
  spc.Attach(new CSpecification());
  spc->Initialize();
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(type);
  while (style->GetPerformanceCount() > 0)
    style->RemovePerformance(0);
  for (int n = in.Byte() % 4; n > 0; --n) {
    StylePerformance entry{kNumbers[in.Byte() % std::size(kNumbers)], 0};
    if (entry.nNumber >= 0 && style->FindPerformance(entry.nNumber) < 0)
      style->InsertPerformance(style->GetPerformanceCount(), &entry);
  }
  for (int n = in.Byte() % 4; n > 0; --n) {
    StyleHeaderItem item;
    item.nKey = kSets[1 + in.Byte() % (std::size(kSets) - 2)];
    item.strText = u"Set";
    style->SetHeaderItem(&item);
  }
  SpcExportSettings settings;
  const uint8_t switches = in.Byte();
  settings.bExportUnclassified = switches & 1;
  settings.bExportAssemblyDrawingRecord = (switches >> 1) & 1;
  // Grouping by standard writes an item's text for its Name: the Names would not tell the
  // records apart.
  settings.bGroupByGost = 0;
  style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  spc->SetStyle(style);
  for (const auto& [key, value] : {std::pair{u"DrawingName", u"P"}, std::pair{u"Designation", u"D"}}) {
    SpcProperty property;
    property.strKey = key;
    property.strValue = value;
    spc->SetProperty(property);
  }

  const size_t records = in.Byte() % (kMostRecords + 1);
  int previous = -1;
  for (size_t i = 0; i < records; ++i) {
    const uint8_t shape = in.Byte();
    const uint8_t values = in.Byte();
    const int id = spc->AddRecord(-1);
    if (previous >= 0 && shape % 5 == 0) {
      // Another performance's record of the item before.
      IRecord* before = spc->GetRecord(previous);
      for (const int field : {SPC_FIELD_PARTITION, SPC_FIELD_POSITION, SPC_FIELD_NAME, SPC_FIELD_MARK}) {
        KYRVariant value;
        if (before && before->GetValue(field, value))
          SetField(spc, id, field, value);
      }
    } else {
      SetField(spc, id, SPC_FIELD_PARTITION,
               KYRVariant(static_cast<LONG>(kPartitions[shape % std::size(kPartitions)])));
      const std::string number = std::to_string(i);
      if (shape & 8)
        SetField(spc, id, SPC_FIELD_NAME, KYRVariant(U16("N" + number).c_str()));
      if (!(shape & 8) || (shape & 16))
        SetField(spc, id, SPC_FIELD_MARK, KYRVariant(U16("M" + number).c_str()));
      SetField(spc, id, SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(1 + i)));
      previous = id;
    }
    if (values & 1)
      SetField(spc, id, SPC_FIELD_PERFORMANCE,
               KYRVariant(static_cast<LONG>(kNumbers[(values >> 1) % std::size(kNumbers)])));
    if (values & 32)
      SetField(spc, id, SPC_FIELD_COUNT, KYRVariant(static_cast<LONG>(1 + (values >> 6))));
    if (type == SPC_DOC_WIRING)
      SetField(spc, id, SPC_FIELD_ADDITIONAL_PARTITION,
               KYRVariant(static_cast<LONG>(kSets[(values >> 2) % std::size(kSets)])));
    if ((shape & 0xE0) == 0xE0)
      SetField(spc, id, SPC_FIELD_FLAGS, KYRVariant(static_cast<LONG>(values & 64 ? SPC_RECORD_EXCLUDED : 0x20)));
  }
  return spc;
}

// A record's identity in what an export wrote: its Name, or its Mark when it has none.
inline std::u16string Identity(IRecord* record) {
  for (const int field : {SPC_FIELD_NAME, SPC_FIELD_MARK}) {
    KYRVariant value;
    if (record && record->GetValue(field, value) && !value.IsEmpty()) {
      const std::u16string text(static_cast<const WCHAR*>(value.ToString()));
      if (!text.empty())
        return text;
    }
  }
  return {};
}

// The records by identity, live or not.
inline std::map<std::u16string, std::vector<int>> ByIdentity(CSpecification* spc) {
  std::map<std::u16string, std::vector<int>> ids;
  for (KYRPOSITION pos = spc->GetFirstRecordPosition(); pos;) {
    CRecord* record = nullptr;
    spc->GetNextRecord(pos, record);
    if (record)
      ids[Identity(record)].push_back(record->GetId());
  }
  return ids;
}

// The records left out by the rule, but those nothing tells apart in what an export wrote.
inline std::set<int> Named(CSpecification* spc, const std::vector<SpcLeftOut>& leftOut) {
  std::set<int> ids;
  for (const SpcLeftOut& item : leftOut)
    if (!Identity(spc->GetRecord(item.id)).empty())
      ids.insert(item.id);
  return ids;
}

// An exporter that notes the Name and Mark cells of each line under the place of its group. It
// refuses every refuseEvery-th Name or Mark cell of a record no other record shares its identity
// with (0: none), as a workbook whose cell write fails: the line's record is then refused, not
// written, and the driver's ledger must say so too. With refuseHeadings it refuses every
// partition's heading, as a workbook may: the file lacks it, and the driver's ledger must say so.
// With stopFrom (a sheet, from 0; -1 none) its sheets from that one on are never placed, as a
// drawing table whose next area the user cancelled: their records are not written.
class Observer final : public ISpecificationExport, public SpcRefusedCells {
public:
  Observer(CSpecification* spc, SpcExportLedger& seen, int refuseEvery = 0, bool refuseHeadings = false,
           int stopFrom = -1)
      : m_spc(spc), m_seen(seen), m_ids(ByIdentity(spc)), m_refuseEvery(refuseEvery), m_refuseHeadings(refuseHeadings),
        m_stopFrom(stopFrom) {}
  int Begin(const WCHAR*, const WCHAR*, int, const WCHAR*) override {
    if (m_stopFrom >= 0)
      NoteUnplacedFrom(m_stopFrom);
    return 0;
  }
  int End() override {
    Line();
    return 0;
  }
  void SetExportSettings(const SpcExportSettings*, int group) override {
    Line();
    const int type = m_spc->GetDocumentType();
    m_place = group;
    if (type == SPC_DOC_SIMPLE) {
      m_place = 0;
    } else if (type == SPC_DOC_GROUP_A) {
      StylePerformance entry{};
      m_place = group == 0 ? -1 : m_spc->GetPerformance(group - 1, &entry) ? entry.nNumber : -2;
    } else if (type == SPC_DOC_WIRING) {
      MObjPtr<ISpecificationStyle> style;
      style.Attach(m_spc->GetStyle());
      StyleHeaderItem item;
      m_place = group == 0 ? 0 : style && style->GetHeaderItem(group - 1, &item) ? item.nKey : -2;
    }
  }
  int WriteCell(const WCHAR* key, const WCHAR*, const WCHAR* text, int) override {
    const std::u16string k(key ? key : u"");
    if (std::getenv("FUZZ_EXPORT_COVERAGE_TRACE")) {
      const std::u16string t(text ? text : u"");
      std::fprintf(stderr, "cell %s = %s\n", std::string(k.begin(), k.end()).c_str(),
                   std::string(t.begin(), t.end()).c_str());
    }
    if (k == u"Name")
      m_name = text ? text : u"";
    else if (k == u"Mark")
      m_mark = text ? text : u"";
    NoteSheet(m_sheet);
    if ((k == u"Name" || k == u"Mark") && m_refuseEvery > 0 && text) {
      const auto at = m_ids.find(text);
      if (at != m_ids.end() && at->second.size() == 1 && ++m_cells % m_refuseEvery == 0) {
        NoteRefusedCell();
        m_refused = true;
      }
    }
    return 0;
  }
  int NextLine() override {
    Line();
    if (m_line >= kLastLine) {
      m_line = 1;
      ++m_sheet;
    } else {
      ++m_line;
    }
    return m_line;
  }
  int BeginPartition(const WCHAR*, const WCHAR*, const WCHAR*) override {
    if (m_refuseHeadings) {
      NoteMissingCell(u"a heading");
      m_seen.Lacks(u"a heading");
    }
    return NextLine();
  }
  // Sheets of 40 lines: the export steps on a line only where it knows the line, and to the next
  // sheet line by line.
  int GetLineInfo(int* current, int* last) override {
    *current = m_line;
    *last = kLastLine;
    return 0;
  }
  int AddTitleBlockField(const WCHAR*, const WCHAR*, const WCHAR*) override { return 0; }

private:
  void Line() {
    const std::u16string identity = m_name.empty() ? m_mark : m_name;
    const auto at = m_ids.find(identity);
    if (!identity.empty() && at != m_ids.end())
      for (const int id : at->second) {
        if (m_refused)
          m_seen.Refused(id);
        else if (m_stopFrom >= 0 && m_sheet >= m_stopFrom)
          m_seen.Unplaced(id);
        else if (!CountWithoutColumn(id))
          m_seen.Wrote(id, m_place);
      }
    m_name.clear();
    m_mark.clear();
    m_refused = false;
  }
  // Group type B: a record whose Count belongs to a performance on none of the pages of counts
  // (ten columns a page, as many pages as the style's performances fill) has no column, so its
  // count is in no line the observer takes.
  bool CountWithoutColumn(int id) const {
    if (m_spc->GetDocumentType() != SPC_DOC_GROUP_B)
      return false;
    IRecord* record = m_spc->GetRecord(id);
    KYRVariant count;
    KYRVariant performance;
    if (!record || !record->GetValue(SPC_FIELD_COUNT, count) || count.IsEmpty())
      return false;
    const long long columns = (m_spc->GetPerformanceCount() + 9) / 10 * 10LL;
    return record->GetValue(SPC_FIELD_PERFORMANCE, performance) && performance.GetType() == KYRVT_INT &&
           performance.GetInt() >= columns;
  }
  static constexpr int kLastLine = 40;
  CSpecification* m_spc;
  SpcExportLedger& m_seen;
  std::map<std::u16string, std::vector<int>> m_ids;
  std::u16string m_name;
  std::u16string m_mark;
  int m_place = 0;
  int m_line = 1;
  int m_refuseEvery = 0;
  int m_cells = 0;
  bool m_refused = false;
  bool m_refuseHeadings = false;
  int m_stopFrom = -1;
  int m_sheet = 0;
};

// The specification and the two lists of records left out, on the error stream.
inline void Describe(CSpecification* spc, const std::set<int>& own, const std::set<int>& outside) {
  std::fprintf(stderr, "document type %d, performances", spc->GetDocumentType());
  for (int i = 0; i < spc->GetPerformanceCount(); ++i) {
    StylePerformance entry{};
    if (spc->GetPerformance(i, &entry))
      std::fprintf(stderr, " %d", entry.nNumber);
  }
  std::fprintf(stderr, "\n");
  for (KYRPOSITION pos = spc->GetFirstRecordPosition(); pos;) {
    CRecord* record = nullptr;
    spc->GetNextRecord(pos, record);
    if (!record)
      continue;
    std::fprintf(stderr, "record %d:", record->GetId());
    for (const int field : {SPC_FIELD_PARTITION, SPC_FIELD_POSITION, SPC_FIELD_MARK, SPC_FIELD_NAME, SPC_FIELD_COUNT,
                            SPC_FIELD_PERFORMANCE, SPC_FIELD_ADDITIONAL_PARTITION, SPC_FIELD_FLAGS}) {
      KYRVariant value;
      if (record->GetValue(field, value) && !value.IsEmpty()) {
        const std::u16string text(static_cast<const WCHAR*>(value.ToString()));
        std::fprintf(stderr, " %d=%s", field, std::string(text.begin(), text.end()).c_str());
      }
    }
    std::fprintf(stderr, "\n");
  }
  for (const auto& [what, ids] : {std::pair{"own", &own}, std::pair{"outside", &outside}}) {
    std::fprintf(stderr, "%s:", what);
    for (const int id : *ids)
      std::fprintf(stderr, " %d", id);
    std::fprintf(stderr, "\n");
  }
}

// The walk of the workbook and the table: the records its ledger names as left out are those
// the Names it wrote leave out, by the rule of both kinds.
inline void CheckDriver(CSpecification* spc, int refuseEvery = 0, bool refuseHeadings = false, int stopFrom = -1) {
  SpcExportLedger seen;
  SpcExportLedger ledger;
  MObjPtr<Observer> observer;
  observer.Attach(new Observer(spc, seen, refuseEvery, refuseHeadings, stopFrom));
  Check(RunSpecificationExport(spc, observer, &ledger), "the driver runs to its end");
  // Every cell of no record the file lacks is in the driver's ledger, which fails the export.
  Check(ledger.Lacking().size() == seen.Lacking().size(), "the driver's ledger holds every cell the file lacks");
  for (const int kind : {SPC_EXPORT_DRAWING_TABLE, SPC_EXPORT_EXCEL}) {
    const std::set<int> own = Named(spc, CheckExportCoverage(*spc, kind, ledger));
    const std::set<int> outside = Named(spc, CheckExportCoverage(*spc, kind, seen));
    if (own != outside)
      Describe(spc, own, outside);
    Check(own == outside, "the driver's ledger and what it wrote leave out the same records");
  }
}

inline std::string DbfPath() {
  // In memory where the machine has it: the export flushes the file and its folder.
  static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/fuzz_export_coverage_" + std::to_string(::getpid()) + ".dbf";
  return path;
}

// What the dBASE file holds, read from its bytes: the records of each document (its designation
// "D", "D-NN" or "*D"), known by Name (S7, the drawing name's ". " before it in partition 0) or
// Mark (S6).
inline SpcExportLedger ReadDbfBack(CSpecification* spc) {
  std::ifstream in(DbfPath(), std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  SpcExportLedger seen;
  Check(file.size() >= 578, "the dBASE file has its header");
  const uint32_t count = static_cast<uint8_t>(file[4]) | (static_cast<uint8_t>(file[5]) << 8) |
                         (static_cast<uint8_t>(file[6]) << 16) |
                         (static_cast<uint32_t>(static_cast<uint8_t>(file[7])) << 24);
  Check(file.size() == 578 + 891 * static_cast<size_t>(count), "the dBASE file holds the rows it counts");
  const int type = spc->GetDocumentType();
  const bool group = type == SPC_DOC_GROUP_A || type == SPC_DOC_GROUP_B;
  const std::map<std::u16string, std::vector<int>> ids = ByIdentity(spc);
  auto column = [&](size_t row, size_t offset, size_t width) {
    std::string text = file.substr(577 + 891 * row + 1 + offset, width);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
      text.pop_back();
    return text;
  };
  int place = 0;
  for (size_t r = 0; r < count; ++r) {
    const std::string kind = column(r, 10, 10);
    if (kind == "ZGL") {
      const std::string designation = column(r, 70, 50);
      place = !group                ? 0
              : designation == "*D" ? kExportPlaceFinal
              : designation == "D"  ? 0
                                    : std::atoi(designation.c_str() + 2);
      seen.Open(place);
    } else if (kind == "RZD") {
      std::string name = column(r, 120, 150);
      if (name.compare(0, 3, "P. ") == 0)
        name = name.substr(3);
      const std::string identity = name.empty() || name == "P." ? column(r, 70, 50) : name;
      const auto at = ids.find(U16(identity));
      if (!identity.empty() && at != ids.end())
        for (const int id : at->second)
          seen.Wrote(id, group ? place : type == SPC_DOC_WIRING ? ExportSet(spc->GetRecord(id)) : 0);
    }
  }
  return seen;
}

// A record's Count as the PDM product takes it (none: 0).
inline double PdmCount(IRecord* record) {
  KYRVariant value;
  if (!record || !record->GetValue(SPC_FIELD_COUNT, value) || value.IsEmpty())
    return 0;
  KYRVariant number;
  return value.GetType() == KYRVT_STRING ? (number.FromString(KYRVT_DOUBLE, value.ToString()) ? number.GetDouble() : 0)
                                         : value.GetDouble();
}

// What the PDM product holds after the export, from the host's lines: each document's items
// ("D", "D-NN"), known by Name (the drawing name's ". " before it in partition 0) or Mark. A
// document holds one item per designation and name: a record of the item whose Count it does not
// hold has had its count replaced there.
inline SpcExportLedger ReadPdmBack(CSpecification* spc) {
  SpcExportLedger seen;
  const int type = spc->GetDocumentType();
  const bool group = type == SPC_DOC_GROUP_A || type == SPC_DOC_GROUP_B;
  const std::map<std::u16string, std::vector<int>> ids = ByIdentity(spc);
  const std::regex document(R"re(^document [0-9]+ key -?[0-9]+ "([^"]*)")re");
  const std::regex item(R"re(^  item [0-9]+ "([^"]*)" "([^"]*)")re");
  const std::regex counted(R"re( Count="([^"]*)")re");
  int place = 0;
  for (const std::string& line : kytyp::PdmLines()) {
    std::smatch m;
    if (std::regex_search(line, m, document)) {
      const std::string designation = m[1];
      place = !group || designation == "D" ? 0 : std::atoi(designation.c_str() + 2);
      seen.Open(place);
    } else if (std::regex_search(line, m, item)) {
      std::string name = m[2];
      if (name.compare(0, 3, "P. ") == 0)
        name = name.substr(3);
      const std::string identity = name.empty() ? std::string(m[1]) : name;
      std::smatch c;
      const double count = std::regex_search(line, c, counted) ? std::atof(c[1].str().c_str()) : 0;
      const auto at = ids.find(U16(identity));
      if (!identity.empty() && at != ids.end())
        for (const int id : at->second) {
          const int where = group ? place : type == SPC_DOC_WIRING ? ExportSet(spc->GetRecord(id)) : 0;
          seen.Wrote(id, where);
          if (PdmCount(spc->GetRecord(id)) != count)
            seen.Replaced(id, where);
        }
    }
  }
  return seen;
}

// What the project tree holds after the export: its position nodes, known by Name alone (a node
// is named by the record's Name).
inline SpcExportLedger ReadTreeBack(CSpecification* spc) {
  SpcExportLedger seen;
  const int type = spc->GetDocumentType();
  const std::map<std::u16string, std::vector<int>> ids = ByIdentity(spc);
  const std::regex position(R"re(_POSITION_ "([^"]*)")re");
  for (const std::string& line : kytyp::DocTreeLines()) {
    std::smatch m;
    if (!std::regex_search(line, m, position))
      continue;
    const auto at = ids.find(U16(m[1]));
    if (!std::string(m[1]).empty() && at != ids.end())
      for (const int id : at->second)
        seen.Wrote(id, type == SPC_DOC_WIRING ? ExportSet(spc->GetRecord(id)) : 0);
  }
  return seen;
}

// Whether the record has a Name (the tree knows its nodes by it).
inline bool HasName(CSpecification* spc, int id) {
  KYRVariant value;
  IRecord* record = spc->GetRecord(id);
  return record && record->GetValue(SPC_FIELD_NAME, value) && !value.IsEmpty() &&
         !std::u16string(static_cast<const WCHAR*>(value.ToString())).empty();
}

// How often the specification breaks each rule of the whole specification's check (a generated
// one may break them: the exports take records as they stand).
inline std::map<SpcRule, int> Faults(CSpecification* spc) {
  std::map<SpcRule, int> count;
  for (const SpcFault& fault : CheckSpecification(*spc, SpcCheckScope{}, spc->GetDocumentType() == SPC_DOC_GROUP_B))
    ++count[fault.rule];
  return count;
}

// An export of the kind: it answers 1 and says it succeeded exactly when what it wrote, read back
// from outside it, leaves out nothing by the rule; otherwise its box names what is left out. An
// export that failed (its error box) is not looked at further. An export writes records (the PDM
// product's item numbers): it breaks no rule of the whole specification's check more often than
// the specification did.
inline void CheckExport(CSpecification* spc, int kind) {
  std::map<SpcRule, int> before = Faults(spc);
  struct SoundAfter {
    CSpecification* spc;
    std::map<SpcRule, int>& before;
    ~SoundAfter() {
      for (const auto& [rule, count] : Faults(spc))
        Check(count <= before[rule], "an export breaks no rule of the whole specification's check");
    }
  } soundAfter{spc, before};
  const std::string path = DbfPath();
  if (kind == SPC_EXPORT_DBF)
    kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, U16(path));
  kytyp::ClearHostCalls();
  ::SetLastError(0);
  const int result = spc->Export(kind);
  const DWORD error = ::GetLastError();
  while (kywin::TakeAnswer(kywin::AnswerKind::FileDialog)) {
  }
  std::u16string box;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyContext::showMessageBox" && !call.args.empty())
      box = call.args[0];
  if (box == u"\"Error exporting specification\"") {
    Check(result == 0, "a failed export answers 0");
    ::unlink(path.c_str());
    return;
  }
  Check(result == 1 || error == SPC_ERROR_EXPORT_INCOMPLETE, "an export answers 1 or says it left records out");
  const SpcExportLedger seen = kind == SPC_EXPORT_DBF   ? ReadDbfBack(spc)
                               : kind == SPC_EXPORT_PDM ? ReadPdmBack(spc)
                                                        : ReadTreeBack(spc);
  ::unlink(path.c_str());
  const bool byName = kind == SPC_EXPORT_PROJECT_TREE;
  std::set<int> missing;
  for (const int id : Named(spc, CheckExportCoverage(*spc, kind, seen)))
    if (!byName || HasName(spc, id))
      missing.insert(id);
  if (result == 1) {
    if (!missing.empty())
      Describe(spc, {}, missing);
    Check(missing.empty(), "an export that answers 1 left out nothing");
    Check(box == u"\"Specification exported successfully\"", "an export that answers 1 says so");
    return;
  }
  std::set<int> inBox;
  const std::string text(box.begin(), box.end());
  const std::regex number(R"(record ([0-9]+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
    const int id = std::atoi((*it)[1].str().c_str());
    if (!Identity(spc->GetRecord(id)).empty() && (!byName || HasName(spc, id)))
      inBox.insert(id);
  }
  if (inBox != missing)
    Describe(spc, inBox, missing);
  Check(inBox == missing, "the box names what the export left out");
}

// Generates a specification from the input and walks it through the exports.
// The host is reset before and after: the PDM documents and the tree then hold this input's
// export alone.
inline void Walk(const uint8_t* data, size_t size) {
  kytyp::ResetHost();
  {
    Bytes in{data, size};
    MObjPtr<CSpecification> spc = Generate(in);
    CheckDriver(spc);
    // Again with cells refused, where the input asks for it; then with the headings refused, or the
    // sheets from the first or the second on never placed.
    if (const int refuseEvery = in.Byte() % 8)
      CheckDriver(spc, refuseEvery);
    // (The observer knows a line's records by their Name or Mark: sheets are stopped only where
    // every record has its own, as records of one identity on a placed and a stopped sheet would
    // read as all placed or all not.)
    bool ownIdentities = true;
    for (const auto& entry : ByIdentity(spc))
      ownIdentities = ownIdentities && entry.second.size() == 1;
    if (const int stop = in.Byte() % 4; stop == 1 || (stop > 1 && ownIdentities))
      CheckDriver(spc, 0, stop == 1, stop - 2);
    for (const int kind : {SPC_EXPORT_DBF, SPC_EXPORT_PDM, SPC_EXPORT_PROJECT_TREE})
      CheckExport(spc, kind);
  }
  kytyp::TakeHostMessages();
  kytyp::ResetHost();
}

} // namespace fuzz_export_coverage
