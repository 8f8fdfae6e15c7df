// The standard field and partition tables.

#include "Specification/SpcFields.h"

#include "resource.h"

#include <KYRVariant.h>
#include <afx.h>

// Describes the built-in specification fields and partitions in constant tables, and turns ids
// into rows, key names and captions. A key name comes from a short fixed list first and from the
// field table after that. Captions are read from string resources by id and lose a leading dot on
// the way out.
const StandardField StandardFieldTable[kStandardFieldCount] = {
    {SPC_FIELD_PARTITION, u"Partition", IDS_FIELD_PARTITION, KYRVT_INT, 2, 0, 1, 85, 85},
    {SPC_FIELD_FORMAT, u"Format", IDS_FIELD_FORMAT, KYRVT_STRING, 0, 1, 0, 30, 30},
    {SPC_FIELD_ZONE, u"Zone", IDS_FIELD_ZONE, KYRVT_STRING, 1, 1, 1, 30, 30},
    {SPC_FIELD_POSITION, u"Position", IDS_FIELD_POSITION, KYRVT_INT, 0, 1, 0, 30, 30},
    {SPC_FIELD_MARK, u"Mark", IDS_FIELD_MARK, KYRVT_STRING, 0, 1, 1, 160, 160},
    {SPC_FIELD_NAME, u"Name", IDS_FIELD_NAME, KYRVT_STRING, 4, 1, 1, 240, 240},
    {SPC_FIELD_COUNT, u"Count", IDS_FIELD_COUNT, KYRVT_DOUBLE, 0, 1, 1, 50, 50},
    {SPC_FIELD_NOTE, u"Note", IDS_FIELD_NOTE, KYRVT_STRING, 0, 1, 1, 60, 60},
    {SPC_FIELD_PERFORMANCE, u"Performance", IDS_FIELD_PERFORMANCE, KYRVT_INT, 2, 0, 1, 100, 100},
    {SPC_FIELD_MASS, u"Mass", IDS_FIELD_MASS, KYRVT_DOUBLE, 0, 1, 1, 90, 90},
    {SPC_FIELD_PURCHASE, u"Purchase", IDS_FIELD_PURCHASE, KYRVT_BOOL, 0, 0, 1, 25, 25},
    {SPC_FIELD_MATERIAL, u"Material", IDS_FIELD_MATERIAL, KYRVT_STRING, 0, 0, 1, 150, 150},
    {SPC_FIELD_FILE, u"File", IDS_FIELD_FILE, KYRVT_BYTE_ARRAY, 1, 0, 1, 150, 150},
    {SPC_FIELD_SHOW_COUNT, u"ShowCount", IDS_FIELD_SHOWCOUNT, KYRVT_BOOL, 0, 0, 1, 25, 25},
    {SPC_FIELD_ADDITIONAL_PARTITION, u"AdditionalPartition", IDS_FIELD_ADDITIONAL_PARTITION, KYRVT_INT, 2, 0, 1, 100,
     100},
    {SPC_FIELD_COMPREF, u"CompRef", IDS_FIELD_COMPREF, KYRVT_STRING, 2, 0, 1, 60, 60},
};

// In this table each row's index equals its id, 0 to 7; only the first and last rows have flag 0.
const StandardPartition StandardPartitionTable[kStandardPartitionCount] = {
    {0, IDS_PARTITION_DOCUMENTATION, 0}, {1, IDS_PARTITION_COMPLEXES, 1},      {2, IDS_PARTITION_ASSEMBLY, 1},
    {3, IDS_PARTITION_PARTS, 1},         {4, IDS_PARTITION_STANDARD_PARTS, 1}, {5, IDS_PARTITION_OTHERS, 1},
    {6, IDS_PARTITION_MATERIALS, 1},     {7, IDS_PARTITION_PART_SETS, 0},
};

const StandardField* FindStandardField(int id) {
  // The search compares ids because a row's index is not its id: index 8 holds Performance, whose
  // id is 11.
  for (const StandardField& row : StandardFieldTable)
    if (row.id == id)
      return &row;
  return nullptr;
}

KyrStringW* StripCaptionDot(KyrStringW* out, const WCHAR* caption) {
  if (!out)
    return out;
  // Only one dot is dropped, so "..A" becomes ".A".
  if (caption && caption[0] == u'.')
    ++caption;
  *out = caption;
  return out;
}

KyrStringW* LoadCaption(KyrStringW* out, UINT captionId) {
  if (!out)
    return out;
  CString text;
  // AfxGetResourceHandle follows the current MFC module state, so a call coming in from the host
  // needs this module's state set, or the id is looked up in another module's strings.
  if (!text.LoadString(AfxGetResourceHandle(), captionId))
    text.Empty();
  return StripCaptionDot(out, text);
}

KyrStringW GetFieldKeyName(int id) {
  // These five ids have no row in the table, so without their cases they would give an empty name.
  switch (id) {
  case SPC_FIELD_GOST: return KyrStringW(u"KYRGost");
  case SPC_FIELD_KOD: return KyrStringW(u"KYRKod");
  case SPC_FIELD_PARAM: return KyrStringW(u"KYRParam");
  case SPC_FIELD_SORT_ORDER: return KyrStringW(u"SortOrder");
  case SPC_FIELD_FBVID: return KyrStringW(u"FBVID");
  default: break;
  }
  // For example, 5 gives "Name", while 17 or a user field such as 1000 has no row and gives empty
  // text.
  const StandardField* row = FindStandardField(id);
  return row ? KyrStringW(row->keyName) : KyrStringW();
}
