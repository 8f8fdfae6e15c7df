// The prerequisite passes of setup.
#include "PrerequisitePasses.h"

#include "EnvironmentChecks.h"
#include "PostgreSql.h"
#include "PrerequisiteDialogs.h"
#include "ProcessRunner.h"
#include "SetupContext.h"
#include "SetupLog.h"
#include "Utilities.h"

namespace {

// Runs the components that setup needs before and after the product and collects whether one of
// them asked for a restart. RunPrerequisites reads its list, then shows the selection dialog at
// full UI or calls InstallPrerequisites directly; both ways share one PrerequisiteDialogState,
// whose rebootNeeded becomes the caller's flag. InstallPrerequisites takes the selected items in
// list order and either runs the installer or, when its file is missing, turns to the download
// page. RunPostrequisites reads a separate list and has no selection step.
void LogErrorText(const std::u16string& text) {
  const bool ended = !text.empty() && text.back() == u'\n';
  LogText(text + (ended ? u"" : u"\r\n"), true);
}

} // namespace

int RunPrerequisites(const char16_t* sectionFormat, bool& reboot, const std::u16string& productName,
                     const std::u16string& caption) {
  reboot = false;
  PrerequisiteDialogState dialog;
  ReadPrerequisites(sectionFormat, dialog.list);
  if (dialog.list.empty())
    return 1;
  dialog.productName = productName;
  dialog.caption = caption;
  int answer = 1;
  if (GetSetupContext().uiLevel == kUiLevelFull) {
    CMainDlg window(dialog);
    answer = static_cast<int>(window.DoModal(GetActiveWindow()));
    // DoModal has returned, so the window handle no longer names a live dialog and must not be
    // used after this.
    dialog.window = nullptr;
  } else {
    LogMessage(u"Installing prerequisites passively:\r\n");
    for (const PrerequisiteItem& item : dialog.list)
      LogMessage(u"  %s\r\n", item.name.c_str());
    InstallPrerequisites(dialog, true);
  }
  reboot = dialog.rebootNeeded;
  // Runs whatever the answer was, and a failure here is only logged: it changes neither the answer
  // nor the restart flag.
  for (const PrerequisiteItem& item : dialog.list)
    if (item.found && item.isUninstall == 0 && item.selected && item.pgCustomize != 0 &&
        !CustomizePostgreSQL(productName))
      LogMessage(u"CustomizePostgreSQL() failed.\r\n");
  return answer;
}

void InstallPrerequisites(PrerequisiteDialogState& dialog, bool passive) {
  const std::u16string caption = LoadLocalizedString(IDS_INSTALLATION_ERROR);
  bool anySelected = false;
  for (const PrerequisiteItem& item : dialog.list)
    anySelected = anySelected || item.selected;
  if (anySelected) {
    LogMessage(u"Try install prerequisites:\r\n");
    for (const PrerequisiteItem& item : dialog.list)
      if (item.selected)
        LogMessage(u" '%s'\r\n", item.name.c_str());
  }
  std::vector<std::u16string> installed;
  for (PrerequisiteItem& item : dialog.list) {
    if (!item.selected)
      continue;
    if (!passive && dialog.window) {
      ShowWindow(GetDlgItem(dialog.window, IDC_NOTES), SW_SHOW);
      SetDlgItemTextW(dialog.window, IDC_NOTES, FormatLocalizedString(IDS_INSTALLING, item.name.c_str()).c_str());
    }
    // Set before any attempt, so the paths that never reach RunComponent also have a text to log.
    std::u16string errorText = FormatText(u"Prerequisite '%s' not installed.\r\n", item.name.c_str());
    // Returning here ends the whole pass: later components are not tried and the summary of
    // installed names is not logged.
    if (item.adminNeed != 0 && !IsUserAdmin()) {
      if (!passive)
        MessageBoxW(dialog.window, LoadLocalizedString(IDS_ADMIN_NEEDED).c_str(), caption.c_str(), MB_ICONERROR);
      LogText(errorText, true);
      LogMessage(u"Need admistrative privilege\r\n");
      return;
    }
    // The download page needs both an address and a known path whose file is absent; in every
    // other case the component is run directly.
    if (item.url.empty() || item.instPath.empty() || FileExists(item.instPath)) {
      HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      const DWORD result = RunComponent(item, errorText);
      SetCursor(previous);
      if (result == 3010)
        dialog.rebootNeeded = true;
      // 1641: the installer restarts the machine itself; the component is installed.
      if (result == 0 || result == 3010 || result == 1641) {
        installed.push_back(item.name);
      } else {
        LogErrorText(errorText);
        if (!passive)
          MessageBoxW(dialog.window, errorText.c_str(), caption.c_str(), MB_ICONERROR);
      }
    } else if (passive) {
      LogErrorText(errorText);
    } else {
      CDownloadDlg download(dialog.window, item);
      if (download.DoModal(dialog.window) != 1)
        LogErrorText(errorText);
    }
  }
  if (!installed.empty()) {
    LogMessage(u"Installed prerequisites:\r\n");
    for (const std::u16string& name : installed)
      LogMessage(u" '%s'\r\n", name.c_str());
  }
}

void RunPostrequisites(bool& reboot) {
  PrerequisiteList list;
  ReadPostrequisites(u"PostReq%d", list);
  if (!list.empty()) {
    LogText(u"\r\n", false);
    LogMessage(u"Try run postrequisites:\r\n");
  }
  for (PrerequisiteItem& item : list) {
    std::u16string errorText;
    // The flag is only ever raised here, so a restart already requested by the caller survives
    // this pass.
    if (RunComponent(item, errorText) == 3010)
      reboot = true;
  }
}
