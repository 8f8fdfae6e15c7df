// The run sequence of setup: the installer objects and the program's entry.
#include "Installer.h"

#include "CommandLine.h"
#include "EnvironmentChecks.h"
#include "LogMail.h"
#include "MsiBinding.h"
#include "PrerequisitePasses.h"
#include "ProcessRunner.h"
#include "ProductInfo.h"
#include "SettingsFile.h"
#include "SetupContext.h"
#include "SetupLog.h"
#include "Utilities.h"

#include <atlwin.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Runs setup from the program's entry to its exit code. wWinMain picks the package or the patch
// installer by the MsiPatch setting and calls Run, which makes the checks in a fixed order, fills
// the shared setup context (UI level, log path, package path, properties) and then calls the
// virtual Install. Install hands over to InstallProduct or ApplyPatch, which build the property
// list and call Windows Installer; ReportInstallFailure turns the result code into a message and a
// yes or no. Later steps read what earlier ones left in the context, so the order in Run matters.
constexpr UINT IDS_TITLE = 132;
constexpr UINT IDS_NEWER_INSTALLED = 143;
constexpr UINT IDS_UPGRADE_QUESTION = 144;
constexpr UINT IDS_RESTART_QUESTION = 145;
constexpr UINT IDS_PATCH_QUESTION = 146;
constexpr UINT IDS_PATCH_REFUSED = 147;
constexpr UINT IDS_CANT_READ_PACKAGE = 152;
constexpr UINT IDS_PROCESSOR = 153;
constexpr UINT IDS_PROCESSOR_32 = 154;
constexpr UINT IDS_UPDATE_TITLE = 156;
constexpr UINT IDS_UPDATE_DISABLED = 160;
constexpr UINT IDS_NO_INI = 161;
constexpr UINT IDS_ALREADY_RUNNING = 209;
constexpr UINT IDS_OPERATION_TYPE = 141;

constexpr UINT kCancelled = 1602;
constexpr UINT kInstallFailure = 1603;
constexpr UINT kNewerInstalled = 1638;
constexpr UINT kPatchRefused = 1642;
constexpr UINT kUpdateDisabled = 7086;
constexpr UINT kFileNotFound = 2;
constexpr DWORD kMsiLogMode = 8159;
// Patches always run with the basic UI of Windows Installer.
constexpr int kPatchUiLevel = 3;

// Folds only A to Z, so the result does not depend on the user's locale; other letters must match
// exactly.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z')
      x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z')
      y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y)
      return false;
  }
  return true;
}

// A NAME=VALUE token split, the value's quotes removed ("" inside a quoted value is one quote).
bool SplitProperty(const CommandToken& token, std::u16string& name, std::u16string& value) {
  std::u16string_view t(token.begin, token.size());
  // A lone quote becomes an empty text here and is refused below for having no equals sign.
  if (!t.empty() && t.front() == u'"') // a token quoted whole: "NAME=VALUE"
    t = t.substr(1, t.size() > 1 && t.back() == u'"' ? t.size() - 2 : t.size() - 1);
  const size_t eq = t.find(u'=');
  // A token without an equals sign, or with nothing before it, is no property; name and value are
  // then left untouched.
  if (eq == std::u16string_view::npos || eq == 0)
    return false;
  name.assign(t.substr(0, eq));
  std::u16string_view v = t.substr(eq + 1);
  value.clear();
  if (!v.empty() && v.front() == u'"') {
    v = v.substr(1);
    if (!v.empty() && v.back() == u'"')
      v.remove_suffix(1);
    // Copies one quote and skips its twin: NAME="a""b" gives a"b. An unquoted value is taken
    // literally, doubled quotes included.
    for (size_t i = 0; i < v.size(); ++i) {
      value += v[i];
      if (v[i] == u'"' && i + 1 < v.size() && v[i + 1] == u'"')
        ++i;
    }
  } else {
    value.assign(v);
  }
  return true;
}

// The setup lock, closed when the run ends.
struct MutexGuard {
  HANDLE handle = nullptr;
  ~MutexGuard() {
    if (handle)
      CloseHandle(handle);
  }
};

std::u16string ProgramFolder() { return GetModulePath(false, true); }

} // namespace

// The reverse of the unquoting in SplitProperty: a"b becomes "a""b". An empty value becomes a pair
// of quotes.
std::u16string QuotedPropertyValue(const std::u16string& value) {
  std::u16string out = u"\"";
  for (char16_t c : value) {
    out += c;
    if (c == u'"')
      out += u'"';
  }
  return out + u"\"";
}

// Gathers the names of an earlier MsiHiddenProperties and of the secret properties without
// repeats, cuts the earlier list out and appends one merged list. With X listed as hidden, X=1
// MsiHiddenProperties=X PASSWORD=p keeps X=1 and PASSWORD=p and ends in
// MsiHiddenProperties="X;PASSWORD".
std::u16string WithHiddenProperties(const std::u16string& properties) {
  std::vector<std::u16string> names;
  std::u16string kept; // the properties without an earlier MsiHiddenProperties
  const char16_t* p = properties.c_str();
  const char16_t* copied = p;
  CommandToken token;
  while (NextToken(p, token)) {
    std::u16string name, value;
    if (!SplitProperty(token, name, value))
      continue;
    if (EqualNoCase(name, u"MsiHiddenProperties")) {
      // The token pointers point into the text of properties, so the stretch since the last cut is
      // copied verbatim, with its quoting, and copied moves past the removed token.
      kept.append(copied, token.begin);
      copied = token.end;
      std::vector<std::u16string> earlier;
      SplitString(value, u';', true, earlier);
      for (const std::u16string& n : earlier)
        if (std::find(names.begin(), names.end(), n) == names.end())
          names.push_back(n);
    } else if (IsSecretName(name) && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  kept.append(copied, properties.c_str() + properties.size());
  // With nothing to hide the list goes back exactly as it came, and no MsiHiddenProperties is
  // added.
  if (names.empty())
    return properties;
  while (!kept.empty() && (kept.back() == u' ' || kept.back() == u'\t'))
    kept.pop_back();
  std::u16string list;
  for (const std::u16string& n : names)
    list += (list.empty() ? u"" : u";") + n;
  return kept + (kept.empty() ? u"" : u" ") + u"MsiHiddenProperties=" + QuotedPropertyValue(list);
}

bool RestartSuppressed(const std::u16string& commandLine, const std::u16string& properties) {
  CommandToken token;
  const char16_t* p = commandLine.c_str();
  while (NextToken(p, token)) {
    const std::u16string_view t(token.begin, token.size());
    if (t.size() > 1 && (t[0] == u'/' || t[0] == u'-') && EqualNoCase(t.substr(1), u"norestart"))
      return true;
  }
  // These properties may come from the MsiProp setting as well as from the command line, so a
  // settings file can forbid the restart too. SplitProperty removes quotes, so
  // REBOOT="ReallySuppress" also counts.
  p = properties.c_str();
  while (NextToken(p, token)) {
    std::u16string name, value;
    if (SplitProperty(token, name, value) && EqualNoCase(name, u"REBOOT") && EqualNoCase(value, u"ReallySuppress"))
      return true;
  }
  return false;
}

// ---- CInstaller ----

std::u16string CInstaller::CreateLogFile() { return CreateLogFileName(GetProductName(), GetProductNameLangNeutral()); }

int CInstaller::RunPrerequisites(const char16_t* sectionFormat, bool& reboot) {
  // The leading :: selects the free function; the bare name would find this member instead.
  return ::RunPrerequisites(sectionFormat, reboot, GetProductName(), title);
}

// Returns the exit code of the run. The checks come before the first change to the machine, and
// each failed one ends the run with its own message or log entry.
int CInstaller::Run(const char16_t* commandLine) {
  SetupContext& context = GetSetupContext();
  commandLine_ = commandLine ? commandLine : u"";
  context.uiLevel = GetUILevel(commandLine_.c_str());
  if (!ReadProductInfo())
    return kExitFailure;
  // The log name is built from the product name, so ReadProductInfo has to come first.
  context.logPath = CreateLogFile();
  LogMessage(u"UILevel is set to %d\r\n", context.uiLevel);

  const std::u16string iniPath = GetIniPath();
  if (!FileExists(iniPath)) {
    MessageBoxW(nullptr, FormatLocalizedString(IDS_NO_INI, iniPath.c_str()).c_str(),
                LoadLocalizedString(IDS_INSTALLATION_ERROR).c_str(), MB_ICONERROR);
    return kExitNoIni;
  }
  if (IsNativeX86()) {
    const std::u16string platform = GetPackagePlatform();
    // On a 32-bit processor a package whose platform ends in 64, such as x64 or Intel64, cannot be
    // installed. A platform of two characters or fewer is compared whole.
    const std::u16string last = platform.size() > 2 ? platform.substr(platform.size() - 2) : platform;
    if (last == u"64") {
      MessageBoxW(nullptr, LoadLocalizedString(IDS_PROCESSOR).c_str(), title.c_str(), MB_ICONERROR);
      return kExitFailure;
    }
  }
  title = GetTitle();
  // The opposite case: a package marked as 32-bit only is refused on other processors. Without the
  // setting the check is off.
  if (ReadIniInt(u"Main", u"Os32Need", 0) != 0 && !IsNativeX86()) {
    LogAndShowMessage(nullptr, LoadLocalizedString(IDS_PROCESSOR_32), title, MB_ICONERROR);
    return kExitFailure;
  }
  if (!CheckWinVersion())
    return kExitFailure;
  // Administrator rights are required unless the settings file turns this off with AdminNeed=0.
  if (ReadIniInt(u"Main", u"AdminNeed", 1) != 0 && !IsUserAdmin()) {
    LogAndShowMessage(nullptr, LoadLocalizedString(IDS_ADMIN_NEEDED), title, MB_ICONERROR);
    return kExitFailure;
  }
  // Declared before the attempt, so the handle is closed on each return below, including the one
  // where another setup already holds the name. The lock lasts until Run ends.
  MutexGuard lock;
  if (AcquireSetupMutex(lock.handle)) {
    const std::u16string& name = GetProductInfo().productName;
    LogMessage(u"Installation or deployment of product '%s' already run.\r\n", name.c_str());
    ShowMessageInFullUI(FormatLocalizedString(IDS_ALREADY_RUNNING, name.c_str()), nullptr, MB_ICONERROR, nullptr);
    return kExitFailure;
  }
  if (!CheckOperationType()) {
    LogAndShowMessage(nullptr, FormatLocalizedString(IDS_OPERATION_TYPE, context.operationType.c_str()), title,
                      MB_ICONERROR);
    return kExitFailure;
  }
  if (context.mode == ModeAdmin) {
    if (ParseAdminTarget(commandLine_.c_str(), context.adminTarget) == kBadAdminTarget) {
      ShowUsage();
      return kExitFailure;
    }
    // An administrative run drops to the basic UI here, after the checks above have used the level
    // from the command line.
    context.uiLevel = kUiLevelBasic;
  }
  context.msiPath = ProgramFolder() + ReadIniString(u"Main", u"MsiPath");
  if (!FileExists(context.msiPath)) {
    LogAndShowMessage(nullptr, FormatLocalizedString(IDS_CANT_FIND_FILE, context.msiPath.c_str()), title, MB_ICONERROR);
    return kExitFailure;
  }
  CollectPublicProperties(commandLine_.c_str(), context.properties);
  // The setting is a fallback, not an addition: one public property on the command line is enough
  // to set MsiProp aside completely.
  if (context.properties.empty())
    context.properties = ReadIniString(u"Main", u"MsiProp");
  if (context.mode != ModeAdmin)
    SelectLanguageTransform(context);

  bool reboot = false;
  if (!Install(reboot))
    return kExitFailure;
  if (!reboot)
    return kExitSuccess;
  // Unattended runs restart only when the command line did not forbid it.
  if (RestartSuppressed(commandLine_, context.properties)) {
    LogMessage(u"Restart suppressed by REBOOT=ReallySuppress or /norestart; restart the machine later.\r\n");
    return kExitRestartNeeded;
  }
  const int answer =
      LogAndShowMessage(nullptr, LoadLocalizedString(IDS_RESTART_QUESTION), title, MB_ICONQUESTION | MB_YESNO);
  // The answer counts only at full UI; at other levels the run goes on to the restart whatever was
  // returned.
  if (context.uiLevel != kUiLevelFull)
    LogMessage(u"Auto-reboot in passive mode\r\n");
  else if (answer != IDYES)
    return kExitRestartNeeded;
  // ExitWindowsEx needs the shutdown privilege, which a process token normally holds disabled, so
  // it is enabled first.
  EnableShutdownPrivilege();
  ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_FLAG_CLEAN_UI);
  return kExitSuccess;
}

// Sorts a Windows Installer result: 0, 1641 and 3010 count as success, the latter two being its
// codes for a restart begun or needed. A cancel returns 1 without a message, since the user chose
// it; other codes are logged and, at full UI, shown.
int ReportInstallFailure(UINT result, const std::u16string& caption) {
  if (result == 0 || result == 1641 || result == 3010)
    return 0;
  if (result == kCancelled)
    return 1;
  // Codes without a text of their own get the internal error text; the log line at the end still
  // records the actual code.
  UINT id = IDS_INTERNAL_ERROR;
  if (result == kNewerInstalled)
    id = IDS_NEWER_INSTALLED;
  else if (result == kUpdateDisabled)
    id = IDS_UPDATE_DISABLED;
  else if (result == kPatchRefused)
    id = IDS_PATCH_REFUSED;
  const std::u16string text = LoadLocalizedString(id);
  LogText(text + u"\r\n", true);
  const std::u16string& logPath = GetSetupContext().logPath;
  char16_t longPath[MAX_PATH + 1] = {};
  const DWORD n = GetLongPathNameW(logPath.c_str(), longPath, MAX_PATH);
  const std::u16string shownPath = n > 0 && n < MAX_PATH ? std::u16string(longPath, n) : logPath;
  if (GetSetupContext().uiLevel == kUiLevelFull)
    MessageBoxW(nullptr, (text + FormatLocalizedString(IDS_LOG_FILE, shownPath.c_str())).c_str(), caption.c_str(),
                MB_ICONERROR);
  LogMessage(u"Install() failed. %s\r\n", FormatErrorCode(result).c_str());
  return 1;
}

// ---- The package ----

bool CInstallerMsi::ReadProductInfo() {
  const std::u16string path = ProgramFolder() + ReadIniString(u"Main", u"MsiPath");
  if (!ReadMsiProperties(path)) {
    MessageBoxW(nullptr, FormatLocalizedString(IDS_CANT_READ_PACKAGE, path.c_str()).c_str(), title.c_str(),
                MB_ICONERROR);
    return false;
  }
  GetSetupContext().codePage =
      static_cast<int>(GetAnsiCodePage(static_cast<LCID>(WideToInt(GetProductInfo().productLanguage))));
  return true;
}

std::u16string CInstallerMsi::GetProductName() { return GetProductInfo().productName; }
std::u16string CInstallerMsi::GetProductNameLangNeutral() { return GetProductInfo().productNameLangNeutral; }
std::u16string CInstallerMsi::GetProductVersion() { return GetProductInfo().productVersion; }
std::u16string CInstallerMsi::GetTitle() {
  return FormatLocalizedString(IDS_TITLE, GetProductName().c_str(), GetProductVersion().c_str());
}

bool CInstallerMsi::CheckOperationType() {
  // A reference into the context, so that Run can name the refused value in its message. A missing
  // setting counts as Install.
  std::u16string& type = GetSetupContext().operationType;
  type = ReadIniString(u"Main", u"MsiType", u"Install");
  return EqualNoCase(type, u"Install") || EqualNoCase(type, u"InstallUpgrade");
}

bool CInstallerMsi::Install(bool& reboot) {
  SetupContext& context = GetSetupContext();
  if (!context.transforms.empty()) {
    // Added to the shared properties, which InstallProduct reads later, so this must happen before
    // that call. The quotes keep a transform path with blanks in one value.
    context.properties += u" TRANSFORMS=" + QuotedPropertyValue(context.transforms);
    LogMessage(u"LangId transform is %s\r\n", context.transforms.c_str());
  }
  bool advertised = false;
  int relation = 0;
  const bool installed = QueryInstalledProduct(context.msiPath, advertised, relation);
  // Fresh means neither installed nor advertised. Pre-requisites run here for a fresh install,
  // while InstallProduct runs them for an upgrade once the user has agreed; the post-requisites
  // below run for a fresh install only.
  const bool fresh = !installed && !advertised;
  if (fresh && context.mode != ModeAdmin && RunPrerequisites(u"PreReq%d", reboot) != 1)
    return false;
  const UINT result = InstallProduct(reboot);
  if (ReportInstallFailure(result, title) == 1) {
    // No log is offered for mailing after a cancel, because nothing went wrong.
    if (result != kCancelled)
      OfferLogMail(context.logPath, GetProductName(), GetProductVersion());
    return false;
  }
  if (context.mode != ModeAdmin && fresh)
    RunPostrequisites(reboot);
  LogText(u"\r\n", false);
  LogMessage(u"Setup completed.");
  return true;
}

UINT CInstallerMsi::InstallProduct(bool& reboot) {
  SetupContext& context = GetSetupContext();
  MsiLibrary library;
  if (!library.complete())
    return kInstallFailure;
  library.setInternalUI(context.uiLevel, nullptr);
  std::u16string commandLine;
  if (context.mode == ModeAdmin) {
    // ACTION=ADMIN makes Windows Installer create an administrative image in TARGETDIR instead of
    // installing the product. Quoting keeps a folder such as D:\My Share in one piece.
    commandLine = u" TARGETDIR=" + QuotedPropertyValue(context.adminTarget) + u" ACTION=ADMIN";
  } else {
    bool advertised = false, unreadable = false;
    int relation = 0;
    // The state is queried again, after the pre-requisites of a fresh install have run. The sign
    // of relation then decides: above 0 the installed version is newer and setup stops, 0 is the
    // same version, below 0 is an upgrade.
    const bool installed = QueryInstalledProduct(context.msiPath, advertised, relation, &unreadable);
    if (!installed && !advertised) {
      commandLine = context.properties;
    } else if (relation > 0) {
      return kNewerInstalled;
    } else if (relation == 0) {
      commandLine = context.properties;
    } else {
      // An upgrade is refused only when the setting is exactly 1; a fresh install or the same
      // version does not reach this test.
      if (ReadIniInt(u"Main", u"UpdateDisable", 0) == 1)
        return kUpdateDisabled;
      // An installed version that cannot be read may be newer: only the user may say to go on.
      if (unreadable && context.uiLevel != kUiLevelFull) {
        LogMessage(u"The installed version of '%s' cannot be read; it is not upgraded without asking.\r\n",
                   GetProductName().c_str());
        return kInstallFailure;
      }
      const int answer =
          LogAndShowMessage(nullptr, LoadLocalizedString(IDS_UPGRADE_QUESTION), title, MB_ICONQUESTION | MB_YESNO);
      if (context.uiLevel != kUiLevelFull)
        LogMessage(u"Auto-upgrading in passive mode\r\n");
      else if (answer != IDYES)
        return 0;
      if (RunPrerequisites(u"PreReq%d", reboot) != 1)
        return 0;
      // Despite its name the setting stands for the whole command line, so its text must include
      // the property names, as the built-in REINSTALL=ALL REINSTALLMODE=vomus does. The v in that
      // mode makes Windows Installer use the new package and replace its cached copy, which an
      // upgrade by reinstallation needs.
      context.defaultReinstallMode = ReadIniString(u"Main", u"DefaultReinstallmode");
      commandLine =
          context.defaultReinstallMode.empty() ? u"REINSTALL=ALL REINSTALLMODE=vomus" : context.defaultReinstallMode;
    }
  }
  // Done before logging starts, so that the list of hidden names is part of the call itself.
  // HideSecrets masks only the line in setup's own log; Windows Installer receives the real
  // values.
  commandLine = WithHiddenProperties(commandLine);
  LogMessage(u"Calling MsiInstallProduct('%s') with command line: '%s'\r\n", context.msiPath.c_str(),
             HideSecrets(commandLine).c_str());
  LogText(u"\r\n\r\n", false);
  // Windows Installer writes to the same file as setup, so one log tells the whole run.
  library.enableLog(kMsiLogMode, context.logPath.c_str(), 1);
  const UINT result = GuardedMsiInstallProduct(library, context.msiPath, commandLine);
  if (result == 0)
    LogMessage(u"Installation '%s' completed successfully.\r\n", context.msiPath.c_str());
  else if (result == kCancelled)
    LogMessage(u"Installation '%s' canceled.\r\n", context.msiPath.c_str());
  else if (result == kFileNotFound)
    LogAndShowMessage(nullptr, FormatLocalizedString(IDS_CANT_FIND_FILE, context.msiPath.c_str()), title, MB_ICONERROR);
  else
    LogMessage(u"MsiInstallProduct('%s') returned %d\r\n", context.msiPath.c_str(), static_cast<int>(result));
  return result;
}

// ---- The patch ----

bool CInstallerMsp::ReadProductInfo() {
  // A patch takes its name, version and language from the settings file rather than from a
  // package, so nothing can fail here and Run goes on.
  GetSetupContext().codePage =
      static_cast<int>(GetAnsiCodePage(static_cast<LCID>(ReadIniInt(u"Main", u"ProductLangID", 0))));
  return true;
}

std::u16string CInstallerMsp::GetProductName() { return ReadIniString(u"Main", u"Name"); }
std::u16string CInstallerMsp::GetProductNameLangNeutral() { return ReadIniString(u"Main", u"ProductNameLangNeutral"); }
std::u16string CInstallerMsp::GetProductVersion() { return ReadIniString(u"Main", u"VersionTarget"); }
std::u16string CInstallerMsp::GetTitle() { return FormatLocalizedString(IDS_UPDATE_TITLE, GetProductName().c_str()); }

bool CInstallerMsp::CheckOperationType() {
  std::u16string& type = GetSetupContext().operationType;
  // A patch knows other types than a package: Minor or Major, with Major when the setting is
  // missing.
  type = ReadIniString(u"Main", u"MsiType", u"Major");
  return EqualNoCase(type, u"Minor") || EqualNoCase(type, u"Major");
}

bool CInstallerMsp::Install(bool&) {
  const UINT result = ApplyPatch();
  if (ReportInstallFailure(result, title) != 1)
    return true;
  // As with a package, a cancel does not lead to the offer to mail the log.
  if (result != kCancelled)
    OfferLogMail(GetSetupContext().logPath, GetProductName(), GetProductVersion());
  return false;
}

UINT CInstallerMsp::ApplyPatch() {
  SetupContext& context = GetSetupContext();
  MsiLibrary library;
  if (!library.complete())
    return kInstallFailure;
  library.setInternalUI(context.uiLevel, nullptr);
  const std::u16string target = ReadIniString(u"Main", u"VersionTarget"), name = ReadIniString(u"Main", u"Name");
  const int answer = LogAndShowMessage(nullptr, FormatLocalizedString(IDS_PATCH_QUESTION, target.c_str(), name.c_str()),
                                       title, MB_ICONQUESTION | MB_YESNO);
  // Below full UI the patch is applied without waiting for a yes. A no at full UI returns 0, which
  // Install treats as success.
  if (context.uiLevel != kUiLevelFull)
    LogMessage(u"Auto-upgrading in passive mode\r\n");
  else if (answer != IDYES)
    return 0;
  const std::u16string commandLine = WithHiddenProperties(context.properties);
  LogMessage(u"Calling MsiApplyPatch with command line: '%s'\r\n", HideSecrets(commandLine).c_str());
  LogText(u"\r\n\r\n", false);
  library.enableLog(kMsiLogMode, context.logPath.c_str(), 1);
  // Replaces the level set above, since Windows Installer uses the last one set before the call.
  library.setInternalUI(kPatchUiLevel, nullptr);
  const bool admin = context.mode == ModeAdmin;
  // In administrative mode the patch goes to the image named by adminTarget; otherwise null leaves
  // it to Windows Installer to find the installed products the patch applies to.
  const UINT result = GuardedMsiApplyPatch(library, context.msiPath, admin ? context.adminTarget.c_str() : nullptr,
                                           admin ? 1 : 0, commandLine);
  if (result == 0)
    LogMessage(u"Setup completed\r\n");
  else if (result == kCancelled)
    LogMessage(u"Installation canceled\r\n");
  return result;
}

// ---- Entry ----

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  // Comes first, so that the restricted search already applies to libraries loaded by the calls
  // below.
  RestrictLibrarySearch();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  _Module.Init(nullptr, instance);
  SetupContext& context = GetSetupContext();
  // Set before the options are parsed, so that it cannot overwrite what the parsing stores in the
  // context.
  context.skipRunAs = false;
  ParseSetupOptions(commandLine, context);
  context.mode = ClassifyCommandLine(commandLine);
  if (context.mode == ModeUsage) {
    ShowUsage();
    // This early return has to undo the module and COM setup itself, in the reverse order of their
    // start.
    _Module.Term();
    CoUninitialize();
    return kExitUsage;
  }
  std::unique_ptr<CInstaller> installer;
  if (ReadIniInt(u"Main", u"MsiPatch", 0) == 1)
    installer = std::make_unique<CInstallerMsp>();
  else
    installer = std::make_unique<CInstallerMsi>();
  // A log that could not be written is no silent success.
  const int code = ReportLostLog(installer->Run(commandLine));
  // The installer is destroyed while COM and the ATL module are still up; both are shut down after
  // it.
  installer.reset();
  _Module.Term();
  CoUninitialize();
  return code;
}

std::u16string JoinCommandLine(int argc, const char* const* argv) {
  std::u16string line;
  // Starts at 1 because argv[0] is the program name, which the result leaves out.
  for (int i = 1; i < argc; ++i) {
    std::u16string arg;
    // With a length of -1 the count includes the terminating zero, so an empty argument gives 1
    // and a failure 0; both leave arg empty. The terminator is written into the string and then
    // popped.
    if (const int n = MultiByteToWideChar(CP_UTF8, 0, argv[i], -1, nullptr, 0); n > 1) {
      arg.resize(static_cast<size_t>(n));
      MultiByteToWideChar(CP_UTF8, 0, argv[i], -1, arg.data(), n);
      arg.pop_back();
    }
    // An empty argument is written as a pair of quotes, so line is empty only before the first
    // argument and no separator gets lost.
    if (!line.empty())
      line += u' ';
    if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string::npos) {
      line += arg;
      continue;
    }
    // Backslashes are literal except before a quote: there they are doubled, and the quote is
    // escaped; the closing quote doubles the backslashes that end the argument.
    line += u'"';
    size_t backslashes = 0;
    for (char16_t c : arg) {
      if (c == u'\\') {
        ++backslashes;
        continue;
      }
      // One backslash before a quote becomes three: two stand for the backslash and the third
      // escapes the quote, so a\"b is written as "a\\\"b". Before other characters the count stays
      // as it was.
      line.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, u'\\');
    line += u'"';
  }
  return line;
}
