// Dialog 1103, the kit choice: its radio sets, the standards text of each choice, the
// picture each click asks for (the module carries none, so the control stays empty), the
// controls the flags turn off, Enter, Escape and F1, and the environment preset.

#include "KitTestUtil.h"

#include "PipeTools/ChooseEquipmentIntConePipeDialog.h"
#include "resource.h"

#include <map>

namespace {

using namespace kittest;

// An ASSERT in a void helper ends only the helper: a line that does not parse fails the test and
// queues nothing, but the caller still runs on to DoModal.
void Queue(const std::string& line) {
  const kywin::UiParse parsed = kywin::ParseUi(line);
  ASSERT_TRUE(parsed.action.has_value()) << parsed.error;
  kywin::QueueUi(*parsed.action);
}

// The dialog as the user leaves it with OK: what the controls showed at that moment.
class Probe : public CChooseEquipmentIntConePipeDialog {
public:
  using CChooseEquipmentIntConePipeDialog::CChooseEquipmentIntConePipeDialog;

  std::u16string standards;
  std::map<int, bool> enabled;
  bool pictureEmpty = false;
  std::u16string caption;
  HICON icon = nullptr;

protected:
  // The controls have to be read here, while the window still exists; after DoModal returns, only
  // the members copied here are left. The base OnOK comes last because it closes the dialog. A
  // cancelled dialog never gets here, so its probe members keep their initial values.
  void OnOK() override {
    CString title;
    GetWindowText(title);
    caption = static_cast<const WCHAR*>(title);
    // The small icon, read by swapping it out and back in.
    icon = reinterpret_cast<HICON>(SendMessage(WM_SETICON, ICON_SMALL, 0));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    CString text;
    GetDlgItemText(IDC_KIT_STANDARDS, text);
    standards = static_cast<const WCHAR*>(text);
    for (int id : {1216, 1217, 1218, 1219, 1220, 1221, 1223, 1233, 1234, 1235})
      enabled[id] = GetDlgItem(id)->IsWindowEnabled() != FALSE;
    // STM_GETIMAGE answers 0 when the static control holds no bitmap.
    pictureEmpty = GetDlgItem(IDC_KIT_PICTURE)->SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0) == 0;
    CChooseEquipmentIntConePipeDialog::OnOK();
  }
};

class KitDialog : public KitHost {
protected:
  ModuleResourceScope* resources = nullptr;
  void SetUp() override {
    KitHost::SetUp();
    // The scope opens after the base has set ModuleInstance and, in TearDown, closes before the
    // base puts the saved one back.
    resources = new ModuleResourceScope;
  }
  void TearDown() override {
    delete resources;
    KitHost::TearDown();
  }
};

TEST_F(KitDialog, StandardsAndPictureOfEachChoice) {
  const struct {
    const char* name;
    std::vector<int> clicks;
    const char16_t* standards;
    // Every request since the dialog opened, in order, not just the last. Opening alone asks for
    // 1621. In the last case 1221 adds 1623, 1218 adds 1622, 1217 returns to 1623 and 1220 to
    // 1621.
    std::vector<int> pictures;
    int aggressive, spherical;
  } cases[] = {
      {"aggressive and spherical",
       {},
       u"Nipple GOST 16043-70\nRing GOST 16048-70\nSleeve Nut GOST 16047-70",
       {1621},
       1,
       1},
      {"not aggressive and spherical",
       {1218},
       u"Nipple GOST 16041-70\nRing GOST 16048-70\nSleeve Nut GOST 16047-70",
       {1621, 1620},
       0,
       1},
      {"aggressive and hemispherical", {1221}, u"Nipple GOST 16042-70\nSleeve Nut GOST 16046-70", {1621, 1623}, 1, 0},
      {"not aggressive and hemispherical",
       {1218, 1221},
       u"Nipple GOST 16040-70\nSleeve Nut GOST 16046-70",
       {1621, 1620, 1622},
       0,
       0},
      {"back to aggressive and spherical",
       {1221, 1218, 1217, 1220},
       u"Nipple GOST 16043-70\nRing GOST 16048-70\nSleeve Nut GOST 16047-70",
       {1621, 1623, 1622, 1623, 1621},
       1,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe dialog(nullptr, 0, -1);
    for (int id : c.clicks)
      Queue("click 1103/" + std::to_string(id));
    // Control 1 is IDOK. All input is queued before DoModal, which blocks until some queued action
    // closes the dialog.
    Queue("click 1103/1");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.standards, c.standards);
    EXPECT_EQ(std::vector<int>(dialog.m_pictureRequests.GetData(),
                               dialog.m_pictureRequests.GetData() + dialog.m_pictureRequests.GetSize()),
              c.pictures);
    EXPECT_TRUE(dialog.pictureEmpty);
    EXPECT_EQ(dialog.m_aggressive, c.aggressive);
    EXPECT_EQ(dialog.m_spherical, c.spherical);
  }
}

// The last click wins and the action is the control's id less 1233: after 1234 and then 1235 it is
// 2. With no click it stays 0.
TEST_F(KitDialog, SecondEndChoiceIsOneSet) {
  const struct {
    std::vector<int> clicks;
    int action;
  } cases[] = {{{}, 0}, {{1234}, 1}, {{1235}, 2}, {{1235, 1233}, 0}, {{1234, 1235}, 2}};
  for (const auto& c : cases) {
    Probe dialog(nullptr, 0, -1);
    for (int id : c.clicks)
      Queue("click 1103/" + std::to_string(id));
    Queue("click 1103/1");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_secondEndAction, c.action);
  }
}

TEST_F(KitDialog, FlagsTurnControlsOff) {
  const struct {
    int flags;
    // The ids expected to be disabled. Flags 10 is 8 and 2 together, and the list for 2 lies
    // wholly within the one for 8, so 10 gives the same seven ids as 8. The shape radios 1219 to
    // 1221 stay enabled in every case.
    std::vector<int> off;
  } cases[] = {
      {0, {}}, {8, {1216, 1217, 1218, 1223, 1233, 1234, 1235}},  {2, {1216, 1217, 1218, 1235}},
      {4, {}}, {10, {1216, 1217, 1218, 1223, 1233, 1234, 1235}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Probe dialog(nullptr, c.flags, -1);
    Queue("click 1103/1");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    for (const auto& [id, on] : dialog.enabled) {
      // Each probed control is checked both ways, so one that is disabled without being listed
      // fails as well.
      const bool off = std::find(c.off.begin(), c.off.end(), id) != c.off.end();
      EXPECT_EQ(on, !off) << id;
    }
  }
}

TEST_F(KitDialog, EnterEscapeAndHelp) {
  {
    Probe dialog(nullptr, 0, -1);
    // The changed radio shows that Enter takes the choice over just as a click on OK does:
    // m_spherical ends at 0.
    Queue("click 1103/1221");
    Queue("key enter");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_spherical, 0);
  }
  {
    Probe dialog(nullptr, 0, -1);
    Queue("key escape");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  {
    // Clears the calls recorded so far, so that the count below covers this dialog alone.
    kytyp::ClearHostCalls();
    Probe dialog(nullptr, 0, -1);
    Queue("key f1");
    // F1 leaves the dialog open, so a click on Cancel (2) has to end it.
    Queue("click 1103/2");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const std::vector<kytyp::HostCall> help = CallsOf("IKyContext::showHelp");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].args[0], u"\"KYR_HELP_PIPENT_DLG\"");
  }
}

// The preset decides "Aggressive": 1 on, 0 off, anything else keeps what the field held.
TEST_F(KitDialog, EnvironmentPreset) {
  // Presets 1 and 0 are paired with the opposite field value, so a dialog that merely kept the
  // field would fail. Preset -1 runs with both values to show that neither is forced.
  const struct {
    int preset;
    BYTE field;
    int aggressive;
  } cases[] = {{1, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {-1, 1, 1}, {7, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    Probe dialog(nullptr, 0, c.preset);
    // Set after construction, so the first two cases pass only if the preset is applied later than
    // the constructor.
    dialog.m_aggressive = c.field;
    Queue("click 1103/1");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_aggressive, c.aggressive);
  }
}

TEST_F(KitDialog, CaptionAndIcon) {
  Probe dialog(nullptr, 0, -1);
  Queue("click 1103/1");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.caption, u"Equipment Kit");
  // Equality alone would also hold if both icons were null, hence the second check.
  EXPECT_EQ(dialog.icon, gpKyContext->getIcon(101));
  EXPECT_NE(dialog.icon, nullptr);
}

} // namespace
