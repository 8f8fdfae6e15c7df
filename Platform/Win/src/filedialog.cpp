// File dialogs answered from the answer queue; the shell's open recorded.
#include "ui.h"

#include <commdlg.h>
#include <sys/stat.h>
#include <kywin/machine.h>
#include <kywin/winsys.h>

#include <algorithm>

#include <string>

namespace kywin::detail {
namespace {

// Answers the open and save dialogs without showing one: Run takes the next queued answer, checks
// it and fills the caller's structure. gError keeps the outcome for CommDlgExtendedError; it is
// reset at the start of each run and stays zero for a cancel, which lets a caller tell a cancel
// from a failure. ShellExecuteW only logs what was asked, and SHGetFolderPathW gives a path below
// the machine folder.
DWORD gError = 0;

// stat follows links, so a link to a folder counts as a folder, while a path that does not exist
// does not.
bool IsFolder(const std::u16string& path) {
  struct stat st {};
  return !path.empty() && stat(PosixPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

BOOL RefuseFolder(const char16_t* kind, const std::u16string& title, const std::u16string& path) {
  Log(u"refused file dialog " + std::u16string(kind) + u" \"" + title + u"\": " + path +
      u" is a folder, not a file; cancelled");
  return FALSE;
}

BOOL Run(LPOPENFILENAMEW ofn, const char16_t* kind) {
  gError = 0;
  // Checked before an answer is taken, so a faulty call leaves the queue as it was.
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW) || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    gError = CDERR_INITIALIZATION;
    return FALSE;
  }
  const std::u16string title = ofn->lpstrTitle ? std::u16string(View(ofn->lpstrTitle)) : std::u16string(kind);
  const std::optional<kywin::Answer> answer = kywin::TakeAnswer(kywin::AnswerKind::FileDialog);
  if (!answer || answer->value != IDOK) {
    Log(u"file dialog " + std::u16string(kind) + u" \"" + title + u"\": cancelled");
    return FALSE;
  }
  std::u16string path = answer->text;
  // The real dialog opens a folder that is chosen and waits for a file: a folder never comes
  // back as a file name, with or without the default extension.
  if (IsFolder(path))
    return RefuseFolder(kind, title, path);
  const size_t slash = path.find_last_of(u"\\/");
  // Offsets count UTF-16 units from the start of the path. In "C:\a.b\file" the name starts at 7
  // and the dot at 4 belongs to a folder, so there is no extension. Saving with the default "txt"
  // then appends ".txt", and the extension starts at 12.
  const size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of(u'.');
  if (dot != std::u16string::npos && dot < nameStart)
    dot = std::u16string::npos;
  if (dot == std::u16string::npos && ofn->lpstrDefExt && *ofn->lpstrDefExt && std::u16string(kind) == u"save") {
    dot = path.size();
    path += u"." + std::u16string(View(ofn->lpstrDefExt));
  }
  // Asked again, because the path with the default extension may name a folder that the bare one
  // did not.
  if (IsFolder(path))
    return RefuseFolder(kind, title, path);
  // The extra unit is the terminating null.
  if (path.size() + 1 > ofn->nMaxFile) {
    // As Windows: the needed size in the buffer's first WORD, when it holds one.
    if (ofn->nMaxFile >= 1)
      ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(path.size() + 1, 0xFFFF));
    gError = FNERR_BUFFERTOOSMALL;
    // Refused as a folder is, so that the answer the program never saw is said.
    const auto count = [](size_t n) { return Utf8ToUtf16(std::to_string(n)); };
    size_t shown = std::min<size_t>(path.size(), 60);
    // A cut right after a high surrogate would leave half a character in the log.
    if (shown < path.size() && shown > 0 && path[shown - 1] >= 0xD800 && path[shown - 1] <= 0xDBFF)
      --shown; // a character whole
    Log(u"refused file dialog " + std::u16string(kind) + u" \"" + title + u"\": " + path.substr(0, shown) +
        (shown < path.size() ? u"..." : u"") + u" is " + count(path.size()) + u" characters long, more than the " +
        count(ofn->nMaxFile - 1) + u" the dialog takes; cancelled");
    return FALSE;
  }
  CopyOut(path, ofn->lpstrFile, static_cast<int>(ofn->nMaxFile));
  ofn->nFileOffset = static_cast<WORD>(nameStart);
  // Without an extension the offset points at the terminating null.
  ofn->nFileExtension = static_cast<WORD>(dot == std::u16string::npos ? path.size() : dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
    CopyOut(std::u16string_view(path).substr(nameStart), ofn->lpstrFileTitle, static_cast<int>(ofn->nMaxFileTitle));
  Log(u"file dialog " + std::u16string(kind) + u" \"" + title + u"\": " + path);
  return TRUE;
}

} // namespace
} // namespace kywin::detail

using namespace kywin::detail;

namespace {
// Digits and the minus sign are ASCII, so each char can be widened as it is.
std::u16string Number(int value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}
} // namespace

extern "C" {

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, u"open"); }
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, u"save"); }
DWORD WINAPI CommDlgExtendedError() { return gError; }

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                               INT nShowCmd) {
  Log(u"shell " + std::u16string(lpOperation ? View(lpOperation) : u"open") + u" \"" + std::u16string(View(lpFile)) +
      u"\"" + (lpParameters && *lpParameters ? u" " + std::u16string(View(lpParameters)) : u"") +
      (lpDirectory && *lpDirectory ? u" in \"" + std::u16string(View(lpDirectory)) + u"\"" : u"") + u" show " +
      Number(nShowCmd));
  // ShellExecute reports success with a value above 32.
  return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(42));
}

HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath) {
  if (csidl != 43 || !pszPath)
    return static_cast<HRESULT>(0x80070057L); // E_INVALIDARG
  const std::u16string path = Utf8ToUtf16(kywin::MachineFolder() + "/Program Files/Common Files");
  // The call has no length parameter; callers provide MAX_PATH characters, and the terminator must
  // fit in as well.
  if (path.size() >= MAX_PATH)
    return static_cast<HRESULT>(0x80070057L);
  std::copy(path.begin(), path.end(), pszPath);
  pszPath[path.size()] = 0;
  return 0;
}

} // extern "C"
