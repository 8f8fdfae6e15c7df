// CWnd and CDialog: the handle map, creation through the hook, message-map dispatch along the
// class chain, command and notification routing with reflection, PreTranslateMessage order,
// data exchange both ways, modal loops (nested, idle messages, exceptions from handlers) and
// tool tips; after each test nothing is left alive.

#include <afxwin.h>

#include <commctrl.h>
#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// ---- Templates ----
const char16_t* const kLetters[] = {u"alpha", u"beta", u"gamma", nullptr};
const KyWinDialogItem kMainItems[] = {
    {u"EDIT", u"", 1001, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 10, 10, 80, 12, nullptr},
    {u"EDIT", u"", 1002, WS_VISIBLE | WS_TABSTOP, 0, 10, 26, 80, 12, nullptr},
    {u"EDIT", u"", 1003, WS_VISIBLE | WS_TABSTOP, 0, 10, 42, 80, 12, nullptr},
    {u"BUTTON", u"Check", 1004, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 58, 80, 10, nullptr},
    {u"BUTTON", u"One", 1005, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 10, 72, 40, 10, nullptr},
    {u"STATIC", u"between", 1011, WS_VISIBLE | 0, 0, 50, 72, 30, 10, nullptr},
    {u"BUTTON", u"Two", 1006, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 10, 84, 40, 10, nullptr},
    {u"BUTTON", u"Three", 1007, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 10, 96, 40, 10, nullptr},
    {u"COMBOBOX", nullptr, 1008, WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST, 0, 10, 110, 80, 60, kLetters},
    {u"BUTTON", u"Reflect", 1009, WS_VISIBLE | WS_TABSTOP, 0, 100, 10, 50, 14, nullptr},
    {u"BUTTON", u"Nested", 1010, WS_VISIBLE | WS_TABSTOP, 0, 100, 30, 50, 14, nullptr},
    {u"BUTTON", u"Throw", 1012, WS_VISIBLE | WS_TABSTOP, 0, 100, 50, 50, 14, nullptr},
    {u"LISTBOX", nullptr, 1013, WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, 0, 100, 70, 50, 40, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 160, 10, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 160, 30, 50, 14, nullptr},
};
const KyWinDialogTemplate kMain{
    WS_POPUP | WS_CAPTION | DS_MODALFRAME,  0, 0, 0, 220, 140, u"Main", nullptr, 0, kMainItems,
    static_cast<int>(std::size(kMainItems))};
const KyWinDialogItem kInnerItems[] = {
    {u"EDIT", u"", 1101, WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 80, 12, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 10, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 100, 30, 50, 14, nullptr},
};
const KyWinDialogTemplate kInner{
    WS_POPUP | WS_CAPTION | DS_MODALFRAME,   0, 0, 0, 160, 50, u"Inner", nullptr, 0, kInnerItems,
    static_cast<int>(std::size(kInnerItems))};
KyWinDialogTemplate QuietInner() {
  KyWinDialogTemplate t = kInner;
  t.style |= DS_NOIDLEMSG;
  return t;
}
const KyWinDialogTemplate kQuiet = QuietInner();

constexpr UINT kMainId = 5001;
constexpr UINT kInnerId = 5002;
constexpr UINT kQuietId = 5003;
constexpr UINT kMissingId = 5999;

} // namespace

KYWIN_DIALOG_TABLE = {{1033, kMainId, &kMain}, {1033, kInnerId, &kInner}, {1033, kQuietId, &kQuiet}, {0, 0, nullptr}};

namespace {

std::vector<std::string> gWindowTrace;
std::string NarrowText(const CString& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i)
    out += static_cast<char>(s[i] < 0x80 ? s[i] : '?');
  return out;
}

class TestError : public CException {};

CWinApp gTheApp(u"MfcTests");

// ---- Window classes under test ----

// A button that takes its clicks itself; `pass` lets the parent hear them too.
class ReflectButton : public CButton {
public:
  BOOL pass = FALSE;

protected:
  BOOL OnReflectedClick() {
    gWindowTrace.push_back("button reflect");
    return !pass;
  }
  void OnReflectedNotify(NMHDR* hdr, LRESULT* result) {
    gWindowTrace.push_back("button notify " + std::to_string(static_cast<int>(hdr->code)));
    *result = 77;
  }
  HBRUSH CtlColor(CDC*, UINT nCtlColor) {
    gWindowTrace.push_back("button colour " + std::to_string(nCtlColor));
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ReflectButton, CButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, OnReflectedClick)
ON_NOTIFY_REFLECT(NM_CLICK, OnReflectedNotify)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class TraceEdit : public CEdit {
public:
  BOOL eat = FALSE;
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_KEYDOWN)
      gWindowTrace.push_back("edit pretranslate");
    return eat && pMsg->message == WM_KEYDOWN;
  }

protected:
  void PreSubclassWindow() override { gWindowTrace.push_back("edit presubclass"); }
};

class DrawList : public CListBox {
public:
  void DrawItem(LPDRAWITEMSTRUCT d) override { gWindowTrace.push_back("list draw " + std::to_string(d->itemID)); }
  void MeasureItem(LPMEASUREITEMSTRUCT m) override {
    m->itemHeight = 21;
    gWindowTrace.push_back("list measure " + std::to_string(m->itemID));
  }
};

// The base of the test dialog: its map answers WM_APP+2 and command 2001; the derived map
// overrides WM_APP+2.
class BaseDialog : public CDialog {
public:
  using CDialog::CDialog;

protected:
  LRESULT OnApp2(WPARAM, LPARAM) {
    gWindowTrace.push_back("base app2");
    return 2;
  }
  void OnBaseCommand() { gWindowTrace.push_back("base 2001"); }
  LRESULT OnApp3(WPARAM w, LPARAM) {
    gWindowTrace.push_back("base app3 " + std::to_string(w));
    return 3;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BaseDialog, CDialog)
ON_MESSAGE(WM_APP + 2, OnApp2)
ON_MESSAGE(WM_APP + 3, OnApp3)
ON_COMMAND(2001, OnBaseCommand)
END_MESSAGE_MAP()

class TestDialog : public BaseDialog {
public:
  explicit TestDialog(UINT id = kMainId, CWnd* parent = nullptr) : BaseDialog(id, parent) {}

  CString m_text = u"hello";
  int m_int = 12;
  double m_double = 2.5;
  int m_check = 1;
  int m_radio = 2;
  int m_combo = 1;
  ReflectButton m_button;
  TraceEdit m_edit;
  DrawList m_list;
  bool exchangeControls = true;
  bool tips = false;
  bool endInInit = false;
  bool throwInInit = false;
  bool traceKeys = false;
  std::vector<std::string> initTexts;
  std::vector<std::string> tipsAsked;
  std::function<void(TestDialog&)> onNested;
  int kickIdle = 0;

  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (traceKeys && pMsg->message == WM_KEYDOWN)
      gWindowTrace.push_back("dialog pretranslate");
    return BaseDialog::PreTranslateMessage(pMsg);
  }

protected:
  void DoDataExchange(CDataExchange* pDX) override {
    if (exchangeControls) {
      DDX_Control(pDX, 1009, m_button);
      DDX_Control(pDX, 1001, m_edit);
      DDX_Control(pDX, 1013, m_list);
    }
    DDX_Text(pDX, 1001, m_text);
    DDX_Text(pDX, 1002, m_int);
    DDX_Text(pDX, 1003, m_double);
    DDX_Check(pDX, 1004, m_check);
    DDX_Radio(pDX, 1005, m_radio);
    DDX_CBIndex(pDX, 1008, m_combo);
  }
  BOOL OnInitDialog() override {
    gWindowTrace.push_back("init");
    if (throwInInit)
      throw new TestError;
    const BOOL r = BaseDialog::OnInitDialog();
    for (int id : {1001, 1002, 1003}) {
      CString s;
      GetDlgItemText(id, s);
      initTexts.push_back(NarrowText(s));
    }
    if (tips)
      EnableToolTips(TRUE);
    if (endInInit)
      EndDialog(44);
    return r;
  }
  void OnReflectClicked() { gWindowTrace.push_back("dialog 1009"); }
  void OnNestedClicked() {
    gWindowTrace.push_back("nested");
    if (onNested)
      onNested(*this);
  }
  void OnThrowClicked() {
    gWindowTrace.push_back("throw");
    throw new TestError;
  }
  void OnEditChange() { gWindowTrace.push_back("edit change"); }
  void OnRange(UINT id) { gWindowTrace.push_back("range " + std::to_string(id)); }
  LRESULT OnApp2(WPARAM, LPARAM) {
    gWindowTrace.push_back("derived app2");
    return 22;
  }
  void OnNotifyClick(NMHDR* hdr, LRESULT* result) {
    gWindowTrace.push_back("dialog notify " + std::to_string(hdr->idFrom));
    *result = 5;
  }
  BOOL OnTip(UINT, NMHDR* hdr, LRESULT*) {
    auto* di = reinterpret_cast<NMTTDISPINFOW*>(hdr);
    const UINT id = (di->uFlags & TTF_IDISHWND) ? static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(hdr->idFrom)))
                                                : static_cast<UINT>(hdr->idFrom);
    tipsAsked.push_back(std::to_string(id));
    const std::u16string text = u"tip " + std::u16string(1, static_cast<char16_t>(u'0' + id % 10));
    for (size_t i = 0; i <= text.size(); ++i)
      di->szText[i] = i < text.size() ? text[i] : u'\0';
    return TRUE;
  }
  LRESULT OnKickIdle(WPARAM, LPARAM) {
    ++kickIdle;
    return 0;
  }
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    gWindowTrace.push_back("dialog colour " + std::to_string(nCtlColor));
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  }
  void OnDestroy() {
    gWindowTrace.push_back("destroy");
    CDialog::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestDialog, BaseDialog)
ON_BN_CLICKED(1009, OnReflectClicked)
ON_BN_CLICKED(1010, OnNestedClicked)
ON_BN_CLICKED(1012, OnThrowClicked)
ON_EN_CHANGE(1001, OnEditChange)
ON_COMMAND_RANGE(3001, 3003, OnRange)
ON_MESSAGE(WM_APP + 2, OnApp2)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
ON_NOTIFY(NM_CLICK, 1010, OnNotifyClick)
ON_NOTIFY_EX(TTN_NEEDTEXTW, 0, OnTip)
ON_WM_CTLCOLOR()
ON_WM_DESTROY()
END_MESSAGE_MAP()

// A top-level window of the test: the owner of modal dialogs; counts WM_ENTERIDLE.
class OwnerWnd : public CWnd {
public:
  int enterIdle = 0;
  bool created = false;
  HWND sawHandleInCreate = nullptr;
  bool Make() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"MfcTestOwner";
    ::RegisterClassW(&wc); // once per reset of the layer
    return CreateEx(0, u"MfcTestOwner", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr) !=
           FALSE;
  }

protected:
  int OnCreate(LPCREATESTRUCTW cs) {
    created = true;
    sawHandleInCreate = m_hWnd;
    return CWnd::OnCreate(cs);
  }
  LRESULT OnEnterIdle(WPARAM w, LPARAM) {
    if (w == MSGF_DIALOGBOX)
      ++enterIdle;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnerWnd, CWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_ENTERIDLE, OnEnterIdle)
END_MESSAGE_MAP()

// A window that deletes itself once gone.
class SelfDeleting : public CWnd {
public:
  static inline int alive = 0;
  SelfDeleting() { ++alive; }
  ~SelfDeleting() override { --alive; }

protected:
  void PostNcDestroy() override { delete this; }
};

class MfcWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    gWindowTrace.clear();
    kymfc::TakeEnableModelessLog();
    kymfc::TakeExceptionLog();
  }
  void TearDown() override {
    AfxUnlockTempMaps();
    EXPECT_EQ(kymfc::Live(), kymfc::LiveObjects{});
    EXPECT_EQ(kywin::Live(), kywin::LiveCounts{});
    kywin::ResetAll();
  }
  static void Queue(kywin::UiKind kind, UINT dialog, int control, std::u16string text = {}, int value = 0) {
    kywin::UiAction a;
    a.kind = kind;
    a.target.dialog = dialog;
    a.target.control = control;
    a.text = std::move(text);
    a.value = value;
    kywin::QueueUi(a);
  }
  static bool Logged(std::u16string_view part) {
    for (const std::u16string& l : kywin::UiLog())
      if (l.find(part) != std::u16string::npos)
        return true;
    return false;
  }
};

// ---- The handle map ----

TEST_F(MfcWindowTest, CreationThroughTheHookAttachesBeforeWmCreate) {
  OwnerWnd owner;
  ASSERT_TRUE(owner.Make());
  EXPECT_TRUE(owner.created);
  EXPECT_EQ(owner.sawHandleInCreate, owner.m_hWnd);
  EXPECT_EQ(CWnd::FromHandlePermanent(owner.m_hWnd), &owner);
  EXPECT_EQ(kywin::Live().hooks, 0); // the creation hook went with the creation
  owner.DestroyWindow();
  EXPECT_EQ(owner.m_hWnd, nullptr);
  EXPECT_EQ(kymfc::Live().permanentWindows, 0);
}

TEST_F(MfcWindowTest, AFailedCreationLeavesNothingAttached) {
  CWnd w;
  EXPECT_FALSE(w.CreateEx(0, u"NoSuchClass", u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(w.m_hWnd, nullptr);
  EXPECT_EQ(kywin::Live().hooks, 0);
}

TEST_F(MfcWindowTest, SelfDeletingWindowGoesWithItsHandle) {
  auto* w = new SelfDeleting;
  ASSERT_TRUE(w->CreateEx(0, u"STATIC", u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(SelfDeleting::alive, 1);
  ::DestroyWindow(w->m_hWnd);
  EXPECT_EQ(SelfDeleting::alive, 0);
}

TEST_F(MfcWindowTest, SubclassingRoutesMessagesAndUnsubclassRestores) {
  HWND edit = ::CreateWindowExW(0, u"EDIT", u"text", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  const LONG_PTR original = ::GetWindowLongPtrW(edit, GWLP_WNDPROC);
  // Before: a temporary object, freed with the temporary maps.
  CWnd* temp = CWnd::FromHandle(edit);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
  EXPECT_EQ(kymfc::Live().tempWindows, 1);
  {
    TraceEdit e;
    ASSERT_TRUE(e.SubclassWindow(edit));
    EXPECT_EQ(gWindowTrace, std::vector<std::string>{"edit presubclass"});
    EXPECT_EQ(kymfc::Live().tempWindows, 0); // the permanent object replaced it
    EXPECT_EQ(CWnd::FromHandle(edit), &e);
    EXPECT_NE(::GetWindowLongPtrW(edit, GWLP_WNDPROC), original);
    CWnd other;
    EXPECT_FALSE(other.SubclassWindow(edit)); // one object per window
    EXPECT_FALSE(other.Attach(edit));
    // Unhandled messages reach the edit's own procedure.
    e.SetWindowText(u"changed");
    CString s;
    e.GetWindowText(s);
    EXPECT_EQ(NarrowText(s), "changed");
    EXPECT_EQ(e.UnsubclassWindow(), edit);
    EXPECT_EQ(::GetWindowLongPtrW(edit, GWLP_WNDPROC), original);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
  } // the object let go of the window: it stays
  EXPECT_TRUE(::IsWindow(edit));
  {
    CWnd holder;
    ASSERT_TRUE(holder.Attach(edit));
  } // an object holding its window destroys it
  EXPECT_FALSE(::IsWindow(edit));
}

// ---- Message maps ----

TEST_F(MfcWindowTest, MapDispatchFollowsTheClassChain) {
  TestDialog dlg;
  dlg.exchangeControls = false;
  ASSERT_TRUE(dlg.Create(kMainId));
  gWindowTrace.clear();
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {WM_APP + 2, 0, 0, 22, {"derived app2"}},            // derived entry wins over the base's
      {WM_APP + 3, 9, 0, 3, {"base app3 9"}},              // base entry reached through the chain
      {WM_COMMAND, 2001, 0, 1, {"base 2001"}},             // base command, menu form
      {WM_COMMAND, 3002, 0, 1, {"range 3002"}},            // a range entry gets the id
      {WM_COMMAND, 3004, 0, 0, {}},                        // outside the range: not handled
      {WM_APP + 9, 0, 0, 0, {}},                           // no entry: the dialog's default
      {WM_COMMAND, MAKEWPARAM(1001, EN_CHANGE), 0, 0, {}}, // control notification needs the control
  };
  // Forwards, backwards, then each case twice: the object remembers its last lookups, and a
  // remembered answer must never stand in for another message, code or id.
  std::vector<const Case*> order;
  for (const Case& c : cases)
    order.push_back(&c);
  for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)
    order.push_back(&*it);
  for (const Case& c : cases)
    order.insert(order.end(), {&c, &c});
  for (const Case* c : order) {
    gWindowTrace.clear();
    LPARAM lParam = c->lParam;
    EXPECT_EQ(dlg.SendMessage(c->message, c->wParam, lParam), c->result) << c->message << " " << c->wParam;
    EXPECT_EQ(gWindowTrace, c->trace) << c->message << " " << c->wParam;
  }
  // A control's notification, with the control as sender (the edit tells of its new text).
  gWindowTrace.clear();
  ::SetWindowTextW(::GetDlgItem(dlg.m_hWnd, 1001), u"typed");
  EXPECT_EQ(gWindowTrace, std::vector<std::string>{"edit change"});
  // Unmapped messages still reach the window's own procedure.
  dlg.SetWindowText(u"Renamed");
  CString caption;
  dlg.GetWindowText(caption);
  EXPECT_EQ(NarrowText(caption), "Renamed");
  dlg.DestroyWindow();
  EXPECT_EQ(gWindowTrace.back(), "destroy");
}

// While a base class is being built, the object's map is the base's: a command the derived class
// handles is not handled then, and is once the object is whole (and again not while a base is
// being destroyed), though the object asks the same question each time.
class CommandBase : public CCmdTarget {
public:
  CommandBase() { answers.push_back(OnCmdMsg(7001, CN_COMMAND, nullptr, nullptr)); }
  ~CommandBase() override { answers.push_back(OnCmdMsg(7001, CN_COMMAND, nullptr, nullptr)); }
  static inline std::vector<BOOL> answers;
};
class CommandDerived : public CommandBase {
public:
  int handled = 0;

protected:
  void OnSeven() { ++handled; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CommandDerived, CommandBase)
ON_COMMAND(7001, OnSeven)
END_MESSAGE_MAP()

TEST_F(MfcWindowTest, AnObjectsMapIsItsBasesWhileTheBaseIsBuilt) {
  CommandBase::answers.clear();
  {
    CommandDerived target;
    EXPECT_TRUE(target.OnCmdMsg(7001, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(target.OnCmdMsg(7001, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(target.OnCmdMsg(7002, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(target.handled, 2);
  }
  EXPECT_EQ(CommandBase::answers, (std::vector<BOOL>{FALSE, FALSE}));
}

TEST_F(MfcWindowTest, ReflectionGivesTheControlTheFirstWord) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create(kMainId));
  HWND button = dlg.m_button.m_hWnd;
  ASSERT_NE(button, nullptr);
  const WPARAM clicked = MAKEWPARAM(1009, BN_CLICKED);
  // The control takes the click: the parent's entry is not run.
  gWindowTrace.clear();
  dlg.SendMessage(WM_COMMAND, clicked, reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(gWindowTrace, std::vector<std::string>{"button reflect"});
  // The control's _EX handler passes it on: the parent hears it too.
  dlg.m_button.pass = TRUE;
  gWindowTrace.clear();
  dlg.SendMessage(WM_COMMAND, clicked, reinterpret_cast<LPARAM>(button));
  EXPECT_EQ(gWindowTrace, (std::vector<std::string>{"button reflect", "dialog 1009"}));
  // A notification reflected without _EX: only the control, with its result.
  NMHDR hdr{button, 1009, NM_CLICK};
  gWindowTrace.clear();
  EXPECT_EQ(dlg.SendMessage(WM_NOTIFY, 1009, reinterpret_cast<LPARAM>(&hdr)), 77);
  EXPECT_EQ(gWindowTrace, std::vector<std::string>{"button notify " + std::to_string(static_cast<int>(NM_CLICK))});
  // From a control without an object: the dialog's ON_NOTIFY entry, by the sender's id.
  NMHDR other{::GetDlgItem(dlg.m_hWnd, 1010), 1010, NM_CLICK};
  gWindowTrace.clear();
  EXPECT_EQ(dlg.SendMessage(WM_NOTIFY, 1010, reinterpret_cast<LPARAM>(&other)), 5);
  EXPECT_EQ(gWindowTrace, std::vector<std::string>{"dialog notify 1010"});
  // Colours: the control's own brush; a control without one leaves it to the parent.
  gWindowTrace.clear();
  HDC dc = ::GetDC(dlg.m_hWnd);
  EXPECT_EQ(dlg.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button)),
            reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH)));
  dlg.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                  reinterpret_cast<LPARAM>(::GetDlgItem(dlg.m_hWnd, 1002)));
  ::ReleaseDC(dlg.m_hWnd, dc);
  EXPECT_EQ(gWindowTrace, (std::vector<std::string>{"button colour " + std::to_string(CTLCOLOR_BTN),
                                                    "dialog colour " + std::to_string(CTLCOLOR_EDIT)}));
  // Owner drawing reaches the control's virtual functions.
  gWindowTrace.clear();
  MEASUREITEMSTRUCT mis{ODT_LISTBOX, 1013, 4, 0, 0, 0};
  dlg.SendMessage(WM_MEASUREITEM, 1013, reinterpret_cast<LPARAM>(&mis));
  DRAWITEMSTRUCT dis{ODT_LISTBOX, 1013, 4, ODA_DRAWENTIRE, 0, dlg.m_list.m_hWnd, nullptr, {0, 0, 10, 10}, 0};
  dlg.SendMessage(WM_DRAWITEM, 1013, reinterpret_cast<LPARAM>(&dis));
  EXPECT_EQ(gWindowTrace, (std::vector<std::string>{"list measure 4", "list draw 4"}));
  EXPECT_EQ(mis.itemHeight, 21u);
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_button.m_hWnd, nullptr); // detached as their windows went
  EXPECT_EQ(dlg.m_edit.m_hWnd, nullptr);
}

// ---- Data exchange ----

TEST_F(MfcWindowTest, ExchangeIntoTheControlsFormatsTheValues) {
  TestDialog dlg;
  dlg.m_text = u"hello";
  dlg.m_int = -12;
  dlg.m_double = 0.1;
  dlg.m_check = 1;
  dlg.m_radio = 2;
  dlg.m_combo = 1;
  ASSERT_TRUE(dlg.Create(kMainId));
  EXPECT_EQ(dlg.initTexts, (std::vector<std::string>{"hello", "-12", "0.1"}));
  EXPECT_EQ(dlg.IsDlgButtonChecked(1004), 1u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(1005), 0u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(1006), 0u);
  EXPECT_EQ(dlg.IsDlgButtonChecked(1007), 1u);
  EXPECT_EQ(dlg.SendDlgItemMessage(1008, CB_GETCURSEL), 1);
  // Setting the controls is quiet: no EN_CHANGE handler ran while the dialog exchanged.
  EXPECT_EQ(std::count(gWindowTrace.begin(), gWindowTrace.end(), "edit change"), 0);
  // Out-of-range values: a check state outside 0..2 shows unchecked; a radio index outside the
  // group checks none.
  dlg.m_check = 7;
  dlg.m_radio = 5;
  EXPECT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(dlg.m_check, 0);
  EXPECT_EQ(dlg.IsDlgButtonChecked(1004), 0u);
  for (int id : {1005, 1006, 1007})
    EXPECT_EQ(dlg.IsDlgButtonChecked(id), 0u) << id;
  dlg.DestroyWindow();
}

TEST_F(MfcWindowTest, ExchangeFromTheControlsParsesOrRefuses) {
  struct Case {
    const char16_t* intText;
    const char16_t* doubleText;
    bool ok;
    int intValue;
    double doubleValue;
  };
  const Case cases[] = {
      {u"42", u"2.5", true, 42, 2.5},
      {u" -7 ", u"1e3", true, -7, 1000.0},
      {u"+0", u"-0.125", true, 0, -0.125},
      {u"12a", u"1", false, 0, 0},         // trailing letters
      {u"", u"1", false, 0, 0},            // nothing typed
      {u"3", u"2,5", false, 3, 0},         // the int is taken, the double refused
      {u"99999999999", u"1", false, 0, 0}, // out of range
  };
  for (const Case& c : cases) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create(kMainId));
    dlg.m_int = 0;
    dlg.m_double = 0;
    dlg.SetDlgItemText(1001, u"typed text");
    dlg.SetDlgItemText(1002, c.intText);
    dlg.SetDlgItemText(1003, c.doubleText);
    dlg.CheckDlgButton(1004, 0);
    dlg.CheckRadioButton(1005, 1007, 1006);
    dlg.SendDlgItemMessage(1008, CB_SETCURSEL, 2);
    kywin::ClearMessageBoxLog();
    EXPECT_EQ(dlg.UpdateData(TRUE), c.ok ? TRUE : FALSE) << NarrowText(CString(c.intText));
    EXPECT_EQ(NarrowText(dlg.m_text), "typed text");
    EXPECT_EQ(dlg.m_int, c.intValue);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(dlg.m_double, c.doubleValue);
      EXPECT_EQ(dlg.m_check, 0);
      EXPECT_EQ(dlg.m_radio, 1);
      EXPECT_EQ(dlg.m_combo, 2);
      EXPECT_TRUE(kywin::MessageBoxLog().empty());
    } else {
      // The user is told, and the failing edit gets the focus back.
      ASSERT_EQ(kywin::MessageBoxLog().size(), 1u);
      const HWND failed = ::GetDlgItem(dlg.m_hWnd, c.intValue == 3 ? 1003 : 1002);
      EXPECT_EQ(::GetFocus(), failed);
    }
    dlg.DestroyWindow();
    AfxUnlockTempMaps();
  }
}

TEST_F(MfcWindowTest, RadioGroupWithNoneCheckedReadsMinusOne) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create(kMainId));
  for (int id : {1005, 1006, 1007})
    dlg.CheckDlgButton(id, 0);
  EXPECT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.m_radio, -1);
  dlg.DestroyWindow();
}

TEST_F(MfcWindowTest, ModalDialogExchangesBothWaysThroughTheUser) {
  OwnerWnd owner;
  ASSERT_TRUE(owner.Make());
  TestDialog dlg(kMainId, &owner);
  dlg.m_int = 5;
  Queue(kywin::UiKind::Set, kMainId, 1001, u"typed");
  Queue(kywin::UiKind::Set, kMainId, 1002, u"17");
  Queue(kywin::UiKind::Set, kMainId, 1003, u"0.75");
  Queue(kywin::UiKind::Check, kMainId, 1004, {}, 0);
  Queue(kywin::UiKind::Check, kMainId, 1005, {}, 1);
  Queue(kywin::UiKind::Select, kMainId, 1008, u"gamma");
  Queue(kywin::UiKind::Click, kMainId, IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.initTexts[1], "5");
  EXPECT_EQ(NarrowText(dlg.m_text), "typed");
  EXPECT_EQ(dlg.m_int, 17);
  EXPECT_DOUBLE_EQ(dlg.m_double, 0.75);
  EXPECT_EQ(dlg.m_check, 0);
  EXPECT_EQ(dlg.m_radio, 0);
  EXPECT_EQ(dlg.m_combo, 2);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_TRUE(owner.IsWindowEnabled());
  owner.DestroyWindow();
}

TEST_F(MfcWindowTest, BadValueKeepsTheModalDialogOpen) {
  TestDialog dlg;
  Queue(kywin::UiKind::Set, kMainId, 1002, u"x");
  Queue(kywin::UiKind::Click, kMainId, IDOK); // refused: a message box, the dialog stays
  Queue(kywin::UiKind::Set, kMainId, 1002, u"8");
  Queue(kywin::UiKind::Click, kMainId, IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_int, 8);
  EXPECT_EQ(kywin::MessageBoxLog().size(), 1u);
}

// ---- PreTranslateMessage ----

TEST_F(MfcWindowTest, PreTranslateRunsFromTheTargetUpThenTheDialogManager) {
  TestDialog dlg;
  dlg.traceKeys = true;
  Queue(kywin::UiKind::Click, kMainId, 1001); // focus into the edit
  kywin::UiAction tab;
  tab.kind = kywin::UiKind::Key;
  tab.value = VK_TAB;
  kywin::QueueUi(tab);
  Queue(kywin::UiKind::Click, kMainId, IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  std::vector<std::string> walk;
  for (const std::string& t : gWindowTrace)
    if (t.find("pretranslate") != std::string::npos)
      walk.push_back(t);
  // The Tab key: the edit first, then the dialog (which then hands it to the dialog manager);
  // the Cancel click goes the same way.
  ASSERT_GE(walk.size(), 2u);
  EXPECT_EQ(walk[0], "edit pretranslate");
  EXPECT_EQ(walk[1], "dialog pretranslate");
  // The dialog manager moved the focus on with the Tab.
  EXPECT_TRUE(Logged(u"focus EDIT 1002")) << "Tab did not move the focus";
}

TEST_F(MfcWindowTest, AControlThatEatsTheKeyStopsTheWalk) {
  TestDialog dlg;
  dlg.traceKeys = true;
  dlg.m_edit.eat = TRUE;
  Queue(kywin::UiKind::Click, kMainId, 1001);
  kywin::UiAction tab;
  tab.kind = kywin::UiKind::Key;
  tab.value = VK_TAB;
  kywin::QueueUi(tab);
  Queue(kywin::UiKind::Click, kMainId, IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(std::count(gWindowTrace.begin(), gWindowTrace.end(), "edit pretranslate"), 1);
  EXPECT_EQ(std::count(gWindowTrace.begin(), gWindowTrace.end(), "dialog pretranslate"), 0);
  EXPECT_FALSE(Logged(u"focus EDIT 1002")); // the dialog manager never saw the Tab
}

// ---- Modal runs ----

TEST_F(MfcWindowTest, NestedModalDialogsDisableAndRestoreTheirOwners) {
  OwnerWnd owner;
  ASSERT_TRUE(owner.Make());
  TestDialog outer(kMainId, &owner);
  INT_PTR innerResult = 0;
  CString innerText;
  outer.onNested = [&](TestDialog& self) {
    class Inner : public CDialog {
    public:
      Inner(CWnd* parent, CString* text) : CDialog(kInnerId, parent), text_(text) {}
      void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 1101, *text_); }

    private:
      CString* text_;
    } inner(&self, &innerText);
    innerResult = inner.DoModal();
    EXPECT_TRUE(self.IsWindowEnabled());   // enabled again once the inner dialog is gone
    EXPECT_FALSE(owner.IsWindowEnabled()); // still the outer dialog's
  };
  Queue(kywin::UiKind::Click, kMainId, 1010);
  Queue(kywin::UiKind::Set, kInnerId, 1101, u"inner");
  Queue(kywin::UiKind::Click, kInnerId, IDOK);
  Queue(kywin::UiKind::Click, kMainId, IDCANCEL);
  EXPECT_EQ(outer.DoModal(), IDCANCEL);
  EXPECT_EQ(innerResult, IDOK);
  EXPECT_EQ(NarrowText(innerText), "inner");
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_FALSE(Logged(u"refused"));
  // The application heard of both runs, paired and nested.
  EXPECT_EQ(kymfc::TakeEnableModelessLog(), (std::vector<BOOL>{FALSE, FALSE, TRUE, TRUE}));
  owner.DestroyWindow();
}

TEST_F(MfcWindowTest, ADesktopParentIsNeverDisabled) {
  // Given the desktop as its parent, a modal dialog has no owner to disable; disabling the
  // desktop would have left the user's clicks refused.
  HWND desktop = ::GetDesktopWindow();
  TestDialog dlg(kMainId, CWnd::FromHandle(desktop));
  BOOL enabledInside = FALSE;
  dlg.onNested = [&](TestDialog&) { enabledInside = ::IsWindowEnabled(desktop); };
  Queue(kywin::UiKind::Click, kMainId, 1010);
  Queue(kywin::UiKind::Click, kMainId, IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(enabledInside);
  EXPECT_TRUE(::IsWindowEnabled(desktop));
  EXPECT_FALSE(Logged(u"desktop disabled"));
  EXPECT_FALSE(Logged(u"refused"));
}

TEST_F(MfcWindowTest, InnerDialogIsModalToTheOuterOne) {
  TestDialog outer;
  BOOL outerEnabledDuringInner = TRUE;
  outer.onNested = [&](TestDialog& self) {
    class Inner : public CDialog {
    public:
      Inner(CWnd* parent, BOOL* seen, HWND outerWnd) : CDialog(kInnerId, parent), seen_(seen), outer_(outerWnd) {}
      BOOL OnInitDialog() override {
        *seen_ = ::IsWindowEnabled(outer_);
        return CDialog::OnInitDialog();
      }

    private:
      BOOL* seen_;
      HWND outer_;
    } inner(&self, &outerEnabledDuringInner, self.m_hWnd);
    EXPECT_EQ(inner.DoModal(), IDCANCEL);
  };
  // The user's actions in order: into the inner dialog, then back in the outer one.
  Queue(kywin::UiKind::Click, kMainId, 1010);
  Queue(kywin::UiKind::Click, kInnerId, IDCANCEL);
  Queue(kywin::UiKind::Click, kMainId, IDOK);
  EXPECT_EQ(outer.DoModal(), IDOK);
  EXPECT_FALSE(outerEnabledDuringInner);
}

TEST_F(MfcWindowTest, IdleMessagesGoToTheOwnerUnlessTheTemplateSaysNo) {
  struct Case {
    UINT id;
    int enterIdle;
  };
  for (const Case& c : {Case{kInnerId, 1}, Case{kQuietId, 0}}) {
    OwnerWnd owner;
    ASSERT_TRUE(owner.Make());
    CDialog dlg(c.id, &owner);
    // No input at all: the loop idles once, then the input runs out and closes the dialog.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.id;
    EXPECT_EQ(owner.enterIdle, c.enterIdle) << c.id;
    owner.DestroyWindow();
  }
}

TEST_F(MfcWindowTest, EndDialogInOnInitDialogSkipsTheLoop) {
  OwnerWnd owner;
  ASSERT_TRUE(owner.Make());
  TestDialog dlg(kMainId, &owner);
  dlg.endInInit = true;
  EXPECT_EQ(dlg.DoModal(), 44);
  EXPECT_EQ(dlg.kickIdle, 0);
  EXPECT_EQ(owner.enterIdle, 0);
  EXPECT_TRUE(owner.IsWindowEnabled());
  owner.DestroyWindow();
}

TEST_F(MfcWindowTest, RunModalLoopReturnsTheEndModalLoopResultAndClearsItsFlags) {
  TestDialog dlg;
  dlg.onNested = [](TestDialog& self) { self.EndModalLoop(9); };
  Queue(kywin::UiKind::Click, kMainId, 1010);
  ASSERT_TRUE(dlg.Create(kMainId));
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(dlg.RunModalLoop(MLF_NOIDLEMSG | MLF_NOKICKIDLE), 9);
  EXPECT_EQ(dlg.m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL), 0u);
  EXPECT_EQ(dlg.kickIdle, 0);
  dlg.DestroyWindow();
}

TEST_F(MfcWindowTest, MissingTemplateGivesMinusOneAndNoWindow) {
  OwnerWnd owner;
  ASSERT_TRUE(owner.Make());
  CDialog dlg(kMissingId, &owner);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_TRUE(kymfc::TakeEnableModelessLog().empty()); // nothing was started
  CDialog modeless;
  EXPECT_FALSE(modeless.Create(kMissingId));
  owner.DestroyWindow();
}

TEST_F(MfcWindowTest, IndirectTemplatesRunModalAndModeless) {
  CDialog modal;
  ASSERT_TRUE(modal.InitModalIndirect(&kInner));
  Queue(kywin::UiKind::Click, 0, IDOK);
  EXPECT_EQ(modal.DoModal(), IDOK);
  CDialog modeless;
  ASSERT_TRUE(modeless.CreateIndirect(&kInner));
  EXPECT_TRUE(::IsWindow(modeless.m_hWnd));
  modeless.DestroyWindow();
}

// ---- Exceptions from handlers ----

TEST_F(MfcWindowTest, ExceptionFromAHandlerEndsTheDialogWithMinusOne) {
  OwnerWnd owner;
  ASSERT_TRUE(owner.Make());
  TestDialog dlg(kMainId, &owner);
  Queue(kywin::UiKind::Click, kMainId, 1012);
  Queue(kywin::UiKind::Click, kMainId, IDOK); // never reached
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(kywin::TakeLeftoverUi().size(), 1u);
  EXPECT_EQ(kymfc::TakeEnableModelessLog(), (std::vector<BOOL>{FALSE, TRUE}));
  owner.DestroyWindow();
}

TEST_F(MfcWindowTest, ExceptionFromOnInitDialogGivesMinusOne) {
  TestDialog dlg;
  dlg.throwInInit = true;
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  TestDialog modeless;
  modeless.throwInInit = true;
  EXPECT_FALSE(modeless.Create(kMainId));
  EXPECT_EQ(modeless.m_hWnd, nullptr);
}

TEST_F(MfcWindowTest, ExceptionInTheInnerDialogEndsOnlyTheInnerOne) {
  TestDialog outer;
  INT_PTR innerResult = 0;
  outer.onNested = [&](TestDialog& self) {
    TestDialog inner(kMainId, &self);
    inner.exchangeControls = false;
    innerResult = inner.DoModal();
  };
  Queue(kywin::UiKind::Click, kMainId, 1010);
  Queue(kywin::UiKind::Click, 0, 1012); // in the inner dialog, the active one
  Queue(kywin::UiKind::Click, 0, IDOK); // back in the outer one
  EXPECT_EQ(outer.DoModal(), IDOK);
  EXPECT_EQ(innerResult, -1);
}

TEST_F(MfcWindowTest, ExceptionWithNoLoopRunningIsFreedAndLogged) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create(kMainId));
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(1012, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dlg.m_hWnd, 1012)));
  EXPECT_EQ(kymfc::TakeExceptionLog().size(), 1u);
  EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
  dlg.DestroyWindow();
}

// ---- Tool tips ----

TEST_F(MfcWindowTest, HoverAsksTheOwnerForTheTipWhileTheBitIsSet) {
  TestDialog dlg;
  dlg.tips = true;
  dlg.onNested = [](TestDialog& self) { self.m_nFlags &= ~WF_TOOLTIPS; };
  Queue(kywin::UiKind::Hover, kMainId, 1002);
  Queue(kywin::UiKind::Click, kMainId, 1010); // clears the tool-tip bit
  Queue(kywin::UiKind::Hover, kMainId, 1003);
  Queue(kywin::UiKind::Click, kMainId, IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.tipsAsked, std::vector<std::string>{"1002"});
  EXPECT_TRUE(Logged(u"tooltip \"tip 2\""));
}

} // namespace

namespace {

TEST_F(MfcWindowTest, ChildrenMadeAfterEnableToolTipsGetTipsOnceTheMouseIsOverThem) {
  TestDialog dlg;
  dlg.tips = true;
  CButton late;
  dlg.onNested = [&late](TestDialog& self) {
    ASSERT_TRUE(late.Create(u"Late", WS_VISIBLE | BS_PUSHBUTTON, CRect(200, 150, 260, 170), &self, 1099));
  };
  Queue(kywin::UiKind::Click, kMainId, 1010); // makes the button
  Queue(kywin::UiKind::Hover, kMainId, 1099); // no tool yet: nothing asked
  Queue(kywin::UiKind::Click, kMainId, 1099); // the mouse over it: the dialog adds its tool
  Queue(kywin::UiKind::Hover, kMainId, 1099);
  Queue(kywin::UiKind::Click, kMainId, IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.tipsAsked, std::vector<std::string>{"1099"});
  EXPECT_EQ(late.m_hWnd, nullptr); // went with the dialog
}

} // namespace

namespace {

TEST_F(MfcWindowTest, QuitEndsTheModalLoopAndIsPassedOutward) {
  TestDialog dlg;
  dlg.onNested = [](TestDialog&) { ::PostQuitMessage(3); };
  Queue(kywin::UiKind::Click, kMainId, 1010);
  Queue(kywin::UiKind::Click, kMainId, IDOK); // never reached
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  // The loop outside hears the quit too, with its code.
  MSG m;
  ASSERT_TRUE(::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  kywin::TakeLeftoverUi();
}

} // namespace
