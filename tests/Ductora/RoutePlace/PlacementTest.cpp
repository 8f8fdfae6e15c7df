// Placing a catalogue fitting on the L route: the elbow of the fixture (WP1 (40,0,0) facing
// +X, WP2 (0,40,0) facing +Y, ports of 10) copied to the corner and turned until its ports
// lie on the two segments; the failures that leave no part; the virtual fitting; which
// angled fittings suit a point; ports read from the workplanes; the port-to-segment records;
// the angle written into an angled fitting; and a placed fitting moved back onto the route.
#include "PlaceTestUtil.h"

#include "RouteTools/TubeJointCatalogue.h"

#include <cmath>

namespace {

using namespace placetest;

// The type must be set along with the value, because the readers look at a parameter's type as
// well as its name.
kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_NUMBER;
  image.number = value;
  return image;
}

// A workplane is one parameter that carries both a port's position and the direction it faces.
// Both are in the part's own coordinates, so a placed port is this point turned and then moved
// with the part.
kytyp::ParamImage Plane(const char16_t* name, const KyGePoint3d& at, const KyGeVector3d& normal) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_POINT_DIRECTION;
  image.point[0] = at.x, image.point[1] = at.y, image.point[2] = at.z;
  image.vector[0] = normal.x, image.vector[1] = normal.y, image.vector[2] = normal.z;
  return image;
}

DbId Key(ULONGLONG bits) { return kytyp::DbIdFromBits(bits); }

// Parameter names are built from the key and the port digit, so the default key gives rDnE1 and
// rDnE2, both with the same size. Without a wallKey no wall parameters are added at all, which
// differs from adding walls of 0.
std::vector<kytyp::ParamImage> Elbow(double size, const char16_t* key = u"rDnE", const char16_t* wallKey = nullptr,
                                     double wall = 0.0) {
  std::vector<kytyp::ParamImage> params = {Plane(u"WP1", P(40, 0), KyGeVector3d(1, 0, 0)),
                                           Plane(u"WP2", P(0, 40), KyGeVector3d(0, 1, 0))};
  for (int port = 1; port <= 2; ++port) {
    // The sum of a char16_t and an int is an int, so the cast is needed to append the digit as a
    // character.
    params.push_back(Num((std::u16string(key) + char16_t(u'0' + port)).c_str(), size));
    if (wallKey)
      params.push_back(Num((std::u16string(wallKey) + char16_t(u'0' + port)).c_str(), wall));
  }
  return params;
}

// Each test starts from the L route with a type 1 pipeline of diameter 10. Tests add catalogue
// entries with Fitting, then place them through the command and compare the route's element with
// the image of the part in the document.
class Placement : public PlaceHost {
protected:
  // The base set-up has to run first, because Pipeline reaches the route manager through the
  // command created there. The folder must exist before Fitting adds elements that name it.
  void SetUp() override {
    PlaceHost::SetUp();
    ASSERT_TRUE(kytyp::AddDbFolder(u"Parts", u"Parts", 0));
    Pipeline(1, 10);
  }
  // Diameter and wall are written after the defaults, so the test's values stand whatever
  // FillJointDefaults has put there. Leaving out the wall sets it to 0 and does not keep a default
  // one.
  void Pipeline(int type, double diameter, double wall = 0.0) {
    FillJointDefaults(type, m().GetPipelineSettings());
    m().GetPipelineSettings().m_dDiameter = diameter;
    m().GetPipelineSettings().m_dWall = wall;
  }
  // A catalogue element (a table of sizes, a template parameter set) whose description is put
  // into the command's cache for the kind.
  void Fitting(ULONGLONG id, const char16_t* name, const std::vector<kytyp::ParamImage>& params, int kind,
               const std::vector<std::u16string>& columns = {u"x"},
               const std::vector<std::vector<double>>& rows = {{1}}) {
    // The steps build on each other: the element, its table, the columns, the rows, then the
    // browser node with the parameters under the same key. A failed ASSERT here leaves only this
    // helper, and the calling test runs on.
    kytyp::DbElementImage element;
    element.id = id;
    element.folder = u"Parts";
    element.name = name;
    element.stamp = 1;
    ASSERT_TRUE(kytyp::AddDbElement(element));
    ASSERT_TRUE(kytyp::AddDbTable(id, static_cast<int>(columns.size())));
    ASSERT_TRUE(kytyp::SetDbTableColumns(id, columns));
    for (const auto& row : rows) {
      std::vector<kytyp::DbCell> cells;
      for (double v : row) {
        kytyp::DbCell cell;
        cell.number = v;
        cells.push_back(cell);
      }
      ASSERT_TRUE(kytyp::AddDbTableRow(id, cells));
    }
    kytyp::AddBrowserNode(name, Key(id), params);
    // This comes last because the description is gathered from what was added above. A negative
    // index means that none was found.
    ASSERT_GE(command->FindPartInfo(Key(id), kind, false), 0);
  }
  // Counts the entities of the whole document, so tests compare it with a count taken just before
  // the call and not with a fixed number.
  static int ObjectCount() {
    kytyp::DocumentImage image;
    EXPECT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
    return static_cast<int>(image.entities.size());
  }
  // Gives an empty pointer when the object can't be fetched or is no pipe part, so callers assert
  // on the result before using it.
  static PipePartPtr PartOf(const kyrWorkID& id) {
    IKyObject* object = nullptr;
    if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(&object, id)) || !object)
      return PipePartPtr();
    PipePartPtr part(object);
    // Drops the reference that getObject handed out; the smart pointer keeps its own, so the part
    // stays valid after this.
    object->Release();
    return part;
  }
  // ASSERT can't be used in a function that returns a value, so a missing part is reported by
  // EXPECT and a default image is returned. Comparisons that follow such a failure say nothing
  // about the real part.
  static kytyp::PartImage PartImage(const kyrWorkID& id) {
    const std::optional<kytyp::EntityImage> image = kytyp::HostObjectImage(id);
    EXPECT_TRUE(image && image->part);
    return image && image->part ? *image->part : kytyp::PartImage();
  }
  // The id must belong to a point of the route, since the result of FindPoint is dereferenced
  // directly.
  DWORD PointFlags(int id) { return m().FindPoint(id)->m_dwFlags; }
  // Taking the host calls empties the record, so calls of other kinds are dropped too and a second
  // use sees only newer messages. Clear the record before the step under test to leave out earlier
  // ones.
  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> texts;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (call.call == "IKyContext::showMessage")
        texts.push_back(call.args.at(0));
    return texts;
  }
  kyrCmdPiping::SegmentLineArray CornerLines() {
    KyRouteSegmentArray segments;
    KyRoutePoint point;
    EXPECT_TRUE(m().GetPointWithSegments(1, point, segments));
    return kyrCmdPiping::SegmentLines(segments, P(1000, 0));
  }
};

// Compares a raw triple from a part image with a point. It also serves for directions, which are
// then written as points: P(0, 1) stands for +Y.
static bool Near3(const double a[3], const KyGePoint3d& b) { return Near(P(a[0], a[1], a[2]), b); }

// From the corner the segments leave towards -X and +Y, while the elbow's ports face +X and +Y. A
// quarter turn about Z takes +X to +Y and +Y to -X, so both ports then find a segment.
TEST_F(Placement, TheElbowAtTheCornerIsTurnedAQuarterAboutZ) {
  Fitting(0x41, u"Elbow 10", Elbow(10), 4);
  const int before = ObjectCount();
  ASSERT_TRUE(command->PlaceFitting(Key(0x41), 4, 1, false));
  EXPECT_EQ(ObjectCount(), before + 1);

  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_EQ(element.m_part.m_nKind, 4);
  EXPECT_EQ(element.m_part.m_nPoint, 1);
  const kytyp::PartImage part = PartImage(element.m_part.m_idObject);
  // The origin sits on the corner itself. The direction, +X before the turn, becomes +Y, and the
  // normal goes from +Y to -X.
  EXPECT_TRUE(Near3(part.origin, P(1000, 0)));
  EXPECT_TRUE(Near3(part.direction, P(0, 1)));
  EXPECT_TRUE(Near3(part.normal, P(-1, 0)));
  const struct {
    KyGePoint3d at;
    KyGeVector3d direction;
    int segment;
  } ports[] = {{P(1000, 40), KyGeVector3d(0, 1, 0), 4}, {P(960, 0), KyGeVector3d(-1, 0, 0), 2}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Near(element.m_ends[i].m_position, ports[i].at));
    EXPECT_TRUE(Near(element.m_ends[i].m_direction, ports[i].direction));
    EXPECT_EQ(element.m_ends[i].m_nValue, ports[i].segment);
    EXPECT_DOUBLE_EQ(element.m_ends[i].m_dValue, 10.0);
  }
  // The mask picks out a group of point flags of which a placed fitting leaves just 0x800. Flags
  // outside the mask are not checked here.
  EXPECT_EQ(PointFlags(1) & 0x23F40, 0x800u);
  EXPECT_TRUE(m().GetHeader().m_dwFlags & 0x200);
  EXPECT_EQ(element.m_ids.GetSize(), 2) << "one constraint per segment";
  PartRecord record;
  EXPECT_TRUE(m().GetPartRecord(element.m_part.m_idObject, record));
  EXPECT_EQ(record.m_nPoint, 1);

  KyGePoint3d end;
  // The end is asked for by segment id, not port number: segment 2 gives the second port and
  // segment 4 the first. Id 7 is no segment of this element, so the call must fail.
  EXPECT_TRUE(command->StoreElementEnd(1, 2, end));
  EXPECT_TRUE(Near(end, P(960, 0)));
  EXPECT_TRUE(command->StoreElementEnd(1, 4, end));
  EXPECT_TRUE(Near(end, P(1000, 40)));
  EXPECT_FALSE(command->StoreElementEnd(1, 7, end));
  EXPECT_FALSE(command->StoreElementEnd(0, 2, end)) << "no element there";
}

// A fitting that comes in 12 only meets the 10 pipeline in no turn: the user is told which
// fitting it was, and neither the assembly nor the route keeps anything of it.
TEST_F(Placement, AFittingOfAnotherSizeFailsInEveryTurnAndLeavesNothing) {
  Fitting(0x42, u"Elbow 12", Elbow(12), 4);
  // Fixed parameters keep their values when the part is written to, so the elbow stays at 12 and
  // can't be made to fit by setting it to 10.
  kytyp::SetFixedPartParams({u"rDnE1", u"rDnE2"});
  // Both modes must fail alike. The record of calls is cleared in each pass, and the comparison
  // wants exactly one message, so one message per tried turn would fail the test.
  for (const bool interactive : {false, true}) {
    SCOPED_TRACE(interactive);
    const int before = ObjectCount();
    kytyp::ClearHostCalls();
    EXPECT_FALSE(command->PlaceFitting(Key(0x42), 4, 1, interactive));
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"\"The fitting <Elbow 12> has differing diameters or has "
                                                       u"not standard planes at own ports. Incorrect positioning.\""}));
    EXPECT_EQ(ObjectCount(), before);
    RouteElement element;
    EXPECT_FALSE(m().GetElement(1, element, true));
    EXPECT_FALSE(m().HasPartRecords());
    // None of the flags that a placement sets may remain, either on the point or in the header.
    // The global failure mark must be down again too, or it would carry over into the next
    // placement.
    EXPECT_EQ(PointFlags(1) & 0x23F40, 0u);
    EXPECT_FALSE(m().GetHeader().m_dwFlags & 0x200);
    EXPECT_FALSE(gFittingPositionFailed);
  }
}

// Ports of a weld pipe fit by their wall rings: 60/3 overlaps 57/3, 40/2 does not.
TEST_F(Placement, AWeldPipePortFitsByItsWallRing) {
  Pipeline(4, 57, 3);
  // The pipe 57/3 has a ring from 51 to 57 across (57 - 2*3 = 51). A port of 60/3 spans 54 to 60
  // and shares 54 to 57 with it; one of 40/2 spans 36 to 40 and lies wholly inside the bore.
  const struct {
    ULONGLONG id;
    double size, wall;
    bool placed;
  } cases[] = {{0x51, 60, 3, true}, {0x52, 40, 2, false}};
  // With the diameters fixed the ports keep their own sizes, so the result depends on the rings
  // and not on the part taking over 57.
  kytyp::SetFixedPartParams({u"rdE1", u"rdE2"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Fitting(c.id, u"Weld elbow", Elbow(c.size, u"rdE", u"rS", c.wall), 4);
    EXPECT_EQ(command->PlaceFitting(Key(c.id), 4, 1, false), c.placed);
  }
}

TEST_F(Placement, AVirtualFittingOnlyMarksThePoint) {
  // The point starts with 0x800, the mark of a real fitting, and 0x4, which has nothing to do with
  // fittings. Placing must trade 0x800 for 0x40 and leave 0x4 alone. Key 0x99 is never added to
  // the catalogue, so this kind needs no description.
  m().FindPoint(1)->m_dwFlags = 0x800 | 0x4;
  const int before = ObjectCount();
  EXPECT_TRUE(command->PlaceFitting(Key(0x99), 27, 1, false));
  EXPECT_EQ(PointFlags(1), 0x40u | 0x4u);
  EXPECT_EQ(ObjectCount(), before);
  RouteElement element;
  EXPECT_FALSE(m().GetElement(1, element, true));
  EXPECT_FALSE(command->PlaceFitting(Key(0x99), 27, 77, false)) << "no such point";
}

// Each call lacks one thing only: the first has a known fitting but a point without lines, the
// second a good corner but an unknown key. The lone point is added before the count, so it can't
// disturb the comparison.
TEST_F(Placement, WithoutASegmentOrADescriptionNothingIsPlaced) {
  Fitting(0x41, u"Elbow 10", Elbow(10), 4);
  const int lone = AddPointAt(m(), P(3000, 3000));
  const int before = ObjectCount();
  EXPECT_FALSE(command->PlaceFitting(Key(0x41), 4, lone, false)) << "no segment";
  EXPECT_FALSE(command->PlaceFitting(Key(0x77), 4, 1, false)) << "no description";
  EXPECT_EQ(ObjectCount(), before);
  EXPECT_FALSE(m().HasPartRecords());
}

// An angled fitting suits a point whose two segments turn by one of its angles; {360} any.
TEST_F(Placement, AnAngledFittingSuitsTheTurnsOfItsAngles) {
  // The angles on offer are the rows of the Ug column, here 90 and 135. The second fitting keeps
  // the default table, which has no Ug column, and so limits no angle.
  Fitting(0x61, u"Bend 90/135", {Num(u"Ug", 90)}, 26, {u"Ug"}, {{90}, {135}});
  Fitting(0x62, u"Bend any", {Num(u"Ug", 90)}, 26);
  // Points whose outgoing directions meet at 45 and 120 degrees, one with three segments.
  auto corner = [&](double x, double degrees) {
    const int a = AddPointAt(m(), P(x, 5000));
    const int b = AddPointAt(m(), P(x + 1000, 5000));
    AddLine(m(), a, b);
    // The first line reaches b along +X, so t is both the heading of the second line and the turn
    // at b. Outgoing directions that meet at 45 degrees give a turn of 135, which the table has;
    // 120 gives 60, which it lacks.
    const double t = (180.0 - degrees) * 3.14159265358979323846 / 180.0;
    const int c = AddPointAt(m(), P(x + 1000 + 1000 * std::cos(t), 5000 + 1000 * std::sin(t)));
    AddLine(m(), b, c);
    return b;
  };
  const int at45 = corner(0, 45);
  const int at120 = corner(5000, 120);
  const int tee = corner(10000, 90);
  // A third line at the 90 degree corner. Two of its lines would suit the fitting, so a refusal
  // must come from the number of segments.
  AddLine(m(), tee, AddPointAt(m(), P(12000, 5000)));
  // A point with one segment has no turn to compare and is accepted. The last case uses the same
  // fitting and point as the refused one at 120 degrees, but as kind 4, where the angle is not
  // looked at.
  const struct {
    const char* name;
    int point;
    ULONGLONG fitting;
    int kind;
    bool fits;
  } cases[] = {
      {"right angle", 1, 0x61, 26, true},      {"45 degrees", at45, 0x61, 26, true},
      {"120 degrees", at120, 0x61, 26, false}, {"any angle, 120", at120, 0x62, 26, true},
      {"one segment", 0, 0x61, 26, true},      {"three segments", tee, 0x61, 26, false},
      {"no description", 1, 0x63, 26, false},  {"another kind", at120, 0x61, 4, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(command->FittingFitsPoint(c.kind, c.point, Key(c.fitting)), c.fits) << c.name;
}

// Ports come from "WP" and the port number, from WP11 on for pipeline types 5 and 6 with
// element kinds 2 to 6; only workplanes count.
TEST_F(Placement, PortsAreReadFromTheWorkplanesOfThePipelineType) {
  EntityParamArray params;
  auto add = [&](const char16_t* name, double x, int type = KYRPARAM_POINT_DIRECTION) {
    EntityParam p;
    p.SetName(name);
    p.m_point = P(x, 0);
    p.m_vector = KyGeVector3d(1, 0, 0);
    p.m_nType = type;
    params.Add(p);
  };
  // The x of each plane repeats the number in its name, WP2 at 2 and WP12 at 12, so the list of x
  // values read back shows which names were used and in what order.
  for (int i = 1; i <= 3; ++i) {
    add((u"WP" + std::u16string(1, char16_t(u'0' + i))).c_str(), i);
    add((u"WP1" + std::u16string(1, char16_t(u'0' + i))).c_str(), 10 + i);
  }
  const struct {
    int type, kind;
    bool read;
    std::vector<double> xs;
  } cases[] = {
      {5, 3, true, {11, 12, 13}}, {6, 4, true, {11, 12}}, {1, 3, true, {1, 2, 3}},
      {5, 26, true, {1, 2}},      {5, 7, false, {}}, // no ports
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.kind);
    Pipeline(c.type, 10);
    KyrArray<KyGePoint3d, const KyGePoint3d&> points;
    KyrArray<KyGeVector3d, const KyGeVector3d&> directions;
    ASSERT_EQ(command->GetFittingWorkplane(params, c.kind, points, directions), c.read);
    std::vector<double> xs;
    for (int i = 0; i < points.GetSize(); ++i)
      xs.push_back(points[i].x);
    EXPECT_EQ(xs, c.xs);
  }
  // A missing workplane, and one that is no workplane.
  Pipeline(1, 10);
  KyrArray<KyGePoint3d, const KyGePoint3d&> points;
  KyrArray<KyGeVector3d, const KyGeVector3d&> directions;
  // Only WP1 to WP3 and WP11 to WP13 are in the list, so the fourth port has no plane and the
  // whole read fails.
  EXPECT_FALSE(command->GetFittingWorkplane(params, 2, points, directions)) << "a cross has four";
  // The first entry is WP1, because the loop adds it first. It keeps its name but is now a plain
  // point.
  params[0].m_nType = KYRPARAM_POINT;
  // Takes and drops the traces gathered so far, so that the comparison below sees only those of
  // the next call.
  Traces();
  EXPECT_FALSE(command->GetFittingWorkplane(params, 4, points, directions));
  EXPECT_EQ(Traces(), (std::vector<std::string>{"The parameter WP1 hasn't type KYRPLANE!"}));
}

// Port sizes by the pipeline type's names and port numbers; a weld pipe's ports also give their
// walls; a flange joint has sizes only at its second port (its first is the flange face).
TEST_F(Placement, PortSizesAreReadByThePipelinesNames) {
  auto list = [](std::vector<std::pair<const char16_t*, double>> values) {
    EntityParamArray params;
    for (const auto& [name, value] : values) {
      EntityParam p;
      p.SetName(name);
      p.SetDouble(value);
      params.Add(p);
    }
    return params;
  };
  // The lists hold one entry per port that was read: a missing second name shortens them, while a
  // flange keeps a 0 for its first port so that index 1 remains the second. The flange given by dn
  // has no wall of its own, and the expected 3.5 is the pipeline's wall.
  const struct {
    const char* name;
    int type, kind;
    EntityParamArray params;
    bool read;
    std::vector<double> sizes, seconds;
  } cases[] = {
      {"type 1 elbow", 1, 4, list({{u"rDnE1", 10}, {u"rDnE2", 12}}), true, {10, 12}, {0, 0}},
      {"type 1, second port unnamed", 1, 4, list({{u"rDnE1", 10}}), true, {10}, {0}},
      {"weld elbow", 4, 4, list({{u"rdE1", 60}, {u"rS1", 3}, {u"rdE2", 57}, {u"rS2", 2.5}}), true, {60, 57}, {3, 2.5}},
      {"flange by its second port", 4, 40, list({{u"rdE2", 57}, {u"rS2", 3}}), true, {0, 57}, {0, 3}},
      {"flange by dn", 4, 40, list({{u"dn", 50}}), true, {0, 50}, {0, 3.5}},
      {"no ports", 1, 7, list({{u"rDnE1", 10}}), false, {}, {}},
      {"no pipeline type", 0, 4, list({{u"rDnE1", 10}}), false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pipeline(c.type, 57, 3.5);
    // Set directly so that the case with type 0 really runs with 0, whatever FillJointDefaults
    // leaves there.
    m().GetPipelineSettings().m_nPipelineType = c.type;
    KyrArray<double, double> sizes, seconds;
    ASSERT_EQ(command->GetFittingPorts(c.params, c.kind, sizes, seconds), c.read);
    EXPECT_EQ(std::vector<double>(sizes.GetData(), sizes.GetData() + sizes.GetSize()), c.sizes);
    EXPECT_EQ(std::vector<double>(seconds.GetData(), seconds.GetData() + seconds.GetSize()), c.seconds);
  }
  // The flange joint's first workplane is never met by a route direction.
  Pipeline(4, 57, 3);
  // Both planes get the same direction, so any difference in the result comes from the port number
  // alone.
  EntityParamArray planes;
  for (const char16_t* name : {u"WP1", u"WP2"}) {
    EntityParam p;
    p.SetName(name);
    p.m_nType = KYRPARAM_POINT_DIRECTION;
    p.m_vector = KyGeVector3d(1, 0, 0);
    planes.Add(p);
  }
  KyrArray<KyGePoint3d, const KyGePoint3d&> points;
  KyrArray<KyGeVector3d, const KyGeVector3d&> directions;
  ASSERT_TRUE(command->GetFittingWorkplane(planes, 40, points, directions));
  ASSERT_EQ(points.GetSize(), 2);
  // The first port keeps its place in the arrays, which holds the numbering together, but its
  // point is put out of reach and its direction has no length, although WP1 itself faces +X.
  EXPECT_EQ(points[0].x, 1e308);
  EXPECT_TRUE(directions[0].isZeroLength());
  EXPECT_TRUE(directions[1].isEqualTo(KyGeVector3d(1, 0, 0)));
}

// With pipeline type 2 an adaptor's two ports trade the segments they were found on.
TEST_F(Placement, AnAdaptorOfPipelineTypeTwoSwapsItsSegments) {
  // A straight run at y = 3000, apart from the L route, with line a to the left of the middle
  // point and line b to the right.
  const int left = AddPointAt(m(), P(0, 3000));
  const int middle = AddPointAt(m(), P(1000, 3000));
  const int right = AddPointAt(m(), P(2000, 3000));
  const int a = AddLine(m(), left, middle);
  const int b = AddLine(m(), middle, right);
  const std::vector<kytyp::ParamImage> adaptor = {Plane(u"WP1", P(-20, 0), KyGeVector3d(-1, 0, 0)),
                                                  Plane(u"WP2", P(20, 0), KyGeVector3d(1, 0, 0)), Num(u"rDnE1", 10),
                                                  Num(u"rDnE2", 10)};
  // Each type has its own key, so each pass puts a fresh description into the cache.
  const struct {
    int type;
    ULONGLONG id;
    int port0, port1;
  } cases[] = {{1, 0x71, a, b}, {2, 0x72, b, a}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Pipeline(c.type, 10);
    Fitting(c.id, u"Adaptor", adaptor, 6);
    ASSERT_TRUE(command->PlaceFitting(Key(c.id), 6, middle, false));
    RouteElement element;
    ASSERT_TRUE(m().GetElement(middle, element, true));
    // The first port stands at 1000 - 20 = 980, on line a, for both types. For type 2 only the
    // recorded segment ids change places; the part itself lies the same way.
    EXPECT_TRUE(Near(element.m_ends[0].m_position, P(980, 3000)));
    EXPECT_EQ(element.m_ends[0].m_nValue, c.port0);
    EXPECT_EQ(element.m_ends[1].m_nValue, c.port1);
  }
}

// A tee where three lines meet: each port lies strictly inside the line it joins, found
// without a turn (port axes 0 and 2 cross at the point). A one-port fitting at a route end:
// its port moves onto the end, facing along the line.
TEST_F(Placement, ATeeJoinsThreeLinesAndAPlugARouteEnd) {
  const int west = AddPointAt(m(), P(0, 3000));
  const int centre = AddPointAt(m(), P(1000, 3000));
  const int east = AddPointAt(m(), P(2000, 3000));
  const int north = AddPointAt(m(), P(1000, 4000));
  const int a = AddLine(m(), west, centre);
  const int b = AddLine(m(), centre, east);
  const int c = AddLine(m(), centre, north);
  Fitting(0x81, u"Tee 10",
          {Plane(u"WP1", P(-30, 0), KyGeVector3d(-1, 0, 0)), Plane(u"WP2", P(30, 0), KyGeVector3d(1, 0, 0)),
           Plane(u"WP3", P(0, 30), KyGeVector3d(0, 1, 0)), Num(u"rDnE1", 10), Num(u"rDnE2", 10), Num(u"rDnE3", 10)},
          3);
  Fitting(0x82, u"Plug 10", {Plane(u"WP1", P(10, 0), KyGeVector3d(1, 0, 0)), Num(u"rDnE1", 10)}, 30);
  // The tee's ports already face along the three lines, so each is just its own point moved by
  // (1000,3000). The plug's port is 10 ahead of its origin, and bringing it to x = 0 puts the
  // origin at -10, beyond the end of the route.
  const struct {
    const char* name;
    ULONGLONG id;
    int kind, point;
    KyGePoint3d origin;
    std::vector<std::pair<KyGePoint3d, int>> ports;
  } cases[] = {
      {"tee", 0x81, 3, centre, P(1000, 3000), {{P(970, 3000), a}, {P(1030, 3000), b}, {P(1000, 3030), c}}},
      {"plug", 0x82, 30, west, P(-10, 3000), {{P(0, 3000), a}}},
  };
  // Inside the loop c is the case and hides the line id c, which the table above has already
  // stored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(command->PlaceFitting(Key(c.id), c.kind, c.point, false));
    RouteElement element;
    ASSERT_TRUE(m().GetElement(c.point, element, true));
    EXPECT_TRUE(Near3(PartImage(element.m_part.m_idObject).origin, c.origin));
    for (size_t i = 0; i < c.ports.size(); ++i) {
      EXPECT_TRUE(Near(element.m_ends[i].m_position, c.ports[i].first)) << i;
      EXPECT_EQ(element.m_ends[i].m_nValue, c.ports[i].second) << i;
    }
  }
}

// The part starts with 45 while the segments at the corner meet at 90, so the angle has to be
// written.
TEST_F(Placement, AnAngledFittingTakesTheAngleOfThePoint) {
  const kyrWorkID id = Part(30, {Num(u"Ug", 45)});
  PipePartPtr part = PartOf(id);
  ASSERT_TRUE(part);
  EntityParamArray params;
  ASSERT_EQ(part->getParameters(params, 0), S_OK);
  EXPECT_TRUE(command->MatchPortDirection(part, params, CornerLines(), P(1000, 0)));
  EntityParam ug;
  // The new angle is checked twice: in the caller's array, which later steps go on using, and
  // below in parameters read afresh from the part.
  ASSERT_TRUE(params.Lookup(u"Ug", ug));
  EXPECT_DOUBLE_EQ(ug.m_dValue, 90.0);
  EntityParamArray stored;
  ASSERT_EQ(part->getParameters(stored, 0), S_OK);
  ASSERT_TRUE(stored.Lookup(u"Ug", ug));
  EXPECT_DOUBLE_EQ(ug.m_dValue, 90.0);
  // Already right: nothing written. A part that keeps its angle, or has none, does not fit.
  kytyp::ClearHostCalls();
  EXPECT_TRUE(command->MatchPortDirection(part, params, CornerLines(), P(1000, 0)));
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    EXPECT_NE(call.call, "IKyPartObject::setParameters");
  // Fixing Ug must wait until here, since it would have kept the first part at 45 as well.
  kytyp::SetFixedPartParams({u"Ug"});
  PipePartPtr fixed = PartOf(Part(31, {Num(u"Ug", 45)}));
  ASSERT_TRUE(fixed);
  // The array still holds the first part's angle of 90, which would look like a match for the
  // fixed part.
  params.RemoveAll();
  ASSERT_EQ(fixed->getParameters(params, 0), S_OK);
  EXPECT_FALSE(command->MatchPortDirection(fixed, params, CornerLines(), P(1000, 0)));
  EntityParamArray none;
  EXPECT_FALSE(command->MatchPortDirection(part, none, CornerLines(), P(1000, 0)));
}

// Moved back onto the route, a placed fitting keeps its turn; one turned away does not fit.
TEST_F(Placement, RepositioningOnTheSegmentsKeepsTheOrientation) {
  Fitting(0x41, u"Elbow 10", Elbow(10), 4);
  ASSERT_TRUE(command->PlaceFitting(Key(0x41), 4, 1, false));
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  PipePartPtr part = PartOf(element.m_part.m_idObject);
  ASSERT_TRUE(part);
  // A pure shift, so the turn found at placement is still right and only the position has to be
  // restored.
  ASSERT_EQ(part->transformBy(KyGeMatrix3d::translation(KyGeVector3d(5, -7, 3))), S_OK);
  EntityParamArray params;
  ASSERT_TRUE(command->RepositionFittingOnSegments(part, params, 4, CornerLines(), P(1000, 0)));
  kytyp::PartImage image = PartImage(element.m_part.m_idObject);
  EXPECT_TRUE(Near3(image.origin, P(1000, 0)));
  EXPECT_TRUE(Near3(image.direction, P(0, 1)));
  EXPECT_TRUE(Near3(image.normal, P(-1, 0)));

  ASSERT_EQ(part->transformBy(KyGeMatrix3d::rotation(3.14159265358979323846 / 2, KyGeVector3d(0, 0, 1), P(1000, 0))),
            S_OK);
  params.RemoveAll();
  EXPECT_FALSE(command->RepositionFittingOnSegments(part, params, 4, CornerLines(), P(1000, 0)));
  image = PartImage(element.m_part.m_idObject);
  // The direction is still the one given by the test's own rotation, so a refused call neither
  // moves the part nor turns it back.
  EXPECT_TRUE(Near3(image.direction, P(-1, 0))) << "not moved";
  EXPECT_FALSE(gFittingPositionFailed);
}

} // namespace
