// Shared by the record administration tests and the benchmark: records made with the fields the
// lists, sorts and numbering read.
#pragma once

#include "Specification/SpcFields.h"
#include "Specification/Specification.h"

#include <KYRVariant.h>

#include <string>
#include <vector>

namespace admintest {

struct RecordSpec {
  int partition = 3;
  KYRVariant position; // empty: none
  const char16_t* mark = u"";
  const char16_t* name = u"";
  KYRVariant performance;
  KYRVariant sortOrder;
  KYRVariant flags;
};

inline KYRVariant Int(LONG value) { return KYRVariant(value); }

// Adds a record with the fields given (empty values and texts are left out); its id.
inline int Add(CSpecification& spc, const RecordSpec& spec, int id = -1) {
  id = spc.AddRecord(id);
  IRecord* record = spc.GetRecord(id);
  record->SetValue(SPC_FIELD_PARTITION, Int(spec.partition));
  record->SetValue(SPC_FIELD_POSITION, spec.position);
  if (*spec.mark)
    record->SetValue(SPC_FIELD_MARK, KYRVariant(reinterpret_cast<const WCHAR*>(spec.mark)));
  if (*spec.name)
    record->SetValue(SPC_FIELD_NAME, KYRVariant(reinterpret_cast<const WCHAR*>(spec.name)));
  record->SetValue(SPC_FIELD_PERFORMANCE, spec.performance);
  record->SetValue(SPC_FIELD_SORT_ORDER, spec.sortOrder);
  record->SetValue(SPC_FIELD_FLAGS, spec.flags);
  return id;
}

inline KYRVariant Value(CSpecification& spc, int id, int field) {
  KYRVariant value;
  if (IRecord* record = spc.GetRecord(id))
    record->GetValue(field, value);
  return value;
}

// The Position as "5", "-3" or "none".
inline std::string PositionText(CSpecification& spc, int id) {
  const KYRVariant value = Value(spc, id, SPC_FIELD_POSITION);
  return value.IsEmpty() ? "none" : std::to_string(value.GetInt());
}

inline std::vector<int> Ids(const KyrIntArray& ids) {
  std::vector<int> out;
  for (int i = 0; i < ids.GetSize(); ++i)
    out.push_back(ids[i]);
  return out;
}

inline KyrIntArray IdArray(const std::vector<int>& ids) {
  KyrIntArray out;
  for (const int id : ids)
    out.Add(id);
  return out;
}

// A generated record of a large specification, number n: a Mark among variants of a few hundred
// base designations, a Name of a standard item (GOST, OST or no standard, with dimensions), a
// SortOrder for most, a Position for some, in partitions 1 to 6. Every 50th record repeats the
// Mark and Name of an earlier one.
inline RecordSpec GeneratedRecord(int n, std::u16string& mark, std::u16string& name) {
  static const char16_t* kItems[] = {u"Bolt M%dx%d GOST 7798-70",
                                     u"Nut M%d GOST 5915-70",
                                     u"Washer %d OST 1 34-80",
                                     u"Screw M%dx%d ISO 4762",
                                     u"Pin %dx%d GOST R ISO 8734",
                                     u"Rivet %dx%d GOST R 55",
                                     u"Bolt M%dx%d"};
  const unsigned h = static_cast<unsigned>(n % 50 == 0 ? n - 25 : n) * 2654435761u;
  const unsigned own = static_cast<unsigned>(n) * 2246822519u;
  const char16_t* pattern = kItems[h % 7];
  std::u16string text;
  const int first = 4 + static_cast<int>((h >> 8) % 20);
  const int second = 10 + static_cast<int>((h >> 16) % 90);
  bool firstDone = false;
  for (const char16_t* p = pattern; *p; ++p) {
    if (p[0] == u'%' && p[1] == u'd') {
      const std::string number = std::to_string(firstDone ? second : first);
      text.append(number.begin(), number.end());
      firstDone = true;
      ++p;
      continue;
    }
    text += *p;
  }
  name = text;
  // Marks: base designations of one length, each with its variants "-01" to "-09".
  const int base = static_cast<int>((h >> 4) % 300);
  const int variant = 1 + static_cast<int>((h >> 12) % 9);
  std::string m = "KY." + std::string(6 - std::to_string(base).size(), '0') + std::to_string(base) + ".0-0" +
                  std::to_string(variant);
  mark.assign(m.begin(), m.end());
  RecordSpec spec;
  spec.partition = 1 + static_cast<int>((own >> 20) % 6);
  if ((own >> 24) % 3 != 0)
    spec.position = Int(1 + static_cast<LONG>((own >> 3) % 500));
  if ((own >> 26) % 5 != 0)
    spec.sortOrder = Int(static_cast<LONG>((own >> 6) % 1000));
  spec.mark = mark.c_str();
  spec.name = name.c_str();
  return spec;
}

// A Simple specification of count generated records with the ids 1 to count.
inline void Generate(CSpecification& spc, int count) {
  for (int n = 1; n <= count; ++n) {
    std::u16string mark;
    std::u16string name;
    Add(spc, GeneratedRecord(n, mark, name), n);
  }
}

} // namespace admintest
