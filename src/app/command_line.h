#pragma once

// The program without its window, for scripts and scheduled jobs:
//   sanvelo --import FILE [--format NAME] [--dry-run]
//   sanvelo --export FILE [--from DATE] [--to DATE] [--format csv|fhir]
//   sanvelo --help | --version
// It works on the diary of the program folder as the window does, through the
// same saves and the same lock, and needs no display.

#include <QString>
#include <QStringList>

#include <chrono>

class QTextStream;

namespace sanvelo {

class Clock;

// Exit codes: 0 done, 1 failed (the message on the error stream), 2 the
// command line itself is wrong (the usage on the error stream).
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// How long a command waits for a window or another command that is saving.
inline constexpr std::chrono::milliseconds kCommandLockWait{30000};

// args without the program's own name; appDir ends in one "/".
int RunCommandLine(const QStringList& args, const QString& appDir, const Clock& clock, QTextStream& out,
                   QTextStream& err, std::chrono::milliseconds lockWait = kCommandLockWait);

QString UsageText();

} // namespace sanvelo
