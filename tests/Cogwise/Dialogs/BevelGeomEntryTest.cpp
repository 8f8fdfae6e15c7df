// The bevel geometry input dialog's entry point in process: a null calculator, Cancel, and a
// calculator that refuses a value half-way through "Analysis", after which every parameter the
// dialog wrote before it is back as it was and the dialog stays open.
#include "BevelGear/BevelGearDialogs.h"
#include "BevelGear/KyBevelGearGeom.h"
#include "BevelGear/KyBevelGearGeomIds.h"

#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

namespace {

class BevelGeomEntry : public ::testing::Test {
protected:
  void SetUp() override { kywin::ResetAll(); }
  void TearDown() override {
    AfxUnlockTempMaps();
    EXPECT_EQ(kywin::Live().windows, 0);
    kywin::ResetAll();
  }
};

// Refuses the face width, which the dialog stores after the gear type, the axial form, both
// angles and the pitches.
class RefusingGeom : public CKyBevelGearGeom {
public:
  HRESULT setValue(const KYRVariant& value, int id) override {
    if (refuse && id == BevelGeom::G_b_i)
      return E_INVALIDARG;
    return CKyBevelGearGeom::setValue(value, id);
  }
  bool refuse = true;
};

void QueueGeomUi(const char* action) {
  const kywin::UiParse parsed = kywin::ParseUi(action);
  ASSERT_TRUE(parsed.action) << parsed.error;
  kywin::QueueUi(*parsed.action);
}

double GeomReal(IKyBevelGearGeom* calc, int id) {
  KYRVariant v;
  calc->getValue(&v, id);
  return v.GetDouble();
}

TEST_F(BevelGeomEntry, NullCalculator) { EXPECT_EQ(ShowBevelGeomDialog(nullptr, nullptr), E_POINTER); }

TEST_F(BevelGeomEntry, ARefusedValueUndoesTheWritesBeforeIt) {
  auto* calc = new RefusingGeom;
  IKyBevelGearGeom* geom = calc;
  const double sum = GeomReal(geom, BevelGeom::G_SUM_i);
  KYRVariant type;
  geom->getValue(&type, BevelGeom::G_GearType_i);
  ASSERT_EQ(type.GetInt(), 0);
  // Circular teeth and a shaft angle of 80 degrees, both stored before the width.
  QueueGeomUi("select 199/1561 With circular teeth");
  QueueGeomUi("set 199/1562 80");
  QueueGeomUi("click 199/1");
  QueueGeomUi("click 199/2");
  EXPECT_EQ(ShowBevelGeomDialog(geom, nullptr), 1);
  const auto boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
  geom->getValue(&type, BevelGeom::G_GearType_i);
  EXPECT_EQ(type.GetInt(), 0);
  EXPECT_EQ(GeomReal(geom, BevelGeom::G_SUM_i), sum);

  // Accepted, the same user stores both.
  calc->refuse = false;
  kywin::ClearMessageBoxLog();
  QueueGeomUi("select 199/1561 With circular teeth");
  QueueGeomUi("set 199/1562 80");
  QueueGeomUi("click 199/1");
  EXPECT_EQ(ShowBevelGeomDialog(geom, nullptr), 0);
  EXPECT_TRUE(kywin::MessageBoxLog().empty());
  geom->getValue(&type, BevelGeom::G_GearType_i);
  EXPECT_EQ(type.GetInt(), 3);
  EXPECT_NEAR(GeomReal(geom, BevelGeom::G_SUM_i), 80 * 3.14159265358979323846 / 180, 1e-12);
  geom->Release();
}

} // namespace
