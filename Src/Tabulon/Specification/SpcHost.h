// What the specification and its style ask of the host.
#pragma once

#include <windows.h>

#include <KyrString.h>

// Bit of the host's mode flag word in the drafting-standard mode. The word carries other bits too;
// some decisions take the mode from this bit, others only from a word that holds this bit alone.
constexpr DWORD KY_MODE_DRAFTING_STANDARD = 0x400000;
// Host type of the 3D modelling host.
constexpr int KY_HOST_3D_MODELLING = 8192;
// Host default parameter: the name of the specification style of new documents.
constexpr int KY_PARAM_DEFAULT_SPC_STYLE = 5042;

// True when the host's flag word has the drafting-standard bit, whatever its other bits.
bool IsDraftingStandardMode();
// True when the host's flag word is exactly the drafting-standard bit, no other bit set.
bool IsDraftingStandardOnly();
// The host type (0 without a host context).
int SpcHostType();
// The host default parameter as text; false, with out empty, when the host has no such parameter.
bool ReadDefaultParamText(int id, KyrStringW& out);
// A line in the host's log; nothing without a host context.
void SpcHostLog(const WCHAR* text);
