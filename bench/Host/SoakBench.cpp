// A day's work in one process: the plug-ins and the stand-in host must hold their memory flat
// while a CAD user keeps the host open. Each workload is played through kyhost's library many
// times in a row after a warm-up, and the resident size (/proc/self/statm) is sampled at the
// start, the middle and the end. Counters:
//   KB/it       growth per iteration over the whole run
//   KB/it_2nd   growth per iteration over the second half: a cache or a capped record fills and
//               stops, a record that nobody empties goes on growing
//   bound       what either may be at most, in KB per iteration
//   calls/it    host calls an iteration makes (the record of them is capped at kHostCallCap)
// A line per workload at the end says whether it kept within the bound and levelled off; the
// program exits with 1 when one did not (or was not measured) or when --benchmark_filter picked none, 0 when all did.
// The machine's heap grows in steps of a few hundred KB, so a half grown by less than two steps counts as flat.
//
// Workloads:
//   route_wizard       the route wizard, page by page to the routing page, committing a routed
//                      pipeline with a bend in a new 3D document (Ductora kept loaded); the
//                      host's calls taken after each, as a session that prints them does
//   platform_sync      a drawing's specification taken from the 3D platform's object list, a
//                      name edited and written back (Tabulon kept loaded)
//   examples           the examples of examples/ and the sessions kept in tests/data/Host, each on a host as it starts
//                      and in a session of its own, loading and unloading its plug-ins; what
//                      they save goes to a folder of the benchmark's own
//   route_wizard_calls route_wizard with the host's calls never taken: the record grows to its
//                      cap (about 800 routes, 18 MB) and holds there, so only its second half
//                      is judged
//
// KY_SOAK_ITERATIONS sets the iterations of every workload (each has its own by default, about
// two minutes in all in the RelWithDebInfo build); --benchmark_filter picks workloads. The
// sessions read their data relative to the source folder, as `make run` plays them.

#include "Session.h"

#include <benchmark/benchmark.h>

#include <KyTypHost.h>
#include <kywin/machine.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr double kBoundKbPerIteration = 4.0;
// Two steps of the heap (glibc asks the system for 128 KB and more at a time).
constexpr double kHeapStepsKb = 256.0;

// Resident size in KB: the second field of /proc/self/statm, in pages.
double ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

int Iterations(int fallback) {
  if (const char* text = std::getenv("KY_SOAK_ITERATIONS")) {
    const long n = std::strtol(text, nullptr, 10);
    if (n >= 2 && n <= 10000000)
      return static_cast<int>(n);
  }
  return fallback;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

struct Script {
  std::string name;
  std::string text;
};

struct Workload {
  std::string name;
  int iterations = 0;
  int warmUp = 50;
  std::string setUp;             // played once, before the warm-up
  std::vector<Script> iteration; // played in turn, once per iteration
  // What the first iteration's output shows when it did its work (a committed route, a name
  // written back), so that a script that quietly does less is not measured as if it did it.
  std::string proof;
  // Each script as a kyhost process of its own plays it: on a host as it starts (documents,
  // database, settings, profile), in a session of its own that loads and unloads its
  // plug-ins. Otherwise one session keeps the plug-ins loaded from one script to the next.
  bool newSessions = false;
  // The host's calls taken after each script, as a session that prints them (`calls`) does.
  bool takeCalls = true;
};

struct Figures {
  std::string name;
  int iterations = 0;
  double startKb = 0, middleKb = 0, endKb = 0;
  double perIteration = 0, secondHalf = 0, callsPerIteration = 0;
  double flatBelow = 0; // two heap steps over the second half, in KB per iteration
  bool flat = false;    // the second half grew by less than that
  bool within = false;  // within the bound and levelled off
  bool judgedOnSecondHalf = false;
  std::string error;
};

std::vector<Figures>& Results() {
  static std::vector<Figures> results;
  return results;
}

// The session's output goes nowhere, but for the first iteration's; a script error names its
// line on stderr.
class NullBuffer : public std::streambuf {
protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class Player {
public:
  explicit Player(const Workload& workload) : m_workload(workload), m_out(&m_nothing), m_session(m_out) {}

  bool SetUp() {
    return m_workload.setUp.empty() ||
           Played(m_session.RunLines(m_workload.setUp, m_workload.name + " set-up"), m_workload.name + " set-up");
  }

  // The first iteration into a text, which must show the proof.
  bool First() {
    std::ostringstream shown;
    m_out.rdbuf(shown.rdbuf());
    const bool ok = Once();
    m_out.rdbuf(&m_nothing);
    if (ok && shown.str().find(m_workload.proof) == std::string::npos) {
      m_error = "the first iteration did not show \"" + m_workload.proof + "\"";
      return false;
    }
    return ok;
  }

  bool Once() {
    for (const Script& script : m_workload.iteration) {
      bool ok = false;
      if (m_workload.newSessions) {
        kytyp::ResetHost();
        kyhost::Session own(m_out);
        ok = Played(own.RunText(script.text, script.name), script.name);
      } else {
        ok = Played(m_session.RunLines(script.text, script.name), script.name);
      }
      if (m_workload.takeCalls)
        m_calls += kytyp::TakeHostCalls().size();
      if (!ok)
        return false;
    }
    return true;
  }

  void End() { m_session.UnloadAll(); }
  const std::string& Error() const { return m_error; }
  uint64_t Calls() const { return m_calls; }
  void CountCalls() { m_calls = 0; }

private:
  bool Played(int code, const std::string& name) {
    if (code != 0)
      m_error = name + " stopped with a script error (see stderr)";
    return code == 0;
  }

  const Workload& m_workload;
  NullBuffer m_nothing;
  std::ostream m_out;
  kyhost::Session m_session;
  std::string m_error;
  uint64_t m_calls = 0;
};

void Soak(benchmark::State& state, const Workload& workload) {
  Figures f;
  f.name = workload.name;
  f.iterations = workload.iterations;
  f.judgedOnSecondHalf = !workload.takeCalls;
  for (auto _ : state) {
    // Each workload on a host as it starts, whatever ran before it, and on a heap that holds no
    // more than that: the heap keeps what was freed resident, so that after a workload that
    // once held much a later one could grow by as much unseen.
    kytyp::ResetHost();
    malloc_trim(0);
    Player player(workload);
    bool ok = player.SetUp() && player.First();
    for (int i = 1; i < workload.warmUp && ok; ++i)
      ok = player.Once();
    player.CountCalls();
    f.startKb = ResidentKb();
    for (int i = 0; i < workload.iterations && ok; ++i) {
      ok = player.Once();
      if (i + 1 == workload.iterations / 2)
        f.middleKb = ResidentKb();
    }
    f.endKb = ResidentKb();
    f.callsPerIteration = static_cast<double>(player.Calls()) / workload.iterations;
    f.error = player.Error();
    player.End();
    if (!ok) {
      state.SkipWithError(f.error.c_str());
      break;
    }
  }
  if (!f.error.empty()) {
    Results().push_back(f);
    return;
  }
  const int secondHalf = workload.iterations - workload.iterations / 2;
  f.perIteration = (f.endKb - f.startKb) / workload.iterations;
  f.secondHalf = (f.endKb - f.middleKb) / secondHalf;
  f.flatBelow = kHeapStepsKb / secondHalf;
  f.flat = f.secondHalf <= f.flatBelow;
  // Levelled off: flat, or growing at most half as fast as over the whole run.
  const bool levelled = f.flat || f.secondHalf <= f.perIteration / 2;
  f.within = levelled && f.secondHalf <= kBoundKbPerIteration &&
             (f.judgedOnSecondHalf || f.perIteration <= kBoundKbPerIteration);
  state.counters["iterations"] = workload.iterations;
  state.counters["start_MB"] = f.startKb / 1024.0;
  state.counters["end_MB"] = f.endKb / 1024.0;
  state.counters["KB/it"] = f.perIteration;
  state.counters["KB/it_2nd"] = f.secondHalf;
  state.counters["bound"] = kBoundKbPerIteration;
  state.counters["within"] = f.within ? 1 : 0;
  if (workload.takeCalls)
    state.counters["calls/it"] = f.callsPerIteration;
  Results().push_back(f);
}

// ---- The workloads ----

// The pipeline of the kyhost tour (tests/data/Host/tour.kys) routed through the wizard: the start picked at the
// origin, Next to the routing page, 1000 along X typed, bending on, the end picked at
// (1000,1000,0), undo and redo, OK commits the route with its bend. The catalogue, the tube and
// the route settings are the host's, played once.
Workload RouteWizard(const std::string& name, int iterations, bool takeCalls) {
  Workload w;
  w.name = name;
  w.iterations = iterations;
  w.takeCalls = takeCalls;
  w.setUp = "host kind 1\n"
            "host type 8192\n"
            "load Ductora\n"
            "play tests/data/Ductora/fittings.kys\n"
            "play tests/data/Ductora/weld-tube.kys\n"
            "play tests/data/Ductora/route-settings.kys\n";
  w.iteration = {{"route_wizard.kys", "doc-new Routed pipeline\n"
                                      "host doc3d 4\n"
                                      "assembly on\n"
                                      "answer pick p=0,0,0\n"
                                      "ui click 1118/tb:1671\n"
                                      "ui set 1107/1013 1000\n"
                                      "ui click 1107/1248\n"
                                      "ui check 1107/1247 1\n"
                                      "ui click 1107/tb:1064\n"
                                      "answer move p=1000,700,0\n"
                                      "answer pick p=1000,1000,0\n"
                                      "ui print 1107\n"
                                      "ui click 1107/tb:1724\n"
                                      "ui click 1107/tb:1725\n"
                                      "ui click 1118/tb:1675\n"
                                      "run route\n"
                                      "doc-print\n"
                                      "assembly print\n"
                                      "doc-close\n"}};
  // The committed route is the document's plug-in object.
  w.proof = "plug-in object";
  return w;
}

// The 3D platform's object list of the kyhost tour (tests/data/Host/tour.kys): two performances, a shaft alike in
// both, a wheel with a count of its own in each, a standard bolt and the title block; the
// specification takes them, the shaft's name is edited and written back.
Workload PlatformSync(int iterations) {
  Workload w;
  w.name = "platform_sync";
  w.iterations = iterations;
  w.setUp = "host kind 1\n"
            "host type 32768\n"
            "host flags 0\n"
            "load Tabulon\n";
  w.iteration = {{"platform_sync.kys", "doc-new Assembly drawing\n"
                                       "objinfo null owner {A5000000-0000-4000-8000-000000000001}\n"
                                       "objinfo null performances 2\n"
                                       "objinfo null item 0 0=shaft.part 1=1 2=1 3=\"Вал\" 4=\"АБВ.001\" 8=0\n"
                                       "objinfo null item 1 0=shaft.part 1=1 2=1 3=\"Вал\" 4=\"АБВ.001\" 8=1\n"
                                       "objinfo null item 2 0=wheel.part 1=2 2=1 3=\"Колесо\" 4=\"АБВ.002\" 8=0\n"
                                       "objinfo null item 3 0=wheel.part 1=2 2=2 3=\"Колесо\" 4=\"АБВ.002\" 8=1\n"
                                       "objinfo null item 4 0=bolt.part 1=3 2=4 3=\"Болт М8#30\" 8=0\n"
                                       "objinfo null partition 0 2 \"\"\n"
                                       "objinfo null partition 1 2 \"\"\n"
                                       "objinfo null partition 2 2 \"\"\n"
                                       "objinfo null partition 3 2 \"\"\n"
                                       "objinfo null partition 4 1 \"\"\n"
                                       "objinfo null item -100 22=\"АБВ.000\" 25=\"Иванов\"\n"
                                       "spc doc\n"
                                       "spc update 1\n"
                                       "spc print\n"
                                       "spc set 1 5 \"Вал ступенчатый\"\n"
                                       "spc update 0\n"
                                       "objinfo-print null\n"
                                       "spc release\n"
                                       "doc-close\n"}};
  // The edited name in the platform's items.
  w.proof = "3=\"Вал ступенчатый\"";
  return w;
}

// The examples `make run` plays and the longer sessions kept with the tests; what they save goes
// to the folder.
Workload Examples(int iterations, const std::string& folder) {
  Workload w;
  w.name = "examples";
  w.iterations = iterations;
  // An iteration is eleven whole sessions; the caches fill in the first.
  w.warmUp = 10;
  w.newSessions = true;
  for (const char* file :
       {"examples/gear-design.kys", "examples/test-gear.kys", "examples/bevel-pair.kys", "examples/specification.kys",
        "examples/pipe-2d.kys", "examples/pipe-3d.kys", "examples/route-wizard.kys", "examples/pdms-import.kys",
        "tests/data/Host/tour.kys", "tests/data/Host/tabulon-export.kys", "tests/data/Host/tabulon-editor.kys"}) {
    const std::string text = ReadFile(file);
    w.iteration.push_back({file, ReplaceAll(ReplaceAll(text, "/tmp", folder), "build/examples", folder)});
  }
  w.proof = "== Tabulon editor: exports and another template";
  return w;
}

// A folder of the benchmark's own for what the sessions save, removed at the end.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ky-soak-XXXXXX").string();
    if (mkdtemp(pattern.data()))
      m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!m_path.empty())
      std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return m_path; }

private:
  std::string m_path;
};

class SoakReporter : public benchmark::ConsoleReporter {
public:
  SoakReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None) {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fflush(out);
    std::fprintf(out, "\nResident size over the session (bound %.1f KB per iteration, levelling off):\n",
                 kBoundKbPerIteration);
    for (const Figures& f : Results()) {
      if (!f.error.empty()) {
        std::fprintf(out, "  %-18s not measured: %s\n", f.name.c_str(), f.error.c_str());
        continue;
      }
      std::fprintf(out,
                   "  %-18s %5d it  %6.1f -> %6.1f -> %6.1f MB  %7.3f KB/it, 2nd half %7.3f KB/it (flat below %.2f)  "
                   "%s%s\n",
                   f.name.c_str(), f.iterations, f.startKb / 1024.0, f.middleKb / 1024.0, f.endKb / 1024.0,
                   f.perIteration, f.secondHalf, f.flatBelow, f.within ? "within" : "OVER",
                   f.within ? (f.flat ? ", flat" : ", levelled off") : "");
      if (f.judgedOnSecondHalf)
        std::fprintf(out, "  %-18s (the host call record filling to its cap of %zu calls; judged on the 2nd half)\n",
                     "", kytyp::kHostCallCap);
    }
    std::fflush(out);
  }
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  if (chdir(KY_SOURCE_DIR) != 0) {
    std::fprintf(stderr, "cannot enter %s\n", KY_SOURCE_DIR);
    return 1;
  }
  TempFolder folder;
  if (folder.Path().empty()) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  // The stand-in machine, with the temporary folder where the pipe sessions put their bending
  // data, goes with the benchmark's folder: a run leaves nothing behind.
  kywin::SetMachineFolder(folder.Path() + "/machine");
  const Workload workloads[] = {
      RouteWizard("route_wizard", Iterations(3000), true),
      PlatformSync(Iterations(5000)),
      Examples(Iterations(200), folder.Path()),
      // Last: the host keeps the room of its call record for the rest of the process.
      RouteWizard("route_wizard_calls", Iterations(2000), false),
  };
  for (const Workload& workload : workloads)
    benchmark::RegisterBenchmark(workload.name.c_str(), [&workload](benchmark::State& state) { Soak(state, workload); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  SoakReporter reporter;
  const size_t run = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A filter that picks no workload measured nothing: that is no pass.
  if (run == 0) {
    std::fprintf(stderr, "bench_soak: the filter picks no workload; the workloads are route_wizard, platform_sync, "
                         "examples and route_wizard_calls\n");
    return 1;
  }
  // A run that found a workload over its bound, or could not measure one, fails: a script or a
  // make target that runs it must not take it for a pass.
  int over = 0;
  for (const Figures& f : Results())
    over += f.error.empty() && f.within ? 0 : 1;
  if (over)
    std::fprintf(stderr, "bench_soak: %d workload(s) over their bound or not measured\n", over);
  return over ? 1 : 0;
}
