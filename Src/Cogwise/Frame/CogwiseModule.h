// The plug-in's own module: the handle its entry routine keeps, and the texts of its
// string table.
#pragma once

#include <windows.h>

#include <KyrString.h>

// The instance handle that the entry routine received on process attach; every dialog
// switches the resource module to it and every string-table text is loaded from it.
extern HINSTANCE gCogwiseModule;

// The text of string id of the plug-in's string table in the current language; empty
// when the table has no such text.
KyrStringW LoadKyrString(UINT id);

// The display word of an enumeration value: the text of words[value], or, for a value
// outside the table (a stream or a script may bring one in), the value itself as
// "%d", so that no index runs past the table.
template <size_t N> KyrStringW EnumWord(LONG value, const UINT (&words)[N]) {
  KyrStringW text;
  if (value >= 0 && static_cast<size_t>(value) < N)
    return LoadKyrString(words[value]);
  text.Format(u"%d", static_cast<int>(value));
  return text;
}
