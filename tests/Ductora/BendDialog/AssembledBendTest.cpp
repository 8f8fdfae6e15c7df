// The assembled bend dialog's record work without a window. Expected values are worked out by
// hand: a mitre section between two cut lines at angles a and b from the centre, with its
// inner side line at distance R − D/2 from the centre and both cuts making the same angle c
// with the section's normal, has the inner length 2·(R − D/2)·tan c.
#include "RouteTools/AssembledBendDialog.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
double Rad(double degrees) { return degrees * kPi / 180.0; }
double Deg(double radians) { return radians * 180.0 / kPi; }

// The element and each of its children are registered under this one id, which is what ties the
// bend names to the element.
constexpr ULONGLONG kStandardId = 0x49B23509CB5DFBA9ull;

std::u16string U16(const KyrStringW& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

// Copies the row ids while the array still lives, so the result can be compared, order included,
// with a plain list.
std::vector<int> Rows(const AssembledBendDialog& dialog) {
  KyrIntArray rows;
  dialog.GetRows(rows);
  return std::vector<int>(rows.GetData(), rows.GetData() + rows.GetSize());
}

// The standard bends element and its children.
void StandardBends(const std::vector<std::u16string>& names) {
  // A failed ASSERT returns from this helper only; the calling test runs on with an incomplete
  // database.
  ASSERT_TRUE(kytyp::AddDbFolder(u"KYR System", u"System", 0));
  kytyp::DbElementImage element;
  element.id = kStandardId;
  element.folder = u"KYR System";
  element.name = u"Standard bends";
  ASSERT_TRUE(kytyp::AddDbElement(element));
  // Children are added in the order given, and the tests' table indices count the accepted names
  // in that same order.
  for (const std::u16string& name : names)
    ASSERT_TRUE(kytyp::AddDbItem({kStandardId, name, 8, 8}));
}

// D 57, s 3, R 85.5, Θ 90°, the radius limits 57 and 900, the route's tube 57/3.
AssembledBendRecord Record(int type, int sections) {
  // Trims and section geometry are left unset here; SetRecord with true is expected to fill them
  // in. A section count of -1 leaves the count of a standard bend to the dialog.
  AssembledBendRecord r;
  r.m_nValue = type;
  r.m_dValues[kBendD] = 57;
  r.m_dValues[kBendWall] = 3;
  r.m_dValues[kBendRadius] = 85.5;
  r.m_dValues[kBendAngle] = kPi / 2;
  r.m_nSections = sections;
  SetBendLimit(r, kBendMinRadius, 57);
  SetBendLimit(r, kBendMaxRadius, 900);
  SetBendLimit(r, kBendTubeDiameter, 57);
  SetBendLimit(r, kBendTubeWall, 3);
  return r;
}

// The fixture builds no dialog by itself, so a test has to call Make or assign one before it uses
// R, Phi, Length or Trim.
class BendDialog : public ::testing::Test {
protected:
  // Clears the window and database fakes, so that standard bends added by one test don't show up
  // in the next. Tests that need them add them before they construct a dialog.
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
  // Gives access to the dialog's live record. A test that compares before and after must copy it
  // first, and nothing taken from it by reference may be used once Make has replaced the dialog.
  const AssembledBendRecord& R() const { return dialog->Record(); }
  double Phi(int i) const { return Deg(R().m_sections[i].m_dValues[kSectionAngle]); }
  double Length(int i) const { return R().m_sections[i].m_dValues[kSectionLength]; }
  // Relies on the slot of the second trim directly following that of the first.
  double Trim(int i) const { return Deg(R().m_dValues[kBendTrim1 + i]); }
  // A new dialog on each call keeps fixed flags, the chosen standard and the search count of an
  // earlier case out of the next one.
  void Make(int type, int sections) {
    dialog = std::make_unique<AssembledBendDialog>();
    dialog->SetRecord(Record(type, sections), true);
  }
  std::unique_ptr<AssembledBendDialog> dialog;
};

// ---------------------------------------------------------------------------------
// Reset of the sections

struct ResetCase {
  // Angles are in degrees. One trim value serves both tubes, and one angle and length serve all
  // sections, since the reset layout is symmetrical.
  int sections;
  double trim, phi, length;
};

// With Θ = 90° and N = 3, c is 22.5°: three sections of 22.5° and two trims of 11.25° add up to
// 90°. The factor 57 in the lengths is R − D/2 = 85.5 − 28.5, and the tangent takes half the
// section angle.
TEST_F(BendDialog, CustomBendResetByCount) {
  // c = Θ/(N + 1), trims c/2; for one section the trims are Θ/4 and φ Θ/2.
  const ResetCase cases[] = {
      {2, 15, 30, 2 * 57 * std::tan(Rad(15))},         // 30.5462
      {3, 11.25, 22.5, 2 * 57 * std::tan(Rad(11.25))}, // 22.6760
      {1, 22.5, 45, 2 * 57 * std::tan(Rad(22.5))},     // 47.2203
      {4, 9, 18, 2 * 57 * std::tan(Rad(9))},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.sections);
    Make(2, c.sections);
    ASSERT_EQ(R().m_sections.GetSize(), c.sections);
    EXPECT_NEAR(Trim(0), c.trim, 1e-9);
    EXPECT_NEAR(Trim(1), c.trim, 1e-9);
    for (int i = 0; i < c.sections; ++i) {
      EXPECT_NEAR(Phi(i), c.phi, 1e-9);
      EXPECT_NEAR(Length(i), c.length, 1e-4);
      // The shortest case, four sections, gives 114·tan 9° = 18.06, still well above three wall
      // thicknesses, which are 9 here.
      EXPECT_TRUE(IsSectionLengthValid(R().m_sections[i]));
      EXPECT_TRUE(IsSectionJointValid(R().m_sections[i]));
    }
    EXPECT_TRUE(dialog->AllValid());
    EXPECT_EQ(U16(R().m_strName), u"Bend 57x3");
  }
  // The same lengths again as plain decimals, so the check doesn't rest on the table's formula
  // alone.
  Make(2, 2);
  EXPECT_NEAR(Length(0), 30.5462, 1e-4);
  Make(2, 3);
  EXPECT_NEAR(Length(1), 22.6760, 1e-4);
  Make(2, 1);
  EXPECT_NEAR(Length(0), 47.2203, 1e-4);
}

TEST_F(BendDialog, TwoSectionGeometryPoints) {
  Make(2, 2);
  // Section 1's inner line is the axis through A = (R, R·tan 15°) along u(120°), moved
  // D/2 towards the centre; it meets the cut lines at 15° and 45° at distance
  // (R − D/2)/cos 15° from the centre.
  const double inner = 57 / std::cos(Rad(15));
  // The outer side line runs at R + D/2 = 85.5 + 28.5 = 114 and meets the same cut lines, hence
  // the same division by cos 15°.
  const double outer = 114 / std::cos(Rad(15));
  const BendSection& first = R().m_sections[0];
  EXPECT_NEAR(first.m_points[kInnerStart].x, inner * std::cos(Rad(15)), 1e-9);
  EXPECT_NEAR(first.m_points[kInnerStart].y, inner * std::sin(Rad(15)), 1e-9);
  EXPECT_NEAR(first.m_points[kInnerEnd].x, inner * std::cos(Rad(45)), 1e-9);
  EXPECT_NEAR(first.m_points[kOuterEnd].y, outer * std::sin(Rad(45)), 1e-9);
  // The second section starts where the first ends.
  const BendSection& second = R().m_sections[1];
  // Both sections share the cut at 45°, so the corners must coincide; a difference would leave a
  // gap or an overlap in the bend.
  EXPECT_NEAR(second.m_points[kOuterStart].x, first.m_points[kOuterEnd].x, 1e-9);
  EXPECT_NEAR(second.m_points[kOuterStart].y, first.m_points[kOuterEnd].y, 1e-9);
  // The last cut lies at 15 + 30 + 30 = 75°, which leaves 15° for the second tube's trim.
  EXPECT_NEAR(second.m_points[kInnerEnd].x, inner * std::cos(Rad(75)), 1e-9);
}

TEST_F(BendDialog, TrimmingOfTubes) {
  Make(3, 0);
  EXPECT_EQ(R().m_nSections, 0);
  EXPECT_EQ(R().m_sections.GetSize(), 0);
  // Without sections the two tubes meet in a single mitre, and each takes half of the 90°.
  EXPECT_NEAR(Trim(0), 45, 1e-9);
  EXPECT_NEAR(Trim(1), 45, 1e-9);
  EXPECT_EQ(Rows(*dialog), (std::vector<int>{2, 3, 7, 8, 9}));
  EXPECT_TRUE(dialog->IsRowReadOnly(kRowTrim1));
  EXPECT_TRUE(dialog->IsRowReadOnly(kRowTrim2));
  EXPECT_TRUE(dialog->IsRowReadOnly(kRowCount));
  EXPECT_TRUE(dialog->AllValid());
  // Even with sizes that fail every check a bend without sections stays valid.
  AssembledBendRecord bad = Record(3, 0);
  // A tube of 20 fits inside the bend's bore of 51, which fails the tube match for a bend with
  // sections, and an upper radius limit of 10 lies below the lower one of 57.
  SetBendLimit(bad, kBendTubeDiameter, 20);
  SetBendLimit(bad, kBendMaxRadius, 10);
  dialog->SetRecord(bad, true);
  EXPECT_TRUE(dialog->AllValid());
}

TEST_F(BendDialog, TrimmingRecordWithSectionsKeepsThem) {
  // A record of type 3 that arrives with sections keeps them and shows them read-only.
  Make(2, 2);
  // A copy is needed, because the dialog is about to overwrite the record it came from.
  AssembledBendRecord r = R();
  r.m_nValue = 3;
  dialog->SetRecord(r, true);
  ASSERT_EQ(R().m_sections.GetSize(), 2);
  EXPECT_NEAR(Phi(0), 30, 1e-9);
  EXPECT_NEAR(Length(1), 30.5462, 1e-4);
  EXPECT_EQ(Rows(*dialog), (std::vector<int>{2, 3, 7, 8, 14, 15, 9, 10, 11, 1}));
  EXPECT_TRUE(dialog->IsRowReadOnly(kRowSectionAngle1));
  // A read-only row refuses both the edit and the switch of its fixed flag, and reports this by
  // returning false.
  EXPECT_FALSE(dialog->ApplyEdit(kRowSectionAngle1, u"20"));
  EXPECT_FALSE(dialog->ToggleFixed(kRowSectionAngle1));
}

TEST_F(BendDialog, RowOrderByTypeAndCount) {
  // Type 1 needs a standard bend for 90° in the database; without one the dialog falls back to
  // type 3 and the type 1 case below would show other rows.
  StandardBends({u"std90x2"});
  struct Case {
    int type, sections;
    std::vector<int> rows;
  };
  // The ids from 14 and those from 10 each run on by one per section, and row 1 closes the list
  // only from two sections on. Type 1 lacks rows 8 and 9, which the other types show.
  const Case cases[] = {
      {2, 2, {2, 3, 7, 6, 4, 5, 8, 14, 15, 9, 10, 11, 1}},
      {2, 1, {2, 3, 7, 6, 4, 5, 8, 14, 9, 10}},
      {2, 4, {2, 3, 7, 6, 4, 5, 8, 14, 15, 16, 17, 9, 10, 11, 12, 13, 1}},
      {1, 2, {2, 3, 7, 6, 4, 5, 14, 15, 10, 11, 1}},
      {3, 0, {2, 3, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    // The trace reads as type and count: 24 is type 2 with four sections.
    SCOPED_TRACE(c.type * 10 + c.sections);
    Make(c.type, c.sections);
    EXPECT_EQ(Rows(*dialog), c.rows);
  }
}

TEST_F(BendDialog, RowTexts) {
  Make(2, 2);
  EXPECT_EQ(U16(dialog->RowLabel(kRowTrim1)), u"Tube trim angle 1");
  EXPECT_EQ(U16(dialog->RowLabel(kRowSectionAngle1 + 1)), u"Section angle 2");
  EXPECT_EQ(U16(dialog->RowLabel(kRowLength1 + 1)), u"Section length 2");
  EXPECT_EQ(U16(dialog->RowValue(kRowType)), u"Custom bend");
  EXPECT_EQ(U16(dialog->RowValue(kRowCount)), u"Two-section");
  EXPECT_EQ(U16(dialog->RowValue(kRowBendAngle)), u"90");
  EXPECT_EQ(U16(dialog->RowValue(kRowTrim1)), u"15");
  EXPECT_EQ(U16(dialog->RowValue(kRowLength1)), u"30.5462");
  EXPECT_TRUE(dialog->IsRowReadOnly(kRowBendAngle));
  // Lengths follow from the radius and the angles, so they are shown but can't be typed in, unlike
  // the section angles.
  EXPECT_TRUE(dialog->IsRowReadOnly(kRowLength1));
  EXPECT_FALSE(dialog->IsRowReadOnly(kRowSectionAngle1));
}

// ---------------------------------------------------------------------------------
// Edits

TEST_F(BendDialog, DiameterAndWallClamped) {
  Make(2, 2);
  ASSERT_TRUE(dialog->ApplyEdit(kRowDiameter, u"5"));
  // The lower limit is twice the wall plus a small margin, 2·3 + 0.0002, so that a bore remains.
  // The edit still counts as accepted, and the name is built from the clamped value.
  EXPECT_NEAR(R().m_dValues[kBendD], 6.0002, 1e-12);
  EXPECT_EQ(U16(R().m_strName), u"Bend 6.0002x3");
  Make(2, 2);
  ASSERT_TRUE(dialog->ApplyEdit(kRowWall, u"40"));
  // Seen from the wall, the limit is half the diameter less the margin: 28.5 − 0.0002.
  EXPECT_NEAR(R().m_dValues[kBendWall], 28.4998, 1e-12);
}

// A refused text must leave the record untouched. "-2" does parse as a number, so it is the edit
// and not the parser that turns negative values away.
TEST_F(BendDialog, TextsThatAreNoNumberOrNegativeAreIgnored) {
  Make(2, 2);
  const char16_t* const texts[] = {u"abc", u"", u"  ", u"-2", u"12abc", u"1e400", u"nan", u"inf"};
  const int rows[] = {kRowDiameter, kRowWall, kRowRadius, kRowTrim1, kRowSectionAngle1};
  for (int row : rows)
    for (const char16_t* text : texts) {
      SCOPED_TRACE(row);
      // Taken by value; a reference would follow the edit and the comparison could never fail.
      const AssembledBendRecord before = R();
      EXPECT_FALSE(dialog->ApplyEdit(row, text));
      for (int v = 0; v < 6; ++v)
        EXPECT_EQ(R().m_dValues[v], before.m_dValues[v]);
      EXPECT_EQ(R().m_nTrailing, before.m_nTrailing); // no angle fixed at 0
      EXPECT_NEAR(Phi(0), 30, 1e-9);
    }
  // A comma is a decimal separator; 0 is a number.
  EXPECT_TRUE(dialog->ApplyEdit(kRowRadius, u"100,5"));
  EXPECT_DOUBLE_EQ(R().m_dValues[kBendRadius], 100.5);
  EXPECT_TRUE(dialog->ApplyEdit(kRowTrim1, u"0"));
  EXPECT_EQ(Trim(0), 0);
}

// The limits 57 and 900 come from the record. Typing a radius also fixes it, even when the value
// had to be clamped, which keeps the automatic search from moving it.
TEST_F(BendDialog, RadiusClampedAndFixed) {
  Make(2, 2);
  ASSERT_TRUE(dialog->ApplyEdit(kRowRadius, u"5000"));
  EXPECT_EQ(R().m_dValues[kBendRadius], 900);
  EXPECT_TRUE(R().m_nTrailing & kFixedRadius);
  ASSERT_TRUE(dialog->ApplyEdit(kRowRadius, u"10"));
  EXPECT_EQ(R().m_dValues[kBendRadius], 57);
  // The switch flips without recalculating.
  EXPECT_TRUE(dialog->ToggleFixed(kRowRadius));
  EXPECT_FALSE(R().m_nTrailing & kFixedRadius);
  EXPECT_EQ(R().m_dValues[kBendRadius], 57);
  // The bend angle has no fixed flag to switch.
  EXPECT_FALSE(dialog->ToggleFixed(kRowBendAngle));
}

// The single section keeps Θ/2 = 45° and the other trim takes what is left: 90 − 10 − 45 = 35°.
TEST_F(BendDialog, OneSectionTrimEdit) {
  Make(2, 1);
  ASSERT_TRUE(dialog->ApplyEdit(kRowTrim1, u"10"));
  EXPECT_NEAR(Trim(0), 10, 1e-9);
  EXPECT_NEAR(Phi(0), 45, 1e-9);
  EXPECT_NEAR(Trim(1), 35, 1e-9);
  EXPECT_TRUE(dialog->AnglesValid());
}

TEST_F(BendDialog, TwoSectionEditsKeepTheSum) {
  struct Case {
    int row;
    const char16_t* text;
    double trim1, trim2, phi1, phi2;
  };
  // K is half the bend angle, 45°, shared by one trim and one section. Typing 10 for a trim gives
  // sections of 35°, and 2·10 + 2·35 is 90° again.
  const Case cases[] = {
      // One trim fixed: both trims take it, both sections K − t.
      {kRowTrim1, u"10", 10, 10, 35, 35},
      // One section fixed: both sections take it, the trims K − f.
      {kRowSectionAngle1, u"35", 10, 10, 35, 35},
      {kRowSectionAngle1 + 1, u"40", 5, 5, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Make(2, 2);
    ASSERT_TRUE(dialog->ApplyEdit(c.row, c.text));
    EXPECT_NEAR(Trim(0), c.trim1, 1e-9);
    EXPECT_NEAR(Trim(1), c.trim2, 1e-9);
    EXPECT_NEAR(Phi(0), c.phi1, 1e-9);
    EXPECT_NEAR(Phi(1), c.phi2, 1e-9);
    EXPECT_TRUE(dialog->AllValid());
  }
}

// Whatever is fixed, every layout tried leaves the fixed angles as they are.
TEST_F(BendDialog, FixedAnglesNeverChange) {
  // Every count from one to four is run with every mask of fixed angles, every edited angle and
  // these five values, 3160 edits in all. Many of them can't add up to 90°, which is intended.
  const char16_t* const values[] = {u"5", u"12", u"20", u"30", u"44"};
  for (int n = 1; n <= 4; ++n) {
    // Bits 0 and 1 stand for the two trims, bit 2 and up for the sections. With n = 3, mask 5
    // fixes trim 1 and section 1.
    const int bits = 2 + n;
    for (int mask = 0; mask < (1 << bits); ++mask)
      for (int edited = 0; edited < bits; ++edited)
        for (const char16_t* value : values) {
          Make(2, n);
          AssembledBendRecord r = R();
          // The mask is translated to the record's own flags, which relies on the trim flags being
          // neighbours and the section flags too.
          int fixedMask = 0;
          for (int b = 0; b < bits; ++b)
            if (mask & (1 << b))
              fixedMask |= b < 2 ? (kFixedTrim1 << b) : (kFixedSection1 << (b - 2));
          r.m_nTrailing = fixedMask;
          // False hands the angles and flags over as they are, without a request to reset the
          // layout.
          dialog->SetRecord(r, false);
          // Taken after SetRecord, so that only what the edit itself changes is compared.
          const AssembledBendRecord before = R();
          const int row = edited < 2 ? kRowTrim1 + edited : kRowSectionAngle1 + edited - 2;
          ASSERT_TRUE(dialog->ApplyEdit(row, value));
          auto angle = [](const AssembledBendRecord& rec, int i) {
            return i < 2 ? rec.m_dValues[kBendTrim1 + i] : rec.m_sections[i - 2].m_dValues[kSectionAngle];
          };
          for (int b = 0; b < bits; ++b) {
            // The edited angle is meant to change and unfixed ones may, so neither is compared.
            if (b == edited || !(mask & (1 << b)))
              continue;
            // Compared exactly, without a tolerance: a fixed angle must be left alone, not
            // recalculated to nearly the same value.
            ASSERT_EQ(angle(R(), b), angle(before, b)) << "n " << n << " mask " << mask << " edited " << edited;
          }
          // The typed value stands even when the other angles can't make up for it. Copying the
          // text character by character to a narrow string works because it holds digits only.
          ASSERT_NEAR(Deg(angle(R(), edited)),
                      std::stod(std::string(value, value + std::char_traits<char16_t>::length(value))), 1e-9);
          // Valid angles always add up to Θ.
          if (dialog->AnglesValid()) {
            // If both trims of a one-section bend are fixed at 22.5° and the section is set to 5°,
            // the sum is 50°; AnglesValid must then be false, or this check fails.
            double sum = 0;
            for (int b = 0; b < bits; ++b)
              sum += angle(R(), b);
            ASSERT_NEAR(sum, kPi / 2, 0.001);
          }
        }
  }
}

// ---------------------------------------------------------------------------------
// Validation and the radius search

TEST_F(BendDialog, AutomaticRadiusSearch) {
  Make(2, 2);
  // At the present radius of 85.5 the lengths are 30.55, short of the 36 that the thicker wall
  // asks for, and this starts the search.
  ASSERT_TRUE(dialog->ApplyEdit(kRowWall, u"12"));
  // Inner lengths 2·(R − 28.5)·tan 15° reach 3·12 = 36 at R = 95.6769; halving [57, 900]
  // while wider than 0.01 takes 17 steps and ends at 95.6795.
  EXPECT_EQ(dialog->LastSearchSteps(), 17);
  // The result lies slightly above the exact radius, so the lengths end just over the limit and
  // pass the validation.
  EXPECT_NEAR(R().m_dValues[kBendRadius], 95.6795, 1e-4);
  EXPECT_NEAR(Length(0), 36.0014, 1e-4);
  EXPECT_NEAR(Length(1), 36.0014, 1e-4);
  EXPECT_EQ(U16(R().m_strName), u"Bend 57x12");
  EXPECT_TRUE(dialog->AllValid());
}

TEST_F(BendDialog, RadiusKeptWhenTheUpperLimitIsTooSmall) {
  AssembledBendRecord r = Record(2, 2);
  SetBendLimit(r, kBendMaxRadius, 90);
  dialog = std::make_unique<AssembledBendDialog>();
  dialog->SetRecord(r, true);
  ASSERT_TRUE(dialog->ApplyEdit(kRowWall, u"12"));
  // At R = 90 the lengths are 2·61.5·tan 15° = 32.96 < 36: the previous radius stays.
  EXPECT_EQ(R().m_dValues[kBendRadius], 85.5);
  // No halving is done, since even the largest allowed radius gives lengths that are too short.
  EXPECT_EQ(dialog->LastSearchSteps(), 0);
  EXPECT_TRUE(dialog->IsRowInError(kRowLength1));
  EXPECT_TRUE(dialog->IsRowInError(kRowLength1 + 1));
  // The radius itself lies within 57 to 90, so the error shows on the length rows only.
  EXPECT_FALSE(dialog->IsRowInError(kRowRadius));
  EXPECT_FALSE(dialog->LengthsValid());
  EXPECT_FALSE(dialog->AllValid());
}

TEST_F(BendDialog, FixedRadiusIsNotSearched) {
  AssembledBendRecord r = Record(2, 2);
  // The flag has to survive SetRecord with true, otherwise the wall edit below would start a
  // search.
  r.m_nTrailing = kFixedRadius;
  dialog = std::make_unique<AssembledBendDialog>();
  dialog->SetRecord(r, true);
  ASSERT_TRUE(dialog->ApplyEdit(kRowWall, u"12"));
  EXPECT_EQ(R().m_dValues[kBendRadius], 85.5);
  EXPECT_FALSE(dialog->AllValid());
}

TEST_F(BendDialog, TubeMatch) {
  struct Case {
    double tubeD, tubeWall;
    bool valid;
  };
  // The bend 57/3 has the bore 51; the walls overlap unless one tube fits inside the
  // other's bore.
  const Case cases[] = {{57, 3, true}, {60, 3, true}, {40, 2, false}, {51, 2, false}, {120, 3, false}, {52, 3, true}};
  // A tube 60/3 has the bore 54, too narrow for the bend's 57, and is itself too wide for 51, so
  // the walls overlap. A tube 120/3 has the bore 114 and the bend would slip inside. At 51 the
  // tube just equals the bore, which already counts as fitting inside.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tubeD);
    AssembledBendRecord r = Record(2, 2);
    SetBendLimit(r, kBendTubeDiameter, c.tubeD);
    SetBendLimit(r, kBendTubeWall, c.tubeWall);
    dialog = std::make_unique<AssembledBendDialog>();
    dialog->SetRecord(r, true);
    EXPECT_EQ(dialog->TubeMatchValid(), c.valid);
    // The match depends on diameter and wall together, so both rows are marked.
    EXPECT_EQ(dialog->IsRowInError(kRowDiameter), !c.valid);
    EXPECT_EQ(dialog->IsRowInError(kRowWall), !c.valid);
    EXPECT_EQ(dialog->AllValid(), c.valid);
  }
}

TEST_F(BendDialog, InconsistentAnglesAreMarked) {
  Make(2, 3);
  // Sections 22.5°, trims 11.25°: force section 1 to 30° with every other angle fixed, so
  // that nothing can take the rest.
  AssembledBendRecord r = R();
  r.m_nTrailing = 0x3F;
  dialog->SetRecord(r, false);
  ASSERT_TRUE(dialog->ApplyEdit(kRowSectionAngle1, u"30"));
  // The sum is now 30 + 2·22.5 + 2·11.25 = 97.5° instead of 90°. The rows checked next were not
  // edited: the error belongs to the angles as a whole.
  EXPECT_FALSE(dialog->AnglesValid());
  EXPECT_TRUE(dialog->IsRowInError(kRowTrim1));
  EXPECT_TRUE(dialog->IsRowInError(kRowSectionAngle1 + 2));
  EXPECT_FALSE(dialog->AllValid());
}

// ---------------------------------------------------------------------------------
// The standard table

TEST_F(BendDialog, StandardTableFromTheDatabase) {
  // Only std90x2, std45x1 and std180x4 are usable. The others have an angle outside 1 to 180, a
  // count outside 1 to 4, no count at all or a wrong prefix; they are skipped without leaving gaps
  // in the indices.
  StandardBends({u"std90x2", u"std45x1", u"std-5x2", u"std0x2", u"std90x5", u"std200x1", u"abc90x2", u"std9",
                 u"std180x4", u"std90x0"});
  AssembledBendDialog d;
  ASSERT_EQ(d.StandardCount(), 3);
  double angle = 0;
  int count = 0;
  const struct {
    double degrees;
    int count;
  } expected[] = {{90, 2}, {45, 1}, {180, 4}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(d.GetSectionPart(i, angle, count));
    EXPECT_NEAR(Deg(angle), expected[i].degrees, 1e-12);
    EXPECT_EQ(count, expected[i].count);
  }
  EXPECT_FALSE(d.GetSectionPart(3, angle, count));
  EXPECT_FALSE(d.GetSectionPart(-1, angle, count));
  // A count of -1 matches any count, and the first entry with the angle is returned.
  EXPECT_EQ(d.FindSection(kPi / 2, -1), 0);
  // Angles are compared with a tolerance, here off by 0.00005 radians. The count must match
  // exactly, as the next line shows with -1 for no match.
  EXPECT_EQ(d.FindSection(kPi / 2 + 5e-5, 2), 0);
  EXPECT_EQ(d.FindSection(kPi / 2, 3), -1);
  EXPECT_EQ(d.FindSection(kPi / 4, 1), 1);
  EXPECT_EQ(d.FindSection(kPi / 3, -1), -1);
}

TEST_F(BendDialog, StandardBendTakesItsCountFromTheTable) {
  StandardBends({u"std45x1", u"std90x2", u"std90x3"});
  // With no count given, the first table entry for 90° decides: index 1, with two sections.
  Make(1, -1);
  EXPECT_EQ(R().m_nValue, 1);
  EXPECT_EQ(R().m_nSections, 2);
  EXPECT_EQ(dialog->ChosenStandard(), 1);
  EXPECT_NEAR(Phi(0), 45, 1e-9);
  // A standard bend leaves the tubes uncut, so its sections alone make up the 90°.
  EXPECT_NEAR(Trim(0), 0, 1e-12);
  // The inner line x = 57 between the cut lines at 0° and 45°.
  EXPECT_NEAR(Length(0), 57, 1e-9);
  EXPECT_TRUE(dialog->AllValid());
  KyrIntArray counts;
  dialog->GetCountChoices(counts);
  ASSERT_EQ(counts.GetSize(), 2);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 3);
  EXPECT_FALSE(dialog->ChangeCount(1)); // not offered for 90°
  EXPECT_TRUE(dialog->ChangeCount(3));
  EXPECT_EQ(dialog->ChosenStandard(), 2);
  // The angle isn't shared out evenly, which would give 30°; the middle section takes 45°.
  EXPECT_NEAR(Phi(1), 45, 1e-9);
}

TEST_F(BendDialog, WithoutStandardElementOnlyCustomAndTrimming) {
  Make(1, -1);
  // StandardBends isn't called here, so type 1 has nothing to offer: the record falls back to
  // trimming, and the type is neither listed nor accepted.
  EXPECT_EQ(R().m_nValue, 3); // no standard bend for Θ
  EXPECT_EQ(R().m_nSections, 0);
  KyrIntArray types;
  dialog->GetTypeChoices(types);
  ASSERT_EQ(types.GetSize(), 2);
  EXPECT_EQ(types[0], 2);
  EXPECT_EQ(types[1], 3);
  EXPECT_FALSE(dialog->ChangeType(1));
}

TEST_F(BendDialog, TypeAndCountChangesClearTheFixedAngles) {
  Make(2, 2);
  ASSERT_TRUE(dialog->ApplyEdit(kRowTrim1, u"10"));
  // Makes sure a flag is really set, as the check for 0 after the count change would otherwise
  // prove nothing.
  ASSERT_NE(R().m_nTrailing, 0);
  EXPECT_TRUE(dialog->ChangeCount(3));
  EXPECT_EQ(R().m_nTrailing, 0);
  EXPECT_NEAR(Trim(0), 11.25, 1e-9);
  // Choosing the count already in use is no change and returns false.
  EXPECT_FALSE(dialog->ChangeCount(3));
  EXPECT_TRUE(dialog->ChangeType(3));
  EXPECT_EQ(R().m_nSections, 0);
  EXPECT_TRUE(dialog->ChangeType(2)); // from no section: four
  EXPECT_EQ(R().m_nSections, 4);
  EXPECT_NEAR(Phi(0), 18, 1e-9);
}

TEST_F(BendDialog, PreviewColours) {
  struct Case {
    int sections, edited;
    int tube1, tube2;
    std::vector<int> pieces;
  };
  // The sections take their colours from a fixed sequence and the second tube takes the next one
  // after them, so its colour depends on the count. A black part still uses up its place: section
  // 3 keeps 0xFFFF00 when section 2 is edited.
  const Case cases[] = {
      {2, 0, 0x0000FF, 0xFFFF00, {0x00FFFF, 0x00FF00}},
      {4, 0, 0x0000FF, 0xFF00FF, {0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000}},
      {1, 0, 0x0000FF, 0x00FF00, {0x00FFFF}},
      {3, kRowSectionAngle1 + 1, 0x0000FF, 0xFF0000, {0x00FFFF, 0, 0xFFFF00}}, // the edited part black
      {2, kRowTrim2, 0x0000FF, 0, {0x00FFFF, 0x00FF00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sections * 100 + c.edited);
    Make(2, c.sections);
    dialog->AssignPreviewColors(c.edited);
    EXPECT_EQ(GetBendTubeColor(R(), 0), c.tube1);
    EXPECT_EQ(GetBendTubeColor(R(), 1), c.tube2);
    EXPECT_EQ(dialog->RowSwatch(kRowTrim1), c.tube1);
    EXPECT_EQ(dialog->RowSwatch(kRowTrim2), c.tube2);
    for (int i = 0; i < c.sections; ++i) {
      EXPECT_EQ(R().m_sections[i].m_nValue, c.pieces[static_cast<size_t>(i)]);
      EXPECT_EQ(dialog->RowSwatch(kRowLength1 + i), c.pieces[static_cast<size_t>(i)]);
    }
    // -1 stands for a row without a colour, as 0 is already the black of the edited part.
    EXPECT_EQ(dialog->RowSwatch(kRowType), -1);
  }
}

// Angles come in as radians and are shown in degrees with at most three decimals and no trailing
// zeros: 100/3 becomes 33.333, and 90 stays without a point.
TEST(BendDimensionTexts, Format) {
  EXPECT_EQ(U16(FormatAngleDimension(Rad(15))), u"15\u00B0");
  EXPECT_EQ(U16(FormatAngleDimension(Rad(11.25))), u"11.25\u00B0");
  EXPECT_EQ(U16(FormatAngleDimension(Rad(22.5))), u"22.5\u00B0");
  EXPECT_EQ(U16(FormatAngleDimension(Rad(100.0 / 3))), u"33.333\u00B0");
  EXPECT_EQ(U16(FormatAngleDimension(Rad(90))), u"90\u00B0");
  EXPECT_EQ(U16(FormatAngleDimension(0)), u"0\u00B0");
  EXPECT_EQ(U16(FormatDiameterDimension(57)), u"\uE712 = 57");
  EXPECT_EQ(U16(FormatRadiusDimension(85.5)), u"R = 85.5");
}

// The angle and count are compared only for names that should parse.
struct NameCase {
  const char16_t* name;
  bool ok;
  int degrees, count;
};

TEST(StandardBendName, Parse) {
  const NameCase cases[] = {
      {u"std90x2", true, 90, 2}, {u"std45x1", true, 45, 1},   {u"std180x4", true, 180, 4}, {u"std1_1", true, 1, 1},
      {u"std-5x2", false, 0, 0}, {u"std0x2", false, 0, 0},    {u"std181x1", false, 0, 0},  {u"std90x5", false, 0, 0},
      {u"std90x0", false, 0, 0}, {u"std90", false, 0, 0},     {u"std9x", false, 0, 0},     {u"STD90x2", false, 0, 0},
      {u"abc90x2", false, 0, 0}, {u"stdxx90x2", false, 0, 0}, {u"", false, 0, 0},
  };
  for (const NameCase& c : cases) {
    // Starting from -1 shows that a successful parse really writes both values.
    int degrees = -1, count = -1;
    const bool ok = ParseStandardBendName(c.name, degrees, count);
    EXPECT_EQ(ok, c.ok) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    if (c.ok) {
      EXPECT_EQ(degrees, c.degrees);
      EXPECT_EQ(count, c.count);
    }
  }
  int degrees = 0, count = 0;
  // A null name is refused like any other unusable one.
  EXPECT_FALSE(ParseStandardBendName(nullptr, degrees, count));
}

// Spaces around the number, a leading plus and either decimal separator are accepted. Negative
// numbers parse too; refusing them is left to the edit.
TEST(EditNumber, Parse) {
  double value = -1;
  EXPECT_TRUE(ParseEditNumber(u" 12,5 ", value));
  EXPECT_EQ(value, 12.5);
  EXPECT_TRUE(ParseEditNumber(u"+3.25", value));
  EXPECT_EQ(value, 3.25);
  EXPECT_TRUE(ParseEditNumber(u"-2", value));
  EXPECT_EQ(value, -2);
  // A second separator, a space inside the number, an overflowing exponent and "nan" all make the
  // whole text invalid; no leading part is used.
  for (const char16_t* bad : {u"", u"abc", u"1.2.3", u"1,2,3", u"1e999", u"nan", u"- 2", u"2 3"})
    EXPECT_FALSE(ParseEditNumber(bad, value));
  EXPECT_FALSE(ParseEditNumber(nullptr, value));
}

} // namespace
