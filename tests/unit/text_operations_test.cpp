#include "base/byte_masks.h"
#include "filter/text_operations.h"
#include "text_search_variants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

TEST(UpperCase, MapsLettersAndTheCodePage437AccentsOnly) {
    struct Case {
        Text in, out;
    } cases[] = {
        {"", ""},
        {"k1abc/p", "K1ABC/P"},
        {"az`{AZ09", "AZ`{AZ09"}, // the bytes just outside a-z stay
        {"\x84\x94\x81\x82\xA4\x86\x87", "\x8E\x99\x9A\x90\xA5\x8F\x80"},
        {"\xE4\xE9\xF1", "\xE4\xE9\xF1"}, // code page 1252 accents are not touched
        {"a\0b"s, "A\0B"s},               // zero bytes are text like any other
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpperCase(c.in), c.out) << c.in;
}

TEST(UpperCase, LeavesEveryOtherByteAlone) {
    for (int value = 0; value < 256; ++value) {
        Text in(1, static_cast<char>(value));
        bool mapped = (value >= 0x61 && value <= 0x7A) || value == 0x84 || value == 0x94 ||
                      value == 0x81 || value == 0x82 || value == 0xA4 || value == 0x86 ||
                      value == 0x87;
        if (!mapped) {
            EXPECT_EQ(UpperCase(in), in) << value;
        }
    }
}

TEST(FindText, GivesThe1BasedPositionOfTheFirstMatch) {
    struct Case {
        Text text, pattern;
        size_t position;
    } cases[] = {
        {"", "", 0}, // an empty text holds nothing, not even the empty pattern
        {"", "K1ABC", 0},
        {"x", "", 1},       // the empty pattern is found at once in any other text
        {"K1A", "K1AB", 0}, // pattern longer than the text
        {"K1ABC", "K1ABC", 1},
        {"CQ K1ABC", "K1AB", 4}, // substring match
        {"K1AB K1AB", "K1AB", 1},
        {"ab\0cd"s, "\0c"s, 3}, // zero bytes compare like any other value
        {"k1abc", "K1ABC", 0},  // no case folding
        {"K1AK1AB", "K1AB", 4}, // a partial match is not the end of the search
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindText(c.text, c.pattern), c.position) << c.text << " / " << c.pattern;
    }
}

using FindFunction = size_t (*)(const Text&, const Text&);

size_t FindInBytes(const Text& text, const Text& pattern) {
    return FindTextInBytes(text, pattern);
}

// FindText and each of its ways of passing over a text that this processor runs, and the same
// for a stretch of many lines.
std::vector<FindFunction> SearchWays() {
    std::vector<FindFunction> ways = {FindText, FindTextWithoutWideMasks, FindInBytes,
                                      FindInStretchWithoutWideMasks};
    if (WideMasksRun()) {
        ways.push_back(FindTextWithWideMasks);
        ways.push_back(FindInStretchWithWideMasks);
    }
    return ways;
}

size_t PlainSearch(const Text& text, const Text& pattern) {
    size_t at = text.find(pattern);
    return at == Text::npos ? 0 : at + 1;
}

// Texts of every length up to several passes of 32 starts and a last pass that overlaps the one
// before. Two backgrounds: one scatters the pattern's first and last bytes (every third byte),
// the other is tiled with copies of the pattern that differ in one middle byte, so that most
// passes find starts with both bytes but no match. The pattern is then placed at every place,
// across each pass boundary and at the last start.
TEST(FindText, EveryWayAgreesWithAPlainSearchAtEveryPlace) {
    const Text patterns[] = {
        "K", "KC", "K1ABC", "CQ K1ABC", "VE3/K1ABC/P", "VE3/K1ABC/QRP", "CQ DX VE3/K1ABC/QRP"};
    for (FindFunction find : SearchWays()) {
        for (const Text& pattern : patterns) {
            size_t size = pattern.size();
            for (size_t length = size; length <= 140; ++length) {
                Text scattered(length, '.');
                for (size_t i = 0; i < length; i += 3)
                    scattered[i] = (i / 3) % 2 == 0 ? pattern.front() : pattern.back();
                Text tiled = scattered;
                for (size_t at = 0; size > 2 && at + size <= length; at += size + 1) {
                    Text decoy = pattern;
                    decoy[1 + at % (size - 2)] = '#';
                    tiled.replace(at, size, decoy);
                }
                for (const Text& background : {scattered, tiled}) {
                    EXPECT_EQ(find(background, pattern), PlainSearch(background, pattern))
                        << "no match placed, " << length << " bytes, " << pattern;
                    for (size_t at = 0; at + size <= length; ++at) {
                        Text text = background;
                        text.replace(at, size, pattern);
                        ASSERT_EQ(find(text, pattern), PlainSearch(text, pattern))
                            << "match at " << at << ", " << length << " bytes, " << pattern << "\n"
                            << text;
                    }
                }
            }
        }
    }
}

// Unsigned: bytes from 0x80 up are above every limit below them, never below.
TEST(AtMostMask, MarksEveryByteUpToTheLimit) {
    uint8_t bytes[MaskWidth];
    for (unsigned limit = 0; limit < 256; ++limit) {
        for (size_t i = 0; i < MaskWidth; ++i)
            bytes[i] = static_cast<uint8_t>(limit + 13 * i - 100); // around the limit, both sides
        uint32_t expected = 0;
        for (size_t i = 0; i < MaskWidth; ++i)
            expected |= static_cast<uint32_t>(bytes[i] <= limit) << i;
        auto wanted = static_cast<uint8_t>(limit);
        EXPECT_EQ(AtMostMask(bytes, PrepareMaskByte(wanted)), expected) << limit;
        EXPECT_EQ(PortableAtMostMask(bytes, wanted), expected) << limit;
    }
}

// The reader's test of a block for a 0x1A: the byte at any one place of the block, and nowhere.
TEST(HoldsByte, FindsTheByteAtEveryPlaceOfABlock) {
    uint8_t block[128];
    for (size_t i = 0; i < sizeof block; ++i)
        block[i] = static_cast<uint8_t>(i * 7 % 256 == 0x1A ? 0x1B : i * 7 % 256);
    EXPECT_FALSE(HoldsByte(block, sizeof block, PrepareMaskByte(0x1A)));
    for (size_t at = 0; at < sizeof block; ++at) {
        uint8_t before = block[at];
        block[at] = 0x1A;
        EXPECT_TRUE(HoldsByte(block, sizeof block, PrepareMaskByte(0x1A))) << at;
        EXPECT_EQ(PortableEqualMask(block + at / MaskWidth * MaskWidth, 0x1A),
                  1u << (at % MaskWidth))
            << at;
        block[at] = before;
    }
}

// Wide pair masks may only be made and used inside wide-mask code.
WIDE_MASK_CODE uint32_t WidePairMask(const uint8_t* bytes, size_t distance, uint8_t first,
                                     uint8_t last) {
    return WidePairs(first, last).Mask(bytes, distance);
}

// Bytes from a three-letter alphabet, so that pairs stand at many starts, at every distance the
// search uses, and at starts in both 16-byte halves of a narrow pair mask.
TEST(PairMasks, MarkTheStartsThatHoldBothBytes) {
    uint8_t bytes[PairMaskStarts + 24];
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<uint8_t>('A' + (i * i + i / 5) % 3);
    const uint8_t pairs[][2] = {{'A', 'B'}, {'C', 'C'}, {'A', '#'}};
    for (const auto& [first, last] : pairs) {
        for (size_t distance = 0; distance <= 24; ++distance) {
            uint32_t expected = 0; // bit i: the start i, of 32
            for (size_t i = 0; i < PairMaskStarts; ++i)
                expected |= uint32_t(bytes[i] == first && bytes[i + distance] == last) << i;
            EXPECT_EQ(PortablePairMask(bytes, distance, first, last), expected) << distance;
            EXPECT_EQ(NarrowPairs(first, last).Mask(bytes, distance), expected) << distance;
            if (WideMasksRun()) {
                EXPECT_EQ(WidePairMask(bytes, distance, first, last), expected) << distance;
            }
        }
    }
}
