// The validation analysis as an object: its table, defaults, accuracy record, groups,
// display forms, editable results, report variables, materials and stream.

#include "SpurTestGearSupport.h"

#include <KyReportList.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Checks the calculator as an object seen from outside, from its creation through its parameter
// table, value setters and display texts to its report and saved stream. Values are addressed by
// numeric parameter id, and each test builds its own TestCalc, so nothing set in one test reaches
// another through the calculator. A full calculation runs just in the stream test; the others read
// defaults or values they set themselves. What a test registers or writes (report list, steel
// table, tolerance tables) has to precede the step that depends on it.
class SpurTestGearObject : public SpurTestGearFixture {};

TEST_F(SpurTestGearObject, FactoryMakesTheClassWithItsInterfaces) {
  IUnknown* object = nullptr;
  ASSERT_EQ(CKySpurGearTest::CreateInstance(&object), S_OK);
  ASSERT_NE(object, nullptr);
  for (const IID& iid : {IID_IKySpurGearTest, IID_IKyGearCalculator, IID_IKyCalculator, IID_IKyObject}) {
    void* p = nullptr;
    EXPECT_EQ(object->QueryInterface(iid, &p), S_OK);
    ASSERT_NE(p, nullptr);
    // A successful QueryInterface adds a reference, so each one is given back here. One left over
    // would make the final Release return more than 0.
    object->Release();
  }
  void* p = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IKySpurGearCalc, &p), E_NOINTERFACE);
  EXPECT_EQ(dynamic_cast<CKySpurGearTest*>(object)->getClassId(), IID_IKySpurGearTest);
  EXPECT_EQ(object->Release(), 0u);
}

TEST_F(SpurTestGearObject, TableRowsAreConsistent) {
  TestCalc calc;
  const std::vector<int> all = calc.Group(KYRCLC_GROUP_ALL);
  ASSERT_EQ(all.size(), 278u);
  // A set drops repeats, so an equal size proves that no id is listed twice.
  EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), 278u);
  int inputs = 0;
  for (int id : all) {
    const KyCalcParam* row = calc->FindParam(id);
    ASSERT_NE(row, nullptr);
    const std::u16string name(row->name);
    // Adds 1 for each name ending in "_i", such as kyr_z1_i. The length test runs first so that
    // size() - 2 cannot wrap around on a short name.
    inputs += name.size() > 2 && name.substr(name.size() - 2) == u"_i";
    KyrStringW caption;
    EXPECT_TRUE(calc->getParamCaption(&caption, id));
    EXPECT_FALSE(caption.IsEmpty()) << id;
    int paired = 0;
    // Pairing has to work both ways: 230 leads to 231 and 231 must lead back to 230. Rows without
    // a partner return false and are skipped.
    if (calc->getPairedParam(id, &paired)) {
      int back = 0;
      EXPECT_TRUE(calc->getPairedParam(paired, &back)) << id;
      EXPECT_EQ(back, id);
    }
  }
  EXPECT_EQ(inputs, 60);
  const struct {
    int id, paired;
  } pairs[] = {{230, 231}, {372, 373}, {322, 333}, {348, 349}, {367, 368}, {386, 387}, {336, 337}, {60, 0}};
  for (const auto& c : pairs) {
    // Starting from -1 shows that the call writes its output even when it returns false: for 60
    // the result must become 0.
    int paired = -1;
    EXPECT_EQ(calc->getPairedParam(c.id, &paired), c.paired != 0) << c.id;
    EXPECT_EQ(paired, c.paired) << c.id;
  }
  const struct {
    int id;
    const char16_t* caption;
  } captions[] = {{59, u"Ratio of gears couple"},
                  {107, u"Contact stress"},
                  {348, u"Length of common normal"},
                  {368, u"Face dimension by rollers"},
                  {180, u"1"},
                  {390, u"-= Description is not defined =-"},
                  {336, u"Recommendations about applying of control method by constant chord"},
                  {1010, u"-"}};
  for (const auto& c : captions) {
    KyrStringW caption;
    calc->getParamCaption(&caption, c.id);
    EXPECT_EQ(std::u16string(caption), c.caption) << c.id;
  }
  int image = -1;
  EXPECT_TRUE(calc->getParamImage(&image, 390));
  EXPECT_EQ(image, 260);
  // The call succeeds for these ids with image 0, so the return value alone does not tell whether
  // the number is nonzero.
  for (int id : {230, 372, 336, 308, 160, 1000}) {
    EXPECT_TRUE(calc->getParamImage(&image, id));
    EXPECT_EQ(image, 0) << id;
  }
  EXPECT_TRUE(calc->getParamImage(&image, 59));
  EXPECT_NE(image, 0);
}

TEST_F(SpurTestGearObject, DefaultsOfANewAnalysis) {
  TestCalc calc;
  const struct {
    int id;
    double value;
  } reals[] = {{230, 21},   {231, 42},   {233, 55},   {234, 51},   {168, 200},
               {181, 200},  {173, 600},  {175, 600},  {169, 1e4},  {182, 1e4},
               {178, 1},    {179, 1},    {176, 0.17}, {177, 0},    {166, 0.2617993877991494},
               {232, 3},    {229, 95},   {180, 1},    {390, 0.45}, {191, 58},
               {204, 58},   {193, 400},  {206, 400},  {195, 820},  {208, 820},
               {196, 0.75}, {209, 0.75}, {197, 1},    {210, 1},    {198, 1.55},
               {211, 1.55}, {199, 2800}, {212, 2800}, {201, 850},  {214, 850}};
  // Compared exactly, since defaults are stored and not computed. Angles are in radians: 166 holds
  // 0.2617993877991494, which is 15 degrees.
  for (const auto& r : reals)
    EXPECT_EQ(calc.Real(r.id), r.value) << r.id;
  const struct {
    int id;
    LONG value;
  } ints[] = {{172, 1}, {165, 0}, {174, 8}, {190, 3}, {203, 3}, {192, 0},
              {205, 0}, {194, 1}, {207, 1}, {200, 0}, {213, 0}};
  for (const auto& r : ints)
    EXPECT_EQ(calc.Value(r.id).GetInt(), r.value) << r.id;
  // Of these flags just 307 and 170 start as true, so the expected value is worked out from the
  // id.
  for (int id : {307, 171, 170, 187, 188, 183, 184, 185, 186})
    EXPECT_EQ(calc.Value(id).GetBool(), id == 307 || id == 170) << id;
  EXPECT_EQ(std::u16string(calc.Value(235).ToString()), u"7-B");
  // The stored number and its text differ: 174 holds 8 but reads "9".
  EXPECT_EQ(calc.Text(174), u"9");
  EXPECT_EQ(std::u16string(calc.Value(189).ToString()), u"12Х2Н4ВА");
  EXPECT_EQ(std::u16string(calc.Value(1001).ToString()), u"Analysis");
  EXPECT_EQ(std::u16string(calc.Value(1003).ToString()),
            u"Validation test analysis by strength of one-stage spur gear transmission");
  const std::u16string comment(calc.Value(1006).ToString());
  // rfind from position 0 can match only at the start, so this is a "begins with" test. The
  // bracketed names are still unfilled in the stored comment; they are replaced when a report is
  // made.
  EXPECT_EQ(comment.rfind(u"Initial data:\r\n\r\nType of gears: [kyr_GearType_i].\r\n", 0), 0u);
  EXPECT_NE(comment.find(u"Materials:\r\n\t\t\t\tPinion\t\tGear\r\nSteel sort\t\t\t\t[kyr_Quality1_i]"),
            std::u16string::npos);
  EXPECT_EQ(calc.Value(1010).GetType(), KYRVT_WORKID);
  // Before any calculation a computed number holds KYRCLC_UNDEFINED and not 0, so it cannot be
  // mistaken for a result. Computed values of other types are passed over.
  for (int id : calc.Group(KYRCLC_GROUP_COMPUTED)) {
    if (calc.Value(id).GetType() == KYRVT_DOUBLE) {
      EXPECT_EQ(calc.Real(id), KYRCLC_UNDEFINED) << id;
    }
  }
}

TEST_F(SpurTestGearObject, AccuracyRecordsAreTexts) {
  TestCalc calc;
  const struct {
    const char16_t* text;
    HRESULT result;
    const char16_t* stored;
  } cases[] = {{u"8-C", S_OK, u"8-C"},          {u"7-8-9-Ab", S_OK, u"7-8-9-Ab"}, {u"7-8-B", S_FALSE, u"7-8-9-Ab"},
               {u"10-X", S_FALSE, u"7-8-9-Ab"}, {u"", S_FALSE, u"7-8-9-Ab"},      {u"6-Hh", S_OK, u"6-H"}};
  // The order of the cases matters, because a refused text leaves the last accepted one in place:
  // "7-8-B" returns S_FALSE and "7-8-9-Ab" stays. "6-Hh" is accepted but stored as "6-H", as a
  // tolerance letter equal to the default for its class is dropped.
  for (int id : {235, 308})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << id << " case " << (&c - cases));
      EXPECT_EQ(calc->setValue(KYRVariant(c.text), id), c.result);
      EXPECT_EQ(std::u16string(calc.Value(id).ToString()), c.stored);
      EXPECT_EQ(calc.Text(id), c.stored);
    }
}

TEST_F(SpurTestGearObject, UnknownAndReadOnlyIds) {
  TestCalc calc;
  KYRVariant v(1.0);
  // S_FALSE counts as success for the SUCCEEDED macro, so a caller must compare with S_OK to
  // notice that nothing was stored.
  EXPECT_EQ(calc->setValue(v, 2), S_FALSE);
  EXPECT_EQ(calc->setValue(v, 41), S_FALSE); // the design analysis' module
  EXPECT_EQ(calc->setValue(KYRVariant(u"x"), 1003), S_FALSE);
  EXPECT_EQ(calc->getValue(&v, 2), S_FALSE);
  EXPECT_FALSE(calc->getValueText(&v, 2));
  KyrArray<int> ids;
  EXPECT_FALSE(calc->getGroupParams(ids, 999));
  // A known group may be empty and still return true; an unknown one, 999, returns false.
  EXPECT_TRUE(calc->getGroupParams(ids, KYRCLC_GROUP_INPUTS));
  EXPECT_EQ(ids.GetSize(), 0);
  EXPECT_EQ(calc->checkEdit(47, KYRVariant(1000.0), KYRVariant()), S_OK);
}

TEST_F(SpurTestGearObject, Groups) {
  TestCalc calc;
  const std::vector<int> computed = calc.Group(KYRCLC_GROUP_COMPUTED);
  EXPECT_EQ(computed.size(), 212u);
  EXPECT_EQ(std::count(computed.begin(), computed.end(), 308), 0);
  EXPECT_EQ(computed.front(), 59);
  EXPECT_EQ(computed.back(), 389);
  const std::set<int> reverseIds = {222, 224, 225, 17, 18, 215, 216, 227};
  const std::set<int> unlisted = {308, 160, 161, 162, 163, 164, 334, 335, 344, 345, 361, 362};
  for (bool reverse : {false, true}) {
    calc.SetFlag(171, reverse);
    const std::vector<int> results = calc.Group(KYRCLC_GROUP_RESULTS);
    // The sizes follow from the computed group: 212 less the 11 unlisted ids other than 308 (which
    // is not in that group) gives 201, and without reversing the 8 reverse ids go too, leaving
    // 193.
    EXPECT_EQ(results.size(), reverse ? 201u : 193u);
    for (int id : results) {
      EXPECT_EQ(unlisted.count(id), 0u) << id;
      EXPECT_TRUE(reverse || reverseIds.count(id) == 0) << id;
    }
  }
}

TEST_F(SpurTestGearObject, DisplayTexts) {
  TestCalc calc;
  // Values are put in directly, without calculating, so that formatting alone is tested. Angles go
  // in as radians and read as degrees; an undefined value reads "-" and an infinite one "Error".
  calc.Set(48, 20 * kDeg);
  calc.Set(359, 30 * kDeg);
  calc.Set(17, 2e6);
  calc.Set(115, KYRCLC_UNDEFINED);
  calc.Set(107, INFINITY);
  calc.SetFlag(336, true);
  calc.SetFlag(352, false);
  calc.Set(1000, 4);
  calc.Set(209, 1);
  const struct {
    int id;
    const char16_t* text;
  } fresh[] = {{166, u"15"},
               {48, u"20"},
               {359, u"30"},
               {174, u"9"},
               {17, u"-"},
               {181, u"-"},
               {175, u"-"},
               {182, u"-"},
               {115, u"-"},
               {107, u"Error"},
               {336, u"recommended"},
               {352, u"not recommended"},
               {1000, u"4.00"},
               {390, u"0.45"},
               {165, u"Straight-teeth"},
               {172, u"Average equal-probable"},
               {171, u"No"},
               {170, u"Yes"},
               {185, u"Roughing"},
               {186, u"Without grinding"},
               {190, u"Carburizing"},
               {205, u"HRC"},
               {207, u"HB"},
               {213, u"Forging"},
               {235, u"7-B"},
               {230, u"21"}};
  for (const auto& c : fresh)
    EXPECT_EQ(calc.Text(c.id), c.text) << c.id;
  // The switches change what stored numbers show, not the numbers: 17 holds 2e6 throughout but
  // goes from "-" to "2e+06", while 390 goes from "0.45" to "-".
  calc.SetFlag(171, true);
  calc.SetFlag(170, false);
  calc.SetFlag(185, true);
  calc.SetInt(165, 1);
  const struct {
    int id;
    const char16_t* text;
  } changed[] = {{17, u"2e+06"}, {181, u"200"}, {390, u"-"}, {185, u"Finishing"}, {165, u"Helical-teeth"}};
  for (const auto& c : changed)
    EXPECT_EQ(calc.Text(c.id), c.text) << c.id;
  // Degrees go back to radians; a refused value is still a handled text.
  EXPECT_TRUE(calc->setValueText(KYRVariant(12.0), 166));
  EXPECT_NEAR(calc.Real(166), 12 * kDeg, 1e-15);
  EXPECT_TRUE(calc->setValueText(KYRVariant(u"8-A"), 235));
  EXPECT_TRUE(calc->setValueText(KYRVariant(u"nonsense"), 235)); // S_FALSE is not a failure
  EXPECT_EQ(std::u16string(calc.Value(235).ToString()), u"8-A");
  EXPECT_TRUE(calc->setValueText(KYRVariant(u"yes"), 171)); // not converted: the flag reads the text
}

TEST_F(SpurTestGearObject, EditableResults) {
  TestCalc calc;
  const std::set<int> editable = {3,   4,   5,   6,   23,  24,  47,  83,  92,  104, 105, 113, 114, 115, 121,
                                  135, 136, 139, 140, 150, 151, 152, 153, 154, 155, 220, 224, 225, 302};
  // Goes through the whole table, so a row that becomes editable without being added to the set
  // fails as well.
  for (int id : calc.Group(KYRCLC_GROUP_ALL))
    EXPECT_EQ(calc->isEditable(id), editable.count(id) == 1) << id;
  // Comes after the loop, which expects 230 to be locked; with this setting on, the same id
  // becomes editable.
  kytyp::ImportSettings({{u"Cogwise.dll", {{u"CalculatorDebugMode", true, 1, u"", false, {}}}}});
  EXPECT_TRUE(calc->isEditable(230));
}

std::map<std::u16string, std::u16string> ReportOf(const TestCalc& calc) {
  IKyReportListPtr list = calc->getReportVariables();
  EXPECT_TRUE(list);
  // The cast reaches the order and pairs recorded by the test's own list class, so
  // RegisterReportList must have run before this helper is called.
  const auto* report = dynamic_cast<TestReportList*>(static_cast<IKyReportList*>(list));
  // That is the 278 table rows plus 3 more entries.
  EXPECT_EQ(report->order.size(), 281u); // the rows, the warning lines and the additions
  return report->pairs;
}

TEST_F(SpurTestGearObject, ReportVariables) {
  TestCalc calc;
  // With no list class registered there is nothing to fill, and the result is null.
  EXPECT_FALSE(calc->getReportVariables());
  RegisterReportList();
  auto pairs = ReportOf(calc);
  EXPECT_EQ(pairs[u"kyr_Accuracy_i"], u"7-B");
  EXPECT_EQ(pairs[u"kyr_BETA_i"], u"15");
  EXPECT_EQ(pairs[u"kyr_IsTTValid"], u"");
  // The tables are missing here: the closing note names them.
  EXPECT_EQ(pairs[u"kyr_ToleranceNote"],
            u"Limit deviations of the measurement sizes are not defined: the tolerance tables "
            u"RunoutToleranceBase.txt, ConstantChordDeviations.txt, CommonNormalDeviations.txt are missing.");
  const struct {
    double m;
    LONG tt1, tt2;
    bool root1, root2;
    bool warned;
  } cases[] = {{3.5, 6, 6, true, true, false},
               {3.4, 6, 3, true, false, true},
               {3.4, 3, 6, false, true, true},
               {3.4, 6, 6, false, false, false},
               {2, 4, 4, true, true, false}};
  // The warning needs a module under 3.5 and a gear that has both treatment 6 and its own root
  // flag set. One such gear is enough: at 3.4 with treatments 6 and 3 the pinion's flag triggers
  // it, while 3.5 with both gears affected does not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m);
    calc.Set(232, c.m);
    calc.SetInt(190, c.tt1);
    calc.SetInt(203, c.tt2);
    calc.SetFlag(187, c.root1);
    calc.SetFlag(188, c.root2);
    const std::u16string note = ReportOf(calc)[u"kyr_IsTTValid"];
    EXPECT_EQ(!note.empty(), c.warned);
    if (c.warned) {
      EXPECT_EQ(note.rfind(u"Pitch of designed gears is 3.4 mm.", 0), 0u);
    }
  }
  WriteUniformTables();
  // The same calculator drops the note once the tables exist, so their absence is not remembered
  // from the earlier reports.
  EXPECT_EQ(ReportOf(calc)[u"kyr_ToleranceNote"], u"");
}

TEST_F(SpurTestGearObject, MaterialsFromTheGearSteelTable) {
  RegisterMaterialManager();
  ASSERT_TRUE(MakeSteelTable());
  ASSERT_TRUE(AddSteelRow(SteelRow(u"20ХН3А", {{1, 3}, {2, 59}, {4, 900}, {5, 1}})));
  TestCalc calc;
  // The row is in place before the calculator is built, and both gears start with it: 204 becomes
  // 59 where the default is 58, and 208 becomes 900 where it is 820.
  for (int id : {189, 202})
    EXPECT_EQ(std::u16string(calc.Value(id).ToString()), u"20ХН3А");
  EXPECT_EQ(calc.Real(204), 59);
  EXPECT_EQ(calc.Real(208), 900);
  EXPECT_EQ(calc.Text(185), u"Without grinding");
}

// An analysis saved with its results (accuracy records, flags, the parent object's
// id) comes back whole in a new calculator.
TEST_F(SpurTestGearObject, StoredAnalysisComesBack) {
  TestCalc original;
  // These inputs differ from the defaults, so a load that restored nothing could not pass.
  original.SetInt(165, 1);
  original.SetFlag(171, true);
  EXPECT_EQ(original->setValue(KYRVariant(u"8-9-9-Ca"), 235), S_OK);
  kyrWorkID parent;
  parent.fromString(u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  EXPECT_EQ(original->setValue(KYRVariant(parent), 1010), S_OK);
  ASSERT_EQ(original->calculate(0), S_OK);
  IKyrStreamPtr stream = NewStream();
  ASSERT_EQ(original->save(stream), S_OK);
  // Saving leaves the position after the written data, so the stream is rewound before it is read.
  ASSERT_EQ(stream->seek(0, KYRSTM_SEEK_START), S_OK);
  TestCalc copy;
  ASSERT_EQ(copy->load(stream), S_OK);
  // Compared before the copy calculates anything, so the results must have come from the stream.
  for (int id : original.Group(KYRCLC_GROUP_ALL))
    EXPECT_TRUE(SameValue(original.Value(id), copy.Value(id))) << id;
  EXPECT_EQ(copy.Value(1010).GetWorkId(), parent);
  EXPECT_EQ(std::u16string(copy.Value(308).ToString()), std::u16string(original.Value(308).ToString()));
  // Calculating again must give the same values, which shows that the restored inputs are complete
  // enough to reproduce the results.
  ASSERT_EQ(copy->calculate(0), S_OK);
  for (int id : original.Group(KYRCLC_GROUP_ALL))
    EXPECT_TRUE(SameValue(original.Value(id), copy.Value(id))) << id;
}

} // namespace
