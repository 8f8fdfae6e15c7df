// Small helpers of the 2D pipe dialog that other dialogs use too: points and plan angles,
// point searches, work-id arrays and the engine's four end fields.
#pragma once

#include <KyGeL.h>
#include <KyrGeometry.h>
#include <kyrtempl.h>

void SwapPoints(KyGePoint3d& a, KyGePoint3d& b);
// atan2 of the plan differences from a to b.
double PlanAngle(const KyGePoint3d& a, const KyGePoint3d& b);
// An angle brought into [0, pi]: + 2 pi when negative, then - pi when above pi.
double LineAngle(double angle);
// The plan point at angle alpha and distance d from the point (z 0).
KyGePoint3d PolarPoint(const KyGePoint3d& from, double alpha, double d);

namespace PointArray {
using Compare = bool (*)(const KyGePoint3d&, const KyGePoint3d&);
// Index of the first point from start equal to the point (the geometry library's equality,
// or compare); -1 when none.
int Find(const KyrArray<KyGePoint3d>& points, const KyGePoint3d& point, int start = 0, Compare compare = nullptr);
void RemoveAllAndFree(KyrArray<KyGePoint3d>& points);
} // namespace PointArray

namespace DoubleArray {
// A copy of a work-id array: emptied, then assigned.
kyrWorkIDArray DoubleArrayCopy(const kyrWorkIDArray& source);
} // namespace DoubleArray

namespace BlockArray20 {
// Element i, or the marker address 0xFDFD2006 when i is out of range.
kyrWorkID* ElementAt(kyrWorkIDArray& ids, int i);
void Append(kyrWorkIDArray& ids, const kyrWorkIDArray& more);
void AppendCount(kyrWorkIDArray& ids, int count, const kyrWorkID& id);
kyrWorkID* GetData(kyrWorkIDArray& ids);
} // namespace BlockArray20

// The four end fields of a connection record (start and end direction, start and end point).
void CopyPipeEnds(PipeConnection& to, const PipeConnection& from);
