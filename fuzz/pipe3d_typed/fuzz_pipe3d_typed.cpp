// The input is what a user types into the 3D pipe creation dialog (1006) on a new pipe of the
// 3D modelling host (internal cone Dn 20 from (0,0,0) along +X). Byte 0 picks the starting
// path (the start, after (300,0,0), after an axis extension) and whether a face is picked
// for the distance input; byte 1 the input mode. Then, as often as the bytes last, the seven
// edits (dX, dY, dZ, length, angle, R, L: a length byte and up to 15 characters each) and
// Enter. No row may take a coordinate that is no finite number, and a refused entry
// changes nothing.

#include "Commands/PipeSettings.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "PipeTools/PipeTools.h"
#include "UniCreatePipe3DDialog/UniCreatePipe3DDialog.h"
#include "resource.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string>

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
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject,
                                {Text(u"strTheName", u"PipeWithInternalCone"), Text(u"strTheType", u"Pipe"),
                                 Text(u"strTheSubType", u"Standard"), Num(u"rDn", 20), Num(u"rW", 2),
                                 Xyz(u"pntEnd", KYRPARAM_POINT, 0, 0, 0), Xyz(u"vecEnd", KYRPARAM_VECTOR, 1, 0, 0)});
  }
  kyrWorkID pipe;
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Host host;
  if (size < 2)
    return 0;
  kywin::ClearAnswers();
  kytyp::EditHostObject(host.pipe, [](kytyp::EntityImage& image) { image.extData.clear(); });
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
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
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
