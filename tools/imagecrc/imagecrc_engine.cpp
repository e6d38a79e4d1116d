// imagecrc_engine.cpp - parameterised CRC engine with fast CRC-32 paths.
//
// Register forms:
//  - refIn models keep the register reflected in its low `width` bits, so a
//    byte is XORed into the low end and the register shifts right;
//  - other models keep it left-aligned in 32 bits (canonical << (32 - width)),
//    so a byte is XORed into the top end and the register shifts left.
// Either way any width from 1 to 32 runs the same byte table loop.
#include "imagecrc_engine.h"

#include <cstring>

#if defined(__x86_64__)
#include <atomic>
#include <cpuid.h>
#include <immintrin.h>
#endif

extern "C" const ImageCrc_Model ImageCrc_modelCrc32 = {32u, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, true, true};

namespace {

constexpr uint32_t kCrc32Poly          = 0x04C11DB7u;
constexpr uint32_t kCrc32PolyReflected = 0xEDB88320u;

constexpr uint32_t reflect(uint32_t value, uint32_t width)
{
    value = ((value >> 1) & 0x55555555u) | ((value & 0x55555555u) << 1);
    value = ((value >> 2) & 0x33333333u) | ((value & 0x33333333u) << 2);
    value = ((value >> 4) & 0x0F0F0F0Fu) | ((value & 0x0F0F0F0Fu) << 4);
    value = ((value >> 8) & 0x00FF00FFu) | ((value & 0x00FF00FFu) << 8);
    value = (value >> 16) | (value << 16);
    return value >> (32u - width);
}

constexpr uint32_t widthMask(uint32_t width)
{
    return 0xFFFFFFFFu >> (32u - width);
}

// Polynomial in the engine's register form.
constexpr uint32_t registerPoly(const ImageCrc_Model &m)
{
    return m.refIn ? reflect(m.poly, m.width) : (m.poly << (32u - m.width));
}

constexpr uint32_t bitwiseByte(uint32_t reg, uint8_t byte, uint32_t poly, bool reflected)
{
    if (reflected) {
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 1u) ? (reg >> 1) ^ poly : reg >> 1;
        }
    } else {
        reg ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 0x80000000u) ? (reg << 1) ^ poly : reg << 1;
        }
    }
    return reg;
}

// ---- standard CRC-32, eight bytes per step ---------------------------------

struct Slice8Tables {
    uint32_t t[8][256];
};

constexpr Slice8Tables makeSlice8Tables()
{
    Slice8Tables s{};
    for (uint32_t i = 0; i < 256u; ++i) {
        s.t[0][i] = bitwiseByte(0u, static_cast<uint8_t>(i), kCrc32PolyReflected, true);
    }
    for (uint32_t k = 1; k < 8u; ++k) {
        for (uint32_t i = 0; i < 256u; ++i) {
            const uint32_t prev = s.t[k - 1u][i];
            s.t[k][i] = (prev >> 8) ^ s.t[0][prev & 0xFFu];
        }
    }
    return s;
}

alignas(64) constexpr Slice8Tables kSlice8 = makeSlice8Tables();

inline uint32_t loadLe32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
    v = __builtin_bswap32(v);
#endif
    return v;
}

inline uint32_t slice8Step(uint32_t reg, const uint8_t *p)
{
    const auto    &t = kSlice8.t;
    const uint32_t a = loadLe32(p) ^ reg;
    const uint32_t b = loadLe32(p + 4);
    return t[7][a & 0xFFu] ^ t[6][(a >> 8) & 0xFFu] ^ t[5][(a >> 16) & 0xFFu] ^ t[4][a >> 24] ^ t[3][b & 0xFFu] ^
           t[2][(b >> 8) & 0xFFu] ^ t[1][(b >> 16) & 0xFFu] ^ t[0][b >> 24];
}

// x^n mod P for the CRC-32 polynomial, normal bit order.
constexpr uint32_t xPowModP(uint32_t n)
{
    uint32_t r = 1u; // x^0
    while (n-- != 0u) {
        r = (r & 0x80000000u) ? (r << 1) ^ kCrc32Poly : r << 1;
    }
    return r;
}

// a * b mod P, both reflected (bit 31 is x^0).
uint32_t mulModP(uint32_t a, uint32_t b)
{
    uint32_t product = 0u;
    for (uint32_t m = 0x80000000u; m != 0u; m >>= 1) {
        if ((a & m) != 0u) {
            product ^= b;
        }
        b = (b & 1u) ? (b >> 1) ^ kCrc32PolyReflected : b >> 1;
    }
    return product;
}

// Three streams over consecutive thirds of a block run side by side, so the
// table lookups of one do not wait for the others; their registers are then
// joined: reg = s0 * x^(16 S) + s1 * x^(8 S) + s2 (mod P), S bytes per stream.
constexpr size_t   kStreamBytes = 4096u;
constexpr uint32_t kSkipOne     = reflect(xPowModP(8u * kStreamBytes), 32u);
constexpr uint32_t kSkipTwo     = reflect(xPowModP(16u * kStreamBytes), 32u);

uint32_t crc32Slice8(uint32_t reg, const uint8_t *p, size_t n)
{
    while (n >= 3u * kStreamBytes) {
        uint32_t s0 = reg, s1 = 0u, s2 = 0u;
        for (size_t i = 0; i < kStreamBytes; i += 8u) {
            s0 = slice8Step(s0, p + i);
            s1 = slice8Step(s1, p + kStreamBytes + i);
            s2 = slice8Step(s2, p + 2u * kStreamBytes + i);
        }
        reg = mulModP(s0, kSkipTwo) ^ mulModP(s1, kSkipOne) ^ s2;
        p += 3u * kStreamBytes;
        n -= 3u * kStreamBytes;
    }
    while (n >= 8u) {
        reg = slice8Step(reg, p);
        p += 8;
        n -= 8u;
    }
    while (n-- != 0u) {
        reg = (reg >> 8) ^ kSlice8.t[0][(reg ^ *p++) & 0xFFu];
    }
    return reg;
}

// ---- standard CRC-32, carry-less multiply folding (x86-64) -------------------
//
// A 16-byte block loaded little-endian holds message bit k (LSB of byte 0
// first) in bit k, i.e. the coefficient of x^(127-k) of the block.  Its low
// 64-bit lane L is then the high half (times x^64) and its high lane H the low
// half.  Carry-less multiplying two such reflected lanes yields the reflected
// product times x, so folding a block D bits forward,
//     L*x^(64+D) + H*x^D  (mod P),
// takes the lane constants x^(64+D-1) mod P and x^(D-1) mod P, bit-reversed
// over 64 bits.  After folding, the remaining 16 bytes plus the tail have the
// same CRC as the whole input, so they finish on the table path.

#if defined(__x86_64__)

constexpr uint64_t laneConstant(uint32_t exponent)
{
    // bit-reverse over 64 bits of a value of at most 32 bits
    return static_cast<uint64_t>(reflect(xPowModP(exponent), 32u)) << 32;
}

constexpr uint64_t kFold512Low  = laneConstant(64u + 512u - 1u);
constexpr uint64_t kFold512High = laneConstant(512u - 1u);
constexpr uint64_t kFold128Low  = laneConstant(64u + 128u - 1u);
constexpr uint64_t kFold128High = laneConstant(128u - 1u);

constexpr size_t kClmulMinLength = 64u;

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i x, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// n >= kClmulMinLength
__attribute__((target("pclmul,sse2"))) uint32_t crc32Clmul(uint32_t reg, const uint8_t *p, size_t n)
{
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512High), static_cast<long long>(kFold512Low));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
    const auto    load = [](const uint8_t *q) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(q)); };

    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    n -= 64u;

    while (n >= 64u) {
        x0 = _mm_xor_si128(fold(x0, k512), load(p));
        x1 = _mm_xor_si128(fold(x1, k512), load(p + 16));
        x2 = _mm_xor_si128(fold(x2, k512), load(p + 32));
        x3 = _mm_xor_si128(fold(x3, k512), load(p + 48));
        p += 64;
        n -= 64u;
    }
    x0 = _mm_xor_si128(fold(x0, k128), x1);
    x0 = _mm_xor_si128(fold(x0, k128), x2);
    x0 = _mm_xor_si128(fold(x0, k128), x3);
    while (n >= 16u) {
        x0 = _mm_xor_si128(fold(x0, k128), load(p));
        p += 16;
        n -= 16u;
    }

    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(rest), x0);
    return crc32Slice8(crc32Slice8(0u, rest, sizeof rest), p, n);
}

bool cpuHasClmul()
{
    static std::atomic<int> known{-1};
    int has = known.load(std::memory_order_relaxed);
    if (has < 0) {
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        has = (__get_cpuid(1u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PCLMUL) != 0u) ? 1 : 0;
        known.store(has, std::memory_order_relaxed);
    }
    return has != 0;
}

#else

bool cpuHasClmul()
{
    return false;
}

#endif

uint32_t crc32Fast(uint32_t reg, const uint8_t *p, size_t n, bool clmul)
{
#if defined(__x86_64__)
    if (clmul && n >= kClmulMinLength) {
        return crc32Clmul(reg, p, n);
    }
#else
    (void)clmul;
#endif
    return crc32Slice8(reg, p, n);
}

bool isCrc32Family(const ImageCrc_Model &m)
{
    return m.width == 32u && m.poly == kCrc32Poly && m.refIn;
}

bool modelValid(const ImageCrc_Model &m)
{
    if (m.width < 1u || m.width > 32u) {
        return false;
    }
    const uint32_t outside = ~widthMask(m.width);
    return ((m.poly | m.init | m.xorOut) & outside) == 0u;
}

} // namespace

extern "C" int32_t ImageCrc_init(ImageCrc_Engine *engine, const ImageCrc_Model *model, uint32_t path)
{
    if (engine == nullptr || model == nullptr || !modelValid(*model) || path > IMAGECRC_PATH_CLMUL) {
        return IMAGECRC_STATUS_BAD_ARGUMENT;
    }
    const bool crc32Family = isCrc32Family(*model);
    const bool clmul       = cpuHasClmul();
    if (path == IMAGECRC_PATH_AUTO) {
        path = !crc32Family ? IMAGECRC_PATH_TABLE : (clmul ? IMAGECRC_PATH_CLMUL : IMAGECRC_PATH_SLICE8);
    } else if ((path == IMAGECRC_PATH_SLICE8 && !crc32Family) ||
               (path == IMAGECRC_PATH_CLMUL && !(crc32Family && clmul))) {
        return IMAGECRC_STATUS_UNSUPPORTED;
    }

    engine->model = *model;
    engine->path  = path;
    if (path == IMAGECRC_PATH_TABLE) {
        const uint32_t poly = registerPoly(*model);
        for (uint32_t i = 0; i < 256u; ++i) {
            engine->table[i] = bitwiseByte(0u, static_cast<uint8_t>(i), poly, model->refIn);
        }
    }
    ImageCrc_reset(engine);
    return IMAGECRC_STATUS_SUCCESS;
}

extern "C" void ImageCrc_reset(ImageCrc_Engine *engine)
{
    if (engine == nullptr) {
        return;
    }
    const ImageCrc_Model &m = engine->model;
    engine->reg             = m.refIn ? reflect(m.init, m.width) : (m.init << (32u - m.width));
}

extern "C" int32_t ImageCrc_update(ImageCrc_Engine *engine, const void *data, size_t length)
{
    if (engine == nullptr || (data == nullptr && length != 0u)) {
        return IMAGECRC_STATUS_BAD_ARGUMENT;
    }
    const auto *p   = static_cast<const uint8_t *>(data);
    uint32_t    reg = engine->reg;
    const bool  ref = engine->model.refIn;

    switch (engine->path) {
    case IMAGECRC_PATH_SLICE8:
    case IMAGECRC_PATH_CLMUL:
        reg = crc32Fast(reg, p, length, engine->path == IMAGECRC_PATH_CLMUL);
        break;
    case IMAGECRC_PATH_TABLE: {
        const uint32_t *t = engine->table;
        if (ref) {
            for (size_t i = 0; i < length; ++i) {
                reg = (reg >> 8) ^ t[(reg ^ p[i]) & 0xFFu];
            }
        } else {
            for (size_t i = 0; i < length; ++i) {
                reg = (reg << 8) ^ t[(reg >> 24) ^ p[i]];
            }
        }
        break;
    }
    default: { // IMAGECRC_PATH_BITWISE
        const uint32_t poly = registerPoly(engine->model);
        for (size_t i = 0; i < length; ++i) {
            reg = bitwiseByte(reg, p[i], poly, ref);
        }
        break;
    }
    }
    engine->reg = reg;
    return IMAGECRC_STATUS_SUCCESS;
}

extern "C" uint32_t ImageCrc_value(const ImageCrc_Engine *engine)
{
    if (engine == nullptr) {
        return 0u;
    }
    const ImageCrc_Model &m         = engine->model;
    const uint32_t        canonical = m.refIn ? reflect(engine->reg, m.width) : (engine->reg >> (32u - m.width));
    const uint32_t        out       = m.refOut ? reflect(canonical, m.width) : canonical;
    return (out ^ m.xorOut) & widthMask(m.width);
}

extern "C" uint32_t ImageCrc_crc32(uint32_t crc, const void *data, size_t length)
{
    if (data == nullptr) {
        return crc;
    }
    return crc32Fast(crc ^ 0xFFFFFFFFu, static_cast<const uint8_t *>(data), length, cpuHasClmul()) ^ 0xFFFFFFFFu;
}
