// The bevel strength analysis as an object: its defaults, its parameter kinds and
// shared fields, its display forms (angles edited in degrees come back as they were
// shown), its groups, what the user may override, its report and its stream.

#include "BevelTestSupport.h"

#include "BevelGear/KyBevelGearCalc.h"

#include <algorithm>
#include <set>

using namespace BevelCalc;

namespace {

using Calc = CalcRef<CKyBevelGearCalc>;

// Drives the bevel strength calculator as an in-process object: values go in by id through
// setValue or setValueText and come back raw through getValue or in display form through
// getValueText. The fixture resets the host before each test and registers a report list, and
// CalcRef holds the one reference to a new calculator until the test ends. Only the stream test
// calls calculate; the others write even results by id, so the display, grouping and editing rules
// are seen apart from the arithmetic.
class BevelStrengthObject : public BevelFixture {};

TEST_F(BevelStrengthObject, ANewObjectShowsItsDefaults) {
  Calc calc;
  ASSERT_TRUE(calc.get());
  EXPECT_EQ(calc.Text(P_BETA_n_i), u"35");
  EXPECT_EQ(calc.Text(P_SUM_i), u"90");
  EXPECT_EQ(calc.Text(P_Scheme_i), u"3");
  EXPECT_EQ(calc.Text(P_GearType_i), u"Straight-teeth");
  EXPECT_EQ(calc.Text(P_BearingType_i), u"Roller");
  EXPECT_EQ(calc.Text(P_LoadingRegime_i), u"Average normal");
  EXPECT_EQ(calc.Text(P_AltitudeCor_i), u"Yes");
  EXPECT_EQ(calc.Text(P_Reversing_i), u"No");
  // Real also requires the stored type to be a double, so a default held as an integer would fail
  // here even with an equal value.
  EXPECT_EQ(calc.Real(P_u_i), 2);
  EXPECT_EQ(calc.Real(P_T2_i), 300);
  EXPECT_EQ(calc.Real(P_T_max_T_nom_i), 2.5);
  // The two steels.
  EXPECT_EQ(calc.Text(P_Quality1_i), u"40\u0425");
  EXPECT_EQ(calc.Text(P_TT1_i), u"Hardening by high frequency current");
  EXPECT_EQ(calc.Text(P_TT2_i), u"Martempering");
  EXPECT_EQ(calc.Real(P_H_01_i), 54);
  EXPECT_EQ(calc.Text(P_H_0U1_i), u"HRC");
  EXPECT_EQ(calc.Real(P_H_02_i), 245);
  EXPECT_EQ(calc.Text(P_H_0U2_i), u"HB");
  EXPECT_EQ(calc.Real(P_SIG_FSt2_i), 1590);
  EXPECT_EQ(calc.Text(P_BM2_i), u"Rolled products");
  EXPECT_EQ(calc.Text(P_Clean1_i), u"Without grinding"); // Y_g is 1
  // Results have no value yet; the texts are the class's.
  EXPECT_EQ(calc.Text(P_SIG_H), u"-");
  EXPECT_EQ(calc.Text(KYRCLC_ID_NAME), u"Analysis");
  EXPECT_EQ(calc.Text(KYRCLC_ID_STRING_TYPE), u"One-stage bevel gear transmission strength analysis");
  const std::u16string comment = calc.Text(KYRCLC_ID_COMMENT);
  // rfind with a start of 0 can match only at the beginning, so this is a "starts with" test of
  // the template.
  EXPECT_EQ(comment.rfind(u"Initial data:\r\n\r\nType of gears: [kyr_GearType_i].\r\n", 0), 0u);
  EXPECT_NE(comment.find(u"Coefficients of tangent correction\t[kyr_x_TAU1]\t\t[kyr_x_TAU2]\r\n"),
            std::u16string::npos);
  // Equal counts of the two characters catch a template line that ends in a bare line feed.
  EXPECT_EQ(std::count(comment.begin(), comment.end(), u'\n'), std::count(comment.begin(), comment.end(), u'\r'));
}

TEST_F(BevelStrengthObject, ASteelTheTableDoesNotHoldGivesWayToItsFirstRow) {
  ASSERT_TRUE(MakeSteelTable());
  ASSERT_TRUE(AddSteelRow(SteelRow(u"20ХН3А", {{1, 3}, {2, 60}, {16, 0}})));
  // The table and the manager have to be in place before the calculator is made, because its
  // steels are looked up on creation. Without them the default 40Х would stay, as in the test
  // above; here the table lacks it, so both gears take the only row and its hardness of 60.
  gpKyObjManager->registerClass(CLSID_KyGearMaterialManager, CKyGearMaterialManager::CreateInstance, nullptr, -1,
                                nullptr, 0);
  Calc calc;
  EXPECT_EQ(calc.Text(P_Quality1_i), u"20ХН3А");
  EXPECT_EQ(calc.Text(P_Quality2_i), u"20ХН3А");
  EXPECT_EQ(calc.Real(P_H_02_i), 60);
  EXPECT_EQ(calc.Text(P_TT2_i), u"Carburizing");
}

TEST_F(BevelStrengthObject, AnswersItsOwnInterfaceAndTheFrameworks) {
  Calc calc;
  for (const IID* iid : {&IID_IKyBevelGearCalc, &IID_IKyGearCalculator, &IID_IKyCalculator, &IID_IKyObject}) {
    void* out = nullptr;
    EXPECT_EQ(calc->QueryInterface(*iid, &out), S_OK);
    ASSERT_TRUE(out);
    // A successful QueryInterface adds a reference; it is given back at once so that the one held
    // by CalcRef stays the last.
    static_cast<IKyBevelGearCalc*>(calc.get())->Release();
  }
  // Starting from a non-null pointer proves that the refused query itself writes null.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(calc->QueryInterface(IID_IKyBevelGearGeom, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(calc->getClassId(), IID_IKyBevelGearCalc);
}

TEST_F(BevelStrengthObject, SharedFieldsChangeTogether) {
  Calc calc;
  const struct {
    int set, other;
  } pairs[] = {{P_m_e, P_m_te},     {P_m_te, P_m_e}, {P_m_e_f, P_m_te_f},
               {P_m_te_f, P_m_e_f}, {P_x1, P_x_n1},  {P_x_n2, P_x2}};
  // The value grows by 0.5 for each pair, from 1.25 to 3.75, so what an earlier pair left in a
  // field cannot pass for the new one. These numbers are exact in binary, which allows the plain
  // equality.
  double value = 1.25;
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.set);
    calc.Set(p.set, value);
    EXPECT_EQ(calc.Real(p.other), value);
    value += 0.5;
  }
}

TEST_F(BevelStrengthObject, ValuesOfOneToothKindShowDashForTheOther) {
  Calc calc;
  // All twelve ids hold 3 before either kind is tried, so a dash below comes from the display rule
  // and not from a missing value.
  for (int id : {P_m_e_f, P_m_e, P_m, P_x1, P_x2, P_m_te_f, P_m_n_f, P_m_n, P_m_te_s, P_m_te, P_x_n1, P_x_n2})
    calc.Set(id, 3);
  const struct {
    LONG kind;
    std::vector<int> dashed, shown;
  } cases[] = {
      {0, {P_m_te_f, P_m_n_f, P_m_n, P_m_te_s, P_m_te, P_x_n1, P_x_n2}, {P_m_e_f, P_m_e, P_m, P_x1, P_x2}},
      {3, {P_m_e_f, P_m_e, P_m, P_x1, P_x2}, {P_m_te_f, P_m_n_f, P_m_n, P_m_te_s, P_m_te, P_x_n1, P_x_n2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Both kinds are tried on the same object: P_m_n shows a dash under kind 0 and 3 again under
    // kind 3, so hiding a value does not clear it.
    calc.SetInt(P_GearType_i, c.kind);
    for (int id : c.dashed)
      EXPECT_EQ(calc.Text(id), u"-") << id;
    for (int id : c.shown)
      EXPECT_EQ(calc.Text(id), u"3") << id;
  }
}

TEST_F(BevelStrengthObject, OppositeFlankValuesShowOnlyWhenReversing) {
  Calc calc;
  // Both values are stored while reversing is still off. Turning the flag on is enough to show
  // them, 1e6 as 1e+06 because reals are formatted with %g.
  calc.Set(P_N_KR1, 1e6);
  calc.Set(P_n_R2_i, 150);
  EXPECT_EQ(calc.Text(P_N_KR1), u"-");
  EXPECT_EQ(calc.Text(P_n_R2_i), u"-");
  calc.SetFlag(P_Reversing_i, true);
  EXPECT_EQ(calc.Text(P_N_KR1), u"1e+06");
  EXPECT_EQ(calc.Text(P_n_R2_i), u"150");
}

TEST_F(BevelStrengthObject, GearTeethChecksShowByThePinionTeeth) {
  Calc calc;
  calc.Set(P_z2_min, 26);
  calc.Set(P_z2_s, 30);
  calc.SetFlag(P_z2_min_ok, false);
  calc.SetFlag(P_z1_min_ok, true);
  const struct {
    double z1t;
    const char16_t *z2min, *z2minOk, *z2s;
  } cases[] = {
      {18, u"not limited", u"not required", u"-"},
      {17, u"26", u"not executed", u"30"},
  };
  // The limit lies between the two rows: at 18 teeth the wheel's minimum shows as not limited, at
  // 17 the stored 26 and its failed check appear. The order matters, since the last row leaves 17
  // in P_z1_t; the dash checked after the loop then comes from the passed check and not from the
  // count.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z1t);
    calc.Set(P_z1_t, c.z1t);
    EXPECT_EQ(calc.Text(P_z2_min), c.z2min);
    EXPECT_EQ(calc.Text(P_z2_min_ok), c.z2minOk);
    EXPECT_EQ(calc.Text(P_z2_s), c.z2s);
    EXPECT_EQ(calc.Text(P_z1_t), c.z1t > 17 ? u"-" : calc.DisplayText(KYRVariant(c.z1t)));
  }
  EXPECT_EQ(calc.Text(P_z1_min_ok), u"executed");
  calc.SetFlag(P_z2_min_ok, true); // a passed check: z1_t and z2_s are those of the first choice
  EXPECT_EQ(calc.Text(P_z1_t), u"-");
}

TEST_F(BevelStrengthObject, AnAngleEditedInDegreesReadsBackAsItWasShown) {
  Calc calc;
  // Each row holds the edit in degrees, the radians stored for it and the text shown. The text
  // 12,5 is read with a decimal comma, stored as about 0.218166 and shown as 12.5.
  const struct {
    int id;
    KYRVariant edit;
    double radians;
    const char16_t* shown;
  } cases[] = {
      {P_BETA_n_i, KYRVariant(35.0), 35 * kDeg, u"35"},
      {P_BETA_n_i, KYRVariant(u"12,5"), 12.5 * kDeg, u"12.5"},
      {P_SUM_i, KYRVariant(75.0), 75 * kDeg, u"75"},
      {P_SUM_i, KYRVariant(LONG(120)), 120 * kDeg, u"120"},
      {P_a, KYRVariant(20.0), 20 * kDeg, u"20"},
      {P_DEL1_f, KYRVariant(-10.25), -10.25 * kDeg, u"-10.25"},
      {P_DEL2_f, KYRVariant(63.4349), 63.4349 * kDeg, u"63.4349"},
      {P_DEL1, KYRVariant(0.0), 0, u"0"},
      {P_DEL2, KYRVariant(u"-"), kU, u"-"}, // no value stays no value
      {P_DEL2, KYRVariant(kU), kU, u"-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " " << std::string(c.edit.ToString().ToMultiByte()));
    EXPECT_TRUE(calc->setValueText(c.edit, c.id));
    EXPECT_NEAR(calc.Real(c.id), c.radians, 1e-12);
    EXPECT_EQ(calc.Text(c.id), c.shown);
    // What is shown can be edited again unchanged.
    KYRVariant shown;
    // The variant is passed back as it came, not as formatted text, so an edit dialog that returns
    // an untouched value must not change the angle.
    calc->getValueText(&shown, c.id);
    EXPECT_TRUE(calc->setValueText(shown, c.id));
    EXPECT_EQ(calc.Text(c.id), c.shown);
  }
  // Everything else is stored as it comes.
  EXPECT_TRUE(calc->setValueText(KYRVariant(2.5), P_u_i));
  EXPECT_EQ(calc.Real(P_u_i), 2.5);
  EXPECT_TRUE(calc->setValueText(KYRVariant(1.0), KYRCLC_ID_STRING_TYPE)); // refused with S_FALSE, no failure
}

TEST_F(BevelStrengthObject, GroupsFollowTheToothKindAndTheFlank) {
  Calc calc;
  const std::vector<int> all = calc.Group(KYRCLC_GROUP_ALL);
  EXPECT_EQ(all.size(), 245u);
  // The set drops repeats, so equal sizes mean that no id is listed twice.
  EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), 245u);
  EXPECT_EQ(all[65], P_z2_s); // 67 before 66
  EXPECT_EQ(all[66], P_z1_t);

  const std::vector<int> inputs = calc.Group(KYRCLC_GROUP_INPUTS);
  ASSERT_EQ(inputs.size(), 59u);
  EXPECT_EQ(inputs[0], P_BETA_n_i);
  EXPECT_EQ(inputs[27], P_Quality1_i);
  EXPECT_EQ(inputs[28], P_H_01_i);
  EXPECT_EQ(inputs[40], P_Comment1_i);
  EXPECT_EQ(inputs[41], P_Quality2_i);
  // The positions follow from the blocks: 27 general inputs, 14 for each steel (27 to 40 and 41 to
  // 54) and the four ids from 1000 up make 59.
  EXPECT_EQ(inputs[54], P_Comment2_i);
  EXPECT_EQ(std::vector<int>(inputs.end() - 4, inputs.end()), (std::vector<int>{1000, 1001, 1003, 1006}));

  KyrArray<int> none;
  // Called directly because the Group helper expects success; a refused group must also leave the
  // array empty.
  EXPECT_FALSE(calc->getGroupParams(none, KYRCLC_GROUP_COMPUTED));
  EXPECT_FALSE(calc->getGroupParams(none, 999));
  EXPECT_EQ(none.GetSize(), 0);

  const std::set<int> reverseOnly = {P_n_R1_f, P_N_KR1, P_N_KR2, P_N_FER1, P_N_FER2, P_Y_NR1, P_Y_NR2, P_n_R1};
  const std::set<int> straightOnly = {P_m_e_f, P_m_e, P_m, P_x1, P_x2, P_F_a1, P_F_a2, P_F_r1, P_F_r2};
  const std::set<int> otherOnly = {P_m_te_f, P_m_n_f, P_m_n, P_m_te_s, P_m_te, P_x_n1, P_x_n2};
  // The counts follow from the sets above: reversing adds the 8 ids of reverseOnly (150 to 158),
  // and circular teeth swap 9 straight ids for 7 others (150 - 9 + 7 = 148). An id added to a set
  // changes the counts too.
  const struct {
    LONG kind;
    bool reversing;
    size_t count;
  } cases[] = {{0, false, 150}, {0, true, 158}, {3, false, 148}, {3, true, 156}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.reversing ? " reversing" : ""));
    calc.SetInt(P_GearType_i, c.kind);
    calc.SetFlag(P_Reversing_i, c.reversing);
    const std::vector<int> shown = calc.Group(KYRCLC_GROUP_RESULTS);
    EXPECT_EQ(shown.size(), c.count);
    const std::set<int> ids(shown.begin(), shown.end());
    EXPECT_EQ(ids.size(), shown.size());
    for (int id : reverseOnly)
      EXPECT_EQ(ids.count(id), c.reversing ? 1u : 0u) << id;
    for (int id : straightOnly)
      EXPECT_EQ(ids.count(id), c.kind == 0 ? 1u : 0u) << id;
    for (int id : otherOnly)
      EXPECT_EQ(ids.count(id), c.kind == 0 ? 0u : 1u) << id;
    // This range and the next belong to no result list, whatever the tooth kind or the flank.
    for (int id = P_F_a11_coin; id <= P_F_r22_cont; ++id)
      EXPECT_EQ(ids.count(id), 0u) << id;
    for (int id = P_d_e1min_a; id <= P_b_min_a2; ++id)
      EXPECT_EQ(ids.count(id), 0u) << id;
    EXPECT_EQ(ids.count(P_T_R1), 1u); // shown (as "-") whatever the flank
  }
}

TEST_F(BevelStrengthObject, OnlyTheListedResultsAreEditable) {
  Calc calc;
  for (int id : {P_SIG_Hlim1, P_N_KR2, P_a, P_b, P_m_e, P_m_te_f, P_z1, P_x_TAU2, P_Accuracy, P_SIG_FPmax2})
    EXPECT_TRUE(calc->isEditable(id)) << id;
  // Editing is decided by id and not by field: P_m_te is refused although P_m_e, which shares its
  // value, is accepted above. The casts give the list one type, as 1001 is a plain int.
  for (int id :
       {int(P_n1_f), int(P_K_d), int(P_m_te_s), int(P_m_te), int(P_z1_t), int(P_SIG_H), int(P_D_F1), int(P_u_i), 1001})
    EXPECT_FALSE(calc->isEditable(id)) << id;
  EXPECT_EQ(calc->checkEdit(P_b, KYRVariant(1.0), KYRVariant()), S_OK);
}

TEST_F(BevelStrengthObject, UnknownIdsAndTheTitle) {
  Calc calc;
  // The 7 is a marker: a refused read must leave the caller's variant as it was. S_FALSE counts as
  // success in COM, so the exact code is compared.
  KYRVariant v(7.0);
  for (int id : {0, 66 + 1000, 187, 299, 355, 1002, 1010}) {
    EXPECT_EQ(calc->setValue(KYRVariant(1.0), id), S_FALSE) << id;
    EXPECT_EQ(calc->getValue(&v, id), S_FALSE) << id;
    EXPECT_EQ(v.GetDouble(), 7.0);
    EXPECT_FALSE(calc->getValueText(&v, id)) << id;
  }
  EXPECT_EQ(calc->setValue(KYRVariant(u"x"), KYRCLC_ID_STRING_TYPE), S_FALSE);
  EXPECT_EQ(calc.Text(KYRCLC_ID_STRING_TYPE), u"One-stage bevel gear transmission strength analysis");
  EXPECT_EQ(calc.Caption(P_K_d), u"Auxiliary coefficient for pitch diameter determining");
  EXPECT_EQ(calc.Caption(P_R_e), u"Outer cone distance");
  EXPECT_EQ(calc.Caption(P_TET_F), u"Coefficient");
  EXPECT_EQ(calc.Caption(P_F_a11_coin), u"-= Description is not defined =-");
  int paired = 0;
  // Pairing joins the pinion's value to the wheel's; the ratio belongs to both gears and has no
  // partner.
  EXPECT_TRUE(calc->getPairedParam(P_z1_t, &paired));
  EXPECT_EQ(paired, P_z2_s);
  EXPECT_TRUE(calc->getPairedParam(P_z1, &paired));
  EXPECT_EQ(paired, P_z2);
  EXPECT_FALSE(calc->getPairedParam(P_u, &paired));
}

TEST_F(BevelStrengthObject, TheWidthWarningStartsAboveTen) {
  Calc calc;
  const struct {
    double kbm;
    bool warned;
  } cases[] = {{10, false}, {10.01, true}, {kU, false}, {16.4, true}};
  // The limit itself, 10, does not warn. One object serves all rows, so the row without a value,
  // coming after 10.01, also shows that an earlier warning goes away.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kbm);
    calc.Set(P_K_bm, c.kbm);
    const auto report = Report(calc);
    // The name must be in the list even when there is nothing to warn of, with an empty text; the
    // at() below would throw if it were missing.
    ASSERT_TRUE(report.count(u"kyr_K_bm_test"));
    EXPECT_EQ(report.at(u"kyr_K_bm_test"),
              c.warned ? u"Ratio of gear ring width to pitch exceeds recommended maximum.\n" : u"");
    EXPECT_EQ(report.at(u"kyr_K_bm"), calc.Text(P_K_bm));
  }
}

TEST_F(BevelStrengthObject, SaveAndLoadKeepEveryValue) {
  Calc calc;
  ASSERT_EQ(calc->calculate(0), S_OK);
  // Set after the run, so that the stream carries computed results together with inputs that
  // differ from the defaults a new object already has.
  calc.SetInt(P_GearType_i, 3);
  calc.SetFlag(P_Reversing_i, true);
  calc.Set(P_H_K2_i, 33.5);
  EXPECT_EQ(calc->setValue(KYRVariant(u"Comment"), P_Comment1_i), S_OK);
  IKyrStreamPtr stream;
  kyrCreateStream(stream, 0);
  ASSERT_EQ(calc->save(stream), S_OK);

  Calc loaded;
  // Saving leaves the stream at its end; without the seek the load would find nothing to read.
  stream->seek(0, KYRSTM_SEEK_START);
  ASSERT_EQ(loaded->load(stream), S_OK);
  for (int id : calc.Group(KYRCLC_GROUP_ALL)) {
    KYRVariant a, b;
    calc->getValue(&a, id);
    loaded->getValue(&b, id);
    EXPECT_TRUE(a == b) << id;
  }
}

} // namespace
