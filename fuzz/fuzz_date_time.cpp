// The date-and-time reader over any text.
//
// Properties: a value it gives is a real calendar value with a time of day;
// written "yy/mm/dd hh:mm:ss" it reads back to itself when its year lies in
// the two-digit window 1969-2068, and written with its four-digit year it
// reads back to itself whatever the year; a time without a date lies on the
// zero date; FormatDateText formats exactly the texts that read.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/calendar.h"
#include "fuzz_support.h"

using namespace sanvelo;
using sanvelo::fuzz::Shown;

namespace {

std::string Describe(const DateTime& t)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year(), t.month(), t.day(), t.hour(),
                  t.minute(), t.second());
    return buf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto t = ParseDateTime(text);
    const std::string formatted = FormatDateText(text, DatePattern::YyMmDdHhMmSs);
    if (!t) {
        FUZZ_CHECK(formatted == text, "an unreadable text was changed: " + Shown(text));
        return 0;
    }
    const std::string where = Shown(text) + " read as " + Describe(*t);
    FUZZ_CHECK(DateTime::fromParts(t->year(), t->month(), t->day(), t->hour(), t->minute(), t->second()) == *t, where);
    FUZZ_CHECK(formatted == FormatDateTime(*t, DatePattern::YyMmDdHhMmSs), where);

    // A text with a "/" is a date; one without is a time on the zero date.
    if (text.find('/') == std::string_view::npos)
        FUZZ_CHECK(t->dayStart() == DateTime::zero(), where);
    else
        FUZZ_CHECK(t->year() >= 100 && t->year() <= 9999, where);

    if (t->year() >= 1969 && t->year() <= 2068) {
        const auto back = ParseDateTime(formatted);
        FUZZ_CHECK(back && *back == *t, where + " written " + Shown(formatted));
    }
    if (t->year() >= 100) {
        char full[40];
        std::snprintf(full, sizeof full, "%04d/%02d/%02d %02d:%02d:%02d", t->year(), t->month(), t->day(), t->hour(),
                      t->minute(), t->second());
        const auto back = ParseDateTime(full);
        FUZZ_CHECK(back && *back == *t, where + " written " + full);
    }
    return 0;
}
