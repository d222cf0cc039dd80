/*
 * Reads dates, times and numbers written by other programs into DateTime values and whole numbers.
 * Two local helpers walk a QStringView by a position passed by reference: digits takes a fixed
 * count of digits and moves past them, and at tests one character without moving. ParseIsoTime
 * keeps a written offset or Z beside the wall time, and LocalTime only converts the Z case.
 * ParseDateInOrder and WithTimeOfDay build a date first and then add a time of day to it. Every
 * result passes through DateTime::fromParts, which may still refuse it.
 */
#include "exchange/time_text.h"

#include <QDateTime>

#include <cmath>

namespace sanvelo::exchange {

namespace {

// Reads exactly `count` digits at pos.
std::optional<int> digits(QStringView text, qsizetype& pos, int count)
{
    // Fails without moving `pos` when fewer than `count` characters are left or any of them is not
    // a digit.
    if (pos + count > text.size())
        return std::nullopt;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    pos += count;
    return v;
}

bool at(QStringView text, qsizetype pos, char16_t c) { return pos < text.size() && text[pos] == c; }

} // namespace

// The date part is required; anything after it must start with 'T' or a blank and a time. A date
// alone keeps 00:00:00 and no offset.
std::optional<WrittenTime> ParseIsoTime(QStringView text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    const auto year = digits(text, pos, 4);
    if (!year || !at(text, pos++, u'-'))
        return std::nullopt;
    const auto month = digits(text, pos, 2);
    if (!month || !at(text, pos++, u'-'))
        return std::nullopt;
    const auto day = digits(text, pos, 2);
    if (!day)
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    WrittenTime out;
    if (pos < text.size()) {
        if (!at(text, pos, u'T') && !at(text, pos, u' '))
            return std::nullopt;
        ++pos;
        const auto h = digits(text, pos, 2);
        if (!h || !at(text, pos++, u':'))
            return std::nullopt;
        const auto m = digits(text, pos, 2);
        if (!m)
            return std::nullopt;
        hour = *h;
        minute = *m;
        if (at(text, pos, u':')) {
            ++pos;
            const auto s = digits(text, pos, 2);
            if (!s)
                return std::nullopt;
            second = *s;
            if (at(text, pos, u'.') || at(text, pos, u',')) {
                ++pos;
                const qsizetype start = pos;
                // The fraction's digits are passed over and dropped; `second` keeps only whole
                // seconds, and a point with no digit after it fails.
                while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9')
                    ++pos;
                if (pos == start)
                    return std::nullopt;
            }
        }
        if (at(text, pos, u' ') && pos + 1 < text.size() && (text[pos + 1] == u'+' || text[pos + 1] == u'-'))
            ++pos; // Apple Health writes a blank before the offset
        if (at(text, pos, u'Z')) {
            ++pos;
            out.utc = true;
        } else if (at(text, pos, u'+') || at(text, pos, u'-')) {
            // A colon between hours and minutes is optional, and minutes may be missing. For
            // "-05:30", sign -1 and 5 * 3600 + 30 * 60 give -19800; "+09" gives 32400.
            const int sign = text[pos] == u'-' ? -1 : 1;
            ++pos;
            const auto oh = digits(text, pos, 2);
            if (!oh)
                return std::nullopt;
            if (at(text, pos, u':'))
                ++pos;
            int om = 0;
            if (pos < text.size()) {
                const auto m2 = digits(text, pos, 2);
                if (!m2)
                    return std::nullopt;
                om = *m2;
            }
            if (*oh > 18 || om > 59)
                return std::nullopt;
            out.offsetSeconds = sign * (*oh * 3600 + om * 60);
        }
        // Anything left after the offset, such as a second zone mark, rejects the whole text.
        if (pos != text.size())
            return std::nullopt;
    }
    const auto wall = DateTime::fromParts(*year, *month, *day, hour, minute, second);
    if (!wall)
        return std::nullopt;
    out.wall = *wall;
    return out;
}

std::optional<DateTime> InZone(std::int64_t msSinceEpoch, const QTimeZone& zone)
{
    // An invalid zone falls back to UTC, and the milliseconds below a second are dropped by taking
    // only the hour, minute and second.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, zone.isValid() ? zone : QTimeZone::utc());
    if (!t.isValid())
        return std::nullopt;
    const QDate d = t.date();
    const QTime tm = t.time();
    return DateTime::fromParts(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second());
}

// A written offset is not applied: that wall time is already local to where it was taken. Only a Z
// time is moved into `zone`, and the written time is kept when that fails.
DateTime LocalTime(const WrittenTime& time, const QTimeZone& zone)
{
    if (!time.utc)
        return time.wall;
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                time.wall.value().time_since_epoch())
                                .count();
    return InZone(ms, zone).value_or(time.wall);
}

// Runs of digits become the three parts and every other character separates them, so a fourth run
// fails. For "01.03.24" with DMY, the parts are 1, 3 and 24, each two digits long, and the year 24
// goes through WindowedYear.
std::optional<DateTime> ParseDateInOrder(QStringView text, DateOrder order, int yearDigits, QString& why)
{
    int parts[3] = {0, 0, 0};
    int lengths[3] = {0, 0, 0};
    int count = 0;
    bool inNumber = false;
    for (const QChar c : text.trimmed()) {
        if (c >= u'0' && c <= u'9') {
            if (!inNumber) {
                if (count == 3) {
                    why = QString::fromUtf8("日付「%1」が読めません").arg(text.toString());
                    return std::nullopt;
                }
                inNumber = true;
                ++count;
            }
            // Beyond six digits a part stops growing but its length still counts, so an overlong
            // year fails the digit check below instead of overflowing.
            if (lengths[count - 1] < 6)
                parts[count - 1] = parts[count - 1] * 10 + (c.unicode() - u'0');
            ++lengths[count - 1];
        } else {
            inNumber = false;
        }
    }
    if (count != 3) {
        why = QString::fromUtf8("日付「%1」が読めません").arg(text.toString());
        return std::nullopt;
    }
    // Index picks: YMD puts year, month and day at 0, 1 and 2; DMY puts them at 2, 1 and 0; MDY
    // puts them at 2, 0 and 1.
    const int yi = order == DateOrder::YMD ? 0 : 2;
    const int mi = order == DateOrder::MDY ? 0 : 1;
    const int di = order == DateOrder::YMD ? 2 : order == DateOrder::DMY ? 0 : 1;
    int year = parts[yi];
    // With yearDigits 0, a year of three digits or of five or more is refused; one or two digits
    // pass and are windowed.
    if ((yearDigits == 2 && lengths[yi] > 2) || (yearDigits == 4 && lengths[yi] != 4) ||
        (yearDigits == 0 && lengths[yi] != 4 && lengths[yi] > 2)) {
        why = QString::fromUtf8("日付「%1」の年が%2桁ではありません")
                  .arg(text.toString(), yearDigits == 2 ? QStringLiteral("2") : QStringLiteral("4"));
        return std::nullopt;
    }
    if (lengths[yi] <= 2)
        year = WindowedYear(year);
    const auto d = DateTime::fromParts(year, parts[mi], parts[di]);
    if (!d)
        why = QString::fromUtf8("日付「%1」はありえない日付です").arg(text.toString());
    return d;
}

std::optional<DateTime> WithTimeOfDay(const DateTime& date, QStringView text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    int hour = 0;
    int n = 0;
    // The hour takes one or two digits, so "8:05" and "08:05" both work. The minutes and any
    // seconds need exactly two, and nothing may follow.
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9' && n < 2) {
        hour = hour * 10 + (text[pos++].unicode() - u'0');
        ++n;
    }
    if (n == 0 || !at(text, pos++, u':'))
        return std::nullopt;
    const auto minute = digits(text, pos, 2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    if (at(text, pos, u':')) {
        ++pos;
        const auto s = digits(text, pos, 2);
        if (!s)
            return std::nullopt;
        second = *s;
    }
    if (pos != text.size())
        return std::nullopt;
    return DateTime::fromParts(date.year(), date.month(), date.day(), hour, *minute, second);
}

// One decimal point at most, with a digit on each side, and only digits otherwise. Text longer
// than 20 characters or over 100000 is refused. lround rounds halves away from zero, so "129.5"
// gives 130 and "129.6" also gives 130.
std::optional<int> ParseValue(QStringView text, bool decimalComma)
{
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    QString s = text.toString();
    // Without decimalComma a comma is not a digit and rejects the text, so "1,234" is never read
    // as a thousands group.
    if (decimalComma)
        s.replace(u',', u'.');
    // Only plain decimals: no exponents, signs or words, which no monitor writes.
    bool point = false;
    for (const QChar c : s) {
        if (c == u'.') {
            if (point)
                return std::nullopt;
            point = true;
        } else if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    if (s.startsWith(u'.') || s.endsWith(u'.'))
        return std::nullopt;
    const double v = s.toDouble();
    if (!std::isfinite(v) || v > 100000)
        return std::nullopt;
    return static_cast<int>(std::lround(v));
}

} // namespace sanvelo::exchange
