// The infinite line of the geometry library (declared with the other straight entities).
#pragma once

#include <KyGeLinearEnt3d.h>
