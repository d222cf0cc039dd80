// The line splitter looks at the buffer sixteen and thirty-two bytes at a
// time and cuts lines of the written form by the places of their TABs. Each
// test holds it against the plain cut of the diary format, a byte at a time.
//
// These tests are built twice on x86: as they stand, and with the SIMD paths
// switched off (test_line_splitter_portable), which is the path every other
// processor runs.

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "readings/diary_format.h"
#include "readings/fast_paths.h"

#if defined(SANVELO_PORTABLE_TEST)
static_assert(!sanvelo::kSimdFastPaths, "the portable build must take the portable fast paths");
#endif

namespace sanvelo {
namespace {

using Fields = std::vector<std::string>;

std::vector<Fields> PlainCut(const std::string& bytes)
{
    std::vector<Fields> lines;
    for (const DiaryLineFields& f : CutDiaryLines(bytes))
        lines.emplace_back(f.begin(), f.end());
    return lines;
}

std::vector<Fields> Split(const std::string& bytes)
{
    std::vector<Fields> lines;
    forEachDataLine(bytes, [&](const DataLineFields& f) {
        // The record is reused from line to line: nothing of the line before
        // may be left in it.
        if (f.written && f.written != f.field[0].data())
            ADD_FAILURE() << "the written form is said to start elsewhere than this line";
        lines.emplace_back();
        for (std::string_view field : f.field)
            lines.back().emplace_back(field);
    });
    return lines;
}

const char kMixAlphabet[] = {'a', '\t', '\r', '\n'};

// The mix number `combo` of `length` bytes from kMixAlphabet.
std::string Mix(int combo, int length)
{
    std::string mix;
    for (int k = 0; k < length; ++k, combo /= 4)
        mix.push_back(kMixAlphabet[combo % 4]);
    return mix;
}

TEST(LineSplitter, AgreesWithAPlainReadingOfTheRules)
{
    // Every mix of TAB, CR, LF and other bytes is tried at every place around
    // the sixteen-byte blocks' edges.
    for (int prefix : {0, 1, 11, 12, 13, 14, 15, 16, 17, 31}) {
        for (int suffix : {0, 1, 9, 16}) {
            for (int combo = 0; combo < 4 * 4 * 4 * 4 * 4; ++combo) {
                const std::string bytes = std::string(static_cast<std::size_t>(prefix), 'a') + Mix(combo, 5) +
                                          std::string(static_cast<std::size_t>(suffix), 'b');
                if (Split(bytes) != PlainCut(bytes)) {
                    ADD_FAILURE() << "bytes " << ::testing::PrintToString(bytes);
                    return;
                }
            }
        }
    }
}

TEST(LineSplitter, TheWrittenFormAgreesWithAPlainReadingOfTheRules)
{
    // Two lines the way the program writes them, each read by the places of
    // its TABs, with every mix of TAB, CR, LF and other bytes put over every
    // place: in the date or a value it must spoil the form, after the fourth
    // TAB end the note or the line. Also with the bytes after the mix cut off,
    // so that the form meets the buffer's end.
    const std::string written = "02/01/14 08:30\t 128\t  84\t  72\t";
    const std::string base = written + "note\r\n" + written + "ab";
    constexpr int kLength = 4;
    for (std::size_t place = 0; place + kLength <= base.size(); ++place) {
        for (int combo = 0; combo < 4 * 4 * 4 * 4; ++combo) {
            std::string bytes = base;
            bytes.replace(place, kLength, Mix(combo, kLength));
            for (const std::string& b : {bytes, bytes.substr(0, place + kLength)}) {
                if (Split(b) != PlainCut(b)) {
                    ADD_FAILURE() << "bytes " << ::testing::PrintToString(b);
                    return;
                }
            }
        }
    }
}

// Lines in the written form, most of them then spoilt in one place: a TAB, CR
// or LF put in, a byte dropped or doubled, a note with TABs and more fields;
// ended by CR LF, a CR alone, a LF alone, or nothing at all.
TEST(LineSplitter, NearlyWrittenLinesAreCutByTheRules)
{
    std::mt19937 rng(3);
    const std::string written = "02/01/14 08:30\t 128\t  84\t  72\t";
    const std::string notes[] = {"", "x", "\x93\xaa\x92\xc9", "note\tsixth\tseventh", "\t", "ab\ncd"};
    const char spoilers[] = {'\t', '\r', '\n', ' ', 'a', '-', '\x93'};
    const char* const endings[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n", "\n", ""};
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        for (int i = 0; i < 40; ++i) {
            std::string line = written + notes[rng() % std::size(notes)];
            switch (rng() % 4) {
            case 0:
                break; // as written
            case 1:
                line[rng() % line.size()] = spoilers[rng() % std::size(spoilers)];
                break;
            case 2:
                line.erase(rng() % line.size(), 1);
                break;
            default:
                line.insert(rng() % line.size(), 1, spoilers[rng() % std::size(spoilers)]);
                break;
            }
            bytes += line + endings[rng() % std::size(endings)];
        }
        ASSERT_EQ(Split(bytes), PlainCut(bytes)) << ::testing::PrintToString(bytes);
    }
    // The form right at the end of the buffer, with and without its line end.
    for (const std::string& bytes :
         {written, written + "\r", written + "\r\n", written + "\n", written + "\n\r", written + "n", written + "no",
          written + "note", written + "\t\t", "\r\n" + written + "ab", "\n" + written + "ab"})
        EXPECT_EQ(Split(bytes), PlainCut(bytes)) << ::testing::PrintToString(bytes);
}

} // namespace
} // namespace sanvelo
