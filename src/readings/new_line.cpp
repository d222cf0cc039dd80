#include "readings/new_line.h"

#include <QList>
#include <QStringEncoder>

#include "common/calendar.h"
#include "common/numbers.h"

namespace sanvelo {

// The date and time reader takes "h:m" alone as a time on the zero date and
// "y/m/d" alone as that day at 00:00. Neither belongs in the other field: a
// time typed into the date field would be written as the zero date, and a date
// typed into the time field as midnight. So the date field must hold a date
// and the time field a time of day before either is formatted.
bool ReadsAsDate(std::string_view text)
{
    return text.find('/') != std::string_view::npos && ParseDateTime(text).has_value();
}

bool ReadsAsTimeOfDay(std::string_view text)
{
    return text.find('/') == std::string_view::npos && ParseDateTime(text).has_value();
}

namespace {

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
    if (ReadsAsDate(date))
        line.append(FormatDateText(date, DatePattern::YyMmDdBlank));
    else
        line.append(date);
    if (ReadsAsTimeOfDay(time))
        line.append(FormatDateText(time, DatePattern::HhMm));
    else
        line.append(time);
    line.push_back('\t');
    appendNumberField(line, high);
    appendNumberField(line, low);
    appendNumberField(line, pulse);
    return line;
}

std::string ToDiaryText(const QString& s)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(s.size()));
    for (const char32_t c : s.toUcs4()) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // A fresh encoder for each character: one that has met a character it
        // cannot encode reports an error for all that follow.
        QStringEncoder cp932("CP932");
        const QByteArray bytes = cp932.encode(QString::fromUcs4(&c, 1));
        if (cp932.isValid() && !cp932.hasError() && !bytes.isEmpty())
            out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        else
            out.push_back('?');
    }
    return out;
}

} // namespace sanvelo
