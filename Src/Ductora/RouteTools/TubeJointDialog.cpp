/*
 * Edits one joint record and derives from it both the grid's rows, labels and texts and the
 * half-sections of the preview. Nothing derived is stored, so after a successful change the row
 * list, texts and profiles have to be fetched again. Kinds 4 and 5 are one choice for the user, a
 * flared joint, and differ only in direction. Choosing another kind overwrites the strip wall, gap
 * and part length, so edits of these must follow the choice of kind. The tube's diameter and wall
 * are only read, and they scale the defaults and the drawing.
 */
#include "RouteTools/TubeJointDialog.h"

#include "RouteTools/AssembledBendDialog.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Indexed by kind minus 1; the backward flaring, kind 5, shares the last entry with kind 4. The
// order must match the kind numbers, since RowValue and GetChoices both rely on it.
const WCHAR* const kKindNames[] = {u"Simple joint", u"Joint with butt strap", u"Joint with insert",
                                   u"Joint with flaring"};

// %g keeps six significant digits, so 1234.567 shows as 1234.57 while the record holds the full
// value.
KyrStringW FormatG(double value) {
  KyrStringW text;
  text.Format(u"%g", value);
  return text;
}

// Appends points and arcs to a profile; a point on the last one is not repeated.
class ProfileWriter {
public:
  explicit ProfileWriter(JointPreviewProfile& profile) : m_profile(profile) {}
  void Point(double x, double y) {
    const KyGePoint3d p(x, y, 0);
    if (!m_profile.outline.empty()) {
      const KyGePoint3d& last = m_profile.outline.back();
      // The tolerance absorbs rounding where two arcs meet, as both compute the shared point from
      // different centres. Only the last point is compared, so the outline is left without a
      // repeated first point.
      if (std::fabs(last.x - p.x) <= 1e-9 && std::fabs(last.y - p.y) <= 1e-9)
        return;
    }
    m_profile.outline.push_back(p);
  }
  // The sign of end - start sets the sense of travel, so an arc can be walked clockwise as well.
  // Both ends are included, giving kJointArcSteps + 1 points before Point drops a repeated one.
  void Arc(double cx, double cy, double radius, double start, double end) {
    m_profile.arcs.push_back({KyGePoint3d(cx, cy, 0), radius, start, end});
    for (int i = 0; i <= kJointArcSteps; ++i) {
      const double angle = start + (end - start) * i / kJointArcSteps;
      Point(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
  }
  void Box(double x0, double x1, double r0, double r1) {
    Point(x0, r0);
    Point(x1, r0);
    Point(x1, r1);
    Point(x0, r1);
  }

private:
  JointPreviewProfile& m_profile;
};

// The mirror image in the plane x = 0: an angle a becomes pi - a, kept in (-pi, pi].
void Mirror(JointPreviewProfile& profile) {
  for (KyGePoint3d& p : profile.outline)
    p.x = -p.x;
  for (JointPreviewArc& arc : profile.arcs) {
    arc.centre.x = -arc.centre.x;
    for (double* angle : {&arc.startAngle, &arc.endAngle}) {
      *angle = kPi - *angle;
      // Angles in (-pi, pi] give pi - a in [0, 2 pi), so one subtraction is enough: -pi/2 becomes
      // 3 pi/2 and then -pi/2 again.
      if (*angle > kPi)
        *angle -= 2 * kPi;
    }
  }
}

} // namespace

void TubeJointDialog::PreviewProfiles(JointPreviewProfile profiles[3]) const {
  const TubeJointRecord& r = m_record;
  const int kind = r.m_nValue;
  const double D = r.m_dValues[kJointTubeD];
  const double s = r.m_dValues[kJointTubeWall];
  const double w = r.m_dValues[kJointStripWall];
  const double gap = r.m_dValues[kJointGap];
  const double L = r.m_dValues[kJointPartLength];
  const double inner = D / 2 - s, outer = D / 2;
  // The writers only append, so old contents must go first; this also leaves the strap empty for
  // kinds that have none.
  for (int i = 0; i < 3; ++i)
    profiles[i] = JointPreviewProfile();
  ProfileWriter tube1(profiles[0]), tube2(profiles[1]), strap(profiles[2]);
  if (kind == 4 || kind == 5) {
    // Tube 1's end widened by s over the flared length. The rise of s over a run of 2s starts
    // at x = rise; its two bends are arcs of one radius meeting in the middle of the rise with
    // the wall's slope there, each turning by phi = 2 atan(1/2) (a radius of 5s/4 gives that:
    // R sin(phi) = s, R (1 - cos(phi)) = s/2). Tube 2 sits in the flare, the gap short of its
    // end.
    const double rise = -L - 2 * s;
    // With tan(phi/2) = 1/2, sin(phi) is 0.8 and cos(phi) 0.6. For s = 4, R is 5, so each arc
    // advances 4 and climbs 2, and the pair makes the rise of 4 over a run of 8.
    const double R = 1.25 * s;
    const double phi = 2 * std::atan(0.5);
    // The outline runs along the inner face to the flared end at x = 0, then back along the outer
    // face, which is why the second pair of arcs takes the bends in reverse order with their
    // angles swapped.
    tube1.Point(-L - 4 * D, inner);
    tube1.Arc(rise, inner + R, R, -kPi / 2, -kPi / 2 + phi);
    tube1.Arc(-L, inner + s - R, R, kPi / 2 + phi, kPi / 2);
    tube1.Point(0, inner + s);
    tube1.Point(0, outer + s);
    tube1.Arc(-L, outer + s - R, R, kPi / 2, kPi / 2 + phi);
    tube1.Arc(rise, outer + R, R, -kPi / 2 + phi, -kPi / 2);
    tube1.Point(-L - 4 * D, outer);
    // The flare's inner face lies at inner + s, which equals outer, so tube 2 fits against it
    // without clearance.
    tube2.Box(-L + gap, -L + gap + 4 * D, inner, outer);
    if (kind == 5)
      for (int i = 0; i < 3; ++i)
        Mirror(profiles[i]);
    return;
  }
  // The gap is centred on x = 0 and each tube is drawn 4 D long: D = 50 and a gap of 4 put tube 1
  // from -202 to -2. Kind 1 gets no strap, and with the zero gap from ChangeKind its tubes touch.
  tube1.Box(-gap / 2 - 4 * D, -gap / 2, inner, outer);
  tube2.Box(gap / 2, gap / 2 + 4 * D, inner, outer);
  if (kind == 2)
    strap.Box(-L / 2, L / 2, outer, outer + w);
  else if (kind == 3)
    strap.Box(-L / 2, L / 2, inner - w, inner);
}

bool TubeJointDialog::ChangeKind(int kind) {
  TubeJointRecord& r = m_record;
  // Backward flaring counts as kind 4, so choosing flaring again keeps both the direction and the
  // edited sizes.
  const int current = r.m_nValue == 5 ? 4 : r.m_nValue;
  if (kind < 1 || kind > 4 || kind == current)
    return false;
  const double D = r.m_dValues[kJointTubeD];
  const double s = r.m_dValues[kJointTubeWall];
  r.m_nValue = kind;
  // For D = 50 and s = 3, a strap or insert gets wall 3, gap 3 and length 100, while a flare gets
  // length 15 and no gap.
  switch (kind) {
  case 1: r.m_dValues[kJointStripWall] = r.m_dValues[kJointGap] = r.m_dValues[kJointPartLength] = 0; break;
  case 2:
  case 3:
    r.m_dValues[kJointStripWall] = s;
    r.m_dValues[kJointGap] = s;
    r.m_dValues[kJointPartLength] = 2 * D;
    break;
  default:
    r.m_dValues[kJointStripWall] = r.m_dValues[kJointGap] = 0;
    r.m_dValues[kJointPartLength] = 5 * s;
    break;
  }
  return true;
}

bool TubeJointDialog::ChangeDirection(bool backward) {
  // Only the kind number carries the direction; PreviewProfiles mirrors the forward shape for kind
  // 5, so no size has to change.
  const int kind = backward ? 5 : 4;
  if ((m_record.m_nValue != 4 && m_record.m_nValue != 5) || m_record.m_nValue == kind)
    return false;
  m_record.m_nValue = kind;
  return true;
}

bool TubeJointDialog::ApplyEdit(int row, const WCHAR* text) {
  if (row != kJointRowStripWall && row != kJointRowGap && row != kJointRowPartLength)
    return false;
  double value = 0;
  // The record is untouched when the text is refused, so the row goes on showing its former value.
  if (!ParseEditNumber(text, value) || value < -1e-5)
    return false;
  m_record.m_dValues[row == kJointRowStripWall ? kJointStripWall
                     : row == kJointRowGap     ? kJointGap
                                               : kJointPartLength] = value;
  return true;
}

// The order of adding is the order of the list. A simple joint has just its kind and the two tube
// rows.
void TubeJointDialog::GetRows(KyrIntArray& rows) const {
  rows.RemoveAll();
  rows.Add(kJointRowKind);
  const int kind = m_record.m_nValue;
  if (kind == 2 || kind == 3) {
    rows.Add(kJointRowGap);
    rows.Add(kJointRowPartLength);
    rows.Add(kJointRowStripWall);
  } else if (kind == 4 || kind == 5) {
    rows.Add(kJointRowPartLength);
    rows.Add(kJointRowGap);
    rows.Add(kJointRowDirection);
  }
  rows.Add(kJointRowTubeD);
  rows.Add(kJointRowTubeWall);
}

KyrStringW TubeJointDialog::RowLabel(int row) const {
  const int kind = m_record.m_nValue;
  switch (row) {
  case kJointRowKind: return KyrStringW(u"Joint type");
  case kJointRowStripWall: return KyrStringW(kind == 3 ? u"Insert wallthickness" : u"Butt strap wallthickness");
  case kJointRowGap: return KyrStringW(u"Gap length");
  case kJointRowPartLength:
    return KyrStringW(kind == 3 ? u"Insert length" : kind >= 4 ? u"Flared section length" : u"Butt strap length");
  case kJointRowTubeWall: return KyrStringW(u"Tube wallthickness");
  case kJointRowTubeD: return KyrStringW(u"Tube outer diameter");
  case kJointRowDirection: return KyrStringW(u"Flaring direction");
  default: return KyrStringW();
  }
}

KyrStringW TubeJointDialog::RowValue(int row) const {
  const TubeJointRecord& r = m_record;
  switch (row) {
  case kJointRowKind:
    return r.m_nValue >= 1 && r.m_nValue <= 5 ? KyrStringW(kKindNames[r.m_nValue == 5 ? 3 : r.m_nValue - 1])
                                              : KyrStringW();
  case kJointRowStripWall: return FormatG(r.m_dValues[kJointStripWall]);
  case kJointRowGap: return FormatG(r.m_dValues[kJointGap]);
  case kJointRowPartLength: return FormatG(r.m_dValues[kJointPartLength]);
  case kJointRowTubeWall: return FormatG(r.m_dValues[kJointTubeWall]);
  case kJointRowTubeD: return FormatG(r.m_dValues[kJointTubeD]);
  case kJointRowDirection: return KyrStringW(r.m_nValue == 5 ? u"Backward" : u"Forward");
  default: return KyrStringW();
  }
}

bool TubeJointDialog::IsRowReadOnly(int row) const { return row == kJointRowTubeWall || row == kJointRowTubeD; }

void TubeJointDialog::GetChoices(int row, KyrArray<KyrStringW>& choices) const {
  choices.RemoveAll();
  if (row == kJointRowKind) {
    for (const WCHAR* name : kKindNames)
      choices.Add(KyrStringW(name));
  } else if (row == kJointRowDirection) {
    choices.Add(KyrStringW(u"Forward"));
    choices.Add(KyrStringW(u"Backward"));
  }
}
