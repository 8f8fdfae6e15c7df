// CxToolBar: the host's tool bar for dialogs, an MFC tool bar of VelmCtl. It is made in place of
// a placeholder control of the dialog (as that control's child, with the placeholder's id) from a
// tool-bar resource (picture size and the buttons' commands, 0 for a separator), and takes its
// pictures from bitmap resources: the normal ones and, when given, the disabled ones, each cut
// into pictures of the resource's size and masked with a colour. The dialog is the bar's owner:
// its commands, and with them the tool-tip requests (TTN_NEEDTEXTW, idFrom the command), reach
// the dialog.
//
// Resources are looked up as MFC looks them up (AfxFindResourceHandle): the current resource
// module first, then the application's.
#pragma once

#include <afxcmn.h>
#include <afxext.h>

#include <VelmCtl.h>

class VELMCTL_API CxToolBar : public CToolBar {
public:
  CxToolBar() noexcept;
  ~CxToolBar() override;

  // The bar inside control nID of the parent, with the buttons of tool-bar resource
  // nIDResource (button size: the picture size plus 7 each way). FALSE, and no window, when the
  // parent has no such control, the resource is missing or the window cannot be made.
  BOOL Create(CWnd* pParentWnd, UINT nID, UINT nIDResource);
  // The pictures of the buttons: bitmap nIDBitmap masked with crMask, and the disabled pictures
  // of bitmap nIDDisabled (0: none) masked with crDisabledMask. FALSE when the bar has no window
  // or a bitmap is missing; the bar then keeps no pictures.
  BOOL LoadIDR(UINT nIDBitmap, COLORREF crMask, UINT nIDDisabled = 0, COLORREF crDisabledMask = RGB(192, 192, 192));
  // Lets the bar place itself: the placeholder takes the bar's size (without moving) and the bar
  // sits at the placeholder's top-left corner.
  void Reposition();
  // The size the bar's buttons take (CalcFixedLayout).
  CSize GetBarSize() { return CalcFixedLayout(FALSE, TRUE); }

  // Removes the button of that command (FALSE when there is none).
  BOOL DeleteButton(UINT nIDCommand);
  // Removes the button at that index, a separator too (FALSE when there is none).
  BOOL DeleteButtonAt(int nIndex);
  // Moves the button of nIDCommand to just after the button of nIDAfter, keeping its picture,
  // style and state. FALSE, and nothing moved, when either is missing.
  BOOL MoveButton(UINT nIDCommand, UINT nIDAfter);

  // The placeholder the bar lives in (null before Create; a temporary object for a placeholder
  // that no object holds).
  CWnd* GetPlaceholder() const { return m_hWndPlaceholder ? CWnd::FromHandle(m_hWndPlaceholder) : nullptr; }
  CImageList& GetImages() noexcept { return m_images; }
  CImageList& GetDisabledImages() noexcept { return m_disabledImages; }

private:
  void FreeImages();
  HWND m_hWndPlaceholder = nullptr; // by handle: the dialog may hand out temporary objects
  CImageList m_images;
  CImageList m_disabledImages;
};
