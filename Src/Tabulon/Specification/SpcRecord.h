// The record of a specification: its field values in the order they were first set, and its id.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>
#include <afxtempl.h>

#include <kyrspecification.h>

// Thread last-error value when a field is appended that the record holds already.
constexpr DWORD SPC_ERROR_FIELD_EXISTS = 0x1000001B;

// Source path and line that CreateSpcRecord passes to the tracked allocator.
#define SPC_RECORD_ALLOC_PATH "Src/Tabulon/Specification"
constexpr int kCreateSpcRecordAllocLine = 762;

class CRecord;

// Told of a record's field about to change, before it changes: a journal that can put it back.
class SpcRecordWatcher {
public:
  virtual void BeforeRecordChange(CRecord& record, int fieldId) = 0;

protected:
  ~SpcRecordWatcher() = default;
};

class CRecord : public IRecord {
public:
  CRecord() noexcept : m_nId(-1), m_hasSortOrder(false), m_sortOrder(0.0) {}
  ~CRecord() override = default;
  CRecord(const CRecord&) = delete;
  CRecord& operator=(const CRecord&) = delete;

  int GetValue(int fieldId, KYRVariant& out) override;
  int SetValue(int fieldId, const KYRVariant& value) override;
  int GetId() override { return m_nId; }
  int SetId(int id) override {
    m_nId = id;
    return 1;
  }
  int NextField(int& fieldId, KYRVariant& out) override;
  // Counts the changes of Name, Mark and Performance in any record: the specification's lookup
  // of records by them is valid while the count stays.
  static uint64_t KeyFieldChanges() noexcept { return s_keyFieldChanges.load(std::memory_order_relaxed); }
  // Counts the changes of SortOrder in any record: the specification's copy of the SortOrders
  // is valid while the count stays.
  static uint64_t SortOrderChanges() noexcept { return s_sortOrderChanges.load(std::memory_order_relaxed); }
  // Counts the changes of the section values (SectionValues) in any record: what the
  // specification keeps of them is valid while the count stays.
  static uint64_t SectionValueChanges() noexcept { return s_sectionChanges.load(std::memory_order_relaxed); }
  int GetFieldCount() override { return static_cast<int>(m_fields.GetSize()); }
  // GetValue of SPC_FIELD_SORT_ORDER as a number (GetDouble): the record keeps it beside its
  // id, so a sort by SortOrder reads the record and not its fields.
  bool SortOrder(double& value) const {
    value = m_sortOrder;
    return m_hasSortOrder;
  }
  // The integer fields the section lists choose records by and the numbering reads (Partition,
  // Performance, additional partition, Position, Flags), kept beside the id as GetValue followed
  // by GetInt gives them: a walk over many records then reads the records and not their fields.
  struct SectionValues {
    enum : uint8_t { kPartition = 1, kPerformance = 2, kAdditional = 4, kPosition = 8, kFlags = 16 };
    LONG partition = 0;
    LONG performance = 0;
    LONG additional = 0;
    LONG position = 0;
    LONG flags = 0;
    uint8_t present = 0; // the record holds the field
    uint8_t integer = 0; // and its value is an integer (KYRVT_INT)
    bool Has(uint8_t field) const { return (present & field) != 0; }
    bool HasInteger(uint8_t field) const { return (integer & field) != 0; }
  };
  const SectionValues& Sections() const { return m_sections; }
  // Asks the processor to fetch the record itself (both of the lines it may lie on).
  void Prefetch() const {
    __builtin_prefetch(this);
    __builtin_prefetch(reinterpret_cast<const char*>(this) + sizeof(CRecord) - 1);
  }
  // Asks the processor to fetch the record's fields ahead of a walk over them: over 100 000
  // records a walk is mostly the wait for the fields to come in from memory.
  void PrefetchFields() const {
    const char* data = reinterpret_cast<const char*>(m_fields.GetData());
    const size_t bytes = static_cast<size_t>(m_fields.GetSize()) * sizeof(KYRFIELDCONT);
    for (size_t at = 0; at < bytes; at += 64)
      __builtin_prefetch(data + at);
  }

  // The stored value of the field without a copy (valid until the record changes); null when the
  // record lacks the field.
  const KYRVariant* FindValue(int fieldId) const {
    const INT_PTR index = FindField(fieldId);
    return index < 0 ? nullptr : &m_fields[index].value;
  }

  // The record's values as a whole.
  struct State {
    std::vector<KYRFIELDCONT> fields;
    SectionValues sections;
    bool hasSortOrder = false;
    double sortOrder = 0.0;
  };
  State SavedState() const;
  // The field's place among the record's fields, -1 when the record lacks it.
  INT_PTR FieldPlace(int fieldId) const { return FindField(fieldId); }
  // Puts a field back as it was: removed when the value is empty, else set, or inserted at that
  // place (or last) when the record lacks it; no watcher is told.
  void RestoreValue(int fieldId, const KYRVariant& value, INT_PTR place);
  // The watchers told before any record changes (a journal registers itself while it lives).
  static void AddWatcher(SpcRecordWatcher* watcher);
  static void RemoveWatcher(SpcRecordWatcher* watcher);

private:
  static std::vector<SpcRecordWatcher*>& Watchers();
  void TellWatchers(int fieldId) {
    if (!Watchers().empty())
      for (SpcRecordWatcher* watcher : Watchers())
        watcher->BeforeRecordChange(*this, fieldId);
  }
  // Index of the field, -1 when the record lacks it.
  INT_PTR FindField(int fieldId) const;
  // Appends a field the record does not hold yet; 0, with the thread's last error, otherwise.
  int AppendField(const KYRFIELDCONT& field);

  CArray<KYRFIELDCONT, const KYRFIELDCONT&> m_fields;
  static std::atomic<uint64_t> s_keyFieldChanges;
  static std::atomic<uint64_t> s_sortOrderChanges;
  static std::atomic<uint64_t> s_sectionChanges;
  static void NoteFieldChange(int fieldId) noexcept;
  // Keeps the SortOrder and the section values in step with a field just set or removed.
  void NoteValue(int fieldId, const KYRVariant& value);
  SectionValues m_sections;
  int m_nId;
  bool m_hasSortOrder;
  double m_sortOrder;
};

// Export of the plug-in: a new empty record (id -1) with one reference that the caller owns, or
// null without memory.
extern "C" __declspec(dllexport) IRecord* CreateSpcRecord();
