// The wizard's parameter rows: which rows the flags select, in which order, and the value
// each shows, checked against the texts and "%g" forms worked out by hand.

#include "DuctoraModule.h"
#include "RouteTypes/RouteTypes.h"
#include "resource.h"

#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test runs with ModuleInstance set to the handle of the running program and with the kywin
// state reset. The old handle goes back in TearDown, so the changed global does not outlive the
// test.
class ParamRows : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    // Must come before the assignment below, because TearDown restores the global from this copy.
    saved = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
  }
  void TearDown() override {
    ModuleInstance = saved;
    kywin::ResetAll();
  }

  // Flattens the returned rows into standard pairs of caption id and text, so that one EXPECT_EQ
  // checks ids, texts, row count and order together. The defaults stand for a header without flags
  // and the caption "Route 1".
  static std::vector<std::pair<UINT, std::u16string>> Rows(const PipelineSettings& settings, DWORD headerFlags = 0,
                                                           const WCHAR* caption = u"Route 1") {
    std::vector<std::pair<UINT, std::u16string>> rows;
    const auto got = GetPipelineParamRows(settings, headerFlags, caption);
    for (int i = 0; i < got.GetSize(); ++i)
      rows.emplace_back(got.GetData()[i].nCaption,
                        std::u16string(static_cast<const WCHAR*>(got.GetData()[i].strValue)));
    return rows;
  }

  HINSTANCE saved = nullptr;
};

TEST_F(ParamRows, FlagsSelectRowsInTheWizardsOrderWhateverTheBitOrder) {
  PipelineSettings settings;
  settings.m_nMaking = 2;
  settings.m_dDiameter = 20.5;
  // The same four flags, given in two orders.
  for (DWORD flags : {0x1u | 0x40u | 0x10000u | 0x20000u, 0x20000u | 0x10000u | 0x40u | 0x1u}) {
    settings.m_dwParamFlags = flags;
    const std::vector<std::pair<UINT, std::u16string>> expected = {
        {57873, u"Route 1"}, {57798, u"Pressed"}, {57756, u"20.5"}, {59953, u"No"}};
    EXPECT_EQ(Rows(settings), expected);
  }
  settings.m_dwParamFlags = 0x20000;
  // The value of row 59953 comes from the header flags, not from the settings: 0x1000 turns it
  // into "Yes", while the default of 0 above gives "No".
  EXPECT_EQ(Rows(settings, 0x1000), (std::vector<std::pair<UINT, std::u16string>>{{59953, u"Yes"}}));
  settings.m_dwParamFlags = 0;
  EXPECT_TRUE(Rows(settings).empty());
}

TEST_F(ParamRows, AllRowsInOrderWithTheirValues) {
  PipelineSettings settings;
  // Eighteen bits are set but seventeen rows are expected, so not every bit has a row of its own.
  // The row order is not the bit order either: the series row (0x4000) comes before the
  // environment row (0x80).
  settings.m_dwParamFlags = 0x3FFFF;
  settings.m_nMaking = 5;
  settings.m_nSeries = 4;
  settings.m_referencePipe.m_dPassage = 12.25;
  settings.m_dDiameter = 0.1;
  settings.m_dWall = 1.5;
  settings.m_dMinBendRadius = 40;
  // One million has the decimal exponent 6, which reaches the precision of "%g", so it turns
  // scientific; 100000 below has exponent 5 and stays plain. 1234567 is also rounded to six
  // digits, giving 1.23457e+06.
  settings.m_dMinStraight = 1e6;
  settings.m_dMinPipeLength = 100000;
  settings.m_dMaxPipeLength = 1234567;
  settings.m_nEnvironment = 2;
  settings.m_nNippleShape = 1;
  settings.m_nMounting = 2;
  settings.m_nGroup = 3;
  // Feeds two rows: 57833 shows the list text for 2, and 57849 shows the bare number.
  settings.m_nDesign = 2;
  const std::vector<std::pair<UINT, std::u16string>> expected = {
      {57873, u"R"},
      {57798, u"Hot-shaped"},
      {57847, u"Rolled thread"},
      {57850, u"12.25"},
      {57756, u"0.1"},
      {57757, u"1.5"},
      {57758, u"40"},
      {57759, u"1e+06"}, // "%g" keeps six significant digits
      {57760, u"100000"},
      {57761, u"1.23457e+06"},
      {59953, u"No"},
      {57799, u"Not aggressive"},
      {57808, u"Spherical"},
      {57830, u"Radial"},
      {57831, u"3"},
      {57833, u"2 - With groove for rubber ring"},
      {57849, u"2"},
  };
  EXPECT_EQ(Rows(settings, 0, u"R"), expected);
}

TEST_F(ParamRows, AValueOutsideItsListShowsAnEmptyCell) {
  // Each case sets a single flag and a single field. The lists count from 1, so 0 and -1 fall
  // outside them just as a number past the end does: making 5 has a text in the test above, 6 has
  // none.
  struct Case {
    const char* field;
    DWORD flag;
    std::function<void(PipelineSettings&, int)> set;
    int value;
    std::u16string shown;
  } cases[] = {
      {"making", 0x40, [](PipelineSettings& s, int v) { s.m_nMaking = v; }, 6, u""},
      {"making", 0x40, [](PipelineSettings& s, int v) { s.m_nMaking = v; }, 0, u""},
      {"making", 0x40, [](PipelineSettings& s, int v) { s.m_nMaking = v; }, 1, u"Drawn or cold-rolled"},
      {"series", 0x4000, [](PipelineSettings& s, int v) { s.m_nSeries = v; }, 5, u""},
      {"series", 0x4000, [](PipelineSettings& s, int v) { s.m_nSeries = v; }, 3, u"Forced"},
      {"environment", 0x80, [](PipelineSettings& s, int v) { s.m_nEnvironment = v; }, 3, u""},
      {"nipple", 0x100, [](PipelineSettings& s, int v) { s.m_nNippleShape = v; }, 2, u"Half-Spherical"},
      {"nipple", 0x100, [](PipelineSettings& s, int v) { s.m_nNippleShape = v; }, -1, u""},
      {"mounting", 0x400, [](PipelineSettings& s, int v) { s.m_nMounting = v; }, 1, u"Axial"},
      {"group", 0x800, [](PipelineSettings& s, int v) { s.m_nGroup = v; }, 4, u""},
      {"group", 0x800, [](PipelineSettings& s, int v) { s.m_nGroup = v; }, 1, u"1"},
      {"conic", 0x1000, [](PipelineSettings& s, int v) { s.m_nDesign = v; }, 1, u"1 - No groove for rubber ring"},
      {"conic", 0x1000, [](PipelineSettings& s, int v) { s.m_nDesign = v; }, 3, u""},
      {"design", 0x2000, [](PipelineSettings& s, int v) { s.m_nDesign = v; }, 0, u""},
  };
  for (const Case& c : cases) {
    // Fresh settings for each case, so a value set by an earlier case cannot show up in this one.
    PipelineSettings settings;
    settings.m_dwParamFlags = c.flag;
    c.set(settings, c.value);
    const auto rows = Rows(settings);
    // An unknown value empties the cell but keeps the row. The check is fatal because rows[0]
    // below needs an element.
    ASSERT_EQ(rows.size(), 1u) << c.field;
    EXPECT_EQ(rows[0].second, c.shown) << c.field << " " << c.value;
  }
}

} // namespace
