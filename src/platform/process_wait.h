#pragma once

// Waiting for a started program while the window lives on.

#include <sys/types.h>

namespace sanvelo {

// Returns when the child process pid has exited, and reaps it. Meanwhile the
// event loop runs, so windows repaint and take input, timers fire and any
// handler may run, a nested wait included. The wait sleeps in the event loop
// between looks at the child instead of spinning. Returns false when it was
// cut short by the application quitting, leaving the child running.
bool WaitForProcess(pid_t pid);

} // namespace sanvelo
