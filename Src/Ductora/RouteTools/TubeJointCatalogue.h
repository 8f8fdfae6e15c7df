// The tube-joint catalogue's answers about element kinds that the route model needs:
// how many connection ends (ports) an element of a kind has, and whether the kind is a
// fitting body that takes tubes or joint parts at its ports. Pure functions of the kind.
#pragma once

// The number of ports of an element of the kind, out of a route element's four: 4 for
// cross tees (2), 3 for T-joints (3) and screw cross tees (28), 2 for angles, adaptors,
// increasers, bends, screw T-joints and the built point fittings 38 to 40, 1 for screw
// angles and adaptors (30), 0 for every other kind.
int GetElementPortCount(int kind);
// True for the kinds with ports: 2 to 6, 25, 26, 28 to 30, 38, 39 and 40.
bool IsMultiPortElement(int kind);
