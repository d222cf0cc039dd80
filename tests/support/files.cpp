/*
 * Byte-level file helpers for tests, built on QFile. Reading reports failure as an empty optional,
 * and writing reports it as gtest assertion failures.
 */
#include "support/files.h"

#include <QFile>
#include <gtest/gtest.h>

namespace sanvelo::test {

std::optional<std::string> ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    // A read error after a successful open still counts as unreadable, not as a shorter file.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes.toStdString();
}

void WriteBytes(const QString& path, std::string_view bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()))
        << path.toStdString();
}

} // namespace sanvelo::test
