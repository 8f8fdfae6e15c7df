// Page 4 of the route wizard, " : Place fittings" (dialog 1119): the manual tool bar places
// fittings at marked route points (a fitting chosen from a menu, an assembled bend, a joint
// of tubes, a flange joint or a tube cutting-in), selects, turns, edits and erases placed
// fittings, shows or hides the markers and erases all fittings or tubes; the automatic bar
// lets the routing command build the point fittings or the whole pipeline. "Suppress
// fittings" marks the route's fittings suppressed for the end of the run.
//
// The page only sets the routing command's mode and breaks off its pick; the command does
// the picks and the edits and calls back SetMode, UpdateButtons and ChooseFitting.
#pragma once

#include "RouteCmd/RouteCommandRoles.h"

#include <windows.h>

#include <commctrl.h>

#include <KyDbTypes.h>
#include <KyrString.h>

#include <vector>

struct PipelineSettings;

// One entry of the fitting menu: what the user is offered at a marked point.
struct FittingMenuEntry {
  KyrStringW m_strName;
  int m_nKind = 0;  // the element kind
  int m_nState = 0; // 1 default, 2 for exchange, others reserved
  DbId m_key;       // the catalogue part; none for the made-up entries
  bool m_bSeparator = false;
};

// The menu offered at a route point, in menu order with its separators: per candidate kind
// the default and the exchange references of the pipeline's first category of that kind;
// after kind 27 the virtual fitting and nothing further; for weld pipelines (type 4) the
// built fittings by the number of segments at the point. The texts of the made-up entries
// are the module's strings.
std::vector<FittingMenuEntry> MakeFittingMenuEntries(const PipelineSettings& settings, const int* kinds, int kindCount,
                                                     int segmentCount);

// The pictures of the menu's entries in the 15x15 list of bitmap 1124.
int FittingKindImage(int kind);
int FittingStateImage(int state);

class PlaceFittingsPage {
public:
  PlaceFittingsPage() = default;
  ~PlaceFittingsPage();
  PlaceFittingsPage(const PlaceFittingsPage&) = delete;
  PlaceFittingsPage& operator=(const PlaceFittingsPage&) = delete;

  // The routing command's roles the page uses.
  using Roles = RouteRoles<RouteSession, RouteLoopControl, RoutePreviewControl, RouteBuiltState, RouteFittingEdits>;

  // -1 without a routing command; otherwise dialog 1119 made modeless under parent and 0.
  int Create(const Roles& command, HWND parent);

  // A mode from the page's buttons: nothing when the command is in it already; the insertion
  // modes 30 to 34 show their markers (the route validated first when it is not); then
  // SetMode and the command's pick broken off to restart in the new mode.
  void SetFittingMode(int mode);
  // The routing mode, the checked button of the manual bar and the selection buttons reset.
  void SetMode(int mode);
  // 1693, 1712 and 1742 for the command's selected fitting or marker point.
  void UpdateButtons(bool enable);
  // The four buttons of weld-joint fittings shown only for pipeline type 4.
  void ShowWeldButtons();
  // "Suppress fittings" from the command; suppressed fittings lock every placing button.
  void ApplySuppressState();
  // The fitting menu at the marked point: false when the point offers nothing or the user
  // chose nothing; else the chosen entry's kind and part key.
  bool ChooseFitting(int pointId, int& kind, DbId& partKey);
  void OnCommand(int id);

  // The button of a mode (0 for none); only those of the manual bar's check groups get checked.
  static int ModeButton(int mode);

  HWND m_hWnd = nullptr;
  // The command's roles: all null, or all the same command's.
  RouteSession* m_pCommand = nullptr;
  RouteLoopControl* m_pLoop = nullptr;
  RoutePreviewControl* m_pPreview = nullptr;
  RouteBuiltState* m_pBuilt = nullptr;
  RouteFittingEdits* m_pFittings = nullptr;
  HWND m_hManualBar = nullptr;
  HWND m_hAutoBar = nullptr;
  HIMAGELIST m_hManualImages = nullptr;
  HIMAGELIST m_hManualDisabled = nullptr;
  HIMAGELIST m_hAutoImages = nullptr;
  HIMAGELIST m_hAutoDisabled = nullptr;
  HIMAGELIST m_hKindImages = nullptr;
  // The entries behind the items of the menu being shown (empty otherwise).
  std::vector<FittingMenuEntry> m_entries;
  // The widest entry name of the menu being shown, measured once per menu (-1: not yet).
  int m_nWidestName = -1;

private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  BOOL OnInitDialog();
  void OnDestroy();
  void OnSize(int width, int height);
  void OnMeasureItem(MEASUREITEMSTRUCT* item);
  void OnDrawItem(const DRAWITEMSTRUCT* item);
  void EnableButton(HWND bar, int command, bool enable);
};
