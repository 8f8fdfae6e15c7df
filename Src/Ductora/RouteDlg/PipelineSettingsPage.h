// Page 1 of the route wizard, " : Pipeline settings" (dialog 1104): the pipeline type, the
// tube reference and the route's sizes and options, written straight into the route's
// PipelineSettings. The routing command also binds a windowless page to itself to bring the
// route's bending radius up to its tube when it starts a route from a tube.
#pragma once

#include "RouteCmd/RouteCommandRoles.h"
#include "RouteDlg/RouteWizardPages.h"
#include "RouteTypes/RouteTypes.h"

#include <KyrString.h>
#include <richole.h>

#include <vector>

// Which parameters the current tube type's part lists, and whether it lists no outer
// diameters (which hides the tube-making and series rows).
struct TubeParameterFlags {
  bool b = false;
  bool passage = false;
  bool s = false;
  bool series = false;
  bool type = false;
  bool lMin = false;
  bool lMax = false;
  bool noOuterDiameters = false;
};

// One parameter row: its bit (the row's item data), the string id of its title and the value
// text.
struct SettingsRow {
  DWORD bit = 0;
  UINT title = 0;
  KyrStringW value;
};

// The rows the settings' row mask and the tube type's parameters select, in the page's order.
std::vector<SettingsRow> BuildSettingsRows(const PipelineSettings& settings, DWORD headerFlags, const WCHAR* caption,
                                           const TubeParameterFlags& tube);

// A typed number: '.' or ',' as the decimal separator, blanks around it allowed; at most the
// first 511 characters are read. False for a text that is no finite number.
bool ReadSettingsNumber(const WCHAR* text, double& value);

// What a commit of the in-place editor may change besides the settings.
struct SettingsCommitContext {
  KyrStringW* caption = nullptr;       // the routing command's route caption (bit 0x10000)
  bool hasReferenceTube = false;       // the command routes from a reference tube
  double* referenceDiameter = nullptr; // the command's reference diameter
};

// Stores the typed text of the row with that bit when it passes the row's bound (each
// comparison with a tolerance of 1e-5); false, nothing changed, when it does not or the bit is
// no row edited in place. The caption is stored trimmed.
bool CommitSettingsText(PipelineSettings& settings, DWORD bit, const WCHAR* text, const SettingsCommitContext& context);

// The index of the list value nearest to wanted (the first of equal distances); -1 for an
// empty list or a wanted value that is no finite number.
int NearestListValue(const KyrArray<double, double>& values, double wanted);

// The minimal bending radius raised to the tube's radius r (when r exceeds it by more than
// 1e-4), then to the outer diameter (when the radius is below it by more than 1e-4).
void RaiseBendRadius(PipelineSettings& settings, double tubeRadius);

// The in-place editor's OLE callback: its context menu with Cut, Copy, Paste and, while the
// page edits a row that has them, the standard values. Reference counted from 1; the page
// owns one reference.
class ITubeRichEditOleCallback final : public IRichEditOleCallback {
public:
  ITubeRichEditOleCallback();
  ITubeRichEditOleCallback(const ITubeRichEditOleCallback&) = delete;
  ITubeRichEditOleCallback& operator=(const ITubeRichEditOleCallback&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                              LPOLEINPLACEFRAMEINFO) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID, LPSTORAGE, LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL, DWORD, LPDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContextMenu(WORD selectionType, LPOLEOBJECT object, CHARRANGE* range,
                                           HMENU* menu) override;

  ULONG m_nRefs = 1;
  HWND m_hEdit = nullptr;
  KyrArray<int, int> m_standardValues;

private:
  ~ITubeRichEditOleCallback() = default;
};

// The editor's selection to the clipboard (as CF_UNICODETEXT, opened for the editor's parent);
// answers the length of the editor's whole text, 0 when the clipboard cannot be had.
int RichEditCopy(ITubeRichEditOleCallback* callback);
// The clipboard's text over the editor's selection (undoable); answers its length, 0 for none.
int RichEditPaste(ITubeRichEditOleCallback* callback);

// The item data of a tube-list row: the category index in the high and the reference index in
// the low 16 bits. False, nothing written, when either is beyond 0xFFFE.
bool PackTubeItemData(int category, int entry, LPARAM& data);

class PipelineSettingsPage : public RouteWizardPage {
public:
  PipelineSettingsPage();
  ~PipelineSettingsPage() override;
  // The routing command's roles the page uses.
  using Roles = RouteRoles<RouteSession, RoutePartCatalogue, RouteTubeCatalogue, RouteHeaderSettings>;

  // -1 without a command; else the dialog made modeless under parent and 0.
  int Create(const Roles& command, HWND parent);
  // Binds a windowless page to the routing command; false for none.
  bool SetCommand(const Roles& command);
  // The route's minimal bending radius brought up to the tube type's "R_isg" and the outer
  // diameter. Always true.
  bool UpdateBendRadius();
  // Erases the tube reference at that index of the route's tubes category, after a Yes: its
  // database entry first (a refusal leaves everything as it was), then the route's, the
  // command's catalogue copy's and the module catalogue's entry and the cached tube type. The
  // last reference is kept, with message 57848. True when erased.
  bool EraseReference(int entry);
  // Lets the user choose a tube part in the database browser, starting where the selected
  // reference lies, and adds a new reference linked to it (state 0) to the route, the
  // command's catalogue copy and the module catalogue. A part whose tube type the command
  // knows already gets message 57874. The new entry's index, or -1.
  int AddReference();
  // The part of the reference at that index edited through its script dialog ("OnDialog", or
  // "OnScriptDialog" for the two script-dialog records); a changed part rewrites the entry's
  // parameters and, for the selected reference, the route's tube values. True when changed.
  bool EditParameters(int entry);
  // The route's tubes category (kind 1), or -1.
  int TubesCategory() const;

  // The tube list refilled from the route's tubes category, the selected reference's row
  // selected and scrolled to.
  void FillTubeList();
  // The selected reference's tube type looked up and its sizes taken into the route; -1 and
  // warning 0x20000000 when it has none, else its index in the command's tube cache.
  int SelectTubeType();
  // The parameter rows refilled (after an Escape in the editor only repainted).
  void FillParameterList();

  // The command's roles: all null, or all the same command's.
  RouteSession* m_pCommand = nullptr;
  RoutePartCatalogue* m_pParts = nullptr;
  RouteTubeCatalogue* m_pTubes = nullptr;
  RouteHeaderSettings* m_pHeaderSettings = nullptr;
  // The loaded snapshot of the route's settings (kyrCmdPiping::LoadSettingsPage).
  PipelineSettings m_snapshot;
  bool m_bSnapshotSet = false;
  // The tube type's index in the command's tube cache (-1 none).
  int m_nTubeTypeIndex = -1;
  // The row, sub-item and bit being edited in place (-1, -1, 0: none).
  int m_nEditRow = -1;
  int m_nEditSubItem = -1;
  DWORD m_dwEditBit = 0;
  // Set by Escape in the editor: the rows are only repainted when it hides.
  bool m_bEditCancelled = false;
  // The in-place editor's callback (one reference, released with the page).
  ITubeRichEditOleCallback* m_pCallback = nullptr;

  HWND m_hTypeCombo = nullptr;
  HWND m_hTubes = nullptr;
  HWND m_hParams = nullptr;
  HWND m_hEditor = nullptr;
  HWND m_hHeader = nullptr;
  HWND m_hToolbar = nullptr;
  HIMAGELIST m_hStateImages = nullptr;
  HIMAGELIST m_hBarImages = nullptr;
  HIMAGELIST m_hBarDisabledImages = nullptr;
  // The current tube-list item (-1 none) and the pipeline type combo's index (-1 none).
  int m_nCurrentTube = -1;
  int m_nTypeIndex = -1;
  // The selected and the previously selected tube reference.
  DbId m_idSelected;
  DbId m_idPrevious;
  // What the current tube type's part lists, and its size lists.
  TubeParameterFlags m_tube;
  KyrArray<double, double> m_diameters;
  KyrArray<double, double> m_passages;
  KyrArray<double, double> m_walls;

protected:
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
  static LRESULT CALLBACK EditorProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void OnDestroy();
  void OnSize(int width, int height);
  void OnCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnNotify(const NMHDR* header);
  void OnTypeChanged();
  void OnTubeChanged(const NMLISTVIEW* change);
  void OnTubeClick(const NMITEMACTIVATE* click);
  void OnValueClick(const NMITEMACTIVATE* click);
  // A menu of the texts (ids first + index) at the list point; the chosen id, 0 for none.
  int TrackValueMenu(const std::vector<KyrStringW>& items, UINT first, POINT at);
  int TrackNumberMenu(const KyrArray<double, double>& values, POINT at);
  // The walls of the route's size reloaded; a wall they do not list becomes their first.
  void KeepListedWall();
  void AfterSizeChoice();
  // The passage written into the tube type's part, which gives its diameter anew.
  void TakePassage(TubeTypeInfo& tube, double passage);
  void SelectTubeItem(int entry);
  void BeginEdit(int row, DWORD bit);
  void CommitEdit();
  void HideEditor();
  void ReplaceEditorSelection(const WCHAR* text);
  // The tube entry of the current list item (its index in the tubes category), or -1.
  int CurrentEntry() const;
  PipelineSettings& Settings();
  bool HasReferenceTube() const;

  WNDPROC m_editorProc = nullptr;
  LONG_PTR m_editorData = 0;
  int m_nTubesCategory = -1;
};
