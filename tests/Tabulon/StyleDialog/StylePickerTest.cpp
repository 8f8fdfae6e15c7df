// The template picker (27736) and the parameter event sink: the preset selection, the buttons of
// system and user styles, Delete by the answer, Edit through the settings dialog, OK without a
// selection, and event 22 on parameter 5042 (OK, Cancel, other codes and ids).

#include "StyleDialogSupport.h"

#include "Style/SpcStyleStorage.h"
#include "StyleDialog/SelectSpecTemplate.h"

namespace styledlg {
namespace {

class Picker : public StyleDialogTest {
protected:
  void SetUp() override {
    StyleDialogTest::SetUp();
    kytyp::SetHostFlags(0); // the tool bar and "Show all templates" are offered
    kytyp::SetHostType(4096);
    kytyp::SetAppTitle(u"Host App");
    ASSERT_TRUE(SaveStyleToStorage(u"Simple", StyleOf(SPC_DOC_SIMPLE)));
    ASSERT_TRUE(SaveStyleToStorage(u"Group type A", StyleOf(SPC_DOC_GROUP_A)));
    ASSERT_TRUE(SaveStyleToStorage(u"Wiring", StyleOf(SPC_DOC_WIRING)));
    ASSERT_TRUE(SaveStyleToStorage(u"Mine", StyleOf(SPC_DOC_GROUP_B)));
    kytyp::TakeHostMessages();
  }
  static bool Stored(const char16_t* name) {
    MObjPtr<ISpecificationStyle> style;
    style.Attach(LoadStyle(name));
    kytyp::TakeHostMessages();
    return style != nullptr;
  }
};

TEST_F(Picker, ThePresetIsSelectedAndSystemStylesCannotBeDeleted) {
  const struct {
    const char16_t* preset;
    bool deleteOn;
  } cases[] = {{u"Simple", false}, {u"Group type A", false}, {u"Wiring", false}, {u"Mine", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.preset, c.preset + std::char_traits<char16_t>::length(c.preset)));
    kywin::ClearUiLog();
    CSelectSpecTemplate picker(nullptr);
    picker.SetSelectedName(c.preset);
    QueueAll({"print 27736", "click 27736/1"});
    EXPECT_EQ(picker.DoModal(), IDOK);
    EXPECT_EQ(std::u16string(picker.GetSelectedName()), c.preset);
    EXPECT_TRUE(Logged(u"27728 BUTTON \"Edit\"\n") || !Logged(u"27728 BUTTON \"Edit\" disabled"));
    EXPECT_EQ(Logged(u"27701 BUTTON \"Delete\" disabled"), !c.deleteOn);
  }
}

TEST_F(Picker, DeleteErasesOnlyOnYes) {
  const struct {
    int answer;
    bool erased;
  } cases[] = {{IDYES, true}, {IDNO, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_TRUE(SaveStyleToStorage(u"Mine", StyleOf(SPC_DOC_GROUP_B)));
    kywin::ClearUiLog();
    kywin::ClearMessageBoxLog();
    kywin::PushAnswer(kywin::AnswerKind::MessageBox, c.answer);
    CSelectSpecTemplate picker(nullptr);
    picker.SetSelectedName(u"Mine");
    QueueAll({"click 27736/27701", "print 27736", "click 27736/2"});
    EXPECT_EQ(picker.DoModal(), IDCANCEL);
    const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Remove specification \"Mine\"?");
    EXPECT_EQ(boxes[0].caption, u"Host App");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
    EXPECT_EQ(Stored(u"Mine"), !c.erased);
    EXPECT_EQ(Logged(u"\"Mine\""), !c.erased);
  }
}

TEST_F(Picker, OkNeedsASelectionAndEditStoresTheEditedStyle) {
  CSelectSpecTemplate picker(nullptr);
  QueueAll({"click 27736/1", "select 27736/30040 Mine", "click 27736/27728", "click 27720/27715", "click 27718/1",
            "click 27736/1"});
  EXPECT_EQ(picker.DoModal(), IDOK);
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Select specification type"});
  EXPECT_EQ(std::u16string(picker.GetSelectedName()), u"Mine");
  MObjPtr<ISpecificationStyle> stored;
  stored.Attach(LoadStyle(u"Mine"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetDocumentType(), SPC_DOC_SIMPLE);
}

TEST_F(Picker, Event22OnParameter5042OpensThePicker) {
  const struct {
    const char* what;
    int code;
    int id;
    std::vector<std::string> actions;
    int answer;
    int status;
    const char16_t* value;
    bool opened;
  } cases[] = {
      {"OK", 22, 5042, {"select 27736/30040 Simple", "click 27736/1"}, 0, 0, u"Simple", true},
      {"Cancel", 22, 5042, {"select 27736/30040 Simple", "click 27736/2"}, 1, 1, u"Mine", true},
      {"other id", 22, 5041, {}, 0, 1, u"Mine", false},
      {"other code", 21, 5042, {}, 0, 1, u"Mine", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearUiLog();
    QueueAll(c.actions);
    KyHostParamEvent record{c.id, KYRVariant(u"Mine"), 1};
    const HINSTANCE other = reinterpret_cast<HINSTANCE>(::GetModuleHandleW(u"KyTyp"));
    AfxSetResourceHandle(other);
    EXPECT_EQ(gKyParamEvents.OnHostEvent(c.code, reinterpret_cast<LONG_PTR>(&record),
                                         reinterpret_cast<LONG_PTR>(kytyp::HostMainWindow())),
              c.answer);
    EXPECT_EQ(AfxGetResourceHandle(), other);
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
    EXPECT_EQ(record.nStatus, c.status);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(record.value.ToString())), c.value);
    EXPECT_EQ(Logged(u"create #32770 27736"), c.opened);
  }
}

TEST_F(Picker, TheHostsParameterEditorReachesTheRegisteredSink) {
  ASSERT_TRUE(SUCCEEDED(kytyp::SetHostParam(5042, KYRVariant(u"Mine"))));
  EXPECT_EQ(RegisterParamEvents(), 1);
  QueueAll({"select 27736/30040 \"Group type A\"", "click 27736/1"});
  EXPECT_EQ(kytyp::EditHostParam(5042), S_OK);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(kytyp::HostParam(5042)->ToString())), u"Group type A");
  QueueAll({"click 27736/2"});
  EXPECT_EQ(kytyp::EditHostParam(5042), 1);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(kytyp::HostParam(5042)->ToString())), u"Group type A");
  EXPECT_EQ(kytyp::EditHostParam(5041), -1);
  UnregisterParamEvents();
  EXPECT_EQ(kytyp::EditHostParam(5042), -1);
}

} // namespace
} // namespace styledlg
