// Many saves in a row through the window's SaveReading, with random valid and
// invalid entries, each checked against a small model of what the diary must
// hold: the new line as built from the fields, placed before the first reading
// of a later minute, and every other line in the written form when that form
// holds all of it, else as it stood.
//
// 1,000 saves in every run; SANVELO_SOAK_SAVES=5000 asks for more.

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "readings/diary_format.h"
#include "readings/kept_lines.h"
#include "support/program_folder.h"
#include "support/window_controls.h"

using namespace sanvelo;
using sanvelo::test::ProgramFolder;
using sanvelo::test::ui;

namespace {

int RequestedSaves()
{
    const char* text = std::getenv("SANVELO_SOAK_SAVES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 1000;
}

// What the user may type into a field and what the save makes of it.
struct Typed {
    const char* text;
    const char* written; // in the new line
};

// Number fields: written as their leading number right-aligned in four, read
// back to a whole 16-bit value (0 when there is none or it does not fit).
// (Values far beyond a pressure's stretch the axis, whose grid has a line
// every ten: a diary with one reading of 32767 redraws for long.)
struct TypedNumber {
    const char* text;
    const char* written;
    int value;
};

constexpr TypedNumber kNumbers[] = {
    {"128", " 128", 128},   {"84", "  84", 84},       {"7", "   7", 7},         {"0", "   0", 0},
    {"-5", "  -5", -5},     {"1 2 8", " 128", 128},   {"120.5", "120.5", 120}, {"129.5", "129.5", 130},
    {"abc", "   0", 0},     {"", "   0", 0},          {"99999", "99999", 0},   {"1.5e2", " 150", 150},
    {" +7", "   7", 7},     {"12abc", "  12", 12},    {"-0.5", "-0.5", 0},     {"１２８", " 128", 128},
    {"１２．５", "12.5", 12},
};

// Date fields: dates of this year and of others, and texts that are no date.
constexpr Typed kDates[] = {
    {"26/12/13", "26/12/13 "}, {"2026/1/5", "26/01/05 "}, {"26/6/30", "26/06/30 "},  {"2031/5/1", "31/05/01 "},
    {"1999/12/31", "99/12/31 "}, {"1950/1/1", "50/01/01 "}, {"69/1/1", "69/01/01 "}, {"", ""},
    {"abc", "abc"},            {"26/13/45", "26/13/45"},  {"2026/2/30", "2026/2/30"}, {"26-12-13", "26-12-13"},
    {" ", " "},                {"8:30", "8:30"},          {"２６／１２／１３", "26/12/13 "},
};

// Time fields.
constexpr Typed kTimes[] = {
    {"8:05", "08:05"}, {"23:59", "23:59"}, {"0:00", "00:00"},  {"12:34:56", "12:34"}, {"9:30", "09:30"},
    {"", ""},          {"xx", "xx"},       {"25:00", "25:00"}, {"12:60", "12:60"},    {"26/1/1", "26/1/1"},
    {"７：０５", "07:05"},
};

// One reading of the diary as the model keeps it.
struct Entry {
    std::string field1;               // as typed, or as it stands in the file
    std::optional<std::string> typed; // fields 2-4 of a line not yet rewritten
    int value[3] = {0, 0, 0};         // what fields 2-4 read as
    std::string note;

    // Worked out once: the time field 1 reads as, and the line as it stands.
    bool rewritten = false;
    std::optional<DateTime> time;
    std::string line;
    std::string end = "\r\n"; // the line end of a line kept as it stood
};

class Model {
public:
    // The diary after a save of the typed line.
    void Save(const std::string& field1, const std::string& typedValues, const int (&values)[3])
    {
        // What the save reads: lines without a first field hold no reading
        // and stay where they are, the others get their time (an unreadable
        // one that of the last readable line before it), and every line is
        // rewritten or kept.
        DateTime lastReadable = *DateTime::fromParts(1999, 12, 30);
        const DateTime at = ParseDateTime(field1).value_or(DateTime::zero()).truncatedToMinute();
        std::size_t place = m_entries.size();
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            Entry& e = m_entries[i];
            if (!e.rewritten)
                Rewrite(e);
            if (e.field1.empty())
                continue;
            if (e.time)
                lastReadable = *e.time;
            if (place == m_entries.size() && lastReadable.truncatedToMinute() > at)
                place = i;
        }

        Entry added{field1, typedValues, {values[0], values[1], values[2]}, ""};
        added.line = field1 + typedValues + "\r\n";
        m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(place), std::move(added));
    }

    // A line of the diary before the first save, by what it reads as, and
    // as it stands in the file.
    void Add(const std::string& field1, int high, int low, int pulse, const std::string& note,
             const std::string& asItStands, const std::string& end = "\r\n")
    {
        Entry e{field1, std::nullopt, {high, low, pulse}, note};
        e.line = asItStands;
        e.end = end;
        m_entries.push_back(std::move(e));
    }

    std::string File() const
    {
        std::string out;
        for (const Entry& e : m_entries)
            out += e.line;
        return out;
    }

    std::size_t Size() const { return m_entries.size(); }

private:
    // The written form: a readable field 1 as "yy/mm/dd hh:mm" of its time in
    // the two-digit window, an unreadable one as it stands; the values as
    // whole numbers right-aligned in four.
    static void Rewrite(Entry& e)
    {
        e.rewritten = true;
        // A line that is no written form yet and which the written form
        // would not hold whole is kept as it stands (the new lines typed here
        // stand with their line end already).
        const std::string asItStands = e.line.ends_with("\r\n") ? e.line.substr(0, e.line.size() - 2) : e.line;
        bool clean = false;
        ForEachDiaryLine(asItStands, [&](const DiaryLine& line) { clean = WritesBackCleanly(line); });
        if (auto t = ReadTakenAt(e.field1))
            e.time = *t;
        if (!clean) {
            if (!e.line.ends_with("\r\n"))
                e.line += e.end;
            return;
        }
        if (auto t = ParseDateTime(e.field1)) {
            const int yy = TwoDigitYear(t->year());
            e.time = ThroughTwoDigitYear(*t);
            char text[20];
            std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", yy, t->month(), t->day(), t->hour(),
                          t->minute());
            e.field1 = text;
        }
        char values[32];
        std::snprintf(values, sizeof values, "\t%4d\t%4d\t%4d\t", e.value[0], e.value[1], e.value[2]);
        e.typed.reset();
        e.line = e.field1 + values + e.note + "\r\n";
    }

    std::vector<Entry> m_entries;
};

class Soak : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A diary edited by hand: seconds, a blank line, a sixth field, a
        // Shift JIS note, an unreadable date, decimals and values out of
        // range; the first save brings what it can into the written form and
        // keeps the rest as it stands.
        const std::string note = "\x92\xa9\x81\x41\x82\xdf\x82\xdc\x82\xa2"; // 朝、めまい
        folder.Write(QStringLiteral("Datafile.txt"),
                     QByteArray::fromStdString("26/12/01 08:30:45\t 128\t  84\t  72\t" + note + "\textra\r\n"
                                               "\r\n"
                                               "26/12/02 07:10\t135\t86\r\n"
                                               "26/1x/03 07:00\t 120\t  80\t  60\t\r\n"
                                               "26/12/03 21:00\t 120.5\t 1 2 8\t99999\t\r\n"));
        model.Add("26/12/01 08:30:45", 128, 84, 72, note, "26/12/01 08:30:45\t 128\t  84\t  72\t" + note + "\textra");
        model.Add("", 0, 0, 0, "", "");
        model.Add("26/12/02 07:10", 135, 86, 0, "", "26/12/02 07:10\t135\t86");
        model.Add("26/1x/03 07:00", 120, 80, 60, "", "26/1x/03 07:00\t 120\t  80\t  60\t");
        model.Add("26/12/03 21:00", 120, 128, 0, "", "26/12/03 21:00\t 120.5\t 1 2 8\t99999\t");

        window = folder.Open();
        // Every save redraws both graphs; a small window draws them quickly.
        // (A hidden window would lay itself out at its design size on show.)
        window->resize(320, 240);
        window->show();
        QApplication::processEvents();
    }

    // The program folder in memory where there is such a place: what is
    // soaked here is the saving logic, not the disk, and a thousand syncs to
    // a disk take longer than all the rest.
    static bool InMemory()
    {
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            qputenv("TMPDIR", "/dev/shm");
        return true;
    }
    const bool inMemory = InMemory(); // before the folder is made
    ProgramFolder folder;
    std::unique_ptr<frmMain> window;
    Model model;
    std::mt19937 rng{1213};
};

TEST_F(Soak, EverySaveLeavesTheDiaryTheModelExpects)
{
    const int saves = RequestedSaves();
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    // Mostly well-formed readings, so that the diary grows, with every kind
    // of slip mixed in.
    auto field = [&](const auto& table, std::size_t good) { return table[chance(0.7) ? pick(good) : pick(std::size(table))]; };

    int saved = 0, declined = 0, differences = 0;
    std::chrono::duration<double> saving{0};
    for (int i = 0; i < saves; ++i) {
        const Typed date = field(kDates, 7);
        const Typed time = field(kTimes, 5);
        const TypedNumber numbers[3] = {field(kNumbers, 8), field(kNumbers, 8), field(kNumbers, 8)};
        const char* typed[5] = {date.text, time.text, numbers[0].text, numbers[1].text, numbers[2].text};

        // A field is asked about at most once, in field order (an empty one,
        // or one that is no reading); a No stops the save there.
        folder.dialogs.answers.clear();
        folder.dialogs.asked.clear();
        std::vector<bool> planned;
        for (int f = 0; f < 5; ++f)
            planned.push_back(!chance(0.1));
        folder.dialogs.answers.assign(planned.begin(), planned.end());
        for (std::size_t f = 0; f < 5; ++f)
            ui(*window).txtAfter[f]->setText(QString::fromUtf8(typed[f]));

        const std::string before = folder.Read(QStringLiteral("Datafile.txt")).toStdString();
        const auto start = std::chrono::steady_clock::now();
        window->SaveReading();
        saving += std::chrono::steady_clock::now() - start;
        const auto questions = static_cast<std::size_t>(folder.dialogs.asked.size());
        ASSERT_LE(questions, 5u) << "save " << i;
        const bool goOn = questions == 0 || planned[questions - 1];
        if (goOn) {
            // Every empty field was asked about with the old question.
            const auto empties = std::count_if(std::begin(typed), std::end(typed), [](const char* t) { return !*t; });
            EXPECT_EQ(folder.dialogs.asked.filter(QStringLiteral("データが揃っていません")).size(), empties) << i;
        }
        ASSERT_TRUE(folder.dialogs.told.isEmpty()) << folder.dialogs.told.join(QLatin1Char(' ')).toStdString();

        if (goOn) {
            std::string values;
            int read[3];
            for (int v = 0; v < 3; ++v) {
                values += std::string("\t") + numbers[v].written;
                read[v] = numbers[v].value;
            }
            model.Save(std::string(date.written) + time.written, values + "\t", read);
            ++saved;
            EXPECT_TRUE(ui(*window).txtAfter[2]->text().isEmpty() && ui(*window).txtAfter[4]->text().isEmpty()) << i;
            EXPECT_EQ(ui(*window).lblstatus->text(), QStringLiteral("OK"));
            EXPECT_FALSE(window->Dirty()) << i;
        } else {
            ++declined;
        }

        const std::string file = folder.Read(QStringLiteral("Datafile.txt")).toStdString();
        const std::string expected = goOn ? model.File() : before;
        if (file != expected) {
            ++differences;
            ADD_FAILURE() << "save " << i << " (" << date.text << "|" << time.text << "|" << numbers[0].text << "|"
                          << numbers[1].text << "|" << numbers[2].text << ") left\n"
                          << file << "\nexpected\n"
                          << expected;
            break; // the model no longer knows the file
        }
    }
    std::printf("%d saves tried: %d saved, %d declined, %d differences; the diary holds %zu lines; "
                "SaveReading took %.1f s in all\n",
                saves, saved, declined, differences, model.Size(), saving.count());
    RecordProperty("saves", saves);
    RecordProperty("differences", differences);
    EXPECT_EQ(differences, 0);
}

} // namespace
