// The parameter rows both spur analyses hold alike: each analysis's table, as the analysis builds
// it, lists every run of them in the same order with the same id, name, caption, picture and
// paired id, at the place the run has in that table.

#include "SpurTestGearSupport.h"

#include "SpurGear/KySpurGearCalc.h"

#include <iterator>

namespace {

using DesignCalc = CalcRef<CKySpurGearCalc>;

struct Row {
  int id;
  const char16_t* name;
  int caption;
  int image;
  int paired;
};

// The recommendations for an over- or under-loaded pair.
constexpr Row kAdvice[] = {
    {160, u"kyr_a_w_a", 45196, 0, 0}, {161, u"kyr_b_w_a", 45196, 0, 0},  {162, u"kyr_R_max_a", 45196, 0, 0},
    {163, u"kyr_m_a", 45196, 0, 0},   {164, u"kyr_b_w_a2", 45196, 0, 0},
};
// The load and life inputs, the displacements and the helix angle.
constexpr Row kLoadInputs[] = {
    {168, u"kyr_n2_i", 45446, 0, 0},   {181, u"kyr_n_R2_i", 45447, 0, 0}, {173, u"kyr_T2_i", 45448, 0, 0},
    {175, u"kyr_T_R2_i", 45449, 0, 0}, {169, u"kyr_L_h_i", 45450, 0, 0},  {182, u"kyr_L_hR_i", 45451, 0, 0},
    {178, u"kyr_c1_i", 45452, 0, 179}, {179, u"kyr_c2_i", 45452, 0, 178}, {176, u"kyr_x1_i", 45453, 0, 177},
    {177, u"kyr_x2_i", 45453, 0, 176}, {166, u"kyr_BETA_i", 45454, 0, 0},
};
constexpr Row kPeakTorque[] = {
    {180, u"kyr_T_max_T_nom_i", 45455, 0, 0},
};
// The loading, gear type and scheme, the finishing flags and the two steels.
constexpr Row kOptionsAndSteels[] = {
    {172, u"kyr_LoadingRegime_i", 45456, 0, 0}, {165, u"kyr_GearType_i", 45457, 0, 0},
    {174, u"kyr_Scheme_i", 45458, 0, 0},        {171, u"kyr_Reversing_i", 45459, 0, 0},
    {170, u"kyr_Modified_i", 45460, 0, 0},      {187, u"kyr_Sweep1_i", 45461, 0, 188},
    {188, u"kyr_Sweep2_i", 45461, 0, 187},      {183, u"kyr_Polished1_i", 45462, 0, 184},
    {184, u"kyr_Polished2_i", 45462, 0, 183},   {185, u"kyr_Clean1_i", 45463, 0, 186},
    {186, u"kyr_Clean2_i", 45463, 0, 185},      {189, u"kyr_Quality1_i", 45464, 0, 202},
    {202, u"kyr_Quality2_i", 45464, 0, 189},    {190, u"kyr_TT1_i", 45465, 0, 203},
    {203, u"kyr_TT2_i", 45465, 0, 190},         {191, u"kyr_H_01_i", 45466, 0, 204},
    {204, u"kyr_H_02_i", 45466, 0, 191},        {192, u"kyr_H_0U1_i", 45467, 0, 205},
    {205, u"kyr_H_0U2_i", 45467, 0, 192},       {193, u"kyr_H_K1_i", 45468, 0, 206},
    {206, u"kyr_H_K2_i", 45468, 0, 193},        {194, u"kyr_H_KU1_i", 45469, 0, 207},
    {207, u"kyr_H_KU2_i", 45469, 0, 194},       {195, u"kyr_SIG_Flimb1_i", 45470, 0, 208},
    {208, u"kyr_SIG_Flimb2_i", 45470, 0, 195},  {196, u"kyr_Y_g1_i", 45471, 0, 209},
    {209, u"kyr_Y_g2_i", 45471, 0, 196},        {197, u"kyr_Y_d1_i", 45472, 0, 210},
    {210, u"kyr_Y_d2_i", 45472, 0, 197},        {198, u"kyr_S_F1_i", 45473, 0, 211},
    {211, u"kyr_S_F2_i", 45473, 0, 198},        {199, u"kyr_SIG_FSt1_i", 45474, 0, 212},
    {212, u"kyr_SIG_FSt2_i", 45474, 0, 199},    {200, u"kyr_BM1_i", 45475, 0, 213},
    {213, u"kyr_BM2_i", 45475, 0, 200},         {201, u"kyr_SIG_T1_i", 45476, 0, 214},
    {214, u"kyr_SIG_T2_i", 45476, 0, 201},      {305, u"kyr_Comment1_i", 45477, 0, 306},
    {306, u"kyr_Comment2_i", 45477, 0, 305},
};
constexpr Row kFramework[] = {
    {1000, u"kyr_Version", 45200, 0, 0},
    {1001, u"kyr_Name", 45201, 0, 0},
    {1003, u"kyr_StringType", 45203, 0, 0},
    {1006, u"kyr_Comment", 45204, 0, 0},
};

struct Run {
  const char* what;
  const Row* rows;
  size_t count;
  size_t designAt; // index of the run's first row in the design analysis's table
  size_t testAt;   // and in the validation analysis's table
};

template <size_t N> constexpr Run MakeRun(const char* what, const Row (&rows)[N], size_t designAt, size_t testAt) {
  return {what, rows, N, designAt, testAt};
}

const Run kRuns[] = {
    MakeRun("recommendations", kAdvice, 171, 139), MakeRun("load inputs", kLoadInputs, 177, 218),
    MakeRun("peak torque", kPeakTorque, 188, 231), MakeRun("options and steels", kOptionsAndSteels, 189, 234),
    MakeRun("framework", kFramework, 228, 273),
};

template <class C> void ExpectRuns(const CalcRef<C>& calc, size_t tableSize, bool design) {
  const std::vector<int> all = calc.Group(KYRCLC_GROUP_ALL);
  ASSERT_EQ(all.size(), tableSize);
  for (const Run& run : kRuns) {
    SCOPED_TRACE(run.what);
    const size_t at = design ? run.designAt : run.testAt;
    ASSERT_LE(at + run.count, all.size());
    for (size_t k = 0; k < run.count; ++k) {
      const Row& expected = run.rows[k];
      SCOPED_TRACE(expected.id);
      EXPECT_EQ(all[at + k], expected.id);
      const KyCalcParam* row = calc->FindParam(expected.id);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->id, expected.id);
      EXPECT_EQ(std::u16string(row->name), std::u16string(expected.name));
      EXPECT_EQ(row->caption, expected.caption);
      EXPECT_EQ(row->image, expected.image);
      EXPECT_EQ(row->paired, expected.paired);
    }
  }
}

class SpurSharedRows : public SpurTestGearFixture {};

TEST_F(SpurSharedRows, TheDesignTableHoldsTheSharedRuns) {
  DesignCalc calc;
  ExpectRuns(calc, 232, true);
}

TEST_F(SpurSharedRows, TheValidationTableHoldsTheSharedRuns) {
  TestCalc calc;
  ExpectRuns(calc, 278, false);
}

} // namespace
