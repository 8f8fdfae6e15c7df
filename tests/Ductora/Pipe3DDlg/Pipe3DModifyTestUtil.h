// The fixture of the 3D pipe edit dialog tests: the 3D modelling host (type 8192), the pipe
// of the examples (internal cone Dn 20, wall 2: Lmin 40, inner minimum 40, bend axis radius
// 50) placed at the origin along +X, and the dialog with its window on the pipe's engine.
// Path Q: (0,0,0); (300,0,0) r 50 link 1; (300,300,0) r 50 link 2; (600,300,0) r 50 link 5;
// (600,300,300); it starts along +X, so the edit axes are the world's.
#pragma once

#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/Pipe3DModifyDialog.h"
#include "PathBlockWriter.h"
#include "PipeToolsTestUtil.h"
#include "resource.h"

#include <string>
#include <vector>

namespace p3mtest {

using namespace pipetest;

struct QRow {
  double x, y, z, r;
  int link;
};

inline std::vector<QRow> PathQ() {
  return {{0, 0, 0, 0, 0}, {300, 0, 0, 50, 1}, {300, 300, 0, 50, 2}, {600, 300, 0, 50, 5}, {600, 300, 300, 0, 0}};
}

class Pipe3DModifyHost : public PipeHost {
protected:
  void SetUp() override {
    PipeHost::SetUp();
    Host(1, 8192);
    HostKind = 1;
    HostSubtype = 8192;
    saved = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
    resources = new ModuleResourceScope;
  }
  void TearDown() override {
    CloseDialog();
    gPipe3DCommand.tools.Release();
    gPipe3DCommand.finish = 0;
    delete resources;
    ModuleInstance = saved;
    tools.Release();
    HostKind = 0;
    HostSubtype = 0;
    PipeHost::TearDown();
  }

  void CloseDialog() {
    if (!dialog)
      return;
    if (dialog->GetSafeHwnd())
      dialog->DestroyWindow();
    delete dialog;
    dialog = nullptr;
  }

  // The pipe with a stored version-4 path (none when empty), its engine, and the dialog's
  // window on it, initialised; a dialog an earlier call opened goes first.
  bool Open(const std::vector<QRow>& path, int version = 4) {
    CloseDialog();
    id = AddPart(InternalConePipe(20, 2));
    Place(id, {}, {1, 0, 0}, {0, 1, 0});
    if (!path.empty()) {
      PathInput in;
      in.diameter = 20;
      in.wall = 2;
      for (const QRow& q : path)
        in.vertices.push_back(V(q.x, q.y, q.z, q.r, q.link));
      SetBytes(id, Block(version, in));
    }
    tools = Ready(id);
    gPipe3DCommand.tools = tools;
    dialog = new CPipe3DModifyDlg(nullptr, false);
    EXPECT_TRUE(dialog->Create(IDD_PIPE3D_MODIFY, nullptr));
    return dialog->Initialize(tools->m_startDir, tools->m_endDir, tools->m_startPoint, tools->m_endPoint);
  }

  CPathListCtrl& List() const { return *dialog->List(); }
  const PathRow& RowAt(int i) const { return tools->m_rows[i]; }
  int Rows() const { return tools->m_rows.GetSize(); }
  std::u16string Cell(int row, int column) const {
    return std::u16string(static_cast<const WCHAR*>(List().GetItemText(row, column)));
  }
  int Edit(int row, int column, const char16_t* text) { return List().ApplyCellEdit(text, row, column, true); }

  static std::vector<std::u16string> Shown() {
    std::vector<std::u16string> texts;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessage")
        texts.push_back(call.args.at(0));
    return texts;
  }
  std::u16string TextOf(int control) const {
    WCHAR buffer[128] = {};
    ::GetWindowTextW(::GetDlgItem(dialog->GetSafeHwnd(), control), buffer, 128);
    return buffer;
  }

  kyrWorkID id;
  MObjPtr<CManipulationTools> tools;
  CPipe3DModifyDlg* dialog = nullptr;
  HINSTANCE saved = nullptr;
  ModuleResourceScope* resources = nullptr;
};

} // namespace p3mtest
