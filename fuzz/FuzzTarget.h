// A fuzz target's entry points. The targets that link alike are built into one program (saves
// a link of the plug-in's objects per target); bin/<target> is a link to it, and the program
// runs the target named by the name it was started under (fuzz/common/FuzzMain.cpp).
//
//   KY_FUZZ_TEST_ONE_INPUT(fuzz_name, data, size) { ... }  // libFuzzer's LLVMFuzzerTestOneInput
//   KY_FUZZ_INITIALIZE(fuzz_name) { ... }                  // libFuzzer's LLVMFuzzerInitialize
//
// A target source puts its code, the entry points included, in a namespace of the target's
// name: the program compiles several target sources to a unit, where their file-local helpers
// would clash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kyfuzz {

using TestOneInputFn = int (*)(const uint8_t* data, size_t size);
using InitializeFn = int (*)(int* argc, char*** argv);

// Adds a target's entry to its program's table; made by the macros below, before main.
struct TargetEntry {
  TargetEntry(const char* name, TestOneInputFn testOneInput);
  TargetEntry(const char* name, InitializeFn initialize);
};

} // namespace kyfuzz

#define KY_FUZZ_TEST_ONE_INPUT(target, data, size)                                                \
  static int target##_TestOneInput(const uint8_t*, size_t);                                       \
  static const ::kyfuzz::TargetEntry target##_testOneInputEntry(#target, &target##_TestOneInput); \
  static int target##_TestOneInput(const uint8_t* data, size_t size)

#define KY_FUZZ_INITIALIZE(target)                                                            \
  static int target##_Initialize(int*, char***);                                              \
  static const ::kyfuzz::TargetEntry target##_initializeEntry(#target, &target##_Initialize); \
  static int target##_Initialize(int*, char***)
