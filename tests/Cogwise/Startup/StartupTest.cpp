// The gear plug-in loaded as the host loads it: the entry routine's texts, what KYRInit
// registers and in which order, what it skips when a host service is missing, the
// class factories, and the string table.

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrGeometry.h>
#include <kycalculator.h>
#include <kyrparserHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using InitProc = void (*)();

const std::vector<std::string> kParserFunctions = {
    "RegisterStdFunction2(ptr, \"KYRSpurGearDlg\")",
    "RegisterStdFunction2(ptr, \"KYRBevelGearDlg\")",
};
const std::vector<std::string> kClassesAndRegistry = {
    "IKyObjManager::registerClass({00000004-000A-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)",
    "IKyObjManager::registerClass({00000006-000A-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)",
    "IKyObjManager::registerClass({00000007-000A-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)",
    "IKyObjManager::registerClass({00000008-000A-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)",
    "IKyObjManager::registerClass({00000009-000A-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)",
    "IKyObjManager::createObject({00000005-000A-AAAA-AAAA-050B00000000}, 0x0)",
    "IKyCalculatorRegistry::registerCalculator(\"Bevel gear transmissions analysis\", \"One-stage bevel gear "
    "transmission strength analysis\", 0x49850EA56175CFFD, {00000006-000A-AAAA-AAAA-050B00000000})",
    "IKyCalculatorRegistry::registerCalculator(\"Bevel gear transmissions analysis\", \"One-stage bevel gear "
    "transmission geometric analysis\", 0x4B63948888925199, {00000007-000A-AAAA-AAAA-050B00000000})",
    "IKyCalculatorRegistry::registerCalculator(null, null, 0x44F3F69FF83E4F54, {00000008-000A-AAAA-AAAA-050B00000000})",
    "IKyCalculatorRegistry::registerCalculator(null, null, 0x52DDAFC1E7D12E47, {00000009-000A-AAAA-AAAA-050B00000000})",
};
const std::vector<std::string> kParserConstant = {
    "CreateIParser(ptr)",
    "IKyParser::defineConstant(\"KYRCLC_UNDEFINED\", -7777777)",
};

std::vector<std::string> Join(std::initializer_list<const std::vector<std::string>*> parts) {
  std::vector<std::string> all;
  for (const auto* part : parts)
    all.insert(all.end(), part->begin(), part->end());
  return all;
}

std::vector<std::string> TakeCalls() {
  std::vector<std::string> calls;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    calls.push_back(kytyp::FormatHostCall(call));
  return calls;
}

class Startup : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kyrparser::Reset();
  }
  // Each case lets the plug-in go as the host does, KYRUnInit before FreeLibrary. The loader may
  // keep the library (and its state) after FreeLibrary once a dialog ran: the MFC layer's per-thread
  // state pins that layer, which binds names in the plug-in. Dropped without KYRUnInit, the tool-bar pictures a dialog
  // built would outlive the case, and the next case would find the plug-in holding pictures that the platform's reset
  // destroyed.
  void TearDown() override {
    if (module) {
      if (const auto uninit = reinterpret_cast<InitProc>(GetProcAddress(module, "KYRUnInit")))
        uninit();
      FreeLibrary(module);
      module = nullptr;
    }
    kytyp::ResetHost();
    kyrparser::Reset();
    kywin::ResetAll();
  }

  // Loads the plug-in (its entry routine runs) and calls KYRInit.
  void LoadAndInit() {
    module = LoadLibraryA(KY_BIN_DIR "/Cogwise.so");
    ASSERT_NE(module, nullptr);
    auto init = reinterpret_cast<InitProc>(GetProcAddress(module, "KYRInit"));
    ASSERT_NE(init, nullptr);
    init();
  }
  std::u16string String(UINT id) {
    WCHAR buffer[256] = {};
    LoadStringW(module, id, buffer, 256);
    return buffer;
  }

  HMODULE module = nullptr;
};

TEST_F(Startup, EntryRoutineAnnouncesAttachAndDetach) {
  LoadAndInit();
  EXPECT_EQ(kywin::TakeDebugOutput(), std::vector<std::u16string>{u"COGWISE.DLL process attach\n"});
  FreeLibrary(module);
  module = nullptr;
  EXPECT_EQ(kywin::TakeDebugOutput(), std::vector<std::u16string>{u"COGWISE.DLL process detach\n"});
}

TEST_F(Startup, RegistersEverythingInOrder) {
  LoadAndInit();
  EXPECT_EQ(TakeCalls(), Join({&kParserFunctions, &kClassesAndRegistry, &kParserConstant}));

  const auto functions = kyrparser::Functions();
  ASSERT_EQ(functions.size(), 2u);
  EXPECT_EQ(functions[0].name, u"KYRSpurGearDlg");
  EXPECT_EQ(functions[1].name, u"KYRBevelGearDlg");
  EXPECT_EQ(kyrparser::Constant(u"KYRCLC_UNDEFINED"), -7777777.0);

  const auto entries = kytyp::CalculatorEntries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].group, u"Bevel gear transmissions analysis");
  EXPECT_EQ(entries[1].name, u"One-stage bevel gear transmission geometric analysis");
  EXPECT_FALSE(entries[2].group.has_value());
  EXPECT_FALSE(entries[3].name.has_value());
  EXPECT_EQ(entries[3].kind, 0x52DDAFC1E7D12E47ull);

  for (const kytyp::ClassInfo& c : kytyp::Classes()) {
    EXPECT_EQ(c.flags, -1);
    EXPECT_FALSE(c.displayName.has_value());
    EXPECT_FALSE(c.typeName.has_value());
  }
}

TEST_F(Startup, WithoutTheParserThereAreNoScriptFunctionsAndNoConstant) {
  kywin::SetModuleAbsent(u"kyrparser", true);
  LoadAndInit();
  EXPECT_EQ(TakeCalls(), kClassesAndRegistry);
  EXPECT_TRUE(kyrparser::Functions().empty());
  EXPECT_FALSE(kyrparser::Constant(u"KYRCLC_UNDEFINED").has_value());
  EXPECT_EQ(kytyp::Classes().size(), 5u);
  EXPECT_EQ(kytyp::CalculatorEntries().size(), 4u);
}

TEST_F(Startup, WithoutTheObjectManagerOnlyTheParserIsServed) {
  kytyp::SetServiceAbsent(kytyp::Service::ObjManager, true);
  LoadAndInit();
  EXPECT_EQ(TakeCalls(), Join({&kParserFunctions, &kParserConstant}));
  EXPECT_TRUE(kytyp::Classes().empty());
}

TEST_F(Startup, UnInitLeavesTheRegistrationsAndInitRegistersAgain) {
  LoadAndInit();
  TakeCalls();
  auto uninit = reinterpret_cast<InitProc>(GetProcAddress(module, "KYRUnInit"));
  ASSERT_NE(uninit, nullptr);
  uninit();
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(kytyp::Classes().size(), 5u);
  EXPECT_EQ(kyrparser::Functions().size(), 2u);

  reinterpret_cast<InitProc>(GetProcAddress(module, "KYRInit"))();
  EXPECT_EQ(TakeCalls(), Join({&kParserFunctions, &kClassesAndRegistry, &kParserConstant}));
  EXPECT_EQ(kytyp::Classes().size(), 5u);
}

// The tool-bar pictures that every gear dialog shares live in the host's image-list table, not
// in the plug-in: left there when the plug-in goes, they would be leaked, once per load.
TEST_F(Startup, UnloadingFreesTheToolBarPicturesTheDialogsShared) {
  LoadAndInit();
  const int lists = kywin::Live().imageLists;
  const auto functions = kyrparser::Functions();
  ASSERT_EQ(functions.size(), 2u);
  std::vector<EntityParam> args(8);
  for (EntityParam& arg : args)
    arg.SetDouble(1);
  for (int run = 0; run < 2; ++run) {
    const kywin::UiParse cancel = kywin::ParseUi("click 215/2");
    ASSERT_TRUE(cancel.action) << cancel.error;
    kywin::QueueUi(*cancel.action);
    EXPECT_EQ(functions[0].callback(8, args.data(), kyrWorkID(), nullptr), IDCANCEL);
    EXPECT_EQ(kywin::Live().imageLists, lists + 1); // kept for the next dialog
  }
  reinterpret_cast<InitProc>(GetProcAddress(module, "KYRUnInit"))();
  FreeLibrary(module);
  module = nullptr;
  EXPECT_EQ(kywin::Live().imageLists, lists);
}

TEST_F(Startup, FactoriesMakeTheMaterialManagerAndTheCalculators) {
  LoadAndInit();
  IKyObject* object = nullptr;
  const CLSID manager = {0x00000004, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
  ASSERT_EQ(gpKyObjManager->createObject(&object, manager, 0), S_OK);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->getClassId(), manager);
  EXPECT_EQ(object->Release(), 0u);
  for (DWORD n = 6; n <= 9; ++n) {
    const CLSID calc = {n, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
    object = nullptr;
    EXPECT_EQ(gpKyObjManager->createObject(&object, calc, 0), S_OK) << n;
    ASSERT_NE(object, nullptr) << n;
    EXPECT_EQ(object->getClassId(), calc);
    EXPECT_EQ(object->Release(), 0u);
  }
}

// The calculators open the results browser through the entry the start-up installs; after
// KYRUnInit a calculator the host still holds gets a failure instead of a dialog of the
// unloaded plug-in, and KYRInit installs the browser again.
TEST_F(Startup, TheResultsBrowserComesWithInitAndGoesWithUnInit) {
  LoadAndInit();
  const CLSID spurDesign = {0x00000008, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
  IKyObject* object = nullptr;
  ASSERT_EQ(gpKyObjManager->createObject(&object, spurDesign, 0), S_OK);
  ASSERT_NE(object, nullptr);
  IKyGearCalculator* calc = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IKyGearCalculator, reinterpret_cast<void**>(&calc)), S_OK);
  object->Release();
  ASSERT_EQ(calc->calculate(0), S_OK);
  const auto init = reinterpret_cast<InitProc>(GetProcAddress(module, "KYRInit"));
  const auto uninit = reinterpret_cast<InitProc>(GetProcAddress(module, "KYRUnInit"));
  ASSERT_NE(uninit, nullptr);
  struct Case {
    const char* state;
    InitProc step;
    int result;
    size_t leftover; // queued clicks no dialog took
  };
  const Case cases[] = {
      {"after KYRInit", nullptr, 0, 0}, {"after KYRUnInit", uninit, E_FAIL, 1}, {"after KYRInit again", init, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    if (c.step)
      c.step();
    const kywin::UiParse ok = kywin::ParseUi("click 105/1");
    ASSERT_TRUE(ok.action) << ok.error;
    kywin::QueueUi(*ok.action);
    EXPECT_EQ(calc->showResults(nullptr), c.result);
    EXPECT_EQ(kywin::TakeLeftoverUi().size(), c.leftover);
  }
  calc->Release();
}

TEST_F(Startup, StringTable) {
  LoadAndInit();
  EXPECT_EQ(String(1), u"Analysis");
  EXPECT_EQ(String(45073), u"Error");
  EXPECT_EQ(String(45645), u"Analysis was created in new version and can not be read.");
  kywin::SetUILanguage(1049); // no Russian texts yet: English
  EXPECT_EQ(String(45073), u"Error");
}

} // namespace
