/*
 * Builds the spoken descriptions of the long and short graphs from a start day, a day count and
 * the reading list. Both descriptions join the same period text, last-shown-reading text and
 * high/low range text. Each of these counts a reading only when its DayDiff from the start day is
 * 0 or more.
 */
#include "graphs/graph_description.h"

#include <algorithm>

namespace sanvelo {

namespace {

std::string n(long long v) { return std::to_string(v); }

std::string dateText(const DateTime& t)
{
    return n(t.year()) + "年" + n(t.month()) + "月" + n(t.day()) + "日";
}

std::string periodText(const DateTime& start, int days)
{
    // A negative day count is spoken as 0 days.
    return dateText(start) + "から" + n(std::max(days, 0)) + "日間";
}

bool drawnFrom(const DateTime& start, const Reading& r) { return DayDiff(start, r.TakenAt) >= 0; }

// The last reading of the list drawn from `start` on: the graphs draw every
// reading of that day and later, in list order.
std::string lastShownText(const DateTime& start, const std::vector<Reading>& list)
{
    // The search runs from the end, so the result is the last drawn reading in list order, which
    // need not be the latest in time.
    const auto last = std::find_if(list.rbegin(), list.rend(), [&](const Reading& r) { return drawnFrom(start, r); });
    if (last == list.rend())
        return "表示する記録なし";
    return "最新の記録 " + ReadingInWords(*last);
}

// "、最高 128から145、最低 80から93" over the readings drawn; nothing when
// none is.
std::string rangeText(const DateTime& start, const std::vector<Reading>& list)
{
    bool any = false;
    int highMin = 0, highMax = 0, lowMin = 0, lowMax = 0;
    for (const Reading& r : list) {
        if (!drawnFrom(start, r))
            continue;
        // The first drawn reading seeds all four bounds, so the zero initial values never take
        // part in the minimum or maximum.
        if (!any) {
            highMin = highMax = r.High;
            lowMin = lowMax = r.Low;
            any = true;
        }
        highMin = std::min<int>(highMin, r.High);
        highMax = std::max<int>(highMax, r.High);
        lowMin = std::min<int>(lowMin, r.Low);
        lowMax = std::max<int>(lowMax, r.Low);
    }
    if (!any)
        return {};
    // Equal ends give one number: highs of 128 and 128 read "128", while highs from 128 to 145
    // read "128から145".
    auto span = [](int a, int b) { return a == b ? n(a) : n(a) + "から" + n(b); };
    return "、最高 " + span(highMin, highMax) + "、最低 " + span(lowMin, lowMax);
}

} // namespace

std::string ReadingInWords(const Reading& r)
{
    const DateTime& t = r.TakenAt;
    return n(t.month()) + "月" + n(t.day()) + "日 " + n(t.hour()) + "時" + n(t.minute()) + "分 最高" + n(r.High) +
           " 最低" + n(r.Low) + " 脈拍" + n(r.Pulse);
}

std::string LongGraphDescription(const std::string& modeCaption, const DateTime& longStart, int longDays,
                                 const std::vector<Reading>& list)
{
    // An empty caption adds no leading separator.
    std::string text = modeCaption.empty() ? std::string() : modeCaption + "、";
    return text + periodText(longStart, longDays) + "、" + lastShownText(longStart, list) + rangeText(longStart, list);
}

std::string ShortGraphDescription(const DateTime& shortStart, int shortSpan, bool pulse,
                                  const std::vector<Reading>& list)
{
    return periodText(shortStart, shortSpan) + "、" + (pulse ? "心拍グラフあり" : "心拍グラフなし") + "、" +
           lastShownText(shortStart, list) + rangeText(shortStart, list);
}

} // namespace sanvelo
