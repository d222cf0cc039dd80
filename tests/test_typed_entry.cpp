// What is typed is what is kept: full-width input read as ASCII, a question
// before a field that is no reading is saved, and the date and time the
// program filled in kept fresh while nobody has touched them.

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "readings/entry_check.h"
#include "support/program_folder.h"
#include "support/window_controls.h"

using namespace sanvelo;
using sanvelo::test::At;
using sanvelo::test::ProgramFolder;
using sanvelo::test::ui;

namespace {

using Kind = EntryQuestion::Kind;

EntryFields fields(const char* date, const char* time, const char* high, const char* low, const char* pulse)
{
    return {QString::fromUtf8(date), QString::fromUtf8(time), QString::fromUtf8(high), QString::fromUtf8(low),
            QString::fromUtf8(pulse)};
}

// The questions as "field:kind" in the order asked.
std::vector<std::string> asked(const EntryFields& typed)
{
    std::vector<std::string> out;
    for (const EntryQuestion& q : EntryQuestions(typed)) {
        const char* kind = q.kind == Kind::Empty ? "empty" : q.kind == Kind::Unreadable ? "unreadable" : "implausible";
        out.push_back(std::to_string(q.field) + ":" + kind);
    }
    return out;
}

} // namespace

TEST(FoldTypedWidth, FullWidthDigitsAndSignsBecomeAsciiAndNothingElseChanges)
{
    EXPECT_EQ(FoldTypedWidth(QStringLiteral("２６／１２／１３")), QStringLiteral("26/12/13"));
    EXPECT_EQ(FoldTypedWidth(QStringLiteral("０７：０５")), QStringLiteral("07:05"));
    EXPECT_EQ(FoldTypedWidth(QStringLiteral("１２０．５")), QStringLiteral("120.5"));
    EXPECT_EQ(FoldTypedWidth(QStringLiteral("－５　８")), QStringLiteral("-5 8"));
    // Letters, kana and the half-width forms stay as they are.
    EXPECT_EQ(FoldTypedWidth(QStringLiteral("１２０ａ朝ｱ")), QStringLiteral("120ａ朝ｱ"));
}

// At most one question a field, in field order; the bounds of what a
// person's pressure and pulse can be on both sides.
TEST(EntryQuestions, OneQuestionAFieldInFieldOrder)
{
    const struct {
        const char* date;
        const char* time;
        const char* high;
        const char* low;
        const char* pulse;
        std::vector<std::string> questions;
    } cases[] = {
        {"26/12/13", "08:30", "128", "84", "72", {}},
        {"２６／１２／１３", "０８：３０", "１２８", "８４", "７２", {}},
        {"26/12/13", "08:30", "120.5", " 8 4 ", "0", {}}, // the leading-number rule reads them whole
        {"", "", "", "", "", {"0:empty", "1:empty", "2:empty", "3:empty", "4:empty"}},
        {"26/13/01", "25:70", "120a", "abc", "7x", {"0:unreadable", "1:unreadable", "2:unreadable", "3:unreadable", "4:unreadable"}},
        {"8:30", "26/12/13", "１２０ａ", "130/80", "", {"0:unreadable", "1:unreadable", "2:unreadable", "3:unreadable", "4:empty"}},
        // Bounds: high 50-300, low 20-200 and below the high, pulse 0 or 20-250.
        {"26/12/13", "08:30", "50", "20", "20", {}},
        {"26/12/13", "08:30", "300", "200", "250", {}},
        {"26/12/13", "08:30", "49", "19", "19", {"2:implausible", "3:implausible", "4:implausible"}},
        {"26/12/13", "08:30", "301", "201", "251", {"2:implausible", "3:implausible", "4:implausible"}},
        {"26/12/13", "08:30", "999", "85", "70", {"2:implausible"}},
        {"26/12/13", "08:30", "0", "0", "0", {"2:implausible", "3:implausible"}},
        {"26/12/13", "08:30", "80", "120", "70", {"3:implausible"}},  // low above high: swapped
        {"26/12/13", "08:30", "120", "120", "70", {"3:implausible"}},
        {"26/12/13", "08:30", "999", "120", "70", {"2:implausible"}}, // compared only with a plausible high
        {"26/12/13", "08:30", "99999", "80", "70", {"2:unreadable"}},  // beyond what the diary holds
        {"26/12/13", "08:30", "129.6", "129.5", "70", {"3:implausible"}}, // as the diary reads them back: 130, 130
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date) + "|" + c.time + "|" + c.high + "|" + c.low + "|" + c.pulse);
        EXPECT_EQ(asked(fields(c.date, c.time, c.high, c.low, c.pulse)), c.questions);
    }
}

TEST(EntryQuestions, NameTheFieldAndItsTextInJapanese)
{
    const auto q = EntryQuestions(fields("26/13/01", "08:30", "１２０ａ", "85", "300"));
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].text, QStringLiteral("「日付」の「26/13/01」は日付として読めません。このまま保存しますか？"));
    EXPECT_EQ(q[1].text, QStringLiteral("「最高」の「１２０ａ」は数値として読めません。このまま保存しますか？"));
    EXPECT_EQ(q[2].text, QStringLiteral("「脈拍」の「300」は脈拍の値としてありえません。このまま保存しますか？"));
    EXPECT_EQ(EntryQuestions(fields("26/12/13", "08:30", "999", "85", "70"))[0].text,
              QStringLiteral("「最高」の「999」は血圧の値としてありえません。このまま保存しますか？"));
    EXPECT_EQ(EntryQuestions(fields("26/12/13", "08:30", "80", "120", "70"))[0].text,
              QStringLiteral("「最低」の「120」は「最高」の「80」以上で、血圧の値としてありえません。このまま保存しますか？"));
    EXPECT_EQ(EntryQuestions(fields("", "08:30", "120", "80", "70"))[0].text,
              QStringLiteral("データが揃っていません。このまま続けますか？"));
}

namespace {

class TypedEntry : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void open()
    {
        window = folder.Open();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QApplication::processEvents();
    }
    QLineEdit* field(std::size_t i) const { return ui(*window).txtAfter[i]; }
    void fill(const EntryFields& typed)
    {
        for (std::size_t i = 0; i < typed.size(); ++i)
            field(i)->setText(typed[i]);
    }
    QByteArray dataFile() const { return folder.Read(QStringLiteral("Datafile.txt")); }
    // What the window does with an activation, as when the user comes back to it.
    void activate()
    {
        QEvent change(QEvent::ActivationChange);
        QApplication::sendEvent(window.get(), &change);
    }
    // The first key of a new reading, into the empty high field.
    void beginReading(const char* digits)
    {
        field(2)->setFocus();
        for (const char* c = digits; *c; ++c)
            QTest::keyClick(field(2), *c);
    }

    ProgramFolder folder;
    std::unique_ptr<frmMain> window;
};

} // namespace

// Typed inputs against the line saved or the questions asked, with the
// answers given.
TEST_F(TypedEntry, WhatIsTypedAgainstWhatIsSaved)
{
    const struct {
        EntryFields typed;
        std::deque<bool> answers;
        const char* line; // nullptr: nothing written
        int questionsDefaultNo;
        std::size_t focusAfterNo;
    } cases[] = {
        // An input method left on: full width, also mixed, and its space.
        {fields("２６／１２／１３", "０７：０５", "１３５", "８５", "７０"), {}, "26/12/13 07:05\t 135\t  85\t  70\t", 0, 0},
        {fields("26／12/１３", "7：05", "1３5", "８5", "７　０"), {}, "26/12/13 07:05\t 135\t  85\t  70\t", 0, 0},
        {fields("26/12/13", "07:05", "１２０．５", "８０", "０"), {}, "26/12/13 07:05\t120.5\t  80\t   0\t", 0, 0},
        // Empty fields keep the old question, Yes by default.
        {fields("26/12/13", "07:05", "", "80", ""), {true, true}, "26/12/13 07:05\t   0\t  80\t   0\t", 0, 0},
        {fields("26/12/13", "07:05", "", "80", "70"), {false}, nullptr, 0, 0},
        // Text that is no reading: No goes back to the field, Yes writes as
        // the long-standing rule does.
        {fields("26/12/13", "07:05", "１２０ａ", "80", "70"), {false}, nullptr, 1, 2},
        {fields("26/12/13", "07:05", "１２０ａ", "80", "70"), {true}, "26/12/13 07:05\t 120\t  80\t  70\t", 1, 0},
        {fields("26/13/01", "07:05", "120", "80", "70"), {false}, nullptr, 1, 0},
        {fields("26/13/01", "07:05", "120", "80", "70"), {true}, "26/13/0107:05\t 120\t  80\t  70\t", 1, 0},
        {fields("26/12/13", "25:70", "120", "80", "70"), {false}, nullptr, 1, 1},
        {fields("26/12/13", "07:05", "999", "80", "70"), {true}, "26/12/13 07:05\t 999\t  80\t  70\t", 1, 0},
        {fields("26/12/13", "07:05", "80", "120", "70"), {false}, nullptr, 1, 3},
        {fields("26/12/13", "07:05", "120", "80", "300"), {false}, nullptr, 1, 4},
        // One question a field, in order; a No stops at its field.
        {fields("26/13/01", "07:05", "", "abc", "70"), {true, true, false}, nullptr, 2, 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n++);
        folder.Write(QStringLiteral("Datafile.txt"), {});
        folder.dialogs.asked.clear();
        folder.dialogs.askedDefaultNo.clear();
        folder.dialogs.answers = c.answers;
        fill(c.typed);
        field(4)->setFocus();
        window->SaveReading();

        EXPECT_EQ(folder.dialogs.asked.size(), static_cast<qsizetype>(c.answers.size()));
        EXPECT_EQ(folder.dialogs.askedDefaultNo.size(), c.questionsDefaultNo);
        if (c.line) {
            EXPECT_EQ(dataFile(), QByteArray(c.line) + "\r\n");
            EXPECT_EQ(ui(*window).lblstatus->text(), QStringLiteral("OK"));
            EXPECT_FALSE(window->Dirty());
            continue;
        }
        EXPECT_TRUE(dataFile().isEmpty());
        // Nothing typed is lost.
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(field(i)->text(), c.typed[i]) << i;
        if (c.questionsDefaultNo > 0) {
            // The field asked about, its text selected for retyping.
            EXPECT_EQ(QApplication::focusWidget(), field(c.focusAfterNo));
            EXPECT_EQ(field(c.focusAfterNo)->selectedText(), c.typed[c.focusAfterNo]);
        }
    }
}

TEST_F(TypedEntry, TheMinuteSpinnerStepsAFullWidthTime)
{
    field(1)->setText(QStringLiteral("２３：５９"));
    QTest::keyClick(ui(*window).VScroll1, Qt::Key_Up);
    EXPECT_EQ(field(1)->text(), QStringLiteral("00:00"));
}

// The test clock starts at 26/12/13 09:30.
TEST_F(TypedEntry, AFilledInDateAndTimeAreRefreshedWhenOldAndOnlyThen)
{
    // Nine minutes on: the same occasion, nothing changes.
    folder.clock.now = At(2026, 12, 13, 9, 39);
    activate();
    beginReading("1");
    EXPECT_EQ(field(1)->text(), QStringLiteral("09:30"));

    // Ten minutes on: the present time when the window is activated, and when
    // a new reading begins; a key into a high field that holds text is no
    // new reading.
    folder.clock.now = At(2026, 12, 13, 9, 40);
    beginReading("2");
    EXPECT_EQ(field(1)->text(), QStringLiteral("09:30"));
    activate();
    EXPECT_EQ(field(1)->text(), QStringLiteral("09:40"));
    field(2)->clear();
    folder.clock.now = At(2026, 12, 13, 9, 52);
    beginReading("1");
    EXPECT_EQ(field(1)->text(), QStringLiteral("09:52"));
    EXPECT_EQ(field(2)->text(), QStringLiteral("1"));
}

TEST_F(TypedEntry, ARefreshIsNoChangeToAskAboutOnClosing)
{
    ASSERT_FALSE(window->Dirty());
    folder.clock.now = At(2026, 12, 14, 7, 0);
    activate();
    EXPECT_EQ(field(0)->text(), QStringLiteral("26/12/14"));
    EXPECT_EQ(field(1)->text(), QStringLiteral("07:00"));
    EXPECT_FALSE(window->Dirty());
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(folder.dialogs.asked.isEmpty());
}

TEST_F(TypedEntry, ASecondReadingOfAnOccasionKeepsItsTimeAndANewOneGetsTheNewTime)
{
    folder.clock.now = At(2026, 12, 13, 9, 36);
    beginReading("120");
    EXPECT_EQ(field(1)->text(), QStringLiteral("09:30")); // six minutes: the same occasion
    field(3)->setText(QStringLiteral("80"));
    field(4)->setText(QStringLiteral("70"));
    window->SaveReading();

    // Nine minutes after that save, twelve after the time was filled in: the
    // second reading of the occasion still gets 09:30.
    folder.clock.now = At(2026, 12, 13, 9, 45);
    beginReading("118");
    field(3)->setText(QStringLiteral("78"));
    field(4)->setText(QStringLiteral("68"));
    window->SaveReading();
    EXPECT_EQ(dataFile(), QByteArray("26/12/13 09:30\t 120\t  80\t  70\t\r\n"
                                     "26/12/13 09:30\t 118\t  78\t  68\t\r\n"));

    // The evening's first reading gets the evening's time.
    folder.clock.now = At(2026, 12, 13, 21, 5);
    beginReading("125");
    EXPECT_EQ(field(1)->text(), QStringLiteral("21:05"));
}

TEST_F(TypedEntry, AcrossMidnightTheNewDayAndTimeAreFilledIn)
{
    folder.clock.now = At(2026, 12, 13, 23, 58);
    activate();
    EXPECT_EQ(field(1)->text(), QStringLiteral("23:58"));
    // Four minutes later, but another day.
    folder.clock.now = At(2026, 12, 14, 0, 2);
    beginReading("1");
    EXPECT_EQ(field(0)->text(), QStringLiteral("26/12/14"));
    EXPECT_EQ(field(1)->text(), QStringLiteral("00:02"));
}

TEST_F(TypedEntry, ADateOrTimeTheUserSetStaysTheirsUntilSavedWith)
{
    // Typed and stepped by the user: a day later they are still there.
    field(0)->setText(QStringLiteral("26/12/01"));
    QTest::keyClick(ui(*window).VScroll1, Qt::Key_Up); // 09:31
    folder.clock.now = At(2026, 12, 14, 8, 0);
    activate();
    beginReading("120");
    EXPECT_EQ(field(0)->text(), QStringLiteral("26/12/01"));
    EXPECT_EQ(field(1)->text(), QStringLiteral("09:31"));
    field(3)->setText(QStringLiteral("80"));
    field(4)->setText(QStringLiteral("70"));
    window->SaveReading();
    EXPECT_EQ(dataFile(), QByteArray("26/12/01 09:31\t 120\t  80\t  70\t\r\n"));

    // Saved with, they are the occasion's: kept for the next reading a few
    // minutes on, then filled anew.
    folder.clock.now = At(2026, 12, 14, 8, 5);
    activate();
    EXPECT_EQ(field(0)->text(), QStringLiteral("26/12/01"));
    folder.clock.now = At(2026, 12, 14, 8, 10);
    activate();
    EXPECT_EQ(field(0)->text(), QStringLiteral("26/12/14"));
    EXPECT_EQ(field(1)->text(), QStringLiteral("08:10"));
}

// What an input method commits: a full-width "+" at its end moves on as the
// key does, and the first commit into an empty high field begins a reading.
TEST_F(TypedEntry, AnInputMethodsCommitMovesOnAndBeginsAReading)
{
    folder.clock.now = At(2026, 12, 13, 19, 0);
    field(2)->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("１３５＋"));
    QApplication::sendEvent(field(2), &commit);
    QApplication::processEvents();
    EXPECT_EQ(field(2)->text(), QStringLiteral("１３５"));
    EXPECT_EQ(field(1)->text(), QStringLiteral("19:00"));
    EXPECT_EQ(QApplication::focusWidget(), field(3));

    QInputMethodEvent plain;
    plain.setCommitString(QStringLiteral("８５"));
    QApplication::sendEvent(field(3), &plain);
    EXPECT_EQ(field(3)->text(), QStringLiteral("８５"));
    EXPECT_EQ(QApplication::focusWidget(), field(3));
}
