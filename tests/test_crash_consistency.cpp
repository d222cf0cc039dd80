// Saves killed at random moments. Whenever a save dies, the diary must hold
// exactly the readings it held before that save or exactly those after it,
// never a part, and the next save must go through whatever the dead one left
// behind.
//
// Each save runs InsertReading in a forked child that is sent SIGKILL after a
// random delay spread over the time a save takes. 200 kills in every run;
// SANVELO_CRASH_KILLS=5000 asks for more.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/calendar.h"
#include "platform/file_safety.h"
#include "readings/insert_reading.h"
#include "readings/data_file.h"
#include "readings/new_line.h"
#include "support/files.h"

using namespace sanvelo;

namespace {

int RequestedKills()
{
    const char* text = std::getenv("SANVELO_CRASH_KILLS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 200;
}

// A reading as typed into the entry panel: a day of the 2020s, any minute.
std::string RandomLine(std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    char date[16], time[8];
    std::snprintf(date, sizeof date, "%d/%d/%d", pick(2020, 2029), pick(1, 12), pick(1, 28));
    std::snprintf(time, sizeof time, "%d:%02d", pick(0, 23), pick(0, 59));
    return BuildReadingLine(date, time, std::to_string(pick(90, 200)), std::to_string(pick(40, 120)),
                            std::to_string(pick(40, 140)));
}

DateTime FieldOneTime(std::string_view line)
{
    return ParseDateTime(line.substr(0, line.find('\t'))).value_or(DateTime::zero()).truncatedToMinute();
}

// What a whole save of `line` makes of a diary in the written form: the line
// goes before the first line of a later minute.
std::string Saved(const std::string& before, const std::string& line)
{
    const DateTime at = FieldOneTime(line);
    std::string out;
    bool placed = false;
    std::size_t pos = 0;
    while (pos < before.size()) {
        const std::size_t end = before.find("\r\n", pos) + 2;
        const std::string_view existing(before.data() + pos, end - pos);
        if (!placed && FieldOneTime(existing) > at) {
            out += line + "\r\n";
            placed = true;
        }
        out += existing;
        pos = end;
    }
    if (!placed)
        out += line + "\r\n";
    return out;
}

// Files in the folder besides the diary: what killed saves left behind.
// The program's own temporaries among them are removed by the next start.
int Leftovers(const QString& folder)
{
    int n = 0;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        n += name != QLatin1String(kDataFileName);
    return n;
}

class CrashConsistency : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = DataFilePath(dir.path() + QLatin1Char('/'));
        // A diary of a few hundred readings, so that a save takes long enough
        // for kills to land in each of its steps.
        std::string diary;
        for (int i = 0; i < 300; ++i)
            diary = Saved(diary, RandomLine(rng));
        test::WriteBytes(path, diary);
    }

    // Runs one save in a child and returns how long it took, or -1 when the
    // child did not end by itself with success.
    double SaveInChild(const std::string& line, int killAfterMicros)
    {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::_exit(InsertReading(path, line) ? 0 : 3);
        }
        EXPECT_GT(pid, 0);
        if (killAfterMicros >= 0) {
            ::usleep(static_cast<useconds_t>(killAfterMicros));
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1.0;
    }

    // The slowest of a few whole saves, in microseconds.
    double MeasureSave()
    {
        double slowest = 0;
        for (int i = 0; i < 3; ++i) {
            const std::string before = test::ReadBytes(path).value_or("");
            const std::string line = RandomLine(rng);
            const double took = SaveInChild(line, -1);
            EXPECT_GE(took, 0) << "a save that was not killed failed";
            EXPECT_EQ(test::ReadBytes(path).value_or(""), Saved(before, line));
            slowest = std::max(slowest, took);
        }
        return slowest;
    }

    QTemporaryDir dir;
    QString path;
    std::mt19937 rng{20261213};
};

TEST_F(CrashConsistency, AKilledSaveLeavesTheWholeOldOrTheWholeNewDiary)
{
    const int kills = RequestedKills();
    int old = 0, whole = 0, torn = 0, nextFailed = 0, killedLeft = 0, afterStart = 0;
    double saveMicros = MeasureSave();
    for (int k = 0; k < kills; ++k) {
        // The diary grows by two readings a round; keep the spread of delays
        // over the whole of a save.
        if (k % 50 == 49)
            saveMicros = MeasureSave();
        const int delay = std::uniform_int_distribution<int>(0, static_cast<int>(saveMicros * 1.2))(rng);

        const std::string before = test::ReadBytes(path).value_or("");
        const std::string line = RandomLine(rng);
        const std::string after = Saved(before, line);
        const double finished = SaveInChild(line, delay);

        const std::string now = test::ReadBytes(path).value_or("");
        if (now == before && finished < 0) {
            ++old;
        } else if (now == after) {
            ++whole;
        } else {
            ++torn;
            ADD_FAILURE() << "kill " << k << " after " << delay << " us left " << now.size() << " bytes; before "
                          << before.size() << ", after " << after.size();
            test::WriteBytes(path, after); // go on from a sound diary
        }

        // What the dead save left goes at the next start.
        const int left = Leftovers(dir.path());
        killedLeft += left;
        RemoveLeftoversOfKilledWriters(path);
        afterStart += Leftovers(dir.path());

        // Whatever the dead save left in the folder, the next one goes through.
        const std::string next = RandomLine(rng);
        const std::string expected = Saved(test::ReadBytes(path).value_or(""), next);
        const SaveResult saved = InsertReading(path, next);
        if (!saved || test::ReadBytes(path).value_or("") != expected) {
            ++nextFailed;
            ADD_FAILURE() << "the save after kill " << k << " failed: " << saved.message().toStdString();
            test::WriteBytes(path, expected);
        }
    }

    // Readings the diary holds now: every one of them reads back.
    std::vector<Reading> list;
    int count = 0;
    std::int16_t top = 0, bottom = 0;
    ASSERT_TRUE(LoadLongReadings(path, list, count, top, bottom));
    const std::string final = test::ReadBytes(path).value_or("");
    EXPECT_EQ(std::count(final.begin(), final.end(), '\n'), count);

    const int leftovers = Leftovers(dir.path());
    std::printf("%d kills: %d left the old diary, %d the new one, %d torn; %d next saves failed; "
                "%d temporaries left by killed saves, %d after the next start, %d files beside the diary "
                "at the end; a save took up to %.0f us\n",
                kills, old, whole, torn, nextFailed, killedLeft, afterStart, leftovers, saveMicros);
    RecordProperty("kills", kills);
    RecordProperty("torn", torn);
    RecordProperty("leftovers", leftovers);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(nextFailed, 0);
    EXPECT_EQ(afterStart, 0);
    EXPECT_EQ(leftovers, 0);
    // Kills that land before the rename and kills that land after it both
    // happen, or the delays did not cover a save.
    if (kills >= 100) {
        EXPECT_GT(old, 0);
        EXPECT_GT(whole, 0);
    }
}

} // namespace
