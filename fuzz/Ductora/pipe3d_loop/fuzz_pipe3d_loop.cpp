// The input is a queue of the user's actions during one run of the 3D pipe command on the 3D
// modelling host, against the logging dialogs of the Pipe3DProbe plug-in. The first bytes set
// what the dialogs answer: the adding mode (0 to 6), the row count, the axis and connection
// answers and whether a pipe with a linked end is edited. Then each action is a kind byte
// and its payload: 0 a cursor move (a point), 1 a point pick, 2 a face pick (a point and a
// normal), 3 an edge pick (two points), 4 a cylinder or cone pick (a point, an axis point and
// direction), 5 a tool button pressed at the next cursor move (a mode byte, 0 to 10; with its
// high bit set the button is pressed as the dialog opens), 6 Enter, 8 a cursor move over the
// fitting (whose port is at (300,200,0) facing -Y), 9 a pick of the fitting (a point each),
// anything else Escape. Points are three little-endian 16-bit numbers, a quarter each. The run
// must end and leave no dialog open.

#include "PipeSettings.h"
#include "DuctoraModule.h"
#include "Pipe3DLogDialogs.h"
#include "PipeTools/PipeTools.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cstdint>
#include <cstdlib>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipe3d_loop {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

kytyp::ParamImage Text(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = KYRPARAM_TEXT;
  p.text = text;
  return p;
}
kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage p;
  p.name = name;
  p.number = value;
  return p;
}
kytyp::ParamImage Xyz(const char16_t* name, int type, double x, double y, double z) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = type;
  double* xyz = type == KYRPARAM_POINT ? p.point : p.vector;
  xyz[0] = x, xyz[1] = y, xyz[2] = z;
  return p;
}

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    ModuleInstance = GetModuleHandleW(nullptr);
    HostKind = 1;
    HostSubtype = 8192;
    kytyp::SetHostKind(1);
    kytyp::SetHostType(8192);
    InitPipeSettings();
    kytyp::NewDocument(u"fuzz");
    const std::vector<kytyp::ParamImage> params = {Text(u"strTheName", u"PipeWithInternalCone"),
                                                   Text(u"strTheType", u"Pipe"),
                                                   Text(u"strTheSubType", u"Standard"),
                                                   Num(u"rDn", 20),
                                                   Num(u"rW", 2),
                                                   Xyz(u"pntEnd", KYRPARAM_POINT, 0, 0, 0),
                                                   Xyz(u"vecEnd", KYRPARAM_VECTOR, 1, 0, 0)};
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, params);
    kytyp::ParamImage port;
    port.name = u"WP1";
    port.type = KYRPARAM_POINT_DIRECTION;
    port.point[0] = 300, port.point[1] = 200, port.point[2] = 0;
    port.vector[0] = 0, port.vector[1] = -1, port.vector[2] = 0;
    fitting = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject,
                                   {Text(u"strTheType", u"2Angle"), Text(u"strTheName", u"2ExtCone"),
                                    Text(u"strTheSubType", u"S"), Num(u"rDnE1", 20), port});
    pipe3dprobe::InstallLogDialogs();
  }
  kyrWorkID pipe, fitting;
};

struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  bool Has(size_t n) const { return size - at >= n; }
  uint8_t Byte() { return data[at++]; }
  double Quarter() {
    const double v = static_cast<int16_t>(data[at] | (data[at + 1] << 8)) / 4.0;
    at += 2;
    return v;
  }
  KyGePoint3d Point() {
    const double x = Quarter(), y = Quarter();
    return KyGePoint3d(x, y, Quarter());
  }
};

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe3d_loop, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  if (size < 5)
    return 0;
  kywin::ClearAnswers();
  Reader in{data, size};
  pipe3dprobe::Script& script = pipe3dprobe::TheScript();
  script.addingMode = in.Byte() % 7;
  script.rows = in.Byte();
  script.ucsAnswer = in.Byte() % 2 ? -1 : 0;
  script.connectAnswer = in.Byte() % 2;
  const uint8_t edit = in.Byte();
  script.initialize = (edit & 2) == 0;
  script.tools.clear();
  script.moves = 0;
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    image.connections.clear();
    if (edit & 1) {
      image.connections.push_back(kyrWorkID());
      image.connections.push_back(host.fitting);
    }
  });

  int moves = 0;
  while (in.Has(1)) {
    const uint8_t kind = in.Byte();
    kytyp::PickAnswer a;
    if (kind == 0 || kind == 1 || kind == 8 || kind == 9) {
      if (!in.Has(6))
        break;
      const bool move = kind == 0 || kind == 8;
      a.kind = move ? kytyp::PickAnswer::Move : kind == 1 ? kytyp::PickAnswer::Point : kytyp::PickAnswer::Object;
      a.point = in.Point();
      if (kind >= 8)
        a.object = host.fitting;
      if (move)
        ++moves;
    } else if (kind == 2) {
      if (!in.Has(12))
        break;
      a.point = in.Point();
      a.geometryType = KYRGEOM_FACE;
      const KyGePoint3d n = in.Point();
      a.normal.set(n.x, n.y, n.z);
    } else if (kind == 3) {
      if (!in.Has(12))
        break;
      a.geometryType = KYRGEOM_LINE;
      a.lineStart = in.Point();
      a.lineEnd = in.Point();
      a.point = a.lineStart;
    } else if (kind == 4) {
      if (!in.Has(19))
        break;
      a.geometryType = in.Byte() % 2 ? KYRGEOM_CONE : KYRGEOM_CYLINDER;
      a.point = in.Point();
      a.axisPoint = in.Point();
      const KyGePoint3d d = in.Point();
      a.axisDirection.set(d.x, d.y, d.z);
    } else if (kind == 5) {
      if (!in.Has(1))
        break;
      const uint8_t tool = in.Byte();
      script.tools.emplace_back((tool & 0x80) ? 0 : moves + 1, (tool & 0x7F) % 11);
      continue;
    } else {
      a.kind = kind == 6 ? kytyp::PickAnswer::Enter : kytyp::PickAnswer::Cancel;
    }
    kytyp::PushPick(a);
  }

  MObjPtr<IKyObject> pipe;
  gpKyObjManager->getObject(pipe, host.pipe);
  Check(pipe != nullptr);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  Check(tools->SetupCoordinateSystem() == S_OK && tools->ReadPipeParameters(0, 0, 0) == S_OK);
  gPipe3DCommand.tools = tools;
  const HRESULT hr = gPipe3DCommand.Run();
  Check(hr == 0 || hr == 1);
  Check(gPipe3DCommand.createDialog == nullptr && gPipe3DCommand.modifyDialog == nullptr);
  Check(!gPipe3DCommand.monitor);
  gPipe3DCommand.tools.Release();
  // Each input starts without a preview; the host objects also must not outlive the host's
  // own state at exit.
  Check(SUCCEEDED(gPipe3DCommand.ClearGraphics()));

  kywin::ClearAnswers();
  kytyp::ClearHostCalls();
  kytyp::TakeHostMessages();
  kytyp::TakePrompts();
  kywin::TakeLeftoverUi();
  return 0;
}

} // namespace fuzz_pipe3d_loop
