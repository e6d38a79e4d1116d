// Engine tests: pure computation, no files, no host libraries, so they run on
// the firmware target as well.
#include "imagecrc_engine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#ifdef IMAGECRC_TEST_C_CALLER
// Defined in the C11-built caller; it returns 0 when init or update fails and otherwise the
// engine's CRC-32 of the bytes, so a zero result there means the C path failed.
extern "C" uint32_t ImageCrcTest_crc32FromC(const void *data, size_t length);
#endif

namespace {

// The nine ASCII digits whose CRC is each catalogue entry's check value; there is no terminating
// zero, so sizeof gives 9.
const uint8_t kCheckInput[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// Every path the tests loop over; SLICE8 and CLMUL may answer UNSUPPORTED, so each loop over this
// table handles that status before feeding data.
const uint32_t kAllPaths[] = {IMAGECRC_PATH_AUTO, IMAGECRC_PATH_BITWISE, IMAGECRC_PATH_TABLE, IMAGECRC_PATH_SLICE8,
                              IMAGECRC_PATH_CLMUL};

// One row of the catalogue below: a display name for failure messages, the model handed to
// ImageCrc_init, and the expected CRC of kCheckInput.
struct CatalogueEntry {
    const char    *name;
    ImageCrc_Model model; // width, poly, init, xorOut, refIn, refOut
    uint32_t       check; // CRC of "123456789"
};

// Check values of the public catalogue of parameterised CRC algorithms.
const CatalogueEntry kCatalogue[] = {
    {"CRC-32/ISO-HDLC", {32u, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, true, true}, 0xCBF43926u},
    {"CRC-32/JAMCRC", {32u, 0x04C11DB7u, 0xFFFFFFFFu, 0x00000000u, true, true}, 0x340BC6D9u},
    {"CRC-32/ISCSI", {32u, 0x1EDC6F41u, 0xFFFFFFFFu, 0xFFFFFFFFu, true, true}, 0xE3069283u},
    {"CRC-32/BZIP2", {32u, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, false, false}, 0xFC891918u},
    {"CRC-32/MPEG-2", {32u, 0x04C11DB7u, 0xFFFFFFFFu, 0x00000000u, false, false}, 0x0376E6E7u},
    {"CRC-32/XFER", {32u, 0x000000AFu, 0x00000000u, 0x00000000u, false, false}, 0xBD0BE338u},
    {"CRC-24/OPENPGP", {24u, 0x864CFBu, 0xB704CEu, 0x000000u, false, false}, 0x21CF02u},
    {"CRC-16/IBM-3740", {16u, 0x1021u, 0xFFFFu, 0x0000u, false, false}, 0x29B1u},
    {"CRC-16/XMODEM", {16u, 0x1021u, 0x0000u, 0x0000u, false, false}, 0x31C3u},
    {"CRC-16/KERMIT", {16u, 0x1021u, 0x0000u, 0x0000u, true, true}, 0x2189u},
    {"CRC-16/ARC", {16u, 0x8005u, 0x0000u, 0x0000u, true, true}, 0xBB3Du},
    {"CRC-12/UMTS", {12u, 0x80Fu, 0x000u, 0x000u, false, true}, 0xDAFu},
    {"CRC-8/SMBUS", {8u, 0x07u, 0x00u, 0x00u, false, false}, 0xF4u},
    {"CRC-8/MAXIM-DOW", {8u, 0x31u, 0x00u, 0x00u, true, true}, 0xA1u},
    {"CRC-7/MMC", {7u, 0x09u, 0x00u, 0x00u, false, false}, 0x75u},
    {"CRC-5/USB", {5u, 0x05u, 0x1Fu, 0x1Fu, true, true}, 0x19u},
    {"CRC-3/GSM", {3u, 0x3u, 0x0u, 0x7u, false, false}, 0x4u},
};

// The models the tests expect SLICE8 and CLMUL to accept: width 32, the standard polynomial,
// reflected input. Init and xorOut do not matter, so in the catalogue this matches ISO-HDLC and
// JAMCRC; ISCSI has another polynomial and BZIP2/MPEG-2 are not reflected.
bool isCrc32Family(const ImageCrc_Model &m)
{
    return m.width == 32u && m.poly == 0x04C11DB7u && m.refIn;
}

// The standard CRC-32 exactly as the tool's algorithm is written down: reflect
// each byte, XOR it into the top of the register, shift left eight times with
// the polynomial, then reflect the register and invert it.
uint8_t reflect8(uint8_t v)
{
    // Bit i of v becomes bit 7-i of r, e.g. 0x01 gives 0x80 and '1' (0x31) gives 0x8C.
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) {
        r = static_cast<uint8_t>((r << 1) | ((v >> i) & 1u));
    }
    return r;
}

// Same bit reversal over 32 bits; it turns the MSB-first register back into the reflected output
// order.
uint32_t reflect32(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i) {
        r = (r << 1) | ((v >> i) & 1u);
    }
    return r;
}

// Shifting left with reflected input bytes and reflecting the register at the end gives the same
// result as the usual right-shifting reflected CRC-32, so the engine's fast paths are checked
// against an independent form; for kCheckInput it yields 0xCBF43926.
uint32_t referenceCrc32(const uint8_t *p, size_t n)
{
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        // The reflected byte goes into bits 31..24, the end that leaves the register first.
        reg ^= static_cast<uint32_t>(reflect8(p[i])) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            // The top bit is tested before the shift; when it was set, the polynomial is XORed in
            // after the shift drops it.
            reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
        }
    }
    return reflect32(reg) ^ 0xFFFFFFFFu;
}

// Deterministic pseudo-random bytes (xorshift32).
void fillPattern(uint8_t *p, size_t n, uint32_t seed)
{
    // xorshift32: a zero seed would stay zero and give all-zero bytes, so every seed used is
    // non-zero; only the top byte of the state is kept.
    uint32_t s = seed;
    for (size_t i = 0; i < n; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        p[i] = static_cast<uint8_t>(s >> 24);
    }
}

// Uses EXPECT instead of ASSERT because gtest's ASSERT needs a void function and this one returns
// the CRC; a failed init is reported but the value is still read.
uint32_t crcOf(const ImageCrc_Model &model, uint32_t path, const uint8_t *p, size_t n)
{
    ImageCrc_Engine engine;
    EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_init(&engine, &model, path));
    EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, p, n));
    return ImageCrc_value(&engine);
}

// Lengths around every block edge of the fast paths (8, 16 and 64 bytes).
const size_t kLengths[] = {0,   1,   2,   3,   4,   5,   7,   8,   9,   15,  16,  17,   31,   32,   33,  47,
                           48,  63,  64,  65,  79,  80,  95,  127, 128, 129, 191, 192, 255, 256, 257, 1000,
                           1023, 1024, 1500, 2000};
// Start offsets into the buffer: 1, 3, 7 and 13 leave the data misaligned, 0 and 8 keep it on an
// eight-byte boundary.
const size_t kOffsets[] = {0, 1, 3, 7, 8, 13};

// Room for the longest length (2000) read from the largest offset (13), with spare bytes.
constexpr size_t kBufferSize = 2048u + 16u;

class ImageCrcEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from the same pseudo-random buffer, so every expected value is
        // reproducible.
        fillPattern(buffer, sizeof buffer, 0x12345678u);
    }

    uint8_t buffer[kBufferSize];
};

// For a model outside the CRC-32 family SLICE8 and CLMUL must refuse; for a family model only
// CLMUL may refuse, when the CPU lacks the instruction; every other combination must initialise
// and produce the catalogue check value.
TEST(ImageCrcCatalogue, CheckValuesOnEveryPath)
{
    for (const CatalogueEntry &entry : kCatalogue) {
        for (uint32_t path : kAllPaths) {
            ImageCrc_Engine engine;
            const int32_t   status = ImageCrc_init(&engine, &entry.model, path);
            if (path == IMAGECRC_PATH_SLICE8 || path == IMAGECRC_PATH_CLMUL) {
                if (!isCrc32Family(entry.model)) {
                    EXPECT_EQ(IMAGECRC_STATUS_UNSUPPORTED, status) << entry.name << " path " << path;
                    continue;
                }
                if (path == IMAGECRC_PATH_CLMUL && status == IMAGECRC_STATUS_UNSUPPORTED) {
                    continue; // CPU without carry-less multiply
                }
            }
            ASSERT_EQ(IMAGECRC_STATUS_SUCCESS, status) << entry.name << " path " << path;
            // AUTO must be resolved into a concrete path stored in the engine.
            EXPECT_NE(IMAGECRC_PATH_AUTO, engine.path);
            EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, kCheckInput, sizeof kCheckInput));
            EXPECT_EQ(entry.check, ImageCrc_value(&engine)) << entry.name << " path " << path;
        }
    }
}

// The expected value assumes the output stage reflects the register only when refIn and refOut
// differ, and XORs xorOut last; e.g. CRC-5/USB has init 0x1F, equal reflections and xorOut 0x1F,
// so the empty CRC is 0, while CRC-3/GSM gives 0x7.
TEST(ImageCrcCatalogue, EmptyInputGivesInitThroughOutputStage)
{
    // With no data the register keeps init; the output stage still applies.
    for (const CatalogueEntry &entry : kCatalogue) {
        const ImageCrc_Model &m        = entry.model;
        uint32_t              expected = m.init;
        if (m.refIn != m.refOut) {
            uint32_t r = 0;
            // Reverses only the low width bits, the same way as reflect8 and reflect32 do for
            // fixed widths.
            for (uint32_t i = 0; i < m.width; ++i) {
                r = (r << 1) | ((expected >> i) & 1u);
            }
            expected = r;
        }
        expected ^= m.xorOut;
        // A valid pointer with length 0, so the no-data case is tested without relying on a null
        // pointer.
        EXPECT_EQ(expected, crcOf(m, IMAGECRC_PATH_AUTO, kCheckInput, 0)) << entry.name;
    }
}

// Every length from kLengths at every offset on every path must match the bit-by-bit reference;
// only CLMUL is allowed to refuse the standard model.
TEST_F(ImageCrcEngine, Crc32PathsMatchBitByBitDefinition)
{
    for (size_t length : kLengths) {
        for (size_t offset : kOffsets) {
            const uint8_t *p        = buffer + offset;
            const uint32_t expected = referenceCrc32(p, length);
            for (uint32_t path : kAllPaths) {
                ImageCrc_Engine engine;
                if (ImageCrc_init(&engine, &ImageCrc_modelCrc32, path) != IMAGECRC_STATUS_SUCCESS) {
                    ASSERT_EQ(IMAGECRC_PATH_CLMUL, path);
                    continue;
                }
                EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, p, length));
                EXPECT_EQ(expected, ImageCrc_value(&engine))
                    << "path " << path << " length " << length << " offset " << offset;
            }
            // With a starting value of 0, ImageCrc_crc32 gives the CRC of the data alone, matching
            // the engine over the same bytes.
            EXPECT_EQ(expected, ImageCrc_crc32(0u, p, length)) << "length " << length << " offset " << offset;
        }
    }
}

TEST(ImageCrcLongInput, Crc32PathsMatchDefinitionAcrossStreamBlocks)
{
    // The eight-byte path joins three 4 KiB streams per 12 KiB block; cover
    // whole blocks, partial blocks and registers that stay zero.
    static uint8_t long_[2u * 12288u + 64u];
    // One byte short of a block, an exact block, one byte over, a block plus a stream short by one
    // byte, and two blocks with a 13-byte tail.
    const size_t   lengths[] = {12287, 12288, 12289, 12288 + 4095, 24576 + 13};
    // All-zero, all-one and constant bytes are run before pseudo-random content, so registers that
    // stay constant across a join are covered.
    const uint8_t  fills[]   = {0x00, 0xFF, 0x5A};
    for (int content = 0; content < 4; ++content) {
        if (content < 3) {
            for (uint8_t &b : long_) {
                b = fills[content];
            }
        } else {
            fillPattern(long_, sizeof long_, 0xCAFEF00Du);
        }
        for (size_t length : lengths) {
            for (size_t offset : {size_t{0}, size_t{3}}) {
                const uint8_t *p        = long_ + offset;
                const uint32_t expected = referenceCrc32(p, length);
                for (uint32_t path : kAllPaths) {
                    ImageCrc_Engine engine;
                    // BITWISE is left out here; only the other paths are compared with the
                    // reference on these long inputs.
                    if (path == IMAGECRC_PATH_BITWISE ||
                        ImageCrc_init(&engine, &ImageCrc_modelCrc32, path) != IMAGECRC_STATUS_SUCCESS) {
                        continue;
                    }
                    EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, p, length));
                    EXPECT_EQ(expected, ImageCrc_value(&engine))
                        << "content " << content << " path " << path << " length " << length << " offset " << offset;
                }
            }
        }
        // A register of zero at a join: CRC-32 without pre- and post-inversion.
        const ImageCrc_Model rawCrc32 = {32u, 0x04C11DB7u, 0u, 0u, true, true};
        // With init and xorOut both 0 and the all-zero content of round 0, the register stays zero
        // the whole way; comparing SLICE8 with TABLE checks that joining zero stream registers
        // still matches. This model is in the CRC-32 family, so SLICE8 accepts it.
        EXPECT_EQ(crcOf(rawCrc32, IMAGECRC_PATH_TABLE, long_, 24576 + 13),
                  crcOf(rawCrc32, IMAGECRC_PATH_SLICE8, long_, 24576 + 13))
            << "content " << content;
    }
}

// For every catalogue model, including those the fast paths refuse, the table path must match the
// bitwise path at a misaligned start (offset 5) for every length.
TEST_F(ImageCrcEngine, TableMatchesBitwiseForOtherModels)
{
    for (const CatalogueEntry &entry : kCatalogue) {
        for (size_t length : kLengths) {
            const uint8_t *p = buffer + 5;
            EXPECT_EQ(crcOf(entry.model, IMAGECRC_PATH_BITWISE, p, length),
                      crcOf(entry.model, IMAGECRC_PATH_TABLE, p, length))
                << entry.name << " length " << length;
        }
    }
}

TEST_F(ImageCrcEngine, PiecewiseFeedingMatchesOneShot)
{
    // Total bytes fed; with offset 0 it fits in the buffer.
    const size_t   total    = 2000u;
    const size_t   pieces[] = {1, 3, 16, 63, 64, 65, 200, 1999};
    const uint32_t expected = referenceCrc32(buffer, total);
    for (uint32_t path : kAllPaths) {
        ImageCrc_Engine engine;
        if (ImageCrc_init(&engine, &ImageCrc_modelCrc32, path) != IMAGECRC_STATUS_SUCCESS) {
            ASSERT_EQ(IMAGECRC_PATH_CLMUL, path);
            continue;
        }
        for (size_t piece : pieces) {
            // Reset restarts the same engine with its model and path, so one init serves every
            // piece size.
            ImageCrc_reset(&engine);
            for (size_t done = 0; done < total; done += piece) {
                // The last piece is cut short, e.g. piece 63 feeds 31 full pieces (1953 bytes) and
                // then 47, and piece 1999 feeds 1999 then 1.
                const size_t n = (total - done < piece) ? total - done : piece;
                EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, buffer + done, n));
            }
            EXPECT_EQ(expected, ImageCrc_value(&engine)) << "path " << path << " piece " << piece;
        }
    }

    // Continuing from an earlier CRC value.
    for (size_t split : kLengths) {
        // The finished CRC of the first part is passed as the starting value for the rest; split
        // never exceeds 2000, so total - split cannot wrap.
        const uint32_t first = ImageCrc_crc32(0u, buffer, split);
        EXPECT_EQ(expected, ImageCrc_crc32(first, buffer + split, total - split)) << "split " << split;
    }
}

TEST_F(ImageCrcEngine, ValueLeavesComputationRunningAndResetRestarts)
{
    // Index 7 depends on the catalogue's order; the check value 0x29B1 below assumes that row.
    const ImageCrc_Model &crc16 = kCatalogue[7].model; // CRC-16/IBM-3740
    ImageCrc_Engine       engine;
    ASSERT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_init(&engine, &crc16, IMAGECRC_PATH_AUTO));
    EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, kCheckInput, 4));
    // After four bytes the running value must equal a fresh bitwise CRC of those four, so reading
    // the value leaves the state able to continue.
    EXPECT_EQ(crcOf(crc16, IMAGECRC_PATH_BITWISE, kCheckInput, 4), ImageCrc_value(&engine));
    EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, kCheckInput + 4, 5));
    EXPECT_EQ(0x29B1u, ImageCrc_value(&engine));

    ImageCrc_reset(&engine);
    // After reset with no data the value is init (0xFFFF), since this model has xorOut 0 and no
    // reflection difference.
    EXPECT_EQ(0xFFFFu, ImageCrc_value(&engine));
    EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, kCheckInput, sizeof kCheckInput));
    EXPECT_EQ(0x29B1u, ImageCrc_value(&engine));
}

TEST(ImageCrcArguments, BadModelsAndPathsAreRejected)
{
    // Each model breaks one range rule; the last one has xorOut 0x3F, one bit beyond width 5.
    const ImageCrc_Model bad[] = {
        {0u, 0x1u, 0u, 0u, false, false},                   // no width
        {33u, 0x1u, 0u, 0u, false, false},                  // wider than 32 bits
        {16u, 0x11021u, 0u, 0u, false, false},              // polynomial wider than the width
        {16u, 0x1021u, 0x10000u, 0u, false, false},         // init wider than the width
        {5u, 0x05u, 0x1Fu, 0x3Fu, true, true},              // xorOut wider than the width
    };
    ImageCrc_Engine engine;
    for (const ImageCrc_Model &model : bad) {
        EXPECT_EQ(IMAGECRC_STATUS_BAD_ARGUMENT, ImageCrc_init(&engine, &model, IMAGECRC_PATH_AUTO))
            << "width " << model.width << " poly " << model.poly;
    }
    EXPECT_EQ(IMAGECRC_STATUS_BAD_ARGUMENT, ImageCrc_init(nullptr, &ImageCrc_modelCrc32, IMAGECRC_PATH_AUTO));
    EXPECT_EQ(IMAGECRC_STATUS_BAD_ARGUMENT, ImageCrc_init(&engine, nullptr, IMAGECRC_PATH_AUTO));
    // The first value after CLMUL is expected to be refused as a bad argument, not as unsupported.
    EXPECT_EQ(IMAGECRC_STATUS_BAD_ARGUMENT, ImageCrc_init(&engine, &ImageCrc_modelCrc32, IMAGECRC_PATH_CLMUL + 1u));

    const ImageCrc_Model crc32c = kCatalogue[2].model;
    const ImageCrc_Model bzip2  = kCatalogue[3].model;
    // CRC-32C has another polynomial and BZIP2 is not reflected, so the fast paths must refuse
    // both even though their arguments are valid.
    EXPECT_EQ(IMAGECRC_STATUS_UNSUPPORTED, ImageCrc_init(&engine, &crc32c, IMAGECRC_PATH_SLICE8));
    EXPECT_EQ(IMAGECRC_STATUS_UNSUPPORTED, ImageCrc_init(&engine, &bzip2, IMAGECRC_PATH_SLICE8));
    EXPECT_EQ(IMAGECRC_STATUS_UNSUPPORTED, ImageCrc_init(&engine, &bzip2, IMAGECRC_PATH_CLMUL));
#if !defined(__x86_64__)
    // On builds for targets other than x86-64 CLMUL is expected to be unsupported even for the
    // standard model.
    EXPECT_EQ(IMAGECRC_STATUS_UNSUPPORTED, ImageCrc_init(&engine, &ImageCrc_modelCrc32, IMAGECRC_PATH_CLMUL));
#endif
}

TEST(ImageCrcArguments, MissingDataIsRejectedWithoutChangingTheState)
{
    ImageCrc_Engine engine;
    ASSERT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_init(&engine, &ImageCrc_modelCrc32, IMAGECRC_PATH_AUTO));
    EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, kCheckInput, 4));
    // A null pointer with a non-zero length is refused, and the check value at the end shows the
    // state kept the first four bytes unchanged.
    EXPECT_EQ(IMAGECRC_STATUS_BAD_ARGUMENT, ImageCrc_update(&engine, nullptr, 5));
    // A null pointer with length zero is accepted as no data.
    EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, nullptr, 0));
    EXPECT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, kCheckInput + 4, 5));
    EXPECT_EQ(0xCBF43926u, ImageCrc_value(&engine));
    EXPECT_EQ(IMAGECRC_STATUS_BAD_ARGUMENT, ImageCrc_update(nullptr, kCheckInput, 9));
    // ImageCrc_crc32 with null data gives back its starting value unchanged.
    EXPECT_EQ(0x12345678u, ImageCrc_crc32(0x12345678u, nullptr, 9));
}

#ifdef IMAGECRC_TEST_C_CALLER
TEST(ImageCrcCallers, CallableFromC)
{
    // Same check value as the catalogue's CRC-32/ISO-HDLC row, computed through the C caller.
    EXPECT_EQ(0xCBF43926u, ImageCrcTest_crc32FromC(kCheckInput, sizeof kCheckInput));
}
#endif

} // namespace
