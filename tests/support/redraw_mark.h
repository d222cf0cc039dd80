#pragma once

// Telling whether a graph was redrawn: a mark drawn onto its canvas that only
// a redraw, which starts by clearing the canvas, takes away.

namespace sanvelo {

class CanvasWidget;

namespace test {

// A thick magenta diagonal across the canvas.
void Mark(CanvasWidget* canvas);
// The diagonal is still there: no redraw since Mark.
bool Marked(const CanvasWidget* canvas);

} // namespace test
} // namespace sanvelo
