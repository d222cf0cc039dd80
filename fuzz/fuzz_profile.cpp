// The profile functions over a whole INI text of any bytes, with any section,
// key and value.
//
// Properties: a write is refused only for the names and values documented as
// unwritable, and a refused write leaves the file byte for byte; an accepted
// write reads back (blanks around it dropped, cut to the buffer) and keeps
// every other line as the reader sees it, byte for byte with its line end
// (the last line may gain one); adding goes by at most a section header and
// the new line; the values under every other key read as before. CR LF, CR
// alone and LF alone each end a line; the line ends a write adds are the
// file's first one (CR LF when it has none), and CR LF where a lone CR would
// run into the LF that ends the line after it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/profile.h"

using namespace sanvelo;
using sanvelo::fuzz::Scratch;
using sanvelo::fuzz::ScratchFolder;
using sanvelo::fuzz::Shown;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

bool HasBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A line as the reader sees it, and the line end that followed it.
struct Line {
    std::string text;
    std::string end;
    bool operator==(const Line&) const = default;
};

// Lines end at CR LF, at a CR alone or at an LF alone, looked at one byte at
// a time.
std::vector<Line> Lines(std::string_view all)
{
    std::vector<Line> lines;
    Line line;
    bool open = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        open = true;
        const char c = all[i];
        if (c == '\n') {
            line.end = "\n";
        } else if (c == '\r') {
            line.end = (i + 1 < all.size() && all[i + 1] == '\n') ? "\r\n" : "\r";
            i += line.end.size() - 1;
        } else {
            line.text.push_back(c);
            continue;
        }
        lines.push_back(std::move(line));
        line = Line{};
        open = false;
    }
    if (open)
        lines.push_back(std::move(line));
    return lines;
}

// The line end a write gives the lines it adds: the first one of the file.
std::string FileLineEnd(const std::vector<Line>& lines)
{
    for (const Line& l : lines) {
        if (!l.end.empty())
            return l.end;
    }
    return "\r\n";
}

std::string Shown(const std::vector<Line>& lines)
{
    std::string out;
    for (const Line& l : lines)
        out += fuzz::Shown(l.text) + fuzz::Shown(l.end) + "\n";
    return out;
}

// Every (section, key) of the text whose line reads as an entry, as pairs of
// the trimmed names; used to look up the other values before and after.
std::vector<std::pair<std::string, std::string>> Entries(const std::vector<Line>& lines)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::string section;
    for (const Line& l : lines) {
        std::string_view t = Trim(l.text);
        if (t.empty() || t.front() == ';')
            continue;
        if (t.front() == '[') {
            std::string_view rest = t.substr(1);
            section = std::string(Trim(rest.substr(0, rest.find(']'))));
            continue;
        }
        std::size_t eq = t.find('=');
        if (eq != std::string_view::npos && !section.empty() && out.size() < 8)
            out.emplace_back(section, std::string(Trim(t.substr(0, eq))));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(24);
    const std::string key = in.ConsumeRandomLengthString(24);
    const std::string value = in.ConsumeRandomLengthString(300);
    const std::string before = in.ConsumeRemainingBytesAsString();
    const QString path = Scratch().Path("Sanvelo.ini");
    ScratchFolder::Write(path, before);

    const std::vector<Line> oldLines = Lines(before);
    const auto others = Entries(oldLines);
    std::vector<std::string> otherValues;
    for (const auto& [s, k] : others)
        otherValues.push_back(GetPrivateProfileString(s, k, "", 256, path));
    (void)GetPrivateProfileString(section, key, "?", 256, path);

    const bool written = WritePrivateProfileString(section, key, value, path);
    const std::string after = ScratchFolder::Read(path);
    const std::string_view s = Trim(UpToNul(section));
    const std::string_view k = Trim(UpToNul(key));
    const std::string_view v = UpToNul(value);
    const bool writable = !s.empty() && !HasBreak(s) && s.find(']') == std::string_view::npos && !k.empty() &&
                          !HasBreak(k) && k.find('=') == std::string_view::npos && k.front() != ';' &&
                          k.front() != '[' && !HasBreak(v);
    auto call = [&] { return "section " + Shown(section) + " key " + Shown(key) + " value " + Shown(value) +
                             "\nbefore " + Shown(before) + "\nafter " + Shown(after); };
    FUZZ_CHECK(written == writable, call());
    if (!written) {
        FUZZ_CHECK(after == before, call());
        return 0;
    }

    std::string expected(Trim(v));
    if (expected.size() > 255)
        expected.resize(255);
    FUZZ_CHECK(GetPrivateProfileString(section, key, "?", 256, path) == expected, call());

    // Every other line kept, in order: a replaced value keeps its line's key
    // part and line end; an added entry is one new line, after a new section
    // header when the section was not there. Only the old last line may gain
    // a line end, when it had none, and that is the file's own.
    const std::vector<Line> newLines = Lines(after);
    const std::string eol = FileLineEnd(oldLines);
    auto shownLines = [&] {
        return "\nfile's line end " + fuzz::Shown(eol) + "\nold lines\n" + Shown(oldLines) + "new lines\n" +
               Shown(newLines);
    };
    auto kept = [&](std::size_t i, const Line& now) {
        const Line& old = oldLines[i];
        if (old.text != now.text)
            return false;
        if (old.end == now.end)
            return true;
        return i + 1 == oldLines.size() && old.end.empty() && now.end == eol;
    };
    const std::string entry = std::string(k) + "=" + std::string(v);
    const std::size_t n = oldLines.size();
    if (newLines.size() == n) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (kept(i, newLines[i]))
                continue;
            ++differing;
            const std::string& o = oldLines[i].text;
            const std::string& m = newLines[i].text;
            FUZZ_CHECK(o.find('=') != std::string::npos && o.substr(0, o.find('=')) == m.substr(0, m.find('=')) &&
                           oldLines[i].end == newLines[i].end,
                       call() + shownLines());
        }
        FUZZ_CHECK(differing <= 1, call() + shownLines());
    } else if (newLines.size() == n + 1) {
        std::size_t d = 0;
        while (d < n && kept(d, newLines[d]))
            ++d;
        FUZZ_CHECK(newLines[d].text == entry, call() + shownLines());
        // A lone CR is not written where an LF follows: that LF ends an empty
        // line of its own.
        const bool lfFollows = d + 1 < newLines.size() && newLines[d + 1].text.empty() && newLines[d + 1].end == "\n";
        FUZZ_CHECK(newLines[d].end == ((eol == "\r" && lfFollows) ? "\r\n" : eol), call() + shownLines());
        for (std::size_t i = d; i < n; ++i)
            FUZZ_CHECK(kept(i, newLines[i + 1]), call() + shownLines());
    } else {
        FUZZ_CHECK(newLines.size() == n + 2, call() + shownLines());
        for (std::size_t i = 0; i < n; ++i)
            FUZZ_CHECK(kept(i, newLines[i]), call() + shownLines());
        FUZZ_CHECK(newLines[n].text == "[" + std::string(s) + "]" && newLines[n + 1].text == entry, call() + shownLines());
        FUZZ_CHECK(newLines[n].end == eol && newLines[n + 1].end == eol, call() + shownLines());
    }

    for (std::size_t i = 0; i < others.size(); ++i) {
        const auto& [os, ok] = others[i];
        if (os.find('\0') != std::string::npos || ok.find('\0') != std::string::npos)
            continue;
        std::string oldValue = otherValues[i];
        const bool same = GetPrivateProfileString(os, ok, "", 256, path) == oldValue;
        // Only the key just written may read otherwise (names match regardless of ASCII case).
        auto lower = [](std::string_view x) {
            std::string out(x);
            for (char& c : out)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            return out;
        };
        FUZZ_CHECK(same || (lower(os) == lower(s) && lower(ok) == lower(k)), call() + "\nother key " + Shown(os) + " " + Shown(ok));
    }
    return 0;
}
