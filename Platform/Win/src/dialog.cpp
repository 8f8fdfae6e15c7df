// Dialogs from templates in code: creation, the modal loop, the dialog manager's default
// procedure and keyboard (IsDialogMessageW), dialog items, and the RT_DIALOG and RT_MENU resources.
#include "ui.h"

#include <algorithm>
#include <map>

namespace kywin::detail {
namespace {

// Turns dialog templates held in module tables into windows, runs modal dialogs, and supplies the
// default message handling and keyboard navigation they rely on. A template found through
// FindResourceW goes to CreateDialogIndirectParamW, which creates the frame, then its items, then
// sends WM_INITDIALOG. The DialogBox calls go on to RunModal, which pumps messages through
// IsDialogMessageW until EndDialog has marked the window. The template's id travels in gPendingId,
// so it must be set right before the creation that consumes it. Several steps look a handle up
// again with FindWin, because program code run in between may have destroyed the window.
DLGPROC gPendingProc = nullptr; // the procedure of the dialog being created
// Zero stands for a template that came without an id, as in a direct call of the indirect
// functions. Creation takes the value and clears it, so that a later or nested dialog does not
// inherit it.
UINT gPendingId = 0;

// The button type is a number in the bits of BS_TYPEMASK, not a flag, so it is masked and compared
// whole. BS_AUTORADIOBUTTON (9) contains the bit of BS_DEFPUSHBUTTON (1), and a plain bit test
// would confuse the two.
bool IsButtonOf(HWND h, DWORD type) {
  const Window* w = FindWin(h);
  return w && EqualNoCase(w->className, u"BUTTON") && (w->style & BS_TYPEMASK) == type;
}

bool IsPushButton(HWND h) { return IsButtonOf(h, BS_PUSHBUTTON) || IsButtonOf(h, BS_DEFPUSHBUTTON); }

// Looks at the window's own style bits only. A hidden or disabled parent is not noticed here,
// which is why Items tests a container before it descends.
bool Usable(HWND h) {
  const Window* w = FindWin(h);
  return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// The dialog's items in tab order, descending into child dialogs (WS_EX_CONTROLPARENT).
void Items(HWND parent, std::vector<HWND>& out) {
  for (HWND c : ChildrenOf(parent)) {
    const Window* w = FindWin(c);
    if (!w)
      continue;
    // A control parent is not listed itself, only what it holds. When it is hidden or disabled,
    // its whole subtree drops out of the order.
    if (w->exStyle & WS_EX_CONTROLPARENT) {
      if (Usable(c))
        Items(c, out);
    } else {
      // Hidden and disabled items stay in the list. The callers filter, because they also need the
      // position of a control that cannot take the focus now.
      out.push_back(c);
    }
  }
}

// The direct child of the dialog that holds `h`.
HWND ItemOf(HWND dlg, HWND h) {
  // Climbs from parent to parent until a direct child of the dialog is reached, so a window inside
  // a composite control gives that control. Null comes back when the top is reached without
  // meeting the dialog.
  while (h && GetParent(h) != dlg) {
    const Window* w = FindWin(h);
    if (!w || !w->parent)
      return nullptr;
    // Inside a control parent directly below the dialog the item itself is the answer, since Items
    // lists the contents of such a container and not the container.
    if (FindWin(w->parent) && (FindWin(w->parent)->exStyle & WS_EX_CONTROLPARENT) && GetParent(w->parent) == dlg)
      return h;
    h = w->parent;
  }
  return h;
}

void FocusItem(HWND dlg, HWND item) {
  if (!item)
    return;
  SetFocus(item);
  // A control that reports DLGC_HASSETSEL gets its whole text selected (0 to -1), so that typing
  // after a Tab replaces the old value.
  const LRESULT code = SendMessageW(item, WM_GETDLGCODE, 0, 0);
  if (code & DLGC_HASSETSEL)
    SendMessageW(item, EM_SETSEL, 0, -1);
  (void)dlg;
}

// The keyboard comes here for its clicks, so a hidden or disabled button must be filtered out
// before BM_CLICK is sent.
void Click(HWND button) {
  if (!Usable(button))
    return;
  SendMessageW(button, BM_CLICK, 0, 0);
}

// Disables the owner and pumps messages until the dialog is ended, is destroyed, or WM_QUIT
// arrives. The result is the code given to EndDialog, or -1 in the other two cases. The owner's
// earlier state is remembered, so that an owner which was already disabled is not enabled at the
// end.
INT_PTR RunModal(HWND dlg, HWND owner) {
  if (owner == GetDesktopWindow())
    owner = nullptr; // the desktop owns nothing and is never disabled
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (owner)
    EnableWindow(owner, FALSE);
  // EndDialog searches this stack to tell a modal dialog from a modeless one, so the entry has to
  // be there while the loop runs.
  ModalStack().push_back(dlg);
  Log(u"modal " + Describe(dlg));
  if (FindWin(dlg) && !(FindWin(dlg)->style & WS_VISIBLE))
    ShowWindow(dlg, SW_SHOW);
  bool idleSent = false;
  INT_PTR result = -1;
  for (;;) {
    // Looked up on each pass, as the message dispatched last may have destroyed the dialog.
    Window* w = FindWin(dlg);
    if (!w)
      break;
    // EndDialog only sets this flag, so the message in hand is finished first. A dialog ended
    // during WM_INITDIALOG leaves here on the first pass, before a message is fetched.
    if (w->ended) {
      result = w->endCode;
      break;
    }
    MSG msg;
    // PM_NOREMOVE leaves the message for GetMessageW below. After one idle pass idleSent is set,
    // so the loop goes on to GetMessageW instead of spinning here. It is cleared once a message
    // has arrived.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && kywin::PendingUi() == 0 && !idleSent) {
      // Idle: the owner hears of it once per empty spell, unless the template asks not to.
      idleSent = true;
      if (owner && !(w->style & DS_NOIDLEMSG))
        SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dlg));
      // Start over, because the owner's handler may have ended the dialog or posted something.
      continue;
    }
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      Log(u"quit ends " + Describe(dlg));
      PostQuitMessage(static_cast<int>(msg.wParam)); // the loops outside end too
      break;
    }
    idleSent = false;
    if (!IsDialogMessageW(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Removed by value rather than popped, so the right entry goes even if it is not the last one.
  std::erase(ModalStack(), dlg);
  // The usual Win32 order: the owner is enabled before the dialog is destroyed, so that it is able
  // to take the activation.
  if (owner && ownerWasEnabled)
    EnableWindow(owner, TRUE);
  Log(u"dialog " + Describe(dlg) + u" ended " + Utf8ToUtf16(std::to_string(result)));
  if (FindWin(dlg))
    DestroyWindow(dlg);
  // The owner may have been destroyed while the dialog ran, hence the second lookup.
  if (owner && FindWin(owner))
    SetActiveWindow(owner);
  return result;
}

// A resource FindResourceW found: what LoadResource hands out. Kept per table entry, so the
// handle stays the same for each find.
struct FoundResource {
  const void* data;
  DWORD size;
};

// The table entry of that id in the UI language, else English, else any language.
template <class Entry, auto Data>
const FoundResource* FindInTable(HMODULE module, const char* tableName, UINT id, DWORD size) {
  // Each instantiation has its own map, which keeps dialogs and menus apart. The nodes of a
  // std::map do not move, so an address handed out as HRSRC stays valid while others are added.
  static std::map<const Entry*, FoundResource> found;
  const auto* table = static_cast<const Entry*>(ModuleTable(module, tableName));
  if (!table) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const LANGID language = kywin::GetUILanguage();
  const Entry* best = nullptr;
  // The table ends at the first entry whose data member is null. The upper bound stops the scan of
  // a table without such an end.
  for (size_t i = 0; i < 100000 && table[i].*Data; ++i) {
    if (table[i].id != id)
      continue;
    // The UI language ends the search at once. Otherwise 1033 (English) replaces what was held,
    // and another language is taken only while nothing is held. With a French and then an English
    // entry under a German UI, French is held first and English wins.
    if (table[i].language == language) {
      best = &table[i];
      break;
    }
    if (table[i].language == 1033 || !best)
      best = &table[i];
  }
  if (!best) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return &found.try_emplace(best, FoundResource{best->*Data, size}).first->second;
}

} // namespace

// WM_NCCREATE comes while CreateWindowExW is still running, and gPendingId then holds the id that
// CreateDialogIndirectParamW put back just before. After that each message simply goes on to
// DefDlgProcW.
LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    if (Window* w = FindWin(hwnd)) {
      // The procedure is attached once the window exists, as Windows does: it hears nothing of
      // the window's creation.
      w->isDialog = true;
      w->dialogId = gPendingId;
    }
  }
  return DefDlgProcW(hwnd, msg, wParam, lParam);
}

// For a caller that knows the template's id but uses the indirect functions, which have no
// parameter for it.
void SetPendingDialogId(UINT id) { gPendingId = id; }

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

// Only integer ids are served; a string name or type is refused. An integer id is a small number
// passed in place of a pointer, so the cast gives it back. Types other than dialogs and menus go
// to FindOtherResource.
HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  if (!IS_INTRESOURCE(lpName) || !IS_INTRESOURCE(lpType)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpName));
  if (lpType != RT_DIALOG && lpType != RT_MENU)
    return FindOtherResource(hModule, id, lpType);
  const FoundResource* found =
      lpType == RT_DIALOG
          ? FindInTable<KyWinDialogResource, &KyWinDialogResource::dialog>(hModule, "KyWinDialogs", id,
                                                                           sizeof(KyWinDialogTemplate))
          : FindInTable<KyWinMenuResource, &KyWinMenuResource::menu>(hModule, "KyWinMenus", id, sizeof(KyWinMenuItem));
  return reinterpret_cast<HRSRC>(const_cast<FoundResource*>(found));
}

// Reads any handle but null as a FoundResource, so whatever FindOtherResource returns has to begin
// with the same layout.
HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo)
    return nullptr;
  return const_cast<void*>(reinterpret_cast<const FoundResource*>(hResInfo)->data);
}

// LoadResource already gives the address of the data, so there is nothing left to lock.
LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

// For a dialog or menu this is the size of one template or item structure, not of the arrays and
// strings it points to.
DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
  return hResInfo ? reinterpret_cast<const FoundResource*>(hResInfo)->size : 0;
}

// Four horizontal units make one base width and eight vertical units one base height. With base
// units of 8 by 16, 7 units across are 7 * 8 / 4 = 14 pixels and 14 units down are 14 * 16 / 8 =
// 28. The division drops fractions.
BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT r) {
  const Window* w = FindWin(hDlg);
  if (!w || !w->isDialog || !r)
    return FALSE;
  r->left = r->left * w->baseUnits.cx / 4;
  r->right = r->right * w->baseUnits.cx / 4;
  r->top = r->top * w->baseUnits.cy / 8;
  r->bottom = r->bottom * w->baseUnits.cy / 8;
  return TRUE;
}

// Creates the frame hidden, then the items in template order, then sends WM_INITDIALOG, and only
// then shows the window and places the focus. The result is null if the dialog was destroyed along
// the way, even though it had been created.
HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW t, HWND hWndParent, DLGPROC lpDialogFunc,
                                       LPARAM dwInitParam) {
  // An empty dialog may have a null item list, but a count without a list, or a negative one, is
  // refused before a window exists.
  if (!t || (t->itemCount > 0 && !t->items) || t->itemCount < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Taken and cleared at once, then put back only around the CreateWindowExW call that needs it.
  const UINT id = gPendingId;
  gPendingId = 0;
  // These two use the character size constants, while MapDialogRect uses the window's baseUnits.
  // The same units give the same pixels only while both hold the same size.
  auto px = [](int du) { return du * kCharWidth / 4; };
  auto py = [](int du) { return du * kCharHeight / 8; };
  const bool child = (t->style & WS_CHILD) != 0;
  DWORD style = t->style;
  if (!child && (style & DS_MODALFRAME))
    style |= WS_DLGFRAME;
  // The template gives the size of the client area, which is widened here by the frame. Left and
  // top can become negative, so width and height are taken as differences.
  RECT r{0, 0, px(t->cx), py(t->cy)};
  AdjustWindowRectEx(&r, style, FALSE, t->exStyle);
  int x = px(t->x), y = py(t->y);
  if (!child) {
    const kywin::Screen& s = ScreenSettings();
    // Centred in the work area, not over the owner. A 400 pixel dialog in a work area from 0 to
    // 1024 starts at (0 + 1024 - 400) / 2 = 312.
    if (style & DS_CENTER) {
      x = (s.workArea.left + s.workArea.right - (r.right - r.left)) / 2;
      y = (s.workArea.top + s.workArea.bottom - (r.bottom - r.top)) / 2;
    } else if (hWndParent) {
      // The template's position counts from the owner's client area, but a top-level window is
      // placed in screen coordinates. A child dialog skips this, as its position is relative to
      // its parent anyway.
      POINT o{0, 0};
      ClientToScreen(hWndParent, &o);
      x += o.x;
      y += o.y;
    }
  }
  gPendingProc = lpDialogFunc;
  gPendingId = id;
  // WS_VISIBLE is held back so that the dialog does not show before its items exist and
  // WM_INITDIALOG has been handled.
  HWND dlg = CreateWindowExW(t->exStyle, WC_DIALOG, t->caption, style & ~WS_VISIBLE, x, y, r.right - r.left,
                             r.bottom - r.top, hWndParent, nullptr, hInstance, nullptr);
  gPendingProc = nullptr;
  gPendingId = 0;
  if (!dlg)
    return nullptr;
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // From here on the program's procedure hears the dialog's messages, including those caused by
  // creating the items.
  if (Window* w = FindWin(dlg)) {
    w->dlgProc = lpDialogFunc;
    w->font = font;
  }
  if (t->style & DS_SETFONT)
    SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HWND firstTab = nullptr;
  for (int i = 0; i < t->itemCount; ++i) {
    const KyWinDialogItem& item = t->items[i];
    // WS_CHILD is forced whatever the template says. For a child window the menu parameter carries
    // the control's id, by Win32 convention.
    HWND c = CreateWindowExW(item.exStyle, item.className, item.text, item.style | WS_CHILD, px(item.x), py(item.y),
                             px(item.cx), py(item.cy), dlg, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
                             hInstance, nullptr);
    // One item that cannot be created does not fail the dialog: it is logged and the rest go on.
    if (!c) {
      Log(u"dialog item " + Utf8ToUtf16(std::to_string(item.id)) + u" of class " +
          std::u16string(View(item.className)) + u" not created");
      continue;
    }
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // The initial strings end with a null pointer, and a null list means none. Anything that is
    // not a LISTBOX is addressed as a combo box.
    for (const char16_t* const* s = item.items; s && *s; ++s) {
      const bool list = EqualNoCase(View(item.className), u"LISTBOX");
      SendMessageW(c, list ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(*s));
    }
    // Only what WM_INITDIALOG is told in wParam. The focus itself is chosen afresh afterwards.
    if (!firstTab && (item.style & WS_TABSTOP) && !(item.style & WS_DISABLED))
      firstTab = c;
  }
  // The procedure has been attached since before the items were made, so it may have destroyed the
  // dialog already.
  if (!FindWin(dlg))
    return nullptr;
  const LRESULT focusIt = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), dwInitParam);
  if (!FindWin(dlg))
    return nullptr;
  if (t->style & WS_VISIBLE)
    ShowWindow(dlg, SW_SHOW);
  if (focusIt && FindWin(dlg) && !FindWin(dlg)->ended) {
    // Asked again rather than reusing firstTab, since WM_INITDIALOG may have hidden, disabled or
    // enabled items.
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    if (first)
      FocusItem(dlg, first);
  }
  return FindWin(dlg) ? dlg : nullptr;
}

HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  HRSRC res = FindResourceW(hInstance, lpTemplateName, RT_DIALOG);
  if (!res)
    return nullptr;
  // Set only after the template was found, so a missing one leaves no id behind for the next
  // dialog.
  gPendingId = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpTemplateName));
  return CreateDialogIndirectParamW(hInstance, static_cast<LPCDLGTEMPLATEW>(LoadResource(hInstance, res)), hWndParent,
                                    lpDialogFunc, dwInitParam);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW t, HWND hWndParent, DLGPROC lpDialogFunc,
                                       LPARAM dwInitParam) {
  // The whole top-level window must be disabled during the loop, even when the caller passes one
  // of its children.
  HWND owner = hWndParent ? TopLevelOf(hWndParent) : nullptr;
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // A copy, because the caller's template is const and may be used again. The item list is still
  // the caller's.
  KyWinDialogTemplate hidden = *t;
  hidden.style &= ~WS_VISIBLE; // shown when the loop starts, after WM_INITDIALOG
  const bool show = true;
  HWND dlg = CreateDialogIndirectParamW(hInstance, &hidden, owner, lpDialogFunc, dwInitParam);
  if (!dlg) {
    // A refused template returns before it takes the id, so the id is dropped here.
    gPendingId = 0;
    return -1;
  }
  if (show) {
    ShowWindow(dlg, SW_SHOW);
    // If the WM_INITDIALOG handler or the creation already put the focus inside the dialog, it
    // stays there.
    if (!GetFocus() || TopLevelOf(GetFocus()) != dlg) {
      HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
      if (first && FindWin(dlg) && !FindWin(dlg)->ended)
        FocusItem(dlg, first);
    }
  }
  return RunModal(dlg, owner);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  HRSRC res = FindResourceW(hInstance, lpTemplateName, RT_DIALOG);
  if (!res)
    return -1;
  gPendingId = static_cast<UINT>(reinterpret_cast<uintptr_t>(lpTemplateName));
  return DialogBoxIndirectParamW(hInstance, static_cast<LPCDLGTEMPLATEW>(LoadResource(hInstance, res)), hWndParent,
                                 lpDialogFunc, dwInitParam);
}

// Records the result without destroying anything; the handle lives on until RunModal sees the
// flag. A second call before that replaces the code. A modeless dialog is not on the stack, so it
// is neither hidden nor destroyed here.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  Window* w = FindWin(hDlg);
  if (!w || !w->isDialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->ended = true;
  w->endCode = nResult;
  Log(u"end " + Describe(hDlg) + u" " + Utf8ToUtf16(std::to_string(nResult)));
  // A modal dialog disappears at once; its loop destroys it.
  if (std::find(ModalStack().begin(), ModalStack().end(), hDlg) != ModalStack().end())
    ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

// The program's procedure is asked first, and zero from it means that the default handling below
// applies.
LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWin(hDlg);
  if (!w)
    return 0;
  if (w->dlgProc) {
    // Cleared so that a result left by an earlier message is not returned for this one.
    w->msgResult = 0;
    const INT_PTR handled = w->dlgProc(hDlg, Msg, wParam, lParam);
    // FindAnyWin, because the procedure may have destroyed the window and the result of a handled
    // message is still wanted. Default handling is then skipped by the destroyed test below.
    w = FindAnyWin(hDlg);
    if (!w)
      return 0;
    switch (Msg) {
    // For these messages the procedure's return value is the answer itself, such as a brush for
    // the colour messages. For others it only says "handled", and the answer is in msgResult.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_INITDIALOG:
    case WM_VKEYTOITEM:
      if (handled)
        return handled;
      break;
    default:
      if (handled)
        return w->msgResult;
    }
    if (w->destroyed)
      return 0;
  }
  switch (Msg) {
  case WM_NCCREATE: return TRUE;
  // Closing becomes a press of Cancel, and a disabled Cancel button refuses it with a beep. The
  // command is sent on even if no such button exists, with a null handle. It is posted, so it is
  // handled after WM_CLOSE has returned, and it is up to the program's procedure to end the
  // dialog.
  case WM_CLOSE: {
    HWND cancel = GetDlgItem(hDlg, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel)) {
      MessageBeep(0);
      return 0;
    }
    PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    return 0;
  }
  case WM_NEXTDLGCTL: {
    HWND target;
    // With a nonzero low word wParam is the control itself. Otherwise wParam chooses the
    // direction, nonzero meaning backwards, which is the form IsDialogMessageW sends for Tab.
    if (LOWORD(lParam)) {
      target = reinterpret_cast<HWND>(wParam);
    } else {
      HWND focus = GetFocus();
      target = GetNextDlgTabItem(hDlg, focus && IsChild(hDlg, focus) ? focus : nullptr, wParam != 0);
    }
    FocusItem(hDlg, target);
    return 0;
  }
  case DM_GETDEFID: return MAKELONG(w->defId, DC_HASDEFID);
  case DM_SETDEFID: {
    // The old default push button loses its frame, the new one gets it.
    if (HWND old = GetDlgItem(hDlg, w->defId); old && IsButtonOf(old, BS_DEFPUSHBUTTON))
      SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    // The style message above can run program code, so the window is looked up again before it is
    // written to.
    if ((w = FindWin(hDlg)))
      w->defId = static_cast<int>(wParam);
    if (HWND now = GetDlgItem(hDlg, static_cast<int>(wParam)); now && IsButtonOf(now, BS_PUSHBUTTON))
      SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    return TRUE;
  }
  case WM_ACTIVATE:
    // Losing activation remembers the focused control and gaining it restores that one, provided
    // it still exists and can be used.
    if (LOWORD(wParam) == WA_INACTIVE) {
      HWND f = GetFocus();
      if (f && IsChild(hDlg, f))
        w->lastFocus = f;
    } else if (w->lastFocus && FindWin(w->lastFocus) && Usable(w->lastFocus)) {
      SetFocus(w->lastFocus);
    }
    return 0;
  // The frame does not keep the focus: it goes to the remembered control, or to the first tab
  // stop.
  case WM_SETFOCUS: {
    HWND target = w->lastFocus && FindWin(w->lastFocus) ? w->lastFocus : GetNextDlgTabItem(hDlg, nullptr, FALSE);
    if (target)
      SetFocus(target);
    return 0;
  }
  case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
  case WM_INITDIALOG: return TRUE;
  default: return DefWindowProcW(hDlg, Msg, wParam, lParam);
  }
}

// TRUE means the message is done with, whether it was used for navigation or dispatched here, so
// the caller must not dispatch it again. FALSE is returned for a null message, a dialog that is
// gone, or a message for a window outside it.
BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG m) {
  if (!m || !FindWin(hDlg))
    return FALSE;
  if (m->hwnd != hDlg && !IsChild(hDlg, m->hwnd))
    return FALSE;
  if (m->message == WM_KEYDOWN) {
    // The control is asked which keys it wants. One that claims all keys, or this message, gets it
    // undisturbed.
    const LRESULT code = m->hwnd ? SendMessageW(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m)) : 0;
    if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
      const bool shift = GetKeyState(VK_SHIFT) < 0;
      switch (m->wParam) {
      case VK_TAB:
        // Leaves the switch only, so the Tab goes to the control like an ordinary key.
        if (code & DLGC_WANTTAB)
          break;
        SendMessageW(hDlg, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (code & DLGC_WANTARROWS)
          break;
        // Arrows move within a WS_GROUP run and do not leave it. An automatic radio button is also
        // clicked, so the choice follows the focus.
        HWND item = ItemOf(hDlg, m->hwnd);
        HWND next = GetNextDlgGroupItem(hDlg, item, m->wParam == VK_LEFT || m->wParam == VK_UP);
        if (next && next != item) {
          SetFocus(next);
          if (IsButtonOf(next, BS_AUTORADIOBUTTON))
            Click(next);
        }
        return TRUE;
      }
      // A focused push button wins over the default one. Otherwise the id comes from DM_GETDEFID,
      // or is IDOK if the dialog names none, and the command goes out even when no control has
      // that id.
      case VK_RETURN: {
        HWND focus = GetFocus();
        if (focus && IsChild(hDlg, focus) && IsPushButton(focus)) {
          Click(focus);
          return TRUE;
        }
        const LRESULT def = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
        const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        HWND button = GetDlgItem(hDlg, id);
        if (button && !IsWindowEnabled(button)) {
          MessageBeep(0);
          return TRUE;
        }
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      // The same command as in WM_CLOSE, but sent at once instead of posted.
      case VK_ESCAPE: {
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
          MessageBeep(0);
          return TRUE;
        }
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return TRUE;
      }
      default: break;
      }
    }
  } else if (m->message == WM_CHAR) {
    const LRESULT code = m->hwnd ? SendMessageW(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m)) : 0;
    // Tab, Return and Escape (0x1B) also arrive as characters. They are swallowed here unless the
    // control asked for them, for instance a Tab with DLGC_WANTTAB.
    const bool control = m->wParam == u'\t' || m->wParam == u'\r' || m->wParam == 0x1B;
    if (control && !(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTCHARS)) &&
        !(m->wParam == u'\t' && (code & DLGC_WANTTAB)))
      return TRUE; // the key was the dialog's
  }
  TranslateMessage(m);
  DispatchMessageW(m);
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  if (HWND item = ChildWithId(hDlg, nIDDlgItem))
    return item;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

// A window without a parent has no control id, so it answers 0.
int WINAPI GetDlgCtrlID(HWND hWnd) {
  const Window* w = FindWin(hWnd);
  return w && w->parent ? static_cast<int>(w->id) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int id, LPCWSTR text) { return SetWindowTextW(GetDlgItem(hDlg, id), text); }

UINT WINAPI GetDlgItemTextW(HWND hDlg, int id, LPWSTR text, int cchMax) {
  return static_cast<UINT>(GetWindowTextW(GetDlgItem(hDlg, id), text, cchMax));
}

// The flag decides how the same bits are read: 0xFFFFFFFF is written as "-1" when signed and as
// "4294967295" when not.
BOOL WINAPI SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL bSigned) {
  const std::string s = bSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextW(hDlg, id, Utf8ToUtf16(s).c_str());
}

// Returns 0 both for the text "0" and on failure, so only `translated` tells them apart. Apart
// from spaces at the ends and one leading minus when signed, each character must be a digit: "12a"
// fails.
UINT WINAPI GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL bSigned) {
  if (translated)
    *translated = FALSE;
  WCHAR buffer[64];
  GetDlgItemTextW(hDlg, id, buffer, 64);
  std::u16string_view t = View(buffer);
  while (!t.empty() && t.front() == u' ')
    t.remove_prefix(1);
  while (!t.empty() && t.back() == u' ')
    t.remove_suffix(1);
  bool negative = false;
  if (bSigned && !t.empty() && t.front() == u'-') {
    negative = true;
    t.remove_prefix(1);
  }
  if (t.empty())
    return 0;
  unsigned long long v = 0;
  for (char16_t c : t) {
    if (c < u'0' || c > u'9')
      return 0;
    v = v * 10 + static_cast<unsigned>(c - u'0');
    // Tested after each digit, so v stays far below the range of 64 bits however long the text is.
    // The signed limit is one more than the largest int to admit -2147483648; the check after the
    // loop then refuses 2147483648 without a minus.
    if (v > (bSigned ? 0x80000000ull : 0xFFFFFFFFull))
      return 0; // out of range: not translated
  }
  if (bSigned && !negative && v > 0x7FFFFFFF)
    return 0;
  if (translated)
    *translated = TRUE;
  // Negated in 64 bits, then cut to 32: -5 becomes 0xFFFFFFFB.
  return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int id, UINT check) {
  HWND b = GetDlgItem(hDlg, id);
  if (!b)
    return FALSE;
  SendMessageW(b, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int id) {
  HWND b = GetDlgItem(hDlg, id);
  return b ? static_cast<UINT>(SendMessageW(b, BM_GETCHECK, 0, 0)) : 0;
}

// Both ends of the range are included and ids without a control are passed over. A `check` outside
// the range clears the whole group.
BOOL WINAPI CheckRadioButton(HWND hDlg, int first, int last, int check) {
  for (int id = first; id <= last; ++id) {
    HWND b = GetDlgItem(hDlg, id);
    if (b)
      SendMessageW(b, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int id, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(hDlg, id);
  return c ? SendMessageW(c, Msg, wParam, lParam) : 0;
}

// Lists the items in order, keeps the usable ones with WS_TABSTOP, and steps from hCtl with
// wrap-around. Null means that the dialog has no stop at all.
HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> items;
  Items(hDlg, items);
  std::vector<HWND> stops;
  for (HWND h : items)
    if (Usable(h) && (FindWin(h)->style & WS_TABSTOP))
      stops.push_back(h);
  if (stops.empty())
    return nullptr;
  auto it = std::find(stops.begin(), stops.end(), hCtl);
  if (it == stops.end()) {
    // From a control that is no tab stop: the next stop after it in the dialog's order.
    auto at = std::find(items.begin(), items.end(), hCtl);
    // A null or foreign control starts from the ends: the first stop going forward, the last going
    // back.
    if (at == items.end())
      return bPrevious ? stops.back() : stops.front();
    if (!bPrevious) {
      for (auto i = at + 1; i != items.end(); ++i)
        if (std::find(stops.begin(), stops.end(), *i) != stops.end())
          return *i;
      return stops.front();
    }
    // A reverse iterator made from `at` starts at the item just before it, so the control itself
    // is not considered.
    for (auto i = std::make_reverse_iterator(at); i != items.rend(); ++i)
      if (std::find(stops.begin(), stops.end(), *i) != stops.end())
        return *i;
    return stops.back();
  }
  const size_t n = stops.size();
  const size_t at = static_cast<size_t>(it - stops.begin());
  // Adding n keeps the unsigned index from going below zero. With three stops, back from 0 is (0 +
  // 2) % 3 = 2, and forward from 2 is 3 % 3 = 0.
  return stops[bPrevious ? (at + n - 1) % n : (at + 1) % n];
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> items;
  Items(hDlg, items);
  auto it = std::find(items.begin(), items.end(), hCtl);
  if (it == items.end())
    return nullptr;
  // The group: from the last WS_GROUP item at or before the control up to the next WS_GROUP.
  size_t start = static_cast<size_t>(it - items.begin());
  // Without a WS_GROUP item before it the group starts at the first item. For items A, B, C, D
  // with WS_GROUP on A and D, C gives start 0 and end 3, so the group is A, B, C.
  while (start > 0 && !(FindWin(items[start])->style & WS_GROUP))
    --start;
  size_t end = start + 1;
  while (end < items.size() && !(FindWin(items[end])->style & WS_GROUP))
    ++end;
  std::vector<HWND> group;
  // The control itself stays in even if it is disabled or hidden, so the search below finds it and
  // the group is not empty.
  for (size_t i = start; i < end; ++i)
    if (Usable(items[i]) || items[i] == hCtl)
      group.push_back(items[i]);
  auto at = std::find(group.begin(), group.end(), hCtl);
  const size_t n = group.size(), i = static_cast<size_t>(at - group.begin());
  return group[bPrevious ? (i + n - 1) % n : (i + 1) % n];
}

} // extern "C"

namespace kywin {

HWND FindDialog(UINT templateId) {
  // The most recent visible dialog with that template (any dialog for 0); the active one first.
  HWND active = GetActiveWindow();
  if (const Window* a = FindWin(active);
      a && a->isDialog && (templateId == 0 || a->dialogId == templateId) && IsWindowVisible(active))
    return active;
  // For id 0 only windows without a parent count, so that a child dialog is not returned in place
  // of its frame. A given id also finds child dialogs.
  return NewestWindowWhere([templateId](const Window& w) {
    return w.isDialog && (templateId == 0 ? !w.parent : w.dialogId == templateId) && IsWindowVisible(w.handle);
  });
}

} // namespace kywin
