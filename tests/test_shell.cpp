// "編集": the diary opened with the desktop's program for its type, the wait
// for that program, and the redraw after it.
//
// GIO reads the desktop's applications and MIME associations once per process
// and keeps them, so every scenario runs in a fresh copy of this test program
// whose XDG folders point at a temporary desktop: a test editor (a small shell
// script) registered as the default program for text/plain, the system's MIME
// database and nothing else.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>

#include "app/frm_main.h"
#include "platform/canvas_widget.h"
#include "readings/diary_snapshot.h"
#include "support/program_folder.h"
#include "support/window_controls.h"

using namespace sanvelo;
using sanvelo::test::ProgramFolder;
using sanvelo::test::ui;

namespace {

// Set in the child copy: the root of its temporary desktop, and which case of
// a table it runs.
constexpr char kDesktopVar[] = "SANVELO_TEST_DESKTOP";
constexpr char kCaseVar[] = "SANVELO_TEST_CASE";
const QString kSystemMime = QStringLiteral("/usr/share/mime");

bool InChild() { return qEnvironmentVariableIsSet(kDesktopVar); }
int ChildCase() { return qEnvironmentVariableIntValue(kCaseVar); }
QString DesktopRoot() { return qEnvironmentVariable(kDesktopVar); }

// Eight readings, one a day up to this morning (the test clock stands at
// 26/12/13 09:30), enough for a seven-day mean.
const QByteArray kDiary = "26/12/06 07:00\t 140\t  90\t  70\t\r\n"
                          "26/12/07 07:00\t 140\t  90\t  70\t\r\n"
                          "26/12/08 07:00\t 140\t  90\t  70\t\r\n"
                          "26/12/09 07:00\t 140\t  90\t  70\t\r\n"
                          "26/12/10 07:00\t 140\t  90\t  70\t\r\n"
                          "26/12/11 07:00\t 140\t  90\t  70\t\r\n"
                          "26/12/12 07:00\t 140\t  90\t  70\t\r\n"
                          "26/12/13 07:00\t 140\t  90\t  70\t\r\n";
const QString kSysBefore = QStringLiteral("前回 12/13 07:00 140-90 70");
const QString kMeanBefore = QStringLiteral("平均 140-90");

// The same diary with this morning's reading corrected in the editor.
const QByteArray kEditedDiary = QByteArray(kDiary).replace("26/12/13 07:00\t 140\t  90\t  70",
                                                           "26/12/13 07:00\t 212\t 146\t  72");
const QString kSysAfter = QStringLiteral("前回 12/13 07:00 212-146 72");
// Today and the six days before it: (6*140+212)/7 and (6*90+146)/7.
const QString kMeanAfter = QStringLiteral("平均 150-98");

// A temporary desktop, set up by the parent and handed to a child copy of this
// program through the XDG variables.
class Desktop {
public:
    Desktop()
    {
        if (!m_root.isValid())
            throw std::runtime_error("no temporary folder");
        for (const char* sub : {"data/applications", "config", "configdirs", "system"})
            QDir(m_root.path()).mkpath(QString::fromLatin1(sub));
        // The system's MIME database stays visible, its applications do not.
        QFile::link(kSystemMime, path("system/mime"));
    }

    QString path(const QString& name) const { return m_root.filePath(name); }

    // The default program for text/plain: it notes its start and the path it
    // was given, overwrites the document with `replacement` when there is one,
    // stays open for `seconds` and notes its end just before it exits.
    void InstallEditor(const std::optional<QByteArray>& replacement, const char* seconds,
                       const QString& program = QStringLiteral("/bin/sh"))
    {
        if (replacement)
            write(QStringLiteral("replacement"), *replacement);
        const QString log = path(QStringLiteral("editor.log"));
        write(QStringLiteral("editor.sh"), QStringLiteral("echo \"start $$ $1\" >> '%1'\n"
                                                          "if [ -f '%2' ]; then cat '%2' > \"$1\"; fi\n"
                                                          "sleep %3\n"
                                                          "echo \"end $$\" >> '%1'\n")
                                               .arg(log, path(QStringLiteral("replacement")),
                                                    QString::fromLatin1(seconds))
                                               .toUtf8());
        write(QStringLiteral("data/applications/sanvelo-test-editor.desktop"),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Sanvelo test editor\n"
                             "Exec=%1 %2 %f\nMimeType=text/plain;\nNoDisplay=true\n")
                  .arg(program, path(QStringLiteral("editor.sh")))
                  .toUtf8());
        write(QStringLiteral("config/mimeapps.list"),
              "[Default Applications]\ntext/plain=sanvelo-test-editor.desktop\n");
    }

    // Runs the current test again in a child copy of this program that sees
    // only this desktop, and reports its failures here.
    void RunCurrentTestInChild(int testCase = 0) const
    {
        ASSERT_TRUE(QFileInfo::exists(kSystemMime + QStringLiteral("/mime.cache")))
            << "the shared MIME database (Debian package shared-mime-info) is missing";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString filter = QStringLiteral("%1.%2").arg(QString::fromLatin1(info->test_suite_name()),
                                                           QString::fromLatin1(info->name()));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), path(QStringLiteral("system")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path(QStringLiteral("configdirs")));
        env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("GTEST_OUTPUT"));
        env.insert(QString::fromLatin1(kDesktopVar), m_root.path());
        env.insert(QString::fromLatin1(kCaseVar), QString::number(testCase));

        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
        ASSERT_TRUE(child.waitForFinished(120000)) << "the child copy did not finish";
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << "the child ran no test";
    }

private:
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the test desktop");
    }

    QTemporaryDir m_root;
};

// What the test editor noted, one entry per line ("start <pid> <path>", "end <pid>").
QStringList EditorLog()
{
    QFile f(DesktopRoot() + QStringLiteral("/editor.log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// True when this process has no child left, running or dead: every editor was
// waited for and released.
bool NoChildLeft()
{
    errno = 0;
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The window over a program folder inside `folder`: its name has blanks,
// quotes, a "$" and Japanese, which would all go wrong on the way through a
// shell or an unescaped URI.
struct Diary {
    explicit Diary(const std::optional<QByteArray>& content = kDiary)
    {
        QDir(folder.Path(QString())).mkpath(QStringLiteral("血圧 ノート's $HOME"));
        appDir = folder.Path(QStringLiteral("血圧 ノート's $HOME")) + QStringLiteral("/");
        if (content)
            Write(*content);
    }
    QString DataPath() const { return appDir + QStringLiteral("Datafile.txt"); }
    void Write(const QByteArray& bytes) const
    {
        QFile f(DataPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the diary");
    }
    // A shown window, laid out and drawn as the user sees it.
    std::unique_ptr<frmMain> Open()
    {
        MainContext context;
        context.AppDir = appDir;
        context.clock = &folder.clock;
        context.screen = &folder.screen;
        context.dialogs = &folder.dialogs;
        auto w = std::make_unique<frmMain>(context);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        QApplication::processEvents();
        return w;
    }

    ProgramFolder folder;
    QString appDir;
};

struct Pictures {
    explicit Pictures(const frmMain& w)
        : longGraph(ui(w).picLongGraph->image().copy()), shortGraph(ui(w).picShortGraph->image().copy())
    {
    }
    QImage longGraph, shortGraph;
};

// Both graphs as a window opened afresh on the diary draws them.
void ExpectGraphsAsDrawnAfresh(Diary& diary, const frmMain& w)
{
    auto fresh = diary.Open();
    ASSERT_EQ(ui(*fresh).picLongGraph->size(), ui(w).picLongGraph->size());
    EXPECT_TRUE(ui(w).picLongGraph->image() == ui(*fresh).picLongGraph->image());
    EXPECT_TRUE(ui(w).picShortGraph->image() == ui(*fresh).picShortGraph->image());
}

} // namespace

TEST(EditCommand, WaitsForTheEditorThenShowsTheChangedDiary)
{
    if (!InChild()) {
        Desktop desktop;
        desktop.InstallEditor(kEditedDiary, "1");
        desktop.RunCurrentTestInChild();
        return;
    }
    Diary diary;
    auto w = diary.Open();
    EXPECT_EQ(ui(*w).lblSys->text().toStdString(), kSysBefore.toStdString());
    EXPECT_EQ(ui(*w).lblMean->text().toStdString(), kMeanBefore.toStdString());
    const Pictures before(*w);

    ui(*w).mnuEdit->trigger();

    // The editor got the diary's own path, and the command came back only
    // after it had exited; it was released, not left as a zombie.
    const QStringList log = EditorLog();
    ASSERT_EQ(log.size(), 2) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("start ")));
    EXPECT_TRUE(log[0].endsWith(QLatin1Char(' ') + diary.DataPath())) << log[0].toStdString();
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("end ")));
    EXPECT_TRUE(NoChildLeft());
    EXPECT_TRUE(diary.folder.dialogs.told.isEmpty());

    EXPECT_EQ(ui(*w).lblSys->text().toStdString(), kSysAfter.toStdString());
    EXPECT_EQ(ui(*w).lblMean->text().toStdString(), kMeanAfter.toStdString());
    EXPECT_FALSE(ui(*w).picLongGraph->image() == before.longGraph);
    EXPECT_FALSE(ui(*w).picShortGraph->image() == before.shortGraph);
    ExpectGraphsAsDrawnAfresh(diary, *w);
}

TEST(EditCommand, EditorThatDeletesEveryLineLeavesOnlyTheFrames)
{
    if (!InChild()) {
        Desktop desktop;
        desktop.InstallEditor(QByteArray(), "0.5");
        desktop.RunCurrentTestInChild();
        return;
    }
    Diary diary;
    auto w = diary.Open();
    const Pictures before(*w);

    ui(*w).mnuEdit->trigger();

    EXPECT_EQ(EditorLog().size(), 2);
    EXPECT_TRUE(diary.folder.dialogs.told.isEmpty());
    EXPECT_EQ(w->Snapshot().LongReadings.size(), 0u);
    EXPECT_FALSE(ui(*w).picLongGraph->image() == before.longGraph);
    EXPECT_FALSE(ui(*w).picShortGraph->image() == before.shortGraph);
    // The frames alone, as a window started on the empty diary shows them; the
    // readouts are not touched without readings and keep their texts.
    ExpectGraphsAsDrawnAfresh(diary, *w);
    EXPECT_EQ(ui(*w).lblSys->text().toStdString(), kSysBefore.toStdString());
    EXPECT_EQ(ui(*w).lblMean->text().toStdString(), kMeanBefore.toStdString());
}

// No program to watch: the message names the full path, and the graphs are
// redrawn from the file at once.
TEST(EditCommand, NothingToWatchTellsTheFullPathAndRedrawsAtOnce)
{
    enum Case { NoAssociation, MissingDiary, ProgramCannotStart };
    if (!InChild()) {
        for (int c : {NoAssociation, MissingDiary, ProgramCannotStart}) {
            SCOPED_TRACE(c);
            Desktop desktop;
            if (c == MissingDiary)
                desktop.InstallEditor(kEditedDiary, "0");
            if (c == ProgramCannotStart)
                desktop.InstallEditor(kEditedDiary, "0", QStringLiteral("/nonexistent/sanvelo-editor"));
            desktop.RunCurrentTestInChild(c);
        }
        return;
    }
    const int c = ChildCase();
    Diary diary;
    if (c == MissingDiary)
        QFile::remove(diary.DataPath());
    auto w = diary.Open();
    // Changed behind the window's back: only a redraw shows it.
    if (c != MissingDiary)
        diary.Write(kEditedDiary);

    ui(*w).mnuEdit->trigger();

    EXPECT_EQ(diary.folder.dialogs.told,
              QStringList{diary.appDir + QStringLiteral("Datafile.txt を開けませんでした。")});
    EXPECT_TRUE(EditorLog().isEmpty());
    if (c == MissingDiary) {
        EXPECT_FALSE(QFileInfo::exists(diary.DataPath()));
    }
    EXPECT_TRUE(NoChildLeft());
    if (c != MissingDiary) {
        EXPECT_EQ(ui(*w).lblSys->text().toStdString(), kSysAfter.toStdString());
        EXPECT_EQ(ui(*w).lblMean->text().toStdString(), kMeanAfter.toStdString());
    }
    ExpectGraphsAsDrawnAfresh(diary, *w);
}

TEST(EditCommand, WaitingForTheEditorCostsNoCpu)
{
    if (!InChild()) {
        Desktop desktop;
        desktop.InstallEditor(std::nullopt, "3");
        desktop.RunCurrentTestInChild();
        return;
    }
    Diary diary;
    auto w = diary.Open();

    const double cpuBefore = CpuSeconds();
    ui(*w).mnuEdit->trigger();
    const double cpuUsed = CpuSeconds() - cpuBefore;

    // The editor ran its three seconds and the command waited them out, asleep
    // in the event loop: a loop that kept asking would have spent them all.
    EXPECT_EQ(EditorLog().size(), 2);
    EXPECT_LT(cpuUsed, 0.3);
}

TEST(EditCommand, WindowStaysUsableAndASecondEditWaitsInsideTheFirst)
{
    if (!InChild()) {
        Desktop desktop;
        desktop.InstallEditor(std::nullopt, "2");
        desktop.RunCurrentTestInChild();
        return;
    }
    Diary diary;
    auto w = diary.Open();

    // Input and a repaint queued for the event loop; only the loop that runs
    // during the wait can deliver them.
    int paints = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    ui(*w).picLongGraph->installEventFilter(&counter);
    ui(*w).picLongGraph->update();
    QCoreApplication::postEvent(ui(*w).txtAfter[2],
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));

    bool ranDuringWait = false;
    QStringList logWhenSecondStarted;
    QTimer::singleShot(400, w.get(), [&] {
        ranDuringWait = true;
        EXPECT_EQ(ui(*w).txtAfter[2]->text(), QStringLiteral("7"));
        EXPECT_GT(paints, 0);
        EXPECT_TRUE(ui(*w).mnuEdit->isEnabled());
        logWhenSecondStarted = EditorLog();
        ui(*w).mnuEdit->trigger();
    });
    ui(*w).mnuEdit->trigger();

    EXPECT_TRUE(ranDuringWait);
    // The second editor started while the first was still open.
    ASSERT_EQ(logWhenSecondStarted.size(), 1);
    EXPECT_TRUE(logWhenSecondStarted[0].startsWith(QStringLiteral("start ")));
    const QStringList log = EditorLog();
    ASSERT_EQ(log.size(), 4) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("start ")).size(), 2);
    EXPECT_EQ(log.filter(QStringLiteral("end ")).size(), 2);
    EXPECT_TRUE(NoChildLeft());
    EXPECT_TRUE(diary.folder.dialogs.told.isEmpty());
}
