// The part dialogs' window on the headless layer: the user's actions played while the dialog
// waits for the host's input (an input whose every call runs a step of the test), then what
// the grid, the preview, the hook, the tooltip and the run answer.
#include "DuctoraModule.h"
#include "RouteTools/AssembledBendDialog.h"
#include "RouteTools/PartDialogFrame.h"
#include "RouteTools/PartDialogWindow.h"
#include "RouteTools/TubeJointDialog.h"

#include <commctrl.h>

#include <CommonImageLists.h>
#include <KyPreviewView.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// D 57, s 3, R 85.5, Θ 90°, the radius limits 57 and maxR, the route's tube 57/3.
AssembledBendRecord Bend(int type, int sections, double maxRadius = 900) {
  AssembledBendRecord r;
  r.m_nValue = type;
  r.m_dValues[kBendD] = 57;
  r.m_dValues[kBendWall] = 3;
  r.m_dValues[kBendRadius] = 85.5;
  r.m_dValues[kBendAngle] = std::numbers::pi / 2;
  r.m_nSections = sections;
  SetBendLimit(r, kBendMinRadius, 57);
  SetBendLimit(r, kBendMaxRadius, maxRadius);
  SetBendLimit(r, kBendTubeDiameter, 57);
  SetBendLimit(r, kBendTubeWall, 3);
  return r;
}

// The host's input of a modeless run: each call runs the next step with the dialog open and
// answers what the step answers; after the last step it fails.
class StepInput final : public IKyInput {
public:
  using Step = std::function<HRESULT()>;
  explicit StepInput(std::vector<Step> steps) : m_steps(std::move(steps)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT getInput(const WCHAR*, DWORD, PickResult*, int, void*) override {
    const size_t at = m_calls++;
    if (at >= m_steps.size())
      return E_FAIL;
    const HRESULT hr = m_steps[at]();
    // A stopped input answers as the host does: cancelled.
    return m_stopped ? KYRINPUT_KIND_ESCAPE : hr;
  }
  HRESULT stopInput() override {
    m_stopped = true;
    return S_OK;
  }
  size_t m_calls = 0;
  bool m_stopped = false;

private:
  std::vector<Step> m_steps;
};

class PartWindow : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::Set3dSiteAvailable(true);
    saved = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
    scope = new ModuleResourceScope;
    parent = CreateWindowExW(0, u"STATIC", u"main", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                             nullptr);
    // The host's icon and the shared pictures live on: not the dialog's.
    gpKyContext->getIcon(101);
    GetCommonImageList16x16();
    before = kywin::Live();
  }
  void TearDown() override {
    DestroyWindow(parent);
    delete scope;
    ModuleInstance = saved;
  }

  static void Ui(const std::string& line) {
    const kywin::UiParse parsed = kywin::ParseUi(line);
    ASSERT_TRUE(parsed.action) << line << ": " << parsed.error;
    kywin::QueueUi(*parsed.action);
  }
  // Plays the lines at once (the dialog is open: a step of the input).
  static void Play(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      Ui(line);
    kywin::PumpUi();
  }
  static HWND Dialog() { return ActivePartDialogWindow(); }
  static HWND Grid() { return GetDlgItem(Dialog(), kPartGridId); }
  static std::u16string Cell(int index, int column) {
    WCHAR text[128] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(Grid(), LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
  }
  static int CountCalls(const std::string& name) {
    int n = 0;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      n += call.call == name;
    return n;
  }
  static bool Logged(const std::u16string& part) {
    for (const std::u16string& line : kywin::UiLog())
      if (line.find(part) != std::u16string::npos)
        return true;
    return false;
  }
  static HWND PreviewWindow() {
    HWND holder = GetDlgItem(Dialog(), kPartPreviewId);
    return holder ? GetDlgItem(holder, kPreviewViewWindowId) : nullptr;
  }

  HINSTANCE saved = nullptr;
  ModuleResourceScope* scope = nullptr;
  HWND parent = nullptr;
  kywin::LiveCounts before;
};

// The wall typed in the grid makes the sections too short; the radius rises and OK confirms.
TEST_F(PartWindow, BendWallEditedAndConfirmed) {
  AssembledBendDialog dialog;
  dialog.SetRecord(Bend(2, 2), true);
  IKyModelObject* model = nullptr;
  ASSERT_TRUE(SUCCEEDED(gp3dSite->getModelObject(&model)));
  ASSERT_TRUE(dialog.SetPlacement(model, KyGePoint3d(1000, 0, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(0, 1, 0)));
  StepInput input({[&] {
    EXPECT_FALSE(IsWindowEnabled(parent)); // disabled while the dialog runs
    EXPECT_EQ(kytyp::LivePreviewViewCount(), 1);
    EXPECT_EQ(kytyp::LiveModelPreviewEntityCount(), 6);
    HWND preview = PreviewWindow();
    WCHAR name[64] = {};
    GetClassNameW(preview, name, 64);
    EXPECT_EQ(std::u16string(name), u"KYR_GL_PREVIEW");
    // Rows: type, count, Θ, R, D, s, α1, φ1, φ2, α2, lengths 1 and 2, name.
    EXPECT_EQ(SendMessageW(Grid(), LVM_GETITEMCOUNT, 0, 0), 13);
    EXPECT_EQ(Cell(5, 1), u"Wall thickness");
    EXPECT_EQ(Cell(10, 3), u"30.5462");
    Play({"cell 1150/1291 5 3", "set 1150/1001 12", "key return"});
    EXPECT_EQ(Cell(5, 3), u"12");
    EXPECT_EQ(Cell(3, 3), u"95.6795");
    EXPECT_EQ(Cell(10, 3), u"36.0014");
    EXPECT_EQ(Cell(12, 3), u"Bend 57x12");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Dialog(), IDOK)));
    Play({"click 1150/1"});
    return S_OK;
  }});
  EXPECT_EQ(dialog.Run(parent, &input), 1); // OK stands although the stopped input says cancelled
  model->Release();
  EXPECT_TRUE(IsWindowEnabled(parent));
  EXPECT_NEAR(dialog.Record().m_dValues[kBendWall], 12, 1e-9);
  EXPECT_NEAR(dialog.Record().m_dValues[kBendRadius], 95.6795, 1e-4);
  // Nothing left alive: windows, pictures, timers, the hook, the preview and its entities.
  EXPECT_EQ(kywin::Live(), before);
  EXPECT_EQ(kytyp::LivePreviewViewCount(), 0);
  EXPECT_EQ(kytyp::LivePreviewWindowCount(), 0);
  EXPECT_EQ(kytyp::LiveModelPreviewEntityCount(), 0);
  EXPECT_EQ(ActivePartDialog(), nullptr);
}

// With no radius that makes the sections long enough, OK stays off and cannot be pressed.
TEST_F(PartWindow, InvalidBendCannotBeConfirmed) {
  AssembledBendDialog dialog;
  dialog.SetRecord(Bend(2, 2, 90), true);
  StepInput input({[&] {
                     Play({"cell 1150/1291 5 3", "set 1150/1001 12", "key return"});
                     EXPECT_EQ(Cell(3, 3), u"85.5");
                     EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Dialog(), IDOK)));
                     Play({"click 1150/1"});
                     EXPECT_TRUE(Logged(u"refused click 1150/1: disabled"));
                     return S_OK;
                   },
                   [&] { return S_OK; }});
  EXPECT_EQ(dialog.Run(parent, &input), 2); // the input ran out: Cancel
  EXPECT_EQ(input.m_calls, 3u);
}

// The modeless run ends as Cancel for both cancel kinds, a failed input and the window closed.
TEST_F(PartWindow, ModelessEndings) {
  struct Case {
    const char* name;
    HRESULT answer;
    bool close;
  };
  const Case cases[] = {{"escape", KYRINPUT_KIND_ESCAPE, false},
                        {"enter", KYRINPUT_KIND_ENTER, false},
                        {"failed", E_FAIL, false},
                        {"closed", S_OK, true}};
  for (const Case& c : cases) {
    TubeJointDialog dialog;
    TubeJointRecord r;
    r.m_nValue = 1;
    r.m_dValues[kJointTubeD] = 57;
    r.m_dValues[kJointTubeWall] = 3;
    dialog.SetRecord(r);
    StepInput input({[&] {
      if (c.close)
        Play({"close 1150/"});
      return c.answer;
    }});
    EXPECT_EQ(dialog.Run(parent, &input), 2) << c.name;
    EXPECT_TRUE(IsWindowEnabled(parent)) << c.name;
    EXPECT_EQ(kywin::Live(), before) << c.name;
  }
}

// Keys through the thread's hook while the dialog is open.
TEST_F(PartWindow, HookKeys) {
  AssembledBendDialog dialog;
  dialog.SetRecord(Bend(2, 2), true);
  StepInput input({[&] {
    // Home in the preview restores the saved view; in the grid it is passed on.
    Play({"click 1150/1291", "key home"});
    EXPECT_EQ(CountCalls("IKyPreviewView::setViewMatrix"), 0);
    EXPECT_NE(PreviewWindow(), nullptr);
    Play({"click 1150/59648", "key home"});
    EXPECT_EQ(CountCalls("IKyPreviewView::setViewMatrix"), 1);
    // Tab moves on from the preview.
    Play({"click 1150/59648"});
    EXPECT_EQ(GetFocus(), PreviewWindow());
    Play({"key tab"});
    EXPECT_NE(GetFocus(), PreviewWindow());
    // Esc in the edit box drops the text; Enter applies it.
    Play({"cell 1150/1291 4 3", "set 1150/1001 60", "key escape"});
    EXPECT_EQ(Cell(4, 3), u"57");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Grid(), kPartEditId)));
    Play({"cell 1150/1291 4 3", "set 1150/1001 60", "key return"});
    EXPECT_EQ(Cell(4, 3), u"60");
    // Text that is no number changes nothing.
    Play({"cell 1150/1291 4 3", "set 1150/1001 abc", "key return"});
    EXPECT_EQ(Cell(4, 3), u"60");
    // Help shows the bend's topic; the check button draws the images with the display flag.
    Play({"click 1150/tb:57670"});
    bool help = false;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      help = help || (call.call == "IKyContext::showHelp" && !call.args.empty() &&
                      call.args[0].find(u"KYR_HELP_ROUTE_ASM_BEND_DLG") != std::u16string::npos);
    EXPECT_TRUE(help);
    std::string lines;
    for (const std::string& line : kytyp::PreviewViewLines())
      lines += line + "\n";
    EXPECT_EQ(lines.find("flag 1"), std::string::npos);
    Play({"click 1150/tb:1744"});
    lines.clear();
    for (const std::string& line : kytyp::PreviewViewLines())
      lines += line + "\n";
    EXPECT_NE(lines.find("flag 1,"), std::string::npos) << lines;
    Play({"click 1150/2"});
    return S_OK;
  }});
  EXPECT_EQ(dialog.Run(parent, &input), 2);
  EXPECT_EQ(kywin::Live(), before);
}

// The type popup, the automatic switch and the tooltip with its timer.
TEST_F(PartWindow, PopupSwitchAndTooltip) {
  AssembledBendDialog dialog;
  dialog.SetRecord(Bend(2, 2), true);
  StepInput input({[&] {
    // The icon of R (row 3, column 2) fixes the radius.
    EXPECT_EQ(dialog.Record().m_nTrailing & kFixedRadius, 0);
    Play({"cell 1150/1291 3 2"});
    EXPECT_EQ(dialog.Record().m_nTrailing & kFixedRadius, kFixedRadius);
    // Trimming only: rows type, count, Θ, α1, α2.
    Play({"cell 1150/1291 0 3", "menu Trimming of tubes"});
    EXPECT_EQ(SendMessageW(Grid(), LVM_GETITEMCOUNT, 0, 0), 5);
    EXPECT_EQ(Cell(0, 3), u"Trimming of tubes");
    EXPECT_EQ(Cell(3, 3), u"45");
    // The icon column's tip starts the 50 ms timer 500 and stays while the cursor is away.
    RECT icon{};
    icon.top = 2;
    icon.left = LVIR_BOUNDS;
    SendMessageW(Grid(), LVM_GETSUBITEMRECT, 3, reinterpret_cast<LPARAM>(&icon));
    auto at = [&](int index, int column) {
      RECT cell{};
      cell.top = column;
      cell.left = LVIR_BOUNDS;
      SendMessageW(Grid(), LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
      return "move 1150/1291 " + std::to_string(cell.left + 3) + " " + std::to_string(cell.top + 3);
    };
    // The tip tracks while its timer runs (tracking on starts it, off kills it).
    auto tipShown = [&] { return kywin::Live().timers == before.timers + 1; };
    kywin::ClearUiLog();
    Play({at(3, 2)});
    EXPECT_TRUE(tipShown());
    EXPECT_TRUE(Logged(u"tooltip \"Enable/disable auto recalculation of parameter\""));
    Play({"move 1150/1 2 2", "wait 120"});
    EXPECT_TRUE(tipShown()); // opened for the icon column: it stays
    // A label wider than its narrowed column: the tip goes at the first tick with the cursor
    // away, and the timer with it.
    SendMessageW(Grid(), LVM_SETCOLUMNWIDTH, 1, 20);
    Play({at(2, 1)});
    EXPECT_TRUE(tipShown());
    EXPECT_TRUE(Logged(u"tooltip \"Overall bend angle\""));
    Play({"move 1150/1 2 2", "wait 120"});
    EXPECT_FALSE(tipShown());
    EXPECT_EQ(kywin::Live().timers, before.timers);
    Play({"click 1150/2"});
    return S_OK;
  }});
  EXPECT_EQ(dialog.Run(parent, &input), 2);
  EXPECT_EQ(kywin::Live(), before);
}

// Column widths at creation, the least width and a divider's double click; the least size.
TEST_F(PartWindow, ColumnsAndSize) {
  AssembledBendDialog dialog;
  dialog.SetRecord(Bend(2, 2), true);
  StepInput input({[&] {
    HWND grid = Grid();
    RECT client{};
    GetClientRect(grid, &client);
    const int ww = static_cast<int>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 0, 0));
    int parameter = 0, value = 0;
    ComputeColumnWidths(client.right, ww, parameter, value);
    EXPECT_EQ(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 1, 0), parameter);
    EXPECT_EQ(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 3, 0), value);
    Play({"divider 1150/1291 1 3"});
    EXPECT_EQ(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 1, 0), ww);
    // The widest label is "Assembled bend radius" or longer: the text's width plus 6.
    Play({"divider 1150/1291 1 auto"});
    int widest = 0;
    if (HDC dc = GetDC(grid)) {
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      for (int i = 0; i < SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0); ++i) {
        const std::u16string text = Cell(i, 1);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        widest = std::max<int>(widest, size.cx);
      }
      SelectObject(dc, old);
      ReleaseDC(grid, dc);
    }
    EXPECT_EQ(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 1, 0), widest + 6);
    RECT first{};
    GetWindowRect(Dialog(), &first);
    Play({"size 1150/ 100 100"});
    RECT now{};
    GetWindowRect(Dialog(), &now);
    EXPECT_EQ(now.right - now.left, first.right - first.left);
    EXPECT_EQ(now.bottom - now.top, first.bottom - first.top);
    Play({"size 1150/ 900 600"});
    GetWindowRect(Dialog(), &now);
    EXPECT_EQ(now.right - now.left, 900);
    RECT ok{};
    GetWindowRect(GetDlgItem(Dialog(), IDCANCEL), &ok);
    EXPECT_LT(now.right - ok.right, 20); // Cancel follows the right edge
    Play({"click 1150/2"});
    return S_OK;
  }});
  EXPECT_EQ(dialog.Run(parent, &input), 2);
}

// A preview the host cannot attach: the dialog runs without one.
TEST_F(PartWindow, FailedPreviewAttach) {
  kytyp::FailCall("IKyPreviewView::attach", 1, E_FAIL);
  TubeJointDialog dialog;
  TubeJointRecord r;
  r.m_nValue = 1;
  r.m_dValues[kJointTubeD] = 57;
  r.m_dValues[kJointTubeWall] = 3;
  dialog.SetRecord(r);
  StepInput input({[&] {
    EXPECT_EQ(PreviewWindow(), nullptr);
    EXPECT_EQ(kytyp::LivePreviewViewCount(), 0);
    Play({"cell 1150/1291 0 2", "menu Joint with butt strap"});
    EXPECT_EQ(Cell(1, 2), u"3");
    Play({"click 1150/1"});
    return S_OK;
  }});
  EXPECT_EQ(dialog.Run(parent, &input), 1);
  EXPECT_EQ(dialog.Record().m_nValue, 2);
  EXPECT_EQ(kywin::Live(), before);
}

// The joint's preview: images and colours per kind, the backward flaring mirrored.
TEST_F(PartWindow, JointPreviewImages) {
  TubeJointDialog dialog;
  TubeJointRecord r;
  r.m_nValue = 1;
  r.m_dValues[kJointTubeD] = 57;
  r.m_dValues[kJointTubeWall] = 3;
  dialog.SetRecord(r);
  auto lines = [] {
    std::string all;
    for (const std::string& line : kytyp::PreviewViewLines())
      all += line + "\n";
    return all;
  };
  StepInput input({[&] {
    EXPECT_NE(lines().find("2 images"), std::string::npos) << lines();
    Play({"cell 1150/1291 0 2", "menu Joint with butt strap"});
    const std::string strap = lines();
    EXPECT_NE(strap.find("3 images"), std::string::npos) << strap;
    EXPECT_NE(strap.find("colour 0xFF0000"), std::string::npos) << strap; // blue strap
    EXPECT_NE(strap.find("colour 0xFF00,"), std::string::npos) << strap;  // green tube 2
    EXPECT_NE(strap.find("\"114\""), std::string::npos) << strap;         // the strap's length
    Play({"cell 1150/1291 0 2", "menu Joint with flaring"});
    const std::string forward = lines();
    Play({"cell 1150/1291 3 2", "menu Backward"});
    const std::string backward = lines();
    EXPECT_NE(forward, backward);
    // The flared tube's outline: two corners at each end, and on each wall line the two arcs of
    // the transition (8 steps each, sharing their middle point): 1 + 9 + 8 + 2 + 9 + 8 + 1.
    EXPECT_NE(forward.find("image 1: 38 points revolved"), std::string::npos) << forward;
    EXPECT_NE(backward.find("image 1: 38 points revolved"), std::string::npos) << backward;
    EXPECT_NE(forward.find("image 2: 4 points revolved"), std::string::npos) << forward;
    // Tube 1 widened to the left, mirrored to the right: x from -(15 + 228) to 0.
    EXPECT_NE(forward.find("bounds (-243, "), std::string::npos) << forward;
    EXPECT_NE(backward.find("(243, 31.5"), std::string::npos) << backward;
    EXPECT_NE(backward.find("\"15\""), std::string::npos) << backward; // the flared length kept
    Play({"click 1150/1"});
    return S_OK;
  }});
  EXPECT_EQ(dialog.Run(parent, &input), 1);
  EXPECT_EQ(dialog.Record().m_nValue, 5);
}

// A second part dialog while one is open answers Cancel at once and leaves the first alone.
TEST_F(PartWindow, SecondDialogRefused) {
  AssembledBendDialog first;
  first.SetRecord(Bend(2, 2), true);
  StepInput input({[&] {
    TubeJointDialog second;
    EXPECT_EQ(second.Run(nullptr, nullptr), 2);
    EXPECT_NE(Dialog(), nullptr);
    Play({"key home"}); // the hook still belongs to the first
    Play({"click 1150/1"});
    return S_OK;
  }});
  EXPECT_EQ(first.Run(parent, &input), 1);
  EXPECT_EQ(kywin::Live(), before);
}

// A modal run: the user's actions are queued before it and played by the dialog's own loop.
TEST_F(PartWindow, ModalRun) {
  AssembledBendDialog dialog;
  dialog.SetRecord(Bend(2, 2), true);
  Ui("cell 1150/1291 5 3");
  Ui("set 1150/1001 12");
  Ui("key return");
  Ui("click 1150/1");
  EXPECT_EQ(dialog.Run(nullptr, nullptr), 1);
  EXPECT_NEAR(dialog.Record().m_dValues[kBendRadius], 95.6795, 1e-4);
  AssembledBendDialog cancelled;
  cancelled.SetRecord(Bend(2, 2), true);
  EXPECT_EQ(cancelled.Run(nullptr, nullptr), 2); // no actions: input runs out, Cancel
  EXPECT_EQ(kywin::Live(), before);
}

} // namespace
