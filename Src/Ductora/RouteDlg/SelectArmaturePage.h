// Page 3 of the route wizard, " : Select armature": the fitting categories of the route's
// pipeline with their catalogue references as a tree. A click on a reference's icon offers
// its state (default, for exchange, reserved); references are added from the host database,
// erased and edited; the picture of the selected one is shown in the preview window, and a
// list below the tree shows the pipeline's options and the selected part's specification.
// What the page changes lives in the route's pipeline settings and the catalogue entries.
#pragma once

#include "RouteDlg/FittingPreviewWindow.h"
#include "RouteTypes/RouteTypes.h"

#include "RouteCmd/RouteCommandRoles.h"

#include <windows.h>

#include <commctrl.h>

// ---- What the page does to the pipeline, apart from its windows ----

// Tree images of the reference states: 4 default (state 1), 3 for exchange (2), 2 reserved
// (0), 5 not available (4); any other state shows as reserved.
int ArmatureStateImage(int state);
// The state a choice of the state menu (its image) gives: 1 for 4, 2 for 3, 0 for 2; -1
// for anything else.
int ArmatureImageState(int image);
// Whether a category of the element kind is shown: never the pipes, the virtual fitting and
// the built fittings 38, 40 and 41; the joints of tubes (39) only on a weld-joint pipeline
// (type 4); otherwise when the catalogue allows and offers the kind.
bool IsArmatureCategoryShown(const PipelineSettings& settings, int elementKind);
// "%s [%s]" of the name and the second name, or the name alone when the second is empty.
KyrStringW ArmatureReferenceText(const WCHAR* name, const WCHAR* second);
// Whether the state menu may change the reference: its category has two references or
// more and it is neither the default nor unavailable.
bool CanChooseArmatureState(const FittingCategory& category, int reference);
// The state (0, 1 or 2) for the reference; a new default turns the category's old default
// into a reserved one. False, nothing changed, when CanChooseArmatureState refuses or the
// state is none of the three.
bool ChooseArmatureState(FittingCategory& category, int reference, int state);
// Takes the reference out of the category; when it was the default, the first remaining one
// becomes the default. True when the default moved so.
bool RemoveArmatureReference(FittingCategory& category, int reference);
// The reference of that key in the category of that element kind, or -1; the category
// index into categoryIndex (-1 when none).
int FindArmatureReference(const PipelineSettings& settings, int elementKind, const DbId& key, int* categoryIndex);
// The first category of the element kind, or -1.
int FindArmatureCategory(const PipelineSettings& settings, int elementKind);
// On a weld-joint pipeline with a bends category (kind 26, the first one): the distinct
// angles the parts of its references in states 1 and 2 list (looked up in parts), sorted
// ascending, replace the settings' available bend angles when they differ. True when they
// were replaced.
bool RefreshArmatureBendAngles(PipelineSettings& settings, const PartInfoCache& parts);
// The angles joined by ","; "Custom angles" when the list holds 360.
KyrStringW FormatArmatureBendAngles(const KyrArray<double, double>& angles);
// The rows of the pipeline's options, in the list's order (labels as string ids).
KyrArray<PipelineParamRow, const PipelineParamRow&> ArmatureParameterRows(const PipelineSettings& settings);
// The joint-of-tubes record a reference without a stored one starts from: joint type 1 with
// a database key (its three values 0), else 0; then the pipeline's outer diameter D, wall s
// and the length limit 100 x D.
void PrepareArmatureJointRecord(const PipelineSettings& settings, bool hasKey, TubeJointRecord& record);

// Whether a parameter of now differs from its namesake in before (each entry of before
// matched at most once, first match wins); parameters without a namesake do not count.
// Numbers are the same within 1e-4, points and vectors within the host's tolerances, texts
// when equal; any other type counts as changed.
bool PartParametersChanged(const EntityParamArray& now, const EntityParamArray& before);

// ---- The page ----

class SelectArmaturePage {
public:
  SelectArmaturePage() = default;
  ~SelectArmaturePage();
  SelectArmaturePage(const SelectArmaturePage&) = delete;
  SelectArmaturePage& operator=(const SelectArmaturePage&) = delete;

  // The routing command's roles the page uses.
  using Roles = RouteRoles<RouteSession, RoutePartCatalogue>;

  // -1 without a routing command; otherwise dialog 1137 made modeless under parent and 0.
  int Create(const Roles& command, HWND parent);

  // The routing command's calls: the tree filled anew with its first category selected and
  // expanded, or only the angles and the list with the tree kept.
  void Refresh();
  void RefreshLists();
  bool RefreshBendAngles();
  void FillTree();
  void FillParameterList();
  // A click in the tree: the state menu at the cursor when an icon of a changeable
  // reference was hit.
  void ChooseEntryState();
  void AddReference();
  void EraseReference();
  bool EditParameters();
  bool EditJointParameters(FittingEntry& entry);
  void UpdatePreview();
  // The preview window beside the wizard (right of it when it fits the work area).
  void PlacePreview();

  HWND m_hWnd = nullptr;
  // The command's roles: all null, or all the same command's.
  RouteSession* m_pCommand = nullptr;
  RoutePartCatalogue* m_pParts = nullptr;
  // The command's catalogue entry of the route's pipeline type (-1 when none); the wizard sets
  // it when it shows the page.
  int m_nCatalogueIndex = -1;
  FittingPreviewWindow m_preview;
  HWND m_hToolbar = nullptr;
  HWND m_hTree = nullptr;
  HWND m_hList = nullptr;
  HIMAGELIST m_hTreeImages = nullptr;
  HIMAGELIST m_hBarImages = nullptr;
  HIMAGELIST m_hBarDisabledImages = nullptr;
  HTREEITEM m_hSelected = nullptr;
  COLORREF m_listBack = 0xD2D2D2;
  COLORREF m_listText = 0x000000;
  bool m_bPreview = false;
  // Set while the tree is refilled, and from destruction to the next initialisation.
  bool m_bFilling = true;

private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void OnDestroy();
  void OnSize(int width, int height);
  void OnShowWindow(bool shown);
  void OnCommand(WPARAM wParam);
  LRESULT OnNotify(const NMHDR* header);
  void OnSelectionChanged(HTREEITEM item);
  void OnMeasureItem(MEASUREITEMSTRUCT* item);
  void OnDrawItem(const DRAWITEMSTRUCT* item);
  void OnPreviewCommand();
  // The selected item's data: false without a selection or when it cannot be read.
  bool SelectedData(int& category, int& reference);
  PipelineSettings* Settings();
  PipelineSettings* CatalogueEntry();
  void AddListRow(const WCHAR* label, const WCHAR* value);
  void SelectTreeItem(HTREEITEM item);
};
