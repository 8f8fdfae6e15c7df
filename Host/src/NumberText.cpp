// The numbers kyhost formats itself (ScriptReader.h): rounded for a person, or exact on request.
#include "ScriptReader.h"

#include <KyTypHost.h>
#include <kywin/utf8.h>

#include <cmath>
#include <cstdio>

namespace kyhost::script {

namespace {
bool exactNumbers = false;
} // namespace

void SetExactNumbers(bool exact) { exactNumbers = exact; }

std::string NumberText(double value) {
  if (exactNumbers || !std::isfinite(value))
    return kywin::Utf16ToUtf8(kytyp::ArgDouble(value));
  // 12 digits keep every figure a person reads in a length, an angle or a stress, and drop the
  // last bits that floating-point arithmetic leaves (69.99999999999997 prints as 70).
  char text[32];
  std::snprintf(text, sizeof text, "%.12g", value);
  return text;
}

std::string Components(double x, double y, double z, const char* between) {
  double c[3] = {x, y, z};
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!exactNumbers && std::isfinite(length))
    for (double& v : c)
      if (std::fabs(v) < 1e-12 * length)
        v = 0;
  return NumberText(c[0]) + between + NumberText(c[1]) + between + NumberText(c[2]);
}

std::string PointText(double x, double y, double z) { return "(" + Components(x, y, z, ", ") + ")"; }

} // namespace kyhost::script
