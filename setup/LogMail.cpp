// Mailing the setup log through Simple MAPI.
#include "LogMail.h"

#include "SettingsFile.h"
#include "SetupContext.h"
#include "SetupLog.h"
#include "Utilities.h"

#include <mapi.h>

#include <vector>

namespace {

constexpr DWORD kWaitForClient = 1000;
constexpr int kTitleBuffer = 260;

// The text in the run record's code page, NUL-ended.
std::vector<char> Narrow(const std::u16string& text) {
  const UINT codePage = static_cast<UINT>(GetSetupContext().codePage);
  const int n = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::vector<char> out(static_cast<size_t>(n > 0 ? n : 1), '\0');
  if (n > 0)
    WideCharToMultiByte(codePage, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

} // namespace

bool IsAcceptableMailAddress(const std::u16string& address) {
  return !address.empty() && address.find_first_of(u"\r\n;,") == std::u16string::npos;
}

void OfferLogMail(const std::u16string& logPath, const std::u16string& productName,
                  const std::u16string& productVersion) {
  // Only a log setup wrote itself is offered: a link at its name, another user's file or a device
  // there took no line of it, and mailing what they name would send another file.
  if (logPath != GetSetupContext().logPath || !GetSetupContext().logWritten)
    return;
  const std::u16string address = ReadIniString(u"Main", u"SendErrorLogTo");
  if (address.empty()) {
    LogMessage(u"Can't read email address from ini file.\r\n");
    return;
  }
  if (!IsAcceptableMailAddress(address)) {
    LogMessage(u"The email address in the ini file is refused: it holds a line end, ';' or ','.\r\n");
    return;
  }
  const std::u16string question = FormatLocalizedString(IDS_MAIL_QUESTION, logPath.c_str(), address.c_str());
  const std::u16string title = FormatText(u"%s (%s)", productName.c_str(), productVersion.c_str());
  if (MessageBoxW(nullptr, question.c_str(), title.c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES)
    return;
  bool sent = false;
  try {
    sent = SendLogFile(logPath, address, productName, productVersion);
  } catch (...) {
    LogMessage(u"SendLogFile(%s) failure.\r\n", logPath.c_str());
  }
  if (!sent)
    return;
  Sleep(kWaitForClient);
  EnumWindows(ActivateWindowByTitle, reinterpret_cast<LPARAM>(title.c_str()));
}

bool SendLogFile(const std::u16string& logPath, const std::u16string& address, const std::u16string& productName,
                 const std::u16string& productVersion) {
  const size_t slash = logPath.find_last_of(u"\\/");
  const std::u16string file = slash == std::u16string::npos ? logPath : logPath.substr(slash + 1);
  const size_t dot = file.rfind(u'.');
  const std::u16string name = dot == std::u16string::npos ? file : file.substr(0, dot);
  const std::u16string extension = dot == std::u16string::npos ? u"" : file.substr(dot);

  const std::u16string recipient = FormatText(u"SMTP:%s", address.c_str());
  std::vector<char> to = Narrow(recipient);
  std::vector<char> subject =
      Narrow(FormatText(u"Log file for '%s (%s)'", productName.c_str(), productVersion.c_str()));
  std::vector<char> note = Narrow(FormatText(u"See log file '%s%s' in attachment.", name.c_str(), extension.c_str()));
  std::vector<char> path = Narrow(logPath);
  char displayName[] = "BootStrapper";

  // Loaded from the system folder only, and kept for the rest of the process.
  HMODULE library = LoadSystemLibrary(u"MAPI32.DLL");
  const auto logon = library ? GetProcAddress(library, "MAPILogon") : nullptr;
  const auto logoff = library ? GetProcAddress(library, "MAPILogoff") : nullptr;
  const auto send = library ? reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(library, "MAPISendMail")) : nullptr;
  if (!logon || !logoff || !send) {
    LogMessage(u"Can't load MAPI32.DLL\r\n");
    return false;
  }
  // The line is written into the file about to be attached, as setup writes its own log: where that
  // fails, the file at the name is no longer the one setup wrote (replaced while the user answered),
  // and nothing is sent.
  if (WriteLog(
          logPath,
          CutLogLine(FormatText(u"Send email to '%s' attachment file '%s'\r\n", recipient.c_str(), logPath.c_str())),
          true) != 1)
    return false;

  MapiRecipDesc recipientDesc{0, MAPI_TO, displayName, to.data(), 0, nullptr};
  MapiFileDesc attachment{0, 0, static_cast<ULONG>(-1), path.data(), nullptr, nullptr};
  MapiMessage message{};
  message.lpszSubject = subject.data();
  message.lpszNoteText = note.data();
  message.nRecipCount = 1;
  message.lpRecips = &recipientDesc;
  message.nFileCount = 1;
  message.lpFiles = &attachment;
  const ULONG result = send(0, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
  if (result != SUCCESS_SUCCESS) {
    LogMessage(u"MAPISendMail(%s) failure. %s\r\n", recipient.c_str(), FormatErrorCode(result).c_str());
    return false;
  }
  return true;
}

BOOL CALLBACK ActivateWindowByTitle(HWND window, LPARAM text) {
  char16_t title[kTitleBuffer] = {};
  const int n = GetWindowTextW(window, title, kTitleBuffer);
  if (n > 0 && std::u16string_view(title, static_cast<size_t>(n)).find(reinterpret_cast<const char16_t*>(text)) !=
                   std::u16string_view::npos) {
    SetForegroundWindow(window);
    return FALSE;
  }
  return TRUE;
}
