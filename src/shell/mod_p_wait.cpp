#include "shell/mod_p_wait.h"

#include "platform/dialogs.h"
#include "platform/process_wait.h"
#include "platform/shell_open.h"

namespace sanvelo {

void modPWait::ShellWait(QWidget*, const QString& Path, Dialogs& dialogs)
{
    // Nothing is disabled while the program runs: the window stays usable, a
    // second edit included, which waits inside this one.
    if (const auto pid = OpenWithDefaultProgram(Path)) {
        WaitForProcess(*pid);
        return;
    }
    dialogs.Tell(Path + QStringLiteral(" を開けませんでした。"));
}

} // namespace sanvelo
