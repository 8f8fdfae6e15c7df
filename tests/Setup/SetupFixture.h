// A fresh stand-in machine for every test of setup: its own machine folder, the local clock
// frozen on UTC, the run record and the Windows stand-in back at their start.
#pragma once

#include <gtest/gtest.h>

#include <kywin/machine.h>
#include <kywin/testing.h>
#include <kywin/winsys.h>

#include "ProductInfo.h"
#include "SetupContext.h"
#include "Utilities.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace setuptest {

// The child program the tests install as a prerequisite's installer.
inline const std::string kChild = std::string(KY_BIN_DIR) + "/setup_child";

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// UTF-16LE bytes of a text, as the log holds it.
inline std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

inline std::u16string FromUtf16Le(const std::string& bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  return text;
}

inline std::u16string U16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    int n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      n = 3;
    } else {
      cp = c & 0x07;
      n = 4;
    }
    for (int k = 1; k < n && i + k < utf8.size(); ++k)
      cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

inline std::string U8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size())
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// A path as one argument of a Windows command line: quoted when it holds a blank, as under a
// TMPDIR with one.
inline std::string Argument(const std::filesystem::path& path) {
  return U8(kywin::QuoteWindowsArgument(U16(path.string())));
}

class SetupTest : public ::testing::Test {
protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("kysetup-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    kywin::ResetAll();
    kywin::SetMachineFolder(folder_.string());
    kywin::MachineFolder(); // makes its Temp and Mutex folders
    setenv("TZ", "UTC", 1);
    tzset();
    ResetSetupContext();
    GetProductInfo() = ProductInfo{};
    ForgetUserLanguage();
  }
  void TearDown() override {
    kywin::ResetAll();
    kywin::SetMachineFolder("");
    ResetSetupContext();
    ForgetUserLanguage();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // The machine's facts changed by `change`, written to its folder.
  template <class Change> void Facts(Change change) {
    kywin::MachineFacts facts = kywin::GetMachineFacts();
    change(facts);
    ASSERT_TRUE(kywin::WriteMachineFacts(facts));
    ForgetUserLanguage();
  }
  std::filesystem::path Temp() const { return folder_ / "Temp"; }
  // 11 December 2022, 20:57:01 (local time is UTC here).
  static void FreezeClock(WORD second = 1) {
    SYSTEMTIME t{};
    t.wYear = 2022;
    t.wMonth = 12;
    t.wDay = 11;
    t.wHour = 20;
    t.wMinute = 57;
    t.wSecond = second;
    kywin::SetClock(t);
  }
  std::filesystem::path folder_;
};

// Whether a log or a record holds a text.
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace setuptest
