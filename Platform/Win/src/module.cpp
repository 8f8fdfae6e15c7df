// Modules on the dynamic loader: handles are load bases (dladdr's dli_fbase), names are file
// stems, exports by ordinal and string tables come from tables the module publishes (module.h).
#include "internal.h"

#include <kywin/machine.h>
#include <kywin/testing.h>
#include <kywin/winsys.h>

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kywin::detail {
namespace {

struct Module {
  HMODULE base;
  std::string path; // absolute
  bool isMain;
  std::u16string stem; // Stem of the path, worked out once when the module is listed
};

constexpr LANGID kEnglish = 1033;
constexpr size_t kMaxTableEntries = 1u << 20; // a table without its end marker stops here

std::mutex gMutex;
std::set<std::u16string> gAbsent;                              // folded stems
std::set<std::pair<std::u16string, std::string>> gAbsentProcs; // (folded stem, export name)
std::multimap<HMODULE, void*> gLoaded; // loader handles taken by LoadLibrary, released by FreeLibrary
std::set<HMODULE> gAttached;           // modules whose entry routine ran for process attach
std::set<HMODULE> gDetached;           // modules given their detach call that may still be mapped
std::atomic<HINSTANCE> gResourceModule{nullptr};
std::atomic<LANGID> gUILanguage{kEnglish};
std::atomic<DWORD> gDefaultDirectories{0}; // SetDefaultDllDirectories
std::u16string gProgramFile;               // kywin::SetProgramFile; empty: the real one

std::optional<std::string> RealPath(const char* path) {
  char buf[PATH_MAX];
  if (!path || !realpath(path, buf))
    return std::nullopt;
  return std::string(buf);
}

HMODULE BaseOf(const void* address) {
  Dl_info info;
  return dladdr(address, &info) && info.dli_fbase ? static_cast<HMODULE>(info.dli_fbase) : nullptr;
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The file stem Windows-style names are compared by: no folder, no ".dll"/".so"/".exe", folded case.
std::u16string Stem(std::u16string_view name) {
  const size_t slash = name.find_last_of(u"/\\");
  if (slash != std::u16string_view::npos)
    name.remove_prefix(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos) {
    const std::u16string_view ext = name.substr(dot);
    if (ext == u"." || EqualNoCase(ext, u".dll") || EqualNoCase(ext, u".so") || EqualNoCase(ext, u".exe"))
      name = name.substr(0, dot);
  }
  return FoldCase(name);
}

// Every loaded module, the main program first (as the loader lists them).
std::vector<Module> ScanModules() {
  struct Found {
    std::string name;
    const void* address;
  };
  std::vector<Found> found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type != PT_LOAD)
            continue;
          static_cast<std::vector<Found>*>(data)->push_back(
              {info->dlpi_name ? info->dlpi_name : "",
               reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr)});
          break;
        }
        return 0;
      },
      &found);
  std::vector<Module> modules;
  for (size_t i = 0; i < found.size(); ++i) {
    const bool isMain = i == 0;
    // The loader's pseudo-modules (the vDSO) have no file and are left out.
    std::optional<std::string> path = RealPath(isMain ? "/proc/self/exe" : found[i].name.c_str());
    HMODULE base = BaseOf(found[i].address);
    if (path && base) {
      std::u16string stem = Stem(Utf8ToUtf16(*path));
      modules.push_back({base, std::move(*path), isMain, std::move(stem)});
    }
  }
  return modules;
}

// The loader counts every load and unload; what is known of the modules (their list and
// the symbols looked up in them) is kept until those counts move, so lookups by handle
// (string loading, symbol lookups) cost no scan and no loader call.
struct LoaderCounts {
  unsigned long long adds = ~0ull, subs = ~0ull;
  bool operator==(const LoaderCounts&) const = default;
};

LoaderCounts CurrentCounts() {
  LoaderCounts now{0, 0};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        *static_cast<LoaderCounts*>(data) = {info->dlpi_adds, info->dlpi_subs};
        return 1;
      },
      &now);
  return now;
}

std::mutex gCacheMutex;
LoaderCounts gCachedCounts;
std::vector<Module> gCachedModules;
std::map<std::pair<HMODULE, std::string>, void*> gCachedSymbols;

// The module list as the loader has it now; the caller holds gCacheMutex.
const std::vector<Module>& CurrentModules() {
  const LoaderCounts now = CurrentCounts();
  if (!(now == gCachedCounts)) {
    gCachedModules = ScanModules();
    gCachedSymbols.clear();
    gCachedCounts = now;
  }
  return gCachedModules;
}

template <class Match> std::optional<Module> FindModule(Match match) {
  std::lock_guard lock(gCacheMutex);
  for (const Module& m : CurrentModules())
    if (match(m))
      return m;
  return std::nullopt;
}

std::optional<Module> FindByStem(const std::u16string& stem) {
  return FindModule([&stem](const Module& m) { return m.stem == stem; });
}

// The load base of the first module that matches, null when none does: the handle alone,
// without a copy of the module's names (GetModuleHandle is asked often, e.g. once for every
// preview entity a route erases).
template <class Match> HMODULE FindBase(Match match) {
  std::lock_guard lock(gCacheMutex);
  for (const Module& m : CurrentModules())
    if (match(m))
      return m.base;
  return nullptr;
}

// NULL is the main program.
std::optional<Module> FindByHandle(HMODULE handle) {
  return FindModule([handle](const Module& m) { return handle ? m.base == handle : m.isMain; });
}

bool IsAbsent(const std::u16string& stem) {
  std::lock_guard lock(gMutex);
  return gAbsent.count(stem) != 0;
}

// A symbol defined by the module itself. The loader also searches the module's dependencies,
// so an answer from another module (e.g. its ordinal table) is refused.
void* LookUpOwnSymbol(const Module& m, const char* name) {
  void* handle = m.isMain ? dlopen(nullptr, RTLD_NOW) : dlopen(m.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle)
    return nullptr;
  void* symbol = dlsym(handle, name);
  dlclose(handle); // only the reference taken here; the module stays loaded
  return symbol && BaseOf(symbol) == m.base ? symbol : nullptr;
}

void* OwnSymbol(const Module& m, const char* name) {
  std::lock_guard lock(gCacheMutex);
  CurrentModules(); // drops what is known of modules that went away
  const auto key = std::make_pair(m.base, std::string(name));
  if (const auto found = gCachedSymbols.find(key); found != gCachedSymbols.end())
    return found->second;
  void* symbol = LookUpOwnSymbol(m, name);
  gCachedSymbols.emplace(key, symbol);
  return symbol;
}

HMODULE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// The file a name stands for in a folder: the name itself, else "<stem>.so" in any case.
std::optional<std::string> FindFile(const std::string& folder, const std::string& file, const std::u16string& stem) {
  struct stat st;
  const std::string exact = folder + "/" + file;
  if (stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return exact;
  // "<stem>.so" in the letters of the name, or in small letters, is one of the names the folder
  // is searched for: looked for directly, the folder is read only when neither is there.
  const std::u16string wide = Utf8ToUtf16(file);
  const size_t dot = wide.rfind(u'.');
  const std::u16string_view written =
      dot != std::u16string::npos && Stem(wide) == Stem(std::u16string_view(wide).substr(0, dot))
          ? std::u16string_view(wide).substr(0, dot)
          : std::u16string_view(wide);
  for (const std::u16string_view name : {written, std::u16string_view(stem)}) {
    const std::string candidate = folder + "/" + Utf16ToUtf8(name) + ".so";
    if (Stem(Utf8ToUtf16(candidate)) == stem && stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      return candidate;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return std::nullopt;
  std::optional<std::string> match;
  while (dirent* e = readdir(dir)) {
    const std::u16string name = Utf8ToUtf16(e->d_name);
    if (name.size() > 3 && EqualNoCase(std::u16string_view(name).substr(name.size() - 3), u".so") &&
        Stem(name) == stem) {
      match = folder + "/" + e->d_name;
      break;
    }
  }
  closedir(dir);
  return match;
}

using EntryRoutine = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// The module's own DllMain, if it has one.
EntryRoutine EntryOf(HMODULE base) {
  const std::optional<Module> m = FindByHandle(base);
  return m ? reinterpret_cast<EntryRoutine>(OwnSymbol(*m, "DllMain")) : nullptr;
}

HMODULE Open(const std::string& file) {
  // The loader keeps the name it was given; an absolute one still names the file after a
  // change of the current folder.
  const std::string path = RealPath(file.c_str()).value_or(file);
  // Only a module that this call brings into the process gets its attach call, as on Windows;
  // one that is already there (linked in, or loaded before) has had it or never gets it.
  void* present = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (present)
    dlclose(present);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // The loader's reason is what a developer needs when a module exists but does not load.
    const char* reason = dlerror();
    OutputDebugStringW((u"LoadLibrary: " + Utf8ToUtf16(reason ? reason : path.c_str()) + u"\n").c_str());
    return Fail(ERROR_MOD_NOT_FOUND);
  }
  link_map* map = nullptr;
  HMODULE base = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map ? BaseOf(map->l_ld) : nullptr;
  if (!base) {
    dlclose(handle);
    return Fail(ERROR_MOD_NOT_FOUND);
  }
  bool detached = false;
  {
    std::lock_guard lock(gMutex);
    gLoaded.emplace(base, handle);
    detached = gDetached.erase(base) == 1;
  }
  // A module freed to its last reference had its detach call; the system loader may keep it
  // mapped all the same (unique symbols pin it), and on Windows it would be loaded anew, so
  // it is attached again.
  if (!present || detached) {
    // Static initialisers ran inside dlopen; the entry routine follows, as on Windows.
    if (EntryRoutine entry = EntryOf(base))
      entry(reinterpret_cast<HINSTANCE>(base), DLL_PROCESS_ATTACH, nullptr);
    std::lock_guard lock(gMutex);
    gAttached.insert(base);
  }
  return base;
}

std::string WinLibraryPath() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<const void*>(&LoadLibraryW), &info))
    return {};
  return RealPath(info.dli_fname).value_or(std::string());
}

template <class Entry> const Entry* Table(const Module& m, const char* symbol) {
  return static_cast<const Entry*>(OwnSymbol(m, symbol));
}

} // namespace

const void* ModuleTable(HMODULE module, const char* symbol) {
  const std::optional<Module> m = FindByHandle(module);
  return m ? OwnSymbol(*m, symbol) : nullptr;
}

void ResetModules() {
  std::lock_guard lock(gMutex);
  gAbsent.clear();
  gAbsentProcs.clear();
  gResourceModule = nullptr;
  gUILanguage = kEnglish;
  gDefaultDirectories = 0;
  gProgramFile.clear();
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (!lpModuleName) {
    const HMODULE main = FindBase([](const Module& m) { return m.isMain; });
    return main ? main : Fail(ERROR_MOD_NOT_FOUND);
  }
  const std::u16string stem = Stem(View(lpModuleName));
  if (IsAbsent(stem))
    return Fail(ERROR_MOD_NOT_FOUND);
  const HMODULE base = FindBase([&stem](const Module& m) { return m.stem == stem; });
  return base ? base : Fail(ERROR_MOD_NOT_FOUND);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) { return GetModuleHandleW(AnsiArg(lpModuleName).get()); }

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE, DWORD dwFlags) {
  if (!lpLibFileName || !*lpLibFileName)
    return Fail(ERROR_MOD_NOT_FOUND);
  if (dwFlags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    return LoadDataImage(lpLibFileName);
  const std::u16string stem = Stem(View(lpLibFileName));
  if (IsAbsent(stem))
    return Fail(ERROR_MOD_NOT_FOUND);
  // The system's own libraries are this library.
  for (const char16_t* system : {u"kernel32", u"advapi32", u"user32", u"shell32"})
    if (stem == system)
      return Open(WinLibraryPath());
  const DWORD search = dwFlags ? dwFlags : gDefaultDirectories.load();
  const std::string path = PosixPath(View(lpLibFileName));
  const size_t slash = path.rfind('/');
  std::vector<std::string> folders;
  std::string file;
  if (slash == std::string::npos && (search & LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    // The system folder only: a same-named file beside the program or in the current folder
    // is never taken, nor a module of that name already loaded from elsewhere.
    WCHAR system[4096];
    const UINT n = GetSystemDirectoryW(system, 4096);
    if (n == 0 || n >= 4096)
      return Fail(ERROR_MOD_NOT_FOUND);
    const std::string folder = PosixPath(std::u16string_view(system, n));
    std::optional<std::string> found = FindFile(folder, path, stem);
    return found ? Open(*found) : Fail(ERROR_MOD_NOT_FOUND);
  }
  if (slash == std::string::npos) {
    if (std::optional<Module> m = FindByStem(stem))
      return m->isMain ? m->base : Open(m->path);
    const std::optional<Module> main = FindByHandle(nullptr);
    std::string programFolder = main ? Folder(main->path) : std::string(".");
    {
      std::lock_guard lock(gMutex);
      if (!gProgramFile.empty())
        programFolder = Folder(PosixPath(gProgramFile));
    }
    folders = {programFolder, Folder(WinLibraryPath()), "."};
    file = path;
  } else {
    folders = {slash == 0 ? std::string("/") : path.substr(0, slash)};
    file = path.substr(slash + 1);
  }
  for (const std::string& folder : folders)
    if (std::optional<std::string> found = FindFile(folder, file, stem))
      return Open(*found);
  return Fail(ERROR_MOD_NOT_FOUND);
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryW(AnsiArg(lpLibFileName).get()); }

BOOL WINAPI SetDefaultDllDirectories(DWORD DirectoryFlags) {
  constexpr DWORD known = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
                          LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  if (!DirectoryFlags || (DirectoryFlags & ~known)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gDefaultDirectories = DirectoryFlags;
  return TRUE;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  if (FreeDataImage(hLibModule))
    return TRUE;
  std::unique_lock lock(gMutex);
  auto it = gLoaded.find(hLibModule);
  if (it != gLoaded.end()) {
    void* handle = it->second;
    gLoaded.erase(it);
    const bool last = gLoaded.count(hLibModule) == 0 && gAttached.erase(hLibModule) == 1;
    if (last)
      gDetached.insert(hLibModule);
    lock.unlock();
    // The entry routine sees the detach before the static destructors run inside dlclose.
    if (last)
      if (EntryRoutine entry = EntryOf(hLibModule))
        entry(reinterpret_cast<HINSTANCE>(hLibModule), DLL_PROCESS_DETACH, nullptr);
    dlclose(handle);
    return TRUE;
  }
  lock.unlock();
  // A module this layer did not load stays as the loader keeps it.
  if (hLibModule && FindByHandle(hLibModule))
    return TRUE;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return FALSE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  const std::optional<Module> m = FindByHandle(hModule);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* address = nullptr;
  if (IS_INTRESOURCE(lpProcName)) {
    const WORD ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpProcName));
    const auto* table = Table<KyWinOrdinalExport>(*m, "KyWinOrdinals");
    for (size_t i = 0; ordinal && table && i < kMaxTableEntries && table[i].symbol; ++i) {
      if (table[i].ordinal == ordinal) {
        address = OwnSymbol(*m, table[i].symbol);
        break;
      }
    }
  } else {
    bool hidden;
    {
      std::lock_guard lock(gMutex);
      hidden = gAbsentProcs.count({m->stem, lpProcName}) != 0;
    }
    address = hidden ? nullptr : OwnSymbol(*m, lpProcName);
  }
  if (!address)
    SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(address);
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  if (!lpFilename && nSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::optional<Module> m = FindByHandle(hModule);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::u16string path = Utf8ToUtf16(m->path);
  if (m->isMain) {
    std::lock_guard lock(gMutex);
    if (!gProgramFile.empty())
      path = gProgramFile;
  }
  if (path.size() >= nSize) {
    if (nSize) {
      std::copy_n(path.data(), nSize - 1, lpFilename);
      lpFilename[nSize - 1] = u'\0';
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::copy(path.begin(), path.end(), lpFilename);
  lpFilename[path.size()] = u'\0';
  return static_cast<DWORD>(path.size());
}

SIZE_T WINAPI VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength) {
  if (!lpBuffer || dwLength < sizeof(MEMORY_BASIC_INFORMATION)) {
    SetLastError(ERROR_BAD_LENGTH);
    return 0;
  }
  const uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
  const uintptr_t page = address & ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // The mapping that holds the address, or the gap up to the next one.
  uintptr_t start = 0, end = 0, nextStart = UINTPTR_MAX;
  char perms[5] = {};
  bool mapped = false;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long s, e;
    char p[5];
    if (std::sscanf(line, "%lx-%lx %4s", &s, &e, p) != 3)
      continue;
    if (address >= s && address < e) {
      start = s;
      end = e;
      std::memcpy(perms, p, sizeof perms);
      mapped = true;
      break;
    }
    if (s > address && s < nextStart)
      nextStart = s;
  }
  std::fclose(maps);
  MEMORY_BASIC_INFORMATION info{};
  info.BaseAddress = reinterpret_cast<PVOID>(page);
  if (!mapped) {
    info.RegionSize = nextStart - page;
    info.State = MEM_FREE;
    info.Protect = PAGE_NOACCESS;
  } else {
    const bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x';
    const DWORD protect = x ? (w   ? PAGE_EXECUTE_READWRITE
                               : r ? PAGE_EXECUTE_READ
                                   : PAGE_EXECUTE)
                            : (w   ? PAGE_READWRITE
                               : r ? PAGE_READONLY
                                   : PAGE_NOACCESS);
    HMODULE module = BaseOf(lpAddress);
    info.AllocationBase = module ? static_cast<PVOID>(module) : reinterpret_cast<PVOID>(start);
    info.AllocationProtect = protect;
    info.RegionSize = end - page;
    info.State = MEM_COMMIT;
    info.Protect = protect;
    info.Type = module ? MEM_IMAGE : MEM_PRIVATE;
  }
  *lpBuffer = info;
  return sizeof info;
}

int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::optional<Module> m = FindByHandle(hInstance);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const auto* table = Table<KyWinStringTable>(*m, "KyWinStringTables");
  if (!table) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  const LANGID language = gUILanguage;
  const char16_t* text = nullptr;
  for (size_t i = 0; i < kMaxTableEntries && table[i].text; ++i) {
    if (table[i].id != uID)
      continue;
    if (table[i].language == language) {
      text = table[i].text;
      break;
    }
    // English, or the language-neutral table, when the language has no text.
    if (table[i].language == kEnglish || (table[i].language == 0 && !text))
      text = table[i].text;
  }
  if (!text) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  const size_t length = Length(text);
  if (cchBufferMax == 0) {
    std::memcpy(lpBuffer, &text, sizeof text); // the buffer holds a pointer, maybe unaligned
    return static_cast<int>(length);
  }
  const size_t copied = std::min(length, static_cast<size_t>(cchBufferMax) - 1);
  std::copy_n(text, copied, lpBuffer);
  lpBuffer[copied] = u'\0';
  return static_cast<int>(copied);
}

} // extern "C"

namespace kywin {

namespace detail {
bool IsModuleAbsent(std::u16string_view name) { return IsAbsent(Stem(name)); }
} // namespace detail

void SetModuleAbsent(std::u16string_view name, bool absent) {
  const std::u16string stem = Stem(name);
  std::lock_guard lock(gMutex);
  if (absent)
    gAbsent.insert(stem);
  else
    gAbsent.erase(stem);
}

void SetProcAbsent(std::u16string_view module, const char* name, bool absent) {
  const std::u16string stem = Stem(module);
  std::lock_guard lock(gMutex);
  if (absent)
    gAbsentProcs.insert({stem, name});
  else
    gAbsentProcs.erase({stem, name});
}

void SetProgramFile(std::u16string_view path) {
  std::lock_guard lock(gMutex);
  gProgramFile = path;
}

HINSTANCE GetResourceModule() { return gResourceModule; }
void SetResourceModule(HINSTANCE module) { gResourceModule = module; }
void SetUILanguage(LANGID language) { gUILanguage = language; }
LANGID GetUILanguage() { return gUILanguage; }

} // namespace kywin
