// One cursor move in the 3D pipe creation dialog: the moving row follows the cursor along
// the X axis and the preview of the whole path is rebuilt (lines, cylinders, a bend and a
// torus at every inner point), so the cost grows with the fixed points alone.
//
// The path is a staircase in the XY plane, steps 200 long, every inner point a bend of 50.

#include "PipeSettings.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "PipeTools/PipeTools.h"
#include "UniCreatePipe3DDialog/UniCreatePipe3DDialog.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

namespace {

kytyp::ParamImage Text(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = KYRPARAM_TEXT;
  p.text = text;
  return p;
}
kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage p;
  p.name = name;
  p.number = value;
  return p;
}

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    ModuleInstance = GetModuleHandleW(nullptr);
    HostKind = 1;
    HostSubtype = 8192;
    kytyp::SetHostKind(1);
    kytyp::SetHostType(8192);
    InitPipeSettings();
    kytyp::NewDocument(u"bench");
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject,
                                {Text(u"strTheName", u"PipeWithInternalCone"), Text(u"strTheType", u"Pipe"),
                                 Text(u"strTheSubType", u"Standard"), Num(u"rDn", 20), Num(u"rW", 2)});
  }
  kyrWorkID pipe;
};

void CursorMove(benchmark::State& state) {
  static Host host;
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, host.pipe);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  tools->SetupCoordinateSystem();
  tools->ReadPipeParameters(0, 0, 0);
  gPipe3DCommand.tools = tools;
  gPipe3DCommand.PrepareGraphics();
  const int fixed = static_cast<int>(state.range(0));
  {
    CUniCreatePipe3DDlg dialog(tools, nullptr);
    dialog.Initialize(KyGeVector3d(1, 0, 0), KyGePoint3d());
    tools->m_rows.RemoveAll();
    for (int i = 0; i < fixed; ++i) {
      PathRow r;
      r.x = 200.0 * ((i + 1) / 2);
      r.y = 200.0 * (i / 2);
      r.radius = i > 0 && i + 1 < fixed ? 50.0 : 0.0;
      tools->m_rows.Add(r);
    }
    tools->m_rows.Add(tools->m_rows[fixed - 1]);
    dialog.m_rowCount = fixed + 1;
    dialog.m_curPoint = dialog.Point(fixed - 1);
    const KyGeVector3d last = (dialog.Point(fixed - 1) - dialog.Point(fixed - 2)).normal();
    dialog.m_xAxis = last;
    dialog.m_yAxis = last.perpVector();
    dialog.m_zAxis = last.crossProduct(dialog.m_yAxis);
    dialog.m_curDir = last;
    double step = 0.0;
    for (auto _ : state) {
      step = step >= 300.0 ? 100.0 : step + 1.0;
      dialog.OnPickInput(dialog.m_curPoint + last * step + dialog.m_yAxis * 10.0, KyGeVector3d(0, 0, -1));
      benchmark::DoNotOptimize(tools->m_axisLength);
    }
  }
  gPipe3DCommand.ClearGraphics();
  gPipe3DCommand.tools.Release();
}
BENCHMARK(CursorMove)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
