// The formatted-text services of the exports (SpcFormattedText.h).

#include "Export/SpcFormattedText.h"

#include "Export/SpcExportText.h"

#include <CxFtEdit.h>
#include <KyGePoint3d.h>
#include <KyManagers.h>
#include <kyrWorkID.h>

#include <string>

namespace {

constexpr RECT kHiddenEditRect = {10000, 10000, 1000, 200};
constexpr UINT kHiddenEditId = 0xFFFF;
constexpr DWORD kHiddenEditStyle = 0x40001044;

std::u16string Part(const std::u16string& text, size_t from, size_t length) { return text.substr(from, length); }

// CR and LF are dropped, not replaced by a blank: "a\r\nb" becomes "ab".
KyrStringW WithoutLineBreaks(const KyrStringW& text) {
  std::u16string out;
  for (const WCHAR* c = text; c && *c; ++c)
    if (*c != u'\r' && *c != u'\n')
      out += *c;
  return KyrStringW(out.c_str());
}

} // namespace

namespace {

// Returns the static pointer itself by reference, so creating and releasing the edit change the
// same variable.
CxFtEdit*& HiddenEdit() {
  static CxFtEdit* edit = nullptr;
  return edit;
}

} // namespace

// One edit serves every conversion here, so each call overwrites what the previous one left in it.
// The edit may come back without a window; callers test m_hWnd before using it.
CxFtEdit& GetHiddenFormattedEdit() {
  // Must stay a reference: the release below nulls the static pointer, and the next test has to
  // see that null.
  CxFtEdit*& edit = HiddenEdit();
  // A window the host destroyed is made again.
  if (edit && edit->m_hWnd && !::IsWindow(edit->m_hWnd))
    ReleaseHiddenFormattedEdit();
  if (!edit)
    edit = new CxFtEdit;
  // An edit whose window could not be made is kept, and the next call tries again.
  if (!edit->m_hWnd) {
    const HWND parent = gpKyContext ? gpKyContext->getMainWindow() : nullptr;
    if (parent && edit->Create(kHiddenEditStyle, kHiddenEditRect, parent, kHiddenEditId))
      ::ShowWindow(edit->m_hWnd, SW_HIDE);
  }
  return *edit;
}

// References obtained earlier dangle after this; the next request makes a new edit.
void ReleaseHiddenFormattedEdit() {
  CxFtEdit*& edit = HiddenEdit();
  delete edit;
  edit = nullptr;
}

// Clearing comes first, so the default format is set on an empty selection and the next inserted
// text doesn't inherit, say, the underline of UnderlineText.
void ResetHiddenEdit(CxFtEdit& edit) {
  edit.SetSel(0, -1);
  edit.Clear();
  CxFtCharFormat format;
  edit.GetDefaultCharFormat(format);
  edit.SetSelectionCharFormat(format);
}

// Rebuilds the text piece by piece in the edit: "M|a|b|c" adds "M", a stacked a over b, then "c".
// The result is empty without a window or converter.
KyrStringW ConvertStackedText(const WCHAR* text) {
  CxFtEdit& edit = GetHiddenFormattedEdit();
  if (!edit.m_hWnd)
    return KyrStringW();
  ResetHiddenEdit(edit);
  IKyTextConverter* converter = edit.GetTextConverter();
  if (!converter)
    return KyrStringW();
  const std::u16string value = text ? std::u16string(text) : std::u16string();
  size_t from = 0;
  for (const StackedGroup& group : ParseStackedText(value)) {
    converter->AddText(Part(value, from, group.bars[0] - from).c_str());
    const std::u16string upper = Part(value, group.bars[0] + 1, group.UpperLength());
    const std::u16string lower = Part(value, group.bars[1] + 1, group.LowerLength());
    // A group with both parts empty adds nothing, so "a|||b" becomes "ab".
    if (!upper.empty() && !lower.empty())
      converter->AddStackedIndex(upper.c_str(), lower.c_str(), 1);
    else if (!upper.empty())
      converter->AddUpperIndex(upper.c_str());
    else if (!lower.empty())
      converter->AddLowerIndex(lower.c_str());
    // An open group's lower part runs to the end of the text, so no tail remains after it.
    from = group.closed ? group.bars[2] + 1 : value.size();
  }
  if (from < value.size())
    converter->AddText(value.substr(from).c_str());
  return edit.GetText();
}

KyrStringW UnderlineText(const WCHAR* text) {
  CxFtEdit& edit = GetHiddenFormattedEdit();
  // Without a window the text comes back plain, not empty as in ConvertStackedText.
  if (!edit.m_hWnd)
    return KyrStringW(text ? text : u"");
  ResetHiddenEdit(edit);
  CxFtCharFormat format;
  format.dwMask = CXFT_CFM_UNDERLINE;
  format.dwEffects = CXFT_CFE_UNDERLINE;
  edit.SetSelectionCharFormat(format);
  edit.ReplaceSel(text ? text : u"");
  return edit.GetText();
}

// Goes the other way, from index fields to '|' notation, such as "M|a|b". When it returns false,
// result is untouched.
bool ConvertFormattedText(const WCHAR* text, KyrStringW& result) {
  CxFtEdit& edit = GetHiddenFormattedEdit();
  if (!edit.m_hWnd)
    return false;
  IKyTextConverter* converter = edit.GetTextConverter();
  if (!converter)
    return false;
  edit.SetText(text ? text : u"");
  edit.SetSel(0, 0);
  if (converter->SelectNextField(CXFT_FIELD_INDICES, -1, 0) != S_OK)
    return false;
  const KyrStringW upper = edit.GetSelText2();
  long start = 0;
  long end = 0;
  edit.GetSel(start, end);
  const KyrStringW visible = edit.GetWindowText();
  const std::u16string all = static_cast<const WCHAR*>(visible);
  const std::u16string prefix = all.substr(0, static_cast<size_t>(start));
  long after = end;
  // Steps over the '|' between the parts, so the second search starts at the lower one.
  if (static_cast<size_t>(after) < all.size() && all[static_cast<size_t>(after)] == u'|')
    ++after;
  KyrStringW lower;
  edit.SetSel(after, after);
  if (converter->SelectNextField(CXFT_FIELD_INDICES, -1, 0) == S_OK) {
    long second = 0;
    long secondEnd = 0;
    edit.GetSel(second, secondEnd);
    // A field starting before that position is not taken as the lower part.
    if (second >= after)
      lower = edit.GetSelText2();
  }
  if (!upper.IsEmpty() && !lower.IsEmpty()) {
    std::u16string joined = prefix + u"|" + static_cast<const WCHAR*>(upper) + u"|" + static_cast<const WCHAR*>(lower);
    result = WithoutLineBreaks(KyrStringW(joined.c_str()));
  } else {
    // With only one part found, the visible text is the result, and the call still succeeds.
    result = WithoutLineBreaks(visible);
  }
  return true;
}

// Gives 0.0 when the DLL or its export is missing, which callers can't tell from a computed zero.
double CallCalcBottomFreeSpace(const KyGePoint3d& first, const KyGePoint3d& second, const kyrWorkID& excluded) {
  using Entry = double (*)(const KyGePoint3d*, const KyGePoint3d*, const kyrWorkID*);
  HMODULE module = ::GetModuleHandleW(u"Varnedit.dll");
  if (!module)
    module = ::LoadLibraryW(u"Varnedit.dll");
  if (!module)
    return 0.0;
  // Nothing checks this cast: Entry must match the export's real signature.
  const Entry entry = reinterpret_cast<Entry>(::GetProcAddress(module, "CalcBottomFreeSpace"));
  return entry ? entry(&first, &second, &excluded) : 0.0;
}
