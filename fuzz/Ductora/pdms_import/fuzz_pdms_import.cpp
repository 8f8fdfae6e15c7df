// The input is the bytes of a PDMS XML file. Importing it either refuses the file or reads
// branches whose parts, nodes, sizes and axes are all finite numbers; each branch's geometry,
// added to a fresh route manager, stores only finite points, lines and arcs that pass the
// store's test of the whole shape (with the route's base, each segment ending at its points).
// Nothing read lies beyond the drawing's reach, and no tube or bend is of sizes no pipe may have.
// Then the branches are built as the command builds them, on a catalogue with the weld joint's
// tube type, tee and bend: each build's own check of the whole found nothing it did not name, and
// every route stored reads back with its tubes following their runs, no segment followed twice.
// Nothing outside the file is ever asked for.

#include "DuctoraModule.h"
#include "PipeSettings.h"
#include "PipeTools/PipeGeometry.h"
#include "RouteCmd/RouteBuildCheck.h"
#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteDlg/PdmsImport.h"
#include "RouteObj/PipelineCommander.h"
#include "RouteObj/RouteEntity.h"
#include "RouteObj/RouteManager.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrStream.h>
#include <bit>

#include <msxml2.h>
#include <objbase.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pdms_import {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const KyGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every point and segment the manager stores (in its own coordinates) is finite.
void CheckStoredGeometry(const KyRouteManager& manager, int segments) {
  // Every point and segment of the route passes the store's test of the whole shape.
  fuzzshape::RequireSoundRoute(manager);
  Check(manager.GetSegmentCount() == segments);
  for (int id = 0; id < manager.GetIdCounter(); ++id) {
    if (const KyRoutePoint* point = manager.FindPoint(id)) {
      KyGePoint3d at;
      Check(point->m_geometry.getPoint(at) && Finite(at));
    }
    if (const KyRouteSegment* segment = manager.FindSegment(id)) {
      KyGePoint3d a, b;
      KyGeCircArc3d arc;
      if (segment->m_geometry.getLine(a, b))
        Check(Finite(a) && Finite(b));
      else
        Check(segment->m_geometry.getArc(arc) && Finite(arc.center()) && Finite(arc.normal()) && Finite(arc.refVec()) &&
              std::isfinite(arc.radius()) && arc.radius() > 0.0 && std::isfinite(arc.endAng()) && arc.endAng() > 0.0);
    }
  }
}

// The weld joint's tube type, tee and bend under the ids the import chooses, the tube type's
// size table and part, and the straight-tube template: what a catalogue the import builds from
// holds.
constexpr unsigned long long kWeldTube = 0x52315BBAD8F3CE21ull;
constexpr unsigned long long kWeldTee = 0x486FB624B7B2817Dull;
constexpr unsigned long long kWeldBend = 0x4EDF451ACF6A545Aull;

kytyp::ParamImage Param(const char16_t* name, int type, double a = 0, double b = 0, double c = 0,
                        const char16_t* text = u"") {
  kytyp::ParamImage image;
  image.name = name;
  image.type = type;
  image.number = a;
  image.point[0] = image.vector[0] = a;
  image.point[1] = image.vector[1] = b;
  image.point[2] = image.vector[2] = c;
  image.text = text;
  return image;
}

void StartHost() {
  gModuleTol = KyGeTol(1e-4, 1e-4);
  kytyp::ResetHost();
  InitPipeSettings();
  gPartInfoCache = new PartInfoCache;
  gTubeTypeCache = new TubeTypeCache;
  InstallRoutingCommand(true);
  kytyp::Set3dSiteAvailable(true);
  const auto folder = [](const std::u16string& path, const std::u16string& caption, int value) {
    Check(kytyp::AddDbFolder(path, caption, value));
  };
  const auto element = [](const std::u16string& where, unsigned long long id, const std::u16string& name) {
    kytyp::DbElementImage image;
    image.id = id;
    image.folder = where;
    image.name = name;
    image.stamp = 1;
    Check(kytyp::AddDbElement(image));
  };
  const std::u16string weld = u"KYR System/Pipe_Route_Fittings_References/4";
  folder(u"KYR System", u"KYR System", 0);
  folder(u"KYR System/Pipe_Route_Fittings_References", u"Pipe route fittings", 0);
  folder(weld, u"Weld joint", 4);
  folder(weld + u"/1", u"Tubes", 0);
  element(weld + u"/1", kWeldTube, u"Weld tube 57/3");
  folder(weld + u"/3", u"T-joints", 0);
  element(weld + u"/3", kWeldTee, u"Weld tee 57");
  folder(weld + u"/26", u"Bends", 0);
  element(weld + u"/26", kWeldBend, u"Weld bend 57/90");
  Check(kytyp::AddDbTable(kWeldTube, 2));
  Check(kytyp::SetDbTableColumns(kWeldTube, {u"Dn", u"s"}));
  kytyp::DbCell dn, s;
  dn.number = 57;
  s.number = 3;
  Check(kytyp::AddDbTableRow(kWeldTube, {dn, s}));
  const std::vector<kytyp::ParamImage> names = {Param(u"strTheName", KYRPARAM_TEXT, 0, 0, 0, u"Tube"),
                                                Param(u"strTheType", KYRPARAM_TEXT, 0, 0, 0, u"Tube"),
                                                Param(u"strTheSubType", KYRPARAM_TEXT, 0, 0, 0, u"Round")};
  std::vector<kytyp::ParamImage> tube = names;
  tube.push_back(Param(u"B", KYRPARAM_NUMBER, 57));
  tube.push_back(Param(u"s", KYRPARAM_NUMBER, 3));
  kytyp::AddBrowserNode(u"Weld tube 57/3", kytyp::DbIdFromBits(kWeldTube), tube);
  std::vector<kytyp::ParamImage> straight = names;
  straight.push_back(Param(u"pntEnd", KYRPARAM_POINT, 100, 0, 0));
  straight.push_back(Param(u"vecEnd", KYRPARAM_VECTOR, -1, 0, 0));
  kytyp::AddBrowserNode(u"Straight tube", kytyp::DbIdFromBits(kStraightTubeTemplateId), straight);
}

// The route entities the build stored, each read back into a manager of its own.
std::vector<std::unique_ptr<KyRouteManager>> StoredRoutes() {
  std::vector<std::unique_ptr<KyRouteManager>> routes;
  ObjectQuery query;
  query.m_classIds.Add(CLSID_KyRouteEntity);
  kyrWorkIDArray ids;
  Check(SUCCEEDED(gpKyObjManager->queryObjects(query, ids)));
  using Getter = HRESULT (IKyRouteEntity::*)(RouteStreamHolder&);
  using Reader = HRESULT (KyRouteManager::*)(IKyrStream*);
  // Header, geometry, settings, extra, fittings: the readers' order.
  const Getter getters[5] = {&IKyRouteEntity::getHeaderStream, &IKyRouteEntity::getGeometryStream,
                             &IKyRouteEntity::getSettingsStream, &IKyRouteEntity::getExtraStream,
                             &IKyRouteEntity::getFittingsStream};
  const Reader readers[5] = {&KyRouteManager::ReadHeader, &KyRouteManager::ReadGeometry,
                             &KyRouteManager::ReadPipelineSettings, &KyRouteManager::ReadExtra,
                             &KyRouteManager::ReadFittings};
  for (int i = 0; i < ids.GetSize(); ++i) {
    IKyObject* object = nullptr;
    Check(SUCCEEDED(gpKyObjManager->getObject(&object, ids[i])) && object);
    void* found = nullptr;
    object->QueryInterface(IID_IKyRouteEntity, &found);
    object->Release();
    IKyRouteEntity* entity = static_cast<IKyRouteEntity*>(found);
    Check(entity != nullptr);
    auto route = std::make_unique<KyRouteManager>();
    for (int n = 0; n < 5; ++n) {
      RouteStreamHolder stream;
      Check((entity->*getters[n])(stream) == S_OK && (route.get()->*readers[n])(stream) == S_OK);
    }
    entity->Release();
    routes.push_back(std::move(route));
  }
  return routes;
}

std::string FilePath() {
  static const std::string path = "/tmp/fuzz-pdms-import-" + std::to_string(::getpid()) + ".xml";
  return path;
}

} // namespace

KY_FUZZ_INITIALIZE(fuzz_pdms_import) {
  StartHost();
  kyfuzz::ClearHostRecords();
  return 0;
}

KY_FUZZ_TEST_ONE_INPUT(fuzz_pdms_import, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static const bool comReady = (CoInitialize(nullptr), true);
  (void)comReady;
  // Each input has a document of its own, closed with what the build left in it; the plug-in's
  // caches (which hold parts of it) are emptied first.
  struct InputDocument {
    InputDocument() {
      gPartInfoCache->RemoveAll();
      gTubeTypeCache->RemoveAll();
      id = kytyp::NewDocument(u"Model");
      gpKyObjManager->registerClass(CLSID_KyRouteEntity, CreateRouteEntity, u"Route", 62, u"RouteEntity", 0);
      gpKyObjManager->registerClass(CLSID_KyPipelineCommander, CreatePipelineCommander, nullptr, -1, nullptr, 0);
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
  } document;
  const std::string name = FilePath();
  FILE* file = std::fopen(name.c_str(), "wb");
  Check(file != nullptr);
  Check(std::fwrite(data, 1, size, file) == size);
  std::fclose(file);

  CKyPDMSTool tool;
  Check(tool.m_hrCreate == S_OK);
  tool.m_strFile = std::u16string(name.begin(), name.end()).c_str();
  const int result = tool.Import();
  std::remove(name.c_str());
  Check(result == 1 || result == E_FAIL);
  if (result != 1)
    Check(tool.m_branches.empty() && !tool.ImportMessage(result).IsEmpty());

  for (PdmsBranch& branch : tool.m_branches) {
    size_t references = 0;
    for (const PdmsNode& node : branch.m_nodes) {
      Check(Finite(node.m_position) && !node.m_references.empty());
      references += node.m_references.size();
    }
    size_t parts = 0;
    for (int kind = 1; kind <= 7; ++kind)
      for (size_t i = 0; i < branch.ElementCount(kind); ++i) {
        const PdmsElement& part = branch.Element(kind, i);
        Check(part.m_nKind == kind && Finite(part.m_start) && Finite(part.m_end));
        // Nothing read lies beyond the drawing's reach, and every tube and bend is of sizes a pipe
        // may have: the import names the others and leaves them out.
        Check(WithinDrawingReach(part.m_start) && WithinDrawingReach(part.m_end));
        const double* values[7] = {};
        const int count = PdmsElementValues(part, values);
        for (int v = 0; v < count; ++v)
          Check(std::isfinite(*values[v]));
        if (kind == PDMS_TUBE)
          Check(PipeSizesSound(*values[0], *values[1]));
        if (kind == PDMS_BEND)
          Check(PipeSizesSound(*values[3], *values[4]) &&
                WithinDrawingReach(static_cast<const PdmsBend&>(part).m_corner));
        ++parts;
      }
    Check(references == 2 * parts);
    double diameter = -1.0;
    double wall = -1.0;
    tool.GetBranchTubeSize(branch, diameter, wall);
    Check(std::isfinite(diameter) && diameter >= 0.0 && std::isfinite(wall) && wall >= 0.0);
    const PdmsAxes axes = tool.ComputeBranchAxes(branch);
    Check(Finite(axes.m_origin) && Finite(axes.m_x) && Finite(axes.m_y) && Finite(axes.m_z));
    Check(std::fabs(axes.m_x.length() - 1.0) < 1e-9 && std::fabs(axes.m_y.length() - 1.0) < 1e-9);
    Check(std::fabs(axes.m_x.dotProduct(axes.m_y)) < 1e-9);

    KyRouteManager manager;
    // Every point read lies within the reach: so does the base made of them.
    Check(manager.SetBaseCoordinateSystem(axes.m_origin, axes.m_x, axes.m_y, axes.m_z));
    const int segments = tool.AddBranchGeometry(branch, manager, axes);
    Check(segments >= 0 && segments <= static_cast<int>(branch.m_tubes.size() + branch.m_bends.size()));
    CheckStoredGeometry(manager, segments);
  }

  // Built as the command builds them: each build's own check found nothing it did not name, and
  // every stored route's tubes follow their runs, no segment followed twice (a segment no tube
  // follows was named by the build, whose gaps are the build's own).
  if (result == 1) {
    tool.BuildBranchRoute();
    Check(tool.m_nBuildFaults == 0);
    for (const auto& route : StoredRoutes())
      for (const BuildFault& fault : CheckRouteBuild(*route, {}))
        Check(fault.kind == BuildFaultKind::Uncovered);
  }
  Check(XmlDomExternalLoads() == 0);
  return 0;
}

} // namespace fuzz_pdms_import
