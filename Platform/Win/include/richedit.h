// The rich edit control of the Windows stand-in: class "RichEdit", an edit control that also
// answers the extended text, paste and OLE-callback messages. Headless: see kywin/testing.h.
#pragma once

#include <windows.h>

#define EM_CANPASTE (WM_USER + 50)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_SELECTIONTYPE (WM_USER + 66)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETOLECALLBACK (WM_USER + 70)
#define EM_GETTEXTEX (WM_USER + 94)
#define EM_GETTEXTLENGTHEX (WM_USER + 95)
#define EM_SETEDITSTYLE (WM_USER + 204)
#define EM_GETEDITSTYLE (WM_USER + 205)

#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define SES_EMULATESYSEDIT 1
#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001
#define SEL_OBJECT 0x0002
#define SEL_MULTICHAR 0x0004
#define SEL_MULTIOBJECT 0x0008
#define GT_DEFAULT 0
#define GT_USECRLF 1
#define GT_SELECTION 2
#define GTL_DEFAULT 0
#define GTL_USECRLF 1
#define GTL_NUMCHARS 8
#define GTL_NUMBYTES 16

struct CHARRANGE {
  LONG cpMin;
  LONG cpMax;
};
struct GETTEXTEX {
  DWORD cb;      // bytes of the buffer, terminator included
  DWORD flags;   // GT_*
  UINT codepage; // 1200: UTF-16
  LPCSTR lpDefaultChar;
  BOOL* lpUsedDefChar;
};
struct GETTEXTLENGTHEX {
  DWORD flags; // GTL_*
  UINT codepage;
};
