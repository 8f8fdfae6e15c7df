// The synchronisation tests' host: the connection tests' routing command on route L (points
// 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0); lines 2 (0->1), 4 (1->3)) with the straight-tube
// template and a chosen tube, catalogue elbows placed through the command's own placement and
// the tubes built by it, so that every record is what a build leaves.
#pragma once

#include "ConnectTestUtil.h"

#include "RouteObj/RouteManagerUtil.h"
#include "RouteObj/RouteNotificationReactor.h"

#include <KyTypHost.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace synctest {

using namespace connecttest;

constexpr ULONGLONG kTubeElement = 0x901;
constexpr double kSqrtHalf = 0.70710678118654752440;

inline kytyp::ParamImage Pnt(const char16_t* name, const KyGePoint3d& at) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_POINT;
  image.point[0] = at.x, image.point[1] = at.y, image.point[2] = at.z;
  return image;
}

inline kytyp::ParamImage Vec(const char16_t* name, const KyGeVector3d& v) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_VECTOR;
  image.vector[0] = v.x, image.vector[1] = v.y, image.vector[2] = v.z;
  return image;
}

// An elbow of 90 degrees named "Elbow 90" (or the name given): WP1 (40,0,0) facing +X, WP2
// (0,40,0) facing +Y.
inline std::vector<kytyp::ParamImage> Elbow90(const char16_t* sizeKey, double size,
                                              const char16_t* name = u"Elbow 90") {
  const std::u16string key(sizeKey);
  return {Plane(u"WP1", P(40, 0), KyGeVector3d(1, 0, 0)), Plane(u"WP2", P(0, 40), KyGeVector3d(0, 1, 0)),
          Num((key + u"1").c_str(), size), Num((key + u"2").c_str(), size), Txt(u"strTheName", name)};
}

// An angle of 135 degrees between its ports (a 45-degree turn): WP1 (40,0,0) facing +X, WP2
// 40 along (-1,1,0)/sqrt 2.
inline std::vector<kytyp::ParamImage> Angle135(double size) {
  const KyGeVector3d d(-kSqrtHalf, kSqrtHalf, 0);
  return {Plane(u"WP1", P(40, 0), KyGeVector3d(1, 0, 0)), Plane(u"WP2", P(40 * d.x, 40 * d.y), d), Num(u"rDnE1", size),
          Num(u"rDnE2", size), Txt(u"strTheName", u"Angle 135")};
}

// What the test reads of a tube: its two ends, its size and wall.
struct TubeView {
  KyGePoint3d start, end;
  double dn = 0.0, s = 0.0;
  std::u16string name;
};

class SyncHost : public ConnectHost {
protected:
  void SetUp() override {
    ConnectHost::SetUp();
    kytyp::SetFixedPartParams({});
    gRouteNotificationReactor.Attach(new KyRouteNotificationReactor);
  }
  void TearDown() override {
    gRouteNotificationReactor.Release();
    ConnectHost::TearDown();
  }

  // The pipeline of the type with the chosen tube of its size and the straight-tube template.
  void TubePipeline(int type, double diameter, double wall) {
    Pipeline(type, diameter, wall);
    kytyp::DbElementImage element;
    element.id = kTubeElement;
    element.folder = u"Parts";
    element.name = u"Tube";
    element.stamp = 1;
    ASSERT_TRUE(kytyp::AddDbElement(element));
    ASSERT_TRUE(kytyp::AddDbTable(kTubeElement, 2));
    ASSERT_TRUE(kytyp::SetDbTableColumns(kTubeElement, {u"Dn", u"s"}));
    kytyp::DbCell dn, s;
    dn.number = diameter;
    s.number = wall;
    ASSERT_TRUE(kytyp::AddDbTableRow(kTubeElement, {dn, s}));
    kytyp::AddBrowserNode(u"Tube", Key(kTubeElement),
                          {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"), Txt(u"strTheSubType", u"Round"),
                           Num(u"B", diameter), Num(u"s", wall)});
    AddEntry(1, Key(kTubeElement), 1);
    ASSERT_GE(command->FindTubeType(Key(kTubeElement)), 0);
    kytyp::AddBrowserNode(u"Straight tube", Key(kStraightTubeTemplateId),
                          {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"), Txt(u"strTheSubType", u"Round"),
                           Pnt(u"pntEnd", P(100, 0)), Vec(u"vecEnd", KyGeVector3d(-1, 0, 0)), Num(u"Dn", diameter),
                           Num(u"s", wall)});
  }
  // Places the catalogue fitting at the point through the command's placement.
  void PlaceAt(ULONGLONG id, int kind, int point) {
    ASSERT_TRUE(m().UpdatePointFittingKinds());
    ASSERT_TRUE(command->PlaceFitting(Key(id), kind, point, false));
  }
  // The tubes, then the state the next synchronisation compares with.
  void BuildTubesAndKeep() {
    ASSERT_TRUE(command->BuildTubes());
    command->KeepRouteState();
  }
  // Moves the point and the ends of its line segments.
  void Move(int id, const KyGePoint3d& to) {
    KyRoutePoint point;
    ASSERT_TRUE(m().GetPoint(id, point));
    point.m_geometry.setPoint(to);
    ASSERT_TRUE(m().SetPoint(id, point));
    KyRouteSegmentArray all;
    m().GetAllSegments(all);
    for (int i = 0; i < all.GetSize(); ++i) {
      KyRouteSegment segment;
      ASSERT_TRUE(m().GetSegment(all[i].m_nId, segment));
      if (segment.m_nStart != id && segment.m_nEnd != id)
        continue;
      KyRoutePoint a, b;
      ASSERT_TRUE(m().GetPoint(segment.m_nStart, a));
      ASSERT_TRUE(m().GetPoint(segment.m_nEnd, b));
      KyGePoint3d pa, pb;
      a.m_geometry.getPoint(pa);
      b.m_geometry.getPoint(pb);
      segment.m_geometry.setLine(pa, pb);
      ASSERT_TRUE(m().SetSegment(segment.m_nId, segment));
    }
  }
  // Compares with the kept state and carries the changes into the parts.
  void Sync() {
    ASSERT_TRUE(command->ComputeRouteChanges());
    EXPECT_TRUE(command->UpdateBuiltParts());
    command->KeepRouteState();
  }
  // The tube of the part link built on the segment.
  kyrWorkID TubeOn(int segment) {
    kyrWorkID found;
    ForEachValue(m().GetFittingData().m_partLinks, [&](const KyrStringW&, const PartLinkRecord& link) {
      if (link.m_nFirstSegment == segment || link.m_nLastSegment == segment)
        found = link.m_idTube;
    });
    return found;
  }
  TubeView Tube(const kyrWorkID& id) {
    TubeView view;
    PipePartPtr part = PartOf(id);
    EXPECT_TRUE(part);
    if (!part)
      return view;
    KyGeVector3d direction, normal;
    part->getPlacement(view.start, direction, normal);
    EntityParamArray params;
    part->getParameters(params, 0);
    EntityParam p;
    if (params.Lookup(u"pntEnd", p))
      view.end = p.m_point;
    if (params.Lookup(u"Dn", p))
      view.dn = p.m_dValue;
    if (params.Lookup(u"s", p))
      view.s = p.m_dValue;
    KyrStringW name;
    part->getPartName(name);
    view.name = static_cast<const WCHAR*>(name);
    return view;
  }
  double Param(const kyrWorkID& id, const char16_t* name) {
    PipePartPtr part = PartOf(id);
    EntityParamArray params;
    EntityParam p;
    if (!part || FAILED(part->getParameters(params, 0)) || !params.Lookup(name, p))
      return -1.0;
    return p.m_dValue;
  }
  // The host's messages since the last take: "kind|parent?|text", parent as 0 or "child".
  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (call.call == "IKyNotificator::addMessage") {
        std::string text = Utf8(call.args.at(0));
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
          text = text.substr(1, text.size() - 2);
        out.push_back(Utf8(call.args.at(1)) + "|" + (call.args.at(2) == u"0" ? "top" : "child") + "|" + text);
      }
    return out;
  }
  std::vector<WarningEntry> List(int index) {
    std::vector<WarningEntry> out;
    const auto& list = m().GetWarningLists().m_lists[index];
    for (int i = 0; i < list.GetSize(); ++i)
      out.push_back(list[i]);
    return out;
  }
  DWORD Header() { return m().GetHeader().m_dwFlags; }
};

} // namespace synctest
