// The host stream: a memory stream in the field and chunk encoding of KyrStream.h.

#include <KyTypHost.h>
#include <KyrArray.h>
#include <KyrEntityGeometry.h>
#include <KyrStream.h>

#include "HexText.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// The type byte written in front of a field. Reading checks it before touching the value, so a
// field read as a type with another tag fails with KYRSTM_E_TYPE. These numbers are part of the
// stored data: changing one makes streams already saved unreadable.
enum Tag : BYTE {
  kTagInt = 0x01,
  kTagDouble = 0x02,
  kTagByte = 0x03,
  kTagText = 0x04,
  kTagBytes = 0x05,
  kTagGuid = 0x06,
  kTagWorkId = 0x07,
  kTagObjectId = 0x08,
  kTagVariant = 0x09,
  kTagStream = 0x0A,
  kTagChunk = 0x0B,
  kTagPoint = 0x0C,
  kTagVector = 0x0D,
  kTagGeometry = 0x0E,
  kTagGeometryArray = 0x0F,
  kTagObjectIdArray = 0x10,
};

// The shape of a stored geometry item as its numbers: how many binary64 values each
// stored type carries. Types not listed are not stored.
int GeometryValueCount(int type) {
  // This count must agree with what ShapeValues fills and SetShape takes, and must stay within the
  // 12 element buffers of Encoder::Geometry and Decoder::Geometry. An arc reaches that maximum:
  // centre 3, normal 3, reference vector 3, then radius and two angles. The -1 makes the write
  // methods refuse an item before any byte is written, and makes a read report KYRSTM_E_CORRUPT.
  switch (type) {
  case KYRGEOM_NONE: return 0;
  case KYRGEOM_POINT: return 3;
  case KYRGEOM_LINE: return 6;
  case KYRGEOM_ARC: return 12;
  case KYRGEOM_FACE: return 6;
  case KYRGEOM_CYLINDER: return 7;
  case KYRGEOM_CONE: return 8;
  case KYRGEOM_TORUS: return 8;
  case KYRGEOM_SPHERE: return 4;
  case KYRGEOM_TRIANGLE: return 9;
  case KYRGEOM_ARROW: return 8;
  default: return -1;
  }
}

// The fewest bytes a stored geometry item takes (type, colour, attributes, visible,
// property count).
constexpr uint64_t kMinGeometryBytes = 17;

void PutPoint(double* v, const KyGePoint3d& p) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}
void PutVector(double* v, const KyGeVector3d& p) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}
KyGePoint3d GetPoint(const double* v) { return KyGePoint3d(v[0], v[1], v[2]); }
KyGeVector3d GetVector(const double* v) { return KyGeVector3d(v[0], v[1], v[2]); }

// The shape's numbers of an item of a stored type.
void ShapeValues(const KyrEntityGeometry& g, double* v) {
  // Shared scratch for the getters; a case uses as many of them as its shape needs. The order in
  // which values go into v is the storage order, so a change here needs the same change in
  // SetShape.
  KyGePoint3d p[3];
  KyGeVector3d w;
  double a = 0.0;
  double b = 0.0;
  switch (g.getType()) {
  case KYRGEOM_POINT:
    g.getPoint(p[0]);
    PutPoint(v, p[0]);
    break;
  case KYRGEOM_LINE:
    g.getLine(p[0], p[1]);
    PutPoint(v, p[0]);
    PutPoint(v + 3, p[1]);
    break;
  case KYRGEOM_ARC: {
    KyGeCircArc3d arc;
    g.getArc(arc);
    PutPoint(v, arc.center());
    PutVector(v + 3, arc.normal());
    PutVector(v + 6, arc.refVec());
    v[9] = arc.radius();
    v[10] = arc.startAng();
    v[11] = arc.endAng();
    break;
  }
  case KYRGEOM_FACE:
    g.getPlane(p[0], w);
    PutPoint(v, p[0]);
    PutVector(v + 3, w);
    break;
  case KYRGEOM_CYLINDER:
    g.getCylinder(p[0], w, a);
    PutPoint(v, p[0]);
    PutVector(v + 3, w);
    v[6] = a;
    break;
  case KYRGEOM_CONE:
    g.getCone(p[0], w, a, b);
    PutPoint(v, p[0]);
    PutVector(v + 3, w);
    v[6] = a;
    v[7] = b;
    break;
  case KYRGEOM_TORUS:
    g.getTorus(p[0], w, a, b);
    PutPoint(v, p[0]);
    PutVector(v + 3, w);
    v[6] = a;
    v[7] = b;
    break;
  case KYRGEOM_SPHERE:
    g.getSphere(p[0], a);
    PutPoint(v, p[0]);
    v[3] = a;
    break;
  case KYRGEOM_TRIANGLE:
    g.getTriangle(p[0], p[1], p[2]);
    PutPoint(v, p[0]);
    PutPoint(v + 3, p[1]);
    PutPoint(v + 6, p[2]);
    break;
  case KYRGEOM_ARROW:
    g.getArrow(p[0], w, a, b);
    PutPoint(v, p[0]);
    PutVector(v + 3, w);
    v[6] = a;
    v[7] = b;
    break;
  default: break;
  }
}

// An item of a stored type from its numbers.
void SetShape(KyrEntityGeometry& g, int type, const double* v) {
  // Mirrors the offsets of ShapeValues: for a cone, v[0..2] is the point, v[3..5] the vector, v[6]
  // and v[7] the two scalars. The default case serves KYRGEOM_NONE, which carries no values;
  // Decoder::Geometry has already turned away types that are not stored.
  switch (type) {
  case KYRGEOM_POINT: g.setPoint(GetPoint(v)); break;
  case KYRGEOM_LINE: g.setLine(GetPoint(v), GetPoint(v + 3)); break;
  case KYRGEOM_ARC: g.setArc(KyGeCircArc3d(GetPoint(v), GetVector(v + 3), GetVector(v + 6), v[9], v[10], v[11])); break;
  case KYRGEOM_FACE: g.setPlane(GetPoint(v), GetVector(v + 3)); break;
  case KYRGEOM_CYLINDER: g.setCylinder(GetPoint(v), GetVector(v + 3), v[6]); break;
  case KYRGEOM_CONE: g.setCone(GetPoint(v), GetVector(v + 3), v[6], v[7]); break;
  case KYRGEOM_TORUS: g.setTorus(GetPoint(v), GetVector(v + 3), v[6], v[7]); break;
  case KYRGEOM_SPHERE: g.setSphere(GetPoint(v), v[3]); break;
  case KYRGEOM_TRIANGLE: g.setTriangle(GetPoint(v), GetPoint(v + 3), GetPoint(v + 6)); break;
  case KYRGEOM_ARROW: g.setArrow(GetPoint(v), GetVector(v + 3), v[6], v[7]); break;
  default: g.setNull(); break;
  }
}

// Lengths are stored in 32 bits; the data stays within what a signed length can say.
constexpr size_t kMaxData = 0x7FFFFFFF;
// The length of a chunk whose end was not written yet.
constexpr uint32_t kOpenChunkLength = 0xFFFFFFFF;

// Raised by the KyrMemStream constructor and lowered by its destructor, so a count that does not
// return to its earlier value shows an unreleased stream.
std::atomic<int64_t> gLiveStreams{0};
// Counts creation calls that passed the null check, including those that were made to fail.
std::atomic<uint64_t> gCreateCalls{0};
std::atomic<uint64_t> gFailFromCall{0}; // creation call number from which creation fails; 0 never

// Appends fields in the stream encoding.
struct Encoder {
  // Refers to the stream's own buffer, so fields are appended in place. The encoder does no size
  // check or rollback; KyrMemStream::Write does both around it.
  std::vector<BYTE>& out;

  void Byte(BYTE b) { out.push_back(b); }
  // Low byte first, built by shifts, so the stored form does not depend on the byte order of the
  // machine: 0x0102 becomes 02 01.
  void U16(uint16_t v) {
    Byte(static_cast<BYTE>(v));
    Byte(static_cast<BYTE>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int k = 0; k < 4; ++k)
      Byte(static_cast<BYTE>(v >> (8 * k)));
  }
  void U64(uint64_t v) {
    for (int k = 0; k < 8; ++k)
      Byte(static_cast<BYTE>(v >> (8 * k)));
  }
  void I32(LONG v) { U32(static_cast<uint32_t>(v)); }
  void Double(double d) {
    uint64_t bits = 0;
    // Copies the bit pattern rather than converting the value, so NaN payloads and negative zero
    // are kept. The value 1.0 has the bits 0x3FF0000000000000 and is stored as 00 00 00 00 00 00
    // F0 3F.
    std::memcpy(&bits, &d, sizeof bits);
    U64(bits);
  }
  void Guid(const GUID& g) {
    // The three integer parts go through the low-byte-first writers while Data4 is copied in
    // order, 16 bytes in total. Decoder::Guid relies on exactly this layout.
    U32(g.Data1);
    U16(g.Data2);
    U16(g.Data3);
    for (BYTE b : g.Data4)
      Byte(b);
  }
  void WorkId(const kyrWorkID& id) {
    Guid(id.id);
    I32(id.subId);
  }
  void Units(const WCHAR* text, size_t n) {
    // The length counts 16-bit units, not bytes, and no terminator is stored. The text "A" gives
    // 01 00 00 00 41 00.
    U32(static_cast<uint32_t>(n));
    for (size_t k = 0; k < n; ++k)
      U16(text[k]);
  }
  void Raw(const BYTE* data, size_t n) {
    // The length is cut to 32 bits here, so callers must pass a size that fits.
    U32(static_cast<uint32_t>(n));
    out.insert(out.end(), data, data + n);
  }

  void Doubles(const double* v, int n) {
    for (int k = 0; k < n; ++k)
      Double(v[k]);
  }
  // The caller checked that the type is stored.
  void Geometry(const KyrEntityGeometry& g) {
    const int type = g.getType();
    I32(type);
    U32(g.getColor());
    U32(g.getAttributes());
    Byte(g.isVisible() ? 1 : 0);
    // Zeroed because ShapeValues leaves the buffer alone for KYRGEOM_NONE. The count from
    // GeometryValueCount then decides how many of the 12 values are stored.
    double v[12] = {};
    ShapeValues(g, v);
    Doubles(v, GeometryValueCount(type));
    const KyGeomExtendedPropArray& props = g.getExtendedProperties();
    // Properties follow as pairs of 32-bit integers, 8 bytes a pair, which is the element size
    // Decoder::Geometry passes to Count.
    U32(static_cast<uint32_t>(props.getCount()));
    for (int k = 0; k < props.getCount(); ++k) {
      int property = 0;
      int value = 0;
      props.getAt(k, &property, &value);
      I32(property);
      I32(value);
    }
  }

  void Variant(const KYRVariant& v) {
    // The type goes first because it decides the layout of the rest. Array types then store a
    // 32-bit count and their elements without separate tags; an empty variant is just its type.
    const int type = v.GetType();
    I32(type);
    const int count = v.GetCount();
    switch (type) {
    case KYRVT_INT: I32(v.GetInt()); break;
    case KYRVT_DOUBLE: Double(v.GetDouble()); break;
    case KYRVT_BOOL: Byte(v.GetBool() ? 1 : 0); break;
    case KYRVT_STRING: {
      const KyrStringW text = v.ToString();
      Units(text, static_cast<size_t>(text.GetLength()));
      break;
    }
    case KYRVT_INT_ARRAY:
      U32(static_cast<uint32_t>(count));
      for (int n = 0; n < count; ++n)
        I32(v.GetIntArray()[n]);
      break;
    case KYRVT_DOUBLE_ARRAY:
      U32(static_cast<uint32_t>(count));
      for (int n = 0; n < count; ++n)
        Double(v.GetDoubleArray()[n]);
      break;
    case KYRVT_STRING_ARRAY:
      U32(static_cast<uint32_t>(count));
      for (int n = 0; n < count; ++n) {
        const KyrStringW& text = v.GetStringArray()[n];
        Units(text, static_cast<size_t>(text.GetLength()));
      }
      break;
    case KYRVT_BYTE_ARRAY: Raw(v.GetByteArray(), static_cast<size_t>(count)); break;
    case KYRVT_WORKID: WorkId(v.GetWorkId()); break;
    default: // empty
      break;
    }
  }
};

// Reads fields from data[pos, limit); limit is the end of the innermost open chunk or
// of the data. The first failure is kept and every later step fails with it.
struct Decoder {
  // The decoder borrows the buffer and does not own it. It needs pos <= limit <= size, since Need
  // subtracts these unsigned values and would wrap round otherwise. It works on its own copy of
  // the position, so abandoning a decoder leaves the stream where it was.
  const BYTE* data;
  size_t size;
  size_t pos;
  size_t limit;
  HRESULT error = S_OK;

  bool Fail(HRESULT hr) {
    // Keeping the first error matters because a later one would be only its consequence. The false
    // result lets callers fail and return in one expression.
    if (SUCCEEDED(error))
      error = hr;
    return false;
  }
  bool Start(BYTE tag) {
    if (FAILED(error))
      return false;
    // Reaching the end of an open chunk gives KYRSTM_E_END even when more data follows that chunk,
    // so a reader cannot run on into the next one.
    if (pos >= limit)
      return Fail(KYRSTM_E_END);
    if (data[pos] != tag)
      return Fail(KYRSTM_E_TYPE);
    ++pos;
    return true;
  }
  // n more bytes lie within the chunk. Past the data they are cut off; within the
  // data but past the chunk the length that led here is wrong.
  bool Need(uint64_t n) {
    if (FAILED(error))
      return false;
    // Compares with what is left instead of adding n to pos, so a huge n cannot overflow. With pos
    // 10, limit 14 and size 30, asking for 8 gives KYRSTM_E_CORRUPT, since the data has 20 bytes
    // left but the chunk only 4; asking for 25 gives KYRSTM_E_END.
    if (n <= limit - pos)
      return true;
    return Fail(n > size - pos ? KYRSTM_E_END : KYRSTM_E_CORRUPT);
  }
  bool Byte(BYTE& b) {
    if (!Need(1))
      return false;
    b = data[pos++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (!Need(2))
      return false;
    v = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
    pos += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (!Need(4))
      return false;
    v = 0;
    for (int k = 0; k < 4; ++k)
      v |= static_cast<uint32_t>(data[pos + k]) << (8 * k);
    pos += 4;
    return true;
  }
  bool I32(LONG& v) {
    uint32_t u = 0;
    if (!U32(u))
      return false;
    v = static_cast<LONG>(u);
    return true;
  }
  bool Double(double& d) {
    if (!Need(8))
      return false;
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k)
      bits |= static_cast<uint64_t>(data[pos + k]) << (8 * k);
    pos += 8;
    std::memcpy(&d, &bits, sizeof d);
    return true;
  }
  bool Guid(GUID& g) {
    // One check covers the whole value (4 + 2 + 2 + 8 bytes), so the part reads below cannot fail
    // and their results are not tested. g is assigned last and stays unchanged on failure.
    if (!Need(16))
      return false;
    GUID r{};
    uint32_t d1 = 0;
    uint16_t d2 = 0;
    uint16_t d3 = 0;
    U32(d1);
    U16(d2);
    U16(d3);
    r.Data1 = d1;
    r.Data2 = d2;
    r.Data3 = d3;
    std::memcpy(r.Data4, data + pos, 8);
    pos += 8;
    g = r;
    return true;
  }
  bool WorkId(kyrWorkID& id) {
    // 16 bytes of GUID and 4 of subId. readObjectIdArray uses the same 20 as its element size.
    if (!Need(20))
      return false;
    kyrWorkID r{};
    Guid(r.id);
    I32(r.subId);
    id = r;
    return true;
  }
  // A count of elements of at least minSize bytes each, checked against what is left.
  bool Count(uint32_t& n, uint64_t minSize) {
    if (!U32(n))
      return false;
    // Counts are handed on as int to arrays and variants, so anything above INT_MAX is refused
    // before a cast could make it negative.
    if (n > static_cast<uint32_t>(INT_MAX))
      return Fail(KYRSTM_E_CORRUPT);
    // Tests the count before callers allocate, so a damaged count cannot ask for far more elements
    // than the remaining bytes could hold. The product is formed in 64 bits and cannot wrap. With
    // 40 bytes left and minSize 8, 5 passes and 6 fails. The elements themselves are not consumed
    // here.
    if (!Need(static_cast<uint64_t>(n) * minSize))
      return false;
    return true;
  }
  bool Units(std::u16string& text) {
    uint32_t n = 0;
    if (!Count(n, 2))
      return false;
    // Count has already shown that 2 * n bytes are present, so the loop indexes the data without
    // further checks.
    text.resize(n);
    for (uint32_t k = 0; k < n; ++k)
      text[k] = static_cast<char16_t>(data[pos + 2 * k] | data[pos + 2 * k + 1] << 8);
    pos += 2 * static_cast<size_t>(n);
    return true;
  }
  // A text stops at a zero unit, as the strings that hold it do.
  bool Text(KyrStringW& text) {
    std::u16string units;
    if (!Units(units))
      return false;
    // Building from c_str() drops everything from the first zero unit on, yet the position has
    // passed the full stored length. Stored units A, B, 0, C give "AB", and the next field is
    // still found correctly.
    text = KyrStringW(units.c_str());
    return true;
  }
  bool Block(const BYTE*& bytes, uint32_t& n) {
    if (!Count(n, 1))
      return false;
    // Hands out a pointer into the stream's buffer instead of a copy. It is valid only until that
    // buffer changes, so callers must copy before they write to the same stream.
    bytes = data + pos;
    pos += n;
    return true;
  }

  // n binary64 values that must all be finite.
  bool Finite(double* v, int n) {
    // The early check makes each Double below certain to have its bytes, which leaves the
    // finiteness test as the one way to fail inside the loop. Plain double fields and variants do
    // not come through here and may hold NaN or infinity.
    if (!Need(8 * static_cast<uint64_t>(n)))
      return false;
    for (int k = 0; k < n; ++k) {
      Double(v[k]);
      if (!std::isfinite(v[k]))
        return Fail(KYRSTM_E_CORRUPT);
    }
    return true;
  }
  bool Geometry(KyrEntityGeometry& out) {
    LONG type = 0;
    uint32_t colour = 0;
    uint32_t attributes = 0;
    BYTE visible = 0;
    if (!I32(type) || !U32(colour) || !U32(attributes) || !Byte(visible))
      return false;
    const int values = GeometryValueCount(type);
    // Must come before Finite, which would turn a negative count into a huge unsigned one.
    if (values < 0)
      return Fail(KYRSTM_E_CORRUPT);
    double v[12] = {};
    if (!Finite(v, values))
      return false;
    uint32_t n = 0;
    if (!Count(n, 8))
      return false;
    // Built in a local item and moved out at the end, so a failure earlier on leaves the caller's
    // item untouched.
    KyrEntityGeometry g;
    SetShape(g, type, v);
    g.setColor(colour);
    g.setAttributes(attributes);
    g.setVisible(visible != 0);
    for (uint32_t k = 0; k < n; ++k) {
      LONG property = 0;
      LONG value = 0;
      // The results need no test, because Count has verified 8 bytes for each pair.
      I32(property);
      I32(value);
      g.setIProperty(property, value);
    }
    out = std::move(g);
    return true;
  }

  bool Variant(KYRVariant& out) {
    LONG type = 0;
    if (!I32(type))
      return false;
    // Filled locally and moved to out after the switch, so a truncated or unknown value does not
    // disturb what the caller holds.
    KYRVariant v;
    switch (type) {
    case KYRVT_EMPTY: break;
    case KYRVT_INT: {
      LONG i = 0;
      if (!I32(i))
        return false;
      v.SetInt(i);
      break;
    }
    case KYRVT_DOUBLE: {
      double d = 0.0;
      if (!Double(d))
        return false;
      v.SetDouble(d);
      break;
    }
    case KYRVT_BOOL: {
      BYTE b = 0;
      if (!Byte(b))
        return false;
      v.SetBool(b != 0);
      break;
    }
    case KYRVT_STRING: {
      KyrStringW text;
      if (!Text(text))
        return false;
      v.SetString(text);
      break;
    }
    case KYRVT_INT_ARRAY: {
      uint32_t n = 0;
      // The 4 and the 8 of the next case are exact element sizes, so after Count the element reads
      // cannot run out of data.
      if (!Count(n, 4))
        return false;
      std::vector<LONG> items(n);
      for (auto& item : items)
        I32(item);
      v.SetIntArray(items.data(), static_cast<int>(n));
      break;
    }
    case KYRVT_DOUBLE_ARRAY: {
      uint32_t n = 0;
      if (!Count(n, 8))
        return false;
      std::vector<double> items(n);
      for (auto& item : items)
        Double(item);
      v.SetDoubleArray(items.data(), static_cast<int>(n));
      break;
    }
    case KYRVT_STRING_ARRAY: {
      uint32_t n = 0;
      // A string takes at least its 4 byte length, so this is only a lower bound for the elements.
      // Each Text call therefore still has to be tested.
      if (!Count(n, 4))
        return false;
      std::vector<KyrStringW> items(n);
      for (auto& item : items)
        if (!Text(item))
          return false;
      v.SetStringArray(items.data(), static_cast<int>(n));
      break;
    }
    case KYRVT_BYTE_ARRAY: {
      const BYTE* bytes = nullptr;
      uint32_t n = 0;
      if (!Block(bytes, n))
        return false;
      v.SetByteArray(bytes, static_cast<int>(n));
      break;
    }
    case KYRVT_WORKID: {
      kyrWorkID id{};
      if (!WorkId(id))
        return false;
      v.SetWorkId(id);
      break;
    }
    default: return Fail(KYRSTM_E_CORRUPT);
    }
    out = std::move(v);
    return true;
  }
};

// Holds all fields in one byte vector. Writes append at its end, while reads advance a separate
// position, so writing does not move the reader. Chunks nest through two stacks: m_writeHeads
// remembers where lengths must be filled in, m_readEnds limits how far reads may go. Field methods
// go through Write or Read, which put the buffer back or leave the position alone on failure, so a
// caller can retry a failed read as another type.
class KyrMemStream final : public IKyrStream {
public:
  KyrMemStream() { ++gLiveStreams; }
  KyrMemStream(const KyrMemStream&) = delete;
  KyrMemStream& operator=(const KyrMemStream&) = delete;

  // Gives null for any other implementation of IKyrStream. Methods that take a second stream
  // depend on this, because they reach into its buffer directly.
  static KyrMemStream* From(IKyrStream* stream) { return dynamic_cast<KyrMemStream*>(stream); }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (iid == IID_IKyrStream || iid == IID_IUnknown) {
      *out = static_cast<IKyrStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    // The result is kept in a local because m_refs no longer exists once the object has deleted
    // itself.
    const ULONG left = --m_refs;
    if (left == 0)
      delete this;
    return left;
  }

  HRESULT beginChunk(WORD major, WORD minor, DWORD) override {
    // Writes a 9 byte header: tag 1, versions 2 and 2, length 4. The length is a placeholder until
    // endChunk. A chunk left open cannot be entered for reading, since the placeholder exceeds any
    // length the data can hold.
    HRESULT hr = Write([&](Encoder& e) {
      e.Byte(kTagChunk);
      e.U16(major);
      e.U16(minor);
      e.U32(kOpenChunkLength);
    });
    if (FAILED(hr))
      return hr;
    try {
      // Stores an index rather than a pointer, because later appends may move the buffer. On an
      // empty stream the header ends at 9, so the stored index is 5.
      m_writeHeads.push_back(m_data.size() - 4);
    } catch (...) {
      // The header is already in the data when remembering it fails. Its 9 bytes are taken off
      // again so that no chunk is left that endChunk could not close.
      m_data.resize(m_data.size() - 9);
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT endChunk() override {
    if (m_writeHeads.empty())
      return E_UNEXPECTED;
    const size_t head = m_writeHeads.back();
    m_writeHeads.pop_back();
    // The body starts after the 4 length bytes. With the header at 0 and one integer field of 5
    // bytes inside, head is 5 and the size 14, so the body is 14 - 9 = 5. Inner chunks must be
    // closed first, which the stack order ensures.
    const uint32_t body = static_cast<uint32_t>(m_data.size() - (head + 4));
    for (int k = 0; k < 4; ++k)
      m_data[head + k] = static_cast<BYTE>(body >> (8 * k));
    return S_OK;
  }

  HRESULT readChunk(WORD* major, WORD* minor, DWORD* reserved) override {
    Decoder d = Reader();
    uint16_t ma = 0;
    uint16_t mi = 0;
    uint32_t n = 0;
    // Need is checked against the enclosing chunk, so an inner chunk that claims to reach beyond
    // its parent is refused and the ends on the stack stay nested.
    if (d.Start(kTagChunk) && d.U16(ma) && d.U16(mi) && d.U32(n))
      d.Need(n);
    if (FAILED(d.error))
      return d.error;
    try {
      // Pushed before m_pos moves, because the push may throw and must then leave the stream as it
      // was.
      m_readEnds.push_back(d.pos + n);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    m_pos = d.pos;
    if (major)
      *major = ma;
    if (minor)
      *minor = mi;
    if (reserved)
      *reserved = 0;
    return S_OK;
  }

  HRESULT endReadChunk() override {
    if (m_readEnds.empty())
      return E_UNEXPECTED;
    // Jumps to the recorded end whatever has been read, so a reader can skip trailing fields it
    // does not know, such as those added by a higher minor version.
    m_pos = m_readEnds.back();
    m_readEnds.pop_back();
    return S_OK;
  }

  HRESULT writeInt(LONG value) override {
    return Write([&](Encoder& e) {
      e.Byte(kTagInt);
      e.I32(value);
    });
  }
  HRESULT readInt(LONG* value) override {
    return Read(value, [&](Decoder& d) {
      LONG v = 0;
      if (d.Start(kTagInt) && d.I32(v))
        *value = v;
    });
  }

  HRESULT writeDouble(double value) override {
    return Write([&](Encoder& e) {
      e.Byte(kTagDouble);
      e.Double(value);
    });
  }
  HRESULT readDouble(double* value) override {
    return Read(value, [&](Decoder& d) {
      double v = 0.0;
      if (d.Start(kTagDouble) && d.Double(v))
        *value = v;
    });
  }

  // Stored with the byte tag, so a bool can be read back with readByte and a byte with readBool,
  // where any value but 0 counts as true.
  HRESULT writeBool(bool value) override { return writeByte(value ? 1 : 0); }
  HRESULT readBool(bool* value) override {
    return Read(value, [&](Decoder& d) {
      BYTE v = 0;
      if (d.Start(kTagByte) && d.Byte(v))
        *value = v != 0;
    });
  }

  HRESULT writeByte(BYTE value) override {
    return Write([&](Encoder& e) {
      e.Byte(kTagByte);
      e.Byte(value);
    });
  }
  HRESULT readByte(BYTE* value) override {
    return Read(value, [&](Decoder& d) {
      BYTE v = 0;
      if (d.Start(kTagByte) && d.Byte(v))
        *value = v;
    });
  }

  HRESULT writeText(const WCHAR* text, int length, bool) override {
    size_t n = 0;
    if (text) {
      // A positive length is an upper bound and a zero unit still ends the text earlier. Zero or a
      // negative length means the text runs to its terminator. A null text is stored as an empty
      // one.
      const size_t max = length > 0 ? static_cast<size_t>(length) : SIZE_MAX;
      while (n < max && text[n] != 0)
        ++n;
    }
    // Checked before encoding because each unit takes two bytes; this keeps the count well inside
    // the 32-bit length.
    if (n > kMaxData / 2)
      return E_OUTOFMEMORY;
    return Write([&](Encoder& e) {
      e.Byte(kTagText);
      e.Units(text, n);
    });
  }
  HRESULT writeKyrString(const KyrStringW& text) override {
    // Takes the full length of the string without looking for a zero unit, unlike writeText.
    return Write([&](Encoder& e) {
      e.Byte(kTagText);
      e.Units(text, static_cast<size_t>(text.GetLength()));
    });
  }
  HRESULT readText(WCHAR* buffer, int bufferBytes) override {
    if (!buffer)
      return E_POINTER;
    if (bufferBytes < static_cast<int>(sizeof(WCHAR)))
      return E_INVALIDARG;
    return Read(buffer, [&](Decoder& d) {
      std::u16string units;
      if (!d.Start(kTagText) || !d.Units(units))
        return;
      // One unit is kept back for the terminator. A buffer of 8 bytes has room for 3 units, so
      // "HELLO" arrives as "HEL". Cutting the text is not an error, and the whole field is
      // consumed.
      const size_t room = static_cast<size_t>(bufferBytes) / sizeof(WCHAR) - 1;
      const size_t n = units.size() < room ? units.size() : room;
      std::memcpy(buffer, units.data(), n * sizeof(WCHAR));
      buffer[n] = 0;
    });
  }
  HRESULT readText(KyrStringW* text) override { return readKyrString(text); }
  HRESULT readKyrString(KyrStringW* text) override {
    return Read(text, [&](Decoder& d) {
      KyrStringW v;
      if (d.Start(kTagText) && d.Text(v))
        *text = v;
    });
  }

  HRESULT writeBytes(const void* data, int length) override {
    if (length < 0)
      return E_INVALIDARG;
    if (!data && length > 0)
      return E_POINTER;
    return Write([&](Encoder& e) {
      e.Byte(kTagBytes);
      e.Raw(static_cast<const BYTE*>(data), static_cast<size_t>(length));
    });
  }
  HRESULT readBytes(void* buffer, int bufferSize, int* length) override {
    if (bufferSize < 0 || (!buffer && bufferSize > 0))
      return E_INVALIDARG;
    Decoder d = Reader();
    const BYTE* bytes = nullptr;
    uint32_t n = 0;
    if (!d.Start(kTagBytes) || !d.Block(bytes, n))
      return d.error;
    // A buffer that is too small receives the first part, and the call still succeeds and moves
    // past the field. The caller learns of the cut by comparing length with its buffer size. To
    // fetch the size without losing the field, the position must be restored afterwards.
    const size_t copy = n < static_cast<uint32_t>(bufferSize) ? n : static_cast<size_t>(bufferSize);
    if (copy > 0)
      std::memcpy(buffer, bytes, copy);
    if (length)
      *length = static_cast<int>(n);
    m_pos = d.pos;
    return S_OK;
  }

  HRESULT readByteArray(KYRVariant* out) override {
    if (!out)
      return E_POINTER;
    Decoder d = Reader();
    const BYTE* bytes = nullptr;
    uint32_t n = 0;
    if (!d.Start(kTagBytes) || !d.Block(bytes, n))
      return d.error;
    // Filled before *out and m_pos are touched, so running out of memory leaves both the caller's
    // variant and the position unchanged.
    KYRVariant value;
    try {
      if (!value.SetByteArray(bytes, static_cast<int>(n)))
        return E_OUTOFMEMORY;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    *out = std::move(value);
    m_pos = d.pos;
    return S_OK;
  }

  HRESULT writeGuid(const GUID& id) override {
    return Write([&](Encoder& e) {
      e.Byte(kTagGuid);
      e.Guid(id);
    });
  }
  HRESULT readGuid(GUID* id) override {
    return Read(id, [&](Decoder& d) {
      GUID v{};
      if (d.Start(kTagGuid) && d.Guid(v))
        *id = v;
    });
  }

  HRESULT writeWorkId(const kyrWorkID& id, int length) override {
    // No other length is supported; -1 is the one accepted value.
    if (length != -1)
      return E_INVALIDARG;
    return Write([&](Encoder& e) {
      e.Byte(kTagWorkId);
      e.WorkId(id);
    });
  }
  // Work ids and object ids have the same 20 byte body and differ in the tag alone, so reading one
  // as the other fails with KYRSTM_E_TYPE.
  HRESULT readWorkId(kyrWorkID* id) override { return ReadId(kTagWorkId, id); }
  HRESULT writeObjectId(const kyrWorkID& id) override {
    return Write([&](Encoder& e) {
      e.Byte(kTagObjectId);
      e.WorkId(id);
    });
  }
  HRESULT readObjectId(kyrWorkID* id) override { return ReadId(kTagObjectId, id); }

  HRESULT writeVariant(const KYRVariant& value) override {
    // A 64-bit integer is a handle or an address of this process: it means nothing in a file.
    if (value.GetType() == KYRVT_INT64)
      return E_INVALIDARG;
    return Write([&](Encoder& e) {
      e.Byte(kTagVariant);
      e.Variant(value);
    });
  }
  HRESULT readVariant(KYRVariant* value) override {
    return Read(value, [&](Decoder& d) {
      if (d.Start(kTagVariant))
        d.Variant(*value);
    });
  }

  HRESULT writeStream(IKyrStream* stream) override {
    const std::vector<BYTE>* content = nullptr;
    if (stream) {
      KyrMemStream* sub = From(stream);
      if (!sub)
        return E_INVALIDARG;
      // An open chunk in the nested stream still has its placeholder length, which would be
      // embedded for good. When a stream is written into itself, this also refuses the call while
      // it has a chunk open.
      if (!sub->m_writeHeads.empty())
        return E_UNEXPECTED;
      content = &sub->m_data;
    }
    try {
      // The nested content may be this stream's own data, which the write extends.
      const std::vector<BYTE> copy = content ? *content : std::vector<BYTE>();
      return Write([&](Encoder& e) {
        e.Byte(kTagStream);
        e.Raw(copy.data(), copy.size());
      });
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT readStream(IKyrStream* target, DWORD) override {
    if (!target)
      return E_POINTER;
    KyrMemStream* to = From(target);
    if (!to)
      return E_INVALIDARG;
    Decoder d = Reader();
    const BYTE* bytes = nullptr;
    uint32_t n = 0;
    if (!d.Start(kTagStream) || !d.Block(bytes, n))
      return d.error;
    // Taken as an offset so that the block can be addressed through m_data's iterators.
    const size_t start = bytes - m_data.data();
    try {
      if (to == this) {
        // Appending to the vector may move its storage while bytes still points into it, so a
        // stream reading into itself needs a separate copy. The other branch can use bytes
        // directly, because there a different buffer grows.
        const std::vector<BYTE> copy(m_data.begin() + start, m_data.begin() + start + n);
        HRESULT hr = to->Append(copy.data(), copy.size());
        if (FAILED(hr))
          return hr;
      } else {
        HRESULT hr = to->Append(bytes, n);
        if (FAILED(hr))
          return hr;
      }
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    // The nested content is added at the end of the target, whose own read position does not move.
    m_pos = d.pos;
    return S_OK;
  }

  HRESULT seek(LONG offset, int mode) override {
    if (mode == KYRSTM_SEEK_START) {
      if (offset < 0 || static_cast<size_t>(offset) > m_data.size())
        return E_INVALIDARG;
      m_pos = static_cast<size_t>(offset);
      // The recorded chunk ends belong to the old position. After this call, endReadChunk fails
      // with E_UNEXPECTED until a chunk is entered again.
      m_readEnds.clear();
      return S_OK;
    }
    if (mode == KYRSTM_SEEK_CHUNK_END && offset == 0)
      return endReadChunk();
    return E_INVALIDARG;
  }

  bool isEmpty() override { return m_data.empty(); }
  // Within an open chunk this tells of the end of that chunk, not of the data, so a loop over its
  // fields can stop here before calling endReadChunk.
  bool isEnd() override { return m_pos >= Limit(); }

  HRESULT clear(DWORD) override {
    m_data.clear();
    m_pos = 0;
    m_readEnds.clear();
    // Open write chunks are forgotten too; an endChunk with an old index would otherwise write
    // into data that is gone.
    m_writeHeads.clear();
    return S_OK;
  }
  HRESULT reset(DWORD flags) override { return clear(flags); }

  HRESULT copyTo(IKyrStream* target) override {
    if (!target)
      return E_POINTER;
    KyrMemStream* to = From(target);
    if (!to)
      return E_INVALIDARG;
    if (!m_writeHeads.empty())
      return E_UNEXPECTED;
    try {
      if (to == this) {
        // Inserting a vector's own range into itself is not allowed by the standard library, so
        // the content is copied first. The whole data is appended, regardless of the read
        // position.
        const std::vector<BYTE> copy(m_data);
        return to->Append(copy.data(), copy.size());
      }
      return to->Append(m_data.data(), m_data.size());
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT saveToText(KyrStringW* text) override {
    if (!text)
      return E_POINTER;
    if (!m_writeHeads.empty())
      return E_UNEXPECTED;
    try {
      std::u16string hex;
      kytyp::detail::AppendHex(hex, m_data.data(), m_data.size());
      *text = KyrStringW(hex.c_str(), static_cast<int>(hex.size()));
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT loadFromText(const WCHAR* text) override {
    if (!text)
      return E_POINTER;
    try {
      std::vector<BYTE> bytes;
      // Decoded into a local buffer, so text that is not valid hex leaves the present content and
      // position alone.
      if (!kytyp::detail::ReadHex(text, std::char_traits<char16_t>::length(text), bytes))
        return KYRSTM_E_CORRUPT;
      Replace(std::move(bytes));
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT writePoint(const KyGePoint3d& point) override {
    return Write([&](Encoder& e) {
      e.Byte(kTagPoint);
      e.Double(point.x);
      e.Double(point.y);
      e.Double(point.z);
    });
  }
  HRESULT readPoint(KyGePoint3d* point) override {
    return Read(point, [&](Decoder& d) {
      double v[3] = {};
      if (d.Start(kTagPoint) && d.Finite(v, 3))
        *point = GetPoint(v);
    });
  }
  HRESULT writeVector(const KyGeVector3d& vector) override {
    return Write([&](Encoder& e) {
      e.Byte(kTagVector);
      e.Double(vector.x);
      e.Double(vector.y);
      e.Double(vector.z);
    });
  }
  HRESULT readVector(KyGeVector3d* vector) override {
    return Read(vector, [&](Decoder& d) {
      double v[3] = {};
      if (d.Start(kTagVector) && d.Finite(v, 3))
        *vector = GetVector(v);
    });
  }

  HRESULT writeGeometry(const KyrEntityGeometry& geometry) override {
    if (GeometryValueCount(geometry.getType()) < 0)
      return E_INVALIDARG;
    return Write([&](Encoder& e) {
      e.Byte(kTagGeometry);
      e.Geometry(geometry);
    });
  }
  HRESULT readGeometry(KyrEntityGeometry* geometry) override {
    return Read(geometry, [&](Decoder& d) {
      KyrEntityGeometry g;
      if (d.Start(kTagGeometry) && d.Geometry(g))
        *geometry = std::move(g);
    });
  }

  HRESULT writeGeometryArray(const kyrGeomEntArray& geometry) override {
    const int count = geometry.GetSize();
    for (int k = 0; k < count; ++k)
      if (GeometryValueCount(geometry.GetData()[k].getType()) < 0)
        return E_INVALIDARG;
    return Write([&](Encoder& e) {
      e.Byte(kTagGeometryArray);
      e.U32(static_cast<uint32_t>(count));
      for (int k = 0; k < count; ++k)
        e.Geometry(geometry.GetData()[k]);
    });
  }
  HRESULT readGeometryArray(kyrGeomEntArray* geometry) override {
    return Read(geometry, [&](Decoder& d) {
      uint32_t n = 0;
      // The 17 bytes are the least an item can take: 4 + 4 + 4 + 1 + 4, with no shape values and
      // no properties. Larger items may still run out of data, so Geometry is tested for every
      // one.
      if (!d.Start(kTagGeometryArray) || !d.Count(n, kMinGeometryBytes))
        return;
      // Grown as items are read: the count is checked against the bytes left only.
      kyrGeomEntArray items;
      for (uint32_t k = 0; k < n; ++k) {
        KyrEntityGeometry g;
        if (!d.Geometry(g))
          return;
        items.Add(g);
      }
      // The caller's array is emptied only after all items have been decoded, so corrupt data does
      // not cost it its old content.
      geometry->RemoveAll();
      geometry->Append(items);
    });
  }

  HRESULT writeObjectIdArray(const kyrWorkIDArray& ids) override {
    return Write([&](Encoder& e) {
      e.Byte(kTagObjectIdArray);
      e.U32(static_cast<uint32_t>(ids.GetSize()));
      for (int k = 0; k < ids.GetSize(); ++k)
        e.WorkId(ids.GetData()[k]);
    });
  }
  HRESULT readObjectIdArray(kyrWorkIDArray* ids) override {
    return Read(ids, [&](Decoder& d) {
      uint32_t n = 0;
      if (!d.Start(kTagObjectIdArray) || !d.Count(n, 20))
        return;
      kyrWorkIDArray items;
      // Sized in one go, unlike the geometry array, because 20 is the exact size of an id and
      // Count has verified that n of them are present.
      items.SetSize(static_cast<int>(n));
      for (uint32_t k = 0; k < n; ++k)
        d.WorkId(items[static_cast<int>(k)]);
      ids->RemoveAll();
      ids->Append(items);
    });
  }

  // Host side.
  const std::vector<BYTE>& Data() const { return m_data; }
  bool HasOpenWrite() const { return !m_writeHeads.empty(); }
  void Replace(std::vector<BYTE>&& bytes) {
    // The swap cannot fail, and the old bytes go away with the caller's vector. Position and both
    // stacks are reset because they index the previous content.
    m_data.swap(bytes);
    m_pos = 0;
    m_readEnds.clear();
    m_writeHeads.clear();
  }

private:
  // Private, so a stream cannot live on the stack or be deleted from outside; its life ends in
  // Release.
  ~KyrMemStream() { --gLiveStreams; }

  // With no chunk open the limit follows the current size, so fields written after a reader
  // reached the end become readable.
  size_t Limit() const { return m_readEnds.empty() ? m_data.size() : m_readEnds.back(); }
  Decoder Reader() const { return Decoder{m_data.data(), m_data.size(), m_pos, Limit()}; }

  // Runs one field write; on failure the data is as it was.
  template <class F> HRESULT Write(F&& encode) {
    const size_t before = m_data.size();
    try {
      Encoder e{m_data};
      encode(e);
    } catch (...) {
      // A throw may leave a field half written, for instance a tag without its value. Shrinking
      // back removes it and needs no memory.
      m_data.resize(before);
      return E_OUTOFMEMORY;
    }
    // The size is known only after encoding, so the limit is tested here and the field taken back
    // if it went over.
    if (m_data.size() > kMaxData) {
      m_data.resize(before);
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT Append(const BYTE* bytes, size_t n) {
    // Subtracting keeps the test free of overflow. The insert may throw, which the callers catch;
    // bytes must not point into m_data.
    if (n > kMaxData - m_data.size())
      return E_OUTOFMEMORY;
    m_data.insert(m_data.end(), bytes, bytes + n);
    return S_OK;
  }

  // Runs one field read into out; the position moves only when it succeeds.
  template <class T, class F> HRESULT Read(T* out, F&& decode) {
    if (!out)
      return E_POINTER;
    Decoder d = Reader();
    try {
      // The callback reports failure through d.error and assigns to out only after its field has
      // been decoded. The position is taken over last, once both the exception and the error check
      // are passed.
      decode(d);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    if (FAILED(d.error))
      return d.error;
    m_pos = d.pos;
    return S_OK;
  }

  HRESULT ReadId(BYTE tag, kyrWorkID* id) {
    return Read(id, [&](Decoder& d) {
      kyrWorkID v{};
      if (d.Start(tag) && d.WorkId(v))
        *id = v;
    });
  }

  // Starts at 1, so the creator already owns a reference and must not add one.
  ULONG m_refs = 1;
  std::vector<BYTE> m_data;
  size_t m_pos = 0;                 // read position
  std::vector<size_t> m_readEnds;   // ends of the chunks open for reading, innermost last
  std::vector<size_t> m_writeHeads; // where the lengths of the open written chunks go
};

} // namespace

KYTYP_API HRESULT kyrCreateStream(IKyrStream** out, DWORD) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  // Counted before the failure check, so forced failures use up call numbers as well.
  const uint64_t call = ++gCreateCalls;
  const uint64_t failFrom = gFailFromCall.load();
  if (failFrom != 0 && call >= failFrom)
    return E_OUTOFMEMORY;
  // The non-throwing form turns lack of memory into a result code instead of letting an exception
  // cross the API. The caller receives the first reference and has to release it.
  IKyrStream* stream = new (std::nothrow) KyrMemStream();
  if (!stream)
    return E_OUTOFMEMORY;
  *out = stream;
  return S_OK;
}

namespace kytyp {

HRESULT StreamGetBytes(IKyrStream* stream, std::vector<BYTE>& out) {
  if (!stream)
    return E_POINTER;
  const KyrMemStream* s = KyrMemStream::From(stream);
  if (!s)
    return E_INVALIDARG;
  // Bytes taken now would contain a chunk whose length is still the placeholder.
  if (s->HasOpenWrite())
    return E_UNEXPECTED;
  try {
    out = s->Data();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT StreamSetBytes(IKyrStream* stream, const void* data, size_t size) {
  if (!stream || (!data && size > 0))
    return E_POINTER;
  KyrMemStream* s = KyrMemStream::From(stream);
  if (!s)
    return E_INVALIDARG;
  if (size > kMaxData)
    return E_OUTOFMEMORY;
  try {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    // The bytes are copied but not examined; malformed content shows up when fields are read. Null
    // data with size 0 empties the stream.
    s->Replace(std::vector<BYTE>(bytes, bytes + size));
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

int64_t StreamLiveCount() { return gLiveStreams.load(); }

uint64_t StreamCreateCount() { return gCreateCalls.load(); }

// n counts from the next creation call. After 5 calls, n = 1 stores 6, so the sixth call and all
// later ones fail until 0 is passed to turn this off.
void StreamFailFromCreation(uint64_t n) { gFailFromCall.store(n == 0 ? 0 : gCreateCalls.load() + n); }

} // namespace kytyp
