// The host's table object and its template text format: reading templates (and refusing bad
// ones with the line at fault), the cells, rows and merged blocks of a table, its place in the
// drawing and its properties, and the text styles' one metric.

#include <KyManagers.h>
#include <KyTable.h>
#include <KyTableEntity.h>
#include <KyTableHost.h>
#include <KyTypHost.h>
#include <KyrEntityGeometry.h>
#include <KyrGeometry.h>
#include <VelmCtl.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace table_test {

// Owns at most one table, held through two references: one to the object and one to its table
// interface. Tests use the pointer from Made without releasing it, but must release further
// interfaces that they query themselves.
class HostTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Drawing");
  }
  void TearDown() override {
    // Both may be null, since some tests only read template texts. The references go before the
    // documents are closed and the host is reset.
    if (m_table)
      m_table->Release();
    if (m_object)
      m_object->Release();
    kytyp::CloseAllDocuments();
    kytyp::ResetHost();
  }
  // Makes a table from template text by the same way in as a real template: the text is parsed,
  // stored under number 9 and loaded by that number. Call it once in a test, as a second call
  // would overwrite the two references without releasing them.
  IKyTable* Made(const std::string& text) {
    kytyp::TableGrid grid;
    std::string error;
    EXPECT_TRUE(kytyp::ParseTableTemplateText(text, &grid, &error)) << error;
    kytyp::SetTableTemplateGrid(9, grid);
    EXPECT_EQ(gpKyObjManager->createObject(&m_object, CLSID_KyTable, 0), S_OK);
    void* found = nullptr;
    EXPECT_EQ(m_object->QueryInterface(IID_IKyTable, &found), S_OK);
    m_table = static_cast<IKyTable*>(found);
    // Unlike the calls that return S_OK, this one returns zero for failure.
    EXPECT_NE(m_table->LoadTemplate(9), 0);
    return m_table;
  }
  static std::vector<std::u16string> Column(IKyTable* table, int column) {
    std::vector<std::u16string> texts;
    for (int r = 0; r < table->GetRowCount(); ++r) {
      KyrStringW text;
      table->GetCellText(r, column, &text);
      texts.emplace_back(static_cast<const WCHAR*>(text));
    }
    return texts;
  }
  // Takes row before column but gives back left, top, right, bottom, so columns come first in the
  // result. A cell in no block gives itself, as {0, 2, 0, 2} for row 2, column 0, and a cell
  // outside the table gives an empty list.
  static std::vector<long> Range(IKyTable* table, int row, int column) {
    // No real block has an index of -9, so a call that returned true without filling the rectangle
    // would show up in the comparison.
    RECT r{-9, -9, -9, -9};
    if (!table->GetMergedRange(row, column, &r))
      return {};
    return {r.left, r.top, r.right, r.bottom};
  }

  IKyObject* m_object = nullptr;
  IKyTable* m_table = nullptr;
};

TEST_F(HostTableTest, ATemplateTextGivesItsGrid) {
  kytyp::TableGrid grid;
  std::string error;
  ASSERT_TRUE(kytyp::ParseTableTemplateText("# a comment\n"
                                            "columns 10 20 30\n"
                                            "\n"
                                            "row 8 |  $HEADER_Name | Ключ |\n"
                                            "row 12\n"
                                            "merge 1 0 2 1\n"
                                            "format 1 0 Arial 3.5 0.8 2\n",
                                            &grid, &error))
      << error;
  // The comment line and the blank line add nothing to the grid.
  EXPECT_EQ(grid.widths, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(grid.heights, (std::vector<int>{8, 12}));
  ASSERT_EQ(grid.cells.size(), 2u);
  // The spaces around a cell's text are cut off, and cells the row leaves out or leaves blank are
  // empty.
  EXPECT_EQ(grid.cells[0][0].text, u"$HEADER_Name");
  EXPECT_EQ(grid.cells[0][1].text, u"Ключ");
  EXPECT_EQ(grid.cells[0][2].text, u"");
  // The statement "format 1 0" names row 1, column 0, so the row comes first here, while merge
  // starts with the column.
  EXPECT_EQ(grid.cells[1][0].style, u"Arial");
  EXPECT_FLOAT_EQ(grid.cells[1][0].height, 3.5f);
  EXPECT_DOUBLE_EQ(grid.cells[1][0].widthFactor, 0.8);
  EXPECT_EQ(grid.cells[1][0].margin, 2);
  ASSERT_EQ(grid.merges.size(), 1u);
  // "merge 1 0 2 1" covers columns 1 to 2 and rows 0 to 1.
  EXPECT_EQ(grid.merges[0].left, 1);
  EXPECT_EQ(grid.merges[0].bottom, 1);
}

TEST_F(HostTableTest, BadTemplateTextsAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "line 0: no columns"},
      {"columns 10\n", "line 1: no rows"},
      {"row 8\n", "line 1: columns must come first"},
      {"columns 10\ncolumns 10\n", "line 2: columns given twice"},
      {"columns 0\n", "line 1: bad column width '0'"},
      {"columns 10 x\n", "line 1: bad column width 'x'"},
      {"columns 10\nrow 100001\n", "line 2: row needs a height 1 to 100000"},
      {"columns 10\nrow 8 | a | b\n", "line 2: more cells than columns"},
      {"columns 10\nrow 8\nmerge 0 0 0 1\n", "line 3: merge outside the rows given so far"},
      {"columns 10 10\nrow 8\nrow 8\nmerge 0 0 1 0\nmerge 1 0 1 1\n", "line 5: merge overlaps an earlier one"},
      {"columns 10\nrow 8\nmerge 0 0 0\n", "line 3: merge needs LEFT TOP RIGHT BOTTOM"},
      {"columns 10\nrow 8\nformat 0 1 - 2 0 0\n", "line 3: format of a cell not given so far"},
      {"columns 10\nrow 8\nformat 0 0 - nan 0 0\n", "line 3: bad height, width factor or margin"},
      {"columns 10\nrow 8\ncell 0 0\n", "line 3: unknown statement 'cell'"},
      {"columns 10\n| row 8\n", "line 2: a line without a statement"},
      {"columns 10\nrow 8 | a\nrow", "line 3: row needs a height 1 to 100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    kytyp::TableGrid grid;
    // A grid that already holds something makes it visible if a refused text has changed it.
    grid.widths = {1};
    std::string error;
    EXPECT_FALSE(kytyp::ParseTableTemplateText(c.text, &grid, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(grid.widths, (std::vector<int>{1})) << "the grid stays as it was";
  }
}

TEST_F(HostTableTest, AMissingTemplateFileIsReported) {
  std::string error;
  EXPECT_FALSE(kytyp::LoadTableTemplateFile(5, "/nonexistent/table.txt", &error));
  // The message carries the path as given and the system's own reason.
  EXPECT_EQ(error, "cannot read /nonexistent/table.txt: No such file or directory");
  // A folder is refused by name, not read as an empty template.
  EXPECT_FALSE(kytyp::LoadTableTemplateFile(5, "/", &error));
  EXPECT_EQ(error, "cannot read /: it is a folder");
}

TEST_F(HostTableTest, RowsInsertedAndDeletedCarryTheMergedBlocks) {
  // The block covers column 1 in rows 0 and 1. Rows 1 and 2 give only their first cell.
  IKyTable* table = Made("columns 10 10\nrow 8 | a | b\nrow 6 | c\nrow 8 | d\nmerge 1 0 1 1\n");
  EXPECT_EQ(Range(table, 1, 1), (std::vector<long>{1, 0, 1, 1}));
  EXPECT_EQ(Range(table, 2, 0), (std::vector<long>{0, 2, 0, 2}));
  EXPECT_TRUE(Range(table, 3, 0).empty());
  // A copy of row 1 above it: the block across it grows.
  void* found = nullptr;
  ASSERT_EQ(m_object->QueryInterface(IID_IKyTableEntity, &found), S_OK);
  IKyTableEntity* entity = static_cast<IKyTableEntity*>(found);
  EXPECT_EQ(entity->InsertRows(1, -1, 1, true), S_OK);
  EXPECT_EQ(Column(table, 0), (std::vector<std::u16string>{u"a", u"c", u"c", u"d"}));
  // The copy takes the height of its source along with the text: 6, not the 8 of its other
  // neighbours.
  EXPECT_EQ(table->GetRowHeight(1), 6);
  // The block's top row 0 lies above the insertion and stays; its bottom row 1 is pushed down to
  // 2.
  EXPECT_EQ(Range(table, 2, 1), (std::vector<long>{1, 0, 1, 2}));
  // An empty row above row 3, then row 0 goes: the block shrinks to rows 0..1.
  EXPECT_EQ(table->InsertRowAt(u"", 3), 3);
  // The table has 5 rows by now, so there is no place 9. The call answers -1 and adds nothing, as
  // the column below confirms.
  EXPECT_EQ(table->InsertRowAt(u"", 9), -1);
  EXPECT_EQ(table->DeleteRow(0), S_OK);
  EXPECT_EQ(Column(table, 0), (std::vector<std::u16string>{u"c", u"c", u"", u"d"}));
  EXPECT_EQ(Range(table, 0, 1), (std::vector<long>{1, 0, 1, 1}));
  // Merging over a block dissolves it first; unmerging takes blocks inside the rectangle.
  EXPECT_TRUE(table->MergeRange(RECT{0, 1, 1, 2}));
  EXPECT_EQ(Range(table, 0, 1), (std::vector<long>{1, 0, 1, 0}));
  // Column 2 does not exist in a table of two columns, so nothing is merged.
  EXPECT_FALSE(table->MergeRange(RECT{0, 3, 2, 3}));
  EXPECT_TRUE(table->UnmergeRange(RECT{0, 0, 1, 3}));
  // The call before took the only block, and with none left to take the answer is false.
  EXPECT_FALSE(table->UnmergeRange(RECT{0, 0, 1, 3}));
  entity->Release();
}

// A host's template may hold blocks past the grid's edges and blocks that overlap: the index of
// the cells' blocks wrote past its rows for the first, and a cell of two blocks is the first's,
// as a scan of the blocks in order finds it; rows put in across such a block and taken out keep it.
TEST_F(HostTableTest, BlocksPastTheEdgesOrOverlappingAreFoundAsTheFirstThatHoldsTheCell) {
  IKyTable* table = Made("columns 10 10\nrow 8\nrow 8\n");
  kytyp::TableGrid grid;
  std::string error;
  ASSERT_TRUE(kytyp::ParseTableTemplateText("columns 10 10\nrow 8\nrow 8\n", &grid, &error)) << error;
  // Set directly in the grid, because the text format refuses both a block past the edges and one
  // that overlaps another.
  grid.merges = {RECT{1, 1, 4, 6}, RECT{0, 0, 1, 1}};
  kytyp::SetTableTemplateGrid(9, grid);
  // The table was loaded from number 9 before; loading again replaces its grid with the changed
  // one.
  ASSERT_NE(table->LoadTemplate(9), 0);
  // The cell at row 1, column 1 belongs to both blocks, and the block is given back with its full
  // extent, edges outside the table included.
  EXPECT_EQ(Range(table, 1, 1), (std::vector<long>{1, 1, 4, 6})) << "the first of the two blocks";
  EXPECT_EQ(Range(table, 0, 0), (std::vector<long>{0, 0, 1, 1}));
  EXPECT_EQ(Range(table, 1, 0), (std::vector<long>{0, 0, 1, 1}));
  // The first block starts at row 1 and moves down whole, to rows 2 to 7. The second starts above
  // it and grows to rows 0 to 2.
  EXPECT_EQ(table->InsertRowAt(u"", 1), 1);
  EXPECT_EQ(Range(table, 2, 1), (std::vector<long>{1, 2, 4, 7}));
  EXPECT_EQ(Range(table, 1, 0), (std::vector<long>{0, 0, 1, 2}));
  EXPECT_EQ(table->DeleteRow(2), S_OK);
  EXPECT_EQ(Range(table, 1, 0), (std::vector<long>{0, 0, 1, 1}));
}

// A cell's merged block was found by scanning every block of the table, so an export that adds
// rows and blocks as it goes cost as much per cell as the table held. The table finds it at once
// now, from an index of the cells that every change to rows and blocks keeps. Random runs of
// every such change against a model kept as the blocks were before (each change applied to the
// list of blocks by the rule of the call), with every cell's block and the blocks' order compared.
TEST_F(HostTableTest, EveryCellFindsItsMergedBlockAfterAnyChange) {
  // The model below has to start from the same state: 4 rows, 4 columns and this one block.
  IKyTable* table = Made("columns 5 6 7 8\nrow 8\nrow 8\nrow 8\nrow 8\nmerge 1 1 2 2\n");
  void* found = nullptr;
  ASSERT_EQ(m_object->QueryInterface(IID_IKyTableEntity, &found), S_OK);
  IKyTableEntity* entity = static_cast<IKyTableEntity*>(found);
  // A plain list of blocks without an index, slow but simple enough to be checked by eye. The
  // columns never change in this test.
  struct Model {
    int rows = 4, columns = 4;
    std::vector<RECT> merges{RECT{1, 1, 2, 2}};
  } model;
  // Edges are inclusive, so two blocks that share a single cell overlap.
  const auto overlap = [](const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
  };
  // The rule for putting rows in: edges at or below the row move down. With a block in rows 1 to
  // 2, inserting at 1 moves it to 2 to 3, inserting at 2 stretches it to 1 to 3, and inserting at
  // 3 leaves it alone.
  const auto shift = [&model](int row, int count) {
    model.rows += count;
    for (RECT& m : model.merges) {
      if (m.top >= row)
        m.top += count;
      if (m.bottom >= row)
        m.bottom += count;
    }
  };
  // A fixed start makes each run the same, so a failing step number can be reproduced.
  unsigned seed = 12345;
  // Gives a number from 0 to bound - 1, so bound must be above zero. The lowest 8 bits are dropped
  // because in a generator of this kind they repeat after few steps; the unsigned arithmetic may
  // wrap.
  const auto next = [&seed](int bound) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(bound));
  };
  for (int step = 0; step < 3000; ++step) {
    // An action whose condition does not hold falls through to a later branch: an insertion into a
    // table of 60 rows becomes a merge, for example.
    const int action = next(10);
    // Both may be one past the end. For an insertion that means appending a row; for a merge it is
    // a block that must be refused.
    const int row = next(model.rows + 1), column = next(model.columns + 1);
    const int height = 1 + next(3), width = 1 + next(3);
    // The start is never negative, so only the right and bottom edges need testing for the block
    // to lie inside.
    const RECT block{column, row, column + width - 1, row + height - 1};
    const bool inside = block.bottom < model.rows && block.right < model.columns;
    if (action <= 1 && model.rows < 60) {
      ASSERT_EQ(table->InsertRowAt(u"", row), row);
      shift(row, 1);
    } else if (action == 2 && row < model.rows && model.rows < 60) {
      ASSERT_EQ(entity->InsertRows(row, -1, 2, true), S_OK);
      shift(row, 2);
    } else if (action == 3 && row < model.rows && model.rows > 2) {
      ASSERT_EQ(table->DeleteRow(row), S_OK);
      --model.rows;
      // A block below the deleted row moves up and one across it loses a row: rows 1 to 2 become 1
      // to 1 when row 1 or row 2 goes.
      for (RECT& m : model.merges) {
        if (m.top > row)
          --m.top;
        if (m.bottom >= row)
          --m.bottom;
      }
      // A block of one row that was deleted ends with its bottom above its top and is gone. One
      // shrunk to a single cell is no longer a block and goes too.
      std::erase_if(model.merges,
                    [](const RECT& m) { return m.bottom < m.top || (m.bottom == m.top && m.left == m.right); });
    } else if (action <= 6) {
      ASSERT_EQ(table->MergeRange(block), inside);
      if (inside) {
        // The overlapping blocks go even when the new block is a single cell; such a block is then
        // not stored, so the call only dissolves.
        std::erase_if(model.merges, [&](const RECT& m) { return overlap(m, block); });
        if (width > 1 || height > 1)
          model.merges.push_back(block);
      }
    } else if (action <= 8) {
      // May reach past the table's edges, which unmerging accepts, unlike merging.
      const RECT wide{block.left, block.top, block.right + next(4), block.bottom + next(4)};
      const size_t before = model.merges.size();
      // A block has to lie wholly inside the rectangle to be taken; one that sticks out is kept.
      std::erase_if(model.merges, [&](const RECT& m) {
        return m.left >= wide.left && m.right <= wide.right && m.top >= wide.top && m.bottom <= wide.bottom;
      });
      EXPECT_EQ(table->UnmergeRange(wide), model.merges.size() != before);
    } else if (action == 9 && step % 7 == 0) {
      const int rows = 2 + next(8);
      ASSERT_EQ(table->setRowCount(rows), S_OK);
      model.rows = rows;
      // A block that loses its bottom row is dropped whole, not cut to fit. When the table grows,
      // no block meets this condition.
      std::erase_if(model.merges, [&](const RECT& m) { return m.bottom >= rows; });
    }
    kytyp::TableImage image;
    ASSERT_TRUE(kytyp::GetTableImage(table, &image));
    ASSERT_EQ(image.grid.merges.size(), model.merges.size()) << "step " << step;
    // Compared position by position, so a block that is right but in another place in the list
    // fails as well.
    for (size_t i = 0; i < model.merges.size(); ++i) {
      const RECT& a = image.grid.merges[i];
      const RECT& b = model.merges[i];
      ASSERT_EQ(std::vector<long>({a.left, a.top, a.right, a.bottom}),
                std::vector<long>({b.left, b.top, b.right, b.bottom}))
          << "step " << step << ", block " << i;
    }
    ASSERT_EQ(table->GetRowCount(), model.rows);
    for (int r = 0; r < model.rows; ++r)
      for (int c = 0; c < model.columns; ++c) {
        RECT expected{c, r, c, r};
        // No early exit is needed: merging dissolves whatever it overlaps, so in this model a cell
        // lies in at most one block.
        for (const RECT& m : model.merges)
          if (c >= m.left && c <= m.right && r >= m.top && r <= m.bottom)
            expected = m;
        ASSERT_EQ(Range(table, r, c), std::vector<long>({expected.left, expected.top, expected.right, expected.bottom}))
            << "step " << step << ", cell " << r << ", " << c;
      }
  }
  entity->Release();
}

TEST_F(HostTableTest, ATableJoinsTheDrawingWhenPlacedAndKeepsItsProperties) {
  // The table is 10 + 30 = 40 wide and 8 + 12 = 20 high, which the bounding box below relies on.
  IKyTable* table = Made("columns 10 30\nrow 8\nrow 12\n");
  void* found = nullptr;
  ASSERT_EQ(m_object->QueryInterface(IID_IKyTableEntity, &found), S_OK);
  IKyTableEntity* entity = static_cast<IKyTableEntity*>(found);
  ASSERT_EQ(m_object->QueryInterface(IID_IKyGraphicsObject, &found), S_OK);
  // Each of the two queried interfaces holds its own reference, so both are released at the end.
  IKyGraphicsObject* properties = static_cast<IKyGraphicsObject*>(found);

  ObjectQuery query;
  query.m_classIds.Add(CLSID_KyTable);
  kyrWorkIDArray ids;
  entity->refresh();
  gpKyObjManager->queryObjects(query, ids);
  EXPECT_EQ(ids.GetSize(), 0) << "a redraw does not place it";

  kytyp::PickAnswer cancel;
  cancel.kind = kytyp::PickAnswer::Cancel;
  // The answer has to be queued before the call that asks for a point. A cancelled pick gives a
  // negative result.
  kytyp::PushPick(cancel);
  EXPECT_LT(entity->placeInteractive(2, 0), 0);
  kytyp::PickAnswer at;
  at.point = KyGePoint3d(100, 50, 0);
  kytyp::PushPick(at);
  EXPECT_EQ(entity->placeInteractive(2, 0), 0);
  gpKyObjManager->queryObjects(query, ids);
  ASSERT_EQ(ids.GetSize(), 1);
  KyGePoint3d min;
  KyGePoint3d max;
  ASSERT_EQ(entity->getBoundingBox(&min, &max), S_OK);
  // The picked point (100, 50) is the table's upper left corner: the table reaches 20 down to y =
  // 30 and 40 across to x = 140.
  EXPECT_EQ(min, KyGePoint3d(100, 30, 0));
  EXPECT_EQ(max, KyGePoint3d(140, 50, 0));
  entity->transformBy(KyGeVector3d(-100, 0, 0));
  entity->getBoundingBox(&min, &max);
  EXPECT_EQ(min, KyGePoint3d(0, 30, 0));

  KYRVariant value;
  // A property that was never set is an error, not an empty value.
  EXPECT_EQ(properties->getProperty(u"Specification Sheet Number", &value, 0x4000), E_FAIL);
  EXPECT_EQ(properties->setProperty(u"Specification Sheet Number", KYRVariant(static_cast<LONG>(2)), 0x4000), S_OK);
  ASSERT_EQ(properties->getProperty(u"Specification Sheet Number", &value, 0x4000), S_OK);
  EXPECT_EQ(value.GetInt(), 2);

  EXPECT_EQ(entity->erase(), S_OK);
  // The erased table is no longer found by a query, though the references held here are still
  // there to release.
  gpKyObjManager->queryObjects(query, ids);
  EXPECT_EQ(ids.GetSize(), 0);
  properties->Release();
  entity->Release();
  (void)table;
}

// Every character advances 0.6 x height x width factor.
// A table built cell by cell (the gear tables' calls): its counts, merges with their range check,
// and the whole state kept through the document's stored image; a stored state cut short, of
// another version or out of its bounds is refused with a problem, never half taken.
TEST_F(HostTableTest, ATableBuiltCellByCellIsKeptWithItsDocument) {
  // No template is loaded here, so the members are filled directly; TearDown releases them as
  // usual.
  ASSERT_EQ(gpKyObjManager->createObject(&m_object, CLSID_KyTable, 0), S_OK);
  ASSERT_EQ(m_object->QueryInterface(IID_IKyTable, reinterpret_cast<void**>(&m_table)), S_OK);
  EXPECT_EQ(m_table->setColumnCount(1001), E_INVALIDARG);
  ASSERT_EQ(m_table->setColumnCount(3), S_OK);
  ASSERT_EQ(m_table->setRowCount(4), S_OK);
  EXPECT_EQ(m_table->getRowCount(), 4);
  // With 3 columns the last index is 2.
  EXPECT_EQ(m_table->setColumnWidth(3, 5), E_INVALIDARG);
  EXPECT_EQ(m_table->setColumnWidth(2, 35), S_OK);
  EXPECT_EQ(m_table->setCellBorder(1, 1, 16, 1, 2), E_INVALIDARG);
  // The 9 has bits 0 and 3 set. Side 3 is read back after the reload as switched on, with the 21
  // given here.
  EXPECT_EQ(m_table->setCellBorder(1, 1, 9, 21, 11), S_OK);
  EXPECT_EQ(m_table->setCellText(3, 2, u"{20{\\d +0.1|-0.2}}"), S_OK);
  EXPECT_EQ(m_table->setCellText(1, 2, u"kept"), S_OK);
  EXPECT_EQ(m_table->setCellTextStyle(0, 0, u"Standard"), S_OK);
  EXPECT_EQ(m_table->setCellTextMetric(0, 0, 3012), S_OK);
  EXPECT_EQ(m_table->setCellFormat(0, 1, 7), S_OK);
  // Columns run from 0 to 2, so a rectangle ending at column 3 is refused even though the shown
  // cell given with it lies inside.
  const int outside[4] = {1, 2, 3, 3};
  const int inside[4] = {1, 1, 2, 2};
  EXPECT_EQ(m_table->mergeCells(outside, 2, 1), E_INVALIDARG);
  EXPECT_EQ(m_table->mergeCells(inside, 3, 0), E_INVALIDARG); // the shown cell lies outside
  // The shown cell is row 1, column 2, which holds "kept". Its text ends up in the block's first
  // cell, row 1, column 1, as the image below shows.
  EXPECT_EQ(m_table->mergeCells(inside, 1, 2), S_OK);
  kyrWorkID unsaved;
  IKyTableEntity* entity = nullptr;
  ASSERT_EQ(m_object->QueryInterface(IID_IKyTableEntity, reinterpret_cast<void**>(&entity)), S_OK);
  entity->getDocumentId(&unsaved);
  // The table belongs to no document until updateObject puts it into the active one; then the
  // document's id for it equals the object's own.
  EXPECT_TRUE(kyrIsNullWorkID(unsaved));
  ASSERT_EQ(gpKyObjManager->updateObject(m_object, 0), S_OK);
  entity->setPosition(0, KyGePoint3d(390, 300, 0));
  kyrWorkID stored;
  entity->getDocumentId(&stored);
  EXPECT_EQ(stored, m_object->getWorkId());
  entity->Release();
  // Taken after the last change, as this is what the reloaded table is measured against.
  kytyp::TableImage before;
  ASSERT_TRUE(kytyp::GetTableImage(m_table, &before));
  EXPECT_EQ(before.grid.cells[1][1].text, u"kept"); // the block shows the chosen cell
  ASSERT_EQ(before.grid.merges.size(), 1u);

  kytyp::DocumentImage image;
  std::u16string problem;
  // The length is shown because a UTF-16 string cannot be written to the message directly.
  ASSERT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image, &problem)) << problem.size();
  ASSERT_EQ(image.entities.size(), 1u);
  EXPECT_EQ(image.entities[0].kind, kytyp::EntityImage::Table);
  // Closed before its image is read back, so that the same document and ids are not open twice.
  kytyp::CloseAllDocuments();
  std::vector<std::u16string> problems;
  const kyrWorkID document = kytyp::ImportDocument(image, &problems);
  EXPECT_TRUE(problems.empty());
  IKyObject* back = nullptr;
  ASSERT_EQ(gpKyObjManager->getObject(&back, stored), S_OK);
  kytyp::TableImage after;
  ASSERT_TRUE(kytyp::GetTableImage(back, &after));
  // The dumps compare the state as one text. The checks after it name single values, so they would
  // also catch something missing from both dumps.
  EXPECT_EQ(kytyp::DumpTable(after), kytyp::DumpTable(before));
  EXPECT_EQ(after.grid.widths, before.grid.widths);
  EXPECT_EQ(after.grid.cells[3][2].text, u"{20{\\d +0.1|-0.2}}");
  EXPECT_EQ(after.grid.cells[0][0].textMetric, 3012);
  EXPECT_EQ(after.grid.cells[0][1].format, 7);
  EXPECT_TRUE(after.grid.cells[1][1].border[3]);
  EXPECT_EQ(after.grid.cells[1][1].borderB[3], 21);
  EXPECT_EQ(after.grid.merges.size(), 1u);
  EXPECT_EQ(after.position.x, 390.0);
  back->Release();
  kytyp::CloseDocument(document);

  // Bad stored states.
  const std::vector<BYTE> good = image.entities[0].stream;
  // Nothing at all, the first half, and everything but the last byte.
  std::vector<std::vector<BYTE>> bad = {
      {}, std::vector<BYTE>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))};
  bad.push_back(std::vector<BYTE>(good.begin(), good.end() - 1));
  for (const auto& bytes : bad) {
    // Each round starts from the whole image and swaps only the table's bytes, so the refusal can
    // come from nothing else.
    kytyp::DocumentImage broken = image;
    broken.entities[0].stream = bytes;
    std::vector<std::u16string> refused;
    const kyrWorkID opened = kytyp::ImportDocument(broken, &refused);
    // The document still opens, with exactly one problem reported, and the table is absent from
    // it.
    EXPECT_EQ(refused.size(), 1u) << bytes.size();
    IKyObject* none = nullptr;
    EXPECT_NE(gpKyObjManager->getObject(&none, stored), S_OK);
    if (none)
      none->Release();
    // Closed so that the next round can import the same document again.
    kytyp::CloseDocument(opened);
  }
}

TEST_F(HostTableTest, TextStylesMeasureByTheOneMetric) {
  IKyTextStyle* style = nullptr;
  EXPECT_EQ(gpKyStyleManager->getTextStyle(u"Nope", &style), E_FAIL);
  ASSERT_EQ(gpKyStyleManager->getTextStyle(u"GOST 2.304 type A", &style), S_OK);
  style->setHeight(5);
  EXPECT_DOUBLE_EQ(style->getWidthFactor(), 0.8);
  // A count of -1 measures the whole text: 4 characters of 0.6 * 5 * 0.8 = 2.4 each make 9.6. A
  // count of 2 measures only the first two, 4.8.
  EXPECT_DOUBLE_EQ(style->getTextWidth(u"abcd", -1), 4 * 0.6 * 5 * 0.8);
  EXPECT_DOUBLE_EQ(style->getTextWidth(u"abcd", 2), 2 * 0.6 * 5 * 0.8);
  style->Release();
  KyrStringW name;
  gpKyStyleManager->selectTextStyle(&name, 0);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(name)), u"Standard");
  EXPECT_DOUBLE_EQ(gpKyStyleManager->getTextHeight(1), 2.5);
  kyrText text;
  text.SetStringIfChanged(KyrStringW(u"abc"));
  text.SetDoubleIfChanged(2);
  text.setWidthFactor(1.5);
  kyrBoundBlock block;
  // The block is worked out from the values set so far, so text, height and factor come first.
  // Three characters of 0.6 * 2 * 1.5 = 1.8 each make it 5.4 wide.
  ASSERT_TRUE(text.Prepare(block));
  EXPECT_DOUBLE_EQ(block.getMaxPoint().x - block.getMinPoint().x, 3 * 0.6 * 2 * 1.5);
}

} // namespace table_test
