// Shared set-up of the bevel analysis suites: the calculator suites' set-up with the
// host's report list registered, and the units the bevel tests write values in.
#pragma once

#include "../CalculatorTestSupport.h"

inline constexpr double kU = KYRCLC_UNDEFINED;
inline constexpr double kDeg = M_PI / 180;

class BevelFixture : public CalculatorFixture {
protected:
  void SetUp() override {
    CalculatorFixture::SetUp();
    RegisterReportList();
  }
};
