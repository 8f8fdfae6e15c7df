// The stand-in host's services behind the manager globals, driven in-process as a plug-in's
// unit test drives them: what each answers, what it keeps, what it records, and how the
// user's queued answers reach message boxes and input monitors. Also the script parser
// and the 3D bridge's flag.

#include <KYR4I.h>
#include <KyEntity.h>
#include <KyManagers.h>
#include <KySetStorage.h>
#include <KyTextBuilder.h>
#include <KyTypHost.h>
#include <KyrGeometry.h>
#include <kyrparserHost.h>
#include <kywin/testing.h>

#include "KyStringText.h"

#include <gtest/gtest.h>

#include <map>

#include <climits>

#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// Fills the 16 bytes of the id with one value and leaves the sub-identifier as the constructor set
// it. Equal bytes make the text easy to predict: 0x42 reads as
// {42424242-4242-4242-4242-424242424242}, which is how the pick texts below name the same ids.
kyrWorkID FilledId(BYTE fill) {
  kyrWorkID id;
  std::memset(&id.id, fill, sizeof(id.id));
  return id;
}

// Takes the host's call record as text lines. Taking empties the record, so a second use in the
// same test sees the calls made since the first.
std::vector<std::string> ServiceCalls() {
  std::vector<std::string> lines;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    lines.push_back(kytyp::FormatHostCall(call));
  return lines;
}

class HostServices : public ::testing::Test {
protected:
  // The windows layer, the host and the parser are state of the whole process, so they are reset
  // on both sides of a test. A queued answer or registered sink left over from one test would
  // otherwise reach the next.
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kyrparser::Reset();
  }
  void TearDown() override {
    kytyp::ResetHost();
    kyrparser::Reset();
    kywin::ResetAll();
  }
};

// ---- Globals and the application ----

TEST_F(HostServices, EveryGlobalIsSetAndAnAbsentServiceLeavesItNull) {
  struct Case {
    kytyp::Service service;
    void* const* global;
  } cases[] = {
      {kytyp::Service::Context, reinterpret_cast<void* const*>(&gpKyContext)},
      {kytyp::Service::ObjManager, reinterpret_cast<void* const*>(&gpKyObjManager)},
      {kytyp::Service::DocManager, reinterpret_cast<void* const*>(&gpKyDocManager)},
      {kytyp::Service::DefParamManager, reinterpret_cast<void* const*>(&gpKyDefParamManager)},
      {kytyp::Service::NativeGate, reinterpret_cast<void* const*>(&gpKyNativeGate)},
      {kytyp::Service::Browser, reinterpret_cast<void* const*>(&gpKyBrowser)},
      {kytyp::Service::Server3d, reinterpret_cast<void* const*>(&gp3dServer)},
      {kytyp::Service::TransManager, reinterpret_cast<void* const*>(&gpKyTransManager)},
      {kytyp::Service::StyleManager, reinterpret_cast<void* const*>(&gpKyStyleManager)},
      {kytyp::Service::FormatManager, reinterpret_cast<void* const*>(&gpKyFormatManager)},
      {kytyp::Service::Notificator, reinterpret_cast<void* const*>(&gpKyNotificator)},
      {kytyp::Service::Site3d, reinterpret_cast<void* const*>(&gp3dSite)},
  };
  // The global is read again through its address after every change, which is why the table stores
  // addresses and not the pointers themselves. Each round puts the service back, so the checks
  // after the loop find the context in place.
  for (const Case& c : cases) {
    EXPECT_NE(*c.global, nullptr);
    kytyp::SetServiceAbsent(c.service, true);
    EXPECT_EQ(*c.global, nullptr);
    kytyp::SetServiceAbsent(c.service, false);
    EXPECT_NE(*c.global, nullptr);
  }
  EXPECT_EQ(gpFbvGate, nullptr) << "the stand-in host has no product data gateway";
  // A manager is not counted: the globals stay valid whatever callers release.
  gpKyContext->AddRef();
  // Release answers 1 straight after an AddRef, so the returned number is no running count and
  // callers must not take it as a sign of the object's lifetime.
  EXPECT_EQ(gpKyContext->Release(), 1u);
  void* same = nullptr;
  EXPECT_EQ(gpKyContext->QueryInterface(IID_IKyContext, &same), S_OK);
  EXPECT_EQ(same, gpKyContext);
  EXPECT_EQ(gpKyContext->QueryInterface(IID_IKyDocManager, &same), E_NOINTERFACE);
}

TEST_F(HostServices, ContextAnswersTheHostSetUp) {
  // The first three answers are the defaults after a reset; the same three getters are asked again
  // after the setters. Calls to the kytyp setters do not show in the record compared at the end,
  // which lists the ten interface calls in their order.
  EXPECT_EQ(gpKyContext->getHostKind(), 1);
  EXPECT_EQ(gpKyContext->getHostType(), 8192);
  EXPECT_EQ(*gpKyContext->getHostFlags(), 0u);
  kytyp::SetHostKind(16);
  kytyp::SetHostType(0x4000);
  kytyp::SetHostFlags(0x400000);
  kytyp::SetFolderPath(41, u"/data/styles");
  EXPECT_EQ(gpKyContext->getHostKind(), 16);
  EXPECT_EQ(gpKyContext->getHostType(), 0x4000);
  EXPECT_EQ(*gpKyContext->getHostFlags(), 0x400000u);
  EXPECT_EQ(Text(gpKyContext->getFolderPath(41)), u"/data/styles");
  // Folder 42 was not set: the answer is an empty text, not a failure.
  EXPECT_EQ(Text(gpKyContext->getFolderPath(42)), u"");
  // The main window has to be a real window of the windows layer, and asking again must give the
  // same one, because message boxes take it as their owner.
  const HWND window = gpKyContext->getMainWindow();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(gpKyContext->getMainWindow(), window);
  EXPECT_EQ(ServiceCalls(), (std::vector<std::string>{"IKyContext::getHostKind()", "IKyContext::getHostType()",
                                                      "IKyContext::getHostFlags()", "IKyContext::getHostKind()",
                                                      "IKyContext::getHostType()", "IKyContext::getHostFlags()",
                                                      "IKyContext::getFolderPath(41)", "IKyContext::getFolderPath(42)",
                                                      "IKyContext::getMainWindow()", "IKyContext::getMainWindow()"}));
}

TEST_F(HostServices, MessagesGoThroughTheWindowsLayersAnswerQueue) {
  // One answer is queued for three questions. The first takes IDNO; the others find the queue
  // empty and fall back to the default button, which is Yes for a plain MB_YESNO and Cancel where
  // MB_DEFBUTTON2 picks the second button.
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  EXPECT_EQ(gpKyContext->askMessageBox(MB_YESNO | MB_ICONQUESTION, u"Build?"), IDNO);
  EXPECT_EQ(gpKyContext->askMessageBox(MB_YESNO | MB_ICONQUESTION, u"Again?"), IDYES) << "no answer: the default";
  EXPECT_EQ(gpKyContext->showMessageBox(u"Careful", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  EXPECT_EQ(gpKyContext->showMessage(u"Broken", 2), S_OK);
  EXPECT_EQ(gpKyContext->logMessage(u"a log line"), S_OK);
  EXPECT_EQ(gpKyNotificator->addMessage(u"first", 4, 0, nullptr, 0), 1);
  EXPECT_EQ(gpKyNotificator->addMessage(u"child", 1, 1, nullptr, 0), 2);
  const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
  // The two questions, showMessageBox and showMessage each open a box, which makes four. The log
  // line and the two notices open none and are found in the host's own messages instead.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, u"Build?");
  EXPECT_EQ(boxes[0].caption, u"kyhost");
  EXPECT_EQ(boxes[0].owner, gpKyContext->getMainWindow());
  // showMessage was given the code 2, which arrives here as a box with an OK button and the error
  // icon.
  EXPECT_EQ(boxes[3].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  const std::vector<kytyp::HostMessage> messages = kytyp::TakeHostMessages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].kind, "log");
  EXPECT_EQ(messages[2].kind, "notice");
  EXPECT_EQ(messages[2].code, 1);
  EXPECT_EQ(messages[2].text, u"child");
}

// A selected message tells its reactor, by the message's handle.
class CountingReactor final : public IKyNotifyReactor {
public:
  // The handle is noted before answering, so a selection counts even when the reactor answers
  // false.
  bool OnNotification(LONGLONG handle) override {
    handles.push_back(handle);
    return answer;
  }
  std::vector<LONGLONG> handles;
  // Changed between two selections, so that the test can tell the reactor's own answer from a
  // fixed one of the host.
  bool answer = true;
};

TEST_F(HostServices, ASelectedMessageTellsItsReactor) {
  CountingReactor reactor;
  const LONGLONG plain = gpKyNotificator->addMessage(u"plain", 0, 0, nullptr, 0);
  const LONGLONG watched = gpKyNotificator->addMessage(u"watched", 0, 0, &reactor, 0);
  // SelectNotification has three outcomes: the reactor's answer, false for a message without a
  // reactor, and no value for a handle that names no message. Callers have to tell the last two
  // apart.
  EXPECT_EQ(kytyp::SelectNotification(watched), std::optional<bool>(true));
  reactor.answer = false;
  EXPECT_EQ(kytyp::SelectNotification(watched), std::optional<bool>(false));
  EXPECT_EQ(kytyp::SelectNotification(plain), std::optional<bool>(false)) << "no reactor";
  // Handles run from 1, and two messages exist, so both watched + 1 and 0 lie outside the list.
  EXPECT_EQ(kytyp::SelectNotification(watched + 1), std::nullopt);
  EXPECT_EQ(kytyp::SelectNotification(0), std::nullopt);
  // Five selections were made but two reached the reactor: the message without one and the unknown
  // handles must not be reported to it.
  EXPECT_EQ(reactor.handles, (std::vector<LONGLONG>{watched, watched}));
}

// A cleared message list has no message to select, and numbers its messages from 1 again; what
// the host showed is still on record.
TEST_F(HostServices, AClearedMessageListStartsAgain) {
  CountingReactor reactor;
  gpKyNotificator->addMessage(u"first", 0, 0, nullptr, 0);
  const LONGLONG watched = gpKyNotificator->addMessage(u"watched", 0, 0, &reactor, 0);
  ASSERT_EQ(watched, 2);
  kytyp::ClearNotifications();
  EXPECT_EQ(kytyp::SelectNotification(watched), std::nullopt);
  // The handle 1 is given out a second time, so handles kept from before a clear may name another
  // message afterwards.
  EXPECT_EQ(gpKyNotificator->addMessage(u"again", 0, 0, nullptr, 0), 1);
  EXPECT_EQ(kytyp::SelectNotification(1), std::optional<bool>(false)) << "the new message has no reactor";
  EXPECT_TRUE(reactor.handles.empty());
  // Both messages from before the clear and the one after it are still there: clearing affects
  // what can be selected, not the log of what was shown.
  EXPECT_EQ(kytyp::TakeHostMessages().size(), 3u);
}

// ---- Commands and event sinks ----

int gHandled = 0;
std::u16string gHandledText;
// A command takes a plain function without a context pointer, so the handler leaves its count and
// the argument's text in globals. The test using them sets the count back to 0 first.
void Handler(KYRVariant* argument) {
  ++gHandled;
  gHandledText = Text(argument->ToString());
}

TEST_F(HostServices, CommandsAreCopiedAndRunByName) {
  gHandled = 0;
  {
    kyrCmd temporary(Handler, u"inshnode", 0x1000000);
    EXPECT_EQ(gpKyContext->addCommand(&temporary), S_OK);
  } // the host keeps what it needs; the object is gone
  // The second registration under the same name changes the flags from 0x1000000 to 0 and takes
  // the place of the first, so that together with "classy" two commands are listed.
  kyrCmd again(Handler, u"inshnode", 0);
  EXPECT_EQ(gpKyContext->addCommand(&again), S_OK);
  // A command without a handler may be registered; the failure comes when it is run, as E_NOTIMPL.
  // That differs from E_INVALIDARG, which answers a name nobody registered.
  kyrCmd noHandler(nullptr, u"classy", 0);
  EXPECT_EQ(gpKyContext->addCommand(&noHandler), S_OK);
  EXPECT_EQ(gpKyContext->addCommand(nullptr), E_POINTER);
  ASSERT_EQ(kytyp::Commands().size(), 2u) << "a name registered again keeps one entry";
  EXPECT_EQ(kytyp::Commands()[0].flags, 0u);
  KYRVariant argument(u"node 7");
  EXPECT_EQ(kytyp::RunCommand(u"inshnode", argument), S_OK);
  EXPECT_EQ(gHandled, 1);
  EXPECT_EQ(gHandledText, u"node 7");
  EXPECT_EQ(kytyp::RunCommand(u"classy", argument), E_NOTIMPL);
  EXPECT_EQ(kytyp::RunCommand(u"InsHNode", argument), E_INVALIDARG) << "names are exact";
}

class VettingSink : public IKyEventsSink {
public:
  // Accepted changes in the order they were reported, as key and text. A refused value must leave
  // no entry here.
  std::vector<std::pair<int, std::u16string>> changed;
  // Lets other keys pass untouched and accepts for 16022 whole numbers from 1 to 255. The result
  // is set to E_FAIL up front, so every early return refuses the value, and S_OK is written once
  // the checks are through.
  HRESULT OnParamChanging(IKyObject*, const int& key, DWORD, HRESULT* result, const KYRVariant& value) override {
    if (key != 16022)
      return S_OK;
    *result = E_FAIL;
    if (value.GetType() != KYRVT_INT)
      return E_INVALIDARG;
    // One unsigned comparison covers both ends of the range: 255 becomes 254 and passes, 256
    // becomes 255 and fails, and 0 becomes -1, which as an unsigned number is far above 254.
    if (static_cast<unsigned>(value.GetInt() - 1) > 254u)
      return E_FAIL;
    *result = S_OK;
    return S_OK;
  }
  HRESULT OnParamChanged(IKyObject*, const int& key, const KYRVariant& value) override {
    changed.emplace_back(key, Text(value.ToString()));
    return S_OK;
  }
};

// Overrides nothing, so it stands for a sink that takes the interface's default answers.
// Registered before the vetting sink, it shows that the host goes on to the next sink after a
// default answer.
class SilentSink : public IKyEventsSink {};

TEST_F(HostServices, ParametersAreVettedByTheSinksAndReportedToThem) {
  VettingSink vetting;
  SilentSink silent;
  EXPECT_EQ(gpKyContext->addEventsSink(&silent, 0, 0), S_OK);
  EXPECT_EQ(gpKyContext->addEventsSink(&vetting, 0, KyCoreGetModuleToken(0)), S_OK);
  // The second registration differs in its last argument and still counts as the same sink; the
  // list stays at two entries.
  EXPECT_EQ(gpKyContext->addEventsSink(&vetting, 0, 0), S_FALSE) << "one registration per sink";
  ASSERT_EQ(kytyp::EventSinks().size(), 2u);
  // The accepted value comes first so that the three refused ones have something to spoil. The
  // double is refused with E_INVALIDARG while the sink's result says E_FAIL, so setParam passes on
  // what the sink returned.
  struct Case {
    KYRVariant value;
    HRESULT expected;
  } cases[] = {{KYRVariant(static_cast<LONG>(255)), S_OK},
               {KYRVariant(static_cast<LONG>(0)), E_FAIL},
               {KYRVariant(static_cast<LONG>(256)), E_FAIL},
               {KYRVariant(20.0), E_INVALIDARG}};
  for (const Case& c : cases)
    EXPECT_EQ(gpKyDefParamManager->setParam(16022, c.value, 0), c.expected) << c.value.GetInt();
  KYRVariant value;
  EXPECT_EQ(gpKyDefParamManager->getParam(value, 16022, 0x8000, 0), S_OK);
  EXPECT_EQ(value.GetInt(), 255) << "a refused value leaves the parameter as it was";
  // One entry for four attempts: sinks are told of a change after it was accepted, not of the
  // tries.
  EXPECT_EQ(vetting.changed, (std::vector<std::pair<int, std::u16string>>{{16022, u"255"}}));
  EXPECT_EQ(gpKyContext->removeEventsSink(&vetting, 0), S_OK);
  EXPECT_EQ(gpKyContext->removeEventsSink(&vetting, 0), S_FALSE);
  EXPECT_EQ(kytyp::SetHostParam(16022, KYRVariant(static_cast<LONG>(0))), S_OK) << "nobody vets it any more";
}

class CommandSink : public IKyEventsSink {
public:
  std::vector<std::pair<std::u16string, int>> commands;
  std::vector<kyrWorkID> entities;
  // The unusual answer 7 lets the test see that the host hands back each sink's own result
  // unchanged.
  HRESULT OnHostCommand(const WCHAR* name, int flag) override {
    commands.emplace_back(name, flag);
    return 7;
  }
  HRESULT OnEntityEvent(IKyObject* object, LONG_PTR, LONG_PTR) override {
    entities.push_back(object->getWorkId());
    return 0;
  }
};

TEST_F(HostServices, HostCommandsAndEntityEventsReachEverySink) {
  CommandSink hearing;
  SilentSink silent;
  gpKyContext->addEventsSink(&hearing, 0, 0);
  gpKyContext->addEventsSink(&silent, 0, 0);
  // One result for each sink, in the order of registration: 7 from the sink that listens and
  // E_NOTIMPL from the one with default operations. The silent sink neither stops the call nor
  // hides the other's answer.
  EXPECT_EQ(kytyp::RaiseHostCommand(u"matchProperties", 1), (std::vector<HRESULT>{7, E_NOTIMPL}));
  EXPECT_EQ(hearing.commands, (std::vector<std::pair<std::u16string, int>>{{u"matchProperties", 1}}));
  kytyp::NewDocument(u"d");
  // A null id leaves the choice of an id to the host; the returned one names the new object from
  // here on.
  const kyrWorkID part = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  EXPECT_EQ(kytyp::RaiseEntityEvent(part), (std::optional<std::vector<HRESULT>>{{0, E_NOTIMPL}}));
  EXPECT_EQ(hearing.entities, std::vector<kyrWorkID>{part});
  kyrWorkID unknown;
  unknown.id.Data1 = 0x77;
  // An id that names no object gives no value at all, which differs from a list of results that
  // happens to be empty.
  EXPECT_EQ(kytyp::RaiseEntityEvent(unknown), std::nullopt);
  // The sinks are local objects, so they are taken out of the host's list before they go out of
  // scope.
  gpKyContext->removeEventsSink(&hearing, 0);
  gpKyContext->removeEventsSink(&silent, 0);
}

TEST_F(HostServices, DocumentParametersComeBeforeTheHosts) {
  KYRVariant value(u"untouched");
  // Nothing has been set for key 5 yet, neither in a document nor in the host: the call fails and
  // the caller's value stays as it was.
  EXPECT_EQ(gpKyDefParamManager->getParam(value, 5, 0x8000, 0), E_FAIL);
  EXPECT_EQ(Text(value.ToString()), u"untouched");
  kytyp::SetHostParam(5, KYRVariant(static_cast<LONG>(0xFF)));
  const kyrWorkID document = kytyp::NewDocument(u"d");
  EXPECT_EQ(gpKyDefParamManager->getParam(value, 5, 0, 0), S_OK);
  EXPECT_EQ(value.GetInt(), 0xFF);
  // The document's 7 hides the host's 0xFF without replacing it. Once the document is closed, the
  // host's value shows through again.
  kytyp::SetDocumentParam(document, 5, KYRVariant(static_cast<LONG>(7)));
  EXPECT_EQ(gpKyDefParamManager->getParam(value, 5, 0, 0), S_OK);
  EXPECT_EQ(value.GetInt(), 7);
  kytyp::CloseDocument(document);
  EXPECT_EQ(kytyp::EffectiveParam(5)->GetInt(), 0xFF);
}

// ---- Settings sections ----

TEST_F(HostServices, SettingsSectionsKeepIntegersAndTexts) {
  // A section needs a name: null and the empty text give no object, so a caller has to check for
  // null before using the section.
  EXPECT_EQ(gpKyContext->getSettingsSection(nullptr), nullptr);
  EXPECT_EQ(gpKyContext->getSettingsSection(u""), nullptr);
  IKySettingsSection* section = gpKyContext->getSettingsSection(u"Cogwise.dll");
  ASSERT_NE(section, nullptr);
  // The marker 99 shows that a failed getInt leaves its output alone, so a caller can preset a
  // default.
  int number = 99;
  EXPECT_EQ(section->getInt(u"CalculatorDebugMode", &number), E_FAIL);
  EXPECT_EQ(number, 99);
  EXPECT_EQ(section->setInt(u"CalculatorDebugMode", 0), S_OK);
  EXPECT_EQ(section->getInt(u"CalculatorDebugMode", &number), S_OK);
  EXPECT_EQ(number, 0);
  // getIntValue returns the caller's default for a missing name and does not store it. That is why
  // the later 800 is the first value kept under "Width".
  EXPECT_EQ(section->getIntValue(u"Width", 640), 640);
  EXPECT_EQ(section->setIntValue(u"Width", 800), S_OK);
  EXPECT_EQ(section->getIntValue(u"Width", 640), 800);
  KyrStringW text(u"untouched");
  EXPECT_EQ(section->getString(u"Width", &text), E_FAIL) << "an integer is no text";
  EXPECT_EQ(Text(text), u"untouched");
  // The Cyrillic letters check that texts are kept as 16-bit characters and not narrowed on the
  // way.
  EXPECT_EQ(section->setString(u"Caption", u"Трасса 1"), S_OK);
  EXPECT_EQ(section->getString(u"Caption", &text), S_OK);
  EXPECT_EQ(Text(text), u"Трасса 1");
  EXPECT_EQ(section->getInt(u"Caption", &number), E_FAIL) << "a text is no integer";
  EXPECT_EQ(section->setInt(nullptr, 1), E_INVALIDARG);
  // The values belong to the host's settings and not to the section object, so letting the object
  // go loses nothing.
  EXPECT_EQ(section->release(), 0);
  // Another object of the same section sees the values.
  IKySettingsSection* again = gpKyContext->getSettingsSection(u"Cogwise.dll");
  EXPECT_EQ(again->getIntValue(u"Width", 0), 800);
  again->release();
  const std::vector<kytyp::SectionImage> sections = kytyp::ExportSettings();
  ASSERT_EQ(sections.size(), 1u);
  // Three values remain: the debug mode, the width and the caption. The failed reads and the
  // refused null name left no entries behind.
  EXPECT_EQ(sections[0].values.size(), 3u);
  // An import replaces the settings as a whole: an empty list clears them, and the saved sections
  // bring back exactly what was exported.
  kytyp::ImportSettings({});
  EXPECT_TRUE(kytyp::ExportSettings().empty());
  kytyp::ImportSettings(sections);
  EXPECT_EQ(kytyp::ExportSettings(), sections);
}

// The set storage keeps an ordered list of texts under (section, key) of the settings,
// and refuses a key that holds a value of another kind.
TEST_F(HostServices, SetStorageKeepsAnOrderedListOfTexts) {
  // Makes a new storage object through the host. The reference from createObject is released once
  // the storage interface is held, so the caller owns one reference and ends it with Release.
  auto make = [] {
    IKyObject* object = nullptr;
    EXPECT_EQ(gpKyObjManager->createObject(&object, CLSID_KySetStorage, 0), S_OK);
    void* storage = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IKySetStorage, &storage), S_OK);
    object->Release();
    return static_cast<IKySetStorage*>(storage);
  };
  auto texts = [](const KyrArray<KyrStringW>& entries) {
    std::vector<std::u16string> result;
    for (int i = 0; i < entries.GetSize(); ++i)
      result.push_back(Text(entries[i]));
    return result;
  };
  IKySetStorage* storage = make();
  KyrArray<KyrStringW> entries;
  // The array is given an entry beforehand to show that getEntries empties it even when it fails
  // because nothing is open.
  entries.Add(KyrStringW(u"stale"));
  EXPECT_EQ(storage->getEntries(entries, -1, 0), E_FAIL) << "nothing opened";
  EXPECT_EQ(entries.GetSize(), 0);
  EXPECT_EQ(storage->addEntry(u"A;", 0), E_FAIL);
  EXPECT_EQ(storage->open(u"", u"K"), E_INVALIDARG);
  EXPECT_EQ(storage->open(u"Cogwise.dll", nullptr), E_INVALIDARG);
  ASSERT_EQ(storage->open(u"Cogwise.dll", u"SetsList_{X}"), S_OK);
  EXPECT_EQ(storage->getEntries(entries, -1, 0), S_OK);
  EXPECT_EQ(entries.GetSize(), 0) << "a missing key reads as an empty list";
  EXPECT_TRUE(kytyp::ExportSettings().empty()) << "opening alone writes nothing";
  // An empty text is a real entry, and null is added as an empty one too. The list therefore has
  // four entries, two of them empty, which must not be skipped when it is read back.
  for (const char16_t* text : {u"Forces;41;54;55;", u"", u"Only;"})
    EXPECT_EQ(storage->addEntry(text, 0), S_OK);
  EXPECT_EQ(storage->addEntry(nullptr, 0), S_OK);
  // The first object goes away here. What the next one reads can thus come from the settings
  // alone.
  storage->Release();

  // A fresh object sees the entries in the order they were added.
  storage = make();
  ASSERT_EQ(storage->open(u"Cogwise.dll", u"SetsList_{X}"), S_OK);
  EXPECT_EQ(storage->getEntries(entries, -1, 0), S_OK);
  EXPECT_EQ(texts(entries), (std::vector<std::u16string>{u"Forces;41;54;55;", u"", u"Only;", u""}));
  // The arguments are a starting index and a count: 1 and 2 give the entries at places 1 and 2. A
  // start of -1 with count 0 gives the whole list, and a start behind the end gives an empty list
  // without an error.
  EXPECT_EQ(storage->getEntries(entries, 1, 2), S_OK);
  EXPECT_EQ(texts(entries), (std::vector<std::u16string>{u"", u"Only;"}));
  EXPECT_EQ(storage->getEntries(entries, 9, 0), S_OK);
  EXPECT_EQ(entries.GetSize(), 0);
  const std::vector<kytyp::SectionImage> sections = kytyp::ExportSettings();
  ASSERT_EQ(sections.size(), 1u);
  ASSERT_EQ(sections[0].values.size(), 1u);
  EXPECT_TRUE(sections[0].values[0].isList);
  EXPECT_EQ(sections[0].values[0].list.size(), 4u);
  // Clearing empties the list while the storage stays open, as the successful read after it shows.
  EXPECT_EQ(storage->clear(0), S_OK);
  EXPECT_EQ(storage->getEntries(entries, -1, 0), S_OK);
  EXPECT_EQ(entries.GetSize(), 0);

  // A text or an integer under the key is not a list: not opened, not overwritten; and a
  // list is no text for the section's readers.
  IKySettingsSection* section = gpKyContext->getSettingsSection(u"Cogwise.dll");
  section->setString(u"Caption", u"x");
  EXPECT_EQ(storage->open(u"Cogwise.dll", u"Caption"), E_FAIL);
  // The list under the other key was open before the failed open. It must not stay in use, or the
  // entry would go into a list the caller believes to have left.
  EXPECT_EQ(storage->addEntry(u"A;", 0), E_FAIL) << "a failed open leaves nothing open";
  KyrStringW text(u"untouched");
  EXPECT_EQ(section->getString(u"SetsList_{X}", &text), E_FAIL);
  EXPECT_EQ(section->getIntValue(u"SetsList_{X}", 5), 5);
  EXPECT_EQ(Text(text), u"untouched");
  section->release();
  storage->Release();
}

// ---- Objects, classes and documents ----

// {5E4F0002-0000-4000-8000-00000000B001}
constexpr CLSID CLSID_Note = {0x5E4F0002, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0xB0, 0x01}};

// A plug-in entity that stores a number; it fails to save or load when told to.
class NoteEntity final : public IKyEntity {
public:
  // These switches are static because the host makes its entities through the factory, where a
  // test cannot reach the new object before it is loaded. A test that uses them has to set them
  // itself and switch them back.
  static inline bool failSave = false;
  static inline bool failLoad = false;
  const GUID& getKindId() override { return CLSID_Note; }
  const IID& getClassId() override { return CLSID_Note; }
  // The whole stored state is one number, which the stream writes as a tag byte and four bytes;
  // the document tests count on these 5 bytes.
  HRESULT SaveData(IKyrStream* stream) override { return failSave ? E_FAIL : stream->writeInt(m_value); }
  HRESULT LoadData(IKyrStream* stream, DWORD) override { return failLoad ? E_FAIL : stream->readInt(&m_value); }
  LONG m_value = 0;
};

int gFactoryCalls = 0;
// Counts its calls so that a test can see that creating one object runs the factory once. The
// object is handed out through its IKyObject base, the interface the host then works with.
HRESULT CreateNote(IUnknown** out) {
  ++gFactoryCalls;
  NoteEntity* note = new NoteEntity;
  *out = static_cast<IKyObject*>(note);
  return S_OK;
}
// Reports success but delivers no object. createObject must turn this into a failure, since its
// callers use the pointer after S_OK.
HRESULT CreateNothing(IUnknown** out) {
  *out = nullptr;
  return S_OK;
}

TEST_F(HostServices, ClassesMakeObjectsThroughTheirFactories) {
  gFactoryCalls = 0;
  // The pointer starts as a value that is not null, so the null expected after the failed call
  // must have been written by createObject.
  IKyObject* object = reinterpret_cast<IKyObject*>(1);
  EXPECT_EQ(gpKyObjManager->createObject(&object, CLSID_Note, 0), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(gpKyObjManager->registerClass(CLSID_Note, CreateNote, nullptr, -1, u"Note", 0), S_OK);
  // The second registration brings the flags 62 in place of -1. One entry with 62 proves that it
  // replaced the first instead of being ignored or added.
  EXPECT_EQ(gpKyObjManager->registerClass(CLSID_Note, CreateNote, u"Note", 62, u"Note", 0), S_OK);
  ASSERT_EQ(kytyp::Classes().size(), 1u) << "registering an id again replaces the entry";
  EXPECT_EQ(kytyp::Classes()[0].flags, 62);
  // A class without a factory is refused when it is registered, so it cannot fail later when an
  // object is wanted.
  EXPECT_EQ(gpKyObjManager->registerClass(CLSID_Note, nullptr, nullptr, 0, nullptr, 0), E_POINTER);
  EXPECT_EQ(gpKyObjManager->createObject(&object, CLSID_Note, 0), S_OK);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(gFactoryCalls, 1);
  EXPECT_TRUE(object->getClassId() == CLSID_Note);
  object->Release();
  // The holder form fills a smart pointer and gives back the call's reference.
  MComQIPtr<IKyObject, &IID_IKyObject> holder;
  EXPECT_EQ(gpKyObjManager->createObject(holder, CLSID_Note, 0), S_OK);
  EXPECT_NE(static_cast<IKyObject*>(holder), nullptr);
  const GUID nothing = {0x5E4F0003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  gpKyObjManager->registerClass(nothing, CreateNothing, nullptr, -1, nullptr, 0);
  EXPECT_EQ(gpKyObjManager->createObject(&object, nothing, 0), E_FAIL);
  EXPECT_EQ(object, nullptr);
}

TEST_F(HostServices, TheCalculatorRegistryIsAHostClass) {
  MObjPtr<IKyObject> object;
  ASSERT_EQ(gpKyObjManager->createObject(object, CLSID_KyCalculatorRegistry, 0), S_OK);
  MComQIPtr<IKyCalculatorRegistry, &IID_IKyCalculatorRegistry> registry(object.GetInterfacePtr());
  ASSERT_NE(static_cast<IKyCalculatorRegistry*>(registry), nullptr);
  const ULONGLONG bevel = 0x49850EA56175CFFDull;
  const ULONGLONG spur = 0x44F3F69FF83E4F54ull;
  const CLSID bevelClass = {0x00000006, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
  EXPECT_EQ(registry->registerCalculator(u"Bevel gears", u"Strength", &bevel, &bevelClass), S_OK);
  // The group and the name are optional. Null is kept as a missing value and not as an empty text,
  // and the record writes it as null.
  EXPECT_EQ(registry->registerCalculator(nullptr, nullptr, &spur, &bevelClass), S_OK);
  // The kind is required: null is refused with E_POINTER and adds no entry, so two entries remain
  // after three calls.
  EXPECT_EQ(registry->registerCalculator(nullptr, nullptr, nullptr, &bevelClass), E_POINTER);
  const std::vector<kytyp::CalculatorEntry> entries = kytyp::CalculatorEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].group, u"Bevel gears");
  EXPECT_EQ(entries[0].kind, bevel);
  EXPECT_FALSE(entries[1].group.has_value());
  EXPECT_FALSE(entries[1].name.has_value());
  EXPECT_EQ(entries[1].kind, spur);
  const std::vector<std::string> calls = ServiceCalls();
  // Index 2 is the second registration: the record starts with createObject, followed by the first
  // registerCalculator. The kind is written in hexadecimal and the class as a GUID in braces.
  EXPECT_EQ(calls[2], "IKyCalculatorRegistry::registerCalculator(null, null, 0x44F3F69FF83E4F54, "
                      "{00000006-000A-AAAA-AAAA-050B00000000})");
}

TEST_F(HostServices, ObjectsLiveInTheActiveDocument) {
  gpKyObjManager->registerClass(CLSID_Note, CreateNote, nullptr, -1, nullptr, 0);
  MObjPtr<IKyObject> note;
  gpKyObjManager->createObject(note, CLSID_Note, 0);
  // Objects are added to the active document, and without one there is nowhere to put them. The
  // same call succeeds after NewDocument and answers S_FALSE when the object is already there.
  EXPECT_EQ(gpKyObjManager->addObject(note), E_FAIL) << "no document";
  const kyrWorkID document = kytyp::NewDocument(u"d");
  EXPECT_EQ(gpKyObjManager->addObject(note), S_OK);
  EXPECT_EQ(gpKyObjManager->addObject(note), S_FALSE);
  const kyrWorkID pipeId = FilledId(0x77);
  const CLSID pipeClass = FilledId(0x66).id;
  EXPECT_EQ(kytyp::AddHostObject(pipeId, pipeClass, {}), pipeId);
  EXPECT_TRUE(kyrIsNullWorkID(kytyp::AddHostObject(pipeId, pipeClass, {}))) << "an id is one object's";
  kytyp::SetObjectState(pipeId, 0x2001);
  EXPECT_EQ(gpKyObjManager->getObjectState(pipeId), 0x2001u);
  // An unknown id gives the state 0, the same as an object without marks, so this call cannot be
  // used to test whether an object exists.
  EXPECT_EQ(gpKyObjManager->getObjectState(FilledId(0x78)), 0u);

  // A query without conditions finds every object of the document, here the note and the pipe.
  // Adding one class narrows it, and the result array is refilled, not appended to: it goes from
  // two ids to one.
  ObjectQuery query;
  kyrWorkIDArray ids;
  EXPECT_EQ(gpKyObjManager->queryObjects(query, ids), S_OK);
  EXPECT_EQ(ids.GetSize(), 2);
  query.m_classIds.Add(pipeClass);
  EXPECT_EQ(gpKyObjManager->queryObjects(query, ids), S_OK);
  ASSERT_EQ(ids.GetSize(), 1);
  EXPECT_EQ(ids[0], pipeId);

  MObjPtr<IKyObject> pipe;
  EXPECT_EQ(gpKyObjManager->getObject(pipe, pipeId), S_OK);
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> params(pipe.GetInterfacePtr());
  ASSERT_NE(static_cast<IKyParamObject*>(params), nullptr);
  EXPECT_EQ(gpKyObjManager->updateObject(pipe, 0), S_OK);
  // getDocumentOf hands out a reference that the caller must release, whether it was asked by
  // object or by id. On failure the pointer is set to null, so there is nothing to release.
  IKyDocument* owner = nullptr;
  EXPECT_EQ(gpKyDocManager->getDocumentOf(pipe, &owner), S_OK);
  EXPECT_EQ(owner->getWorkId(), document);
  owner->Release();
  EXPECT_EQ(gpKyDocManager->getDocumentOf(pipeId, &owner), S_OK);
  owner->Release();
  EXPECT_EQ(gpKyDocManager->getDocumentOf(FilledId(0x78), &owner), E_FAIL);
  EXPECT_EQ(owner, nullptr);
  // The smart pointer still holds the pipe after the erasure. The object thus outlives its place
  // in the document, and updateObject must notice that it no longer belongs there.
  EXPECT_EQ(gpKyObjManager->eraseObjectById(pipeId), S_OK);
  EXPECT_EQ(gpKyObjManager->eraseObjectById(pipeId), E_FAIL);
  EXPECT_EQ(gpKyObjManager->updateObject(pipe, 0), E_FAIL) << "erased from the document";
  MObjPtr<IKyObject> gone;
  EXPECT_EQ(gpKyObjManager->getObject(gone, pipeId), E_FAIL);
  EXPECT_FALSE(gone);
}

// The formats' names walking the sheet chain from the first format forwards.
std::u16string FormatChain(IKyDocument* document) {
  // Collects the names by walking from the first format through its successors, so it tests the
  // chain and not just the list that getFormats returns.
  KyrArray<IKyFormat*> all;
  EXPECT_EQ(gpKyFormatManager->getFormats(all, document, 0, 1), S_OK);
  std::u16string names;
  if (all.GetSize() == 0)
    return names;
  IKyFormat* format = all[0];
  // The loop below releases every pointer of the array, the first one included. The extra
  // reference keeps the starting format usable for the walk.
  format->AddRef();
  for (int i = 0; i < all.GetSize(); ++i)
    all[i]->Release();
  while (format) {
    KyrStringW name;
    format->getName(&name);
    names += (names.empty() ? u"" : u",") + Text(name);
    // The pointer is replaced in place by the next format and becomes null behind the last one,
    // which ends the loop.
    gpKyFormatManager->getNextFormat(&format, document, 1);
  }
  return names;
}

TEST_F(HostServices, FormatsGoIntoTheSheetChainBehindTheirPredecessor) {
  const kyrWorkID document = kytyp::NewDocument(u"d");
  // Adds a format with a one-byte id pattern behind the given predecessor and returns the id the
  // host answers; a null id means it was refused.
  const auto add = [&](BYTE fill, const char16_t* name, const kyrWorkID& prev) {
    kytyp::FormatInfo format;
    format.id = FilledId(fill);
    format.name = name;
    return kytyp::AddFormat(document, format, prev);
  };
  // The chain grows as A3, then A3 A4, then A3 A2 A4, and last A3 A2 A4 A1. The insertion in the
  // middle has to mend the links on both sides, which the walks forwards and backwards below would
  // show.
  EXPECT_EQ(add(1, u"A3", kyrWorkID()), FilledId(1));
  EXPECT_EQ(add(2, u"A4", kyrWorkID()), FilledId(2)) << "no predecessor: after the last";
  EXPECT_EQ(add(3, u"A2", FilledId(1)), FilledId(3)) << "between A3 and A4";
  EXPECT_EQ(add(4, u"A1", FilledId(2)), FilledId(4)) << "behind the last";
  EXPECT_TRUE(kyrIsNullWorkID(add(5, u"A0", FilledId(9)))) << "an unknown predecessor";
  EXPECT_TRUE(kyrIsNullWorkID(add(2, u"A5", FilledId(1)))) << "an id the document has";
  EXPECT_TRUE(kyrIsNullWorkID(kytyp::AddFormat(FilledId(0x55), kytyp::FormatInfo()))) << "an unknown document";

  MObjPtr<IKyDocument> active;
  ASSERT_EQ(gpKyDocManager->getActiveDocument(active), S_OK);
  EXPECT_EQ(FormatChain(active), u"A3,A2,A4,A1");
  std::u16string listed;
  // The host's own list must give the same order as the walk through the interface, refused
  // formats left out.
  for (const kytyp::FormatInfo& format : kytyp::Formats(document))
    listed += (listed.empty() ? u"" : u",") + format.name;
  EXPECT_EQ(listed, u"A3,A2,A4,A1");
  // Backwards from A4: A2, A3, then the start of the chain.
  MObjPtr<IKyObject> object;
  ASSERT_EQ(gpKyObjManager->getObject(object, FilledId(2)), S_OK);
  IKyFormat* format = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IKyFormat, reinterpret_cast<void**>(&format)), S_OK);
  std::u16string back;
  // Both the result and the pointer are tested, because the walk ends with a null pointer at the
  // start of the chain. The names are joined in walking order, A2 and then A3.
  while (gpKyFormatManager->getPrevFormat(&format, active, 0) == S_OK && format) {
    KyrStringW name;
    format->getName(&name);
    back += Text(name);
  }
  EXPECT_EQ(format, nullptr);
  EXPECT_EQ(back, u"A2A3");
}

TEST_F(HostServices, TheTextObjectBuildsFormattedTextsAndReadsThemAsPlainText) {
  MObjPtr<IKyObject> object;
  ASSERT_EQ(gpKyObjManager->createObject(object, CLSID_KyTextBuilder, 0), S_OK);
  IKyTextBuilder* text = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IKyTextBuilder, reinterpret_cast<void**>(&text)), S_OK);
  EXPECT_TRUE(IsEqualGUID(object->getClassId(), CLSID_KyTextBuilder));
  KyrStringW out;

  // A cell: plain text, a lowered index and deviations; markup characters typed are escaped.
  text->appendText(u"Ø20 {a|b}");
  text->appendIndex(u"k");
  text->appendDeviations(u"+0.1", u"-0.2", 0);
  ASSERT_EQ(text->getText(&out), S_OK);
  // The outer braces form one group around everything appended. Inside it the typed braces and the
  // bar are escaped, the index becomes a group of its own, and the two deviations are divided by
  // an unescaped bar.
  EXPECT_EQ(Text(out), u"{Ø20 \\{a\\|b\\}{\\i k}{\\d +0.1|-0.2}}");
  EXPECT_EQ(text->getText(&out), S_OK);
  EXPECT_EQ(Text(out), u"") << "each text holds what came after the previous getText";
  // The same read back as plain text.
  text->appendText(u"Ø20 {a|b}");
  text->appendIndex(u"k");
  text->appendDeviations(u"+0.1", u"-0.2", 0);
  ASSERT_EQ(text->getPlainText(&out), S_OK);
  // As plain text the escapes are gone and the index is simply k. The deviations follow, each led
  // by a bar, so a typed bar and a separating one look alike here.
  EXPECT_EQ(Text(out), u"Ø20 {a|b}k|+0.1|-0.2");

  struct Case {
    const char16_t* formatted;
    HRESULT set;
    const char16_t* plain;
  };
  const Case cases[] = {
      {u"{Lifting {\\i gear}}", S_OK, u"Lifting gear"},
      {u" \t{\\b\\i Bold}, plain", S_OK, u" \tBold, plain"},
      {u"{\\fs20 10\\up-2 2}\\~x", S_OK, u"102~x"},
      {u"{}", S_OK, u""},
      {u"plain {not formatted", S_OK, u"plain {not formatted"},
      {u"", S_OK, u""},
      {u"{open", E_INVALIDARG, u"kept"},
      {u"{a}}", E_INVALIDARG, u"kept"},
      {u"{a\\", E_INVALIDARG, u"kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    // Something is in the object before each setText. An accepted text replaces it, even an empty
    // one, and a refused one must leave it, which is why the refused cases expect "kept".
    text->appendText(u"kept");
    EXPECT_EQ(text->setText(c.formatted), c.set);
    EXPECT_EQ(text->getPlainText(&out), S_OK);
    EXPECT_EQ(Text(out), c.plain);
  }
  // A formatted text set is what getText answers, in one more group.
  text->setText(u"{x{\\i 2}}");
  text->getText(&out);
  EXPECT_EQ(Text(out), u"{{x{\\i 2}}}");
  EXPECT_EQ(text->getText(nullptr), E_POINTER);
  text->Release();
}

TEST_F(HostServices, HostObjectsHandOutParametersAndConnections) {
  kytyp::NewDocument(u"d");
  // One parameter is a number and the other a point. They travel as plain records into the host
  // and come back through the interface as typed values that are found by name.
  kytyp::ParamImage dn;
  dn.name = u"rDn";
  dn.number = 25;
  kytyp::ParamImage end;
  end.name = u"pntEnd";
  end.type = 1;
  end.point[0] = 5;
  const kyrWorkID pipeId = kytyp::AddHostObject(kyrWorkID(), FilledId(0x66).id, {dn, end});
  MObjPtr<IKyObject> pipe;
  gpKyObjManager->getObject(pipe, pipeId);
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> object(pipe.GetInterfacePtr());
  KyrNamedValueList list;
  list.Add(EntityParam()); // replaced
  ASSERT_EQ(object->getParams(list, 1), S_OK);
  ASSERT_EQ(list.GetSize(), 2);
  EntityParam value;
  EXPECT_TRUE(list.GetValue(u"rDn", value));
  EXPECT_EQ(value.m_dValue, 25);
  EXPECT_TRUE(list.GetValue(u"pntEnd", value));
  EXPECT_EQ(value.m_nType, KYRPARAM_POINT);
  EXPECT_EQ(value.m_point.x, 5);
  kyrWorkIDArray ids;
  ids.Add(FilledId(1));
  ids.Add(FilledId(2));
  KyrNamedValueList connection;
  // Two ids are connected and the first is taken away again. Removing it twice is an error, and
  // the exported object must list the second id alone.
  EXPECT_EQ(object->connectObjects(ids, 0, connection), S_OK);
  EXPECT_EQ(object->disconnectObject(FilledId(1)), S_OK);
  EXPECT_EQ(object->disconnectObject(FilledId(1)), E_INVALIDARG);
  EXPECT_EQ(object->fireEvent(u"OnConnect", nullptr, 511), S_OK);
  kytyp::DocumentImage image;
  ASSERT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
  ASSERT_EQ(image.entities.size(), 1u);
  ASSERT_EQ(image.entities[0].connections.size(), 1u);
  EXPECT_EQ(image.entities[0].connections[0], FilledId(2));
}

TEST_F(HostServices, NamedDocumentDataIsKeptUnderExactNames) {
  // A pointer that is not null to begin with, so the null after the failed call was put there by
  // getActiveDocument.
  IKyDocument* none = reinterpret_cast<IKyDocument*>(1);
  EXPECT_EQ(gpKyDocManager->getActiveDocument(&none), E_FAIL);
  EXPECT_EQ(none, nullptr);
  const kyrWorkID first = kytyp::NewDocument(u"first");
  const kyrWorkID second = kytyp::NewDocument(u"second");
  MComQIPtr<IKyDocument, &IID_IKyDocument> document;
  ASSERT_EQ(gpKyDocManager->getActiveDocument(document), S_OK);
  // Opening a document makes it the active one, so the second is found here while the first stays
  // open.
  EXPECT_EQ(document->getWorkId(), second);
  IKyrStream* stream = nullptr;
  kyrCreateStream(&stream, 0);
  stream->writeInt(42);
  // One stream is stored under two names without being written again, so each store must take its
  // whole content regardless of the other.
  EXPECT_EQ(document->writeNamedData(u"KYRSpecification", stream, 1), S_OK);
  EXPECT_EQ(document->writeNamedData(u"KYRSpecification_3D_VESP", stream, 1), S_OK);
  EXPECT_EQ(document->writeNamedData(u"", stream, 1), E_INVALIDARG);
  KyrArray<KyrStringW, const WCHAR*> names;
  // The old entry has to disappear: the array is replaced by the document's names, and the refused
  // empty name is not among them.
  names.Add(u"stale");
  EXPECT_EQ(document->getNamedDataNames(names, 1), S_OK);
  ASSERT_EQ(names.GetSize(), 2);
  EXPECT_EQ(Text(names[0]), u"KYRSpecification");
  IKyrStream* read = nullptr;
  kyrCreateStream(&read, 0);
  EXPECT_EQ(document->readNamedData(u"kyrspecification", read, 1), E_FAIL) << "names are exact";
  EXPECT_TRUE(read->isEmpty());
  EXPECT_EQ(document->readNamedData(u"KYRSpecification", read, 1), S_OK);
  LONG value = 0;
  EXPECT_EQ(read->readInt(&value), S_OK);
  EXPECT_EQ(value, 42);
  // A null stream removes the data. S_FALSE on the second try says that there was nothing left to
  // remove.
  EXPECT_EQ(document->writeNamedData(u"KYRSpecification", nullptr, 1), S_OK);
  EXPECT_EQ(document->writeNamedData(u"KYRSpecification", nullptr, 1), S_FALSE);
  // The number 42 is stored as a tag byte and four bytes, which gives 5.
  EXPECT_EQ(kytyp::NamedData(second, u"KYRSpecification_3D_VESP")->size(), 5u) << "the other name stays";
  read->Release();
  stream->Release();

  MComQIPtr<IKyDocument, &IID_IKyDocument> byId;
  // The first document is not active at this point; look-up by id has to work for every open one.
  EXPECT_EQ(gpKyDocManager->getDocumentById(first, byId), S_OK);
  EXPECT_EQ(byId->getWorkId(), first);
  kytyp::DocumentImage image;
  ASSERT_TRUE(kytyp::ExportDocument(first, image));
  EXPECT_EQ(image.title, u"first");
  kytyp::CloseDocument(second);
  EXPECT_EQ(*kytyp::ActiveDocument(), first) << "the last opened of the others";
  EXPECT_EQ(gpKyDocManager->getDocumentById(second, byId), E_FAIL);
}

TEST_F(HostServices, DocumentsStoreTheirObjectsThroughTheirClasses) {
  // The switches are static and outlive a test, so they are set to a known state before anything
  // is saved or loaded.
  NoteEntity::failSave = NoteEntity::failLoad = false;
  gpKyObjManager->registerClass(CLSID_Note, CreateNote, nullptr, -1, nullptr, 0);
  const kyrWorkID document = kytyp::NewDocument(u"notes");
  MObjPtr<IKyObject> object;
  gpKyObjManager->createObject(object, CLSID_Note, 0);
  dynamic_cast<NoteEntity*>(object.GetInterfacePtr())->m_value = 1234;
  gpKyObjManager->addObject(object);
  // Named data and a document parameter are part of the stored document too, beside the list of
  // entities checked here.
  kytyp::SetNamedData(document, u"Data", {1, 2, 3});
  kytyp::SetDocumentParam(document, 16001, KYRVariant(2.0));
  kytyp::DocumentImage image;
  ASSERT_TRUE(kytyp::ExportDocument(document, image));
  ASSERT_EQ(image.entities.size(), 1u);
  EXPECT_EQ(image.entities[0].kind, kytyp::EntityImage::PluginEntity);
  EXPECT_EQ(image.entities[0].stream.size(), 5u);
  // The image must be sufficient by itself: the original is closed first, so the id that comes
  // back and the 1234 can come only from the image. The class remains registered and makes the new
  // object.
  kytyp::CloseAllDocuments();

  std::vector<std::u16string> problems;
  const kyrWorkID opened = kytyp::ImportDocument(image, &problems);
  EXPECT_EQ(opened, document) << "the stored id comes back";
  EXPECT_TRUE(problems.empty());
  ObjectQuery query;
  kyrWorkIDArray ids;
  gpKyObjManager->queryObjects(query, ids);
  ASSERT_EQ(ids.GetSize(), 1);
  MObjPtr<IKyObject> loaded;
  gpKyObjManager->getObject(loaded, ids[0]);
  EXPECT_EQ(dynamic_cast<NoteEntity*>(loaded.GetInterfacePtr())->m_value, 1234);
  // The test's own reference is given back before the documents are closed, so that it does not
  // keep the loaded object alive.
  loaded.Release();
  kytyp::CloseAllDocuments();

  // A class that does not load keeps its object as stored, byte for byte.
  NoteEntity::failLoad = true;
  kytyp::ImportDocument(image, &problems);
  // The same list was empty after the good import, so the one entry is the report of the entity
  // that did not load. The import itself still yields a document.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(u"did not load"), std::u16string::npos);
  kytyp::DocumentImage again;
  ASSERT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), again));
  // A document opened while its class fails can be saved again without losing the object's data.
  EXPECT_EQ(again.entities[0].stream, image.entities[0].stream);
  kytyp::CloseAllDocuments();

  // An object that fails to save itself makes the document unsavable, with the reason.
  NoteEntity::failLoad = false;
  NoteEntity::failSave = true;
  kytyp::ImportDocument(image);
  std::u16string problem;
  // Loading works again but saving does not. The export fails as a whole instead of leaving the
  // entity out, so a caller cannot overwrite a good file with an incomplete document.
  EXPECT_FALSE(kytyp::ExportDocument(*kytyp::ActiveDocument(), again, &problem));
  EXPECT_NE(problem.find(u"failed to save itself"), std::u16string::npos);
  NoteEntity::failSave = false;
}

// ---- Input monitors ----

struct MonitorCase {
  const char* name;
  // Queued in this order; the input takes them until one of them ends it.
  std::vector<kytyp::PickAnswer> answers;
  HRESULT expected;
  std::vector<std::string> sinkLog;
  double pickedX = 0; // the point taken, for a pick
  // What the host notes: each answer the input did not take, with the prompt.
  std::vector<std::string> notes = {};
};

class RecordingSink : public IUniEntMonitorSink {
public:
  // The monitor has to be set before the input starts, because the callbacks act back on it to
  // cancel or break the wait.
  IEntityMonitor* monitor = nullptr;
  std::vector<std::string> log;
  // The x coordinate steers the sink: a negative one refuses the pick by clearing the accept byte,
  // so the input waits on, and 99 cancels the input from inside its own callback.
  void OnMonitorInput(PickResult* pick, BYTE* accept) override {
    log.push_back("input " + std::to_string(static_cast<int>(pick->m_pntPick.x)));
    if (pick->m_pntPick.x < 0)
      *accept = 0;
    if (pick->m_pntPick.x == 99)
      monitor->cancelPick();
  }
  // Typed texts arrive with the id -1 and keywords with their own id. The answer is true in any
  // case, so whether a command was taken shows in the call of breakInput; for "ignored" the input
  // is left waiting.
  bool OnMonitorCommand(int id, const WCHAR* text) override {
    std::string narrow;
    for (const WCHAR* p = text; p && *p; ++p)
      narrow += static_cast<char>(*p);
    log.push_back("command " + std::to_string(id) + " " + narrow);
    if (narrow != "ignored")
      monitor->breakInput();
    return true;
  }
};

// A pick on the x axis; the kind stays at the answer's default, which is a point.
kytyp::PickAnswer Point(double x) {
  kytyp::PickAnswer answer;
  answer.point = KyGePoint3d(x, 0, 0);
  return answer;
}
// An answer of another kind than a point, with a text where the kind has one, such as a typed
// value or a keyword.
kytyp::PickAnswer Typed(kytyp::PickAnswer::Kind kind, const char16_t* text = u"") {
  kytyp::PickAnswer answer;
  answer.kind = kind;
  answer.text = text;
  return answer;
}

TEST_F(HostServices, InputMonitorTakesQueuedPicksTextsAndKeywords) {
  using K = kytyp::PickAnswer;
  // Inputs that end with a point give S_OK, while commands the sink takes break the input. An
  // answer that was not taken is noted with its prompt and the next one is tried; an empty queue
  // counts as a cancel.
  const MonitorCase cases[] = {
      {"point", {Point(1)}, S_OK, {"input 1"}, 1},
      {"refused, then taken",
       {Point(-1), Point(2)},
       S_OK,
       {"input -1", "input 2"},
       2,
       {"pick refused: p=-1,0,0 (prompt \"Select length\")"}},
      {"typed value", {Typed(K::Text, u"12.5")}, KYRINPUT_BROKEN, {"command -1 12.5"}},
      // The sink answers true but leaves the input waiting: the text was not taken.
      {"text the sink ignores",
       {Typed(K::Text, u"ignored"), Point(3)},
       S_OK,
       {"command -1 ignored", "input 3"},
       3,
       {"answer not taken: text ignored (prompt \"Select length\")"}},
      {"keyword by letter", {Typed(K::Keyword, u"c")}, KYRINPUT_BROKEN, {"command 303 C-Connect"}},
      {"keyword by id", {Typed(K::Keyword, u"304")}, KYRINPUT_BROKEN, {"command 304 V-View"}},
      {"keyword by label", {Typed(K::Keyword, u"V-View")}, KYRINPUT_BROKEN, {"command 304 V-View"}},
      {"keyword not offered",
       {Typed(K::Keyword, u"Z"), Point(4)},
       S_OK,
       {"input 4"},
       4,
       {"keyword not offered: Z (prompt \"Select length\")"}},
      {"enter", {Typed(K::Enter)}, KYRINPUT_ENTER, {}},
      {"escape", {Typed(K::Cancel), Point(5)}, KYRINPUT_CANCELLED, {}},
      {"nothing queued", {}, KYRINPUT_CANCELLED, {}},
      {"cancelled by the sink", {Point(99)}, KYRINPUT_CANCELLED, {"input 99"}},
  };
  for (const MonitorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases end before their queue is used up, such as the one with a point behind Escape.
    // Clearing keeps those answers out of the next case.
    kywin::ClearAnswers();
    // A message box answer in between is not a pick's.
    kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
    for (const kytyp::PickAnswer& answer : c.answers)
      kytyp::PushPick(answer);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(gpKyContext->createInput(&unknown), S_OK);
    MObjPtr<IEntityMonitor> monitor;
    // The assignment asks the new object for the monitor interface and takes a reference of its
    // own, so the one from createInput is released right after it.
    monitor = unknown;
    unknown->Release();
    ASSERT_TRUE(monitor);
    RecordingSink sink;
    sink.monitor = monitor;
    PickOptions options;
    monitor->setSink(&sink, &options);
    // After the leading numbers each keyword has an id, a label and a letter, divided by line
    // breaks. This offers 303 with C-Connect and C, and 304 with V-View and V; the cases name them
    // by id, label or letter, the letter in either case.
    monitor->setKeywords(640, u"1;301;303\nC-Connect\nC;304\nV-View\nV");
    PickResult result;
    // Messages from setting up are thrown away, so the notes compared below belong to this input.
    kytyp::TakeHostMessages();
    EXPECT_EQ(monitor->getInput(u"Select length", 1, &result, 0, nullptr), c.expected);
    EXPECT_EQ(sink.log, c.sinkLog);
    std::vector<std::string> notes;
    for (const kytyp::HostMessage& m : kytyp::TakeHostMessages())
      if (m.kind == "note")
        notes.push_back(std::string(m.text.begin(), m.text.end()));
    EXPECT_EQ(notes, c.notes);
    if (c.expected == S_OK) {
      EXPECT_EQ(result.m_pntPick.x, c.pickedX);
    }
    // The box answer queued ahead of the picks must still be there: inputs take answers of their
    // own kind and step over the others without using them up.
    EXPECT_EQ(kywin::TakeAnswer(kywin::AnswerKind::MessageBox)->value, IDNO);
  }
}

// A sink with the default operations: it takes no command.
class OptionDecliningSink final : public IUniEntMonitorSink {};

TEST_F(HostServices, AnOptionTheSinkDoesNotTakeEndsTheInputWithItsNumber) {
  using K = kytyp::PickAnswer;
  // The offered options are 1, Vertical, and 3, Line. When the sink declines or there is none, the
  // input ends with KYRINPUT_OPTION and getOption tells the number. In the cases that end with a
  // point getOption gives -1.
  const struct {
    const char* what;
    bool sink;
    std::vector<kytyp::PickAnswer> answers;
    HRESULT expected;
    int option;
  } cases[] = {
      {"by number, the sink declines", true, {Typed(K::Keyword, u"3")}, KYRINPUT_OPTION, 3},
      {"by label, no sink", false, {Typed(K::Keyword, u"Line")}, KYRINPUT_OPTION, 3},
      {"not offered: the input goes on", true, {Typed(K::Keyword, u"9"), Point(4)}, S_OK, -1},
      {"a typed text is no option", true, {Typed(K::Text, u"3"), Point(5)}, S_OK, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearAnswers();
    for (const kytyp::PickAnswer& answer : c.answers)
      kytyp::PushPick(answer);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(gpKyContext->createInput(&unknown), S_OK);
    MObjPtr<IEntityMonitor> monitor;
    monitor = unknown;
    unknown->Release();
    OptionDecliningSink declining;
    if (c.sink)
      monitor->setSink(&declining, nullptr);
    // The number 9 is not among these options, so that answer is passed over. A typed 3 is a text,
    // and although it equals an option's number it must not choose one.
    monitor->setKeywords(0, u"1;1;1\nVertical\nVertical;3\nLine\nLine;");
    PickResult result;
    EXPECT_EQ(monitor->getInput(u"Select first point", 0, &result, 0, nullptr), c.expected);
    EXPECT_EQ(monitor->getOption(), c.option);
    // The sink is local to this round of the loop, so the monitor is made to forget it before it
    // goes away.
    monitor->setSink(nullptr, nullptr);
  }
}

TEST_F(HostServices, APickFillsTheResultAsTheHostWould) {
  // The point and the cursor differ in z alone, 3 against 4, so mixing up the two fields would
  // show. No document is open: the object's id is passed on as the answer gives it.
  kytyp::PickAnswer line;
  line.kind = kytyp::PickAnswer::Object;
  line.object = FilledId(0x42);
  line.point = KyGePoint3d(1, 2, 3);
  line.cursor = KyGePoint3d(1, 2, 4);
  line.geometryType = KYRGEOM_LINE;
  line.lineStart = KyGePoint3d(0, 0, 0);
  line.lineEnd = KyGePoint3d(10, 0, 0);
  kytyp::PushPick(line);
  IUnknown* unknown = nullptr;
  gpKyContext->createInput(&unknown);
  MObjPtr<IEntityMonitor> monitor;
  monitor = unknown;
  unknown->Release();
  PickResult result;
  ASSERT_EQ(monitor->getInput(u"Select line", 256, &result, 0, nullptr), S_OK) << "no sink: taken as it comes";
  EXPECT_EQ(result.m_nGeomType, KYRGEOM_LINE);
  EXPECT_EQ(result.m_idObject, FilledId(0x42));
  EXPECT_EQ(result.m_pntPick.z, 3);
  EXPECT_EQ(result.m_pntCursor.z, 4);
  KyGePoint3d start, end;
  // The end points given with the answer come back as a line geometry inside the result, so
  // callers can work with the picked line without looking up the object.
  ASSERT_TRUE(result.m_geometry.getLine(start, end));
  EXPECT_EQ(end.x, 10);
  EXPECT_EQ(kytyp::TakePrompts(), std::vector<std::u16string>{u"Select line"});
}

// A modeless window that works while the input waits: its button 1 stops the input (as a
// dialog's OK does), button 2 only counts.
IKyInput* gModelessInput = nullptr;
std::vector<int> gModelessClicks;
// The window procedure has no object to work on, so it reaches the running input and the list of
// clicks through globals. A click is noted before stopInput, so the one that ends the input is
// counted as well.
LRESULT CALLBACK ModelessProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    gModelessClicks.push_back(LOWORD(wParam));
    if (LOWORD(wParam) == 1 && gModelessInput)
      gModelessInput->stopInput();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct ModelessCase {
  const char* name;
  // In queue order: a pick answer (>= 0: a point at that x; -1 Escape; -2 Enter) or a click (100 + button).
  std::vector<int> queue;
  // This interface reports the end of the input by the KYRINPUT_KIND values, unlike the entity
  // monitor, which uses KYRINPUT_CANCELLED and KYRINPUT_ENTER.
  HRESULT expected;
  std::vector<int> clicks;
  // Answers and actions that must remain in the queues, which shows how far the input went before
  // it ended.
  size_t picksLeft;
  size_t actionsLeft;
};

TEST_F(HostServices, HostInputPumpsTheWindowsPlayingTheActionsQueuedBeforeItsAnswer) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ModelessProc;
  wc.lpszClassName = u"KyInputModeless";
  ASSERT_NE(RegisterClassW(&wc), 0);
  // Queue order decides. With {101, 7} the click on button 1 comes first and stops the input, so
  // the pick remains; with {7, 101} the pick ends the input and the click remains. Without any
  // pick the clicks are played and the input then counts as escaped.
  const ModelessCase cases[] = {
      {"stopped by a click before the pick", {101, 7}, KYRINPUT_BROKEN, {1}, 1, 0},
      {"a click, then the pick", {102, 7}, S_OK, {2}, 0, 0},
      {"the pick before a click: the click waits", {7, 101}, S_OK, {}, 0, 1},
      {"clicks around the pick", {102, 7, 101}, S_OK, {2}, 0, 1},
      {"nobody answers: every click plays, then cancelled", {102, 102}, KYRINPUT_KIND_ESCAPE, {2, 2}, 0, 0},
      {"escape", {-1}, KYRINPUT_KIND_ESCAPE, {}, 0, 0},
      {"enter", {-2}, KYRINPUT_KIND_ENTER, {}, 0, 0},
  };
  for (const ModelessCase& c : cases) {
    SCOPED_TRACE(c.name);
    kywin::ClearAnswers();
    // Leftover clicks of the case before are discarded, since they aim at buttons of a window that
    // has been destroyed.
    kywin::TakeLeftoverUi();
    gModelessClicks.clear();
    HWND frame = CreateWindowExW(0, u"KyInputModeless", u"Modeless", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame);
    // The buttons carry the control ids 1 and 2, which arrive in the low word of WM_COMMAND and
    // are what the window procedure notes. A queue item of 101 therefore means the button at index
    // 0.
    HWND buttons[2];
    for (int id = 1; id <= 2; ++id)
      buttons[id - 1] = CreateWindowExW(0, u"BUTTON", u"B", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10 + 60 * id, 10, 50,
                                        20, frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    for (int item : c.queue) {
      if (item >= 100) {
        kywin::UiAction click;
        click.kind = kywin::UiKind::Click;
        click.target.window = buttons[item - 101];
        kywin::QueueUi(click);
      } else if (item >= 0) {
        kytyp::PushPick(Point(item));
      } else {
        kytyp::PushPick(Typed(item == -1 ? kytyp::PickAnswer::Cancel : kytyp::PickAnswer::Enter));
      }
    }
    IUnknown* unknown = nullptr;
    ASSERT_EQ(gpKyContext->createInput(&unknown), S_OK);
    void* face = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IKyInput, &face), S_OK);
    unknown->Release();
    // The global must be set before the input starts pumping, as the first click may already need
    // it to stop the input.
    gModelessInput = static_cast<IKyInput*>(face);
    PickResult result;
    EXPECT_EQ(gModelessInput->getInput(u"", 0, &result, 0, nullptr), c.expected);
    if (c.expected == S_OK) {
      EXPECT_EQ(result.m_pntPick.x, 7);
    }
    gModelessInput->Release();
    // Cleared at once after the release, so that a click handled later cannot reach an input that
    // is gone.
    gModelessInput = nullptr;
    EXPECT_EQ(gModelessClicks, c.clicks);
    size_t picks = 0;
    // Draining the pick answers counts them and empties the queue at the same time.
    while (kywin::TakeAnswer(kywin::AnswerKind::Pick))
      ++picks;
    EXPECT_EQ(picks, c.picksLeft);
    EXPECT_EQ(kywin::TakeLeftoverUi().size(), c.actionsLeft);
    DestroyWindow(frame);
  }
  // The next test registers the same class name again and expects that to succeed.
  UnregisterClassW(u"KyInputModeless", nullptr);
}

TEST_F(HostServices, TheEntityMonitorPumpsToo) {
  // A click queued before the pick reaches its window before the pick is taken.
  WNDCLASSW wc{};
  wc.lpfnWndProc = ModelessProc;
  wc.lpszClassName = u"KyInputModeless";
  ASSERT_NE(RegisterClassW(&wc), 0);
  // The list of clicks is shared with the test before, so it has to start empty here.
  gModelessClicks.clear();
  HWND frame = CreateWindowExW(0, u"KyInputModeless", u"Modeless", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  HWND button = CreateWindowExW(0, u"BUTTON", u"B", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 50, 20, frame,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(2)), nullptr, nullptr);
  kywin::UiAction click;
  click.kind = kywin::UiKind::Click;
  click.target.window = button;
  kywin::QueueUi(click);
  // Queued behind the click. The input runs without a sink, so the click can reach its window only
  // if the monitor itself pumps messages before it takes this pick.
  kytyp::PushPick(Point(3));
  IUnknown* unknown = nullptr;
  ASSERT_EQ(gpKyContext->createInput(&unknown), S_OK);
  MObjPtr<IEntityMonitor> monitor;
  monitor = unknown;
  unknown->Release();
  PickResult result;
  EXPECT_EQ(monitor->getInput(u"Select", 1, &result, 0, nullptr), S_OK);
  EXPECT_EQ(gModelessClicks, std::vector<int>{2});
  DestroyWindow(frame);
  UnregisterClassW(u"KyInputModeless", nullptr);
}

TEST_F(HostServices, PickAnswerTextsReadBackAndBadOnesAreRefused) {
  kytyp::PickAnswer line;
  line.kind = kytyp::PickAnswer::Object;
  line.object = FilledId(0x42);
  line.point = KyGePoint3d(1.5, -2, 1e-9);
  line.cursor = KyGePoint3d(0.1, 0.2, 0.3);
  line.geometryType = KYRGEOM_LINE;
  line.lineEnd = KyGePoint3d(10, 0, 0);
  // The round trip is checked on the text: writing, parsing and writing again must give the same
  // characters. The small and fractional numbers would show a loss of digits.
  const std::u16string text = kytyp::PickAnswerText(line);
  const std::optional<kytyp::PickAnswer> back = kytyp::ParsePickAnswer(kytyp::PickAnswer::Object, text);
  ASSERT_TRUE(back);
  EXPECT_EQ(kytyp::PickAnswerText(*back), text);
  EXPECT_EQ(back->point.y, -2);
  EXPECT_EQ(back->cursor->x, 0.1);
  // Among the reasons for refusal are an empty text, too few or too many coordinates, a letter for
  // a number, an unknown field, a fractional geometry type, an id cut short and two blanks between
  // fields.
  const char16_t* bad[] = {u"",
                           u"p=1,2",
                           u"p=1,2,3,4",
                           u"p=a,2,3",
                           u"q=1,2,3",
                           u"p=1,2,3 g=256",
                           u"p=1,2,3 g=1.5",
                           u"o={42} p=1,2,3",
                           u"p=1,2,3 s=1,1,1",
                           u"p=1,2,3  c=1,2,3"};
  for (size_t i = 0; i < std::size(bad); ++i)
    EXPECT_FALSE(kytyp::ParsePickAnswer(kytyp::PickAnswer::Point, bad[i])) << "case " << i;
  // The text is a good one for a point pick, so the refusal depends on the kind asked for.
  // Likewise Enter takes no text, and 42 is no kind of answer.
  EXPECT_FALSE(kytyp::ParsePickAnswer(kytyp::PickAnswer::Object, u"p=1,2,3")) << "an object pick names its object";
  EXPECT_FALSE(kytyp::ParsePickAnswer(kytyp::PickAnswer::Enter, u"x"));
  EXPECT_FALSE(kytyp::ParsePickAnswer(42, u""));
}

// o=#N names the document's N-th object when the pick is taken: an object made during the
// input that is not the last one made. A number that is not a whole one from 1 is refused.
TEST_F(HostServices, PickOfTheNthObject) {
  const std::optional<kytyp::PickAnswer> third = kytyp::ParsePickAnswer(kytyp::PickAnswer::Object, u"o=#3 p=1,2,3");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->objectNumber, 3);
  // The number is written back as #3 and not as an id, since it is not tied to an object yet.
  EXPECT_EQ(kytyp::PickAnswerText(*third), u"o=#3 p=1,2,3");
  for (const char16_t* bad : {u"o=#0 p=1,2,3", u"o=#-1 p=1,2,3", u"o=#1.5 p=1,2,3", u"o=# p=1,2,3", u"o=#x p=1,2,3"})
    EXPECT_FALSE(kytyp::ParsePickAnswer(kytyp::PickAnswer::Object, bad)) << std::string(bad, bad + 6);

  kytyp::NewDocument(u"picks");
  std::vector<kyrWorkID> ids;
  for (int i = 0; i < 3; ++i)
    ids.push_back(kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {}));
  // Counting starts at 1, so number 2 is the entry at index 1. Both 0 and 4 lie outside the three
  // objects and give a null id.
  EXPECT_EQ(kytyp::DocumentObjectId(2), ids[1]);
  EXPECT_TRUE(kyrIsNullWorkID(kytyp::DocumentObjectId(4)));
  EXPECT_TRUE(kyrIsNullWorkID(kytyp::DocumentObjectId(0)));
  kytyp::PushPick(*third);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(gpKyContext->createInput(&unknown), S_OK);
  MObjPtr<IEntityMonitor> monitor;
  monitor = unknown;
  unknown->Release();
  PickResult result;
  ASSERT_EQ(monitor->getInput(u"Select", 1, &result, 0, nullptr), S_OK);
  // The third object was the last one added, found by its number at the moment the pick was taken.
  EXPECT_EQ(result.m_idObject, ids[2]);
}

// Cursor moves, the input's state word and a composite's id path: read back from their texts;
// a path without an object, a state that is no 32-bit word, a bad id are refused.
TEST_F(HostServices, MoveAnswersStatesAndPathsReadBack) {
  // The state word takes the full range of 32 bits: 4294967295 is accepted here and 4294967296 is
  // refused further down. Without the field the state is 0, and a move may come without an object.
  const struct {
    const char16_t* text;
    DWORD state;
    bool object;
  } good[] = {
      {u"p=1,2,3", 0, false},
      {u"o={42424242-4242-4242-4242-424242424242} p=1,2,3 f=16", 16, true},
      {u"p=1,2,3 f=4294967295", 0xFFFFFFFF, false},
  };
  for (const auto& c : good) {
    const std::optional<kytyp::PickAnswer> move = kytyp::ParsePickAnswer(kytyp::PickAnswer::Move, c.text);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->state, c.state);
    EXPECT_EQ(!kyrIsNullWorkID(move->object), c.object);
    // The answer is read back from its own text, so state and text have to survive both
    // directions.
    const std::optional<kytyp::PickAnswer> back =
        kytyp::ParsePickAnswer(kytyp::PickAnswer::Move, kytyp::PickAnswerText(*move));
    ASSERT_TRUE(back);
    EXPECT_EQ(kytyp::PickAnswerText(*back), kytyp::PickAnswerText(*move));
    EXPECT_EQ(back->state, c.state);
  }
  const std::optional<kytyp::PickAnswer> path = kytyp::ParsePickAnswer(
      kytyp::PickAnswer::Object,
      u"o={42424242-4242-4242-4242-424242424242} p=0,0,0 i={43434343-4343-4343-4343-434343434343},"
      u"{44444444-4444-4444-4444-444444444444}");
  ASSERT_TRUE(path);
  // The path lists its ids in the order given, divided by a comma without a blank, because a blank
  // would start the next field.
  ASSERT_EQ(path->path.size(), 2u);
  EXPECT_EQ(path->path[1], FilledId(0x44));
  const std::optional<kytyp::PickAnswer> back =
      kytyp::ParsePickAnswer(kytyp::PickAnswer::Object, kytyp::PickAnswerText(*path));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->path, path->path);
  // Each text is tried both as an object pick and as a move, and neither may accept it.
  const char16_t* bad[] = {u"p=1,2,3 f=-1",
                           u"p=1,2,3 f=1.5",
                           u"p=1,2,3 f=4294967296",
                           u"p=1,2,3 i={43434343-4343-4343-4343-434343434343}",
                           u"o={42424242-4242-4242-4242-424242424242} p=1,2,3 i=",
                           u"o={42424242-4242-4242-4242-424242424242} p=1,2,3 i={43},{44}"};
  for (size_t i = 0; i < std::size(bad); ++i)
    EXPECT_FALSE(kytyp::ParsePickAnswer(kytyp::PickAnswer::Object, bad[i]) ||
                 kytyp::ParsePickAnswer(kytyp::PickAnswer::Move, bad[i]))
        << "case " << i;
}

// What a sink sees of each answer: the object under the cursor (never one the input is about),
// the state word while it is reported, and the picked geometry's path.
class StateSink : public IUniEntMonitorSink {
public:
  // Needed during the callback: the state word is not part of the pick and has to be asked from
  // the monitor.
  IEntityMonitor* monitor = nullptr;
  std::vector<std::string> log;
  // Writes one compact line for each call, such as "1 o f16": the x of the point, an o when an
  // object is under the cursor, and the state at that moment.
  void OnMonitorInput(PickResult* pick, BYTE*) override {
    log.push_back(std::to_string(static_cast<int>(pick->m_pntPick.x)) +
                  (kyrIsNullWorkID(pick->m_idObject) ? "" : " o") + " f" + std::to_string(monitor->getInputState()));
  }
};

TEST_F(HostServices, CursorMovesReachTheSinkWithoutEndingTheInput) {
  // Parses and queues in one step. The parsed answer is used without a check, so the texts passed
  // in must be valid.
  const auto answer = [](kytyp::PickAnswer::Kind kind, const char16_t* text) {
    kytyp::PushPick(*kytyp::ParsePickAnswer(kind, text));
  };
  answer(kytyp::PickAnswer::Move, u"o={42424242-4242-4242-4242-424242424242} p=1,0,0 f=16");
  answer(kytyp::PickAnswer::Move, u"o={43434343-4343-4343-4343-434343434343} p=2,0,0");
  answer(kytyp::PickAnswer::Object,
         u"o={42424242-4242-4242-4242-424242424242} p=3,0,0 i={44444444-4444-4444-4444-444444444444}");
  IUnknown* unknown = nullptr;
  ASSERT_EQ(gpKyContext->createInput(&unknown), S_OK);
  MObjPtr<IEntityMonitor> monitor;
  monitor = unknown;
  unknown->Release();
  StateSink sink;
  sink.monitor = monitor;
  monitor->setSink(&sink, nullptr);
  kyrWorkIDArray excluded;
  // The id 0x43 is one the input is about. The second move passes over it, and the sink must see
  // no object there, although the answer names one.
  excluded.Add(FilledId(0x43));
  monitor->setObjectIds(excluded);
  PickResult result;
  ASSERT_EQ(monitor->getInput(u"Select", 0, &result, 0, nullptr), S_OK);
  // Two moves and the final pick all reach the sink, but the pick alone ends the input. The state
  // 16 holds for its own move and is back at 0 for the next.
  EXPECT_EQ(sink.log, (std::vector<std::string>{"1 o f16", "2 f0", "3 o f0"}));
  EXPECT_EQ(monitor->getInputState(), 0u);
  EXPECT_EQ(result.m_pntPick.x, 3);
  // The geometry parameter carries both the picked object and the path inside it, so a caller can
  // find the nested part without asking again.
  EXPECT_EQ(result.m_geomParam.m_idObject, FilledId(0x42));
  ASSERT_EQ(result.m_geomParam.m_path.getPath().GetSize(), 1);
  EXPECT_EQ(result.m_geomParam.m_path.getPath()[0], FilledId(0x44));
}

// o=preview:K names the K-th entity of the newest preview when the answer is taken; k=ctrl holds
// Ctrl down while the sink hears of that answer only.
class KeySink : public IUniEntMonitorSink {
public:
  std::vector<std::string> log;
  std::vector<kyrWorkID> objects;
  void OnMonitorInput(PickResult* pick, BYTE*) override {
    // GetKeyState returns a negative number while a key is held down, because the high bit marks
    // it. The state is read inside the callback, the one moment when the answer's Ctrl key counts
    // as pressed.
    log.push_back(std::to_string(static_cast<int>(pick->m_pntPick.x)) + (GetKeyState(VK_CONTROL) < 0 ? " ctrl" : ""));
    objects.push_back(pick->m_idObject);
  }
};

TEST_F(HostServices, PreviewEntitiesAndTheCtrlKeyInPickAnswers) {
  // Both forms, with and without a preview entity, must be written back exactly as they were read.
  for (const char16_t* text : {u"o=preview:2 p=1,2,3 k=ctrl", u"p=1,2,3 k=ctrl"}) {
    const std::optional<kytyp::PickAnswer> back = kytyp::ParsePickAnswer(kytyp::PickAnswer::Move, text);
    ASSERT_TRUE(back);
    EXPECT_EQ(kytyp::PickAnswerText(*back), text);
  }
  for (const char16_t* bad :
       {u"o=preview:0 p=1,2,3", u"o=preview: p=1,2,3", u"o=preview:1.5 p=1,2,3", u"p=1,2,3 k=shift", u"p=1,2,3 k="})
    EXPECT_FALSE(kytyp::ParsePickAnswer(kytyp::PickAnswer::Move, bad)) << std::string(bad, bad + 12);

  kytyp::NewDocument(u"picks");
  IKyPreview* preview = nullptr;
  ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
  IKyPreviewEntity* entities[2] = {nullptr, nullptr};
  for (IKyPreviewEntity*& entity : entities)
    ASSERT_EQ(preview->createEntity(KYRGEOM_LINE, &entity), S_OK);
  // The preview has two entities. Number 2 is the last of them, and number 3 in the next answer
  // names none, which gives the sink a null id instead of ending the input.
  kytyp::PushPick(*kytyp::ParsePickAnswer(kytyp::PickAnswer::Move, u"o=preview:2 p=1,0,0 k=ctrl"));
  kytyp::PushPick(*kytyp::ParsePickAnswer(kytyp::PickAnswer::Move, u"o=preview:3 p=2,0,0"));
  kytyp::PushPick(*kytyp::ParsePickAnswer(kytyp::PickAnswer::Point, u"p=3,0,0 k=ctrl"));
  IUnknown* unknown = nullptr;
  ASSERT_EQ(gpKyContext->createInput(&unknown), S_OK);
  MObjPtr<IEntityMonitor> monitor;
  monitor = unknown;
  unknown->Release();
  KeySink sink;
  monitor->setSink(&sink, nullptr);
  PickResult result;
  ASSERT_EQ(monitor->getInput(u"Select", 0, &result, 0, nullptr), S_OK);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"1 ctrl", "2", "3 ctrl"}));
  // The last answer held Ctrl down too, so this shows that the key is let go after the input and
  // does not leak into later code.
  EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0);
  ASSERT_EQ(sink.objects.size(), 3u);
  EXPECT_EQ(sink.objects[0], entities[1]->getWorkId());
  EXPECT_TRUE(kyrIsNullWorkID(sink.objects[1])) << "there is no third entity";
  for (IKyPreviewEntity* entity : entities)
    entity->Release();
  preview->Release();
}

// The document's object ids without storing the objects: those ExportDocument lists, in its
// order, preview entities left out.
TEST_F(HostServices, DocumentObjectIdsAreTheExportedEntitiesIds) {
  EXPECT_TRUE(kytyp::DocumentObjectIds().empty()) << "no document";
  const kyrWorkID document = kytyp::NewDocument(u"ids");
  const kyrWorkID first = kytyp::AddHostObject(FilledId(0x75), CLSID_KyPartObject, {});
  IKyPreview* preview = nullptr;
  ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
  IKyPreviewEntity* entity = nullptr;
  ASSERT_EQ(preview->createEntity(KYRGEOM_LINE, &entity), S_OK);
  // The preview entity really becomes an object of the document, so queryObjects counts three. It
  // is missing from the export and from DocumentObjectIds, which must agree on that.
  ASSERT_EQ(gpKyObjManager->addObject(entity), S_OK);
  const kyrWorkID second = kytyp::AddHostObject(FilledId(0x74), CLSID_KyPartObject, {});
  ObjectQuery all;
  kyrWorkIDArray listed;
  ASSERT_EQ(gpKyObjManager->queryObjects(all, listed), S_OK);
  ASSERT_EQ(listed.GetSize(), 3) << "the preview entity is in the document";
  // The first object has the larger id, 0x75 before 0x74, so a list sorted by id instead of by
  // order of adding would fail.
  EXPECT_EQ(kytyp::DocumentObjectIds(), (std::vector<kyrWorkID>{first, second}));
  kytyp::DocumentImage image;
  ASSERT_TRUE(kytyp::ExportDocument(document, image));
  ASSERT_EQ(image.entities.size(), 2u);
  EXPECT_EQ(image.entities[0].id, first);
  EXPECT_EQ(image.entities[1].id, second);
  entity->Release();
  preview->Release();
}

// A query by box (kind 19) finds the parts whose origin or a working plane lies in the box; the
// working planes of a catalogue part are in the part's own axes.
TEST_F(HostServices, ABoxQueryFindsPartsByTheirOriginOrAWorkingPlane) {
  kytyp::ParamImage plane;
  plane.name = u"WP1";
  plane.type = KYRPARAM_POINT_DIRECTION;
  plane.point[0] = 100;
  // X1 is a point with a direction like WP1 and differs by name and place. The query must not take
  // it for a working plane, which the box at (300, 0) tests.
  kytyp::ParamImage other = plane;
  other.name = u"X1";
  other.point[0] = 300;
  kytyp::DocumentImage image;
  image.title = u"box";
  kytyp::EntityImage plain;
  plain.id = FilledId(0x81);
  plain.classId = CLSID_KyPartObject;
  plain.params = {plane, other};
  // The plain part has its origin at (0, 500) but its WP1 is in world axes, so it is found at
  // (100, 0) and not at (100, 500).
  plain.part.emplace();
  plain.part->origin[1] = 500;
  kytyp::EntityImage catalogue = plain;
  catalogue.id = FilledId(0x82);
  catalogue.part->origin[0] = 1000; // its x axis along world y: WP1 lies at (1000, 100, 0)
  catalogue.part->origin[1] = 0;
  catalogue.part->direction[0] = 0;
  catalogue.part->direction[1] = 1;
  catalogue.part->normal[0] = -1;
  catalogue.part->normal[1] = 0;
  catalogue.part->localPorts = true;
  image.entities = {plain, catalogue};
  ASSERT_FALSE(kyrIsNullWorkID(kytyp::ImportDocument(image)));
  // Asks for a box two units wide centred on the given point in the plane z = 0, small enough that
  // the tested places do not mix.
  auto inBox = [](double x, double y) {
    ObjectQuery query;
    query.m_nKind = 19;
    query.m_box.set(KyGePoint3d(x - 1, y - 1, -1), KyGePoint3d(x + 1, y + 1, 1));
    kyrWorkIDArray ids;
    EXPECT_EQ(gpKyObjManager->queryObjects(query, ids), S_OK);
    return std::vector<kyrWorkID>(ids.GetData(), ids.GetData() + ids.GetSize());
  };
  EXPECT_EQ(inBox(0, 500), std::vector<kyrWorkID>{FilledId(0x81)}) << "the origin";
  EXPECT_EQ(inBox(100, 0), std::vector<kyrWorkID>{FilledId(0x81)}) << "a working plane in world axes";
  EXPECT_EQ(inBox(1000, 100), std::vector<kyrWorkID>{FilledId(0x82)}) << "a working plane in the part's axes";
  EXPECT_EQ(inBox(1000, 0), std::vector<kyrWorkID>{FilledId(0x82)}) << "the catalogue part's origin";
  EXPECT_TRUE(inBox(300, 0).empty()) << "a point that is no working plane";
  EXPECT_TRUE(inBox(-100, 0).empty());
}

// The query by box reads the parts of the grid cells its box covers: what it answers is what a
// walk of every part with the exact test answers (worked out here from the parts' places), in the
// document's order, after parts are placed anew, get a working plane, are erased and added, near
// cell borders (cells of 1000) and for a box over many cells.
TEST_F(HostServices, ABoxQueryAnswersAsAWalkOfEveryPartAfterPartsMove) {
  kytyp::DocumentImage image;
  image.title = u"grid";
  // The parts get the ids 0x90 to 0xB7, stand half a unit before each multiple of 500 along x, and
  // change between three rows at y = 0, 100 and 200.
  for (int i = 0; i < 40; ++i) {
    kytyp::EntityImage part;
    part.id = FilledId(static_cast<BYTE>(0x90 + i));
    part.classId = CLSID_KyPartObject;
    part.part.emplace();
    part.part->origin[0] = 500.0 * i - 0.5; // half of them a hair before a cell border
    part.part->origin[1] = 100.0 * (i % 3);
    image.entities.push_back(part);
  }
  ASSERT_FALSE(kyrIsNullWorkID(kytyp::ImportDocument(image)));
  // Where each part's points are, as the test moves them: its origin and working planes.
  std::map<BYTE, std::vector<KyGePoint3d>> places;
  // The test's own copy of where things are, to be changed along with the document. The map runs
  // through the ids upwards, which is also the order of the parts in the document, so results can
  // be compared as lists.
  for (int i = 0; i < 40; ++i)
    places[static_cast<BYTE>(0x90 + i)] = {KyGePoint3d(500.0 * i - 0.5, 100.0 * (i % 3), 0)};
  const auto query = [](const KyGePoint3d& low, const KyGePoint3d& high) {
    ObjectQuery q;
    q.m_nKind = 19;
    q.m_box.set(low, high);
    kyrWorkIDArray ids;
    EXPECT_EQ(gpKyObjManager->queryObjects(q, ids), S_OK);
    return std::vector<kyrWorkID>(ids.GetData(), ids.GetData() + ids.GetSize());
  };
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    // Some boxes are empty at first and fill later: the one about (1000, 0, 0) waits for the
    // working plane and the one of no size at (7000, 400, 0) for a moved part. Others catch one
    // part near a border, all parts, or a place just beside a part, as at x = 2499.5, where the
    // part is at y = 200.
    const struct {
      KyGePoint3d low, high;
    } boxes[] = {{{-1, -1, -1}, {1, 1, 1}},           {{999, -1, -1}, {1001, 1, 1}},
                 {{-10, -10, -1}, {20000, 300, 1}},   {{4499, 0, -1}, {4500, 200, 1}},
                 {{7000, 400, -1}, {7000, 400, 1}},   {{-1e6, -1e6, -1e6}, {1e6, 1e6, 1e6}},
                 {{2499.4, 99, -1}, {2499.6, 101, 1}}};
    for (const auto& b : boxes) {
      kyrBoundBlock box;
      box.set(b.low, b.high);
      std::vector<kyrWorkID> expected;
      for (const auto& [fill, points] : places)
        for (const KyGePoint3d& p : points)
          if (box.contains(p)) {
            expected.push_back(FilledId(fill));
            break;
          }
      EXPECT_EQ(query(b.low, b.high), expected) << b.low.x << " " << b.high.x;
    }
  };
  check("as loaded");
  // Looks the part up anew for every use and returns its placement interface, so no reference to a
  // part is held over an erasure.
  const auto part = [](BYTE fill) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, FilledId(fill));
    return MComQIPtr<IKyPartObject, &IID_IKyPartObject>(static_cast<IKyObject*>(object));
  };
  // Placed anew: from beside the origin to a cell far off, and from far off to the origin.
  ASSERT_EQ(part(0x90)->setPlacement(KyGePoint3d(7000, 400, 0), KyGeVector3d(1, 0, 0), KyGeVector3d(0, 1, 0)), S_OK);
  // The part now stands exactly on the box of no size at (7000, 400, 0), which has to find it: the
  // borders of a box belong to it.
  places[0x90] = {KyGePoint3d(7000, 400, 0)};
  ASSERT_EQ(part(0x9F)->setPlacement(KyGePoint3d(0.5, 0, 0), KyGeVector3d(1, 0, 0), KyGeVector3d(0, 1, 0)), S_OK);
  places[0x9F] = {KyGePoint3d(0.5, 0, 0)};
  check("after two moves");
  // A working plane set on a part: the part is found at it too.
  EntityParam plane;
  plane.SetName(u"WP1");
  plane.m_point = KyGePoint3d(1000, 0.5, 0);
  plane.m_vector = KyGeVector3d(1, 0, 0);
  plane.m_nType = KYRPARAM_POINT_DIRECTION;
  ASSERT_EQ(part(0xA0)->setParam(plane), S_OK);
  // The plane is added to the part's places and does not replace its origin. The part stands at x
  // = 7999.5, so it now has points in two cells far apart and must leave or enter neither wrongly.
  places[0xA0].push_back(KyGePoint3d(1000, 0.5, 0));
  check("after a working plane");
  // Erased.
  ASSERT_TRUE(kytyp::EraseObjectNotifying(FilledId(0x92)));
  places.erase(0x92);
  check("after an erasure");
}

TEST_F(HostServices, ObjectsAreSelectedByClassAndMarkedByState) {
  kytyp::NewDocument(u"d");
  // Two of the three objects share this class; 0x72 has another one and must be passed over when
  // parts of the wanted class are selected.
  const CLSID wanted = FilledId(0x66).id;
  EXPECT_EQ(kytyp::AddHostObject(FilledId(0x71), wanted, {}), FilledId(0x71));
  EXPECT_EQ(kytyp::AddHostObject(FilledId(0x72), FilledId(0x67).id, {}), FilledId(0x72));
  EXPECT_EQ(kytyp::AddHostObject(FilledId(0x73), wanted, {}), FilledId(0x73));
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, FilledId(0x71));
  ASSERT_TRUE(object);
  EXPECT_TRUE(object->isKindOf(wanted)) << "a host object is of its class's kind";
  EXPECT_FALSE(object->isKindOf(FilledId(0x67).id));

  const auto pick = [](BYTE fill) {
    kytyp::PickAnswer answer;
    answer.kind = kytyp::PickAnswer::Object;
    answer.object = FilledId(fill);
    kytyp::PushPick(answer);
  };
  const auto enter = [] {
    kytyp::PickAnswer answer;
    answer.kind = kytyp::PickAnswer::Enter;
    kytyp::PushPick(answer);
  };
  // In the first case 0x72 is skipped for its class and 0x73 ends the single selection, so 0x71 is
  // not used. In the second 0x71 is picked twice and counted once, and Enter ends the selection. A
  // cancel gives up what was already picked.
  const struct {
    const char* what;
    std::vector<int> picks; // object fills; 0 Enter, -1 cancel
    int single;
    HRESULT hr;
    std::vector<BYTE> ids;
  } cases[] = {
      {"one of the class", {0x72, 0x73, 0x71}, 1, S_OK, {0x73}},
      {"several until Enter, each once", {0x71, 0x72, 0x71, 0x73, 0}, 0, S_OK, {0x71, 0x73}},
      {"cancelled", {0x71, -1}, 0, S_FALSE, {}},
      {"nothing answered", {}, 1, S_FALSE, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The single selection leaves an answer in the queue, which would otherwise be the first pick
    // of the next case.
    kywin::ClearAnswers();
    for (int p : c.picks) {
      if (p > 0)
        pick(static_cast<BYTE>(p));
      else if (p == 0)
        enter();
      else
        kytyp::PushPick(*kytyp::ParsePickAnswer(kytyp::PickAnswer::Cancel, u""));
    }
    kyrWorkIDArray ids;
    ids.Add(FilledId(0x99)); // emptied first
    EXPECT_EQ(gpKyObjManager->selectObjects(ids, c.single, u"Select parts", wanted), c.hr);
    std::vector<kyrWorkID> got(ids.GetData(), ids.GetData() + ids.GetSize());
    std::vector<kyrWorkID> expected;
    for (BYTE fill : c.ids)
      expected.push_back(FilledId(fill));
    EXPECT_EQ(got, expected);
  }
  // One prompt for each case, however many objects were picked in it.
  EXPECT_EQ(kytyp::TakePrompts().size(), std::size(cases));

  // State marks come on top of the object's own state and go with a reset.
  kytyp::SetObjectState(FilledId(0x71), 0x20);
  EXPECT_EQ(gpKyObjManager->setObjectState(FilledId(0x71), 0xFA000000), S_OK);
  // The marks 0xFA000000 are joined with the object's own 0x20 and do not replace it, so resetting
  // them gives back 0x20 and not 0.
  EXPECT_EQ(gpKyObjManager->getObjectState(FilledId(0x71)), 0xFA000020u);
  EXPECT_EQ(gpKyObjManager->resetObjectState(FilledId(0x71)), S_OK);
  EXPECT_EQ(gpKyObjManager->getObjectState(FilledId(0x71)), 0x20u);
  EXPECT_EQ(gpKyObjManager->setObjectState(FilledId(0x79), 0xFA000000), E_FAIL);
  EXPECT_EQ(gpKyObjManager->resetObjectState(FilledId(0x79)), E_FAIL);
}

// Numbers of a pick answer: the geometry type is an int and the coordinates are finite; any other
// number text is refused before anything converts it.
TEST_F(HostServices, PickAnswerNumbersOutsideTheirRangeAreRefused) {
  // The type must be a whole number in the range of a 32-bit int. The limits 2147483647 and
  // -2147483648 pass and their neighbours fail; 1e3 is whole and reads as 1000, while 0x10 and
  // 2147483647.5 are refused.
  const struct {
    const char16_t* number;
    std::optional<int> type; // the geometry type read, or refused
  } types[] = {
      {u"3e9", std::nullopt},          {u"-3e9", std::nullopt},
      {u"1e999", std::nullopt},        {u"-1e999", std::nullopt},
      {u"nan", std::nullopt},          {u"inf", std::nullopt},
      {u"2147483647", 2147483647},     {u"2147483648", std::nullopt},
      {u"-2147483648", INT_MIN},       {u"-2147483649", std::nullopt},
      {u"0x10", std::nullopt},         {u"1e3", 1000},
      {u"2147483647.5", std::nullopt}, {u"7", 7},
  };
  for (const auto& c : types) {
    SCOPED_TRACE(std::string(c.number, c.number + std::char_traits<char16_t>::length(c.number)));
    const std::optional<kytyp::PickAnswer> answer =
        kytyp::ParsePickAnswer(kytyp::PickAnswer::Point, std::u16string(u"p=0,0,0 g=") + c.number);
    ASSERT_EQ(answer.has_value(), c.type.has_value());
    if (answer) {
      EXPECT_EQ(answer->geometryType, *c.type);
    }
  }
  // The overflow is placed in each of the three coordinates and in the cursor, so none of them may
  // go unchecked.
  const char16_t* points[] = {u"p=1e999,0,0", u"p=0,-1e999,0", u"p=0,0,1e400", u"p=0,0,0 c=1e999,0,0"};
  for (const char16_t* text : points)
    EXPECT_FALSE(kytyp::ParsePickAnswer(kytyp::PickAnswer::Point, text)) << "an overflow is no coordinate";
  const std::optional<kytyp::PickAnswer> largest =
      kytyp::ParsePickAnswer(kytyp::PickAnswer::Point, u"p=1.7e308,-1e-320,0");
  ASSERT_TRUE(largest) << "the largest finite numbers and the subnormals are coordinates";
  EXPECT_EQ(largest->point.x, 1.7e308);
  EXPECT_EQ(largest->point.y, -1e-320);
}

// ---- The smaller services ----

TEST_F(HostServices, BrowserServerGateAndTransactions) {
  kytyp::AddBrowserNode(u"Nipple", DbId(19074439986691.0));
  IKyDbNode* node = gpKyBrowser->openNodeById(nullptr, DbId(19074439986691.0), 4096);
  ASSERT_NE(node, nullptr);
  KyrStringW name;
  node->getName(&name);
  EXPECT_EQ(Text(name), u"Nipple");
  node->Release();
  // An unknown id gives a null node, as does a name that differs in case alone, so both look-ups
  // need a check by the caller.
  EXPECT_EQ(gpKyBrowser->openNodeById(nullptr, DbId(1.0), 4096), nullptr);
  node = gpKyBrowser->openNodeByName(u"Nipple", 0);
  ASSERT_NE(node, nullptr);
  DbId id;
  node->getId(&id);
  EXPECT_EQ(id, DbId(19074439986691.0));
  node->Release();
  EXPECT_EQ(gpKyBrowser->openNodeByName(u"nipple", 0), nullptr);

  kyrGeomEntArray preview;
  preview.init(3, KYRGEOM_LINE);
  kyrWorkID shown;
  // The shown array is known by its own identity as well as by the id returned: hideTransient is
  // given the array here. Hiding it a second time answers S_FALSE and leaves the count at 0.
  EXPECT_EQ(gp3dServer->showTransient(preview, &shown), S_OK);
  EXPECT_FALSE(kyrIsNullWorkID(shown));
  EXPECT_EQ(kytyp::TransientCount(), 1);
  EXPECT_EQ(gp3dServer->hideTransient(preview), S_OK);
  EXPECT_EQ(gp3dServer->hideTransient(preview), S_FALSE);
  EXPECT_EQ(kytyp::TransientCount(), 0);

  kytyp::SetNativeVersion(0x17000000);
  // The upper byte alone is compared, as code that tells versions apart by it would do.
  EXPECT_EQ(gpKyNativeGate->getNativeVersion() >> 24, 0x17u);
  EXPECT_EQ(gpKyNativeGate->updateNativeEntity(FilledId(3), 1), S_OK);
  EXPECT_EQ(gpKyTransManager->abortTransaction(), S_FALSE) << "no undo group is open";
  EXPECT_FALSE(gp3dSite->isAvailable());
  kytyp::Set3dSiteAvailable(true);
  EXPECT_TRUE(gp3dSite->isAvailable());
  kytyp::SetCurrentStandard(2);
  EXPECT_EQ(gpKyStyleManager->getCurrentStandard(), 2);

  IKyrGraphics* graphics = gpKyContext->getGraphics();
  kyrJigStyle style;
  style.m_dwFlags = 0x80000000;
  EXPECT_EQ(graphics->drawJig(KyGePoint3d(1, 2, 0), KyGeVector3d(0, 1, 0), 0x20000000, style, 255), S_OK);
  EXPECT_EQ(graphics->clearJig(), S_OK);
  graphics->Release();
  IKyPreview* preview2 = nullptr;
  EXPECT_EQ(gpKyContext->createPreview(&preview2, nullptr), S_OK);
  EXPECT_EQ(preview2->update(0, 1), S_OK);
  preview2->Release();
  const std::vector<std::string> calls = ServiceCalls();
  EXPECT_EQ(calls[0], "IKyBrowser::openNodeById(null, 19074439986691, 0x1000)");
  // Index 4 follows the two look-ups by id and the two by name: the calls on the nodes themselves,
  // getName and getId, are not recorded.
  EXPECT_EQ(calls[4], "IKy3dServer::showTransient(3)");
  // Behind drawJig the record holds clearJig, createPreview and the preview's update, which puts
  // it fourth from the end. The flags of the style and the last argument are written in
  // hexadecimal.
  EXPECT_EQ(calls[calls.size() - 4], "IKyrGraphics::drawJig((1 2 0), (0 1 0), 0x20000000, 0x80000000, 0xFF)");
}

// ---- Records, resets and forgetting modules ----

TEST_F(HostServices, RecordedArgumentsAreReadable) {
  // Quotes, line breaks and backslashes are escaped, so a recorded call stays on one line and its
  // texts can be told from the quotes around them.
  EXPECT_EQ(kytyp::ArgText(u"a \"b\"\n\\"), u"\"a \\\"b\\\"\\n\\\\\"");
  EXPECT_EQ(kytyp::ArgText(nullptr), u"null");
  EXPECT_EQ(kytyp::ArgDouble(0.1), u"0.1");
  EXPECT_EQ(kytyp::ArgDouble(-7777777.0), u"-7777777");
  // The shortest text that reads back as the same double, whatever the number's size (the ids
  // of the host database are recorded as the doubles of their bits, many of them subnormal):
  // whole numbers in full, never rounded to an exponent form.
  const struct {
    // The pairs cover large and small exponents, a sum that needs 17 digits to read back,
    // subnormal numbers, the minus sign of zero, and the values that are no finite numbers.
    double value;
    const char16_t* text;
  } doubles[] = {{100.0, u"100"},
                 {20.0, u"20"},
                 {1500.0, u"1500"},
                 {1e21, u"1e+21"},
                 {1e-7, u"1e-07"},
                 {0.1 + 0.2, u"0.30000000000000004"},
                 {100.5, u"100.5"},
                 {0.00012, u"0.00012"},
                 {1.0 / 3.0, u"0.3333333333333333"},
                 {5e-324, u"5e-324"},
                 {1.5e-320, u"1.5e-320"},
                 {-0.0, u"-0"},
                 {std::numeric_limits<double>::infinity(), u"inf"},
                 {std::numeric_limits<double>::quiet_NaN(), u"nan"}};
  for (const auto& d : doubles)
    EXPECT_EQ(kytyp::ArgDouble(d.value), d.text) << d.value;
  EXPECT_EQ(kytyp::ArgHex(36), u"0x24");
  // Variants are written with their kind in front, so the text "x" and a number cannot be confused
  // in the record; one without a value is written as empty.
  EXPECT_EQ(kytyp::ArgVariant(KYRVariant()), u"empty");
  EXPECT_EQ(kytyp::ArgVariant(KYRVariant(u"x")), u"string:\"x\"");
  EXPECT_EQ(kytyp::ArgVariant(KYRVariant(static_cast<LONG>(-3))), u"int:-3");
  EXPECT_EQ(kytyp::FormatHostCall({"IKyContext::addCommand", {u"\"инш\"", u"0x0"}}),
            "IKyContext::addCommand(\"инш\", 0x0)");
}

// The record keeps numbers and ids raw and writes them when read: the texts must be those the
// Arg functions give, in the order of the calls, whatever else was recorded between them.
TEST_F(HostServices, TheRecordWritesKeptNumbersAndIdsWhenRead) {
  // Database ids are the doubles of their bits (worked out by hand as the shortest text that
  // reads back: 0x4059... is 100).
  const struct {
    ULONGLONG bits;
    const char* text;
  } ids[] = {{0x1, "5e-324"},
             {0x11, "8.4e-323"},
             {0x0000123456789ABCull, "9.8892171489205e-311"},
             {0x4059000000000000ull, "100"}};
  // No node has these ids, yet the failed look-ups are recorded with their arguments like
  // successful ones.
  for (const auto& id : ids)
    EXPECT_EQ(gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(id.bits), 0x1000), nullptr);
  kytyp::RecordHostCall("Other::texts", {u"\"a\"", u""});
  // A name from a buffer the caller then changes.
  std::string name = "Other::first";
  kytyp::RecordHostCall(name, {});
  name = "Other::again";
  kytyp::RecordHostCall(name, {u"x"});
  // A sub-identifier other than -1 is written behind the id after a colon, here as :5.
  kyrWorkID transient = FilledId(0x12);
  transient.subId = 5;
  EXPECT_EQ(gp3dServer->hideTransient(transient), S_FALSE);
  transient = FilledId(0x34); // the record does not follow the caller's id after the call

  const std::vector<std::string> expected = {"IKyBrowser::openNodeById(null, 5e-324, 0x1000)",
                                             "IKyBrowser::openNodeById(null, 8.4e-323, 0x1000)",
                                             "IKyBrowser::openNodeById(null, 9.8892171489205e-311, 0x1000)",
                                             "IKyBrowser::openNodeById(null, 100, 0x1000)",
                                             "Other::texts(\"a\", )",
                                             "Other::first()",
                                             "Other::again(x)",
                                             "IKy3dServer::hideTransient({12121212-1212-1212-1212-121212121212}:5)"};
  // The record is read as a copy and compared with a second reading. ServiceCalls then takes it
  // away, which leaves it empty.
  const std::vector<kytyp::HostCall> seen = kytyp::HostCalls();
  ASSERT_EQ(seen.size(), expected.size());
  EXPECT_EQ(seen[1].call, "IKyBrowser::openNodeById");
  EXPECT_EQ(seen[1].args, (std::vector<std::u16string>{u"null", u"8.4e-323", u"0x1000"}));
  EXPECT_EQ(seen[4].args, (std::vector<std::u16string>{u"\"a\"", u""}));
  EXPECT_TRUE(seen[5].args.empty());
  EXPECT_EQ(kytyp::HostCalls(), seen) << "reading keeps the record";
  EXPECT_EQ(ServiceCalls(), expected);
  EXPECT_TRUE(kytyp::HostCalls().empty()) << "taken";
  // Recording goes on after a take and after a clear.
  gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(0x11), 0);
  EXPECT_EQ(ServiceCalls(), std::vector<std::string>{"IKyBrowser::openNodeById(null, 8.4e-323, 0x0)"});
  kytyp::RecordHostCall("Other::texts", {u"y"});
  kytyp::ClearHostCalls();
  EXPECT_TRUE(kytyp::HostCalls().empty());
  kytyp::RecordHostCall("Other::texts", {u"z"});
  EXPECT_EQ(ServiceCalls(), std::vector<std::string>{"Other::texts(z)"});
}

TEST_F(HostServices, ResetForgetsEverythingAndForgetModuleDropsItsCode) {
  kyrCmd command(Handler, u"x", 0);
  gpKyContext->addCommand(&command);
  gpKyObjManager->registerClass(CLSID_Note, CreateNote, nullptr, -1, nullptr, 0);
  VettingSink sink;
  gpKyContext->addEventsSink(&sink, 0, 0);
  // The handler, the factory and the sink's code are this program's.
  const HMODULE self = GetModuleHandleW(nullptr);
  // The count tells how many registrations were dropped: the command's handler, the class's
  // factory and the events sink.
  EXPECT_EQ(kytyp::ForgetModule(self), 3);
  EXPECT_TRUE(kytyp::Commands().empty());
  EXPECT_TRUE(kytyp::Classes().empty());
  EXPECT_TRUE(kytyp::EventSinks().empty());

  // Several kinds of state are changed again, since ForgetModule dropped just the parts tied to
  // code. The reset must also bring back the default host type and the absent browser.
  gpKyContext->addCommand(&command);
  kytyp::NewDocument(u"d");
  kytyp::SetHostParam(1, KYRVariant(1.0));
  kytyp::SetHostType(4096);
  kytyp::SetServiceAbsent(kytyp::Service::Browser, true);
  kytyp::ResetHost();
  EXPECT_TRUE(kytyp::Commands().empty());
  EXPECT_FALSE(kytyp::ActiveDocument());
  EXPECT_FALSE(kytyp::HostParam(1));
  EXPECT_EQ(gpKyContext->getHostType(), 8192);
  EXPECT_NE(gpKyBrowser, nullptr);
  // The single entry is the getHostType call made a few lines above: the reset emptied the record,
  // and looking at the kytyp state adds nothing to it.
  EXPECT_EQ(kytyp::HostCalls().size(), 1u) << "only the call after the reset";
}

// A plug-in frees its reactor when it ends, before the host forgets its code: the host
// still tells the reactor's module from what it read when the message came.
TEST_F(HostServices, AReactorFreedBeforeItsModuleIsForgottenIsNotRead) {
  auto* reactor = new CountingReactor();
  const LONGLONG watched = gpKyNotificator->addMessage(u"watched", 0, 0, reactor, 0);
  // From here on the host holds a pointer to an object the test has given up. ForgetModule must
  // find the reactor by what was noted in addMessage, without calling into it.
  reactor->release();
  EXPECT_EQ(kytyp::ForgetModule(GetModuleHandleW(nullptr)), 1);
  EXPECT_EQ(kytyp::SelectNotification(watched), std::optional<bool>(false)) << "the message stays, without its reactor";
}

// ---- The script parser and the 3D bridge ----

int Twice(int argc, EntityParam* args, const kyrWorkID&, void*) {
  // The result is written back into the first argument and the return value says whether it
  // worked, so the test can look at both.
  if (argc != 1)
    return 0;
  args[0].SetDouble(args[0].m_dValue * 2);
  return 1;
}
// Touches none of its arguments and returns a number Twice cannot return, which shows which of the
// two functions ran.
int Thrice(int, EntityParam*, const kyrWorkID&, void*) { return 3; }

TEST_F(HostServices, ParserRegistersFunctionsByNameAndDefinesConstants) {
  // A missing function, a missing name and an empty name are each refused with a null handle and
  // leave nothing registered.
  EXPECT_EQ(RegisterStdFunction2(nullptr, u"Twice"), nullptr);
  EXPECT_EQ(RegisterStdFunction2(Twice, nullptr), nullptr);
  EXPECT_EQ(RegisterStdFunction2(Twice, u""), nullptr);
  void* handle = RegisterStdFunction2(Twice, u"Twice");
  EXPECT_NE(handle, nullptr);
  EXPECT_NE(RegisterStdFunction2(Thrice, u"Thrice"), nullptr);
  EXPECT_EQ(RegisterStdFunction2(Thrice, u"Twice"), handle) << "the same name, the same place";
  ASSERT_EQ(kyrparser::Functions().size(), 2u);
  EntityParam arg;
  arg.SetDouble(4);
  // The handle stayed the same, but the name now leads to Thrice, as the 3 shows. Registering
  // Twice again switches back, and 4 becomes 8 in the argument.
  EXPECT_EQ(kyrparser::CallFunction(u"Twice", 1, &arg, kyrWorkID()), 3) << "replaced";
  RegisterStdFunction2(Twice, u"Twice");
  EXPECT_EQ(kyrparser::CallFunction(u"Twice", 1, &arg, kyrWorkID()), 1);
  EXPECT_EQ(arg.m_dValue, 8);
  EXPECT_FALSE(kyrparser::CallFunction(u"twice", 1, &arg, kyrWorkID()));

  IKyParser* parser = nullptr;
  EXPECT_EQ(CreateIParser(nullptr), E_POINTER);
  ASSERT_EQ(CreateIParser(&parser), S_OK);
  EXPECT_EQ(parser->defineConstant(u"KYRCLC_UNDEFINED", -7777777.0), S_OK);
  EXPECT_EQ(parser->defineConstant(u"", 1.0), E_INVALIDARG);
  EXPECT_EQ(parser->Release(), 0u);
  // The parser object has been released by now: constants are kept outside it and can still be
  // read.
  EXPECT_EQ(kyrparser::Constant(u"KYRCLC_UNDEFINED"), -7777777.0);
  EXPECT_FALSE(kyrparser::Constant(u"OTHER"));
  // Two functions are dropped. The replaced registration does not count, as it shares its place
  // with the one that followed.
  EXPECT_EQ(kyrparser::ForgetModule(GetModuleHandleW(nullptr)), 2);
  EXPECT_TRUE(kyrparser::Functions().empty());
  std::vector<std::string> calls = ServiceCalls();
  // The three refused registrations are recorded too, so the first good one is at index 3. The
  // function is written as ptr and not as an address, which keeps the text the same from run to
  // run.
  EXPECT_EQ(calls[3], "RegisterStdFunction2(ptr, \"Twice\")");
  EXPECT_EQ(calls.back(), "IKyParser::defineConstant(\"\", 1)");
}

TEST_F(HostServices, TheBridgeExportsItsTransactionFlagByName) {
  const HMODULE bridge = GetModuleHandleW(u"KYR4I.DLL");
  ASSERT_NE(bridge, nullptr);
  BYTE* flag = reinterpret_cast<BYTE*>(GetProcAddress(bridge, "g_fInTransactionReactor"));
  // Looking the flag up by name must lead to the very variable linked into this program, so a
  // change made through either is seen through the other.
  ASSERT_EQ(flag, &g_fInTransactionReactor);
  EXPECT_EQ(*flag, 0);
  *flag = 1;
  EXPECT_EQ(g_fInTransactionReactor, 1);
  *flag = 0;
  // The module is named without its extension here and is then missing under the full name as
  // well.
  kywin::SetModuleAbsent(u"KYR4I", true);
  EXPECT_EQ(GetModuleHandleW(u"KYR4I.DLL"), nullptr) << "a host without the bridge";
}

} // namespace

namespace {

// Makes a text that is different for every call number, so that a kept call can be matched to the
// one recorded.
std::u16string Numbered(size_t i) {
  const std::string digits = std::to_string(i);
  return u"n" + std::u16string(digits.begin(), digits.end());
}

// A session that never reads the host call record keeps at most kHostCallCap calls: the
// earliest go, and how many is told; the latest are kept as they were recorded.
TEST(HostCallRecord, KeepsTheLatestCallsAndCountsThoseDropped) {
  // This test has no fixture to reset the host, and calls left from earlier tests would spoil the
  // sums below.
  kytyp::ClearHostCalls();
  const size_t total = kytyp::kHostCallCap + 10;
  for (size_t i = 0; i < total; ++i)
    kytyp::RecordHostCall(i % 2 ? "IOdd::call" : "IEven::call", {Numbered(i)});
  const std::vector<kytyp::HostCall> calls = kytyp::HostCalls();
  // The record may hold fewer calls than the cap, as the host is free to drop several at a time.
  // What has to be exact is that the kept and the dropped ones add up to the total.
  ASSERT_LE(calls.size(), kytyp::kHostCallCap);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(kytyp::HostCallsDropped() + calls.size(), total);
  // The kept calls are the latest, in order, each with its own argument.
  const size_t first = total - calls.size();
  for (size_t k : {size_t(0), calls.size() / 2, calls.size() - 1}) {
    const size_t i = first + k;
    EXPECT_EQ(calls[k].call, i % 2 ? "IOdd::call" : "IEven::call");
    ASSERT_EQ(calls[k].args.size(), 1u);
    EXPECT_EQ(calls[k].args[0], Numbered(i));
  }
  // Taken, the record starts afresh, the count with it.
  kytyp::TakeHostCalls();
  EXPECT_EQ(kytyp::HostCallsDropped(), 0u);
  kytyp::RecordHostCall("IEven::call", {u"last"});
  ASSERT_EQ(kytyp::HostCalls().size(), 1u);
  EXPECT_EQ(kytyp::HostCalls()[0].args[0], u"last");
}

} // namespace
