#include "report/report_texts.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <chrono>
#include <cstdio>

namespace sanvelo {

namespace {

std::string twoDigits(int v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", v);
    return text;
}

} // namespace

std::string TimeText(const DateTime& t, bool nextDay)
{
    return (nextDay ? "翌" : "") + FormatDateTime(t, DatePattern::HhMm);
}

std::string ReadingCellText(const DayReading& r)
{
    std::string mark;
    if (r.Use == ReadingUse::Extra)
        mark = "※";
    else if (r.Use == ReadingUse::Excluded)
        mark = "×";
    std::string text = mark + TimeText(r.Value.TakenAt, r.NextDay) + " " + std::to_string(r.Value.High) + "/" +
                       std::to_string(r.Value.Low);
    if (r.Value.Pulse != 0)
        text += " " + std::to_string(r.Value.Pulse);
    return text;
}

std::string FullDateText(const DateTime& day)
{
    return std::to_string(day.year()) + "/" + twoDigits(day.month()) + "/" + twoDigits(day.day());
}

std::string DateTimeText(const DateTime& t)
{
    return FullDateText(t) + " " + FormatDateTime(t, DatePattern::HhMm);
}

std::string WeekdayText(const DateTime& day)
{
    static const char* const names[] = {"（日）", "（月）", "（火）", "（水）", "（木）", "（金）", "（土）"};
    const std::chrono::weekday weekday{std::chrono::floor<std::chrono::days>(day.value())};
    return names[weekday.c_encoding()];
}

std::string DayLabel(const DateTime& day, bool withYear)
{
    return (withYear ? std::to_string(day.year()) + "/" : std::string()) + twoDigits(day.month()) + "/" +
           twoDigits(day.day()) + WeekdayText(day);
}

std::string NoteText(std::string_view raw)
{
    const QByteArray bytes(raw.data(), static_cast<qsizetype>(raw.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        // The diary of a Japanese Windows desktop is in code page 932; its
        // notes were never converted when the file came over.
        QStringDecoder cp932("windows-31j");
        if (cp932.isValid())
            text = cp932(bytes);
    }
    // Bytes that are neither come out as control characters (U+001A from the
    // code page); the page shows the replacement mark for them instead.
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return text.trimmed().toStdString();
}

std::string ReportFileName(const DateTime& day)
{
    return "血圧記録_" + std::to_string(day.year()) + twoDigits(day.month()) + twoDigits(day.day()) + ".pdf";
}

std::string ReportNameForSettings(std::string_view utf8)
{
    QString name = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // A line break would end the settings line; a tab or other control
    // character has no place in a name.
    QString clean;
    for (const QChar c : name)
        clean += c.category() == QChar::Other_Control ? QChar(u' ') : c;
    clean = clean.simplified();
    // Cut between whole characters (a surrogate pair stays whole).
    QByteArray bytes = clean.toUtf8();
    while (static_cast<std::size_t>(bytes.size()) > kReportNameBytes) {
        clean.chop(clean.size() >= 2 && clean.back().isLowSurrogate() ? 2 : 1);
        bytes = clean.toUtf8();
    }
    return bytes.toStdString();
}

} // namespace sanvelo
