// The host's database element, its data table and the host image, as far as the route
// records hold them: the image is a value (copied whole), the element and its table are
// host interfaces held by pointer. Their operations come with the code that calls them.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <vector>

// {00000030-0002-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IDBElement = {0x30, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};
// {00000031-0002-AAAA-AAAA-050B00000000}
inline constexpr IID IID_IKyDbTable = {0x31, 0x0002, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0x00, 0x00, 0x00, 0x00}};

// An element of the host database (a standard part or a tube type).
struct IDBElement : IUnknown {
protected:
  ~IDBElement() = default;
};

// The data table of a database element: its rows of named columns.
struct IKyDbTable : IUnknown {
protected:
  ~IKyDbTable() = default;
};

// The host's picture: width and height in pixels and 32-bit pixels by rows. An empty
// image has no size and no pixels. Copied by value.
class CxImage {
public:
  CxImage() = default;

  bool IsValid() const noexcept { return m_width > 0 && m_height > 0; }
  DWORD GetWidth() const noexcept { return m_width; }
  DWORD GetHeight() const noexcept { return m_height; }
  // A picture of that size, every pixel 0; 0 in either size gives the empty image.
  void Create(DWORD width, DWORD height) {
    if (width == 0 || height == 0) {
      Destroy();
      return;
    }
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<size_t>(width) * height, 0);
  }
  void Destroy() {
    m_width = 0;
    m_height = 0;
    m_pixels.clear();
  }
  std::vector<DWORD>& Pixels() noexcept { return m_pixels; }
  const std::vector<DWORD>& Pixels() const noexcept { return m_pixels; }

  bool operator==(const CxImage&) const = default;

private:
  DWORD m_width = 0;
  DWORD m_height = 0;
  std::vector<DWORD> m_pixels;
};
