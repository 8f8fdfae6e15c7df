// Tables of the host database's nodes: reached through the browser as IDBElement::getTable,
// cells of either kind, rows shared by every table object of a node, injected failures.
#include <KyDbTypes.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr ULONGLONG kNode = 0x1234ull;

class DbTables : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
  void TearDown() override { kytyp::ResetHost(); }

  // The node's table through the browser, with a reference; null when there is none.
  static IDBTable* OpenTable(ULONGLONG id) {
    IKyDbNode* node = gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(id), 4096);
    if (!node)
      return nullptr;
    IDBElement* element = nullptr;
    IDBTable* table = nullptr;
    if (node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element)) == S_OK) {
      table = element->getTable(0, 0, 0);
      element->Release();
    }
    node->Release();
    return table;
  }
};

TEST_F(DbTables, ANodeWithoutATableIsNoElement) {
  kytyp::AddBrowserNode(u"Plain", kytyp::DbIdFromBits(kNode));
  IKyDbNode* node = gpKyBrowser->openNodeById(nullptr, kytyp::DbIdFromBits(kNode), 4096);
  ASSERT_TRUE(node);
  void* element = nullptr;
  EXPECT_EQ(node->QueryInterface(IID_IDBElement, &element), E_NOINTERFACE);
  node->Release();
  EXPECT_EQ(OpenTable(kNode), nullptr);
  // The table joins the node the browser has, under its name.
  ASSERT_TRUE(kytyp::AddDbTable(kNode, 2));
  EXPECT_EQ(kytyp::DbTable(kNode)->name, u"Plain");
  EXPECT_FALSE(kytyp::AddDbTable(kNode, 2)); // one table a node
  for (int columns : {0, 1001})
    EXPECT_FALSE(kytyp::AddDbTable(kNode + 1, columns));
}

TEST_F(DbTables, CellsOfEitherKindAndRowsSharedByEveryObject) {
  ASSERT_TRUE(kytyp::AddDbTable(kNode, 2, u"T"));
  ASSERT_TRUE(kytyp::AddDbTableRow(kNode, {kytyp::DbCell{true, 0, u"text"}, kytyp::DbCell{false, 2.5, {}}}));
  EXPECT_FALSE(kytyp::AddDbTableRow(kNode, {kytyp::DbCell{}})); // a cell short
  IDBTable* a = OpenTable(kNode);
  IDBTable* b = OpenTable(kNode);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->isValid());
  EXPECT_EQ(std::u16string(a->getText(0, 0)), u"text");
  EXPECT_EQ(a->getNumber(0, 0), 0.0); // a text cell's number
  EXPECT_EQ(std::u16string(a->getText(0, 1)), u"");
  EXPECT_EQ(a->getNumber(0, 1), 2.5);
  for (auto [row, column] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 2}}) {
    EXPECT_EQ(a->getNumber(row, column), 0.0);
    EXPECT_EQ(std::u16string(a->getText(row, column)), u"");
    EXPECT_EQ(a->setCell(row, column, 1, nullptr), E_INVALIDARG);
  }
  EXPECT_EQ(a->insertRow(0), -1); // appending only
  EXPECT_EQ(a->insertRow(-1), 1);
  EXPECT_EQ(b->getRowCount(), 2);
  EXPECT_EQ(b->setCell(1, 0, 7, nullptr), S_OK); // a number where a text was
  EXPECT_EQ(a->getNumber(1, 0), 7.0);
  EXPECT_EQ(a->setCell(1, 1, 9, u"now a text"), S_OK);
  EXPECT_EQ(a->getNumber(1, 1), 0.0);
  EXPECT_EQ(std::u16string(b->getText(1, 1)), u"now a text");
  EXPECT_FALSE(b->deleteRow(2));
  EXPECT_TRUE(b->deleteRow(0));
  EXPECT_EQ(std::u16string(a->getText(0, 1)), u"now a text"); // the later rows moved up
  a->close();
  a->Release();
  b->Release();
  // After the host's reset the objects of a table that is gone fail quietly.
  IDBTable* c = OpenTable(kNode);
  kytyp::ResetHost();
  EXPECT_FALSE(c->isValid());
  EXPECT_EQ(c->getRowCount(), 0);
  EXPECT_EQ(c->insertRow(-1), -1);
  c->Release();
}

TEST_F(DbTables, InjectedFailuresCountTheirCallsAndChangeNothing) {
  ASSERT_TRUE(kytyp::AddDbTable(kNode, 1));
  IDBTable* t = OpenTable(kNode);
  ASSERT_TRUE(t);
  ASSERT_TRUE(kytyp::FailDbTable(kNode, kytyp::DbTableOp::Insert, 2, 1));
  EXPECT_EQ(t->insertRow(-1), 0);
  EXPECT_EQ(t->insertRow(-1), -1);
  EXPECT_EQ(t->insertRow(-1), -1);
  EXPECT_EQ(t->insertRow(-1), 1);
  ASSERT_TRUE(kytyp::FailDbTable(kNode, kytyp::DbTableOp::Write, 1));
  EXPECT_EQ(t->setCell(0, 0, 5, nullptr), E_FAIL);
  EXPECT_EQ(t->getNumber(0, 0), 0.0);
  EXPECT_EQ(t->setCell(0, 0, 5, nullptr), S_OK);
  ASSERT_TRUE(kytyp::FailDbTable(kNode, kytyp::DbTableOp::Delete, 1));
  EXPECT_FALSE(t->deleteRow(0));
  EXPECT_EQ(t->getRowCount(), 2);
  ASSERT_TRUE(kytyp::FailDbTable(kNode, kytyp::DbTableOp::Delete, 0)); // off
  EXPECT_TRUE(t->deleteRow(0));
  EXPECT_FALSE(kytyp::FailDbTable(kNode + 1, kytyp::DbTableOp::Write, 1));
  t->Release();
}

TEST_F(DbTables, ReplacingEveryTableChecksThemFirst) {
  ASSERT_TRUE(kytyp::AddDbTable(kNode, 1));
  const kytyp::DbTableImage good{7, u"Seven", 1, {{kytyp::DbCell{false, 1, {}}}}, {}};
  EXPECT_FALSE(kytyp::SetDbTables({good, good}));                                              // a repeated id
  EXPECT_FALSE(kytyp::SetDbTables({kytyp::DbTableImage{8, u"", 2, {{kytyp::DbCell{}}}, {}}})); // a short row
  EXPECT_TRUE(kytyp::DbTable(kNode));                                                          // nothing changed
  ASSERT_TRUE(kytyp::SetDbTables({good}));
  EXPECT_FALSE(kytyp::DbTable(kNode));
  EXPECT_EQ(kytyp::DbTables(), std::vector<kytyp::DbTableImage>{good});
  // The column names are part of the image: one short of the columns is refused, and they come
  // back as given.
  EXPECT_FALSE(kytyp::SetDbTables({kytyp::DbTableImage{9, u"Nine", 2, {}, {u"D"}}}));
  ASSERT_TRUE(kytyp::SetDbTables({kytyp::DbTableImage{9, u"Nine", 2, {}, {u"D", u"S"}}}));
  EXPECT_EQ(kytyp::DbTable(9)->columnNames, (std::vector<std::u16string>{u"D", u"S"}));
}

} // namespace
