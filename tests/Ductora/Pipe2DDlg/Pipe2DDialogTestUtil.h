// The fixture of the 2D pipe dialog tests: a 2D drafting host, the pipe of the examples
// (internal cone Dn 20, wall 2: Lmin 40, inner minimum 40, bend axis radius 50) with a plan
// path of its own, and the dialog on its engine, with or without its window.
#pragma once

#include "Commands/kyrCmd4Acad_Pipe.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/Pipe2DModifyDialog.h"
#include "PipeToolsTestUtil.h"
#include "resource.h"

#include <cmath>
#include <string>
#include <vector>

namespace p2dtest {

using namespace pipetest;

inline constexpr double kT = 0.41421356237309503; // tan 22.5 degrees
inline constexpr double kS = 0.2360679774997897;  // sqrt 5 - 2
// A bend whose bulge a case does not fix (its centre is still checked).
inline constexpr double kAnyBulge = 99.0;

struct Plan {
  double x, y;
  double bulge = 0;
  double cx = 0, cy = 0;
};

inline PathArcVertex RowOf(const Plan& p) {
  PathArcVertex r;
  r.x = p.x, r.y = p.y;
  if (p.bulge != 0)
    r.radius = std::hypot(p.x - p.cx, p.y - p.cy), r.bulge = p.bulge, r.cx = p.cx, r.cy = p.cy;
  return r;
}

// F: one left bend of radius 50 between straights of 100 and 150.
inline std::vector<Plan> PlanF() { return {{0, 0}, {100, 0, kT, 100, 50}, {150, 50}, {150, 200}}; }
// S: a left bend and a right bend of 2 atan(1/2) each, joined by the straight (140,20)-(260,180).
inline std::vector<Plan> PlanS() {
  return {{0, 0}, {100, 0, kS, 100, 50}, {140, 20}, {260, 180, -kS, 300, 150}, {300, 200}, {400, 200}};
}

// The dialog with its protected handlers in reach.
class TestDialog : public CPipe2DModifyDialog {
public:
  using CPipe2DModifyDialog::CPipe2DModifyDialog;
  using CPipe2DModifyDialog::PreTranslateMessage;
};

class Pipe2DDialogHost : public PipeHost {
protected:
  void SetUp() override {
    PipeHost::SetUp();
    Host(1, 0x1000);
    HostKind = 1;
    HostSubtype = 0x1000;
    saved = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
    resources = new ModuleResourceScope;
  }
  void TearDown() override {
    if (dialog) {
      if (dialog->GetSafeHwnd())
        dialog->DestroyWindow();
      delete dialog;
      dialog = nullptr;
    }
    gpPipe2DModifyDialog = nullptr;
    gPipe2DCommand.tools.Release();
    delete resources;
    ModuleInstance = saved;
    tools.Release();
    HostKind = 0;
    HostSubtype = 0;
    PipeHost::TearDown();
  }

  // The pipe with the plan path, its engine ready, and the dialog on it (its window made
  // when asked).
  void Open(const std::vector<Plan>& plan, bool window = false) {
    id = AddPart(InternalConePipe(20, 2));
    Place(id, {}, {1, 0, 0}, {0, 1, 0});
    tools = Ready(id);
    for (const Plan& p : plan)
      tools->m_sections.Add(RowOf(p));
    gPipe2DCommand.tools = tools;
    dialog = new TestDialog(nullptr);
    gpPipe2DModifyDialog = dialog;
    if (window) {
      ASSERT_TRUE(dialog->Create(IDD_PIPE2D_MODIFY, nullptr));
    }
  }

  // The rows of the plan path now.
  std::vector<PathArcVertex> Rows() const {
    std::vector<PathArcVertex> rows;
    for (int i = 0; i < tools->m_sections.GetSize(); ++i)
      rows.push_back(tools->m_sections[i]);
    return rows;
  }

  static std::vector<std::u16string> Shown() {
    std::vector<std::u16string> texts;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessage")
        texts.push_back(call.args.at(0));
    return texts;
  }

  // ---- The window, as the user works it ----
  std::u16string TextOf(int control) const {
    WCHAR buffer[128] = {};
    ::GetWindowTextW(::GetDlgItem(dialog->GetSafeHwnd(), control), buffer, 128);
    return buffer;
  }
  bool Enabled(int control) const { return ::IsWindowEnabled(::GetDlgItem(dialog->GetSafeHwnd(), control)) != FALSE; }
  bool ToolEnabled(HWND bar, int command) const {
    return (::SendMessageW(bar, TB_GETSTATE, static_cast<WPARAM>(command), 0) & TBSTATE_ENABLED) != 0;
  }
  void SetText(int control, const char16_t* text) {
    ::SetWindowTextW(::GetDlgItem(dialog->GetSafeHwnd(), control), text);
  }
  // A key pressed with the focus on the control.
  BOOL Key(int control, WPARAM key) {
    const HWND target = ::GetDlgItem(dialog->GetSafeHwnd(), control);
    ::SetFocus(target);
    MSG msg{};
    msg.hwnd = target;
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    return dialog->PreTranslateMessage(&msg);
  }
  void Command(int command) { dialog->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0); }

  HINSTANCE saved = nullptr;
  ModuleResourceScope* resources = nullptr;
  kyrWorkID id;
  MObjPtr<CManipulationTools> tools;
  TestDialog* dialog = nullptr;
};

inline void ExpectRow(const PathArcVertex& got, const Plan& want, double tol = 1e-6) {
  const PathArcVertex r = got;
  const double x = r.x, y = r.y, bulge = r.bulge, cx = r.cx, cy = r.cy;
  EXPECT_NEAR(x, want.x, tol);
  EXPECT_NEAR(y, want.y, tol);
  if (want.bulge != kAnyBulge) {
    EXPECT_NEAR(bulge, want.bulge, tol);
  } else {
    EXPECT_NE(bulge, 0.0);
  }
  if (want.bulge != 0) {
    EXPECT_NEAR(cx, want.cx, tol);
    EXPECT_NEAR(cy, want.cy, tol);
  }
}

// Rows 1 to k of the path against the expected ones.
inline void ExpectRows(const std::vector<PathArcVertex>& got, const std::vector<Plan>& want, size_t first = 1,
                       double tol = 1e-6) {
  ASSERT_GE(got.size(), first + want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(first + i));
    ExpectRow(got[first + i], want[i], tol);
  }
}

} // namespace p2dtest
