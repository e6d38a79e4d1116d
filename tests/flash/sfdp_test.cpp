// SFDP parser: the simulated chip's own table, the edge cases of the field
// decoding, and a mutation loop over untrusted images (fixed seed, bounded
// iterations; in the sanitizer build a read outside a table stops the test).
#include <cstring>
#include <memory>
#include <vector>

#include <board/flash/sfdp/nor_spi_sfdp.h>
#include <kernel/dpl/SystemP.h>

#include "sim/models/qspi.h"
#include "sim/testing.h"

namespace {

uint32_t word(const std::vector<uint8_t> &img, uint32_t at)
{
    uint32_t w = 0;
    for (uint32_t i = 0; i < 4; i++) {
        const uint64_t a = static_cast<uint64_t>(at) + i;
        w |= static_cast<uint32_t>(a < img.size() ? img[a] : 0xFFu) << (8 * i);
    }
    return w;
}

// Copies a table as a program reads it from the flash: at most the record's
// size, bytes past the SFDP space read as 0xFF.
template <typename Table>
uint32_t readTable(const std::vector<uint8_t> &img, uint32_t ptp, uint32_t lengthWords, Table *t)
{
    const uint32_t maxWords = sizeof t->dwords / 4u;
    const uint32_t n = lengthWords < maxWords ? lengthWords : maxWords;
    std::memset(t, 0, sizeof *t);
    for (uint32_t k = 0; k < n; k++) {
        t->dwords[k] = word(img, ptp + 4u * k);
    }
    return lengthWords;
}

NorSpi_SfdpParamHeader header(const std::vector<uint8_t> &img, uint32_t at)
{
    NorSpi_SfdpParamHeader h;
    uint8_t raw[8];
    for (uint32_t i = 0; i < 8; i++) {
        raw[i] = at + i < img.size() ? img[at + i] : 0xFFu;
    }
    std::memcpy(&h, raw, sizeof h);
    return h;
}

uint32_t bitsOf(uint32_t word, uint32_t hi, uint32_t lo) { return (word >> lo) & ((2u << (hi - lo)) - 1u); }

// What the basic-table parser must give for a table of n words, whatever
// they hold: a table shorter than JESD216's 9 words is refused and changes
// nothing; any other gives every field within the range JESD216 gives it.
void checkBfpt(const NorSpi_SfdpBasicFlashParamTable &t, uint32_t n)
{
    NorSpi_SfdpGenericDefines d;
    std::memset(&d, n < 9u ? 0xA5 : 0x00, sizeof d);  // cleared by the caller; marked to see a change
    NorSpi_SfdpGenericDefines before = d;
    const int32_t status = NorSpi_Sfdp_parseBfpt(&t, &d, n);
    if (n < 9u) {
        EXPECT_EQ(status, SystemP_FAILED) << n << " words";
        EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0) << "a refused table changes nothing";
        return;
    }
    ASSERT_EQ(status, SystemP_SUCCESS) << n << " words";
    auto w = [&](uint32_t k) { return k <= n ? t.dwords[k - 1u] : 0u; };
    // Density: at most 2^31 bits.
    EXPECT_LE(d.flashSize, 0x10000000u);
    // Page size 2^(word 11 bits 7:4), 256 for a first-revision table.
    EXPECT_EQ(d.pageSize, n >= 11u ? 1u << bitsOf(w(11), 7, 4) : 256u);
    // Page program: 8 us to 64 x 32 us typical, times 2 to 32 at most.
    if (n >= 11u) {
        EXPECT_GE(d.flashWriteTimeout, 16u);
        EXPECT_LE(d.flashWriteTimeout, 64u * 32u * 32u);
        EXPECT_GE(d.flashBusyTimeout, d.chipEraseTimeout) << "the maximum is not below the typical";
        EXPECT_GE(d.chipEraseTimeout, 16000u);
    }
    // Fast reads: mode clocks 3 bits, dummy clocks 5 bits.
    for (uint32_t k = 2u; k <= 5u; k++) {
        EXPECT_LE(d.protos[k].modeClksRd, 7u) << "protocol " << k;
        EXPECT_LE(d.protos[k].dummyClksRd, 31u) << "protocol " << k;
    }
    // Erase types: the block the largest, the sector the smallest below 2^31,
    // and each opcode one the table gives for an erase type of that size.
    EXPECT_LE(d.numSupportedEraseTypes, 4u);
    if (d.numSupportedEraseTypes != 0u) {
        const uint32_t block = d.eraseCfg.blockSize;
        const uint32_t sector = d.eraseCfg.sectorSize;
        EXPECT_EQ(block & (block - 1u), 0u);
        EXPECT_EQ(sector & (sector - 1u), 0u);
        EXPECT_LE(sector, block);
        bool blockOp = false;
        bool sectorOp = false;
        for (uint32_t type = 0; type < 4u; type++) {
            const uint32_t field = bitsOf(w(8u + type / 2u), 16u * (type % 2u) + 15u, 16u * (type % 2u));
            const uint32_t exp = field & 0xFFu;
            if (exp == 0u || exp > 31u) {
                continue;
            }
            EXPECT_GE(block, 1u << exp) << "the block is the largest type";
            if (exp < 31u) {
                EXPECT_LE(sector, 1u << exp) << "the sector is the smallest type";
            }
            blockOp |= (1u << exp) == block && (field >> 8) == d.eraseCfg.cmdBlockErase3B;
            sectorOp |= (1u << exp) == sector && (field >> 8) == d.eraseCfg.cmdSectorErase3B;
        }
        EXPECT_TRUE(blockOp) << "block erase opcode";
        EXPECT_TRUE(sectorOp || sector == 0x80000000u) << "sector erase opcode";
    }
    // Status bits are bit numbers of one status byte.
    EXPECT_LT(d.srWip, 8u);
    EXPECT_LT(d.srWel, 8u);
}

// Every parser over every parameter header of an image, as the diagnostic
// program calls them.
void parseImage(const std::vector<uint8_t> &img, NorSpi_SfdpGenericDefines *d)
{
    std::memset(d, 0, sizeof *d);
    const uint32_t headers = (img.size() > 6 ? img[6] : 0u) + 1u;
    auto bfpt = std::make_unique<NorSpi_SfdpBasicFlashParamTable>();
    auto bait = std::make_unique<NorSpi_Sfdp4ByteAddressingParamTable>();
    auto xpt1 = std::make_unique<NorSpi_SfdpProfile1ParamTable>();
    auto sccr = std::make_unique<NorSpi_SfdpSCCRParamTable>();
    auto smpt = std::make_unique<NorSpi_SfdpSectorMapParamTable>();
    for (uint32_t i = 0; i < headers && i < 14u; i++) {
        const NorSpi_SfdpParamHeader h = header(img, 8u + 8u * i);
        const uint32_t id = (static_cast<uint32_t>(h.paramIdMsb) << 8) | h.paramIdLsb;
        const uint32_t ptp = NorSpi_Sfdp_getPtp(&h);
        (void)NorSpi_Sfdp_getParameterTableName(id);
        switch (id) {
        case NOR_SPI_SFDP_BASIC_PARAM_TABLE_ID: {
            const uint32_t n = readTable(img, ptp, h.paramTableLength, bfpt.get());
            checkBfpt(*bfpt, n);
            const int32_t status = NorSpi_Sfdp_parseBfpt(bfpt.get(), d, n);
            EXPECT_EQ(status, n < 9u ? SystemP_FAILED : SystemP_SUCCESS);
            break;
        }
        case NOR_SPI_SFDP_4BYTE_ADDR_INSTR_TABLE_ID:
            readTable(img, ptp, h.paramTableLength, bait.get());
            EXPECT_EQ(NorSpi_Sfdp_parse4bait(bait.get(), d), 0);
            break;
        case NOR_SPI_SFDP_NOR_SPI_PROFILE_TABLE_ID:
            readTable(img, ptp, h.paramTableLength, xpt1.get());
            EXPECT_EQ(NorSpi_Sfdp_parseXpt1(xpt1.get(), d), 0);
            break;
        case NOR_SPI_SFDP_SCCR_TABLE_ID:
            EXPECT_EQ(NorSpi_Sfdp_parseSccr(sccr.get(), d, readTable(img, ptp, h.paramTableLength, sccr.get())), 0);
            break;
        case NOR_SPI_SFDP_SECTOR_MAP_TABLE_ID:
            readTable(img, ptp, h.paramTableLength, smpt.get());
            EXPECT_EQ(NorSpi_Sfdp_parseSmpt(smpt.get()), 0);
            break;
        default:
            break;
        }
    }
}

NorSpi_SfdpBasicFlashParamTable bfptOf(std::initializer_list<std::pair<uint32_t, uint32_t>> words)
{
    NorSpi_SfdpBasicFlashParamTable t{};
    for (const auto &w : words) {
        t.dwords[w.first - 1u] = w.second;
    }
    return t;
}

}  // namespace

// The chip's table decodes to the configured part's records.
SIM_TEST(Sfdp, ChipTableDescribesTheConfiguredPart)
{
    const std::vector<uint8_t> &img = sim::qspi::sfdp();
    ASSERT_EQ(word(img, 0), NOR_SPI_SFDP_SIGNATURE);
    NorSpi_SfdpGenericDefines d;
    parseImage(img, &d);
    EXPECT_EQ(d.flashSize, 0x400000u);
    EXPECT_EQ(d.pageSize, 256u);
    EXPECT_EQ(d.eraseCfg.sectorSize, 0x1000u);
    EXPECT_EQ(d.eraseCfg.cmdSectorErase3B, 0x20u);
    EXPECT_EQ(d.eraseCfg.blockSize, 0x10000u);
    EXPECT_EQ(d.eraseCfg.cmdBlockErase3B, 0xD8u);
    EXPECT_EQ(d.cmdChipErase, 0xC7u);
    EXPECT_EQ(d.protos[3].cmdRd, 0x6Bu);
    EXPECT_EQ(d.protos[3].dummyClksRd, 8u);
    EXPECT_EQ(d.protos[3].enableType, 2u);
    EXPECT_EQ(d.protos[2].cmdRd, 0x3Bu);
    EXPECT_EQ(d.protos[1].cmdRd, 0x03u);
    EXPECT_EQ(d.addrByteSupport, 0u);
    EXPECT_EQ(d.fourByteAddrEnSeq, 0u);
    EXPECT_EQ(d.rstType, 0x10u);
    EXPECT_EQ(d.srWip, 0u);
    EXPECT_EQ(d.srWel, 1u);
    EXPECT_EQ(d.flashWriteTimeout, 6u * 512u) << "page program: 512 us typical, 6 x at most";
    EXPECT_EQ(d.chipEraseTimeout, 16000000u);
    EXPECT_EQ(d.flashBusyTimeout, 6u * 16000000u) << "chip erase: 16 s typical, 6 x at most";
}

SIM_TEST(Sfdp, Density)
{
    const struct {
        uint32_t dword2, size;
    } cases[] = {{0x01FFFFFFu, 0x400000u}, {0x8000001Fu, 0x10000000u}, {0x80000021u, 0u}, {0x80000040u, 0u},
                 {0x7FFFFFFFu, 0x10000000u}};
    for (const auto &c : cases) {
        const NorSpi_SfdpBasicFlashParamTable t = bfptOf({{2u, c.dword2}});
        NorSpi_SfdpGenericDefines d{};
        NorSpi_Sfdp_parseBfpt(&t, &d, 9u);
        EXPECT_EQ(d.flashSize, c.size) << std::hex << c.dword2;
    }
}

// The maximum chip erase time takes the erase multiplier (word 10 bits
// 3:0), the maximum page program time the program one (word 11 bits 3:0).
SIM_TEST(Sfdp, ChipEraseMaximumTakesTheEraseMultiplier)
{
    // Word 10: erase multiplier 15 (x 32); word 11: program multiplier 0
    // (x 2), page program 512 us, chip erase 16 s typical.
    const NorSpi_SfdpBasicFlashParamTable t =
        bfptOf({{2u, 0x01FFFFFFu}, {10u, 0x00C549DFu}, {11u, 0xC303E780u}, {16u, 0x00001081u}});
    NorSpi_SfdpGenericDefines d{};
    ASSERT_EQ(NorSpi_Sfdp_parseBfpt(&t, &d, 16u), SystemP_SUCCESS);
    EXPECT_EQ(d.flashWriteTimeout, 2u * 512u);
    EXPECT_EQ(d.chipEraseTimeout, 16000000u);
    EXPECT_EQ(d.flashBusyTimeout, 32u * 16000000u);
}

SIM_TEST(Sfdp, FirstRevisionTableStopsEarly)
{
    const NorSpi_SfdpBasicFlashParamTable t = bfptOf({{2u, 0x01FFFFFFu}, {11u, 0xC303E782u}, {16u, 0x00001081u}});
    NorSpi_SfdpGenericDefines d{};
    NorSpi_Sfdp_parseBfpt(&t, &d, 9u);
    EXPECT_EQ(d.pageSize, 256u);
    EXPECT_EQ(d.flashWriteTimeout, 400u);
    EXPECT_EQ(d.rstType, 0x10u);
    EXPECT_EQ(d.protos[3].enableType, 0xFFu);
}

// Words past the table's length are not read, whatever the buffer holds.
SIM_TEST(Sfdp, WordsPastTheTableReadAsZero)
{
    const NorSpi_SfdpBasicFlashParamTable t =
        bfptOf({{11u, 0x00000080u}, {14u, 0x00000004u}, {15u, 0x00200000u}, {16u, 0xB7001F00u}, {17u, 0x6B080000u}});
    NorSpi_SfdpGenericDefines d{};
    NorSpi_Sfdp_parseBfpt(&t, &d, 12u);
    EXPECT_EQ(d.pageSize, 256u) << "word 11 is inside";
    EXPECT_EQ(d.rstType, 0u);
    EXPECT_EQ(d.fourByteAddrEnSeq, 0u);
    EXPECT_EQ(d.protos[3].enableType, 0u);
    EXPECT_EQ(d.deviceBusyType, 0u);
    EXPECT_EQ(d.protos[4].cmdRd, 0u);
    NorSpi_Sfdp_parseBfpt(&t, &d, 255u);
    EXPECT_EQ(d.protos[4].cmdRd, 0x6Bu) << "a declared length above the record is bounded by it";
}

SIM_TEST(Sfdp, EraseTypesAndFourByteOpcodes)
{
    const NorSpi_SfdpBasicFlashParamTable t = bfptOf({{8u, 0x520F200Cu}, {9u, 0x0000D810u}});
    NorSpi_SfdpGenericDefines d{};
    NorSpi_Sfdp_parseBfpt(&t, &d, 9u);
    EXPECT_EQ(d.eraseCfg.sectorSize, 4096u);
    EXPECT_EQ(d.eraseCfg.cmdSectorErase3B, 0x20u);
    EXPECT_EQ(d.eraseCfg.blockSize, 65536u);
    EXPECT_EQ(d.eraseCfg.cmdBlockErase4B, 0xD8u);
    const NorSpi_Sfdp4ByteAddressingParamTable bait = {{(1u << 23) | (1u << 20) | (1u << 4) | (1u << 2), 0x00DC5C21u}};
    NorSpi_Sfdp_parse4bait(&bait, &d);
    EXPECT_EQ(d.eraseCfg.cmdSectorErase4B, 0x21u) << "type 1's byte";
    EXPECT_EQ(d.eraseCfg.cmdBlockErase4B, 0xDCu) << "type 3's byte";
    EXPECT_EQ(d.protos[4].cmdWr, 0x84u);
    EXPECT_EQ(d.protos[4].cmdRd, 0x7Cu);
    EXPECT_EQ(d.protos[3].cmdRd, 0x6Cu);
    EXPECT_EQ(d.protos[2].cmdRd, 0x3Cu);
    // Exponents of 32 and more describe no erase of a 32-bit flash.
    const NorSpi_SfdpBasicFlashParamTable big = bfptOf({{8u, 0xD8FF2040u}});
    NorSpi_SfdpGenericDefines e{};
    NorSpi_Sfdp_parseBfpt(&big, &e, 9u);
    EXPECT_EQ(e.eraseCfg.blockSize, 1u);
    EXPECT_EQ(e.numSupportedEraseTypes, 0u);
}

SIM_TEST(Sfdp, ProfileDummyClocks)
{
    // 200 MHz: none; 166 MHz: 17 clocks, pattern 5.
    const NorSpi_SfdpProfile1ParamTable t = {{0x1000EE00u, 0u, 0u, 0u, (17u << 27) | (5u << 22)}};
    NorSpi_SfdpGenericDefines d{};
    NorSpi_Sfdp_parseXpt1(&t, &d);
    EXPECT_EQ(d.protos[8].cmdRd, 0xEEu);
    EXPECT_EQ(d.protos[8].cmdWr, 0x12u);
    EXPECT_EQ(d.protos[8].dummyClksCmd, 8u);
    EXPECT_EQ(d.protos[8].dummyClksRd, 18u);
    EXPECT_EQ(d.protos[8].dummyCfg.cfgRegBitP, 6u);
}

SIM_TEST(Sfdp, NamesAndPointers)
{
    EXPECT_STREQ(NorSpi_Sfdp_getParameterTableName(0xFF87u), "STATUS CONTROL AND CONFIGURATION REGISTER MAP TABLE");
    EXPECT_EQ(NorSpi_Sfdp_getParameterTableName(0xFF99u), nullptr);
    EXPECT_EQ(NorSpi_Sfdp_getPtp(nullptr), 0xFFFFFFFFu);
    const NorSpi_SfdpParamHeader h = {0x00u, 6u, 1u, 16u, {0x30u, 0x12u, 0x01u}, 0xFFu};
    EXPECT_EQ(NorSpi_Sfdp_getPtp(&h), 0x011230u);
}

// Random byte changes of the chip's image and of tables full of random
// words, with every declared length: a basic table too short is refused and
// every other gives fields within their ranges; the other parsers decode
// whatever they are given (their dummy-cycle patterns are 5 bits or none);
// in the sanitizer build no parser reads outside a table.
SIM_TEST(Sfdp, MutationLoop)
{
    uint32_t state = 0x2545F491u;  // fixed seed
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // The chip's image with headers for every table the parsers read.
    std::vector<uint8_t> base = sim::qspi::sfdp();
    base.resize(0x200, 0xFF);
    base[6] = 5;
    const uint8_t extra[4][8] = {{0x84, 0, 1, 2, 0x80, 1, 0, 0xFF},
                                 {0x05, 0, 1, 5, 0x90, 1, 0, 0xFF},
                                 {0x87, 0, 1, 28, 0xA0, 1, 0, 0xFF},
                                 {0x00, 7, 1, 20, 0x30, 0, 0, 0xFF}};
    for (uint32_t i = 0; i < 4; i++) {
        std::memcpy(&base[24 + 8 * i], extra[i], 8);
    }
    for (uint32_t i = 0x80; i < 0x200; i++) {
        base[i] = static_cast<uint8_t>(next());
    }
    NorSpi_SfdpGenericDefines d;
    for (uint32_t iter = 0; iter < 3000u; iter++) {
        std::vector<uint8_t> img = base;
        const uint32_t changes = 1u + next() % 16u;
        for (uint32_t c = 0; c < changes; c++) {
            img[next() % img.size()] = static_cast<uint8_t>(next());
        }
        img.resize(next() % (img.size() + 1u));  // truncated images too
        img.shrink_to_fit();
        parseImage(img, &d);
        if (::testing::Test::HasFailure()) {
            FAIL() << "iteration " << iter;
        }
    }
    // Every length of every table, over random words.
    auto sccr = std::make_unique<NorSpi_SfdpSCCRParamTable>();
    auto bfpt = std::make_unique<NorSpi_SfdpBasicFlashParamTable>();
    for (uint32_t n = 0; n <= 255u; n++) {
        for (uint32_t &w : sccr->dwords) {
            w = next();
        }
        for (uint32_t &w : bfpt->dwords) {
            w = next();
        }
        checkBfpt(*bfpt, n);
        EXPECT_EQ(NorSpi_Sfdp_parseSccr(sccr.get(), &d, n), 0);
        for (uint32_t c = 0; c <= 40u; c++) {
            const uint8_t pattern = NorSpi_Sfdp_getDummyBitPattern(sccr.get(), c);
            EXPECT_TRUE(pattern == 0xFFu || pattern < 32u) << c << " clocks";
        }
        if (::testing::Test::HasFailure()) {
            FAIL() << "random words, " << n << " words";
        }
    }
}
