// The workbook destination: ExcelSheetWriter's statements and connection, the Excel driver
// behind the ADO connection, and the bending-data export into a workbook. Workbooks are
// read back with openpyxl (python3), a reader of the format that shares nothing with the
// writer.

#include "DuctoraModule.h"
#include "MSDB/ExcelSheetWriter.h"
#include "PipeTools/BendingData.h"
#include "PipeTools/PipeTools.h"
#include "resource.h"

#include "BendingPaths.h"
#include "MonitorWindow.h"
#include "ShellQuoted.h"

#include <KyTypHost.h>
#include <adodb.h>
#include <kyado/excel_driver.h>
#include <kywin/machine.h>
#include <kywin/testing.h>
#include <objbase.h>
#include <odbcinst.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

KyrArray<KyrStringW> Texts(std::initializer_list<const char16_t*> texts) {
  KyrArray<KyrStringW> out;
  for (const char16_t* t : texts)
    out.Add(KyrStringW(t));
  return out;
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text)
    out += static_cast<char>(c);
  return out;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The workbook as openpyxl reads it: the sheet names, then the first sheet's rows.
struct Read {
  int status = -1;
  std::string sheets;
  std::vector<std::string> rows;
};

Read ReadWorkbook(const std::filesystem::path& path) {
  const std::string script = std::string(KY_SOURCE_DIR) + "/tests/Ductora/BendingData/read_workbook.py";
  const std::string command = kytest::ShellWords({KY_PYTHON3, script, path.string()}) + " 2>&1";
  Read read;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return read;
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, n);
  read.status = pclose(pipe);
  if (read.status != 0) {
    read.sheets = out; // the reader's complaint, whole
    return read;
  }
  size_t at = 0;
  bool first = true;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (first)
      read.sheets = line;
    else
      read.rows.push_back(line);
    first = false;
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return read;
}

// A row of text cells as the reader prints it.
std::string Row(std::initializer_list<const char*> cells) {
  std::string row;
  for (const char* c : cells)
    row += (row.empty() ? "s:" : "|s:") + std::string(c);
  return row;
}

class Workbook : public testing::Test {
protected:
  void SetUp() override {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    saved = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::temp_directory_path() / ("kybook-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    kywin::ResetAll();
    StartMonitor(); // ResetAll took it away
    kywin::SetMachineFolder(folder.string());
    kywin::MachineFolder();
    temp = folder / "Temp";
    kyado::ResetInstalledDrivers();
    kytyp::TakeHostMessages();
    kywin::ResetComCounts();
  }
  void TearDown() override {
    kyado::ResetInstalledDrivers();
    kywin::ResetAll();
    kywin::SetMachineFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    gModuleTol = KyGeTol();
    gModuleFineTol = KyGeTol();
    ModuleInstance = saved;
  }
  std::u16string Book(const char* name) const { return Wide((temp / name).string()); }
  std::vector<std::filesystem::path> TempFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(temp))
      files.push_back(entry.path());
    return files;
  }
  std::vector<std::u16string> ShellCalls() const {
    std::vector<std::u16string> calls;
    for (const std::u16string& line : kywin::UiLog())
      if (line.rfind(u"shell ", 0) == 0)
        calls.push_back(line);
    return calls;
  }
  static std::vector<kytyp::HostMessage> Notices() {
    std::vector<kytyp::HostMessage> notices;
    for (const kytyp::HostMessage& m : kytyp::TakeHostMessages())
      if (m.kind == "notice")
        notices.push_back(m);
    return notices;
  }

  HINSTANCE saved = nullptr;
  std::filesystem::path folder, temp;
};

// ---- Statements and the driver's reading of them ----

TEST_F(Workbook, StatementsQuoteNamesAndValuesAndTheDriverReadsThemBack) {
  struct Case {
    const char16_t* table;
    std::vector<const char16_t*> columns;
    std::vector<const char16_t*> values;
    const char16_t* create;
    const char16_t* insert;
  } cases[] = {
      {u"T",
       {u"A", u"B"},
       {u"1", u"2"},
       u"CREATE TABLE [T]([A] TEXT,[B] TEXT)",
       u"INSERT INTO [T]([A],[B]) VALUES('1','2')"},
      // Fewer values than columns, and an empty one: a single blank in their cells.
      {u"T",
       {u"A", u"B", u"C"},
       {u""},
       u"CREATE TABLE [T]([A] TEXT,[B] TEXT,[C] TEXT)",
       u"INSERT INTO [T]([A],[B],[C]) VALUES(' ',' ',' ')"},
      // A quote in a value and a bracket in a name are doubled; the other marks stay.
      {u"a]b",
       {u"x]]y", u"it's"},
       {u"it's", u"']["},
       u"CREATE TABLE [a]]b]([x]]]]y] TEXT,[it's] TEXT)",
       u"INSERT INTO [a]]b]([x]]]]y],[it's]) VALUES('it''s','''][')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.create));
    KyrArray<KyrStringW> columns, values;
    for (const char16_t* t : c.columns)
      columns.Add(KyrStringW(t));
    for (const char16_t* t : c.values)
      values.Add(KyrStringW(t));
    const std::u16string create = ExcelCreateTableStatement(KyrStringW(c.table), columns);
    const std::u16string insert = ExcelInsertStatement(KyrStringW(c.table), columns, values);
    EXPECT_EQ(create, c.create);
    EXPECT_EQ(insert, c.insert);
    kyado::Statement s;
    ASSERT_TRUE(kyado::ParseStatement(create, s));
    EXPECT_EQ(s.kind, kyado::StatementKind::CreateTable);
    EXPECT_EQ(s.table, c.table);
    ASSERT_EQ(s.columns.size(), c.columns.size());
    for (size_t i = 0; i < s.columns.size(); ++i)
      EXPECT_EQ(s.columns[i], c.columns[i]);
    ASSERT_TRUE(kyado::ParseStatement(insert, s));
    EXPECT_EQ(s.kind, kyado::StatementKind::Insert);
    EXPECT_EQ(s.table, c.table);
    ASSERT_EQ(s.values.size(), c.columns.size());
    for (size_t i = 0; i < s.values.size(); ++i)
      EXPECT_EQ(s.values[i], i < c.values.size() && *c.values[i] ? c.values[i] : u" ");
  }
}

TEST_F(Workbook, ConnectionStringNamesThePathTwiceAndTheDriverReadsItBack) {
  // The writer's form: the path quoted for CREATE_DB and bare for DBQ.
  const std::u16string text = ExcelConnectionString(u"Excel {x}", u"/tmp/a b}c.xlsx");
  EXPECT_EQ(text, u"DRIVER={Excel {x}}};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"/tmp/a b}c.xlsx\";"
                  u"DBQ=/tmp/a b}c.xlsx");
  kyado::ConnectionSpec spec;
  ASSERT_TRUE(kyado::ParseConnectionString(text, spec));
  EXPECT_EQ(spec.driver, u"Excel {x}");
  EXPECT_EQ(spec.path, u"/tmp/a b}c.xlsx");
  // A ';' would end the bare path early and the driver would write elsewhere; a '"' would end
  // the quoted one: such paths get no connection string at all.
  for (const char16_t* path : {u"/tmp/a;b.xlsx", u"/tmp/a\"b.xlsx", u""})
    EXPECT_EQ(ExcelConnectionString(u"Excel", path), u"") << Narrow(path);
}

// The monitor runs whenever a case of the program traces (BendingPaths.h, StartMonitor).
TEST_F(Workbook, APathTheConnectionCannotCarryIsRefusedBeforeConnecting) {
  monitor::Take();
  ExcelSheetWriter writer;
  const std::u16string path = Book("semi;colon.xlsx");
  EXPECT_EQ(writer.Open(path.c_str()), E_INVALIDARG);
  EXPECT_EQ(writer.Close(), S_OK);
  EXPECT_FALSE(std::filesystem::exists(Narrow(path.c_str())));
  // The failed open is traced as every failed open is: "ERRRET : " from the unit MSDB, line 46.
  const std::vector<ReceivedRecord> traced = monitor::Take();
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0].text, u"ERRRET : ");
  EXPECT_EQ(traced[0].path, "MSDB");
  EXPECT_EQ(traced[0].record.line, 46);
}

TEST_F(Workbook, DriverRefusesWhatIsNotItsForm) {
  const char16_t* statements[] = {
      u"",
      u"CREATE TABLE [T]([A] TEXT",            // unclosed list
      u"CREATE TABLE [T]([A] TEXT))",          // text after the end
      u"CREATE TABLE [T]([A])",                // column without its type
      u"CREATE TABLE [T]([A] TEXT,)",          // empty column
      u"CREATE TABLE []([A] TEXT)",            // empty name
      u"CREATE TABLE [T]([A] TEXT);DROP [T]",  // a second statement
      u"create table [T]([A] TEXT)",           // other spelling
      u"INSERT INTO [T]([A]) VALUES('it's')",  // a lone quote ends the value early
      u"INSERT INTO [T]([A]) VALUES('1','2')", // more values than columns
      u"INSERT INTO [T]([A],[B]) VALUES('1')", // fewer
      u"INSERT INTO [T]([A]) VALUES('1",       // unclosed value
      u"INSERT INTO [T]([A) VALUES('1')",      // unclosed name
      u"DELETE FROM [T]",
  };
  for (const char16_t* text : statements) {
    SCOPED_TRACE(Narrow(text));
    kyado::Statement s;
    EXPECT_FALSE(kyado::ParseStatement(text, s));
  }
  const char16_t* connections[] = {
      u"DRIVER={X};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"/a\";DBQ=/b", // two paths
      u"DRIVER={X};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB={/a};DBQ={/a}", // braced
      u"DRIVER={X};DSN='';FIRSTROWHASNAMES=1;READONLY=TRUE;CREATE_DB=\"/a\";DBQ=/a",
      u"DRIVER={X};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"/a\";DBQ=/a;PWD=x",
      u"DRIVER={X};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"/a;DBQ=/a",
      u"DRIVER={X};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"\";DBQ=",
      u"DRIVER={};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"/a\";DBQ=/a",
  };
  for (const char16_t* text : connections) {
    SCOPED_TRACE(Narrow(text));
    kyado::ConnectionSpec spec;
    EXPECT_FALSE(kyado::ParseConnectionString(text, spec));
  }
  // A text with a zero inside is not taken either.
  kyado::Statement s;
  EXPECT_FALSE(kyado::ParseStatement(std::u16string(u"CREATE TABLE [T\0]([A] TEXT)", 27), s));
}

// ---- The writer, read back by openpyxl ----

TEST_F(Workbook, RowsFillMissingCellsWithBlanksAndKeepQuotesAndBrackets) {
  const std::u16string path = Book("rows.xlsx");
  {
    ExcelSheetWriter writer;
    ASSERT_EQ(writer.Open(path.c_str()), S_OK);
    ASSERT_EQ(writer.CreateTable(u"Table", Texts({u"A", u"B]", u"C", u"D", u"E"})), S_OK);
    EXPECT_EQ(writer.InsertRow(KyrArray<KyrStringW>()), S_OK);
    EXPECT_EQ(writer.InsertRow(Texts({u"1", u"2", u"3"})), S_OK);
    EXPECT_EQ(writer.InsertRow(Texts({u"1", u"2", u"3", u"4", u"5", u"6"})), E_INVALIDARG);
    EXPECT_EQ(writer.InsertRow(Texts({u"it's", u"a]b", u"''", u"", u"x"})), S_OK);
    EXPECT_EQ(writer.Close(), S_OK);
  }
  const Read read = ReadWorkbook(temp / "rows.xlsx");
  ASSERT_EQ(read.status, 0) << read.sheets;
  EXPECT_EQ(read.sheets, "Table");
  const std::vector<std::string> expected = {
      Row({"A", "B]", "C", "D", "E"}), Row({" ", " ", " ", " ", " "}), Row({"1", "2", "3", " ", " "}),
      Row({"it's", "a]b", "''", " ", "x"}), // the six values executed nothing
  };
  EXPECT_EQ(read.rows, expected);
}

// A sheet name the workbook format refuses (over 31 characters, one of []:*?/\\, an apostrophe
// at either end) fails the table's creation, and with it the whole export: the title is a
// translated text, so such a name is fitted, not passed on.
TEST_F(Workbook, SheetNamesTheFormatRefusesAreFittedSoTheExportDoesNotFail) {
  struct Case {
    const char16_t* name;
    const char* sheet;
  } cases[] = {
      {u"Bending Machine Data", "Bending Machine Data"},
      // 1234567890123456789012345678901 (31)
      {u"a/b:c*d?e[f]g\\h and more than thirty-one", "a_b_c_d_e_f_g_h and more than t"},
      {u"'quoted'", "_quoted_"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    // The format takes the name as given only when it needs no fitting.
    EXPECT_EQ(kyado::IsValidSheetName(c.name), Wide(c.sheet) == c.name);
    const std::string file = "sheet" + std::to_string(n++) + ".xlsx";
    ExcelSheetWriter writer;
    ASSERT_EQ(writer.Open(Book(file.c_str()).c_str()), S_OK);
    ASSERT_EQ(writer.CreateTable(c.name, Texts({u"A"})), S_OK);
    ASSERT_EQ(writer.Close(), S_OK);
    const Read read = ReadWorkbook(temp / file);
    ASSERT_EQ(read.status, 0) << read.sheets;
    EXPECT_EQ(read.sheets, c.sheet);
  }
}

TEST_F(Workbook, WrongUseIsRefusedWithoutExecuting) {
  ExcelSheetWriter writer;
  EXPECT_EQ(writer.CreateTable(u"T", Texts({u"A"})), E_POINTER);
  EXPECT_EQ(writer.InsertRow(Texts({u"1"})), E_POINTER);
  ASSERT_EQ(writer.Open(Book("use.xlsx").c_str()), S_OK);
  EXPECT_EQ(writer.CreateTable(nullptr, Texts({u"A"})), E_INVALIDARG);
  EXPECT_EQ(writer.CreateTable(u"", Texts({u"A"})), E_INVALIDARG);
  EXPECT_EQ(writer.CreateTable(u"T", KyrArray<KyrStringW>()), E_INVALIDARG);
  EXPECT_EQ(writer.Close(), S_OK);
}

TEST_F(Workbook, NoExcelDriverPostsTheNoticeAndWritesNoFile) {
  kyado::SetInstalledDrivers({u"SQL Server", u"Microsoft Access Driver (*.mdb)"});
  ExcelSheetWriter writer;
  EXPECT_EQ(writer.Open(Book("none.xlsx").c_str()), E_FAIL);
  const std::vector<kytyp::HostMessage> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].code, 4);
  EXPECT_EQ(notices[0].text, u"No Microsoft Excel ODBC driver found.");
  EXPECT_FALSE(std::filesystem::exists(temp / "none.xlsx"));
  EXPECT_EQ(writer.Close(), S_OK);
  EXPECT_EQ(kywin::GetComCounts().open, 0);
}

// The name found is the one connected with: the fixed older name is not installed here.
TEST_F(Workbook, ConnectsWithTheDriverNameFound) {
  for (const std::vector<std::u16string>& drivers :
       {std::vector<std::u16string>{kyado::kDefaultExcelDriver},
        std::vector<std::u16string>{u"SQL Server", u"Kyr Excel Driver (*.xlsx)", u"Other Excel"}}) {
    kyado::SetInstalledDrivers(drivers);
    KyrStringW name;
    ASSERT_EQ(FindExcelOdbcDriver(name), 1);
    EXPECT_EQ(std::u16string(name), drivers.size() == 1 ? drivers[0] : drivers[1]);
    std::filesystem::remove(temp / "found.xlsx");
    ExcelSheetWriter writer;
    EXPECT_EQ(writer.Open(Book("found.xlsx").c_str()), S_OK);
    EXPECT_EQ(writer.Close(), S_OK);
  }
}

TEST_F(Workbook, DriverListWalkStopsAtTheBufferEnd) {
  // Names of 99 characters and their ends fill 4000 characters; the next name is cut at
  // the buffer's 4002 characters and the Excel driver after it is never reached.
  std::u16string buffer;
  for (int i = 0; i < 40; ++i) {
    buffer += std::u16string(99, static_cast<char16_t>(u'a' + i % 26));
    buffer += u'\0';
  }
  buffer += u"xxExcel cut";
  buffer += u'\0';
  buffer += u"Excel after";
  buffer += u'\0';
  buffer += u'\0';
  kyado::SetInstalledDriverBuffer(buffer);
  KyrStringW name;
  EXPECT_EQ(FindExcelOdbcDriver(name), 0);
  // Exactly full without its ending, and empty.
  kyado::SetInstalledDriverBuffer(std::u16string(4002, u'b'));
  EXPECT_EQ(FindExcelOdbcDriver(name), 0);
  kyado::SetInstalledDriverBuffer(std::u16string(1, u'\0'));
  EXPECT_EQ(FindExcelOdbcDriver(name), 0);
}

TEST_F(Workbook, CloseThenDestructorEndsComOnce) {
  {
    ExcelSheetWriter writer;
    ASSERT_EQ(writer.Open(Book("once.xlsx").c_str()), S_OK);
    EXPECT_EQ(writer.Close(), S_OK);
    EXPECT_EQ(writer.Close(), S_OK) << "nothing open any more";
  }
  const kywin::ComCounts counts = kywin::GetComCounts();
  EXPECT_EQ(counts.initializes, 1);
  EXPECT_EQ(counts.uninitializes, 1);
  EXPECT_EQ(counts.open, 0);
}

TEST_F(Workbook, SecondWriterWhileOneIsOpenLeavesTheFirstAlone) {
  ExcelSheetWriter first;
  ASSERT_EQ(first.Open(Book("first.xlsx").c_str()), S_OK);
  ASSERT_EQ(first.CreateTable(u"T", Texts({u"A"})), S_OK);
  {
    ExcelSheetWriter second;
    EXPECT_EQ(second.Open(Book("second.xlsx").c_str()), E_UNEXPECTED);
    EXPECT_EQ(second.CreateTable(u"U", Texts({u"B"})), E_POINTER);
  } // its destructor closes nothing of the first
  EXPECT_FALSE(std::filesystem::exists(temp / "second.xlsx"));
  EXPECT_EQ(first.InsertRow(Texts({u"1"})), S_OK);
  EXPECT_EQ(first.Close(), S_OK);
  const Read read = ReadWorkbook(temp / "first.xlsx");
  ASSERT_EQ(read.status, 0) << read.sheets;
  EXPECT_EQ(read.rows, (std::vector<std::string>{Row({"A"}), Row({"1"})}));
  EXPECT_EQ(kywin::GetComCounts().open, 0);
}

// The connection class needs COM started on the thread, and raises what its driver refuses.
TEST_F(Workbook, ConnectionRaisesWhatTheDriverRefuses) {
  _ConnectionPtr connection;
  EXPECT_EQ(connection.CreateInstance(u"ADODB.Connection"), CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(connection.CreateInstance(u"ADODB.Nothing"), CO_E_CLASSSTRING);
  ASSERT_EQ(connection.CreateInstance(u"ADODB.Connection"), S_OK);
  const auto code = [](auto call) {
    try {
      call();
    } catch (const _com_error& e) {
      EXPECT_NE(std::u16string(e.Description()), u"");
      return e.Error();
    }
    return S_OK;
  };
  EXPECT_EQ(code([&] { connection->Execute(u"CREATE TABLE [T]([A] TEXT)", nullptr, -1); }), adErrObjectClosed);
  EXPECT_EQ(code([&] { connection->Open(u"DRIVER={Excel};DBQ=x", u"Admin", u"", -1); }), E_FAIL);
  const std::u16string path = Book("raw.xlsx");
  ASSERT_EQ(code([&] {
              connection->Open(ExcelConnectionString(kyado::kDefaultExcelDriver, path.c_str()).c_str(), u"Admin", u"",
                               -1);
            }),
            S_OK);
  EXPECT_EQ(code([&] { connection->Execute(u"DROP TABLE [T]", nullptr, -1); }), DB_E_ERRORSINCOMMAND);
  EXPECT_EQ(code([&] { connection->Execute(u"CREATE TABLE [a:b]([A] TEXT)", nullptr, -1); }), DB_E_ERRORSINCOMMAND);
  EXPECT_EQ(code([&] { connection->Execute(u"INSERT INTO [T]([A]) VALUES('1')", nullptr, -1); }), DB_E_ERRORSINCOMMAND)
      << "no such table yet";
  EXPECT_EQ(code([&] { connection->Close(); }), S_OK);
  connection.Release();
  CoUninitialize();
}

// A failure the driver raises comes back as the operation's result.
TEST_F(Workbook, DriverFailureIsTheOperationsResult) {
  ExcelSheetWriter writer;
  ASSERT_EQ(writer.Open(Book("twice.xlsx").c_str()), S_OK);
  EXPECT_EQ(writer.CreateTable(u"T", Texts({u"A", u"A"})), DB_E_ERRORSINCOMMAND) << "a column named twice";
  EXPECT_EQ(writer.Close(), S_OK);
}

TEST_F(Workbook, ExistingWorkbookIsNotOverwritten) {
  std::ofstream(temp / "kept.xlsx") << "someone's data";
  ExcelSheetWriter writer;
  EXPECT_EQ(writer.Open(Book("kept.xlsx").c_str()), E_FAIL);
  EXPECT_EQ(writer.Close(), S_OK);
  std::ifstream in(temp / "kept.xlsx");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone's data");
}

// ---- The export into a workbook ----

class WorkbookExport : public Workbook {
protected:
  void SetUp() override {
    Workbook::SetUp();
    engine.Attach(new CManipulationTools(nullptr));
  }
  void TearDown() override {
    engine.Release();
    Workbook::TearDown();
  }
  void Fill(std::initializer_list<PathVertex> list, KyGeVector3d startDir, KyGePoint3d end, KyGeVector3d endDir) {
    engine->m_vertices.RemoveAll();
    for (const PathVertex& v : list)
      engine->m_vertices.Add(v);
    engine->m_startPoint = KyGePoint3d(0, 0, 0), engine->m_startDir = startDir;
    engine->m_endPoint = end, engine->m_endDir = endDir;
  }
  MObjPtr<CManipulationTools> engine;
};

TEST_F(WorkbookExport, TablesComeBackAsTextCellsAndTheWorkbookIsOpened) {
  BendExportOptions world;
  world.workbook = 1, world.textFile = 0;
  BendExportOptions steps = world;
  steps.pointFormat = 0, steps.stepFormat = 1, steps.world = 0;
  const std::string blank = Row({" ", " ", " ", " ", " "});
  struct Case {
    const char* name;
    BendExportOptions options;
    bool sBend;
    std::vector<std::string> rows;
  } cases[] = {
      {"points in world coordinates",
       world,
       false,
       {Row({"Point", "X", "Y", "Z", "Radius"}), blank, Row({"1", "0.000", "0.000", "0.000", "0.000"}),
        Row({"2", "200.000", "0.000", "0.000", "50.000"}), Row({"3", "200.000", "300.000", "0.000", "0.000"}), blank,
        Row({"Format", "WCS", " ", " ", " "}), Row({"Unit of Length", "mm", " ", " ", " "}),
        Row({"Number of points", "3", " ", " ", " "}), Row({"Number of straights", "2", " ", " ", " "}),
        Row({"End to End Length", "478.540", " ", " ", " "})}},
      {"steps of the S bend",
       steps,
       true,
       {Row({"Point", "Length", "Angle RofBP", "Angle RinBP", "Radius"}), blank,
        Row({"1", "150.000", "0.000", "90.000", "50.000"}), Row({"2", "100.000", "0.000", "270.000", "50.000"}),
        Row({"3", "150.000", "0.000", "0.000", "0.000"}), blank,
        Row({"Format",
             "Length (of Linear Segment) + Angle (of Rotation of Plane) + Angle  (of Rotation in Plane) + Bend "
             "Radius (at the pipe axis)",
             " ", " ", " "}),
        Row({"Unit of Length", "mm", " ", " ", " "}), Row({"Unit of Angle", "degree", " ", " ", " "}),
        Row({"Number of points", "4", " ", " ", " "}), Row({"Number of straights", "3", " ", " ", " "}),
        Row({"End to End Length", "557.080", " ", " ", " "})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(temp);
    std::filesystem::create_directories(temp);
    kywin::ClearUiLog();
    if (c.sBend)
      Fill({V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0, 50), V(400, 200, 0)}, {1, 0, 0}, {400, 200, 0}, {-1, 0, 0});
    else
      Fill({V(0, 0, 0), V(200, 0, 0, 50), V(200, 300, 0)}, {1, 0, 0}, {200, 300, 0}, {0, -1, 0});
    ASSERT_EQ(engine->WriteBendingData(nullptr, c.options), S_OK);
    const std::vector<std::filesystem::path> files = TempFiles();
    ASSERT_EQ(files.size(), 1u) << "only the workbook stays, no placeholder";
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.substr(0, 3), "BMD");
    // ".xlsx", not ".xls": the workbook is Office Open XML (the reader below takes it as that),
    // and under ".xls" its name would give a format it is not in.
    EXPECT_EQ(files[0].extension(), ".xlsx");
    const Read read = ReadWorkbook(files[0]);
    ASSERT_EQ(read.status, 0) << read.sheets;
    EXPECT_EQ(read.sheets, "Bending Machine Data");
    EXPECT_EQ(read.rows, c.rows);
    const std::vector<std::u16string> calls = ShellCalls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string tempText = temp.string() + "/";
    EXPECT_EQ(calls[0], u"shell open \"" + Wide(tempText + name) + u"\" in \"" + Wide(tempText) + u"\" show 1");
  }
  EXPECT_EQ(kywin::GetComCounts().open, 0);
}

// No Excel driver: the writer's notice is what the user sees, and the export answers 0 so that
// its caller adds no second message; the empty file made for the workbook goes again.
TEST_F(WorkbookExport, MissingDriverIsToldByTheWritersNoticeAlone) {
  Fill({V(0, 0, 0), V(200, 0, 0, 50), V(200, 300, 0)}, {1, 0, 0}, {200, 300, 0}, {0, -1, 0});
  kyado::SetInstalledDrivers({u"SQL Server"});
  BendExportOptions options;
  options.workbook = 1, options.textFile = 0;
  EXPECT_EQ(engine->WriteBendingData(nullptr, options), S_OK);
  EXPECT_TRUE(TempFiles().empty()) << "neither a workbook nor a placeholder";
  EXPECT_TRUE(ShellCalls().empty());
  const std::vector<kytyp::HostMessage> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, u"No Microsoft Excel ODBC driver found.");
}

// With the Excel driver present but the workbook not opened (here the temporary folder's name
// holds a ';', which the connection cannot carry), the export answers E_FAIL so that its caller
// shows "Export of Bending Machine Data failed.": answering 0 would report an export that
// wrote nothing as done, with no message at all (the writer tells only of a missing driver).
// The empty file made for the workbook goes again and nothing is opened.
TEST_F(WorkbookExport, AWorkbookThatDoesNotOpenIsReportedAndLeavesNoFile) {
  const std::filesystem::path odd = folder / "semi;colon";
  std::filesystem::create_directories(odd);
  kywin::SetMachineFolder(odd.string());
  kywin::MachineFolder();
  temp = odd / "Temp";
  Fill({V(0, 0, 0), V(200, 0, 0, 50), V(200, 300, 0)}, {1, 0, 0}, {200, 300, 0}, {0, -1, 0});
  BendExportOptions options;
  options.workbook = 1, options.textFile = 0;
  EXPECT_EQ(engine->WriteBendingData(nullptr, options), E_FAIL);
  ASSERT_TRUE(std::filesystem::is_directory(temp));
  EXPECT_TRUE(TempFiles().empty()) << "neither a workbook nor a placeholder";
  EXPECT_TRUE(ShellCalls().empty());
  EXPECT_TRUE(Notices().empty()) << "the driver is there: no notice of a missing one";
  EXPECT_EQ(kywin::GetComCounts().open, 0);
}

// A workbook whose writing fails once begun (here the disk fills while the driver writes it at
// the close) answers E_FAIL, so that the caller reports the failure: answering 0 would report
// the failed export as done. The partial file stays, unopened.
TEST_F(WorkbookExport, FailedWriteIsReportedNotAnsweredAsDone) {
  Fill({V(0, 0, 0), V(200, 0, 0, 50), V(200, 300, 0)}, {1, 0, 0}, {200, 300, 0}, {0, -1, 0});
  kywin::SetDiskSpace(100);
  BendExportOptions options;
  options.workbook = 1, options.textFile = 0;
  EXPECT_EQ(engine->WriteBendingData(nullptr, options), E_FAIL);
  kywin::SetDiskSpace(std::nullopt);
  const std::vector<std::filesystem::path> files = TempFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".xlsx");
  EXPECT_EQ(std::filesystem::file_size(files[0]), 100u) << "what fitted of the workbook";
  EXPECT_TRUE(ShellCalls().empty());
  EXPECT_TRUE(Notices().empty());
}

} // namespace
