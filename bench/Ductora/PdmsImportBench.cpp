// The PDMS import of one generated branch, a zig-zag of tubes and 90-degree bends, at 10 000
// and 20 000 elements: Import (load and walk) against libxml2's parse of the same bytes into a
// tree (what `xmllint --noout` does), and the branch's geometry added to a fresh route manager.

#include "BenchRatios.h"
#include "RouteDlg/PdmsImport.h"
#include "RouteObj/RouteManager.h"

#include <msxml2.h>
#include <objbase.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <unistd.h>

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

} // namespace

int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"Import against libxml2's parse, 10 000", "PdmsImport/10000", "LibXmlParse/10000", 3.0},
       {"Import, 20 000 against 10 000", "PdmsImport/20000", "PdmsImport/10000", 2.5},
       {"geometry, 20 000 against 10 000", "PdmsGeometry/20000", "PdmsGeometry/10000", 2.5}});
}
