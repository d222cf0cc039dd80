#pragma once

// Whole-diary changes that are not one new reading: a copy put back in its
// place, and the lines of the last import taken out again. Both go through
// the same lock and the same careful replacement as every save, and check
// that the diary is still the file they read right before they replace it.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "readings/insert_reading.h"

namespace sanvelo {

// Gets the diary's bytes as they are now (empty when there is no diary) and
// gives its new bytes, or nothing to leave it as it is.
using DiaryChange = std::function<std::optional<QByteArray>(const QByteArray& now)>;

// Runs `change` on the diary under the folder's lock and puts the result in
// place. A UTF-16 diary is left alone (the change never sees it); so is one
// that cannot be read.
SaveResult ChangeDiary(const QString& dataPath, const DiaryChange& change,
                            std::chrono::milliseconds lockWait = std::chrono::milliseconds(3000));

// The diary replaced by `bytes` (a copy being put back).
SaveResult ReplaceDiary(const QString& dataPath, const QByteArray& bytes,
                        std::chrono::milliseconds lockWait = std::chrono::milliseconds(3000));

// Each of `lines` (without line ends) taken out of the diary once, where a
// whole line of the diary is exactly it, with its line end; every other line
// stays byte for byte. `removed` and `missing` count them.
struct LinesRemoved {
    SaveResult result = SaveResult::CannotWrite;
    int removed = 0;
    int missing = 0; // lines no longer in the diary (edited or removed since)
};
LinesRemoved RemoveDiaryLines(const QString& dataPath, const std::vector<QByteArray>& lines,
                              std::chrono::milliseconds lockWait = std::chrono::milliseconds(3000));

// The same on bytes.
QByteArray WithoutLines(const QByteArray& diary, const std::vector<QByteArray>& lines, int* removed = nullptr);

} // namespace sanvelo
