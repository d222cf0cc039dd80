// RestorePlacement over any stored Main value, on a fake window and a fake
// screen of any sensible size.
//
// Properties: no crash and no undefined behaviour; the window's edges and
// size stay finite numbers; a placement stored by SavePlacement and restored
// comes back the same when it is of whole twips with its left edge on the
// screen.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/screen.h"
#include "settings/mod_init.h"
#include "settings/placement_window.h"

using namespace sanvelo;
using sanvelo::fuzz::Scratch;
using sanvelo::fuzz::ScratchFolder;
using sanvelo::fuzz::Shown;

namespace {

class FakeScreen final : public Screen {
public:
    FakeScreen(double w, double h) : m_w(w), m_h(h) {}
    double TwipsPerPixelX() const override { return 15; }
    double TwipsPerPixelY() const override { return 15; }
    double WidthTwips() const override { return m_w; }
    double HeightTwips() const override { return m_h; }

private:
    double m_w, m_h;
};

class FakeWindow final : public PlacementWindow {
public:
    WindowState State() const override { return state; }
    void ShowNormal() override { state = WindowState::Normal; }
    double Left() const override { return left; }
    double Top() const override { return top; }
    double Width() const override { return width; }
    double Height() const override { return height; }
    void Move(double l, double t, double w, double h) override
    {
        left = l;
        top = t;
        width = w;
        height = h;
    }
    bool Finite() const
    {
        return std::isfinite(left) && std::isfinite(top) && std::isfinite(width) && std::isfinite(height);
    }
    std::string Shown() const
    {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%g,%g,%g,%g", left, top, width, height);
        return buf;
    }

    WindowState state = WindowState::Normal;
    double left = 1275, top = 2430, width = 10815, height = 7590;
};

// A stored value of the settings file: it cannot hold a line break.
std::string StoredValue(FuzzedDataProvider& in)
{
    std::string s = in.ConsumeRandomLengthString(200);
    for (char& c : s)
        if (c == '\r' || c == '\n')
            c = ',';
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const FakeScreen screen(in.ConsumeFloatingPointInRange(0.0, 1e6), in.ConsumeFloatingPointInRange(0.0, 1e6));
    FakeWindow window;
    window.left = in.ConsumeFloatingPointInRange(-1e6, 1e6);
    window.top = in.ConsumeFloatingPointInRange(-1e6, 1e6);
    window.width = in.ConsumeFloatingPointInRange(0.0, 1e6);
    window.height = in.ConsumeFloatingPointInRange(0.0, 1e6);
    const std::string stored = StoredValue(in);

    const QString path = Scratch().Path("Sanvelo.ini");
    ScratchFolder::Write(path, "[Windows]\r\nMain=" + stored + "\r\n");
    const modInit init(path, screen);
    init.RestorePlacement(window, "Main");
    auto where = [&] { return "Main=" + Shown(stored) + " gives " + window.Shown(); };
    FUZZ_CHECK(window.Finite(), where());

    // Stored and restored: a placement of whole twips on the screen comes
    // back the same. (Only seven digits are stored, so other numbers may move
    // in their last digit.)
    auto whole = [](double v) { return std::nearbyint(v) == v && std::fabs(v) < 1e7; };
    const bool plain = whole(window.left) && whole(window.top) && whole(window.width) && whole(window.height) &&
                       window.left <= screen.WidthTwips();
    init.SavePlacement(window, "Main");
    const std::string saved = modInit::ReadIni("Windows", "Main", path);
    FakeWindow again;
    init.RestorePlacement(again, "Main");
    FUZZ_CHECK(again.Finite(), where() + " saved " + saved);
    if (plain)
        FUZZ_CHECK(again.left == window.left && again.top == window.top && again.width == window.width &&
                       again.height == window.height,
                   where() + " saved " + saved + " restored " + again.Shown());
    return 0;
}
