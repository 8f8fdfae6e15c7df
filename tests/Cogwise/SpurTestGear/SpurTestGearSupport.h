// The validation analysis' suites: the calculator, and the tolerance tables either
// missing (an empty data folder) or present as test tables of uniform values.
#pragma once

#include "SpurTestSupport.h"

#include "Accuracy/GearTables.h"
#include "SpurGear/KySpurGearTest.h"

#include <unistd.h>

using TestCalc = CalcRef<CKySpurGearTest>;

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDeg = kPi / 180;
inline constexpr double kAlpha = 20 * kDeg;

// Test tables: every cell of a section holds one value (µm), the band limits rise.
// E 100, T 50; o1 30, o2 20, o3 40, o4 25; runout bases 32.
struct UniformTables {
  static constexpr double E = 0.100, T = 0.050, o1 = 0.030, o2 = 0.020, o3 = 0.040, o4 = 0.025;
};

class SpurTestGearFixture : public SpurFixture {
protected:
  void SetUp() override {
    SpurFixture::SetUp();
    m_folder =
        std::filesystem::temp_directory_path() / ("spur-test-tables-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_folder);
    SetGearDataFolder(m_folder); // empty: every table is missing
  }
  void TearDown() override {
    SetGearDataFolder({});
    std::filesystem::remove_all(m_folder);
    SpurFixture::TearDown();
  }
  // Writes the three spur tables of uniform values and makes the lookups read them.
  void WriteUniformTables() {
    auto cells = [](int count, double value) {
      std::string text;
      for (int i = 0; i < count; ++i)
        text += std::to_string(value) + (i % 8 == 7 ? "\n" : " ");
      return text + "\n";
    };
    auto rising = [](int count, double first, double step) {
      std::string text;
      for (int i = 0; i < count; ++i)
        text += std::to_string(first + i * step) + " ";
      return text + "\n";
    };
    std::ofstream(m_folder / "RunoutToleranceBase.txt") << "[values]\n" << cells(72, 32);
    std::ofstream(m_folder / "ConstantChordDeviations.txt") << "[d_limits]\n"
                                                            << rising(8, 50, 200) << "[E]\n"
                                                            << cells(207, 100) << "[runout_limits]\n"
                                                            << rising(14, 10, 10) << "[T]\n"
                                                            << cells(120, 50);
    std::ofstream(m_folder / "CommonNormalDeviations.txt") << "[d_limits]\n"
                                                           << rising(8, 50, 200) << "[o1]\n"
                                                           << cells(207, 30) << "[runout_limits]\n"
                                                           << rising(15, 10, 10) << "[o2]\n"
                                                           << cells(16, 20) << "[o3]\n"
                                                           << cells(128, 40) << "[o4]\n"
                                                           << cells(128, 25);
    SetGearDataFolder(m_folder);
  }

  std::filesystem::path m_folder;
};

// The centre distance at which a pair with these teeth, displacements and helix angle
// meshes without backlash: inv α_tw = 2 x_Σ tan α / z_Σ + inv α_t.
inline double MeshCentreDistance(double z1, double z2, double x1, double x2, double beta, double m) {
  const double at = std::atan(std::tan(kAlpha) / std::cos(beta));
  const double inv = 2 * (x1 + x2) * std::tan(kAlpha) / (z1 + z2) + std::tan(at) - at;
  double atw = at; // Newton on the involute
  for (int i = 0; i < 60; ++i)
    atw -= (std::tan(atw) - atw - inv) / (std::tan(atw) * std::tan(atw));
  return m * (z1 + z2) * std::cos(at) / (2 * std::cos(beta) * std::cos(atw));
}

// A pair of the test-gear analysis.
struct TestPair {
  double z1, z2, m, x1, x2, betaDeg, b1, b2;
  LONG type;
};

inline void SetPair(const TestCalc& calc, const TestPair& p) {
  calc.Set(230, p.z1);
  calc.Set(231, p.z2);
  calc.Set(232, p.m);
  calc.Set(176, p.x1);
  calc.Set(177, p.x2);
  calc.Set(166, p.betaDeg * kDeg);
  calc.Set(233, p.b1);
  calc.Set(234, p.b2);
  calc.SetInt(165, p.type);
  // Straight teeth have no helix, whatever the helix input holds.
  calc.Set(229, MeshCentreDistance(p.z1, p.z2, p.x1, p.x2, p.type == 0 ? 0 : p.betaDeg * kDeg, p.m));
}
