// What kyhost keeps for a session between actions: the UI log kept for `ui log` (at most the
// latest kUiLogCap lines, the next `ui log` saying how many earlier ones went), no temporary
// MFC objects past the action that made them and none of the records no action reads; and the
// documents and plug-ins a script leaves for the next when run with RunLines.
#include "Session.h"
#include "UiActions.h"

#include <KyEntity.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrEntityGeometry.h>
#include <KyrGeometry.h>
#include <VelmCtlTesting.h>
#include <afxwin.h>
#include <kymfc/testing.h>

#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Each switch of the beep is one UI log line; a `call` takes the log as a session's call would.
void Beeps(size_t count) {
  for (size_t i = 0; i < count; ++i)
    SystemParametersInfoW(SPI_SETBEEP, i % 2, nullptr, 0);
  std::ostringstream ignored;
  kyhost::AfterUiLine(ignored, "call", true);
}

TEST(UiLog, KeepsTheLatestLinesAndNotesHowManyWent) {
  kywin::ResetAll();
  struct Case {
    const char* name;
    size_t beeps;
    std::vector<std::string> head; // the first lines `ui log` prints
    size_t printed;
  };
  const size_t cap = kyhost::kUiLogCap;
  const Case cases[] = {
      {"under the cap: all, no note", 3, {"ui: beep switched off", "ui: beep switched on"}, 3},
      {"at the cap: all, no note", cap, {"ui: beep switched off"}, cap},
      // cap + 25 lines, in batches as calls take them: the earliest 25 go (an odd count, so the
      // first kept is an "on").
      {"past the cap", cap + 25, {"ui: ... 25 earlier lines dropped", "ui: beep switched on"}, cap + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t done = 0; done < c.beeps; done += 1000)
      Beeps(std::min<size_t>(1000, c.beeps - done));
    std::ostringstream out;
    kyhost::UiAction(out, "log");
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), c.printed);
    for (size_t i = 0; i < c.head.size(); ++i)
      EXPECT_EQ(lines[i], c.head[i]);
    // The latest line is always there.
    EXPECT_EQ(lines.back(), (c.beeps - 1) % 2 ? "ui: beep switched on" : "ui: beep switched off");
    // Asked for, the log is forgotten, the note with it.
    std::ostringstream again;
    kyhost::UiAction(again, "log");
    EXPECT_EQ(again.str(), "");
  }
}

} // namespace

namespace {

// MFC frees the temporary objects FromHandle makes at idle; kyhost never idles, so it frees them
// between actions: a session of many actions holds none past the action that made them.
TEST(TempObjects, AreFreedBetweenActions) {
  kywin::ResetAll();
  HWND window =
      CreateWindowExW(0, u"STATIC", u"shown", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  std::ostringstream out;
  kyhost::Session session(out);
  for (int action = 0; action < 50; ++action) {
    // What a plug-in's action does with a window it does not own: a temporary object.
    ASSERT_NE(CWnd::FromHandle(window), nullptr);
    ASSERT_NE(CWnd::FromHandle(GetDesktopWindow()), nullptr);
    EXPECT_EQ(kymfc::Live().tempWindows, 2);
    ASSERT_EQ(session.RunText("echo done\n", "session"), 0);
    EXPECT_EQ(kymfc::Live().tempWindows, 0);
  }
  // A temporary object asked for after an action is the window's own.
  CWnd* again = CWnd::FromHandle(window);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetSafeHwnd(), window);
  DestroyWindow(window);
  ASSERT_EQ(session.RunText("echo done\n", "session"), 0);
  EXPECT_EQ(kymfc::Live().tempWindows, 0);
}

} // namespace

namespace {

constexpr IID IID_TestKind = {0x6A1B0093, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};

class TestEntity : public IKyEntity {
public:
  const GUID& getKindId() override { return IID_TestKind; }
  HRESULT SaveData(IKyrStream*) override { return S_OK; }
  HRESULT LoadData(IKyrStream*, DWORD) override { return S_OK; }
};

// The entity base's call record is read within the action that asks for it; between actions it
// is emptied, so a session of many actions does not grow it.
TEST(EntityCalls, AreForgottenBetweenActions) {
  velmctl::ResetEntityCalls();
  TestEntity* entity = new TestEntity;
  std::ostringstream out;
  kyhost::Session session(out);
  for (int action = 0; action < 50; ++action) {
    entity->writeEnabled(0);
    entity->writeEnabled(0);
    EXPECT_EQ(velmctl::EntityCalls().size(), 2u); // seen within the action
    ASSERT_EQ(session.RunText("echo done\n", "session"), 0);
    EXPECT_TRUE(velmctl::EntityCalls().empty());
  }
  entity->Release();
}

} // namespace

namespace {

// What the stand-ins record for tests to take and no action of a session reads: the prompts of
// the host's input, its measurements, the bridge byte at each erasure of a preview entity and
// MFC's EnableModeless calls. kyhost never emptied them, so a day's session of routing grew by
// about half a KB a route; now none outlives the action that made it.
TEST(UnreadRecords, AreForgottenBetweenActions) {
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  CWinApp app(u"UnreadRecords");
  // What a plug-in's action does: a pick, a measurement, a preview entity erased, a modeless
  // window told to wait.
  auto act = [&app] {
    const std::optional<kytyp::PickAnswer> pick = kytyp::ParsePickAnswer(kytyp::PickAnswer::Point, u"p=1,2,0");
    ASSERT_TRUE(pick);
    kytyp::PushPick(*pick);
    IUnknown* input = nullptr;
    ASSERT_EQ(gpKyContext->createInput(&input), S_OK);
    IEntityMonitor* monitor = nullptr;
    ASSERT_EQ(input->QueryInterface(IID_IEntityMonitor, reinterpret_cast<void**>(&monitor)), S_OK);
    input->Release();
    PickResult result;
    EXPECT_EQ(monitor->getInput(u"Pick a point", 1, &result, 0, nullptr), S_OK);
    monitor->Release();
    kytyp::PushMeasureAnswer(12.5);
    double value = 0;
    EXPECT_EQ(gpKyContext->evaluate(&value, u"Measure distance", 1, -1), 0);
    IKyPreview* preview = nullptr;
    ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
    IKyPreviewEntity* entity = nullptr;
    ASSERT_EQ(preview->createEntity(KYRGEOM_POINT, &entity), S_OK);
    EXPECT_EQ(gpKyObjManager->eraseObject(entity), S_OK);
    entity->Release();
    preview->Release();
    app.EnableModeless(FALSE);
    app.EnableModeless(TRUE);
  };
  // The stand-ins keep them for a test that takes them ...
  act();
  EXPECT_EQ(kytyp::TakePrompts(), std::vector<std::u16string>{u"Pick a point"});
  EXPECT_EQ(kytyp::TakeMeasureCalls().size(), 1u);
  EXPECT_EQ(kytyp::TakePreviewEraseBytes().size(), 1u);
  EXPECT_EQ(kymfc::TakeEnableModelessLog(), (std::vector<BOOL>{FALSE, TRUE}));
  // ... and a session, which reads none of them, forgets them after each action.
  std::ostringstream out;
  kyhost::Session session(out);
  for (int action = 0; action < 20; ++action) {
    act();
    ASSERT_EQ(session.RunLines("echo done\n", "session"), 0);
    EXPECT_TRUE(kytyp::TakePrompts().empty());
    EXPECT_TRUE(kytyp::TakeMeasureCalls().empty());
    EXPECT_TRUE(kytyp::TakePreviewEraseBytes().empty());
    EXPECT_TRUE(kymfc::TakeEnableModelessLog().empty());
  }
  kytyp::ResetHost();
}

// A host kept open from one script to the next: RunLines leaves the documents open and the
// plug-ins loaded for the next script, where RunText ends with the documents closed and the
// plug-ins unloaded.
TEST(RunLines, LeavesDocumentsAndPlugInsForTheNextScript) {
  kytyp::ResetHost();
  std::ostringstream out;
  kyhost::Session session(out);
  ASSERT_EQ(session.RunLines("doc-new Kept\nload KyHostFixture\n", "first"), 0);
  EXPECT_EQ(session.RunLines("doc-close\nunload KyHostFixture\n", "second"), 0);
  ASSERT_EQ(session.RunText("doc-new Closed\nload KyHostFixture\n", "third"), 0);
  EXPECT_EQ(session.RunLines("doc-close\n", "fourth"), 2);
  EXPECT_EQ(session.RunLines("unload KyHostFixture\n", "fifth"), 2);
}

// A session given no run folder keeps the settings and database of a saved document in a folder
// of its own, never in the folder it runs in (often a source tree), and removes it at its end.
TEST(RunFolder, ASessionWithoutOneKeepsItsFilesInAFolderOfItsOwn) {
  namespace fs = std::filesystem;
  kytyp::ResetHost();
  const fs::path dir = fs::temp_directory_path() / ("kyhost-own-folder-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  std::string kept;
  {
    std::ostringstream out;
    kyhost::Session session(out);
    EXPECT_EQ(session.RunText("doc-new A\ndoc-save " + (dir / "a.kyd").string() + "\n", "own"), 0);
    for (const std::string& line : Lines(out.str()))
      if (line.size() > 9 && line.compare(line.size() - 9, 9, "kyhost.db") == 0)
        kept = line.substr(6);
    ASSERT_FALSE(kept.empty()) << out.str();
    EXPECT_TRUE(fs::exists(kept));
  }
  fs::current_path(was);
  EXPECT_TRUE(fs::exists(dir / "a.kyd"));
  EXPECT_FALSE(fs::exists(dir / "kyhost.db"));
  EXPECT_FALSE(fs::exists(dir / "kyhost.settings"));
  EXPECT_NE(fs::path(kept).parent_path(), dir);
  EXPECT_FALSE(fs::exists(fs::path(kept).parent_path())) << "removed at the session's end";
  fs::remove_all(dir);
  kytyp::ResetHost();
}

} // namespace
