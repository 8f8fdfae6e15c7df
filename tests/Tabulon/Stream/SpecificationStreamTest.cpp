// The specification stream: the chunk (7, 13) and the older chunks it reads, the failures, and a
// load that fails or runs twice.

#include "StreamFixture.h"

#include "KYRSpcLeader/KYRSpcLeader.h"

#include <fstream>
#include <iterator>

namespace {

using namespace spctest;

class SpecificationStream : public StreamTest {
protected:
  // A filled specification saved into a stream.
  std::vector<BYTE> SavedBytes() {
    // The specification is gone when this returns. The tests get plain bytes, from which they can
    // make as many streams as they need.
    MObjPtr<StreamSpecification> spc = NewStreamSpecification();
    Fill(*spc);
    Stream stream;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_EQ(spc->Save(stream), S_OK);
    return stream.Bytes();
  }
};

// Saves a filled specification and loads it into an empty one. Equal dumps prove something only if
// the dump shows the members, which is why the test also looks for known parts of it at the end.
TEST_F(SpecificationStream, RoundTripKeepsEveryMember) {
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  Fill(*spc);
  Stream stream;
  ASSERT_EQ(spc->Save(stream), S_OK);

  MObjPtr<StreamSpecification> loaded;
  // Made without NewStreamSpecification, so it has no style yet, as the NoStyle test shows. The
  // load has to bring the style along with everything else.
  loaded.Attach(new StreamSpecification());
  WORD major = 0;
  WORD minor = 0;
  ASSERT_EQ(loaded->Load(stream, &major, &minor), S_OK);
  EXPECT_EQ(major, 7);
  EXPECT_EQ(minor, 13);
  EXPECT_EQ(loaded->Dump(), spc->Dump());
  EXPECT_TRUE(stream->isEnd()) << "the whole chunk was read";
  // The dump shows what was compared.
  const std::string dump = loaded->Dump();
  // Each part stands for one kind of content, among them integer, double, text and byte arrays, a
  // named data entry without bytes, a source link, a zone, the owner and the flags. If the dump
  // left one out, the comparison above would pass without having looked at it.
  for (const char* part : {"record 2: 1010=5:7;-8;9 1011=6:0.5;-1e+300 1012=7:a;;Ж 12=11:0001FF", "blob Empty=\n",
                           "source 9:part-1 -> 1", "zone 2=B3", "count 3", "pdm 12 34 owner 9:owner",
                           "merge 65539 -1 'Parts'", "flags changed 1 initialized 1 3d 1"})
    EXPECT_NE(dump.find(part), std::string::npos) << part << "\n" << dump;
}

// A round trip alone would also pass if Save and Load shared the same mistake. Comparing with
// WriteChunk closes that gap, and it shows that ChunkSteps describes the real format, on which the
// tests with altered, cut and older chunks rest.
TEST_F(SpecificationStream, SaveWritesTheFormatFieldByField) {
  // An independent writer of the format, item by item, makes the very same bytes.
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  Fill(*spc);
  Stream saved;
  ASSERT_EQ(spc->Save(saved), S_OK);
  Stream written;
  WriteChunk(written, 7, 13, ChunkSteps(*spc, 7, 13));
  EXPECT_EQ(saved.Bytes(), written.Bytes());
}

TEST_F(SpecificationStream, LoadingTwiceGivesTheSameSpecification) {
  const std::vector<BYTE> bytes = SavedBytes();
  MObjPtr<StreamSpecification> spc;
  spc.Attach(new StreamSpecification());
  Stream first(bytes);
  ASSERT_EQ(spc->Load(first, nullptr, nullptr), S_OK);
  const std::string once = spc->Dump();
  // A load leaves its stream at the end of the chunk, so the second load gets a stream of its own
  // over the same bytes.
  Stream second(bytes);
  ASSERT_EQ(spc->Load(second, nullptr, nullptr), S_OK);
  EXPECT_EQ(spc->Dump(), once) << "sets, lists and records are not doubled";
  EXPECT_EQ(spc->m_mergeToPageEndKeys.GetSize(), 2);
  EXPECT_EQ(spc->m_newSheetNames.GetSize(), 2);
  EXPECT_EQ(spc->m_exportExcludedNames.GetSize(), 1);
  EXPECT_EQ(spc->GetSourceLinkCount(), 2);
  EXPECT_EQ(spc->GetObjectLinkCount(), 2);
}

// The target starts with a record, a named data entry, a key and a sheet name that the chunk does
// not have. All of them must be gone afterwards, so the merge keys number 2 and not 3.
TEST_F(SpecificationStream, ALoadReplacesWhatTheChunkCarries) {
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  spc->AddRecord(40);
  spc->SetNamedData(u"old", "x", 1);
  spc->m_mergeToPageEndKeys.Add(5);
  spc->m_newSheetNames.Add(KyrStringW(u"old"));
  Stream stream(SavedBytes());
  ASSERT_EQ(spc->Load(stream, nullptr, nullptr), S_OK);
  EXPECT_EQ(spc->RecordIds(), (std::vector<int>{1, 2, 7}));
  EXPECT_EQ(spc->GetNamedData(u"old", nullptr, 0), 0);
  EXPECT_EQ(spc->Dump().find("'old'"), std::string::npos);
  EXPECT_EQ(spc->m_mergeToPageEndKeys.GetSize(), 2);
}

TEST_F(SpecificationStream, ASetStoredWithRepeatsLoadsAsASet) {
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  // Add on the member itself does not look for repeats, so both copies reach the stream. It is the
  // load that reduces them to one.
  spc->m_mergeToPageEndKeys.Add(3);
  spc->m_mergeToPageEndKeys.Add(3);
  spc->m_newSheetNames.Add(KyrStringW(u"A"));
  spc->m_newSheetNames.Add(KyrStringW(u"A"));
  Stream stream;
  ASSERT_EQ(spc->Save(stream), S_OK);
  MObjPtr<StreamSpecification> loaded;
  loaded.Attach(new StreamSpecification());
  ASSERT_EQ(loaded->Load(stream, nullptr, nullptr), S_OK);
  EXPECT_EQ(loaded->m_mergeToPageEndKeys.GetSize(), 1);
  EXPECT_EQ(loaded->m_newSheetNames.GetSize(), 1);
}

// Older chunks: what each reads, and what it leaves as the specification held it.
// A name is dropped when an earlier one equals it as KyrStringW compares: the same length and
// lstrcmpW 0. Characters the collation ignores make different texts equal; the sets keep the
// first of them, in the order stored.
TEST_F(SpecificationStream, NameSetsDropNamesEqualToAnEarlierOneInTheCollation) {
  const std::vector<std::u16string> stored = {u"B",          u"A\x01",      u"Parts", u"A\x02", u"A",
                                              u"Ab\u200B",   u"A\u200Bb",   u"b",     u"Parts", u"A\x01",
                                              u"\u0410\x01", u"\u0410\x03", u"Ab"};
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  for (const std::u16string& name : stored) {
    spc->m_newSheetNames.Add(KyrStringW(reinterpret_cast<const WCHAR*>(name.c_str())));
    spc->m_exportExcludedNames.Add(KyrStringW(reinterpret_cast<const WCHAR*>(name.c_str())));
  }
  Stream stream;
  ASSERT_EQ(spc->Save(stream), S_OK);
  MObjPtr<StreamSpecification> loaded;
  loaded.Attach(new StreamSpecification());
  ASSERT_EQ(loaded->Load(stream, nullptr, nullptr), S_OK);
  const std::vector<std::u16string> want = {u"B", u"A\x01", u"Parts", u"A", u"Ab\u200B", u"b", u"\u0410\x01", u"Ab"};
  for (const KyrArray<KyrStringW>* names : {&loaded->m_newSheetNames, &loaded->m_exportExcludedNames}) {
    // The texts are copied with their full length and compared unit by unit. A comparison by
    // collation could not tell which of two equal names the load had kept.
    std::vector<std::u16string> got;
    for (int i = 0; i < names->GetSize(); ++i)
      got.emplace_back(reinterpret_cast<const char16_t*>(static_cast<const WCHAR*>((*names)[i])),
                       static_cast<size_t>((*names)[i].GetLength()));
    EXPECT_EQ(got, want);
  }
}

TEST_F(SpecificationStream, OlderChunks) {
  struct Case {
    WORD major, minor;
    // Whether a chunk of that version carries the item. Where it does not, the target mostly keeps
    // its own value, but three differ: the object links are emptied, the counts in a link become
    // 0, and the initialized flag becomes 1.
    bool objectLinks, sheets, mergeSets, workId, exportChanged, storedInitialized, excluded, counts, newSheet, is3D;
  } cases[] = {
      {7, 13, true, true, true, true, true, true, true, true, true, true},
      {7, 12, true, true, true, true, true, true, true, true, true, false},
      {7, 9, true, true, true, true, true, true, false, false, false, false},
      {6, 5, true, true, true, true, false, false, false, false, false, false},
      {5, 4, true, true, true, false, false, false, false, false, false, false},
      {5, 1, false, false, false, false, false, false, false, false, false, false},
      {3, 0, false, false, false, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    MObjPtr<StreamSpecification> source = NewStreamSpecification();
    Fill(*source);
    source->m_bInitialized = 0; // stored as 0 where the chunk stores it
    Stream stream;
    WriteChunk(stream, c.major, c.minor, ChunkSteps(*source, c.major, c.minor));

    // What the target held before: it stays where the chunk does not carry the item.
    MObjPtr<StreamSpecification> spc = NewStreamSpecification();
    // Each value set on the target differs from what Fill puts into the source, so the checks
    // below can tell a value that was kept from one that was read. The export flag, for example,
    // is 5 here and 1 in the chunk.
    const kyrWorkID before(TestGuid(9));
    spc->m_ownerWorkId = before;
    spc->m_nExportSettingsChanged = 5;
    spc->m_b3D = 0;
    spc->m_mergeToPageEndKeys.Add(111);
    spc->m_exportExcludedNames.Add(KyrStringW(u"held"));
    spc->m_newSheetKeys.Add(222);
    ObjectLink held;
    held.key = KYRVariant(u"held");
    spc->SetObjectLink(held);

    WORD major = 0;
    WORD minor = 0;
    ASSERT_EQ(spc->Load(stream, &major, &minor), S_OK);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_TRUE(stream->isEnd());
    EXPECT_EQ(spc->RecordIds(), (std::vector<int>{1, 2, 7}));
    EXPECT_EQ(spc->GetPropertyCount(), 2);
    EXPECT_EQ(spc->GetNamedDataCount(), 3);
    EXPECT_EQ(spc->GetSourceLinkCount(), 2);
    EXPECT_EQ(spc->m_nPdmId1, 12);
    // The object links are replaced even by chunks that have none.
    EXPECT_EQ(spc->GetObjectLinkCount(), c.objectLinks ? 2 : 0);
    ObjectLink link;
    if (c.objectLinks) {
      ASSERT_EQ(spc->GetObjectLink(KYRVariant(static_cast<LONG>(77)), link), 1);
      // The sheet of a link is read in every row that has object links; the item counts come only
      // with the rows 7.12 and 7.13.
      EXPECT_EQ(link.nSheet, c.sheets ? 2 : 0);
      EXPECT_EQ(link.items[0].nCount, c.counts ? 3 : 0);
    }
    // Two keys from the chunk or the one held key, never three: a set that is read replaces the
    // held one.
    EXPECT_EQ(spc->m_mergeToPageEndKeys.GetSize(), c.mergeSets ? 2 : 1);
    EXPECT_EQ(spc->m_ownerWorkId.id == TestGuid(3), c.workId);
    EXPECT_EQ(spc->m_ownerWorkId.subId, c.workId ? 5 : -1);
    EXPECT_EQ(spc->m_nExportSettingsChanged, c.exportChanged ? 1 : 5);
    // The source stored 0, so a 1 here cannot come from the chunk. The load sets it where the
    // version has no such flag.
    EXPECT_EQ(spc->m_bInitialized, c.storedInitialized ? 0 : 1) << "older chunks count as initialized";
    EXPECT_EQ(S(spc->m_exportExcludedNames[0]), c.excluded ? u"Approve" : u"held");
    EXPECT_EQ(spc->m_newSheetKeys[0], c.newSheet ? 65536 + 2 : 222);
    EXPECT_EQ(spc->m_b3D, c.is3D ? 1 : 0);
  }
}

// Chunks from before the owner links of specification entities, read while the host loads
// objects to be converted (its flag 0x20), put the active document into the set whose entities
// get their owner links repaired.
TEST_F(SpecificationStream, ChunksBeforeOwnerLinksNoteTheActiveDocumentForConversion) {
  // The flag word is tested for one bit: 0x21 counts because it contains 0x20, while 0x10 does
  // not. The version matters as well. With the bit set, the 5.x rows note the document, and 4.3,
  // 6.5 and 7.13 do not.
  struct Case {
    WORD major, minor;
    DWORD flags;
    bool noted;
  } cases[] = {
      {5, 1, 0x20, true},  {5, 2, 0x20, true},  {5, 4, 0x21, true},  {5, 4, 0x0, false},
      {5, 4, 0x10, false}, {4, 3, 0x20, false}, {6, 5, 0x20, false}, {7, 13, 0x20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " flags " << c.flags);
    // The lists are shared by the whole program. Starting each row with empty ones keeps the
    // document of an earlier row out of the comparison.
    LeaderConversionLists() = SpcLeaderConversionLists();
    const kyrWorkID document = kytyp::NewDocument(u"Older");
    kytyp::SetObjManagerFlags(c.flags);
    MObjPtr<StreamSpecification> source = NewStreamSpecification();
    Fill(*source);
    Stream stream;
    WriteChunk(stream, c.major, c.minor, ChunkSteps(*source, c.major, c.minor));
    MObjPtr<StreamSpecification> spc = NewStreamSpecification();
    ASSERT_EQ(spc->Load(stream, nullptr, nullptr), S_OK);
    EXPECT_EQ(LeaderConversionLists().ownerRepairDocuments,
              c.noted ? std::vector<kyrWorkID>{document} : std::vector<kyrWorkID>{});
    // Closing the document leaves the next row with just its own, and leaves the part after the
    // loop with no active document.
    kytyp::CloseDocument(document);
  }
  // Without an active document nothing is noted.
  LeaderConversionLists() = SpcLeaderConversionLists();
  // Flag and version are those of the first row, which did note its document, so an empty list can
  // only be due to the missing document.
  kytyp::SetObjManagerFlags(0x20);
  MObjPtr<StreamSpecification> source = NewStreamSpecification();
  Fill(*source);
  Stream stream;
  WriteChunk(stream, 5, 1, ChunkSteps(*source, 5, 1));
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  ASSERT_EQ(spc->Load(stream, nullptr, nullptr), S_OK);
  EXPECT_TRUE(LeaderConversionLists().ownerRepairDocuments.empty());
  // The flags outlive the test, so they are cleared here for the tests that load older chunks
  // later.
  kytyp::SetObjManagerFlags(0);
}

TEST_F(SpecificationStream, AStoredInitializedFlagOfZeroLetsTheDefaultStyleIn) {
  MObjPtr<StreamSpecification> source = NewStreamSpecification();
  source->m_bInitialized = 0;
  Stream stream;
  ASSERT_EQ(source->Save(stream), S_OK);
  MObjPtr<StreamSpecification> spc;
  spc.Attach(new StreamSpecification());
  ASSERT_EQ(spc->Load(stream, nullptr, nullptr), S_OK);
  // Taken from the member and not through GetStyle, because GetStyle initializes a specification
  // whose flag is 0 and would already return the replacement.
  ISpecificationStyle* loadedStyle = spc->m_pStyle;
  MObjPtr<ISpecificationStyle> style;
  style.Attach(spc->GetStyle());
  EXPECT_NE(style.GetInterfacePtr(), loadedStyle) << "Initialize replaced the loaded style";
}

// The older form of a property stores no key, so the load derives key and display caption from the
// caption. The caption T_control, for example, leads to the key TechControl and the display
// caption T.contr.
TEST_F(SpecificationStream, OlderPropertyChunksFindTheirKeysFromTheCaption) {
  struct Case {
    const char16_t* caption;
    const char16_t* key; // empty: not added
    const char16_t* display;
  } cases[] = {
      {u"T_control", u"TechControl", u"T.contr."},
      {u"Mark", u"Designation", u"Mark"},
      {u"Own words", u"Own words", u"Own words"}, // not a title-block caption: the caption stands in
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.caption));
    MObjPtr<StreamSpecification> source = NewStreamSpecification();
    SpcProperty p;
    // The key and the display caption carry a word that must not turn up after the load; if it
    // did, they would have been read and not derived.
    p.strKey = u"ignored";
    p.strCaption = c.caption;
    p.strDisplayCaption = u"ignored";
    p.strValue = u"value";
    source->SetProperty(p);
    Stream stream;
    // The last two arguments choose the older form for the property chunks inside an otherwise
    // current 7.13 chunk.
    WriteChunk(stream, 7, 13, ChunkSteps(*source, 7, 13, 1, 0));
    MObjPtr<StreamSpecification> spc;
    spc.Attach(new StreamSpecification());
    ASSERT_EQ(spc->Load(stream, nullptr, nullptr), S_OK);
    SpcProperty out;
    // A property without a caption has nothing to make a key from, so it is dropped and the rest
    // of the load still succeeds.
    if (!*c.key) {
      EXPECT_EQ(spc->GetPropertyCount(), 0);
      continue;
    }
    ASSERT_EQ(spc->GetProperty(reinterpret_cast<const WCHAR*>(c.key), out), 1);
    EXPECT_EQ(S(out.strCaption), c.caption);
    EXPECT_EQ(S(out.strDisplayCaption), c.display);
    EXPECT_EQ(S(out.strValue), u"value");
  }
}

TEST_F(SpecificationStream, AStyleFromAnOlderStreamGetsTheAdditionalPartitionsOfTheRecords) {
  MObjPtr<StreamSpecification> source = NewStreamSpecification();
  // The flag marks the style as one from an older stream. It is what makes the load gather the
  // partition numbers from the records.
  source->m_pStyle->SetStyleFlag(1);
  // The numbers used are 2, 3, 2, 0 and 1, plus the text 4. Dropping the repeat, the 0 and the
  // text leaves 1, 2 and 3, and the header items come in that order although the records hold them
  // in another.
  const KYRVariant values[] = {KYRVariant(static_cast<LONG>(2)),
                               KYRVariant(static_cast<LONG>(3)),
                               KYRVariant(static_cast<LONG>(2)),
                               KYRVariant(static_cast<LONG>(0)),
                               KYRVariant(u"4"),
                               KYRVariant(static_cast<LONG>(1))};
  for (const KYRVariant& value : values)
    source->Record(source->AddRecord(-1))->SetValue(SPC_FIELD_ADDITIONAL_PARTITION, value);
  Stream stream;
  ASSERT_EQ(source->Save(stream), S_OK);
  MObjPtr<StreamSpecification> spc;
  spc.Attach(new StreamSpecification());
  ASSERT_EQ(spc->Load(stream, nullptr, nullptr), S_OK);
  ISpecificationStyle* style = spc->m_pStyle;
  // The load clears the mark once the items are made.
  EXPECT_EQ(style->GetStyleFlag(), 0);
  // One item per number above 0 that the records use, once; the text and 0 are no such numbers.
  ASSERT_EQ(style->GetHeaderCount(), 3);
  for (int i = 0; i < 3; ++i) {
    StyleHeaderItem item;
    ASSERT_TRUE(style->GetHeaderItem(i, &item));
    EXPECT_EQ(item.nKey, i + 1);
    EXPECT_EQ(S(item.strText), u"by XXXX.XXXXXX.XXXME 0" + std::u16string(1, static_cast<char16_t>(u'1' + i)));
  }
}

// The counterpart of the test before: a record uses partition 2 here as well, but the style does
// not carry the mark, so the load adds no header item.
TEST_F(SpecificationStream, AStyleOfTheCurrentStreamKeepsItsAdditionalPartitions) {
  MObjPtr<StreamSpecification> source = NewStreamSpecification();
  source->Record(source->AddRecord(-1))->SetValue(SPC_FIELD_ADDITIONAL_PARTITION, KYRVariant(static_cast<LONG>(2)));
  Stream stream;
  ASSERT_EQ(source->Save(stream), S_OK);
  MObjPtr<StreamSpecification> spc;
  spc.Attach(new StreamSpecification());
  ASSERT_EQ(spc->Load(stream, nullptr, nullptr), S_OK);
  EXPECT_EQ(spc->m_pStyle->GetHeaderCount(), 0);
}

// ---- Failures: each leaves the specification as it was ----

TEST_F(SpecificationStream, ANewerChunkIsRefusedAndTheStreamStandsBehindIt) {
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  Fill(*spc);
  const std::string before = spc->Dump();
  Stream stream;
  // Major version 8 is one above the newest that is read. The content has no meaning to this
  // reader, which must get past it by the bounds of the chunk alone.
  stream->beginChunk(8, 0, 0);
  stream->writeInt(1);
  stream->writeKyrString(KyrStringW(u"whatever a newer writer keeps"));
  stream->endChunk();
  MObjPtr<StreamSpecification> other = NewStreamSpecification();
  ASSERT_EQ(other->Save(stream), S_OK);

  WORD major = 0;
  // Starts at a value other than the expected 0, so the check below proves that the load wrote the
  // version even though it refused the chunk.
  WORD minor = 9;
  EXPECT_EQ(spc->Load(stream, &major, &minor), static_cast<HRESULT>(0x8004BA1C));
  EXPECT_EQ(major, 8);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(spc->Dump(), before);
  // Works only if the refused load moved the stream to the end of its chunk. Had it stopped
  // inside, this load would begin in the middle of foreign data.
  EXPECT_EQ(spc->Load(stream, &major, &minor), S_OK) << "the next chunk reads";
  EXPECT_EQ(minor, 13);
}

TEST_F(SpecificationStream, NoStyle) {
  MObjPtr<StreamSpecification> spc;
  spc.Attach(new StreamSpecification());
  Stream stream;
  EXPECT_EQ(spc->Save(stream), static_cast<HRESULT>(0x8004BA17)) << "nothing to save without a style";
  EXPECT_TRUE(stream->isEmpty());

  MObjPtr<StreamSpecification> target = NewStreamSpecification();
  Fill(*target);
  const std::string before = target->Dump();
  Stream saved(SavedBytes());
  // The target has a style of its own, yet the load must fail when no new one can be had. It may
  // not fall back on reading into the held style, which would change it before the rest of the
  // chunk is known to be good.
  target->noStyle = true;
  EXPECT_EQ(target->Load(saved, nullptr, nullptr), static_cast<HRESULT>(0x8004BA17));
  EXPECT_EQ(target->Dump(), before);
}

TEST_F(SpecificationStream, NoNestedStream) {
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  Fill(*spc);
  const std::string before = spc->Dump();
  Stream out;
  Stream in(SavedBytes());
  // Both streams of the test exist by now, and they have to: from here on the creation of a stream
  // fails, so the calls below fail on the nested stream they need for the style.
  kytyp::StreamFailFromCreation(1);
  EXPECT_EQ(spc->Save(out), static_cast<HRESULT>(0x80004002));
  EXPECT_EQ(spc->Load(in, nullptr, nullptr), static_cast<HRESULT>(0x80004002));
  // Switched off before anything else creates a stream; the setting is not tied to this test.
  kytyp::StreamFailFromCreation(0);
  EXPECT_TRUE(out->isEmpty());
  EXPECT_EQ(spc->Dump(), before);
}

TEST_F(SpecificationStream, TheStyleResultComesBackUnchanged) {
  // S_FALSE is a success code to the SUCCEEDED macro, yet here it must stop the save and the load
  // like an error. The style's result therefore has to be compared with S_OK.
  for (const HRESULT result : {E_ACCESSDENIED, static_cast<HRESULT>(S_FALSE)}) {
    SCOPED_TRACE(result);
    MObjPtr<StreamSpecification> spc = NewStreamSpecification();
    Fill(*spc);
    const std::string before = spc->Dump();
    // The bytes must be made before the knobs are set, since SavedBytes saves through the same
    // kind of style and would fail with them.
    Stream in(SavedBytes());
    Stream out;
    StreamStyle::writeResult = result;
    StreamStyle::readResult = result;
    EXPECT_EQ(spc->Save(out), result);
    EXPECT_TRUE(out->isEmpty()) << "a style that cannot write leaves the stream alone";
    EXPECT_EQ(spc->Load(in, nullptr, nullptr), result);
    EXPECT_EQ(spc->Dump(), before);
    // The knobs are static. Without the reset the next round could not make its saved bytes.
    StreamStyle::ResetKnobs();
  }
}

TEST_F(SpecificationStream, ARecordIdStoredTwiceFailsTheLoad) {
  MObjPtr<StreamSpecification> source = NewStreamSpecification();
  source->AddRecord(5);
  std::vector<WriteStep> steps = ChunkSteps(*source, 7, 13);
  // The record's chunk again after the first: steps 2 and 3 are the counts, then open, id, count,
  // close.
  ASSERT_EQ(steps[2].depth, 0);
  // With one record and no fields the steps are 2 for the record count, 3 to open the record, 4
  // for its id, 5 for its field count and 6 to close it. The checks stop the test if the format
  // shifts these places.
  ASSERT_EQ(steps[3].depth, 1);
  ASSERT_EQ(steps[6].depth, -1);
  // The count has to say 2, or the load would take the second record for the next item and fail
  // for another reason than the repeated id.
  steps[2].write = [](IKyrStream* s) { return s->writeInt(2); };
  steps.insert(steps.begin() + 7, steps.begin() + 3, steps.begin() + 7);
  Stream stream;
  WriteChunk(stream, 7, 13, steps);

  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  Fill(*spc);
  const std::string before = spc->Dump();
  // The same repeated id makes the legacy load return -3, and a legacy chunk turns that into this
  // result as well.
  EXPECT_EQ(spc->Load(stream, nullptr, nullptr), static_cast<HRESULT>(0x80004002));
  EXPECT_EQ(spc->Dump(), before);
}

// -1 is where a walk over a record's fields starts; a field stored under it would make the
// next save walk the record without end.
TEST_F(SpecificationStream, AFieldStoredUnderMinusOneFailsTheLoad) {
  MObjPtr<StreamSpecification> source = NewStreamSpecification();
  source->AddRecord(5);
  KYRVariant seven(static_cast<LONG>(7));
  ASSERT_EQ(source->SetRecordValue(5, 3, seven), 1);
  std::vector<WriteStep> steps = ChunkSteps(*source, 7, 13);
  // The record's chunk: open, id, field count, field id, value, close.
  ASSERT_EQ(steps[3].depth, 1);
  ASSERT_EQ(steps[8].depth, -1);
  // Step 6 is the field id: 3 opens the record, 4 is its id, 5 the field count, 7 the value and 8
  // the close. Only the id changes, so the chunk is well formed apart from it.
  steps[6].write = [](IKyrStream* s) { return s->writeInt(-1); };
  Stream stream;
  WriteChunk(stream, 7, 13, steps);

  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  Fill(*spc);
  const std::string before = spc->Dump();
  EXPECT_EQ(spc->Load(stream, nullptr, nullptr), KYRSTM_E_CORRUPT);
  EXPECT_EQ(spc->Dump(), before);
}

// Writes the chunk with a growing number of steps, from none to all but the last. The target holds
// a record and a key, so a load that clears its members before the whole chunk is read shows in
// the dump.
TEST_F(SpecificationStream, AChunkCutAfterAnyFieldFailsAndChangesNothing) {
  MObjPtr<StreamSpecification> source = NewStreamSpecification();
  Fill(*source);
  const std::vector<WriteStep> steps = ChunkSteps(*source, 7, 13);
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  spc->AddRecord(99);
  spc->m_newSheetKeys.Add(1);
  const std::string before = spc->Dump();
  for (size_t cut = 0; cut < steps.size(); ++cut) {
    SCOPED_TRACE(cut);
    Stream stream;
    WriteChunk(stream, 7, 13, steps, cut);
    const HRESULT hr = spc->Load(stream, nullptr, nullptr);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ(spc->Dump(), before);
  }
}

// Cuts the saved bytes at every length. Unlike the cuts between steps, these also fall inside
// numbers, texts and the marks of the chunks themselves.
TEST_F(SpecificationStream, CutBytesFailAndChangeNothing) {
  const std::vector<BYTE> bytes = SavedBytes();
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  const std::string before = spc->Dump();
  for (size_t size = 0; size < bytes.size(); ++size) {
    Stream stream(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
    ASSERT_TRUE(FAILED(spc->Load(stream, nullptr, nullptr))) << size;
  }
  EXPECT_EQ(spc->Dump(), before);
}

TEST_F(SpecificationStream, CountsBeyondTheDataFailAtOnce) {
  // Each count in turn is made huge or negative: the load fails without reading past the chunk
  // and without running on the count.
  MObjPtr<StreamSpecification> source = NewStreamSpecification();
  Fill(*source);
  const std::vector<WriteStep> steps = ChunkSteps(*source, 7, 13);
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  const std::string before = spc->Dump();
  int tried = 0;
  for (size_t at = 0; at < steps.size(); ++at) {
    // Only steps that write the number of items of a list are marked, so ids and plain values are
    // left as they are.
    if (!steps[at].count)
      continue;
    for (const int count : {0x7FFFFFFF, -1}) {
      SCOPED_TRACE(testing::Message() << at << " " << count);
      // Works on a fresh copy, so exactly one count is wrong in each chunk and a failure can be
      // traced to it.
      std::vector<WriteStep> changed = steps;
      changed[at].write = [count](IKyrStream* s) { return s->writeInt(count); };
      Stream stream;
      WriteChunk(stream, 7, 13, changed);
      const HRESULT hr = spc->Load(stream, nullptr, nullptr);
      EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
      // A negative count is recognizable as damage by itself, so its result is fixed. For a huge
      // one any failure will do.
      if (count < 0) {
        EXPECT_EQ(hr, KYRSTM_E_CORRUPT);
      }
      EXPECT_EQ(spc->Dump(), before);
      ++tried;
    }
  }
  // Two tries for each of at least 14 counts make 28. Without this check the test would pass
  // without testing anything if no step were marked.
  EXPECT_GE(tried, 2 * 14) << "every list of the chunk";
}

// ---- The legacy chunk ----

TEST_F(SpecificationStream, TheLegacyChunkAnswersWhatTheLegacyLoadAnswers) {
  struct Case {
    std::vector<BYTE> buffer;
    HRESULT want;
  } cases[] = {
      {SampleLegacyBuffer(41), S_OK},
      {SampleLegacyBuffer(50), static_cast<HRESULT>(0x8004BA1C)},
      {Cut(SampleLegacyBuffer(41), -3), KYRSTM_E_CORRUPT},
      {{}, KYRSTM_E_CORRUPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer.size());
    MObjPtr<StreamSpecification> spc;
    spc.Attach(new StreamSpecification());
    spc->AddRecord(99);
    Stream stream;
    // The last argument is the minor version of the chunk. It is reported as 3 and has nothing to
    // do with the version 41 or 50 inside the buffer.
    WriteLegacyChunk(stream, c.buffer, 3);
    WORD major = 0;
    WORD minor = 0;
    EXPECT_EQ(spc->Load(stream, &major, &minor), c.want);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 3);
    // Holds for the failing rows too: the chunk is left behind whatever its buffer contains.
    EXPECT_TRUE(stream->isEnd());
    if (c.want == S_OK) {
      EXPECT_EQ(spc->RecordIds(), (std::vector<int>{4, 9, 12}));
      EXPECT_EQ(spc->m_bInitialized, 1) << "the loaded style stays";
    } else {
      EXPECT_EQ(spc->RecordIds(), (std::vector<int>{99}));
      // The target never had a style, so the flag shows that a failed load does not mark it as
      // initialized.
      EXPECT_EQ(spc->m_bInitialized, 0);
    }
  }
}

// The two results the test above leaves out: -3 for a repeated record id and -2 for a missing
// style.
TEST_F(SpecificationStream, LegacyFailuresAsStreamResults) {
  MObjPtr<StreamSpecification> spc;
  spc.Attach(new StreamSpecification());
  LegacyBuffer twice;
  // The buffer is complete for version 39, with a named data count of 0 as its last number, so
  // only the second record 3 can make it fail.
  twice.Int(39).Int(0).Int(0).Int(2).Int(3).Int(0).Int(3).Int(0).Int(0);
  struct Case {
    std::vector<BYTE> buffer;
    bool noStyle;
    HRESULT want;
  } cases[] = {
      {twice.bytes, false, static_cast<HRESULT>(0x80004002)},
      {SampleLegacyBuffer(39), true, static_cast<HRESULT>(0x8004BA17)},
  };
  for (const Case& c : cases) {
    // Both rows use the same specification, so the setting is written for each one.
    spc->noStyle = c.noStyle;
    Stream stream;
    WriteLegacyChunk(stream, c.buffer);
    EXPECT_EQ(spc->Load(stream, nullptr, nullptr), c.want);
    EXPECT_EQ(spc->GetRecordCount(), 0);
  }
}

// ---- Slots and document data ----

TEST_F(SpecificationStream, SlotsFollowTheInterfaceTable) {
  // Code compiled against the interface calls a method by its place in the table. A virtual method
  // added, removed or moved shifts those behind it, and such callers would then reach the wrong
  // one. Measuring from release, which is slot 2, makes the numbers independent of where the table
  // starts. With release at 2 the base is 0 and GetNextObjectLink must be at 64.
  const std::ptrdiff_t base = VirtualSlot(&IMObject::release) - 2; // slot n at base + n
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetNextObjectLink), base + 64);
  EXPECT_EQ(VirtualSlot(&ISpcBase::UpdateFromDrawing), base + 65);
  EXPECT_EQ(VirtualSlot(&ISpcBase::FindRecordByObject), base + 67);
  EXPECT_EQ(VirtualSlot(&ISpcBase::Load), base + 68);
  EXPECT_EQ(VirtualSlot(&ISpcBase::LoadLegacy), base + 69);
  EXPECT_EQ(VirtualSlot(&ISpcBase::Save), base + 70);
  EXPECT_EQ(VirtualSlot(&ISpcBase::Store), base + 71);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetLinkedFileManager), base + 73);
  EXPECT_EQ(VirtualSlot(&ISpcBase::SetNamedData), base + 76);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetNextNamedData), base + 80);
  EXPECT_EQ(VirtualSlot(&ISpcBase::SortRecords), base + 97);
  EXPECT_EQ(VirtualSlot(&ISpcBase::IsRecordSourceLinked), base + 98);
  EXPECT_EQ(VirtualSlot(&ISpcBase::FindRecord), base + 100);
  EXPECT_EQ(VirtualSlot(&ISpcBase::FindRecordAnyPartition), base + 102);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetRecordLinkCount), base + 104);
  EXPECT_EQ(VirtualSlot(&ISpcBase::CheckLinkedFiles), base + 107);
  EXPECT_EQ(VirtualSlot(&ISpcBase::RemoveDuplicateObjectLinks), base + 109);
  EXPECT_EQ(VirtualSlot(&ISpcBase::GetOwnerWorkId), base + 110);
  EXPECT_EQ(VirtualSlot(&ISpcBase::SetExportSettingsChanged), base + 124);
  EXPECT_EQ(VirtualSlot(&ISpcBase::UpdateRecordCount), base + 125);
  EXPECT_EQ(VirtualSlot(&ISpcBase::Set3D), base + 127);
}

TEST_F(SpecificationStream, NamedData) {
  MObjPtr<StreamSpecification> spc = NewStreamSpecification();
  EXPECT_EQ(spc->GetFirstNamedDataPosition(), nullptr);
  BYTE buffer[4] = {9, 9, 9, 9};
  EXPECT_EQ(spc->GetNamedData(u"absent", buffer, 4), 0);
  EXPECT_EQ(buffer[0], 9) << "untouched";
  // An entry without bytes is still an entry. Reading it gives 0, just as for an absent name, so
  // only the count below tells the two apart.
  EXPECT_EQ(spc->SetNamedData(u"empty", nullptr, 0), 1);
  EXPECT_EQ(spc->GetNamedData(u"empty", buffer, 4), 0);
  EXPECT_EQ(spc->GetNamedDataCount(), 1);
  const BYTE six[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(spc->SetNamedData(u"six", six, 6), 1);
  EXPECT_EQ(spc->GetNamedData(u"six", buffer, 4), 6) << "the stored length; the buffer takes what fits";
  EXPECT_EQ(buffer[3], 4);
  // A negative length is refused, and the entry stored before stays: the next line still gets 6. A
  // null buffer with size 0 is the way to ask for the length alone.
  EXPECT_EQ(spc->SetNamedData(u"six", six, -1), 0);
  EXPECT_EQ(spc->GetNamedData(u"six", nullptr, 0), 6);
  const std::u16string longName(300, u'n');
  spc->SetNamedData(reinterpret_cast<const WCHAR*>(longName.c_str()), six, 1);
  KYRPOSITION pos = spc->GetFirstNamedDataPosition();
  std::vector<std::u16string> names;
  while (pos) {
    // Room for 255 characters and the closing zero. The name of 300 characters must come back cut
    // to 255 and must not write past this array.
    WCHAR name[256];
    spc->GetNextNamedData(pos, name);
    names.push_back(name);
  }
  // The test relies on no order of the walk. Sorted, the names are empty, the long one and six,
  // which puts the long one at index 1.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[1], longName.substr(0, 255));
  EXPECT_EQ(spc->Store(1), E_NOTIMPL);
  EXPECT_EQ(spc->Edit(KYRVariant(1.0)), E_NOTIMPL);
  KYRVariant owner(u"x");
  spc->SetOwnerId(owner);
  KYRVariant out;
  // The result is the address that was passed in, so a caller can use the call directly in an
  // expression.
  EXPECT_EQ(spc->GetOwnerId(&out), &out);
  EXPECT_EQ(S(out.ToString()), u"x");
}

// ---- The fuzz seeds ----

// The seeds of the stream reader's fuzz target are chunks of every version as the writers make
// them. Set KY_UPDATE_SEEDS=1 to write them afresh.
TEST_F(SpecificationStream, FuzzSeedsAreWriterOutput) {
  struct Seed {
    const char* name;
    WORD major, minor;
  } seeds[] = {{"chunk_7_13", 7, 13}, {"chunk_7_9", 7, 9}, {"chunk_6_5", 6, 5}, {"chunk_5_4", 5, 4},
               {"chunk_5_1", 5, 1},   {"chunk_2_0", 2, 0}, {"legacy_41", 1, 41}};
  const std::string folder = std::string(KY_SOURCE_DIR) + "/fuzz/corpus/fuzz_tabulon_stream/";
  const bool update = std::getenv("KY_UPDATE_SEEDS") != nullptr;
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    MObjPtr<StreamSpecification> source = NewStreamSpecification();
    Fill(*source);
    Stream stream;
    // For major version 1 the second number is the version of the legacy buffer and not the minor
    // version of the chunk. Save makes the 7.13 seed, since it writes no other version, and
    // WriteChunk makes the older ones.
    if (seed.major == 1)
      WriteLegacyChunk(stream, SampleLegacyBuffer(seed.minor));
    else if (seed.major == 7 && seed.minor == 13)
      ASSERT_EQ(source->Save(stream), S_OK);
    else
      WriteChunk(stream, seed.major, seed.minor, ChunkSteps(*source, seed.major, seed.minor));
    const std::vector<BYTE> bytes = stream.Bytes();
    const std::string path = folder + seed.name;
    if (update) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      continue;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    const std::vector<BYTE> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes);
    // Loads the same stream that was compared with the file, so each seed is known to be accepted
    // by the reader and not merely to match the writer. This is skipped while the seeds are being
    // written.
    MObjPtr<StreamSpecification> spc;
    spc.Attach(new StreamSpecification());
    EXPECT_EQ(spc->Load(stream, nullptr, nullptr), S_OK);
  }
}

} // namespace
