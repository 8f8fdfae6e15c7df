// kyhost's UI log kept for `ui log`: a session that never asks for it holds at most the latest
// kUiLogCap lines, and the next `ui log` says how many earlier ones went.
#include "UiActions.h"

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
  kyhost::AfterUiLine(ignored, "call");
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
