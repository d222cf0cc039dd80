#pragma once

// What every benchmark shares: the diaries at each size, written once into a
// temporary folder, a 96 dpi screen and a clock whose today is the diaries'
// last day.

#include <QString>
#include <string>

#include "platform/screen.h"
#include "support/fixed_clock.h"

namespace sanvelo::bench {

// The sizes every benchmark runs at.
inline constexpr int kSizes[] = {1000, 10000, 32767, 100000};
// A diary of a device that measures all day: a million readings over the
// ten years of a real diary (about 270 a day). The benchmarks of the drawing,
// the redraws and the file operations run at it too.
inline constexpr int kDenseSize = 1000000;
inline constexpr int kDenseDays = 3653;
// Every size, for the summary.
inline constexpr int kAllSizes[] = {1000, 10000, 32767, 100000, kDenseSize};

// The canvases of a full-HD window: the long-term graph across it, the
// short-term graph beside the entry panel.
inline constexpr int kLongWidth = 1920;
inline constexpr int kLongHeight = 540;
inline constexpr int kShortWidth = 1560;
inline constexpr int kShortHeight = 540;

// One pixel is 15 twips, as on a 96 dpi screen.
class Screen96 final : public Screen {
public:
    double TwipsPerPixelX() const override { return 15.0; }
    double TwipsPerPixelY() const override { return 15.0; }
    double WidthTwips() const override { return 1920 * 15.0; }
    double HeightTwips() const override { return 1080 * 15.0; }
};

struct Diary {
    QString path;      // the data file
    std::string bytes; // what it holds
};

// The diary of n readings, generated and written on first use. Its last
// reading lies on Today(). kDenseSize is the dense diary. Every size ends on the same day; the two-digit
// years stop at 2068 and 100,000 readings at three a day need 91 years,
// so that day lies in 2064.
const Diary& DiaryOf(int n);
DateTime Today();

// A folder on a file system in memory (/dev/shm) and one on the disk, for
// the saves with and without a real flush to the disk.
QString MemoryFolder();
QString DiskFolder();

// Writes bytes to path, replacing it; false on any failure.
bool WriteFile(const QString& path, const std::string& bytes);

} // namespace sanvelo::bench
