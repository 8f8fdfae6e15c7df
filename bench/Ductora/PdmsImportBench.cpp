// The PDMS import of one generated branch, a zig-zag of tubes and 90-degree bends, at 10 000
// and 20 000 elements: Import (load and walk) against libxml2's parse of the same bytes into a
// tree (what `xmllint --noout` does), and the branch's geometry added to a fresh route manager.
// The first import of a process is measured too, against libxml2's first parse: each run is a
// new process of this program that times the one call and tells its time.

#include "BenchOnce.h"
#include "BenchRatios.h"
#include "RouteDlg/PdmsImport.h"
#include "RouteObj/RouteManager.h"

#include <msxml2.h>
#include <objbase.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Tubes of 1000 along X and Y in turn, each followed by a bend of R 100 into the other axis.
std::string ZigZagFile(int elements) {
  const std::string path = "/tmp/bench-pdms-" + std::to_string(::getpid()) + "-" + std::to_string(elements) + ".xml";
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pipe>\n<Branch name=\"Z-1\">\n";
  double x = 0;
  double y = 0;
  bool alongX = true;
  auto point = [&out](const char* name, double px, double py) {
    out << "<" << name << " X=\"" << px << "\" Y=\"" << py << "\" Z=\"0\"/>";
  };
  for (int i = 0; i + 1 < elements; i += 2) {
    const double dx = alongX ? 1 : 0;
    const double dy = alongX ? 0 : 1;
    const double sx = x + 1000 * dx;
    const double sy = y + 1000 * dy;
    out << "<element type=\"TUBI\">";
    point("start", x, y);
    point("end", sx, sy);
    out << "<dia d=\"57\"/><thk s=\"3\"/></element>\n<element type=\"BEND\">";
    const double cx = sx + 100 * dx;
    const double cy = sy + 100 * dy;
    x = cx + 100 * dy;
    y = cy + 100 * dx;
    point("start", sx, sy);
    point("end", x, y);
    point("Pos", cx, cy);
    out << "<dia d=\"57\"/><thk s=\"3\"/><radi R=\"100\"/></element>\n";
    alongX = !alongX;
  }
  out << "</Branch>\n</Pipe>\n";
  return path;
}

struct Com {
  Com() { CoInitialize(nullptr); }
  ~Com() { CoUninitialize(); }
};

void PdmsImport(benchmark::State& state) {
  const Com com;
  const std::string path = ZigZagFile(static_cast<int>(state.range(0)));
  CKyPDMSTool tool;
  tool.m_strFile = std::u16string(path.begin(), path.end()).c_str();
  for (auto _ : state) {
    if (tool.Import() != 1 || tool.m_branches.size() != 1)
      state.SkipWithError("not imported");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}
BENCHMARK(PdmsImport)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void LibXmlParse(benchmark::State& state) {
  const std::string path = ZigZagFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (!doc)
      state.SkipWithError("not parsed");
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}
BENCHMARK(LibXmlParse)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void PdmsGeometry(benchmark::State& state) {
  const Com com;
  const std::string path = ZigZagFile(static_cast<int>(state.range(0)));
  CKyPDMSTool tool;
  tool.m_strFile = std::u16string(path.begin(), path.end()).c_str();
  if (tool.Import() != 1 || tool.m_branches.size() != 1) {
    state.SkipWithError("not imported");
    return;
  }
  PdmsBranch& branch = tool.m_branches[0];
  const PdmsAxes axes = tool.ComputeBranchAxes(branch);
  const int expected = static_cast<int>(state.range(0));
  for (auto _ : state) {
    KyRouteManager manager;
    manager.SetBaseCoordinateSystem(axes.m_origin, axes.m_x, axes.m_y, axes.m_z);
    if (tool.AddBranchGeometry(branch, manager, axes) != expected)
      state.SkipWithError("segments missing");
  }
  std::filesystem::remove(path);
}
BENCHMARK(PdmsGeometry)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The child's side of a first run: one import (the importer made, the file read, the importer
// gone with its tree) or one libxml2 parse and free, timed; the seconds go to standard output.
int FirstRunChild(const char* what, const char* path) {
  const auto start = std::chrono::steady_clock::now();
  if (std::strcmp(what, "import") == 0) {
    const Com com;
    CKyPDMSTool tool;
    tool.m_strFile = KyrStringW(std::u16string(path, path + std::strlen(path)).c_str());
    if (tool.Import() != 1 || tool.m_branches.size() != 1)
      return 1;
  } else {
    xmlDocPtr doc = xmlReadFile(path, nullptr, XML_PARSE_NONET);
    if (!doc)
      return 1;
    xmlFreeDoc(doc);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.9f\n", took.count());
  return 0;
}

// Runs this program as a child that does one first run; its time, or a negative value.
double FirstRunInChild(const char* what, const std::string& path) {
  int out[2];
  if (::pipe(out) != 0)
    return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = "/proc/self/exe";
  std::string flag = "--first-run";
  std::string kind = what;
  std::string file = path;
  char* args[] = {self.data(), flag.data(), kind.data(), file.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return std::strtod(text.c_str(), nullptr);
}

void FirstRun(benchmark::State& state, const char* what) {
  const std::string path = ZigZagFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const double seconds = FirstRunInChild(what, path);
    if (seconds < 0) {
      state.SkipWithError("the child failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove(path);
}
void PdmsImportFirst(benchmark::State& state) { FirstRun(state, "import"); }
void LibXmlParseFirst(benchmark::State& state) { FirstRun(state, "libxml"); }
BENCHMARK(PdmsImportFirst)->Arg(10000)->UseManualTime()->Iterations(kybench::Runs(5))->Unit(benchmark::kMillisecond);
BENCHMARK(LibXmlParseFirst)->Arg(10000)->UseManualTime()->Iterations(kybench::Runs(5))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--first-run") == 0)
    return FirstRunChild(argv[2], argv[3]);
  return kybench::RunWithRatios(
      argc, argv,
      {{"Import against libxml2's parse, 10 000", "PdmsImport/10000", "LibXmlParse/10000", 2.0},
       {"Import against libxml2's parse, 20 000", "PdmsImport/20000", "LibXmlParse/20000", 2.0},
       {"first in a process, against libxml2's first, 10 000", "PdmsImportFirst/10000", "LibXmlParseFirst/10000", 2.0},
       {"Import, 20 000 against 10 000", "PdmsImport/20000", "PdmsImport/10000", 2.5},
       {"geometry, 20 000 against 10 000", "PdmsGeometry/20000", "PdmsGeometry/10000", 2.5}});
}
