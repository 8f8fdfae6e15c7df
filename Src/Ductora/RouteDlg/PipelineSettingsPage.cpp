/*
 * Runs the wizard page on which a route's pipeline type, tube reference and pipe sizes are chosen.
 * The tube list shows the references of the tubes category, and the chosen one, kept in
 * m_idSelected, is resolved by SelectTubeType into a tube type that supplies the diameters, walls
 * and passages. Below it a parameter list is built from bit-tagged rows; a click on a value opens
 * a menu, or an in-place rich edit whose text goes through CommitSettingsText. Hiding the editor
 * refills the list and ends the edit, so a commit has to come before the hide. Settings are edited
 * directly in the command's route manager, while the caption and reference sizes go through the
 * header settings.
 */
#include "RouteDlg/PipelineSettingsPage.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteDlg/ReferenceNodes.h"
#include "RouteDlg/RoutePageMetrics.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "RouteDlg/SelectArmaturePage.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyrDebug.h>
#include <richedit.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <utility>

namespace {

// Typed values are compared with their bounds this loosely; list and radius matches more
// tightly.
constexpr double kCommitTolerance = 1e-5;
// Two sizes count as equal within 1e-4, which is ten times the slack that AtLeast grants a typed
// bound.
constexpr double kSizeTolerance = 1e-4;
// The editor's text is read into a buffer of 512 characters.
constexpr size_t kMaxTypedLength = 511;

KyrStringW Text(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

// %g keeps six significant digits and drops trailing zeros: 0.0250 reads 0.025 and 1234.5678 reads
// 1234.57.
KyrStringW Number(double value) {
  KyrStringW text;
  text.Format(u"%g", value);
  return text;
}

// The text of a value 1..count from a list of string ids; empty outside it.
KyrStringW ListText(int value, std::initializer_list<UINT> ids) {
  // The stored options count from 1, so a field still at 0 gives an empty cell rather than the
  // first option's text.
  if (value < 1 || value > static_cast<int>(ids.size()))
    return KyrStringW();
  return Text(ids.begin()[value - 1]);
}

// Accepts a value that falls short of its bound by no more than the tolerance: against 0.0003,
// 0.000295 passes and 0.00028 does not.
bool AtLeast(double value, double bound) { return value >= bound - kCommitTolerance; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

} // namespace

// ---- Rows ----

std::vector<SettingsRow> BuildSettingsRows(const PipelineSettings& settings, DWORD headerFlags, const WCHAR* caption,
                                           const TubeParameterFlags& tube) {
  // Rows come out in the order of the calls below, and how many there are depends on the mask and
  // the tube. A row is therefore recognised later by its bit, never by its position.
  std::vector<SettingsRow> rows;
  const DWORD mask = settings.m_dwParamFlags;
  // A row needs both its bit in m_dwParamFlags and its condition, so a parameter the tube does not
  // have stays hidden even when the mask asks for it.
  auto add = [&](DWORD bit, bool condition, UINT title, const KyrStringW& value) {
    if ((mask & bit) && condition)
      rows.push_back(SettingsRow{bit, title, value});
  };
  // Making and series are offered only for a tube type that lists outer diameters.
  const bool outer = !tube.noOuterDiameters;
  add(0x10000, true, IDS_ROUTE_CAPTION, KyrStringW(caption ? caption : u""));
  add(0x40, tube.type && outer, IDS_TUBE_MAKING,
      ListText(settings.m_nMaking, {IDS_MAKING_DRAWN, IDS_MAKING_PRESSED, IDS_MAKING_HOT_ROLLED, IDS_MAKING_COLD_SHAPED,
                                    IDS_MAKING_HOT_SHAPED}));
  add(0x4000, tube.series && outer, IDS_TUBE_SERIES,
      ListText(settings.m_nSeries, {IDS_SERIES_LIGHT, IDS_SERIES_NORMAL, IDS_SERIES_FORCED, IDS_SERIES_THREAD}));
  add(0x8000, tube.passage, IDS_PASSAGE_DIAMETER, Number(settings.m_referencePipe.m_dPassage));
  add(0x1, tube.b, IDS_DIAMETER, Number(settings.m_dDiameter));
  add(0x2, tube.s, IDS_WALL_THICKNESS, Number(settings.m_dWall));
  add(0x4, true, IDS_MIN_BEND_RADIUS, Number(settings.m_dMinBendRadius));
  add(0x8, true, IDS_MIN_STRAIGHT, Number(settings.m_dMinStraight));
  add(0x10, true, IDS_MIN_PIPE_LENGTH, Number(settings.m_dMinPipeLength));
  add(0x20, true, IDS_MAX_PIPE_LENGTH, Number(settings.m_dMaxPipeLength));
  // Two different flags meet here: bit 0x20000 of the parameter mask shows the row, while bit
  // 0x1000 of the route header's flags holds its yes or no.
  add(0x20000, true, IDS_DIVIDE_LONG, Text((headerFlags & 0x1000) ? IDS_YES : IDS_NO));
  add(0x80, true, IDS_ENVIRONMENT, ListText(settings.m_nEnvironment, {IDS_ENV_AGGRESSIVE, IDS_ENV_NOT_AGGRESSIVE}));
  add(0x100, true, IDS_NIPPLE_SHAPE,
      ListText(settings.m_nNippleShape, {IDS_NIPPLE_SPHERICAL, IDS_NIPPLE_HALF_SPHERICAL}));
  add(0x400, true, IDS_MOUNTING, ListText(settings.m_nMounting, {IDS_MOUNTING_AXIAL, IDS_MOUNTING_RADIAL}));
  // A group outside 1 to 3 keeps its row with an empty value, so the user can still click it and
  // choose one.
  KyrStringW text;
  if (settings.m_nGroup >= 1 && settings.m_nGroup <= 3)
    text.Format(u"%d", settings.m_nGroup);
  add(0x800, true, IDS_GROUP, text);
  // The same string serves the next rows; without emptying it, an unset design would show the
  // group's number.
  text.Empty();
  // m_nDesign feeds two rows: 0x1000 shows the number with its groove text, 0x2000 the bare
  // number. A change made through either row shows in both after a refill.
  if (settings.m_nDesign == 1 || settings.m_nDesign == 2)
    text.Format(u"%d - %s", settings.m_nDesign,
                static_cast<const WCHAR*>(Text(settings.m_nDesign == 1 ? IDS_NIPPLE_NO_GROOVE : IDS_NIPPLE_GROOVE)));
  add(0x1000, true, IDS_CONIC_NIPPLE, text);
  text.Empty();
  if (settings.m_nDesign == 1 || settings.m_nDesign == 2)
    text.Format(u"%d", settings.m_nDesign);
  add(0x2000, true, IDS_FITTING_DESIGN, text);
  return rows;
}

// ---- Typed values ----

bool ReadSettingsNumber(const WCHAR* text, double& value) {
  // Turns typed text into a finite number. On any failure the result is false and value keeps what
  // it held, so callers can go on using the old one.
  if (!text)
    return false;
  std::string ascii;
  for (size_t i = 0; text[i] && i < kMaxTypedLength; ++i) {
    const char16_t c = text[i];
    // Refusing characters above 0x7F first makes the narrowing cast below lossless; otherwise a
    // foreign character could turn into a digit.
    if (c > 0x7F)
      return false;
    // A decimal comma is read as a point, so "0,025" and "0.025" give the same size.
    ascii += c == u',' ? '.' : static_cast<char>(c);
  }
  size_t first = 0;
  while (first < ascii.size() && IsBlank(ascii[first]))
    ++first;
  size_t last = ascii.size();
  while (last > first && IsBlank(ascii[last - 1]))
    --last;
  // Empty or blank text is refused and does not count as zero.
  if (first == last)
    return false;
  const std::string number = ascii.substr(first, last - first);
  // strtod also reads "inf", "nan" and hexadecimal numbers; a typed size is decimal digits.
  if (number.find_first_not_of("0123456789.+-eE") != std::string::npos)
    return false;
  char* end = nullptr;
  const double read = std::strtod(number.c_str(), &end);
  // The whole text must be used up: "1.2.3" stops after "1.2" and is refused. "1e999" is read to
  // its end but overflows to infinity, which the second test refuses.
  if (end != number.c_str() + number.size() || !std::isfinite(read))
    return false;
  value = read;
  return true;
}

// Checks the text against the limits of the parameter that bit names and stores it. True means
// stored; on false neither the settings nor the values behind context have changed.
bool CommitSettingsText(PipelineSettings& settings, DWORD bit, const WCHAR* text,
                        const SettingsCommitContext& context) {
  // The caption is free text, so it is handled before the number is parsed. Surrounding white
  // space goes, and null or blank text is accepted as an empty caption.
  if (bit == 0x10000) {
    if (!context.caption)
      return false;
    std::u16string typed;
    for (size_t i = 0; text && text[i] && i < kMaxTypedLength; ++i)
      typed += text[i];
    size_t first = 0;
    while (first < typed.size() && std::iswspace(typed[first]))
      ++first;
    size_t last = typed.size();
    while (last > first && std::iswspace(typed[last - 1]))
      --last;
    *context.caption = KyrStringW(typed.substr(first, last - first).c_str());
    return true;
  }
  double value = 0.0;
  if (!ReadSettingsNumber(text, value))
    return false;
  switch (bit) {
  case 0x1:
    if (!AtLeast(value, 0.0003))
      return false;
    settings.m_dDiameter = value;
    // Without a reference tube the typed diameter also becomes the reference diameter. With one,
    // the reference keeps the size of the tube the route starts from.
    if (!context.hasReferenceTube && context.referenceDiameter)
      *context.referenceDiameter = value;
    return true;
  case 0x2:
    if (!AtLeast(value, 0.0001))
      return false;
    settings.m_dWall = value;
    return true;
  case 0x4:
    // The bend radius may not be less than the stored diameter: with a diameter of 0.025, typing
    // 0.02 is refused.
    if (!AtLeast(value, settings.m_dDiameter))
      return false;
    settings.m_dMinBendRadius = value;
    return true;
  case 0x8:
    if (!AtLeast(value, 0.0001))
      return false;
    settings.m_dMinStraight = value;
    return true;
  case 0x10:
    // The minimal pipe length has two floors, the diameter and the minimal straight. With 0.025
    // and 0.05 stored, 0.03 passes the first test and fails the second.
    if (!AtLeast(value, settings.m_dDiameter) || !AtLeast(value, settings.m_dMinStraight))
      return false;
    settings.m_dMinPipeLength = value;
    return true;
  case 0x20:
    // The maximal length must reach the diameter, the minimal length and the minimal straight as
    // they are stored at this moment.
    if (!AtLeast(value, settings.m_dDiameter) || !AtLeast(value, settings.m_dMinPipeLength) ||
        !AtLeast(value, settings.m_dMinStraight))
      return false;
    settings.m_dMaxPipeLength = value;
    return true;
  // The remaining bits belong to rows chosen from a menu, for which typed text has no meaning.
  default: return false;
  }
}

// Returns the index of the closest value, or -1 for an empty list or a wanted value that is not
// finite. For 20, 25 and 32 with 28 wanted, the distances are 8, 3 and 4, so the result is 1.
int NearestListValue(const KyrArray<double, double>& values, double wanted) {
  if (!std::isfinite(wanted))
    return -1;
  int best = -1;
  double bestDistance = 0.0;
  for (int i = 0; i < values.GetSize(); ++i) {
    const double distance = std::fabs(values[i] - wanted);
    // The strict comparison lets the earlier of two equally close values win.
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// Raises the minimal bend radius to its two floors in turn and never lowers it. From 30, with a
// tube radius of 50 and an outer diameter of 60, it goes to 50 and then to 60; a stored 80 would
// stay.
void RaiseBendRadius(PipelineSettings& settings, double tubeRadius) {
  if (tubeRadius - settings.m_dMinBendRadius > kSizeTolerance)
    settings.m_dMinBendRadius = tubeRadius;
  const double outer = settings.GetOuterDiameter();
  if (outer - settings.m_dMinBendRadius > kSizeTolerance)
    settings.m_dMinBendRadius = outer;
}

// ---- The editor's callback ----

ITubeRichEditOleCallback::ITubeRichEditOleCallback() {
  // These values fill the editor's standard-values submenu, and a menu id is the first id plus the
  // position here. The list must fit between ID_PSP_STANDARD_FIRST and ID_PSP_STANDARD_LAST, or
  // its tail is not offered.
  for (int value : {3000, 6000, 9000, 12000})
    m_standardValues.Add(value);
}

// The COM contract: the caller's pointer is cleared before the id is tested, and a successful
// query hands over a counted reference that the caller must release.
HRESULT ITubeRichEditOleCallback::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IRichEditOleCallback)
    return E_NOINTERFACE;
  *out = static_cast<IRichEditOleCallback*>(this);
  AddRef();
  return S_OK;
}

ULONG ITubeRichEditOleCallback::AddRef() { return ++m_nRefs; }

ULONG ITubeRichEditOleCallback::Release() {
  // The count is copied because the object, and m_nRefs with it, is gone after the delete.
  const ULONG refs = --m_nRefs;
  if (refs == 0)
    delete this;
  return refs;
}

// Builds the editor's context menu. The rich edit control shows the menu it is given and destroys
// it afterwards, so this code frees only a menu it does not hand over.
HRESULT ITubeRichEditOleCallback::GetContextMenu(WORD selectionType, LPOLEOBJECT, CHARRANGE*, HMENU* menu) {
  if (selectionType & (SEL_OBJECT | SEL_MULTIOBJECT))
    return E_NOTIMPL;
  if (!menu)
    return E_POINTER;
  HMENU popup = CreatePopupMenu();
  if (!popup)
    return E_FAIL;
  const HWND parent = m_hEdit ? GetParent(m_hEdit) : nullptr;
  // Asks the page whether the value being edited has standard values. A dialog passes its answer
  // through DWLP_MSGRESULT, which is what SendMessageW returns here.
  if (parent && SendMessageW(parent, WM_ROUTE_STANDARD_VALUES, 0, 0) > 0 && m_standardValues.GetSize() > 0) {
    HMENU values = CreatePopupMenu();
    if (values) {
      // Ids rise with the list position, which lets OnCommand turn an id back into an index.
      for (int i = 0; i < m_standardValues.GetSize() && ID_PSP_STANDARD_FIRST + i <= ID_PSP_STANDARD_LAST; ++i) {
        KyrStringW text;
        text.Format(u"%d", m_standardValues[i]);
        AppendMenuW(values, MF_STRING, static_cast<UINT_PTR>(ID_PSP_STANDARD_FIRST + i), text);
      }
      // Once appended, the submenu belongs to popup and is destroyed together with it.
      AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(values), Text(IDS_PSP_STANDARD_VALUES));
      AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    }
  }
  // The text after the tab is only the shortcut shown at the right of the item; it does not bind
  // the key.
  const auto item = [&](int id, UINT text, const WCHAR* keys) {
    KyrStringW label = Text(text);
    label += keys;
    AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(id), label);
  };
  item(ID_PSP_CUT, IDS_PSP_CUT, u"\tCtrl+X");
  item(ID_PSP_COPY, IDS_PSP_COPY, u"\tCtrl+C");
  item(ID_PSP_PASTE, IDS_PSP_PASTE, u"\tCtrl+V");
  const bool text = (selectionType & (SEL_TEXT | SEL_MULTICHAR)) != 0;
  // With nothing or only text selected, each command is greyed by what it needs: cut a selection
  // and a writable editor, copy a selection, paste a clipboard format the editor accepts.
  if (selectionType == SEL_EMPTY || text) {
    const bool readOnly = m_hEdit && (GetWindowLongPtrW(m_hEdit, GWL_STYLE) & ES_READONLY);
    const UINT off = MF_BYCOMMAND | MF_DISABLED | MF_GRAYED;
    EnableMenuItem(popup, ID_PSP_CUT, text && !readOnly ? MF_BYCOMMAND | MF_ENABLED : off);
    EnableMenuItem(popup, ID_PSP_COPY, text ? MF_BYCOMMAND | MF_ENABLED : off);
    const bool canPaste = m_hEdit && SendMessageW(m_hEdit, EM_CANPASTE, 0, 0) != 0;
    EnableMenuItem(popup, ID_PSP_PASTE, canPaste ? MF_BYCOMMAND | MF_ENABLED : off);
    *menu = popup;
    return S_OK;
  }
  // For a right-button drop no menu is handed over, so the one built above has to be destroyed
  // here.
  if (selectionType & GCM_RIGHTMOUSEDROP) {
    DestroyMenu(popup);
    return S_FALSE;
  }
  *menu = popup;
  return S_OK;
}

// Puts the selected text on the clipboard as Unicode. The returned number is the length of the
// editor's whole text, not of the selection; 0 also stands for no editor or a clipboard that would
// not open.
int RichEditCopy(ITubeRichEditOleCallback* callback) {
  if (!callback || !callback->m_hEdit)
    return 0;
  const HWND edit = callback->m_hEdit;
  if (!OpenClipboard(GetParent(edit)))
    return 0;
  // 1200 is the Windows code page of UTF-16, so lengths and text come in the units of char16_t.
  GETTEXTLENGTHEX length{GTL_DEFAULT, 1200};
  const int whole = static_cast<int>(SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
  // An error comes back as a negative number and is treated as an empty text.
  const size_t units = whole > 0 ? static_cast<size_t>(whole) : 0;
  // The selection cannot be longer than the whole text, so room for that and a terminator is
  // enough.
  std::u16string selection(units + 1, u'\0');
  // The buffer size is given in bytes: a text of 10 units needs 2 * 11 = 22.
  GETTEXTEX get{static_cast<DWORD>(2 * (units + 1)), GT_SELECTION, 1200, nullptr, nullptr};
  SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(selection.data()));
  // The clipboard requires a movable block. Zero filling supplies the terminator, as the loop
  // below copies characters only.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * units + 2);
  if (block) {
    if (auto* out = static_cast<WCHAR*>(GlobalLock(block))) {
      for (size_t i = 0; i < units && selection[i]; ++i)
        out[i] = selection[i];
      GlobalUnlock(block);
    }
    EmptyClipboard();
    // A successful SetClipboardData passes the block to the system, which must then be left to
    // free it; only a refused block is still ours.
    if (!SetClipboardData(CF_UNICODETEXT, block))
      GlobalFree(block);
  }
  CloseClipboard();
  return whole > 0 ? whole : 0;
}

// Replaces the editor's selection with the clipboard's Unicode text and returns its length in
// UTF-16 units, or 0 when there is none to paste.
int RichEditPaste(ITubeRichEditOleCallback* callback) {
  if (!callback || !callback->m_hEdit)
    return 0;
  const HWND edit = callback->m_hEdit;
  if (!OpenClipboard(GetParent(edit)))
    return 0;
  int length = 0;
  // The handle stays the clipboard's property: it is unlocked but not freed.
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const WCHAR*>(GlobalLock(data))) {
      while (text[length])
        ++length;
      // The text is inserted before the unlock, because the pointer may not be used afterwards.
      // TRUE makes the insertion undoable.
      SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return length;
}

// ---- The page ----

PipelineSettingsPage::PipelineSettingsPage() : m_pCallback(new ITubeRichEditOleCallback()) {}

// Destroying the window first lets OnDestroy unhook the editor and clear the callback's handle
// while the members are still there; only then is the callback released.
PipelineSettingsPage::~PipelineSettingsPage() {
  // The window goes while the page is whole: its editor's procedure still reaches the page.
  if (m_hWnd && IsWindow(m_hWnd))
    DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  // This gives up the page's own reference only. The editor may hold another one, so the object
  // ends when the count reaches zero.
  if (m_pCallback)
    m_pCallback->Release();
  m_pCallback = nullptr;
}

// Stores the command before the window is made, since OnInitDialog does nothing without one. The
// result is -1 for an empty command and otherwise 0; it does not report whether CreatePage
// succeeded.
int PipelineSettingsPage::Create(const Roles& command, HWND parent) {
  if (!SetCommand(command))
    return -1;
  CreatePage(IDD_PIPELINE_SETTINGS_PAGE, parent);
  return 0;
}

bool PipelineSettingsPage::SetCommand(const Roles& command) {
  if (!command)
    return false;
  // The four pointers are views of one command. Most code tests m_pCommand alone and then uses the
  // other three, so a command has to offer all four roles.
  m_pCommand = command.Get<RouteSession>();
  m_pParts = command.Get<RoutePartCatalogue>();
  m_pTubes = command.Get<RouteTubeCatalogue>();
  m_pHeaderSettings = command.Get<RouteHeaderSettings>();
  return true;
}

// Lifts the minimal bend radius to what the current tube and its outer diameter need. Call it
// after the diameter has been stored, and refill the parameter list afterwards to show the result.
bool PipelineSettingsPage::UpdateBendRadius() {
  if (!m_pCommand)
    return true;
  int index = m_nTubeTypeIndex;
  // With no tube type chosen, the key from FindCategoryFittings stands in for it.
  if (index < 0) {
    DbId key;
    m_pTubes->FindCategoryFittings(key);
    index = m_pTubes->TubeTypes().IndexOf(key);
  }
  double radius = 0.0;
  TubeTypeInfo tube;
  if (m_pTubes->TubeTypes().GetAt(index, tube)) {
    EntityParam param;
    // A tube without a usable R_isg leaves the radius at 0, so the outer diameter is then the
    // floor that counts.
    if (tube.m_params.Lookup(u"R_isg", param) && std::isfinite(param.m_dValue))
      radius = param.m_dValue;
  }
  RaiseBendRadius(m_pCommand->RouteManager().GetPipelineSettings(), radius);
  return true;
}

// ---- Tube references ----

namespace {

// The id of the tubes category; new entries also carry it as their m_nCategory.
constexpr int kTubesKind = 1;

// Returns the category's position in m_categories, not its id. The first match counts, and -1
// means the settings have no tubes category.
int TubesCategoryOf(const PipelineSettings& settings) {
  for (int i = 0; i < settings.m_categories.GetSize(); ++i)
    if (settings.m_categories[i].m_nId == kTubesKind)
      return i;
  return -1;
}

// Takes the key's reference out of the tubes category; with makeFirstSelected, the first one
// left becomes the only selected one.
void RemoveTubeByKey(PipelineSettings* settings, const DbId& key, bool makeFirstSelected) {
  // Entries are matched by key because the other copies of these settings need not hold them at
  // the same index. Null settings are accepted and ignored.
  const int c = settings ? TubesCategoryOf(*settings) : -1;
  if (c < 0)
    return;
  FittingCategory& category = settings->m_categories[c];
  for (int e = 0; e < category.m_entries.GetSize(); ++e)
    if (category.m_entries[e].m_idReference == key) {
      // The removal shifts the later entries down, so the loop ends at once; at most one entry
      // goes per call.
      category.m_entries.RemoveAt(e);
      break;
    }
  if (!makeFirstSelected)
    return;
  // State 1 marks the selected entry. States 0, 2, 1 become 1, 2, 0: the first is set, the old
  // selection is cleared and a 2 stays as it is.
  for (int e = 0; e < category.m_entries.GetSize(); ++e) {
    int& state = category.m_entries[e].m_nState;
    if (e == 0)
      state = 1;
    else if (state == 1)
      state = 0;
  }
}

// The command's catalogue entry of the route's pipeline type, or null.
PipelineSettings* CatalogueCopy(const RoutePartCatalogue& parts, int pipelineType) {
  // The pointer leads into the catalogue's own array, so it must not be kept across a change of
  // that array.
  for (int i = 0; parts.Catalogue() && i < parts.Catalogue()->GetSize(); ++i)
    if ((*parts.Catalogue())[i].m_nPipelineType == pipelineType)
      return &(*parts.Catalogue())[i];
  return nullptr;
}

} // namespace

// Lets the user pick a part in the database browser, links it into the tubes folder and adds it as
// an unselected entry. Returns the new entry's index, or -1 when the choice was cancelled, already
// known or could not be linked.
int PipelineSettingsPage::AddReference() {
  const int c = TubesCategory();
  // TubesCategory gives -1 without a command, so this test also covers the uses of m_pCommand
  // below.
  if (c < 0 || !gpKyBrowser)
    return -1;
  PipelineSettings& settings = m_pCommand->RouteManager().GetPipelineSettings();
  BrowserRequest request;
  // The browser opens where the selected reference's part lies.
  for (int e = 0; e < settings.m_categories[c].m_entries.GetSize(); ++e) {
    if (settings.m_categories[c].m_entries[e].m_nState != 1)
      continue;
    MObjPtr<IKyDbNode> selected;
    // Attach takes over the reference that openNodeById returns, so the pointer releases it.
    selected.Attach(
        gpKyBrowser->openNodeById(nullptr, settings.m_categories[c].m_entries[e].m_idReference, kKyOpenLinked));
    if (selected)
      selected->getId(&request.m_id);
    break;
  }
  KyrArray<IKyDbNode*> chosen;
  // Each returned node carries a reference. The first goes to part and the rest are released
  // before any early return, so none leaks.
  const HRESULT browsed = gpKyBrowser->openNodeByName(&request, &chosen);
  MObjPtr<IKyDbNode> part;
  for (int i = 0; i < chosen.GetSize(); ++i) {
    if (i == 0)
      part.Attach(chosen[i]);
    else if (chosen[i])
      chosen[i]->Release();
  }
  DbId partKey;
  if (browsed != S_OK || !part || FAILED(part->getId(&partKey)))
    return -1;
  // A part that is already a reference is refused with a message, which keeps keys unique for the
  // lookups by key.
  if (IsKnownReference(m_pTubes->TubeTypes(), partKey)) {
    if (gpKyContext)
      gpKyContext->showMessage(Text(IDS_PSP_REFERENCE_EXISTS), 0);
    return -1;
  }
  // From here on the link node counts, not the part: its id becomes the entry's key and its name
  // the text in the list.
  MObjPtr<IKyDbNode> node = LinkReferenceIntoFolder(settings.m_categories[c], part);
  FittingEntry entry;
  if (!node || FAILED(node->getId(&entry.m_idReference)))
    return -1;
  node->getName(&entry.m_strName);
  MObjPtr<IDBElement> element;
  // The second text is optional; a node without it still becomes a reference.
  if (SUCCEEDED(node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element))) && element)
    element->getText(&entry.m_strSecond);
  entry.m_nCategory = kTubesKind;
  // The new entry does not take over as the route's tube; for that the user clicks its icon.
  entry.m_nState = 0;
  const int added = settings.m_categories[c].m_entries.Add(entry);
  PipelineSettings* copy = CatalogueCopy(*m_pParts, settings.m_nPipelineType);
  PipelineSettings* module = ModuleCatalogueEntry(settings.m_nPipelineType);
  // The entry also goes into the command's and the module's catalogues, because a change of
  // pipeline type copies the settings from there. The two may be one object, or the settings
  // themselves, and the tests keep the entry from being added twice.
  for (PipelineSettings* catalogue : {copy, module == copy ? nullptr : module}) {
    const int at = catalogue && catalogue != &settings ? TubesCategoryOf(*catalogue) : -1;
    if (at >= 0)
      catalogue->m_categories[at].m_entries.Add(entry);
  }
  return added;
}

int PipelineSettingsPage::TubesCategory() const {
  return m_pCommand ? TubesCategoryOf(m_pCommand->RouteManager().GetPipelineSettings()) : -1;
}

// Removes a reference from the database, the settings, the catalogues and the tube cache after
// asking the user. True means it is gone; the caller then has to refill the tube list, whose rows
// hold entry indices.
bool PipelineSettingsPage::EraseReference(int entry) {
  const int c = TubesCategory();
  if (c < 0)
    return false;
  PipelineSettings& settings = m_pCommand->RouteManager().GetPipelineSettings();
  FittingCategory& category = settings.m_categories[c];
  if (entry < 0 || entry >= category.m_entries.GetSize())
    return false;
  // The last reference cannot be erased, so there is one left to become the selected tube.
  if (category.m_entries.GetSize() <= 1) {
    if (gpKyContext)
      gpKyContext->showMessage(Text(IDS_PSP_LAST_REFERENCE), 0);
    return false;
  }
  // "No" is the default button, so a stray Enter erases nothing.
  if (MessageBoxW(m_hWnd ? GetParent(m_hWnd) : nullptr, Text(IDS_PSP_ARE_YOU_SURE), Text(IDS_PSP_ERASE_REFERENCE),
                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return false;
  // Key and state are copied now, because the entry is removed below and later entries move into
  // its place.
  const DbId key = category.m_entries[entry].m_idReference;
  const bool wasSelected = category.m_entries[entry].m_nState == 1;
  // The database entry goes first: one left behind would bring the reference back with the
  // next catalogue load, so a refused removal changes nothing.
  if (!RemoveReferenceNode(key))
    return false;
  PipelineSettings* copy = CatalogueCopy(*m_pParts, settings.m_nPipelineType);
  RemoveTubeByKey(&settings, key, wasSelected);
  if (copy != &settings)
    RemoveTubeByKey(copy, key, wasSelected);
  TubeTypeInfo cached;
  // The cached type is read before it is removed, as its m_idElement is needed to take out the
  // element's own entry as well.
  const bool wasCached = m_pTubes->TubeTypes().Lookup(key, cached);
  if (wasCached) {
    m_pTubes->TubeTypes().Remove(key);
    m_pTubes->TubeTypes().Remove(cached.m_idElement);
  }
  PipelineSettings* module = ModuleCatalogueEntry(settings.m_nPipelineType);
  // The module's catalogue loses the entry but keeps its selection marks; false leaves them alone.
  if (module != copy && module != &settings)
    RemoveTubeByKey(module, key, false);
  // Cache indices past the removed type have moved; the tube type is found again by key.
  if (wasSelected || wasCached)
    m_nTubeTypeIndex = -1;
  return true;
}

namespace {

// Tube-list images of the reference states.
constexpr int kImagePlain = 2;
constexpr int kImageSecond = 3;
// This image is also read back as a state: OnTubeChanged and OnTubeClick recognise the route's
// tube by it, so the image and m_nState must change together.
constexpr int kImageSelected = 4;
// A row's item data packs two indices of 16 bits; 0xFFFF stays free.
constexpr int kLastPackedIndex = 0xFFFE;
// Longer reference names are cut to this length for the list only; the entry keeps its full name.
constexpr size_t kMaxNameLength = 255;
constexpr DWORD kNoTubeTypeFlag = 0x20000000; // header: the selected reference has no tube type
constexpr DWORD kDivideLongFlag = 0x1000;     // header: divide long segments
// Ids of number menus start well above 0, since TrackPopupMenu returns 0 when nothing was chosen.
constexpr UINT kNumberMenuFirst = 1000;
constexpr DWORD kAllParameters = 511;
// The database records whose parts bring their own script dialog.
constexpr ULONGLONG kScriptDialogRecords[2] = {0x42B1C58F08700A00ull, 0x494D0E8B7978D90Bull};

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "RouteDlg", line);
}

// Whether the record the reference links to is one of the script-dialog parts.
bool UsesScriptDialog(const DbId& reference) {
  if (!gpKyBrowser)
    return false;
  MObjPtr<IKyDbNode> node;
  // The node is opened through its link, so the id compared below is that of the part's record and
  // not of the reference.
  node.Attach(gpKyBrowser->openNodeById(nullptr, reference, kKyOpenLinked));
  DbId id;
  if (!node || FAILED(node->getId(&id)))
    return false;
  return id.AsBits() == kScriptDialogRecords[0] || id.AsBits() == kScriptDialogRecords[1];
}

// Column widths are shares of the client width at creation: half of 301 pixels gives 150 after
// truncation. They are not adjusted when the page is resized later.
void InsertListColumns(HWND list, UINT firstTitle, double firstShare, UINT secondTitle, double secondShare) {
  RECT client{};
  GetClientRect(list, &client);
  const UINT titles[2] = {firstTitle, secondTitle};
  const double shares[2] = {firstShare, secondShare};
  for (int i = 0; i < 2; ++i) {
    const KyrStringW title = Text(titles[i]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = static_cast<int>(client.right * shares[i]);
    // The control copies the text and does not write to it, so the cast is harmless and title need
    // only live through the call.
    column.pszText = const_cast<WCHAR*>(static_cast<const WCHAR*>(title));
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
}

// A failed read gives 0, which is also the packed value of category 0, entry 0. Callers must
// therefore pass a row that exists.
LPARAM ItemData(HWND list, int item) {
  LVITEMW read{};
  read.mask = LVIF_PARAM;
  read.iItem = item;
  return SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)) ? read.lParam : 0;
}

// The -1 of a failed read equals none of the state images, so such a row never passes for the
// selected one.
int ItemImage(HWND list, int item) {
  LVITEMW read{};
  read.mask = LVIF_IMAGE;
  read.iItem = item;
  return SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read)) ? read.iImage : -1;
}

void SetItemImage(HWND list, int item, int image) {
  LVITEMW write{};
  write.mask = LVIF_IMAGE;
  write.iItem = item;
  write.iImage = image;
  SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&write));
}

// The item selected, focused and scrolled to.
void SelectListItem(HWND list, int item) {
  // A row outside the list is ignored, which lets FillTubeList ask for row 0 even when the list is
  // empty.
  if (!list || item < 0 || item >= static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)))
    return;
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  // The control reports this change with LVN_ITEMCHANGED, so OnTubeChanged runs before the call
  // returns.
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), FALSE);
}

// A parameter that is missing or not finite gives the fallback, so a broken value cannot reach a
// size.
double NumberParam(const KyrNamedValueList& params, const WCHAR* name, double otherwise) {
  EntityParam param;
  return params.Lookup(name, param) && std::isfinite(param.m_dValue) ? param.m_dValue : otherwise;
}

// The list's value equal to wanted (within 1e-4), else the one nearest to near, becomes the
// size; true when the size changed by more than 1e-4.
bool TakeListValue(const KyrArray<double, double>& values, double wanted, double near, double& size) {
  // For the values 2, 2.5 and 3 with 2.2 wanted, near 2.9 and size 2.9: the closest to 2.2 is 2,
  // which is 0.2 off, so the one closest to 2.9 is taken and size becomes 3.
  int at = NearestListValue(values, wanted);
  if (at < 0)
    return false;
  if (std::fabs(values[at] - wanted) > kSizeTolerance)
    at = NearestListValue(values, near);
  // A size already within the tolerance keeps its exact value and counts as unchanged, which saves
  // the caller the follow-up work.
  if (at < 0 || std::fabs(values[at] - size) <= kSizeTolerance)
    return false;
  size = values[at];
  return true;
}

} // namespace

// Opens the tube part's own parameter dialog and, if something changed, refreshes the cached tube
// type and the reference's saved data. False covers both a failure and a dialog closed without a
// change.
bool PipelineSettingsPage::EditParameters(int entry) {
  const int c = TubesCategory();
  if (c < 0 || entry < 0)
    return false;
  PipelineSettings& settings = Settings();
  if (entry >= settings.m_categories[c].m_entries.GetSize())
    return false;
  FittingEntry& reference = settings.m_categories[c].m_entries[entry];
  // The cache is searched by key first, and FindTubeType is asked only when that fails.
  int index = m_pTubes->TubeTypes().IndexOf(reference.m_idReference);
  if (index < 0)
    index = m_pTubes->FindTubeType(reference.m_idReference);
  if (index < 0)
    return false;
  // This is a reference into the cached array, not a copy: the new parameters written below reach
  // later users of the tube type.
  TubeTypeInfo& tube = m_pTubes->TubeTypes().m_items[index];
  MObjPtr<IKyPartObject> part;
  if (!tube.m_pPart || FAILED(tube.m_pPart->QueryInterface(IID_IKyPartObject, reinterpret_cast<void**>(&part))) ||
      !part)
    return false;
  // Both parameter sets are saved before the dialog opens. The comparison afterwards, and not the
  // dialog's own result, tells whether anything was changed.
  EntityParamArray first, second;
  if (FAILED(part->getParameters(first, 0)) || FAILED(part->getParameters(second, 1)))
    return false;
  if (FAILED(part->fireScriptEvent(UsesScriptDialog(reference.m_idReference) ? u"OnScriptDialog" : u"OnDialog", nullptr,
                                   kAllParameters)))
    return false;
  EntityParamArray firstAfter, secondAfter;
  part->getParameters(firstAfter, 0);
  part->getParameters(secondAfter, 1);
  if (!PartParametersChanged(firstAfter, first) && !PartParametersChanged(secondAfter, second))
    return false;
  // The part is updated before its parameters are read, so the cache gets the values that belong
  // to the new state.
  part->update(-1);
  part->getParameters(tube.m_params, 0);
  // The saved data is replaced as a whole: emptied, written and then rewound, so that the next
  // reader starts at its beginning.
  if (reference.m_pParams) {
    reference.m_pParams->clear(0);
    if (FAILED(part->SaveData(reference.m_pParams))) {
      Trace(u"ERRRET : ", __LINE__);
      return false;
    }
    RewindStream(reference.m_pParams);
  }
  // Only the selected tube's sizes are on show, so a change to another reference needs no refill.
  if (reference.m_idReference == m_idSelected) {
    m_pTubes->GetTubeThreadData(tube);
    FillParameterList();
  }
  return true;
}

// ---- The page's window ----

bool PackTubeItemData(int category, int entry, LPARAM& data) {
  if (category < 0 || entry < 0 || category > kLastPackedIndex || entry > kLastPackedIndex)
    return false;
  data = static_cast<LPARAM>((static_cast<DWORD>(category) << 16) | static_cast<DWORD>(entry));
  return true;
}

// Dereferences m_pCommand without a test, so call it only once a command is set.
PipelineSettings& PipelineSettingsPage::Settings() { return m_pCommand->RouteManager().GetPipelineSettings(); }

// True when the route starts at an existing object. The menu choices and the typed diameter then
// leave the reference sizes of that connection alone.
bool PipelineSettingsPage::HasReferenceTube() const {
  return !kyrIsNullWorkID(m_pHeaderSettings->StartConnection().m_idObject);
}

INT_PTR PipelineSettingsPage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_INITDIALOG: OnInitDialog(); return TRUE;
  // The base class still has to see the destruction, so this case leaves the switch instead of
  // returning.
  case WM_DESTROY: OnDestroy(); break;
  case WM_SIZE: OnSize(LOWORD(lParam), HIWORD(lParam)); return TRUE;
  case WM_NOTIFY:
    if (lParam) {
      // A dialog procedure returns only whether it handled a message; the notification's own
      // result has to go through DWLP_MSGRESULT.
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, OnNotify(reinterpret_cast<const NMHDR*>(lParam)));
      return TRUE;
    }
    return FALSE;
  case WM_COMMAND: OnCommand(wParam, lParam); return TRUE;
  case WM_ROUTE_STANDARD_VALUES:
    // Only "Maximal pipe length" offers standard values.
    SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, m_dwEditBit == 0x20 ? 1 : 0);
    return TRUE;
  default: break;
  }
  return RouteWizardPage::OnMessage(msg, wParam, lParam);
}

void PipelineSettingsPage::OnInitDialog() {
  if (!m_pCommand)
    return;
  m_hTypeCombo = GetDlgItem(m_hWnd, IDC_PSP_TYPE);
  m_hTubes = GetDlgItem(m_hWnd, IDC_PSP_TUBES);
  m_hParams = GetDlgItem(m_hWnd, IDC_PSP_PARAMS);
  // The header is a window of its own inside the list, and OnNotify tells its messages apart by
  // this handle.
  m_hHeader = m_hParams ? reinterpret_cast<HWND>(SendMessageW(m_hParams, LVM_GETHEADER, 0, 0)) : nullptr;
  // The window may be created more than once for one page, so the row and edit state starts afresh
  // each time.
  m_nEditRow = m_nEditSubItem = m_nCurrentTube = m_nTypeIndex = -1;
  m_dwEditBit = 0;
  m_bEditCancelled = false;

  m_hBarImages = LoadImages(IDB_PSP_TOOLS, 16, 15);
  m_hBarDisabledImages = LoadImages(IDB_PSP_TOOLS_DISABLED, 16, 15);
  const int commands[3] = {ID_PSP_ADD_REFERENCE, ID_PSP_ERASE_REFERENCE, ID_PSP_EDIT_PARAMETERS};
  TBBUTTON buttons[3] = {};
  for (int i = 0; i < 3; ++i) {
    buttons[i].iBitmap = i;
    buttons[i].idCommand = commands[i];
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = TBSTYLE_BUTTON;
  }
  m_hToolbar = CreateToolbarInPlace(m_hWnd, buttons, 3, IDC_PSP_TOOLBAR, m_hBarImages, nullptr);
  if (m_hToolbar && m_hBarDisabledImages)
    SendMessageW(m_hToolbar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hBarDisabledImages));

  const LPARAM extended = LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
  if (m_hTubes) {
    InsertListColumns(m_hTubes, IDS_KIT_GOST, 0.5, IDS_PSP_COMMENT, 0.5);
    SendMessageW(m_hTubes, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(extended), extended);
    m_hStateImages = LoadImages(IDB_PSP_TUBE_STATES, 15, 15);
    SendMessageW(m_hTubes, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_hStateImages));
  }
  if (m_hParams) {
    InsertListColumns(m_hParams, IDS_PART_PARAMETER, 0.6, IDS_PART_VALUE, 0.4);
    SendMessageW(m_hParams, LVM_SETEXTENDEDLISTVIEWSTYLE, static_cast<WPARAM>(extended), extended);
  }

  // The pipeline types of the command's catalogue; a route of none takes the first one.
  PipelineSettings& settings = Settings();
  const KyrArray<PipelineSettings>* catalogue = m_pParts->Catalogue();
  for (int i = 0; m_hTypeCombo && catalogue && i < catalogue->GetSize(); ++i) {
    // OnTypeChanged uses the combo's position as the catalogue index, so the box has to keep the
    // order in which the types are added.
    const int at = static_cast<int>(SendMessageW(
        m_hTypeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>((*catalogue)[i].m_strName))));
    SendMessageW(m_hTypeCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), (*catalogue)[i].m_nPipelineType);
    if (m_nTypeIndex < 0 && settings.m_nPipelineType != 0 &&
        (*catalogue)[i].m_nPipelineType == settings.m_nPipelineType)
      m_nTypeIndex = i;
  }
  // The first type replaces the whole settings, not just their type number.
  if (m_nTypeIndex < 0 && catalogue && catalogue->GetSize() > 0) {
    settings = (*catalogue)[0];
    m_nTypeIndex = 0;
  }
  if (m_hTypeCombo && m_nTypeIndex >= 0)
    SendMessageW(m_hTypeCombo, CB_SETCURSEL, static_cast<WPARAM>(m_nTypeIndex), 0);

  m_pHeaderSettings->SetBendRadius(settings.m_dMinBendRadius);
  // FillTubeList finds the selected reference and puts it in m_idSelected, which SelectTubeType
  // then resolves; the order cannot be swapped.
  FillTubeList();
  SelectTubeType();

  // The in-place editor: hidden until a value is edited; the page keeps it in its user data.
  ModuleResourceScope resources;
  m_hEditor = CreateWindowExW(WS_EX_CLIENTEDGE, u"RichEdit", u"", WS_CHILD | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, 0, 0, 0,
                              0, m_hWnd, nullptr, ModuleInstance, nullptr);
  if (m_hEditor) {
    SendMessageW(m_hEditor, EM_SETEDITSTYLE, SES_EMULATESYSEDIT, SES_EMULATESYSEDIT);
    if (m_pCallback) {
      // The callback gets the handle before it is registered, so a menu request finds the editor
      // it belongs to.
      m_pCallback->m_hEdit = m_hEditor;
      SendMessageW(m_hEditor, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(m_pCallback));
    }
    // The page pointer has to be in place before the window procedure is replaced, because
    // EditorProc looks the page up there. The old value is kept for OnDestroy to put back.
    m_editorData = SetWindowLongPtrW(m_hEditor, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_editorProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(m_hEditor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PipelineSettingsPage::EditorProc)));
    SendMessageW(m_hEditor, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  }
}

// Undoes OnInitDialog while the child windows still exist, and leaves the handles null so that
// later calls find nothing to act on.
void PipelineSettingsPage::OnDestroy() {
  // With the bit cleared, a commit set off while the windows go down stores nothing.
  m_dwEditBit = 0;
  if (m_hTypeCombo)
    SendMessageW(m_hTypeCombo, CB_RESETCONTENT, 0, 0);
  // The member is emptied first, so a notification arriving during the destruction no longer
  // matches the editor.
  if (HWND editor = std::exchange(m_hEditor, nullptr)) {
    if (m_editorProc) {
      // The control's own procedure is put back before the window is destroyed, so its last
      // messages do not run through the page.
      SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_editorProc));
      SetWindowLongPtrW(editor, GWLP_USERDATA, m_editorData);
    }
    DestroyWindow(editor);
  }
  m_editorProc = nullptr;
  // The callback may outlive the editor; a null handle makes its copy and paste helpers return at
  // once.
  if (m_pCallback)
    m_pCallback->m_hEdit = nullptr;
  if (m_hTubes) {
    SendMessageW(m_hTubes, LVM_DELETEALLITEMS, 0, 0);
    // The list is detached from its images first, since the page destroys them itself further
    // down.
    SendMessageW(m_hTubes, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  }
  if (m_hParams)
    SendMessageW(m_hParams, LVM_DELETEALLITEMS, 0, 0);
  if (m_hToolbar && IsWindow(m_hToolbar))
    DestroyWindow(m_hToolbar);
  for (HIMAGELIST* list : {&m_hStateImages, &m_hBarImages, &m_hBarDisabledImages})
    if (HIMAGELIST images = std::exchange(*list, nullptr)) {
      ImageList_Remove(images, -1);
      ImageList_Destroy(images);
    }
  m_hTypeCombo = m_hTubes = m_hParams = m_hHeader = m_hToolbar = nullptr;
  m_nEditRow = m_nEditSubItem = m_nCurrentTube = -1;
}

void PipelineSettingsPage::OnSize(int width, int height) {
  const int m = RoutePageMargin();
  const int mm = RoutePageDoubleMargin();
  // Null windows are skipped and negative sizes become 0, so a very small page lays out without
  // special cases.
  const auto place = [&](HWND window, int x, int y, int cx, int cy) {
    if (window)
      SetWindowPos(window, nullptr, x, y, std::max(cx, 0), std::max(cy, 0), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  const auto rect = [&](HWND window) {
    RECT r{};
    if (window)
      GetChildRect(m_hWnd, window, &r);
    return r;
  };
  for (int id : {IDC_PSP_TYPE_LABEL, IDC_PSP_TYPE}) {
    HWND window = GetDlgItem(m_hWnd, id);
    const RECT r = rect(window);
    // Top and height stay as the dialog template set them; only the left edge and the width follow
    // the page.
    place(window, m, r.top, width - mm, r.bottom - r.top);
  }
  // The tool bar keeps its size at the right margin of the "Tubes:" line.
  HWND placeholder = GetDlgItem(m_hWnd, IDC_PSP_TOOLBAR);
  const RECT at = rect(placeholder);
  RECT bar = m_hToolbar ? rect(m_hToolbar) : at;
  // For a width of 300, a margin of 7 and a bar 75 wide the left edge is 300 - 7 - 75 = 218.
  const int barLeft = width - m - (bar.right - bar.left);
  for (HWND window : {placeholder, m_hToolbar})
    if (window)
      SetWindowPos(window, nullptr, barLeft, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND tubesLabel = GetDlgItem(m_hWnd, IDC_PSP_TUBES_LABEL);
  const RECT label = rect(tubesLabel);
  place(tubesLabel, m, label.top, barLeft - m, label.bottom - label.top);
  // The two lists share what is left below the tool-bar line, the parameters' label between.
  const int top = std::max(at.top + static_cast<int>(bar.bottom - bar.top), static_cast<int>(label.bottom)) + m;
  HWND paramsLabel = GetDlgItem(m_hWnd, IDC_PSP_PARAMS_LABEL);
  const RECT second = rect(paramsLabel);
  const int labelHeight = second.bottom - second.top;
  // Each list gets half of what remains after the bottom margin, the label and the gaps around it.
  // With height 400, margin 7, top 60 and a label of 10 that is (400 - 7 - 60 - 10 - 14) / 2 =
  // 154, and the lower list ends at 238 + 154 = 392.
  const int listHeight = std::max((height - m - top - labelHeight - 2 * m) / 2, 0);
  place(m_hTubes, m, top, width - mm, listHeight);
  place(paramsLabel, m, top + listHeight + m, width - mm, labelHeight);
  place(m_hParams, m, top + listHeight + labelHeight + 2 * m, width - mm, listHeight);
  // The editor lies over a cell by position and would be in the wrong place after the move.
  HideEditor();
}

void PipelineSettingsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = static_cast<int>(LOWORD(wParam));
  const int code = static_cast<int>(HIWORD(wParam));
  if (m_hTypeCombo && reinterpret_cast<HWND>(lParam) == m_hTypeCombo) {
    if (code == CBN_SELCHANGE)
      OnTypeChanged();
    return;
  }
  if (m_hEditor && reinterpret_cast<HWND>(lParam) == m_hEditor) {
    // Leaving the editor commits it like Enter.
    if (code == EN_KILLFOCUS && IsWindowVisible(m_hEditor)) {
      // The key goes through EditorProc, so leaving the field and pressing Enter share one path to
      // CommitEdit.
      SendMessageW(m_hEditor, WM_KEYDOWN, VK_RETURN, 0);
      HideEditor();
    }
    return;
  }
  switch (id) {
  case ID_PSP_ADD_REFERENCE: {
    const int added = AddReference();
    // Rows carry entry indices, so the list is rebuilt before the new entry is looked up. This
    // makes the row current without making it the route's tube.
    if (added >= 0) {
      FillTubeList();
      SelectTubeItem(added);
    }
    return;
  }
  case ID_PSP_ERASE_REFERENCE: {
    const int entry = CurrentEntry();
    if (entry < 0)
      return;
    // Erasing the selected tube makes another one selected. Comparing the key before and after the
    // refill shows whether the tube type and sizes have to be worked out again.
    const DbId selected = m_idSelected;
    if (EraseReference(entry)) {
      FillTubeList();
      if (!(m_idSelected == selected))
        SelectTubeType();
    }
    return;
  }
  case ID_PSP_EDIT_PARAMETERS: EditParameters(CurrentEntry()); return;
  case ID_PSP_CUT:
    // A cut is a copy followed by replacing the selection with nothing.
    RichEditCopy(m_pCallback);
    ReplaceEditorSelection(u"");
    return;
  case ID_PSP_COPY: RichEditCopy(m_pCallback); return;
  case ID_PSP_PASTE: RichEditPaste(m_pCallback); return;
  default: break;
  }
  // The id is checked against both the reserved range and the list before it becomes an index: the
  // first id plus 1 inserts "6000".
  if (id >= ID_PSP_STANDARD_FIRST && id <= ID_PSP_STANDARD_LAST && m_pCallback &&
      id - ID_PSP_STANDARD_FIRST < m_pCallback->m_standardValues.GetSize()) {
    KyrStringW text;
    text.Format(u"%d", m_pCallback->m_standardValues[id - ID_PSP_STANDARD_FIRST]);
    ReplaceEditorSelection(text);
  }
}

void PipelineSettingsPage::ReplaceEditorSelection(const WCHAR* text) {
  if (m_hEditor)
    SendMessageW(m_hEditor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

LRESULT PipelineSettingsPage::OnNotify(const NMHDR* header) {
  // Tested before the senders, because the request comes from a tool tip window and not from one
  // of the lists.
  if (header->code == TTN_GETDISPINFOW)
    return LoadToolTipText(reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header)));
  if (header->hwndFrom && header->hwndFrom == m_hTubes) {
    if (header->code == LVN_ITEMCHANGED)
      OnTubeChanged(reinterpret_cast<const NMLISTVIEW*>(header));
    else if (header->code == NM_CLICK)
      OnTubeClick(reinterpret_cast<const NMITEMACTIVATE*>(header));
    return 0;
  }
  if (header->hwndFrom && header->hwndFrom == m_hParams) {
    if (header->code == NM_CLICK)
      OnValueClick(reinterpret_cast<const NMITEMACTIVATE*>(header));
    return 0;
  }
  if (header->hwndFrom && header->hwndFrom == m_hHeader) {
    // Moving or resizing a column would shift the cell from under the editor, so the editor is
    // hidden as soon as that starts.
    switch (header->code) {
    case HDN_BEGINTRACKW:
    case HDN_DIVIDERDBLCLICKW:
    case HDN_ITEMCLICKW:
    case HDN_ITEMCHANGINGW:
    case HDN_BEGINDRAG: HideEditor(); break;
    default: break;
    }
  }
  return 0;
}

// Replaces the route's settings with the chosen catalogue entry and then rebuilds everything that
// depends on the tube.
void PipelineSettingsPage::OnTypeChanged() {
  const int index = static_cast<int>(SendMessageW(m_hTypeCombo, CB_GETCURSEL, 0, 0));
  const KyrArray<PipelineSettings>* catalogue = m_pParts->Catalogue();
  if (index < 0 || !catalogue || index >= catalogue->GetSize())
    return;
  PipelineSettings& settings = Settings();
  // The bend radius and the minimal straight are the route's own choices and survive the change of
  // type; the other fields come from the catalogue.
  const double bendRadius = settings.m_dMinBendRadius;
  const double straight = settings.m_dMinStraight;
  settings = (*catalogue)[index];
  settings.m_dMinBendRadius = bendRadius;
  settings.m_dMinStraight = straight;
  m_nTypeIndex = index;
  FillTubeList();
  SelectTubeType();
}

void PipelineSettingsPage::FillTubeList() {
  if (!m_hTubes || !m_pCommand)
    return;
  // Drawing is held back while the rows are replaced and must be switched on again at the end, or
  // the list stays frozen.
  SendMessageW(m_hTubes, WM_SETREDRAW, FALSE, 0);
  SendMessageW(m_hTubes, LVM_DELETEALLITEMS, 0, 0);
  m_idSelected = DbId();
  // With no current row, OnTubeChanged accepts the selection made below even when it falls on the
  // same row number as before.
  m_nCurrentTube = -1;
  m_nTubesCategory = -1;
  PipelineSettings& settings = Settings();
  int selectedItem = -1;
  for (int c = 0; c < settings.m_categories.GetSize() && m_nTubesCategory < 0; ++c) {
    const FittingCategory& category = settings.m_categories[c];
    if (category.m_nId != kTubesKind)
      continue;
    m_nTubesCategory = c;
    for (int e = 0; e < category.m_entries.GetSize(); ++e) {
      LPARAM data = 0;
      if (!PackTubeItemData(c, e, data)) {
        // Past what a row's 16-bit index holds: left out rather than shown under another's.
        Trace(u"ERRCONTINUE : ", __LINE__);
        // After a skipped entry, row numbers and entry indices no longer agree, which is why the
        // entry is read from the item data elsewhere.
        continue;
      }
      const FittingEntry& entry = category.m_entries[e];
      const int image = entry.m_nState == 1 ? kImageSelected : entry.m_nState == 2 ? kImageSecond : kImagePlain;
      // A copy is needed because the name may be cut and pszText takes a writable pointer.
      std::u16string name(static_cast<const WCHAR*>(entry.m_strName));
      if (name.size() > kMaxNameLength)
        name.resize(kMaxNameLength);
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
      item.iItem = static_cast<int>(SendMessageW(m_hTubes, LVM_GETITEMCOUNT, 0, 0));
      item.pszText = name.data();
      item.lParam = data;
      item.iImage = image;
      const int at = static_cast<int>(SendMessageW(m_hTubes, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
      if (at < 0)
        continue;
      LVITEMW comment{};
      comment.iSubItem = 1;
      comment.pszText = const_cast<WCHAR*>(static_cast<const WCHAR*>(entry.m_strSecond));
      SendMessageW(m_hTubes, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&comment));
      // Row and key are noted together. Without a selected entry the key stays null, and
      // SelectTubeType then has no reference to look up.
      if (entry.m_nState == 1) {
        m_idSelected = entry.m_idReference;
        selectedItem = at;
      }
    }
  }
  // The first row becomes current when no entry is selected. That is only the list's highlight; it
  // does not make the entry the route's tube.
  SelectListItem(m_hTubes, selectedItem >= 0 ? selectedItem : 0);
  SendMessageW(m_hTubes, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(m_hTubes, nullptr, TRUE);
}

// Looks for the entry in the rows' item data, because a row's number need not be its entry index.
void PipelineSettingsPage::SelectTubeItem(int entry) {
  const int count = m_hTubes ? static_cast<int>(SendMessageW(m_hTubes, LVM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i)
    if (static_cast<int>(ItemData(m_hTubes, i) & 0xFFFF) == entry) {
      SelectListItem(m_hTubes, i);
      return;
    }
}

// The entry of the highlighted row, on which the tool bar works. It can differ from the route's
// tube, which is m_idSelected.
int PipelineSettingsPage::CurrentEntry() const {
  if (!m_hTubes || m_nCurrentTube < 0)
    return -1;
  return static_cast<int>(ItemData(m_hTubes, m_nCurrentTube) & 0xFFFF);
}

void PipelineSettingsPage::OnTubeChanged(const NMLISTVIEW* change) {
  // A selection change is reported for the row that loses it as well as for the one that gains it.
  // Only the gain counts, and a repeat for the current row is dropped.
  if (change->iItem == m_nCurrentTube || (change->iItem >= 0 && !(change->uNewState & LVIS_SELECTED)))
    return;
  const int item = change->iItem;
  SetToolbarButtonEnabled(m_hToolbar, ID_PSP_ERASE_REFERENCE, item >= 0);
  // Parameters can be edited only for the route's own tube, so the button follows the row's image.
  SetToolbarButtonEnabled(m_hToolbar, ID_PSP_EDIT_PARAMETERS, item >= 0 && ItemImage(m_hTubes, item) == kImageSelected);
  m_nCurrentTube = item;
}

void PipelineSettingsPage::OnTubeClick(const NMITEMACTIVATE* click) {
  LVHITTESTINFO hit{};
  hit.pt = click->ptAction;
  const int item = static_cast<int>(SendMessageW(m_hTubes, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  const int count = static_cast<int>(SendMessageW(m_hTubes, LVM_GETITEMCOUNT, 0, 0));
  // Only the icon chooses the route's tube; the label only makes the row current.
  if (item < 0 || !(hit.flags & LVHT_ONITEMICON) || count < 2 || ItemImage(m_hTubes, item) == kImageSelected)
    return;
  PipelineSettings& settings = Settings();
  // The whole list is walked so that exactly one row ends up as selected. A row that stood at
  // state 2 also falls back to 0.
  for (int i = 0; i < count; ++i) {
    const LPARAM data = ItemData(m_hTubes, i);
    const int c = static_cast<int>(data >> 16);
    const int e = static_cast<int>(data & 0xFFFF);
    const bool chosen = i == item;
    SetItemImage(m_hTubes, i, chosen ? kImageSelected : kImagePlain);
    // The indices were packed when the list was filled, so they are checked before they are used
    // on the settings.
    if (c >= settings.m_categories.GetSize() || e >= settings.m_categories[c].m_entries.GetSize())
      continue;
    FittingEntry& entry = settings.m_categories[c].m_entries[e];
    entry.m_nState = chosen ? 1 : 0;
    if (chosen)
      m_idSelected = entry.m_idReference;
  }
  SetToolbarButtonEnabled(m_hToolbar, ID_PSP_EDIT_PARAMETERS, true);
  // Must come after the loop, which has set m_idSelected to the chosen reference.
  SelectTubeType();
}

// Makes the tube of m_idSelected the current one: reloads its size lists, moves the settings to
// sizes it offers and refills the parameter list. Returns its cache index, or -1 when the
// reference has no tube type.
int PipelineSettingsPage::SelectTubeType() {
  if (!m_pCommand)
    return -1;
  RouteSession& command = *m_pCommand;
  RouteHeader& header = command.RouteManager().GetHeader();
  const int index = m_pTubes->FindTubeType(m_idSelected);
  m_nTubeTypeIndex = index;
  // Without a tube type the header flag makes the wizard update its warning button, and the sizes
  // and the parameter list are left as they are.
  if (index < 0 || index >= m_pTubes->TubeTypes().GetSize()) {
    m_nTubeTypeIndex = -1;
    header.m_dwFlags |= kNoTubeTypeFlag;
    if (command.Wizard())
      command.Wizard()->UpdateWarningButton(header.m_dwFlags);
    return -1;
  }
  // The warning button is touched only when the flag really goes from set to clear.
  if (header.m_dwFlags & kNoTubeTypeFlag) {
    header.m_dwFlags &= ~kNoTubeTypeFlag;
    if (command.Wizard())
      command.Wizard()->UpdateWarningButton(header.m_dwFlags);
  }
  TubeTypeInfo& tube = m_pTubes->TubeTypes().m_items[index];
  // The sizes chosen with the previous tube go to the new one.
  if (!(m_idPrevious == m_idSelected) && m_idPrevious.AsBits() != 0) {
    // A copy of the previous type is enough here, as it only serves as the source of the sizes
    // chosen so far. On the first call m_idPrevious is zero and the step is skipped.
    TubeTypeInfo previous;
    if (m_pTubes->TubeTypes().Lookup(m_idPrevious, previous)) {
      m_pTubes->GetTubeThreadData(previous);
      m_pTubes->GetTubeLengthLimits(tube);
    }
  }
  m_idPrevious = m_idSelected;

  m_pTubes->GetTubeThreadData(tube);
  EntityParam param;
  // Only the presence of each parameter matters: the flags decide which rows BuildSettingsRows
  // shows, and param merely receives values that are not used.
  m_tube = TubeParameterFlags();
  m_tube.b = tube.m_params.Lookup(u"B", param);
  m_tube.passage = tube.m_params.Lookup(u"Passage", param);
  m_tube.s = tube.m_params.Lookup(u"s", param);
  m_tube.series = tube.m_params.Lookup(u"Tube_Series", param);
  m_tube.type = tube.m_params.Lookup(u"Tube_Type", param);
  m_tube.lMin = tube.m_params.Lookup(u"l_min", param);
  m_tube.lMax = tube.m_params.Lookup(u"Lmax", param);
  m_tube.noOuterDiameters = tube.m_diameters.GetSize() == 0;
  m_pTubes->GetTubeDiameters(m_idSelected, m_diameters);
  m_pTubes->GetTubePassages(m_idSelected, m_passages);
  m_pTubes->GetTubeWalls(m_idSelected, m_walls);

  PipelineSettings& settings = Settings();
  bool changed = false;
  if (m_tube.b) {
    // The diameter of the connection the route starts from comes first; the tube's own B, and then
    // the stored diameter, are used only when that is not above zero.
    double wanted = m_pHeaderSettings->StartConnection().m_dDiameter;
    if (!(wanted > 0.0))
      wanted = NumberParam(tube.m_params, u"B", settings.m_dDiameter);
    changed |= TakeListValue(m_diameters, wanted, wanted, settings.m_dDiameter);
    // The walls belong to the diameter.
    if (changed)
      m_pTubes->GetTubeWalls(m_idSelected, m_walls);
  }
  // The tube's own wall is taken if the list has it, otherwise the listed wall closest to the
  // current one.
  if (m_tube.s)
    changed |=
        TakeListValue(m_walls, NumberParam(tube.m_params, u"s", settings.m_dWall), settings.m_dWall, settings.m_dWall);
  // The length limits are fetched again only when a size has really changed.
  if (changed)
    m_pTubes->GetTubeLengthLimits(tube);
  // The radius depends on the final diameter and is itself shown in the list, so this goes between
  // the two.
  UpdateBendRadius();
  FillParameterList();
  return index;
}

void PipelineSettingsPage::FillParameterList() {
  if (!m_hParams || !m_pCommand)
    return;
  // After Escape nothing was stored, so the rows still hold true and a repaint is enough. The flag
  // serves one refill and is cleared here.
  if (m_bEditCancelled) {
    m_bEditCancelled = false;
    InvalidateRect(m_hParams, nullptr, TRUE);
  } else {
    SendMessageW(m_hParams, WM_SETREDRAW, FALSE, 0);
    SendMessageW(m_hParams, LVM_DELETEALLITEMS, 0, 0);
    const std::vector<SettingsRow> rows = BuildSettingsRows(
        Settings(), m_pCommand->RouteManager().GetHeader().m_dwFlags, m_pHeaderSettings->Caption(), m_tube);
    for (const SettingsRow& row : rows) {
      const KyrStringW title = Text(row.title);
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = static_cast<int>(SendMessageW(m_hParams, LVM_GETITEMCOUNT, 0, 0));
      item.pszText = const_cast<WCHAR*>(static_cast<const WCHAR*>(title));
      // The parameter's bit travels with the row; OnValueClick reads it back to decide between a
      // menu and the editor.
      item.lParam = static_cast<LPARAM>(row.bit);
      const int at = static_cast<int>(SendMessageW(m_hParams, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
      LVITEMW value{};
      value.iSubItem = 1;
      value.pszText = const_cast<WCHAR*>(static_cast<const WCHAR*>(row.value));
      if (at >= 0)
        SendMessageW(m_hParams, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&value));
    }
    SendMessageW(m_hParams, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_hParams, nullptr, TRUE);
  }
  // Ends the edit in both branches. CommitEdit does nothing once the bit is 0, so a value has to
  // be committed before the list is refilled.
  m_nEditRow = m_nEditSubItem = -1;
  m_dwEditBit = 0;
}

// Shows the menu at a screen position and returns the chosen id, or 0 when it was dismissed. For
// that reason first must be at least 1.
int PipelineSettingsPage::TrackValueMenu(const std::vector<KyrStringW>& items, UINT first, POINT at) {
  HMENU menu = CreatePopupMenu();
  if (!menu)
    return 0;
  for (size_t i = 0; i < items.size(); ++i)
    AppendMenuW(menu, MF_STRING, first + i, items[i]);
  const int chosen = static_cast<int>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_VCENTERALIGN | TPM_CENTERALIGN, at.x, at.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  return chosen;
}

int PipelineSettingsPage::TrackNumberMenu(const KyrArray<double, double>& values, POINT at) {
  std::vector<KyrStringW> items;
  // Command ids stop at 0xFFFF: values past them are left out.
  for (int i = 0; i < values.GetSize() && kNumberMenuFirst + static_cast<UINT>(i) <= 0xFFFF; ++i)
    items.push_back(Number(values[i]));
  const int chosen = TrackValueMenu(items, kNumberMenuFirst, at);
  // Turns the id back into a list index: 1002 is the third value, index 2. A dismissed menu gives
  // -1.
  return chosen >= static_cast<int>(kNumberMenuFirst) ? chosen - static_cast<int>(kNumberMenuFirst) : -1;
}

// Handles a click in the value column. A choice from a menu is stored at once, while a parameter
// without a list of values falls through to the editor at the end.
void PipelineSettingsPage::OnValueClick(const NMITEMACTIVATE* click) {
  if (click->iItem < 0 || click->iSubItem != 1)
    return;
  const int row = click->iItem;
  const DWORD bit = static_cast<DWORD>(ItemData(m_hParams, row));
  POINT at = click->ptAction;
  // The click position is relative to the list, while the menus need screen coordinates.
  ClientToScreen(m_hParams, &at);
  RouteSession& command = *m_pCommand;
  PipelineSettings& settings = Settings();
  const auto texts = [](std::initializer_list<UINT> ids) {
    std::vector<KyrStringW> items;
    for (UINT id : ids)
      items.push_back(Text(id));
    return items;
  };
  const auto numbers = [](std::initializer_list<const WCHAR*> values) {
    return std::vector<KyrStringW>(values.begin(), values.end());
  };
  // The options: the chosen item's number (1-based) is the stored value.
  const auto option = [&](int& field, const std::vector<KyrStringW>& items) {
    // A dismissed menu returns 0 and leaves the field and the list untouched.
    const int chosen = TrackValueMenu(items, 1, at);
    if (chosen < 1)
      return;
    field = chosen;
    FillParameterList();
  };
  switch (bit) {
  case 0x1: {
    // Without listed diameters the break leads to the editor, so the size can be typed. A
    // dismissed menu returns instead, so that it does not open the editor.
    if (m_diameters.GetSize() == 0)
      break;
    const int chosen = TrackNumberMenu(m_diameters, at);
    if (chosen < 0)
      return;
    settings.m_dDiameter = m_diameters[chosen];
    // The chosen diameter also becomes the reference one, unless the route starts from an existing
    // tube that sets it.
    if (!HasReferenceTube())
      m_pHeaderSettings->SetReferenceDiameter(settings.m_dDiameter);
    AfterSizeChoice();
    return;
  }
  case 0x2: {
    // The walls are fetched again at each click because they depend on the diameter, which may
    // have changed since. Without any, the wall is typed.
    if (!m_pTubes->GetTubeWalls(m_idSelected, m_walls))
      break;
    const int chosen = TrackNumberMenu(m_walls, at);
    if (chosen < 0)
      return;
    settings.m_dWall = m_walls[chosen];
    FillParameterList();
    return;
  }
  case 0x8000: {
    const int chosen = TrackNumberMenu(m_passages, at);
    if (chosen < 0)
      return;
    settings.m_referencePipe.m_dPassage = m_passages[chosen];
    if (!HasReferenceTube())
      m_pHeaderSettings->SetReferencePassage(m_passages[chosen]);
    // The passage is handed to the tube part, which then yields the matching outer diameter.
    // AfterSizeChoice has to follow, since wall and radius depend on it.
    if (m_nTubeTypeIndex >= 0 && m_nTubeTypeIndex < m_pTubes->TubeTypes().GetSize() && m_tube.passage)
      TakePassage(m_pTubes->TubeTypes().m_items[m_nTubeTypeIndex], m_passages[chosen]);
    AfterSizeChoice();
    return;
  }
  case 0x4000: {
    const int chosen =
        TrackValueMenu(texts({IDS_SERIES_LIGHT, IDS_SERIES_NORMAL, IDS_SERIES_FORCED, IDS_SERIES_THREAD}), 1, at);
    if (chosen < 1)
      return;
    settings.m_nSeries = chosen;
    // The series can change which walls are on offer, so the stored one is checked before the list
    // shows it.
    KeepListedWall();
    FillParameterList();
    return;
  }
  case 0x20000: {
    const int chosen = TrackValueMenu(texts({IDS_YES, IDS_NO}), 1, at);
    if (chosen < 1)
      return;
    DWORD& flags = command.RouteManager().GetHeader().m_dwFlags;
    // The answer lives in one bit of the header's flags, so the other bits are kept on both paths.
    flags = chosen == 1 ? flags | kDivideLongFlag : flags & ~kDivideLongFlag;
    const KyrStringW text = Text(chosen == 1 ? IDS_YES : IDS_NO);
    LVITEMW value{};
    value.iSubItem = 1;
    value.pszText = const_cast<WCHAR*>(static_cast<const WCHAR*>(text));
    // No other row depends on this flag, so only this cell is rewritten instead of refilling the
    // list.
    SendMessageW(m_hParams, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&value));
    return;
  }
  case 0x40:
    option(settings.m_nMaking, texts({IDS_MAKING_DRAWN, IDS_MAKING_PRESSED, IDS_MAKING_HOT_ROLLED,
                                      IDS_MAKING_COLD_SHAPED, IDS_MAKING_HOT_SHAPED}));
    return;
  case 0x80: option(settings.m_nEnvironment, texts({IDS_ENV_AGGRESSIVE, IDS_ENV_NOT_AGGRESSIVE})); return;
  case 0x100: option(settings.m_nNippleShape, texts({IDS_NIPPLE_SPHERICAL, IDS_NIPPLE_HALF_SPHERICAL})); return;
  case 0x400: option(settings.m_nMounting, texts({IDS_MOUNTING_AXIAL, IDS_MOUNTING_RADIAL})); return;
  case 0x800: option(settings.m_nGroup, numbers({u"1", u"2", u"3"})); return;
  case 0x1000: option(settings.m_nDesign, texts({IDS_NIPPLE_NO_GROOVE, IDS_NIPPLE_GROOVE})); return;
  case 0x2000: option(settings.m_nDesign, numbers({u"1", u"2"})); return;
  default: break;
  }
  if (bit == 0x1 || bit == 0x2 || bit == 0x4 || bit == 0x8 || bit == 0x10 || bit == 0x20 || bit == 0x10000)
    BeginEdit(row, bit);
}

// Sets the passage on the tube's part and takes over the diameter that the part then reports. Any
// failing step ends the method with the diameter as it was.
void PipelineSettingsPage::TakePassage(TubeTypeInfo& tube, double passage) {
  MObjPtr<IKyPartObject> part;
  if (!tube.m_pPart || FAILED(tube.m_pPart->QueryInterface(IID_IKyPartObject, reinterpret_cast<void**>(&part))) ||
      !part)
    return;
  EntityParamArray params;
  part->getParameters(params, 0);
  int index = -1;
  if (!params.FindIndex(u"Passage", index))
    return;
  params[index].SetDouble(passage);
  if (FAILED(part->setParameters(params, 1)))
    return;
  // The parameters are read back from the part because a new passage can alter the others, B among
  // them.
  part->getParameters(tube.m_params, 0);
  EntityParam b;
  if (!tube.m_params.Lookup(u"B", b) || !std::isfinite(b.m_dValue))
    return;
  Settings().m_dDiameter = b.m_dValue;
  // With a start connection that has a passage of its own, the reference diameter follows the
  // tube; the menu code leaves it alone in that case.
  if (HasReferenceTube() && m_pHeaderSettings->StartConnection().m_dPassage > 0.0)
    m_pHeaderSettings->SetReferenceDiameter(b.m_dValue);
}

void PipelineSettingsPage::KeepListedWall() {
  double& wall = Settings().m_dWall;
  if (!m_pTubes->GetTubeWalls(m_idSelected, m_walls))
    return;
  // A wall that is not on the list gives way to the first listed one, not to the closest: with 2,
  // 2.5 and 3 on offer, 2.8 becomes 2.
  const int nearest = NearestListValue(m_walls, wall);
  if (nearest < 0 || std::fabs(m_walls[nearest] - wall) > kSizeTolerance)
    wall = m_walls[0];
}

// Shared by the diameter and passage menus. The wall is settled first, then the radius, and the
// list is filled last so that it shows both.
void PipelineSettingsPage::AfterSizeChoice() {
  KeepListedWall();
  UpdateBendRadius();
  FillParameterList();
}

// Places the editor over the value cell and loads it with the stored value. The row's bit is
// remembered for CommitEdit and for the standard-values question.
void PipelineSettingsPage::BeginEdit(int row, DWORD bit) {
  if (!m_hEditor || !m_hParams)
    return;
  m_nEditRow = row;
  m_nEditSubItem = 1;
  m_dwEditBit = bit;
  RECT cell{};
  // On input the rectangle carries the request: top is the sub-item number and left the part of
  // the cell wanted. The message overwrites both with coordinates.
  cell.top = 1;
  cell.left = LVIR_BOUNDS;
  SendMessageW(m_hParams, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
  RECT client{};
  GetClientRect(m_hParams, &client);
  // A column wider than the list would otherwise push the editor beyond the list's visible edge.
  cell.right = std::min(cell.right, client.right);
  cell.top -= 2;
  cell.bottom += 1;
  // The editor is a child of the page and not of the list, so the cell is converted to page
  // coordinates; the rectangle is passed as two points.
  MapWindowPoints(m_hParams, m_hWnd, reinterpret_cast<POINT*>(&cell), 2);
  const PipelineSettings& settings = Settings();
  KyrStringW text;
  // The text comes from the settings and not from the cell. OnValueClick passes just seven bits,
  // which leaves 0x20 for the default case.
  switch (bit) {
  case 0x10000: text = m_pHeaderSettings->Caption(); break;
  case 0x1: text = Number(settings.m_dDiameter); break;
  case 0x2: text = Number(settings.m_dWall); break;
  case 0x4: text = Number(settings.m_dMinBendRadius); break;
  case 0x8: text = Number(settings.m_dMinStraight); break;
  case 0x10: text = Number(settings.m_dMinPipeLength); break;
  default: text = Number(settings.m_dMaxPipeLength); break;
  }
  SetWindowTextW(m_hEditor, text);
  SetWindowPos(m_hEditor, HWND_TOP, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top,
               SWP_SHOWWINDOW);
  SendMessageW(m_hEditor, EM_SETSEL, 0, -1);
  // The focus goes in last; losing it later is what commits the text.
  SetFocus(m_hEditor);
}

// Stores the editor's text if it is valid. Refused text leaves the settings alone, and the refill
// that follows the hide shows the old value again.
void PipelineSettingsPage::CommitEdit() {
  // A zero bit means no edit is under way, so a second commit for the same edit changes nothing.
  if (!m_hEditor || m_dwEditBit == 0 || !m_pCommand)
    return;
  WCHAR text[kMaxTypedLength + 1] = {};
  GetWindowTextW(m_hEditor, text, static_cast<int>(kMaxTypedLength + 1));
  // The text edits copies of the caption and the reference diameter; the command takes them
  // back when the text was stored.
  KyrStringW caption = m_pHeaderSettings->Caption();
  double referenceDiameter = m_pHeaderSettings->StartConnection().m_dDiameter;
  SettingsCommitContext context;
  context.caption = &caption;
  context.hasReferenceTube = HasReferenceTube();
  context.referenceDiameter = &referenceDiameter;
  // The bit is copied so that the steps after the commit do not depend on the member staying set.
  const DWORD bit = m_dwEditBit;
  if (!CommitSettingsText(Settings(), bit, text, context))
    return;
  m_pHeaderSettings->SetCaption(caption);
  m_pHeaderSettings->SetReferenceDiameter(referenceDiameter);
  // The caption has no bearing on sizes, so the tube data below need not be refreshed.
  if (bit == 0x10000)
    return;
  // Only a new diameter can force a larger radius here. A typed radius has been checked against
  // the diameter already.
  if (bit == 0x1)
    UpdateBendRadius();
  if (m_nTubeTypeIndex < 0 || m_nTubeTypeIndex >= m_pTubes->TubeTypes().GetSize())
    return;
  TubeTypeInfo& tube = m_pTubes->TubeTypes().m_items[m_nTubeTypeIndex];
  // The tube type's limits are brought in line with the new value. The thread data follows only
  // for the diameter, the wall and the two pipe lengths.
  m_pTubes->GetTubeLengthLimits(tube);
  if (bit == 0x1 || bit == 0x2 || bit == 0x10 || bit == 0x20)
    m_pTubes->GetTubeThreadData(tube);
}

void PipelineSettingsPage::HideEditor() {
  // Hiding sends WM_SHOWWINDOW to EditorProc, which refills the list. The test avoids that refill
  // when the editor is not on screen.
  if (m_hEditor && IsWindowVisible(m_hEditor))
    ShowWindow(m_hEditor, SW_HIDE);
}

// Sits in front of the rich edit's own procedure to catch Enter, Escape and the hiding of the
// window. Messages other than WM_GETDLGCODE are passed on to the control afterwards.
LRESULT CALLBACK PipelineSettingsPage::EditorProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* page = reinterpret_cast<PipelineSettingsPage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Covers messages that arrive while the page or the saved procedure is not known yet.
  if (!page || !page->m_editorProc)
    return DefWindowProcW(window, msg, wParam, lParam);
  const WNDPROC own = page->m_editorProc;
  switch (msg) {
  // Asking for all keys keeps the dialog from taking Enter and Escape for its own buttons.
  case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
  case WM_KEYDOWN:
    if (wParam == VK_RETURN) {
      // The commit needs m_dwEditBit, which the refill set off by the hide resets, so this order
      // must stay.
      page->CommitEdit();
      page->HideEditor();
    } else if (wParam == VK_ESCAPE) {
      // The flag is set before the hide, because FillParameterList runs inside that call and reads
      // it.
      page->m_bEditCancelled = true;
      page->HideEditor();
    }
    break;
  case WM_SHOWWINDOW:
    if (wParam == 0)
      page->FillParameterList();
    break;
  default: break;
  }
  return CallWindowProcW(own, window, msg, wParam, lParam);
}
