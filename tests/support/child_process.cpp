/*
 * Forks a child that runs a test body and returns its exit code. Both public calls share one
 * routine and differ only in the supplementary groups set when a root child gives up root.
 */
#include "support/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sanvelo::test {

namespace {

int runInChild(const std::function<int()>& body, bool dropRoot, const std::vector<gid_t>& groups)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (dropRoot) {
            if (::geteuid() == 0 && (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(kNobody) != 0 ||
                                     ::setuid(kNobody) != 0))
                ::_exit(kChildStillPrivileged);
            // This check runs even when the tests are not run as root. An effective root user or
            // group, or a setuid(0) that succeeds, means the child could still write through file
            // modes.
            if (::geteuid() == 0 || ::getegid() == 0 || ::setuid(0) == 0)
                ::_exit(kChildStillPrivileged);
        }
        ::_exit(body());
    }
    int status = 0;
    // A failed wait, or a child ended by a signal, gives -1 rather than an exit code.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

int RunInChild(const std::function<int()>& body, bool dropRoot) { return runInChild(body, dropRoot, {}); }

int RunInChildInGroups(const std::function<int()>& body, const std::vector<gid_t>& groups)
{
    return runInChild(body, true, groups);
}

} // namespace sanvelo::test
