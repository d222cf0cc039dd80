#include "shell/mod_p_wait.h"

#include "platform/dialogs.h"

namespace sanvelo {

void modPWait::ShellWait(QWidget*, const QString& Path, Dialogs& dialogs)
{
    dialogs.Tell(Path + QStringLiteral(" を開けませんでした。"));
}

} // namespace sanvelo
