// What kyhost keeps for a session between actions: the UI log kept for `ui log` (at most the
// latest kUiLogCap lines, the next `ui log` saying how many earlier ones went) and no
// temporary MFC objects past the action that made them.
#include "Session.h"
#include "UiActions.h"

#include <KyEntity.h>
#include <VelmCtlTesting.h>
#include <afxwin.h>
#include <kymfc/testing.h>

#include <kywin/testing.h>

#include <gtest/gtest.h>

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
