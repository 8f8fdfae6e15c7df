/*
 * Shows seven check boxes that work as two exclusive sets and hands the result on as
 * BendExportOptions. The byte members are the shared state: OnInitDialog paints them onto the
 * controls, a handled click rearranges the controls and ReadFlags copies them back, so the members
 * follow the screen. A caller sets the members before the dialog runs and calls Options
 * afterwards. Cancel keeps the clicked state as OK does, so the caller has to look at the dialog's
 * result as well.
 */
#include "PipeTools/ExportBendingDataDialog.h"

#include "DuctoraModule.h"
#include "resource.h"

#include <KyManagers.h>

CExportBendindDataDialog::CExportBendindDataDialog(CWnd* parent) : CDialog(IDD_EXPORT_BENDING_DATA, parent) {}

BendExportOptions CExportBendindDataDialog::Options() const {
  BendExportOptions options;
  options.pointFormat = m_pointFormat;
  options.stepFormat = m_stepFormat;
  options.workbook = m_workbook;
  options.textFile = m_textFile;
  options.world = m_world;
  options.fromStart = m_fromStart;
  options.fromEnd = m_fromEnd;
  return options;
}

BOOL CExportBendindDataDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  const KyrStringW title = BendText(IDS_BMD_TITLE);
  // An empty text leaves the caption of the dialog template in place.
  if (!title.IsEmpty())
    SetWindowText(title);
  if (gpKyContext)
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpKyContext->getIcon(IDI_BMD_HOST_ICON)));
  Check(IDC_BMD_POINT_FORMAT, m_pointFormat);
  Check(IDC_BMD_STEP_FORMAT, m_stepFormat);
  Check(IDC_BMD_WORKBOOK, m_workbook);
  Check(IDC_BMD_TEXT_FILE, m_textFile);
  Check(IDC_BMD_WORLD, m_world);
  Check(IDC_BMD_FROM_START, m_fromStart);
  Check(IDC_BMD_FROM_END, m_fromEnd);
  return TRUE;
}

void CExportBendindDataDialog::Check(UINT id, bool on) { CheckDlgButton(static_cast<int>(id), on ? BST_CHECKED : 0); }

void CExportBendindDataDialog::ReadFlags() {
  auto on = [this](UINT id) { return static_cast<BYTE>(IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED); };
  m_pointFormat = on(IDC_BMD_POINT_FORMAT);
  m_stepFormat = on(IDC_BMD_STEP_FORMAT);
  m_workbook = on(IDC_BMD_WORKBOOK);
  m_textFile = on(IDC_BMD_TEXT_FILE);
  m_world = on(IDC_BMD_WORLD);
  m_fromStart = on(IDC_BMD_FROM_START);
  m_fromEnd = on(IDC_BMD_FROM_END);
}

BOOL CExportBendindDataDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) != BN_CLICKED)
    return CDialog::OnCommand(wParam, lParam);
  switch (id) {
  case IDC_BMD_WORLD:
  case IDC_BMD_FROM_START:
  case IDC_BMD_FROM_END:
    // Each box is set from the clicked id, so clicking one that is already on leaves it on and the
    // set never ends up empty.
    Check(IDC_BMD_WORLD, id == IDC_BMD_WORLD);
    Check(IDC_BMD_FROM_START, id == IDC_BMD_FROM_START);
    Check(IDC_BMD_FROM_END, id == IDC_BMD_FROM_END);
    // Coordinates have a meaning only in the point format, so choosing one switches to it.
    Check(IDC_BMD_POINT_FORMAT, true);
    Check(IDC_BMD_STEP_FORMAT, false);
    break;
  case IDC_BMD_POINT_FORMAT:
    // Back to the point format: the coordinates go back to world.
    Check(IDC_BMD_POINT_FORMAT, true);
    Check(IDC_BMD_WORLD, true);
    Check(IDC_BMD_FROM_START, false);
    Check(IDC_BMD_FROM_END, false);
    Check(IDC_BMD_STEP_FORMAT, false);
    break;
  case IDC_BMD_STEP_FORMAT:
    Check(IDC_BMD_STEP_FORMAT, true);
    Check(IDC_BMD_POINT_FORMAT, false);
    Check(IDC_BMD_WORLD, false);
    Check(IDC_BMD_FROM_START, false);
    Check(IDC_BMD_FROM_END, false);
    break;
  case IDC_BMD_WORKBOOK:
  case IDC_BMD_TEXT_FILE:
    Check(IDC_BMD_WORKBOOK, id == IDC_BMD_WORKBOOK);
    Check(IDC_BMD_TEXT_FILE, id == IDC_BMD_TEXT_FILE);
    break;
  // OK and Cancel arrive here as clicks too; the base class must get them to reach OnOK and
  // OnCancel.
  default: return CDialog::OnCommand(wParam, lParam);
  }
  ReadFlags();
  return TRUE;
}

void CExportBendindDataDialog::OnOK() {
  ReadFlags();
  CDialog::OnOK();
}

void CExportBendindDataDialog::OnCancel() {
  ReadFlags();
  CDialog::OnCancel();
}
