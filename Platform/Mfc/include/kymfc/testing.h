// What the MFC stand-in keeps, for tests and the stand-in host.
#pragma once

#include <afxwin.h>

#include <string>
#include <vector>

namespace kymfc {

// Objects tied to handles now: all zero once every window is gone and the temporary objects
// were freed (AfxUnlockTempMaps).
struct LiveObjects {
  int permanentWindows = 0; // CWnd objects attached to a window
  int tempWindows = 0;      // made by CWnd::FromHandle
  int tempDCs = 0;
  int tempMenus = 0;
  int tempImageLists = 0;
  int tempGdiObjects = 0; // given back by CDC::SelectObject
  bool operator==(const LiveObjects&) const = default;
};
KYMFC_API LiveObjects Live();

// The arguments of every CWinApp::EnableModeless call, in order; taking empties the record.
KYMFC_API std::vector<BOOL> TakeEnableModelessLog();
// Exceptions a handler threw while no modal loop ran (freed at once), one line each.
KYMFC_API std::vector<std::u16string> TakeExceptionLog();

} // namespace kymfc
