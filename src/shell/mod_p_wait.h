#pragma once

// Opening a document with the program the desktop associates with it, and
// waiting until that program has exited.

#include <QString>

#include <optional>
#include <sys/types.h>

namespace sanvelo {

class Dialogs;

// How a document is handed to the desktop. The real one asks the desktop's
// application database (GIO), which only the program itself links.
class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // Starts the desktop's program for the document at path and returns the
    // id of the started process, which the caller waits for and reaps;
    // nothing when no program could be started or there is no process of ours
    // to watch.
    virtual std::optional<pid_t> Open(const QString& path) = 0;
};

class modPWait {
public:
    // Starts the desktop's program for path and returns when it has exited;
    // meanwhile the window keeps repainting and taking input. When no program
    // could be started or watched, tells path followed by
    // " を開けませんでした。" and returns at once.
    static void ShellWait(const QString& Path, DocumentOpener& opener, Dialogs& dialogs);
};

} // namespace sanvelo
