// The input is what a user does in the 3D pipe creation dialog (1006) on a new pipe of the 3D
// modelling host (internal cone Dn 20 from (0,0,0) along +X). Each action is a kind byte and
// its payload: 0 a cursor move and 1 a pick (a point: three little-endian 16-bit numbers, a
// quarter each, and a view byte: its low two bits pick -Z, -Y, -X or (-1,-1,-1)), 2 a click
// on an axis button and 3 on a base-plane button (a byte picks the button), 4 a text typed
// into the radius edit (a length byte, then up to 12 characters), 5 "Delete last segment"
// with the answer (a byte: odd yes), 6 the compass button, 7 a point number typed (a byte).
// After every action the rows must be the fixed points, the corner row in the plane modes
// and the moving row, and the row count must match the engine's rows. OK at the end stores a
// path that passes the store's test of the whole shape, or none; never one the test refuses.

#include "PipeSettings.h"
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

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipe3d_create {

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

void Click(CUniCreatePipe3DDlg& d, int command) {
  HWND bar = d.BarOf(command);
  if (!bar || !(::SendMessageW(bar, TB_GETSTATE, static_cast<WPARAM>(command), 0) & TBSTATE_ENABLED))
    return; // a disabled button takes no click
  TBBUTTON b{};
  for (int i = 0; GetToolbarButtonByIndex(bar, i, &b); ++i)
    if (b.idCommand == command && (b.fsStyle & TBSTYLE_CHECK))
      SetToolbarButtonChecked(bar, command, (b.fsStyle & TBSTYLE_GROUP) ? true : !IsToolbarButtonChecked(bar, command));
  d.SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void CheckRows(const CUniCreatePipe3DDlg& d, const CManipulationTools& t) {
  Check(d.m_rowCount == t.m_rows.GetSize());
  Check(d.FixedCount() >= 1);
  Check(d.m_inputMode >= 0 && d.m_inputMode <= 6);
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe3d_create, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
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
    CheckRows(dialog, *tools);
    Reader in{data, size};
    while (in.Has(1)) {
      const uint8_t kind = in.Byte() % 8;
      if (kind <= 1) {
        if (!in.Has(7))
          break;
        const KyGePoint3d p = in.Point();
        static const KyGeVector3d kViews[4] = {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {-1, -1, -1}};
        dialog.OnPickInput(p, kViews[in.Byte() % 4]);
        if (kind == 1) {
          if (dialog.PlaneMode()) {
            dialog.PopLastRow();
            if (dialog.AddPoint()) {
              dialog.ReplaceLastRow();
              dialog.AddPoint();
            }
            dialog.PushKeptRow();
          } else {
            dialog.AddPoint();
          }
        }
      } else if (kind == 2 || kind == 3) {
        if (!in.Has(1))
          break;
        Click(dialog, (kind == 2 ? ID_P3C_AXIS_X : ID_P3C_PLANE_XY) + in.Byte() % 3);
      } else if (kind == 4) {
        if (!in.Has(1))
          break;
        size_t n = in.Byte() % 13;
        std::u16string text;
        while (n-- > 0 && in.Has(1))
          text += static_cast<char16_t>(in.Byte());
        ::SetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), IDC_P3C_RADIUS), text.c_str());
      } else if (kind == 5) {
        if (!in.Has(1))
          break;
        kywin::PushAnswer(kywin::AnswerKind::MessageBox, in.Byte() % 2 ? IDYES : IDNO);
        Click(dialog, ID_P3C_DELETE_LAST);
        kywin::ClearAnswers();
      } else if (kind == 6) {
        Click(dialog, ID_P3C_COMPASS);
      } else {
        if (!in.Has(1))
          break;
        const std::u16string number = std::u16string(1, static_cast<char16_t>(u'0' + in.Byte() % 10));
        ::SetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), IDC_P3C_POINT_NUMBER), number.c_str());
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_P3C_POINT_NUMBER, EN_CHANGE), 0);
      }
      CheckRows(dialog, *tools);
      Check(std::isfinite(tools->m_axisLength));
    }
    const fuzzshape::PathBlocks stored = fuzzshape::StoredPaths();
    kytyp::ClearHostCalls();
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Check(tools->m_dialogResult == 1 || tools->m_dialogResult == 2);
    // OK stores a path that passes the store's test of the whole shape, and the store never
    // refuses what the user's picks made by it.
    fuzzshape::RequireSoundNewPaths(stored);
    Check(!fuzzshape::ShapeRefusalShown());
    dialog.CWnd::DestroyWindow();
  }
  gPipe3DCommand.tools.Release();
  Check(SUCCEEDED(gPipe3DCommand.ClearGraphics()));
  gPipe3DCommand.finish = gPipe3DCommand.restart = gPipe3DCommand.axisRetry = 0;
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

} // namespace fuzz_pipe3d_create
