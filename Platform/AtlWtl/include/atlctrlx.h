// WTL's hyperlink control over the Win layer: a static control subclassed to show a label in the
// link colours and to open its target with the shell's open action when clicked.
#pragma once

#include "atlwin.h"

#include <commdlg.h>

#include <string>

#define HLINK_UNDERLINEHOVER 0x00000002
#define HLINK_NOTOOLTIP 0x00000040

class CHyperLink : public CWindow, public CMessageMap {
public:
  COLORREF m_clrLink = RGB(0, 0, 255);
  COLORREF m_clrVisited = RGB(128, 0, 128);
  bool m_bVisited = false;

  CHyperLink() : contained_(u"STATIC", this, 0) {}
  virtual ~CHyperLink() = default;
  CHyperLink(const CHyperLink&) = delete;
  CHyperLink& operator=(const CHyperLink&) = delete;

  BOOL SubclassWindow(HWND hwnd) {
    if (!contained_.SubclassWindow(hwnd))
      return FALSE;
    m_hWnd = hwnd;
    // A static answers clicks only with SS_NOTIFY.
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, ::GetWindowLongPtrW(hwnd, GWL_STYLE) | SS_NOTIFY);
    if (!label_.empty())
      ::SetWindowTextW(hwnd, label_.c_str());
    return TRUE;
  }
  DWORD SetHyperLinkExtendedStyle(DWORD style) { return std::exchange(extendedStyle_, style); }
  BOOL SetLabel(LPCWSTR label) {
    label_ = label ? label : u"";
    if (m_hWnd)
      ::SetWindowTextW(m_hWnd, label_.c_str());
    return TRUE;
  }
  BOOL SetHyperLink(LPCWSTR target) {
    target_ = target ? target : u"";
    return TRUE;
  }
  const std::u16string& label() const { return label_; }
  const std::u16string& target() const { return target_; }

  // Opens the target with the shell; true when the shell took it.
  virtual bool Navigate() {
    const HINSTANCE result = ::ShellExecuteW(nullptr, u"open", target_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
      return false;
    m_bVisited = true;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return true;
  }

  BOOL ProcessWindowMessage(HWND, UINT uMsg, WPARAM, LPARAM, LRESULT& lResult, DWORD) override {
    if (uMsg == WM_LBUTTONDOWN) {
      pressed_ = true;
      lResult = 0;
      return TRUE;
    }
    if (uMsg == WM_LBUTTONUP) {
      if (pressed_)
        Navigate();
      pressed_ = false;
      lResult = 0;
      return TRUE;
    }
    return FALSE;
  }

private:
  CContainedWindow contained_;
  std::u16string label_;
  std::u16string target_;
  DWORD extendedStyle_ = 0;
  bool pressed_ = false;
};
