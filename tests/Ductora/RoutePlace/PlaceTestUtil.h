// The builder's tests at one point: a routing command on a document with a 3D assembly, its
// route the L of the route manager's tests (points 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0);
// lines 2 (0->1) and 4 (1->3)), and parts of the document as tubes and fittings.
#pragma once

#include "DuctoraModule.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteFittingsTestUtil.h"

#include <KyPartObject.h>
#include <KyTypHostParts.h>

#include <memory>
#include <string>
#include <vector>

namespace placetest {

using namespace fittingstest;

inline std::string Utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The calls of that assembly operation since the last take, each as its arguments joined.
inline std::vector<std::string> AssemblyCalls(const std::vector<kytyp::HostCall>& calls, const std::string& name) {
  std::vector<std::string> out;
  for (const kytyp::HostCall& call : calls)
    if (call.call == "IKy3dAssembly::" + name) {
      std::string line;
      for (const std::u16string& arg : call.args)
        line += (line.empty() ? "" : " ") + Utf8(arg);
      out.push_back(line);
    }
  return out;
}

inline std::string IdArg(const kyrWorkID& id) { return Utf8(kytyp::ArgGuid(id.id)); }

inline bool IsNullId(const kyrWorkID& id) { return kyrIsNullWorkID(id) != 0; }

class PlaceHost : public FittingsHost {
protected:
  void SetUp() override {
    FittingsHost::SetUp();
    kytyp::Set3dSiteAvailable(true);
    gPartInfoCache = new PartInfoCache;
    gTubeTypeCache = new TubeTypeCache;
    command = std::make_unique<kyrCmdPiping>();
    AllKinds(m());
    AddPointAt(m(), P(0, 0));
    AddPointAt(m(), P(1000, 0));
    AddLine(m(), 0, 1);
    AddPointAt(m(), P(1000, 1000));
    AddLine(m(), 1, 3);
    kytyp::ClearHostCalls();
    monitor::Take();
  }
  void TearDown() override {
    command.reset();
    delete gPartInfoCache;
    gPartInfoCache = nullptr;
    delete gTubeTypeCache;
    gTubeTypeCache = nullptr;
    FittingsHost::TearDown();
  }
  KyRouteManager& m() { return TestFields(command).m_routeManager; }

  // A part of the document; a tube has its end point.
  kyrWorkID Part(unsigned n, std::vector<kytyp::ParamImage> params = {}) {
    return kytyp::AddHostObject(Object(n), CLSID_KyPartObject, params);
  }
  static bool Exists(const kyrWorkID& id) { return kytyp::HostObjectImage(id).has_value(); }

  std::unique_ptr<kyrCmdPiping> command;
};

} // namespace placetest
