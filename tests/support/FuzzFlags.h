#pragma once
// Flags a fuzz program gives libFuzzer itself, from its LLVMFuzzerInitialize; the command line's
// own come after them and so still win.
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

inline void PrependFuzzFlags(int* argc, char*** argv, std::initializer_list<const char*> flags) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + (args.empty() ? 0 : 1), flags.begin(), flags.end());
  pointers.clear();
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
}

}  // namespace testsupport

// What every input costs beside its own work, kept small for a fuzz program that goes through
// tables, files or widgets:
// - Each input leaves caches behind (statements, pages, the last input's nodes), so nearly
//   every input allocates more than it frees; libFuzzer then runs it once more and scans the
//   whole heap, which costs many times the input itself. A leak still fails the run: the scan
//   at exit finds whatever no pointer reaches any more.
// - Every input goes through many short-lived buffers; with the default quarantine of 256 MB
//   nearly every allocation takes fresh pages, which costs more than the input's own work.
//   Recently freed memory is still poisoned, so a use after free is caught.
#define VELA_FUZZ_CHEAP_INPUTS                                                        \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {                      \
    testsupport::PrependFuzzFlags(argc, argv, {"-detect_leaks=0"});                 \
    return 0;                                                                         \
  }                                                                                   \
  extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
