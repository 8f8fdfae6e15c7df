// A route typed on the wizard's routing page and built by "Build all", at 1 000 to 10 000
// segments: a zigzag of lines of 1000 typed through the wizard's stand-in (a direction button
// and the length for each, as `ui` actions on its headless windows), then the pipeline's tube
// (10 x 1) built along it with a maximal pipe length of 750 and the check before the build,
// so that every run needs one cut and every corner takes a mitre. Every typed segment and
// every built run costs the same, so twice the segments should cost at most 2.2 times as
// much, and 10 000 at most 13 times 1 000.
//
// Beside the times, the instructions each phase ran in user space, from the processor's
// counter (perf_event_open) when the machine lets a process read it, with their ratios and
// the same bounds. Where there is no such counter (a virtual machine without one) they are
// counted under callgrind, one size at a time (each one command line):
//   valgrind --tool=callgrind --toggle-collect='*TypedZigzag*' --callgrind-out-file=type.%p
//     bin/bench_ductora_typed_build --benchmark_filter='BM_Type/1000$'
//   valgrind --tool=callgrind --toggle-collect='kyrCmdPiping::BuildAll*' --callgrind-out-file=build.%p
//     bin/bench_ductora_typed_build --benchmark_filter='BM_BuildAll/1000$'
// and read from the "Collected" line (or callgrind_annotate's total) of each: typing 1 000, 2 000,
// 4 000, 8 000 and 10 000 segments took 671, 1 342, 2 688, 5 377 and 6 720 million, "Build all"
// 645, 1 289, 2 575, 5 154 and 6 460 million.
//
// "peak KiB/segment" is the growth of the process's peak resident memory over the run, per
// segment: meaningful when one size runs alone in its process (--benchmark_filter).

#include "BenchRatios.h"
#include "InstructionCounter.h"
#include "RouteBuildBenchFixture.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "kyrCmdPipingTestAccess.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace routebench;

constexpr DWORD kCheckBeforeBuild = 0x1000;
constexpr double kLength = 1000.0;
constexpr double kMaxPipeLength = 750.0;
// The templates the bend builder opens by fixed id: the bend section and the standard bends.
constexpr ULONGLONG kBendSection = 0x55B54AE73CF29752ull;
constexpr ULONGLONG kStandardBends = 0x49B23509CB5DFBA9ull;

void AddTemplate(ULONGLONG id, const char16_t* name) {
  kytyp::DbElementImage element;
  element.id = id;
  element.folder = u"Parts";
  element.name = name;
  element.stamp = 1;
  kytyp::AddDbElement(element);
  kytyp::AddBrowserNode(name, kytyp::DbIdFromBits(id), {});
}

using kybench::InstructionCounter;

long PeakKiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Play(kywin::UiKind kind, int control, int command, std::u16string text = {}) {
  kywin::UiAction a;
  a.kind = kind;
  a.target.dialog = 1107;
  a.target.control = control;
  a.target.toolbarCommand = command;
  a.text = std::move(text);
  kywin::QueueUi(a);
  kywin::PumpUi();
}

// A command on a new document with the tube's pipeline, its preview and the wizard on the
// routing page of an empty route; null when the tube cannot be read.
std::unique_ptr<kyrCmdPiping> NewTypingCommand() {
  static const bool once = [] {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InstallRouteWizardDialog(true);
    return true;
  }();
  (void)once;
  kywin::ResetWindows();
  // The 3D site on: the build hands the cut route's sketch to the assembly.
  std::unique_ptr<kyrCmdPiping> c = NewCommand(true);
  if (!c || !TestFields(c).m_p3dAssembly)
    return nullptr;
  AddTemplate(kBendSection, u"Bend section");
  AddTemplate(kStandardBends, u"Standard bends");
  c->InitGraphics();
  KyRouteManager& m = TestFields(c).m_routeManager;
  PipelineSettings& settings = m.GetPipelineSettings();
  settings.m_dMinStraight = 40.0;
  settings.m_dMaxPipeLength = kMaxPipeLength;
  // Every element kind allowed and no catalogue fitting chosen: every corner takes a mitre.
  settings.m_elementKinds.RemoveAll();
  for (int kind = 1; kind <= 41; ++kind)
    settings.m_elementKinds.Add(kind);
  m.GetHeader().m_dwFlags |= kCheckBeforeBuild;
  TestFields(c).m_state.m_ucsX = KyGeVector3d(1, 0, 0);
  TestFields(c).m_state.m_ucsY = KyGeVector3d(0, 1, 0);
  TestFields(c).m_state.m_ucsZ = KyGeVector3d(0, 0, 1);
  TestFields(c).m_pWizard->CreateWizard(nullptr, 2); // an empty route: serial building along X
  return c;
}

// n segments of kLength typed, turning between X and Y with the direction buttons. Kept out of
// line: callgrind counts it by name.
[[gnu::noinline]] void TypedZigzag(int n) {
  for (int i = 0; i < n; ++i) {
    const bool alongY = i % 2 == 1;
    if (i > 0) {
      Play(kywin::UiKind::Click, 0, alongY ? 1065 : 1064); // the new direction on
      Play(kywin::UiKind::Click, 0, alongY ? 1064 : 1065); // the old one off
    }
    Play(kywin::UiKind::Set, alongY ? 1016 : 1013, 0, u"1000");
    Play(kywin::UiKind::Click, 1248, 0);
  }
}

void Finish(benchmark::State& state, const InstructionCounter& counter, std::uint64_t instructions, int n,
            long peakBefore) {
  state.counters["segments"] = n;
  state.counters["peak KiB/segment"] = static_cast<double>(PeakKiB() - peakBefore) / n;
  if (counter.Available() && state.iterations() > 0) {
    const double each = static_cast<double>(instructions) / static_cast<double>(state.iterations());
    state.counters["instructions"] = each;
    state.counters["instructions/segment"] = each / n;
  } else {
    state.SetLabel("no instruction counter on this machine");
  }
}

void BM_Type(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const long peakBefore = PeakKiB();
  InstructionCounter counter;
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<kyrCmdPiping> c = NewTypingCommand();
    if (!c) {
      state.SkipWithError("no tube type or assembly");
      break;
    }
    state.ResumeTiming();
    counter.Start();
    TypedZigzag(n);
    instructions += counter.Stop();
    state.PauseTiming();
    if (TestFields(c).m_routeManager.GetPointCount() != n + 1) {
      state.SkipWithError("the typed segments were not all entered");
      break;
    }
    c.reset();
    state.ResumeTiming();
  }
  Finish(state, counter, instructions, n, peakBefore);
}

void BM_BuildAll(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const long peakBefore = PeakKiB();
  InstructionCounter counter;
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<kyrCmdPiping> c = NewTypingCommand();
    if (!c) {
      state.SkipWithError("no tube type or assembly");
      break;
    }
    TypedZigzag(n);
    kytyp::ClearHostCalls();
    state.ResumeTiming();
    counter.Start();
    const bool built = c->BuildAll();
    instructions += counter.Stop();
    state.PauseTiming();
    KyRouteManager& m = TestFields(c).m_routeManager;
    // Every run cut once (a point and a segment more each), a mitre at every corner, a tube
    // along every segment.
    if (!built || m.GetSegmentCount() != 2 * n || m.GetFittingData().m_bends.GetCount() != n - 1 ||
        m.GetFittingData().m_partLinks.GetCount() != 2 * n) {
      state.SkipWithError("the typed route was not cut and built whole");
      break;
    }
    c.reset();
    state.ResumeTiming();
  }
  Finish(state, counter, instructions, n, peakBefore);
}

BENCHMARK(BM_Type)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_BuildAll)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The time ratios of the tree's reporter, and the same ratios of the instructions where the
// counter gave them.
class InstructionRatioReporter : public kybench::RatioReporter {
public:
  explicit InstructionRatioReporter(std::vector<kybench::Ratio> ratios)
      : RatioReporter(ratios), m_ratios(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto found = run.counters.find("instructions");
      if (run.error_occurred || found == run.counters.end())
        continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty())
        name += "/" + run.run_name.args;
      m_instructions[name] = found->second.value;
    }
  }

  void Finalize() override {
    RatioReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out, "\nRatios of instructions:\n");
    for (const kybench::Ratio& ratio : m_ratios) {
      const auto a = m_instructions.find(ratio.numerator);
      const auto b = m_instructions.find(ratio.denominator);
      if (a == m_instructions.end() || b == m_instructions.end() || b->second <= 0.0) {
        std::fprintf(out, "  %-56s      not counted (bound %.2f)\n", ratio.label.c_str(), ratio.bound);
        continue;
      }
      const double r = a->second / b->second;
      std::fprintf(out, "  %-56s x%5.2f  bound %.2f  %s\n", ratio.label.c_str(), r, ratio.bound,
                   r <= ratio.bound ? "within" : "OVER");
    }
    std::fflush(out);
  }

private:
  std::vector<kybench::Ratio> m_ratios;
  std::map<std::string, double> m_instructions;
};

std::vector<kybench::Ratio> Ratios() {
  std::vector<kybench::Ratio> ratios;
  const std::pair<const char*, const char*> phases[2] = {{"BM_Type", "typing"}, {"BM_BuildAll", "Build all"}};
  for (const auto& [function, phase] : phases) {
    const std::string f = function;
    for (const int n : {2000, 4000, 8000})
      ratios.push_back({std::string(phase) + ", " + std::to_string(n) + " against " + std::to_string(n / 2),
                        f + "/" + std::to_string(n), f + "/" + std::to_string(n / 2), 2.2});
    ratios.push_back({std::string(phase) + ", 10000 against 1000", f + "/10000", f + "/1000", 13.0});
  }
  return ratios;
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  InstructionRatioReporter reporter(Ratios());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
