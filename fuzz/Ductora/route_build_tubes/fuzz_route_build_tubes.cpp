// The input is a route as the stored records may hold it: a pipeline byte (types 1, 4, 8, 9),
// a point count (2 to 12; the rest of its byte rounds every point to 0 to 4 decimals, as a plant
// file writes them, or leaves them as they stand), then per point its position as raw 8-byte doubles (any bit pattern)
// and, for the points between the ends, a fitting byte: none, an elbow (flag 0x800, element
// kind 4) or a flange joint (0x2000, kind 40) whose two ports take raw positions and directions
// and a segment byte each (which may name another segment or none), a joint of tubes (0x400)
// of a kind byte with a raw flare length, or an assembled bend (0x100) with or without
// sections. Every second point is joined back to an earlier one when a byte says so (rings and
// branches), by a line or by an arc of any sweep below a half turn. The tubes are built twice and every built one
// re-pathed. The builder must end; every part link names a tube of the document whose path holds only finite numbers, a
// second build makes no tube, and no tube is left without its part link; after every build and
// re-path, each path it stored and each point and segment of the route pass the store's test of
// the whole shape, and after every build the build is whole: every segment followed once by a
// recorded tube that follows its run, or named with why.

#include "../FuzzShape.h"
#include "DuctoraModule.h"
#include "PipeTools/PipeTools.h"
#include "RouteCmd/RouteBuildCheck.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrTolerance.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "../../FuzzBytes.h"

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_route_build_tubes {

namespace {

constexpr ULONGLONG kTube = 0x901;

using kyfuzz::Check;

kytyp::ParamImage Text(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_TEXT;
  image.text = text;
  return image;
}

kytyp::ParamImage Number(const char16_t* name, double value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_NUMBER;
  image.number = value;
  return image;
}

// What every input shares, made once: the module's globals and the host with the database's
// tube and straight-tube template. Each input has a document of its own.
void StartHost() {
  gModuleTol = KyGeTol(1e-4, 1e-4);
  gPartInfoCache = new PartInfoCache;
  gTubeTypeCache = new TubeTypeCache;
  kytyp::ResetHost();
  kytyp::AddDbFolder(u"Parts", u"Parts", 0);
  kytyp::DbElementImage element;
  element.id = kTube;
  element.folder = u"Parts";
  element.name = u"Tube";
  element.stamp = 1;
  kytyp::AddDbElement(element);
  kytyp::AddDbTable(kTube, 2);
  kytyp::SetDbTableColumns(kTube, {u"Dn", u"s"});
  kytyp::DbCell dn, s;
  dn.number = 10;
  s.number = 1;
  kytyp::AddDbTableRow(kTube, {dn, s});
  const std::vector<kytyp::ParamImage> straight = {Text(u"strTheName", u"Tube"), Text(u"strTheType", u"Tube"),
                                                   Text(u"strTheSubType", u"Round")};
  std::vector<kytyp::ParamImage> tube = straight;
  tube.push_back(Number(u"B", 10));
  tube.push_back(Number(u"s", 1));
  kytyp::AddBrowserNode(u"Tube", kytyp::DbIdFromBits(kTube), tube);
  std::vector<kytyp::ParamImage> templ = straight;
  kytyp::ParamImage end;
  end.name = u"pntEnd";
  end.type = KYRPARAM_POINT;
  kytyp::ParamImage direction;
  direction.name = u"vecEnd";
  direction.type = KYRPARAM_VECTOR;
  direction.vector[0] = -1;
  templ.push_back(end);
  templ.push_back(direction);
  kytyp::AddBrowserNode(u"Straight tube", kytyp::DbIdFromBits(kStraightTubeTemplateId), templ);
}

// An input's document, closed with what the input left in it when the input ends, after the
// plug-in's caches (which hold parts of it) are emptied, and the host's message list cleared;
// so every input starts alike.
struct InputDocument {
  InputDocument() {
    gPartInfoCache->RemoveAll();
    gTubeTypeCache->RemoveAll();
    id = kytyp::NewDocument(u"Model");
  }
  InputDocument(const InputDocument&) = delete;
  InputDocument& operator=(const InputDocument&) = delete;
  ~InputDocument() {
    gPartInfoCache->RemoveAll();
    gTubeTypeCache->RemoveAll();
    kytyp::CloseDocument(id);
    kytyp::ClearNotifications();
  }
  kyrWorkID id;
};

// A command with the pipeline's tube read.
std::unique_ptr<kyrCmdPiping> NewCommand(int type) {
  auto command = std::make_unique<kyrCmdPiping>();
  PipelineSettings& settings = TestFields(command).m_routeManager.GetPipelineSettings();
  FillJointDefaults(type, settings);
  settings.m_dDiameter = 10;
  settings.m_dWall = 1;
  settings.m_nDesign = 1;
  FittingCategory category;
  category.m_nId = 1;
  FittingEntry entry;
  entry.m_idReference = kytyp::DbIdFromBits(kTube);
  entry.m_nState = 1;
  category.m_entries.Add(entry);
  settings.m_categories.Add(category);
  command->FindTubeType(kytyp::DbIdFromBits(kTube));
  return command;
}

int DocumentObjects() { return static_cast<int>(kytyp::DocumentObjectIds().size()); }

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Every part link's tube is in the document with a finite path.
void CheckTubes(kyrCmdPiping& c) {
  TestFields(c).m_routeManager.GetFittingData().m_partLinks.ForEachAhead(
      [&](const KyrStringW&, const PartLinkRecord& link) {
        MObjPtr<IKyObject> object;
        Check(SUCCEEDED(gpKyObjManager->getObject(object, link.m_idTube)) && object);
        PipePartPtr part(static_cast<IKyObject*>(object));
        MObjPtr<CManipulationTools> tools;
        tools.Attach(new CManipulationTools(part));
        tools->SetupCoordinateSystem();
        if (SUCCEEDED(tools->LoadPath()))
          for (int i = 0; i < tools->m_points.GetSize(); ++i)
            Check(Finite(tools->m_points[i]));
      });
}

} // namespace

KY_FUZZ_INITIALIZE(fuzz_route_build_tubes) {
  StartHost();
  kyfuzz::ClearHostRecords();
  return 0;
}

KY_FUZZ_TEST_ONE_INPUT(fuzz_route_build_tubes, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kyfuzz::Bytes in{data, size};
  static const int kTypes[] = {1, 4, 8, 9};
  const int type = kTypes[in.Byte() % 4];
  const InputDocument document;
  std::unique_ptr<kyrCmdPiping> command = NewCommand(type);
  KyRouteManager& m = TestFields(command).m_routeManager;

  const uint8_t countByte = in.Byte();
  const int count = 2 + countByte % 11;
  // The rest of that byte: the points as they stand (0), or rounded to 0 to 4 decimals as a plant
  // file writes them (1 to 5).
  const int rounding = countByte / 11 % 6;
  const auto rounded = [rounding](double v) {
    if (rounding == 0 || !std::isfinite(v) || std::fabs(v) >= 1e15)
      return v;
    const double scale = std::pow(10.0, rounding - 1);
    return std::round(v * scale) / scale;
  };
  std::vector<int> points;
  std::vector<KyGePoint3d> positions;
  std::vector<int> segments;
  for (int i = 0; i < count; ++i) {
    KyRoutePoint point;
    const KyGePoint3d raw = in.RawPoint();
    positions.push_back(KyGePoint3d(rounded(raw.x), rounded(raw.y), rounded(raw.z)));
    point.m_geometry.setPoint(positions.back());
    if (!m.AddPoint(point))
      continue;
    points.push_back(point.m_nId);
    const size_t n = points.size();
    if (n < 2)
      continue;
    // Joined to the previous point, or (when the byte says so) to an earlier one, by a line or
    // (when another bit says so) by an arc of a sweep from 1 to 178 degrees in a plane through
    // the chord, its normal raw.
    const uint8_t join = in.Byte();
    const size_t from = (join & 0x80) ? join % (n - 1) : n - 2;
    KyRouteSegment segment;
    segment.m_nStart = points[from];
    segment.m_nEnd = point.m_nId;
    segment.m_geometry.setLine(positions[from], positions[n - 1]);
    if (join & 0x40) {
      const KyGePoint3d a = positions[from], b = positions[n - 1];
      const double sweep = (1 + in.Byte() % 178) * std::numbers::pi / 180.0;
      const KyGePoint3d raw = in.RawPoint();
      KyGeVector3d normal(raw.x, raw.y, raw.z);
      const KyGeVector3d chord = b - a;
      const KyGeVector3d side = normal.crossProduct(chord);
      const double half = chord.length() / 2.0;
      if (side.length() > 0.0 && normal.length() > 0.0 && half > 0.0) {
        const KyGePoint3d centre = a + chord / 2.0 + side.normal() * (half / std::tan(sweep / 2.0));
        const KyGeVector3d ref = (a - centre).normal();
        KyGeVector3d axis = ref.crossProduct((b - centre).normal()).normal();
        segment.m_geometry.setArc(KyGeCircArc3d(centre, axis, ref, (a - centre).length(), 0.0, sweep));
      }
    }
    if (m.AddSegment(segment))
      segments.push_back(segment.m_nId);
  }
  const auto segmentByte = [&](uint8_t b) {
    return segments.empty() || b == 0xFF ? -1 : segments[b % segments.size()];
  };
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    const uint8_t fitting = in.Byte() % 5;
    if (fitting == 0)
      continue;
    KyRoutePoint* point = m.FindPoint(points[i]);
    if (!point)
      continue;
    RouteElement element;
    element.m_part.m_nPoint = points[i];
    for (int port = 0; port < 2; ++port) {
      element.m_ends[port].m_position = in.RawPoint();
      const KyGePoint3d d = in.RawPoint();
      element.m_ends[port].m_direction = KyGeVector3d(d.x, d.y, d.z);
      element.m_ends[port].m_nValue = segmentByte(in.Byte());
      if (in.Byte() & 1) {
        WarningEntry attached;
        attached.m_idObject = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
        attached.m_nValue = 34;
        element.m_ends[port].m_objects.Add(attached);
      }
    }
    if (fitting == 1 || fitting == 2) {
      element.m_part.m_idObject = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
      element.m_part.m_nKind = fitting == 1 ? 4 : 40;
      point->m_dwFlags |= fitting == 1 ? 0x800 : 0x2000;
      if (fitting == 2) {
        FlangeJointRecord flange;
        flange.m_nPoint = points[i];
        flange.m_data.m_idFlange1 = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
        m.AddFlangeJoint(flange);
      }
    } else if (fitting == 3) {
      element.m_part.m_nKind = 39;
      point->m_dwFlags |= 0x400;
      TubeJointRecord joint;
      joint.m_nIds[0] = points[i];
      joint.m_nValue = 1 + in.Byte() % 5;
      joint.m_dValues[2] = in.Raw();
      m.AddTubeJoint(joint);
    } else {
      element.m_part.m_nKind = 38;
      point->m_dwFlags |= 0x100;
      AssembledBendRecord bend;
      bend.m_nIds[0] = points[i];
      if (in.Byte() & 1)
        bend.m_sections.Add(BendSectionRecord());
      m.AddAssembledBend(bend);
    }
    m.AddElement(element, true);
  }

  // After every build and re-path: each path it stored and each point and segment of the route
  // pass the store's test of the whole shape. After every build the build is whole
  // (CheckRouteBuild: every segment followed once by a tube that follows its run, or named in a
  // gap with why), as the build's own check found it. (A re-path lays a tube from the port of a
  // fitting wherever the port lies, as a fitting left off a moved route has it.)
  const auto act = [&](const std::function<void()>& action, bool build) {
    const fuzzshape::PathBlocks stored = fuzzshape::StoredPaths();
    action();
    fuzzshape::RequireSoundNewPaths(stored);
    fuzzshape::RequireSoundRoute(m);
    if (build) {
      Check(TestFields(command).m_buildFaults.empty());
      Check(CheckRouteBuild(m, TestFields(command).m_buildGaps).empty());
    }
  };
  const int before = DocumentObjects();
  act([&] { command->BuildTubes(); }, true);
  CheckTubes(*command);
  const int links = m.GetFittingData().m_partLinks.GetCount();
  const int objects = DocumentObjects();
  Check(objects == before + links);
  act([&] { command->BuildTubes(); }, true);
  Check(m.GetFittingData().m_partLinks.GetCount() == links);
  Check(DocumentObjects() == objects);
  std::vector<KyrStringW> keys;
  m.GetFittingData().m_partLinks.ForEachAhead(
      [&](const KyrStringW& key, const PartLinkRecord&) { keys.push_back(key); });
  for (const KyrStringW& key : keys)
    act([&] { command->BuildTubeRun(key); }, false);
  CheckTubes(*command);
  Check(DocumentObjects() == objects);
  command.reset();
  return 0;
}

} // namespace fuzz_route_build_tubes
