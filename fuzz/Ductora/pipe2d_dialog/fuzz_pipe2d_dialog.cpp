// The input is a count byte, that many steps of 8 bytes, then the extended data of a pipe
// (its path block). A step is a kind, a byte, and three little-endian 16-bit numbers:
//   0, 1  a text typed into the length or radius edit and Enter (the six bytes as characters:
//         the printable ones, the vertical tab and the form feed)
//   2     a segment number typed (the byte's digit, or with its bit 7 the six bytes as the text)
//   3     a tool of the bars (the byte picks next, previous, vertical, horizontal, undo)
//   4     a picked line for mode 2 or 3 (the byte's bit 0): start (a, b), end (a + c, b)
//   5     parallel at a signed distance a / 4 to the line (0, 0)-(0, 100)
//   6     "Fix ending of segment" on or off (bit 0)
//   7     Enter outside the number edits (the edit written back)
// A path of an even row count that the dialog opens on has its bends where they belong
// (bulges only on odd rows before the last), and keeps them there after each step. After each step the plan
// path is as it was or the rows the step wrote are sound (an even count, finite points, bends
// only on odd rows, each with a radius); a written block is sound for the manager and loads
// again; Escape at the end puts back the bytes the pipe opened with. A path a step stored
// passes the store's test of the whole shape, and from a path that passes it every step leaves a
// plan path that passes it too: the dialog's edits make nothing the store would refuse. A length
// or radius that Enter takes without a box is applied as typed, and a segment number typed is
// read as a whole or named in a box. No stored bend is tighter than half the pipe's Dn (the
// store's test of the whole).

#include "../pipe_edit/FuzzPipe.h"
#include "PipeSettings.h"
#include "../FuzzShape.h"
#include "Commands/kyrCmd4Acad_Pipe.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/Pipe2DModifyDialog.h"
#include "resource.h"

#include <KyTypHost.h>
#include <kywin/testing.h>
#include <KyrTolerance.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipe2d_dialog {

namespace {

using namespace fuzzpipe;

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(0x1000);
    HostKind = 1;
    HostSubtype = 0x1000;
    ModuleInstance = GetModuleHandleW(nullptr);
    kytyp::NewDocument(u"fuzz");
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, Pipe());
  }
  kyrWorkID pipe;
};

int Int16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

MObjPtr<CManipulationTools> Engine(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  Check(tools);
  tools->SetupCoordinateSystem();
  return tools;
}

std::vector<PathArcVertex> RowsOf(const CManipulationTools& t) {
  return std::vector<PathArcVertex>(t.m_sections.GetData(), t.m_sections.GetData() + t.m_sections.GetSize());
}

bool SameRows(const std::vector<PathArcVertex>& a, const std::vector<PathArcVertex>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(PathArcVertex)) != 0)
      return false;
  return true;
}

// The rows an edit wrote (those that differ from before) are sound: finite points, bends
// only on odd rows with a finite centre, bulge and a radius; the count stays even. Rows it
// left alone may keep whatever the stored block held in fields they do not use.
bool SoundPlan(const std::vector<PathArcVertex>& rows, const std::vector<PathArcVertex>& before) {
  if (rows.size() < 2 || rows.size() % 2 != 0)
    return false;
  for (size_t i = 0; i < rows.size(); ++i) {
    const PathArcVertex& r = rows[i];
    if (i < before.size() && std::memcmp(&r, &before[i], sizeof r) == 0)
      continue;
    for (double v : {r.x, r.y, r.z})
      if (!std::isfinite(v))
        return false;
    // The engine takes a bulge within 1e-4 of 0 for none, and keeps the stored value there.
    const bool bend = !(std::fabs(r.bulge) <= 1e-4);
    if (!bend)
      continue;
    if (i % 2 == 0 || i + 1 == rows.size() || !std::isfinite(r.bulge) || !(r.radius > 0.0) || !std::isfinite(r.radius))
      return false;
    for (double v : {r.cx, r.cy, r.cz})
      if (!std::isfinite(v))
        return false;
  }
  return true;
}

// Every bend of a plan path of an even count begins on an odd row before the last. An odd
// count (plain corners) loads as stored, and the edits leave it alone (checked below). A block
// of versions 1 and 2 has no plan path: the dialog opens on it with none.
bool BendsOnTheirRows(const std::vector<PathArcVertex>& rows) {
  if (rows.empty() || rows.size() % 2 != 0)
    return true;
  if (rows.size() < 2)
    return false;
  for (size_t i = 0; i < rows.size(); ++i)
    if (!(std::fabs(rows[i].bulge) <= 1e-4) && (i % 2 == 0 || i + 1 == rows.size()))
      return false;
  return true;
}

// A written block is sound for the manager and loads again.
void CheckSaved(const kyrWorkID& id) {
  std::vector<BYTE> bytes = kytyp::HostObjectImage(id)->extData;
  IDuctoraExDataManager* manager = nullptr;
  CreateIExDataManager(&manager);
  Check(manager);
  BYTE* block = bytes.data();
  Check(!bytes.empty() && manager->SetExDataPtr(&block, -1, bytes.size()) == S_OK && manager->IsValid());
  manager->release();
  MObjPtr<CManipulationTools> again = Engine(id);
  Check(again->ReadPipeParameters(0, 0, 0) == S_OK);
  Check(again->LoadPath() == S_OK);
}

// The message boxes the host was asked to show so far.
size_t Boxes() {
  size_t count = 0;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    count += call.call == "IKyContext::showMessage" ? 1 : 0;
  return count;
}

class Dialog : public CPipe2DModifyDialog {
public:
  using CPipe2DModifyDialog::PreTranslateMessage;
};

void Press(Dialog& d, int control, WPARAM key) {
  const HWND target = ::GetDlgItem(d.GetSafeHwnd(), control);
  ::SetFocus(target);
  MSG msg{};
  msg.hwnd = target;
  msg.message = WM_KEYDOWN;
  msg.wParam = key;
  d.PreTranslateMessage(&msg);
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe2d_dialog, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  if (size < 1)
    return 0;
  const size_t steps = data[0] % 9;
  if (size < 1 + 8 * steps)
    return 0;
  const uint8_t* step = data + 1;
  const std::vector<BYTE> opening(data + 1 + 8 * steps, data + size);
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    image.extData = opening;
    image.connections.clear();
    image.part->origin[0] = image.part->origin[1] = image.part->origin[2] = 0;
    image.part->direction[0] = 1, image.part->direction[1] = 0, image.part->direction[2] = 0;
    image.part->normal[0] = 0, image.part->normal[1] = 1, image.part->normal[2] = 0;
  });
  MObjPtr<CManipulationTools> tools = Engine(host.pipe);
  if (tools->ReadPipeParameters(0, 0, 0) != S_OK)
    return 0;
  ModuleResourceScope resources;
  gPipe2DCommand.tools = tools;
  {
    Dialog dialog;
    gpPipe2DModifyDialog = &dialog;
    if (dialog.Initialize(tools->m_startDir, false, false) && dialog.Create(IDD_PIPE2D_MODIFY, nullptr)) {
      Check(BendsOnTheirRows(RowsOf(*tools)));
      const bool sound =
          tools->CheckWorldPath(KyrArray<PathVertex>(), tools->m_sections, tools->m_diameter).code == S_OK;
      for (size_t i = 0; i < steps; ++i, step += 8) {
        const fuzzshape::PathBlocks stored = fuzzshape::StoredPaths();
        const std::vector<PathArcVertex> before = RowsOf(*tools);
        const std::vector<BYTE> bytes = kytyp::HostObjectImage(host.pipe)->extData;
        const int a = Int16(step + 2), b = Int16(step + 4), c = Int16(step + 6);
        switch (step[0] % 8) {
        case 0:
        case 1: {
          std::u16string text;
          for (int k = 2; k < 8; ++k)
            if ((step[k] >= 0x20 && step[k] < 0x7F) || step[k] == 0x0B || step[k] == 0x0C)
              text += static_cast<char16_t>(step[k]);
          const int edit = step[0] % 8 == 0 ? IDC_P2D_LENGTH : IDC_P2D_RADIUS;
          const bool typing = ::IsWindowEnabled(::GetDlgItem(dialog.GetSafeHwnd(), edit)) != FALSE;
          const size_t boxes = Boxes();
          ::SetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), edit), text.c_str());
          Press(dialog, edit, VK_RETURN);
          // A value Enter takes without a box is applied as typed: the straight is as long as
          // typed, the bend's inner radius as typed (one the dialog raises or drops says so).
          const int s = dialog.m_segment;
          if (typing && Boxes() == boxes && s + 1 < tools->m_sections.GetSize()) {
            double typed = 0.0;
            Check(ReadTypedNumber(text.c_str(), typed));
            const PathArcVertex& r = tools->m_sections[s];
            const PathArcVertex& next = tools->m_sections[s + 1];
            const double now =
                edit == IDC_P2D_LENGTH ? std::hypot(next.x - r.x, next.y - r.y) : r.radius - tools->m_diameter / 2.0;
            Check(std::fabs(now - typed) <= std::fmax(1e-4, 1e-9 * std::fabs(typed)));
          }
          break;
        }
        case 2: {
          // Bit 7 of the byte: the six bytes as the text typed (as for a length), else a digit.
          std::u16string number = std::u16string(1, static_cast<char16_t>(u'0' + step[1] % 10));
          if (step[1] & 0x80) {
            number.clear();
            for (int k = 2; k < 8; ++k)
              if (step[k] >= 0x20 && step[k] < 0x7F)
                number += static_cast<char16_t>(step[k]);
          }
          const int shown = dialog.m_segment;
          const size_t boxes = Boxes();
          WCHAR held[64] = {};
          ::GetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), IDC_P2D_NUMBER), held, 64);
          ::SetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), IDC_P2D_NUMBER), number.c_str());
          // The text the box held already is no new text.
          if (std::u16string(held) == number)
            break;
          // The number typed is read as a whole: digits only give that segment (past the last,
          // segment 0, said in a box); any other text is named and the segment shown stays.
          bool digits = !number.empty();
          long long value = 0;
          for (char16_t ch : number) {
            digits = digits && ch >= u'0' && ch <= u'9';
            if (digits && value < 1000000000)
              value = value * 10 + (ch - u'0');
          }
          const int last = tools->m_sections.GetSize() - 2;
          if (!digits) {
            Check(dialog.m_segment == shown && Boxes() > boxes);
          } else {
            Check(dialog.m_segment == (value > last ? 0 : static_cast<int>(value)));
            Check((value > last) == (Boxes() > boxes));
          }
          break;
        }
        case 3: {
          static const int kTools[] = {ID_P2D_NEXT, ID_P2D_PREVIOUS, ID_P2D_VERTICAL, ID_P2D_HORIZONTAL, ID_P2D_UNDO};
          dialog.SendMessage(WM_COMMAND, MAKEWPARAM(kTools[step[1] % 5], 0), 0);
          break;
        }
        case 4:
          dialog.m_alignMode = 2 + (step[1] & 1);
          dialog.m_alignLineStart = KyGePoint3d(a, b, 0);
          dialog.m_alignLineEnd = KyGePoint3d(a + c, b + 1, 0);
          dialog.SaveVertices(&dialog.m_backup);
          if (dialog.RebuildSegment() != 0)
            dialog.RestoreVertices(nullptr, &dialog.m_backup);
          break;
        case 5:
          dialog.m_alignLineStart = KyGePoint3d(0, 0, 0);
          dialog.m_alignLineEnd = KyGePoint3d(0, 100, 0);
          dialog.SaveVertices(&dialog.m_backup);
          gPipe2DCommand.ApplyAlignmentDistance(a / 4.0, nullptr);
          break;
        case 6:
          dialog.SendMessage(WM_COMMAND, MAKEWPARAM((step[1] & 1) ? IDC_P2D_FIX_END : IDC_P2D_FIX_BEGIN, BN_CLICKED),
                             0);
          break;
        default:
          Press(dialog, IDC_P2D_NUMBER, VK_RETURN);
          if (kytyp::HostObjectImage(host.pipe)->extData != bytes)
            CheckSaved(host.pipe);
          break;
        }
        const std::vector<PathArcVertex> after = RowsOf(*tools);
        Check(SameRows(before, after) || SoundPlan(after, before));
        Check(BendsOnTheirRows(after));
        fuzzshape::RequireSoundNewPaths(stored);
        Check(!sound ||
              tools->CheckWorldPath(KyrArray<PathVertex>(), tools->m_sections, tools->m_diameter).code == S_OK);
      }
      // Escape: the path and the bytes the pipe opened with.
      const std::vector<PathArcVertex> initial(dialog.m_initialBackup.GetData(),
                                               dialog.m_initialBackup.GetData() + dialog.m_initialBackup.GetSize());
      Press(dialog, IDC_P2D_NUMBER, VK_ESCAPE);
      Check(kytyp::HostObjectImage(host.pipe)->extData == opening);
      Check(SameRows(RowsOf(*tools), initial));
      dialog.DestroyWindow();
    }
    gpPipe2DModifyDialog = nullptr;
  }
  gPipe2DCommand.tools.Release();
  // What the layer and the host record of a run is not needed by the next one.
  kytyp::ClearHostCalls();
  kywin::ClearUiLog();
  kywin::ClearDebugOutput();
  kywin::ClearMessageBoxLog();
  kywin::ClearAnswers();
  return 0;
}

} // namespace fuzz_pipe2d_dialog
