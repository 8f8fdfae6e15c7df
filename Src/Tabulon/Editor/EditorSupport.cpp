/*
 * Serves the editors' dialogs with tool tips, a silenced beep, the host's modal state and lookups
 * on a specification. AddChildTools sets the texts of a dialog's children once, while ToolTipText
 * answers a request as it comes; both use the control or command id as the string id. BeepOff and
 * HostModalState each pair a switch with its undo behind a flag, so a repeated call changes
 * nothing.
 */
#include "Editor/EditorSupport.h"

#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/Specification.h"

#include <KyManagers.h>
#include <KyrDebug.h>
#include <SpcEntityObject.h>
#include <commctrl.h>

#include <algorithm>
#include <iterator>

namespace spc_editor {
namespace {

constexpr int kAssemblyPartition = 2;
constexpr int kToolTextMax = 254;

CString Text(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  if (text.GetLength() > kToolTextMax)
    text = text.Left(kToolTextMax);
  return text;
}

} // namespace

void ErrorLine(const WCHAR* text) { ReportError(KYR_NO_ERROR_CODE, text, __FILE__, __LINE__); }

bool AddChildTools(CWnd& dialog, CToolTipCtrl& tip) {
  if (!tip.Create(&dialog))
    return false;
  for (HWND child = ::GetWindow(dialog.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const int id = ::GetDlgCtrlID(child);
    // Static controls commonly carry id -1, which reads as 65535 when only 16 bits of it were
    // kept.
    if (id == -1 || id == 0xFFFF)
      continue;
    const CString text = Text(static_cast<UINT>(id));
    if (text.IsEmpty())
      continue;
    CRect rect;
    ::GetClientRect(child, &rect);
    tip.AddTool(CWnd::FromHandle(child), text.GetString());
  }
  tip.Activate(TRUE);
  return true;
}

BOOL ToolTipText(NMHDR* header) {
  if (!header || header->code != TTN_NEEDTEXTW)
    return FALSE;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
  const CString text = Text(static_cast<UINT>(header->idFrom));
  // One place stays free for the closing null: szText holds 80 characters, so a text of 100 is cut
  // to 79.
  const int n = std::min<int>(text.GetLength(), static_cast<int>(std::size(info->szText)) - 1);
  std::copy_n(text.GetString(), n, info->szText);
  info->szText[n] = 0;
  // The text must lie in the request itself, because the local CString is gone when the tip is
  // drawn.
  info->lpszText = info->szText;
  // The tip shows above the dialog, without moving or taking the activation.
  ::SetWindowPos(header->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}

void BeepOff::SwitchOff() {
  // A second call would save the beep as already off, and Restore could then never bring it back.
  if (m_off)
    return;
  m_saved = TRUE;
  ::SystemParametersInfoW(SPI_GETBEEP, 0, &m_saved, 0);
  ::SystemParametersInfoW(SPI_SETBEEP, 0, nullptr, 0);
  m_off = true;
}

void BeepOff::Restore() {
  if (!m_off)
    return;
  m_off = false;
  ::SystemParametersInfoW(SPI_SETBEEP, m_saved ? 1 : 0, nullptr, 0);
}

void HostModalState::Enter() {
  if (m_entered || !gpKyContext)
    return;
  // Only S_OK counts as entered, so a refused entry is never followed by leaveModalDialog.
  m_entered = gpKyContext->enterModalDialog(0) == S_OK;
}

void HostModalState::Leave() {
  if (!m_entered)
    return;
  m_entered = false;
  if (gpKyContext)
    gpKyContext->leaveModalDialog();
}

IKySpecificationObject* OwnerEntity(CSpecification* specification) {
  if (!specification || !gpKyObjManager)
    return nullptr;
  kyrWorkID owner;
  specification->GetOwnerWorkId(&owner);
  if (kyrIsNullWorkID(owner))
    return nullptr;
  IKyObject* object = nullptr;
  if (gpKyObjManager->getObject(&object, owner) != S_OK || !object) {
    if (object)
      object->Release();
    return nullptr;
  }
  void* entity = nullptr;
  if (object->QueryInterface(IID_IKySpecificationObject, &entity) != S_OK)
    entity = nullptr;
  // The reference from getObject goes back here; the one from QueryInterface passes to the caller,
  // who must release it.
  object->Release();
  return static_cast<IKySpecificationObject*>(entity);
}

bool IsAssemblyRecord(CSpecification* specification, int recordId) {
  KYRVariant partition;
  if (!specification || !specification->GetRecordValue(recordId, SPC_FIELD_PARTITION, partition) ||
      partition.GetType() != KYRVT_STRING)
    return false;
  return specification->FindPartitionByName(partition.ToString()) == kAssemblyPartition;
}

DWORD HostFlags() {
  const DWORD* flags = gpKyContext ? gpKyContext->getHostFlags() : nullptr;
  return flags ? *flags : 0;
}

} // namespace spc_editor
