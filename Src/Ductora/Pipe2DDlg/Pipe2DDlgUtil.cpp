/*
 * Supplies the stateless point, angle and array helpers that the pipe dialogs share. Angles are in
 * radians and ignore z, so PlanAngle(a, b) and the plan distance fed to PolarPoint lead from a
 * back to b's x and y.
 */
#include "Pipe2DDlg/Pipe2DDlgUtil.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void SwapPoints(KyGePoint3d& a, KyGePoint3d& b) { std::swap(a, b); }

double PlanAngle(const KyGePoint3d& a, const KyGePoint3d& b) { return std::atan2(b.y - a.y, b.x - a.x); }

double LineAngle(double angle) {
  // One correction each way suits atan2's range: -3pi/4 becomes 5pi/4, then pi/4, the same as its
  // opposite direction. Exactly pi stays pi.
  if (angle < 0.0)
    angle += 2.0 * kPi;
  if (angle > kPi)
    angle -= kPi;
  return angle;
}

KyGePoint3d PolarPoint(const KyGePoint3d& from, double alpha, double d) {
  return KyGePoint3d(from.x + d * std::cos(alpha), from.y + d * std::sin(alpha), 0.0);
}

int PointArray::Find(const KyrArray<KyGePoint3d>& points, const KyGePoint3d& point, int start, Compare compare) {
  // A negative start searches from 0; one past the end finds nothing.
  for (int i = start < 0 ? 0 : start; i < points.GetSize(); ++i)
    if (compare ? compare(points[i], point) : points[i].isEqualTo(point))
      return i;
  return -1;
}

void PointArray::RemoveAllAndFree(KyrArray<KyGePoint3d>& points) {
  points.RemoveAll();
  points.FreeExtra();
}

kyrWorkIDArray DoubleArray::DoubleArrayCopy(const kyrWorkIDArray& source) {
  kyrWorkIDArray copy;
  copy.RemoveAll();
  for (int i = 0; i < source.GetSize(); ++i)
    copy.Add(source[i]);
  return copy;
}

kyrWorkID* BlockArray20::ElementAt(kyrWorkIDArray& ids, int i) {
  // The marker is not null, so callers must compare against it before dereferencing.
  if (i < 0 || i >= ids.GetSize())
    return reinterpret_cast<kyrWorkID*>(static_cast<uintptr_t>(0xFDFD2006u));
  return &ids[i];
}

void BlockArray20::Append(kyrWorkIDArray& ids, const kyrWorkIDArray& more) {
  for (int i = 0; i < more.GetSize(); ++i)
    ids.Add(more[i]);
}

void BlockArray20::AppendCount(kyrWorkIDArray& ids, int count, const kyrWorkID& id) {
  // A zero or negative count adds nothing.
  for (int i = 0; i < count; ++i)
    ids.Add(id);
}

kyrWorkID* BlockArray20::GetData(kyrWorkIDArray& ids) { return ids.GetData(); }

// Other fields of the target keep their values.
void CopyPipeEnds(PipeConnection& to, const PipeConnection& from) {
  to.m_vecStartDir = from.m_vecStartDir;
  to.m_vecEndDir = from.m_vecEndDir;
  to.m_pntStart = from.m_pntStart;
  to.m_pntEnd = from.m_pntEnd;
}
