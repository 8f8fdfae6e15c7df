// The input is a pipeline and a small route with what a build leaves there: a type byte (1 to
// 10) and its option bytes (environment, nipple shape, design), a point count (2 to 8), then
// per point a position on a coarse grid and an element byte (none, or a kind among the
// fittings with ports, the virtual fitting and the built point fittings) whose ports take raw
// positions and directions, a segment byte (none or the point's first segment) and a tube byte;
// per route end a link byte (none, or a kind and a port index byte); up to two outside parts
// (flanged valve or not) with raw workplanes and port sizes, to which the route ends are linked
// anew; last a failure byte that makes one host step of a part's placement fail once. Every connection kind has a
// catalogue part. The parts before and after the tubes are placed twice, each placement leaving
// the route and what it stored passing the store's test of the whole shape. The placement must end; every object of the
// document is a fixture object or listed at exactly one port or end link, and every listed part exists.

#include "DuctoraModule.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrTolerance.h>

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
namespace fuzz_route_connection_parts {

namespace {

using kyfuzz::Check;

constexpr int kConnectionKinds[] = {7, 8, 12, 17, 18, 19, 20, 21, 22, 31, 32, 33, 34, 35, 36, 37};
constexpr int kElementKinds[] = {0, 2, 3, 4, 5, 6, 25, 26, 27, 28, 29, 30, 38, 39, 40};
constexpr int kLinkKinds[] = {0, 2, 4, 6, 26, 40, 7, 35};
const char* const kFailures[] = {"IKyPartObject::LoadData", "IKyPartObject::getParameters",
                                 "IKyObjManager::updateObject", "IKyPartObject::setPartReferences"};

std::u16string Key(const kyrWorkID& id) {
  const auto* p = reinterpret_cast<const char16_t*>(&id.id);
  return std::u16string(p, p + sizeof(id.id) / sizeof(char16_t));
}

std::vector<std::u16string> DocumentIds() {
  std::vector<std::u16string> ids;
  for (const kyrWorkID& id : kytyp::DocumentObjectIds())
    ids.push_back(Key(id));
  return ids;
}

void AddListed(const RouteElementPort& port, std::multiset<std::u16string>& listed) {
  for (int i = 0; i < port.m_objects.GetSize(); ++i)
    listed.insert(Key(port.m_objects[i].m_idObject));
}

// Every new object is listed once; every listed part exists.
void CheckRecorded(kyrCmdPiping& c, const std::set<std::u16string>& fixture) {
  std::multiset<std::u16string> listed;
  TestFields(c).m_routeManager.GetFittingData().m_elements.ForEachAhead([&](int, const RouteElement& element) {
    for (const RouteElementEnd& end : element.m_ends)
      AddListed(end, listed);
  });
  const auto& links = TestFields(c).m_routeManager.GetFittingData().m_ports;
  for (int i = 0; i < links.GetSize(); ++i)
    AddListed(links[i].m_end, listed);
  const std::vector<std::u16string> ids = DocumentIds();
  const std::set<std::u16string> present(ids.begin(), ids.end());
  for (const std::u16string& id : listed) {
    Check(listed.count(id) == 1);
    Check(present.count(id) == 1);
  }
  for (const std::u16string& id : ids)
    Check(fixture.count(id) == 1 || listed.count(id) == 1);
}

// The database's part of each connection kind, an element with a one-row table.
ULONGLONG PartId(int kind) { return 0x7000 + static_cast<ULONGLONG>(kind); }

// What every input shares, made once: the module's globals and the host with the database's
// parts. Each input has a document of its own.
void StartHost() {
  gModuleTol = KyGeTol(1e-4, 1e-4);
  gPartInfoCache = new PartInfoCache;
  gTubeTypeCache = new TubeTypeCache;
  kytyp::ResetHost();
  kytyp::AddDbFolder(u"Parts", u"Parts", 0);
  for (int kind : kConnectionKinds) {
    const ULONGLONG id = PartId(kind);
    kytyp::DbElementImage element;
    element.id = id;
    element.folder = u"Parts";
    element.name = u"Part " + std::u16string(1, char16_t(u'A' + kind % 26));
    element.stamp = 1;
    kytyp::AddDbElement(element);
    kytyp::AddDbTable(id, 1);
    kytyp::SetDbTableColumns(id, {u"x"});
    kytyp::DbCell cell;
    cell.number = 1;
    kytyp::AddDbTableRow(id, {cell});
    kytyp::ParamImage param;
    param.name = u"x";
    param.type = KYRPARAM_NUMBER;
    param.number = 1;
    kytyp::AddBrowserNode(element.name, kytyp::DbIdFromBits(id), {param});
  }
}

// An input's document, closed with what the input left in it when the input ends, after the
// plug-in's caches (which hold parts of it) are emptied, the host's message list cleared and
// the failure switch of the input turned off; so every input starts alike.
struct InputDocument {
  InputDocument() {
    gPartInfoCache->RemoveAll();
    gTubeTypeCache->RemoveAll();
    id = kytyp::NewDocument(u"Model");
  }
  InputDocument(const InputDocument&) = delete;
  InputDocument& operator=(const InputDocument&) = delete;
  ~InputDocument() {
    if (failure)
      kytyp::FailCall(failure, 0, S_OK);
    gPartInfoCache->RemoveAll();
    gTubeTypeCache->RemoveAll();
    kytyp::CloseDocument(id);
    kytyp::ClearNotifications();
  }
  kyrWorkID id;
  const char* failure = nullptr;
};

} // namespace

KY_FUZZ_INITIALIZE(fuzz_route_connection_parts) {
  StartHost();
  kyfuzz::ClearHostRecords();
  return 0;
}

KY_FUZZ_TEST_ONE_INPUT(fuzz_route_connection_parts, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kyfuzz::Bytes in{data, size};
  InputDocument document;

  auto command = std::make_unique<kyrCmdPiping>();
  kyrCmdPiping& c = *command;
  KyRouteManager& m = TestFields(c).m_routeManager;
  PipelineSettings& settings = m.GetPipelineSettings();
  FillJointDefaults(1 + in.Byte() % 10, settings);
  settings.m_nEnvironment = in.Byte() % 3;
  settings.m_nNippleShape = in.Byte() % 3;
  settings.m_nDesign = in.Byte() % 3;
  settings.m_dDiameter = 10;
  settings.m_dWall = 1;

  for (int kind : kConnectionKinds) {
    c.FindPartInfo(kytyp::DbIdFromBits(PartId(kind)), kind, false);
    FittingCategory category;
    category.m_nId = kind;
    FittingEntry entry;
    entry.m_idReference = kytyp::DbIdFromBits(PartId(kind));
    entry.m_nState = 1;
    category.m_entries.Add(entry);
    settings.m_categories.Add(category);
  }

  unsigned made = 0;
  auto part = [&]() {
    const kyrWorkID id(GUID{0x0F0220u + ++made, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}});
    return kytyp::AddHostObject(id, CLSID_KyPartObject, {});
  };

  const int count = 2 + in.Byte() % 7;
  std::vector<int> points;
  int lastSegment = -1;
  for (int i = 0; i < count; ++i) {
    KyRoutePoint point;
    point.m_geometry.setPoint(KyGePoint3d(100.0 * (in.Byte() % 16), 100.0 * (in.Byte() % 16), 0.0));
    if (!m.AddPoint(point))
      continue;
    if (!points.empty()) {
      KyRouteSegment segment;
      KyGePoint3d a, b;
      m.FindPoint(points.back())->m_geometry.getPoint(a);
      point.m_geometry.getPoint(b);
      segment.m_geometry.setLine(a, b);
      segment.m_nStart = points.back();
      segment.m_nEnd = point.m_nId;
      if (m.AddSegment(segment))
        lastSegment = segment.m_nId;
    }
    points.push_back(point.m_nId);
    const int kind = kElementKinds[in.Byte() % (sizeof kElementKinds / sizeof kElementKinds[0])];
    if (kind == 0)
      continue;
    RouteElement element;
    element.m_part.m_idObject = part();
    element.m_part.m_nKind = kind;
    element.m_part.m_nPoint = point.m_nId;
    for (RouteElementEnd& end : element.m_ends) {
      end.m_position = in.RawPoint();
      end.m_direction = KyGeVector3d(in.Raw(), in.Raw(), in.Raw());
      end.m_nValue = in.Byte() % 2 ? lastSegment : -1;
      if (in.Byte() % 2)
        end.m_idObject = part();
    }
    m.AddElement(element, true);
    PartRecord record = element.m_part;
    m.AddPartRecord(record);
  }
  for (int end : {points.front(), points.back()}) {
    const int kind = kLinkKinds[in.Byte() % (sizeof kLinkKinds / sizeof kLinkKinds[0])];
    if (kind == 0)
      continue;
    RouteEndLink link;
    link.m_idPart = part();
    link.m_nKind = kind;
    link.m_nPoint = end;
    link.m_nPort = static_cast<int>(in.Byte() % 6) - 1;
    link.m_end.m_position = in.RawPoint();
    link.m_end.m_direction = KyGeVector3d(in.Raw(), in.Raw(), in.Raw());
    if (in.Byte() % 2)
      link.m_end.m_idObject = part();
    m.GetFittingData().m_ports.Add(link);
  }
  // Outside parts near the route: flanged valves (or other parts) with raw workplanes and port
  // sizes; the route ends are linked to them again, the links above taken as the old ones.
  const int valves = in.Byte() % 3;
  for (int v = 0; v < valves; ++v) {
    std::vector<kytyp::ParamImage> params;
    kytyp::ParamImage subType;
    subType.name = u"strTheSubType";
    subType.type = KYRPARAM_TEXT;
    subType.text = in.Byte() % 2 ? u"vaPipeFlange" : u"vaValve";
    params.push_back(subType);
    for (const char16_t* name : {u"WP1", u"WP2"}) {
      if (in.Byte() % 4 == 0)
        continue;
      kytyp::ParamImage plane;
      plane.name = name;
      plane.type = KYRPARAM_POINT_DIRECTION;
      const KyGePoint3d at = in.Byte() % 2 ? in.RawPoint() : KyGePoint3d(100.0 * (in.Byte() % 16), 0.0, 0.0);
      plane.point[0] = at.x, plane.point[1] = at.y, plane.point[2] = at.z;
      for (double& d : plane.vector)
        d = static_cast<double>(static_cast<int>(in.Byte() % 3) - 1);
      params.push_back(plane);
    }
    for (const char16_t* name : {u"rDnE2", u"Dtr2", u"dn", u"rdE2", u"rS2"}) {
      if (in.Byte() % 2 == 0)
        continue;
      kytyp::ParamImage size;
      size.name = name;
      size.type = KYRPARAM_NUMBER;
      size.number = in.Byte() % 2 ? in.Raw() : 10.0;
      params.push_back(size);
    }
    const kyrWorkID id(GUID{0x0F0A00u + static_cast<unsigned>(v), 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}});
    kytyp::AddHostObject(id, CLSID_KyPartObject, params);
  }
  Check(c.ConnectRouteEnds());
  {
    std::set<std::u16string> own;
    PartRecordArray records;
    m.GetAllPartRecords(records);
    for (int i = 0; i < records.GetSize(); ++i)
      own.insert(Key(records[i].m_idObject));
    const auto& links = m.GetFittingData().m_ports;
    for (int i = 0; i < links.GetSize(); ++i) {
      Check(own.count(Key(links[i].m_idPart)) == 0);
      Check(links[i].m_nPort >= 0 && links[i].m_nPort < 4);
    }
  }

  const uint8_t failure = in.Byte();
  if (failure % 5 != 4) {
    document.failure = kFailures[failure % 5];
    kytyp::FailCall(document.failure, 1 + failure / 5 % 8, E_FAIL);
  }

  const std::vector<std::u16string> before = DocumentIds();
  const std::set<std::u16string> fixture(before.begin(), before.end());
  // After every placement each path it stored and each point and segment of the route pass the
  // store's test of the whole shape.
  const auto place = [&](bool beforeTubes) {
    const fuzzshape::PathBlocks stored = fuzzshape::StoredPaths();
    if (beforeTubes)
      c.PlaceJointPartsBeforeTubes();
    else
      c.PlaceJointPartsAfterTubes();
    CheckRecorded(c, fixture);
    fuzzshape::RequireSoundNewPaths(stored);
    fuzzshape::RequireSoundRoute(m);
  };
  for (int pass = 0; pass < 2; ++pass) {
    place(true);
    place(false);
  }
  command.reset();
  return 0;
}

} // namespace fuzz_route_connection_parts
