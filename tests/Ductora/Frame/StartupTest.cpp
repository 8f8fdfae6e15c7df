// The pipe plug-in loaded as the host loads it: the entry routine's texts, what KYRInit
// registers and in which order on each kind of host, what it skips without the parser,
// that KYRUnInit leaves no event sink behind (also after two start-ups), that the
// resource module comes back, the exports by ordinal, the route class's display name
// in two languages, and the entry points that are not built yet.

#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrMemTesting.h>
#include <kyrparserHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using InitProc = void (*)();

const std::string kToken = "module:Ductora";

std::vector<std::string> ExpectedStartup(bool draftingHost) {
  std::vector<std::string> calls = {
      "IKyContext::getGraphics()",
      "IKyContext::getHostKind()",
      "IKyContext::getHostType()",
      "RegisterStdFunction2(ptr, \"ExecuteCreatePipeDialog\")",
      "RegisterStdFunction2(ptr, \"ResetPipePathEnd\")",
      "RegisterStdFunction2(ptr, \"GetPipeEnd\")",
      "RegisterStdFunction2(ptr, \"ChooseICEquipmentKit\")",
  };
  if (draftingHost) {
    calls.push_back("RegisterStdFunction2(ptr, \"UpdatePipeDraw\")");
    calls.push_back("RegisterStdFunction2(ptr, \"MovePipePathPoint\")");
  }
  const std::vector<std::string> rest = {
      "IKyContext::addEventsSink(ptr, 0x0, " + kToken + ")", // the display settings' reactor
      "IKyContext::addEventsSink(ptr, 0x0, " + kToken + ")", // the 3D pipe command
      "IKyContext::addCommand(\"inshnode\", 0x0)",
      "IKyObjManager::registerClass({00000001-0015-AAAA-AAAA-050B00000000}, ptr, \"Route\", 62, \"RouteEntity\", 0x0)",
      "IKyContext::addCommand(\"route\", 0x0)",
      "IKyContext::addCommand(\"testStartPL\", 0x1000000)",
      "IKyContext::addCommand(\"ImportPDMStubes\", 0x0)",
      "IKyObjManager::registerClass({00000002-0015-AAAA-AAAA-050B00000000}, ptr, null, -1, null, 0x0)",
      "RegisterStdFunction2(ptr, \"URP_ChangeParametersEx\")",
      "RegisterStdFunction2(ptr, \"URP_MakeParameters\")",
      "RegisterStdFunction2(ptr, \"URP_IsExternalCone\")",
      "RegisterStdFunction2(ptr, \"URP_ModifyRoute\")",
      "IKyContext::addEventsSink(ptr, 0x0, " + kToken + ")", // the route events sink
  };
  calls.insert(calls.end(), rest.begin(), rest.end());
  return calls;
}

std::vector<std::string> TakeCalls() {
  std::vector<std::string> calls;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    calls.push_back(kytyp::FormatHostCall(call));
  return calls;
}

std::vector<std::string> Without(std::vector<std::string> calls, const std::string& prefix) {
  calls.erase(std::remove_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(prefix); }),
              calls.end());
  return calls;
}

long Count(const std::vector<std::string>& calls, const std::string& prefix) {
  return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(prefix); });
}

class Startup : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kyrparser::Reset();
    ForgetTheLastHost();
  }
  void TearDown() override {
    Unload();
    kytyp::ResetHost();
    kyrparser::Reset();
    kywin::ResetAll();
  }

  void Load() {
    module = LoadLibraryA(KY_BIN_DIR "/Ductora.so");
    ASSERT_NE(module, nullptr);
    init = reinterpret_cast<InitProc>(GetProcAddress(module, "KYRInit"));
    uninit = reinterpret_cast<InitProc>(GetProcAddress(module, "KYRUnInit"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(uninit, nullptr);
  }
  void Unload() {
    if (module) {
      // As the host does: tear-down first, then it forgets what lies in the module.
      uninit();
      kytyp::ForgetModule(module);
      kyrparser::ForgetModule(module);
      FreeLibrary(module);
      module = nullptr;
    }
  }
  // The library stays mapped after FreeLibrary (its unique C++ symbols keep it), so what an
  // earlier case's start-up read from its host, the host kind and type, would still be in the
  // module's globals: a start-up and tear-down on a host of kind 0 and type 0 puts them back
  // as a fresh load has them, and the host's and the parser's records are then emptied.
  void ForgetTheLastHost() {
    kytyp::SetHostKind(0);
    kytyp::SetHostType(0);
    Load();
    init();
    Unload();
    kytyp::ResetHost();
    kyrparser::Reset();
    kywin::ClearDebugOutput();
  }
  void LoadAndInit() {
    Load();
    kytyp::ClearHostCalls();
    init();
  }

  HMODULE module = nullptr;
  InitProc init = nullptr;
  InitProc uninit = nullptr;
};

TEST_F(Startup, EntryRoutineAnnouncesAttachAndDetach) {
  Load();
  EXPECT_EQ(kywin::TakeDebugOutput(), std::vector<std::u16string>{u"DUCTORA.DLL process attach\n"});
  FreeLibrary(module);
  module = nullptr;
  EXPECT_EQ(kywin::TakeDebugOutput(), std::vector<std::u16string>{u"DUCTORA.DLL process detach\n"});
}

struct HostCase {
  int kind;
  int type;
  bool drafting; // gets the two further script functions
};

class StartupOnHost : public Startup, public ::testing::WithParamInterface<HostCase> {};

TEST_P(StartupOnHost, RegistersEverythingInOrder) {
  kytyp::SetHostKind(GetParam().kind);
  kytyp::SetHostType(GetParam().type);
  LoadAndInit();
  EXPECT_EQ(TakeCalls(), ExpectedStartup(GetParam().drafting));

  std::vector<std::u16string> names;
  for (const kyrparser::Registration& r : kyrparser::Functions())
    names.push_back(r.name);
  const bool hasUpdate = std::find(names.begin(), names.end(), u"UpdatePipeDraw") != names.end();
  const bool hasMove = std::find(names.begin(), names.end(), u"MovePipePathPoint") != names.end();
  EXPECT_EQ(hasUpdate, GetParam().drafting);
  EXPECT_EQ(hasMove, GetParam().drafting);
  EXPECT_EQ(names.size(), GetParam().drafting ? 10u : 8u);

  EXPECT_EQ(kytyp::EventSinks().size(), 3u);
  ASSERT_EQ(kytyp::Commands().size(), 4u);
  EXPECT_EQ(kytyp::Commands()[1].name, u"route");
  EXPECT_EQ(kytyp::Commands()[2].flags, 0x1000000u);

  uninit();
  EXPECT_TRUE(kytyp::EventSinks().empty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, StartupOnHost,
                         ::testing::Values(HostCase{1, 0x1000, true}, HostCase{1, 0x4000, true},
                                           HostCase{1, 8192, false}, HostCase{2, 0x1000, false},
                                           HostCase{16, 8192, false}, HostCase{0, 0x4000, false}));

TEST_F(Startup, TearDownUnregistersTheSinksInOrder) {
  LoadAndInit();
  kytyp::ClearHostCalls();
  uninit();
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{
                             "IKyContext::removeEventsSink(ptr, 0x0)",
                             "IKyContext::removeEventsSink(ptr, 0x0)",
                             "IKyContext::removeEventsSink(ptr, 0x0)",
                         }));
  EXPECT_TRUE(kytyp::EventSinks().empty());
  // Commands and classes stay with the host.
  EXPECT_EQ(kytyp::Commands().size(), 4u);
  EXPECT_EQ(kytyp::Classes().size(), 2u);
}

// A second start-up registers everything that is not an object of its own again, the
// reactor and the 3D pipe command's sink included; the host keeps one registration per
// sink, so each sink hears an event once, and the one tear-down removes them all. The
// route event sink is registered only with the object that start-up creates.
TEST_F(Startup, SecondStartUpRegistersTheSinksAgainAndEachHearsAnEventOnce) {
  LoadAndInit();
  const std::vector<std::string> first = TakeCalls();
  init();
  const std::vector<std::string> second = TakeCalls();
  EXPECT_EQ(Count(first, "IKyContext::addEventsSink"), 3);
  std::vector<std::string> again = first;
  again.pop_back(); // the route event sink, created once
  EXPECT_EQ(second, again);
  EXPECT_EQ(kytyp::EventSinks().size(), 3u);
  EXPECT_EQ(kytyp::RaiseHostCommand(u"regen", 0).size(), 3u);

  uninit();
  EXPECT_EQ(Count(TakeCalls(), "IKyContext::removeEventsSink"), 3);
  EXPECT_TRUE(kytyp::EventSinks().empty());

  // And the cycle works again after a tear-down.
  init();
  EXPECT_EQ(Count(TakeCalls(), "IKyContext::addEventsSink"), 3);
  uninit();
  EXPECT_TRUE(kytyp::EventSinks().empty());
}

// Tear-down removes the two sinks that start-up always registers, whether or not they
// are registered; the host answers the removal of an unknown sink with nothing done.
TEST_F(Startup, TearDownWithoutStartUpIsHarmless) {
  Load();
  kytyp::ClearHostCalls();
  uninit();
  uninit();
  const std::vector<std::string> removal = {"IKyContext::removeEventsSink(ptr, 0x0)",
                                            "IKyContext::removeEventsSink(ptr, 0x0)"};
  std::vector<std::string> twice = removal;
  twice.insert(twice.end(), removal.begin(), removal.end());
  EXPECT_EQ(TakeCalls(), twice);
  EXPECT_TRUE(kytyp::EventSinks().empty());
}

TEST_F(Startup, WithoutTheParserEverythingElseIsRegistered) {
  kywin::SetModuleAbsent(u"kyrparser", true);
  kytyp::SetHostKind(1);
  kytyp::SetHostType(0x1000);
  LoadAndInit();
  EXPECT_EQ(TakeCalls(), Without(ExpectedStartup(true), "RegisterStdFunction2"));
  EXPECT_TRUE(kyrparser::Functions().empty());
  EXPECT_EQ(kytyp::EventSinks().size(), 3u);
  EXPECT_EQ(kytyp::Commands().size(), 4u);
  EXPECT_EQ(kytyp::Classes().size(), 2u);
}

TEST_F(Startup, WithoutHostServicesOnlyTheirStepsAreSkipped) {
  kytyp::SetServiceAbsent(kytyp::Service::Context, true);
  kytyp::SetServiceAbsent(kytyp::Service::ObjManager, true);
  LoadAndInit();
  // Host kind unknown: the four script functions of every host, then the route ones.
  EXPECT_EQ(kyrparser::Functions().size(), 8u);
  EXPECT_TRUE(kytyp::EventSinks().empty());
  uninit();
}

TEST_F(Startup, EntryPointsRestoreTheResourceModule) {
  Load();
  const HINSTANCE outside = reinterpret_cast<HINSTANCE>(GetModuleHandleW(nullptr));
  kywin::SetResourceModule(outside);
  init();
  EXPECT_EQ(kywin::GetResourceModule(), outside);
  uninit();
  EXPECT_EQ(kywin::GetResourceModule(), outside);
}

TEST_F(Startup, ExportsByOrdinal) {
  Load();
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(2)), reinterpret_cast<FARPROC>(init));
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(3)), reinterpret_cast<FARPROC>(uninit));
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), GetProcAddress(module, "CreateIExDataManager"));
}

TEST_F(Startup, RouteClassTakesItsNameInTheUsersLanguage) {
  struct Case {
    LANGID language;
    std::u16string name;
  };
  for (const Case& c : {Case{1033, u"Route"}, Case{1049, u"Трасса"}, Case{3082, u"Route"}}) {
    SCOPED_TRACE(c.language);
    kytyp::ResetHost();
    kywin::SetUILanguage(c.language);
    if (!module)
      Load();
    init();
    const auto classes = kytyp::Classes();
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].displayName, c.name);
    EXPECT_EQ(classes[0].typeName, u"RouteEntity");
    EXPECT_EQ(classes[0].flags, 62);
    EXPECT_FALSE(classes[1].displayName.has_value());
    EXPECT_FALSE(classes[1].typeName.has_value());
    EXPECT_EQ(classes[1].flags, -1);
    uninit();
  }
}

TEST_F(Startup, TearDownFreesWhatStartUpMade) {
  Load();
  const uint64_t before = kycore::MemRequestCount();
  init();
  EXPECT_FALSE(kycore::MemLiveBlocks(before).empty()); // the catalogue, the caches, the reactor
  uninit();
  EXPECT_TRUE(kycore::MemLiveBlocks(before).empty());
}

// Out of memory from the n-th tracked request of start-up on: what could not be made
// stays empty, and tear-down frees only what exists.
TEST_F(Startup, TearDownAfterAPartialStartUpFreesOnlyWhatExists) {
  Load();
  for (uint64_t n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    kytyp::ResetHost();
    const uint64_t before = kycore::MemRequestCount();
    kycore::MemFailFromRequest(n);
    init();
    kycore::MemFailFromRequest(0);
    EXPECT_EQ(kytyp::Commands().size(), 4u);
    uninit();
    EXPECT_TRUE(kycore::MemLiveBlocks(before).empty());
    EXPECT_TRUE(kytyp::EventSinks().empty());
  }
  kycore::MemResetRecords();
}

TEST_F(Startup, EntryPointsNotBuiltYetAnswerNotImplemented) {
  // The 2D drafting host, where all six pipe script functions are registered.
  kytyp::SetHostKind(1);
  kytyp::SetHostType(0x1000);
  LoadAndInit();
  kywin::ClearDebugOutput();

  KYRVariant argument;
  // "inshnode" runs: without a document its undo group cannot begin, and nothing else happens.
  EXPECT_EQ(kytyp::RunCommand(u"inshnode", argument), S_OK);
  auto lines = kywin::TakeDebugOutput();
  for (const std::u16string& line : lines)
    EXPECT_EQ(line.find(u"is not implemented yet"), std::u16string::npos);
  // The route commands run a routing command (without a document and without the catalogue's
  // folders it ends after trying to read its catalogue); the import is cancelled in its file
  // dialog.
  for (const char16_t* command : {u"route", u"testStartPL"}) {
    kytyp::ClearHostCalls();
    EXPECT_EQ(kytyp::RunCommand(command, argument), S_OK);
    const std::vector<kytyp::HostCall> calls = kytyp::HostCalls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const kytyp::HostCall& c) {
      return c.call == "IKyBrowser::openPath";
    })) << "a routing command ran";
    kywin::ClearDebugOutput();
  }
  EXPECT_EQ(kytyp::RunCommand(u"ImportPDMStubes", argument), S_OK);
  EXPECT_TRUE(kywin::TakeDebugOutput().empty());

  for (const kyrparser::Registration& r : kyrparser::Functions()) {
    SCOPED_TRACE(std::string(r.name.begin(), r.name.end()));
    // The pipe script functions have nothing to do without an object; the route ones refuse
    // it (-1), "URP_IsExternalCone" answers 0 without its argument.
    const bool route = r.name.rfind(u"URP_", 0) == 0 && r.name != u"URP_IsExternalCone";
    const int expected = route ? -1 : 0;
    EXPECT_EQ(kyrparser::CallFunction(r.name, 0, nullptr, kyrWorkID()), expected);
  }
  kywin::ClearDebugOutput();

  // Both route classes are built: the route entity's and the pipeline commander's factories
  // each make one.
  ASSERT_EQ(kytyp::Classes().size(), 2u);
  for (const kytyp::ClassInfo& c : kytyp::Classes()) {
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(c.factory(&object), S_OK);
    ASSERT_NE(object, nullptr);
    object->Release();
  }
}

} // namespace
