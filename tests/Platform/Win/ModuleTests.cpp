// Modules: lookup by name, loading, exports by name and ordinal, file names, memory regions
// and string resources, against the fixture modules KyWinTestModule and KyWinTestPlain.
#include <windows.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// The buffer starts at one UTF-16 unit per UTF-8 byte, which is enough because no sequence decodes
// to more units than it has bytes: four bytes give at most two units. The count the conversion
// returns then cuts it to size. The length is passed explicitly, so no terminator is counted in
// it.
std::u16string Wide(const std::string& utf8) {
  std::u16string out(utf8.size(), u'\0');
  out.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                                                     static_cast<int>(out.size()))));
  return out;
}

// Three bytes per UTF-16 unit is the worst case: one unit takes up to three bytes in UTF-8, and a
// surrogate pair takes four for its two units.
std::string Narrow(const std::u16string& text) {
  std::string out(text.size() * 3, '\0');
  out.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                                     static_cast<int>(out.size()), nullptr, nullptr)));
  return out;
}

// Resolves the link to the running program, so the folder does not depend on the current
// directory. It has no trailing slash; callers add their own before a file name.
std::string BinDir() { return fs::canonical("/proc/self/exe").parent_path().string(); }

// Holds one reference on each fixture module while a test runs, so tests can compare other handles
// with module_ and plain_. A test that loads a module again must release that extra reference
// itself.
class WinModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Runs before the loads, because a module left marked absent by an earlier test would make
    // LoadLibraryA refuse it.
    kywin::ResetAll();
    module_ = LoadLibraryA("KyWinTestModule.dll");
    ASSERT_NE(module_, nullptr) << "fixture module beside the test program";
    plain_ = LoadLibraryA("KyWinTestPlain.dll");
    ASSERT_NE(plain_, nullptr);
  }
  // Releases the two references taken in SetUp. A test that frees module_ on its own has to store
  // a newly loaded handle there first, or this would release a reference it does not hold.
  void TearDown() override {
    FreeLibrary(plain_);
    FreeLibrary(module_);
    kywin::ResetAll();
  }
  HMODULE module_ = nullptr;
  HMODULE plain_ = nullptr;
};

TEST_F(WinModuleTest, NamesFindTheModuleWhateverTheCaseExtensionOrFolder) {
  // Just the last path component counts here: the folders named need not exist, case is ignored,
  // and .dll, .so or a bare trailing dot all stand for the same module.
  for (const char* name : {"KyWinTestModule", "KyWinTestModule.dll", "kywintestmodule.DLL", "KYWINTESTMODULE.so",
                           "KyWinTestModule.", "c:\\plugins\\KyWinTestModule.dll", "/elsewhere/KyWinTestModule.so"}) {
    EXPECT_EQ(GetModuleHandleA(name), module_) << name;
    EXPECT_EQ(GetModuleHandleW(Wide(name).c_str()), module_) << name;
  }
}

TEST_F(WinModuleTest, OtherNamesFindNothing) {
  for (const char* name : {"KyWinTestModul", "KyWinTestModule.txt", "KyWinTestModule2.dll", "", "NotThere.dll"}) {
    // Cleared in each round, so the error read below comes from this lookup and not from the one
    // before.
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA(name), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
  }
}

TEST_F(WinModuleTest, NullNamesTheMainProgram) {
  // Static, so it lies in the program's own image. A local would be on the stack, whose region
  // does not belong to the main module.
  static int ownVariable;
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_EQ(VirtualQuery(&ownVariable, &info, sizeof info), sizeof info);
  // VirtualQuery supplies the program's base address by a second route, so the handle is checked
  // against something other than GetModuleHandle itself.
  EXPECT_EQ(GetModuleHandleW(nullptr), info.AllocationBase);
  EXPECT_EQ(GetModuleHandleA(nullptr), info.AllocationBase);
  EXPECT_NE(GetModuleHandleW(nullptr), module_);
}

TEST_F(WinModuleTest, AbsentModuleIsNeitherFoundNorLoaded) {
  // Marked here in one spelling and cleared below in another, which shows that the setting is
  // matched as loosely as a lookup.
  kywin::SetModuleAbsent(u"kywintestmodule.DLL", true);
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleA("KyWinTestModule.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // The fixture still holds a reference and the module is still mapped, yet loading must fail as
  // well, by bare name and by full path.
  EXPECT_EQ(LoadLibraryA("KyWinTestModule.dll"), nullptr);
  EXPECT_EQ(LoadLibraryW(Wide(BinDir() + "/KyWinTestModule.so").c_str()), nullptr);
  EXPECT_EQ(GetModuleHandleA("KyWinTestPlain"), plain_) << "only the named module is absent";
  kywin::SetModuleAbsent(u"KyWinTestModule", false);
  // The same handle comes back because the setting only hid the module and never unloaded it.
  EXPECT_EQ(GetModuleHandleA("KyWinTestModule.DLL"), module_);
}

TEST_F(WinModuleTest, LoadLibraryAcceptsPathsWithEitherSeparator) {
  // The lower-case name with .dll must still lead to the file KyWinTestModule.so on a file system
  // that may tell case apart.
  std::string windowsPath = BinDir() + "/kywintestmodule.dll";
  for (char& c : windowsPath)
    if (c == '/')
      c = '\\';
  for (const std::string& path : {BinDir() + "/KyWinTestModule.so", windowsPath}) {
    HMODULE h = LoadLibraryW(Wide(path).c_str());
    EXPECT_EQ(h, module_) << path;
    // Each successful load adds a reference, so it is given back in the same round.
    EXPECT_TRUE(FreeLibrary(h));
  }
  SetLastError(0);
  // Unlike a GetModuleHandle lookup, loading respects the folder: this fails although a module of
  // that name is already loaded.
  EXPECT_EQ(LoadLibraryA("/no/such/folder/KyWinTestModule.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryA("NoSuchModule.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(WinModuleTest, BareNamesAreAlsoSearchedInTheCurrentFolder) {
  // The process id keeps test programs running side by side out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("kywin-cwd-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(BinDir() + "/KyWinTestModule.so", dir / "KyWinCwdCopy.so", fs::copy_options::overwrite_existing);
  const fs::path before = fs::current_path();
  // The control case: before the current folder changes, the copy is found nowhere, so the later
  // success must come from that folder.
  EXPECT_EQ(LoadLibraryA("KyWinCwdCopy.dll"), nullptr);
  fs::current_path(dir);
  HMODULE copy = LoadLibraryA("kywincwdcopy.dll");
  // The current folder belongs to the whole process. It is put back before the ASSERT, which would
  // leave the function at once on failure.
  fs::current_path(before);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, module_);
  WCHAR path[PATH_MAX];
  ASSERT_GT(GetModuleFileNameW(copy, path, PATH_MAX), 0u);
  // The reported name is the file's spelling on disk, not the lower-case one requested. The folder
  // is made canonical because the temporary path may pass through links.
  EXPECT_EQ(Narrow(path), (fs::canonical(dir) / "KyWinCwdCopy.so").string());
  EXPECT_TRUE(FreeLibrary(copy));
  fs::remove_all(dir);
}

// KyWinTestPlain links KyWinTestModule, so the module stays mapped after its own last
// FreeLibrary; loading it again must still attach it again, as a fresh load on Windows would.
TEST_F(WinModuleTest, AModuleFreedAndLoadedAgainIsAttachedAgain) {
  // These point at live counters inside the module, so every later read sees the current value.
  // They stay readable after the module's last release only because the image remains mapped.
  const auto* attaches = reinterpret_cast<const int*>(GetProcAddress(module_, "gKyWinTestAttaches"));
  const auto* detaches = reinterpret_cast<const int*>(GetProcAddress(module_, "gKyWinTestDetaches"));
  ASSERT_NE(attaches, nullptr);
  ASSERT_NE(detaches, nullptr);
  const int attachedBefore = *attaches;
  const int detachedBefore = *detaches;
  HMODULE second = LoadLibraryA("KyWinTestModule.dll");
  EXPECT_EQ(second, module_);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(*attaches, attachedBefore) << "a second reference is no new load";
  EXPECT_EQ(*detaches, detachedBefore) << "nor is its release the last";

  // This gives up the reference from SetUp, the last one counted, so the detach counter must rise
  // by one even though the image stays.
  ASSERT_TRUE(FreeLibrary(module_));
  EXPECT_EQ(*detaches, detachedBefore + 1);
  // Stored back in module_ so that TearDown has a reference to release.
  module_ = LoadLibraryA("KyWinTestModule.dll");
  ASSERT_NE(module_, nullptr);
  EXPECT_EQ(*attaches, attachedBefore + 1);
}

TEST_F(WinModuleTest, FreeLibraryOfUnknownHandleFails) {
  int local = 0;
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&local)));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(WinModuleTest, ExportsByNameAndOrdinal) {
  auto* byName = reinterpret_cast<int*>(GetProcAddress(module_, "gKyWinTestValue"));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(*byName, 4242);
  // MAKEINTRESOURCEA puts the number itself where the name pointer would go, which is how
  // GetProcAddress tells an ordinal from a name.
  EXPECT_EQ(reinterpret_cast<int*>(GetProcAddress(module_, MAKEINTRESOURCEA(552))), byName)
      << "a data export by ordinal is the variable's address";

  using AddFn = int (*)(int, int);
  auto add = reinterpret_cast<AddFn>(reinterpret_cast<void*>(GetProcAddress(module_, MAKEINTRESOURCEA(7))));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(20, 22), 42);
  EXPECT_EQ(reinterpret_cast<AddFn>(reinterpret_cast<void*>(GetProcAddress(module_, "KyWinTestAdd"))), add);
}

TEST_F(WinModuleTest, MissingExportsFailWithProcNotFound) {
  struct Case {
    const char* what;
    HMODULE* module;
    LPCSTR name;
  };
  // A plain dlsym on a handle also searches the dependencies of that library, so the last three
  // rows hold only if exports are limited to the module asked.
  const Case cases[] = {
      {"ordinal not in the table", &module_, MAKEINTRESOURCEA(553)},
      {"ordinal naming a missing symbol", &module_, MAKEINTRESOURCEA(9)},
      {"ordinal 0", &module_, MAKEINTRESOURCEA(0)},
      {"unknown name", &module_, "KyWinTestNothing"},
      {"the dependency's table is not this module's", &plain_, MAKEINTRESOURCEA(552)},
      {"the dependency's symbol is not this module's export", &plain_, "gKyWinTestValue"},
      {"nor its function", &plain_, "KyWinTestAdd"},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(*c.module, c.name), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << c.what;
  }
  // The control case: plain_ is a working handle, so its failures above concern the names and not
  // the module.
  EXPECT_NE(GetProcAddress(plain_, "KyWinTestPlainTwice"), nullptr) << "its own export is found";
}

TEST_F(WinModuleTest, ExportOfAnUnknownModuleFailsWithModNotFound) {
  int local = 0;
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&local), "KyWinTestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(WinModuleTest, FileNameAndItsTruncation) {
  const std::u16string expected = Wide(BinDir() + "/KyWinTestModule.so");
  const DWORD length = static_cast<DWORD>(expected.size());
  // Eight spare units filled with '#' make a write beyond the size passed visible.
  std::u16string buf(length + 8, u'#');

  EXPECT_EQ(GetModuleFileNameW(module_, buf.data(), length + 1), length);
  EXPECT_EQ(buf.substr(0, length + 1), expected + u'\0');

  // Too small by one: cut, terminated, the size answered and the error set.
  std::fill(buf.begin(), buf.end(), u'#');
  SetLastError(0);
  // Room for length units holds length - 1 characters and the terminator. The answer then equals
  // the size passed, while a complete copy answers less than that size.
  EXPECT_EQ(GetModuleFileNameW(module_, buf.data(), length), length);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(buf.substr(0, length), expected.substr(0, length - 1) + u'\0');
  EXPECT_EQ(buf[length], u'#');

  EXPECT_EQ(GetModuleFileNameW(module_, buf.data(), 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  WCHAR self[PATH_MAX];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, PATH_MAX), 0u);
  EXPECT_EQ(Narrow(self), fs::canonical("/proc/self/exe").string());
}

TEST_F(WinModuleTest, VirtualQueryGivesTheModuleOfAnAddress) {
  const void* variable = reinterpret_cast<const void*>(GetProcAddress(module_, "gKyWinTestValue"));
  const void* function = reinterpret_cast<const void*>(GetProcAddress(module_, "KyWinTestAdd"));
  MEMORY_BASIC_INFORMATION info{};
  // Data and code of one module lie in regions with different protection, but both must report the
  // module's handle as AllocationBase.
  ASSERT_EQ(VirtualQuery(variable, &info, sizeof info), sizeof info);
  EXPECT_EQ(info.AllocationBase, module_);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(info.Type, static_cast<DWORD>(MEM_IMAGE));
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READWRITE));
  EXPECT_LE(info.BaseAddress, variable);

  ASSERT_EQ(VirtualQuery(function, &info, sizeof info), sizeof info);
  EXPECT_EQ(info.AllocationBase, module_);
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));

  auto heap = std::make_unique<int>(1);
  ASSERT_EQ(VirtualQuery(heap.get(), &info, sizeof info), sizeof info);
  EXPECT_EQ(info.Type, static_cast<DWORD>(MEM_PRIVATE));
  EXPECT_NE(info.AllocationBase, module_);

  SetLastError(0);
  // One byte short of the structure is refused with 0.
  EXPECT_EQ(VirtualQuery(variable, &info, sizeof info - 1), 0u);
  EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
}

TEST_F(WinModuleTest, LoadStringPicksTheUILanguageElseEnglish) {
  struct Case {
    LANGID language;
    UINT id;
    const char16_t* expected; // null: no such string
  };
  // Text 102 is missing in Russian and language 1031 has no text 101, so both fall back to
  // English. The fallback runs one way: 103 exists only in Russian and is not found from English.
  const Case cases[] = {
      {1033, 101, u"Pipe"},         {1049, 101, u"Труба"}, {3082, 101, u"Tubo"},
      {1049, 102, u"English only"}, {1031, 101, u"Pipe"},  {1049, 103, u"Только по-русски"},
      {1033, 103, nullptr},         {1033, 999, nullptr},
  };
  for (const Case& c : cases) {
    kywin::SetUILanguage(c.language);
    WCHAR buf[64] = u"untouched";
    const int n = LoadStringW(module_, c.id, buf, 64);
    if (c.expected) {
      EXPECT_EQ(std::u16string(buf), c.expected) << c.language << "/" << c.id;
      EXPECT_EQ(n, static_cast<int>(std::char_traits<char16_t>::length(c.expected)));
    } else {
      EXPECT_EQ(n, 0) << c.language << "/" << c.id;
      EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    }
  }
}

TEST_F(WinModuleTest, LoadStringBufferRules) {
  WCHAR buf[8];
  // Three units hold "Pi" and the terminator, and the count leaves the terminator out. With one
  // unit only the terminator fits, so the answer is 0.
  EXPECT_EQ(LoadStringW(module_, 101, buf, 3), 2);
  EXPECT_EQ(std::u16string(buf), u"Pi");
  EXPECT_EQ(LoadStringW(module_, 101, buf, 1), 0);
  EXPECT_EQ(buf[0], u'\0');

  // Size 0: the buffer receives a read-only pointer to the text.
  const WCHAR* text = nullptr;
  EXPECT_EQ(LoadStringW(module_, 101, reinterpret_cast<LPWSTR>(&text), 0), 4);
  ASSERT_NE(text, nullptr);
  // The length comes from the returned 4, so the check does not rely on a terminator after the
  // text.
  EXPECT_EQ(std::u16string(text, 4), u"Pipe");

  SetLastError(0);
  EXPECT_EQ(LoadStringW(plain_, 101, buf, 8), 0) << "the dependency's table is not the module's";
  // A module with no string table gives this error; a module that has a table but lacks the id
  // gives ERROR_RESOURCE_NAME_NOT_FOUND.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST_F(WinModuleTest, ResourceModuleIsAProcessSetting) {
  EXPECT_EQ(kywin::GetResourceModule(), nullptr);
  kywin::SetResourceModule(module_);
  EXPECT_EQ(kywin::GetResourceModule(), module_);
  kywin::ResetAll();
  EXPECT_EQ(kywin::GetResourceModule(), nullptr);
}

} // namespace
