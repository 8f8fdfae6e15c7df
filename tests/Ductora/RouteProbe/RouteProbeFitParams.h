// RouteProbe's script function over the routing command's fitting parameters
// (RouteProbeFitParams.cpp), registered with the probe's others.
#pragma once

void RegisterFitParamsProbe();
