// Tolerance and head angle tables for the geometry tests. The standards' values are not
// available, so the files hold made-up values whose effect is easy to follow: every
// smallest thinning is 30 µm, every thickness tolerance 50 µm, and the head angle
// coefficients are 1.1 (pinion) and 0.9 (gear). They are written to a folder of the
// test's own; without them every lookup has no value, as in the product today.
#pragma once

#include "Accuracy/GearTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

inline std::string TableSection(const char* name, int count, double value) {
  std::string text = std::string("[") + name + "]\n";
  for (int i = 0; i < count; ++i)
    text += std::to_string(value) + (i % 10 == 9 ? "\n" : " ");
  return text + "\n";
}

inline std::string TableLimits(const char* name, int count, double first, double step) {
  std::string text = std::string("[") + name + "]\n";
  for (int i = 0; i < count; ++i)
    text += std::to_string(first + step * i) + " ";
  return text + "\n";
}

// A folder of table files that the lookups read while the object lives.
class BevelTableFolder {
public:
  explicit BevelTableFolder(bool headAngles = true) {
    namespace fs = std::filesystem;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = fs::temp_directory_path() / ("cogwise-bevel-tables-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    std::ofstream(m_folder / "BevelToothThicknessTolerances.txt")
        << TableSection("E_base", 27, 30) << TableSection("E_factor", 36, 1) << TableSection("runout", 72, 20)
        << TableLimits("runout_limits", 14, 10, 10) << TableSection("T", 75, 50);
    if (headAngles)
      std::ofstream(m_folder / "BevelHeadAngleCoefficients.txt")
          << TableLimits("z_limits_below15", 6, 10, 5) << TableLimits("z_limits_above29", 7, 10, 5)
          << TableLimits("z_limits_between", 8, 10, 5) << TableSection("K_a1", 120, 1.1)
          << TableSection("K_a2", 120, 0.9);
    SetGearDataFolder(m_folder);
  }
  ~BevelTableFolder() {
    SetGearDataFolder({});
    std::filesystem::remove_all(m_folder);
  }
  BevelTableFolder(const BevelTableFolder&) = delete;
  BevelTableFolder& operator=(const BevelTableFolder&) = delete;

private:
  std::filesystem::path m_folder;
};

// A folder without any table: the lookups have no values whatever the product's data
// folder holds.
class NoTableFolder {
public:
  NoTableFolder() {
    namespace fs = std::filesystem;
    m_folder = fs::temp_directory_path() / ("cogwise-bevel-none-" + std::to_string(::getpid()));
    fs::create_directories(m_folder);
    SetGearDataFolder(m_folder);
  }
  ~NoTableFolder() {
    SetGearDataFolder({});
    std::filesystem::remove_all(m_folder);
  }
  NoTableFolder(const NoTableFolder&) = delete;
  NoTableFolder& operator=(const NoTableFolder&) = delete;

private:
  std::filesystem::path m_folder;
};
