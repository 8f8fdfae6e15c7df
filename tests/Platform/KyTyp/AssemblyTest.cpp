// The stand-in host's 3D assembly: one per open document while the 3D site is available,
// keeping route sketches (points with positions and references, shown and suppressed
// states), answering what the session scripts, and recording every call.

#include <KyManagers.h>
#include <KyRouteAssembly.h>
#include <KyTypHost.h>
#include <KyrGeometry.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Calls() {
  std::vector<std::string> lines;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    lines.push_back(kytyp::FormatHostCall(call));
  return lines;
}

// {A55E0000-0000-0000-0000-00000000000N}: the n-th id the assembly made since the reset.
kyrWorkID MadeId(unsigned n) {
  // The number lands in the last byte, so the cast keeps it distinct only up to 255. Counting
  // starts at 1 after the reset, and sketches and references draw on the same sequence.
  GUID guid{0xA55E0000, 0, 0, {0, 0, 0, 0, 0, 0, 0, static_cast<BYTE>(n)}};
  return kyrWorkID(guid);
}

// Ids picked by a test. Their first field differs from that of the made ids, so the two kinds
// can't collide.
kyrWorkID Id(BYTE last) {
  GUID guid{0x12345678, 0x1234, 0x1234, {0, 0, 0, 0, 0, 0, 0, last}};
  return kyrWorkID(guid);
}

// Flags and reference ids stay at their defaults, which the tests rely on when they check that an
// unmoved entry has flags 0 and null references.
RoutePointEntry Point(int id, double x, double y, double z) {
  RoutePointEntry entry;
  entry.m_nId = id;
  entry.m_position = KyGePoint3d(x, y, z);
  return entry;
}

// A parameter that is a point with a direction (a workplane, an axis).
kytyp::ParamImage Axis(const char16_t* name, double dx, double dy, double dz) {
  kytyp::ParamImage param;
  param.name = name;
  param.type = KYRPARAM_POINT_DIRECTION;
  param.point[0] = 5;
  // The vector is stored as given, not made unit, so a test can pass a longer one or a zero one.
  param.vector[0] = dx;
  param.vector[1] = dy;
  param.vector[2] = dz;
  return param;
}

class Assembly : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    // Both the document and the site must be in place before the assembly is asked for; with
    // either one lacking, getActiveAssembly answers E_FAIL.
    kytyp::Set3dSiteAvailable(true);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(gp3dSite->getActiveAssembly(&unknown), S_OK);
    ASSERT_EQ(unknown->QueryInterface(IID_IKy3dAssembly, reinterpret_cast<void**>(&assembly)), S_OK);
    // The queried interface holds its own reference, which TearDown gives back, so the first one
    // can go now.
    unknown->Release();
    // Whatever the setup recorded is dropped, so a test sees just its own calls.
    kytyp::ClearHostCalls();
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the pointer may still be null.
    if (assembly)
      assembly->Release();
    kytyp::ResetHost();
    kywin::ResetAll();
  }

  // A sketch holding the points, made by a sync of a header without a sketch.
  RouteHeader Synced(const RoutePointEntryArray& points) {
    RouteHeader header;
    RouteSketchSnapshot snapshot;
    snapshot.m_pointsAfter = points;
    // An EXPECT, because ASSERT macros return void and can't be used in a function that returns a
    // header.
    EXPECT_EQ(assembly->syncRouteSketch(nullptr, KyGeMatrix3d(), snapshot, header, nullptr), S_OK);
    return header;
  }

  IKy3dAssembly* assembly = nullptr;
};

// A plain TEST without the fixture, since the fixture would already open a document and make the
// site available.
TEST(AssemblySite, OneAssemblyWhileTheSiteIsAvailableAndADocumentIsOpen) {
  kywin::ResetAll();
  kytyp::ResetHost();
  struct Case {
    bool available;
    bool document;
    HRESULT expected;
  } cases[] = {{false, false, E_FAIL}, {true, false, E_FAIL}, {false, true, E_FAIL}, {true, true, S_OK}};
  for (const Case& c : cases) {
    // Without a reset per case, the document or site state of one row would carry over into the
    // next.
    kytyp::ResetHost();
    kytyp::Set3dSiteAvailable(c.available);
    if (c.document)
      kytyp::NewDocument(u"Model");
    // A non-null junk value shows whether a failing call really clears the output; a pointer left
    // untouched would fail the check below.
    IUnknown* unknown = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(gp3dSite->getActiveAssembly(&unknown), c.expected) << c.available << c.document;
    EXPECT_EQ(unknown != nullptr, c.expected == S_OK);
    if (unknown)
      unknown->Release();
  }
  // The last row left the site available and a document open, so this failure comes from the null
  // argument alone.
  EXPECT_EQ(gp3dSite->getActiveAssembly(nullptr), E_POINTER);
  kytyp::ResetHost();
}

TEST_F(Assembly, ASyncGivesAHeaderWithoutASketchANewOneAndKeepsAKnownOne) {
  RoutePointEntryArray points;
  points.Add(Point(1, 0, 0, 0));
  RouteHeader header = Synced(points);
  EXPECT_EQ(header.m_idSketch, MadeId(1));
  EXPECT_TRUE(assembly->sketchExists(header.m_idSketch));
  EXPECT_FALSE(assembly->sketchExists(Id(9)));
  // Synced again, it keeps its sketch; a header naming a sketch that is gone gets a new one.
  RouteSketchSnapshot again;
  again.m_pointsBefore = points;
  again.m_pointsAfter = points;
  EXPECT_EQ(assembly->syncRouteSketch(nullptr, KyGeMatrix3d(), again, header, u"R"), S_OK);
  EXPECT_EQ(header.m_idSketch, MadeId(1));
  RouteHeader stale;
  // No sketch was ever made or added under this id, so the header counts as stale.
  stale.m_idSketch = Id(7);
  RouteSketchSnapshot fresh;
  fresh.m_pointsAfter = points;
  EXPECT_EQ(assembly->syncRouteSketch(nullptr, KyGeMatrix3d(), fresh, stale, nullptr), S_OK);
  // The second made id, not the third: syncing the known sketch in between used none.
  EXPECT_EQ(stale.m_idSketch, MadeId(2));
}

TEST_F(Assembly, OfTwoEntriesOnlyTheMovedOneIsCountedMarkedAndGivenReferences) {
  RoutePointEntryArray points;
  points.Add(Point(1, 0, 0, 0));
  points.Add(Point(2, 100, 0, 0));
  const RouteHeader header = Synced(points);
  // The shift of 1e-6 is small but well above the 1e-9 tolerance, so this entry counts as moved
  // while the first stays put.
  points.GetData()[1].m_position = KyGePoint3d(100, 0, 1e-6);
  int count = -1;
  EXPECT_EQ(assembly->updateSketchPoints(header.m_idSketch, points, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(points[0].m_nFlags, 0);
  EXPECT_TRUE(kyrIsNullWorkID(points[0].m_idRefA));
  EXPECT_TRUE(kyrIsNullWorkID(points[0].m_idRefB));
  EXPECT_EQ(points[1].m_nFlags, KYRROUTE_ENTRY_MOVED);
  // Pins the numeric value, which the later check uses as a bare 8.
  EXPECT_EQ(KYRROUTE_ENTRY_MOVED, 8);
  // B is made first, then A.
  EXPECT_EQ(points[1].m_idRefB, MadeId(2));
  // The sketch itself took id 1 in Synced, so the two references get 2 and 3.
  EXPECT_EQ(points[1].m_idRefA, MadeId(3));

  // Within 1e-9 a point has not moved; a point the sketch lacks is new; an entry that has
  // references keeps them.
  RoutePointEntryArray again;
  // Compared with the stored origin, 1e-10 is within the tolerance, so only entry 5 makes up the
  // count of 1.
  again.Add(Point(1, 0, 0, 1e-10));
  again.Add(Point(5, 1, 2, 3));
  again.GetData()[1].m_idRefA = Id(1);
  count = -1;
  EXPECT_EQ(assembly->updateSketchPoints(header.m_idSketch, again, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(again[0].m_nFlags, 0);
  EXPECT_EQ(again[1].m_nFlags, 8);
  EXPECT_EQ(again[1].m_idRefA, Id(1));
  // One reference is enough to keep an entry as it is: the missing B is not filled in.
  EXPECT_TRUE(kyrIsNullWorkID(again[1].m_idRefB));
}

TEST_F(Assembly, OperationsOnAnUnknownSketchFail) {
  RoutePointEntryArray points;
  points.Add(Point(1, 0, 0, 0));
  int count = -1;
  // Failure codes are negative as HRESULTs, so this accepts any of them without fixing which one.
  EXPECT_LT(assembly->updateSketchPoints(Id(3), points, &count), 0);
  // A failed update leaves the caller's count and entries untouched.
  EXPECT_EQ(count, -1);
  EXPECT_EQ(points[0].m_nFlags, 0);
  RouteHeader header;
  header.m_idSketch = Id(3);
  EXPECT_LT(assembly->setSketchShown(header, false), 0);
  EXPECT_LT(assembly->suppressRouteFittings(header, kyrWorkIDArray(), kyrWorkIDArray(), true), 0);
  // An unknown sketch reads as not shown, whereas a known one starts out shown.
  EXPECT_FALSE(assembly->isSketchShown(header));
  EXPECT_FALSE(assembly->areFittingsSuppressed(header));
}

TEST_F(Assembly, ShownAndSuppressedStatesAreKeptPerSketch) {
  ASSERT_TRUE(kytyp::AddAssemblySketch(Id(1)));
  ASSERT_TRUE(kytyp::AddAssemblySketch(Id(2)));
  RouteHeader first, second;
  first.m_idSketch = Id(1);
  second.m_idSketch = Id(2);
  EXPECT_TRUE(assembly->isSketchShown(first));
  EXPECT_FALSE(assembly->areFittingsSuppressed(first));
  EXPECT_EQ(assembly->setSketchShown(first, false), S_OK);
  // Each sketch gets a different change, so state shared between them would show up in the checks
  // below. The suppressed state is set even with empty id arrays.
  EXPECT_EQ(assembly->suppressRouteFittings(second, kyrWorkIDArray(), kyrWorkIDArray(), true), S_OK);
  EXPECT_FALSE(assembly->isSketchShown(first));
  EXPECT_TRUE(assembly->isSketchShown(second));
  EXPECT_FALSE(assembly->areFittingsSuppressed(first));
  EXPECT_TRUE(assembly->areFittingsSuppressed(second));
}

TEST_F(Assembly, EachDocumentHasItsOwnSketches) {
  ASSERT_TRUE(kytyp::AddAssemblySketch(Id(1)));
  EXPECT_TRUE(assembly->sketchExists(Id(1)));
  // The new document becomes the active one, so the site now answers with its assembly, while the
  // fixture's pointer still belongs to the first document.
  kytyp::NewDocument(u"Other");
  IUnknown* unknown = nullptr;
  ASSERT_EQ(gp3dSite->getActiveAssembly(&unknown), S_OK);
  IKy3dAssembly* other = nullptr;
  unknown->QueryInterface(IID_IKy3dAssembly, reinterpret_cast<void**>(&other));
  unknown->Release();
  // Checked after the release, so a failure here doesn't leak the first reference.
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->sketchExists(Id(1)));
  other->Release();
}

TEST_F(Assembly, ScriptedAnswersTakeThePlaceOfTheDefaults) {
  // Defaults: success, true; no interface for queryObjectInterface.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(assembly->queryObjectInterface(Id(1), IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(assembly->isRoutingDocument(nullptr));
  EXPECT_TRUE(assembly->isObjectCurrent(Id(1)));
  KyGeVector3d direction;
  // The direction has no fixed default answer: it is read from the object's parameters, so the
  // object must exist for the call to succeed.
  kytyp::AddHostObject(Id(2), CLSID_KyPartObject, {Axis(u"axis", 0, 0, 1)});
  EXPECT_EQ(assembly->getObjectDirection(Id(2), &direction), S_OK);

  // An answer with an id applies to that object alone; one with nullopt applies whatever the
  // object. The number is what the call returns, so 0 reads as false for the yes-or-no operations.
  kytyp::SetAssemblyAnswer("isObjectCurrent", Id(1), 0);
  kytyp::SetAssemblyAnswer("getObjectDirection", std::nullopt, E_FAIL);
  kytyp::SetAssemblyAnswer("isRoutingDocument", std::nullopt, 0);
  EXPECT_FALSE(assembly->isObjectCurrent(Id(1)));
  EXPECT_TRUE(assembly->isObjectCurrent(Id(2)));
  EXPECT_EQ(assembly->getObjectDirection(Id(2), &direction), E_FAIL);
  EXPECT_FALSE(assembly->isRoutingDocument(nullptr));
  // A failing answer makes an operation that keeps state fail without a change.
  ASSERT_TRUE(kytyp::AddAssemblySketch(Id(4)));
  RouteHeader header;
  header.m_idSketch = Id(4);
  kytyp::SetAssemblyAnswer("setSketchShown", std::nullopt, E_FAIL);
  EXPECT_EQ(assembly->setSketchShown(header, false), E_FAIL);
  EXPECT_TRUE(assembly->isSketchShown(header));
  EXPECT_TRUE(kytyp::IsAssemblyOperation("readSketchGeometry"));
  EXPECT_FALSE(kytyp::IsAssemblyOperation("frobnicate"));
}

// The direction an object gives is that of its first parameter that is a point with a
// direction, made unit; an object that gives none, or that the document does not hold, fails
// and leaves the vector alone.
TEST_F(Assembly, ObjectsGiveTheDirectionOfTheirFirstAxis) {
  kytyp::ParamImage number;
  number.name = u"n";
  number.type = KYRPARAM_NUMBER;
  number.number = 3;
  // The number is skipped and WP1 is taken: (0, 0, 2) has length 2 and becomes (0, 0, 1). WP2 is
  // never reached.
  kytyp::AddHostObject(Id(1), CLSID_KyPartObject, {number, Axis(u"WP1", 0, 0, 2), Axis(u"WP2", 1, 0, 0)});
  kytyp::AddHostObject(Id(2), CLSID_KyPartObject, {number});
  // A different class id shows that the direction depends on the parameters, not the class. (3, 4,
  // 0) has length 5 and gives (0.6, 0.8, 0).
  kytyp::AddHostObject(Id(3), GUID{0x77, 0, 0, {}}, {Axis(u"dir", 3, 4, 0)});
  // A zero vector has no direction and can't be made unit, so this object fails although it has an
  // axis.
  kytyp::AddHostObject(Id(4), CLSID_KyPartObject, {Axis(u"dir", 0, 0, 0)});
  const struct {
    kyrWorkID object;
    HRESULT result;
    KyGeVector3d direction;
  } cases[] = {
      {Id(1), S_OK, KyGeVector3d(0, 0, 1)},   {Id(3), S_OK, KyGeVector3d(0.6, 0.8, 0)},
      {Id(2), E_FAIL, KyGeVector3d(9, 9, 9)}, {Id(4), E_FAIL, KyGeVector3d(9, 9, 9)},
      {Id(9), E_FAIL, KyGeVector3d(9, 9, 9)}, {kyrWorkID(), E_FAIL, KyGeVector3d(9, 9, 9)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    // The same marker stands in the failing rows of the table, so their difference is zero only if
    // the call left the vector alone.
    KyGeVector3d direction(9, 9, 9);
    EXPECT_EQ(assembly->getObjectDirection(c.object, &direction), c.result);
    EXPECT_NEAR((direction - c.direction).length(), 0.0, 1e-12);
  }
  EXPECT_EQ(assembly->getObjectDirection(Id(1), nullptr), E_POINTER);
  // A scripted failure for one object is answered as it stands.
  kytyp::SetAssemblyAnswer("getObjectDirection", Id(1), E_NOTIMPL);
  KyGeVector3d direction;
  EXPECT_EQ(assembly->getObjectDirection(Id(1), &direction), E_NOTIMPL);
  EXPECT_EQ(assembly->getObjectDirection(Id(3), &direction), S_OK);
}

TEST_F(Assembly, CallsAreRecordedWithTheirArguments) {
  ASSERT_TRUE(kytyp::AddAssemblySketch(Id(1)));
  RouteHeader header;
  header.m_idSketch = Id(1);
  assembly->isObjectCurrent(Id(2));
  assembly->setSketchShown(header, false);
  const std::vector<std::string> calls = Calls();
  // An ASSERT, since the indexing below needs both entries. Adding the sketch directly to the host
  // leaves no record.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "IKy3dAssembly::isObjectCurrent({12345678-1234-1234-0000-000000000002})");
  // A header is written as its sketch id and a false argument as 0.
  EXPECT_EQ(calls[1], "IKy3dAssembly::setSketchShown({12345678-1234-1234-0000-000000000001}, 0)");
}

} // namespace
