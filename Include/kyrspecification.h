// Specification field values: one value of a record (KYRFIELDCONT) and the record interface
// (IRecord) that the specification plug-in hands out through its export CreateSpcRecord.
//
// A record is a short list of field values, each a field id paired with a KYRVariant, kept in
// the order the fields were first set. Field ids below 1000 have fixed meanings (Partition 0,
// Format 1, Zone 2, Position 3, Mark 4, Name 5, Count 6 and so on); user fields start at 1001.
// A record keeps any field id it is given.
#pragma once

#include <windows.h>

#include <KYRTypes.h>
#include <KYRVariant.h>

#include <utility>

// One field value of a record: the field id and its value. Copies copy both.
struct KYRFIELDCONT {
  int nFieldId;
  KYRVariant value;

  KYRFIELDCONT() noexcept : nFieldId(0) {}
  KYRFIELDCONT(int fieldId, const KYRVariant& fieldValue) : nFieldId(fieldId), value(fieldValue) {}
  KYRFIELDCONT(const KYRFIELDCONT& src) = default;
  KYRFIELDCONT(KYRFIELDCONT&& src) noexcept : nFieldId(src.nFieldId), value(std::move(src.value)) {}
  KYRFIELDCONT& operator=(const KYRFIELDCONT& src) = default;
  KYRFIELDCONT& operator=(KYRFIELDCONT&& src) noexcept {
    nFieldId = src.nFieldId;
    value = std::move(src.value);
    return *this;
  }
};

// A record of a specification. Reference-counted (IMObject: the creator holds the first
// reference, the last release deletes it). Every operation answers a 32-bit integer: 1 for
// success or "found", 0 otherwise, unless said otherwise.
class IRecord : public IMObject {
public:
  // Copies the field's value into out; 0 with out untouched when the record lacks the field.
  virtual int GetValue(int fieldId, KYRVariant& out) = 0;
  // Replaces the field's value in place, or appends the field at the end; an empty value
  // removes the field (the later fields move up). Always 1.
  virtual int SetValue(int fieldId, const KYRVariant& value) = 0;
  // The record id: -1 until a specification places the record.
  virtual int GetId() = 0;
  virtual int SetId(int id) = 0;
  // Steps through the fields in their order: -1 starts at the first field. Sets fieldId to the
  // next field's id and copies its value (1); at the end, or for an id the record lacks, sets
  // fieldId to -1 and answers 0.
  virtual int NextField(int& fieldId, KYRVariant& out) = 0;
  // The number of fields.
  virtual int GetFieldCount() = 0;
};
