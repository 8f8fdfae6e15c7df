// Helpers on the route records that the route model, the routing command and the wizard
// share: the text key of a part link, rewinding a record's stream, the ports of an element
// kind, the overlap of two tube walls and a segment as the 3D assembly takes it.
#pragma once

#include <windows.h>

#include "RouteTypes/RouteTypes.h"

#include <KyRouteAssembly.h>

// The part-link key: the record's six integers as "%d %d %d %d %d %d".
KyrStringW FormatPartLinkKey(const PartLinkRecord& record);
// Reads a key back into the record's six integers: exactly six whole numbers in the int32
// range, separated by blanks, with nothing but blanks around them. False (the record
// untouched) for a null text or anything else.
bool ParsePartLinkKey(const WCHAR* text, PartLinkRecord& record);

// Back to the stream's start.
HRESULT RewindStream(IKyrStream* stream);

// The number of ports of an element of the kind, out of a route element's four: 4 for
// cross tees (2), 3 for T-joints (3) and screw cross tees (28), 2 for angles, adaptors,
// increasers, bends, screw T-joints and the built point fittings 38 to 40, 1 for screw
// angles and adaptors (30), 0 for every other kind.
int GetElementPortCount(int kind);
// True for the kinds with ports: 2 to 6, 25, 26, 28 to 30, 38, 39 and 40.
bool IsMultiPortElement(int kind);

// Whether the wall ring of a tube (outer diameter dn, wall s) overlaps that of another
// (outer diameter b, wall s2): dn - 2s < b - 1e-4 and b - 2 s2 < dn - 1e-4. Rings that
// only touch do not overlap.
bool TubeWallsOverlap(double dn, double s, double b, double s2);

// A segment as the 3D assembly takes it (world coordinates, references and flags).
RouteSegmentEntry SegmentEntry(const KyRouteSegment& segment);
