// Services of the route tools that the routing command, the PDMS import, the builder and the
// route dialogs share: storing a command's route in a new route entity, reloading the route
// display settings from the host, finding a free part file name, and three drawing helpers.
#pragma once

#include <windows.h>

#include <KyrString.h>

class kyrCmdPiping;

// Writes the route of the command's route manager into a new route entity, which stays in
// the command's route entity holder (also when a later step fails): 0, E_FAIL without a
// command or entity, or the first failing result, traced.
HRESULT SaveRouteToEntity(kyrCmdPiping* command);

// Reads the twelve route display settings and the two snap settings from the host's default
// parameters; a parameter that cannot be read keeps its value. True when one of the twelve
// changed (the snap settings do not count).
bool ReloadRouteSettings();

// A free name "base_NNN.extension" (NNN from 001 to 999) in the part folder beside the active
// document (its name is host parameter 22608, made when missing): the name without the
// folder. False without an active document or a stored path, for a part folder name that is
// empty, "." or "..", or holds '/', '\' or ':', and when all 999 names exist.
bool MakeUniquePartFileName(const WCHAR* base, const WCHAR* extension, KyrStringW& name);

// The rectangle's four sides in the pen, clockwise from its top-left corner; the old pen
// comes back. Answers 0.
int DrawRectangleOutline(HDC dc, const RECT& rect, HPEN pen);
// A one-pixel frame one pixel inside the rectangle: left and top in the button shadow colour
// when sunken (highlight otherwise), right and bottom in the other. Answers 0.
int DrawPreviewFrame(HDC dc, BOOL sunken, const RECT& rect);
// A list view cell's rectangle: the label of item 0 for first index 0, else the bounds of
// that item, with the second index as the sub-item. Whether the list view answered.
bool GetListCellRect(HWND listView, int first, int second, RECT& rect);
