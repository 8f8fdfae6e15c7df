// kyhost sessions play the user of the fixture plug-in's grid (Tabulon's exported control in the
// plug-in's own dialog): cells edited in place, a yes/no cell turned over, rows moved by command
// and by drag, a row cut and pasted, the grid printed, and the linked objects' counts read back.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class GridSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = kytest::TestFolder("kyhost-grid");
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  kytest::KyhostRun Run(const std::string& script) { return kytest::RunKyhostIn(dir_, script); }
  fs::path dir_;
};

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

TEST_F(GridSessionTest, TheUserEditsMovesDragsCutsAndPastes) {
  const kytest::KyhostRun r = Run("load KyGridFixture\n"
                                  "ui print 3300/1001\n"
                                  // The name of the nut, edited in place.
                                  "ui cell 3300/1001 2 1\n"
                                  "ui dblclick 3300/1001\n"
                                  "ui set focus Nut M16\n"
                                  "ui key enter\n"
                                  // An edit given up with Escape.
                                  "ui dblclick 3300/1001\n"
                                  "ui set focus lost\n"
                                  "ui key esc\n"
                                  // The bolt's yes/no cell turned over by Space.
                                  "ui cell 3300/1001 1 2\n"
                                  "ui key space\n"
                                  // The last row stays where it is; the bolt moves down.
                                  "ui cell 3300/1001 3 1\n"
                                  "ui click 3300/32777\n"
                                  "ui cell 3300/1001 1 1\n"
                                  "ui click 3300/32777\n"
                                  // The washer dragged below the nut; the heading cannot be dragged.
                                  "ui drag 3300/1001 3\n"
                                  "ui cell 3300/1001 1 0\n"
                                  "ui drag 3300/1001 0\n"
                                  "ui cell 3300/1001 3 0\n"
                                  // The bolt cut and pasted at the top of the parts.
                                  "ui cell 3300/1001 3 1\n"
                                  "ui click 3300/32781\n"
                                  "ui cell 3300/1001 1 1\n"
                                  "ui click 3300/32783\n"
                                  "ui print 3300\n"
                                  "ui click 3300/1\n"
                                  "call GridFixtureDialog \"\" \"\"\n"
                                  "calls\n");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string& o = r.out;
  // At the start: three columns with their editors, the heading row and three parts.
  EXPECT_TRUE(Has(o, "grid column 0 \"Pos\" key 0 width 40 editor")) << o;
  EXPECT_TRUE(Has(o, "grid column 2 \"Done\" key 2 width 40 editor windowless")) << o;
  EXPECT_TRUE(Has(o, "grid row 0 attributes 7 linked 100 object refs 1")) << o;
  // At the end: heading, bolt (pasted: no object), nut, washer.
  // (the bolt's "x" turned over to " ")
  EXPECT_TRUE(Has(o, "[1]  1 | Bolt M12 |  \n")) << o;
  EXPECT_TRUE(Has(o, "[2]* 2 | Nut M16 |  \n")) << o;
  EXPECT_TRUE(Has(o, "[3]  3 | Washer |  \n")) << o;
  EXPECT_TRUE(Has(o, "grid row 1 attributes 0 linked 101 no object")) << o;
  EXPECT_TRUE(Has(o, "grid row 2 attributes 0 linked 102 object refs 1")) << o;
  EXPECT_TRUE(Has(o, "clipboard image")) << o;
  EXPECT_TRUE(Has(o, "\"rows 4, records made 4, alive 3\"")) << o;
  EXPECT_TRUE(Has(o, "call GridFixtureDialog -> 1")) << o;
  // The notifications in order: two edits of the nut's name (the second given up), the yes/no
  // cell, the drag of the washer (the moves by command swap quietly), the heading's action on the
  // press that could not drag it, and the cut of the bolt.
  EXPECT_TRUE(Has(o, "  1: text \"edit 2,1; edited 2,1; edit 2,1; edited 2,1; edit 1,2; edited 1,2; moved 3,2; "
                     "deleted 4,103; action 0,-1; deleted 3,101\""))
      << o;
  // Every reference given up once, after the grid went.
  EXPECT_TRUE(Has(o, "  2: text \"made 4, released 5, alive 0\"")) << o;
  EXPECT_FALSE(Has(o, "left over")) << o;
}

TEST_F(GridSessionTest, CancelStillReleasesEveryRecord) {
  const kytest::KyhostRun r = Run("load KyGridFixture\n"
                                  "ui cell 3300/1001 2 1\n"
                                  "ui click 3300/32776\n"
                                  "ui click 3300/2\n"
                                  "call GridFixtureDialog \"\" \"\"\n"
                                  "calls\n");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "call GridFixtureDialog -> 2")) << r.out;
  EXPECT_TRUE(Has(r.out, "  2: text \"made 4, released 4, alive 0\"")) << r.out;
}

} // namespace
