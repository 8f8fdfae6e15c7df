// The first byte chooses what the rest is. Odd: a standard bend name, which must either be
// refused or give an angle of 1 to 180 degrees and 1 to 4 sections. Even: a bend record (type,
// count, fixed angles, sizes in hundredths of a millimetre, angles in hundredths of a degree)
// followed by edits (a row and up to twelve typed characters) and popup choices. After every
// step every value of the record must be finite, and the dialog may call the bend valid only
// when its angles add up to the bend angle and every section is long enough.

#include "RouteTools/AssembledBendDialog.h"

#include <KyTypHost.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_bend_dialog {

namespace {

constexpr double kPi = 3.14159265358979323846;

void Check(bool ok) {
  if (!ok)
    std::abort();
}

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  double Scaled(double step) {
    const unsigned value = Byte() | (Byte() << 8);
    return value * step;
  }
};

void CheckRecord(const AssembledBendDialog& dialog) {
  const AssembledBendRecord& r = dialog.Record();
  for (double v : r.m_dValues)
    Check(std::isfinite(v));
  for (int i = 0; i < r.m_sections.GetSize(); ++i) {
    const BendSection& s = r.m_sections[i];
    for (double v : s.m_dValues)
      Check(std::isfinite(v));
    for (const KyGePoint3d& p : s.m_points)
      Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
  if (!dialog.AllValid() || r.m_sections.GetSize() == 0)
    return;
  double sum = r.m_dValues[kBendTrim1] + r.m_dValues[kBendTrim2];
  for (int i = 0; i < r.m_sections.GetSize(); ++i) {
    sum += r.m_sections[i].m_dValues[kSectionAngle];
    Check(r.m_sections[i].m_dValues[kSectionLength] >= 3 * r.m_dValues[kBendWall] - 1e-4);
  }
  Check(std::fabs(sum - r.m_dValues[kBendAngle]) <= 0.0011);
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_bend_dialog, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size == 0)
    return 0;
  if (data[0] & 1) {
    std::u16string name;
    for (size_t i = 1; i < size && i < 64; ++i)
      name += static_cast<char16_t>(data[i]);
    int degrees = -1, count = -1;
    if (ParseStandardBendName(name.c_str(), degrees, count))
      Check(degrees >= 1 && degrees <= 180 && count >= 1 && count <= 4 && name.compare(0, 3, u"std") == 0);
    return 0;
  }
  Reader in{data, size, 1};
  AssembledBendRecord r;
  r.m_nValue = in.Byte() % 4;
  r.m_nSections = static_cast<int>(in.Byte() % 6) - 1;
  r.m_nTrailing = in.Byte() & 0x7F;
  r.m_dValues[kBendD] = in.Scaled(0.01);
  r.m_dValues[kBendWall] = in.Scaled(0.01);
  r.m_dValues[kBendRadius] = in.Scaled(0.01);
  r.m_dValues[kBendAngle] = in.Scaled(0.01) * kPi / 180;
  SetBendLimit(r, kBendMinRadius, in.Scaled(0.01));
  SetBendLimit(r, kBendMaxRadius, in.Scaled(0.1));
  SetBendLimit(r, kBendTubeDiameter, in.Scaled(0.01));
  SetBendLimit(r, kBendTubeWall, in.Scaled(0.01));

  AssembledBendDialog dialog;
  dialog.SetRecord(r, true);
  CheckRecord(dialog);
  while (in.More()) {
    const uint8_t op = in.Byte();
    if (op < 0x20) {
      dialog.ChangeType(op % 4);
    } else if (op < 0x40) {
      dialog.ChangeCount(op % 5);
    } else if (op < 0x50) {
      dialog.ToggleFixed(op - 0x40 + 1);
    } else {
      std::u16string text;
      const int length = in.Byte() % 13;
      for (int i = 0; i < length && in.More(); ++i)
        text += static_cast<char16_t>(in.Byte());
      dialog.ApplyEdit(op % 18, text.c_str());
    }
    CheckRecord(dialog);
  }
  return 0;
}

} // namespace fuzz_bend_dialog
