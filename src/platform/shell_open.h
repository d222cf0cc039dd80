#pragma once

// Opening a document with the program the desktop associates with its type.

#include <QString>
#include <optional>
#include <sys/types.h>

#include "shell/mod_p_wait.h"

namespace sanvelo {

// Starts the desktop's default program for the document at path, handing it
// the document as a file URI (never through a shell). Returns the id of the
// started process, which the caller must wait for and reap; nothing when the
// document's type has no program, the program could not be started, or it was
// started in a way that leaves no process of ours to watch (for example
// activated over D-Bus in an instance that is already running).
std::optional<pid_t> OpenWithDefaultProgram(const QString& path);

// The desktop's application database through GIO.
class GioDocumentOpener final : public DocumentOpener {
public:
    std::optional<pid_t> Open(const QString& path) override { return OpenWithDefaultProgram(path); }
};

} // namespace sanvelo
