#pragma once

// Shared pieces of the fuzz targets: a property check that stops the run with
// a message (libFuzzer then keeps the input as a crash file), and a scratch
// file in memory for the functions that only take a path.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

namespace sanvelo::fuzz {

[[noreturn]] inline void propertyFailed(const char* what, const char* file, int line, const std::string& detail)
{
    std::fprintf(stderr, "\n*** property failed at %s:%d: %s\n%s\n", file, line, what, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

// Printable form of bytes for a failure message.
inline std::string Shown(std::string_view bytes)
{
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out + "\"";
}

#define FUZZ_CHECK(cond, detail)                                                                                   \
    do {                                                                                                           \
        if (!(cond))                                                                                               \
            ::sanvelo::fuzz::propertyFailed(#cond, __FILE__, __LINE__, (detail));                                  \
    } while (0)

// A folder of this process in /dev/shm (a memory file system, so a run costs
// no disk), removed when the process ends normally. Falls back to the
// temporary folder where /dev/shm is missing.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        m_path = base + QStringLiteral("/sanvelo-fuzz-%1").arg(::getpid());
        QDir().mkpath(m_path);
    }
    ~ScratchFolder() { QDir(m_path).removeRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder with a trailing "/".
    QString AppDir() const { return m_path + QLatin1Char('/'); }
    QString Path(const char* name) const { return AppDir() + QLatin1String(name); }

    static void Write(const QString& path, std::string_view bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
            std::fprintf(stderr, "cannot write the scratch file\n");
            std::abort();
        }
    }
    static std::string Read(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll().toStdString();
    }

private:
    QString m_path;
};

// One per process, made on first use.
inline ScratchFolder& Scratch()
{
    static ScratchFolder folder;
    return folder;
}

} // namespace sanvelo::fuzz
