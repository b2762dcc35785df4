#pragma once
#include <cstdint>

// SHA-256 digest state (FIPS 180-4), held by the caller. A default-constructed state is
// ready for a digest; `final` makes it ready for the next one.
struct Sha256 {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint64_t count = 0;  // message bytes fed so far
    uint8_t block[64] = {};

    // Compresses ctx.block into ctx.h.
    static void transform(Sha256& ctx);
    static void update(Sha256& ctx, const uint8_t* data, uint32_t length);
    // Pads, writes the digest and resets ctx for the next digest.
    static void final(Sha256& ctx, uint8_t digest[32]);
};

// Polynomial 0x31, initial 0, bytes taken most significant bit first, no final XOR, the
// 8-bit result bit-reversed. The devices check their pages with exactly this variant.
uint8_t calcCrc8(const uint8_t* data, uint32_t length);

// CRC-32 of IEEE 802.3 (reflected 0xEDB88320, initial 0xFFFFFFFF, final complement).
uint32_t calcCrc32(const uint8_t* data, uint32_t length);
