// A stand-in debug monitor for the tests: a top-level window of class "_indebmon" that
// keeps a copy of every record it receives, with the texts the record points to.
#pragma once

#include <KyrDebug.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ReceivedRecord {
  std::array<uint8_t, sizeof(DebugMonitorRecord)> bytes{}; // the record as sent
  DebugMonitorRecord record{};
  std::u16string text; // read through the text address and length
  bool textTerminated = false;
  std::string path;       // read through the path address and length; empty for none
  std::u16string exeName; // read through the file-name address and length
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

namespace monitor {

// Creates the monitor window (registering its class at the first call); false when
// one exists already.
bool Start();
// Destroys the monitor window, if any.
void Stop();
bool Running();
// The records received since the last call, oldest first.
std::vector<ReceivedRecord> Take();
// Other messages the window received (anything but the record message and creation).
int OtherMessages();

} // namespace monitor
