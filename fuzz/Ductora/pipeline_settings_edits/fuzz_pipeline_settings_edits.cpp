// The input is a list of edits of one route's pipeline settings, each a byte (its value modulo
// 4) followed by what it reads: a commit of typed text (a row chosen by a byte among the rows
// edited in place and the caption, a length byte and that many UTF-16 units, two bytes each),
// a pipeline type and a tube radius (a byte and eight raw bytes) for the bending radius, a
// diameter list with a wanted value (a count byte, then eight raw bytes per value) for the
// nearest-value match, or a reference tube switch. After every edit each stored size is finite;
// a commit that is accepted stored exactly the number its text reads, at least its bound
// (1e-5 tolerance); one that is refused changed nothing.

#include "RouteDlg/PipelineSettingsPage.h"

#include "../../FuzzBytes.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipeline_settings_edits {

namespace {

using kyfuzz::Check;

constexpr DWORD kRows[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x10000, 0x40};

bool Finite(const PipelineSettings& s) {
  return std::isfinite(s.m_dDiameter) && std::isfinite(s.m_dWall) && std::isfinite(s.m_dMinBendRadius) &&
         std::isfinite(s.m_dMinStraight) && std::isfinite(s.m_dMinPipeLength) && std::isfinite(s.m_dMaxPipeLength) &&
         std::isfinite(s.m_referencePipe.m_dPassage);
}

bool Same(const PipelineSettings& a, const PipelineSettings& b) {
  return a.m_dDiameter == b.m_dDiameter && a.m_dWall == b.m_dWall && a.m_dMinBendRadius == b.m_dMinBendRadius &&
         a.m_dMinStraight == b.m_dMinStraight && a.m_dMinPipeLength == b.m_dMinPipeLength &&
         a.m_dMaxPipeLength == b.m_dMaxPipeLength;
}

void Commit(kyfuzz::Bytes& in, PipelineSettings& s, KyrStringW& caption, bool referenceTube, double& reference) {
  const DWORD bit = kRows[in.Byte() % (sizeof kRows / sizeof kRows[0])];
  const int length = in.Byte() * 3; // up to 765 units: past the editor's 511
  std::u16string text;
  for (int i = 0; i < length; ++i) {
    const char16_t unit = static_cast<char16_t>(in.Byte() | (in.Byte() << 8));
    if (unit == 0)
      break;
    text += unit;
  }
  const PipelineSettings before = s;
  const double referenceBefore = reference;
  const bool stored = CommitSettingsText(s, bit, text.c_str(), {&caption, referenceTube, &reference});
  if (bit == 0x10000) {
    Check(stored && caption.GetLength() <= 511);
    return;
  }
  double typed = 0.0;
  const bool read = ReadSettingsNumber(text.c_str(), typed);
  Check(!stored || read);
  if (!stored) {
    Check(Same(before, s) && reference == referenceBefore);
    return;
  }
  Check(std::isfinite(typed));
  const auto atLeast = [&](double bound) { return typed >= bound - 1e-5; };
  switch (bit) {
  case 0x1:
    Check(s.m_dDiameter == typed && atLeast(0.0003));
    Check(reference == (referenceTube ? referenceBefore : typed));
    break;
  case 0x2: Check(s.m_dWall == typed && atLeast(0.0001)); break;
  case 0x4: Check(s.m_dMinBendRadius == typed && atLeast(before.m_dDiameter)); break;
  case 0x8: Check(s.m_dMinStraight == typed && atLeast(0.0001)); break;
  case 0x10: Check(s.m_dMinPipeLength == typed && atLeast(before.m_dDiameter) && atLeast(before.m_dMinStraight)); break;
  case 0x20:
    Check(s.m_dMaxPipeLength == typed && atLeast(before.m_dDiameter) && atLeast(before.m_dMinPipeLength) &&
          atLeast(before.m_dMinStraight));
    break;
  default: Check(false); // rows with a menu take no typed text
  }
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipeline_settings_edits, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kyfuzz::Bytes in{data, size};
  PipelineSettings s;
  s.m_nPipelineType = 4;
  s.m_dDiameter = 57;
  s.m_dWall = 3.5;
  s.m_dMinBendRadius = 120;
  s.m_dMinStraight = 40;
  s.m_dMinPipeLength = 100;
  s.m_dMaxPipeLength = 6000;
  KyrStringW caption(u"Route");
  bool referenceTube = false;
  double reference = 0.0;
  while (in.at < in.size) {
    switch (in.Byte() % 4) {
    case 0: Commit(in, s, caption, referenceTube, reference); break;
    case 1: {
      s.m_nPipelineType = in.Byte() % 12;
      const double radius = in.Raw();
      const double before = s.m_dMinBendRadius;
      if (!std::isfinite(radius))
        break; // the page reads no radius that is no number
      RaiseBendRadius(s, radius);
      Check(s.m_dMinBendRadius >= before);
      break;
    }
    case 2: {
      KyrArray<double, double> values;
      const int count = in.Byte() % 9;
      for (int i = 0; i < count; ++i)
        values.Add(in.Raw());
      const double wanted = in.Raw();
      const int index = NearestListValue(values, wanted);
      Check((count == 0 || !std::isfinite(wanted)) ? index == -1 : (index >= 0 && index < count));
      break;
    }
    default: referenceTube = !referenceTube; break;
    }
    Check(Finite(s));
  }
  return 0;
}

} // namespace fuzz_pipeline_settings_edits
