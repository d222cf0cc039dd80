#include "platform/profile.h"

#include "platform/file_safety.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace sanvelo {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s)
{
    s = trimLeft(s);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Names and values arrive as C strings would: up to the first NUL.
std::string_view cString(std::string_view s)
{
    std::size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// One line of the file as offsets into the whole text. `end` stops before the
// line end, which is CR LF, CR alone or LF alone: a file saved on any desktop,
// or converted by some tool, reads as the lines it shows in an editor. `next`
// is where the following line starts, equal to `end` for a last line without a
// line end.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;

    bool hasEnd() const { return next > end; }
};

// Where the line end that starts at `at` (a CR or an LF) stops.
std::size_t pastLineEnd(std::string_view text, std::size_t at)
{
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t stop = text.find_first_of("\r\n", pos);
        Line line;
        line.begin = pos;
        line.end = stop == std::string_view::npos ? text.size() : stop;
        line.next = stop == std::string_view::npos ? text.size() : pastLineEnd(text, stop);
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

// The line end the file already uses, its first one, for the lines a write
// adds: a file kept with LF or CR line ends by its owner's tools stays that
// way instead of turning mixed. CR LF for a file that has none yet.
std::string_view lineEndOf(std::string_view text)
{
    const std::size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos)
        return "\r\n";
    return text.substr(at, pastLineEnd(text, at) - at);
}

enum class Kind { Blank, Comment, Section, Entry, Other };

struct Parsed {
    Kind kind = Kind::Blank;
    std::string_view name;     // section or key name, trimmed
    std::string_view value;    // trimmed value of an entry
    std::size_t valueAt = 0;   // offset in the line just after the "="
};

Parsed parse(std::string_view line)
{
    Parsed p;
    std::string_view t = trimLeft(line);
    if (t.empty())
        return p;
    if (t.front() == ';') {
        p.kind = Kind::Comment;
        return p;
    }
    if (t.front() == '[') {
        std::string_view rest = t.substr(1);
        std::size_t close = rest.find(']');
        p.kind = Kind::Section;
        p.name = trim(close == std::string_view::npos ? rest : rest.substr(0, close));
        return p;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        p.kind = Kind::Other;
        return p;
    }
    p.kind = Kind::Entry;
    p.name = trim(t.substr(0, eq));
    p.value = trim(t.substr(eq + 1));
    p.valueAt = static_cast<std::size_t>(t.data() - line.data()) + eq + 1;
    return p;
}

// The whole file, or nothing when it cannot be read. Only a regular file is
// opened: a FIFO named like the file would hold start-up until some other
// program wrote into it, and a device might never end.
std::optional<std::string> readAll(const QString& file)
{
    QFile in;
    if (!OpenRegularFile(in, file))
        return std::nullopt;
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes.toStdString();
}

// The line end of a line added just before `text[at]`. A CR alone right
// before an LF would join it into one line end, and the line the LF ended
// would be gone; there the added line ends in CR LF.
std::string_view lineEndBefore(std::string_view text, std::size_t at, std::string_view eol)
{
    return eol == "\r" && at < text.size() && text[at] == '\n' ? std::string_view("\r\n") : eol;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool writableSection(std::string_view name)
{
    return !name.empty() && !hasLineBreak(name) && name.find(']') == std::string_view::npos;
}

bool writableKey(std::string_view name)
{
    return !name.empty() && !hasLineBreak(name) && name.find('=') == std::string_view::npos &&
           name.front() != ';' && name.front() != '[';
}

} // namespace

std::optional<std::string> ReadProfileText(const QString& file) { return readAll(file); }

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view deflt, std::size_t bufferSize,
                                    const QString& file)
{
    if (bufferSize == 0)
        return {};
    const std::optional<std::string> text = readAll(file);
    return GetPrivateProfileStringFromText(section, key, deflt, bufferSize, text ? &*text : nullptr);
}

std::string GetPrivateProfileStringFromText(std::string_view section, std::string_view key,
                                            std::string_view deflt, std::size_t bufferSize,
                                            const std::string* text)
{
    if (bufferSize == 0)
        return {};
    section = trim(cString(section));
    key = trim(cString(key));
    std::string_view result = cString(deflt);

    if (text) {
        std::string_view all = *text;
        bool inSection = false;
        for (const Line& line : splitLines(all)) {
            Parsed p = parse(all.substr(line.begin, line.end - line.begin));
            if (p.kind == Kind::Section) {
                inSection = sameName(p.name, section);
            } else if (inSection && p.kind == Kind::Entry && sameName(p.name, key)) {
                result = p.value;
                break;
            }
        }
    }
    if (result.size() >= bufferSize)
        result = result.substr(0, bufferSize - 1);
    return std::string(result);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const QString& file)
{
    section = trim(cString(section));
    key = trim(cString(key));
    value = cString(value);
    // A line break in a name or the value would write lines of its own into the
    // file (a forged key or section); such a call is refused, not repaired.
    if (!writableSection(section) || !writableKey(key) || hasLineBreak(value))
        return false;

    // Another copy of the program writing between our read and our rename
    // would have its value dropped by ours. The diary's saves take the same
    // lock. A copy that keeps it past the wait costs this value, not the file.
    const FolderLock lock(file);
    if (!lock.Held())
        return false;
    // What a killed write of this file left beside it goes, now that no
    // other copy is writing.
    if (lock.Exclusive())
        RemoveOwnTemporaries(file);

    std::string text;
    if (std::optional<std::string> old = readAll(file)) {
        text = std::move(*old);
    } else if (QFileInfo::exists(file)) {
        // An existing file we cannot read (or no regular file at all) must
        // not be replaced by one holding only the new value.
        return false;
    }

    const std::string_view eol = lineEndOf(text);

    const std::vector<Line> lines = splitLines(text);
    auto parsedAt = [&](std::size_t i) {
        return parse(std::string_view(text).substr(lines[i].begin, lines[i].end - lines[i].begin));
    };
    std::optional<std::size_t> header;     // the first section of that name
    std::size_t lastFilled = 0;            // its last non-blank line
    std::optional<std::size_t> replaceAt;  // where the old value starts
    std::size_t replaceEnd = 0;
    bool inSection = false;
    bool inFirst = false;
    for (std::size_t i = 0; i < lines.size() && !replaceAt; ++i) {
        Parsed p = parsedAt(i);
        if (p.kind == Kind::Section) {
            inSection = sameName(p.name, section);
            inFirst = inSection && !header;
            if (inFirst) {
                header = i;
                lastFilled = i;
            }
        } else if (inSection && p.kind == Kind::Entry && sameName(p.name, key)) {
            replaceAt = lines[i].begin + p.valueAt;
            replaceEnd = lines[i].end;
        } else if (inFirst && p.kind != Kind::Blank) {
            lastFilled = i;
        }
    }

    std::string updated;
    if (replaceAt) {
        // The line keeps its own key spelling, indentation and line end.
        updated = text.substr(0, *replaceAt);
        updated.append(value);
        updated.append(text, replaceEnd);
    } else if (header) {
        const Line& line = lines[lastFilled];
        updated = text.substr(0, line.next);
        if (!line.hasEnd())
            updated.append(eol); // the file's last line had no line end
        updated.append(key).append("=").append(value).append(lineEndBefore(text, line.next, eol));
        updated.append(text, line.next);
    } else {
        updated = text;
        if (!lines.empty() && !lines.back().hasEnd())
            updated.append(eol);
        updated.append("[").append(section).append("]").append(eol);
        updated.append(key).append("=").append(value).append(eol);
    }

    // Checked before it commits: a disk that fills up while the new file is
    // written leaves the old one whole, with the user's span and placement.
    return ReplaceFileDurably(file, updated) != Durability::Failed;
}

} // namespace sanvelo
