// The control, tool-bar, menu, drawing and file-dialog classes: each call reaches the layer's
// control and answers what the control answers; notifications reach the owner's message map;
// nothing is left alive afterwards.

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxext.h>
#include <afxwin.h>

#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns UTF-16 text into a plain string that gtest can compare and print. Each code unit from 0x80
// up becomes one '?', so the length stays that of the source, but two texts that differ only
// outside ASCII compare equal.
std::string Narrow(const CString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i)
    out += static_cast<char>(s[i] < 0x80 ? s[i] : '?');
  return out;
}

// The ids here must match those in DoDataExchange and the message map. The static 1343 is bound to
// no member; it only serves as a parent for a tool bar. LVS_OWNERDRAWFIXED is what makes the list
// an owner-drawn one, so that DrawItem applies to it.
const KyWinDialogItem kHostItems[] = {
    {u"STATIC", u"", 1343, WS_VISIBLE, 0, 4, 4, 100, 20, nullptr},
    {WC_LISTVIEWW, u"", 1400, WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, 0, 4, 30, 150, 80, nullptr},
    {WC_TABCONTROLW, u"", 1500, WS_VISIBLE, 0, 160, 30, 100, 60, nullptr},
    {u"EDIT", u"", 1600, WS_VISIBLE | WS_TABSTOP, 0, 160, 100, 60, 12, nullptr},
    {u"COMBOBOX", nullptr, 1601, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 0, 160, 116, 60, 60, nullptr},
    {u"LISTBOX", nullptr, 1602, WS_VISIBLE | WS_TABSTOP, 0, 230, 100, 40, 40, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP, 0, 230, 4, 40, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 230, 20, 40, 14, nullptr},
};
// The item count comes from the array itself, so a new row in kHostItems needs no second edit
// here.
const KyWinDialogTemplate kHost{
    WS_POPUP | WS_CAPTION | WS_VISIBLE,     0, 0, 0, 280, 150, u"Host", nullptr, 0, kHostItems,
    static_cast<int>(std::size(kHostItems))};

// Shared by OwnerDrawnList and HostDialog. The tests compare the whole vector, so an extra or
// repeated notification fails them as surely as a lost one; SetUp empties it for that reason.
std::vector<std::string> gTrace;

} // namespace

// Bitmap resources of this program.
KYWIN_BITMAP_TABLE = {{1033, 225, 14, 16, 15}, {1049, 3013, 5, 16, 15}, {0, 0, 0, 0, 0}};

namespace {

// Stands in for a real owner-drawn control: it paints nothing and leaves a trace of which row it
// was asked for, so a null device context in the struct does no harm.
class OwnerDrawnList : public CListCtrl {
public:
  void DrawItem(LPDRAWITEMSTRUCT d) override { gTrace.push_back("draw row " + std::to_string(d->itemID)); }
};

// A dialog that owns controls of each kind and records what they tell it.
class HostDialog : public CDialog {
public:
  // The cast picks the constructor that takes a resource id, as a bare 0 could also mean a null
  // pointer. The dialog has no template resource: its layout is handed over later through
  // CreateIndirect.
  HostDialog() : CDialog(static_cast<UINT>(0)) { m_lpszTemplateName = nullptr; }
  OwnerDrawnList m_list;
  CTabCtrl m_tab;
  CEdit m_edit;
  CComboBox m_combo;
  CListBox m_listBox;
  CToolBar m_toolBar;
  // Ids are kept in order of arrival, commands from clicks here and tips asked for in tipIds, so a
  // test can tell which of the two routes a button's id took.
  std::vector<UINT> commands;
  std::vector<std::string> tipIds;

protected:
  // Runs during dialog initialisation and attaches each member to the window with that id. Before
  // Open the members have no window, so a test must call Open before it touches them.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, 1400, m_list);
    DDX_Control(pDX, 1500, m_tab);
    DDX_Control(pDX, 1600, m_edit);
    DDX_Control(pDX, 1601, m_combo);
    DDX_Control(pDX, 1602, m_listBox);
  }
  void OnToolCommand(UINT id) { commands.push_back(id); }
  // TCN_SELCHANGE comes after the selection has moved, so GetCurSel already gives the new tab:
  // choosing the second tab records "tab 1".
  void OnTabChange(NMHDR*, LRESULT*) { gTrace.push_back("tab " + std::to_string(m_tab.GetCurSel())); }
  // Supplies the text on demand, built from the last digit of the tool's id: 35100 % 10 is 0,
  // which gives "command 0". The nine characters and the terminator fit the fixed szText buffer; a
  // longer text would have to be checked against its size. TRUE tells MFC that the notification is
  // handled.
  BOOL OnTip(UINT, NMHDR* hdr, LRESULT*) {
    auto* di = reinterpret_cast<NMTTDISPINFOW*>(hdr);
    tipIds.push_back(std::to_string(hdr->idFrom));
    const std::u16string text = u"command " + std::u16string(1, static_cast<char16_t>(u'0' + hdr->idFrom % 10));
    std::copy(text.begin(), text.end(), di->szText);
    di->szText[text.size()] = 0;
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};
// The command range spans the ids the tool-bar tests use, and OnToolCommand receives the actual
// id. In the tip entry, 0 is the control id of the tooltip window, not that of the button, which
// arrives in hdr->idFrom.
BEGIN_MESSAGE_MAP(HostDialog, CDialog)
ON_COMMAND_RANGE(35100, 35113, OnToolCommand)
ON_NOTIFY(TCN_SELCHANGE, 1500, OnTabChange)
ON_NOTIFY_EX(TTN_NEEDTEXTW, 0, OnTip)
END_MESSAGE_MAP()

class MfcControlTest : public ::testing::Test {
protected:
  // The dialog object already exists as a fixture member at this point but has no window yet, so
  // the reset takes nothing away from it.
  void SetUp() override {
    kywin::ResetAll();
    gTrace.clear();
  }
  // Temporary MFC wrappers, such as those from GetDlgItem or GetSubMenu, are dropped first, or
  // they would count as live objects. The dialog object outlives this check, so a test that opened
  // it must destroy its window itself. The final reset keeps leftovers of a failed test out of the
  // next one.
  void TearDown() override {
    AfxUnlockTempMaps();
    EXPECT_EQ(kymfc::Live(), kymfc::LiveObjects{});
    EXPECT_EQ(kywin::Live(), kywin::LiveCounts{});
    kywin::ResetAll();
  }
  // Matches a part of a log line, so the callers need not know what else the line holds.
  static bool Logged(std::u16string_view part) {
    for (const std::u16string& l : kywin::UiLog())
      if (l.find(part) != std::u16string::npos)
        return true;
    return false;
  }
  HostDialog dlg;
  // Creates the dialog modeless, so control returns to the test, which then queues and pumps the
  // user's actions itself.
  void Open() { ASSERT_TRUE(dlg.CreateIndirect(&kHost)); }
};

TEST_F(MfcControlTest, ListCtrlItemsTextsDataStatesAndHitTests) {
  Open();
  CListCtrl& list = dlg.m_list;
  EXPECT_EQ(list.InsertColumn(0, u"Name", LVCFMT_LEFT, 80), 0);
  EXPECT_EQ(list.InsertColumn(1, u"Value", LVCFMT_RIGHT, 60), 1);
  EXPECT_EQ(list.GetColumnWidth(1), 60);
  for (int i = 0; i < 3; ++i) {
    const std::u16string name = u"row" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    EXPECT_EQ(list.InsertItem(i, name.c_str()), i);
    EXPECT_TRUE(list.SetItemText(i, 1, u"v"));
    EXPECT_TRUE(list.SetItemData(i, static_cast<DWORD_PTR>(100 + i)));
  }
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(Narrow(list.GetItemText(2, 0)), "row2");
  EXPECT_EQ(Narrow(list.GetItemText(1, 1)), "v");
  EXPECT_EQ(list.GetItemData(1), 101u);
  // The second argument is the new state and the third the mask of bits to change; other state
  // bits of the row stay as they were.
  EXPECT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  // Starting at -1 searches from before the first row, so row 0 would be considered too.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  // Hit tests: the middle of a row finds it; below the last row finds none.
  CRect row;
  ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
  UINT flags = 0;
  // The centre is moved left to land in the first column: with columns of 80 and 60 the row is 140
  // wide, its centre is at 70, and 70 - 35 = 35 lies within the first 80.
  EXPECT_EQ(list.HitTest(row.CenterPoint() - CSize(row.Width() / 4, 0), &flags), 1);
  EXPECT_NE(flags & LVHT_ONITEM, 0u);
  CRect last;
  list.GetItemRect(2, &last, LVIR_BOUNDS);
  // The x stays inside the row's span, so only the height can make this a miss.
  EXPECT_EQ(list.HitTest(CPoint(last.left + 2, last.bottom + 5), &flags), -1);
  CRect cell;
  ASSERT_TRUE(list.GetSubItemRect(0, 1, LVIR_LABEL, cell));
  EXPECT_EQ(cell.Width(), 60);
  // Owner drawing reaches the control's DrawItem.
  DRAWITEMSTRUCT dis{ODT_LISTVIEW, 1400, 2, ODA_DRAWENTIRE, 0, list.m_hWnd, nullptr, row, 0};
  // Windows sends WM_DRAWITEM to the parent, not to the control. The dialog finds the list through
  // hwndItem in the struct and passes the request on to it.
  dlg.SendMessage(WM_DRAWITEM, 1400, reinterpret_cast<LPARAM>(&dis));
  EXPECT_EQ(gTrace, std::vector<std::string>{"draw row 2"});
  // A drag picture of a row: one image of the row's size, freed by the caller.
  CPoint origin;
  CImageList* drag = list.CreateDragImage(1, &origin);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->GetImageCount(), 1);
  int cx = 0, cy = 0;
  drag->GetIconSize(cx, cy);
  EXPECT_EQ(CSize(cx, cy), row.Size());
  EXPECT_EQ(origin, row.TopLeft());
  // The drag calls form a sequence: BeginDrag, DragEnter, moves, DragLeave, EndDrag. All but the
  // first are static because a program has one drag picture at a time, and the list may be deleted
  // only once the drag has ended.
  EXPECT_TRUE(drag->BeginDrag(0, CPoint(0, 0)));
  EXPECT_TRUE(CImageList::DragEnter(&list, CPoint(5, 5)));
  EXPECT_TRUE(CImageList::DragMove(CPoint(6, 6)));
  EXPECT_TRUE(CImageList::DragLeave(&list));
  CImageList::EndDrag();
  delete drag;
  EXPECT_TRUE(list.DeleteItem(0));
  // The rows below a deleted one move up, so the former row 1 now answers at index 0.
  EXPECT_EQ(Narrow(list.GetItemText(0, 0)), "row1");
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
  CHeaderCtrl* header = list.GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  // Deleting all the items leaves the columns, so the header still has both.
  EXPECT_EQ(header->GetItemCount(), 2);
  dlg.DestroyWindow();
}

TEST_F(MfcControlTest, TabCtrlSelectionNotifiesTheOwner) {
  Open();
  EXPECT_EQ(dlg.m_tab.InsertItem(0, u"General"), 0);
  EXPECT_EQ(dlg.m_tab.InsertItem(1, u"Teeth"), 1);
  EXPECT_EQ(dlg.m_tab.GetItemCount(), 2);
  kywin::UiAction select;
  select.kind = kywin::UiKind::Select;
  select.target.window = dlg.m_tab.m_hWnd;
  select.text = u"Teeth";
  // The selection is made as a user would make it, since setting it from code with SetCurSel sends
  // no TCN_SELCHANGE and the owner would hear nothing.
  kywin::QueueUi(select);
  kywin::PumpUi();
  EXPECT_EQ(dlg.m_tab.GetCurSel(), 1);
  EXPECT_EQ(gTrace, std::vector<std::string>{"tab 1"});
  dlg.DestroyWindow();
}

TEST_F(MfcControlTest, EditComboAndListBoxCallsAnswerAsTheControls) {
  Open();
  dlg.m_edit.SetWindowText(u"12345");
  // The end is exclusive: 1 to 3 selects "23", so replacing it with "x" turns "12345" into "1x45".
  dlg.m_edit.SetSel(1, 3);
  int start = 0, end = 0;
  dlg.m_edit.GetSel(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 3);
  dlg.m_edit.ReplaceSel(u"x");
  CString text;
  dlg.m_edit.GetWindowText(text);
  EXPECT_EQ(Narrow(text), "1x45");
  // The argument is a character index, not a line number; the result is the length of the line
  // that holds that character.
  EXPECT_EQ(dlg.m_edit.LineLength(0), 4);
  dlg.m_edit.SetReadOnly(TRUE);
  EXPECT_NE(dlg.m_edit.GetStyle() & ES_READONLY, 0u);

  CComboBox& combo = dlg.m_combo;
  EXPECT_EQ(combo.AddString(u"alpha"), 0);
  EXPECT_EQ(combo.AddString(u"beta"), 1);
  // The combo has no CBS_SORT, so positions follow insertion. Putting "zero" in front moves
  // "alpha" to 1 and "beta" to 2, the indexes that the searches below expect.
  EXPECT_EQ(combo.InsertString(0, u"zero"), 0);
  EXPECT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.FindStringExact(-1, u"BETA"), 2); // case-insensitive
  // SelectString matches by prefix, so "al" is enough to find "alpha", whereas FindStringExact
  // needs the whole text.
  EXPECT_EQ(combo.SelectString(-1, u"al"), 1);
  EXPECT_EQ(combo.GetCurSel(), 1);
  combo.SetItemData(2, 77);
  EXPECT_EQ(combo.GetItemData(2), 77u);
  CString item;
  combo.GetLBText(2, item);
  EXPECT_EQ(Narrow(item), "beta");
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);

  CListBox& box = dlg.m_listBox;
  box.AddString(u"one");
  box.AddString(u"two");
  EXPECT_EQ(box.SetCurSel(1), 1);
  EXPECT_EQ(box.GetCurSel(), 1);
  box.GetText(0, item);
  EXPECT_EQ(Narrow(item), "one");
  EXPECT_EQ(box.FindStringExact(-1, u"TWO"), 1);
  dlg.DestroyWindow();
}

// Tool bars: sizes from the buttons as the control lays them out.
TEST_F(MfcControlTest, ToolBarLayoutFromButtonsSeparatorsAndWraps) {
  Open();
  struct Case {
    const char* name;
    std::vector<UINT> ids;      // 0: separator
    std::vector<int> wrapAfter; // indexes carrying TBBS_WRAPPED
    CSize button, image;
    CSize expected;
  };
  // The width is that of the widest row and the height is the rows times the button height. Three
  // buttons of 23 make 69; two buttons and a separator make 23 + 6 + 23 = 52.
  const Case cases[] = {
      {"empty", {}, {}, CSize(23, 22), CSize(16, 15), CSize(0, 0)},
      {"one row", {35100, 35101, 35102}, {}, CSize(23, 22), CSize(16, 15), CSize(69, 22)},
      // A separator made by SetButtons is 6 wide.
      {"separator", {35100, 0, 35101}, {}, CSize(23, 22), CSize(16, 15), CSize(52, 22)},
      // Nine 45x60 pictures, rows broken after the 3rd and 6th button: 3 x 52 by 3 x 66.
      {"three by three",
       {35105, 35106, 35107, 35108, 35109, 35110, 35111, 35112, 35113},
       {2, 5},
       CSize(52, 66),
       CSize(45, 60),
       CSize(156, 198)},
  };
  for (const Case& c : cases) {
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(&dlg, TBSTYLE_FLAT,
                             WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_SIZE_FIXED,
                             CRect(0, 0, 0, 0), 0))
        << c.name;
    // Only the CBRS_ bits come back; WS_CHILD and WS_VISIBLE belong to the window's own style.
    EXPECT_EQ(bar.GetBarStyle(), static_cast<DWORD>(CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_SIZE_FIXED));
    bar.SetSizes(c.button, c.image);
    // An empty vector's data pointer need not be null, so the case without buttons passes null
    // explicitly.
    ASSERT_TRUE(bar.SetButtons(c.ids.empty() ? nullptr : c.ids.data(), static_cast<int>(c.ids.size()))) << c.name;
    // The wrap flag shares one value with the button's style, so it is added to what is there
    // rather than written alone. The break comes after the flagged button: indexes 2 and 5 split
    // nine buttons into three rows.
    for (int i : c.wrapAfter)
      bar.SetButtonStyle(i, bar.GetButtonStyle(i) | TBBS_WRAPPED);
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE), c.expected) << c.name;
    EXPECT_EQ(bar.GetCount(), static_cast<int>(c.ids.size()));
    // The bar goes before the next case builds its own on the same dialog.
    bar.DestroyWindow();
  }
  dlg.DestroyWindow();
}

TEST_F(MfcControlTest, ToolBarButtonStylesAndInfo) {
  Open();
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(&dlg));
  const UINT ids[] = {35100, 35101, 35102};
  ASSERT_TRUE(bar.SetButtons(ids, 3));
  EXPECT_EQ(bar.CommandToIndex(35102), 2);
  EXPECT_EQ(bar.GetItemID(1), 35101u);
  EXPECT_EQ(bar.GetButtonStyle(0), static_cast<UINT>(TBBS_BUTTON));
  // Style and state in one value; a disabled button reads TBBS_DISABLED.
  bar.SetButtonStyle(1, TBBS_CHECKBOX | TBBS_CHECKED);
  EXPECT_EQ(bar.GetButtonStyle(1), static_cast<UINT>(TBBS_CHECKBOX | TBBS_CHECKED));
  EXPECT_TRUE(bar.GetToolBarCtrl().IsButtonChecked(35101));
  // CToolBarCtrl addresses buttons by command id, while the CToolBar calls around it use the
  // index: 35102 is the button at 2.
  bar.GetToolBarCtrl().EnableButton(35102, FALSE);
  EXPECT_EQ(bar.GetButtonStyle(2) & TBBS_DISABLED, static_cast<UINT>(TBBS_DISABLED));
  // A separator keeps its image index as its width.
  bar.SetButtonStyle(0, TBBS_SEPARATOR);
  UINT id = 0, style = 0;
  int image = -1;
  bar.GetButtonInfo(0, id, style, image);
  EXPECT_EQ(style, static_cast<UINT>(TBBS_SEPARATOR));
  // SetButtons numbers the pictures in button order, so the first button had picture 0, and this
  // is the value kept.
  EXPECT_EQ(image, 0);
  bar.SetButtonInfo(0, 35109, TBBS_BUTTON, 4);
  bar.GetButtonInfo(0, id, style, image);
  EXPECT_EQ(id, 35109u);
  EXPECT_EQ(image, 4);
  bar.DestroyWindow();
  dlg.DestroyWindow();
}

TEST_F(MfcControlTest, ToolBarClicksAndTipsReachTheOwner) {
  Open();
  // Over the placeholder, as the dialog tool bars are: the commands still reach the dialog.
  CWnd* placeholder = dlg.GetDlgItem(1343);
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(placeholder, TBSTYLE_FLAT,
                           WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_SIZE_FIXED, CRect(0, 0, 0, 0),
                           0));
  const UINT ids[] = {35100, 35101};
  ASSERT_TRUE(bar.SetButtons(ids, 2));
  // The rectangle given to CreateEx holds border widths, not a position, so the bar gets its size
  // from its buttons here.
  const CSize size = bar.CalcFixedLayout(FALSE, TRUE);
  bar.MoveWindow(0, 0, size.cx, size.cy);
  // The parent is the static control, which has no handlers for these ids; making the dialog the
  // owner is what leads to its message map.
  bar.SetOwner(&dlg);
  kywin::UiAction a;
  a.kind = kywin::UiKind::Click;
  a.target.window = bar.m_hWnd;
  // The click and the hover use different buttons, so an id that ended up in the wrong list would
  // show.
  a.target.toolbarCommand = 35101;
  kywin::QueueUi(a);
  a.kind = kywin::UiKind::Hover;
  a.target.toolbarCommand = 35100;
  kywin::QueueUi(a);
  kywin::PumpUi();
  EXPECT_EQ(dlg.commands, std::vector<UINT>{35101});
  EXPECT_EQ(dlg.tipIds, std::vector<std::string>{"35100"});
  EXPECT_TRUE(Logged(u"tooltip \"command 0\""));
  bar.DestroyWindow();
  dlg.DestroyWindow();
}

TEST_F(MfcControlTest, BitmapsAndImageListsComeFromBitmapResources) {
  // Bitmap 225: 14 pictures of 16 x 15 side by side; 3013 in Russian only (5 pictures).
  {
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(225));
    BITMAP bm{};
    ASSERT_TRUE(bitmap.GetBitmap(&bm));
    // The table gives the strip as 14 pictures of 16 by 15, hence one bitmap 224 wide.
    EXPECT_EQ(bm.bmWidth, 14 * 16);
    EXPECT_EQ(bm.bmHeight, 15);
    // An object that holds a handle refuses a second load; replacing it would lose the first
    // handle.
    EXPECT_FALSE(bitmap.LoadBitmap(225)) << "holds one already";
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmap(9999));
    EXPECT_EQ(missing.GetSafeHandle(), nullptr);
    CBitmap otherLanguage;
    ASSERT_TRUE(otherLanguage.LoadBitmap(3013)); // no English: the language there is
    EXPECT_EQ(otherLanguage.GetBitmapDimension(), CSize(5 * 16, 15));
  }
  // Counted after the inner block, when the destructors of the three bitmaps have run.
  EXPECT_EQ(kywin::Live().gdiObjects, 0);

  // The count is the strip's width divided by the picture width, rounded down. For 224 pixels, 32
  // gives 7; width 0 takes the height, 15, and 224 / 15 gives 14 with 14 pixels left over.
  struct Case {
    const char* name;
    UINT bitmap;
    int cx;
    COLORREF mask;
    int count; // -1: no list
    CSize size;
  } cases[] = {
      {"16 wide", 225, 16, RGB(192, 192, 192), 14, CSize(16, 15)},
      {"32 wide: two pictures make one", 225, 32, RGB(192, 192, 192), 7, CSize(32, 15)},
      {"width 0: square, as high as the bitmap", 225, 0, RGB(192, 192, 192), 14, CSize(15, 15)},
      {"no mask", 225, 16, CLR_NONE, 14, CSize(16, 15)},
      {"missing bitmap", 9999, 16, RGB(192, 192, 192), -1, CSize()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImageList list;
    EXPECT_EQ(list.Create(c.bitmap, c.cx, 1, c.mask) != FALSE, c.count >= 0);
    // A failed Create must leave neither a handle in the object nor a list in the layer, and there
    // is nothing further to measure.
    if (c.count < 0) {
      EXPECT_EQ(list.GetSafeHandle(), nullptr);
      EXPECT_EQ(kywin::Live().imageLists, 0);
      continue;
    }
    EXPECT_EQ(list.GetImageCount(), c.count);
    int cx = 0, cy = 0;
    ASSERT_TRUE(list.GetIconSize(cx, cy));
    EXPECT_EQ(CSize(cx, cy), c.size);
    EXPECT_FALSE(list.Create(c.bitmap, c.cx, 1, c.mask)) << "holds one already";
  }
  // The loaded strip was freed again; nothing is left.
  EXPECT_EQ(kywin::Live().gdiObjects, 0);
  // Each list is destroyed at the end of its pass, so one check here covers every case.
  EXPECT_EQ(kywin::Live().imageLists, 0);
}

TEST_F(MfcControlTest, ToolTipCtrlToolsByWindowAndByRectangle) {
  Open();
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&dlg));
  ASSERT_TRUE(tip.AddTool(&dlg.m_edit, u"Edit tip"));
  const RECT area{0, 0, 20, 20};
  // A tool that is only an area of a window needs an id of its own, here 7, whereas a tool made
  // from a whole control is identified by its window.
  ASSERT_TRUE(tip.AddTool(&dlg, u"Corner", &area, 7));
  EXPECT_EQ(tip.GetToolCount(), 2);
  tip.Activate(TRUE);
  kywin::UiAction hover;
  hover.kind = kywin::UiKind::Hover;
  hover.target.window = dlg.m_edit.m_hWnd;
  kywin::QueueUi(hover);
  kywin::PumpUi();
  EXPECT_TRUE(Logged(u"tooltip \"Edit tip\""));
  tip.UpdateTipText(u"New text", &dlg.m_edit);
  // Clearing the log means the next check can be met only by the second hover.
  kywin::ClearUiLog();
  kywin::QueueUi(hover);
  kywin::PumpUi();
  EXPECT_TRUE(Logged(u"tooltip \"New text\""));
  tip.DelTool(&dlg.m_edit);
  EXPECT_EQ(tip.GetToolCount(), 1);
  dlg.DestroyWindow();
  EXPECT_EQ(tip.m_hWnd, nullptr); // owned by the dialog, gone with it
}

TEST_F(MfcControlTest, MenusBuildQueryTrackAndFree) {
  Open();
  {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, 501, u"0.5");
    sub.AppendMenu(MF_STRING | MF_MENUBREAK, 502, u"0.6");
    menu.AppendMenu(MF_STRING, 401, u"&Undo");
    menu.AppendMenu(MF_SEPARATOR);
    // Detach hands the submenu to the menu, which destroys it along with itself. Had sub kept the
    // handle, both objects would try to destroy it.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), u"Series");
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(menu.GetMenuItemID(0), 401u);
    CString s;
    // The result is the text's length, and the ampersand that marks the shortcut counts: "&Undo"
    // has 5 characters.
    EXPECT_EQ(menu.GetMenuString(401, s, MF_BYCOMMAND), 5);
    EXPECT_EQ(Narrow(s), "&Undo");
    CMenu* series = menu.GetSubMenu(2);
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->GetMenuItemCount(), 2);
    menu.EnableMenuItem(401, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_NE(menu.GetMenuState(401, MF_BYCOMMAND) & MF_GRAYED, 0u);
    kywin::UiAction choose;
    choose.kind = kywin::UiKind::Menu;
    choose.value = 502;
    // The choice is queued first because TrackPopupMenu returns only when the menu closes.
    // TPM_RETURNCMD makes it return the chosen id, 502, instead of sending a command to the
    // dialog.
    kywin::QueueUi(choose);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTBUTTON, 10, 10, &dlg), 502);
  } // destroyed with its submenu
  AfxUnlockTempMaps();
  EXPECT_EQ(kywin::Live().menus, 0);
  dlg.DestroyWindow();
}

TEST_F(MfcControlTest, DrawingObjectsAreFreedAndDrawsAreRecorded) {
  Open();
  {
    CClientDC dc(&dlg);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush brush(RGB(0, 0, 255));
    CPen* old = dc.SelectObject(&pen);
    ASSERT_NE(old, nullptr);
    dc.MoveTo(1, 2);
    dc.LineTo(30, 2);
    CRect r(0, 0, 10, 10);
    dc.FrameRect(&r, &brush);
    dc.FillSolidRect(&r, RGB(1, 2, 3));
    const CSize extent = dc.GetTextExtent(CString(u"abcd"));
    EXPECT_EQ(extent, CSize(4 * kywin::kTextCharWidth, kywin::kTextLineHeight));
    // The old pen goes back before the block ends: locals die in reverse order, so the pen is
    // destroyed before the device context and must not still be selected in it.
    dc.SelectObject(old);
    // Shows that the counter does see these objects, so the zero expected in TearDown means
    // something.
    EXPECT_GT(kywin::Live().gdiObjects, 0);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&dc));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 12, 8));
    EXPECT_EQ(bitmap.GetBitmapDimension(), CSize(12, 8));
  }
  EXPECT_FALSE(kywin::LastPaint(dlg.m_hWnd).empty());
  dlg.DestroyWindow();
}

// What SelectObject gives back is a temporary object, as MFC's: one per handle and class, the
// same while it lives, never deleting its handle, and gone at AfxUnlockTempMaps. The stand-in
// kept one for every handle it ever gave back, so a day of drawing with new pens grew it
// without bound.
TEST_F(MfcControlTest, ObjectsSelectObjectGivesBackAreTemporary) {
  Open();
  {
    CClientDC dc(&dlg);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* first = dc.SelectObject(&red); // the DC's own pen, the black stock pen
    ASSERT_NE(first, nullptr);
    // The raw handle is saved because the object behind first is gone after AfxUnlockTempMaps,
    // while the handle is compared again near the end.
    const HGDIOBJ dcPen = first->m_hObject;
    EXPECT_EQ(dcPen, GetStockObject(BLACK_PEN));
    CPen* redBack = dc.SelectObject(&blue);
    ASSERT_NE(redBack, nullptr);
    EXPECT_EQ(redBack->m_hObject, red.m_hObject);
    EXPECT_NE(redBack, &red); // no permanent map: a temporary object of the handle
    EXPECT_EQ(dc.SelectObject(&red)->m_hObject, blue.m_hObject);
    EXPECT_EQ(dc.SelectObject(&blue), redBack); // the same handle and class: the same object
    // The same handle seen as another class is an object of that class.
    CGdiObject* asObject = dc.SelectStockObject(WHITE_PEN);
    ASSERT_NE(asObject, nullptr);
    EXPECT_EQ(asObject->m_hObject, blue.m_hObject);
    EXPECT_NE(static_cast<CGdiObject*>(redBack), asObject);
    // Puts the black pen back and gets the white one as a CPen, which is the fifth temporary
    // object counted next.
    dc.SelectObject(first);
    // The black pen, red, blue as CPen and as CGdiObject, white.
    EXPECT_EQ(kymfc::Live().tempGdiObjects, 5);
    // A run of new pens, each selected in and given back: one more object each.
    for (int i = 0; i < 200; ++i) {
      // Each pen is selected out again before it dies at the end of its pass. The black pen's
      // object is reused every time, so only the new pens add to the count: 5 + 200 = 205.
      CPen pen(PS_SOLID, 1, RGB(i, 0, 0));
      CPen* old = dc.SelectObject(&pen);
      ASSERT_EQ(old, first);
      EXPECT_EQ(dc.SelectObject(old)->m_hObject, pen.m_hObject);
    }
    EXPECT_EQ(kymfc::Live().tempGdiObjects, 205);
    const int gdi = kywin::Live().gdiObjects;
    // From here on first, redBack and asObject point to deleted objects. The code below uses only
    // the saved handle and the pens red and blue, which own theirs.
    AfxUnlockTempMaps();
    EXPECT_EQ(kymfc::Live().tempGdiObjects, 0);
    EXPECT_EQ(kywin::Live().gdiObjects, gdi); // the handles are their owners'
    // Selected again, the pens are still there to draw with.
    CPen* black = dc.SelectObject(&red);
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->m_hObject, dcPen);
    dc.MoveTo(0, 0);
    dc.LineTo(5, 5);
    // Takes red out of the device context before its destructor runs.
    EXPECT_EQ(dc.SelectObject(black)->m_hObject, red.m_hObject);
  }
  dlg.DestroyWindow();
}

TEST_F(MfcControlTest, FileDialogTakesItsAnswerFromTheQueue) {
  // The answer must be waiting before DoModal runs, as no user is there to give one. This test
  // needs no host dialog and so never calls Open.
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, u"C:\\data\\parts.dbf");
  CFileDialog save(FALSE, u"dbf", u"parts", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, u"Tables (*.dbf)|*.dbf|All|*.*||");
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(Narrow(save.GetPathName()), "C:\\data\\parts.dbf");
  EXPECT_EQ(Narrow(save.GetFileName()), "parts.dbf");
  EXPECT_EQ(Narrow(save.GetFileExt()), "dbf");
  EXPECT_EQ(Narrow(save.GetFileTitle()), "parts");
  EXPECT_EQ(Narrow(save.GetFolderPath()), "C:\\data");
  // The filter reached the system's form: pairs ended by terminators.
  ASSERT_NE(save.m_ofn.lpstrFilter, nullptr);
  // The string is read up to its first terminator, so this equality holds only if the bar after
  // the first label was replaced; with the bars left in, the whole filter would come back.
  EXPECT_EQ(std::u16string(save.m_ofn.lpstrFilter), u"Tables (*.dbf)");
  CFileDialog open(TRUE);
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDCANCEL);
  EXPECT_EQ(open.DoModal(), IDCANCEL);
}

} // namespace
