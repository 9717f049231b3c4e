// The failed check's report and abort.
#include "platform/Check.h"

#include <cstdio>
#include <cstdlib>

namespace vela {

void CheckFailed(const char* condition, const char* file, int line) noexcept {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace vela
