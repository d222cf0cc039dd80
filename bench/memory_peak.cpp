// Peak memory of the program's work on one diary: start-up and a redraw
// (both lists loaded, as the window does), start-up and a redraw after
// another program changed the diary, or a save of one reading. Prints the
// peak resident size in kilobytes; scripts/memory_peak compares it with an
// empty diary's and the file's size.
//
//   memory_peak load|change|save DIARY

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>

#include "readings/diary_snapshot.h"
#include "readings/insert_reading.h"

int main(int argc, char** argv)
{
    const bool load = argc == 3 && std::strcmp(argv[1], "load") == 0;
    const bool change = argc == 3 && std::strcmp(argv[1], "change") == 0;
    if (argc != 3 || (!load && !change && std::strcmp(argv[1], "save") != 0)) {
        std::fprintf(stderr, "usage: memory_peak load|change|save DIARY\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    bool ok = true;
    if (load || change) {
        sanvelo::DiaryLoader loader(path);
        ok = loader.LoadLong() && loader.LoadShort();
        if (change) {
            // Another program appends a reading; the window draws the diary again.
            QFile file(path);
            ok = ok && file.open(QIODevice::Append) && file.write("68/12/31 23:59\t 128\t  84\t  72\t\r\n") > 0;
            file.close();
        }
        // A resize reloads both: the memo's comparison is part of the peak.
        ok = ok && loader.LoadLong() && loader.LoadShort();
    } else {
        ok = static_cast<bool>(sanvelo::InsertReading(path, "68/12/31 23:59\t 128\t  84\t  72\t"));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return ok ? 0 : 1;
}
