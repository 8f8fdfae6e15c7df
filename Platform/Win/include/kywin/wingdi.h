// Device contexts and drawing of the Windows stand-in (included by windows.h). Nothing is
// rasterised: every call that draws is recorded as a readable line (kywin::LastPaint), and text
// is measured by the fixed metric of kywin/testing.h.
#pragma once

#include <kywin/winuser.h>

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
// Stock brushes, pens and fonts share one range of indices, and GetStockObject answers each as an
// untyped HGDIOBJ that the caller casts to the right kind.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
#define TRANSPARENT 1
#define OPAQUE 2
// Zero, so it cannot be tested with &: left alignment is the absence of DT_CENTER and DT_RIGHT.
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_END_ELLIPSIS 0x8000
#define BDR_SUNKENOUTER 0x0002
#define BDR_SUNKENINNER 0x0008
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define FW_NORMAL 400
#define FW_BOLD 700
#define LF_FACESIZE 32
// Colours are 0x00BBGGRR with a zero top byte, so this value can never be a real one.
#define CLR_INVALID 0xFFFFFFFFu

struct LOGFONTW {
  // By the Windows convention a negative height asks for a character height and a positive one for
  // a cell height, which includes the internal leading.
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // 32 units with the terminator, which leaves 31 for the name.
  WCHAR lfFaceName[LF_FACESIZE];
};
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Bytes from one row to the next, rounded up to an even number as Windows does: 100 pixels at 1
  // bit take 13 bytes, stored as 14.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
// The fields add up to 40 bytes, the value biSize carries. The same layout is used in bitmap
// files, so widths and order must stay.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct TEXTMETRICW {
  // The height is ascent plus descent; the internal leading lies inside it, the external leading
  // is extra space between lines.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

extern "C" {

// Each way of getting a context has its own release: BeginPaint goes with EndPaint, GetDC with
// ReleaseDC, CreateCompatibleDC with DeleteDC.
KYWIN_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
KYWIN_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
KYWIN_API HDC WINAPI GetDC(HWND hWnd);
KYWIN_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
KYWIN_API HDC WINAPI CreateCompatibleDC(HDC hdc);
KYWIN_API BOOL WINAPI DeleteDC(HDC hdc);
KYWIN_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
KYWIN_API HGDIOBJ WINAPI GetStockObject(int i);
KYWIN_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
KYWIN_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
KYWIN_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
// The arguments are the fields of LOGFONTW in the same order, the face name last.
KYWIN_API HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                   DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                   DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                                   LPCWSTR pszFaceName);
// c is the size of the buffer at pv in bytes, and the kind of object decides the struct: LOGFONTW
// for a font, BITMAP for a bitmap.
KYWIN_API int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
// Answers the object selected before. Callers keep it and select it back before they delete their
// own, since an object must not be deleted while a context still uses it.
KYWIN_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
KYWIN_API BOOL WINAPI DeleteObject(HGDIOBJ ho);
KYWIN_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
KYWIN_API COLORREF WINAPI GetTextColor(HDC hdc);
KYWIN_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
KYWIN_API COLORREF WINAPI GetBkColor(HDC hdc);
KYWIN_API int WINAPI SetBkMode(HDC hdc, int mode);
KYWIN_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
KYWIN_API int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// Outlines with the selected pen and fills with the selected brush, unlike FillRect and FrameRect,
// which are handed their brush.
KYWIN_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
KYWIN_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
// Starts at the current position and leaves it at (x, y), so successive calls draw a connected
// path after one MoveToEx.
KYWIN_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
// edge takes the BDR_ and EDGE_ values, grfFlags the BF_ sides; both are plain UINTs, so the
// compiler does not notice a swap.
KYWIN_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
// Lines of text are split at '\n'; DT_WORDBREAK wraps at blanks to the rectangle's width;
// DT_CALCRECT only sets the rectangle's right and bottom. Answers the text's height.
KYWIN_API int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
// c counts UTF-16 units, not characters: a surrogate pair counts as 2.
KYWIN_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl);
KYWIN_API BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm);
// The source has a corner but no size of its own: the copy is never stretched, and cx and cy hold
// for both sides.
KYWIN_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);

} // extern "C"
