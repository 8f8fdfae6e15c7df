// The input is a sequence of steps of 8 bytes on path Q of dialog 1000 ((0,0,0); (300,0,0) r 50
// link 1; (300,300,0) r 50 link 2; (600,300,0) r 50 link 5; (600,300,300)). A step is a kind,
// a row byte, a column byte and five bytes:
//   0  the five bytes typed as a cell's text (as characters) into the row and column, Enter
//   1  Insert on the row (from 1, as the context menu offers it)
//   2  Delete on the row (1 < row < n - 2, as the context menu offers it)
//   3  Set link, 4 Delete link on the row
// After each step the list's rows and the engine's points agree in number, every point is
// finite, and RowPoint ends for every row.

#include "../pipe_edit/FuzzPipe.h"
#include "PipeSettings.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "PathBlockWriter.h"
#include "Pipe2DDlg/Pipe3DModifyDialog.h"
#include "resource.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_path_list {

namespace {

using namespace fuzzpipe;

PathVertex V(double x, double y, double z, double r, int link) {
  PathVertex v;
  v.x = x, v.y = y, v.z = z, v.radius = r, v.ucsLink = link;
  return v;
}

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(8192);
    HostKind = 1;
    HostSubtype = 8192;
    ModuleInstance = GetModuleHandleW(nullptr);
    kytyp::NewDocument(u"fuzz");
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, Pipe());
    PathInput in;
    in.diameter = 20;
    in.wall = 2;
    in.vertices = {V(0, 0, 0, 0, 0), V(300, 0, 0, 50, 1), V(300, 300, 0, 50, 2), V(600, 300, 0, 50, 5),
                   V(600, 300, 300, 0, 0)};
    IDuctoraExDataManager* manager = nullptr;
    CreateIExDataManager(&manager);
    Check(manager && WritePath(*manager, 4, in, q) == S_OK);
    manager->release();
  }
  kyrWorkID pipe;
  std::vector<BYTE> q;
};

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_path_list, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  if (size > 8 * 24)
    return 0;
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    image.extData = host.q;
    image.connections.clear();
    image.part->origin[0] = image.part->origin[1] = image.part->origin[2] = 0;
    image.part->direction[0] = 1, image.part->direction[1] = 0, image.part->direction[2] = 0;
    image.part->normal[0] = 0, image.part->normal[1] = 1, image.part->normal[2] = 0;
  });
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, host.pipe);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  tools->SetupCoordinateSystem();
  Check(tools->ReadPipeParameters(0, 0, 0) == S_OK);
  ModuleResourceScope resources;
  gPipe3DCommand.tools = tools;
  {
    CPipe3DModifyDlg dialog(nullptr, false);
    Check(dialog.Create(IDD_PIPE3D_MODIFY, nullptr) != FALSE);
    Check(dialog.Initialize(tools->m_startDir, tools->m_endDir, tools->m_startPoint, tools->m_endPoint));
    CPathListCtrl& list = *dialog.List();
    Check(list.RowCount() == 5 && tools->m_points.GetSize() == 5);
    for (size_t at = 0; at + 8 <= size; at += 8) {
      const uint8_t* step = data + at;
      const int n = list.RowCount();
      const int row = step[1] % (n + 2) - 1; // -1 and n as well: outside the list
      switch (step[0] % 5) {
      case 0: {
        std::u16string text;
        for (int i = 3; i < 8; ++i)
          text += static_cast<char16_t>(step[i]);
        list.ApplyCellEdit(text.c_str(), row, step[2] % 9 - 1, true);
        break;
      }
      case 1:
        list.m_editRow = row;
        list.m_editCol = step[2] % 7;
        if (row >= 1)
          list.OnInsertPoint();
        break;
      case 2:
        list.m_editRow = row;
        list.m_editCol = step[2] % 7;
        if (row > 1 && row < n - 2)
          list.OnDeletePoint();
        break;
      case 3:
      case 4:
        list.m_editRow = row;
        list.m_editCol = 1;
        if (row > 1 && row < n - 2) {
          if (step[0] % 5 == 3)
            list.OnSetLink();
          else
            list.OnDeleteLink();
        }
        break;
      default: break;
      }
      dialog.ShowPreview();
      Check(list.RowCount() == tools->m_rows.GetSize());
      Check(tools->m_points.GetSize() == tools->m_rows.GetSize());
      Check(list.GetItemCount() == list.RowCount());
      for (int i = 0; i < list.RowCount(); ++i) {
        Check(Finite(list.RowPoint(i)));
        Check(Finite(tools->m_points[i]));
      }
    }
    dialog.DestroyWindow();
  }
  gPipe3DCommand.tools.Release();
  // What the windows and the host recorded is kept for tests; a run of many inputs drops it.
  kywin::ClearAnswers();
  kywin::ClearUiLog();
  kywin::ClearMessageBoxLog();
  kywin::ClearDebugOutput();
  kytyp::ClearHostCalls();
  return 0;
}

} // namespace fuzz_path_list
