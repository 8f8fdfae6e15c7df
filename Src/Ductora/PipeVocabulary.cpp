/*
 * Turns the texts and numbers of pipe objects into answers the pipe commands can branch on, and
 * values back into text for messages. The fitting and connection classifiers all go through one
 * exact-match helper, so they differ just in their word lists. The pipe kind is read from the
 * parameter array, by presence for route references and by text otherwise. Point texts are built
 * on the number formatter after rounding. Nothing here keeps state between calls.
 */
#include "PipeVocabulary.h"

#include <KYRTypes.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "DuctoraModule.h"

namespace {

bool IsOneOf(const WCHAR* text, std::initializer_list<const WCHAR*> list) {
  if (!text)
    return false;
  for (const WCHAR* entry : list)
    if (lstrcmpW(text, entry) == 0)
      return true;
  return false;
}

// Tells presence alone: the index found is dropped and the parameter's value is not read.
bool Has(const EntityParamArray& params, const WCHAR* name) {
  int index;
  return params.FindIndex(name, index);
}

} // namespace

bool GetPipeKind(const EntityParamArray& params, int& kind) {
  if (Has(params, kPrmReferencePipe) && Has(params, kPrmRefPipeName) && Has(params, kPrmRefPipeType) &&
      Has(params, kPrmRefPipeSubType)) {
    kind = PIPEKIND_ROUTE_REFERENCE;
    return true;
  }
  // Set before the lookup, so a missing type and an unlisted one both leave the unknown kind
  // behind with false.
  kind = PIPEKIND_UNKNOWN;
  EntityParam type;
  if (!params.Lookup(kPrmTheType, type))
    return false;
  if (lstrcmpW(type.m_strText, kTypePipeWithExternalCone) == 0)
    kind = PIPEKIND_EXTERNAL_CONE;
  else if (lstrcmpW(type.m_strText, kTypePipeWithInternalCone) == 0)
    kind = PIPEKIND_INTERNAL_CONE;
  else if (lstrcmpW(type.m_strText, kTypePipeVOSS) == 0)
    kind = PIPEKIND_VOSS;
  return kind != PIPEKIND_UNKNOWN;
}

bool IsExternalConeFitting(const WCHAR* type) {
  return IsOneOf(type, {u"1ExtCone", u"2ExtCone", u"3ExtCone", u"4ExtCone", u"1ExtCone1HoleCone",
                        u"1ExtCone1HoleCylinder", u"2ExtCone1HoleCone", u"2ExtCone1HoleCylinder", u"2ExtCone45"});
}

// These words also stand in the IsExternalConeFitting list, which adds the hole variants; a new
// plain type belongs in both.
bool IsPlainExternalCone(const WCHAR* type) {
  return IsOneOf(type, {u"1ExtCone", u"2ExtCone", u"3ExtCone", u"4ExtCone", u"2ExtCone45"});
}

bool IsInternalConeFitting(const WCHAR* type) {
  return IsOneOf(type, {u"1IntCone", u"2IntCone", u"3IntCone", u"4IntCone", u"1IntCone1HoleCone",
                        u"1IntCone1HoleCylinder", u"2IntCone1HoleCone", u"2IntCone1HoleCylinder"});
}

bool IsPlainInternalCone(const WCHAR* type) {
  return IsOneOf(type, {u"1IntCone", u"2IntCone", u"3IntCone", u"4IntCone"});
}

bool IsAngleFitting(const WCHAR* type) { return IsOneOf(type, {u"1Angle", u"2Angle", u"3Angle", u"4Angle"}); }

bool IsPipeConnectionKind(const WCHAR* kind) {
  return IsOneOf(kind, {u"Hole2Pipe", u"Pipe2Pipe", u"Part2Pipe", u"MaleThread2Pipe", u"Pipe2Unknown",
                        u"FemalePart2Pipe", u"Universal2Universal", u"Hole2Universal"});
}

bool IsNippleOrChokeKit(const WCHAR* type, const WCHAR* subType) {
  // The sub-type is judged by its own type's list: "Choke" with "Nipple IntCone FullSphere" is
  // false.
  if (IsOneOf(type, {u"Nipple"}))
    return IsOneOf(subType, {u"Nipple IntCone FullSphere", u"Nipple IntCone HalfSphere"});
  if (IsOneOf(type, {u"Choke"}))
    return IsOneOf(subType, {u"1IntCone"});
  return false;
}

void LoadResString(KyrStringW& text, UINT id) {
  // A missing text leaves the string empty.
  text.LoadString(ModuleInstance, id);
}

bool IsEmptyWorkID(const kyrWorkID& id) { return std::memcmp(&id.id, &gNullWorkId.id, sizeof(id.id)) == 0; }

KyrStringW ShortestNumberText(double value) {
  char digits[32] = {};
  // The longest shortest-form double takes 24 characters, so 32 suffice; the size less one keeps
  // room for the terminator written at end.ptr.
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits - 1, value);
  *end.ptr = 0;
  KyrStringW text;
  // to_chars writes plain ASCII whatever the locale, so widening each character by a cast is
  // exact.
  for (const char* c = digits; *c; ++c)
    text += static_cast<WCHAR>(*c);
  return text;
}

KyrStringW PointText(const KyGePoint3d& point) {
  // Computed coordinates carry the doubles' noise below the tolerance: 1e-4 is what the user
  // tells apart.
  const auto coordinate = [](double v) {
    // For example, 12.345678 becomes 123456.78, rounds to 123457 and gives 12.3457.
    const double rounded = std::round(v * 1e4) / 1e4;
    // Scaling a huge finite value by 1e4 can overflow to infinity; the unrounded value is shown
    // then.
    double shown = std::isfinite(rounded) ? rounded : v;
    // -0.00003 rounds to negative zero, which compares equal to 0.0 and is replaced by the
    // positive one.
    if (shown == 0.0)
      shown = 0.0; // no "-0"
    return ShortestNumberText(shown);
  };
  KyrStringW text = coordinate(point.x);
  text += u", ";
  text += coordinate(point.y);
  text += u", ";
  text += coordinate(point.z);
  return text;
}
