#include "readings/new_line.h"

#include "common/calendar.h"
#include "common/numbers.h"

namespace sanvelo {

namespace {

// The date and time reader takes "h:m" alone as a time on the zero date and
// "y/m/d" alone as that day at 00:00. Neither belongs in the other field: a
// time typed into the date field would be written as the zero date, and a date
// typed into the time field as midnight. So the date field must hold a date
// and the time field a time of day before either is formatted.
bool readsAsDate(std::string_view text)
{
    return text.find('/') != std::string_view::npos && ParseDateTime(text).has_value();
}

bool readsAsTimeOfDay(std::string_view text)
{
    return text.find('/') == std::string_view::npos && ParseDateTime(text).has_value();
}

void appendNumberField(std::string& line, std::string_view field)
{
    line.append(RightAlign(NumberText(LeadingNumber(field)), 4));
    line.push_back('\t');
}

} // namespace

std::string BuildReadingLine(std::string_view date, std::string_view time, std::string_view high,
                             std::string_view low, std::string_view pulse)
{
    std::string line;
    line.reserve(date.size() + time.size() + 32);
    if (readsAsDate(date))
        line.append(FormatDateText(date, DatePattern::YyMmDdBlank));
    else
        line.append(date);
    if (readsAsTimeOfDay(time))
        line.append(FormatDateText(time, DatePattern::HhMm));
    else
        line.append(time);
    line.push_back('\t');
    appendNumberField(line, high);
    appendNumberField(line, low);
    appendNumberField(line, pulse);
    return line;
}

} // namespace sanvelo
