// The months the menu "開始日" offers, from the diary's first reading and today.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "graphs/start_day_menu.h"
#include "support/fixed_clock.h"

using namespace sanvelo;

namespace {

using test::At;

// Turns each month into its "yy/mm/dd" text, so a failing case prints readable dates rather than
// DateTime values.
std::vector<std::string> captions(const std::vector<DateTime>& months)
{
    std::vector<std::string> out;
    for (const DateTime& m : months)
        out.push_back(FormatDateTime(m, DatePattern::YyMmDd));
    return out;
}

TEST(StartDayMonths, FromThisMonthBackToTheFirstReadingsMonth)
{
    const DateTime today = At(2026, 12, 13, 9, 30);
    // Each case names what it checks, the first reading (or none) and the months expected, newest
    // first, each on its first day.
    const struct {
        const char* name;
        std::optional<DateTime> first;
        std::vector<std::string> expected;
    } cases[] = {
        {"no readings: this month alone", std::nullopt, {"26/12/01"}},
        {"a first reading this month", At(2026, 12, 13, 7, 0), {"26/12/01"}},
        {"on the last evening of a month", At(2026, 10, 31, 23, 59), {"26/12/01", "26/11/01", "26/10/01"}},
        {"across the turn of the year", At(2025, 11, 2), {"26/12/01", "26/11/01", "26/10/01", "26/09/01",
                                                           "26/08/01", "26/07/01", "26/06/01", "26/05/01",
                                                           "26/04/01", "26/03/01", "26/02/01", "26/01/01",
                                                           "25/12/01", "25/11/01"}},
        {"a first reading in a later month: nothing", At(2027, 1, 1), {}},
    };
    for (const auto& c : cases) {
        // StartDayMonths takes the first reading as a pointer, so an absent one is passed as null;
        // the pointer into the case's optional stays valid through the call.
        const DateTime* first = c.first ? &*c.first : nullptr;
        EXPECT_EQ(captions(StartDayMonths(first, today)), c.expected) << c.name;
    }
}

TEST(StartDayMonths, NeverMoreThanFortyOneMonths)
{
    const DateTime first = At(1990, 1, 1);
    // A first reading decades back would give hundreds of months, so this checks that the list
    // stops at its cap.
    const std::vector<DateTime> months = StartDayMonths(&first, At(2026, 12, 13));
    ASSERT_EQ(months.size(), 41u);
    EXPECT_EQ(FormatDateTime(months.front(), DatePattern::YyMmDd), "26/12/01");
    // Forty-one months counting December 2026 itself go back forty months, three years and four:
    // August 2023.
    EXPECT_EQ(FormatDateTime(months.back(), DatePattern::YyMmDd), "23/08/01");
}

} // namespace
