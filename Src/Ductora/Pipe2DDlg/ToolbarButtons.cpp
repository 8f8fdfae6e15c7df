/*
 * Wraps the Win32 toolbar messages for dialogs that carry their own bars. A bar is created hidden,
 * sized from its button array, then moved onto a placeholder control and shown. Button state is
 * changed by reading the current state byte, altering one bit and writing it back, so the other
 * bits survive. Tooltip requests from the bars share one lazily allocated string, which lives
 * until it is freed explicitly.
 */
#include "Pipe2DDlg/ToolbarButtons.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"

#include <KyManagers.h>
#include <KyrString.h>

#include <algorithm>

namespace {

constexpr int kTransparencyProperty = 259;

// Created by the first tooltip request and reused by later ones; the text pointer handed to the
// control depends on it staying alive.
KyrStringW* gToolTipText = nullptr;

} // namespace

HWND CreateToolbarInPlace(HWND dialog, const TBBUTTON* buttons, int count, int placeholderId, HIMAGELIST images,
                          HIMAGELIST hotImages) {
  if (!buttons || count <= 0 || !images)
    return nullptr;
  const HWND placeholder = ::GetDlgItem(dialog, placeholderId);
  if (!placeholder)
    return nullptr;
  // Without WS_VISIBLE the bar stays unseen until the final SetWindowPos. CCS_NORESIZE and
  // CCS_NOPARENTALIGN stop the control from docking itself to the dialog's edge, which would undo
  // the placement below.
  const HWND bar = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                     WS_CHILD | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                                         CCS_NORESIZE | CCS_NOPARENTALIGN,
                                     0, 0, 0, 0, dialog, nullptr, nullptr, nullptr);
  if (!bar)
    return nullptr;
  ::SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // These values stand if the image list reports no size. The bitmap size has to be set before the
  // buttons are added.
  int cx = 16, cy = 15;
  ImageList_GetIconSize(images, &cx, &cy);
  ::SendMessageW(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
  ::SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  if (hotImages)
    ::SendMessageW(bar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(hotImages));
  ::SendMessageW(bar, TB_ADDBUTTONSW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons));
  // Button 0's rectangle supplies the cell size for the whole grid.
  RECT item{};
  ::SendMessageW(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  // The grid the buttons form: a wrapped button ends its row; the widest row gives the columns.
  int rows = 1, run = 1, widest = 1;
  // run counts the current row including the button to come, so the last button adds nothing. With
  // 5 buttons and a wrap on index 2, run goes 2, 3, resets to 1, then 2: widest is 3 and rows is
  // 2.
  for (int i = 0; i < count; ++i) {
    if (buttons[i].fsState & TBSTATE_WRAP) {
      ++rows;
      widest = std::max(widest, run);
      run = 1;
    } else {
      if (i + 1 < count)
        ++run;
      widest = std::max(widest, run);
    }
  }
  ::SetWindowPos(bar, nullptr, 0, 0, widest * (item.right - item.left), rows * (item.bottom - item.top),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r{};
  GetChildRect(dialog, placeholder, &r);
  ::SetWindowPos(bar, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  ::ShowWindow(placeholder, SW_HIDE);
  return bar;
}

int GetToolbarButtonCount(HWND bar) { return static_cast<int>(::SendMessageW(bar, TB_BUTTONCOUNT, 0, 0)); }

bool GetToolbarButtonByIndex(HWND bar, int index, TBBUTTON* button) {
  return ::SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(button)) != 0;
}

namespace {

// For an unknown command TB_GETSTATE yields -1, so old becomes 0xFF, but TB_SETSTATE then fails
// and the answer is false.
bool SetStateBit(HWND bar, int command, BYTE bit, bool on) {
  const LRESULT state = ::SendMessageW(bar, TB_GETSTATE, static_cast<WPARAM>(command), 0);
  const BYTE old = static_cast<BYTE>(state);
  const BYTE now = on ? static_cast<BYTE>(old | bit) : static_cast<BYTE>(old & ~bit);
  return ::SendMessageW(bar, TB_SETSTATE, static_cast<WPARAM>(command), MAKELPARAM(now, 0)) != 0;
}

} // namespace

bool SetToolbarButtonEnabled(HWND bar, int command, bool enable) {
  return SetStateBit(bar, command, TBSTATE_ENABLED, enable);
}

bool SetToolbarButtonChecked(HWND bar, int command, bool checked) {
  return SetStateBit(bar, command, TBSTATE_CHECKED, checked);
}

bool IsToolbarButtonChecked(HWND bar, int command) {
  return (::SendMessageW(bar, TB_GETSTATE, static_cast<WPARAM>(command), 0) & TBSTATE_CHECKED) != 0;
}

bool SetToolbarButtonImage(HWND bar, int command, int image) {
  // The mask limits the change to the image; text, state and command id are left alone.
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_IMAGE;
  info.iImage = image;
  return ::SendMessageW(bar, TB_SETBUTTONINFOW, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&info)) > 0;
}

// Addresses the button by position, since its id is what changes; later state calls must use the
// new id.
bool SetToolbarButtonCommandId(HWND bar, int index, int command) {
  return ::SendMessageW(bar, TB_SETCMDID, static_cast<WPARAM>(index), static_cast<LPARAM>(command)) != 0;
}

bool InsertToolbarSeparator(HWND bar, int index) {
  // Taken before the bar is hidden and moved to 0,0, as the restore at the end depends on it.
  RECT before{};
  ::GetWindowRect(bar, &before);
  ::SetWindowPos(bar, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOSIZE);
  TBBUTTON separator{};
  separator.fsStyle = TBSTYLE_SEP;
  const bool inserted =
      ::SendMessageW(bar, TB_INSERTBUTTONA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&separator)) != 0;
  if (inserted) {
    SIZE size{};
    ::SendMessageW(bar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    ::SetWindowPos(bar, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE);
  }
  // Back where it stood, shown, whether or not the bar took the separator: a refused one must
  // not leave the bar hidden in the corner.
  POINT corner{before.left, before.top};
  // GetWindowRect gives screen coordinates, while a child window is positioned in its parent's
  // client coordinates.
  if (const HWND parent = ::GetParent(bar))
    ::ScreenToClient(parent, &corner);
  ::SetWindowPos(bar, nullptr, corner.x, corner.y, 0, 0, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOSIZE);
  return inserted;
}

void GetChildRect(HWND parent, HWND child, RECT* rect) {
  if (!rect)
    return;
  ::GetWindowRect(child, rect);
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  ::ScreenToClient(parent, &corners[0]);
  ::ScreenToClient(parent, &corners[1]);
  *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void SetGeometryTransparency(KyrEntityGeometry& geometry, bool transparent) {
  geometry.getExtendedProperties().setIProperty(kTransparencyProperty, transparent ? 100 : 0);
}

int ShowProductMessageBox(HWND owner, const WCHAR* text, UINT flags) {
  // MessageBoxW disables only its owner, which may be a dialog, so the main window is blocked
  // separately. The handle is kept so that the same window is enabled again.
  const HWND main = gpKyContext ? gpKyContext->getMainWindow() : nullptr;
  if (main)
    ::EnableWindow(main, FALSE);
  const int result = ::MessageBoxW(owner, text, u"Velmara", flags);
  if (main)
    ::EnableWindow(main, TRUE);
  return result;
}

LRESULT LoadToolTipText(NMTTDISPINFOW* request) {
  if (!request || request->hdr.idFrom == 0)
    return 0;
  if (!gToolTipText)
    gToolTipText = new KyrStringW;
  // Overwrites the text of the previous request.
  LoadResString(*gToolTipText, static_cast<UINT>(request->hdr.idFrom));
  request->lpszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(*gToolTipText));
  return 1;
}

void FreeToolTipText() {
  delete gToolTipText;
  // Lets a later request allocate afresh and makes a second call harmless.
  gToolTipText = nullptr;
}
