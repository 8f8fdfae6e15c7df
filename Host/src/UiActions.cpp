#include "UiActions.h"

#include "Session.h"

#include <kywin/testing.h>

#include <deque>
#include <ostream>
#include <vector>

namespace kyhost {
namespace {

// UI log lines already taken, kept for `ui log`. A session that never asks for them must not
// grow without bound over a day of work: past kUiLogCap lines the earliest go, and the next
// `ui log` says how many ("ui: ... N earlier lines dropped") before the lines it still has.
std::deque<std::u16string> gSeen;
size_t gSeenDropped = 0;

void Keep(std::u16string line) {
  gSeen.push_back(std::move(line));
  while (gSeen.size() > kUiLogCap) {
    gSeen.pop_front();
    ++gSeenDropped;
  }
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    uint32_t c = b;
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (n > 1 && i + n <= text.size()) {
      c = b & (0x7F >> n);
      for (size_t k = 1; k < n; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    } else {
      n = 1;
    }
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return out;
}

void Collect() {
  for (std::u16string& line : kywin::TakeUiLog())
    Keep(std::move(line));
}

} // namespace

void UiAction(std::ostream& out, const std::string& args) {
  const size_t blank = args.find(' ');
  const std::string verb = args.substr(0, blank);
  const std::string rest = blank == std::string::npos ? std::string() : args.substr(blank + 1);
  if (verb == "log") {
    Collect();
    if (gSeenDropped)
      out << "ui: ... " << gSeenDropped << " earlier lines dropped\n";
    for (const std::u16string& line : gSeen)
      out << "ui: " << Utf8(line) << '\n';
    gSeen.clear();
    gSeenDropped = 0;
    return;
  }
  if (verb == "clipboard") {
    if (!rest.empty()) {
      const std::u16string text = Utf16(rest);
      if (!OpenClipboard(nullptr))
        throw ScriptError("the clipboard is open");
      EmptyClipboard();
      HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
      auto* to = static_cast<WCHAR*>(GlobalLock(mem));
      std::copy(text.begin(), text.end(), to);
      to[text.size()] = u'\0';
      GlobalUnlock(mem);
      SetClipboardData(CF_UNICODETEXT, mem);
      CloseClipboard();
      return;
    }
    std::u16string text;
    if (IsClipboardFormatAvailable(CF_UNICODETEXT) && OpenClipboard(nullptr)) {
      if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
        text = static_cast<const WCHAR*>(GlobalLock(h));
      CloseClipboard();
    }
    out << "clipboard: \"" << Utf8(text) << "\"\n";
    return;
  }
  if (verb == "print") {
    kywin::UiAction a;
    a.kind = kywin::UiKind::Print;
    if (!rest.empty()) {
      // A dialog's template id, as in "1150" or "1150/".
      kywin::UiParse p = kywin::ParseUi("close " + rest + (rest.find('/') == std::string::npos ? "/" : ""));
      if (!p.action)
        throw ScriptError("ui print: " + p.error);
      a.target = p.action->target;
    }
    kywin::QueueUi(a);
    return;
  }
  kywin::UiParse p = kywin::ParseUi(args);
  if (!p.action)
    throw ScriptError("ui: " + p.error);
  kywin::QueueUi(*p.action);
}

void AfterUiLine(std::ostream& out, const std::string& verb, bool trace) {
  if (verb != "call" && verb != "run" && verb != "materials" && verb != "spc")
    return;
  const std::vector<std::u16string> log = kywin::TakeUiLog();
  for (const std::u16string& line : log) {
    // What was asked for (print), what went wrong or ran out, and the tooltips the user read;
    // the menu choices only retell the session's own ui actions.
    const bool shown = line.rfind(u"print", 0) == 0 || line.rfind(u"refused", 0) == 0 ||
                       line.rfind(u"input ran out", 0) == 0 || (trace && line.rfind(u"menu chose", 0) == 0) ||
                       line.rfind(u"tooltip", 0) == 0;
    if (shown)
      out << "ui: " << Utf8(line) << '\n';
    Keep(line);
  }
  for (const kywin::UiAction& a : kywin::TakeLeftoverUi())
    out << "note: ui action left over: " << kywin::FormatUi(a) << '\n';
}

void AnswerFile(const std::string& args) {
  if (args.empty())
    throw ScriptError("answer file needs a path or cancel");
  if (args == "cancel") {
    kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDCANCEL);
    return;
  }
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, Utf16(args));
}

} // namespace kyhost
