// The catalogue's tables and rules: masks, defaults, element and joint-end kinds, joint
// chains, the neighbours of an element in a joint, the option rules, the kind names and
// the parameter keys. Expected values are copied from the catalogue's reference tables,
// not from the code.
#include "RouteTools/TubeJointCatalogue.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copied into a vector so that one EXPECT_EQ compares length, order and values, and prints the
// whole list when it fails.
std::vector<int> ToVector(const KyrIntArray& list) {
  std::vector<int> out;
  for (int i = 0; i < list.GetSize(); ++i)
    out.push_back(list[i]);
  return out;
}

std::u16string Text(const KyrStringW& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

// The result of FillJointDefaults is dropped on purpose: it is false for an unknown kind, yet the
// record is filled with the reset values and is still wanted.
PipelineSettings Defaults(int kind) {
  PipelineSettings settings;
  FillJointDefaults(kind, settings);
  return settings;
}

class CatalogueTables : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
};

TEST_F(CatalogueTables, MasksOfEveryJointKind) {
  // Indexed by joint kind. Bit 0x10000 is set in all twelve; kinds 0 and 11, which do not exist,
  // have nothing else, while kind 10 also has 0xF.
  const DWORD expected[12] = {0x10000, 0x1004F, 0x101CF, 0x1004F, 0x3026F, 0x10C4F,
                              0x1084F, 0x108CF, 0x1184F, 0x1E04E, 0x1000F, 0x10000};
  for (int kind = 0; kind <= 11; ++kind)
    EXPECT_EQ(GetJointElementMask(kind), expected[kind]) << "kind " << kind;
  // A negative kind must get the same answer as the other unknown ones and not index before a
  // table.
  EXPECT_EQ(GetJointElementMask(-1), 0x10000u);
}

TEST_F(CatalogueTables, DefaultsOfEveryJointKind) {
  const struct Case {
    int kind;
    // In the order of the array built below: diameter, wall, least bend radius, least straight,
    // least and greatest pipe length. Kind 2 thus starts with diameter 20, wall 1 and pipes from
    // 75 to 1250.
    double sizes[6];
    int options[7]; // making, series, mounting, environment, shape, group, design
  } cases[] = {
      {1, {10, 1, 20, 20, 75, 1250}, {1, 0, 0, 0, 0, 0, 0}},  {2, {20, 1, 40, 40, 75, 1250}, {1, 0, 0, 1, 1, 0, 0}},
      {3, {10, 1, 20, 20, 75, 1250}, {1, 0, 0, 0, 0, 0, 0}},  {4, {10, 1, 20, 100, 100, 1250}, {1, 0, 0, 0, 0, 0, 0}},
      {5, {10, 1, 20, 20, 450, 900}, {1, 0, 1, 0, 0, 2, 0}},  {6, {10, 1, 20, 20, 100, 600}, {1, 0, 0, 0, 0, 2, 0}},
      {7, {10, 1, 20, 20, 100, 600}, {1, 0, 0, 1, 0, 2, 0}},  {8, {10, 1, 20, 20, 100, 600}, {1, 0, 0, 0, 0, 2, 1}},
      {9, {10, 2, 20, 20, 400, 1200}, {1, 2, 0, 0, 0, 0, 1}}, {10, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PipelineSettings s;
    // Values left in the record beforehand show that filling the defaults also clears the fields
    // that have no default of their own.
    s.m_strName = u"left over";
    s.m_nReserved = 7;
    // Kind 10 must succeed too, although its sizes and options are all 0: true means that the kind
    // is known, not that it has sizes.
    ASSERT_TRUE(FillJointDefaults(c.kind, s));
    EXPECT_EQ(s.m_nPipelineType, c.kind);
    EXPECT_EQ(Text(s.m_strName), u"");
    EXPECT_EQ(s.m_nReserved, 0);
    const double sizes[6] = {s.m_dDiameter,    s.m_dWall,          s.m_dMinBendRadius,
                             s.m_dMinStraight, s.m_dMinPipeLength, s.m_dMaxPipeLength};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(sizes[i], c.sizes[i]) << "size " << i;
    const int options[7] = {s.m_nMaking,      s.m_nSeries, s.m_nMounting, s.m_nEnvironment,
                            s.m_nNippleShape, s.m_nGroup,  s.m_nDesign};
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(options[i], c.options[i]) << "option " << i;
    EXPECT_EQ(s.m_dwParamFlags, GetJointElementMask(c.kind));
  }
}

TEST_F(CatalogueTables, AnUnknownJointKindGetsOnlyTheResetTypeMaskAndVirtualFitting) {
  for (int kind : {0, 11, -3}) {
    // Starts from kind 2, which has diameter 20, environment 1 and 37 chains, so the zeros below
    // prove a reset and not just an untouched new record.
    PipelineSettings s = Defaults(2);
    EXPECT_FALSE(FillJointDefaults(kind, s));
    EXPECT_EQ(s.m_nPipelineType, kind);
    EXPECT_EQ(s.m_dwParamFlags, 0x10000u);
    EXPECT_EQ(ToVector(s.m_elementKinds), std::vector<int>{27});
    EXPECT_EQ(s.m_kindCombinations.GetSize(), 0);
    EXPECT_EQ(s.m_dDiameter, 0.0);
    EXPECT_EQ(s.m_nEnvironment, 0);
  }
}

TEST_F(CatalogueTables, ElementKindsAndJointEndKinds) {
  const struct Case {
    int kind;
    bool known;
    // Kind 27 is first in each list and the only one for unknown kinds. The joint-end kinds are a
    // part of the element kinds: joint kind 8 has 33 as an element but not as an end.
    std::vector<int> kinds;
    std::vector<int> ends;
  } cases[] = {
      {0, false, {27}, {}},
      {1, true, {27, 1, 2, 3, 4, 5, 6, 7, 8, 28, 29, 30}, {7, 8}},
      {2, true, {27, 1, 2, 3, 4, 5, 6, 17, 18, 19, 20, 21, 22, 12, 28, 29, 30}, {17, 18, 19, 20, 21, 22, 12}},
      {3, true, {27, 1, 2, 3, 4, 5, 6, 7, 8, 28, 29, 30}, {7, 8}},
      {4, true, {27, 1, 26, 25, 3, 38, 39, 40, 41}, {}},
      {5, true, {27, 1, 2, 3, 4, 6, 8, 31, 28, 29, 30}, {8, 31}},
      {6, true, {27, 1, 2, 3, 4, 6, 8, 32, 12, 28, 29, 30}, {8, 32, 12}},
      {7, true, {27, 1, 2, 3, 4, 6, 8, 36, 37, 28, 29, 30}, {8, 36, 37}},
      {8, true, {27, 1, 2, 3, 4, 6, 8, 33, 34, 35, 28, 29, 30}, {8, 34, 35}},
      {9, true, {27, 1, 2, 3, 4, 5, 6, 28, 29, 30}, {}},
      {10, true, {27}, {}},
      {11, false, {27}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    KyrIntArray kinds;
    // The 99 must be gone afterwards, even for an unknown kind: the functions replace the list and
    // do not append to it.
    kinds.Add(99);
    EXPECT_EQ(GetJointElementKinds(c.kind, kinds), c.known);
    EXPECT_EQ(ToVector(kinds), c.kinds);
    KyrIntArray ends;
    ends.Add(99);
    // Kinds 4, 9 and 10 answer true with an empty list, so a caller cannot take true to mean that
    // there are end kinds.
    EXPECT_EQ(GetJointEndElementKinds(c.kind, ends), c.known);
    EXPECT_EQ(ToVector(ends), c.ends);
    EXPECT_EQ(ToVector(Defaults(c.kind).m_elementKinds), c.kinds);
  }
}

TEST_F(CatalogueTables, ChainCountsAndChosenChains) {
  const int counts[10] = {9, 37, 9, 7, 15, 15, 19, 22, 9, 1};
  for (int kind = 1; kind <= 10; ++kind) {
    const PipelineSettings s = Defaults(kind);
    // An assertion that stops the test, because the next line indexes the last chain by this
    // count.
    ASSERT_EQ(s.m_kindCombinations.GetSize(), counts[kind - 1]) << "kind " << kind;
    // Every joint kind ends with the virtual fitting before a tube.
    EXPECT_EQ(ToVector(s.m_kindCombinations[counts[kind - 1] - 1]), (std::vector<int>{27, 1})) << kind;
  }
  const PipelineSettings external = Defaults(1);
  // A chain lists element kinds in the order they sit in the joint. In 6, 1, 7, 8 the tube (1) has
  // 6 before it and 7 after it, and these are the neighbours GetElementPorts gives for it.
  EXPECT_EQ(ToVector(external.m_kindCombinations[0]), (std::vector<int>{6, 1, 7, 8}));
  EXPECT_EQ(ToVector(external.m_kindCombinations[7]), (std::vector<int>{28, 1, 7, 8}));
  const PipelineSettings internal = Defaults(2);
  EXPECT_EQ(ToVector(internal.m_kindCombinations[2]), (std::vector<int>{6, 19, 22}));
  // Chains are addressed by position, so inserting one in the middle of a table shifts these
  // indexes as well as the count.
  EXPECT_EQ(ToVector(internal.m_kindCombinations[32]), (std::vector<int>{17, 1}));
  const PipelineSettings weld = Defaults(4);
  EXPECT_EQ(ToVector(weld.m_kindCombinations[1]), (std::vector<int>{38, 1}));
  const PipelineSettings ring = Defaults(5);
  EXPECT_EQ(ToVector(ring.m_kindCombinations[6]), (std::vector<int>{28, 31, 8}));
  EXPECT_EQ(ToVector(ring.m_kindCombinations[7]), (std::vector<int>{6, 1}));
  const PipelineSettings conic = Defaults(8);
  EXPECT_EQ(ToVector(conic.m_kindCombinations[1]), (std::vector<int>{6, 35, 33, 8}));
}

// Overwrites the three options even with 0. That matters for kind 2, whose defaults already have
// environment 1 and shape 1: passing 0 is how a test gets the unset state.
PipelineSettings WithOptions(int kind, int environment, int shape, int design) {
  PipelineSettings s = Defaults(kind);
  s.m_nEnvironment = environment;
  s.m_nNippleShape = shape;
  s.m_nDesign = design;
  return s;
}

TEST_F(CatalogueTables, NeighboursOfAnElementInItsJoint) {
  // A neighbour of 0 means that there is none on that side. By the case names, environment 1 is
  // aggressive and 2 is not, and shape 1 is spherical and 2 half-spherical. For joint kinds 2, 7
  // and 8 these options pick the nipple: the body has it after itself and the tube before itself,
  // so kind 2 with 1 and 1 gives 18 to both.
  const struct Case {
    const char* name;
    PipelineSettings settings;
    int element;
    bool found;
    int before;
    int after;
  } cases[] = {
      {"external cone tube", Defaults(1), 1, true, 6, 7},
      {"external cone nipple", Defaults(1), 7, true, 1, 8},
      {"clamp ring's stop ring", Defaults(6), 12, true, 32, 8},
      {"internal cone body, aggressive, spherical", WithOptions(2, 1, 1, 0), 4, true, 0, 18},
      {"internal cone tube, aggressive, spherical", WithOptions(2, 1, 1, 0), 1, true, 18, 0},
      {"internal cone body, aggressive, half-spherical", WithOptions(2, 1, 2, 0), 3, true, 0, 20},
      {"internal cone body, not aggressive, spherical", WithOptions(2, 2, 1, 0), 2, true, 0, 17},
      {"internal cone body, not aggressive, half-spherical", WithOptions(2, 2, 2, 0), 6, true, 0, 19},
      {"internal cone body, no environment", WithOptions(2, 0, 1, 0), 4, true, 0, 0},
      {"internal cone nipple searches the chains", WithOptions(2, 1, 1, 0), 17, true, 6, 12},
      {"conic nipple sleeve nut, design 2", WithOptions(8, 0, 0, 2), 8, true, 35, 0},
      {"conic nipple body, design 1", WithOptions(8, 0, 0, 1), 4, true, 0, 34},
      {"conic nipple ring", WithOptions(8, 0, 0, 2), 33, true, 35, 8},
      {"ball nipple body, not aggressive", WithOptions(7, 2, 0, 0), 6, true, 0, 37},
      {"ball nipple tube, aggressive", WithOptions(7, 1, 0, 0), 1, true, 36, 0},
      {"weld joint bend", Defaults(4), 26, true, 0, 1},
      {"unknown kind", Defaults(1), 99, false, 0, 0},
      {"kind not in the joint", Defaults(4), 7, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // -5 is no possible answer, so the checks show that both outputs are written, with 0 and 0,
    // even when the element is not found.
    int before = -5;
    int after = -5;
    EXPECT_EQ(GetElementPorts(c.settings, c.element, before, after), c.found);
    EXPECT_EQ(before, c.before);
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(CatalogueTables, TheVirtualFittingIsFollowedByATubeInEveryJointKind) {
  for (int kind = 1; kind <= 10; ++kind) {
    // Environment 1, shape 1 and design 2 switch on the option rules of kinds 2, 7 and 8, to show
    // that they do not touch the virtual fitting, whose answer stays that of the chain 27, 1.
    const PipelineSettings s = WithOptions(kind, 1, 1, 2);
    int before = -1;
    int after = -1;
    EXPECT_TRUE(GetElementPorts(s, 27, before, after)) << kind;
    EXPECT_EQ(before, 0) << kind;
    EXPECT_EQ(after, 1) << kind;
  }
}

TEST_F(CatalogueTables, OptionRulesForbidTheNamedKinds) {
  const struct Case {
    const char* name;
    PipelineSettings settings;
    // The lists agree with the neighbours tested above. For kind 2, aggressive and spherical, 17,
    // 19, 20 and 22 are out and 18, the nipple next to the body, stays; for kind 8, design 1 rules
    // out 33 and 35 and leaves 34.
    std::vector<int> forbidden;
  } cases[] = {
      {"internal cone aggressive spherical", WithOptions(2, 1, 1, 0), {17, 19, 20, 22}},
      {"internal cone not aggressive half-spherical", WithOptions(2, 2, 2, 0), {18, 20, 12, 17, 21}},
      {"internal cone unset", WithOptions(2, 0, 0, 0), {}},
      {"ball nipple aggressive", WithOptions(7, 1, 0, 0), {37}},
      {"ball nipple not aggressive", WithOptions(7, 2, 0, 0), {36}},
      {"conic nipple design 1", WithOptions(8, 0, 0, 1), {33, 35}},
      {"conic nipple design 2", WithOptions(8, 0, 0, 2), {34}},
      {"external cone, options do not matter", WithOptions(1, 1, 1, 1), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int kind = 1; kind <= 41; ++kind) {
      const bool forbidden = std::find(c.forbidden.begin(), c.forbidden.end(), kind) != c.forbidden.end();
      // Only the options are judged, not whether the joint has the element at all: for the
      // external cone even kind 41 is allowed, though it is not in that joint's list.
      EXPECT_EQ(IsElementAllowed(c.settings, kind), !forbidden) << "element kind " << kind;
    }
  }
  // Just 28, 29 and 30 cannot be selected, although the external cone lists them among its element
  // kinds and uses 28 in a chain.
  for (int kind = 1; kind <= 41; ++kind)
    EXPECT_EQ(IsSelectableElement(Defaults(1), kind), kind < 28 || kind > 30) << kind;
}

TEST_F(CatalogueTables, KindNames) {
  EXPECT_EQ(Text(GetJointKindName(4)), u"Code = Weld joint");
  EXPECT_EQ(Text(GetJointKindName(1)), u"Code = External cone");
  EXPECT_EQ(Text(GetJointKindName(10)), u"Code = Choke-face joint");
  // Numbers outside the table give the bare "Code" and not an empty string.
  EXPECT_EQ(Text(GetJointKindName(0)), u"Code");
  EXPECT_EQ(Text(GetJointKindName(11)), u"Code");
  EXPECT_EQ(Text(GetElementKindName(1)), u"Code = Pipes");
  EXPECT_EQ(Text(GetElementKindName(27)), u"Code = Virtual fitting (Breaking of pipes)");
  EXPECT_EQ(Text(GetElementKindName(37)), u"Code = Nipples ball soldered");
  // The element names end at 37, so the weld joint's kinds 38 to 41 have no name of their own
  // here.
  EXPECT_EQ(Text(GetElementKindName(38)), u"Code");
  EXPECT_EQ(Text(GetElementKindName(0)), u"Code");
}

TEST_F(CatalogueTables, ParameterKeys) {
  // Indexed by joint kind, with an empty key for 0 and 11, which are outside the table.
  const char16_t* port[12] = {u"",    u"rDnE", u"rDnE", u"rDnE", u"rdE",  u"Dtr",
                              u"Dtr", u"Dtr",  u"Dtr",  u"DN",   u"rDnE", u""};
  for (int kind = 0; kind <= 11; ++kind) {
    EXPECT_EQ(Text(GetPortDiameterKey(kind)), port[kind]) << kind;
    // The weld joint alone has a key for the wall; callers get an empty string for the others.
    EXPECT_EQ(Text(GetWallKey(kind)), kind == 4 ? u"rS" : u"") << kind;
  }
  for (int kind = 0; kind <= 41; ++kind) {
    // This key goes by element kind, so the loop runs to 41, the highest in the tables: 1 to 3
    // give "rDn", 4 to 10 give "Dtr", and the rest an empty key.
    const char16_t* expected = kind >= 1 && kind <= 3 ? u"rDn" : kind >= 4 && kind <= 10 ? u"Dtr" : u"";
    EXPECT_EQ(Text(GetDiameterKey(kind)), expected) << kind;
  }
}

EntityParam TextParam(const WCHAR* name, const WCHAR* text) {
  EntityParam param;
  param.SetName(name);
  param.SetText(text);
  return param;
}

TEST_F(CatalogueTables, FlangePartsByTypeOrSubType) {
  const struct Case {
    // A null pointer leaves the parameter out altogether, while u"" adds it with an empty text.
    // One matching parameter is enough, case is ignored and the whole text must match, so
    // "vaFlatFlangeX" is no flange.
    const char16_t* type;
    const char16_t* subType;
    bool flange;
  } cases[] = {
      {u"vaFlatFlange", nullptr, true}, {u"VAFLATFLANGE", u"x", true}, {nullptr, u"vapipeflange", true},
      {u"vaFlatFlangeX", u"", false},   {u"Tube", u"Round", false},    {nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    EntityParamArray params;
    if (c.type)
      params.Add(TextParam(u"strTheType", c.type));
    if (c.subType)
      params.Add(TextParam(u"strTheSubType", c.subType));
    EXPECT_EQ(IsFlangePart(params), c.flange);
  }
}

// The reference is a plain number, so a test can tell from AsDouble which entry was found.
FittingEntry Entry(double id, int state) {
  FittingEntry entry;
  entry.m_idReference = DbId(id);
  entry.m_nState = state;
  return entry;
}

TEST_F(CatalogueTables, CategoryEntriesByKindAndState) {
  PipelineSettings s = Defaults(1);
  FittingCategory nipples;
  nipples.m_nId = 7;
  // States 1, 0, 2, 1 for the references 11 to 14: a search for state 1 must give 11 and 14 in
  // this order, and leave out the 2 as well as the 0.
  nipples.m_entries.Add(Entry(11, 1));
  nipples.m_entries.Add(Entry(12, 0));
  nipples.m_entries.Add(Entry(13, 2));
  nipples.m_entries.Add(Entry(14, 1));
  FittingCategory nuts;
  nuts.m_nId = 8;
  nuts.m_entries.Add(Entry(21, 0));
  s.m_categories.Add(nipples);
  s.m_categories.Add(nuts);

  KyrArray<DbId, const DbId&> ids;
  ASSERT_TRUE(FindCategoryEntries(s, 7, 1, ids));
  ASSERT_EQ(ids.GetSize(), 2);
  EXPECT_EQ(ids[0].AsDouble(), 11.0);
  EXPECT_EQ(ids[1].AsDouble(), 14.0);
  // The category exists but has no entry in state 1. That counts as not found, and the two ids
  // from the search before must be cleared.
  EXPECT_FALSE(FindCategoryEntries(s, 8, 1, ids));
  EXPECT_EQ(ids.GetSize(), 0);
  ASSERT_TRUE(FindCategoryEntries(s, 8, 0, ids));
  EXPECT_EQ(ids[0].AsDouble(), 21.0);
  // The last hit is index 1 (kind 8); another settings record has kind 7 there.
  PipelineSettings other = Defaults(1);
  // The same two categories in the opposite order, so an index remembered from the first record
  // points at the wrong kind here.
  other.m_categories.Add(nuts);
  other.m_categories.Add(nipples);
  ASSERT_TRUE(FindCategoryEntries(other, 7, 2, ids));
  EXPECT_EQ(ids[0].AsDouble(), 13.0);
  // The remembered index is out of range for a record with one category.
  PipelineSettings one = Defaults(1);
  one.m_categories.Add(nipples);
  // The search has to fall back to index 0, where entry 12 has state 0.
  EXPECT_TRUE(FindCategoryEntries(one, 7, 0, ids));
  EXPECT_FALSE(FindCategoryEntries(one, 9, 0, ids));
  // With no categories at all there is no valid index, remembered or not, and the answer is simply
  // false.
  EXPECT_FALSE(FindCategoryEntries(PipelineSettings(), 7, 0, ids));
}

} // namespace
