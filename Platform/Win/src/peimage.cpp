// Windows program images read as data: their version resource (GetFileVersionInfo, VerQueryValue)
// and the check that a file is a sound image (LoadLibraryEx as a data file). No code of the file
// is ever mapped or run.
#include "internal.h"

#include <kywin/winsys.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace kywin::detail {
namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BDu;
constexpr size_t kFixedOffset = 40;   // after the header and the key "VS_VERSION_INFO" (aligned)
constexpr uint16_t kVersionType = 16; // RT_VERSION
constexpr size_t kMaxImage = size_t{256} << 20;

uint16_t U16At(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t U32At(std::string_view b, size_t at) { return U16At(b, at) | static_cast<uint32_t>(U16At(b, at + 2)) << 16; }

struct Section {
  uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

struct Image {
  std::vector<Section> sections;
  uint32_t resourceRva = 0, resourceSize = 0;
};

// The headers and section table of a PE image; an error code when they are not sound.
DWORD ReadHeaders(std::string_view b, Image& image) {
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z')
    return ERROR_BAD_EXE_FORMAT;
  const uint32_t pe = U32At(b, 0x3C);
  if (pe > b.size() || b.size() - pe < 24 || b.compare(pe, 4, std::string_view("PE\0\0", 4)) != 0)
    return ERROR_BAD_EXE_FORMAT;
  const uint16_t sectionCount = U16At(b, pe + 6);
  const uint16_t optionalSize = U16At(b, pe + 20);
  const size_t optional = pe + 24;
  if (b.size() - optional < optionalSize || optionalSize < 2)
    return ERROR_BAD_EXE_FORMAT;
  const uint16_t magic = U16At(b, optional);
  size_t countAt;
  if (magic == 0x10B)
    countAt = 92;
  else if (magic == 0x20B)
    countAt = 108;
  else
    return ERROR_BAD_EXE_FORMAT;
  if (optionalSize >= countAt + 4) {
    const uint32_t count = U32At(b, optional + countAt);
    const size_t resourceAt = countAt + 4 + 2 * 8;
    if (count > 2 && optionalSize >= resourceAt + 8) {
      image.resourceRva = U32At(b, optional + resourceAt);
      image.resourceSize = U32At(b, optional + resourceAt + 4);
    }
  }
  const size_t table = optional + optionalSize;
  if (sectionCount > 96 || b.size() - table < size_t{sectionCount} * 40)
    return ERROR_BAD_EXE_FORMAT;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const size_t s = table + size_t{i} * 40;
    Section section{U32At(b, s + 12), U32At(b, s + 8), U32At(b, s + 16), U32At(b, s + 20)};
    if (section.rawSize && (section.rawOffset > b.size() || b.size() - section.rawOffset < section.rawSize))
      return ERROR_BAD_EXE_FORMAT;
    image.sections.push_back(section);
  }
  return ERROR_SUCCESS;
}

// The file offset of `size` bytes at an address, when they lie in one section's file data.
bool OffsetOf(const Image& image, uint32_t rva, uint32_t size, size_t& offset) {
  for (const Section& s : image.sections) {
    if (rva < s.virtualAddress)
      continue;
    const uint64_t into = uint64_t{rva} - s.virtualAddress;
    if (into + size > s.rawSize)
      continue;
    offset = s.rawOffset + static_cast<size_t>(into);
    return true;
  }
  return false;
}

// The first entry of a resource directory (with `id` when given): its word of offset.
bool DirectoryEntry(std::string_view b, size_t root, size_t rootSize, uint32_t at, int id, uint32_t& target) {
  if (at > rootSize || rootSize - at < 16)
    return false;
  const size_t dir = root + at;
  const uint32_t count = uint32_t{U16At(b, dir + 12)} + U16At(b, dir + 14);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t entry = uint64_t{at} + 16 + uint64_t{i} * 8;
    if (entry + 8 > rootSize)
      return false;
    const uint32_t name = U32At(b, root + entry);
    if (id >= 0 && name != static_cast<uint32_t>(id))
      continue;
    target = U32At(b, root + entry + 4);
    return true;
  }
  return false;
}

} // namespace

DWORD ReadVersionResource(std::string_view bytes, std::string& block) {
  Image image;
  if (const DWORD error = ReadHeaders(bytes, image))
    return error;
  size_t root = 0;
  if (!image.resourceRva || !image.resourceSize)
    return ERROR_RESOURCE_DATA_NOT_FOUND;
  // The resource tree is read within the one section that holds its root.
  uint32_t rootSize = 0;
  for (const Section& s : image.sections)
    if (image.resourceRva >= s.virtualAddress && image.resourceRva - s.virtualAddress < s.rawSize)
      rootSize = s.rawSize - (image.resourceRva - s.virtualAddress);
  if (!rootSize || !OffsetOf(image, image.resourceRva, rootSize, root))
    return ERROR_RESOURCE_DATA_NOT_FOUND;
  uint32_t type = 0, name = 0, language = 0;
  if (!DirectoryEntry(bytes, root, rootSize, 0, kVersionType, type) || !(type & 0x80000000u) ||
      !DirectoryEntry(bytes, root, rootSize, type & 0x7FFFFFFFu, -1, name) || !(name & 0x80000000u) ||
      !DirectoryEntry(bytes, root, rootSize, name & 0x7FFFFFFFu, -1, language) || (language & 0x80000000u))
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
  if (language > rootSize || rootSize - language < 16)
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
  const uint32_t dataRva = U32At(bytes, root + language), dataSize = U32At(bytes, root + language + 4);
  size_t data = 0;
  if (dataSize == 0 || !OffsetOf(image, dataRva, dataSize, data))
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
  block.assign(bytes.substr(data, dataSize));
  return ERROR_SUCCESS;
}

bool FixedFileInfo(std::string_view block, size_t& offset) {
  if (block.size() < 6)
    return false;
  const size_t length = std::min<size_t>(U16At(block, 0), block.size());
  const uint16_t valueLength = U16At(block, 2);
  static const char16_t kKey[] = u"VS_VERSION_INFO";
  if (length < kFixedOffset + sizeof(VS_FIXEDFILEINFO) || valueLength < sizeof(VS_FIXEDFILEINFO))
    return false;
  for (size_t i = 0; i < 16; ++i)
    if (U16At(block, 6 + 2 * i) != kKey[i])
      return false;
  if (U32At(block, kFixedOffset) != kFixedSignature)
    return false;
  offset = kFixedOffset;
  return true;
}

namespace {

std::mutex gMutex;
std::map<uintptr_t, std::string> gDataImages; // handle -> path
uintptr_t gNextImage = 0x7E000000;

DWORD ReadFileBytes(LPCWSTR name, std::string& bytes) {
  if (!name || !*name)
    return ERROR_INVALID_PARAMETER;
  std::ifstream in(PosixPath(View(name)), std::ios::binary);
  if (!in)
    return ERROR_FILE_NOT_FOUND;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxImage)
    return ERROR_BAD_EXE_FORMAT;
  in.seekg(0);
  bytes.resize(static_cast<size_t>(size));
  in.read(bytes.data(), size);
  return in ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

} // namespace

HMODULE LoadDataImage(LPCWSTR name) {
  std::string bytes;
  DWORD error = ReadFileBytes(name, bytes);
  Image image;
  if (error == ERROR_FILE_NOT_FOUND)
    error = ERROR_MOD_NOT_FOUND;
  else if (!error)
    error = ReadHeaders(bytes, image);
  if (error) {
    SetLastError(error);
    return nullptr;
  }
  std::lock_guard lock(gMutex);
  gNextImage += 0x10000;
  // Windows marks a module loaded as data in the low bits of its handle.
  const uintptr_t handle = gNextImage | 2;
  gDataImages.emplace(handle, PosixPath(View(name)));
  return reinterpret_cast<HMODULE>(handle);
}

bool FreeDataImage(HMODULE module) {
  std::lock_guard lock(gMutex);
  return gDataImages.erase(reinterpret_cast<uintptr_t>(module)) == 1;
}

} // namespace kywin::detail

using namespace kywin::detail;

namespace kywin {

DWORD ReadPeVersionResource(std::string_view image, std::string& block) { return ReadVersionResource(image, block); }

bool ReadFixedFileVersion(std::string_view block, DWORD& high, DWORD& low) {
  size_t offset = 0;
  if (!FixedFileInfo(block, offset))
    return false;
  high = U32At(block, offset + 8);
  low = U32At(block, offset + 12);
  return true;
}

} // namespace kywin

extern "C" {

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle)
    *lpdwHandle = 0;
  std::string bytes, block;
  DWORD error = ReadFileBytes(lptstrFilename, bytes);
  if (!error)
    error = ReadVersionResource(bytes, block);
  if (error) {
    SetLastError(error);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(block.size());
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  if (!lpData || dwLen == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string bytes, block;
  DWORD error = ReadFileBytes(lptstrFilename, bytes);
  if (!error)
    error = ReadVersionResource(bytes, block);
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  const size_t n = std::min<size_t>(block.size(), dwLen);
  std::copy_n(block.data(), n, static_cast<char*>(lpData));
  // The block's own length never reaches past what was copied.
  if (n >= 2 && U16At(block, 0) > n) {
    static_cast<BYTE*>(lpData)[0] = static_cast<BYTE>(n & 0xFF);
    static_cast<BYTE*>(lpData)[1] = static_cast<BYTE>(n >> 8 & 0xFF);
  }
  return TRUE;
}

BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer || !puLen)
    return FALSE;
  // Only the root block (the fixed file information) is known here.
  if (View(lpSubBlock) != u"\\")
    return FALSE;
  const auto* bytes = static_cast<const char*>(pBlock);
  const size_t length = U16At(std::string_view(bytes, 2), 0);
  size_t offset = 0;
  if (!FixedFileInfo(std::string_view(bytes, length), offset))
    return FALSE;
  *lplpBuffer = const_cast<char*>(bytes + offset);
  *puLen = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}

} // extern "C"
