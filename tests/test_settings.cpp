/*
 * Tests for the settings code, driven through real files in a fresh temporary folder. The free
 * functions GetPrivateProfileString and WritePrivateProfileString are checked byte for byte: files
 * are written with test::WriteBytes, changed through the functions, and compared with
 * test::ReadBytes. modInit is then checked on top of them: its cached reading, its writes held
 * back while another holder has the folder's lock, and the saving, restoring and centring of
 * window placements in twips. FitPlacement is checked against sets of screen areas, and
 * QWidgetPlacement against a real widget. Refusals that depend on file modes run in a child
 * process that has dropped to nobody.
 */
#include <gtest/gtest.h>

#include <QThread>

#include "support/files.h"
#include "support/child_process.h"
#include "support/fixed_screen.h"

#include "platform/file_safety.h"
#include "platform/placement_widget.h"
#include "platform/profile.h"
#include "platform/screen.h"
#include "settings/mod_init.h"
#include "settings/placement_fit.h"
#include "settings/placement_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Readable failures for the widget test.
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace sanvelo {
// Declared inside the type's own namespace so that googletest finds it by argument-dependent
// lookup and prints failing TwipsRect values as four numbers instead of raw bytes.
void PrintTo(const TwipsRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ")";
}
} // namespace sanvelo

using namespace sanvelo;
using namespace std::string_literals;

namespace {

// Reads with a 256-character buffer, so any value comes back cut to at most 255 characters, as
// ResultIsCutToTheBuffer shows. The default is empty unless a test passes one.
std::string get(const QString& file, std::string_view section, std::string_view key,
                std::string_view deflt = "")
{
    return GetPrivateProfileString(section, key, deflt, 256, file);
}

// Fixture that gives each test its own temporary folder. path() names a file inside it,
// Sanvelo.ini by default. That file does not exist until a test or the code under test writes it.
class TempFolder : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs, so no case ever writes outside a
    // working folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name = QStringLiteral("Sanvelo.ini")) const { return m_dir.filePath(name); }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed, so no
    // test sees another test's file.
    QTemporaryDir m_dir;
};

// ---------------------------------------------------------------- reading

using ProfileRead = TempFolder;

// Each case writes its own bytes to the same file and then reads one key back. Together the cases
// set the reading rules. Names match without regard to ASCII case. Blanks and tabs around names
// and around the value are dropped, but blanks inside the value stay. Quotes are kept. A header
// without its ] still opens the section. Text after ] is ignored. A lone CR ends a line, and LF
// followed by CR counts as two line ends.
TEST_F(ProfileRead, FindsValuesTheWayTheFileWasWritten)
{
    struct Case {
        const char* what;
        std::string content;
        const char* section;
        const char* key;
        std::string expected;
    };
    // The NUL case is built with the s suffix so that its NUL bytes stay in the std::string. A
    // plain literal would end at the first NUL. Within one section the first value of a key wins,
    // but a section that is named again is searched as well.
    const Case cases[] = {
        {"plain CR LF", "[Work]\r\nSpan=5\r\n", "Work", "Span", "5"},
        {"plain LF", "[Work]\nSpan=5\n", "Work", "Span", "5"},
        {"last line without line end", "[Work]\nSpan=5", "Work", "Span", "5"},
        {"names ignore ASCII case", "[wORK]\r\nsPAN=6\r\n", "Work", "SPAN", "6"},
        {"blanks and tabs around names and value", "  [ Work ]\r\n\t Span \t=  7 \t\r\n", "Work", "Span", "7"},
        {"blank value", "[Work]\r\nSpan=   \r\n", "Work", "Span", ""},
        {"value holding =", "[Work]\r\nStartDay=a=b\r\n", "Work", "StartDay", "a=b"},
        {"quotes are part of the value", "[Work]\r\nSpan=\"3\"\r\n", "Work", "Span", "\"3\""},
        {"blanks inside the value stay", "[Work]\r\nStartDay=26/ 01/02\r\n", "Work", "StartDay", "26/ 01/02"},
        {"key in another section", "[Other]\r\nSpan=9\r\n[Work]\r\nLong=1\r\n", "Work", "Span", ""},
        {"key before any section", "Span=9\r\n[Work]\r\n", "Work", "Span", ""},
        {"commented-out key", "[Work]\r\n;Span=9\r\n  ; Span=8\r\n", "Work", "Span", ""},
        {"commented-out section", ";[Work]\r\nSpan=9\r\n", "Work", "Span", ""},
        {"first of two values wins", "[Work]\r\nSpan=1\r\nSpan=2\r\n", "Work", "Span", "1"},
        {"section named twice", "[Work]\r\nLong=1\r\n[X]\r\n[Work]\r\nSpan=4\r\n", "Work", "Span", "4"},
        {"prefix is not the name", "[Workday]\r\nSpan=9\r\n[Work]\r\nSpanner=8\r\n", "Work", "Span", ""},
        {"header without ]", "[Work\r\nSpan=2\r\n", "Work", "Span", "2"},
        {"text after ]", "[Work] ; options\r\nSpan=2\r\n", "Work", "Span", "2"},
        {"line without =", "[Work]\r\nSpan\r\nLong=2\r\n", "Work", "Span", ""},
        {"CR alone ends a line", "[Work]\rSpan=2\r", "Work", "Span", "2"},
        {"CR alone in the middle of a value ends it", "[Work]\r\nSpan=2\r3\r\n", "Work", "Span", "2"},
        {"mixed line ends", "; x\r[Other]\nSpan=9\r\n\r[Work]\n\rSpan=4", "Work", "Span", "4"},
        {"LF CR is two line ends, not one", "[Other]\n\r[Work]\n\rSpan=2\n\r", "Work", "Span", "2"},
        {"a CR at the very end is not part of the value", "[Work]\nSpan=2\r", "Work", "Span", "2"},
        {"NUL bytes on a line of their own", "[Work]\r\nA=1\r\n\0\0\0\r\nSpan=2\r\n"s, "Work", "Span", "2"},
        {"empty file", "", "Work", "Span", ""},
    };
    // SCOPED_TRACE adds the case's description to any failure inside the loop, so a broken case
    // can be named without counting rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteBytes(path(), c.content);
        EXPECT_EQ(get(path(), c.section, c.key), c.expected);
    }
}

// Reading a file that is missing gives the default and must not create the file. A folder standing
// where the file should be is treated the same way and also gives the default.
TEST_F(ProfileRead, MissingOrUnreadableFileGivesTheDefault)
{
    EXPECT_EQ(get(path(), "Work", "Span"), "");
    EXPECT_EQ(get(path(), "Work", "Span", "dflt"), "dflt");
    EXPECT_FALSE(QFile::exists(path())) << "reading must not create the file";

    // A folder where the file should be cannot be read as a file.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Sanvelo.ini"));
    EXPECT_EQ(get(path(), "Work", "Span", "dflt"), "dflt");
}

// A buffer of n characters returns at most n - 1 characters of the value. For example, a buffer of
// 4 gives "vvv" from 300 v's. Buffers of 1 and 0 give an empty result, and the default is cut by
// the same rule.
TEST_F(ProfileRead, ResultIsCutToTheBuffer)
{
    const std::string longValue(300, 'v');
    test::WriteBytes(path(), "[Work]\r\nStartDay=" + longValue + "\r\n");
    EXPECT_EQ(GetPrivateProfileString("Work", "StartDay", "", 256, path()), std::string(255, 'v'));
    EXPECT_EQ(GetPrivateProfileString("Work", "StartDay", "", 4, path()), "vvv");
    EXPECT_EQ(GetPrivateProfileString("Work", "StartDay", "", 1, path()), "");
    EXPECT_EQ(GetPrivateProfileString("Work", "StartDay", "", 0, path()), "");
    // The default is cut in the same way.
    EXPECT_EQ(GetPrivateProfileString("Work", "Nothing", "abcdef", 4, path()), "abc");
}

// The file holds a deterministic mix of byte values, then a line of 2,000,000 x's with no line
// end, then the section, then the mix again. The real section must still be found, and a section
// that is not there must still give the default.
TEST_F(ProfileRead, GarbageAroundTheSectionDoesNotHideIt)
{
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>((i * 7919) & 0xFF));
    const std::string hugeLine(2'000'000, 'x');
    test::WriteBytes(path(), garbage + "\r\n" + hugeLine + "\n[Work]\r\nSpan=4\r\n" + garbage);
    EXPECT_EQ(get(path(), "Work", "Span"), "4");
    EXPECT_EQ(get(path(), "Windows", "Main"), "");
}

// ---------------------------------------------------------------- writing

using ProfileWrite = TempFolder;

// Writing to a missing file creates it with CR LF line ends. A new section is added at the end of
// the file. Writing "work"/"LONG" later replaces the existing Long line's value but keeps the
// names as they were first written, "[Work]" and "Long".
TEST_F(ProfileWrite, CreatesFileSectionAndKeyWithCrLf)
{
    ASSERT_TRUE(WritePrivateProfileString("Work", "Long", "0", path()));
    EXPECT_EQ(test::ReadBytes(path()), "[Work]\r\nLong=0\r\n");
    ASSERT_TRUE(WritePrivateProfileString("Work", "Span", "3", path()));
    ASSERT_TRUE(WritePrivateProfileString("Windows", "Main", "1275,2430,10815,7590", path()));
    ASSERT_TRUE(WritePrivateProfileString("work", "LONG", "2", path()));
    EXPECT_EQ(test::ReadBytes(path()), "[Work]\r\nLong=2\r\nSpan=3\r\n[Windows]\r\nMain=1275,2430,10815,7590\r\n");
    EXPECT_EQ(get(path(), "Windows", "Main"), "1275,2430,10815,7590");
}

// Only the text after the = of a matched key is replaced. The trailing "; old" goes with the old
// value, while the tab, the name and the blank before = stay. The padded header "[ work ]" with
// its comment still matches Work. The commented "; Span=7", the Span in [Unknown] and the odd
// bytes all stay untouched.
TEST_F(ProfileWrite, ReplacingKeepsEveryOtherLineByteForByte)
{
    const std::string before = "; Sanvelo settings\r\n"
                               "stray line without equals\r\n"
                               "[Unknown]\r\n"
                               "Span=99\r\n"
                               "\r\n"
                               "[ work ]  ; the options\r\n"
                               "\tLONG = 1 ; old\r\n"
                               "Palse=1\r\n"
                               "; Span=7\r\n"
                               "Span=2\r\n"
                               "weird \x01\xff\xfe bytes\r\n"
                               "\r\n"
                               "[Windows]\r\n"
                               "Main=1,2,3,4";
    test::WriteBytes(path(), before);
    ASSERT_TRUE(WritePrivateProfileString("Work", "Span", "5", path()));
    ASSERT_TRUE(WritePrivateProfileString("Work", "Long", "0", path()));
    std::string expected = before;
    // The counts are the lengths of the replaced texts: "Span=2" is 6 characters and "LONG = 1 ;
    // old" is 14. The expected file is therefore the original bytes with just those two runs
    // swapped.
    expected.replace(expected.find("Span=2"), 6, "Span=5");
    expected.replace(expected.find("LONG = 1 ; old"), 14, "LONG =0");
    EXPECT_EQ(test::ReadBytes(path()), expected);
    EXPECT_EQ(get(path(), "Unknown", "Span"), "99");
}

// A new key is added after the last non-blank line of the first matching section, which may be a
// comment. Any blank lines stay between it and the next section. A key found in a later copy of
// the section is replaced there. The new line takes the file's first line end, or CR LF when the
// file has none. A last line without an end gets one first.
TEST_F(ProfileWrite, NewKeyGoesAfterTheLastFilledLineOfItsSection)
{
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"before blank lines and the next section", "[Work]\r\nLong=0\r\n\r\n\r\n[Windows]\r\nMain=1\r\n",
         "[Work]\r\nLong=0\r\nSpan=3\r\n\r\n\r\n[Windows]\r\nMain=1\r\n"},
        {"a section with only its header", "[Work]\r\n\r\n[Windows]\r\n",
         "[Work]\r\nSpan=3\r\n\r\n[Windows]\r\n"},
        {"a trailing comment counts as filled", "[Work]\r\nLong=0\r\n; end\r\n\r\n",
         "[Work]\r\nLong=0\r\n; end\r\nSpan=3\r\n\r\n"},
        {"into the first of two sections", "[Work]\r\nLong=0\r\n[Work]\r\nPalse=1\r\n",
         "[Work]\r\nLong=0\r\nSpan=3\r\n[Work]\r\nPalse=1\r\n"},
        {"value replaced in the second of two sections", "[Work]\r\nLong=0\r\n[Work]\r\nSpan=1\r\n",
         "[Work]\r\nLong=0\r\n[Work]\r\nSpan=3\r\n"},
        {"last line without a line end", "[Work]\r\nLong=0", "[Work]\r\nLong=0\r\nSpan=3\r\n"},
        {"LF file stays LF", "[Work]\nLong=0\n\n[Windows]\n", "[Work]\nLong=0\nSpan=3\n\n[Windows]\n"},
        {"new section in an LF file", "[Windows]\nMain=1\n", "[Windows]\nMain=1\n[Work]\nSpan=3\n"},
        {"new section after a line without end", "[Windows]\nMain=1", "[Windows]\nMain=1\n[Work]\nSpan=3\n"},
        {"a file of one line without any line end", "; x", "; x\r\n[Work]\r\nSpan=3\r\n"},
        {"blank value replaced", "[Work]\r\nSpan=\r\n", "[Work]\r\nSpan=3\r\n"},
        {"CR file stays CR", "[Work]\rLong=0\r\r[Windows]\r", "[Work]\rLong=0\rSpan=3\r\r[Windows]\r"},
        {"new section in a CR file", "[Windows]\rMain=1\r", "[Windows]\rMain=1\r[Work]\rSpan=3\r"},
        {"CR file whose last line has no line end", "[Work]\rLong=0", "[Work]\rLong=0\rSpan=3\r"},
        {"value replaced in a CR file", "[Work]\rSpan=1\rLong=0\r", "[Work]\rSpan=3\rLong=0\r"},
        {"a CR inside the old value now ends its line, which stays", "[Work]\r\nSpan=1\r2\r\n",
         "[Work]\r\nSpan=3\r2\r\n"},
        {"a CR at the very end stays a CR", "[Work]\r\nLong=0\r", "[Work]\r\nLong=0\rSpan=3\r\n"},
        {"a CR at the very end before a new section", "[Windows]\r\nMain=1\r",
         "[Windows]\r\nMain=1\r[Work]\r\nSpan=3\r\n"},
        {"a file of one CR", "\r", "\r[Work]\rSpan=3\r"},
        {"the first line end counts in a mixed file", "[Work]\nLong=0\r\n\r", "[Work]\nLong=0\r\nSpan=3\n\r"},
        // A CR right before an LF would join it into one line end and swallow
        // the blank line that follows.
        {"a new CR line end is not written before an LF", "[Work]\rLong=0\n\n[X]\r",
         "[Work]\rLong=0\nSpan=3\r\n\n[X]\r"},
    };
    // Every case also reads the key back, so a write that leaves the file unreadable fails even
    // when its bytes look plausible.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteBytes(path(), c.before);
        ASSERT_TRUE(WritePrivateProfileString("Work", "Span", "3", path()));
        EXPECT_EQ(test::ReadBytes(path()), c.after);
        EXPECT_EQ(get(path(), "Work", "Span"), "3");
    }
}

// A settings file converted to CR line ends by some tool: every setting in it
// stays readable after a write, and the file keeps its one kind of line end.
TEST_F(ProfileWrite, CrFileKeepsEverySetting)
{
    // A file that uses CR alone. Span is replaced in place and StartDay is added after Long,
    // before the blank line. Every CR stays a lone CR, as the final comparison checks.
    test::WriteBytes(path(), "[Work]\rSpan=5\rPalse=0\rLong=2\r\r[Windows]\rMain=1275,2430,10815,7590\r");
    ASSERT_TRUE(WritePrivateProfileString("Work", "Span", "3", path()));
    ASSERT_TRUE(WritePrivateProfileString("Work", "StartDay", "26/01/02", path()));
    EXPECT_EQ(get(path(), "Work", "Span"), "3");
    EXPECT_EQ(get(path(), "Work", "Palse"), "0");
    EXPECT_EQ(get(path(), "Work", "Long"), "2");
    EXPECT_EQ(get(path(), "Work", "StartDay"), "26/01/02");
    EXPECT_EQ(get(path(), "Windows", "Main"), "1275,2430,10815,7590");
    EXPECT_EQ(test::ReadBytes(path()),
              "[Work]\rSpan=3\rPalse=0\rLong=2\rStartDay=26/01/02\r\r[Windows]\rMain=1275,2430,10815,7590\r");
}

// The mix holds NULs, a "[" line that names no Work section, and a first line end of CR LF. It
// ends without a line end, so the write adds "\r\n" and then appends a new [Work] section, keeping
// all 100,000+ bytes before it unchanged.
TEST_F(ProfileWrite, GarbageFileIsKeptAroundTheNewValue)
{
    std::string garbage = "\0\0[\xff\r\n=\x80\x81]\0\n"s;
    garbage += std::string(100'000, '\xAB');
    test::WriteBytes(path(), garbage);
    ASSERT_TRUE(WritePrivateProfileString("Work", "Span", "3", path()));
    EXPECT_EQ(test::ReadBytes(path()), garbage + "\r\n[Work]\r\nSpan=3\r\n");
    EXPECT_EQ(get(path(), "Work", "Span"), "3");
}

// The first character differs from the rest, so the check shows that reading returns the first 255
// characters of the 10,000 that the write stored in full.
TEST_F(ProfileWrite, LongValueIsStoredWholeAndReadBackCut)
{
    std::string value(10'000, '7');
    value[0] = '1';
    ASSERT_TRUE(WritePrivateProfileString("Windows", "Main", value, path()));
    EXPECT_EQ(test::ReadBytes(path()), "[Windows]\r\nMain=" + value + "\r\n");
    EXPECT_EQ(get(path(), "Windows", "Main"), value.substr(0, 255));
}

// Each case tries to write something that could create or hide a line: any CR or LF, = in a key, ]
// in a section, a key starting with ; or [, a blank key, or an empty section. Each write must
// return false and leave the file byte for byte as it was.
TEST_F(ProfileWrite, LineBreaksCannotForgeLinesAndAreRefused)
{
    const std::string before = "[Work]\r\nSpan=3\r\n";
    struct Case {
        const char* what;
        std::string section, key, value;
    };
    const Case cases[] = {
        {"CR LF in the value", "Work", "Span", "4\r\n[Windows]\r\nMain=0,0,1,1"},
        {"LF in the value", "Work", "Span", "4\nLong=2"},
        {"CR in the value", "Work", "Span", "4\rLong=2"},
        {"LF in the key", "Work", "Long=2\nSpan", "4"},
        {"LF in the section", "Work]\n[Windows", "Main", "0,0,1,1"},
        {"= in the key", "Work", "Span=9;x", "4"},
        {"] in the section", "Work]x", "Span", "4"},
        {"key that reads as a comment", "Work", ";Span", "4"},
        {"key that reads as a header", "Work", "[Windows]", "4"},
        {"empty key", "Work", "  ", "4"},
        {"empty section", "", "Span", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteBytes(path(), before);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path()));
        EXPECT_EQ(test::ReadBytes(path()), before);
    }
    // Neither forged entry exists after all the refused writes, so none of them slipped in as a
    // new line.
    EXPECT_EQ(get(path(), "Windows", "Main"), "");
    EXPECT_EQ(get(path(), "Work", "Long"), "");
}

// The s literals carry the NULs and the text after them into the call. Only what comes before the
// first NUL is written, so the "\r\n[Evil]" after it never reaches the file.
TEST_F(ProfileWrite, NulEndsNamesAndValueAsInACString)
{
    ASSERT_TRUE(WritePrivateProfileString("Work\0junk"s, "Span\0junk"s, "5\0\r\n[Evil]"s, path()));
    EXPECT_EQ(test::ReadBytes(path()), "[Work]\r\nSpan=5\r\n");
}

// The write must keep mode 0640. Masking st_mode with 07777 keeps the permission bits plus the
// setuid, setgid and sticky bits, and drops the file-type bits so the comparison is about rights
// alone.
TEST_F(ProfileWrite, KeepsTheFilesPermissions)
{
    test::WriteBytes(path(), "[Work]\r\nSpan=3\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString("Work", "Span", "4", path()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(get(path(), "Work", "Span"), "4");
}

// The write fails and the folder that stands where the file should be is still a folder
// afterwards.
TEST_F(ProfileWrite, FolderInPlaceOfTheFileIsNotWritten)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("Sanvelo.ini"));
    EXPECT_FALSE(WritePrivateProfileString("Work", "Span", "3", path()));
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

// The write fails rather than creating the missing no/such folders, and no file appears.
TEST_F(ProfileWrite, MissingFolderIsNotCreated)
{
    const QString file = m_dir.filePath("no/such/Sanvelo.ini");
    EXPECT_FALSE(WritePrivateProfileString("Work", "Span", "3", file));
    EXPECT_FALSE(QFile::exists(file));
}

// ------------------------------------------------- as an unprivileged user

// Root ignores file modes, so the refusals below are made by a child process
// that has dropped to nobody (RunInChild). The child reports what happened in
// its exit code.
enum ChildResult { kRefused = 10, kWritten = 11, kSetupWrong = 13 };

// The body runs in the child, and the int it returns comes back here as one of the ChildResult
// codes.
int runAsNobody(const std::function<int()>& body) { return test::RunInChild(body); }

// True only when chmod returns 0. Callers wrap it in ASSERT_TRUE so that a mode that did not take
// stops the test.
bool chmodPath(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode) == 0; }

// access() checks the rights of the calling process, so inside the child it answers for nobody.
bool canAccess(const QString& path, int how) { return ::access(QFile::encodeName(path).constData(), how) == 0; }

// Fixture for the tests that run as nobody. It opens the temporary folder to others with 0755 so
// the child can get in. It then makes a box folder inside, whose mode each case sets, and writes
// m_before into the box's Sanvelo.ini.
class Unprivileged : public TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        // The temporary folder is private to its owner; nobody must reach the box.
        ASSERT_TRUE(chmodPath(m_dir.path(), 0755));
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("box"));
        m_box = m_dir.filePath("box");
        m_file = m_box + "/Sanvelo.ini";
        test::WriteBytes(m_file, m_before);
    }

    QString m_box;
    QString m_file;
    // The file's known contents. Refused writes are checked against these bytes.
    const std::string m_before = "; mine\r\n[Work]\r\nSpan=3\r\n";
};

// Each case sets the modes of the file and the box, tries one write as nobody, and then checks
// what is on disk. fileWritable and folderWritable read the others' write bit, 0002. The child
// first compares those bits with what access() reports and returns kSetupWrong if they differ, so
// a wrong setup cannot pass as a refusal.
TEST_F(Unprivileged, WriteThatCannotHappenReturnsFalseAndKeepsTheFile)
{
    struct Case {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;
        int expected;
    };
    const Case cases[] = {
        // The control: with every right, nobody does write; so a refusal
        // below comes from the missing right and nothing else.
        {"writable file in a writable folder", 0777, 0666, kWritten},
        {"read-only file", 0777, 0444, kRefused},
        {"writable file in a read-only folder", 0555, 0666, kRefused},
        {"file that cannot be read", 0777, 0222, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is rewritten before each case, which also undoes the control case's successful
        // write.
        test::WriteBytes(m_file, m_before);
        ASSERT_TRUE(chmodPath(m_file, c.fileMode));
        ASSERT_TRUE(chmodPath(m_box, c.folderMode));
        const QString file = m_file;
        const QString box = m_box;
        const bool fileWritable = c.fileMode & 0002;
        const bool folderWritable = c.folderMode & 0002;
        int result = runAsNobody([&] {
            // Prove the rights really are as this case says before trying.
            if (canAccess(file, W_OK) != fileWritable || canAccess(box, W_OK) != folderWritable)
                return int(kSetupWrong);
            return WritePrivateProfileString("Work", "Span", "4", file) ? int(kWritten) : int(kRefused);
        });
        EXPECT_EQ(result, c.expected);
        // The box and the file are opened up again before anything is checked, so the parent can
        // read the file and list the folder whatever modes the case set.
        ASSERT_TRUE(chmodPath(m_box, 0777));
        ASSERT_TRUE(chmodPath(m_file, 0644));
        if (c.expected == kRefused) {
            EXPECT_EQ(test::ReadBytes(m_file), m_before);
            // QDir::Hidden is included so that a leftover temporary file whose name starts with a
            // dot is counted too. The folder must hold Sanvelo.ini and nothing else.
            EXPECT_EQ(QDir(m_box).entryList(QDir::Files | QDir::Hidden), QStringList{"Sanvelo.ini"})
                << "no temporary file may be left behind";
        } else {
            EXPECT_EQ(get(m_file, "Work", "Span"), "4");
        }
    }
}

// Mode 0200 leaves only the owner's write right, so nobody cannot read the file. kRefused here
// means the read gave "dflt", and kWritten means it gave anything else.
TEST_F(Unprivileged, FileThatCannotBeReadReadsAsEmpty)
{
    ASSERT_TRUE(chmodPath(m_file, 0200));
    const QString file = m_file;
    int result = runAsNobody([&] {
        if (canAccess(file, R_OK))
            return int(kSetupWrong);
        return get(file, "Work", "Span", "dflt") == "dflt" ? int(kRefused) : int(kWritten);
    });
    EXPECT_EQ(result, kRefused);
}

// ---------------------------------------------------------------- modInit

using test::FixedScreen;

// Placement in twips as doubles. The defaulted == compares every field exactly, so a test fails on
// any rounding the code did not mean to do.
struct Rect {
    double left, top, width, height;
    bool operator==(const Rect&) const = default;
};

void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ")";
}

// A window that keeps its normal placement apart from the one it shows while
// maximized, as a real one does.
class FakeWindow final : public PlacementWindow {
public:
    // Starts in the Normal state with the given normal placement.
    explicit FakeWindow(Rect normal) : normal(normal) {}

    WindowState State() const override { return state; }
    void ShowNormal() override { state = WindowState::Normal; }
    double Left() const override { return shown().left; }
    double Top() const override { return shown().top; }
    double Width() const override { return shown().width; }
    double Height() const override { return shown().height; }
    // Move always replaces the normal placement, even while the window shows as maximized, and
    // counts each call so a test can see how many steps a move took.
    void Move(double l, double t, double w, double h) override
    {
        normal = {l, t, w, h};
        ++moves;
    }

    // Only in the Normal state are the reads the normal placement. Maximized and Minimized both
    // report the maximized rectangle, so code that reads placement without restoring the window
    // first gets the wrong numbers.
    Rect shown() const { return state == WindowState::Normal ? normal : maximized; }

    WindowState state = WindowState::Normal;
    Rect normal;
    // Set a little beyond the 28800 x 16200 screen so that it can never be mistaken for a stored
    // or centred placement.
    Rect maximized{-60, -60, 28920, 16320};
    int moves = 0;
};

// 1920 x 1080 pixels at 15 twips per pixel; the window at its design place.
constexpr double kScreenW = 28800;
constexpr double kScreenH = 16200;
constexpr Rect kDesign{1275, 2430, 10815, 7590};
// (28800 - 10815) / 2 and (16200 - 7590) / 2, remainders dropped.
constexpr Rect kCentred{8992, 4305, 10815, 7590};

// m_screen is declared before m_init, so it is built first. It must exist when m_init is
// constructed from it. path() comes from the base class, whose folder already exists at that
// point.
class ModInit : public TempFolder {
protected:
    FixedScreen m_screen{kScreenW, kScreenH};
    modInit m_init{path(), m_screen};
};

// With no file, every read gives its default and RestorePlacement centres the window at its design
// size. None of this creates the file. The first SaveWork then creates it holding only the [Work]
// section.
TEST_F(ModInit, NoSettingsFileGivesEveryDefault)
{
    EXPECT_EQ(m_init.ReadWork("Span"), "");
    EXPECT_EQ(m_init.ReadWorkNumber("Span", 3), 3);
    EXPECT_EQ(m_init.ReadWorkNumber("Palse", 1), 1);
    EXPECT_EQ(m_init.ReadSetting("Windows", "Main"), "");
    FakeWindow window(kDesign);
    m_init.RestorePlacement(window, "Main");
    EXPECT_EQ(window.normal, kCentred);
    EXPECT_FALSE(QFile::exists(path()));

    m_init.SaveWork("Long", "0");
    EXPECT_EQ(test::ReadBytes(path()), "[Work]\r\nLong=0\r\n");
    // The stored "0" is not empty, so it wins over the default of 7.
    EXPECT_EQ(m_init.ReadWorkNumber("Long", 7), 0);
}

// A large settings file is not read on every redraw: it is read again only
// when it is another file or has changed.
TEST_F(ModInit, TheFileIsReadAgainOnlyWhenItChanges)
{
    // FileReads counts how often the file was actually read. The 100 reads below must cost one
    // read.
    test::WriteBytes(path(), "[Work]\r\nSpan=3\r\n");
    // The file must be older than the moment that tells two writes apart.
    QThread::sleep(3);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(m_init.ReadWork("Span"), "3");
    EXPECT_EQ(m_init.FileReads(), 1);

    // Changed in place by an editor, with the same size.
    test::WriteBytes(path(), "[Work]\r\nSpan=5\r\n");
    // The same size, so only a later change time or a content check can reveal the edit. The value
    // is read afresh and the counter moves to 2.
    EXPECT_EQ(m_init.ReadWork("Span"), "5");
    EXPECT_EQ(m_init.FileReads(), 2);
    // Written by the program, and replaced by a rename.
    m_init.SaveWork("Span", "6");
    EXPECT_EQ(m_init.ReadWork("Span"), "6");
    EXPECT_EQ(m_init.FileReads(), 3);
}

// While another copy holds the folder's lock, writes return at once and wait:
// the settings read back the value that waits (names in any case, blanks
// around the value dropped, as from the file), only the last value of a key is
// written once the lock is free, and one the file can never take is dropped
// without holding up the others. A settings object that goes while the lock
// is still held gives up what waits instead of waiting with it.
TEST_F(ModInit, WritesWhileAnotherCopyHoldsTheLockAreWrittenWhenItIsFree)
{
    using Outcome = SettingsWriter::Outcome;
    // While the lock is free a save is Written at once. A value holding a line break is Failed and
    // the file keeps 3.
    EXPECT_EQ(m_init.SaveSetting("Work", "Span", "3"), Outcome::Written);
    EXPECT_EQ(get(path(), "Work", "Span"), "3");
    EXPECT_EQ(m_init.SaveSetting("Work", "Span", "a\nb"), Outcome::Failed);
    EXPECT_EQ(get(path(), "Work", "Span"), "3");

    // The lock is an exclusive flock on the settings file's folder itself, opened with
    // O_DIRECTORY. LOCK_NB makes the call fail rather than wait if the lock is already taken.
    const int lockFd = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
    // A FolderLock with a zero wait must find the lock taken, which confirms that modInit will see
    // the same lock as held.
    ASSERT_FALSE(FolderLock(path(), std::chrono::milliseconds(0)).Held());

    // Both saves return Waiting, even "1\n0", which can never be written. It is only dropped
    // later, when the lock is free.
    EXPECT_EQ(m_init.SaveSetting("Work", "Span", "5"), Outcome::Waiting);
    EXPECT_EQ(m_init.SaveSetting("Work", "Palse", "1\n0"), Outcome::Waiting);
    m_init.SaveWork("Span", "6");
    m_init.SaveWork("Long", "2");
    // This overrides the waiting Long=2 under other letter case. Reads then return the trimmed "1"
    // from the waiting values, while the file still holds Span=3 and no Long.
    m_init.SaveSetting("work", "LONG", "  1 ");
    EXPECT_EQ(m_init.ReadWork("Span"), "6");
    EXPECT_EQ(m_init.ReadWork("Long"), "1");
    EXPECT_EQ(get(path(), "Work", "Span"), "3");
    EXPECT_EQ(get(path(), "Work", "Long"), "");
    EXPECT_FALSE(m_init.WritesDone());
    {
        // This second object queues StartDay and is destroyed at the end of the block while the
        // lock is still held. Its waiting value is given up, and StartDay is later found absent.
        modInit other(path(), m_screen);
        EXPECT_EQ(other.SaveSetting("Work", "StartDay", "02/01/14"), Outcome::Waiting);
    }
    // qWait runs the event loop for 100 ms, giving any waiting write a chance to run. The file
    // must still show 3, proving no write went through the held lock.
    QTest::qWait(100);
    EXPECT_EQ(get(path(), "Work", "Span"), "3") << "written through the held lock";

    ::close(lockFd);
    // Waits up to 5 seconds for the queue to empty. Then only the last value of each key is on
    // disk, Span=6 and Long=1, and both Palse and StartDay are absent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_init.WritesDone(); }, 5000));
    EXPECT_EQ(get(path(), "Work", "Span"), "6");
    EXPECT_EQ(get(path(), "Work", "Long"), "1");
    EXPECT_EQ(get(path(), "Work", "Palse", "none"), "none");
    EXPECT_EQ(get(path(), "Work", "StartDay", "none"), "none");
    // With the queue empty and the lock free, saves are written at once again.
    EXPECT_EQ(m_init.SaveSetting("Work", "Span", "7"), Outcome::Written);
    EXPECT_EQ(get(path(), "Work", "Span"), "7");
}

// The number is read from the start of the value. Blanks inside it are skipped, so "1 2" gives 12,
// and reading stops at the first character that cannot continue the number. Text with no leading
// number, such as "abc" or a quoted "4", gives 0. Only an empty or blank value, or a missing key
// like Spam, gives the default 3.
TEST_F(ModInit, ReadWorkNumberTakesTheLeadingNumberAndDefaultsOnlyWhenEmpty)
{
    struct Case {
        std::string line;
        double expected;
    };
    const Case cases[] = {
        {"Span=", 3},       {"Span=   ", 3},  {"Span=abc", 0}, {"Span= 5", 5},
        {"Span=7 days", 7}, {"Span=2.5", 2.5}, {"Span=-1", -1}, {"Spam=5", 3},
        {"Span=1 2", 12},   {"Span=\"4\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        test::WriteBytes(path(), "[Work]\r\n" + c.line + "\r\n");
        EXPECT_EQ(m_init.ReadWorkNumber("Span", 3), c.expected);
    }
}

// The stored value is split at commas into left, top, width and height. An empty part keeps the
// current value, and a non-numeric part gives 0. A left of exactly 28800 stays. A larger left
// first centres the window for its size before the stored one and then applies the other parts.
// For example, "28801,500,9000,7000" centres 10815 to 8992, and then top 500 and size 9000 x 7000
// apply.
TEST_F(ModInit, RestorePlacementAppliesEachStoredPart)
{
    struct Case {
        const char* what;
        std::string stored;
        Rect start;
        Rect expected;
    };
    // "100,200,300,400," is 16 characters, so with this tail the stored value is 10,000 characters
    // long.
    const std::string tail(9'984, 'x');
    const Case cases[] = {
        {"all four", "100,200,9000,7000", kDesign, {100, 200, 9000, 7000}},
        {"position only keeps the size", "100,200", kDesign, {100, 200, 10815, 7590}},
        {"size only keeps the position", ",,9000,7000", kDesign, {1275, 2430, 9000, 7000}},
        {"top only", ",50", kDesign, {1275, 50, 10815, 7590}},
        {"left at the screen's width stays", "28800,0", kDesign, {28800, 0, 10815, 7590}},
        {"left beyond the screen centres for the old size, then the rest applies", "28801,500,9000,7000",
         kDesign, {8992, 500, 9000, 7000}},
        {"left beyond the screen alone centres", "99999", kDesign, kCentred},
        {"fractions are kept", "100.5,200.25,9000.75,7000.125", kDesign, {100.5, 200.25, 9000.75, 7000.125}},
        {"negative and tiny values are applied as they are", "-3000,-15,15,15", kDesign, {-3000, -15, 15, 15}},
        {"parts after the fourth are ignored", "1,2,3,4,5,6", kDesign, {1, 2, 3, 4}},
        {"text without numbers gives 0", "x,y,,", kDesign, {0, 0, 10815, 7590}},
        {"leading numbers of each part", " 1 5 px,2e2,9e3w,7000;", kDesign, {15, 200, 9000, 7000}},
        {"only commas change nothing", ",,,", kDesign, kDesign},
        {"a 10,000-character value", "100,200,300,400," + tail, kDesign, {100, 200, 300, 400}},
        {"a number too large for single precision centres", "1e39,1,2,3", kDesign, {8992, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WritePrivateProfileString("Windows", "Main", c.stored, path()));
        FakeWindow window(c.start);
        m_init.RestorePlacement(window, "Main");
        EXPECT_EQ(window.normal, c.expected);
    }
}

// The stored value is 259 characters: 247 zeros, then "1,2,3,123456". Reading keeps 255 of them,
// ending at "1,2,3,12". The zeros and the 1 read as 1, which gives 1, 2, 3 and 12.
TEST_F(ModInit, RestorePlacementReadsOnlyThe255CharactersThatComeBack)
{
    // Only the first two digits of the fourth number are within the 255.
    std::string stored = std::string(247, '0') + "1,2,3,123456";
    ASSERT_TRUE(WritePrivateProfileString("Windows", "Main", stored, path()));
    EXPECT_EQ(m_init.ReadSetting("Windows", "Main").size(), 255u);
    FakeWindow window(kDesign);
    m_init.RestorePlacement(window, "Main");
    EXPECT_EQ(window.normal, (Rect{1, 2, 3, 12}));
}

// Each axis takes the screen size minus the window size, rounds that to a whole number with halves
// going to the even one, and then halves it with the remainder dropped towards zero. For example,
// 28800 - 10815 = 17985, which halves to 8992. A zero-sized window goes to the screen's middle.
TEST_F(ModInit, CenterFormRoundsToEvenThenHalvesTowardsZero)
{
    struct Case {
        double width, height;
        double left, top;
    };
    const Case cases[] = {
        {10815, 7590, 8992, 4305},
        {kScreenW + 301, kScreenH + 1, -150, 0},  // -301 / 2 and -1 / 2 drop towards zero
        {kScreenW + 303, kScreenH + 3, -151, -1},
        {10815.5, 7590.5, 8992, 4305},            // 17984.5 -> 17984, 8609.5 -> 8610
        {10814.5, 7589.5, 8993, 4305},            // 17985.5 -> 17986, 8610.5 -> 8610
        {kScreenW + 301.5, kScreenH + 0.5, -151, 0}, // -301.5 -> -302 before halving
        {kScreenW, kScreenH, 0, 0},
        {0, 0, 14400, 8100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        FakeWindow window({1, 2, c.width, c.height});
        m_init.CenterForm(window);
        EXPECT_EQ(window.normal, (Rect{c.left, c.top, c.width, c.height}));
        // One Move means the left and top are set together with the unchanged size, never in two
        // passes.
        EXPECT_EQ(window.moves, 1) << "centred in one step";
    }
}

// 28800 - 1e12 does not fit in 32 bits, so CenterForm leaves the window exactly where it was.
TEST_F(ModInit, CenterFormLeavesAWindowBeyond32BitsWhereItIs)
{
    FakeWindow window({1, 2, 1e12, 100});
    m_init.CenterForm(window);
    EXPECT_EQ(window.normal, (Rect{1, 2, 1e12, 100}));
}

// Each part is written from single precision with at most seven significant digits and no trailing
// zeros. For example, 1234.5678 becomes "1234.568", and 7590.123456 becomes "7590.124".
TEST_F(ModInit, SavePlacementWritesFourNumbersInSinglePrecision)
{
    struct Case {
        Rect placement;
        const char* stored;
    };
    const Case cases[] = {
        {kDesign, "1275,2430,10815,7590"},
        {{-150, 0, 29101, 15}, "-150,0,29101,15"},
        {{1234.5678, 0.5, 10815.25, 7590.123456}, "1234.568,0.5,10815.25,7590.124"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        FakeWindow window(c.placement);
        m_init.SavePlacement(window, "Main");
        EXPECT_EQ(m_init.ReadSetting("Windows", "Main"), c.stored);
    }
}

// The FakeWindow reports its maximized rectangle unless it is Normal. The stored numbers can only
// be the design placement if SavePlacement restores the window first, and the state check confirms
// that it did.
TEST_F(ModInit, SavePlacementOfAMaximizedOrMinimizedWindowStoresItsNormalPlacement)
{
    for (WindowState state : {WindowState::Maximized, WindowState::Minimized}) {
        FakeWindow window(kDesign);
        window.state = state;
        m_init.SavePlacement(window, "Main");
        EXPECT_EQ(window.state, WindowState::Normal);
        EXPECT_EQ(m_init.ReadSetting("Windows", "Main"), "1275,2430,10815,7590");
    }
}

// The second SavePlacement replaces Main in place, so Other stays after it and the [Work] section
// stays first. Restoring a fresh window then gives the last saved placement.
TEST_F(ModInit, PlacementSurvivesARoundTripBesideOtherSettings)
{
    m_init.SaveWork("Long", "2");
    m_init.SaveWork("StartDay", "26/01/02");
    FakeWindow first({-150, 300, 9000.5, 7000});
    m_init.SavePlacement(first, "Main");
    m_init.SaveSetting("Windows", "Other", "1,2,3,4");
    first.normal = {10, 20, 30, 40};
    m_init.SavePlacement(first, "Main");

    FakeWindow second(kDesign);
    m_init.RestorePlacement(second, "Main");
    EXPECT_EQ(second.normal, (Rect{10, 20, 30, 40}));
    EXPECT_EQ(test::ReadBytes(path()),
              "[Work]\r\nLong=2\r\nStartDay=26/01/02\r\n[Windows]\r\nMain=10,20,30,40\r\nOther=1,2,3,4\r\n");
}

// Writing with a 132-character key stores the value under its first 128 characters. Reading with
// those 128 finds "v", but reading with the full key finds nothing. WriteIni returns an empty
// string here.
TEST_F(ModInit, WriteIniUsesTheFirst128CharactersOfEachName)
{
    const std::string longKey = std::string(128, 'k') + "tail";
    EXPECT_EQ(modInit::WriteIni("Work", longKey, "v", path()), "");
    EXPECT_EQ(modInit::ReadIni("Work", longKey.substr(0, 128), path()), "v");
    EXPECT_EQ(modInit::ReadIni("Work", longKey, path()), "");
}

TEST_F(ModInit, ReadIniStopsAtTheFirstNul)
{
    // The s literal keeps the NUL in the file bytes. The value read is cut at that NUL to "26/01",
    // and "/02" after it is lost.
    test::WriteBytes(path(), "[Work]\r\nStartDay=26/01\0/02\r\n"s);
    EXPECT_EQ(m_init.ReadWork("StartDay"), "26/01");
}

// The settings folder does not exist. WriteIni still returns "", the saves raise nothing, the read
// gives empty, and restoring falls back to centring at the design size.
TEST_F(ModInit, FailedWritesAreSilent)
{
    modInit init(m_dir.filePath("missing/Sanvelo.ini"), m_screen);
    EXPECT_EQ(modInit::WriteIni("Work", "Span", "3", init.SettingsPath()), "");
    init.SaveWork("Span", "3");
    FakeWindow window(kDesign);
    init.SavePlacement(window, "Main");
    EXPECT_EQ(init.ReadWork("Span"), "");
    init.RestorePlacement(window, "Main");
    EXPECT_EQ(window.normal, kCentred);
}

// ------------------------------------------------------------ FitPlacement

// The least outer size of the main window in these cases: 700 x 480 pixels.
constexpr double kLeastW = 10500;
constexpr double kLeastH = 7200;

// The second rectangle of a ScreenArea is the part left free of panels. A window that lies on some
// screen, even partly, stays as asked and is only grown to the least size. A window off every
// screen is centred in the first area's free part: (28800 - 12000) / 2 = 8400 and (16200 - 9000) /
// 2 = 3600. A window larger than that free part is cut to it.
TEST(FitPlacement, KeepsWhatFitsAndBringsBackWhatDoesNot)
{
    const TwipsRect full{0, 0, kScreenW, kScreenH};
    const ScreenArea primary{full, full};
    // The same screen with a panel of 30 pixels along its top.
    const ScreenArea paneled{full, {0, 450, kScreenW, kScreenH - 450}};
    // A second screen of 1280 x 1024 pixels right of the primary one.
    const TwipsRect right{kScreenW, 0, 19200, 15360};
    const ScreenArea second{right, right};
    // The primary screen right of a smaller one that starts the desktop.
    const TwipsRect shifted{19200, 0, kScreenW, kScreenH};
    const ScreenArea primaryOnTheRight{shifted, shifted};
    const TwipsRect left{0, 0, 19200, 15360};
    const ScreenArea leftOfPrimary{left, left};
    // 1920 x 1080 pixels at 200 %: 960 x 540 of the program's pixels.
    const TwipsRect half{0, 0, kScreenW / 2, kScreenH / 2};
    const ScreenArea doubled{half, half};
    // A screen smaller than the window's least size.
    const TwipsRect tiny{0, 0, 9600, 5760};
    const ScreenArea small{tiny, tiny};

    // The least size reported back defaults to the one asked for. Only the tiny-screen case
    // expects it lowered to the screen's 9600 x 5760.
    const struct Case {
        const char* what;
        TwipsRect asked;
        std::vector<ScreenArea> screens;
        TwipsRect frame;
        double leastW = kLeastW, leastH = kLeastH;
    } cases[] = {
        {"on the screen and large enough: as asked", {1500, 1200, 12000, 9000}, {primary}, {1500, 1200, 12000, 9000}},
        {"smaller than the least size: grown in place", {1500, 1200, 3000, 2000}, {primary},
         {1500, 1200, kLeastW, kLeastH}},
        {"partly off the screen: as asked", {24000, 12000, 12000, 9000}, {primary}, {24000, 12000, 12000, 9000}},
        {"a screen's left of the primary, gone: centred on the primary", {-15000, 3000, 12000, 9000}, {primary},
         {8400, 3600, 12000, 9000}},
        {"below the screen: centred", {1500, 40000, 12000, 9000}, {primary}, {8400, 3600, 12000, 9000}},
        {"gone and too small: centred at the least size", {-30000, -30000, 1500, 1500}, {primary},
         {9150, 4500, kLeastW, kLeastH}},
        {"gone and larger than the screen: the screen", {-90000, 0, 60000, 30000}, {primary}, full},
        {"centred clear of the panel", {-90000, 0, 12000, 16000}, {paneled}, {8400, 450, 12000, 15750}},
        {"on the second screen: as asked", {30000, 1500, 12000, 9000}, {primary, second}, {30000, 1500, 12000, 9000}},
        {"gone from the second screen: centred on the primary", {50000, 1500, 12000, 9000}, {primary, second},
         {8400, 3600, 12000, 9000}},
        {"the primary right of another: centred on it", {-90000, 0, 12000, 9000}, {primaryOnTheRight, leftOfPrimary},
         {27600, 3600, 12000, 9000}},
        {"larger than its screen at 200 %: shrunk and moved onto it", {1500, 1200, 21390, 11490}, {doubled}, half},
        {"wider only: moved left, top kept", {3000, 300, 16000, 7500}, {doubled}, {0, 300, 14400, 7500}},
        {"larger than the screen it lies on most", {27000, 1500, 21000, 16000}, {primary, second},
         {kScreenW, 0, 19200, 15360}},
        {"a screen smaller than the least size: the screen", {0, 0, 10695, 7500}, {small}, tiny, 9600, 5760},
    };
    // Each case checks the frame and both least sizes. A fit can also change the least size it
    // reports, not only the rectangle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FittedPlacement fit = FitPlacement(c.asked, kLeastW, kLeastH, c.screens);
        EXPECT_EQ(fit.frame, c.frame);
        EXPECT_EQ(fit.leastWidth, c.leastW);
        EXPECT_EQ(fit.leastHeight, c.leastH);
    }
}

// FixedScreen reports exactly one area, whole and free, of the size it was given, so a lost window
// is centred on it as on a real primary screen. With no areas at all nothing is centred: only the
// width grows from 3000 to the least 10500, and the far-off left of -40000 stays.
TEST(FitPlacement, AScreenLeftOutByThePlatformIsTheOneScreenOfTheSizeTold)
{
    FixedScreen screen(kScreenW, kScreenH);
    const std::vector<ScreenArea> areas = screen.Areas();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].whole, (TwipsRect{0, 0, kScreenW, kScreenH}));
    EXPECT_EQ(FitPlacement({-40000, 0, 12000, 9000}, kLeastW, kLeastH, areas).frame,
              (TwipsRect{8400, 3600, 12000, 9000}));
    // No screen at all (a platform without one): only the least size holds.
    EXPECT_EQ(FitPlacement({-40000, 0, 3000, 9000}, kLeastW, kLeastH, {}).frame,
              (TwipsRect{-40000, 0, kLeastW, 9000}));
}

// Worked out on paper, a left edge beyond the screen centres the window for
// the size it had before the stored one, as on a real window.
TEST_F(ModInit, RestorePlacementOnAPlannedWindowCentresForTheSizeBeforeTheStoredOne)
{
    // 99999 is beyond the 28800-twip screen, so the plan is centred for its earlier width of
    // 10815, giving (28800 - 10815) / 2 = 8992. The stored top of 1200 and size of 6000 x 5000 are
    // then applied.
    m_init.SaveSetting("Windows", "Main", "99999,1200,6000,5000");
    PlannedPlacement plan({1275, 2430, 10815, 7590});
    m_init.RestorePlacement(plan, "Main");
    EXPECT_EQ(plan.Rect(), (TwipsRect{8992, 1200, 6000, 5000}));
}

// ------------------------------------------------------- QWidgetPlacement

TEST(QWidgetPlacementTest, MovesAndReadsTheOuterFrameInTwips)
{
    // 15 twips per pixel, so twips divide by 15 into the widget's pixels, and pixels read back
    // times 15.
    FixedScreen screen(kScreenW, kScreenH, 15.0);
    QWidget widget;
    QWidgetPlacement placement(widget, screen);

    // Before the first showing, as at start-up: 1507 twips are 100.47 pixels.
    // The window has no frame yet; once it has one, the placement is made
    // again (once), and then the frame is inside the size asked for.
    placement.Move(1507, 3000, 9000, 6000);
    EXPECT_EQ(placement.Left(), 1500);
    EXPECT_EQ(placement.Width(), 9000);
    int framed = 0;
    // The callback runs once, after the window first gets a frame. Repeating the Move there lets
    // the outer frame, not the client area, land on the asked rectangle.
    placement.WhenFramed([&] {
        ++framed;
        placement.Move(1507, 3000, 9000, 6000);
    });

    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
    EXPECT_EQ(framed, 1);
    // 1500, 3000, 9000 and 6000 twips divided by 15 give the frame 100, 200, 600, 400 in pixels.
    EXPECT_EQ(widget.frameGeometry(), QRect(100, 200, 600, 400));
    EXPECT_EQ(placement.State(), WindowState::Normal);
    EXPECT_EQ(placement.Left(), 1500);
    EXPECT_EQ(placement.Top(), 3000);
    EXPECT_EQ(placement.Width(), 9000);
    EXPECT_EQ(placement.Height(), 6000);

    // 3000, 1500, 7500 and 4500 twips give 200, 100, 500 and 300 pixels. The client area must lie
    // inside that frame.
    placement.Move(3000, 1500, 7500, 4500);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.frameGeometry(), QRect(200, 100, 500, 300));
    EXPECT_TRUE(widget.frameGeometry().contains(widget.geometry()));

    // After maximizing, ShowNormal brings back the earlier normal placement in twips. framed stays
    // 1, so the callback is not run again by the later showings.
    widget.showMaximized();
    QCoreApplication::processEvents();
    EXPECT_EQ(placement.State(), WindowState::Maximized);
    placement.ShowNormal();
    EXPECT_EQ(placement.State(), WindowState::Normal);
    EXPECT_EQ(placement.Left(), 3000);
    EXPECT_EQ(placement.Width(), 7500);
    EXPECT_EQ(placement.Height(), 4500);
    EXPECT_EQ(framed, 1);
}

} // namespace
