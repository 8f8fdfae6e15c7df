// Shared by the stream and legacy tests and by the two fuzz targets: a style that stores itself
// (the style's own stream belongs to the style code), a specification whose loaders use it and
// whose members the tests can reach, a text dump to compare specifications by, streams, and the
// writers of older chunks and of legacy buffers.
#pragma once

#include "Specification/SpcFields.h"
#include "Specification/SpcLegacy.h"
#include "Specification/Specification.h"
#include "Style/SpecificationStyle.h"

#include <KYRVariant.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <KyrStream.h>
#include <KyrWorkId.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace spctest {

inline std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p) {
    const char16_t c = *p;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A value as "type:text", work ids with their sub-id.
inline std::string ValueText(const KYRVariant& value) {
  std::string text = std::to_string(value.GetType()) + ":" + Narrow(value.ToString());
  if (value.GetType() == KYRVT_WORKID)
    text += "/" + std::to_string(value.GetWorkId().subId);
  return text;
}

// A style that writes its name, document type and flag in a chunk of its own and reads them back.
// The knobs make its stream operations fail with a given result.
class StreamStyle : public CSpecificationStyle {
public:
  static inline HRESULT writeResult = S_OK;
  static inline HRESULT readResult = S_OK;
  static inline int legacyResult = 4; // what ReadLegacy answers; it reads a 4-byte document type

  HRESULT Write(IKyrStream* stream) override {
    if (writeResult != S_OK)
      return writeResult;
    stream->beginChunk(1, 0, 0);
    stream->writeKyrString(KyrStringW(GetName()));
    stream->writeInt(GetDocumentType());
    stream->writeByte(GetStyleFlag());
    return stream->endChunk();
  }
  HRESULT Read(IKyrStream* stream) override {
    if (readResult != S_OK)
      return readResult;
    KyrStringW name;
    LONG type = 0;
    BYTE flag = 0;
    HRESULT hr = stream->readChunk(nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr))
      hr = stream->readKyrString(&name);
    if (SUCCEEDED(hr))
      hr = stream->readInt(&type);
    if (SUCCEEDED(hr))
      hr = stream->readByte(&flag);
    if (FAILED(hr))
      return hr;
    stream->endReadChunk();
    InitForDocumentType(type);
    SetName(name);
    SetStyleFlag(flag);
    return S_OK;
  }
  int ReadLegacy(const BYTE* bytes, int length) override {
    if (legacyResult <= 0)
      return legacyResult;
    if (length < static_cast<int>(sizeof(LONG)))
      return 0;
    LONG type;
    std::memcpy(&type, bytes, sizeof(type));
    InitForDocumentType(type);
    return legacyResult;
  }

  static void ResetKnobs() {
    writeResult = S_OK;
    readResult = S_OK;
    legacyResult = 4;
  }
};

inline MObjPtr<ISpecificationStyle> NewStreamStyle(int type = SPC_DOC_SIMPLE) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(new StreamStyle());
  style->InitForDocumentType(type);
  return style;
}

// A specification whose loaders read into StreamStyle, with the members that later code sets
// open to the tests.
class StreamSpecification : public CSpecification {
public:
  bool noStyle = false; // the loaders get no style

  using CSpecification::m_b3D;
  using CSpecification::m_bInitialized;
  using CSpecification::m_exportExcludedNames;
  using CSpecification::m_mergeToPageEndKeys;
  using CSpecification::m_mergeToPageEndNames;
  using CSpecification::m_newSheetKeys;
  using CSpecification::m_newSheetNames;
  using CSpecification::m_nExportSettingsChanged;
  using CSpecification::m_nPdmId1;
  using CSpecification::m_nPdmId2;
  using CSpecification::m_ownerId;
  using CSpecification::m_ownerWorkId;
  using CSpecification::m_pStyle;

  CRecord* Record(int id) { return FindRecord(id); }

  // Every member that the stream keeps, in a form that compares: records by id with their fields
  // in order, blobs by name, lists and sets in order.
  std::string Dump() {
    std::string out = "style ";
    out += m_pStyle ? Narrow(m_pStyle->GetName()) + "/" + std::to_string(m_pStyle->GetDocumentType()) : "none";
    std::map<int, std::string> records;
    KYRPOSITION pos = GetFirstRecordPosition();
    while (pos) {
      CRecord* record;
      GetNextRecord(pos, record);
      std::string fields;
      int field = -1;
      KYRVariant value;
      while (record->NextField(field, value))
        fields += " " + std::to_string(field) + "=" + ValueText(value);
      records[record->GetId()] = fields;
    }
    for (const auto& [id, fields] : records)
      out += "\nrecord " + std::to_string(id) + ":" + fields;
    LONG_PTR property = HasProperties();
    while (property) {
      SpcProperty p;
      NextProperty(property, p);
      out += "\nproperty " + Narrow(p.strKey) + "|" + Narrow(p.strCaption) + "|" + Narrow(p.strDisplayCaption) + "|" +
             Narrow(p.strValue);
    }
    std::map<std::string, std::string> blobs;
    KYRPOSITION blob = GetFirstNamedDataPosition();
    while (blob) {
      WCHAR name[256];
      GetNextNamedData(blob, name);
      std::vector<BYTE> bytes(static_cast<size_t>(GetNamedData(name, nullptr, 0)));
      GetNamedData(name, bytes.data(), static_cast<int>(bytes.size()));
      std::string hex;
      for (BYTE b : bytes)
        hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
      blobs[Narrow(name)] = hex;
    }
    for (const auto& [name, hex] : blobs)
      out += "\nblob " + name + "=" + hex;
    for (int i = 0; i < m_sourceLinks.GetSize(); ++i)
      out += "\nsource " + ValueText(m_sourceLinks[i]->key) + " -> " + std::to_string(m_sourceLinks[i]->nRecordId);
    for (int i = 0; i < m_objectLinks.GetSize(); ++i) {
      const ObjectLink& link = *m_objectLinks[i];
      out += "\nobject " + ValueText(link.key) + " '" + Narrow(link.strText) + "' sheet " + std::to_string(link.nSheet);
      std::map<int, std::string> zones;
      KYRPOSITION zone = link.zoneTexts.GetStartPosition();
      while (zone) {
        const int* index;
        KyrStringW* text;
        link.zoneTexts.GetNextAssoc(zone, index, text);
        zones[*index] = Narrow(*text);
      }
      for (const auto& [index, text] : zones)
        out += " zone " + std::to_string(index) + "=" + text;
      for (int k = 0; k < link.items.GetSize(); ++k) {
        const ObjectLinkItem& item = link.items[k];
        out += "\n  item " + std::to_string(item.nShownPosition) + " " + std::to_string(item.nRecordId) + " " +
               ValueText(item.sourceKey) + " '" + Narrow(item.strPositionText) + "' '" + Narrow(item.strText2) + "' " +
               std::to_string(item.bShown) + " " + std::to_string(item.nValue) + " count " +
               std::to_string(item.nCount);
      }
    }
    out += "\npdm " + std::to_string(m_nPdmId1) + " " + std::to_string(m_nPdmId2) + " owner " + ValueText(m_ownerId);
    KyrStringW guid;
    GuidToText(m_ownerWorkId.id, guid);
    out += " work " + Narrow(guid) + "/" + std::to_string(m_ownerWorkId.subId);
    out += "\nmerge" + Keys(m_mergeToPageEndKeys) + Names(m_mergeToPageEndNames);
    out += "\nnew sheet" + Keys(m_newSheetKeys) + Names(m_newSheetNames);
    out += "\nexcluded" + Names(m_exportExcludedNames);
    out += "\nflags changed " + std::to_string(m_nExportSettingsChanged) + " initialized " +
           std::to_string(m_bInitialized) + " 3d " + std::to_string(m_b3D);
    return out;
  }

  // Ids of the records in the store, ascending.
  std::vector<int> RecordIds() {
    std::vector<int> ids;
    KYRPOSITION pos = GetFirstRecordPosition();
    while (pos) {
      int id = -1;
      GetNextRecordId(pos, id);
      ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

protected:
  ISpecificationStyle* NewStyle() override { return noStyle ? nullptr : new StreamStyle(); }

private:
  static std::string Keys(const KyrArray<int>& keys) {
    std::string out;
    for (int i = 0; i < keys.GetSize(); ++i)
      out += " " + std::to_string(keys[i]);
    return out;
  }
  static std::string Names(const KyrArray<KyrStringW>& names) {
    std::string out;
    for (int i = 0; i < names.GetSize(); ++i)
      out += " '" + Narrow(names[i]) + "'";
    return out;
  }
};

inline MObjPtr<StreamSpecification> NewStreamSpecification() {
  MObjPtr<StreamSpecification> spc;
  spc.Attach(new StreamSpecification());
  spc->Initialize();
  spc->SetStyle(NewStreamStyle());
  return spc;
}

// A stream of the host with one reference, released at the end of the scope.
class Stream {
public:
  Stream() { kyrCreateStream(&m_p, 0); }
  explicit Stream(const std::vector<BYTE>& bytes) : Stream() { SetBytes(bytes); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (m_p)
      m_p->Release();
  }
  IKyrStream* operator->() const { return m_p; }
  operator IKyrStream*() const { return m_p; }
  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> bytes;
    kytyp::StreamGetBytes(m_p, bytes);
    return bytes;
  }
  void SetBytes(const std::vector<BYTE>& bytes) { kytyp::StreamSetBytes(m_p, bytes.data(), bytes.size()); }

private:
  IKyrStream* m_p = nullptr;
};

// ---- A specification with a value in every member the stream keeps ----

inline GUID TestGuid(int n) {
  GUID id{};
  id.Data1 = 0x1234560u + static_cast<DWORD>(n);
  id.Data2 = 0xABCD;
  id.Data3 = static_cast<WORD>(n);
  for (int k = 0; k < 8; ++k)
    id.Data4[k] = static_cast<BYTE>(0x10 * k + n);
  return id;
}

inline void Fill(StreamSpecification& spc) {
  spc.AddRecord(1);
  CRecord* r = spc.Record(1);
  r->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(3)));
  r->SetValue(SPC_FIELD_NAME, KYRVariant(u"Болт М12х60"));
  r->SetValue(SPC_FIELD_MARK, KYRVariant(u"ГОСТ 7798-70"));
  r->SetValue(SPC_FIELD_COUNT, KYRVariant(2.5));
  r->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(4)));
  r->SetValue(SPC_FIELD_PURCHASE, KYRVariant(true));
  spc.AddRecord(2);
  r = spc.Record(2);
  const LONG ints[] = {7, -8, 9};
  const double doubles[] = {0.5, -1e300};
  const KyrStringW texts[] = {KyrStringW(u"a"), KyrStringW(u""), KyrStringW(u"Ж")};
  const BYTE bytes[] = {0, 1, 0xFF};
  KYRVariant v;
  v.SetIntArray(ints, 3);
  r->SetValue(1010, v);
  v.SetDoubleArray(doubles, 2);
  r->SetValue(1011, v);
  v.SetStringArray(texts, 3);
  r->SetValue(1012, v);
  v.SetByteArray(bytes, 3);
  r->SetValue(SPC_FIELD_FILE, v);
  kyrWorkID work(TestGuid(1));
  work.subId = 7;
  r->SetValue(999, KYRVariant(work));
  r->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(static_cast<LONG>(-5)));
  spc.AddRecord(7); // no fields

  SpcProperty p;
  p.strKey = u"Designation";
  p.strCaption = u"Mark";
  p.strDisplayCaption = u"Mark";
  p.strValue = u"АБВГ.123456.001";
  spc.SetProperty(p);
  p.strKey = u"Own";
  p.strCaption = u"Own caption";
  p.strDisplayCaption = u"Shown";
  p.strValue = u"";
  spc.SetProperty(p);

  const int mass = 1;
  spc.SetNamedData(u"Specification.bUpdateMass", &mass, 4);
  spc.SetNamedData(u"Empty", nullptr, 0);
  const int opened[] = {-65536 + 3, SPC_OPENED_PARTITIONS_END};
  spc.SetNamedData(u"Tabulon.OpenedPartitions", opened, sizeof(opened));

  SourceLink source;
  source.key = KYRVariant(u"part-1");
  source.nRecordId = 1;
  spc.SetSourceLink(source);
  source.key = KYRVariant(kyrWorkID(TestGuid(2)));
  source.nRecordId = -1;
  spc.SetSourceLink(source);

  ObjectLink link;
  link.key = KYRVariant(static_cast<LONG>(77));
  link.strText = u"leader";
  link.zoneTexts[0] = KyrStringW(u"A1");
  link.zoneTexts[2] = KyrStringW(u"B3");
  link.nSheet = 2;
  ObjectLinkItem item;
  item.nShownPosition = 4;
  item.nRecordId = 1;
  item.sourceKey = KYRVariant(u"part-1");
  item.strPositionText = u"4";
  item.strText2 = u"x";
  item.bShown = 1;
  item.nValue = 9;
  item.nCount = 3;
  link.items.Add(item);
  item.nShownPosition = 0;
  item.nRecordId = 2;
  item.sourceKey = KYRVariant();
  item.strPositionText = u"";
  item.bShown = 0;
  item.nCount = 1;
  link.items.Add(item);
  spc.SetObjectLink(link);
  ObjectLink bare;
  bare.key = KYRVariant(u"bare");
  spc.SetObjectLink(bare);

  spc.m_nPdmId1 = 12;
  spc.m_nPdmId2 = 34;
  spc.m_ownerId = KYRVariant(u"owner");
  spc.m_ownerWorkId = kyrWorkID(TestGuid(3));
  spc.m_ownerWorkId.subId = 5;
  spc.m_mergeToPageEndKeys.Add(0x10003);
  spc.m_mergeToPageEndKeys.Add(-1);
  spc.m_mergeToPageEndNames.Add(KyrStringW(u"Parts"));
  spc.m_newSheetKeys.Add(65536 + 2);
  spc.m_newSheetNames.Add(KyrStringW(u"Assembly"));
  spc.m_newSheetNames.Add(KyrStringW(u"Others"));
  spc.m_exportExcludedNames.Add(KyrStringW(u"Approve"));
  spc.m_nExportSettingsChanged = 1;
  spc.m_bInitialized = 1;
  spc.m_b3D = 1;
}

// ---- The chunk as the writer of an older version made it ----

// One step of writing: a field, or the opening (+1) or closing (-1) of a chunk; count marks the
// fields that give the number of elements that follow.
struct WriteStep {
  int depth;
  std::function<HRESULT(IKyrStream*)> write;
  bool count = false;
};

// Whether the chunk (major, minor) carries the item that came with (sinceMajor, sinceMinor).
inline bool Has(WORD major, WORD minor, WORD sinceMajor, WORD sinceMinor) {
  return major >= sinceMajor && minor >= sinceMinor;
}

// The body of a chunk (major, minor) of the specification, step by step, item by item as the
// format lists them; properties in chunks of (propertyMajor, propertyMinor).
inline std::vector<WriteStep> ChunkSteps(StreamSpecification& spc, WORD major, WORD minor, WORD propertyMajor = 1,
                                         WORD propertyMinor = 1) {
  std::vector<WriteStep> steps;
  auto field = [&](std::function<HRESULT(IKyrStream*)> write) { steps.push_back({0, std::move(write)}); };
  auto open = [&](WORD ma, WORD mi) { steps.push_back({1, [=](IKyrStream* s) { return s->beginChunk(ma, mi, 0); }}); };
  auto close = [&] { steps.push_back({-1, [](IKyrStream* s) { return s->endChunk(); }}); };
  auto integer = [&](int value) { field([=](IKyrStream* s) { return s->writeInt(value); }); };
  auto counted = [&](int value) {
    integer(value);
    steps.back().count = true;
  };
  auto text = [&](const KyrStringW& value) { field([=](IKyrStream* s) { return s->writeKyrString(value); }); };
  auto variant = [&](const KYRVariant& value) { field([=](IKyrStream* s) { return s->writeVariant(value); }); };
  auto byte = [&](BYTE value) { field([=](IKyrStream* s) { return s->writeByte(value); }); };

  ISpecificationStyle* style = spc.m_pStyle;
  field([style](IKyrStream* s) {
    IKyrStream* nested = nullptr;
    kyrCreateStream(&nested, 0);
    style->Write(nested);
    const HRESULT hr = s->writeStream(nested);
    nested->Release();
    return hr;
  });
  counted(spc.GetPropertyCount());
  LONG_PTR property = spc.HasProperties();
  while (property) {
    SpcProperty p;
    spc.NextProperty(property, p);
    open(propertyMajor, propertyMinor);
    text(p.strCaption);
    text(p.strValue);
    if (propertyMajor >= 1 && propertyMinor >= 1) {
      text(p.strKey);
      text(p.strDisplayCaption);
    }
    close();
  }
  counted(spc.GetRecordCount());
  KYRPOSITION pos = spc.GetFirstRecordPosition();
  while (pos) {
    CRecord* record;
    spc.GetNextRecord(pos, record);
    open(1, 0);
    integer(record->GetId());
    counted(record->GetFieldCount());
    int id = -1;
    KYRVariant value;
    while (record->NextField(id, value)) {
      integer(id);
      variant(value);
    }
    close();
  }
  counted(spc.GetNamedDataCount());
  KYRPOSITION blob = spc.GetFirstNamedDataPosition();
  while (blob) {
    WCHAR name[256];
    spc.GetNextNamedData(blob, name);
    std::vector<BYTE> bytes(static_cast<size_t>(spc.GetNamedData(name, nullptr, 0)));
    spc.GetNamedData(name, bytes.data(), static_cast<int>(bytes.size()));
    open(1, 0);
    text(KyrStringW(name));
    field([bytes](IKyrStream* s) { return s->writeBytes(bytes.data(), static_cast<int>(bytes.size())); });
    close();
  }
  counted(spc.GetSourceLinkCount());
  for (LONG_PTR i = 1; i <= spc.GetSourceLinkCount(); ++i) {
    // The list in its order: GetNextSourceLink runs backwards, so take entry i directly.
    LONG_PTR at = i;
    SourceLink link;
    spc.GetNextSourceLink(at, link);
    open(1, 0);
    variant(link.key);
    integer(link.nRecordId);
    close();
  }
  integer(spc.m_nPdmId1);
  integer(spc.m_nPdmId2);
  variant(spc.m_ownerId);
  const kyrWorkID work = spc.m_ownerWorkId;
  if (Has(major, minor, 5, 1))
    field([work](IKyrStream* s) { return s->writeGuid(work.id); });
  std::vector<ObjectLink> links;
  for (LONG_PTR i = 1; i <= spc.GetObjectLinkCount(); ++i) {
    LONG_PTR at = i;
    links.emplace_back();
    spc.GetNextObjectLink(at, links.back());
  }
  if (Has(major, minor, 5, 2)) {
    counted(static_cast<int>(links.size()));
    for (const ObjectLink& link : links) {
      variant(link.key);
      text(link.strText);
      counted(link.zoneTexts.GetCount());
      KYRPOSITION zone = link.zoneTexts.GetStartPosition();
      while (zone) {
        const int* index;
        KyrStringW* zoneText;
        link.zoneTexts.GetNextAssoc(zone, index, zoneText);
        integer(*index);
        text(*zoneText);
      }
      counted(link.items.GetSize());
      for (int k = 0; k < link.items.GetSize(); ++k) {
        const ObjectLinkItem& item = link.items[k];
        integer(item.nShownPosition);
        integer(item.nRecordId);
        variant(item.sourceKey);
        text(item.strPositionText);
        text(item.strText2);
        integer(item.bShown);
        integer(item.nValue);
      }
    }
  }
  if (Has(major, minor, 5, 3))
    for (const ObjectLink& link : links)
      integer(link.nSheet);
  auto keys = [&](const KyrArray<int>& list) {
    counted(list.GetSize());
    for (int i = 0; i < list.GetSize(); ++i)
      integer(list[i]);
  };
  auto names = [&](const KyrArray<KyrStringW>& list) {
    counted(list.GetSize());
    for (int i = 0; i < list.GetSize(); ++i)
      text(list[i]);
  };
  if (Has(major, minor, 5, 4)) {
    keys(spc.m_mergeToPageEndKeys);
    names(spc.m_mergeToPageEndNames);
  }
  if (Has(major, minor, 6, 5))
    field([work](IKyrStream* s) { return s->writeWorkId(work); });
  if (Has(major, minor, 6, 6))
    byte(0);
  if (Has(major, minor, 7, 7))
    integer(spc.m_nExportSettingsChanged);
  if (Has(major, minor, 7, 8))
    byte(1);
  if (Has(major, minor, 7, 9))
    byte(spc.m_bInitialized);
  if (Has(major, minor, 7, 10))
    names(spc.m_exportExcludedNames);
  if (Has(major, minor, 7, 11))
    for (const ObjectLink& link : links)
      for (int k = 0; k < link.items.GetSize(); ++k)
        integer(link.items[k].nCount);
  if (Has(major, minor, 7, 12)) {
    keys(spc.m_newSheetKeys);
    names(spc.m_newSheetNames);
  }
  if (Has(major, minor, 7, 13))
    byte(spc.m_b3D);
  return steps;
}

// Writes the chunk (major, minor) with the first count steps of its body; chunks the cut leaves
// open are closed, so the result is well-formed and merely short.
inline void WriteChunk(IKyrStream* stream, WORD major, WORD minor, const std::vector<WriteStep>& steps,
                       size_t count = SIZE_MAX) {
  stream->beginChunk(major, minor, 0);
  int depth = 0;
  for (size_t i = 0; i < steps.size() && i < count; ++i) {
    steps[i].write(stream);
    depth += steps[i].depth;
  }
  for (; depth > 0; --depth)
    stream->endChunk();
  stream->endChunk();
}

// ---- Legacy buffers ----

// Builds a legacy buffer: 32-bit little-endian integers, zero-terminated ANSI texts (given as
// bytes in the code page) and value records.
class LegacyBuffer {
public:
  LegacyBuffer& Int(int32_t value) {
    for (int k = 0; k < 4; ++k)
      bytes.push_back(static_cast<BYTE>(static_cast<uint32_t>(value) >> (8 * k)));
    return *this;
  }
  LegacyBuffer& Text(const std::string& ansi) {
    bytes.insert(bytes.end(), ansi.begin(), ansi.end());
    bytes.push_back(0);
    return *this;
  }
  LegacyBuffer& Raw(const std::vector<BYTE>& raw) {
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    return *this;
  }
  // The head of a value record: type, four unused bytes, the 8-byte field.
  LegacyBuffer& Head(int32_t type, uint64_t field) {
    Int(type);
    Int(0x55555555); // not used
    for (int k = 0; k < 8; ++k)
      bytes.push_back(static_cast<BYTE>(field >> (8 * k)));
    return *this;
  }
  LegacyBuffer& IntValue(int32_t value) { return Head(KYRVT_INT, static_cast<uint32_t>(value)); }
  LegacyBuffer& DoubleValue(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return Head(KYRVT_DOUBLE, bits);
  }
  // A string record: the text, or none (the field 0).
  LegacyBuffer& StringValue(const std::string& ansi) { return Head(KYRVT_STRING, 0x0000000100000000ull).Text(ansi); }
  LegacyBuffer& NoStringValue() { return Head(KYRVT_STRING, 0); }
  LegacyBuffer& BytesValue(const std::vector<BYTE>& raw) {
    return Head(KYRVT_BYTE_ARRAY, static_cast<uint32_t>(raw.size())).Raw(raw);
  }
  LegacyBuffer& WorkIdValue(const GUID& id) {
    Head(KYRVT_WORKID, 0x8000);
    std::vector<BYTE> raw(16);
    std::memcpy(raw.data(), &id, 16); // the id as it lies in memory, little-endian
    return Raw(raw);
  }

  std::vector<BYTE> bytes;
};

// A file-link block of size bytes: the two file-time halves at its start and the path at byte 268.
inline std::vector<BYTE> FileLinkBlock(int32_t low, int32_t high, const std::string& path, size_t size) {
  std::vector<BYTE> block(size, 0xEE);
  LegacyBuffer head;
  head.Int(low).Int(high);
  std::copy(head.bytes.begin(), head.bytes.end(), block.begin());
  if (size > SPC_LEGACY_FILE_PATH_OFFSET) {
    std::copy(path.begin(), path.end(), block.begin() + SPC_LEGACY_FILE_PATH_OFFSET);
    block[SPC_LEGACY_FILE_PATH_OFFSET + path.size()] = 0;
  }
  return block;
}

// A legacy buffer of the version with every part the version carries: a style of the given size
// (its first 4 bytes the document type), two title-block properties and one other, three records
// (one with a File block), two blobs, two source links, the PDM identifiers and the owner id.
inline std::vector<BYTE> SampleLegacyBuffer(int version, int styleSize = 8) {
  LegacyBuffer b;
  b.Int(version).Int(styleSize);
  if (styleSize > 0) {
    b.Int(SPC_DOC_GROUP_A);
    for (int i = 4; i < styleSize; ++i)
      b.bytes.push_back(0xAB);
  }
  b.Int(3);
  b.Text("Mark").Text("\xC0\xC1\xC2.001"); // "Mark" is the caption of "Designation"; the value "АБВ.001"
  b.Text("T_control").Text("Petrov");
  b.Text("No such caption").Text("dropped");
  b.Int(3);
  b.Int(4).Int(4);
  b.Int(SPC_FIELD_NAME).StringValue("\xC1\xEE\xEB\xF2"); // "Болт"
  b.Int(SPC_FIELD_PARTITION).IntValue(3);
  b.Int(SPC_FIELD_COUNT).DoubleValue(2.5);
  b.Int(SPC_FIELD_FILE).BytesValue(FileLinkBlock(0x11223344, 0x55, "C:\\parts\\bolt.kyd", 300));
  b.Int(9).Int(2);
  b.Int(SPC_FIELD_NOTE).NoStringValue();
  b.Int(999).WorkIdValue(TestGuid(4));
  b.Int(12).Int(1);
  b.Int(SPC_FIELD_FILE).BytesValue({});
  b.Int(2);
  b.Text("Specification.bUpdateMass").Int(4).Int(1);
  b.Text("Empty").Int(0);
  if (version >= SPC_LEGACY_SOURCE_LINKS) {
    b.Int(2);
    b.StringValue("part-1").Int(4);
    b.IntValue(5).Int(-1);
  }
  if (version >= SPC_LEGACY_OWNER) {
    b.Int(56).Int(78);
    b.StringValue("legacy owner");
  }
  return b.bytes;
}

// The first size bytes of the buffer (all but the last ones when size is negative).
inline std::vector<BYTE> Cut(const std::vector<BYTE>& bytes, std::ptrdiff_t size) {
  if (size < 0)
    size += static_cast<std::ptrdiff_t>(bytes.size());
  return std::vector<BYTE>(bytes.begin(), bytes.begin() + size);
}

// The legacy buffer inside a chunk of major 1.
inline void WriteLegacyChunk(IKyrStream* stream, const std::vector<BYTE>& buffer, WORD minor = 0) {
  stream->beginChunk(1, minor, 0);
  stream->writeBytes(buffer.data(), static_cast<int>(buffer.size()));
  stream->endChunk();
}

} // namespace spctest
