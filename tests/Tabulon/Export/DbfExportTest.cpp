// The export to a dBASE III file: files written by the export read back with dbfread (python3, a
// reader that shares nothing with the writer), a small file compared byte for byte with one built
// by hand from the dBASE III layout, and the exporter's rows for calls no walk makes.

#include "../Records/SpecificationTestSupport.h"

#include "Export/ExportSpcDbf.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include "FileSizeLimit.h"
#include "OwnMounts.h"
#include "ShellQuoted.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <unistd.h>

namespace dbf_export_test {

namespace fs = std::filesystem;

KYRVariant Txt(const char16_t* text) { return KYRVariant(text); }
KYRVariant Int(LONG value) { return KYRVariant(value); }

// The table as dbfread reads it.
struct DbfRead {
  int status = -1;
  std::string counts; // header count, records read, date
  std::string fields;
  std::vector<std::string> rows;
};

DbfRead ReadDbf(const fs::path& path) {
  const std::string script = std::string(KY_SOURCE_DIR) + "/tests/Tabulon/Export/read_dbf.py";
  const std::string command = kytest::ShellWords({KY_PYTHON3, script, path.string()}) + " 2>&1";
  DbfRead read;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return read;
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, n);
  read.status = pclose(pipe);
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  if (read.status != 0 || lines.size() < 2) {
    read.counts = out; // the reader's complaint, whole
    return read;
  }
  read.counts = lines[0];
  read.fields = lines[1];
  read.rows.assign(lines.begin() + 2, lines.end());
  return read;
}

// A row as the reader prints it: S0 to S16.
std::string DbfLine(std::initializer_list<std::pair<int, const char*>> cells) {
  std::string columns[kDbfColumnCount];
  for (const auto& [column, text] : cells)
    columns[column] = text;
  std::string line;
  for (int c = 0; c < kDbfColumnCount; ++c)
    line += (c ? "|" : "") + columns[c];
  return line;
}

constexpr const char* kFields = "S0:C:10 S1:C:10 S2:C:10 S3:C:10 S4:C:10 S5:C:20 S6:C:50 S7:C:150 S8:C:30 S9:C:20 "
                                "S10:C:20 S11:C:50 S12:C:20 S13:C:150 S14:C:30 S15:C:150 S16:C:150";

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

unsigned Mode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class DbfExport : public RecordTest {
protected:
  void SetUp() override {
    RecordTest::SetUp();
    gTabulonModule = ::GetModuleHandleW(nullptr);
    // The file is dated by the local clock: noon of 5 March, UTC, in every time zone.
    zone = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    setenv("TZ", "UTC", 1);
    tzset();
    SYSTEMTIME noon{};
    noon.wYear = 2026;
    noon.wMonth = 3;
    noon.wDay = 5;
    noon.wHour = 12;
    kywin::SetClock(noon);
    dir = fs::temp_directory_path() / ("dbf-export-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    spc = SpecificationWithStyle();
    Property(u"DrawingName", u"Pump");
    Property(u"Designation", u"D-1");
    Property(u"Version", u"2");
  }
  void TearDown() override {
    kywin::UseRealClock();
    if (zone)
      setenv("TZ", zone->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    spc = MObjPtr<CSpecification>();
    fs::remove_all(dir);
    RecordTest::TearDown();
  }
  void Property(const char16_t* key, const char16_t* value) {
    SpcProperty property;
    property.strKey = key;
    property.strValue = value;
    spc->SetProperty(property);
  }
  int Add(int partition, std::initializer_list<std::pair<int, KYRVariant>> fields) {
    const int id = spc->AddRecord(-1);
    KYRVariant p = Int(partition);
    spc->SetRecordValue(id, SPC_FIELD_PARTITION, p);
    for (const auto& [field, value] : fields) {
      KYRVariant copy = value;
      spc->SetRecordValue(id, field, copy);
    }
    return id;
  }
  // The export into file (the Save As dialog answered with its path); the message boxes shown.
  int Export(const fs::path& file, std::vector<std::u16string>* messages = nullptr) {
    const std::string name = file.string();
    kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, std::u16string(name.begin(), name.end()));
    kytyp::ClearHostCalls();
    const int result = spc->Export(SPC_EXPORT_DBF);
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessageBox" && messages)
        messages->push_back(call.args[0]);
    return result;
  }
  fs::path dir;
  MObjPtr<CSpecification> spc;
  std::optional<std::string> zone; // the process's TZ before the test, none when unset
};

const std::string kTitle = DbfLine({{1, "ZGL"}, {2, "СБ"}, {6, "D-1"}, {7, "Pump"}, {10, "шт"}, {16, "2"}});

TEST_F(DbfExport, EmptySpecificationHasTheTitleRowOnly) {
  std::vector<std::u16string> messages;
  EXPECT_EQ(Export(dir / "empty.dbf", &messages), 1);
  EXPECT_EQ(messages, std::vector<std::u16string>{u"\"Specification exported successfully\""});
  const DbfRead read = ReadDbf(dir / "empty.dbf");
  ASSERT_EQ(read.status, 0) << read.counts;
  EXPECT_EQ(read.counts, "1 1 2026-3-5");
  EXPECT_EQ(read.fields, kFields);
  EXPECT_EQ(read.rows, std::vector<std::string>{kTitle});
}

// Each case: the records of a simple document and the rows after the title row.
struct SimpleCase {
  const char* name;
  std::vector<std::vector<std::pair<int, KYRVariant>>> records; // partition 3 (Parts) each
  std::vector<std::string> rows;
};

TEST_F(DbfExport, SimpleDocumentsReadBack) {
  const std::u16string longName(160, u'Ж');
  const std::string cut = [] {
    std::string s;
    for (int i = 0; i < 150; ++i)
      s += "Ж";
    return s;
  }();
  const std::vector<SimpleCase> cases = {
      {"item",
       {{{SPC_FIELD_POSITION, Int(1)},
         {SPC_FIELD_MARK, Txt(u"АБВ.001")},
         {SPC_FIELD_NAME, Txt(u"Плита")},
         {SPC_FIELD_COUNT, Int(2)},
         {SPC_FIELD_NOTE, Txt(u"")},
         {SPC_FIELD_MATERIAL, Txt(u"Ст3")}}},
       {DbfLine({{1, "RZD"}, {2, "ДЕ"}, {5, "1"}, {6, "АБВ.001"}, {7, "Плита"}, {9, "2"}, {10, "шт"}, {13, "Ст3"}})}},
      {"name cut at 150 bytes",
       {{{SPC_FIELD_NAME, KYRVariant(longName.c_str())}}},
       {DbfLine({{1, "RZD"}, {2, "ДЕ"}, {7, cut.c_str()}})}},
      {"KYRGost without KYRKod",
       {{{SPC_FIELD_NAME, Txt(u"Болт")}, {SPC_FIELD_GOST, KYRVariant(7798.0)}}},
       {DbfLine({{1, "RZD"}, {2, "ДЕ"}, {7, "Болт"}})}},
      {"KYRGost and KYRKod",
       {{{SPC_FIELD_NAME, Txt(u"Болт")}, {SPC_FIELD_GOST, KYRVariant(7798.0)}, {SPC_FIELD_KOD, Int(42)}}},
       {DbfLine({{1, "RZD"}, {2, "ДЕ"}, {7, "Болт"}}),
        DbfLine({{1, "PAR"}, {2, "ДЕ"}, {6, "KYR_GOST"}, {7, "Гост программы Velmara"}, {9, "7798"}, {16, "Velmara"}}),
        DbfLine({{1, "PAR"}, {2, "ДЕ"}, {6, "KYR_KOD"}, {7, "Код геометрии Velmara"}, {9, "42"}, {16, "Velmara"}})}},
      // A character outside the ANSI page becomes '?' before the OEM page sees it.
      {"outside the code page",
       {{{SPC_FIELD_NAME, Txt(u"Ω-ring")}}},
       {DbfLine({{1, "RZD"}, {2, "ДЕ"}, {7, "?-ring"}})}},
  };
  int n = 0;
  for (const SimpleCase& c : cases) {
    SCOPED_TRACE(c.name);
    spc = SpecificationWithStyle();
    Property(u"DrawingName", u"Pump");
    Property(u"Designation", u"D-1");
    Property(u"Version", u"2");
    for (const auto& fields : c.records) {
      const int id = spc->AddRecord(-1);
      KYRVariant p = Int(3);
      spc->SetRecordValue(id, SPC_FIELD_PARTITION, p);
      for (const auto& [field, value] : fields) {
        KYRVariant copy = value;
        spc->SetRecordValue(id, field, copy);
      }
    }
    const fs::path file = dir / ("case" + std::to_string(n++) + ".dbf");
    ASSERT_EQ(Export(file), 1);
    const DbfRead read = ReadDbf(file);
    ASSERT_EQ(read.status, 0) << read.counts;
    std::vector<std::string> expected = {kTitle};
    expected.insert(expected.end(), c.rows.begin(), c.rows.end());
    EXPECT_EQ(read.rows, expected);
    EXPECT_EQ(read.counts, std::to_string(expected.size()) + " " + std::to_string(expected.size()) + " 2026-3-5");
  }
}

TEST_F(DbfExport, DocumentationNamesCarryTheDrawingName) {
  Add(0, {{SPC_FIELD_NAME, Txt(u"Сборочный чертёж")}});
  ASSERT_EQ(Export(dir / "doc.dbf"), 1);
  const DbfRead read = ReadDbf(dir / "doc.dbf");
  ASSERT_EQ(read.rows.size(), 2u) << read.counts;
  EXPECT_EQ(read.rows[1], DbfLine({{1, "RZD"}, {2, "ДОК"}, {7, "Pump. Сборочный чертёж"}}));
}

// Past 2048 rows the table grows; GetLineInfo keeps answering 2048 as the last line.
TEST_F(DbfExport, ManyRowsAllReachTheFile) {
  for (const int rows : {2049, 5000}) {
    SCOPED_TRACE(rows);
    spc = SpecificationWithStyle();
    Property(u"Designation", u"D-1");
    for (int i = 1; i < rows; ++i)
      Add(3, {{SPC_FIELD_POSITION, Int(i)}, {SPC_FIELD_NAME, Txt(u"Деталь")}});
    const fs::path file = dir / ("rows" + std::to_string(rows) + ".dbf");
    ASSERT_EQ(Export(file), 1);
    EXPECT_EQ(fs::file_size(file), 578u + 891u * static_cast<unsigned>(rows));
    const DbfRead read = ReadDbf(file);
    ASSERT_EQ(read.status, 0) << read.counts;
    EXPECT_EQ(read.counts, std::to_string(rows) + " " + std::to_string(rows) + " 2026-3-5");
    ASSERT_EQ(read.rows.size(), static_cast<size_t>(rows));
    // Every record once, in the specification's order (which is not the order of the numbers).
    std::set<std::string> lines(read.rows.begin() + 1, read.rows.end());
    EXPECT_EQ(lines.size(), static_cast<size_t>(rows - 1));
    for (const int i : {1, rows / 2, rows - 1})
      EXPECT_EQ(lines.count(DbfLine({{1, "RZD"}, {2, "ДЕ"}, {5, std::to_string(i).c_str()}, {7, "Деталь"}})), 1u) << i;
  }
}

void SetStylePerformances(CSpecification* spc, std::initializer_list<int> numbers) {
  MObjPtr<ISpecificationStyle> style = StyleOf(spc);
  while (style->GetPerformanceCount() > 0)
    style->RemovePerformance(0);
  for (const int number : numbers) {
    StylePerformance entry{number, 0};
    style->InsertPerformance(style->GetPerformanceCount(), &entry);
  }
}

// Group type A: one section per performance (its own records and the common ones), then the
// section of all performances under "*" and the designation. A record of one performance is
// written without its Count, followed by the performances of its item.
TEST_F(DbfExport, GroupTypeA) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_A);
  Property(u"DrawingName", u"Pump");
  Property(u"Designation", u"D-1");
  SetStylePerformances(spc, {0, 1});
  Add(3, {{SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_NAME, Txt(u"Plate")}, {SPC_FIELD_COUNT, Int(2)}});
  Add(3, {{SPC_FIELD_POSITION, Int(1)},
          {SPC_FIELD_NAME, Txt(u"Bolt")},
          {SPC_FIELD_COUNT, Int(1)},
          {SPC_FIELD_PERFORMANCE, Int(0)}});
  Add(3, {{SPC_FIELD_POSITION, Int(1)},
          {SPC_FIELD_NAME, Txt(u"Bolt")},
          {SPC_FIELD_COUNT, Int(3)},
          {SPC_FIELD_PERFORMANCE, Int(1)}});
  ASSERT_EQ(Export(dir / "a.dbf"), 1);
  const DbfRead read = ReadDbf(dir / "a.dbf");
  ASSERT_EQ(read.status, 0) << read.counts;
  const std::string plate = DbfLine({{1, "RZD"}, {2, "ДЕ"}, {5, "2"}, {7, "Plate"}, {9, "2"}, {10, "шт"}});
  const std::string bolt = DbfLine({{1, "RZD"}, {2, "ДЕ"}, {5, "1"}, {7, "Bolt"}});
  const std::string main = DbfLine({{1, "ISP"}, {6, "--"}, {7, "Основное исполнение"}, {9, "1"}});
  const std::string first = DbfLine({{1, "ISP"}, {6, "-01"}, {7, "Исполнение -01"}, {9, "3"}});
  auto title = [](const char* designation) {
    return DbfLine({{1, "ZGL"}, {2, "СБ"}, {6, designation}, {7, "Pump"}, {10, "шт"}});
  };
  EXPECT_EQ(read.rows, (std::vector<std::string>{title("D-1"), bolt, main, plate, title("D-1-01"), bolt, first, plate,
                                                 title("*D-1"), bolt, main, first, plate}));
  EXPECT_EQ(read.counts, "13 13 2026-3-5");
}

// Partition ids at the ends of int, as a style may store them: the keys of their sections pack
// them as the grid's keys do, and every document type exports.
TEST_F(DbfExport, PartitionIdsAtTheEndsOfInt) {
  for (const int type : {0, SPC_DOC_GROUP_A, SPC_DOC_GROUP_B, SPC_DOC_WIRING}) {
    SCOPED_TRACE(type);
    spc = SpecificationWithStyle(type);
    Property(u"DrawingName", u"Pump");
    Property(u"Designation", u"D-1");
    MObjPtr<ISpecificationStyle> style = StyleOf(spc);
    for (const int id : {-2147483647 - 1, 2147483647})
      ASSERT_EQ(style->AddPartition(style->GetPartitionCount(), id, u"End", 1), id);
    SetStylePerformances(spc, {0, 1});
    Add(3, {{SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_NAME, Txt(u"Plate")}, {SPC_FIELD_COUNT, Int(2)}});
    for (const int performance : {0, 1})
      Add(3, {{SPC_FIELD_POSITION, Int(1)},
              {SPC_FIELD_NAME, Txt(u"Bolt")},
              {SPC_FIELD_COUNT, Int(1 + 2 * performance)},
              {SPC_FIELD_PERFORMANCE, Int(performance)}});
    // A simple document's record of performance 1 is one of no partition, which the file leaves
    // out and names; the file is written all the same.
    ASSERT_EQ(Export(dir / "ends.dbf"), type == 0 ? 0 : 1);
    const DbfRead read = ReadDbf(dir / "ends.dbf");
    EXPECT_EQ(read.status, 0) << read.counts;
  }
}

// Group type B: an item with one equal Count in every performance is common; the others belong
// to their performances.
TEST_F(DbfExport, GroupTypeB) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  Property(u"DrawingName", u"Pump");
  Property(u"Designation", u"D-1");
  SetStylePerformances(spc, {0, 1});
  Add(3, {{SPC_FIELD_POSITION, Int(2)},
          {SPC_FIELD_NAME, Txt(u"Plate")},
          {SPC_FIELD_COUNT, Int(2)},
          {SPC_FIELD_PERFORMANCE, Int(0)}});
  Add(3, {{SPC_FIELD_POSITION, Int(2)},
          {SPC_FIELD_NAME, Txt(u"Plate")},
          {SPC_FIELD_COUNT, Int(2)},
          {SPC_FIELD_PERFORMANCE, Int(1)}});
  Add(3, {{SPC_FIELD_POSITION, Int(1)},
          {SPC_FIELD_NAME, Txt(u"Bolt")},
          {SPC_FIELD_COUNT, Int(4)},
          {SPC_FIELD_PERFORMANCE, Int(1)}});
  ASSERT_EQ(Export(dir / "b.dbf"), 1);
  const DbfRead read = ReadDbf(dir / "b.dbf");
  ASSERT_EQ(read.status, 0) << read.counts;
  const std::string plate = DbfLine({{1, "RZD"}, {2, "ДЕ"}, {5, "2"}, {7, "Plate"}, {9, "2"}, {10, "шт"}});
  const std::string bolt = DbfLine({{1, "RZD"}, {2, "ДЕ"}, {5, "1"}, {7, "Bolt"}});
  const std::string first = DbfLine({{1, "ISP"}, {6, "-01"}, {7, "Исполнение -01"}, {9, "4"}});
  auto title = [](const char* designation) {
    return DbfLine({{1, "ZGL"}, {2, "СБ"}, {6, designation}, {7, "Pump"}, {10, "шт"}});
  };
  // Group type B keeps the records in the order of the specification.
  EXPECT_EQ(read.rows, (std::vector<std::string>{title("D-1"), plate, title("D-1-01"), plate, bolt, first,
                                                 title("*D-1"), plate, bolt, first}));
}

// Group type B: two rows made by "Add record" (no Name, no Mark, Position -1) of equal other fields,
// one of performance 0 and one of performance 1, each counted 2, are two items, as the editor lists
// them: each in its own performance's document and both in the final one, each with its
// performance. Taken as one item counted 2 in every performance, the file held one row and the
// export named the other as left out.
TEST_F(DbfExport, GroupTypeBRowsWithoutNameOrPositionAreItemsOfTheirOwn) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_B);
  Property(u"DrawingName", u"Pump");
  Property(u"Designation", u"D-1");
  SetStylePerformances(spc, {0, 1});
  for (const int performance : {0, 1})
    Add(3, {{SPC_FIELD_POSITION, Int(-1)},
            {SPC_FIELD_ZONE, Txt(u"A1")},
            {SPC_FIELD_COUNT, Int(2)},
            {SPC_FIELD_PERFORMANCE, Int(performance)}});
  std::vector<std::u16string> messages;
  ASSERT_EQ(Export(dir / "b.dbf", &messages), 1);
  EXPECT_EQ(messages, std::vector<std::u16string>{u"\"Specification exported successfully\""});
  const DbfRead read = ReadDbf(dir / "b.dbf");
  ASSERT_EQ(read.status, 0) << read.counts;
  const std::string row = DbfLine({{1, "RZD"}, {2, "ДЕ"}, {4, "A1"}});
  const std::string base = DbfLine({{1, "ISP"}, {6, "--"}, {7, "Основное исполнение"}, {9, "2"}});
  const std::string first = DbfLine({{1, "ISP"}, {6, "-01"}, {7, "Исполнение -01"}, {9, "2"}});
  auto title = [](const char* designation) {
    return DbfLine({{1, "ZGL"}, {2, "СБ"}, {6, designation}, {7, "Pump"}, {10, "шт"}});
  };
  EXPECT_EQ(read.rows, (std::vector<std::string>{title("D-1"), row, base, title("D-1-01"), row, first, title("*D-1"),
                                                 row, base, row, first}));
}

// A record of performance 40000, as the 3D platform's object list may give one. A section key
// holds 16 bits of a performance: the export wrote a document for every number from 0 to 40000,
// group type A's record of 40000 in none (the key of 40000 lists those of -25536), and reported
// success. Each performance's records are taken by their own number now, and there is a document
// for each performance of the style (0 and 1) and each one a record has. A negative number other
// than -1 is none either: the record of -25536 is common to every performance. The same holds for
// 70000, beyond 16 bits either way read (as 16 bits its record would land in D-1-4464).
TEST_F(DbfExport, APerformanceBeyondSixteenBitsHasItsOwnDocument) {
  struct Case {
    const char* name;
    int type;
    std::vector<std::string> sections; // title S6, then S7 of each item and "S6 S9" of each performance row
  };
  const std::vector<Case> cases = {
      // Group type A lists a performance's own records first, then the common ones (no record has
      // a SortOrder to put them otherwise).
      {"group type A", SPC_DOC_GROUP_A, {"D-1",  "Plate",     "Pin", "D-1-01",   "Bolt",  "-01 1", "Plate",
                                         "Pin",  "D-1-40000", "Nut", "-40000 4", "Plate", "Pin",   "*D-1",
                                         "Bolt", "-01 1",     "Nut", "-40000 4", "Plate", "Pin"}},
      // Group type B lists every record of a partition in each document and keeps the order of
      // the specification.
      {"group type B", SPC_DOC_GROUP_B, {"D-1",   "Plate",     "Pin",   "D-1-01", "Plate",    "Bolt", "-01 1",
                                         "Pin",   "D-1-40000", "Plate", "Nut",    "-40000 4", "Pin",  "*D-1",
                                         "Plate", "Bolt",      "-01 1", "Nut",    "-40000 4", "Pin"}},
  };
  int n = 0;
  for (const int far : {40000, 70000})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", performance " + std::to_string(far));
      spc = SpecificationWithStyle(c.type);
      Property(u"DrawingName", u"Pump");
      Property(u"Designation", u"D-1");
      SetStylePerformances(spc, {0, 1});
      Add(3, {{SPC_FIELD_POSITION, Int(1)}, {SPC_FIELD_NAME, Txt(u"Plate")}, {SPC_FIELD_COUNT, Int(2)}});
      Add(3, {{SPC_FIELD_POSITION, Int(2)},
              {SPC_FIELD_NAME, Txt(u"Bolt")},
              {SPC_FIELD_COUNT, Int(1)},
              {SPC_FIELD_PERFORMANCE, Int(1)}});
      Add(3, {{SPC_FIELD_POSITION, Int(3)},
              {SPC_FIELD_NAME, Txt(u"Nut")},
              {SPC_FIELD_COUNT, Int(4)},
              {SPC_FIELD_PERFORMANCE, Int(far)}});
      Add(3, {{SPC_FIELD_POSITION, Int(4)},
              {SPC_FIELD_NAME, Txt(u"Pin")},
              {SPC_FIELD_COUNT, Int(7)},
              {SPC_FIELD_PERFORMANCE, Int(-25536)}});
      const fs::path file = dir / ("numbers" + std::to_string(n++) + ".dbf");
      std::vector<std::u16string> messages;
      ASSERT_EQ(Export(file, &messages), 1);
      EXPECT_EQ(messages, std::vector<std::u16string>{u"\"Specification exported successfully\""});
      const DbfRead read = ReadDbf(file);
      ASSERT_EQ(read.status, 0) << read.counts;
      std::vector<std::string> sections;
      for (const std::string& row : read.rows) {
        std::vector<std::string> columns(1);
        for (const char ch : row) {
          if (ch == '|')
            columns.emplace_back();
          else
            columns.back() += ch;
        }
        ASSERT_EQ(columns.size(), 17u) << row;
        if (columns[1] == "ZGL")
          sections.push_back(columns[6]);
        else if (columns[1] == "RZD")
          sections.push_back(columns[7]);
        else if (columns[1] == "ISP")
          sections.push_back(columns[6] + " " + columns[9]);
      }
      std::vector<std::string> expected = c.sections;
      for (std::string& section : expected)
        if (const size_t at = section.find("40000"); at != std::string::npos)
          section.replace(at, 5, std::to_string(far));
      EXPECT_EQ(sections, expected);
      fs::remove(file);
    }
}

// The documents of a file as dbfread reads it: each title row's designation (S6) with the Names
// (S7) of its item rows and the suffix and count (S6, S9) of its performance rows.
std::vector<std::pair<std::string, std::vector<std::string>>> DbfDocuments(const DbfRead& read) {
  std::vector<std::pair<std::string, std::vector<std::string>>> documents;
  for (const std::string& row : read.rows) {
    std::vector<std::string> columns(1);
    for (const char ch : row) {
      if (ch == '|')
        columns.emplace_back();
      else
        columns.back() += ch;
    }
    if (columns.size() != 17u)
      continue;
    if (columns[1] == "ZGL")
      documents.push_back({columns[6], {}});
    else if (columns[1] == "RZD" && !documents.empty())
      documents.back().second.push_back(columns[7] + " " + columns[9]);
    else if (columns[1] == "ISP" && !documents.empty())
      documents.back().second.push_back("  " + columns[6] + " " + columns[9]);
  }
  return documents;
}

// Group type A: an item whose records in performances 0 and 1 have one Count is placed by its
// first record for all performances; the document of performance 1 listed only the records of
// performance 1 and of none, so it left the item out. A record without a Count beside a counted
// one of its item (Socket of performance 1) was in no set and in no document. Both are in every
// document of their performances now, and the export says it succeeded. Worked out by hand:
// Plate 2 for all, Bolt 3 in performance 1, Socket 1 in performance 0 and without a Count in 1.
TEST_F(DbfExport, GroupTypeAItemsOfOneCountAndRecordsWithoutACountAreInTheirDocuments) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_A);
  Property(u"DrawingName", u"Pump");
  Property(u"Designation", u"D-1");
  SetStylePerformances(spc, {0, 1});
  for (const int performance : {0, 1})
    Add(3, {{SPC_FIELD_POSITION, Int(1)},
            {SPC_FIELD_NAME, Txt(u"Plate")},
            {SPC_FIELD_COUNT, Int(2)},
            {SPC_FIELD_PERFORMANCE, Int(performance)}});
  Add(3, {{SPC_FIELD_POSITION, Int(2)},
          {SPC_FIELD_NAME, Txt(u"Bolt")},
          {SPC_FIELD_COUNT, Int(3)},
          {SPC_FIELD_PERFORMANCE, Int(1)}});
  Add(3, {{SPC_FIELD_POSITION, Int(3)},
          {SPC_FIELD_NAME, Txt(u"Socket")},
          {SPC_FIELD_COUNT, Int(1)},
          {SPC_FIELD_PERFORMANCE, Int(0)}});
  Add(3, {{SPC_FIELD_POSITION, Int(3)}, {SPC_FIELD_NAME, Txt(u"Socket")}, {SPC_FIELD_PERFORMANCE, Int(1)}});
  std::vector<std::u16string> messages;
  ASSERT_EQ(Export(dir / "items.dbf", &messages), 1);
  EXPECT_EQ(messages, std::vector<std::u16string>{u"\"Specification exported successfully\""});
  const DbfRead read = ReadDbf(dir / "items.dbf");
  ASSERT_EQ(read.status, 0) << read.counts;
  using Items = std::vector<std::string>;
  // A performance's own records first, in the order of the numbers, then the common ones (no
  // record has a SortOrder to put them otherwise).
  const std::vector<std::pair<std::string, Items>> expected = {
      {"D-1", {"Plate 2", "Socket ", "  -- 1"}},
      {"D-1-01", {"Bolt ", "  -01 3", "Socket ", "Plate 2"}},
      {"*D-1", {"Plate 2", "Socket ", "  -- 1", "Bolt ", "  -01 3", "Socket "}},
  };
  EXPECT_EQ(DbfDocuments(read), expected);
}

// A simple document's record of a performance the section lists do not show: one of a negative
// number other than -1 (-25536) is of no performance, common, and in the file (a section key
// listed only -1 and 0, so it was in no export); one of performance 2 is listed with the records
// of no partition, which the file leaves out and names.
TEST_F(DbfExport, SimpleDocumentRecordsOfANegativePerformanceAreInTheFile) {
  Add(3, {{SPC_FIELD_POSITION, Int(1)}, {SPC_FIELD_NAME, Txt(u"Plate")}});
  Add(3, {{SPC_FIELD_POSITION, Int(2)}, {SPC_FIELD_NAME, Txt(u"Pin")}, {SPC_FIELD_PERFORMANCE, Int(-25536)}});
  Add(3, {{SPC_FIELD_POSITION, Int(3)}, {SPC_FIELD_NAME, Txt(u"Bolt")}, {SPC_FIELD_PERFORMANCE, Int(2)}});
  std::vector<std::u16string> messages;
  ASSERT_EQ(Export(dir / "simple.dbf", &messages), 0);
  EXPECT_EQ(messages, std::vector<std::u16string>{u"\"Specification exported, but these records were left out of "
                                                  u"it:\\n\\\"Bolt\\\" (Parts, record 3): performance 2 in a simple "
                                                  u"document: exported only with the records of no partition\""});
  const DbfRead read = ReadDbf(dir / "simple.dbf");
  ASSERT_EQ(read.status, 0) << read.counts;
  std::vector<std::string> names;
  for (const auto& [designation, items] : DbfDocuments(read))
    for (const std::string& item : items)
      names.push_back(designation + ": " + item);
  EXPECT_EQ(names, (std::vector<std::string>{"D-1: Plate ", "D-1: Pin "}));
}

// ---- Bytes ----

// The file of a one-record specification, built by hand from the dBASE III layout.
std::vector<unsigned char> HandBuiltFile() {
  std::vector<unsigned char> file;
  auto bytes = [&](std::initializer_list<int> values) {
    for (int v : values)
      file.push_back(static_cast<unsigned char>(v));
  };
  bytes({3, 126, 3, 5, 2, 0, 0, 0, 0x41, 0x02, 0x7B, 0x03});
  file.resize(32, 0);
  const int widths[17] = {10, 10, 10, 10, 10, 20, 50, 150, 30, 20, 20, 50, 20, 150, 30, 150, 150};
  for (int c = 0; c < 17; ++c) {
    unsigned char descriptor[32] = {};
    const std::string name = "S" + std::to_string(c);
    std::copy(name.begin(), name.end(), descriptor);
    descriptor[11] = 'C';
    descriptor[16] = static_cast<unsigned char>(widths[c]);
    file.insert(file.end(), descriptor, descriptor + 32);
  }
  file.push_back(0x0D);
  // Rows: a blank, then the columns at their offsets; written columns blank-filled.
  auto row = [&](std::initializer_list<std::pair<int, std::vector<int>>> cells) {
    std::vector<unsigned char> r(890, 0);
    int offsets[17];
    for (int c = 0, at = 0; c < 17; at += widths[c], ++c)
      offsets[c] = at;
    for (const auto& [column, text] : cells) {
      std::fill(r.begin() + offsets[column], r.begin() + offsets[column] + widths[column], ' ');
      std::copy(text.begin(), text.end(), r.begin() + offsets[column]);
    }
    file.push_back(' ');
    file.insert(file.end(), r.begin(), r.end());
  };
  // cp866: С 0x91, Б 0x81, ш 0xE8, т 0xE2, Д 0x84, Е 0x85.
  row({{1, {'Z', 'G', 'L'}},
       {2, {0x91, 0x81}},
       {6, {'D', '-', '1'}},
       {7, {'P', 'u', 'm', 'p'}},
       {10, {0xE8, 0xE2}},
       {16, {'2'}}});
  row({{1, {'R', 'Z', 'D'}},
       {2, {0x84, 0x85}},
       {7, {'P', 'l', 'a', 't', 'e'}},
       {9, {'2'}},
       {10, {0xE8, 0xE2}},
       {11, {}}});
  file.push_back(0x1A);
  return file;
}

TEST_F(DbfExport, SmallFileByteForByte) {
  Add(3, {{SPC_FIELD_NAME, Txt(u"Plate")}, {SPC_FIELD_COUNT, Int(2)}, {SPC_FIELD_NOTE, Txt(u"")}});
  ASSERT_EQ(Export(dir / "small.dbf"), 1);
  std::ifstream in(dir / "small.dbf", std::ios::binary);
  const std::vector<unsigned char> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(written, HandBuiltFile());
}

// A cancelled Save As is the exporter's -2, "the user cancelled a choice": the caller stops
// without a message, as for every exporter. "Error exporting specification" here would report a
// choice the user made as a failure.
TEST_F(DbfExport, CancelledSaveAsLeavesNoFileAndNoMessage) {
  Add(3, {{SPC_FIELD_NAME, Txt(u"Plate")}});
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDCANCEL);
  kytyp::ClearHostCalls();
  EXPECT_EQ(spc->Export(SPC_EXPORT_DBF), 0);
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    EXPECT_NE(call.call, "IKyContext::showMessageBox");
  EXPECT_TRUE(fs::is_empty(dir));
}

// In a group document the cancel ends the whole export, silently: the final "*" section does not
// ask for a file again. Asking again would write a file holding only the "*" block, and with
// the end succeeding the export would then report success for what the user cancelled.
TEST_F(DbfExport, CancelledSaveAsInAGroupDocumentIsNotOfferedAgain) {
  spc = SpecificationWithStyle(SPC_DOC_GROUP_A);
  SetStylePerformances(spc, {0});
  Add(3, {{SPC_FIELD_NAME, Txt(u"Plate")}, {SPC_FIELD_COUNT, Int(1)}, {SPC_FIELD_PERFORMANCE, Int(0)}});
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDCANCEL);
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, u"/tmp/never.dbf");
  kytyp::ClearHostCalls();
  EXPECT_EQ(spc->Export(SPC_EXPORT_DBF), 0);
  EXPECT_EQ(kywin::PendingAnswers(), 1u);
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    EXPECT_NE(call.call, "IKyContext::showMessageBox");
  while (kywin::TakeAnswer(kywin::AnswerKind::FileDialog)) {
  }
}

const std::vector<std::u16string> kFailed{u"\"Error exporting specification\""};

TEST_F(DbfExport, FileThatCannotBeCreatedFails) {
  std::vector<std::u16string> messages;
  EXPECT_EQ(Export(dir / "missing" / "folder" / "x.dbf", &messages), 0);
  EXPECT_EQ(messages, kFailed);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // A folder of that name: the save dialog opens a folder that is chosen and never returns it,
  // so the export sees a cancel and shows nothing.
  fs::create_directories(dir / "taken.dbf");
  messages.clear();
  EXPECT_EQ(Export(dir / "taken.dbf", &messages), 0);
  EXPECT_EQ(messages, std::vector<std::u16string>{});
  EXPECT_TRUE(fs::is_directory(dir / "taken.dbf"));
  EXPECT_TRUE(fs::is_empty(dir / "taken.dbf"));
}

// Mend: a disk that fills up at any point of the file (the header, the rows, the end mark) would
// leave a file cut short, a smaller table than the specification, reported as exported; the file
// goes and the export reports the failure once.
TEST_F(DbfExport, FullDiskLeavesNoFile) {
  for (int i = 0; i < 300; ++i)
    Add(3, {{SPC_FIELD_NAME, Txt(u"Вал")}, {SPC_FIELD_POSITION, Int(i + 1)}});
  ASSERT_EQ(Export(dir / "whole.dbf"), 1);
  const size_t size = fs::file_size(dir / "whole.dbf");
  ASSERT_EQ(size, 578u + 891u * 301u);
  for (const size_t space : {size_t{0}, size_t{100}, kDbfHeaderSize, size / 2, size - 1}) {
    SCOPED_TRACE(space);
    kywin::SetDiskSpace(space);
    std::vector<std::u16string> messages;
    EXPECT_EQ(Export(dir / "full.dbf", &messages), 0);
    kywin::SetDiskSpace(std::nullopt);
    EXPECT_EQ(messages, kFailed);
    EXPECT_FALSE(fs::exists(dir / "full.dbf"));
  }
}

// Mend: the export created its file truncating and deleted it after a failed write, and with it
// the user's earlier file at that name. The table is written beside it and takes its place only
// when whole; a read-only earlier file is kept as Windows keeps it, and the failure gives its
// reason (it answered last error 0, "The operation completed successfully").
TEST_F(DbfExport, AFailedExportKeepsTheEarlierFileAndLeavesNoOther) {
  ASSERT_EQ(Export(dir / "spec.dbf"), 1);
  std::ifstream in(dir / "spec.dbf", std::ios::binary);
  const std::string earlier((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ((earlier.size() - 578u) % 891u, 0u) << earlier.size();
  Add(3, {{SPC_FIELD_NAME, Txt(u"Вал")}, {SPC_FIELD_POSITION, Int(1)}});
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
      found.push_back(entry.path().filename().string());
    return found;
  };
  for (const size_t space : {size_t{0}, size_t{100}, kDbfHeaderSize, earlier.size() + 100}) {
    SCOPED_TRACE(space);
    kywin::SetDiskSpace(space);
    std::vector<std::u16string> messages;
    EXPECT_EQ(Export(dir / "spec.dbf", &messages), 0);
    kywin::SetDiskSpace(std::nullopt);
    EXPECT_EQ(messages, kFailed);
    std::ifstream now(dir / "spec.dbf", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(now)), std::istreambuf_iterator<char>()), earlier);
    EXPECT_EQ(names(), std::vector<std::string>{"spec.dbf"});
  }
  fs::permissions(dir / "spec.dbf", fs::perms::owner_read | fs::perms::group_read);
  std::vector<std::u16string> messages;
  ::SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(Export(dir / "spec.dbf", &messages), 0);
  EXPECT_EQ(::GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  EXPECT_EQ(messages, kFailed);
  EXPECT_EQ(fs::file_size(dir / "spec.dbf"), earlier.size());
  fs::permissions(dir / "spec.dbf", fs::perms::owner_write, fs::perm_options::add);
  ASSERT_EQ(Export(dir / "spec.dbf"), 1);
  EXPECT_GT(fs::file_size(dir / "spec.dbf"), earlier.size()) << "the new record's row is there";
  EXPECT_EQ(names(), std::vector<std::string>{"spec.dbf"});
}

// The export made its temporary file beside the name chosen, not beside the file a link names: through
// a link into another file system it always failed (last error 0x00000498), where writing in
// place had worked, and through a link to a file not there yet it failed (0x00000002). Both write
// the file the link names now, with that file's mode, and the links stay links.
TEST_F(DbfExport, AnExportThroughALinkIntoAnotherFileSystemWritesTheFileTheLinkNames) {
  Add(3, {{SPC_FIELD_NAME, Txt(u"Вал")}, {SPC_FIELD_POSITION, Int(1)}});
  ASSERT_EQ(Export(dir / "plain.dbf"), 1);
  const std::string expected = Bytes(dir / "plain.dbf");
  const fs::path disk = dir / "disk";
  // In the child the checks cannot be gtest's: each failed one answers its number.
  const kytest::MountedRun run = kytest::RunWithMounts({{disk.string(), 1u << 20}}, [&] {
    std::ofstream(disk / "spec.dbf", std::ios::binary) << "an earlier file";
    ::chmod((disk / "spec.dbf").c_str(), 0600);
    fs::create_symlink(disk / "spec.dbf", dir / "spec.dbf");
    fs::create_symlink("disk/new.dbf", dir / "new.dbf");
    for (const char* name : {"spec.dbf", "new.dbf"})
      if (Export(dir / name) != 1) {
        std::fprintf(stderr, "%s: last error 0x%08X\n", name, static_cast<unsigned>(::GetLastError()));
        return 1;
      }
    if (Bytes(disk / "spec.dbf") != expected || Bytes(disk / "new.dbf") != expected)
      return 2;
    if (!fs::is_symlink(dir / "spec.dbf") || !fs::is_symlink(dir / "new.dbf"))
      return 3;
    if (Mode(disk / "spec.dbf") != 0600)
      return 4;
    return Names(disk) == std::set<std::string>{"new.dbf", "spec.dbf"} ? 0 : 5;
  });
  if (!run.made)
    GTEST_SKIP() << "no second file system can be made here (no mount namespace)";
  EXPECT_EQ(run.code, 0) << "1: the export failed, 2: the bytes, 3: a link replaced, 4: the mode, 5: a file left over";
}

// The export's temporary file was made 0666 less the umask whatever the chosen file's mode, and a
// killed export left it for good: the new contents of an owner-only file stayed readable by
// everyone. It is its owner's only now, and the next export of that file removes it.
TEST_F(DbfExport, AKilledExportsTemporaryIsNoMoreReadableThanItsFileAndTheNextExportRemovesIt) {
  ASSERT_EQ(Export(dir / "spec.dbf"), 1);
  ASSERT_EQ(::chmod((dir / "spec.dbf").c_str(), 0600), 0);
  const std::string earlier = Bytes(dir / "spec.dbf");
  for (int i = 0; i < 300; ++i)
    Add(3, {{SPC_FIELD_NAME, Txt(u"Вал")}, {SPC_FIELD_POSITION, Int(i + 1)}});
  const int code =
      kytest::RunUnderFileSizeLimit(100000, kytest::AtLimit::Dies, [&] { return Export(dir / "spec.dbf"); });
  ASSERT_EQ(code, -SIGXFSZ) << "killed midway";
  EXPECT_EQ(Bytes(dir / "spec.dbf"), earlier);
  std::set<std::string> names = Names(dir);
  ASSERT_EQ(names.size(), 2u) << "the killed export's temporary file";
  names.erase("spec.dbf");
  const fs::path left = dir / *names.begin();
  EXPECT_EQ(fs::file_size(left), 100000u);
  EXPECT_EQ(Mode(left) & 077, 0u) << "readable by others than its owner: " << std::oct << Mode(left);
  ASSERT_EQ(Export(dir / "spec.dbf"), 1);
  EXPECT_EQ(Names(dir), std::set<std::string>{"spec.dbf"});
  EXPECT_EQ(fs::file_size(dir / "spec.dbf"), 578u + 891u * 301u);
  EXPECT_EQ(Mode(dir / "spec.dbf"), 0600u);
}

// A name outside the ANSI page names exactly that file.
TEST_F(DbfExport, FileIsCreatedFromItsWidePath) {
  const fs::path file = dir / u8"計画.dbf";
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, file.u16string());
  EXPECT_EQ(spc->Export(SPC_EXPORT_DBF), 1);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// ---- The exporter's own calls ----

std::string Column(const DbfRow& row, int column) {
  const DbfColumn& place = DbfColumnAt(column);
  return std::string(row.begin() + static_cast<long>(place.offset),
                     row.begin() + static_cast<long>(place.offset + place.width));
}

class DbfExporterRows : public DbfExport {
protected:
  // The exporter after a Begin answered with a file in the test's folder.
  MObjPtr<DbfSpecificationExport> Begun() {
    MObjPtr<DbfSpecificationExport> exporter;
    exporter.Attach(new DbfSpecificationExport);
    const std::string name = (dir / "rows.dbf").string();
    kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, std::u16string(name.begin(), name.end()));
    EXPECT_EQ(exporter->Begin(u"Pump", u"D-1", 0, nullptr), 0);
    return exporter;
  }
};

// The rows stay in memory until End writes the file; the sections of one export (Begin again before
// End) add to the same rows under the one file asked for.
TEST_F(DbfExporterRows, TheFileIsWrittenAtEnd) {
  MObjPtr<DbfSpecificationExport> exporter = Begun();
  exporter->BeginPartition(u"Parts", nullptr, nullptr);
  exporter->WriteCell(u"Partition", u"Partition", u"", -1);
  exporter->WriteCell(u"Name", u"Name", u"Вал", -1);
  exporter->NextLine();
  EXPECT_EQ(exporter->Begin(u"Pump", u"*D-1", 0, nullptr), 0);
  EXPECT_EQ(kywin::PendingAnswers(kywin::AnswerKind::FileDialog), 0u);
  EXPECT_FALSE(fs::exists(dir / "rows.dbf")) << "nothing before End";
  EXPECT_EQ(exporter->RowCount(), 3u);
  ASSERT_EQ(exporter->End(), 0);
  const DbfRead read = ReadDbf(dir / "rows.dbf");
  ASSERT_EQ(read.status, 0) << read.counts;
  EXPECT_EQ(read.rows, (std::vector<std::string>{
                           DbfLine({{1, "ZGL"}, {2, "СБ"}, {6, "D-1"}, {7, "Pump"}, {10, "шт"}}),
                           DbfLine({{1, "RZD"}, {2, "ДЕ"}, {7, "Вал"}}),
                           DbfLine({{1, "ZGL"}, {2, "СБ"}, {6, "*D-1"}, {7, "Pump"}, {10, "шт"}}),
                       }));
}

TEST_F(DbfExporterRows, TitleBlockAndPerformanceRows) {
  MObjPtr<DbfSpecificationExport> exporter = Begun();
  exporter->AddTitleBlockField(u"Approve", u"Approved by", u"Иванов");
  exporter->AddTitleBlockField(u"Author", u"Разраб.", u"Петров");
  exporter->BeginPerformance(0, 0);
  exporter->BeginPerformance(7, 3);
  exporter->BeginPerformance(-2, 5);
  ASSERT_EQ(exporter->End(), 0);
  const DbfRead read = ReadDbf(dir / "rows.dbf");
  ASSERT_EQ(read.status, 0) << read.counts;
  EXPECT_EQ(read.rows, (std::vector<std::string>{
                           DbfLine({{1, "ZGL"}, {2, "СБ"}, {6, "D-1"}, {7, "Pump"}, {10, "шт"}}),
                           DbfLine({{1, "AWT"}, {6, "Утвердил"}, {7, "Иванов"}}),
                           DbfLine({{1, "AWT"}, {6, "Разраб."}, {7, "Петров"}}),
                           DbfLine({{1, "ISP"}, {6, "--"}, {7, "Основное исполнение"}}),
                           DbfLine({{1, "ISP"}, {6, "-07"}, {7, "Исполнение -07"}, {9, "3"}}),
                           DbfLine({{1, "ISP"}, {6, "--"}, {7, "Основное исполнение"}, {9, "5"}}),
                       }));
}

// S0, S14 and S15 stay zero bytes; a column written with an empty text is all blanks; a line that
// got no cell leaves no row; unknown keys make the row but fill nothing.
TEST_F(DbfExporterRows, ColumnsAndEmptyLines) {
  MObjPtr<DbfSpecificationExport> exporter = Begun();
  exporter->BeginPartition(u"Parts", nullptr, nullptr);
  EXPECT_EQ(exporter->NextLine(), 1);
  EXPECT_EQ(exporter->NextLine(), 1);
  exporter->WriteCell(u"Partition", u"Partition", u"ignored", -1);
  exporter->WriteCell(u"Note", u"Note", u"", -1);
  exporter->WriteCell(u"", u"Name", u"no key", -1);
  int current = 0;
  int last = 0;
  EXPECT_EQ(exporter->GetLineInfo(&current, &last), 0);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(last, 2048);
  EXPECT_EQ(exporter->NextLine(), 2);
  exporter->WriteCell(u"UserField3", u"Colour", u"red", -1);
  EXPECT_EQ(exporter->NextLine(), 3);
  EXPECT_EQ(exporter->NextLine(), 3);
  const auto& rows = exporter->Rows();
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(Column(rows[i], 0), std::string(10, '\0'));
    EXPECT_EQ(Column(rows[i], 14), std::string(30, '\0'));
    EXPECT_EQ(Column(rows[i], 15), std::string(150, '\0'));
  }
  EXPECT_EQ(Column(rows[1], 1), "RZD       ");
  EXPECT_EQ(Column(rows[1], 2), "\x84\x85        "); // ДЕ in cp866
  EXPECT_EQ(Column(rows[1], 11), std::string(50, ' '));
  EXPECT_EQ(Column(rows[1], 7), std::string(150, '\0'));
  EXPECT_EQ(rows[2], DbfRow{});
  ASSERT_EQ(exporter->End(), 0);
  EXPECT_EQ(fs::file_size(dir / "rows.dbf"), 578u + 891u * 3u);
}

} // namespace dbf_export_test
