// The PDMS import at plant scale: "ImportPDMStubes" played as a user plays it in kyhost (the
// weld joint's catalogue, the 3D assembly on, the file chosen, the command run) on files of
// 1 000 to 20 000 branches of one tube each (57 x 3, 1000 long, each branch 100 above the one
// before), every branch read, made a route, its tube built and its route stored. Each run is on
// a host as it starts. Counted: the instructions the command ran in user space (the processor's
// counter, perf_event_open), which the load on a shared machine does not blur, beside the times;
// and libxml2's parse of the same file into a tree (what `xmllint --noout` does), the least any
// import of the file costs.
//
// Every branch costs the same, so each doubling of the branches may cost at most 2.1 times the
// instructions, up to 20 000 (a step of 1.25, 16 000 to 20 000, at most 1.25 x 1.05). Where the
// machine gives no counter the ratios of the instructions say "not counted" and the times stand
// alone; the instructions are then counted under callgrind, a file of n branches at a time, in
// kyhost with the session the benchmark plays:
//   valgrind --tool=callgrind --toggle-collect='ImportPdmsTubes*' --callgrind-out-file=import.%p
//     build/default/bin/kyhost SESSION
// and read from the "Collected" line. bench/Host/pdms_scale_callgrind.sh writes the files and
// the sessions, runs them so (one size after another, each on one core), counts libxml2's parse
// of each file alike (xmlReadFile in xmllint --noout) and prints the ratios:
//   bench/Host/pdms_scale_callgrind.sh 1000 2000 4000 8000 16000 20000
// Counted so (callgrind 3.19, the default build, RelWithDebInfo; millions of instructions; runs
// of one size differ by at most 0.3 %, 20 000 against 16 000 gave 1.247 to 1.250):
//   branches   import   a branch   against the size before       libxml2's parse   import / parse
//      1 000    1 735     1.73                                          21.0              82
//      2 000    3 403     1.70     x1.96                                42.1              81
//      4 000    6 733     1.68     x1.98                                84.1              80
//      8 000   13 403     1.68     x1.99                               168.3              80
//     10 000   16 736     1.67                                         210.3              80
//     16 000   26 758     1.67     x2.00 (8 000)                       336.8              79
//     20 000   33 442     1.67     x1.250 (16 000; bound 1.3125)       421.1              79
//                                  x1.998 (10 000; bound 2.1)
// Each function's inclusive count grows as the branches do (callgrind_annotate --inclusive=yes of
// two sizes side by side, 1 000 to 20 000), glibc's malloc among them (68 to 1 351); only the
// host's sketches by id text (a map: 13 to 372, about 1 % at 20 000) add their logarithm, and the
// host's call record drops its earliest half in steps (3 to 230). The times, on the loaded
// machine: 0.34-0.40 s at 1 000, 1.9-2.0 s at 8 000, 4.7-5.3 s at 20 000; libxml2's parse 2.3 ms
// and 82-85 ms (the import 145-171 and 57-62 times the parse). Times grow faster than the
// instructions at some steps: glibc's malloc takes a larger share of the time over a larger heap
// (perf, cpu-clock: 7 % at 2 000, 12 % at 16 000) while its instructions grow as the branches do.

#include "BenchRatios.h"
#include "CountedSession.h"

#include <KyTypHost.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What an import of a branch may cost beside libxml2's parse of it: the import reads the same
// tree through the platform's DOM and then makes, builds and stores a route per branch.
constexpr double kImportAgainstParse = 1000.0;

// A file of n branches, each one tube from (0, 100 b, 0) to (1000, 100 b, 0).
std::string BranchesFile(int n) {
  const std::string path = (fs::temp_directory_path() /
                            ("bench-pdms-branches-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".xml"))
                               .string();
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pipe>\n";
  for (int b = 0; b < n; ++b) {
    const int y = 100 * b;
    out << "<Branch name=\"P-" << b + 1 << "\"><element type=\"TUBI\"><start X=\"0\" Y=\"" << y
        << "\" Z=\"0\"/><end X=\"1000\" Y=\"" << y << "\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/></element></Branch>\n";
  }
  out << "</Pipe>\n";
  return path;
}

void Count(benchmark::State& state, const kybench::InstructionCounter& counter, std::uint64_t instructions) {
  const double n = static_cast<double>(state.range(0));
  state.counters["branches"] = n;
  if (counter.Available() && state.iterations() > 0) {
    const double each = static_cast<double>(instructions) / static_cast<double>(state.iterations());
    state.counters["instructions"] = each;
    state.counters["instructions/branch"] = each / n;
  } else {
    state.SetLabel("no instruction counter on this machine: bench/Host/pdms_scale_callgrind.sh");
  }
}

void BM_Import(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = BranchesFile(n);
  const std::string data = std::string(KY_SOURCE_DIR) + "/tests/data/Ductora";
  const std::string setUp = "host time 2024-03-05T10:20:30.400\nload Ductora\ndoc-new Model\nplay " + data +
                            "/fittings.kys\nplay " + data + "/pdms/catalogue.kys\nassembly on\n";
  const std::string summary = ": " + std::to_string(n) + " branches read, " + std::to_string(n) + " routes made, " +
                              std::to_string(n) + " tubes built, 0 items skipped.";
  kybench::PlayCounted(state, setUp, "answer file " + path + "\nrun ImportPDMStubes\n", "", summary, "branches",
                       "branch", "bench/Host/pdms_scale_callgrind.sh");
  fs::remove(path);
}

void BM_LibXmlParse(benchmark::State& state) {
  const std::string path = BranchesFile(static_cast<int>(state.range(0)));
  kybench::InstructionCounter counter;
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    counter.Start();
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    instructions += counter.Stop();
    if (!doc) {
      state.SkipWithError("not parsed");
      break;
    }
    xmlFreeDoc(doc);
  }
  Count(state, counter, instructions);
  fs::remove(path);
}

BENCHMARK(BM_Import)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(10000)
    ->Arg(16000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LibXmlParse)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  const std::string c = "instructions";
  return kybench::RunWithRatios(
      argc, argv,
      {{"import, 2 000 against 1 000 branches", "BM_Import/2000", "BM_Import/1000", 2.1, "", c},
       {"import, 4 000 against 2 000", "BM_Import/4000", "BM_Import/2000", 2.1, "", c},
       {"import, 8 000 against 4 000", "BM_Import/8000", "BM_Import/4000", 2.1, "", c},
       {"import, 16 000 against 8 000", "BM_Import/16000", "BM_Import/8000", 2.1, "", c},
       {"import, 20 000 against 10 000", "BM_Import/20000", "BM_Import/10000", 2.1, "", c},
       {"import against libxml2's parse, 1 000", "BM_Import/1000", "BM_LibXmlParse/1000", kImportAgainstParse, "", c},
       {"import against libxml2's parse, 20 000", "BM_Import/20000", "BM_LibXmlParse/20000", kImportAgainstParse, "",
        c}});
}
