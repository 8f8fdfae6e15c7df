// The Windows Installer binding of setup.
#include "MsiBinding.h"

#include "ProductInfo.h"
#include "SettingsFile.h"
#include "SetupLog.h"
#include "Utilities.h"

#include <kywin/winsys.h>

namespace {

// Doubles as the result of the guarded calls when the library is incomplete or the call throws, so
// a caller sees an ordinary installer failure code.
constexpr UINT kInstallFailure = 1603; // ERROR_INSTALL_FAILURE
constexpr DWORD kPropertyBuffer = 260;
constexpr DWORD kTemplateBuffer = 128;
constexpr UINT kTemplateProperty = 7; // PID_TEMPLATE
constexpr int kStateAdvertised = 1;
constexpr int kStateInstalled = 5;
// The code a C++ exception carries as a structured exception.
constexpr DWORD kCppExceptionCode = 0xE06D7363u;

// The pointer type is deduced from the member passed in, so the cast follows the declaration in
// the header. A missing module or export gives null, which the constructor's completeness test
// picks up.
template <class F> void Bind(HMODULE module, const char* name, F& function) {
  function = module ? reinterpret_cast<F>(GetProcAddress(module, name)) : nullptr;
}

// Closes a handle of the library when it goes out of scope.
struct MsiHandleGuard {
  // Held by reference: the library object must be declared before its guards, so that it is
  // destroyed after them.
  const MsiLibrary& library;
  // Zero means no handle. The installer calls write straight into this field, and a call that
  // fails before writing leaves nothing to close.
  MSIHANDLE handle = 0;
  ~MsiHandleGuard() {
    if (handle)
      library.closeHandle(handle);
  }
};

const char16_t kQueryName[] = u"SELECT `Value` FROM `Property` WHERE `Property`='ProductName'";
const char16_t kQueryVersion[] = u"SELECT `Value` FROM `Property` WHERE `Property`='ProductVersion'";
const char16_t kQueryLanguage[] = u"SELECT `Value` FROM `Property` WHERE `Property`='ProductLanguage'";
const char16_t kQueryCode[] = u"SELECT `Value` FROM `Property` WHERE `Property`='ProductCode'";
// Unlike the other four properties this one is optional: ReadMsiProperties ignores the result of
// reading it.
const char16_t kQueryNeutralName[] = u"SELECT `Value` FROM `Property` WHERE `Property`='ProductNameLangNeutral'";

// MSIDBOPEN_READONLY as the pointer-sized constant the call takes.
LPCWSTR ReadOnly() { return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(0)); }

} // namespace

// Exports that take or return text are bound in their W form, matching the wide strings used
// throughout; those without a suffix here carry no wide text.
MsiLibrary::MsiLibrary() {
  module_ = LoadSystemLibrary(u"msi.dll");
  Bind(module_, "MsiSetInternalUI", setInternalUI);
  Bind(module_, "MsiInstallProductW", installProduct);
  Bind(module_, "MsiApplyPatchW", applyPatch);
  Bind(module_, "MsiReinstallProductW", reinstallProduct);
  Bind(module_, "MsiQueryProductStateW", queryProductState);
  Bind(module_, "MsiOpenDatabaseW", openDatabase);
  Bind(module_, "MsiDatabaseOpenViewW", databaseOpenView);
  Bind(module_, "MsiViewExecute", viewExecute);
  Bind(module_, "MsiViewFetch", viewFetch);
  Bind(module_, "MsiRecordGetStringW", recordGetString);
  Bind(module_, "MsiCloseHandle", closeHandle);
  Bind(module_, "MsiGetProductInfoW", getProductInfo);
  Bind(module_, "MsiEnableLogW", enableLog);
  Bind(module_, "MsiGetSummaryInformationW", getSummaryInformation);
  Bind(module_, "MsiSummaryInfoGetPropertyW", summaryInfoGetProperty);
  Bind(module_, "MsiRecordReadStream", recordReadStream);
  // One missing export makes the whole binding incomplete. Callers therefore test complete() once
  // and then call through the pointers without checking each for null.
  complete_ = module_ && setInternalUI && installProduct && applyPatch && reinstallProduct && queryProductState &&
              openDatabase && databaseOpenView && viewExecute && viewFetch && recordGetString && closeHandle &&
              getProductInfo && enableLog && getSummaryInformation && summaryInfoGetProperty && recordReadStream;
}

// Unloading makes every bound pointer invalid, so all handles have to be closed by then; a failed
// load leaves nothing to free.
MsiLibrary::~MsiLibrary() {
  if (module_)
    FreeLibrary(module_);
}

// Runs a query and takes the first column of its first row. A property the package lacks yields no
// row, so the fetch fails and the result is false with `value` untouched. The caller must already
// have checked complete(), because the pointers are used unchecked.
bool ReadMsiProperty(const MsiLibrary& library, MSIHANDLE database, const char16_t* query, std::u16string& value) {
  MsiHandleGuard view{library};
  MsiHandleGuard record{library};
  // Short-circuiting keeps the order open, execute, fetch, and stops at the first failure. The
  // zero passed to viewExecute means no parameter record, which fits because the queries contain
  // no '?' markers.
  if (library.databaseOpenView(database, query, &view.handle) != 0 || library.viewExecute(view.handle, 0) != 0 ||
      library.viewFetch(view.handle, &record.handle) != 0)
    return false;
  char16_t buffer[kPropertyBuffer] = {};
  // In: the buffer's room in characters, terminator included. Out: the length without the
  // terminator.
  DWORD size = kPropertyBuffer;
  // A value of 260 characters or more does not fit: missing.
  if (library.recordGetString(record.handle, 1, buffer, &size) != 0)
    return false;
  value.assign(buffer, std::min<DWORD>(size, kPropertyBuffer - 1));
  return true;
}

// Fills the shared ProductInfo field by field. The template text is stored before the properties
// are read, so a false result can leave the record partly updated and its fields should then not
// be relied on.
bool ReadMsiProperties(const std::u16string& packagePath) {
  MsiLibrary library;
  if (!library.complete())
    return false;
  // Declared after `library`, so the database handle is closed while msi.dll is still loaded.
  MsiHandleGuard database{library};
  if (library.openDatabase(packagePath.c_str(), ReadOnly(), &database.handle) != 0)
    return false;
  ProductInfo& info = GetProductInfo();
  {
    // The inner scope closes the summary handle before the property queries begin.
    MsiHandleGuard summary{library};
    if (library.getSummaryInformation(database.handle, nullptr, 0, &summary.handle) != 0)
      return false;
    char16_t buffer[kTemplateBuffer] = {};
    DWORD size = kTemplateBuffer;
    // The call can return a number, a time or text; type, number and time are only there to
    // receive the forms not used here.
    UINT type = 0;
    INT number = 0;
    FILETIME time{};
    if (library.summaryInfoGetProperty(summary.handle, kTemplateProperty, &type, &number, &time, buffer, &size) != 0)
      return false;
    info.templateText.assign(buffer, std::min<DWORD>(size, kTemplateBuffer - 1));
  }
  if (!ReadMsiProperty(library, database.handle, kQueryName, info.productName) ||
      !ReadMsiProperty(library, database.handle, kQueryVersion, info.productVersion) ||
      !ReadMsiProperty(library, database.handle, kQueryLanguage, info.productLanguage) ||
      !ReadMsiProperty(library, database.handle, kQueryCode, info.productCode))
    return false;
  ReadMsiProperty(library, database.handle, kQueryNeutralName, info.productNameLangNeutral);
  return true;
}

// True only for a product in the installed state. An advertised product sets `advertised` but
// still returns false, and `relation` is written only on the way to true. On an earlier failure
// `advertised` keeps the caller's value, so it should be initialised before the call.
bool QueryInstalledProduct(const std::u16string& packagePath, bool& advertised, int& relation,
                           bool* versionUnreadable) {
  if (versionUnreadable)
    *versionUnreadable = false;
  MsiLibrary library;
  if (!library.complete())
    return false;
  MsiHandleGuard database{library};
  if (library.openDatabase(packagePath.c_str(), ReadOnly(), &database.handle) != 0)
    return false;
  std::u16string code, versionText;
  if (!ReadMsiProperty(library, database.handle, kQueryCode, code) ||
      !ReadMsiProperty(library, database.handle, kQueryVersion, versionText))
    return false;
  const Version packageVersion = ParseVersion(versionText);
  // The lookup goes by product code, so a related product installed under another code does not
  // count.
  const int state = library.queryProductState(code.c_str());
  advertised = state == kStateAdvertised;
  if (state != kStateInstalled)
    return false;
  char16_t buffer[kPropertyBuffer] = {};
  DWORD size = kPropertyBuffer;
  if (library.getProductInfo(code.c_str(), u"VersionString", buffer, &size) != 0) {
    relation = -1;
    // The optional flag lets a caller tell this -1 from a real comparison that found an older
    // version.
    if (versionUnreadable)
      *versionUnreadable = true;
  } else
    relation = CompareVersions(ParseVersion(std::u16string(buffer, std::min<DWORD>(size, kPropertyBuffer - 1))),
                               packageVersion);
  return true;
}

namespace {

// Runs the call at once and turns whatever it throws into a log line and kInstallFailure, so an
// exception never reaches setup's own flow. A call that returns normally passes its result through
// unchanged.
template <class Call> UINT Guarded(Call call) {
  try {
    return call();
  } catch (const kywin::StructuredException& e) {
    LogMessage(u"Hardware exception occur. Exception code 0x%X.\r\n", static_cast<unsigned>(e.code));
  } catch (...) {
    LogMessage(u"Hardware exception occur. Exception code 0x%X.\r\n", static_cast<unsigned>(kCppExceptionCode));
  }
  return kInstallFailure;
}

} // namespace

UINT GuardedMsiInstallProduct(const MsiLibrary& library, const std::u16string& packagePath,
                              const std::u16string& commandLine) {
  if (!library.complete())
    return kInstallFailure;
  // Capturing by reference is enough, since Guarded calls the lambda before these arguments go out
  // of scope.
  return Guarded([&] { return library.installProduct(packagePath.c_str(), commandLine.c_str()); });
}

UINT GuardedMsiApplyPatch(const MsiLibrary& library, const std::u16string& patchPath, const char16_t* installPackage,
                          int installType, const std::u16string& commandLine) {
  if (!library.complete())
    return kInstallFailure;
  return Guarded(
      [&] { return library.applyPatch(patchPath.c_str(), installPackage, installType, commandLine.c_str()); });
}

// Keeps the low ten bits and adds the default sublanguage 0x400: 3079 (0x0C07) has primary 7 and
// gives 0x0407, which is 1031.
LANGID GetPrimaryLanguage(LANGID language) {
  const WORD primary = PRIMARYLANGID(language);
  if (primary != 4)
    return static_cast<LANGID>(primary | 0x400);
  // Primary language 4 is Chinese, where the script matters more than the default sublanguage:
  // 2052 and 4100 use the Simplified identifier 2052, the others the Traditional one, 1028.
  switch (language) {
  case 2052:
  case 4100: return 2052;
  default: return 1028;
  }
}

// Leaves in `context` the language and the path of its transform, or an empty path when none is
// found. For a user language of 3079 it looks for 3079.mst and then 1031.mst beside the module.
void SelectLanguageTransform(SetupContext& context) {
  context.transforms.clear();
  // Zero, also the default for a missing entry, means the ini file makes no choice.
  const int fromIni = ReadIniInt(u"Main", u"LangId", 0);
  if (fromIni != 0) {
    context.langId = fromIni;
    LogMessage(u"LangId %d is set from ini file\r\n", fromIni);
  } else {
    context.langId = GetUserLanguage();
    LogMessage(u"User LangId is %d\r\n", context.langId);
  }
  const std::u16string folder = GetModulePath(false, true);
  const auto candidate = [&](int id) { return folder + FormatText(u"%d.mst", id); };
  std::u16string path = candidate(context.langId);
  if (FileExists(path)) {
    context.transforms = path;
    return;
  }
  // A language set in the ini file is taken literally: without its transform no other language is
  // tried, and langId keeps the configured value.
  if (fromIni != 0) {
    LogMessage(u"LangId transform not found\r\n");
    return;
  }
  LogMessage(u"Language transform for LangId %d not found, trying primary language\r\n", context.langId);
  const LANGID fallback = GetPrimaryLanguage(static_cast<LANGID>(context.langId));
  if (fallback == 0)
    return;
  // langId changes before the file is looked for, so it stays at the primary language even when
  // that transform is missing too.
  context.langId = fallback;
  LogMessage(u"Primary LangId is %d\r\n", context.langId);
  path = candidate(context.langId);
  if (FileExists(path))
    context.transforms = path;
  else
    LogMessage(u"Primary LangId transform not found\r\n");
}
