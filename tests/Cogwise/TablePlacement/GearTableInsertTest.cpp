// The gear-table placement monitor on the stand-in host's table entity: where the table
// goes, in which order the table is asked, its reference, and the monitor's other slots.

#include "GearTable/GearTableInsert.h"

#include <KyManagers.h>
#include <KyTableHost.h>
#include <KyTypHost.h>
#include <KyrGeometry.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Calls() {
  std::vector<std::string> lines;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    lines.push_back(kytyp::FormatHostCall(call));
  return lines;
}

// One reference to a new table, given back at the end.
class TableRef {
public:
  TableRef(const std::vector<double>& widths, double scale) : m_p(kytyp::NewTableEntity(widths, scale)) {}
  ~TableRef() { m_p->Release(); }
  TableRef(const TableRef&) = delete;
  TableRef& operator=(const TableRef&) = delete;
  IKyTableEntity* get() const { return m_p; }
  // The table's count of references now.
  ULONG Refs() const {
    m_p->AddRef();
    return m_p->Release();
  }

private:
  IKyTableEntity* m_p;
};

PickResult PickAt(double x, double y, double z) {
  PickResult pick;
  pick.m_pntPick = KyGePoint3d(x, y, z);
  pick.m_pntCursor = KyGePoint3d(-1000, -1000, -1000); // not the point the monitor follows
  return pick;
}

class TablePlacement : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
  void TearDown() override {
    kytyp::ResetHost();
    kywin::ResetAll();
  }
};

TEST_F(TablePlacement, RightEdgeFollowsTheCursor) {
  struct Case {
    std::vector<double> widths;
    double scale;
    KyGePoint3d cursor;
    KyGePoint3d expected;
  } cases[] = {
      {{20, 30}, 2, {100, 50, 0}, {0, 50, 0}},
      {{65, 10, 35}, 1, {500, 300, 0}, {390, 300, 0}},
      {{65, 10, 35}, 2, {500, 300, 0}, {280, 300, 0}},
      {{}, 2, {500, 300, 7}, {500, 300, 0}}, // no columns: on the cursor, z dropped
      {{0.5, 0.25}, 4, {-10, -20, -30}, {-13, -20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.widths.size() << " columns at scale " << c.scale);
    TableRef table(c.widths, c.scale);
    CGearTableInsert monitor;
    monitor.setTable(table.get());
    kytyp::ClearHostCalls();

    monitor.onCursorMove(PickAt(c.cursor.x, c.cursor.y, c.cursor.z));

    const KyGePoint3d at = kytyp::TablePosition(table.get());
    EXPECT_DOUBLE_EQ(at.x, c.expected.x);
    EXPECT_DOUBLE_EQ(at.y, c.expected.y);
    EXPECT_EQ(at.z, 0.0);
    EXPECT_EQ(kytyp::TableRefreshCount(table.get()), 1);
    // Columns asked from the last to the first, then the scale; moved, then redrawn.
    std::vector<std::string> expected = {"IKyTableEntity::getColumnCount()"};
    for (int column = static_cast<int>(c.widths.size()) - 1; column >= 0; --column)
      expected.push_back("IKyTableEntity::getColumnWidth(" + std::to_string(column) + ")");
    expected.push_back("IKyTableEntity::getScale()");
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(calls[expected.size()].rfind("IKyTableEntity::setPosition(0, ", 0), 0u) << calls[expected.size()];
    EXPECT_EQ(calls.back(), "IKyEntityRecord::refresh()");
  }
}

TEST_F(TablePlacement, WithoutTableNothingHappens) {
  CGearTableInsert empty;
  empty.onCursorMove(PickAt(100, 50, 0));
  BYTE accept = 1;
  empty.OnMonitorInput(nullptr, &accept);
  EXPECT_EQ(accept, 1);

  // An object that is no table entity leaves the monitor empty.
  IUnknown* input = nullptr;
  ASSERT_EQ(gpKyContext->createInput(&input), S_OK);
  CGearTableInsert notTable;
  notTable.setTable(input);
  notTable.onCursorMove(PickAt(100, 50, 0));
  input->Release();

  // A released table is no longer moved.
  TableRef table({20, 30}, 2);
  CGearTableInsert released;
  released.setTable(table.get());
  released.releaseTable();
  kytyp::ClearHostCalls();
  released.onCursorMove(PickAt(100, 50, 0));

  EXPECT_EQ(Calls(), std::vector<std::string>{});
  EXPECT_EQ(kytyp::TableRefreshCount(table.get()), 0);
}

TEST_F(TablePlacement, HoldsOneReferenceUntilReleasedOrGone) {
  TableRef table({20, 30}, 2);
  {
    CGearTableInsert monitor;
    monitor.setTable(table.get());
    EXPECT_EQ(table.Refs(), 2u);
    monitor.setTable(table.get()); // the same table again: still one reference
    EXPECT_EQ(table.Refs(), 2u);
    monitor.releaseTable();
    EXPECT_EQ(table.Refs(), 1u);
    monitor.setTable(table.get());
  }
  EXPECT_EQ(table.Refs(), 1u);
}

TEST_F(TablePlacement, HostMovesTheTableThroughTheFirstSlotOnly) {
  TableRef table({20, 30}, 2);
  CGearTableInsert monitor;
  monitor.setTable(table.get());

  // The host's input calls slot 0 as the cursor moves.
  IUnknown* unknown = nullptr;
  ASSERT_EQ(gpKyContext->createInput(&unknown), S_OK);
  IEntityMonitor* input = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IEntityMonitor, reinterpret_cast<void**>(&input)), S_OK);
  unknown->Release();
  input->setSink(&monitor, nullptr);
  kytyp::PickAnswer answer;
  answer.point = KyGePoint3d(100, 50, 0);
  kytyp::PushPick(answer);
  PickResult result;
  EXPECT_EQ(input->getInput(u"Select table's placement", 1, &result, 0, nullptr), S_OK);
  input->Release();
  const KyGePoint3d at = kytyp::TablePosition(table.get());
  EXPECT_EQ(at.x, 0.0);
  EXPECT_EQ(at.y, 50.0);
  EXPECT_EQ(at.z, 0.0);
  EXPECT_EQ(kytyp::TableRefreshCount(table.get()), 1);

  // The other seven slots answer the defaults and leave the table alone.
  kytyp::ClearHostCalls();
  IUniEntMonitorSink& sink = monitor;
  sink.OnMonitorIdle();
  EXPECT_FALSE(sink.OnMonitorCommand(1, u"x"));
  EXPECT_EQ(sink.QueryValue(), 0);
  EXPECT_EQ(sink.QueryObject(), E_NOTIMPL);
  sink.OnMonitorEnd();
  EXPECT_TRUE(sink.AcceptPoint());
  EXPECT_TRUE(sink.AcceptObject());
  EXPECT_EQ(Calls(), std::vector<std::string>{});
  EXPECT_EQ(kytyp::TableRefreshCount(table.get()), 1);
}

} // namespace
