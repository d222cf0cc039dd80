/*
 * Turns raw bytes into text and back. DetectEncoding picks an encoding for a file's head, from a
 * byte-order mark or else from whether the head is valid UTF-8, falling back to CP932. DecodeText
 * and LooksBinary work on such a head, and NoteForDiary and NoteText convert diary notes to and
 * from their stored bytes. TextSource streams a device through one QStringDecoder kept across
 * reads, so a character split between two reads is finished by the next. At the end of the device
 * it feeds a line end through that decoder once to release any bytes still held.
 */
#include "exchange/text_source.h"

#include <QIODevice>
#include <QStringEncoder>

namespace sanvelo::exchange {

namespace {

// Bytes per device read, so TextSource holds about 64 KiB of raw input at a time.
constexpr qint64 kChunk = 64 * 1024;

// `flags` reaches only the UTF decoders; the CP932 decoder is built by codec name, and when that
// codec is unavailable it is invalid, which DecodeText answers with an empty string.
QStringDecoder decoderFor(TextEncoding encoding, QStringConverter::Flags flags = QStringConverter::Flag::Default)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringDecoder(QStringConverter::Utf8, flags);
    case TextEncoding::Utf16LE:
        return QStringDecoder(QStringConverter::Utf16LE, flags);
    case TextEncoding::Utf16BE:
        return QStringDecoder(QStringConverter::Utf16BE, flags);
    case TextEncoding::Cp932:
        return QStringDecoder("windows-31j");
    }
    // Reached only for a value outside the enumerators.
    return QStringDecoder(QStringConverter::Utf8);
}

} // namespace

// Walks the lead byte of each sequence to get its length and payload bits, then folds in six bits
// per continuation byte. For example, C0 80 decodes to 0 with length 2, an overlong form, and
// fails. A head ending in E3 81 runs past the end and returns `mayBeCut`.
bool IsValidUtf8(std::string_view bytes, bool mayBeCut)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) {
            // Only continuation bytes may follow up to the end.
            for (std::size_t k = i + 1; k < n; ++k)
                if ((p[k] & 0xC0) != 0x80)
                    return false;
            // Only continuation bytes have been seen up to the end, so this can only be a
            // character cut off.
            return mayBeCut;
        }
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// A byte-order mark wins and is reported as present; otherwise a head is called UTF-8 when valid,
// allowing a character cut at its end, and CP932 when not.
DetectedEncoding DetectEncoding(std::string_view head)
{
    if (head.starts_with("\xEF\xBB\xBF"))
        return {TextEncoding::Utf8, true};
    if (head.starts_with("\xFF\xFE"))
        return {TextEncoding::Utf16LE, true};
    if (head.starts_with("\xFE\xFF"))
        return {TextEncoding::Utf16BE, true};
    return {IsValidUtf8(head, true) ? TextEncoding::Utf8 : TextEncoding::Cp932, false};
}

QString DecodeText(std::string_view bytes, TextEncoding encoding)
{
    QStringDecoder decoder = decoderFor(encoding);
    if (!decoder.isValid())
        return {};
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Any U+FEFF still leading the decoded text is dropped, so callers never see a byte-order mark
    // as text.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString DecodeHead(std::string_view head, const std::optional<TextEncoding>& encoding)
{
    return DecodeText(head, encoding ? *encoding : DetectEncoding(head).encoding);
}

// UTF-16 text holds zero bytes in every ASCII character, so it is judged on its decoded characters
// instead of its bytes. Other encodings fail at the first NUL byte or when control characters
// other than TAB, CR, LF and FF exceed a tenth of the head: 11 in 100 bytes gives 110 > 100.
bool LooksBinary(std::string_view head, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) {
        const QString text = DecodeText(head, encoding);
        return text.contains(QChar(0));
    }
    std::size_t control = 0;
    for (const char c : head) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            return true;
        if (u < 0x20 && u != '\t' && u != '\r' && u != '\n' && u != '\f')
            ++control;
    }
    return control * 10 > head.size();
}

// `unwritable` is only ever set here, never cleared, so it stays true from an earlier call.
std::string NoteForDiary(const QString& note, NoteEncoding encoding, bool& unwritable)
{
    QString clean;
    clean.reserve(note.size());
    for (const QChar c : note) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            clean.append(u' ');
        else if (c.category() != QChar::Other_Control)
            clean.append(c);
    }
    if (encoding == NoteEncoding::Utf8) {
        const QByteArray bytes = clean.toUtf8();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    {
        // Most notes the code page holds whole: one encoder for all of it.
        QStringEncoder cp932("windows-31j");
        const QByteArray bytes = cp932.encode(clean);
        if (cp932.isValid() && !cp932.hasError() && !bytes.contains('?'))
            return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(clean.size()) * 2);
    // 〓, the mark a Japanese code page shows for a character it cannot hold.
    static constexpr std::string_view kGeta = "\x81\xAC";
    for (const char32_t c : clean.toUcs4()) {
        // ASCII, including a real '?', is copied as its own byte with no encoder, so the '?' test
        // below only ever sees encoder output.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // A fresh encoder for each character: one that has failed once
        // reports errors for everything after.
        QStringEncoder cp932("windows-31j");
        const QByteArray bytes = cp932.encode(QString::fromUcs4(&c, 1));
        if (cp932.isValid() && !cp932.hasError() && !bytes.isEmpty() && bytes != "?") {
            out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        } else {
            out.append(kGeta);
            unwritable = true;
        }
    }
    return out;
}

// Strict check with mayBeCut false: a note cut inside a character is decoded as CP932.
QString NoteText(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return DecodeText(bytes, TextEncoding::Cp932);
}

TextSource::TextSource(QIODevice& device, TextEncoding encoding, const Progress& progress, std::int64_t total,
                       std::int64_t done, bool fileStart)
    : m_device(device),
      m_decoder(decoderFor(encoding, fileStart ? QStringConverter::Flag::Default : QStringConverter::Flag::ConvertInitialBom)),
      m_progress(progress), m_total(total), m_done(done), m_first(fileStart)
{
    // The bytes of "\n" in the file's encoding, fed to the decoder at the end of the device.
    m_lineEnd = encoding == TextEncoding::Utf16LE   ? QByteArray("\n\0", 2)
                : encoding == TextEncoding::Utf16BE ? QByteArray("\0\n", 2)
                                                    : QByteArray("\n");
}

// Loops until a read yields text, because a read that only completes held bytes, or only a
// byte-order mark, decodes to nothing.
bool TextSource::Next(QString& chunk)
{
    if (m_cancelled || m_failed)
        return false;
    for (;;) {
        m_buffer.resize(kChunk);
        const qint64 got = m_device.read(m_buffer.data(), kChunk);
        if (got < 0) {
            m_failed = true;
            return false;
        }
        if (got == 0) {
            // A character cut at the end of the file is still held by the
            // decoder; a line end after it makes the decoder give it up (as
            // a replacement character), as a line end after it in the file
            // would. The reader ends the last line there anyway.
            chunk.clear();
            if (!m_flushed) {
                m_flushed = true;
                chunk = m_decoder(QByteArrayView(m_lineEnd));
            }
            // The flush piece holds at least the decoded line end, so it is returned once; the
            // call after it finds `m_flushed` set, an empty chunk, and returns false.
            return !chunk.isEmpty();
        }
        m_done += got;
        // Reports against max(total, done) so progress never passes its end when the file grew
        // after `total` was taken; a false answer from the callback cancels, and every later call
        // returns false.
        if (m_progress && !m_progress(m_done, std::max(m_total, m_done))) {
            m_cancelled = true;
            return false;
        }
        chunk = m_decoder(QByteArrayView(m_buffer.constData(), got));
        // Only the first non-empty piece can start the file's text, so only it loses a leading
        // U+FEFF.
        if (m_first && !chunk.isEmpty()) {
            m_first = false;
            if (chunk.startsWith(QChar(0xFEFF)))
                chunk.remove(0, 1);
        }
        if (!chunk.isEmpty())
            return true;
    }
}

} // namespace sanvelo::exchange
