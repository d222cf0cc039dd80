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
    // What the server said, for a failure message.
    QString Errors() { return QString::fromLocal8Bit(m_server.readAll()); }
    bool Running() const { return m_server.state() == QProcess::Running; }

private:
    BackgroundProcess m_server;
    QString m_display;
};

// Openbox on the display, ready once it answers wmctrl, gone with the object.
class WindowManager {
public:
    // False, with the reason, when it did not take over the display.
    bool Start(const QString& display, QString* why);

private:
    BackgroundProcess m_wm;
};

// The environment the tests run in, pointed at the display through xcb.
QProcessEnvironment DesktopEnvironment(const QString& display);

// Runs an X client tool (xdotool, wmctrl) with the arguments on the display;
// its standard output, its error output in *errors and its exit code in *code
// when asked.
QString XTool(const QString& display, const QString& tool, const QStringList& args, QString* errors = nullptr,
              int* code = nullptr);

// xdotool with the arguments on the display; its standard output.
QString Xdotool(const QString& display, const QStringList& args, QString* errors = nullptr);

// The first visible window whose name matches the pattern once there is one,
// or empty after timeoutMs.
QString WaitForWindow(const QString& display, const QString& namePattern, int timeoutMs, QString* errors = nullptr);

} // namespace sanvelo::test
