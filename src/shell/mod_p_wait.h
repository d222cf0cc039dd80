#pragma once

// Opening a document with the program the desktop associates with it, and
// waiting until that program has exited.

#include <QString>

class QWidget;

namespace sanvelo {

class Dialogs;

class modPWait {
public:
    // Starts the desktop's program for path and returns when it has exited;
    // meanwhile the window keeps repainting and taking input. When no program
    // could be started or watched, tells path followed by
    // " を開けませんでした。" and returns at once.
    static void ShellWait(QWidget* Owner, const QString& Path, Dialogs& dialogs);
};

} // namespace sanvelo
