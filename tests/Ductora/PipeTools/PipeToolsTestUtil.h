// A stand-in host with one document for the pipe engine, pipe part objects made from
// parameter lists, and the engine built on them in the callers' order.
#pragma once

#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "PathBlockWriter.h"
#include "PipeTools/PipeTools.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pipetest {

// Text values go into the text field and need the type set. Every field not named here keeps the
// default ParamImage gives it.
inline kytyp::ParamImage Text(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = KYRPARAM_TEXT;
  p.text = text;
  return p;
}
// Unlike the other makers, this one sets no type and relies on the default of ParamImage. If that
// default changes, rDn, rW and rD in the lists below change their meaning with it.
inline kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage p;
  p.name = name;
  p.number = value;
  return p;
}
inline kytyp::ParamImage Pt(const char16_t* name, double x, double y, double z) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = KYRPARAM_POINT;
  p.point[0] = x, p.point[1] = y, p.point[2] = z;
  return p;
}
// Fills only the vector field. Pt fills only the point field, so a value made with the wrong
// helper carries its numbers where a reader going by the type won't look.
inline kytyp::ParamImage Vec(const char16_t* name, double x, double y, double z) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = KYRPARAM_VECTOR;
  p.vector[0] = x, p.vector[1] = y, p.vector[2] = z;
  return p;
}
// A working point: a point with its direction (value type 32).
inline kytyp::ParamImage WorkPoint(const char16_t* name, KyGePoint3d p, KyGeVector3d v) {
  kytyp::ParamImage w;
  w.name = name;
  w.type = KYRPARAM_POINT_DIRECTION;
  w.point[0] = p.x, w.point[1] = p.y, w.point[2] = p.z;
  w.vector[0] = v.x, w.vector[1] = v.y, w.vector[2] = v.z;
  return w;
}

// The names and ends every pipe needs.
inline std::vector<kytyp::ParamImage> PipeBase(const char16_t* name) {
  // The end lies at the origin and points along +X for every pipe, so a test that needs the end
  // elsewhere has to change these entries in the list it gets back.
  return {Text(u"strTheName", name), Text(u"strTheType", u"Pipe"), Text(u"strTheSubType", u"Standard"),
          Pt(u"pntEnd", 0, 0, 0), Vec(u"vecEnd", 1, 0, 0)};
}
// Gives diameter and wall only. The absent rD is the one parameter that sets this list apart from
// ExternalConePipe, besides the name.
inline std::vector<kytyp::ParamImage> InternalConePipe(double dn, double wall) {
  std::vector<kytyp::ParamImage> p = PipeBase(u"PipeWithInternalCone");
  p.push_back(Num(u"rDn", dn));
  p.push_back(Num(u"rW", wall));
  return p;
}
// The arguments run dn, cone, wall, but the list is filled as rDn, rW, rD. ExternalConePipe(100,
// 120, 5) gives rDn 100, rW 5 and rD 120. All three are doubles, so a swapped pair compiles
// silently.
inline std::vector<kytyp::ParamImage> ExternalConePipe(double dn, double cone, double wall) {
  std::vector<kytyp::ParamImage> p = PipeBase(u"PipeWithExternalCone");
  p.push_back(Num(u"rDn", dn));
  p.push_back(Num(u"rW", wall));
  p.push_back(Num(u"rD", cone));
  return p;
}

class PipeHost : public ::testing::Test {
protected:
  void SetUp() override {
    // Both resets come first, so settings and document are built on a fresh host even if an
    // earlier test left something behind.
    kywin::ResetAll();
    kytyp::ResetHost();
    // The tolerances are globals that TearDown doesn't put back. Setting them here gives each test
    // the same values.
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings(); // Rmin/Dn 2, Lmin/Dn 2
    kytyp::NewDocument(u"pipes");
  }
  void TearDown() override {
    // The reactor goes while the host it was registered with still stands; ResetHost follows.
    UnregisterPipeParamReactor();
    kytyp::ResetHost();
    kywin::ResetAll();
  }

  static void Host(int kind, int type) {
    kytyp::SetHostKind(kind);
    kytyp::SetHostType(type);
  }
  static kyrWorkID AddPart(const std::vector<kytyp::ParamImage>& params) {
    const kyrWorkID id = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, params);
    // EXPECT and not ASSERT, because a gtest ASSERT can't be used in a function that returns a
    // value.
    EXPECT_FALSE(kyrIsNullWorkID(id));
    return id;
  }
  static void Edit(const kyrWorkID& id, const std::function<void(kytyp::EntityImage&)>& edit) {
    // A failed ASSERT leaves only Edit. The calling test runs on with the object unchanged.
    ASSERT_TRUE(kytyp::EditHostObject(id, edit));
  }
  // The x axis is stored as the part's direction and y as its normal. Both are copied as given,
  // without normalising, and the object must have a part image.
  static void Place(const kyrWorkID& id, KyGePoint3d origin, KyGeVector3d x, KyGeVector3d y) {
    Edit(id, [&](kytyp::EntityImage& image) {
      const double o[3] = {origin.x, origin.y, origin.z}, d[3] = {x.x, x.y, x.z}, n[3] = {y.x, y.y, y.z};
      std::copy(o, o + 3, image.part->origin);
      std::copy(d, d + 3, image.part->direction);
      std::copy(n, n + 3, image.part->normal);
    });
  }
  static void Links(const kyrWorkID& id, std::vector<kyrWorkID> links) {
    // The list replaces the object's former connections; nothing is appended.
    Edit(id, [&](kytyp::EntityImage& image) { image.connections = links; });
  }
  static void SetBytes(const kyrWorkID& id, const std::vector<BYTE>& bytes) {
    Edit(id, [&](kytyp::EntityImage& image) { image.extData = bytes; });
  }
  static std::vector<BYTE> Bytes(const kyrWorkID& id) { return kytyp::HostObjectImage(id)->extData; }
  static MObjPtr<IKyObject> Object(const kyrWorkID& id) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, id);
    return object;
  }
  // The engine on the pipe, constructed only.
  static MObjPtr<CManipulationTools> Engine(const kyrWorkID& id) {
    MObjPtr<IKyObject> object = Object(id);
    MObjPtr<CManipulationTools> tools;
    // Attach takes over the reference the new object starts with, so tools is its sole owner here.
    tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
    return tools;
  }
  // The engine as every caller builds it: constructed, coordinates set up, parameters read.
  static MObjPtr<CManipulationTools> Ready(const kyrWorkID& id) {
    MObjPtr<CManipulationTools> tools = Engine(id);
    EXPECT_EQ(tools->SetupCoordinateSystem(), S_OK);
    EXPECT_EQ(tools->ReadPipeParameters(0, 0, 0), S_OK);
    return tools;
  }
  // A block written by the manager's own writer sequence.
  static std::vector<BYTE> Block(int version, const PathInput& in) {
    IDuctoraExDataManager* manager = nullptr;
    CreateIExDataManager(&manager);
    std::vector<BYTE> bytes;
    // EXPECT lets the function go on after a failed write, so the manager is released on that path
    // too.
    EXPECT_EQ(WritePath(*manager, version, in, bytes), S_OK);
    manager->release();
    return bytes;
  }
  static PathVertex V(double x, double y, double z, double r = 0, int ucs = 0) {
    PathVertex v;
    v.x = x, v.y = y, v.z = z, v.radius = r, v.ucsLink = ucs;
    return v;
  }
  static PathArcVertex A(double x, double y, double z) {
    PathArcVertex a;
    a.x = x, a.y = y, a.z = z;
    return a;
  }
};

// The default tolerance is absolute and tighter than the fine module tolerance of 1e-8 set in
// SetUp.
inline void ExpectPoint(const KyGePoint3d& p, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}
// Compares components, so a vector of the right direction but another length fails.
inline void ExpectVector(const KyGeVector3d& v, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

} // namespace pipetest
