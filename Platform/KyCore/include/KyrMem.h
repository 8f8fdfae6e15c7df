// The core library's tracked allocator, published as data export 552 (gKyrMem).
#pragma once

#include <windows.h>

#include <KyCoreApi.h>

// Every request carries the source path (ANSI) and line of the caller. The array
// flag given to Allocate is given again to Free for the same block.
class KyrMem {
public:
  // A block of size bytes, or null when there is no memory.
  virtual void* Allocate(ULONGLONG size, const char* path, int line, bool arrayFlag) = 0;
  // The block resized (it may move), or null with the old block intact. At size 0 the
  // block is released and null is the answer. A null block allocates.
  virtual void* Reallocate(void* block, ULONGLONG size, const char* path, int line) = 0;
  // Releases block; null does nothing.
  virtual void Free(void* block, const char* path, int line, bool arrayFlag) = 0;

protected:
  KyrMem() = default;
  ~KyrMem() = default;
  KyrMem(const KyrMem&) = delete;
  KyrMem& operator=(const KyrMem&) = delete;
};

extern "C" {
// Holds the library's allocator for the whole life of the process.
extern KYCORE_DATA KyrMem* gKyrMem;
}
