// The calculator debug mode read from the host settings.

#include "FrameworkTestSupport.h"

#include "Calculator/CalculatorDebugMode.h"

#include <string>

namespace {

// Checks that the calculator debug flag comes from the integer CalculatorDebugMode in the host's
// Cogwise.dll settings section and that setting it opens parameters for editing. The tests plant a
// value with ImportSettings, ask for the flag, then judge by the answer, the exported section and
// the host's call log.
class DebugMode : public CogwiseFramework {
protected:
  static int CallsOf(const char* name) {
    int n = 0;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      n += call.call == name;
    return n;
  }
  static std::vector<kytyp::SettingImage> Section() {
    for (const kytyp::SectionImage& s : kytyp::ExportSettings())
      if (s.name == u"Cogwise.dll")
        return s.values;
    return {};
  }
};

// The first call finds no value, answers false and stores 0; the second finds that 0 and only
// reads, which gives one setInt but two getInt.
TEST_F(DebugMode, MissingValueIsCreatedAsZeroOnce) {
  EXPECT_FALSE(IsCalculatorDebugMode());
  const std::vector<kytyp::SettingImage> expected = {{u"CalculatorDebugMode", true, 0, u"", false, {}}};
  EXPECT_EQ(Section(), expected);
  EXPECT_EQ(CallsOf("IKySettingsSection::setInt"), 1);
  EXPECT_FALSE(IsCalculatorDebugMode());
  EXPECT_EQ(CallsOf("IKySettingsSection::setInt"), 1);
  EXPECT_EQ(CallsOf("IKySettingsSection::getInt"), 2);
}

TEST_F(DebugMode, NonZeroIsOnAndEveryCallReadsAgain) {
  for (int value : {1, -1, 7, 0}) {
    SCOPED_TRACE(value);
    kytyp::ImportSettings({{u"Cogwise.dll", {{u"CalculatorDebugMode", true, value, u"", false, {}}}}});
    EXPECT_EQ(IsCalculatorDebugMode(), value != 0);
  }
}

TEST_F(DebugMode, WithoutHostItIsOff) {
  kytyp::SetServiceAbsent(kytyp::Service::Context, true);
  EXPECT_FALSE(IsCalculatorDebugMode());
}

// The same calculator refuses 21 before the import and accepts it after, so the flag must not be
// cached at construction.
TEST_F(DebugMode, MakesEveryParameterEditable) {
  CalcRef calc;
  EXPECT_TRUE(calc->isEditable(20));
  EXPECT_FALSE(calc->isEditable(21));
  kytyp::ImportSettings({{u"Cogwise.dll", {{u"CalculatorDebugMode", true, 1, u"", false, {}}}}});
  EXPECT_TRUE(calc->isEditable(21));
}

} // namespace
