// The route manager's tests: a host with a document, the module tolerances and display
// settings as the plug-in's start-up gives them, and the fixture routes.
//
// L: points 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0); lines 2 (0->1) and 4 (1->3).
// LBL: points 0 (0,0,0), 1 (900,0,0), 3 (1000,100,0), 5 (1000,1000,0); line 2 (0->1),
// arc 4 (centre (900,100,0), radius 100, 1->3) and line 6 (3->5).
#pragma once

#include "PipeSettings.h"
#include "RouteCmd/RouteCommands.h"
#include "RouteObj/RouteManager.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <numbers>

namespace routetest {

inline KyGePoint3d P(double x, double y, double z = 0.0) { return KyGePoint3d(x, y, z); }

// Exactly the same coordinates.
inline bool Same(const KyGePoint3d& a, const KyGePoint3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool Near(const KyGePoint3d& a, const KyGePoint3d& b, double tol = 1e-6) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}
inline bool Near(const KyGeVector3d& a, const KyGeVector3d& b, double tol = 1e-6) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

class RouteHost : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    gModuleTol = KyGeTol(1e-4, 1e-4);
    InitPipeSettings();
    // As the module's start-up does: the route model reaches the routing command through it.
    InstallRoutingCommand(true);
  }
  void TearDown() override {
    InstallRoutingCommand(false);
    UnregisterPipeParamReactor();
    kytyp::ResetHost();
    kywin::ResetAll();
    gModuleTol = KyGeTol();
  }
};

inline int AddPointAt(KyRouteManager& m, const KyGePoint3d& at, DWORD flags = 0) {
  KyRoutePoint point;
  point.m_geometry.setPoint(at);
  point.m_dwFlags = flags;
  EXPECT_TRUE(m.AddPoint(point));
  return point.m_nId;
}

inline int AddLine(KyRouteManager& m, int start, int end) {
  KyRoutePoint a, b;
  EXPECT_TRUE(m.GetPoint(start, a));
  EXPECT_TRUE(m.GetPoint(end, b));
  KyGePoint3d pa, pb;
  a.m_geometry.getPoint(pa);
  b.m_geometry.getPoint(pb);
  KyRouteSegment segment;
  segment.m_nStart = start;
  segment.m_nEnd = end;
  segment.m_geometry.setLine(pa, pb);
  EXPECT_TRUE(m.AddSegment(segment));
  return segment.m_nId;
}

inline int AddArc(KyRouteManager& m, int start, const KyGeCircArc3d& arc, int end) {
  KyRouteSegment segment;
  segment.m_nStart = start;
  segment.m_nEnd = end;
  segment.m_geometry.setArc(arc);
  EXPECT_TRUE(m.AddSegment(segment));
  return segment.m_nId;
}

inline void BuildL(KyRouteManager& m) {
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(1000, 1000));
  AddLine(m, 1, 3);
}

// The quarter arc of LBL from (900,0,0) to (1000,100,0) about (900,100,0).
inline KyGeCircArc3d LblArc() {
  return KyGeCircArc3d(P(900, 100), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0, 1.5 * std::numbers::pi,
                       2.0 * std::numbers::pi);
}

inline void BuildLBL(KyRouteManager& m, const KyGeCircArc3d& arc = LblArc()) {
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(900, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(1000, 100));
  AddArc(m, 1, arc, 3);
  AddPointAt(m, P(1000, 1000));
  AddLine(m, 3, 5);
}

inline KyGePoint3d WorldPosition(const KyRouteManager& m, int id) {
  KyRoutePoint point;
  KyGePoint3d at(-1e300, -1e300, -1e300);
  if (m.GetPoint(id, point))
    point.m_geometry.getPoint(at);
  return at;
}

// Moves a point (world) through SetPoint, as the routing command does.
inline bool MovePoint(KyRouteManager& m, int id, const KyGePoint3d& to) {
  KyRoutePoint point;
  if (!m.GetPoint(id, point))
    return false;
  point.m_geometry.setPoint(to);
  return m.SetPoint(id, point);
}

// Lays a line segment anew between two world positions.
inline bool RelayLine(KyRouteManager& m, int id, const KyGePoint3d& a, const KyGePoint3d& b) {
  KyRouteSegment segment;
  if (!m.GetSegment(id, segment))
    return false;
  segment.m_geometry.setLine(a, b);
  return m.SetSegment(id, segment);
}

inline std::vector<int> Ids(const KyrIntArray& ids) {
  return std::vector<int>(ids.GetData(), ids.GetData() + ids.GetSize());
}

} // namespace routetest
