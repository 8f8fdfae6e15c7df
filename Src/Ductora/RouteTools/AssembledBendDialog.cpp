/*
 * Computes, checks and edits a pipe bend made of up to four straight sections between two trimmed
 * tubes, and supplies the texts, colours and states of the grid rows that show it. One record
 * holds the state: angles in radians, section corners and lengths, and a bit for each value the
 * user has fixed. A numeric edit changes that record, shares out the free angles if an angle was
 * typed, computes the section outlines and then validates them; the order matters because
 * validation reads the computed points and lengths. Changing the type or the count rebuilds the
 * sections from default angles instead. When lengths or radius fail and the radius is not fixed, a
 * search picks a new radius.
 */
#include "RouteTools/AssembledBendDialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <KyGeTol.h>
#include <KyPreviewView.h>
#include <KyrPtr.h>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Serves lengths and radians alike. As an angle it is about 0.0057 degrees, tighter than
// kAngleTol, so a set of angles whose sum the recalculation accepts also passes the sum check in
// Validate.
constexpr double kEps = 1e-4;
constexpr double kAngleTol = 0.001; // radian, the validation's angle checks
constexpr double kOneDegree = kPi / 180.0;
// Sizes and angles beyond this are typing errors; taking them would only make the geometry
// overflow.
constexpr double kMaxEditValue = 1e6;

// The database element whose children are the standard bends.
constexpr ULONGLONG kStandardBendsId = 0x49B23509CB5DFBA9ull;

// Bits of BendSection::m_wValue. Validate sets both on every section first and then clears those
// whose check fails.
constexpr WORD kLengthValidBit = 0x1;
constexpr WORD kJointValidBit = 0x2;

struct Vec2 {
  double x = 0, y = 0;
};
Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(double k, Vec2 a) { return {k * a.x, k * a.y}; }
double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// For unit directions this is the sine of the angle from a to b, so zero means the two are
// parallel.
double Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
Vec2 U(double angle) { return {std::cos(angle), std::sin(angle)}; }
double Length(Vec2 a) { return std::hypot(a.x, a.y); }

// A line through a point along a unit direction.
struct Line2 {
  Vec2 point;
  Vec2 dir;
};

// Solves a.point + t * a.dir = b.point + u * b.dir for t; crossing both sides with b.dir removes
// u. Parallel lines and results that are not finite answer false, and the caller must not use "at"
// then.
bool Intersect(const Line2& a, const Line2& b, Vec2& at) {
  const double det = Cross(a.dir, b.dir);
  if (std::fabs(det) < 1e-12)
    return false;
  const double t = Cross(b.point - a.point, b.dir) / det;
  at = a.point + t * a.dir;
  return std::isfinite(at.x) && std::isfinite(at.y);
}

// The line moved by distance along its normal towards the origin (negative: away from it).
Line2 TowardsOrigin(const Line2& line, double distance) {
  // Either perpendicular may come out first, so its projection on the way to the origin decides
  // the sign. The line x = 100 running upwards gives (-1, 0), which already points to the origin:
  // a distance of 10 moves the line to x = 90, a distance of -10 to x = 110.
  Vec2 normal{-line.dir.y, line.dir.x};
  if (Dot(normal, Vec2{} - line.point) < 0)
    normal = -1.0 * normal;
  return {line.point + distance * normal, line.dir};
}

KyGePoint3d ToPoint(Vec2 v) { return KyGePoint3d(v.x, v.y, 0.0); }
Vec2 FromPoint(const KyGePoint3d& p) { return {p.x, p.y}; }

bool Near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

template <class T> MObjPtr<T> Owned(T* p) {
  MObjPtr<T> held;
  held.Attach(p);
  return held;
}

// Answers an empty pointer for a null object as well as for a failed query, so callers need one
// null test for both.
template <class T> MObjPtr<T> Queried(IUnknown* object, REFIID iid) {
  T* p = nullptr;
  if (!object || FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&p))))
    p = nullptr;
  return Owned(p);
}

// The id is kept as the bit pattern of a double. Copying the bytes preserves it exactly, where a
// numeric conversion would change it.
DbId IdFromBits(ULONGLONG bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return DbId(value);
}

// Every character outside ASCII becomes one 0x7F, so positions are kept and such a character can
// match no digit or letter in the parsers. Null gives an empty string.
std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text)
    out += (*text < 0x80) ? static_cast<char>(*text) : '\x7F';
  return out;
}

void SetFlag(BendSection& section, WORD bit, bool on) {
  section.m_wValue = static_cast<WORD>(on ? (section.m_wValue | bit) : (section.m_wValue & ~bit));
}

// The text of a degree value for the grid.
KyrStringW FormatG(double value) {
  KyrStringW text;
  text.Format(u"%g", value);
  return text;
}

} // namespace

// ---------------------------------------------------------------------------------
// Record fields

double GetBendLimit(const AssembledBendRecord& record, BendLimit which) {
  // The limits are doubles stored by bit pattern in integer slots; memcpy reads them back without
  // breaking the aliasing rules.
  double value = 0;
  std::memcpy(&value, &record.m_ullValues[which], sizeof value);
  return value;
}

void SetBendLimit(AssembledBendRecord& record, BendLimit which, double value) {
  std::memcpy(&record.m_ullValues[which], &value, sizeof value);
}

// Both tube colours share slot 4: tube 0 in the low 32 bits, any other index in the high 32 bits.
int GetBendTubeColor(const AssembledBendRecord& record, int tube) {
  return static_cast<int>(static_cast<DWORD>(record.m_ullValues[4] >> (tube ? 32 : 0)));
}

void SetBendTubeColor(AssembledBendRecord& record, int tube, int color) {
  const int shift = tube ? 32 : 0;
  // Clears this tube's half first, since the OR below could only add bits to the old colour. The
  // cast through DWORD keeps a negative colour from being sign-extended into the other tube's
  // half.
  record.m_ullValues[4] &= ~(0xFFFFFFFFull << shift);
  record.m_ullValues[4] |= static_cast<ULONGLONG>(static_cast<DWORD>(color)) << shift;
}

bool IsSectionLengthValid(const BendSection& section) { return (section.m_wValue & kLengthValidBit) != 0; }
bool IsSectionJointValid(const BendSection& section) { return (section.m_wValue & kJointValidBit) != 0; }

// The section count takes no part: two entries for the same angle compare equal even if their
// counts differ.
bool StandardBend::operator==(const StandardBend& other) const { return Near(m_dAngle, other.m_dAngle, kEps); }

// Reads names such as "std90x4" as 90 degrees and 4 sections. The prefix is case-sensitive, the
// separator may be any one character, and whatever follows the count is ignored. On failure
// degrees and count keep their old values.
bool ParseStandardBendName(const WCHAR* name, int& degrees, int& count) {
  const std::string text = Narrow(name);
  if (text.size() < 6 || text.compare(0, 3, "std") != 0)
    return false;
  // The angle in whole degrees, one separator, the count.
  const char* p = text.c_str() + 3;
  const char* end = text.c_str() + text.size();
  int angle = 0;
  const auto [afterAngle, angleError] = std::from_chars(p, end, angle);
  // The angle must be followed by at least the separator; this also makes afterAngle + 1 a valid
  // position for the next parse.
  if (angleError != std::errc() || afterAngle == end)
    return false;
  int sections = 0;
  const auto [afterCount, countError] = std::from_chars(afterAngle + 1, end, sections);
  if (countError != std::errc())
    return false;
  (void)afterCount;
  // A bend turns by some angle: 0 and below name no bend.
  if (angle <= 0 || angle > 180 || sections < 1 || sections > 4)
    return false;
  degrees = angle;
  count = sections;
  return true;
}

// Accepts a decimal comma or point whatever the locale: " 1,5 " gives 1.5. The whole trimmed text
// must be a number, so "12abc" and "1.234,5" (two points after the replacement) are refused, and
// value is then left unchanged.
bool ParseEditNumber(const WCHAR* text, double& value) {
  std::string narrow = Narrow(text);
  std::replace(narrow.begin(), narrow.end(), ',', '.');
  const size_t first = narrow.find_first_not_of(" \t");
  if (first == std::string::npos)
    return false;
  const size_t last = narrow.find_last_not_of(" \t");
  const char* begin = narrow.c_str() + first;
  const char* end = narrow.c_str() + last + 1;
  // from_chars takes a minus sign but no plus sign, so a leading plus is skipped by hand.
  if (*begin == '+')
    ++begin;
  double parsed = 0;
  const auto [stop, error] = std::from_chars(begin, end, parsed);
  // from_chars also reads words such as "inf" and "nan", which the finite test turns away.
  if (error != std::errc() || stop != end || !std::isfinite(parsed))
    return false;
  value = parsed;
  return true;
}

// ---------------------------------------------------------------------------------
// The dialog's record

AssembledBendDialog::AssembledBendDialog() { LoadStandardTable(); }

// The dialog gives up its reference to the model here; m_model may be null.
AssembledBendDialog::~AssembledBendDialog() {
  if (m_model)
    m_model->Release();
}

// Fills m_standard from the children of one database element. Without a browser, a node or its
// children the table stays empty, and then type 1 is not offered by GetTypeChoices.
void AssembledBendDialog::LoadStandardTable() {
  m_standard.RemoveAll();
  if (!gpKyBrowser)
    return;
  MObjPtr<IKyDbNode> node = Owned(gpKyBrowser->openNodeById(nullptr, IdFromBits(kStandardBendsId), 4096));
  if (!node)
    return;
  const MObjPtr<IDBElement> element = Queried<IDBElement>(node, IID_IDBElement);
  if (!element)
    return;
  MObjPtr<IKyDbItemList> children = Owned(element->getChildren());
  if (!children)
    return;
  for (int i = 0; i < children->getCount(); ++i) {
    MObjPtr<IKyDbItem> child = Owned(children->getItem(i));
    KyrStringW name;
    // A child without a readable name, or with a name that is no standard bend, is skipped without
    // ending the load.
    if (!child || FAILED(child->getName(&name)))
      continue;
    int degrees = 0;
    int count = 0;
    if (!ParseStandardBendName(name, degrees, count))
      continue;
    StandardBend entry;
    entry.m_dAngle = degrees * kOneDegree;
    entry.m_nSections = count;
    child->getPicture(&entry.m_picture);
    m_standard.Add(entry);
  }
}

// With recalculate the sections are built anew from the angle, type and count. Without it the
// stored angles and points stay as they came and are only validated, so the radius search does not
// run either.
void AssembledBendDialog::SetRecord(const AssembledBendRecord& record, bool recalculate) {
  m_record = record;
  m_nStandard = -1;
  if (m_record.m_nValue == 1)
    m_nStandard = FindSection(m_record.m_dValues[kBendAngle], m_record.m_nSections);
  if (recalculate)
    ResetSections();
  else
    Validate();
}

void AssembledBendDialog::GetRecord(AssembledBendRecord& record) const { record = m_record; }

// A count of -1 matches any count, and the first entry in table order wins. The answer is an index
// into m_standard, or -1.
int AssembledBendDialog::FindSection(double angle, int count) const {
  for (int i = 0; i < m_standard.GetSize(); ++i)
    if (Near(m_standard[i].m_dAngle, angle, kEps) && (count == -1 || m_standard[i].m_nSections == count))
      return i;
  return -1;
}

bool AssembledBendDialog::GetSectionPart(int index, double& angle, int& count) const {
  if (index < 0 || index >= m_standard.GetSize())
    return false;
  angle = m_standard[index].m_dAngle;
  count = m_standard[index].m_nSections;
  return true;
}

// Maps the index scheme of AngleSet onto the record: 0 and 1 are the trims, which relies on their
// two slots being adjacent, and 2 + i is the angle of section i. The caller must keep i below the
// number of sections.
double& AssembledBendDialog::Angle(int index) {
  if (index < 2)
    return m_record.m_dValues[kBendTrim1 + index];
  return m_record.m_sections[index - 2].m_dValues[kSectionAngle];
}

// Builds for example "Bend 100x5" for diameter 100 and wall 5. It replaces the current name,
// including one typed by the user, whenever the sections are reset or the diameter or wall is
// edited.
void AssembledBendDialog::MakeName() {
  m_record.m_strName.Format(u"%s %gx%g", u"Bend", m_record.m_dValues[kBendD], m_record.m_dValues[kBendWall]);
}

// Settles type and count, gives trims and sections their default angles, then computes, names and
// validates. ComputeSections has to come before UpdateState, whose first validation reads the
// computed points.
void AssembledBendDialog::ResetSections() {
  AssembledBendRecord& r = m_record;
  const double theta = r.m_dValues[kBendAngle];
  // A count of -1 on a standard bend means "not chosen yet" and takes the first table entry for
  // the angle.
  if (r.m_nValue == 1 && r.m_nSections == -1) {
    m_nStandard = FindSection(theta, -1);
    if (m_nStandard >= 0)
      r.m_nSections = m_standard[m_nStandard].m_nSections;
  }
  // Still no count, for instance because the table has no bend of this angle: fall back to type 3,
  // where the two tubes are trimmed against each other without sections.
  if (r.m_nSections < 0) {
    r.m_nValue = 3;
    r.m_nSections = 0;
  }
  // A record of type 3 that came with sections keeps them (shown read-only).
  const bool keep = r.m_nValue == 3 && r.m_sections.GetSize() > 0 && r.m_nSections == r.m_sections.GetSize();
  if (!keep) {
    const int n = std::min(r.m_nSections, 4);
    r.m_nSections = n;
    r.m_sections.RemoveAll();
    for (int i = 0; i < n; ++i)
      r.m_sections.Add(BendSection());
    double& a1 = r.m_dValues[kBendTrim1];
    double& a2 = r.m_dValues[kBendTrim2];
    // Returns a reference into the array, which is valid because no section is added or removed
    // after this point.
    auto phi = [&](int i) -> double& { return r.m_sections[i].m_dValues[kSectionAngle]; };
    a1 = a2 = 0;
    // In each row trims and sections add up to Θ. For 90° and four sections that is 0 + 15 + 30 +
    // 30 + 15 + 0; with no section both tubes are cut at 45°.
    switch (n) {
    case 0: a1 = a2 = theta / 2; break;
    case 1:
      a1 = a2 = theta / 4;
      phi(0) = theta / 2;
      break;
    case 2: phi(0) = phi(1) = theta / 2; break;
    case 3:
      phi(0) = theta / 4;
      phi(1) = theta / 2;
      phi(2) = theta / 4;
      break;
    case 4:
      phi(0) = theta / 6;
      phi(1) = phi(2) = theta / 3;
      phi(3) = theta / 6;
      break;
    default: break;
    }
    // A custom bend spreads the angle evenly, the trims counting half a section each. For 90° and
    // four sections c is 18°, the trims are 9°, and 2 * 9 + 4 * 18 = 90. One section is left out
    // because the table above already gives the same result.
    if (r.m_nValue == 2 && n > 1) {
      const double c = theta / (n + 1);
      a1 = a2 = c / 2;
      for (int i = 0; i < n; ++i)
        phi(i) = c;
    }
  }
  ComputeSections();
  MakeName();
  UpdateState();
}

// Works in the bend plane with the bend centre at the origin, tube 1 on the line x = R and tube 2
// turned by Θ from it. The outer sections are placed from their tubes, the inner ones by
// mirroring. Points and lengths are stored only after every intersection has succeeded, so a false
// answer leaves the previous ones in the record.
bool AssembledBendDialog::ComputeSections() {
  AssembledBendRecord& r = m_record;
  const int n = r.m_sections.GetSize();
  if (n < 1 || n > 4)
    return false;
  for (int i = 0; i < n; ++i)
    if (r.m_sections[i].m_dValues[kSectionAngle] < -kEps)
      return false;
  const double D = r.m_dValues[kBendD];
  const double R = r.m_dValues[kBendRadius];
  const double theta = r.m_dValues[kBendAngle];
  const double a1 = r.m_dValues[kBendTrim1];
  const double a2 = r.m_dValues[kBendTrim2];

  // The cut lines through the centre: α1, α1 + φ1, ..., the last at Θ − α2.
  double cuts[5];
  cuts[0] = a1;
  for (int i = 0; i < n; ++i)
    cuts[i + 1] = cuts[i] + r.m_sections[i].m_dValues[kSectionAngle];
  // The last cut is set from the far end, replacing the running sum. If the angles do not add up
  // to Θ, the difference lands in the last section's outline and tube 2 keeps its place.
  cuts[n] = theta - a2;

  struct Side {
    Line2 inner, outer;
  };
  Side sides[4];
  // The point where tube 1's axis meets its cut line. With R = 100 and α1 = 22.5° it is (100,
  // 41.42).
  const Vec2 A = Near(a1, 0, kEps) ? Vec2{R, 0} : Vec2{R, R * std::tan(a1)};
  // Tube 1 runs at π/2; mirrored in the cut line at α1 that is 2α1 − π/2. The half turn more used
  // here is the same line run the other way.
  const Line2 axis1{A, U(2 * a1 + kPi / 2)};
  sides[0] = {TowardsOrigin(axis1, D / 2), TowardsOrigin(axis1, -D / 2)};
  // A single section takes its axis from tube 1 alone; α2 then acts only through the last cut.
  // From two sections on, the last section is placed from tube 2 independently of the first.
  if (n >= 2) {
    const Vec2 B = Near(a2, 0, kEps) ? R * U(theta) : R * U(theta) + R * std::tan(a2) * U(theta - kPi / 2);
    const Line2 axisN{B, U(theta - 2 * a2 - kPi / 2)};
    sides[n - 1] = {TowardsOrigin(axisN, D / 2), TowardsOrigin(axisN, -D / 2)};
  }

  // The next section's inner line is this one's mirrored in their shared cut line, through
  // the point where it meets that line; its outer line lies D further out.
  auto mirrored = [&](const Line2& inner, double cut, Side& out) -> bool {
    Vec2 on;
    if (!Intersect(inner, Line2{Vec2{}, U(cut)}, on))
      return false;
    const double angle = std::atan2(inner.dir.y, inner.dir.x);
    // Mirroring a direction in a line at angle "cut" gives 2 * cut − angle; the added π reverses
    // the direction but not the line.
    const Line2 next{on, U(2 * cut - angle + kPi)};
    out = {next, TowardsOrigin(next, -D)};
    return true;
  };
  // Sections 1 and 2 of four are reached from opposite ends, and so are sections 1 and 2 of three.
  // Nothing forces them to meet at the cut they share; the joint check in Validate measures that
  // gap.
  if (n >= 3 && !mirrored(sides[0].inner, cuts[1], sides[1]))
    return false;
  if (n == 4 && !mirrored(sides[3].inner, cuts[3], sides[2]))
    return false;

  Vec2 points[4][4];
  for (int i = 0; i < n; ++i) {
    const Line2 first{Vec2{}, U(cuts[i])};
    const Line2 second{Vec2{}, U(cuts[i + 1])};
    if (!Intersect(sides[i].inner, first, points[i][kInnerStart]) ||
        !Intersect(sides[i].inner, second, points[i][kInnerEnd]) ||
        !Intersect(sides[i].outer, first, points[i][kOuterStart]) ||
        !Intersect(sides[i].outer, second, points[i][kOuterEnd]))
      return false;
  }
  for (int i = 0; i < n; ++i) {
    BendSection& section = r.m_sections[i];
    for (int p = 0; p < 4; ++p)
      section.m_points[p] = ToPoint(points[i][p]);
    // The length is taken on the inner side, the shorter one. For Θ = 90°, one section, both trims
    // 22.5°, R = 100 and D = 20 the inner line lies 90 from the centre, and the length is 2 * 90 *
    // tan 22.5° = 74.56.
    section.m_dValues[kSectionLength] = Length(points[i][kInnerEnd] - points[i][kInnerStart]);
  }
  return true;
}

// Judges the record as it stands and recomputes no geometry, so ComputeSections must have run
// after any change to radius, diameter or angles. Besides the flags it writes the cut angles of
// the sections.
void AssembledBendDialog::Validate() {
  AssembledBendRecord& r = m_record;
  m_bAngles = m_bLengths = m_bJoints = m_bTubeMatch = m_bRadius = m_bAll = true;
  const int n = r.m_sections.GetSize();
  for (int i = 0; i < n; ++i) {
    SetFlag(r.m_sections[i], kLengthValidBit, true);
    SetFlag(r.m_sections[i], kJointValidBit, true);
  }
  // Without sections there is nothing to check, and every flag stays true.
  if (n == 0)
    return;

  const double D = r.m_dValues[kBendD];
  const double s = r.m_dValues[kBendWall];
  const double R = r.m_dValues[kBendRadius];
  const double theta = r.m_dValues[kBendAngle];
  const double a1 = r.m_dValues[kBendTrim1];
  const double a2 = r.m_dValues[kBendTrim2];
  auto phi = [&](int i) { return r.m_sections[i].m_dValues[kSectionAngle]; };
  auto startCut = [&](int i) -> double& { return r.m_sections[i].m_dValues[kSectionStartCut]; };
  auto endCut = [&](int i) -> double& { return r.m_sections[i].m_dValues[kSectionEndCut]; };

  // The cut angles at the sections' ends.
  startCut(0) = a1;
  endCut(n - 1) = a2;
  // A cut angle is measured from the section's own perpendicular through the centre, so in a
  // layout that closes a section's two cut angles add up to its φ. The values are worked inwards
  // from the two trims.
  if (n == 2) {
    endCut(0) = phi(0) - startCut(0);
    startCut(1) = phi(1) - endCut(1);
  } else if (n >= 3) {
    endCut(0) = phi(0) - a1;
    startCut(n - 1) = phi(n - 1) - a2;
    startCut(1) = endCut(0);
    endCut(n - 2) = startCut(n - 1);
    if (n == 4) {
      endCut(1) = phi(1) - startCut(1);
      startCut(2) = phi(2) - endCut(2);
    }
  }

  // Angles.
  double sum = a1 + a2;
  // No section or trim may exceed the whole bend or a right angle, whichever is smaller.
  const double limit = std::min(theta, kPi / 2);
  for (int i = 0; i < n; ++i) {
    sum += phi(i);
    if (phi(i) < kOneDegree - kAngleTol || phi(i) > limit + kAngleTol)
      m_bAngles = false;
    // For two and four sections this compares values worked out from opposite ends at the middle
    // joint. For three sections both sides were made equal above, and a mismatch shows as a gap in
    // the joint check instead.
    if (i + 1 < n && !Near(endCut(i), startCut(i + 1), kAngleTol))
      m_bAngles = false;
  }
  if (!Near(sum, theta, kAngleTol) || a1 > limit + kAngleTol || a2 > limit + kAngleTol)
    m_bAngles = false;

  // Section lengths.
  for (int i = 0; i < n; ++i) {
    const double length = r.m_sections[i].m_dValues[kSectionLength];
    // A section must be at least three wall thicknesses long on its inner side, 15 for a wall of
    // 5, and at most twice the bend radius.
    const bool ok = length >= 3 * s - kEps && length <= 2 * R + kEps;
    SetFlag(r.m_sections[i], kLengthValidBit, ok);
    if (!ok)
      m_bLengths = false;
  }

  // Radius.
  if (R < GetBendLimit(r, kBendMinRadius) - kEps || R > GetBendLimit(r, kBendMaxRadius) + kEps)
    m_bRadius = false;

  // The two tube walls must overlap where they are welded.
  const double tubeD = GetBendLimit(r, kBendTubeDiameter);
  // Each wall is a ring between bore and outside diameter, and the rings must overlap. A 100x5
  // section (bore 90) fits a tube of 95x4 (bore 87), but not one of 89x4, whose outside is smaller
  // than 90.
  const double d = D - 2 * s;
  const double dTube = tubeD - 2 * GetBendLimit(r, kBendTubeWall);
  m_bTubeMatch = (d < tubeD - kEps && D > dTube + kEps) || (dTube < D - kEps && tubeD > d + kEps);

  // Joints: each section's outer end on the next one's outer start.
  const double tol = KyGeContext::gTol.equalPoint();
  for (int i = 0; i + 1 < n; ++i) {
    const Vec2 gap =
        FromPoint(r.m_sections[i].m_points[kOuterEnd]) - FromPoint(r.m_sections[i + 1].m_points[kOuterStart]);
    // Written as a negated "within tolerance" so that a gap that is not a number counts as an open
    // joint. Both neighbours are marked, because either one's angle may be the cause.
    if (!(Length(gap) <= tol)) {
      SetFlag(r.m_sections[i], kJointValidBit, false);
      SetFlag(r.m_sections[i + 1], kJointValidBit, false);
      m_bJoints = false;
    }
  }

  m_bAll = m_bAngles && m_bLengths && m_bJoints && m_bTubeMatch && m_bRadius;
}

// Validates and, where allowed, moves the radius until the sections are long enough. Inner length
// grows with the radius at fixed angles, which is what makes halving the interval work.
void AssembledBendDialog::UpdateState() {
  AssembledBendRecord& r = m_record;
  m_nSearchSteps = 0;
  Validate();
  // A radius the user has fixed is left alone even when checks fail; the error then shows in the
  // grid rows.
  if ((r.m_nTrailing & kFixedRadius) == 0 && (!m_bLengths || !m_bRadius) && r.m_sections.GetSize() > 0) {
    const double previous = r.m_dValues[kBendRadius];
    double low = GetBendLimit(r, kBendMinRadius);
    double high = GetBendLimit(r, kBendMaxRadius);
    // The largest allowed radius is tried first: if even that fails, no search is worth making and
    // the previous radius comes back.
    r.m_dValues[kBendRadius] = high;
    ComputeSections();
    Validate();
    if (m_bLengths && m_bRadius) {
      // The smallest radius (within 0.01) whose sections are all long enough.
      while (m_nSearchSteps < 20 && high - low > 0.01) {
        // "high" holds a radius known to pass and "low" moves up to each one that fails. An
        // interval of 1000 shrinks below 0.01 after 17 halvings; the limit of 20 steps bounds the
        // work for wider ones.
        const double middle = (low + high) / 2;
        r.m_dValues[kBendRadius] = middle;
        ComputeSections();
        Validate();
        ++m_nSearchSteps;
        if (m_bLengths)
          high = middle;
        else
          low = middle;
      }
      // The last radius tried may have been a failing one, so the known good end is taken and the
      // geometry recomputed below.
      r.m_dValues[kBendRadius] = high;
    } else {
      r.m_dValues[kBendRadius] = previous;
    }
    ComputeSections();
    Validate();
  }
}

// ---------------------------------------------------------------------------------
// Angle recalculation

namespace {

// The angles as one list: 0 α1, 1 α2, 2 + i section i's φ; with the fixed ones.
struct AngleSet {
  double v[6] = {0, 0, 0, 0, 0, 0};
  bool fixed[6] = {false, false, false, false, false, false};
  int n = 0;
  double theta = 0;

  // Sets a free angle; a fixed one keeps its value.
  void Set(int i, double value) {
    if (!fixed[i])
      v[i] = value;
  }
  bool Free(int i) const { return !fixed[i]; }
  double Sum() const {
    double sum = v[0] + v[1];
    for (int i = 0; i < n; ++i)
      sum += v[2 + i];
    return sum;
  }
  // A zero angle, such as a trim typed as 0, makes the two-, three- and four-section searches skip
  // the layouts that trim both tubes.
  bool AnyZero() const {
    for (int i = 0; i < 2 + n; ++i)
      if (Near(v[i], 0, kEps))
        return true;
    return false;
  }
  // The sum must close and each section must exceed 1°. The trims are not tested by themselves
  // here; limits on them belong to the tests of the single layouts and to Validate.
  bool Accepts() const {
    if (!Near(Sum(), theta, kEps))
      return false;
    for (int i = 0; i < n; ++i)
      if (!(v[2 + i] > kOneDegree))
        return false;
    return true;
  }
};

// Indices into AngleSet. Neighbouring sections meet when, in the chain α1, φ1 ... φn, α2, every
// second angle adds up to Θ/2: for 90° and two sections, α1 + φ2 = 45° and φ1 + α2 = 45°. The
// layouts below are built around this rule.
constexpr int T1 = 0, T2 = 1, P1 = 2, P2 = 3, P3 = 4, P4 = 5;

bool Eq(double a, double b) { return Near(a, b, kEps); }

// One candidate: fill the free angles of a copy; keep it when the sum, every section above
// 1° and the candidate's own equalities hold.
template <class Fill, class Test> bool Try(AngleSet& set, Fill fill, Test test) {
  // Works on a copy so that a rejected candidate leaves the set as it was for the next one. Fixed
  // angles ignore the fill, which is why the result has to be tested again.
  AngleSet trial = set;
  fill(trial);
  if (!trial.Accepts() || !test(trial))
    return false;
  set = trial;
  return true;
}

// The section takes half the bend and the trims share the other half. For 90° with α1 fixed at
// 30°, φ1 is 45° and α2 becomes 15°. With both trims fixed the fill changes neither, and the sum
// decides.
bool RecalcOne(AngleSet& a) {
  const double K = a.theta / 2, J = a.theta / 4;
  return Try(
      a,
      [&](AngleSet& t) {
        t.Set(P1, K);
        if (t.Free(T1) && t.Free(T2)) {
          t.Set(T1, J);
          t.Set(T2, J);
        } else if (t.Free(T2)) {
          t.Set(T2, K - t.v[T1]);
        } else {
          t.Set(T1, K - t.v[T2]);
        }
      },
      [&](const AngleSet& t) { return Eq(t.v[P1], K); });
}

// Tries layouts from the most regular to the least: symmetric, unequal with a common cut, one tube
// cut straight, both cut straight. The first that respects the fixed angles wins, so the order of
// the attempts decides the result.
bool RecalcTwo(AngleSet& a) {
  const double K = a.theta / 2, J = a.theta / 4;
  const int fixedTrims = a.fixed[T1] + a.fixed[T2];
  const int fixedSections = a.fixed[P1] + a.fixed[P2];
  if (!a.AnyZero()) {
    // A symmetric layout.
    auto symmetric = [&](const AngleSet& t) {
      return Eq(t.v[T1], t.v[T2]) && t.v[T1] <= J + kEps && Eq(t.v[P1], t.v[P2]) && t.v[P1] >= J - kEps;
    };
    if (Try(
            a,
            [&](AngleSet& t) {
              // One fixed trim determines the rest: for 90° and a trim of 10° the other trim is
              // 10° too and both sections become 35°.
              if (fixedTrims == 1 && t.Free(P1)) {
                const double trim = t.fixed[T1] ? t.v[T1] : t.v[T2];
                t.Set(T1, trim);
                t.Set(T2, trim);
                t.Set(P1, K - trim);
                t.Set(P2, K - trim);
              } else if (fixedTrims == 0 && fixedSections == 1) {
                // The same from a fixed section: 30° for one gives 30° for the other and trims of
                // 15°.
                const double section = t.fixed[P1] ? t.v[P1] : t.v[P2];
                t.Set(P1, section);
                t.Set(P2, section);
                t.Set(T1, K - section);
                t.Set(T2, K - section);
              } else {
                if (t.fixed[T1] != t.fixed[T2]) {
                  const double trim = t.fixed[T1] ? t.v[T1] : t.v[T2];
                  t.Set(T1, trim);
                  t.Set(T2, trim);
                }
                if (t.fixed[P1] != t.fixed[P2]) {
                  const double section = t.fixed[P1] ? t.v[P1] : t.v[P2];
                  t.Set(P1, section);
                  t.Set(P2, section);
                }
              }
            },
            symmetric))
      return true;
    // A layout that keeps the shared cut.
    auto sharedCut = [&](const AngleSet& t) {
      // The difference of the trims must equal that of the sections, otherwise the two sections,
      // placed from opposite ends, miss each other at the cut between them.
      return Eq(t.v[T1] - t.v[T2], t.v[P1] - t.v[P2]) && t.v[T1] <= J + kEps && t.v[T2] <= J + kEps &&
             t.v[P1] >= J - kEps && t.v[P2] >= J - kEps;
    };
    bool tried = false;
    AngleSet t = a;
    if (fixedSections == 2 && fixedTrims == 0) {
      // T is what the sections leave for the trims, split so that the trims differ as the sections
      // do. For 90° with sections of 40° and 30°, T is 20° and the trims become 15° and 5°.
      const double T = a.theta - t.v[P1] - t.v[P2];
      t.Set(T1, T / 2 + (t.v[P1] - t.v[P2]) / 2);
      t.Set(T2, T / 2 - (t.v[P1] - t.v[P2]) / 2);
      tried = true;
    } else if (fixedTrims == 2 && fixedSections == 0) {
      const double T = a.theta - t.v[T1] - t.v[T2];
      t.Set(P1, T / 2 + (t.v[T1] - t.v[T2]) / 2);
      t.Set(P2, T / 2 - (t.v[T1] - t.v[T2]) / 2);
      tried = true;
    } else if (a.fixed[P1] && a.fixed[T1] && !a.fixed[P2] && !a.fixed[T2]) {
      // W is how far the fixed pair exceeds half the bend; the other pair falls short by as much.
      // For 90° with φ1 = 40° and α1 = 20°, W is 15°, so φ2 = 25° and α2 = 5°, and the sum is 90°.
      const double W = t.v[P1] + t.v[T1] - K;
      t.Set(P2, t.v[P1] - W);
      t.Set(T2, t.v[T1] - W);
      tried = true;
    } else if (a.fixed[P2] && a.fixed[T2] && !a.fixed[P1] && !a.fixed[T1]) {
      const double W = t.v[P2] + t.v[T2] - K;
      t.Set(P1, t.v[P2] - W);
      t.Set(T1, t.v[T2] - W);
      tried = true;
    } else if ((a.fixed[P1] && a.fixed[T2] && !a.fixed[P2] && !a.fixed[T1] && Eq(t.v[P1] + t.v[T2], K)) ||
               (a.fixed[P2] && a.fixed[T1] && !a.fixed[P1] && !a.fixed[T2] && Eq(t.v[P2] + t.v[T1], K))) {
      // Step the free trim by 1° until the layout holds.
      const int trim = a.fixed[T1] ? T2 : T1;
      const int section = a.fixed[P1] ? P2 : P1;
      for (double step = kOneDegree; step <= K + kEps; step += kOneDegree) {
        AngleSet s = a;
        s.Set(trim, step);
        s.Set(section, K - step);
        if (s.Accepts() && sharedCut(s)) {
          a = s;
          return true;
        }
      }
    }
    if (tried && t.Accepts() && sharedCut(t)) {
      a = t;
      return true;
    }
  }
  // Tube 1 cut straight: α1 = 0, φ2 = K, φ1 + α2 = K; then the mirror.
  auto straightEnd = [&](int zeroTrim, int halfSection, int pairSection, int pairTrim) {
    // The parameters name the angles by role, so one body serves both ends. For 90° and a straight
    // tube 1: α1 = 0, φ2 = 45°, and φ1 and α2 get 22.5° each unless one of them is fixed.
    return Try(
        a,
        [&](AngleSet& t) {
          t.Set(zeroTrim, 0);
          t.Set(halfSection, K);
          if (t.Free(pairSection) && t.Free(pairTrim)) {
            t.Set(pairSection, J);
            t.Set(pairTrim, J);
          } else if (t.Free(pairSection)) {
            t.Set(pairSection, K - t.v[pairTrim]);
          } else {
            t.Set(pairTrim, K - t.v[pairSection]);
          }
        },
        [&](const AngleSet& t) {
          return Eq(t.v[zeroTrim], 0) && Eq(t.v[halfSection], K) && Eq(t.v[pairSection] + t.v[pairTrim], K);
        });
  };
  if (straightEnd(T1, P2, P1, T2) || straightEnd(T2, P1, P2, T1))
    return true;
  // Last resort: both tubes cut straight and two sections of Θ/2. It needs no test of its own,
  // since the sum already rules out most conflicts with fixed angles.
  return Try(
      a,
      [&](AngleSet& t) {
        t.Set(T1, 0);
        t.Set(T2, 0);
        t.Set(P1, K);
        t.Set(P2, K);
      },
      [](const AngleSet&) { return true; });
}

// Same scheme as for two sections, with more ways to absorb a fixed angle. The loops over "mirror"
// repeat a layout with the two ends exchanged.
bool RecalcThree(AngleSet& a) {
  const double th = a.theta, K = th / 2, J = th / 4;
  auto none = [](const AngleSet&) { return true; };
  if (!a.AnyZero()) {
    // The even layout: for 90°, trims of 11.25° and three sections of 22.5°. A single fixed angle
    // that differs from it breaks the sum and passes the search on.
    if (Try(
            a,
            [&](AngleSet& t) {
              t.Set(T1, th / 8);
              t.Set(T2, th / 8);
              for (int i = P1; i <= P3; ++i)
                t.Set(i, J);
            },
            none))
      return true;
    // Equal trims t, the section beside one end twice the trim, the other two equal.
    for (int mirror = 0; mirror < 2; ++mirror) {
      const int near = mirror ? P3 : P1;
      const int far1 = P2, far2 = mirror ? P1 : P3;
      if (Try(
              a,
              [&](AngleSet& t) {
                if (t.fixed[T1] || t.fixed[T2]) {
                  const double trim = t.fixed[T1] ? t.v[T1] : t.v[T2];
                  t.Set(T1, trim);
                  t.Set(T2, trim);
                }
                // Read back after the Set calls, so a fixed trim is the one used. With α1 fixed at
                // 15° in a 90° bend, the near section gets 30° and the other two (90 − 60) / 2 =
                // 15° each.
                const double trim = t.v[T1];
                t.Set(near, 2 * trim);
                t.Set(far1, (th - 4 * trim) / 2);
                t.Set(far2, (th - 4 * trim) / 2);
              },
              [&](const AngleSet& t) {
                return Eq(t.v[T1], t.v[T2]) && Eq(t.v[near], 2 * t.v[T1]) && Eq(t.v[far1], t.v[far2]);
              }))
        return true;
    }
    // An end section fixed: trims half of it, the other two share the rest.
    for (int mirror = 0; mirror < 2; ++mirror) {
      const int end = mirror ? P3 : P1;
      const int other = mirror ? P1 : P3;
      if (a.fixed[end] && Try(
                              a,
                              [&](AngleSet& t) {
                                // With φ1 fixed at 30° in a 90° bend the trims are 15° each and
                                // the other two sections 15° each.
                                t.Set(T1, t.v[end] / 2);
                                t.Set(T2, t.v[end] / 2);
                                t.Set(P2, (th - 2 * t.v[end]) / 2);
                                t.Set(other, (th - 2 * t.v[end]) / 2);
                              },
                              [&](const AngleSet& t) {
                                return Eq(t.v[T1], t.v[end] / 2) && Eq(t.v[T2], t.v[end] / 2) &&
                                       Eq(t.v[P2], t.v[other]);
                              }))
        return true;
    }
    // The middle section fixed: one end section equal to it, the trims a quarter of the
    // rest, the other end section twice the trim; then the mirror.
    for (int mirror = 0; mirror < 2 && a.fixed[P2]; ++mirror) {
      const int same = mirror ? P3 : P1;
      const int other = mirror ? P1 : P3;
      if (Try(
              a,
              [&](AngleSet& t) {
                t.Set(same, t.v[P2]);
                // With φ2 fixed at 30° in a 90° bend, one end section is also 30°, the trims are
                // (90 − 60) / 4 = 7.5° and the other end section is 15°.
                const double trim = (th - t.v[same] - t.v[P2]) / 4;
                t.Set(T1, trim);
                t.Set(T2, trim);
                t.Set(other, 2 * trim);
              },
              [&](const AngleSet& t) {
                return Eq(t.v[same], t.v[P2]) && Eq(t.v[T1], t.v[T2]) && Eq(t.v[other], 2 * t.v[T1]);
              }))
        return true;
    }
  }
  // One tube cut straight: α1 = 0, φ1 = α2, φ2 = φ3; then the mirror.
  for (int mirror = 0; mirror < 2; ++mirror) {
    const int zero = mirror ? T2 : T1;
    const int trim = mirror ? T1 : T2;
    const int end = mirror ? P3 : P1;
    const int mid1 = P2, mid2 = mirror ? P1 : P3;
    if (Try(
            a,
            [&](AngleSet& t) {
              t.Set(zero, 0);
              // If both are free, Θ/6 each leaves Θ/3 for each of the other sections: 15°, 15°,
              // 30° and 30° for a bend of 90°. If one is fixed, the other copies it.
              if (t.Free(end) && t.Free(trim)) {
                t.Set(end, th / 6);
                t.Set(trim, th / 6);
              } else if (t.Free(end)) {
                t.Set(end, t.v[trim]);
              } else {
                t.Set(trim, t.v[end]);
              }
              const double rest = th - t.v[end] - t.v[trim];
              if (t.Free(mid1) && t.Free(mid2)) {
                t.Set(mid1, rest / 2);
                t.Set(mid2, rest / 2);
              } else if (t.Free(mid1)) {
                t.Set(mid1, t.v[mid2]);
              } else {
                t.Set(mid2, t.v[mid1]);
              }
            },
            [&](const AngleSet& t) { return Eq(t.v[zero], 0) && Eq(t.v[end], t.v[trim]) && Eq(t.v[mid1], t.v[mid2]); }))
      return true;
  }
  // Both tubes cut straight: the middle section takes half the bend and the end sections share the
  // other half, equally unless one is fixed.
  return Try(
      a,
      [&](AngleSet& t) {
        t.Set(T1, 0);
        t.Set(T2, 0);
        t.Set(P2, K);
        if (t.Free(P1) && t.Free(P3)) {
          t.Set(P1, J);
          t.Set(P3, J);
        } else if (t.Free(P1)) {
          t.Set(P1, K - t.v[P3]);
        } else {
          t.Set(P3, K - t.v[P1]);
        }
      },
      [&](const AngleSet& t) { return Eq(t.v[P2], K) && Eq(t.v[P1] + t.v[P3], K); });
}

// Goes from the even layout over a straight cut at one end to straight cuts at both. Few fixed
// values fit the first two, whose angles are set shares of Θ; the last two adapt to fixed ones.
bool RecalcFour(AngleSet& a) {
  const double th = a.theta, K = th / 2, J = th / 4;
  auto none = [](const AngleSet&) { return true; };
  if (!a.AnyZero() && Try(
                          a,
                          [&](AngleSet& t) {
                            t.Set(T1, th / 10);
                            t.Set(T2, th / 10);
                            for (int i = P1; i <= P4; ++i)
                              t.Set(i, th / 5);
                          },
                          none))
    return true;
  // One tube cut straight, the far end section and trim Θ/8, the rest a quarter each.
  for (int mirror = 0; mirror < 2; ++mirror) {
    // "small" is the end section beside the straight tube, while "trim" belongs to the opposite
    // tube. For 90° and a straight tube 1: α1 = 0, φ1 = α2 = 11.25°, and the other three sections
    // are 22.5°.
    const int zero = mirror ? T2 : T1;
    const int trim = mirror ? T1 : T2;
    const int small = mirror ? P4 : P1;
    const int q[3] = {mirror ? P1 : P2, mirror ? P2 : P3, mirror ? P3 : P4};
    if (Try(
            a,
            [&](AngleSet& t) {
              t.Set(zero, 0);
              t.Set(small, th / 8);
              t.Set(trim, th / 8);
              for (int i : q)
                t.Set(i, J);
            },
            [&](const AngleSet& t) {
              return Eq(t.v[zero], 0) && Eq(t.v[q[0]], t.v[q[1]]) && Eq(t.v[q[1]], t.v[q[2]]) &&
                     Eq(t.v[small], t.v[trim]);
            }))
      return true;
  }
  // Tube 2 cut straight, with room for a fixed angle at the other end. Typing 15° for α1 in a 90°
  // bend, nothing else fixed, ends here: φ4 = 15°, φ1 = φ3 = 22.5° and φ2 = 45 − 15 − 15 = 15°.
  if (Try(
          a,
          [&](AngleSet& t) {
            t.Set(T2, 0);
            if (t.Free(P1) && t.Free(P3)) {
              t.Set(P1, J);
              t.Set(P3, J);
            } else if (t.Free(P1)) {
              t.Set(P1, t.v[P3]);
            } else {
              t.Set(P3, t.v[P1]);
            }
            if (t.Free(P4) && t.Free(T1)) {
              t.Set(P4, th / 8);
              t.Set(T1, th / 8);
            } else if (t.Free(P4)) {
              t.Set(P4, t.v[T1]);
            } else {
              t.Set(T1, t.v[P4]);
            }
            t.Set(P2, K - t.v[T1] - t.v[P4]);
          },
          [&](const AngleSet& t) {
            return Eq(t.v[T2], 0) && Eq(t.v[P1], t.v[P3]) && Eq(t.v[P4], t.v[T1]) &&
                   Eq(t.v[T1] + t.v[P2] + t.v[P4], t.v[P1] + t.v[P3]);
          }))
    return true;
  // Both tubes cut straight, equal end sections and equal middle ones; without fixed angles 15°,
  // 30°, 30°, 15° for a bend of 90°. The test demands that the end sections be smaller than the
  // middle ones.
  return Try(
      a,
      [&](AngleSet& t) {
        t.Set(T1, 0);
        t.Set(T2, 0);
        if (t.Free(P1) && t.Free(P4)) {
          t.Set(P1, th / 6);
          t.Set(P4, th / 6);
        } else if (t.Free(P1)) {
          t.Set(P1, t.v[P4]);
        } else {
          t.Set(P4, t.v[P1]);
        }
        const double rest = th - t.v[P1] - t.v[P4];
        if (t.Free(P2) && t.Free(P3)) {
          t.Set(P2, rest / 2);
          t.Set(P3, rest / 2);
        } else if (t.Free(P2)) {
          t.Set(P2, t.v[P3]);
        } else {
          t.Set(P3, t.v[P2]);
        }
      },
      [&](const AngleSet& t) { return Eq(t.v[P1], t.v[P4]) && Eq(t.v[P2], t.v[P3]) && t.v[P1] < t.v[P2]; });
}

// The sections that may take the rest after an edit of that row, first free one wins.
void FallbackOrder(int row, int n, const AngleSet& a, int order[4], int& count) {
  count = 0;
  // Takes the section number counted from 1 and stores its AngleSet index. No branch adds more
  // than three entries, so the array of four is large enough.
  auto add = [&](int section) { order[count++] = P1 + section - 1; };
  if (row == kRowTrim1) {
    add(1);
  } else if (row == kRowTrim2) {
    add(n);
  } else if (row == kRowSectionAngle1) {
    // With a single section this adds nothing: the edited angle stays as typed and Validate
    // reports a wrong sum.
    for (int i = 2; i <= n; ++i)
      add(i);
  } else if (row == kRowSectionAngle1 + 1) {
    if (n == 2) {
      add(1);
    } else if (n == 3) {
      add(3);
      add(1);
    } else if (n == 4) {
      add(3);
      add(a.fixed[P1] ? 4 : 1);
    }
  } else if (row == kRowSectionAngle1 + 2) {
    if (n == 3) {
      add(2);
      add(1);
    } else if (n == 4) {
      add(2);
      add(4);
      add(1);
    }
  } else if (row == kRowSectionAngle1 + 3) {
    add(3);
    add(a.fixed[P2] ? 1 : 2);
  }
}

} // namespace

// Fits the other angles to the one just typed, whose fixed bit the caller must have set already or
// it may be overwritten. If no regular layout fits, one free section takes the remainder. Example:
// one section, Θ = 90°, both trims fixed at 30°; the regular layout needs trims adding up to 45°,
// so the fallback gives φ1 = 30°.
void AssembledBendDialog::RecalculateParameters(int editedRow) {
  AssembledBendRecord& r = m_record;
  const int n = r.m_sections.GetSize();
  if (n == 0)
    return;
  AngleSet set;
  set.n = n;
  set.theta = r.m_dValues[kBendAngle];
  for (int i = 0; i < 2 + n; ++i) {
    set.v[i] = Angle(i);
    // Relies on the bits for the trims and those for the sections each following one another in
    // index order.
    set.fixed[i] = (r.m_nTrailing & (i < 2 ? (kFixedTrim1 << i) : (kFixedSection1 << (i - 2)))) != 0;
  }
  bool done = false;
  switch (n) {
  case 1: done = RecalcOne(set); break;
  case 2: done = RecalcTwo(set); break;
  case 3: done = RecalcThree(set); break;
  case 4: done = RecalcFour(set); break;
  default: break;
  }
  if (!done) {
    // The attempts left the set unchanged, so the remainder is worked out from the angles as they
    // were after the edit.
    int order[4];
    int count = 0;
    FallbackOrder(editedRow, n, set, order, count);
    for (int k = 0; k < count; ++k) {
      const int taker = order[k];
      if (!set.Free(taker))
        continue;
      // This closes the sum but promises no valid layout: the remainder may be below 1° or
      // negative. ComputeSections then refuses a negative one, and Validate marks the angles as
      // wrong.
      double rest = set.theta - set.v[T1] - set.v[T2];
      for (int i = 0; i < n; ++i)
        if (P1 + i != taker)
          rest -= set.v[P1 + i];
      set.v[taker] = rest;
      break;
    }
  }
  for (int i = 0; i < 2 + n; ++i)
    Angle(i) = set.v[i];
}

// ---------------------------------------------------------------------------------
// Edits

bool AssembledBendDialog::ApplyEdit(int row, const WCHAR* text) {
  AssembledBendRecord& r = m_record;
  // The name is handled before the read-only and number checks because any text is accepted for
  // it; null becomes an empty name.
  if (row == kRowName) {
    r.m_strName = text ? text : u"";
    return true;
  }
  if (IsRowReadOnly(row))
    return false;
  double value = 0;
  // The small negative allowance lets a rounded zero through. The limits apply to the number as
  // typed, before degrees are turned into radians.
  if (!ParseEditNumber(text, value) || value < -kEps || value > kMaxEditValue)
    return false;
  double& D = r.m_dValues[kBendD];
  double& s = r.m_dValues[kBendWall];
  switch (row) {
  case kRowDiameter:
    D = value;
    // Keeps a small bore open by raising the diameter: with a wall of 5, a typed 8 becomes
    // 10.0002.
    if (D < 2 * (s + kEps) - kEps)
      D = 2 * (s + kEps);
    MakeName();
    break;
  case kRowWall:
    s = value;
    // Here the wall gives way instead of the diameter: with a diameter of 100 it is held at
    // 49.9998.
    if (s - kEps > D / 2 - 2 * kEps)
      s = D / 2 - 2 * kEps;
    MakeName();
    break;
  case kRowRadius: {
    const double low = GetBendLimit(r, kBendMinRadius);
    const double high = GetBendLimit(r, kBendMaxRadius);
    // An out-of-range radius is moved to the nearer limit, not refused. The bit set next keeps
    // UpdateState from searching for another radius.
    r.m_dValues[kBendRadius] = value < low - kEps ? low : (value > high + kEps ? high : value);
    r.m_nTrailing |= kFixedRadius;
    break;
  }
  case kRowTrim1:
  case kRowTrim2:
    Angle(row - kRowTrim1) = value * kOneDegree;
    // Must be set before the recalculation, which would otherwise treat the typed trim as free and
    // replace it.
    r.m_nTrailing |= kFixedTrim1 << (row - kRowTrim1);
    RecalculateParameters(row);
    break;
  default: {
    // Rows that are neither sizes, trims nor section angles end up here too and are refused by the
    // range test.
    const int section = row - kRowSectionAngle1;
    if (section < 0 || section >= 4)
      return false;
    if (section < r.m_sections.GetSize()) {
      Angle(2 + section) = value * kOneDegree;
      r.m_nTrailing |= kFixedSection1 << section;
    }
    RecalculateParameters(row);
    break;
  }
  }
  // The outlines come first, since UpdateState starts by validating them. If ComputeSections
  // fails, the previous points are still in the record.
  ComputeSections();
  UpdateState();
  return true;
}

// The standard type is offered only if the table has an entry for the current bend angle, whatever
// its section count.
void AssembledBendDialog::GetTypeChoices(KyrIntArray& types) const {
  types.RemoveAll();
  if (FindSection(m_record.m_dValues[kBendAngle], -1) >= 0)
    types.Add(1);
  types.Add(2);
  types.Add(3);
}

// A standard bend offers the counts the table has for its angle, a custom bend 1 to 4. Type 3
// offers none, which makes ChangeCount refuse every count there.
void AssembledBendDialog::GetCountChoices(KyrIntArray& counts) const {
  counts.RemoveAll();
  if (m_record.m_nValue == 1) {
    for (int c = 1; c <= 4; ++c)
      if (FindSection(m_record.m_dValues[kBendAngle], c) >= 0)
        counts.Add(c);
  } else if (m_record.m_nValue == 2) {
    for (int c = 1; c <= 4; ++c)
      counts.Add(c);
  }
}

// Choosing the current type again changes nothing and answers false. A real change discards the
// sections and all fixed bits.
bool AssembledBendDialog::ChangeType(int type) {
  KyrIntArray choices;
  GetTypeChoices(choices);
  bool offered = false;
  for (int i = 0; i < choices.GetSize(); ++i)
    offered = offered || choices[i] == type;
  if (!offered || type == m_record.m_nValue)
    return false;
  AssembledBendRecord& r = m_record;
  r.m_nValue = type;
  if (type == 1) {
    m_nStandard = FindSection(r.m_dValues[kBendAngle], -1);
    // The index is valid because type 1 is among the choices only when this same search finds an
    // entry.
    r.m_nSections = m_standard[m_nStandard].m_nSections;
  } else if (type == 2) {
    // A positive count is carried over from the previous type; coming from type 3, which has none,
    // the bend starts with four sections.
    if (r.m_nSections <= 0)
      r.m_nSections = 4;
    m_nStandard = -1;
  } else {
    r.m_nSections = 0;
    m_nStandard = -1;
  }
  // Emptied before the reset, because ResetSections keeps existing sections for type 3 when their
  // number matches the count.
  r.m_sections.RemoveAll();
  r.m_nTrailing = 0;
  ResetSections();
  return true;
}

bool AssembledBendDialog::ChangeCount(int count) {
  KyrIntArray choices;
  GetCountChoices(choices);
  bool offered = false;
  for (int i = 0; i < choices.GetSize(); ++i)
    offered = offered || choices[i] == count;
  if (!offered || count == m_record.m_nSections)
    return false;
  AssembledBendRecord& r = m_record;
  if (r.m_nValue == 1)
    m_nStandard = FindSection(r.m_dValues[kBendAngle], count);
  r.m_nSections = count;
  r.m_sections.RemoveAll();
  r.m_nTrailing = 0;
  ResetSections();
  return true;
}

bool AssembledBendDialog::HasAutoSwitch(int row) const {
  return row == kRowRadius || row == kRowTrim1 || row == kRowTrim2 ||
         (row >= kRowSectionAngle1 && row < kRowSectionAngle1 + 4);
}

// Flips only the bit. Nothing is recalculated, so releasing a value takes effect at the next edit
// that redistributes angles or searches for a radius.
bool AssembledBendDialog::ToggleFixed(int row) {
  if (!HasAutoSwitch(row) || IsRowReadOnly(row))
    return false;
  int bit = kFixedRadius;
  if (row == kRowTrim1 || row == kRowTrim2)
    bit = kFixedTrim1 << (row - kRowTrim1);
  else if (row >= kRowSectionAngle1)
    bit = kFixedSection1 << (row - kRowSectionAngle1);
  m_record.m_nTrailing ^= bit;
  return true;
}

// ---------------------------------------------------------------------------------
// Preview colours and dimension texts

KyrStringW FormatAngleDimension(double radians) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", radians * 180.0 / kPi);
  std::string value = text;
  if (value.find('.') != std::string::npos) {
    value.erase(value.find_last_not_of('0') + 1);
    if (!value.empty() && value.back() == '.')
      value.pop_back();
  }
  // A tiny negative angle prints as "-0.000" and would otherwise keep its sign after the zeros are
  // stripped.
  if (value == "-0")
    value = "0";
  KyrStringW out;
  for (char c : value)
    out += static_cast<WCHAR>(c);
  out += static_cast<WCHAR>(176);
  return out;
}

KyrStringW FormatDiameterDimension(double diameter) {
  KyrStringW text;
  text.Format(u"%c = %g", 0xE712, diameter);
  return text;
}

KyrStringW FormatRadiusDimension(double radius) {
  KyrStringW text;
  text.Format(u"R = %g", radius);
  return text;
}

// The piece whose angle is being edited gets colour 0 and the others their own colours. A row that
// is no angle row leaves every piece in its own colour.
void AssembledBendDialog::AssignPreviewColors(int editedRow) {
  static const int kPieces[5] = {0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};
  AssembledBendRecord& r = m_record;
  const int n = std::min(r.m_sections.GetSize(), 4);
  SetBendTubeColor(r, 0, editedRow == kRowTrim1 ? 0 : 0x0000FF);
  for (int i = 0; i < n; ++i)
    r.m_sections[i].m_nValue = editedRow == kRowSectionAngle1 + i ? 0 : kPieces[i];
  // Tube 2 takes the colour after the last section's, so it differs from all of them; n is at most
  // 4, the last index of the table.
  SetBendTubeColor(r, 1, editedRow == kRowTrim2 ? 0 : kPieces[n]);
}

// The length row and the angle row of a section share its colour. The answer is -1 for rows
// without a swatch and for sections that do not exist.
int AssembledBendDialog::RowSwatch(int row) const {
  const AssembledBendRecord& r = m_record;
  if (row == kRowTrim1 || row == kRowTrim2)
    return GetBendTubeColor(r, row - kRowTrim1);
  int i = -1;
  if (row >= kRowLength1 && row < kRowLength1 + 4)
    i = row - kRowLength1;
  else if (row >= kRowSectionAngle1 && row < kRowSectionAngle1 + 4)
    i = row - kRowSectionAngle1;
  return i >= 0 && i < r.m_sections.GetSize() ? r.m_sections[i].m_nValue : -1;
}

// ---------------------------------------------------------------------------------
// Grid rows

void AssembledBendDialog::GetRows(KyrIntArray& rows) const {
  rows.RemoveAll();
  const int type = m_record.m_nValue;
  const int n = m_record.m_sections.GetSize();
  rows.Add(kRowType);
  rows.Add(kRowCount);
  rows.Add(kRowBendAngle);
  // Type 3 shows no sizes, since it has no section pipe of its own to edit.
  if (type != 3) {
    rows.Add(kRowRadius);
    rows.Add(kRowDiameter);
    rows.Add(kRowWall);
  }
  // A standard bend hides its trims but still lists its section angles, which IsRowReadOnly locks.
  if (type != 1)
    rows.Add(kRowTrim1);
  for (int i = 0; i < n; ++i)
    rows.Add(kRowSectionAngle1 + i);
  if (type != 1)
    rows.Add(kRowTrim2);
  for (int i = 0; i < n; ++i)
    rows.Add(kRowLength1 + i);
  if (n > 1)
    rows.Add(kRowName);
}

KyrStringW AssembledBendDialog::RowLabel(int row) const {
  KyrStringW label;
  if (row >= kRowLength1 && row < kRowLength1 + 4) {
    label.Format(u"%s %d", u"Section length", row - kRowLength1 + 1);
    return label;
  }
  if (row >= kRowSectionAngle1 && row < kRowSectionAngle1 + 4) {
    label.Format(u"%s %d", u"Section angle", row - kRowSectionAngle1 + 1);
    return label;
  }
  switch (row) {
  case kRowName: return KyrStringW(u"SubAssembly name");
  case kRowType: return KyrStringW(u"Bend type");
  case kRowCount: return KyrStringW(u"Sections count");
  case kRowDiameter: return KyrStringW(u"Outer diameter");
  case kRowWall: return KyrStringW(u"Wall thickness");
  case kRowRadius: return KyrStringW(u"Assembled bend radius");
  case kRowBendAngle: return KyrStringW(u"Overall bend angle");
  case kRowTrim1: return KyrStringW(u"Tube trim angle 1");
  case kRowTrim2: return KyrStringW(u"Tube trim angle 2");
  default: return KyrStringW();
  }
}

// Texts come straight from the record, with angles turned into degrees. A section row beyond the
// current count, or a type or count out of range, gives an empty text instead of reading past a
// table.
KyrStringW AssembledBendDialog::RowValue(int row) const {
  const AssembledBendRecord& r = m_record;
  static const WCHAR* const kTypes[] = {u"Standard bend", u"Custom bend", u"Trimming of tubes"};
  static const WCHAR* const kCounts[] = {u"No section", u"One-section", u"Two-section", u"Three-section",
                                         u"Four-section"};
  const double toDegrees = 180.0 / kPi;
  if (row >= kRowLength1 && row < kRowLength1 + 4) {
    const int i = row - kRowLength1;
    return i < r.m_sections.GetSize() ? FormatG(r.m_sections[i].m_dValues[kSectionLength]) : KyrStringW();
  }
  if (row >= kRowSectionAngle1 && row < kRowSectionAngle1 + 4) {
    const int i = row - kRowSectionAngle1;
    return i < r.m_sections.GetSize() ? FormatG(r.m_sections[i].m_dValues[kSectionAngle] * toDegrees) : KyrStringW();
  }
  switch (row) {
  case kRowName: return r.m_strName;
  case kRowType: return r.m_nValue >= 1 && r.m_nValue <= 3 ? KyrStringW(kTypes[r.m_nValue - 1]) : KyrStringW();
  case kRowCount: return r.m_nSections >= 0 && r.m_nSections <= 4 ? KyrStringW(kCounts[r.m_nSections]) : KyrStringW();
  case kRowDiameter: return FormatG(r.m_dValues[kBendD]);
  case kRowWall: return FormatG(r.m_dValues[kBendWall]);
  case kRowRadius: return FormatG(r.m_dValues[kBendRadius]);
  case kRowBendAngle: return FormatG(r.m_dValues[kBendAngle] * toDegrees);
  case kRowTrim1:
  // Relies on the two trim rows and the two trim slots of the record running in the same order.
  case kRowTrim2: return FormatG(r.m_dValues[kBendTrim1 + row - kRowTrim1] * toDegrees);
  default: return KyrStringW();
  }
}

// Name and type can be edited in each type, the bend angle and the lengths in none. Type 3 also
// locks count, sizes and radius, and only the custom type opens trims and section angles.
bool AssembledBendDialog::IsRowReadOnly(int row) const {
  const int type = m_record.m_nValue;
  if (row == kRowName || row == kRowType)
    return false;
  if (row == kRowBendAngle || (row >= kRowLength1 && row < kRowLength1 + 4))
    return true;
  if (row == kRowCount || row == kRowDiameter || row == kRowWall || row == kRowRadius)
    return type == 3;
  return type != 2; // the trims and the section angles
}

// Reports what the last Validate found. Angle errors mark all trims and section angles together,
// because the sum does not tell which one is wrong; joint and length errors mark single sections.
bool AssembledBendDialog::IsRowInError(int row) const {
  const AssembledBendRecord& r = m_record;
  if (row == kRowDiameter || row == kRowWall)
    return !m_bTubeMatch;
  if (row == kRowRadius)
    return !m_bRadius;
  if (row == kRowTrim1 || row == kRowTrim2)
    return !m_bAngles;
  if (row >= kRowSectionAngle1 && row < kRowSectionAngle1 + 4) {
    const int i = row - kRowSectionAngle1;
    return !m_bAngles || (i < r.m_sections.GetSize() && !IsSectionJointValid(r.m_sections[i]));
  }
  if (row >= kRowLength1 && row < kRowLength1 + 4) {
    const int i = row - kRowLength1;
    return i < r.m_sections.GetSize() && !IsSectionLengthValid(r.m_sections[i]);
  }
  return false;
}
