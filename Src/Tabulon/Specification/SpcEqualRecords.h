// The lists of GetRecordIds kind 5 (the records listed as equal to a record, in the store's order)
// for many records at once: the records are read once and grouped by the fields compared, where
// the listing of one record reads them all. It answers for the records as they were when it was
// made; it is made again after records change.
#pragma once

#include <KyrArray.h>

class CSpecification;

class SpcEqualRecords {
public:
  explicit SpcEqualRecords(CSpecification* specification);
  // From the list of all records (GetRecordIds SPC_LIST_ALL) a reader has already made.
  SpcEqualRecords(CSpecification* specification, const KyrIntArray& all);
  ~SpcEqualRecords();
  SpcEqualRecords(const SpcEqualRecords&) = delete;
  SpcEqualRecords& operator=(const SpcEqualRecords&) = delete;
  // The ids kind 5 lists for the record (empty for an unknown id).
  void Equal(int id, KyrIntArray& out) const;

private:
  void Fill(const KyrIntArray& all);
  struct Data;
  CSpecification* m_pSpecification;
  Data* m_pData;
};
