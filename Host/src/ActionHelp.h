// What `kyhost --help` shows of an action or of one sub-action (`calc new`, `spc set`, `ui click`):
// the tables that dispatch the actions carry it, so that an action cannot be added undocumented.
#pragma once

namespace kyhost {

struct ActionHelp {
  const char* name;    // the word that selects it
  const char* usage;   // the whole line as a script writes it, from the action's first word
  const char* summary; // what it does, in a line
};

} // namespace kyhost
