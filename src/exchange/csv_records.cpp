/*
 * Cuts the text a TextSource hands out in pieces into records of cells, one character at a time,
 * so a quoted field, a CR LF pair or an escape may straddle two pieces. fetch replaces the piece
 * and resets the position, and more and takeIf look ahead across that boundary. Next keeps the
 * line count between calls and uses whatever separator SetSeparator last gave, as ReadCsv changes
 * it after the header.
 */
#include "exchange/csv_records.h"

namespace sanvelo::exchange {

bool CsvRecords::fetch()
{
    // Once the source is spent, m_end keeps it from being asked again.
    if (m_end)
        return false;
    m_pos = 0;
    m_chunk.clear();
    if (!m_source.Next(m_chunk)) {
        m_end = true;
        m_chunk.clear();
        return false;
    }
    return true;
}

bool CsvRecords::more()
{
    if (m_pos >= m_chunk.size())
        fetch();
    return m_pos < m_chunk.size();
}

bool CsvRecords::takeIf(QChar c)
{
    if (!more() || m_chunk.at(m_pos) != c)
        return false;
    ++m_pos;
    return true;
}

bool CsvRecords::Next(CsvRecord& record)
{
    record.cells.clear();
    record.text.clear();
    // The line the record starts on, even when quoted breaks carry it over several lines.
    record.line = m_line;
    if (m_pos >= m_chunk.size() && !fetch())
        return false;

    QString field;
    bool quoted = false;      // inside double quotes
    bool firstLine = true;    // still on the record's first line (for `text`)
    bool anything = false;
    auto add = [&](QChar c) {
        if (field.size() < kMaxField)
            field.append(c);
    };
    for (;;) {
        if (m_pos >= m_chunk.size() && !fetch())
            break;
        const QChar c = m_chunk.at(m_pos++);
        anything = true;
        // The first line is kept as written, quotes and escapes included, without its line end.
        if (firstLine && c != u'\r' && c != u'\n' && record.text.size() < kMaxField)
            record.text.append(c);
        if (m_quoting == CsvQuoting::Rfc4180 && quoted) {
            if (c == u'"') {
                // A doubled quote gives one quote, and a lone quote closes the field, so `"a""b"`
                // reads a"b.
                if (takeIf(u'"')) {
                    add(c);
                    if (firstLine)
                        record.text.append(c);
                } else {
                    quoted = false;
                }
                continue;
            }
            if (c == u'\n' || c == u'\r') {
                if (c == u'\r')
                    takeIf(u'\n');
                ++m_line;
                firstLine = false;
                add(u'\n');
                continue;
            }
            add(c);
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r')
                takeIf(u'\n');
            ++m_line;
            // The last field is kept even when it is empty: `a,b,` gives three cells.
            record.cells.append(field);
            return true;
        }
        if (c == m_separator) {
            record.cells.append(field);
            field.clear();
            continue;
        }
        // A quote opens quoting only at a field's start; anywhere else it is an ordinary
        // character.
        if (m_quoting == CsvQuoting::Rfc4180 && c == u'"' && field.isEmpty()) {
            quoted = true;
            continue;
        }
        if (m_quoting == CsvQuoting::Backslash && c == u'\\') {
            if (more()) {
                const QChar e = m_chunk.at(m_pos++);
                if (firstLine)
                    record.text.append(e);
                add(e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e);
            }
            continue;
        }
        add(c);
    }
    // Text that ends right after a line break gives no further record; a last line without a line
    // end still gives one.
    if (!anything)
        return false;
    record.cells.append(field);
    return true;
}

QChar GuessSeparator(const QString& line)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u',')
            ++comma;
        else if (!quoted && c == u';')
            ++semicolon;
        else if (!quoted && c == u'\t')
            ++tab;
    }
    // Ties go to the comma, and a tab needs more than the commas: `a;b;"c,d"` gives ';'.
    if (tab > comma && tab >= semicolon)
        return u'\t';
    if (semicolon > comma)
        return u';';
    return u',';
}

} // namespace sanvelo::exchange
