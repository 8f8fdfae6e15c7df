/*
 * Stateless helpers that classify parts by their text values, transform placements, query tool-bar
 * buttons and edit named parameters. The text tests rest on two local comparers, one exact and one
 * that ignores ASCII case. Lookups that find nothing answer false or 0.
 */
#include "RouteCmd/RouteUtils.h"

#include <commctrl.h>

#include <cmath>
#include <cstring>

namespace {

// The loop stops at the first difference or at the end of a, so the last compare is true only when
// both texts end together: "Tube" against "Tubes" stops at the terminator and 's', giving false.
bool Same(const WCHAR* a, const char16_t* b) {
  if (!a)
    return false;
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Folds A to Z only, independent of locale; other characters must match exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameIgnoringCase(const WCHAR* a, const char16_t* b) {
  if (!a)
    return false;
  while (*a && FoldAscii(*a) == FoldAscii(*b)) {
    ++a;
    ++b;
  }
  return FoldAscii(*a) == FoldAscii(*b);
}

} // namespace

bool IsStraightTubeKind(const WCHAR* type, const WCHAR* kind, const WCHAR* subKind) {
  if (Same(kind, u"Tube") && Same(subKind, u"Round"))
    return true;
  if (Same(kind, u"stNipple") && Same(subKind, u"Tube"))
    return true;
  return Same(kind, u"Pipe") && (Same(type, u"PipeWithExternalCone") || Same(type, u"PipeWithInternalCone"));
}

bool IsFlatFlange(const EntityParamArray& params) {
  EntityParam value;
  return params.Lookup(u"strTheType", value) && SameIgnoringCase(value.m_strText, u"vaFlatFlange");
}

bool IsEmptyText(const KyrStringW& text) { return text.GetLength() == 0; }

bool IsNewRoute(const RouteHeader& header) {
  static const BYTE kZero[sizeof(SYSTEMTIME)] = {};
  return std::memcmp(&header.m_timeCreated, kZero, sizeof(SYSTEMTIME)) == 0;
}

bool AcceptIdLists(const IdList& /*first*/, const IdList& /*second*/) { return true; }

void TransformPlacement(const KyGeMatrix3d& matrix, KyGePoint3d& point, KyGeVector3d& first, KyGeVector3d& second,
                        KyrArray<KyGePoint3d, const KyGePoint3d&>& points,
                        KyrArray<KyGeVector3d, const KyGeVector3d&>& vectors) {
  point.transformBy(matrix);
  first.transformBy(matrix);
  second.transformBy(matrix);
  // Elements are changed inside the caller's arrays, so a second call applies the matrix again.
  for (int i = 0; i < points.GetSize(); ++i)
    points.GetData()[i].transformBy(matrix);
  for (int i = 0; i < vectors.GetSize(); ++i)
    vectors.GetData()[i].transformBy(matrix);
}

BYTE GetToolbarButtonInfo(HWND toolbar, int commandId) {
  TBBUTTONINFOW info{};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_STATE;
  // Success returns the button's index, which may be 0, so only a negative answer means failure.
  if (SendMessageW(toolbar, TB_GETBUTTONINFOW, static_cast<WPARAM>(commandId), reinterpret_cast<LPARAM>(&info)) < 0)
    return 0;
  return info.fsState;
}

bool IsToolbarButtonEnabled(HWND toolbar, int commandId) {
  // -1 answers a button the tool bar does not have; its bits say nothing.
  const LRESULT state = SendMessageW(toolbar, TB_GETSTATE, static_cast<WPARAM>(commandId), 0);
  // Since -1 has every bit set, the mask alone would report a missing button as enabled.
  return state != -1 && (state & TBSTATE_ENABLED) != 0;
}

// The factor is about 2.236, so a joint value of 10 gives about 22.36.
double GetJointLengthFactor(const TubeJointRecord& joint) { return std::sqrt(5.0) * joint.m_dValues[6]; }

void SetEntityParamName(EntityParam& param, const WCHAR* name) { param.SetName(name); }

bool SetEntityParamTextByName(EntityParamArray& params, const WCHAR* name, const WCHAR* text) {
  int index = -1;
  if (!params.FindIndex(name, index))
    return false;
  // Writing through the index changes the stored element itself, whereas Lookup fills a separate
  // value.
  params.GetData()[index].SetText(text);
  return true;
}
