// The pipe display settings against the stand-in host: the defaults that start-up gives,
// the values the parameter reactor copies when the host reports a change, and the route
// text heights it refuses.

#include "PipeSettings.h"

#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <numbers>

namespace {

class PipeSettings : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    PipeDisplaySettings = PipeDisplaySettingsData{};
  }
  void TearDown() override {
    UnregisterPipeParamReactor();
    kytyp::ResetHost();
    kywin::ResetAll();
  }
};

// Every field as a number, so that one table holds ints, doubles and bools.
struct Field {
  int param; // 0: no parameter
  std::function<double()> read;
  double expected;
};

const PipeDisplaySettingsData& S() { return PipeDisplaySettings; }

const std::vector<Field>& DefaultsTable() {
  static const std::vector<Field> table = {
      {16003, [] { return S().previewColor; }, 0x00FF00},
      {16005, [] { return S().compassColor; }, 0xFFFF00},
      {0, [] { return S().minFilletAngle; }, std::numbers::pi / 180.0},
      {16002, [] { return S().minStraightRatio; }, 2.0},
      {16001, [] { return S().minBendRatio; }, 2.0},
      {16006, [] { return S().compassDiameter; }, 150.0},
      {16007, [] { return S().compassTickAngle; }, 15},
      {16008, [] { return S().compassLabels; }, 1},
      {16009, [] { return S().compassSwitch; }, 1},
      {16010, [] { return S().routeColor; }, 0x404080},
      {16011, [] { return S().routePreviewColor; }, 0xFFFF80},
      {16012, [] { return S().routeFlag8Color; }, 0xFF00FF},
      {16013, [] { return S().routeFlag4Color; }, 0},
      {16014, [] { return S().routeFlag10Color; }, 0x4080FF},
      {16015, [] { return S().routeTextColor; }, 0xFFFF},
      {16016, [] { return S().routeArrowColor; }, 255},
      {16017, [] { return S().routeArrow2Color; }, 0xFF0000},
      {16018, [] { return S().fittingMarkerColor; }, 255},
      {16019, [] { return S().fittingMarker2Color; }, 0xFF0000},
      {16020, [] { return S().routePreview2Color; }, 0xFFFF},
      {16022, [] { return S().routeTextHeight; }, 20},
  };
  return table;
}

TEST_F(PipeSettings, ZeroUntilStartUpThenTheDefaults) {
  for (const Field& f : DefaultsTable())
    EXPECT_EQ(f.read(), 0.0) << f.param;

  // The two routing values are not start-up's: they keep what they hold.
  PipeDisplaySettings.routingStep = 7.5;
  PipeDisplaySettings.routingSwitch = true;
  EXPECT_EQ(InitPipeSettings(), S_OK);
  for (const Field& f : DefaultsTable())
    EXPECT_EQ(f.read(), f.expected) << f.param;
  EXPECT_EQ(S().routingStep, 7.5);
  EXPECT_TRUE(S().routingSwitch);
}

// Every call registers the reactor and answers the host's result; the host holds it once
// (S_FALSE for the second registration) and one removal takes it away.
TEST_F(PipeSettings, ReactorIsRegisteredOnEveryCallAndHeldOnce) {
  kytyp::ClearHostCalls();
  EXPECT_EQ(InitPipeSettings(), S_OK);
  EXPECT_EQ(InitPipeSettings(), S_FALSE);
  int added = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    added += call.call == "IKyContext::addEventsSink";
  EXPECT_EQ(added, 2);
  ASSERT_EQ(kytyp::EventSinks().size(), 1u);
  EXPECT_EQ(kytyp::EventSinks()[0].sink, static_cast<IKyEventsSink*>(&gPipeParamReactor));
  UnregisterPipeParamReactor();
  EXPECT_TRUE(kytyp::EventSinks().empty());
  UnregisterPipeParamReactor(); // nothing left to remove: the host does nothing
  EXPECT_TRUE(kytyp::EventSinks().empty());
}

TEST_F(PipeSettings, WithoutHostContextTheDefaultsStillHold) {
  kytyp::SetServiceAbsent(kytyp::Service::Context, true);
  EXPECT_EQ(InitPipeSettings(), E_FAIL);
  EXPECT_EQ(S().routeTextHeight, 20);
  kytyp::SetServiceAbsent(kytyp::Service::Context, false);
  EXPECT_EQ(InitPipeSettings(), S_OK); // registered once there is a host
  EXPECT_EQ(kytyp::EventSinks().size(), 1u);
}

// The pipe part follows the host's parameters; each value converted to the field's type.
TEST_F(PipeSettings, ReactorCopiesChangedPipeParameters) {
  ASSERT_EQ(InitPipeSettings(), S_OK);
  struct Case {
    int param;
    KYRVariant value;
    std::function<double()> read;
    double expected;
  };
  const Case cases[] = {
      {14154, KYRVariant(12.5), [] { return S().routingStep; }, 12.5},
      {14155, KYRVariant(true), [] { return S().routingSwitch; }, 1},
      {16001, KYRVariant(3.25), [] { return S().minBendRatio; }, 3.25},
      {16002, KYRVariant(LONG(4)), [] { return S().minStraightRatio; }, 4.0},
      {16003, KYRVariant(LONG(0x123456)), [] { return S().previewColor; }, 0x123456},
      {16005, KYRVariant(LONG(0xFF)), [] { return S().compassColor; }, 0xFF},
      {16006, KYRVariant(80.0), [] { return S().compassDiameter; }, 80.0},
      {16007, KYRVariant(LONG(30)), [] { return S().compassTickAngle; }, 30},
      {16008, KYRVariant(false), [] { return S().compassLabels; }, 0},
      {16009, KYRVariant(false), [] { return S().compassSwitch; }, 0},
      {16003, KYRVariant(5.6), [] { return S().previewColor; }, 6}, // a double colour rounds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    EXPECT_EQ(kytyp::SetHostParam(c.param, c.value), S_OK);
    EXPECT_EQ(c.read(), c.expected);
  }
}

// The route part is read by the routing run, not taken from the reports.
TEST_F(PipeSettings, RouteParametersAreNotTakenFromReports) {
  ASSERT_EQ(InitPipeSettings(), S_OK);
  EXPECT_EQ(kytyp::SetHostParam(16010, KYRVariant(LONG(0x111111))), S_OK);
  EXPECT_EQ(kytyp::SetHostParam(16022, KYRVariant(LONG(100))), S_OK);
  EXPECT_EQ(kytyp::SetHostParam(16004, KYRVariant(LONG(1))), S_OK);
  EXPECT_EQ(S().routeColor, 0x404080);
  EXPECT_EQ(S().routeTextHeight, 20);
  EXPECT_EQ(kytyp::HostParam(16010), KYRVariant(LONG(0x111111)));
}

TEST_F(PipeSettings, RouteTextHeightIsVetted) {
  ASSERT_EQ(InitPipeSettings(), S_OK);
  struct Case {
    KYRVariant value;
    HRESULT answer;
  };
  const Case cases[] = {
      {KYRVariant(LONG(255)), S_OK},    {KYRVariant(LONG(1)), S_OK},      {KYRVariant(LONG(0)), E_FAIL},
      {KYRVariant(LONG(256)), E_FAIL},  {KYRVariant(LONG(-1)), E_FAIL},   {KYRVariant(LONG(0x7FFFFFFF)), E_FAIL},
      {KYRVariant(20.0), E_INVALIDARG}, {KYRVariant(true), E_INVALIDARG}, {KYRVariant(u"20"), E_INVALIDARG},
      {KYRVariant(), E_INVALIDARG},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    HRESULT result = 12345;
    EXPECT_EQ(gPipeParamReactor.OnParamChanging(nullptr, 16022, 0, &result, c.value), c.answer);
    EXPECT_EQ(result, c.answer == S_OK ? S_OK : E_FAIL);

    // Through the host: a refused value is answered and not kept.
    ASSERT_EQ(kytyp::SetHostParam(16022, KYRVariant(LONG(42))), S_OK);
    EXPECT_EQ(kytyp::SetHostParam(16022, c.value), c.answer);
    EXPECT_EQ(kytyp::HostParam(16022), c.answer == S_OK ? c.value : KYRVariant(LONG(42)));
  }
}

TEST_F(PipeSettings, OtherParametersPassTheVetUntouched) {
  for (int param : {16001, 16003, 16007, 16021, 0}) {
    HRESULT result = 12345;
    EXPECT_EQ(gPipeParamReactor.OnParamChanging(nullptr, param, 0, &result, KYRVariant(20.0)), S_OK);
    EXPECT_EQ(result, 12345);
  }
  EXPECT_EQ(gPipeParamReactor.OnParamChanging(nullptr, 16022, 0, nullptr, KYRVariant(LONG(0))), E_FAIL);
}

TEST_F(PipeSettings, CompassUsesTheTickAngleWithinOneTo180) {
  ASSERT_EQ(InitPipeSettings(), S_OK);
  struct Case {
    LONG stored;
    int used;
  };
  for (const Case c : {Case{0, 1}, Case{500, 180}, Case{1, 1}, Case{180, 180}, Case{15, 15}, Case{-30, 1}}) {
    ASSERT_EQ(kytyp::SetHostParam(16007, KYRVariant(c.stored)), S_OK);
    EXPECT_EQ(S().compassTickAngle, c.stored);
    EXPECT_EQ(PipeCompassTickAngle(), c.used) << c.stored;
  }
}

} // namespace
