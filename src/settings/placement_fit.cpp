#include "settings/placement_fit.h"

#include "common/numbers.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace sanvelo {

namespace {

double overlap(const TwipsRect& a, const TwipsRect& b)
{
    const double w = std::min(a.right(), b.right()) - std::max(a.left, b.left);
    const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0.0;
}

// The start of a span of `size` centred in a span of `room` beginning at
// `from`, the way the window is centred at start-up: the difference rounded to
// the nearest whole twip (halves to even), then halved towards zero.
double centred(double from, double room, double size)
{
    const std::optional<std::int32_t> difference = ToInt32(room - size);
    return difference ? from + *difference / 2 : from;
}

// [start, start + size) moved into [from, from + room) as far as it fits.
double within(double start, double size, double from, double room)
{
    return std::max(from, std::min(start, from + room - size));
}

} // namespace

FittedPlacement FitPlacement(const TwipsRect& asked, double leastWidth, double leastHeight,
                             const std::vector<ScreenArea>& screens)
{
    FittedPlacement fit{asked, leastWidth, leastHeight};
    TwipsRect& r = fit.frame;
    r.width = std::max(r.width, leastWidth);
    r.height = std::max(r.height, leastHeight);
    if (screens.empty())
        return fit;

    // The screen the window lies on most; none: the window was placed on a
    // screen that is gone, or beyond the screens by hand.
    const ScreenArea* home = nullptr;
    double most = 0;
    for (const ScreenArea& s : screens) {
        const double o = overlap(r, s.whole);
        if (o > most) {
            most = o;
            home = &s;
        }
    }
    const bool lost = home == nullptr;
    if (lost)
        home = &screens.front();

    // A work area without size (a platform that does not tell) is the whole
    // screen.
    const TwipsRect& usable =
        home->available.width > 0 && home->available.height > 0 ? home->available : home->whole;
    fit.leastWidth = std::min(leastWidth, usable.width);
    fit.leastHeight = std::min(leastHeight, usable.height);
    const bool tooWide = r.width > usable.width;
    const bool tooHigh = r.height > usable.height;
    if (tooWide)
        r.width = usable.width;
    if (tooHigh)
        r.height = usable.height;

    if (lost) {
        // Centred on the primary screen as a window without a stored placement
        // is, then kept off the panels of its work area.
        r.left = within(centred(home->whole.left, home->whole.width, r.width), r.width, usable.left, usable.width);
        r.top = within(centred(home->whole.top, home->whole.height, r.height), r.height, usable.top, usable.height);
        return fit;
    }
    if (tooWide)
        r.left = usable.left;
    if (tooHigh)
        r.top = usable.top;
    return fit;
}

} // namespace sanvelo
