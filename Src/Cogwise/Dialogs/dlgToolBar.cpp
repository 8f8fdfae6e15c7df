/*
 * Shows a popup of scheme pictures and turns a click into the dialog's modal result. OnInitDialog
 * loads the image strip for the kind, builds one button per picture and shrinks the window round
 * the bar; a click then arrives in OnCommand, where SchemeOfCommand converts the command to a
 * picture index that ends the dialog. The image list is a member because the tool bar draws from
 * it as long as the window lives.
 */
#include "Dialogs/dlgToolBar.h"

#include "Dialogs/DialogToolbar.h"
#include "Resources/CogwiseBitmaps.h"

CdlgToolBar::CdlgToolBar(int kind, CWnd* pParent, BOOL keepCentred, int x, int y)
    : CDialog(IDD_SCHEME_POPUP, pParent), m_nKind(kind), m_bKeepCentred(keepCentred), m_ptPosition(x, y) {}

CdlgToolBar::~CdlgToolBar() = default;

// Both command ranges map to indices from 0, so the result does not tell the kind: the third
// picture of either gives 2. The upper bounds are exclusive, five bevel and nine spur commands.
int CdlgToolBar::SchemeOfCommand(UINT command) {
  if (command >= ID_BEVEL_SCHEME_FIRST && command < ID_BEVEL_SCHEME_FIRST + 5)
    return static_cast<int>(command - ID_BEVEL_SCHEME_FIRST);
  if (command >= ID_SPUR_SCHEME_FIRST && command < ID_SPUR_SCHEME_FIRST + 9)
    return static_cast<int>(command - ID_SPUR_SCHEME_FIRST);
  return -1;
}

BOOL CdlgToolBar::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_nKind != kSpurSchemes && m_nKind != kBevelSchemes) {
    EndDialog(-1); // closed as by Esc: no picture
    return TRUE;
  }
  const UINT bitmap = m_nKind == kSpurSchemes ? IDB_SPUR_SCHEMES : IDB_BEVEL_SCHEMES;
  const int width = m_nKind == kSpurSchemes ? 45 : 75;
  m_images.Create(bitmap, width, 1, RGB(0xC0, 0xC0, 0xC0));
  const int count = m_nKind == kSpurSchemes ? 9 : 5;
  const UINT first = m_nKind == kSpurSchemes ? ID_SPUR_SCHEME_FIRST : ID_BEVEL_SCHEME_FIRST;
  // Nine places hold the larger kind; the bevel kind fills and passes on only five.
  int images[9];
  UINT commands[9];
  DWORD styles[9] = {};
  for (int i = 0; i < count; ++i) {
    images[i] = i;
    commands[i] = first + static_cast<UINT>(i);
  }
  if (m_nKind == kSpurSchemes)
    styles[2] = styles[5] = TBBS_WRAPPED; // rows of three
  // A failed image load skips the tool bar, and the popup then keeps the template's size and
  // place.
  const BOOL built = m_images.GetSafeHandle() && CreateDialogToolbar(m_wndToolBar, this, IDC_SCHEME_PLACEHOLDER, count,
                                                                     images, commands, styles, &m_images);
  EnableToolTips(TRUE);
  if (!built)
    return TRUE;

  RECT window{}, bar{};
  GetWindowRect(&window);
  m_wndToolBar.GetWindowRect(&bar);
  // Six pixels are added to the bar both ways. For a bar 135 wide and a window from 100 to 180, cx
  // is 141, the centre 140 and the new left edge 70.
  const int cx = bar.right - bar.left + 6, cy = bar.bottom - bar.top + 6;
  if (m_bKeepCentred) {
    // The template put the popup's centre on the mouse; it stays there.
    const int centreX = (window.left + window.right) / 2, centreY = (window.top + window.bottom) / 2;
    SetWindowPos(nullptr, centreX - cx / 2, centreY - cy / 2, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // Placed by the caller: no longer centred on the mouse when it shows.
    ModifyStyle(DS_CENTERMOUSE, 0);
    SetWindowPos(nullptr, m_ptPosition.x, m_ptPosition.y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

void CdlgToolBar::OnCancel() { EndDialog(-1); }

BOOL CdlgToolBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word is the command; the high word carries the notification code.
  const int scheme = SchemeOfCommand(LOWORD(wParam));
  if (scheme >= 0) {
    EndDialog(scheme);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CdlgToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == TTN_NEEDTEXTW) {
    // The pictures speak for themselves: no tips.
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    // An empty text keeps the tip from showing, and returning TRUE keeps the base class from
    // supplying one.
    info->szText[0] = 0;
    info->lpszText = info->szText;
    *pResult = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
  // The pictures go with the window, not only with the object.
  if (message == WM_DESTROY)
    m_images.DeleteImageList();
  return result;
}
