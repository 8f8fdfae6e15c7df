// The style's stream (Write and Read of every sub-version) and the legacy byte layout
// (ReadLegacy): values written by hand in the stored order, read back, and damaged inputs that
// must leave the style as it was.

#include "Specification/SpcStyleBlocks.h"
#include "Style/SpcStyleExports.h"
#include "Style/SpecificationStyle.h"

#include "StyleTestSupport.h"

#include <KyrPtr.h>
#include <KyrStream.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using StreamPtr = MComQIPtr<IKyrStream, &IID_IKyrStream>;

StreamPtr NewStream() {
  StreamPtr stream;
  EXPECT_EQ(kyrCreateStream(stream, 0), S_OK);
  return stream;
}

// Makes a style without initializing it for a document type, so it looks for no stored style and
// starts with empty lists and document type -1.
MObjPtr<ISpecificationStyle> NewStreamStyle() {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  return style;
}

// Asks for the length with a null buffer, then fetches that many bytes. The length must not be
// negative, as it becomes the size of the vector.
std::vector<BYTE> BlockOf(ISpecificationStyle* style, int kind) {
  const int length = style->GetExportBlock(kind, nullptr, -1);
  std::vector<BYTE> bytes(static_cast<size_t>(length));
  if (length > 0)
    style->GetExportBlock(kind, bytes.data(), length);
  return bytes;
}

// Works like BlockOf, but the length is asked for with size 0. Data of length zero gives an empty
// vector without a second call.
std::vector<BYTE> NamedOf(ISpecificationStyle* style, const WCHAR* name) {
  const int length = style->GetNamedData(name, nullptr, 0);
  std::vector<BYTE> bytes(static_cast<size_t>(length));
  if (length > 0)
    style->GetNamedData(name, bytes.data(), length);
  return bytes;
}

// Every stored value of two styles, compared through the interface.
void ExpectSameStyle(ISpecificationStyle* a, ISpecificationStyle* b) {
  EXPECT_EQ(S(a->GetName()), S(b->GetName()));
  EXPECT_EQ(a->GetDocumentType(), b->GetDocumentType());
  // The fatal checks on counts come before each loop, so no index is used that one of the styles
  // lacks. They leave only this function: the calling test goes on, already marked as failed.
  ASSERT_EQ(a->GetFieldCount(), b->GetFieldCount());
  for (int i = 0; i < a->GetFieldCount(); ++i) {
    const int id = a->GetFieldId(i);
    // Ids are compared by index, so the order of the fields counts, and all further values are
    // then fetched by id.
    EXPECT_EQ(id, b->GetFieldId(i));
    KyrStringW na, nb;
    EXPECT_EQ(S(*a->GetFieldName(&na, id)), S(*b->GetFieldName(&nb, id)));
    int ta = 0, tb = 0, fa = 0, fb = 0;
    a->GetFieldType(id, &ta);
    b->GetFieldType(id, &tb);
    a->GetFieldFlags(id, &fa);
    b->GetFieldFlags(id, &fb);
    EXPECT_EQ(ta, tb);
    EXPECT_EQ(fa, fb);
    // 1 selects the specification's value and 0 the leader's, as the legacy test shows with its
    // widths 50 and 60.
    for (int which = 0; which < 2; ++which) {
      EXPECT_EQ(a->GetFieldWidth(id, which), b->GetFieldWidth(id, which));
      EXPECT_EQ(a->GetFieldWidth2(id, which), b->GetFieldWidth2(id, which));
    }
  }
  ASSERT_EQ(a->GetPartitionCount(), b->GetPartitionCount());
  for (int i = 0; i < a->GetPartitionCount(); ++i) {
    const int id = a->GetPartitionId(i);
    EXPECT_EQ(id, b->GetPartitionId(i));
    EXPECT_EQ(S(a->GetPartitionName(id)), S(b->GetPartitionName(id)));
    EXPECT_EQ(a->GetPartitionFlags(id), b->GetPartitionFlags(id));
    KyrStringW ta, tb;
    EXPECT_EQ(S(*a->GetPartitionText(&ta, id)), S(*b->GetPartitionText(&tb, id)));
    PartitionNumbering pa, pb;
    // The return values are compared too, so a partition that has numbering in only one of the
    // styles fails.
    EXPECT_EQ(a->GetPartitionNumbering(id, &pa), b->GetPartitionNumbering(id, &pb));
    EXPECT_EQ(pa.nContinuousCount, pb.nContinuousCount);
    EXPECT_EQ(pa.nIncrease, pb.nIncrease);
    EXPECT_EQ(pa.nIncreaseAfter, pb.nIncreaseAfter);
  }
  ASSERT_EQ(a->GetPerformanceCount(), b->GetPerformanceCount());
  for (int i = 0; i < a->GetPerformanceCount(); ++i) {
    StylePerformance pa{}, pb{};
    a->GetPerformance(i, &pa);
    b->GetPerformance(i, &pb);
    EXPECT_EQ(pa.nNumber, pb.nNumber);
    EXPECT_EQ(pa.chLetter, pb.chLetter);
  }
  EXPECT_EQ(a->GetNumberingStart(), b->GetNumberingStart());
  EXPECT_EQ(a->GetAutoSortOnOpen(), b->GetAutoSortOnOpen());
  ASSERT_EQ(a->GetExportBlockCount(), b->GetExportBlockCount());
  // Only the first style is walked; the second is looked up by kind. With equal counts that covers
  // all blocks without depending on their order. GetNextExportBlock moves the position on, and a
  // null position ends the loop.
  for (KYRPOSITION pos = a->GetFirstExportBlockPosition(); pos;) {
    int kind = 0;
    a->GetNextExportBlock(pos, &kind);
    EXPECT_EQ(BlockOf(a, kind), BlockOf(b, kind)) << "export block " << kind;
  }
  ASSERT_EQ(a->GetNamedDataCount(), b->GetNamedDataCount());
  for (KYRPOSITION pos = a->GetFirstNamedDataPosition(); pos;) {
    WCHAR name[kStyleNamedDataNameChars];
    a->GetNextNamedData(pos, name);
    EXPECT_EQ(NamedOf(a, name), NamedOf(b, name));
  }
  ASSERT_EQ(a->GetHeaderCount(), b->GetHeaderCount());
  for (int i = 0; i < a->GetHeaderCount(); ++i) {
    StyleHeaderItem ia, ib;
    a->GetHeaderItem(i, &ia);
    b->GetHeaderItem(i, &ib);
    EXPECT_EQ(ia.nKey, ib.nKey);
    EXPECT_EQ(S(ia.strText), S(ib.strText));
  }
}

// The text form of what a style writes: a snapshot to tell whether it changed.
std::u16string Snapshot(ISpecificationStyle* style) {
  // Writing a style that holds an unexpected export kind logs a warning, so a snapshot can leave
  // messages in the host's queue.
  StreamPtr stream = NewStream();
  EXPECT_EQ(style->Write(stream), S_OK);
  KyrStringW text;
  stream->saveToText(&text);
  // Write does not store the style flag, so it is added by hand as a character, for example "|1".
  // Without it a refused read that changed only the flag would go unnoticed.
  return S(text) + u"|" + std::u16string(1, char16_t(u'0' + style->GetStyleFlag()));
}

// A style with a value in every stored place.
MObjPtr<ISpecificationStyle> FullStyle() {
  MObjPtr<ISpecificationStyle> style = NewStreamStyle();
  style->SetName(u"Wiring plan");
  style->SetDocumentType(SPC_DOC_WIRING);
  // Index 0, id 5, type 9, flags 3. The leading dot is there because adding or reading a field
  // drops it.
  style->AddField(0, 5, u".Name", 9, 3);
  // The two sides get different values, 1 and 0, then 240 and 77, so a read that swapped them
  // would be seen.
  style->SetFieldWidth(5, 1, 1);
  style->SetFieldWidth(5, 0, 0);
  style->SetFieldWidth2(5, 1, 240);
  style->SetFieldWidth2(5, 0, 77);
  style->AddField(1, 1001, u"Colour", 1, 0x10);
  style->AddPartition(0, 3, u"Parts", 1);
  style->SetPartitionText(3, KyrStringW(u"pcs."));
  style->AddPartition(1, 8, u"Materials", 0);
  // The letter lies outside ASCII, so storing it in one byte would lose it; the second entry
  // covers a number without a letter.
  const StylePerformance withLetter{2, u'Ж'};
  const StylePerformance withoutLetter{7, 0};
  style->InsertPerformance(0, &withLetter);
  style->InsertPerformance(1, &withoutLetter);
  SpcTableExportSettings table;
  // All eight bytes of this id differ, so a changed byte order or a dropped half shows up.
  SetTemplateId(table.idFirstSheetTemplate, 0x0123456789ABCDEFull);
  SetTemplateId(table.idNextSheetTemplate, 42);
  table.nExcelForm = 3;
  table.nFirstSheetNumber = 9;
  // Five letters and the terminating zero.
  std::memcpy(table.szFontName, u"Arial", 6 * sizeof(WCHAR));
  table.bSeparateSheets = 1;
  style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
  SpcExportSettings settings;
  settings.nEmptyLinesBetweenPartitions = 5;
  settings.bShowZoneSheet = 1;
  // These five are the opposite of the defaults 0, 0, 1, 0, 0 that reading fills in, so a value
  // lost on the way can't pass as a stored one.
  settings.bGroupComponentReferences = 1;
  settings.bComponentReferencesToNote = 1;
  settings.bExportAssemblyDrawingRecord = 0;
  settings.bFractionsTakeTwoRows = 1;
  settings.bMergePresetCells = 1;
  style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  const BYTE other[] = {9, 8, 7, 6, 5};
  // Kind 2 is neither of the two kinds Write expects: it logs a warning but stores the bytes all
  // the same.
  style->SetExportBlock(2, other, sizeof(other));
  // The zeros at the end would be lost if the data were handled as text.
  const BYTE blob[] = {1, 0, 0, 0};
  style->SetNamedData(u"Editor.Columns", blob, sizeof(blob));
  // An entry with no bytes still has to be stored and counted.
  style->SetNamedData(u"Empty", nullptr, 0);
  style->SetNumberingStart(11);
  style->SetAutoSortOnOpen(1);
  PartitionNumbering numbering;
  numbering.nContinuousCount = 4;
  numbering.nIncrease = 2;
  numbering.nIncreaseAfter = 10;
  // Only partition 8 gets numbering; partition 3 stays without, so both cases are compared.
  style->SetPartitionNumbering(8, &numbering);
  StyleHeaderItem item;
  item.nKey = 1;
  item.strText = u"Rack A";
  style->SetHeaderItem(&item);
  // Key 2 is left out, so a key can't be mistaken for the item's index.
  item.nKey = 3;
  item.strText = u"Rack C";
  style->SetHeaderItem(&item);
  // Set to a value other than 0, so that a copy read from the stream shows the flag was not
  // stored.
  style->SetStyleFlag(1);
  return style;
}

// Writes the values of a stream by hand, in the stored order.
struct StreamBuilder {
  StreamPtr stream = NewStream();
  // Opens a chunk of version v, sub-version s. Chunks nest, and each needs its own End. The
  // builder does not rewind, so a test must seek to the start before reading.
  StreamBuilder& Chunk(WORD v, WORD s) {
    stream->beginChunk(v, s, 0);
    return *this;
  }
  StreamBuilder& End() {
    stream->endChunk();
    return *this;
  }
  StreamBuilder& Int(LONG v) {
    stream->writeInt(v);
    return *this;
  }
  StreamBuilder& Text(const WCHAR* t) {
    stream->writeText(t);
    return *this;
  }
  StreamBuilder& Bytes(const void* p, int n) {
    stream->writeBytes(p, n);
    return *this;
  }
};

// An empty fixture: it adds nothing to StyleTest and only gives these tests a suite name of their
// own.
class StyleStreamTest : public StyleTest {};

TEST_F(StyleStreamTest, EveryStoredValueComesBackAndTheStyleFlagIsNotStored) {
  MObjPtr<ISpecificationStyle> source = FullStyle();
  StreamPtr stream = NewStream();
  ASSERT_EQ(source->Write(stream), S_OK);
  const std::vector<kytyp::HostMessage> logged = kytyp::TakeHostMessages();
  // One warning is expected, for kind 2. The fatal check keeps the next line from indexing an
  // empty list.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].text, u"Warning! Write specification style data to the stream. Unexpected export type key: 2");

  MObjPtr<ISpecificationStyle> copy = NewStreamStyle();
  // There is no seek between Write and Read: the test relies on Write leaving the stream at its
  // start.
  ASSERT_EQ(copy->Read(stream), S_OK);
  ExpectSameStyle(source, copy);
  EXPECT_EQ(copy->GetStyleFlag(), 0);
  StylePerformance letter{};
  copy->GetPerformance(0, &letter);
  EXPECT_EQ(letter.chLetter, u'Ж');
  copy->GetPerformance(1, &letter);
  EXPECT_EQ(letter.chLetter, 0);
  // A field stored with a leading dot loses it.
  KyrStringW name;
  EXPECT_EQ(S(*copy->GetFieldName(&name, 5)), u"Name");
}

TEST_F(StyleStreamTest, AShortSettingsBlockIsWrittenRawWithTheDefaultsOfItsTail) {
  MObjPtr<ISpecificationStyle> style = NewStreamStyle();
  style->SetName(u"S");
  // The bytes run from 1 to 60, so a shifted, cut or zero-filled copy can't compare equal. The
  // full raw part of a settings block is 68 bytes.
  std::vector<BYTE> block(60);
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<BYTE>(i + 1);
  style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, block.data(), 60);
  StreamPtr stream = NewStream();
  ASSERT_EQ(style->Write(stream), S_OK);
  const std::vector<kytyp::HostMessage> logged = kytyp::TakeHostMessages();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].text, u"Warning! Write specification style data to the stream. Size of the data is less than "
                            u"KYRExportParams_BLOCKED");

  // Taken apart value by value: chunk 2.5, name, type, no fields, partitions or performances,
  // one block.
  WORD v = 0, s = 0;
  ASSERT_EQ(stream->readChunk(&v, &s, nullptr), S_OK);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(s, 5);
  KyrStringW text;
  LONG n = 0;
  stream->readKyrString(&text);
  EXPECT_EQ(S(text), u"S");
  stream->readInt(&n);
  EXPECT_EQ(n, -1);
  // The counts of fields, partitions and performances.
  for (int list = 0; list < 3; ++list) {
    stream->readInt(&n);
    EXPECT_EQ(n, 0);
  }
  stream->readInt(&n);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(stream->readChunk(&v, &s, nullptr), S_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(s, 5);
  stream->readInt(&n);
  EXPECT_EQ(n, SPC_EXPORT_BLOCK_SETTINGS);
  KYRVariant bytes;
  ASSERT_EQ(stream->readByteArray(&bytes), S_OK);
  // The byte array keeps its 60 bytes: it is not padded to 68.
  EXPECT_EQ(std::vector<BYTE>(bytes.GetByteArray(), bytes.GetByteArray() + bytes.GetCount()), block);
  // The five values that follow the raw part in a 1.5 block. The short block does not reach them,
  // so their defaults are written.
  for (LONG expected : {0, 0, 1, 0, 0}) {
    ASSERT_EQ(stream->readInt(&n), S_OK);
    EXPECT_EQ(n, expected);
  }
  // The end meant here is that of the block's own chunk: the outer chunk still holds the named
  // data count and the values after it.
  EXPECT_TRUE(stream->isEnd());
}

// One stream per sub-version: a kind-0 block of the same sub-version whose first sheet number is
// 7, one partition, and the header text "by Z".
struct SubVersionCase {
  WORD subVersion;
  bool fontStored;        // the block's font name is in the stream
  const char16_t* font;   // the font after reading
  int firstSheet;         // after reading
  int separateSheets;     // after reading
  bool partitionText;     // the partition text is in the stream
  bool autoSort;          // the auto-sort value is in the stream
  BYTE styleFlag;         // after reading
  const char16_t* header; // the only header item after reading (key 1)
};

StreamPtr SubVersionStream(const SubVersionCase& c) {
  StreamBuilder b;
  b.Chunk(2, c.subVersion).Text(u"Old").Int(SPC_DOC_SIMPLE);
  b.Int(0);                                                // fields
  // A partition is a chunk of its own with id 3, its name and flags 1.
  b.Int(1).Chunk(1, 0).Int(3).Text(u"Parts").Int(1).End(); // partitions
  b.Int(0);                                                // performances
  SpcTableExportSettings table;
  table.nFirstSheetNumber = 7;
  table.nExcelForm = 2;
  // The first 48 bytes of the settings go in raw. The font name follows as a text from sub-version
  // 2 on and the separate-sheets value from 5 on.
  b.Int(1).Chunk(1, c.subVersion).Int(SPC_EXPORT_BLOCK_TABLE).Bytes(&table, 48);
  if (c.fontStored)
    b.Text(u"Arial");
  if (c.subVersion >= 5)
    b.Int(1);
  b.End();
  b.Int(0); // named data
  b.Int(4); // numbering start
  b.Int(0); // partition numbering
  b.Text(u"by Z");
  // Partition texts carry no count: there is one for each partition listed above, so a single text
  // here.
  if (c.partitionText)
    b.Text(u"kg");
  if (c.autoSort)
    b.Int(1);
  // One header item with key 2.
  if (c.subVersion >= 5)
    b.Int(1).Int(2).Text(u"Second");
  b.End();
  b.stream->seek(0, KYRSTM_SEEK_START);
  return b.stream;
}

TEST_F(StyleStreamTest, EverySubVersionReadsWhatItCarries) {
  // Below 2 the font falls back to its default. Below 4 the stored first sheet number 7 is read as
  // 1. Below 5 the text "by Z" becomes header item 1 and sets the style flag; from 5 on that text
  // is skipped and the header items come from their own list.
  const SubVersionCase cases[] = {
      {1, false, u"GOST 2.304 Type A", 1, 0, false, false, 1, u"by Z"},
      {2, true, u"Arial", 1, 0, true, false, 1, u"by Z"},
      {3, true, u"Arial", 1, 0, true, true, 1, u"by Z"},
      {4, true, u"Arial", 7, 0, true, true, 1, u"by Z"},
      {5, true, u"Arial", 7, 1, true, true, 0, nullptr},
  };
  for (const SubVersionCase& c : cases) {
    SCOPED_TRACE(c.subVersion);
    StreamPtr stream = SubVersionStream(c);
    MObjPtr<ISpecificationStyle> style = NewStreamStyle();
    // Starts from 0, so a 1 afterwards can only come from the stream, and sub-versions 1 and 2,
    // which lack the value, must leave the 0.
    style->SetAutoSortOnOpen(0);
    ASSERT_EQ(style->Read(stream), S_OK);
    EXPECT_EQ(S(style->GetName()), u"Old");
    EXPECT_EQ(style->GetNumberingStart(), 4);
    SpcTableExportSettings table;
    // The block has the full 152 bytes in memory whatever the sub-version stored.
    ASSERT_EQ(style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table)), 152);
    EXPECT_EQ(std::u16string(table.szFontName), c.font);
    EXPECT_EQ(table.nFirstSheetNumber, c.firstSheet);
    EXPECT_EQ(table.nExcelForm, 2);
    EXPECT_EQ(table.bSeparateSheets, c.separateSheets);
    KyrStringW text;
    EXPECT_EQ(S(*style->GetPartitionText(&text, 3)), c.partitionText ? u"kg" : u"");
    EXPECT_EQ(style->GetAutoSortOnOpen(), c.autoSort ? 1 : 0);
    EXPECT_EQ(style->GetStyleFlag(), c.styleFlag);
    StyleHeaderItem item;
    if (c.header) {
      ASSERT_EQ(style->GetHeaderCount(), 1);
      style->GetHeaderItem(0, &item);
      EXPECT_EQ(item.nKey, 1);
      EXPECT_EQ(S(item.strText), c.header);
    } else {
      ASSERT_EQ(style->GetHeaderCount(), 1);
      style->GetHeaderItem(0, &item);
      EXPECT_EQ(item.nKey, 2);
      EXPECT_EQ(S(item.strText), u"Second");
    }
  }
}

TEST_F(StyleStreamTest, KindFourBlocksOfOlderSubVersionsTakeTheDefaultsOfWhatTheyLack) {
  struct Case {
    WORD blockSubVersion;
    int ints;        // ints after the raw part
    int expected[5]; // offsets 68 to 84 after reading
  };
  // The stored values count up from 5. Sub-version 1 carries two, so it reads as 5, 6 and then the
  // defaults 1, 0, 0; only sub-version 4 here replaces all five.
  const Case cases[] = {
      {0, 0, {0, 0, 1, 0, 0}},
      {1, 2, {5, 6, 1, 0, 0}},
      {3, 3, {5, 6, 7, 0, 0}},
      {4, 5, {5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockSubVersion);
    StreamBuilder b;
    // The style's chunk is 2.5 in every row, only the block's sub-version changes. After the name
    // come the type and three empty lists.
    b.Chunk(2, 5).Text(u"K").Int(0).Int(0).Int(0).Int(0);
    SpcExportSettings raw;
    raw.nEmptyLinesBetweenPartitions = 12;
    // 68 raw bytes plus five ints of 4 bytes make the 88 bytes expected below.
    b.Int(1).Chunk(1, c.blockSubVersion).Int(SPC_EXPORT_BLOCK_SETTINGS).Bytes(&raw, 68);
    for (int i = 0; i < c.ints; ++i)
      b.Int(5 + i);
    // The rest of a 2.5 style: no named data, numbering start 1, no partition numbering, an empty
    // text, auto-sort 0 and no header items. With no partitions there are no partition texts.
    b.End().Int(0).Int(1).Int(0).Text(u"").Int(0).Int(0).End();
    b.stream->seek(0, KYRSTM_SEEK_START);
    MObjPtr<ISpecificationStyle> style = NewStreamStyle();
    ASSERT_EQ(style->Read(b.stream), S_OK);
    SpcExportSettings settings;
    ASSERT_EQ(style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings)), 88);
    EXPECT_EQ(settings.nEmptyLinesBetweenPartitions, 12);
    const int got[5] = {settings.bGroupComponentReferences, settings.bComponentReferencesToNote,
                        settings.bExportAssemblyDrawingRecord, settings.bFractionsTakeTwoRows,
                        settings.bMergePresetCells};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(got[i], c.expected[i]) << "int " << i;
  }
}

TEST_F(StyleStreamTest, ANewerChunkIsRefusedAndChangesNothing) {
  MObjPtr<ISpecificationStyle> style = FullStyle();
  const std::u16string before = Snapshot(style);
  kytyp::TakeHostMessages();
  StreamBuilder b;
  // Major version 3 is above the 2 that the style writes. It must be refused with this very code,
  // before the name "Future" reaches the style.
  b.Chunk(3, 0).Text(u"Future").Int(0).End();
  b.stream->seek(0, KYRSTM_SEEK_START);
  EXPECT_EQ(style->Read(b.stream), static_cast<HRESULT>(0x8004BA1C));
  EXPECT_EQ(Snapshot(style), before);
}

TEST_F(StyleStreamTest, CutOrDamagedStreamsAreRefusedAndChangeNothing) {
  MObjPtr<ISpecificationStyle> source = FullStyle();
  StreamPtr whole = NewStream();
  source->Write(whole);
  KyrStringW hex;
  whole->saveToText(&hex);
  const std::u16string full = S(hex);

  MObjPtr<ISpecificationStyle> target = FullStyle();
  // The target otherwise equals the source, so it gets another name. The name is the first value
  // stored, so even a read that took over nothing else would show.
  target->SetName(u"Kept");
  target->SetStyleFlag(0);
  const std::u16string before = Snapshot(target);
  kytyp::TakeHostMessages();
  // Every cut of the stream: the chunk header's length then runs past the data.
  for (size_t bytes = 0; bytes < full.size() / 2; bytes += 7) {
    StreamPtr cut = NewStream();
    ASSERT_EQ(cut->loadFromText(KyrStringW(full.substr(0, bytes * 2).c_str())), S_OK);
    EXPECT_NE(target->Read(cut), S_OK) << bytes << " bytes";
    // Fatal, because after one change every later comparison would fail as well.
    ASSERT_EQ(Snapshot(target), before) << bytes << " bytes";
  }

  // Counts that are negative or far above what follows.
  for (LONG count : {-1, -0x7FFFFFFF, 0x7FFFFFFF, 1000}) {
    SCOPED_TRACE(count);
    StreamBuilder b;
    // The bad count stands where the number of fields belongs, and the chunk ends right behind it,
    // so 1000 is as impossible as the extremes.
    b.Chunk(2, 5).Text(u"Bad").Int(0).Int(count).End();
    b.stream->seek(0, KYRSTM_SEEK_START);
    EXPECT_NE(target->Read(b.stream), S_OK);
    EXPECT_EQ(Snapshot(target), before);
  }
  // A header count that is negative, after everything else was read.
  StreamBuilder b;
  // In order: name, type, five empty lists (fields, partitions, performances, blocks, named data),
  // numbering start 1, no partition numbering, text, auto-sort 0 and the count -3. A read that
  // filled the style as it went would already have renamed it "Bad", so values must be taken over
  // only once the whole stream has been read.
  b.Chunk(2, 5).Text(u"Bad").Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(1).Int(0).Text(u"").Int(0).Int(-3).End();
  b.stream->seek(0, KYRSTM_SEEK_START);
  EXPECT_NE(target->Read(b.stream), S_OK);
  EXPECT_EQ(Snapshot(target), before);
}

// ---- Legacy layout ----

// Writes the legacy layout: little-endian ints, zero-terminated ANSI texts, blocks.
struct LegacyBuilder {
  std::vector<BYTE> bytes;
  // The lowest byte goes first: 10 becomes 0A 00 00 00. The cast to unsigned gives negative values
  // their two's complement bytes, so -1 becomes four FF bytes.
  LegacyBuilder& Int(int v) {
    for (int k = 0; k < 4; ++k)
      bytes.push_back(static_cast<BYTE>(static_cast<unsigned>(v) >> (8 * k)));
    return *this;
  }
  LegacyBuilder& Text(const char* t) {
    // The added 1 takes in the terminating zero, which the reader needs to find the end of the
    // text.
    bytes.insert(bytes.end(), t, t + std::strlen(t) + 1);
    return *this;
  }
  // A block is its length as an int followed by its bytes, which lets a reader step over a block
  // longer or shorter than it expects.
  LegacyBuilder& Block(const std::vector<BYTE>& block) {
    Int(static_cast<int>(block.size()));
    bytes.insert(bytes.end(), block.begin(), block.end());
    return *this;
  }
};

std::vector<BYTE> Ints(std::initializer_list<int> values) {
  LegacyBuilder b;
  for (int v : values)
    b.Int(v);
  return b.bytes;
}

// Builds the full field record: id, a name area of 256 bytes padded with zeros, and six ints, 4 +
// 256 + 24 = 284 bytes. The name must stay below 256 characters to keep its terminating zero.
std::vector<BYTE> LegacyField(int id, const char* name, int type, int flags, int shownSpec, int shownLeader,
                              int widthSpec, int widthLeader) {
  std::vector<BYTE> record = Ints({id});
  std::vector<BYTE> nameBytes(256, 0);
  std::memcpy(nameBytes.data(), name, std::strlen(name));
  record.insert(record.end(), nameBytes.begin(), nameBytes.end());
  const std::vector<BYTE> tail = Ints({type, flags, shownSpec, shownLeader, widthSpec, widthLeader});
  record.insert(record.end(), tail.begin(), tail.end());
  return record;
}

// Writes the layout in its stored order with one or two entries in each list, mixing full, short
// and overlong blocks. The version is only put in front; the rest is the same for all versions.
std::vector<BYTE> LegacyStyle(int version) {
  LegacyBuilder b;
  b.Int(version).Text("Legacy").Int(SPC_DOC_GROUP_A);
  // The second field's block holds nothing but the id 7, so its other values have to come from
  // defaults.
  b.Int(2).Block(LegacyField(5, ".Name", 9, 2, 1, 1, 50, 60)).Block(Ints({7}));
  std::vector<BYTE> partition = Ints({3});
  // Id and a name area of 128 bytes; with the flags and the extra byte the block is 137 bytes
  // long.
  partition.resize(4 + 128, 0);
  std::memcpy(partition.data() + 4, "Parts", 5);
  const std::vector<BYTE> flags = Ints({1});
  partition.insert(partition.end(), flags.begin(), flags.end());
  partition.push_back(0xEE); // a longer block than the reader's record: skipped whole
  b.Int(1).Block(partition);
  // The first performance has its number and letter, the second only the number 4, which must read
  // as having no letter.
  b.Int(2).Block({1, 0, 0, 0, 'B', 0, 0, 0}).Block({4, 0, 0, 0});
  b.Int(1).Int(SPC_EXPORT_BLOCK_SETTINGS).Block(Ints({2, 0, 0, 1}));
  b.Int(1).Text("Editor").Block({0xAA, 0xBB});
  b.Int(5);
  // Numbering for partition 3 with two of its three values; the missing last one is expected to
  // read as 3.
  b.Int(1).Int(3).Block(Ints({4, 2}));
  return b.bytes;
}

TEST_F(StyleStreamTest, TheLegacyLayoutReadsEveryValue) {
  const std::vector<BYTE> bytes = LegacyStyle(19);
  MObjPtr<ISpecificationStyle> style = NewStreamStyle();
  style->SetAutoSortOnOpen(1);
  // Success returns the number of bytes used. Equality with the size shows that the overlong
  // partition block was stepped over and nothing was left unread.
  ASSERT_EQ(style->ReadLegacy(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
  EXPECT_EQ(S(style->GetName()), u"Legacy");
  EXPECT_EQ(style->GetDocumentType(), SPC_DOC_GROUP_A);
  ASSERT_EQ(style->GetFieldCount(), 2);
  KyrStringW name;
  EXPECT_EQ(S(*style->GetFieldName(&name, 5)), u"Name");
  int type = 0, fieldFlags = 0;
  style->GetFieldType(5, &type);
  style->GetFieldFlags(5, &fieldFlags);
  EXPECT_EQ(type, 9);
  EXPECT_EQ(fieldFlags, 2);
  // The legacy record stores the specification's width before the leader's, so 50 belongs to index
  // 1 and 60 to index 0.
  EXPECT_EQ(style->GetFieldWidth2(5, 1), 50);
  EXPECT_EQ(style->GetFieldWidth2(5, 0), 60);
  // The short block: name, type, flags and shown flags 0, widths 100.
  EXPECT_EQ(style->GetFieldId(1), 7);
  style->GetFieldType(7, &type);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(style->GetFieldWidth(7, 1), 0);
  EXPECT_EQ(style->GetFieldWidth2(7, 1), 100);
  EXPECT_EQ(style->GetFieldWidth2(7, 0), 100);
  ASSERT_EQ(style->GetPartitionCount(), 1);
  EXPECT_EQ(S(style->GetPartitionName(3)), u"Parts");
  EXPECT_EQ(style->GetPartitionFlags(3), 1);
  ASSERT_EQ(style->GetPerformanceCount(), 2);
  StylePerformance performance{};
  style->GetPerformance(0, &performance);
  EXPECT_EQ(performance.nNumber, 1);
  EXPECT_EQ(performance.chLetter, u'B');
  style->GetPerformance(1, &performance);
  EXPECT_EQ(performance.nNumber, 4);
  EXPECT_EQ(performance.chLetter, 0);
  // A block from the legacy layout keeps its own 16 bytes; it is not filled up to the size of the
  // settings structure.
  EXPECT_EQ(BlockOf(style, SPC_EXPORT_BLOCK_SETTINGS), Ints({2, 0, 0, 1}));
  EXPECT_EQ(NamedOf(style, u"Editor"), (std::vector<BYTE>{0xAA, 0xBB}));
  EXPECT_EQ(style->GetNumberingStart(), 5);
  PartitionNumbering numbering;
  ASSERT_TRUE(style->GetPartitionNumbering(3, &numbering));
  EXPECT_EQ(numbering.nContinuousCount, 4);
  EXPECT_EQ(numbering.nIncrease, 2);
  EXPECT_EQ(numbering.nIncreaseAfter, 3);
  // What the layout does not carry keeps its value.
  EXPECT_EQ(style->GetAutoSortOnOpen(), 1);
}

TEST_F(StyleStreamTest, LegacyVersions) {
  const struct {
    int version;
    bool reads;
  } cases[] = {{19, true}, {10, true}, {0, true}, {-5, true}, {20, false}, {35, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const std::vector<BYTE> bytes = LegacyStyle(c.version);
    // Starts from a full style, so a refusal has values to lose and a successful read has values
    // to replace.
    MObjPtr<ISpecificationStyle> style = FullStyle();
    const std::u16string before = Snapshot(style);
    const int used = style->ReadLegacy(bytes.data(), static_cast<int>(bytes.size()));
    if (c.reads) {
      EXPECT_EQ(used, static_cast<int>(bytes.size()));
      EXPECT_EQ(S(style->GetName()), u"Legacy");
    } else {
      // A version that is too new gives -1, unlike a cut or damaged buffer, which gives 0.
      EXPECT_EQ(used, -1);
      EXPECT_EQ(Snapshot(style), before);
    }
  }
}

TEST_F(StyleStreamTest, CutOrDamagedLegacyBuffersAreRefusedAndChangeNothing) {
  const std::vector<BYTE> bytes = LegacyStyle(10);
  MObjPtr<ISpecificationStyle> style = FullStyle();
  kytyp::TakeHostMessages();
  const std::u16string before = Snapshot(style);
  // Tries every length short of the whole, starting with 0, where a null pointer is passed.
  for (size_t length = 0; length < bytes.size(); ++length) {
    // A copy of exactly that length, so that a read past it is seen by the sanitizers.
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(style->ReadLegacy(cut.empty() ? nullptr : cut.data(), static_cast<int>(length)), 0) << length;
    ASSERT_EQ(Snapshot(style), before) << length;
  }
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  // Each buffer starts with version 10, which is accepted, so the refusal must come from the
  // damage. The last one is sound up to the named data count, so a reader must hold back its
  // values until the end.
  const Case cases[] = {
      {"negative field count", LegacyBuilder().Int(10).Text("X").Int(0).Int(-1).bytes},
      {"huge field count", LegacyBuilder().Int(10).Text("X").Int(0).Int(0x7FFFFFFF).bytes},
      {"negative block length", LegacyBuilder().Int(10).Text("X").Int(0).Int(1).Int(-4).Int(0).bytes},
      {"block past the end", LegacyBuilder().Int(10).Text("X").Int(0).Int(1).Int(1000).Int(0).bytes},
      {"name without its zero", {10, 0, 0, 0, 'X', 'Y'}},
      {"negative named data count", LegacyBuilder().Int(10).Text("X").Int(0).Int(0).Int(0).Int(0).Int(0).Int(-2).bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(style->ReadLegacy(c.bytes.data(), static_cast<int>(c.bytes.size())), 0);
    EXPECT_EQ(Snapshot(style), before);
  }
}

} // namespace

// ---- Inside a specification ----

#include "Specification/Specification.h"

namespace {

TEST_F(StyleStreamTest, ASpecificationWithTheRealStyleSavesAndLoadsEqual) {
  MObjPtr<CSpecification> source;
  source.Attach(new CSpecification());
  source->Initialize();
  MObjPtr<ISpecificationStyle> style = FullStyle();
  source->SetStyle(style);
  const int record = source->AddRecord(-1);
  KYRVariant name(u"Bolt M8");
  // 5 is the id of the field "Name" in FullStyle, so the record's value belongs to a field the
  // style defines.
  source->SetRecordValue(record, 5, name);
  StreamPtr stream = NewStream();
  ASSERT_EQ(source->Save(stream), S_OK);

  MObjPtr<CSpecification> loaded;
  loaded.Attach(new CSpecification());
  // Save, unlike the style's own Write, is followed by an explicit rewind before the stream is
  // read.
  stream->seek(0, KYRSTM_SEEK_START);
  ASSERT_EQ(loaded->Load(stream, nullptr, nullptr), S_OK);
  MObjPtr<ISpecificationStyle> a;
  a.Attach(source->GetStyle());
  MObjPtr<ISpecificationStyle> b;
  b.Attach(loaded->GetStyle());
  // ExpectSameStyle calls through both pointers at once, so a missing style has to stop the test
  // here.
  ASSERT_TRUE(a && b);
  ExpectSameStyle(a, b);
  KYRVariant value;
  // The record number from the source is used on the loaded specification, so it has to survive
  // the round trip as well.
  ASSERT_TRUE(loaded->GetRecordValue(record, 5, value));
  EXPECT_EQ(S(value.ToString()), u"Bolt M8");
}

} // namespace
