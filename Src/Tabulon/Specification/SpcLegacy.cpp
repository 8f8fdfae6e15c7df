// LoadLegacy: the byte buffer of the first specification format, which drawings of the oldest
// versions keep inside a chunk of major 1.
//
// The buffer comes from a file: every count, length and text is checked against the bytes that
// are really there before it is used.

#include "Specification/SpcLegacy.h"

#include "Specification/SpcFields.h"
#include "Specification/SpcTextUtils.h"
#include "Specification/Specification.h"
#include "Specification/SpcStyleBlocks.h"
#include "Specification/SpcStyleSource.h"

#include <KyrBytes.h>
#include <KyrDebug.h>
#include <KyrPtr.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The 8-byte field of a value, read from its start as the value's type gives: the number, the
// count of what follows, or (texts and ids) a mark that is non-zero when the text or id follows.
template <KyrLittleEndianValue T> T FieldAs(KyrByteReader field) {
  T value{};
  return field.Read(value) ? value : T{};
}

} // namespace

int ReadLegacyValue(KYRVariant& out, const BYTE* bytes, int available) {
  // The type, four unused bytes, the field, then the payload the field announces.
  KyrByteReader in(bytes, available > 0 ? static_cast<size_t>(available) : 0);
  int32_t type = 0;
  KyrByteReader field;
  if (!in.Read(type) || !in.Skip(4) || !in.Take(field, SPC_LEGACY_VALUE_HEAD - 8))
    return -1;
  KYRVariant value;
  switch (type) {
  case KYRVT_INT: value.SetInt(FieldAs<LONG>(field)); break;
  case KYRVT_DOUBLE: value.SetDouble(FieldAs<double>(field)); break;
  case KYRVT_BOOL: value.SetBool(FieldAs<uint8_t>(field) != 0); break;
  case KYRVT_INT_ARRAY: {
    const int count = FieldAs<int32_t>(field);
    if (!in.Holds(count, 4))
      return -1;
    std::vector<LONG> items(static_cast<size_t>(count));
    for (LONG& item : items)
      if (!in.Read(item))
        return -1;
    value.SetIntArray(items.data(), count);
    break;
  }
  case KYRVT_DOUBLE_ARRAY: {
    const int count = FieldAs<int32_t>(field);
    if (!in.Holds(count, 8))
      return -1;
    std::vector<double> items(static_cast<size_t>(count));
    for (double& item : items)
      if (!in.Read(item))
        return -1;
    value.SetDoubleArray(items.data(), count);
    break;
  }
  case KYRVT_STRING_ARRAY: {
    // Each text takes at least its terminating zero.
    const int count = FieldAs<int32_t>(field);
    if (!in.Holds(count, 1))
      return -1;
    std::vector<KyrStringW> items(static_cast<size_t>(count));
    for (KyrStringW& item : items) {
      const int n = UnpackAnsiString(item, reinterpret_cast<const char*>(in.Here()), static_cast<int>(in.Remaining()));
      if (n < 0 || !in.Skip(static_cast<size_t>(n)))
        return -1;
    }
    value.SetStringArray(items.data(), count);
    break;
  }
  case KYRVT_STRING: {
    KyrStringW text;
    if (FieldAs<uint64_t>(field) != 0) {
      const int n = UnpackAnsiString(text, reinterpret_cast<const char*>(in.Here()), static_cast<int>(in.Remaining()));
      if (n < 0 || !in.Skip(static_cast<size_t>(n)))
        return -1;
    }
    value.SetString(text);
    break;
  }
  case KYRVT_BYTE_ARRAY: {
    const int count = FieldAs<int32_t>(field);
    KyrByteReader data;
    if (count < 0 || !in.Take(data, static_cast<size_t>(count)))
      return -1;
    value.SetByteArray(data.Here(), count);
    break;
  }
  case KYRVT_WORKID: {
    kyrWorkID id;
    if (FieldAs<uint64_t>(field) != 0) {
      GUID stored{};
      if (!in.Read(stored))
        return -1;
      id = kyrWorkID(stored);
    }
    value.SetWorkId(id);
    break;
  }
  default: break;
  }
  out = std::move(value);
  return static_cast<int>(in.Position());
}

// Decodes a legacy buffer into a staged specification; the bytes used, or the failure result.
class SpcLegacyReader {
public:
  SpcLegacyReader(CSpecification& owner, const BYTE* buffer, int length, CSpecification& into)
      : m_owner(owner), m_in(buffer, length > 0 ? static_cast<size_t>(length) : 0), m_into(into) {}

  int Read(unsigned& parts);

private:
  int Left() const { return static_cast<int>(m_in.Remaining()); }
  const BYTE* Here() const { return m_in.Here(); }
  int Used() const { return static_cast<int>(m_in.Position()); }
  // Moves past n bytes; false when fewer are left (callers that checked n against Left() need
  // not look).
  bool Advance(int n) { return n >= 0 && m_in.Skip(static_cast<size_t>(n)); }

  bool Int(int& value) { return m_in.Read(value); }
  // A count of elements of at least minBytes each: never negative, never more than can be there.
  bool Count(int& count, int minBytes) { return m_in.ReadCount(count, static_cast<size_t>(minBytes)); }
  bool Text(KyrStringW& text) {
    const int n = UnpackAnsiString(text, reinterpret_cast<const char*>(Here()), Left());
    return n >= 0 && Advance(n);
  }
  bool Value(KYRVariant& value) {
    const int n = ReadLegacyValue(value, Here(), Left());
    return n >= 0 && Advance(n);
  }

  int ReadStyle();
  int ReadRecord();
  // Stores a File value: a file-link block gives the path (field 12) and the file time (field 17).
  bool StoreFile(CRecord* record, const KYRVariant& value);

  CSpecification& m_owner;
  KyrByteReader m_in;
  CSpecification& m_into;
};

// Least bytes of the elements of the buffer's lists.
constexpr int kLegacyPropertyBytes = 2; // two empty texts
constexpr int kLegacyRecordBytes = 8;   // id and field count
constexpr int kLegacyFieldBytes = 4 + SPC_LEGACY_VALUE_HEAD;
constexpr int kLegacyBlobBytes = 5; // an empty name and the length
constexpr int kLegacySourceLinkBytes = SPC_LEGACY_VALUE_HEAD + 4;

int SpcLegacyReader::ReadStyle() {
  ISpecificationStyle* style = m_owner.NewStyle();
  if (!style)
    return SPC_LEGACY_NO_STYLE;
  m_into.m_pStyle = style; // the staged specification holds the creation reference
  int size = 0;
  if (!Int(size) || size < 0 || size > Left())
    return SPC_LEGACY_DAMAGED;
  if (size != 0) {
    const int result = style->ReadLegacy(Here(), size);
    if (result <= 0)
      return result;
    Advance(size);
  }
  // The export block of this format named its table template in a way that no longer holds: the
  // stored style of the same name has the current one.
  KyrTraceA("Replace old export tableId for specification to new.", KYR_TRACE_WARNING_FLAGS, KYR_TRACE_WARNING_COLOR,
            __FILE__, __LINE__);
  MObjPtr<ISpecificationStyle> stored;
  stored.Attach(CallLoadStyle(style->GetName(), nullptr));
  if (stored) {
    SpcTableExportSettings block;
    if (stored->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block)) > 0)
      style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block));
  }
  return 1;
}

bool SpcLegacyReader::StoreFile(CRecord* record, const KYRVariant& value) {
  if (value.GetType() != KYRVT_BYTE_ARRAY) {
    record->SetValue(SPC_FIELD_FILE, value);
    return true;
  }
  const int size = value.GetCount();
  if (size == 0)
    return true;
  const BYTE* block = value.GetByteArray();
  KyrStringW path;
  if (size <= SPC_LEGACY_FILE_PATH_OFFSET ||
      UnpackAnsiString(path, reinterpret_cast<const char*>(block + SPC_LEGACY_FILE_PATH_OFFSET),
                       size - SPC_LEGACY_FILE_PATH_OFFSET) < 0)
    return false;
  record->SetValue(SPC_FIELD_FILE, KYRVariant(path));
  KyrByteReader times(block, static_cast<size_t>(size));
  LONG time[2] = {0, 0};
  if (!times.Read(time[0]) || !times.Read(time[1]))
    return false;
  KYRVariant fileTime;
  fileTime.SetIntArray(time, 2);
  record->SetValue(SPC_FIELD_FILE_TIME, fileTime);
  return true;
}

int SpcLegacyReader::ReadRecord() {
  int id = -1;
  if (!Int(id))
    return SPC_LEGACY_DAMAGED;
  CRecord* record = m_into.FindRecord(m_into.AddRecord(id));
  if (!record)
    return SPC_LEGACY_NO_RECORD;
  int fields = 0;
  if (!Count(fields, kLegacyFieldBytes))
    return SPC_LEGACY_DAMAGED;
  for (int i = 0; i < fields; ++i) {
    int fieldId = 0;
    KYRVariant value;
    if (!Int(fieldId) || !Value(value))
      return SPC_LEGACY_DAMAGED;
    if (fieldId == SPC_FIELD_FILE) {
      if (!StoreFile(record, value))
        return SPC_LEGACY_DAMAGED;
      continue;
    }
    if (!record->SetValue(fieldId, value))
      return SPC_LEGACY_DAMAGED;
  }
  return 1;
}

int SpcLegacyReader::Read(unsigned& parts) {
  parts = CSpecification::LoadedBit<SpcContentGroup>();
  int version = 0;
  if (!Int(version))
    return SPC_LEGACY_DAMAGED;
  KyrStringW trace;
  trace.Format(u"SpecificationVersion %d", version);
  KyrTraceW(trace, KYR_TRACE_WARNING_FLAGS, KYR_TRACE_WARNING_COLOR, __FILE__, __LINE__);
  if (version >= SPC_LEGACY_LIMIT)
    return SPC_LEGACY_NEWER;

  int result = ReadStyle();
  if (result <= 0)
    return result;

  int count = 0;
  if (!Count(count, kLegacyPropertyBytes))
    return SPC_LEGACY_DAMAGED;
  for (int i = 0; i < count; ++i) {
    SpcProperty property;
    if (!Text(property.strCaption) || !Text(property.strValue))
      return SPC_LEGACY_DAMAGED;
    FindTitlePropertyByCaption(property.strKey, property.strCaption);
    GetTitlePropertyDisplayCaption(property.strDisplayCaption, property.strKey);
    if (!property.strKey.IsEmpty() && !property.strDisplayCaption.IsEmpty())
      m_into.SetProperty(property);
  }

  if (!Count(count, kLegacyRecordBytes))
    return SPC_LEGACY_DAMAGED;
  for (int i = 0; i < count; ++i)
    if ((result = ReadRecord()) <= 0)
      return result;

  if (!Count(count, kLegacyBlobBytes))
    return SPC_LEGACY_DAMAGED;
  for (int i = 0; i < count; ++i) {
    KyrStringW name;
    int size = 0;
    if (!Text(name) || !Int(size) || size < 0 || size > Left())
      return SPC_LEGACY_DAMAGED;
    m_into.SetNamedData(name, Here(), size);
    Advance(size);
  }

  if (version >= SPC_LEGACY_SOURCE_LINKS) {
    parts |= CSpecification::LoadedBit<SpcSourceLinkGroup>();
    if (!Count(count, kLegacySourceLinkBytes))
      return SPC_LEGACY_DAMAGED;
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<SourceLink> link(new SourceLink());
      E_CHECK_OUT_OF_MEMORY(link);
      if (!Value(link->key) || !Int(link->nRecordId))
        return SPC_LEGACY_DAMAGED;
      m_into.m_sourceLinks.Add(link.get());
      link.release();
    }
  }
  if (version >= SPC_LEGACY_OWNER) {
    parts |= CSpecification::LoadedBit<SpcOwnerGroup>();
    if (!Int(m_into.m_nPdmId1) || !Int(m_into.m_nPdmId2) || !Value(m_into.m_ownerId))
      return SPC_LEGACY_DAMAGED;
  }
  return Used();
}

int CSpecification::LoadLegacy(const BYTE* buffer, int length) {
  CSpecification staged;
  unsigned parts = 0;
  SpcLegacyReader reader(*this, buffer, length, staged);
  const int used = reader.Read(parts);
  if (used <= 0)
    return used;
  TakeLoaded(staged, parts);
  ++m_nStoreChanges;
  return used;
}
