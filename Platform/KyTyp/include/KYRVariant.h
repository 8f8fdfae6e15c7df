// KYRVariant: the host's tagged value. Commands take it as their argument, entities
// hand out their properties in it, a specification keeps its field values in it and
// the gear calculators exchange their parameters through it.
#pragma once

#include <windows.h>

#include <KyTypApi.h>
#include <KyrString.h>
#include <kyrWorkID.h>

// Type codes. The numbers are stored in drawings (style field lists, old specification
// buffers, the host stream), so they never change.
enum KYRVariantType : int {
  KYRVT_EMPTY = 0,        // no value
  KYRVT_INT = 1,          // 32-bit signed integer
  KYRVT_DOUBLE = 3,       // double
  KYRVT_INT_ARRAY = 5,    // 32-bit signed integers
  KYRVT_DOUBLE_ARRAY = 6, // doubles
  KYRVT_STRING_ARRAY = 7, // KyrStringW texts
  KYRVT_BOOL = 8,         // boolean
  KYRVT_STRING = 9,       // KyrStringW
  KYRVT_BYTE_ARRAY = 11,  // raw bytes
  KYRVT_WORKID = 20,      // kyrWorkID
  KYRVT_INT64 = 21,       // 64-bit signed integer; lives in memory only (the stream refuses it)
};

// The variant owns its value: a copy copies arrays and bytes (strings share their
// buffer the way KyrStringW copies do). Out of memory throws the HRESULT
// E_OUTOFMEMORY, as the core library's strings do; the variant is then unchanged.
//
// Conversions (GetInt, GetDouble, GetBool, GetWorkId) never fail; what has no
// sensible value of the asked kind gives 0, 0.0, false or the null id:
//   to int:    int as is; 64-bit integer clamped to the 32-bit range; double rounded to nearest (halves away from
//   zero), clamped
//              to the 32-bit range, NaN 0; bool 0 or 1; string read as a number
//              (see FromString) and then as a double.
//   to double: int, 64-bit integer, double; bool 0.0 or 1.0; string read as a number.
//   to bool:   int, 64-bit integer or double not 0; bool; string "true"/"false" (any case) or a
//              number not 0.
//   to id:     work id as is; string in the braced GUID form, sub-id -1.
// Arrays, bytes and ids convert to no number; numbers convert to no id.
//
// Text form (ToString, read back by FromString with the type):
//   empty ""; int and 64-bit integer in decimal; double the shortest text that reads back exactly ("0.1",
//   "1e+20", "inf", "nan"); bool "1" or "0"; string itself; work id the braced GUID
//   "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (the sub-id is not part of it); int and
//   double arrays the elements' texts joined by ';'; string arrays the texts joined by
//   ';' (a text holding ';' does not read back as one element); bytes two upper-case
//   hex digits each.
// Reading a number accepts blanks around it, a leading sign, and a decimal comma as
// well as a point. An integer reads any number that rounds into the 32-bit range.
class KYTYP_API KYRVariant {
public:
  KYRVariant() noexcept;
  explicit KYRVariant(LONG value) noexcept;
  explicit KYRVariant(double value) noexcept;
  explicit KYRVariant(bool value) noexcept;
  explicit KYRVariant(const WCHAR* text); // null gives the empty string
  explicit KYRVariant(const KyrStringW& text) noexcept;
  explicit KYRVariant(const kyrWorkID& id) noexcept;
  explicit KYRVariant(LONGLONG value) noexcept;
  KYRVariant(const KYRVariant& src);
  KYRVariant(KYRVariant&& src) noexcept; // src is left empty
  ~KYRVariant();

  KYRVariant& operator=(const KYRVariant& src);
  KYRVariant& operator=(KYRVariant&& src) noexcept; // src is left empty

  int GetType() const noexcept { return m_type; }
  bool IsEmpty() const noexcept { return m_type == KYRVT_EMPTY; }
  // Drops the value; the variant is empty.
  void Clear() noexcept;
  // Drops the value and holds the zero value of type: 0, 0.0, false, the empty
  // string, an empty array, the null id. An unknown type leaves the variant empty
  // and answers false.
  bool SetType(int type);

  void SetInt(LONG value) noexcept;
  void SetDouble(double value) noexcept;
  void SetBool(bool value) noexcept;
  void SetString(const WCHAR* text); // null gives the empty string
  void SetString(const KyrStringW& text) noexcept;
  void SetWorkId(const kyrWorkID& id) noexcept;
  void SetInt64(LONGLONG value) noexcept;
  // The array setters copy count elements; a negative count, or a null source with a
  // positive count, answers false and changes nothing.
  bool SetIntArray(const LONG* values, int count);
  bool SetDoubleArray(const double* values, int count);
  bool SetStringArray(const KyrStringW* values, int count);
  bool SetByteArray(const void* bytes, int count);

  // Elements of an array type (bytes for a byte array); 0 for the other types.
  int GetCount() const noexcept;
  // The stored elements when the variant has that array type and holds at least one
  // element; null otherwise. Valid until the variant next changes.
  const LONG* GetIntArray() const noexcept;
  const double* GetDoubleArray() const noexcept;
  const KyrStringW* GetStringArray() const noexcept;
  const BYTE* GetByteArray() const noexcept;

  // Converted reads (table above).
  LONG GetInt() const noexcept;
  double GetDouble() const noexcept;
  bool GetBool() const noexcept;
  kyrWorkID GetWorkId() const noexcept;
  // The 64-bit value of a 64-bit integer; an int widened; 0 for every other type.
  LONGLONG GetInt64() const noexcept;

  // The text form of the value (table above).
  KyrStringW ToString() const;
  // Sets a value of type from its text form; a null text counts as empty. False,
  // with the variant unchanged, when the text does not read as that type or the
  // type is unknown. Type 0 empties the variant.
  bool FromString(int type, const WCHAR* text);

  // Equal when both are empty, or both hold the same type and equal values (texts by
  // KyrStringW equality, ids by their 16 bytes, arrays element by element, doubles
  // by ==), or both hold numbers (int, double, bool) of equal value.
  bool operator==(const KYRVariant& other) const noexcept;
  bool operator!=(const KYRVariant& other) const noexcept { return !(*this == other); }

private:
  void Free() noexcept;
  bool AssignArray(int type, const void* values, int count);
  void Swap(KYRVariant& other) noexcept;

  int m_type;
  int m_count; // elements of an array type
  union {
    LONG i;
    LONGLONG ll;
    double d;
    bool b;
    void* block; // the elements of an array type; null when there are none
  } m_value;
  kyrWorkID m_id;      // the id of a work id value; null otherwise
  KyrStringW m_string; // the text of a string value
};
