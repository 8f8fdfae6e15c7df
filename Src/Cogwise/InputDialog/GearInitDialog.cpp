/*
 * Runs the dialog in which the initial data of a gear pair is entered, with the calculator as
 * source and target of the values. A layout structure supplies the control and parameter ids, so
 * the same code serves different templates. OnInitDialog opens the steel table, then copies the
 * calculator's values into the controls; the handlers change just the controls and a few members.
 * OnOK checks the input and writes it back through StoreInitialData. The combos carry table row
 * numbers as item data, and the methods that refill them must restore the selection by row or by
 * content.
 */
#include "InputDialog/GearInitDialog.h"

#include "Dialogs/DialogToolbar.h"
#include "Dialogs/DialogValues.h"
#include "Dialogs/GearDialogBase.h"
#include "Dialogs/dlgToolBar.h"
#include "Frame/CogwiseModule.h"
#include "Resources/resource.h"

#include <KyDialogLayout.h>
#include <KyGearMaterialManager.h>
#include <KyrStream.h>

namespace {

// The grinding items in the order the combos show them.
constexpr UINT kGrindingItems[] = {IDS_GRINDING_NONE, IDS_GRINDING_ROUGHING, IDS_GRINDING_FINISHING};
// These are positions in kGrindingItems, so the two must change together. OnInitDialog also
// computes with them: it adds two flags to get the item.
constexpr int kGrindingNone = 0;
constexpr int kGrindingRoughing = 1;
constexpr int kGrindingFinishing = 2;

// Resets the combo first, so a second call does not double the items. Callers store and select by
// item index, which therefore has to equal the position in words; a combo that sorts its strings
// would break that.
void FillWords(CWnd& dialog, UINT combo, const UINT* words, int count) {
  dialog.SendDlgItemMessage(static_cast<int>(combo), CB_RESETCONTENT);
  for (int k = 0; k < count; ++k)
    dialog.SendDlgItemMessage(static_cast<int>(combo), CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(LoadKyrString(words[k]))));
}

} // namespace

CGearInitDialog::CGearInitDialog(const GearInitLayout& layout, IKyGearCalculator* calculator, CWnd* parent)
    : CKyrDialog(layout.templateId, parent), m_layout(layout), m_calculator(calculator) {
  // The dialog holds its own reference for as long as it lives; the destructor gives it back.
  if (m_calculator)
    m_calculator->AddRef();
}

CGearInitDialog::~CGearInitDialog() {
  // The manager is null when the steel table object could not be created, and OnInitDialog then
  // ends the dialog early.
  if (m_manager)
    m_manager->Release();
  if (m_calculator)
    m_calculator->Release();
}

KYRVariant CGearInitDialog::Value(int id) {
  KYRVariant v;
  m_calculator->getValue(&v, id);
  return v;
}

// Builds the steel of one side (0 pinion, 1 gear) from the calculator. The position in the
// layout's id list decides the meaning: 0 is the name, 1 to 8 are real numbers, 9 to 12 integers.
// MaterialToParams writes in the same order and adds the comment as a fourteenth value, which is
// not read here.
GearMaterial CGearInitDialog::MaterialFromParams(int side) {
  const int* ids = m_layout.material[side];
  GearMaterial m;
  m.name = Value(ids[0]).ToString();
  m.surfaceHardness = Value(ids[1]).GetDouble();
  m.coreHardness = Value(ids[2]).GetDouble();
  m.bendingEnduranceLimit = Value(ids[3]).GetDouble();
  m.grindingFactor = Value(ids[4]).GetDouble();
  m.strengtheningFactor = Value(ids[5]).GetDouble();
  m.bendingSafetyFactor = Value(ids[6]).GetDouble();
  m.peakBendingLimit = Value(ids[7]).GetDouble();
  m.yieldStress = Value(ids[8]).GetDouble();
  m.halfProduct = Value(ids[9]).GetInt();
  m.heatTreatment = Value(ids[10]).GetInt();
  m.surfaceUnit = Value(ids[11]).GetInt();
  m.coreUnit = Value(ids[12]).GetInt();
  return m;
}

// Writes the steel of one side to the parameters, pairing values[k] with ids[k], so a new property
// needs the same place in both lists. hr is input as well as output: a failure passed in means
// nothing is written, and the first failing setValue stops the loop with its code kept for the
// caller.
void CGearInitDialog::MaterialToParams(const GearMaterial& m, int side, HRESULT& hr) {
  const int* ids = m_layout.material[side];
  const KYRVariant values[14] = {KYRVariant(m.name),
                                 KYRVariant(m.surfaceHardness),
                                 KYRVariant(m.coreHardness),
                                 KYRVariant(m.bendingEnduranceLimit),
                                 KYRVariant(m.grindingFactor),
                                 KYRVariant(m.strengtheningFactor),
                                 KYRVariant(m.bendingSafetyFactor),
                                 KYRVariant(m.peakBendingLimit),
                                 KYRVariant(m.yieldStress),
                                 KYRVariant(m.halfProduct),
                                 KYRVariant(m.heatTreatment),
                                 KYRVariant(m.surfaceUnit),
                                 KYRVariant(m.coreUnit),
                                 KYRVariant(m.comment)};
  for (int k = 0; k < 14 && SUCCEEDED(hr); ++k)
    hr = m_calculator->setValue(values[k], ids[k]);
}

BOOL CGearInitDialog::OnInitDialog() {
  CKyrDialog::OnInitDialog();
  SetWindowText(LoadKyrString(m_layout.titleId));
  EnableToolTips(TRUE);
  // The steels come from the gear-steel table; without it there is nothing to choose from.
  if (gpKyObjManager) {
    IKyObject* object = nullptr;
    gpKyObjManager->createObject(&object, CLSID_KyGearMaterialManager, 0);
    if (object) {
      // QueryInterface takes a reference of its own for m_manager, so the creating reference can
      // be released right after it.
      object->QueryInterface(IID_IKyGearMaterialManager, reinterpret_cast<void**>(&m_manager));
      object->Release();
    }
  }
  if (!m_manager || FAILED(m_manager->open())) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_NO_MATERIAL_DATABASE), true);
    // The dialog is ended directly, not through OnCancel: enterModalDialog has not been called
    // yet, and OnCancel would call leaveModalDialog without its counterpart and save a placement
    // that was never restored.
    EndDialog(IDCANCEL);
    return TRUE;
  }
  if (gpKyContext) {
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpKyContext->getIcon(kGearDialogIcon)));
    // Paired with leaveModalDialog in SaveDialogPlacement, which both OnOK and OnCancel run before
    // they end the dialog.
    gpKyContext->enterModalDialog(0);
    if (IKySettingsSection* section = gpKyContext->getSettingsSection(kGearSettingsSection)) {
      section->restoreWindowPlacement(m_layout.placementKey, this);
      int status = 0;
      // Without a readable stored status m_expanded keeps the value it already has.
      if (SUCCEEDED(section->getInt(m_layout.statusKey, &status)))
        m_expanded = status != 0;
      section->release();
    }
  }
  if (gKyDialogLayout)
    gKyDialogLayout->attachDialogEx(GetSafeHwnd(), m_layout.templateId, TRUE, TRUE, TRUE, nullptr, 0, TRUE, 1, 0);

  CreateSingleButtonToolbar(m_pinionBar, this, static_cast<int>(m_layout.steelBar[0]), kImageSteelList,
                            ID_PINION_STEEL_LIST, nullptr);
  CreateSingleButtonToolbar(m_gearBar, this, static_cast<int>(m_layout.steelBar[1]), kImageSteelList,
                            ID_GEAR_STEEL_LIST, nullptr);
  CreateSingleButtonToolbar(m_helpBar, this, static_cast<int>(m_layout.help), kImageHelp, ID_GEAR_HELP, nullptr);
  // The picture list has to exist before ShowScheme, whose first call hands it to the toolbar it
  // creates.
  m_schemes.Create(m_layout.schemeBitmap, m_layout.schemeWidth, 0, RGB(0xC0, 0xC0, 0xC0));
  ShowScheme(static_cast<int>(Value(m_layout.schemeId).GetInt()));
  if (CWnd* place = GetDlgItem(static_cast<int>(m_layout.schemePlace))) {
    CRect r;
    place->GetWindowRect(&r);
    place->SetWindowPos(nullptr, 0, 0, r.Width() + 2, r.Height() + 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  constexpr UINT kLoadings[] = {IDS_LOADING_HARD, IDS_LOADING_AVERAGE_EQUAL, IDS_LOADING_AVERAGE_NORMAL,
                                IDS_LOADING_LIGHT, IDS_LOADING_VERY_LIGHT};
  constexpr UINT kBearings[] = {IDS_BEVEL_BEARING_BALL, IDS_BEVEL_BEARING_ROLLER};
  // The words go in before any selection is made: CB_SETCURSEL on an empty combo selects nothing.
  FillWords(*this, m_layout.gearType, m_layout.gearTypeWords, m_layout.gearTypeCount);
  FillWords(*this, m_layout.loading, kLoadings, 5);
  if (m_layout.bearings)
    FillWords(*this, m_layout.bearings, kBearings, 2);
  for (UINT combo : m_layout.clean)
    FillWords(*this, combo, kGrindingItems, 3);

  // The fold as it was left; the reverse side follows the forward one only while the dialog
  // opened folded and the fold has not been used.
  m_expanded = !m_expanded;
  // OnMore flips the flag back while it sizes the window: a stored 1 becomes false above and true
  // again here. It also clears m_mirroring, so that flag can be set only after this call.
  OnMore();
  m_mirroring = !m_expanded;
  SetDlgItemText(static_cast<int>(m_layout.more), LoadKyrString(m_expanded ? IDS_LESS : IDS_MORE));

  // Both combos are filled before either steel is selected, because SelectMaterial may add a row
  // and then refills the other combo, keeping its selection.
  FillMaterialCombo(m_layout.steel[0]);
  FillMaterialCombo(m_layout.steel[1]);
  SelectMaterial(m_layout.steel[0], MaterialFromParams(0));
  SelectMaterial(m_layout.steel[1], MaterialFromParams(1));
  // Shows the description of each steel and adjusts its grinding item; the grinding items get
  // their final value from the calculator further down.
  OnSelchangeSteel(0);
  OnSelchangeSteel(1);

  for (int k = 0; k < m_layout.numberCount; ++k) {
    const GearInitNumber& field = m_layout.numbers[k];
    // The limit applies to what the user types; text set by the program may be longer.
    SendDlgItemMessage(static_cast<int>(field.edit), EM_LIMITTEXT, 10);
    // Parameters are divided by the field's factor for display and multiplied by it again in
    // StoreInitialData. The helix angle goes to m_savedHelix first, because whether it is shown
    // depends on the gear type read below.
    if (field.edit != m_layout.helixEdit)
      SetDlgItemText(static_cast<int>(field.edit), FormatNumberG(Value(field.id).GetDouble() / field.factor));
    else
      m_savedHelix = static_cast<const WCHAR*>(FormatNumberG(Value(field.id).GetDouble() / field.factor));
  }
  const LONG type = Value(m_layout.gearTypeId).GetInt();
  // With two types the combo has just items 0 and 1, so any nonzero type selects item 1; a stored
  // 3 gives item 1, and StoreInitialData turns item 1 back into 3. Otherwise the type is the item
  // index itself.
  const LONG item = m_layout.twoTypes ? (type != 0 ? 1 : 0) : type;
  SendDlgItemMessage(static_cast<int>(m_layout.gearType), CB_SETCURSEL, static_cast<WPARAM>(item));
  // Item 0 shows a fixed "0" in a disabled field, while m_savedHelix keeps the calculator's angle
  // in case the user picks another type.
  SetDlgItemText(static_cast<int>(m_layout.helixEdit), item != 0 ? static_cast<const WCHAR*>(m_savedHelix) : u"0");
  if (CWnd* helix = GetDlgItem(static_cast<int>(m_layout.helixEdit)))
    helix->EnableWindow(item != 0);

  if (m_layout.bearings)
    SendDlgItemMessage(static_cast<int>(m_layout.bearings), CB_SETCURSEL,
                       static_cast<WPARAM>(Value(m_layout.bearingsId).GetInt()));
  SendDlgItemMessage(static_cast<int>(m_layout.loading), CB_SETCURSEL,
                     static_cast<WPARAM>(Value(m_layout.loadingId).GetInt()));
  for (int k = 0; k < m_layout.checkCount; ++k)
    CheckDlgButton(static_cast<int>(m_layout.checks[k].box),
                   Value(m_layout.checks[k].id).GetBool() ? BST_CHECKED : BST_UNCHECKED);

  // "Finishing" is stored as true; "Roughing" and "Without grinding" as false, told apart by the
  // steel's grinding coefficient.
  for (int side = 0; side < 2; ++side) {
    GearMaterial m;
    // A steel with a grinding coefficient of 1 counts as not ground. The item is the sum of both
    // flags: a stored false with a coefficient of 0.8 gives 0 + 1 = 1, roughing; a stored true
    // with the same steel gives 1 + 1 = 2, finishing; a stored false with coefficient 1 gives 0.
    const bool ground = ReadSelected(m_layout.steel[side], m) && m.grindingFactor != 1.0;
    const int clean = Value(m_layout.cleanId[side]).GetBool() ? 1 : 0;
    SendDlgItemMessage(static_cast<int>(m_layout.clean[side]), CB_SETCURSEL,
                       static_cast<WPARAM>(clean + (ground ? 1 : 0)));
  }
  // Run once more at the end, since the call inside OnMore happened while the steel combos were
  // still empty.
  UpdateControls();
  return TRUE;
}

// ---- The material pair ----

void CGearInitDialog::FillMaterialCombo(UINT combo) {
  const int id = static_cast<int>(combo);
  SendDlgItemMessage(id, CB_RESETCONTENT);
  // The count is read again after every row: the table is the host's.
  for (int row = 0; row < m_manager->getCount(); ++row) {
    GearMaterial m;
    // An unreadable row is skipped, so from there on item index and row number differ. That is why
    // the row is kept as item data and never derived from the index.
    if (FAILED(m_manager->getMaterial(&m, row)))
      continue;
    const auto at = static_cast<WPARAM>(
        SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(m.name))));
    // The index returned by CB_ADDSTRING is used, not a counter, so the row stays with its name
    // even if the combo sorts its items.
    SendDlgItemMessage(id, CB_SETITEMDATA, at, row);
  }
  const auto none = static_cast<WPARAM>(SendDlgItemMessage(
      id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(LoadKyrString(IDS_NOT_SELECTED)))));
  // The "not selected" item carries row -1, the same value SelectedRow returns for an empty
  // selection. It is selected by default, so a refilled combo shows no steel until the caller
  // selects one.
  SendDlgItemMessage(id, CB_SETITEMDATA, none, static_cast<LPARAM>(-1));
  SendDlgItemMessage(id, CB_SETCURSEL, none);
}

// Gives the table row behind the current item, or -1 both when no item is current and when the
// "not selected" item is. Callers need to test just for -1.
int CGearInitDialog::SelectedRow(UINT combo) {
  const auto item = SendDlgItemMessage(static_cast<int>(combo), CB_GETCURSEL);
  if (item < 0)
    return -1;
  return static_cast<int>(SendDlgItemMessage(static_cast<int>(combo), CB_GETITEMDATA, static_cast<WPARAM>(item)));
}

// Finds the item by its row data; row -1 finds the "not selected" item. When no item has the row,
// the selection stays as it was, which after a refill means "not selected".
void CGearInitDialog::SelectRow(UINT combo, int row) {
  const int id = static_cast<int>(combo);
  const auto count = static_cast<int>(SendDlgItemMessage(id, CB_GETCOUNT));
  for (int item = 0; item < count; ++item)
    if (static_cast<int>(SendDlgItemMessage(id, CB_GETITEMDATA, static_cast<WPARAM>(item))) == row) {
      SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(item));
      return;
    }
}

// The row is read before the refill resets the combo. This holds only while row numbers keep their
// meaning; OnSteelList, where the table may have been edited, searches by content instead.
void CGearInitDialog::RefillKeepingSelection(UINT combo) {
  const int row = SelectedRow(combo);
  FillMaterialCombo(combo);
  SelectRow(combo, row);
}

// False when no steel is chosen or its row can't be read; callers use the material only after a
// true result. The steel is fetched from the table on each call, so it reflects the table's
// present content.
bool CGearInitDialog::ReadSelected(UINT combo, GearMaterial& material) {
  const int row = SelectedRow(combo);
  return row >= 0 && SUCCEEDED(m_manager->getMaterial(&material, row));
}

// Selects the steel by content, since the calculator stores its properties and no row number. A
// steel the table lacks is added if the user agrees; on refusal, or when adding fails, the combo
// goes to "not selected", and OnOK won't accept that.
void CGearInitDialog::SelectMaterial(UINT combo, const GearMaterial& material) {
  int row = -1;
  if (FAILED(m_manager->findMaterial(&row, &material, 0))) {
    if (::MessageBoxW(GetSafeHwnd(), LoadKyrString(IDS_ADD_MISSING_MATERIAL), GearMessageCaption(),
                      MB_YESNO | MB_ICONWARNING) != IDYES ||
        FAILED(m_manager->addMaterial(&material, &row))) {
      SelectRow(combo, -1);
      return;
    }
    // Both sides list the new row; the other keeps what it shows.
    FillMaterialCombo(combo);
    RefillKeepingSelection(combo == m_layout.steel[0] ? m_layout.steel[1] : m_layout.steel[0]);
  }
  SelectRow(combo, row);
}

// Brings the description and the grinding choice in line with the steel of one side. It is also
// called directly after the program changes a selection, because CB_SETCURSEL sends no
// CBN_SELCHANGE.
void CGearInitDialog::OnSelchangeSteel(int side) {
  GearMaterial m;
  KyrStringW description;
  if (ReadSelected(m_layout.steel[side], m))
    m.FormatDescription(description, false);
  else
    m = GearMaterial();
  SetDlgItemText(static_cast<int>(m_layout.steelText[side]), description);
  const int grinding = static_cast<int>(m_layout.clean[side]);
  // Coefficient 1 forces "without grinding". Any other coefficient rules that item out, so it
  // moves to roughing, while a finishing choice already made is kept.
  if (m.grindingFactor == 1.0)
    SendDlgItemMessage(grinding, CB_SETCURSEL, kGrindingNone);
  else if (SendDlgItemMessage(grinding, CB_GETCURSEL) == kGrindingNone)
    SendDlgItemMessage(grinding, CB_SETCURSEL, kGrindingRoughing);
  UpdateControls();
}

// Opens the table's own list for one side and then rebuilds both combos, since the user may have
// edited rows that either of them shows.
void CGearInitDialog::OnSteelList(int side) {
  // What each side shows, to find it again in the table as the list leaves it.
  GearMaterial shown[2];
  bool had[2];
  for (int k = 0; k < 2; ++k)
    had[k] = ReadSelected(m_layout.steel[k], shown[k]);
  int row = SelectedRow(m_layout.steel[side]);
  const HRESULT hr = m_manager->showMaterialsDialog(&row, GetSafeHwnd());
  for (int k = 0; k < 2; ++k) {
    FillMaterialCombo(m_layout.steel[k]);
    int found = -1;
    // A steel that was removed or no longer matches is not found, and its combo stays on the "not
    // selected" item left by the refill.
    if (had[k] && SUCCEEDED(m_manager->findMaterial(&found, &shown[k], 0)))
      SelectRow(m_layout.steel[k], found);
  }
  // Only S_OK counts as a choice; another success code leaves the steel found again above. The
  // chosen row refers to the table as the list left it, so it is applied after the refill.
  if (hr == S_OK)
    SelectRow(m_layout.steel[side], row);
  OnSelchangeSteel(0);
  OnSelchangeSteel(1);
}

// ---- The other devices ----

void CGearInitDialog::OnSelchangeGearType() {
  CWnd* helix = GetDlgItem(static_cast<int>(m_layout.helixEdit));
  if (!helix)
    return;
  // Items above 0 have a helix angle, item 0 has none.
  if (SendDlgItemMessage(static_cast<int>(m_layout.gearType), CB_GETCURSEL) > 0) {
    helix->EnableWindow(TRUE);
    SetDlgItemText(static_cast<int>(m_layout.helixEdit), m_savedHelix);
  } else if (helix->IsWindowEnabled()) {
    helix->GetWindowText(m_savedHelix);
    helix->EnableWindow(FALSE);
    SetDlgItemText(static_cast<int>(m_layout.helixEdit), u"0");
  }
}

// Flips the fold and sizes the window to it. Any use of the fold ends the mirroring, because the
// user can now edit the reverse side directly.
void CGearInitDialog::OnMore() {
  m_expanded = !m_expanded;
  m_mirroring = false;
  // The lowest control that must stay visible: the second grinding combo when unfolded, the OK
  // button when folded.
  CWnd* bottom = GetDlgItem(m_expanded ? static_cast<int>(m_layout.clean[1]) : IDOK);
  if (bottom) {
    CRect window, client, r;
    GetWindowRect(&window);
    GetClientRect(&client);
    bottom->GetWindowRect(&r);
    ScreenToClient(&r);
    // SetWindowPos wants the outer height, while r is in client coordinates, so caption and
    // borders are added. With a window of 400, a client area of 370 and a control bottom at 300,
    // the new height is 30 + 300 + 4 = 334.
    const int nonClient = window.Height() - client.Height();
    SetWindowPos(nullptr, 0, 0, window.Width(), nonClient + r.bottom + 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  UpdateControls();
  SetDlgItemText(static_cast<int>(m_layout.more), LoadKyrString(m_expanded ? IDS_LESS : IDS_MORE));
}

// Derives the enabled state of the foldable controls from the current fold, check box and steels,
// so it must be called after any of them changes. Folded controls are disabled as well, which
// keeps the Tab key from reaching fields outside the window.
void CGearInitDialog::UpdateControls() {
  const bool reverse = IsDlgButtonChecked(static_cast<int>(m_layout.reversing)) == BST_CHECKED;
  auto enable = [this](UINT id, bool on) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id)))
      control->EnableWindow(on);
  };
  // When Linked() holds, these fields can't be edited here, whatever the fold or the steel.
  if (Linked()) {
    for (UINT id : m_layout.roots)
      enable(id, false);
    for (UINT id : m_layout.reverse)
      enable(id, false);
    for (UINT id : m_layout.clean)
      enable(id, false);
    return;
  }
  for (UINT id : m_layout.roots)
    enable(id, m_expanded);
  // The reverse fields need both the unfolded dialog and the reversing check box.
  for (UINT id : m_layout.reverse)
    enable(id, m_expanded && reverse);
  for (int side = 0; side < 2; ++side) {
    GearMaterial m;
    // A grinding choice needs a selected steel whose coefficient differs from 1, the same test
    // OnSelchangeSteel uses.
    enable(m_layout.clean[side], m_expanded && ReadSelected(m_layout.steel[side], m) && m.grindingFactor != 1.0);
  }
}

// Records the scheme and shows its picture. The index serves both as picture number in the toolbar
// and as the value StoreInitialData writes. The first call creates the toolbar; later ones replace
// its single button.
void CGearInitDialog::ShowScheme(int index) {
  m_scheme = index;
  if (m_schemeBar.GetSafeHwnd()) {
    // The button is made again with its new picture.
    CToolBarCtrl& bar = m_schemeBar.GetToolBarCtrl();
    bar.DeleteButton(0);
    TBBUTTON button{};
    button.iBitmap = index;
    button.idCommand = static_cast<int>(m_layout.schemeCommand);
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = TBSTYLE_BUTTON;
    bar.AddButtons(1, &button);
    return;
  }
  CreateSingleButtonToolbar(m_schemeBar, this, static_cast<int>(m_layout.schemePlace), index, m_layout.schemeCommand,
                            &m_schemes);
}

// Lets the user pick a scheme from a popup. The choice changes m_scheme and the button; the
// calculator receives it on OK, so Cancel drops it.
void CGearInitDialog::OnKinematicScheme() {
  int chosen = -1;
  {
    CdlgToolBar popup(m_layout.schemeKind, this, TRUE, 0, 0);
    chosen = static_cast<int>(popup.DoModal());
  }
  // Closed without a choice: the scheme stays.
  if (chosen >= 0)
    ShowScheme(chosen);
}

// ---- Commands ----

BOOL CGearInitDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == ID_GEAR_HELP) {
    ShowGearHelp(m_layout.helpTopic, nullptr);
    return TRUE;
  }
  // The toolbar buttons are recognised by id alone, before the notification code is looked at for
  // the combos, buttons and edit fields.
  if (id == ID_PINION_STEEL_LIST || id == ID_GEAR_STEEL_LIST) {
    OnSteelList(id == ID_PINION_STEEL_LIST ? 0 : 1);
    return TRUE;
  }
  if (id == m_layout.schemeCommand) {
    OnKinematicScheme();
    return TRUE;
  }
  if (code == CBN_SELCHANGE) {
    if (id == m_layout.gearType) {
      OnSelchangeGearType();
      return TRUE;
    }
    if (id == m_layout.steel[0] || id == m_layout.steel[1]) {
      OnSelchangeSteel(id == m_layout.steel[0] ? 0 : 1);
      return TRUE;
    }
  }
  if (code == BN_CLICKED && id == m_layout.more) {
    OnMore();
    return TRUE;
  }
  if (code == BN_CLICKED && id == m_layout.reversing) {
    UpdateControls();
    return TRUE;
  }
  // While mirroring is on, leaving a forward field copies its text to the reverse field with the
  // same index, for example forward[1] to reverse[1]. The text is copied as typed; CheckNumbers
  // tests it on OK.
  if (code == EN_KILLFOCUS && m_mirroring && Mirrors())
    for (int k = 0; k < 3; ++k)
      if (id == m_layout.forward[k]) {
        CString text;
        GetDlgItemText(static_cast<int>(id), text);
        SetDlgItemText(static_cast<int>(m_layout.reverse[k]), text);
        return TRUE;
      }
  return CKyrDialog::OnCommand(wParam, lParam);
}

BOOL CGearInitDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  // With TTF_IDISHWND set, idFrom is a window handle and can't be compared with command ids, so
  // those requests go to the base class.
  if (header && header->code == TTN_NEEDTEXTW && !(reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags & TTF_IDISHWND)) {
    const UINT_PTR command = header->idFrom;
    UINT tip = 0;
    if (command == ID_GEAR_HELP)
      tip = IDS_TIP_HELP;
    else if (command == ID_PINION_STEEL_LIST || command == ID_GEAR_STEEL_LIST)
      tip = IDS_TIP_SELECT_FROM_DATABASE;
    if (tip) {
      // idFrom carries the text id just for this call. The command is put back before returning,
      // so the base class sees the original header if no tip was shown.
      header->idFrom = tip;
      const BOOL shown = GearToolTipText(header, pResult);
      header->idFrom = command;
      if (shown)
        return TRUE;
    }
  }
  return CKyrDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CGearInitDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // F1 opens the dialog's topic, and returning here keeps the base class from handling the same
  // request again.
  if (message == WM_HELP) {
    ShowGearHelp(m_layout.helpTopic, GetSafeHwnd());
    return TRUE;
  }
  return CKyrDialog::WindowProc(message, wParam, lParam);
}

// Tests every number field and stops at the first that is no number, naming it by its label and
// moving the focus there. A helix field disabled for item 0 holds "0" and passes.
bool CGearInitDialog::CheckNumbers() {
  for (int k = 0; k < m_layout.numberCount; ++k) {
    const GearInitNumber& field = m_layout.numbers[k];
    CString text;
    GetDlgItemText(static_cast<int>(field.edit), text);
    if (!IsRealText(text)) {
      KyrStringW message;
      message.Format(LoadKyrString(IDS_FIELD_NOT_A_NUMBER), field.label);
      GearMessageBox(GetSafeHwnd(), message, true);
      GotoDlgCtrl(GetDlgItem(static_cast<int>(field.edit)));
      return false;
    }
  }
  return true;
}

// Writes all controls to the calculator, then lets StoreMore add its own values. It relies on
// CheckNumbers having accepted the texts and on OnOK having checked that both steels are selected.
HRESULT CGearInitDialog::StoreInitialData() {
  HRESULT hr = S_OK;
  // After the first failure the remaining calls do nothing, so hr keeps the first error and the
  // code below needs no test after each value.
  auto set = [&](const KYRVariant& value, int id) {
    if (SUCCEEDED(hr))
      hr = m_calculator->setValue(value, id);
  };
  for (int k = 0; k < m_layout.numberCount; ++k) {
    const GearInitNumber& field = m_layout.numbers[k];
    CString text;
    GetDlgItemText(static_cast<int>(field.edit), text);
    set(KYRVariant(ParseReal(text) * field.factor), field.id);
  }
  const auto type = static_cast<LONG>(SendDlgItemMessage(static_cast<int>(m_layout.gearType), CB_GETCURSEL));
  set(KYRVariant(m_layout.twoTypes ? static_cast<LONG>(type == 1 ? 3 : 0) : type), m_layout.gearTypeId);
  set(KYRVariant(static_cast<LONG>(SendDlgItemMessage(static_cast<int>(m_layout.loading), CB_GETCURSEL))),
      m_layout.loadingId);
  if (m_layout.bearings)
    set(KYRVariant(static_cast<LONG>(SendDlgItemMessage(static_cast<int>(m_layout.bearings), CB_GETCURSEL))),
        m_layout.bearingsId);
  set(KYRVariant(static_cast<LONG>(m_scheme)), m_layout.schemeId);
  for (int k = 0; k < m_layout.checkCount; ++k)
    set(KYRVariant(IsDlgButtonChecked(static_cast<int>(m_layout.checks[k].box)) == BST_CHECKED), m_layout.checks[k].id);
  // Only finishing is stored as true. Roughing and no grinding both become false, and OnInitDialog
  // separates them again by the steel's coefficient.
  for (int side = 0; side < 2; ++side)
    set(KYRVariant(SendDlgItemMessage(static_cast<int>(m_layout.clean[side]), CB_GETCURSEL) == kGrindingFinishing),
        m_layout.cleanId[side]);
  for (int side = 0; side < 2; ++side) {
    GearMaterial m;
    if (SUCCEEDED(hr) && ReadSelected(m_layout.steel[side], m))
      MaterialToParams(m, side, hr);
  }
  if (SUCCEEDED(hr))
    hr = StoreMore();
  return hr;
}

// Ends the modal state entered in OnInitDialog and saves position and fold. It needs the window to
// exist still, so callers run it before EndDialog.
void CGearInitDialog::SaveDialogPlacement() {
  if (!gpKyContext)
    return;
  gpKyContext->leaveModalDialog();
  if (IKySettingsSection* section = gpKyContext->getSettingsSection(kGearSettingsSection)) {
    section->saveWindowPlacement(m_layout.placementKey, this);
    section->setIntValue(m_layout.statusKey, m_expanded ? 1 : 0);
    section->release();
  }
}

void CGearInitDialog::OnOK() {
  // The cheapest checks come first, and each failure returns with the dialog open and the input
  // intact. The calculator is written only after all of them have passed.
  if (SelectedRow(m_layout.steel[0]) == -1 || SelectedRow(m_layout.steel[1]) == -1) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_MATERIAL_NOT_SELECTED), true);
    return;
  }
  if (!CheckNumbers() || !CheckInitialData())
    return;
  // A false result keeps the dialog open, without leaving the modal state or saving the placement.
  if (!StoreOrRestore(GetSafeHwnd(), m_calculator, [this] { return StoreInitialData(); }))
    return;
  SaveDialogPlacement();
  EndDialog(IDOK);
}

void CGearInitDialog::OnCancel() {
  // Position and fold are kept on Cancel too; the entered values are not written.
  SaveDialogPlacement();
  EndDialog(IDCANCEL);
}
