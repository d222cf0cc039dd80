#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_safety.h"
#include "support/child_process.h"
#include "support/files.h"

using namespace sanvelo;
using namespace std::chrono_literals;

namespace {

class FileSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
    }

    QString at(const char* name) const { return tmp.path() + "/" + name; }
    static QByteArray native(const QString& path) { return QFile::encodeName(path); }

    QTemporaryDir tmp;
};

// Each subject runs in a child that an alarm ends: an open that blocks (a FIFO
// waits for a writer) fails the test instead of hanging the suite.
int inChildWithAlarm(const std::function<int()>& body)
{
    return test::RunInChild(
        [&] {
            ::alarm(10);
            return body();
        },
        false);
}

TEST_F(FileSafetyTest, OnlyRegularFilesOpenForReading)
{
    test::WriteBytes(at("regular"), "text");
    ASSERT_EQ(::symlink(native(at("regular")).constData(), native(at("link")).constData()), 0);
    ASSERT_EQ(::symlink(native(at("missing")).constData(), native(at("dangling")).constData()), 0);
    ASSERT_EQ(::mkfifo(native(at("fifo")).constData(), 0644), 0);
    ASSERT_EQ(::symlink(native(at("fifo")).constData(), native(at("link-to-fifo")).constData()), 0);
    ASSERT_TRUE(QDir().mkdir(at("folder")));

    const struct {
        const char* name;
        bool opens;
    } cases[] = {{"regular", true},  {"link", true},          {"missing", false}, {"dangling", false},
                 {"fifo", false},    {"link-to-fifo", false}, {"folder", false}};
    for (const auto& c : cases) {
        const QString path = at(c.name);
        const int code = inChildWithAlarm([&] {
            QFile file;
            if (!OpenRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered))
                return 0;
            return file.readAll() == "text" ? 1 : 2;
        });
        EXPECT_EQ(code, c.opens ? 1 : 0) << c.name;
    }
}

TEST_F(FileSafetyTest, TheFolderLockWaitsForItsHolderAndNoLonger)
{
    const QString file = at("Datafile.txt");
    {
        const FolderLock first(file);
        ASSERT_TRUE(first.Held());
        // Another holder of the same folder: another process, or another
        // opening in this one, which flock treats alike.
        const auto started = std::chrono::steady_clock::now();
        const FolderLock second(file, 200ms);
        EXPECT_FALSE(second.Held());
        EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);

        // A lock taken in a child that goes on to release it is waited for.
        const int code = test::RunInChild(
            [&] {
                const FolderLock inChild(file, 300ms);
                return inChild.Held() ? 0 : 1;
            },
            false);
        EXPECT_EQ(code, 1) << "the child got the lock the parent holds";
    }
    const FolderLock afterRelease(file, 0ms);
    EXPECT_TRUE(afterRelease.Held());
    // Another folder has a lock of its own.
    ASSERT_TRUE(QDir().mkdir(at("other")));
    const FolderLock other(at("other") + "/Datafile.txt", 0ms);
    EXPECT_TRUE(other.Held());
}

// Two program folders that link to one diary meet at the lock of the folder
// that really holds it.
TEST_F(FileSafetyTest, LinksMeetAtTheLockOfTheirTargetsFolder)
{
    ASSERT_TRUE(QDir().mkdir(at("sync")));
    ASSERT_TRUE(QDir().mkdir(at("program")));
    const QString target = at("sync") + "/Datafile.txt";
    test::WriteBytes(target, "diary");
    const QString link = at("program") + "/Datafile.txt";
    ASSERT_EQ(::symlink(native(target).constData(), native(link).constData()), 0);

    const FolderLock throughTheLink(link);
    ASSERT_TRUE(throughTheLink.Held());
    EXPECT_FALSE(FolderLock(target, 0ms).Held());
    EXPECT_TRUE(FolderLock(at("program") + "/Sanvelo.ini", 0ms).Held());
}

TEST_F(FileSafetyTest, ReplacesTheTargetOfASymlinkAndKeepsTheLink)
{
    ASSERT_TRUE(QDir().mkdir(at("sync")));
    const QString target = at("sync") + "/Datafile.txt";
    test::WriteBytes(target, "old");
    ASSERT_EQ(::symlink(native(target).constData(), native(at("Datafile.txt")).constData()), 0);

    ASSERT_EQ(ReplaceFileDurably(at("Datafile.txt"), "new"), Durability::Durable);
    EXPECT_EQ(test::ReadBytes(target), "new");
    EXPECT_TRUE(QFileInfo(at("Datafile.txt")).isSymLink());
    EXPECT_EQ(QDir(at("sync")).entryList(QDir::Files | QDir::Hidden), QStringList{"Datafile.txt"});
}

TEST_F(FileSafetyTest, NeverReplacesWhatIsNotARegularFile)
{
    ASSERT_EQ(::mkfifo(native(at("fifo")).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkdir(at("folder")));
    for (const char* name : {"fifo", "folder"}) {
        const QString path = at(name);
        EXPECT_EQ(inChildWithAlarm([&] { return ReplaceFileDurably(path, "new") != Durability::Failed ? 1 : 0; }), 0) << name;
        struct stat st {};
        ASSERT_EQ(::stat(native(path).constData(), &st), 0) << name;
        EXPECT_FALSE(S_ISREG(st.st_mode)) << name;
    }
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"fifo", "folder"}));
}

// The replacement keeps who may read and write the file. Root gives the new
// file the old owner too, so a diary in a shared folder stays the user's.
TEST_F(FileSafetyTest, KeepsOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const QString path = at("Datafile.txt");
    test::WriteBytes(path, "old");
    constexpr gid_t kUsers = 100;
    ASSERT_EQ(::chown(native(path).constData(), test::kNobody, kUsers), 0);
    ASSERT_EQ(::chmod(native(path).constData(), 0660), 0);

    ASSERT_EQ(ReplaceFileDurably(path, "new"), Durability::Durable);
    struct stat st {};
    ASSERT_EQ(::stat(native(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, test::kNobody);
    EXPECT_EQ(st.st_gid, kUsers);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(test::ReadBytes(path), "new");
}

// A writer who is not root keeps the file's group, which it belongs to but
// which is not its own primary group.
TEST_F(FileSafetyTest, AMemberOfTheGroupKeepsTheGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the test sets up a second user and group as root";
    constexpr gid_t kUsers = 100;
    const QString folder = at("shared");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chown(native(folder).constData(), 0, kUsers), 0);
    ASSERT_EQ(::chmod(native(folder).constData(), 0775), 0);
    const QString path = folder + "/Datafile.txt";
    test::WriteBytes(path, "old");
    ASSERT_EQ(::chown(native(path).constData(), 0, kUsers), 0);
    ASSERT_EQ(::chmod(native(path).constData(), 0664), 0);

    const int code = test::RunInChildInGroups([&] { return ReplaceFileDurably(path, "new") != Durability::Failed ? 0 : 1; }, {kUsers});
    ASSERT_EQ(code, 0);
    struct stat st {};
    ASSERT_EQ(::stat(native(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, test::kNobody); // only root gives a file away
    EXPECT_EQ(st.st_gid, kUsers);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(test::ReadBytes(path), "new");
}

} // namespace
