// The pipe engine on a host part object: the path version it binds, the parameters it
// reads (kinds, overrides, refusals that change nothing, view names, derived sizes, cone
// end geometry), end codes, the coordinate system and the fitting port of a pick.

#include "PipeToolsTestUtil.h"

#include <cmath>
#include <limits>

namespace {

using namespace pipetest;

// Drives the engine through part images kept by the host: a test adds a part, edits its
// parameters, block, links or placement, opens an engine on it and compares the engine's fields
// and return codes. Everything the engine reads has to be in place first, so Host, SetBytes,
// Place, Links and the display settings come before the engine is opened or read. Engine gives an
// engine on which the test calls ReadPipeParameters itself. Ready gives one whose parameters,
// derived sizes and end codes are already filled in.
class PipeEngine : public PipeHost {};

// ---- Construction ----

TEST_F(PipeEngine, VersionComesFromTheBlock) {
  for (int version : {1, 2, 3, 4}) {
    SCOPED_TRACE(version);
    PathInput in;
    // A version 3 block takes its path as arcs, the others take vertices, so the input has to
    // match the version or the block would not describe a path of that kind.
    if (version == 3)
      in.arcs = {A(0, 0, 0), A(10, 0, 0)};
    else
      in.vertices = {V(0, 0, 0), V(10, 0, 0)};
    const kyrWorkID id = AddPart(InternalConePipe(20, 2));
    SetBytes(id, Block(version, in));
    Host(1, 0x1000); // the host would say 3: the block wins
    EXPECT_EQ(Engine(id)->m_version, version);
  }
}

TEST_F(PipeEngine, VersionOfANewPipeFollowsTheHost) {
  // No block is stored here, so the host type decides first. Types 0x1000 and 0x4000 give 3, while
  // 0x800 gives -1 with the same native version. For 0x2000 the native version splits the result:
  // 0x0AFFFFFF is the last value that gives 2, and 0x0B000000 the first that gives 4.
  const struct {
    int type;
    DWORD native;
    int version;
  } cases[] = {
      {0x1000, 0x10000000, 3}, {0x4000, 0x10000000, 3}, {0x2000, 0x0A000000, 2},
      {0x2000, 0x0AFFFFFF, 2}, {0x2000, 0x0B000000, 4}, {0x800, 0x10000000, -1},
  };
  for (const auto& c : cases) {
    // The trace prints the type in decimal, so 0x2000 shows as 8192, and its three rows carry the
    // same trace.
    SCOPED_TRACE(c.type);
    Host(1, c.type);
    // Both host settings must precede Engine, because m_version is compared straight after the
    // engine is made, with no read in between.
    kytyp::SetNativeVersion(c.native);
    EXPECT_EQ(Engine(AddPart(InternalConePipe(20, 2)))->m_version, c.version);
  }
}

// Nothing is loaded by file name: a library named like the plug-in that is absent (or
// planted) does not decide the binding.
TEST_F(PipeEngine, BindsItsOwnManagerWhateverLibraryCarriesTheName) {
  kywin::SetModuleAbsent(u"ductora.dll", true);
  PathInput in;
  in.vertices = {V(0, 0, 0), V(10, 0, 0)};
  const kyrWorkID id = AddPart(InternalConePipe(20, 2));
  SetBytes(id, Block(2, in));
  MObjPtr<CManipulationTools> tools = Engine(id);
  EXPECT_NE(static_cast<IDuctoraExDataManager*>(tools->m_pExDataMgr), nullptr);
  EXPECT_EQ(tools->m_version, 2);
  // A version number alone would not show that the manager works, so the path is loaded through it
  // as well.
  EXPECT_EQ(tools->LoadPath(), S_OK);
}

TEST_F(PipeEngine, UnsoundBlockLeavesTheVersionUnknown) {
  const kyrWorkID id = AddPart(InternalConePipe(20, 2));
  // Forty bytes of 0xFF are present but form no valid block. The result is -1, the same value an
  // unsupported host type gives, so the version alone does not tell a caller which of the two
  // happened.
  SetBytes(id, std::vector<BYTE>(40, 0xFF));
  EXPECT_EQ(Engine(id)->m_version, -1);
}

// ---- Parameters ----

TEST_F(PipeEngine, KindsByName) {
  const struct {
    std::vector<kytyp::ParamImage> params;
    int kind;
  } cases[] = {
      {InternalConePipe(20, 2), PIPE_KIND_INTERNAL_CONE},
      {ExternalConePipe(20, 24, 2), PIPE_KIND_EXTERNAL_CONE},
      {[] {
         // The lambda is called on the spot, because the table needs a finished vector and these
         // entries have to be appended to the common base. This kind keeps its diameter in "Dtr",
         // not "Dn".
         auto p = PipeBase(u"PipeVOSS");
         p.push_back(Num(u"Dtr", 12));
         p.push_back(Num(u"s", 1.5));
         p.push_back(Text(u"Series", u"L"));
         return p;
       }(),
       PIPE_KIND_VOSS},
      // The four reference parameters make a route reference pipe, whatever its name.
      {[] {
         auto p = PipeBase(u"Anything");
         for (const char16_t* name : {u"uidReferencePipe", u"sRefPipeName", u"sRefPipeType", u"sRefPipeSubType"})
           p.push_back(Text(name, u"x"));
         p.push_back(Num(u"Dn", 16));
         p.push_back(Num(u"s", 1));
         p.push_back(Num(u"PipelineType", 3));
         return p;
       }(),
       PIPE_KIND_ROUTE_REFERENCE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    MObjPtr<CManipulationTools> tools = Engine(AddPart(c.params));
    // Zero arguments mean no override. The first argument replaces the stored diameter and the
    // second the stored cone diameter.
    EXPECT_EQ(tools->ReadPipeParameters(0, 0, 0), S_OK);
    EXPECT_EQ(tools->m_pipeKind, c.kind);
  }
}

// A failed read leaves every field as the last good read left it.
TEST_F(PipeEngine, FailedReadChangesNothing) {
  // PipeBase fills slots 0 to 4, with the name in 0, pntEnd in 3 and vecEnd in 4. The entries
  // appended here therefore land in 5 (Dtr), 6 (s) and 7 (Series), and the cases below address
  // them by these indexes. Changing the order would make a case damage another parameter.
  auto voss = PipeBase(u"PipeVOSS");
  voss.push_back(Num(u"Dtr", 12));
  voss.push_back(Num(u"s", 1.5));
  voss.push_back(Text(u"Series", u"L"));
  const kyrWorkID id = AddPart(voss);
  // Ready performs the good read whose results must survive all the refusals below; the same
  // engine is used for the whole table.
  MObjPtr<CManipulationTools> tools = Ready(id);
  ASSERT_EQ(tools->m_diameter, 12);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A case either damages the stored image or passes a bad override with the image left sound. The
  // diameter column is 0 for the first sort, so that the stored value is the one being judged.
  const struct {
    const char* what;
    std::function<void(kytyp::EntityImage&)> edit;
    double diameter;
  } cases[] = {
      {"no Series", [](kytyp::EntityImage& i) { std::erase_if(i.params, [](auto& p) { return p.name == u"Series"; }); },
       0},
      {"unknown name", [](kytyp::EntityImage& i) { i.params[0].text = u"Hose"; }, 0},
      {"no pntEnd", [](kytyp::EntityImage& i) { std::erase_if(i.params, [](auto& p) { return p.name == u"pntEnd"; }); },
       0},
      {"NaN diameter", [&](kytyp::EntityImage& i) { i.params[5].number = nan; }, 0},
      {"negative diameter", [](kytyp::EntityImage& i) { i.params[5].number = -1; }, 0},
      {"infinite wall", [&](kytyp::EntityImage& i) { i.params[6].number = inf; }, 0},
      {"negative wall", [](kytyp::EntityImage& i) { i.params[6].number = -0.5; }, 0},
      {"NaN override", [](kytyp::EntityImage&) {}, nan},
      {"negative override", [](kytyp::EntityImage&) {}, -20},
      {"scale 0", [](kytyp::EntityImage& i) { i.part->scale = 0; }, 0},
      {"negative scale", [](kytyp::EntityImage& i) { i.part->scale = -2; }, 0},
      {"NaN scale", [&](kytyp::EntityImage& i) { i.part->scale = nan; }, 0},
      {"infinite scale", [&](kytyp::EntityImage& i) { i.part->scale = inf; }, 0},
  };
  // This is a copy by value, taken before any damage. Each case starts from it, so faults do not
  // add up and the slot numbers hold again after a case that erased a parameter.
  const kytyp::EntityImage good = *kytyp::HostObjectImage(id);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The order matters: restoring the image comes first, since it would wipe out the damage and
    // the marks that follow.
    Edit(id, [&](kytyp::EntityImage& image) {
      image = good;
      c.edit(image);
      // Every other field changes too, so that a half-done read would show.
      for (auto& p : image.params) {
        if (p.name == u"strTheSubType")
          p.text = u"Changed";
        // The direction becomes (1, 7, 0), which cannot pass for the expected (1, 0, 0) even if it
        // were scaled to unit length.
        if (p.name == u"vecEnd")
          p.vector[1] = 7;
      }
      image.part->origin[0] = 99;
      // A read that succeeds turns such a short name into "Section view" and flags the part as
      // changed. Finding "S-1" and flags 0 afterwards shows that a refused read does not write to
      // the host part either.
      image.part->viewName = u"S-1";
    });
    EXPECT_EQ(tools->ReadPipeParameters(c.diameter, 0, 0), E_FAIL);
    EXPECT_EQ(tools->m_pipeKind, PIPE_KIND_VOSS);
    EXPECT_EQ(tools->m_diameter, 12);
    EXPECT_EQ(tools->m_wall, 1.5);
    EXPECT_TRUE(tools->m_pipeSeries == u"L");
    EXPECT_TRUE(tools->m_pipeSubType == u"Standard");
    ExpectVector(tools->m_endDir, 1, 0, 0);
    ExpectPoint(tools->m_startPoint, 0, 0, 0);
    // Derived from the good read: ratio 2 x diameter 12 x scale 1 = 24.
    EXPECT_EQ(tools->m_minStraight, 24);
    EXPECT_EQ(kytyp::HostObjectImage(id)->part->viewName, u"S-1");
    EXPECT_EQ(kytyp::HostObjectImage(id)->part->flags, 0u);
  }
}

// The check applies to the value in force, not to the stored one: without an override the stored
// -24 is refused, and with 24 given the same part reads well.
TEST_F(PipeEngine, NegativeConeDiameterIsRefused) {
  MObjPtr<CManipulationTools> tools = Engine(AddPart(ExternalConePipe(20, -24, 2)));
  EXPECT_EQ(tools->ReadPipeParameters(0, 0, 0), E_FAIL);
  EXPECT_EQ(tools->ReadPipeParameters(0, 24, 0), S_OK);
  EXPECT_EQ(tools->m_coneDiameter, 24);
}

// An override counts only when it differs from zero and from the stored diameter by more than a
// small tolerance. 5e-5 is taken as no override, and 20.00009 is 0.00009 off, so the result is
// exactly 20. 20.0002 is 0.0002 off and is taken as given. The stored diameter stays 20 in all
// cases.
TEST_F(PipeEngine, DiameterOverride) {
  const struct {
    double given;
    double diameter;
    int changed;
  } cases[] = {{0, 20, 0}, {5e-5, 20, 0}, {20.00009, 20, 0}, {20.0002, 20.0002, 1}, {25, 25, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    MObjPtr<CManipulationTools> tools = Engine(AddPart(InternalConePipe(20, 2)));
    ASSERT_EQ(tools->ReadPipeParameters(c.given, 0, 0), S_OK);
    EXPECT_EQ(tools->m_diameter, c.diameter);
    EXPECT_EQ(tools->m_storedDiameter, 20);
    EXPECT_EQ(tools->m_diameterChanged, c.changed);
  }
}

// Full names select the mode and are left alone. The short forms "V-", "S-" and "F-" with a number
// also select it, but are rewritten to the plain name without the number, and that rewrite is what
// sets the changed flag.
TEST_F(PipeEngine, ViewNames) {
  const struct {
    const char16_t* view;
    int mode;
    const char16_t* after;
    DWORD flags;
  } cases[] = {
      {u"Front view", 0, u"Front view", 0},
      {u"Section view 2", 1, u"Section view 2", 0},
      {u"Fill", 2, u"Fill", 0},
      {u"V-12", 0, u"Front", KYPART_FLAG_CHANGED},
      {u"S-3", 1, u"Section view", KYPART_FLAG_CHANGED},
      {u"F-1", 2, u"Fill", KYPART_FLAG_CHANGED},
      {u"Other", 7, u"Other", 0}, // the mode stays as it was
  };
  for (const auto& c : cases) {
    // The name is narrowed character by character for the trace, which works because the names in
    // the table are plain ASCII.
    SCOPED_TRACE(std::string(c.view, c.view + std::char_traits<char16_t>::length(c.view)));
    const kyrWorkID id = AddPart(InternalConePipe(20, 2));
    Edit(id, [&](kytyp::EntityImage& image) { image.part->viewName = c.view; });
    MObjPtr<CManipulationTools> tools = Engine(id);
    // 7 is none of the modes 0 to 2, so a read that sets no mode can be told from one that sets 0.
    tools->m_viewMode = 7;
    ASSERT_EQ(tools->ReadPipeParameters(0, 0, 0), S_OK);
    EXPECT_EQ(tools->m_viewMode, c.mode);
    EXPECT_EQ(kytyp::HostObjectImage(id)->part->viewName, c.after);
    EXPECT_EQ(kytyp::HostObjectImage(id)->part->flags, c.flags);
  }
}

// Dn 20 with both ratios 2: Lmin = 2 x 20 x scale, inner = 2 x 20 x scale, R = 10 + inner,
// turn = R + Lmin, riser = 3R + 2 Lmin, reach = 4R + 3 Lmin.
TEST_F(PipeEngine, DerivedSizes) {
  // At scale 2 the ratios' parts double but half the diameter does not: R = 10 + 80 = 90, not 100.
  // From it follow turn 90 + 80 = 170, riser 270 + 160 = 430 and reach 360 + 240 = 600.
  const struct {
    double scale, minStraight, inner, radius, turn, riser, reach;
  } cases[] = {{1, 40, 40, 50, 90, 230, 320}, {2, 80, 80, 90, 170, 430, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const kyrWorkID id = AddPart(InternalConePipe(20, 2));
    Edit(id, [&](kytyp::EntityImage& image) { image.part->scale = c.scale; });
    MObjPtr<CManipulationTools> tools = Ready(id);
    EXPECT_DOUBLE_EQ(tools->m_minStraight, c.minStraight);
    EXPECT_DOUBLE_EQ(tools->m_minBendInner, c.inner);
    EXPECT_DOUBLE_EQ(tools->m_minBendRadius, c.radius);
    EXPECT_DOUBLE_EQ(tools->GetTurnLength(), c.turn);
    EXPECT_DOUBLE_EQ(tools->GetRiserLength(), c.riser);
    EXPECT_DOUBLE_EQ(tools->GetRiserReach(), c.reach);
  }
}

TEST_F(PipeEngine, RatiosComeFromTheDisplaySettings) {
  // Ready derives the sizes from these settings, so they are set first. The straight becomes 3 x
  // 20 = 60 and the radius 10 + 1.5 x 20 = 40. Two different ratios show that neither is used in
  // place of the other.
  PipeDisplaySettings.minStraightRatio = 3;
  PipeDisplaySettings.minBendRatio = 1.5;
  MObjPtr<CManipulationTools> tools = Ready(AddPart(InternalConePipe(20, 2)));
  EXPECT_DOUBLE_EQ(tools->m_minStraight, 60);
  EXPECT_DOUBLE_EQ(tools->m_minBendRadius, 40);
}

// Cone Dn 10, D 14, w 1 (worked by hand): inset (14 - sin57 x 1.54) x 0.5 x tan53 =
// 8.432340, shoulder cos57 x 0.77 = 0.419372, slant 2 / sin33 = 3.672157, length
// 2 / tan33 + shoulder = 3.499102. Only the inset grows with the scale.
TEST_F(PipeEngine, ConeEndGeometry) {
  // The second inset ends in 679 rather than 680 because the unrounded value is doubled.
  const struct { double scale, inset; } cases[] = {{1, 8.432340}, {2, 16.864679}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const kyrWorkID id = AddPart(ExternalConePipe(10, 14, 1));
    Edit(id, [&](kytyp::EntityImage& image) { image.part->scale = c.scale; });
    MObjPtr<CManipulationTools> tools = Ready(id);
    EXPECT_NEAR(tools->m_coneInset, c.inset, 1e-6);
    EXPECT_NEAR(tools->m_coneShoulder, 0.419372, 1e-6);
    EXPECT_NEAR(tools->m_coneSlant, 3.672157, 1e-6);
    EXPECT_NEAR(tools->m_coneLength, 3.499102, 1e-6);
  }
  // Not a cone pipe: no cone geometry and no cone diameter.
  MObjPtr<CManipulationTools> plain = Ready(AddPart(InternalConePipe(10, 1)));
  EXPECT_EQ(plain->m_coneInset, 0);
  EXPECT_EQ(plain->m_coneDiameter, 0);
}

// ---- End codes ----

TEST_F(PipeEngine, EndCodesOfALinkedStart) {
  // On hosts 0x1000 and 0x4000 a linked start along Z gets 6 or 7 going up and 4 or 5 going down,
  // the lower number being the external-cone pipe. On 0x2000 the direction does not matter: the
  // code is 2 for that pipe and 1 for the other, and no marker is set.
  const struct {
    int hostType;
    double z;
    bool cone;
    int code;
    DWORD marker;
  } cases[] = {
      {0x1000, 1, true, 6, KYPART_MARKER_UP},
      {0x1000, 1, false, 7, KYPART_MARKER_UP},
      {0x4000, -1, true, 4, KYPART_MARKER_DOWN},
      {0x1000, -1, false, 5, KYPART_MARKER_DOWN},
      {0x2000, 1, true, 2, 0},
      {0x2000, -1, false, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hostType << " " << c.z << " " << c.cone);
    Host(1, c.hostType);
    const kyrWorkID fitting = AddPart(PipeBase(u"Fitting"));
    const kyrWorkID id = AddPart(c.cone ? ExternalConePipe(20, 24, 2) : InternalConePipe(20, 2));
    Place(id, {0, 0, 0}, {0, 0, c.z}, {1, 0, 0});
    // The first link entry belongs to the start and the second to the end. With one entry the end
    // is free, hence end code 1.
    Links(id, {fitting});
    MObjPtr<CManipulationTools> tools = Ready(id);
    EXPECT_EQ(tools->m_startCode, c.code);
    EXPECT_EQ(tools->m_endCode, 1);
    // Ready writes the marker and the changed flag into the host's image, so the copy is taken
    // after it.
    const kytyp::PartImage part = *kytyp::HostObjectImage(id)->part;
    EXPECT_EQ(part.endMarker, c.marker);
    EXPECT_EQ(part.flags, c.marker ? KYPART_FLAG_CHANGED : 0u);
    // Without a marker the plane normal is a cross product: (0, 0, 1) x (1, 0, 0) = (0, 1, 0), and
    // with z = -1 its sign turns.
    if (c.marker)
      ExpectVector(tools->m_planeNormal, 0, 0, c.z); // the direction itself
    else
      ExpectVector(tools->m_planeNormal, 0, c.z, 0); // direction x normal
  }
}

TEST_F(PipeEngine, EndCodeOfALinkedEndFollowsItsDirection) {
  const struct {
    int hostType;
    double z;
    int code;
  } cases[] = {{0x1000, 1, 7}, {0x1000, -1, 5}, {0x1000, 0, 1}, {0x2000, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hostType << " " << c.z);
    Host(1, c.hostType);
    const kyrWorkID fitting = AddPart(PipeBase(u"Fitting"));
    auto params = InternalConePipe(20, 2);
    // Slot 4 is vecEnd. For z = 0 a horizontal direction is put in, so that the vector does not
    // have zero length.
    params[4] = c.z ? Vec(u"vecEnd", 0, 0, c.z) : Vec(u"vecEnd", 1, 0, 0);
    const kyrWorkID id = AddPart(params);
    // The empty first entry holds the start's place, so that the fitting counts as the link of the
    // end.
    Links(id, {kyrWorkID(), fitting});
    EXPECT_EQ(Ready(id)->m_endCode, c.code);
  }
}

// An empty entry of the link list keeps the code the block stores for that end.
TEST_F(PipeEngine, EmptyLinkEntryKeepsTheStoredCode) {
  PathInput in;
  // 3 and 8 differ from each other and from 1, the code computed for a free end, so swapped or
  // recomputed codes would show.
  in.startCode = 3;
  in.finishCode = 8;
  in.vertices = {V(0, 0, 0), V(10, 0, 0)};
  const kyrWorkID id = AddPart(InternalConePipe(20, 2));
  SetBytes(id, Block(2, in));
  Links(id, {kyrWorkID(), kyrWorkID()});
  MObjPtr<CManipulationTools> tools = Ready(id);
  EXPECT_EQ(tools->m_startCode, 3);
  EXPECT_EQ(tools->m_endCode, 8);
  // Without link entries the codes are computed (free ends).
  Links(id, {});
  // The call runs on the same engine after its links were removed, so it must look at the links
  // anew instead of keeping the stored 3 and 8.
  EXPECT_EQ(tools->ComputeEndCodes(), S_OK);
  EXPECT_EQ(tools->m_startCode, 1);
  EXPECT_EQ(tools->m_endCode, 1);
}

// ---- Coordinates ----

TEST_F(PipeEngine, CoordinatesOnThe3DHost) {
  Host(1, 0x2000);
  const kyrWorkID id = AddPart(InternalConePipe(20, 2));
  // Local X runs along world Y and local Y along world -X. World (100, 60, 0) is 10 along world Y
  // from the origin, so local (10, 0, 0). Local (10, 5, 3) becomes (100 - 5, 50 + 10, 3) = (95,
  // 60, 3). Mode 0 goes from world to local, 1 from local to world, and 2 leaves the point as it
  // is; the point is changed in place.
  Place(id, {100, 50, 0}, {0, 1, 0}, {-1, 0, 0});
  MObjPtr<CManipulationTools> tools = Ready(id);
  KyGePoint3d p(100, 60, 0);
  tools->TransformPoint(0, p);
  ExpectPoint(p, 10, 0, 0);
  KyGePoint3d q(10, 5, 3);
  tools->TransformPoint(1, q);
  ExpectPoint(q, 95, 60, 3);
  KyGePoint3d r(1, 2, 3);
  tools->TransformPoint(2, r);
  ExpectPoint(r, 1, 2, 3);
}

// On the other hosts the part's own transform is pipe-local to world.
TEST_F(PipeEngine, CoordinatesOnThe2DHostComeFromThePartsMatrix) {
  Host(1, 0x1000);
  const kyrWorkID id = AddPart(InternalConePipe(20, 2));
  // A quarter turn about Z, then a move by (5, 7, 0): local (1, 0, 0) is world (5, 8, 0).
  Edit(id, [](kytyp::EntityImage& image) {
    // The matrix is stored row by row with the move in the fourth column, at indexes 3 and 7.
    const double m[16] = {0, -1, 0, 5, 1, 0, 0, 7, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(m, m + 16, image.part->matrix);
  });
  MObjPtr<CManipulationTools> tools = Ready(id);
  KyGePoint3d p(1, 0, 0);
  tools->TransformPoint(1, p);
  ExpectPoint(p, 5, 8, 0);
  // The way back needs the inverse: taking off the move gives (0, 1, 2), and turning back gives
  // (1, 0, 2).
  KyGePoint3d q(5, 8, 2);
  tools->TransformPoint(0, q);
  ExpectPoint(q, 1, 0, 2);
}

// ---- Fitting ports ----

class FittingPort : public PipeEngine {
protected:
  kyrWorkID AddFitting(std::vector<kytyp::ParamImage> params, KyGePoint3d at = {0, 0, 0}) {
    const kyrWorkID id = AddPart(params);
    Place(id, at, {1, 0, 0}, {0, 1, 0});
    return id;
  }
  // The two working points lie 100 apart and point away from each other. All four diameters
  // differ, so the value found tells which parameter was read. NoUsableWorkingPointWritesNoPort
  // relies on the working points being in slots 3 and 4.
  static std::vector<kytyp::ParamImage> Fitting(const char16_t* type, const char16_t* name) {
    return {Text(u"strTheType", type),
            Text(u"strTheName", name),
            Text(u"strTheSubType", u"S"),
            WorkPoint(u"WP1", {0, 0, 0}, {-1, 0, 0}),
            WorkPoint(u"WP2", {100, 0, 0}, {1, 0, 0}),
            Num(u"rDnE1", 11),
            Num(u"rDnE2", 12),
            Num(u"rDtr1", 21),
            Num(u"rDtr2", 22)};
  }
  // An internal-cone pipe with a kit chosen, so that an internal-cone angle fitting takes it.
  kyrWorkID KitPipe() {
    auto params = InternalConePipe(20, 2);
    params.push_back(Num(u"KitSelected", 1));
    params.push_back(Num(u"KitAction2", 0));
    // This says that the pipe's start sits on port 2 of its linked fitting. It has no effect while
    // the pipe has no link, which is why other tests can still pick port 2.
    params.push_back(Num(u"rIOitem1", 2));
    return AddPart(params);
  }
  static HRESULT Pick(CManipulationTools& tools, const kyrWorkID& object, KyGePoint3d at, bool& connectable) {
    PickResult pick;
    pick.m_idObject = object;
    pick.m_pntPick = at;
    // The flag is cleared before the call, so whatever the caller had in it does not reach the
    // engine, and a true afterwards was set by the call.
    connectable = false;
    return tools.ReadFittingPort(nullptr, pick, connectable);
  }
};

TEST_F(FittingPort, NearestWorkingPoint) {
  const kyrWorkID fitting = AddFitting(Fitting(u"2Angle", u"2IntCone"));
  MObjPtr<CManipulationTools> tools = Ready(KitPipe());
  bool connectable = false;
  // The pick is about 11.2 from the second working point and about 90.1 from the first, so port 2
  // is found.
  ASSERT_EQ(Pick(*tools, fitting, {90, 5, 0}, connectable), S_OK);
  EXPECT_TRUE(connectable);
  EXPECT_EQ(tools->m_portIndex, 2);
  ExpectPoint(tools->m_portPoint, 100, 0, 0);
  ExpectVector(tools->m_portDir, 1, 0, 0);
  EXPECT_EQ(tools->m_portDiameter, 12); // "rDnE2"
  EXPECT_TRUE(tools->m_endLink == fitting);
}

TEST_F(FittingPort, ConnectionKindsTakeTheTubeDiameter) {
  const kyrWorkID fitting = AddFitting(Fitting(u"Pipe2Pipe", u"Joint"));
  MObjPtr<CManipulationTools> tools = Ready(AddPart(InternalConePipe(20, 2)));
  bool connectable = false;
  ASSERT_EQ(Pick(*tools, fitting, {10, 0, 0}, connectable), S_OK);
  EXPECT_EQ(tools->m_portIndex, 1);
  EXPECT_EQ(tools->m_portDiameter, 21); // "rDtr1"
}

// A flipped two-port node (its first working point lies away from its insertion point and
// points against its direction) gives the farthest working point.
TEST_F(FittingPort, FlippedTwoPortNodeGivesTheFarthest) {
  // Moving the fitting to x = 100 does not move its working points, which are world positions. The
  // first one is now 100 away from the insertion point and points along -X against the direction
  // +X, which makes the node flipped. The pick that gave port 2 before now gives port 1.
  const kyrWorkID fitting = AddFitting(Fitting(u"2Angle", u"2IntCone"), {100, 0, 0});
  MObjPtr<CManipulationTools> tools = Ready(KitPipe());
  EXPECT_TRUE(tools->IsFlippedTwoPortNode(Object(fitting)));
  bool connectable = false;
  ASSERT_EQ(Pick(*tools, fitting, {90, 5, 0}, connectable), S_OK);
  EXPECT_EQ(tools->m_portIndex, 1);
  ExpectPoint(tools->m_portPoint, 0, 0, 0);
}

// Cone pipe Dn 20, D 24, w 2: the inset (24 - sin57 x 3.08) x 0.5 x tan53 = 14.210590
// moves the port back along its direction.
TEST_F(FittingPort, ConePipeSitsBackByTheInset) {
  const kyrWorkID fitting = AddFitting(Fitting(u"2Angle", u"2ExtCone"));
  MObjPtr<CManipulationTools> tools = Ready(AddPart(ExternalConePipe(20, 24, 2)));
  EXPECT_NEAR(tools->m_coneInset, 14.210590, 1e-6);
  bool connectable = false;
  ASSERT_EQ(Pick(*tools, fitting, {90, 5, 0}, connectable), S_OK);
  // The port at x = 100 points along +X, so going back gives 100 - 14.210590 = 85.789410.
  ExpectPoint(tools->m_portPoint, 85.789410, 0, 0, 1e-6);
}

TEST_F(FittingPort, AnotherPipesFreeEnd) {
  // "rIOitem2" tells whether the picked pipe's end is taken: 0 and -1 leave it free, 1 does not.
  const struct {
    double item;
    bool connectable;
  } cases[] = {{0, true}, {-1, true}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    auto other = InternalConePipe(16, 2);
    other[1] = Text(u"strTheType", u"Pipe");
    other[3] = Pt(u"pntEnd", 5, 6, 7);
    other[4] = Vec(u"vecEnd", 0, 1, 0);
    other.push_back(Num(u"rIOitem2", c.item));
    const kyrWorkID picked = AddPart(other);
    MObjPtr<CManipulationTools> tools = Ready(AddPart(InternalConePipe(20, 2)));
    bool connectable = false;
    // The call succeeds for a taken end too and still delivers the diameter, so a caller must look
    // at connectable and not at the result code alone.
    ASSERT_EQ(Pick(*tools, picked, {0, 0, 0}, connectable), S_OK);
    EXPECT_EQ(connectable, c.connectable);
    EXPECT_EQ(tools->m_portDiameter, 16); // "rDn"
    if (c.connectable) {
      ExpectPoint(tools->m_portPoint, 5, 6, 7);
      // The port direction is the picked pipe's end direction reversed.
      ExpectVector(tools->m_portDir, 0, -1, 0);
    } else {
      ExpectPoint(tools->m_portPoint, 0, 0, 0);
    }
  }
}

TEST_F(FittingPort, Refusals) {
  MObjPtr<CManipulationTools> tools = Ready(KitPipe());
  bool connectable = true;
  // No such object.
  EXPECT_EQ(Pick(*tools, kyrGenerateWorkID(), {0, 0, 0}, connectable), E_POINTER);
  // A fitting without a type.
  const kyrWorkID bare = AddFitting({Text(u"strTheName", u"2IntCone")});
  EXPECT_EQ(Pick(*tools, bare, {0, 0, 0}, connectable), E_FAIL);
  // Neither a port fitting, another pipe nor a kit.
  const kyrWorkID valve = AddFitting(Fitting(u"Valve", u"Ball"));
  EXPECT_EQ(Pick(*tools, valve, {0, 0, 0}, connectable), E_FAIL);
  EXPECT_FALSE(connectable);
}

// The pipe's start already sits on the port found: one port cannot take both ends.
TEST_F(FittingPort, StartAlreadyOnThatPort) {
  const kyrWorkID fitting = AddFitting(Fitting(u"2Angle", u"2IntCone"));
  const kyrWorkID pipe = KitPipe(); // rIOitem1 = 2
  // The link is what makes port 2 taken. The same pipe and pick without it succeed in
  // NearestWorkingPoint.
  Links(pipe, {fitting});
  MObjPtr<CManipulationTools> tools = Ready(pipe);
  bool connectable = false;
  EXPECT_EQ(Pick(*tools, fitting, {90, 5, 0}, connectable), E_FAIL);
  // The other port is free.
  EXPECT_EQ(Pick(*tools, fitting, {5, 0, 0}, connectable), S_OK);
  EXPECT_EQ(tools->m_portIndex, 1);
}

// Without a usable working point (none of value type 32) there is no port: nothing is
// connectable and no port or link is written.
TEST_F(FittingPort, NoUsableWorkingPointWritesNoPort) {
  auto params = Fitting(u"2Angle", u"2IntCone");
  params[3].type = KYRPARAM_POINT;
  params[4].type = KYRPARAM_POINT;
  // The two extra parameters are what a lookup with port index 0 would find. A port diameter of 0
  // instead of 99 shows that no such lookup left its result behind.
  params.push_back(Num(u"rDtr0", 99));
  params.push_back(Num(u"rDnE0", 99));
  const kyrWorkID fitting = AddFitting(params);
  MObjPtr<CManipulationTools> tools = Ready(KitPipe());
  // Set after Ready, these coordinates mark the point, so that even writing a zero point would be
  // noticed.
  tools->m_portPoint.set(1, 2, 3);
  bool connectable = true;
  EXPECT_EQ(Pick(*tools, fitting, {90, 5, 0}, connectable), E_FAIL);
  EXPECT_FALSE(connectable);
  EXPECT_EQ(tools->m_portIndex, 0);
  EXPECT_EQ(tools->m_portDiameter, 0);
  ExpectPoint(tools->m_portPoint, 1, 2, 3);
  EXPECT_TRUE(IsEmptyWorkID(tools->m_endLink));
}

} // namespace
