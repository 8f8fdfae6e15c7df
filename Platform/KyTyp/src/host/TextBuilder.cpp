// The host's text object: formatted texts built and read back as plain text (rule in
// KyTextBuilder.h).
#include "HostState.h"

#include <KyTextBuilder.h>

#include <string>
#include <string_view>

namespace kytyp::host {
namespace {

// Builds a text from escaped pieces and brace groups in one string, and hands it out either
// formatted or reduced to plain text. Caller text passes through Escaped so that its markup
// characters stay literal, and ready-made formatted text is accepted once ReadPlain can read it.
// Both getters take the content out, so a second get without new text in between yields an empty
// string.
bool IsMarkup(char16_t c) { return c == u'\\' || c == u'{' || c == u'}' || c == u'|'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Null gives an empty string. Each markup character gets a backslash in front, so a|b becomes a\|b
// and ReadPlain turns it back into a|b.
std::u16string Escaped(const WCHAR* text) {
  std::u16string out;
  for (const WCHAR* at = text; at && *at; ++at) {
    if (IsMarkup(*at))
      out += u'\\';
    out += *at;
  }
  return out;
}

// The first character that is neither space nor tab decides. An empty or blank text counts as
// plain.
bool IsFormatted(std::u16string_view text) {
  const size_t first = text.find_first_not_of(u" \t");
  return first != std::u16string_view::npos && text[first] == u'{';
}

// The plain reading of a formatted text; false when its braces do not pair or it ends inside an
// escape. One pass, no recursion: the depth is a count.
bool ReadPlain(std::u16string_view text, std::u16string& plain) {
  plain.clear();
  size_t depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'{') {
      ++depth;
    } else if (c == u'}') {
      // Checked before the decrement: depth is unsigned and would wrap, and a text such as }{
      // would otherwise end with a balanced count.
      if (depth == 0)
        return false;
      --depth;
    } else if (c == u'\\') {
      if (i + 1 >= text.size())
        return false;
      // A backslash before a non-letter makes that character literal, so an escaped brace does not
      // touch the depth.
      if (!IsLetter(text[i + 1])) {
        plain += text[++i];
        continue;
      }
      size_t end = i + 1;
      while (end < text.size() && IsLetter(text[end]))
        ++end;
      const std::u16string_view word = text.substr(i + 1, end - i - 1);
      // The control word d leaves a bar in the plain text; other words leave nothing. For {\d
      // +1|-2} the result is |+1|-2, as the separating bar is copied like ordinary text.
      if (word == u"d")
        plain += u'|';
      // A minus belongs to the control word when a digit follows: \x-5 vanishes whole, while \x-a
      // leaves -a.
      if (end + 1 < text.size() && text[end] == u'-' && text[end + 1] >= u'0' && text[end + 1] <= u'9')
        ++end;
      while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
        ++end;
      // One space ends the control word and is swallowed with it; a second one is text.
      if (end < text.size() && text[end] == u' ')
        ++end;
      // The loop's own increment then lands on end, the first character not yet read.
      i = end - 1;
    } else {
      plain += c;
    }
  }
  return depth == 0;
}

class TextBuilder final : public IKyObject, public IKyTextBuilder {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyTextBuilder) {
      *out = static_cast<IKyTextBuilder*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  // Both counting calls forward to IKyObject, so the object has one count whichever interface is
  // used.
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyTextBuilder; }

  HRESULT appendText(const WCHAR* text) override {
    Record("IKyTextBuilder::appendText", {ArgText(text)});
    m_body += Escaped(text);
    return S_OK;
  }
  HRESULT appendIndex(const WCHAR* text) override {
    Record("IKyTextBuilder::appendIndex", {ArgText(text)});
    m_body += u"{\\i " + Escaped(text) + u"}";
    return S_OK;
  }
  HRESULT appendDeviations(const WCHAR* upper, const WCHAR* lower, int flags) override {
    Record("IKyTextBuilder::appendDeviations", {ArgText(upper), ArgText(lower), ArgInt(flags)});
    m_body += u"{\\d " + Escaped(upper) + u"|" + Escaped(lower) + u"}";
    return S_OK;
  }
  HRESULT getText(KyrStringW* text) override {
    Record("IKyTextBuilder::getText", {});
    // Tested before Take, which empties the object: a null pointer costs the caller no text.
    if (!text)
      return E_POINTER;
    *text = KyrStringW(Take().c_str());
    return S_OK;
  }
  HRESULT setText(const WCHAR* text) override {
    Record("IKyTextBuilder::setText", {ArgText(text)});
    const std::u16string_view given = text ? std::u16string_view(text) : std::u16string_view();
    // Plain text replaces the content in escaped form. Formatted text is stored as given, but
    // after a trial reading, so a rejected text leaves the old content untouched.
    if (!IsFormatted(given)) {
      m_body = Escaped(text);
      return S_OK;
    }
    std::u16string plain;
    if (!ReadPlain(given, plain))
      return E_INVALIDARG;
    m_body = given;
    return S_OK;
  }
  HRESULT getPlainText(KyrStringW* text) override {
    Record("IKyTextBuilder::getPlainText", {});
    if (!text)
      return E_POINTER;
    std::u16string plain;
    ReadPlain(Take(), plain); // what the object holds always reads
    *text = KyrStringW(plain.c_str());
    return S_OK;
  }

private:
  // The formatted text built so far, in one group; the object starts empty again.
  std::u16string Take() {
    // An empty body gives an empty string, not an empty pair of braces. A text set as {a} comes
    // out as {{a}}, which reads the same.
    std::u16string text = m_body.empty() ? std::u16string() : u"{" + m_body + u"}";
    m_body.clear();
    return text;
  }

  // Invariant: braces pair and no escape is left open. Appended texts are escaped and setText
  // checks what it stores; getPlainText relies on this when it ignores ReadPlain's result.
  std::u16string m_body;
};

} // namespace

HRESULT CreateTextBuilder(IKyObject** out) {
  TextBuilder* builder = new TextBuilder;
  *out = builder; // null when the allocator had no memory
  return builder ? S_OK : E_OUTOFMEMORY;
}

} // namespace kytyp::host
