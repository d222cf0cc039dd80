#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>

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

} // namespace sanvelo
