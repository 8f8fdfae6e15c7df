/*
 * Lets the user choose a connection kit by two radio pairs and say what happens at the second end.
 * A click on either pair runs through OnCommand to ShowKitPicture, which swaps the bitmap and then
 * has FillStandardsText copy the radio states into the members and rewrite the list of standards.
 * The radio buttons are thus the source of the choice while the window exists, and the members
 * carry it afterwards. OnInitDialog therefore has to set the buttons before it shows the first
 * picture.
 */
#include "PipeTools/ChooseEquipmentIntConePipeDialog.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "resource.h"

#include <KyCore.h>
#include <KyManagers.h>

namespace {

constexpr const WCHAR* kHelpTopic = u"KYR_HELP_PIPENT_DLG";

KyrStringW Text(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CChooseEquipmentIntConePipeDialog, CDialog)
ON_WM_HELPINFO()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CChooseEquipmentIntConePipeDialog::CChooseEquipmentIntConePipeDialog(CWnd* parent, int flags, int environmentPreset)
    : CDialog(IDD_CHOOSE_KIT, parent), m_environmentPreset(environmentPreset) {
  m_noEnvironment = (flags & kNoEnvironment) ? 1 : 0;
  m_flag4 = (flags & kUnused) ? 1 : 0;
  m_singleEnd = (flags & kSingleEnd) ? 1 : 0;
}

int CChooseEquipmentIntConePipeDialog::PictureOf(bool aggressive, bool spherical) {
  if (spherical)
    return aggressive ? IDB_KIT_AGGRESSIVE_SPHERICAL : IDB_KIT_NOT_AGGRESSIVE_SPHERICAL;
  return aggressive ? IDB_KIT_AGGRESSIVE_HEMISPHERICAL : IDB_KIT_NOT_AGGRESSIVE_HEMISPHERICAL;
}

BOOL CChooseEquipmentIntConePipeDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // A preset other than 0 or 1 leaves m_aggressive as it was.
  if (m_environmentPreset == 1)
    m_aggressive = 1;
  else if (m_environmentPreset == 0)
    m_aggressive = 0;
  Check(IDC_KIT_AGGRESSIVE, m_aggressive);
  Check(IDC_KIT_NOT_AGGRESSIVE, !m_aggressive);
  Check(IDC_KIT_SPHERICAL, m_spherical);
  Check(IDC_KIT_HEMISPHERICAL, !m_spherical);
  Check(IDC_KIT_ASK, true);
  m_secondEndAction = ActionAsk;

  if (CWnd* picture = GetDlgItem(IDC_KIT_PICTURE))
    picture->ModifyStyle(0, SS_BITMAP | SS_CENTERIMAGE | SS_SUNKEN);
  ShowKitPicture(IDB_KIT_AGGRESSIVE_SPHERICAL);
  if (gpKyContext)
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpKyContext->getIcon(IDI_KIT_HOST_ICON)));
  const KyrStringW caption = Text(IDS_KIT_CAPTION);
  if (!caption.IsEmpty())
    SetWindowText(caption);

  auto disable = [this](std::initializer_list<UINT> ids) {
    for (UINT id : ids)
      if (CWnd* control = GetDlgItem(static_cast<int>(id)))
        control->EnableWindow(FALSE);
  };
  // Disabling changes no check mark, so with a single end "ask" stays selected and OK still
  // reports ActionAsk. Both flags may be set together; the lists simply overlap.
  if (m_singleEnd)
    disable({IDC_KIT_SECOND_GROUP, IDC_KIT_ASK, IDC_KIT_SAME, IDC_KIT_NONE, IDC_KIT_ENV_GROUP, IDC_KIT_AGGRESSIVE,
             IDC_KIT_NOT_AGGRESSIVE});
  if (m_noEnvironment)
    disable({IDC_KIT_ENV_GROUP, IDC_KIT_AGGRESSIVE, IDC_KIT_NOT_AGGRESSIVE, IDC_KIT_NONE});
  return TRUE;
}

BOOL CChooseEquipmentIntConePipeDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) != BN_CLICKED)
    return CDialog::OnCommand(wParam, lParam);
  switch (id) {
  case IDC_KIT_AGGRESSIVE:
  case IDC_KIT_NOT_AGGRESSIVE:
    Check(IDC_KIT_AGGRESSIVE, id == IDC_KIT_AGGRESSIVE);
    Check(IDC_KIT_NOT_AGGRESSIVE, id == IDC_KIT_NOT_AGGRESSIVE);
    break;
  case IDC_KIT_SPHERICAL:
  case IDC_KIT_HEMISPHERICAL:
    Check(IDC_KIT_SPHERICAL, id == IDC_KIT_SPHERICAL);
    Check(IDC_KIT_HEMISPHERICAL, id == IDC_KIT_HEMISPHERICAL);
    break;
  case IDC_KIT_ASK:
  case IDC_KIT_SAME:
  case IDC_KIT_NONE:
    Check(IDC_KIT_ASK, id == IDC_KIT_ASK);
    Check(IDC_KIT_SAME, id == IDC_KIT_SAME);
    Check(IDC_KIT_NONE, id == IDC_KIT_NONE);
    // Returns before the picture is refreshed, since neither the picture nor the standards depend
    // on the second-end choice.
    return TRUE;
  default: return CDialog::OnCommand(wParam, lParam);
  }
  ShowKitPicture(PictureOf(IsOn(IDC_KIT_AGGRESSIVE), IsOn(IDC_KIT_SPHERICAL)));
  return TRUE;
}

// Shows a bitmap, or with -1 just removes and frees the present one. The standards text is
// refreshed in either case, even when the picture control is missing.
void CChooseEquipmentIntConePipeDialog::ShowKitPicture(int bitmapId) {
  if (bitmapId != -1)
    m_pictureRequests.Add(bitmapId);
  const HWND picture = ::GetDlgItem(GetSafeHwnd(), IDC_KIT_PICTURE);
  if (picture) {
    // The static control hands back its previous bitmap and does not delete it, so it is detached
    // first and then deleted here; otherwise each click would leak one.
    const HGDIOBJ old = reinterpret_cast<HGDIOBJ>(::SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (old)
      ::DeleteObject(old);
    const HBITMAP bitmap =
        bitmapId != -1 ? KyCoreLoadBitmap(ModuleInstance, static_cast<UINT>(bitmapId)) : static_cast<HBITMAP>(nullptr);
    if (bitmap) {
      ::SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
      ::InvalidateRect(picture, nullptr, TRUE);
    } else {
      // Hidden and shown again, so that nothing of the previous picture is left on it.
      ::ShowWindow(picture, SW_HIDE);
      ::ShowWindow(picture, SW_SHOW);
      ::SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, 0);
    }
  }
  FillStandardsText();
}

void CChooseEquipmentIntConePipeDialog::FillStandardsText() {
  if (!GetSafeHwnd())
    return;
  // These assignments are a side effect callers must reckon with: every picture change overwrites
  // both members from the buttons.
  m_aggressive = IsOn(IDC_KIT_AGGRESSIVE) ? 1 : 0;
  m_spherical = IsOn(IDC_KIT_SPHERICAL) ? 1 : 0;
  const KyrStringW nipple = Text(IDS_KIT_NIPPLE), gost = Text(IDS_KIT_GOST), ring = Text(IDS_KIT_RING),
                   nut = Text(IDS_KIT_SLEEVE_NUT);
  // Plain pointers for the variable arguments of Format; they stay valid because the strings they
  // point into are named locals.
  const WCHAR *n = nipple, *g = gost, *r = ring, *s = nut;
  KyrStringW text;
  // The spherical kit lists three parts, nipple, ring and nut, and the other kit two, without the
  // ring. Both strings of a pair need the same number of placeholders, as they share the
  // arguments: six for spherical, four otherwise.
  if (m_spherical)
    text.Format(m_aggressive ? u"%s %s 16043-70\n%s %s 16048-70\n%s %s 16047-70"
                             : u"%s %s 16041-70\n%s %s 16048-70\n%s %s 16047-70",
                n, g, r, g, s, g);
  else
    text.Format(m_aggressive ? u"%s %s 16042-70\n%s %s 16046-70" : u"%s %s 16040-70\n%s %s 16046-70", n, g, s, g);
  SetDlgItemText(IDC_KIT_STANDARDS, text);
}

void CChooseEquipmentIntConePipeDialog::ReadChoices() {
  m_aggressive = IsOn(IDC_KIT_AGGRESSIVE) ? 1 : 0;
  m_spherical = IsOn(IDC_KIT_SPHERICAL) ? 1 : 0;
  // ActionNone is also the answer when none of the three buttons is on.
  m_secondEndAction = IsOn(IDC_KIT_ASK) ? ActionAsk : IsOn(IDC_KIT_SAME) ? ActionSameKit : ActionNone;
}

void CChooseEquipmentIntConePipeDialog::OnOK() {
  // Read before the base class ends the dialog, while the controls can still be asked.
  ReadChoices();
  CDialog::OnOK();
}

// ReadChoices is skipped, so m_secondEndAction keeps its opening value, but m_aggressive and
// m_spherical have already followed the clicks.
void CChooseEquipmentIntConePipeDialog::OnCancel() { CDialog::OnCancel(); }

BOOL CChooseEquipmentIntConePipeDialog::OnHelpInfo(HELPINFO*) {
  if (gpKyContext)
    gpKyContext->showHelp(kHelpTopic, GetSafeHwnd());
  return TRUE;
}

void CChooseEquipmentIntConePipeDialog::OnDestroy() {
  // Freeing the picture reads the radio sets again; closing changes no choice the caller reads.
  const BYTE aggressive = m_aggressive, spherical = m_spherical;
  // The child controls still exist while their parent handles WM_DESTROY, so the last bitmap can
  // be taken back and deleted here.
  ShowKitPicture(-1);
  m_aggressive = aggressive;
  m_spherical = spherical;
  CDialog::OnDestroy();
}
