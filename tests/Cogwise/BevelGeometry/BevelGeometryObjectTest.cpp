// The bevel geometric analysis as an object: its defaults, kinds and shared fields, the
// framework's contract (unknown ids, the computed group), its display forms and
// captions by tooth kind, angles edited as they are shown, its groups, the report's
// extra variables and its stream.

#include "BevelTestSupport.h"

#include "BevelGear/KyBevelGearGeom.h"

#include <algorithm>
#include <functional>
#include <set>

using namespace BevelGeom;

namespace {

using Geom = CalcRef<CKyBevelGearGeom>;

// Adds nothing to the fixture and only gives the suite its name. Each test builds its own Geom, so
// values set in one test do not reach another.
class BevelGeometryObject : public BevelFixture {};

TEST_F(BevelGeometryObject, ANewObjectShowsItsDefaults) {
  Geom calc;
  ASSERT_TRUE(calc.get());
  // Angles are read as text because the display is in degrees, while Real returns the stored
  // radians: 90 here is kept as pi/2.
  EXPECT_EQ(calc.Text(G_SUM_i), u"90");
  EXPECT_EQ(calc.Text(G_BETA_n_i), u"35");
  EXPECT_EQ(calc.Text(G_a_i), u"20");
  EXPECT_EQ(calc.Real(G_z1_i), 52);
  EXPECT_EQ(calc.Real(G_z2_i), 104);
  EXPECT_EQ(calc.Real(G_m_e_i), 2.5);
  EXPECT_EQ(calc.Real(G_b_i), 41);
  // kU is the marker of a value that is not given. It differs from 0, which is an ordinary number.
  EXPECT_EQ(calc.Real(G_R_x1_i), kU);
  EXPECT_EQ(calc.Real(G_dp_ae2_i), kU);
  // A length of 0 stands for "no measured section"; the display and the result groups depend on
  // this.
  EXPECT_EQ(calc.Real(G_l_x1_i), 0);
  EXPECT_EQ(calc.Real(G_x2_i), -0.2);
  EXPECT_EQ(calc.Real(G_h_star_a_i), 1.0);
  EXPECT_EQ(calc.Real(G_c_star_i), 0.2);
  // The defaults give the mean module and leave the outer one unset, so a new object is analysed
  // by the mean module until G_m_n_i is set to kU.
  EXPECT_EQ(calc.Real(G_m_n_i), 2.5);
  EXPECT_EQ(calc.Real(G_m_te_i), kU);
  EXPECT_EQ(calc.Real(G_d_0_i), 100);
  EXPECT_EQ(calc.Text(G_Acc_i), u"9-B");
  EXPECT_EQ(calc.Text(G_CogForm_i), u"I");
  EXPECT_EQ(calc.Text(G_GearType_i), u"Straight-teeth");
  EXPECT_EQ(calc.Text(G_Reducing_i), u"Yes");
  EXPECT_EQ(calc.Text(G_FinishingMethod_i), u"One-side");
  EXPECT_EQ(calc.Text(KYRCLC_ID_NAME), u"Analysis");
  EXPECT_EQ(calc.Text(KYRCLC_ID_STRING_TYPE), u"One-stage bevel gear transmission geometric analysis");
  KYRVariant parent;
  ASSERT_EQ(calc->getValue(&parent, G_ParentID), S_OK);
  // A new object has no parent analysis: its parent id equals a default-built work id.
  EXPECT_TRUE(parent.GetWorkId() == kyrWorkID());
  const std::u16string comment = calc.Text(KYRCLC_ID_COMMENT);
  // Searching backwards from position 0 can only match at the start, so this is a starts-with
  // test. The next check compares the counts of the two line-break characters, so a bare \n added
  // to the comment text makes them differ.
  EXPECT_EQ(comment.rfind(u"Initial data:\r\n", 0), 0u);
  EXPECT_EQ(std::count(comment.begin(), comment.end(), u'\n'), std::count(comment.begin(), comment.end(), u'\r'));
}

TEST_F(BevelGeometryObject, AnswersItsOwnInterfaceAndTheFrameworks) {
  Geom calc;
  for (const IID* iid : {&IID_IKyBevelGearGeom, &IID_IKyGearCalculator, &IID_IKyCalculator, &IID_IKyObject}) {
    void* out = nullptr;
    EXPECT_EQ(calc->QueryInterface(*iid, &out), S_OK);
    ASSERT_TRUE(out);
    // A successful QueryInterface adds a reference that the caller must give back. Without this
    // Release the object would be left with one count too many for each interface asked.
    static_cast<IKyBevelGearGeom*>(calc.get())->Release();
  }
  // Starts as a non-null value so that the null check below proves the refused call cleared the
  // pointer itself.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(calc->QueryInterface(IID_IKyBevelGearCalc, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(calc->getClassId(), IID_IKyBevelGearGeom);
}

TEST_F(BevelGeometryObject, UnknownIdsFollowTheFramework) {
  Geom calc;
  // The variant is filled beforehand so that a call which writes to it for an unknown id would
  // show up as a changed type or number.
  KYRVariant v(7.0);
  // The computed ids run from 1 to 212, so 0 and 213 are the nearest ids on either side. The
  // answer is S_FALSE, which is a COM success code: a caller testing with SUCCEEDED would not
  // notice an unknown id.
  for (int id : {0, 213, 299, 337, 1002, 1011}) {
    EXPECT_EQ(calc->getValue(&v, id), S_FALSE) << id;
    EXPECT_EQ(v.GetType(), KYRVT_DOUBLE);
    EXPECT_EQ(v.GetDouble(), 7.0) << "left alone";
    EXPECT_EQ(calc->setValue(KYRVariant(1.0), id), S_FALSE) << id;
    EXPECT_FALSE(calc->getValueText(&v, id)) << id;
  }
  // The type name can be read but not set. An unknown name in getValueByName is a real error code,
  // unlike the S_FALSE given for an unknown id.
  EXPECT_EQ(calc->setValue(KYRVariant(u"x"), KYRCLC_ID_STRING_TYPE), S_FALSE);
  EXPECT_EQ(calc->getValueByName(&v, u"kyr_z_C"), E_INVALIDARG);
  // A grade that does not parse leaves the record.
  EXPECT_EQ(calc->setValue(KYRVariant(u"7-X"), G_Acc_i), S_FALSE);
  EXPECT_EQ(calc.Text(G_Acc_i), u"9-B");
  // The grade not taken says why, as a refused run does.
  KyrStringW why;
  // setValue itself returned S_FALSE, yet the text is asked for with E_INVALIDARG, the code under
  // which the reason is given.
  EXPECT_TRUE(calc->getErrorText(&why, E_INVALIDARG));
  EXPECT_EQ(std::u16string(why), u"Incorrect data. kyr_Acc_i cannot take \"7-X\": a degree of accuracy is written "
                                 u"7-8-9-Ab (contracted forms 9-Ab, 9-B, 7-8-9-B).");
  EXPECT_EQ(calc->setValue(KYRVariant(u"7-8-9-Ba"), G_Acc_i), S_OK);
  EXPECT_EQ(calc.Text(G_Acc_i), u"7-8-9-Ba");
}

TEST_F(BevelGeometryObject, TheComputedGroupIsKnownAndResetsAFullRun) {
  Geom calc;
  const std::vector<int> computed = calc.Group(KYRCLC_GROUP_COMPUTED); // true: a known group
  // The three checks work together: 212 entries, no duplicates and a largest id of 212 mean that
  // positive ids must be exactly 1 to 212, with no gaps. A new computed id changes all of these
  // numbers.
  EXPECT_EQ(computed.size(), 212u);
  EXPECT_EQ(std::set<int>(computed.begin(), computed.end()).size(), 212u);
  EXPECT_EQ(*std::max_element(computed.begin(), computed.end()), 212);

  KyrArray<int> inputs;
  // The inputs group gets the same answer as the made-up number 4242: false, with nothing added to
  // the array.
  EXPECT_FALSE(calc->getGroupParams(inputs, KYRCLC_GROUP_INPUTS));
  EXPECT_EQ(inputs.GetSize(), 0);
  EXPECT_FALSE(calc->getGroupParams(inputs, 4242));

  const std::vector<int> all = calc.Group(KYRCLC_GROUP_ALL);
  EXPECT_EQ(all.size(), 244u);
  EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), 244u);

  // A stale circular-tooth result is gone after a straight full run.
  calc.Set(G_EPS_BETA, 2);
  ASSERT_EQ(calc->calculate(0), S_OK);
  EXPECT_EQ(calc.Real(G_EPS_BETA), kU);
  // The version is a plain number when read as a value and gets two decimals only as text.
  EXPECT_EQ(calc.Real(KYRCLC_ID_VERSION), 4);
  EXPECT_EQ(calc.Text(KYRCLC_ID_VERSION), u"4.00");
}

TEST_F(BevelGeometryObject, SharedFieldsAndPairs) {
  Geom calc;
  // G_x_n1 and G_x1 are two ids for one stored value. The first wheel is written by one id and
  // read by the other, the second wheel the other way round, so both directions are covered.
  calc.Set(G_x_n1, 0.3);
  EXPECT_EQ(calc.Real(G_x1), 0.3);
  calc.Set(G_x2, -0.3);
  EXPECT_EQ(calc.Real(G_x_n2), -0.3);
  // A partner is not always the other wheel: a maximum such as G_s7_ce1_max pairs with the minimum
  // of the same wheel. Some rows start from the second member, since the lookup must work from
  // either side.
  const struct {
    int id, paired;
  } pairs[] = {{G_d1, G_d2},
               {G_x_n1, G_x_n2},
               {G_x_TAU1_f, G_x_TAU2_f},
               {G_s7_ce1_max, G_s7_ce1_min},
               {G_K_a2, G_K_a1},
               {G_h_fi1, G_h_fi2},
               {G_dp_ae1_i, G_dp_ae2_i},
               {G_s_te1, G_s_te2},
               {G_s7_nyx2_min, G_s7_nyx2_max}};
  for (const auto& p : pairs) {
    int paired = 0;
    EXPECT_TRUE(calc->getPairedParam(p.id, &paired)) << p.id;
    EXPECT_EQ(paired, p.paired) << p.id;
  }
  int paired = 0;
  // G_d_ye2 has no partner although its name ends in 2, so pairs cannot be worked out from the
  // names.
  for (int id : {G_z_c, G_h_e, G_x_TAU1_0_W2Test, G_W2, G_d_ye2, G_SUM_i})
    EXPECT_FALSE(calc->getPairedParam(id, &paired)) << id;
}

TEST_F(BevelGeometryObject, ToothAnglesShowInDegreesOrMinutesByToothKind) {
  Geom calc;
  calc.Set(G_TETA_f1, 1 * kDeg);
  calc.Set(G_TETA_a2, 0.5 * kDeg);
  calc.Set(G_TETA_fSUM, 2 * kDeg);
  EXPECT_EQ(calc.Text(G_TETA_f1), u"1");
  EXPECT_EQ(calc.Text(G_TETA_a2), u"0.5");
  EXPECT_EQ(calc.Caption(G_TETA_f1), u"Angles of tooth root");
  EXPECT_EQ(calc.Text(G_TETA_fSUM), u"-"); // form I has no sum
  // Kind 3 is circular teeth, and form 2 is one that shows the root angle sum. The stored radians
  // stay as they are and only the display unit changes: 1 degree becomes 60 minutes, 0.5 becomes
  // 30 and the sum of 2 becomes 120.
  calc.SetInt(G_GearType_i, 3);
  calc.SetInt(G_CogForm_i, 2);
  EXPECT_EQ(calc.Text(G_TETA_f1), u"60");
  EXPECT_EQ(calc.Text(G_TETA_a2), u"30");
  EXPECT_EQ(calc.Text(G_TETA_fSUM), u"120");
  EXPECT_EQ(calc.Caption(G_TETA_f2), u"Angle of tooth root (in minutes)");
  EXPECT_EQ(calc.Caption(G_TETA_a1), u"Angle of tooth head (in minutes)");
  EXPECT_EQ(calc.Caption(G_DEL1), u"Angles of pitch cones");
  EXPECT_EQ(calc.Caption(G_TETA_fSUM), u"Sum of angles of pinion and gear roots (in minutes)");
  // Form numbers other than 1 and 2 read as III, even 0 and 17. The gear type behaves differently
  // and shows an unknown number as it is.
  for (LONG form : {4L, 3L, 0L, 17L}) {
    calc.SetInt(G_CogForm_i, form);
    EXPECT_EQ(calc.Text(G_CogForm_i), u"III") << form;
  }
}

TEST_F(BevelGeometryObject, AnAngleEditedAsShownReadsBackTheSame) {
  Geom calc;
  // The edit is in the unit on display, the last column in stored radians. One minute is pi/10800,
  // so 75 minutes for kind 3 is the same angle as 1.25 degrees for kind 0, about 0.0218. G_a_tae2
  // stays in degrees for kind 3, because only the tooth root and head angles switch to minutes.
  const struct {
    LONG kind;
    int id;
    double edit;
    double radians;
  } cases[] = {
      {0, G_SUM_i, 75, 75 * kDeg},
      {0, G_BETA_n_i, 30.5, 30.5 * kDeg},
      {0, G_a_i, 25, 25 * kDeg},
      {0, G_DEL1, 26.5651, 26.5651 * kDeg},
      {0, G_TETA_f1, 1.25, 1.25 * kDeg},
      {3, G_TETA_f1, 75, 75 * M_PI / 10800},
      {3, G_TETA_a2, 12.5, 12.5 * M_PI / 10800},
      {3, G_a_tae2, 33, 33 * kDeg},
      {0, G_BETA_nai1, -3, -3 * kDeg},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.id << " " << c.edit);
    // The kind must be set before the edit, since it decides whether the number is taken as
    // degrees or minutes.
    calc.SetInt(G_GearType_i, c.kind);
    EXPECT_TRUE(calc->setValueText(KYRVariant(c.edit), c.id));
    EXPECT_NEAR(calc.Real(c.id), c.radians, 1e-12);
    KyrStringW expected;
    // %g keeps six significant digits, which 26.5651 uses in full.
    expected.Format(u"%g", c.edit);
    EXPECT_EQ(calc.Text(c.id), std::u16string(expected));
  }
  // The root angle sum in minutes (forms II and III show it).
  calc.SetInt(G_CogForm_i, 2);
  // The last row above left the kind at 0, so the sum is taken in minutes even for straight teeth,
  // unlike the single root angles. 450 minutes is 7.5 degrees.
  EXPECT_TRUE(calc->setValueText(KYRVariant(u"450"), G_TETA_fSUM));
  EXPECT_NEAR(calc.Real(G_TETA_fSUM), 450 * M_PI / 10800, 1e-15);
  EXPECT_EQ(calc.Text(G_TETA_fSUM), u"450");
  // Not an angle: as it comes.
  EXPECT_TRUE(calc->setValueText(KYRVariant(3.0), G_m_e_i));
  EXPECT_EQ(calc.Real(G_m_e_i), 3.0);
}

TEST_F(BevelGeometryObject, DisplayDependsOnTheInputs) {
  // One display situation: setUp changes the inputs, then the ids in dashed must read "-" and
  // those in shown must read something else.
  struct Case {
    const char* name;
    std::function<void(const Geom&)> setUp;
    std::vector<int> dashed, shown;
  };
  const Case cases[] = {
      {"right shaft angle", [](const Geom&) {}, {G_u_vb, G_z_vb1}, {G_u, G_DEL1}},
      {"other shaft angle", [](const Geom& c) { c.Set(G_SUM_i, 80 * kDeg); }, {}, {G_u_vb, G_z_vb1}},
      {"straight, no measured section",
       [](const Geom&) {},
       {G_R_x1, G_l_x2, G_s7_x1, G_h7_ax2, G_h7_ayx2, G_s7_x2_min, G_d_yx2, G_s_x1, G_s7_yx2, G_s7_yx2_max},
       {G_s_e1, G_s7_e1_max}},
      {"straight, a measured section",
       [](const Geom& c) { c.Set(G_l_x2_i, 5); },
       {},
       {G_R_x1, G_l_x2, G_s7_x1, G_d_yx2, G_s_x1, G_s7_yx2_max, G_l_x1_i}},
      {"circular, no measured section",
       [](const Geom& c) { c.SetInt(G_GearType_i, 3); },
       {G_s_x1, G_s7_yx2},
       {G_R_x1, G_l_x2, G_s7_x1}},
      {"one-side finishing",
       [](const Geom& c) { c.SetInt(G_GearType_i, 3); },
       {G_W2_f, G_W2, G_W2_Ok, G_K_l_f, G_xp_TAU1, G_DELh_f, G_BETA_n, G_K_l, G_x_TAU1_0_W2Test, G_BETA_n_CorNeed},
       {}},
      {"two-side finishing by the mean module",
       [](const Geom& c) {
         c.SetInt(G_GearType_i, 3);
         c.SetInt(G_FinishingMethod_i, 1);
       },
       {G_K_l_f, G_xp_TAU1, G_BETA_n, G_BETAp_n, G_Kp_l, G_K_l, G_BETA_n_CorNeed, G_K_l_CorNeed},
       {G_W2_f, G_W2, G_DELh_f, G_m_te}},
      {"two-side finishing by the outer module",
       [](const Geom& c) {
         c.SetInt(G_GearType_i, 3);
         c.SetInt(G_FinishingMethod_i, 1);
         // Clearing the mean module is enough to switch the display to the outer module, although
         // G_m_te_i is still unset here. The two correction flags get opposite values so that each
         // is seen to govern its own fields: G_BETA_n is dashed while G_K_l is shown.
         c.Set(G_m_n_i, kU);
         c.SetFlag(G_BETA_n_CorNeed, false);
         c.SetFlag(G_K_l_CorNeed, true);
       },
       {G_DELh_f, G_x_TAU1_0_W2Test, G_x_TAU1_N0_W2Test, G_m_te, G_BETA_n, G_BETAp_n},
       {G_W2_f, G_K_l_f, G_xp_TAU1, G_K_l, G_Kp_l}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Geom g;
    // Every computed field gets a value first, so a dash can only come from the display rules and
    // not from an empty field. setUp has to follow, or this loop could overwrite the flags it
    // sets.
    for (int id = 1; id <= 212; ++id)
      g->setValue(KYRVariant(1.0), id);
    c.setUp(g);
    for (int id : c.dashed)
      EXPECT_EQ(g.Text(id), u"-") << id;
    for (int id : c.shown)
      EXPECT_NE(g.Text(id), u"-") << id;
  }

  // The words of the checks.
  Geom g;
  g.SetInt(G_GearType_i, 3);
  g.SetInt(G_FinishingMethod_i, 1);
  g.SetFlag(G_x_TAU1_0_W2Test, true);
  g.SetFlag(G_x_TAU1_N0_W2Test, false);
  EXPECT_EQ(g.Text(G_x_TAU1_0_W2Test), u"executed");
  EXPECT_EQ(g.Text(G_x_TAU1_N0_W2Test), u"not required");
  // G_x_TAU1_i decides which of the two checks applies, and the flag only chooses between
  // "executed" and "not executed". With 0.1 the first check reads "not required" although its flag
  // is still true.
  g.Set(G_x_TAU1_i, 0.1);
  EXPECT_EQ(g.Text(G_x_TAU1_0_W2Test), u"not required");
  EXPECT_EQ(g.Text(G_x_TAU1_N0_W2Test), u"not executed");
  g.Set(G_m_n_i, kU);
  g.SetFlag(G_K_l_CorNeed, true);
  EXPECT_EQ(g.Text(G_K_l_CorNeed), u"Yes");
  g.SetInt(G_FinishingMethod_i, 2);
  EXPECT_EQ(g.Text(G_FinishingMethod_i), u"Rotary");
  g.SetInt(G_GearType_i, 2);
  EXPECT_EQ(g.Text(G_GearType_i), u"Herring-bone");
  g.SetInt(G_GearType_i, 7);
  EXPECT_EQ(g.Text(G_GearType_i), u"7");
}

TEST_F(BevelGeometryObject, ResultGroupsFollowTheToothFormAndTheRoad) {
  Geom calc;
  const auto has = [](const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  // Straight teeth at a right angle, without a measured section.
  std::vector<int> shown = calc.Group(KYRCLC_GROUP_RESULTS);
  // The order is that of presentation, not of the ids: 7 comes before 5, and 4 after 6.
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 10), (std::vector<int>{1, 2, 3, 7, 5, 6, 4, 8, 9, 10}));
  EXPECT_FALSE(has(shown, G_u_vb));
  EXPECT_FALSE(has(shown, G_l_x1));
  EXPECT_EQ(shown.back(), G_h7_aye2);
  // The sum follows the blocks of the group, 55 ids in all. With a measured section and a shaft
  // angle of 80 degrees it grows to 77: 2 ids for the angle after the first ten and 20 for the
  // section at the end.
  EXPECT_EQ(shown.size(), 10u + 27 + 4 + 6 + 4 + 4);
  calc.Set(G_l_x1_i, 3);
  calc.Set(G_SUM_i, 80 * kDeg);
  shown = calc.Group(KYRCLC_GROUP_RESULTS);
  EXPECT_TRUE(has(shown, G_u_vb));
  EXPECT_EQ(shown.back(), G_h7_ayx2);
  EXPECT_EQ(shown.size(), 10u + 2 + 27 + 4 + 6 + 4 + 4 + 20);

  // Circular teeth: the road's values, the head angle coefficients of form II.
  calc.SetInt(G_GearType_i, 3);
  shown = calc.Group(KYRCLC_GROUP_RESULTS);
  // For circular teeth the first ten ids are fixed, and what follows from position 10 depends on
  // the finishing method, the module given and the correction flags.
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 10),
            (std::vector<int>{1, 9, 10, 8, 11, 12, 200, 201, 148, 149}));
  EXPECT_EQ(std::vector<int>(shown.begin() + 10, shown.begin() + 15), (std::vector<int>{3, 81, 2, 82, 89}));
  EXPECT_FALSE(has(shown, G_K_a1));
  EXPECT_EQ(shown.back(), G_EPS_BETA);
  calc.SetInt(G_CogForm_i, 2);
  calc.SetInt(G_FinishingMethod_i, 1);
  shown = calc.Group(KYRCLC_GROUP_RESULTS);
  EXPECT_TRUE(has(shown, G_K_a1));
  EXPECT_EQ(std::vector<int>(shown.begin() + 10, shown.begin() + 15), (std::vector<int>{76, 77, 78, 74, 80}));
  calc.Set(G_m_n_i, kU);
  calc.SetFlag(G_BETA_n_CorNeed, true);
  calc.SetFlag(G_K_l_CorNeed, false);
  shown = calc.Group(KYRCLC_GROUP_RESULTS);
  EXPECT_EQ(std::vector<int>(shown.begin() + 10, shown.begin() + 24),
            (std::vector<int>{75, 76, 77, 83, 15, 16, 136, 84, 85, 137, 74, 2, 3, 81}));
  KYRVariant parent;
  // Any non-empty parent id will do. With a parent set, the seven ids 83, 15, 16, 136, 84, 85 and
  // 137 drop out of the list above, and the rest keep their order.
  parent.SetWorkId(kyrWorkID(GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}));
  EXPECT_EQ(calc->setValue(parent, G_ParentID), S_OK);
  shown = calc.Group(KYRCLC_GROUP_RESULTS);
  EXPECT_EQ(std::vector<int>(shown.begin() + 10, shown.begin() + 17), (std::vector<int>{75, 76, 77, 74, 2, 3, 81}));
}

TEST_F(BevelGeometryObject, NothingIsEditableOutsideDebugMode) {
  Geom calc;
  // The answer is about editing only and does not guard setValue, which other tests use
  // successfully on objects in the same mode.
  for (int id : {1, 2, 24, 77, 199, 212, 300, 336, 1001})
    EXPECT_FALSE(calc->isEditable(id)) << id;
}

TEST_F(BevelGeometryObject, SaveAndLoadKeepEveryValueWithTheParentAnalysis) {
  Geom calc;
  calc.SetInt(G_GearType_i, 3);
  calc.SetInt(G_FinishingMethod_i, 1);
  ASSERT_EQ(calc->calculate(0), S_OK);
  KYRVariant parent;
  // The parent and the grade differ from the defaults, so a field that save or load skipped would
  // come back as the default and fail the comparison.
  parent.SetWorkId(kyrWorkID(GUID{0x12345678, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}));
  ASSERT_EQ(calc->setValue(parent, G_ParentID), S_OK);
  ASSERT_EQ(calc->setValue(KYRVariant(u"8-C"), G_Acc_i), S_OK);
  IKyrStreamPtr stream;
  kyrCreateStream(stream, 0);
  ASSERT_EQ(calc->save(stream), S_OK);

  Geom loaded;
  // Saving leaves the stream position after the written data, so it must go back to the start
  // before loading.
  stream->seek(0, KYRSTM_SEEK_START);
  ASSERT_EQ(loaded->load(stream), S_OK);
  for (int id : calc.Group(KYRCLC_GROUP_ALL)) {
    KYRVariant a, b;
    calc->getValue(&a, id);
    loaded->getValue(&b, id);
    EXPECT_TRUE(a == b) << id;
  }
  KYRVariant loadedParent;
  loaded->getValue(&loadedParent, G_ParentID);
  EXPECT_TRUE(loadedParent.GetWorkId() == parent.GetWorkId());
}

TEST_F(BevelGeometryObject, TheReportAddsModuleColumnsAnglesAndChecks) {
  Geom calc;
  calc.SetInt(G_GearType_i, 3);
  ASSERT_EQ(calc->calculate(0), S_OK);
  auto report = Report(calc);
  // The mean module was given: its column holds the values, one-side finishing has no
  // cutter width and no thinning by it.
  EXPECT_EQ(report[u"kyr_R_e(m_n)"], calc.Text(G_R_e));
  EXPECT_EQ(report[u"kyr_R_e(m_te)"], u"-");
  // The given module is an input and gets a dash in its own column. By the outer module the mean
  // one is a result, and the other column shows it.
  EXPECT_EQ(report[u"kyr_m_n(m_n)"], u"-");
  EXPECT_EQ(report[u"kyr_x_TAU1(m_n)"], u"-");
  EXPECT_EQ(report[u"kyr_W2(m_n)"], u"-");
  EXPECT_EQ(report[u"kyr_W2_Test"], u"");
  // With 52 and 104 teeth at a right angle the pitch cone angle is atan(0.5) = 26.565 degrees,
  // that is 26 degrees, 33 minutes and 54 seconds. Zero minutes and seconds are left out, as in
  // the two whole angles below.
  EXPECT_EQ(report[u"kyr_DEL1_DMS"], u"26°33'54\"");
  EXPECT_EQ(report[u"kyr_BETA_n_i_DMS"], u"35°");
  EXPECT_EQ(report[u"kyr_SUM_i_DMS"], u"90°");
  EXPECT_EQ(report[u"kyr_BETA'_n_DMS"], u"-");
  // count does not insert a missing name as [] would, so this checks that the variable is present,
  // whatever its text.
  EXPECT_EQ(report.count(u"kyr_TETA_fSUM_DMS"), 1u);

  // By the outer module the other column fills.
  calc.Set(G_m_te_i, 3);
  calc.Set(G_m_n_i, kU);
  // The run must be repeated after the module inputs change, and the report taken anew, since the
  // earlier one is a separate copy of the texts.
  ASSERT_EQ(calc->calculate(0), S_OK);
  report = Report(calc);
  EXPECT_EQ(report[u"kyr_R_e(m_te)"], calc.Text(G_R_e));
  EXPECT_EQ(report[u"kyr_R_e(m_n)"], u"-");
  EXPECT_EQ(report[u"kyr_m_n(m_te)"], calc.Text(G_m_n));
}

} // namespace
