// The PDMS import: files read into branches, parts and nodes, the size check and axes of a
// branch, hostile and broken files refused, the routes made of the branches (points, lines,
// arcs, the weld joint's parts chosen) and stored in route entities, and the command's
// handler. Expected values are worked out by hand from the fixtures in tests/data/Ductora/pdms.
#include "RouteCommandsTestUtil.h"

#include "PipeTools/PipeGeometry.h"
#include "PipeTools/PipeTools.h"
#include "RouteCmd/RouteBuildCheck.h"
#include "RouteDlg/PdmsImport.h"
#include "RouteObj/RouteManagerUtil.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "kyrCmdPipingTestAccess.h"

#include <kywin/testing.h>
#include <msxml2.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <fstream>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <cstdio>

namespace pdmsimporttest {

using namespace routecmdtest;
namespace fs = std::filesystem;

const fs::path kPdmsData = fs::path(KY_SOURCE_DIR) / "tests/data/Ductora/pdms";

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s)
    out += static_cast<char>(*s);
  return out;
}

class PdmsImportTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    XmlDomResetFailures();
    FreeProcessTubeJointCatalogue();
    kywin::ClearMessageBoxLog();
    m_folder = fs::temp_directory_path() / ("pdms_import_" + std::to_string(::getpid()));
    fs::create_directories(m_folder);
  }
  void TearDown() override {
    XmlDomResetFailures();
    kywin::SetModuleAbsent(u"XmlDom", false);
    kywin::ClearAnswers();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
    FreeProcessTubeJointCatalogue();
    RoutingCommandStandIn().Reset();
    CoUninitialize();
    CommandsHost::TearDown();
  }
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = m_folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static int ImportFile(CKyPDMSTool& tool, const fs::path& path) {
    tool.m_strFile = Wide(path.string()).c_str();
    return tool.Import();
  }
  fs::path m_folder;
};

bool SameXyz(const KyGePoint3d& p, double x, double y, double z) { return p.x == x && p.y == y && p.z == z; }

bool NearXyz(const KyGePoint3d& p, double x, double y, double z, double tol = 1e-9) {
  return std::fabs(p.x - x) <= tol && std::fabs(p.y - y) <= tol && std::fabs(p.z - z) <= tol;
}

// The weld joint's keys of the import and the other parts of the catalogue below.
constexpr ULONGLONG kTubeKey = 0x52315BBAD8F3CE21ull;
constexpr ULONGLONG kTeeKey = 0x486FB624B7B2817Dull;
constexpr ULONGLONG kBendKey = 0x4EDF451ACF6A545Aull;

DbId Key(ULONGLONG bits) {
  DbId id;
  id.SetFromDouble(std::bit_cast<double>(bits));
  return id;
}

const std::u16string kWeld = u"KYR System/Pipe_Route_Fittings_References/4";

void Folder(const std::u16string& path, const std::u16string& caption) {
  ASSERT_TRUE(kytyp::AddDbFolder(path, caption, 0)) << std::string(path.begin(), path.end());
}

void Element(const std::u16string& folder, ULONGLONG id, const std::u16string& name) {
  kytyp::DbElementImage element;
  element.id = id;
  element.folder = folder;
  element.name = name;
  element.stamp = 1;
  ASSERT_TRUE(kytyp::AddDbElement(element));
}

// The weld joint as tests/data/Ductora/pdms/catalogue.kys makes it on the catalogue fixture:
// tubes, T-joints and bends each with the chosen part among others, and flanges, which the
// import does not choose from.
// The two folders above it are the fixture's.
void WeldCatalogue() {
  Folder(kWeld, u"Weld joint");
  Folder(kWeld + u"/1", u"Tubes");
  Element(kWeld + u"/1", 0x4011, u"Tube 57x3");
  Element(kWeld + u"/1", kTubeKey, u"Weld tube 57/3");
  Element(kWeld + u"/1", 0x4012, u"Weld tube 76/3");
  Folder(kWeld + u"/3", u"T-joints");
  Element(kWeld + u"/3", 0x4031, u"Weld tee 76");
  Element(kWeld + u"/3", kTeeKey, u"Weld tee 57");
  Folder(kWeld + u"/26", u"Bends");
  Element(kWeld + u"/26", 0x4261, u"Bend 57");
  Element(kWeld + u"/26", kBendKey, u"Weld bend 57/90");
  Element(kWeld + u"/26", 0x4262, u"Weld bend 57/45");
  Folder(kWeld + u"/40", u"Flanges");
  Element(kWeld + u"/40", 0x4401, u"Flange 57");
  Element(kWeld + u"/40", 0x4402, u"Flanged valve 57");
}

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

// What the route builder needs of the chosen tube type, as catalogue.kys gives it: its size
// table (57 x 3), its parameters and the straight-tube template.
void WeldTubeType() {
  ASSERT_TRUE(kytyp::AddDbTable(kTubeKey, 2));
  ASSERT_TRUE(kytyp::SetDbTableColumns(kTubeKey, {u"Dn", u"s"}));
  kytyp::DbCell dn, s;
  dn.number = 57;
  s.number = 3;
  ASSERT_TRUE(kytyp::AddDbTableRow(kTubeKey, {dn, s}));
  const std::vector<kytyp::ParamImage> names = {Param(u"strTheName", KYRPARAM_TEXT, 0, 0, 0, u"Tube"),
                                                Param(u"strTheType", KYRPARAM_TEXT, 0, 0, 0, u"Tube"),
                                                Param(u"strTheSubType", KYRPARAM_TEXT, 0, 0, 0, u"Round")};
  std::vector<kytyp::ParamImage> tube = names;
  tube.push_back(Param(u"B", KYRPARAM_NUMBER, 57));
  tube.push_back(Param(u"s", KYRPARAM_NUMBER, 3));
  kytyp::AddBrowserNode(u"Weld tube 57/3", Key(kTubeKey), tube);
  std::vector<kytyp::ParamImage> straight = names;
  straight.push_back(Param(u"pntEnd", KYRPARAM_POINT, 100, 0, 0));
  straight.push_back(Param(u"vecEnd", KYRPARAM_VECTOR, -1, 0, 0));
  kytyp::AddBrowserNode(u"Straight tube", Key(kStraightTubeTemplateId), straight);
}

// A built tube's path in world coordinates as the pipe engine reads it back; empty when it
// cannot be read.
std::vector<KyGePoint3d> TubePath(const kyrWorkID& id) {
  std::vector<KyGePoint3d> path;
  MObjPtr<IKyObject> object;
  if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object)
    return path;
  PipePartPtr part(static_cast<IKyObject*>(object));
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

// A route entity of the active document read back into a manager of its own.
struct StoredRoute {
  std::string name;
  std::unique_ptr<KyRouteManager> manager;
  HRESULT read = S_OK;
};

std::vector<StoredRoute> StoredRoutes() {
  ObjectQuery query;
  query.m_classIds.Add(CLSID_KyRouteEntity);
  kyrWorkIDArray ids;
  std::vector<StoredRoute> routes;
  if (FAILED(gpKyObjManager->queryObjects(query, ids)))
    return routes;
  using Reader = HRESULT (KyRouteManager::*)(IKyrStream*);
  // Header, geometry, settings, extra, fittings: the readers' order.
  const int order[5] = {0, 1, 2, 4, 3};
  const Reader readers[5] = {&KyRouteManager::ReadHeader, &KyRouteManager::ReadGeometry,
                             &KyRouteManager::ReadPipelineSettings, &KyRouteManager::ReadFittings,
                             &KyRouteManager::ReadExtra};
  for (int i = 0; i < ids.GetSize(); ++i) {
    IKyRouteEntity* entity = FindRouteEntity(ids[i]);
    if (!entity)
      continue;
    StoredRoute route;
    KYRVariant name;
    entity->GetProperty(kyrPropName, name);
    route.name = Narrow(name.ToString());
    route.manager = std::make_unique<KyRouteManager>();
    for (int n : order) {
      RouteStreamHolder stream;
      HRESULT hr = (entity->*kEntityGetters[n])(stream);
      if (SUCCEEDED(hr))
        hr = (route.manager.get()->*readers[n])(stream);
      if (FAILED(hr) && SUCCEEDED(route.read))
        route.read = hr;
    }
    entity->Release();
    routes.push_back(std::move(route));
  }
  return routes;
}

KyGePoint3d PointAt(const KyRouteManager& m, int id) {
  KyRoutePoint point;
  KyGePoint3d at(-1, -1, -1);
  if (m.GetPoint(id, point))
    point.m_geometry.getPoint(at);
  return at;
}

const FittingCategory* CategoryOf(KyRouteManager& m, int kind) {
  const PipelineSettings& s = m.GetPipelineSettings();
  for (int c = 0; c < s.m_categories.GetSize(); ++c)
    if (s.m_categories[c].m_nId == kind)
      return &s.m_categories[c];
  return nullptr;
}

// (key bits, state) of each entry of the category.
std::vector<std::pair<ULONGLONG, int>> EntryStates(KyRouteManager& m, int kind) {
  std::vector<std::pair<ULONGLONG, int>> states;
  if (const FittingCategory* category = CategoryOf(m, kind))
    for (int e = 0; e < category->m_entries.GetSize(); ++e)
      states.emplace_back(category->m_entries[e].m_idReference.AsBits(), category->m_entries[e].m_nState);
  return states;
}

// The issue's line with a bend: seven nodes in order, the parts by kind, an unknown type traced.
TEST_F(PdmsImportTest, LineWithBendGivesItsNodesPartsAndAxes) {
  CKyPDMSTool tool;
  ASSERT_EQ(tool.m_hrCreate, S_OK);
  ASSERT_EQ(ImportFile(tool, kPdmsData / "line-bend.xml"), 1);
  ASSERT_EQ(tool.m_branches.size(), 1u);
  const PdmsBranch& b = tool.m_branches[0];
  EXPECT_EQ(Narrow(b.m_strName), "B-100");
  EXPECT_EQ(b.m_tubes.size(), 3u) << "\"TuBi\" is a tube";
  EXPECT_EQ(b.m_bends.size(), 1u);
  EXPECT_EQ(b.m_valves.size(), 1u);
  EXPECT_EQ(b.m_caps.size(), 1u);
  const double nodes[7][3] = {{0, 0, 0},       {1000, 0, 0},    {1100, 100, 0}, {1100, 1000, 0},
                              {1100, 1200, 0}, {1100, 2000, 0}, {1100, 2050, 0}};
  ASSERT_EQ(b.m_nodes.size(), 7u);
  for (int i = 0; i < 7; ++i)
    EXPECT_TRUE(SameXyz(b.m_nodes[i].m_position, nodes[i][0], nodes[i][1], nodes[i][2])) << "node " << i;
  // The bend's end and the second tube's start (0.00005 apart) share node 2.
  ASSERT_EQ(b.m_nodes[2].m_references.size(), 2u);
  EXPECT_EQ(b.m_nodes[2].m_references[0].m_nKind, PDMS_BEND);
  EXPECT_EQ(b.m_nodes[2].m_references[0].m_nIndex, 0);
  EXPECT_EQ(b.m_nodes[2].m_references[1].m_nKind, PDMS_TUBE);
  EXPECT_EQ(b.m_nodes[2].m_references[1].m_nIndex, 1);
  // Each part keeps its ends' nodes: the bend from node 1 to node 2, and what a search finds.
  EXPECT_EQ(b.m_bends[0].m_nStartNode, 1);
  EXPECT_EQ(b.m_bends[0].m_nEndNode, 2);
  for (int kind = PDMS_TUBE; kind <= PDMS_REDUCER; ++kind)
    for (size_t i = 0; i < b.ElementCount(kind); ++i) {
      const PdmsElement& part = b.Element(kind, i);
      EXPECT_EQ(part.m_nKind, kind);
      EXPECT_EQ(part.m_nStartNode, b.m_registry.Find(part.m_start, b.m_nodes)) << "kind " << kind;
      EXPECT_EQ(part.m_nEndNode, b.m_registry.Find(part.m_end, b.m_nodes)) << "kind " << kind;
    }
  const PdmsBend& bend = b.m_bends[0];
  EXPECT_TRUE(SameXyz(bend.m_corner, 1100, 0, 0));
  EXPECT_EQ(bend.m_dDiameter, 57.0);
  EXPECT_EQ(bend.m_dWall, 3.0);
  EXPECT_EQ(bend.m_dRadius, 100.0);
  EXPECT_EQ(b.m_caps[0].m_dDiameter, 57.0);
  EXPECT_TRUE(HasTrace(MonitorTraces(), "Unknown PDMS-part : <FLAN>!"));
  EXPECT_EQ(tool.m_nSkipped, 0);
  EXPECT_TRUE(tool.ImportMessage(1).IsEmpty());

  double d = 0, s = 0;
  EXPECT_TRUE(tool.GetBranchTubeSize(b, d, s));
  EXPECT_EQ(d, 57.0);
  EXPECT_EQ(s, 3.0);
  const PdmsAxes axes = tool.ComputeBranchAxes(b);
  EXPECT_TRUE(SameXyz(axes.m_origin, 0, 0, 0));
  EXPECT_TRUE(Near(axes.m_x, KyGeVector3d(1, 0, 0), 1e-15));
  EXPECT_TRUE(Near(axes.m_y, KyGeVector3d(0, 1, 0), 1e-15));
  EXPECT_TRUE(Near(axes.m_z, KyGeVector3d(0, 0, 1), 1e-15));
}

// The issue's line with a bend built: one route entity named after the branch, read back with
// the weld joint's sizes, the seven nodes as points, three lines and the bend's arc, nothing
// over the valve or the cap; its tubes built in the assembly and recorded in the route.
TEST_F(PdmsImportTest, LineWithBendIsStoredAsAWeldJointRoute) {
  WeldCatalogue();
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "line-bend.xml"), 1);
  EXPECT_EQ(tool.BuildBranchRoute(), 1);
  EXPECT_FALSE(HasTrace(MonitorTraces(), "not every part of the route could be built"));

  std::vector<StoredRoute> routes = StoredRoutes();
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0].read, S_OK);
  EXPECT_EQ(routes[0].name, "B-100");
  KyRouteManager& m = *routes[0].manager;
  const PipelineSettings& s = m.GetPipelineSettings();
  EXPECT_EQ(s.m_nPipelineType, 4);
  EXPECT_EQ(s.m_dDiameter, 57.0);
  EXPECT_EQ(s.m_dWall, 3.0);
  KyGePoint3d origin;
  KyGeVector3d x, y, z;
  ASSERT_TRUE(m.GetBaseCoordinateSystem(origin, x, y, z));
  EXPECT_TRUE(SameXyz(origin, 0, 0, 0));
  EXPECT_TRUE(Near(x, KyGeVector3d(1, 0, 0), 1e-15) && Near(y, KyGeVector3d(0, 1, 0), 1e-15) &&
              Near(z, KyGeVector3d(0, 0, 1), 1e-15));

  const double nodes[7][3] = {{0, 0, 0},       {1000, 0, 0},    {1100, 100, 0}, {1100, 1000, 0},
                              {1100, 1200, 0}, {1100, 2000, 0}, {1100, 2050, 0}};
  ASSERT_EQ(m.GetPointCount(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(NearXyz(PointAt(m, i), nodes[i][0], nodes[i][1], nodes[i][2])) << "point " << i;
    KyRoutePoint point;
    ASSERT_TRUE(m.GetPoint(i, point));
    EXPECT_TRUE(Near(point.m_xAxis, KyGeVector3d(1, 0, 0), 1e-15) && Near(point.m_zAxis, KyGeVector3d(0, 0, 1), 1e-15));
  }
  // Tubes first (7, 8, 9), then the bend (10); the valve (3-4) and the cap (5-6) have none.
  ASSERT_EQ(m.GetSegmentCount(), 4);
  const struct {
    int id, start, end;
    double a[3], b[3];
  } lineCases[] = {{7, 0, 1, {0, 0, 0}, {1000, 0, 0}},
                   {8, 2, 3, {1100, 100.00005, 0}, {1100, 1000, 0}},
                   {9, 4, 5, {1100, 1200, 0}, {1100, 2000, 0}}};
  for (const auto& c : lineCases) {
    KyRouteSegment segment;
    ASSERT_TRUE(m.GetSegment(c.id, segment)) << c.id;
    EXPECT_EQ(segment.m_nStart, c.start);
    EXPECT_EQ(segment.m_nEnd, c.end);
    EXPECT_EQ(segment.m_dwFlags, 0u);
    KyGePoint3d a, b;
    ASSERT_TRUE(segment.m_geometry.getLine(a, b)) << c.id;
    EXPECT_TRUE(NearXyz(a, c.a[0], c.a[1], c.a[2]) && NearXyz(b, c.b[0], c.b[1], c.b[2])) << c.id;
  }
  KyRouteSegment bend;
  ASSERT_TRUE(m.GetSegment(10, bend));
  EXPECT_EQ(bend.m_nStart, 1);
  EXPECT_EQ(bend.m_nEnd, 2);
  KyGeCircArc3d arc;
  ASSERT_TRUE(bend.m_geometry.getArc(arc));
  EXPECT_TRUE(NearXyz(arc.center(), 1000, 100, 0));
  EXPECT_TRUE(Near(arc.normal(), KyGeVector3d(0, 0, 1), 1e-12));
  EXPECT_TRUE(Near(arc.refVec(), KyGeVector3d(0, -1, 0), 1e-12));
  EXPECT_EQ(arc.radius(), 100.0);
  EXPECT_NEAR(arc.startAng(), 0.0, 1e-12);
  EXPECT_NEAR(arc.endAng(), std::numbers::pi / 2, 1e-12);

  // Two tubes, keyed by their first and last points and segments: one along the first line,
  // the arc and the second line (the arc as a bend of R 100 at the file's corner (1100,0,0)),
  // one over the third line; the valve (3-4) and the cap (5-6) get none.
  std::map<std::string, std::vector<KyGePoint3d>> tubes;
  ForEachValue(m.GetFittingData().m_partLinks, [&](const KyrStringW& key, const PartLinkRecord& link) {
    tubes[Narrow(key)] = TubePath(link.m_idTube);
  });
  ASSERT_EQ(tubes.size(), 2u);
  const struct {
    const char* key;
    std::vector<KyGePoint3d> path;
  } tubeCases[] = {{"0 3 7 8", {{0, 0, 0}, {1100, 0, 0}, {1100, 1000, 0}}},
                   {"4 5 9 9", {{1100, 1200, 0}, {1100, 2000, 0}}}};
  for (const auto& c : tubeCases) {
    std::string found;
    for (const auto& [key, path] : tubes)
      if (key.rfind(c.key, 0) == 0)
        found = key;
    ASSERT_FALSE(found.empty()) << c.key;
    const std::vector<KyGePoint3d>& path = tubes[found];
    ASSERT_EQ(path.size(), c.path.size()) << c.key;
    for (size_t i = 0; i < path.size(); ++i)
      EXPECT_TRUE(NearXyz(path[i], c.path[i].x, c.path[i].y, c.path[i].z, 1e-9)) << c.key << " point " << i;
  }
}

// The arc of a bend from its two ends and corner, and the cases that get no segment. Each
// branch has one more tube far away, so that it is built at all.
TEST_F(PdmsImportTest, BendsBecomeArcsAndDegeneratePartsNoSegment) {
  const double t45 = 100 * std::tan(std::numbers::pi / 8); // the tangent length of a 45-degree bend of R 100
  const struct Case {
    const char* name;
    int kind;
    KyGePoint3d start, end, corner;
    double radius;
    bool arc;
    KyGePoint3d centre;
    KyGeVector3d normal, reference;
    double sweep;
    const char* trace;
  } cases[] = {
      {"R 5 quarter",
       PDMS_BEND,
       {-5, 0, 0},
       {0, 5, 0},
       {0, 0, 0},
       5,
       true,
       {-5, 5, 0},
       {0, 0, 1},
       {0, -1, 0},
       std::numbers::pi / 2,
       nullptr},
      // Before, the arc got the radius R and ended 2 from both its points.
      {"R 7 where the tangents give 5",
       PDMS_BEND,
       {-5, 0, 0},
       {0, 5, 0},
       {0, 0, 0},
       7,
       false,
       {},
       {},
       {},
       0,
       "bend 1 has the radius R 7 where its tangents give 5"},
      // Before, an arc of radius 100 about (-200, 100) was stored, ending 100 from its end point.
      {"tangents of 200 and 100",
       PDMS_BEND,
       {-200, 0, 0},
       {0, 100, 0},
       {0, 0, 0},
       100,
       false,
       {},
       {},
       {},
       0,
       "bend 1 has tangents of unequal lengths: its start lies 200 and its end 100 from its corner"},
      // A 45-degree bend of R 100 whose points lie within the reach, its centre 50 beyond it: before,
      // the store refused it and the import went on without a word.
      {"centre beyond the reach",
       PDMS_BEND,
       {1e11 - 50, 0, 0},
       {1e11 + 50 - 50 * std::sqrt(2.0), 50 * std::sqrt(2.0), 0},
       {1e11 - 50, t45, 0},
       100,
       false,
       {},
       {},
       {},
       0,
       "bend 1 has its centre beyond the drawing's reach (more than 100000000000 from the origin on an axis)"},
      {"vertical plane",
       PDMS_BEND,
       {0, 0, 0},
       {100, 0, 100},
       {0, 0, 100},
       100,
       true,
       {100, 0, 0},
       {0, 1, 0},
       {-1, 0, 0},
       std::numbers::pi / 2,
       nullptr},
      {"45 degrees",
       PDMS_BEND,
       {0, 0, 0},
       {t45 + t45 * std::sqrt(0.5), t45 * std::sqrt(0.5), 0},
       {t45, 0, 0},
       100,
       true,
       {0, 100, 0},
       {0, 0, 1},
       {0, -1, 0},
       std::numbers::pi / 4,
       nullptr},
      {"collinear, corner between",
       PDMS_BEND,
       {0, 0, 0},
       {100, 0, 0},
       {50, 0, 0},
       10,
       false,
       {},
       {},
       {},
       0,
       "bend 1 gets no arc"},
      {"collinear, turning back",
       PDMS_BEND,
       {0, 0, 0},
       {10, 0, 0},
       {50, 0, 0},
       10,
       false,
       {},
       {},
       {},
       0,
       "bend 1 gets no arc"},
      {"corner on the start",
       PDMS_BEND,
       {0, 0, 0},
       {0, 50, 0},
       {0, 0, 0},
       10,
       false,
       {},
       {},
       {},
       0,
       "bend 1 gets no arc"},
      {"bend on one node",
       PDMS_BEND,
       {0, 0, 0},
       {0, 0.00005, 0},
       {5, 5, 0},
       10,
       false,
       {},
       {},
       {},
       0,
       "bend 1 has both ends on one node"},
      {"zero-length tube",
       PDMS_TUBE,
       {0, 0, 0},
       {0.00005, 0, 0},
       {},
       0,
       false,
       {},
       {},
       {},
       0,
       "tube 2 has both ends on one node"},
  };
  for (const Case& c : cases) {
    PdmsBranch branch;
    branch.m_strName = u"G";
    PdmsTube far;
    far.m_start = KyGePoint3d(1000, 1000, 1000);
    far.m_end = KyGePoint3d(2000, 1000, 1000);
    far.m_dDiameter = 57;
    far.m_dWall = 3;
    // The far tube first: a degenerate tube is the branch's "tube 2"; bends count on their own.
    branch.m_tubes.push_back(far);
    branch.m_registry.Register(far.m_start, PDMS_TUBE, 0, branch.m_nodes);
    branch.m_registry.Register(far.m_end, PDMS_TUBE, 0, branch.m_nodes);
    int index = 0;
    if (c.kind == PDMS_BEND) {
      PdmsBend part;
      part.m_start = c.start;
      part.m_end = c.end;
      part.m_corner = c.corner;
      part.m_dDiameter = 57;
      part.m_dWall = 3;
      part.m_dRadius = c.radius;
      branch.m_bends.push_back(part);
      index = static_cast<int>(branch.m_bends.size()) - 1;
    } else {
      PdmsTube part;
      part.m_start = c.start;
      part.m_end = c.end;
      part.m_dDiameter = 57;
      part.m_dWall = 3;
      branch.m_tubes.push_back(part);
      index = static_cast<int>(branch.m_tubes.size()) - 1;
    }
    branch.m_registry.Register(c.start, c.kind, index, branch.m_nodes);
    branch.m_registry.Register(c.end, c.kind, index, branch.m_nodes);

    CKyPDMSTool tool;
    KyRouteManager m;
    const PdmsAxes axes;
    EXPECT_EQ(tool.AddBranchGeometry(branch, m, axes), c.arc ? 2 : 1) << c.name;
    EXPECT_EQ(m.GetPointCount(), static_cast<int>(branch.m_nodes.size())) << c.name;
    for (const PdmsNode& node : branch.m_nodes)
      EXPECT_TRUE(NearXyz(PointAt(m, node.m_nPointId), node.m_position.x, node.m_position.y, node.m_position.z))
          << c.name;
    const std::vector<std::string> traces = MonitorTraces();
    if (!c.arc) {
      const std::string expected = std::string("ERRCONTINUE : Branch <G> ") + c.trace;
      EXPECT_TRUE(HasTrace(traces, expected)) << c.name << ": " << expected;
      EXPECT_EQ(tool.m_nSkipped, 1) << c.name;
      continue;
    }
    EXPECT_FALSE(HasTrace(traces, "ERRCONTINUE")) << c.name;
    KyRouteSegment segment;
    ASSERT_TRUE(m.GetSegment(m.GetIdCounter() - 1, segment)) << c.name;
    KyGeCircArc3d arc;
    ASSERT_TRUE(segment.m_geometry.getArc(arc)) << c.name;
    EXPECT_TRUE(NearXyz(arc.center(), c.centre.x, c.centre.y, c.centre.z)) << c.name;
    EXPECT_TRUE(Near(arc.normal(), c.normal, 1e-12)) << c.name;
    EXPECT_TRUE(Near(arc.refVec(), c.reference, 1e-12)) << c.name;
    EXPECT_EQ(arc.radius(), c.radius) << c.name;
    EXPECT_NEAR(arc.endAng() - arc.startAng(), c.sweep, 1e-12) << c.name;
  }
}

// Coordinates near the largest double: the second tube lies beyond any finite distance from
// the route's origin in the first tube, and the first beyond the drawing's reach (1e11 from the
// origin on an axis), which the route's store holds; both are traced and left out, nothing
// infinite stored. Before the store held the reach, the first tube was imported at -1.6e308.
TEST_F(PdmsImportTest, PartsBeyondAFiniteDistanceFromTheOriginAreLeftOut) {
  const double big = 1.6e308;
  PdmsBranch branch;
  branch.m_strName = u"F";
  const KyGePoint3d ends[2][2] = {{{-big, 0, 0}, {-big + 1e300, 0, 0}}, {{big, 0, 0}, {big - 1e300, 0, 0}}};
  for (int t = 0; t < 2; ++t) {
    PdmsTube tube;
    tube.m_start = ends[t][0];
    tube.m_end = ends[t][1];
    branch.m_tubes.push_back(tube);
    branch.m_registry.Register(tube.m_start, PDMS_TUBE, t, branch.m_nodes);
    branch.m_registry.Register(tube.m_end, PDMS_TUBE, t, branch.m_nodes);
  }
  CKyPDMSTool tool;
  const PdmsAxes axes = tool.ComputeBranchAxes(branch);
  EXPECT_TRUE(SameXyz(axes.m_origin, -big, 0, 0));
  KyRouteManager m;
  // The route's base is never set beyond the reach: the route keeps the world's origin.
  EXPECT_FALSE(m.SetBaseCoordinateSystem(axes.m_origin, axes.m_x, axes.m_y, axes.m_z));
  EXPECT_EQ(tool.AddBranchGeometry(branch, m, axes), 0);
  EXPECT_EQ(m.GetPointCount(), 0);
  const std::vector<std::string> traces = MonitorTraces();
  EXPECT_TRUE(HasTrace(traces, "ERRCONTINUE : Branch <F> node 1 lies beyond the drawing's reach"));
  EXPECT_TRUE(HasTrace(traces, "ERRCONTINUE : Branch <F> node 3 lies beyond the drawing's reach"));
  // Two elements of the file are left out, the tubes: their nodes are no items of the file and
  // are not counted with them. The first reason noted is kept.
  EXPECT_TRUE(HasTrace(traces, "ERRCONTINUE : Branch <F> tube 1 has an end without a route point"));
  EXPECT_TRUE(HasTrace(traces, "ERRCONTINUE : Branch <F> tube 2 has an end without a route point"));
  EXPECT_EQ(tool.m_nSkipped, 2);
  EXPECT_EQ(Narrow(tool.m_strReason), "Branch <F> node 1 lies beyond the drawing's reach");
  for (int id = 0; id < m.GetIdCounter(); ++id)
    if (const KyRoutePoint* point = m.FindPoint(id)) {
      KyGePoint3d at;
      ASSERT_TRUE(point->m_geometry.getPoint(at));
      EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    }
}

// Two tubes whose shared end the file gives 1e-4 apart, (1100, 100.0002) and (1100, 100.0003): the
// ends are one node, one route point. What the route holds ends at its points as every reader gets
// it back; a tube that would not is skipped and named. Before, the second tube was stored: the store
// judged its line 1e-4 from its point before storing it, and it read back 1e-4 and a rounding away,
// beyond the route's tolerance (found by fuzz_pdms_import's check of the whole route).
TEST_F(PdmsImportTest, WhatTheRouteHoldsEndsAtItsPointsAsReadBack) {
  PdmsBranch branch;
  branch.m_strName = u"B-1";
  const KyGePoint3d ends[2][2] = {{{1100, 100.0002, 0}, {11, 5871, 0}}, {{1100, 100.0003, 0}, {1100, 0, 0}}};
  for (int t = 0; t < 2; ++t) {
    PdmsTube tube;
    tube.m_start = ends[t][0];
    tube.m_end = ends[t][1];
    tube.m_nStartNode = branch.m_registry.Register(tube.m_start, PDMS_TUBE, t, branch.m_nodes);
    tube.m_nEndNode = branch.m_registry.Register(tube.m_end, PDMS_TUBE, t, branch.m_nodes);
    branch.m_tubes.push_back(tube);
  }
  ASSERT_EQ(branch.m_nodes.size(), 3u) << "the two starts are one node";
  CKyPDMSTool tool;
  const PdmsAxes axes = tool.ComputeBranchAxes(branch);
  KyRouteManager m;
  ASSERT_TRUE(m.SetBaseCoordinateSystem(axes.m_origin, axes.m_x, axes.m_y, axes.m_z));
  const int added = tool.AddBranchGeometry(branch, m, axes);
  EXPECT_GE(added, 1);
  EXPECT_EQ(added + tool.m_nSkipped, 2) << "a tube left out is named";
  int segments = 0;
  for (int id = 0; id < m.GetIdCounter(); ++id) {
    KyRouteSegment segment;
    if (!m.GetSegment(id, segment))
      continue;
    ++segments;
    KyRoutePoint start, end;
    KyGePoint3d a, b, p, q;
    ASSERT_TRUE(m.GetPoint(segment.m_nStart, start) && m.GetPoint(segment.m_nEnd, end) &&
                start.m_geometry.getPoint(p) && end.m_geometry.getPoint(q) && segment.m_geometry.getLine(a, b));
    EXPECT_LE(a.distanceTo(p), 1e-4) << "segment " << id;
    EXPECT_LE(b.distanceTo(q), 1e-4) << "segment " << id;
  }
  EXPECT_EQ(segments, added);
}

// Every element the import cannot make as the file gives it is skipped and named in the box with
// its branch, its element and why (tests/data/Ductora/pdms-skips/named-skips.xml): a tube from
// X="1e99", a bend of R 50 whose tangents give 100, one whose tangents are 200
// and 100 long, a 45-degree bend of R 100 whose centre lies 50 beyond the reach, and tubes of Dn
// 57 with walls of 40 and 57. Before, the first was stored as a route based at 1e99 whose points
// both read back at (0, 0, 0), the two bends were stored as arcs ending 50 and 100 from their
// points, the third bend and the tubes went without a word (the tubes built as they were). What
// is stored passes the route's test of the whole: every point and segment with the route's base,
// every segment ending at its points. (Every node stays a route point, as the nodes of elements
// left out did before: B-2 keeps the points of its three bends left out.)
TEST_F(PdmsImportTest, ElementsThatCannotBeMadeAreNamedAndNothingUnsoundIsStored) {
  WeldCatalogue();
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  const fs::path file = fs::path(KY_SOURCE_DIR) / "tests/data/Ductora/pdms-skips/named-skips.xml";
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, file), 1);
  ASSERT_EQ(tool.m_branches.size(), 3u);
  EXPECT_EQ(tool.m_branches[0].m_tubes.size(), 1u) << "the tube from 1e99 is not read";
  EXPECT_EQ(tool.m_branches[2].m_tubes.size(), 1u) << "the tubes no pipe may be are not read";
  EXPECT_EQ(tool.BuildBranchRoute(), 3);
  EXPECT_EQ(tool.m_nSkipped, 6);
  const std::string reach = " (more than 100000000000 from the origin on an axis)";
  EXPECT_EQ(Narrow(tool.ImportMessage(1)),
            "6 items of the file " + file.string() +
                " were skipped: Branch <N-1> element 1 has a point beyond the drawing's reach" + reach +
                "; Branch <S-3> element 2: no pipe can be made of Dn 57 and wall 40 (Dn above 0, the wall below "
                "half of Dn); Branch <S-3> element 3: no pipe can be made of Dn 57 and wall 57 (Dn above 0, the wall "
                "below half of Dn); Branch <B-2> element 2 (bend 1) has the radius R 50 where its tangents give 100; "
                "Branch <B-2> element 3 (bend 2) has tangents of unequal lengths: its start lies 200 and its end 100 "
                "from its corner; Branch <B-2> element 4 (bend 3) has its centre beyond the drawing's reach" +
                reach + ".");
  EXPECT_EQ(Narrow(tool.SummaryLine()),
            "PDMS import of " + file.string() + ": 3 branches read, 3 routes made, 4 tubes built, 6 items skipped.");

  std::vector<StoredRoute> routes = StoredRoutes();
  ASSERT_EQ(routes.size(), 3u);
  const struct {
    const char* name;
    int points, segments;
    KyGePoint3d origin;
  } expected[] = {{"N-1", 2, 1, {100, 0, 0}}, {"B-2", 9, 2, {0, 0, 0}}, {"S-3", 2, 1, {0, 0, 0}}};
  for (size_t r = 0; r < routes.size(); ++r) {
    SCOPED_TRACE(expected[r].name);
    EXPECT_EQ(routes[r].name, expected[r].name);
    KyRouteManager& m = *routes[r].manager;
    EXPECT_EQ(m.GetPointCount(), expected[r].points);
    EXPECT_EQ(m.GetSegmentCount(), expected[r].segments);
    KyGePoint3d origin;
    KyGeVector3d x, y, z;
    ASSERT_TRUE(m.GetBaseCoordinateSystem(origin, x, y, z));
    EXPECT_TRUE(SameXyz(origin, expected[r].origin.x, expected[r].origin.y, expected[r].origin.z));
    for (int id = 0; id < m.GetIdCounter(); ++id) {
      KyRoutePoint point;
      KyRouteSegment segment;
      if (m.GetPoint(id, point)) {
        EXPECT_TRUE(RouteGeometrySound(point.m_geometry, RouteGeometryPlace{origin, {}, {}})) << id;
      } else if (m.GetSegment(id, segment)) {
        const RouteGeometryPlace place{origin, PointAt(m, segment.m_nStart), PointAt(m, segment.m_nEnd)};
        EXPECT_TRUE(RouteGeometrySound(segment.m_geometry, place)) << id;
      }
    }
    // The weld joint's tube of 57 x 3 is all that was built: B-2's first tube, and its bend that
    // stands alone a tube of its own.
    EXPECT_EQ(m.GetFittingData().m_partLinks.GetCount(), expected[r].name == std::string("B-2") ? 2 : 1);
    EXPECT_EQ(m.GetPipelineSettings().m_dDiameter, 57.0);
    EXPECT_EQ(m.GetPipelineSettings().m_dWall, 3.0);
  }
  // N-1's tube from (100, 0, 0) to (1100, 0, 0) reads back where the file put it.
  EXPECT_TRUE(NearXyz(PointAt(*routes[0].manager, 0), 100, 0, 0));
  EXPECT_TRUE(NearXyz(PointAt(*routes[0].manager, 1), 1100, 0, 0));
}

// The size rule of the pipe command, worked out by hand: Dn a number above 0, the wall from 0 to
// below half of Dn.
TEST(PipeSizeRule, AsThePipeCommandHasIt) {
  const struct {
    double d, s;
    bool sound;
  } cases[] = {{57, 3, true},
               {57, 0, true},
               {57, 28.4, true},
               {57, 28.5, false},
               {57, 40, false},
               {57, 57, false},
               {57, -1, false},
               {0, 0, false},
               {-57, 3, false},
               {std::nan(""), 3, false},
               {57, std::nan(""), false},
               {1e9, 3, true}};
  for (const auto& c : cases)
    EXPECT_EQ(PipeSizesSound(c.d, c.s), c.sound) << c.d << " " << c.s;
}

// The weld joint's tube type, tee and bend are chosen (state 1, the others of their category
// state 4); the flanges and the joints of tubes stay as the catalogue had them. The stored
// route keeps the chosen entries.
TEST_F(PdmsImportTest, WeldJointPartsAreChosenInTheirCategories) {
  WeldCatalogue();
  using States = std::vector<std::pair<ULONGLONG, int>>;
  {
    std::unique_ptr<kyrCmdPiping> command(new kyrCmdPiping);
    JointCatalogue* holder = &TestFields(command).m_catalogue;
    ASSERT_EQ(LoadTubeJointCatalogue(&holder), S_OK);
    ASSERT_EQ(TestFields(command).m_catalogue.GetSize(), 1);
    KyRouteManager& m = TestFields(command).m_routeManager;
    m.GetPipelineSettings() = TestFields(command).m_catalogue[0];
    const States joints = EntryStates(m, 39);
    ASSERT_EQ(joints.size(), 4u);
    CKyPDMSTool tool;
    EXPECT_TRUE(tool.SelectBranchPipeline(*command));
    EXPECT_EQ(EntryStates(m, 1), (States{{0x4011ull, 4}, {kTubeKey, 1}, {0x4012ull, 4}}));
    EXPECT_EQ(EntryStates(m, 3), (States{{0x4031ull, 4}, {kTeeKey, 1}}));
    EXPECT_EQ(EntryStates(m, 26), (States{{0x4261ull, 4}, {kBendKey, 1}, {0x4262ull, 4}}));
    EXPECT_EQ(EntryStates(m, 40), (States{{0x4401ull, 1}, {0x4402ull, 0}}));
    EXPECT_EQ(EntryStates(m, 39), joints);
    // Without the T-joints the other two are still chosen, and the answer is false.
    m.GetPipelineSettings() = TestFields(command).m_catalogue[0];
    m.GetPipelineSettings().m_categories.RemoveAt(1);
    ASSERT_EQ(CategoryOf(m, 3), nullptr);
    EXPECT_FALSE(tool.SelectBranchPipeline(*command));
    EXPECT_EQ(EntryStates(m, 26), (States{{0x4261ull, 4}, {kBendKey, 1}, {0x4262ull, 4}}));
  }

  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "line-bend.xml"), 1);
  ASSERT_EQ(tool.BuildBranchRoute(), 1);
  std::vector<StoredRoute> routes = StoredRoutes();
  ASSERT_EQ(routes.size(), 1u);
  KyRouteManager& stored = *routes[0].manager;
  EXPECT_EQ(EntryStates(stored, 1), (States{{kTubeKey, 1}}));
  EXPECT_EQ(EntryStates(stored, 3), (States{{kTeeKey, 1}}));
  EXPECT_EQ(EntryStates(stored, 26), (States{{kBendKey, 1}}));

  // The selection by itself: a category without the key is left unchanged.
  FittingCategory category;
  category.m_nId = 3;
  FittingEntry a, b;
  a.m_idReference = Key(0x4031);
  a.m_nState = 1;
  b.m_idReference = Key(0x4032);
  b.m_nState = 2;
  category.m_entries.Add(a);
  category.m_entries.Add(b);
  EXPECT_FALSE(CKyPDMSTool::SelectCategoryEntry(category, Key(kTeeKey)));
  EXPECT_EQ(category.m_entries[0].m_nState, 1);
  EXPECT_EQ(category.m_entries[1].m_nState, 2);
  EXPECT_TRUE(CKyPDMSTool::SelectCategoryEntry(category, Key(0x4032)));
  EXPECT_EQ(category.m_entries[0].m_nState, 4);
  EXPECT_EQ(category.m_entries[1].m_nState, 1);
}

// Without a weld joint in the catalogue nothing is built (0); a branch whose catalogue lacks
// it after an earlier branch was stored keeps that earlier route.
TEST_F(PdmsImportTest, MissingWeldJointStopsTheBuildKeepingEarlierRoutes) {
  {
    CKyPDMSTool tool;
    ASSERT_EQ(ImportFile(tool, kPdmsData / "line-bend.xml"), 1);
    EXPECT_EQ(tool.BuildBranchRoute(), 0);
    EXPECT_TRUE(HasTrace(MonitorTraces(), "WeldJoint Pipeline is not found in database!"));
    EXPECT_TRUE(StoredRoutes().empty());
  }
  WeldCatalogue();
  // The second branch's command finds a catalogue of another joint kind only: while the first
  // branch is synchronised, the weld joint's folders give way to joint kind 1.
  int syncs = 0;
  RoutingCommandStandIn().onCall = [&syncs](kyrCmdPiping&, const std::string& operation) {
    if (operation != "SyncWithHost" || ++syncs != 1)
      return;
    std::vector<kytyp::DbFolderImage> folders;
    for (const kytyp::DbFolderImage& folder : kytyp::DbFolders())
      if (folder.path.rfind(kWeld, 0) != 0)
        folders.push_back(folder);
    folders.push_back({u"KYR System/Pipe_Route_Fittings_References/1", u"External cone", 0});
    EXPECT_TRUE(kytyp::SetDbFolders(folders, {}));
  };
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "mixed.xml"), 1);
  EXPECT_EQ(tool.BuildBranchRoute(), 0);
  EXPECT_TRUE(HasTrace(MonitorTraces(), "WeldJoint Pipeline is not found in database!"));
  const std::vector<StoredRoute> routes = StoredRoutes();
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0].name, "B-300");
}

TEST_F(PdmsImportTest, EndsTwoTenThousandthsApartAreTwoNodes) {
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "line-bend-gap.xml"), 1);
  ASSERT_EQ(tool.m_branches.size(), 1u);
  const PdmsBranch& b = tool.m_branches[0];
  ASSERT_EQ(b.m_nodes.size(), 8u);
  EXPECT_TRUE(SameXyz(b.m_nodes[3].m_position, 1100, 100.0002, 0));
  EXPECT_EQ(b.m_nodes[2].m_references.size(), 1u);
}

// Skipped branches and elements go on with the rest; the user hears of them once, each named.
TEST_F(PdmsImportTest, SkippedBranchesAndElementsLeaveTheRest) {
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "mixed.xml"), 1);
  const std::vector<std::string> traces = MonitorTraces();
  ASSERT_EQ(tool.m_branches.size(), 3u) << "the branch without a name is skipped";
  EXPECT_EQ(Narrow(tool.m_branches[0].m_strName), "B-200");
  EXPECT_EQ(Narrow(tool.m_branches[1].m_strName), "B-300");
  EXPECT_EQ(Narrow(tool.m_branches[2].m_strName), "B-400");
  const PdmsBranch& b300 = tool.m_branches[1];
  // Without type, thk without s and no thk at all are skipped; "12,5" is 12.5.
  ASSERT_EQ(b300.m_tubes.size(), 1u);
  EXPECT_EQ(b300.m_tubes[0].m_dDiameter, 12.5);
  EXPECT_TRUE(SameXyz(b300.m_tubes[0].m_start, 20, 0, 0));
  EXPECT_TRUE(HasTrace(traces, "ERRCONTINUE : Branch 2 has no name"));
  EXPECT_TRUE(HasTrace(traces, "ERRCONTINUE : Branch <B-300> element 1 has no type"));
  EXPECT_TRUE(HasTrace(traces, "ERRBREAK : <thk> without s"));
  EXPECT_TRUE(HasTrace(traces, "ERRCONTINUE : Branch <B-300> element 3 has no child <thk>"));
  EXPECT_EQ(tool.m_nSkipped, 4);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)),
            "4 items of the file " + (kPdmsData / "mixed.xml").string() +
                " were skipped: Branch 2 has no name; Branch <B-300> element 1 has no type; Branch <B-300> element 2 "
                "lacks a value; Branch <B-300> element 3 has no child <thk>.");

  WeldCatalogue();
  EXPECT_EQ(tool.BuildBranchRoute(), 2);
  EXPECT_TRUE(HasTrace(MonitorTraces(), "Branch <B-200> hasn't tubes!"));
  std::vector<StoredRoute> routes = StoredRoutes();
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0].name, "B-300");
  EXPECT_EQ(routes[1].name, "B-400");
  KyGePoint3d origin;
  KyGeVector3d x, y, z;
  ASSERT_TRUE(routes[1].manager->GetBaseCoordinateSystem(origin, x, y, z));
  EXPECT_TRUE(SameXyz(origin, 0, 5, 0));
  EXPECT_TRUE(Near(x, KyGeVector3d(0, 1, 0), 1e-15));
  EXPECT_EQ(routes[1].manager->GetPointCount(), 2);
  EXPECT_EQ(routes[1].manager->GetSegmentCount(), 1);
}

// A reversed first tube: the origin is its free end and X points into it. The second tube's
// other sizes give the warning; the bend's R stays as written.
TEST_F(PdmsImportTest, ReversedFirstTubeTwoSizesAndBendRadius) {
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "reversed.xml"), 1);
  ASSERT_EQ(tool.m_branches.size(), 1u);
  const PdmsBranch& b = tool.m_branches[0];
  const PdmsAxes axes = tool.ComputeBranchAxes(b);
  EXPECT_TRUE(SameXyz(axes.m_origin, 0, 0, 100));
  EXPECT_TRUE(Near(axes.m_x, KyGeVector3d(0, 0, 1), 1e-15));
  EXPECT_NEAR(axes.m_x.dotProduct(axes.m_y), 0.0, 1e-15);
  EXPECT_NEAR(axes.m_y.length(), 1.0, 1e-15);
  EXPECT_TRUE(Near(axes.m_z, axes.m_x.crossProduct(axes.m_y), 1e-15));
  double d = 0, s = 0;
  EXPECT_FALSE(tool.GetBranchTubeSize(b, d, s));
  EXPECT_EQ(d, 57.0);
  EXPECT_EQ(s, 3.0);
  EXPECT_EQ(b.m_bends[0].m_dRadius, 7.0);
  WeldCatalogue();
  EXPECT_EQ(tool.BuildBranchRoute(), 1);
  EXPECT_TRUE(HasTrace(MonitorTraces(), "Branch <R-1> contains fittings with different Diameter\\Thickness of tubes!"));
  std::vector<StoredRoute> routes = StoredRoutes();
  ASSERT_EQ(routes.size(), 1u);
  KyRouteManager& m = *routes[0].manager;
  EXPECT_EQ(m.GetPipelineSettings().m_dDiameter, 57.0) << "the first tube's sizes";
  EXPECT_EQ(m.GetPipelineSettings().m_dWall, 3.0);
  KyGePoint3d origin;
  KyGeVector3d x, y, z;
  ASSERT_TRUE(m.GetBaseCoordinateSystem(origin, x, y, z));
  EXPECT_TRUE(SameXyz(origin, 0, 0, 100));
  EXPECT_TRUE(Near(x, KyGeVector3d(0, 0, 1), 1e-15));
}

TEST_F(PdmsImportTest, ReducerOutletFromOutdiaOrTheInlet) {
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "reducer.xml"), 1);
  const std::vector<PdmsReducer>& r = tool.m_branches.at(0).m_reducers;
  ASSERT_EQ(r.size(), 2u);
  const double expected[2][4] = {{57, 3, 57, 2}, {57, 3, 38, 2}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r[i].m_dInletDiameter, expected[i][0]) << i;
    EXPECT_EQ(r[i].m_dInletWall, expected[i][1]) << i;
    EXPECT_EQ(r[i].m_dOutletDiameter, expected[i][2]) << i;
    EXPECT_EQ(r[i].m_dOutletWall, expected[i][3]) << i;
  }
  double d = 0, s = 0;
  EXPECT_TRUE(tool.GetBranchTubeSize(tool.m_branches[0], d, s)) << "a reducer's pair counts once";
}

TEST_F(PdmsImportTest, NonFiniteCoordinatesAndSizesNotAboveZeroSkipTheirElement) {
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "bad-numbers.xml"), 1);
  const PdmsBranch& b = tool.m_branches.at(0);
  EXPECT_EQ(tool.m_nSkipped, 6);
  ASSERT_EQ(b.m_tubes.size(), 1u);
  EXPECT_TRUE(b.m_bends.empty());
  ASSERT_EQ(b.m_nodes.size(), 2u);
  for (const PdmsNode& n : b.m_nodes)
    EXPECT_TRUE(std::isfinite(n.m_position.x) && std::isfinite(n.m_position.y) && std::isfinite(n.m_position.z));
  // What is built of it is the one good tube.
  WeldCatalogue();
  EXPECT_EQ(tool.BuildBranchRoute(), 1);
  std::vector<StoredRoute> routes = StoredRoutes();
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0].manager->GetPointCount(), 2);
  EXPECT_EQ(routes[0].manager->GetSegmentCount(), 1);
  EXPECT_EQ(routes[0].manager->GetPipelineSettings().m_dDiameter, 57.0);
}

TEST_F(PdmsImportTest, EmptyPipeOrOtherRootReadsNoBranch) {
  for (const char* name : {"empty-pipe.xml", "pipes-root.xml"}) {
    CKyPDMSTool tool;
    EXPECT_EQ(ImportFile(tool, kPdmsData / name), 1) << name;
    EXPECT_TRUE(tool.m_branches.empty()) << name;
    EXPECT_EQ(tool.BuildBranchRoute(), 0);
  }
}

// A UTF-16 file with a byte order mark reads like its UTF-8 twin.
TEST_F(PdmsImportTest, Utf16FileReadsLikeItsUtf8Twin) {
  std::ifstream in(kPdmsData / "line-bend.xml", std::ios::binary);
  std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  utf8.replace(utf8.find("UTF-8"), 5, "UTF-16");
  std::string utf16 = "\xFF\xFE";
  for (char c : utf8) {
    utf16 += c;
    utf16 += '\0';
  }
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, Write("utf16.xml", utf16)), 1);
  ASSERT_EQ(tool.m_branches.size(), 1u);
  EXPECT_EQ(tool.m_branches[0].m_nodes.size(), 7u);
  EXPECT_EQ(tool.m_branches[0].m_tubes.size(), 3u);
}

// Broken and hostile files: refused with the reason traced, nothing read, nothing fetched.
TEST_F(PdmsImportTest, BrokenAndHostileFilesAreRefused) {
  const std::string tube = "<element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"1\" Y=\"0\" "
                           "Z=\"0\"/><dia d=\"5\"/><thk s=\"1\"/></element>";
  const std::string good = "<Pipe><Branch name=\"A\">" + tube + "</Branch></Pipe>";
  const fs::path marker = Write("marker.txt", "MARKER-TEXT-7f3a");
  std::string deep;
  for (int i = 0; i < 300; ++i)
    deep += "<a>";
  deep += "<Pipe/>";
  for (int i = 0; i < 300; ++i)
    deep += "</a>";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not XML", "this is not XML at all"},
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"two roots", good + good},
      {"invalid UTF-8", "<Pipe><Branch name=\"\xC3\x28\"/></Pipe>"},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"X-NO-SUCH\"?>" + good},
      {"internal entity", "<!DOCTYPE Pipe [<!ENTITY n \"B\">]><Pipe><Branch name=\"&n;\">" + tube + "</Branch></Pipe>"},
      {"billion laughs", "<!DOCTYPE Pipe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><Pipe><Branch name=\"&c;\"/></Pipe>"},
      {"parameter entity", "<!DOCTYPE Pipe [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]><Pipe/>"},
      {"system entity", "<!DOCTYPE Pipe [<!ENTITY m SYSTEM \"file://" + marker.string() +
                            "\">]><Pipe><Branch name=\"&m;\">" + tube + "</Branch></Pipe>"},
      {"external DTD", "<!DOCTYPE Pipe SYSTEM \"file://" + marker.string() + "\"><Pipe/>"},
      {"300 levels", deep},
  };
  const long loadsBefore = XmlDomExternalLoads();
  for (const auto& c : cases) {
    CKyPDMSTool tool;
    const fs::path path = Write("case.xml", c.bytes);
    EXPECT_EQ(ImportFile(tool, path), E_FAIL) << c.name;
    EXPECT_TRUE(tool.m_branches.empty()) << c.name;
    EXPECT_FALSE(tool.m_strReason.IsEmpty()) << c.name;
    const std::vector<std::string> traces = MonitorTraces();
    EXPECT_TRUE(HasTrace(traces, "PDMS ERROR : ")) << c.name;
    EXPECT_FALSE(HasTrace(traces, "MARKER-TEXT")) << c.name;
    EXPECT_EQ(tool.BuildBranchRoute(), 0) << c.name;
  }
  EXPECT_EQ(XmlDomExternalLoads(), loadsBefore);

  // Missing file, a folder, and a sparse file above 64 MiB (refused unread).
  const fs::path sparse = m_folder / "big.xml";
  { std::ofstream(sparse, std::ios::binary) << "<Pipe/>"; }
  fs::resize_file(sparse, 65ull << 20);
  for (const fs::path& path : {m_folder / "missing.xml", m_folder, sparse}) {
    CKyPDMSTool tool;
    EXPECT_EQ(ImportFile(tool, path), E_FAIL) << path;
    EXPECT_TRUE(tool.m_branches.empty());
    EXPECT_FALSE(Narrow(tool.ImportMessage(E_FAIL)).empty());
  }
}

// An element with 80 000 attributes (1.2 MB) is refused before libxml2 builds them: its message
// names the file and the element, and nothing is read.
// A branch whose route the build refused is stored without its parts: the box names it and,
// when the route carries the too-long warning, that reason; the rest of the message stays.
TEST_F(PdmsImportTest, ARefusedBranchRouteIsNamedInTheBox) {
  CKyPDMSTool tool;
  tool.m_strFile = u"a.xml";
  const struct {
    const char* name;
    int refused;
    bool tooLong;
    int skipped;
    std::string message;
  } cases[] = {
      {"one, too long", 1, true, 0, "The route of branch <B-1> was stored but not built: too long tube runs."},
      {"one, another refusal", 1, false, 0,
       "The route of branch <B-1> was stored but not built: the check before the build refused it."},
      {"two, after skipped items", 2, true, 3,
       "3 items of the file a.xml were skipped: why. The routes of 2 branches were stored but not built; the first, "
       "<B-1>: too long tube runs."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tool.m_nRefused = c.refused;
    tool.m_strRefused = u"B-1";
    tool.m_bRefusedTooLong = c.tooLong;
    tool.m_nSkipped = c.skipped;
    tool.m_strReason = u"why";
    EXPECT_EQ(Narrow(tool.ImportMessage(1)), c.message);
  }
}

TEST_F(PdmsImportTest, ElementWithTooManyAttributesIsRefused) {
  std::string bytes = "<Pipe><Branch name=\"A\"><element type=\"TUBI\"";
  for (int i = 0; i < 80000; ++i)
    bytes += " attr" + std::to_string(i) + "=\"123\"";
  bytes += "/></Branch></Pipe>";
  ASSERT_GT(bytes.size(), 1200000u);
  const fs::path path = Write("many.xml", bytes);
  CKyPDMSTool tool;
  EXPECT_EQ(ImportFile(tool, path), E_FAIL);
  EXPECT_TRUE(tool.m_branches.empty());
  const std::string message = Narrow(tool.ImportMessage(E_FAIL));
  EXPECT_NE(message.find(path.string()), std::string::npos) << message;
  EXPECT_NE(message.find("element"), std::string::npos) << message;
  EXPECT_NE(message.find("attributes"), std::string::npos) << message;
}

// Failures of the DOM while listing and counting end the import with their result.
TEST_F(PdmsImportTest, FailingListingOrCountingIsReturned) {
  const struct {
    const char* operation;
    int n;
  } cases[] = {
      {"selectNodes", 1}, // listing the pipes
      {"get_length", 1},  // counting the pipes
      {"get_length", 2},  // counting the branches
      {"get_length", 3},  // counting the elements
  };
  for (const auto& c : cases) {
    CKyPDMSTool tool;
    XmlDomFailCall(c.operation, c.n);
    EXPECT_EQ(ImportFile(tool, kPdmsData / "line-bend.xml"), E_FAIL) << c.operation << " " << c.n;
    EXPECT_TRUE(tool.m_branches.empty()) << c.operation << " " << c.n;
    XmlDomResetFailures();
  }
  CKyPDMSTool tool;
  EXPECT_EQ(tool.Import(), E_UNEXPECTED) << "no path";
}

TEST_F(PdmsImportTest, ClassifiesTypesWithoutCase) {
  const struct {
    const WCHAR* type;
    int kind;
  } cases[] = {{u"TUBI", 1}, {u"tubi", 1}, {u"Bend", 2}, {u"VALVE", 3}, {u"tee", 4},   {u"CAP", 5},
               {u"OLET", 6}, {u"Redu", 7}, {u"FLAN", 0}, {u"", 0},      {u"TUBIX", 0}, {nullptr, 0}};
  // Own values by kind: tube d, s; bend corner and d, s, R; valve d, s; tee outlet and four
  // sizes; cap d; olet d, s; reducer four sizes.
  const int kValueCounts[8] = {0, 2, 6, 2, 7, 1, 2, 4};
  for (const auto& c : cases) {
    const std::unique_ptr<PdmsElement> part = ClassifyPdmsPart(c.type);
    ASSERT_TRUE(part) << Narrow(c.type);
    EXPECT_EQ(part->m_nKind, c.kind) << Narrow(c.type);
    EXPECT_TRUE(SameXyz(part->m_start, 0, 0, 0) && SameXyz(part->m_end, 0, 0, 0));
    // The kind's own record, its sizes 0.
    double* values[7] = {};
    const int count = PdmsElementValues(*part, values);
    EXPECT_EQ(count, kValueCounts[c.kind]) << Narrow(c.type);
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(*values[i], 0.0) << Narrow(c.type) << " " << i;
  }
}

TEST_F(PdmsImportTest, ReadersRefuseMissingArguments) {
  CKyPDMSTool tool;
  KyrStringW text(u"old");
  EXPECT_EQ(tool.GetAttributeText(nullptr, u"d", text), E_INVALIDARG);
  EXPECT_TRUE(text.IsEmpty());
  std::vector<KyrStringW> texts;
  EXPECT_EQ(tool.ReadPointAttribute(nullptr, u"start", {u"X"}, texts), E_FAIL);
  EXPECT_EQ(tool.ReadElementGeometry(nullptr, nullptr), E_FAIL);
}

// The grid finds what a plain scan in insertion order finds, also near cell borders and for
// coordinates far beyond any integer range.
TEST(PdmsNodeRegistryTest, AgreesWithALinearScan) {
  std::mt19937_64 random(90);
  std::uniform_int_distribution<int> cell(-20, 20);
  std::uniform_real_distribution<double> jitter(-1.5e-4, 1.5e-4);
  const double scales[] = {1e-4, 1.0, 1e6, 1e15, 1e300};
  for (double scale : scales) {
    PdmsNodeRegistry registry;
    std::vector<PdmsNode> nodes;
    for (int i = 0; i < 3000; ++i) {
      const KyGePoint3d p(cell(random) * scale * 1e-3 + jitter(random), cell(random) * 1e-4 + jitter(random),
                          (i % 7 == 0 ? -scale : scale) + jitter(random));
      int expected = -1;
      for (size_t n = 0; n < nodes.size() && expected < 0; ++n) {
        const KyGePoint3d& q = nodes[n].m_position;
        if (std::fabs(q.x - p.x) <= 1e-4 && std::fabs(q.y - p.y) <= 1e-4 && std::fabs(q.z - p.z) <= 1e-4)
          expected = static_cast<int>(n);
      }
      ASSERT_EQ(registry.Find(p, nodes), expected) << "scale " << scale << " point " << i;
      registry.Register(p, PDMS_TUBE, i, nodes);
    }
  }
  // The largest finite coordinates and both signs.
  PdmsNodeRegistry registry;
  std::vector<PdmsNode> nodes;
  const double big = std::numeric_limits<double>::max();
  EXPECT_EQ(registry.Register(KyGePoint3d(big, -big, 0), 1, 0, nodes), 0);
  EXPECT_EQ(registry.Register(KyGePoint3d(-big, big, 0), 1, 1, nodes), 1);
  EXPECT_EQ(registry.Register(KyGePoint3d(big, -big, 5e-5), 1, 2, nodes), 0);
}

// Two points are one node when each coordinate differs by at most 1e-4, bounds included.
TEST(PdmsNodeRegistryTest, MatchesWithinATenThousandthBoundsIncluded) {
  const struct Case {
    double x, y, z;
    bool match;
  } cases[] = {
      {0.0001, 0, 0, true},   {0, -0.0001, 0, true},   {0, 0, 0.0001, true},
      {0.00011, 0, 0, false}, {0, 0, -0.00011, false}, {0.0001, 0.0001, 0.0002, false},
  };
  for (const Case& c : cases) {
    PdmsNodeRegistry registry;
    std::vector<PdmsNode> nodes;
    registry.Register(KyGePoint3d(0, 0, 0), PDMS_TUBE, 0, nodes);
    EXPECT_EQ(registry.Find(KyGePoint3d(c.x, c.y, c.z), nodes), c.match ? 0 : -1) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(nodes[0].m_nPointId, -1);
    // The node's own predicate answers the same.
    PdmsNode probe;
    probe.m_position = KyGePoint3d(c.x, c.y, c.z);
    EXPECT_EQ(PdmsNode::HasPoint(nodes[0], probe), c.match) << c.x << " " << c.y << " " << c.z;
  }
}

// The command: the file dialog as given, a refused file told in one message box, a cancel, a
// path too long for the buffer, and no XML document at all.
TEST_F(PdmsImportTest, HandlerChoosesImportsAndTellsTheUser) {
  const fs::path hostile = Write("hostile.xml", "<!DOCTYPE Pipe [<!ENTITY a \"x\">]><Pipe/>");
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, Wide(hostile.string()));
  ImportPdmsTubes(nullptr);
  const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text(boxes[0].text.begin(), boxes[0].text.end());
  EXPECT_NE(text.find(hostile.string()), std::string::npos) << text;
  EXPECT_NE(text.find("document type"), std::string::npos) << text;
  EXPECT_TRUE(DebugLines().empty()) << "nothing built";

  EXPECT_TRUE(StoredRoutes().empty());

  // A file read and built whole: no message, the branch stored as a route named after it.
  WeldCatalogue();
  WeldTubeType();
  kywin::ClearMessageBoxLog();
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, Wide((kPdmsData / "line-bend.xml").string()));
  ImportPdmsTubes(nullptr);
  EXPECT_TRUE(kywin::MessageBoxLog().empty());
  ASSERT_EQ(StoredRoutes().size(), 1u);
  EXPECT_EQ(StoredRoutes()[0].name, "B-100");

  // A file whose elements are partly skipped: one message after the build, naming the file
  // and the count; the rest is built.
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, Wide((kPdmsData / "bad-numbers.xml").string()));
  ImportPdmsTubes(nullptr);
  ASSERT_EQ(kywin::MessageBoxLog().size(), 1u);
  const std::u16string skipped = kywin::MessageBoxLog()[0].text;
  EXPECT_EQ(std::string(skipped.begin(), skipped.end()).rfind("6 items of the file ", 0), 0u);
  EXPECT_EQ(StoredRoutes().size(), 2u);
  kywin::ClearMessageBoxLog();
  DebugLines();

  // Cancel, and a path longer than the 1024-character buffer: nothing.
  ImportPdmsTubes(nullptr);
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, u"/" + std::u16string(1100, u'a') + u".xml");
  CKyPDMSTool tool;
  tool.m_strFile = u"/old.xml";
  EXPECT_FALSE(ChooseXmlFile(&tool, nullptr));
  EXPECT_TRUE(tool.m_strFile.IsEmpty());
  EXPECT_TRUE(DebugLines().empty());
  EXPECT_TRUE(kywin::MessageBoxLog().empty());

  // Without the XML library: no document, no file dialog.
  kywin::SetModuleAbsent(u"XmlDom", true);
  CKyPDMSTool absent;
  EXPECT_EQ(absent.m_hrCreate, E_UNEXPECTED);
  EXPECT_EQ(absent.Import(), E_UNEXPECTED);
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, Wide((kPdmsData / "line-bend.xml").string()));
  ImportPdmsTubes(nullptr);
  EXPECT_EQ(kywin::PendingAnswers(), 1u) << "the file dialog was not shown";
  EXPECT_TRUE(DebugLines().empty());
  EXPECT_EQ(StoredRoutes().size(), 2u);
  kywin::SetModuleAbsent(u"XmlDom", false);
}

// Everything an import reads, in a stable text: result, skips, reason, and per branch its name,
// the parts of each kind with all their values and node numbers, and the nodes with their
// references. Numbers with 17 digits, so that a changed bit shows.
std::string DumpImport(CKyPDMSTool& tool, int result) {
  std::string out;
  char buffer[64];
  const auto number = [&](double v) {
    std::snprintf(buffer, sizeof buffer, " %.17g", v);
    out += buffer;
  };
  const auto point = [&](const KyGePoint3d& p) { number(p.x), number(p.y), number(p.z); };
  out += "result " + std::to_string(result) + " skipped " + std::to_string(tool.m_nSkipped) + " reason '" +
         Narrow(tool.m_strReason) + "'\n";
  for (const PdmsBranch& branch : tool.m_branches) {
    out += "branch '" + Narrow(branch.m_strName) + "'\n";
    const auto parts = [&](const auto& list) {
      for (const PdmsElement& part : list) {
        out += "  kind " + std::to_string(part.m_nKind) + " nodes " + std::to_string(part.m_nStartNode) + " " +
               std::to_string(part.m_nEndNode) + ":";
        point(part.m_start), point(part.m_end);
        const double* values[7] = {};
        for (int i = 0, n = PdmsElementValues(part, values); i < n; ++i)
          number(*values[i]);
        out += "\n";
      }
    };
    parts(branch.m_tubes), parts(branch.m_bends), parts(branch.m_valves), parts(branch.m_tees);
    parts(branch.m_caps), parts(branch.m_olets), parts(branch.m_reducers);
    for (const PdmsNode& node : branch.m_nodes) {
      out += "  node";
      point(node.m_position);
      for (const PdmsNodeRef& ref : node.m_references)
        out += " " + std::to_string(ref.m_nKind) + "/" + std::to_string(ref.m_nIndex);
      out += "\n";
    }
  }
  return out;
}

// Points that lie about one tolerance (1e-4) apart around cell edges, and numbers written in
// every form the reader takes: generated the same way every run.
std::string NearPointsFile() {
  std::string xml = "<?xml version=\"1.0\"?>\n<Pipe><Branch name=\"near\">\n";
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const double offsets[] = {0, 9e-5, -9e-5, 1e-4, -1e-4, 1.1e-4, 1.5e-4, 2e-4, -2.1e-4, 7.9e-4, 8e-4, 8.1e-4, -8e-4};
  const auto at = [&](int base) {
    const double value = base + offsets[next() % 13];
    char written[48];
    if (next() % 2)
      std::snprintf(written, sizeof written, "%.7f", value);
    else
      std::snprintf(written, sizeof written, "%.6e", value);
    std::string text = written;
    if (next() % 4 == 0)
      std::replace(text.begin(), text.end(), '.', ',');
    return text;
  };
  for (int i = 0; i < 300; ++i) {
    const int a = static_cast<int>(next() % 6), b = static_cast<int>(next() % 6);
    // One call after the other: the order of the random numbers is fixed.
    const std::string type = next() % 3 ? "TUBI" : "tubi";
    std::string v[6];
    const int bases[6] = {a * 10, b * 10, 0, b * 10, a * 10, 5};
    for (int k = 0; k < 6; ++k)
      v[k] = at(bases[k]);
    xml += "<element type=\"" + type + "\"><start X=\"" + v[0] + "\" Y=\"" + v[1] + "\" Z=\"" + v[2] + "\"/><end X=\"" +
           v[3] + "\" Y=\"" + v[4] + "\" Z=\" " + v[5] + "\"/><dia d=\"57\"/><thk s=\"3\"/></element>\n";
  }
  return xml + "</Branch></Pipe>\n";
}

// What the import reads from each fixture, and from points around the node tolerance, stays as
// it was before the import was made faster (the DOM's values read in place, the node cells
// widened, plain numbers read without a narrow copy): tests/data/Ductora/pdms/imports.expected
// was written by the import before those changes.
TEST_F(PdmsImportTest, FixturesReadAsBefore) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kPdmsData))
    if (entry.path().extension() == ".xml")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  files.push_back(Write("near.xml", NearPointsFile()));
  std::string dump;
  for (const fs::path& file : files) {
    CKyPDMSTool tool;
    const int result = ImportFile(tool, file);
    dump += "== " + file.filename().string() + "\n" + DumpImport(tool, result);
  }
  std::ifstream in(kPdmsData / "imports.expected", std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(dump, expected);
  DebugLines();
}

// ---- Tubes that follow their route ----

std::string Num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

std::string Xyz(const char* tag, const KyGePoint3d& p) {
  return std::string("<") + tag + " X=\"" + Num(p.x) + "\" Y=\"" + Num(p.y) + "\" Z=\"" + Num(p.z) + "\"/>";
}

std::string Tubi(const KyGePoint3d& a, const KyGePoint3d& b) {
  return "<element type=\"TUBI\">" + Xyz("start", a) + Xyz("end", b) + "<dia d=\"57\"/><thk s=\"3\"/></element>";
}

std::string Bend(const KyGePoint3d& a, const KyGePoint3d& b, const KyGePoint3d& corner, double r) {
  return "<element type=\"BEND\">" + Xyz("start", a) + Xyz("end", b) + Xyz("Pos", corner) +
         "<dia d=\"57\"/><thk s=\"3\"/><radi R=\"" + Num(r) + "\"/></element>";
}

std::string Valve(const KyGePoint3d& a, const KyGePoint3d& b) {
  return "<element type=\"VALVE\">" + Xyz("start", a) + Xyz("end", b) + "<dia d=\"57\"/><thk s=\"3\"/></element>";
}

std::string Tee(const KyGePoint3d& a, const KyGePoint3d& b, const KyGePoint3d& outlet) {
  return "<element type=\"TEE\">" + Xyz("start", a) + Xyz("end", b) + Xyz("PosOut", outlet) +
         "<dia d=\"57\"/><thk s=\"3\"/><diaOut d=\"57\"/><thkOut s=\"3\"/></element>";
}

using BranchElements = std::pair<std::string, std::vector<std::string>>;

std::string PlantFile(const std::vector<BranchElements>& branches) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pipe>\n";
  for (const auto& [name, elements] : branches) {
    xml += "<Branch name=\"" + name + "\">\n";
    for (const std::string& element : elements)
      xml += element + "\n";
    xml += "</Branch>\n";
  }
  return xml + "</Pipe>\n";
}

// A corner of a tube's path: where its straights meet, and the bend's radius there (0: none).
struct Corner {
  KyGePoint3d at;
  double radius = 0.0;
};

// The tube's corners in world coordinates as the pipe engine reads its path back.
std::vector<Corner> TubeCorners(const kyrWorkID& id) {
  std::vector<Corner> corners;
  MObjPtr<IKyObject> object;
  if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object)
    return corners;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(PipePartPtr(static_cast<IKyObject*>(object))));
  if (FAILED(tools->SetupCoordinateSystem()) || FAILED(tools->LoadPath()))
    return corners;
  for (int i = 0; i < tools->m_vertices.GetSize(); ++i) {
    const PathVertex& v = tools->m_vertices[i];
    corners.push_back({KyGePoint3d(v.x, v.y, v.z), v.radius});
  }
  return corners;
}

// The corners as the case expects them, in either direction (the build may run a tube from
// either end); the tolerance grows with the coordinates.
bool SameCorners(const std::vector<Corner>& got, std::vector<Corner> want) {
  const auto same = [](const std::vector<Corner>& a, const std::vector<Corner>& b) {
    if (a.size() != b.size())
      return false;
    for (size_t i = 0; i < a.size(); ++i) {
      const double scale = std::max({1.0, std::fabs(b[i].at.x), std::fabs(b[i].at.y), std::fabs(b[i].at.z)});
      if (a[i].at.distanceTo(b[i].at) > 1e-9 * scale || std::fabs(a[i].radius - b[i].radius) > 1e-9 * scale)
        return false;
    }
    return true;
  };
  if (same(got, want))
    return true;
  std::reverse(want.begin(), want.end());
  return same(got, want);
}

std::string Text(const std::vector<Corner>& corners) {
  std::string out;
  for (const Corner& c : corners)
    out += "(" + Num(c.at.x) + ", " + Num(c.at.y) + ", " + Num(c.at.z) + ") r " + Num(c.radius) + "; ";
  return out;
}

// A plant of one branch per shape, each built into tubes that follow its route: the tubes'
// corners worked out by hand (the corner of a bend is where the tangents at its ends meet, its
// radius the bend's), and the whole build of each stored route sound (CheckRouteBuild). The
// bends are 57 x 3 of R 150 unless said.
TEST_F(PdmsImportTest, EveryShapeIsBuiltIntoTubesThatFollowItsRoute) {
  WeldCatalogue();
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  const KyGePoint3d o(0, 0, 0);
  // The L: tube 1 (0,0,0)-(500,0,0), the bend about (500,150,0) to (650,150,0), tube 2 up to
  // (650,800,0): one tube with its corner at (650,0,0).
  const std::string t1 = Tubi(o, {500, 0, 0});
  const std::string b1 = Bend({500, 0, 0}, {650, 150, 0}, {650, 0, 0}, 150);
  const std::string t2 = Tubi({650, 150, 0}, {650, 800, 0});
  const std::vector<Corner> l = {{o}, {{650, 0, 0}, 150}, {{650, 800, 0}}};
  const double big = 4e10;
  const struct Shape {
    const char* name;
    std::vector<std::string> elements;
    std::vector<std::vector<Corner>> tubes;
  } shapes[] = {
      {"L-1", {t1, b1, t2}, {l}},
      {"L-2", {t1, t2, b1}, {l}},
      {"L-3", {b1, t1, t2}, {l}},
      {"L-4", {b1, t2, t1}, {l}},
      {"L-5", {t2, t1, b1}, {l}},
      {"L-6", {t2, b1, t1}, {l}},
      // The S of two bends that touch at (650,150,0): corners (650,0,0) and (650,300,0).
      {"S",
       {t1, b1, Bend({650, 150, 0}, {800, 300, 0}, {650, 300, 0}, 150), Tubi({800, 300, 0}, {1500, 300, 0})},
       {{{o}, {{650, 0, 0}, 150}, {{650, 300, 0}, 150}, {{1500, 300, 0}}}}},
      // The second bend turns up out of the first one's plane, about (650,150,150).
      {"S-up",
       {t1, b1, Bend({650, 150, 0}, {650, 300, 150}, {650, 300, 0}, 150), Tubi({650, 300, 150}, {650, 300, 800})},
       {{{o}, {{650, 0, 0}, 150}, {{650, 300, 0}, 150}, {{650, 300, 800}}}}},
      {"three",
       {t1, b1, Bend({650, 150, 0}, {800, 300, 0}, {650, 300, 0}, 150),
        Bend({800, 300, 0}, {950, 450, 0}, {950, 300, 0}, 150), Tubi({950, 450, 0}, {950, 1000, 0})},
       {{{o}, {{650, 0, 0}, 150}, {{650, 300, 0}, 150}, {{950, 300, 0}, 150}, {{950, 1000, 0}}}}},
      // Three bends: up out of the plane, then along +X at Z 300.
      {"three-up",
       {t1, b1, Bend({650, 150, 0}, {650, 300, 150}, {650, 300, 0}, 150),
        Bend({650, 300, 150}, {800, 300, 300}, {650, 300, 300}, 150), Tubi({800, 300, 300}, {1500, 300, 300})},
       {{{o}, {{650, 0, 0}, 150}, {{650, 300, 0}, 150}, {{650, 300, 300}, 150}, {{1500, 300, 300}}}}},
      // A valve or a tee right before the bend: the tube after it begins with the bend.
      {"valve",
       {Tubi(o, {400, 0, 0}), Valve({400, 0, 0}, {500, 0, 0}), b1, t2},
       {{{o}, {{400, 0, 0}}}, {{{500, 0, 0}}, {{650, 0, 0}, 150}, {{650, 800, 0}}}}},
      {"tee",
       {Tubi(o, {400, 0, 0}), Tee({400, 0, 0}, {500, 0, 0}, {450, 100, 0}), b1, t2},
       {{{o}, {{400, 0, 0}}}, {{{500, 0, 0}}, {{650, 0, 0}, 150}, {{650, 800, 0}}}}},
      // The line forks at (500,0,0), the branch beginning with a bend about (650,0,0) that
      // leaves across the line: no fitting stands there, each way its own tube.
      {"fork",
       {t1, Tubi({500, 0, 0}, {1000, 0, 0}), Bend({500, 0, 0}, {650, 150, 0}, {500, 150, 0}, 150),
        Tubi({650, 150, 0}, {1500, 150, 0})},
       {{{o}, {{500, 0, 0}}},
        {{{500, 0, 0}}, {{1000, 0, 0}}},
        {{{500, 0, 0}}, {{500, 150, 0}, 150}, {{1500, 150, 0}}}}},
      // A branch that begins and ends with a bend.
      {"ends",
       {Bend(o, {150, 150, 0}, {150, 0, 0}, 150), Tubi({150, 150, 0}, {150, 800, 0}),
        Bend({150, 800, 0}, {300, 950, 0}, {150, 950, 0}, 150)},
       {{{o}, {{150, 0, 0}, 150}, {{150, 950, 0}, 150}, {{300, 950, 0}}}}},
      // A square ring of side 1000 with its corners bent to R 100: one tube round it, closed
      // by its last bend.
      {"ring",
       {Tubi({100, 0, 0}, {900, 0, 0}), Bend({900, 0, 0}, {1000, 100, 0}, {1000, 0, 0}, 100),
        Tubi({1000, 100, 0}, {1000, 900, 0}), Bend({1000, 900, 0}, {900, 1000, 0}, {1000, 1000, 0}, 100),
        Tubi({900, 1000, 0}, {100, 1000, 0}), Bend({100, 1000, 0}, {0, 900, 0}, {0, 1000, 0}, 100),
        Tubi({0, 900, 0}, {0, 100, 0}), Bend({0, 100, 0}, {100, 0, 0}, o, 100)},
       {{{{100, 0, 0}}, {{1000, 0, 0}, 100}, {{1000, 1000, 0}, 100}, {{0, 1000, 0}, 100}, {o, 100}, {{100, 0, 0}}}}},
      // A quarter bend of R 4e10 within the reach: its corner at (4e10 + 1000, 0, 0).
      {"reach",
       {Tubi(o, {1000, 0, 0}), Bend({1000, 0, 0}, {1000 + big, big, 0}, {1000 + big, 0, 0}, big),
        Tubi({1000 + big, big, 0}, {1000 + big, big + 1000, 0})},
       {{{o}, {{1000 + big, 0, 0}, big}, {{1000 + big, big + 1000, 0}}}}},
  };
  std::vector<BranchElements> branches;
  for (const Shape& shape : shapes)
    branches.push_back({shape.name, shape.elements});
  const fs::path file = Write("plant.xml", PlantFile(branches));
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, file), 1);
  EXPECT_EQ(tool.BuildBranchRoute(), static_cast<int>(std::size(shapes)));
  EXPECT_EQ(tool.m_nSkipped, 0);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)), "");

  std::vector<StoredRoute> routes = StoredRoutes();
  ASSERT_EQ(routes.size(), std::size(shapes));
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const auto route =
        std::find_if(routes.begin(), routes.end(), [&](const StoredRoute& r) { return r.name == shape.name; });
    ASSERT_NE(route, routes.end());
    KyRouteManager& m = *route->manager;
    std::vector<std::vector<Corner>> tubes;
    ForEachValue(m.GetFittingData().m_partLinks,
                 [&](const KyrStringW&, const PartLinkRecord& link) { tubes.push_back(TubeCorners(link.m_idTube)); });
    ASSERT_EQ(tubes.size(), shape.tubes.size());
    for (const std::vector<Corner>& want : shape.tubes) {
      const bool found =
          std::any_of(tubes.begin(), tubes.end(), [&](const auto& got) { return SameCorners(got, want); });
      EXPECT_TRUE(found) << "no tube " << Text(want);
    }
    if (::testing::Test::HasFailure())
      for (const auto& got : tubes)
        ADD_FAILURE() << "built " << Text(got);
    // The route as stored and its tubes: every segment followed once.
    for (const BuildFault& fault : CheckRouteBuild(m, {}))
      ADD_FAILURE() << Narrow(fault.what);
  }
}

// What the import cannot build is named by branch and element, with why, in the box and the
// summary; "0 items skipped" is never said of a file not built whole.
TEST_F(PdmsImportTest, WhatCannotBeBuiltIsNamedByBranch) {
  WeldCatalogue();
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  const KyGePoint3d o(0, 0, 0);
  const std::string far = "<element type=\"TUBI\"><start X=\"-1e11\" Y=\"-1e11\" Z=\"-1e11\"/><end X=\"1e11\" "
                          "Y=\"1e11\" Z=\"1e11\"/><dia d=\"57\"/><thk s=\"3\"/></element>";
  const std::string wide = "<element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"1000\" Y=\"0\" "
                           "Z=\"0\"/><dia d=\"1e308\"/><thk s=\"3\"/></element>";
  const fs::path file =
      Write("named.xml",
            PlantFile({// A bend about (650,0,0) whose tangents leave the tubes at its ends at 90 degrees.
                       {"K",
                        {Tubi(o, {500, 0, 0}), Bend({500, 0, 0}, {650, 150, 0}, {500, 150, 0}, 150),
                         Tubi({650, 150, 0}, {650, 800, 0})}},
                       {"BO", {Tubi(o, {1000, 0, 0}), Tubi({1000, 0, 0}, {500, 0, 0})}},
                       {"TW", {Tubi(o, {1000, 0, 0}), Tubi(o, {1000, 0, 0})}},
                       {"DN", {wide}},
                       {"F", {far}}}));
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, file), 1);
  EXPECT_EQ(tool.BuildBranchRoute(), 3);
  EXPECT_EQ(tool.m_nSkipped, 5);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)),
            "5 items of the file " + file.string() +
                " were skipped: Branch <DN> element 1 has a size beyond the drawing's reach (more than "
                "100000000000); Branch <K> element 2 (bend 1): its tangents do not run on from the tubes at its "
                "ends; Branch <BO> element 2 (tube 2) lies over element 1 (tube 1); Branch <TW> element 2 (tube 2) "
                "lies over element 1 (tube 1); Branch <F> element 1 (tube 1) reaches beyond the drawing's reach as "
                "the route holds it (more than 1e11 from the origin on an axis).");
  EXPECT_EQ(Narrow(tool.SummaryLine()),
            "PDMS import of " + file.string() + ": 5 branches read, 3 routes made, 4 tubes built, 5 items skipped.");
  // What was left out is no part of the routes: each is built whole.
  for (const StoredRoute& route : StoredRoutes()) {
    SCOPED_TRACE(route.name);
    EXPECT_TRUE(CheckRouteBuild(*route.manager, {}).empty());
  }
}

// Numbers are decimal texts with "." or "," as they stand: any other text is no number, and its
// element is named with the value as the file writes it.
TEST_F(PdmsImportTest, ATextThatIsNoDecimalNumberSkipsItsElement) {
  const struct {
    const char* text;
    bool number;
    double value;
  } cases[] = {{"250", true, 250},  {"-1.5", true, -1.5}, {"1,5", true, 1.5},    {" 7 ", true, 7},
               {"+2", true, 2},     {".5", true, 0.5},    {"5.", true, 5},       {"1.5e2", true, 150},
               {"1E-1", true, 0.1}, {"abc", false, 0},    {"", false, 0},        {"0x10", false, 0},
               {"300mm", false, 0}, {"100abc", false, 0}, {"1.000,5", false, 0}, {"1e", false, 0},
               {"--1", false, 0},   {"nan", false, 0},    {"inf", false, 0},     {".", false, 0},
               {"1 2", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string element = std::string("<element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"") +
                                c.text + "\" Y=\"0\" Z=\"1000\"/><dia d=\"57\"/><thk s=\"3\"/></element>";
    CKyPDMSTool tool;
    ASSERT_EQ(ImportFile(tool, Write("number.xml", PlantFile({{"N", {element}}}))), 1);
    ASSERT_EQ(tool.m_branches.size(), 1u);
    if (c.number) {
      ASSERT_EQ(tool.m_branches[0].m_tubes.size(), 1u);
      EXPECT_EQ(tool.m_branches[0].m_tubes[0].m_end.x, c.value);
      EXPECT_EQ(tool.m_nSkipped, 0);
    } else {
      EXPECT_TRUE(tool.m_branches[0].m_tubes.empty());
      EXPECT_EQ(tool.m_nSkipped, 1);
      EXPECT_EQ(Narrow(tool.m_skipped.at(0)),
                std::string("Branch <N> element 1 has a value that is no decimal number: <end X=\"") + c.text + "\">");
    }
  }
}

// Two tube ends within 1e-4 on each axis are one node, and the route takes the tube's own line
// from there: both tubes are built (the second's start lies 1.13e-4 from the node).
TEST_F(PdmsImportTest, EndsWithinTheNodeRuleJoinAndBothTubesAreBuilt) {
  WeldCatalogue();
  WeldTubeType();
  // The corner between them gets its mitre: the catalogue has the bend section template.
  Folder(u"KYR System/Templates", u"Templates");
  Element(u"KYR System/Templates", 0x55B54AE73CF29752ull, u"Bend section");
  kytyp::Set3dSiteAvailable(true);
  const fs::path file = Write(
      "join.xml", PlantFile({{"J",
                              {Tubi({0, 0, 0}, {1000, 0, 0}),
                               "<element type=\"TUBI\"><start X=\"1000.00008\" Y=\"0.00008\" Z=\"0\"/><end "
                               "X=\"1000.00008\" Y=\"1000\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element>"}}}));
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, file), 1);
  ASSERT_EQ(tool.m_branches.at(0).m_nodes.size(), 3u);
  EXPECT_EQ(tool.BuildBranchRoute(), 1);
  EXPECT_EQ(tool.m_nSkipped, 0);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)), "");
  const std::vector<StoredRoute> routes = StoredRoutes();
  ASSERT_EQ(routes.size(), 1u);
  KyRouteManager& m = *routes[0].manager;
  EXPECT_EQ(m.GetSegmentCount(), 2);
  EXPECT_EQ(m.GetFittingData().m_partLinks.GetCount(), 2);
  EXPECT_TRUE(CheckRouteBuild(m, {}).empty());
}

// On a host whose pipes hold at most 21 path points, a branch of 60 bends in a row needs more:
// its tube is not built, and the box names the branch and its elements, not route points.
TEST_F(PdmsImportTest, ATubeTheHostCannotHoldIsNamedByItsBranch) {
  WeldCatalogue();
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  kytyp::SetNativeVersion(0x0A000000);
  // A staircase: tubes of 100 along +X and +Y in turn, joined by quarter bends of R 30 (above half
  // the tube's Dn of 57).
  std::vector<std::string> elements;
  KyGePoint3d at(0, 0, 0);
  for (int i = 0; i < 60; ++i) {
    const bool alongX = i % 2 == 0;
    const KyGePoint3d end = alongX ? KyGePoint3d(at.x + 100, at.y, 0) : KyGePoint3d(at.x, at.y + 100, 0);
    elements.push_back(Tubi(at, end));
    const KyGePoint3d corner = alongX ? KyGePoint3d(end.x + 30, end.y, 0) : KyGePoint3d(end.x, end.y + 30, 0);
    const KyGePoint3d next = alongX ? KyGePoint3d(corner.x, corner.y + 30, 0) : KyGePoint3d(corner.x + 30, corner.y, 0);
    elements.push_back(Bend(end, next, corner, 30));
    at = next;
  }
  elements.push_back(Tubi(at, {at.x + 100, at.y, 0}));
  const fs::path file = Write("stairs.xml", PlantFile({{"Z", elements}}));
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, file), 1);
  EXPECT_EQ(tool.BuildBranchRoute(), 1);
  EXPECT_EQ(tool.m_nSkipped, 121);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)),
            "121 items of the file " + file.string() +
                " were skipped: Branch <Z>: no tube was built along element 1 (tube 1), element 2 (bend 1), element 3 "
                "(tube 2), ...: too many points in Pipe's path. Now supported 21 points.");
  EXPECT_EQ(Narrow(tool.SummaryLine()),
            "PDMS import of " + file.string() + ": 1 branches read, 1 routes made, 0 tubes built, 121 items skipped.");
  kytyp::SetNativeVersion(0x10000000);
}

// A catalogue written without the weld joint's three parts: the box says which it did not find.
TEST_F(PdmsImportTest, TheBoxNamesTheWeldJointsPartsTheCatalogueLacks) {
  Folder(kWeld, u"Weld joint");
  Folder(kWeld + u"/1", u"Tubes");
  Element(kWeld + u"/1", 0x4011, u"Tube 57x3");
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  const fs::path file = Write("plain.xml", PlantFile({{"P", {Tubi({0, 0, 0}, {1000, 0, 0})}}}));
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, file), 1);
  EXPECT_EQ(tool.BuildBranchRoute(), 1);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)),
            "1 items of the file " + file.string() +
                " were skipped: Branch <P>: no tube was built along element 1 (tube 1): no tube could be made of the "
                "pipeline's tube type and the straight-tube template (database node 568d865cf0a2f1ff). The "
                "catalogue: the catalogue's weld joint has no tube type 52315BBAD8F3CE21 in its category 1; the "
                "catalogue's weld joint has no tee 486FB624B7B2817D in its category 3; the catalogue's weld joint "
                "has no bend 4EDF451ACF6A545A in its category 26.");
}

// ---- Rounded plant files ----

// A number as a plant file writes it: to that many decimals, trailing zeros dropped when asked.
std::string Rounded(double v, int decimals, bool drop = false) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  std::string out = text;
  if (drop && out.find('.') != std::string::npos) {
    while (out.back() == '0')
      out.pop_back();
    if (out.back() == '.')
      out.pop_back();
  }
  if (out == "-0")
    out = "0";
  return out;
}

std::string RoundedXyz(const char* tag, const KyGePoint3d& p, int decimals, bool drop = false) {
  return std::string("<") + tag + " X=\"" + Rounded(p.x, decimals, drop) + "\" Y=\"" + Rounded(p.y, decimals, drop) +
         "\" Z=\"" + Rounded(p.z, decimals, drop) + "\"/>";
}

std::string RoundedTubi(const KyGePoint3d& a, const KyGePoint3d& b, int decimals, bool drop = false) {
  return "<element type=\"TUBI\">" + RoundedXyz("start", a, decimals, drop) + RoundedXyz("end", b, decimals, drop) +
         "<dia d=\"57\"/><thk s=\"3\"/></element>";
}

std::string RoundedBend(const KyGePoint3d& a, const KyGePoint3d& b, const KyGePoint3d& corner, double r, int decimals,
                        bool drop = false) {
  return "<element type=\"BEND\">" + RoundedXyz("start", a, decimals, drop) + RoundedXyz("end", b, decimals, drop) +
         RoundedXyz("Pos", corner, decimals, drop) + "<dia d=\"57\"/><thk s=\"3\"/><radi R=\"" +
         Rounded(r, decimals, true) + "\"/></element>";
}

// The precision of a number's text: half a unit of its last written digit.
TEST(PdmsNumberPrecisionTest, HalfAUnitOfTheLastWrittenDigit) {
  const struct {
    const char16_t* text;
    double precision;
  } cases[] = {{u"2000", 0.5},   {u"1913.4", 0.05}, {u"2043.30", 0.005}, {u"-0.0001", 0.00005},
               {u"1,25", 0.005}, {u"1.5e2", 5},     {u"15E-1", 0.05},    {u" 7 ", 0.5},
               {u".5", 0.05},    {u"5.", 0.5},      {u"abc", 0},         {u"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_NEAR(PdmsNumberPrecision(c.text), c.precision, c.precision * 1e-12);
  }
}

// The L of 60 degrees with R 150 written to 0.01 mm, worked by hand: the tangent length is
// 150 tan 30 = 86.60254 where the file writes 86.6 (1913.40) and 86.6019 (2043.30, 75.00); the
// element's precision is that of "1913.40", 0.005. The tube's line runs from (2000,0,0) towards
// (2500, 866.03, 0), a turn of 60.00013 degrees, whose tangent length 86.60277 puts the bend's
// start at (1913.39723, 0, 0), 0.0028 from the file's, and its end, 86.60277 along the unit
// vector (0.49999801, 0.86602655), at (2043.30121, 75.00030, 0), 0.0003 from the file's.
// One tube is built with its corner at (2000,0,0) and R 150, and nothing is named.
TEST_F(PdmsImportTest, TheLOfSixtyDegreesWrittenToAHundredthIsBuiltWhole) {
  WeldCatalogue();
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  const std::string file =
      PlantFile({{"L-60",
                  {"<element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"1913.40\" Y=\"0.00\" Z=\"0\"/>"
                   "<dia d=\"57\"/><thk s=\"3\"/></element>",
                   "<element type=\"BEND\"><start X=\"1913.40\" Y=\"0.00\" Z=\"0\"/><end X=\"2043.30\" Y=\"75.00\" "
                   "Z=\"0\"/><Pos X=\"2000\" Y=\"0\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/><radi R=\"150\"/></element>",
                   "<element type=\"TUBI\"><start X=\"2043.30\" Y=\"75.00\" Z=\"0\"/><end X=\"2500.00\" Y=\"866.03\" "
                   "Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element>"}}});
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, Write("l60.xml", file)), 1);
  ASSERT_EQ(tool.m_branches.at(0).m_bends.size(), 1u);
  EXPECT_DOUBLE_EQ(tool.m_branches[0].m_bends[0].m_dPrecision, 0.005);
  EXPECT_EQ(tool.BuildBranchRoute(), 1);
  EXPECT_EQ(tool.m_nSkipped, 0);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)), "");
  const PdmsBend& bend = tool.m_branches[0].m_bends[0];
  EXPECT_TRUE(NearXyz(bend.m_start, 1913.39723, 0, 0, 1e-5)) << Num(bend.m_start.x);
  EXPECT_TRUE(NearXyz(bend.m_end, 2043.30121, 75.00030, 0, 1e-5)) << Num(bend.m_end.x) << " " << Num(bend.m_end.y);
  const std::vector<StoredRoute> routes = StoredRoutes();
  ASSERT_EQ(routes.size(), 1u);
  KyRouteManager& m = *routes[0].manager;
  std::vector<std::vector<Corner>> tubes;
  ForEachValue(m.GetFittingData().m_partLinks,
               [&](const KyrStringW&, const PartLinkRecord& link) { tubes.push_back(TubeCorners(link.m_idTube)); });
  ASSERT_EQ(tubes.size(), 1u);
  EXPECT_TRUE(SameCorners(tubes[0], {{{0, 0, 0}}, {{2000, 0, 0}, 150}, {{2500, 866.03, 0}}})) << Text(tubes[0]);
  EXPECT_TRUE(CheckRouteBuild(m, {}).empty());
}

// A plant as plant files are written: branches of one to five bends in random orientations
// (turns of 10 to 170 degrees, R 76.2 to 300, some welded to the bend before them, tubes of 40
// to 2000 between), placed up to 1e6 from the origin, written to 0.1, 0.01, 0.001 and 0.0001 mm
// (some numbers without their trailing zeros). Every bend is built, nothing is named, and each
// branch's one tube, read back from its path, is judged against the file's own geometry: its ends
// the file's free ends as written, its bends of the file's R, and each corner within the file's
// precision of the corner the file writes (a corner slides along its line only where a welded
// bend needs it, by no more than the rounding of the tangent lengths carried through the turn).
TEST_F(PdmsImportTest, RoundedPlantFilesBuildEveryBend) {
  WeldCatalogue();
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  std::mt19937 random(177);
  const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  const auto unit = [](const KyGeVector3d& v) { return v / v.length(); };
  const double radii[] = {76.2, 114.3, 150, 300};
  struct Branch {
    std::string name;
    int decimals;
    KyGePoint3d start, end;
    std::vector<KyGePoint3d> corners; // as the file writes them
    std::vector<double> radii;
    std::vector<bool> welded;
  };
  std::vector<Branch> plant;
  std::vector<BranchElements> written;
  int bendCount = 0;
  for (int decimals = 1; decimals <= 4; ++decimals)
    for (int n = 0; n < 40; ++n) {
      Branch branch;
      branch.name = "R" + std::to_string(decimals) + "-" + std::to_string(n);
      branch.decimals = decimals;
      const bool drop = n % 3 == 0;
      const double reach = n % 2 ? 1e6 - 2e4 : 5e3;
      KyGePoint3d at(uniform(-reach, reach), uniform(-reach, reach), uniform(-reach, reach));
      KyGeVector3d d = unit(KyGeVector3d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
      branch.start = at;
      std::vector<std::string> elements;
      const int bends = 1 + n % 5;
      KyGePoint3d tubeStart = at;
      for (int b = 0; b < bends; ++b) {
        // Every turn from 10 to 170 degrees is met: the first bend of a branch sweeps them in order.
        const double turn = (b == 0 ? 10.0 + 160.0 * n / 39.0 : uniform(10, 170)) * std::numbers::pi / 180;
        const double r = radii[(n + b) % 4];
        const double tangent = r * std::tan(turn / 2);
        const bool welded = b > 0 && (n + b) % 3 == 0;
        const double straight = welded ? 0.0 : uniform(40, 2000);
        const KyGePoint3d corner = at + d * (straight + tangent);
        const KyGePoint3d bendStart = corner - d * tangent;
        KyGeVector3d k = KyGeVector3d(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        k = unit(k - d * k.dotProduct(d));
        const KyGeVector3d next = d * std::cos(turn) + k.crossProduct(d) * std::sin(turn);
        const KyGePoint3d bendEnd = corner + next * tangent;
        if (!welded)
          elements.push_back(RoundedTubi(tubeStart, bendStart, decimals, drop));
        elements.push_back(RoundedBend(bendStart, bendEnd, corner, r, decimals, drop));
        branch.corners.push_back(corner);
        branch.radii.push_back(r);
        branch.welded.push_back(welded);
        at = bendEnd;
        tubeStart = bendEnd;
        d = next;
        ++bendCount;
      }
      branch.end = at + d * uniform(40, 2000);
      elements.push_back(RoundedTubi(tubeStart, branch.end, decimals, drop));
      // The checker's values are the file's own: the numbers as written, read back.
      const auto asWritten = [&](const KyGePoint3d& p) {
        return KyGePoint3d(std::stod(Rounded(p.x, decimals)), std::stod(Rounded(p.y, decimals)),
                           std::stod(Rounded(p.z, decimals)));
      };
      branch.start = asWritten(branch.start);
      branch.end = asWritten(branch.end);
      for (KyGePoint3d& c : branch.corners)
        c = asWritten(c);
      written.push_back({branch.name, elements});
      plant.push_back(branch);
    }
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, Write("rounded.xml", PlantFile(written))), 1);
  EXPECT_EQ(tool.BuildBranchRoute(), static_cast<int>(plant.size()));
  EXPECT_EQ(tool.m_nSkipped, 0);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)), "");
  EXPECT_EQ(bendCount, 480);
  std::vector<StoredRoute> routes = StoredRoutes();
  ASSERT_EQ(routes.size(), plant.size());
  double worst = 0.0;
  for (const Branch& branch : plant) {
    SCOPED_TRACE(branch.name);
    const auto route =
        std::find_if(routes.begin(), routes.end(), [&](const StoredRoute& r) { return r.name == branch.name; });
    ASSERT_NE(route, routes.end());
    KyRouteManager& m = *route->manager;
    std::vector<std::vector<Corner>> tubes;
    ForEachValue(m.GetFittingData().m_partLinks,
                 [&](const KyrStringW&, const PartLinkRecord& link) { tubes.push_back(TubeCorners(link.m_idTube)); });
    ASSERT_EQ(tubes.size(), 1u);
    std::vector<Corner> got = tubes[0];
    ASSERT_EQ(got.size(), branch.corners.size() + 2) << Text(got);
    if (got.front().at.distanceTo(branch.start) > got.back().at.distanceTo(branch.start))
      std::reverse(got.begin(), got.end());
    const double e = 0.5 * std::pow(10.0, -branch.decimals);
    EXPECT_LE(got.front().at.distanceTo(branch.start), 1e-6) << Text(got);
    EXPECT_LE(got.back().at.distanceTo(branch.end), 1e-6) << Text(got);
    for (size_t c = 0; c < branch.corners.size(); ++c) {
      const Corner& corner = got[c + 1];
      EXPECT_NEAR(corner.radius, branch.radii[c], 1e-9 * branch.radii[c]);
      const double off = corner.at.distanceTo(branch.corners[c]);
      worst = std::max(worst, off / e);
      // A corner the file gives stays; one slid for a welded bend moves within the tolerance.
      EXPECT_LE(off, branch.welded[c] ? 40.0 * e : 1e-6) << "corner " << c << " " << Text(got);
    }
    for (const BuildFault& fault : CheckRouteBuild(m, {}))
      ADD_FAILURE() << Narrow(fault.what);
  }
  RecordProperty("WorstCornerOffInPrecisions", std::to_string(worst));
}

// Bends that no rounding explains are still left out and named: R 90 on tangents that give 150,
// and, in a file written to 0.001 mm, R 1 % off the tangents' at every turn from 10 to 170 degrees.
TEST_F(PdmsImportTest, BendsNoRoundingExplainsAreNamed) {
  WeldCatalogue();
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  std::vector<BranchElements> written;
  // The quarter bend about (1150,0,0) whose tangents give 150, written with R 90.
  written.push_back(
      {"R90",
       {RoundedTubi({0, 0, 0}, {1000, 0, 0}, 1), RoundedBend({1000, 0, 0}, {1150, 150, 0}, {1150, 0, 0}, 90, 1),
        RoundedTubi({1150, 150, 0}, {1150, 1000, 0}, 1)}});
  const double radii[] = {76.2, 114.3, 150, 300};
  int off = 0;
  for (int degrees = 10; degrees <= 170; degrees += 20)
    for (double r : radii) {
      const double turn = degrees * std::numbers::pi / 180;
      const double tangent = r * std::tan(turn / 2);
      const KyGePoint3d corner(1000 + tangent, 0, 0);
      const KyGePoint3d start(1000, 0, 0);
      const KyGeVector3d next(std::cos(turn), std::sin(turn), 0);
      const KyGePoint3d end = corner + next * tangent;
      written.push_back({"P" + std::to_string(degrees) + "-" + Rounded(r, 1, true),
                         {RoundedTubi({0, 0, 0}, start, 3), RoundedBend(start, end, corner, r * 1.01, 3),
                          RoundedTubi(end, end + next * 1000, 3)}});
      ++off;
    }
  CKyPDMSTool tool;
  const fs::path file = Write("unreconciled.xml", PlantFile(written));
  ASSERT_EQ(ImportFile(tool, file), 1);
  EXPECT_EQ(tool.BuildBranchRoute(), static_cast<int>(written.size()));
  EXPECT_EQ(tool.m_nSkipped, off + 1);
  ASSERT_FALSE(tool.m_skipped.empty());
  EXPECT_EQ(Narrow(tool.m_skipped[0]),
            "Branch <R90> element 2 (bend 1) has the radius R 90 where its tangents give 150");
  for (size_t i = 1; i < tool.m_skipped.size(); ++i)
    EXPECT_NE(Narrow(tool.m_skipped[i]).find("element 2 (bend 1) has the radius R "), std::string::npos)
        << Narrow(tool.m_skipped[i]);
}

// What the import takes, the route stores, the builder builds and the check passes, wherever it
// lies: each branch is built into one tube that follows its route.
// - a straight of 1.5e-4 between two bends: the check passed over the tube's straight of that
//   length but kept the route's line, and refused the run;
// - a bend of 150 degrees whose R lies 9e-5 off its tangents' (within the exact rule's 1e-4): the
//   import took it, and the build refused it, its tangent points moved by dR tan 75 = 3.4e-4;
// - a bend whose start lies exactly 1e-4 off the tube's end on two axes: the import joined them and
//   the route's store refused the arc, whose start it works out a little beyond 1e-4 off.
TEST_F(PdmsImportTest, WhatTheImportTakesIsStoredBuiltAndPassesTheCheck) {
  WeldCatalogue();
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  const KyGePoint3d o(0, 0, 0);
  const double shortY = 150.00015;
  const double t150 = 150 * std::tan(75 * std::numbers::pi / 180); // 559.8076211
  const KyGeVector3d back(std::cos(150 * std::numbers::pi / 180), std::sin(150 * std::numbers::pi / 180), 0);
  const KyGePoint3d sharpCorner(1000 + t150, 0, 0);
  const std::vector<BranchElements> branches = {
      {"SHORT",
       {Tubi(o, {500, 0, 0}), Bend({500, 0, 0}, {650, 150, 0}, {650, 0, 0}, 150), Tubi({650, 150, 0}, {650, shortY, 0}),
        Bend({650, shortY, 0}, {800, shortY + 150, 0}, {650, shortY + 150, 0}, 150),
        Tubi({800, shortY + 150, 0}, {1500, shortY + 150, 0})}},
      {"SHARP",
       {Tubi(o, {1000, 0, 0}), Bend({1000, 0, 0}, sharpCorner + back * t150, sharpCorner, 150.00009),
        Tubi(sharpCorner + back * t150, sharpCorner + back * (t150 + 1000))}},
      {"OFF",
       {Tubi({-1000, 0, 0}, o), Bend({0.0001, 0.0001, 0}, {150.0001, 150.0001, 0}, {150.0001, 0.0001, 0}, 150),
        Tubi({150.0001, 150.0001, 0}, {150.0001, 1000, 0})}},
  };
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, Write("one-rule.xml", PlantFile(branches))), 1);
  EXPECT_EQ(tool.BuildBranchRoute(), 3);
  EXPECT_EQ(tool.m_nSkipped, 0);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)), "");
  EXPECT_EQ(tool.m_nTubes, 3);
  for (const StoredRoute& route : StoredRoutes()) {
    SCOPED_TRACE(route.name);
    EXPECT_EQ(route.manager->GetFittingData().m_partLinks.GetCount(), 1);
    for (const BuildFault& fault : CheckRouteBuild(*route.manager, {}))
      ADD_FAILURE() << Narrow(fault.what);
  }
}

// What the file holds and no route is made of is named and counted, never "0 items skipped": a
// branch of two welded bends alone, one of bend, valve and bend (no tube, so no route: before,
// nothing was said), a tube lying over part of another with no node they share, or inside it
// (before, each was built twice in silence), and a branch whose name is empty.
TEST_F(PdmsImportTest, WhatNoRouteIsMadeOfIsNamed) {
  WeldCatalogue();
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  const KyGePoint3d o(0, 0, 0);
  const fs::path file =
      Write("unbuilt.xml",
            PlantFile({{"WB",
                        {Bend({500, 0, 0}, {650, 150, 0}, {650, 0, 0}, 150),
                         Bend({650, 150, 0}, {800, 300, 0}, {650, 300, 0}, 150)}},
                       {"BVB",
                        {Bend({500, 0, 0}, {650, 150, 0}, {650, 0, 0}, 150), Valve({650, 150, 0}, {650, 250, 0}),
                         Bend({650, 250, 0}, {800, 400, 0}, {650, 400, 0}, 150)}},
                       {"OV", {Tubi(o, {1000, 0, 0}), Tubi({500, 0, 0}, {1500, 0, 0})}},
                       {"IN", {Tubi(o, {1000, 0, 0}), Tubi({200, 0, 0}, {300, 0, 0})}},
                       {"", {Tubi(o, {1000, 0, 0})}}}));
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, file), 1);
  EXPECT_EQ(tool.m_branches.size(), 4u);
  EXPECT_EQ(tool.BuildBranchRoute(), 2);
  EXPECT_EQ(tool.m_nSkipped, 7);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)),
            "7 items of the file " + file.string() +
                " were skipped: Branch 5 has an empty name; Branch <WB> has no tube, so no route: its bends are not "
                "built (element 1 (bend 1), element 2 (bend 2)); Branch <BVB> has no tube, so no route: its bends are "
                "not built (element 1 (bend 1), element 3 (bend 2)); Branch <OV> element 2 (tube 2) lies over element "
                "1 (tube 1); Branch <IN> element 2 (tube 2) lies over element 1 (tube 1).");
  EXPECT_EQ(Narrow(tool.SummaryLine()),
            "PDMS import of " + file.string() + ": 4 branches read, 2 routes made, 2 tubes built, 7 items skipped.");
  for (const StoredRoute& route : StoredRoutes()) {
    SCOPED_TRACE(route.name);
    EXPECT_EQ(route.manager->GetSegmentCount(), 1);
    EXPECT_TRUE(CheckRouteBuild(*route.manager, {}).empty());
  }
}

// A corner of two tubes with no bend between them, on a catalogue without the bend section
// template (a mitre needs it): the tubes meet there with no fitting, and the box and the summary
// say so and why. Before, only a trace said it, and the summary read "0 items skipped".
TEST_F(PdmsImportTest, ACornerLeftWithoutItsFittingIsNamed) {
  WeldCatalogue();
  WeldTubeType();
  kytyp::Set3dSiteAvailable(true);
  const fs::path file =
      Write("corner.xml", PlantFile({{"C", {Tubi({0, 0, 0}, {1000, 0, 0}), Tubi({1000, 0, 0}, {1000, 800, 0})}}}));
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, file), 1);
  EXPECT_EQ(tool.BuildBranchRoute(), 1);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)),
            "Not all of the file " + file.string() +
                " was built: Branch <C>: the corner at (1000, 0, 0) has no fitting: the catalogue has no bend section "
                "template (55b54ae73cf29752 in KYR System/Templates).");
  EXPECT_EQ(Narrow(tool.SummaryLine()), "PDMS import of " + file.string() +
                                            ": 1 branches read, 1 routes made, 2 tubes built, 0 items skipped, 1 "
                                            "corners without a fitting.");
}

} // namespace pdmsimporttest
