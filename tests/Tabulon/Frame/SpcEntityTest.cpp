// The specification entity: its stream, its header kept in step with the parent record and the
// title blocks of its formats, and its children.

#include "FrameTestSupport.h"

#include "Frame/KySpecificationObject.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include <KyTypHost.h>
#include <KyHostRecords.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <kywin/testing.h>

namespace spc_entity_test {

using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

// Turns a stream into plain bytes, which the failure cases then patch, join and cut.
std::vector<BYTE> Bytes(IKyrStream* stream) {
  std::vector<BYTE> bytes;
  kytyp::StreamGetBytes(stream, bytes);
  return bytes;
}

// The inverse of Bytes. The returned pointer owns the stream, so a call such as
// LoadData(StreamOf(bytes), 0) keeps it alive until the load has returned.
StreamPtr StreamOf(const std::vector<BYTE>& bytes) {
  StreamPtr stream;
  kyrCreateStream(stream, 0);
  kytyp::StreamSetBytes(stream, bytes.data(), bytes.size());
  return stream;
}

std::u16string Text(const KyrStringW& text) { return std::u16string(static_cast<const WCHAR*>(text)); }

// An entity made apart from any document, with one reference held.
struct LooseEntity {
  CKySpecificationObject* p = new CKySpecificationObject;
  // The entity is reference counted, so it is released and not deleted.
  ~LooseEntity() { p->Release(); }
  CKySpecificationObject* operator->() const { return p; }
};

// GetSpecification hands out a reference that has to be released on each call. A key without a
// value gives empty text, which ExpectKnown relies on.
std::u16string Property(CKySpecificationObject* entity, const WCHAR* key) {
  CSpecification* specification = entity->GetSpecification();
  SpcProperty property;
  specification->GetProperty(key, property);
  specification->release();
  return Text(property.strValue);
}

class SpcEntityStreamTest : public FrameTest {};

// A filled entity: header, two record formats and a property of its specification.
void Fill(CKySpecificationObject* entity, const kyrWorkID& parent, const kyrWorkID& format) {
  entity->SetParentId(parent);
  entity->SetParentRecordId(3);
  entity->SetActive(1);
  // The first flag passes a value on to the parent's record and the second to the main format.
  // Both are off because the ids given here have no object behind them. The trailing tab is there
  // to be trimmed.
  entity->SetDesignation(u"АБВГ.123456.001 СБ\t", false, false);
  entity->SetName(u"Pump", false, false);
  entity->SetFormat(u"A3,A4", false, false);
  entity->SetCount(2, false);
  entity->SetMass(12.5, false);
  entity->SetRecordFormatId(4, format, false);
  // The parent's id serves as a second format id, so two entries with different known values go
  // through the stream.
  entity->SetRecordFormatId(9, parent, false);
}

TEST_F(SpcEntityStreamTest, RoundTripKeepsHeaderRecordFormatsAndSpecification) {
  const kyrWorkID parent = kyrGenerateWorkID();
  const kyrWorkID format = kyrGenerateWorkID();
  LooseEntity saved;
  Fill(saved.p, parent, format);
  StreamPtr stream;
  kyrCreateStream(stream, 0);
  ASSERT_EQ(saved->SaveData(stream), S_OK);

  LooseEntity loaded;
  // Saving leaves the stream at its end, so it has to be rewound before it can be read.
  stream->seek(0, KYRSTM_SEEK_START);
  ASSERT_EQ(loaded->LoadData(stream, 0), S_OK);
  kyrWorkID id;
  loaded->GetParentId(&id);
  EXPECT_EQ(id, parent);
  EXPECT_EQ(loaded->GetParentRecordId(), 3);
  EXPECT_EQ(loaded->IsActive(), 1);
  KyrStringW text;
  loaded->GetDesignation(text);
  EXPECT_EQ(Text(text), u"АБВГ.123456.001 СБ"); // trailing blanks were never stored
  loaded->GetName(text);
  EXPECT_EQ(Text(text), u"Pump");
  loaded->GetFormat(text);
  EXPECT_EQ(Text(text), u"A3,A4");
  EXPECT_EQ(loaded->GetCount(), 2);
  EXPECT_EQ(loaded->GetMass(), 12.5);
  loaded->GetRecordFormatId(id, 4);
  EXPECT_EQ(id, format);
  loaded->GetRecordFormatId(id, 9);
  EXPECT_EQ(id, parent);
  EXPECT_EQ(loaded->RecordFormats().GetCount(), 2);
  // The designation and name are also held as properties of the specification, under "Designation"
  // and "DrawingName", so both copies are checked.
  EXPECT_EQ(Property(loaded.p, u"Designation"), u"АБВГ.123456.001 СБ");
  EXPECT_EQ(Property(loaded.p, u"DrawingName"), u"Pump");
}

TEST_F(SpcEntityStreamTest, NeverInitialisedEntitySavesAndLoads) {
  LooseEntity saved;
  StreamPtr stream;
  kyrCreateStream(stream, 0);
  ASSERT_EQ(saved->SaveData(stream), S_OK);
  LooseEntity loaded;
  stream->seek(0, KYRSTM_SEEK_START);
  EXPECT_EQ(loaded->LoadData(stream, 0), S_OK);
  EXPECT_EQ(loaded->GetParentRecordId(), -1);
  // Loading must use up exactly what saving wrote; a mismatch would put whatever follows in the
  // stream out of step.
  EXPECT_TRUE(stream->isEnd());
}

// The bytes of a saved specification followed by an entity chunk written by write.
template <class Write> std::vector<BYTE> SpecificationThen(WORD specificationMinor, Write write) {
  LooseEntity source;
  CSpecification* specification = source->GetSpecification();
  specification->Initialize();
  SpcProperty property;
  // The author marks the specification part of the data: after a load it shows whether that part
  // was taken, whatever became of the entity's header.
  property.strKey = property.strCaption = property.strDisplayCaption = u"Author";
  property.strValue = u"Ivanov";
  specification->SetProperty(property);
  StreamPtr stream;
  kyrCreateStream(stream, 0);
  EXPECT_EQ(specification->Save(stream), S_OK);
  specification->release();
  std::vector<BYTE> bytes = Bytes(stream);
  // The first field is the specification's chunk: tag, major, minor.
  bytes[3] = static_cast<BYTE>(specificationMinor & 0xFF);
  // The version is stored low byte first, after a one-byte tag and a two-byte major: 13 gives 0x0D
  // in bytes[3] and 0 here.
  bytes[4] = static_cast<BYTE>(specificationMinor >> 8);
  StreamPtr tail;
  kyrCreateStream(tail, 0);
  write(tail.operator IKyrStream*());
  const std::vector<BYTE> more = Bytes(tail);
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

// Writes the header fields in the order the entity reads them, which is by position. No record
// formats follow the last number, so only entries = 0 makes a consistent chunk. Major 1 is
// readable, and 2 stands for a newer format.
void HeaderChunk(IKyrStream* stream, WORD major, LONG entries) {
  stream->beginChunk(major, 0, 0);
  stream->writeWorkId(kyrWorkID(), -1);
  stream->writeInt(7);
  stream->writeBool(false);
  // "NEW" here and 7 above differ from the "OLD" and 5 of Known, so a header that was taken even
  // in part can be told from one left alone.
  stream->writeText(u"NEW");
  stream->writeText(u"");
  stream->writeText(u"");
  stream->writeInt(1);
  stream->writeWorkId(kyrWorkID(), -1);
  stream->writeDouble(1.0);
  stream->writeInt(entries);
  stream->endChunk();
}

// The entity as the failure cases start it: a known header and specification property.
void Known(CKySpecificationObject* entity) {
  // This sets the header field and the specification's "Designation" property together, and
  // ExpectKnown checks both.
  entity->SetDesignation(u"OLD", false, false);
  entity->SetParentRecordId(5);
}

// Checks that a load was all or nothing. The specification comes first in the stream and may read
// well before the header fails, so an empty "Author" shows that it was not kept either.
void ExpectKnown(CKySpecificationObject* entity) {
  KyrStringW text;
  entity->GetDesignation(text);
  EXPECT_EQ(Text(text), u"OLD");
  EXPECT_EQ(entity->GetParentRecordId(), 5);
  EXPECT_EQ(Property(entity, u"Designation"), u"OLD");
  EXPECT_EQ(Property(entity, u"Author"), u"");
}

TEST_F(SpcEntityStreamTest, OlderSpecificationChunkLeavesTheHeader) {
  // With specification minor 5 the load succeeds but the entity chunk is not taken, although the
  // bytes hold one with record 7 and "NEW".
  const std::vector<BYTE> bytes = SpecificationThen(5, [](IKyrStream* s) { HeaderChunk(s, 1, 0); });
  LooseEntity entity;
  Known(entity.p);
  EXPECT_EQ(entity->LoadData(StreamOf(bytes), 0), S_OK);
  KyrStringW text;
  entity->GetDesignation(text);
  EXPECT_EQ(Text(text), u"OLD");
  EXPECT_EQ(entity->GetParentRecordId(), 5);
  EXPECT_EQ(Property(entity.p, u"Author"), u"Ivanov"); // the specification was read
}

TEST_F(SpcEntityStreamTest, RefusedDataLeavesEntityAndSpecification) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    HRESULT expected; // 0: any failure
  };
  std::vector<Case> cases;
  // A newer major has an error code of its own, so a caller can tell it from damaged data.
  cases.push_back(
      {"newer entity chunk", SpecificationThen(13, [](IKyrStream* s) { HeaderChunk(s, 2, 0); }), SPC_E_ENTITY_NEWER});
  // The count claims 2147483647 entries while none follows, so it cannot be believed as it stands.
  cases.push_back(
      {"huge record-format count", SpecificationThen(13, [](IKyrStream* s) { HeaderChunk(s, 1, 0x7FFFFFFF); }), 0});
  cases.push_back(
      {"negative record-format count", SpecificationThen(13, [](IKyrStream* s) { HeaderChunk(s, 1, -1); }), 0});
  cases.push_back({"no entity chunk", SpecificationThen(13, [](IKyrStream*) {}), 0});
  // The uncut data is loaded at the end of the test, which shows that the cuts alone make the
  // truncated cases fail.
  const std::vector<BYTE> whole = SpecificationThen(13, [](IKyrStream* s) { HeaderChunk(s, 1, 0); });
  // The cuts run from the tag byte alone to data that lacks only its last byte.
  for (size_t cut : {size_t{1}, size_t{9}, whole.size() / 2, whole.size() - 30, whole.size() - 1})
    cases.push_back({"truncated", std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<long>(cut)), 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new entity, so what one load leaves behind cannot hide the result of
    // the next.
    LooseEntity entity;
    Known(entity.p);
    const HRESULT hr = entity->LoadData(StreamOf(c.bytes), 0);
    if (c.expected)
      EXPECT_EQ(hr, c.expected);
    else
      EXPECT_TRUE(FAILED(hr));
    ExpectKnown(entity.p);
  }
  // The whole data loads.
  LooseEntity entity;
  EXPECT_EQ(entity->LoadData(StreamOf(whole), 0), S_OK);
  EXPECT_EQ(entity->GetParentRecordId(), 7);
}

// ---- In a document ----

class SpcEntityDocumentTest : public FrameTest {
protected:
  // The class has to be registered before NewEntity can create an entity, and the document has to
  // be open before formats or entities are added to it.
  void SetUp() override {
    FrameTest::SetUp();
    RegisterSpcEntityClass();
    document_ = kytyp::NewDocument(u"Drawing");
    first_ = AddFormat(u"A3", u"Designation", u"D-1", u"DrawingName", u"Sheet one");
    // The order of the two calls matters: first_ heads the chain of sheets. A main format set to
    // second_ therefore becomes first_, and the joined format names read "A3,A4".
    second_ = AddFormat(u"A4", u"Designation", u"D-2", u"DrawingName", u"Sheet two");
  }
  kyrWorkID AddFormat(const char16_t* name, const char16_t* k1, const char16_t* v1, const char16_t* k2,
                      const char16_t* v2) {
    kytyp::FormatInfo format;
    format.id = kyrGenerateWorkID();
    format.name = name;
    format.fields = {u"Author"};
    format.properties.push_back({k1, KYRVariant(v1), u""});
    format.properties.push_back({k2, KYRVariant(v2), u""});
    return kytyp::AddFormat(document_, format);
  }
  // Reads the document's own formats and not the entity, so it shows what was really written to
  // them. "(none)" keeps a missing format or property apart from an empty value.
  std::u16string FormatProperty(const kyrWorkID& id, const char16_t* name) {
    for (const kytyp::FormatInfo& format : kytyp::Formats(document_))
      if (format.id == id)
        for (const auto& property : format.properties)
          if (property.name == name)
            return std::u16string(property.value.ToString());
    return u"(none)";
  }
  // A new entity added to the document; the caller releases it.
  static IKySpecificationObject* NewEntity() {
    // Creating the object gives one reference and QueryInterface a second. The first is released
    // here, and the second passes to the caller.
    IKyObject* object = nullptr;
    EXPECT_EQ(gpKyObjManager->createObject(&object, IID_IKySpecificationObject, 0), S_OK);
    EXPECT_EQ(gpKyObjManager->addObject(object), S_OK);
    void* entity = nullptr;
    object->QueryInterface(IID_IKySpecificationObject, &entity);
    object->Release();
    return static_cast<IKySpecificationObject*>(entity);
  }
  // Asks the document, so an erased entity is no longer counted even while a test still holds a
  // reference to it.
  static int EntityCount() {
    ObjectQuery query;
    query.m_classIds.Add(IID_IKySpecificationObject);
    kyrWorkIDArray ids;
    gpKyObjManager->queryObjects(query, ids);
    return ids.GetSize();
  }
  // A record of the parent's specification in partition "Assembly" with header values.
  static int AssemblyRecord(IKySpecificationObject* parent) {
    // Only fills the record. No child entity appears until OnRecordFieldChanged or
    // CreateChildForRecord is called for the returned id.
    CSpecification* specification = parent->GetSpecification();
    specification->Initialize();
    const int record = specification->AddRecord(-1);
    KYRVariant mark(u"M.001");
    KYRVariant name(u"Gear box");
    KYRVariant count(static_cast<LONG>(3));
    KYRVariant mass(4.25);
    KYRVariant partition(u"Assembly");
    specification->SetRecordValue(record, SPC_FIELD_MARK, mark);
    specification->SetRecordValue(record, SPC_FIELD_NAME, name);
    specification->SetRecordValue(record, SPC_FIELD_COUNT, count);
    specification->SetRecordValue(record, SPC_FIELD_MASS, mass);
    specification->SetRecordValue(record, SPC_FIELD_PARTITION, partition);
    specification->release();
    return record;
  }
  static std::u16string RecordText(IKySpecificationObject* entity, int record, int field) {
    CSpecification* specification = entity->GetSpecification();
    KYRVariant value;
    specification->GetRecordValue(record, field, value);
    specification->release();
    return std::u16string(value.ToString());
  }

  kyrWorkID document_;
  kyrWorkID first_;
  kyrWorkID second_;
};

TEST_F(SpcEntityDocumentTest, ChildTakesTheRecordAndTheParentTakesTheChildsHeader) {
  IKySpecificationObject* parent = NewEntity();
  const int record = AssemblyRecord(parent);
  // The field already holds "Assembly"; this call makes the entity act on it and create the child,
  // which takes the count from 1 to 2.
  ASSERT_EQ(parent->OnRecordFieldChanged(record, SPC_FIELD_PARTITION, 0), S_OK);
  ASSERT_EQ(EntityCount(), 2);
  kyrWorkIDArray ids;
  ObjectQuery query;
  query.m_classIds.Add(IID_IKySpecificationObject);
  gpKyObjManager->queryObjects(query, ids);
  // The parent was added first, so ids[0] is the parent and ids[1] the child. The reference
  // returned here is released at the end of the test.
  IKySpecificationObject* child = GetOwnerEntity(ids[1]);
  ASSERT_NE(child, nullptr);
  KyrStringW text;
  child->GetDesignation(text);
  EXPECT_EQ(Text(text), u"M.001");
  child->GetName(text);
  EXPECT_EQ(Text(text), u"Gear box");
  EXPECT_EQ(child->GetCount(), 3);
  EXPECT_EQ(child->GetMass(), 4.25);
  EXPECT_EQ(child->GetParentRecordId(), record);

  // Designations as the parent record shows them.
  const struct {
    const char16_t* given;
    const char16_t* kept;
    const char16_t* parent;
  } cases[] = {
      {u"АБВГ.123456.001 СБ", u"АБВГ.123456.001 СБ", u"АБВГ.123456.001"},
      {u"АБВГ.123456.001СБ \r\n", u"АБВГ.123456.001СБ", u"АБВГ.123456.001"},
      {u"СБ", u"СБ", u"СБ"},
      {u"A СБ B", u"A СБ B", u"A СБ B"},
      {u"СБ.001 СБ", u"СБ.001 СБ", u"СБ.001"},
  };
  // The child keeps the text with trailing white space removed, and the parent's record also drops
  // one "СБ" at the end. The suffix stays when nothing would be left without it, as in "СБ" alone,
  // or when text follows it, as in "A СБ B".
  for (const auto& c : cases) {
    child->SetDesignation(c.given, true, false);
    child->GetDesignation(text);
    EXPECT_EQ(Text(text), c.kept);
    EXPECT_EQ(RecordText(parent, record, SPC_FIELD_MARK), c.parent);
  }
  // Format: the text without a main format, "A4" with one.
  child->SetFormat(u"A1", true, false);
  EXPECT_EQ(RecordText(parent, record, SPC_FIELD_FORMAT), u"A1");
  child->SetMainFormatId(second_, false, 0);
  kyrWorkID main;
  child->GetMainFormatId(main);
  EXPECT_EQ(main, first_); // the first sheet of the chain
  // With both flags set, the two targets receive different texts: the format's "Format" property
  // takes "A3" as given, while the parent's record shows "A4" because the child now has a main
  // format.
  child->SetFormat(u"A3", true, true);
  EXPECT_EQ(RecordText(parent, record, SPC_FIELD_FORMAT), u"A4");
  EXPECT_EQ(FormatProperty(first_, u"Format"), u"A3");
  child->SetCount(8, true);
  EXPECT_EQ(RecordText(parent, record, SPC_FIELD_COUNT), u"8");

  // Setting the partition to another one erases the child.
  CSpecification* specification = parent->GetSpecification();
  KYRVariant other(u"Details");
  // Storing the value does not touch the child; the notification below erases it.
  specification->SetRecordValue(record, SPC_FIELD_PARTITION, other);
  specification->release();
  EXPECT_EQ(parent->OnRecordFieldChanged(record, SPC_FIELD_PARTITION, 0), S_OK);
  EXPECT_EQ(EntityCount(), 1);
  // The same partition change again finds no child to erase and none to create, which is answered
  // with S_FALSE and not with an error.
  EXPECT_EQ(parent->OnRecordFieldChanged(record, SPC_FIELD_PARTITION, 0), S_FALSE);
  EXPECT_EQ(parent->OnRecordFieldChanged(record, SPC_FIELD_COUNT, 0), S_OK);
  // The child was erased from the document, but this reference is still ours and has to be
  // released.
  child->Release();
  parent->Release();
}

TEST_F(SpcEntityDocumentTest, MainFormatSynchronisesByParameter5061) {
  for (bool write : {true, false}) {
    SCOPED_TRACE(write);
    // The parameter sets the direction when a main format is assigned: true writes the entity's
    // header into the format, false reads the format into the entity.
    kytyp::SetHostParam(KY_PARAM_WRITE_HEADER_TO_FORMAT, KYRVariant(write));
    IKySpecificationObject* entity = NewEntity();
    entity->SetDesignation(u"E-1", false, false);
    entity->SetName(u"Entity", false, false);
    // The middle argument asks for this synchronisation. The child test above passes false there.
    entity->SetMainFormatId(first_, true, 0);
    KyrStringW text;
    entity->GetDesignation(text);
    if (write) {
      EXPECT_EQ(FormatProperty(first_, u"Designation"), u"E-1");
      EXPECT_EQ(FormatProperty(first_, u"DrawingName"), u"Entity");
      EXPECT_EQ(Text(text), u"E-1");
    } else {
      EXPECT_EQ(Text(text), u"D-1");
      entity->GetName(text);
      EXPECT_EQ(Text(text), u"Sheet one");
      entity->GetFormat(text);
      EXPECT_EQ(Text(text), u"A3,A4"); // the chain's format names
    }
    // The format links to the entity.
    IKyObject* format = nullptr;
    gpKyObjManager->getObject(&format, first_);
    IKyHostRecord* record = nullptr;
    ASSERT_EQ(kyGetHostRecord(format, &record), S_OK);
    IKyObject* self = nullptr;
    entity->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&self));
    EXPECT_TRUE(record->hasLink(self->getWorkId()));
    // A kind-1 notification of the format re-reads it; other kinds and sources are refused.
    IKyFormat* asFormat = nullptr;
    format->QueryInterface(IID_IKyFormat, reinterpret_cast<void**>(&asFormat));
    asFormat->setProperty(u"Designation", KYRVariant(u"D-9"));
    // "D-9" is set before the refused calls, so the accepted one below has a new value to bring
    // over.
    EXPECT_EQ(entity->onObjectEvent(format, 2), E_NOTIMPL);
    EXPECT_EQ(entity->onObjectEvent(self, 1), E_FAIL);
    // The notification reads from the format in both passes, so even with the parameter true the
    // entity takes "D-9" and does not write its own value back.
    EXPECT_EQ(entity->onObjectEvent(format, 1), S_OK);
    entity->GetDesignation(text);
    EXPECT_EQ(Text(text), u"D-9");
    // The next pass expects "D-1" and "Sheet one" in the same format, so the values this pass left
    // there are put back.
    asFormat->setProperty(u"Designation", KYRVariant(u"D-1"));
    asFormat->setProperty(u"DrawingName", KYRVariant(u"Sheet one"));
    // Erasing unlinks the format.
    EXPECT_EQ(entity->EraseWithLinked(false), S_OK);
    // The host record is still held, so it can be asked after the entity is gone from the
    // document.
    EXPECT_FALSE(record->hasLink(self->getWorkId()));
    asFormat->Release();
    self->Release();
    record->Release();
    format->Release();
    entity->Release();
  }
}

TEST_F(SpcEntityDocumentTest, RecordFormatFillsTheRecordOrTakesIt) {
  IKySpecificationObject* entity = NewEntity();
  CSpecification* specification = entity->GetSpecification();
  specification->Initialize();
  const int record = specification->AddRecord(-1);
  KYRVariant mark(u"R-1");
  specification->SetRecordValue(record, SPC_FIELD_MARK, mark);
  specification->release();
  kytyp::SetHostParam(KY_PARAM_WRITE_HEADER_TO_FORMAT, KYRVariant(false));
  entity->SetRecordFormatId(record, second_, true);
  // With the parameter false the format fills the record, so "R-1" gives way to "D-2".
  EXPECT_EQ(RecordText(entity, record, SPC_FIELD_MARK), u"D-2");
  EXPECT_EQ(RecordText(entity, record, SPC_FIELD_NAME), u"Sheet two");
  kytyp::SetHostParam(KY_PARAM_WRITE_HEADER_TO_FORMAT, KYRVariant(true));
  entity->SetRecordFormatId(record, first_, true);
  // With the parameter true the record is the source. Its values came from second_ in the step
  // before, so first_ now holds the texts of second_.
  EXPECT_EQ(FormatProperty(first_, u"Designation"), u"D-2");
  EXPECT_EQ(FormatProperty(first_, u"DrawingName"), u"Sheet two");
  entity->SetRecordFormatId(-1, first_, true); // nothing
  kyrWorkID id;
  entity->GetRecordFormatId(id, -1);
  // Record -1 is no record: the call stored nothing for it, and the lookup gives the null id.
  EXPECT_TRUE(kyrIsNullWorkID(id));
  entity->Release();
}

// A sub-assembly renaming its parent's record, and a record's sheet format read into it, write
// one record of a group B item: renamed alone, the record would stand as a second item under the
// item's Position. Such a write is put back and named; one that breaks no rule is taken.
TEST_F(SpcEntityDocumentTest, AWriteThatSplitsAGroupBItemIsPutBackAndNamed) {
  const struct {
    const char* what;
    bool parentRecord; // written by a sub-assembly, else by the record's own sheet format
  } writers[] = {{"a sub-assembly's Name", true}, {"a record's sheet format", false}};
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.what);
    IKySpecificationObject* entity = NewEntity();
    CSpecification* specification = entity->GetSpecification();
    specification->Initialize();
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CreateSpcStyle());
    style->InitForDocumentType(SPC_DOC_GROUP_B);
    specification->SetStyle(style);
    // The id is read after the style is set, so it belongs to a partition of the group B style.
    const LONG partition = specification->GetPartitionId(0);
    // Records with the same Name and Position but different performances form one item. That is
    // why "Valve" at Position 3 is added for performances 0 and 1, and "Gate" at Position 4 only
    // once.
    auto add = [&](const char16_t* name, LONG position, LONG performance) {
      const int id = specification->AddRecord(-1);
      KYRVariant values[] = {KYRVariant(name), KYRVariant(position), KYRVariant(performance), KYRVariant(partition)};
      specification->SetRecordValue(id, SPC_FIELD_NAME, values[0]);
      specification->SetRecordValue(id, SPC_FIELD_POSITION, values[1]);
      specification->SetRecordValue(id, SPC_FIELD_PERFORMANCE, values[2]);
      specification->SetRecordValue(id, SPC_FIELD_PARTITION, values[3]);
      return id;
    };
    const int valve = add(u"Valve", 3, 0); // with its record of 01: one item
    add(u"Valve", 3, 1);
    const int gate = add(u"Gate", 4, 0);
    // The specification has to pass the check before the writes; otherwise a later finding could
    // not be put down to them.
    ASSERT_TRUE(CheckSpecification(*specification, SpcCheckScope{}, true).empty());
    IKySpecificationObject* child = writer.parentRecord ? NewEntity() : nullptr;
    // Tries to put "Sheet two" into the record's Name by the chosen way. The log is cleared first,
    // so the returned boxes come from this write alone.
    auto write = [&](int record) {
      kywin::ClearMessageBoxLog();
      if (child) {
        // The child is tied to the record by its parent's id and the record id, so the same child
        // can be pointed at the valve first and then at the gate.
        child->SetParentId(entity->getWorkId());
        child->SetParentRecordId(record);
        child->SetName(u"Sheet two", true, false);
      } else {
        // The format fills the record only with the parameter false, so it is set here whatever an
        // earlier test left.
        kytyp::SetHostParam(KY_PARAM_WRITE_HEADER_TO_FORMAT, KYRVariant(false));
        entity->SetRecordFormatId(record, second_, true);
      }
      return kywin::MessageBoxLog();
    };
    std::vector<kywin::MessageBoxCall> boxes = write(valve);
    // Taken, the write would leave "Sheet two" and "Valve" both at Position 3. The old Name is
    // back, the specification still passes the check, and one message tells the user.
    EXPECT_EQ(RecordText(entity, valve, SPC_FIELD_NAME), u"Valve");
    EXPECT_TRUE(CheckSpecification(*specification, SpcCheckScope{}, true).empty());
    EXPECT_EQ(boxes.size(), 1u);
    for (const kywin::MessageBoxCall& box : boxes) {
      // rfind with position 0 looks only at the start of the text, so this tests how the message
      // begins.
      EXPECT_EQ(box.text.rfind(u"The change is not stored. ", 0), 0u);
      EXPECT_NE(box.text.find(u"(Position 3)"), std::u16string::npos);
    }
    // An item of one record takes the Name.
    boxes = write(gate);
    // The gate has no second record whose Name could differ, so the same write passes without a
    // message.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(RecordText(entity, gate, SPC_FIELD_NAME), u"Sheet two");
    if (child)
      child->Release();
    specification->release();
    entity->Release();
  }
}

TEST_F(SpcEntityDocumentTest, ErasingWithChildrenTakesThreeLevelsAndLinkedObjects) {
  IKySpecificationObject* top = NewEntity();
  IKySpecificationObject* level = top;
  // The loop releases level at each step, so it needs a reference of its own for top to stay
  // usable afterwards.
  level->AddRef();
  for (int depth = 0; depth < 2; ++depth) {
    const int record = AssemblyRecord(level);
    ASSERT_EQ(level->CreateChildForRecord(record), S_OK);
    kyrWorkIDArray ids;
    ObjectQuery query;
    query.m_classIds.Add(IID_IKySpecificationObject);
    gpKyObjManager->queryObjects(query, ids);
    // The newest entity is the last one the query returns, so this is the child just made and the
    // parent for the next round.
    IKySpecificationObject* next = GetOwnerEntity(ids[ids.GetSize() - 1]);
    level->Release();
    level = next;
  }
  level->Release();
  ASSERT_EQ(EntityCount(), 3);
  // An object linked to the top entity's specification goes too; an unrelated entity stays.
  const kyrWorkID linked = kytyp::AddHostObject(kyrGenerateWorkID(), IID_IKyFormat, {});
  CSpecification* specification = top->GetSpecification();
  ObjectLink link;
  // The link is keyed by the object's work id, and erasing finds the object through it.
  link.key = KYRVariant(linked);
  specification->SetObjectLink(link);
  specification->release();
  IKySpecificationObject* other = NewEntity();
  EXPECT_EQ(top->EraseWithLinked(true), S_OK);
  // All three levels are gone and only the unrelated entity is left. The linked object is a
  // format, which this count does not cover, so it is looked up by id below.
  EXPECT_EQ(EntityCount(), 1);
  IKyObject* gone = nullptr;
  EXPECT_EQ(gpKyObjManager->getObject(&gone, linked), E_FAIL);
  other->Release();
  top->Release();
}

TEST_F(SpcEntityDocumentTest, EntityStoresWithTheDocument) {
  IKySpecificationObject* entity = NewEntity();
  entity->SetDesignation(u"S-1", false, false);
  // The document keeps the entity after our reference is given up, so it is still there to be
  // exported.
  entity->Release();
  kytyp::DocumentImage image;
  ASSERT_TRUE(kytyp::ExportDocument(document_, image));
  // Everything is closed before the import, so the single entity found afterwards can come only
  // from the image.
  kytyp::CloseAllDocuments();
  std::vector<std::u16string> problems;
  kytyp::ImportDocument(image, &problems);
  EXPECT_TRUE(problems.empty());
  ObjectQuery query;
  query.m_classIds.Add(IID_IKySpecificationObject);
  kyrWorkIDArray ids;
  gpKyObjManager->queryObjects(query, ids);
  ASSERT_EQ(ids.GetSize(), 1);
  IKySpecificationObject* loaded = GetOwnerEntity(ids[0]);
  ASSERT_NE(loaded, nullptr);
  KyrStringW text;
  loaded->GetDesignation(text);
  EXPECT_EQ(Text(text), u"S-1");
  EXPECT_EQ(loaded->PickLeaderForRecord(-1), false);
  // Code 256 is handled, while a code the entity does not know, such as 5, is answered with
  // E_NOTIMPL.
  EXPECT_EQ(loaded->onNotifyCode(256), S_OK);
  EXPECT_EQ(loaded->onNotifyCode(5), E_NOTIMPL);
  loaded->Release();
}

} // namespace spc_entity_test
