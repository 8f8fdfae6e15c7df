// The path list of dialog 1000 filled from a long path (FillFromRows) and the preview built
// from it (ShowPreview: the points from the rows, every bend's arc and every straight), on
// 1 000 and 2 000 rows: both should grow with the row count alone.
//
// The path is a staircase along +X and +Y with steps of 300 and bends of 50; each point is
// measured from the one before it.

#include "PipeSettings.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/Pipe3DModifyDialog.h"
#include "resource.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

namespace {

std::vector<kytyp::ParamImage> PipeParams() {
  std::vector<kytyp::ParamImage> p(5);
  p[0].name = u"strTheName", p[0].type = KYRPARAM_TEXT, p[0].text = u"PipeWithInternalCone";
  p[1].name = u"strTheType", p[1].type = KYRPARAM_TEXT, p[1].text = u"Pipe";
  p[2].name = u"strTheSubType", p[2].type = KYRPARAM_TEXT, p[2].text = u"Standard";
  p[3].name = u"rDn", p[3].number = 20;
  p[4].name = u"rW", p[4].number = 2;
  return p;
}

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(8192);
    HostKind = 1;
    HostSubtype = 8192;
    ModuleInstance = GetModuleHandleW(nullptr);
    kytyp::NewDocument(u"bench");
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, PipeParams());
  }
  kyrWorkID pipe;
};

struct Open {
  explicit Open(int rows) {
    static Host host;
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, host.pipe);
    tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
    tools->SetupCoordinateSystem();
    tools->ReadPipeParameters(0, 0, 0);
    for (int i = 0; i < rows; ++i) {
      PathRow r;
      r.number = i + 1;
      r.ucsLink = i;
      r.x = i == 0 ? 0.0 : (i % 2 ? 300.0 : 0.0);
      r.y = i == 0 ? 0.0 : (i % 2 ? 0.0 : 300.0);
      r.distance = i == 0 ? 0.0 : 300.0;
      r.radius = i == 0 || i == rows - 1 ? 0.0 : 50.0;
      tools->m_rows.Add(r);
    }
    gPipe3DCommand.tools = tools;
    dialog = new CPipe3DModifyDlg(nullptr, false);
    dialog->Create(IDD_PIPE3D_MODIFY, nullptr);
  }
  ~Open() {
    dialog->DestroyWindow();
    delete dialog;
    gPipe3DCommand.tools.Release();
  }
  MObjPtr<CManipulationTools> tools;
  CPipe3DModifyDlg* dialog = nullptr;
  ModuleResourceScope resources;
};

void BM_FillFromRows(benchmark::State& state) {
  Open o(static_cast<int>(state.range(0)));
  CManipulationTools& t = *o.tools;
  for (auto _ : state)
    o.dialog->List()->FillFromRows(t.m_version, &t.m_rows, t.m_diameter, t.m_wall, t.m_minStraight, t.m_minBendInner);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FillFromRows)->Arg(1000)->Arg(2000)->Complexity(benchmark::oN);

void BM_ShowPreview(benchmark::State& state) {
  Open o(static_cast<int>(state.range(0)));
  CManipulationTools& t = *o.tools;
  o.dialog->List()->FillFromRows(t.m_version, &t.m_rows, t.m_diameter, t.m_wall, t.m_minStraight, t.m_minBendInner);
  for (auto _ : state)
    benchmark::DoNotOptimize(o.dialog->ShowPreview());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShowPreview)->Arg(1000)->Arg(2000)->Complexity(benchmark::oN);

} // namespace
