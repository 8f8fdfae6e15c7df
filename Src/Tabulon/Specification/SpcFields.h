// Field ids with a fixed meaning, the standard field table and the standard partitions.
//
// A style copies the standard rows into its own field and partition lists when it is built for a
// document type; a record keeps any field id, whether a style knows it or not.
#pragma once

#include <windows.h>

#include <KyrString.h>

// Field ids with a fixed meaning.
constexpr int SPC_FIELD_PARTITION = 0;
constexpr int SPC_FIELD_FORMAT = 1;
constexpr int SPC_FIELD_ZONE = 2;
constexpr int SPC_FIELD_POSITION = 3;
constexpr int SPC_FIELD_MARK = 4;
constexpr int SPC_FIELD_NAME = 5;
constexpr int SPC_FIELD_COUNT = 6;
constexpr int SPC_FIELD_NOTE = 7;
constexpr int SPC_FIELD_MASS = 8;
constexpr int SPC_FIELD_PURCHASE = 9;
constexpr int SPC_FIELD_MATERIAL = 10;
constexpr int SPC_FIELD_PERFORMANCE = 11;
constexpr int SPC_FIELD_FILE = 12;
constexpr int SPC_FIELD_GOST = 14;
constexpr int SPC_FIELD_KOD = 15;
constexpr int SPC_FIELD_PARAM = 16;
constexpr int SPC_FIELD_FILE_TIME = 17; // two integers kept with a linked file
constexpr int SPC_FIELD_SORT_ORDER = 18;
constexpr int SPC_FIELD_FLAGS = 19;       // record flag bits
constexpr int SPC_FIELD_SOURCE_NAME = 22; // the source name last merged into the record
constexpr int SPC_FIELD_SHOW_COUNT = 25;
constexpr int SPC_FIELD_SOURCE_PARTITION = 26; // the partition last delivered by the source
constexpr int SPC_FIELD_ADDITIONAL_PARTITION = 27;
constexpr int SPC_FIELD_COMPREF = 28;
constexpr int SPC_FIELD_FBVID = 999;
// User fields have ids from this one up.
constexpr int SPC_FIRST_USER_FIELD = 1000;
// User partitions have ids from this one up.
constexpr int SPC_FIRST_USER_PARTITION = 100;

// Bits of the record flags (field 19).
constexpr int SPC_RECORD_FROM_SOURCE = 0x2; // the record takes values from a source
constexpr int SPC_RECORD_ZONE_FROM_LINKS = 0x40;
constexpr int SPC_RECORD_USER_MASS = 0x100;
constexpr int SPC_RECORD_FIXED_ORDER = 0x20; // keeps its place in a section that is not sorted
constexpr int SPC_RECORD_EXCLUDED = 0x200;   // left out of every list

// One row of the standard field table. Two pairs of values are addressed by a selector: 1 for the
// specification dialog, 0 for the leader dialog.
struct StandardField {
  int id;
  const WCHAR* keyName; // the field's name in texts, scripts and exports
  UINT captionId;       // string-table id of the caption
  int type;             // KYRVariant type code of the value
  int flags;            // display flags
  int shownSpec;        // shown in the specification dialog (selector 1)
  int shownLeader;      // shown in the leader dialog (selector 0)
  int widthSpec;
  int widthLeader;
};

// The 16 rows, Performance (11) between Note and Mass.
constexpr int kStandardFieldCount = 16;
extern const StandardField StandardFieldTable[kStandardFieldCount];

// One standard partition: its id, the string-table id of its name, and the flag a new style gives
// it (1: its records have leaders and take position numbers).
struct StandardPartition {
  int id;
  UINT captionId;
  int flags;
};

constexpr int kStandardPartitionCount = 8;
extern const StandardPartition StandardPartitionTable[kStandardPartitionCount];

// The row of a standard field id, or null.
const StandardField* FindStandardField(int id);

// The caption without a leading '.'.
KyrStringW* StripCaptionDot(KyrStringW* out, const WCHAR* caption);
// A string-table text of the plug-in without a leading '.'; empty when the table lacks it.
KyrStringW* LoadCaption(KyrStringW* out, UINT captionId);

// The key name of a field id: the standard key names, 14 "KYRGost", 15 "KYRKod", 16 "KYRParam",
// 18 "SortOrder" and 999 "FBVID"; the empty text for any other id.
KyrStringW GetFieldKeyName(int id);
