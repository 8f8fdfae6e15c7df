// The yes/no editor: no window, one report at once, "x" and a blank toggled by a double click
// (key 0) or Space, any other key leaving the cell as it is.
#include "EditHost.h"

#include "Editor/IPBoolEdit.h"

namespace ipedit_test {
namespace {

using BoolEditTest = EditHostTest;

TEST_F(BoolEditTest, TogglesOnDoubleClickAndSpaceOnly) {
  struct Case {
    const char16_t* text;
    int key;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"x", 0, u" "},          {u" ", 0, u"x"},   {u"abc", 0, u"x"}, {u"", 0, u"x"},        {u"x", VK_SPACE, u" "},
      {u"abc", VK_SPACE, u"x"}, {u"x", 'A', u"x"}, {u" ", 'A', u" "}, {u"abc", '7', u"abc"},
  };
  CIPBoolEdit editor;
  EXPECT_EQ(editor.OpensWindow(), 0);
  host->editor = &editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    host->ends.clear();
    const int windows = kywin::Live().windows;
    RECT rect = cell;
    EXPECT_EQ(editor.Create(host.get(), &rect, c.text, 9, c.key), 1);
    EXPECT_EQ(kywin::Live().windows, windows);
    ASSERT_EQ(host->ends.size(), 1u);
    EXPECT_EQ(host->ends[0].code, EDITEND_OK);
    EXPECT_EQ(host->ends[0].text, c.expected);
    EXPECT_EQ(host->ends[0].resultFlag, EDITEND_OK);
    EXPECT_EQ(host->ends[0].resultData, 9u);
    EXPECT_EQ(host->ends[0].resultText, c.expected);
    Pump();
    EXPECT_EQ(host->ends.size(), 1u);
  }
}

} // namespace
} // namespace ipedit_test
