// State shared by the sources of the MFC stand-in; not exported.
#pragma once

#include <afxcmn.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace kymfc::detail {

// The UI runs on one thread; the maps and the creation hook belong to it.
struct ThreadState {
  MSG lastSent{};             // the message being handled (CWnd::Default)
  CWnd* pWndInit = nullptr;   // the object the next created window is attached to
  HHOOK hHookCbt = nullptr;   // the creation hook while one is wanted
  CException* pending = nullptr; // thrown by a handler, waiting for its modal loop
  HWND lockoutNotify = nullptr; // a window exchanging data with its controls (UpdateData)
  std::unordered_map<HWND, CWnd*> permanent;
  std::unordered_map<HWND, std::unique_ptr<CWnd>> tempWnd;
  std::unordered_map<HDC, std::unique_ptr<CDC>> tempDC;
  std::unordered_map<HMENU, std::unique_ptr<CMenu>> tempMenu;
  std::unordered_map<HIMAGELIST, std::unique_ptr<CImageList>> tempImageList;
  std::vector<BOOL> modelessLog;
  std::vector<std::u16string> exceptionLog;
};
ThreadState& State();

// Keeps an exception a handler threw for the modal loop that runs, or frees it when none runs.
void KeepException(CException* e, UINT message);
// Takes the kept exception (nullptr when none).
CException* TakeException();

} // namespace kymfc::detail
