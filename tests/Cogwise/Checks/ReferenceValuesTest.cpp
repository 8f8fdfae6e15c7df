// Each calculator against values worked out independently from textbook gear formulas
// (the formulas are in the comments; nothing here is taken from another output of the
// same run unless said so). The runs go through kyhost, as a user's session does.

#include "../CalculatorTestSupport.h"

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
const double kAlpha = 20 * kDeg;

// Transverse contact ratio of an external pair without profile shift or with it, from the
// lengths of the path of contact: (sqrt(ra1² - rb1²) + sqrt(ra2² - rb2²) - a_w sin α_tw)
// / p_bt, with p_bt = π m_t cos α_t the transverse base pitch.
double ContactRatio(double da1, double da2, double db1, double db2, double aw, double alphaTw, double mt,
                    double alphaT) {
  const double ra1 = da1 / 2, ra2 = da2 / 2, rb1 = db1 / 2, rb2 = db2 / 2;
  return (std::sqrt(ra1 * ra1 - rb1 * rb1) + std::sqrt(ra2 * ra2 - rb2 * rb2) - aw * std::sin(alphaTw)) /
         (kPi * mt * std::cos(alphaT));
}

struct Expected {
  const char* name;
  double value;
  double tolerance;
};

void ExpectPrinted(const std::string& out, const Expected* cases, size_t count) {
  for (size_t i = 0; i < count; ++i)
    EXPECT_NEAR(PrintedNumber(out, cases[i].name), cases[i].value, cases[i].tolerance) << cases[i].name;
}

std::string Session(const std::string& cls, const std::string& sets, const std::string& names) {
  return std::string("load Cogwise\ncalc new ") + cls + "\n" + sets + "calc calculate\ncalc print " + names +
         "\ncalc report\ncalc release\nunload Cogwise\n";
}

// A straight spur pair m 2.5, z 18/36, no profile shift, at its standard centre distance
// 67.5 = m (z1 + z2) / 2; the helix input is left at its 15°, which straight teeth do not
// have. Torque on the gear 600 N m (the default).
TEST(ReferenceValues, StraightSpurTestGear) {
  const KyhostRun run = RunKyhost(Session(kSpurTest,
                                          "calc set kyr_z1_i 18\ncalc set kyr_z2_i 36\ncalc set kyr_m_i 2.5\n"
                                          "calc set kyr_x1_i 0\ncalc set kyr_x2_i 0\ncalc set kyr_a_w_i 67.5\n",
                                          "kyr_d1 kyr_d2 kyr_d_a1 kyr_d_a2 kyr_a_tw kyr_EPS_a kyr_F_t kyr_F_r kyr_F_a "
                                          "kyr_Z_H kyr_BETA_i"));
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  ASSERT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  // d = m z; d_a = d + 2m; d_b = d cos α; a_tw = α at the standard centre distance.
  const double db1 = 45 * std::cos(kAlpha), db2 = 90 * std::cos(kAlpha);
  const double eps = ContactRatio(50, 95, db1, db2, 67.5, kAlpha, 2.5, kAlpha);
  EXPECT_NEAR(eps, 1.61, 0.01);        // the textbook value of this pair
  const double Ft = 2000 * 600 / 90.0; // F_t = 2000 T2 / d2
  const Expected cases[] = {
      {"kyr_d1", 45, 1e-9},
      {"kyr_d2", 90, 1e-9},
      {"kyr_d_a1", 50, 1e-9},
      {"kyr_d_a2", 95, 1e-9},
      {"kyr_a_tw", kAlpha, 1e-7},
      {"kyr_EPS_a", eps, 1e-9},
      {"kyr_F_t", Ft, 1e-6},
      {"kyr_F_r", Ft * std::tan(kAlpha), 1e-3}, // F_r = F_t tan α
      {"kyr_F_a", 0, 0},
      {"kyr_Z_H", std::sqrt(2 / std::tan(kAlpha)) / std::cos(kAlpha), 1e-6}, // 2.4946
      {"kyr_BETA_i", 15 * kDeg, 1e-15},                                      // the input keeps its value
  };
  ExpectPrinted(run.out, cases, std::size(cases));
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_Z_H"), 2.4946, 5e-5);
}

// The same pair with helical teeth at β = 15°, at its standard centre distance
// m (z1 + z2) / (2 cos β). In the normal section F_r = F_t tan α_n / cos β.
TEST(ReferenceValues, HelicalSpurTestGear) {
  const double beta = 15 * kDeg;
  const double aw = 2.5 * 54 / (2 * std::cos(beta));
  char sets[512];
  std::snprintf(sets, sizeof sets,
                "calc set kyr_GearType_i 1\ncalc set kyr_z1_i 18\ncalc set kyr_z2_i 36\ncalc set kyr_m_i 2.5\n"
                "calc set kyr_x1_i 0\ncalc set kyr_x2_i 0\ncalc set kyr_a_w_i %.17g\n",
                aw);
  const KyhostRun run = RunKyhost(Session(kSpurTest, sets, "kyr_d1 kyr_d2 kyr_a_t kyr_EPS_a kyr_F_t kyr_F_r kyr_F_a"));
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  ASSERT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  const double mt = 2.5 / std::cos(beta);
  const double d1 = 18 * mt, d2 = 36 * mt;                            // 46.587, 93.175
  const double alphaT = std::atan(std::tan(kAlpha) / std::cos(beta)); // 20.647°
  const double eps = ContactRatio(d1 + 5, d2 + 5, d1 * std::cos(alphaT), d2 * std::cos(alphaT), aw, alphaT, mt, alphaT);
  const double Ft = 2000 * 600 / d2;
  const Expected cases[] = {
      {"kyr_d1", d1, 1e-9},
      {"kyr_d2", d2, 1e-9},
      {"kyr_a_t", alphaT, 1e-12},
      {"kyr_EPS_a", eps, 1e-6},
      {"kyr_F_t", Ft, 1e-6},
      {"kyr_F_r", Ft * std::tan(kAlpha) / std::cos(beta), 1e-6},
      {"kyr_F_a", Ft * std::tan(beta), 1e-6},
  };
  ExpectPrinted(run.out, cases, std::size(cases));
}

// The design analysis: the straight default designs without a helix; the helical one has
// the undercut limit of the transverse section, x_min = 1 - z sin²α_t / (2 cos β), which
// is 1 - z / z_min with the least teeth without undercut z_min = 2 cos β / sin²α_t.
TEST(ReferenceValues, SpurDesign) {
  {
    const KyhostRun run = RunKyhost(
        Session(kSpurDesign, "", "kyr_m kyr_a_w kyr_BETA kyr_z1 kyr_z2 kyr_x1 kyr_x2 kyr_d1 kyr_d2 kyr_EPS_a"));
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    ASSERT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
    const double m = PrintedNumber(run.out, "kyr_m"), aw = PrintedNumber(run.out, "kyr_a_w");
    EXPECT_EQ(PrintedNumber(run.out, "kyr_BETA"), 0);
    // z_Σ = round(2 a_w / m) with no helix; u = 2.
    const double zSum = std::floor(2 * aw / m + 0.5);
    EXPECT_EQ(PrintedNumber(run.out, "kyr_z2"), std::floor(2 * zSum / 3 + 0.5));
    EXPECT_EQ(PrintedNumber(run.out, "kyr_z1") + PrintedNumber(run.out, "kyr_z2"), zSum);
    EXPECT_NEAR(PrintedNumber(run.out, "kyr_d1"), m * PrintedNumber(run.out, "kyr_z1"), 1e-9);
    EXPECT_NEAR(PrintedNumber(run.out, "kyr_d2"), m * PrintedNumber(run.out, "kyr_z2"), 1e-9);
    EXPECT_GT(PrintedNumber(run.out, "kyr_EPS_a"), 1.2); // a sound straight pair
  }
  {
    const KyhostRun run = RunKyhost(
        Session(kSpurDesign, "calc set kyr_GearType_i 1\n", "kyr_BETA kyr_z1 kyr_z2 kyr_x_min1 kyr_x_min2 kyr_a_t"));
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    ASSERT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
    const double beta = PrintedNumber(run.out, "kyr_BETA");
    const double alphaT = std::atan(std::tan(kAlpha) / std::cos(beta));
    EXPECT_NEAR(PrintedNumber(run.out, "kyr_a_t"), alphaT, 1e-12);
    const double zMin = 2 * std::cos(beta) / (std::sin(alphaT) * std::sin(alphaT));
    EXPECT_NEAR(PrintedNumber(run.out, "kyr_x_min1"), 1 - PrintedNumber(run.out, "kyr_z1") / zMin, 1e-9);
    EXPECT_NEAR(PrintedNumber(run.out, "kyr_x_min2"), 1 - PrintedNumber(run.out, "kyr_z2") / zMin, 1e-9);
  }
}

// At β = 15° exactly: z_min = 2 cos 15° / sin²(20.647°) = 15.54, so 18 teeth have
// x_min = 1 - 18 / 15.54 = -0.158 (not 1 - 18 sin²α_t / 2 = -0.119).
TEST(ReferenceValues, HelicalUndercutLimitAtFifteenDegrees) {
  const double beta = 15 * kDeg;
  const double alphaT = std::atan(std::tan(kAlpha) / std::cos(beta));
  const double zMin = 2 * std::cos(beta) / (std::sin(alphaT) * std::sin(alphaT));
  EXPECT_NEAR(zMin, 15.54, 0.01);
  // The design analysis finds β itself; a run from the teeth sum keeps the helix angle
  // the user gives. Set β = 15° and z_Σ = 54 (u 2: 18 and 36) and run from the helix
  // angle (in debug mode, where the results dialog lets the user overwrite the helix angle).
  const KyhostRun run =
      RunKyhost("setting Cogwise.dll CalculatorDebugMode 1\nload Cogwise\ncalc new " + std::string(kSpurDesign) +
                "\ncalc set kyr_GearType_i 1\ncalc calculate\ncalc set kyr_BETA 0.26179938779914941\n"
                "calc set kyr_z_SUM 54\ncalc calculate 52\ncalc print kyr_z1 kyr_z2 kyr_x_min1 kyr_x_min2 kyr_BETA\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_BETA"), beta, 1e-15);
  ASSERT_EQ(PrintedNumber(run.out, "kyr_z1"), 18);
  ASSERT_EQ(PrintedNumber(run.out, "kyr_z2"), 36);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_x_min1"), 1 - 18 / zMin, 1e-9);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_x_min1"), -0.158, 5e-4);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_x_min2"), 1 - 36 / zMin, 1e-9);
}

// The bevel strength analysis of its default straight pair (z 52/104, m_e 2.5, b 41,
// Σ 90°, T2 300 N m): cone angles tan δ1 = z1 / z2, outer cone distance
// R_e = m_e sqrt(z1² + z2²) / 2, zone factor of straight teeth sqrt(2 / tan α) / cos α,
// forces F_t = 2000 T1 / d_m1, F_r1 = F_t tan α cos δ1, F_a1 = F_t tan α sin δ1.
TEST(ReferenceValues, StraightBevelStrength) {
  const KyhostRun run = RunKyhost(Session(kBevelStrength, "",
                                          "kyr_z1 kyr_z2 kyr_m_te kyr_b kyr_DEL1 kyr_d_e1 kyr_R_e kyr_d1 kyr_T1 "
                                          "kyr_F_t kyr_F_r1 kyr_F_a1 kyr_Z_H kyr_BETA_n_i"));
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  ASSERT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  ASSERT_EQ(PrintedNumber(run.out, "kyr_z1"), 52);
  ASSERT_EQ(PrintedNumber(run.out, "kyr_z2"), 104);
  ASSERT_EQ(PrintedNumber(run.out, "kyr_m_te"), 2.5);
  ASSERT_EQ(PrintedNumber(run.out, "kyr_b"), 41);
  const double delta1 = std::atan(0.5);
  const double Re = 2.5 * std::sqrt(52.0 * 52 + 104 * 104) / 2; // 145.344
  const double dm1 = 130 * (1 - 0.5 * 41 / Re);                 // mean pitch diameter
  const double T1 = PrintedNumber(run.out, "kyr_T1");
  const double Ft = 2000 * T1 / dm1;
  const Expected cases[] = {
      {"kyr_DEL1", delta1, 1e-12},
      {"kyr_d_e1", 130, 1e-9},
      {"kyr_R_e", Re, 1e-9},
      {"kyr_d1", dm1, 1e-9},
      {"kyr_F_t", Ft, 1e-6},
      {"kyr_F_r1", Ft * std::tan(kAlpha) * std::cos(delta1), 1e-6},
      {"kyr_F_a1", Ft * std::tan(kAlpha) * std::sin(delta1), 1e-6},
      {"kyr_Z_H", 2.4946, 5e-5},
      {"kyr_BETA_n_i", 35 * kDeg, 1e-9}, // the spiral input keeps its value
  };
  ExpectPrinted(run.out, cases, std::size(cases));
}

// The bevel geometry of its default straight pair (z 52/104, m_e 2.5, b 41, h_a* 1,
// c* 0.2): d_e = m_e z, R_e = m_e sqrt(z1² + z2²) / 2, R = R_e - b / 2, mean module
// m = m_e R / R_e, whole depth h_e = (2 h_a* + c*) m_e, head heights h_ae = (h_a* + x) m_e.
TEST(ReferenceValues, StraightBevelGeometry) {
  const KyhostRun run =
      RunKyhost(Session(kBevelGeometry, "",
                        "kyr_d_e1 kyr_d_e2 kyr_R_e kyr_R kyr_m kyr_DEL1 kyr_h_e kyr_x1 kyr_h_ae1 kyr_h_ae2 kyr_d_ae1"));
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  ASSERT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  const double Re = 2.5 * std::sqrt(52.0 * 52 + 104 * 104) / 2;
  const double x1 = PrintedNumber(run.out, "kyr_x1"); // chosen by the calculation
  const double delta1 = std::atan(0.5);
  const Expected cases[] = {
      {"kyr_d_e1", 130, 1e-9},
      {"kyr_d_e2", 260, 1e-9},
      {"kyr_R_e", Re, 1e-9},
      {"kyr_R", Re - 20.5, 1e-9},
      {"kyr_m", 2.5 * (Re - 20.5) / Re, 1e-12},
      {"kyr_DEL1", delta1, 1e-12},
      {"kyr_h_e", 5.5, 1e-12},
      {"kyr_h_ae1", (1 + x1) * 2.5, 1e-9},
      {"kyr_h_ae2", (1 - x1) * 2.5, 1e-9},
      {"kyr_d_ae1", 130 + 2 * (1 + x1) * 2.5 * std::cos(delta1), 1e-9},
  };
  ExpectPrinted(run.out, cases, std::size(cases));
}

} // namespace
