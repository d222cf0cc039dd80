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
    return dateText(start) + "から" + n(std::max(days, 0)) + "日間";
}

// The last reading of the list drawn from `start` on: the graphs draw every
// reading of that day and later, in list order.
std::string lastShownText(const DateTime& start, const std::vector<Reading>& list)
{
    const auto last = std::find_if(list.rbegin(), list.rend(),
                                   [&](const Reading& r) { return DayDiff(start, r.TakenAt) >= 0; });
    if (last == list.rend())
        return "表示する記録なし";
    const DateTime& t = last->TakenAt;
    return "最新の記録 " + n(t.month()) + "月" + n(t.day()) + "日 " + n(t.hour()) + "時" + n(t.minute()) + "分 最高" +
           n(last->High) + " 最低" + n(last->Low) + " 脈拍" + n(last->Pulse);
}

} // namespace

std::string LongGraphDescription(const std::string& modeCaption, const DateTime& longStart, int longDays,
                                 const std::vector<Reading>& list)
{
    std::string text = modeCaption.empty() ? std::string() : modeCaption + "、";
    return text + periodText(longStart, longDays) + "、" + lastShownText(longStart, list);
}

std::string ShortGraphDescription(const DateTime& shortStart, int shortSpan, bool pulse,
                                  const std::vector<Reading>& list)
{
    return periodText(shortStart, shortSpan) + "、" + (pulse ? "心拍グラフあり" : "心拍グラフなし") + "、" +
           lastShownText(shortStart, list);
}

} // namespace sanvelo
