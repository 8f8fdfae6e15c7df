// The tracked allocator of the plug-ins and the developer's debug switches.
//
// All memory of the header library and of the classes that declare tracked allocation
// comes from the core library's KyrMem, each request with the source path and line
// that made it. Each plug-in binds the allocator, reads its switches and keeps these
// caches by itself (KYR_MODULE_LOCAL).
#pragma once

#include <windows.h>

#include <KyCore.h>
#include <KyrDebug.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

// Bits of the debug flag word (GetKyrMemDebugFlags).
#define KYRMEM_JUMP_ARR_ON_ADD 0x1u
#define KYRMEM_JUMP_ARR_ON_REMOVE 0x2u
#define KYRMEM_DEFECATE_MEM 0x4u

namespace kyralloc_detail {

// Null until the first tracked request.
KYR_MODULE_LOCAL inline KyrMem* gAllocator = nullptr;
// The switches, read at most once.
KYR_MODULE_LOCAL inline DWORD gDebugFlags = 0;
KYR_MODULE_LOCAL inline BYTE gDebugFlagsRead = 0;
// 0 not asked yet, 1 on, -1 off.
KYR_MODULE_LOCAL inline LONG gAssertState = 0;

// Characters of the module path buffers.
constexpr DWORD kPathChars = 2048;

// The only fatal path of the plug-ins: the core library is not there.
[[noreturn]] KYR_MODULE_LOCAL inline void CoreMissing() {
  MessageBoxA(nullptr, "KyCore.DLL not loaded, program terminating...", "KyrMem",
              MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
  TerminateProcess(GetCurrentProcess(), 0xFFFFFFFFu);
  // Ending the own process does not come back; should it ever, nothing else runs.
  std::abort();
}

// Binds the allocator that the core library publishes as data export 552. A library
// without that export, or one whose variable holds no allocator, is treated like a
// missing library: nothing may dereference a null allocator.
KYR_MODULE_LOCAL inline KyrMem* Bind(HMODULE core) {
  if (!core)
    CoreMissing();
  const auto slot = reinterpret_cast<KyrMem* const*>(GetProcAddress(core, MAKEINTRESOURCEA(552)));
  if (!slot || !*slot)
    CoreMissing();
  gAllocator = *slot;
  return gAllocator;
}

// Fills path with "kycore.ini" beside the module that holds this code; false when
// the module or its file name cannot be told, or the name has no folder.
KYR_MODULE_LOCAL inline bool IniBesideThisModule(WCHAR* path, DWORD chars) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(&gDebugFlags, &info, sizeof(info)) == 0)
    return false;
  const auto module = static_cast<HMODULE>(info.AllocationBase);
  const DWORD length = GetModuleFileNameW(module, path, chars);
  if (length == 0 || length >= chars)
    return false; // none, or cut short: the folder part cannot be trusted
  path[chars - 1] = 0;
  // The file part follows the last separator: a backslash on the host's own paths,
  // a slash on the POSIX paths of this platform.
  DWORD folderEnd = 0;
  bool found = false;
  for (DWORD i = 0; path[i]; ++i)
    if (path[i] == u'\\' || path[i] == u'/') {
      folderEnd = i + 1;
      found = true;
    }
  if (!found)
    return false;
  static const WCHAR kIniName[] = u"kycore.ini";
  const DWORD nameChars = sizeof(kIniName) / sizeof(WCHAR); // with the terminator
  if (folderEnd + nameChars > chars)
    return false; // no room: rather no switches than another file's
  for (DWORD i = 0; i < nameChars; ++i)
    path[folderEnd + i] = kIniName[i];
  return true;
}

} // namespace kyralloc_detail

// The core library's allocator. The first call binds it; without the core library
// the process ends after a message.
KYR_MODULE_LOCAL inline KyrMem* GetKyrMemAllocator() {
  if (KyrMem* mem = kyralloc_detail::gAllocator)
    return mem;
  // The core library is never loaded by a plug-in itself, only found.
  return kyralloc_detail::Bind(GetModuleHandleA("KyCore.DLL"));
}

// Class-scope allocation: the allocator's answer unchanged, null without memory (no
// trace, no exception; callers test the pointer).
KYR_MODULE_LOCAL inline void* KyrMemNew(size_t size, const char* path, int line) noexcept {
  return GetKyrMemAllocator()->Allocate(size, path, line, false);
}
KYR_MODULE_LOCAL inline void KyrMemDelete(void* block, const char* path, int line) noexcept {
  if (block)
    GetKyrMemAllocator()->Free(block, path, line, false);
}

// The tracked array form: blocks taken with the array flag (the maps' bucket tables).
KYR_MODULE_LOCAL inline void* KyrMemAlloc(ULONGLONG size, const char* path, int line) {
  return GetKyrMemAllocator()->Allocate(size, path, line, true);
}

// Bytes of count elements of TYPE for KyrMemAlloc. A negative count, or one whose size
// does not fit, gives the largest size, so that the request fails.
template <class TYPE> constexpr ULONGLONG KyrMemArraySize(LONGLONG count) noexcept {
  if (count < 0 || static_cast<ULONGLONG>(count) > ~0ULL / sizeof(TYPE))
    return ~0ULL;
  return static_cast<ULONGLONG>(count) * sizeof(TYPE);
}

// Releases a block of KyrMemAlloc; null never reaches the allocator.
template <class TYPE> KYR_MODULE_LOCAL inline void KyrMemFreeArray(TYPE* block, const char* path, int line) {
  if (!block)
    return;
  GetKyrMemAllocator()->Free(const_cast<void*>(static_cast<const void*>(block)), path, line, true);
}

// Tracked new and delete of a class, declared with one line in the class. Requests
// carry the path and line of that declaration and array flag false. New is
// non-throwing, so a new-expression answers null when there is no memory.
#define DECLARE_KYRMEM_OPERATORS() DECLARE_KYRMEM_OPERATORS_AT(__FILE__)
// The same with the path to record given (a header that speaks for a library).
#define DECLARE_KYRMEM_OPERATORS_AT(path)                                                           \
  static void* operator new(size_t kyrSize) noexcept { return KyrMemNew(kyrSize, path, __LINE__); } \
  static void* operator new(size_t, void* kyrPlace) noexcept { return kyrPlace; }                   \
  static void operator delete(void* kyrBlock) noexcept { KyrMemDelete(kyrBlock, path, __LINE__); }  \
  static void operator delete(void*, void*) noexcept {}

// The debug flag word: JumpArrOnAdd 1, JumpArrOnRemove 2, DefecateMem 4, from section
// "kycore" of the kycore.ini beside the plug-in. Read at most once, also when reading
// fails: changing the file takes effect at the next start.
KYR_MODULE_LOCAL inline DWORD GetKyrMemDebugFlags() {
  using namespace kyralloc_detail;
  if (gDebugFlagsRead)
    return gDebugFlags;
  gDebugFlagsRead = 1;
  WCHAR path[kPathChars] = {};
  if (!IniBesideThisModule(path, kPathChars))
    return 0;
  DWORD flags = 0;
  if (GetPrivateProfileIntW(u"kycore", u"JumpArrOnAdd", 0, path) != 0)
    flags |= KYRMEM_JUMP_ARR_ON_ADD;
  if (GetPrivateProfileIntW(u"kycore", u"JumpArrOnRemove", 0, path) != 0)
    flags |= KYRMEM_JUMP_ARR_ON_REMOVE;
  if (GetPrivateProfileIntW(u"kycore", u"DefecateMem", 0, path) != 0)
    flags |= KYRMEM_DEFECATE_MEM;
  gDebugFlags = flags;
  return gDebugFlags;
}

// The assertion switch: on only when the debug monitor runs at the first call and
// "kyrassert" of the kycore.ini beside the plug-in is non-zero. Fixed by that call.
KYR_MODULE_LOCAL inline bool IsKyrAssertEnabled() {
  using namespace kyralloc_detail;
  if (gAssertState == 1)
    return true;
  if (gAssertState == -1)
    return false;
  gAssertState = -1;
  if (!FindWindowW(u"_indebmon", nullptr))
    return false;
  const std::unique_ptr<WCHAR[]> path(new (std::nothrow) WCHAR[kPathChars]());
  if (!path || !IniBesideThisModule(path.get(), kPathChars))
    return false;
  if (GetPrivateProfileIntW(u"kycore", u"kyrassert", 0, path.get()) == 0)
    return false;
  gAssertState = 1;
  return true;
}

// The out-of-memory path of the containers: the trace line, then E_OUTOFMEMORY
// thrown as a plain 32-bit value, not an exception object.
[[noreturn]] KYR_MODULE_LOCAL inline void KyrThrowOutOfMemory(const char* path, int line) {
  KyrTraceA("E_CHECK_OUT_OF_MEMORY", KYR_TRACE_LIBRARY_FLAGS, KYR_TRACE_LIBRARY_COLOR, path, line);
  throw static_cast<HRESULT>(E_OUTOFMEMORY);
}

// Checks the answer of an allocator request of non-zero size, with the path and line
// of the check.
#define E_CHECK_OUT_OF_MEMORY(block)           \
  do {                                         \
    if (!(block))                              \
      KyrThrowOutOfMemory(__FILE__, __LINE__); \
  } while (0)
