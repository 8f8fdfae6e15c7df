// A bounded byte reader and writer: the one way stored binary layouts (records, headers,
// blocks, legacy buffers) are read and written, field by field in little-endian.
//
// Both work on bytes they do not own: a start and a real length, and a position from 0 up
// to that length. Every read or write first checks that its bytes lie between the position
// and the end; if they do not, it is refused (false) without touching a byte of the buffer
// or of its output, and the position stays where it was. A null start holds no bytes, so
// everything on it is refused. Values are copied bytewise, so any alignment will do, and
// stored in little-endian whatever the host's own order. Counts read from the bytes
// themselves are checked against what remains before anything is sized by them (ReadCount).
#pragma once

#include <windows.h>

#include <bit>
#include <climits>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The fixed-size values stored as they are: integers and IEEE floats (bool is not one:
// its stored forms vary).
template <class T>
concept KyrLittleEndianValue =
    (std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_same_v<T, float> || std::is_same_v<T, double>;

namespace kyrbytes_detail {

template <size_t N> struct Unsigned;
template <> struct Unsigned<1> { using type = uint8_t; };
template <> struct Unsigned<2> { using type = uint16_t; };
template <> struct Unsigned<4> { using type = uint32_t; };
template <> struct Unsigned<8> { using type = uint64_t; };

// The bytes of an unsigned value in the reverse order.
template <class U> constexpr U SwapBytes(U bits) noexcept {
  U swapped = 0;
  for (size_t k = 0; k < sizeof(U); ++k)
    swapped =
        static_cast<U>(swapped | static_cast<U>(static_cast<U>((bits >> (8 * k)) & 0xFF) << (8 * (sizeof(U) - 1 - k))));
  return swapped;
}

// The stored bytes are copied whole (one load or store on a little-endian host) and put in
// the host's order where that differs.
template <class U> constexpr U ToLittleEndian(U bits) noexcept {
  if constexpr (std::endian::native == std::endian::little)
    return bits;
  else
    return SwapBytes(bits);
}

template <KyrLittleEndianValue T> T Decode(const BYTE* p) noexcept {
  using U = typename Unsigned<sizeof(T)>::type;
  U bits;
  std::memcpy(&bits, p, sizeof(U));
  return std::bit_cast<T>(ToLittleEndian(bits));
}

template <KyrLittleEndianValue T> void Encode(BYTE* p, T value) noexcept {
  using U = typename Unsigned<sizeof(T)>::type;
  const U bits = ToLittleEndian(std::bit_cast<U>(value));
  std::memcpy(p, &bits, sizeof(U));
}

} // namespace kyrbytes_detail

static_assert(sizeof(GUID) == 16, "a stored GUID takes 16 bytes");

class KyrByteReader {
public:
  KyrByteReader() noexcept = default;
  KyrByteReader(const void* data, size_t size) noexcept
      : m_data(static_cast<const BYTE*>(data)), m_size(data ? size : 0) {}

  size_t Size() const noexcept { return m_size; }
  size_t Position() const noexcept { return m_pos; }
  size_t Remaining() const noexcept { return m_size - m_pos; }
  // The bytes at the position (Remaining() of them); null when the reader holds none.
  const BYTE* Here() const noexcept { return m_data ? m_data + m_pos : nullptr; }

  // Moves to a position from 0 to Size().
  [[nodiscard]] bool Seek(size_t position) noexcept {
    if (position > m_size)
      return false;
    m_pos = position;
    return true;
  }
  [[nodiscard]] bool Skip(size_t count) noexcept {
    if (count > Remaining())
      return false;
    m_pos += count;
    return true;
  }

  template <KyrLittleEndianValue T> [[nodiscard]] bool Read(T& out) noexcept {
    if (sizeof(T) > Remaining())
      return false;
    out = kyrbytes_detail::Decode<T>(m_data + m_pos);
    m_pos += sizeof(T);
    return true;
  }
  // 16 bytes: Data1, Data2, Data3 in little-endian, then Data4 as it stands.
  [[nodiscard]] bool Read(GUID& out) noexcept {
    if (sizeof(GUID) > Remaining())
      return false;
    const BYTE* p = m_data + m_pos;
    out.Data1 = kyrbytes_detail::Decode<uint32_t>(p);
    out.Data2 = kyrbytes_detail::Decode<uint16_t>(p + 4);
    out.Data3 = kyrbytes_detail::Decode<uint16_t>(p + 6);
    std::memcpy(out.Data4, p + 8, sizeof(out.Data4));
    m_pos += sizeof(GUID);
    return true;
  }
  // Copies the next count bytes.
  [[nodiscard]] bool ReadBytes(void* out, size_t count) noexcept {
    if (count > Remaining() || (count != 0 && !out))
      return false;
    if (count != 0)
      std::memcpy(out, m_data + m_pos, count);
    m_pos += count;
    return true;
  }
  // The next count bytes as a reader of their own; this one moves past them.
  [[nodiscard]] bool Take(KyrByteReader& part, size_t count) noexcept {
    if (count > Remaining())
      return false;
    part = KyrByteReader(Here(), count);
    m_pos += count;
    return true;
  }

  // Whether count elements of at least unitBytes each (taken as 1 when 0, so that a count
  // always stays within the bytes) can follow: never for a negative count.
  [[nodiscard]] bool Holds(long long count, size_t unitBytes) const noexcept {
    if (count < 0)
      return false;
    return static_cast<unsigned long long>(count) <= Remaining() / (unitBytes ? unitBytes : 1);
  }
  // A stored count of elements of at least unitBytes each: refused when negative or when that
  // many cannot fit in what remains after the count itself.
  template <std::integral T>
  requires KyrLittleEndianValue<T>
  [[nodiscard]] bool ReadCount(T& count, size_t unitBytes) noexcept {
    const size_t start = m_pos;
    T value{};
    if (!Read(value))
      return false;
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(long long)) {
      if (value > static_cast<unsigned long long>(LLONG_MAX)) {
        m_pos = start;
        return false;
      }
    }
    if (!Holds(static_cast<long long>(value), unitBytes)) {
      m_pos = start;
      return false;
    }
    count = value;
    return true;
  }

private:
  const BYTE* m_data = nullptr;
  size_t m_size = 0;
  size_t m_pos = 0;
};

class KyrByteWriter {
public:
  KyrByteWriter() noexcept = default;
  KyrByteWriter(void* data, size_t size) noexcept : m_data(static_cast<BYTE*>(data)), m_size(data ? size : 0) {}

  size_t Size() const noexcept { return m_size; }
  size_t Position() const noexcept { return m_pos; }
  size_t Remaining() const noexcept { return m_size - m_pos; }

  [[nodiscard]] bool Seek(size_t position) noexcept {
    if (position > m_size)
      return false;
    m_pos = position;
    return true;
  }
  // Moves past bytes left as they are.
  [[nodiscard]] bool Skip(size_t count) noexcept {
    if (count > Remaining())
      return false;
    m_pos += count;
    return true;
  }

  template <KyrLittleEndianValue T> [[nodiscard]] bool Write(T value) noexcept {
    if (sizeof(T) > Remaining())
      return false;
    kyrbytes_detail::Encode<T>(m_data + m_pos, value);
    m_pos += sizeof(T);
    return true;
  }
  // The layout Read(GUID&) reads.
  [[nodiscard]] bool Write(const GUID& value) noexcept {
    if (sizeof(GUID) > Remaining())
      return false;
    BYTE* p = m_data + m_pos;
    kyrbytes_detail::Encode<uint32_t>(p, value.Data1);
    kyrbytes_detail::Encode<uint16_t>(p + 4, value.Data2);
    kyrbytes_detail::Encode<uint16_t>(p + 6, value.Data3);
    std::memcpy(p + 8, value.Data4, sizeof(value.Data4));
    m_pos += sizeof(GUID);
    return true;
  }
  [[nodiscard]] bool WriteBytes(const void* data, size_t count) noexcept {
    if (count > Remaining() || (count != 0 && !data))
      return false;
    if (count != 0)
      std::memmove(m_data + m_pos, data, count);
    m_pos += count;
    return true;
  }

private:
  BYTE* m_data = nullptr;
  size_t m_size = 0;
  size_t m_pos = 0;
};
