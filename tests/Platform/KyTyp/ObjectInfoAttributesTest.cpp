// The attributes of an object list's item answer as the map they stand for: the same texts in the
// same order after the same edits, the first of repeated numbers when made from a list.
#include <KySpcObjectInfo.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Texts = std::vector<std::pair<int, std::u16string>>;

template <class Map> Texts Listed(const Map& map) {
  Texts texts;
  for (const auto& [number, text] : map)
    texts.emplace_back(number, text);
  return texts;
}

TEST(ObjectInfoAttributes, EditsGiveWhatAMapGives) {
  // Writes out of order, overwrites and erasures, each done on a std::map as well.
  struct Step {
    char op; // 's' set, 'e' erase
    int number;
    const char16_t* text;
  } steps[] = {{'s', 8, u"3"},         {'s', 0, u"part.a3d"}, {'s', 14, u""},   {'s', 3, u"Shaft"},
               {'s', 0, u"other.a3d"}, {'e', 14, u""},        {'e', 99, u""},   {'s', -5, u"x"},
               {'s', 9, u"-01"},       {'e', 0, u""},         {'s', 0, u"back"}};
  kytyp::ObjectInfoAttributes attributes;
  std::map<int, std::u16string> expected;
  for (const Step& step : steps) {
    if (step.op == 's') {
      attributes[step.number] = step.text;
      expected[step.number] = step.text;
    } else {
      EXPECT_EQ(attributes.erase(step.number), expected.erase(step.number)) << step.number;
    }
    ASSERT_EQ(Listed(attributes), Listed(expected));
  }
  EXPECT_EQ(attributes.size(), 5u); // -5, 0, 3, 8 and 9
  EXPECT_EQ(attributes.at(3), u"Shaft");
  EXPECT_EQ(attributes.count(14), 0u);
  EXPECT_EQ(attributes.find(14), attributes.end());
  EXPECT_THROW((void)attributes.at(14), std::out_of_range);
  EXPECT_EQ(kytyp::ObjectInfoAttributes(expected), attributes);
}

TEST(ObjectInfoAttributes, AListMakesThemAsAMapIsMade) {
  const kytyp::ObjectInfoAttributes attributes = {{22, u"AB.00"}, {15, u"1"}, {22, u"later"}, {40, u""}};
  const std::map<int, std::u16string> expected = {{22, u"AB.00"}, {15, u"1"}, {22, u"later"}, {40, u""}};
  EXPECT_EQ(Listed(attributes), Listed(expected));
  EXPECT_EQ(attributes.at(22), u"AB.00");
  EXPECT_TRUE(kytyp::ObjectInfoAttributes().empty());
}

} // namespace
