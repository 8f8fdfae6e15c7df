// A test plug-in that uses the host's 3D assembly as the route code does: its command
// "fixroute" hands a two-point route to the active assembly, moves the second point, and
// asks whether the sketch exists and whether an object (the command's argument, a work id)
// is current. What it got back goes to the debug output.
#include <KYRTypes.h>
#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyRouteAssembly.h>

namespace {

void TraceLine(const KyrStringW& text) { OutputDebugStringW(text + u"\n"); }

RoutePointEntry PointEntry(int id, double x, double y) {
  RoutePointEntry entry;
  entry.m_nId = id;
  entry.m_position = KyGePoint3d(x, y, 0.0);
  return entry;
}

void FixtureRoute(KYRVariant* argument) {
  IUnknown* unknown = nullptr;
  if (FAILED(gp3dSite->getActiveAssembly(&unknown)) || !unknown) {
    TraceLine(u"fixroute: no assembly");
    return;
  }
  IKy3dAssembly* assembly = nullptr;
  unknown->QueryInterface(IID_IKy3dAssembly, reinterpret_cast<void**>(&assembly));
  unknown->Release();
  if (!assembly)
    return;
  RouteHeader header;
  RoutePointEntryArray before, after;
  RouteSegmentEntryArray segmentsBefore, segmentsAfter;
  after.Add(PointEntry(1, 0, 0));
  after.Add(PointEntry(2, 100, 0));
  RouteSegmentEntry segment;
  segment.m_nId = 3;
  segment.m_nStart = 1;
  segment.m_nEnd = 2;
  segmentsAfter.Add(segment);
  KyrStringW line;
  HRESULT hr = assembly->syncRouteSketch(nullptr, KyGeMatrix3d(), before, after, segmentsBefore, segmentsAfter, header,
                                         u"Route");
  line.Format(u"fixroute: sync %d, sketch exists %d", static_cast<int>(hr),
              static_cast<int>(assembly->sketchExists(header.m_idSketch)));
  TraceLine(line);
  after.GetData()[1].m_position = KyGePoint3d(100, 50, 0);
  int moved = -1;
  hr = assembly->updateSketchPoints(header.m_idSketch, after, &moved);
  line.Format(u"fixroute: update %d, moved %d, flags %d %d", static_cast<int>(hr), moved, after.GetData()[0].m_nFlags,
              after.GetData()[1].m_nFlags);
  TraceLine(line);
  const kyrWorkID object = argument && argument->GetType() == KYRVT_WORKID ? argument->GetWorkId() : kyrWorkID();
  line.Format(u"fixroute: current %d", static_cast<int>(assembly->isObjectCurrent(object)));
  TraceLine(line);
  assembly->Release();
}

} // namespace

extern "C" __declspec(dllexport) void KYRInit() {
  kyrCmd route(FixtureRoute, u"fixroute", 0);
  gpKyContext->addCommand(&route);
}

extern "C" __declspec(dllexport) void KYRUnInit() {}
