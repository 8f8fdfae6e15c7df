// The editor call finds the plug-in library only in the process or beside the module it is
// given, loads it by its full path, and never changes the current folder: a library of the same
// name planted in the current folder is never loaded. The style binders load no library at all.

#include "Frame/SpcEditorBridge.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"
#include "Style/SpcStyleStorage.h"

#include "FrameTestSupport.h"

#include <KyrPtr.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::u16string Wide(const fs::path& path) {
  const std::string text = path.string();
  return std::u16string(text.begin(), text.end());
}

std::u16string FileOf(HMODULE module) {
  WCHAR name[4096] = {};
  ::GetModuleFileNameW(module, name, 4096);
  return name;
}

// The libraries are loaded and unloaded in a child process: the address sanitizer keeps the
// globals of an unloaded library on its list, and a later load of a library that repeats a global
// of the program (the real plug-in, in another test) would read them and crash.
void FindTheEditorBesideTheModule() {
  const fs::path root = fs::temp_directory_path() / ("tabulon-binder-" + std::to_string(::getpid()));
  const fs::path library = root / "plugin";
  const fs::path current = root / "current";
  fs::create_directories(library);
  fs::create_directories(current);
  const fs::path bin(KY_BIN_DIR);
  fs::copy_file(bin / "TabulonEditorFixture.so", library / "Tabulon.so");
  fs::copy_file(bin / "KyHostFixture.so", library / "KyPlugin.so");
  fs::copy_file(bin / "TabulonEditorFixture.so", current / "Tabulon.so"); // planted
  const fs::path before = fs::current_path();
  fs::current_path(current);

  // No module given and none in the process: nothing is loaded, whatever the current folder holds.
  EXPECT_EQ(FindTabulonLibrary(nullptr), nullptr);
  EXPECT_EQ(::GetModuleHandleW(u"Tabulon.dll"), nullptr);

  const HMODULE plugin = ::LoadLibraryW(Wide(library / "KyPlugin.so").c_str());
  ASSERT_NE(plugin, nullptr);
  MObjPtr<CSpecification> spc;
  spc.Attach(new CSpecification());
  spc->Initialize();
  SpcSelection selection;
  CSpcDlgReactor* reactor = CreateSpcDlgReactor();
  PartListRowKeys::Set(1, u"row-a");
  EXPECT_EQ(OpenSpecificationEditor(spc, &selection, reactor, plugin), 0);
  EXPECT_EQ(spc->GetRecordCount(), 1);
  EXPECT_FALSE(PartListRowKeys::Contains(1)) << "the editor run ended";
  EXPECT_EQ(fs::current_path(), current);
  const HMODULE tabulon = ::GetModuleHandleW(u"Tabulon.dll");
  ASSERT_NE(tabulon, nullptr);
  EXPECT_EQ(FileOf(tabulon), Wide(fs::canonical(library / "Tabulon.so")));

  // Left otherwise: -2 and nothing added.
  selection.nEditFlag = 1;
  EXPECT_EQ(OpenSpecificationEditor(spc, &selection, reactor, nullptr), -2);
  EXPECT_EQ(spc->GetRecordCount(), 1);
  reactor->release();

  fs::current_path(before);
  ::FreeLibrary(tabulon);
  ::FreeLibrary(plugin);
  fs::remove_all(root);
}

// Ends the child process: its failures go to its error stream, which the test shows when the
// child does not exit with 0.
[[noreturn]] void ExitWithTheFailures() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result->GetTestPartResult(i);
    if (part.failed())
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                   part.message());
  }
  std::exit(result->Failed() ? 1 : 0);
}

TEST_F(FrameTest, TheEditorIsFoundBesideTheModuleAndNeverInTheCurrentFolder) {
  EXPECT_EXIT(
      {
        FindTheEditorBesideTheModule();
        ExitWithTheFailures();
      },
      ::testing::ExitedWithCode(0), "");
}

// Looking the plug-in up by its bare name, after switching to the given module's folder, would
// load whatever library of that name the current folder or the search path holds into the host.
// The binders live in the library they would look for, so they call its exports directly.
TEST_F(FrameTest, TheStyleBindersLoadNoLibraryNotEvenOnePlantedInTheCurrentFolder) {
  const fs::path root = fs::temp_directory_path() / ("tabulon-style-binder-" + std::to_string(::getpid()));
  const fs::path current = root / "current";
  fs::create_directories(current);
  fs::copy_file(fs::path(KY_BIN_DIR) / "TabulonEditorFixture.so", current / "Tabulon.so"); // planted
  const fs::path before = fs::current_path();
  fs::current_path(current);
  kywin::ClearMessageBoxLog();
  ASSERT_EQ(::GetModuleHandleW(u"Tabulon.dll"), nullptr);

  {
    MObjPtr<ISpecificationStyle> made;
    made.Attach(CreateSpcStyle());
    made->InitForDocumentType(SPC_DOC_GROUP_A);
    made->SetName(u"Mine");
    ASSERT_TRUE(SaveStyleToStorage(u"Mine", made));
  }
  // No module (every caller but the settings dialog) and this library's own module (the dialog,
  // whose folder holds the plug-in library).
  for (HINSTANCE module : {static_cast<HINSTANCE>(nullptr), gTabulonModule}) {
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CallCreateSpcStyle(module));
    ASSERT_TRUE(style);
    style.Attach(CallLoadStyle(u"Mine", module));
    ASSERT_TRUE(style);
    EXPECT_EQ(std::u16string(style->GetName()), u"Mine");
    EXPECT_EQ(style->GetDocumentType(), SPC_DOC_GROUP_A);
  }
  EXPECT_EQ(::GetModuleHandleW(u"Tabulon.dll"), nullptr) << "nothing loaded";
  EXPECT_TRUE(kywin::MessageBoxLog().empty());
  EXPECT_EQ(fs::current_path(), current);

  fs::current_path(before);
  fs::remove_all(root);
}

TEST_F(FrameTest, TheReactorAnswersNegativeWithNothingToWorkOn) {
  CSpcDlgReactor* reactor = CreateSpcDlgReactor();
  ASSERT_NE(reactor, nullptr);
  // Nobody picks a leader.
  KYRVariant picked;
  EXPECT_EQ(reactor->PickLeader(nullptr, -1, picked, 0), -1);
  EXPECT_TRUE(picked.IsEmpty());
  EXPECT_EQ(reactor->FindInDrawing(nullptr, nullptr), -1);
  EXPECT_EQ(reactor->Refresh(nullptr), -1);
  EXPECT_EQ(reactor->PickStandardParts(nullptr, nullptr), -1);
  // The base answers -1 to every request.
  ISpcDlgReactor* base = reactor;
  EXPECT_EQ(base->Request2(), -1);
  EXPECT_EQ(base->Request3(), -1);
  EXPECT_EQ(base->Request5(), -1);
  EXPECT_EQ(base->Request7(), -1);
  EXPECT_EQ(base->Request9(), -1);
  EXPECT_EQ(reactor->release(), 0);
}

} // namespace
