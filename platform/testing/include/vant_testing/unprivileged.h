#pragma once
// Checks about files a user may not read or write, as they mean for a user also when the test
// runs as root (as CI does), since root reads and writes every file whatever its mode bits.
#include <functional>

namespace vant::testing {
// The user (and group) a check runs as when the test runs as root: "nobody".
inline constexpr unsigned kUnprivilegedId = 65534;

// Runs `check` in a child process and waits for it. When this process runs as root, the test's
// HOME tree is first handed to kUnprivilegedId (and given back to its owners afterwards, new
// files to this process's user) and the child drops to that user and group with no
// supplementary groups; otherwise the child runs as the test's user. The check's failed
// assertions fail the calling test (the child prints them). The child ends with _exit: what the
// check changes in the process (directory, environment, memory) does not reach the caller.
void runUnprivileged(const std::function<void()>& check);
}  // namespace vant::testing
