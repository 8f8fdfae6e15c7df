// The gear material record and the material manager over the gear-steel table of the host
// database: opening, row bounds, the column layout, the exact search, writing with its checks
// and its undo of a refused write, and the description text.

#include "FrameworkTestSupport.h"

#include "../SteelTableSupport.h"
#include "Materials/GearMaterialManager.h"

#include <KyDbTypes.h>

#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

// The test's own copy of the column layout: the record as a table row.
std::vector<kytyp::DbCell> RowOf(const GearMaterial& m, const std::u16string& comment = u"") {
  // Column 0 holds the name, 1 to 10 and 16 to 17 the numbers, 11 to 15 the comment: 18 cells. A
  // column moved in the manager must be moved here too, or the row comparisons fail.
  std::vector<kytyp::DbCell> row =
      SteelRow(std::u16string(static_cast<const WCHAR*>(m.name)), {{1, m.heatTreatment},
                                                                   {2, m.surfaceHardness},
                                                                   {3, m.coreHardness},
                                                                   {4, m.bendingEnduranceLimit},
                                                                   {5, m.grindingFactor},
                                                                   {6, m.strengtheningFactor},
                                                                   {7, m.bendingSafetyFactor},
                                                                   {8, m.peakBendingLimit},
                                                                   {9, m.halfProduct},
                                                                   {10, m.yieldStress},
                                                                   {16, m.surfaceUnit},
                                                                   {17, m.coreUnit}});
  // Piece k starts at character 49k, so a comment of 100 characters gives pieces of 49, 49 and 2
  // and two empty cells. The length test keeps substr from being called with a start past the end,
  // which would throw.
  for (int k = 0; k < 5; ++k) {
    const size_t first = static_cast<size_t>(k) * 49;
    row[static_cast<size_t>(11 + k)].text = first < comment.size() ? comment.substr(first, 49) : u"";
  }
  return row;
}

// Differs from Steel40X in the name and in each number except the two units, so writing one over
// the other reveals a column that was left behind.
GearMaterial Steel12X2H4BA() {
  GearMaterial m;
  m.name = u"12Х2Н4ВА";
  m.heatTreatment = 3;
  m.surfaceHardness = 58;
  m.surfaceUnit = 0;
  m.coreHardness = 400;
  m.coreUnit = 1;
  m.bendingEnduranceLimit = 820;
  m.grindingFactor = 0.75;
  m.strengtheningFactor = 1.0;
  m.bendingSafetyFactor = 1.55;
  m.peakBendingLimit = 2800;
  m.halfProduct = 0;
  m.yieldStress = 850;
  return m;
}

// surfaceUnit is not set and stays at the 0 of an empty record.
GearMaterial Steel40X() {
  GearMaterial m;
  m.name = u"40Х";
  m.heatTreatment = 6;
  m.surfaceHardness = 50;
  m.coreHardness = 269;
  m.coreUnit = 1;
  m.bendingEnduranceLimit = 600;
  m.grindingFactor = 1.0;
  m.strengtheningFactor = 1.1;
  m.bendingSafetyFactor = 1.7;
  m.peakBendingLimit = 2000;
  m.halfProduct = 2;
  m.yieldStress = 640;
  return m;
}

// The checks are EXPECT, so one call reports each field that differs. Doubles are compared
// exactly, because a value must pass through the table unchanged; a NaN would therefore never
// match.
void ExpectSameMaterial(const GearMaterial& a, const GearMaterial& b) {
  EXPECT_EQ(std::u16string(a.name), std::u16string(b.name));
  EXPECT_EQ(a.surfaceHardness, b.surfaceHardness);
  EXPECT_EQ(a.coreHardness, b.coreHardness);
  EXPECT_EQ(a.bendingEnduranceLimit, b.bendingEnduranceLimit);
  EXPECT_EQ(a.grindingFactor, b.grindingFactor);
  EXPECT_EQ(a.strengtheningFactor, b.strengtheningFactor);
  EXPECT_EQ(a.bendingSafetyFactor, b.bendingSafetyFactor);
  EXPECT_EQ(a.peakBendingLimit, b.peakBendingLimit);
  EXPECT_EQ(a.yieldStress, b.yieldStress);
  EXPECT_EQ(a.halfProduct, b.halfProduct);
  EXPECT_EQ(a.heatTreatment, b.heatTreatment);
  EXPECT_EQ(a.surfaceUnit, b.surfaceUnit);
  EXPECT_EQ(a.coreUnit, b.coreUnit);
  EXPECT_EQ(std::u16string(a.comment), std::u16string(b.comment));
}

// Each test starts with a new manager that is not yet open and to which the fixture owns one
// reference. Tests that need rows call Open; the others make the table themselves or do without
// one.
class Materials : public CogwiseFramework {
protected:
  void SetUp() override {
    CogwiseFramework::SetUp();
    manager = NewManager();
  }
  // Releasing an open manager closes its table, so that must come before the base class resets the
  // host. A test that has released the manager itself sets the pointer to null, and the release is
  // skipped.
  void TearDown() override {
    if (manager)
      manager->Release();
    manager = nullptr;
    CogwiseFramework::TearDown();
  }
  // CreateInstance hands out one reference and QueryInterface adds another. Releasing the first
  // leaves the caller with exactly one to give back. If no object was made, the failure is
  // recorded and null returned.
  static IKyGearMaterialManager* NewManager() {
    IUnknown* object = nullptr;
    EXPECT_EQ(CKyGearMaterialManager::CreateInstance(&object), S_OK);
    if (!object)
      return nullptr;
    void* p = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IKyGearMaterialManager, &p), S_OK);
    object->Release();
    return static_cast<IKyGearMaterialManager*>(p);
  }
  // The table with rows, and the manager open on it.
  void Open(std::initializer_list<std::vector<kytyp::DbCell>> rows = {}) {
    // The table must exist before open is called, because open fails on a node without one. A
    // failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(MakeSteelTable());
    for (const auto& row : rows)
      ASSERT_TRUE(AddSteelRow(row));
    ASSERT_EQ(manager->open(), S_OK);
  }
  // rfind with position 0 can match only at the start of the name. A prefix such as "IDBTable::"
  // therefore collects the calls of a whole interface, in the order of the log.
  static std::vector<std::string> Calls(const char* prefix) {
    std::vector<std::string> calls;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call.rfind(prefix, 0) == 0)
        calls.push_back(kytyp::FormatHostCall(call));
    return calls;
  }

  IKyGearMaterialManager* manager = nullptr;
};

ULONGLONG Bits(const DbId& id) { return id.AsBits(); }

// The unset id is the double -0.12345. Its bits are copied with memcpy, since a cast would convert
// the number instead of keeping the bit pattern.
ULONGLONG UnsetBits() {
  const double unset = -0.12345;
  ULONGLONG bits = 0;
  std::memcpy(&bits, &unset, sizeof bits);
  return bits;
}

// A factor of 1 changes nothing when multiplied in. The name is empty and the hardnesses are 0,
// which IsSoundMaterial refuses, so an empty record has to be filled in before it can be stored.
TEST_F(Materials, EmptyRecordHasNoGrindingOrStrengtheningEffect) {
  const GearMaterial m;
  EXPECT_TRUE(m.name.IsEmpty());
  EXPECT_TRUE(m.comment.IsEmpty());
  EXPECT_EQ(m.grindingFactor, 1.0);
  EXPECT_EQ(m.strengtheningFactor, 1.0);
  for (double v : {m.surfaceHardness, m.coreHardness, m.bendingEnduranceLimit, m.bendingSafetyFactor,
                   m.peakBendingLimit, m.yieldStress})
    EXPECT_EQ(v, 0.0);
  for (LONG v : {m.halfProduct, m.heatTreatment, m.surfaceUnit, m.coreUnit})
    EXPECT_EQ(v, 0);
}

TEST_F(Materials, ManagerIsItsClass) {
  EXPECT_EQ(manager->getClassId(), CLSID_KyGearMaterialManager);
  EXPECT_TRUE(manager->isKindOf(IID_IKyGearMaterialManager));
  void* p = nullptr;
  EXPECT_EQ(manager->QueryInterface(IID_IKyGearCalculator, &p), E_NOINTERFACE);
  EXPECT_EQ(CKyGearMaterialManager::CreateInstance(nullptr), E_POINTER);
}

// Accepts up to 16 hexadecimal digits in either case, with blanks around them, and needs no
// padding: "1A" gives 0x1A. A value of zero counts as no id, and so does text with a single wrong
// character; a partly readable text is not cut down to its valid start.
TEST_F(Materials, TheNodeIdIsTheHexadecimalTextOrTheUnsetId) {
  struct Case {
    const char16_t* text;
    ULONGLONG bits;
  };
  const Case cases[] = {
      {u"42B1EA0DCFE18300", 0x42B1EA0DCFE18300ull},
      {u" 42b1ea0dcfe18300 ", 0x42B1EA0DCFE18300ull},
      {u"1A", 0x1Aull},
      {u"", UnsetBits()},
      {u"0", UnsetBits()},
      {u"0000", UnsetBits()},
      {u"steel", UnsetBits()},
      {u"12G4", UnsetBits()},              // hexadecimal only at its start
      {u"42B1EA0DCFE183001", UnsetBits()}, // 17 digits
      {u"-1", UnsetBits()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(Bits(TableNodeIdFromText(c.text)), c.bits);
  }
  EXPECT_EQ(Bits(TableNodeIdFromText(nullptr)), UnsetBits());
  EXPECT_EQ(Bits(GearSteelTableId()), kSteelTableNode);
  // The id goes to the host as the double of those bits.
  EXPECT_EQ(GearSteelTableId().AsDouble(), 19696951746947.0);
}

// The table and its row already exist, so the refusals come from the manager not being open and
// not from missing data. The row number, the record and the table must all stay as they were.
TEST_F(Materials, NothingWorksBeforeOpen) {
  ASSERT_TRUE(MakeSteelTable());
  ASSERT_TRUE(AddSteelRow(RowOf(Steel40X())));
  GearMaterial m;
  const GearMaterial steel = Steel40X();
  int row = -7;
  EXPECT_EQ(manager->getCount(), 0);
  EXPECT_EQ(manager->getMaterial(&m, 0), E_FAIL);
  EXPECT_EQ(manager->setMaterial(&steel, 0), E_FAIL);
  EXPECT_EQ(manager->findMaterial(&row, &m, 0), E_FAIL);
  EXPECT_EQ(manager->addMaterial(&steel, &row), E_FAIL);
  EXPECT_EQ(manager->deleteMaterial(0), E_FAIL);
  EXPECT_EQ(manager->showMaterialsDialog(&row, nullptr), E_FAIL);
  EXPECT_EQ(row, -7);
  EXPECT_TRUE(m.name.IsEmpty());
  EXPECT_EQ(SteelRows(), std::vector<std::vector<kytyp::DbCell>>{RowOf(Steel40X())});
}

// Opening goes from node to table to prepare, and each stage is made to fail in turn. A failed
// attempt leaves the manager closed with a count of 0, and the same manager can still open once
// the table is there.
TEST_F(Materials, OpenAsksTheBrowserForTheNodeAndItsTable) {
  kytyp::ClearHostCalls();
  EXPECT_EQ(manager->open(), E_FAIL); // no node
  kytyp::AddBrowserNode(u"Gear steels", kytyp::DbIdFromBits(kSteelTableNode));
  EXPECT_EQ(manager->open(), E_FAIL); // a node without a table
  EXPECT_EQ(manager->getCount(), 0);
  EXPECT_EQ(Calls("IDBTable::prepare").size(), 0u);

  ASSERT_TRUE(MakeSteelTable());
  ASSERT_TRUE(AddSteelRow(RowOf(Steel40X())));
  // Clears the log of the failed attempts, so the exact lists below hold the calls of the
  // successful opening alone.
  kytyp::ClearHostCalls();
  EXPECT_EQ(manager->open(), S_OK);
  EXPECT_EQ(Calls("IKyBrowser::openNodeById"),
            std::vector<std::string>{"IKyBrowser::openNodeById(null, 19696951746947, 0x1000)"});
  EXPECT_EQ(Calls("IDBElement::getTable"), std::vector<std::string>{"IDBElement::getTable(0, 0, 0)"});
  EXPECT_EQ(Calls("IDBTable::prepare"), std::vector<std::string>{"IDBTable::prepare(0, 0, 0)"});

  EXPECT_EQ(manager->open(), E_FAIL); // the first opening still holds
  EXPECT_EQ(manager->getCount(), 1);
  kytyp::ClearHostCalls();
  manager->Release();
  // Keeps TearDown from releasing the manager a second time.
  manager = nullptr;
  EXPECT_EQ(Calls("IDBTable::close").size(), 1u);
}

TEST_F(Materials, GetMaterialReadsEveryColumnAndChecksTheRow) {
  // 120 characters fill two comment columns and 22 places of a third, so the pieces have to be
  // joined in the right order.
  const std::u16string comment(120, u'к');
  Open({RowOf(Steel12X2H4BA()), RowOf(Steel40X(), comment)});
  ASSERT_EQ(manager->getCount(), 2);

  GearMaterial m;
  ASSERT_EQ(manager->getMaterial(&m, 1), S_OK);
  GearMaterial expected = Steel40X();
  expected.comment = comment.c_str();
  ExpectSameMaterial(m, expected);
  // Row 0 has no comment and is read into the record that still holds row 1's, so text carried
  // over from the last read would show.
  ASSERT_EQ(manager->getMaterial(&m, 0), S_OK);
  ExpectSameMaterial(m, Steel12X2H4BA()); // the comment, too, is read afresh

  // Valid rows run from 0 to the count less one. The ends of the int range are tried too, and a
  // refused read must not touch the caller's record.
  for (int row : {-1, 2, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(row);
    GearMaterial untouched = Steel40X();
    EXPECT_EQ(manager->getMaterial(&untouched, row), E_FAIL);
    ExpectSameMaterial(untouched, Steel40X());
  }
}

// The table holds these integers as doubles. Fractions are cut towards zero, so -1.5 gives -1; NaN
// gives 0, and values beyond the range stop at its ends. The range has to be tested before the
// conversion, because C++ leaves converting a NaN or an oversized double to an integer undefined.
TEST_F(Materials, IntegerColumnsAreTruncatedSafely) {
  struct Case {
    double cell;
    LONG value;
  };
  const Case cases[] = {
      {2.9, 2},
      {-1.5, -1},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e300, INT_MAX},
      {-std::numeric_limits<double>::infinity(), INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    // Each case needs an empty host so that its own row is row 0. The fixture's manager stays
    // closed here, and a separate one is opened and released in each round.
    kytyp::ResetHost();
    IKyGearMaterialManager* fresh = NewManager();
    ASSERT_TRUE(MakeSteelTable());
    ASSERT_TRUE(AddSteelRow(SteelRow(u"40Х", {{1, c.cell}, {9, c.cell}, {16, c.cell}, {17, c.cell}})));
    ASSERT_EQ(fresh->open(), S_OK);
    GearMaterial m;
    ASSERT_EQ(fresh->getMaterial(&m, 0), S_OK);
    EXPECT_EQ(m.heatTreatment, c.value);
    EXPECT_EQ(m.halfProduct, c.value);
    EXPECT_EQ(m.surfaceUnit, c.value);
    EXPECT_EQ(m.coreUnit, c.value);
    fresh->Release();
  }
}

// The search starts at the given row, that row included, and returns the first match. The
// carburized steel stands in rows 1 and 3: starts 0 and 1 find row 1 in spite of its comment, and
// start 2 finds row 3. Numbers must match exactly and names by case. On failure the row number is
// not written, so the -9 stays.
TEST_F(Materials, FindMaterialComparesEveryFieldButTheComment) {
  Open({RowOf(Steel40X()), RowOf(Steel12X2H4BA(), u"a comment"), RowOf(Steel40X()), RowOf(Steel12X2H4BA())});

  struct Case {
    const char* what;
    GearMaterial material;
    int start;
    HRESULT result;
    int row;
  };
  // Takes the record by value, so each case changes its own copy.
  auto with = [](GearMaterial m, auto change) {
    change(m);
    return m;
  };
  const Case cases[] = {
      {"first from 0", Steel12X2H4BA(), 0, S_OK, 1},
      {"at the start row", Steel12X2H4BA(), 1, S_OK, 1},
      {"after the start row", Steel12X2H4BA(), 2, S_OK, 3},
      {"other comment", with(Steel40X(), [](GearMaterial& m) { m.comment = u"other"; }), 0, S_OK, 0},
      {"hardness off by 1e-9", with(Steel40X(), [](GearMaterial& m) { m.surfaceHardness += 1e-9; }), 0, E_FAIL, -9},
      {"name in other case", with(Steel40X(), [](GearMaterial& m) { m.name = u"40х"; }), 0, E_FAIL, -9},
      {"other core unit", with(Steel40X(), [](GearMaterial& m) { m.coreUnit = 2; }), 0, E_FAIL, -9},
      {"other half-product", with(Steel40X(), [](GearMaterial& m) { m.halfProduct = 0; }), 0, E_FAIL, -9},
      {"start past the end", Steel40X(), 4, E_FAIL, -9},
      {"negative start", Steel40X(), -1, E_FAIL, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int row = -9;
    EXPECT_EQ(manager->findMaterial(&row, &c.material, c.start), c.result);
    EXPECT_EQ(row, c.row);
  }
}

// The comment goes into columns 11-15 in pieces of 49 characters, the rest emptied, and
// reads back whole.
TEST_F(Materials, SetMaterialSplitsTheCommentOverFiveColumns) {
  struct Case {
    size_t length;
    std::vector<size_t> pieces; // the lengths in columns 11-15
  };
  // The lengths sit on the edges of the pieces: 49 just fills the first column, 50 puts one
  // character into the second, and 245 is five times 49, the most that fits.
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0}},    {49, {49, 0, 0, 0, 0}},      {50, {49, 1, 0, 0, 0}},
      {98, {49, 49, 0, 0, 0}}, {245, {49, 49, 49, 49, 49}},
  };
  // The row starts with its five comment columns full, so a shorter comment passes only if the
  // columns it does not need are emptied.
  Open({RowOf(Steel40X(), std::u16string(245, u'x'))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // The letters repeat every 26 characters and a piece has 49, so the full pieces begin with
    // different letters (a, x, u, r, o). Swapped pieces would be noticed, which a comment of one
    // repeated letter would not show.
    std::u16string comment;
    for (size_t k = 0; k < c.length; ++k)
      comment += static_cast<char16_t>(u'a' + k % 26);
    GearMaterial m = Steel12X2H4BA();
    m.comment = comment.c_str();
    ASSERT_EQ(manager->setMaterial(&m, 0), S_OK);
    const auto rows = SteelRows();
    EXPECT_EQ(rows[0], RowOf(Steel12X2H4BA(), comment)); // the whole row, every column
    for (size_t k = 0; k < 5; ++k)
      EXPECT_EQ(rows[0][11 + k].text.size(), c.pieces[k]) << "column " << 11 + k;
    GearMaterial back;
    ASSERT_EQ(manager->getMaterial(&back, 0), S_OK);
    ExpectSameMaterial(back, m);
  }
}

// Each case breaks one rule of an otherwise sound record. The name needs more than blanks, the
// hardnesses, limits and factors must be finite and above zero, the list indexes must lie in their
// lists, and the comment must fit its columns. Both writing methods check this before they touch
// the table and answer E_INVALIDARG, not the E_FAIL given for a bad row or a host refusal.
TEST_F(Materials, BadRecordsAreRefusedAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(GearMaterial&)> change;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"empty name", [](GearMaterial& m) { m.name = u""; }},
      {"blank name", [](GearMaterial& m) { m.name = u"  \t"; }},
      {"surface hardness 0", [](GearMaterial& m) { m.surfaceHardness = 0; }},
      {"core hardness negative", [](GearMaterial& m) { m.coreHardness = -5; }},
      {"fatigue limit NaN", [nan](GearMaterial& m) { m.bendingEnduranceLimit = nan; }},
      {"grinding 0", [](GearMaterial& m) { m.grindingFactor = 0; }},
      {"strengthening infinite", [inf](GearMaterial& m) { m.strengtheningFactor = inf; }},
      {"safety factor 0", [](GearMaterial& m) { m.bendingSafetyFactor = 0; }},
      {"peak stress negative", [](GearMaterial& m) { m.peakBendingLimit = -1; }},
      {"yield stress 0", [](GearMaterial& m) { m.yieldStress = 0; }},
      {"heat treatment 7", [](GearMaterial& m) { m.heatTreatment = 7; }},
      {"heat treatment -1", [](GearMaterial& m) { m.heatTreatment = -1; }},
      {"half-product 4", [](GearMaterial& m) { m.halfProduct = 4; }},
      {"surface unit 3", [](GearMaterial& m) { m.surfaceUnit = 3; }},
      {"core unit -1", [](GearMaterial& m) { m.coreUnit = -1; }},
      {"comment of 246", [](GearMaterial& m) { m.comment = std::u16string(246, u'c').c_str(); }},
  };
  Open({RowOf(Steel40X())});
  const auto before = SteelRows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GearMaterial m = Steel12X2H4BA();
    c.change(m);
    EXPECT_FALSE(IsSoundMaterial(m));
    kytyp::ClearHostCalls();
    int row = -3;
    EXPECT_EQ(manager->setMaterial(&m, 0), E_INVALIDARG);
    EXPECT_EQ(manager->addMaterial(&m, &row), E_INVALIDARG);
    EXPECT_EQ(row, -3);
    EXPECT_TRUE(Calls("IDBTable::").empty()); // not even a row asked for
    EXPECT_EQ(SteelRows(), before);
  }
  EXPECT_TRUE(IsSoundMaterial(Steel12X2H4BA()));
  // 245 characters are accepted and 246 refused, which puts the limit exactly at the five columns
  // of 49.
  GearMaterial longest = Steel12X2H4BA();
  longest.comment = std::u16string(245, u'c').c_str();
  EXPECT_TRUE(IsSoundMaterial(longest));
}

// A cell the host refuses, at any of the 18 writes: the row is put back as it was and the
// write answers E_FAIL; an addition takes its new row away again.
TEST_F(Materials, ARefusedCellLeavesTheRowAsItWas) {
  Open({RowOf(Steel40X(), u"old comment")});
  const auto before = SteelRows();
  GearMaterial m = Steel12X2H4BA();
  // The new comment spans three columns and the old one fits in one, so putting the row back must
  // also empty columns that the write had already filled.
  m.comment = std::u16string(100, u'n').c_str();
  for (int k = 0; k < 18; ++k) {
    SCOPED_TRACE(k);
    // One write fails after k have gone through, so k from 0 to 17 covers each cell of the row.
    // Only one failure is planted: the writes that put the old row back must succeed. It is used
    // up by then and has to be planted again for addMaterial.
    ASSERT_TRUE(kytyp::FailDbTable(kSteelTableNode, kytyp::DbTableOp::Write, 1, k));
    EXPECT_EQ(manager->setMaterial(&m, 0), E_FAIL);
    EXPECT_EQ(SteelRows(), before);

    ASSERT_TRUE(kytyp::FailDbTable(kSteelTableNode, kytyp::DbTableOp::Write, 1, k));
    int row = -3;
    EXPECT_EQ(manager->addMaterial(&m, &row), E_FAIL);
    EXPECT_EQ(row, -3);
    EXPECT_EQ(SteelRows(), before);
  }
  // A count of 0 plants no failure, and the same record is now written. This shows that the
  // refusals above came from the host and not from the record.
  ASSERT_TRUE(kytyp::FailDbTable(kSteelTableNode, kytyp::DbTableOp::Write, 0));
  EXPECT_EQ(manager->setMaterial(&m, 0), S_OK);
  EXPECT_EQ(SteelRows()[0], RowOf(m, std::u16string(100, u'n')));
}

// A new row goes to the end and its index is returned. Equal records may stand side by side, as
// the first steel does in rows 0 and 2.
TEST_F(Materials, AddAndDeleteRows) {
  Open();
  const GearMaterial first = Steel40X(), second = Steel12X2H4BA();
  int row = -1;
  ASSERT_EQ(manager->addMaterial(&first, &row), S_OK);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(manager->getCount(), 1);
  ASSERT_EQ(manager->addMaterial(&second, &row), S_OK);
  EXPECT_EQ(row, 1);
  ASSERT_EQ(manager->addMaterial(&first, &row), S_OK);
  EXPECT_EQ(SteelRows(), (std::vector<std::vector<kytyp::DbCell>>{RowOf(first), RowOf(second), RowOf(first)}));

  // When the host refuses the new row, the caller's row number and the count stay unchanged.
  ASSERT_TRUE(kytyp::FailDbTable(kSteelTableNode, kytyp::DbTableOp::Insert, 1));
  row = -3;
  EXPECT_EQ(manager->addMaterial(&first, &row), E_FAIL);
  EXPECT_EQ(row, -3);
  EXPECT_EQ(manager->getCount(), 3);

  ASSERT_TRUE(kytyp::FailDbTable(kSteelTableNode, kytyp::DbTableOp::Delete, 1));
  EXPECT_EQ(manager->deleteMaterial(0), E_FAIL);
  EXPECT_EQ(manager->getCount(), 3);
  for (int bad : {-1, 3})
    EXPECT_EQ(manager->deleteMaterial(bad), E_FAIL);
  EXPECT_EQ(manager->deleteMaterial(0), S_OK); // the later rows move up
  EXPECT_EQ(SteelRows(), (std::vector<std::vector<kytyp::DbCell>>{RowOf(second), RowOf(first)}));
  // Row 2 was valid before the deletion. With two rows left it lies past the end, so indexes kept
  // from before a deletion must not be used again.
  EXPECT_EQ(manager->setMaterial(&first, 2), E_FAIL);
}

// A comment, if there is one, is the whole description. The list of properties appears when the
// comment is empty or the flag asks for it, and the comment is then left out. Lines are joined by
// a carriage return and line feed, with none after the last.
TEST_F(Materials, FormatDescription) {
  GearMaterial m;
  m.heatTreatment = 3;
  m.surfaceHardness = 58;
  m.surfaceUnit = 0;
  m.coreHardness = 30;
  m.coreUnit = 0;
  m.halfProduct = 0;
  const std::u16string properties = u"Method of heat treatment: Carburizing\r\nHardness of surface: 58 HRC\r\n"
                                    u"Hardness of heart: 30 HRC\r\nHalf-product making: Forging";
  struct Case {
    const char* what;
    const char16_t* comment;
    bool propertiesFlag;
    std::u16string text;
  };
  const Case cases[] = {
      {"no comment", u"", false, properties},
      {"comment", u"Case-hardened", false, u"Case-hardened"},
      {"comment, properties asked", u"Case-hardened", true, properties},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.comment = c.comment;
    // The old text must be replaced, not added to.
    KyrStringW text = u"stale";
    EXPECT_EQ(m.FormatDescription(text, c.propertiesFlag), S_OK);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), c.text);
  }
  // Indexes outside their lists, as a table row may hold them, show "-".
  GearMaterial odd;
  odd.heatTreatment = 7;
  odd.surfaceHardness = 2.5;
  odd.surfaceUnit = 3;
  odd.coreUnit = -1;
  odd.halfProduct = 99;
  KyrStringW text;
  odd.FormatDescription(text, true);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)),
            u"Method of heat treatment: -\r\nHardness of surface: 2.5 -\r\nHardness of heart: 0 -\r\n"
            u"Half-product making: -");
}

// Reading does not apply the checks made on writing: a heat treatment of 9 or a half-product of -2
// comes back unchanged. A record that was read may therefore be refused by setMaterial, and code
// that uses these indexes has to check them against its lists first, as FormatDescription does.
TEST_F(Materials, RowsOutsideTheListsAreReadAsTheyAre) {
  Open({SteelRow(u"odd", {{1, 9}, {9, -2}, {16, 5}, {17, 3}})});
  GearMaterial m;
  ASSERT_EQ(manager->getMaterial(&m, 0), S_OK);
  EXPECT_EQ(m.heatTreatment, 9);
  EXPECT_EQ(m.halfProduct, -2);
  EXPECT_EQ(m.surfaceUnit, 5);
  EXPECT_EQ(m.coreUnit, 3);
}

} // namespace
