// Page 1 of the route wizard, " : Pipeline settings" (dialog 1104): the pipeline type, the
// tube reference and the route's sizes and options, written straight into the route's
// PipelineSettings. The routing command also binds a windowless page to itself to bring the
// route's bending radius up to its tube when it starts a route from a tube.
#pragma once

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

class PipelineSettingsPage : public RouteWizardPage {
public:
  PipelineSettingsPage();
  ~PipelineSettingsPage() override;
  int Create(kyrCmdPiping* command, HWND parent);
  // Binds a windowless page to the routing command; false for none.
  bool SetCommand(kyrCmdPiping* command);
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
  // The route's tubes category (kind 1), or -1.
  int TubesCategory() const;

  // The loaded snapshot of the route's settings (kyrCmdPiping::LoadSettingsPage).
  PipelineSettings m_snapshot;
  bool m_bSnapshotSet = false;
  // The tube type's index in the command's tube cache (-1 none).
  int m_nTubeTypeIndex = -1;
  // The bit of the row being edited in place (0 none).
  DWORD m_dwEditBit = 0;
  // The in-place editor's callback (one reference, released with the page).
  ITubeRichEditOleCallback* m_pCallback = nullptr;

protected:
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};
