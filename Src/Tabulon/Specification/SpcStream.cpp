// The specification stream: Save writes the chunk (7, 13); Load reads it and every older chunk,
// down to the legacy byte buffer of the first format (SpcLegacy.cpp).
//
// A load reads into a separate specification and takes over what it read only when the whole
// chunk was read, so a load that fails halfway leaves the specification as it was.

#include "Specification/Specification.h"

#include "Specification/SpcModelServices.h"

#include "Specification/SpcFields.h"
#include "Specification/SpcMergeSort.h"
#include "Specification/SpcTextUtils.h"
#include "Specification/SpcStyleSource.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrDebug.h>
#include <KyrPtr.h>
#include <KyrStream.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

// The items of the chunk came with the chunk numbers of the writers that added them. The minor
// number kept growing across the majors, so an item is tested on both numbers as they are stored.
bool Carries(WORD major, WORD minor, WORD sinceMajor, WORD sinceMinor) {
  return major >= sinceMajor && minor >= sinceMinor;
}

// Closes a chunk opened for reading when the reader leaves it early, so that the stream stands
// behind the chunk whatever happened inside.
class ReadChunkScope {
public:
  explicit ReadChunkScope(IKyrStream* stream) noexcept : m_stream(stream) {}
  ReadChunkScope(const ReadChunkScope&) = delete;
  ReadChunkScope& operator=(const ReadChunkScope&) = delete;
  ~ReadChunkScope() {
    if (m_stream)
      m_stream->endReadChunk();
  }
  HRESULT Close() {
    IKyrStream* stream = m_stream;
    m_stream = nullptr;
    return stream->endReadChunk();
  }

private:
  IKyrStream* m_stream;
};

// Closes a chunk opened for writing when the writer leaves it early: a stream with an open chunk
// cannot be handed on, a closed short one is refused by the reader.
class WriteChunkScope {
public:
  explicit WriteChunkScope(IKyrStream* stream) noexcept : m_stream(stream) {}
  WriteChunkScope(const WriteChunkScope&) = delete;
  WriteChunkScope& operator=(const WriteChunkScope&) = delete;
  ~WriteChunkScope() {
    if (m_stream)
      m_stream->endChunk();
  }
  HRESULT Close() {
    IKyrStream* stream = m_stream;
    m_stream = nullptr;
    return stream->endChunk();
  }

private:
  IKyrStream* m_stream;
};

template <class ITEM> void AppendOwned(KyrArray<ITEM*>& list, std::unique_ptr<ITEM>& item) {
  list.Add(item.get());
  item.release();
}

} // namespace

// ---- Reading ----

namespace {

// Characters that no other character, nor a sequence of them, collates equal to: printable ASCII
// and the basic Cyrillic letters. Two different texts of them never collate equal.
bool IsPlainText(const KyrStringW& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[static_cast<ULONGLONG>(i)];
    if (!((c >= 0x20 && c <= 0x7E) || (c >= 0x400 && c <= 0x45F)))
      return false;
  }
  return true;
}

// Whether each name is the first of the names equal to it (KyrStringW ==: equal lengths and
// lstrcmpW 0), in about linear time: the same texts are found by hashing, and only texts of a
// length at which one of them has other than plain characters can be equal without being the
// same; those are ordered by the collation, n log n.
std::vector<bool> FirstOfEqualNames(const std::vector<KyrStringW>& names) {
  const auto text = [&names](size_t i) {
    return std::u16string_view(names[i], static_cast<size_t>(names[i].GetLength()));
  };
  std::vector<bool> first(names.size(), false);
  std::unordered_map<std::u16string_view, size_t> seen;
  seen.reserve(names.size());
  std::vector<size_t> distinct;
  std::unordered_set<size_t> collatedLengths;
  for (size_t i = 0; i < names.size(); ++i)
    if (seen.try_emplace(text(i), i).second) {
      distinct.push_back(i);
      if (!IsPlainText(names[i]))
        collatedLengths.insert(text(i).size());
    }
  std::unordered_map<size_t, std::vector<size_t>> collated;
  for (const size_t i : distinct) {
    if (collatedLengths.count(text(i).size()))
      collated[text(i).size()].push_back(i);
    else
      first[i] = true;
  }
  for (auto& [length, group] : collated) {
    // Ordered by the collation, equal texts stand together: the earliest of each run is first.
    SpcMergeSort(group, [&names](size_t a, size_t b) { return lstrcmpW(names[a], names[b]) > 0; });
    for (size_t k = 0; k < group.size();) {
      size_t end = k + 1;
      size_t earliest = group[k];
      while (end < group.size() && lstrcmpW(names[group[end - 1]], names[group[end]]) == 0)
        earliest = std::min(earliest, group[end++]);
      first[earliest] = true;
      k = end;
    }
  }
  return first;
}

} // namespace

// Reads the body of one chunk (major 0 or 2 to 7) into a staged specification. Counts from the
// stream never drive more than the reads that follow them: every element reads at least one field,
// so a count larger than what is stored ends at the first failing read.
class SpcStreamReader {
public:
  SpcStreamReader(CSpecification& owner, IKyrStream* stream, WORD major, WORD minor, CSpecification& into)
      : m_owner(owner), m_stream(stream), m_major(major), m_minor(minor), m_into(into) {}

  // The groups read go to parts.
  HRESULT Read(unsigned& parts);

private:
  bool Has(WORD sinceMajor, WORD sinceMinor) const { return Carries(m_major, m_minor, sinceMajor, sinceMinor); }

  HRESULT Int(int& value) {
    LONG read = 0;
    ERRRET(m_stream->readInt(&read));
    value = read;
    return S_OK;
  }
  // A count of elements that follow: never negative.
  HRESULT Count(int& count) {
    ERRRET(Int(count));
    ERRRET_IF(count < 0, KYRSTM_E_CORRUPT);
    return S_OK;
  }
  HRESULT Text(KyrStringW& text) { return m_stream->readKyrString(&text); }
  HRESULT Variant(KYRVariant& value) { return m_stream->readVariant(&value); }
  HRESULT Byte(BYTE& value) { return m_stream->readByte(&value); }

  HRESULT ReadStyle();
  HRESULT ReadProperty();
  HRESULT ReadRecord();
  HRESULT ReadNamedBlob();
  HRESULT ReadSourceLink();
  HRESULT ReadObjectLink();
  // A set of section keys or names, which replaces the one held.
  HRESULT ReadKeySet(KyrArray<int>& keys);
  HRESULT ReadNameSet(KyrArray<KyrStringW>& names);

  CSpecification& m_owner;
  IKyrStream* m_stream;
  WORD m_major;
  WORD m_minor;
  CSpecification& m_into;
};

HRESULT SpcStreamReader::ReadStyle() {
  StreamPtr nested;
  if (FAILED(kyrCreateStream(nested, 0)) || !nested)
    return SPC_E_NO_STREAM;
  ERRRET(m_stream->readStream(nested, 0));
  ISpecificationStyle* style = m_owner.NewStyle();
  if (!style)
    return SPC_E_NO_STYLE;
  m_into.m_pStyle = style; // the staged specification holds the creation reference
  return style->Read(nested);
}

HRESULT SpcStreamReader::ReadProperty() {
  WORD major = 0;
  WORD minor = 0;
  ERRRET(m_stream->readChunk(&major, &minor, nullptr));
  ReadChunkScope chunk(m_stream);
  SpcProperty property;
  ERRRET(Text(property.strCaption));
  ERRRET(Text(property.strValue));
  if (major >= 1 && minor >= 1) {
    ERRRET(Text(property.strKey));
    ERRRET(Text(property.strDisplayCaption));
  } else {
    // Older properties kept only the caption: the title-block name is found from it.
    FindTitlePropertyByCaption(property.strKey, property.strCaption);
    if (property.strKey.IsEmpty())
      property.strKey = property.strCaption;
    GetTitlePropertyDisplayCaption(property.strDisplayCaption, property.strKey);
    if (property.strDisplayCaption.IsEmpty())
      property.strDisplayCaption = property.strCaption;
  }
  if (!property.strKey.IsEmpty() && !property.strDisplayCaption.IsEmpty())
    m_into.SetProperty(property);
  return chunk.Close();
}

HRESULT SpcStreamReader::ReadRecord() {
  ERRRET(m_stream->readChunk(nullptr, nullptr, nullptr));
  ReadChunkScope chunk(m_stream);
  int id = -1;
  ERRRET(Int(id));
  CRecord* record = m_into.FindRecord(m_into.AddRecord(id));
  ERRRET_IF(!record, SPC_E_RECORD_NOT_ADDED);
  int fields = 0;
  ERRRET(Count(fields));
  for (int i = 0; i < fields; ++i) {
    int fieldId = 0;
    KYRVariant value;
    ERRRET(Int(fieldId));
    ERRRET(Variant(value));
    ERRRET_IF(!record->SetValue(fieldId, value), KYRSTM_E_CORRUPT);
  }
  return chunk.Close();
}

HRESULT SpcStreamReader::ReadNamedBlob() {
  ERRRET(m_stream->readChunk(nullptr, nullptr, nullptr));
  ReadChunkScope chunk(m_stream);
  KyrStringW name;
  KYRVariant bytes;
  ERRRET(Text(name));
  ERRRET(m_stream->readByteArray(&bytes));
  m_into.SetNamedData(name, bytes.GetByteArray(), bytes.GetCount());
  return chunk.Close();
}

HRESULT SpcStreamReader::ReadSourceLink() {
  ERRRET(m_stream->readChunk(nullptr, nullptr, nullptr));
  ReadChunkScope chunk(m_stream);
  std::unique_ptr<SourceLink> link(new SourceLink());
  E_CHECK_OUT_OF_MEMORY(link);
  ERRRET(Variant(link->key));
  ERRRET(Int(link->nRecordId));
  AppendOwned(m_into.m_sourceLinks, link);
  return chunk.Close();
}

HRESULT SpcStreamReader::ReadObjectLink() {
  std::unique_ptr<ObjectLink> link(new ObjectLink());
  E_CHECK_OUT_OF_MEMORY(link);
  ERRRET(Variant(link->key));
  ERRRET(Text(link->strText));
  int zones = 0;
  ERRRET(Count(zones));
  for (int i = 0; i < zones; ++i) {
    int index = 0;
    KyrStringW zone;
    ERRRET(Int(index));
    ERRRET(Text(zone));
    link->zoneTexts[index] = zone;
  }
  int items = 0;
  ERRRET(Count(items));
  for (int i = 0; i < items; ++i) {
    ObjectLinkItem item;
    ERRRET(Int(item.nShownPosition));
    ERRRET(Int(item.nRecordId));
    ERRRET(Variant(item.sourceKey));
    ERRRET(Text(item.strPositionText));
    ERRRET(Text(item.strText2));
    ERRRET(Int(item.bShown));
    ERRRET(Int(item.nValue));
    link->items.Add(item);
  }
  AppendOwned(m_into.m_objectLinks, link);
  return S_OK;
}

HRESULT SpcStreamReader::ReadKeySet(KyrArray<int>& keys) {
  keys.RemoveAll();
  int count = 0;
  ERRRET(Count(count));
  std::unordered_set<int> seen;
  for (int i = 0; i < count; ++i) {
    int key = 0;
    ERRRET(Int(key));
    if (seen.insert(key).second)
      keys.Add(key);
  }
  return S_OK;
}

HRESULT SpcStreamReader::ReadNameSet(KyrArray<KyrStringW>& names) {
  names.RemoveAll();
  int count = 0;
  ERRRET(Count(count));
  std::vector<KyrStringW> read;
  for (int i = 0; i < count; ++i) {
    KyrStringW name;
    ERRRET(Text(name));
    read.push_back(name);
  }
  const std::vector<bool> first = FirstOfEqualNames(read);
  for (size_t i = 0; i < read.size(); ++i)
    if (first[i])
      names.Add(read[i]);
  return S_OK;
}

HRESULT SpcStreamReader::Read(unsigned& parts) {
  parts = CSpecification::LoadedBit<SpcContentGroup>() | CSpecification::LoadedBit<SpcSourceLinkGroup>() |
          CSpecification::LoadedBit<SpcOwnerGroup>() | CSpecification::LoadedBit<SpcObjectLinkGroup>() |
          CSpecification::LoadedBit<SpcInitializedGroup>();
  // The style's own result, whatever it is, ends the load.
  const HRESULT styleResult = ReadStyle();
  if (styleResult != S_OK)
    return styleResult;

  int count = 0;
  ERRRET(Count(count));
  for (int i = 0; i < count; ++i)
    ERRRET(ReadProperty());
  ERRRET(Count(count));
  for (int i = 0; i < count; ++i)
    ERRRET(ReadRecord());
  ERRRET(Count(count));
  for (int i = 0; i < count; ++i)
    ERRRET(ReadNamedBlob());
  ERRRET(Count(count));
  for (int i = 0; i < count; ++i)
    ERRRET(ReadSourceLink());

  ERRRET(Int(m_into.m_nPdmId1));
  ERRRET(Int(m_into.m_nPdmId2));
  ERRRET(Variant(m_into.m_ownerId));
  if (Has(5, 1)) {
    // The owner's 16-byte id alone, as the first writers kept it; the complete work id follows
    // in later chunks.
    GUID unused{};
    ERRRET(m_stream->readGuid(&unused));
  }
  if (Has(5, 2)) {
    ERRRET(Count(count));
    for (int i = 0; i < count; ++i)
      ERRRET(ReadObjectLink());
  }
  if (Has(5, 3))
    for (int i = 0; i < m_into.m_objectLinks.GetSize(); ++i)
      ERRRET(Int(m_into.m_objectLinks[i]->nSheet));
  if (Has(5, 4)) {
    ERRRET(ReadKeySet(m_into.m_mergeToPageEndKeys));
    ERRRET(ReadNameSet(m_into.m_mergeToPageEndNames));
    parts |= CSpecification::LoadedBit<SpcMergeSetGroup>();
  }
  if (Has(6, 5)) {
    ERRRET(m_stream->readWorkId(&m_into.m_ownerWorkId));
    parts |= CSpecification::LoadedBit<SpcOwnerWorkIdGroup>();
  }
  BYTE ignored = 0;
  if (Has(6, 6))
    ERRRET(Byte(ignored));
  if (Has(7, 7)) {
    ERRRET(Int(m_into.m_nExportSettingsChanged));
    parts |= CSpecification::LoadedBit<SpcExportChangedGroup>();
  }
  if (Has(7, 8))
    ERRRET(Byte(ignored));
  // Chunks from before the flag was stored came from specifications that had their style.
  m_into.m_bInitialized = 1;
  if (Has(7, 9))
    ERRRET(Byte(m_into.m_bInitialized));
  if (Has(7, 10)) {
    ERRRET(ReadNameSet(m_into.m_exportExcludedNames));
    parts |= CSpecification::LoadedBit<SpcExcludedNameGroup>();
  }
  if (Has(7, 11))
    for (int i = 0; i < m_into.m_objectLinks.GetSize(); ++i) {
      ObjectLink* link = m_into.m_objectLinks[i];
      for (int k = 0; k < link->items.GetSize(); ++k)
        ERRRET(Int(link->items[k].nCount));
    }
  if (Has(7, 12)) {
    ERRRET(ReadKeySet(m_into.m_newSheetKeys));
    ERRRET(ReadNameSet(m_into.m_newSheetNames));
    parts |= CSpecification::LoadedBit<SpcNewSheetSetGroup>();
  }
  if (Has(7, 13)) {
    ERRRET(Byte(m_into.m_b3D));
    parts |= CSpecification::LoadedBit<Spc3DGroup>();
  }
  return S_OK;
}

namespace {

// A chunk of these versions predates the owner links of specification entities: while the host
// loads objects to be converted, the active document's entities get them repaired on conversion.
void NoteOlderLayoutInActiveDocument() {
  constexpr DWORD kConvertFlag = 0x20;
  if (!gpKyObjManager || !gpKyDocManager || !(gpKyObjManager->getFlags() & kConvertFlag))
    return;
  MComQIPtr<IKyDocument, &IID_IKyDocument> document;
  gpKyDocManager->getActiveDocument(document);
  if (document && !kyrIsNullWorkID(document->getWorkId()))
    SpcModel::NoteDocumentToConvert(document->getWorkId());
}

} // namespace

ISpecificationStyle* CSpecification::NewStyle() { return CallCreateSpcStyle(nullptr); }

HRESULT CSpecification::Load(IKyrStream* stream, WORD* major, WORD* minor) {
  ERRRET_PTR(stream);
  WORD chunkMajor = 0;
  WORD chunkMinor = 0;
  ERRRET(stream->readChunk(&chunkMajor, &chunkMinor, nullptr));
  if (major)
    *major = chunkMajor;
  if (minor)
    *minor = chunkMinor;
  ReadChunkScope chunk(stream);

  if (chunkMajor == 1) {
    KYRVariant bytes;
    ERRRET(stream->readByteArray(&bytes));
    ERRRET(chunk.Close());
    const int used = LoadLegacy(bytes.GetByteArray(), bytes.GetCount());
    if (used > 0) {
      // A chunk older than the stored flag counts as initialized, the legacy one too.
      m_bInitialized = 1;
      return S_OK;
    }
    // The legacy results told by the codes the stream gives for the same causes.
    switch (used) {
    case SPC_LEGACY_NEWER: return SPC_E_NEWER_CHUNK;
    case SPC_LEGACY_NO_STYLE: return SPC_E_NO_STYLE;
    case SPC_LEGACY_NO_RECORD: return SPC_E_RECORD_NOT_ADDED;
    default: return KYRSTM_E_CORRUPT;
    }
  }
  if (chunkMajor > SPC_CHUNK_MAJOR)
    return SPC_E_NEWER_CHUNK;

  CSpecification staged;
  unsigned parts = 0;
  SpcStreamReader reader(*this, stream, chunkMajor, chunkMinor, staged);
  const HRESULT result = reader.Read(parts);
  if (result != S_OK)
    return result;
  ERRRET(chunk.Close());
  if (chunkMajor >= 5 && chunkMinor >= 1 && chunkMinor <= 4)
    NoteOlderLayoutInActiveDocument();
  staged.CompleteAdditionalPartitions();
  TakeLoaded(staged, parts);
  ++m_nStoreChanges;
  return S_OK;
}

void CSpecification::CompleteAdditionalPartitions() {
  if (!m_pStyle || !m_pStyle->GetStyleFlag())
    return;
  KyrStringW format;
  LoadCaption(&format, IDS_HEADER_ITEM_TEXT);
  // Many records share a few keys: each key is looked at once.
  std::unordered_set<int> seen;
  KYRPOSITION pos = m_records.GetStartPosition();
  while (pos) {
    const int* id;
    CRecord** record;
    m_records.GetNextAssoc(pos, id, record);
    KYRVariant value;
    if (!record || !*record || !(*record)->GetValue(SPC_FIELD_ADDITIONAL_PARTITION, value))
      continue;
    if (value.GetType() != KYRVT_INT || value.GetInt() <= 0)
      continue;
    const int key = value.GetInt();
    if (!seen.insert(key).second)
      continue;
    if (m_pStyle->FindHeaderItem(key, nullptr))
      continue;
    StyleHeaderItem item;
    item.nKey = key;
    item.strText.Format(u"%s %02i", static_cast<const WCHAR*>(format), key);
    m_pStyle->SetHeaderItem(&item);
  }
  m_pStyle->SetStyleFlag(0);
}

// ---- Writing ----

namespace {

// Writes the items in order and keeps the first failure.
class SpcStreamWriter {
public:
  explicit SpcStreamWriter(IKyrStream* stream) noexcept : m_stream(stream) {}

  HRESULT Int(int value) { return m_stream->writeInt(value); }
  HRESULT Byte(BYTE value) { return m_stream->writeByte(value); }
  HRESULT Text(const KyrStringW& text) { return m_stream->writeKyrString(text); }
  HRESULT Variant(const KYRVariant& value) { return m_stream->writeVariant(value); }
  HRESULT Names(const KyrArray<KyrStringW>& names) {
    ERRRET(Int(names.GetSize()));
    for (int i = 0; i < names.GetSize(); ++i)
      ERRRET(Text(names[i]));
    return S_OK;
  }
  HRESULT Keys(const KyrArray<int>& keys) {
    ERRRET(Int(keys.GetSize()));
    for (int i = 0; i < keys.GetSize(); ++i)
      ERRRET(Int(keys[i]));
    return S_OK;
  }

private:
  IKyrStream* m_stream;
};

} // namespace

HRESULT CSpecification::Save(IKyrStream* stream) {
  if (!m_pStyle)
    return SPC_E_NO_STYLE;
  ERRRET_PTR(stream);

  // The style writes itself first, so that a style that cannot leaves the stream untouched.
  StreamPtr nested;
  if (FAILED(kyrCreateStream(nested, 0)) || !nested)
    return SPC_E_NO_STREAM;
  const HRESULT styleResult = m_pStyle->Write(nested);
  if (styleResult != S_OK)
    return styleResult;

  ERRRET(stream->beginChunk(SPC_CHUNK_MAJOR, SPC_CHUNK_MINOR, 0));
  WriteChunkScope chunk(stream);
  SpcStreamWriter out(stream);
  ERRRET(stream->writeStream(nested));

  ERRRET(out.Int(GetPropertyCount()));
  if (HasProperties()) {
    LONG_PTR pos = 1;
    while (pos) {
      SpcProperty property;
      NextProperty(pos, property);
      ERRRET(stream->beginChunk(1, 1, 0));
      WriteChunkScope element(stream);
      ERRRET(out.Text(property.strCaption));
      ERRRET(out.Text(property.strValue));
      ERRRET(out.Text(property.strKey));
      ERRRET(out.Text(property.strDisplayCaption));
      ERRRET(element.Close());
    }
  }

  ERRRET(out.Int(GetRecordCount()));
  KYRPOSITION pos = GetFirstRecordPosition();
  while (pos) {
    CRecord* record;
    GetNextRecord(pos, record);
    if (!record)
      continue;
    ERRRET(stream->beginChunk(1, 0, 0));
    WriteChunkScope element(stream);
    ERRRET(out.Int(record->GetId()));
    ERRRET(out.Int(record->GetFieldCount()));
    int fieldId = -1;
    KYRVariant value;
    while (record->NextField(fieldId, value)) {
      ERRRET(out.Int(fieldId));
      ERRRET(out.Variant(value));
    }
    ERRRET(element.Close());
  }

  ERRRET(out.Int(m_namedData.GetCount()));
  pos = m_namedData.GetStartPosition();
  while (pos) {
    const KyrStringW* name;
    SpcNamedBlob* blob;
    m_namedData.GetNextAssoc(pos, name, blob);
    if (!name || !blob)
      continue;
    ERRRET(stream->beginChunk(1, 0, 0));
    WriteChunkScope element(stream);
    ERRRET(out.Text(*name));
    ERRRET(stream->writeBytes(blob->pBytes, blob->nSize));
    ERRRET(element.Close());
  }

  ERRRET(out.Int(m_sourceLinks.GetSize()));
  for (int i = 0; i < m_sourceLinks.GetSize(); ++i) {
    ERRRET(stream->beginChunk(1, 0, 0));
    WriteChunkScope element(stream);
    ERRRET(out.Variant(m_sourceLinks[i]->key));
    ERRRET(out.Int(m_sourceLinks[i]->nRecordId));
    ERRRET(element.Close());
  }

  ERRRET(out.Int(m_nPdmId1));
  ERRRET(out.Int(m_nPdmId2));
  ERRRET(out.Variant(m_ownerId));
  ERRRET(stream->writeGuid(m_ownerWorkId.id));

  ERRRET(out.Int(m_objectLinks.GetSize()));
  for (int i = 0; i < m_objectLinks.GetSize(); ++i) {
    const ObjectLink& link = *m_objectLinks[i];
    ERRRET(out.Variant(link.key));
    ERRRET(out.Text(link.strText));
    ERRRET(out.Int(link.zoneTexts.GetCount()));
    KYRPOSITION zone = link.zoneTexts.GetStartPosition();
    while (zone) {
      const int* index;
      KyrStringW* text;
      link.zoneTexts.GetNextAssoc(zone, index, text);
      if (!index || !text)
        continue;
      ERRRET(out.Int(*index));
      ERRRET(out.Text(*text));
    }
    ERRRET(out.Int(link.items.GetSize()));
    for (int k = 0; k < link.items.GetSize(); ++k) {
      const ObjectLinkItem& item = link.items[k];
      ERRRET(out.Int(item.nShownPosition));
      ERRRET(out.Int(item.nRecordId));
      ERRRET(out.Variant(item.sourceKey));
      ERRRET(out.Text(item.strPositionText));
      ERRRET(out.Text(item.strText2));
      ERRRET(out.Int(item.bShown));
      ERRRET(out.Int(item.nValue));
    }
  }
  for (int i = 0; i < m_objectLinks.GetSize(); ++i)
    ERRRET(out.Int(m_objectLinks[i]->nSheet));

  ERRRET(out.Keys(m_mergeToPageEndKeys));
  ERRRET(out.Names(m_mergeToPageEndNames));
  ERRRET(stream->writeWorkId(m_ownerWorkId));
  ERRRET(out.Byte(0));
  ERRRET(out.Int(m_nExportSettingsChanged));
  ERRRET(out.Byte(1));
  ERRRET(out.Byte(m_bInitialized));
  ERRRET(out.Names(m_exportExcludedNames));
  for (int i = 0; i < m_objectLinks.GetSize(); ++i)
    for (int k = 0; k < m_objectLinks[i]->items.GetSize(); ++k)
      ERRRET(out.Int(m_objectLinks[i]->items[k].nCount));
  ERRRET(out.Keys(m_newSheetKeys));
  ERRRET(out.Names(m_newSheetNames));
  ERRRET(out.Byte(m_b3D));
  return chunk.Close();
}
