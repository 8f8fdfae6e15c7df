// GeomValue: a value of the bevel geometry chain that may have no value. A parameter
// holding KYRCLC_UNDEFINED reads as "no value", and whatever is worked out from it has
// none either and is stored as KYRCLC_UNDEFINED again, so that a missing table value or
// input never enters the arithmetic as the number -7777777. Values that are not finite
// stay what they are: the final check of the calculation reports them.
#pragma once

#include <kycalcundefined.h>

#include <cmath>

class GeomValue {
public:
  // From a stored value: KYRCLC_UNDEFINED has no value.
  GeomValue(double value) noexcept : m_value(value), m_defined(value != KYRCLC_UNDEFINED) {} // NOLINT: implicit
  static GeomValue None() noexcept { return GeomValue(KYRCLC_UNDEFINED); }

  bool IsDefined() const noexcept { return m_defined; }
  // The stored form: the value, or KYRCLC_UNDEFINED.
  double Stored() const noexcept { return m_defined ? m_value : KYRCLC_UNDEFINED; }
  // The number itself; only for a defined value.
  double Value() const noexcept { return m_value; }

  // Applies f to the numbers when every operand has a value.
  template <class F> static GeomValue Apply(F f, GeomValue a) {
    return a.m_defined ? GeomValue(Num{f(a.m_value)}) : None();
  }
  template <class F> static GeomValue Apply(F f, GeomValue a, GeomValue b) {
    return a.m_defined && b.m_defined ? GeomValue(Num{f(a.m_value, b.m_value)}) : None();
  }

private:
  struct Num {
    double v;
  };
  GeomValue(Num n) noexcept : m_value(n.v), m_defined(true) {}

  double m_value;
  bool m_defined;
};

inline GeomValue operator+(GeomValue a, GeomValue b) {
  return GeomValue::Apply([](double x, double y) { return x + y; }, a, b);
}
inline GeomValue operator-(GeomValue a, GeomValue b) {
  return GeomValue::Apply([](double x, double y) { return x - y; }, a, b);
}
inline GeomValue operator*(GeomValue a, GeomValue b) {
  return GeomValue::Apply([](double x, double y) { return x * y; }, a, b);
}
inline GeomValue operator/(GeomValue a, GeomValue b) {
  return GeomValue::Apply([](double x, double y) { return x / y; }, a, b);
}
inline GeomValue operator-(GeomValue a) {
  return GeomValue::Apply([](double x) { return -x; }, a);
}

inline GeomValue Sin(GeomValue a) {
  return GeomValue::Apply([](double x) { return std::sin(x); }, a);
}
inline GeomValue Cos(GeomValue a) {
  return GeomValue::Apply([](double x) { return std::cos(x); }, a);
}
inline GeomValue Tan(GeomValue a) {
  return GeomValue::Apply([](double x) { return std::tan(x); }, a);
}
inline GeomValue Asin(GeomValue a) {
  return GeomValue::Apply([](double x) { return std::asin(x); }, a);
}
inline GeomValue Acos(GeomValue a) {
  return GeomValue::Apply([](double x) { return std::acos(x); }, a);
}
inline GeomValue Atan(GeomValue a) {
  return GeomValue::Apply([](double x) { return std::atan(x); }, a);
}
inline GeomValue Sqrt(GeomValue a) {
  return GeomValue::Apply([](double x) { return std::sqrt(x); }, a);
}
inline GeomValue Atan2(GeomValue y, GeomValue x) {
  return GeomValue::Apply([](double a, double b) { return std::atan2(a, b); }, y, x);
}
inline GeomValue Max(GeomValue a, GeomValue b) {
  return GeomValue::Apply([](double x, double y) { return x < y ? y : x; }, a, b);
}
inline GeomValue Min(GeomValue a, GeomValue b) {
  return GeomValue::Apply([](double x, double y) { return y < x ? y : x; }, a, b);
}
inline GeomValue Square(GeomValue a) { return a * a; }
inline GeomValue Cube(GeomValue a) { return a * a * a; }
// To the nearest thousandth, halves upward.
inline GeomValue Round3(GeomValue a) {
  return GeomValue::Apply([](double x) { return std::floor(x / 0.001 + 0.5) * 0.001; }, a);
}
// A deviation below zero: the negated value to the nearest thousandth.
inline GeomValue Dev3(GeomValue a) {
  return GeomValue::Apply([](double x) { return std::floor(0.5 - x / 0.001) * 0.001; }, a);
}
// To the nearest hundredth, halves upward.
inline GeomValue Round2(GeomValue a) {
  return GeomValue::Apply([](double x) { return std::floor(x / 0.01 + 0.5) * 0.01; }, a);
}
