// CDialog (modeless and modal), data exchange and the application object.
#include "afxstate.h"

#include <kywin/testing.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

using kymfc::detail::State;

// ---- CDialog ----

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog() noexcept = default;

// The number travels as a MAKEINTRESOURCE pointer; nothing is loaded until Create or DoModal looks
// the template up.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) noexcept
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_pParentWnd(pParentWnd), m_nIDHelp(nIDTemplate) {}

CDialog::CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd) noexcept
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
  if (IS_INTRESOURCE(lpszTemplateName))
    m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
}

CDialog::~CDialog() = default;

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDHelp = nIDTemplate;
  return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCWSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  // The search and the load must use the same module, the one that holds the template. If none
  // does, the search below fails and Create returns FALSE.
  HINSTANCE hInst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
  HRSRC hResource = ::FindResourceW(hInst, lpszTemplateName, RT_DIALOG);
  if (!hResource)
    return FALSE;
  auto lpTemplate = static_cast<LPCDLGTEMPLATEW>(::LockResource(::LoadResource(hInst, hResource)));
  return CreateIndirect(lpTemplate, pParentWnd, hInst);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
  if (!pParentWnd)
    pParentWnd = m_pParentWnd;
  try {
    return CreateDlgIndirect(lpDialogTemplate, pParentWnd, hInst);
  } catch (CException* e) {
    // A modeless dialog whose set-up threw is not made.
    e->Delete();
    return FALSE;
  }
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd) {
  m_lpDialogTemplate = lpDialogTemplate;
  // DoModal looks at the name first and the handle second, so both are cleared for the given
  // pointer to be used.
  m_lpszTemplateName = nullptr;
  m_hDialogTemplate = nullptr;
  if (pParentWnd)
    m_pParentWnd = pParentWnd;
  return lpDialogTemplate != nullptr;
}

namespace {

// The window a modal dialog is owned by (the parent's top-level window, else the main window),
// and the root of its owners, which is disabled too when it is another, enabled window.
HWND SafeOwner(HWND hParent, HWND* pWndTop) {
  HWND hWnd = hParent;
  if (!hWnd) {
    CWnd* main = AfxGetMainWnd();
    hWnd = AFX_HWND(main);
  }
  // Climbs from a child control to the first window without WS_CHILD. The guard stops after 1000
  // steps, so a chain that never ends cannot hang the program.
  for (int guard = 0; hWnd && (::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD) && guard < 1000; ++guard)
    hWnd = ::GetParent(hWnd);
  HWND hWndTop = hWnd;
  // For a top-level popup GetParent gives the owner, so this loop goes on up the owners to the
  // last one.
  for (int guard = 0; hWndTop && guard < 1000; ++guard) {
    HWND up = ::GetParent(hWndTop);
    if (!up)
      break;
    hWndTop = up;
  }
  if (pWndTop) {
    // Only a window disabled here is reported, so PostModal never enables one that was already
    // disabled before.
    if (hWndTop && hWndTop != hWnd && ::IsWindowEnabled(hWndTop)) {
      *pWndTop = hWndTop;
      ::EnableWindow(hWndTop, FALSE);
    } else {
      *pWndTop = nullptr;
    }
  }
  return hWnd;
}

} // namespace

// Must be paired with PostModal, which undoes the modeless disabling, the disabled root owner and
// the hook. The returned owner may be null.
HWND CDialog::PreModal() {
  if (CWinApp* app = AfxGetApp())
    app->EnableModeless(FALSE);
  HWND hWnd = SafeOwner(AFX_HWND(m_pParentWnd), &m_hWndTop);
  AfxHookWindowCreate(this);
  return hWnd;
}

void CDialog::PostModal() {
  AfxUnhookWindowCreate();
  Detach();
  if (m_hWndTop && ::IsWindow(m_hWndTop))
    ::EnableWindow(m_hWndTop, TRUE);
  m_hWndTop = nullptr;
  if (CWinApp* app = AfxGetApp())
    app->EnableModeless(TRUE);
}

// The template comes from the resource name if set, else from the template handle, else from the
// pointer InitModalIndirect stored. Creation makes an ordinary dialog window; being modal comes
// from disabling the owner and running a message loop until EndDialog.
INT_PTR CDialog::DoModal() {
  LPCDLGTEMPLATEW lpTemplate = m_lpDialogTemplate;
  HINSTANCE hInst = AfxGetResourceHandle();
  if (m_lpszTemplateName) {
    hInst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    if (HRSRC hResource = ::FindResourceW(hInst, m_lpszTemplateName, RT_DIALOG))
      lpTemplate = static_cast<LPCDLGTEMPLATEW>(::LockResource(::LoadResource(hInst, hResource)));
    else
      lpTemplate = nullptr;
  } else if (m_hDialogTemplate) {
    lpTemplate = static_cast<LPCDLGTEMPLATEW>(::LockResource(m_hDialogTemplate));
  }
  if (!lpTemplate)
    return -1;

  HWND hWndParent = PreModal();
  AfxUnhookWindowCreate();
  bool enableParent = false;
  // An owner that was disabled already, say by an outer modal dialog, is left so and not enabled
  // again at the end.
  if (hWndParent && hWndParent != ::GetDesktopWindow() && ::IsWindowEnabled(hWndParent)) {
    ::EnableWindow(hWndParent, FALSE);
    enableParent = true;
  }
  try {
    if (CreateDlgIndirect(lpTemplate, CWnd::FromHandle(hWndParent), hInst)) {
      // The flag may be gone by now: OnInitDialog can call EndDialog while the window is being
      // made, and then no loop must start.
      if (m_nFlags & WF_CONTINUEMODAL) {
        DWORD flags = MLF_SHOWONIDLE;
        if (GetStyle() & DS_NOIDLEMSG)
          flags |= MLF_NOIDLEMSG;
        RunModalLoop(flags);
      }
      if (m_hWnd)
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
  } catch (CException* e) {
    // The exception stops here and turns into -1; the steps below still run, so the owner is
    // enabled again.
    e->Delete();
    m_nModalResult = -1;
  }
  // The owner is enabled before the dialog is destroyed; a disabled window cannot take the
  // activation, and Windows would pass it to some other window.
  if (enableParent)
    ::EnableWindow(hWndParent, TRUE);
  if (hWndParent && m_hWnd && ::GetActiveWindow() == m_hWnd)
    ::SetActiveWindow(hWndParent);
  // Destroyed before PostModal, because the Detach there drops the handle that DestroyWindow
  // needs.
  DestroyWindow();
  PostModal();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  // Stops DoModal's loop with the result. DoModal itself destroys the window afterwards, so a
  // handler may still use the object after this call.
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
    EndModalLoop(nResult);
  if (m_hWnd)
    ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  Default(); // the dialog manager's part (focus)
  return OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
  // Fills the controls from the variables. A failure ends the dialog with -1, the value DoModal
  // also gives when the dialog cannot be made.
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE))
    return; // a bad value: the dialog stays
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateInput(MSG* pMsg) {
  const bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
                     (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
  if (!input || !m_hWnd)
    return FALSE;
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg))
    return TRUE;
  return PreTranslateInput(pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  // The 1 says that WPARAM is a window handle and not a next or previous flag.
  if (pWndCtrl)
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

// ---- Data exchange ----

CUserException::~CUserException() = default;
void AfxThrowUserException() { throw new CUserException; }

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) noexcept
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWnd = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  if (!hWnd)
    AfxThrowInvalidArgException(); // the dialog has no such control: a fault of the code
  // Remembered for Fail, which returns the focus to this control. The edit mark is cleared here,
  // so PrepareEditCtrl has to set it after this call.
  m_idLastControl = hWnd;
  m_bEditLastControl = FALSE;
  return hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND hWnd = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return hWnd;
}

void CDataExchange::Fail() {
  // Back to the control that failed, its text selected, for the user to correct.
  if (m_idLastControl && ::IsWindow(m_idLastControl)) {
    ::SetFocus(m_idLastControl);
    if (m_bEditLastControl)
      ::SendMessageW(m_idLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

namespace {

CString TextOf(HWND hWnd) {
  CString s;
  CWnd::FromHandle(hWnd)->GetWindowText(s);
  return s;
}

// The text as ASCII without its leading blanks, or nothing when it holds any other character
// (no digit of a number is outside ASCII).
bool AsciiNumberText(const CString& text, std::string& out) {
  out.clear();
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[i];
    if (c > 0x7F)
      return false;
    // Blanks are dropped only before the first other character: " 12 " becomes "12 ", and
    // OnlyBlanks deals with the rest.
    if (!out.empty() || (c != L' ' && c != L'\t'))
      out += static_cast<char>(c);
  }
  return !out.empty();
}

// Whether only blanks follow a parsed number.
bool OnlyBlanks(const char* rest) {
  while (*rest == ' ' || *rest == '\t')
    ++rest;
  return !*rest;
}

// The value of a whole text (blanks around allowed), or nothing.
bool ParseLong(const CString& text, long& out) {
  std::string narrow;
  if (!AsciiNumberText(text, narrow))
    return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  const long v = std::strtol(narrow.c_str(), &end, 10);
  // For "12 " the end points at the blank and 12 is accepted; "12a" leaves the a and fails. out is
  // then untouched.
  if (errno == ERANGE || end == narrow.c_str() || !OnlyBlanks(end))
    return false;
  out = v;
  return true;
}

bool ParseDouble(const CString& text, double& out) {
  std::string narrow;
  if (!AsciiNumberText(text, narrow))
    return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(narrow.c_str(), &end);
  if (end == narrow.c_str() || errno == ERANGE || !OnlyBlanks(end))
    return false;
  out = v;
  return true;
}

void SetText(HWND hWnd, const std::string& text) {
  CString wide(text.c_str());
  ::SetWindowTextW(hWnd, wide);
}

// A bad number: the user is told (a message box the answer queue answers) and the exchange fails.
[[noreturn]] void BadNumber(CDataExchange* pDX, const char16_t* prompt) {
  // The message comes first: closing the box moves the focus, and Fail then puts it on the
  // control.
  AfxMessageBox(prompt, MB_ICONEXCLAMATION);
  pDX->Fail();
}

} // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (rControl.m_hWnd)
    return; // subclassed by the first exchange
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(hWnd))
    AfxThrowInvalidArgException(); // already an object's window: a fault of the code
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = TextOf(hWnd);
  else
    ::SetWindowTextW(hWnd, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long v = 0;
    if (!ParseLong(TextOf(hWnd), v))
      BadNumber(pDX, u"Please enter an integer.");
    // Reached only with a good number, since BadNumber does not return; a bad entry leaves the
    // variable as it was.
    value = v;
  } else {
    SetText(hWnd, std::to_string(value));
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  long v = value;
  DDX_Text(pDX, nIDC, v);
  if (pDX->m_bSaveAndValidate) {
    // Where long has 64 bits, 3000000000 passes ParseLong and is stopped here; where it has 32,
    // ParseLong has refused it.
    if (v < INT_MIN || v > INT_MAX)
      BadNumber(pDX, u"Please enter an integer.");
    value = static_cast<int>(v);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long v = 0;
    // The sign is tested before the cast, which would turn -1 into the largest unsigned value.
    if (!ParseLong(TextOf(hWnd), v) || v < 0 || static_cast<unsigned long>(v) > UINT_MAX)
      BadNumber(pDX, u"Please enter a positive integer.");
    value = static_cast<UINT>(v);
  } else {
    SetText(hWnd, std::to_string(value));
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double v = 0;
    if (!ParseDouble(TextOf(hWnd), v))
      BadNumber(pDX, u"Please enter a number.");
    value = v;
  } else {
    char buffer[64];
    // 0.1 is shown as 0.1; 17 digits would show 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.15g", value); // DBL_DIG significant digits
    SetText(hWnd, buffer);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
  HWND hWnd = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double v = 0;
    if (!ParseDouble(TextOf(hWnd), v))
      BadNumber(pDX, u"Please enter a number.");
    value = static_cast<float>(v);
  } else {
    char buffer[64];
    // Widened, 0.1f is about 0.100000001490116, but six digits show 0.1.
    std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(value)); // FLT_DIG significant digits
    SetText(hWnd, buffer);
  }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessageW(hWnd, BM_GETCHECK, 0, 0));
  } else {
    if (value < 0 || value > 2)
      value = 0; // not a check state: shown unchecked
    ::SendMessageW(hWnd, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  // nIDC is the first button of a group that runs to the next WS_GROUP control.
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = -1;
  int index = 0;
  do {
    // Other controls in the group take no number: radio, label, radio gives the radios 0 and 1.
    if (::SendMessageW(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (pDX->m_bSaveAndValidate) {
        if (::SendMessageW(hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED)
          value = index;
      } else {
        ::SendMessageW(hWnd, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      ++index;
    }
    // The first button usually has WS_GROUP itself, so the style is tested after stepping on.
    hWnd = ::GetWindow(hWnd, GW_HWNDNEXT);
  } while (hWnd && !(::GetWindowLongW(hWnd, GWL_STYLE) & WS_GROUP));
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND hWnd = pDX->PrepareCtrl(nIDC);
  // CB_GETCURSEL gives -1 with nothing selected, and setting -1 clears the selection, so the value
  // goes both ways.
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(hWnd, CB_GETCURSEL, 0, 0));
  else
    ::SendMessageW(hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// ---- The application ----

namespace {
CWinApp* gApp = nullptr;
}

CWinApp::CWinApp(LPCWSTR lpszAppName) noexcept : m_pszAppName(lpszAppName) {
  // The first object made becomes the application; a later one does not replace it.
  if (!gApp)
    gApp = this;
}

CWinApp::~CWinApp() {
  if (gApp == this)
    gApp = nullptr;
}

void CWinApp::EnableModeless(BOOL bEnable) {
  State().modelessLog.push_back(bEnable);
  // Counts nested disabling: FALSE adds 1 and TRUE takes it off, so after PreModal and PostModal
  // the count is back where it was.
  m_nDisableCount += bEnable ? -1 : 1;
}

CWinApp* AfxGetApp() { return gApp; }
CWnd* AfxGetMainWnd() { return gApp ? gApp->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return gApp && gApp->m_hInstance ? gApp->m_hInstance : ::GetModuleHandleW(nullptr); }

HINSTANCE AfxFindResourceHandle(LPCWSTR lpszName, LPCWSTR lpszType) {
  HINSTANCE resources = AfxGetResourceHandle();
  if (::FindResourceW(resources, lpszName, lpszType))
    return resources;
  // The application's own module is the second place to look, and is skipped when it is the one
  // just searched.
  if (gApp && gApp->m_hInstance && gApp->m_hInstance != resources &&
      ::FindResourceW(gApp->m_hInstance, lpszName, lpszType))
    return gApp->m_hInstance;
  return resources;
}

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT) {
  CWnd* main = AfxGetMainWnd();
  HWND owner = main ? main->m_hWnd : ::GetActiveWindow();
  return ::MessageBoxW(owner, lpszText, gApp ? gApp->m_pszAppName : nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  text.LoadString(nIDPrompt);
  return AfxMessageBox(text, nType, nIDHelp);
}
