// CxTreeListCtrl: lines under lines in show order, cell texts, selection, the editor kinds and
// the notifications the owner hears (selection 1117, click 0x462, choices 1121, end of edit 1120),
// driven through the user's actions on the list view it lives on.

#include <CxTreeListCtrl.h>

#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Characters outside ASCII become '?', so two different texts could compare equal. The texts in
// these tests are all ASCII.
std::string Narrow(const CString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i)
    out += static_cast<char>(s[i] < 0x80 ? s[i] : '?');
  return out;
}

const KyWinDialogItem kTreeItems[] = {
    {WC_LISTVIEWW, u"", 1334, WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0, 4, 4, 200, 100, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP, 0, 210, 4, 40, 14, nullptr},
};
const KyWinDialogTemplate kTreeDialog{
    WS_POPUP | WS_CAPTION | WS_VISIBLE,     0, 0, 0, 260, 120, u"Materials", nullptr, 0, kTreeItems,
    static_cast<int>(std::size(kTreeItems))};

// One notification as the owner heard it. The text is a copy, so it can be checked long after the
// notification has returned.
struct Heard {
  UINT code;
  int line;
  int column;
  std::string text;
};

// Plays the owner of the list: it records each of the four notifications, supplies the drop list's
// choices, and gives back whatever answer a test has set beforehand.
class ListDialog : public CDialog {
public:
  ListDialog() : CDialog(static_cast<UINT>(0)) { m_lpszTemplateName = nullptr; }
  CxTreeListCtrl m_list;
  std::vector<Heard> heard;
  // With 0 the new text is accepted; any test that sets 1 expects the old text to stay.
  LRESULT endEditAnswer = 0;
  // With 0 a click may go on to open the cell's editor; 1 forbids it.
  LRESULT clickAnswer = 0;

protected:
  // This ties m_list to control 1334 while the dialog is being initialised, so the list can be
  // used as soon as CreateIndirect has returned.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1334, m_list); }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    // Only hdr may be read until sender and code have both matched, since other notifications
    // carry a different structure behind it.
    auto* n = reinterpret_cast<NMXTREELIST*>(lParam);
    if (n->hdr.hwndFrom == m_list.m_hWnd && (n->hdr.code == XTLN_SELCHANGED || n->hdr.code == XTLN_ENDEDIT ||
                                             n->hdr.code == XTLN_GETCHOICES || n->hdr.code == XTLN_CELLCLICK)) {
      heard.push_back({n->hdr.code, n->nLine, n->nCol, n->pszText ? Narrow(CString(n->pszText)) : ""});
      *pResult = 0;
      // The editor already exists when it asks for choices, so it can be filled from inside the
      // notification. The choices have to be set before this handler returns.
      if (n->hdr.code == XTLN_GETCHOICES) {
        CArray<CString> choices;
        choices.Add(CString(u"Rolled"));
        choices.Add(CString(u"Forged"));
        m_list.GetInPlaceCtrl()->setChoices(choices, -1);
      }
      if (n->hdr.code == XTLN_ENDEDIT)
        *pResult = endEditAnswer;
      if (n->hdr.code == XTLN_CELLCLICK)
        *pResult = clickAnswer;
      // The answer in pResult counts only when the notification is reported as handled.
      return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
  }
};

class CxTreeListTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    ASSERT_TRUE(dlg.CreateIndirect(&kTreeDialog));
    CxTreeListCtrl& list = dlg.m_list;
    list.InsertColumn(0, u"Steel", 0, 80);
    list.InsertColumn(1, u"Half-product", 0, 80);
    list.InsertColumn(2, u"Add", 0, 40);
    // A null line sets the editor for the whole column: text in column 0, a drop list in column 1
    // and a toggle in column 2. The lines added below take these kinds without being set one by
    // one.
    list.SetItemEditCtrl(nullptr, 0, XTL_EDIT_TEXT);
    list.SetItemEditCtrl(nullptr, 1, XTL_EDIT_DROPLIST);
    list.SetItemEditCtrl(nullptr, 2, XTL_EDIT_TOGGLE);
    for (const char16_t* name : {u"St3", u"45", u"40X"}) {
      CxTreeListItem* line = list.InsertItem(nullptr, 4, 0, nullptr);
      list.SetItemText(line, 0, name);
      list.SetItemText(line, 1, u"Rolled");
    }
  }
  // The dialog goes first, then the temporary wrappers, and only then are the counts compared with
  // zero. A line or editor that outlived its list would show up here.
  void TearDown() override {
    if (dlg.m_hWnd)
      dlg.DestroyWindow();
    AfxUnlockTempMaps();
    EXPECT_EQ(kymfc::Live(), kymfc::LiveObjects{});
    EXPECT_EQ(kywin::Live().windows, 0);
    kywin::ResetAll();
  }
  // Queues a click on a cell, with row and column counted from 0. Type and Key name no window, so
  // a test queues them after the click that opens the editor.
  void Cell(int row, int column) {
    kywin::UiAction a;
    a.kind = kywin::UiKind::Cell;
    a.target.window = dlg.m_list.m_hWnd;
    a.value = row;
    a.value2 = column;
    kywin::QueueUi(a);
  }
  static void Type(std::u16string text) {
    kywin::UiAction a;
    a.kind = kywin::UiKind::Type;
    a.text = std::move(text);
    kywin::QueueUi(a);
  }
  static void Key(int vk) {
    kywin::UiAction a;
    a.kind = kywin::UiKind::Key;
    a.value = vk;
    kywin::QueueUi(a);
  }
  std::vector<UINT> Codes() const {
    std::vector<UINT> out;
    for (const Heard& h : dlg.heard)
      out.push_back(h.code);
    return out;
  }
  ListDialog dlg;
};

TEST_F(CxTreeListTest, LinesUnderLinesShowAfterTheirParent) {
  CxTreeListCtrl& list = dlg.m_list;
  CxTreeListItem* first = list.GetItem(0);
  // The third argument, 7, is the line's own data and comes back from GetItemData below.
  CxTreeListItem* child = list.InsertItem(first, 0, 7, nullptr);
  list.SetItemText(child, 0, u"child");
  CxTreeListItem* grandchild = list.InsertItem(child, 0, 0, nullptr);
  list.SetItemText(grandchild, 0, u"grandchild");
  // The new child goes to index 3, not 2, because the grandchild belongs to the first child and
  // must stay directly after it.
  CxTreeListItem* second = list.InsertItem(first, 0, 0, nullptr); // after the first's last descendant
  list.SetItemText(second, 0, u"second child");
  std::vector<std::string> shown;
  for (int i = 0; i < list.GetItemCount(); ++i)
    shown.push_back(Narrow(list.CListCtrl::GetItemText(i, 0)));
  EXPECT_EQ(shown, (std::vector<std::string>{"St3", "child", "grandchild", "second child", "45", "40X"}));
  EXPECT_EQ(list.FindItem(grandchild), 2);
  EXPECT_EQ(list.FindItem(grandchild, 2), -1); // searched after index 2 only
  EXPECT_EQ(list.GetParentItem(grandchild), child);
  EXPECT_EQ(list.GetItemData(child), 7);
  EXPECT_EQ(list.GetItem(99), nullptr);
  // Deleting a line takes the lines under it.
  EXPECT_TRUE(list.DeleteItem(child));
  EXPECT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(list.FindItem(second), 1);
  EXPECT_EQ(list.CListCtrl::GetItemCount(), 4);
  EXPECT_FALSE(list.DeleteItem(child)); // gone already
}

TEST_F(CxTreeListTest, SelectionIsReportedUnlessAskedNotTo) {
  CxTreeListCtrl& list = dlg.m_list;
  // The fourth argument decides whether the owner is told: 1 here gives one notification, while
  // FALSE further down moves the selection silently.
  EXPECT_TRUE(list.SelectItem(list.GetItem(1), 0, 1, 1, 1));
  EXPECT_EQ(list.GetSelectedItem(), list.GetItem(1));
  ASSERT_EQ(dlg.heard.size(), 1u);
  EXPECT_EQ(dlg.heard[0].code, static_cast<UINT>(XTLN_SELCHANGED));
  EXPECT_EQ(dlg.heard[0].line, 1);
  dlg.heard.clear();
  EXPECT_TRUE(list.SelectItem(list.GetItem(2), 0, 1, FALSE, 1));
  EXPECT_EQ(list.GetSelectedItem(), list.GetItem(2));
  EXPECT_TRUE(dlg.heard.empty());
}

TEST_F(CxTreeListTest, TextEditorEndsWithTheNewTextOnEnter) {
  // Row 1 holds "45". All three actions are queued first and run in order by PumpUi, so the typing
  // finds the editor that the click has opened.
  Cell(1, 0);
  Type(u"20");
  Key(VK_RETURN);
  kywin::PumpUi();
  // The editor opened with its text selected: the typing replaced it.
  EXPECT_EQ(Narrow(dlg.m_list.GetItemText(dlg.m_list.GetItem(1), 0)), "20");
  // The click came first, then the selection, then the end of the edit with the new text.
  std::vector<UINT> codes = Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(XTLN_CELLCLICK)), codes.end());
  ASSERT_FALSE(dlg.heard.empty());
  const Heard& end = dlg.heard.back();
  EXPECT_EQ(end.code, static_cast<UINT>(XTLN_ENDEDIT));
  EXPECT_EQ(end.line, 1);
  EXPECT_EQ(end.column, 0);
  EXPECT_EQ(end.text, "20");
  // Enter must also close the editor, not only store its text.
  EXPECT_EQ(dlg.m_list.GetInPlaceCtrl(), nullptr);
}

TEST_F(CxTreeListTest, EscapeOrARefusingOwnerKeepsTheOldText) {
  Cell(0, 0);
  Type(u"x");
  Key(VK_ESCAPE);
  kywin::PumpUi();
  EXPECT_EQ(Narrow(dlg.m_list.GetItemText(dlg.m_list.GetItem(0), 0)), "St3");
  EXPECT_EQ(Codes().back(), static_cast<UINT>(XTLN_CELLCLICK)) << "no end of edit after Esc";
  // Unlike Esc, a refusal still sends the end of the edit. The owner hears the new text and
  // answers 1, and the cell keeps "St3".
  dlg.endEditAnswer = 1;
  Cell(0, 0);
  Type(u"y");
  Key(VK_RETURN);
  kywin::PumpUi();
  EXPECT_EQ(Codes().back(), static_cast<UINT>(XTLN_ENDEDIT));
  EXPECT_EQ(Narrow(dlg.m_list.GetItemText(dlg.m_list.GetItem(0), 0)), "St3");
}

TEST_F(CxTreeListTest, DropListAsksTheOwnerForItsChoices) {
  CxTreeListCtrl& list = dlg.m_list;
  // The editor is opened directly, without a click, so the request for choices is the only
  // notification heard up to the check of the codes.
  ASSERT_TRUE(list.EditItem(list.GetItem(2), 1));
  CInPlaceCtrl* editor = list.GetInPlaceCtrl();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetKind(), static_cast<UINT>(XTL_EDIT_DROPLIST));
  EXPECT_EQ(Codes(), std::vector<UINT>{XTLN_GETCHOICES});
  EXPECT_EQ(editor->SendMessage(CB_GETCOUNT), 2);
  EXPECT_EQ(editor->SendMessage(CB_GETCURSEL), 0); // the cell's text, "Rolled"
  // CB_SETCURSEL does not notify the combo box's parent, so the new choice becomes known only when
  // EndEdit reads it from the editor.
  editor->SendMessage(CB_SETCURSEL, 1);
  list.EndEdit(FALSE);
  EXPECT_EQ(Narrow(list.GetItemText(list.GetItem(2), 1)), "Forged");
  EXPECT_EQ(dlg.heard.back().text, "Forged");
}

TEST_F(CxTreeListTest, ToggleColumnsOnlyTellTheOwner) {
  Cell(2, 2);
  kywin::PumpUi();
  std::vector<UINT> codes = Codes();
  ASSERT_FALSE(codes.empty());
  // One click must be reported exactly once, as an owner that flips a value on each report would
  // otherwise flip it back.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<UINT>(XTLN_CELLCLICK)), 1);
  EXPECT_EQ(dlg.m_list.GetInPlaceCtrl(), nullptr);
  // The owner may refuse an editor too.
  dlg.clickAnswer = 1;
  Cell(1, 0);
  kywin::PumpUi();
  EXPECT_EQ(dlg.m_list.GetInPlaceCtrl(), nullptr);
}

TEST_F(CxTreeListTest, EditorKindsBordersAndDialogKeys) {
  CxTreeListCtrl& list = dlg.m_list;
  CxTreeListItem* line = list.GetItem(0);
  list.SetItemEditCtrl(line, 0, XTL_EDIT_NONE); // the cell over its column
  EXPECT_EQ(list.GetItemEditCtrl(line, 0), static_cast<UINT>(XTL_EDIT_NONE));
  EXPECT_EQ(list.GetItemEditCtrl(list.GetItem(1), 0), static_cast<UINT>(XTL_EDIT_TEXT));
  EXPECT_FALSE(list.EditItem(line, 0));
  // As with editors, a null line means the whole column, and the value is then read back through a
  // single line.
  list.SetItemBorder(nullptr, 1, 30);
  EXPECT_EQ(list.GetItemBorder(line, 1), 30u);
  list.SetSelectionType({1, ::GetSysColor(COLOR_HIGHLIGHT), 0});
  EXPECT_EQ(list.GetSelectionType().crColor, ::GetSysColor(COLOR_HIGHLIGHT));
  // With DLGC_WANTALLKEYS the list receives Enter, Esc and Tab itself. After SetDialogKeys(TRUE)
  // the flag is gone, and the dialog handles those keys as usual.
  EXPECT_NE(list.SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0);
  list.SetDialogKeys(TRUE);
  EXPECT_EQ(list.SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0);
}

} // namespace
