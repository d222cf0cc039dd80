// Other programs write the diary while a save runs: they do not take the
// program's lock. Each case pauses a save at one of its steps, has a writer of
// one kind change the diary right there, proves the change was made, and
// checks that the save lost neither that change nor its own reading. Then the
// leftovers of killed saves, a folder that cannot be synced and a symlinked
// settings file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/file_safety.h"
#include "platform/profile.h"
#include "readings/data_file.h"
#include "readings/insert_reading.h"
#include "readings/outside_writes.h"
#include "support/files.h"

using namespace sanvelo;
using namespace std::chrono_literals;

namespace {

std::string written(const std::string& field1, const std::string& note = "")
{
    return field1 + "\t 120\t  80\t  60\t" + note + "\r\n";
}

const std::string kOutside = written("02/01/14 10:00", "outside");
const std::string kNew = "02/01/14 09:30\t 128\t  84\t  72\tmine";

enum class Writer { Append, ReplaceByRename, RewriteInPlace };

const char* nameOf(Writer w)
{
    switch (w) {
    case Writer::Append:
        return "append";
    case Writer::ReplaceByRename:
        return "replace by rename";
    case Writer::RewriteInPlace:
        return "rewrite in place";
    }
    return "";
}

const char* nameOf(SaveStep s)
{
    switch (s) {
    case SaveStep::Locked:
        return "locked";
    case SaveStep::Read:
        return "read";
    case SaveStep::Written:
        return "written";
    case SaveStep::Checked:
        return "checked";
    case SaveStep::InPlace:
        return "in place";
    case SaveStep::Replaced:
        return "replaced";
    }
    return "";
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The outside write, done as such programs do it.
void writeOutside(Writer kind, const QString& path)
{
    const std::string now = test::ReadBytes(path).value_or("");
    switch (kind) {
    case Writer::Append: { // echo ... >> Datafile.txt
        const int fd = ::open(native(path).constData(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, kOutside.data(), kOutside.size()), static_cast<ssize_t>(kOutside.size()));
        ::close(fd);
        break;
    }
    case Writer::ReplaceByRename: { // a sync client bringing a new version
        const QString next = path + ".sync-part";
        test::WriteBytes(next, now + kOutside);
        ASSERT_EQ(::rename(native(next).constData(), native(path).constData()), 0);
        break;
    }
    case Writer::RewriteInPlace: { // an editor that truncates and writes
        const int fd = ::open(native(path).constData(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        const std::string all = now + kOutside;
        ASSERT_EQ(::write(fd, all.data(), all.size()), static_cast<ssize_t>(all.size()));
        ::close(fd);
        break;
    }
    }
}

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class OutsideWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = DataFilePath(dir.path() + "/");
        test::WriteBytes(path, written("02/01/14 08:00") + written("02/01/14 09:00") + written("02/01/14 11:00"));
    }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(OutsideWriters, AWriteAtAnyStepOfASaveIsKeptWithTheSavedReading)
{
    for (const Writer kind : {Writer::Append, Writer::ReplaceByRename, Writer::RewriteInPlace})
        for (const SaveStep at : {SaveStep::Locked, SaveStep::Read, SaveStep::Written, SaveStep::Checked}) {
            const std::string name = std::string(nameOf(kind)) + " when " + nameOf(at);
            SetUp();
            const std::string before = *test::ReadBytes(path);
            bool wrote = false;
            SaveContext context;
            context.onStep = [&](SaveStep s) {
                if (s != at || wrote)
                    return;
                const FileIdentity was = IdentityOfPath(path);
                writeOutside(kind, path);
                wrote = true;
                // The write really happened, and as its kind does it.
                const FileIdentity now = IdentityOfPath(path);
                EXPECT_EQ(occurrences(test::ReadBytes(path).value_or(""), kOutside), 1) << name;
                EXPECT_EQ(now.SameFile(was), kind != Writer::ReplaceByRename) << name;
            };
            ReplacedDiaries replaced;
            context.replaced = &replaced;
            ASSERT_TRUE(InsertReading(path, kNew, context)) << name;
            ASSERT_TRUE(wrote) << name;

            const std::string after = test::ReadBytes(path).value_or("");
            EXPECT_EQ(occurrences(after, kOutside), 1) << name << "\n" << after;
            EXPECT_EQ(occurrences(after, kNew + "\r\n"), 1) << name << "\n" << after;
            EXPECT_EQ(occurrences(after, "\n"), 5) << name << "\n" << after;
            EXPECT_EQ(entries(), QStringList{"Datafile.txt"}) << name;
        }
}

// A script that holds the diary open and appends to it after the save's
// rename writes into the replaced file; the watch of that file brings its
// lines into the diary with the next look.
TEST_F(OutsideWriters, BytesAppendedToTheReplacedFileThroughAnOpenHandleAreMerged)
{
    const int held = ::open(native(path).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(held, 0);
    ReplacedDiaries replaced;
    SaveContext context;
    context.replaced = &replaced;
    context.onStep = [&](SaveStep s) {
        if (s == SaveStep::Replaced) {
            ASSERT_EQ(::write(held, kOutside.data(), kOutside.size()), static_cast<ssize_t>(kOutside.size()));
        }
    };
    ASSERT_TRUE(InsertReading(path, kNew, context));
    context.onStep = nullptr;
    // It went into the old file, which no name reaches.
    EXPECT_EQ(occurrences(test::ReadBytes(path).value_or(""), kOutside), 0);
    struct stat st;
    ASSERT_EQ(::fstat(held, &st), 0);
    EXPECT_EQ(st.st_nlink, 0u);

    // A line still being written waits for its end.
    ASSERT_EQ(::write(held, "02/01/14 12:00\t 1", 17), 17);
    EXPECT_TRUE(replaced.Watching());
    ASSERT_TRUE(MergeAppended(path, context));
    std::string after = test::ReadBytes(path).value_or("");
    EXPECT_EQ(occurrences(after, kOutside), 1) << after;
    EXPECT_EQ(occurrences(after, kNew + "\r\n"), 1) << after;
    EXPECT_EQ(occurrences(after, "02/01/14 12:00"), 0) << after;

    ASSERT_EQ(::write(held, "10\t  70\t  50\t\r\n", 15), 15);
    ASSERT_TRUE(MergeAppended(path, context));
    after = test::ReadBytes(path).value_or("");
    EXPECT_EQ(occurrences(after, "02/01/14 12:00\t 110\t  70\t  50\t\r\n"), 1) << after;
    EXPECT_EQ(occurrences(after, kOutside), 1) << after;
    ::close(held);
}

// A save killed between writing its new file and the rename leaves that file
// beside the diary; the next save removes it, and nothing else.
TEST_F(OutsideWriters, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingElse)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SaveContext context;
        context.onStep = [](SaveStep s) {
            if (s == SaveStep::Written)
                ::raise(SIGKILL);
        };
        InsertReading(path, kNew, context);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList left = entries();
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    const QString temporary = left[0] == "Datafile.txt" ? left[1] : left[0];
    EXPECT_TRUE(IsOwnTemporaryOf(temporary, "Datafile.txt")) << temporary.toStdString();

    // Names like it that are not the program's own stay.
    for (const char* other : {".Datafile.txt.sanvelo-abc", ".Datafile.txt.tmp123", "Datafile.txt.sanvelo-abcdef",
                              ".Sanvelo.ini.sanvelo-abcdef"})
        test::WriteBytes(dir.path() + "/" + other, "x");
    ASSERT_TRUE(InsertReading(path, kNew));
    EXPECT_EQ(entries(), (QStringList{".Datafile.txt.sanvelo-abc", ".Datafile.txt.tmp123",
                                      ".Sanvelo.ini.sanvelo-abcdef", "Datafile.txt", "Datafile.txt.sanvelo-abcdef"}));

    // While another copy holds the lock, its new file is not touched.
    test::WriteBytes(dir.path() + "/.Datafile.txt.sanvelo-AbC123", "y");
    {
        const FolderLock otherCopy(path);
        ASSERT_TRUE(otherCopy.Exclusive());
        SaveContext context;
        context.lockWait = 100ms;
        EXPECT_EQ(InsertReading(path, kNew, context).outcome(), SaveResult::Busy);
        EXPECT_TRUE(QFileInfo::exists(dir.path() + "/.Datafile.txt.sanvelo-AbC123"));
    }
    EXPECT_EQ(RemoveOwnTemporaries(path), 1);
}

// The folder's sync fails after the rename: the reading is in the diary, and
// the save says it may not survive a power cut instead of a plain success.
TEST_F(OutsideWriters, AFolderThatCannotBeSyncedIsReportedAsAWarning)
{
    static int failedSyncs = 0;
    failedSyncs = 0;
    SaveContext context;
    context.syncFolder = [](int fd) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
            ++failedSyncs;
        errno = EIO;
        return -1;
    };
    const SaveResult saved = InsertReading(path, kNew, context);
    EXPECT_EQ(failedSyncs, 1); // the fault happened, on the folder
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved.FolderNotSynced());
    EXPECT_TRUE(saved.warning().contains(QString::fromUtf8("同期に失敗しました"))) << saved.warning().toStdString();
    EXPECT_EQ(occurrences(test::ReadBytes(path).value_or(""), kNew + "\r\n"), 1);

    const SaveResult plain = InsertReading(path, kNew);
    EXPECT_FALSE(plain.FolderNotSynced());
    EXPECT_TRUE(plain.warning().isEmpty());
}

// A settings file that is a link to another folder (a dotfiles repository)
// stays a link; its target is replaced whole, never written through.
TEST_F(OutsideWriters, ASymlinkedSettingsFileKeepsItsLinkAndItsTargetIsReplacedWhole)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("dotfiles"));
    const QString target = dir.path() + "/dotfiles/Sanvelo.ini";
    const QString link = dir.path() + "/Sanvelo.ini";
    test::WriteBytes(target, "[Work]\r\nSpan=3\r\n");
    ASSERT_EQ(::symlink(native(target).constData(), native(link).constData()), 0);
    // A program that has the old target open still reads it whole: the
    // target was replaced, not written through.
    const int reader = ::open(native(target).constData(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const FileIdentity before = IdentityOfPath(target);

    ASSERT_TRUE(WritePrivateProfileString("Work", "Span", "5", link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::ReadBytes(target), "[Work]\r\nSpan=5\r\n");
    EXPECT_FALSE(IdentityOfPath(target).SameFile(before));
    char old[64] = {};
    EXPECT_EQ(::pread(reader, old, sizeof old, 0), 16);
    EXPECT_STREQ(old, "[Work]\r\nSpan=3\r\n");
    ::close(reader);
    EXPECT_EQ(QDir(dir.path() + "/dotfiles").entryList(QDir::Files | QDir::Hidden), QStringList{"Sanvelo.ini"});
}

} // namespace
