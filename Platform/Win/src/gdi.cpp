// Device contexts and GDI objects, recorded rather than drawn. A window DC writes its lines into
// the window's last paint; a memory DC keeps its own lines, handed on to the DC a BitBlt copies
// it into by one line naming its size.
#include "ui.h"

#include <algorithm>
#include <map>

namespace kywin::detail {
namespace {

// Keeps pens, brushes, fonts, bitmaps and device contexts as entries in two maps and turns drawing
// calls into lines of text. The creation functions build an Object whose name describes it and
// Make gives it a handle; SelectObject puts that handle into a slot of a Dc. A drawing function
// looks up its Dc, writes the names of the selected objects and the coordinates into a line, and
// Record files it. BeginPaint and GetDC empty the window's earlier lines, so those must be read
// before the next DC is opened.
enum class Kind { Pen, Brush, Font, Bitmap };
// The name is built once at creation and is what recorded lines print. For fonts and bitmaps the
// numeric fields are kept as well, because GetObjectW answers from them and not from the name.
struct Object {
  Kind kind;
  std::u16string name; // "pen solid 1 #000000", "brush #FFFFFF", "font Arial 8 bold", "bitmap 16x16"
  // DeleteObject leaves such an object in place and LiveGdiObjects does not count it.
  bool stock = false;
  LOGFONTW font{};
  int width = 0, height = 0; // bitmaps
};
// The state of one open DC. The slots hold plain handles, not ownership: closing the DC frees no
// object, and an object can be deleted while its handle still sits in a slot.
struct Dc {
  HWND window = nullptr; // nullptr for a memory DC
  bool screen = false;   // GetDC(NULL): released like a window's DC
  bool paint = false;
  // NewDc fills pen, brush and font with stock objects. The bitmap stays null until one is
  // selected, which BitBlt prints as "screen".
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
  COLORREF text = 0, back = RGB(255, 255, 255);
  int mode = OPAQUE;
  // The current position: MoveToEx sets it, LineTo starts from it and moves it on.
  POINT at{0, 0};
  std::vector<std::u16string> lines; // memory DCs
};

std::map<HGDIOBJ, Object> gObjects;
std::map<HDC, Dc> gDcs;
// One counter serves objects and DCs, so a handle value is never in both maps. The first handle is
// 0x20004. ResetGdi does not rewind it, so a handle kept from before a reset finds nothing instead
// of a new object.
uintptr_t gNext = 0x20000;

// A COLORREF holds red in its lowest byte, so the parts are taken out one by one: RGB(255, 128, 0)
// is 0x000080FF and gives "#FF8000".
std::u16string Hex(COLORREF c) {
  char b[16];
  std::snprintf(b, sizeof b, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return Utf8ToUtf16(b);
}
std::u16string R(const RECT& r) { return N(r.left) + u"," + N(r.top) + u"," + N(r.right) + u"," + N(r.bottom); }

HGDIOBJ Make(Object o) {
  HGDIOBJ h = reinterpret_cast<HGDIOBJ>(gNext += 4);
  gObjects[h] = std::move(o);
  return h;
}

// Each stock object is made on first request and then shared, so repeated calls give the same
// handle. An index without a case gives nullptr.
HGDIOBJ Stock(int i) {
  static std::map<int, HGDIOBJ> made;
  auto it = made.find(i);
  // The static map outlives ResetGdi, which empties gObjects. Without the count check a handle
  // from before the reset would be returned though its object is gone.
  if (it != made.end() && gObjects.count(it->second))
    return it->second;
  Object o;
  switch (i) {
  case WHITE_BRUSH: o = {Kind::Brush, u"brush #FFFFFF"}; break;
  case LTGRAY_BRUSH: o = {Kind::Brush, u"brush #C0C0C0"}; break;
  case GRAY_BRUSH: o = {Kind::Brush, u"brush #808080"}; break;
  case BLACK_BRUSH: o = {Kind::Brush, u"brush #000000"}; break;
  case NULL_BRUSH: o = {Kind::Brush, u"brush null"}; break;
  case WHITE_PEN: o = {Kind::Pen, u"pen solid 1 #FFFFFF"}; break;
  case BLACK_PEN: o = {Kind::Pen, u"pen solid 1 #000000"}; break;
  case NULL_PEN: o = {Kind::Pen, u"pen null"}; break;
  case SYSTEM_FONT:
  case DEFAULT_GUI_FONT: o = {Kind::Font, u"font MS Shell Dlg 8"}; break;
  default: return nullptr;
  }
  o.stock = true;
  return made[i] = Make(std::move(o));
}

// Routes a line by the owner of the DC: to the window's lastPaint, or to the DC's own lines if it
// has no window. The line is dropped if the DC is unknown or its window no longer exists.
void Record(HDC hdc, std::u16string line) {
  auto it = gDcs.find(hdc);
  if (it == gDcs.end())
    return;
  if (it->second.window) {
    if (Window* w = FindWin(it->second.window))
      w->lastPaint.push_back(std::move(line));
  } else {
    it->second.lines.push_back(std::move(line));
  }
}

// The pointer stays good while other DCs are added, since map nodes do not move, but not after
// this DC is released or deleted.
Dc* D(HDC hdc) {
  auto it = gDcs.find(hdc);
  return it == gDcs.end() ? nullptr : &it->second;
}

// An unknown handle, such as a deleted object still selected in a DC, prints as "?" and the
// drawing call goes on.
std::u16string ObjName(HGDIOBJ h) {
  auto it = gObjects.find(h);
  return it == gObjects.end() ? u"?" : it->second.name;
}

// A null window makes a DC that keeps its own lines. The default objects come from Stock, so they
// are made again here after a reset.
HDC NewDc(HWND window, bool paint) {
  HDC h = reinterpret_cast<HDC>(gNext += 4);
  Dc dc;
  dc.window = window;
  dc.paint = paint;
  dc.pen = Stock(BLACK_PEN);
  dc.brush = Stock(WHITE_BRUSH);
  dc.font = Stock(SYSTEM_FONT);
  gDcs[h] = dc;
  return h;
}

// Lines of a text as DrawTextW lays them out.
std::vector<std::u16string> Layout(std::u16string_view text, UINT format, int width) {
  std::vector<std::u16string> lines;
  // Line breaks are removed, not turned into spaces: "a\r\nb" becomes "ab". The result is one
  // line, even for empty text.
  if (format & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t c : text)
      if (c != u'\n' && c != u'\r')
        one += c;
    lines.push_back(one);
    return lines;
  }
  size_t start = 0;
  // The test is <= so that empty text still gives one empty line, and "a\n" gives "a" and an empty
  // line.
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos)
      end = text.size();
    std::u16string_view para = text.substr(start, end - start);
    if (!para.empty() && para.back() == u'\r')
      para.remove_suffix(1);
    if ((format & DT_WORDBREAK) && width > 0) {
      // At least one character per line, or a width smaller than a character would make the loop
      // below run forever.
      const size_t perLine = std::max<size_t>(1, static_cast<size_t>(width / kCharWidth));
      while (para.size() > perLine) {
        // Looks one character past the limit, so a space just after the last fitting character
        // still counts as a break. With perLine 5, "hello world" is cut at index 5 into "hello"
        // and "world"; a search in only 5 characters would miss that space.
        size_t cut = para.substr(0, perLine + 1).rfind(u' ');
        // Without a usable space the word is split at the limit. A space at index 0 is no use,
        // since cutting there would add an empty line.
        if (cut == std::u16string_view::npos || cut == 0)
          cut = perLine;
        lines.emplace_back(para.substr(0, cut));
        para.remove_prefix(cut);
        // The spaces at the break belong to neither line.
        while (!para.empty() && para.front() == u' ')
          para.remove_prefix(1);
      }
    }
    lines.emplace_back(para);
    start = end + 1;
  }
  return lines;
}

} // namespace

// Forgets every object and DC at once. The handle caches in Stock and GetSysColorBrush stay, and
// notice by their lookup that their objects are gone.
void ResetGdi() {
  gObjects.clear();
  gDcs.clear();
}

// Counts what a caller still has to free: objects that are not stock, plus DCs without a window. A
// DC from GetDC(NULL) has no window either, so it counts until it is released.
int LiveGdiObjects() {
  int n = 0;
  for (const auto& [h, o] : gObjects)
    if (!o.stock)
      ++n;
  for (const auto& [h, d] : gDcs)
    if (!d.window)
      ++n; // memory DCs; window DCs are the system's
  return n;
}

// An empty name is replaced by one made from the size, such as "bitmap 16x16".
HBITMAP MakeBitmap(int cx, int cy, std::u16string name) {
  Object o{Kind::Bitmap, name.empty() ? u"bitmap " + N(cx) + u"x" + N(cy) : std::move(name)};
  o.width = cx;
  o.height = cy;
  return reinterpret_cast<HBITMAP>(Make(std::move(o)));
}

void RecordLine(HDC hdc, std::u16string line) { Record(hdc, std::move(line)); }

// The swap leaves the DC with no lines, so a second call gives only what was recorded since. For a
// window's DC the result is empty, because Record puts those lines in the window.
std::vector<std::u16string> TakeDcLines(HDC hdc) {
  std::vector<std::u16string> lines;
  if (Dc* d = D(hdc))
    lines.swap(d->lines);
  return lines;
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

// Cached by index like the stock objects and marked stock, so a caller's DeleteObject cannot
// remove a brush that others share.
HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  static std::map<int, HGDIOBJ> made;
  auto it = made.find(nIndex);
  if (it != made.end() && gObjects.count(it->second))
    return reinterpret_cast<HBRUSH>(it->second);
  Object o{Kind::Brush, u"brush " + Hex(GetSysColor(nIndex)), true};
  return reinterpret_cast<HBRUSH>(made[nIndex] = Make(std::move(o)));
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  Window* w = FindWin(hWnd);
  // Checked before anything changes, so a failed call leaves the window invalid and its last paint
  // intact.
  if (!w || !lpPaint)
    return nullptr;
  w->lastPaint.clear();
  w->invalid = false;
  HDC h = NewDc(hWnd, true);
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = h;
  lpPaint->fErase = TRUE;
  // The paint rectangle is the whole client area, whatever part was invalidated.
  GetClientRect(hWnd, &lpPaint->rcPaint);
  return h;
}

// The DC is found by the handle that BeginPaint stored in the structure; the window is not looked
// at.
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint)
    return FALSE;
  gDcs.erase(lpPaint->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND hWnd) {
  if (hWnd && !FindWin(hWnd))
    return nullptr;
  // A new DC starts a new recording, so lines from an earlier paint do not mix with those drawn
  // now.
  if (Window* w = FindWin(hWnd))
    w->lastPaint.clear();
  HDC h = NewDc(hWnd, false);
  // The mark lets ReleaseDC tell this DC from a memory DC, as both have no window.
  if (!hWnd)
    gDcs[h].screen = true;
  return h;
}

int WINAPI ReleaseDC(HWND, HDC hDC) {
  auto it = gDcs.find(hDC);
  // Memory DCs are refused here and must go through DeleteDC, which in turn refuses window DCs.
  if (it == gDcs.end() || (!it->second.window && !it->second.screen))
    return 0;
  gDcs.erase(it);
  return 1;
}

HDC WINAPI CreateCompatibleDC(HDC) {
  HDC h = NewDc(nullptr, false);
  return h;
}

BOOL WINAPI DeleteDC(HDC hdc) {
  auto it = gDcs.find(hdc);
  if (it == gDcs.end() || it->second.window)
    return FALSE;
  gDcs.erase(it);
  return TRUE;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC, int cx, int cy) { return MakeBitmap(cx, cy, {}); }

HGDIOBJ WINAPI GetStockObject(int i) { return Stock(i); }

// Styles other than dash, dot and null are recorded as solid. A dotted red pen of width 1 is named
// "pen dot 1 #FF0000".
HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  const char16_t* style = iStyle == PS_DASH   ? u"dash"
                          : iStyle == PS_DOT  ? u"dot"
                          : iStyle == PS_NULL ? u"null"
                                              : u"solid";
  Object o{Kind::Pen, u"pen " + std::u16string(style) + u" " + N(cWidth) + u" " + Hex(color)};
  return reinterpret_cast<HPEN>(Make(std::move(o)));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  return reinterpret_cast<HBRUSH>(Make({Kind::Brush, u"brush " + Hex(color)}));
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf)
    return nullptr;
  // The search is bounded by LF_FACESIZE, so a face name that fills the array without a terminator
  // is still read correctly.
  std::u16string face(lf->lfFaceName, std::find(lf->lfFaceName, lf->lfFaceName + LF_FACESIZE, u'\0'));
  Object o{Kind::Font, u"font " + face + u" " + N(lf->lfHeight) + (lf->lfWeight >= FW_BOLD ? u" bold" : u"") +
                           (lf->lfItalic ? u" italic" : u"") + (lf->lfUnderline ? u" underline" : u"")};
  o.font = *lf;
  return reinterpret_cast<HFONT>(Make(std::move(o)));
}

HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                         DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  // The values are positional and must follow the field order of LOGFONTW. The face starts empty
  // and is copied in afterwards.
  LOGFONTW lf{cHeight,
              cWidth,
              cEscapement,
              cOrientation,
              cWeight,
              static_cast<BYTE>(bItalic),
              static_cast<BYTE>(bUnderline),
              static_cast<BYTE>(bStrikeOut),
              static_cast<BYTE>(iCharSet),
              static_cast<BYTE>(iOutPrecision),
              static_cast<BYTE>(iClipPrecision),
              static_cast<BYTE>(iQuality),
              static_cast<BYTE>(iPitchAndFamily),
              {}};
  CopyOut(View(pszFaceName), lf.lfFaceName, LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

// With a null buffer the answer is the size needed; a buffer that is too small gives 0 and is left
// untouched. Pens and brushes give 0.
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  auto it = gObjects.find(static_cast<HGDIOBJ>(h));
  if (it == gObjects.end())
    return 0;
  const Object& o = it->second;
  if (o.kind == Kind::Font) {
    if (!pv)
      return sizeof(LOGFONTW);
    if (c < static_cast<int>(sizeof(LOGFONTW)))
      return 0;
    LOGFONTW lf = o.font;
    // Stock fonts are made from a name alone and have a zeroed LOGFONTW, so their description is
    // filled in here.
    if (o.stock) {
      lf = LOGFONTW{};
      lf.lfHeight = -11;
      lf.lfWeight = FW_NORMAL;
      CopyOut(u"MS Shell Dlg", lf.lfFaceName, LF_FACESIZE);
    }
    *static_cast<LOGFONTW*>(pv) = lf;
    return sizeof(LOGFONTW);
  }
  if (o.kind == Kind::Bitmap) {
    if (!pv)
      return sizeof(BITMAP);
    if (c < static_cast<int>(sizeof(BITMAP)))
      return 0;
    *static_cast<BITMAP*>(pv) = BITMAP{0, o.width, o.height, o.width * 4, 1, 32, nullptr};
    return sizeof(BITMAP);
  }
  return 0;
}

// The kind of the object chooses the slot, and the handle that was there is returned so the caller
// can select it back. An unknown DC or object changes nothing.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Dc* d = D(hdc);
  auto it = gObjects.find(h);
  if (!d || it == gObjects.end())
    return nullptr;
  HGDIOBJ* slot = it->second.kind == Kind::Pen     ? &d->pen
                  : it->second.kind == Kind::Brush ? &d->brush
                  : it->second.kind == Kind::Font  ? &d->font
                                                   : &d->bitmap;
  HGDIOBJ old = *slot;
  *slot = h;
  if (it->second.kind == Kind::Bitmap && !old)
    old = Stock(NULL_BRUSH); // never NULL for success
  return old;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  auto it = gObjects.find(ho);
  if (it == gObjects.end())
    return FALSE;
  if (it->second.stock)
    return TRUE; // as Windows: deleting a stock object does nothing
  gObjects.erase(it);
  return TRUE;
}

// Returns the colour replaced, or CLR_INVALID for an unknown DC. The colour shows up only in lines
// that DrawTextW records.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  Dc* d = D(hdc);
  if (!d)
    return CLR_INVALID;
  return std::exchange(d->text, color);
}
COLORREF WINAPI GetTextColor(HDC hdc) { return D(hdc) ? D(hdc)->text : CLR_INVALID; }
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  Dc* d = D(hdc);
  if (!d)
    return CLR_INVALID;
  return std::exchange(d->back, color);
}
COLORREF WINAPI GetBkColor(HDC hdc) { return D(hdc) ? D(hdc)->back : CLR_INVALID; }
int WINAPI SetBkMode(HDC hdc, int mode) {
  Dc* d = D(hdc);
  if (!d)
    return 0;
  return std::exchange(d->mode, mode);
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (!D(hDC) || !lprc)
    return 0;
  // The brush name is copied into the line now, so the brush may be deleted right after the call.
  Record(hDC, u"fill " + R(*lprc) + u" " + ObjName(hbr));
  return 1;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (!D(hDC) || !lprc)
    return 0;
  Record(hDC, u"frame " + R(*lprc) + u" " + ObjName(hbr));
  return 1;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Dc* d = D(hdc);
  if (!d)
    return FALSE;
  // On a fresh DC this gives, for example, "rectangle 0,0,10,10 pen solid 1 #000000 brush
  // #FFFFFF".
  Record(hdc, u"rectangle " + R({left, top, right, bottom}) + u" " + ObjName(d->pen) + u" " + ObjName(d->brush));
  return TRUE;
}

// Records nothing itself; the position appears as the start of the next line drawn.
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  Dc* d = D(hdc);
  if (!d)
    return FALSE;
  if (lppt)
    *lppt = d->at;
  d->at = {x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  Dc* d = D(hdc);
  if (!d)
    return FALSE;
  Record(hdc, u"line " + N(d->at.x) + u"," + N(d->at.y) + u" " + N(x) + u"," + N(y) + u" " + ObjName(d->pen));
  // The end becomes the next start: from 5,5, calls to 20,5 and 20,9 record "5,5 20,5" and then
  // "20,5 20,9".
  d->at = {x, y};
  return TRUE;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (!D(hdc) || !qrc)
    return FALSE;
  // Either sunken bit is enough, so an edge that mixes raised and sunken, such as EDGE_ETCHED, is
  // recorded as sunken.
  Record(hdc, u"edge " + R(*qrc) + (edge & (BDR_SUNKENOUTER | BDR_SUNKENINNER) ? u" sunken" : u" raised") + u" " +
                  N(grfFlags));
  return TRUE;
}

// Layout splits the text first; the result is then either measured or recorded. Both ways return
// the height of all lines together.
int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  Dc* d = D(hdc);
  if (!d || !lpchText || !lprc)
    return 0;
  // A negative length means the text ends at its terminator; otherwise exactly cchText characters
  // are taken.
  std::u16string_view text = cchText < 0 ? View(lpchText) : std::u16string_view(lpchText, static_cast<size_t>(cchText));
  const int width = lprc->right - lprc->left;
  std::vector<std::u16string> lines = Layout(text, format, width);
  int widest = 0;
  for (const auto& l : lines)
    widest = std::max(widest, TextWidth(l));
  const int height = static_cast<int>(lines.size()) * kCharHeight;
  // Measuring changes only the right and bottom edges and records nothing, though the width passed
  // in has already decided the wrapping.
  if (format & DT_CALCRECT) {
    lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + height;
    return height;
  }
  std::u16string shown;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::u16string l = lines[i];
    if ((format & DT_END_ELLIPSIS) && TextWidth(l) > width) {
      // Three characters are given up for the dots: with room for 10, 7 are kept. The max stops a
      // narrow rectangle from giving a negative count, leaving just "...".
      const size_t keep = static_cast<size_t>(std::max(0, width / kCharWidth - 3));
      l = l.substr(0, keep) + u"...";
    }
    // Lines are joined with "|", so a text of several lines stays one recorded line.
    shown += (i ? u"|" : u"") + l;
  }
  std::u16string align = (format & DT_CENTER) ? u" center" : (format & DT_RIGHT) ? u" right" : u"";
  if (format & DT_VCENTER)
    align += u" vcenter";
  // A bold, italic or underlined font shows in the line; plain fonts do not.
  std::u16string look;
  // The selected font may have been deleted, so it is looked up again. Stock fonts have a zeroed
  // LOGFONTW and therefore add nothing.
  if (auto font = gObjects.find(d->font); font != gObjects.end() && font->second.kind == Kind::Font) {
    const LOGFONTW& lf = font->second.font;
    look = std::u16string(lf.lfWeight >= FW_BOLD ? u" bold" : u"") + (lf.lfItalic ? u" italic" : u"") +
           (lf.lfUnderline ? u" underline" : u"");
    if (!look.empty())
      look = u" font" + look;
  }
  // A centred "OK" may read: text 0,0,50,20 "OK" center vcenter #000000 on #FFFFFF. The background
  // colour is named unless the mode is TRANSPARENT.
  Record(hdc, u"text " + R(*lprc) + u" \"" + shown + u"\"" + align + u" " + Hex(d->text) +
                  (d->mode == TRANSPARENT ? u" transparent" : u" on " + Hex(d->back)) + look);
  return height;
}

// Each character has the same width whatever the font, so the text itself is not read. A null
// string is accepted only with a count of 0.
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl) {
  if (!D(hdc) || !psizl || c < 0 || (!lpString && c > 0))
    return FALSE;
  *psizl = {c * kCharWidth, kCharHeight};
  return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
  if (!D(hdc) || !tm)
    return FALSE;
  *tm = TEXTMETRICW{};
  tm->tmHeight = kCharHeight;
  tm->tmAscent = kCharAscent;
  // Ascent and descent must add up to the height, so the descent is derived from the other two.
  tm->tmDescent = kCharHeight - kCharAscent;
  tm->tmAveCharWidth = kCharWidth;
  tm->tmMaxCharWidth = kCharWidth;
  tm->tmWeight = FW_NORMAL;
  tm->tmLastChar = 0xFFFF;
  tm->tmDefaultChar = u'?';
  tm->tmBreakChar = u' ';
  return TRUE;
}

// Adds one line to the target and leaves the source's own lines where they are, to be fetched with
// TakeDcLines. The source is named by its selected bitmap.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  Dc* d = D(hdc);
  Dc* s = D(hdcSrc);
  if (!d || !s)
    return FALSE;
  char ropText[16];
  // The raster operation is written as eight hex digits, so SRCCOPY reads 00CC0020.
  std::snprintf(ropText, sizeof ropText, "%08X", rop);
  Record(hdc, u"blit " + N(x) + u"," + N(y) + u" " + N(cx) + u"x" + N(cy) + u" from " + N(x1) + u"," + N(y1) + u" " +
                  (s->bitmap ? ObjName(s->bitmap) : u"screen") + u" rop " + Utf8ToUtf16(ropText));
  return TRUE;
}

} // extern "C"
