// Small helpers the routing command, the builder and the wizard share: type tests of parts,
// placements, tool-bar button states and named values. The part-link key text, stream
// rewinding and the tube wall overlap, which the route model and the route tools use too, are
// in RouteTypes/RouteRecordUtils.h; the host's default parameters are with the module's
// settings (PipeSettings.h).
#pragma once

#include <windows.h>

#include "RouteTypes/RouteRecordUtils.h"
#include "RouteTypes/RouteTypes.h"

// Kind "Tube" with sub-kind "Round", kind "stNipple" with sub-kind "Tube", or kind "Pipe"
// with type "PipeWithExternalCone" or "PipeWithInternalCone" (exact compares; a null
// text matches nothing).
bool IsStraightTubeKind(const WCHAR* type, const WCHAR* kind, const WCHAR* subKind);
// The part's value "strTheType" is "vaFlatFlange", letter case aside.
bool IsFlatFlange(const EntityParamArray& params);
bool IsEmptyText(const KyrStringW& text);
// The route was never written: its creation time stamp is all zero.
bool IsNewRoute(const RouteHeader& header);
// Any two id lists are accepted.
bool AcceptIdLists(const IdList& first, const IdList& second);

// Transforms the point, the two vectors and every point and vector of the lists in place.
void TransformPlacement(const KyGeMatrix3d& matrix, KyGePoint3d& point, KyGeVector3d& first, KyGeVector3d& second,
                        KyrArray<KyGePoint3d, const KyGePoint3d&>& points,
                        KyrArray<KyGeVector3d, const KyGeVector3d&>& vectors);

// The button's state byte (TB_GETBUTTONINFOW with the state mask); 0 when the tool bar
// has no such button.
BYTE GetToolbarButtonInfo(HWND toolbar, int commandId);
// TB_GETSTATE reports the enabled bit (4); a button the tool bar lacks is not enabled.
bool IsToolbarButtonEnabled(HWND toolbar, int commandId);

// The minimal straight length of a tube joint (the record's last double) times the square
// root of 5. The joint's length value is taken to be that minimal straight length.
double GetJointLengthFactor(const TubeJointRecord& joint);

void SetEntityParamName(EntityParam& param, const WCHAR* name);
// Sets the text of the value of that name and makes it a text (type 16); false when no
// value has that name.
bool SetEntityParamTextByName(EntityParamArray& params, const WCHAR* name, const WCHAR* text);
