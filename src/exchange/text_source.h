#pragma once

// A file read as text a chunk at a time: the bytes are decoded as they come,
// so a file of any size costs memory for one chunk, and the reader above sees
// the progress and can be cancelled between chunks.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/exchange.h"

class QIODevice;

namespace sanvelo::exchange {

// The bytes are valid UTF-8 (an incomplete sequence at the very end counts as
// valid when `mayBeCut`: the head of a file can end inside a character).
bool IsValidUtf8(std::string_view bytes, bool mayBeCut = false);

// Decodes a whole byte string (the head of a file, a note).
QString DecodeText(std::string_view bytes, TextEncoding encoding);

// The head of a file as text, its encoding detected or given.
QString DecodeHead(std::string_view head, const std::optional<TextEncoding>& encoding);

// The file is no text: NUL bytes in UTF-8 or CP932 text, or mostly control
// characters.
bool LooksBinary(std::string_view head, TextEncoding encoding);

// A note as the diary will hold it, in its encoding; a character the encoding
// lacks becomes 〓 and sets `unwritable`. TABs and line breaks become blanks
// and other control characters go, since they would cut the diary's line.
std::string NoteForDiary(const QString& note, NoteEncoding encoding, bool& unwritable);

// Diary note bytes as text: UTF-8 when they are valid UTF-8, else CP932.
QString NoteText(std::string_view bytes);

class TextSource {
public:
    // Reads `device` from where it stands; `total` is what the progress
    // counts to (the file's size, or twice that for two passes), `done` where
    // it starts. At a file's start a byte-order mark is passed over; a piece
    // from the middle of a file (`fileStart` false) keeps one as text.
    TextSource(QIODevice& device, TextEncoding encoding, const Progress& progress, std::int64_t total,
               std::int64_t done = 0, bool fileStart = true);

    // The next piece of text; false at the end, on a read error or when the
    // progress asked to stop (see cancelled()). The text ends with a line end
    // the file may not have.
    bool Next(QString& chunk);
    bool cancelled() const { return m_cancelled; }
    bool failed() const { return m_failed; }
    std::int64_t done() const { return m_done; }

private:
    QIODevice& m_device;
    QStringDecoder m_decoder;
    const Progress& m_progress;
    std::int64_t m_total;
    std::int64_t m_done;
    bool m_first;
    bool m_cancelled = false;
    bool m_failed = false;
    bool m_flushed = false;
    QByteArray m_lineEnd;
    QByteArray m_buffer;
};

} // namespace sanvelo::exchange
