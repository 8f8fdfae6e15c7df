// The entry point of the bevel strength input dialog: a null calculator, and a host without the
// gear-steel table, where the dialog says so and ends as cancelled with the resources put back.
#include "BevelGear/BevelGearDialogs.h"
#include "BevelGear/KyBevelGearCalc.h"

#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

namespace {

class BevelInitEntry : public ::testing::Test {
protected:
  void SetUp() override { kywin::ResetAll(); }
  void TearDown() override {
    AfxUnlockTempMaps();
    EXPECT_EQ(kywin::Live().windows, 0);
    kywin::ResetAll();
  }
};

TEST_F(BevelInitEntry, NullCalculator) { EXPECT_EQ(ShowBevelInitDialog(nullptr, nullptr), E_POINTER); }

TEST_F(BevelInitEntry, WithoutTheSteelTableTheDialogEndsAsCancelled) {
  IUnknown* object = nullptr;
  ASSERT_EQ(CKyBevelGearCalc::CreateInstance(&object), S_OK);
  IKyBevelGearCalc* calc = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IKyBevelGearCalc, reinterpret_cast<void**>(&calc)), S_OK);
  const HINSTANCE before = reinterpret_cast<HINSTANCE>(0x5150);
  AfxSetResourceHandle(before);
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDOK);
  EXPECT_EQ(ShowBevelInitDialog(calc, nullptr), 1);
  EXPECT_EQ(AfxGetResourceHandle(), before);
  const auto boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Databese of materials of gears is not found");
  EXPECT_EQ(boxes[0].type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
  AfxSetResourceHandle(nullptr);
  calc->Release();
  object->Release();
}

} // namespace
