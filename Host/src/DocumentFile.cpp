// The stand-in host's document and settings files (layout in DocumentFile.h).
#include "DocumentFile.h"

#include <KyTypHostParts.h>
#include <KyrStream.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace kyhost {
namespace {

// Turns documents, settings and the host database into file bytes and back, working on byte
// vectors without touching the disk. A write fills a host stream field by field, and Wrap puts the
// 16-byte header before it. A read goes through Unwrap, which checks the header, and then through
// Reader, which names the field that fails. The two sides must handle the same fields in the same
// order, so a change to one needs its twin in the other. Failures travel as exceptions up to
// Guarded, which turns them into a message and false. CurrentDatabase, InstallDatabase and their
// folder counterparts carry the database between the host and these images.
constexpr char kDocumentMagic[8] = {'K', 'Y', 'H', 'O', 'S', 'T', 'D', 'C'};
constexpr char kSettingsMagic[8] = {'K', 'Y', 'H', 'O', 'S', 'T', 'S', 'T'};
constexpr char kDatabaseMagic[8] = {'K', 'Y', 'H', 'O', 'S', 'T', 'D', 'B'};
// Eight bytes of magic, four of version at offset 8 and four of body length at offset 12 make 8 +
// 4 + 4 = 16.
constexpr size_t kHeaderSize = 16;

// These numbers are stored in files, so an existing one must keep its value and a new chunk needs
// an unused one. One numbering serves the three kinds of file: 5 belongs to settings, 7, 8, 9 and
// 12 to databases, and 10 to all three. The values say nothing about the order in a file: the
// assembly (11) comes before the save mark (10). 0 and 0xFFFF cannot be used, because NextChunk
// answers them for the end and for broken data.
enum Chunk : WORD {
  kHeaderChunk = 1,
  kEntityChunk = 2,
  kNamedDataChunk = 3,
  kParamChunk = 4,
  kSectionChunk = 5,
  kAdditionsChunk = 6,
  kDbNodeChunk = 7,
  kDbFoldersChunk = 8,
  kDbItemsChunk = 9,
  kSaveChunk = 10,
  kAssemblyChunk = 11,
  kDbBrowserChunk = 12
};
// What Reader::NextChunk answers when the data that follows is no chunk.
constexpr WORD kNoChunk = 0xFFFF;
// Minor 1 of the additions adds the formats and the named parameters at its end.
constexpr WORD kAdditionsMinor = 1;
// Minor 1 of a section adds the value kind 2, a list of texts (its count, then the texts).
constexpr WORD kSectionListMinor = 1;

// A failed read or write, with the message for the caller.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Gives 16 upper-case digits padded with zeros, so 0x1A becomes 000000000000001A. Sixteen digits
// and the closing zero fit the 24 characters.
std::string IdHex(ULONGLONG id) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(id));
  return text;
}

// Eight padded digits after 0x make ten characters, which with the closing zero fit the 16. The
// codes in this file's error messages take this form.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// One host stream, released at the end.
class Stream {
public:
  // A stream that cannot be made throws here, so an existing Stream holds a valid pointer. The
  // destructor and operator-> rely on that and test nothing; the destructor does not run for an
  // object whose constructor threw.
  Stream() {
    if (FAILED(kyrCreateStream(&m_stream, 0)) || !m_stream)
      throw FileError("no memory for a stream");
  }
  ~Stream() { m_stream->Release(); }
  // A copy would hold the same pointer without a reference of its own, and the stream would be
  // released twice.
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  IKyrStream* operator->() const { return m_stream; }
  IKyrStream* get() const { return m_stream; }

private:
  IKyrStream* m_stream = nullptr;
};

// The writers pass their stream calls through here, so the first failure ends the whole write. The
// words in what complete the sentence: a failure 0x8007000E on "the title" gives "cannot write the
// title (0x8007000E)".
void Check(HRESULT hr, const char* what) {
  if (FAILED(hr))
    throw FileError(std::string("cannot write ") + what + " (" + Hex(hr) + ")");
}

// Runs a read or a write of a file; a failure goes to error as its message and answers false.
template <class Step> bool Guarded(std::string& error, Step step) {
  // Three kinds of exception become a message: FileError, an HRESULT thrown by value, and
  // bad_alloc. Anything else passes on to the caller. A step must therefore report a bad file by
  // throwing FileError, and should touch the caller's objects only once its work is complete.
  try {
    step();
    // On success error keeps whatever text it had, so callers go by the answer and not by an empty
    // message.
    return true;
  } catch (const FileError& e) {
    error = e.what();
  } catch (HRESULT hr) {
    error = "out of memory (" + Hex(hr) + ")";
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  // Reached only after one of the handlers above has set the message.
  return false;
}

// Reads fields of the body, naming the field in the error of a failed read.
class Reader {
public:
  // The stream is borrowed, not owned, and must outlive the reader; the callers declare the Stream
  // before the Reader for that. bodySize is the file's size without its header, and the scratch
  // buffer is allocated once at that size.
  Reader(IKyrStream* stream, size_t bodySize) : m_stream(stream), m_scratch(bodySize) {}

  // Does not return: it throws in every case, so the methods below can use the value they read
  // right after the test. Two codes get words of their own and the rest count as corrupt. For a
  // field "object 3 id" past the end of the data the message is "bad object 3 id: cut short" and
  // then the code.
  void Fail(const std::string& what, HRESULT hr) const {
    std::string reason = "corrupt";
    if (hr == KYRSTM_E_END)
      reason = "cut short";
    else if (hr == KYRSTM_E_TYPE)
      reason = "a field of another kind";
    throw FileError("bad " + what + ": " + reason + " (" + Hex(hr) + ")");
  }
  // The chunk's minor number.
  WORD OpenChunk(WORD expected, const std::string& what) {
    // Only the major number must match. The minor one goes to the caller, who tests it with >=, so
    // a chunk with a higher minor than this host writes is not refused here.
    WORD major = 0, minor = 0;
    const HRESULT hr = m_stream->readChunk(&major, &minor, nullptr);
    if (FAILED(hr))
      Fail(what, hr);
    if (major != expected)
      throw FileError("bad " + what + ": chunk " + std::to_string(major) + " where chunk " + std::to_string(expected) +
                      " belongs");
    return minor;
  }
  // Opens the chunk that follows: its major number (minor receives the minor one), 0 at the end of
  // the body, kNoChunk when what follows is no chunk.
  WORD NextChunk(WORD& minor) {
    // The end is tested before readChunk, whose failure there would look like broken data.
    if (m_stream->isEnd())
      return 0;
    WORD major = 0;
    // A stored major number of 0 or 0xFFFF is folded into kNoChunk. Otherwise a chunk numbered 0
    // would read as the end of the body, and whatever follows it would be passed over without an
    // error.
    if (FAILED(m_stream->readChunk(&major, &minor, nullptr)) || major == 0 || major == kNoChunk)
      return kNoChunk;
    // The chunk is now open. The caller must read its fields and call CloseChunk before asking for
    // the next one.
    return major;
  }
  // Pairs with each successful OpenChunk, and with each NextChunk that answered a real chunk.
  void CloseChunk(const std::string& what) {
    const HRESULT hr = m_stream->endReadChunk();
    if (FAILED(hr))
      Fail(what, hr);
  }
  // The stream's integers are signed and 32 bits wide. DWORD fields are cast on both sides:
  // 0xFFFFFFFF is written as -1, read as -1 and cast back to 0xFFFFFFFF. A 64-bit value takes two
  // of these, low half first.
  int Int(const std::string& what) {
    LONG value = 0;
    const HRESULT hr = m_stream->readInt(&value);
    if (FAILED(hr))
      Fail(what, hr);
    return value;
  }
  int Count(const std::string& what) {
    const int count = Int(what);
    // A negative count would make the loops that use it run zero times, and the reader would go on
    // out of step with the data. There is no upper limit here: callers add items one by one as
    // they are read, so a count of 2000000000 in a short file stops at the first item that is not
    // there.
    if (count < 0)
      throw FileError("bad " + what + ": negative count " + std::to_string(count));
    return count;
  }
  double Double(const std::string& what) {
    double value = 0;
    const HRESULT hr = m_stream->readDouble(&value);
    if (FAILED(hr))
      Fail(what, hr);
    return value;
  }
  // Takes any value from 0 to 255; the callers test the range of flags and kinds.
  BYTE Byte(const std::string& what) {
    BYTE value = 0;
    const HRESULT hr = m_stream->readByte(&value);
    if (FAILED(hr))
      Fail(what, hr);
    return value;
  }
  std::u16string Text(const std::string& what) {
    KyrStringW text;
    const HRESULT hr = m_stream->readKyrString(&text);
    if (FAILED(hr))
      Fail(what, hr);
    // The copy runs to the first zero character. The writers hand over c_str(), which ends there
    // too, so a text with a zero inside would keep only the part before it.
    return std::u16string(static_cast<const WCHAR*>(text));
  }
  // A block is never longer than the body it lies in, so one scratch buffer of the
  // body's size takes any of them.
  std::vector<BYTE> Bytes(const std::string& what) {
    int length = 0;
    // The buffer's size is passed as the limit. With a body of 500 bytes the buffer has 500, and a
    // block inside that body is shorter still, since its own fields take room as well.
    const HRESULT hr = m_stream->readBytes(m_scratch.data(), static_cast<int>(m_scratch.size()), &length);
    if (FAILED(hr))
      Fail(what, hr);
    // Tested before begin() + length is formed, because an iterator outside the buffer is
    // undefined behaviour even when nothing is read through it.
    if (length < 0 || static_cast<size_t>(length) > m_scratch.size())
      throw FileError("bad " + what + ": a block longer than the file");
    // The caller gets a copy, so the next call can use the buffer again. A length of 0 gives an
    // empty vector.
    return std::vector<BYTE>(m_scratch.begin(), m_scratch.begin() + length);
  }
  kyrWorkID WorkId(const std::string& what) {
    kyrWorkID id;
    const HRESULT hr = m_stream->readWorkId(&id);
    if (FAILED(hr))
      Fail(what, hr);
    return id;
  }
  GUID Guid(const std::string& what) {
    GUID id{};
    const HRESULT hr = m_stream->readGuid(&id);
    if (FAILED(hr))
      Fail(what, hr);
    return id;
  }
  KYRVariant Variant(const std::string& what) {
    KYRVariant value;
    const HRESULT hr = m_stream->readVariant(&value);
    if (FAILED(hr))
      Fail(what, hr);
    return value;
  }
  bool AtEnd() { return m_stream->isEnd(); }

private:
  IKyrStream* m_stream;
  std::vector<BYTE> m_scratch;
};

// The body of a file after its header checks.
std::vector<uint8_t> Wrap(const char (&magic)[8], IKyrStream* body) {
  // Builds the whole file from a finished body; Unwrap undoes it. The length field has 32 bits. A
  // body of 300 bytes makes a file of 316, with 2C 01 00 00 at offsets 12 to 15.
  std::vector<BYTE> bytes;
  Check(kytyp::StreamGetBytes(body, bytes), "the body");
  std::vector<uint8_t> file(kHeaderSize + bytes.size());
  std::memcpy(file.data(), magic, 8);
  const uint32_t fields[2] = {kFileVersion, static_cast<uint32_t>(bytes.size())};
  // Field f starts at 8 + 4 * f and its lowest byte comes first. Shifting instead of copying
  // memory keeps the layout independent of the machine's byte order. For the length 300, f = 1 and
  // k = 1 put 300 >> 8 = 1 at offset 13.
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 4; ++k)
      file[8 + 4 * f + k] = static_cast<uint8_t>(fields[f] >> (8 * k));
  // An empty vector's data() may be null, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!bytes.empty())
    std::memcpy(file.data() + kHeaderSize, bytes.data(), bytes.size());
  return file;
}

// Needs four bytes from at on; Unwrap makes sure of it by testing the size first. Each byte is
// widened to uint32_t before its shift, since a byte of 0x80 or more shifted by 24 as an int would
// run into the sign bit.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Checks the header and loads the body into stream.
void Unwrap(const std::vector<uint8_t>& bytes, const char (&magic)[8], const char* kind, IKyrStream* body) {
  // The order of the checks matters. The size comes first because the rest read offsets 0 to 15,
  // and the magic comes before the version so that a settings file opened as a document is called
  // "not a document file" and not a wrong version.
  if (bytes.size() < kHeaderSize)
    throw FileError(std::string("not a ") + kind + " file: " + std::to_string(bytes.size()) +
                    " bytes, shorter than the 16-byte header");
  if (std::memcmp(bytes.data(), magic, 8) != 0)
    throw FileError(std::string("not a ") + kind + " file: wrong magic");
  const uint32_t version = U32(bytes, 8);
  // Only an exact match is read. Additions that should leave existing files readable go into minor
  // numbers or chunks of their own, not into this number.
  if (version != kFileVersion)
    throw FileError(std::string("unsupported ") + kind + " file version " + std::to_string(version) +
                    " (this host reads version " + std::to_string(kFileVersion) + ")");
  const uint32_t length = U32(bytes, 12);
  // Must be equal, so a file cut short and a file with bytes added are both refused. A header that
  // says 300 in a file of 310 bytes fails, as only 310 - 16 = 294 bytes of body are there.
  if (length != bytes.size() - kHeaderSize)
    throw FileError("wrong size: the header says " + std::to_string(length) + " bytes of body, the file has " +
                    std::to_string(bytes.size() - kHeaderSize));
  if (FAILED(kytyp::StreamSetBytes(body, bytes.data() + kHeaderSize, length)))
    throw FileError("no memory for the body");
}

// ---- The save mark, at the end of every file's body ----

void WriteSaveMark(IKyrStream* s, const std::optional<SaveMark>& mark) {
  // Without a mark nothing is written: the body ends with its last chunk, and a read of the file
  // answers no mark.
  if (!mark)
    return;
  Check(s->beginChunk(kSaveChunk, 0, 0), "the save mark");
  // The 64-bit series is split for the stream's 32-bit integers, low half first:
  // 0x0000000500000007 is written as 7, then 5.
  Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(mark->series))), "the save series");
  Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(mark->series >> 32))), "the save series");
  Check(s->writeInt(static_cast<LONG>(mark->number)), "the save number");
  Check(s->endChunk(), "the save mark");
}

// The mark's fields, its chunk open.
SaveMark ReadSaveMark(Reader& r) {
  SaveMark mark;
  // The halves are read in separate statements because C++ does not fix which operand of | is
  // evaluated first, and the low half comes first in the file. The same holds for every split id
  // in this file.
  const uint32_t low = static_cast<uint32_t>(r.Int("save series"));
  const uint32_t high = static_cast<uint32_t>(r.Int("save series"));
  // Both halves are unsigned before they are joined. A low half of 0x80000000 comes from Int as a
  // negative number, and widening that directly would fill the upper 32 bits with ones.
  mark.series = static_cast<uint64_t>(high) << 32 | low;
  mark.number = static_cast<uint32_t>(r.Int("save number"));
  r.CloseChunk("save mark");
  // The writer does not test for this, so callers must hand over marks with a series and a number
  // other than 0, or the file they get cannot be read back.
  if (mark.series == 0 || mark.number == 0)
    throw FileError("bad save mark: series " + IdHex(mark.series) + ", number " + std::to_string(mark.number) +
                    " (neither may be 0)");
  return mark;
}

// ---- Documents ----

// Minor 1 adds the part fields to a host object, minor 2 a plug-in entity's parameter set,
// layer and drawing scale, minor 3 a part's listing data (catalogue name, database id, parameter
// set, listing flag words, properties), minor 4 a part's type identifier.
constexpr WORD kEntityMinor = 4;

// One stored parameter, as objects and database parameter sets keep it.
void WriteParam(IKyrStream* s, const kytyp::ParamImage& p) {
  // Every field is written whatever the parameter's type, so the record has one fixed shape and
  // ReadParam needs no cases. The record lies inside object chunks and inside the database's item
  // and browser chunks. A field added here changes all three layouts, each with its own minor
  // number.
  Check(s->writeText(p.name.c_str()), "a parameter name");
  Check(s->writeInt(p.type), "a parameter type");
  for (double v : p.point)
    Check(s->writeDouble(v), "a parameter point");
  for (double v : p.vector)
    Check(s->writeDouble(v), "a parameter vector");
  Check(s->writeDouble(p.number), "a parameter number");
  Check(s->writeText(p.text.c_str()), "a parameter text");
  Check(s->writeInt(p.extra), "a parameter integer");
}

// The fields are in the order in which the minor numbers added them: up to the matrix for minor 1,
// from the part name to the properties for minor 3, and the part type for minor 4. A new field
// belongs at the end, together with a higher kEntityMinor and a matching test in ReadPart.
void WritePart(IKyrStream* s, const std::optional<kytyp::PartImage>& part) {
  Check(s->writeByte(part ? 1 : 0), "a part flag");
  if (!part)
    return;
  for (const double* field : {part->origin, part->direction, part->normal})
    for (int i = 0; i < 3; ++i)
      Check(s->writeDouble(field[i]), "a part placement");
  Check(s->writeInt(static_cast<LONG>(part->endMarker)), "a part end marker");
  Check(s->writeText(part->viewName.c_str()), "a part view name");
  Check(s->writeInt(static_cast<LONG>(part->flags)), "a part flag word");
  Check(s->writeDouble(part->scale), "a part scale");
  for (double v : part->matrix)
    Check(s->writeDouble(v), "a part matrix");
  Check(s->writeText(part->partName.c_str()), "a part name");
  Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(part->dbId))), "a part database id");
  Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(part->dbId >> 32))), "a part database id");
  Check(s->writeInt(part->setIndex), "a part parameter set");
  for (DWORD word : part->flagWords)
    Check(s->writeInt(static_cast<LONG>(word)), "a part listing flag word");
  // The properties keep the image's order. Unlike a sheet's, their names need be neither sorted
  // nor unique, as ReadPart accepts them in any order.
  Check(s->writeInt(static_cast<LONG>(part->properties.size())), "a part property count");
  for (const auto& [name, value] : part->properties) {
    Check(s->writeText(name.c_str()), "a part property name");
    Check(s->writeVariant(value), "a part property value");
  }
  Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(part->partType))), "a part type");
  Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(part->partType >> 32))), "a part type");
}

// An object is always written with the newest minor number, even if it has none of the newer data.
// The kind byte tells ReadEntity which of four layouts follows the common id, class and state.
void WriteEntity(IKyrStream* s, const kytyp::EntityImage& entity) {
  Check(s->beginChunk(kEntityChunk, kEntityMinor, 0), "an object");
  Check(s->writeWorkId(entity.id), "an object id");
  Check(s->writeGuid(entity.classId), "a class id");
  Check(s->writeInt(static_cast<LONG>(entity.state)), "an object state");
  Check(s->writeByte(static_cast<BYTE>(entity.kind)), "an object kind");
  if (entity.kind == kytyp::EntityImage::HostObject) {
    Check(s->writeInt(static_cast<LONG>(entity.params.size())), "a parameter count");
    for (const kytyp::ParamImage& p : entity.params)
      WriteParam(s, p);
    // Connections are stored as bare ids. Neither this nor the reading side looks for the
    // connected object in the document.
    Check(s->writeInt(static_cast<LONG>(entity.connections.size())), "a connection count");
    for (const kyrWorkID& id : entity.connections)
      Check(s->writeWorkId(id), "a connection");
    Check(s->writeBytes(entity.extData.data(), static_cast<int>(entity.extData.size())), "extended data");
    WritePart(s, entity.part);
  } else if (entity.kind == kytyp::EntityImage::Table) {
    Check(s->writeBytes(entity.stream.data(), static_cast<int>(entity.stream.size())), "a table's state");
  } else if (entity.kind == kytyp::EntityImage::Analysis) {
    Check(s->writeBytes(entity.stream.data(), static_cast<int>(entity.stream.size())), "an analysis's parameters");
    for (double v : entity.analysisPoint)
      Check(s->writeDouble(v), "an analysis's point");
  } else {
    // The layout of a plug-in entity, which is also what a kind without a branch above would get.
    // ReadEntity refuses kinds it does not know, so a new kind needs a branch in both.
    Check(s->writeBytes(entity.stream.data(), static_cast<int>(entity.stream.size())), "an object's data");
    Check(s->writeInt(static_cast<LONG>(entity.entityParams.size())), "an entity parameter count");
    for (const auto& [id, value] : entity.entityParams) {
      Check(s->writeInt(id), "an entity parameter id");
      Check(s->writeVariant(value), "an entity parameter value");
    }
    Check(s->writeText(entity.layer.c_str()), "an entity layer");
    Check(s->writeDouble(entity.drawingScale), "an entity drawing scale");
  }
  Check(s->endChunk(), "an object");
}

} // namespace

namespace {

// Declared ahead because DocumentBytes calls it from inside the additions chunk and the definition
// comes after that.
void WriteFormatsAndNamedParams(IKyrStream* s, const kytyp::DocumentImage& document);

// The parameter is a reference to an array of exactly three, so the compiler refuses any other
// length and no count needs to be stored. ReadPoint takes the same type.
void WritePoint(IKyrStream* s, const double (&point)[3], const char* what) {
  for (double v : point)
    Check(s->writeDouble(v), what);
}

// Seven lists follow the last id, each with its count before it, in the order ReadAssembly takes
// them. The rules are tested only on reading: sketches, sub-assemblies, names and suppressed parts
// may not repeat an id within their list, and the points of a sketch must have rising ids.
void WriteAssembly(IKyrStream* s, const kytyp::AssemblyImage& assembly) {
  Check(s->beginChunk(kAssemblyChunk, 0, 0), "the assembly");
  Check(s->writeInt(static_cast<LONG>(assembly.lastId)), "the assembly's last id");
  Check(s->writeInt(static_cast<LONG>(assembly.sketches.size())), "the sketch count");
  for (const kytyp::AssemblySketchImage& sketch : assembly.sketches) {
    Check(s->writeWorkId(sketch.id), "a sketch id");
    Check(s->writeByte(sketch.shown ? 1 : 0), "a sketch's shown flag");
    Check(s->writeByte(sketch.suppressed ? 1 : 0), "a sketch's suppressed flag");
    Check(s->writeInt(static_cast<LONG>(sketch.points.size())), "a sketch's point count");
    for (const kytyp::AssemblySketchPoint& point : sketch.points) {
      Check(s->writeInt(point.id), "a sketch point id");
      WritePoint(s, point.position, "a sketch point");
      Check(s->writeWorkId(point.refA), "a sketch point reference");
      Check(s->writeWorkId(point.refB), "a sketch point reference");
    }
    Check(s->writeInt(static_cast<LONG>(sketch.segments.size())), "a sketch's segment count");
    for (const kytyp::AssemblySketchSegment& segment : sketch.segments) {
      Check(s->writeInt(segment.id), "a sketch segment id");
      Check(s->writeInt(segment.start), "a sketch segment start");
      Check(s->writeInt(segment.end), "a sketch segment end");
    }
  }
  Check(s->writeInt(static_cast<LONG>(assembly.constraints.size())), "the constraint count");
  for (const kytyp::AssemblyConstraintImage& constraint : assembly.constraints) {
    Check(s->writeWorkId(constraint.id), "a constraint id");
    Check(s->writeWorkId(constraint.part), "a constraint's part");
    Check(s->writeInt(constraint.segment), "a constraint's segment");
  }
  Check(s->writeInt(static_cast<LONG>(assembly.cuts.size())), "the cut count");
  for (const kytyp::AssemblyCutImage& cut : assembly.cuts) {
    Check(s->writeWorkId(cut.id), "a cut id");
    Check(s->writeWorkId(cut.tube), "a cut's tube");
    WritePoint(s, cut.point, "a cut's point");
    WritePoint(s, cut.normal, "a cut's normal");
  }
  Check(s->writeInt(static_cast<LONG>(assembly.fixes.size())), "the fix count");
  for (const kytyp::AssemblyFixImage& fix : assembly.fixes) {
    // No count is stored for these ids. The reader fills as many as a fresh AssemblyFixImage
    // holds, so that number is part of the layout.
    for (const kyrWorkID& id : fix.ids)
      Check(s->writeWorkId(id), "a fix id");
    Check(s->writeWorkId(fix.first), "a fix's first part");
    Check(s->writeWorkId(fix.second), "a fix's second part");
  }
  Check(s->writeInt(static_cast<LONG>(assembly.subAssemblies.size())), "the sub-assembly count");
  for (const kytyp::AssemblySubAssemblyImage& sub : assembly.subAssemblies) {
    Check(s->writeWorkId(sub.id), "a sub-assembly id");
    Check(s->writeInt(static_cast<LONG>(sub.parts.size())), "a sub-assembly's part count");
    for (const auto& [part, inside] : sub.parts) {
      Check(s->writeWorkId(part), "a sub-assembly part");
      Check(s->writeWorkId(inside), "a sub-assembly part");
    }
    Check(s->writeWorkId(sub.firstPart), "a sub-assembly's first part");
    Check(s->writeText(sub.file.c_str()), "a sub-assembly's file");
  }
  Check(s->writeInt(static_cast<LONG>(assembly.names.size())), "the component name count");
  for (const auto& [id, name] : assembly.names) {
    Check(s->writeWorkId(id), "a named component");
    Check(s->writeText(name.c_str()), "a component name");
  }
  Check(s->writeInt(static_cast<LONG>(assembly.suppressed.size())), "the suppressed part count");
  // Each entry carries its own flag, so a part can be in this list and still be marked as not
  // suppressed.
  for (const auto& [id, suppressed] : assembly.suppressed) {
    Check(s->writeWorkId(id), "a suppressed part");
    Check(s->writeByte(suppressed ? 1 : 0), "a part's suppressed flag");
  }
  Check(s->endChunk(), "the assembly");
}

// The header carries the counts of objects, named data and parameters, each of which then gets a
// chunk of its own. The optional chunks after them are not counted; the reader recognises them by
// their numbers, so their order here (additions, assembly, save mark) must stay the one
// DocumentFrom expects.
std::vector<uint8_t> DocumentBytes(const kytyp::DocumentImage& document, const std::optional<SaveMark>& mark) {
  Stream s;
  Check(s->beginChunk(kHeaderChunk, 0, 0), "the header");
  Check(s->writeText(document.title.c_str()), "the title");
  Check(s->writeWorkId(document.id), "the document id");
  Check(s->writeInt(static_cast<LONG>(document.entities.size())), "the object count");
  Check(s->writeInt(static_cast<LONG>(document.namedData.size())), "the named data count");
  Check(s->writeInt(static_cast<LONG>(document.params.size())), "the parameter count");
  Check(s->endChunk(), "the header");
  for (const kytyp::EntityImage& entity : document.entities)
    WriteEntity(s.get(), entity);
  // The entries are written as the image has them. DocumentFrom asks for names that are not empty
  // and strictly rise, so the image must already be sorted by name.
  for (const auto& [name, data] : document.namedData) {
    Check(s->beginChunk(kNamedDataChunk, 0, 0), "named data");
    Check(s->writeText(name.c_str()), "a named data name");
    Check(s->writeBytes(data.data(), static_cast<int>(data.size())), "named data");
    Check(s->endChunk(), "named data");
  }
  for (const auto& [id, value] : document.params) {
    Check(s->beginChunk(kParamChunk, 0, 0), "a parameter");
    Check(s->writeInt(id), "a parameter id");
    Check(s->writeVariant(value), "a parameter value");
    Check(s->endChunk(), "a parameter");
  }
  // Files of documents without these read as they did before the chunk existed.
  if (document.isModel || document.modelType != 0 || !document.related.empty() || !document.sheets.empty() ||
      !document.formats.empty() || !document.namedParams.empty()) {
    // Documents without formats or named parameters keep the layout of minor 0.
    const bool minor1 = !document.formats.empty() || !document.namedParams.empty();
    // A model with one sheet and no formats gets minor 0. The same model with one format gets
    // minor 1 and the longer layout.
    Check(s->beginChunk(kAdditionsChunk, minor1 ? kAdditionsMinor : 0, 0), "the document kind");
    Check(s->writeByte(document.isModel ? 1 : 0), "the model flag");
    Check(s->writeInt(document.modelType), "the model type");
    Check(s->writeInt(static_cast<LONG>(document.related.size())), "the related document count");
    for (const auto& [id, kind] : document.related) {
      Check(s->writeWorkId(id), "a related document");
      Check(s->writeInt(kind), "a relation kind");
    }
    Check(s->writeInt(static_cast<LONG>(document.sheets.size())), "the sheet count");
    // At most one sheet may be active, and a sheet's property names must rise; a file that breaks
    // either rule is refused by ReadAdditions.
    for (const kytyp::SheetInfo& sheet : document.sheets) {
      Check(s->writeText(sheet.name.c_str()), "a sheet name");
      Check(s->writeByte(sheet.active ? 1 : 0), "a sheet's active flag");
      Check(s->writeInt(static_cast<LONG>(sheet.properties.size())), "a sheet's property count");
      for (const auto& [name, value] : sheet.properties) {
        Check(s->writeText(name.c_str()), "a sheet property name");
        Check(s->writeVariant(value), "a sheet property value");
      }
    }
    // Written before the chunk is closed: these lists are the tail of the additions, not a chunk
    // of their own.
    if (minor1)
      WriteFormatsAndNamedParams(s.get(), document);
    Check(s->endChunk(), "the document kind");
  }
  // Documents without a 3D assembly of their own read as they did before the chunk existed.
  if (document.assembly != kytyp::AssemblyImage())
    WriteAssembly(s.get(), document.assembly);
  // Must stay the last chunk, because the readers refuse any data after the mark.
  WriteSaveMark(s.get(), mark);
  return Wrap(kDocumentMagic, s.get());
}

// Needs the additions chunk to be open and leaves it open. Both counts are written even when one
// list is empty: two formats and no named parameters give a 2, the formats, then a 0. Format ids
// must differ in their GUID, and parameter names must be present and rising, for ReadAdditions to
// accept them.
void WriteFormatsAndNamedParams(IKyrStream* s, const kytyp::DocumentImage& document) {
  Check(s->writeInt(static_cast<LONG>(document.formats.size())), "the format count");
  for (const kytyp::FormatInfo& format : document.formats) {
    Check(s->writeWorkId(format.id), "a format id");
    Check(s->writeText(format.name.c_str()), "a format name");
    Check(s->writeInt(static_cast<LONG>(format.fields.size())), "a format's field count");
    for (const std::u16string& field : format.fields)
      Check(s->writeText(field.c_str()), "a format field");
    Check(s->writeInt(static_cast<LONG>(format.properties.size())), "a format's property count");
    for (const kytyp::FormatInfo::Property& property : format.properties) {
      Check(s->writeText(property.name.c_str()), "a format property name");
      Check(s->writeVariant(property.value), "a format property value");
      Check(s->writeText(property.caption.c_str()), "a format property caption");
    }
    Check(s->writeInt(format.standard), "a format's standard");
  }
  Check(s->writeInt(static_cast<LONG>(document.namedParams.size())), "the named parameter count");
  for (const auto& [name, value] : document.namedParams) {
    Check(s->writeText(name.c_str()), "a named parameter name");
    Check(s->writeVariant(value), "a named parameter value");
  }
}

} // namespace

bool WriteDocumentFile(const kytyp::DocumentImage& document, std::vector<uint8_t>& file, std::string& error,
                       const std::optional<SaveMark>& mark) {
  // The file is assigned only once all its bytes exist, so a failed write leaves the caller's
  // vector as it was.
  return Guarded(error, [&] { file = DocumentBytes(document, mark); });
}

namespace {

// The chunk's minor number decides how far to read. In a minor 2 object the part ends with its
// matrix, and the later fields keep the defaults of a new PartImage. A missing part is answered as
// nullopt, not as an empty part.
std::optional<kytyp::PartImage> ReadPart(Reader& r, const std::string& what, WORD minor) {
  const BYTE flag = r.Byte(what + " part flag");
  // A flag other than 0 or 1 shows that the reader is out of step with the data, so it stops here
  // instead of reading the placement from the wrong bytes.
  if (flag > 1)
    throw FileError("bad " + what + " part flag: " + std::to_string(flag));
  if (!flag)
    return std::nullopt;
  kytyp::PartImage part;
  for (double* field : {part.origin, part.direction, part.normal})
    for (int i = 0; i < 3; ++i)
      field[i] = r.Double(what + " part placement");
  part.endMarker = static_cast<DWORD>(r.Int(what + " part end marker"));
  part.viewName = r.Text(what + " part view name");
  part.flags = static_cast<DWORD>(r.Int(what + " part flag word"));
  part.scale = r.Double(what + " part scale");
  for (double& v : part.matrix)
    v = r.Double(what + " part matrix");
  if (minor >= 3) {
    part.partName = r.Text(what + " part name");
    const uint32_t low = static_cast<uint32_t>(r.Int(what + " part database id"));
    const uint32_t high = static_cast<uint32_t>(r.Int(what + " part database id"));
    part.dbId = static_cast<ULONGLONG>(high) << 32 | low;
    part.setIndex = r.Int(what + " part parameter set");
    for (DWORD& word : part.flagWords)
      word = static_cast<DWORD>(r.Int(what + " part listing flag word"));
    const int properties = r.Count(what + " part property count");
    for (int i = 0; i < properties; ++i) {
      const std::string field = what + " part property " + std::to_string(i + 1);
      // Name and value are read into locals first. As two arguments of one call they could be
      // evaluated in either order, and the value might then be read from the name's place.
      std::u16string name = r.Text(field + " name");
      KYRVariant value = r.Variant(field + " value");
      part.properties.emplace_back(std::move(name), std::move(value));
    }
  }
  if (minor >= 4) {
    const uint32_t low = static_cast<uint32_t>(r.Int(what + " part type"));
    const uint32_t high = static_cast<uint32_t>(r.Int(what + " part type"));
    part.partType = static_cast<ULONGLONG>(high) << 32 | low;
  }
  return part;
}

// One stored parameter; field names it in a corrupt-file message.
kytyp::ParamImage ReadParam(Reader& r, const std::string& field) {
  // Mirrors WriteParam field by field. The type number is taken as it is, with no check that it is
  // a known one.
  kytyp::ParamImage p;
  p.name = r.Text(field + " name");
  p.type = r.Int(field + " type");
  for (double& v : p.point)
    v = r.Double(field + " point");
  for (double& v : p.vector)
    v = r.Double(field + " vector");
  p.number = r.Double(field + " number");
  p.text = r.Text(field + " text");
  p.extra = r.Int(field + " integer");
  return p;
}

// The index counts from 0 and the messages from 1, so index 0 is reported as "object 1". Every
// field's message begins with that text.
kytyp::EntityImage ReadEntity(Reader& r, int index) {
  const std::string what = "object " + std::to_string(index + 1);
  const WORD minor = r.OpenChunk(kEntityChunk, what);
  kytyp::EntityImage entity;
  entity.id = r.WorkId(what + " id");
  entity.classId = r.Guid(what + " class");
  entity.state = static_cast<DWORD>(r.Int(what + " state"));
  const BYTE kind = r.Byte(what + " kind");
  // The stored byte is compared with each known kind before entity.kind is set, so a byte that
  // matches none ends in the error below and never becomes a kind.
  if (kind == kytyp::EntityImage::HostObject) {
    entity.kind = kytyp::EntityImage::HostObject;
    const int params = r.Count(what + " parameter count");
    for (int i = 0; i < params; ++i)
      entity.params.push_back(ReadParam(r, what + " parameter " + std::to_string(i + 1)));
    const int connections = r.Count(what + " connection count");
    for (int i = 0; i < connections; ++i)
      entity.connections.push_back(r.WorkId(what + " connection " + std::to_string(i + 1)));
    entity.extData = r.Bytes(what + " extended data");
    // Minor 0 objects end with the extended data; asking them for a part would read beyond what
    // was written.
    if (minor >= 1)
      entity.part = ReadPart(r, what, minor);
  } else if (kind == kytyp::EntityImage::PluginEntity) {
    entity.kind = kytyp::EntityImage::PluginEntity;
    entity.stream = r.Bytes(what + " data");
    // In a minor 0 or 1 chunk the entity ends with its data block, and the parameter list stays
    // empty.
    if (minor >= 2) {
      const int params = r.Count(what + " parameter count");
      for (int i = 0; i < params; ++i) {
        const std::string field = what + " parameter " + std::to_string(i + 1);
        const int id = r.Int(field + " id");
        entity.entityParams.emplace_back(id, r.Variant(field + " value"));
      }
      entity.layer = r.Text(what + " layer");
      entity.drawingScale = r.Double(what + " drawing scale");
    }
  } else if (kind == kytyp::EntityImage::Table) {
    entity.kind = kytyp::EntityImage::Table;
    // The table's bytes are kept as one block and not interpreted here.
    entity.stream = r.Bytes(what + " table state");
  } else if (kind == kytyp::EntityImage::Analysis) {
    entity.kind = kytyp::EntityImage::Analysis;
    entity.stream = r.Bytes(what + " parameters");
    for (double& v : entity.analysisPoint)
      v = r.Double(what + " point");
  } else {
    throw FileError("bad " + what + ": unknown kind " + std::to_string(kind));
  }
  r.CloseChunk(what);
  return entity;
}

// The model flag and type, related documents and sheets (files before them end earlier), the
// chunk open.
void ReadAdditions(Reader& r, kytyp::DocumentImage& result, WORD minor) {
  // The minor number comes from the NextChunk call that opened the chunk. With minor 0 the data
  // ends after the sheets, and formats and named parameters stay empty.
  const BYTE isModel = r.Byte("model flag");
  if (isModel > 1)
    throw FileError("bad model flag: " + std::to_string(isModel));
  result.isModel = isModel == 1;
  result.modelType = r.Int("model type");
  const int related = r.Count("related document count");
  for (int i = 0; i < related; ++i) {
    const std::string what = "related document " + std::to_string(i + 1);
    const kyrWorkID id = r.WorkId(what);
    result.related.emplace_back(id, r.Int(what + " kind"));
  }
  const int sheets = r.Count("sheet count");
  bool active = false;
  for (int i = 0; i < sheets; ++i) {
    const std::string what = "sheet " + std::to_string(i + 1);
    kytyp::SheetInfo sheet;
    sheet.name = r.Text(what + " name");
    const BYTE flag = r.Byte(what + " active flag");
    // Allows no active sheet or one. With the flags 0, 1, 1 the third sheet is refused as a second
    // active one, and a flag of 2 is refused by its number.
    if (flag > 1 || (flag == 1 && active))
      throw FileError("bad " + what + " active flag: " + (flag > 1 ? std::to_string(flag) : "a second active sheet"));
    active = active || flag == 1;
    sheet.active = flag == 1;
    const int properties = r.Count(what + " property count");
    for (int j = 0; j < properties; ++j) {
      const std::string field = what + " property " + std::to_string(j + 1);
      std::u16string name = r.Text(field + " name");
      KYRVariant value = r.Variant(field + " value");
      // The strict < catches two faults at once: a name that sorts before the last one and a name
      // equal to it. Code units are compared, not letters of a language, so "B" before "a" is in
      // order (0x42 < 0x61) and "a" before "B" is not. The test for an empty list keeps back()
      // from being called without an element.
      if (!sheet.properties.empty() && !(sheet.properties.back().first < name))
        throw FileError("bad " + field + ": names out of order or repeated");
      sheet.properties.emplace_back(std::move(name), std::move(value));
    }
    result.sheets.push_back(std::move(sheet));
  }
  if (minor >= 1) {
    const int formats = r.Count("format count");
    std::set<std::vector<BYTE>> ids;
    for (int i = 0; i < formats; ++i) {
      const std::string what = "format " + std::to_string(i + 1);
      kytyp::FormatInfo format;
      format.id = r.WorkId(what + " id");
      // Only the GUID part of the id is the key. Two formats that share a GUID but differ in the
      // sub-identifier still count as the same and are refused.
      const BYTE* raw = reinterpret_cast<const BYTE*>(&format.id.id);
      if (!ids.insert(std::vector<BYTE>(raw, raw + sizeof(GUID))).second)
        throw FileError("bad " + what + ": its id is there twice");
      format.name = r.Text(what + " name");
      const int fields = r.Count(what + " field count");
      for (int j = 0; j < fields; ++j)
        format.fields.push_back(r.Text(what + " field " + std::to_string(j + 1)));
      const int properties = r.Count(what + " property count");
      for (int j = 0; j < properties; ++j) {
        const std::string field = what + " property " + std::to_string(j + 1);
        kytyp::FormatInfo::Property property;
        property.name = r.Text(field + " name");
        property.value = r.Variant(field + " value");
        property.caption = r.Text(field + " caption");
        format.properties.push_back(std::move(property));
      }
      format.standard = r.Int(what + " standard");
      result.formats.push_back(std::move(format));
    }
    const int params = r.Count("named parameter count");
    for (int i = 0; i < params; ++i) {
      const std::string what = "named parameter " + std::to_string(i + 1);
      std::u16string name = r.Text(what + " name");
      KYRVariant value = r.Variant(what + " value");
      // The name is tested before it is moved into the list, as a moved-from string can no longer
      // be relied on.
      if (name.empty() || (!result.namedParams.empty() && !(result.namedParams.back().first < name)))
        throw FileError("bad " + what + ": no name, or names out of order or repeated");
      result.namedParams.emplace_back(std::move(name), std::move(value));
    }
  }
  r.CloseChunk("document kind");
}

// The bytes of an id, GUID and sub-identifier: what tells two ids apart where the host keys
// them by their text.
std::vector<BYTE> IdKey(const kyrWorkID& id) {
  // Takes the memory of the whole id, so ids with one GUID and different sub-identifiers get
  // different keys. The keys live only in sets during one read and are not stored.
  const BYTE* raw = reinterpret_cast<const BYTE*>(&id);
  return std::vector<BYTE>(raw, raw + sizeof(kyrWorkID));
}

// A byte that is 0 or 1.
bool Flag(Reader& r, const std::string& what) {
  const BYTE flag = r.Byte(what);
  if (flag > 1)
    throw FileError("bad " + what + ": " + std::to_string(flag));
  return flag == 1;
}

void ReadPoint(Reader& r, double (&point)[3], const std::string& what) {
  for (double& v : point)
    v = r.Double(what);
}

// The document's 3D assembly, the chunk open.
void ReadAssembly(Reader& r, kytyp::AssemblyImage& assembly) {
  // The checks come in two stages. While the lists are read, a repeated id is reported with the
  // number of its entry; the rules that span several lists are left to AssemblyImageFault at the
  // end. An error leaves the assembly half filled, which does no harm as the caller's document is
  // a local that is then dropped.
  assembly.lastId = static_cast<uint32_t>(r.Int("assembly's last id"));
  const int sketches = r.Count("sketch count");
  std::set<std::vector<BYTE>> sketchIds;
  for (int i = 0; i < sketches; ++i) {
    const std::string what = "sketch " + std::to_string(i + 1);
    kytyp::AssemblySketchImage sketch;
    sketch.id = r.WorkId(what + " id");
    if (!sketchIds.insert(IdKey(sketch.id)).second)
      throw FileError("bad " + what + ": its id is there twice");
    sketch.shown = Flag(r, what + " shown flag");
    sketch.suppressed = Flag(r, what + " suppressed flag");
    const int points = r.Count(what + " point count");
    for (int j = 0; j < points; ++j) {
      const std::string field = what + " point " + std::to_string(j + 1);
      kytyp::AssemblySketchPoint point;
      point.id = r.Int(field + " id");
      // The ids 1, 2, 5 pass, while 1, 5, 5 stops at point 3. The first point may have any id,
      // since there is none before it to compare with.
      if (!sketch.points.empty() && sketch.points.back().id >= point.id)
        throw FileError("bad " + field + ": ids out of order or repeated");
      ReadPoint(r, point.position, field + " position");
      point.refA = r.WorkId(field + " reference");
      point.refB = r.WorkId(field + " reference");
      sketch.points.push_back(point);
    }
    // The loop itself does not compare a segment's start and end with the points, or its id with
    // other segments.
    const int segments = r.Count(what + " segment count");
    for (int j = 0; j < segments; ++j) {
      const std::string field = what + " segment " + std::to_string(j + 1);
      kytyp::AssemblySketchSegment segment;
      segment.id = r.Int(field + " id");
      segment.start = r.Int(field + " start");
      segment.end = r.Int(field + " end");
      sketch.segments.push_back(segment);
    }
    assembly.sketches.push_back(std::move(sketch));
  }
  const int constraints = r.Count("constraint count");
  for (int i = 0; i < constraints; ++i) {
    const std::string what = "constraint " + std::to_string(i + 1);
    kytyp::AssemblyConstraintImage constraint;
    constraint.id = r.WorkId(what + " id");
    constraint.part = r.WorkId(what + " part");
    constraint.segment = r.Int(what + " segment");
    assembly.constraints.push_back(constraint);
  }
  const int cuts = r.Count("cut count");
  for (int i = 0; i < cuts; ++i) {
    const std::string what = "cut " + std::to_string(i + 1);
    kytyp::AssemblyCutImage cut;
    cut.id = r.WorkId(what + " id");
    cut.tube = r.WorkId(what + " tube");
    ReadPoint(r, cut.point, what + " point");
    ReadPoint(r, cut.normal, what + " normal");
    assembly.cuts.push_back(cut);
  }
  const int fixes = r.Count("fix count");
  for (int i = 0; i < fixes; ++i) {
    const std::string what = "fix " + std::to_string(i + 1);
    kytyp::AssemblyFixImage fix;
    for (kyrWorkID& id : fix.ids)
      id = r.WorkId(what + " id");
    fix.first = r.WorkId(what + " first part");
    fix.second = r.WorkId(what + " second part");
    assembly.fixes.push_back(fix);
  }
  const int subAssemblies = r.Count("sub-assembly count");
  std::set<std::vector<BYTE>> subIds;
  for (int i = 0; i < subAssemblies; ++i) {
    const std::string what = "sub-assembly " + std::to_string(i + 1);
    kytyp::AssemblySubAssemblyImage sub;
    sub.id = r.WorkId(what + " id");
    if (!subIds.insert(IdKey(sub.id)).second)
      throw FileError("bad " + what + ": its id is there twice");
    const int parts = r.Count(what + " part count");
    for (int j = 0; j < parts; ++j) {
      const std::string field = what + " part " + std::to_string(j + 1);
      const kyrWorkID part = r.WorkId(field);
      sub.parts.emplace_back(part, r.WorkId(field + " as seen inside"));
    }
    sub.firstPart = r.WorkId(what + " first part");
    sub.file = r.Text(what + " file");
    assembly.subAssemblies.push_back(std::move(sub));
  }
  const int names = r.Count("component name count");
  // Each list has its own set of seen ids, because one part may have a name and also an entry
  // among the suppressed parts.
  std::set<std::vector<BYTE>> named;
  for (int i = 0; i < names; ++i) {
    const std::string what = "component name " + std::to_string(i + 1);
    const kyrWorkID id = r.WorkId(what + " id");
    if (!named.insert(IdKey(id)).second)
      throw FileError("bad " + what + ": its id is there twice");
    assembly.names.emplace_back(id, r.Text(what));
  }
  const int suppressed = r.Count("suppressed part count");
  std::set<std::vector<BYTE>> parts;
  for (int i = 0; i < suppressed; ++i) {
    const std::string what = "suppressed part " + std::to_string(i + 1);
    const kyrWorkID id = r.WorkId(what + " id");
    if (!parts.insert(IdKey(id)).second)
      throw FileError("bad " + what + ": its id is there twice");
    assembly.suppressed.emplace_back(id, Flag(r, what + " flag"));
  }
  r.CloseChunk("assembly");
  // The whole checked as the host checks what a document is given.
  if (const std::string fault = kytyp::AssemblyImageFault(assembly); !fault.empty())
    throw FileError("bad assembly: " + fault);
}

// Reads in the order DocumentBytes writes: header, objects, named data, parameters, then the
// optional chunks. Everything goes into a local result, so an error at any point hands nothing
// half-read to the caller.
kytyp::DocumentImage DocumentFrom(const std::vector<uint8_t>& bytes, std::optional<SaveMark>& mark) {
  Stream body;
  Unwrap(bytes, kDocumentMagic, "document", body.get());
  // Must come after Unwrap, which has thrown if the file is shorter than its header. Without that
  // check the unsigned subtraction would wrap for a 10-byte file and ask for a gigantic buffer.
  Reader r(body.get(), bytes.size() - kHeaderSize);
  kytyp::DocumentImage result;
  r.OpenChunk(kHeaderChunk, "header");
  result.title = r.Text("title");
  result.id = r.WorkId("document id");
  // A header that counts too many objects is noticed at the next chunk. If it says 3 where 2 are
  // followed by named data, the third read finds chunk 3 where chunk 2 belongs.
  const int entities = r.Count("object count");
  const int namedData = r.Count("named data count");
  const int params = r.Count("parameter count");
  r.CloseChunk("header");

  std::set<std::vector<BYTE>> ids;
  for (int i = 0; i < entities; ++i) {
    result.entities.push_back(ReadEntity(r, i));
    // The reference holds only until the next push_back, which may move the objects, so the check
    // is done within this turn of the loop.
    const kyrWorkID& id = result.entities.back().id;
    // Objects are told apart by their GUID alone, as formats are; the sub-identifier does not make
    // a second object with the same GUID acceptable.
    const BYTE* raw = reinterpret_cast<const BYTE*>(&id.id);
    if (!ids.insert(std::vector<BYTE>(raw, raw + sizeof(GUID))).second)
      throw FileError("bad object " + std::to_string(i + 1) + ": its id is there twice");
  }
  for (int i = 0; i < namedData; ++i) {
    const std::string what = "named data " + std::to_string(i + 1);
    r.OpenChunk(kNamedDataChunk, what);
    std::u16string name = r.Text(what + " name");
    std::vector<BYTE> data = r.Bytes(what);
    r.CloseChunk(what);
    if (name.empty())
      throw FileError("bad " + what + ": no name");
    // Names must strictly rise, which also rules out two entries under one name.
    if (!result.namedData.empty() && !(result.namedData.back().first < name))
      throw FileError("bad " + what + ": names out of order or repeated");
    result.namedData.emplace_back(std::move(name), std::move(data));
  }
  for (int i = 0; i < params; ++i) {
    const std::string what = "parameter " + std::to_string(i + 1);
    r.OpenChunk(kParamChunk, what);
    const int id = r.Int(what + " id");
    KYRVariant value = r.Variant(what + " value");
    r.CloseChunk(what);
    // Parameter ids must rise: 3, 7, 8 pass, while 3, 3 or 7, 3 are refused at the second.
    if (!result.params.empty() && result.params.back().first >= id)
      throw FileError("bad " + what + ": ids out of order or repeated");
    result.params.emplace_back(id, std::move(value));
  }
  // After the parameters: the additions, the assembly, then the save mark, each when the file
  // has it.
  WORD minor = 0;
  // From here next holds the chunk that is open and not yet read. Each block below reads its
  // chunk, then fetches the next number, so a missing chunk is simply passed over. A file with an
  // assembly and a mark gives 11, 10 and 0. An assembly after the mark is refused, because its
  // block is already behind.
  WORD next = r.NextChunk(minor);
  if (next != 0 && next != kAdditionsChunk && next != kAssemblyChunk && next != kSaveChunk)
    throw FileError("bad document kind: unexpected data after the parameters" +
                    (next == kNoChunk ? std::string() : " (chunk " + std::to_string(next) + ")"));
  if (next == kAdditionsChunk) {
    ReadAdditions(r, result, minor);
    // Overwrites minor, so the number of the additions chunk had to be used before this call.
    next = r.NextChunk(minor);
  }
  if (next == kAssemblyChunk) {
    ReadAssembly(r, result.assembly);
    next = r.NextChunk(minor);
  }
  // Clears what the caller may have passed in, so a file without a mark answers none.
  mark.reset();
  if (next == kSaveChunk) {
    mark = ReadSaveMark(r);
    next = r.NextChunk(minor);
  }
  // Catches a chunk out of order, a repeated chunk and data that is no chunk, since kNoChunk is
  // not 0 either.
  if (next != 0)
    throw FileError("unexpected data after the last chunk");
  return result;
}

} // namespace

bool ReadDocumentFile(const std::vector<uint8_t>& bytes, kytyp::DocumentImage& document, std::string& error,
                      std::optional<SaveMark>* mark) {
  // The document and the mark are set only after the whole file has been read, so a bad file
  // leaves both unchanged. The mark's pointer may be null for callers who do not want it;
  // otherwise it is also set, to nothing, when the file has no mark.
  return Guarded(error, [&] {
    std::optional<SaveMark> read;
    document = DocumentFrom(bytes, read);
    if (mark)
      *mark = read;
  });
}

namespace {

std::vector<uint8_t> SettingsBytes(const std::vector<kytyp::SectionImage>& sections,
                                   const std::optional<SaveMark>& mark) {
  Stream s;
  // This count stands in the body before the first chunk, not inside one, and SettingsFrom must
  // read it the same way. Database files begin alike.
  Check(s->writeInt(static_cast<LONG>(sections.size())), "the section count");
  for (const kytyp::SectionImage& section : sections) {
    // Sections without lists keep the layout of minor 0, which older readers take.
    const bool lists = std::any_of(section.values.begin(), section.values.end(),
                                   [](const kytyp::SettingImage& value) { return !value.isInt && value.isList; });
    // The minor number is chosen for each section, so one file can mix them: of two sections where
    // only the second holds a list, the first gets 0 and the second 1.
    Check(s->beginChunk(kSectionChunk, lists ? kSectionListMinor : 0, 0), "a section");
    Check(s->writeText(section.name.c_str()), "a section name");
    Check(s->writeInt(static_cast<LONG>(section.values.size())), "a value count");
    for (const kytyp::SettingImage& value : section.values) {
      Check(s->writeText(value.name.c_str()), "a value name");
      // The integer wins if a value has both marks set. The test is the same as the one behind
      // lists above. If the two differed, a list could be written into a minor 0 section, which
      // the reader refuses.
      const bool list = !value.isInt && value.isList;
      // The kind is 1 for an integer, 2 for a list and 0 for a plain text; the data after it has
      // the matching form.
      Check(s->writeByte(value.isInt ? 1 : list ? 2 : 0), "a value kind");
      if (value.isInt) {
        Check(s->writeInt(value.intValue), "an integer");
      } else if (list) {
        Check(s->writeInt(static_cast<LONG>(value.list.size())), "a list count");
        for (const std::u16string& entry : value.list)
          Check(s->writeText(entry.c_str()), "a list entry");
      } else {
        Check(s->writeText(value.text.c_str()), "a text");
      }
    }
    Check(s->endChunk(), "a section");
  }
  WriteSaveMark(s.get(), mark);
  return Wrap(kSettingsMagic, s.get());
}

} // namespace

bool WriteSettingsFile(const std::vector<kytyp::SectionImage>& sections, std::vector<uint8_t>& file, std::string& error,
                       const std::optional<SaveMark>& mark) {
  return Guarded(error, [&] { file = SettingsBytes(sections, mark); });
}

namespace {

// Both levels follow the same rule: section names, and the value names within a section, must be
// present and strictly rising. The image handed to WriteSettingsFile must be sorted that way,
// because the writer keeps its order and does not test it.
std::vector<kytyp::SectionImage> SettingsFrom(const std::vector<uint8_t>& bytes, std::optional<SaveMark>& mark) {
  Stream body;
  Unwrap(bytes, kSettingsMagic, "settings", body.get());
  Reader r(body.get(), bytes.size() - kHeaderSize);
  std::vector<kytyp::SectionImage> result;
  const int count = r.Count("section count");
  for (int i = 0; i < count; ++i) {
    const std::string what = "section " + std::to_string(i + 1);
    const WORD minor = r.OpenChunk(kSectionChunk, what);
    kytyp::SectionImage section;
    section.name = r.Text(what + " name");
    if (section.name.empty())
      throw FileError("bad " + what + ": no name");
    if (!result.empty() && !(result.back().name < section.name))
      throw FileError("bad " + what + ": names out of order or repeated");
    const int values = r.Count(what + " value count");
    for (int v = 0; v < values; ++v) {
      const std::string field = what + " value " + std::to_string(v + 1);
      kytyp::SettingImage value;
      value.name = r.Text(field + " name");
      if (value.name.empty())
        throw FileError("bad " + field + ": no name");
      if (!section.values.empty() && !(section.values.back().name < value.name))
        throw FileError("bad " + field + ": names out of order or repeated");
      const BYTE kind = r.Byte(field + " kind");
      // Kind 2 exists only from minor 1 on, so a list in a minor 0 section counts as unknown, just
      // like a kind of 3.
      if (kind > 2 || (kind == 2 && minor < kSectionListMinor))
        throw FileError("bad " + field + ": unknown kind " + std::to_string(kind));
      // At most one of the two marks is set; with kind 0 both stay false, which stands for a text.
      value.isInt = kind == 1;
      value.isList = kind == 2;
      if (value.isInt) {
        value.intValue = r.Int(field);
      } else if (value.isList) {
        // A count of 0 is allowed and gives an empty list. It stays different from an empty text,
        // because isList is set.
        const int entries = r.Count(field + " entry count");
        for (int e = 0; e < entries; ++e)
          value.list.push_back(r.Text(field + " entry " + std::to_string(e + 1)));
      } else {
        value.text = r.Text(field);
      }
      section.values.push_back(std::move(value));
    }
    r.CloseChunk(what);
    result.push_back(std::move(section));
  }
  WORD minor = 0;
  // Only a save mark or the end may follow the sections; there are no other optional chunks in a
  // settings file.
  WORD next = r.NextChunk(minor);
  mark.reset();
  if (next == kSaveChunk) {
    mark = ReadSaveMark(r);
    next = r.NextChunk(minor);
  }
  if (next != 0)
    throw FileError(mark ? "unexpected data after the save mark" : "unexpected data after the last section");
  return result;
}

} // namespace

bool ReadSettingsFile(const std::vector<uint8_t>& bytes, std::vector<kytyp::SectionImage>& sections, std::string& error,
                      std::optional<SaveMark>* mark) {
  // As with documents, the sections and the mark change only when the whole file was good.
  return Guarded(error, [&] {
    std::optional<SaveMark> read;
    sections = SettingsFrom(bytes, read);
    if (mark)
      *mark = read;
  });
}

} // namespace kyhost

namespace kyhost {
namespace {

// Limits the width of a table on reading. DatabaseFrom makes each row at full width before reading
// its cells, so without a limit a damaged column count could ask for a huge block of memory at
// once.
constexpr int kMaxColumns = 1000;

// The node count comes first, then one chunk for each node, then up to four optional chunks:
// folders, items, browser and save mark. DatabaseFrom accepts them in this order only.
std::vector<uint8_t> DatabaseBytes(const std::vector<DbNodeImage>& nodes, const DbFolderTree& tree,
                                   const std::optional<SaveMark>& mark) {
  Stream s;
  Check(s->writeInt(static_cast<LONG>(nodes.size())), "the node count");
  for (const DbNodeImage& node : nodes) {
    // Minor 1 carries the column names; a node without them is written as before.
    const bool named = node.hasTable && !node.columnNames.empty();
    // The same condition picks the minor number here and writes the names at the end of the chunk.
    // The two must agree, since the reader looks for names exactly when a table's node has minor 1
    // or higher.
    Check(s->beginChunk(kDbNodeChunk, named ? 1 : 0, 0), "a node");
    Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(node.id))), "a node id");
    Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(node.id >> 32))), "a node id");
    Check(s->writeText(node.name.c_str()), "a node name");
    Check(s->writeByte(node.hasRecords ? 1 : 0), "a node kind");
    // Records and table are independent, each with its own flag byte before it. A node may have
    // both, one or neither; with neither, two zero bytes follow the name.
    if (node.hasRecords) {
      Check(s->writeInt(static_cast<LONG>(node.records.size())), "a record count");
      for (const kytyp::DbRecordImage& record : node.records) {
        Check(s->writeText(record.name.c_str()), "a record name");
        Check(s->writeText(record.typeName.c_str()), "a record type");
        Check(s->writeInt(record.standard), "a record standard");
        Check(s->writeText(record.text.c_str()), "a record text");
      }
    }
    Check(s->writeByte(node.hasTable ? 1 : 0), "a node kind");
    if (node.hasTable) {
      Check(s->writeInt(node.columns), "a column count");
      Check(s->writeInt(static_cast<LONG>(node.rows.size())), "a row count");
      for (const auto& row : node.rows) {
        // Each row repeats its cell count so that the reader can hold it against the column count.
        // A row of another length than node.columns makes a file that is refused.
        Check(s->writeInt(static_cast<LONG>(row.size())), "a cell count");
        for (const kytyp::DbCell& cell : row) {
          Check(s->writeByte(cell.isText ? 1 : 0), "a cell kind");
          if (cell.isText)
            Check(s->writeText(cell.text.c_str()), "a cell text");
          else
            Check(s->writeDouble(cell.number), "a cell number");
        }
      }
    }
    // Comes after the rows. A named node always has a table, so the reader can look for the names
    // inside its own table branch.
    if (named) {
      Check(s->writeInt(static_cast<LONG>(node.columnNames.size())), "a column name count");
      for (const std::u16string& name : node.columnNames)
        Check(s->writeText(name.c_str()), "a column name");
    }
    Check(s->endChunk(), "a node");
  }
  // The folders follow the nodes in a chunk of their own, which files made before
  // folders existed do not have. The items chunk is read only after it, so the folders chunk
  // is written, empty if need be, whenever items or parameter sets follow.
  const bool itemsFollow = !tree.items.empty() || !tree.params.empty();
  if (!tree.folders.empty() || !tree.elements.empty() || itemsFollow) {
    Check(s->beginChunk(kDbFoldersChunk, 0, 0), "the folders");
    Check(s->writeInt(static_cast<LONG>(tree.folders.size())), "the folder count");
    for (const kytyp::DbFolderImage& folder : tree.folders) {
      Check(s->writeText(folder.path.c_str()), "a folder path");
      Check(s->writeText(folder.caption.c_str()), "a folder caption");
      Check(s->writeInt(folder.value), "a folder value");
    }
    Check(s->writeInt(static_cast<LONG>(tree.elements.size())), "the element count");
    // An element refers to its folder by the path text, not by a position, so the order of the
    // folders list does not bind the elements to it.
    for (const kytyp::DbElementImage& element : tree.elements) {
      Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(element.id))), "an element id");
      Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(element.id >> 32))), "an element id");
      Check(s->writeText(element.folder.c_str()), "an element folder");
      Check(s->writeText(element.name.c_str()), "an element name");
      Check(s->writeText(element.text.c_str()), "an element text");
      Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(element.stamp))), "an element stamp");
      Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(element.stamp >> 32))), "an element stamp");
      Check(s->writeInt(static_cast<LONG>(element.pictureWidth)), "a picture width");
      Check(s->writeInt(static_cast<LONG>(element.pictureHeight)), "a picture height");
    }
    Check(s->endChunk(), "the folders");
  }
  // The elements' children and parameter sets follow the folders in a chunk of their own,
  // which files made before they existed do not have.
  if (itemsFollow) {
    Check(s->beginChunk(kDbItemsChunk, 0, 0), "the element items");
    Check(s->writeInt(static_cast<LONG>(tree.items.size())), "the item count");
    for (const kytyp::DbItemImage& item : tree.items) {
      // An item points to its element by id; whether that element exists is not tested on writing
      // or reading.
      Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(item.element))), "an item's element");
      Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(item.element >> 32))), "an item's element");
      Check(s->writeText(item.name.c_str()), "an item name");
      Check(s->writeInt(static_cast<LONG>(item.pictureWidth)), "a picture width");
      Check(s->writeInt(static_cast<LONG>(item.pictureHeight)), "a picture height");
    }
    Check(s->writeInt(static_cast<LONG>(tree.params.size())), "the parameter set count");
    for (const DbElementParamSet& set : tree.params) {
      Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(set.id))), "a set's element");
      Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(set.id >> 32))), "a set's element");
      Check(s->writeInt(static_cast<LONG>(set.params.size())), "a parameter count");
      for (const kytyp::ParamImage& param : set.params)
        WriteParam(s.get(), param);
    }
    Check(s->endChunk(), "the element items");
  }
  // Needs no folders chunk before it, unlike the items: the reader accepts the browser chunk right
  // after the nodes. It is written whenever tree.browser is set, even with nothing in it.
  if (tree.browser) {
    const auto id = [&s](ULONGLONG bits, const char* what) {
      Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(bits))), what);
      Check(s->writeInt(static_cast<LONG>(static_cast<uint32_t>(bits >> 32))), what);
    };
    Check(s->beginChunk(kDbBrowserChunk, 0, 0), "the browser's nodes");
    Check(s->writeInt(static_cast<LONG>(tree.browser->nodes.size())), "the browser node count");
    // In the image the name comes before the id, in the file the id before the name. DatabaseFrom
    // swaps them back.
    for (const auto& [name, bits] : tree.browser->nodes) {
      id(bits, "a browser node id");
      Check(s->writeText(name.c_str()), "a browser node name");
    }
    Check(s->writeInt(static_cast<LONG>(tree.browser->params.size())), "the browser set count");
    for (const auto& [bits, params] : tree.browser->params) {
      id(bits, "a browser set's node");
      Check(s->writeInt(static_cast<LONG>(params.size())), "a parameter count");
      for (const kytyp::ParamImage& param : params)
        WriteParam(s.get(), param);
    }
    Check(s->endChunk(), "the browser's nodes");
  }
  WriteSaveMark(s.get(), mark);
  return Wrap(kDatabaseMagic, s.get());
}

// A count read from the file that more data must bear out: every item takes at least one
// byte, so a count beyond the body's size is refused before anything is made for it.
int BoundedCount(Reader& r, const std::string& what, size_t bodySize, size_t perItem = 1) {
  // The limit is rough but cheap. With a body of 4000 bytes and rows of 10 cells, at most 4000 /
  // 10 = 400 rows can be there, so a count of 401 is refused. Count has already refused negative
  // numbers, so the cast keeps the value. A perItem of 0 is taken as 1 to avoid dividing by zero.
  const int count = r.Count(what);
  if (static_cast<size_t>(count) > bodySize / (perItem ? perItem : 1))
    throw FileError("bad " + what + ": count " + std::to_string(count) + " beyond the data");
  return count;
}

std::vector<DbNodeImage> DatabaseFrom(const std::vector<uint8_t>& bytes, DbFolderTree& tree,
                                      std::optional<SaveMark>& mark) {
  // The tree and the mark are overwritten on the way, so the caller passes locals and takes them
  // over only after success.
  Stream body;
  Unwrap(bytes, kDatabaseMagic, "database", body.get());
  const size_t bodySize = bytes.size() - kHeaderSize;
  Reader r(body.get(), bodySize);
  std::vector<DbNodeImage> result;
  std::set<ULONGLONG> ids;
  const int count = BoundedCount(r, "node count", bodySize);
  for (int i = 0; i < count; ++i) {
    const std::string what = "node " + std::to_string(i + 1);
    const WORD nodeMinor = r.OpenChunk(kDbNodeChunk, what);
    DbNodeImage node;
    const uint32_t low = static_cast<uint32_t>(r.Int(what + " id"));
    const uint32_t high = static_cast<uint32_t>(r.Int(what + " id"));
    node.id = static_cast<ULONGLONG>(high) << 32 | low;
    // The ids need not be sorted, only different; the set keeps those seen so far.
    if (!ids.insert(node.id).second)
      throw FileError("bad " + what + ": repeated node id " + IdHex(node.id));
    node.name = r.Text(what + " name");
    const BYTE styles = r.Byte(what + " kind");
    if (styles > 1)
      throw FileError("bad " + what + ": unknown kind " + std::to_string(styles));
    node.hasRecords = styles == 1;
    if (node.hasRecords) {
      const int records = BoundedCount(r, what + " record count", bodySize);
      for (int k = 0; k < records; ++k) {
        const std::string field = what + " record " + std::to_string(k + 1);
        kytyp::DbRecordImage record;
        record.name = r.Text(field + " name");
        record.typeName = r.Text(field + " type");
        record.standard = r.Int(field + " standard");
        record.text = r.Text(field + " text");
        node.records.push_back(std::move(record));
      }
    }
    const BYTE table = r.Byte(what + " table flag");
    if (table > 1)
      throw FileError("bad " + what + ": unknown table flag " + std::to_string(table));
    node.hasTable = table == 1;
    if (node.hasTable) {
      node.columns = r.Int(what + " column count");
      // Comes before the column count is used as a divisor for the row limit and as the size of
      // each row.
      if (node.columns < 1 || node.columns > kMaxColumns)
        throw FileError("bad " + what + ": " + std::to_string(node.columns) + " columns (1 to " +
                        std::to_string(kMaxColumns) + ")");
      const int rows = BoundedCount(r, what + " row count", bodySize, static_cast<size_t>(node.columns));
      for (int k = 0; k < rows; ++k) {
        const std::string field = what + " row " + std::to_string(k + 1);
        const int cells = r.Int(field + " cell count");
        // The cells must match the columns exactly, which also keeps the row made next within
        // kMaxColumns.
        if (cells != node.columns)
          throw FileError("bad " + field + ": " + std::to_string(cells) + " cells where the table has " +
                          std::to_string(node.columns) + " columns");
        std::vector<kytyp::DbCell> row(static_cast<size_t>(cells));
        for (int c = 0; c < cells; ++c) {
          const std::string cellWhat = field + " cell " + std::to_string(c + 1);
          kytyp::DbCell& cell = row[static_cast<size_t>(c)];
          const BYTE kind = r.Byte(cellWhat + " kind");
          if (kind > 1)
            throw FileError("bad " + cellWhat + ": unknown cell kind " + std::to_string(kind));
          cell.isText = kind == 1;
          if (cell.isText)
            cell.text = r.Text(cellWhat);
          else
            cell.number = r.Double(cellWhat);
        }
        node.rows.push_back(std::move(row));
      }
      if (nodeMinor >= 1) {
        const int names = r.Count(what + " column name count");
        // All columns have names or none has: a table of 5 columns takes 0 or 5 names, and 4 is an
        // error.
        if (names != 0 && names != node.columns)
          throw FileError("bad " + what + ": " + std::to_string(names) + " column names where the table has " +
                          std::to_string(node.columns) + " columns");
        for (int k = 0; k < names; ++k)
          node.columnNames.push_back(r.Text(what + " column name " + std::to_string(k + 1)));
      }
    }
    r.CloseChunk(what);
    result.push_back(std::move(node));
  }
  // Drops anything the caller's tree held, so a file without folders answers an empty tree.
  tree = DbFolderTree();
  // After the nodes: the folders, the element items (only after the folders), the browser's
  // nodes, then the save mark, each when the file has it.
  WORD minor = 0;
  WORD next = r.NextChunk(minor);
  // Each list of accepted chunks names only those that may still come, so a chunk out of order or
  // given twice is refused. A file with folders, browser nodes and a mark gives 8, 12, 10 and 0.
  // Items directly after the nodes are an error.
  if (next != 0 && next != kDbFoldersChunk && next != kDbBrowserChunk && next != kSaveChunk)
    throw FileError("unexpected data after the last node");
  if (next == kDbFoldersChunk) {
    const int folders = BoundedCount(r, "folder count", bodySize);
    for (int i = 0; i < folders; ++i) {
      const std::string what = "folder " + std::to_string(i + 1);
      kytyp::DbFolderImage folder;
      folder.path = r.Text(what + " path");
      folder.caption = r.Text(what + " caption");
      folder.value = r.Int(what + " value");
      tree.folders.push_back(std::move(folder));
    }
    const int elements = BoundedCount(r, "element count", bodySize);
    for (int i = 0; i < elements; ++i) {
      const std::string what = "element " + std::to_string(i + 1);
      kytyp::DbElementImage element;
      const uint32_t low = static_cast<uint32_t>(r.Int(what + " id"));
      const uint32_t high = static_cast<uint32_t>(r.Int(what + " id"));
      element.id = static_cast<ULONGLONG>(high) << 32 | low;
      element.folder = r.Text(what + " folder");
      element.name = r.Text(what + " name");
      element.text = r.Text(what + " text");
      const uint32_t stampLow = static_cast<uint32_t>(r.Int(what + " stamp"));
      const uint32_t stampHigh = static_cast<uint32_t>(r.Int(what + " stamp"));
      element.stamp = static_cast<ULONGLONG>(stampHigh) << 32 | stampLow;
      element.pictureWidth = static_cast<DWORD>(r.Int(what + " picture width"));
      element.pictureHeight = static_cast<DWORD>(r.Int(what + " picture height"));
      // Ids, stamps and folder paths are taken as they are. Whether the elements fit together is
      // decided when InstallDbFolders gives them to the host.
      tree.elements.push_back(std::move(element));
    }
    r.CloseChunk("the folders");
    next = r.NextChunk(minor);
    if (next != 0 && next != kDbItemsChunk && next != kDbBrowserChunk && next != kSaveChunk)
      throw FileError("unexpected data after the folders");
  }
  if (next == kDbItemsChunk) {
    const int items = BoundedCount(r, "item count", bodySize);
    for (int i = 0; i < items; ++i) {
      const std::string what = "item " + std::to_string(i + 1);
      kytyp::DbItemImage item;
      const uint32_t low = static_cast<uint32_t>(r.Int(what + " element"));
      const uint32_t high = static_cast<uint32_t>(r.Int(what + " element"));
      item.element = static_cast<ULONGLONG>(high) << 32 | low;
      item.name = r.Text(what + " name");
      item.pictureWidth = static_cast<DWORD>(r.Int(what + " picture width"));
      item.pictureHeight = static_cast<DWORD>(r.Int(what + " picture height"));
      tree.items.push_back(std::move(item));
    }
    // Two sets for the same element pass here and are refused by InstallDbFolders, whereas the
    // browser's sets below are checked while they are read.
    const int sets = BoundedCount(r, "parameter set count", bodySize);
    for (int i = 0; i < sets; ++i) {
      const std::string what = "parameter set " + std::to_string(i + 1);
      DbElementParamSet set;
      const uint32_t low = static_cast<uint32_t>(r.Int(what + " element"));
      const uint32_t high = static_cast<uint32_t>(r.Int(what + " element"));
      set.id = static_cast<ULONGLONG>(high) << 32 | low;
      const int count = BoundedCount(r, what + " parameter count", bodySize);
      for (int k = 0; k < count; ++k)
        set.params.push_back(ReadParam(r, what + " parameter " + std::to_string(k + 1)));
      tree.params.push_back(std::move(set));
    }
    r.CloseChunk("the element items");
    next = r.NextChunk(minor);
    if (next != 0 && next != kDbBrowserChunk && next != kSaveChunk)
      throw FileError("unexpected data after the element items");
  }
  if (next == kDbBrowserChunk) {
    const auto id = [&r](const std::string& what) {
      const uint32_t low = static_cast<uint32_t>(r.Int(what));
      const uint32_t high = static_cast<uint32_t>(r.Int(what));
      return static_cast<ULONGLONG>(high) << 32 | low;
    };
    kytyp::BrowserNodesImage browser;
    const int nodes = BoundedCount(r, "browser node count", bodySize);
    for (int i = 0; i < nodes; ++i) {
      const std::string what = "browser node " + std::to_string(i + 1);
      // The id is read into a local first because it comes first in the file, although the pair
      // puts the name first.
      const ULONGLONG bits = id(what + " id");
      browser.nodes.emplace_back(r.Text(what + " name"), bits);
    }
    const int sets = BoundedCount(r, "browser set count", bodySize);
    std::set<ULONGLONG> setIds;
    for (int i = 0; i < sets; ++i) {
      const std::string what = "browser set " + std::to_string(i + 1);
      const ULONGLONG bits = id(what + " node");
      // One node can have one parameter set. The node's id is not looked up among the browser
      // nodes just read.
      if (!setIds.insert(bits).second)
        throw FileError("bad " + what + ": node " + IdHex(bits) + " has a set already");
      std::vector<kytyp::ParamImage> params;
      const int count = BoundedCount(r, what + " parameter count", bodySize);
      for (int k = 0; k < count; ++k)
        params.push_back(ReadParam(r, what + " parameter " + std::to_string(k + 1)));
      browser.params.emplace_back(bits, std::move(params));
    }
    // Set even when the chunk held no nodes and no sets, so a present but empty browser differs
    // from a file without the chunk.
    tree.browser = std::move(browser);
    r.CloseChunk("the browser's nodes");
    next = r.NextChunk(minor);
  }
  mark.reset();
  if (next == kSaveChunk) {
    mark = ReadSaveMark(r);
    next = r.NextChunk(minor);
    if (next != 0)
      throw FileError("unexpected data after the save mark");
  }
  // After the browser's nodes nothing but a mark or the end is accepted; any other chunk, or data
  // that is no chunk, ends up here.
  if (next != 0)
    throw FileError("unexpected data after the last node");
  return result;
}

} // namespace

bool WriteDatabaseFile(const std::vector<DbNodeImage>& nodes, std::vector<uint8_t>& file, std::string& error) {
  // An empty tree adds no chunk, so the file holds the nodes alone.
  return WriteDatabaseFile(nodes, DbFolderTree(), file, error);
}
bool WriteDatabaseFile(const std::vector<DbNodeImage>& nodes, const DbFolderTree& tree, std::vector<uint8_t>& file,
                       std::string& error, const std::optional<SaveMark>& mark) {
  return Guarded(error, [&] { file = DatabaseBytes(nodes, tree, mark); });
}

bool ReadDatabaseFile(const std::vector<uint8_t>& bytes, std::vector<DbNodeImage>& nodes, std::string& error) {
  // The folders are read and then dropped. They must still be sound, as damage in them fails the
  // whole read.
  DbFolderTree tree;
  return ReadDatabaseFile(bytes, nodes, tree, error);
}
bool ReadDatabaseFile(const std::vector<uint8_t>& bytes, std::vector<DbNodeImage>& nodes, DbFolderTree& tree,
                      std::string& error, std::optional<SaveMark>* mark) {
  return Guarded(error, [&] {
    // Everything is read into locals and moved out at the end, so an error in the last chunk still
    // leaves the caller's nodes, tree and mark as they were.
    DbFolderTree read;
    std::optional<SaveMark> readMark;
    std::vector<DbNodeImage> result = DatabaseFrom(bytes, read, readMark);
    nodes = std::move(result);
    tree = std::move(read);
    if (mark)
      *mark = readMark;
  });
}

// Joins the host's records and tables into one node for each id. The map gives the result rising
// ids, so ids 9 and 3 come out as 3, 9. An id 7 with both records and a table becomes a single
// node with both flags set.
std::vector<DbNodeImage> CurrentDatabase() {
  std::map<ULONGLONG, DbNodeImage> nodes;
  for (ULONGLONG id : kytyp::DbObjectIds()) {
    DbNodeImage& node = nodes[id];
    node.id = id;
    node.name = u"SpecificationStylesObject";
    node.hasRecords = true;
    // An id for which the host answers no records still becomes a record node, with an empty list.
    node.records = kytyp::DbRecords(id).value_or(std::vector<kytyp::DbRecordImage>());
  }
  for (kytyp::DbTableImage& table : kytyp::DbTables()) {
    DbNodeImage& node = nodes[table.id];
    node.id = table.id;
    // A node from the first loop keeps the name it was given there; the table's own name is used
    // only where there are no records.
    if (!node.hasRecords)
      node.name = table.name;
    node.hasTable = true;
    node.columns = table.columns;
    node.rows = std::move(table.rows);
    node.columnNames = std::move(table.columnNames);
  }
  std::vector<DbNodeImage> result;
  for (auto& [id, node] : nodes)
    result.push_back(std::move(node));
  return result;
}

// Goes in two steps: the tables together in one call, whose refusal ends the function, then the
// records node by node. When the tables are refused, no records have been set yet.
bool InstallDatabase(const std::vector<DbNodeImage>& nodes, std::string& error) {
  std::vector<kytyp::DbTableImage> tables;
  for (const DbNodeImage& node : nodes)
    if (node.hasTable)
      tables.push_back(kytyp::DbTableImage{node.id, node.name, node.columns, node.rows, node.columnNames});
  if (!kytyp::SetDbTables(tables)) {
    error = "the tables do not fit the host database";
    return false;
  }
  // Only nodes with records are handled, so a node that has just a table makes no call here, not
  // even with an empty list.
  for (const DbNodeImage& node : nodes)
    if (node.hasRecords)
      kytyp::SetDbRecords(node.id, node.records);
  return true;
}

DbFolderTree CurrentDbFolders() {
  // The values fill the members by position (folders, elements, items, then parameter sets and
  // browser, both empty for now), so the order of DbFolderTree's members matters here.
  DbFolderTree tree{kytyp::DbFolders(), kytyp::DbElements(), kytyp::DbItems(), {}, {}};
  // A browser image equal to a fresh one is left out, so that a database without browser nodes is
  // saved without their chunk.
  if (kytyp::BrowserNodesImage browser = kytyp::BrowserNodes(); browser != kytyp::BrowserNodesImage())
    tree.browser = std::move(browser);
  // The host is asked for each element in turn. An element without a parameter set gets no entry,
  // which is not the same as an entry with an empty set.
  for (const kytyp::DbElementImage& element : tree.elements)
    if (std::optional<std::vector<kytyp::ParamImage>> params = kytyp::DbElementParams(element.id))
      tree.params.push_back(DbElementParamSet{element.id, std::move(*params)});
  return tree;
}

// Gives the host the whole tree or, when a part of it is refused, puts back the folders, elements,
// items and parameter sets it had before.
bool InstallDbFolders(const DbFolderTree& tree, std::string& error) {
  // Must be taken before the first call that changes the host, or there would be nothing to go
  // back to.
  const DbFolderTree kept = CurrentDbFolders();
  // The && keeps the items from being set when the folders and elements were refused. The items
  // refer to elements by id, so the elements go first.
  bool fits = kytyp::SetDbFolders(tree.folders, tree.elements) && kytyp::SetDbItems(tree.items);
  std::set<ULONGLONG> given;
  // Once fits is false the later sets are passed over without a call. insert answers false for an
  // element seen before, so two sets for element 5 make the tree unfit at the second.
  for (const DbElementParamSet& set : tree.params)
    fits = fits && given.insert(set.id).second && kytyp::SetDbElementParams(set.id, set.params);
  if (fits) {
    // Comes last, when nothing can be refused any more, and so the way back below has no browser
    // nodes to restore.
    if (tree.browser)
      kytyp::SetBrowserNodes(*tree.browser);
    return true;
  }
  // Follows the order of the installation: folders with their elements, then the items and
  // parameter sets that refer to those elements. Sets that the failed attempt had already given to
  // elements of the kept tree are overwritten where the kept tree has a set of its own.
  kytyp::SetDbFolders(kept.folders, kept.elements);
  kytyp::SetDbItems(kept.items);
  for (const DbElementParamSet& set : kept.params)
    kytyp::SetDbElementParams(set.id, set.params);
  error = "the folders and elements do not fit the host database";
  return false;
}
} // namespace kyhost
