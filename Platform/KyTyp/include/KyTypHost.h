// What the stand-in host application and the tests reach of the type library beyond
// the plug-ins' interfaces: the raw bytes of a stream (documents keep them) and the
// bookkeeping of the streams made. Not for plug-in code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <windows.h>

#include <KyTypApi.h>
#include <KyrStream.h>

namespace kytyp {

// The whole content of stream. E_POINTER for null, E_INVALIDARG for a stream that
// kyrCreateStream did not make, E_UNEXPECTED while a written chunk is open.
KYTYP_API HRESULT StreamGetBytes(IKyrStream* stream, std::vector<BYTE>& out);
// Replaces the content of stream with size bytes of data and rewinds it.
KYTYP_API HRESULT StreamSetBytes(IKyrStream* stream, const void* data, size_t size);

// Streams made and not yet destroyed.
KYTYP_API int64_t StreamLiveCount();
// Calls of kyrCreateStream since the library loaded, failed ones included.
KYTYP_API uint64_t StreamCreateCount();
// Makes the n-th kyrCreateStream from now (1 = the next) and every later one fail
// with E_OUTOFMEMORY, until called again; 0 turns failure off.
KYTYP_API void StreamFailFromCreation(uint64_t n);

} // namespace kytyp
