// The bevel gear table dialogs (223 straight, 224 circular) on a geometric analysis whose values
// the test sets: which control methods each wheel is offered, what the fields show, and the rows,
// symbols, merged part-number rows, cell formats and main lines of the table they build.
#include "BevelGear/KyBevelGearGeom.h"
#include "GearTable/BevelTableDialog.h"
#include "Dialogs/GearDialogBase.h"

#include <KyTableHost.h>
#include <KyTypHost.h>
#include <kycalcundefined.h>
#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Angles go into the calculator in radians and come out in the cells in degrees, so kBevelPi / 2
// is expected as 90 degrees and 35 * kBevelPi / 180 as 35 degrees.
constexpr double kBevelPi = 3.14159265358979323846;

// What is left of one dialog run after the table itself has been released. The image holds
// something to compare when made is true; made stays false when the dialog hands back no table or
// its image can't be read, so tests check it before they look at cells.
struct BevelTableRun {
  INT_PTR result = 0;
  bool made = false;
  kytyp::TableImage image;
  std::string log;                    // the UI log: what "print" showed
  std::vector<kytyp::HostCall> calls; // the host calls of the run
};

// Returns a calculator that carries one reference, which the caller must release. The reference
// from CreateInstance is dropped here once QueryInterface has added its own, so the object lives
// exactly as long as the returned pointer is held. Null comes back when creation fails.
IKyGearCalculator* NewBevelGeometry() {
  IUnknown* object = nullptr;
  if (CKyBevelGearGeom::CreateInstance(&object) != S_OK)
    return nullptr;
  IKyGearCalculator* calc = nullptr;
  object->QueryInterface(IID_IKyGearCalculator, reinterpret_cast<void**>(&calc));
  object->Release();
  return calc;
}

// A pair of z 20/40; the pinion's displacement x1 and the distances to the measured section
// given. Each method's values differ, so a row shows whose they are.
void SetBevelTableValues(IKyGearCalculator* calc, bool circular, double x1, double lx1, double lx2) {
  // The ids come mostly in pairs, pinion first and gear second, such as 302 and 303 for the 20 and
  // 40 teeth. The gear's displacement is the negated x1, so 0.1 for the pinion is expected as -0.1
  // in the gear's table. Each call writes the same full set of ids, so one calculator can serve
  // several cases in a row without values of an earlier case showing through; a test that wants a
  // special value has to set it after this call.
  const std::pair<int, double> values[] = {
      {2, 67.0820393},
      {3, 57.0820393},
      {5, 52.0004},
      {6, 104.0006},
      {9, 0.5},
      {10, 1.0707963},
      {13, x1},
      {14, -x1},
      {15, 0.01},
      {16, -0.01},
      {30, 0.45},
      {31, 1.02},
      {300, kBevelPi / 2},
      {302, 20},
      {303, 40},
      {304, 3},
      {4, 2.5527},
      {21, 6.6},
      {82, 3.2},
      {74, 2.75},
      {85, 35 * kBevelPi / 180},
      {336, 100},
      {103, 6.1},
      {104, 6.3},
      {52, lx1},
      {53, lx2},
      // method 0, straight: chord, height, max, min (pinion; gear)
      {38, 2.34549},
      {40, 2.3455},
      {62, 0.0401},
      {63, -0.0849},
      {39, 4.1},
      {41, 1.2},
      {64, -0.03},
      {65, -0.1},
      // method 1, straight
      {44, 4.5},
      {45, 4.6},
      {46, 2.1},
      {47, 2.2},
      {66, -0.02},
      {67, -0.07},
      {68, -0.03},
      {69, -0.08},
      // method 2, both
      {56, 3.9},
      {57, 4.0},
      {58, 1.9},
      {59, 2.0},
      {70, -0.01},
      {71, -0.05},
      {72, -0.02},
      {73, -0.06},
      // methods 3 and 4, straight
      {210, 95.2},
      {48, 4.35},
      {49, 1.75},
      {212, 80.1234},
      {60, 3.8},
      {61, 1.55},
      {146, -0.025},
      {147, -0.075},
      // circular: methods 0, 1, 3 and 4
      {105, 2.5},
      {106, 2.6},
      {107, 1.4},
      {108, 1.5},
      {138, -0.01},
      {139, -0.04},
      {140, -0.015},
      {141, -0.045},
      {113, 2.7},
      {114, 2.8},
      {115, 1.45},
      {116, 1.55},
      {142, -0.02},
      {143, -0.06},
      {144, -0.025},
      {145, -0.065},
      {211, 96.5},
      {117, 4.25},
      {118, 1.6},
      {135, 3.7},
      {206, -0.02},
      {207, -0.07},
  };
  for (const auto& [id, value] : values)
    calc->setValue(KYRVariant(value), id);
  // These two go in as LONG, unlike the doubles of the loop above, and 321 goes in as text, which
  // the accuracy row is expected to repeat unchanged as 7-C. Parameter 320 is what differs between
  // a straight and a circular pair, and it must agree with the dialog class that RunBevelTable
  // picks from the same flag.
  calc->setValue(KYRVariant(static_cast<LONG>(circular ? 3 : 0)), 320);
  calc->setValue(KYRVariant(static_cast<LONG>(2)), 319);
  calc->setValue(KYRVariant(u"7-C"), 321);
}

// Works on single UTF-16 units, each one from 0x80 up becoming one question mark, so a degree sign
// in a logged line turns into "?". That is enough for the log searches and for reading the numeric
// arguments of host calls, but cell texts are compared in their full form instead.
std::string Narrowed(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Runs one dialog from start to finish. DoModal does not return until the dialog closes, so all
// actions are queued before it is opened, and the list has to end with one that closes it, such as
// a click on button 1 or 2. The order in the list is the order in which the dialog meets them: a
// print placed before a click shows the state before that click.
BevelTableRun RunBevelTable(IKyGearCalculator* calc, bool circular, bool pinion,
                            const std::vector<std::string>& actions) {
  for (const std::string& action : actions) {
    // "print D/C" dumps a control into the UI log, as kyhost's "ui print" does.
    const bool print = action.rfind("print ", 0) == 0;
    // ParseUi is given "close" in place of "print" to have the dialog and control ids parsed, and
    // the kind is swapped to Print afterwards. For "print 223/1708", substr(6) drops the word and
    // its space and leaves "223/1708".
    const kywin::UiParse parsed = kywin::ParseUi(print ? "close " + action.substr(6) : action);
    // A mistyped action is recorded as a failure together with the parser's message and then
    // skipped, because the optional is empty and must not be dereferenced below.
    EXPECT_TRUE(parsed.action) << action << ": " << parsed.error;
    if (!parsed.action)
      continue;
    kywin::UiAction queued = *parsed.action;
    if (print)
      queued.kind = kywin::UiKind::Print;
    kywin::QueueUi(queued);
  }
  // Both logs are emptied just before the dialog opens, so what is taken from them afterwards
  // belongs to this run and not to an earlier case of the same test.
  kywin::ClearUiLog();
  kytyp::ClearHostCalls();
  BevelTableRun run;
  // The dialog receives the address of this pointer, so it is declared outside the block in which
  // the dialog lives. It stays null when no table is made, which is how a cancelled run ends with
  // made false.
  IKyTable* table = nullptr;
  {
    // The resource scope is built before the dialog and, as the dialog sits in a nested block, is
    // destroyed after it, so it covers the dialog's whole life, constructor and destructor
    // included.
    GearResourceScope resources;
    if (circular) {
      CdlgBevelCTable dialog(&table, calc, pinion, nullptr);
      run.result = dialog.DoModal();
    } else {
      CdlgBevelSTable dialog(&table, calc, pinion, nullptr);
      run.result = dialog.DoModal();
    }
  }
  // An action left in the queue means that the dialog closed before reaching it. Taking the
  // leftovers reports that here and also keeps them from being played into the next dialog.
  EXPECT_TRUE(kywin::TakeLeftoverUi().empty());
  for (const std::u16string& line : kywin::TakeUiLog())
    run.log += Narrowed(line) + "\n";
  run.calls = kytyp::TakeHostCalls();
  // The image is read while the table is still held, then the reference received from the dialog
  // is given up. Callers work on the image alone and have nothing to release.
  if (table) {
    run.made = kytyp::GetTableImage(table, &run.image);
    table->Release();
  }
  return run;
}

// A row past the end yields a text that no expected cell has, so a table that is too short fails
// with a readable message instead of reading out of bounds. The column is not checked and has to
// be 0 for the caption, 1 for the symbol or 2 for the value.
std::u16string BevelCell(const kytyp::TableImage& image, size_t row, size_t column) {
  return row < image.grid.cells.size() ? image.grid.cells[row][column].text : u"(no row)";
}

class BevelTableDialog : public ::testing::Test {
protected:
  // The window and host state is reset before the calculator is made. If the assertion fails, the
  // test body is skipped but TearDown still runs, hence its null check.
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    m_calc = NewBevelGeometry();
    ASSERT_NE(m_calc, nullptr);
  }
  void TearDown() override {
    if (m_calc)
      m_calc->Release();
    AfxUnlockTempMaps();
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  IKyGearCalculator* m_calc = nullptr;
};

// The state "print" shows of a radio: "disabled" and "checked" words after its caption.
bool RadioShows(const std::string& log, int id, bool enabled, bool checked) {
  // The id is enclosed by "print " and " BUTTON ", so 1710 can't match a longer number, and a
  // radio that was never printed gives false whatever state was expected.
  const std::string key = "print " + std::to_string(id) + " BUTTON ";
  const size_t at = log.find(key);
  if (at == std::string::npos)
    return false;
  // The search is cut to this radio's own line, since the lines of the other radios follow in the
  // same log and their words would otherwise count for this one.
  const std::string line = log.substr(at, log.find('\n', at) - at);
  const bool disabled = line.find(" disabled") != std::string::npos;
  const bool isChecked = line.find(" checked") != std::string::npos;
  return disabled == !enabled && isChecked == checked;
}

// Covers how displacement and measured distance decide the methods on offer, and how the method in
// force decides the rows. With x1 at 0.1 methods 0 and 1 are enabled, and method 2 as well if the
// distance is usable; the gear of a pair with x1 at 0.5 goes to methods 3 and 4, which add two
// rows for the circle's diameter and the distance. That takes the straight table from 19 rows to
// 21 and the circular one from 23 to 25.
TEST_F(BevelTableDialog, MethodsRowsAndSymbols) {
  struct MethodRow {
    std::u16string caption, symbol, value;
  };
  // The enabled flags are indexed by method number. The initial method is the one checked before
  // the user's actions, while rows and methodRows describe the table after them, so the two can
  // differ: one case opens on method 3 and builds the rows of method 4. An empty methodRows leaves
  // just the row count and the fixed rows to be compared.
  struct Case {
    const char* what;
    bool circular, pinion;
    double x1, lx1, lx2;
    std::vector<std::string> user;
    bool enabled[5];
    int initial; // the method checked when the dialog opens
    size_t rows;
    std::vector<MethodRow> methodRows;
  } cases[] = {
      {"straight pinion: the constant chord",
       false,
       true,
       0.1,
       30,
       40,
       {},
       {true, true, true, false, false},
       0,
       19,
       {{u"Constant tooth chord", u"{s{\\i ce}}", u"{2.345 {\\d 0.04|-0.085}}"},
        {u"Height to constant chord", u"{h{\\i ce}}", u"2.346"}}},
      {"straight pinion, a distance of 0.0005: method 2 disabled",
       false,
       true,
       0.1,
       0.0005,
       40,
       {},
       {true, true, false, false, false},
       0,
       19,
       {}},
      {"straight gear, the pinion displaced 0.5: everything disabled, method 3 written",
       false,
       false,
       0.5,
       30,
       40,
       {},
       {false, false, false, false, false},
       3,
       21,
       {{u"Chord on concentric circle of diameter 95.2", u"{s{\\i ye}}", u"{4.35 {\\d -0.03|-0.08}}"},
        {u"Height to chord on circle of diameter 95.2", u"{h{\\i aye}}", u"1.75"},
        {u"Diameter of concentric circle", u"{d{\\i ye}}", u"95.2"},
        {u"Distance to measured section", u"{l{\\i x}}", u"0"}}},
      {"straight gear, method 2 chosen",
       false,
       false,
       0.1,
       30,
       40,
       {"click 223/1710"},
       {true, true, true, false, false},
       0,
       19,
       {{u"Thickness of tooth by chord in measured section", u"{s{\\i x}}", u"{4 {\\d -0.02|-0.06}}"},
        {u"Tooth height to chord in measured section", u"{h{\\i ax}}", u"2"}}},
      {"circular gear, the pinion displaced 0.5: method 3 offered, method 4 chosen",
       true,
       false,
       0.5,
       30,
       12.3456,
       {"click 224/1744"},
       {false, false, false, true, true},
       3,
       25,
       {{u"Chord on concentric circle of diameter 80.1234 in measured section", u"{s{\\i nyx}}",
         u"{3.7 {\\d -0.02|-0.07}}"},
        {u"Height to chord on circle of diameter 80.1234 in measured section", u"{h{\\i ayx}}", u"1.55"},
        {u"Diameter of concentric circle", u"{d{\\i yx}}", u"80.123"},
        {u"Distance to measured section", u"{l{\\i x}}", u"12.346"}}},
      {"circular gear, no distance to the measured section: methods 2 and 4 disabled, method 3 checked",
       true,
       false,
       0.5,
       30,
       0,
       {},
       {false, false, false, true, false},
       3,
       25,
       {{u"Chord on concentric circle of diameter 96.5", u"{s{\\i ny}}", u"{4.25 {\\d -0.025|-0.065}}"},
        {u"Height to chord on circle of diameter 96.5", u"{h{\\i ay}}", u"1.6"},
        {u"Diameter of concentric circle", u"{d{\\i y}}", u"96.5"},
        {u"Distance to measured section", u"{l{\\i x}}", u"0"}}},
      {"circular pinion: the constant chord, index c",
       true,
       true,
       0.1,
       30,
       40,
       {},
       {true, true, true, false, false},
       0,
       23,
       {{u"Constant tooth chord", u"{s{\\i c}}", u"{2.5 {\\d -0.01|-0.04}}"},
        {u"Height to constant chord", u"{h{\\i c}}", u"1.4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetBevelTableValues(m_calc, c.circular, c.x1, c.lx1, c.lx2);
    const int dialog = c.circular ? 224 : 223;
    // The first index is the circular flag used as 0 or 1 and the second is the method number, so
    // the order within each list carries meaning: 1710 and 1763 are both method 2.
    const int radios[2][5] = {{1708, 1709, 1710, 1711, 1712}, {1724, 1730, 1763, 1736, 1744}};
    std::vector<std::string> actions;
    // The prints are queued ahead of the user's clicks, so the log shows the radios as the dialog
    // opened. The click on button 1 comes last and ends the run with IDOK.
    for (const int radio : radios[c.circular])
      actions.push_back("print " + std::to_string(dialog) + "/" + std::to_string(radio));
    actions.insert(actions.end(), c.user.begin(), c.user.end());
    actions.push_back("click " + std::to_string(dialog) + "/1");
    const BevelTableRun run = RunBevelTable(m_calc, c.circular, c.pinion, actions);
    ASSERT_EQ(run.result, IDOK);
    ASSERT_TRUE(run.made);
    // All five radios are compared, so besides the enabled states this proves that exactly one of
    // them is checked, even where all are disabled.
    for (int method = 0; method < 5; ++method)
      EXPECT_TRUE(RadioShows(run.log, radios[c.circular][method], c.enabled[method], method == c.initial))
          << method << "\n"
          << run.log;
    const kytyp::TableImage& image = run.image;
    ASSERT_EQ(image.grid.heights.size(), c.rows);
    // The number of general rows ahead of the method rows, 8 in the straight table and 12 in the
    // circular one.
    const size_t first = c.circular ? 12 : 8;
    for (size_t k = 0; k < c.methodRows.size(); ++k) {
      EXPECT_EQ(BevelCell(image, first + k, 0), c.methodRows[k].caption) << k;
      EXPECT_EQ(BevelCell(image, first + k, 1), c.methodRows[k].symbol) << k;
      EXPECT_EQ(BevelCell(image, first + k, 2), c.methodRows[k].value) << k;
    }
    // The rows after the method rows follow them, and the part number takes the last two.
    const size_t shaft = first + (c.rows - (c.circular ? 23 : 19)) + 2;
    EXPECT_EQ(BevelCell(image, shaft, 0), u"Angle between axes of transmission");
    EXPECT_EQ(BevelCell(image, shaft, 1), u"\\U+03A3");
    EXPECT_EQ(BevelCell(image, shaft, 2), u"90\u00B0");
    // The part number block starts two rows from the end, so the row before it, at c.rows - 3, has
    // to be the last of the ordinary rows.
    EXPECT_EQ(BevelCell(image, c.rows - 2, 0), u"Part number of adjacent gear drawing");
    EXPECT_EQ(BevelCell(image, c.rows - 3, 0), u"Outer tooth height");
  }
}

// Compares whole tables cell by cell, the straight one for the pinion and the circular one for the
// gear, so a row out of place or a value taken from the wrong wheel shows up. Seconds of an angle
// are cut off rather than rounded: 7.6 is expected as 7.
TEST_F(BevelTableDialog, FieldsAndFormats) {
  SetBevelTableValues(m_calc, false, 0.1, 30, 40);
  const BevelTableRun pinion = RunBevelTable(m_calc, false, true, {"set 223/1424 AB-123", "click 223/1"});
  ASSERT_TRUE(pinion.made);
  const kytyp::TableImage& s = pinion.image;
  // caption, symbol, value of rows 0-7 and 10-16
  const std::u16string rows[][3] = {
      {u"Outer tangent pitch", u"{m{\\i e}}", u"3"},
      {u"Number of teeth", u"z", u"20"},
      {u"Type of tooth", u"-", u"straight"},
      {u"Initial contour", u"-", u"GOST 13754-81"},
      {u"Coefficient of displacement", u"{x{\\i e}}", u"0.1"},
      {u"Coefficient of tooth thickness change", u"{x{\\i \\\\U+03C4}}", u"0.01"},
      // 0.5 rad = 28.6479 degrees = 28 degrees 38.873 minutes = 28 degrees 38 minutes 52.4 seconds
      {u"Angle of pitch cone", u"\\U+03B4", u"28\u00B038'52\""},
      {u"Degree of accuracy by GOST 1758-81", u"-", u"7-C"},
  };
  // The text builder escapes the backslash of a Greek letter's escape inside an indexed symbol.
  for (size_t r = 0; r < std::size(rows); ++r)
    for (size_t col = 0; col < 3; ++col)
      EXPECT_EQ(BevelCell(s, r, col), rows[r][col]) << r << " " << col;
  const std::u16string after[][3] = {
      {u"Angle between axes of transmission", u"\\U+03A3", u"90\u00B0"},
      {u"Average tangent pitch", u"{m{\\i m}}", u"2.553"},
      {u"Outer cone distance", u"{R{\\i e}}", u"67.082"},
      {u"Average cone distance", u"{R{\\i m}}", u"57.082"},
      {u"Average pitch diameter", u"{d{\\i m}}", u"52"},
      // 0.45 rad = 25.7831 degrees = 25 degrees 46.986 minutes = 25 degrees 46 minutes 59.2 seconds
      {u"Angle of dedendum cone", u"{\\\\U+03B4{\\i f}}", u"25\u00B046'59\""},
      {u"Outer tooth height", u"{h{\\i e}}", u"6.6"},
  };
  // The offset 10 is the 8 general rows plus the 2 method rows, whose texts MethodsRowsAndSymbols
  // compares.
  for (size_t r = 0; r < std::size(after); ++r)
    for (size_t col = 0; col < 3; ++col)
      EXPECT_EQ(BevelCell(s, 10 + r, col), after[r][col]) << r << " " << col;
  // The part number rows: both blocks merged, the number kept.
  EXPECT_EQ(BevelCell(s, 17, 0), u"Part number of adjacent gear drawing");
  EXPECT_EQ(BevelCell(s, 17, 1), u"AB-123");
  // The first block joins the caption cells of rows 17 and 18, the second joins the symbol and
  // value columns over the same rows. The number is therefore read from column 1, the top left
  // cell of its block. The count is asserted because the indexing below depends on it.
  ASSERT_EQ(s.grid.merges.size(), 2u);
  EXPECT_EQ(s.grid.merges[0].left, 0);
  EXPECT_EQ(s.grid.merges[0].top, 17);
  EXPECT_EQ(s.grid.merges[0].right, 0);
  EXPECT_EQ(s.grid.merges[0].bottom, 18);
  EXPECT_EQ(s.grid.merges[1].left, 1);
  EXPECT_EQ(s.grid.merges[1].top, 17);
  EXPECT_EQ(s.grid.merges[1].right, 2);
  EXPECT_EQ(s.grid.merges[1].bottom, 18);

  // The circular table: the rows of its own, for the gear, and an empty part number.
  SetBevelTableValues(m_calc, true, 0.1, 30, 40);
  // The part number field is left untouched here, and the tooth direction chosen in the list is
  // expected in row 5.
  const BevelTableRun gear = RunBevelTable(m_calc, true, false, {"select 224/1721 left", "click 224/1"});
  ASSERT_TRUE(gear.made);
  const kytyp::TableImage& c = gear.image;
  const std::u16string circular[][3] = {
      {u"Average normal pitch", u"{m{\\i n}}", u"2.75"},
      {u"Number of teeth", u"z", u"40"},
      {u"Type of tooth", u"-", u"Circular"},
      {u"Axial form of tooth by GOST 19325-81", u"-", u"II"},
      {u"Average angle of tooth inclination", u"{\\\\U+03B2{\\i n}}", u"35\u00B0"},
      {u"Direction of tooth line", u"-", u"left"},
      {u"Initial contour", u"-", u"GOST 16202-81"},
      {u"Coefficient of displacement", u"{x{\\i n}}", u"-0.1"},
      {u"Coefficient of tooth thickness change", u"{x{\\i \\\\U+03C4}}", u"-0.01"},
      // 1.0707963 rad = 61.35211 degrees = 61 degrees 21.127 minutes = 61 degrees 21 minutes 7.6 seconds
      {u"Angle of pitch cone", u"\\U+03B4", u"61\u00B021'7\""},
      {u"Nominal diameter of tooth-cutting head", u"{d{\\i 0}}", u"100"},
      {u"Degree of accuracy by GOST 1758-81", u"-", u"7-C"},
  };
  for (size_t r = 0; r < std::size(circular); ++r)
    for (size_t col = 0; col < 3; ++col)
      EXPECT_EQ(BevelCell(c, r, col), circular[r][col]) << r << " " << col;
  // Row 12 is the gear's method 0 chord: 2.6 from id 106 with the deviations from 140 and 141, not
  // the pinion's 2.5.
  EXPECT_EQ(BevelCell(c, 12, 2), u"{2.6 {\\d -0.015|-0.045}}");
  EXPECT_EQ(BevelCell(c, 15, 1), u"{m{\\i te}}");
  EXPECT_EQ(BevelCell(c, 15, 2), u"3.2");
  EXPECT_EQ(BevelCell(c, 17, 1), u"R");
  EXPECT_EQ(BevelCell(c, 18, 1), u"d");
  EXPECT_EQ(BevelCell(c, 18, 2), u"104.001");
  EXPECT_EQ(BevelCell(c, 20, 2), u"6.3");
  EXPECT_EQ(BevelCell(c, 21, 0), u"Part number of adjacent gear drawing");
  // With no number entered the cell stays empty, yet both blocks are still merged.
  EXPECT_EQ(BevelCell(c, 21, 1), u"");
  EXPECT_EQ(c.grid.merges.size(), 2u);
}

TEST_F(BevelTableDialog, CellFormatsAndMainLines) {
  struct Case {
    const char* what;
    bool circular;
    std::string user;
    size_t rows, firstMethodRow, methodRows;
    bool methodFormats;
  } cases[] = {
      {"straight, method 0", false, "", 19, 8, 2, true},
      {"straight, method 2: no format on its rows", false, "click 223/1710", 19, 8, 2, false},
      {"circular, method 2", true, "click 224/1763", 23, 12, 2, true},
      {"circular gear, method 4", true, "click 224/1744", 25, 12, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Four method rows occur with methods 3 and 4, which need the strongly displaced pair and the
    // gear, so methodRows also selects x1 here and the wheel in the run below.
    SetBevelTableValues(m_calc, c.circular, c.methodRows == 4 ? 0.5 : 0.1, 30, 40);
    std::vector<std::string> actions;
    if (!c.user.empty())
      actions.push_back(c.user);
    actions.push_back(c.circular ? "click 224/1" : "click 223/1");
    const BevelTableRun run = RunBevelTable(m_calc, c.circular, c.methodRows != 4, actions);
    ASSERT_TRUE(run.made);
    ASSERT_EQ(run.image.grid.heights.size(), c.rows);
    std::vector<std::pair<int, int>> formats; // (row, format) of every format call
    // Formats are checked through the recorded calls, whose three arguments are row, column and
    // format. Format 1 belongs to column 1, where the part number stands, and the other format to
    // the captions in column 0.
    for (const kytyp::HostCall& call : run.calls)
      if (call.call == "IKyTable::setCellFormat") {
        ASSERT_EQ(call.args.size(), 3u);
        const int row = std::stoi(Narrowed(call.args[0]));
        const int column = std::stoi(Narrowed(call.args[1]));
        const int format = std::stoi(Narrowed(call.args[2]));
        EXPECT_EQ(column, format == 1 ? 1 : 0) << row;
        formats.emplace_back(row, format);
      }
    // For the straight table with method 0 this gives format 0 on rows 0 to 9 and format 1 on row
    // 17; with method 2 the first part stops at row 7. Both lists are sorted, so the order of the
    // calls is free, but a missing, extra or repeated call still makes them differ.
    std::vector<std::pair<int, int>> expected;
    const int part = static_cast<int>(c.rows) - 2;
    for (size_t r = 0; r < c.firstMethodRow + (c.methodFormats ? c.methodRows : 0); ++r)
      expected.emplace_back(static_cast<int>(r), 0);
    expected.emplace_back(part, 1);
    std::sort(formats.begin(), formats.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(formats, expected);

    // Main lines (metric A 1011 in the stand-in's standard): on top of row 0, under the last
    // general row, on top of the shaft angle row and under the last row.
    const size_t shaft = c.firstMethodRow + c.methodRows;
    // Border index 1 is the top of a cell and 3 its bottom, and a last digit of 1 marks a main
    // line, 2 any other. In the straight table the main lines are the top of rows 0 and 10 and the
    // bottom of rows 7 and 18. The line between rows 7 and 8 is expected on row 7 alone, so the
    // top of row 8 reads 2.
    for (size_t r = 0; r < c.rows; ++r)
      for (size_t col = 0; col < 3; ++col) {
        const auto& cell = run.image.grid.cells[r][col];
        EXPECT_EQ(cell.borderA[1] % 10, r == 0 || r == shaft ? 1 : 2) << r << " " << col;
        EXPECT_EQ(cell.borderA[3] % 10, r == c.firstMethodRow - 1 || r == c.rows - 1 ? 1 : 2) << r << " " << col;
      }
  }
}

// A value that is undefined or not a number becomes a dash in its own place: the chord keeps its
// 4.1 and its lower deviation when just the upper one is missing. The overrides follow
// SetBevelTableValues, which would otherwise write over them.
TEST_F(BevelTableDialog, UndefinedValuesAndCancel) {
  SetBevelTableValues(m_calc, false, 0.1, 30, 40);
  m_calc->setValue(KYRVariant(KYRCLC_UNDEFINED), 64); // the gear's upper deviation of method 0
  m_calc->setValue(KYRVariant(std::nan("")), 41);     // its height, no number
  m_calc->setValue(KYRVariant(KYRCLC_UNDEFINED), 10); // its pitch cone angle
  const BevelTableRun run = RunBevelTable(m_calc, false, false, {"click 223/1"});
  ASSERT_TRUE(run.made);
  EXPECT_EQ(BevelCell(run.image, 8, 2), u"{4.1 {\\d -|-0.1}}");
  EXPECT_EQ(BevelCell(run.image, 9, 2), u"-");
  EXPECT_EQ(BevelCell(run.image, 6, 2), u"-");
  // Button 2 cancels: the result is IDCANCEL and the caller's table pointer stays null.
  const BevelTableRun cancelled = RunBevelTable(m_calc, false, true, {"click 223/2"});
  EXPECT_EQ(cancelled.result, IDCANCEL);
  EXPECT_FALSE(cancelled.made);
}

TEST(BevelTableFormats, ThreeDecimalsHalfUpAndAngles) {
  // Halves go up, so 0.0005 becomes 0.001, and a small negative value gives 0 without a minus
  // sign. For 1234.5678 the three decimals would give 1234.568, which six significant digits then
  // shorten to 1234.57.
  struct Case {
    double value;
    std::u16string text;
  } cases[] = {{2.34549, u"2.345"},      {2.3455, u"2.346"},      {0.0005, u"0.001"},
               {-0.0004, u"0"},          {1234.5678, u"1234.57"}, // "%g" keeps six digits
               {KYRCLC_UNDEFINED, u"-"}, {std::nan(""), u"-"}};
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(BevelThreeDecimalText(c.value))), c.text) << c.value;
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(BevelAngleText(0.5))), u"28\u00B038'52\"");
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(BevelAngleText(KYRCLC_UNDEFINED))), u"-");
}

} // namespace
