// Every pattern row of modes 3 and 4 and every pattern of modes 8 and 9 on a route of its
// own, with the positions worked out by hand.
#include "RouteReshapeTestUtil.h"

namespace {

using namespace reshapetest;

class Patterns : public ReshapeHost {};

} // namespace
