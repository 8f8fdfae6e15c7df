// The results browser's entry point in process (no host, so no set storage): its end codes for
// OK, Cancel and "Back", the resource handle put back, the answer without an installed browser,
// and the symbol strips holding a picture for every index the calculators use.
#include "BevelGear/KyBevelGearCalc.h"
#include "BevelGear/KyBevelGearGeom.h"
#include "Dialogs/GearDialogBase.h"
#include "Frame/GearDialogs.h"
#include "Results/GearsResultDialog.h"
#include "SpurGear/KySpurGearCalc.h"
#include "SpurGear/KySpurGearTest.h"
#include "TestCalculator.h"

#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class GearsResultEntry : public ::testing::Test {
protected:
  // The plug-in's start-up installs the browser; here the fixture does.
  void SetUp() override {
    kywin::ResetAll();
    InstallGearsResultDialog(true);
  }
  void TearDown() override {
    InstallGearsResultDialog(false);
    AfxUnlockTempMaps();
    EXPECT_EQ(kywin::Live().windows, 0);
    kywin::ResetAll();
  }
};

// A new calculator of class C as its gear interface, with the one reference the caller releases.
template <class C> IKyGearCalculator* NewGearCalculator() {
  IUnknown* object = nullptr;
  if (C::CreateInstance(&object) != S_OK)
    return nullptr;
  IKyGearCalculator* calc = nullptr;
  object->QueryInterface(IID_IKyGearCalculator, reinterpret_cast<void**>(&calc));
  object->Release();
  return calc;
}

TEST_F(GearsResultEntry, EndCodes) {
  EXPECT_EQ(ShowGearsResultDialog(nullptr, nullptr), E_POINTER);
  IKyGearCalculator* calc = NewGearCalculator<CKySpurGearCalc>();
  ASSERT_NE(calc, nullptr);
  ASSERT_EQ(calc->calculate(0), S_OK);
  struct Case {
    const char* action;
    int result;
  };
  const Case cases[] = {{"click 105/1", 0}, {"click 105/2", 1}, {"click 105/1023", KYRCLC_RESULT_BACK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    const HINSTANCE before = reinterpret_cast<HINSTANCE>(0x5150);
    AfxSetResourceHandle(before);
    const kywin::UiParse parsed = kywin::ParseUi(c.action);
    ASSERT_TRUE(parsed.action) << parsed.error;
    kywin::QueueUi(*parsed.action);
    EXPECT_EQ(ShowGearsResultDialog(calc, nullptr), c.result);
    EXPECT_EQ(AfxGetResourceHandle(), before);
    EXPECT_TRUE(kywin::TakeLeftoverUi().empty());
  }
  AfxSetResourceHandle(nullptr);
  calc->Release();
}

// Before the start-up or after the unload there is no browser: a failure, no dialog, and the
// calculator check still comes first.
TEST_F(GearsResultEntry, WithoutAnInstalledBrowserTheEntryFails) {
  InstallGearsResultDialog(false);
  EXPECT_EQ(ShowGearsResultDialog(nullptr, nullptr), E_POINTER);
  IKyGearCalculator* calc = NewGearCalculator<CKySpurGearCalc>();
  ASSERT_NE(calc, nullptr);
  const kywin::UiParse parsed = kywin::ParseUi("click 105/1");
  ASSERT_TRUE(parsed.action) << parsed.error;
  kywin::QueueUi(*parsed.action);
  EXPECT_EQ(ShowGearsResultDialog(calc, nullptr), E_FAIL);
  EXPECT_EQ(kywin::TakeLeftoverUi().size(), 1u);
  EXPECT_EQ(kywin::Live().windows, 0);
  calc->Release();
}

TEST_F(GearsResultEntry, TheSymbolStripsCoverEveryPictureIndex) {
  int largest = -1;
  for (IKyGearCalculator* calc : {NewGearCalculator<CKyBevelGearCalc>(), NewGearCalculator<CKyBevelGearGeom>(),
                                  NewGearCalculator<CKySpurGearCalc>(), NewGearCalculator<CKySpurGearTest>()}) {
    ASSERT_NE(calc, nullptr);
    KyrArray<int> ids;
    ASSERT_TRUE(calc->getGroupParams(ids, KYRCLC_GROUP_ALL));
    for (int i = 0; i < ids.GetSize(); ++i) {
      int image = -1;
      if (calc->getParamImage(&image, ids[i]))
        largest = std::max(largest, image);
    }
    calc->Release();
  }
  // The spur validation's table reaches 260.
  EXPECT_GE(largest, 260);
  GearResourceScope resources;
  CImageList images;
  ASSERT_TRUE(LoadGearSymbolImages(images));
  EXPECT_GT(images.GetImageCount(), largest);
  int cx = 0;
  int cy = 0;
  images.GetIconSize(cx, cy);
  EXPECT_EQ(cx, 50);
}

// The editor converts its text to the parameter's own kind and refuses what is none of it
// before anything reaches the calculator; the test calculator's captions have no text.
TEST_F(GearsResultEntry, TheParameterEditorTakesTheParameterKind) {
  IUnknown* object = nullptr;
  ASSERT_EQ(CTestGearCalc::CreateInstance(&object), S_OK);
  auto* calc = dynamic_cast<CTestGearCalc*>(object);
  ASSERT_NE(calc, nullptr);
  struct Case {
    int id;
    const char* text;
    const char16_t* box; // null: accepted
    const char* stored;
  };
  const Case cases[] = {
      {12, "yes", u"Value of the parameter \"\" must be 1 or 0.", "0"},
      {12, "true", u"Value of the parameter \"\" must be 1 or 0.", "0"},
      {12, "1", nullptr, "1"},
      {11, "2.5", u"Value of the field \"\" is not a number.", "0"},
      {11, "99999999999", u"Value of the field \"\" is not a number.", "0"},
      {11, "-7", nullptr, "-7"},
      {10, "abc", u"Value of the field \"\" is not a number.", "0"},
      {10, "2,5", nullptr, "2.5"},
      {13, "St 45", nullptr, "St 45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    kywin::ResetAll();
    calc->setValue(KYRVariant(false), 12);
    calc->setValue(KYRVariant(static_cast<LONG>(0)), 11);
    calc->setValue(KYRVariant(0.0), 10);
    for (const std::string& action :
         {std::string("set 154/1358 ") + c.text, std::string("click 154/1"), std::string("click 154/2")}) {
      const kywin::UiParse parsed = kywin::ParseUi(action);
      ASSERT_TRUE(parsed.action) << parsed.error;
      kywin::QueueUi(*parsed.action);
    }
    if (c.box)
      kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDOK);
    INT_PTR result = IDCANCEL;
    {
      GearResourceScope resources;
      CdlgEditParam editor(calc, c.id, nullptr);
      result = editor.DoModal();
    }
    EXPECT_EQ(result, c.box ? IDCANCEL : IDOK);
    const auto boxes = kywin::MessageBoxLog();
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.box);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    KYRVariant value;
    calc->getValue(&value, c.id);
    EXPECT_EQ(value.GetType() == KYRVT_BOOL ? std::string(value.GetBool() ? "1" : "0")
                                            : [&] {
                                                std::string narrow;
                                                for (char16_t ch : std::u16string(value.ToString()))
                                                  narrow += static_cast<char>(ch);
                                                return narrow;
                                              }(),
              c.stored);
    kywin::TakeLeftoverUi();
    AfxUnlockTempMaps();
  }
  object->Release();
}

} // namespace
