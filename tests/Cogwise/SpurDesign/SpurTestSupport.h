// Shared set-up of the spur analysis suites: the calculator suites' set-up, without a
// report list until a test registers one.
#pragma once

#include "../CalculatorTestSupport.h"

using SpurFixture = CalculatorFixture;
