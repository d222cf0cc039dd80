// The settings file as a file on a shared desktop: a disk that fills up in the
// middle of a write, two copies of the program writing at once, and something
// that is not a regular file where Sanvelo.ini should be.

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/child_process.h"

#include "platform/file_safety.h"
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sanvelo;

namespace {

std::string get(const QString& file, std::string_view section, std::string_view key, std::string_view deflt = "")
{
    return GetPrivateProfileString(section, key, deflt, 256, file);
}

// What a child reports in its exit code. Codes from kSetupWrong on mean the
// child could not arrange what the test is about, which fails the test.
enum ChildResult { kRefused = 10, kWritten = 11, kSetupWrong = 100 };

class ProfileFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name = QStringLiteral("Sanvelo.ini")) const { return m_dir.filePath(name); }

    // Everything in the folder: a temporary file left by a failed write shows here.
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    }

    QTemporaryDir m_dir;
};

// ------------------------------------------------------- a disk that fills up

// A settings file of about `bytes` bytes, in the file's own CR LF form.
std::string settingsOfSize(std::size_t bytes)
{
    std::string text = "[Work]\r\nSpan=5\r\nPalse=1\r\n[Windows]\r\nMain=1275,2430,10815,7590\r\n[Notes]\r\n";
    for (int i = 0; text.size() < bytes; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "Note%05d=kept as it was before the write\r\n", i);
        text += line;
    }
    return text;
}

// Writes in a child whose files may not grow beyond `limit` bytes: a write
// beyond it fails with EFBIG, as on a full disk (SIGXFSZ ignored, so the
// process goes on to see the failure).
int writeWithFileSizeLimit(const QString& file, rlim_t limit)
{
    return test::RunInChild(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit cap{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &cap) != 0)
                return int(kSetupWrong);
            return WritePrivateProfileString("Work", "Long", "2", file) ? int(kWritten) : int(kRefused);
        },
        false);
}

// A small file goes out of the write buffer only when the file is finished,
// a large one straight away; the disk fills up half-way through the new file
// in both.
class ProfileFilesPartWay : public ProfileFiles, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ProfileFilesPartWay, WriteCutPartWayFailsAndLeavesTheOldFileWhole)
{
    const std::string before = settingsOfSize(GetParam());
    test::WriteBytes(path(), before);
    std::string after = before;
    after.insert(after.find("[Windows]"), "Long=2\r\n");

    EXPECT_EQ(writeWithFileSizeLimit(path(), after.size() / 2), kRefused);
    EXPECT_TRUE(test::ReadBytes(path()) == before) << "the old file must stay byte for byte";
    EXPECT_EQ(entries(), QStringList{"Sanvelo.ini"}) << "no temporary file may be left behind";

    // With room for exactly the new file the same write goes through: the
    // failure above came from the cut and nothing else.
    EXPECT_EQ(writeWithFileSizeLimit(path(), after.size()), kWritten);
    EXPECT_TRUE(test::ReadBytes(path()) == after);
    EXPECT_EQ(entries(), QStringList{"Sanvelo.ini"});
}

INSTANTIATE_TEST_SUITE_P(FileSizes, ProfileFilesPartWay, ::testing::Values(std::size_t{4'000}, std::size_t{60'000}));

// ------------------------------------------------------ two copies at once

// Runs body(0) … body(count - 1) in as many children, let go at the same
// moment, and returns their exit codes (-1 for a child that did not exit).
std::vector<int> runTogether(int count, const std::function<int(int)>& body)
{
    std::vector<int> codes(static_cast<std::size_t>(count), -1);
    int gate[2];
    if (::pipe(gate) != 0)
        return codes;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            // A child that hangs ends instead of holding up the test run.
            ::alarm(120);
            char c;
            while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
            }
            ::_exit(body(i));
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]); // every child reads the end of the pipe and starts
    for (std::size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        if (children[i] > 0 && ::waitpid(children[i], &status, 0) == children[i] && WIFEXITED(status))
            codes[i] = WEXITSTATUS(status);
    }
    return codes;
}

std::string raceKey(int copy, int n) { return "Copy" + std::to_string(copy) + "Key" + std::to_string(n); }
std::string raceValue(int copy, int n) { return std::to_string(copy) + "." + std::to_string(n); }

TEST_F(ProfileFiles, CopiesWritingAtOnceLoseNoKey)
{
    constexpr int kCopies = 4;
    constexpr int kKeys = 50;
    test::WriteBytes(path(), "; shared\r\n[Work]\r\nSpan=5\r\n");
    const QString file = path();
    const std::vector<int> codes = runTogether(kCopies, [&](int copy) {
        int neverStored = 0;
        for (int n = 0; n < kKeys; ++n) {
            // On a slow disk a write may give up waiting while the others
            // keep taking the lock; it says so and leaves the file alone, so
            // it is made again. What counts is that no stored key is lost.
            int attempts = 0;
            while (!WritePrivateProfileString("Race", raceKey(copy, n), raceValue(copy, n), file) &&
                   ++attempts < 20) {
            }
            if (attempts == 20)
                ++neverStored;
        }
        return neverStored;
    });
    for (int copy = 0; copy < kCopies; ++copy)
        EXPECT_EQ(codes[static_cast<std::size_t>(copy)], 0) << "keys copy " << copy << " could not store";

    int missing = 0;
    for (int copy = 0; copy < kCopies; ++copy) {
        for (int n = 0; n < kKeys; ++n) {
            if (get(file, "Race", raceKey(copy, n)) != raceValue(copy, n))
                ++missing;
        }
    }
    EXPECT_EQ(missing, 0) << "of " << kCopies * kKeys << " keys";
    EXPECT_EQ(get(file, "Work", "Span"), "5");
    EXPECT_EQ(entries(), QStringList{"Sanvelo.ini"});
}

TEST_F(ProfileFiles, WriteGivesUpWhileAnotherCopyHoldsTheLock)
{
    const std::string before = "[Work]\r\nSpan=5\r\n";
    test::WriteBytes(path(), before);
    {
        // The lock is not re-entrant, so this process holding it stands for
        // another copy in the middle of its save.
        const FolderLock other(path());
        ASSERT_TRUE(other.Held());
        EXPECT_FALSE(WritePrivateProfileString("Work", "Span", "3", path()));
        EXPECT_TRUE(test::ReadBytes(path()) == before);
        EXPECT_EQ(entries(), QStringList{"Sanvelo.ini"});
    }
    EXPECT_TRUE(WritePrivateProfileString("Work", "Span", "3", path()));
    EXPECT_EQ(get(path(), "Work", "Span"), "3");
}

// ------------------------------------------------- not a regular file

enum class Target { Fifo, LinkToFifo, LinkToFile };

struct SpecialCase {
    const char* what;
    Target target;
    bool regular; // what Sanvelo.ini leads to is a regular file
};

// The subject runs in a child that an alarm ends, so an open that waits for a
// FIFO's other end fails the test instead of hanging it.
constexpr int kReadAsExpected = 1;
constexpr int kWriteTrue = 2;

TEST_F(ProfileFiles, NothingBlocksOnAFileThatIsNotARegularFile)
{
    const SpecialCase cases[] = {
        {"a FIFO", Target::Fifo, false},
        {"a symlink to a FIFO", Target::LinkToFifo, false},
        // The control: through a symlink to a regular file both calls work.
        {"a symlink to a regular file", Target::LinkToFile, true},
    };
    const QString file = path();
    const QString fifo = path("pipe");
    const QString real = path("real.ini");
    const QByteArray fileName = QFile::encodeName(file);
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                  QDir::NoDotAndDotDot))
            ASSERT_TRUE(QFile::remove(path(name)));
        switch (c.target) {
        case Target::Fifo:
            ASSERT_EQ(::mkfifo(fileName.constData(), 0644), 0);
            break;
        case Target::LinkToFifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
            ASSERT_TRUE(QFile::link(fifo, file));
            break;
        case Target::LinkToFile:
            test::WriteBytes(real, "[Work]\r\nSpan=5\r\n");
            ASSERT_TRUE(QFile::link(real, file));
            break;
        }
        const QStringList before = entries();

        const int result = test::RunInChild(
            [&] {
                ::alarm(10);
                int r = 0;
                if (get(file, "Work", "Span", "dflt") == (c.regular ? "5" : "dflt"))
                    r |= kReadAsExpected;
                if (WritePrivateProfileString("Work", "Span", "3", file))
                    r |= kWriteTrue;
                return r;
            },
            false);
        ASSERT_NE(result, -1) << "the child did not finish: it hung or crashed";
        EXPECT_TRUE(result & kReadAsExpected) << "read as " << (c.regular ? "the file" : "missing");
        EXPECT_EQ((result & kWriteTrue) != 0, c.regular);

        EXPECT_EQ(entries(), before) << "nothing added, nothing left behind";
        struct stat st {};
        ASSERT_EQ(::lstat(fileName.constData(), &st), 0);
        if (c.target == Target::Fifo) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO stays a FIFO";
        } else {
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the symlink stays a symlink";
        }
        if (c.target == Target::LinkToFifo) {
            ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
        if (c.target == Target::LinkToFile) {
            EXPECT_EQ(test::ReadBytes(real), "[Work]\r\nSpan=3\r\n");
        }
    }
}

} // namespace
