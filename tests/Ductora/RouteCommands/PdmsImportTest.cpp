// The PDMS import's reading half: files read into branches, parts and nodes, the size check
// and axes of a branch, hostile and broken files refused, and the command's handler. Expected
// values are worked out by hand from the fixtures in tests/data/Ductora/pdms.
#include "RouteCommandsTestUtil.h"

#include "RouteDlg/PdmsImport.h"

#include <kywin/testing.h>
#include <msxml2.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace pdmsimporttest {

using namespace pdmsimport;

using namespace routecmdtest;
namespace fs = std::filesystem;

const fs::path kPdmsData = fs::path(KY_SOURCE_DIR) / "tests/data/Ductora/pdms";

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s)
    out += static_cast<char>(*s);
  return out;
}

class PdmsImportTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    XmlDomResetFailures();
    kywin::ClearMessageBoxLog();
    m_folder = fs::temp_directory_path() / ("pdms_import_" + std::to_string(::getpid()));
    fs::create_directories(m_folder);
  }
  void TearDown() override {
    XmlDomResetFailures();
    kywin::SetModuleAbsent(u"XmlDom", false);
    kywin::ClearAnswers();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
    CoUninitialize();
    CommandsHost::TearDown();
  }
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = m_folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static int ImportFile(CKyPDMSTool& tool, const fs::path& path) {
    tool.m_strFile = Wide(path.string()).c_str();
    return tool.Import();
  }
  fs::path m_folder;
};

bool SameXyz(const KyGePoint3d& p, double x, double y, double z) { return p.x == x && p.y == y && p.z == z; }

// The line with a bend: seven nodes in order, the parts by kind, an unknown type traced.
TEST_F(PdmsImportTest, LineWithBendGivesItsNodesPartsAndAxes) {
  CKyPDMSTool tool;
  ASSERT_EQ(tool.m_hrCreate, S_OK);
  ASSERT_EQ(ImportFile(tool, kPdmsData / "line-bend.xml"), 1);
  ASSERT_EQ(tool.m_branches.size(), 1u);
  const PdmsBranch& b = tool.m_branches[0];
  EXPECT_EQ(Narrow(b.m_strName), "B-100");
  EXPECT_EQ(b.Parts(PDMS_TUBE).size(), 3u) << "\"TuBi\" is a tube";
  EXPECT_EQ(b.Parts(PDMS_BEND).size(), 1u);
  EXPECT_EQ(b.Parts(PDMS_VALVE).size(), 1u);
  EXPECT_EQ(b.Parts(PDMS_CAP).size(), 1u);
  const double nodes[7][3] = {{0, 0, 0},       {1000, 0, 0},    {1100, 100, 0}, {1100, 1000, 0},
                              {1100, 1200, 0}, {1100, 2000, 0}, {1100, 2050, 0}};
  ASSERT_EQ(b.m_nodes.size(), 7u);
  for (int i = 0; i < 7; ++i)
    EXPECT_TRUE(SameXyz(b.m_nodes[i].m_position, nodes[i][0], nodes[i][1], nodes[i][2])) << "node " << i;
  // The bend's end and the second tube's start (0.00005 apart) share node 2.
  ASSERT_EQ(b.m_nodes[2].m_references.size(), 2u);
  EXPECT_EQ(b.m_nodes[2].m_references[0], std::make_pair(int(PDMS_BEND), 0));
  EXPECT_EQ(b.m_nodes[2].m_references[1], std::make_pair(int(PDMS_TUBE), 1));
  const PdmsPart& bend = b.Parts(PDMS_BEND)[0];
  const double bendValues[6] = {1100, 0, 0, 57, 3, 100};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(bend.m_values[i], bendValues[i]) << i;
  EXPECT_EQ(b.Parts(PDMS_CAP)[0].m_values[0], 57.0);
  EXPECT_TRUE(HasTrace(MonitorTraces(), "Unknown PDMS-part : <FLAN>!"));
  EXPECT_EQ(tool.m_nSkipped, 0);
  EXPECT_TRUE(tool.ImportMessage(1).IsEmpty());

  double d = 0, s = 0;
  EXPECT_TRUE(tool.GetBranchTubeSize(b, d, s));
  EXPECT_EQ(d, 57.0);
  EXPECT_EQ(s, 3.0);
  const PdmsAxes axes = tool.ComputeBranchAxes(b);
  EXPECT_TRUE(SameXyz(axes.m_origin, 0, 0, 0));
  EXPECT_TRUE(Near(axes.m_x, KyGeVector3d(1, 0, 0), 1e-15));
  EXPECT_TRUE(Near(axes.m_y, KyGeVector3d(0, 1, 0), 1e-15));
  EXPECT_TRUE(Near(axes.m_z, KyGeVector3d(0, 0, 1), 1e-15));

  EXPECT_EQ(tool.BuildBranchRoute(), 1);
  const std::vector<std::string> lines = DebugLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "CKyPDMSTool stand-in: BuildBranchRoute B-100: d 57 s 3, 7 points, 3 tubes, 1 bends, origin "
                      "(0,0,0), X (1,0,0), Y (0,1,0)\n");
}

TEST_F(PdmsImportTest, EndsTwoTenThousandthsApartAreTwoNodes) {
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "line-bend-gap.xml"), 1);
  ASSERT_EQ(tool.m_branches.size(), 1u);
  const PdmsBranch& b = tool.m_branches[0];
  ASSERT_EQ(b.m_nodes.size(), 8u);
  EXPECT_TRUE(SameXyz(b.m_nodes[3].m_position, 1100, 100.0002, 0));
  EXPECT_EQ(b.m_nodes[2].m_references.size(), 1u);
}

// Skipped branches and elements go on with the rest; the user hears of them once.
TEST_F(PdmsImportTest, SkippedBranchesAndElementsLeaveTheRest) {
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "mixed.xml"), 1);
  const std::vector<std::string> traces = MonitorTraces();
  ASSERT_EQ(tool.m_branches.size(), 3u) << "the branch without a name is skipped";
  EXPECT_EQ(Narrow(tool.m_branches[0].m_strName), "B-200");
  EXPECT_EQ(Narrow(tool.m_branches[1].m_strName), "B-300");
  EXPECT_EQ(Narrow(tool.m_branches[2].m_strName), "B-400");
  const PdmsBranch& b300 = tool.m_branches[1];
  // Without type, thk without s and no thk at all are skipped; "12,5" is 12.5.
  ASSERT_EQ(b300.Parts(PDMS_TUBE).size(), 1u);
  EXPECT_EQ(b300.Parts(PDMS_TUBE)[0].m_values[0], 12.5);
  EXPECT_TRUE(SameXyz(b300.Parts(PDMS_TUBE)[0].m_start, 20, 0, 0));
  EXPECT_TRUE(HasTrace(traces, "ERRCONTINUE : Branch 2 has no name"));
  EXPECT_TRUE(HasTrace(traces, "ERRCONTINUE : Branch <B-300> element 1 has no type"));
  EXPECT_TRUE(HasTrace(traces, "ERRBREAK : <thk> without s"));
  EXPECT_TRUE(HasTrace(traces, "ERRCONTINUE : Branch <B-300> element 3 has no child <thk>"));
  EXPECT_EQ(tool.m_nSkipped, 4);
  EXPECT_EQ(Narrow(tool.ImportMessage(1)),
            "4 items of the file " + (kPdmsData / "mixed.xml").string() + " were skipped: Branch 2 has no name.");

  EXPECT_EQ(tool.BuildBranchRoute(), 2);
  EXPECT_TRUE(HasTrace(MonitorTraces(), "Branch <B-200> hasn't tubes!"));
  const std::vector<std::string> lines = DebugLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("CKyPDMSTool stand-in: BuildBranchRoute B-400: d 57 s 3, 2 points, 1 tubes, 0 bends, "
                           "origin (0,5,0), X (0,1,0)",
                           0),
            0u)
      << lines[1];
}

// A reversed first tube: the origin is its free end and X points into it. The second tube's
// other sizes give the warning; the bend's R stays as written.
TEST_F(PdmsImportTest, ReversedFirstTubeTwoSizesAndBendRadius) {
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "reversed.xml"), 1);
  ASSERT_EQ(tool.m_branches.size(), 1u);
  const PdmsBranch& b = tool.m_branches[0];
  const PdmsAxes axes = tool.ComputeBranchAxes(b);
  EXPECT_TRUE(SameXyz(axes.m_origin, 0, 0, 100));
  EXPECT_TRUE(Near(axes.m_x, KyGeVector3d(0, 0, 1), 1e-15));
  EXPECT_NEAR(axes.m_x.dotProduct(axes.m_y), 0.0, 1e-15);
  EXPECT_NEAR(axes.m_y.length(), 1.0, 1e-15);
  EXPECT_TRUE(Near(axes.m_z, axes.m_x.crossProduct(axes.m_y), 1e-15));
  double d = 0, s = 0;
  EXPECT_FALSE(tool.GetBranchTubeSize(b, d, s));
  EXPECT_EQ(d, 57.0);
  EXPECT_EQ(s, 3.0);
  EXPECT_EQ(b.Parts(PDMS_BEND)[0].m_values[5], 7.0);
  EXPECT_EQ(tool.BuildBranchRoute(), 1);
  EXPECT_TRUE(HasTrace(MonitorTraces(), "Branch <R-1> contains fittings with different Diameter\\Thickness of tubes!"));
}

TEST_F(PdmsImportTest, ReducerOutletFromOutdiaOrTheInlet) {
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "reducer.xml"), 1);
  const std::vector<PdmsPart>& r = tool.m_branches.at(0).Parts(PDMS_REDUCER);
  ASSERT_EQ(r.size(), 2u);
  const double expected[2][4] = {{57, 3, 57, 2}, {57, 3, 38, 2}};
  for (int i = 0; i < 2; ++i)
    for (int v = 0; v < 4; ++v)
      EXPECT_EQ(r[i].m_values[v], expected[i][v]) << i << " " << v;
  double d = 0, s = 0;
  EXPECT_TRUE(tool.GetBranchTubeSize(tool.m_branches[0], d, s)) << "a reducer's pair counts once";
}

TEST_F(PdmsImportTest, NonFiniteCoordinatesAndSizesNotAboveZeroSkipTheirElement) {
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, kPdmsData / "bad-numbers.xml"), 1);
  const PdmsBranch& b = tool.m_branches.at(0);
  EXPECT_EQ(tool.m_nSkipped, 6);
  ASSERT_EQ(b.Parts(PDMS_TUBE).size(), 1u);
  EXPECT_TRUE(b.Parts(PDMS_BEND).empty());
  ASSERT_EQ(b.m_nodes.size(), 2u);
  for (const PdmsNode& n : b.m_nodes)
    EXPECT_TRUE(std::isfinite(n.m_position.x) && std::isfinite(n.m_position.y) && std::isfinite(n.m_position.z));
}

TEST_F(PdmsImportTest, EmptyPipeOrOtherRootReadsNoBranch) {
  for (const char* name : {"empty-pipe.xml", "pipes-root.xml"}) {
    CKyPDMSTool tool;
    EXPECT_EQ(ImportFile(tool, kPdmsData / name), 1) << name;
    EXPECT_TRUE(tool.m_branches.empty()) << name;
    EXPECT_EQ(tool.BuildBranchRoute(), 0);
  }
}

// A UTF-16 file with a byte order mark reads like its UTF-8 twin.
TEST_F(PdmsImportTest, Utf16FileReadsLikeItsUtf8Twin) {
  std::ifstream in(kPdmsData / "line-bend.xml", std::ios::binary);
  std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  utf8.replace(utf8.find("UTF-8"), 5, "UTF-16");
  std::string utf16 = "\xFF\xFE";
  for (char c : utf8) {
    utf16 += c;
    utf16 += '\0';
  }
  CKyPDMSTool tool;
  ASSERT_EQ(ImportFile(tool, Write("utf16.xml", utf16)), 1);
  ASSERT_EQ(tool.m_branches.size(), 1u);
  EXPECT_EQ(tool.m_branches[0].m_nodes.size(), 7u);
  EXPECT_EQ(tool.m_branches[0].Parts(PDMS_TUBE).size(), 3u);
}

// Broken and hostile files: refused with the reason traced, nothing read, nothing fetched.
TEST_F(PdmsImportTest, BrokenAndHostileFilesAreRefused) {
  const std::string tube = "<element type=\"TUBI\"><start X=\"0\" Y=\"0\" Z=\"0\"/><end X=\"1\" Y=\"0\" "
                           "Z=\"0\"/><dia d=\"5\"/><thk s=\"1\"/></element>";
  const std::string good = "<Pipe><Branch name=\"A\">" + tube + "</Branch></Pipe>";
  const fs::path marker = Write("marker.txt", "MARKER-TEXT-7f3a");
  std::string deep;
  for (int i = 0; i < 300; ++i)
    deep += "<a>";
  deep += "<Pipe/>";
  for (int i = 0; i < 300; ++i)
    deep += "</a>";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not XML", "this is not XML at all"},
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"two roots", good + good},
      {"invalid UTF-8", "<Pipe><Branch name=\"\xC3\x28\"/></Pipe>"},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"X-NO-SUCH\"?>" + good},
      {"internal entity", "<!DOCTYPE Pipe [<!ENTITY n \"B\">]><Pipe><Branch name=\"&n;\">" + tube + "</Branch></Pipe>"},
      {"billion laughs", "<!DOCTYPE Pipe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><Pipe><Branch name=\"&c;\"/></Pipe>"},
      {"parameter entity", "<!DOCTYPE Pipe [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]><Pipe/>"},
      {"system entity", "<!DOCTYPE Pipe [<!ENTITY m SYSTEM \"file://" + marker.string() +
                            "\">]><Pipe><Branch name=\"&m;\">" + tube + "</Branch></Pipe>"},
      {"external DTD", "<!DOCTYPE Pipe SYSTEM \"file://" + marker.string() + "\"><Pipe/>"},
      {"300 levels", deep},
  };
  const long loadsBefore = XmlDomExternalLoads();
  for (const auto& c : cases) {
    CKyPDMSTool tool;
    const fs::path path = Write("case.xml", c.bytes);
    EXPECT_EQ(ImportFile(tool, path), E_FAIL) << c.name;
    EXPECT_TRUE(tool.m_branches.empty()) << c.name;
    EXPECT_FALSE(tool.m_strReason.IsEmpty()) << c.name;
    const std::vector<std::string> traces = MonitorTraces();
    EXPECT_TRUE(HasTrace(traces, "PDMS ERROR : ")) << c.name;
    EXPECT_FALSE(HasTrace(traces, "MARKER-TEXT")) << c.name;
    EXPECT_EQ(tool.BuildBranchRoute(), 0) << c.name;
  }
  EXPECT_EQ(XmlDomExternalLoads(), loadsBefore);

  // Missing file, a folder, and a sparse file above 64 MiB (refused unread).
  const fs::path sparse = m_folder / "big.xml";
  { std::ofstream(sparse, std::ios::binary) << "<Pipe/>"; }
  fs::resize_file(sparse, 65ull << 20);
  for (const fs::path& path : {m_folder / "missing.xml", m_folder, sparse}) {
    CKyPDMSTool tool;
    EXPECT_EQ(ImportFile(tool, path), E_FAIL) << path;
    EXPECT_TRUE(tool.m_branches.empty());
    EXPECT_FALSE(Narrow(tool.ImportMessage(E_FAIL)).empty());
  }
}

// An element with 80 000 attributes (1.2 MB) is refused before libxml2 builds them: its message
// names the file and the element, and nothing is read.
TEST_F(PdmsImportTest, ElementWithTooManyAttributesIsRefused) {
  std::string bytes = "<Pipe><Branch name=\"A\"><element type=\"TUBI\"";
  for (int i = 0; i < 80000; ++i)
    bytes += " attr" + std::to_string(i) + "=\"123\"";
  bytes += "/></Branch></Pipe>";
  ASSERT_GT(bytes.size(), 1200000u);
  const fs::path path = Write("many.xml", bytes);
  CKyPDMSTool tool;
  EXPECT_EQ(ImportFile(tool, path), E_FAIL);
  EXPECT_TRUE(tool.m_branches.empty());
  const std::string message = Narrow(tool.ImportMessage(E_FAIL));
  EXPECT_NE(message.find(path.string()), std::string::npos) << message;
  EXPECT_NE(message.find("element"), std::string::npos) << message;
  EXPECT_NE(message.find("attributes"), std::string::npos) << message;
}

// Failures of the DOM while listing and counting end the import with their result.
TEST_F(PdmsImportTest, FailingListingOrCountingIsReturned) {
  const struct {
    const char* operation;
    int n;
  } cases[] = {
      {"selectNodes", 1}, // listing the pipes
      {"get_length", 1},  // counting the pipes
      {"get_length", 2},  // counting the branches
      {"get_length", 3},  // counting the elements
  };
  for (const auto& c : cases) {
    CKyPDMSTool tool;
    XmlDomFailCall(c.operation, c.n);
    EXPECT_EQ(ImportFile(tool, kPdmsData / "line-bend.xml"), E_FAIL) << c.operation << " " << c.n;
    EXPECT_TRUE(tool.m_branches.empty()) << c.operation << " " << c.n;
    XmlDomResetFailures();
  }
  CKyPDMSTool tool;
  EXPECT_EQ(tool.Import(), E_UNEXPECTED) << "no path";
}

TEST_F(PdmsImportTest, ClassifiesTypesWithoutCase) {
  const struct {
    const WCHAR* type;
    int kind;
  } cases[] = {{u"TUBI", 1}, {u"tubi", 1}, {u"Bend", 2}, {u"VALVE", 3}, {u"tee", 4},   {u"CAP", 5},
               {u"OLET", 6}, {u"Redu", 7}, {u"FLAN", 0}, {u"", 0},      {u"TUBIX", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    const PdmsPart part = ClassifyPdmsPart(c.type);
    EXPECT_EQ(part.m_nKind, c.kind) << Narrow(c.type);
    EXPECT_TRUE(SameXyz(part.m_start, 0, 0, 0) && SameXyz(part.m_end, 0, 0, 0));
  }
}

TEST_F(PdmsImportTest, ReadersRefuseMissingArguments) {
  CKyPDMSTool tool;
  KyrStringW text(u"old");
  EXPECT_EQ(tool.GetAttributeText(nullptr, u"d", text), E_INVALIDARG);
  EXPECT_TRUE(text.IsEmpty());
  std::vector<KyrStringW> texts;
  EXPECT_EQ(tool.ReadPointAttribute(nullptr, u"start", {u"X"}, texts), E_FAIL);
  EXPECT_EQ(tool.ReadElementGeometry(nullptr, nullptr), E_FAIL);
}

// The grid finds what a plain scan in insertion order finds, also near cell borders and for
// coordinates far beyond any integer range.
TEST(PdmsNodeRegistryTest, AgreesWithALinearScan) {
  std::mt19937_64 random(90);
  std::uniform_int_distribution<int> cell(-20, 20);
  std::uniform_real_distribution<double> jitter(-1.5e-4, 1.5e-4);
  const double scales[] = {1e-4, 1.0, 1e6, 1e15, 1e300};
  for (double scale : scales) {
    PdmsNodeRegistry registry;
    std::vector<PdmsNode> nodes;
    for (int i = 0; i < 3000; ++i) {
      const KyGePoint3d p(cell(random) * scale * 1e-3 + jitter(random), cell(random) * 1e-4 + jitter(random),
                          (i % 7 == 0 ? -scale : scale) + jitter(random));
      int expected = -1;
      for (size_t n = 0; n < nodes.size() && expected < 0; ++n) {
        const KyGePoint3d& q = nodes[n].m_position;
        if (std::fabs(q.x - p.x) <= 1e-4 && std::fabs(q.y - p.y) <= 1e-4 && std::fabs(q.z - p.z) <= 1e-4)
          expected = static_cast<int>(n);
      }
      ASSERT_EQ(registry.Find(p, nodes), expected) << "scale " << scale << " point " << i;
      registry.Register(p, PDMS_TUBE, i, nodes);
    }
  }
  // The largest finite coordinates and both signs.
  PdmsNodeRegistry registry;
  std::vector<PdmsNode> nodes;
  const double big = std::numeric_limits<double>::max();
  EXPECT_EQ(registry.Register(KyGePoint3d(big, -big, 0), 1, 0, nodes), 0);
  EXPECT_EQ(registry.Register(KyGePoint3d(-big, big, 0), 1, 1, nodes), 1);
  EXPECT_EQ(registry.Register(KyGePoint3d(big, -big, 5e-5), 1, 2, nodes), 0);
}

// The command: the file dialog as given, a refused file told in one message box, a cancel, a
// path too long for the buffer, and no XML document at all.
TEST_F(PdmsImportTest, HandlerChoosesImportsAndTellsTheUser) {
  const fs::path hostile = Write("hostile.xml", "<!DOCTYPE Pipe [<!ENTITY a \"x\">]><Pipe/>");
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, Wide(hostile.string()));
  ImportPdmsTubes(nullptr);
  const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text(boxes[0].text.begin(), boxes[0].text.end());
  EXPECT_NE(text.find(hostile.string()), std::string::npos) << text;
  EXPECT_NE(text.find("document type"), std::string::npos) << text;
  EXPECT_TRUE(DebugLines().empty()) << "nothing built";

  // A file read whole: no message, the branch goes to the builder.
  kywin::ClearMessageBoxLog();
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, Wide((kPdmsData / "line-bend.xml").string()));
  ImportPdmsTubes(nullptr);
  EXPECT_TRUE(kywin::MessageBoxLog().empty());
  ASSERT_EQ(DebugLines().size(), 1u);

  // Cancel, and a path longer than the 1024-character buffer: nothing.
  ImportPdmsTubes(nullptr);
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, u"/" + std::u16string(1100, u'a') + u".xml");
  CKyPDMSTool tool;
  tool.m_strFile = u"/old.xml";
  EXPECT_FALSE(ChooseXmlFile(&tool, nullptr));
  EXPECT_TRUE(tool.m_strFile.IsEmpty());
  EXPECT_TRUE(DebugLines().empty());
  EXPECT_TRUE(kywin::MessageBoxLog().empty());

  // Without the XML library: no document, no file dialog.
  kywin::SetModuleAbsent(u"XmlDom", true);
  CKyPDMSTool absent;
  EXPECT_EQ(absent.m_hrCreate, E_UNEXPECTED);
  EXPECT_EQ(absent.Import(), E_UNEXPECTED);
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, Wide((kPdmsData / "line-bend.xml").string()));
  ImportPdmsTubes(nullptr);
  EXPECT_EQ(kywin::PendingAnswers(), 1u) << "the file dialog was not shown";
  EXPECT_TRUE(DebugLines().empty());
  kywin::SetModuleAbsent(u"XmlDom", false);
}

} // namespace pdmsimporttest
