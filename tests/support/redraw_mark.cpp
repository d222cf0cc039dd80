/*
 * Mark draws a solid diagonal three pixels wide in one fixed colour across the widget's canvas.
 * Marked scans every pixel of the widget's image for that colour.
 */
#include "support/redraw_mark.h"

#include <QImage>

#include "platform/canvas_widget.h"

namespace sanvelo::test {

namespace {
constexpr Colour kMarker = 0x00FF00FF;
} // namespace

void Mark(CanvasWidget* canvas)
{
    canvas->SetForeColor(kMarker);
    canvas->SetDrawStyle(DrawStyle::Solid);
    canvas->SetDrawWidth(3);
    canvas->Line(0, 0, canvas->Width(), canvas->Height());
}

bool Marked(const CanvasWidget* canvas)
{
    const QImage& image = canvas->image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF00FF)
                return true;
    return false;
}

} // namespace sanvelo::test
