#include "Editor/SpcItemFill.h"

#include "Editor/SpcFieldText.h"
#include "Specification/SpcFields.h"
#include "Specification/Specification.h"
#include "Specification/SpcRecord.h"

namespace {

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// Blanks, an optional sign and at least one digit (within the int range), then blanks: the only
// texts an integer field
// takes from outside. The editor's own reading turns anything into a number, which for a PDM
// attribute would put a made-up Position or Performance into the record.
bool IsIntegerText(const WCHAR* text) {
  while (*text == u' ' || *text == u'\t')
    ++text;
  if (*text == u'-' || *text == u'+')
    ++text;
  if (!IsDigit(*text))
    return false;
  long long value = 0;
  for (; IsDigit(*text); ++text) {
    value = value * 10 + (*text - u'0');
    if (value > 2147483647LL)
      return false; // no integer field holds it
  }
  while (*text == u' ' || *text == u'\t')
    ++text;
  return *text == 0;
}

// Whether the outside text reads as a value of the field; the other fields are checked by
// RecordFieldFromText itself.
bool ReadsAsValue(CSpecification* specification, int fieldId, const WCHAR* text) {
  switch (fieldId) {
  case SPC_FIELD_PARTITION: return specification->FindPartitionByName(text) >= 0;
  case SPC_FIELD_POSITION:
  case SPC_FIELD_PERFORMANCE:
  case SPC_FIELD_ADDITIONAL_PARTITION: return IsIntegerText(text);
  default: return true;
  }
}

void LogUnreadValue(const KyrStringW& value, const KyrStringW& field) {
  if (!gpKyContext)
    return;
  KyrStringW line(u"Warning! PDM attribute value \"");
  line += value;
  line += u"\" does not fit field \"";
  line += field;
  line += u"\"; the field is left as it was.";
  gpKyContext->logMessage(line);
}

} // namespace

bool FillRecordFromFbvItem(CSpecification* specification, CRecord* record, IFbvItem* item) {
  if (!specification || !record || !item)
    return false;
  const int count = item->getAttributeCount();
  for (int i = 0; i < count; ++i) {
    KyrStringW value;
    KyrStringW field;
    if (FAILED(item->getAttribute(i, &value, &field)))
      continue;
    const int fieldId = specification->FindFieldByName(field);
    if (fieldId < 0)
      continue;
    if (!ReadsAsValue(specification, fieldId, value) ||
        !RecordFieldFromText(specification, record, fieldId, CString(static_cast<const WCHAR*>(value))))
      LogUnreadValue(value, field);
  }
  KyrStringW name;
  KyrStringW designation;
  item->getName(&name);
  item->getDesignation(&designation);
  RecordFieldFromText(specification, record, SPC_FIELD_NAME, CString(static_cast<const WCHAR*>(name)));
  RecordFieldFromText(specification, record, SPC_FIELD_MARK, CString(static_cast<const WCHAR*>(designation)));
  return true;
}

bool FillRecordFromMaterialName(CSpecification* specification, CRecord* record, const WCHAR* name) {
  if (!specification || !record || !name)
    return false;
  RecordFieldFromText(specification, record, SPC_FIELD_NAME, CString(name));
  return true;
}
