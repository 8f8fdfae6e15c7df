// The whole-build tests' host: the connection tests' routing command (route L: points 0
// (0,0,0), 1 (1000,0,0), 3 (1000,1000,0); lines 2 (0->1) and 4 (1->3)) on an external-cone
// pipeline (type 1) of 10 x 1 with the tube "Tube" chosen and the straight-tube template, and
// the fixture's elbow ("Elbow": WP1 (40,0,0) facing +X, WP2 (0,40,0) facing +Y) as the chosen
// 90-degree angle.
#pragma once

#include "ConnectTestUtil.h"

#include "PipeTools/PipeTools.h"
#include "RouteObj/RouteManagerUtil.h"

#include <cmath>
#include <map>
#include <set>

namespace buildtest {

using namespace connecttest;

constexpr ULONGLONG kTubeElement = 0x901;
constexpr ULONGLONG kElbowElement = 0x41;

inline kytyp::ParamImage Pnt(const char16_t* name, double x, double y, double z) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_POINT;
  image.point[0] = x, image.point[1] = y, image.point[2] = z;
  return image;
}

inline kytyp::ParamImage Vec(const char16_t* name, double x, double y, double z) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_VECTOR;
  image.vector[0] = x, image.vector[1] = y, image.vector[2] = z;
  return image;
}

// The tube's path as the pipe engine reads it back; empty when it cannot be read.
inline std::vector<KyGePoint3d> TubePath(const kyrWorkID& id) {
  std::vector<KyGePoint3d> path;
  PipePartPtr part = PartOf(id);
  if (!part)
    return path;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(part));
  if (FAILED(tools->SetupCoordinateSystem()) || FAILED(tools->LoadPath()))
    return path;
  for (int i = 0; i < tools->m_points.GetSize(); ++i)
    path.push_back(tools->m_points[i]);
  return path;
}

class BuildHost : public ConnectHost {
protected:
  // Also run again by the tables of cases: each case starts on a fresh host and command.
  void SetUp() override {
    tubeMade = false;
    templates.clear();
    ConnectHost::SetUp();
    kytyp::SetFixedPartParams({u"rDnE1", u"rDnE2"});
    Settings();
    RoutingCommandStandIn().Reset();
  }
  void TearDown() override {
    RoutingCommandStandIn().Reset();
    ConnectHost::TearDown();
  }
  // The pipeline, the tube type and the elbow, on the command's route.
  void Settings() {
    Pipeline(1, 10, 1);
    if (!tubeMade) {
      kytyp::DbElementImage element;
      element.id = kTubeElement;
      element.folder = u"Parts";
      element.name = u"Tube";
      element.stamp = 1;
      ASSERT_TRUE(kytyp::AddDbElement(element));
      ASSERT_TRUE(kytyp::AddDbTable(kTubeElement, 2));
      ASSERT_TRUE(kytyp::SetDbTableColumns(kTubeElement, {u"Dn", u"s"}));
      kytyp::DbCell dn, s;
      dn.number = 10;
      s.number = 1;
      ASSERT_TRUE(kytyp::AddDbTableRow(kTubeElement, {dn, s}));
      kytyp::AddBrowserNode(u"Tube", Key(kTubeElement),
                            {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"), Txt(u"strTheSubType", u"Round"),
                             Num(u"B", 10), Num(u"s", 1)});
      kytyp::AddBrowserNode(u"Straight tube", Key(kStraightTubeTemplateId),
                            {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"), Txt(u"strTheSubType", u"Round"),
                             Pnt(u"pntEnd", 100, 0, 0), Vec(u"vecEnd", -1, 0, 0)});
      tubeMade = true;
      Catalogue(kElbowElement, 4,
                {Plane(u"WP1", P(40, 0), KyGeVector3d(1, 0, 0)), Plane(u"WP2", P(0, 40), KyGeVector3d(0, 1, 0)),
                 Num(u"rDnE1", 10), Num(u"rDnE2", 10)});
    } else {
      ASSERT_GE(command->FindPartInfo(Key(kElbowElement), 4, false), 0);
      AddEntry(4, Key(kElbowElement), 1);
    }
    AddEntry(1, Key(kTubeElement), 1);
    ASSERT_GE(command->FindTubeType(Key(kTubeElement)), 0);
    // The catalogue's template parts are the caches', not the route's.
    for (const std::u16string& id : DocumentIds())
      templates.insert(id);
  }
  // The document's objects besides the catalogue's templates.
  std::vector<std::u16string> Built() {
    std::vector<std::u16string> out;
    for (const std::u16string& id : DocumentIds())
      if (!templates.count(id))
        out.push_back(id);
    return out;
  }
  // A new command without points, set up as before.
  void FreshRoute() {
    command = std::make_unique<kyrCmdPiping>();
    AllKinds(m());
    Settings();
  }
  // Points along X at the given positions, joined by lines in order.
  // Points beyond the drawing's reach, which the route's store takes from no edit, are written
  // in place, as a route read from a stored drawing holds them.
  void StraightRoute(const std::vector<double>& xs) {
    FreshRoute();
    const auto far = [](double x) { return !(std::fabs(x) <= 1e11); };
    int previous = -1;
    std::vector<int> points, lines;
    for (double x : xs) {
      // A far point is stored first at a place of its own (the store takes no line of no length).
      const int id = AddPointAt(m(), P(far(x) ? 1000.0 * static_cast<double>(points.size() + 1) : x, 0));
      if (previous >= 0)
        lines.push_back(AddLine(m(), previous, id));
      points.push_back(id);
      previous = id;
    }
    for (size_t i = 0; i < xs.size(); ++i)
      if (far(xs[i]))
        m().FindPoint(points[i])->m_geometry.setPoint(P(xs[i], 0));
    for (size_t i = 0; i < lines.size(); ++i)
      if (far(xs[i]) || far(xs[i + 1]))
        m().FindSegment(lines[i])->m_geometry.setLine(P(xs[i], 0), P(xs[i + 1], 0));
  }
  // Every part link's tube path, by key.
  std::map<std::u16string, std::vector<KyGePoint3d>> Tubes() {
    std::map<std::u16string, std::vector<KyGePoint3d>> out;
    ForEachValue(m().GetFittingData().m_partLinks, [&](const KyrStringW& key, const PartLinkRecord& link) {
      out[std::u16string(static_cast<const WCHAR*>(key))] = TubePath(link.m_idTube);
    });
    return out;
  }
  // Every object of the document is known to the route (a part record, an element's part or
  // an object at its ends, a route-end link's objects, a tube), and none twice.
  void ExpectEveryPartKnownOnce() {
    std::multiset<std::u16string> known;
    auto add = [&](const kyrWorkID& id) {
      if (!IsNullId(id))
        known.insert(IdText(id));
    };
    const RouteFittingData& data = m().GetFittingData();
    ForEachValue(data.m_elements, [&](int, const RouteElement& element) {
      add(element.m_part.m_idObject);
      for (const RouteElementEnd& end : element.m_ends)
        for (int i = 0; i < end.m_objects.GetSize(); ++i)
          add(end.m_objects[i].m_idObject);
    });
    ForEachValue(data.m_partLinks, [&](const KyrStringW&, const PartLinkRecord& link) { add(link.m_idTube); });
    // A flange joint's first flange is its element's part; the second and the other parts are
    // its record's alone.
    ForEachValue(data.m_flangeJoints, [&](int point, const FlangeJointRecord& flange) {
      const RouteElement* element = data.m_elements.Lookup(point);
      if (!element || !(element->m_part.m_idObject == flange.m_data.m_idFlange1))
        add(flange.m_data.m_idFlange1);
      add(flange.m_data.m_idFlange2);
      for (int i = 0; i < flange.m_data.m_ids1.GetSize(); ++i)
        add(flange.m_data.m_ids1[i]);
      for (int i = 0; i < flange.m_data.m_ids2.GetSize(); ++i)
        add(flange.m_data.m_ids2[i]);
    });
    for (int l = 0; l < data.m_ports.GetSize(); ++l)
      for (int i = 0; i < data.m_ports[l].m_end.m_objects.GetSize(); ++i)
        add(data.m_ports[l].m_end.m_objects[i].m_idObject);
    for (const std::u16string& id : Built())
      EXPECT_EQ(known.count(id), 1u) << Utf8(id);
    for (const std::u16string& id : known)
      EXPECT_EQ(known.count(id), 1u) << "listed twice: " << Utf8(id);
  }
  DWORD Header() { return m().GetHeader().m_dwFlags; }
  std::vector<std::u16string> Notices() {
    std::vector<std::u16string> texts;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyNotificator::addMessage")
        texts.push_back(call.args.at(0));
    return texts;
  }
  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> texts;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessage")
        texts.push_back(call.args.at(0));
    return texts;
  }

  bool tubeMade = false;
  std::set<std::u16string> templates;
};

} // namespace buildtest
