// The legacy byte buffer of the first specification format: its value records.
#pragma once

#include <windows.h>

#include <KYRVariant.h>

// Bytes of the head of a legacy value record: the type code (bytes 0-3), four unused bytes and
// an 8-byte field (bytes 8-15); the payload follows.
constexpr int SPC_LEGACY_VALUE_HEAD = 16;
// The file-link block of a File value: two 32-bit integers at its start (kept in field 17) and
// the linked file's path as a zero-terminated ANSI text at this byte.
constexpr int SPC_LEGACY_FILE_PATH_OFFSET = 268;

// Decodes the value record at bytes, of which available bytes are there to read, into out. The
// record's length (the head and its payload), or -1 with out untouched when the record does not
// fit in what is available. A type code the format does not know gives the empty value.
int ReadLegacyValue(KYRVariant& out, const BYTE* bytes, int available);
