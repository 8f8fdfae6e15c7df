// The gear table frame on the stand-in host's table object (sizes, lines, metrics, texts) and
// the placement of a finished table in the active drawing (where it goes, cancel, a table stored
// before, the input's options and ignored objects).

#include "GearTable/GearTableFrame.h"

#include <KyManagers.h>
#include <KyTable.h>
#include <KyTableHost.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrGeometry.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Taking the calls also empties the host's log, so a test that checks several calls keeps one
// result and searches it; a second take would not see the same calls again.
std::vector<std::string> FrameCalls() {
  std::vector<std::string> lines;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    lines.push_back(kytyp::FormatHostCall(call));
  return lines;
}

// rfind with position 0 can only match at the start of a line, so a caller may leave out the
// arguments. Ending the prefix with the opening parenthesis keeps a longer method name from
// matching.
bool Called(const std::vector<std::string>& calls, const std::string& prefix) {
  for (const std::string& call : calls)
    if (call.rfind(prefix, 0) == 0)
      return true;
  return false;
}

kytyp::TableImage ImageOf(IKyTable* table) {
  kytyp::TableImage image;
  // This is an EXPECT because an ASSERT cannot return from a function with a result. If the read
  // fails, the test is marked failed and goes on with a default image.
  EXPECT_TRUE(kytyp::GetTableImage(table, &image));
  return image;
}

// A laid-out table of rows rows with its frame's main lines, handed over to the test.
IKyTable* MakeGearTable(int rows) {
  // The frame is local and ends with this function; the table outlives it through HandOver, and
  // the caller must release it. A null result means Create failed.
  CGearTableFrame frame;
  if (!frame.Create(nullptr))
    return nullptr;
  frame.Lay(rows);
  frame.MainLineOnTop();
  // Rows count from 0, so the last is rows - 1. With one row, both main lines belong to row 0.
  frame.MainLineUnder(rows - 1);
  IKyTable* table = nullptr;
  frame.HandOver(&table);
  return table;
}

kytyp::PickAnswer Answer(kytyp::PickAnswer::Kind kind, double x, double y) {
  kytyp::PickAnswer answer;
  answer.kind = kind;
  answer.point = KyGePoint3d(x, y, 0);
  return answer;
}

// Every case starts on a freshly reset host with one open document, which placement needs to store
// a table. Teardown closes documents before the host and the platform are reset.
class GearTableFrame : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Gears");
  }
  void TearDown() override {
    kytyp::CloseAllDocuments();
    kytyp::ResetHost();
    kywin::ResetAll();
  }
};

TEST_F(GearTableFrame, RowsColumnsLinesAndMetricsOfTheStandard) {
  kytyp::SetCurrentStandard(3);
  // Metrics of the stand-in: A = 1000 code + 10 + kind, B = 1000 code + 20 + kind.
  const int mainA = 3011, mainB = 3021, thinA = 3012, thinB = 3022;
  // One row is the edge case: its cells carry the top and the bottom main line at once.
  for (const int rows : {1, 9, 11}) {
    SCOPED_TRACE(rows);
    IKyTable* table = MakeGearTable(rows);
    ASSERT_NE(table, nullptr);
    const kytyp::TableImage image = ImageOf(table);
    // The widths add up to 110, the distance the placement cases subtract from the cursor's x.
    EXPECT_EQ(image.grid.widths, (std::vector<int>{65, 10, 35}));
    EXPECT_EQ(image.grid.heights, std::vector<int>(static_cast<size_t>(rows), 7));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(testing::Message() << "cell " << r << " " << c);
        const kytyp::TableCell& cell = image.grid.cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
        EXPECT_EQ(cell.height, 2.5f);
        EXPECT_EQ(cell.style, u"Standard");
        EXPECT_EQ(cell.textMetric, thinA);
        EXPECT_EQ(cell.alignment, c == 1 ? 5 : 4);
        // Sides 1, 2, 4, 8: the outer left and right edges and the table's top and bottom are
        // main lines, every other line thin.
        for (int side = 0; side < 4; ++side) {
          // Sides run left, top, right, bottom. In a one-row table, cell 0 0 has main lines on
          // sides 0, 1 and 3 and a thin one on side 2, where it meets the middle column.
          const bool main =
              (c == 0 && side == 0) || (c == 2 && side == 2) || (r == 0 && side == 1) || (r == rows - 1 && side == 3);
          EXPECT_TRUE(cell.border[side]) << side;
          EXPECT_EQ(cell.borderA[side], main ? mainA : thinA) << side;
          EXPECT_EQ(cell.borderB[side], main ? mainB : thinB) << side;
        }
      }
    table->Release();
  }
}

TEST_F(GearTableFrame, IndexAndDeviationsTakeOnlyWhatCameSinceTheLastText) {
  CGearTableFrame frame;
  ASSERT_TRUE(frame.Create(nullptr));
  frame.Lay(2);
  EXPECT_EQ(std::u16string(frame.Indexed(u"s", u"c")), u"{s{\\i c}}");
  EXPECT_EQ(std::u16string(frame.WithDeviations(u"4.5", u"-0.1", u"-0.2")), u"{4.5 {\\d -0.1|-0.2}}");
  // The third text shows that nothing of the first two is left in the shared builder: only W and
  // its index come back.
  EXPECT_EQ(std::u16string(frame.Indexed(u"W", u"m")), u"{W{\\i m}}");
  frame.HandOver(nullptr);
}

TEST_F(GearTableFrame, MissingTableOrBuilderIsReportedAndNothingIsMade) {
  for (const int failing : {1, 2}) {
    SCOPED_TRACE(failing == 1 ? "no table" : "no text builder");
    kywin::ClearMessageBoxLog();
    // The number picks which createObject call fails: the first makes the table, the second the
    // text builder. In the second case a table was already made, yet Table() must still be null.
    kytyp::FailCall("IKyObjManager::createObject", failing, E_FAIL);
    CGearTableFrame frame;
    EXPECT_FALSE(frame.Create(nullptr));
    EXPECT_EQ(frame.Table(), nullptr);
    const auto boxes = kywin::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Error of table creation");
  }
}

TEST_F(GearTableFrame, PickOptionsAreTheHostsTwentyFourBytes) {
  const PickOptions options;
  unsigned char bytes[sizeof options];
  // Comparing raw memory checks the order, size and default of the fields together, padding
  // included. The size is asserted before memcmp, which reads 24 bytes from both arrays.
  std::memcpy(bytes, &options, sizeof bytes);
  const unsigned char expected[24] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 3, 0, 0, 0};
  ASSERT_EQ(sizeof options, 24u);
  EXPECT_EQ(std::memcmp(bytes, expected, 24), 0);
}

TEST_F(GearTableFrame, PlacementCases) {
  // The table hangs to the left of the cursor, so x is the cursor's x less the width of 110 and y
  // is unchanged: 500 - 110 = 390, and a move to 100 gives -10. A pick returns 1 and a cancel 0; a
  // cancel with no move leaves the table at the origin.
  struct Case {
    const char* what;
    bool storedBefore;
    std::vector<kytyp::PickAnswer> answers;
    HRESULT result;
    KyGePoint3d at; // where the table stands after a pick
  } cases[] = {
      {"a pick: the right edge on the cursor", false, {Answer(kytyp::PickAnswer::Point, 500, 300)}, 1, {390, 300, 0}},
      {"moves first: the pick decides",
       false,
       {Answer(kytyp::PickAnswer::Move, 100, 100), Answer(kytyp::PickAnswer::Move, 700, 20),
        Answer(kytyp::PickAnswer::Point, 500, 300)},
       1,
       {390, 300, 0}},
      {"a stored table is not stored again", true, {Answer(kytyp::PickAnswer::Point, 110, -5)}, 1, {0, -5, 0}},
      {"cancelled after a move: the table stays where the move put it",
       false,
       {Answer(kytyp::PickAnswer::Move, 100, 100), Answer(kytyp::PickAnswer::Cancel, 0, 0)},
       0,
       {-10, 100, 0}},
      {"cancelled, stored before", true, {Answer(kytyp::PickAnswer::Cancel, 0, 0)}, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IKyTable* table = MakeGearTable(3);
    ASSERT_NE(table, nullptr);
    IKyObject* object = nullptr;
    ASSERT_EQ(table->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object)), S_OK);
    if (c.storedBefore) {
      ASSERT_EQ(gpKyObjManager->updateObject(object, 0), S_OK);
    }
    // The answers are queued first because InsertGearTable asks for input and returns only when it
    // is settled; it takes them in order.
    for (const kytyp::PickAnswer& answer : c.answers)
      kytyp::PushPick(answer);
    // Clearing here drops the updateObject call that stored the table above, so the checks below
    // count only what InsertGearTable does.
    kytyp::ClearHostCalls();

    EXPECT_EQ(InsertGearTable(table), c.result);

    const std::vector<std::string> calls = FrameCalls();
    EXPECT_EQ(Called(calls, "IKyObjManager::updateObject("), !c.storedBefore);
    // Regeneration follows a pick only; a cancelled table is stored but neither regenerated by
    // itself nor with the rest.
    EXPECT_EQ(Called(calls, "IKyObjManager::regenerateObject("), c.result != 0);
    EXPECT_EQ(Called(calls, "IKyObjManager::regenerateAll("), c.result != 0);
    // The table's own id is left out of the picks.
    KyrStringW id;
    GuidToText(object->getWorkId().id, id);
    std::string narrow;
    // The id's text is plain ASCII, so each wide character can be narrowed to match the log's
    // narrow strings.
    for (const WCHAR* at = id; *at; ++at)
      narrow += static_cast<char>(*at);
    const std::string ignored = "IEntityMonitor::setObjectIds([" + narrow + "])";
    EXPECT_TRUE(Called(calls, ignored)) << ignored;
    EXPECT_TRUE(Called(calls, "IEntityMonitor::getInput(\"Select table's placement\""))
        << ::testing::PrintToString(calls);
    kyrWorkID stored;
    MComQIPtr<IKyTableEntity, &IID_IKyTableEntity> entity(table);
    entity->getDocumentId(&stored);
    const kytyp::TableImage image = ImageOf(table);
    if (c.result != 0) {
      EXPECT_FALSE(kyrIsNullWorkID(stored));
      EXPECT_DOUBLE_EQ(image.position.x, c.at.x);
      EXPECT_DOUBLE_EQ(image.position.y, c.at.y);
      EXPECT_EQ(image.position.z, 0.0);
    } else {
      // A cancel leaves the table stored, where the last move put it.
      EXPECT_FALSE(kyrIsNullWorkID(stored));
      EXPECT_FALSE(image.erased);
      EXPECT_DOUBLE_EQ(image.position.x, c.at.x);
      EXPECT_DOUBLE_EQ(image.position.y, c.at.y);
    }
    // QueryInterface gave this pointer its own reference, so it is released apart from the
    // table's.
    object->Release();
    table->Release();
  }
}

// A host that lacks its object manager or its context: the table is not made, or not placed,
// and the failure is the one a refused object or a missing input gives.
TEST_F(GearTableFrame, HostWithoutObjectManagerOrContext) {
  {
    SCOPED_TRACE("no object manager: no table made");
    kywin::ClearMessageBoxLog();
    kytyp::SetServiceAbsent(kytyp::Service::ObjManager, true);
    ASSERT_EQ(gpKyObjManager, nullptr);
    CGearTableFrame frame;
    EXPECT_FALSE(frame.Create(nullptr));
    EXPECT_EQ(frame.Table(), nullptr);
    const auto boxes = kywin::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Error of table creation");
    // The manager must be back before the loop below, whose tables are built through it.
    kytyp::SetServiceAbsent(kytyp::Service::ObjManager, false);
  }
  struct Case {
    const char* what;
    kytyp::Service absent;
    bool stored; // the table is in the document afterwards
  } cases[] = {
      {"no object manager: neither stored nor placed", kytyp::Service::ObjManager, false},
      {"no context: stored, then no input to place it with", kytyp::Service::Context, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table is built while every service is present, so the failure below can come only from
    // InsertGearTable.
    IKyTable* table = MakeGearTable(2);
    ASSERT_NE(table, nullptr);
    // A pick is waiting, so an input opened by mistake would be answered and the result would
    // differ from E_FAIL.
    kytyp::PushPick(Answer(kytyp::PickAnswer::Point, 500, 300));
    kytyp::SetServiceAbsent(c.absent, true);
    kytyp::ClearHostCalls();
    EXPECT_EQ(InsertGearTable(table), E_FAIL);
    const std::vector<std::string> calls = FrameCalls();
    kytyp::SetServiceAbsent(c.absent, false);
    EXPECT_FALSE(Called(calls, "IEntityMonitor::getInput(")) << ::testing::PrintToString(calls);
    EXPECT_FALSE(Called(calls, "IKyObjManager::regenerateAll("));
    kyrWorkID stored;
    MComQIPtr<IKyTableEntity, &IID_IKyTableEntity> entity(table);
    entity->getDocumentId(&stored);
    // Storing comes before asking for input: without the manager the document id stays null, while
    // without the context it is already set when the call fails.
    EXPECT_EQ(!kyrIsNullWorkID(stored), c.stored);
    entity.Release();
    table->Release();
  }
}

TEST_F(GearTableFrame, PlacementFailures) {
  EXPECT_EQ(InsertGearTable(nullptr), E_POINTER);
  // The table is made while the document is still open, so only the storing meets the lack of one.
  IKyTable* table = MakeGearTable(2);
  ASSERT_NE(table, nullptr);
  // No document takes it: the failure comes back and nobody is asked for a point.
  kytyp::CloseAllDocuments();
  kytyp::ClearHostCalls();
  EXPECT_TRUE(FAILED(InsertGearTable(table)));
  // Checking createInput rather than getInput shows that the call stops before an input even
  // exists.
  EXPECT_FALSE(Called(FrameCalls(), "IKyContext::createInput("));
  table->Release();
}

} // namespace
