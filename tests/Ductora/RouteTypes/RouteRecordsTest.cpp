// The route records: initial values, copies (streams by content into the target's own
// stream, host holders shared), self-assignment, graphics erasure and detachment, the
// dimension key as a map key, the caches' clearing and the run's parameter guard.

#include "RouteTypes/RouteTypes.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Also requires subId to be -1, so an id whose GUID was cleared but whose subId was left behind
// does not pass as null.
bool IsNull(const kyrWorkID& id) { return kyrIsNullWorkID(id) && id.subId == -1; }
// Exact comparison without a tolerance, which suits coordinates that were stored or copied and not
// computed.
bool Same(const KyGePoint3d& a, const KyGePoint3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(const KyGeVector3d& a, const KyGeVector3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
// Compares subId besides using ==, so a copy that keeps the GUID but loses the subId is noticed.
bool SameId(const kyrWorkID& a, const kyrWorkID& b) { return a == b && a.subId == b.subId; }

// A failed read is reported as a non-fatal failure, since the fatal gtest macros cannot be used in
// a function that returns a value. The caller then gets whatever was read.
std::vector<BYTE> Bytes(IKyrStream* stream) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(kytyp::StreamGetBytes(stream, bytes), S_OK);
  return bytes;
}

// The bucket count of a map (a protected field of the header library's map, read through
// the map's own type: the maps are packed, so the field may sit at any address).
template <class M> int Buckets(const M& map) {
  struct Probe : M {
    int Count() const { return this->m_nHashTableSize; }
  };
  return static_cast<const Probe&>(map).Count();
}
// The count a request for n buckets gives (the library rounds to its primes: 1021 -> 1999,
// 499 -> 499, 199 -> 199, 101 -> 199).
int Rounded(unsigned n) { return static_cast<int>(kyrmap_detail::RoundToPrime(n)); }

// References of a host object, read without changing them.
ULONG Refs(IUnknown* object) {
  // Release returns the count after its own decrement, which is the count before AddRef: with two
  // holders it goes to 3, back to 2, and 2 is returned.
  object->AddRef();
  return object->Release();
}

// Builds a recognisable id: the same number goes into the last GUID byte and into subId, so Id(5)
// differs from Id(4) in both parts and from a null id, whose subId is -1.
kyrWorkID Id(BYTE last) {
  GUID guid{0x0BEEF000, 1, 2, {0, 0, 0, 0, 0, 0, 0, last}};
  kyrWorkID id(guid);
  id.subId = last;
  return id;
}

// Gives every test a clean host with an open document and a preview in which Entity() creates
// graphics. The tests then watch reference counts and preview membership to tell sharing, letting
// go and erasing apart.
class RouteRecords : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    // Runs after the document is opened. A failure here is fatal and skips the test body, because
    // the entity helpers all go through this preview.
    ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
  }
  void TearDown() override {
    // Gives back the reference obtained from createPreview while the host state still exists; the
    // resets follow.
    preview->Release();
    kytyp::ResetHost();
    kywin::ResetAll();
  }

  // A preview entity held by the caller (one reference) and by the preview, added to the
  // document when asked.
  PreviewEntityPtr Entity(int type, bool inDocument) {
    IKyPreviewEntity* raw = nullptr;
    EXPECT_EQ(preview->createEntity(type, &raw), S_OK);
    if (inDocument) {
      EXPECT_EQ(gpKyObjManager->addObject(raw), S_OK);
    }
    // The smart pointer takes its own reference before the one from createEntity is given back, so
    // the caller ends up with exactly one, which the smart pointer drops by itself.
    PreviewEntityPtr held(raw);
    raw->Release();
    return held;
  }
  // Looks the entity up by its work id, so the caller must still hold the entity even when it
  // expects it to be gone. The reference returned by the lookup is released, which keeps this
  // probe from shifting the counts that tests compare.
  bool InPreview(IKyPreviewEntity* entity) {
    IKyPreviewEntity* found = nullptr;
    const bool there = SUCCEEDED(preview->findEntity(entity->getWorkId(), &found));
    if (found)
      found->Release();
    return there;
  }

  IKyPreview* preview = nullptr;
};

// ---- Initial values ----

TEST_F(RouteRecords, EveryRecordStartsWithItsInitialValues) {
  // Pairs each record's name with a check that builds the record by default. A fatal ASSERT inside
  // a lambda leaves just that lambda, so the remaining records are still checked.
  const std::vector<std::pair<const char*, std::function<void()>>> records = {
      {"KyRoutePoint",
       [] {
         KyRoutePoint r;
         EXPECT_EQ(r.m_nId, -1);
         EXPECT_TRUE(IsNull(r.m_idGraphics) && IsNull(r.m_idRefA) && IsNull(r.m_idRefB));
         EXPECT_TRUE(IsNull(r.m_idAxesGraphics) && IsNull(r.m_idMarkerGraphics));
         EXPECT_TRUE(!r.m_pGraphics && !r.m_pLabel && !r.m_pAxesGraphics && !r.m_pMarkerGraphics);
         EXPECT_TRUE(r.m_geometry.isNull());
         EXPECT_EQ(r.m_dwFlags, 0u);
         // Sizes are not negative, so a sum of 0 means that all three arrays are empty.
         EXPECT_EQ(r.m_outgoing.GetSize() + r.m_incoming.GetSize() + r.m_fittingKinds.GetSize(), 0);
         EXPECT_TRUE(Same(r.m_xAxis, {1, 0, 0}) && Same(r.m_yAxis, {0, 1, 0}) && Same(r.m_zAxis, {0, 0, 1}));
       }},
      {"KyRouteSegment",
       [] {
         KyRouteSegment r;
         EXPECT_EQ(r.m_nId, -1);
         EXPECT_EQ(r.m_nStart, -1);
         EXPECT_EQ(r.m_nEnd, -1);
         EXPECT_TRUE(IsNull(r.m_idDimGraphics) && !r.m_pDimGraphics && !r.m_pExtGraphics);
       }},
      {"RoutePointEntry",
       [] {
         RoutePointEntry r;
         EXPECT_EQ(r.m_nId, -1);
         EXPECT_EQ(r.m_nFlags, 0);
         EXPECT_TRUE(Same(r.m_position, {0, 0, 0}));
         EXPECT_EQ(r.m_nExtra, 0);
         EXPECT_TRUE(IsNull(r.m_idRefA) && IsNull(r.m_idRefB));
       }},
      {"RouteSegmentEntry",
       [] {
         RouteSegmentEntry r;
         EXPECT_TRUE(r.m_geometry.isNull());
         EXPECT_EQ(r.m_nStart, -1);
         EXPECT_EQ(r.m_nEnd, -1);
       }},
      {"PartRecord",
       [] {
         PartRecord r;
         EXPECT_TRUE(IsNull(r.m_idObject));
         EXPECT_EQ(r.m_nKind, 0);
         EXPECT_EQ(r.m_nPoint, -1);
       }},
      {"RouteElement",
       [] {
         RouteElement r;
         EXPECT_EQ(r.m_part.m_nPoint, -1);
         for (const RouteElementEnd& end : r.m_ends) {
           EXPECT_TRUE(Same(end.m_direction, {1, 0, 0}));
           EXPECT_EQ(end.m_dValue, 0.0);
           EXPECT_EQ(end.m_nValue, -1);
           EXPECT_EQ(end.m_objects.GetSize(), 0);
         }
         EXPECT_EQ(r.m_ids.GetSize(), 0);
       }},
      {"PortConnection",
       [] {
         PortConnection r;
         EXPECT_EQ(r.m_nKind, 0);
         EXPECT_EQ(r.m_nPoint, -1);
         EXPECT_EQ(r.m_nPort, -1);
       }},
      {"PartLinkRecord",
       [] {
         PartLinkRecord r;
         for (int v :
              {r.m_nFirstPoint, r.m_nLastPoint, r.m_nFirstSegment, r.m_nLastSegment, r.m_nFirstEnd, r.m_nLastEnd})
           EXPECT_EQ(v, -1);
       }},
      {"TubeJointRecord",
       [] {
         TubeJointRecord r;
         // The bitwise AND of several ints is -1 only when each of them is -1, since -1 has every
         // bit set. With ids of -1, -1 and 5 the result would be 5.
         EXPECT_EQ(r.m_nIds[0] & r.m_nIds[1] & r.m_nIds[2], -1);
         EXPECT_EQ(r.m_nValue, 0);
         for (double v : r.m_dValues)
           EXPECT_EQ(v, 0.0);
         EXPECT_EQ(r.m_ullValue, 0u);
       }},
      {"FlangeJointRecord",
       [] {
         FlangeJointRecord r;
         EXPECT_EQ(r.m_nPoint, -1);
         EXPECT_EQ(r.m_nValues[0] & r.m_nValues[1], -1);
         EXPECT_EQ(r.m_data.m_id1.AsDouble(), 0.0);
         EXPECT_EQ(r.m_data.m_ullValue1 + r.m_data.m_ullValue2 + r.m_data.m_byValue1 + r.m_data.m_byValue2, 0u);
         // The product of two diagonal corners is 1, as it is for an identity matrix; a zeroed
         // matrix would give 0.
         EXPECT_EQ(r.m_data.m_matrix(0, 0) * r.m_data.m_matrix(3, 3), 1.0);
       }},
      {"AssembledBendRecord",
       [] {
         AssembledBendRecord r;
         EXPECT_EQ(r.m_nIds[0] & r.m_nIds[1] & r.m_nIds[2], -1);
         EXPECT_EQ(r.m_nSections, 0);
         EXPECT_EQ(r.m_sections.GetSize(), 0);
         for (ULONGLONG v : r.m_ullValues)
           EXPECT_EQ(v, 0u);
       }},
      {"ConnectionRecord",
       [] {
         ConnectionRecord r;
         EXPECT_EQ(r.m_nKind, -1);
         EXPECT_EQ(r.m_nPoint, -1);
         EXPECT_EQ(r.m_nSegment, -1);
         // The record must create its stream itself. The check is fatal because the next line
         // dereferences the pointer.
         ASSERT_TRUE(r.m_pData);
         EXPECT_TRUE(r.m_pData->isEmpty());
       }},
      {"CuttingInRecord",
       [] {
         CuttingInRecord r;
         EXPECT_EQ(r.m_nPoint, -1);
         EXPECT_EQ(r.m_nValue, -1);
         ASSERT_TRUE(r.m_pData);
         EXPECT_TRUE(r.m_pData->isEmpty());
       }},
      {"RouteDimension",
       [] {
         RouteDimension r;
         EXPECT_EQ(r.m_key.m_nFirst & r.m_key.m_nSecond & r.m_key.m_nThird, -1);
         EXPECT_EQ(r.m_dScale, 1.0);
         EXPECT_EQ(r.m_nFlags, 0);
       }},
      {"RouteGraphicsRef",
       [] {
         RouteGraphicsRef r;
         EXPECT_EQ(r.m_nObject, -1);
         EXPECT_EQ(r.m_nKind, 0);
       }},
      {"BendingRecord",
       [] {
         BendingRecord r;
         EXPECT_EQ(r.m_nPoint, -1);
         for (int v : r.m_nIds)
           EXPECT_EQ(v, -1);
       }},
      {"BendRemovalRecord",
       [] {
         BendRemovalRecord r;
         for (int v : r.m_nIds)
           EXPECT_EQ(v, -1);
       }},
      {"TubeReference",
       [] {
         TubeReference r;
         EXPECT_EQ(r.m_nPipelineType, 0);
         EXPECT_TRUE(Same(r.m_direction, {1, 0, 0}));
         EXPECT_EQ(r.m_nKind, -1);
       }},
      {"RouteStartRecord",
       [] {
         RouteStartRecord r;
         // The mode starts at 1 and not at 0, so a default record already carries a nonzero mode
         // while its ids are null and it has no settings.
         EXPECT_EQ(r.m_nMode, 1);
         EXPECT_TRUE(IsNull(r.m_idEntity) && IsNull(r.m_idFollowUp) && IsNull(r.m_idTube));
         EXPECT_TRUE(IsNull(r.m_idBuiltPart) && IsNull(r.m_idNewRoute));
         EXPECT_TRUE(!r.m_pSettings);
         EXPECT_EQ(r.m_params.m_nPipelineType, 0);
         EXPECT_EQ(r.m_params.m_dDiameter + r.m_params.m_dWall + r.m_params.m_dFirstLength, 0.0);
         // The two directions start as different axes, X and Y, so a default record does not hold
         // two parallel directions.
         EXPECT_TRUE(Same(r.m_params.m_firstDirection, {1, 0, 0}));
         EXPECT_TRUE(Same(r.m_params.m_secondDirection, {0, 1, 0}));
         EXPECT_TRUE(IsNull(r.m_params.m_idReference));
       }},
      {"RouteHeader",
       [] {
         RouteHeader r;
         EXPECT_TRUE(IsNull(r.m_idSketch));
         EXPECT_EQ(r.m_dwFlags, 0u);
         EXPECT_EQ(r.m_nCurrentPoint, -1);
         EXPECT_EQ(r.m_nCurrentSegment, -1);
         EXPECT_EQ(r.m_nState, 1);
         EXPECT_EQ(r.m_timeCreated.wYear + r.m_timeModified.wYear, 0);
       }},
      {"RouteGeometryData",
       [] {
         RouteGeometryData r;
         EXPECT_EQ(r.m_nIdCounter, 0);
         EXPECT_TRUE(Same(r.m_xAxis, {1, 0, 0}) && Same(r.m_yAxis, {0, 1, 0}) && Same(r.m_zAxis, {0, 0, 1}));
         // Both maps get their bucket count from the record's constructor. The expected figure
         // goes through the library's own rounding, so a request for 1021 is compared with 1999.
         EXPECT_EQ(Buckets(r.m_points), Rounded(1021));
         EXPECT_EQ(Buckets(r.m_segments), Rounded(1021));
       }},
      {"RouteFittingData",
       [] {
         RouteFittingData r;
         // The four maps are checked through one sum, 4 * 1999 = 7996; the five smaller ones below
         // must add up to 5 * 199 = 995.
         EXPECT_EQ(Buckets(r.m_partRecords) + Buckets(r.m_elements) + Buckets(r.m_partLinks) +
                       Buckets(r.m_partLinkKeys),
                   4 * Rounded(1021));
         EXPECT_EQ(Buckets(r.m_bends) + Buckets(r.m_tubeJoints) + Buckets(r.m_flangeJoints) + Buckets(r.m_connections) +
                       Buckets(r.m_cuttingIns),
                   5 * Rounded(101));
         EXPECT_EQ(r.m_bStored, 0);
       }},
      {"RoutingState",
       [] {
         RoutingState r;
         // All four vectors start as (1, 0, 0), including the Y and Z ones, so the three ucs
         // vectors do not form a coordinate frame until they are set. The axes in
         // RouteGeometryData, by contrast, start as a proper frame.
         for (const KyGeVector3d& v : {r.m_currentDirection, r.m_ucsX, r.m_ucsY, r.m_ucsZ})
           EXPECT_TRUE(Same(v, {1, 0, 0}));
         EXPECT_TRUE(r.m_currentSegment.isNull() && r.m_branchSegment.isNull());
         for (int v : {r.m_nCurrentPoint, r.m_nCurrentSegment, r.m_nPickedPoint, r.m_nPickedSegment,
                       r.m_nPreviousPickedSegment, r.m_nSnappedPoint})
           EXPECT_EQ(v, -1);
         EXPECT_EQ(r.m_dimension.m_nFirst & r.m_previousDimension.m_nThird, -1);
         EXPECT_EQ(r.m_compass.m_dwColor, 0xFFFF00u);
         EXPECT_EQ(r.m_compass.m_dDiameter, 150.0);
         EXPECT_EQ(r.m_compass.m_dTickAngle, 15.0);
         EXPECT_EQ(r.m_compass.m_nMode, 1);
         EXPECT_TRUE(Same(r.m_compass.m_normal, {0, 0, 1}) && Same(r.m_compass.m_xAxis, {1, 0, 0}));
         EXPECT_EQ(r.m_dBranchDistance, 0.0);
       }},
      {"RouteObjectState",
       [] {
         RouteObjectState r;
         EXPECT_EQ(r.m_nObject, -1);
         EXPECT_EQ(r.m_nValues[0] & r.m_nValues[1], -1);
         EXPECT_EQ(r.m_nFlags, 0);
       }},
      {"PipelineSettings",
       [] {
         PipelineSettings r;
         EXPECT_EQ(r.m_nPipelineType, 0);
         EXPECT_EQ(r.m_dDiameter + r.m_dWall + r.m_dMinBendRadius + r.m_dMinStraight + r.m_dMinPipeLength +
                       r.m_dMaxPipeLength,
                   0.0);
         // A bitwise OR is 0 only when every operand is 0, so this single check covers all eight
         // option fields.
         EXPECT_EQ(r.m_nMaking | r.m_nSeries | r.m_nMounting | r.m_nEnvironment | r.m_nNippleShape | r.m_nGroup |
                       r.m_nDesign | r.m_nReserved,
                   0);
         EXPECT_EQ(r.m_dwParamFlags, 0u);
         EXPECT_EQ(r.m_referencePipe.m_dPassage, 0.0);
       }},
      {"FittingEntry",
       [] {
         FittingEntry r;
         EXPECT_EQ(r.m_nCategory, 0);
         EXPECT_EQ(r.m_idReference.AsDouble(), 0.0);
         EXPECT_EQ(r.m_nState, 0);
         EXPECT_FALSE(r.m_picture.IsValid());
         // A default entry owns an empty stream and not a null pointer. Code that writes
         // parameters into a new entry relies on that, as the copy tests below do.
         ASSERT_TRUE(r.m_pParams);
         EXPECT_TRUE(r.m_pParams->isEmpty());
         EXPECT_EQ(r.m_ullHandle, 0u);
       }},
      {"PartInfo",
       [] {
         PartInfo r;
         EXPECT_EQ(r.m_nKind, 0);
         EXPECT_EQ(r.m_bFlag, 0);
         EXPECT_TRUE(!r.m_pElement && !r.m_pTable && !r.m_pPart);
       }},
      {"TubeTypeInfo",
       [] {
         TubeTypeInfo r;
         EXPECT_EQ(r.m_ullHandle, 0u);
         EXPECT_EQ(r.m_passages.GetSize() + r.m_diameters.GetSize() + r.m_walls.GetSize() + r.m_lines.GetSize(), 0);
       }},
      {"caches",
       [] {
         PartInfoCache parts;
         TubeTypeCache tubes;
         EXPECT_EQ(Buckets(parts.m_index), 499);
         EXPECT_EQ(Buckets(tubes.m_index), 199);
         // Pins the rounded counts as plain numbers. The bucket checks above call the same library
         // function on their expected side, so they would follow a change in its table without
         // failing.
         EXPECT_EQ(Rounded(1021), 1999);
         EXPECT_EQ(Rounded(101), 199);
       }},
  };
  for (const auto& [name, check] : records) {
    // Adds the record's name to every failure inside the check, which would otherwise show just a
    // line in a lambda.
    SCOPED_TRACE(name);
    check();
  }
}

// ---- Copies ----

void FillPoint(KyRoutePoint& p) {
  // Gives the plain fields values that differ from the initial ones, so a field missed by a copy
  // shows up. The five ids are all different, which also exposes two swapped ids. The entity
  // pointers stay empty; tests that need graphics add their own.
  p.m_nId = 7;
  p.m_idGraphics = Id(1);
  p.m_geometry.setPoint(KyGePoint3d(1, 2, 3));
  p.m_dwFlags = 0x8004;
  p.m_idRefA = Id(2);
  p.m_idRefB = Id(3);
  p.m_outgoing.Add(4);
  p.m_incoming.Add(5);
  p.m_incoming.Add(6);
  p.m_xAxis = KyGeVector3d(0, 1, 0);
  p.m_idAxesGraphics = Id(4);
  p.m_fittingKinds.Add(26);
  p.m_idMarkerGraphics = Id(5);
}

// Compares the marker's id but leaves out m_pMarkerGraphics, because point assignment copies the
// id without taking the entity. A caller that cares about the marker pointer has to check it
// separately.
bool SamePoint(const KyRoutePoint& a, const KyRoutePoint& b) {
  return a.m_nId == b.m_nId && SameId(a.m_idGraphics, b.m_idGraphics) && a.m_pGraphics == b.m_pGraphics &&
         a.m_geometry == b.m_geometry && a.m_pLabel == b.m_pLabel && a.m_dwFlags == b.m_dwFlags &&
         SameId(a.m_idRefA, b.m_idRefA) && SameId(a.m_idRefB, b.m_idRefB) &&
         KyrArraysEqual(a.m_outgoing, b.m_outgoing) && KyrArraysEqual(a.m_incoming, b.m_incoming) &&
         Same(a.m_xAxis, b.m_xAxis) && Same(a.m_yAxis, b.m_yAxis) && Same(a.m_zAxis, b.m_zAxis) &&
         SameId(a.m_idAxesGraphics, b.m_idAxesGraphics) && a.m_pAxesGraphics == b.m_pAxesGraphics &&
         KyrArraysEqual(a.m_fittingKinds, b.m_fittingKinds) && SameId(a.m_idMarkerGraphics, b.m_idMarkerGraphics);
}

TEST_F(RouteRecords, APointCopiedTwiceIsTheSameAndSelfAssignmentChangesNothing) {
  KyRoutePoint source;
  FillPoint(source);
  source.m_pGraphics = Entity(KYRGEOM_POINT, true);
  source.m_pAxesGraphics = Entity(KYRGEOM_ARROW, false);
  // Covers the copy constructor, while the assignment below covers operator= and starts from a
  // copy. A loss in either of them breaks the chain of comparisons.
  const KyRoutePoint once(source);
  KyRoutePoint twice;
  twice = once;
  EXPECT_TRUE(SamePoint(once, source));
  EXPECT_TRUE(SamePoint(twice, once));
  EXPECT_TRUE(SamePoint(KyRoutePoint(), KyRoutePoint()));

  // Set after the copies were made, so the self-assignment below has a marker it could lose.
  source.m_pMarkerGraphics = Entity(KYRGEOM_SPHERE, true);
  IKyPreviewEntity* marker = source.m_pMarkerGraphics;
  const ULONG markerRefs = Refs(marker);
  // The reference makes this a real self-assignment at run time without the plain "source =
  // source" that compilers warn about.
  KyRoutePoint& alias = source;
  source = alias;
  // Ordinary assignment lets go of the target's marker and does not take the source's, so without
  // a self check the point would lose its own marker here.
  EXPECT_EQ(source.m_pMarkerGraphics, marker) << "self-assignment keeps the marker";
  EXPECT_EQ(Refs(marker), markerRefs);
  // Still holds although source has gained a marker, because SamePoint does not look at that
  // pointer.
  EXPECT_TRUE(SamePoint(source, twice));
}

TEST_F(RouteRecords, PointAssignmentSharesTheAxesAndLetsGoOfItsOwnMarker) {
  KyRoutePoint source, target;
  FillPoint(source);
  // The test keeps its own reference to each entity, so counts and preview membership can still be
  // read after a record has let go.
  PreviewEntityPtr axes = Entity(KYRGEOM_ARROW, false);
  PreviewEntityPtr sourceMarker = Entity(KYRGEOM_SPHERE, true);
  PreviewEntityPtr targetMarker = Entity(KYRGEOM_SPHERE, true);
  source.m_pAxesGraphics = axes;
  source.m_pMarkerGraphics = sourceMarker;
  target.m_pMarkerGraphics = targetMarker;
  // The counts are taken once the records hold their entities, so every later difference comes
  // from the assignment alone.
  const ULONG axesRefs = Refs(axes);
  const ULONG sourceMarkerRefs = Refs(sourceMarker);
  const ULONG targetMarkerRefs = Refs(targetMarker);
  target = source;
  EXPECT_EQ(target.m_pAxesGraphics, static_cast<IKyPreviewEntity*>(axes));
  EXPECT_EQ(Refs(axes), axesRefs + 1) << "the axes are shared";
  // The target ends with the source's marker id but no marker pointer, so the id cannot be taken
  // as a sign that the target holds the entity.
  EXPECT_TRUE(!target.m_pMarkerGraphics) << "the marker is not taken";
  EXPECT_EQ(Refs(sourceMarker), sourceMarkerRefs);
  EXPECT_EQ(Refs(targetMarker), targetMarkerRefs - 1) << "the target's own marker is let go";
  EXPECT_TRUE(SameId(target.m_idMarkerGraphics, Id(5))) << "its id is copied";
  EXPECT_TRUE(InPreview(targetMarker)) << "let go, not erased";
}

TEST_F(RouteRecords, SegmentAssignmentSharesBothEntities) {
  KyRouteSegment source;
  source.m_nId = 3;
  source.m_nStart = 1;
  source.m_nEnd = 2;
  source.m_geometry.setLine(KyGePoint3d(), KyGePoint3d(100, 0, 0));
  source.m_pDimGraphics = Entity(KYRGEOM_DIMENSION, true);
  source.m_pExtGraphics = Entity(KYRGEOM_LINE, false);
  source.m_idDimGraphics = Id(9);
  // Taken while the source is the segment's single holder; the copy must raise it by one. Unlike a
  // point's marker, a segment's dimension entity is shared on assignment.
  const ULONG dimRefs = Refs(source.m_pDimGraphics);
  KyRouteSegment copy;
  copy = source;
  EXPECT_EQ(copy.m_pDimGraphics, static_cast<IKyPreviewEntity*>(source.m_pDimGraphics));
  EXPECT_EQ(copy.m_pExtGraphics, static_cast<IKyPreviewEntity*>(source.m_pExtGraphics));
  EXPECT_EQ(Refs(source.m_pDimGraphics), dimRefs + 1);
  EXPECT_EQ(copy.m_nStart, 1);
  EXPECT_EQ(copy.m_nEnd, 2);
  EXPECT_TRUE(copy.m_geometry == source.m_geometry);
  EXPECT_TRUE(SameId(copy.m_idDimGraphics, Id(9)));
}

// The three records with a stream: each copy owns a stream of its own with the same bytes.
template <class Record> void ExpectOwnStreamOfEqualBytes(StreamPtr Record::*stream) {
  // Works for any record whose default constructor creates the stream named by the member pointer,
  // since the writes below go straight through it.
  Record source;
  (source.*stream)->writeInt(0x01020304);
  (source.*stream)->writeKyrString(KyrStringW(u"params"));
  const std::vector<BYTE> written = Bytes(source.*stream);
  // Without this, a read that gives nothing would let all the comparisons below pass as empty
  // against empty.
  ASSERT_FALSE(written.empty());
  Record target;
  (target.*stream)->writeInt(99); // stale content goes
  // The raw address is remembered so that the test can tell content copied into the existing
  // stream from a stream that was replaced by a new one.
  IKyrStream* const targetStream = target.*stream;
  target = source;
  // Two records sharing one stream would have equal bytes as well, so the pointers must be
  // compared before the content means anything.
  EXPECT_NE(static_cast<IKyrStream*>(target.*stream), static_cast<IKyrStream*>(source.*stream));
  EXPECT_EQ(static_cast<IKyrStream*>(target.*stream), targetStream) << "the target keeps its own stream";
  EXPECT_EQ(Bytes(target.*stream), written);
  const Record constructed(source);
  EXPECT_EQ(Bytes(constructed.*stream), written);
  // Independent: writing to the source leaves the copies alone.
  (source.*stream)->writeInt(5);
  // The source has grown by one more int at this point. Both copies must still give the bytes read
  // before that write.
  EXPECT_EQ(Bytes(target.*stream), written);
  EXPECT_EQ(Bytes(constructed.*stream), written);
  // Copied twice, the bytes stay the same; self-assignment keeps them.
  Record twice;
  twice = target;
  EXPECT_EQ(Bytes(twice.*stream), written);
  // A copy that first empties its target would wipe the very stream it is about to read when both
  // are the same record, so the bytes must survive this.
  Record& alias = twice;
  twice = alias;
  EXPECT_EQ(Bytes(twice.*stream), written);
}

// The same template runs for each record type; the member pointer tells it which stream to follow.
TEST_F(RouteRecords, StreamsAreCopiedByContentIntoTheTargetsOwnStream) {
  ExpectOwnStreamOfEqualBytes(&ConnectionRecord::m_pData);
  ExpectOwnStreamOfEqualBytes(&CuttingInRecord::m_pData);
  ExpectOwnStreamOfEqualBytes(&FittingEntry::m_pParams);
}

TEST_F(RouteRecords, AFittingEntryCopiedFromOneWithoutAStreamEndsWithItsOwnEmptyStream) {
  FittingEntry source;
  source.m_strName = u"Elbow 90";
  source.m_nState = 1;
  source.m_idReference = DbId(12345.0);
  source.m_picture.Create(2, 3);
  // Marks the last of the 2 x 3 = 6 pixels, so a picture copy that stops short is noticed.
  source.m_picture.Pixels()[5] = 0xFF00FF;
  source.m_ullHandle = 0x1122334455667788ull;
  // Leaves the source with a null stream, a state the default constructor does not produce.
  // Assignment has to cope with it without handing the null on.
  source.m_pParams.Release();
  FittingEntry target;
  // Stale content: the target must end with an empty stream, neither null nor still holding the 7.
  target.m_pParams->writeInt(7);
  target = source;
  ASSERT_TRUE(target.m_pParams);
  EXPECT_TRUE(target.m_pParams->isEmpty());
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(target.m_strName)), u"Elbow 90");
  EXPECT_EQ(target.m_nState, 1);
  EXPECT_EQ(target.m_idReference, DbId(12345.0));
  EXPECT_TRUE(target.m_picture == source.m_picture);
  EXPECT_EQ(target.m_ullHandle, 0x1122334455667788ull);
  // A target without a stream gets one.
  FittingEntry other;
  other.m_pParams.Release();
  // The reverse case: the source has an empty stream and the target has none, so assignment must
  // create one before it can copy into it.
  other = FittingEntry();
  ASSERT_TRUE(other.m_pParams);
  EXPECT_TRUE(other.m_pParams->isEmpty());
}

TEST_F(RouteRecords, PipelineSettingsCopyEveryFieldAndCompareTheirOptions) {
  PipelineSettings source;
  source.m_nPipelineType = 3;
  source.m_strName = u"Conic";
  source.m_elementKinds.Add(4);
  // Nests a stream two levels down, settings to category to entry, so the settings copy is deep
  // just if each level copies its elements properly.
  FittingCategory category;
  category.m_nId = 4;
  category.m_entries.Add(FittingEntry());
  category.m_entries[0].m_pParams->writeInt(1);
  source.m_categories.Add(category);
  KyrIntArray combination;
  combination.Add(4);
  combination.Add(26);
  source.m_kindCombinations.Add(combination);
  source.m_dMaxPipeLength = 6000;
  source.m_nDesign = 2;
  source.m_referencePipe.m_dPassage = 10;
  source.m_dwParamFlags = 0x1001;
  PipelineSettings copy(source);
  EXPECT_EQ(copy.m_nPipelineType, 3);
  EXPECT_TRUE(KyrArraysEqual(copy.m_kindCombinations[0], combination));
  ASSERT_EQ(copy.m_categories.GetSize(), 1);
  // The entry passed through two copies, from category into source and from there into copy. It
  // must have its own stream at the end with the bytes still the same.
  EXPECT_NE(static_cast<IKyrStream*>(copy.m_categories[0].m_entries[0].m_pParams),
            static_cast<IKyrStream*>(category.m_entries[0].m_pParams));
  EXPECT_EQ(Bytes(copy.m_categories[0].m_entries[0].m_pParams), Bytes(category.m_entries[0].m_pParams));
  EXPECT_EQ(copy.m_dMaxPipeLength, 6000);
  EXPECT_EQ(copy.m_referencePipe.m_dPassage, 10);
  EXPECT_EQ(copy.m_dwParamFlags, 0x1001u);
  EXPECT_TRUE(copy == source);
  // The comparison covers options and not every field: a maximum length of 1 against 6000 leaves
  // the settings equal, while a changed group makes them differ.
  copy.m_dMaxPipeLength = 1; // not an option
  EXPECT_TRUE(copy == source);
  copy.m_nGroup = 2;
  EXPECT_FALSE(copy == source);
}

TEST_F(RouteRecords, OuterDiameterIsThePassageForPipelineTypeNine) {
  // Passage 15 and diameter 20 differ, so the result shows which field was read. Type 10 checks
  // that the rule is "equal to 9" and not "9 and above".
  struct Case {
    int type;
    double expected;
  } cases[] = {{9, 15}, {4, 20}, {0, 20}, {10, 20}};
  for (const Case& c : cases) {
    PipelineSettings settings;
    settings.m_nPipelineType = c.type;
    settings.m_referencePipe.m_dPassage = 15;
    settings.m_dDiameter = 20;
    EXPECT_EQ(settings.GetOuterDiameter(), c.expected) << c.type;
  }
}

TEST_F(RouteRecords, EqualityOfListingEntriesPortsWarningsCategoriesAndPlacements) {
  RoutePointEntry a, b;
  a.m_nId = b.m_nId = 4;
  // The positions differ, so equality here can come from nothing but the matching ids.
  a.m_position = KyGePoint3d(1, 0, 0);
  EXPECT_TRUE(a == b); // by id
  PortConnection p, q;
  p.m_nPoint = q.m_nPoint = 2;
  // Port 1 against the initial -1 does not matter: two connections at the same point are equal
  // even when their ports differ.
  p.m_nPort = 1;
  EXPECT_TRUE(p == q);
  // Different ids with the same number 5 compare equal, so the id plays no part in matching
  // warnings.
  WarningEntry w1{Id(1), 5}, w2{Id(2), 5};
  EXPECT_TRUE(w1 == w2);
  IdList l1, l2;
  l1.m_ids.Add(1);
  EXPECT_FALSE(l1 == l2);
  l2.m_ids.Add(1);
  EXPECT_TRUE(l1 == l2);
  // Placements are compared with this global tolerance. A distance of 5e-5 is within 1e-4 and
  // counts as equal; the changed direction below does not.
  gModuleTol = KyGeTol(1e-4, 1e-4);
  FittingPlacement f1, f2;
  f2.m_position = KyGePoint3d(0, 0, 5e-5);
  EXPECT_TRUE(f1 == f2);
  f2.m_direction2 = KyGeVector3d(0, 0, 1e-3);
  EXPECT_FALSE(f1 == f2);
}

// ---- Graphics ----

TEST_F(RouteRecords, EraseGraphicsErasesWhatTheRecordOwnsAndNullsTheIds) {
  KyRoutePoint point;
  point.m_pGraphics = Entity(KYRGEOM_POINT, true);
  point.m_idGraphics = point.m_pGraphics->getWorkId();
  point.m_pLabel = Entity(KYRGEOM_TEXT, false);
  point.m_pAxesGraphics = Entity(KYRGEOM_ARROW, false);
  point.m_idAxesGraphics = point.m_pAxesGraphics->getWorkId();
  point.m_pMarkerGraphics = Entity(KYRGEOM_SPHERE, true);
  point.m_idMarkerGraphics = point.m_pMarkerGraphics->getWorkId();
  // Extra references keep the entities alive after the record drops its own, since InPreview asks
  // each one for its work id.
  PreviewEntityPtr main = point.m_pGraphics, label = point.m_pLabel, axes = point.m_pAxesGraphics,
                   marker = point.m_pMarkerGraphics;
  point.EraseGraphics();
  EXPECT_TRUE(!point.m_pGraphics && !point.m_pLabel && !point.m_pAxesGraphics && !point.m_pMarkerGraphics);
  EXPECT_TRUE(IsNull(point.m_idGraphics) && IsNull(point.m_idAxesGraphics) && IsNull(point.m_idMarkerGraphics));
  // The main graphics and the marker are erased, but the label and axes stay in the preview.
  // Whoever needs those two gone must remove them by other means.
  EXPECT_FALSE(InPreview(main));
  EXPECT_FALSE(InPreview(marker));
  EXPECT_TRUE(InPreview(label)) << "the label is only let go";
  EXPECT_TRUE(InPreview(axes)) << "the axes are only let go";

  KyRouteSegment segment;
  segment.m_pDimGraphics = Entity(KYRGEOM_DIMENSION, true);
  // Was not added to the document, yet EraseGraphics must still take it out of the preview. Both
  // extra entities of a segment are erased, unlike a point's label and axes.
  segment.m_pExtGraphics = Entity(KYRGEOM_LINE, false);
  segment.m_idDimGraphics = segment.m_pDimGraphics->getWorkId();
  PreviewEntityPtr dim = segment.m_pDimGraphics, ext = segment.m_pExtGraphics;
  segment.EraseGraphics();
  EXPECT_TRUE(!segment.m_pDimGraphics && !segment.m_pExtGraphics && IsNull(segment.m_idDimGraphics));
  EXPECT_FALSE(InPreview(dim));
  EXPECT_FALSE(InPreview(ext));
}

TEST_F(RouteRecords, DetachGraphicsLetsGoWithoutErasing) {
  // Without graphics it only nulls the ids.
  KyRoutePoint bare;
  // Ids without entities, so the call must null them even though there is no pointer to let go.
  // The point's own number is not a graphics id and stays 5.
  bare.m_idGraphics = Id(1);
  bare.m_idAxesGraphics = Id(2);
  bare.m_idMarkerGraphics = Id(3);
  bare.m_nId = 5;
  bare.DetachGraphics();
  EXPECT_TRUE(IsNull(bare.m_idGraphics) && IsNull(bare.m_idAxesGraphics) && IsNull(bare.m_idMarkerGraphics));
  EXPECT_EQ(bare.m_nId, 5);
  kytyp::ClearHostCalls();

  KyRouteSegment segment;
  segment.m_pGraphics = Entity(KYRGEOM_LINE, true);
  segment.m_pDimGraphics = Entity(KYRGEOM_DIMENSION, true);
  segment.m_idDimGraphics = Id(4);
  PreviewEntityPtr main = segment.m_pGraphics, dim = segment.m_pDimGraphics;
  // Clears the log after the entities were created, so the calls examined below belong to
  // DetachGraphics alone.
  kytyp::ClearHostCalls();
  // Called through a base reference, the function must still let go of the dimension entity and
  // null its id, so code that knows just the base type can detach a segment completely.
  static_cast<KyRouteObject&>(segment).DetachGraphics(); // through the base
  EXPECT_TRUE(!segment.m_pGraphics && !segment.m_pDimGraphics && IsNull(segment.m_idDimGraphics));
  EXPECT_TRUE(InPreview(main));
  EXPECT_TRUE(InPreview(dim));
  // A second proof besides the preview lookups: the host was not asked to erase any object during
  // the call.
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    EXPECT_NE(call.call, "IKyObjManager::eraseObject");
}

// ---- Dimension keys ----

TEST_F(RouteRecords, DimensionKeysHashAsTheirFieldsShiftedAndStayApartInAMap) {
  // The hash is third << 22 | second << 11 | first, cut to 32 bits. For {3, 5, 7} that is 29360128
  // + 10240 + 3 = 29370371. A first field of 2048 reaches into the bits of the second, so {2048,
  // 0, 0} and {0, 1, 0} both give 2048.
  struct Case {
    DimensionKey key;
    UINT hash;
  } cases[] = {
      {{3, 5, 7}, 29370371u}, // 7 << 22 | 5 << 11 | 3
      {{-1, -1, -1}, 0xFFFFFFFFu}, {{2048, 0, 0}, 2048u}, {{0, 1, 0}, 2048u}, {{0, 0, 1}, 4194304u}, {{0, 0, 0}, 0u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KyrHashKey<const DimensionKey&>(c.key), c.hash) << c.key.m_nFirst << " " << c.key.m_nSecond;

  KyrMap<DimensionKey, int> map;
  map.InitHashTable(1021);
  // The two keys have the same hash and so land in the same bucket whatever the table size. Key
  // equality alone keeps them apart, and the count of 2 shows that the second did not overwrite
  // the first.
  map.SetAt(DimensionKey{2048, 0, 0}, 1);
  map.SetAt(DimensionKey{0, 1, 0}, 2);
  EXPECT_EQ(map.GetCount(), 2);
  int value = 0;
  ASSERT_TRUE(map.Lookup(DimensionKey{2048, 0, 0}, value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(map.Lookup(DimensionKey{0, 1, 0}, value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(map.Lookup(DimensionKey{0, 0, 2048}, value));
  // Removing one of two colliding keys must unlink its own entry and leave the neighbour in the
  // same bucket reachable.
  map.RemoveKey(DimensionKey{2048, 0, 0});
  EXPECT_FALSE(map.Lookup(DimensionKey{2048, 0, 0}, value));
  EXPECT_TRUE(map.Lookup(DimensionKey{0, 1, 0}, value));
}

// ---- Built parts, manager records ----

TEST_F(RouteRecords, EveryBuiltPartRecordGetsAFreshId) {
  // A default record makes a new non-null id at construction, so two default records already
  // differ and the id can identify a part before any other field is set.
  const BuiltPartRecord first, second;
  EXPECT_FALSE(kyrIsNullWorkID(first.m_idUnique));
  EXPECT_EQ(first.m_idUnique.subId, -1);
  EXPECT_NE(first.m_idUnique, second.m_idUnique);
  EXPECT_EQ(first.m_nTrailing, 1);
  EXPECT_EQ(first.m_nValues[0] | first.m_nValues[1], 0);
  EXPECT_TRUE(IsNull(first.m_idObjects[0]) && IsNull(first.m_idObjects[1]));
}

TEST_F(RouteRecords, ManagerRecordsCopyTheirMapsEntryByEntry) {
  RouteGeometryData data;
  data.m_nIdCounter = 3;
  KyRoutePoint point;
  point.m_nId = 1;
  // Held by the point and later by each copy of it: the maps copy records, and the records share
  // their entities.
  point.m_pGraphics = Entity(KYRGEOM_POINT, false);
  data.m_points.SetAt(1, point);
  KyRouteSegment segment;
  segment.m_nId = 2;
  data.m_segments.SetAt(2, segment);
  const RouteGeometryData copy(data);
  EXPECT_EQ(copy.m_nIdCounter, 3);
  ASSERT_EQ(copy.m_points.GetCount(), 1);
  const KyRoutePoint* copied = copy.m_points.Lookup(1);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->m_pGraphics, static_cast<IKyPreviewEntity*>(point.m_pGraphics));
  EXPECT_EQ(copy.m_segments.GetCount(), 1);

  RouteFittingData fittings;
  ConnectionRecord connection;
  connection.m_nPoint = 4;
  connection.m_pData->writeInt(11);
  fittings.m_connections.SetAt(4, connection);
  PartLinkRecord link;
  // The key spells out six values of -1, matching the six fields that a default PartLinkRecord
  // starts with.
  fittings.m_partLinks.SetAt(KyrStringW(u"-1 -1 -1 -1 -1 -1"), link);
  fittings.m_bStored = 1;
  RouteFittingData fittingsCopy;
  // An entry that the source does not have. It must be gone after the assignment, which shows that
  // maps are replaced and not merged.
  fittingsCopy.m_cuttingIns.SetAt(9, CuttingInRecord()); // replaced by the copy
  fittingsCopy = fittings;
  EXPECT_EQ(fittingsCopy.m_cuttingIns.GetCount(), 0);
  const ConnectionRecord* copiedConnection = fittingsCopy.m_connections.Lookup(4);
  ASSERT_NE(copiedConnection, nullptr);
  // The connection was copied into the map and then with the map, and its stream must be a
  // separate one after both steps.
  EXPECT_NE(static_cast<IKyrStream*>(copiedConnection->m_pData), static_cast<IKyrStream*>(connection.m_pData));
  EXPECT_EQ(Bytes(copiedConnection->m_pData), Bytes(connection.m_pData));
  EXPECT_EQ(fittingsCopy.m_partLinks.GetCount(), 1);
  EXPECT_EQ(fittingsCopy.m_bStored, 1);

  // Built from a route object, the state takes over that object's number, here 1, in place of the
  // initial -1.
  RouteObjectState state(point);
  EXPECT_EQ(state.m_nObject, 1);
}

// ---- Caches ----

kyrWorkID AddPart(BYTE last) { return kytyp::AddHostObject(Id(last), GUID{0x11, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}}, {}); }

// Returns an empty pointer when the document has no object with this id. The tests use it both to
// fetch a part and to ask whether the part still exists.
MObjPtr<IKyObject> PartObject(const kyrWorkID& id) {
  MObjPtr<IKyObject> part;
  gpKyObjManager->getObject(part, id);
  return part;
}

TEST_F(RouteRecords, ClearingACacheErasesThePartObjectsItMade) {
  const kyrWorkID first = AddPart(1), second = AddPart(2);
  ASSERT_FALSE(kyrIsNullWorkID(first));
  PartInfoCache cache;
  PartInfo info;
  info.m_key = DbId(100.0);
  info.m_pPart = PartObject(first);
  ASSERT_TRUE(info.m_pPart);
  // Add returns the index of the new record, 0 for the first and 1 for the next.
  EXPECT_EQ(cache.Add(info), 0);
  info.m_key = DbId(200.0);
  // Also drops the test's own reference to the first part, leaving the cache's record to hold it.
  // The empty record that follows must be passed over when the cache erases its parts.
  info.m_pPart.Release(); // a record without a part object
  EXPECT_EQ(cache.Add(info), 1);
  PartInfo found;
  EXPECT_TRUE(cache.Lookup(DbId(100.0), found));
  EXPECT_EQ(found.m_key, DbId(100.0));
  // The lookup handed out a copy of the record with its part pointer. It is released so that the
  // test does not hold the part while the cache is cleared.
  found.m_pPart.Release();
  EXPECT_FALSE(cache.Lookup(DbId(300.0), found));

  cache.RemoveAll();
  EXPECT_EQ(cache.GetSize(), 0);
  // The index is a separate map beside the records. If it kept its entries, later lookups would
  // lead to records that no longer exist.
  EXPECT_EQ(cache.m_index.GetCount(), 0);
  EXPECT_FALSE(cache.Lookup(DbId(100.0), found));
  EXPECT_TRUE(!PartObject(first)) << "erased from the document";
  // This part was in the document but never added to the cache, so clearing must leave it alone.
  EXPECT_TRUE(PartObject(second)) << "not the cache's";

  // The destructors clear too; a tube type holds its part object by the host part
  // interface.
  const kyrWorkID third = AddPart(3);
  const kyrWorkID fourth = kytyp::AddHostObject(Id(4), IID_IKyTubePart, {});
  {
    // The caches live in this inner block, so their destructors have run before the checks below
    // it. The records and lookup results are declared after the caches and are therefore destroyed
    // before them.
    PartInfoCache parts;
    PartInfo part;
    part.m_key = DbId(6.0);
    part.m_pPart = PartObject(third);
    parts.Add(part);
    part.m_pPart.Release();
    TubeTypeCache tubes;
    TubeTypeInfo tube;
    tube.m_key = DbId(5.0);
    // The object is fetched by its general interface and assigned to the tube part pointer. The
    // fatal check that follows confirms that the object really offers that interface.
    tube.m_pPart = static_cast<IKyObject*>(PartObject(fourth));
    ASSERT_TRUE(tube.m_pPart);
    tubes.Add(tube);
    tube.m_pPart.Release();
    TubeTypeInfo tubeFound;
    EXPECT_TRUE(tubes.Lookup(DbId(5.0), tubeFound));
  }
  EXPECT_TRUE(!PartObject(third));
  EXPECT_TRUE(!PartObject(fourth));
}

// ---- The run's parameter guard ----

TEST_F(RouteRecords, TheSuspendGuardSwitchesOffWhatWasOnAndBackOnAtItsEnd) {
  // An empty optional means that the host does not know the parameter at all, which is not the
  // same as a parameter that is off. The fields stand for 22607 and 22604, in that order.
  struct Case {
    std::optional<bool> first, second;
  } cases[] = {{true, true}, {true, false}, {false, true}, {std::nullopt, false}};
  for (const Case& c : cases) {
    // Removes the parameters of the previous case; otherwise the case without a first value would
    // still find an old one.
    kytyp::ResetHost();
    if (c.first)
      kytyp::SetHostParam(22607, KYRVariant(*c.first));
    if (c.second)
      kytyp::SetHostParam(22604, KYRVariant(*c.second));
    {
      RoutingSuspendGuard guard;
      // The guard remembers what was on before it switched anything off. A missing parameter
      // counts as off, hence value_or(false).
      EXPECT_EQ(guard.m_bFirst, c.first.value_or(false) ? 1 : 0);
      EXPECT_EQ(guard.m_bSecond, c.second.value_or(false) ? 1 : 0);
      if (c.first) {
        EXPECT_FALSE(kytyp::HostParam(22607)->GetBool());
      }
      if (c.second) {
        EXPECT_FALSE(kytyp::HostParam(22604)->GetBool());
      }
    }
    // Checked after the guard's destructor. A parameter that was missing must still be missing, so
    // the guard may not create it on the way in or out, and one that was off must not come back
    // on.
    EXPECT_EQ(kytyp::HostParam(22607).has_value(), c.first.has_value());
    if (c.first) {
      EXPECT_EQ(kytyp::HostParam(22607)->GetBool(), *c.first);
    }
    if (c.second) {
      EXPECT_EQ(kytyp::HostParam(22604)->GetBool(), *c.second);
    }
  }
  // The loop reset the host after SetUp had opened a document, so one is opened again before
  // TearDown releases the preview.
  kytyp::NewDocument(u"Model");
}

} // namespace
