// Varnedit: measures of the drawing area. Plug-ins bind CalcBottomFreeSpace at run time; the
// other entries let a session or a test place the outlines of a document's objects.
#pragma once

#include <windows.h>

#include <KyGePoint3d.h>
#include <kyrWorkID.h>

#define VARNEDIT_API extern "C" __attribute__((visibility("default")))

// The y of the top of the free space below the objects of the active document that lie in the
// area the two points bound: the lowest bottom of their outlines, the area's top when none lies
// there; the excluded object does not count. 0.0 without an active document.
VARNEDIT_API double CalcBottomFreeSpace(const KyGePoint3d* first, const KyGePoint3d* second, const kyrWorkID* excluded);
// Sets (or with an empty outline, left > right, removes) the outline of an object of a document.
VARNEDIT_API void VarneditSetObjectBox(const kyrWorkID* document, const kyrWorkID* object, double left, double bottom,
                                       double right, double top);
