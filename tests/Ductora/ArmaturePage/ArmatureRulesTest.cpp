// What the select armature page does to a pipeline apart from its windows: which categories
// it shows, the reference texts and state images, the state choice, the erasing of a
// reference, the bend angles it collects and the parameter rows of the option mask.
#include "RouteDlg/SelectArmaturePage.h"

#include "RouteTools/TubeJointCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

std::u16string U(const KyrStringW& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

// Builds a category with one entry per state. The keys are 100 plus the index, so states {1, 0, 2}
// get the keys 100, 101 and 102; the BendAngles tests address their parts by these keys.
FittingCategory Category(int kind, const std::vector<int>& states) {
  FittingCategory category;
  category.m_nId = kind;
  for (size_t i = 0; i < states.size(); ++i) {
    FittingEntry entry;
    entry.m_nState = states[i];
    entry.m_idReference = DbId(static_cast<double>(100 + i));
    category.m_entries.Add(entry);
  }
  return category;
}

// Reads back the states alone, in entry order, so a whole category can be compared with one list.
std::vector<int> States(const FittingCategory& category) {
  std::vector<int> states;
  for (int i = 0; i < category.m_entries.GetSize(); ++i)
    states.push_back(category.m_entries[i].m_nState);
  return states;
}

TEST(ArmatureRules, CategoriesShownByKindAndPipelineType) {
  PipelineSettings weld, cone;
  FillJointDefaults(4, weld);
  FillJointDefaults(1, cone);
  // Pipes, the virtual fitting and the built fittings never; the screw fittings 28 to 30 are
  // not selectable; the joints of tubes only on the weld joint.
  const struct {
    int kind;
    bool weld, cone;
  } cases[] = {
      {1, false, false},  {27, false, false}, {38, false, false}, {40, false, false},
      {41, false, false}, {39, true, false},  {26, true, true},   {3, true, true},
      {28, false, false}, {29, false, false}, {30, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.kind);
    EXPECT_EQ(IsArmatureCategoryShown(weld, k.kind), k.weld);
    EXPECT_EQ(IsArmatureCategoryShown(cone, k.kind), k.cone);
  }
}

TEST(ArmatureRules, TextsAndImages) {
  EXPECT_EQ(U(ArmatureReferenceText(u"Bend 57", u"Ug")), u"Bend 57 [Ug]");
  EXPECT_EQ(U(ArmatureReferenceText(u"Bend 57", u"")), u"Bend 57");
  EXPECT_EQ(U(ArmatureReferenceText(u"Bend 57", nullptr)), u"Bend 57");
  // Pairs of state and expected image. State 7 stands for any unknown value and falls back to
  // image 2, the one of state 0.
  const int images[][2] = {{1, 4}, {2, 3}, {0, 2}, {4, 5}, {7, 2}};
  for (const auto& pair : images)
    EXPECT_EQ(ArmatureStateImage(pair[0]), pair[1]) << pair[0];
  // The way back from image to state. Images that cannot be chosen give -1, among them 5, although
  // state 4 is shown with it.
  const int states[][2] = {{4, 1}, {3, 2}, {2, 0}, {5, -1}, {0, -1}, {1, -1}};
  for (const auto& pair : states)
    EXPECT_EQ(ArmatureImageState(pair[0]), pair[1]) << pair[0];
}

TEST(ArmatureRules, StateChoice) {
  // A refused choice returns false and must leave the states untouched. Choosing state 1 for entry
  // 2 of {1, 0, 2} gives {0, 0, 1}: the former default drops to 0, so there is still one default.
  const struct {
    const char* name;
    std::vector<int> before;
    int reference, state;
    bool done;
    std::vector<int> after;
  } cases[] = {
      {"default: the old one is reserved", {1, 0, 2}, 2, 1, true, {0, 0, 1}},
      {"for exchange", {1, 0, 2}, 1, 2, true, {1, 2, 2}},
      {"reserved", {1, 0, 2}, 2, 0, true, {1, 0, 0}},
      {"the default is not changed here", {1, 0}, 0, 0, false, {1, 0}},
      {"an unavailable one neither", {1, 4}, 1, 1, false, {1, 4}},
      {"one reference alone", {2}, 0, 1, false, {2}},
      {"no such state", {1, 0}, 1, 4, false, {1, 0}},
      {"no such reference", {1, 0}, 2, 1, false, {1, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    FittingCategory category = Category(26, k.before);
    EXPECT_EQ(ChooseArmatureState(category, k.reference, k.state), k.done);
    EXPECT_EQ(States(category), k.after);
  }
}

TEST(ArmatureRules, ErasingTheDefaultMakesTheFirstRemainingOneTheDefault) {
  // The flag tells whether the default moved. Erasing entry 0 of {1, 2, 0} leaves {2, 0}, and the
  // first of these becomes 1 whatever its state was, giving {1, 0}. Erasing an entry that is not
  // the default creates none: {2, 0} becomes {0}.
  const struct {
    std::vector<int> before;
    int reference;
    bool moved;
    std::vector<int> after;
  } cases[] = {
      {{0, 1, 2}, 1, true, {1, 2}},
      {{1, 2, 0}, 0, true, {1, 0}},
      {{1, 2, 0}, 1, false, {1, 0}},
      {{2, 0}, 0, false, {0}},
  };
  for (const auto& k : cases) {
    FittingCategory category = Category(26, k.before);
    EXPECT_EQ(RemoveArmatureReference(category, k.reference), k.moved);
    EXPECT_EQ(States(category), k.after);
  }
}

// Settings with a tee category and two bend categories, and a part cache that each test fills
// itself. Both bend categories hold an entry with key 100, which shows below that only the first
// of them is read.
class BendAngles : public ::testing::Test {
protected:
  void SetUp() override {
    settings.m_nPipelineType = 4;
    settings.m_categories.Add(Category(3, {1}));
    settings.m_categories.Add(Category(26, {1, 0, 2}));
    settings.m_categories.Add(Category(26, {1}));
  }
  // Adds the angles of one part under the key that its entry carries; the order and any duplicates
  // are kept as given.
  void Part(double key, const std::vector<double>& angles) {
    PartInfo info;
    info.m_key = DbId(key);
    info.m_nKind = 26;
    for (double a : angles)
      info.m_angles.Add(a);
    parts.Add(info);
  }
  std::vector<double> List() {
    return std::vector<double>(settings.m_bendAngles.GetData(),
                               settings.m_bendAngles.GetData() + settings.m_bendAngles.GetSize());
  }
  PipelineSettings settings;
  PartInfoCache parts;
};

TEST_F(BendAngles, AreTheSortedDistinctAnglesOfTheChosenBends) {
  Part(100, {90, 45, 90});
  Part(101, {30});                    // reserved: not counted
  Part(102, {135, 45, std::nan("")}); // an angle that is no number is left out
  // The result says whether the stored list changed. Part 100 brings 90, 45, 90 and part 102
  // brings 135, 45, which merge into 45, 90, 135; the second call finds the same list and returns
  // false.
  EXPECT_TRUE(RefreshArmatureBendAngles(settings, parts));
  EXPECT_EQ(List(), (std::vector<double>{45, 90, 135}));
  EXPECT_FALSE(RefreshArmatureBendAngles(settings, parts));
  EXPECT_EQ(U(FormatArmatureBendAngles(settings.m_bendAngles)), u"45,90,135");
  // The same angles in another order are no change.
  settings.m_bendAngles.RemoveAll();
  for (double a : {135.0, 45.0, 90.0})
    settings.m_bendAngles.Add(a);
  EXPECT_FALSE(RefreshArmatureBendAngles(settings, parts));
  // The default turned reserved: its angles go.
  settings.m_categories[1].m_entries[0].m_nState = 0;
  EXPECT_TRUE(RefreshArmatureBendAngles(settings, parts));
  // 90 came from part 100 alone and goes with it, while 45 stays because part 102 has it too. The
  // second bend category still has key 100 as its default, but it does not count.
  EXPECT_EQ(List(), (std::vector<double>{45, 135}));
}

TEST_F(BendAngles, OnlyForWeldPipelinesWithBends) {
  Part(100, {90});
  settings.m_nPipelineType = 1;
  EXPECT_FALSE(RefreshArmatureBendAngles(settings, parts));
  EXPECT_TRUE(List().empty());
  settings.m_nPipelineType = 4;
  // Takes out both bend categories and leaves the tee, so a weld pipeline without bends has
  // nothing to collect.
  settings.m_categories.RemoveAt(1, 2);
  EXPECT_FALSE(RefreshArmatureBendAngles(settings, parts));
  EXPECT_TRUE(List().empty());
}

TEST_F(BendAngles, CustomAnglesShowAsSuch) {
  Part(100, {360});
  Part(102, {90});
  EXPECT_TRUE(RefreshArmatureBendAngles(settings, parts));
  // 360 is kept in the list as a plain number and sorted like any other angle.
  EXPECT_EQ(List(), (std::vector<double>{90, 360}));
}

TEST(ArmatureRules, JointRecordOfANewReference) {
  PipelineSettings settings;
  settings.m_nPipelineType = 4;
  settings.m_dDiameter = 57;
  settings.m_dWall = 3;
  const struct {
    bool key;
    int type;
  } cases[] = {{true, 1}, {false, 0}};
  for (const auto& k : cases) {
    TubeJointRecord record;
    // These start values must all be overwritten: the type follows from the key flag, and the
    // first three values go back to 0.
    record.m_nValue = 3;
    record.m_dValues[0] = record.m_dValues[1] = record.m_dValues[2] = 7;
    PrepareArmatureJointRecord(settings, k.key, record);
    EXPECT_EQ(record.m_nValue, k.type);
    EXPECT_EQ(record.m_dValues[0], 0);
    EXPECT_EQ(record.m_dValues[1], 0);
    EXPECT_EQ(record.m_dValues[2], 0);
    EXPECT_EQ(record.m_dValues[3], 57);
    EXPECT_EQ(record.m_dValues[4], 3);
    EXPECT_EQ(record.m_dValues[5], 0); // 3 x s has no field
    // The limit is 100 times the outer diameter: 57 gives 5700, and the passage of 12 below gives
    // 1200.
    EXPECT_EQ(record.m_dValues[6], 5700);
  }
  // A pipeline of type 9 gives its passage as the outer diameter.
  settings.m_nPipelineType = 9;
  // The diameter of 57 is still set, so a 12 in the record can only come from the passage.
  settings.m_referencePipe.m_dPassage = 12;
  TubeJointRecord record;
  PrepareArmatureJointRecord(settings, true, record);
  EXPECT_EQ(record.m_dValues[3], 12);
  EXPECT_EQ(record.m_dValues[6], 1200);
}

} // namespace
