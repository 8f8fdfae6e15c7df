// Export marker of the MFC stand-in.
#pragma once

#include <windows.h>

// Visible whatever visibility preset a user of the headers compiles with, so a plug-in built
// with hidden visibility still binds to the library (and catches its exception types).
#define KYMFC_API __attribute__((visibility("default")))
