// The values a specification keeps besides its records: title-block properties, named byte blobs,
// and the links from outside sources and from drawing objects to records.
//
// Both kyhost and the specification plug-in fill and copy these records, so their members are
// defined here, inline, over the core array, map and variant only: a body kept in the plug-in
// would leave the host unable to link them.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KYRVariant.h>
#include <KyrMap.h>
#include <KyrString.h>
#include <kyrtempl.h>

// One title-block property. Two properties are the same property when their keys are equal
// (exact, case-sensitive).
struct SpcProperty {
  KyrStringW strKey; // the property's name, e.g. "Version" or a title-block field name
  KyrStringW strCaption;
  KyrStringW strDisplayCaption;
  KyrStringW strValue;
};

// A named byte blob; the bytes (from the tracked allocator, KyrMemNew) belong to the map that holds
// the blob.
struct SpcNamedBlob {
  BYTE* pBytes;
  int nSize;
};

// One outside source linked to a record: the source's identity, the record it delivers to, and the
// source's own field values (ids and values in the same order).
struct SourceLink {
  DECLARE_KYRMEM_OPERATORS()

  KYRVariant key;
  int nRecordId = -1;
  KyrArray<int> fieldIds;
  KyrArray<KYRVariant> values;

  // The value stored for the field id; 0 when the id is missing, the value list is shorter or the
  // value is empty.
  int GetValue(int fieldId, KYRVariant& out) const {
    for (int i = 0; i < fieldIds.GetSize(); ++i) {
      if (fieldIds[i] != fieldId)
        continue;
      if (i >= values.GetSize() || values[i].IsEmpty())
        return 0;
      out = values[i];
      return 1;
    }
    return 0;
  }
  // Sets the value of a field: a listed field's value is replaced (the value list grown to its
  // index when shorter); an unlisted one is appended with its value while both lists are of one
  // length. 0, nothing added, when they are not; 1 otherwise.
  int SetValue(int fieldId, const KYRVariant& value) {
    for (int i = 0; i < fieldIds.GetSize(); ++i) {
      if (fieldIds[i] != fieldId)
        continue;
      values.SetAtGrow(i, value);
      return 1;
    }
    if (fieldIds.GetSize() != values.GetSize())
      return 0;
    fieldIds.Add(fieldId);
    values.Add(value);
    return 1;
  }
};
// The field list a record is filled into from a drawing object.
using RecordFieldList = SourceLink;

// One record shown by a drawing object.
struct ObjectLinkItem {
  int nShownPosition = 0; // the record's Position as last shown
  int nRecordId = 0;
  KYRVariant sourceKey; // names a source link whose record id, when not -1, wins
  KyrStringW strPositionText;
  KyrStringW strText2;
  int bShown = 0; // cleared for duplicates
  int nValue = 0;
  int nCount = 0; // what the object adds to the record's Count
};

// A drawing object linked to records. Copies are deep.
struct ObjectLink {
  DECLARE_KYRMEM_OPERATORS()

  KYRVariant key; // the drawing object's id
  KyrStringW strText;
  KyrMap<int, KyrStringW> zoneTexts; // item index -> zone text
  KyrArray<ObjectLinkItem> items;
  int nSheet = 0; // 0 or less: none

  ObjectLink() : zoneTexts(10) {}
  ObjectLink(const ObjectLink& other) : zoneTexts(10) { *this = other; }
  ObjectLink& operator=(const ObjectLink& other) {
    if (this == &other)
      return *this;
    key = other.key;
    strText = other.strText;
    zoneTexts.RemoveAll();
    KYRPOSITION pos = other.zoneTexts.GetStartPosition();
    while (pos) {
      const int* index;
      KyrStringW* text;
      other.zoneTexts.GetNextAssoc(pos, index, text);
      zoneTexts[*index] = *text;
    }
    items.Copy(other.items);
    nSheet = other.nSheet;
    return *this;
  }
};
