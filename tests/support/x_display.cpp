/*
 * Runs the helper processes a desktop test needs: an Xvfb server on a free display number, openbox
 * on that display, and short-lived X client tools run with DISPLAY and the xcb platform set.
 * BackgroundProcess stops whatever still runs when its owner is destroyed, asking first and then
 * forcing. The display name stays empty until VirtualDisplay::Start succeeds, and every other
 * function here takes that name.
 */
#include "support/x_display.h"

#include <QFile>
#include <QStandardPaths>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace sanvelo::test {

BackgroundProcess::~BackgroundProcess()
{
    if (state() != QProcess::NotRunning) {
        // terminate asks the process to end and kill forces it, each followed by a wait of up to
        // three seconds.
        terminate();
        if (!waitForFinished(3000)) {
            kill();
            waitForFinished(3000);
        }
    }
}

bool VirtualDisplay::Start(QString* why)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        *why = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // A display nobody holds, tried in turn: the server is ready once its
    // socket is there and it still runs.
    for (int n = 300 + static_cast<int>(::getpid() % 50); n < 450; ++n) {
        // An existing lock file means another X server already holds that display.
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        m_server.setProgram(xvfb);
        m_server.setArguments({QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start();
        // If the process cannot start within five seconds, the search stops instead of trying
        // further numbers.
        if (!m_server.waitForStarted(5000))
            break;
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        // Polls for up to about ten seconds, 100 tries of 100 ms each, and stops early if the
        // server exits.
        for (int tries = 0; tries < 100 && m_server.state() == QProcess::Running; ++tries) {
            // The server is ready only when its socket exists and it does not exit within the next
            // 100 ms, so a server that made its socket and then quit is not taken.
            if (QFile::exists(socket) && !m_server.waitForFinished(100)) {
                m_display = QStringLiteral(":%1").arg(n);
                return true;
            }
            m_server.waitForFinished(100);
        }
        *why = QString::fromLocal8Bit(m_server.readAll());
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
    *why = QStringLiteral("Xvfb did not start: ") + *why;
    return false;
}

QProcessEnvironment DesktopEnvironment(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

QString XTool(const QString& display, const QString& tool, const QStringList& args, QString* errors, int* code)
{
    QProcess p;
    p.setProcessEnvironment(DesktopEnvironment(display));
    p.start(QStandardPaths::findExecutable(tool), args);
    // A tool that does not finish within ten seconds, crashes or cannot be found reports code -1,
    // and whatever it printed is still returned.
    const bool finished = p.waitForFinished(10000);
    if (errors)
        *errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (code)
        *code = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString Xdotool(const QString& display, const QStringList& args, QString* errors)
{
    return XTool(display, QStringLiteral("xdotool"), args, errors);
}

QString WaitForWindow(const QString& display, const QString& namePattern, int timeoutMs, QString* errors)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const QString found = Xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), namePattern},
                                      errors);
        if (!found.isEmpty())
            return found.split(QLatin1Char('\n')).value(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

bool WindowManager::Start(const QString& display, QString* why)
{
    m_wm.setProcessEnvironment(DesktopEnvironment(display));
    // If openbox is not installed the path is empty, start fails, and the wait below reports it.
    m_wm.setProgram(QStandardPaths::findExecutable(QStringLiteral("openbox")));
    m_wm.setProcessChannelMode(QProcess::MergedChannels);
    m_wm.start();
    if (!m_wm.waitForStarted(5000)) {
        *why = QStringLiteral("openbox did not start");
        return false;
    }
    // openbox counts as ready once wmctrl -m exits with 0. This is polled for about ten seconds
    // while openbox keeps running.
    for (int tries = 0; tries < 100 && m_wm.state() == QProcess::Running; ++tries) {
        int code = -1;
        // why receives wmctrl's error output on each try and is overwritten below if openbox never
        // answers.
        XTool(display, QStringLiteral("wmctrl"), {QStringLiteral("-m")}, why, &code);
        if (code == 0)
            return true;
        m_wm.waitForFinished(100);
    }
    *why = QStringLiteral("openbox did not take over the display: ") + QString::fromLocal8Bit(m_wm.readAll());
    return false;
}

} // namespace sanvelo::test
