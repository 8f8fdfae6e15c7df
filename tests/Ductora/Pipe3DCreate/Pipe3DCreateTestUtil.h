// The fixture of the 3D pipe creation dialog tests: the 3D modelling host (native version
// 0x0B000000, so new paths are of version 4), the pipe of the examples (internal cone Dn
// 20, wall 2: Lmin 40, inner minimum 40, bend axis radius 50) from (0,0,0) along +X, the
// command's preview in the document's 3D view, and the dialog on the pipe's engine.
#pragma once

#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "PipeToolsTestUtil.h"
#include "UniCreatePipe3DDialog/UniCreatePipe3DDialog.h"
#include "resource.h"

#include <KyTypHostParts.h>

#include <string>
#include <vector>

namespace p3ctest {

using namespace pipetest;

// The dialog with its protected handlers in reach.
class TestCreateDialog : public CUniCreatePipe3DDlg {
public:
  using CUniCreatePipe3DDlg::CUniCreatePipe3DDlg;
  using CUniCreatePipe3DDlg::OnCommand;
};

struct RowOf {
  double x, y, z, r;
};

class Create3DHost : public PipeHost {
protected:
  void SetUp() override {
    PipeHost::SetUp();
    Host(1, 8192);
    HostKind = 1;
    HostSubtype = 8192;
    kytyp::SetNativeVersion(0x0B000000);
    kytyp::NewDocument(u"model");
    saved = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
    resources = new ModuleResourceScope;
  }
  void TearDown() override {
    Close();
    gPipe3DCommand.ClearGraphics();
    gPipe3DCommand.tools.Release();
    gPipe3DCommand.compass.visible = 0;
    gPipe3DCommand.finish = gPipe3DCommand.restart = gPipe3DCommand.axisRetry = gPipe3DCommand.distanceOrAlign = 0;
    gPipe3DCommand.pickMode = 1;
    delete resources;
    ModuleInstance = saved;
    tools.Release();
    HostKind = 0;
    HostSubtype = 0;
    PipeHost::TearDown();
  }
  void Close() {
    if (dialog) {
      if (dialog->GetSafeHwnd())
        dialog->CWnd::DestroyWindow();
      delete dialog;
      dialog = nullptr;
    }
  }

  // The pipe (a new one unless a setup step gave it a path or links), its engine, the
  // command's preview and the dialog, opened as the command opens it.
  kyrWorkID NewPipe() {
    id = AddPart(InternalConePipe(20, 2));
    Place(id, {}, {1, 0, 0}, {0, 1, 0});
    return id;
  }
  void Open() {
    if (kyrIsNullWorkID(id))
      NewPipe();
    tools = Ready(id);
    gPipe3DCommand.tools = tools;
    ASSERT_EQ(gPipe3DCommand.PrepareGraphics(), S_OK);
    dialog = new TestCreateDialog(tools, nullptr);
    ASSERT_TRUE(dialog->CreateWindowOver(nullptr));
    dialog->Initialize(tools->m_startDir, tools->m_startPoint);
    kytyp::ClearHostCalls();
  }

  // ---- The user ----
  void Move(double x, double y, double z) { dialog->OnPickInput(KyGePoint3d(x, y, z), KyGeVector3d(0, 0, -1)); }
  // A pick as the command makes it: the cursor moves there, then the point is added (in the
  // plane modes corner and point in one go).
  bool Pick(double x, double y, double z) {
    Move(x, y, z);
    if (dialog->PlaneMode()) {
      dialog->PopLastRow();
      bool added = dialog->AddPoint();
      if (added) {
        dialog->ReplaceLastRow();
        added = dialog->AddPoint();
      }
      dialog->PushKeptRow();
      return added;
    }
    return dialog->AddPoint();
  }
  // A button of a bar: a check button changes its state first, as a click does.
  void Click(int command) {
    HWND bar = dialog->BarOf(command);
    ASSERT_NE(bar, nullptr) << command;
    ASSERT_TRUE(ToolEnabled(command)) << command;
    TBBUTTON b{};
    for (int i = 0; GetToolbarButtonByIndex(bar, i, &b); ++i)
      if (b.idCommand == command && (b.fsStyle & TBSTYLE_CHECK))
        SetToolbarButtonChecked(bar, command,
                                (b.fsStyle & TBSTYLE_GROUP) ? true : !IsToolbarButtonChecked(bar, command));
    Command(command);
  }
  void Command(int command, int code = 0) { dialog->OnCommand(MAKEWPARAM(command, code), 0); }
  bool ToolEnabled(int command) const {
    HWND bar = dialog->BarOf(command);
    return bar && (::SendMessageW(bar, TB_GETSTATE, static_cast<WPARAM>(command), 0) & TBSTATE_ENABLED) != 0;
  }
  bool ToolChecked(int command) const { return dialog->Checked(command); }
  std::u16string TextOf(int control) const {
    WCHAR buffer[130] = {};
    ::GetWindowTextW(::GetDlgItem(dialog->GetSafeHwnd(), control), buffer, 129);
    return buffer;
  }
  std::string Narrow(int control) const {
    const std::u16string t = TextOf(control);
    return std::string(t.begin(), t.end());
  }
  bool Enabled(int control) const { return ::IsWindowEnabled(::GetDlgItem(dialog->GetSafeHwnd(), control)) != FALSE; }
  void SetText(int control, const char16_t* text) {
    ::SetWindowTextW(::GetDlgItem(dialog->GetSafeHwnd(), control), text);
  }

  // The messages shown since the last clear, without the host's quotes.
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessage") {
        std::string t(call.args.at(0).begin(), call.args.at(0).end());
        if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
          t = t.substr(1, t.size() - 2);
        texts.push_back(t);
      }
    kytyp::ClearHostCalls();
    return texts;
  }

  void ExpectRows(const std::vector<RowOf>& want, double tol = 1e-6) const {
    ASSERT_EQ(dialog->m_rowCount, static_cast<int>(want.size()));
    ASSERT_EQ(tools->m_rows.GetSize(), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const PathRow& r = tools->m_rows[static_cast<int>(i)];
      EXPECT_NEAR(r.x, want[i].x, tol);
      EXPECT_NEAR(r.y, want[i].y, tol);
      EXPECT_NEAR(r.z, want[i].z, tol);
      EXPECT_NEAR(r.radius, want[i].r, tol);
    }
  }

  HINSTANCE saved = nullptr;
  ModuleResourceScope* resources = nullptr;
  kyrWorkID id;
  MObjPtr<CManipulationTools> tools;
  TestCreateDialog* dialog = nullptr;
};

} // namespace p3ctest
