// The reshape tests: a host with a document, a preview and a stand-in debug monitor
// (started once and kept: the trace clients keep the window they found first), a manager
// with a minimal straight length of 100 and a minimal bending radius of 50, the messages
// shown and the traces sent, a bit-for-bit picture of the route, and a builder of routes
// of straight segments and bends from their corner points.
#pragma once

#include "MonitorWindow.h"
#include "RouteDimensionsTestUtil.h"
#include "PipeTools/PipeGeometry.h"

#include <memory>
#include <string>
#include <vector>

namespace reshapetest {

using namespace routetest;

class ReshapeHost : public ::testing::Test {
protected:
  void SetUp() override {
    if (!monitor::Running())
      monitor::Start();
    kywin::TakeLeftoverUi();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    gModuleTol = KyGeTol(1e-4, 1e-4);
    InitPipeSettings();
    ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
    monitor::Take();
  }
  void TearDown() override {
    manager.reset();
    if (preview)
      preview->Release();
    UnregisterPipeParamReactor();
    kytyp::ResetHost();
    gModuleTol = KyGeTol();
    monitor::Take();
  }
  KyRouteManager& Fresh() {
    manager = std::make_unique<KyRouteManager>();
    manager->GetPipelineSettings().m_dMinStraight = 100.0;
    manager->GetPipelineSettings().m_dMinBendRadius = 50.0;
    manager->AttachGraphics(preview);
    kytyp::TakeHostCalls();
    return *manager;
  }
  static std::vector<std::u16string> Messages() {
    std::vector<std::u16string> texts;
    for (const kytyp::HostCall& c : kytyp::TakeHostCalls())
      if (c.call == "IKyContext::showMessage") {
        // The host records a text argument in quotes.
        std::u16string text = c.args.at(0);
        if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
          text = text.substr(1, text.size() - 2);
        texts.push_back(text);
      }
    return texts;
  }
  static std::vector<std::string> Traces() {
    std::vector<std::string> texts;
    for (const ReceivedRecord& r : monitor::Take())
      texts.emplace_back(r.text.begin(), r.text.end());
    return texts;
  }

  IKyPreview* preview = nullptr;
  std::unique_ptr<KyRouteManager> manager;
};

inline std::u16string W(const char* text) { return dimtest::U(text); }

inline KyGePoint3d At(const KyRoutePoint& point) {
  KyGePoint3d at;
  point.m_geometry.getPoint(at);
  return at;
}

// Selects the segment's subroute in the mode (also when the mode is the current one).
inline bool SelectSegment(KyRouteManager& m, int segment, int mode) {
  return mode == m.GetSubrouteMode() ? m.SelectSegmentSubroute(segment, false) : m.SetSubrouteMode(mode, segment);
}

// Makes the mode the angle dimension's active one and selects its subroute.
inline bool SelectAngle(KyRouteManager& m, const DimensionKey& key, int mode) {
  if (m.GetSubrouteMode() == mode)
    m.SetDimensionEditMode(mode == 6 ? 7 : 6, key);
  return m.SetDimensionEditMode(mode, key);
}

// Every point and segment as it is stored: ids, positions, geometry, ends and flags.
struct RoutePicture {
  struct Point {
    int id;
    KyrEntityGeometry geometry;
    DWORD flags;
    std::vector<int> out, in;
    bool operator==(const Point&) const = default;
  };
  struct Segment {
    int id;
    KyrEntityGeometry geometry;
    int start, end;
    DWORD flags;
    bool operator==(const Segment&) const = default;
  };
  std::vector<Point> points;
  std::vector<Segment> segments;
  bool operator==(const RoutePicture&) const = default;
};

inline RoutePicture Picture(const KyRouteManager& m) {
  RoutePicture picture;
  for (int id = 0; id < m.GetIdCounter(); ++id) {
    if (const KyRoutePoint* p = m.FindPoint(id))
      picture.points.push_back({id, p->m_geometry, p->m_dwFlags, Ids(p->m_outgoing), Ids(p->m_incoming)});
    if (const KyRouteSegment* s = m.FindSegment(id))
      picture.segments.push_back({id, s->m_geometry, s->m_nStart, s->m_nEnd, s->m_dwFlags});
  }
  return picture;
}

inline double LineLength(const KyRouteManager& m, int id) {
  KyRouteSegment segment;
  KyGePoint3d a, b;
  if (!m.GetSegment(id, segment) || !segment.m_geometry.getLine(a, b))
    return -1.0;
  return a.distanceTo(b);
}

inline bool LineIs(const KyRouteManager& m, int id, const KyGePoint3d& a, const KyGePoint3d& b, double tol = 1e-3) {
  KyRouteSegment segment;
  KyGePoint3d s, e;
  return m.GetSegment(id, segment) && segment.m_geometry.getLine(s, e) && Near(s, a, tol) && Near(e, b, tol);
}

inline KyGeCircArc3d ArcOf(const KyRouteManager& m, int id) {
  KyRouteSegment segment;
  KyGeCircArc3d arc;
  m.GetSegment(id, segment);
  segment.m_geometry.getArc(arc);
  return arc;
}

// The length of the whole route: lines and arcs.
inline double TotalLength(const KyRouteManager& m) {
  double total = 0.0;
  for (int id = 0; id < m.GetIdCounter(); ++id) {
    KyRouteSegment segment;
    if (!m.GetSegment(id, segment))
      continue;
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (segment.m_geometry.getLine(a, b))
      total += a.distanceTo(b);
    else if (segment.m_geometry.getArc(arc))
      total += arc.radius() * (arc.endAng() - arc.startAng());
  }
  return total;
}

// A route through the corner points: a bend of the corner's radius at every corner with
// a radius above 0, a plain corner elsewhere. Ids come in order: a point, then the segment
// that ends at the next point, and so on (the first point 0, the first line 2, ...).
inline void BuildPath(KyRouteManager& m, const std::vector<KyGePoint3d>& corners, const std::vector<double>& radii) {
  KyGePoint3d from = corners.front();
  int previous = AddPointAt(m, from);
  for (size_t i = 1; i < corners.size(); ++i) {
    const double r = i < corners.size() - 1 && i - 1 < radii.size() ? radii[i - 1] : 0.0;
    if (r > 0.0) {
      KyGeCircArc3d arc;
      EXPECT_TRUE(FilletArc(corners[i - 1], corners[i], corners[i + 1], r, arc));
      const int a = AddPointAt(m, arc.startPoint());
      AddLine(m, previous, a);
      const int b = AddPointAt(m, arc.endPoint());
      AddArc(m, a, arc, b);
      previous = b;
    } else {
      const int next = AddPointAt(m, corners[i]);
      AddLine(m, previous, next);
      previous = next;
    }
  }
}

} // namespace reshapetest
