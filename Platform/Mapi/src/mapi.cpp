// The Simple MAPI stand-in, "MAPI32.DLL". MAPISendMail sends nothing: it appends the message to
// the machine record as "mail flags=F subject=...", "mail note=...", one "mail to=CLASS NAME <ADDRESS>"
// per recipient and one "mail attach=POSITION PATH" per file (texts read in the system's ANSI code
// page), answers the machine answer "mapi <code>" (0 without one), and on success leaves a
// top-level window titled with the subject, as a mail client's window for the message.
#include <mapi.h>

#include <kywin/machine.h>

#include <string>

namespace {

std::u16string Text(LPCSTR text) {
  if (!text)
    return u"-";
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1)
    return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  out.pop_back();
  // One record line per field: line ends inside a text are shown, not kept.
  for (char16_t& c : out)
    if (c == u'\r' || c == u'\n')
      c = u' ';
  return out;
}

std::u16string Number(unsigned long long value) {
  const std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

ULONG ScriptedResult() {
  const auto answer = kywin::TakeMachineAnswer(u"mapi");
  if (!answer)
    return SUCCESS_SUCCESS;
  ULONG value = 0;
  for (char16_t c : *answer)
    if (c >= u'0' && c <= u'9' && value < 100000)
      value = value * 10 + static_cast<ULONG>(c - u'0');
  return value;
}

} // namespace

#define MAPI_EXPORT extern "C" __attribute__((visibility("default")))

MAPI_EXPORT ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE session) {
  if (session)
    *session = 1;
  return SUCCESS_SUCCESS;
}

MAPI_EXPORT ULONG WINAPI MAPILogoff(LHANDLE, ULONG_PTR, FLAGS, ULONG) { return SUCCESS_SUCCESS; }

MAPI_EXPORT ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG) {
  if (!message)
    return MAPI_E_FAILURE;
  kywin::AppendMachineRecord(u"mail flags=" + Number(flags) + u" subject=" + Text(message->lpszSubject));
  kywin::AppendMachineRecord(u"mail note=" + Text(message->lpszNoteText));
  for (ULONG i = 0; i < message->nRecipCount && message->lpRecips; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    kywin::AppendMachineRecord(u"mail to=" + Number(r.ulRecipClass) + u" " + Text(r.lpszName) + u" <" +
                               Text(r.lpszAddress) + u">");
  }
  for (ULONG i = 0; i < message->nFileCount && message->lpFiles; ++i) {
    const MapiFileDesc& f = message->lpFiles[i];
    kywin::AppendMachineRecord(u"mail attach=" + Number(f.nPosition) + u" " + Text(f.lpszPathName));
  }
  const ULONG result = ScriptedResult();
  kywin::AppendMachineRecord(u"mail result=" + Number(result));
  if (result == SUCCESS_SUCCESS && message->lpszSubject)
    CreateWindowW(u"STATIC", Text(message->lpszSubject).c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                  nullptr, nullptr);
  return result;
}
