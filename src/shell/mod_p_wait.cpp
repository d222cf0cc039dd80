#include "shell/mod_p_wait.h"

#include "platform/dialogs.h"
#include "platform/process_wait.h"

namespace sanvelo {

void modPWait::ShellWait(const QString& Path, DocumentOpener& opener, Dialogs& dialogs)
{
    // Nothing is disabled while the program runs: the window stays usable, a
    // second edit included, which waits inside this one.
    if (const auto pid = opener.Open(Path)) {
        WaitForProcess(*pid);
        return;
    }
    dialogs.Tell(Path + QStringLiteral(" を開けませんでした。"));
}

} // namespace sanvelo
