#include "diary_generator.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string_view>
#include <vector>

namespace sanvelo::bench {

namespace {

// Notes as a diary holds them: mostly none, some plain, some typed on a
// Japanese desktop (Shift JIS bytes, never decoded by the program).
constexpr std::string_view kNotes[] = {
    "coffee",
    "after a walk",
    "\x93\xaa\x92\xc9",         // 頭痛
    "\x95\x9e\x96\xf2",         // 服薬
    "\x90\x51\x95\x73\x91\xab", // 寝不足
    "\x92\xca\x89\x40",         // 通院
};

// Readings per day, 2 to 4, 3 on average.
int readingsOnDay(std::mt19937& rng)
{
    const unsigned r = rng() % 100;
    return r < 30 ? 2 : r < 75 ? 3 : 4;
}

// Minutes of the day of a day's readings, in order.
std::vector<int> timesOfDay(int count, std::mt19937& rng)
{
    auto between = [&](int from, int to) { return from + static_cast<int>(rng() % static_cast<unsigned>(to - from)); };
    std::vector<int> t;
    const int morning = between(5 * 60 + 30, 8 * 60 + 30);
    const int evening = between(19 * 60, 23 * 60 + 30);
    switch (count) {
    case 2:
        t = {morning, evening};
        break;
    case 3:
        t = {morning, between(11 * 60 + 30, 14 * 60), evening};
        break;
    default: // taken twice, a few minutes apart, morning and evening
        t = {morning, morning + between(2, 6), evening, std::min(evening + between(2, 6), 23 * 60 + 59)};
        break;
    }
    return t;
}

void putValue(std::string& out, int v)
{
    char text[8];
    int n = 0;
    const bool negative = v < 0;
    unsigned u = static_cast<unsigned>(negative ? -v : v);
    do {
        text[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative)
        text[n++] = '-';
    out.append(static_cast<std::size_t>(std::max(0, 4 - n)), ' ');
    while (n > 0)
        out.push_back(text[--n]);
}

void putTwo(std::string& out, int v)
{
    out.push_back(static_cast<char>('0' + v / 10 % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

// One reading of the day `ymd` at `minute`, its values around `base`.
void putReading(std::string& out, const std::chrono::year_month_day& ymd, int minute, double base,
                std::normal_distribution<double>& noise, std::mt19937& rng)
{
    const bool morning = minute < 9 * 60;
    const int high =
        std::clamp(static_cast<int>(std::lround(base + (morning ? 7.0 : 0.0) + 9.0 * noise(rng))), 90, 215);
    const int low = std::clamp(static_cast<int>(std::lround(0.55 * high + 12.0 + 5.0 * noise(rng))), 45, 135);
    int pulse = std::clamp(static_cast<int>(std::lround((morning ? 64.0 : 71.0) + 6.0 * noise(rng))), 42, 125);
    if (rng() % 2500 == 0)
        pulse = 0; // left empty when typed

    putTwo(out, static_cast<int>(ymd.year()) % 100);
    out.push_back('/');
    putTwo(out, static_cast<int>(static_cast<unsigned>(ymd.month())));
    out.push_back('/');
    putTwo(out, static_cast<int>(static_cast<unsigned>(ymd.day())));
    out.push_back(' ');
    putTwo(out, minute / 60);
    out.push_back(':');
    putTwo(out, minute % 60);
    for (int v : {high, low, pulse}) {
        out.push_back('\t');
        putValue(out, v);
    }
    out.push_back('\t');
    if (rng() % 100 == 0)
        out.append(kNotes[rng() % std::size(kNotes)]);
    out.append("\r\n");
}

// Slow swings over the years and the seasons (higher in winter).
double baseOf(std::size_t day)
{
    const double years = static_cast<double>(day) / 365.25;
    return 126.0 + 9.0 * std::sin(years * 0.7) + 5.0 * std::cos(years * 2.0 * 3.14159265);
}

// Days back from lastDay and the readings of each, oldest first, the oldest
// day cut so the total is exact.
std::vector<int> dayCounts(int readings, std::mt19937& rng)
{
    std::vector<int> counts;
    int total = 0;
    while (total < readings) {
        const int k = readingsOnDay(rng);
        counts.push_back(k);
        total += k;
    }
    if (!counts.empty())
        counts.back() -= total - readings;
    std::reverse(counts.begin(), counts.end());
    return counts;
}

} // namespace

DateTime FirstDiaryDay(int readings, const DateTime& lastDay, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    const auto counts = dayCounts(std::max(readings, 0), rng);
    return AddDays(lastDay.dayStart(), -static_cast<double>(counts.empty() ? 0 : counts.size() - 1));
}

std::string GenerateDiary(int readings, const DateTime& lastDay, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    const auto counts = dayCounts(std::max(readings, 0), rng);
    std::string out;
    out.reserve(static_cast<std::size_t>(std::max(readings, 0)) * 34);

    const auto firstDay = std::chrono::floor<std::chrono::days>(lastDay.value()) -
                          std::chrono::days(static_cast<long>(counts.size()) - 1);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (std::size_t d = 0; d < counts.size(); ++d) {
        const auto day = firstDay + std::chrono::days(static_cast<long>(d));
        const std::chrono::year_month_day ymd{day};
        const double base = baseOf(d);
        std::vector<int> times = timesOfDay(std::max(counts[d], 2), rng);
        // A cut first day keeps its latest readings.
        times.erase(times.begin(), times.end() - counts[d]);
        for (int minute : times)
            putReading(out, ymd, minute, base, noise, rng);
    }
    return out;
}

std::string GenerateDenseDiary(int readings, int days, const DateTime& lastDay, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::string out;
    readings = std::max(readings, 0);
    days = std::max(days, 1);
    out.reserve(static_cast<std::size_t>(readings) * 34);
    const auto firstDay = std::chrono::floor<std::chrono::days>(lastDay.value()) - std::chrono::days(days - 1);
    std::vector<int> minutes;
    for (int d = 0; d < days; ++d) {
        // The readings up to the end of day d, spread evenly; a day's count
        // is what that adds.
        const long long upTo = static_cast<long long>(readings) * (d + 1) / days;
        const long long before = static_cast<long long>(readings) * d / days;
        minutes.clear();
        for (long long i = before; i < upTo; ++i)
            minutes.push_back(static_cast<int>(rng() % (24 * 60)));
        std::sort(minutes.begin(), minutes.end());
        const std::chrono::year_month_day ymd{firstDay + std::chrono::days(d)};
        const double base = baseOf(static_cast<std::size_t>(d));
        for (int minute : minutes)
            putReading(out, ymd, minute, base, noise, rng);
    }
    return out;
}

} // namespace sanvelo::bench
