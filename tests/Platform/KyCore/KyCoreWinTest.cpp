// What reaches the plug-ins through the Windows layer: exports by ordinal, the module
// token, string tables and the system code page.

#include <KyCore.h>

#include <kywin/testing.h>

#include "KyStringText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks what a module gets from KyCore at run time: exported variables looked up by ordinal, a
// token naming the module that made the call, strings loaded by UI language, and text converted to
// and from the system code page. The fixture calls kywin::ResetAll before and after every test, so
// each sets up the state it needs, such as the UI language. The token and string tests share the
// one module handle that TestModule keeps.
class KyCoreWinTest : public testing::Test {
protected:
  void SetUp() override { kywin::ResetAll(); }
  void TearDown() override { kywin::ResetAll(); }
};

// The static loads the module on the first call and keeps whatever came back, null included, so
// callers assert the handle before using it.
HMODULE TestModule() {
  static HMODULE module = LoadLibraryA("KyCoreTestModule");
  return module;
}

TEST_F(KyCoreWinTest, DataExportsByOrdinal) {
  // The plug-ins find the library already loaded, by its Windows name.
  const HMODULE core = GetModuleHandleA("KyCore.DLL");
  ASSERT_NE(core, nullptr);

  struct Case {
    WORD ordinal;
    // GetProcAddress gives the address of an exported variable, not its value, so the cases hold
    // addresses.
    const void* variable;
  };
  const std::vector<Case> cases = {
      {552, &gKyrMem},
      {657, &gKyCoreErrorCount},
      {658, &gKyCoreWarningCount},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reinterpret_cast<const void*>(GetProcAddress(core, MAKEINTRESOURCEA(c.ordinal))), c.variable)
        << c.ordinal;
  // An ordinal next to a valid one must give null, not the neighbouring export.
  EXPECT_EQ(GetProcAddress(core, MAKEINTRESOURCEA(553)), nullptr);

  // As a plug-in binds the allocator: read the pointer the exported variable holds.
  KyrMem* mem = *reinterpret_cast<KyrMem**>(GetProcAddress(core, MAKEINTRESOURCEA(552)));
  ASSERT_EQ(mem, gKyrMem);
  void* block = mem->Allocate(10, __FILE__, __LINE__, false);
  ASSERT_NE(block, nullptr);
  mem->Free(block, __FILE__, __LINE__, false);

  // The loggers count through the exported 32-bit counters.
  auto* errors = reinterpret_cast<LONG*>(GetProcAddress(core, MAKEINTRESOURCEA(657)));
  auto* warnings = reinterpret_cast<LONG*>(GetProcAddress(core, MAKEINTRESOURCEA(658)));
  // The counters may already be above zero, so the checks compare with the values read here.
  // Writing through the looked-up address and reading by name proves both reach the same storage.
  const LONG e0 = gKyCoreErrorCount;
  const LONG w0 = gKyCoreWarningCount;
  ++*errors;
  *warnings += 2;
  EXPECT_EQ(gKyCoreErrorCount, e0 + 1);
  EXPECT_EQ(gKyCoreWarningCount, w0 + 2);
  static_assert(sizeof(gKyCoreErrorCount) == 4 && sizeof(gKyCoreWarningCount) == 4);
}

TEST_F(KyCoreWinTest, ModuleTokenIsTheCallersModule) {
  const ULONGLONG own = KyCoreGetModuleToken(0);
  EXPECT_NE(own, 0u);
  EXPECT_EQ(own, reinterpret_cast<ULONGLONG>(GetModuleHandleA(nullptr)));
  EXPECT_EQ(KyCoreGetModuleToken(0), own) << "stable";

  const HMODULE module = TestModule();
  ASSERT_NE(module, nullptr);
  using TokenFn = ULONGLONG (*)();
  auto call = reinterpret_cast<TokenFn>(GetProcAddress(module, "KyCoreTestModuleToken"));
  ASSERT_NE(call, nullptr);
  const ULONGLONG token = call();
  EXPECT_EQ(token, reinterpret_cast<ULONGLONG>(module));
  EXPECT_NE(token, own);
}

TEST_F(KyCoreWinTest, LoadStringFromTheModulesTable) {
  const HMODULE module = TestModule();
  ASSERT_NE(module, nullptr);
  struct Case {
    LANGID language;
    UINT id;
    bool found;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {1033, 101, true, u"Pipe"},
      {1049, 101, true, u"Труба"},
      {1049, 102, true, u"Only in English"},
      {1033, 103, true, std::u16string(299, u'ж') + u"!"},
      {1033, 999, false, u""},
      {1033, 104, false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.language << "/" << c.id);
    // Id 102 has only a 1033 entry, so asking for it under 1049 shows the fallback to English.
    kywin::SetUILanguage(c.language);
    // The old text shows that a failed load empties the string. The empty entry 104 counts as not
    // found, just like the absent 999.
    KyrStringW s(u"old text");
    EXPECT_EQ(s.LoadString(module, c.id), c.found);
    EXPECT_EQ(Text(s), c.expected);
    EXPECT_EQ(s.GetLength(), static_cast<int>(c.expected.size()));
  }
}

TEST_F(KyCoreWinTest, ToMultiByteUsesTheSystemCodePage) {
  struct Case {
    const WCHAR* text;
    std::string expected;
  };
  // The last expected literal is split because a hex escape takes in every hex digit that follows,
  // and "50" would become part of it.
  const std::vector<Case> cases = {
      {u"", ""},
      {u"abc 123", "abc 123"},
      {u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"}, // windows-1251
      {u"Ду50 中", "\xC4\xF3"
                   "50 ?"}, // a character 1251 lacks becomes '?'
  };
  for (const auto& c : cases) {
    const KyrStringA narrow = KyrStringW(c.text).ToMultiByte();
    EXPECT_EQ(std::string(static_cast<const char*>(narrow)), c.expected);
    EXPECT_EQ(narrow.GetLength(), static_cast<int>(c.expected.size()));
  }
}

TEST_F(KyCoreWinTest, FormatNarrowTextInTheSystemCodePage) {
  KyrStringW s;
  s.Format(u"%S / %hs", "\xD2\xF0\xF3\xE1\xE0", "DN50");
  EXPECT_EQ(Text(s), u"Труба / DN50");
  // The width counts converted characters: two letters and five blanks make seven.
  s.Format(u"[%-7S]", "\xC4\xF3");
  EXPECT_EQ(Text(s), u"[Ду     ]");
  s.Format(u"%.3S", "\xD2\xF0\xF3\xE1\xE0");
  EXPECT_EQ(Text(s), u"Тру");
  s.Format(u"%hc", '\xC6');
  EXPECT_EQ(Text(s), u"Ж");
}

} // namespace
