// Shared set-up of the framework suites: a clean host and Windows layer, the plug-in's
// string table looked up in the test program, and a held test calculator.
#pragma once

#include "TestCalculator.h"

#include "Frame/CogwiseModule.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// One reference to a new test calculator, given back at the end.
class CalcRef {
public:
  CalcRef() : m_p(new CTestGearCalc) {}
  ~CalcRef() {
    if (m_p)
      m_p->Release();
  }
  CalcRef(const CalcRef&) = delete;
  CalcRef& operator=(const CalcRef&) = delete;
  CTestGearCalc* operator->() const { return m_p; }
  CTestGearCalc* get() const { return m_p; }

private:
  CTestGearCalc* m_p;
};

class CogwiseFramework : public ::testing::Test {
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
};

// Equal values, NaN equal to NaN (a stored NaN must come back as NaN).
inline bool SameValue(const KYRVariant& a, const KYRVariant& b) {
  if (a.GetType() == KYRVT_DOUBLE && b.GetType() == KYRVT_DOUBLE && std::isnan(a.GetDouble()))
    return std::isnan(b.GetDouble());
  return a.GetType() == b.GetType() && a == b;
}

// Every value of group 1000, in table order.
inline std::vector<KYRVariant> Snapshot(CTestGearCalc* calc) {
  KyrArray<int> ids;
  calc->getGroupParams(ids, KYRCLC_GROUP_ALL);
  std::vector<KYRVariant> values;
  for (int i = 0; i < ids.GetSize(); ++i) {
    KYRVariant v;
    calc->getValue(&v, ids[i]);
    values.push_back(v);
  }
  return values;
}

inline void ExpectSameValues(const std::vector<KYRVariant>& a, const std::vector<KYRVariant>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_TRUE(SameValue(a[i], b[i])) << "value " << i << ": " << a[i].ToString().ToMultiByte() << " vs "
                                       << b[i].ToString().ToMultiByte();
}

inline IKyrStreamPtr NewStream() {
  IKyrStreamPtr stream;
  kyrCreateStream(stream, 0);
  return stream;
}
