// Saves while other programs write the diary without the program's lock: a
// script appending with ">>" and a sync client replacing the file by renaming
// a new version over it (after checking, as careful ones do, that the file
// did not change since it read it). Every reading each of them wrote and
// every reading the saves saved must be in the diary at the end, once.
//
// 300 saves in every run; SANVELO_OUTSIDE_SAVES=5000 asks for more. The run
// prints how many lines each side wrote and lost, how often a save found the
// diary changed before its rename, and how long the step from the last check
// to the file in place took.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_safety.h"
#include "readings/data_file.h"
#include "readings/insert_reading.h"
#include "readings/outside_writes.h"
#include "support/files.h"

using namespace sanvelo;
using Clock = std::chrono::steady_clock;

namespace {

int RequestedSaves()
{
    const char* text = std::getenv("SANVELO_OUTSIDE_SAVES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 300;
}

std::string Line(std::mt19937& rng, const std::string& note)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    char text[96];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d\t %3d\t  %2d\t  %2d\t%s", pick(20, 29), pick(1, 12),
                  pick(1, 28), pick(0, 23), pick(0, 59), pick(100, 199), pick(50, 99), pick(50, 99), note.c_str());
    return text;
}

volatile sig_atomic_t g_stop = 0;

// Runs body(i) every `every` microseconds or so until SIGTERM, then writes
// how many went through to fd. The two outside writers take turns through a
// lock of their own (not the program's): what one of them does to the other
// is not what this test measures.
pid_t StartWriter(int reportFd, const QByteArray& turns, int every, const std::function<bool(int)>& body)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::signal(SIGTERM, [](int) { g_stop = 1; });
    const int turn = ::open(turns.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    int done = 0;
    std::mt19937 r(static_cast<unsigned>(every));
    for (int i = 0; !g_stop; ++i) {
        ::flock(turn, LOCK_EX);
        if (body(done))
            ++done;
        ::flock(turn, LOCK_UN);
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(every / 2, every * 3 / 2)(r)));
    }
    const std::string count = std::to_string(done);
    (void)!::write(reportFd, count.data(), count.size());
    ::_exit(0);
}

int StopWriter(pid_t pid, int readFd)
{
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    char text[32] = {};
    (void)!::read(readFd, text, sizeof text - 1);
    return std::atoi(text);
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(OutsideStress, SavesBesideAnAppenderAndAReplacerLoseNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = DataFilePath(dir.path() + "/");
    const QByteArray nativePath = QFile::encodeName(path);
    std::mt19937 rng(20261213);
    std::string diary;
    for (int i = 0; i < 300; ++i)
        diary += Line(rng, "old") + "\r\n";
    test::WriteBytes(path, diary);

    int appendPipe[2], replacePipe[2];
    ASSERT_EQ(::pipe(appendPipe), 0);
    ASSERT_EQ(::pipe(replacePipe), 0);

    // echo ... >> Datafile.txt
    QTemporaryDir outside;
    const QByteArray turns = QFile::encodeName(outside.path() + "/turns");
    const pid_t appender = StartWriter(appendPipe[1], turns, 100000, [&](int i) {
        std::mt19937 r(static_cast<unsigned>(i) + 1);
        const std::string line = Line(r, "append " + std::to_string(i)) + "\r\n";
        const int fd = ::open(nativePath.constData(), O_WRONLY | O_APPEND);
        if (fd < 0)
            return false;
        const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(fd);
        return ok;
    });
    // A sync client: reads, writes the new version beside, and renames it
    // over the diary when the diary is still what it read.
    const QByteArray part = nativePath + ".sync-part";
    const pid_t replacer = StartWriter(replacePipe[1], turns, 500000, [&](int i) {
        const FileIdentity read = IdentityOfPath(path);
        const auto now = test::ReadBytes(path);
        if (!now)
            return false;
        std::mt19937 r(static_cast<unsigned>(i) + 100000);
        const std::string next = *now + Line(r, "replace " + std::to_string(i)) + "\r\n";
        const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, next.data(), next.size()) == static_cast<ssize_t>(next.size());
        ::close(fd);
        if (!written || !IdentityOfPath(path).Unchanged(read) || static_cast<off_t>(now->size()) != read.size)
            return false;
        return ::rename(part.constData(), nativePath.constData()) == 0;
    });

    const int saves = RequestedSaves();
    ReplacedDiaries replaced;
    SaveContext context;
    context.replaced = &replaced;
    int attempts = 0;
    Clock::time_point checked;
    std::vector<double> window;
    context.onStep = [&](SaveStep s) {
        if (s == SaveStep::Read)
            ++attempts;
        if (s == SaveStep::Checked)
            checked = Clock::now();
        if (s == SaveStep::InPlace)
            window.push_back(std::chrono::duration<double, std::micro>(Clock::now() - checked).count());
    };
    int failed = 0;
    for (int i = 0; i < saves; ++i) {
        const SaveResult saved = InsertReading(path, Line(rng, "save " + std::to_string(i)), context);
        if (!saved) {
            ++failed;
            ADD_FAILURE() << "save " << i << ": " << saved.message().toStdString();
        }
        if (!MergeAppended(path, context))
            ++failed;
        if (std::getenv("SANVELO_STRESS_TRACE") && i % 10 == 0)
            std::fprintf(stderr, "save %d, attempts %d, diary %lld bytes\n", i, attempts,
                         static_cast<long long>(IdentityOfPath(path).size));
    }
    const int appended = StopWriter(appender, appendPipe[0]);
    const int replacedLines = StopWriter(replacer, replacePipe[0]);
    // The watch of the last replaced files runs out.
    const auto until = Clock::now() + ReplacedDiaries::kWatch + std::chrono::milliseconds(200);
    while (Clock::now() < until) {
        EXPECT_TRUE(MergeAppended(path, context));
        ::usleep(50000);
    }
    EXPECT_FALSE(replaced.Watching());

    const std::string final = test::ReadBytes(path).value_or("");
    int lostSaves = 0, lostAppends = 0, lostReplaces = 0, twice = 0;
    auto check = [&](const std::string& note, int& lost) {
        const int n = Count(final, "\t" + note + "\r\n");
        lost += n == 0;
        twice += n > 1;
    };
    for (int i = 0; i < saves; ++i)
        check("save " + std::to_string(i), lostSaves);
    for (int i = 0; i < appended; ++i)
        check("append " + std::to_string(i), lostAppends);
    for (int i = 0; i < replacedLines; ++i)
        check("replace " + std::to_string(i), lostReplaces);
    std::sort(window.begin(), window.end());
    const double median = window.empty() ? 0 : window[window.size() / 2];
    const double slowest = window.empty() ? 0 : window.back();
    std::printf("%d saves (%d failed, %d attempts: %d redone), %d appended lines, %d replacements; lost: %d saved, "
                "%d appended, %d replaced; %d twice; check to in place: median %.0f us, max %.0f us\n",
                saves, failed, attempts, attempts - saves - 0, appended, replacedLines, lostSaves, lostAppends,
                lostReplaces, twice, median, slowest);
    RecordProperty("lost", lostSaves + lostAppends + lostReplaces);
    EXPECT_EQ(lostSaves, 0);
    EXPECT_EQ(lostAppends, 0);
    EXPECT_EQ(lostReplaces, 0);
    EXPECT_EQ(twice, 0);
    EXPECT_GT(appended, 0);
    EXPECT_GT(replacedLines, 0);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left == QStringList{"Datafile.txt"} ||
                left == (QStringList{"Datafile.txt", "Datafile.txt.sync-part"}))
        << left.join(' ').toStdString();
}

} // namespace
