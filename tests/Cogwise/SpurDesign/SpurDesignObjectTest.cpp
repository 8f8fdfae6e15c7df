// The spur gear design analysis as an object: its table, defaults, groups, display
// forms, edit checks, error texts, editable results, report variables and materials.

#include "SpurTestSupport.h"

#include "SpurGear/KySpurGearCalc.h"

#include <KyReportList.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using Calc = CalcRef<CKySpurGearCalc>;

// Adds nothing to SpurFixture; the separate name only gives these tests a suite of their own.
class SpurDesignObject : public SpurFixture {};

// Angles are stored in radians and shown in degrees, so the tests convert with this constant. The
// default helix input 0.2617993877991494, for example, is 15 · π / 180.
constexpr double kPi = 3.14159265358979323846;

TEST_F(SpurDesignObject, FactoryMakesTheClassWithItsInterfaces) {
  IUnknown* object = nullptr;
  ASSERT_EQ(CKySpurGearCalc::CreateInstance(&object), S_OK);
  ASSERT_NE(object, nullptr);
  for (const IID& iid : {IID_IKySpurGearCalc, IID_IKyGearCalculator, IID_IKyCalculator, IID_IKyObject}) {
    void* p = nullptr;
    EXPECT_EQ(object->QueryInterface(iid, &p), S_OK);
    ASSERT_NE(p, nullptr);
    // A successful QueryInterface adds a reference. Giving it back in each pass leaves only the
    // one from CreateInstance, which is why the last Release of this test must return 0.
    object->Release();
  }
  void* p = nullptr;
  // A refused interface adds no reference, so no Release follows here.
  EXPECT_EQ(object->QueryInterface(IID_IKySpurGearTest, &p), E_NOINTERFACE);
  EXPECT_EQ(dynamic_cast<CKySpurGearCalc*>(object)->getClassId(), IID_IKySpurGearCalc);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(CKySpurGearCalc::CreateInstance(nullptr), E_POINTER);
}

// Every row: a unique id and name, a caption with a text, pairs that point at each
// other, and the symbol rule of the names (pinion 1, gear 2).
TEST_F(SpurDesignObject, TableRowsAreConsistent) {
  Calc calc;
  const std::vector<int> all = calc.Group(KYRCLC_GROUP_ALL);
  ASSERT_EQ(all.size(), 232u);
  std::set<int> ids(all.begin(), all.end());
  // A set drops duplicates, so the same size as the list proves that each id occurs once.
  EXPECT_EQ(ids.size(), 232u);
  std::set<std::u16string> names;
  for (int id : all) {
    const KyCalcParam* row = calc->FindParam(id);
    ASSERT_NE(row, nullptr);
    const std::u16string name(row->name);
    // rfind with start 0 can match only at the very beginning, which makes this a prefix test.
    EXPECT_EQ(name.rfind(u"kyr_", 0), 0u) << id;
    EXPECT_TRUE(names.insert(name).second) << id;
    KyrStringW caption;
    EXPECT_TRUE(calc->getParamCaption(&caption, id));
    EXPECT_FALSE(caption.IsEmpty()) << "caption of " << id;
    int paired = 0;
    // Rows without a partner return false and skip the block. For the others the way back from the
    // partner must end at the id the loop started from.
    if (calc->getPairedParam(id, &paired)) {
      int back = 0;
      EXPECT_TRUE(calc->getPairedParam(paired, &back));
      EXPECT_EQ(back, id);
      const std::u16string other(calc->FindParam(paired)->name);
      // Only the lengths are compared: two names that differ by swapping one digit for another
      // pass, while a suffix on one side alone fails.
      EXPECT_EQ(name.size(), other.size());
    }
    // Inputs, the recommendations and the reserved rows have no picture; every
    // computed row has one of its own.
    int image = -1;
    EXPECT_TRUE(calc->getParamImage(&image, id));
    // The ending _i marks an input. The size test comes first because size() - 2 is unsigned and
    // would wrap around for a shorter name.
    const bool input = name.size() > 2 && name.substr(name.size() - 2) == u"_i";
    // Comparing two truth values tests both directions: the listed rows must have image 0, and
    // each remaining row must have some other number.
    EXPECT_EQ(image == 0, input || id >= 1000 || (id >= 160 && id <= 164)) << id;
  }
  int paired = -1;
  EXPECT_TRUE(calc->getPairedParam(54, &paired));
  EXPECT_EQ(paired, 55);
  EXPECT_TRUE(calc->getPairedParam(189, &paired));
  EXPECT_EQ(paired, 202);
  // paired still holds 202 from the call before, so the 0 expected next shows that a failed lookup
  // clears its output.
  EXPECT_FALSE(calc->getPairedParam(60, &paired)); // n1 has no gear row
  EXPECT_EQ(paired, 0);
  KyrStringW caption;
  EXPECT_TRUE(calc->getParamCaption(&caption, 59));
  EXPECT_EQ(std::u16string(caption), u"Ratio of gears couple");
  EXPECT_TRUE(calc->getParamCaption(&caption, 107));
  EXPECT_EQ(std::u16string(caption), u"Contact stress");
  // A row without a description gets this placeholder, so the loop's check for a non-empty caption
  // holds for such rows too.
  EXPECT_TRUE(calc->getParamCaption(&caption, 160));
  EXPECT_EQ(std::u16string(caption), u"-= Description is not defined =-");
}

TEST_F(SpurDesignObject, DefaultsOfANewAnalysis) {
  Calc calc;
  const struct {
    int id;
    double value;
  } reals[] = {{167, 2.0},   {168, 200},  {181, 200},  {173, 600}, {175, 600}, {169, 10000},
               {182, 10000}, {178, 1.0},  {179, 1.0},  {176, 0},   {177, 0},   {166, 0.2617993877991494},
               {180, 1.0},   {191, 58},   {204, 58},   {193, 400}, {206, 400}, {195, 820},
               {208, 820},   {196, 0.75}, {209, 0.75}, {197, 1.0}, {210, 1.0}, {198, 1.55},
               {211, 1.55},  {199, 2800}, {212, 2800}, {201, 850}, {214, 850}};
  for (const auto& r : reals)
    EXPECT_EQ(calc.Real(r.id), r.value) << r.id;
  const struct {
    int id;
    LONG value;
  } ints[] = {{172, 1}, {165, 0}, {174, 8}, {190, 3}, {203, 3}, {192, 0},
              {205, 0}, {194, 1}, {207, 1}, {200, 0}, {213, 0}};
  for (const auto& r : ints) {
    // The stored type is checked beside the number, because the edit checks and display texts
    // treat an integer and a real differently.
    EXPECT_EQ(calc.Value(r.id).GetType(), KYRVT_INT) << r.id;
    EXPECT_EQ(calc.Value(r.id).GetInt(), r.value) << r.id;
  }
  for (int id : {170, 171, 183, 184, 185, 186, 187, 188}) {
    EXPECT_EQ(calc.Value(id).GetType(), KYRVT_BOOL) << id;
    // Of these flags only 170 starts as true.
    EXPECT_EQ(calc.Value(id).GetBool(), id == 170) << id;
  }
  EXPECT_EQ(std::u16string(calc.Value(189).ToString()), u"12Х2Н4ВА");
  EXPECT_EQ(std::u16string(calc.Value(202).ToString()), u"12Х2Н4ВА");
  EXPECT_EQ(std::u16string(calc.Value(305).ToString()), u"");
  EXPECT_EQ(std::u16string(calc.Value(1001).ToString()), u"Analysis");
  EXPECT_EQ(std::u16string(calc.Value(1003).ToString()), u"One-stage spur gear transmission analysis");
  // The template: line feeds are CR LF, and it names its values in brackets.
  const std::u16string comment(calc.Value(1006).ToString());
  EXPECT_EQ(comment.rfind(u"Initial data:\r\n\r\n", 0), 0u);
  EXPECT_NE(comment.find(u"[kyr_m]"), std::u16string::npos);
  // Visits each line feed in turn and looks at the character before it. With the opening checked
  // above, the first line feed has text in front of it, so i - 1 stays inside the string.
  for (size_t i = comment.find(u'\n'); i != std::u16string::npos; i = comment.find(u'\n', i + 1))
    EXPECT_EQ(comment[i - 1], u'\r');
  // Computed values have none yet.
  for (int id : calc.Group(KYRCLC_GROUP_COMPUTED))
    EXPECT_EQ(calc.Real(id), KYRCLC_UNDEFINED) << id;
}

TEST_F(SpurDesignObject, UnknownAndReadOnlyIds) {
  Calc calc;
  KYRVariant v(1.0);
  // S_FALSE is a success code, so a caller that tests only for failure would not notice that
  // nothing was stored; the exact code has to be compared.
  EXPECT_EQ(calc->setValue(v, 2), S_FALSE);
  EXPECT_EQ(calc->setValue(v, 33), S_FALSE);
  // Unlike 2, the id 1003 belongs to a row with a readable text, but that row takes no new value.
  EXPECT_EQ(calc->setValue(KYRVariant(u"x"), 1003), S_FALSE);
  EXPECT_EQ(calc->getValue(&v, 2), S_FALSE);
  EXPECT_FALSE(calc->getValueText(&v, 2));
  // A computed row such as kyr_z1 can be written from outside, which is how a user's override gets
  // in before a recalculation.
  EXPECT_EQ(calc->setValueByName(KYRVariant(3.0), u"kyr_z1"), S_OK);
  EXPECT_EQ(calc.Real(54), 3.0);
  // Names are matched with their case: kyr_Z1 does not find kyr_z1.
  EXPECT_EQ(calc->setValueByName(KYRVariant(3.0), u"kyr_Z1"), E_INVALIDARG);
  KyrArray<int> ids;
  EXPECT_FALSE(calc->getGroupParams(ids, 1004));
  EXPECT_EQ(ids.GetSize(), 0);
}

TEST_F(SpurDesignObject, Groups) {
  Calc calc;
  EXPECT_EQ(calc.Group(KYRCLC_GROUP_INPUTS).size(), 52u);
  const std::vector<int> computed = calc.Group(KYRCLC_GROUP_COMPUTED);
  EXPECT_EQ(computed.size(), 176u);
  // Same size as a set means that no id is listed twice in the group.
  EXPECT_EQ(std::set<int>(computed.begin(), computed.end()).size(), computed.size());
  // Results: the reverse values only with reverse loading, the helix values only for
  // helical gears; every result is also computed.
  const std::set<int> reverseIds = {221, 224, 225, 17, 18, 215, 216, 226, 222, 227};
  for (bool reverse : {false, true})
    for (LONG type : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "reverse " << reverse << " type " << type);
      calc.SetFlag(171, reverse);
      calc.SetInt(165, type);
      const std::vector<int> results = calc.Group(KYRCLC_GROUP_RESULTS);
      // The full list of 171 belongs to helical teeth with reverse loading. Straight teeth without
      // reverse loading lose 10 and 2 ids, which leaves 159.
      EXPECT_EQ(results.size(), 171u - (reverse ? 0 : 10) - (type ? 0 : 2));
      for (int id : results)
        EXPECT_NE(std::find(computed.begin(), computed.end(), id), computed.end()) << id;
      // Counting, instead of just finding, also catches an id that is listed twice.
      for (int id : reverseIds)
        EXPECT_EQ(std::count(results.begin(), results.end(), id), reverse ? 1 : 0) << id;
      EXPECT_EQ(std::count(results.begin(), results.end(), 42), type ? 1 : 0);
      EXPECT_EQ(std::count(results.begin(), results.end(), 43), type ? 1 : 0);
    }
}

TEST_F(SpurDesignObject, DisplayTexts) {
  Calc calc;
  calc.Set(48, 20 * kPi / 180);
  // This value and the next two are real numbers, yet the first table expects dashes for them: 43
  // and 42 are hidden for straight teeth, 17 without reverse loading.
  calc.Set(43, 12 * kPi / 180);
  calc.Set(42, 1.25);
  calc.Set(17, 3e6);
  // An undefined value shows a dash, whereas infinity and NaN show the word Error.
  calc.Set(88, KYRCLC_UNDEFINED);
  calc.Set(89, INFINITY);
  calc.Set(90, NAN);
  calc.Set(1000, 4);
  // Display and storage differ for some rows: the scheme stored as 8 is shown as 9, and the helix
  // input stored in radians is shown as 15. The dash at 181 hides its default of 200, since
  // reverse loading is off.
  const struct {
    int id;
    const char16_t* text;
  } fresh[] = {
      {166, u"15"},
      {174, u"9"},
      {220, u"-"},
      {48, u"20"},
      {43, u"-"},
      {42, u"-"},
      {17, u"-"},
      {181, u"-"},
      {88, u"-"},
      {89, u"Error"},
      {90, u"Error"},
      {1000, u"4.00"},
      {165, u"Straight-teeth"},
      {172, u"Average equal-probable"},
      {170, u"Yes"},
      {171, u"No"},
      {185, u"Roughing"},
      {190, u"Carburizing"},
      {192, u"HRC"},
      {194, u"HB"},
      {200, u"Forging"},
      {189, u"12Х2Н4ВА"},
      {168, u"200"},
  };
  for (const auto& c : fresh)
    EXPECT_EQ(calc.Text(c.id), c.text) << c.id;
  // The shown scheme stays an integer variant; it is not turned into a string.
  KYRVariant scheme;
  ASSERT_TRUE(calc->getValueText(&scheme, 174));
  EXPECT_EQ(scheme.GetType(), KYRVT_INT);

  // Helical gears, reverse loading, other words.
  calc.SetInt(165, 2);
  // Reverse loading brings out 17 and 181, as the helical type just set brings out 42 and 43.
  calc.SetFlag(171, true);
  calc.SetFlag(185, true);
  calc.Set(209, 1.0); // the gear is not ground
  calc.SetFlag(186, true);
  calc.SetInt(172, 4);
  calc.SetInt(203, 6);
  calc.SetInt(213, 3);
  calc.SetInt(207, 2);
  // The first four rows were dashes in the table above. Their stored values have not been touched
  // since; only the type and the reverse flag changed.
  const struct {
    int id;
    const char16_t* text;
  } changed[] = {{43, u"12"},          {42, u"1.25"},
                 {17, u"3e+06"},       {181, u"200"},
                 {171, u"Yes"},        {165, u"Herring-bone"},
                 {185, u"Finishing"},  {186, u"Without grinding"},
                 {172, u"Very light"}, {203, u"Hardening by high frequency current"},
                 {213, u"Casting"},    {207, u"HV"}};
  for (const auto& c : changed)
    EXPECT_EQ(calc.Text(c.id), c.text) << c.id;
  // An enumeration outside its words shows its number.
  calc.SetInt(165, 7);
  EXPECT_EQ(calc.Text(165), u"7");
}

TEST_F(SpurDesignObject, DisplayTextsGoBack) {
  Calc calc;
  EXPECT_TRUE(calc->setValueText(KYRVariant(30.0), 166));
  EXPECT_NEAR(calc.Real(166), kPi / 6, 1e-15);
  // Straight teeth show 43 as a dash, but a value entered there is still read as degrees: 10 is
  // stored as π / 18.
  EXPECT_TRUE(calc->setValueText(KYRVariant(10.0), 43));
  EXPECT_NEAR(calc.Real(43), kPi / 18, 1e-15);
  EXPECT_TRUE(calc->setValueText(KYRVariant(u"Yes"), 171));
  EXPECT_TRUE(calc.Value(171).GetBool());
  EXPECT_TRUE(calc->setValueText(KYRVariant(u"yes"), 171)); // exact comparison: not Yes
  EXPECT_FALSE(calc.Value(171).GetBool());
  EXPECT_TRUE(calc->setValueText(KYRVariant(true), 170)); // no text, so not Yes
  // 170 starts as true in a new analysis, so false here proves that the call did write.
  EXPECT_FALSE(calc.Value(170).GetBool());
  EXPECT_FALSE(calc->setValueText(KYRVariant(4.0), 1000));
  EXPECT_TRUE(calc->setValueText(KYRVariant(5.0), 174)); // the scheme is stored as given
  EXPECT_EQ(calc.Value(174).GetInt(), 5);
  EXPECT_FALSE(calc->setValueText(KYRVariant(5.0), 2));
}

TEST_F(SpurDesignObject, CheckEdit) {
  Calc calc;
  // The displacement cases are measured against this sum: 0.2 + 0.3 keeps 0.5 and passes, 0.25 +
  // 0.3 gives 0.55 and is refused.
  calc.Set(51, 0.5);
  const KYRVariant none;
  // A new teeth sum may differ from the stored one by at most 2 either way: 33 to 35 passes, 32 to
  // 35 and 34 to 31 do not. Teeth numbers must add up to the stored sum, as 12 + 22 = 34 does and
  // 12 + 23 does not. Id 41 has no such rule, so even a text passes.
  const struct {
    double zSum;
    int id;
    KYRVariant value;
    // The partner gear's value. The empty variant means that none was given, which the check of a
    // single teeth number refuses.
    KYRVariant second;
    HRESULT expected;
  } cases[] = {
      {32, 47, KYRVariant(35.0), none, static_cast<HRESULT>(0x8004BA19u)},
      {34, 47, KYRVariant(35.0), none, S_OK},
      {33, 47, KYRVariant(35.0), none, S_OK},
      {34, 47, KYRVariant(LONG(35)), none, static_cast<HRESULT>(0x8004BA19u)}, // not a real
      {34, 47, KYRVariant(31.0), none, static_cast<HRESULT>(0x8004BA19u)},
      {34, 54, KYRVariant(12.0), KYRVariant(22.0), S_OK},
      {34, 55, KYRVariant(12.0), KYRVariant(23.0), static_cast<HRESULT>(0x8004BA1Au)},
      {34, 54, KYRVariant(12.0), none, static_cast<HRESULT>(0x8004BA1Au)},
      {34, 49, KYRVariant(0.2), KYRVariant(0.3), S_OK},
      {34, 50, KYRVariant(0.25), KYRVariant(0.3), static_cast<HRESULT>(0x8004BA1Bu)},
      {34, 49, KYRVariant(u"0.2"), KYRVariant(0.3), static_cast<HRESULT>(0x8004BA1Bu)},
      {34, 41, KYRVariant(u"anything"), none, S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " sum " << c.zSum);
    calc.Set(47, c.zSum);
    EXPECT_EQ(calc->checkEdit(c.id, c.value, c.second), c.expected);
  }
}

TEST_F(SpurDesignObject, ErrorTexts) {
  Calc calc;
  // No calculation has run on this object, so E_INVALIDARG yields just the general sentence. After
  // calculate has refused an input, the text for the same code also names that input.
  const struct {
    unsigned code;
    const char16_t* text;
  } cases[] = {
      {0x8004BA18u,
       u"Calculation error. It is impossible to find angle of teeth inclination according to initial data."},
      {0x8004BA19u, u"It is not recommended to correct summary number of teeth more than on to 2."},
      {0x8004BA1Bu, u"Summary coefficient of displacement of initial operating contour must be kept constant."},
      {0x8004BA22u, u"Calculation error. It is impossible to find angle gearing according to initial data."},
      {0x8004BA10u, u"Analysis was created in new version and can not be read."},
      {0x80070057u, u"Incorrect data."},
      {0x80004005u, u"Error. Check rightness of initial data. If error will be repeated apply to developer"},
  };
  for (const auto& c : cases) {
    KyrStringW text;
    EXPECT_TRUE(calc->getErrorText(&text, static_cast<HRESULT>(c.code)));
    EXPECT_EQ(std::u16string(text), c.text);
  }
  KyrStringW text;
  EXPECT_TRUE(calc->getErrorText(&text, static_cast<HRESULT>(0x8004BA1Au)));
  EXPECT_EQ(std::u16string(text).rfind(u"Summary number of teeth must be kept constant.", 0), 0u);
  // text still holds the message of the call before, so finding it empty afterwards shows that an
  // unknown code clears it.
  EXPECT_FALSE(calc->getErrorText(&text, S_OK));
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(SpurDesignObject, EditableResults) {
  Calc calc;
  const std::set<int> editable = {3,   4,   5,   6,   23,  24,  34,  41,  43,  45,  47,  49,  50,
                                  54,  55,  67,  68,  83,  92,  104, 105, 113, 114, 115, 121, 135,
                                  136, 139, 140, 150, 151, 152, 153, 154, 155, 220, 224, 225, 302};
  // Checks both directions: ids in the set must be editable and all other rows of the table must
  // not.
  for (int id : calc.Group(KYRCLC_GROUP_ALL))
    EXPECT_EQ(calc->isEditable(id), editable.count(id) == 1) << id;
  // Neither 1 nor 1003 is in the set above. The calculator already exists and has answered for
  // both, so the setting must be read at the time of the call.
  kytyp::ImportSettings({{u"Cogwise.dll", {{u"CalculatorDebugMode", true, 1, u"", false, {}}}}});
  EXPECT_TRUE(calc->isEditable(1));
  EXPECT_TRUE(calc->isEditable(1003));
}

// The report: every row's display text, then the module chamfers and the heat
// treatment warning.
TEST_F(SpurDesignObject, ReportVariables) {
  Calc calc;
  EXPECT_FALSE(calc->getReportVariables()); // the host has no report list
  // The same calculator succeeds from here on, so the report list is looked up at each call and
  // not once at construction.
  RegisterReportList();
  auto pairsOf = [&] {
    IKyReportListPtr list = calc->getReportVariables();
    // A lambda that returns a value cannot use ASSERT_TRUE, which returns without one; hence
    // EXPECT_TRUE.
    EXPECT_TRUE(list);
    const auto* report = dynamic_cast<TestReportList*>(static_cast<IKyReportList*>(list));
    EXPECT_EQ(report->order.size(), 236u); // the rows, the warning lines and three additions
    // Returned by value, because list gives up its reference when the lambda ends and the report
    // may go with it.
    return report->pairs;
  };
  // With module 3 the two chamfers are 0.25 · 3 = 0.75 and 0.4 · 3 = 1.2.
  calc.Set(41, 3);
  auto pairs = pairsOf();
  EXPECT_EQ(pairs[u"kyr_0.25m"], u"0.75");
  EXPECT_EQ(pairs[u"kyr_0.4m"], u"1.2");
  EXPECT_EQ(pairs[u"kyr_IsTTValid"], u"");
  EXPECT_EQ(pairs[u"kyr_BETA_i"], u"15");
  EXPECT_EQ(pairs[u"kyr_Scheme_i"], u"9");

  // The warning needs a module below a limit, met at 3.4 but not at 3.5, and one gear that has
  // both treatment 6 and its own root flag. In the fifth row the pinion has the treatment but only
  // the gear has the flag, so there is no warning.
  const struct {
    double m;
    LONG tt1, tt2;
    bool root1, root2;
    bool warned;
  } cases[] = {
      {3, 6, 3, true, false, true},   {3, 3, 6, false, true, true},  {3.4, 6, 6, true, true, true},
      {3.5, 6, 6, true, true, false}, {3, 6, 3, false, true, false}, {3, 3, 3, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "m " << c.m << " tt " << c.tt1 << "/" << c.tt2);
    calc.Set(41, c.m);
    calc.SetInt(190, c.tt1);
    calc.SetInt(203, c.tt2);
    calc.SetFlag(187, c.root1);
    calc.SetFlag(188, c.root2);
    const std::u16string note = pairsOf()[u"kyr_IsTTValid"];
    EXPECT_EQ(!note.empty(), c.warned);
    if (c.warned) {
      // %g drops trailing zeros, so the expected opening reads 3 mm or 3.4 mm.
      KyrStringW first;
      first.Format(u"Pitch of designed gears is %g mm.", c.m);
      EXPECT_EQ(note.rfind(std::u16string(first), 0), 0u) << std::string(note.begin(), note.end());
    }
  }
}

// The default steel stays without a table that holds other steels; a table whose
// rows do not hold it gives both gears its first row.
TEST_F(SpurDesignObject, MaterialsFromTheGearSteelTable) {
  RegisterMaterialManager();
  {
    // Each stage makes a new calculator, since the steel is already in place when a new object is
    // first read, with no call in between.
    Calc calc;
    EXPECT_EQ(std::u16string(calc.Value(189).ToString()), u"12Х2Н4ВА"); // no table to open
  }
  ASSERT_TRUE(MakeSteelTable());
  {
    Calc calc;
    EXPECT_EQ(std::u16string(calc.Value(189).ToString()), u"12Х2Н4ВА"); // empty table
  }
  // The numbers differ from the defaults 3, 820 and 0.75 of the treatment, the strength row 195
  // and the factor 196, so a value that was not taken from the row would show.
  ASSERT_TRUE(AddSteelRow(SteelRow(u"40Х", {{1, 6}, {2, 50}, {4, 600}, {16, 0}})));
  {
    Calc calc;
    for (int id : {189, 202})
      EXPECT_EQ(std::u16string(calc.Value(id).ToString()), u"40Х");
    EXPECT_EQ(calc.Value(190).GetInt(), 6);
    EXPECT_EQ(calc.Value(203).GetInt(), 6);
    EXPECT_EQ(calc.Real(195), 600);
    EXPECT_EQ(calc.Real(208), 600);
    EXPECT_EQ(calc.Real(196), 0); // the row's grinding factor
  }
}

} // namespace
