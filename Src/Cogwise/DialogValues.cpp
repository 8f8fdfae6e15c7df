/*
 * Turns dialog texts into numbers or script arguments and back, the argument's type deciding which
 * of its fields is used.
 */
#include "DialogValues.h"

#include <KyrGeometry.h>

KyrStringW FormatNumberG(double x) {
  KyrStringW text;
  text.Format(u"%g", x);
  return text;
}

// Null reads as an empty text.
double ParseReal(const WCHAR* text) { return KyrStringW(text ? text : u"").ToDoubleAnySeparator(u".,"); }

int ParseInteger(const WCHAR* text) { return KyrStringW(text ? text : u"").ToInt(); }

void StringToParserValue(const WCHAR* text, EntityParam& value) {
  // The type already stored in value picks the conversion, so the caller has to set it beforehand.
  switch (value.m_nType) {
  case KYRPARAM_NUMBER: value.m_dValue = ParseReal(text); break;
  case KYRPARAM_TEXT: value.m_strText = text ? text : u""; break;
  default: value.SetDouble(KYRPARAM_UNSET); break;
  }
}

KyrStringW ParserValueToString(const EntityParam& value) {
  switch (value.m_nType) {
  case KYRPARAM_NUMBER: return FormatNumberG(value.m_dValue);
  case KYRPARAM_TEXT: return value.m_strText;
  default: return KyrStringW();
  }
}
