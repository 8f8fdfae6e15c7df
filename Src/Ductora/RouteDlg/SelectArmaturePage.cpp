/*
 * Manages the fittings of a pipeline on one wizard page: a tree of categories and references with
 * state icons, a list of pipeline and part parameters, and a preview window. The data stays in the
 * command's PipelineSettings; tree items carry packed indexes into its arrays, so the tree is
 * rebuilt after a reference is added or erased. A selection runs from the tree's notification to
 * the toolbar, the preview and the list. The rules on states, defaults and bend angles are free
 * functions that need no window. Adding and erasing also update the catalogue's copies of the
 * settings.
 */
#include "RouteDlg/SelectArmaturePage.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/kyrCmdPipingJoints.h"
#include "RouteDlg/FittingTypesPage.h"
#include "RouteDlg/ReferenceNodes.h"
#include "RouteDlg/RoutePageMetrics.h"
#include "RouteDlg/RouteTreeUtils.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "RouteTools/TubeJointDialog.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "resource.h"

#include <KyCore.h>
#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyrDebug.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The category of this kind supplies the pipeline's bend angles, so a change of state in it may
// change the angle list.
constexpr int kBendsKind = 26;
// References of this kind are shown for pipeline type 4 alone, can be edited but not added or
// erased here, and keep a joint record in their parameter stream.
constexpr int kJointsOfTubesKind = 39;
// The value contains the bit of kDefaultChanged (0x402 = 0x400 | 0x2), so choosing a state raises
// that bit too.
constexpr DWORD kSelectionChanged = 0x402; // header: the fitting selection changed
constexpr DWORD kDefaultChanged = 0x2;
constexpr int kMenuRowHeight = 18;
constexpr int kMenuTextOffset = 18;
constexpr int kListRowHeight = 18;
constexpr DWORD kAllParameters = 511;
// These are positions in the tree's image list. Images 2 to 4 also serve as the command ids of the
// state menu, where 0 must stay unused because TrackPopupMenu returns 0 for a dismissed menu.
constexpr int kImageCategoryDefault = 0;
constexpr int kImageCategoryNoDefault = 1;
constexpr int kImageReserved = 2;
constexpr int kImageExchange = 3;
constexpr int kImageDefault = 4;
constexpr int kImageUnavailable = 5;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "RouteDlg", line);
}

// The text comes back by value: when Text(id) is passed straight into a call, the temporary lives
// until that call has returned.
KyrStringW Text(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

// %g keeps six significant digits and drops trailing zeros: 90.0 gives "90" and 1234.5678 gives
// "1234.57".
KyrStringW Number(double value) {
  KyrStringW text;
  text.Format(u"%g", value);
  return text;
}

// Attach takes over the reference the caller already holds, so the node must not be released
// separately afterwards.
template <class T> MObjPtr<T> Owned(T* node) {
  MObjPtr<T> holder;
  holder.Attach(node);
  return holder;
}

HWND HostMainWindow() { return gpKyContext ? gpKyContext->getMainWindow() : nullptr; }

// The handle is cleared after the list is destroyed, so a second call on the same member does
// nothing.
void DestroyImages(HIMAGELIST& list) {
  if (list) {
    ImageList_Destroy(list);
    list = nullptr;
  }
}

// A null item gives false without asking the tree, which lets callers pass m_hSelected as it is.
// The structure is cleared first, so nothing from an earlier read remains in it.
bool ReadItem(HWND tree, HTREEITEM item, TVITEMW& read) {
  read = TVITEMW{};
  read.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_IMAGE;
  read.hItem = item;
  return item && SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)) != 0;
}

// Both the normal and the selected image are set; with one alone the icon would change when the
// item is selected.
void SetItemImage(HWND tree, HTREEITEM item, int image) {
  TVITEMW write{};
  write.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  write.hItem = item;
  write.iImage = write.iSelectedImage = image;
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&write));
}

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// Returns null when the tree refuses the item; FillTree then adds no children for it. TVI_LAST
// keeps the items in the order of the arrays.
HTREEITEM InsertItem(HWND tree, HTREEITEM parent, const WCHAR* text, LPARAM data, int image) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<WCHAR*>(text);
  insert.item.lParam = data;
  insert.item.iImage = insert.item.iSelectedImage = image;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Splits an item value into the category and the reference (-1 for a category item).
void UnpackItem(LPARAM data, int& category, int& reference) {
  // The high word is the category and the low word the reference; 0xFFFF in the high word marks a
  // category item, whose index is in the low word. So 0x00030005 is category 3, reference 5, and
  // 0xFFFF0003 is category 3 with reference -1.
  const DWORD value = static_cast<DWORD>(data);
  const int high = static_cast<int>(value >> 16);
  const int low = static_cast<int>(value & 0xFFFF);
  category = high == 0xFFFF ? low : high;
  reference = high == 0xFFFF ? -1 : low;
}

// The part object of a cached description as the host's part, or null.
MObjPtr<IKyPartObject> PartObject(const PartInfo& info) {
  MObjPtr<IKyPartObject> part;
  // The result of QueryInterface needs no check of its own: on failure the pointer stays null, and
  // callers test that.
  if (info.m_pPart)
    info.m_pPart->QueryInterface(IID_IKyPartObject, reinterpret_cast<void**>(&part));
  return part;
}

// Two values of one parameter are the same within the host's tolerances (numbers within 1e-4).
bool SameValue(const EntityParam& a, const EntityParam& b) {
  // A changed type makes the values different before either is compared.
  if (a.m_nType != b.m_nType)
    return false;
  switch (a.m_nType) {
  case KYRPARAM_POINT: return a.m_point.isEqualTo(b.m_point);
  case KYRPARAM_VECTOR: return a.m_vector.isEqualTo(b.m_vector);
  // 10.00005 and 10.0 count as the same number, 10.001 and 10.0 do not.
  case KYRPARAM_NUMBER: return std::fabs(a.m_dValue - b.m_dValue) <= 1e-4;
  case KYRPARAM_TEXT: return lstrcmpW(a.m_strText, b.m_strText) == 0;
  case KYRPARAM_POINT_DIRECTION: return a.m_point.isEqualTo(b.m_point) && a.m_vector.isEqualTo(b.m_vector);
  // Values of a type not listed here count as different, so a parameter of such a type makes
  // PartParametersChanged report a change.
  default: return false;
  }
}

// The first reference becomes the category's only default.
void MakeFirstDefault(FittingCategory& category) {
  // States other than 1 are kept on the later entries: {2, 1, 4} becomes {1, 0, 4}. The first
  // entry becomes the default whatever its state was.
  for (int i = 0; i < category.m_entries.GetSize(); ++i) {
    int& state = category.m_entries[i].m_nState;
    if (i == 0)
      state = 1;
    else if (state == 1)
      state = 0;
  }
}

// The reference of the key out of the category of the kind, when there is one.
bool RemoveByKey(PipelineSettings& settings, int elementKind, const DbId& key, bool makeDefault) {
  // The reference is searched by key because its position in this copy of the settings may differ
  // from its position in the page's. The category index is valid whenever a reference was found.
  int category = -1;
  const int reference = FindArmatureReference(settings, elementKind, key, &category);
  if (reference < 0)
    return false;
  FittingCategory& entries = settings.m_categories[category];
  entries.m_entries.RemoveAt(reference);
  if (makeDefault && entries.m_entries.GetSize() > 0)
    MakeFirstDefault(entries);
  return true;
}

// The wizard window stays disabled only while the joint dialog runs, whichever way it ends.
class DisabledWhileRunning {
public:
  // A null or dead window is stored as null, and then neither the constructor nor the destructor
  // does anything.
  explicit DisabledWhileRunning(HWND window) : m_window(window && IsWindow(window) ? window : nullptr) {
    if (m_window)
      EnableWindow(m_window, FALSE);
  }
  // The window is tested again because it may have been destroyed while the dialog ran.
  ~DisabledWhileRunning() {
    if (m_window && IsWindow(m_window))
      EnableWindow(m_window, TRUE);
  }
  // A copy would enable the window as soon as the first of the two objects went.
  DisabledWhileRunning(const DisabledWhileRunning&) = delete;
  DisabledWhileRunning& operator=(const DisabledWhileRunning&) = delete;

private:
  HWND m_window;
};

} // namespace

// ---- What the page does to the pipeline ----

int ArmatureStateImage(int state) {
  // States without a case, 0 among them, show the reserved image.
  switch (state) {
  case 1: return kImageDefault;
  case 2: return kImageExchange;
  case 4: return kImageUnavailable;
  default: return kImageReserved;
  }
}

// The way back from image to state for the three images of the state menu. Other values give -1,
// among them the 0 of a dismissed menu and the unavailable image, so the caller can stop on a
// negative state.
int ArmatureImageState(int image) {
  switch (image) {
  case kImageDefault: return 1;
  case kImageExchange: return 2;
  case kImageReserved: return 0;
  default: return -1;
  }
}

// Some kinds are left out outright and the joints of tubes unless the pipeline is of type 4. The
// remaining kinds must be both allowed for these settings and selectable.
bool IsArmatureCategoryShown(const PipelineSettings& settings, int elementKind) {
  if (elementKind == 1 || elementKind == 27 || elementKind == 38 || elementKind == 40 || elementKind == 41)
    return false;
  if (elementKind == kJointsOfTubesKind && settings.m_nPipelineType != 4)
    return false;
  return IsElementAllowed(settings, elementKind) && IsSelectableElement(settings, elementKind);
}

// A name "A" with the second text "B" gives "A [B]"; a null or empty second text leaves "A". A
// null name is written as empty text.
KyrStringW ArmatureReferenceText(const WCHAR* name, const WCHAR* second) {
  KyrStringW text;
  if (second && *second)
    text.Format(u"%s [%s]", name ? name : u"", second);
  else
    text.Format(u"%s", name ? name : u"");
  return text;
}

// The current default cannot be changed directly: it gives way when another reference is made the
// default, so choosing states does not leave a category without the default it had. An unavailable
// reference and a category with fewer than two entries offer no choice either.
bool CanChooseArmatureState(const FittingCategory& category, int reference) {
  if (category.m_entries.GetSize() < 2 || reference < 0 || reference >= category.m_entries.GetSize())
    return false;
  const int image = ArmatureStateImage(category.m_entries[reference].m_nState);
  return image != kImageDefault && image != kImageUnavailable;
}

// Making a reference the default turns the old default into a reserved one: {1, 2, 0} with
// reference 1 and state 1 becomes {0, 1, 0}. Other states touch the one entry. On false nothing
// has changed.
bool ChooseArmatureState(FittingCategory& category, int reference, int state) {
  if ((state != 0 && state != 1 && state != 2) || !CanChooseArmatureState(category, reference))
    return false;
  if (state == 1)
    for (int i = 0; i < category.m_entries.GetSize(); ++i)
      if (i != reference && category.m_entries[i].m_nState == 1)
        category.m_entries[i].m_nState = 0;
  category.m_entries[reference].m_nState = state;
  return true;
}

// The result says whether the default moved, not whether something was removed. Removing entry 0
// from {1, 2, 0} leaves {1, 0} and gives true; removing entry 1 leaves {1, 0} and gives false, as
// does an index out of range.
bool RemoveArmatureReference(FittingCategory& category, int reference) {
  if (reference < 0 || reference >= category.m_entries.GetSize())
    return false;
  // The state is read before RemoveAt, after which the index belongs to the next entry.
  const bool wasDefault = category.m_entries[reference].m_nState == 1;
  category.m_entries.RemoveAt(reference);
  if (!wasDefault || category.m_entries.GetSize() == 0)
    return false;
  MakeFirstDefault(category);
  return true;
}

// Gives the index of the first category with this kind, or -1.
int FindArmatureCategory(const PipelineSettings& settings, int elementKind) {
  for (int c = 0; c < settings.m_categories.GetSize(); ++c)
    if (settings.m_categories[c].m_nId == elementKind)
      return c;
  return -1;
}

// The category index is reported even when the reference is missing, and is -1 when there is no
// such category. Pass null when it is not wanted.
int FindArmatureReference(const PipelineSettings& settings, int elementKind, const DbId& key, int* categoryIndex) {
  const int c = FindArmatureCategory(settings, elementKind);
  if (categoryIndex)
    *categoryIndex = c;
  if (c < 0)
    return -1;
  const FittingCategory& category = settings.m_categories[c];
  for (int e = 0; e < category.m_entries.GetSize(); ++e)
    if (category.m_entries[e].m_idReference == key)
      return e;
  return -1;
}

// Collects the distinct angles of the bends in use, those in state 1 or 2 whose part is in the
// cache, and stores them in ascending order. Bends with {90, 45} and {45, 30} give 30, 45, 90.
// True means that the stored list was rewritten; callers use it to decide whether to refill the
// parameter list.
bool RefreshArmatureBendAngles(PipelineSettings& settings, const PartInfoCache& parts) {
  if (settings.m_nPipelineType != 4)
    return false;
  const int c = FindArmatureCategory(settings, kBendsKind);
  if (c < 0)
    return false;
  const FittingCategory& bends = settings.m_categories[c];
  std::vector<double> angles;
  for (int e = 0; e < bends.m_entries.GetSize(); ++e) {
    const FittingEntry& entry = bends.m_entries[e];
    PartInfo info;
    if ((entry.m_nState != 1 && entry.m_nState != 2) || !parts.Lookup(entry.m_idReference, info))
      continue;
    // An angle that is no number says nothing about the bend and would break the order.
    for (int a = 0; a < info.m_angles.GetSize(); ++a)
      if (std::isfinite(info.m_angles[a]) && std::find(angles.begin(), angles.end(), info.m_angles[a]) == angles.end())
        angles.push_back(info.m_angles[a]);
  }
  std::sort(angles.begin(), angles.end());
  KyrArray<double, double>& list = settings.m_bendAngles;
  // The stored angles must be finite before they are sorted, because NaN breaks the ordering
  // std::sort relies on. A list with such a value is treated as different and replaced.
  bool same = static_cast<int>(angles.size()) == list.GetSize() &&
              std::all_of(list.GetData(), list.GetData() + list.GetSize(), [](double a) { return std::isfinite(a); });
  if (same) {
    // Compared as sets: the stored list may be in any order.
    std::vector<double> stored(list.GetData(), list.GetData() + list.GetSize());
    std::sort(stored.begin(), stored.end());
    same = stored == angles;
  }
  if (same)
    return false;
  // Reached when the two sets differ, also when no bend in use has an angle: the list is then left
  // empty.
  list.RemoveAll();
  for (double angle : angles)
    list.Add(angle);
  return true;
}

// One angle of exactly 360 replaces the whole list by the text for custom angles. Otherwise the
// angles are joined in their stored order: {45, 90} gives "45,90", and an empty array gives empty
// text.
KyrStringW FormatArmatureBendAngles(const KyrArray<double, double>& angles) {
  for (int i = 0; i < angles.GetSize(); ++i)
    if (angles[i] == 360.0)
      return Text(IDS_SAP_CUSTOM_ANGLES);
  KyrStringW text;
  for (int i = 0; i < angles.GetSize(); ++i) {
    if (i > 0)
      text += u",";
    text += Number(angles[i]);
  }
  return text;
}

// Builds the rows of the parameter list. The bits of m_dwParamFlags decide which rows appear, and
// the order of the add calls is the order on the page.
KyrArray<PipelineParamRow, const PipelineParamRow&> ArmatureParameterRows(const PipelineSettings& settings) {
  KyrArray<PipelineParamRow, const PipelineParamRow&> rows;
  const DWORD mask = settings.m_dwParamFlags;
  auto add = [&](DWORD bit, UINT label, const KyrStringW& value) {
    if (mask & bit)
      rows.Add(PipelineParamRow{label, value});
  };
  // A value other than 1 or 2 gives empty text; the row still appears when its bit is set, with
  // nothing in the value column.
  auto choice = [](int value, UINT first, UINT second) {
    return value == 1 ? Text(first) : value == 2 ? Text(second) : KyrStringW();
  };
  KyrStringW text;
  add(0x8000, IDS_PASSAGE_DIAMETER, Number(settings.m_referencePipe.m_dPassage));
  add(0x0001, IDS_SAP_OUTER_DIAMETER, Number(settings.m_dDiameter));
  add(0x0002, IDS_SAP_WALL, Number(settings.m_dWall));
  add(0x0200, IDS_SAP_BEND_ANGLES, FormatArmatureBendAngles(settings.m_bendAngles));
  add(0x0400, IDS_MOUNTING, choice(settings.m_nMounting, IDS_MOUNTING_AXIAL, IDS_MOUNTING_RADIAL));
  // A group outside 1 to 3 leaves the text empty, as it was constructed.
  if (settings.m_nGroup >= 1 && settings.m_nGroup <= 3)
    text.Format(u"%d", settings.m_nGroup);
  add(0x0800, IDS_GROUP, text);
  add(0x0080, IDS_ENVIRONMENT, choice(settings.m_nEnvironment, IDS_ENV_AGGRESSIVE, IDS_ENV_NOT_AGGRESSIVE));
  add(0x0100, IDS_NIPPLE_SHAPE, choice(settings.m_nNippleShape, IDS_NIPPLE_SPHERICAL, IDS_NIPPLE_HALF_SPHERICAL));
  // The text still holds the group here and would show up in the nipple row if the design is
  // neither 1 nor 2.
  text.Empty();
  if (settings.m_nDesign == 1 || settings.m_nDesign == 2)
    text.Format(u"%d - %s", settings.m_nDesign,
                static_cast<const WCHAR*>(Text(settings.m_nDesign == 1 ? IDS_NIPPLE_NO_GROOVE : IDS_NIPPLE_GROOVE)));
  add(0x1000, IDS_CONIC_NIPPLE, text);
  text.Empty();
  // The same design number feeds two rows: with its own description in the row above, as the bare
  // number in this one. Their bits are separate, so either can appear alone.
  if (settings.m_nDesign == 1 || settings.m_nDesign == 2)
    text.Format(u"%d", settings.m_nDesign);
  add(0x2000, IDS_FITTING_DESIGN, text);
  return rows;
}

// Fills the record with the sizes the joint dialog starts from. The first three values are cleared
// before the sizes are written, so the order of these steps must stay.
void PrepareArmatureJointRecord(const PipelineSettings& settings, bool hasKey, TubeJointRecord& record) {
  record.m_nValue = hasKey ? 1 : 0;
  for (int i = 0; i < 3; ++i)
    record.m_dValues[i] = 0.0;
  const double D = settings.GetOuterDiameter();
  record.m_dValues[kJointTubeD] = D;
  record.m_dValues[kJointTubeWall] = settings.m_dWall;
  // The length limit the dialog offers; three times the wall has no field of its own.
  record.m_dValues[6] = 100.0 * D;
}

// ---- The page ----

bool PartParametersChanged(const EntityParamArray& now, const EntityParamArray& before) {
  // Parameters are paired by name, and each earlier one is used at most once, so equal names pair
  // up in order. With A=1, A=2 on both sides, the second A would otherwise be compared with the
  // first and reported as changed. A parameter without a partner on the other side does not count
  // as a change.
  std::vector<bool> used(static_cast<size_t>(before.GetSize()), false);
  for (int i = 0; i < now.GetSize(); ++i)
    for (int j = 0; j < before.GetSize(); ++j) {
      if (used[static_cast<size_t>(j)] || !KyrStringEquals(now[i].m_strName, before[j].m_strName))
        continue;
      used[static_cast<size_t>(j)] = true;
      if (!SameValue(now[i], before[j]))
        return true;
      break;
    }
  return false;
}

// DestroyWindow sends WM_DESTROY at once, so OnDestroy still runs on a whole object and can use
// the preview and the image lists.
SelectArmaturePage::~SelectArmaturePage() {
  if (m_hWnd && IsWindow(m_hWnd))
    DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

int SelectArmaturePage::Create(const Roles& command, HWND parent) {
  if (!command)
    return -1;
  // The roles must be set before the dialog is created: WM_INITDIALOG arrives during
  // CreateDialogParamW, and OnInitDialog already reads the settings through them.
  m_pCommand = command.Get<RouteSession>();
  m_pParts = command.Get<RoutePartCatalogue>();
  ModuleResourceScope resources;
  CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_SELECT_ARMATURE_PAGE), parent,
                     &SelectArmaturePage::DialogProc, reinterpret_cast<LPARAM>(this));
  return 0;
}

// Null until Create has been given a command. The settings are asked from the route manager on
// each call and not kept in the page.
PipelineSettings* SelectArmaturePage::Settings() {
  return m_pCommand ? &m_pCommand->RouteManager().GetPipelineSettings() : nullptr;
}

// The catalogue's own copy of the settings at the page's index, or null when there is no command,
// no catalogue or the index lies outside it.
PipelineSettings* SelectArmaturePage::CatalogueEntry() {
  if (!m_pCommand || !m_pParts->Catalogue() || m_nCatalogueIndex < 0 ||
      m_nCatalogueIndex >= m_pParts->Catalogue()->GetSize())
    return nullptr;
  return &(*m_pParts->Catalogue())[m_nCatalogueIndex];
}

INT_PTR CALLBACK SelectArmaturePage::DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* page = reinterpret_cast<SelectArmaturePage*>(lParam);
    // The pointer is stored before OnInitDialog runs, because filling the tree and selecting its
    // first item already send notifications back to this procedure.
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    if (page) {
      page->m_hWnd = window;
      page->OnInitDialog();
    }
    return TRUE;
  }
  auto* page = reinterpret_cast<SelectArmaturePage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that come before WM_INITDIALOG, such as WM_SETFONT, and those after OnDestroy has
  // cleared the pointer find no page and get the default handling.
  if (!page)
    return FALSE;
  switch (msg) {
  case WM_DESTROY: page->OnDestroy(); return 0;
  case WM_SIZE: page->OnSize(LOWORD(lParam), HIWORD(lParam)); return 0;
  case WM_SHOWWINDOW: page->OnShowWindow(wParam != 0); return 0;
  case WM_MEASUREITEM: page->OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); return TRUE;
  case WM_DRAWITEM: page->OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
  case WM_NOTIFY:
    if (lParam) {
      // A dialog procedure hands back the result of WM_NOTIFY through DWLP_MSGRESULT; its own
      // return value merely says that the message was handled.
      SetWindowLongPtrW(window, DWLP_MSGRESULT, page->OnNotify(reinterpret_cast<const NMHDR*>(lParam)));
      return TRUE;
    }
    return 0;
  case WM_COMMAND: page->OnCommand(wParam); return 0;
  // The preview reports that it was closed, so the wish to see it is dropped and the button is
  // released to match.
  case WM_ROUTE_PREVIEW_CLOSED:
    page->m_bPreview = false;
    if (page->m_hToolbar)
      SetToolbarButtonChecked(page->m_hToolbar, ID_SAP_SHOW_PREVIEW, false);
    return 0;
  default: return 0;
  }
}

void SelectArmaturePage::OnInitDialog() {
  m_hTree = GetDlgItem(m_hWnd, IDC_SAP_TREE);
  m_hList = GetDlgItem(m_hWnd, IDC_SAP_LIST);
  m_bPreview = false;
  m_hSelected = nullptr;

  m_hBarImages = LoadImages(IDB_SAP_TOOLS, 16, 15);
  m_hBarDisabledImages = LoadImages(IDB_SAP_TOOLS_DISABLED, 16, 15);
  TBBUTTON buttons[4] = {};
  // The order matters twice: a command's position here is also the index of its picture in both
  // toolbar bitmaps.
  const int commands[4] = {ID_SAP_ADD, ID_SAP_ERASE, ID_SAP_EDIT, ID_SAP_SHOW_PREVIEW};
  for (int i = 0; i < 4; ++i) {
    buttons[i].iBitmap = i;
    buttons[i].idCommand = commands[i];
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = static_cast<BYTE>(commands[i] == ID_SAP_SHOW_PREVIEW ? TBSTYLE_CHECK : TBSTYLE_BUTTON);
  }
  m_hToolbar = CreateToolbarInPlace(m_hWnd, buttons, 4, IDC_SAP_TOOLBAR_PLACE, m_hBarImages, nullptr);
  if (m_hToolbar && m_hBarDisabledImages)
    SendMessageW(m_hToolbar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hBarDisabledImages));

  if (m_hList) {
    SetWindowLongPtrW(m_hList, GWL_STYLE,
                      GetWindowLongPtrW(m_hList, GWL_STYLE) | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL);
    RECT client{};
    GetClientRect(m_hList, &client);
    const struct {
      UINT title;
      int percent;
    } columns[2] = {{IDS_PART_PARAMETER, 60}, {IDS_PART_VALUE, 40}};
    for (int i = 0; i < 2; ++i) {
      const KyrStringW title = Text(columns[i].title);
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      // The two columns share the client width as it is now: 200 pixels give 120 and 80.
      column.cx = client.right * columns[i].percent / 100;
      column.pszText = const_cast<WCHAR*>(static_cast<const WCHAR*>(title));
      column.iSubItem = i;
      SendMessageW(m_hList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    SendMessageW(m_hList, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(m_listBack));
    SendMessageW(m_hList, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(m_listBack));
    SendMessageW(m_hList, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(m_listText));
    const LPARAM extended = LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
    // The same bits are passed as mask and as value, which switches these styles on and leaves the
    // others alone.
    SendMessageW(m_hList, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(extended), extended);
  }
  if (m_hTree) {
    m_hTreeImages = LoadImages(IDB_SAP_TREE, 15, 15);
    SendMessageW(m_hTree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_hTreeImages));
    SetWindowLongPtrW(m_hTree, GWL_STYLE,
                      GetWindowLongPtrW(m_hTree, GWL_STYLE) | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                          TVS_SHOWSELALWAYS | TVS_NOHSCROLL);
  }
  m_bFilling = false;
  Refresh();
  // The preview is created hidden after the first Refresh and appears when the user presses its
  // button.
  if (m_preview.Create(HostMainWindow(), m_hWnd) == 0 && m_preview.m_hWnd)
    ShowWindow(m_preview.m_hWnd, SW_HIDE);
}

// Takes the page down while the members are still valid. m_bFilling is set first, so that the
// selection changes sent while the tree is emptied do not reach OnSelectionChanged.
void SelectArmaturePage::OnDestroy() {
  m_bFilling = true;
  // The preview closes without telling the page that goes.
  m_preview.m_hNotify = nullptr;
  if (m_preview.m_hWnd && IsWindow(m_preview.m_hWnd))
    DestroyWindow(m_preview.m_hWnd);
  if (m_hTree)
    SendMessageW(m_hTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  if (m_hList)
    SendMessageW(m_hList, LVM_DELETEALLITEMS, 0, 0);
  if (m_hToolbar && IsWindow(m_hToolbar))
    DestroyWindow(m_hToolbar);
  // A tree view does not own its normal image list: the list is detached here and destroyed by the
  // page afterwards. The toolbar has gone by now, so its two lists are free as well.
  if (m_hTree)
    SendMessageW(m_hTree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
  DestroyImages(m_hTreeImages);
  DestroyImages(m_hBarImages);
  DestroyImages(m_hBarDisabledImages);
  // From here on the dialog procedure finds no page, so late messages cannot reach the members
  // cleared below.
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  m_hWnd = m_hTree = m_hList = m_hToolbar = nullptr;
  m_hSelected = nullptr;
  m_bPreview = false;
}

// Lays the page out from top to bottom: the toolbar at the right with the tree's label beside it,
// then the tree, the list's label and the list. Sizes are held at zero or more, since a small page
// would otherwise give negative ones.
void SelectArmaturePage::OnSize(int width, int height) {
  const int m = RoutePageMargin();
  const int mm = RoutePageDoubleMargin();
  RECT bar{};
  if (m_hToolbar)
    GetWindowRect(m_hToolbar, &bar);
  const int barWidth = bar.right - bar.left;
  const int barHeight = bar.bottom - bar.top;
  HWND place = GetDlgItem(m_hWnd, IDC_SAP_TOOLBAR_PLACE);
  RECT at{};
  if (place)
    GetChildRect(m_hWnd, place, &at);
  // The placeholder moves together with the toolbar, and its top, which stays as it was, sets the
  // height at which the bar stands.
  const int barLeft = width - m - barWidth;
  if (m_hToolbar)
    SetWindowPos(m_hToolbar, nullptr, barLeft, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (place)
    SetWindowPos(place, nullptr, barLeft, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (HWND label = GetDlgItem(m_hWnd, IDC_SAP_TREE_LABEL)) {
    RECT r{};
    GetChildRect(m_hWnd, label, &r);
    SetWindowPos(label, nullptr, m, r.top, std::max(barLeft - m - m, 0), r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT tree{};
  if (m_hTree)
    GetChildRect(m_hWnd, m_hTree, &tree);
  // The tree takes three quarters of what the margins and two bar heights leave. With height 400,
  // margin 5, double margin 10 and a bar of 20 that is 0.75 * (400 - 10 - 60) = 247.5, cut to 247.
  const int treeHeight = std::max(static_cast<int>(0.75 * (height - 2 * m - 2 * (barHeight + mm))), 0);
  if (m_hTree)
    SetWindowPos(m_hTree, nullptr, m, tree.top, std::max(width - mm, 0), treeHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  // From here y runs downwards; the list's label, when there is one, pushes the list down by its
  // height and a margin.
  int y = tree.top + treeHeight + m;
  if (HWND label = GetDlgItem(m_hWnd, IDC_SAP_LIST_LABEL)) {
    RECT r{};
    GetChildRect(m_hWnd, label, &r);
    SetWindowPos(label, nullptr, m, y, std::max(width - mm, 0), r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    y += (r.bottom - r.top) + m;
  }
  if (m_hList)
    SetWindowPos(m_hList, nullptr, m, y, std::max(width - mm, 0), std::max(height - m - y, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Hiding the page hides the preview but leaves m_bPreview set, so the preview comes back, placed
// anew, when the user returns to the page.
void SelectArmaturePage::OnShowWindow(bool shown) {
  if (!shown) {
    if (m_preview.m_hWnd && IsWindowVisible(m_preview.m_hWnd))
      ShowWindow(m_preview.m_hWnd, SW_HIDE);
    return;
  }
  if (m_bPreview) {
    PlacePreview();
    UpdatePreview();
  }
}

// Puts the preview beside the wizard at the same top. Without a wizard window it stays where it
// is.
void SelectArmaturePage::PlacePreview() {
  HWND preview = m_preview.m_hWnd;
  HWND wizard = m_pCommand && m_pCommand->Wizard() ? m_pCommand->Wizard()->GetWizardWindow() : nullptr;
  if (!preview || !IsWindow(preview) || !wizard)
    return;
  RECT w{}, own{}, work{};
  GetWindowRect(wizard, &w);
  GetWindowRect(preview, &own);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int width = own.right - own.left;
  // The right side is taken when the preview ends more than 5 pixels before the width of the work
  // area. With a width of 1920 and a preview of 300, a wizard ending at 1500 gives 1800 < 1915 and
  // x = 1500; one ending at 1700 sends the preview to the left side.
  const int x = w.right + width < (work.right - work.left) - 5 ? w.right : w.left - width;
  HWND main = HostMainWindow();
  SetWindowPos(preview, main ? main : HWND_BOTTOM, x, w.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// Brings the preview in line with m_bPreview and the selection. It can be called at any time, as
// it returns when the window does not exist.
void SelectArmaturePage::UpdatePreview() {
  HWND preview = m_preview.m_hWnd;
  if (!preview || !IsWindow(preview))
    return;
  if (!m_bPreview) {
    if (IsWindowVisible(preview))
      ShowWindow(preview, SW_HIDE);
    return;
  }
  int category = -1, reference = -1;
  PipelineSettings* settings = Settings();
  // The picture pointer may refer to this empty image, so it must live until ShowImage has been
  // called. It is shown for a category item or when nothing is selected.
  const CxImage empty;
  const CxImage* picture = &empty;
  if (settings && SelectedData(category, reference) && reference >= 0 && category < settings->m_categories.GetSize() &&
      reference < settings->m_categories[category].m_entries.GetSize())
    picture = &settings->m_categories[category].m_entries[reference].m_picture;
  m_preview.ShowImage(*picture);
  // The preview is placed only when it becomes visible, so it does not jump at each change of
  // selection. It is shown without activation, which leaves the keyboard focus where it was.
  if (!IsWindowVisible(preview)) {
    PlacePreview();
    ShowWindow(preview, SW_SHOWNOACTIVATE);
  }
}

void SelectArmaturePage::OnPreviewCommand() {
  // The preview window may have been destroyed since the page was set up; it is then made again
  // before the switch.
  if (!m_preview.m_hWnd || !IsWindow(m_preview.m_hWnd)) {
    if (m_preview.Create(HostMainWindow(), m_hWnd) == 0 && m_preview.m_hWnd)
      ShowWindow(m_preview.m_hWnd, SW_HIDE);
  }
  m_bPreview = !m_bPreview;
  if (m_hToolbar)
    SetToolbarButtonChecked(m_hToolbar, ID_SAP_SHOW_PREVIEW, m_bPreview);
  UpdatePreview();
}

void SelectArmaturePage::OnCommand(WPARAM wParam) {
  // Toolbar buttons send 0 in the high word; notification codes of controls and accelerators are
  // not for this switch.
  if (HIWORD(wParam) != 0)
    return;
  switch (static_cast<int>(LOWORD(wParam))) {
  case ID_SAP_ADD: AddReference(); break;
  case ID_SAP_ERASE: EraseReference(); break;
  case ID_SAP_EDIT: EditParameters(); break;
  case ID_SAP_SHOW_PREVIEW: OnPreviewCommand(); break;
  default: break;
  }
}

LRESULT SelectArmaturePage::OnNotify(const NMHDR* header) {
  // Tool tip requests come from the tool tip window and not from the tree, so they must be
  // answered before the sender is checked.
  if (header->code == TTN_GETDISPINFOW)
    return LoadToolTipText(reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header)));
  if (!m_hTree || header->hwndFrom != m_hTree)
    return 0;
  if (header->code == TVN_SELCHANGEDW) {
    // While the tree is rebuilt its items come and go, and a selection change then would lead to
    // half-filled data.
    if (!m_bFilling)
      OnSelectionChanged(reinterpret_cast<const NMTREEVIEWW*>(header)->itemNew.hItem);
  } else if (header->code == NM_CLICK) {
    ChooseEntryState();
  }
  return 0;
}

// On false the two outputs are left as they were, so callers set them to -1 first. The indexes
// come from the item and are not checked against the settings here.
bool SelectArmaturePage::SelectedData(int& category, int& reference) {
  TVITEMW read{};
  if (!m_hTree || !ReadItem(m_hTree, m_hSelected, read))
    return false;
  UnpackItem(read.lParam, category, reference);
  return true;
}

void SelectArmaturePage::OnSelectionChanged(HTREEITEM item) {
  // Stored first, because SelectedData, the preview and the parameter list all read the selection
  // from this member.
  m_hSelected = item;
  int category = -1, reference = -1;
  const bool known = SelectedData(category, reference);
  const bool categoryItem = known && reference < 0;
  const bool referenceItem = known && reference >= 0;
  const PipelineSettings* settings = Settings();
  const bool joints = known && settings && category < settings->m_categories.GetSize() &&
                      settings->m_categories[category].m_nId == kJointsOfTubesKind;
  if (m_hToolbar) {
    // A reference can be added on a category item, erased or edited on a reference item. For
    // joints of tubes editing alone remains. With nothing readable selected the three buttons are
    // disabled.
    SetToolbarButtonEnabled(m_hToolbar, ID_SAP_ADD, categoryItem && !joints);
    SetToolbarButtonEnabled(m_hToolbar, ID_SAP_ERASE, referenceItem && !joints);
    SetToolbarButtonEnabled(m_hToolbar, ID_SAP_EDIT, referenceItem);
  }
  UpdatePreview();
  FillParameterList();
}

// Rebuilds the page from the settings. The bend angles come first because the parameter list
// prints them. Selecting the first category then fills the list once more for that item.
void SelectArmaturePage::Refresh() {
  RefreshBendAngles();
  FillTree();
  FillParameterList();
  if (!m_hTree)
    return;
  if (HTREEITEM first = NextItem(m_hTree, nullptr, TVGN_ROOT)) {
    SelectTreeItem(first);
    SendMessageW(m_hTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(first));
  }
}

// Brings the angles and the parameter list up to date while the tree and its selection stay as
// they are.
void SelectArmaturePage::RefreshLists() {
  RefreshBendAngles();
  FillParameterList();
}

bool SelectArmaturePage::RefreshBendAngles() {
  PipelineSettings* settings = Settings();
  return settings && RefreshArmatureBendAngles(*settings, m_pParts->PartInfos());
}

// Setting the caret normally sends the change notification, which reaches OnSelectionChanged
// before this call returns. The direct call below covers the case in which none arrives.
void SelectArmaturePage::SelectTreeItem(HTREEITEM item) {
  if (!m_hTree || !item)
    return;
  SendMessageW(m_hTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  SendMessageW(m_hTree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  // The page keeps the selection even when the tree sends no change for it.
  if (m_hSelected != item)
    OnSelectionChanged(item);
}

void SelectArmaturePage::FillTree() {
  PipelineSettings* settings = Settings();
  if (!m_hTree || !settings)
    return;
  // Stops OnNotify from acting on selection changes until the tree is complete; redrawing is off
  // for the same stretch to avoid flicker.
  m_bFilling = true;
  SendMessageW(m_hTree, WM_SETREDRAW, FALSE, 0);
  SendMessageW(m_hTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // The old handle died with its item. The callers select an item again afterwards.
  m_hSelected = nullptr;
  bool cut = false;
  for (int c = 0; c < settings->m_categories.GetSize(); ++c) {
    const FittingCategory& category = settings->m_categories[c];
    if (!IsArmatureCategoryShown(*settings, category.m_nId))
      continue;
    // The item holds the index in the settings' array, not the position in the tree: if category 0
    // is hidden, the first visible item carries 1.
    LPARAM data = 0;
    // An index that does not fit 16 bits would name another item: such entries stay out.
    if (!PackFittingItemData(c, -1, data)) {
      cut = true;
      break;
    }
    // The category starts with the image for one that has a default; this is corrected below once
    // its entries have been seen.
    const HTREEITEM item = InsertItem(m_hTree, TVI_ROOT, category.m_strName, data, kImageCategoryDefault);
    bool hasDefault = false;
    for (int e = 0; item && e < category.m_entries.GetSize(); ++e) {
      const FittingEntry& entry = category.m_entries[e];
      if (!PackFittingItemData(c, e, data)) {
        cut = true;
        break;
      }
      hasDefault = hasDefault || entry.m_nState == 1;
      InsertItem(m_hTree, item, ArmatureReferenceText(entry.m_strName, entry.m_strSecond), data,
                 ArmatureStateImage(entry.m_nState));
    }
    if (item && !hasDefault)
      SetItemImage(m_hTree, item, kImageCategoryNoDefault);
  }
  if (cut)
    Trace(u"Too many fitting categories or references: those beyond 65535 are not shown", __LINE__);
  m_bFilling = false;
  SendMessageW(m_hTree, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_hTree, nullptr, TRUE);
}

// Appends a row. The value is the second column and has to be set by a message of its own, at the
// index the list returned for the new row. The list copies both texts, so temporaries may be
// passed.
void SelectArmaturePage::AddListRow(const WCHAR* label, const WCHAR* value) {
  const int row = static_cast<int>(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0));
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = const_cast<WCHAR*>(label);
  const int at = static_cast<int>(SendMessageW(m_hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (at < 0)
    return;
  LVITEMW cell{};
  cell.iSubItem = 1;
  cell.pszText = const_cast<WCHAR*>(value);
  SendMessageW(m_hList, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&cell));
}

// Lists the pipeline's parameters and, when a reference with a cached part is selected, an empty
// row followed by that part's own data. If the part is not in the cache, the pipeline's rows stand
// alone.
void SelectArmaturePage::FillParameterList() {
  PipelineSettings* settings = Settings();
  if (!m_hList || !settings)
    return;
  SendMessageW(m_hList, WM_SETREDRAW, FALSE, 0);
  SendMessageW(m_hList, LVM_DELETEALLITEMS, 0, 0);
  const KyrArray<PipelineParamRow, const PipelineParamRow&> rows = ArmatureParameterRows(*settings);
  for (int i = 0; i < rows.GetSize(); ++i)
    AddListRow(Text(rows[i].nCaption), rows[i].strValue);

  int category = -1, reference = -1;
  if (SelectedData(category, reference) && reference >= 0 && category < settings->m_categories.GetSize() &&
      reference < settings->m_categories[category].m_entries.GetSize()) {
    const FittingCategory& owner = settings->m_categories[category];
    PartInfo info;
    if (m_pParts->PartInfos().Lookup(owner.m_entries[reference].m_idReference, info)) {
      MObjPtr<IKyPartObject> part = PartObject(info);
      if (part) {
        KyrStringW specification;
        part->getPartName(specification);
        AddListRow(u"", u"");
        AddListRow(Text(IDS_SAP_SPECIFICATION), specification);
        // These are the angles of the selected bend itself, whereas the row above in the list
        // shows those of all bends in use.
        if (owner.m_nId == kBendsKind && info.m_angles.GetSize() > 0)
          AddListRow(Text(IDS_SAP_BEND_ANGLES), FormatArmatureBendAngles(info.m_angles));
      }
    }
  }
  SendMessageW(m_hList, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_hList, nullptr, TRUE);
}

void SelectArmaturePage::OnMeasureItem(MEASUREITEMSTRUCT* item) {
  if (!item)
    return;
  // The list asks for a row height alone; the entries of the state menu need a width as well.
  if (item->CtlType == ODT_LISTVIEW && item->CtlID == IDC_SAP_LIST) {
    item->itemHeight = kListRowHeight;
    return;
  }
  if (item->CtlType != ODT_MENU)
    return;
  // Every entry is as wide as the widest of the three texts in the default GUI font.
  HDC dc = GetDC(m_hWnd);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  int widest = 0;
  for (UINT id : {IDS_SAP_STATE_DEFAULT, IDS_SAP_STATE_EXCHANGE, IDS_SAP_STATE_RESERVED}) {
    const KyrStringW text = Text(id);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  // The old font goes back before the device context is released, as GDI requires.
  SelectObject(dc, old);
  ReleaseDC(m_hWnd, dc);
  item->itemHeight = kMenuRowHeight;
  // The offset leaves room for the icon at the left: a widest text of 60 pixels gives 78.
  item->itemWidth = static_cast<UINT>(widest + kMenuTextOffset);
}

void SelectArmaturePage::OnDrawItem(const DRAWITEMSTRUCT* item) {
  if (!item)
    return;
  HDC dc = item->hDC;
  if (item->CtlType == ODT_MENU) {
    // The item data is the image index given to AppendMenuW, and it selects both the icon and the
    // text of the entry.
    const int image = static_cast<int>(item->itemData);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    RECT r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (m_hTreeImages)
      ImageList_Draw(m_hTreeImages, image, dc, r.left, r.top, ILD_TRANSPARENT);
    const UINT id = image == kImageDefault    ? IDS_SAP_STATE_DEFAULT
                    : image == kImageExchange ? IDS_SAP_STATE_EXCHANGE
                                              : IDS_SAP_STATE_RESERVED;
    const KyrStringW text = Text(id);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    RECT textRect = r;
    textRect.left += kMenuTextOffset;
    DrawTextW(dc, text, -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  if (item->CtlType != ODT_LISTVIEW || item->hwndItem != m_hList)
    return;
  const int row = static_cast<int>(item->itemID);
  // The brush is made for each drawn row and has to be deleted at the end, or GDI handles would
  // run out as the list is redrawn.
  HBRUSH back = CreateSolidBrush(m_listBack);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_listText);
  for (int column = 0; column < 2; ++column) {
    RECT cell{};
    // LVM_GETSUBITEMRECT takes its input in the rectangle it fills: the column in top, the kind of
    // rectangle in left.
    cell.top = column;
    cell.left = LVIR_BOUNDS;
    SendMessageW(m_hList, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    if (column == 0) {
      // The first column's rectangle is the whole row: it ends where the second begins.
      RECT second{};
      second.top = 1;
      second.left = LVIR_BOUNDS;
      SendMessageW(m_hList, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&second));
      cell.right = second.left;
    }
    FillRect(dc, &cell, back);
    // Text beyond the buffer is cut; what does not fit the cell ends in an ellipsis.
    WCHAR text[256] = {};
    LVITEMW read{};
    read.iSubItem = column;
    read.pszText = text;
    read.cchTextMax = 255;
    SendMessageW(m_hList, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&read));
    RECT inner = cell;
    inner.left += 2;
    DrawTextW(dc, text, -1, &inner, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  DeleteObject(back);
}

// Answers a click on a reference's icon with a menu of the three states. It works on the item
// under the cursor and not on m_hSelected, because the click notification carries no item.
void SelectArmaturePage::ChooseEntryState() {
  PipelineSettings* settings = Settings();
  if (!m_hTree || !settings)
    return;
  POINT cursor{};
  GetCursorPos(&cursor);
  TVHITTESTINFO hit{};
  // The hit test needs client coordinates of the tree, while the menu below opens at the untouched
  // screen position.
  hit.pt = cursor;
  ScreenToClient(m_hTree, &hit.pt);
  const auto item = reinterpret_cast<HTREEITEM>(SendMessageW(m_hTree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  TVITEMW read{};
  if (!item || !(hit.flags & TVHT_ONITEMICON) || !ReadItem(m_hTree, item, read))
    return;
  int c = -1, e = -1;
  UnpackItem(read.lParam, c, e);
  if (e < 0 || c >= settings->m_categories.GetSize())
    return;
  FittingCategory& category = settings->m_categories[c];
  // The same conditions as in CanChooseArmatureState, tested on the shown image, so that no menu
  // opens where a choice would be refused.
  if (category.m_entries.GetSize() < 2 || e >= category.m_entries.GetSize() || read.iImage == kImageDefault ||
      read.iImage == kImageUnavailable)
    return;

  HMENU menu = CreatePopupMenu();
  if (!menu)
    return;
  // The image index serves as command id and as item data: the id comes back from TrackPopupMenu,
  // the data reaches OnDrawItem.
  for (int image : {kImageDefault, kImageExchange, kImageReserved})
    AppendMenuW(menu, MF_OWNERDRAW, static_cast<UINT_PTR>(image), reinterpret_cast<const WCHAR*>(image));
  const int chosen =
      static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, cursor.x, cursor.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  const int state = ArmatureImageState(chosen);
  // The page may have gone while the menu was open.
  if (state < 0 || !m_hTree || !Settings() || c >= Settings()->m_categories.GetSize())
    return;
  if (!ChooseArmatureState(category, e, state))
    return;
  // The images follow the states of the whole category: an old default became reserved.
  const HTREEITEM parent = NextItem(m_hTree, item, TVGN_PARENT);
  bool hasDefault = false;
  for (HTREEITEM child = NextItem(m_hTree, parent, TVGN_CHILD); child; child = NextItem(m_hTree, child, TVGN_NEXT)) {
    TVITEMW childItem{};
    int cc = -1, ce = -1;
    if (!ReadItem(m_hTree, child, childItem))
      continue;
    UnpackItem(childItem.lParam, cc, ce);
    // An item whose indexes no longer fit this category keeps its old image.
    if (cc != c || ce < 0 || ce >= category.m_entries.GetSize())
      continue;
    hasDefault = hasDefault || category.m_entries[ce].m_nState == 1;
    SetItemImage(m_hTree, child, ArmatureStateImage(category.m_entries[ce].m_nState));
  }
  if (parent)
    SetItemImage(m_hTree, parent, hasDefault ? kImageCategoryDefault : kImageCategoryNoDefault);
  m_pCommand->RouteManager().GetHeader().m_dwFlags |= kSelectionChanged;
  // The list is filled again only when the angles really changed, for instance when a bend with an
  // otherwise unused angle of 30 goes from reserved to exchange.
  if (category.m_nId == kBendsKind && RefreshBendAngles())
    FillParameterList();
}

// Removes the selected reference from its folder, the settings, the catalogue's copies and the
// part cache, then selects its category. The confirmation has No as its default button.
void SelectArmaturePage::EraseReference() {
  PipelineSettings* settings = Settings();
  int c = -1, e = -1;
  if (!settings || !SelectedData(c, e) || e < 0 || c >= settings->m_categories.GetSize() ||
      e >= settings->m_categories[c].m_entries.GetSize())
    return;
  FittingCategory& category = settings->m_categories[c];
  // The last reference of a category is refused, so at least one entry remains after a removal
  // here.
  if (category.m_entries.GetSize() == 1) {
    if (gpKyContext)
      gpKyContext->showMessage(Text(IDS_SAP_CANT_ERASE_LAST), 0);
    return;
  }
  HWND wizard = m_pCommand->Wizard() ? m_pCommand->Wizard()->GetWizardWindow() : nullptr;
  if (MessageBoxW(wizard, Text(IDS_SAP_ARE_YOU_SURE), Text(ID_SAP_ERASE), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
      IDYES)
    return;
  // Key and kind are copied because the entry leaves the array below, while both are still needed
  // for the other copies.
  const DbId key = category.m_entries[e].m_idReference;
  const int kind = category.m_nId;
  // The node goes first: a reference left in its folder would come back with the next
  // catalogue load, so a refused delete leaves everything as it was.
  if (!RemoveReferenceNode(key)) {
    Trace(u"ERRRET : ", __LINE__);
    return;
  }
  // Read before the arrays change. The catalogue's copy then gets a new default under the same
  // condition as the settings.
  const bool wasDefault = category.m_entries[e].m_nState == 1;
  if (PipelineSettings* entry = CatalogueEntry())
    RemoveByKey(*entry, kind, key, wasDefault);
  const bool defaultMoved = RemoveArmatureReference(category, e);
  // AddReference asks this cache whether a part is already known, so an entry left behind could
  // block adding the part again.
  m_pParts->PartInfos().Remove(key);
  // The module's copy is skipped when it is the very object already handled as the catalogue
  // entry. Its remaining states are left as they are.
  if (PipelineSettings* moduleEntry = ModuleCatalogueEntry(settings->m_nPipelineType))
    if (moduleEntry != CatalogueEntry())
      RemoveByKey(*moduleEntry, kind, key, false);
  if (defaultMoved)
    m_pCommand->RouteManager().GetHeader().m_dwFlags |= kDefaultChanged;
  // The references behind the erased one have moved down by one, so the indexes in the old items
  // would name the wrong entries.
  FillTree();
  LPARAM data = 0;
  if (PackFittingItemData(c, -1, data))
    if (HTREEITEM item = FindTreeItemByData(m_hTree, NextItem(m_hTree, nullptr, TVGN_ROOT), data, 0)) {
      SendMessageW(m_hTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
      SelectTreeItem(item);
    }
}

// Lets the part's own script show its dialog and saves the part into the entry's stream if a
// parameter changed. True means that new data was stored; a cancelled or unchanged edit gives
// false.
bool SelectArmaturePage::EditParameters() {
  PipelineSettings* settings = Settings();
  int c = -1, e = -1;
  if (!settings || !SelectedData(c, e) || e < 0 || c >= settings->m_categories.GetSize() ||
      e >= settings->m_categories[c].m_entries.GetSize())
    return false;
  FittingCategory& category = settings->m_categories[c];
  FittingEntry& entry = category.m_entries[e];
  if (category.m_nId == kJointsOfTubesKind)
    return EditJointParameters(entry);
  PartInfo info;
  if (!m_pParts->PartInfos().Lookup(entry.m_idReference, info))
    return false;
  MObjPtr<IKyPartObject> part = PartObject(info);
  if (!part)
    return false;
  // Both parameter sets are taken before the dialog, since the part itself is changed by it and
  // could not be compared afterwards.
  EntityParamArray first, second;
  if (FAILED(part->getParameters(first, 0)) || FAILED(part->getParameters(second, 1)))
    return false;
  if (FAILED(part->fireScriptEvent(u"OnDialog", nullptr, kAllParameters)))
    return false;
  EntityParamArray firstAfter, secondAfter;
  part->getParameters(firstAfter, 0);
  part->getParameters(secondAfter, 1);
  if (!PartParametersChanged(firstAfter, first) && !PartParametersChanged(secondAfter, second))
    return false;
  part->update(-1);
  if (!entry.m_pParams)
    return false;
  // The stream is emptied before the part is saved, so no tail of a longer earlier record remains
  // behind the new one.
  entry.m_pParams->clear(0);
  if (FAILED(part->SaveData(entry.m_pParams))) {
    Trace(u"ERRRET : ", __LINE__);
    return false;
  }
  // Saving leaves the position at the end; the next reader has to start at the beginning.
  RewindStream(entry.m_pParams);
  return true;
}

// Runs the joint dialog on the entry's stored record, or on a fresh one when its stream is missing
// or empty. The entry is written after OK alone, and true means that the record was stored.
bool SelectArmaturePage::EditJointParameters(FittingEntry& entry) {
  PipelineSettings* settings = Settings();
  if (!settings)
    return false;
  TubeJointRecord record;
  if (entry.m_pParams && !entry.m_pParams->isEmpty()) {
    // A record that does not read ends the edit quietly.
    if (FAILED(RewindStream(entry.m_pParams)) || FAILED(record.Read(entry.m_pParams)))
      return false;
    // A copy is needed because preparing the record overwrites its kind and its first three
    // values, which are put back below.
    const TubeJointRecord stored = record;
    PrepareArmatureJointRecord(*settings, entry.m_idReference.AsBits() != 0, record);
    // The stored kind and values stay; only the pipeline's sizes are given anew.
    record.m_nValue = stored.m_nValue;
    for (int i = 0; i < 3; ++i)
      record.m_dValues[i] = stored.m_dValues[i];
  } else {
    PrepareArmatureJointRecord(*settings, entry.m_idReference.AsBits() != 0, record);
  }
  // Without a registered dialog runner the edit ends here and the entry is unchanged.
  const TubeJointDialogRunner runner = GetTubeJointDialogRunner();
  if (!runner)
    return false;
  TubeJointDialog dialog;
  dialog.SetRecord(record);
  int answer = IDCANCEL;
  {
    // The inner block ends right after the dialog, so the wizard is usable again before the answer
    // is handled.
    DisabledWhileRunning disabled(m_pCommand->Wizard() ? m_pCommand->Wizard()->GetWizardWindow() : nullptr);
    answer = runner(dialog, HostMainWindow(), KyGePoint3d(0.0, 0.0, 0.0), KyGeVector3d(1.0, 0.0, 0.0));
  }
  if (answer != IDOK || !entry.m_pParams)
    return false;
  dialog.GetRecord(record);
  entry.m_pParams->clear(0);
  // Rewound once so that writing starts at the beginning, and again after it for the next reader.
  RewindStream(entry.m_pParams);
  if (FAILED(record.Write(entry.m_pParams)))
    return false;
  RewindStream(entry.m_pParams);
  return true;
}

// Adds a part picked in the browser to the selected category: it is linked into the category's
// folder, entered in the settings and the catalogue's copies, and then selected in the tree.
void SelectArmaturePage::AddReference() {
  PipelineSettings* settings = Settings();
  int c = -1, e = -1;
  if (!settings || !gpKyBrowser || !SelectedData(c, e) || e >= 0 || c >= settings->m_categories.GetSize())
    return;
  const int kind = settings->m_categories[c].m_nId;
  if (kind == kJointsOfTubesKind)
    return;
  BrowserRequest request;
  // The browser opens where the category's first reference lies.
  if (settings->m_categories[c].m_entries.GetSize() > 0) {
    MObjPtr<IKyDbNode> first =
        Owned(gpKyBrowser->openNodeById(nullptr, settings->m_categories[c].m_entries[0].m_idReference, kKyOpenLinked));
    if (first)
      first->getId(&request.m_id);
  }
  KyrArray<IKyDbNode*> chosen;
  const HRESULT browsed = gpKyBrowser->openNodeByName(&request, &chosen);
  MObjPtr<IKyDbNode> part;
  // One part is added at a time: the first node is taken over and the others are released. This
  // happens before the result is tested, so the references are given back on a failed browse too.
  for (int i = 0; i < chosen.GetSize(); ++i) {
    if (i == 0)
      part.Attach(chosen[i]);
    else if (chosen[i])
      chosen[i]->Release();
  }
  DbId partKey;
  if (browsed != S_OK || !part || FAILED(part->getId(&partKey)))
    return;
  if (IsKnownReference(m_pParts->PartInfos(), partKey)) {
    if (gpKyContext)
      gpKyContext->showMessage(Text(IDS_SAP_REFERENCE_EXISTS), 0);
    return;
  }
  MObjPtr<IKyDbNode> node = LinkReferenceIntoFolder(settings->m_categories[c], part);
  FittingEntry entry;
  // The entry is identified by the node made in the folder, not by the part that was picked.
  if (!node || FAILED(node->getId(&entry.m_idReference))) {
    Trace(u"ERRRET : ", __LINE__);
    return;
  }
  node->getName(&entry.m_strName);
  MObjPtr<IDBElement> element;
  // The second text, the picture and the stamp are optional: a node without this interface still
  // becomes an entry.
  if (SUCCEEDED(node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element))) && element) {
    element->getText(&entry.m_strSecond);
    element->getImage(&entry.m_picture);
    element->getStamp(&entry.m_ullHandle);
  }
  entry.m_nCategory = kind;
  // State 2 is the exchange state, so the category's present default is not moved by the new
  // reference.
  entry.m_nState = 2;

  FittingCategory& category = settings->m_categories[c];
  // The index is kept to find the new item once the tree has been rebuilt.
  const int added = category.m_entries.Add(entry);
  for (PipelineSettings* catalogue : {CatalogueEntry(), ModuleCatalogueEntry(settings->m_nPipelineType)}) {
    // The settings already have the entry. The key search below also prevents a second copy when
    // both pointers name the same catalogue object.
    if (!catalogue || catalogue == settings)
      continue;
    const int at = FindArmatureCategory(*catalogue, kind);
    if (at >= 0 && FindArmatureReference(*catalogue, kind, entry.m_idReference, nullptr) < 0)
      catalogue->m_categories[at].m_entries.Add(entry);
  }
  if (m_pParts->FindPartInfo(entry.m_idReference, kind, true) >= 0)
    m_pParts->FindPartsOfKind(category);
  FillTree();
  LPARAM data = 0;
  if (!PackFittingItemData(c, -1, data))
    return;
  HTREEITEM item = FindTreeItemByData(m_hTree, NextItem(m_hTree, nullptr, TVGN_ROOT), data, 0);
  if (!item)
    return;
  SendMessageW(m_hTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  // If the new reference has no item in the tree, its category is left expanded and no item is
  // selected.
  if (PackFittingItemData(c, added, data))
    if (HTREEITEM made = FindTreeItemByData(m_hTree, item, data, 1))
      SelectTreeItem(made);
}
