// The small modeless "Dimensions" window (dialog 1122) that opens at the cursor while the
// routing command edits a dimension of the route or takes the length of the next segment: a
// value edit and a tool bar (Measure, Set new dimension value, Change side of dimension, and a
// drop-down button that shows and switches the edit mode). A typed value is previewed 100 ms
// after the last keystroke; only "Set new dimension value" applies it to the route.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <KyrString.h>

#include "RouteCmd/RouteCommandRoles.h"
#include "RouteTypes/RouteTypes.h"

class DimensionValuePopup final {
public:
  // Indices of the text table loaded by the constructor.
  enum Text : int {
    kMode = 0,
    kSide = 1,
    kMeasureDistance = 2,
    kMeasureAngle = 3,
    kMeasure = 4,
    kApply = 5,
    kFirstLongText = 6, // 6..14: the long texts of the edit modes
    kLinearDimension = 15,
    kAngularDimension = 16,
    kRadialDimension = 17,
    kDynamicDimension = 18,
    kFirstShortText = 19,  // 19..27: the short texts
    kFirstWidestText = 28, // 28..31: the widest short text of each padding group
    kTextCount = 32,
  };
  static constexpr UINT_PTR kTimerId = 100;
  static constexpr UINT kTimerDelay = 100;

  // The routing command's roles the popup uses.
  using Roles = RouteRoles<RouteSession, RouteDimensionValues>;

  explicit DimensionValuePopup(const Roles& command);
  ~DimensionValuePopup();
  DimensionValuePopup(const DimensionValuePopup&) = delete;
  DimensionValuePopup& operator=(const DimensionValuePopup&) = delete;

  // -1 without a command; otherwise dialog 1122 made modeless under parent (hidden), 0.
  int Create(const Roles& command, HWND parent);
  // The window taken down (the routing run ends).
  void Destroy();
  // Shows the popup at the cursor for the command's current dimension, or hides it; whether
  // it is shown.
  bool ShowForDimension(bool show);
  // The command's live readout: ignored while the value is marked as typed (57842 checked).
  void SetValueText(const WCHAR* text);
  // Caption, buttons and the mode button for the routing and subroute modes.
  void UpdateLayout();

  HWND GetWindow() const { return m_hWnd; }
  HWND GetToolbar() const { return m_hToolbar; }
  bool IsVisible() const;
  // 57842 checked: the user typed or measured the value.
  bool IsMeasureDown() const;
  // The edit's number; 0 when it holds none.
  double GetValue() const;
  const KyrStringW& GetText(int index) const { return m_texts[index]; }
  // The width the mode button's text is padded to now (0 after a hide).
  int GetPaddedWidth() const { return m_nPaddedWidth; }
  // The long-text index the mode drop-down's item stands for (-1 for no item).
  static int LongTextOf(int item);

private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  BOOL OnInitDialog();
  void OnDestroy();
  void OnCommand(int id, int code);
  LRESULT OnNotify(NMHDR* header);
  void OnTimer(UINT_PTR id);
  void OnTypedKey(WPARAM key);
  void OnEditKey(WPARAM key);
  void OnMeasureItem(MEASUREITEMSTRUCT* item);
  void OnDrawItem(const DRAWITEMSTRUCT* item);
  void ApplyValue();
  void ChangeSide();
  void NextEditMode();
  void OnMeasure();
  void OnModeDropDown();
  // The edit's value given to the command's preview, as the timer does; nothing while the edit
  // holds no finite number.
  void PreviewValue();
  void StartTimer();
  void StopTimer();
  void LayoutToolbar();
  void FitWidth();
  // The mode button shows item's short text, padded to its group's widest.
  void SetModeItem(int item);
  // 1659 and 1676 shown (both) when one of them is hidden.
  void ShowSideAndModeButtons();
  void HideButton(int command);
  // The segment and the angular-dimension key the popup works on: those just picked, else
  // those the command edits while it waits for the next pick.
  int DimensionSegment() const;
  DimensionKey DimensionKeyOf() const;
  int TextWidth(HDC dc, const KyrStringW& text) const;
  void RedrawView();

  HWND m_hWnd = nullptr;
  HWND m_hToolbar = nullptr;
  HWND m_hEdit = nullptr;
  // The command's roles: both null, or both the same command's.
  RouteSession* m_pCommand = nullptr;
  RouteDimensionValues* m_pValues = nullptr;
  HIMAGELIST m_hImages = nullptr;
  HICON m_hIcon = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  KyrStringW m_texts[kTextCount];
  int m_nGroupWidth[4] = {};
  int m_nPaddedWidth = 0;
  COLORREF m_colors[4] = {}; // menu, highlight, menu text, highlight text
  HBRUSH m_hMenuBrush = nullptr;
  HBRUSH m_hHighlightBrush = nullptr;
  UINT_PTR m_nTimer = 0;
  UINT_PTR m_nTimerId = kTimerId;
};
