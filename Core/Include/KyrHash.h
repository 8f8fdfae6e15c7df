// Hashing of map keys (KyrHashKey) and the bucket-count rule of the hash maps.
//
// Contract: KyrHashKey gives equal hashes for keys that compare equal; 32-bit integers
// are their own hash, 64-bit integers and pointers go through a fixed mix, texts and work
// ids have their own forms, and any other key type must bring its own KyrHashKey.
// RoundToPrime maps a requested bucket count to one of a fixed table of primes.
#pragma once

#include <windows.h>

#include <KyCore.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

// ---------------------------------------------------------------------------------
// Hashing and bucket counts of the hash maps (KyrIndexedMap below, KyrMapEx in KyrMap.h)

namespace kyrmap_detail {

template <class T> inline constexpr bool kAlwaysFalse = false;

// (key * 4096 + 150889) mod 714025 in signed 64-bit arithmetic: the product wraps and
// the remainder takes the sign of the dividend; the result is taken as 32 bits.
constexpr UINT Hash64(LONGLONG key) noexcept {
  const auto mixed = static_cast<LONGLONG>(static_cast<ULONGLONG>(key) * 4096u + 150889u);
  return static_cast<UINT>(mixed % 714025);
}

// The bucket count for a request: below 10^6 the largest prime under the request's
// leading digit plus one, at its power of ten (at least 10); 1000003 from 10^6 on.
// 0 and requests of 2^32 or more count as 11. The result can be smaller than asked.
constexpr UINT RoundToPrime(ULONGLONG requested) noexcept {
  constexpr UINT kPrimes[5][10] = {
      {7, 19, 29, 37, 47, 59, 67, 79, 89, 97},
      {97, 199, 293, 397, 499, 599, 691, 797, 887, 997},
      {997, 1999, 2999, 3989, 4999, 5987, 6997, 7993, 8999, 9973},
      {9973, 19997, 29989, 39989, 49999, 59999, 69997, 79999, 89989, 99991},
      {99991, 199999, 299993, 399989, 499979, 599999, 699967, 799999, 899981, 999983},
  };
  if (requested == 0 || requested > 0xFFFFFFFFull)
    requested = 11;
  if (requested >= 1000000)
    return 1000003;
  ULONGLONG divisor = 10;
  int row = 0;
  while (row < 4 && divisor * 10 <= requested) {
    divisor *= 10;
    ++row;
  }
  return kPrimes[row][requested / divisor];
}

// Hash chains longer than this are grown away where the table can grow.
constexpr int kLongChain = 5;

} // namespace kyrmap_detail

// The key's hash: 32-bit integers are their own hash; 64-bit integers and pointers go
// through the 64-bit mix; texts use the core library's hash (KyrElements.h). A key type
// of its own brings its own KyrHashKey, equal for equal keys.
template <class ARG_KEY> UINT KyrHashKey(ARG_KEY key) {
  using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
  if constexpr (std::is_pointer_v<K>)
    return kyrmap_detail::Hash64(static_cast<LONGLONG>(reinterpret_cast<intptr_t>(key)));
  else if constexpr ((std::is_integral_v<K> || std::is_enum_v<K>)&&sizeof(K) <= 4)
    return static_cast<UINT>(key);
  else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>)
    return kyrmap_detail::Hash64(static_cast<LONGLONG>(key));
  else
    static_assert(kyrmap_detail::kAlwaysFalse<K>, "this key type needs a KyrHashKey of its own");
}

// A work id hashes its 16-byte id (the four 32-bit words, exclusive or); the trailing
// integer is not used, as it is not compared.
template <> inline UINT KyrHashKey<const kyrWorkID&>(const kyrWorkID& key) {
  UINT words[4];
  std::memcpy(words, &key.id, sizeof(words));
  return words[0] ^ words[1] ^ words[2] ^ words[3];
}
template <> inline UINT KyrHashKey<kyrWorkID>(kyrWorkID key) { return KyrHashKey<const kyrWorkID&>(key); }

// Whether map nodes keep a key's full hash and compare it before the keys: for keys whose
// comparison costs far more than comparing two numbers (texts, compared by the locale's
// rule), so that a node of another key in the same bucket costs no key comparison.
template <class KEY> struct KyrKeepsFullHash : std::false_type {};
template <> struct KyrKeepsFullHash<KyrStringW> : std::true_type {};
