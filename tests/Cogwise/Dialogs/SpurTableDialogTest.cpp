// The spur gear table dialog (171) on a validation analysis whose values the test sets: what the
// fields show, the groups of the control methods, the "Add" mark, and the rows, symbols, values
// and main lines of the table it builds.
#include "Dialogs/GearDialogBase.h"
#include "SpurGear/KySpurGearTest.h"
#include "GearTable/SpurTableDialog.h"

#include <KyTableHost.h>
#include <KyTypHost.h>
#include <kycalcundefined.h>
#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct SpurTableRun {
  INT_PTR result = 0;
  bool made = false;
  kytyp::TableImage image;
};

IKyGearCalculator* NewSpurTestAnalysis() {
  IUnknown* object = nullptr;
  if (CKySpurGearTest::CreateInstance(&object) != S_OK)
    return nullptr;
  IKyGearCalculator* calc = nullptr;
  object->QueryInterface(IID_IKyGearCalculator, reinterpret_cast<void**>(&calc));
  object->Release();
  return calc;
}

// A pinion/gear analysis: module 2.5, helix 15 degrees, z 20/41, x 0.1/-0.1, d 51.76/106.1, the
// three methods' values with deviations, and the recommended flags given.
void SetSpurTableValues(IKyGearCalculator* calc, bool chord, bool normal, bool rollers) {
  const std::pair<int, double> values[] = {
      {232, 2.5},     {166, 15 * 3.14159265358979323846 / 180},
      {230, 20},      {231, 41},
      {176, 0.1},     {177, -0.1},
      {69, 51.76},    {70, 106.1},
      {336, chord},   {337, chord},
      {320, 3.47},    {321, 3.52},
      {372, -0.12},   {373, -0.05},
      {322, 1.87},    {333, 1.9},
      {352, normal},  {353, normal},
      {348, 19.2},    {349, 42.5},
      {376, -0.2},    {377, -0.1},
      {380, 19.25},   {381, 42.6},
      {382, -0.18},   {383, -0.09},
      {363, rollers}, {364, rollers},
      {367, 56.3},    {368, 110.9},
      {386, -0.3},    {387, -0.15},
      {358, 4.5},     {371, 4.5},
      {314, 3.93},    {315, 3.85},
      {374, -0.12},   {375, -0.05},
      {378, -0.2},    {379, -0.1},
      {384, -0.18},   {385, -0.09},
      {388, -0.3},    {389, -0.15},
  };
  for (const auto& [id, value] : values)
    calc->setValue(KYRVariant(value), id);
}

SpurTableRun RunSpurTable(IKyGearCalculator* calc, bool pinion, const std::vector<std::string>& actions) {
  for (const std::string& action : actions) {
    const kywin::UiParse parsed = kywin::ParseUi(action);
    EXPECT_TRUE(parsed.action) << action << ": " << parsed.error;
    if (parsed.action)
      kywin::QueueUi(*parsed.action);
  }
  SpurTableRun run;
  IKyTable* table = nullptr;
  {
    GearResourceScope resources;
    CdlgSpurTable dialog(&table, calc, pinion, nullptr);
    run.result = dialog.DoModal();
  }
  EXPECT_TRUE(kywin::TakeLeftoverUi().empty());
  if (table) {
    run.made = kytyp::GetTableImage(table, &run.image);
    table->Release();
  }
  return run;
}

std::u16string CellOf(const kytyp::TableImage& image, size_t row, size_t column) {
  return row < image.grid.cells.size() ? image.grid.cells[row][column].text : u"(no row)";
}

class SpurTableDialog : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    m_calc = NewSpurTestAnalysis();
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

TEST_F(SpurTableDialog, RowsOfEachMethod) {
  struct Case {
    const char* what;
    bool chord, normal, rollers;
    bool pinion;
    std::vector<std::string> user;
    size_t rows;
    std::vector<std::pair<std::u16string, std::u16string>> controlRows; // symbol, value from row 7
    size_t lastControl;
  } cases[] = {
      {"rollers only, pinion",
       false,
       false,
       true,
       true,
       {},
       11,
       {{u"M", u"{56.3 {\\d -0.15|-0.3}}"}, {u"D", u"4.5"}},
       8},
      {"rollers only, without the optional row", false, false, true, true, {"cell 171/1699 0 3"}, 10, {}, 8},
      {"the constant chord, gear",
       true,
       true,
       true,
       false,
       {},
       11,
       {{u"{s{\\i c}}", u"{3.52 {\\d -0.05|-0.12}}"}, {u"{h{\\i c}}", u"1.9"}},
       8},
      {"the mean common normal",
       true,
       true,
       true,
       true,
       {"click 171/1415"},
       10,
       {{u"{W{\\i m}}", u"{19.25 {\\d -0.09|-0.18}}"}},
       7},
      {"the common normal", false, true, false, true, {"click 171/1430"}, 10, {{u"W", u"{19.2 {\\d -0.1|-0.2}}"}}, 7},
      {"none recommended: rollers checked though disabled, every value \"-\"",
       false,
       false,
       false,
       true,
       {},
       11,
       {{u"M", u"{- {\\d -|-}}"}, {u"D", u"-"}},
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSpurTableValues(m_calc, c.chord, c.normal, c.rollers);
    std::vector<std::string> actions = c.user;
    actions.push_back("click 171/1");
    const SpurTableRun run = RunSpurTable(m_calc, c.pinion, actions);
    ASSERT_EQ(run.result, IDOK);
    ASSERT_TRUE(run.made);
    const kytyp::TableImage& image = run.image;
    ASSERT_EQ(image.grid.heights.size(), c.rows);
    const std::u16string fixed[7][2] = {{u"Pitch", u"m"},
                                        {u"Number of teeth", u"z"},
                                        {u"Tooth number of inclination", u"\\U+03B2"},
                                        {u"Direction of tooth line", u"-"},
                                        {u"Normal initial contour", u"-"},
                                        {u"Coefficient of displacement", u"x"},
                                        {u"Degree of accuracy GOST 1643-81", u"-"}};
    for (size_t r = 0; r < 7; ++r) {
      EXPECT_EQ(CellOf(image, r, 0), fixed[r][0]);
      EXPECT_EQ(CellOf(image, r, 1), fixed[r][1]);
    }
    EXPECT_EQ(CellOf(image, 0, 2), u"2.5");
    EXPECT_EQ(CellOf(image, 1, 2), c.pinion ? u"20" : u"41");
    EXPECT_EQ(CellOf(image, 2, 2), u"15"); // 15 degrees, from radians
    EXPECT_EQ(CellOf(image, 3, 2), u"");   // no direction chosen
    EXPECT_EQ(CellOf(image, 4, 2), u"GOST 13755-81");
    EXPECT_EQ(CellOf(image, 5, 2), c.pinion ? u"0.1" : u"-0.1");
    for (size_t k = 0; k < c.controlRows.size(); ++k) {
      EXPECT_EQ(CellOf(image, 7 + k, 1), c.controlRows[k].first);
      EXPECT_EQ(CellOf(image, 7 + k, 2), c.controlRows[k].second);
    }
    EXPECT_EQ(CellOf(image, c.lastControl + 1, 0), u"Pitch diameter");
    EXPECT_EQ(CellOf(image, c.lastControl + 1, 2), c.pinion ? u"51.76" : u"106.1");
    const bool optional = c.rows == c.lastControl + 3;
    if (optional) {
      EXPECT_EQ(CellOf(image, c.rows - 1, 1), u"");
      EXPECT_EQ(CellOf(image, c.rows - 1, 2), c.pinion ? u"3.93" : u"3.85");
      EXPECT_FALSE(CellOf(image, c.rows - 1, 0).empty());
    }
    // Main lines: on top of row 0, under row 6, the last control row and the last row.
    for (size_t r = 0; r < c.rows; ++r) {
      const bool under = r == 6 || r == c.lastControl || r == c.rows - 1;
      for (size_t col = 0; col < 3; ++col) {
        EXPECT_EQ(image.grid.cells[r][col].borderA[3] % 10, under ? 1 : 2) << r << " " << col;
        EXPECT_EQ(image.grid.cells[r][col].borderA[1] % 10, r == 0 ? 1 : 2) << r << " " << col;
      }
    }
  }
}

TEST_F(SpurTableDialog, UndefinedValuesTheDirectionAndTheAddMark) {
  SetSpurTableValues(m_calc, false, false, true);
  m_calc->setValue(KYRVariant(KYRCLC_UNDEFINED), 387); // an undefined deviation
  m_calc->setValue(KYRVariant(std::nan("")), 70);      // a pitch diameter that is no number
  const SpurTableRun run =
      RunSpurTable(m_calc, false, {"cell 171/1699 0 3", "cell 171/1699 0 3", "select 171/1423 left", "click 171/1"});
  ASSERT_EQ(run.result, IDOK);
  ASSERT_TRUE(run.made);
  EXPECT_EQ(run.image.grid.heights.size(), 11u); // "Add" twice: the row is back
  EXPECT_EQ(CellOf(run.image, 3, 2), u"left");
  EXPECT_EQ(CellOf(run.image, 7, 2), u"{110.9 {\\d -0.15|-0.3}}");
  EXPECT_EQ(CellOf(run.image, 9, 2), u"-");
  SetSpurTableValues(m_calc, false, false, true);
  const SpurTableRun pinion = RunSpurTable(m_calc, true, {"click 171/1"});
  m_calc->setValue(KYRVariant(KYRCLC_UNDEFINED), 387);
  const SpurTableRun undefined = RunSpurTable(m_calc, true, {"click 171/1"});
  EXPECT_EQ(CellOf(pinion.image, 7, 2), u"{56.3 {\\d -0.15|-0.3}}");
  EXPECT_EQ(CellOf(undefined.image, 7, 2), u"{56.3 {\\d -|-0.3}}");
}

TEST_F(SpurTableDialog, CancelBuildsNothing) {
  SetSpurTableValues(m_calc, true, false, false);
  const SpurTableRun run = RunSpurTable(m_calc, true, {"click 171/2"});
  EXPECT_EQ(run.result, IDCANCEL);
  EXPECT_FALSE(run.made);
}

} // namespace
