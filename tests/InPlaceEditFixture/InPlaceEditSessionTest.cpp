// kyhost plays the user of the plug-in's in-place editors over the fixture's list: the '#' name
// field, the fixed list whose entry 0 opens the embedded '#' editor, completion in the editable
// list, the yes/no toggle and a refused letter in the number cell, each with its one end report.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <string>

namespace {

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// The name keeps its first character and everything outside its '#' field; closing the fixed
// list on entry 0 opens the embedded '#' editor, whose text becomes entry 0; the editable list
// completes "bo" to "bolt M12"; Space toggles yes/no; the number cell refuses a letter and Escape
// keeps the cell.
const char* const kSession = "load KyInPlaceEditFixture\n"
                             "ui cell 3200/1001 0 2\n"
                             "ui key enter\n"
                             "ui key home\n"
                             "ui key right\n"
                             "ui key right\n"
                             "ui key right\n"
                             "ui type focus 5\n"
                             "ui key tab\n"
                             "ui key enter\n"
                             "ui key f4\n"
                             "ui key up\n"
                             "ui key up\n"
                             "ui key f4\n"
                             "ui key home\n"
                             "ui key right\n"
                             "ui type focus 7\n"
                             "ui key enter\n"
                             "ui key enter\n"
                             "ui key right\n"
                             "ui key b\n"
                             "ui type focus o\n"
                             "ui key enter\n"
                             "ui key right\n"
                             "ui key space\n"
                             "ui cell 3200/1001 0 1\n"
                             "ui key a\n"
                             "ui type focus 7\n"
                             "ui key esc\n"
                             "ui print 3200\n"
                             "ui click 3200/1\n"
                             "call InPlaceEditFixture\n"
                             "unload KyInPlaceEditFixture\n";

TEST(KyHostInPlaceEdit, TheUserWorksEveryEditorWithOneReportEach) {
  const kytest::KyhostRun run = kytest::RunKyhost("kyhost-inplace-edit", kSession);
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  // The name field: only the digits between the marks changed; Tab wrote it and moved on.
  EXPECT_TRUE(Has(o, "\"end 3 col 2 \"M#150#x1\"\"")) << o;
  // The fixed list: entry 0 chosen by closing the list, its '#' field edited in the embedded
  // editor, then the list ended with it.
  EXPECT_TRUE(Has(o, "\"end 1 col 3 \"#710# mm\"\"")) << o;
  // Completion: "bo" gave "bolt M12".
  EXPECT_TRUE(Has(o, "\"end 1 col 4 \"bolt M12\"\"")) << o;
  // Yes/no: Space turned "x" into a blank.
  EXPECT_TRUE(Has(o, "\"end 1 col 5 \" \"\"")) << o;
  // The number cell refused the letter and Escape left it.
  EXPECT_TRUE(Has(o, "\"end 2 col 1 \"7\"\"")) << o;
  // The cells as the grid wrote them: the number cell kept its "12".
  EXPECT_TRUE(Has(o, "[0]  Bolt | 12 | M#150#x1 | #710# mm | bolt M12 |  \n")) << o;
  EXPECT_FALSE(Has(o, "[5]  \"end")) << o; // five openings, five reports
  EXPECT_TRUE(Has(o, "call InPlaceEditFixture -> 1")) << o;
  EXPECT_FALSE(Has(o, "left over")) << o;
}

} // namespace
