#pragma once

// A canvas that draws nothing and records every operation with the drawing
// state it was made in, so tests assert on what a graph asked for.

#include <string>
#include <vector>

#include "graphs/canvas.h"

namespace sanvelo::test {

struct CanvasOp {
    enum Kind { Cls, PSet, Line, Print } kind;
    float x1 = 0, y1 = 0; // PSet point; line start; print position
    float x2 = 0, y2 = 0; // line end
    Colour colour = 0;
    DrawStyle style = DrawStyle::Solid;
    int width = 1;
    std::string text; // Print
};

class RecordingCanvas final : public Canvas {
public:
    // Fixed metrics: every character is CharWidth wide and CharHeight high.
    static constexpr float CharWidth = 90.0f;
    static constexpr float CharHeight = 180.0f;

    RecordingCanvas(float width = 10695.0f, float height = 3255.0f) : m_width(width), m_height(height) {}
    void Resize(float width, float height)
    {
        m_width = width;
        m_height = height;
    }

    void Cls() override;
    void SetFontSize(float points) override { m_fontSize = points; }
    float TextWidth(const std::string& text) const override { return CharWidth * static_cast<float>(text.size()); }
    float TextHeight(const std::string&) const override { return CharHeight; }
    float Width() const override { return m_width; }
    float Height() const override { return m_height; }
    void SetForeColor(Colour c) override { m_colour = c; }
    void SetDrawStyle(DrawStyle s) override { m_style = s; }
    void SetDrawWidth(int pixels) override { m_drawWidth = pixels; }
    void SetCurrentX(float x) override { m_x = x; }
    void SetCurrentY(float y) override { m_y = y; }
    float CurrentX() const override { return m_x; }
    float CurrentY() const override { return m_y; }
    Colour ButtonFaceColor() const override { return ButtonFace; }
    void PSet(float x, float y) override;
    void LineTo(float x2, float y2) override;
    void Line(float x1, float y1, float x2, float y2) override;
    void Print(const std::string& text) override;
    // None unless asked for (ReportColumns).
    int PixelColumn(float x) const override;
    bool PixelInside(float x, float y) const override;

    // From now on the canvas answers as the window's does: columns and rows
    // of `twipsPerPixel` twips (rounded to the nearest), inside its size,
    // while the pen is solid and one pixel wide.
    void ReportColumns(float twipsPerPixel) { m_columnTwips = twipsPerPixel; }

    static constexpr Colour ButtonFace = 0x00C0C0C0;

    std::vector<CanvasOp> ops;
    float fontSize() const { return m_fontSize; }
    DrawStyle drawStyle() const { return m_style; }

    // Helpers for assertions.
    std::vector<CanvasOp> Lines() const { return OfKind(CanvasOp::Line); }
    std::vector<CanvasOp> Points() const { return OfKind(CanvasOp::PSet); }
    std::vector<CanvasOp> Texts() const { return OfKind(CanvasOp::Print); }
    std::vector<CanvasOp> OfKind(CanvasOp::Kind kind) const;
    std::vector<CanvasOp> OfColour(Colour c) const;

private:
    void record(CanvasOp op);

    float m_width, m_height;
    float m_fontSize = 0;
    Colour m_colour = 0;
    DrawStyle m_style = DrawStyle::Solid;
    int m_drawWidth = 1;
    float m_x = 0, m_y = 0;
    float m_columnTwips = 0; // 0: no columns
};

} // namespace sanvelo::test
