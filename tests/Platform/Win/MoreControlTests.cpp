// The mouse as the user moves it, header dividers, tool-tip delays, list-view check boxes, the
// tree view, the rich edit and the bitmap, icon and tool-bar resources: each message's result
// and the notifications the parent hears, in tables of cases.
#include "UiSupport.h"

#include <richole.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>

namespace {

using uitest::UiTest;

// One row for Run: a message to send, the result it must return and the exact notification codes,
// in order, that the parent must hear meanwhile. An empty list means that the parent hears none.
struct MessageCase {
  const char* what;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
  std::vector<UINT> notes;
};

// Gives each test a host dialog whose traffic is recorded in script.heard. Tests create controls
// on it with Make, then drive them by message with Run or by user action with Play, both of which
// compare what Codes finds in the record. A test that needs the parent to answer sets
// script.handler.
class MoreControlTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    static const KyWinDialogTemplate empty = {
        WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 300, 200, u"Host", nullptr, 0, nullptr, 0};
    parent = CreateDialogIndirectParamW(nullptr, &empty, nullptr, uitest::RecordingDialog, 0);
    ASSERT_NE(parent, nullptr);
  }
  // The rectangle is given by its edges in the parent's client area, so the default is 200 by 150
  // pixels at 10,10. For a child window the menu parameter of CreateWindowExW carries the control
  // id, hence the casts.
  HWND Make(const char16_t* cls, DWORD style, int id = 100, const char16_t* text = u"", RECT r = {10, 10, 210, 160}) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                           nullptr);
  }
  // Merges WM_COMMAND and WM_NOTIFY codes into one list in the order heard and drops other
  // messages, so a test can compare the whole conversation at once.
  std::vector<UINT> Codes() const {
    std::vector<UINT> out;
    for (const uitest::Heard& h : script.heard)
      if (h.message == WM_COMMAND || h.message == WM_NOTIFY)
        out.push_back(h.code);
    return out;
  }
  // Rows run in order on the same control, so each one starts from the state the rows before it
  // left. The checks are not fatal: after a wrong row the rest still run. A structure passed by
  // pointer can be written by several rows and keeps what the last one wrote.
  void Run(HWND control, const std::vector<MessageCase>& cases) {
    for (const MessageCase& c : cases) {
      ClearHeard();
      EXPECT_EQ(SendMessageW(control, c.message, c.wParam, c.lParam), c.result) << c.what;
      EXPECT_EQ(Codes(), c.notes) << c.what;
    }
  }
  // Plays a `ui` line on a window given directly and answers the codes the parent heard.
  std::vector<UINT> Play(kywin::UiKind kind, HWND hwnd, std::u16string text = {}, int value = 0, int value2 = 0) {
    // Cleared before the action is queued, so the answer holds the codes caused by this action and
    // by whatever PumpUi handles along with it, such as posted messages and timers that are due.
    ClearHeard();
    Queue(kind, hwnd, std::move(text), value, value2);
    kywin::PumpUi();
    return Codes();
  }
  template <class T> static LPARAM P(T* p) { return reinterpret_cast<LPARAM>(p); }
  HWND parent = nullptr;
};

// ---- The mouse ----

struct Move {
  HWND hwnd;
  UINT message;
  int x, y;
  WPARAM wParam;
};
// Global because a window procedure is a plain function and cannot capture a test's locals. It
// outlives a test, so it is cleared before each part that counts its entries.
std::vector<Move> gMoves;

// Records and then still calls DefWindowProcW, which passes an unhandled wheel message on to the
// parent. The coordinates are read as signed values: client coordinates for a move, screen
// coordinates for the wheel.
LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEMOVE || msg == WM_MOUSEWHEEL)
    gMoves.push_back({hwnd, msg, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(MoreControlTest, MouseMovesGoToTheWindowUnderThePointOrTheCapture) {
  gMoves.clear();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RecorderProc;
  wc.lpszClassName = u"KyRecorder";
  ASSERT_TRUE(RegisterClassExW(&wc));
  // In the parent, a spans x 10 to 110 and b spans x 120 to 220, with a gap of 10 pixels. A point
  // in a's coordinates is therefore 110 less in b's.
  HWND a = Make(u"KyRecorder", 0, 101, u"", {10, 10, 110, 60});
  HWND b = Make(u"KyRecorder", 0, 102, u"", {120, 10, 220, 60});
  // On a, 115 pixels right of its corner: that is 5 pixels into b.
  Play(kywin::UiKind::Move, a, {}, 5, 5);
  Play(kywin::UiKind::Move, a, {}, 115, 6);
  SetCapture(a);
  // x 5 in b is x 125 in the parent, which is 115 in a's coordinates. That is why the third
  // expected entry names a with x 115.
  Play(kywin::UiKind::Move, b, {}, 5, 7); // the capture hears it, in its own coordinates
  ReleaseCapture();
  // Posted, so it is handled when the next Play pumps. The move that follows must then carry
  // MK_LBUTTON, until the posted button-up takes it away again.
  PostMessageW(a, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  Play(kywin::UiKind::Move, a, {}, 9, 9); // the button is still held
  PostMessageW(a, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  Play(kywin::UiKind::Move, a, {}, 8, 8);
  // Each entry is the window, x, y and the button flags. The order is that of the five moves
  // above.
  const std::vector<std::tuple<HWND, int, int, WPARAM>> expected = {
      {a, 5, 5, 0}, {b, 5, 6, 0}, {a, 115, 7, 0}, {a, 9, 9, MK_LBUTTON}, {a, 8, 8, 0}};
  // Fatal on a mismatch, because the loop below indexes gMoves by the expected count.
  ASSERT_EQ(gMoves.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gMoves[i].hwnd, std::get<0>(expected[i]));
    EXPECT_EQ(gMoves[i].message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(gMoves[i].x, std::get<1>(expected[i]));
    EXPECT_EQ(gMoves[i].y, std::get<2>(expected[i]));
    EXPECT_EQ(gMoves[i].wParam, std::get<3>(expected[i]));
  }
  // The wheel: its point is on the screen, its delta in the high word; unhandled, it goes up to
  // the parent.
  gMoves.clear();
  // No position is given, so the wheel turns at the middle of the window: a is 100 by 50, hence
  // 50,25 in its own coordinates, converted to the screen for the comparison.
  Play(kywin::UiKind::Wheel, a, {}, -120);
  POINT middle{50, 25};
  ClientToScreen(a, &middle);
  ASSERT_EQ(gMoves.size(), 1u);
  EXPECT_EQ(gMoves[0].message, static_cast<UINT>(WM_MOUSEWHEEL));
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(gMoves[0].wParam), -120);
  EXPECT_EQ(gMoves[0].x, middle.x);
  EXPECT_EQ(gMoves[0].y, middle.y);
  EXPECT_EQ(Notes(WM_MOUSEWHEEL).size(), 1u) << "the dialog heard it from its child";
  // A disabled window is refused, never reached.
  EnableWindow(b, FALSE);
  gMoves.clear();
  Play(kywin::UiKind::Move, b, {}, 5, 5);
  EXPECT_TRUE(gMoves.empty());
  // A refusal shows up in the log, so the empty record above means that the move was turned down
  // and not that it went unplayed.
  EXPECT_TRUE(Logged(u"refused move")) << LogText();
}

// Fills a report list with two columns, 40 and 100 pixels wide, and the given number of rows. Row
// i carries 7000 + i as its data. It returns the handle it was given so that the call can wrap
// Make.
HWND MakeList(MoreControlTest&, HWND lv, int rows, bool wideTexts) {
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM, 0, 40, const_cast<LPWSTR>(u"№"), 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  col.pszText = const_cast<LPWSTR>(u"Parameter");
  col.cx = 100;
  col.iSubItem = 1;
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
  for (int i = 0; i < rows; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(u"1");
    item.lParam = 7000 + i;
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    LVITEMW cell{};
    cell.iSubItem = 1;
    // With wideTexts, only row 0 gets the long text. It is then the widest in column 1, and the
    // width that a fit must produce follows from it.
    cell.pszText = const_cast<LPWSTR>(wideTexts && i == 0 ? u"Bend radius" : u"R");
    SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&cell));
  }
  return lv;
}

TEST_F(MoreControlTest, ListViewWheelScrollsAndADragByTheMouseStartsOnce) {
  HWND lv = MakeList(*this, Make(WC_LISTVIEWW, LVS_REPORT), 20, false);
  // One notch is 120, and a negative delta scrolls down. The 240 below is two notches up, which
  // would be six rows, but the list stops at the top.
  Play(kywin::UiKind::Wheel, lv, {}, -120);
  EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 3) << "three rows a notch";
  Play(kywin::UiKind::Wheel, lv, {}, 240);
  EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 0);
  int dragged = -1, drags = 0;
  POINT from{};
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == LVN_BEGINDRAG) {
      // Drags are counted as well as identified, so a second start during the same press would be
      // noticed.
      ++drags;
      dragged = reinterpret_cast<NMLISTVIEW*>(l)->iItem;
      from = reinterpret_cast<NMLISTVIEW*>(l)->ptAction;
    }
    return -1;
  };
  // Row 1 is at y 37..54 (a 20-pixel header, rows of 17). Pressed there, then moved: within 4
  // pixels nothing starts; past them the drag starts once.
  PostMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 40));
  // From 20,40 to 23,43 is 3 pixels each way, which is still inside the limit. The next move, to
  // 30,60, passes it.
  Play(kywin::UiKind::Move, lv, {}, 23, 43);
  EXPECT_EQ(drags, 0);
  Play(kywin::UiKind::Move, lv, {}, 30, 60);
  Play(kywin::UiKind::Move, lv, {}, 40, 80);
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(dragged, 1);
  // The notification carries the point where the button went down, not the point where the limit
  // was passed.
  EXPECT_EQ(from.x, 20);
  EXPECT_EQ(from.y, 40);
  // The `drag` action starts one at once.
  Play(kywin::UiKind::Drag, lv, {}, 4);
  EXPECT_EQ(drags, 2);
  EXPECT_EQ(dragged, 4);
}

TEST_F(MoreControlTest, HeaderDividersTrackAsTheUserDragsThem) {
  HWND lv = MakeList(*this, Make(WC_LISTVIEWW, LVS_REPORT), 2, true);
  // Captured by reference, so each row of the table below chooses which notification is refused; 0
  // refuses none.
  UINT veto = 0; // the notification the parent refuses
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_NOTIFY && veto && reinterpret_cast<NMHDR*>(l)->code == veto) {
      // A dialog procedure's return value only says whether it handled the message. The answer to
      // the notification itself has to go through DWLP_MSGRESULT.
      SetWindowLongPtrW(parent, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    return -1;
  };
  struct Drag {
    const char* what;
    int column, width; // width -1: a double click
    UINT veto;
    std::vector<UINT> notes;
    // The rows build on each other: column 0 is still 70 after both refused drags because the
    // first row set it to that.
    int width0, width1; // the column widths after
  };
  // A full drag is begin, track, end, changing, changed. A refusal at begin stops everything after
  // that one code; a refusal at changing comes after the tracking and leaves out only the changed
  // notice. The width stays as it was in both cases.
  const Drag drags[] = {
      {"drag divider 0 to 70",
       0,
       70,
       0,
       {HDN_BEGINTRACKW, HDN_TRACKW, HDN_ENDTRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW},
       70,
       100},
      {"the parent refuses to let it be tracked", 0, 90, HDN_BEGINTRACKW, {HDN_BEGINTRACKW}, 70, 100},
      {"the parent refuses the change",
       0,
       90,
       HDN_ITEMCHANGINGW,
       {HDN_BEGINTRACKW, HDN_TRACKW, HDN_ENDTRACKW, HDN_ITEMCHANGINGW},
       70,
       100},
      // "Bend radius": 11 characters of 6 pixels, and the list's 12 of margin.
      {"a double click fits the column to its widest text",
       1,
       -1,
       0,
       {HDN_BEGINTRACKW, HDN_ENDTRACKW, HDN_DIVIDERDBLCLICKW},
       70,
       78},
      {"shrunk to nothing",
       1,
       0,
       0,
       {HDN_BEGINTRACKW, HDN_TRACKW, HDN_ENDTRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW},
       70,
       0},
  };
  for (const Drag& d : drags) {
    veto = d.veto;
    EXPECT_EQ(Play(kywin::UiKind::Divider, lv, {}, d.column, d.width), d.notes) << d.what;
    EXPECT_EQ(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 0, 0), d.width0) << d.what;
    EXPECT_EQ(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 1, 0), d.width1) << d.what;
    // The drag takes the mouse capture, and each way out must give it back, including the drag the
    // parent refuses at its start.
    EXPECT_EQ(GetCapture(), nullptr) << d.what;
  }
  veto = 0;
  // The last row shrank column 1 to nothing, so it gets its width back before the header is
  // clicked.
  SendMessageW(lv, LVM_SETCOLUMNWIDTH, 1, 100);
  // A click on a header item (not on a divider) is a column click.
  HWND header = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(Play(kywin::UiKind::Click, header), (std::vector<UINT>{LVN_COLUMNCLICK, HDN_ITEMCLICKW}));
  // Setting an image list answers the one set before, which is 0 as there was none. Reading it
  // back then gives the new value.
  EXPECT_EQ(SendMessageW(header, HDM_SETIMAGELIST, 0, 0x1234), 0);
  EXPECT_EQ(SendMessageW(header, HDM_GETIMAGELIST, 0, 0), 0x1234);
  // Without a header there is no divider to take.
  HWND bare = MakeList(*this, Make(WC_LISTVIEWW, LVS_REPORT | LVS_NOCOLUMNHEADER, 101), 1, false);
  EXPECT_TRUE(Play(kywin::UiKind::Divider, bare, {}, 0, 50).empty());
  EXPECT_TRUE(Logged(u"refused divider")) << LogText();
  // The refused drag must not have touched the column, which keeps the 40 pixels MakeList gave it.
  EXPECT_EQ(SendMessageW(bare, LVM_GETCOLUMNWIDTH, 0, 0), 40);
}

// ---- Tool tips ----

TEST_F(MoreControlTest, ToolTipDelaysRunOnTheTestClock) {
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  // The other two delays derive from the initial one: 500 gives 5000 and 100, and the automatic
  // 200 gives 2000 and 40. The low word 0xFFFF is read as -1 and resets the initial delay alone,
  // so autopop keeps 2000 for the checks that follow.
  Run(tip, {
               {"initial by default", TTM_GETDELAYTIME, TTDT_INITIAL, 0, 500, {}},
               {"stays ten times that", TTM_GETDELAYTIME, TTDT_AUTOPOP, 0, 5000, {}},
               {"reshows after a fifth", TTM_GETDELAYTIME, TTDT_RESHOW, 0, 100, {}},
               {"automatic sets all three", TTM_SETDELAYTIME, TTDT_AUTOMATIC, 200, 0, {}},
               {"initial", TTM_GETDELAYTIME, TTDT_INITIAL, 0, 200, {}},
               {"autopop", TTM_GETDELAYTIME, TTDT_AUTOPOP, 0, 2000, {}},
               {"reshow", TTM_GETDELAYTIME, TTDT_RESHOW, 0, 40, {}},
               {"-1 is the default again", TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(0xFFFF, 0), 0, {}},
               {"initial back to 500", TTM_GETDELAYTIME, TTDT_INITIAL, 0, 500, {}},
           });
  // A tool that watches its window itself (TTF_SUBCLASS): resting the mouse on it shows the tip
  // after the initial delay; it goes after the autopop delay.
  HWND edit = Make(u"EDIT", 0, 300, u"", {10, 10, 110, 30});
  HWND other = Make(u"EDIT", 0, 301, u"", {10, 40, 110, 60});
  // With TTF_IDISHWND the id field holds the window handle of the tool, so the whole edit control
  // is the tool and the rectangle stays empty.
  TTTOOLINFOW ti{sizeof ti,
                 TTF_IDISHWND | TTF_SUBCLASS,
                 parent,
                 reinterpret_cast<UINT_PTR>(edit),
                 {},
                 nullptr,
                 const_cast<LPWSTR>(u"Outer diameter"),
                 0,
                 nullptr};
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, P(&ti)));
  EXPECT_TRUE(Play(kywin::UiKind::Move, edit).empty());
  // 499 and then 1 test the exact edge of the 500 millisecond delay: nothing shows one millisecond
  // early.
  EXPECT_TRUE(Play(kywin::UiKind::Wait, edit, {}, 499).empty());
  EXPECT_FALSE(Logged(u"tooltip \"Outer diameter\""));
  EXPECT_EQ(Play(kywin::UiKind::Wait, edit, {}, 1), std::vector<UINT>{TTN_SHOW});
  EXPECT_TRUE(Logged(u"tooltip \"Outer diameter\""));
  EXPECT_TRUE(IsWindowVisible(tip));
  // This move does not restart the time on show either: the waits of 1999 and 1 that follow add up
  // to the 2000 counted from when the tip appeared.
  EXPECT_TRUE(Play(kywin::UiKind::Move, edit, {}, 3, 3).empty()) << "still on the tool: nothing changes";
  EXPECT_TRUE(Play(kywin::UiKind::Wait, edit, {}, 1999).empty()) << "it stays ten times the automatic 200";
  EXPECT_EQ(Play(kywin::UiKind::Wait, edit, {}, 1), std::vector<UINT>{TTN_POP});
  EXPECT_FALSE(IsWindowVisible(tip));
  // Leaving the tool before the delay ends shows nothing.
  kywin::ClearUiLog();
  Play(kywin::UiKind::Move, edit);
  Play(kywin::UiKind::Wait, edit, {}, 300);
  // The mouse leaves after 300 of the 500 milliseconds, for a window that is no tool. The wait of
  // 1000 would have been long enough if the delay were still running.
  Play(kywin::UiKind::Move, other);
  EXPECT_TRUE(Play(kywin::UiKind::Wait, edit, {}, 1000).empty());
  EXPECT_FALSE(Logged(u"tooltip \""));
  // A tool by rectangle, fed by the owner through TTM_RELAYEVENT.
  HWND tip2 = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  // Without TTF_IDISHWND the 7 is an ordinary id, and the tool is the rectangle from 0,0 to 50,20
  // in the parent's client area.
  TTTOOLINFOW byRect{sizeof byRect, 0, parent, 7, {0, 0, 50, 20}, nullptr, const_cast<LPWSTR>(u"Grid"), 0, nullptr};
  SendMessageW(tip2, TTM_ADDTOOLW, 0, P(&byRect));
  // These messages are made by hand and passed to the tip by pointer; they are never posted. The
  // point 10,10 lies in the rectangle and 100,100 lies outside it.
  MSG over{parent, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), 0, {}};
  MSG away{parent, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100), 0, {}};
  MSG press{parent, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), 0, {}};
  Run(tip2, {
                {"over the tool: the delay starts", TTM_RELAYEVENT, 0, P(&over), 0, {}},
                {"over it again changes nothing", TTM_RELAYEVENT, 0, P(&over), 0, {}},
            });
  // Moving the clock only makes the timer due; PumpUi is what delivers it. This second tip still
  // has the default delay of 500.
  kywin::AdvanceClock(500);
  ClearHeard();
  kywin::PumpUi();
  EXPECT_EQ(Codes(), std::vector<UINT>{TTN_SHOW});
  // The press ends the delay started by the row before it, so the TTN_SHOW of the tracking row
  // comes from tracking alone. TTM_TRACKACTIVATE then takes over from the mouse until it is
  // switched off.
  Run(tip2, {
                {"away from it: the tip goes", TTM_RELAYEVENT, 0, P(&away), 0, {TTN_POP}},
                {"back over it", TTM_RELAYEVENT, 0, P(&over), 0, {}},
                {"a click cancels the wait", TTM_RELAYEVENT, 0, P(&press), 0, {}},
                {"tracking shows at once", TTM_TRACKACTIVATE, TRUE, P(&byRect), 0, {TTN_SHOW}},
                {"relayed moves leave a tracked tip alone", TTM_RELAYEVENT, 0, P(&away), 0, {}},
                {"tracking off takes it away", TTM_TRACKACTIVATE, FALSE, P(&byRect), 0, {TTN_POP}},
                {"switched off", TTM_ACTIVATE, FALSE, 0, 0, {}},
                {"an inactive tip ignores the mouse", TTM_RELAYEVENT, 0, P(&over), 0, {}},
            });
  // Twice the initial delay: if the inactive tip had started waiting, it would have shown by now.
  kywin::AdvanceClock(1000);
  ClearHeard();
  kywin::PumpUi();
  EXPECT_TRUE(Codes().empty());
  DestroyWindow(tip);
  DestroyWindow(tip2);
  // Destroying a tip must also end its timers, since none may be left alive here.
  EXPECT_EQ(kywin::Live().timers, 0);
}

// ---- List-view check boxes ----

TEST_F(MoreControlTest, ListViewCheckBoxesAreStateImagesOneAndTwo) {
  HWND lv = MakeList(*this, Make(WC_LISTVIEWW, LVS_REPORT), 2, false);
  UINT newState = 0, oldState = 0, changed = 0;
  // Keeps the last LVN_ITEMCHANGED only, so the values checked after Run belong to the row that
  // the program ticked.
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == LVN_ITEMCHANGED) {
      const auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
      newState = nm->uNewState;
      oldState = nm->uOldState;
      changed = nm->uChanged;
    }
    return -1;
  };
  LVITEMW check{};
  // The state image index sits in bits 12 to 15, so index 2, the ticked box, is 0x2000. The mask
  // limits the change to those bits and leaves selection and focus alone.
  check.state = INDEXTOSTATEIMAGEMASK(2);
  check.stateMask = LVIS_STATEIMAGEMASK;
  // The header takes 20 pixels and a row 17, so y 25 falls in row 0, and x 8 falls on its box.
  LVHITTESTINFO onBox{{8, 25}, 0, 0, 0, 0};
  // For the extended style, the first parameter is the mask of bits to change and the second their
  // new values; the answer is the former style, here 0. The boxes that appear with the style start
  // at image 1 without any notification.
  Run(lv, {
              {"no box before the style", LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK, 0, {}},
              {"the style", LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES, 0, {}},
              {"every row gets an unchecked box, quietly",
               LVM_GETITEMSTATE,
               1,
               LVIS_STATEIMAGEMASK,
               INDEXTOSTATEIMAGEMASK(1),
               {}},
              {"checked by the program", LVM_SETITEMSTATE, 0, P(&check), TRUE, {LVN_ITEMCHANGING, LVN_ITEMCHANGED}},
              {"reads back", LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2), {}},
              {"the box is the state icon", LVM_HITTEST, 0, P(&onBox), 0, {}},
          });
  EXPECT_EQ(onBox.flags, static_cast<UINT>(LVHT_ONITEMSTATEICON));
  EXPECT_EQ(changed, static_cast<UINT>(LVIF_STATE));
  EXPECT_EQ(newState & LVIS_STATEIMAGEMASK, static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
  EXPECT_EQ(oldState & LVIS_STATEIMAGEMASK, static_cast<UINT>(INDEXTOSTATEIMAGEMASK(1)));
  // The user: a click on the box turns it over and leaves the selection alone.
  EXPECT_EQ(Play(kywin::UiKind::Check, lv, {}, 1, 1),
            (std::vector<UINT>{NM_SETFOCUS, LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK}));
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  // The action asks for a state, not for a turn, so a box that already has it is not clicked and
  // the parent hears nothing.
  EXPECT_TRUE(Play(kywin::UiKind::Check, lv, {}, 1, 1).empty()) << "already checked";
  EXPECT_EQ(Play(kywin::UiKind::Check, lv, {}, 0, 0), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK}));
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  EXPECT_NE(kywin::DumpWindow(lv).find(u"[1]  [x] 1 | R"), std::u16string::npos) << kywin::DumpWindow(lv).size();
  // Row 9 does not exist in a list of two rows, so the action is refused and the refusal logged.
  Play(kywin::UiKind::Check, lv, {}, 1, 9);
  EXPECT_TRUE(Logged(u"refused check")) << LogText();
  // Space turns over the focused row's box.
  SendMessageW(lv, WM_KEYDOWN, VK_DOWN, 0); // focuses row 0
  SendMessageW(lv, WM_KEYDOWN, VK_SPACE, 0);
  // The click above had cleared this box, so turning it over ticks it again.
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
}

// Rows inserted and deleted in the middle, one after another (as a block) and here and there: each
// row keeps its data and texts, in the order worked out by hand after each step.
// A column's sub-item number is its owner's to keep (a grid keeps a field key there); a cell is
// set and shown by the index of its column, and the print lists it there. Before, the print read
// the cell of the key's number: the second column showed the third column's text, the third none.
TEST_F(MoreControlTest, ListViewPrintsEachCellUnderTheColumnOfItsIndex) {
  HWND lv = Make(WC_LISTVIEWW, LVS_REPORT);
  // The keys differ from the column indexes on purpose of the check: 1 belongs to the third
  // column, yet it is also the index of the second. Looking a cell up by key would therefore show
  // "zinc" under the wrong caption.
  const struct {
    const char16_t* caption;
    int key;
  } columns[] = {{u"Name", 5}, {u"00", 1000000001}, {u"Note", 1}};
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM,
                  0,
                  40,
                  const_cast<LPWSTR>(columns[c].caption),
                  0,
                  columns[c].key,
                  0,
                  0,
                  0,
                  0,
                  0};
    SendMessageW(lv, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), P(&col));
  }
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.pszText = const_cast<LPWSTR>(u"Washer");
  SendMessageW(lv, LVM_INSERTITEMW, 0, P(&item));
  const char16_t* cells[] = {u"Washer", u"2", u"zinc"};
  // Starts at 1 because the text of column 0 came with the inserted row.
  for (int c = 1; c < 3; ++c) {
    LVITEMW cell{};
    cell.iSubItem = c;
    cell.pszText = const_cast<LPWSTR>(cells[c]);
    SendMessageW(lv, LVM_SETITEMTEXTW, 0, P(&cell));
  }
  const std::u16string dump = kywin::DumpWindow(lv);
  EXPECT_NE(dump.find(u"[0]  Washer | 2 | zinc"), std::u16string::npos);
  LVCOLUMNW read{};
  read.mask = LVCF_SUBITEM;
  SendMessageW(lv, LVM_GETCOLUMNW, 1, P(&read));
  EXPECT_EQ(read.iSubItem, 1000000001) << "the key stays the column's";
}

// Checks the order of rows against lists worked out beforehand. Each row's text is its data
// written as digits, so a row whose text and data were separated by a move is caught in addition
// to a row in the wrong place.
TEST_F(MoreControlTest, ListViewRowsInsertedAndDeletedInTheMiddleKeepTheirOrder) {
  HWND lv = Make(WC_LISTVIEWW, LVS_REPORT);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 40, const_cast<LPWSTR>(u"A"), 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, P(&col));
  auto textOf = [](long long data) {
    std::u16string text;
    for (const char c : std::to_string(data))
      text += static_cast<char16_t>(c);
    return text;
  };
  auto insert = [&](int at, int data) {
    // This string ends with the call, while rows() reads the text much later, so the control has
    // to keep its own copy.
    std::u16string text = textOf(data);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = text.data();
    item.lParam = data;
    // Answers the index where the row really landed, which differs from the one asked for when
    // that lies past the end.
    return SendMessageW(lv, LVM_INSERTITEMW, 0, P(&item));
  };
  auto erase = [&](int at) { return SendMessageW(lv, LVM_DELETEITEM, static_cast<WPARAM>(at), 0); };
  // The rows' data, each checked against its row's text.
  auto rows = [&]() {
    // Reads the list back through messages alone, comparing each text with its data on the way,
    // and returns the data in row order.
    std::vector<int> out;
    for (int i = 0, n = static_cast<int>(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0)); i < n; ++i) {
      char16_t buffer[16]{};
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = buffer;
      item.cchTextMax = 16;
      SendMessageW(lv, LVM_GETITEMW, 0, P(&item));
      EXPECT_EQ(std::u16string(buffer), textOf(item.lParam)) << "row " << i;
      out.push_back(static_cast<int>(item.lParam));
    }
    return out;
  };
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(insert(i, 10 + i), i);
  // The steps are cumulative: each list of rows is the outcome of this step applied to the list of
  // the step before.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int> rows;
  };
  std::vector<int> block;
  for (int i = 0; i < 20; ++i)
    block.push_back(100 + i);
  // The last step starts from 31, 30, 12, 13, 50, 14 and puts twenty rows from index 1 on. The
  // result is 31, then 100 to 119, then the other five, 26 rows in all.
  std::vector<int> grown{31};
  grown.insert(grown.end(), block.begin(), block.end());
  grown.insert(grown.end(), {30, 12, 13, 50, 14});
  const std::vector<Step> steps = {
      {"a block after row 1",
       [&] {
         EXPECT_EQ(insert(2, 20), 2);
         EXPECT_EQ(insert(3, 21), 3);
         EXPECT_EQ(insert(4, 22), 4);
       },
       {10, 11, 20, 21, 22, 12, 13, 14}},
      {"two at the same place, the second before the first",
       [&] {
         // Both go to index 1, so the second pushes the first down and 31 ends up before 30.
         insert(1, 30);
         insert(1, 31);
       },
       {10, 31, 30, 11, 20, 21, 22, 12, 13, 14}},
      {"the block deleted from its last row",
       [&] {
         // Goes from the last row of the block to the first, so that a deletion does not shift the
         // rows still to be deleted: 6, 5 and 4 hold 22, 21 and 20.
         for (int r = 6; r >= 4; --r)
           EXPECT_TRUE(erase(r));
       },
       {10, 31, 30, 11, 12, 13, 14}},
      {"the first row", [&] { erase(0); }, {31, 30, 11, 12, 13, 14}},
      {"past the end is the end", [&] { EXPECT_EQ(insert(99, 40), 6); }, {31, 30, 11, 12, 13, 14, 40}},
      {"the last row; a row outside is refused",
       [&] {
         EXPECT_TRUE(erase(6));
         // Six rows are left after the first deletion, with indexes 0 to 5, so the same index is
         // now outside.
         EXPECT_FALSE(erase(6));
       },
       {31, 30, 11, 12, 13, 14}},
      {"a delete, then an insert further down",
       [&] {
         // Deleting index 2 takes out the 11 and leaves five rows. Index 4 is then the place of
         // the 14, so 50 goes in before it.
         erase(2);
         insert(4, 50);
       },
       {31, 30, 12, 13, 50, 14}},
      {"a block larger than the room left",
       [&] {
         for (int i = 0; i < 20; ++i)
           insert(1 + i, 100 + i);
       },
       grown},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(rows(), step.rows) << step.what;
  }
  EXPECT_TRUE(SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_TRUE(rows().empty());
  // An emptied list must accept rows again and count them from 0.
  EXPECT_EQ(insert(0, 7), 0);
  EXPECT_EQ(rows(), std::vector<int>{7});
}

// ---- Tree view ----

class TreeTest : public MoreControlTest {
protected:
  // Inserts one item with its text and data and returns its handle, or null when the control
  // refuses. The const_cast only satisfies the structure, which uses the same text pointer for
  // reading and for writing.
  HTREEITEM Add(HWND tree, HTREEITEM under, HTREEITEM after, const char16_t* text, LPARAM data) {
    TVINSERTSTRUCTW in{under, after, {}};
    in.item.mask = TVIF_TEXT | TVIF_PARAM;
    in.item.pszText = const_cast<LPWSTR>(text);
    in.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, P(&in)));
  }
  // An item handle is expected in three places: as the result of a message, as its LPARAM or as
  // its WPARAM. These three casts keep the tables readable.
  static LRESULT H(HTREEITEM h) { return reinterpret_cast<LRESULT>(h); }
  static LPARAM L(HTREEITEM h) { return reinterpret_cast<LPARAM>(h); }
  static WPARAM W(HTREEITEM h) { return reinterpret_cast<WPARAM>(h); }
};

TEST_F(TreeTest, MessagesAndTheirNotifications) {
  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  std::vector<LPARAM> deleted;
  // Collects the data of deleted items from itemOld, in the order the control reports them.
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == TVN_DELETEITEMW)
      deleted.push_back(reinterpret_cast<NMTREEVIEWW*>(l)->itemOld.lParam);
    return -1;
  };
  // The roots end up as bend, Cross, Elbow, Tee, not in the order they were added. A null parent
  // counts as the root, TVI_FIRST puts Cross in front and TVI_SORT places bend before it. Under
  // Elbow, Brass follows Steel 90 because it names that item as the one to come after.
  const HTREEITEM elbow = Add(tree, TVI_ROOT, TVI_LAST, u"Elbow", 1);
  const HTREEITEM tee = Add(tree, nullptr, TVI_LAST, u"Tee", 2);
  const HTREEITEM cross = Add(tree, TVI_ROOT, TVI_FIRST, u"Cross", 3);
  const HTREEITEM bend = Add(tree, TVI_ROOT, TVI_SORT, u"bend", 4); // before "Cross", case ignored
  const HTREEITEM steel = Add(tree, elbow, TVI_LAST, u"Steel 90", 11);
  const HTREEITEM brass = Add(tree, elbow, steel, u"Brass", 12);
  ASSERT_TRUE(elbow && tee && cross && bend && steel && brass);
  EXPECT_EQ(Add(tree, reinterpret_cast<HTREEITEM>(0x99), TVI_LAST, u"x", 0), nullptr) << "no such parent";
  EXPECT_TRUE(Codes().empty()) << "inserting tells nobody";
  // Room for four characters and the terminator, so reading "Steel 90" must stop at "Stee".
  WCHAR text[5];
  TVITEMW read{};
  read.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  read.hItem = steel;
  read.pszText = text;
  read.cchTextMax = 5;
  // The rows tell one story. Elbow opens and notifies; TVIS_EXPANDEDONCE keeps later expansions by
  // message quiet. Steel 90 becomes the caret, collapsing hides it and moves the caret up to
  // Elbow, and deleting Elbow moves it on to Tee before the three items go. That leaves three of
  // the six, which the last deletion removes.
  Run(tree,
      {
          {"count", TVM_GETCOUNT, 0, 0, 6, {}},
          {"root", TVM_GETNEXTITEM, TVGN_ROOT, 0, H(bend), {}},
          {"next of the first root", TVM_GETNEXTITEM, TVGN_NEXT, L(bend), H(cross), {}},
          {"none before it", TVM_GETNEXTITEM, TVGN_PREVIOUS, L(bend), 0, {}},
          {"first child", TVM_GETNEXTITEM, TVGN_CHILD, L(elbow), H(steel), {}},
          {"inserted after steel", TVM_GETNEXTITEM, TVGN_NEXT, L(steel), H(brass), {}},
          {"parent", TVM_GETNEXTITEM, TVGN_PARENT, L(brass), H(elbow), {}},
          {"a root has none", TVM_GETNEXTITEM, TVGN_PARENT, L(elbow), 0, {}},
          {"no caret yet", TVM_GETNEXTITEM, TVGN_CARET, 0, 0, {}},
          {"last shown: children of a closed item are not", TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0, H(tee), {}},
          {"next shown after elbow", TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, L(elbow), H(tee), {}},
          {"bounded text read", TVM_GETITEMW, 0, P(&read), TRUE, {}},
          {"expand notifies the first time",
           TVM_EXPAND,
           TVE_EXPAND,
           L(elbow),
           TRUE,
           {TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}},
          {"now a child is shown next", TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, L(elbow), H(steel), {}},
          {"a program's collapse after that is quiet", TVM_EXPAND, TVE_COLLAPSE, L(elbow), TRUE, {}},
          {"expanded once", TVM_GETITEMSTATE, W(elbow), TVIS_EXPANDED | TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE, {}},
          {"a leaf has nothing to open", TVM_EXPAND, TVE_EXPAND, L(tee), FALSE, {}},
          {"toggled open, quietly", TVM_EXPAND, TVE_TOGGLE, L(elbow), TRUE, {}},
          {"select", TVM_SELECTITEM, TVGN_CARET, L(steel), TRUE, {TVN_SELCHANGINGW, TVN_SELCHANGEDW}},
          {"the caret", TVM_GETNEXTITEM, TVGN_CARET, 0, H(steel), {}},
          {"selected again tells nobody", TVM_SELECTITEM, TVGN_CARET, L(steel), TRUE, {}},
          {"its state", TVM_GETITEMSTATE, W(steel), TVIS_SELECTED, TVIS_SELECTED, {}},
          {"collapsing moves the hidden caret up",
           TVM_EXPAND,
           TVE_COLLAPSE,
           L(elbow),
           TRUE,
           {TVN_SELCHANGINGW, TVN_SELCHANGEDW}},
          {"up to the collapsed item", TVM_GETNEXTITEM, TVGN_CARET, 0, H(elbow), {}},
          {"deleting the caret moves it to the next sibling first",
           TVM_DELETEITEM,
           0,
           L(elbow),
           TRUE,
           {TVN_SELCHANGINGW, TVN_SELCHANGEDW, TVN_DELETEITEMW, TVN_DELETEITEMW, TVN_DELETEITEMW}},
          {"the next sibling", TVM_GETNEXTITEM, TVGN_CARET, 0, H(tee), {}},
          {"three left", TVM_GETCOUNT, 0, 0, 3, {}},
          {"a deleted item is gone", TVM_DELETEITEM, 0, L(elbow), FALSE, {}},
          {"its handle reads nothing", TVM_GETITEMSTATE, W(steel), 0xFFFF, 0, {}},
          {"everything", TVM_DELETEITEM, 0, L(TVI_ROOT), TRUE, {TVN_DELETEITEMW, TVN_DELETEITEMW, TVN_DELETEITEMW}},
          {"empty", TVM_GETCOUNT, 0, 0, 0, {}},
          {"no caret", TVM_GETNEXTITEM, TVGN_CARET, 0, 0, {}},
      });
  EXPECT_EQ(std::u16string(text), u"Stee");
  EXPECT_EQ(read.lParam, 11);
  EXPECT_EQ(read.cChildren, 0);
  // Deleting Elbow reports 11 and 12 before 1. Deleting everything then reports the remaining
  // roots from top to bottom: bend 4, Cross 3, Tee 2.
  EXPECT_EQ(deleted, (std::vector<LPARAM>{11, 12, 1, 4, 3, 2})) << "children before their parent";
}

TEST_F(TreeTest, ARefusedSelectionStaysAndCallbackTextsAreAsked) {
  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS);
  // The handler sees this by reference, so clearing it later lets the same item be selected.
  bool refuse = true;
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    const UINT code = m == WM_NOTIFY ? reinterpret_cast<NMHDR*>(l)->code : 0;
    if (code == TVN_SELCHANGINGW && refuse) {
      SetWindowLongPtrW(parent, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    if (code == TVN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(l);
      // The data becomes a single digit, so 5 gives "Flange DN5". This works for data from 0 to 9.
      const std::u16string answer = u"Flange DN" + std::u16string(1, static_cast<char16_t>(u'0' + di->item.lParam));
      // cchTextMax counts the terminator, so at most one character less is copied and the last
      // place stays free for the zero.
      const size_t n = std::min<size_t>(answer.size(), static_cast<size_t>(di->item.cchTextMax) - 1);
      std::copy_n(answer.data(), n, di->item.pszText);
      di->item.pszText[n] = 0;
      return TRUE;
    }
    return -1;
  };
  TVINSERTSTRUCTW in{TVI_ROOT, TVI_LAST, {}};
  in.item.mask = TVIF_TEXT | TVIF_PARAM;
  // The item stores no text of its own. The control has to ask the parent with TVN_GETDISPINFOW
  // when it needs the text.
  in.item.pszText = LPSTR_TEXTCALLBACKW;
  in.item.lParam = 5;
  const auto flange = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, P(&in)));
  // The refusal ends the selection after the changing notice: the message answers FALSE, no
  // changed notice follows and the caret stays empty.
  Run(tree, {{"refused", TVM_SELECTITEM, TVGN_CARET, L(flange), FALSE, {TVN_SELCHANGINGW}},
             {"no caret", TVM_GETNEXTITEM, TVGN_CARET, 0, 0, {}}});
  refuse = false;
  WCHAR text[32];
  TVITEMW read{};
  read.mask = TVIF_TEXT;
  read.hItem = flange;
  read.pszText = text;
  read.cchTextMax = 32;
  Run(tree, {{"asked of the parent", TVM_GETITEMW, 0, P(&read), TRUE, {TVN_GETDISPINFOW}}});
  EXPECT_EQ(std::u16string(text), u"Flange DN5");
  // The user picks it by the text the parent gives (asked as often as it is needed).
  std::vector<UINT> codes = Play(kywin::UiKind::Select, tree, u"flange dn5");
  EXPECT_NE(std::find(codes.begin(), codes.end(), TVN_GETDISPINFOW), codes.end());
  // How many times the control asks for the text is not fixed, so these codes are taken out before
  // the order of the others is compared.
  std::erase(codes, TVN_GETDISPINFOW);
  EXPECT_EQ(codes, (std::vector<UINT>{NM_SETFOCUS, NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
}

TEST_F(TreeTest, GeometryHitTestsAndTheUser) {
  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT);
  const HTREEITEM elbow = Add(tree, TVI_ROOT, TVI_LAST, u"Elbow", 1);
  const HTREEITEM steel = Add(tree, elbow, TVI_LAST, u"Steel 90", 11);
  const HTREEITEM tee = Add(tree, TVI_ROOT, TVI_LAST, u"Tee", 2);
  // Rows of 13 + 3 pixels; an indent of 19 per level and one more for the roots' buttons; a
  // label is its text (6 pixels a character) and 3 pixels each side.
  struct Rect {
    HTREEITEM item;
    BOOL textOnly;
    BOOL ok;
    RECT r;
  };
  // Opened first because only an item that is shown has a rectangle.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, L(elbow));
  // Elbow's label is 5 characters of 6 pixels and 6 of margin, so 36 wide from 19 to 55. Steel 90
  // starts one level further in, at 38, and is 54 wide, which ends at 92. Without textOnly the
  // rectangle covers the full 200 pixels of the control.
  const Rect rects[] = {
      {elbow, TRUE, TRUE, {19, 0, 55, 16}},
      {elbow, FALSE, TRUE, {0, 0, 200, 16}},
      {steel, TRUE, TRUE, {38, 16, 92, 32}},
      {tee, TRUE, TRUE, {19, 32, 43, 48}},
  };
  for (const Rect& c : rects) {
    RECT r{};
    // TVM_GETITEMRECT takes the item handle in the first bytes of the same RECT that it then
    // fills. Copying the bytes puts the handle there without treating the RECT as another type.
    std::memcpy(&r, &c.item, sizeof c.item);
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMRECT, static_cast<WPARAM>(c.textOnly), P(&r)), c.ok);
    EXPECT_EQ(r.left, c.r.left);
    EXPECT_EQ(r.top, c.r.top);
    EXPECT_EQ(r.right, c.r.right);
    EXPECT_EQ(r.bottom, c.r.bottom);
  }
  struct Hit {
    POINT at;
    HTREEITEM item;
    UINT flags;
  };
  // Each point is checked against the layout above. 25,21 is in the second row but left of its
  // label at 38. 5,37 is where Tee would have a button, but a leaf has none, so it counts as
  // indent. The three rows end at y 48, so y 100 hits nothing.
  const Hit hits[] = {
      {{5, 5}, elbow, TVHT_ONITEMBUTTON},   {{30, 5}, elbow, TVHT_ONITEMLABEL}, {{60, 5}, elbow, TVHT_ONITEMRIGHT},
      {{25, 21}, steel, TVHT_ONITEMINDENT}, {{5, 37}, tee, TVHT_ONITEMINDENT},  {{50, 100}, nullptr, TVHT_NOWHERE},
      {{10, -5}, nullptr, TVHT_ABOVE},
  };
  for (const Hit& h : hits) {
    TVHITTESTINFO info{h.at, 0, nullptr};
    EXPECT_EQ(SendMessageW(tree, TVM_HITTEST, 0, P(&info)), H(h.item)) << h.at.x << "," << h.at.y;
    EXPECT_EQ(info.flags, h.flags) << h.at.x << "," << h.at.y;
  }
  SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, L(elbow));
  RECT hidden{};
  std::memcpy(&hidden, &steel, sizeof steel);
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, P(&hidden))) << "under a collapsed item";
  // The user: the button opens (always told, whoever opened it before), a click on a label
  // selects after NM_CLICK, a right click selects nothing.
  UINT expandAction = 0, selectAction = 0;
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    const UINT code = m == WM_NOTIFY ? reinterpret_cast<NMHDR*>(l)->code : 0;
    if (code == TVN_ITEMEXPANDEDW)
      expandAction = reinterpret_cast<NMTREEVIEWW*>(l)->action;
    if (code == TVN_SELCHANGEDW)
      selectAction = reinterpret_cast<NMTREEVIEWW*>(l)->action;
    return -1;
  };
  EXPECT_EQ(Play(kywin::UiKind::Expand, tree, u"Elbow"),
            (std::vector<UINT>{NM_SETFOCUS, TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(expandAction, static_cast<UINT>(TVE_EXPAND));
  // The text is a path from a root down, with " > " between levels and case ignored. The focus is
  // already on the tree from the click before, so NM_SETFOCUS does not come again.
  EXPECT_EQ(Play(kywin::UiKind::Select, tree, u"elbow > steel 90"),
            (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  EXPECT_EQ(selectAction, static_cast<UINT>(TVC_BYMOUSE));
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), H(steel));
  // Without a text, the number picks among the items shown, counted from 0: Elbow, Steel 90, Tee.
  EXPECT_EQ(Play(kywin::UiKind::Select, tree, {}, 2), (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), H(tee)) << "the third item shown";
  EXPECT_EQ(Play(kywin::UiKind::RClick, tree), std::vector<UINT>{NM_RCLICK});
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), H(tee));
  // A name on its own is looked up among the roots only, so a child must be given with its path.
  EXPECT_TRUE(Play(kywin::UiKind::Select, tree, u"Steel 90").empty()) << "not a root";
  EXPECT_TRUE(Logged(u"refused select")) << LogText();
  EXPECT_TRUE(Play(kywin::UiKind::Expand, tree, u"Tee").empty()) << "a leaf has no button";
  // Keys walk the items shown.
  SendMessageW(tree, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), H(elbow));
  SendMessageW(tree, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), H(steel));
  SendMessageW(tree, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), H(elbow)) << "left goes to the parent";
  // `ui print` shows the items shown: an open one with "-", a level down with ">", the caret "*".
  const std::u16string dump = kywin::DumpWindow(tree);
  EXPECT_NE(dump.find(u"items 3\n"), std::u16string::npos);
  EXPECT_NE(dump.find(u"\n  - Elbow *  data 1\n  > Steel 90  data 11\n  Tee  data 2"), std::u16string::npos)
      << std::string(dump.begin(), dump.end());
  // Every item goes with the window, each told.
  ClearHeard();
  DestroyWindow(tree);
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_DELETEITEMW, TVN_DELETEITEMW, TVN_DELETEITEMW}));
}

TEST_F(TreeTest, CheckBoxesAreStateImages) {
  HWND tree = Make(WC_TREEVIEWW, TVS_CHECKBOXES | TVS_HASBUTTONS);
  const HTREEITEM a = Add(tree, TVI_ROOT, TVI_LAST, u"Valve", 1);
  // With the style set at creation, a new item starts with image 1, the empty box.
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, W(a), TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  // For a tree, ticking a box sends no notice of its own: the parent hears the focus and the
  // click, and the change shows only in the item's state.
  EXPECT_EQ(Play(kywin::UiKind::Check, tree, {}, 1, 0), (std::vector<UINT>{NM_SETFOCUS, NM_CLICK}));
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, W(a), TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  EXPECT_TRUE(Play(kywin::UiKind::Check, tree, {}, 1, 0).empty());
  EXPECT_NE(kywin::DumpWindow(tree).find(u"[x] Valve"), std::u16string::npos);
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0) << "the box does not select";
}

// ---- Rich edit ----

// The page's callback: a menu of Cut, Copy and Paste, greyed as the selection asks.
struct MenuCallback final : IRichEditOleCallback {
  // Starts at 1 for the test that declares the object as a local. Release only counts and never
  // deletes, so the count can be checked after the control has let go.
  ULONG refs = 1;
  // This and the range below start at values that a right click does not report, so a callback
  // that was never called cannot pass for one that was.
  WORD lastType = 0xFFFF;
  CHARRANGE lastRange{-1, -1};
  // Anything but S_OK makes GetContextMenu return without creating a menu.
  HRESULT answer = S_OK;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // A successful query hands out a new reference, as COM requires, and an unknown interface sets
    // the pointer to null. A missing AddRef would upset the counts the test compares.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IRichEditOleCallback)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // The control may call any method of the interface, so the ones this test has no use for answer
  // E_NOTIMPL. GetContextMenu is the only one with work to do.
  HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                              LPOLEINPLACEFRAMEINFO) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID, LPSTORAGE, LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL, DWORD, LPDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContextMenu(WORD type, LPOLEOBJECT, CHARRANGE* range, HMENU* menu) override {
    // Recorded before the answer is looked at, so the arguments are known even when no menu is
    // given.
    lastType = type;
    lastRange = *range;
    if (answer != S_OK)
      return answer;
    const UINT grey = type == SEL_EMPTY ? MF_GRAYED : 0;
    *menu = CreatePopupMenu();
    // The new menu passes to the caller, which has to destroy it. Cut and Copy are greyed for an
    // empty selection; Paste never is.
    AppendMenuW(*menu, MF_STRING | grey, 50001, u"Cut\tCtrl+X");
    AppendMenuW(*menu, MF_STRING | grey, 50002, u"Copy\tCtrl+C");
    AppendMenuW(*menu, MF_STRING, 50003, u"Paste\tCtrl+V");
    return S_OK;
  }
};

TEST_F(MoreControlTest, RichEditAnswersTheExtendedMessages) {
  HWND rich = Make(u"RichEdit", ES_AUTOHSCROLL, 1290);
  WCHAR wide[8];
  char narrow[8];
  // The size is in bytes, not characters: 16 here, which is 8 units and just enough for the 7 of
  // "12.5 mm" and the terminator. Code page 1200 asks for UTF-16.
  GETTEXTEX all{sizeof wide, GT_DEFAULT, 1200, nullptr, nullptr};
  GETTEXTEX selection{sizeof wide, GT_SELECTION, 1200, nullptr, nullptr};
  GETTEXTEX small{6, GT_DEFAULT, 1200, nullptr, nullptr}; // 3 units: 2 and the terminator
  GETTEXTEX ansi{sizeof narrow, GT_DEFAULT, CP_ACP, nullptr, nullptr};
  GETTEXTLENGTHEX chars{GTL_DEFAULT, 1200};
  GETTEXTLENGTHEX bytes{GTL_NUMBYTES, 1200};
  GETTEXTLENGTHEX both{GTL_NUMCHARS | GTL_NUMBYTES, 1200};
  CHARRANGE range{};
  // The order matters. Setting the text stays silent because ENM_CHANGE is not yet in the event
  // mask; replacing the selection afterwards sends EN_CHANGE. Characters 0 to 4, "12.5", give way
  // to "3000", so the last read yields "3000 mm". Several rows write to the same wide buffer, and
  // only that last one remains in it.
  Run(rich,
      {
          {"edit style", EM_SETEDITSTYLE, SES_EMULATESYSEDIT, SES_EMULATESYSEDIT, SES_EMULATESYSEDIT, {}},
          {"a rich edit's own limit", EM_GETLIMITTEXT, 0, 0, 32767, {}},
          {"no change notice without the event mask", WM_SETTEXT, 0, P(u"12.5 mm"), TRUE, {}},
          {"event mask answers the old", EM_SETEVENTMASK, 0, ENM_CHANGE, ENM_NONE, {}},
          {"length in units", EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&chars), 0, 7, {}},
          {"length in bytes", EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&bytes), 0, 14, {}},
          {"characters or bytes, not both", EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&both), 0, E_INVALIDARG, {}},
          {"nothing selected", EM_SELECTIONTYPE, 0, 0, SEL_EMPTY, {}},
          {"select 0..4", EM_SETSEL, 0, 4, 0, {}},
          {"several characters", EM_SELECTIONTYPE, 0, 0, SEL_TEXT | SEL_MULTICHAR, {}},
          {"the selection", EM_EXGETSEL, 0, P(&range), 0, {}},
          {"selected text", EM_GETTEXTEX, reinterpret_cast<WPARAM>(&selection), P(wide), 4, {}},
          {"all of it, bounded by bytes", EM_GETTEXTEX, reinterpret_cast<WPARAM>(&small), P(wide), 2, {}},
          {"in the ANSI code page", EM_GETTEXTEX, reinterpret_cast<WPARAM>(&ansi), P(narrow), 7, {}},
          {"nothing to paste", EM_CANPASTE, 0, 0, FALSE, {}},
          {"an undoable replace tells of the change only", EM_REPLACESEL, TRUE, P(u"3000"), 0, {EN_CHANGE}},
          {"can undo", EM_CANUNDO, 0, 0, TRUE, {}},
          {"whole text", EM_GETTEXTEX, reinterpret_cast<WPARAM>(&all), P(wide), 7, {}},
      });
  EXPECT_EQ(range.cpMin, 0);
  EXPECT_EQ(range.cpMax, 4);
  EXPECT_EQ(std::u16string(wide), u"3000 mm");
  EXPECT_STREQ(narrow, "12.5 mm");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
  // Copies the four digits and their terminator, since CF_TEXT data is a zero-terminated string.
  std::copy_n("6000", 5, static_cast<char*>(GlobalLock(mem)));
  GlobalUnlock(mem);
  // After this the clipboard owns the memory, so the test neither frees nor uses it again.
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
  // Only CF_TEXT was placed on the clipboard. Unicode text counts as available too because the
  // clipboard converts between the two text formats.
  Run(rich, {{"text to paste", EM_CANPASTE, 0, 0, TRUE, {}},
             {"as Unicode too", EM_CANPASTE, CF_UNICODETEXT, 0, TRUE, {}},
             {"not a picture", EM_CANPASTE, 2 /* CF_BITMAP */, 0, FALSE, {}}});
}

TEST_F(MoreControlTest, RichEditAsksItsCallbackForTheContextMenu) {
  MenuCallback callback;
  HWND rich = Make(u"RichEdit", ES_AUTOHSCROLL, 1290, u"9000");
  SetFocus(rich);
  EXPECT_TRUE(SendMessageW(rich, EM_SETOLECALLBACK, 0, P(&callback)));
  // One reference belongs to the test and one to the control.
  EXPECT_EQ(callback.refs, 2u) << "the control holds one reference";
  SendMessageW(rich, EM_SETSEL, 1, 3);
  // A right click shows the client's menu; the next user action picks from it; the owner is the
  // control's parent; the control destroys the menu.
  Queue(kywin::UiKind::RClick, rich);
  // Queued before pumping, because the menu opened by the right click waits for a choice, and that
  // choice has to be ready as the next action.
  Queue("menu 50002");
  ClearHeard();
  kywin::PumpUi();
  // Characters 1 to 3 are two characters, hence the flag for several in addition to SEL_TEXT.
  EXPECT_EQ(callback.lastType, SEL_TEXT | SEL_MULTICHAR);
  EXPECT_EQ(callback.lastRange.cpMin, 1);
  EXPECT_EQ(callback.lastRange.cpMax, 3);
  // The pair is the command id and the notification code, which is 0 for a choice from a menu.
  EXPECT_EQ(Notes(WM_COMMAND), (std::vector<std::pair<int, UINT>>{{50002, 0}}));
  EXPECT_EQ(kywin::Live().menus, 0);
  // An empty selection greys Cut and Copy: picking Copy is refused.
  SendMessageW(rich, EM_SETSEL, 2, 2);
  Queue(kywin::UiKind::RClick, rich);
  // The same choice as before, so that only the empty selection accounts for the different
  // outcome.
  Queue("menu 50002");
  ClearHeard();
  kywin::PumpUi();
  EXPECT_EQ(callback.lastType, SEL_EMPTY);
  EXPECT_TRUE(Notes(WM_COMMAND).empty());
  EXPECT_TRUE(Logged(u"refused menu 50002: grey")) << LogText();
  // S_FALSE: no menu at all, so the menu action finds none open.
  callback.answer = S_FALSE;
  Queue(kywin::UiKind::RClick, rich);
  Queue("menu 50003");
  kywin::PumpUi();
  EXPECT_TRUE(Logged(u"refused menu 50003: no menu is open"));
  // The control lets the callback go with it.
  DestroyWindow(rich);
  EXPECT_EQ(callback.refs, 1u);
  EXPECT_EQ(kywin::Live().menus, 0);
}

// ---- Resources ----

class ResourceTest : public UiTest {};

TEST_F(ResourceTest, BitmapsIconsAndToolBarsComeFromTheModuleTables) {
  HMODULE m = LoadLibraryW(u"KyWinTestModule");
  ASSERT_NE(m, nullptr);
  HMODULE plain = LoadLibraryW(u"KyWinTestPlain");
  ASSERT_NE(plain, nullptr);
  // Tool bar 3008 in its resource layout: version 1, 16 x 15, 4 buttons, the separator as 0.
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(3008), RT_TOOLBAR);
  ASSERT_NE(r, nullptr);
  const auto* words = static_cast<const WORD*>(LockResource(LoadResource(m, r)));
  // Version, width, height and count are followed by one command id for each of the four buttons.
  // That makes 8 words, so the resource is 16 bytes long.
  EXPECT_EQ(std::vector<WORD>(words, words + 8), (std::vector<WORD>{1, 16, 15, 4, 1700, 0, 1721, 1726}));
  EXPECT_EQ(SizeofResource(m, r), 16u);
  struct Missing {
    const char* what;
    HMODULE module;
    UINT id;
    LPCWSTR type;
    DWORD error;
  };
  // The two errors separate two situations: the module keeps resources of that kind but lacks this
  // id, or it keeps none of that kind at all. Id 225 exists as a bitmap, so asking for it under
  // another type gives the second error.
  const Missing missing[] = {
      {"no such tool bar", m, 3009, RT_TOOLBAR, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"no such bitmap", m, 999, RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"a module without tables", plain, 3008, RT_TOOLBAR, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"a kind not kept", m, 225, MAKEINTRESOURCEW(10), ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const Missing& c : missing) {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(c.module, MAKEINTRESOURCEW(c.id), c.type), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // Bitmap 225: 14 pictures of 16 x 15, so 224 x 15; an image list of 16 x 15 takes 14 from it.
  const auto* header = static_cast<const BITMAPINFOHEADER*>(
      LockResource(LoadResource(m, FindResourceW(m, MAKEINTRESOURCEW(225), RT_BITMAP))));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biWidth, 224);
  EXPECT_EQ(header->biHeight, 15);
  HBITMAP strip = LoadBitmapW(m, MAKEINTRESOURCEW(225));
  ASSERT_NE(strip, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(strip, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 224);
  EXPECT_EQ(bm.bmHeight, 15);
  HIMAGELIST list = ImageList_Create(16, 15, ILC_COLOR24 | ILC_MASK, 14, 1);
  // Answers the index of the first picture added. The 224-pixel strip is cut into pieces of the
  // list's width, 224 / 16 = 14, and pixels of the grey passed here become transparent.
  EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(192, 192, 192)), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 14);
  ImageList_Destroy(list);
  // The image list made its own copies, so the strip is still the caller's to delete.
  DeleteObject(strip);
  EXPECT_EQ(LoadBitmapW(m, MAKEINTRESOURCEW(999)), nullptr);
  EXPECT_EQ(LoadBitmapW(plain, MAKEINTRESOURCEW(225)), nullptr);
  // Bitmap 227 in the UI language: 9 x 45 in English, 6 x 40 in Russian.
  struct Language {
    LANGID language;
    LONG width;
  };
  // The widths are 9 x 45 = 405 and 6 x 40 = 240. The Spanish row expects the English width, since
  // a language without its own version falls back to English.
  for (const Language l : {Language{1033, 405}, Language{1049, 240}, Language{3082, 405}}) {
    kywin::SetUILanguage(l.language);
    HBITMAP b = static_cast<HBITMAP>(LoadImageW(m, MAKEINTRESOURCEW(227), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(GetObjectW(b, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, l.width) << l.language;
    EXPECT_EQ(bm.bmHeight, 60);
    DeleteObject(b);
  }
  kywin::SetUILanguage(1033);
  // Icon 128: shared from LoadIconW at the screen's icon size; LoadImageW of the small size makes
  // one that lives until DestroyIcon.
  HICON big = LoadIconW(m, MAKEINTRESOURCEW(128));
  ASSERT_NE(big, nullptr);
  // A second load of a shared icon returns the same handle and makes no new object.
  EXPECT_EQ(LoadIconW(m, MAKEINTRESOURCEW(128)), big);
  EXPECT_EQ(kywin::IconOf(big)->width, 32);
  EXPECT_TRUE(kywin::IconOf(big)->shared);
  HICON small = static_cast<HICON>(LoadImageW(m, MAKEINTRESOURCEW(128), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(kywin::IconOf(small)->width, 16);
  // Shared icons are not counted, so the small one is the only object alive. This also confirms
  // that the bitmaps loaded above were all deleted.
  EXPECT_EQ(kywin::Live().gdiObjects, 1) << "the icon made for the caller";
  EXPECT_TRUE(DestroyIcon(small));
  // The first call ended the icon, so its handle is no longer accepted. For the shared icon below,
  // DestroyIcon reports success but leaves it in place, and its handle still works.
  EXPECT_FALSE(DestroyIcon(small));
  EXPECT_TRUE(DestroyIcon(big)) << "a shared icon stays";
  EXPECT_TRUE(kywin::IconOf(big).has_value());
  EXPECT_EQ(kywin::Live().gdiObjects, 0);
  EXPECT_EQ(LoadIconW(m, MAKEINTRESOURCEW(129)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // A null module asks for the system's own icons, which do not come from any module's tables.
  EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr);
  FreeLibrary(plain);
  FreeLibrary(m);
}

} // namespace
