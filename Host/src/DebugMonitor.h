// kyhost's debug monitor under --trace: the window the plug-ins' trace clients look for (class
// "_indebmon", KyrDebug.h). A client looks once, at its first trace, so the monitor is made
// before any plug-in loads and lives as long as the session.
#pragma once

#include <string>
#include <vector>

namespace kyhost {

class DebugMonitor {
public:
  DebugMonitor();
  ~DebugMonitor();
  DebugMonitor(const DebugMonitor&) = delete;
  DebugMonitor& operator=(const DebugMonitor&) = delete;

  // The lines received since the last call, oldest first: the text, then the source file's name
  // and line in brackets when the record names them ("ERRRET : [PipeTools.cpp:120]").
  std::vector<std::string> Take();
  // How many of the lines received since the last call were error lines of the plug-ins' checks
  // (a failure they trace and do not show).
  size_t TakeErrorCount();
};

} // namespace kyhost
