#pragma once

// The texts the report's pages print, in UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/calendar.h"
#include "report/diary_report.h"

namespace sanvelo {

// "06:30", or "翌00:30" for a reading after midnight counted on the day before.
std::string TimeText(const DateTime& t, bool nextDay);
// A reading in a cell of the table: "06:30 128/84 72". The pulse is left
// blank when it was not measured (0). A reading that does not count is marked
// before its time: "※" beyond the first two of its occasion, "×" left out as
// implausible.
std::string ReadingCellText(const DayReading& r);
// "2026/12/13".
std::string FullDateText(const DateTime& day);
// "2026/12/13 06:30".
std::string DateTimeText(const DateTime& t);
// "12/13（日）", or "2026/12/13（日）" with the year.
std::string DayLabel(const DateTime& day, bool withYear = false);
// "（日）" and so on, Sunday to Saturday.
std::string WeekdayText(const DateTime& day);
// A note's bytes as text: UTF-8 when they are valid UTF-8, else the code page
// 932 (Shift JIS) of the Japanese desktop the diary may come from.
std::string NoteText(std::string_view raw);
// "血圧記録_20261213.pdf".
std::string ReportFileName(const DateTime& day);

// The longest name the settings keep, in bytes of UTF-8.
inline constexpr std::size_t kReportNameBytes = 255;
// The name as the settings keep it: one line, blanks trimmed, control
// characters dropped, cut at a character's boundary to kReportNameBytes.
std::string ReportNameForSettings(std::string_view utf8);

} // namespace sanvelo
