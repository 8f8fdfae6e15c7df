// Loading an XML file of 10 000 pipe elements: the document load (markup scan, then libxml2's
// parse into a tree) against libxml2's own streaming reader over the same file, as
// `xmllint --stream` reads it, and against libxml2's tree alone.

#include <msxml2.h>

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string PipeFile(int elements) {
  const std::string path = "/tmp/bench-xmldom-" + std::to_string(::getpid()) + "-" + std::to_string(elements) + ".xml";
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\"?>\n<Pipe>\n<Branch name=\"B-1\">\n";
  for (int i = 0; i < elements; ++i) {
    const double x = 100.0 * i;
    out << "<element type=\"" << (i % 2 ? "BEND" : "TUBI") << "\"><start X=\"" << x << "\" Y=\"0\" Z=\"0\"/><end X=\""
        << x + 100 << "\" Y=\"0\" Z=\"0\"/><Pos X=\"" << x + 50 << "\" Y=\"50\" Z=\"0\"/><dia d=\"57\"/><thk s=\"3\"/>"
        << "<radi R=\"100\"/></element>\n";
  }
  out << "</Branch>\n</Pipe>\n";
  return path;
}

void XmlDomLoad(benchmark::State& state) {
  const std::string path = PipeFile(static_cast<int>(state.range(0)));
  const std::u16string wide(path.begin(), path.end());
  IXMLDOMDocument* document = nullptr;
  XmlDomCreateDocument(&document);
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocString(wide.c_str());
  for (auto _ : state) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    document->load(source, &ok);
    if (ok != VARIANT_TRUE)
      state.SkipWithError("not loaded");
  }
  VariantClear(&source);
  document->Release();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}
BENCHMARK(XmlDomLoad)->Arg(10000)->Unit(benchmark::kMillisecond);

void LibXmlStream(benchmark::State& state) {
  const std::string path = PipeFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    xmlTextReaderPtr reader = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET);
    int nodes = 0;
    while (xmlTextReaderRead(reader) == 1)
      ++nodes;
    xmlFreeTextReader(reader);
    benchmark::DoNotOptimize(nodes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}
BENCHMARK(LibXmlStream)->Arg(10000)->Unit(benchmark::kMillisecond);

// libxml2's own tree of the same file, built and freed: what the load costs beyond the scan.
void LibXmlTree(benchmark::State& state) {
  const std::string path = PipeFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  std::filesystem::remove(path);
}
BENCHMARK(LibXmlTree)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
