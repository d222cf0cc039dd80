#pragma once

// Comparing a drawing with the one it must equal, pixel for pixel.

#include <QImage>

#include <string>

namespace sanvelo::test {

// Empty when the images are the same; else how many pixels differ and the
// first of them, `fast` against `plain`.
std::string ImageDifference(const QImage& fast, const QImage& plain);

} // namespace sanvelo::test
