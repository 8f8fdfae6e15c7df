// Test control of the core library's allocator: what it holds, what it was asked,
// and failure on demand. Not for plug-in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <KyCoreApi.h>

namespace kycore {

// One block the allocator handed out and that is not released yet. Path and line
// are those of the request that allocated or last reallocated it; the array flag is
// the allocation's.
struct MemBlock {
  const void* block = nullptr;
  uint64_t size = 0;
  std::string path; // as the request gave it (empty for a null path)
  int line = 0;
  bool arrayFlag = false;
  uint64_t serial = 0; // number of that request (see MemRequestCount)
};

enum class MemOp { None, Allocate, Reallocate, Free };

// The latest call to any of the three operations.
struct MemRequest {
  MemOp op = MemOp::None;
  const void* block = nullptr;  // block handed in (Reallocate, Free)
  const void* result = nullptr; // block handed out (Allocate, Reallocate)
  uint64_t size = 0;
  std::string path;
  int line = 0;
  bool arrayFlag = false; // Allocate and Free; Reallocate always passes false
  bool failed = false;    // answered null for a non-zero size
};

// A release whose array flag differs from the allocation's, or a reallocation of a
// block taken with the array flag. Such calls are still carried out.
struct MemFlagMismatch {
  MemOp op = MemOp::None;
  const void* block = nullptr;
  std::string allocPath;
  int allocLine = 0;
  bool allocFlag = false;
  std::string path;
  int line = 0;
  bool flag = false;
};

// Blocks that are live now, in the order they were handed out; with since > 0 only
// those handed out by requests after that number (see MemRequestCount).
KYCORE_API std::vector<MemBlock> MemLiveBlocks(uint64_t since = 0);
// Allocate and Reallocate calls since the library loaded (failed ones included).
KYCORE_API uint64_t MemRequestCount();
KYCORE_API MemRequest MemLastRequest();
KYCORE_API std::vector<MemFlagMismatch> MemFlagMismatches();
// Reallocate or Free of a block the allocator never handed out (or already took
// back); such calls are refused and change nothing.
KYCORE_API uint64_t MemUnknownBlockCount();
// Forgets the last request, the mismatches and the unknown-block count and turns
// failure injection off. Live blocks and the request count stay: they are real.
KYCORE_API void MemResetRecords();

// Makes the n-th Allocate or Reallocate from now (1 = the next) and every later one
// answer null, until called again; 0 turns failure off. A reallocation to size 0
// never fails: it releases the block.
KYCORE_API void MemFailFromRequest(uint64_t n);
// Makes only the n-th Allocate or Reallocate from now (1 = the next) answer null; 0 turns
// that off.
KYCORE_API void MemFailOneRequest(uint64_t n);

} // namespace kycore
