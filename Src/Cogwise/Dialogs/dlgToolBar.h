// CdlgToolBar: the popup of picture buttons (dialog 129) in which the initial-data dialogs let
// the user choose a kinematic scheme by its picture. Its modal result is the index of the
// chosen picture, or -1 when the user closed it without choosing.
#pragma once

#include "Resources/resource.h"

#include <afxext.h>
#include <commctrl.h>

// The two kinds of scheme pictures.
constexpr int kSpurSchemes = 1;  // bitmap 227, nine pictures in three rows of three
constexpr int kBevelSchemes = 2; // bitmap 226, five pictures in a row

class CdlgToolBar : public CDialog {
public:
  // kind 1 or 2; with keepCentred the popup stays centred where its template placed it (on the
  // mouse), else its top-left corner goes to (x, y) on the screen.
  CdlgToolBar(int kind, CWnd* pParent, BOOL keepCentred, int x, int y);
  ~CdlgToolBar() override;

  // The picture a command of the popup chooses; -1 for any other command.
  static int SchemeOfCommand(UINT command);

  BOOL OnInitDialog() override;
  // Esc and the close box: no picture chosen (-1, which no picture has).
  void OnCancel() override;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int m_nKind;
  BOOL m_bKeepCentred;
  CPoint m_ptPosition;
  CToolBar m_wndToolBar;
  CImageList m_images;
};
