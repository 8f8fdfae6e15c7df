// The messages between the Windows Installer stand-in and its package reader, the msihost
// program: three numbers, a list of numbers and a list of texts, any of which may be missing (a
// null string of libmsi). A frame is its length, the three numbers, the count and items of the
// list of numbers, the count of texts and each text as its length (all 32-bit, native order:
// both ends are one build) and its bytes.
#pragma once

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace msiwire {

// A request names its operation in `a`, and in `numbers` objects to close before it is answered
// (a close needs no answer of its own). A reply holds its status in `a`. Every request but
// kRecycle has one reply.
enum Op : uint32_t {
  kOpen = 1, // texts[0] the path; reply: b the database, c 1 when the package was read anew, and
             // what reading it as setup does gave: its Summary, a count, and that many queries,
             // each its text and its Rows (one row at most: setup's reading fetches one)
  kSummary,  // b a database; reply: its Summary
  kView,     // b a database, c at most this many rows (0: all), texts[0] the query: parsed and run
             // at once; reply: its Rows
  kClose,    // nothing more than the closes
  kRecycle,  // no reply: the reader that answers from then on is a fresh one, holding nothing
};

// The summary properties libmsi knows (its LibmsiProperty); others are empty.
constexpr uint32_t kProperties = 20;

enum Kind : uint32_t { kEmpty = 0, kText = 1, kNumber = 2 };

// The reply to a request the reader ended on (a crash of libmsi): its objects are gone, and a
// fresh reader answers the next request.
constexpr uint32_t kEnded = 0xFFFFFFFFu;

constexpr uint32_t kNoText = 0xFFFFFFFFu;

struct Message {
  uint32_t a = 0, b = 0, c = 0;
  std::vector<uint32_t> numbers;
  std::vector<std::optional<std::string>> texts;
};

// A summary: each property's kind and number, and its text.
struct Summary {
  std::vector<uint32_t> kindsAndNumbers; // two for each property
  std::vector<std::optional<std::string>> texts;
};

// What a query gave: whether it ran, the fields of its rows, the rows one after another (field
// 0 first), and whether they are all of them.
struct Rows {
  bool ran = false;
  bool whole = true;
  uint32_t fields = 0;
  std::vector<std::optional<std::string>> texts;
};

// The parts of a message: numbers and texts are taken in the order they were put.
inline void PutSummary(Message& m, const Summary& summary) {
  m.numbers.insert(m.numbers.end(), summary.kindsAndNumbers.begin(), summary.kindsAndNumbers.end());
  m.texts.insert(m.texts.end(), summary.texts.begin(), summary.texts.end());
}

inline bool TakeSummary(const Message& m, size_t& number, size_t& text, Summary& summary) {
  if (m.numbers.size() - number < 2 * kProperties || m.texts.size() - text < kProperties)
    return false;
  summary.kindsAndNumbers.assign(m.numbers.begin() + static_cast<ptrdiff_t>(number),
                                 m.numbers.begin() + static_cast<ptrdiff_t>(number + 2 * kProperties));
  summary.texts.assign(m.texts.begin() + static_cast<ptrdiff_t>(text),
                       m.texts.begin() + static_cast<ptrdiff_t>(text + kProperties));
  number += 2 * kProperties;
  text += kProperties;
  return true;
}

inline void PutRows(Message& m, const Rows& rows) {
  m.numbers.insert(m.numbers.end(),
                   {rows.ran ? 1u : 0u, rows.whole ? 1u : 0u, rows.fields, static_cast<uint32_t>(rows.texts.size())});
  m.texts.insert(m.texts.end(), rows.texts.begin(), rows.texts.end());
}

inline bool TakeRows(const Message& m, size_t& number, size_t& text, Rows& rows) {
  if (m.numbers.size() - number < 4)
    return false;
  const uint32_t count = m.numbers[number + 3];
  if (m.texts.size() - text < count || (count > 0 && count % (size_t{m.numbers[number + 2]} + 1) != 0))
    return false;
  rows.ran = m.numbers[number] != 0;
  rows.whole = m.numbers[number + 1] != 0;
  rows.fields = m.numbers[number + 2];
  rows.texts.assign(m.texts.begin() + static_cast<ptrdiff_t>(text),
                    m.texts.begin() + static_cast<ptrdiff_t>(text + count));
  number += 4;
  text += count;
  return true;
}

inline void Put(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

inline bool Get(const std::string& in, size_t& at, uint32_t& v) {
  if (in.size() - at < sizeof v)
    return false;
  std::memcpy(&v, in.data() + at, sizeof v);
  at += sizeof v;
  return true;
}

// False when the other end is gone.
inline bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

inline bool ReceiveAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

inline bool Send(int fd, const Message& m) {
  std::string frame;
  Put(frame, 0); // the length, filled in below
  Put(frame, m.a);
  Put(frame, m.b);
  Put(frame, m.c);
  Put(frame, static_cast<uint32_t>(m.numbers.size()));
  for (uint32_t number : m.numbers)
    Put(frame, number);
  Put(frame, static_cast<uint32_t>(m.texts.size()));
  for (const std::optional<std::string>& text : m.texts) {
    Put(frame, text ? static_cast<uint32_t>(text->size()) : kNoText);
    if (text)
      frame += *text;
  }
  const uint32_t length = static_cast<uint32_t>(frame.size() - sizeof(uint32_t));
  std::memcpy(frame.data(), &length, sizeof length);
  return SendAll(fd, frame.data(), frame.size());
}

inline bool Receive(int fd, Message& m) {
  uint32_t length = 0;
  if (!ReceiveAll(fd, reinterpret_cast<char*>(&length), sizeof length))
    return false;
  std::string body(length, '\0');
  if (!ReceiveAll(fd, body.data(), body.size()))
    return false;
  size_t at = 0;
  uint32_t count = 0;
  if (!Get(body, at, m.a) || !Get(body, at, m.b) || !Get(body, at, m.c) || !Get(body, at, count))
    return false;
  m.numbers.resize(count);
  for (uint32_t& number : m.numbers)
    if (!Get(body, at, number))
      return false;
  if (!Get(body, at, count))
    return false;
  m.texts.clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t size = 0;
    if (!Get(body, at, size))
      return false;
    if (size == kNoText) {
      m.texts.emplace_back();
      continue;
    }
    if (body.size() - at < size)
      return false;
    m.texts.emplace_back(body.substr(at, size));
    at += size;
  }
  return at == body.size();
}

} // namespace msiwire
