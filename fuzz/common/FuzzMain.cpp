// libFuzzer's entry points of a program that holds several targets: the target is the one named
// by the file name the program was started under (bin/fuzz_<name>, a link to the program).
#include "../FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Target {
  std::string name;
  kyfuzz::TestOneInputFn testOneInput = nullptr;
  kyfuzz::InitializeFn initialize = nullptr;
};

// Filled before main by the targets' entries, whose order between sources is not known.
std::vector<Target>& Targets() {
  static std::vector<Target> targets;
  return targets;
}

Target& TargetNamed(const char* name) {
  for (Target& target : Targets())
    if (target.name == name)
      return target;
  Targets().push_back(Target{name});
  return Targets().back();
}

kyfuzz::TestOneInputFn gTestOneInput = nullptr;

} // namespace

kyfuzz::TargetEntry::TargetEntry(const char* name, TestOneInputFn testOneInput) {
  TargetNamed(name).testOneInput = testOneInput;
}

kyfuzz::TargetEntry::TargetEntry(const char* name, InitializeFn initialize) {
  TargetNamed(name).initialize = initialize;
}

// libFuzzer calls this before it reads its options or any input, so a wrong name ends the run
// before any fuzzing.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* path = *argc > 0 ? (*argv)[0] : "";
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  for (const Target& target : Targets()) {
    if (target.name == name && target.testOneInput) {
      gTestOneInput = target.testOneInput;
      return target.initialize ? target.initialize(argc, argv) : 0;
    }
  }
  std::fprintf(stderr, "%s: no fuzz target is named \"%s\"; this program holds:", path, name);
  for (const Target& target : Targets())
    std::fprintf(stderr, " %s", target.name.c_str());
  std::fprintf(stderr, "\nRun it through a link of the target's name (bin/<target>).\n");
  std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return gTestOneInput(data, size); }
