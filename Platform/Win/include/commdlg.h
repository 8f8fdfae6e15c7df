// The common file dialogs and the shell's open of the Windows stand-in: answered from the answer
// queue (kywin::AnswerKind::FileDialog), recorded in the UI log; nothing is shown or started.
#pragma once

#include <windows.h>

#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000
#define FNERR_BUFFERTOOSMALL 0x3003
#define CDERR_INITIALIZATION 0x0002

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;

extern "C" {
// The next FileDialog answer: value IDOK with the path in text, or IDCANCEL; none is a cancel.
// A path longer than nMaxFile - 1 fails with FNERR_BUFFERTOOSMALL, its length in the first WORD
// of lpstrFile. The save dialog adds lpstrDefExt to a name without an extension.
KYWIN_API BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn);
KYWIN_API BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn);
KYWIN_API DWORD WINAPI CommDlgExtendedError();
// Recorded ("shell open \"file\" params in \"folder\" show 1"), nothing started; answers 42 as a success.
KYWIN_API HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                         LPCWSTR lpDirectory, INT nShowCmd);
}
