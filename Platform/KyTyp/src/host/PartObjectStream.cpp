// A part object's state as one chunk of the host stream (major 1, minor 1):
//
//   int n, then n parameters: text name, int type, 3 doubles point, 3 doubles vector,
//       double number, text, int extra
//   int n, then n work ids (the links)
//   byte block: the extended data
//   9 doubles: insertion point, direction, normal
//   int end marker, text view name, int flags, double scale, 16 doubles matrix by rows
//   minor 1: int 1 when the working planes are kept in the part's own axes, else 0
//
// A later minor number may append fields, which a reader of this one skips; a later major
// number is refused.
#include "PartServices.h"

#include <KyPartObject.h>

#include <string>

namespace kytyp::host {
namespace {

constexpr WORD kMajor = 1;
constexpr WORD kMinor = 1;

HRESULT WriteText(IKyrStream* stream, const std::u16string& text) {
  // A text with a zero inside would be cut by the writer; the stored length is the text's.
  return stream->writeText(text.c_str(), static_cast<int>(text.size()));
}

HRESULT WriteDoubles(IKyrStream* stream, const double* values, int count) {
  for (int i = 0; i < count; ++i) {
    const HRESULT hr = stream->writeDouble(values[i]);
    if (FAILED(hr))
      return hr;
  }
  return S_OK;
}

HRESULT ReadDoubles(IKyrStream* stream, double* values, int count) {
  for (int i = 0; i < count; ++i) {
    const HRESULT hr = stream->readDouble(&values[i]);
    if (FAILED(hr))
      return hr;
  }
  return S_OK;
}

HRESULT ReadText(IKyrStream* stream, std::u16string& text) {
  KyrStringW value;
  const HRESULT hr = stream->readText(&value);
  if (FAILED(hr))
    return hr;
  text.assign(static_cast<const WCHAR*>(value), static_cast<size_t>(value.GetLength()));
  return S_OK;
}

// A count as stored: negative is refused. How many really follow is checked by the reads
// themselves, which stop at the end of the chunk; nothing is reserved for a count up
// front, so a count larger than the data costs nothing but the failing read.
HRESULT ReadCount(IKyrStream* stream, LONG& count) {
  const HRESULT hr = stream->readInt(&count);
  if (FAILED(hr))
    return hr;
  return count < 0 ? KYRSTM_E_CORRUPT : S_OK;
}

HRESULT WriteBody(IKyrStream* stream, const EntityImage& image, const PartImage& part) {
  HRESULT hr = stream->writeInt(static_cast<LONG>(image.params.size()));
  for (const ParamImage& p : image.params) {
    if (FAILED(hr))
      return hr;
    if (FAILED(hr = WriteText(stream, p.name)) || FAILED(hr = stream->writeInt(p.type)) ||
        FAILED(hr = WriteDoubles(stream, p.point, 3)) || FAILED(hr = WriteDoubles(stream, p.vector, 3)) ||
        FAILED(hr = stream->writeDouble(p.number)) || FAILED(hr = WriteText(stream, p.text)))
      return hr;
    hr = stream->writeInt(p.extra);
  }
  if (FAILED(hr) || FAILED(hr = stream->writeInt(static_cast<LONG>(image.connections.size()))))
    return hr;
  for (const kyrWorkID& id : image.connections)
    if (FAILED(hr = stream->writeWorkId(id)))
      return hr;
  if (FAILED(hr = stream->writeBytes(image.extData.data(), static_cast<int>(image.extData.size()))))
    return hr;
  if (FAILED(hr = WriteDoubles(stream, part.origin, 3)) || FAILED(hr = WriteDoubles(stream, part.direction, 3)) ||
      FAILED(hr = WriteDoubles(stream, part.normal, 3)))
    return hr;
  if (FAILED(hr = stream->writeInt(static_cast<LONG>(part.endMarker))) ||
      FAILED(hr = WriteText(stream, part.viewName)) || FAILED(hr = stream->writeInt(static_cast<LONG>(part.flags))) ||
      FAILED(hr = stream->writeDouble(part.scale)))
    return hr;
  if (FAILED(hr = WriteDoubles(stream, part.matrix, 16)))
    return hr;
  return stream->writeInt(part.localPorts ? 1 : 0);
}

HRESULT ReadBody(IKyrStream* stream, WORD minor, EntityImage& image, PartImage& part) {
  LONG count = 0;
  HRESULT hr = ReadCount(stream, count);
  if (FAILED(hr))
    return hr;
  for (LONG i = 0; i < count; ++i) {
    ParamImage p;
    LONG type = 0, extra = 0;
    if (FAILED(hr = ReadText(stream, p.name)) || FAILED(hr = stream->readInt(&type)) ||
        FAILED(hr = ReadDoubles(stream, p.point, 3)) || FAILED(hr = ReadDoubles(stream, p.vector, 3)) ||
        FAILED(hr = stream->readDouble(&p.number)) || FAILED(hr = ReadText(stream, p.text)) ||
        FAILED(hr = stream->readInt(&extra)))
      return hr;
    p.type = static_cast<int>(type);
    p.extra = static_cast<int>(extra);
    image.params.push_back(std::move(p));
  }
  if (FAILED(hr = ReadCount(stream, count)))
    return hr;
  for (LONG i = 0; i < count; ++i) {
    kyrWorkID id;
    if (FAILED(hr = stream->readWorkId(&id)))
      return hr;
    image.connections.push_back(id);
  }
  KYRVariant bytes;
  if (FAILED(hr = stream->readByteArray(&bytes)))
    return hr;
  const int size = bytes.GetCount();
  const BYTE* data = bytes.GetByteArray();
  if (size > 0 && data)
    image.extData.assign(data, data + size);
  if (FAILED(hr = ReadDoubles(stream, part.origin, 3)) || FAILED(hr = ReadDoubles(stream, part.direction, 3)) ||
      FAILED(hr = ReadDoubles(stream, part.normal, 3)))
    return hr;
  LONG marker = 0, flags = 0;
  if (FAILED(hr = stream->readInt(&marker)) || FAILED(hr = ReadText(stream, part.viewName)) ||
      FAILED(hr = stream->readInt(&flags)) || FAILED(hr = stream->readDouble(&part.scale)))
    return hr;
  part.endMarker = static_cast<DWORD>(marker);
  part.flags = static_cast<DWORD>(flags);
  if (FAILED(hr = ReadDoubles(stream, part.matrix, 16)) || minor < 1)
    return hr;
  LONG local = 0;
  if (FAILED(hr = stream->readInt(&local)))
    return hr;
  part.localPorts = local != 0;
  return S_OK;
}

} // namespace

HRESULT WritePartState(IKyrStream* stream, const EntityImage& image) {
  if (!stream)
    return E_POINTER;
  const PartImage part = image.part.value_or(PartImage());
  HRESULT hr = stream->beginChunk(kMajor, kMinor, 0);
  if (FAILED(hr))
    return hr;
  hr = WriteBody(stream, image, part);
  // The chunk is closed either way, so the stream stays usable for its owner.
  const HRESULT closed = stream->endChunk();
  return FAILED(hr) ? hr : closed;
}

HRESULT ReadPartState(IKyrStream* stream, EntityImage& image) {
  if (!stream)
    return E_POINTER;
  WORD major = 0, minor = 0;
  HRESULT hr = stream->readChunk(&major, &minor, nullptr);
  if (FAILED(hr))
    return hr;
  if (major != kMajor) {
    stream->endReadChunk();
    return major > kMajor ? KYPART_E_NEWER_VERSION : KYRSTM_E_CORRUPT;
  }
  EntityImage read;
  PartImage part;
  hr = ReadBody(stream, minor, read, part);
  const HRESULT closed = stream->endReadChunk();
  if (FAILED(hr))
    return hr;
  if (FAILED(closed))
    return closed;
  read.part = part;
  image.params = std::move(read.params);
  image.connections = std::move(read.connections);
  image.extData = std::move(read.extData);
  image.part = std::move(read.part);
  return S_OK;
}

} // namespace kytyp::host
