#pragma once

// The real program under an X server of the test's own (Xvfb), driven with
// xdotool as a person drives it with the keyboard.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace sanvelo::test {

// A process that runs beside the test and ends with it.
class BackgroundProcess : public QProcess {
public:
    ~BackgroundProcess() override;
};

// An X server on a free display, gone with the object.
class VirtualDisplay {
public:
    // False, with the reason, when no server could be started.
    bool Start(QString* why);
    const QString& Display() const { return m_display; }

private:
    BackgroundProcess m_server;
    QString m_display;
};

// The environment the tests run in, pointed at the display through xcb.
QProcessEnvironment DesktopEnvironment(const QString& display);

// xdotool with the arguments on the display; its standard output.
QString Xdotool(const QString& display, const QStringList& args);

// The first visible window whose name matches the pattern once there is one,
// or empty after timeoutMs.
QString WaitForWindow(const QString& display, const QString& namePattern, int timeoutMs);

} // namespace sanvelo::test
