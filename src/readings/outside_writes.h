#pragma once

// Diaries a save replaced, watched for a while. A program that opened the
// diary before the save renamed its new file into place (a script appending
// with ">>" through a handle it keeps open, a logger) goes on writing into
// the old file, which no name reaches any more; what it appends there is
// taken into the diary by the next save.

#include <QByteArray>

#include <chrono>
#include <sys/types.h>
#include <vector>

namespace sanvelo {

class ReplacedDiaries {
public:
    // How long a replaced file is watched.
    static constexpr std::chrono::milliseconds kWatch{2000};

    ReplacedDiaries() = default;
    ~ReplacedDiaries();
    ReplacedDiaries(const ReplacedDiaries&) = delete;
    ReplacedDiaries& operator=(const ReplacedDiaries&) = delete;

    // Watches the file open as fd (taken over, closed when the watch ends),
    // whose first `known` bytes the diary has already.
    void Add(int fd, off_t known);

    // The bytes appended to the watched files beyond what the diary has, in
    // whole lines (a line still being written waits, unless its file's watch
    // is over); an empty array when there are none. Taken into the diary
    // only by Merged(), after the save that holds them is in place.
    QByteArray Appended();
    void Merged();

    // Drops the watches that are over and have nothing left to give; true
    // while a watch goes on.
    bool Watching();

private:
    struct Entry {
        int fd;
        off_t known;
        off_t offered; // up to where Appended() last gave its bytes
        std::chrono::steady_clock::time_point until;
    };
    std::vector<Entry> m_entries;
};

} // namespace sanvelo
