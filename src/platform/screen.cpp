/*
 * Measures the primary screen through QGuiApplication in twips, at 1440 to the inch. With no
 * primary screen, it falls back to 15 twips per pixel and a zero size.
 */
#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QRect>

namespace sanvelo {

namespace {
constexpr double kTwipsPerInch = 1440.0;

const QScreen* primary() { return QGuiApplication::primaryScreen(); }
} // namespace

double QtScreen::TwipsPerPixelX() const
{
    const QScreen* s = primary();
    return s ? kTwipsPerInch / s->logicalDotsPerInchX() : 15.0;
}

double QtScreen::TwipsPerPixelY() const
{
    const QScreen* s = primary();
    return s ? kTwipsPerInch / s->logicalDotsPerInchY() : 15.0;
}

double QtScreen::WidthTwips() const
{
    const QScreen* s = primary();
    return s ? s->geometry().width() * TwipsPerPixelX() : 0.0;
}

double QtScreen::HeightTwips() const
{
    const QScreen* s = primary();
    return s ? s->geometry().height() * TwipsPerPixelY() : 0.0;
}

std::vector<ScreenArea> QtScreen::Areas() const
{
    // The window's placement is measured with the primary screen's twips per
    // pixel, so every screen is too: the numbers then compare as pixels do.
    const double tx = TwipsPerPixelX();
    const double ty = TwipsPerPixelY();
    auto twips = [&](const QRect& r) {
        return TwipsRect{r.x() * tx, r.y() * ty, r.width() * tx, r.height() * ty};
    };
    std::vector<ScreenArea> areas;
    const QScreen* first = primary();
    if (first)
        areas.push_back({twips(first->geometry()), twips(first->availableGeometry())});
    // The primary screen is added first and skipped here, so it appears exactly once.
    for (const QScreen* s : QGuiApplication::screens())
        if (s != first)
            areas.push_back({twips(s->geometry()), twips(s->availableGeometry())});
    return areas;
}

} // namespace sanvelo
