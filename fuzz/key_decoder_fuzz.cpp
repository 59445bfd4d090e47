// The key decoder over arbitrary terminal bytes. It must never crash, never stop taking bytes,
// give every key as a key-down and a matching key-up, give the same keys however the bytes
// are split into reads, and, for bytes without any ESC, type exactly the text they carry: one
// key per UTF-8 character (U+FFFD for each maximal invalid part), CR and LF as Enter, 0x7F as
// Backspace and other control bytes as themselves. No byte of text is lost or made up.
//
// The first input byte chooses the sizes of the reads; the rest are the terminal's bytes.
#include "platform/posix/console/internal/key_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using posix::DecodedKey;
using posix::DecodeKey;
using posix::DecodeStatus;

void Check(bool condition) {
    if (!condition) std::abort();
}

bool SameKey(const KEY_EVENT_RECORD& a, const KEY_EVENT_RECORD& b) {
    return a.wRepeatCount == b.wRepeatCount && a.wVirtualKeyCode == b.wVirtualKeyCode &&
           a.wVirtualScanCode == b.wVirtualScanCode && a.uChar.UnicodeChar == b.uChar.UnicodeChar &&
           a.dwControlKeyState == b.dwControlKeyState;
}

void CheckRecords(const DecodedKey& key) {
    Check(key.count <= 4 && key.count % 2 == 0);
    for (size_t i = 0; i < key.count; i += 2) {
        const INPUT_RECORD& down = key.records[i];
        const INPUT_RECORD& up = key.records[i + 1];
        Check(down.EventType == KEY_EVENT && up.EventType == KEY_EVENT);
        Check(down.Event.KeyEvent.bKeyDown && !up.Event.KeyEvent.bKeyDown);
        Check(SameKey(down.Event.KeyEvent, up.Event.KeyEvent));
    }
}

// Decodes what `pending` holds, taking keys off its front; with inputPaused, all of it.
void DecodePending(std::vector<uint8_t>& pending, bool inputPaused,
                   std::vector<KEY_EVENT_RECORD>& keys) {
    while (!pending.empty()) {
        DecodedKey key{};
        size_t used = 0;
        DecodeStatus status = DecodeKey(pending.data(), pending.size(), inputPaused, &key, &used);
        if (status == DecodeStatus::NeedMoreBytes) {
            Check(!inputPaused); // once the input has paused, every byte must be taken
            return;
        }
        Check(used >= 1 && used <= pending.size());
        CheckRecords(key);
        for (size_t i = 0; i < key.count; i += 2)
            keys.push_back(key.records[i].Event.KeyEvent);
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(used));
    }
}

// The bytes arrive in reads of the given sizes (cycled); the input pauses after the last read.
std::vector<KEY_EVENT_RECORD> DecodeInReads(const uint8_t* bytes, size_t size,
                                            const std::vector<size_t>& reads) {
    std::vector<KEY_EVENT_RECORD> keys;
    std::vector<uint8_t> pending;
    for (size_t at = 0, r = 0; at < size; r++) {
        size_t length = std::min(reads[r % reads.size()], size - at);
        pending.insert(pending.end(), bytes + at, bytes + at + length);
        at += length;
        DecodePending(pending, false, keys);
    }
    DecodePending(pending, true, keys);
    return keys;
}

// --- the text that bytes without ESC type ------------------------------------------------------

// Length of the well-formed UTF-8 prefix a lead byte opens, and the range of its second byte.
struct Lead {
    size_t length;
    uint8_t secondLow, secondHigh;
};

Lead LeadOf(uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

void AppendCodePoint(std::u16string& text, uint32_t point) {
    if (point < 0x10000) {
        text += static_cast<char16_t>(point);
        return;
    }
    point -= 0x10000;
    text += static_cast<char16_t>(0xD800 + (point >> 10));
    text += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
}

std::u16string ReferenceText(const uint8_t* bytes, size_t size) {
    std::u16string text;
    for (size_t i = 0; i < size;) {
        uint8_t byte = bytes[i];
        if (byte < 0x80) {
            text += byte == 0x0A ? u'\r' : byte == 0x7F ? u'\b' : static_cast<char16_t>(byte);
            i++;
            continue;
        }
        Lead lead = LeadOf(byte);
        size_t taken = 1;
        uint32_t point = lead.length == 2   ? byte & 0x1Fu
                         : lead.length == 3 ? byte & 0x0Fu
                                            : byte & 0x07u;
        while (taken < lead.length && i + taken < size) {
            uint8_t next = bytes[i + taken];
            uint8_t low = taken == 1 ? lead.secondLow : 0x80,
                    high = taken == 1 ? lead.secondHigh : 0xBF;
            if (next < low || next > high) break;
            point = point << 6 | (next & 0x3Fu);
            taken++;
        }
        if (lead.length != 0 && taken == lead.length) {
            AppendCodePoint(text, point);
        } else {
            text += u'\xFFFD';
        }
        i += taken;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const size_t kReadSizes[] = {1, 2, 3, 4, 5, 8, 64};
    std::vector<size_t> reads;
    for (int shift = 0; shift < 8; shift += 3)
        reads.push_back(kReadSizes[(data[0] >> shift) % 7]);
    const uint8_t* bytes = data + 1;
    size_t length = size - 1;

    std::vector<KEY_EVENT_RECORD> whole = DecodeInReads(bytes, length, {length == 0 ? 1 : length});
    std::vector<KEY_EVENT_RECORD> split = DecodeInReads(bytes, length, reads);
    Check(whole.size() == split.size());
    for (size_t i = 0; i < whole.size(); i++)
        Check(SameKey(whole[i], split[i]));

    bool hasEscape = false;
    for (size_t i = 0; i < length; i++)
        hasEscape |= bytes[i] == 0x1B;
    if (!hasEscape) {
        std::u16string typed;
        for (const KEY_EVENT_RECORD& key : whole)
            typed += static_cast<char16_t>(key.uChar.UnicodeChar);
        Check(typed == ReferenceText(bytes, length));
    }
    return 0;
}
