// The input is what a user types into the 3D pipe creation dialog (1006) on a new pipe of the
// 3D modelling host (internal cone Dn 20 from (0,0,0) along +X). Byte 0 picks the starting
// path (the start, after (300,0,0), after an axis extension) and whether a face is picked
// for the distance input; byte 1 the input mode. Then, as often as the bytes last, the seven
// edits (dX, dY, dZ, length, angle, R, L: a length byte and up to 15 characters each) and
// Enter. No row may take a coordinate that is no finite number, and a refused entry
// changes nothing. With bit 5 of byte 0 set, the last eight bytes are a connection tried
// after the typed points: the object (a fitting with or without working point, pipe W to
// join, an angle fitting), the port (coordinates x 10, direction) and flags (start linked,
// port diameter 25, version-2 path). A refused connection changes nothing; a taken one
// finishes the dialog on finite rows. Every path the connection and OK store passes the store's
// test of the whole shape, and the store never refuses by it what the typed entries made.

#include "PipeSettings.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "PipeTools/PipeTools.h"
#include "UniCreatePipe3DDialog/UniCreatePipe3DDialog.h"
#include "resource.h"

#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipe3d_typed {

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
    SetResourceHandle(ModuleInstance);
    HostKind = 1;
    HostSubtype = 8192;
    kytyp::SetHostKind(1);
    kytyp::SetHostType(8192);
    InitPipeSettings();
    kytyp::NewDocument(u"fuzz");
    pipe = AddPipe();
    fitting = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject,
                                   {Text(u"strTheType", u"Pipe2Pipe"), Text(u"strTheName", u"X"),
                                    Text(u"strTheSubType", u"S"), Num(u"rDtr1", 20)});
    valve = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {Text(u"strTheType", u"Valve")});
  }
  static kyrWorkID AddPipe() {
    return kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject,
                                {Text(u"strTheName", u"PipeWithInternalCone"), Text(u"strTheType", u"Pipe"),
                                 Text(u"strTheSubType", u"Standard"), Num(u"rDn", 20), Num(u"rW", 2),
                                 Xyz(u"pntEnd", KYRPARAM_POINT, 0, 0, 0), Xyz(u"vecEnd", KYRPARAM_VECTOR, 1, 0, 0)});
  }
  // Pipe W: (900,600,0); (900,300,0) r 50; (600,300,0), its start linked to the valve.
  kyrWorkID AddOtherPipe() {
    const kyrWorkID w = AddPipe();
    IDuctoraExDataManager* manager = nullptr;
    Check(SUCCEEDED(CreateIExDataManager(&manager)) && manager);
    const double rows[3][4] = {{900, 600, 0, 0}, {900, 300, 0, 50}, {600, 300, 0, 0}};
    int size = 0;
    Check(SUCCEEDED(manager->GetBlockSize(4, 3, &size)));
    std::vector<BYTE> block(static_cast<size_t>(size), 0);
    BYTE* bytes = block.data();
    Check(SUCCEEDED(manager->SetExDataPtr(&bytes, 4, block.size())) && SUCCEEDED(manager->SetVersion(4)) &&
          SUCCEEDED(manager->SetEndCode(1, 1)) && SUCCEEDED(manager->SetEndCode(2, 1)) &&
          SUCCEEDED(manager->SetCount(3)) && SUCCEEDED(manager->SetDiameter(20)) &&
          SUCCEEDED(manager->SetWallThickness(2)));
    for (UINT i = 0; i < 3; ++i) {
      PathVertex v;
      v.x = rows[i][0], v.y = rows[i][1], v.z = rows[i][2], v.radius = rows[i][3];
      Check(SUCCEEDED(manager->SetVertex(i, v)));
    }
    Check(SUCCEEDED(manager->UpdateSize()));
    manager->release();
    kytyp::EditHostObject(w, [&](kytyp::EntityImage& image) {
      image.extData = block;
      image.connections = {valve};
      if (image.part) {
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
        std::copy(x, x + 3, image.part->direction);
        std::copy(y, y + 3, image.part->normal);
      }
    });
    return w;
  }
  kyrWorkID pipe, fitting, valve;
};

void SetMode(CUniCreatePipe3DDlg& d, int mode) {
  static const bool kAxes[7][3] = {{false, false, false}, {true, false, false}, {false, true, false},
                                   {false, false, true},  {true, true, false},  {true, false, true},
                                   {false, true, true}};
  d.LockStartTools(false);
  const int ids[3] = {ID_P3C_AXIS_X, ID_P3C_AXIS_Y, ID_P3C_AXIS_Z};
  for (int i = 0; i < 3; ++i)
    SetToolbarButtonChecked(d.BarOf(ids[i]), ids[i], kAxes[mode][i]);
  d.UpdateInputMode();
}

bool FiniteRows(const CManipulationTools& t) {
  for (int i = 0; i < t.m_rows.GetSize(); ++i)
    if (!std::isfinite(t.m_rows[i].x) || !std::isfinite(t.m_rows[i].y) || !std::isfinite(t.m_rows[i].z) ||
        !std::isfinite(t.m_rows[i].radius))
      return false;
  return true;
}

bool SameRows(const KyrArray<PathRow>& a, const KyrArray<PathRow>& b) {
  if (a.GetSize() != b.GetSize())
    return false;
  for (int i = 0; i < a.GetSize(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z || a[i].radius != b[i].radius)
      return false;
  return true;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe3d_typed, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  if (size < 2)
    return 0;
  kywin::ClearAnswers();
  kytyp::EditHostObject(host.pipe, [](kytyp::EntityImage& image) {
    image.extData.clear();
    image.connections.clear();
  });
  // The connection tried at the end, from the last eight bytes.
  const bool connect = (data[0] & 0x20) != 0 && size >= 10;
  const uint8_t* port = connect ? data + size - 8 : nullptr;
  if (connect)
    size -= 8;
  MObjPtr<IKyObject> pipe;
  gpKyObjManager->getObject(pipe, host.pipe);
  Check(pipe != nullptr);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  Check(tools->SetupCoordinateSystem() == S_OK && tools->ReadPipeParameters(0, 0, 0) == S_OK);
  gPipe3DCommand.tools = tools;
  Check(gPipe3DCommand.PrepareGraphics() == S_OK);
  {
    CUniCreatePipe3DDlg dialog(tools, nullptr);
    Check(dialog.CreateWindowOver(nullptr));
    dialog.Initialize(tools->m_startDir, tools->m_startPoint);
    // The fixture: 0 the start, 1 after (300,0,0), 2 after an axis extension; a face for
    // the distance input when bit 2 is set.
    const uint8_t fixture = data[0];
    if (fixture % 4 >= 1) {
      dialog.OnPickInput(KyGePoint3d(300, 0, 0), KyGeVector3d(0, 0, -1));
      dialog.AddPoint();
    }
    if (fixture % 4 >= 2)
      dialog.ExtendAlongAxis(KyGeVector3d(0, 1, 0), KyGePoint3d(600, 300, 0));
    if (fixture & 4) {
      gPipe3DCommand.plane = KyGePlane(KyGePoint3d(200, 0, 0), KyGeVector3d(-1, (fixture >> 3) % 4 * 0.5, 0));
      gPipe3DCommand.distanceOrAlign = 1;
      dialog.EnableCoordinateEdits(false);
    }
    SetMode(dialog, data[1] % 7);
    static const int kEdits[7] = {IDC_P3C_DX,    IDC_P3C_DY,     IDC_P3C_DZ,      IDC_P3C_LENGTH,
                                  IDC_P3C_ANGLE, IDC_P3C_RADIUS, IDC_P3C_DISTANCE};
    size_t at = 2;
    while (at < size) {
      for (int e = 0; e < 7 && at < size; ++e) {
        size_t n = data[at++] % 16;
        std::u16string text;
        while (n-- > 0 && at < size)
          text += static_cast<char16_t>(data[at++]);
        ::SetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), kEdits[e]), text.c_str());
      }
      const KyrArray<PathRow> before(tools->m_rows);
      const int count = dialog.m_rowCount;
      const KyGePoint3d point = dialog.m_curPoint;
      const bool extending = dialog.m_extendLast != 0;
      dialog.InsertPoint();
      Check(dialog.m_rowCount == tools->m_rows.GetSize());
      Check(FiniteRows(*tools));
      // A refused entry leaves rows and the current point as they were.
      if (!extending && dialog.m_rowCount == count) {
        Check(SameRows(before, tools->m_rows));
        Check(point.x == dialog.m_curPoint.x && point.y == dialog.m_curPoint.y && point.z == dialog.m_curPoint.z);
      }
    }
    if (port) {
      const int kind = port[0] % 4;
      kyrWorkID other;
      tools->m_fitType = kind == 2 ? u"Pipe" : kind == 3 ? u"2Angle" : u"Pipe2Pipe";
      tools->m_fitName = kind == 2 ? u"PipeWithInternalCone" : u"X";
      tools->m_endLink = host.fitting;
      if (kind == 2)
        tools->m_endLink = other = host.AddOtherPipe();
      tools->m_portIndex = kind == 1 ? 0 : 1;
      tools->m_portPoint = KyGePoint3d(static_cast<int8_t>(port[1]) * 10.0, static_cast<int8_t>(port[2]) * 10.0,
                                       static_cast<int8_t>(port[3]) * 10.0);
      tools->m_portDir =
          KyGeVector3d(static_cast<int8_t>(port[4]), static_cast<int8_t>(port[5]), static_cast<int8_t>(port[6]));
      tools->m_portDiameter = port[7] & 2 ? 25 : 20;
      tools->m_startLink = port[7] & 1 ? host.valve : kyrWorkID();
      if (port[7] & 4)
        tools->m_version = 2;
      const KyrArray<PathRow> before(tools->m_rows);
      const int count = dialog.m_rowCount;
      const KyGePoint3d point = dialog.m_curPoint;
      const fuzzshape::PathBlocks stored = fuzzshape::StoredPaths();
      kytyp::ClearHostCalls();
      const int result = dialog.ConnectToFitting();
      fuzzshape::RequireSoundNewPaths(stored);
      Check(!fuzzshape::ShapeRefusalShown());
      Check(dialog.m_rowCount == tools->m_rows.GetSize());
      Check(FiniteRows(*tools));
      if (result == 0) {
        Check(gPipe3DCommand.finish == 1 && tools->m_dialogResult == 1);
      } else {
        Check(dialog.m_rowCount == count && SameRows(before, tools->m_rows));
        Check(point.x == dialog.m_curPoint.x && point.y == dialog.m_curPoint.y && point.z == dialog.m_curPoint.z);
      }
      // The joined pipe goes with a taken connection, else it stays and is cleared here.
      if (kind == 2) {
        Check((result == 0) != kytyp::HostObjectImage(other).has_value());
        if (result != 0)
          gpKyObjManager->eraseObjectById(other);
      }
    }
    const fuzzshape::PathBlocks stored = fuzzshape::StoredPaths();
    kytyp::ClearHostCalls();
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    fuzzshape::RequireSoundNewPaths(stored);
    Check(!fuzzshape::ShapeRefusalShown());
    dialog.CWnd::DestroyWindow();
  }
  gPipe3DCommand.tools.Release();
  Check(SUCCEEDED(gPipe3DCommand.ClearGraphics()));
  gPipe3DCommand.finish = gPipe3DCommand.restart = gPipe3DCommand.axisRetry = gPipe3DCommand.distanceOrAlign = 0;
  gPipe3DCommand.pickMode = 1;
  kywin::ClearAnswers();
  kytyp::ClearHostCalls();
  kytyp::TakeHostMessages();
  kytyp::TakePrompts();
  kywin::TakeLeftoverUi();
  kywin::ClearUiLog();
  kywin::ClearDebugOutput();
  kywin::ClearMessageBoxLog();
  return 0;
}

} // namespace fuzz_pipe3d_typed
