// The input is the bytes of a PDMS XML file. Importing it either refuses the file or reads
// branches whose parts, nodes, sizes and axes are all finite numbers; each branch's geometry,
// added to a fresh route manager, stores only finite points, lines and arcs that pass the
// store's test of the whole shape (with the route's base, each segment ending at its points).
// Nothing read lies beyond the drawing's reach, and no tube or bend is of sizes no pipe may have. Nothing outside
// the file is ever asked for.

#include "PipeTools/PipeGeometry.h"
#include "RouteDlg/PdmsImport.h"
#include "RouteObj/RouteManager.h"

#include <msxml2.h>
#include <objbase.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pdms_import {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const KyGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every point and segment the manager stores (in its own coordinates) is finite.
void CheckStoredGeometry(const KyRouteManager& manager, int segments) {
  // Every point and segment of the route passes the store's test of the whole shape.
  fuzzshape::RequireSoundRoute(manager);
  Check(manager.GetSegmentCount() == segments);
  for (int id = 0; id < manager.GetIdCounter(); ++id) {
    if (const KyRoutePoint* point = manager.FindPoint(id)) {
      KyGePoint3d at;
      Check(point->m_geometry.getPoint(at) && Finite(at));
    }
    if (const KyRouteSegment* segment = manager.FindSegment(id)) {
      KyGePoint3d a, b;
      KyGeCircArc3d arc;
      if (segment->m_geometry.getLine(a, b))
        Check(Finite(a) && Finite(b));
      else
        Check(segment->m_geometry.getArc(arc) && Finite(arc.center()) && Finite(arc.normal()) && Finite(arc.refVec()) &&
              std::isfinite(arc.radius()) && arc.radius() > 0.0 && std::isfinite(arc.endAng()) && arc.endAng() > 0.0);
    }
  }
}

std::string FilePath() {
  static const std::string path = "/tmp/fuzz-pdms-import-" + std::to_string(::getpid()) + ".xml";
  return path;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pdms_import, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static const bool comReady = (CoInitialize(nullptr), true);
  (void)comReady;
  const std::string name = FilePath();
  FILE* file = std::fopen(name.c_str(), "wb");
  Check(file != nullptr);
  Check(std::fwrite(data, 1, size, file) == size);
  std::fclose(file);

  CKyPDMSTool tool;
  Check(tool.m_hrCreate == S_OK);
  tool.m_strFile = std::u16string(name.begin(), name.end()).c_str();
  const int result = tool.Import();
  std::remove(name.c_str());
  Check(result == 1 || result == E_FAIL);
  if (result != 1)
    Check(tool.m_branches.empty() && !tool.ImportMessage(result).IsEmpty());

  for (PdmsBranch& branch : tool.m_branches) {
    size_t references = 0;
    for (const PdmsNode& node : branch.m_nodes) {
      Check(Finite(node.m_position) && !node.m_references.empty());
      references += node.m_references.size();
    }
    size_t parts = 0;
    for (int kind = 1; kind <= 7; ++kind)
      for (size_t i = 0; i < branch.ElementCount(kind); ++i) {
        const PdmsElement& part = branch.Element(kind, i);
        Check(part.m_nKind == kind && Finite(part.m_start) && Finite(part.m_end));
        // Nothing read lies beyond the drawing's reach, and every tube and bend is of sizes a pipe
        // may have: the import names the others and leaves them out.
        Check(WithinDrawingReach(part.m_start) && WithinDrawingReach(part.m_end));
        const double* values[7] = {};
        const int count = PdmsElementValues(part, values);
        for (int v = 0; v < count; ++v)
          Check(std::isfinite(*values[v]));
        if (kind == PDMS_TUBE)
          Check(PipeSizesSound(*values[0], *values[1]));
        if (kind == PDMS_BEND)
          Check(PipeSizesSound(*values[3], *values[4]) &&
                WithinDrawingReach(static_cast<const PdmsBend&>(part).m_corner));
        ++parts;
      }
    Check(references == 2 * parts);
    double diameter = -1.0;
    double wall = -1.0;
    tool.GetBranchTubeSize(branch, diameter, wall);
    Check(std::isfinite(diameter) && diameter >= 0.0 && std::isfinite(wall) && wall >= 0.0);
    const PdmsAxes axes = tool.ComputeBranchAxes(branch);
    Check(Finite(axes.m_origin) && Finite(axes.m_x) && Finite(axes.m_y) && Finite(axes.m_z));
    Check(std::fabs(axes.m_x.length() - 1.0) < 1e-9 && std::fabs(axes.m_y.length() - 1.0) < 1e-9);
    Check(std::fabs(axes.m_x.dotProduct(axes.m_y)) < 1e-9);

    KyRouteManager manager;
    // Every point read lies within the reach: so does the base made of them.
    Check(manager.SetBaseCoordinateSystem(axes.m_origin, axes.m_x, axes.m_y, axes.m_z));
    const int segments = tool.AddBranchGeometry(branch, manager, axes);
    Check(segments >= 0 && segments <= static_cast<int>(branch.m_tubes.size() + branch.m_bends.size()));
    CheckStoredGeometry(manager, segments);
  }
  Check(XmlDomExternalLoads() == 0);
  return 0;
}

} // namespace fuzz_pdms_import
