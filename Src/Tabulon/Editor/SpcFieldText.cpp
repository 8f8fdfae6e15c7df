/*
 * Converts record fields to the texts shown in the editors and back. Both directions choose by
 * field id first, since partitions, positions and performances are stored as numbers but shown as
 * names, blanks or padded digits, and other fields go by value type. The special number fields
 * read leniently through LeadingInteger, whereas the general path refuses a text that does not
 * convert before anything is written.
 */
#include "Editor/SpcFieldText.h"

#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/Specification.h"
#include "Specification/SpcStyleBlocks.h"
#include "resource.h"

#include <charconv>
#include <climits>

namespace {

CString BasePerformanceText() {
  CString text;
  return LoadResString(text, gTabulonModule, static_cast<int>(IDS_BASE_PERFORMANCE));
}

// "%i" of the value, without the formatter: the picker writes one for each of thousands of rows.
void IntegerText(LONG value, CString& text) {
  // Sixteen characters are enough: the longest value, -2147483648, takes 11, and the wide copy
  // adds a terminator.
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof(digits), static_cast<int>(value));
  WCHAR wide[16];
  int length = 0;
  for (const char* c = digits; c != end.ptr; ++c)
    wide[length++] = static_cast<WCHAR>(*c);
  wide[length] = 0;
  text = wide;
}

// "%i" with a leading "0" when that is one character.
CString TwoDigits(LONG value) {
  CString text;
  IntegerText(value, text);
  if (text.GetLength() == 1)
    text.Insert(0, u'0');
  return text;
}

// Answers -1 without a style, which RecordFieldToText takes as no rounding.
int MassDigits(CSpecification* specification) {
  ISpecificationStyle* style = specification->GetStyle();
  if (!style)
    return -1;
  SpcExportSettings settings;
  style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  style->release();
  return settings.nMassDigits;
}

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// The leading integer of the text (blanks and one sign first), saturated to the int range; 0 when
// no digit follows.
LONG LeadingInteger(const WCHAR* text) {
  while (*text == u' ' || *text == u'\t')
    ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+')
    negative = *text++ == u'-';
  long long value = 0;
  // Clamping at each digit keeps the next multiplication within long long, however long the text.
  // The limit is one above INT_MAX so that -2147483648 can still be reached; a positive value is
  // brought down at the end, so "9999999999" gives 2147483647.
  for (; IsDigit(*text); ++text) {
    value = value * 10 + (*text - u'0');
    if (value > static_cast<long long>(INT_MAX) + 1)
      value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative)
    value = -value;
  if (value > INT_MAX)
    value = INT_MAX;
  return static_cast<LONG>(value);
}

int SetValue(CRecord* record, int fieldId, const KYRVariant& value) { return record->SetValue(fieldId, value); }

} // namespace

CString WithoutHashes(const CString& text) {
  CString plain = text;
  plain.Remove(u'#');
  return plain;
}

int FindPartitionIdByName(CSpecification* specification, const WCHAR* name) {
  if (!specification)
    return -1;
  // A null name is looked up as an empty one.
  return specification->FindPartitionByName(name ? name : u"");
}

bool RecordFieldToText(CSpecification* specification, CRecord* record, int fieldId, CString& text) {
  if (!specification || !record)
    return false;
  // The stored value is read in place: the picker converts three fields of thousands of records.
  static const KYRVariant kEmpty;
  const KYRVariant* stored = record->FindValue(fieldId);
  // A missing additional partition goes on as an empty value and ends up as the base performance
  // text; another missing field fails and leaves the text alone.
  if (!stored && fieldId != SPC_FIELD_ADDITIONAL_PARTITION)
    return false;
  const KYRVariant& value = stored ? *stored : kEmpty;
  switch (fieldId) {
  case SPC_FIELD_PARTITION: {
    const WCHAR* name = specification->GetPartitionName(value.GetInt());
    text = name ? name : u"";
    return true;
  }
  case SPC_FIELD_POSITION:
    // Zero and the "none" of -1 leave the caller's text: every caller starts from an empty one.
    if (value.GetInt() > 0)
      IntegerText(value.GetInt(), text);
    return true;
  case SPC_FIELD_MASS:
    // A mass stored with another type skips the rounding and is written by the general conversion
    // below.
    if (value.GetType() == KYRVT_DOUBLE) {
      double mass = value.GetDouble();
      const int digits = MassDigits(specification);
      if (digits >= 0)
        mass = CSpecification::RoundToDigits(mass, digits);
      text.Format(u"%.14g", mass);
      return true;
    }
    break;
  case SPC_FIELD_PERFORMANCE:
    // -1 stands for the base performance, while 0 is an ordinary number here: 0 gives "00" and 5
    // gives "05".
    text = value.GetInt() == -1 ? BasePerformanceText() : TwoDigits(value.GetInt());
    return true;
  case SPC_FIELD_FILE: text = static_cast<const WCHAR*>(value.ToString()); return true;
  case SPC_FIELD_ADDITIONAL_PARTITION:
    // Here, unlike for the performance, 0 also shows the base text, as does a value that is not a
    // whole number.
    text = value.GetType() == KYRVT_INT && value.GetInt() > 0 ? TwoDigits(value.GetInt()) : BasePerformanceText();
    return true;
  default: break;
  }
  if (value.GetType() == KYRVT_DOUBLE)
    text.Format(u"%.11g", value.GetDouble());
  else
    text = static_cast<const WCHAR*>(value.ToString());
  return true;
}

int RecordFieldFromText(CSpecification* specification, CRecord* record, int fieldId, const CString& text) {
  if (!specification || !record)
    return 0;
  switch (fieldId) {
  case SPC_FIELD_PARTITION:
    // An unknown partition name is not refused: the lookup's -1 is what gets written.
    return SetValue(record, fieldId, KYRVariant(static_cast<LONG>(FindPartitionIdByName(specification, text))));
  case SPC_FIELD_POSITION: {
    // Reads as far as the digits go: "12a" stores 12, while "abc" and "-4" store 0, which is shown
    // as no position.
    const LONG position = LeadingInteger(text);
    return SetValue(record, fieldId, KYRVariant(position < 0 ? LONG{0} : position));
  }
  case SPC_FIELD_PERFORMANCE: {
    const WCHAR* at = text.GetString();
    while (*at == u' ' || *at == u'\t')
      ++at;
    // A text that does not begin with a digit after its blanks, such as the base performance text
    // or "-3", stores -1; "07" stores 7.
    LONG performance = IsDigit(*at) ? LeadingInteger(at) : -1;
    return SetValue(record, fieldId, KYRVariant(performance < 0 ? LONG{-1} : performance));
  }
  case SPC_FIELD_ADDITIONAL_PARTITION: {
    // The counterpart of the display: the exact base text is turned back into 0 before any number
    // is looked for.
    if (text.Compare(BasePerformanceText()) == 0)
      return SetValue(record, fieldId, KYRVariant(LONG{0}));
    const LONG partition = LeadingInteger(text);
    return SetValue(record, fieldId, KYRVariant(partition < 0 ? LONG{0} : partition));
  }
  default: break;
  }
  int type = KYRVT_STRING;
  if (!specification->GetFieldType(fieldId, &type))
    type = KYRVT_STRING;
  // An empty text would not convert to a number, so clearing a numeric cell is handled here by
  // writing an empty value.
  if ((type == KYRVT_INT || type == KYRVT_DOUBLE) && text.IsEmpty()) {
    SetValue(record, fieldId, KYRVariant());
    return 1;
  }
  CString typed = text;
  if (type == KYRVT_DOUBLE)
    typed.Replace(u',', u'.');
  KYRVariant value;
  // Returning before SetValue keeps the old value when the text does not convert.
  if (!value.FromString(type, typed))
    return 0;
  return SetValue(record, fieldId, value);
}
