#pragma once
// Checks of what our own code keeps true, in the manner of SQLite's asserts: VELA_ASSERT(cond)
// prints the condition with its file and line and aborts when cond is false. They run in every
// build but a release: CMake's RelWithDebInfo, the build the tests and the sanitizers use,
// defines NDEBUG, so assert() would not; a Release or MinSizeRel build sets VELA_CHECKS to 0
// (CMakeLists.txt), and the condition is then not even evaluated. Never for input: a damaged
// or hostile file gets its message, not a check.

#ifndef VELA_CHECKS
#define VELA_CHECKS 1
#endif

namespace vela {

inline constexpr bool kChecks = VELA_CHECKS != 0;

[[noreturn]] void CheckFailed(const char* condition, const char* file, int line) noexcept;

}  // namespace vela

// A check function names its caller's place: its last parameters are VELA_CALLER (callerFile
// and callerLine, given at the call by default; not every compiler the builds use has
// std::source_location), and it checks with VELA_ASSERT_CALLER.
#define VELA_CALLER const char *callerFile = __builtin_FILE(), int callerLine = __builtin_LINE()
#if VELA_CHECKS
#define VELA_ASSERT(cond) ((cond) ? static_cast<void>(0) : ::vela::CheckFailed(#cond, __FILE__, __LINE__))
#define VELA_ASSERT_CALLER(cond) \
  ((cond) ? static_cast<void>(0) : ::vela::CheckFailed(#cond, callerFile, callerLine))
#else
#define VELA_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#define VELA_ASSERT_CALLER(cond) \
  (static_cast<void>(sizeof(!(cond))), static_cast<void>(callerFile), static_cast<void>(callerLine))
#endif
