#include "RouteDlg/PipelineSettingsPage.h"

#include "Commands/PipeVocabulary.h"
#include "DuctoraModule.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <KyManagers.h>
#include <richedit.h>

#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <string>

namespace {

// Typed values are compared with their bounds this loosely; list and radius matches more
// tightly.
constexpr double kCommitTolerance = 1e-5;
constexpr double kSizeTolerance = 1e-4;
// The editor's text is read into a buffer of 512 characters.
constexpr size_t kMaxTypedLength = 511;

KyrStringW Text(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

KyrStringW Number(double value) {
  KyrStringW text;
  text.Format(u"%g", value);
  return text;
}

// The text of a value 1..count from a list of string ids; empty outside it.
KyrStringW ListText(int value, std::initializer_list<UINT> ids) {
  if (value < 1 || value > static_cast<int>(ids.size()))
    return KyrStringW();
  return Text(ids.begin()[value - 1]);
}

bool AtLeast(double value, double bound) { return value >= bound - kCommitTolerance; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

} // namespace

// ---- Rows ----

std::vector<SettingsRow> BuildSettingsRows(const PipelineSettings& settings, DWORD headerFlags, const WCHAR* caption,
                                           const TubeParameterFlags& tube) {
  std::vector<SettingsRow> rows;
  const DWORD mask = settings.m_dwParamFlags;
  auto add = [&](DWORD bit, bool condition, UINT title, const KyrStringW& value) {
    if ((mask & bit) && condition)
      rows.push_back(SettingsRow{bit, title, value});
  };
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
  add(0x20000, true, IDS_DIVIDE_LONG, Text((headerFlags & 0x1000) ? IDS_YES : IDS_NO));
  add(0x80, true, IDS_ENVIRONMENT, ListText(settings.m_nEnvironment, {IDS_ENV_AGGRESSIVE, IDS_ENV_NOT_AGGRESSIVE}));
  add(0x100, true, IDS_NIPPLE_SHAPE,
      ListText(settings.m_nNippleShape, {IDS_NIPPLE_SPHERICAL, IDS_NIPPLE_HALF_SPHERICAL}));
  add(0x400, true, IDS_MOUNTING, ListText(settings.m_nMounting, {IDS_MOUNTING_AXIAL, IDS_MOUNTING_RADIAL}));
  KyrStringW text;
  if (settings.m_nGroup >= 1 && settings.m_nGroup <= 3)
    text.Format(u"%d", settings.m_nGroup);
  add(0x800, true, IDS_GROUP, text);
  text.Empty();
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
  if (!text)
    return false;
  std::string ascii;
  for (size_t i = 0; text[i] && i < kMaxTypedLength; ++i) {
    const char16_t c = text[i];
    if (c > 0x7F)
      return false;
    ascii += c == u',' ? '.' : static_cast<char>(c);
  }
  size_t first = 0;
  while (first < ascii.size() && IsBlank(ascii[first]))
    ++first;
  size_t last = ascii.size();
  while (last > first && IsBlank(ascii[last - 1]))
    --last;
  if (first == last)
    return false;
  const std::string number = ascii.substr(first, last - first);
  // strtod also reads "inf", "nan" and hexadecimal numbers; a typed size is decimal digits.
  if (number.find_first_not_of("0123456789.+-eE") != std::string::npos)
    return false;
  char* end = nullptr;
  const double read = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size() || !std::isfinite(read))
    return false;
  value = read;
  return true;
}

bool CommitSettingsText(PipelineSettings& settings, DWORD bit, const WCHAR* text,
                        const SettingsCommitContext& context) {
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
    if (!context.hasReferenceTube && context.referenceDiameter)
      *context.referenceDiameter = value;
    return true;
  case 0x2:
    if (!AtLeast(value, 0.0001))
      return false;
    settings.m_dWall = value;
    return true;
  case 0x4:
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
    if (!AtLeast(value, settings.m_dDiameter) || !AtLeast(value, settings.m_dMinStraight))
      return false;
    settings.m_dMinPipeLength = value;
    return true;
  case 0x20:
    if (!AtLeast(value, settings.m_dDiameter) || !AtLeast(value, settings.m_dMinPipeLength) ||
        !AtLeast(value, settings.m_dMinStraight))
      return false;
    settings.m_dMaxPipeLength = value;
    return true;
  default: return false;
  }
}

int NearestListValue(const KyrArray<double, double>& values, double wanted) {
  if (!std::isfinite(wanted))
    return -1;
  int best = -1;
  double bestDistance = 0.0;
  for (int i = 0; i < values.GetSize(); ++i) {
    const double distance = std::fabs(values[i] - wanted);
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void RaiseBendRadius(PipelineSettings& settings, double tubeRadius) {
  if (tubeRadius - settings.m_dMinBendRadius > kSizeTolerance)
    settings.m_dMinBendRadius = tubeRadius;
  const double outer = settings.GetOuterDiameter();
  if (outer - settings.m_dMinBendRadius > kSizeTolerance)
    settings.m_dMinBendRadius = outer;
}

// ---- The editor's callback ----

ITubeRichEditOleCallback::ITubeRichEditOleCallback() {
  for (int value : {3000, 6000, 9000, 12000})
    m_standardValues.Add(value);
}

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
  const ULONG refs = --m_nRefs;
  if (refs == 0)
    delete this;
  return refs;
}

HRESULT ITubeRichEditOleCallback::GetContextMenu(WORD selectionType, LPOLEOBJECT, CHARRANGE*, HMENU* menu) {
  if (selectionType & (SEL_OBJECT | SEL_MULTIOBJECT))
    return E_NOTIMPL;
  if (!menu)
    return E_POINTER;
  HMENU popup = CreatePopupMenu();
  if (!popup)
    return E_FAIL;
  const HWND parent = m_hEdit ? GetParent(m_hEdit) : nullptr;
  if (parent && SendMessageW(parent, WM_ROUTE_STANDARD_VALUES, 0, 0) > 0 && m_standardValues.GetSize() > 0) {
    HMENU values = CreatePopupMenu();
    if (values) {
      for (int i = 0; i < m_standardValues.GetSize() && ID_PSP_STANDARD_FIRST + i <= ID_PSP_STANDARD_LAST; ++i) {
        KyrStringW text;
        text.Format(u"%d", m_standardValues[i]);
        AppendMenuW(values, MF_STRING, static_cast<UINT_PTR>(ID_PSP_STANDARD_FIRST + i), text);
      }
      AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(values), Text(IDS_PSP_STANDARD_VALUES));
      AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    }
  }
  const auto item = [&](int id, UINT text, const WCHAR* keys) {
    KyrStringW label = Text(text);
    label += keys;
    AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(id), label);
  };
  item(ID_PSP_CUT, IDS_PSP_CUT, u"\tCtrl+X");
  item(ID_PSP_COPY, IDS_PSP_COPY, u"\tCtrl+C");
  item(ID_PSP_PASTE, IDS_PSP_PASTE, u"\tCtrl+V");
  const bool text = (selectionType & (SEL_TEXT | SEL_MULTICHAR)) != 0;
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
  if (selectionType & GCM_RIGHTMOUSEDROP) {
    DestroyMenu(popup);
    return S_FALSE;
  }
  *menu = popup;
  return S_OK;
}

int RichEditCopy(ITubeRichEditOleCallback* callback) {
  if (!callback || !callback->m_hEdit)
    return 0;
  const HWND edit = callback->m_hEdit;
  if (!OpenClipboard(GetParent(edit)))
    return 0;
  GETTEXTLENGTHEX length{GTL_DEFAULT, 1200};
  const int whole = static_cast<int>(SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
  const size_t units = whole > 0 ? static_cast<size_t>(whole) : 0;
  std::u16string selection(units + 1, u'\0');
  GETTEXTEX get{static_cast<DWORD>(2 * (units + 1)), GT_SELECTION, 1200, nullptr, nullptr};
  SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(selection.data()));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * units + 2);
  if (block) {
    if (auto* out = static_cast<WCHAR*>(GlobalLock(block))) {
      for (size_t i = 0; i < units && selection[i]; ++i)
        out[i] = selection[i];
      GlobalUnlock(block);
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, block))
      GlobalFree(block);
  }
  CloseClipboard();
  return whole > 0 ? whole : 0;
}

int RichEditPaste(ITubeRichEditOleCallback* callback) {
  if (!callback || !callback->m_hEdit)
    return 0;
  const HWND edit = callback->m_hEdit;
  if (!OpenClipboard(GetParent(edit)))
    return 0;
  int length = 0;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const WCHAR*>(GlobalLock(data))) {
      while (text[length])
        ++length;
      SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return length;
}

// ---- The page ----

PipelineSettingsPage::PipelineSettingsPage() : m_pCallback(new ITubeRichEditOleCallback()) {}

PipelineSettingsPage::~PipelineSettingsPage() {
  if (m_pCallback)
    m_pCallback->Release();
  m_pCallback = nullptr;
}

INT_PTR PipelineSettingsPage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ROUTE_STANDARD_VALUES) {
    // Only "Maximal pipe length" offers standard values.
    SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, m_dwEditBit == 0x20 ? 1 : 0);
    return TRUE;
  }
  return RouteWizardPage::OnMessage(msg, wParam, lParam);
}

int PipelineSettingsPage::Create(kyrCmdPiping* command, HWND parent) {
  return CreatePage(IDD_PIPELINE_SETTINGS_PAGE, command, parent);
}

bool PipelineSettingsPage::SetCommand(kyrCmdPiping* command) {
  if (!command)
    return false;
  m_pCommand = command;
  return true;
}

bool PipelineSettingsPage::UpdateBendRadius() {
  if (!m_pCommand)
    return true;
  int index = m_nTubeTypeIndex;
  if (index < 0) {
    DbId key;
    m_pCommand->FindCategoryFittings(key);
    index = m_pCommand->m_tubeTypes.IndexOf(key);
  }
  double radius = 0.0;
  TubeTypeInfo tube;
  if (m_pCommand->m_tubeTypes.GetAt(index, tube)) {
    EntityParam param;
    if (tube.m_params.Lookup(u"R_isg", param) && std::isfinite(param.m_dValue))
      radius = param.m_dValue;
  }
  RaiseBendRadius(m_pCommand->m_routeManager.GetPipelineSettings(), radius);
  return true;
}

// ---- Tube references ----

namespace {

constexpr int kTubesKind = 1;

int TubesCategoryOf(const PipelineSettings& settings) {
  for (int i = 0; i < settings.m_categories.GetSize(); ++i)
    if (settings.m_categories[i].m_nId == kTubesKind)
      return i;
  return -1;
}

// Takes the key's reference out of the tubes category; with makeFirstSelected, the first one
// left becomes the only selected one.
void RemoveTubeByKey(PipelineSettings* settings, const DbId& key, bool makeFirstSelected) {
  const int c = settings ? TubesCategoryOf(*settings) : -1;
  if (c < 0)
    return;
  FittingCategory& category = settings->m_categories[c];
  for (int e = 0; e < category.m_entries.GetSize(); ++e)
    if (category.m_entries[e].m_idReference == key) {
      category.m_entries.RemoveAt(e);
      break;
    }
  if (!makeFirstSelected)
    return;
  for (int e = 0; e < category.m_entries.GetSize(); ++e) {
    int& state = category.m_entries[e].m_nState;
    if (e == 0)
      state = 1;
    else if (state == 1)
      state = 0;
  }
}

bool RemoveDatabaseEntry(const DbId& key) {
  if (!gpKyBrowser)
    return false;
  // Flag 0 opens the entry itself: following its link would remove the catalogue's part.
  MObjPtr<IKyDbNode> node;
  node.Attach(gpKyBrowser->openNodeById(nullptr, key, 0));
  return node && SUCCEEDED(gpKyBrowser->removeNode(node));
}

// The command's catalogue entry of the route's pipeline type, or null.
PipelineSettings* CatalogueCopy(kyrCmdPiping& command, int pipelineType) {
  for (int i = 0; command.m_pCatalogue && i < command.m_pCatalogue->GetSize(); ++i)
    if ((*command.m_pCatalogue)[i].m_nPipelineType == pipelineType)
      return &(*command.m_pCatalogue)[i];
  return nullptr;
}

PipelineSettings* ModuleCatalogue(int pipelineType) {
  for (int i = 0; TubeJointCatalogue && i < TubeJointCatalogue->GetSize(); ++i)
    if ((*TubeJointCatalogue)[i].m_nPipelineType == pipelineType)
      return &(*TubeJointCatalogue)[i];
  return nullptr;
}

// Whether the command's tube types hold the key, as a reference or as the part it leads to.
bool IsKnownTube(const TubeTypeCache& tubes, const DbId& key) {
  if (tubes.IndexOf(key) >= 0)
    return true;
  for (int i = 0; i < tubes.m_items.GetSize(); ++i)
    if (tubes.m_items[i].m_idElement == key)
      return true;
  return false;
}

// A new entry of the category's folder linked to the part and stored; null when the
// database refuses any step.
MObjPtr<IKyDbNode> LinkIntoFolder(const FittingCategory& category, IKyDbNode* part) {
  MObjPtr<IKyDbNode> node;
  node.Attach(gpKyBrowser->openNodeByHandle(category.m_nFolderHandle));
  MObjPtr<IKyDbFolder> folder;
  if (!node || FAILED(node->QueryInterface(IID_IKyDbFolder, reinterpret_cast<void**>(&folder))) || !folder)
    return MObjPtr<IKyDbNode>();
  MObjPtr<IKyDbNode> entry;
  entry.Attach(folder->createNode());
  if (!entry || FAILED(gpKyBrowser->linkNodes(entry, part)) || FAILED(entry->update()))
    return MObjPtr<IKyDbNode>();
  return entry;
}

} // namespace

int PipelineSettingsPage::AddReference() {
  const int c = TubesCategory();
  if (c < 0 || !gpKyBrowser)
    return -1;
  PipelineSettings& settings = m_pCommand->m_routeManager.GetPipelineSettings();
  BrowserRequest request;
  // The browser opens where the selected reference's part lies.
  for (int e = 0; e < settings.m_categories[c].m_entries.GetSize(); ++e) {
    if (settings.m_categories[c].m_entries[e].m_nState != 1)
      continue;
    MObjPtr<IKyDbNode> selected;
    selected.Attach(
        gpKyBrowser->openNodeById(nullptr, settings.m_categories[c].m_entries[e].m_idReference, kKyOpenLinked));
    if (selected)
      selected->getId(&request.m_id);
    break;
  }
  KyrArray<IKyDbNode*> chosen;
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
  if (IsKnownTube(m_pCommand->m_tubeTypes, partKey)) {
    if (gpKyContext)
      gpKyContext->showMessage(Text(IDS_PSP_REFERENCE_EXISTS), 0);
    return -1;
  }
  MObjPtr<IKyDbNode> node = LinkIntoFolder(settings.m_categories[c], part);
  FittingEntry entry;
  if (!node || FAILED(node->getId(&entry.m_idReference)))
    return -1;
  node->getName(&entry.m_strName);
  MObjPtr<IDBElement> element;
  if (SUCCEEDED(node->QueryInterface(IID_IDBElement, reinterpret_cast<void**>(&element))) && element)
    element->getText(&entry.m_strSecond);
  entry.m_nCategory = kTubesKind;
  entry.m_nState = 0;
  const int added = settings.m_categories[c].m_entries.Add(entry);
  PipelineSettings* copy = CatalogueCopy(*m_pCommand, settings.m_nPipelineType);
  PipelineSettings* module = ModuleCatalogue(settings.m_nPipelineType);
  for (PipelineSettings* catalogue : {copy, module == copy ? nullptr : module}) {
    const int at = catalogue && catalogue != &settings ? TubesCategoryOf(*catalogue) : -1;
    if (at >= 0)
      catalogue->m_categories[at].m_entries.Add(entry);
  }
  return added;
}

int PipelineSettingsPage::TubesCategory() const {
  return m_pCommand ? TubesCategoryOf(m_pCommand->m_routeManager.GetPipelineSettings()) : -1;
}

bool PipelineSettingsPage::EraseReference(int entry) {
  const int c = TubesCategory();
  if (c < 0)
    return false;
  PipelineSettings& settings = m_pCommand->m_routeManager.GetPipelineSettings();
  FittingCategory& category = settings.m_categories[c];
  if (entry < 0 || entry >= category.m_entries.GetSize())
    return false;
  if (category.m_entries.GetSize() <= 1) {
    if (gpKyContext)
      gpKyContext->showMessage(Text(IDS_PSP_LAST_REFERENCE), 0);
    return false;
  }
  if (MessageBoxW(m_hWnd ? GetParent(m_hWnd) : nullptr, Text(IDS_PSP_ARE_YOU_SURE), Text(IDS_PSP_ERASE_REFERENCE),
                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return false;
  const DbId key = category.m_entries[entry].m_idReference;
  const bool wasSelected = category.m_entries[entry].m_nState == 1;
  // The database entry goes first: one left behind would bring the reference back with the
  // next catalogue load, so a refused removal changes nothing.
  if (!RemoveDatabaseEntry(key))
    return false;
  PipelineSettings* copy = CatalogueCopy(*m_pCommand, settings.m_nPipelineType);
  RemoveTubeByKey(&settings, key, wasSelected);
  if (copy != &settings)
    RemoveTubeByKey(copy, key, wasSelected);
  TubeTypeInfo cached;
  const bool wasCached = m_pCommand->m_tubeTypes.Lookup(key, cached);
  if (wasCached) {
    m_pCommand->m_tubeTypes.Remove(key);
    m_pCommand->m_tubeTypes.Remove(cached.m_idElement);
  }
  PipelineSettings* module = ModuleCatalogue(settings.m_nPipelineType);
  if (module != copy && module != &settings)
    RemoveTubeByKey(module, key, false);
  // Cache indices past the removed type have moved; the tube type is found again by key.
  if (wasSelected || wasCached)
    m_nTubeTypeIndex = -1;
  return true;
}
