// Bending-machine data against values worked out by hand: a bend of radius 50 shortens each
// straight next to it by 50 and adds a quarter circle of 50 * pi / 2 = 78.540.

#include "DuctoraModule.h"
#include "PipeTools/BendingData.h"
#include "PipeTools/PipeGeometry.h"

#include "PipeTools/ExportBendingDataDialog.h"
#include "PipeTools/PipeTools.h"
#include "resource.h"

#include "BendingPaths.h"

#include <kywin/machine.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Row {
  double length, planeRotation, bendRotation, radius;
};

// The fields of the packed vertex records, by value (no reference to a misaligned double).
double Value(double v) { return v; }

KyrArray<PathVertex> Path(std::initializer_list<PathVertex> list) {
  KyrArray<PathVertex> vertices;
  for (const PathVertex& v : list)
    vertices.Add(v);
  return vertices;
}

class BendingData : public testing::Test {
protected:
  void SetUp() override {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    saved = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
    StartMonitor();
  }
  void TearDown() override {
    gModuleTol = KyGeTol();
    gModuleFineTol = KyGeTol();
    ModuleInstance = saved;
  }
  HINSTANCE saved = nullptr;
};

struct StepCase {
  const char* name;
  KyrArray<PathVertex> vertices;
  std::vector<Row> rows;
  double total;
};

TEST_F(BendingData, StepsAnglesAndTotals) {
  const StepCase cases[] = {
      {"one bend", Path({V(0, 0, 0), V(200, 0, 0, 50), V(200, 300, 0)}), {{150, 0, 90, 50}, {250, 0, 0, 0}}, 478.540},
      {"two bends in two planes",
       Path({V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0, 50), V(200, 200, 300)}),
       {{150, 0, 90, 50}, {100, 90, 90, 50}, {250, 0, 0, 0}},
       657.080},
      // Turning the other way in the same plane: no turn of the plane, and the bend angle
      // is measured about the first bend's normal.
      {"an S in one plane",
       Path({V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0, 50), V(400, 200, 0)}),
       {{150, 0, 90, 50}, {100, 0, 270, 50}, {150, 0, 0, 0}},
       557.080},
      {"straight", Path({V(0, 0, 0), V(300, 400, 0)}), {{500, 0, 0, 0}}, 500.000},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    KyrArray<BendStep> steps;
    double total = -1;
    ComputeBendSteps(c.vertices, steps, total);
    ASSERT_EQ(steps.GetSize(), static_cast<int>(c.rows.size()));
    EXPECT_NEAR(total, c.total, 5e-4);
    for (int k = 0; k < steps.GetSize(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(steps[k].length, c.rows[k].length, 1e-9);
      EXPECT_NEAR(steps[k].planeRotation, c.rows[k].planeRotation, 1e-9);
      EXPECT_NEAR(steps[k].bendRotation, c.rows[k].bendRotation, 1e-9);
      const double radius = k + 1 < steps.GetSize() ? BendRadiusOf(c.vertices[k + 1]) : 0.0;
      EXPECT_EQ(radius, c.rows[k].radius);
    }
  }
}

TEST_F(BendingData, FewerThanTwoVerticesGiveNoSteps) {
  KyrArray<BendStep> steps;
  steps.Add(BendStep());
  double total = 7;
  ComputeBendSteps(Path({V(1, 2, 3, 50)}), steps, total);
  EXPECT_EQ(steps.GetSize(), 0);
  EXPECT_EQ(total, 0.0);
}

TEST_F(BendingData, RadiusWithinToleranceOfZeroIsWrittenZero) {
  EXPECT_EQ(BendRadiusOf(V(0, 0, 0, 0.00005)), 0.0);
  EXPECT_EQ(BendRadiusOf(V(0, 0, 0, -0.00005)), 0.0);
  EXPECT_EQ(BendRadiusOf(V(0, 0, 0, 0.0002)), 0.0002);
  EXPECT_EQ(BendRadiusOf(V(0, 0, 0, 50)), 50.0);
}

TEST_F(BendingData, LocalSystems) {
  const KyrArray<PathVertex> path = Path({V(0, 0, 0), V(200, 0, 0, 50), V(200, 300, 0)});
  const KyGePoint3d start(0, 0, 0), end(200, 300, 0);
  const KyGeVector3d startDir(1, 0, 0), endDir(0, -1, 0);
  struct Case {
    BendCoordinates coordinates;
    std::vector<PathVertex> expected;
  } cases[] = {
      {BEND_COORD_WORLD, {V(0, 0, 0), V(200, 0, 0, 50), V(200, 300, 0)}},
      // X along (1, 0, 0) at the origin: Y is (0, 1, 0), so local equals world.
      {BEND_COORD_FROM_START, {V(0, 0, 0), V(200, 0, 0, 50), V(200, 300, 0)}},
      // X along (0, -1, 0) at (200, 300, 0): Y = Z x X = (1, 0, 0), Z = X x Y = (0, 0, 1);
      // (200, 0, 0) lies 300 along X, (0, 0, 0) 300 along X and -200 along Y.
      {BEND_COORD_FROM_END, {V(0, 0, 0), V(300, 0, 0, 50), V(300, -200, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coordinates);
    KyrArray<PathVertex> points;
    BendTablePoints(path, c.coordinates, start, startDir, end, endDir, points);
    ASSERT_EQ(points.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(Value(points[i].x), Value(c.expected[i].x), 1e-9);
      EXPECT_NEAR(Value(points[i].y), Value(c.expected[i].y), 1e-9);
      EXPECT_NEAR(Value(points[i].z), Value(c.expected[i].z), 1e-9);
      EXPECT_EQ(Value(points[i].radius), Value(c.expected[i].radius));
    }
  }
}

TEST_F(BendingData, BendStepStartsAllZero) {
  const BendStep step;
  EXPECT_EQ(step.length, 0.0);
  EXPECT_TRUE(step.direction.isEqualTo(KyGeVector3d(0, 0, 0)));
  EXPECT_TRUE(step.normal.isEqualTo(KyGeVector3d(0, 0, 0)));
  EXPECT_EQ(step.planeRotation, 0.0);
  EXPECT_EQ(step.bendRotation, 0.0);
}

// The export on an engine without a pipe whose path the test fills, in a machine folder of
// its own (so the temporary folder is empty).
class BendingExport : public BendingData {
protected:
  void SetUp() override {
    BendingData::SetUp();
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::temp_directory_path() / ("kybend-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    kywin::ResetAll();
    StartMonitor(); // ResetAll took it away
    kywin::SetMachineFolder(folder.string());
    kywin::MachineFolder();
    temp = folder / "Temp";
    engine.Attach(new CManipulationTools(nullptr));
  }
  void TearDown() override {
    engine.Release();
    kywin::ResetAll();
    kywin::SetMachineFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    BendingData::TearDown();
  }
  void Fill(std::initializer_list<PathVertex> list, KyGePoint3d start, KyGeVector3d startDir, KyGePoint3d end,
            KyGeVector3d endDir) {
    engine->m_vertices.RemoveAll();
    for (const PathVertex& v : list)
      engine->m_vertices.Add(v);
    engine->m_startPoint = start, engine->m_startDir = startDir;
    engine->m_endPoint = end, engine->m_endDir = endDir;
  }
  void FillOneBend() {
    Fill({V(0, 0, 0), V(200, 0, 0, 50), V(200, 300, 0)}, {0, 0, 0}, {1, 0, 0}, {200, 300, 0}, {0, -1, 0});
  }
  std::vector<std::filesystem::path> TempFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(temp))
      files.push_back(entry.path());
    return files;
  }
  static std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Golden(const char* name) {
    return Bytes(std::filesystem::path(BENDING_DATA_DIR) / "bending" / name);
  }
  std::vector<std::u16string> ShellCalls() const {
    std::vector<std::u16string> calls;
    for (const std::u16string& line : kywin::UiLog())
      if (line.rfind(u"shell ", 0) == 0)
        calls.push_back(line);
    return calls;
  }
  static std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

  std::filesystem::path folder, temp;
  MObjPtr<CManipulationTools> engine;
};

TEST_F(BendingExport, TextFilesMatchGoldenBytesAndAreOpenedByTheShell) {
  struct Case {
    const char* golden;
    BendExportOptions options;
    bool sBend;
  };
  BendExportOptions world;
  BendExportOptions fromEnd;
  fromEnd.world = 0, fromEnd.fromEnd = 1;
  BendExportOptions steps;
  steps.pointFormat = 0, steps.stepFormat = 1, steps.world = 0;
  const Case cases[] = {
      {"points_world.txt", world, false},
      {"points_from_end.txt", fromEnd, false},
      {"steps_s_bend.txt", steps, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    std::filesystem::remove_all(temp);
    std::filesystem::create_directories(temp);
    kywin::ClearUiLog();
    if (c.sBend)
      Fill({V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0, 50), V(400, 200, 0)}, {0, 0, 0}, {1, 0, 0}, {400, 200, 0},
           {-1, 0, 0});
    else
      FillOneBend();
    ASSERT_EQ(engine->WriteBendingData(nullptr, c.options), S_OK);
    const std::vector<std::filesystem::path> files = TempFiles();
    ASSERT_EQ(files.size(), 1u) << "only the table stays, no placeholder";
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.substr(0, 3), "BMD");
    EXPECT_EQ(files[0].extension(), ".txt");
    EXPECT_EQ(Bytes(files[0]), Golden(c.golden));
    const std::vector<std::u16string> calls = ShellCalls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string tempText = temp.string() + "/";
    EXPECT_EQ(calls[0], u"shell open \"" + Wide(tempText + name) + u"\" in \"" + Wide(tempText) + u"\" show 1");
  }
}

TEST_F(BendingExport, EngineIsOnlyRead) {
  FillOneBend();
  ASSERT_EQ(engine->WriteBendingData(nullptr, BendExportOptions()), S_OK);
  ASSERT_EQ(engine->m_vertices.GetSize(), 3);
  EXPECT_EQ(Value(engine->m_vertices[1].x), 200.0);
  EXPECT_EQ(Value(engine->m_vertices[1].radius), 50.0);
}

TEST_F(BendingExport, NeitherDestinationWritesNothing) {
  FillOneBend();
  BendExportOptions none;
  none.textFile = 0;
  EXPECT_EQ(engine->WriteBendingData(nullptr, none), S_OK);
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(ShellCalls().empty());
}

// A file planted under the name the next placeholder would give is never deleted, written or
// opened, for either destination: the temporary folder is shared, and a file there under an
// export's name may be an earlier export the user still has open. The export takes another
// name, or fails when none is left.
TEST_F(BendingExport, PlantedFileIsNeitherOverwrittenNorOpened) {
  FillOneBend();
  BendExportOptions text;
  BendExportOptions workbook;
  workbook.workbook = 1, workbook.textFile = 0;
  struct Case {
    const char* extension;
    BendExportOptions options;
  } cases[] = {{".txt", text}, {".xlsx", workbook}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    std::filesystem::remove_all(temp);
    std::filesystem::create_directories(temp);
    kywin::ClearUiLog();
    // Every name the placeholder can take is planted, so no table can be created.
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%X", n);
      std::ofstream(temp / ("BMD" + std::string(hex) + c.extension)) << "planted";
    }
    EXPECT_EQ(engine->WriteBendingData(nullptr, c.options), E_FAIL);
    EXPECT_TRUE(ShellCalls().empty());
    EXPECT_EQ(Bytes(temp / ("BMD1" + std::string(c.extension))), "planted");
    EXPECT_EQ(Bytes(temp / ("BMDFFFF" + std::string(c.extension))), "planted");
    size_t files = 0;
    for (const auto& file : TempFiles()) {
      EXPECT_EQ(file.extension(), c.extension) << "no placeholder left behind: " << file;
      ++files;
    }
    EXPECT_EQ(files, 0xFFFFu) << "none deleted";
  }
}

TEST_F(BendingExport, NoTemporaryFolderFails) {
  FillOneBend();
  std::filesystem::remove_all(temp);
  EXPECT_EQ(engine->WriteBendingData(nullptr, BendExportOptions()), E_FAIL);
  EXPECT_TRUE(ShellCalls().empty());
}

struct DialogCase {
  const char* name;
  std::vector<int> clicks;
  // point, step, workbook, text, world, from start, from end
  std::vector<int> flags;
};

void QueueClick(int control) {
  kywin::UiAction a;
  a.kind = kywin::UiKind::Click;
  a.target.dialog = IDD_EXPORT_BENDING_DATA;
  a.target.control = control;
  kywin::QueueUi(a);
}

std::vector<int> Flags(const CExportBendindDataDialog& d) {
  return {d.m_pointFormat, d.m_stepFormat, d.m_workbook, d.m_textFile, d.m_world, d.m_fromStart, d.m_fromEnd};
}

TEST_F(BendingExport, DialogKeepsFormatsAndDestinationsAsTwoSets) {
  const DialogCase cases[] = {
      {"defaults", {}, {1, 0, 0, 1, 1, 0, 0}},
      {"from start turns the point format on", {1210, 1202}, {1, 0, 0, 1, 0, 1, 0}},
      {"from end while the step format is on", {1210, 1203}, {1, 0, 0, 1, 0, 0, 1}},
      {"from start then world", {1202, 1201}, {1, 0, 0, 1, 1, 0, 0}},
      {"the point format goes back to world", {1203, 1209}, {1, 0, 0, 1, 1, 0, 0}},
      {"the step format turns the coordinates off", {1202, 1210}, {0, 1, 0, 1, 0, 0, 0}},
      {"the workbook leaves the step format", {1210, 1211}, {0, 1, 1, 0, 0, 0, 0}},
      {"the workbook leaves local from end", {1203, 1211}, {1, 0, 1, 0, 0, 0, 1}},
      {"the text file again", {1211, 1212}, {1, 0, 0, 1, 1, 0, 0}},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleResourceScope resources;
    CExportBendindDataDialog dialog(nullptr);
    for (int control : c.clicks)
      QueueClick(control);
    QueueClick(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Flags(dialog), c.flags);
  }
}

TEST_F(BendingExport, DialogCancelStillReadsTheFlags) {
  ModuleResourceScope resources;
  CExportBendindDataDialog dialog(nullptr);
  QueueClick(1210);
  QueueClick(IDCANCEL);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(Flags(dialog), (std::vector<int>{0, 1, 0, 1, 0, 0, 0}));
}

TEST_F(BendingExport, CancelledExportWritesNothing) {
  FillOneBend();
  QueueClick(IDCANCEL);
  EXPECT_EQ(engine->ExportBendingData(nullptr), 1);
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(ShellCalls().empty());
}

TEST_F(BendingExport, ExportThroughTheDialogWritesTheChosenTable) {
  FillOneBend();
  QueueClick(1203);
  QueueClick(IDOK);
  EXPECT_EQ(engine->ExportBendingData(nullptr), S_OK);
  const std::vector<std::filesystem::path> files = TempFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Bytes(files[0]), Golden("points_from_end.txt"));
  EXPECT_EQ(ShellCalls().size(), 1u);
}

} // namespace
