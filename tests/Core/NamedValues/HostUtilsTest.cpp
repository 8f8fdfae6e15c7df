// The wrappers over host and Windows services: the main window, default parameters, the
// wait cursor, script functions registered only when the parser is loaded, the resource
// module and the text prompt.

#include <KyTypHost.h>
#include <KyrDialogUtils.h>
#include <KyrGeometry.h>
#include <KyrHostUtils.h>
#include <kyrparserHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the wrappers against simulated window, host and parser services whose state a test sets up
// first and inspects afterwards. The fixture resets all three before and after each test, so an
// absent service, a queued answer or a registered function does not reach the next one. Order
// matters inside a test: the service state is set, the wrapper runs, then its result and the
// recorded calls are read.
class HostUtils : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    kyrparser::Reset();
  }
  void TearDown() override { SetUp(); }
};

// Only its address is used: the tests register it and look at the parser's function list, without
// running it.
int Answer(int, EntityParam*, const kyrWorkID&, void*) { return 1; }

TEST_F(HostUtils, MainWindowAndDefaultParametersComeFromTheHost) {
  EXPECT_TRUE(IsWindow(GetHostMainWindow()));
  kytyp::SetServiceAbsent(kytyp::Service::Context, true);
  EXPECT_EQ(GetHostMainWindow(), nullptr);
  kytyp::SetServiceAbsent(kytyp::Service::Context, false);

  KYRVariant colour(u"untouched");
  // Nothing is stored for parameter 5 yet, so the call fails and the variant keeps its string
  // type.
  EXPECT_EQ(GetDefaultParam(colour, 5, 0x8000), E_FAIL);
  EXPECT_EQ(colour.GetType(), KYRVT_STRING);
  kytyp::SetHostParam(5, KYRVariant(static_cast<LONG>(0xFF00)));
  EXPECT_EQ(GetDefaultParam(colour, 5, 0x8000), S_OK);
  EXPECT_EQ(colour.GetInt(), 0xFF00);
  const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
  // Taking the last element of an empty vector is undefined, so the test stops here if nothing was
  // logged. Only the last call is compared, as earlier steps may have logged others.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(kytyp::FormatHostCall(calls.back()), "IKyDefParamManager::getParam(5, 0x8000, 0x0)");
  kytyp::SetServiceAbsent(kytyp::Service::DefParamManager, true);
  EXPECT_EQ(GetDefaultParam(colour, 5, 0x8000), E_FAIL);
}

TEST_F(HostUtils, WaitCursorRestoresThePreviousCursor) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  {
    WaitCursor wait;
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    {
      WaitCursor nested;
      // The inner object found the wait cursor in place, so its end puts that back; the arrow
      // returns only when the outer object ends.
      EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  }
  EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(HostUtils, ScriptFunctionsRegisterOnlyWhenTheParserIsLoaded) {
  EXPECT_NE(RegisterParserFunction(Answer, u"Answer"), nullptr);
  ASSERT_EQ(kyrparser::Functions().size(), 1u);
  EXPECT_EQ(kyrparser::Functions()[0].name, u"Answer");
  // Drops the first registration and its logged calls, so the empty lists expected below speak for
  // the second attempt alone.
  kyrparser::Reset();
  kytyp::ClearHostCalls();
  kywin::SetModuleAbsent(u"kyrparser", true);
  EXPECT_EQ(RegisterParserFunction(Answer, u"Answer"), nullptr);
  EXPECT_TRUE(kyrparser::Functions().empty());
  EXPECT_TRUE(kytyp::HostCalls().empty()) << "the parser was never reached";
}

TEST_F(HostUtils, ResourceModuleIsMfcs) {
  EXPECT_EQ(GetResourceHandle(), nullptr);
  const HINSTANCE module = GetModuleHandleW(nullptr);
  SetResourceHandle(module);
  EXPECT_EQ(GetResourceHandle(), module);
  EXPECT_EQ(AfxGetResourceHandle(), module);
  SetResourceHandle(nullptr);
}

TEST_F(HostUtils, PromptTextCopiesTheEntryBackOnlyWhenOneWasMade) {
  // Answer 0 gives result 0 and stores the entry, even an empty one, so "25" becomes "". Answer 2,
  // or no queued answer, gives 1 and leaves "25".
  struct Case {
    bool queued;
    int value;
    const char16_t* entry;
    int expected;
    const char16_t* text;
  } cases[] = {
      {true, 0, u"150", 0, u"150"}, {true, 0, u"", 0, u""}, {true, 2, u"ignored", 1, u"25"}, {false, 0, u"", 1, u"25"}};
  for (const Case& c : cases) {
    kywin::ClearAnswers();
    if (c.queued)
      kywin::PushAnswer(kywin::AnswerKind::Dialog, c.value, c.entry);
    KyrStringW text(u"25");
    EXPECT_EQ(PromptText(text, u"Enter length", nullptr, nullptr, nullptr), c.expected);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), c.text);
  }
  // Output from all four rounds has piled up here; the front line belongs to the first.
  const std::vector<std::u16string> shown = kywin::TakeDebugOutput();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), u"prompt: Enter length\n");
}

} // namespace
