#pragma once

// Records of a delimited text file, read from a TextSource one at a time.
// Quotes as RFC 4180 has them (a field in double quotes may hold the
// separator, line breaks and doubled quotes); CR LF, CR and LF each end a
// record. In the backslash style a backslash takes the next character as it
// is (`\,` is a comma inside a field), and `\n` is a line break.

#include <QString>
#include <QStringList>

#include <cstdint>

#include "exchange/text_source.h"

namespace sanvelo::exchange {

enum class CsvQuoting { Rfc4180, Backslash };

struct CsvRecord {
    QStringList cells;
    std::int64_t line = 0; // the line the record starts on, from 1
    QString text;          // the record's first line as it stands (for a section mark)
};

class CsvRecords {
public:
    CsvRecords(TextSource& source, QChar separator, CsvQuoting quoting = CsvQuoting::Rfc4180)
        : m_source(source), m_separator(separator), m_quoting(quoting)
    {
    }

    // The next record; false at the end of the text.
    bool Next(CsvRecord& record);

    void SetSeparator(QChar separator) { m_separator = separator; }
    void SetQuoting(CsvQuoting quoting) { m_quoting = quoting; }

    // A single field may not grow past this; the rest of it is dropped (a
    // file of one endless quoted field would otherwise take all memory).
    static constexpr qsizetype kMaxField = 64 * 1024;

private:
    bool fetch();
    // True when a character waits, the next piece fetched when this one is
    // used up.
    bool more();
    // Takes the next character when it is `c`: the second quote of "" and the
    // LF of a CR LF may lie in the next piece.
    bool takeIf(QChar c);

    TextSource& m_source;
    QChar m_separator;
    CsvQuoting m_quoting;
    QString m_chunk;
    qsizetype m_pos = 0;
    bool m_end = false;
    std::int64_t m_line = 1;
};

// The separator a header line uses: the most frequent of , ; and TAB outside
// quotes (a comma when there is none).
QChar GuessSeparator(const QString& line);

} // namespace sanvelo::exchange
