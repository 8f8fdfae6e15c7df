// The stand-in host's document and settings files: round trips of every field, and bad
// input (cut short, wrong magic or version, wrong sizes, counts the data does not bear
// out, repeated names) that must end in a clear error.

#include "DocumentFile.h"
#include "KyhostRun.h"

#include <KyPartObject.h>
#include <KyrGeometry.h>

#include <KyTypHostParts.h>
#include <KyrStream.h>

#include <KyTable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using kytyp::DocumentImage;
using kytyp::EntityImage;
using kytyp::FormatInfo;
using kytyp::ParamImage;
using kytyp::SectionImage;
using kytyp::SettingImage;

// Every byte of the GUID gets the same value, so an id reads the same in any byte order and is
// easy to spot in a message: Id(0x51) prints as {51515151-5151-5151-5151-515151515151}. Ids with
// one fill and different sub values compare equal, because == on kyrWorkID leaves the
// sub-identifier out, so a test that cares about subId has to compare it separately.
kyrWorkID Id(BYTE fill, LONG sub = -1) {
  kyrWorkID id;
  std::memset(&id.id, fill, sizeof(id.id));
  id.subId = sub;
  return id;
}

// A document with every kind of field: a host object with parameters, connections and
// extended data, a plug-in object, named data (one of them empty) and parameters of
// several value types.
DocumentImage RichDocument() {
  DocumentImage doc;
  doc.id = Id(0x11);
  doc.title = u"Чертёж 1";
  EntityImage host;
  // The sub-identifier 3 differs from the default -1 that Id gives, so a reader that dropped it
  // and left a default would be caught by the separate subId check in ExpectSame.
  host.id = Id(0x21, 3);
  host.classId = Id(0x31).id;
  host.state = 0x2001;
  host.kind = EntityImage::HostObject;
  ParamImage p;
  p.name = u"rDn";
  p.type = 4;
  p.number = 25.5;
  host.params.push_back(p);
  // The parameter is started afresh before it is filled again; otherwise the second one would
  // carry the number 25.5 of the first and the two would no longer test separate fields.
  p = ParamImage();
  p.name = u"pntEnd";
  p.type = 1;
  // These values show a loss of precision or range: 0.1 has no exact binary form, and 1e300 is far
  // outside what a float can hold, so a path through float or through rounded text would not give
  // the same bits back.
  p.point[0] = -1.5, p.point[1] = 1e300, p.point[2] = 0.1;
  p.vector[2] = 1;
  p.text = u"text";
  p.extra = -7;
  host.params.push_back(p);
  host.connections = {Id(0x41), Id(0x42, 5)};
  // A zero in the middle and 255 at the end make sure the block is kept by its length: code that
  // took it for text would stop after the 3, and a signed reading would turn 255 into -1.
  host.extData = {1, 2, 3, 0, 255};
  doc.entities.push_back(host);
  // A part object: its part fields too.
  EntityImage part = host;
  // The part starts as a copy of the host object, so it keeps the parameters, connections,
  // extended data, state and kind set above. It needs an id of its own, since the reader refuses a
  // document in which one id is there twice.
  part.id = Id(0x25);
  part.classId = CLSID_KyPartObject;
  kytyp::PartImage fields;
  // A quarter turn: the direction lies along Y and the normal along -X. The zeros are written out
  // as well, so the x and y components do not depend on what a new PartImage holds.
  fields.origin[0] = 1000, fields.direction[0] = 0, fields.direction[1] = 1, fields.normal[1] = 0;
  fields.normal[0] = -1, fields.endMarker = 0x40000, fields.viewName = u"Section view", fields.flags = 0x2021;
  fields.scale = 2.5, fields.matrix[3] = 7, fields.matrix[15] = 1;
  // The listing data: both halves of the database id and the sign bit of the high one.
  fields.partName = u"Болт М8", fields.dbId = 0xC045000000000001ull, fields.setIndex = -3;
  // The type identifier: both halves, the sign bit of the high one set.
  fields.partType = 0x968D865CF0A2F1FFull;
  // The second word has bit 31 set, so it passes through the stream's signed integers as a
  // negative number and has to come back as 0x80000014.
  fields.flagWords[0] = 0x8000000, fields.flagWords[1] = 0x80000014;
  // These two names are not in ascending order, s before m, and must come back in just this order.
  // That differs from the document's named data, whose names the reader wants ascending.
  fields.properties = {{u"strPartDescription", KYRVariant(u"ГОСТ 7798-70")}, {u"massa", KYRVariant(0.0123)}};
  part.part = fields;
  doc.entities.push_back(part);
  EntityImage plugin;
  plugin.id = Id(0x22);
  plugin.classId = Id(0x32).id;
  plugin.kind = EntityImage::PluginEntity;
  // These nine bytes are a whole empty chunk in the stream's own layout: tag 0x0B, major 1 in two
  // bytes, minor 0 in two, body length 0 in four. The document keeps them as a plain block of
  // bytes.
  plugin.stream = {0x0B, 1, 0, 0, 0, 0, 0, 0, 0};
  plugin.entityParams = {{5044, KYRVariant(2.5)}, {5065, KYRVariant(u"Standard")}};
  plugin.layer = u"Leaders";
  plugin.drawingScale = 0.5;
  doc.entities.push_back(plugin);
  // Named data must be added in ascending order of name, here E before K, because the reader
  // refuses names that are out of order or repeated. The empty block stands first, so a reader
  // that mishandled length 0 would lose its place before the second one.
  doc.namedData.emplace_back(u"Empty", std::vector<BYTE>{});
  doc.namedData.emplace_back(u"KYRSpecification", std::vector<BYTE>{9, 8, 7});
  KYRVariant text(u"style");
  const LONG ints[] = {1, -2, 3};
  KYRVariant array;
  array.SetIntArray(ints, 3);
  // The ids ascend from 5 to 16100, as the reader demands of document parameters. Between them the
  // five values cover an integer, a text, a double, a bool and an integer array; the cast to LONG
  // picks the integer form of KYRVariant explicitly.
  doc.params.emplace_back(5, KYRVariant(static_cast<LONG>(255)));
  doc.params.emplace_back(5042, text);
  doc.params.emplace_back(14154, KYRVariant(2.5));
  doc.params.emplace_back(16008, KYRVariant(true));
  doc.params.emplace_back(16100, array);
  return doc;
}

// Compares the title, id, objects, named data and numbered parameters; relations and sheets are
// left to ExpectSameAdditions, and formats and the assembly to the tests that use them. An ASSERT
// here leaves only this helper, so the calling test goes on after a mismatch in a count. The
// counts are asserted first because the loops index both lists with the length of one.
void ExpectSame(const DocumentImage& a, const DocumentImage& b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.id, b.id);
  // Looks redundant after the comparison of the ids, but that one ignores the sub-identifier. The
  // same pair of checks is repeated for objects and for connections.
  EXPECT_EQ(a.id.subId, b.id.subId);
  ASSERT_EQ(a.entities.size(), b.entities.size());
  for (size_t i = 0; i < a.entities.size(); ++i) {
    const EntityImage& x = a.entities[i];
    const EntityImage& y = b.entities[i];
    EXPECT_EQ(x.id, y.id);
    EXPECT_EQ(x.id.subId, y.id.subId);
    EXPECT_TRUE(x.classId == y.classId);
    EXPECT_EQ(x.state, y.state);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.params, y.params);
    ASSERT_EQ(x.connections.size(), y.connections.size());
    for (size_t c = 0; c < x.connections.size(); ++c) {
      EXPECT_EQ(x.connections[c], y.connections[c]);
      EXPECT_EQ(x.connections[c].subId, y.connections[c].subId);
    }
    EXPECT_EQ(x.extData, y.extData);
    EXPECT_TRUE(x.part == y.part);
    EXPECT_EQ(x.stream, y.stream);
    EXPECT_EQ(x.entityParams, y.entityParams);
    EXPECT_EQ(x.layer, y.layer);
    EXPECT_EQ(x.drawingScale, y.drawingScale);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(x.analysisPoint[k], y.analysisPoint[k]);
  }
  EXPECT_EQ(a.namedData, b.namedData);
  ASSERT_EQ(a.params.size(), b.params.size());
  for (size_t i = 0; i < a.params.size(); ++i) {
    EXPECT_EQ(a.params[i].first, b.params[i].first);
    EXPECT_TRUE(a.params[i].second == b.params[i].second);
    // The variant's type is compared on its own, so that an integer 1 read back as a double 1.0 or
    // as a bool shows up whatever the variant's == makes of such a pair.
    EXPECT_EQ(a.params[i].second.GetType(), b.params[i].second.GetType());
  }
}

// The expectation is not fatal: if the writer fails, its message is reported and whatever is in
// bytes is still returned, so a caller may go on with an empty or partial file and report further
// failures that follow from the first.
std::vector<uint8_t> Write(const DocumentImage& doc) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(kyhost::WriteDocumentFile(doc, bytes, error)) << error;
  return bytes;
}

// Gives the reader's message, or the text "(read)" when the read succeeds, so that success and
// failure can both be checked by comparing strings. The title is set beforehand as a sentinel: a
// failed read must leave the caller's document as it was, and that is checked here for each bad
// file passed through this helper.
std::string ReadError(const std::vector<uint8_t>& bytes) {
  DocumentImage doc;
  doc.title = u"untouched";
  std::string error;
  if (kyhost::ReadDocumentFile(bytes, doc, error))
    return "(read)";
  EXPECT_EQ(doc.title, u"untouched") << "a failed read changes nothing";
  return error;
}

// A file around a body written by the test itself.
std::vector<uint8_t> FileWithBody(const char* magic, uint32_t version, const std::vector<BYTE>& body,
                                  int lengthDelta = 0) {
  // Builds the 16-byte header by hand: 8 bytes of magic, then the version and the body length as
  // 32-bit numbers with the low byte first. The magic must have at least 8 characters. lengthDelta
  // makes the length field lie about the body: with +1 a 40-byte body claims 41, and with
  // 0x7FFFFFFF it claims 2147483687, beyond a signed 32-bit number. The sum is made in 64 bits so
  // that neither sign of delta overflows on the way.
  std::vector<uint8_t> file(magic, magic + 8);
  const uint32_t fields[2] = {version, static_cast<uint32_t>(static_cast<int64_t>(body.size()) + lengthDelta)};
  for (uint32_t field : fields)
    for (int k = 0; k < 4; ++k)
      file.push_back(static_cast<uint8_t>(field >> (8 * k)));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// The body of a stream filled by fill.
template <class F> std::vector<BYTE> Body(F fill) {
  // The bytes are copied into a vector before the stream is released, so the result does not
  // depend on the stream's life. This helper created the stream and holds its one known reference;
  // fill borrows the pointer for the length of the call and must not release it.
  IKyrStream* s = nullptr;
  EXPECT_EQ(kyrCreateStream(&s, 0), S_OK);
  fill(s);
  std::vector<BYTE> bytes;
  EXPECT_EQ(kytyp::StreamGetBytes(s, bytes), S_OK);
  s->Release();
  return bytes;
}

// Chunk 1 of a document: title, id and three counts. The counts are promises about what follows:
// that many object chunks (2), then named data chunks (3), then parameter chunks (4). Nothing here
// checks them, which is the point: a test writes Header(s, 2, 0, 0) with no object after it to see
// how the reader takes a broken promise.
void Header(IKyrStream* s, int entities, int named, int params) {
  s->beginChunk(1, 0, 0);
  s->writeText(u"t");
  s->writeWorkId(Id(1));
  s->writeInt(entities);
  s->writeInt(named);
  s->writeInt(params);
  s->endChunk();
}

// The empty document goes first, so the case of every count being 0 is covered too. Writing what
// was read and comparing bytes catches more than ExpectSame can: a stored field that ExpectSame
// does not look at would still change the second file if it were lost.
TEST(DocumentFile, RoundTripKeepsEveryFieldAndIsByteForByte) {
  for (const DocumentImage& doc : {DocumentImage(), RichDocument()}) {
    const std::vector<uint8_t> bytes = Write(doc);
    DocumentImage read;
    std::string error;
    ASSERT_TRUE(kyhost::ReadDocumentFile(bytes, read, error)) << error;
    ExpectSame(doc, read);
    EXPECT_EQ(Write(read), bytes);
  }
}

TEST(DocumentFile, HeaderIsMagicVersionAndBodyLength) {
  const std::vector<uint8_t> bytes = Write(DocumentImage());
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "KYHOSTDC");
  EXPECT_EQ(bytes[8], 1);
  // The three upper bytes of the version are joined with |, so the result is 0 just when all three
  // are 0.
  EXPECT_EQ(bytes[9] | bytes[10] | bytes[11], 0);
  // The length is put together low byte first. The top byte alone is cast to unsigned before its
  // shift: a byte of 128 or more moved up by 24 bits would not fit a signed int, while the lower
  // three cannot overflow one. The value counts what follows the 16-byte header, not the whole
  // file.
  const uint32_t length = bytes[12] | bytes[13] << 8 | bytes[14] << 16 | static_cast<uint32_t>(bytes[15]) << 24;
  EXPECT_EQ(length, bytes.size() - 16);
}

TEST(DocumentFile, EveryTruncationFailsCleanly) {
  const std::vector<uint8_t> bytes = Write(RichDocument());
  // Each proper prefix of the file is tried in two forms. As it is, a prefix below 16 bytes fails
  // on the header and a longer one on the length field, so the body is never reached. With the
  // length field rewritten to match, the body's own checks have to find the cut. No prefix is a
  // valid document here, because the counts in chunk 1 promise objects, data and parameters right
  // up to the last byte.
  for (size_t size = 0; size < bytes.size(); ++size) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    const std::string error = ReadError(cut);
    EXPECT_NE(error, "(read)") << size;
    // With the header intact the length field no longer matches.
    if (size >= 16) {
      EXPECT_NE(error.find("wrong size"), std::string::npos) << size << ": " << error;
    }
    // And with the length field mended, the body itself reports the cut.
    if (size > 16) {
      // Bytes 12 to 15 are the length field, low byte first. For a cut at 300 bytes it becomes
      // 284, or 1C 01 00 00. The same rewriting is used in the later cut tests to get past the
      // header check.
      std::vector<uint8_t> mended = cut;
      const uint32_t length = static_cast<uint32_t>(size - 16);
      for (int k = 0; k < 4; ++k)
        mended[12 + k] = static_cast<uint8_t>(length >> (8 * k));
      EXPECT_NE(ReadError(mended), "(read)") << size;
    }
  }
}

TEST(DocumentFile, BadHeadersNameTheirFault) {
  // This body is a complete empty document, so whatever is refused below is refused for its
  // header.
  const std::vector<BYTE> body = Body([](IKyrStream* s) { Header(s, 0, 0, 0); });
  struct Case {
    std::vector<uint8_t> file;
    const char* expected;
  } cases[] = {
      {{}, "shorter than the 16-byte header"},
      {FileWithBody("KYHOSTST", 1, body), "wrong magic"},
      {FileWithBody("kyhostdc", 1, body), "wrong magic"},
      {FileWithBody("KYHOSTDC", 2, body), "unsupported document file version 2"},
      {FileWithBody("KYHOSTDC", 0, body), "unsupported document file version 0"},
      {FileWithBody("KYHOSTDC", 1, body, +1), "wrong size"},
      {FileWithBody("KYHOSTDC", 1, body, -1), "wrong size"},
      {FileWithBody("KYHOSTDC", 1, body, 0x7FFFFFFF), "wrong size"},
  };
  for (const Case& c : cases) {
    // The length cases cover both directions. With +1 the header promises one byte more than is
    // there, with -1 one byte less, and both are refused: the length has to match exactly, not
    // merely fit. The magic is compared with its case, so the lower-case spelling is as wrong as
    // the magic of a settings file.
    EXPECT_NE(ReadError(c.file).find(c.expected), std::string::npos) << c.expected << ": " << ReadError(c.file);
  }
  // The counter-check: the same body under the right magic, version and length reads, so the
  // refusals above come from the changed header fields.
  DocumentImage doc;
  std::string error;
  EXPECT_TRUE(kyhost::ReadDocumentFile(FileWithBody("KYHOSTDC", 1, body), doc, error)) << error;
}

TEST(DocumentFile, BodiesTheReaderRefuses) {
  // Writes an object chunk up to the kind byte and then one short block of bytes, which is what a
  // kind 2 object carries in this oldest layout. An unknown kind is refused whatever follows it.
  auto entity = [](IKyrStream* s, const kyrWorkID& id, BYTE kind) {
    s->beginChunk(2, 0, 0);
    s->writeWorkId(id);
    s->writeGuid(Id(9).id);
    s->writeInt(0);
    s->writeByte(kind);
    s->writeBytes("ab", 2);
    s->endChunk();
  };
  struct Case {
    const char* name;
    std::vector<BYTE> body;
    const char* expected;
  } cases[] = {
      {"empty body", {}, "bad header: cut short"},
      {"negative count", Body([](IKyrStream* s) { Header(s, -1, 0, 0); }), "negative count"},
      {"more objects than chunks", Body([](IKyrStream* s) { Header(s, 2, 0, 0); }), "bad object 1: cut short"},
      {"wrong chunk", Body([&](IKyrStream* s) {
         // The header promises one named data block, so chunk 3 must come next. The reader checks
         // the number of the chunk before its fields, and the message gives both numbers.
         Header(s, 0, 1, 0);
         s->beginChunk(4, 0, 0);
         s->endChunk();
       }),
       "chunk 4 where chunk 3 belongs"},
      {"unknown kind", Body([&](IKyrStream* s) {
         Header(s, 1, 0, 0);
         entity(s, Id(5), 7);
       }),
       "unknown kind 7"},
      {"same id twice", Body([&](IKyrStream* s) {
         // The two ids differ only in the sub-identifier, 3 against -1, and still count as one
         // object. Sketches of an assembly are treated otherwise: there the sub-identifier tells
         // two apart.
         Header(s, 2, 0, 0);
         entity(s, Id(5), 2);
         entity(s, Id(5, 3), 2);
       }),
       "its id is there twice"},
      {"field of another kind", Body([&](IKyrStream* s) {
         // A parameter chunk starts with an integer id. Each field in the stream carries a tag for
         // its kind, so a double in that place is refused as such and its bytes are not taken for
         // an integer.
         Header(s, 0, 0, 1);
         s->beginChunk(4, 0, 0);
         s->writeDouble(1.0);
         s->endChunk();
       }),
       "parameter 1 id: a field of another kind"},
      {"names out of order", Body([&](IKyrStream* s) {
         // The names come as B, then A, so the second is not greater than the first. Equal names
         // break the same rule, since the order has to be strictly ascending.
         Header(s, 0, 2, 0);
         for (const WCHAR* name : {u"B", u"A"}) {
           s->beginChunk(3, 0, 0);
           s->writeText(name);
           s->writeBytes("", 0);
           s->endChunk();
         }
       }),
       "names out of order or repeated"},
      {"empty name", Body([&](IKyrStream* s) {
         Header(s, 0, 1, 0);
         s->beginChunk(3, 0, 0);
         s->writeText(u"");
         s->writeBytes("", 0);
         s->endChunk();
       }),
       "no name"},
      {"ids repeated", Body([&](IKyrStream* s) {
         // Id 7 twice: the second is not greater than the first, so the rule of ascending ids also
         // keeps a parameter from appearing twice.
         Header(s, 0, 0, 2);
         for (int i = 0; i < 2; ++i) {
           s->beginChunk(4, 0, 0);
           s->writeInt(7);
           s->writeVariant(KYRVariant(1.0));
           s->endChunk();
         }
       }),
       "ids out of order or repeated"},
      {"trailing data", Body([&](IKyrStream* s) {
         Header(s, 0, 0, 0);
         s->writeInt(1);
       }),
       "unexpected data"},
      {"chunk longer than the data", {0x0B, 1, 0, 0, 0, 0xFF, 0, 0, 0}, "bad header: cut short"},
  };
  // Each file has a right header, so the message has to come from the body. In the last case the
  // nine bytes are the head of chunk 1 with a length of 255 and nothing after it: the chunk's
  // claim is checked against the data there is.
  for (const Case& c : cases) {
    const std::string error = ReadError(FileWithBody("KYHOSTDC", 1, c.body));
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
  }
}

TEST(DocumentFile, LaterMinorVersionsOfAChunkAreRead) {
  // A newer writer added a field to the header chunk: minor 1; the reader skips it.
  const std::vector<BYTE> body = Body([](IKyrStream* s) {
    // The new field stands after all the fields of minor 0, and only there can it be skipped: the
    // reader takes the fields it knows in order and uses the chunk's length to pass over the rest.
    // A field put between the old ones would be read as one of them.
    s->beginChunk(1, 1, 0);
    s->writeText(u"t");
    s->writeWorkId(Id(1));
    s->writeInt(0);
    s->writeInt(0);
    s->writeInt(0);
    s->writeText(u"added later");
    s->endChunk();
  });
  DocumentImage doc;
  std::string error;
  EXPECT_TRUE(kyhost::ReadDocumentFile(FileWithBody("KYHOSTDC", 1, body), doc, error)) << error;
  EXPECT_EQ(doc.title, u"t");
}

// A host object written before the part fields came (minor 0) still reads, without them;
// the minor-1 flag of the part fields is 0 or 1.
TEST(DocumentFile, HostObjectChunkMinors) {
  // A kind 1 object without content: state 0, then no parameters, no connections and no extended
  // data. The part flag is optional so that a chunk may claim minor 1 and yet leave the flag out.
  const auto file = [](WORD minor, std::optional<BYTE> partFlag) {
    return FileWithBody("KYHOSTDC", 1, Body([&](IKyrStream* s) {
                          Header(s, 1, 0, 0);
                          s->beginChunk(2, minor, 0);
                          s->writeWorkId(Id(0x21));
                          s->writeGuid(CLSID_KyPartObject);
                          s->writeInt(0);
                          s->writeByte(1);
                          s->writeInt(0);
                          s->writeInt(0);
                          s->writeBytes(nullptr, 0);
                          if (partFlag)
                            s->writeByte(*partFlag);
                          s->endChunk();
                        }));
  };
  DocumentImage doc;
  std::string error;
  ASSERT_TRUE(kyhost::ReadDocumentFile(file(0, std::nullopt), doc, error)) << error;
  ASSERT_EQ(doc.entities.size(), 1u);
  EXPECT_FALSE(doc.entities[0].part.has_value());
  ASSERT_TRUE(kyhost::ReadDocumentFile(file(1, 0), doc, error)) << error;
  EXPECT_FALSE(doc.entities[0].part.has_value());
  // Three ways of getting the flag wrong: a value that is neither 0 nor 1, a 1 that promises part
  // fields which are not there, and no flag at all in a chunk of minor 1. The last one shows that
  // the reader goes by the minor number, not by whether bytes happen to be left in the chunk.
  EXPECT_NE(ReadError(file(1, 2)).find("part flag"), std::string::npos);
  EXPECT_NE(ReadError(file(1, 1)).find("cut short"), std::string::npos);
  EXPECT_NE(ReadError(file(1, std::nullopt)).find("part flag"), std::string::npos);

  // A part written before its listing data came (minors 1 and 2) reads with none; in minor 3
  // the listing data must be there.
  const auto partFile = [](WORD minor) {
    return FileWithBody("KYHOSTDC", 1, Body([&](IKyrStream* s) {
                          Header(s, 1, 0, 0);
                          s->beginChunk(2, minor, 0);
                          s->writeWorkId(Id(0x21));
                          s->writeGuid(CLSID_KyPartObject);
                          s->writeInt(0);
                          s->writeByte(1);
                          s->writeInt(0);
                          s->writeInt(0);
                          s->writeBytes(nullptr, 0);
                          s->writeByte(1);
                          // Nine doubles are three vectors of three. Index 3 is the first
                          // component of the second vector, so that one is (1, 0, 0) and the other
                          // two are zero.
                          for (int i = 0; i < 9; ++i)
                            s->writeDouble(i == 3 ? 1.0 : 0.0);
                          s->writeInt(0);
                          s->writeText(u"");
                          s->writeInt(0x2000);
                          s->writeDouble(1.0);
                          // Every fifth element of a 4 by 4 matrix lies on the diagonal: i = 0, 5,
                          // 10 and 15 give 1.0, so this writes the identity.
                          for (int i = 0; i < 16; ++i)
                            s->writeDouble(i % 5 == 0 ? 1.0 : 0.0);
                          s->endChunk();
                        }));
  };
  // The flags are 0x2000 in the file, a value unlikely to come from a default, so finding it again
  // shows that the reader kept its place through the nine doubles, the marker and the view name.
  // The listing fields must then be empty, not left as they happened to be.
  ASSERT_TRUE(kyhost::ReadDocumentFile(partFile(1), doc, error)) << error;
  ASSERT_TRUE(doc.entities[0].part.has_value());
  EXPECT_EQ(doc.entities[0].part->flags, 0x2000u);
  EXPECT_TRUE(doc.entities[0].part->partName.empty());
  EXPECT_EQ(doc.entities[0].part->dbId, 0u);
  EXPECT_TRUE(doc.entities[0].part->properties.empty());
  ASSERT_TRUE(kyhost::ReadDocumentFile(partFile(2), doc, error)) << error;
  EXPECT_TRUE(doc.entities[0].part->partName.empty());
  // The same bytes that read under minors 1 and 2 are refused under 3, and the message names the
  // first field that is missing. A newer minor is a promise that its fields are present.
  EXPECT_NE(ReadError(partFile(3)).find("part name"), std::string::npos);
}

// A part written before its type identifier came (minor 3) reads with type 0; in minor 4 the
// type must be there.
TEST(DocumentFile, PartTypeCameInMinorFour) {
  // This layout goes one step further than that of the previous test: it has the listing data, and
  // withType decides whether the type identifier follows. Minor and content are chosen separately
  // so that they can be made to disagree.
  const auto partFile = [](WORD minor, bool withType) {
    return FileWithBody("KYHOSTDC", 1, Body([&](IKyrStream* s) {
                          Header(s, 1, 0, 0);
                          s->beginChunk(2, minor, 0);
                          s->writeWorkId(Id(0x21));
                          s->writeGuid(CLSID_KyPartObject);
                          s->writeInt(0);
                          s->writeByte(1);
                          s->writeInt(0);
                          s->writeInt(0);
                          s->writeBytes(nullptr, 0);
                          s->writeByte(1);
                          for (int i = 0; i < 9; ++i)
                            s->writeDouble(i == 3 ? 1.0 : 0.0);
                          s->writeInt(0);
                          s->writeText(u"");
                          s->writeInt(0);
                          s->writeDouble(1.0);
                          for (int i = 0; i < 16; ++i)
                            s->writeDouble(i % 5 == 0 ? 1.0 : 0.0);
                          s->writeText(u"Tube");
                          // Six integers make up the rest of the listing data: two halves of the
                          // database id, one parameter set index, two flag words and the property
                          // count, 2 + 1 + 2 + 1 = 6. With a property count of 0 no property
                          // follows.
                          for (int i = 0; i < 6; ++i)
                            s->writeInt(0); // database id, parameter set, flag words, properties
                          if (withType) {
                            // The low half is written first. 0xF0A2F1FF does not fit a positive
                            // LONG and passes as a negative number; put together with the high
                            // half 0x568D865C it must give 0x568D865CF0A2F1FF, so a sign carried
                            // into the upper half would show.
                            s->writeInt(static_cast<LONG>(0xF0A2F1FFu));
                            s->writeInt(0x568D865C);
                          }
                          s->endChunk();
                        }));
  };
  DocumentImage doc;
  std::string error;
  ASSERT_TRUE(kyhost::ReadDocumentFile(partFile(3, false), doc, error)) << error;
  EXPECT_EQ(doc.entities[0].part->partName, u"Tube");
  EXPECT_EQ(doc.entities[0].part->partType, 0u);
  ASSERT_TRUE(kyhost::ReadDocumentFile(partFile(4, true), doc, error)) << error;
  EXPECT_EQ(doc.entities[0].part->partType, 0x568D865CF0A2F1FFull);
  EXPECT_NE(ReadError(partFile(4, false)).find("part type"), std::string::npos);
}

// A negative property count of a part is refused by name.
TEST(DocumentFile, PartPropertyCountIsChecked) {
  // The bad count is made by changing a file the writer produced, not by writing the chunk by
  // hand. So the test needs no full copy of the part layout, only the fact that the count stands
  // shortly before the first property's name.
  DocumentImage doc;
  EntityImage part;
  part.id = Id(0x25);
  part.classId = CLSID_KyPartObject;
  part.part = kytyp::PartImage();
  part.part->properties = {{u"material", KYRVariant(u"Ст3")}};
  doc.entities.push_back(part);
  std::vector<uint8_t> bytes = Write(doc);
  // The count sits before the one property's name (4-byte length prefix or so): find the count 1
  // followed by the name's text and make it -1.
  const std::u16string name = u"material";
  const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(name.data()),
                              reinterpret_cast<const uint8_t*>(name.data() + name.size()));
  ASSERT_NE(at, bytes.end());
  bool patched = false;
  // Goes back from the name one byte at a time, over 16 positions at most, and stops at the
  // nearest four bytes 01 00 00 00. The name's own length prefix is not mistaken for it, as the
  // name is eight characters long and not one. The bound at begin() + 4 keeps it[-4] inside the
  // vector. Four bytes of 0xFF turn the count 1 into -1 without changing the size of the file.
  for (auto it = at; it >= bytes.begin() + 4 && it > at - 16; --it)
    if (it[-4] == 1 && it[-3] == 0 && it[-2] == 0 && it[-1] == 0) {
      it[-4] = it[-3] = it[-2] = it[-1] = 0xFF;
      patched = true;
      break;
    }
  // Without this check a changed layout would leave the file as it was, and the failure below
  // would read as if the reader had accepted a negative count.
  ASSERT_TRUE(patched);
  EXPECT_NE(ReadError(bytes).find("part property count"), std::string::npos) << ReadError(bytes);
}

// The document seeds of fuzz_kyhost_document are what the writer makes (and what it made
// before the part fields came, minor 0). Set KY_UPDATE_SEEDS=1 to write them afresh.
// A 3D model with relations and sheets (what the additions chunk keeps).
DocumentImage ModelDocument() {
  // Sets all four things that go into the additions chunk: the model flag, the model type, the
  // related documents and the sheets. If all of them are left at their defaults the writer leaves
  // the chunk out, which later tests use to get the older layout.
  DocumentImage doc;
  doc.id = Id(0x31);
  doc.title = u"Model";
  doc.namedData = {{u"KYRSpecification", {1, 2}}};
  doc.isModel = true;
  doc.modelType = 4;
  doc.related = {{Id(0x41), 1}, {Id(0x42, 3), 2}};
  // The sheets stand in an order of their own, Layout before Data, while the properties inside a
  // sheet must ascend by name. One sheet at most may be active; here it is the second, so a reader
  // that simply took the first would be noticed.
  doc.sheets = {
      {u"Layout", {}, false},
      {u"Data", {{u"Specification data source sheet", KYRVariant(1)}, {u"Title", KYRVariant(u"Лист")}}, true}};
  return doc;
}

// Covers the model flag, model type, relations and sheets. Formats, named parameters and the
// assembly are not compared, so a test that relies on those has to check them itself. As in
// ExpectSame, sub-identifiers need a line of their own because == skips them.
void ExpectSameAdditions(const DocumentImage& a, const DocumentImage& b) {
  EXPECT_EQ(a.isModel, b.isModel);
  EXPECT_EQ(a.modelType, b.modelType);
  ASSERT_EQ(a.related.size(), b.related.size());
  for (size_t i = 0; i < a.related.size(); ++i) {
    EXPECT_EQ(a.related[i].first, b.related[i].first);
    EXPECT_EQ(a.related[i].first.subId, b.related[i].first.subId);
    EXPECT_EQ(a.related[i].second, b.related[i].second);
  }
  ASSERT_EQ(a.sheets.size(), b.sheets.size());
  for (size_t i = 0; i < a.sheets.size(); ++i) {
    EXPECT_EQ(a.sheets[i].name, b.sheets[i].name);
    EXPECT_EQ(a.sheets[i].active, b.sheets[i].active);
    ASSERT_EQ(a.sheets[i].properties.size(), b.sheets[i].properties.size());
    for (size_t j = 0; j < a.sheets[i].properties.size(); ++j) {
      EXPECT_EQ(a.sheets[i].properties[j].first, b.sheets[i].properties[j].first);
      EXPECT_TRUE(a.sheets[i].properties[j].second == b.sheets[i].properties[j].second);
    }
  }
}

TEST(DocumentFile, ModelRelationsAndSheetsRoundTrip) {
  const DocumentImage doc = ModelDocument();
  const std::vector<uint8_t> bytes = Write(doc);
  DocumentImage read;
  std::string error;
  ASSERT_TRUE(kyhost::ReadDocumentFile(bytes, read, error)) << error;
  ExpectSame(doc, read);
  ExpectSameAdditions(doc, read);
  EXPECT_EQ(Write(read), bytes);
  // A drawing without them is written as files were before: the older layout, which reads as a
  // drawing without relations or sheets.
  DocumentImage plain = doc;
  // All four fields have to go back to their defaults together: one that stayed set would bring
  // the additions chunk back, and the file would not have the older layout.
  plain.isModel = false;
  plain.modelType = 0;
  plain.related.clear();
  plain.sheets.clear();
  const std::vector<uint8_t> older = Write(plain);
  EXPECT_LT(older.size(), bytes.size());
  // The older file is read into a document that still holds the model's relations and sheets. They
  // must be gone afterwards, so a successful read has to reset what the file does not mention.
  ASSERT_TRUE(kyhost::ReadDocumentFile(older, read, error)) << error;
  ExpectSameAdditions(plain, read);
  // Every cut of the newer file fails cleanly, but the one right before the additions chunk,
  // which is the older file.
  for (size_t size = 17; size < bytes.size(); ++size) {
    if (size == older.size())
      continue;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    const uint32_t length = static_cast<uint32_t>(size - 16);
    for (int k = 0; k < 4; ++k)
      cut[12 + k] = static_cast<uint8_t>(length >> (8 * k));
    EXPECT_NE(ReadError(cut), "(read)") << size;
  }
}

TEST(DocumentFile, AdditionsTheReaderRefuses) {
  // The additions chunk after an empty document, written by hand.
  auto additions = [](BYTE model, std::vector<BYTE> activeFlags, bool propertiesInOrder, int relatedCount,
                      bool trailing) {
    // Chunk 6 by hand: model flag, model type, relations, then sheets with two properties each.
    // One relation at most is written whatever relatedCount says, so a count of 5 makes the reader
    // run out at the second one, and -1 writes none and tests the count itself.
    return FileWithBody("KYHOSTDC", 1, Body([&](IKyrStream* s) {
                          Header(s, 0, 0, 0);
                          s->beginChunk(6, 0, 0);
                          s->writeByte(model);
                          s->writeInt(4);
                          s->writeInt(relatedCount);
                          if (relatedCount > 0) {
                            s->writeWorkId(Id(5));
                            s->writeInt(1);
                          }
                          s->writeInt(static_cast<LONG>(activeFlags.size()));
                          for (BYTE flag : activeFlags) {
                            s->writeText(u"S");
                            s->writeByte(flag);
                            s->writeInt(2);
                            s->writeText(propertiesInOrder ? u"A" : u"B");
                            s->writeVariant(KYRVariant(1));
                            s->writeText(propertiesInOrder ? u"B" : u"A");
                            s->writeVariant(KYRVariant(2));
                          }
                          s->endChunk();
                          if (trailing)
                            s->writeInt(0);
                        }));
  };
  // The counter-check with valid input. Both sheets are named S, so this also shows that sheet
  // names may repeat, unlike the property names inside a sheet.
  EXPECT_EQ(ReadError(additions(1, {0, 1}, true, 1, false)), "(read)");
  const struct {
    std::vector<uint8_t> file;
    const char* expected;
  } cases[] = {
      {additions(2, {0, 1}, true, 1, false), "bad model flag: 2"},
      {additions(1, {1, 1}, true, 1, false), "a second active sheet"},
      {additions(1, {0, 3}, true, 1, false), "sheet 2 active flag: 3"},
      {additions(1, {1}, false, 1, false), "names out of order or repeated"},
      {additions(1, {1}, true, -1, false), "negative count"},
      {additions(1, {1}, true, 5, false), "bad related document 2"},
      {additions(1, {1}, true, 1, true), "unexpected data after the last chunk"},
  };
  // The flags are checked one after the other: {1, 1} is refused because a second sheet is active,
  // while in {0, 3} the second flag itself is neither 0 nor 1. The sheet number in the message
  // counts from 1.
  for (const auto& c : cases)
    EXPECT_NE(ReadError(c.file).find(c.expected), std::string::npos) << c.expected << ": " << ReadError(c.file);
}

// Declared here because the test of the fuzz seeds uses them long before they are defined, near
// the database and save mark tests. The definitions sit in later unnamed namespaces, which within
// one source file are all the same namespace as this one, so they match these declarations. Moving
// a definition out of its unnamed namespace would leave these without a body.
std::vector<uint8_t> DatabaseSeed();
std::vector<uint8_t> DatabaseWithItemsOnly();
std::vector<uint8_t> DatabaseWithColumnNames();
std::vector<uint8_t> MarkedSeed(const std::string& kind);

// Builds on ModelDocument, so the file has the older additions and the newer ones in one chunk.
// The first format has fields, properties with and without a caption, and a standard; the second
// leaves all of that at its defaults. The fields are not in alphabetical order and must stay as
// given, whereas the named parameters have to ascend by name.
DocumentImage FormatDocument() {
  DocumentImage doc = ModelDocument();
  FormatInfo a3;
  a3.id = Id(0x51);
  a3.name = u"A3";
  a3.fields = {u"Author", u"Approve"};
  a3.properties = {{u"Designation", KYRVariant(u"АБВГ.123456.001 СБ"), u""},
                   {u"Mass", KYRVariant(2.5), u"Mass of the unit"}};
  a3.standard = 3;
  FormatInfo a4;
  a4.id = Id(0x52);
  a4.name = u"A4";
  doc.formats = {a3, a4};
  doc.namedParams = {{u"Designation", KYRVariant(u"АБВГ")}, {u"Sheets", KYRVariant(2)}};
  return doc;
}

TEST(DocumentFile, FormatsAndNamedParametersRoundTripInTheAdditionsMinorOne) {
  const DocumentImage doc = FormatDocument();
  const std::vector<uint8_t> bytes = Write(doc);
  DocumentImage read;
  std::string error;
  ASSERT_TRUE(kyhost::ReadDocumentFile(bytes, read, error)) << error;
  ExpectSameAdditions(doc, read);
  // Formats and named parameters are checked one by one from here on, because ExpectSameAdditions
  // does not look at them.
  ASSERT_EQ(read.formats.size(), 2u);
  EXPECT_EQ(read.formats[0].id, Id(0x51));
  EXPECT_EQ(read.formats[0].name, u"A3");
  EXPECT_EQ(read.formats[0].fields, doc.formats[0].fields);
  ASSERT_EQ(read.formats[0].properties.size(), 2u);
  EXPECT_EQ(read.formats[0].properties[1].name, u"Mass");
  EXPECT_EQ(read.formats[0].properties[1].value.GetDouble(), 2.5);
  EXPECT_EQ(read.formats[0].properties[1].caption, u"Mass of the unit");
  EXPECT_EQ(read.formats[0].standard, 3);
  EXPECT_TRUE(read.formats[1].fields.empty());
  ASSERT_EQ(read.namedParams.size(), 2u);
  EXPECT_EQ(read.namedParams[1].first, u"Sheets");
  EXPECT_EQ(Write(read), bytes);
  // Without them the chunk keeps its minor-0 layout, byte for byte.
  EXPECT_LT(Write(ModelDocument()).size(), bytes.size());
  // Every cut fails cleanly, but the one right before the additions chunk (a file without it).
  DocumentImage plain = doc;
  // Everything in the additions chunk is reset, not just the formats: the one cut that leaves a
  // readable file is the one before the whole chunk. A cut after the sheets does not give a valid
  // file of the older minor, since the chunk's own length and its minor 1 still promise the
  // formats.
  plain.isModel = false;
  plain.modelType = 0;
  plain.related.clear();
  plain.sheets.clear();
  plain.formats.clear();
  plain.namedParams.clear();
  const size_t older = Write(plain).size();
  for (size_t size = 17; size < bytes.size(); ++size) {
    if (size == older)
      continue;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    const uint32_t length = static_cast<uint32_t>(size - 16);
    for (int k = 0; k < 4; ++k)
      cut[12 + k] = static_cast<uint8_t>(length >> (8 * k));
    EXPECT_NE(ReadError(cut), "(read)") << size;
  }
}

TEST(DocumentFile, FormatsTheReaderRefuses) {
  auto file = [](int formatCount, bool sameIds, std::vector<const char16_t*> paramNames) {
    return FileWithBody("KYHOSTDC", 1, Body([&](IKyrStream* s) {
                          Header(s, 0, 0, 0);
                          // Chunk 6 in minor 1: the four fields of minor 0, all zero, then the
                          // formats and the named parameters. A format here is an id, a name and
                          // three zeros for its fields, properties and standard. With a count of
                          // -1 the loop writes nothing and the reader has to stop at the count.
                          s->beginChunk(6, 1, 0);
                          s->writeByte(0);
                          s->writeInt(0);
                          s->writeInt(0);
                          s->writeInt(0);
                          s->writeInt(formatCount);
                          for (int i = 0; i < formatCount; ++i) {
                            s->writeWorkId(Id(sameIds ? 7 : 7 + i));
                            s->writeText(u"A4");
                            s->writeInt(0);
                            s->writeInt(0);
                            s->writeInt(0);
                          }
                          s->writeInt(static_cast<LONG>(paramNames.size()));
                          for (const char16_t* name : paramNames) {
                            s->writeText(name);
                            s->writeVariant(KYRVariant(1));
                          }
                          s->endChunk();
                        }));
  };
  // Two formats named A4 are accepted as long as their ids differ, here 7 and 8. The id tells
  // formats apart, not the name.
  EXPECT_EQ(ReadError(file(2, false, {u"A", u"B"})), "(read)");
  const struct {
    std::vector<uint8_t> file;
    const char* expected;
  } cases[] = {
      {file(2, true, {}), "format 2: its id is there twice"},
      {file(-1, false, {}), "negative count"},
      {file(0, false, {u"B", u"A"}), "named parameter 2: no name, or names out of order or repeated"},
      {file(0, false, {u""}), "named parameter 1: no name"},
  };
  for (const auto& c : cases)
    EXPECT_NE(ReadError(c.file).find(c.expected), std::string::npos) << c.expected << ": " << ReadError(c.file);
}

// Two analyses of a drawing: a calculator's class, its parameter stream and its insertion point.
DocumentImage AnalysisDocument() {
  DocumentImage doc;
  doc.id = Id(0x51);
  doc.title = u"Gears";
  EntityImage analysis;
  analysis.id = Id(0x61);
  analysis.classId = Id(0x06).id;
  analysis.kind = EntityImage::Analysis;
  analysis.stream = {1, 0, 1, 0, 9, 8, 7};
  analysis.analysisPoint[0] = 10, analysis.analysisPoint[1] = -20.5, analysis.analysisPoint[2] = 1e-3;
  doc.entities.push_back(analysis);
  // push_back stored a copy, so the same variable can be changed into the second analysis. It has
  // an empty stream and a zero point, which tests that nothing of the first one is carried over in
  // reading.
  analysis.id = Id(0x62);
  analysis.classId = Id(0x07).id;
  analysis.stream.clear();
  analysis.analysisPoint[0] = analysis.analysisPoint[1] = analysis.analysisPoint[2] = 0;
  doc.entities.push_back(analysis);
  return doc;
}

TEST(DocumentFile, AnalysesRoundTripAndCutsFail) {
  const DocumentImage doc = AnalysisDocument();
  const std::vector<uint8_t> bytes = Write(doc);
  DocumentImage read;
  std::string error;
  ASSERT_TRUE(kyhost::ReadDocumentFile(bytes, read, error)) << error;
  ExpectSame(doc, read);
  EXPECT_EQ(read.entities[0].kind, EntityImage::Analysis);
  EXPECT_EQ(Write(read), bytes);
  // No size is left out here. The document has no additions chunk, and its header promises two
  // objects, so every shorter body lacks something the header announced.
  for (size_t size = 17; size < bytes.size(); ++size) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    const uint32_t length = static_cast<uint32_t>(size - 16);
    for (int k = 0; k < 4; ++k)
      cut[12 + k] = static_cast<uint8_t>(length >> (8 * k));
    EXPECT_NE(ReadError(cut), "(read)") << size;
  }
  // A kind this reader does not know.
  const std::vector<BYTE> unknown = Body([](IKyrStream* s) {
    Header(s, 1, 0, 0);
    // The chunk stops right after the kind byte. The kind decides which fields follow, so a reader
    // that does not know kind 5 cannot go on and must refuse it, even though the minor number 3 is
    // one it reads.
    s->beginChunk(2, 3, 0);
    s->writeWorkId(Id(0x61));
    s->writeGuid(Id(0x06).id);
    s->writeInt(0);
    s->writeByte(5);
    s->endChunk();
  });
  EXPECT_NE(ReadError(FileWithBody("KYHOSTDC", 1, unknown)).find("unknown kind 5"), std::string::npos);
}

// A drawing table's state goes through the file as its bytes; a file cut inside them fails.
TEST(DocumentFile, TableStatesRoundTrip) {
  DocumentImage doc;
  doc.title = u"Tables";
  doc.id = Id(0x70);
  EntityImage table;
  table.id = Id(0x71);
  table.classId = CLSID_KyTable;
  table.kind = EntityImage::Table;
  // The first byte is the tag of a chunk, but what follows is no proper chunk. The state still has
  // to come back unchanged, so the document reader must treat it as a block of bytes and not look
  // inside.
  table.stream = {0x0B, 1, 2, 3, 0xFF, 0};
  doc.entities.push_back(table);
  const std::vector<uint8_t> bytes = Write(doc);
  DocumentImage back;
  std::string error;
  ASSERT_TRUE(kyhost::ReadDocumentFile(bytes, back, error)) << error;
  ASSERT_EQ(back.entities.size(), 1u);
  EXPECT_EQ(back.entities[0].kind, EntityImage::Table);
  EXPECT_EQ(back.entities[0].stream, table.stream);
  EXPECT_TRUE(back.entities[0].classId == CLSID_KyTable);
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
  // The length field is set to the shorter body, so the cut is found by the reader of the body and
  // not by the check of the header.
  const uint32_t length = static_cast<uint32_t>(cut.size() - 16);
  for (int k = 0; k < 4; ++k)
    cut[12 + k] = static_cast<uint8_t>(length >> (8 * k));
  EXPECT_NE(ReadError(cut), "(read)");
}

// A 3D model whose assembly holds every kind of record: two sketches (one hidden with its
// fittings suppressed, an id with a sub-identifier), the builder's constraints, a cut whose normal
// has a negative zero, a fix, a sub-assembly bound and one not, names and suppression.
DocumentImage AssemblyDocument() {
  DocumentImage doc = ModelDocument();
  kytyp::AssemblyImage& a = doc.assembly;
  a.lastId = 0x7FFF0017u; // every byte of it matters; the most an assembly may hold is 0x7FFFFFFF
  kytyp::AssemblySketchImage sketch;
  sketch.id = Id(0xA1);
  // The point ids 0, 1 and 7 ascend but leave a gap, as they would after points were deleted. The
  // segments below refer to points by these ids, not by position: segment 9 joins points 1 and 7,
  // and 7 would be out of range as an index into three points.
  sketch.points = {{0, {0, 0, 0}, Id(0xA3), Id(0xA2)},
                   {1, {100, 0, 0}, Id(0xA5, 2), Id(0xA4)},
                   {7, {110, 10.5, -1e-300}, Id(0xA7), Id(0xA6)}};
  sketch.segments = {{8, 0, 1}, {9, 1, 7}};
  a.sketches.push_back(sketch);
  sketch = kytyp::AssemblySketchImage();
  // The same GUID as the first sketch with sub-identifier 4. For sketches that makes two different
  // ones, so a reader that compared only the GUIDs would refuse this document as holding an id
  // twice.
  sketch.id = Id(0xA1, 4);
  sketch.shown = false;
  sketch.suppressed = true;
  a.sketches.push_back(sketch);
  a.constraints = {{Id(0xC1), Id(0xB1), 8}, {Id(0xC2), Id(0xB1), -1}};
  // The normal is a unit vector turned by 15 degrees: cos 15 = 0.9659 and sin 15 = 0.2588. Its
  // last component is a negative zero, which == takes for equal to 0.0, so the test has to look at
  // the sign bit to see whether it was kept.
  a.cuts = {{Id(0xC3), Id(0xB2), {937.4096559528609, 0, 0}, {0.9659258262890683, 0.2588190451025209, -0.0}}};
  a.fixes = {{{Id(0xC4), Id(0xC5), Id(0xC6)}, Id(0xB2), Id(0xD1)}};
  a.subAssemblies = {{Id(0xE1), {{Id(0xB1), Id(0xD1)}, {Id(0xB3), Id(0xD2)}}, Id(0xB1), u"Assembled Bend.iam"},
                     {Id(0xE2), {}, kyrWorkID(), u""}};
  a.names = {{Id(0xB1), u"Отвод 57"}, {Id(0xE1), u""}};
  a.suppressed = {{Id(0xB2), true}, {Id(0xB3), false}};
  return doc;
}

TEST(DocumentFile, TheAssemblyRoundTripsAndAFileWithoutItReadsAsAnEmptyOne) {
  const DocumentImage doc = AssemblyDocument();
  const std::vector<uint8_t> bytes = Write(doc);
  DocumentImage read;
  std::string error;
  ASSERT_TRUE(kyhost::ReadDocumentFile(bytes, read, error)) << error;
  ExpectSame(doc, read);
  ExpectSameAdditions(doc, read);
  EXPECT_TRUE(read.assembly == doc.assembly);
  // Ids compare without their sub-identifiers: those are read too.
  EXPECT_EQ(read.assembly.sketches[1].id.subId, 4);
  EXPECT_EQ(read.assembly.sketches[0].points[1].refA.subId, 2);
  EXPECT_TRUE(std::signbit(read.assembly.cuts[0].normal[2]));
  EXPECT_EQ(Write(read), bytes);
  // A document without an assembly is written as files were before: the older layout, which
  // reads as an empty assembly.
  DocumentImage plain = doc;
  plain.assembly = kytyp::AssemblyImage();
  const std::vector<uint8_t> older = Write(plain);
  EXPECT_LT(older.size(), bytes.size());
  // Compares from byte 16, since the two headers differ in the length field. The shorter body has
  // to be the beginning of the longer one: the assembly chunk is added behind the rest and changes
  // nothing before it.
  EXPECT_TRUE(std::equal(older.begin() + 16, older.end(), bytes.begin() + 16));
  // The target is given an assembly on purpose, so that a reader which simply left the field alone
  // when the chunk is missing would fail the check two lines below.
  read.assembly = doc.assembly;
  ASSERT_TRUE(kyhost::ReadDocumentFile(older, read, error)) << error;
  EXPECT_TRUE(read.assembly == kytyp::AssemblyImage());
  // Every cut of the newer file fails cleanly, but the one right before the assembly, which is
  // the older file, and the one right before the additions (a drawing of that file's objects).
  DocumentImage drawing = plain;
  drawing.isModel = false;
  drawing.modelType = 0;
  drawing.related.clear();
  drawing.sheets.clear();
  // This file has two places where a cut leaves a whole document, because two optional chunks
  // follow the objects: before the assembly, and before the additions that precede it. Each
  // optional chunk added to the format brings one more such size to leave out.
  const size_t beforeAdditions = Write(drawing).size();
  for (size_t size = 17; size < bytes.size(); ++size) {
    if (size == older.size() || size == beforeAdditions)
      continue;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    const uint32_t length = static_cast<uint32_t>(size - 16);
    for (int k = 0; k < 4; ++k)
      cut[12 + k] = static_cast<uint8_t>(length >> (8 * k));
    EXPECT_NE(ReadError(cut), "(read)") << size;
  }
}

// A document kyhost saved before documents kept their assembly: a route and its two tubes on the
// 3D host. It reads with an empty assembly and is written back to the same bytes.
TEST(DocumentFile, ADocumentSavedBeforeTheAssemblyWasKeptReadsAsItWas) {
  std::ifstream file(std::string(KY_SOURCE_DIR) + "/tests/data/Ductora/pdms/line-bend-saved-without-sketch.kyd",
                     std::ios::binary);
  ASSERT_TRUE(file.good());
  const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  DocumentImage read;
  std::optional<kyhost::SaveMark> mark;
  std::string error;
  // The mark is read along with the document and handed to the writer again below. Only so can the
  // bytes be compared whether or not the stored file carries one.
  ASSERT_TRUE(kyhost::ReadDocumentFile(stored, read, error, &mark)) << error;
  EXPECT_EQ(read.title, u"Plant");
  EXPECT_EQ(read.entities.size(), 3u);
  EXPECT_TRUE(read.assembly == kytyp::AssemblyImage());
  std::vector<uint8_t> written;
  ASSERT_TRUE(kyhost::WriteDocumentFile(read, written, error, mark)) << error;
  EXPECT_EQ(written, stored);
}

// The assembly chunk of an empty document, its fields written by fields; the sketch list's
// count and sketches first, the lists after it empty unless fields writes them (rest false).
std::vector<uint8_t> AssemblyFile(const std::function<void(IKyrStream*)>& fields, bool rest = true, WORD minor = 0) {
  // Chunk 11 begins with the last id, here 5, then come the sketches and six more lists:
  // constraints, cuts, fixes, sub-assemblies, names and suppressed parts. With rest true the
  // caller writes the sketches and the six zeros close the chunk; with rest false the caller
  // writes all seven lists.
  return FileWithBody("KYHOSTDC", 1, Body([&](IKyrStream* s) {
                        Header(s, 0, 0, 0);
                        s->beginChunk(11, minor, 0);
                        s->writeInt(5);
                        fields(s);
                        if (rest)
                          for (int list = 0; list < 6; ++list)
                            s->writeInt(0);
                        s->endChunk();
                      }));
}

// A sketch of that id, flags and points (each id at (1 2 3) with two references), no segments.
void SketchFields(IKyrStream* s, const kyrWorkID& id, BYTE shown, BYTE suppressed, std::vector<int> points,
                  std::optional<LONG> pointCount = std::nullopt) {
  s->writeWorkId(id);
  s->writeByte(shown);
  s->writeByte(suppressed);
  // pointCount replaces the true count without changing what is written. A count larger than the
  // list makes the reader take the fields behind it for points, beginning with the segment count
  // at the end of this function.
  s->writeInt(pointCount.value_or(static_cast<LONG>(points.size())));
  for (int point : points) {
    s->writeInt(point);
    for (double v : {1.0, 2.0, 3.0})
      s->writeDouble(v);
    s->writeWorkId(Id(0x71));
    s->writeWorkId(Id(0x72));
  }
  s->writeInt(0);
}

TEST(DocumentFile, AssembliesTheReaderRefuses) {
  // The lists after the sketches: an empty count for each before the one written.
  const auto lists = [](int before, const std::function<void(IKyrStream*)>& list) {
    // Puts the list under test at its place among the six: before = 3 writes empty constraints,
    // cuts and fixes, then the sub-assemblies from the caller, then two zeros for the names and
    // the suppressed parts. The zero at the very start is the sketch count. rest is false because
    // this lambda fills all the lists itself.
    return AssemblyFile(
        [&](IKyrStream* s) {
          s->writeInt(0);
          for (int i = 0; i < before; ++i)
            s->writeInt(0);
          list(s);
          for (int i = before + 1; i < 6; ++i)
            s->writeInt(0);
        },
        false);
  };
  // count is what the chunk claims and pairs what it holds. Claiming 3 with 2 pairs, the reader
  // takes the unset id that closes the record as the first half of part 3, then finds the text
  // where the second half should be, so the message speaks of a field of another kind.
  const auto subAssembly = [](IKyrStream* s, const kyrWorkID& id, int count, int pairs) {
    s->writeWorkId(id);
    s->writeInt(count);
    for (int i = 0; i < pairs; ++i) {
      s->writeWorkId(Id(0x31));
      s->writeWorkId(Id(0x32));
    }
    s->writeWorkId(kyrWorkID());
    s->writeText(u"a.iam");
  };
  // Two sketches of one GUID but other sub-identifiers are two sketches.
  EXPECT_EQ(ReadError(AssemblyFile([](IKyrStream* s) {
              s->writeInt(2);
              SketchFields(s, Id(0x51), 1, 0, {1, 2});
              SketchFields(s, Id(0x51, 3), 0, 1, {});
            })),
            "(read)");
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    const char* expected;
  } cases[] = {
      {"shown flag", AssemblyFile([](IKyrStream* s) {
         s->writeInt(1);
         SketchFields(s, Id(0x51), 2, 0, {});
       }),
       "bad sketch 1 shown flag: 2"},
      {"suppressed flag", AssemblyFile([](IKyrStream* s) {
         s->writeInt(1);
         SketchFields(s, Id(0x51), 1, 255, {});
       }),
       "bad sketch 1 suppressed flag: 255"},
      {"sketch id twice", AssemblyFile([](IKyrStream* s) {
         s->writeInt(2);
         SketchFields(s, Id(0x51, 3), 1, 0, {});
         SketchFields(s, Id(0x51, 3), 1, 0, {});
       }),
       "bad sketch 2: its id is there twice"},
      {"point ids out of order", AssemblyFile([](IKyrStream* s) {
         s->writeInt(1);
         SketchFields(s, Id(0x51), 1, 0, {5, 3});
       }),
       "bad sketch 1 point 2: ids out of order or repeated"},
      {"point id repeated", AssemblyFile([](IKyrStream* s) {
         s->writeInt(1);
         SketchFields(s, Id(0x51), 1, 0, {5, 5});
       }),
       "bad sketch 1 point 2: ids out of order or repeated"},
      {"negative point count", AssemblyFile([](IKyrStream* s) {
         s->writeInt(1);
         SketchFields(s, Id(0x51), 1, 0, {}, std::numeric_limits<LONG>::min());
       }),
       "bad sketch 1 point count: negative count"},
      {"more points than written", AssemblyFile([](IKyrStream* s) {
         // Shows how far a wrong count gets. The reader takes the segment count 0 as the id of
         // point 2, which is allowed because 0 is greater than -5, and then meets the integer
         // count of the next list where it wants a double. With a first id of 0 or more it would
         // have stopped earlier, at the order of the ids.
         s->writeInt(1);
         SketchFields(s, Id(0x51), 1, 0, {-5}, 2);
       }),
       "bad sketch 1 point 2 position: a field of another kind"},
      {"more sketches than written", AssemblyFile([](IKyrStream* s) {
         // After the one sketch comes the count of the constraints, an integer, where the id of a
         // second sketch should be. The field's tag gives it away.
         s->writeInt(2);
         SketchFields(s, Id(0x51), 1, 0, {});
       }),
       "bad sketch 2 id: a field of another kind"},
      {"a text for the last id", FileWithBody("KYHOSTDC", 1, Body([](IKyrStream* s) {
                                                Header(s, 0, 0, 0);
                                                s->beginChunk(11, 0, 0);
                                                s->writeText(u"5");
                                                s->endChunk();
                                              })),
       "bad assembly's last id: a field of another kind"},
      {"the chunk cut short", FileWithBody("KYHOSTDC", 1, Body([](IKyrStream* s) {
                                             Header(s, 0, 0, 0);
                                             s->beginChunk(11, 0, 0);
                                             // The last id, no sketches and no constraints, and
                                             // then the chunk ends. The next field due is the cut
                                             // count, and the message names just that.
                                             s->writeInt(5);
                                             s->writeInt(0);
                                             s->writeInt(0);
                                             s->endChunk();
                                           })),
       "bad cut count: cut short"},
      {"more sub-assembly parts than written",
       lists(3,
             [&](IKyrStream* s) {
               s->writeInt(1);
               subAssembly(s, Id(0x61), 3, 2);
             }),
       "bad sub-assembly 1 part 3 as seen inside: a field of another kind"},
      {"sub-assembly id twice",
       lists(3,
             [&](IKyrStream* s) {
               s->writeInt(2);
               subAssembly(s, Id(0x61), 0, 0);
               subAssembly(s, Id(0x61), 1, 1);
             }),
       "bad sub-assembly 2: its id is there twice"},
      {"component named twice",
       lists(4,
             [](IKyrStream* s) {
               s->writeInt(2);
               for (int i = 0; i < 2; ++i) {
                 s->writeWorkId(Id(0x31, 1));
                 s->writeText(u"Bend");
               }
             }),
       "bad component name 2: its id is there twice"},
      {"part suppressed twice",
       lists(5,
             [](IKyrStream* s) {
               s->writeInt(2);
               for (int i = 0; i < 2; ++i) {
                 s->writeWorkId(Id(0x31));
                 s->writeByte(1);
               }
             }),
       "bad suppressed part 2: its id is there twice"},
      {"suppressed flag of a part",
       lists(5,
             [](IKyrStream* s) {
               s->writeInt(1);
               s->writeWorkId(Id(0x31));
               s->writeByte(2);
             }),
       "bad suppressed part 1 flag: 2"},
      {"negative fix count", lists(2, [](IKyrStream* s) { s->writeInt(-1); }), "bad fix count: negative count"},
      {"trailing data", FileWithBody("KYHOSTDC", 1, Body([](IKyrStream* s) {
                                       Header(s, 0, 0, 0);
                                       // Eight integers make a complete empty assembly: the last
                                       // id, the sketch count and the six other counts. The ninth
                                       // one is written after the chunk is closed, so the refusal
                                       // concerns what follows the chunk, not its content.
                                       s->beginChunk(11, 0, 0);
                                       for (int i = 0; i < 8; ++i)
                                         s->writeInt(0);
                                       s->endChunk();
                                       s->writeInt(0);
                                     })),
       "unexpected data after the last chunk"},
      {"the assembly before the additions", FileWithBody("KYHOSTDC", 1, Body([](IKyrStream* s) {
                                                           // Both chunks are valid on their own; only their
                                                           // order is wrong. The reader expects the additions
                                                           // before the assembly, so once the assembly is read
                                                           // a chunk 6 is surplus data.
                                                           Header(s, 0, 0, 0);
                                                           s->beginChunk(11, 0, 0);
                                                           for (int i = 0; i < 8; ++i)
                                                             s->writeInt(0);
                                                           s->endChunk();
                                                           s->beginChunk(6, 0, 0);
                                                           s->writeByte(1);
                                                           s->writeInt(4);
                                                           s->writeInt(0);
                                                           s->writeInt(0);
                                                           s->endChunk();
                                                         })),
       "unexpected data after the last chunk"},
  };
  for (const auto& c : cases)
    EXPECT_NE(ReadError(c.file).find(c.expected), std::string::npos) << c.name << ": " << ReadError(c.file);
}

// An assembly whose last id was 0xFFFFFFFF opened without a word, and the ids handed out after it
// came round to 0, 1, 2, ... and repeated ids it held; a sketch point or a cut at NaN or infinity
// was taken. The chunk refuses each by name now: a last id, or an id the assembly numbered, above
// 2147483647 (the ids after it never come round), and a coordinate that is not a finite number.
TEST(DocumentFile, TheAssemblyRefusesALastIdWithoutRoomAndCoordinatesThatAreNotFinite) {
  // The chunk of an empty document with that last id and one sketch of that id and point.
  const auto file = [](LONG lastId, const kyrWorkID& sketch, double x, bool cut = false, double normal = 1) {
    // A sketch with one point at (x, 2, 3) and, on request, a cut whose normal is (0, 0, normal).
    // Each of the values under test can thus be made bad while the others stay valid, and the
    // layout itself is right in every case.
    return FileWithBody("KYHOSTDC", 1, Body([&](IKyrStream* s) {
                          Header(s, 0, 0, 0);
                          s->beginChunk(11, 0, 0);
                          s->writeInt(lastId);
                          s->writeInt(1);
                          s->writeWorkId(sketch);
                          s->writeByte(1);
                          s->writeByte(0);
                          s->writeInt(1);
                          s->writeInt(1);
                          for (double v : {x, 2.0, 3.0})
                            s->writeDouble(v);
                          s->writeWorkId(Id(0x71));
                          s->writeWorkId(Id(0x72));
                          s->writeInt(0); // segments
                          s->writeInt(0); // constraints
                          s->writeInt(cut ? 1 : 0);
                          if (cut) {
                            s->writeWorkId(Id(0x41));
                            s->writeWorkId(Id(0x42));
                            for (double v : {0.0, 0.0, 0.0, 0.0, 0.0, normal})
                              s->writeDouble(v);
                          }
                          // The four lists after the cuts: fixes, sub-assemblies, names and
                          // suppressed parts, all empty.
                          for (int list = 0; list < 4; ++list)
                            s->writeInt(0);
                          s->endChunk();
                        }));
  };
  // An id the assembly hands out: {A55E0000-0000-0000-0000-0000NNNNNNNN}.
  const auto numbered = [](uint32_t n) {
    // The number goes into the last four bytes of the GUID, high byte first, so it can be read off
    // the printed id: 0x7FFFFFFF gives the ending 00007FFFFFFF. An id that does not have this
    // form, such as Id(0x51), carries no number and is not held against the limit.
    kyrWorkID id;
    id.id = GUID{0xA55E0000,
                 0,
                 0,
                 {0, 0, 0, 0, static_cast<BYTE>(n >> 24), static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 8),
                  static_cast<BYTE>(n)}};
    return id;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // The limit itself is still allowed, both for the last id and for an id in use. The cases below
  // start above it: LONG -1 is read as 4294967295 and the smallest LONG as 2147483648, one more
  // than the limit.
  EXPECT_EQ(ReadError(file(0x7FFFFFFF, numbered(0x7FFFFFFF), 1)), "(read)") << "the highest last id and id";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* expected;
  } cases[] = {
      {"last id 0xFFFFFFFF", file(-1, Id(0x51), 1),
       "bad assembly: its last id 4294967295 is above 2147483647: the ids handed out after it would come round "
       "to ids it holds"},
      {"last id 0x80000000", file(std::numeric_limits<LONG>::min(), Id(0x51), 1), "its last id 2147483648 is above"},
      {"a sketch numbered 0xFFFFFFFF", file(5, numbered(0xFFFFFFFF), 1),
       "bad assembly: its id {A55E0000-0000-0000-0000-0000FFFFFFFF} is numbered above 2147483647"},
      {"a NaN point", file(5, Id(0x51), nan),
       "bad assembly: sketch {51515151-5151-5151-5151-515151515151} point 1 has a position that is not a finite "
       "number"},
      {"an infinite point", file(5, Id(0x51), -inf), "point 1 has a position that is not a finite number"},
      {"a cut's NaN normal", file(5, Id(0x51), 1, true, nan),
       "bad assembly: cut {41414141-4141-4141-4141-414141414141} has a plane that is not a finite number"},
  };
  for (const auto& c : cases)
    EXPECT_NE(ReadError(c.bytes).find(c.expected), std::string::npos) << c.name << ": " << ReadError(c.bytes);
  // The host's own check is the reader's: a document given such an image takes no assembly.
  kytyp::AssemblyImage image;
  // Calls the check directly, without a file. It gives the bare reason, to which the reader puts
  // "bad assembly: " in front, and an empty text when the image is in order.
  image.lastId = 0xFFFFFFFF;
  EXPECT_EQ(kytyp::AssemblyImageFault(image),
            "its last id 4294967295 is above 2147483647: the ids handed out after it would come round to ids it holds");
  image.lastId = 3;
  EXPECT_EQ(kytyp::AssemblyImageFault(image), "");
}

// A saved document with an assembly, and a save mark after it, as doc-save writes it: a file of
// another version, an assembly chunk whose size runs past the data or stops short of its last
// field, and counts far beyond what follows (the save mark is not read as sketches) all fail by
// name.
TEST(DocumentFile, AnAssemblyInAFileOfTheWrongVersionOrSizeIsRefused) {
  std::vector<uint8_t> saved;
  std::string error;
  const std::optional<kyhost::SaveMark> mark = kyhost::SaveMark{0x51, 3};
  ASSERT_TRUE(kyhost::WriteDocumentFile(AssemblyDocument(), saved, error, mark)) << error;
  DocumentImage plain = AssemblyDocument();
  plain.assembly = kytyp::AssemblyImage();
  std::vector<uint8_t> withoutAssembly;
  ASSERT_TRUE(kyhost::WriteDocumentFile(plain, withoutAssembly, error)) << error;
  // The assembly chunk is where the file without it ends: its tag, major 11, minor 0, length.
  const size_t chunk = withoutAssembly.size();
  ASSERT_EQ(saved[chunk + 1] | saved[chunk + 2] << 8, 11);
  // Changes the length of the assembly chunk alone, at bytes 5 to 8 after its tag; the length in
  // the file's header stays right. With +1 the chunk swallows the first byte of the save mark, and
  // the remainder is no longer a chunk. With -1 it loses its last byte, the flag of the second
  // suppressed part.
  const auto withChunkLength = [&](int64_t delta) {
    std::vector<uint8_t> file = saved;
    uint32_t length = 0;
    for (int k = 0; k < 4; ++k)
      length |= static_cast<uint32_t>(file[chunk + 5 + k]) << (8 * k);
    length = static_cast<uint32_t>(length + delta);
    for (int k = 0; k < 4; ++k)
      file[chunk + 5 + k] = static_cast<uint8_t>(length >> (8 * k));
    return file;
  };
  std::vector<uint8_t> version2 = saved;
  version2[8] = 2;
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    const char* expected;
  } cases[] = {
      {"version 2", version2, "unsupported document file version 2"},
      {"chunk longer than the data", withChunkLength(+1), "unexpected data after the last chunk"},
      {"chunk far longer than the data", withChunkLength(0x7FFFFFFF), "unexpected data after the last chunk"},
      {"chunk one byte short", withChunkLength(-1), "bad suppressed part 2 flag: corrupt"},
      {"a sketch count far beyond the data", FileWithBody("KYHOSTDC", 1, Body([](IKyrStream* s) {
                                                            Header(s, 0, 0, 0);
                                                            s->beginChunk(11, 0, 0);
                                                            s->writeInt(5);
                                                            // The sketch count is the largest LONG and a valid
                                                            // save mark follows the chunk. Fields of the
                                                            // assembly are read within the chunk's own length,
                                                            // so the search for the first sketch ends as cut
                                                            // short and does not run on into the mark.
                                                            s->writeInt(std::numeric_limits<LONG>::max());
                                                            s->endChunk();
                                                            s->beginChunk(10, 0, 0);
                                                            for (LONG field : {0x51, 0, 3})
                                                              s->writeInt(field);
                                                            s->endChunk();
                                                          })),
       "bad sketch 1 id: cut short"},
      {"a point count far beyond the data", FileWithBody("KYHOSTDC", 1, Body([](IKyrStream* s) {
                                                           Header(s, 0, 0, 0);
                                                           s->beginChunk(11, 0, 0);
                                                           s->writeInt(5);
                                                           s->writeInt(1);
                                                           // No point is written, so the segment count 0 is
                                                           // taken for the id of point 1. Its position would
                                                           // come next, but the chunk ends there.
                                                           SketchFields(s, Id(0x51), 1, 0, {}, 0x7FFFFFFF);
                                                           s->endChunk();
                                                         })),
       "bad sketch 1 point 1 position: cut short"},
  };
  for (const auto& c : cases)
    EXPECT_NE(ReadError(c.file).find(c.expected), std::string::npos) << c.name << ": " << ReadError(c.file);
  DocumentImage read;
  std::optional<kyhost::SaveMark> readMark;
  // The counter-check: the unchanged file gives back both the assembly and the mark, so each
  // refusal above is due to the one thing that was altered.
  ASSERT_TRUE(kyhost::ReadDocumentFile(saved, read, error, &readMark)) << error;
  EXPECT_TRUE(read.assembly == AssemblyDocument().assembly);
  EXPECT_TRUE(readMark == mark);
}

// A later writer's assembly chunk (minor 1) with a field of its own at the end: this reader takes
// what it knows and skips the rest.
TEST(DocumentFile, ALaterMinorOfTheAssemblyIsRead) {
  const std::vector<uint8_t> file = AssemblyFile(
      [](IKyrStream* s) {
        s->writeInt(1);
        SketchFields(s, Id(0x51), 0, 1, {4});
        // The six empty lists are written here and not by AssemblyFile, because the added text has
        // to stand behind them, at the very end of the chunk.
        for (int list = 0; list < 6; ++list)
          s->writeInt(0);
        s->writeText(u"added later");
      },
      false, 1);
  DocumentImage read;
  std::string error;
  ASSERT_TRUE(kyhost::ReadDocumentFile(file, read, error)) << error;
  EXPECT_EQ(read.assembly.lastId, 5u);
  ASSERT_EQ(read.assembly.sketches.size(), 1u);
  EXPECT_FALSE(read.assembly.sketches[0].shown);
  EXPECT_TRUE(read.assembly.sketches[0].suppressed);
  ASSERT_EQ(read.assembly.sketches[0].points.size(), 1u);
  EXPECT_EQ(read.assembly.sketches[0].points[0].id, 4);
  EXPECT_EQ(read.assembly.sketches[0].points[0].position[2], 3.0);
}

// Ties the stored seeds to the writer: as long as this test passes, the files in the fuzz folder
// are byte for byte what the current code makes. A change to the layout of a file therefore fails
// here until the seeds are written anew.
TEST(DocumentFile, FuzzSeedsAreWriterOutput) {
  DocumentImage hostObjects = RichDocument();
  hostObjects.entities.pop_back(); // no plug-in object
  hostObjects.namedData.clear();
  hostObjects.params.clear();
  std::vector<uint8_t> truncated = Write(RichDocument());
  // Half of a full document with its header left alone, so the length field still gives the old
  // size and no longer matches.
  truncated.resize(truncated.size() / 2);
  std::vector<uint8_t> version2 = Write(RichDocument());
  version2[8] = 2;
  const std::vector<BYTE> minor0 = Body([](IKyrStream* s) {
    Header(s, 1, 0, 0);
    s->beginChunk(2, 0, 0);
    s->writeWorkId(Id(0x21));
    s->writeGuid(CLSID_KyPartObject);
    s->writeInt(0);
    s->writeByte(1);
    s->writeInt(0);
    s->writeInt(0);
    s->writeBytes(nullptr, 0);
    s->endChunk();
  });
  const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
      {"document_empty", Write(DocumentImage())},
      {"document_host_objects", Write(hostObjects)},
      {"document_objects_data_params", Write(RichDocument())},
      {"document_truncated", truncated},
      {"document_version2", version2},
      {"document_part_minor0", FileWithBody("KYHOSTDC", 1, minor0)},
      {"document_model_sheets", Write(ModelDocument())},
      {"database_styles_and_tables", DatabaseSeed()},
      {"database_items_without_folders", DatabaseWithItemsOnly()},
      {"database_column_names", DatabaseWithColumnNames()},
      {"document_formats", Write(FormatDocument())},
      {"document_analyses", Write(AnalysisDocument())},
      {"document_assembly", Write(AssemblyDocument())},
      {"document_save_mark", MarkedSeed("document")},
      {"settings_save_mark", MarkedSeed("settings")},
      {"database_save_mark", MarkedSeed("database")},
  };
  const std::string folder = std::string(KY_SOURCE_DIR) + "/fuzz/corpus/fuzz_kyhost_document/";
  // Only the presence of the variable counts, so setting it to 0 also rewrites the seeds. In that
  // mode each file is written and the loop goes on without comparing, so the run proves nothing
  // about them; a second run without the variable does the check.
  const bool update = std::getenv("KY_UPDATE_SEEDS") != nullptr;
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    const std::string path = folder + name;
    if (update) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      continue;
    }
    std::ifstream file(path, std::ios::binary);
    // A seed whose file is missing ends the test here, and the names after it are not looked at. A
    // new entry in the table therefore needs one run in update mode first.
    ASSERT_TRUE(file.good()) << path;
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes);
  }
}

// ---- Settings ----

SettingImage TextSetting(std::u16string name, std::u16string text) {
  // The fields in order are the name, whether it is a number, the number, the text, whether it is
  // a list, and the list. Text is what remains when both flags are false.
  return {std::move(name), false, 0, std::move(text), false, {}};
}
SettingImage ListSetting(std::u16string name, std::vector<std::u16string> list) {
  return {std::move(name), false, 0, {}, true, std::move(list)};
}

// Code-unit order is not the order of a dictionary: KYRSpecification comes before KYR_Ductora
// because S is 0x53 and the underscore 0x5F. The reader refuses sections that are out of order, so
// a new one has to be put at its place by that rule.
std::vector<SectionImage> SomeSettings() {
  // In code-unit order of the names, as the host hands them out; one section with lists
  // (an empty list and an empty entry among them) and the others without.
  return {SectionImage{u"Cogwise.dll",
                       {ListSetting(u"Active_{X}", {}), SettingImage{u"CalculatorDebugMode", true, -3, {}, false, {}},
                        ListSetting(u"SetsList_{X}", {u"Forces;41;54;55;", u"", u"Ось \"1\";7;"})}},
          SectionImage{u"KYRSpecification", {}},
          SectionImage{u"KYR_Ductora",
                       {TextSetting(u"PipelineSettings", u"0B0100"), TextSetting(u"RouteCaption", u"Трасса \"1\"\n")}}};
}

TEST(SettingsFile, RoundTripIsByteForByte) {
  for (const std::vector<SectionImage>& sections : {std::vector<SectionImage>{}, SomeSettings()}) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(kyhost::WriteSettingsFile(sections, bytes, error)) << error;
    std::vector<SectionImage> read;
    ASSERT_TRUE(kyhost::ReadSettingsFile(bytes, read, error)) << error;
    EXPECT_EQ(read, sections);
    std::vector<uint8_t> again;
    ASSERT_TRUE(kyhost::WriteSettingsFile(read, again, error));
    EXPECT_EQ(again, bytes);
  }
}

TEST(SettingsFile, BadInputFailsCleanly) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(kyhost::WriteSettingsFile(SomeSettings(), bytes, error));
  for (size_t size = 0; size < bytes.size(); ++size) {
    // One section is placed in the target beforehand. If a failed read cleared the list or added
    // to it, the size would no longer be 1.
    std::vector<SectionImage> read{SectionImage{u"untouched", {}}};
    EXPECT_FALSE(kyhost::ReadSettingsFile(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size), read, error));
    EXPECT_EQ(read.size(), 1u);
  }
  // The first two files have an empty body, so their messages show that magic and version are
  // judged before anything in the body is read. The others have a right header and go wrong inside
  // the section list.
  struct Case {
    std::vector<uint8_t> file;
    const char* expected;
  } cases[] = {
      {FileWithBody("KYHOSTDC", 1, {}), "wrong magic"},
      {FileWithBody("KYHOSTST", 9, {}), "unsupported settings file version 9"},
      {FileWithBody("KYHOSTST", 1, Body([](IKyrStream* s) { s->writeInt(1); })), "bad section 1: cut short"},
      {FileWithBody("KYHOSTST", 1, Body([](IKyrStream* s) {
                      s->writeInt(1);
                      s->beginChunk(5, 0, 0);
                      s->writeText(u"S");
                      s->writeInt(1);
                      s->writeText(u"v");
                      // The kind byte tells what follows a value's name: 0 a text, 1 an integer, 2
                      // a list. 3 is none of these, and as the reader cannot tell how long such a
                      // value would be it has to refuse the file.
                      s->writeByte(3);
                      s->endChunk();
                    })),
       "unknown kind 3"},
      {FileWithBody("KYHOSTST", 1, Body([](IKyrStream* s) {
                      s->writeInt(2);
                      for (int i = 0; i < 2; ++i) {
                        s->beginChunk(5, 0, 0);
                        s->writeText(u"S");
                        s->writeInt(0);
                        s->endChunk();
                      }
                    })),
       "names out of order or repeated"},
  };
  for (const Case& c : cases) {
    std::vector<SectionImage> read;
    EXPECT_FALSE(kyhost::ReadSettingsFile(c.file, read, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.expected << ": " << error;
  }
}

// Files written before lists existed (every section a chunk of minor 0) read as they were
// and are written back to the same bytes; a section with a list is minor 1 and holds the
// count and the texts.
TEST(SettingsFile, ListsAreMinorOneAndOldFilesReadUnchanged) {
  const std::vector<uint8_t> old = FileWithBody("KYHOSTST", 1, Body([](IKyrStream* s) {
                                                  s->writeInt(1);
                                                  s->beginChunk(5, 0, 0);
                                                  s->writeText(u"S");
                                                  s->writeInt(2);
                                                  s->writeText(u"a");
                                                  s->writeByte(1);
                                                  s->writeInt(12);
                                                  s->writeText(u"b");
                                                  s->writeByte(0);
                                                  s->writeText(u"x;y");
                                                  s->endChunk();
                                                }));
  std::vector<SectionImage> read;
  std::string error;
  ASSERT_TRUE(kyhost::ReadSettingsFile(old, read, error)) << error;
  EXPECT_EQ(read, (std::vector<SectionImage>{
                      SectionImage{u"S", {SettingImage{u"a", true, 12, {}, false, {}}, TextSetting(u"b", u"x;y")}}}));
  std::vector<uint8_t> written;
  // The old bytes come back because the minor number is chosen by content: a section without a
  // list is still written as minor 0. If the writer used minor 1 throughout, each settings file of
  // the older kind would change on its first save.
  ASSERT_TRUE(kyhost::WriteSettingsFile(read, written, error));
  EXPECT_EQ(written, old);

  const std::vector<uint8_t> withList = FileWithBody("KYHOSTST", 1, Body([](IKyrStream* s) {
                                                       s->writeInt(1);
                                                       s->beginChunk(5, 1, 0);
                                                       s->writeText(u"S");
                                                       s->writeInt(1);
                                                       s->writeText(u"L");
                                                       s->writeByte(2);
                                                       s->writeInt(2);
                                                       s->writeText(u"B;1;");
                                                       s->writeText(u"A;");
                                                       s->endChunk();
                                                     }));
  ASSERT_TRUE(kyhost::ReadSettingsFile(withList, read, error)) << error;
  EXPECT_EQ(read, (std::vector<SectionImage>{SectionImage{u"S", {ListSetting(u"L", {u"B;1;", u"A;"})}}}));
  ASSERT_TRUE(kyhost::WriteSettingsFile(read, written, error));
  EXPECT_EQ(written, withList);
}

TEST(SettingsFile, BadListsFailCleanly) {
  // One section holding one value of kind 2 with the given chunk minor, count and entries.
  auto file = [](WORD minor, int count, std::vector<std::u16string> entries) {
    // The minor number is free so that a list can be put into a chunk of minor 0. There kind 2
    // does not exist yet, and the reader refuses it even though it knows lists from minor 1 on.
    return FileWithBody("KYHOSTST", 1, Body([&](IKyrStream* s) {
                          s->writeInt(1);
                          s->beginChunk(5, minor, 0);
                          s->writeText(u"S");
                          s->writeInt(1);
                          s->writeText(u"L");
                          s->writeByte(2);
                          s->writeInt(count);
                          for (const std::u16string& entry : entries)
                            s->writeText(entry.c_str());
                          s->endChunk();
                        }));
  };
  struct Case {
    std::vector<uint8_t> file;
    const char* expected;
  } cases[] = {
      {file(0, 1, {u"A;"}), "unknown kind 2"},
      {file(1, -1, {}), "negative count -1"},
      {file(1, 3, {u"A;", u"B;"}), "entry 3: cut short"},
      {file(1, 0x7FFFFFFF, {u"A;"}), "entry 2: cut short"},
  };
  // In the third case the count is 3 with two entries, in the fourth 2147483647 with one. Both
  // stop at the first entry that is not there, so the message gives the number of entries found
  // plus one.
  for (const Case& c : cases) {
    std::vector<SectionImage> read{SectionImage{u"untouched", {}}};
    std::string error;
    EXPECT_FALSE(kyhost::ReadSettingsFile(c.file, read, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.expected << ": " << error;
    EXPECT_EQ(read.size(), 1u);
  }
}

} // namespace

// ---- Database ----

namespace {

using kyhost::DbNodeImage;

// Three kinds of node: one with records only, one with a table of mixed cells, and one whose table
// has a column but no row. A cell says itself whether it is text or number, so the empty text in
// the second row must not come back as the number 0.
std::vector<DbNodeImage> SomeDatabase() {
  DbNodeImage styles;
  styles.id = 0x2D0F6A8B3C5E7194ull;
  styles.name = u"SpecificationStylesObject";
  styles.hasRecords = true;
  styles.records = {kytyp::DbRecordImage{u"Основной", u"SpcStyle", 0, u"<Style/>"}};
  DbNodeImage steels;
  steels.id = 0x42B1EA0DCFE18300ull;
  steels.name = u"Gear steels";
  steels.hasTable = true;
  steels.columns = 3;
  steels.rows = {{kytyp::DbCell{true, 0, u"40Х"}, kytyp::DbCell{false, 6, {}}, kytyp::DbCell{false, -0.125, {}}},
                 {kytyp::DbCell{true, 0, u""}, kytyp::DbCell{false, 1e300, {}}, kytyp::DbCell{true, 0, u"x"}}};
  DbNodeImage empty;
  empty.id = 0xFFFFFFFF00000001ull; // both halves of the id matter
  empty.name = u"Empty";
  empty.hasTable = true;
  empty.columns = 1;
  return {styles, steels, empty};
}

std::vector<uint8_t> WriteDb(const std::vector<DbNodeImage>& nodes) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(kyhost::WriteDatabaseFile(nodes, bytes, error)) << error;
  return bytes;
}

// One node chunk holding a table whose cells fill writes.
template <class F> std::vector<BYTE> TableBody(ULONGLONG id, int columns, int rows, F fill) {
  // The node id is stored as two integers, the low half first. The two bytes after the name say
  // whether records and a table follow, here no records and a table. fill writes the rows, each
  // beginning with its own number of cells, and is free to write something that does not agree
  // with columns and rows.
  return Body([&](IKyrStream* s) {
    s->writeInt(1);
    s->beginChunk(7, 0, 0);
    s->writeInt(static_cast<LONG>(static_cast<uint32_t>(id)));
    s->writeInt(static_cast<LONG>(static_cast<uint32_t>(id >> 32)));
    s->writeText(u"T");
    s->writeByte(0);
    s->writeByte(1);
    s->writeInt(columns);
    s->writeInt(rows);
    fill(s);
    s->endChunk();
  });
}

} // namespace

TEST(DatabaseFile, RoundTripIsByteForByte) {
  for (const std::vector<DbNodeImage>& nodes : {std::vector<DbNodeImage>{}, SomeDatabase()}) {
    const std::vector<uint8_t> bytes = WriteDb(nodes);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "KYHOSTDB");
    std::vector<DbNodeImage> read;
    std::string error;
    ASSERT_TRUE(kyhost::ReadDatabaseFile(bytes, read, error)) << error;
    EXPECT_EQ(read, nodes);
    EXPECT_EQ(WriteDb(read), bytes);
  }
}

// The folder's full path is its key: the parent KYR System stands before KYR System/Fittings, and
// the element names its folder by the same path. Changing a path here means changing it in the
// element too, or InstallDbFolders has nothing to hang it on.
kyhost::DbFolderTree SomeFolders() {
  kyhost::DbFolderTree tree;
  tree.folders = {{u"KYR System", u"System", 0}, {u"KYR System/Fittings", u"Фитинги", -7}};
  kytyp::DbElementImage element;
  element.id = 0x55B54AE73CF29752ull;
  element.folder = u"KYR System/Fittings";
  element.name = u"Elbow";
  element.text = u"Dtr 10";
  element.stamp = 0xFEDCBA9876543210ull; // both halves of the stamp matter
  element.pictureWidth = 32;
  element.pictureHeight = 24;
  tree.elements = {element};
  return tree;
}

TEST(DatabaseFile, FoldersRoundTripAndAFileWithoutThemReadsAsNone) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(kyhost::WriteDatabaseFile(SomeDatabase(), SomeFolders(), bytes, error)) << error;
  std::vector<DbNodeImage> nodes;
  kyhost::DbFolderTree tree;
  ASSERT_TRUE(kyhost::ReadDatabaseFile(bytes, nodes, tree, error)) << error;
  EXPECT_EQ(nodes, SomeDatabase());
  EXPECT_EQ(tree, SomeFolders());
  std::vector<uint8_t> again;
  ASSERT_TRUE(kyhost::WriteDatabaseFile(nodes, tree, again, error));
  EXPECT_EQ(again, bytes);
  // A file of before the folders, and the same database without folders, write the same bytes.
  tree = SomeFolders();
  ASSERT_TRUE(kyhost::ReadDatabaseFile(WriteDb(SomeDatabase()), nodes, tree, error)) << error;
  EXPECT_EQ(tree, kyhost::DbFolderTree());
  // Every cut of the file is refused and changes nothing.
  for (size_t size = 0; size < bytes.size(); ++size) {
    // Both targets are given content first, one empty node and a full tree. A reader that filled
    // the nodes and then failed in the folders must still hand back neither.
    std::vector<DbNodeImage> read(1);
    kyhost::DbFolderTree kept = SomeFolders();
    EXPECT_FALSE(kyhost::ReadDatabaseFile(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size), read, kept, error))
        << size;
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(kept, SomeFolders());
  }
}

TEST(DatabaseFile, InstalledFoldersMustFitTheHost) {
  // The host keeps its database for the whole process, so the test empties it first, against what
  // earlier tests left, and again at the end for those after it. A test that stops at an ASSERT
  // does not reach the second call, which is why the first is needed as well.
  kytyp::ResetHost();
  std::string error;
  ASSERT_TRUE(kyhost::InstallDbFolders(SomeFolders(), error)) << error;
  EXPECT_EQ(kyhost::CurrentDbFolders(), SomeFolders());
  kyhost::DbFolderTree orphan;
  // The folder No/parent needs a folder No, which is not in the tree. The refusal must leave the
  // folders installed before, so the tree is either taken whole or not at all.
  orphan.folders = {{u"No/parent", u"", 0}};
  EXPECT_FALSE(kyhost::InstallDbFolders(orphan, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(kyhost::CurrentDbFolders(), SomeFolders());
  kytyp::ResetHost();
}

// SomeFolders with the element's standard variants and its template parameter set: a
// workplane (a point with its direction) and a text.
kyhost::DbFolderTree SomeFoldersWithItems() {
  kyhost::DbFolderTree tree = SomeFolders();
  // Both items carry the id of the element in SomeFolders, without which InstallDbFolders would
  // refuse them. The sizes are 16 by 8 and 0 by 0: no picture at all is allowed, whereas 5 by 0 is
  // refused in a later test.
  tree.items = {{0x55B54AE73CF29752ull, u"std90x2", 16, 8}, {0x55B54AE73CF29752ull, u"std45x1", 0, 0}};
  kytyp::ParamImage plane;
  plane.name = u"wpStart";
  plane.type = KYRPARAM_POINT_DIRECTION;
  plane.point[0] = 1, plane.point[1] = -2.5, plane.point[2] = 3;
  plane.vector[2] = 1;
  kytyp::ParamImage text;
  text.name = u"strTheType";
  text.type = KYRPARAM_TEXT;
  text.text = u"Колено";
  text.extra = 7;
  tree.params = {{0x55B54AE73CF29752ull, {plane, text}}};
  return tree;
}

TEST(DatabaseFile, ElementItemsAndParameterSetsRoundTrip) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(kyhost::WriteDatabaseFile(SomeDatabase(), SomeFoldersWithItems(), bytes, error)) << error;
  std::vector<DbNodeImage> nodes;
  kyhost::DbFolderTree tree;
  ASSERT_TRUE(kyhost::ReadDatabaseFile(bytes, nodes, tree, error)) << error;
  EXPECT_EQ(tree, SomeFoldersWithItems());
  std::vector<uint8_t> again;
  ASSERT_TRUE(kyhost::WriteDatabaseFile(nodes, tree, again, error));
  EXPECT_EQ(again, bytes);
  // Without items and sets the file is the one of before them.
  std::vector<uint8_t> plain;
  // The tree has no items or sets here, and the target still holds those of the read before.
  // Equality with SomeFolders shows that they were removed.
  ASSERT_TRUE(kyhost::WriteDatabaseFile(SomeDatabase(), SomeFolders(), plain, error));
  ASSERT_TRUE(kyhost::ReadDatabaseFile(plain, nodes, tree, error)) << error;
  EXPECT_EQ(tree, SomeFolders());
  for (size_t size = 0; size < bytes.size(); ++size) {
    std::vector<DbNodeImage> read(1);
    kyhost::DbFolderTree kept = SomeFolders();
    EXPECT_FALSE(kyhost::ReadDatabaseFile(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size), read, kept, error))
        << size;
    EXPECT_EQ(kept, SomeFolders());
  }
}

// A database with items or parameter sets but no folders and no elements (the file may hold
// them so) reads back as written: the items chunk comes after a folders chunk, empty here,
// which the reader needs before it.
kyhost::DbFolderTree ItemsWithoutFolders() {
  // The items and sets left here belong to an element that is no longer in the tree. The file
  // format takes them so, because it does not compare the lists with each other; installing is
  // where an item without its element is refused.
  kyhost::DbFolderTree tree = SomeFoldersWithItems();
  tree.folders.clear();
  tree.elements.clear();
  return tree;
}

TEST(DatabaseFile, ItemsAndSetsWithoutFoldersReadBack) {
  kyhost::DbFolderTree itemsOnly = ItemsWithoutFolders();
  itemsOnly.params.clear();
  kyhost::DbFolderTree setsOnly = ItemsWithoutFolders();
  setsOnly.items.clear();
  // Three trees, with both lists, items alone and sets alone, are each combined with no nodes and
  // with some. So the empty folders chunk has to be written whenever either list has something in
  // it, and whatever stands before it.
  for (const kyhost::DbFolderTree& written : {ItemsWithoutFolders(), itemsOnly, setsOnly}) {
    for (const std::vector<DbNodeImage>& nodes : {std::vector<DbNodeImage>{}, SomeDatabase()}) {
      std::vector<uint8_t> bytes;
      std::string error;
      ASSERT_TRUE(kyhost::WriteDatabaseFile(nodes, written, bytes, error)) << error;
      std::vector<DbNodeImage> readNodes;
      kyhost::DbFolderTree read;
      ASSERT_TRUE(kyhost::ReadDatabaseFile(bytes, readNodes, read, error)) << error;
      EXPECT_EQ(read, written);
      EXPECT_EQ(readNodes, nodes);
      std::vector<uint8_t> again;
      ASSERT_TRUE(kyhost::WriteDatabaseFile(readNodes, read, again, error)) << error;
      EXPECT_EQ(again, bytes);
    }
  }
}

TEST(DatabaseFile, ElementItemsBadInputIsRefusedByName) {
  // No nodes, no folders; then the chunk that follows.
  const auto after = [](const std::function<void(IKyrStream*)>& write) {
    // The shortest valid beginning: a node count of 0, then chunk 8 with no folders and no
    // elements. What the caller writes is then the first thing that can be wrong.
    return FileWithBody("KYHOSTDB", 1, Body([&](IKyrStream* s) {
                          s->writeInt(0);
                          s->beginChunk(8, 0, 0);
                          s->writeInt(0);
                          s->writeInt(0);
                          s->endChunk();
                          write(s);
                        }));
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* expected;
  } cases[] = {
      {"another chunk after the folders", after([](IKyrStream* s) {
         s->beginChunk(7, 0, 0);
         s->endChunk();
       }),
       "unexpected data after the folders"},
      {"item count beyond the data", after([](IKyrStream* s) {
         s->beginChunk(9, 0, 0);
         // 1 << 30 is 1073741824, far more items than the few bytes of this file could hold. The
         // count is refused as such, before a first item is looked for.
         s->writeInt(1 << 30);
         s->endChunk();
       }),
       "bad item count: count 1073741824 beyond the data"},
      {"parameter count beyond the data", after([](IKyrStream* s) {
         s->beginChunk(9, 0, 0);
         // No items, then one parameter set for the id 5, given as low half 5 and high half 0, and
         // a parameter count that the data cannot hold. The count inside a set is checked just
         // like the outer ones.
         s->writeInt(0);
         s->writeInt(1);
         s->writeInt(5);
         s->writeInt(0);
         s->writeInt(1 << 30);
         s->endChunk();
       }),
       "bad parameter set 1 parameter count"},
      {"a set cut short", after([](IKyrStream* s) {
         s->beginChunk(9, 0, 0);
         s->writeInt(0);
         s->writeInt(1);
         s->writeInt(5);
         s->writeInt(0);
         // One parameter is promised and its name is there, but the chunk ends before its type.
         // The message counts both the set and the parameter from 1.
         s->writeInt(1);
         s->writeText(u"Dn");
         s->endChunk();
       }),
       "parameter set 1 parameter 1 type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DbNodeImage> read(1);
    kyhost::DbFolderTree kept = SomeFolders();
    std::string error;
    EXPECT_FALSE(kyhost::ReadDatabaseFile(c.file, read, kept, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(kept, SomeFolders());
  }
}

// Items and sets install with their elements; one of no element is refused and the host
// keeps what it had.
TEST(DatabaseFile, InstalledItemsAndSetsMustHaveTheirElement) {
  kytyp::ResetHost();
  std::string error;
  ASSERT_TRUE(kyhost::InstallDbFolders(SomeFoldersWithItems(), error)) << error;
  EXPECT_EQ(kyhost::CurrentDbFolders(), SomeFoldersWithItems());
  kyhost::DbFolderTree strayItem = SomeFolders();
  strayItem.items = {{0x1234, u"std9", 0, 0}};
  kyhost::DbFolderTree straySet = SomeFolders();
  straySet.params = {{0x1234, {}}};
  kyhost::DbFolderTree twice = SomeFoldersWithItems();
  // Two sets for one element: which of them holds would be undecided, so the tree is refused
  // although each of the two is valid.
  twice.params.push_back(twice.params[0]);
  kyhost::DbFolderTree badPicture = SomeFolders();
  badPicture.items = {{0x55B54AE73CF29752ull, u"std9", 5, 0}};
  // The trees are refused for different reasons: an item and a set of an element that does not
  // exist, two sets for one element, and a picture 5 wide and 0 high. After each attempt the tree
  // installed at the start must still be there in full.
  for (const kyhost::DbFolderTree* tree : {&strayItem, &straySet, &twice, &badPicture}) {
    error.clear();
    EXPECT_FALSE(kyhost::InstallDbFolders(*tree, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(kyhost::CurrentDbFolders(), SomeFoldersWithItems());
  }
  kytyp::ResetHost();
}

TEST(DatabaseFile, BadInputIsRefusedByName) {
  const std::vector<uint8_t> good = WriteDb(SomeDatabase());
  // These cuts keep the old length field, so they are stopped at the header. cutBody below has its
  // length field corrected, and there the missing three bytes have to be found in the nodes.
  for (size_t size = 0; size < good.size(); ++size) {
    std::vector<DbNodeImage> read(1);
    std::string error;
    EXPECT_FALSE(kyhost::ReadDatabaseFile(std::vector<uint8_t>(good.begin(), good.begin() + size), read, error))
        << size;
    EXPECT_EQ(read.size(), 1u) << "a failed read changes nothing";
  }
  std::vector<uint8_t> cutBody = good;
  cutBody.resize(cutBody.size() - 3);
  const uint32_t shorter = static_cast<uint32_t>(cutBody.size() - 16);
  for (int k = 0; k < 4; ++k)
    cutBody[12 + k] = static_cast<uint8_t>(shorter >> (8 * k));
  // The valid body without its header. Put under another magic, a later version or a wrong length,
  // it shows that these are refused for the header alone.
  const std::vector<BYTE> goodBody(good.begin() + 16, good.end());

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* expected;
  } cases[] = {
      {"wrong magic", FileWithBody("KYHOSTST", 1, goodBody), "not a database file: wrong magic"},
      {"later version", FileWithBody("KYHOSTDB", 2, goodBody), "unsupported database file version 2"},
      {"body length off", FileWithBody("KYHOSTDB", 1, goodBody, 1), "wrong size"},
      {"cut short", cutBody, "cut short"},
      {"wrong cell count",
       FileWithBody("KYHOSTDB", 1,
                    TableBody(1, 2, 1,
                              [](IKyrStream* s) {
                                // The table has two columns and the row claims three cells, all of
                                // which are there. So nothing is cut short; the row is refused
                                // because it disagrees with its table.
                                s->writeInt(3);
                                for (int c = 0; c < 3; ++c) {
                                  s->writeByte(0);
                                  s->writeDouble(1);
                                }
                              })),
       "3 cells where the table has 2 columns"},
      {"unknown cell kind",
       FileWithBody("KYHOSTDB", 1,
                    TableBody(1, 1, 1,
                              [](IKyrStream* s) {
                                s->writeInt(1);
                                s->writeByte(2);
                                s->writeDouble(1);
                              })),
       "unknown cell kind 2"},
      {"no columns", FileWithBody("KYHOSTDB", 1, TableBody(1, 0, 0, [](IKyrStream*) {})), "0 columns"},
      {"repeated node id", FileWithBody("KYHOSTDB", 1, Body([](IKyrStream* s) {
                                          s->writeInt(2);
                                          for (int i = 0; i < 2; ++i) {
                                            s->beginChunk(7, 0, 0);
                                            // Both nodes have low half 5 and high half 0. The
                                            // message prints the id as 16 hexadecimal digits with
                                            // the high half first, hence 0000000000000005.
                                            s->writeInt(5);
                                            s->writeInt(0);
                                            s->writeText(u"N");
                                            s->writeByte(0);
                                            s->writeByte(0);
                                            s->endChunk();
                                          }
                                        })),
       "repeated node id 0000000000000005"},
      {"row count beyond the data", FileWithBody("KYHOSTDB", 1, TableBody(1, 1000, 2000000, [](IKyrStream*) {})),
       "beyond the data"},
      {"node count beyond the data", FileWithBody("KYHOSTDB", 1, Body([](IKyrStream* s) { s->writeInt(1 << 30); })),
       "bad node count: count 1073741824 beyond the data"},
      {"bytes after the last node", FileWithBody("KYHOSTDB", 1, Body([](IKyrStream* s) {
                                                   s->writeInt(0);
                                                   s->writeInt(0);
                                                 })),
       "unexpected data after the last node"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DbNodeImage> read(1);
    std::string error;
    EXPECT_FALSE(kyhost::ReadDatabaseFile(c.file, read, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(read.size(), 1u);
  }
}

// The host's database into nodes and back: tables and styles records survive, a node with
// both keeps both.
TEST(DatabaseFile, TheHostDatabaseGoesIntoTheFileAndBack) {
  kytyp::ResetHost();
  ASSERT_TRUE(kytyp::AddDbTable(0x42B1EA0DCFE18300ull, 2, u"Gear steels"));
  ASSERT_TRUE(kytyp::AddDbTableRow(0x42B1EA0DCFE18300ull, {kytyp::DbCell{true, 0, u"40Х"}, kytyp::DbCell{}}));
  kytyp::AddDbRecord(0x2D0F6A8B3C5E7194ull, kytyp::DbRecordImage{u"S", u"T", 1, u"x"});
  const std::vector<uint8_t> bytes = WriteDb(kyhost::CurrentDatabase());

  // Emptying the host is what gives the rest its meaning: the table and the record found below can
  // then only have come from the file. The next line makes sure the reset did take effect.
  kytyp::ResetHost();
  EXPECT_FALSE(kytyp::DbTable(0x42B1EA0DCFE18300ull));
  std::vector<DbNodeImage> nodes;
  std::string error;
  ASSERT_TRUE(kyhost::ReadDatabaseFile(bytes, nodes, error)) << error;
  ASSERT_TRUE(kyhost::InstallDatabase(nodes, error)) << error;
  const auto table = kytyp::DbTable(0x42B1EA0DCFE18300ull);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->name, u"Gear steels");
  EXPECT_EQ(table->rows.size(), 1u);
  EXPECT_EQ(table->rows[0][0].text, u"40Х");
  EXPECT_EQ(kytyp::DbRecords(0x2D0F6A8B3C5E7194ull),
            (std::vector<kytyp::DbRecordImage>{kytyp::DbRecordImage{u"S", u"T", 1, u"x"}}));
  // The database taken from the host a second time is written to the same bytes, which covers the
  // node order and the fields not looked at above.
  EXPECT_EQ(WriteDb(kyhost::CurrentDatabase()), bytes);
  kytyp::ResetHost();
}

// db-columns named a table's columns for the run only, and browser-node's templates were not kept
// at all: a later run that opened the document had the rows but no size table and no template, and
// a PDMS import built no tube from it. The names go into the
// node's chunk (minor 1, only for a table with names, so every other node is written as before)
// and come back with the table; the whole database (tables, names, rows, records, folders and
// parameter sets) goes through the file into the host and back to the same bytes.
TEST(DatabaseFile, ColumnNamesRoundTripInTheNodeChunksMinorOne) {
  std::vector<DbNodeImage> nodes = SomeDatabase();
  const std::vector<uint8_t> unnamed = WriteDb(nodes);
  // Three names for the three columns of the second node, the middle one empty. The number of
  // names must be the number of columns or 0, so an unnamed column is given an empty text and not
  // left out.
  nodes[1].columnNames = {u"Марка", u"", u"d"};
  const std::vector<uint8_t> named = WriteDb(nodes);
  std::vector<DbNodeImage> read;
  std::string error;
  ASSERT_TRUE(kyhost::ReadDatabaseFile(named, read, error)) << error;
  EXPECT_EQ(read, nodes);
  EXPECT_EQ(WriteDb(read), named);
  // The names are three texts more than the file without them holds, in the second node only.
  ASSERT_TRUE(kyhost::ReadDatabaseFile(unnamed, read, error)) << error;
  EXPECT_TRUE(read[1].columnNames.empty());
  EXPECT_GT(named.size(), unnamed.size());

  // Bad names: a count of neither 0 nor the column count, a negative one, names cut short.
  const auto body = [](LONG count, int names) {
    // A node of minor 1 with a table of two columns and no rows, followed by the name count and
    // the names. count and names are separate so that the claim can differ from what is written.
    return FileWithBody("KYHOSTDB", 1, Body([&](IKyrStream* s) {
                          s->writeInt(1);
                          s->beginChunk(7, 1, 0);
                          s->writeInt(5);
                          s->writeInt(0);
                          s->writeText(u"T");
                          s->writeByte(0);
                          s->writeByte(1);
                          s->writeInt(2);
                          s->writeInt(0);
                          s->writeInt(count);
                          for (int i = 0; i < names; ++i)
                            s->writeText(u"n");
                          s->endChunk();
                        }));
  };
  // The two counts that are right for two columns: 2, and 0 for a table without names. The first
  // bad case has one name, which is there in full, and is refused only because the table has two
  // columns.
  ASSERT_TRUE(kyhost::ReadDatabaseFile(body(2, 2), read, error)) << error;
  EXPECT_EQ(read[0].columnNames, (std::vector<std::u16string>{u"n", u"n"}));
  ASSERT_TRUE(kyhost::ReadDatabaseFile(body(0, 0), read, error)) << error;
  EXPECT_TRUE(read[0].columnNames.empty());
  const struct {
    std::vector<uint8_t> bytes;
    const char* expected;
  } bad[] = {{body(1, 1), "bad node 1: 1 column names where the table has 2 columns"},
             {body(-1, 0), "bad node 1 column name count: negative count"},
             {body(2, 1), "bad node 1 column name 2: "}};
  for (const auto& c : bad) {
    EXPECT_FALSE(kyhost::ReadDatabaseFile(c.bytes, read, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }

  // The browser's nodes: a node's set given twice is refused by name.
  const std::vector<uint8_t> twice = FileWithBody("KYHOSTDB", 1, Body([](IKyrStream* s) {
                                                    s->writeInt(0);
                                                    // Chunk 12 follows directly on the node count 0,
                                                    // with no folders chunk between them. It holds no
                                                    // nodes and two parameter sets, both of node 5 and
                                                    // both empty, so the second is a repetition even
                                                    // though it adds nothing.
                                                    s->beginChunk(12, 0, 0);
                                                    s->writeInt(0);
                                                    s->writeInt(2);
                                                    for (int i = 0; i < 2; ++i) {
                                                      s->writeInt(5);
                                                      s->writeInt(0);
                                                      s->writeInt(0);
                                                    }
                                                    s->endChunk();
                                                  }));
  EXPECT_FALSE(kyhost::ReadDatabaseFile(twice, read, error));
  EXPECT_NE(error.find("bad browser set 2: node "), std::string::npos) << error;

  // Through the host and back.
  kytyp::ResetHost();
  ASSERT_TRUE(kytyp::AddDbTable(0x42B1EA0DCFE18300ull, 2, u"Sizes"));
  ASSERT_TRUE(kytyp::AddDbTableRow(0x42B1EA0DCFE18300ull, {kytyp::DbCell{false, 57, {}}, kytyp::DbCell{false, 3, {}}}));
  ASSERT_TRUE(kytyp::SetDbTableColumns(0x42B1EA0DCFE18300ull, {u"D", u"S"}));
  ASSERT_TRUE(kytyp::AddDbTable(0x42B1EA0DCFE18301ull, 1, u"Plain"));
  kyhost::DbFolderTree tree = SomeFolders();
  kytyp::ParamImage param;
  param.name = u"rDn";
  param.number = 50;
  tree.params = {kyhost::DbElementParamSet{tree.elements[0].id, {param}}};
  ASSERT_TRUE(kyhost::InstallDbFolders(tree, error)) << error;
  // A catalogue template of browser-node, which a part made from it takes.
  kytyp::AddBrowserNode(u"Straight tube", kytyp::DbIdFromBits(0x568D865CF0A2F1FFull), {param});
  // A copy of the browser's nodes is taken before the reset, to be compared with what the host has
  // after reading. They are not passed to the writer by name: they travel in what CurrentDatabase
  // and CurrentDbFolders return, and come back through the two install calls.
  const kytyp::BrowserNodesImage browser = kytyp::BrowserNodes();
  ASSERT_EQ(browser.params.size(), 1u);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(kyhost::WriteDatabaseFile(kyhost::CurrentDatabase(), kyhost::CurrentDbFolders(), bytes, error)) << error;
  kytyp::ResetHost();
  // Shows that the reset reaches the browser's nodes too. Otherwise the comparison after reading
  // could succeed with the nodes that were never removed.
  EXPECT_EQ(kytyp::BrowserNodes(), kytyp::BrowserNodesImage());
  kyhost::DbFolderTree readTree;
  ASSERT_TRUE(kyhost::ReadDatabaseFile(bytes, read, readTree, error)) << error;
  ASSERT_TRUE(kyhost::InstallDatabase(read, error)) << error;
  ASSERT_TRUE(kyhost::InstallDbFolders(readTree, error)) << error;
  // The reset host now has only what the file gave it. The second table was added without names
  // and must still have none, so a named table does not pass its names on to the next node.
  const auto sizes = kytyp::DbTable(0x42B1EA0DCFE18300ull);
  ASSERT_TRUE(sizes);
  EXPECT_EQ(sizes->columnNames, (std::vector<std::u16string>{u"D", u"S"}));
  EXPECT_TRUE(kytyp::DbTable(0x42B1EA0DCFE18301ull)->columnNames.empty());
  EXPECT_EQ(kytyp::BrowserNodes(), browser);
  std::vector<uint8_t> again;
  ASSERT_TRUE(kyhost::WriteDatabaseFile(kyhost::CurrentDatabase(), kyhost::CurrentDbFolders(), again, error)) << error;
  EXPECT_EQ(again, bytes);
  kytyp::ResetHost();
}

namespace {
std::vector<uint8_t> DatabaseSeed() { return WriteDb(SomeDatabase()); }
std::vector<uint8_t> DatabaseWithColumnNames() {
  std::vector<DbNodeImage> nodes = SomeDatabase();
  nodes[1].columnNames = {u"Марка", u"", u"d"};
  return WriteDb(nodes);
}
std::vector<uint8_t> DatabaseWithItemsOnly() {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(kyhost::WriteDatabaseFile(SomeDatabase(), ItemsWithoutFolders(), bytes, error)) << error;
  return bytes;
}
} // namespace

// ---- The save mark ----

namespace {

// Both halves of the series differ, and the high bit is set, so a half lost or a sign taken shows.
constexpr kyhost::SaveMark kMark{0x8000000100000002ull, 7};

// The mark's chunk as the stream's layout gives it, worked out by hand: tag 0x0B, major 10,
// minor 0, a 15-byte body of three ints (tag 0x01 and four bytes each): the series' low half, its
// high half, the number.
const std::vector<uint8_t> kMarkChunk = {0x0B, 10, 0,    0, 0, 15, 0,    0,    0, 0x01, 2, 0,
                                         0,    0,  0x01, 1, 0, 0,  0x80, 0x01, 7, 0,    0, 0};

// The three kinds of file, each written with or without a mark and read back with its mark.
struct Kind {
  // write takes a mark or none and gives the whole file. read also compares the content with what
  // write put in when it succeeds, so the tests that go through all kinds need to look only at the
  // mark and the message.
  const char* name;
  std::function<std::vector<uint8_t>(const std::optional<kyhost::SaveMark>&)> write;
  std::function<bool(const std::vector<uint8_t>&, std::optional<kyhost::SaveMark>&, std::string&)> read;
};

std::vector<Kind> Kinds() {
  return {{"document",
           [](const std::optional<kyhost::SaveMark>& mark) {
             std::vector<uint8_t> bytes;
             std::string error;
             EXPECT_TRUE(kyhost::WriteDocumentFile(ModelDocument(), bytes, error, mark)) << error;
             return bytes;
           },
           [](const std::vector<uint8_t>& bytes, std::optional<kyhost::SaveMark>& mark, std::string& error) {
             DocumentImage doc;
             const bool read = kyhost::ReadDocumentFile(bytes, doc, error, &mark);
             if (read)
               ExpectSameAdditions(doc, ModelDocument());
             return read;
           }},
          {"settings",
           [](const std::optional<kyhost::SaveMark>& mark) {
             std::vector<uint8_t> bytes;
             std::string error;
             EXPECT_TRUE(kyhost::WriteSettingsFile(SomeSettings(), bytes, error, mark)) << error;
             return bytes;
           },
           [](const std::vector<uint8_t>& bytes, std::optional<kyhost::SaveMark>& mark, std::string& error) {
             std::vector<SectionImage> sections;
             const bool read = kyhost::ReadSettingsFile(bytes, sections, error, &mark);
             if (read) {
               EXPECT_EQ(sections, SomeSettings());
             }
             return read;
           }},
          {"database",
           [](const std::optional<kyhost::SaveMark>& mark) {
             std::vector<uint8_t> bytes;
             std::string error;
             EXPECT_TRUE(kyhost::WriteDatabaseFile(SomeDatabase(), SomeFoldersWithItems(), bytes, error, mark))
                 << error;
             return bytes;
           },
           [](const std::vector<uint8_t>& bytes, std::optional<kyhost::SaveMark>& mark, std::string& error) {
             std::vector<DbNodeImage> nodes;
             kyhost::DbFolderTree tree;
             const bool read = kyhost::ReadDatabaseFile(bytes, nodes, tree, error, &mark);
             if (read) {
               EXPECT_EQ(nodes, SomeDatabase());
               EXPECT_EQ(tree, SomeFoldersWithItems());
             }
             return read;
           }}};
}

// The kinds are looked up by name, so the seeds and the mark tests use the same documents. An
// unknown name gives an empty file, which then does not match a stored seed.
std::vector<uint8_t> MarkedSeed(const std::string& kind) {
  for (const Kind& k : Kinds())
    if (k.name == kind)
      return k.write(kMark);
  return {};
}

// A file with its body's length field set to the body it holds.
std::vector<uint8_t> WithLength(std::vector<uint8_t> file) {
  // Takes the file by value and gives back the changed copy. It must have its 16-byte header
  // already, or the subtraction would wrap round.
  const uint32_t length = static_cast<uint32_t>(file.size() - 16);
  for (int k = 0; k < 4; ++k)
    file[12 + k] = static_cast<uint8_t>(length >> (8 * k));
  return file;
}

} // namespace

// The mark is the last chunk of every kind of file; a file written without one (as every file
// before the mark existed) reads as it did, with no mark.
TEST(SaveMark, EveryKindOfFileEndsInItsMarkAndOneWithoutReadsAsBefore) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    const std::vector<uint8_t> plain = kind.write(std::nullopt), marked = kind.write(kMark);
    // The mark adds 24 bytes: 9 for the head of the chunk (tag, major, minor and length) and 15
    // for three integers of 5 bytes each. The bodies are compared from byte 16 on, as the length
    // in the header grows by the same 24.
    ASSERT_EQ(marked.size(), plain.size() + kMarkChunk.size());
    EXPECT_TRUE(std::equal(plain.begin() + 16, plain.end(), marked.begin() + 16)) << "the body before the mark";
    EXPECT_TRUE(std::equal(kMarkChunk.begin(), kMarkChunk.end(), marked.end() - 24)) << "the mark's bytes";
    // The mark starts with a value, so the check after reading the plain file shows that the
    // reader clears it. A caller that reuses a variable would otherwise take the mark of an
    // earlier file for this one's.
    std::optional<kyhost::SaveMark> mark = kyhost::SaveMark{1, 1};
    std::string error;
    ASSERT_TRUE(kind.read(plain, mark, error)) << error;
    EXPECT_FALSE(mark) << "a file without a mark";
    ASSERT_TRUE(kind.read(marked, mark, error)) << error;
    ASSERT_TRUE(mark);
    EXPECT_EQ(*mark, kMark);
    EXPECT_EQ(kind.write(mark), marked);
  }
}

// A mark cut short, one of zeros, anything after it, or a mark where the body's own chunks still
// follow ends the read with a message, never a mark half read.
TEST(SaveMark, BadMarksAreRefusedByName) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    const std::vector<uint8_t> plain = kind.write(std::nullopt);
    // Appends the bytes to a file without a mark and corrects the length field, so the header is
    // in order and what is refused is the tail itself.
    const auto withTail = [&](const std::vector<uint8_t>& tail) {
      std::vector<uint8_t> file = plain;
      file.insert(file.end(), tail.begin(), tail.end());
      return WithLength(std::move(file));
    };
    // Four bytes less leave the tag of the third integer without its value. The chunk's length is
    // set from 15 to 11 to match, so the chunk itself is whole and only the save number in it is
    // cut.
    std::vector<uint8_t> cut(kMarkChunk.begin(), kMarkChunk.end() - 4);
    cut[5] = 11; // the chunk's length mended: the number's int is cut
    // In kMarkChunk the low half of the series lies at bytes 10 to 13, the high half at 15 to 18
    // and the number at 20 to 23, each after its tag. Setting bytes 10, 15 and 18 to zero clears
    // the series 0x8000000100000002, and setting byte 20 clears the number 7.
    std::vector<uint8_t> zeroSeries = kMarkChunk;
    for (size_t at : {10u, 11u, 15u, 18u})
      zeroSeries[at] = 0;
    std::vector<uint8_t> zeroNumber = kMarkChunk;
    zeroNumber[20] = 0;
    std::vector<uint8_t> twice = kMarkChunk;
    twice.insert(twice.end(), kMarkChunk.begin(), kMarkChunk.end());
    std::vector<uint8_t> trailing = kMarkChunk;
    // A complete integer of value 0, tag and four bytes. It is valid in itself, so it is refused
    // for standing after the mark.
    trailing.insert(trailing.end(), {0x01, 0, 0, 0, 0});
    const struct {
      const char* what;
      std::vector<uint8_t> file;
      const char* expected;
    } cases[] = {
        {"number cut short", withTail(cut), "bad save number: cut short"},
        {"series 0", withTail(zeroSeries), "bad save mark: series 0000000000000000, number 7 (neither may be 0)"},
        {"number 0", withTail(zeroNumber), "number 0 (neither may be 0)"},
        {"two marks", withTail(twice), "unexpected data after"},
        {"an int after the mark", withTail(trailing), "unexpected data after"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      std::optional<kyhost::SaveMark> mark;
      std::string error;
      EXPECT_FALSE(kind.read(c.file, mark, error));
      EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
  }
  // The mark comes last: a document whose additions follow it is refused.
  const std::vector<BYTE> early = Body([](IKyrStream* s) {
    // The mark written here is a valid one, with series 0x0000000100000002 and number 7, and so
    // are the additions after it. Only the order is wrong. A reader that stopped at the mark would
    // lose the model flag without a word, so the whole message is compared.
    Header(s, 0, 0, 0);
    s->beginChunk(10, 0, 0);
    for (int field : {2, 1, 7})
      s->writeInt(field);
    s->endChunk();
    s->beginChunk(6, 0, 0);
    s->writeByte(1);
    for (int field : {0, 0, 0})
      s->writeInt(field);
    s->endChunk();
  });
  EXPECT_EQ(ReadError(FileWithBody("KYHOSTDC", 1, early)), "unexpected data after the last chunk");
}

// doc-save refuses a save whose run-folder database would pass the 64 MiB doc-open reads: a run
// folder whose kyhost.db lies just under it, and a row added in the run that takes it over, is not
// saved (the next run would refuse the database and with it the document); every file stays as
// it was, and the document opens again.
TEST(DocumentFile, ASaveWhoseDatabaseWouldPassWhatDocOpenReadsReplacesNothing) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-db-limit");
  // Removes what an earlier run may have left: a test stopped by an ASSERT does not reach the
  // clean-up at its end, and an old kyhost.db would change the result here.
  std::filesystem::remove_all(dir);
  const std::filesystem::path run = dir / "run";
  std::filesystem::create_directories(run);
  const std::string document = (dir / "a.kyd").string();
  const kytest::KyhostRun made = kytest::RunKyhostIn(run, "db-table A1 1\ndoc-new A\ndoc-save " + document + "\n");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The database as saved, given one text of the length that brings the file to 100 bytes under the
  // limit (the file's growth per character measured, not assumed), under the save's own mark.
  const std::filesystem::path database = run / "kyhost.db";
  const std::string saved = kytest::ReadWholeFile(database);
  std::vector<kyhost::DbNodeImage> nodes;
  kyhost::DbFolderTree tree;
  std::optional<kyhost::SaveMark> mark;
  std::string error;
  // The mark is read with the database so that the enlarged file can be written under the same
  // one. The session that follows must still open the document with this database, so the two have
  // to go on belonging together.
  ASSERT_TRUE(kyhost::ReadDatabaseFile(std::vector<uint8_t>(saved.begin(), saved.end()), nodes, tree, error, &mark))
      << error;
  auto table = std::find_if(nodes.begin(), nodes.end(), [](const kyhost::DbNodeImage& n) { return n.id == 0xA1; });
  ASSERT_NE(table, nodes.end());
  // Replaces the table's rows by one row with a text of the given length and writes the whole
  // database. The same nodes are used for each call, so the sizes differ by the text alone.
  const auto sizeWith = [&](size_t length) {
    table->rows = {{kytyp::DbCell{true, 0, std::u16string(length, u'x')}}};
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(kyhost::WriteDatabaseFile(nodes, tree, bytes, error, mark)) << error;
    return bytes;
  };
  // 64 << 20 is 67108864 bytes. Between the two sizes measured below everything but 1000
  // characters is the same, so the difference divided by 1000 is the growth per character, with
  // the fixed part gone.
  const size_t limit = size_t{64} << 20;
  const size_t small = sizeWith(1000).size();
  const size_t perCharacter = (sizeWith(2000).size() - small) / 1000;
  ASSERT_GE(perCharacter, 1u);
  // The division rounds down, so the file ends at most 100 bytes under the limit and misses that
  // mark by less than one character. That is what the two assertions after it check. The 200
  // characters of the row added later are more than the 100 bytes left, even at one byte each.
  const std::vector<uint8_t> full = sizeWith(1000 + (limit - 100 - small) / perCharacter);
  ASSERT_LE(full.size(), limit);
  ASSERT_GT(full.size(), limit - 100 - perCharacter);
  // The unnamed stream is closed at the end of the statement, so the file is complete on disk
  // before the next kyhost process opens it.
  std::ofstream(database, std::ios::binary)
      .write(reinterpret_cast<const char*>(full.data()), static_cast<std::streamsize>(full.size()));
  const std::string handed = kytest::ReadWholeFile(document);
  const kytest::KyhostRun over = kytest::RunKyhostIn(
      run, "doc-open " + document + "\ndb-row A1 \"" + std::string(200, 'y') + "\"\ndoc-save " + document + "\n");
  EXPECT_EQ(over.exitCode, 2) << over.out << over.err;
  EXPECT_NE(over.err.find("cannot save the document as '" + document +
                          "': doc-open would refuse the run folder's database file '"),
            std::string::npos)
      << over.err;
  EXPECT_NE(over.err.find("more than the 64 MiB it reads); nothing was written"), std::string::npos) << over.err;
  EXPECT_EQ(kytest::ReadWholeFile(document), handed);
  // Compared inside EXPECT_TRUE and not with EXPECT_EQ, which on a mismatch would print both
  // contents, some 64 MiB each.
  EXPECT_TRUE(kytest::ReadWholeFile(database) == std::string(full.begin(), full.end()));
  // A fresh process opens the document with the database beside it, which shows that the refused
  // save left the two fitting together, not merely unchanged in their bytes.
  const kytest::KyhostRun reopened = kytest::RunKyhostIn(run, "doc-open " + document + "\n");
  EXPECT_EQ(reopened.exitCode, 0) << reopened.err;
  std::filesystem::remove_all(dir);
}

// A document handed to the user with its assembly's last id at the limit (2147483647) opened
// without a word; a PDMS import then numbered its sketch and references past the limit, and
// doc-save answered success, replacing the document with one the next run refused ("bad assembly:
// its last id 2147483669 is above 2147483647"). doc-save refuses now what doc-open would refuse,
// before anything is replaced: the document stays as it was handed over and opens again.
TEST(DocumentFile, ASaveThatDocOpenWouldRefuseReplacesNothing) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-id-limit");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The handed-in document: one sketch, numbered with the last id there is.
  DocumentImage handed;
  handed.id = Id(0x11);
  handed.title = u"Handed in";
  kytyp::AssemblySketchImage sketch;
  // The last four bytes are 7F FF FF FF, the number 2147483647. The sketch thus holds the highest
  // id there may be, and lastId below says the same, so the file is valid but leaves no number
  // free.
  sketch.id.id = GUID{0xA55E0000, 0, 0, {0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}};
  sketch.points.push_back({1, {0, 0, 0}, Id(0x71), Id(0x72)});
  handed.assembly.sketches.push_back(sketch);
  handed.assembly.lastId = kytyp::kMaxAssemblyId;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(kyhost::WriteDocumentFile(handed, bytes, error)) << error;
  const std::string document = (dir / "handed.kyd").string();
  std::ofstream(document, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::filesystem::path run = dir / "run";
  std::filesystem::create_directories(run);
  const std::string session = "host kind 1\nhost type 8192\nload Ductora\ndoc-open " + document +
                              "\nassembly on\nplay " KY_SOURCE_DIR "/examples/pipes/catalogue.kys\n"
                              "answer file " KY_SOURCE_DIR "/examples/pipes/line.xml\nrun ImportPDMStubes\ndoc-save " +
                              document + "\n";
  const kytest::KyhostRun imported = kytest::RunKyhostIn(run, session);
  EXPECT_EQ(imported.exitCode, 2) << imported.out << imported.err;
  // Makes sure that the refusal is that of the save. Had the import failed, there would be no ids
  // past the limit and the exit code 2 would mean something else.
  EXPECT_NE(imported.out.find("2 tubes built"), std::string::npos) << "the import itself ran: " << imported.out;
  EXPECT_NE(imported.err.find("cannot save the document as '" + document +
                              "': doc-open would refuse it (bad assembly: its last id "),
            std::string::npos)
      << imported.err;
  EXPECT_NE(imported.err.find("is above 2147483647: the ids handed out after it would come round to ids it holds); "
                              "nothing was written"),
            std::string::npos)
      << imported.err;
  EXPECT_EQ(kytest::ReadWholeFile(document), std::string(bytes.begin(), bytes.end())) << "the document as handed in";
  // The run folder was new and must still have no database file: the check of the document comes
  // before the first file is written, not between the files of one save.
  EXPECT_FALSE(std::filesystem::exists(run / "kyhost.db")) << "nor the run folder's files written";
  const kytest::KyhostRun reopened = kytest::RunKyhostIn(run, "doc-open " + document + "\nassembly print\n");
  EXPECT_EQ(reopened.exitCode, 0) << reopened.err;
  EXPECT_NE(reopened.out.find("{A55E0000-0000-0000-0000-00007FFFFFFF}"), std::string::npos) << reopened.out;
  std::filesystem::remove_all(dir);
}

// The assembly's id counter was one for the whole run: after a handed-in document whose counter
// stood at 0x7FFFFFF0 was opened and closed, a new document's PDMS import was numbered past the
// limit and could never be saved ("its last id 2147483655 is above 2147483647"); and a sketch id
// a script named ({...0001}) was handed out again by the next import, which drew its route into
// that sketch. Each document numbers its own ids now, past every id it holds: the new document is
// saved, and the import's sketch is a new one.
TEST(DocumentFile, EachDocumentNumbersItsOwnIds) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-ids-per-document");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "run");
  DocumentImage handed;
  handed.id = Id(0x11);
  handed.title = u"Handed in";
  kytyp::AssemblySketchImage sketch;
  // 0x7FFFFFF0 is 2147483632, which leaves 15 numbers up to the limit. That is enough to open the
  // document but not for an import that went on from there.
  sketch.id.id = GUID{0xA55E0000, 0, 0, {0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xF0}};
  sketch.points.push_back({1, {0, 0, 0}, Id(0x71), Id(0x72)});
  handed.assembly.sketches.push_back(sketch);
  handed.assembly.lastId = 0x7FFFFFF0;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(kyhost::WriteDocumentFile(handed, bytes, error)) << error;
  const std::string document = (dir / "handed.kyd").string(), made = (dir / "new.kyd").string();
  std::ofstream(document, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The import as both sessions play it. It begins by switching the assembly on, which the second
  // session has already done in order to name its sketch; playing the same text keeps the two
  // imports alike.
  const std::string import = "assembly on\nplay " KY_SOURCE_DIR "/examples/pipes/catalogue.kys\n"
                             "answer file " KY_SOURCE_DIR "/examples/pipes/line.xml\nrun ImportPDMStubes\n";
  const kytest::KyhostRun saved =
      kytest::RunKyhostIn(dir / "run", "host kind 1\nhost type 8192\nload Ductora\ndoc-open " + document +
                                           "\ndoc-close\ndoc-new New\n" + import + "doc-save " + made + "\n");
  EXPECT_EQ(saved.exitCode, 0) << saved.out << saved.err;
  EXPECT_NE(saved.out.find("2 tubes built"), std::string::npos) << saved.out;
  EXPECT_NE(saved.out.find("wrote " + made), std::string::npos) << saved.out << saved.err;
  EXPECT_EQ(kytest::ReadWholeFile(document), std::string(bytes.begin(), bytes.end())) << "the handed-in document";
  const kytest::KyhostRun reopened = kytest::RunKyhostIn(dir / "run", "doc-open " + made + "\nassembly print\n");
  EXPECT_EQ(reopened.exitCode, 0) << reopened.err;
  // Any id numbered from 0x7FFFFF00 on would show these digits in the listing. None may appear, as
  // the new document starts from its own numbers although the handed-in one was open before it in
  // the same process.
  EXPECT_EQ(reopened.out.find("7FFFFF"), std::string::npos) << "numbered from its own ids: " << reopened.out;
  // A sketch id the script names is never handed out again: the import's sketch is another one.
  const std::string named = "{A55E0000-0000-0000-0000-000000000001}";
  // The script takes number 1 for its sketch. The import has to pass over it and gives its own
  // sketch number 2; the listing shows both, the first still without points and the second with
  // the 7 points and 4 segments of the route.
  const kytest::KyhostRun drawn = kytest::RunKyhostIn(
      dir / "run", "host kind 1\nhost type 8192\nload Ductora\ndoc-new New\nassembly on\nassembly sketch " + named +
                       "\n" + import + "assembly print\n");
  EXPECT_EQ(drawn.exitCode, 0) << drawn.out << drawn.err;
  EXPECT_NE(drawn.out.find("sketch " + named + ": shown, 0 points, 0 segments\n"), std::string::npos)
      << "the named sketch keeps nothing of the import: " << drawn.out;
  EXPECT_NE(drawn.out.find("sketch {A55E0000-0000-0000-0000-000000000002}: shown, 7 points, 4 segments\n"),
            std::string::npos)
      << drawn.out;
  std::filesystem::remove_all(dir);
}
