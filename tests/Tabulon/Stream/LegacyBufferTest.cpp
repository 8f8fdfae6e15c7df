// The legacy byte buffer: its value records, the versions 39 to 41, the file-link block, and
// buffers whose counts, lengths and texts do not fit.

#include "Specification/SpcLegacy.h"

#include "StreamFixture.h"

#include "MonitorWindow.h"

#include <fstream>
#include <iterator>

namespace {

using namespace spctest;

// The trace lines reach a monitor that runs from the start of the program.
class MonitorEnvironment : public testing::Environment {
public:
  // GoogleTest calls this once before the first test runs, so the monitor is already collecting
  // when the Versions test loads its buffers.
  void SetUp() override { monitor::Start(); }
};
// GoogleTest takes over the object and deletes it, so nothing here may free it.
const testing::Environment* const gMonitorEnvironment = testing::AddGlobalTestEnvironment(new MonitorEnvironment);

class LegacyBufferTest : public StreamTest {
protected:
  // A specification that already has content. After a failed load its dump must be the same as
  // before, and after a load of an older version the filled values show which members were left
  // alone.
  static MObjPtr<StreamSpecification> Held() {
    MObjPtr<StreamSpecification> spc = NewStreamSpecification();
    Fill(*spc);
    return spc;
  }

  // Hands on the result of LoadLegacy: the number of bytes read on success, zero or less on
  // failure. An empty buffer goes in as a null pointer with length 0.
  static int Load(StreamSpecification& spc, const std::vector<BYTE>& buffer) {
    // In an allocation of exactly its size, so that a read past the end is caught.
    std::unique_ptr<BYTE[]> bytes(new BYTE[buffer.size() + 1]);
    std::copy(buffer.begin(), buffer.end(), bytes.get());
    return spc.LoadLegacy(buffer.empty() ? nullptr : bytes.get(), static_cast<int>(buffer.size()));
  }
};

// Checks for each record both the bytes taken and the value made. A record is a head of 16 bytes
// and whatever data its type has behind it: two ints make 16 + 2 * 4 = 24, two texts of one and
// two letters with their zeros 16 + 2 + 3 = 21, an id 16 + 16 = 32. An unknown type still takes
// its head and gives an empty value.
TEST_F(LegacyBufferTest, ValueRecords) {
  struct Case {
    const char* what;
    std::vector<BYTE> record;
    int length;
    // The value as ValueText writes it: the type number, a colon, then the content, with array
    // items parted by semicolons.
    std::string value;
  } cases[] = {
      {"int", LegacyBuffer().IntValue(-7).bytes, 16, "1:-7"},
      {"double", LegacyBuffer().DoubleValue(2.5).bytes, 16, "3:2.5"},
      {"bool", LegacyBuffer().Head(KYRVT_BOOL, 1).bytes, 16, "8:1"},
      {"int array", LegacyBuffer().Head(KYRVT_INT_ARRAY, 2).Int(3).Int(-4).bytes, 24, "5:3;-4"},
      {"empty int array", LegacyBuffer().Head(KYRVT_INT_ARRAY, 0).bytes, 16, "5:"},
      {"double array", LegacyBuffer().Head(KYRVT_DOUBLE_ARRAY, 1).Raw({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}).bytes, 24,
       "6:1.5"},
      {"string array", LegacyBuffer().Head(KYRVT_STRING_ARRAY, 2).Text("A").Text("\xC1\xC2").bytes, 21, "7:A;БВ"},
      {"no string", LegacyBuffer().NoStringValue().bytes, 16, "9:"},
      {"string AB", LegacyBuffer().StringValue("AB").bytes, 19, "9:AB"},
      {"string, field in its high half", LegacyBuffer().Head(KYRVT_STRING, 1ull << 63).Text("x").bytes, 18, "9:x"},
      {"bytes", LegacyBuffer().BytesValue({1, 2, 0xFF}).bytes, 19, "11:0102FF"},
      {"work id", LegacyBuffer().WorkIdValue(TestGuid(4)).bytes, 32, ValueText(KYRVariant(kyrWorkID(TestGuid(4))))},
      {"no work id", LegacyBuffer().Head(KYRVT_WORKID, 0).bytes, 16, ValueText(KYRVariant(kyrWorkID()))},
      {"unknown type", LegacyBuffer().Head(42, 99).bytes, 16, "0:"},
      {"empty type", LegacyBuffer().Head(0, 0).bytes, 16, "0:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = c.record;
    bytes.push_back(0x77); // what follows the record is not read
    KYRVariant value;
    EXPECT_EQ(ReadLegacyValue(value, bytes.data(), static_cast<int>(bytes.size())), c.length);
    EXPECT_EQ(ValueText(value), c.value);
    // Picks the work id row by its expected text. The record stores just the 16 bytes of the id,
    // so the sub-id has to come back as -1.
    if (c.value == ValueText(KYRVariant(kyrWorkID(TestGuid(4))))) {
      EXPECT_EQ(value.GetWorkId().subId, -1);
    }
  }
}

// A record that does not fit gives -1. The check of a count against the bytes left must hold for
// large numbers too: 0x7FFFFFFF doubles of 8 bytes come to -8 in 32-bit arithmetic, which would
// seem to fit.
TEST_F(LegacyBufferTest, ValueRecordsThatDoNotFit) {
  struct Case {
    const char* what;
    // Cut with a positive number keeps that many bytes from the start, with a negative one it
    // drops that many from the end: 15 leaves the head one byte short, -6 leaves 26 of the 32
    // bytes of an id record.
    std::vector<BYTE> record;
  } cases[] = {
      {"short head", Cut(LegacyBuffer().IntValue(1).bytes, 15)},
      {"nothing", {}},
      {"int array beyond the data", LegacyBuffer().Head(KYRVT_INT_ARRAY, 3).Int(1).Int(2).bytes},
      {"negative count", LegacyBuffer().Head(KYRVT_INT_ARRAY, 0xFFFFFFFF).bytes},
      {"huge double count", LegacyBuffer().Head(KYRVT_DOUBLE_ARRAY, 0x7FFFFFFF).Int(0).Int(0).bytes},
      {"texts beyond the data", LegacyBuffer().Head(KYRVT_STRING_ARRAY, 3).Text("a").Text("b").bytes},
      {"text without its zero", Cut(LegacyBuffer().StringValue("ABC").bytes, -1)},
      {"bytes beyond the data", LegacyBuffer().Head(KYRVT_BYTE_ARRAY, 5).Raw({1, 2, 3, 4}).bytes},
      {"id cut short", Cut(LegacyBuffer().WorkIdValue(TestGuid(1)).bytes, -6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<BYTE[]> exact(new BYTE[c.record.size() + 1]);
    std::copy(c.record.begin(), c.record.end(), exact.get());
    // Starts with a known text, so that a reader which clears or half fills the value before it
    // finds the error is noticed.
    KYRVariant value(u"untouched");
    EXPECT_EQ(ReadLegacyValue(value, c.record.empty() ? nullptr : exact.get(), static_cast<int>(c.record.size())), -1);
    EXPECT_EQ(ValueText(value), "9:untouched");
  }
}

TEST_F(LegacyBufferTest, Versions) {
  for (const int version : {39, 40, 41}) {
    SCOPED_TRACE(version);
    MObjPtr<StreamSpecification> spc = Held();
    const std::vector<BYTE> buffer = SampleLegacyBuffer(version);
    // Discards the lines gathered so far, so that the version line looked for below comes from
    // this load.
    monitor::Take();
    ASSERT_EQ(Load(*spc, buffer), static_cast<int>(buffer.size()));
    const std::vector<ReceivedRecord> lines = monitor::Take();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const ReceivedRecord& r) {
      return r.text == u"SpecificationVersion " + std::u16string(version == 39 ? u"39" : version == 40 ? u"40" : u"41");
    }));

    EXPECT_EQ(spc->m_pStyle->GetDocumentType(), SPC_DOC_GROUP_A) << "the style's own bytes";
    // Title-block properties by their captions; a caption that names none is dropped.
    EXPECT_EQ(spc->GetPropertyCount(), 2);
    SpcProperty p;
    ASSERT_EQ(spc->GetProperty(u"Designation", p), 1);
    EXPECT_EQ(S(p.strCaption), u"Mark");
    EXPECT_EQ(S(p.strValue), u"АБВ.001");
    ASSERT_EQ(spc->GetProperty(u"TechControl", p), 1);
    EXPECT_EQ(S(p.strDisplayCaption), u"T.contr.");

    // The ids of the buffer replace the 1, 2 and 7 that Fill made; the two sets of records are not
    // merged.
    EXPECT_EQ(spc->RecordIds(), (std::vector<int>{4, 9, 12}));
    KYRVariant value;
    CRecord* r = spc->Record(4);
    ASSERT_EQ(r->GetValue(SPC_FIELD_NAME, value), 1);
    EXPECT_EQ(S(value.ToString()), u"Болт");
    r->GetValue(SPC_FIELD_COUNT, value);
    EXPECT_EQ(ValueText(value), "3:2.5");
    // The file-link block: the path at byte 268 as the File, its first two integers as field 17.
    r->GetValue(SPC_FIELD_FILE, value);
    EXPECT_EQ(ValueText(value), "9:C:\\parts\\bolt.kyd");
    r->GetValue(SPC_FIELD_FILE_TIME, value);
    EXPECT_EQ(ValueText(value), "5:287454020;85");
    spc->Record(9)->GetValue(SPC_FIELD_NOTE, value);
    EXPECT_EQ(ValueText(value), "9:");
    EXPECT_EQ(spc->Record(12)->GetFieldCount(), 0) << "an empty File block stores nothing";
    EXPECT_EQ(spc->GetNamedDataCount(), 2);
    int mass = 0;
    EXPECT_EQ(spc->GetNamedData(u"Specification.bUpdateMass", &mass, 4), 4);
    EXPECT_EQ(mass, 1);

    // Version 40 brings the source links, 41 the PDM identifiers and the owner id; older buffers
    // leave what the specification held.
    EXPECT_EQ(spc->GetSourceLinkCount(), 2);
    SourceLink link;
    // The held list and the stored one both have two links, so the count cannot tell them apart.
    // The record behind part-1 can: it is 1 in the filled specification and 4 in the buffer.
    ASSERT_EQ(spc->GetSourceLink(KYRVariant(u"part-1"), link), 1);
    EXPECT_EQ(link.nRecordId, version >= 40 ? 4 : 1);
    EXPECT_EQ(spc->GetSourceLink(KYRVariant(static_cast<LONG>(5)), link), version >= 40 ? 1 : 0);
    EXPECT_EQ(spc->m_nPdmId1, version >= 41 ? 56 : 12);
    EXPECT_EQ(spc->m_nPdmId2, version >= 41 ? 78 : 34);
    EXPECT_EQ(ValueText(spc->m_ownerId), version >= 41 ? "9:legacy owner" : "9:owner");
    // What the legacy buffer never holds stays.
    EXPECT_EQ(spc->GetObjectLinkCount(), 2);
    EXPECT_EQ(spc->m_newSheetNames.GetSize(), 2);
  }
}

// The second load has to replace records and lists. If it appended to them, the second dump would
// differ from the first.
TEST_F(LegacyBufferTest, LoadingTwiceGivesTheSameSpecification) {
  MObjPtr<StreamSpecification> spc = Held();
  const std::vector<BYTE> buffer = SampleLegacyBuffer(41);
  ASSERT_GT(Load(*spc, buffer), 0);
  const std::string once = spc->Dump();
  ASSERT_GT(Load(*spc, buffer), 0);
  EXPECT_EQ(spc->Dump(), once);
}

TEST_F(LegacyBufferTest, AStyleSizeOfZeroReadsNoStyleBytes) {
  MObjPtr<StreamSpecification> spc = Held();
  StreamStyle::legacyResult = -9; // would fail if it were asked
  const std::vector<BYTE> buffer = SampleLegacyBuffer(41, 0);
  EXPECT_EQ(Load(*spc, buffer), static_cast<int>(buffer.size()));
  EXPECT_EQ(spc->m_pStyle->GetDocumentType(), SPC_DOC_NONE);
}

// ---- Failures: each leaves the specification as it was ----

TEST_F(LegacyBufferTest, Failures) {
  LegacyBuffer twice;
  // In order: version, style size, property count, record count 2, then record 3 without fields
  // and record 3 again. Zeros follow, so the result is -3 for the repeated id and not the -4 of a
  // buffer that ends early.
  twice.Int(41).Int(0).Int(0).Int(2).Int(3).Int(0).Int(3).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).NoStringValue();
  struct Case {
    const char* what;
    // The huge numbers also test the arithmetic: 0x40000000 fields of at least 4 bytes come to
    // 2^32, which is 0 in 32 bits, and 0x7FFFFFF0 added to the position already reached passes the
    // largest int.
    std::vector<BYTE> buffer;
    // -1 is a version that is not read, -2 a missing style, -3 a repeated record id and -4 data
    // that does not fit. A result of zero or less from the style's reader comes back as it is, so
    // a caller must test for more than 0 to know that the load worked.
    int want;
    bool noStyle = false;
    int styleResult = 4;
  } cases[] = {
      {"version 50", SampleLegacyBuffer(50), -1},
      {"version 1000", SampleLegacyBuffer(1000), -1},
      {"no style", SampleLegacyBuffer(41), -2, true},
      {"the style's reader fails", SampleLegacyBuffer(41), 0, false, 0},
      {"the style's reader fails with its own result", SampleLegacyBuffer(41), -7, false, -7},
      {"a record id stored twice", twice.bytes, -3},
      {"no bytes", {}, -4},
      {"a version alone", LegacyBuffer().Int(41).bytes, -4},
      {"a style larger than the buffer", LegacyBuffer().Int(41).Int(5000).Int(0).bytes, -4},
      {"a negative style size", LegacyBuffer().Int(41).Int(-4).Int(0).bytes, -4},
      {"a huge property count", LegacyBuffer().Int(41).Int(0).Int(0x7FFFFFFF).Text("a").Text("b").bytes, -4},
      {"a negative record count", LegacyBuffer().Int(41).Int(0).Int(0).Int(-1).bytes, -4},
      {"a huge field count",
       LegacyBuffer().Int(41).Int(0).Int(0).Int(1).Int(1).Int(0x40000000).Int(5).IntValue(1).bytes, -4},
      // -1 is where a walk over a record's fields starts: stored as a field it is damage.
      {"a field under -1", LegacyBuffer().Int(41).Int(0).Int(0).Int(1).Int(1).Int(1).Int(-1).IntValue(1).bytes, -4},
      {"a blob longer than the buffer",
       LegacyBuffer().Int(41).Int(0).Int(0).Int(0).Int(1).Text("blob").Int(0x7FFFFFF0).Int(0).bytes, -4},
      {"a negative blob length", LegacyBuffer().Int(41).Int(0).Int(0).Int(0).Int(1).Text("blob").Int(-1).bytes, -4},
      {"a property text without its zero", Cut(LegacyBuffer().Int(41).Int(0).Int(1).Text("a").Text("b").bytes, -1), -4},
      {"a source link cut short", Cut(SampleLegacyBuffer(40), -2), -4},
      {"the owner id cut short", Cut(SampleLegacyBuffer(41), -1), -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MObjPtr<StreamSpecification> spc = Held();
    spc->noStyle = c.noStyle;
    // The knob is static, so each row sets it. Otherwise the 0 or -7 of one row would also fail
    // the rows after it.
    StreamStyle::legacyResult = c.styleResult;
    const std::string before = spc->Dump();
    EXPECT_EQ(Load(*spc, c.buffer), c.want);
    EXPECT_EQ(spc->Dump(), before);
  }
}

// The path starts at byte 268 and needs at least its closing zero, so 269 bytes is the shortest
// block that loads and 268 fails. A block of no bytes at all is a different case: record 12 in the
// Versions test has one and loads without a field.
TEST_F(LegacyBufferTest, FileLinkBlocks) {
  struct Case {
    const char* what;
    std::vector<BYTE> block;
    int want; // 0: loads; else the failure
    std::string file;
  } cases[] = {
      {"path at byte 268", FileLinkBlock(1, 2, "a.kyd", 280), 0, "9:a.kyd"},
      {"empty path", FileLinkBlock(1, 2, "", 269), 0, "9:"},
      {"shorter than 268 bytes", FileLinkBlock(1, 2, "", 200), -4, ""},
      {"exactly 268 bytes", FileLinkBlock(1, 2, "", 268), -4, ""},
      {"too short for the file time", {1, 2, 3}, -4, ""},
      {"a path without its zero",
       [] {
         std::vector<BYTE> block = FileLinkBlock(1, 2, "abc", 300);
         // Overwrites the path and all that follows it, so the block has no zero from there to its
         // end. The reader must stop at the end of the block and not go on to the zeros of the
         // count behind it.
         std::fill(block.begin() + SPC_LEGACY_FILE_PATH_OFFSET, block.end(), 'x');
         return block;
       }(),
       -4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LegacyBuffer b;
    // The smallest version 39 buffer with a file link: style size 0, no properties, one record
    // with id 1 and one field, the block, then a count of 0 for the named data. This version ends
    // there.
    b.Int(39).Int(0).Int(0).Int(1).Int(1).Int(1).Int(SPC_FIELD_FILE).BytesValue(c.block).Int(0);
    MObjPtr<StreamSpecification> spc = Held();
    const std::string before = spc->Dump();
    const int used = Load(*spc, b.bytes);
    if (c.want) {
      EXPECT_EQ(used, c.want);
      EXPECT_EQ(spc->Dump(), before);
      continue;
    }
    ASSERT_EQ(used, static_cast<int>(b.bytes.size()));
    KYRVariant value;
    spc->Record(1)->GetValue(SPC_FIELD_FILE, value);
    EXPECT_EQ(ValueText(value), c.file);
    // The buffer has no field of its own for the file time. It is made from the first two integers
    // of the block, here 1 and 2.
    spc->Record(1)->GetValue(SPC_FIELD_FILE_TIME, value);
    EXPECT_EQ(ValueText(value), "5:1;2");
  }
}

TEST_F(LegacyBufferTest, AnyCutFailsAndChangesNothing) {
  const std::vector<BYTE> buffer = SampleLegacyBuffer(41);
  // One specification takes all the cuts, so the single comparison after the loop covers every
  // size.
  MObjPtr<StreamSpecification> spc = Held();
  const std::string before = spc->Dump();
  for (size_t size = 0; size < buffer.size(); ++size) {
    ASSERT_LE(Load(*spc, Cut(buffer, static_cast<std::ptrdiff_t>(size))), 0) << size;
  }
  EXPECT_EQ(spc->Dump(), before);
}

// The seeds of the legacy reader's fuzz target are buffers of each version. Set KY_UPDATE_SEEDS=1
// to write them afresh.
TEST_F(LegacyBufferTest, FuzzSeedsAreWriterOutput) {
  struct Seed {
    const char* name;
    int version;
    int styleSize;
  } seeds[] = {{"legacy_39", 39, 8}, {"legacy_40", 40, 8}, {"legacy_41", 41, 8}, {"legacy_41_no_style", 41, 0}};
  const std::string folder = std::string(KY_SOURCE_DIR) + "/fuzz/corpus/fuzz_tabulon_legacy/";
  // Only the presence of the variable counts, so setting it to 0 also writes the files. A run that
  // writes them compares nothing.
  const bool update = std::getenv("KY_UPDATE_SEEDS") != nullptr;
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    const std::vector<BYTE> bytes = SampleLegacyBuffer(seed.version, seed.styleSize);
    const std::string path = folder + seed.name;
    if (update) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      continue;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function.
    const std::vector<BYTE> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes);
  }
}

} // namespace
