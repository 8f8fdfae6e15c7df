// The position leader entity: its data, its parameters in the host's parameter set, its
// properties and its answers to the host's entity calls. The stream is in
// KYRSpcLeaderStream.cpp.

#include "KYRSpcLeader/KYRSpcLeader.h"

#include "TabulonModule.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyPropertyInfo.h>
#include <KyrDebug.h>
#include <KyrPtr.h>

#include <afx.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

// Keeps a position leader's state in two places: points, margins, items and ids are members of the
// object, while text, head and balloon settings live in the parameter set of the host's companion.
// The property calls translate names and choice texts into the getters and setters of both, and
// add one property for each item, named by its record id. A move changes the points first, then
// refreshes the owner's specification. The seven texts declared here are filled by KYRInit, which
// has to run before choices are read or set.
extern KyrStringW g_strHorizontal;
extern KyrStringW g_strVertical;
extern KyrStringW g_strAuto;
extern KyrStringW g_strBottomRight;
extern KyrStringW g_strTopLeft;
extern KyrStringW g_strAscending;
extern KyrStringW g_strDescending;

namespace {

constexpr const WCHAR* kPositionPrefix = u"KyPropLeaderPos";
// Must equal the length of the prefix, since the comparison and the start of the digits both rest
// on it.
constexpr int kPositionPrefixLength = 15;

KyrStringW LoadText(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return KyrStringW(static_cast<const WCHAR*>(text));
}

// Tests the prefix alone, so a bare prefix or one followed by letters passes here and is turned
// down by PositionNumber.
bool IsPositionName(const WCHAR* name) {
  return name && std::char_traits<WCHAR>::length(name) >= kPositionPrefixLength &&
         std::char_traits<WCHAR>::compare(name, kPositionPrefix, kPositionPrefixLength) == 0;
}

// The number after the prefix: a whole decimal number within int, else nothing.
bool PositionNumber(const WCHAR* name, int& number) {
  // Skips the prefix unchecked, so the name must have passed IsPositionName before.
  const WCHAR* digits = name + kPositionPrefixLength;
  bool negative = false;
  if (*digits == u'-') {
    negative = true;
    ++digits;
  }
  if (!*digits)
    return false;
  long long value = 0;
  for (; *digits; ++digits) {
    if (*digits < u'0' || *digits > u'9')
      return false;
    value = value * 10 + (*digits - u'0');
    // One more than INT_MAX is let through because the sign is applied later: "-2147483648" is
    // valid, while "2147483648" fails the range test below. Stopping here also keeps a long row of
    // digits from overflowing the 64-bit value.
    if (value > static_cast<long long>(INT_MAX) + 1)
      return false;
  }
  value = negative ? -value : value;
  if (value > INT_MAX || value < INT_MIN)
    return false;
  number = static_cast<int>(value);
  return true;
}

} // namespace

// ---- Construction ----

CKySpcLeader::CKySpcLeader(int /*mostDerived*/) {
  // The same interface is registered under both the interface id and the class id, matching the
  // two ids that QueryInterface answers itself.
  addInterface(IID_IKySpcLeader, static_cast<IKySpcLeader*>(this));
  addInterface(CLSID_KySpcLeader, static_cast<IKySpcLeader*>(this));
}

// The pending items are shared by the module and refer to their leader by plain pointer, so a
// dying leader clears its own entry. Items pending for another leader stay.
CKySpcLeader::~CKySpcLeader() {
  SpcLeaderPendingItems& pending = LeaderPendingItems();
  if (pending.leader == this) {
    pending.leader = nullptr;
    pending.items.clear();
  }
}

SpcLeaderConversionLists& LeaderConversionLists() {
  static SpcLeaderConversionLists lists;
  return lists;
}

// One slot for the whole module: it holds the items of a single leader at a time.
SpcLeaderPendingItems& LeaderPendingItems() {
  static SpcLeaderPendingItems pending;
  return pending;
}

// The result is S_OK in every case, so the caller has to look at the returned pointer to see
// whether there is an object.
HRESULT CreateSpcLeaderObject(IUnknown** out) {
  if (!out)
    return S_OK;
  CKySpcLeader* leader = new CKySpcLeader(1); // the tracked allocator: null when out of memory
  *out = leader ? static_cast<IKyObject*>(leader) : nullptr;
  return S_OK;
}

HRESULT CKySpcLeader::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (iid == IID_IKySpcLeader || iid == CLSID_KySpcLeader) {
    *out = static_cast<IKySpcLeader*>(this);
    AddRef();
    return S_OK;
  }
  return IKyEntity::QueryInterface(iid, out);
}

// ---- The host's companion ----

bool CKySpcLeader::GetParam(int id, KYRVariant& value) {
  // Without a companion nothing can be read, and the typed readers below then answer their
  // fallback.
  IKyEntityCompanion* companion = getCompanion();
  return companion && companion->getParam(id, &value) == S_OK;
}

void CKySpcLeader::SetParam(int id, const KYRVariant& value) {
  if (IKyEntityCompanion* companion = getCompanion())
    companion->setParam(id, value);
}

void CKySpcLeader::RemoveParam(int id) {
  if (IKyEntityCompanion* companion = getCompanion())
    companion->removeParam(id);
}

// The fallback covers a missing companion, a missing parameter and a value of another type; a
// boolean is accepted as an integer.
int CKySpcLeader::ParamInt(int id, int fallback) {
  KYRVariant value;
  return GetParam(id, value) && (value.GetType() == KYRVT_INT || value.GetType() == KYRVT_BOOL) ? value.GetInt()
                                                                                                : fallback;
}

// An integer is accepted too, so a size stored as 3 is read as a number and does not drop to the
// fallback.
double CKySpcLeader::ParamDouble(int id, double fallback) {
  KYRVariant value;
  return GetParam(id, value) && (value.GetType() == KYRVT_DOUBLE || value.GetType() == KYRVT_INT) ? value.GetDouble()
                                                                                                  : fallback;
}

double CKySpcLeader::GetDrawingScale() {
  IKyEntityCompanion* companion = getCompanion();
  return companion ? companion->getDrawingScale() : 1.0;
}

// A returned document carries a reference the caller must release, as GetDocumentId does; null
// when there is no companion or the call fails.
IKyDocument* CKySpcLeader::GetDocument() {
  IKyEntityCompanion* companion = getCompanion();
  IKyDocument* document = nullptr;
  if (companion && companion->getDocument(&document) != S_OK)
    document = nullptr;
  return document;
}

kyrWorkID CKySpcLeader::GetDocumentId() {
  IKyDocument* document = GetDocument();
  if (!document)
    return kyrWorkID();
  // The id is copied before the release, because the document may be gone afterwards.
  const kyrWorkID id = document->getWorkId();
  document->Release();
  return id;
}

// ---- Members ----

void CKySpcLeader::SetOriginPoint(const KyGePoint3d& point) {
  // Here and in the member setters below, writeEnabled comes before the change. The parameter
  // setters further down do not call it, as they go through the companion.
  writeEnabled(0);
  m_ptOrigin = point;
}

void CKySpcLeader::SetBalloonPoint(const KyGePoint3d& point) {
  writeEnabled(0);
  m_ptBalloon = point;
}

void CKySpcLeader::SetTextMarginX(double margin) {
  writeEnabled(0);
  m_dMarginX = margin;
}

void CKySpcLeader::SetTextMarginY(double margin) {
  writeEnabled(0);
  m_dMarginY = margin;
}

// Hands out a copy, so a change takes effect only after SetItem. With a bad index the caller's
// item is left as it was.
bool CKySpcLeader::GetItem(int index, SpcLeaderItem& item) {
  if (index < 0 || index >= GetItemCount())
    return false;
  item = m_items[static_cast<size_t>(index)];
  return true;
}

bool CKySpcLeader::SetItem(int index, const SpcLeaderItem& item) {
  if (index < 0 || index >= GetItemCount())
    return false;
  writeEnabled(0);
  m_items[static_cast<size_t>(index)] = item;
  return true;
}

// Answers the index of the new item, which holds until an item before it is removed.
int CKySpcLeader::AddItem(const SpcLeaderItem& item) {
  writeEnabled(0);
  m_items.push_back(item);
  return GetItemCount() - 1;
}

bool CKySpcLeader::RemoveItem(int index) {
  if (index < 0 || index >= GetItemCount())
    return false;
  writeEnabled(0);
  m_items.erase(m_items.begin() + index);
  return true;
}

void CKySpcLeader::RemoveAllItems() {
  writeEnabled(0);
  m_items.clear();
  // The record data is emptied along with the items; RemoveItem leaves it alone.
  m_recordData.clear();
}

void CKySpcLeader::SetSortItems(bool sort) {
  writeEnabled(0);
  m_bSortItems = sort ? 1 : 0;
}

void CKySpcLeader::SetOwnerId(const kyrWorkID& id) {
  writeEnabled(0);
  m_idOwner = id;
}

void CKySpcLeader::SetSourceId(const kyrWorkID& id) {
  writeEnabled(0);
  m_idSource = id;
}

void CKySpcLeader::SetDocumentSpecMode(BYTE mode) {
  writeEnabled(0);
  m_bDocumentSpec = mode;
}

void CKySpcLeader::Set3D(BYTE flag) {
  writeEnabled(0);
  m_b3D = flag;
}

// Both extents at zero count as not measured yet: an error is reported and 0 returned, with the
// zeros already in the out values. One non-zero extent is enough for 1, for example width 0 and
// height 5.
int CKySpcLeader::GetExtents(double& width, double& height) {
  width = m_dWidthExtent;
  height = m_dHeightExtent;
  if (m_dWidthExtent != 0.0 || m_dHeightExtent != 0.0)
    return 1;
  ReportError(E_UNEXPECTED, u"LOGERR zozor", "Src/Tabulon/KYRSpcLeader", __LINE__);
  return 0;
}

// ---- Parameters ----

double CKySpcLeader::GetOriginPointSize() { return ParamDouble(LEADER_PARAM_ORIGIN_POINT_SIZE, 0.0); }
void CKySpcLeader::SetOriginPointSize(double size) { SetParam(LEADER_PARAM_ORIGIN_POINT_SIZE, KYRVariant(size)); }
void CKySpcLeader::SetHeadShape(int shape) { SetParam(LEADER_PARAM_HEAD_SHAPE, KYRVariant(static_cast<LONG>(shape))); }
int CKySpcLeader::GetHeadShape() { return ParamInt(LEADER_PARAM_HEAD_SHAPE, 0); }
void CKySpcLeader::SetOriginShape(int shape) {
  SetParam(LEADER_PARAM_ORIGIN_SHAPE, KYRVariant(static_cast<LONG>(shape)));
}
int CKySpcLeader::GetOriginShape() { return ParamInt(LEADER_PARAM_ORIGIN_SHAPE, 0); }
int CKySpcLeader::GetTextPosition() { return ParamInt(LEADER_PARAM_TEXT_POSITION, 0); }
void CKySpcLeader::SetTextPosition(int position) {
  SetParam(LEADER_PARAM_TEXT_POSITION, KYRVariant(static_cast<LONG>(position)));
}
int CKySpcLeader::GetNumberOrder() { return ParamInt(LEADER_PARAM_NUMBER_ORDER, 0); }
void CKySpcLeader::SetNumberOrder(int order) {
  SetParam(LEADER_PARAM_NUMBER_ORDER, KYRVariant(static_cast<LONG>(order)));
}
int CKySpcLeader::GetBalloonOrientation() { return ParamInt(LEADER_PARAM_BALLOON_ORIENTATION, 0); }
void CKySpcLeader::SetBalloonOrientation(int orientation) {
  SetParam(LEADER_PARAM_BALLOON_ORIENTATION, KYRVariant(static_cast<LONG>(orientation)));
}
// A zero or absent diameter means automatic: three times the text height, so a height of 2.5 gives
// 7.5. The stored parameter is not changed by this.
double CKySpcLeader::GetHeadDiameter() {
  const double diameter = ParamDouble(LEADER_PARAM_HEAD_DIAMETER, 0.0);
  return diameter == 0.0 ? 3.0 * GetTextHeight() : diameter;
}
void CKySpcLeader::SetHeadDiameter(double diameter) { SetParam(LEADER_PARAM_HEAD_DIAMETER, KYRVariant(diameter)); }

void CKySpcLeader::SetDelimiter(const WCHAR* delimiter) { SetParam(LEADER_PARAM_DELIMITER, KYRVariant(delimiter)); }

const WCHAR* CKySpcLeader::GetDelimiter() {
  // The text is kept in one static string for all leaders, so the returned pointer is good only
  // until the next call, on this or another leader. Copy it to keep it.
  static KyrStringW delimiter;
  KYRVariant value;
  delimiter =
      GetParam(LEADER_PARAM_DELIMITER, value) && value.GetType() == KYRVT_STRING ? value.ToString() : KyrStringW();
  return delimiter;
}

void CKySpcLeader::GetDefaultLayer(KyrStringW& layer) {
  // Emptied first, so that without the parameter manager the caller gets an empty name and not its
  // old text.
  layer = KyrStringW();
  if (gpKyDefParamManager)
    gpKyDefParamManager->getParamText(LEADER_PARAM_DEFAULT_LAYER, &layer, LEADER_DEFAULT_PARAM_FLAGS, 0);
}

void CKySpcLeader::ResetLayer() {
  IKyEntityCompanion* companion = getCompanion();
  if (!companion)
    return;
  KyrStringW layer;
  GetDefaultLayer(layer);
  // The host's own default layer when no leader layer is set (the stand-in host's is "0").
  companion->setLayer(layer.IsEmpty() ? u"0" : static_cast<const WCHAR*>(layer));
}

void CKySpcLeader::GetTextStyle(KyrStringW& style) {
  KYRVariant value;
  style = GetParam(LEADER_PARAM_TEXT_STYLE, value) && value.GetType() == KYRVT_STRING ? value.ToString() : KyrStringW();
}

// A null or empty name removes the parameter instead of storing an empty text; GetTextStyle then
// answers empty again.
void CKySpcLeader::SetTextStyle(const WCHAR* style) {
  if (!style || !*style)
    RemoveParam(LEADER_PARAM_TEXT_STYLE);
  else
    SetParam(LEADER_PARAM_TEXT_STYLE, KYRVariant(style));
}

double CKySpcLeader::GetTextOblique() { return ParamDouble(LEADER_PARAM_TEXT_OBLIQUE, 0.0); }
void CKySpcLeader::SetTextOblique(double oblique) { SetParam(LEADER_PARAM_TEXT_OBLIQUE, KYRVariant(oblique)); }
double CKySpcLeader::GetTextHeight() { return ParamDouble(LEADER_PARAM_TEXT_HEIGHT, 0.0); }
void CKySpcLeader::SetTextHeight(double height) { SetParam(LEADER_PARAM_TEXT_HEIGHT, KYRVariant(height)); }
int CKySpcLeader::GetTextColor() { return ParamInt(LEADER_PARAM_TEXT_COLOR, 0); }
void CKySpcLeader::SetTextColor(int color) { SetParam(LEADER_PARAM_TEXT_COLOR, KYRVariant(static_cast<LONG>(color))); }
void CKySpcLeader::SetMinItemsForSplit(int count) {
  SetParam(LEADER_PARAM_MIN_ITEMS_FOR_SPLIT, KYRVariant(static_cast<LONG>(count)));
}
int CKySpcLeader::GetMinItemsForSplit() { return ParamInt(LEADER_PARAM_MIN_ITEMS_FOR_SPLIT, 0); }

HRESULT CKySpcLeader::getParameterIds(KyrIntArray& ids, DWORD* /*flags*/) {
  static constexpr int kIds[] = {5055, 5056, 5057, 5051, 5058, 5059, 5043, 5053, 5046, 5044, 5045, 5065, 5067};
  // The ids are appended; whatever the caller's array already holds stays in front.
  for (int id : kIds)
    ids.Add(id);
  return S_OK;
}

// Numbers from 1000 up are refused: 999 gives "KyPropLeaderPos999", 1000 gives E_INVALIDARG and
// leaves the name alone.
HRESULT CKySpcLeader::GetPositionPropertyName(int n, KyrStringW& name) {
  if (n >= 1000)
    return E_INVALIDARG;
  name.Format(u"%s%d", kPositionPrefix, n);
  return S_OK;
}

bool CKySpcLeader::UsesTextStyle(const WCHAR* name) {
  KyrStringW style;
  GetTextStyle(style);
  // Case does not matter here, so a style renamed as "NOTES" is also found on a leader that stores
  // "Notes".
  return style.CompareNoCase(name) == 0;
}

// Answers 1 when the leader uses another style and nothing was changed, 0 after the rename.
HRESULT CKySpcLeader::RenameTextStyle(const WCHAR* oldName, const WCHAR* newName) {
  if (!UsesTextStyle(oldName))
    return 1;
  SetTextStyle(newName);
  return 0;
}

// ---- Entity calls ----

HRESULT CKySpcLeader::onNotify(int code, LONG_PTR /*value1*/, LONG_PTR /*value2*/) {
  if (code == 1) {
    writeEnabled(0);
    return S_OK;
  }
  // 256 is 0x100, so the parameter asked for is 0x101, that is 257. The code counts as handled
  // even when the value or the companion is missing.
  if (code == 256) {
    // The host's text height for the same code with its low byte replaced by 1.
    double height = 0.0;
    if (gpKyDefParamManager &&
        gpKyDefParamManager->getParamDouble((code & ~0xFF) | 1, &height, LEADER_DEFAULT_PARAM_FLAGS, 0) == S_OK)
      if (IKyEntityCompanion* companion = getCompanion())
        companion->setDrawingScale(height);
    return S_OK;
  }
  return E_NOTIMPL;
}

// Both points take the same transformation, so they keep their relation to each other. The link to
// the geometry is looked at last, when the origin already has its new place.
HRESULT CKySpcLeader::transformBy(const KyGeMatrix3d& xform) {
  writeEnabled(0);
  m_ptOrigin.transformBy(xform);
  m_ptBalloon.transformBy(xform);
  RefreshOwnerSpecification();
  DetachFromGeometryWhenMovedAlone();
  return S_OK;
}

// Acts only when the leader is part of the running operation and the object it is attached to is
// not. If both move together, the link stays, since the geometry comes along.
void CKySpcLeader::DetachFromGeometryWhenMovedAlone() {
  // Moved without the object whose geometry it follows, the origin stays where it was put.
  if (!gpKyObjManager || !gpKyObjManager->isInOperation(getWorkId(), 1) ||
      gpKyObjManager->isInOperation(m_attachment.m_idObject, 1))
    return;
  // A copy, so the argument stays the same whatever the call does to the member.
  const kyrWorkID attached = m_idAttached;
  AttachToObject(attached, KyGeometryParam());
}

// The order is a contract with moveGripPointsAt: index 0 is the origin, index 1 the balloon. With
// origin shape 2 the balloon lies on the origin and gets no grip of its own.
HRESULT CKySpcLeader::getGripPoints(KyrArray<KyGePoint3d, const KyGePoint3d&>& points, bool balloonLeftOut) {
  points.Add(m_ptOrigin);
  if (!balloonLeftOut && GetOriginShape() != 2)
    points.Add(m_ptBalloon);
  return S_OK;
}

HRESULT CKySpcLeader::moveGripPointsAt(const KyrIntArray& indices, const KyGeVector3d& offset) {
  writeEnabled(0);
  if (indices.GetSize() < 1)
    return S_OK;
  // Only the first index counts: for the indices 0 and 1 together the branch of the origin runs
  // and the one of the balloon does not.
  if (indices[0] == 0) {
    m_ptOrigin += offset;
    // For this shape the two points must coincide, so the balloon follows the origin here; it has
    // no grip by which it could be moved after it.
    if (GetOriginShape() == 2)
      m_ptBalloon = m_ptOrigin;
    DetachFromGeometryWhenMovedAlone();
  } else if (indices[0] == 1) {
    m_ptBalloon += offset;
  } else {
    // An unknown grip moves nothing, so the refresh of the specification is skipped.
    return S_OK;
  }
  RefreshOwnerSpecification();
  return S_OK;
}

HRESULT CKySpcLeader::UpdateLayer() {
  IKyEntityCompanion* companion = getCompanion();
  // A leader without items has no visible one either, and so goes to the unplotted layer as well.
  const bool anyVisible =
      std::any_of(m_items.begin(), m_items.end(), [](const SpcLeaderItem& item) { return item.m_nVisible != 0; });
  if (companion) {
    KyrStringW layer;
    companion->getLayer(&layer);
    // The leader returns to its default layer only from the unplotted one. A layer chosen for a
    // visible leader is therefore kept.
    if (!anyVisible)
      companion->setLayer(KyGetUnplottedLayerName());
    else if (layer == KyGetUnplottedLayerName())
      ResetLayer();
  }
  // A leader without a source becomes its own source. While its own id is still null this waits
  // for a later call; a source already set is not overwritten.
  const kyrWorkID& id = getWorkId();
  if (kyrIsNullWorkID(m_idSource) && !kyrIsNullWorkID(id))
    m_idSource = id;
  return S_OK;
}

// ---- Properties ----

HRESULT CKySpcLeader::getPropertyNames(KyrArray<KyrStringW, const WCHAR*>& names, DWORD* /*flags*/) {
  // These texts are keys that GetProperty, SetProperty and getPropertyInfo compare literally, so a
  // spelling such as "Baloon" has to be the same in all of them.
  static constexpr const WCHAR* kNames[] = {u"Origin point size", u"Text style",         u"Text height",
                                            u"Text oblique",      u"Text color",         u"Baloon orientation",
                                            u"Items orientation", u"Number orientation", u"MinVisItemsCountForSplit"};
  for (const WCHAR* name : kNames)
    names.Add(name);
  for (const SpcLeaderItem& item : m_items) {
    KyrStringW name;
    // The number is the item's record id, not its index: an item of record 40 is listed as
    // "KyPropLeaderPos40" wherever it stands in the list.
    name.Format(u"%s%d", kPositionPrefix, item.m_nRecordId);
    names.Add(name);
  }
  return S_OK;
}

namespace {

// Upper and lower case differ here, so "text height" does not find "Text height".
bool Is(const WCHAR* name, const WCHAR* text) { return lstrcmpW(name, text) == 0; }

} // namespace

HRESULT CKySpcLeader::GetProperty(const WCHAR* name, KYRVariant& value) {
  if (!name)
    return E_POINTER;
  // Eleven characters are the ten of the name and its terminator, which makes this a test of the
  // whole name: "Text style 2" does not match.
  if (std::char_traits<WCHAR>::compare(name, u"Text style", 11) == 0) {
    KyrStringW style;
    GetTextStyle(style);
    value.SetString(style);
    return S_OK;
  }
  if (Is(name, u"Origin point size"))
    value.SetDouble(GetOriginPointSize());
  else if (Is(name, u"Text height"))
    value.SetDouble(GetTextHeight());
  else if (Is(name, u"Text oblique"))
    value.SetDouble(GetTextOblique());
  else if (Is(name, u"Text color"))
    value.SetInt(GetTextColor());
  else if (Is(name, u"Baloon orientation"))
    value.SetString(GetBalloonOrientation() == 1 ? g_strVertical : g_strHorizontal);
  else if (Is(name, u"Items orientation")) {
    const int position = GetTextPosition();
    // Values other than 1 and 2 read as automatic, which is also what a missing parameter gives
    // through the fallback 0. The number order below works the same way.
    value.SetString(position == 1 ? g_strBottomRight : position == 2 ? g_strTopLeft : g_strAuto);
  } else if (Is(name, u"Number orientation")) {
    const int order = GetNumberOrder();
    value.SetString(order == 1 ? g_strAscending : order == 2 ? g_strDescending : g_strAuto);
  } else if (Is(name, u"MinVisItemsCountForSplit"))
    value.SetInt(GetMinItemsForSplit());
  else if (IsPositionName(name)) {
    int n = 0;
    if (!PositionNumber(name, n))
      return E_NOTIMPL;
    // The first item with this record id answers; without one the property counts as unknown.
    for (const SpcLeaderItem& item : m_items)
      if (item.m_nRecordId == n) {
        // An item without text is shown as "x", so an empty value is not returned for an item that
        // exists.
        value.SetString(item.m_strText.IsEmpty() ? KyrStringW(u"x") : item.m_strText);
        return S_OK;
      }
    return E_NOTIMPL;
  } else {
    return E_NOTIMPL;
  }
  return S_OK;
}

// The reverse of GetProperty: choices arrive as the texts loaded from the resources and are stored
// as numbers. A text that matches none of them gives E_INVALIDARG and leaves the parameter as it
// was.
HRESULT CKySpcLeader::SetProperty(const WCHAR* name, const KYRVariant& value) {
  if (!name)
    return E_POINTER;
  if (std::char_traits<WCHAR>::compare(name, u"Text style", 11) == 0) {
    if (value.GetType() != KYRVT_STRING)
      return E_NOTIMPL;
    SetTextStyle(value.ToString());
    return S_OK;
  }
  if (Is(name, u"Origin point size"))
    SetOriginPointSize(value.GetDouble());
  else if (Is(name, u"Text height"))
    SetTextHeight(value.GetDouble());
  else if (Is(name, u"Text oblique"))
    SetTextOblique(value.GetDouble());
  else if (Is(name, u"Text color"))
    SetTextColor(value.GetInt());
  else if (Is(name, u"Baloon orientation")) {
    const KyrStringW text = value.ToString();
    if (text == g_strHorizontal)
      SetBalloonOrientation(0);
    else if (text == g_strVertical)
      SetBalloonOrientation(1);
    else
      return E_INVALIDARG;
  } else if (Is(name, u"Items orientation")) {
    const KyrStringW text = value.ToString();
    // The numbers must agree with those GetProperty reads: 0 automatic, 1 bottom right, 2 top
    // left.
    if (text == g_strAuto)
      SetTextPosition(0);
    else if (text == g_strBottomRight)
      SetTextPosition(1);
    else if (text == g_strTopLeft)
      SetTextPosition(2);
    else
      return E_INVALIDARG;
  } else if (Is(name, u"Number orientation")) {
    const KyrStringW text = value.ToString();
    if (text == g_strAuto)
      SetNumberOrder(0);
    else if (text == g_strAscending)
      SetNumberOrder(1);
    else if (text == g_strDescending)
      SetNumberOrder(2);
    else
      return E_INVALIDARG;
  } else if (Is(name, u"MinVisItemsCountForSplit"))
    SetMinItemsForSplit(value.GetInt());
  else if (IsPositionName(name))
    return SetPositionProperty(name, value);
  else
    return E_NOTIMPL;
  return S_OK;
}

HRESULT CKySpcLeader::getPropertyInfo(const WCHAR* name, kyrPropertyInfo* info) {
  if (!name || !info)
    return E_POINTER;
  struct Entry {
    const WCHAR* name;
    UINT caption;
    int type;
  };
  // The caption id also serves as the key by which the choices are picked further down, so it has
  // to stay unique for the three entries that have choices.
  static constexpr Entry kEntries[] = {
      {u"Origin point size", IDS_LEADER_ORIGIN_POINT_SIZE, 2},
      {u"Text height", IDS_LEADER_TEXT_HEIGHT, 43},
      {u"Text oblique", IDS_LEADER_TEXT_OBLIQUE, 2},
      {u"Text color", IDS_LEADER_TEXT_COLOR, 5},
      {u"Baloon orientation", IDS_MULTI_BALLOON_ORIENTATION, 22},
      {u"Items orientation", IDS_TEXT_POSITION, 22},
      {u"Number orientation", IDS_SORT_ORDER, 22},
      {u"MinVisItemsCountForSplit", IDS_LEADER_MIN_SPLIT, 1},
  };
  if (std::char_traits<WCHAR>::compare(name, u"Text style", 11) == 0) {
    info->m_strCaption = LoadText(IDS_LEADER_TEXT_STYLE);
    info->m_nType = 8;
    return S_OK;
  }
  for (const Entry& entry : kEntries)
    if (Is(name, entry.name)) {
      info->m_strCaption = LoadText(entry.caption);
      info->m_nType = entry.type;
      // Emptied for every entry, so that an info object used for several properties does not carry
      // over choices from the one before.
      info->m_choices.RemoveAll();
      if (entry.caption == IDS_MULTI_BALLOON_ORIENTATION) {
        // The choices have to be the same texts that SetProperty compares with, or a picked one
        // would be refused.
        info->m_choices.Add(g_strHorizontal);
        info->m_choices.Add(g_strVertical);
      } else if (entry.caption == IDS_TEXT_POSITION) {
        info->m_choices.Add(g_strAuto);
        info->m_choices.Add(g_strBottomRight);
        info->m_choices.Add(g_strTopLeft);
      } else if (entry.caption == IDS_SORT_ORDER) {
        info->m_choices.Add(g_strAuto);
        info->m_choices.Add(g_strAscending);
        info->m_choices.Add(g_strDescending);
      }
      return S_OK;
    }
  if (IsPositionName(name)) {
    int n = 0;
    if (!PositionNumber(name, n))
      return E_FAIL;
    // Found by record id but captioned by place: with items of records 12 and 40, the name
    // "KyPropLeaderPos40" gets a caption with the number 2, while m_nData keeps 40.
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_items[i].m_nRecordId == n) {
        info->m_strCaption.Format(LoadText(IDS_LEADER_POSITION_N), static_cast<int>(i + 1));
        info->m_nType = 3;
        info->m_nData = n;
        return S_OK;
      }
    // A well-formed number without an item still answers S_OK, with the info left as the caller
    // passed it.
    return S_OK;
  }
  // The flag is added to those already set, and the caption and type stay untouched.
  info->m_dwFlags |= kyrPropertyInfo::kUnknown;
  return E_NOTIMPL;
}
