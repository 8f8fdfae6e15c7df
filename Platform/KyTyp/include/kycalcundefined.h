// The value of a calculator parameter that has no value. An input that holds it asks
// the calculation to choose that value itself; a result that holds it does not apply.
// Scripts test for it through the parser constant of the same name.
#pragma once

inline constexpr double KYRCLC_UNDEFINED = -7777777.0;
