// The routing command's part descriptions and tube types against the stand-in host
// database: elements with tables of sizes and template parameter sets, the command's and the
// process-wide caches, the fits test, the tube values in and out of the pipeline settings, the
// reference pipe and the touch test.
#include "DuctoraModule.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_NUMBER;
  image.number = value;
  return image;
}

kytyp::ParamImage Txt(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_TEXT;
  image.text = text;
  return image;
}

// The three texts of a straight tube.
std::vector<kytyp::ParamImage> StraightTube(std::vector<kytyp::ParamImage> more = {}) {
  // These texts are what FindTubeType goes by: a part whose subtype is Bent is refused in the tube
  // type test. Parameters passed in are appended after them.
  std::vector<kytyp::ParamImage> params = {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"),
                                           Txt(u"strTheSubType", u"Round")};
  params.insert(params.end(), more.begin(), more.end());
  return params;
}

DbId Key(ULONGLONG bits) { return kytyp::DbIdFromBits(bits); }

// Copies into a standard vector, so that a whole list can be compared with one EXPECT_EQ.
std::vector<double> Values(const KyrArray<double, double>& list) {
  return std::vector<double>(list.GetData(), list.GetData() + list.GetSize());
}

// Counts the host calls of that name since the last count.
int Calls(const char* name) {
  // Taking the calls empties the log, so a call with an empty name just discards what was logged
  // so far.
  int n = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    n += call.call == name;
  return n;
}

// Besides the host and the command, each test gets its own two process-wide caches. Nothing cached
// by one test can therefore answer a lookup in another, and the cache sizes checked below start
// from zero.
class PartDescriptions : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    // Element files its elements in this folder, so the folder has to exist first. A test that
    // resets the host must add it again.
    ASSERT_TRUE(kytyp::AddDbFolder(u"Parts", u"Parts", 0));
    gPartInfoCache = new PartInfoCache;
    gTubeTypeCache = new TubeTypeCache;
    command = std::make_unique<kyrCmdPiping>();
  }
  void TearDown() override {
    // The command goes before the caches, since its lookups use them.
    command.reset();
    delete gPartInfoCache;
    gPartInfoCache = nullptr;
    delete gTubeTypeCache;
    gTubeTypeCache = nullptr;
  }

  // An element of the database with a table of sizes (named columns, rows of numbers) and a
  // template parameter set.
  void Element(ULONGLONG id, const std::vector<std::u16string>& columns, const std::vector<std::vector<double>>& rows,
               const std::vector<kytyp::ParamImage>& params, ULONGLONG stamp = 1) {
    // The stamp marks the state of the element. The caches compare it to decide whether a
    // description still holds.
    kytyp::DbElementImage element;
    element.id = id;
    element.folder = u"Parts";
    element.name = u"Element";
    element.stamp = stamp;
    ASSERT_TRUE(kytyp::AddDbElement(element));
    // No columns means no table at all, while columns without rows give an empty table. The tests
    // tell the two apart: the first is no description, the second can still be a single tube.
    if (!columns.empty()) {
      ASSERT_TRUE(kytyp::AddDbTable(id, static_cast<int>(columns.size())));
      ASSERT_TRUE(kytyp::SetDbTableColumns(id, columns));
      for (const auto& row : rows) {
        std::vector<kytyp::DbCell> cells;
        for (double v : row) {
          kytyp::DbCell cell;
          cell.number = v;
          cells.push_back(cell);
        }
        ASSERT_TRUE(kytyp::AddDbTableRow(id, cells));
      }
    }
    // The template parameters hang on the same key as the table, so one id leads to both.
    kytyp::AddBrowserNode(u"Element", Key(id), params);
  }
  PipelineSettings& Settings() { return TestFields(command).m_routeManager.GetPipelineSettings(); }
  // The pipeline type's defaults with a category of that kind holding the keys.
  void Pipeline(int type, double diameter) {
    // The defaults are filled in first, because they would overwrite the diameter.
    FillJointDefaults(type, Settings());
    Settings().m_dDiameter = diameter;
  }
  // Adds a category whose entries are pairs of id and state. The returned reference points into
  // the settings' array, so it holds only until that array changes. Tests that add several
  // categories go through Settings().m_categories instead.
  FittingCategory& Category(int kind, const std::vector<std::pair<ULONGLONG, int>>& entries) {
    FittingCategory category;
    category.m_nId = kind;
    for (const auto& [id, state] : entries) {
      FittingEntry entry;
      entry.m_idReference = Key(id);
      entry.m_nState = state;
      category.m_entries.Add(entry);
    }
    Settings().m_categories.Add(category);
    return Settings().m_categories[Settings().m_categories.GetSize() - 1];
  }
  std::vector<int> States(const FittingCategory& category) {
    std::vector<int> states;
    for (int i = 0; i < category.m_entries.GetSize(); ++i)
      states.push_back(category.m_entries[i].m_nState);
    return states;
  }
  // Returns a copy. MakePartInfo run on it changes the flag in the copy, so a test that wants to
  // change the command's own description must go through m_partInfos.m_items.
  PartInfo Info(int index) {
    PartInfo info;
    EXPECT_TRUE(TestFields(command).m_partInfos.GetAt(index, info));
    return info;
  }
  // Also a copy. A key that is not cached fails the EXPECT.
  TubeTypeInfo Tube(const DbId& key) {
    TubeTypeInfo info;
    EXPECT_TRUE(TestFields(command).m_tubeTypes.GetAt(TestFields(command).m_tubeTypes.IndexOf(key), info));
    return info;
  }
  // The objects of the active document.
  static int ObjectCount() {
    // Counts by exporting the document. Taken before and after a call, the number shows whether
    // the call left a template part behind.
    kytyp::DocumentImage image;
    EXPECT_TRUE(kytyp::ExportDocument(*kytyp::ActiveDocument(), image));
    return static_cast<int>(image.entities.size());
  }

  std::unique_ptr<kyrCmdPiping> command;
};

// ---- Fitting descriptions ----

TEST_F(PartDescriptions, ABendsAnglesAreItsUgColumnEachOnceOrAnyAngle) {
  // For kind 26 the Ug column gives the angles: rows 45, 90 and 90 become {45, 90}. Without that
  // column, a Ug parameter on the template gives 360, which stands for any angle. With neither,
  // the list stays empty.
  Pipeline(4, 57);
  Element(0x100, {u"Ug"}, {{45}, {90}, {90}}, {Num(u"rdE1", 57), Num(u"rdE2", 57)});
  Element(0x101, {u"x"}, {{1}}, {Num(u"Ug", 90)});
  Element(0x102, {u"x"}, {{1}}, {});
  const struct {
    ULONGLONG id;
    std::vector<double> angles;
  } cases[] = {{0x100, {45, 90}}, {0x101, {360}}, {0x102, {}}};
  for (const auto& c : cases) {
    const int at = command->FindPartInfo(Key(c.id), 26, false);
    ASSERT_GE(at, 0) << c.id;
    EXPECT_EQ(Values(Info(at).m_angles), c.angles) << c.id;
  }
  // Another kind reads no angles from the same table.
  Element(0x103, {u"Ug"}, {{30}}, {});
  EXPECT_EQ(Info(command->FindPartInfo(Key(0x103), 7, false)).m_angles.GetSize(), 0);
}

TEST_F(PartDescriptions, AnElementWithoutItsTableOfSizesOrTemplateIsNoDescription) {
  Pipeline(1, 10);
  // The template is complete here, so the missing table alone must be enough to refuse the
  // element.
  Element(0x110, {}, {}, {Num(u"Dtr", 10)}); // no table of sizes
  EXPECT_EQ(command->FindPartInfo(Key(0x110), 7, true), -1);
  EXPECT_EQ(command->FindPartInfo(Key(0x999), 7, true), -1) << "no such element";
  Element(0x111, {u"x"}, {{1}}, {Num(u"Dtr", 10)});
  // The table and the template exist this time, but adding the template part to the document
  // fails.
  kytyp::FailCall("IKyObjManager::addObject", 1, E_FAIL);
  EXPECT_EQ(command->FindPartInfo(Key(0x111), 7, true), -1) << "the template part cannot be made";
  // None of the three failures may leave an entry, neither in the command's list nor in the
  // process-wide cache.
  EXPECT_EQ(TestFields(command).m_partInfos.GetSize(), 0);
  EXPECT_EQ(gPartInfoCache->GetSize(), 0);
}

// The fits test writes the pipeline's outer diameter and reads back what the part made of it:
// a catalogue part that only comes in 12 mm goes back to 12.
TEST_F(PartDescriptions, TheFitsTestKeepsWhatThePartMakesOfThePipelineSize) {
  Pipeline(1, 10);
  // The command writes 10, then partAnswer replaces what the part's script would change. An empty
  // answer lets the 10 stand, so the nipple fits; an answer of 12 undoes it. For the angle, one
  // port that keeps 10 is enough: with rDnE1 back at 12 and rDnE2 still 10 it fits, with both at
  // 12 it does not. A tube fits whatever it answers, and so does a part without a diameter
  // parameter.
  const struct {
    const char* name;
    int kind;
    std::vector<kytyp::ParamImage> params;
    std::vector<kytyp::ParamImage> partAnswer; // what the part's script leaves
    bool fits;
  } cases[] = {
      {"tube", 1, {}, {Num(u"rDn", 12)}, true},
      {"nipple 10", 7, {Num(u"Dtr", 12)}, {}, true},
      {"nipple only 12", 7, {Num(u"Dtr", 12)}, {Num(u"Dtr", 12)}, false},
      {"no diameter parameter", 7, {Num(u"x", 1)}, {}, true},
      {"angle, one port of 10", 4, {Num(u"rDnE1", 12), Num(u"rDnE2", 12)}, {Num(u"rDnE1", 12)}, true},
      {"angle, only 12", 4, {Num(u"rDnE1", 12), Num(u"rDnE2", 12)}, {Num(u"rDnE1", 12), Num(u"rDnE2", 12)}, false},
  };
  ULONGLONG id = 0x200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The id goes up with each case. The command and the caches outlive the host reset below, and
    // a repeated id could find the description of an earlier case.
    Element(++id, {u"x"}, {{1}}, c.params);
    const int at = command->FindPartInfo(Key(id), c.kind, false);
    ASSERT_GE(at, 0);
    PartInfo info = Info(at);
    // Queued after FindPartInfo, because making the template part can itself raise this event and
    // use the answer up.
    kytyp::QueueScriptEventAnswer(u"OnChangeParameters", c.partAnswer);
    EXPECT_EQ(command->MakePartInfo(info), c.fits);
    // The result is returned and also kept in m_bFlag, which FindPartsOfKind later reads.
    EXPECT_EQ(info.m_bFlag, c.fits ? 1 : 0);
    kytyp::ResetHost(); // drops an answer no write took
    // The reset also removed the document and the folder, which the next Element call needs.
    kytyp::NewDocument(u"Model");
    ASSERT_TRUE(kytyp::AddDbFolder(u"Parts", u"Parts", 0));
  }
}

TEST_F(PartDescriptions, AWeldJointPortFitsByItsWallRing) {
  // With diameter 57 and wall 3 the pipeline's ring runs from 51 to 57. A port of 60 with wall 3
  // covers 54 to 60 and overlaps it; one of 40 with wall 2 covers 36 to 40 and does not.
  Pipeline(4, 57);
  Settings().m_dWall = 3;
  const struct {
    double size, wall;
    bool fits;
  } cases[] = {{60, 3, true}, {40, 2, false}};
  ULONGLONG id = 0x240;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Element(++id, {u"x"}, {{1}}, {Num(u"rdE1", c.size), Num(u"rS1", c.wall)});
    PartInfo info = Info(command->FindPartInfo(Key(id), 4, false));
    // The answer puts the port back to its own size, so the diameter written by the command cannot
    // make it fit and the ring comparison has to decide.
    kytyp::QueueScriptEventAnswer(u"OnChangeParameters", {Num(u"rdE1", c.size)});
    EXPECT_EQ(command->MakePartInfo(info), c.fits);
  }
}

TEST_F(PartDescriptions, ACategoryEndsWithOneChosenEntryThatFits) {
  Pipeline(1, 10);
  Element(0x301, {u"x"}, {{1}}, {Num(u"Dtr", 10)});
  Element(0x302, {u"x"}, {{1}}, {Num(u"Dtr", 10)});
  Element(0x303, {u"x"}, {{1}}, {Num(u"Dtr", 10)});
  for (ULONGLONG id : {0x301, 0x302, 0x303})
    ASSERT_GE(command->FindPartInfo(Key(id), 7, true), 0);
  // 0x304 has no description: its state stays.
  const struct {
    const char* name;
    std::vector<std::pair<ULONGLONG, int>> entries;
    std::vector<ULONGLONG> unfit;
    std::vector<int> states;
    bool result;
  } cases[] = {
      {"two chosen: the first stays", {{0x301, 1}, {0x302, 1}}, {}, {1, 0}, true},
      {"chosen no longer fits", {{0x301, 1}, {0x302, 0}, {0x303, 2}}, {0x301}, {4, 1, 2}, true},
      {"unfit again fits: the candidate", {{0x301, 4}, {0x302, 0}}, {}, {1, 0}, true},
      {"none fits", {{0x301, 1}, {0x302, 0}}, {0x301, 0x302}, {4, 4}, false},
      {"no description keeps its state", {{0x304, 2}, {0x302, 0}}, {}, {2, 1}, true},
      {"empty", {}, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags are set by hand in the command's own list, so the cases need no fits test. All go
    // back to 1 first, because the previous case may have cleared some.
    for (int i = 0; i < TestFields(command).m_partInfos.m_items.GetSize(); ++i) {
      PartInfo& info = TestFields(command).m_partInfos.m_items[i];
      info.m_bFlag = 1;
      for (ULONGLONG id : c.unfit)
        if (info.m_key == Key(id))
          info.m_bFlag = 0;
    }
    // Each case starts without categories, so Category returns the one just added.
    Settings().m_categories.RemoveAll();
    FittingCategory& category = Category(7, c.entries);
    EXPECT_EQ(command->FindPartsOfKind(category), c.result);
    EXPECT_EQ(States(category), c.states);
  }
  // The tube category and kinds the options forbid are left as they are.
  Settings().m_categories.RemoveAll();
  FittingCategory& tubes = Category(1, {{0x301, 1}, {0x302, 1}});
  // Two chosen entries would be cut to one in a nipple category, as the first case shows. Here
  // both must stay.
  EXPECT_TRUE(command->FindPartsOfKind(tubes));
  EXPECT_EQ(States(tubes), (std::vector<int>{1, 1}));
}

TEST_F(PartDescriptions, LoadCategoryPartsCountsJointEndCategoriesWithoutAFittingEntry) {
  Pipeline(1, 10);                                  // joint ends 7 and 8
  Element(0x401, {u"x"}, {{1}}, {Num(u"Dtr", 12)}); // a nipple of 12 only
  Element(0x402, {u"x"}, {{1}}, {Num(u"Dtr", 12)}); // a sleeve nut of 12 only
  Element(0x403, {u"x"}, {{1}}, {Num(u"Dtr", 12)}); // an angle of kind 4: no joint end
  Category(7, {{0x401, 1}});
  Category(8, {{0x402, 0}});
  Category(4, {{0x403, 1}});
  // The result is the number of descriptions read, one for each entry of the three categories.
  EXPECT_EQ(command->ReloadPartInfos(), 3);
  // Every part keeps 12 whatever is written.
  for (int i = 0; i < 3; ++i)
    kytyp::QueueScriptEventAnswer(u"OnChangeParameters", {Num(u"Dtr", 12)});
  // Both joint-end categories are left without a fitting entry, since the pipeline is 10 and the
  // parts stay at 12. The angle category does not add to the count.
  EXPECT_EQ(command->LoadCategoryParts(true), 2) << "7 and 8; kind 4 is no joint end";
  // The recheck also updates the entry states: the chosen nipple went from 1 to 4.
  EXPECT_EQ(States(Settings().m_categories[0]), (std::vector<int>{4}));
  // Without the recheck the flags stay: the same count.
  EXPECT_EQ(command->LoadCategoryParts(false), 2);
}

// ---- The process-wide cache ----

TEST_F(PartDescriptions, ADescriptionIsReusedUntilItsElementsStampChanges) {
  Pipeline(1, 10);
  // The element starts with stamp 7, which the description remembers in m_ullHandle.
  Element(0x501, {u"x"}, {{1}}, {Num(u"Dtr", 10)}, 7);
  ASSERT_EQ(command->FindPartInfo(Key(0x501), 7, false), 0);
  EXPECT_EQ(command->FindPartInfo(Key(0x501), 7, false), 0) << "the command's own";
  const int objects = ObjectCount();
  // Empties the call log, so that the takeData count below covers the second command alone.
  Calls("");

  // A new command finds it process-wide: no template is made anew.
  command = std::make_unique<kyrCmdPiping>();
  ASSERT_EQ(command->FindPartInfo(Key(0x501), 7, false), 0);
  EXPECT_EQ(Calls("IKyPartObject::takeData"), 0);
  EXPECT_EQ(ObjectCount(), objects) << "the template part is back in the document";
  // Holding this reference keeps the old template part alive. Its address cannot be reused, so the
  // pointer comparison below really tells two parts apart.
  const MObjPtr<IKyObject> first = Info(0).m_pPart;

  // The element changed: read again.
  ASSERT_TRUE(kytyp::SetDbElementStamp(0x501, 8));
  command = std::make_unique<kyrCmdPiping>();
  ASSERT_EQ(command->FindPartInfo(Key(0x501), 7, false), 0);
  EXPECT_EQ(Calls("IKyPartObject::takeData"), 1);
  EXPECT_EQ(Info(0).m_ullHandle, 8u);
  EXPECT_NE(Info(0).m_pPart.GetInterfacePtr(), first.GetInterfacePtr());
  // Stamps 7 and 8 belong to the same key, so the new description takes the old one's place and
  // the size stays 1.
  EXPECT_EQ(gPartInfoCache->GetSize(), 1) << "the stale entry was dropped";
}

// ---- Tube types ----

TEST_F(PartDescriptions, OnlyAStraightTubeWithWallAndDiameterColumnsIsATubeType) {
  Pipeline(1, 57);
  // A table needs a column s and a diameter column, either Dn or B. A table without rows is
  // accepted as a single tube if the template itself carries both B and s. The texts are checked
  // too: the Bent case has a good table and is still refused.
  const struct {
    const char* name;
    std::vector<std::u16string> columns;
    std::vector<std::vector<double>> rows;
    std::vector<kytyp::ParamImage> params;
    bool found;
  } cases[] = {
      {"Dn and s", {u"Dn", u"s"}, {{57, 3}}, StraightTube(), true},
      {"B and s", {u"B", u"s"}, {{57, 3}}, StraightTube(), true},
      {"no s", {u"Dn", u"line"}, {{57, 1}}, StraightTube(), false},
      {"no diameter", {u"s"}, {{3}}, StraightTube(), false},
      {"not straight", {u"Dn", u"s"}, {{57, 3}}, {Txt(u"strTheType", u"Tube"), Txt(u"strTheSubType", u"Bent")}, false},
      {"single tube", {u"x"}, {}, StraightTube({Num(u"B", 57), Num(u"s", 3)}), true},
      {"single tube without s", {u"x"}, {}, StraightTube({Num(u"B", 57)}), false},
  };
  ULONGLONG id = 0x600;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Element(++id, c.columns, c.rows, c.params);
    // Counted after Element and before the lookup, so the difference comes from FindTubeType
    // alone.
    const int objects = ObjectCount();
    const int at = command->FindTubeType(Key(id));
    EXPECT_EQ(at >= 0, c.found);
    // A refused tube must not reach the process-wide cache either.
    EXPECT_EQ(gTubeTypeCache->IndexOf(Key(id)) >= 0, c.found);
    EXPECT_EQ(ObjectCount(), objects + (c.found ? 1 : 0)) << "a refused tube leaves no template part";
  }
}

TEST_F(PartDescriptions, TubeListsAreEachValueOnceAscending) {
  Pipeline(1, 57);
  // The lists come from these rows. Dn 57 has the walls 3, 3.5, 3 and 4, which gives {3, 3.5, 4}.
  // The diameters and passages are collected from all the rows, so 60 and 54 appear although the
  // pipeline is 57.
  Element(0x701, {u"Dn", u"s", u"line", u"Passage"},
          {{57, 3, 1, 50}, {57, 3.5, 2, 50}, {57, 3, 2, 51}, {57, 4, 1, 50}, {60, 3, 1, 54}}, StraightTube());
  ASSERT_GE(command->FindTubeType(Key(0x701)), 0);
  KyrArray<double, double> values;
  ASSERT_TRUE(command->GetTubeWalls(Key(0x701), values));
  EXPECT_EQ(Values(values), (std::vector<double>{3, 3.5, 4}));
  ASSERT_TRUE(command->GetTubeDiameters(Key(0x701), values));
  EXPECT_EQ(Values(values), (std::vector<double>{57, 60}));
  ASSERT_TRUE(command->GetTubePassages(Key(0x701), values));
  EXPECT_EQ(Values(values), (std::vector<double>{50, 51, 54}));
  // Walls are looked up for the pipeline's current diameter. Without a matching row the result is
  // false.
  Settings().m_dDiameter = 58;
  EXPECT_FALSE(command->GetTubeWalls(Key(0x701), values)) << "no row of 58";
  EXPECT_FALSE(command->GetTubeWalls(Key(0x999), values)) << "not cached";

  // Type 9 picks the rows by passage and series.
  Settings().m_nPipelineType = 9;
  Settings().m_referencePipe.m_dPassage = 50;
  // The series is compared with the column line. Passage 50 and series 2 leave the row with wall
  // 3.5, since the other row of series 2 has passage 51.
  Settings().m_nSeries = 2;
  ASSERT_TRUE(command->GetTubeWalls(Key(0x701), values));
  EXPECT_EQ(Values(values), (std::vector<double>{3.5}));
  // Series 1 at passage 50 has two rows, with walls 3 and 4. The row of Dn 60 is also series 1,
  // but its passage is 54.
  Settings().m_nSeries = 1;
  ASSERT_TRUE(command->GetTubeWalls(Key(0x701), values));
  EXPECT_EQ(Values(values), (std::vector<double>{3, 4}));
}

TEST_F(PartDescriptions, TheOuterDiameterOfANominalSize) {
  // The type-1 template works out "D" from "Dn" (its script, answered here as its table
  // would: Dn 50 is D 57).
  kytyp::AddBrowserNode(u"OD 1", Key(kDiameterTemplate1Id), {Num(u"Dn", 0), Num(u"D", 0)});
  // This template has rDn but no D, so there is nothing to read the outer diameter from.
  kytyp::AddBrowserNode(u"OD 3", Key(kDiameterTemplate3Id), {Num(u"rDn", 0)});
  kytyp::QueueScriptEventAnswer(u"OnChangeParameters", {}); // the template's creation
  // The second answer is for the write of Dn. The order matters: answers are taken in turn, and
  // the empty one above is used up when the template part is made.
  kytyp::QueueScriptEventAnswer(u"OnChangeParameters", {Num(u"D", 57)});
  EXPECT_DOUBLE_EQ(command->GetTubeDiameter(1, 50), 57);
  EXPECT_DOUBLE_EQ(command->GetTubeDiameter(2, 50), 51) << "no template: d + 1";
  EXPECT_DOUBLE_EQ(command->GetTubeDiameter(3, 50), 51) << "a template without D: d + 1";
  // The same fallback as for type 2, here 20 + 1.
  EXPECT_DOUBLE_EQ(command->GetTubeDiameter(9, 20), 21);
}

TEST_F(PartDescriptions, ATubeTypesValuesGoIntoThePipelineSettings) {
  // Every case starts from the limits 1250 and 100, making 3 and series 3. Lmax can only lower the
  // maximum: 1200 is taken, 2000 is not, and 0.5 is ignored. l_min can only raise the minimum, so
  // 150 is taken and 50 is not. A Tube_Type of 6 falls back to 1 and a Tube_Series of 7 to 2,
  // while 5 and 4 are taken as they are.
  const struct {
    const char* name;
    std::vector<kytyp::ParamImage> params;
    double maxLength, minLength;
    int making, series;
  } cases[] = {
      {"Lmax 0.5 keeps", {Num(u"Lmax", 0.5)}, 1250, 100, 3, 3},
      {"Lmax 1200 lowers", {Num(u"Lmax", 1200)}, 1200, 100, 3, 3},
      {"Lmax 2000 keeps", {Num(u"Lmax", 2000)}, 1250, 100, 3, 3},
      {"l_min 150 raises", {Num(u"l_min", 150)}, 1250, 150, 3, 3},
      {"l_min 50 keeps", {Num(u"l_min", 50)}, 1250, 100, 3, 3},
      {"Tube_Type 6 is 1", {Num(u"Tube_Type", 6)}, 1250, 100, 1, 3},
      {"Tube_Type 5", {Num(u"Tube_Type", 5)}, 1250, 100, 5, 3},
      {"Tube_Series 7 is 2", {Num(u"Tube_Series", 7)}, 1250, 100, 3, 2},
      {"Tube_Series 4", {Num(u"Tube_Series", 4)}, 1250, 100, 3, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings are shared by all the cases and each case changes them, so every start value is
    // set again.
    Pipeline(1, 10);
    Settings().m_dMaxPipeLength = 1250;
    Settings().m_dMinPipeLength = 100;
    Settings().m_nMaking = 3;
    Settings().m_nSeries = 3;
    TubeTypeInfo tube;
    tube.m_params.Add(EntityParam());
    tube.m_params.RemoveAll();
    for (const auto& image : c.params) {
      EntityParam p;
      p.SetName(image.name.c_str());
      p.SetDouble(image.number);
      tube.m_params.Add(p);
    }
    // B and s are present in every case. They become the diameter and the wall, so the call has
    // something to take even when the tested value is refused.
    EntityParam b, s;
    b.SetName(u"B"), b.SetDouble(57), s.SetName(u"s"), s.SetDouble(3);
    tube.m_params.Add(b), tube.m_params.Add(s);
    ASSERT_TRUE(command->GetTubeThreadData(tube));
    EXPECT_EQ(Settings().m_dMaxPipeLength, c.maxLength);
    EXPECT_EQ(Settings().m_dMinPipeLength, c.minLength);
    EXPECT_EQ(Settings().m_nMaking, c.making);
    EXPECT_EQ(Settings().m_nSeries, c.series);
    EXPECT_EQ(Settings().m_dDiameter, 57);
    EXPECT_EQ(Settings().m_dWall, 3);
  }
  // Nothing to take: nothing changes.
  Settings().m_dDiameter = 10;
  // A tube without parameters gives false, and the diameter set just before must survive.
  EXPECT_FALSE(command->GetTubeThreadData(TubeTypeInfo()));
  EXPECT_EQ(Settings().m_dDiameter, 10);
}

TEST_F(PartDescriptions, ACylinderThreadTubeBringsItsThreadAndPassage) {
  Pipeline(9, 20);
  TubeTypeInfo tube;
  // The value of d becomes the first thread value, and l2 fills both the second and the third,
  // giving {33.249, 15, 15}. Rezb is text and goes into m_strText.
  for (const auto& [name, value] : std::vector<std::pair<const char16_t*, double>>{
           {u"B", 26.8}, {u"s", 2.8}, {u"d", 33.249}, {u"l2", 15}, {u"Passage", 20}}) {
    EntityParam p;
    p.SetName(name);
    p.SetDouble(value);
    tube.m_params.Add(p);
  }
  EntityParam thread;
  thread.SetName(u"Rezb");
  thread.SetText(u"G 1");
  tube.m_params.Add(thread);
  ASSERT_TRUE(command->GetTubeThreadData(tube));
  const ReferencePipeInfo& pipe = Settings().m_referencePipe;
  EXPECT_EQ(pipe.m_strText, KyrStringW(u"G 1"));
  EXPECT_EQ(Values(pipe.m_values), (std::vector<double>{33.249, 15, 15}));
  EXPECT_EQ(pipe.m_dPassage, 20);
  // Another type empties them.
  Settings().m_nPipelineType = 1;
  // The same tube again with only the type changed. The thread data is cleared even though the
  // tube still carries it, and the value list keeps three entries, all zero.
  ASSERT_TRUE(command->GetTubeThreadData(tube));
  EXPECT_EQ(Settings().m_referencePipe.m_strText.GetLength(), 0);
  EXPECT_EQ(Values(Settings().m_referencePipe.m_values), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(Settings().m_referencePipe.m_dPassage, 0);
}

TEST_F(PartDescriptions, TheLengthLimitsGoIntoTheTubeTypesTemplate) {
  Pipeline(1, 57);
  // These settings must be in place before FindTubeType, which is the call that writes them into
  // the template.
  Settings().m_dWall = 3;
  Settings().m_dMaxPipeLength = 6000;
  Settings().m_dMinPipeLength = 80;
  Settings().m_nMaking = 2;
  Settings().m_nSeries = 1;
  // The template starts with zeros, so any value found below was put there by the command. This is
  // the opposite direction to GetTubeThreadData, which takes values from the tube into the
  // settings.
  Element(0x801, {u"Dn", u"s"}, {{57, 3}},
          StraightTube({Num(u"B", 0), Num(u"s", 0), Num(u"Lmax", 0), Num(u"l_min", 0), Num(u"Tube_Type", 0),
                        Num(u"Tube_Series", 0)}));
  ASSERT_GE(command->FindTubeType(Key(0x801)), 0);
  const TubeTypeInfo tube = Tube(Key(0x801));
  EntityParamArray params;
  // Read from the template part itself, not from the copied m_params.
  ASSERT_EQ(PipePartPtr(static_cast<IKyObject*>(tube.m_pPart))->getParameters(params, 0), S_OK);
  for (const auto& [name, value] : std::vector<std::pair<const char16_t*, double>>{
           {u"B", 57}, {u"s", 3}, {u"Lmax", 6000}, {u"l_min", 80}, {u"Tube_Type", 2}, {u"Tube_Series", 1}}) {
    EntityParam p;
    ASSERT_TRUE(params.Lookup(name, p)) << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_EQ(p.m_dValue, value);
  }
  TubeTypeInfo none;
  // An empty description has no template part to write to, so the call reports false.
  EXPECT_FALSE(command->GetTubeLengthLimits(none));
}

TEST_F(PartDescriptions, TheChosenTubeReferenceIsTheFirstChosenTubeEntry) {
  Pipeline(1, 10);
  DbId key;
  // Without any category the result is a default key.
  EXPECT_EQ(command->FindCategoryFittings(key), DbId());
  Category(1, {{0x11, 0}, {0x12, 1}, {0x13, 1}});
  // The first entry has state 0 and is passed over. Of the two chosen ones the earlier wins, and
  // the key comes back both as the result and through the argument.
  EXPECT_EQ(command->FindCategoryFittings(key), Key(0x12));
  EXPECT_EQ(key, Key(0x12));
}

// ---- Reference pipes ----

TEST_F(PartDescriptions, AReferencePipeCarriesTheTubeTypesDataAndItsReadBack) {
  Pipeline(1, 57);
  Settings().m_dWall = 3;
  Settings().m_nMaking = 2;
  Element(0x901, {u"Dn", u"s"}, {{57, 3}}, StraightTube({Num(u"B", 57), Num(u"s", 3), Num(u"Passage", 50)}));
  // The chosen tube entry names the tube type whose data the reference pipe will carry.
  Category(1, {{0x901, 1}});
  PipePartPtr part;
  EXPECT_FALSE(command->SetReferencePipeParameters(KyGePoint3d(0, 0, 0), KyGeVector3d(1, 0, 0), part))
      << "no straight tube template";
  kytyp::AddBrowserNode(u"Straight tube", Key(kStraightTubeTemplateId), {Num(u"Tube_Series", 1)});
  // The template exists now, but the call does not load the tube type by itself: FindTubeType must
  // have run for the chosen key.
  EXPECT_FALSE(command->SetReferencePipeParameters(KyGePoint3d(0, 0, 0), KyGeVector3d(1, 0, 0), part))
      << "the tube type is not cached";
  ASSERT_GE(command->FindTubeType(Key(0x901)), 0);
  ASSERT_TRUE(command->SetReferencePipeParameters(KyGePoint3d(5, 6, 7), KyGeVector3d(0, 1, 0), part));
  KyGePoint3d origin;
  KyGeVector3d x, y;
  ASSERT_EQ(part->getPlacement(origin, x, y), S_OK);
  EXPECT_EQ(origin, KyGePoint3d(5, 6, 7));
  // The given direction becomes the x axis. The y axis is not fixed by the caller, so the test
  // asks only that it is perpendicular.
  EXPECT_TRUE(x.isEqualTo(KyGeVector3d(0, 1, 0)));
  EXPECT_TRUE(x.isPerpendicularTo(y));
  EntityParamArray params;
  ASSERT_EQ(part->getParameters(params, 0), S_OK);
  EntityParam p;
  ASSERT_TRUE(params.Lookup(u"uidReferencePipe", p));
  // The part keeps the key as a double parameter, and DbId converts it back without loss. AsDouble
  // below does the reverse.
  EXPECT_EQ(DbId(p.m_dValue), Key(0x901));
  const struct {
    const char16_t* name;
    double value;
  } numbers[] = {{u"PipelineType", 1}, {u"Tube_Type", 2}, {u"Dn", 57}, {u"s", 3}, {u"D", 58}, {u"Passage", 50}};
  for (const auto& n : numbers) {
    ASSERT_TRUE(params.Lookup(n.name, p));
    EXPECT_EQ(p.m_dValue, n.value);
  }
  // The tube type's strTheSubType arrives under this other name.
  ASSERT_TRUE(params.Lookup(u"sRefPipeSubType", p));
  EXPECT_EQ(p.m_strText, KyrStringW(u"Round"));

  // Read back: the name, and the template made for it is gone again.
  const int objects = ObjectCount();
  KyrStringW name;
  // The name is not stored as such: it is read from a template part made from the stored key. That
  // is why the object count is compared afterwards.
  EXPECT_EQ(command->ReadReferencePipe(name, part), KyrStringW(u"Tube"));
  EXPECT_EQ(name, KyrStringW(u"Tube"));
  EXPECT_EQ(ObjectCount(), objects) << "no template part left behind";
  // A tube without all its reference values, or none, has no name.
  const kyrWorkID bare =
      kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {Num(u"uidReferencePipe", Key(0x901).AsDouble())});
  MObjPtr<IKyObject> bareObject;
  ASSERT_EQ(gpKyObjManager->getObject(bareObject, bare), S_OK);
  EXPECT_EQ(command->ReadReferencePipe(name, PipePartPtr(static_cast<IKyObject*>(bareObject))).GetLength(), 0);
  EXPECT_EQ(command->ReadReferencePipe(name, nullptr).GetLength(), 0);
}

// ---- The touch test ----

TEST_F(PartDescriptions, TheTouchTestReadsWhatTheTouchedObjectTellsTheTester) {
  kytyp::AddBrowserNode(u"Straight tube", Key(kStraightTubeTemplateId), {});
  const kyrWorkID other = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  // Builds what the touched object writes into the tester. The checks below read the answer by
  // position, so type, size and wall must stay in this order.
  const auto touch = [](int type, double size, double wall) {
    return std::vector<kytyp::ParamImage>{Num(u"typePipelineTouch", type), Num(u"rDnTouch", size),
                                          Num(u"rWtTouch", wall), Num(u"rTouchIOItem", 2)};
  };
  // State 5 touches for the start, mode 7 for the target, and a target must also match the route.
  // Types 5 and 6 match each other when the sizes agree, as do 8 and 5. Other differing types do
  // not, as 1 against 4 shows. A start touch has no such test: type 4 of 57 is accepted on a type
  // 1 route of 10.
  const struct {
    const char* name;
    int state, mode;
    int routeType;
    double routeSize;
    std::vector<kytyp::ParamImage> answer;
    bool result;
  } cases[] = {
      {"start: type 4, 57, wall 3", 5, 1, 1, 10, touch(4, 57, 3), true},
      {"start: nothing touched", 5, 1, 1, 10, {}, false},
      {"target: same type and size", 0, 7, 4, 57, touch(4, 57, 3), true},
      {"target: another size", 0, 7, 4, 57, touch(4, 60, 3), false},
      {"target: another type", 0, 7, 1, 57, touch(4, 57, 3), false},
      {"target: types 5 and 6 by size", 0, 7, 6, 57, touch(5, 57, 3), true},
      {"target: types 5 and 6, another size", 0, 7, 6, 57, touch(5, 50, 3), false},
      {"target: types 8 and 5", 0, 7, 8, 25, touch(5, 25, 2), true},
      {"target: type 9 by passage", 0, 7, 9, 20, touch(9, 20, 2), true},
      {"neither state 5 nor mode 7", 0, 1, 4, 57, touch(4, 57, 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pipeline(c.routeType, c.routeSize);
    // Type 9 compares the passage instead of the diameter, so the route's size is put into both.
    Settings().m_referencePipe.m_dPassage = c.routeSize;
    TestFields(command).m_nRoutingState = c.state;
    TestFields(command).m_state.m_nMode = c.mode;
    kytyp::QueueScriptEventAnswer(u"OnTouchObject", c.answer);
    // One tester for all: what an earlier touch wrote does not answer for a later one.
    EXPECT_EQ(command->TestTouchObject(other, KyGePoint3d(1, 2, 3)), c.result);
    // With neither state 5 nor mode 7 there is no touch record to check.
    if (c.state != 5 && c.mode != 7)
      continue;
    const TouchRecord& record = c.state == 5 ? TestFields(command).m_startTouch : TestFields(command).m_targetTouch;
    // The case before this one left type 4 in the same start record, so the 0 shows that a touch
    // without an answer clears it.
    if (c.answer.empty()) {
      EXPECT_EQ(record.pipelineType, 0);
      continue;
    }
    EXPECT_EQ(record.object, other);
    EXPECT_EQ(record.pipelineType, static_cast<int>(c.answer[0].number));
    // A touched type 9 reports its size as a passage, the other types as an outer diameter.
    EXPECT_EQ(record.pipelineType == 9 ? record.passage : record.outerDiameter, c.answer[1].number);
    EXPECT_EQ(record.wall, c.answer[2].number);
    EXPECT_EQ(record.ioItem, 2);
  }
  // The tester was told the point and the object.
  TestFields(command).m_nRoutingState = 5;
  command->ReleaseBuilderParts();
  kytyp::QueueScriptEventAnswer(u"OnTouchObject", touch(4, 57, 3));
  ASSERT_TRUE(command->TestTouchObject(other, KyGePoint3d(1, 2, 3)));
  EntityParamArray second;
  // The point is passed in the tester's second list, which is read as 1.
  ASSERT_EQ(TestFields(command).m_pTouchTester->getParameters(second, 1), S_OK);
  EntityParam p;
  ASSERT_TRUE(second.Lookup(u"pntTestForTouch", p));
  EXPECT_EQ(p.m_nType, KYRPARAM_POINT);
  EXPECT_EQ(p.m_point, KyGePoint3d(1, 2, 3));
  // Exactly one link may remain, to the object touched last.
  ASSERT_EQ(TestFields(command).m_pTouchTester->getLinks().GetSize(), 1);
  EXPECT_EQ(TestFields(command).m_pTouchTester->getLinks()[0], other);
  // An object that is not there touches nothing.
  EXPECT_FALSE(command->TestTouchObject(kyrGenerateWorkID(), KyGePoint3d()));
  EXPECT_EQ(TestFields(command).m_startTouch.pipelineType, 0);
}

} // namespace
