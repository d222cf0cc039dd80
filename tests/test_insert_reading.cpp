#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "readings/insert_reading.h"
#include "platform/file_safety.h"
#include "readings/data_file.h"
#include "readings/diary_format.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/scripted_dialogs.h"

using namespace sanvelo;
using namespace std::string_literals;

namespace {

const QString kCannotWrite = QString::fromUtf8("Datafile.txt が書けません。");

// A save as the window makes it: what went wrong is told to the user.
bool Save(const QString& path, std::string_view line, test::ScriptedDialogs& dialogs)
{
    const SaveResult saved = InsertReading(path, line);
    if (!saved)
        dialogs.Tell(saved.message());
    return static_cast<bool>(saved);
}

// The new line as the entry panel builds it.
std::string newLine(const std::string& field1) { return field1 + "\t 128\t  84\t  72\t"; }
// A line in the written form, with its line end.
std::string written(const std::string& field1, const std::string& note = "")
{
    return field1 + "\t 120\t  80\t  60\t" + note + "\r\n";
}

// A program folder of its own inside a temporary directory, so that its owner
// and mode can be changed without touching the temporary directory itself.
class InsertReadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The unprivileged child of the fault tests must reach the folder.
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
        folder = tmp.path() + "/diary";
        ASSERT_TRUE(QDir().mkdir(folder));
    }
    void TearDown() override
    {
        // A read-only folder would keep the temporary directory from going.
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }

    QString path() const { return DataFilePath(folder + "/"); }

    void writeFile(const std::string& bytes) { test::WriteBytes(path(), bytes); }
    std::optional<std::string> readFile() const { return test::ReadBytes(path()); }

    // What the folder holds besides nothing: a stray temporary file of a failed
    // save would show here.
    QStringList folderEntries() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir tmp;
    QString folder;
    test::ScriptedDialogs dialogs;
};

// ---------------------------------------------------------------------------
// Where the new line goes

struct PlaceCase {
    const char* name;
    std::string before;
    std::string line;
    std::string after;
};

const PlaceCase kPlaceCases[] = {
    {"later than every reading: last",
     written("02/01/14 08:00") + written("02/01/14 09:00"), newLine("02/01/14 10:00"),
     written("02/01/14 08:00") + written("02/01/14 09:00") + newLine("02/01/14 10:00") + "\r\n"},
    {"earlier than every reading: first",
     written("02/01/14 08:00") + written("02/01/14 09:00"), newLine("02/01/13 23:59"),
     newLine("02/01/13 23:59") + "\r\n" + written("02/01/14 08:00") + written("02/01/14 09:00")},
    {"same minute: after every reading of it that stands before the first later one",
     written("02/01/14 08:00") + written("02/01/14 08:30") + written("02/01/14 08:30", "b") +
         written("02/01/14 09:00") + written("02/01/14 08:30", "c"),
     newLine("02/01/14 08:30"),
     written("02/01/14 08:00") + written("02/01/14 08:30") + written("02/01/14 08:30", "b") +
         newLine("02/01/14 08:30") + "\r\n" + written("02/01/14 09:00") + written("02/01/14 08:30", "c")},
    {"seconds do not count: 08:30:45 is the minute of a new 08:30",
     "02/01/14 08:30:45\t 120\t  80\t  60\t\r\n02/01/14 08:31:00\t 120\t  80\t  60\t\r\n",
     newLine("02/01/14 08:30"),
     "02/01/14 08:30:45\t 120\t  80\t  60\t\r\n" + newLine("02/01/14 08:30") +
         "\r\n02/01/14 08:31:00\t 120\t  80\t  60\t\r\n"},
    {"out of time order: before the first later reading in file order",
     written("02/01/14 08:00") + written("02/01/14 11:00") + written("02/01/14 07:00") +
         written("02/01/14 12:00"),
     newLine("02/01/14 09:00"),
     written("02/01/14 08:00") + newLine("02/01/14 09:00") + "\r\n" + written("02/01/14 11:00") +
         written("02/01/14 07:00") + written("02/01/14 12:00")},
    {"another day counts by its minutes, not its time of day",
     written("02/01/13 23:00") + written("02/01/15 06:00"), newLine("02/01/14 23:30"),
     written("02/01/13 23:00") + newLine("02/01/14 23:30") + "\r\n" + written("02/01/15 06:00")},
    {"a file without readings: its lines stay, the new line after them", "\r\n\r\n\t\t\t\r\n",
     newLine("02/01/14 08:30"), "\r\n\r\n\t\t\t\r\n" + newLine("02/01/14 08:30") + "\r\n"},
    {"an empty file: the new line alone", "", newLine("02/01/14 08:30"), newLine("02/01/14 08:30") + "\r\n"},
    {"a field 1 that does not read goes first, written exactly as given",
     written("02/01/14 08:00"), "abc08:30\t   0\t  84\t  72\t",
     "abc08:30\t   0\t  84\t  72\t\r\n" + written("02/01/14 08:00")},
    {"an empty field 1 goes first", written("02/01/14 08:00"), "\t 128\t  84\t  72\t",
     "\t 128\t  84\t  72\t\r\n" + written("02/01/14 08:00")},
};

class InsertReadingPlacement : public InsertReadingTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(InsertReadingPlacement, PlacesTheLineByItsMinute)
{
    const PlaceCase& c = GetParam();
    writeFile(c.before);
    EXPECT_TRUE(Save(path(), c.line, dialogs)) << c.name;
    EXPECT_EQ(readFile(), c.after) << c.name;
    EXPECT_TRUE(dialogs.told.isEmpty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, InsertReadingPlacement, ::testing::ValuesIn(kPlaceCases));

TEST_F(InsertReadingTest, NoFileGivesTheNewLineAlone)
{
    ASSERT_FALSE(QFileInfo::exists(path()));
    EXPECT_TRUE(Save(path(), newLine("02/01/14 08:30"), dialogs));
    EXPECT_EQ(readFile(), newLine("02/01/14 08:30") + "\r\n");
    EXPECT_TRUE(dialogs.told.isEmpty());
    EXPECT_EQ(folderEntries(), QStringList{"Datafile.txt"});
}

// ---------------------------------------------------------------------------
// What the other lines become

// A line the user wrote by hand, and what one save leaves of it: the written
// form when that carries everything the line held, else the line itself, byte
// for byte, its own line end included.
struct HandLineCase {
    const char* name;
    std::string line;     // with its line end
    std::string afterSave; // empty: kept byte for byte
};

const std::string kSjisNote = "\x93\xfa\x96\x7b"; // "日本" in Shift JIS

const HandLineCase kHandLines[] = {
    // Written in the written form: nothing is lost.
    {"values not aligned", "02/01/14 08:30\t128\t84\t72\tnote\r\n", "02/01/14 08:30\t 128\t  84\t  72\tnote\r\n"},
    {"one-digit hour and minute", "02/1/4 8:5\t128\t84\t72\t\r\n", "02/01/04 08:05\t 128\t  84\t  72\t\r\n"},
    {"four-digit year in the window", "2002/01/14 08:30\t 128\t  84\t  72\t\r\n",
     "02/01/14 08:30\t 128\t  84\t  72\t\r\n"},
    {"no note field", "02/01/14 08:30\t128\t84\t72\r\n", "02/01/14 08:30\t 128\t  84\t  72\t\r\n"},
    {"LF alone", "02/01/14 08:30\t128\t84\t72\t\n", "02/01/14 08:30\t 128\t  84\t  72\t\r\n"},
    {"CR alone, a Shift JIS note", "02/01/14 08:30\t 130\t  85\t  70\t" + kSjisNote + "\r",
     "02/01/14 08:30\t 130\t  85\t  70\t" + kSjisNote + "\r\n"},
    {"blanks, a minus and leading zeros", "02/01/14 08:30\t 128 \t-5\t007\t\r\n",
     "02/01/14 08:30\t 128\t  -5\t   7\t\r\n"},
    {"the 16-bit limits", "02/01/14 08:30\t-32768\t32767\t0\t\r\n", "02/01/14 08:30\t-32768\t32767\t   0\t\r\n"},
    // Kept: the written form would lose something.
    {"blank line", "\r\n", ""},
    {"blank line ended by LF", "\n", ""},
    {"comment", "# morning readings, left arm\r\n", ""},
    {"begins with a TAB", "\tbegins with a TAB\r\n", ""},
    {"junk", "a\r\n", ""},
    {"seconds", "02/01/14 08:30:45\t128\t84\t72\tnote\r\n", ""},
    {"seconds of zero", "02/01/14 08:30:00\t128\t84\t72\t\r\n", ""},
    {"a date without a time", "02/01/14\t128\t84\t72\t\r\n", ""},
    {"a year the two-digit year would move", "2099/01/14 08:30\t128\t84\t72\t\r\n", ""},
    {"a typo in the date", "2OO2/01/14 14:00\t 140\t  90\t  66\t\r\n", ""},
    {"decimals", "02/01/14 08:30\t120.5\t80\t60\t\r\n", ""},
    {"130/80 in one field", "02/01/14 08:30\t130/80\t\t60\t\r\n", ""},
    {"full-width digits", "02/01/14 08:30\t\xef\xbc\x91\xef\xbc\x93\xef\xbc\x90\t80\t60\t\r\n", ""},
    {"a blank inside a number", "02/01/14 08:30\t1 20\t80\t60\t\r\n", ""},
    {"a plus sign", "02/01/14 08:30\t+120\t80\t60\t\r\n", ""},
    {"an exponent", "02/01/14 08:30\t1e3\t80\t60\t\r\n", ""},
    {"out of range", "02/01/14 08:30\t70000\t80\t60\t\r\n", ""},
    {"empty values", "02/01/14 08:30\t\t\t\t\r\n", ""},
    {"fewer fields", "02/01/14 08:30\t120\t80\r\n", ""},
    {"a second note field", "02/01/14 08:30\t120\t80\t60\tfive\tsix\tseven\r\n", ""},
};

class InsertReadingHandLines : public InsertReadingTest, public ::testing::WithParamInterface<HandLineCase> {};

// The new reading is later than every line, so it goes last; what the graphs
// read from the old lines is the same before and after.
TEST_P(InsertReadingHandLines, OneSaveKeepsWhatItCannotRewriteWithoutLoss)
{
    const HandLineCase& c = GetParam();
    const std::string line = newLine("68/12/31 23:59");
    writeFile(c.line);
    ASSERT_TRUE(Save(path(), line, dialogs)) << c.name;
    const std::string kept = c.afterSave.empty() ? c.line : c.afterSave;
    EXPECT_EQ(readFile(), kept + line + "\r\n") << c.name;

    const std::vector<Reading> before = ReadDiary(c.line, UnreadDate::LastReadable);
    std::vector<Reading> after = ReadDiary(*readFile(), UnreadDate::LastReadable);
    ASSERT_EQ(after.size(), before.size() + 1) << c.name;
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].TakenAt, before[i].TakenAt) << c.name;
        EXPECT_EQ(std::tie(after[i].High, after[i].Low, after[i].Pulse, after[i].Note, after[i].UnreadField1),
                  std::tie(before[i].High, before[i].Low, before[i].Pulse, before[i].Note, before[i].UnreadField1))
            << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InsertReadingHandLines, ::testing::ValuesIn(kHandLines));

// All of them in one diary: each stays where it stood, the new reading goes
// by its time between them, and a last line without a line end gets one only
// when something follows it.
TEST_F(InsertReadingTest, HandEditedLinesStayWhereTheyStood)
{
    std::string before, after;
    for (const HandLineCase& c : kHandLines) {
        before += c.line;
        after += c.afterSave.empty() ? c.line : c.afterSave;
    }
    before += "02/01/15 07:00\t120.5\t 80\t60"; // no line end
    writeFile(before);
    const std::string line = newLine("02/01/15 06:00");
    ASSERT_TRUE(Save(path(), line, dialogs));
    EXPECT_EQ(readFile(), after + line + "\r\n" + "02/01/15 07:00\t120.5\t 80\t60");

    ASSERT_TRUE(Save(path(), newLine("02/01/15 08:00"), dialogs));
    EXPECT_EQ(readFile(), after + line + "\r\n" + "02/01/15 07:00\t120.5\t 80\t60\r\n" +
                              newLine("02/01/15 08:00") + "\r\n");
}

// A junk file does not grow by a written form for every line.
TEST_F(InsertReadingTest, AJunkDiaryDoesNotGrow)
{
    std::string junk;
    for (int i = 0; i < 10000; ++i)
        junk += "a\n";
    writeFile(junk);
    ASSERT_TRUE(Save(path(), newLine("02/01/15 06:00"), dialogs));
    EXPECT_EQ(readFile(), junk + newLine("02/01/15 06:00") + "\r\n");
}

// The file is read when the reading is saved, not taken from an earlier load:
// what another program wrote in between stays.
TEST_F(InsertReadingTest, LinesWrittenSinceTheLastLoadAreKept)
{
    writeFile(written("02/01/14 08:00") + written("02/01/14 09:00"));
    std::vector<Reading> lastLoad;
    int count = 0;
    std::int16_t top = 0, bottom = 0;
    ASSERT_TRUE(LoadLongReadings(path(), lastLoad, count, top, bottom));
    ASSERT_EQ(count, 2);

    // An editor changes a note and adds a reading.
    writeFile(written("02/01/14 08:00") + written("02/01/14 09:00", "edited") + written("02/01/14 11:00"));

    ASSERT_TRUE(Save(path(), newLine("02/01/14 10:00"), dialogs));
    EXPECT_EQ(readFile(), written("02/01/14 08:00") + written("02/01/14 09:00", "edited") +
                              newLine("02/01/14 10:00") + "\r\n" + written("02/01/14 11:00"));

    // And the next save builds on this one.
    ASSERT_TRUE(Save(path(), newLine("02/01/14 12:00"), dialogs));
    EXPECT_EQ(readFile(), written("02/01/14 08:00") + written("02/01/14 09:00", "edited") +
                              newLine("02/01/14 10:00") + "\r\n" + written("02/01/14 11:00") +
                              newLine("02/01/14 12:00") + "\r\n");
    EXPECT_TRUE(dialogs.told.isEmpty());
}

TEST_F(InsertReadingTest, KeepsTheFilesPermissions)
{
    writeFile(written("02/01/14 08:00"));
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0604), 0);
    ASSERT_TRUE(Save(path(), newLine("02/01/14 09:00"), dialogs));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(readFile(), written("02/01/14 08:00") + newLine("02/01/14 09:00") + "\r\n");
}

// ---------------------------------------------------------------------------
// Diaries in other encodings

// A diary as Windows Notepad saves "Unicode": UTF-16, little-endian unless
// said otherwise, with or without its mark.
std::string utf16(const std::string& ascii, bool bigEndian = false, bool mark = true)
{
    std::string out = mark ? (bigEndian ? "\xFE\xFF"s : "\xFF\xFE"s) : ""s;
    for (char c : ascii) {
        if (bigEndian)
            out.push_back('\0');
        out.push_back(c);
        if (!bigEndian)
            out.push_back('\0');
    }
    return out;
}

TEST_F(InsertReadingTest, AUtf16DiaryIsNeverRewritten)
{
    const std::string text = written("02/01/14 08:00") + written("02/01/14 09:00");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"little-endian with its mark", utf16(text)},
        {"big-endian with its mark", utf16(text, true)},
        {"without a mark", utf16(text, false, false)},
    };
    for (const auto& c : cases) {
        writeFile(c.bytes);
        dialogs.told.clear();
        EXPECT_FALSE(Save(path(), newLine("02/01/14 08:30"), dialogs)) << c.name;
        ASSERT_EQ(dialogs.told.size(), 1) << c.name;
        EXPECT_TRUE(dialogs.told[0].startsWith("Datafile.txt ")) << c.name;
        EXPECT_TRUE(dialogs.told[0].contains("UTF-16")) << c.name;
        EXPECT_EQ(readFile(), c.bytes) << c.name;
        EXPECT_EQ(folderEntries(), QStringList{"Datafile.txt"}) << c.name;
    }
}

TEST_F(InsertReadingTest, ANulOnAFewLinesIsNoUtf16)
{
    const std::string before = written("02/01/14 08:00", "a\0b"s) + written("02/01/14 09:00") + written("02/01/14 10:00");
    writeFile(before);
    EXPECT_TRUE(Save(path(), newLine("02/01/14 11:00"), dialogs));
    EXPECT_EQ(readFile(), before + newLine("02/01/14 11:00") + "\r\n");
    EXPECT_TRUE(dialogs.told.isEmpty());
}

// The mark hides no reading, and stays where the editor put it.
TEST_F(InsertReadingTest, AUtf8MarkStaysAtTheStart)
{
    const std::string mark = "\xEF\xBB\xBF";
    writeFile(mark + written("02/01/14 08:00") + written("02/01/14 09:00"));
    ASSERT_TRUE(Save(path(), newLine("02/01/14 07:00"), dialogs));
    EXPECT_EQ(readFile(), mark + newLine("02/01/14 07:00") + "\r\n" + written("02/01/14 08:00") +
                              written("02/01/14 09:00"));
    ASSERT_TRUE(Save(path(), newLine("02/01/14 08:30"), dialogs));
    EXPECT_EQ(readFile(), mark + newLine("02/01/14 07:00") + "\r\n" + written("02/01/14 08:00") +
                              newLine("02/01/14 08:30") + "\r\n" + written("02/01/14 09:00"));
    EXPECT_TRUE(dialogs.told.isEmpty());
}

// ---------------------------------------------------------------------------
// Other copies of the program, and what else a folder may hold

TEST_F(InsertReadingTest, ADiaryKeptBusyByAnotherCopyIsReportedAndLeftAlone)
{
    const std::string before = written("02/01/14 08:00");
    writeFile(before);
    const FolderLock otherCopy(path());
    ASSERT_TRUE(otherCopy.Held());
    EXPECT_FALSE(Save(path(), newLine("02/01/14 09:00"), dialogs));
    ASSERT_EQ(dialogs.told.size(), 1);
    EXPECT_TRUE(dialogs.told[0].startsWith("Datafile.txt "));
    EXPECT_NE(dialogs.told[0], kCannotWrite);
    EXPECT_EQ(readFile(), before);
}

// A FIFO named like the diary would block any open for reading until a writer
// comes; the save says it cannot write, at once, and leaves the FIFO alone.
TEST_F(InsertReadingTest, AFifoNamedLikeTheDiaryIsNotWritten)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0644), 0);
    const int code = test::RunInChild(
        [&] {
            ::alarm(10);
            test::ScriptedDialogs inChild;
            const bool ok = Save(path(), newLine("02/01/14 09:00"), inChild);
            return ok ? 1 : inChild.told == QStringList{kCannotWrite} ? 0 : 2;
        },
        false);
    EXPECT_EQ(code, 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(folderEntries(), QStringList{"Datafile.txt"});
}

// Copies of the program saving into one large diary at the same moments: every
// reading each of them saved is there afterwards, once.
TEST_F(InsertReadingTest, SavesOfSeveralCopiesAtOnceLoseNothing)
{
    std::string before;
    for (int i = 0; i < 3000; ++i) {
        char field1[32];
        std::snprintf(field1, sizeof field1, "01/%02d/%02d %02d:%02d", 1 + i / 250 % 12, 1 + i / 9 % 28, i % 24,
                      i % 60);
        before += written(field1, "old");
    }
    writeFile(before);

    constexpr int kCopies = 4;
    constexpr int kSaves = 40;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> copies;
    for (int copy = 0; copy < kCopies; ++copy) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            char c;
            // All start together, when the parent closes its end of the pipe.
            (void)!::read(go[0], &c, 1);
            test::ScriptedDialogs inChild;
            for (int i = 0; i < kSaves; ++i) {
                char line[64];
                std::snprintf(line, sizeof line, "02/%02d/%02d %02d:%02d\t 120\t  80\t  60\tcopy %d save %d",
                              1 + i % 12, 1 + copy, i % 24, i, copy, i);
                if (!Save(path(), line, inChild))
                    ::_exit(1);
            }
            ::_exit(0);
        }
        copies.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t pid : copies) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy's save failed";
    }

    const auto after = readFile();
    ASSERT_TRUE(after.has_value());
    for (int copy = 0; copy < kCopies; ++copy)
        for (int i = 0; i < kSaves; ++i) {
            const std::string note = "\tcopy " + std::to_string(copy) + " save " + std::to_string(i) + "\r\n";
            const auto at = after->find(note);
            EXPECT_NE(at, std::string::npos) << "lost:" << note;
            EXPECT_EQ(after->find(note, at + 1), std::string::npos) << "twice:" << note;
        }
    EXPECT_EQ(std::count(after->begin(), after->end(), '\n'), 3000 + kCopies * kSaves);
    EXPECT_EQ(folderEntries(), QStringList{"Datafile.txt"});
}

// The rewritten diary stays the user's: root saving into a diary in someone's
// folder (an administrator's session, a launcher run with sudo) gives back
// the file with its owner, group and mode.
TEST_F(InsertReadingTest, KeepsTheFilesOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    writeFile(written("02/01/14 08:00"));
    constexpr gid_t kUsers = 100;
    ASSERT_EQ(::chown(QFile::encodeName(path()).constData(), test::kNobody, kUsers), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0660), 0);
    ASSERT_TRUE(Save(path(), newLine("02/01/14 09:00"), dialogs));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, test::kNobody);
    EXPECT_EQ(st.st_gid, kUsers);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
}

// ---------------------------------------------------------------------------
// Saves that must fail
//
// The failing saves run in a child process that has given up root before it
// touches the file (see RunInChild); the child reports through its exit code
// and the parent checks the file.

using test::kNobody;

struct ChildReport {
    bool ran = false;      // the child got as far as the save
    bool returned = false; // InsertReading's result
    bool toldMessage = false;
    bool toldNothing = false;
};

ChildReport saveInChild(const QString& path, const std::string& line, bool dropRoot, rlim_t fileSizeLimit = 0)
{
    constexpr int kNoLimit = 100;
    const int code = test::RunInChild(
        [&] {
            if (fileSizeLimit != 0) {
                // A write beyond the limit then fails with EFBIG instead of
                // killing the process.
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return kNoLimit;
            }
            test::ScriptedDialogs dialogs;
            const bool ok = Save(path, line, dialogs);
            return (ok ? 1 : 0) | (dialogs.told == QStringList{kCannotWrite} ? 2 : 0) |
                   (dialogs.told.isEmpty() ? 4 : 0);
        },
        dropRoot);
    ChildReport report;
    if (code < 0) {
        ADD_FAILURE() << "the child did not run to its end";
        return report;
    }
    if (code >= kNoLimit) {
        ADD_FAILURE() << "the child could not set itself up (" << code << ")";
        return report;
    }
    report.ran = true;
    report.returned = (code & 1) != 0;
    report.toldMessage = (code & 2) != 0;
    report.toldNothing = (code & 4) != 0;
    return report;
}

void ownAndMode(const QString& file, mode_t mode)
{
    const QByteArray name = QFile::encodeName(file);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(name.constData(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(name.constData(), mode), 0);
}

struct ProtectionCase {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool saves;
};

const ProtectionCase kProtectionCases[] = {
    {"a read-only data file", 0755, 0444, false},
    {"a read-only folder", 0555, 0644, false},
    {"a data file that cannot be read", 0755, 0200, false},
    // The same child with nothing protected saves: the failures above come
    // from the protection, not from the way the child is run.
    {"nothing protected", 0755, 0644, true},
    // The lock between copies needs the folder opened; where it cannot be
    // listed the save goes on without it.
    {"a folder that can be written but not listed", 0333, 0644, true},
};

class InsertReadingProtection : public InsertReadingTest,
                                public ::testing::WithParamInterface<ProtectionCase> {};

TEST_P(InsertReadingProtection, SavesOnlyWhereTheUserMayWrite)
{
    const ProtectionCase& c = GetParam();
    const std::string before = written("02/01/14 08:00") + written("02/01/14 09:00", "\x93\xfa");
    writeFile(before);
    ASSERT_NO_FATAL_FAILURE(ownAndMode(path(), c.fileMode));
    ASSERT_NO_FATAL_FAILURE(ownAndMode(folder, c.folderMode));

    const ChildReport report = saveInChild(path(), newLine("02/01/14 08:30"), true);
    ASSERT_TRUE(report.ran) << c.name;
    EXPECT_EQ(report.returned, c.saves) << c.name;
    EXPECT_EQ(report.toldMessage, !c.saves) << c.name;
    EXPECT_EQ(report.toldNothing, c.saves) << c.name;

    ::chmod(QFile::encodeName(path()).constData(), 0644);
    if (c.saves) {
        EXPECT_EQ(readFile(), written("02/01/14 08:00") + newLine("02/01/14 08:30") + "\r\n" +
                                  written("02/01/14 09:00", "\x93\xfa"))
            << c.name;
    } else {
        EXPECT_EQ(readFile(), before) << c.name;
    }
    EXPECT_EQ(folderEntries(), QStringList{"Datafile.txt"}) << c.name;

    QFileInfo info(path());
    EXPECT_EQ(info.ownerId(), ::geteuid() == 0 ? kNobody : ::geteuid()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, InsertReadingProtection, ::testing::ValuesIn(kProtectionCases));

// The disk fills up half-way through the new file: the old file stays whole,
// no temporary file is left behind, and the next save goes through. A small
// diary goes out through the file's buffer when the save is finished, a large
// one straight away; the write fails part-way in both.
class InsertReadingPartWay : public InsertReadingTest, public ::testing::WithParamInterface<int> {};

TEST_P(InsertReadingPartWay, LeavesTheOldFileWhole)
{
    std::string before;
    for (int i = 0; i < GetParam(); ++i) {
        char field1[32];
        std::snprintf(field1, sizeof field1, "02/%02d/%02d %02d:15", 1 + i / 112 % 12, 1 + i / 4 % 28, 6 + i % 4 * 4);
        before += written(field1, "memo");
    }
    writeFile(before);
    const std::string line = newLine("03/01/01 07:00");
    const std::string after = before + line + "\r\n";

    const ChildReport failed = saveInChild(path(), line, false, after.size() / 2);
    ASSERT_TRUE(failed.ran);
    EXPECT_FALSE(failed.returned);
    EXPECT_TRUE(failed.toldMessage);
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(folderEntries(), QStringList{"Datafile.txt"});

    // With room for the whole file the same save succeeds.
    const ChildReport saved = saveInChild(path(), line, false, after.size());
    ASSERT_TRUE(saved.ran);
    EXPECT_TRUE(saved.returned);
    EXPECT_TRUE(saved.toldNothing);
    EXPECT_EQ(readFile(), after);
    EXPECT_EQ(folderEntries(), QStringList{"Datafile.txt"});
}

INSTANTIATE_TEST_SUITE_P(DiarySizes, InsertReadingPartWay, ::testing::Values(140, 3000));

} // namespace
