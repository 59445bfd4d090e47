// A running digest of a file's bytes, fed in pieces of any length: 64 bits that tell, but for a
// chance of one in 2^64, whether two readings of a file gave the same bytes. It is made to be
// fast (four lanes of 8-byte words, a multiply and a rotation each), not to withstand someone who
// crafts a collision: it catches a file rewritten by another program, not an attacker.
#pragma once

#include <cstddef>
#include <cstdint>

struct ContentDigest {
    bool Started = false; // whether the bytes are being digested at all
    uint64_t Lanes[4] = {};
    uint64_t Length = 0;      // the bytes fed so far
    uint8_t Pending[32] = {}; // the bytes of a 32-byte stretch not yet fed to the lanes
};

// A digest that has been fed nothing yet.
ContentDigest StartedDigest();
void AddToDigest(ContentDigest* digest, const uint8_t* bytes, size_t count);
// The digest of the bytes fed so far, their number included.
uint64_t DigestValue(const ContentDigest& digest);
