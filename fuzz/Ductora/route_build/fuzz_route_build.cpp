// The input is a small route and what is done to it: a pipeline byte (types 1, 4, 8, 9), an
// options byte (the length check on, with a maximal pipe length from the next byte, or raw
// when a bit says so), a point count (2 to 24), then per point its position (three signed
// bytes times 100, or raw 8-byte doubles when the point's first byte says so) and a byte that
// joins it to the previous point or to an earlier one (rings and branches). The route is built
// whole; then per edit byte: a point moved with the lines that meet it (and built again), the fitting at a point
// erased, turned or edited, the tubes erased, a build again, the fittings suppressed; at the end everything is erased.
// After each step every object the build left in the document is known to the route and none twice, and each path
// stored and each point and segment of the route pass the store's test of the whole shape; after each build the
// build is whole (every segment followed once by a tube that follows its run, or named); erase all leaves none.
//
// The routes are kept to what an input does in well under libFuzzer's timeout in the fuzz build
// (sanitizers, the slowest build the checks run): with the length check on, a route that the
// limit would cut into more than kMostTubes tubes gets the limit that cuts it into that many
// (see KeepTubesFew), unless it is cut so finely that the product refuses it for its cost.

#include "DuctoraModule.h"
#include "PipeTools/PipeTools.h"
#include "RouteCmd/RouteBuildCheck.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteObj/RouteManagerUtil.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrTolerance.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../FuzzBytes.h"

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_route_build {

namespace {

constexpr ULONGLONG kTube = 0x901;
constexpr ULONGLONG kElbow = 0x41;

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

kytyp::ParamImage Plane(const char16_t* name, double x, double y, double dx, double dy) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_POINT_DIRECTION;
  image.point[0] = x, image.point[1] = y;
  image.vector[0] = dx, image.vector[1] = dy;
  return image;
}

void AddEntry(PipelineSettings& settings, int kind, ULONGLONG key) {
  FittingCategory category;
  category.m_nId = kind;
  FittingEntry entry;
  entry.m_idReference = kytyp::DbIdFromBits(key);
  entry.m_nState = 1;
  category.m_entries.Add(entry);
  settings.m_categories.Add(category);
}

// What every input shares, made once: the module's globals and the host with the database's
// tube, straight-tube template and elbow. Each input has a document of its own.
void StartHost() {
  gModuleTol = KyGeTol(1e-4, 1e-4);
  gPartInfoCache = new PartInfoCache;
  gTubeTypeCache = new TubeTypeCache;
  kytyp::ResetHost();
  kytyp::Set3dSiteAvailable(true);
  kytyp::SetFixedPartParams({u"rDnE1", u"rDnE2"});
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
  end.point[0] = 100;
  kytyp::ParamImage direction;
  direction.name = u"vecEnd";
  direction.type = KYRPARAM_VECTOR;
  direction.vector[0] = -1;
  templ.push_back(end);
  templ.push_back(direction);
  kytyp::AddBrowserNode(u"Straight tube", kytyp::DbIdFromBits(kStraightTubeTemplateId), templ);
  element.id = kElbow;
  element.name = u"Elbow";
  kytyp::AddDbElement(element);
  kytyp::AddDbTable(kElbow, 1);
  kytyp::SetDbTableColumns(kElbow, {u"x"});
  kytyp::DbCell x;
  x.number = 1;
  kytyp::AddDbTableRow(kElbow, {x});
  kytyp::AddBrowserNode(
      u"Elbow", kytyp::DbIdFromBits(kElbow),
      {Plane(u"WP1", 40, 0, 1, 0), Plane(u"WP2", 0, 40, 0, 1), Number(u"rDnE1", 10), Number(u"rDnE2", 10)});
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

// A command with the pipeline's tube and elbow read.
std::unique_ptr<kyrCmdPiping> NewCommand(int type) {
  auto command = std::make_unique<kyrCmdPiping>();
  PipelineSettings& settings = TestFields(command).m_routeManager.GetPipelineSettings();
  FillJointDefaults(type, settings);
  settings.m_elementKinds.RemoveAll();
  for (int kind = 1; kind <= 41; ++kind)
    settings.m_elementKinds.Add(kind);
  settings.m_dDiameter = 10;
  settings.m_dWall = 1;
  settings.m_nDesign = 1;
  AddEntry(settings, 1, kTube);
  AddEntry(settings, 4, kElbow);
  command->FindTubeType(kytyp::DbIdFromBits(kTube));
  command->FindPartInfo(kytyp::DbIdFromBits(kElbow), 4, false);
  return command;
}

// The length check makes a pass over the route for each cut and a tube for each piece: a route
// of metres with a limit of 50 mm (1 275 cuts, 660 passes), which the product's cost cap lets
// through as it does in a second in the plain build, takes 10 to 30 s in the fuzz build. So the
// target cuts no route into more than kMostTubes tubes (well under a second there); a route that
// would be cut more than kSurelyRefused times stays as it is, so the product's refusal of a
// route too costly to cut is still reached (its count stops at the cap, cheaply).
constexpr double kMostTubes = 128;
constexpr double kSurelyRefused = 1e7;

// The route's length along its segments' chords (an arc's length is at most a few per cent more
// for the bends a build makes).
double RouteLength(const KyRouteManager& m) {
  double length = 0.0;
  m.ForEachStoredSegmentById([&](int, const KyRouteSegment& segment) {
    const KyRoutePoint* a = m.FindPoint(segment.m_nStart);
    const KyRoutePoint* b = m.FindPoint(segment.m_nEnd);
    KyGePoint3d from, to;
    if (a && b && a->m_geometry.getPoint(from) && b->m_geometry.getPoint(to))
      length += from.distanceTo(to);
  });
  return length;
}

void KeepTubesFew(KyRouteManager& m) {
  if (!(m.GetHeader().m_dwFlags & 0x1000))
    return;
  double& limit = m.GetPipelineSettings().m_dMaxPipeLength;
  const double tubes = RouteLength(m) / limit;
  if (std::isfinite(tubes) && tubes > kMostTubes && tubes < kSurelyRefused)
    limit *= tubes / kMostTubes;
}

// An object id as a key of the sets below.
std::string Key(const kyrWorkID& id) {
  const auto* bytes = reinterpret_cast<const char*>(&id.id);
  return std::string(bytes, bytes + sizeof(id.id));
}

std::vector<std::string> DocumentIds() {
  std::vector<std::string> ids;
  for (const kyrWorkID& id : kytyp::DocumentObjectIds())
    ids.push_back(Key(id));
  return ids;
}

// Every object of the document besides the templates is known to the route, none twice.
void CheckKnownOnce(kyrCmdPiping& c, const std::set<std::string>& templates) {
  std::multiset<std::string> known;
  auto add = [&](const kyrWorkID& id) {
    if (!kyrIsNullWorkID(id))
      known.insert(Key(id));
  };
  const RouteFittingData& data = TestFields(c).m_routeManager.GetFittingData();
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
  for (const std::string& id : known)
    Check(known.count(id) == 1);
  for (const std::string& id : DocumentIds())
    Check(templates.count(id) || known.count(id) == 1);
}

} // namespace

KY_FUZZ_INITIALIZE(fuzz_route_build) {
  StartHost();
  kyfuzz::ClearHostRecords();
  return 0;
}

KY_FUZZ_TEST_ONE_INPUT(fuzz_route_build, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kyfuzz::Bytes in{data, size};
  static const int kTypes[] = {1, 4, 8, 9};
  const int type = kTypes[in.Byte() % 4];
  const InputDocument document;
  std::unique_ptr<kyrCmdPiping> command = NewCommand(type);
  KyRouteManager& m = TestFields(command).m_routeManager;
  std::set<std::string> templates;
  for (const std::string& id : DocumentIds())
    templates.insert(id);

  const uint8_t options = in.Byte();
  if (options & 1) {
    m.GetHeader().m_dwFlags |= 0x1000;
    m.GetPipelineSettings().m_dMaxPipeLength = (options & 2) ? in.Raw() : 50.0 * in.Byte();
  }

  const int count = 2 + in.Byte() % 23;
  std::vector<int> points;
  std::vector<KyGePoint3d> positions;
  for (int i = 0; i < count; ++i) {
    const uint8_t form = in.Byte();
    KyGePoint3d at;
    if (form == 0xFF) {
      at = in.RawPoint();
    } else {
      at.x = 100.0 * static_cast<int8_t>(in.Byte());
      at.y = 100.0 * static_cast<int8_t>(in.Byte());
      at.z = 100.0 * static_cast<int8_t>(in.Byte());
    }
    KyRoutePoint point;
    point.m_geometry.setPoint(at);
    if (!m.AddPoint(point))
      continue;
    points.push_back(point.m_nId);
    positions.push_back(at);
    const size_t n = points.size();
    if (n < 2)
      continue;
    const uint8_t join = in.Byte();
    const size_t from = (join & 0x80) ? join % (n - 1) : n - 2;
    KyRouteSegment segment;
    segment.m_nStart = points[from];
    segment.m_nEnd = point.m_nId;
    segment.m_geometry.setLine(positions[from], positions[n - 1]);
    m.AddSegment(segment);
  }

  // After the build and every edit, each path stored and each point and segment of the route
  // pass the store's test of the whole shape. After every build of a route its tubes follow,
  // the build is whole (CheckRouteBuild: every segment followed once or named with why), and the
  // build's own check found nothing more; unless a point was moved in place under tubes built
  // before (the route's edits re-path them; this target does not), which the build names.
  fuzzshape::PathBlocks stored = fuzzshape::StoredPaths();
  bool movedUnderTubes = false;
  const auto requireWholeBuild = [&] {
    if (movedUnderTubes)
      return;
    Check(TestFields(command).m_buildFaults.empty());
    Check(CheckRouteBuild(m, TestFields(command).m_buildGaps).empty());
  };
  KeepTubesFew(m);
  command->BuildAll();
  requireWholeBuild();
  CheckKnownOnce(*command, templates);
  fuzzshape::RequireSoundNewPaths(stored);
  fuzzshape::RequireSoundRoute(m);
  for (int edits = in.Byte() % 8; edits > 0; --edits) {
    stored = fuzzshape::StoredPaths();
    const uint8_t what = in.Byte();
    const int pointId = points.empty() ? -1 : points[in.Byte() % points.size()];
    TestFields(command).m_nSelectedPoint = pointId;
    TestFields(command).m_selectedFitting = PartRecord();
    RouteElement element;
    if ((what & 0x80) && m.GetElement(pointId, element, true))
      TestFields(command).m_selectedFitting = element.m_part;
    switch (what % 7) {
    case 0: {
      // The point moves with the lines that meet it, as the route's edits move a point: a
      // segment ends where its points are. A point at a bend, or a move that would leave a line
      // of no length, stays.
      KyRoutePoint point;
      KyRouteSegmentArray attached;
      if (m.GetPointWithSegments(pointId, point, attached)) {
        KyGePoint3d at;
        point.m_geometry.getPoint(at);
        at.x += 100.0 * static_cast<int8_t>(in.Byte());
        bool movable = true;
        for (int i = 0; i < attached.GetSize() && movable; ++i) {
          KyGePoint3d a, b;
          movable = attached[i].m_geometry.getLine(a, b);
          if (attached[i].m_nStart == pointId)
            a = at;
          if (attached[i].m_nEnd == pointId)
            b = at;
          attached[i].m_geometry.setLine(a, b);
          movable = movable && a.distanceTo(b) > 1e-3;
        }
        point.m_geometry.setPoint(at);
        if (movable && m.SetPoint(pointId, point)) {
          for (int i = 0; i < attached.GetSize(); ++i)
            Check(m.SetSegment(attached[i].m_nId, attached[i]));
          movedUnderTubes = movedUnderTubes || m.GetFittingData().m_partLinks.GetCount() > 0;
        }
      }
      KeepTubesFew(m);
      command->BuildAll();
      requireWholeBuild();
      break;
    }
    case 1: command->EraseSelectedPointFitting(what & 0x40); break;
    case 2: command->ChangeFittingPlacement(); break;
    case 3: command->EditPointFittingParameters(); break;
    case 4:
      command->EraseAllTubes();
      movedUnderTubes = movedUnderTubes && m.GetFittingData().m_partLinks.GetCount() > 0;
      break;
    case 5:
      command->BuildAll();
      requireWholeBuild();
      break;
    default: command->ReleaseBuiltState(what & 0x40); break;
    }
    CheckKnownOnce(*command, templates);
    fuzzshape::RequireSoundNewPaths(stored);
    fuzzshape::RequireSoundRoute(m);
  }
  Check(command->EraseAllFittings(true));
  CheckKnownOnce(*command, templates);
  for (const std::string& id : DocumentIds())
    Check(templates.count(id) == 1);
  command.reset();
  return 0;
}

} // namespace fuzz_route_build
