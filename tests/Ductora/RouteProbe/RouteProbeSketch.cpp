// RouteProbe's view of the pipeline sizes of the route it holds (after RP_LoadEntity, the
// stored route's):
//
//   RP_Sizes                         logs the pipeline's diameter, wall and passage
// Answers 1, or 0 for arguments it does not take.
#include "RouteObj/RouteManager.h"

#include <KyrHostUtils.h>
#include <kyrparser.h>

#include <cstdio>
#include <string>

KyRouteManager& RouteProbeManager();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbeSketch();

namespace {
namespace probe_sketch {

int RP_Sizes(int argc, EntityParam*, const kyrWorkID&, void*) {
  if (argc != 0)
    return 0;
  const PipelineSettings& s = RouteProbeManager().GetPipelineSettings();
  char line[128];
  std::snprintf(line, sizeof line, "sizes: D %g s %g passage %g", s.m_dDiameter, s.m_dWall,
                s.m_referencePipe.m_dPassage);
  RouteProbeLog(line);
  return 1;
}

} // namespace probe_sketch
} // namespace

void RegisterRouteProbeSketch() { RegisterParserFunction(probe_sketch::RP_Sizes, u"RP_Sizes"); }
