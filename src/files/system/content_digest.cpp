// The digest: each 32-byte stretch is four 8-byte words, one to each lane, mixed in with a
// multiply and a rotation; the lanes, the length and the last bytes of less than a stretch are
// folded together at the end.
#include "files/system/content_digest.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint64_t Prime1 = 0x9E3779B185EBCA87ull; // large odd constants with well-mixed bits
constexpr uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t Prime3 = 0x165667B19E3779F9ull;
constexpr size_t Stretch = 32;

inline uint64_t Mixed(uint64_t lane, uint64_t word) {
    return std::rotl(lane + word * Prime2, 31) * Prime1;
}

inline uint64_t WordAt(const uint8_t* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

inline void FeedStretch(ContentDigest* digest, const uint8_t* bytes) {
    for (size_t lane = 0; lane < 4; lane++)
        digest->Lanes[lane] = Mixed(digest->Lanes[lane], WordAt(bytes + 8 * lane));
}

} // namespace

ContentDigest StartedDigest() {
    ContentDigest digest;
    digest.Started = true;
    digest.Lanes[0] = Prime1 + Prime2;
    digest.Lanes[1] = Prime2;
    digest.Lanes[2] = 0;
    digest.Lanes[3] = 0 - Prime1;
    return digest;
}

void AddToDigest(ContentDigest* digest, const uint8_t* bytes, size_t count) {
    size_t pending = static_cast<size_t>(digest->Length % Stretch);
    digest->Length += count;
    if (pending > 0) {
        size_t taken = count < Stretch - pending ? count : Stretch - pending;
        std::memcpy(digest->Pending + pending, bytes, taken);
        bytes += taken;
        count -= taken;
        if (pending + taken < Stretch) return;
        FeedStretch(digest, digest->Pending);
    }
    for (; count >= Stretch; bytes += Stretch, count -= Stretch)
        FeedStretch(digest, bytes);
    std::memcpy(digest->Pending, bytes, count);
}

uint64_t DigestValue(const ContentDigest& digest) {
    uint64_t value = digest.Length * Prime3;
    for (uint64_t lane : digest.Lanes)
        value = Mixed(value, lane) ^ std::rotl(value, 27);
    size_t pending = static_cast<size_t>(digest.Length % Stretch);
    for (size_t at = 0; at < pending; at++)
        value = std::rotl(value ^ (digest.Pending[at] * Prime3), 11) * Prime1;
    value ^= value >> 33;
    value *= Prime2;
    return value ^ (value >> 29);
}
