// IKyrStream: the host's chunked binary stream, made by kyrCreateStream. Entities,
// specifications, styles, routes and gear calculators store themselves in it, and
// the host keeps it in drawings and settings.
//
// Encoding. A stream is a sequence of fields. Every field starts with a one-byte tag
// that names its kind, followed by its payload; all numbers are little-endian.
//
//   tag   kind            payload                                   written by / read by
//   0x01  int             int32                                     writeInt / readInt
//   0x02  double          IEEE 754 binary64 (8 bytes)               writeDouble / readDouble
//   0x03  byte            one byte                                  writeByte, writeBool / readByte, readBool
//   0x04  text            uint32 n, then n UTF-16 code units        writeText, writeKyrString / readText, readKyrString
//   0x05  byte block      uint32 n, then n bytes                    writeBytes / readBytes, readByteArray
//   0x06  16-byte id      GUID: uint32, uint16, uint16, 8 bytes     writeGuid / readGuid
//   0x07  work id         GUID as above, int32 sub-identifier       writeWorkId / readWorkId
//   0x08  object ref      as the work id                            writeObjectId / readObjectId
//   0x09  value           int32 type, then the value (below)        writeVariant / readVariant
//   0x0A  nested stream   uint32 n, then n bytes of a whole stream  writeStream / readStream
//   0x0B  chunk           uint16 major, uint16 minor, uint32 n,     beginChunk + endChunk /
//                         then n bytes of fields (the chunk body)   readChunk + endReadChunk
//   0x0C  point           three binary64 x, y, z                    writePoint / readPoint
//   0x0D  vector          three binary64 x, y, z                    writeVector / readVector
//   0x0E  geometry        a geometry item (below)                   writeGeometry / readGeometry
//   0x0F  geometry array  uint32 n, then n geometry items           writeGeometryArray /
//                                                                   readGeometryArray
//   0x10  object id array uint32 n, then n work ids as above        writeObjectIdArray /
//                                                                   readObjectIdArray
//
// A geometry item (KyrEntityGeometry): int32 type, uint32 colour, uint32 attributes,
// one byte visible (0 hidden, else shown), the shape, then uint32 n and n pairs of
// int32 property number and int32 value. The shape by type, all binary64: 0 nothing;
// 1 point x, y, z; 256 line start, end; 512 arc centre, normal, reference vector,
// radius, start angle, end angle; 0x10000 plane origin, normal; 0x20000 cylinder
// base, axis, radius; 0x40000 cone base, axis, base radius, top radius; 0x80000 torus
// centre, normal, ring radius, tube radius; 0x100000 sphere centre, radius; 0x200000
// triangle three corners; 0x8000000 arrow start, vector, size, head size. Items of
// other types (texts, hatches, polylines, dimension arrows) are not stored: their
// write answers E_INVALIDARG. A point, vector or shape value that is not finite, and
// a type not listed, read as KYRSTM_E_CORRUPT.
//
// A value (KYRVariant) after its type: 0 nothing; 1 int32; 3 binary64; 8 one byte
// (0 false, else true); 9 uint32 n and n UTF-16 units; 5, 6 uint32 n and n int32 or
// binary64; 7 uint32 n and n texts, each uint32 m and m UTF-16 units; 11 uint32 n and
// n bytes; 20 GUID and int32 sub-identifier. No other type is stored: writing a 64-bit
// integer (21) answers E_INVALIDARG and writes nothing, and type 21 reads as corrupt.
//
// Chunks nest. A chunk carries the length of its body, so a reader can close a chunk
// at any point: endReadChunk (or seek with mode 3) moves past whatever of the body it
// did not read, which is how a reader skips a chunk it does not know, or the trailing
// fields that a newer minor number added. Within an open chunk the reads see only its
// body.
//
// Reading. Reads never run past the data: a read that fails changes nothing, the
// position included, and answers
//   KYRSTM_E_END      nothing more to read in the open chunk (or the stream), or the
//                     field is cut short by the end of the data (truncated data);
//   KYRSTM_E_TYPE     the next field is of another kind than the read asks for;
//   KYRSTM_E_CORRUPT  a field or chunk length that runs past the chunk it lies in, a
//                     count above 2^31-1, or a value of an unknown type;
//   E_UNEXPECTED      closing a chunk that is not open; handing on (writeStream,
//                     copyTo, saveToText) a stream that has a written chunk still open;
//   E_POINTER         a null output.
// Writes always append at the end of the data; reads move a position of their own
// from the start. A write that fails (a bad argument, or E_OUTOFMEMORY) writes nothing.
#pragma once

#include <type_traits>

#include <unknwn.h>
#include <windows.h>

#include <KYRVariant.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyTypApi.h>
#include <KyrString.h>
#include <kyrWorkID.h>

inline constexpr HRESULT KYRSTM_E_END = static_cast<HRESULT>(0x8003001Eu);
inline constexpr HRESULT KYRSTM_E_TYPE = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT KYRSTM_E_CORRUPT = static_cast<HRESULT>(0x80030109u);

// {00000001-0002-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyrStream = {0x00000001, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// seek modes
inline constexpr int KYRSTM_SEEK_START = -1;    // offset in bytes from the start; closes every read chunk
inline constexpr int KYRSTM_SEEK_CHUNK_END = 3; // offset 0: past the end of the chunk being read, closing it

// A reference-counted host interface: QueryInterface answers the stream for
// IID_IKyrStream and IID_IUnknown; a new stream has one reference, held by its
// creator, and the last Release destroys it.
class KyrEntityGeometry;
class kyrGeomEntArray;
class kyrWorkIDArray;

struct IKyrStream : IUnknown {
  // Chunks. The reserved arguments are 0; readChunk stores 0 through a reserved
  // pointer that is not null. Either number pointer of readChunk may be null.
  virtual HRESULT beginChunk(WORD major, WORD minor, DWORD reserved) = 0;
  virtual HRESULT endChunk() = 0;
  virtual HRESULT readChunk(WORD* major, WORD* minor, DWORD* reserved) = 0;
  virtual HRESULT endReadChunk() = 0;

  virtual HRESULT writeInt(LONG value) = 0;
  virtual HRESULT readInt(LONG* value) = 0;
  virtual HRESULT writeDouble(double value) = 0;
  virtual HRESULT readDouble(double* value) = 0;
  virtual HRESULT writeBool(bool value) = 0;
  virtual HRESULT readBool(bool* value) = 0; // any byte but 0 reads as true
  virtual HRESULT writeByte(BYTE value) = 0;
  virtual HRESULT readByte(BYTE* value) = 0;

  // Texts. writeText writes length characters of text, or up to its terminating zero
  // when length is 0 or less (never past the zero); a null text is written as the
  // empty text; reserved is not used. All text writes are read back by every text read.
  virtual HRESULT writeText(const WCHAR* text, int length = 0, bool reserved = true) = 0;
  virtual HRESULT writeKyrString(const KyrStringW& text) = 0;
  // Into a buffer of bufferBytes bytes: as much of the text as fits with a
  // terminating zero (a longer text is cut); E_INVALIDARG when not even the zero fits.
  virtual HRESULT readText(WCHAR* buffer, int bufferBytes) = 0;
  // Into a string, which ends at the first zero unit of the stored text, if any.
  virtual HRESULT readText(KyrStringW* text) = 0;
  virtual HRESULT readKyrString(KyrStringW* text) = 0;

  // A byte block. readBytes stores the block's length through length (when not null)
  // and copies as much of it as fits into buffer; the whole block is read either way,
  // so the caller can tell a block of another size by the length.
  virtual HRESULT writeBytes(const void* data, int length) = 0;
  virtual HRESULT readBytes(void* buffer, int bufferSize, int* length) = 0;

  // Ids: the 16-byte id alone; the work id as the plain id (the length argument is -1,
  // the whole id); the work id as an object reference. Each reads back only by its own
  // read, and both work id forms give back the id written, sub-identifier included.
  virtual HRESULT writeGuid(const GUID& id) = 0;
  virtual HRESULT readGuid(GUID* id) = 0;
  virtual HRESULT writeWorkId(const kyrWorkID& id, int length = -1) = 0;
  virtual HRESULT readWorkId(kyrWorkID* id) = 0;
  virtual HRESULT writeObjectId(const kyrWorkID& id) = 0;
  virtual HRESULT readObjectId(kyrWorkID* id) = 0;

  virtual HRESULT writeVariant(const KYRVariant& value) = 0;
  virtual HRESULT readVariant(KYRVariant* value) = 0; // value is unchanged on failure

  // Nested streams. writeStream writes the whole content of stream (a null stream as an
  // empty one), whatever its read position. readStream appends the nested content to
  // target, which the caller normally empties first; flags are 0. The streams handed
  // in here and to copyTo are streams of kyrCreateStream (E_INVALIDARG otherwise).
  virtual HRESULT writeStream(IKyrStream* stream) = 0;
  virtual HRESULT readStream(IKyrStream* target, DWORD flags) = 0;

  // The read position: KYRSTM_SEEK_START (-1) or KYRSTM_SEEK_CHUNK_END (3);
  // E_INVALIDARG for any other mode or an offset outside the data.
  virtual HRESULT seek(LONG offset, int mode) = 0;
  virtual bool isEmpty() = 0; // no data at all
  virtual bool isEnd() = 0;   // nothing more to read in the open chunk (or the stream)
  // Empty the stream: no data, position at the start, no open chunks; flags are 0.
  virtual HRESULT clear(DWORD flags) = 0;
  virtual HRESULT reset(DWORD flags) = 0; // the same as clear
  // Appends the whole content of this stream to target; positions stay.
  virtual HRESULT copyTo(IKyrStream* target) = 0;
  // The text form: two upper-case hex digits per byte. loadFromText (either case)
  // replaces the content and rewinds; a text that is not such a form leaves the stream
  // unchanged and answers KYRSTM_E_CORRUPT.
  virtual HRESULT saveToText(KyrStringW* text) = 0;
  virtual HRESULT loadFromText(const WCHAR* text) = 0;

  // A byte block read back whole, as a byte array value (KYRVariant type 11; an empty
  // block gives an empty array), for blocks whose length the reader does not know
  // beforehand. bytes is unchanged on failure.
  virtual HRESULT readByteArray(KYRVariant* bytes) = 0;

  // Geometry fields (tags 0x0C to 0x10 above). Every read leaves its output unchanged
  // on failure; an array read replaces the array's content.
  virtual HRESULT writePoint(const KyGePoint3d& point) = 0;
  virtual HRESULT readPoint(KyGePoint3d* point) = 0;
  virtual HRESULT writeVector(const KyGeVector3d& vector) = 0;
  virtual HRESULT readVector(KyGeVector3d* vector) = 0;
  virtual HRESULT writeGeometry(const KyrEntityGeometry& geometry) = 0;
  virtual HRESULT readGeometry(KyrEntityGeometry* geometry) = 0;
  virtual HRESULT writeGeometryArray(const kyrGeomEntArray& geometry) = 0;
  virtual HRESULT readGeometryArray(kyrGeomEntArray* geometry) = 0;
  virtual HRESULT writeObjectIdArray(const kyrWorkIDArray& ids) = 0;
  virtual HRESULT readObjectIdArray(kyrWorkIDArray* ids) = 0;

protected:
  ~IKyrStream() = default;
};

// A new empty stream with one reference through out; flags are 0. E_POINTER for a
// null out; E_OUTOFMEMORY with *out null when none can be made.
KYTYP_API HRESULT kyrCreateStream(IKyrStream** out, DWORD flags);

// The form the plug-ins call: fills a holder of IKyrStream (a smart pointer that takes
// its own reference on assignment, MComQIPtr), which is emptied when no stream is made.
template <class Holder> inline HRESULT kyrCreateStream(Holder& holder, DWORD flags) {
  static_assert(!std::is_pointer_v<Holder>, "a raw pointer holds no reference: pass its address");
  IKyrStream* stream = nullptr;
  const HRESULT hr = kyrCreateStream(&stream, flags);
  holder = stream;
  if (stream)
    stream->Release();
  return hr;
}
