// Control bars of the MFC stand-in: the tool bar (CToolBar) over the layer's tool-bar control.
#pragma once

#include <afxcmn.h>

// Control-bar styles (kept by the bar, not by its window).
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_ALL 0x0040FFFFL
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)

// A tool-bar button's style as CToolBar reports it: the button style in the low word, the state
// in the high word (TBBS_DISABLED is the enabled state turned round).
#define TBBS_BUTTON MAKELONG(TBSTYLE_BUTTON, 0)
#define TBBS_SEPARATOR MAKELONG(TBSTYLE_SEP, 0)
#define TBBS_CHECKBOX MAKELONG(TBSTYLE_CHECK, 0)
#define TBBS_CHECKED MAKELONG(0, TBSTATE_CHECKED)
#define TBBS_DISABLED MAKELONG(0, TBSTATE_ENABLED)
#define TBBS_WRAPPED MAKELONG(0, TBSTATE_WRAP)

#define ID_SEPARATOR 0
#define AFX_IDW_TOOLBAR 0xE800

class KYMFC_API CControlBar : public CWnd {
public:
  DWORD GetBarStyle() const { return m_dwStyle; }
  // The bar's size: what CalcFixedLayout answers.
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  int GetCount() const;
  DWORD m_dwStyle = 0;
  int m_cxLeftBorder = 0, m_cxRightBorder = 0, m_cyTopBorder = 0, m_cyBottomBorder = 0;

protected:
  // The bar's commands and notifications go on to its owner when it does not take them.
  LRESULT WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
};

class KYMFC_API CToolBar : public CControlBar {
public:
  CToolBar() noexcept;
  // A tool bar (ToolbarWindow32) child of the parent: dwCtrlStyle are TBSTYLE_* bits, dwStyle
  // window and CBRS_* bits (CBRS_TOOLTIPS gives the bar a tool tip), rcBorders the bar's borders.
  virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                        UINT nID = AFX_IDW_TOOLBAR);
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR) {
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
  }
  // Button and image sizes (the button is the image plus its margins).
  void SetSizes(SIZE sizeButton, SIZE sizeImage);
  // One button per id, images in order; ID_SEPARATOR makes a separator.
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  UINT GetButtonStyle(int nIndex) const;
  void SetButtonStyle(int nIndex, UINT nStyle);
  void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
  void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
  // The control's calls on the bar's window (an object of its own that does not own the window).
  CToolBarCtrl& GetToolBarCtrl() const;
  // The size of the buttons as the bar lays them out (rows broken at TBBS_WRAPPED), plus the
  // bar's borders: the right and bottom edges of the laid-out buttons.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void SetOwner(CWnd* pOwnerWnd);

  CSize m_sizeButton{23, 22};
  CSize m_sizeImage{16, 15};

private:
  mutable CToolBarCtrl m_ctrl;
};
