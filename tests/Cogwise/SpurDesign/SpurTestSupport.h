// Shared set-up of the spur analysis suites: a clean host and Windows layer, the
// plug-in's string table looked up in the test program, a held calculator, typed
// access by id, and kyhost sessions run as the user runs them.
#pragma once

#include "CogwiseModule.h"
#include "GearMaterialManager.h"
#include "GearSteelTable.h"
#include "KyGearCalculator.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// One reference to a new calculator of class C, given back at the end.
template <class C> class CalcRef {
public:
  CalcRef() {
    IUnknown* object = nullptr;
    C::CreateInstance(&object);
    m_p = dynamic_cast<C*>(object);
  }
  ~CalcRef() {
    if (m_p)
      static_cast<IKyGearCalculator*>(m_p)->Release();
  }
  CalcRef(const CalcRef&) = delete;
  CalcRef& operator=(const CalcRef&) = delete;
  C* operator->() const { return m_p; }
  C* get() const { return m_p; }

  double Real(int id) const {
    KYRVariant v;
    EXPECT_EQ(m_p->getValue(&v, id), S_OK) << "id " << id;
    EXPECT_EQ(v.GetType(), KYRVT_DOUBLE) << "id " << id;
    return v.GetDouble();
  }
  KYRVariant Value(int id) const {
    KYRVariant v;
    EXPECT_EQ(m_p->getValue(&v, id), S_OK) << "id " << id;
    return v;
  }
  void Set(int id, double value) const { EXPECT_EQ(m_p->setValue(KYRVariant(value), id), S_OK) << "id " << id; }
  void SetInt(int id, LONG value) const { EXPECT_EQ(m_p->setValue(KYRVariant(value), id), S_OK) << "id " << id; }
  void SetFlag(int id, bool value) const { EXPECT_EQ(m_p->setValue(KYRVariant(value), id), S_OK) << "id " << id; }
  // The display text of id as the report shows it (reals "%g").
  std::u16string Text(int id) const {
    KYRVariant v;
    EXPECT_TRUE(m_p->getValueText(&v, id)) << "id " << id;
    if (v.GetType() != KYRVT_DOUBLE)
      return std::u16string(v.ToString());
    KyrStringW text;
    text.Format(u"%g", v.GetDouble());
    return std::u16string(text);
  }
  std::vector<int> Group(int group) const {
    KyrArray<int> ids;
    EXPECT_TRUE(m_p->getGroupParams(ids, group));
    return std::vector<int>(ids.GetData(), ids.GetData() + ids.GetSize());
  }

private:
  C* m_p = nullptr;
};

class SpurFixture : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    gCogwiseModule = ::GetModuleHandleW(nullptr);
  }
  void TearDown() override {
    GearSteelTable::Instance().clear();
    GearSteelTable::Instance().setPresent(true);
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  // The material manager as the host's class, so that a new calculator looks its
  // steels up in the gear-steel table.
  static void RegisterMaterialManager() {
    gpKyObjManager->registerClass(CLSID_KyGearMaterialManager, CKyGearMaterialManager::CreateInstance, nullptr, -1,
                                  nullptr, 0);
  }
};

// Equal values, NaN equal to NaN.
inline bool SameValue(const KYRVariant& a, const KYRVariant& b) {
  if (a.GetType() == KYRVT_DOUBLE && b.GetType() == KYRVT_DOUBLE && std::isnan(a.GetDouble()))
    return std::isnan(b.GetDouble());
  return a.GetType() == b.GetType() && a == b;
}

inline IKyrStreamPtr NewStream() {
  IKyrStreamPtr stream;
  kyrCreateStream(stream, 0);
  return stream;
}

// kyhost on a session script; what it printed and its exit code.
struct KyhostRun {
  int exitCode;
  std::string out;
  std::string err;
};

inline KyhostRun RunKyhost(const std::string& script) {
  namespace fs = std::filesystem;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::temp_directory_path() / ("kyhost-spur-" + std::to_string(::getpid()) + "-" +
                                                   info->test_suite_name() + "-" + info->name());
  fs::create_directories(dir);
  std::ofstream(dir / "session.kys", std::ios::binary) << script;
  const std::string cmd = (fs::path(KY_BIN_DIR) / "kyhost").string() + " " + (dir / "session.kys").string() + " >" +
                          (dir / "out").string() + " 2>" + (dir / "err").string();
  const int status = std::system(cmd.c_str());
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  KyhostRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(dir / "out"), read(dir / "err")};
  fs::remove_all(dir);
  return run;
}

// The value printed for name by "calc print", as a number.
inline double PrintedNumber(const std::string& out, const std::string& name) {
  const std::string key = "\n" + name + " = ";
  const size_t at = ("\n" + out).find(key);
  if (at == std::string::npos) {
    ADD_FAILURE() << name << " not printed";
    return NAN;
  }
  return std::strtod(out.c_str() + at + key.size() - 1, nullptr);
}
