// The fittings tests: the route manager's host with a stand-in debug monitor (started
// once and kept: the trace clients keep the window they found first), every element kind
// available, and the routes of these tests besides L and LBL.
//
// Chain: points 0 (0,0,0), 1 (1000,0,0), 3 (2000,0,0); lines 2 (0->1), 4 (1->3).
// Tee: the chain with point 5 at (1000,1000,0) and line 6 (1->5): at point 1 the directions
// are, outgoing first, (1,0,0), (0,1,0), then (1,0,0).
// Ring: points 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0), 5 (0,1000,0); lines 2 (0->1),
// 4 (1->3), 6 (3->5), 7 (5->0).
#pragma once

#include "MonitorWindow.h"
#include "RouteManagerTestUtil.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fittingstest {

using namespace routetest;

inline void AllKinds(KyRouteManager& m) {
  m.GetPipelineSettings().m_elementKinds.RemoveAll();
  for (int kind = 1; kind <= 41; ++kind)
    m.GetPipelineSettings().m_elementKinds.Add(kind);
}

class FittingsHost : public ::testing::Test {
protected:
  void SetUp() override {
    if (!monitor::Running())
      monitor::Start();
    kywin::TakeLeftoverUi();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    gModuleTol = KyGeTol(1e-4, 1e-4);
    InitPipeSettings();
    monitor::Take();
  }
  void TearDown() override {
    UnregisterPipeParamReactor();
    kytyp::ResetHost();
    gModuleTol = KyGeTol();
    monitor::Take();
  }
};

inline std::vector<std::string> Traces() {
  std::vector<std::string> texts;
  for (const ReceivedRecord& r : monitor::Take())
    texts.emplace_back(r.text.begin(), r.text.end());
  return texts;
}

inline void BuildChain(KyRouteManager& m) {
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(2000, 0));
  AddLine(m, 1, 3);
}

inline void BuildTee(KyRouteManager& m) {
  BuildChain(m);
  AddPointAt(m, P(1000, 1000));
  AddLine(m, 1, 5);
}

inline void BuildRing(KyRouteManager& m) {
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(1000, 1000));
  AddLine(m, 1, 3);
  AddPointAt(m, P(0, 1000));
  AddLine(m, 3, 5);
  AddLine(m, 5, 0);
}

inline void SetFlags(KyRouteManager& m, int id, DWORD flags) { m.FindPoint(id)->m_dwFlags = flags; }

inline kyrWorkID Object(unsigned n) { return kyrWorkID(GUID{0x0B1EC700u + n, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}}); }

// The ids the host was asked to erase since the last clear, in order, as the host records them.
inline std::vector<std::u16string> Erased() {
  std::vector<std::u16string> ids;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyObjManager::eraseObjectById")
      ids.push_back(call.args.at(0));
  return ids;
}
inline std::u16string IdText(const kyrWorkID& id) { return kytyp::ArgGuid(id.id); }

} // namespace fittingstest
