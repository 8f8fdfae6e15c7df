// Small PE images written byte by byte for the version tests: one ".rsrc" section holding a
// version resource (type 16, name 1, language 1033) with a VS_FIXEDFILEINFO, or none.
#pragma once

#include <cstdint>
#include <string>

namespace setuptest {

struct PeOptions {
  bool pe64 = false;               // PE32+ (x64) instead of PE32 (x86)
  bool versionResource = true;     // false: the resource tree holds type 24 (a manifest) only
  uint32_t versionMS = 0x00010002; // major.minor
  uint32_t versionLS = 0x00030004; // build.revision
};

inline void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

inline std::string PeImage(const PeOptions& o) {
  constexpr size_t kRaw = 0x200, kRva = 0x1000, kRawSize = 0x200;
  std::string b(kRaw + kRawSize, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x40);
  const size_t pe = 0x40;
  b.replace(pe, 4, std::string("PE\0\0", 4));
  Put16(b, pe + 4, o.pe64 ? 0x8664 : 0x14C);
  Put16(b, pe + 6, 1); // one section
  const uint16_t optionalSize = o.pe64 ? 240 : 224;
  Put16(b, pe + 20, optionalSize);
  Put16(b, pe + 22, 0x2102); // a DLL
  const size_t opt = pe + 24;
  Put16(b, opt, o.pe64 ? 0x20B : 0x10B);
  const size_t dirs = opt + (o.pe64 ? 112 : 96);
  Put32(b, opt + (o.pe64 ? 32 : 32), 0x1000); // section alignment
  Put32(b, opt + 36, 0x200);                  // file alignment
  Put32(b, opt + 56, kRva + 0x1000);          // size of image
  Put32(b, opt + 60, kRaw);                   // size of headers
  Put32(b, dirs - 4, 16);                     // sixteen data directories
  Put32(b, dirs + 2 * 8, kRva);               // the resource directory
  Put32(b, dirs + 2 * 8 + 4, 0x100);
  const size_t section = opt + optionalSize;
  b.replace(section, 5, ".rsrc");
  Put32(b, section + 8, 0x100); // virtual size
  Put32(b, section + 12, kRva);
  Put32(b, section + 16, kRawSize);
  Put32(b, section + 20, kRaw);
  Put32(b, section + 36, 0x40000040); // initialised data, readable
  // The resource tree: root -> type -> name -> language -> data entry -> the block.
  const size_t r = kRaw;
  Put16(b, r + 14, 1);
  Put32(b, r + 16, o.versionResource ? 16 : 24);
  Put32(b, r + 20, 0x80000000u | 24);
  Put16(b, r + 24 + 14, 1);
  Put32(b, r + 24 + 16, 1);
  Put32(b, r + 24 + 20, 0x80000000u | 48);
  Put16(b, r + 48 + 14, 1);
  Put32(b, r + 48 + 16, 1033);
  Put32(b, r + 48 + 20, 72);
  const size_t block = 88, blockSize = 92;
  Put32(b, r + 72, static_cast<uint32_t>(kRva + block));
  Put32(b, r + 72 + 4, blockSize);
  const size_t v = r + block;
  Put16(b, v, blockSize);
  Put16(b, v + 2, 52);
  const char16_t key[] = u"VS_VERSION_INFO";
  for (size_t i = 0; i < 16; ++i)
    Put16(b, v + 6 + 2 * i, key[i]);
  Put32(b, v + 40, 0xFEEF04BDu);
  Put32(b, v + 44, 0x00010000);
  Put32(b, v + 48, o.versionMS);
  Put32(b, v + 52, o.versionLS);
  Put32(b, v + 56, o.versionMS);
  Put32(b, v + 60, o.versionLS);
  return b;
}

} // namespace setuptest
