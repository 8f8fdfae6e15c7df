// The host's report list: the names and texts of an analysis report. A calculator fills
// one with every parameter's name and display text; the host fills the bracketed names
// of the report template ("[kyr_z1]") from it.
#pragma once

#include <unknwn.h>
#include <windows.h>

// The class, and its interface of the same id. {00000003-000A-AAAA-AAAA-050B00000000}
inline constexpr CLSID CLSID_KyReportList = {0x00000003, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyReportList = CLSID_KyReportList;

struct IKyReportList : IUnknown {
  // Adds a name with its text (a null text counts as empty); E_INVALIDARG for a null or
  // empty name.
  virtual HRESULT add(const WCHAR* name, const WCHAR* text) = 0;
  // Shows the report over the window: the template (the text added as "kyr_Comment") with
  // each bracketed name of the list replaced by its text. The two numbers are reserved (0).
  // E_FAIL when the list holds no template.
  virtual HRESULT showReport(HWND window, int reserved1, int reserved2) = 0;

protected:
  ~IKyReportList() = default;
};
