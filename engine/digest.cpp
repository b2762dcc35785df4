#include "engine/digest.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t loadBe32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void storeBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// One 64-byte block. Fully unrolled with the schedule kept in a 16-word ring and the
// working variables rotated by renaming, so the compiler keeps everything in registers.
void compress(uint32_t h[8], const uint8_t* p) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = loadBe32(p + 4 * i);

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];

#define DZ_S0(x) (rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22))
#define DZ_S1(x) (rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25))
#define DZ_s0(x) (rotr(x, 7) ^ rotr(x, 18) ^ ((x) >> 3))
#define DZ_s1(x) (rotr(x, 17) ^ rotr(x, 19) ^ ((x) >> 10))
#define DZ_CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define DZ_MAJ(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
#define DZ_ROUND(a, b, c, d, e, f, g, h, k, wv)                 \
    do {                                                       \
        uint32_t t1 = (h) + DZ_S1(e) + DZ_CH(e, f, g) + (k) + (wv); \
        uint32_t t2 = DZ_S0(a) + DZ_MAJ(a, b, c);              \
        (d) += t1;                                             \
        (h) = t1 + t2;                                         \
    } while (0)
#define DZ_W(i) \
    (w[(i) & 15] += DZ_s1(w[((i) - 2) & 15]) + w[((i) - 7) & 15] + DZ_s0(w[((i) - 15) & 15]))
#define DZ_EIGHT(i, W)                                 \
    DZ_ROUND(a, b, c, d, e, f, g, hh, K[(i) + 0], W((i) + 0)); \
    DZ_ROUND(hh, a, b, c, d, e, f, g, K[(i) + 1], W((i) + 1)); \
    DZ_ROUND(g, hh, a, b, c, d, e, f, K[(i) + 2], W((i) + 2)); \
    DZ_ROUND(f, g, hh, a, b, c, d, e, K[(i) + 3], W((i) + 3)); \
    DZ_ROUND(e, f, g, hh, a, b, c, d, K[(i) + 4], W((i) + 4)); \
    DZ_ROUND(d, e, f, g, hh, a, b, c, K[(i) + 5], W((i) + 5)); \
    DZ_ROUND(c, d, e, f, g, hh, a, b, K[(i) + 6], W((i) + 6)); \
    DZ_ROUND(b, c, d, e, f, g, hh, a, K[(i) + 7], W((i) + 7))
#define DZ_WFIRST(i) w[(i)]

    DZ_EIGHT(0, DZ_WFIRST);
    DZ_EIGHT(8, DZ_WFIRST);
    DZ_EIGHT(16, DZ_W);
    DZ_EIGHT(24, DZ_W);
    DZ_EIGHT(32, DZ_W);
    DZ_EIGHT(40, DZ_W);
    DZ_EIGHT(48, DZ_W);
    DZ_EIGHT(56, DZ_W);

#undef DZ_WFIRST
#undef DZ_EIGHT
#undef DZ_W
#undef DZ_ROUND
#undef DZ_MAJ
#undef DZ_CH
#undef DZ_s1
#undef DZ_s0
#undef DZ_S1
#undef DZ_S0

    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
}

constexpr std::array<uint8_t, 256> makeCrc8Table() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        uint8_t crc = uint8_t(i);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80) ? uint8_t((crc << 1) ^ 0x31) : uint8_t(crc << 1);
        t[i] = crc;
    }
    return t;
}

constexpr std::array<uint32_t, 256> makeCrc32Table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        t[i] = crc;
    }
    return t;
}

constexpr std::array<uint8_t, 256> kCrc8Table = makeCrc8Table();
constexpr std::array<uint32_t, 256> kCrc32Table = makeCrc32Table();

uint8_t reverseBits(uint8_t v) {
    v = uint8_t((v & 0xF0) >> 4 | (v & 0x0F) << 4);
    v = uint8_t((v & 0xCC) >> 2 | (v & 0x33) << 2);
    v = uint8_t((v & 0xAA) >> 1 | (v & 0x55) << 1);
    return v;
}

}  // namespace

void Sha256::transform(Sha256& ctx) { compress(ctx.h, ctx.block); }

void Sha256::update(Sha256& ctx, const uint8_t* data, uint32_t length) {
    if (length == 0 || data == nullptr) return;
    const uint32_t used = uint32_t(ctx.count % 64);
    ctx.count += length;
    if (length < 64 - used) {
        std::memcpy(ctx.block + used, data, length);
        return;
    }
    const uint32_t fill = 64 - used;
    std::memcpy(ctx.block + used, data, fill);
    compress(ctx.h, ctx.block);
    data += fill;
    length -= fill;
    // Whole blocks straight from the caller's buffer: the same result as copying each into
    // ctx.block first, without the copy.
    for (; length >= 64; data += 64, length -= 64) compress(ctx.h, data);
    std::memcpy(ctx.block, data, length);
}

void Sha256::final(Sha256& ctx, uint8_t digest[32]) {
    uint32_t used = uint32_t(ctx.count % 64);
    ctx.block[used++] = 0x80;
    if (used > 56) {
        std::memset(ctx.block + used, 0, 64 - used);
        compress(ctx.h, ctx.block);
        used = 0;
    }
    std::memset(ctx.block + used, 0, 56 - used);
    const uint64_t bits = ctx.count * 8;
    storeBe32(ctx.block + 56, uint32_t(bits >> 32));
    storeBe32(ctx.block + 60, uint32_t(bits));
    compress(ctx.h, ctx.block);
    for (int i = 0; i < 8; ++i) storeBe32(digest + 4 * i, ctx.h[i]);

    std::memcpy(ctx.h, kInitial, sizeof kInitial);
    ctx.count = 0;
    std::memset(ctx.block, 0, sizeof ctx.block);
}

uint8_t calcCrc8(const uint8_t* data, uint32_t length) {
    uint8_t crc = 0;
    if (data == nullptr) return 0;
    for (uint32_t i = 0; i < length; ++i) crc = kCrc8Table[crc ^ data[i]];
    return reverseBits(crc);
}

uint32_t calcCrc32(const uint8_t* data, uint32_t length) {
    if (data == nullptr || length == 0) return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < length; ++i) crc = kCrc32Table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
