// The editor call finds the plug-in library only in the process or beside the module it is
// given, loads it by its full path, and never changes the current folder: a library of the same
// name planted in the current folder is never loaded.

#include "Frame/SpcEditorBridge.h"
#include "Specification/Specification.h"

#include "FrameTestSupport.h"

#include <KyrPtr.h>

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

TEST_F(FrameTest, TheEditorIsFoundBesideTheModuleAndNeverInTheCurrentFolder) {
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
