#include "platform/process_wait.h"

#include <QEventLoop>
#include <QTimer>
#include <cerrno>
#include <sys/wait.h>

namespace sanvelo {

namespace {

// Often enough that the graphs follow the editor's exit at once, seldom
// enough that the waiting costs nothing.
constexpr int kPollMilliseconds = 50;

// True once the child is gone: reaped now, or no longer ours to reap.
bool reaped(pid_t pid)
{
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return true; // ECHILD: someone else reaped it, nothing to wait for
    }
}

} // namespace

bool WaitForProcess(pid_t pid)
{
    if (reaped(pid))
        return true;

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMilliseconds);
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (reaped(pid)) {
            done = true;
            poll.stop();
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return done;
}

} // namespace sanvelo
