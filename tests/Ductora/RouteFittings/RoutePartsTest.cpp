// The records of what a build placed: elements in route coordinates, the cascades that
// erase an element's tubes and parts, the joint and bend records, the objects of a build,
// the catalogue parameters a part reads back, and the flags the records clear.
#include "RouteFittingsTestUtil.h"

#include "RouteCmd/RouteUtils.h"

#include <KyPartObject.h>
#include <KyTypHostParts.h>

namespace {

using namespace fittingstest;

class PartRecords : public FittingsHost {};

WarningEntry Item(unsigned n) {
  WarningEntry item;
  item.m_idObject = Object(n);
  return item;
}

// Origin (10,20,30), axes (0,1,0), (-1,0,0), (0,0,1): world (100,0,0) is route
// (-20,-90,-30) and world X is route -Y.
TEST_F(PartRecords, ElementEndsInUseAreKeptInRouteCoordinates) {
  const struct Case {
    const char* name;
    int kind;
    int converted; // ends in use
  } cases[] = {{"a T-joint: three ends", 3, 3},
               {"a bend: two", 26, 2},
               {"a cross: four", 2, 4},
               {"screw angle: one", 30, 1},
               {"a virtual fitting: all four", 27, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    m.SetBaseCoordinateSystem(P(10, 20, 30), KyGeVector3d(0, 1, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(0, 0, 1));
    RouteElement element;
    element.m_part.m_nPoint = 7;
    element.m_part.m_nKind = c.kind;
    for (RouteElementEnd& end : element.m_ends) {
      end.m_position = P(100, 0, 0);
      end.m_direction = KyGeVector3d(1, 0, 0);
    }
    EXPECT_TRUE(m.AddElement(element, true));
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const bool used = i < c.converted;
      // The caller's record is left converted, like the stored one.
      EXPECT_TRUE(Near(element.m_ends[i].m_position, used ? P(-20, -90, -30) : P(100, 0, 0), 1e-9));
      EXPECT_TRUE(Near(element.m_ends[i].m_direction, used ? KyGeVector3d(0, -1, 0) : KyGeVector3d(1, 0, 0), 1e-12));
      EXPECT_TRUE(Near(m.GetFittingData().m_elements.Lookup(7)->m_ends[i].m_position, element.m_ends[i].m_position));
    }
    RouteElement out;
    ASSERT_TRUE(m.GetElement(7, out, true));
    EXPECT_TRUE(Near(out.m_ends[0].m_position, P(100, 0, 0), 1e-9));
    ASSERT_TRUE(m.GetElement(7, out, false));
    EXPECT_TRUE(Near(out.m_ends[0].m_position, P(-20, -90, -30), 1e-9));
    // Set replaces and converts; a missing element is refused.
    out.m_ends[0].m_position = P(0, 0, 0);
    EXPECT_TRUE(m.SetElement(7, out, true));
    EXPECT_TRUE(Near(m.GetFittingData().m_elements.Lookup(7)->m_ends[0].m_position, P(-20, 10, -30), 1e-9));
    EXPECT_FALSE(m.SetElement(8, out, true));
    EXPECT_FALSE(m.GetElement(8, out, true));
  }
}

// L with an adaptor at 0 (part 10) and an angle at 1 (part 11); the tube of line 2 (object
// 20) runs from end 1 of the adaptor to end 0 of the angle. The adaptor's end 1 holds the
// nut and ring 30, 31; the angle's end 0 holds 32; the angle's end 1 holds 33 but no part.
class ElementCascade : public PartRecords {
protected:
  void SetUp() override {
    PartRecords::SetUp();
    BuildL(m);
    RouteElement adaptor;
    adaptor.m_part = PartRecord{Object(10), 6, 0};
    adaptor.m_ends[1].m_idObject = Object(20);
    adaptor.m_ends[1].m_objects.Add(Item(30));
    adaptor.m_ends[1].m_objects.Add(Item(31));
    RouteElement angle;
    angle.m_part = PartRecord{Object(11), 4, 1};
    angle.m_ends[0].m_idObject = Object(20);
    angle.m_ends[0].m_objects.Add(Item(32));
    angle.m_ends[0].m_objects.Add(WarningEntry()); // an empty item is not erased
    angle.m_ends[1].m_objects.Add(Item(33));
    m.AddElement(adaptor, true);
    m.AddElement(angle, true);
    PartLinkRecord link;
    link.m_idTube = Object(20);
    link.m_nFirstPoint = 0, link.m_nLastPoint = 1, link.m_nFirstSegment = 2, link.m_nLastSegment = 2;
    link.m_nFirstEnd = 1, link.m_nLastEnd = 0;
    m.ResolvePartLinkRun(link);
    key = FormatPartLinkKey(link);
    m.AddPartLink(key, link);
    m.AddPartLinkKey(link.m_idTube, key);
  }
  // The host's assembly with the route's sketch, so that sketch updates are recorded.
  void WithSketch() {
    const kyrWorkID sketch(GUID{0x5CE7C400, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}});
    ASSERT_TRUE(kytyp::AddAssemblySketch(sketch));
    kytyp::Set3dSiteAvailable(true);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(gp3dSite->getActiveAssembly(&unknown), S_OK);
    SketchAdapterPtr assembly(unknown);
    unknown->Release();
    m.GetHeader().m_idSketch = sketch;
    m.SetSketch(assembly);
  }
  KyRouteManager m;
  KyrStringW key;
};

TEST_F(ElementCascade, DeletingAnElementErasesItsTubeThePartsAtTheTubesFarEndAndItsOwn) {
  WithSketch();
  kytyp::ClearHostCalls();
  EXPECT_TRUE(m.DeleteElement(1));
  // The far end's nut and ring, the tube, this end's part, the element's part; 33 hangs at
  // an end without a part and stays.
  EXPECT_EQ(Erased(), (std::vector<std::u16string>{IdText(Object(30)), IdText(Object(31)), IdText(Object(20)),
                                                   IdText(Object(32)), IdText(Object(11))}));
  EXPECT_FALSE(m.HasPartLink(key));
  KyrStringW found;
  EXPECT_FALSE(m.FindPartLinkKey(Object(20), found));
  // The sketch points of the tube's two points, 0 and 1.
  int sketchUpdates = 0;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKy3dAssembly::updateSketchPoints") {
      ++sketchUpdates;
      EXPECT_EQ(call.args.at(1), u"2");
    }
  EXPECT_EQ(sketchUpdates, 1);
  std::string lines;
  for (const std::u16string& line : kytyp::AssemblyLines())
    lines += std::string(line.begin(), line.end()) + "\n";
  EXPECT_NE(lines.find("point 0 (0 0 0)"), std::string::npos) << lines;
  EXPECT_NE(lines.find("point 1 (100 0 0)"), std::string::npos) << lines; // a scaled model
  // The adaptor stays, its end emptied but still naming the tube.
  RouteElement adaptor;
  ASSERT_TRUE(m.GetElement(0, adaptor, true));
  EXPECT_EQ(adaptor.m_ends[1].m_objects.GetSize(), 0);
  EXPECT_EQ(adaptor.m_ends[1].m_idObject, Object(20));
  RouteElement angle;
  EXPECT_FALSE(m.GetElement(1, angle, true));
  kytyp::ClearHostCalls();
  EXPECT_FALSE(m.DeleteElement(1));
  EXPECT_TRUE(kytyp::HostCalls().empty());
}

// From the other side, the far end is the angle's end 0; a tube whose two ends sit at the
// element has no far end.
TEST_F(ElementCascade, TheFarEndIsTheOtherPointsEnd) {
  kytyp::ClearHostCalls();
  EXPECT_TRUE(m.DeleteElement(0));
  EXPECT_EQ(Erased(), (std::vector<std::u16string>{IdText(Object(32)), IdText(Object(20)), IdText(Object(30)),
                                                   IdText(Object(31)), IdText(Object(10))}));

  KyRouteManager loop;
  BuildL(loop);
  RouteElement element;
  element.m_part = PartRecord{Object(12), 4, 1};
  element.m_ends[0].m_idObject = Object(21);
  element.m_ends[1].m_idObject = Object(21);
  element.m_ends[1].m_objects.Add(Item(34));
  loop.AddElement(element, true);
  PartLinkRecord link;
  link.m_idTube = Object(21);
  link.m_nFirstPoint = 1, link.m_nLastPoint = 1, link.m_nFirstEnd = 0, link.m_nLastEnd = 1;
  loop.AddPartLink(FormatPartLinkKey(link), link);
  loop.AddPartLinkKey(link.m_idTube, FormatPartLinkKey(link));
  kytyp::ClearHostCalls();
  EXPECT_TRUE(loop.DeleteElement(1));
  // End 0: the tube goes (its far end would be this element's own end 1); end 1: the link is
  // gone already, its item goes.
  EXPECT_EQ(Erased(), (std::vector<std::u16string>{IdText(Object(21)), IdText(Object(34)), IdText(Object(12))}));
}

TEST_F(ElementCascade, ErasingAnElementsPartsLeavesTheElement) {
  kytyp::ClearHostCalls();
  EXPECT_TRUE(m.EraseElementParts(1));
  // The kind's two ends: 32 and the tube at end 0, 33 at end 1.
  EXPECT_EQ(Erased(), (std::vector<std::u16string>{IdText(Object(32)), IdText(Object(20)), IdText(Object(33))}));
  RouteElement angle;
  ASSERT_TRUE(m.GetElement(1, angle, false));
  EXPECT_TRUE(kyrIsNullWorkID(angle.m_ends[0].m_idObject));
  EXPECT_EQ(angle.m_ends[0].m_objects.GetSize(), 0);
  EXPECT_FALSE(m.HasPartLinks());
  EXPECT_FALSE(m.EraseElementParts(-1));
  EXPECT_FALSE(m.EraseElementParts(3));
}

TEST_F(ElementCascade, ErasingOneEndsPartsKeepsItsPartId) {
  const struct {
    int id, index;
    bool ok;
  } cases[] = {{0, 4, false}, {0, -1, false}, {-1, 0, false}, {3, 0, false}, {0, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    kytyp::ClearHostCalls();
    EXPECT_EQ(m.EraseElementEndParts(c.id, c.index), c.ok);
    EXPECT_EQ(Erased().size(), c.ok ? 2u : 0u);
  }
  RouteElement adaptor;
  m.GetElement(0, adaptor, false);
  EXPECT_EQ(adaptor.m_ends[1].m_idObject, Object(20));
  EXPECT_EQ(adaptor.m_ends[1].m_objects.GetSize(), 0);
  EXPECT_TRUE(m.HasPartLink(key));
}

TEST_F(ElementCascade, TheObjectsOfABuildAreCollected) {
  AssembledBendRecord bend;
  bend.m_nIds[0] = 5;
  bend.m_sections.Add(BendSectionRecord());
  bend.m_sections.GetData()[0].m_idSecond = Object(40);
  bend.m_sections.Add(BendSectionRecord()); // an empty second object
  m.AddAssembledBend(bend);
  FlangeJointRecord flange;
  flange.m_nPoint = 3;
  flange.m_data.m_idFlange1 = Object(41);
  flange.m_data.m_ids1.Add(Object(42));
  flange.m_data.m_ids2.Add(Object(43));
  m.AddFlangeJoint(flange);
  kyrWorkIDArray ids;
  EXPECT_TRUE(m.CollectPartObjects(ids));
  std::set<std::u16string> texts;
  for (int i = 0; i < ids.GetSize(); ++i)
    texts.insert(IdText(ids[i]));
  std::set<std::u16string> expected;
  for (unsigned n : {10u, 11u, 30u, 31u, 32u, 33u, 40u, 41u, 42u, 43u, 20u})
    expected.insert(IdText(Object(n)));
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(ids.GetSize(), 11);
  KyRouteManager empty;
  EXPECT_FALSE(empty.CollectPartObjects(ids));
  EXPECT_EQ(ids.GetSize(), 0);
}

TEST_F(PartRecords, JointRecordsEraseWhatTheyName) {
  KyRouteManager m;
  AssembledBendRecord bend;
  bend.m_nIds[0] = 5;
  bend.m_idBend = Object(50);
  for (unsigned n : {51u, 0u, 52u}) {
    BendSectionRecord section;
    section.m_idSection = Object(60 + n); // sections' own parts are not erased
    if (n)
      section.m_idSecond = Object(n);
    bend.m_sections.Add(section);
  }
  EXPECT_TRUE(m.AddAssembledBend(bend));
  TubeJointRecord joint;
  joint.m_nIds[0] = 6;
  joint.m_idJoint = Object(53);
  EXPECT_TRUE(m.AddTubeJoint(joint));
  FlangeJointRecord flange;
  flange.m_nPoint = 7;
  flange.m_data.m_idFlange1 = Object(54);
  flange.m_data.m_idFlange2 = Object(55);
  flange.m_data.m_ids1.Add(Object(56));
  flange.m_data.m_ids2.Add(Object(57));
  flange.m_data.m_ids2.Add(Object(58));
  EXPECT_TRUE(m.AddFlangeJoint(flange));
  m.AddPartRecord(PartRecord{Object(54), 40, 7});
  m.AddPartRecord(PartRecord{Object(55), 40, 7});
  m.AddPartRecord(PartRecord{Object(59), 4, 1});

  const struct {
    const char* name;
    std::function<bool()> remove;
    std::vector<unsigned> erased;
  } cases[] = {
      {"assembled bend", [&] { return m.DeleteAssembledBend(5); }, {51, 52, 50}},
      {"tube joint", [&] { return m.DeleteTubeJoint(6); }, {53}},
      {"flange joint", [&] { return m.DeleteFlangeJoint(7); }, {54, 55, 56, 57, 58}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kytyp::ClearHostCalls();
    EXPECT_TRUE(c.remove());
    std::vector<std::u16string> expected;
    for (unsigned n : c.erased)
      expected.push_back(IdText(Object(n)));
    EXPECT_EQ(Erased(), expected);
    kytyp::ClearHostCalls();
    EXPECT_FALSE(c.remove());
    EXPECT_TRUE(kytyp::HostCalls().empty());
  }
  // The flange parts left the part records; the other stays.
  PartRecordArray records;
  EXPECT_TRUE(m.GetAllPartRecords(records));
  ASSERT_EQ(records.GetSize(), 1);
  EXPECT_EQ(records.GetData()[0].m_idObject, Object(59));
}

TEST_F(PartRecords, RecordsAreAddedReadReplacedAndRemovedByKey) {
  KyRouteManager m;
  EXPECT_FALSE(m.HasPartRecords());
  PartRecord part{Object(1), 4, 3};
  EXPECT_TRUE(m.AddPartRecord(part));
  EXPECT_TRUE(m.HasPartRecords());
  PartRecord out;
  ASSERT_TRUE(m.GetPartRecord(Object(1), out));
  EXPECT_EQ(out.m_nKind, 4);
  EXPECT_TRUE(m.SetPartRecord(Object(1), PartRecord{Object(1), 26, 3}));
  m.GetPartRecord(Object(1), out);
  EXPECT_EQ(out.m_nKind, 26);
  EXPECT_FALSE(m.SetPartRecord(Object(2), part));
  EXPECT_FALSE(m.GetPartRecord(Object(2), out));
  kytyp::ClearHostCalls();
  EXPECT_TRUE(m.EraseHostObject(Object(1)));
  EXPECT_EQ(Erased(), std::vector<std::u16string>{IdText(Object(1))});
  EXPECT_FALSE(m.HasPartRecords());
  EXPECT_FALSE(m.EraseHostObject(kyrWorkID()));

  // Cutting-ins and connections only leave the map.
  CuttingInRecord cut;
  cut.m_nPoint = 4;
  cut.m_idObject = Object(3);
  EXPECT_TRUE(m.AddCuttingIn(cut));
  ConnectionRecord connection;
  connection.m_nPoint = 5;
  connection.m_idConnected = Object(4);
  EXPECT_TRUE(m.AddConnection(connection));
  cut.m_nValue = 9;
  EXPECT_TRUE(m.SetCuttingIn(4, cut));
  CuttingInRecord cutOut;
  ASSERT_TRUE(m.GetCuttingIn(4, cutOut));
  EXPECT_EQ(cutOut.m_nValue, 9);
  EXPECT_FALSE(m.SetConnection(4, connection));
  kytyp::ClearHostCalls();
  EXPECT_TRUE(m.DeleteCuttingIn(4));
  EXPECT_TRUE(m.DeleteConnection(5));
  EXPECT_FALSE(m.DeleteConnection(5));
  EXPECT_FALSE(m.GetCuttingIn(4, cutOut));
  EXPECT_TRUE(kytyp::HostCalls().empty());
}

TEST_F(PartRecords, FlagsTheRecordsClear) {
  KyRouteManager m;
  BuildL(m);
  SetFlags(m, 1, 0xFFFFFFFFu);
  m.GetHeader().m_dwFlags = 0x40000100;
  EXPECT_TRUE(m.ClearPointFittingFlags());
  EXPECT_EQ(m.FindPoint(1)->m_dwFlags, 0xFFFFFFFFu & ~0x3BF40u);
  PendingPipelineChange pending;
  pending.m_lists[0].Add(1);
  pending.m_lists[1].Add(2);
  EXPECT_TRUE(m.ResetPendingRecord(pending));
  EXPECT_EQ(pending.m_lists[0].GetSize() + pending.m_lists[1].GetSize(), 0);
  EXPECT_EQ(m.GetHeader().m_dwFlags, 0x100u);
}

// ---- Catalogue parameters ----

// The pipeline's category 4 holds entry 1001 with parameters kept (a part's saved state
// with "Dtr" 20) and entry 1002 without.
class FittingParameters : public FittingsHost {
protected:
  void SetUp() override {
    FittingsHost::SetUp();
    kytyp::ParamImage dtr;
    dtr.name = u"Dtr";
    dtr.number = 20;
    const kyrWorkID source = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {dtr});
    FittingCategory category;
    category.m_nId = 4;
    for (double key : {1001.0, 1002.0}) {
      FittingEntry entry;
      entry.m_idReference = DbId(key);
      entry.m_nCategory = 4;
      category.m_entries.Add(entry);
    }
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, source);
    MComQIPtr<IKyPartObject, &IID_IKyPartObject> part(static_cast<IKyObject*>(object));
    EXPECT_EQ(part->SaveData(category.m_entries.GetData()[0].m_pParams), S_OK);
    m.GetPipelineSettings().m_categories.RemoveAll(); // a case of a table sets up again
    m.GetPipelineSettings().m_categories.Add(category);
    target = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
    gpKyObjManager->getObject(holder, target);
  }
  IKyrStream* Kept() { return m.GetPipelineSettings().m_categories.GetData()[0].m_entries.GetData()[0].m_pParams; }
  KyRouteManager m;
  kyrWorkID target;
  MObjPtr<IKyObject> holder;
};

TEST_F(FittingParameters, APartReadsTheKeptParametersAndListsThem) {
  KyrNamedValueList params;
  kytyp::ClearHostCalls();
  // Read twice: the kept stream is rewound each time.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(m.LoadFittingParameters(DbId(1001.0), 4, holder, params));
    EntityParam dtr;
    ASSERT_TRUE(params.Lookup(u"Dtr", dtr));
    EXPECT_EQ(dtr.m_dValue, 20.0);
  }
  std::vector<std::string> calls;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    calls.push_back(call.call);
  EXPECT_EQ(calls, (std::vector<std::string>{"IKyParamObject::readParams", "IKyPartObject::getParams",
                                             "IKyParamObject::readParams", "IKyPartObject::getParams"}));
  EXPECT_TRUE(Traces().empty());
  EXPECT_FALSE(Kept()->isEmpty());
}

TEST_F(FittingParameters, NothingToReadIsFalseWithoutATrace) {
  const struct {
    const char* name;
    double key;
    int category;
    bool part;
  } cases[] = {{"an entry without parameters", 1002, 4, true},
               {"an unknown entry", 1003, 4, true},
               {"an unknown category", 1001, 5, true},
               {"no part", 1001, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyrNamedValueList params;
    kytyp::ClearHostCalls();
    EXPECT_FALSE(m.LoadFittingParameters(DbId(c.key), c.category, c.part ? holder : MObjPtr<IKyObject>(), params));
    EXPECT_TRUE(kytyp::HostCalls().empty());
    EXPECT_TRUE(Traces().empty());
    EXPECT_FALSE(Kept()->isEmpty());
  }
}

TEST_F(FittingParameters, AFailingPartCostsTheEntryItsParameters) {
  const struct {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"the read fails", [] { kytyp::FailCall("IKyParamObject::readParams", 1, E_FAIL); }},
      {"the list fails", [] { kytyp::FailCall("IKyPartObject::getParams", 1, E_FAIL); }},
      {"the kept stream is no saved state",
       [this] {
         const BYTE junk[] = {0x01, 0x07, 0x00, 0x00, 0x00};
         kytyp::StreamSetBytes(Kept(), junk, sizeof junk);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.spoil();
    KyrNamedValueList params;
    EXPECT_FALSE(m.LoadFittingParameters(DbId(1001.0), 4, holder, params));
    const std::vector<std::string> traces = Traces();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "ERRBREAK : ");
    EXPECT_TRUE(Kept()->isEmpty());
    // Nothing left to read now: false, no trace.
    EXPECT_FALSE(m.LoadFittingParameters(DbId(1001.0), 4, holder, params));
    EXPECT_TRUE(Traces().empty());
  }
}

} // namespace
