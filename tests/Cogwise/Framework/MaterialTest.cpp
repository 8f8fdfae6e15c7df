// The gear material record, the in-memory gear-steel table and the material manager's
// reading operations: opening, row bounds, the column layout and the exact search.

#include "FrameworkTestSupport.h"

#include "GearMaterialManager.h"
#include "GearSteelTable.h"

#include <climits>
#include <limits>
#include <string>

namespace {

// The test's own copy of the column layout.
void WriteRow(GearSteelTable& t, int row, const GearMaterial& m, const std::u16string& comment = u"") {
  t.setCell(row, 0, 0, m.name);
  t.setCell(row, 1, m.heatTreatment, nullptr);
  t.setCell(row, 2, m.surfaceHardness, nullptr);
  t.setCell(row, 3, m.coreHardness, nullptr);
  t.setCell(row, 4, m.bendingEnduranceLimit, nullptr);
  t.setCell(row, 5, m.grindingFactor, nullptr);
  t.setCell(row, 6, m.strengtheningFactor, nullptr);
  t.setCell(row, 7, m.bendingSafetyFactor, nullptr);
  t.setCell(row, 8, m.peakBendingLimit, nullptr);
  t.setCell(row, 9, m.halfProduct, nullptr);
  t.setCell(row, 10, m.yieldStress, nullptr);
  for (int k = 0; k < 5; ++k) {
    const size_t first = static_cast<size_t>(k) * 49;
    const std::u16string piece = first < comment.size() ? comment.substr(first, 49) : u"";
    t.setCell(row, 11 + k, 0, piece.c_str());
  }
  t.setCell(row, 16, m.surfaceUnit, nullptr);
  t.setCell(row, 17, m.coreUnit, nullptr);
}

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

class Materials : public CogwiseFramework {
protected:
  void SetUp() override {
    CogwiseFramework::SetUp();
    table().clear();
    table().setPresent(true);
    IUnknown* object = nullptr;
    ASSERT_EQ(CKyGearMaterialManager::CreateInstance(&object), S_OK);
    ASSERT_NE(object, nullptr);
    void* p = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IKyGearMaterialManager, &p), S_OK);
    object->Release();
    manager = static_cast<IKyGearMaterialManager*>(p);
  }
  void TearDown() override {
    if (manager)
      manager->Release();
    table().clear();
    table().setPresent(true);
    CogwiseFramework::TearDown();
  }
  static GearSteelTable& table() { return GearSteelTable::Instance(); }
  void AddRow(const GearMaterial& m, const std::u16string& comment = u"") {
    WriteRow(table(), table().insertRow(-1), m, comment);
  }

  IKyGearMaterialManager* manager = nullptr;
};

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

TEST_F(Materials, NothingWorksBeforeOpen) {
  AddRow(Steel40X());
  GearMaterial m;
  int row = -7;
  EXPECT_EQ(manager->getCount(), 0);
  EXPECT_EQ(manager->getMaterial(&m, 0), E_FAIL);
  EXPECT_EQ(manager->findMaterial(&row, &m, 0), E_FAIL);
  EXPECT_EQ(row, -7);
  EXPECT_TRUE(m.name.IsEmpty());
}

TEST_F(Materials, OpenOnceAndOnlyWhenTheTableIsThere) {
  AddRow(Steel40X());
  table().setPresent(false);
  EXPECT_EQ(manager->open(), E_FAIL);
  EXPECT_EQ(manager->getCount(), 0);
  table().setPresent(true);
  EXPECT_EQ(manager->open(), S_OK);
  EXPECT_EQ(manager->open(), E_FAIL);
  EXPECT_EQ(manager->getCount(), 1); // the first opening still holds
}

TEST_F(Materials, GetMaterialReadsEveryColumnAndChecksTheRow) {
  const std::u16string comment(120, u'к');
  AddRow(Steel12X2H4BA());
  AddRow(Steel40X(), comment);
  ASSERT_EQ(manager->open(), S_OK);
  ASSERT_EQ(manager->getCount(), 2);

  GearMaterial m;
  ASSERT_EQ(manager->getMaterial(&m, 1), S_OK);
  GearMaterial expected = Steel40X();
  expected.comment = comment.c_str();
  ExpectSameMaterial(m, expected);
  ASSERT_EQ(manager->getMaterial(&m, 0), S_OK);
  ExpectSameMaterial(m, Steel12X2H4BA()); // the comment, too, is read afresh

  for (int row : {-1, 2, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(row);
    GearMaterial untouched = Steel40X();
    EXPECT_EQ(manager->getMaterial(&untouched, row), E_FAIL);
    ExpectSameMaterial(untouched, Steel40X());
  }
}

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
  AddRow(Steel40X());
  ASSERT_EQ(manager->open(), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    for (int column : {1, 9, 16, 17})
      table().setCell(0, column, c.cell, nullptr);
    GearMaterial m;
    ASSERT_EQ(manager->getMaterial(&m, 0), S_OK);
    EXPECT_EQ(m.heatTreatment, c.value);
    EXPECT_EQ(m.halfProduct, c.value);
    EXPECT_EQ(m.surfaceUnit, c.value);
    EXPECT_EQ(m.coreUnit, c.value);
  }
}

TEST_F(Materials, FindMaterialComparesEveryFieldButTheComment) {
  AddRow(Steel40X());
  AddRow(Steel12X2H4BA(), u"a comment");
  AddRow(Steel40X());
  AddRow(Steel12X2H4BA());
  ASSERT_EQ(manager->open(), S_OK);

  struct Case {
    const char* what;
    GearMaterial material;
    int start;
    HRESULT result;
    int row;
  };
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

TEST_F(Materials, WritingOperationsComeWithTheMaterialDialogs) {
  ASSERT_EQ(manager->open(), S_OK);
  const GearMaterial m = Steel40X();
  int row = 0;
  EXPECT_EQ(manager->setMaterial(&m, 0), E_NOTIMPL);
  EXPECT_EQ(manager->addMaterial(&m, &row), E_NOTIMPL);
  EXPECT_EQ(manager->deleteMaterial(0), E_NOTIMPL);
  EXPECT_EQ(manager->showMaterialsDialog(&row, nullptr), E_NOTIMPL);
  EXPECT_EQ(table().getRowCount(), 0);
}

} // namespace
