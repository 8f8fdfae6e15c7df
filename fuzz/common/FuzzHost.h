// The stand-in host keeps a record of what the code under test did (host calls, messages, the
// UI log, message boxes, debug output ...) until a test takes it. A fuzz target never takes most
// of it, so without a clear per input the records grow with every input until the run runs out
// of memory.
#pragma once

namespace kyfuzz {

// Empties every record the stand-in host and the Windows, MFC and entity stand-ins keep, and
// the settings file the Windows stand-in keeps parsed (so an input frees what it allocated and
// libFuzzer sees no leak to look for). Leaves their state (documents, windows, settings, queued
// answers) alone.
void ClearHostRecords();

// Clears the records when the input's run ends, whichever way it returns.
struct HostRecordsClear {
  HostRecordsClear() = default;
  HostRecordsClear(const HostRecordsClear&) = delete;
  HostRecordsClear& operator=(const HostRecordsClear&) = delete;
  ~HostRecordsClear() { ClearHostRecords(); }
};

} // namespace kyfuzz
