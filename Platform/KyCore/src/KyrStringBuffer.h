// Buffer handling shared by the wide and the narrow string (library-internal).
#pragma once

#include <KyrString.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

struct KyrStringAccess {
  static WCHAR*& Text(KyrStringW& s) noexcept { return s.m_pchData; }
  static char*& Text(KyrStringA& s) noexcept { return s.m_pchData; }
};

namespace kycore_detail {

// The shared empty buffer: a header marked static (-1 holders) and a zero that
// serves as the empty text of both string kinds.
struct EmptyBuffer {
  KyrStringData header;
  WCHAR text[1];
};
static_assert(offsetof(EmptyBuffer, text) == sizeof(KyrStringData), "the text follows the header");
extern EmptyBuffer gEmptyBuffer;

// Longest text a buffer may hold; the length field is a signed 32-bit value.
constexpr LONG kMaxLength = INT_MAX - 1;

[[noreturn]] void ThrowOutOfMemory();

template <class CH> struct Buffer {
  static KyrStringData* Header(const CH* text) noexcept {
    return reinterpret_cast<KyrStringData*>(const_cast<BYTE*>(reinterpret_cast<const BYTE*>(text)) -
                                            sizeof(KyrStringData));
  }
  static CH* Empty() noexcept { return reinterpret_cast<CH*>(gEmptyBuffer.text); }
  static bool IsStatic(const CH* text) noexcept { return __atomic_load_n(&Header(text)->nRefs, __ATOMIC_ACQUIRE) < 0; }
  static bool IsShared(const CH* text) noexcept { return __atomic_load_n(&Header(text)->nRefs, __ATOMIC_ACQUIRE) != 1; }

  // A buffer for capacity characters holding length characters (zero-terminated at
  // length; the content is the caller's). Length 0 with capacity 0 gives the empty buffer.
  static CH* Allocate(long long length, long long capacity) {
    if (capacity < length)
      capacity = length;
    if (length < 0 || length > kMaxLength)
      ThrowOutOfMemory();
    if (capacity > kMaxLength)
      capacity = kMaxLength;
    if (capacity == 0)
      return Empty();
    void* raw = std::malloc(sizeof(KyrStringData) + (static_cast<size_t>(capacity) + 1) * sizeof(CH));
    if (!raw)
      ThrowOutOfMemory();
    auto* header = static_cast<KyrStringData*>(raw);
    header->nRefs = 1;
    header->nDataLength = static_cast<LONG>(length);
    header->nAllocLength = static_cast<LONG>(capacity);
    CH* text = reinterpret_cast<CH*>(header + 1);
    text[length] = 0;
    return text;
  }

  static CH* Copy(const CH* source, long long length, long long capacity = 0) {
    CH* text = Allocate(length, capacity);
    if (length > 0)
      std::memcpy(text, source, static_cast<size_t>(length) * sizeof(CH));
    return text;
  }

  static void AddRef(CH* text) noexcept {
    if (!IsStatic(text))
      __atomic_add_fetch(&Header(text)->nRefs, 1, __ATOMIC_RELAXED);
  }

  static void Release(CH* text) noexcept {
    if (IsStatic(text))
      return;
    if (__atomic_sub_fetch(&Header(text)->nRefs, 1, __ATOMIC_ACQ_REL) == 0)
      std::free(Header(text));
  }

  // Replaces the buffer held in slot by text (already owned by the caller).
  static void Replace(CH*& slot, CH* text) noexcept {
    CH* old = slot;
    slot = text;
    Release(old);
  }

  // Makes the buffer in slot the holder's own, with room for at least capacity
  // characters; the text is kept.
  static void MakeWritable(CH*& slot, long long capacity) {
    KyrStringData* header = Header(slot);
    if (!IsShared(slot) && header->nAllocLength >= capacity)
      return;
    Replace(slot, Copy(slot, header->nDataLength, capacity));
  }

  // Sets the text to length characters at source (which may lie in the buffer itself).
  static void Assign(CH*& slot, const CH* source, long long length) {
    if (length <= 0) {
      Replace(slot, Empty());
      return;
    }
    KyrStringData* header = Header(slot);
    if (!IsShared(slot) && header->nAllocLength >= length) {
      std::memmove(slot, source, static_cast<size_t>(length) * sizeof(CH));
      header->nDataLength = static_cast<LONG>(length);
      slot[length] = 0;
      return;
    }
    Replace(slot, Copy(source, length));
  }

  // Appends length characters at source (which may lie in the buffer itself).
  static void Append(CH*& slot, const CH* source, long long length) {
    if (length <= 0)
      return;
    KyrStringData* header = Header(slot);
    const long long oldLength = header->nDataLength;
    const long long newLength = oldLength + length;
    if (newLength > kMaxLength)
      ThrowOutOfMemory();
    if (!IsShared(slot) && header->nAllocLength >= newLength) {
      std::memmove(slot + oldLength, source, static_cast<size_t>(length) * sizeof(CH));
      header->nDataLength = static_cast<LONG>(newLength);
      slot[newLength] = 0;
      return;
    }
    // Grow by half again, so that repeated appends stay linear.
    CH* text = Allocate(newLength, newLength + newLength / 2);
    std::memcpy(text, slot, static_cast<size_t>(oldLength) * sizeof(CH));
    std::memcpy(text + oldLength, source, static_cast<size_t>(length) * sizeof(CH));
    Replace(slot, text);
  }

  // Shortens the text in place (the buffer must be writable).
  static void Truncate(CH* text, long long length) noexcept {
    Header(text)->nDataLength = static_cast<LONG>(length);
    text[length] = 0;
  }
};

template <class CH> long long TextLength(const CH* text) noexcept {
  if (!text)
    return 0;
  const CH* p = text;
  while (*p)
    ++p;
  return p - text;
}

// At most limit characters of text, never past its terminating zero.
template <class CH> long long TextLength(const CH* text, long long limit) noexcept {
  if (!text)
    return 0;
  long long n = 0;
  while (n < limit && text[n])
    ++n;
  return n;
}

} // namespace kycore_detail
