// The geometry library in one include.
#pragma once

#include <KyGeCircArc3d.h>
#include <KyGeCone.h>
#include <KyGeLApi.h>
#include <KyGeLinearEnt3d.h>
#include <KyGeMatrix3d.h>
#include <KyGePlane.h>
#include <KyGePoint3d.h>
#include <KyGeTol.h>
#include <KyGeVector3d.h>
