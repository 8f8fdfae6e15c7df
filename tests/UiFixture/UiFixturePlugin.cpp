// A plug-in with a raw Win32 dialog behind a script function, as the part dialogs are written:
// an edit whose changes restart a 100 ms timer that recomputes the value, a combo box, a list
// view with a context menu, a tool bar with tips, and a thread keyboard hook that moves the
// focus on Tab itself.
//
// "UiFixtureDialog" (number, out text): shows dialog 1150 with the number; OK answers 1 and
// writes the value back and "GRADE/ROW" into the text; Cancel answers 2.
#include <KyrGeometry.h>
#include <KyrHostUtils.h>
#include <commctrl.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// Runs one modal dialog over a State that lives on the stack of UiFixtureDialog. Init stores the
// State's address in the window and sets the keyboard hook; DialogProc then changes the State as
// messages arrive. Typing reaches the value only through the timer, while the menu command doubles
// it directly. The grade and row are read when OK is pressed, and the script's arguments are
// written after the dialog has closed. The hook finds its window through globals, so the code
// serves one open dialog at a time.
enum : WORD { kValue = 1001, kGrade = 1006, kStatus = 1263, kGrid = 1291, kToolBar = 1300 };
// kTimer is the timer's id; the interval, also 100, is a separate argument of SetTimer.
enum : UINT { kHelp = 57670, kPreview = 1744, kDouble = 2001, kClear = 2002, kTimer = 100 };

// The closing nullptr ends the list. Init adds no grades, so the combo box has just these and
// starts with none selected.
const char16_t* const kGrades[] = {u"Steel 40X", u"Steel 45", u"Titanium", nullptr};
const KyWinDialogItem kItems[] = {
    {u"EDIT", u"", kValue, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 4, 4, 80, 12, nullptr},
    {u"COMBOBOX", u"", kGrade, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 90, 4, 80, 60, kGrades},
    {WC_LISTVIEWW, u"", kGrid, WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0, 4, 20, 233, 100, nullptr},
    {u"STATIC", u"", kStatus, WS_VISIBLE | SS_LEFT, 0, 4, 125, 120, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 130, 125, 50, 15, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 185, 125, 50, 15, nullptr},
};
// The last number is the length of kItems and has to change with it.
const KyWinDialogTemplate kDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                     0,
                                     0,
                                     0,
                                     241,
                                     145,
                                     u"Joint of Tubes",
                                     u"MS Shell Dlg",
                                     8,
                                     kItems,
                                     6};

// Filled while the dialog runs and read after it closes. The grade and row stay empty if nothing
// is selected.
struct State {
  double value = 0;
  std::u16string grade;
  std::u16string row;
  bool preview = false;
};

// Both are set in Init and cleared in WM_DESTROY; a null gDialog makes Hook pass every key on.
HWND gDialog = nullptr;
HHOOK gHook = nullptr;

// "12,5" and "12.5" both give 12.5; empty text or text that starts with no number gives 0.
double Parse(HWND edit) {
  WCHAR text[64];
  GetWindowTextW(edit, text, 64);
  std::string ascii;
  for (const WCHAR* p = text; *p; ++p)
    ascii += *p == u',' ? '.' : static_cast<char>(*p); // both separators
  return std::atof(ascii.c_str());
}

void ShowValue(HWND dlg, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "value %g", value);
  std::u16string wide(text, text + std::char_traits<char>::length(text));
  SetDlgItemTextW(dlg, kStatus, wide.c_str());
}

LRESULT CALLBACK Hook(int code, WPARAM vk, LPARAM l) {
  // Bit 31 of a keyboard hook's lParam is clear on a press and set on a release.
  const bool press = !(static_cast<DWORD>(l) & 0x80000000u);
  // GetKeyState is negative while a key is down, so Ctrl+Tab is passed on, as is Tab when the
  // focus lies outside the dialog.
  if (code == HC_ACTION && gDialog && vk == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && IsChild(gDialog, GetFocus())) {
    if (press)
      SendMessageW(gDialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
    // Press and release are both swallowed, but only the press moves the focus. Passing the press
    // on would let the dialog manager move it a second time.
    return 1;
  }
  return CallNextHookEx(gHook, code, vk, l);
}

void Init(HWND dlg, State* s) {
  gDialog = dlg;
  // Has to come before the controls are filled, since their notifications enter DialogProc, which
  // takes its State from here.
  SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  // A hook for a thread of the same process, with its procedure in that process, takes a null
  // module.
  gHook = SetWindowsHookExW(WH_KEYBOARD, Hook, nullptr, GetCurrentThreadId());
  HWND grid = GetDlgItem(dlg, kGrid);
  SendMessageW(grid, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const char16_t* columns[] = {u"№", u"Parameter"};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNW c{
        LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM, 0, i ? 200 : 30, const_cast<LPWSTR>(columns[i]), 0, i, 0, 0, 0, 0, 0};
    SendMessageW(grid, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&c));
  }
  const char16_t* rows[] = {u"Outer diameter", u"Wall thickness", u"Bend radius"};
  // Rows are numbered "1" to "3" in column 0; the parameter name goes into column 1, the one OK
  // reads back.
  for (int i = 0; i < 3; ++i) {
    const std::u16string number(1, static_cast<char16_t>(u'1' + i));
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(number.c_str());
    item.lParam = 100 + i;
    SendMessageW(grid, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    LVITEMW cell{};
    cell.iSubItem = 1;
    cell.pszText = const_cast<LPWSTR>(rows[i]);
    SendMessageW(grid, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&cell));
  }
  HWND tb =
      CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                      WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NORESIZE | CCS_NOPARENTALIGN, 6,
                      230, 60, 22, dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolBar)), nullptr, nullptr);
  const TBBUTTON buttons[] = {{0, static_cast<int>(kHelp), TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0},
                              {1, static_cast<int>(kPreview), TBSTATE_ENABLED, BTNS_CHECK, {}, 0, 0}};
  // The tool bar must know the size of TBBUTTON before any button is added.
  SendMessageW(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(tb, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
  char text[32];
  std::snprintf(text, sizeof text, "%g", s->value);
  std::u16string wide(text, text + std::char_traits<char>::length(text));
  SetDlgItemTextW(dlg, kValue, wide.c_str());
  // Setting the edit's text sends EN_CHANGE at once, which started the timer.
  KillTimer(dlg, kTimer); // the initial text is no user's change
  ShowValue(dlg, s->value);
}

INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, so that case takes the State from lParam
  // instead.
  auto* s = reinterpret_cast<State*>(GetWindowLongPtrW(dlg, GWLP_USERDATA));
  switch (msg) {
  case WM_INITDIALOG: Init(dlg, reinterpret_cast<State*>(lParam)); return TRUE;
  case WM_TIMER:
    if (wParam == kTimer) {
      // A Win32 timer repeats until killed; one tick is wanted for each pause in typing.
      KillTimer(dlg, kTimer);
      s->value = Parse(GetDlgItem(dlg, kValue));
      ShowValue(dlg, s->value);
    }
    return TRUE;
  case WM_CONTEXTMENU: {
    if (reinterpret_cast<HWND>(wParam) != GetDlgItem(dlg, kGrid))
      return FALSE;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kDouble, u"&Double");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, kClear, u"&Clear");
    // TPM_RETURNCMD returns the chosen id instead of sending WM_COMMAND, and 0 when the menu is
    // dismissed. The coordinates in lParam are already screen coordinates, as the call expects.
    const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, GET_X_LPARAM(lParam),
                                                           GET_Y_LPARAM(lParam), dlg, nullptr));
    DestroyMenu(menu);
    if (chosen == kDouble) {
      // The edit keeps its old text, so a later change there replaces the doubled value with the
      // parsed one.
      s->value *= 2;
      ShowValue(dlg, s->value);
    }
    return TRUE;
  }
  case WM_NOTIFY: {
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    if (nm->code == TTN_NEEDTEXTW) {
      auto* tip = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      // The tool bar has two buttons, so any id other than kHelp is taken as the preview.
      tip->lpszText = const_cast<LPWSTR>(nm->idFrom == kHelp ? u"Help" : u"Show the preview");
      return TRUE;
    }
    return FALSE;
  }
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case kValue:
      // SetTimer with an id in use restarts that timer, so the value is parsed 100 ms after the
      // last change, not after each key.
      if (HIWORD(wParam) == EN_CHANGE)
        SetTimer(dlg, kTimer, 100, nullptr);
      return TRUE;
    // The button is a check button that toggles itself on each click; this flag starts false like
    // it and flips in step.
    case kPreview: s->preview = !s->preview; return TRUE;
    case IDOK: {
      WCHAR grade[32] = {};
      const LRESULT sel = SendDlgItemMessageW(dlg, kGrade, CB_GETCURSEL, 0, 0);
      // CB_GETCURSEL gives -1 when nothing is selected, and the zeroed buffer then yields an empty
      // grade.
      if (sel >= 0)
        SendDlgItemMessageW(dlg, kGrade, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(grade));
      s->grade = grade;
      HWND grid = GetDlgItem(dlg, kGrid);
      // Searching from -1 includes row 0; the result is -1 when no row is selected.
      const LRESULT row = SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
      WCHAR text[64] = {};
      LVITEMW cell{};
      cell.iSubItem = 1;
      cell.pszText = text;
      cell.cchTextMax = 64;
      if (row >= 0)
        SendMessageW(grid, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
      s->row = text;
      EndDialog(dlg, IDOK);
      return TRUE;
    }
    case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
    default: return FALSE;
    }
  case WM_DESTROY:
    // The hook belongs to the thread, not the window, so it would outlive the dialog if not
    // removed here.
    UnhookWindowsHookEx(gHook);
    gHook = nullptr;
    gDialog = nullptr;
    return TRUE;
  default: return FALSE;
  }
}

int UiFixtureDialog(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 2)
    return 0;
  State s;
  s.value = args[0].m_dValue;
  HINSTANCE self = nullptr;
  MEMORY_BASIC_INFORMATION info{};
  // The allocation base of the page holding this function is the module's load address, which
  // serves as its HINSTANCE for finding the dialog template.
  if (VirtualQuery(reinterpret_cast<LPCVOID>(&UiFixtureDialog), &info, sizeof info))
    self = static_cast<HINSTANCE>(info.AllocationBase);
  const INT_PTR result =
      DialogBoxParamW(self, MAKEINTRESOURCEW(1150), nullptr, DialogProc, reinterpret_cast<LPARAM>(&s));
  // Cancel and a dialog that could not be created both end here, with the arguments left
  // untouched.
  if (result != IDOK)
    return 2;
  args[0].SetDouble(s.value);
  // With nothing selected the text is "/"; with all three set it is like "Steel 45/Wall
  // thickness/preview".
  const std::u16string text = s.grade + u"/" + s.row + (s.preview ? u"/preview" : u"");
  args[1].SetText(text.c_str());
  return 1;
}

} // namespace

// The id 1150 must match the one passed to DialogBoxParamW; the zero entry ends the table.
KYWIN_DIALOG_TABLE = {{1033, 1150, &kDialog}, {0, 0, nullptr}};

extern "C" __declspec(dllexport) void KYRInit() { RegisterParserFunction(UiFixtureDialog, u"UiFixtureDialog"); }
extern "C" __declspec(dllexport) void KYRUnInit() {}
