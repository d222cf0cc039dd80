#pragma once

// Root writes through any file mode, so a test of a refused write runs its
// body in a child process that has given up root first.

#include <sys/types.h>

#include <functional>
#include <vector>

namespace sanvelo::test {

// The user and group the child becomes when the tests run as root.
inline constexpr uid_t kNobody = 65534;

// The child's exit code when it could not give up the power to write through
// file modes; a body returns codes below it.
inline constexpr int kChildStillPrivileged = 120;

// Runs body in a forked child and returns its result (the child's exit code),
// or -1 when the child did not run to its end. With dropRoot, a child of root
// first becomes nobody (no supplementary groups) and makes sure it cannot
// become root again.
int RunInChild(const std::function<int()>& body, bool dropRoot = true);

// As RunInChild with dropRoot, the child of root becoming nobody as a member of
// the given supplementary groups too. Under another user it runs as that user.
int RunInChildInGroups(const std::function<int()>& body, const std::vector<gid_t>& groups);

} // namespace sanvelo::test
