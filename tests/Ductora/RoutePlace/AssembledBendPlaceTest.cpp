// Placing an assembled welded bend on route L (weld pipeline 57/3, corner P (1000,0,0), the
// route arriving along +X and leaving along +Y): the sections made from the section template
// at their places, the sub-assembly the host makes of them, the element's ports and cut
// planes, the point flag, the part records; the standard table choosing the kind; the dialog
// answering OK or Cancel; the sub-assembly's file name; the failures that leave nothing; the
// edit; and the rebuild. The 90° values are the reference table's; the others are worked
// out in the comments.
#include "PlaceTestUtil.h"

#include "RouteTools/AssembledBendDialog.h"
#include "RouteTools/AssembledBendGeometry.h"
#include "RouteTools/PartDialogWindow.h"
#include "kyrCmdPipingTestAccess.h"

#include <CommonImageLists.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace bendplace {

using namespace placetest;

constexpr double kPi = 3.14159265358979323846;
constexpr ULONGLONG kSectionTemplate = 0x55B54AE73CF29752ull;
constexpr ULONGLONG kStandardBends = 0x49B23509CB5DFBA9ull;

kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_NUMBER;
  image.number = value;
  return image;
}

double ParamOf(const kytyp::EntityImage& image, const std::u16string& name) {
  for (auto it = image.params.rbegin(); it != image.params.rend(); ++it)
    if (it->name == name)
      return it->number;
  return std::nan("");
}

void ExpectPoint(const KyGePoint3d& p, double x, double y, double z = 0.0) {
  EXPECT_NEAR(p.x, x, 1e-4);
  EXPECT_NEAR(p.y, y, 1e-4);
  EXPECT_NEAR(p.z, z, 1e-4);
}
void ExpectVector(const KyGeVector3d& v, double x, double y, double z = 0.0) {
  EXPECT_NEAR(v.x, x, 1e-4);
  EXPECT_NEAR(v.y, y, 1e-4);
  EXPECT_NEAR(v.z, z, 1e-4);
}

class BendPlace : public PlaceHost {
protected:
  void SetUp() override {
    PlaceHost::SetUp();
    FillJointDefaults(4, m().GetPipelineSettings());
    m().GetPipelineSettings().m_dDiameter = 57;
    m().GetPipelineSettings().m_dWall = 3;
    m().GetPipelineSettings().m_dMinStraight = 50;
    kytyp::AddBrowserNode(u"Bend section", kytyp::DbIdFromBits(kSectionTemplate),
                          {Num(u"Dn", 57), Num(u"S", 3), Num(u"H", 10), Num(u"ang1", 0), Num(u"ang2", 0)});
    installed = AssembledBendDialogRunner();
    AssembledBendDialogRunner() = [this](kyrCmdPiping&, AssembledBendDialog& dialog, const KyGePoint3d& p,
                                         const KyGeVector3d& first, const KyGeVector3d& second, HWND) {
      ++shown;
      at = p;
      u0 = first;
      u1 = second;
      for (const auto& [row, text] : edits)
        dialog.ApplyEdit(row, text.c_str());
      return answer;
    };
    kytyp::ClearHostCalls();
  }
  void TearDown() override {
    AssembledBendDialogRunner() = installed;
    PlaceHost::TearDown();
  }
  void Standard(const std::vector<std::u16string>& names) {
    ASSERT_TRUE(kytyp::AddDbFolder(u"KYR System", u"System", 0));
    kytyp::DbElementImage element;
    element.id = kStandardBends;
    element.folder = u"KYR System";
    element.name = u"Standard bends";
    ASSERT_TRUE(kytyp::AddDbElement(element));
    for (const std::u16string& name : names)
      ASSERT_TRUE(kytyp::AddDbItem({kStandardBends, name, 8, 8}));
  }
  // Turns the second segment about P to leave at that angle from +X.
  void SecondSegmentAt(double degrees) {
    KyRouteSegment segment;
    ASSERT_TRUE(m().GetSegment(4, segment));
    const double a = degrees * kPi / 180;
    const KyGePoint3d end = P(1000 + 1000 * std::cos(a), 1000 * std::sin(a));
    KyRoutePoint far;
    ASSERT_TRUE(m().GetPoint(3, far));
    far.m_geometry.setPoint(end);
    ASSERT_TRUE(m().SetPoint(3, far));
    segment.m_geometry.setLine(P(1000, 0), end);
    ASSERT_TRUE(m().SetSegment(4, segment));
  }
  static int ObjectCount() {
    kytyp::DocumentImage image;
    EXPECT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
    return static_cast<int>(image.entities.size());
  }
  static std::vector<std::string> SubAssemblyLines() {
    std::vector<std::string> lines;
    for (const std::u16string& line : kytyp::AssemblyLines())
      if (line.rfind(u"sub-assembly ", 0) == 0)
        lines.push_back(Utf8(line));
    return lines;
  }
  DWORD PointBits(int id) { return m().FindPoint(id)->m_dwFlags & 0x23F40; }
  // Nothing of a bend in the route or the document.
  void ExpectNothingPlaced(int objectsBefore) {
    EXPECT_EQ(ObjectCount(), objectsBefore);
    EXPECT_TRUE(SubAssemblyLines().empty());
    RouteElement element;
    EXPECT_FALSE(m().GetElement(1, element, true));
    AssembledBendRecord bend;
    EXPECT_FALSE(m().GetAssembledBend(1, bend));
    EXPECT_FALSE(m().HasPartRecords());
    EXPECT_EQ(PointBits(1), 0u);
    EXPECT_FALSE(m().GetHeader().m_dwFlags & 0x200);
  }

  // The runner found before the test put its scripted one in: the placement's own.
  BendDialogRunner installed;
  int answer = IDOK;
  int shown = 0;
  std::vector<std::pair<int, std::u16string>> edits;
  KyGePoint3d at;
  KyGeVector3d u0, u1;
};

// No standard 90° bend: two custom sections of 30.5462 cut at 15°, gathered into a sub-assembly
// named "Assembled Bend", the tubes cut where the bend ends.
TEST_F(BendPlace, ARightAngleWithoutAStandardBendGetsTwoCustomSectionsInASubAssembly) {
  const int before = ObjectCount();
  ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  EXPECT_EQ(shown, 1);
  ExpectPoint(at, 1000, 0);
  ExpectVector(u0, -1, 0);
  ExpectVector(u1, 0, 1);

  AssembledBendRecord bend;
  ASSERT_TRUE(m().GetAssembledBend(1, bend));
  EXPECT_EQ(bend.m_nValue, 2);
  EXPECT_EQ(bend.m_nIds[1], 2);
  EXPECT_EQ(bend.m_nIds[2], 4);
  EXPECT_NEAR(bend.m_dValues[kBendAngle], kPi / 2, 1e-12);
  EXPECT_DOUBLE_EQ(bend.m_dValues[kBendRadius], 85.5);
  EXPECT_DOUBLE_EQ(GetBendLimit(bend, kBendMinRadius), 57);
  EXPECT_DOUBLE_EQ(GetBendLimit(bend, kBendMaxRadius), 950) << "the shorter segment less the minimal straight";
  ASSERT_EQ(bend.m_nSections, 2);
  ASSERT_EQ(bend.m_sections.GetSize(), 2);
  const struct { double x, y, ax, ay; } frames[] = {{930.7962, -3.8183, 0.8660, 0.5}, {973.2721, 16.2962, 0.5, 0.8660}};
  EXPECT_EQ(ObjectCount(), before + 2);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const BendSectionRecord& section = bend.m_sections[k];
    const std::optional<kytyp::EntityImage> image = kytyp::HostObjectImage(section.m_idSecond);
    ASSERT_TRUE(image && image->part);
    ExpectPoint(P(image->part->origin[0], image->part->origin[1], image->part->origin[2]), frames[k].x, frames[k].y);
    ExpectVector(KyGeVector3d(image->part->direction[0], image->part->direction[1], image->part->direction[2]),
                 frames[k].ax, frames[k].ay);
    EXPECT_NEAR(ParamOf(*image, u"H"), 30.5462, 1e-4);
    EXPECT_NEAR(ParamOf(*image, u"ang1"), 15, 1e-9);
    EXPECT_NEAR(ParamOf(*image, u"ang2"), 15, 1e-9);
    EXPECT_DOUBLE_EQ(ParamOf(*image, u"Dn"), 57);
    EXPECT_DOUBLE_EQ(ParamOf(*image, u"S"), 3);
    EXPECT_FALSE(IsNullId(section.m_idSection)) << "its part inside the sub-assembly";
    PartRecord record;
    EXPECT_TRUE(m().GetPartRecord(section.m_idSecond, record));
    EXPECT_EQ(record.m_nKind, 38);
    EXPECT_EQ(record.m_nPoint, 1);
  }
  ExpectPoint(bend.m_planes[0].pointOnPlane(), 937.4097, 0);
  ExpectVector(bend.m_planes[0].normal(), 0.9659, 0.2588);
  ExpectPoint(bend.m_planes[1].pointOnPlane(), 1000, 62.5903);
  ExpectVector(bend.m_planes[1].normal(), -0.2588, -0.9659);

  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_EQ(element.m_part.m_nKind, 38);
  EXPECT_EQ(element.m_part.m_idObject, bend.m_idBend);
  ExpectPoint(element.m_ends[0].m_position, 945.0462, 0);
  ExpectPoint(element.m_ends[1].m_position, 1000, 54.9538);
  ExpectVector(element.m_ends[0].m_direction, -1, 0);
  ExpectVector(element.m_ends[1].m_direction, 0, 1);
  EXPECT_EQ(element.m_ends[0].m_nValue, 2);
  EXPECT_EQ(element.m_ends[1].m_nValue, 4);
  EXPECT_DOUBLE_EQ(element.m_ends[0].m_dValue, 57);
  EXPECT_EQ(PointBits(1), 0x200u);
  EXPECT_TRUE(m().GetHeader().m_dwFlags & 0x200);
  PartRecord record;
  EXPECT_TRUE(m().GetPartRecord(bend.m_idBend, record));

  // The sub-assembly: the two sections, named and bound to the first.
  const std::vector<std::string> subs = SubAssemblyLines();
  ASSERT_EQ(subs.size(), 1u);
  const std::string parts = "parts [" + IdArg(bend.m_sections[0].m_idSection) + "=" +
                            IdArg(bend.m_sections[0].m_idSecond) + " " + IdArg(bend.m_sections[1].m_idSection) + "=" +
                            IdArg(bend.m_sections[1].m_idSecond) + "] first " + IdArg(bend.m_sections[0].m_idSecond);
  EXPECT_EQ(subs[0],
            "sub-assembly " + IdArg(bend.m_idBend) + " \"Assembled Bend\" file \"Assembled Bend.iam\" " + parts);
}

// The tubes' ends cut to meet each other at P: no part, ports 28.5·tan 45° from P.
TEST_F(BendPlace, TrimmingOfTubesMakesNoPartAndCutsThroughThePoint) {
  const int before = ObjectCount();
  AssembledBendRecord given;
  given.m_nValue = 3;
  ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, &given, true));
  EXPECT_EQ(shown, 0) << "a rebuild shows no dialog";
  EXPECT_EQ(ObjectCount(), before);
  EXPECT_TRUE(SubAssemblyLines().empty());
  AssembledBendRecord bend;
  ASSERT_TRUE(m().GetAssembledBend(1, bend));
  EXPECT_EQ(bend.m_nValue, 3);
  EXPECT_EQ(bend.m_sections.GetSize(), 0);
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  ExpectPoint(element.m_ends[0].m_position, 1028.5, 0);
  ExpectPoint(element.m_ends[1].m_position, 1000, -28.5);
  ExpectPoint(bend.m_planes[0].pointOnPlane(), 1000, 0);
  ExpectPoint(bend.m_planes[1].pointOnPlane(), 1000, 0);
  ExpectVector(bend.m_planes[0].normal(), 0.7071, 0.7071);
  ExpectVector(bend.m_planes[1].normal(), -0.7071, -0.7071);
  EXPECT_EQ(PointBits(1), 0x100u);
  EXPECT_FALSE(m().HasPartRecords());
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    EXPECT_NE(call.call, "IKyObjManager::regenerateAll") << "nothing to regenerate";
}

// A deflection of 120°: three sections, each turning the axis by 30° more (120°/4), the two
// joints with the tubes on the segment lines, equally far from P.
TEST_F(BendPlace, HundredTwentyDegreesGetsThreeSectionsJoinedOnTheSegments) {
  SecondSegmentAt(120);
  ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  AssembledBendRecord bend;
  ASSERT_TRUE(m().GetAssembledBend(1, bend));
  EXPECT_EQ(bend.m_nValue, 2);
  ASSERT_EQ(bend.m_sections.GetSize(), 3);
  EXPECT_NEAR(bend.m_dValues[kBendAngle], 2 * kPi / 3, 1e-9);
  KyGePoint3d origins[3];
  KyGeVector3d axes[3], ys[3];
  for (int k = 0; k < 3; ++k) {
    const std::optional<kytyp::EntityImage> image = kytyp::HostObjectImage(bend.m_sections[k].m_idSecond);
    ASSERT_TRUE(image && image->part);
    origins[k] = P(image->part->origin[0], image->part->origin[1]);
    axes[k] = KyGeVector3d(image->part->direction[0], image->part->direction[1], 0);
    ys[k] = KyGeVector3d(image->part->normal[0], image->part->normal[1], 0);
    const double a = 30.0 * (k + 1) * kPi / 180;
    ExpectVector(axes[k], std::cos(a), std::sin(a));
  }
  // The parts stand where the bend's geometry puts the sections (whose joints its own tests
  // check): section by section, not shifted.
  BendPlacement placement;
  ASSERT_TRUE(ComputeBendPlacement(P(1000, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(-0.5, std::sqrt(0.75), 0), 57,
                                   bend.m_dValues[kBendTrim1], bend.m_dValues[kBendTrim2], bend.m_sections, placement));
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(Near(origins[k], placement.sections[static_cast<size_t>(k)].origin, 1e-9));
    EXPECT_TRUE(Near(ys[k], placement.sections[static_cast<size_t>(k)].yAxis, 1e-9));
  }
  const KyGePoint3d start = bend.m_planes[0].pointOnPlane();
  const KyGePoint3d end = bend.m_planes[1].pointOnPlane();
  EXPECT_NEAR(start.y, 0, 1e-9) << "on the first segment";
  const KyGeVector3d second(-0.5, std::sqrt(0.75), 0);
  EXPECT_NEAR((end - P(1000, 0)).crossProduct(second).length(), 0, 1e-9) << "on the second segment";
  EXPECT_NEAR(P(1000, 0).distanceTo(start), P(1000, 0).distanceTo(end), 1e-6);
  EXPECT_EQ(PointBits(1), 0x200u);
}

// The standard table decides the kind: a standard bend of the point's angle is taken with its
// section count, another angle is not; without one only the custom kinds remain.
TEST_F(BendPlace, AStandardBendOfThePointsAngleIsTakenWithItsSectionCount) {
  Standard({u"std45x1", u"std90x3", u"std180x4"});
  ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  AssembledBendRecord bend;
  ASSERT_TRUE(m().GetAssembledBend(1, bend));
  EXPECT_EQ(bend.m_nValue, 1);
  EXPECT_EQ(bend.m_sections.GetSize(), 3);
  EXPECT_EQ(SubAssemblyLines().size(), 1u);
}

// The dialog's edits go into the placed bend: a wall of 12 names it "Bend 57x12" and the radius
// search makes the sections long enough (R 95.6795, lengths 36.0014 at 950 as the upper limit:
// the same search as between 57 and 900, which ends at the same radius).
TEST_F(BendPlace, WhatTheDialogConfirmsIsPlaced) {
  edits = {{kRowWall, u"12"}};
  ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  AssembledBendRecord bend;
  ASSERT_TRUE(m().GetAssembledBend(1, bend));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(bend.m_strName)), u"Bend 57x12");
  EXPECT_DOUBLE_EQ(bend.m_dValues[kBendWall], 12);
  ASSERT_EQ(bend.m_sections.GetSize(), 2);
  EXPECT_GE(bend.m_sections[0].m_dValues[kSectionLength], 36.0 - 1e-4);
  const std::optional<kytyp::EntityImage> image = kytyp::HostObjectImage(bend.m_sections[0].m_idSecond);
  ASSERT_TRUE(image);
  EXPECT_DOUBLE_EQ(ParamOf(*image, u"S"), 12);
}

// Cancel, or no dialog to show, leaves the route and the document as they were.
TEST_F(BendPlace, CancelLeavesNothing) {
  const int before = ObjectCount();
  answer = IDCANCEL;
  EXPECT_FALSE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  EXPECT_EQ(shown, 1);
  ExpectNothingPlaced(before);
  AssembledBendDialogRunner() = nullptr;
  EXPECT_FALSE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  ExpectNothingPlaced(before);
}

// The place-fittings page's edit of a placed bend: the dialog on a copy of its record; Cancel
// changes nothing, OK rebuilds it: new sections in place of the old.
TEST_F(BendPlace, EditingThePlacedBendRebuildsItOnlyOnOk) {
  ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  AssembledBendRecord before;
  ASSERT_TRUE(m().GetAssembledBend(1, before));
  const int objects = ObjectCount();
  TestFields(command).m_nSelectedPoint = 1;
  answer = IDCANCEL;
  shown = 0;
  EXPECT_FALSE(command->EditPointFittingParameters());
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(ObjectCount(), objects);
  AssembledBendRecord kept;
  ASSERT_TRUE(m().GetAssembledBend(1, kept));
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(kept.m_strName)),
            std::u16string(static_cast<const WCHAR*>(before.m_strName)));

  answer = IDOK;
  EXPECT_TRUE(command->EditPointFittingParameters());
  AssembledBendRecord after;
  ASSERT_TRUE(m().GetAssembledBend(1, after));
  ASSERT_EQ(after.m_sections.GetSize(), before.m_sections.GetSize());
  EXPECT_FALSE(after.m_sections[0].m_idSecond == before.m_sections[0].m_idSecond) << "made anew";
  EXPECT_FALSE(Exists(before.m_sections[0].m_idSecond)) << "the old section is gone";
  EXPECT_EQ(ObjectCount(), objects);
}

// Failures of the host: each leaves no section and no sub-assembly behind. A sub-assembly the
// host cannot make (not created, or not made at the regeneration) fails the placement.
TEST_F(BendPlace, AHostFailureLeavesNoPartAndNoSubAssembly) {
  const struct {
    const char* call;
    int n;
  } cases[] = {
      {"IKyObjManager::createObject", 1},    // the first section
      {"IKyPartObject::setParameters", 2},   // the second section's sizes
      {"IKyPartObject::fireScriptEvent", 4}, // "OnMakeParameters" of the second section
      {"IKyObjManager::createObject", 3},    // the sub-assembly
      {"IKyPartObject::setParameters", 3},   // the sub-assembly's "subasm" and "pntOrigin"
      {"IKyObjManager::regenerateAll", 1},   // the host makes no sub-assembly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.n));
    const int before = ObjectCount();
    kytyp::FailCall(c.call, c.n, E_FAIL);
    EXPECT_FALSE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
    kytyp::FailCall(c.call, 0, S_OK);
    ExpectNothingPlaced(before);
  }
}

TEST_F(BendPlace, WithoutTheSectionTemplateOrAtAPointNotOfTwoSegmentsNothingIsPlaced) {
  EXPECT_FALSE(command->PlaceAssembledBend(0, nullptr, nullptr, false)) << "a route end";
  EXPECT_FALSE(command->PlaceAssembledBend(7, nullptr, nullptr, false)) << "no such point";
  EXPECT_EQ(shown, 0);
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  kytyp::Set3dSiteAvailable(true);
  command = std::make_unique<kyrCmdPiping>();
  AddPointAt(m(), P(0, 0));
  AddPointAt(m(), P(1000, 0));
  AddLine(m(), 0, 1);
  AddPointAt(m(), P(1000, 1000));
  AddLine(m(), 1, 3);
  EXPECT_FALSE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  EXPECT_EQ(shown, 0);
}

// When the host lists other than n + 1 ids, the sections keep their assembly parts and the
// sub-assembly the id of the object made.
TEST_F(BendPlace, AnotherCountOfComponentPartsKeepsTheIds) {
  kytyp::SetAssemblyAnswer("getComponentParts", std::nullopt, S_FALSE);
  ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  AssembledBendRecord bend;
  ASSERT_TRUE(m().GetAssembledBend(1, bend));
  ASSERT_EQ(bend.m_sections.GetSize(), 2);
  const std::vector<std::string> subs = SubAssemblyLines();
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0].rfind("sub-assembly " + IdArg(bend.m_idBend) + " \"\" ", 0), 0u) << subs[0];
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(IsNullId(bend.m_sections[k].m_idSection));
    EXPECT_TRUE(Exists(bend.m_sections[k].m_idSecond));
  }
}

// The sub-assembly's file goes beside the document: a second bend takes the next free name; a
// document never stored has no folder, and the plain name is taken.
TEST_F(BendPlace, ASecondBendGetsTheNextFreeFileName) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kyroute-bend-" + std::to_string(static_cast<long long>(::getpid())));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string document = (folder / "Plant.kyd").string();
  ASSERT_TRUE(kytyp::SetDocumentPath(*kytyp::ActiveDocument(), std::u16string(document.begin(), document.end())));
  KYRVariant parts;
  parts.SetString(u"Parts");
  ASSERT_EQ(kytyp::SetHostParam(22608, parts), S_OK);
  ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  const std::vector<std::string> subs = SubAssemblyLines();
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_NE(subs[0].find("file \"Assembled Bend_001.iam\""), std::string::npos) << subs[0];
  EXPECT_NE(subs[1].find("file \"Assembled Bend_002.iam\""), std::string::npos) << subs[1];
  EXPECT_TRUE(std::filesystem::exists(folder / "Parts" / "Assembled Bend_002.iam"));
  std::filesystem::remove_all(folder);
}

// An edit puts its results into the caller's records and leaves the route alone; a custom bend
// of two sections is made again only as a standard one.
TEST_F(BendPlace, AnEditFillsTheCallersRecordsOnly) {
  RouteElement element;
  AssembledBendRecord bend;
  bend.m_nValue = 2;
  bend.m_nSections = 2;
  EXPECT_FALSE(command->PlaceAssembledBend(1, &element, &bend, false)) << "no standard bend of 90°";
  Standard({u"std90x2"});
  const int before = ObjectCount();
  ASSERT_TRUE(command->PlaceAssembledBend(1, &element, &bend, false));
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(bend.m_nValue, 1);
  EXPECT_EQ(bend.m_sections.GetSize(), 2);
  EXPECT_EQ(element.m_part.m_idObject, bend.m_idBend);
  // The standard bend of two sections cuts the tubes square (α 0): its first section runs on
  // the first tube's axis and its axis ends at P, R = 85.5 after its start.
  ExpectPoint(element.m_ends[0].m_position, 914.5, 0);
  ExpectPoint(element.m_ends[1].m_position, 1000, 85.5);
  EXPECT_EQ(ObjectCount(), before + 2);
  RouteElement stored;
  EXPECT_FALSE(m().GetElement(1, stored, true));
  AssembledBendRecord storedBend;
  EXPECT_FALSE(m().GetAssembledBend(1, storedBend));
  EXPECT_EQ(PointBits(1), 0u);
}

// A rebuild replaces the sections and the sub-assembly and leaves the point an assembled bend
// only: were the virtual-fitting bit kept, later route edits would skip the point.
TEST_F(BendPlace, ARebuildReplacesThePartsAndClearsTheVirtualFittingBit) {
  ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  AssembledBendRecord stored;
  ASSERT_TRUE(m().GetAssembledBend(1, stored));
  const AssembledBendRecord old = stored;
  AssembledBendRecord changed = stored;
  changed.m_nValue = 2;
  changed.m_nSections = 3;
  ASSERT_TRUE(command->RebuildAssembledBend(&stored, &changed));
  EXPECT_EQ(PointBits(1), 0x200u);
  ASSERT_EQ(stored.m_sections.GetSize(), 3);
  AssembledBendRecord kept;
  ASSERT_TRUE(m().GetAssembledBend(1, kept));
  EXPECT_EQ(kept.m_sections.GetSize(), 3);
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_EQ(element.m_part.m_idObject, stored.m_idBend);
  for (int k = 0; k < old.m_sections.GetSize(); ++k) {
    EXPECT_FALSE(Exists(old.m_sections[k].m_idSecond));
    PartRecord record;
    EXPECT_FALSE(m().GetPartRecord(old.m_sections[k].m_idSecond, record));
  }
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(Exists(stored.m_sections[k].m_idSecond));
  const std::vector<std::string> subs = SubAssemblyLines();
  ASSERT_EQ(subs.size(), 1u) << "the old sub-assembly is gone";
  EXPECT_EQ(subs[0].rfind("sub-assembly " + IdArg(stored.m_idBend), 0), 0u);

  // To trimming only: no section, 0x100 alone.
  changed.m_nValue = 3;
  changed.m_nSections = 0;
  ASSERT_TRUE(command->RebuildAssembledBend(&stored, &changed));
  EXPECT_EQ(PointBits(1), 0x100u);
  EXPECT_TRUE(SubAssemblyLines().empty());
  EXPECT_FALSE(command->RebuildAssembledBend(nullptr, &changed));
  EXPECT_FALSE(command->RebuildAssembledBend(&stored, nullptr));
}

TEST(SubAssemblyText, TheFileNameIsQuotedWithItsQuotesAndBackslashesEscaped) {
  const struct {
    const char16_t* name;
    const char16_t* text;
  } cases[] = {
      {u"Assembled Bend_001.iam", u"\"Assembled Bend_001.iam\" pSubAsmCO:5"},
      {u"a\"b.iam", u"\"a\\\"b.iam\" pSubAsmCO:5"},
      {u"a\\b\\\".iam", u"\"a\\\\b\\\\\\\".iam\" pSubAsmCO:5"},
      {u"", u"\"\" pSubAsmCO:5"},
  };
  for (const auto& c : cases) {
    const KyrStringW text = FormatSubAssemblyText(c.name, 5);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), c.text);
    // What the host reads back is the name as it was.
    std::u16string name;
    LONGLONG handle = 0;
    ASSERT_TRUE(kytyp::ParseSubAssemblyText(static_cast<const WCHAR*>(text), name, handle));
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(handle, 5);
  }
}

// The placement's own dialog as installed from the start: the dialog's window over the
// wizard, its preview also placed in the 3D model, played by the user's actions queued before
// it (as kyhost's "ui" queues them).
class BendPlaceInWindow : public BendPlace {
protected:
  void SetUp() override {
    BendPlace::SetUp();
    AssembledBendDialogRunner() = installed;
    savedInstance = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
    scope = new ModuleResourceScope;
    // The host's icon and the shared pictures live on: not the dialog's.
    gpKyContext->getIcon(101);
    GetCommonImageList16x16();
    before = kywin::Live();
  }
  void TearDown() override {
    kywin::TakeLeftoverUi();
    delete scope;
    ModuleInstance = savedInstance;
    BendPlace::TearDown();
  }
  static void Queue(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      const kywin::UiParse parsed = kywin::ParseUi(line);
      ASSERT_TRUE(parsed.action) << line << ": " << parsed.error;
      kywin::QueueUi(*parsed.action);
    }
  }
  static int Calls(const std::string& name) {
    int n = 0;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      n += call.call == name;
    return n;
  }
  HINSTANCE savedInstance = nullptr;
  ModuleResourceScope* scope = nullptr;
  kywin::LiveCounts before;
};

// The wall of 12 typed in the grid makes 30.5462 too short (at least 3 s = 36): the radius
// search raises R until 2 (R - D/2) tan 15° >= 36, i.e. R >= 28.5 + 18 / tan 15° = 95.6769;
// the halvings between the limits 57 and 950 (the shorter segment less the minimal straight)
// stop within (950 - 57) / 2^17 = 0.0068 above it. OK places that bend: the ports move to
// 1000 - R + (R + D/2) tan 15° from P along both segments (937.5942 for R 95.6769).
TEST_F(BendPlaceInWindow, OkInTheWindowPlacesTheBendTheGridShows) {
  ASSERT_TRUE(installed) << "the placement has a dialog from the start";
  const int objects = ObjectCount();
  Queue({"cell 1150/1291 5 3", "set 1150/1001 12", "key return", "click 1150/1"});
  ASSERT_TRUE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
  EXPECT_EQ(shown, 0) << "the window, not a scripted dialog";
  EXPECT_EQ(kywin::PendingUi(), 0u);
  EXPECT_GE(Calls("IKy3dSite::getModelObject"), 1) << "the bend is drawn in the model while edited";

  AssembledBendRecord bend;
  ASSERT_TRUE(m().GetAssembledBend(1, bend));
  EXPECT_EQ(bend.m_nValue, 2);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(bend.m_strName)), u"Bend 57x12");
  EXPECT_DOUBLE_EQ(bend.m_dValues[kBendWall], 12);
  const double R = bend.m_dValues[kBendRadius];
  EXPECT_GE(R, 95.6769);
  EXPECT_LE(R, 95.6769 + 0.0069);
  ASSERT_EQ(bend.m_sections.GetSize(), 2);
  const double t15 = std::tan(kPi / 12);
  EXPECT_EQ(ObjectCount(), objects + 2);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const std::optional<kytyp::EntityImage> image = kytyp::HostObjectImage(bend.m_sections[k].m_idSecond);
    ASSERT_TRUE(image);
    EXPECT_NEAR(ParamOf(*image, u"H"), 2 * (R - 28.5) * t15, 1e-9);
    EXPECT_GE(ParamOf(*image, u"H"), 36.0);
    EXPECT_DOUBLE_EQ(ParamOf(*image, u"S"), 12);
    EXPECT_NEAR(ParamOf(*image, u"ang1"), 15, 1e-9);
  }
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  const double port = 1000 - R + (R + 28.5) * t15;
  ExpectPoint(element.m_ends[0].m_position, port, 0);
  ExpectPoint(element.m_ends[1].m_position, 1000, 1000 - port);
  EXPECT_EQ(PointBits(1), 0x200u);
  EXPECT_EQ(SubAssemblyLines().size(), 1u);
  EXPECT_EQ(ActivePartDialogWindow(), nullptr);
  EXPECT_EQ(kywin::Live(), before) << "nothing of the window is left";
}

// Whatever ends the window other than OK on a valid bend places nothing.
TEST_F(BendPlaceInWindow, EveryOtherEndingOfTheWindowLeavesNothing) {
  const struct {
    const char* name;
    std::vector<std::string> actions;
  } cases[] = {
      {"Cancel pressed", {"cell 1150/1291 5 3", "set 1150/1001 12", "key return", "click 1150/2"}},
      {"the user does nothing (input runs out)", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int objects = ObjectCount();
    Queue(c.actions);
    EXPECT_FALSE(command->PlaceAssembledBend(1, nullptr, nullptr, false));
    EXPECT_EQ(kywin::PendingUi(), 0u);
    ExpectNothingPlaced(objects);
    EXPECT_EQ(kywin::Live(), before);
  }
}

} // namespace bendplace
