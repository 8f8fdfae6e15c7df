// Shared set-up of the calculator suites: a clean host and Windows layer, the
// plug-in's string table looked up in the test program, a held calculator with typed
// access by id, the host's report list, and kyhost sessions run as the user runs them.
#pragma once

#include "Frame/CogwiseModule.h"
#include "Materials/GearMaterialManager.h"
#include "SteelTableSupport.h"
#include "Calculator/KyGearCalculator.h"

#include <KyManagers.h>
#include <KyReportList.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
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
  bool Flag(int id) const {
    KYRVariant v;
    EXPECT_EQ(m_p->getValue(&v, id), S_OK) << "id " << id;
    EXPECT_EQ(v.GetType(), KYRVT_BOOL) << "id " << id;
    return v.GetBool();
  }
  void Set(int id, double value) const { EXPECT_EQ(m_p->setValue(KYRVariant(value), id), S_OK) << "id " << id; }
  void SetInt(int id, LONG value) const { EXPECT_EQ(m_p->setValue(KYRVariant(value), id), S_OK) << "id " << id; }
  void SetFlag(int id, bool value) const { EXPECT_EQ(m_p->setValue(KYRVariant(value), id), S_OK) << "id " << id; }
  // The display text of id as the report shows it (reals "%g").
  std::u16string Text(int id) const {
    KYRVariant v;
    EXPECT_TRUE(m_p->getValueText(&v, id)) << "id " << id;
    return DisplayText(v);
  }
  static std::u16string DisplayText(const KYRVariant& v) {
    KyrStringW text;
    if (v.GetType() == KYRVT_DOUBLE)
      text.Format(u"%g", v.GetDouble());
    else if (v.GetType() == KYRVT_INT)
      text.Format(u"%d", static_cast<int>(v.GetInt()));
    else
      text = v.ToString();
    return std::u16string(text);
  }
  std::vector<int> Group(int group) const {
    KyrArray<int> ids;
    EXPECT_TRUE(m_p->getGroupParams(ids, group));
    return std::vector<int>(ids.GetData(), ids.GetData() + ids.GetSize());
  }
  std::u16string Caption(int id) const {
    KyrStringW caption;
    m_p->getParamCaption(&caption, id);
    return std::u16string(caption);
  }

private:
  C* m_p = nullptr;
};

// The host's report list as a test sees it: the pairs by name.
class TestReportList final : public IKyObject, public IKyReportList {
public:
  static HRESULT Create(IUnknown** out) {
    *out = static_cast<IKyObject*>(new TestReportList);
    return S_OK;
  }
  TestReportList() { addInterface(IID_IKyReportList, static_cast<IKyReportList*>(this)); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out && iid == IID_IKyReportList) {
      *out = static_cast<IKyReportList*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyReportList; }
  HRESULT add(const WCHAR* name, const WCHAR* text) override {
    pairs[name] = text ? text : u"";
    order.push_back(name);
    return S_OK;
  }
  HRESULT showReport(HWND, int, int) override { return ++shown, S_OK; }
  int shown = 0;
  std::map<std::u16string, std::u16string> pairs;
  std::vector<std::u16string> order;
};

// The report of a calculator: name to text.
template <class C> std::map<std::u16string, std::u16string> Report(const CalcRef<C>& calc) {
  IKyReportListPtr list = calc->getReportVariables();
  auto* report = list ? dynamic_cast<TestReportList*>(static_cast<IKyReportList*>(list)) : nullptr;
  EXPECT_TRUE(report) << "no report list";
  return report ? report->pairs : std::map<std::u16string, std::u16string>{};
}

class CalculatorFixture : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    gCogwiseModule = ::GetModuleHandleW(nullptr);
  }
  void TearDown() override {
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  // The host's report list class, so that getReportVariables has a list to fill.
  static void RegisterReportList() {
    gpKyObjManager->registerClass(CLSID_KyReportList, TestReportList::Create, nullptr, -1, nullptr, 0);
  }
  // The material manager as the host's class, so that a new calculator looks its
  // steels up in the gear-steel table (when the host database has one).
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

inline std::u16string U16(const std::string& text) {
  std::u16string out;
  for (char c : text)
    out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

// kyhost on a session script; what it printed and its exit code.
using kytest::KyhostRun;

inline KyhostRun RunKyhost(const std::string& script) { return kytest::RunKyhost("kyhost-calc", script); }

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

// What a session that plays many calculations printed for each: from each "calculate " line to the
// next one (or the end), in order; one kyhost run plays them all, where a run each would start the
// host again and again.
inline std::vector<std::string> EachCalculation(const std::string& out) {
  std::vector<std::string> each;
  for (size_t at = out.rfind("calculate ", 0) == 0 ? 0 : out.find("\ncalculate "); at != std::string::npos;) {
    if (out[at] == '\n')
      ++at;
    const size_t next = out.find("\ncalculate ", at);
    each.push_back(out.substr(at, next == std::string::npos ? next : next + 1 - at));
    at = next;
  }
  return each;
}

// The calculators' class ids, as a kyhost session names them.
inline const std::string kBevelStrength = "{00000006-000A-AAAA-AAAA-050B00000000}";
inline const std::string kBevelGeometry = "{00000007-000A-AAAA-AAAA-050B00000000}";
inline const std::string kSpurDesign = "{00000008-000A-AAAA-AAAA-050B00000000}";
inline const std::string kSpurTest = "{00000009-000A-AAAA-AAAA-050B00000000}";

// Every result of a calculator (cls as a session names it), as "calc params" lists it (kind result
// or override), joined by spaces for "calc print": the results an input may feed, each of them.
inline std::string EveryResult(const std::string& cls) {
  const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + cls + "\ncalc params\ncalc release\nunload Cogwise\n");
  std::string names;
  for (size_t at = run.out.find("\n  kyr_"); at != std::string::npos; at = run.out.find("\n  kyr_", at + 1)) {
    const size_t end = run.out.find('\n', at + 1);
    const std::string line = run.out.substr(at + 3, end - at - 3);
    const size_t name = line.find(' ');
    const size_t kind = line.find(' ', name + 1) + 1;
    const std::string what = line.substr(kind, line.find(' ', kind) - kind);
    if (what == "result" || what == "override")
      names += (names.empty() ? "" : " ") + line.substr(0, name);
  }
  if (names.empty())
    ADD_FAILURE() << "no results listed for " << cls << "\n" << run.out << run.err;
  return names;
}

// A value as the printed tables show it: rounded to, or (a lower deviation) cut down to, 0.001.
inline double Round3(double v) { return std::floor(v / 0.001 + 0.5) * 0.001; }
inline double Dev3(double v) { return std::floor(0.5 - v / 0.001) * 0.001; }
