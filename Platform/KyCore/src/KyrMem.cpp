// The tracked allocator: blocks come from the C heap, and every live block is
// recorded with the path, line, size and array flag of its request so that tests can
// attribute and check each one.

#include <KyrMem.h>
#include <KyrMemTesting.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

using kycore::MemBlock;
using kycore::MemFlagMismatch;
using kycore::MemOp;
using kycore::MemRequest;

struct MemState {
  std::mutex lock;
  std::map<const void*, MemBlock> live;
  uint64_t requests = 0;
  uint64_t failFrom = 0; // request number from which requests fail; 0 = never
  MemRequest last;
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

std::string PathText(const char* path) { return path ? std::string(path) : std::string(); }

// Counts a request and tells whether injection makes it fail.
bool CountRequest(MemState& s) {
  ++s.requests;
  return s.failFrom != 0 && s.requests >= s.failFrom;
}

// Blocks are passed as addresses: they are only recorded, and may be released already.
void Remember(MemState& s, MemOp op, uintptr_t block, const void* result, uint64_t size, const char* path, int line,
              bool arrayFlag, bool failed) {
  s.last.op = op;
  s.last.block = reinterpret_cast<const void*>(block);
  s.last.result = result;
  s.last.size = size;
  s.last.path = PathText(path);
  s.last.line = line;
  s.last.arrayFlag = arrayFlag;
  s.last.failed = failed;
}

void NoteMismatch(MemState& s, MemOp op, const MemBlock& b, const char* path, int line, bool flag) {
  MemFlagMismatch m;
  m.op = op;
  m.block = b.block;
  m.allocPath = b.path;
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
    // A zero-byte request still gets a block of its own, as from the C heap.
    void* block = fail || size >= kLargestRequest ? nullptr : std::malloc(size == 0 ? 1 : size);
    if (block) {
      MemBlock b;
      b.block = block;
      b.size = size;
      b.path = PathText(path);
      b.line = line;
      b.arrayFlag = arrayFlag;
      b.serial = s.requests;
      s.live[block] = std::move(b);
    }
    Remember(s, MemOp::Allocate, 0, block, size, path, line, arrayFlag, block == nullptr);
    return block;
  }

  void* Reallocate(void* block, ULONGLONG size, const char* path, int line) override {
    MemState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const bool fail = CountRequest(s);
    const auto address = reinterpret_cast<uintptr_t>(block);
    auto it = block ? s.live.find(block) : s.live.end();
    if (block && it == s.live.end()) {
      ++s.unknownBlocks;
      Remember(s, MemOp::Reallocate, address, nullptr, size, path, line, false, true);
      return nullptr;
    }
    if (it != s.live.end() && it->second.arrayFlag)
      NoteMismatch(s, MemOp::Reallocate, it->second, path, line, false);

    if (size == 0) {
      // Releasing is not subject to failure: null here means the block is gone.
      if (block) {
        std::free(block);
        s.live.erase(it);
      }
      Remember(s, MemOp::Reallocate, address, nullptr, 0, path, line, false, false);
      return nullptr;
    }
    void* moved = fail || size >= kLargestRequest ? nullptr : std::realloc(block, size);
    if (moved) {
      // The block is attributed to the request that last sized it; its array flag stays.
      MemBlock b;
      if (block) {
        b = std::move(it->second);
        s.live.erase(it);
      }
      b.path = PathText(path);
      b.line = line;
      b.block = moved;
      b.size = size;
      b.serial = s.requests;
      s.live[moved] = std::move(b);
    }
    Remember(s, MemOp::Reallocate, address, moved, size, path, line, false, moved == nullptr);
    return moved;
  }

  void Free(void* block, const char* path, int line, bool arrayFlag) override {
    if (!block)
      return;
    MemState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto address = reinterpret_cast<uintptr_t>(block);
    auto it = s.live.find(block);
    if (it == s.live.end()) {
      // Never handed out or already released: freeing it would corrupt the heap.
      ++s.unknownBlocks;
      Remember(s, MemOp::Free, address, nullptr, 0, path, line, arrayFlag, false);
      return;
    }
    if (it->second.arrayFlag != arrayFlag)
      NoteMismatch(s, MemOp::Free, it->second, path, line, arrayFlag);
    Remember(s, MemOp::Free, address, nullptr, it->second.size, path, line, arrayFlag, false);
    s.live.erase(it);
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
  std::multimap<uint64_t, MemBlock> ordered;
  for (const auto& [block, info] : s.live)
    if (info.serial > since)
      ordered.emplace(info.serial, info);
  std::vector<MemBlock> out;
  out.reserve(ordered.size());
  for (auto& [serial, info] : ordered)
    out.push_back(info);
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
  return s.last;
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
  s.last = MemRequest();
  s.mismatches.clear();
  s.unknownBlocks = 0;
  s.failFrom = 0;
}

void MemFailFromRequest(uint64_t n) {
  MemState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failFrom = n == 0 ? 0 : s.requests + n;
}

} // namespace kycore
