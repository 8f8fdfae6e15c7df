// The tracked allocator: blocks come from the C heap, and every live block is
// recorded with the path, line, size and array flag of its request so that tests can
// attribute and check each one.
//
// Every block of every container passes through here, so the record of a block costs
// no heap request of its own: live blocks sit in one open-addressed table keyed by
// address, and paths are kept once each and referred to.

#include <KyrMem.h>
#include <KyrMemTesting.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace {

using kycore::MemBlock;
using kycore::MemFlagMismatch;
using kycore::MemOp;
using kycore::MemRequest;

// A live block as recorded; the path is one of the kept texts.
struct LiveBlock {
  const void* block = nullptr; // null: the slot is free
  uint64_t size = 0;
  uint64_t serial = 0;
  const std::string* path = nullptr;
  int line = 0;
  bool arrayFlag = false;
};

// Live blocks by address. The table that finds them holds only addresses and the place
// of each record, so that it stays small (it is asked at random on every request); the
// records sit in a pool that gives the place freed last first, so that the records of
// blocks made one after another lie together. The table is probed linearly, at most half
// full, and removal shifts the following entries back (no tombstones, so finds stay short
// however many blocks come and go).
class LiveTable {
public:
  LiveBlock* Find(const void* block) {
    const size_t at = Slot(block);
    return at == npos ? nullptr : &m_records[m_slots[at].record];
  }

  // Makes room for one more block. May throw std::bad_alloc; the table is then unchanged.
  void ReserveOne() {
    if (2 * (m_count + 1) > m_slots.size())
      Grow();
    if (!m_free.empty())
      return; // the next record takes a free place
    if (m_records.size() == m_records.capacity())
      m_records.reserve(m_records.empty() ? 1024 : 2 * m_records.size());
    // Every place may be freed at once, so the free list has room for all the records can
    // hold; it grows with them, not by one place per request (which asked the heap for a
    // list as long as the table on every request while none was free).
    if (m_free.capacity() < m_records.capacity())
      m_free.reserve(m_records.capacity());
  }

  // Records a block that is not in the table, after ReserveOne.
  void Insert(const LiveBlock& entry) {
    uint32_t record;
    if (!m_free.empty()) {
      record = m_free.back();
      m_free.pop_back();
      m_records[record] = entry;
    } else {
      record = static_cast<uint32_t>(m_records.size());
      m_records.push_back(entry);
    }
    Place({entry.block, record});
    ++m_count;
  }

  // Forgets the block of a record that Find answered.
  void Erase(LiveBlock* entry) {
    size_t hole = Slot(entry->block);
    m_free.push_back(m_slots[hole].record); // room was made when the block came in
    *entry = LiveBlock();
    for (size_t next = (hole + 1) & m_mask; m_slots[next].block; next = (next + 1) & m_mask) {
      // An entry may fill the hole when its home does not lie cyclically in (hole, next].
      const size_t home = Home(m_slots[next].block);
      const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (stays)
        continue;
      m_slots[hole] = m_slots[next];
      hole = next;
    }
    m_slots[hole] = Entry();
    --m_count;
  }

  template <class VISIT> void ForEach(VISIT visit) const {
    for (const LiveBlock& record : m_records)
      if (record.block)
        visit(record);
  }

private:
  struct Entry {
    const void* block = nullptr; // null: the slot is free
    uint32_t record = 0;
  };
  static constexpr size_t npos = ~size_t(0);

  // A block's first slot. Each 256 bytes of address space have a run of 16 slots (one per 16
  // bytes) at a scattered place of the table: blocks handed out one after another mostly lie
  // together, so their slots share cache lines, whereas scattering every block on its own
  // made each request of a large heap wait for memory. Blocks of one run never share a first
  // slot. Runs are kept short because a run fills as densely as its memory is used, whatever
  // the table's load: runs of a whole KiB of small blocks overflowed into their neighbours and
  // made clusters that every removal walked to their end.
  size_t Home(const void* block) const {
    const uint64_t address = reinterpret_cast<uintptr_t>(block);
    uint64_t x = address >> 8;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return static_cast<size_t>((x << 4) | ((address >> 4) & 15)) & m_mask;
  }

  size_t Slot(const void* block) const {
    if (m_slots.empty())
      return npos;
    for (size_t i = Home(block);; i = (i + 1) & m_mask) {
      if (m_slots[i].block == block)
        return i;
      if (!m_slots[i].block)
        return npos;
    }
  }

  void Place(const Entry& entry) {
    size_t i = Home(entry.block);
    while (m_slots[i].block)
      i = (i + 1) & m_mask;
    m_slots[i] = entry;
  }

  void Grow() {
    std::vector<Entry> old(m_slots.empty() ? 2048 : 2 * m_slots.size());
    old.swap(m_slots);
    m_mask = m_slots.size() - 1;
    for (const Entry& slot : old)
      if (slot.block)
        Place(slot);
  }

  std::vector<Entry> m_slots;
  size_t m_mask = 0;
  size_t m_count = 0;
  std::vector<LiveBlock> m_records; // by place; a free place has a null block
  std::vector<uint32_t> m_free;     // free places, the latest freed last
};

// The latest request, its path as one of the kept texts.
struct LastRequest {
  MemOp op = MemOp::None;
  const void* block = nullptr;
  const void* result = nullptr;
  uint64_t size = 0;
  const std::string* path = nullptr;
  int line = 0;
  bool arrayFlag = false;
  bool failed = false;
};

// A path text's address and the kept text it had when last seen there.
struct RecentPath {
  const char* address = nullptr;
  const std::string* kept = nullptr;
};
constexpr size_t kRecentPaths = 64;

struct MemState {
  std::mutex lock;
  LiveTable live;
  // Each path text once (a null path as the empty text), found by its content.
  std::deque<std::string> pathTexts;
  std::unordered_map<std::string_view, const std::string*> paths;
  // The kept texts of recent path addresses: requests come from a few places again and again,
  // and hashing the whole text of each cost more than the request itself.
  RecentPath recent[kRecentPaths];
  uint64_t requests = 0;
  uint64_t failFrom = 0; // request number from which requests fail; 0 = never
  uint64_t failOnly = 0; // the one request number that fails; 0 = none
  LastRequest last;
  std::vector<MemFlagMismatch> mismatches;
  uint64_t unknownBlocks = 0;
};

// Never destroyed: plug-ins may release blocks from their own static destructors,
// which can run after this library's.
MemState& State() {
  static MemState* state = new MemState;
  return *state;
}

// Requests this large are refused without asking the heap: the containers turn a
// negative count into the largest size precisely so that it fails, and some heaps
// (sanitizer runtimes among them) abort on such sizes instead of answering null.
constexpr uint64_t kLargestRequest = uint64_t(1) << 40;

// The kept text of a path. Paths are kept by content, not by address: a plug-in's texts
// go away with it, and another may later lie at the same address; so a recent address is
// taken only while it still holds the text it had.
const std::string* KeptPath(MemState& s, const char* path) {
  RecentPath* recent = nullptr;
  if (path) {
    recent = &s.recent[(reinterpret_cast<uintptr_t>(path) >> 3) % kRecentPaths];
    if (recent->address == path && std::strcmp(recent->kept->c_str(), path) == 0)
      return recent->kept;
  }
  const std::string_view text = path ? std::string_view(path) : std::string_view();
  const auto found = s.paths.find(text);
  if (found != s.paths.end()) {
    if (recent)
      *recent = {path, found->second};
    return found->second;
  }
  const std::string& kept = s.pathTexts.emplace_back(text);
  try {
    s.paths.emplace(std::string_view(kept), &kept);
  } catch (...) {
    s.pathTexts.pop_back();
    throw;
  }
  if (recent)
    *recent = {path, &kept};
  return &kept;
}

// Counts a request and tells whether injection makes it fail.
bool CountRequest(MemState& s) {
  ++s.requests;
  return (s.failFrom != 0 && s.requests >= s.failFrom) || (s.failOnly != 0 && s.requests == s.failOnly);
}

// Blocks are passed as addresses: they are only recorded, and may be released already.
void Remember(MemState& s, MemOp op, uintptr_t block, const void* result, uint64_t size, const std::string* path,
              int line, bool arrayFlag, bool failed) {
  s.last.op = op;
  s.last.block = reinterpret_cast<const void*>(block);
  s.last.result = result;
  s.last.size = size;
  s.last.path = path;
  s.last.line = line;
  s.last.arrayFlag = arrayFlag;
  s.last.failed = failed;
}

std::string PathText(const char* path) { return path ? std::string(path) : std::string(); }

void NoteMismatch(MemState& s, MemOp op, const LiveBlock& b, const char* path, int line, bool flag) {
  MemFlagMismatch m;
  m.op = op;
  m.block = b.block;
  m.allocPath = *b.path;
  m.allocLine = b.line;
  m.allocFlag = b.arrayFlag;
  m.path = PathText(path);
  m.line = line;
  m.flag = flag;
  s.mismatches.push_back(std::move(m));
}

class TrackingAllocator final : public KyrMem {
public:
  constexpr TrackingAllocator() = default;

  void* Allocate(ULONGLONG size, const char* path, int line, bool arrayFlag) override {
    MemState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const bool fail = CountRequest(s);
    // Room for the record is made first: a block that could not be recorded is not given.
    const std::string* kept = nullptr;
    bool recordable = true;
    try {
      kept = KeptPath(s, path);
      s.live.ReserveOne();
    } catch (const std::bad_alloc&) {
      recordable = false;
    }
    // A zero-byte request still gets a block of its own, as from the C heap.
    void* block = fail || !recordable || size >= kLargestRequest ? nullptr : std::malloc(size == 0 ? 1 : size);
    if (block) {
      LiveBlock b;
      b.block = block;
      b.size = size;
      b.path = kept;
      b.line = line;
      b.arrayFlag = arrayFlag;
      b.serial = s.requests;
      s.live.Insert(b);
    }
    Remember(s, MemOp::Allocate, 0, block, size, kept, line, arrayFlag, block == nullptr);
    return block;
  }

  void* Reallocate(void* block, ULONGLONG size, const char* path, int line) override {
    MemState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const bool fail = CountRequest(s);
    const auto address = reinterpret_cast<uintptr_t>(block);
    const std::string* kept = nullptr;
    bool recordable = true;
    try {
      kept = KeptPath(s, path);
      s.live.ReserveOne();
    } catch (const std::bad_alloc&) {
      recordable = false;
    }
    LiveBlock* entry = block ? s.live.Find(block) : nullptr;
    if (block && !entry) {
      ++s.unknownBlocks;
      Remember(s, MemOp::Reallocate, address, nullptr, size, kept, line, false, true);
      return nullptr;
    }
    if (entry && entry->arrayFlag)
      NoteMismatch(s, MemOp::Reallocate, *entry, path, line, false);

    if (size == 0) {
      // Releasing is not subject to failure: null here means the block is gone.
      if (block) {
        std::free(block);
        s.live.Erase(entry);
      }
      Remember(s, MemOp::Reallocate, address, nullptr, 0, kept, line, false, false);
      return nullptr;
    }
    void* moved = fail || !recordable || size >= kLargestRequest ? nullptr : std::realloc(block, size);
    if (moved) {
      // The block is attributed to the request that last sized it; its array flag stays.
      LiveBlock b;
      if (entry) {
        b = *entry;
        s.live.Erase(entry);
      }
      b.path = kept;
      b.line = line;
      b.block = moved;
      b.size = size;
      b.serial = s.requests;
      s.live.Insert(b);
    }
    Remember(s, MemOp::Reallocate, address, moved, size, kept, line, false, moved == nullptr);
    return moved;
  }

  void Free(void* block, const char* path, int line, bool arrayFlag) override {
    if (!block)
      return;
    MemState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto address = reinterpret_cast<uintptr_t>(block);
    // Without room for its path the latest request names none (a null path).
    const std::string* kept = nullptr;
    try {
      kept = KeptPath(s, path);
    } catch (const std::bad_alloc&) {
    }
    LiveBlock* entry = s.live.Find(block);
    if (!entry) {
      // Never handed out or already released: freeing it would corrupt the heap.
      ++s.unknownBlocks;
      Remember(s, MemOp::Free, address, nullptr, 0, kept, line, arrayFlag, false);
      return;
    }
    if (entry->arrayFlag != arrayFlag)
      NoteMismatch(s, MemOp::Free, *entry, path, line, arrayFlag);
    Remember(s, MemOp::Free, address, nullptr, entry->size, kept, line, arrayFlag, false);
    s.live.Erase(entry);
    std::free(block);
  }
};

constinit TrackingAllocator gAllocator;

} // namespace

extern "C" {
KYCORE_API KyrMem* gKyrMem = &gAllocator;
}

namespace kycore {

std::vector<MemBlock> MemLiveBlocks(uint64_t since) {
  MemState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  std::vector<const LiveBlock*> ordered;
  s.live.ForEach([&](const LiveBlock& b) {
    if (b.serial > since)
      ordered.push_back(&b);
  });
  // Serials are unique: each request records at most one block.
  std::sort(ordered.begin(), ordered.end(),
            [](const LiveBlock* a, const LiveBlock* b) { return a->serial < b->serial; });
  std::vector<MemBlock> out;
  out.reserve(ordered.size());
  for (const LiveBlock* b : ordered) {
    MemBlock info;
    info.block = b->block;
    info.size = b->size;
    info.path = *b->path;
    info.line = b->line;
    info.arrayFlag = b->arrayFlag;
    info.serial = b->serial;
    out.push_back(std::move(info));
  }
  return out;
}

uint64_t MemRequestCount() {
  MemState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.requests;
}

MemRequest MemLastRequest() {
  MemState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  MemRequest r;
  r.op = s.last.op;
  r.block = s.last.block;
  r.result = s.last.result;
  r.size = s.last.size;
  r.path = s.last.path ? *s.last.path : std::string();
  r.line = s.last.line;
  r.arrayFlag = s.last.arrayFlag;
  r.failed = s.last.failed;
  return r;
}

std::vector<MemFlagMismatch> MemFlagMismatches() {
  MemState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.mismatches;
}

uint64_t MemUnknownBlockCount() {
  MemState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.unknownBlocks;
}

void MemResetRecords() {
  MemState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.last = LastRequest();
  s.mismatches.clear();
  s.unknownBlocks = 0;
  s.failFrom = 0;
  s.failOnly = 0;
}

void MemFailFromRequest(uint64_t n) {
  MemState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failFrom = n == 0 ? 0 : s.requests + n;
}

void MemFailOneRequest(uint64_t n) {
  MemState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failOnly = n == 0 ? 0 : s.requests + n;
}

} // namespace kycore
