// The plug-in's frame: the entry routine, KYRInit and KYRUnInit, and the two commands that open
// the active drawing's specification ("Specification") and its style ("specsettings").
//
// KYRInit registers what is built, in the order of the frame: the parameter event sink, the seven
// texts, the classes of the native-code utilities, "SpcLeader" and "SpcEntity", the command
// "Specification", "specsettings" in the native mode with the settings bit, "Position" and
// "PosAlign", then, on host kind 1, the host event sink, and answers the host's result of that
// registration (the host kind on other hosts).
// KYRUnInit removes the parameter event sink, forgets what the platform imports kept and, on host
// kind 1, removes the host event sink and answers the host's result (else the host kind).

#include "Frame/TabulonCommands.h"

#include "Frame/KyEventsSink.h"
#include "Frame/SpcEditorBridge.h"
#include "Frame/KySpecificationObject.h"
#include "Frame/SpcNativeCodeUtilities.h"
#include "Frame/SpcPlatformSync.h"
#include "Frame/TabulonStartup.h"
#include "TabulonModule.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "KYRSpcLeader/KYRSpcLeaderAlign.h"
#include "KYRSpcLeader/KYRSpcLeaderMaker.h"
#include "Specification/SpcHost.h"
#include "Specification/SpcSoundness.h"
#include "Style/SpecificationStyle.h"
#include "StyleDialog/SelectSpecTemplate.h"
#include "StyleDialog/SpcStyleDialog.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrPtr.h>
#include <KyrSpcExports.h>
#include <afx.h>

#include <type_traits>

KyrStringW g_strHorizontal;
KyrStringW g_strVertical;
KyrStringW g_strAuto;
KyrStringW g_strBottomRight;
KyrStringW g_strTopLeft;
KyrStringW g_strAscending;
KyrStringW g_strDescending;

namespace {

KyrSpecCmd gSpecCommand(SpecificationCommand, u"Specification", 4);
KyrSpecSettingsCmd gSpecSettingsCommand(SpecSettingsCommand, u"specsettings", 4);

using DocumentPtr = MComQIPtr<IKyDocument, &IID_IKyDocument>;

constexpr int kDataSourceHostType = 8192;
constexpr int kDraftingHostType = 4096;
constexpr int kWiringMergeKey = 0x1FFFF;

bool SettingsBit() {
  const DWORD* flags = gpKyContext ? gpKyContext->getHostFlags() : nullptr;
  return flags && (*flags & KY_FLAG_SPC_SETTINGS) != 0;
}

void LoadText(KyrStringW& out, UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  out = static_cast<const WCHAR*>(text);
}

} // namespace

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return TabulonModuleEntry(instance, reason);
}

namespace {
// The parameter event sink is registered once between init and uninit. KYRUnInit clears the flag
// with the removal: left set, an init after an uninit in one load would not register it again.
int gParamSinkRegistered = 0;
} // namespace

// The host calls both through this type.
static_assert(std::is_same_v<decltype(&KYRInit), PFN_KYRSpcEntry>);
static_assert(std::is_same_v<decltype(&KYRUnInit), PFN_KYRSpcEntry>);

LONGLONG KYRInit() {
  const TabulonResourceScope resources;
  if (gParamSinkRegistered == 0)
    gParamSinkRegistered = RegisterParamEvents();
  LoadText(g_strHorizontal, IDS_HORIZONTAL);
  LoadText(g_strVertical, IDS_VERTICAL);
  LoadText(g_strAuto, IDS_AUTO);
  LoadText(g_strBottomRight, IDS_BOTTOM_RIGHT);
  LoadText(g_strTopLeft, IDS_TOP_LEFT);
  LoadText(g_strAscending, IDS_ASCENDING);
  LoadText(g_strDescending, IDS_DESCENDING);
  if (gpKyObjManager)
    gpKyObjManager->registerClass(CLSID_KySpecNativeCodeUtilities, CreateNativeCodeUtilitiesObject, nullptr, -1,
                                  nullptr, 0);
  if (gpKyObjManager) {
    CString leaderName;
    LoadResString(leaderName, gTabulonModule, IDS_SPECIFICATION_LEADER);
    gpKyObjManager->registerClass(CLSID_KySpcLeader, CreateSpcLeaderObject, leaderName, 0xF0, u"SpcLeader", 0);
  }
  RegisterSpcEntityClass();
  if (!gpKyContext)
    return 0;
  gpKyContext->addCommand(&gSpecCommand);
  if (UsesNativeSpecification(true) && SettingsBit())
    gpKyContext->addCommand(&gSpecSettingsCommand);
  {
    // The host keeps its own copy of the command.
    kyrCmd position(PositionCommand, u"Position", 4);
    gpKyContext->addCommand(&position);
    kyrCmd align(PosAlignCommand, u"PosAlign", 4);
    gpKyContext->addCommand(&align);
  }
  const int kind = gpKyContext->getHostKind();
  if (kind == 1)
    return RegisterEventsSink();
  return kind;
}

LONGLONG KYRUnInit() {
  UnregisterParamEvents();
  gParamSinkRegistered = 0;
  // What the platform imports kept per assembly goes with the plug-in.
  ResetPlatformItemRecords();
  if (!gpKyContext)
    return 0;
  const int kind = gpKyContext->getHostKind();
  if (kind == 1)
    return UnregisterEventsSink();
  return kind;
}

// ---- Commands ----

bool SpcCommandsEnabled() {
  if (!(UsesNativeSpecification(true) && SettingsBit()))
    return true;
  if (!gpKyDocManager)
    return false;
  DocumentPtr active;
  gpKyDocManager->getActiveDocument(active);
  return active && !active->isModel();
}

bool KyrSpecCmd::IsEnabled() { return SpcCommandsEnabled(); }
bool KyrSpecSettingsCmd::IsEnabled() { return SpcCommandsEnabled(); }

namespace {

constexpr const WCHAR* kDataSourceProperty = u"Specification data source sheet";
constexpr DWORD kPropertyFlags = 0x4000;

// A non-zero integer in the object's property "Specification data source sheet".
bool IsDataSource(IUnknown* object) {
  MComQIPtr<IKyPropertyAccess, &IID_IKyPropertyAccess> properties(object);
  if (!properties)
    return false;
  KYRVariant value;
  return properties->getProperty(kDataSourceProperty, &value, kPropertyFlags) == S_OK && value.GetType() == KYRVT_INT &&
         value.GetInt() != 0;
}

} // namespace

bool ActivateDataSourceSheet() {
  if (!gpKyDocManager)
    return false;
  {
    IKyObject* current = nullptr;
    gpKyDocManager->getActiveModel(&current);
    const bool marked = current && IsDataSource(current);
    if (current)
      current->Release();
    if (marked)
      return true;
  }
  DocumentPtr active;
  gpKyDocManager->getActiveDocument(active);
  if (!active)
    return false;
  KyrArray<IKySheet*> sheets;
  if (FAILED(active->getSheets(sheets, 1)))
    return false;
  bool activated = false;
  for (int i = 0; i < sheets.GetSize(); ++i) {
    if (!activated && sheets[i] && IsDataSource(sheets[i])) {
      sheets[i]->activate();
      activated = true;
    }
    if (sheets[i])
      sheets[i]->Release();
  }
  return activated;
}

void SpecificationCommand(KYRVariant* /*argument*/) {
  const TabulonResourceScope resources;
  if (SpcHostType() == kDataSourceHostType)
    ActivateDataSourceSheet();
  bool is3D = false;
  if (IsNativeSpecificationMode(&is3D, true)) {
    CKySpecification* specification = GetDocSpecification(nullptr, is3D);
    if (!specification)
      return;
    specification->Initialize();
    // Edit has stored it already on OK; the command stores once more, as "Position" does.
    if (specification->Edit(KYRVariant(), 0) == 0)
      specification->Store(1);
    specification->release();
    return;
  }
  CKySpecification* specification = GetDocSpecificationWithoutCreate(nullptr);
  if (specification) {
    SpcHostLog(u"Error: old specification is stored in document!");
    specification->Initialize();
  }
  SpcSelection selection;
  selection.bDrafting = SpcHostType() == kDraftingHostType ? 1 : 0;
  CSpcDlgReactor* reactor = CreateSpcDlgReactor();
  if (OpenSpecificationEditor(specification, &selection, reactor, gTabulonModule) == 0 && specification)
    specification->Store(1);
  if (reactor)
    reactor->release();
  if (specification)
    specification->release();
}

int RunSpcStyleDialog(ISpecificationStyle* style, bool is3D, ISpecificationStyle** edited,
                      CSpecification* specification) {
  if (edited)
    *edited = nullptr;
  CSpcStyleDlg dialog(CWnd::FromHandle(gpKyContext ? gpKyContext->getMainWindow() : nullptr));
  if (style)
    dialog.SetStyle(style, is3D ? 1 : 0);
  if (specification)
    dialog.SetRecordsByPartition(SpcRecordsByPartition(*specification));
  const int answer = static_cast<int>(dialog.DoModal());
  if (answer == IDOK && edited)
    *edited = dialog.GetStyle();
  return answer == IDOK ? IDOK : IDCANCEL;
}

void ApplyEditedStyle(CKySpecification* specification, ISpecificationStyle* edited, int previousType,
                      int previousAutoSort) {
  ApplyHostModeDefaults(edited);
  specification->SetStyle(edited);
  const int type = specification->GetDocumentType();
  if (type != previousType) {
    specification->ClearMergeToPageEnd();
    specification->ClearNewSheet();
    if (type == SPC_DOC_WIRING)
      specification->SetMergeToPageEnd(kWiringMergeKey, true);
  }
  const int autoSort = edited->GetAutoSortOnOpen();
  if (autoSort != 0 && autoSort != previousAutoSort) {
    specification->SortAll();
    specification->DoNumbering();
  }
  specification->Store(1);
  // Another document type reads the records by other rules (group B's items): what they find
  // unsound is named as the editor's settings name it.
  if (type != previousType && gpKyContext) {
    const std::u16string text =
        SpcStoredFaultsText(CheckSpecification(*specification, SpcCheckScope{}, type == SPC_DOC_GROUP_B));
    if (!text.empty())
      gpKyContext->showMessageBox(CString(text.c_str()), MB_ICONEXCLAMATION);
  }
}

void SpecSettingsCommand(KYRVariant* /*argument*/) {
  const TabulonResourceScope resources;
  if (!UsesNativeSpecification(true) || !gpKyDocManager)
    return;
  DocumentPtr active;
  gpKyDocManager->getActiveDocument(active);
  if (!active)
    return;
  CKySpecification* specification = GetDocSpecification(active, false);
  if (!specification)
    return;
  specification->Initialize();
  int previousType = SPC_DOC_NONE;
  int previousAutoSort = 0;
  MObjPtr<ISpecificationStyle> style;
  style.Attach(specification->GetStyle());
  if (style) {
    previousType = specification->GetDocumentType();
    previousAutoSort = style->GetAutoSortOnOpen();
  }
  ISpecificationStyle* edited = nullptr;
  if (RunSpcStyleDialog(style, specification->Is3D(), &edited, specification) == IDOK && edited) {
    ApplyEditedStyle(specification, edited, previousType, previousAutoSort);
    edited->release();
  }
  specification->release();
}
