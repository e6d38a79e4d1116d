// SFDP parser: the basic flash parameter table, the 4-byte address
// instruction table, the NOR SPI profile 1.0 table and the status, control
// and configuration register map, into NorSpi_SfdpGenericDefines.
#include <board/flash/sfdp/nor_spi_sfdp.h>

#include <stddef.h>

#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

// Parallel to gNorSpi_Sfdp_ParamTableNames: the id at index i names the table at index i, and
// NorSpi_Sfdp_getParameterTableName depends on both arrays keeping the same order and length.
const uint32_t gNorSpi_Sfdp_ParamTableIds[NOR_SPI_SFDP_NUM_PARAM_TABLES] = {
    0xFF00U, 0xFF81U, 0xFF03U, 0xFF84U, 0xFF05U, 0xFF06U, 0xFF87U,
    0xFF88U, 0xFF09U, 0xFF0AU, 0xFF8BU, 0xFF0CU, 0xFF8DU,
};

const char *const gNorSpi_Sfdp_ParamTableNames[NOR_SPI_SFDP_NUM_PARAM_TABLES] = {
    "BASIC PARAMETER TABLE",
    "SECTOR MAP TABLE",
    "RPMC TABLE",
    "4 BYTE ADDRESSING MODE INSTRUCTIONS TABLE",
    "NOR SPI PROFILE TABLE ",
    "NOR SPI PROFILE 2.0 TABLE",
    "STATUS CONTROL AND CONFIGURATION REGISTER MAP TABLE",
    "STATUS CONTROL AND CONFIGURATION REGISTER MAP MULTISPI OFFSETS TABLE",
    "STATUS CONTROL AND CONFIGURATION REGISTER MAP NOR SPI PROFILE 2.0  TABLE",
    "OCTAL DDR MODE COMMAND SEQUENCE TABLE",
    "LONG LATENCY NVM MEDIA SPECIFIC PARAMETER TABLE",
    "QUAD IO WITH DS TABLE",
    "QUAD DDR MODE COMMAND SEQUENCE TABLE",
};

namespace {

// One past the last erase-type index (0..3). It marks that no erase type was chosen, and
// parse4bait tests `< kNoEraseType` before using an index.
constexpr uint32_t kNoEraseType = 4U;
// Returned when no dummy-cycle pattern exists. Also stored as an enable type or byte order to mark
// a field the basic table does not give.
constexpr uint8_t kNotSupported = 0xFFU;

// Erase-type indexes the basic table chose, for the 4-byte address table.
uint32_t gSectorIdx = kNoEraseType;
// Both indexes are file-wide and shared by every parse. NorSpi_Sfdp_parse4bait reads them, so it
// must run after NorSpi_Sfdp_parseBfpt or NorSpi_Sfdp_getEraseSizes. Before that they hold 4, and
// the 4-byte erase opcodes stay unchanged.
uint32_t gBlockIdx = kNoEraseType;

// DWORD k (1-based) of a table of n words: 0 past its end.
uint32_t dword(const uint32_t *words, uint32_t n, uint32_t k) { return (k >= 1U && k <= n) ? words[k - 1U] : 0U; }

// Extracts bits hi..lo inclusive (hi >= lo). The mask is built from 2 << (hi - lo) so a full word
// still works: for bits(w, 31, 0), 2U << 31 wraps to 0, and 0 - 1 gives 0xFFFFFFFF.
uint32_t bits(uint32_t word, uint32_t hi, uint32_t lo) { return (word >> lo) & ((2U << (hi - lo)) - 1U); }

// A typical time in microseconds times a multiplier, saturating.
uint32_t scaled(uint64_t us, uint32_t multiplier)
{
    // `us` is 64-bit, so the product of two 32-bit values cannot wrap. Anything above 32 bits
    // saturates: 0xFFFFFFFF x 32 returns 0xFFFFFFFF.
    const uint64_t t = us * multiplier;
    return t > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<uint32_t>(t);
}

// A fast-read field: opcode in bits 15:8 of `field`, mode clocks 7:5, dummy clocks 4:0.
void setFastRead(FlashCfg_ProtoEnConfig *p, uint32_t field)
{
    // Example: field 0x6B08 gives opcode 0x6B, mode clocks (bits 7:5) 0 and dummy clocks (bits
    // 4:0) 8. A zero opcode leaves the earlier clock values in place, but cmdWr is written either
    // way.
    p->cmdRd = static_cast<uint8_t>(bits(field, 15U, 8U));
    p->cmdWr = 0x02U;
    if (p->cmdRd != 0U) {
        p->modeClksRd = static_cast<uint8_t>(bits(field, 7U, 5U));
        p->dummyClksRd = static_cast<uint16_t>(bits(field, 4U, 0U));
    }
}

// Reads basic-table words 8 and 9, each holding two erase types in 16-bit halves. The low byte is
// the size exponent and the high byte the opcode.
void eraseSizes(const uint32_t *words, uint32_t n, NorSpi_SfdpGenericDefines *d)
{
    uint32_t exps[4];
    uint8_t ops[4];
    for (uint32_t t = 0U; t < 4U; t++) {
        // Types 0 and 1 come from word 8 and types 2 and 3 from word 9. Example: word 8 =
        // 0xD810200C gives type 0 = 2^12 with opcode 0x20, and type 1 = 2^16 with opcode 0xD8.
        const uint32_t w = dword(words, n, 8U + (t / 2U));
        const uint32_t shift = (t % 2U) * 16U;
        exps[t] = bits(w, shift + 7U, shift);
        ops[t] = static_cast<uint8_t>(bits(w, shift + 15U, shift + 8U));
    }
    // Types of size 2^32 or more cannot be erased in a 32-bit flash: ignored.
    uint32_t block = kNoEraseType;
    uint32_t sector = kNoEraseType;
    uint8_t count = 0U;
    for (uint32_t t = 0U; t < 4U; t++) {
        // An exponent of 0 means the type is absent.
        if (exps[t] == 0U || exps[t] > 31U) {
            continue;
        }
        count++;
        // The block is the largest exponent; on a tie the lower index stays. An exponent of 31 can
        // be the block but never the sector.
        if (block == kNoEraseType || exps[t] > exps[block]) {
            block = t;
        }
        if (exps[t] < 31U && (sector == kNoEraseType || exps[t] < exps[sector])) {
            sector = t;
        }
    }
    d->numSupportedEraseTypes = count;
    // With the example above, block = type 1 (65536 bytes) and sector = type 0 (4096 bytes). With
    // no valid type, blockSize is 1, sectorSize is 1 << 31 and both opcodes are 0.
    d->eraseCfg.blockSize = block == kNoEraseType ? 1U : (1U << exps[block]);
    d->eraseCfg.sectorSize = sector == kNoEraseType ? (1U << 31) : (1U << exps[sector]);
    const uint8_t blockOp = block == kNoEraseType ? 0U : ops[block];
    const uint8_t sectorOp = sector == kNoEraseType ? 0U : ops[sector];
    d->eraseCfg.cmdBlockErase3B = blockOp;
    // The 4-byte opcodes start equal to the 3-byte ones; NorSpi_Sfdp_parse4bait may overwrite them
    // later.
    d->eraseCfg.cmdBlockErase4B = blockOp;
    d->eraseCfg.cmdSectorErase3B = sectorOp;
    d->eraseCfg.cmdSectorErase4B = sectorOp;
    // The chip-erase opcode is fixed here and not read from the table.
    d->eraseCfg.cmdChipErase = 0xC7U;
    d->cmdChipErase = 0xC7U;
    gBlockIdx = block;
    gSectorIdx = sector;
}

// Looks up a 5-bit pattern in register-map words 11, 12 or 13, depending on the clock count.
// Returns kNotSupported for counts out of range, for an unset entry, or for a word past the
// table's end, which reads as 0.
uint8_t dummyBitPattern(const uint32_t *words, uint32_t n, uint32_t clocks)
{
    // Odd counts round up to even: 7 becomes 8. A count of 0 stays 0 and is refused.
    uint32_t c = clocks + (clocks & 1U);
    uint32_t word;
    uint32_t base;
    if (c >= 22U && c <= 30U) {
        word = dword(words, n, 11U);
        base = 20U;
    } else if (c >= 12U && c <= 20U) {
        word = dword(words, n, 12U);
        base = 10U;
    } else if (c >= 2U && c <= 10U) {
        word = dword(words, n, 13U);
        base = 0U;
    } else {
        return kNotSupported;
    }
    // Each even count c - base in 2..10 selects a 6-bit entry, with its valid flag at bit k = 7,
    // 13, 19, 25 or 31. Example: 8 clocks gives base 0 and k = 25; the flag is word 13 bit 25 and
    // the pattern is bits 24:20.
    const uint32_t k = (3U * (c - base)) + 1U;
    if (((word >> k) & 1U) == 0U) {
        return kNotSupported;
    }
    return static_cast<uint8_t>(bits(word, k - 1U, k - 5U));
}

// A register locator word W of the register map table.
void regConfig(FlashCfg_RegConfig *cfg, uint32_t w, uint32_t dword1)
{
    // The read/write opcodes are always taken. The rest of `cfg` changes only when bit 31 marks
    // the locator as valid.
    cfg->cmdRegRd = static_cast<uint8_t>(bits(w, 15U, 8U));
    cfg->cmdRegWr = static_cast<uint8_t>(bits(w, 7U, 0U));
    if (bits(w, 31U, 31U) != 0U) {
        // Bit 28 selects an addressed register: its address is register-map word 1 plus the offset
        // in bits 23:16.
        if (bits(w, 28U, 28U) != 0U) {
            const uint32_t shift = bits(w, 26U, 24U);
            const uint32_t width = bits(w, 30U, 29U);
            cfg->isAddrReg = 1U;
            cfg->cfgReg = dword1 + bits(w, 23U, 16U);
            cfg->shift = static_cast<uint16_t>(shift);
            // The mask covers the bits above `shift` that bits 30:29 count. Example: shift 3 with
            // field 2 gives (1 << 5) - (1 << 3) = 0x18, i.e. bits 4:3.
            cfg->mask = static_cast<uint16_t>((1U << (width + shift)) - (1U << shift));
        } else {
            cfg->isAddrReg = 0U;
        }
    }
}

}  // namespace

extern "C" {

// Linear search; an id not in the list returns NULL.
const char *NorSpi_Sfdp_getParameterTableName(uint32_t id)
{
    for (uint32_t i = 0U; i < NOR_SPI_SFDP_NUM_PARAM_TABLES; i++) {
        if (gNorSpi_Sfdp_ParamTableIds[i] == id) {
            return gNorSpi_Sfdp_ParamTableNames[i];
        }
    }
    return NULL;
}

// A null header returns 0xFFFFFFFF. Otherwise the three pointer bytes are read little-endian:
// {0x30, 0x00, 0x00} gives 0x30.
uint32_t NorSpi_Sfdp_getPtp(const NorSpi_SfdpParamHeader *paramHeader)
{
    if (paramHeader == NULL) {
        return 0xFFFFFFFFU;
    }
    return (uint32_t)paramHeader->paramTablePtr[0] | ((uint32_t)paramHeader->paramTablePtr[1] << 8) |
           ((uint32_t)paramHeader->paramTablePtr[2] << 16);
}

// Same erase decoding as NorSpi_Sfdp_parseBfpt, including the update of gSectorIdx and gBlockIdx,
// but over the record's full 20 words. Does nothing if either pointer is null.
void NorSpi_Sfdp_getEraseSizes(const NorSpi_SfdpBasicFlashParamTable *bfpt, NorSpi_SfdpGenericDefines *defines)
{
    if (bfpt != NULL && defines != NULL) {
        eraseSizes(bfpt->dwords, NOR_SPI_SFDP_BFPT_MAX_DWORDS, defines);
    }
}

int32_t NorSpi_Sfdp_parseBfpt(const NorSpi_SfdpBasicFlashParamTable *bfpt, NorSpi_SfdpGenericDefines *defines,
                              uint32_t numWords)
{
    // A null argument counts as success and writes nothing.
    if (bfpt == NULL || defines == NULL) {
        return SystemP_SUCCESS;
    }
    // This check comes before any write, so a refused table leaves `defines` as it was.
    if (numWords < NOR_SPI_SFDP_BFPT_MIN_DWORDS) {
        DebugP_logError("Basic parameter table of %u words is too short !!\r\n", (unsigned)numWords);
        return SystemP_FAILED;
    }
    NorSpi_SfdpGenericDefines *d = defines;
    // Words past both the given length and the record's 20 words read as 0 through dword().
    const uint32_t n = numWords < NOR_SPI_SFDP_BFPT_MAX_DWORDS ? numWords : NOR_SPI_SFDP_BFPT_MAX_DWORDS;
    const uint32_t *w = bfpt->dwords;
    FlashCfg_ProtoEnConfig *p = d->protos;

    // These fixed opcodes and the protocol-1 read/write opcodes are set before any table field is
    // decoded.
    d->cmdWren = 0x06U;
    d->cmdRdsr = 0x05U;
    d->idCfg.cmd = 0x9FU;
    d->idCfg.numBytes = 5U;
    p[1].cmdRd = 0x03U;
    p[1].cmdWr = 0x02U;

    const uint32_t d1 = dword(w, n, 1U);
    d->addrByteSupport = static_cast<uint8_t>(bits(d1, 18U, 17U));
    d->dtrSupport = static_cast<uint8_t>(bits(d1, 19U, 19U));

    const uint32_t d2 = dword(w, n, 2U);
    uint32_t densityBits = 0U;
    // With bit 31 clear the field holds the size in bits minus 1: 0x07FFFFFF gives 2^27 bits, so
    // flashSize is 16 MiB. With bit 31 set it is an exponent; any exponent of 32 or more leaves
    // flashSize 0.
    if (bits(d2, 31U, 31U) == 0U) {
        densityBits = (d2 & 0x7FFFFFFFU) + 1U;
    } else {
        const uint32_t exp = d2 & 0x7FFFFFFFU;
        if (exp < 32U) {
            densityBits = 1U << exp;
        } else if (exp >= 64U) {
            DebugP_logError("Bad flash size read from SFDP !! \r\n");
        }
    }
    d->flashSize = densityBits >> 3;

    setFastRead(&p[3], dword(w, n, 3U) >> 16);
    setFastRead(&p[2], dword(w, n, 4U));
    // Word 5 bit 4 gates the fast-read field in the upper half of word 7. Protocol 6 copies
    // protocol 5 only when word 1 reports DTR.
    if (bits(dword(w, n, 5U), 4U, 4U) != 0U) {
        setFastRead(&p[5], dword(w, n, 7U) >> 16);
        if (d->dtrSupport != 0U) {
            p[6] = p[5];
        }
    }
    eraseSizes(w, n, d);

    // Without word 11 (a first-revision table of 9 words, or a 10-word one)
    // the page size and times take the first revision's defaults.
    if (n < 11U) {
        // This path leaves flashBusyTimeout and chipEraseTimeout as the record held them.
        p[3].enableType = p[5].enableType = p[6].enableType = p[7].enableType = p[8].enableType = kNotSupported;
        d->byteOrder = kNotSupported;
        d->pageSize = 256U;
        d->flashWriteTimeout = 400U;
        d->cmdExtType = 2U;
        d->rstType = 0x10U;
        d->deviceBusyType = 1U;
        d->srWel = 1U;
        d->srWip = 0U;
        return SystemP_SUCCESS;
    }

    const uint32_t d11 = dword(w, n, 11U);
    // The exponent sits in bits 7:4: 8 gives 256 bytes.
    d->pageSize = 1U << bits(d11, 7U, 4U);
    // Typical to maximum: 2 x (count + 1), the program's count in word 11
    // bits 3:0, the erases' (chip erase included) in word 10 bits 3:0.
    const uint32_t programMultiplier = 2U * (bits(d11, 3U, 0U) + 1U);
    const uint32_t eraseMultiplier = 2U * (bits(dword(w, n, 10U), 3U, 0U) + 1U);
    // Example: bit 13 clear and bits 12:8 = 10 give a typical time of 8 x 11 = 88 us. A count of 3
    // in bits 3:0 gives a multiplier of 8, so the timeout is 704 us.
    d->flashWriteTimeout =
        scaled((bits(d11, 13U, 13U) != 0U ? 64U : 8U) * (bits(d11, 12U, 8U) + 1U), programMultiplier);
    static const uint32_t kChipEraseUnitUs[4] = {16000U, 256000U, 4000000U, 64000000U};
    // The unit in bits 30:29 is 16 ms, 256 ms, 4 s or 64 s. The largest product, 64,000,000 x 32,
    // is 2,048,000,000 us and fits in 32 bits.
    d->chipEraseTimeout = kChipEraseUnitUs[bits(d11, 30U, 29U)] * (bits(d11, 28U, 24U) + 1U);
    // This can saturate: 2,048,000,000 x 32 gives 0xFFFFFFFF.
    d->flashBusyTimeout = scaled(d->chipEraseTimeout, eraseMultiplier);

    const uint32_t d14 = dword(w, n, 14U);
    // If neither bit 2 nor bit 3 of word 14 is set, the busy type and status-bit numbers keep the
    // record's values. Bit 3 is tested second, so it wins the busy type while keeping bit 2's bit
    // numbers.
    if (bits(d14, 2U, 2U) != 0U) {
        d->deviceBusyType = 1U;
        d->srWip = 0U;
        d->srWel = 1U;
    }
    if (bits(d14, 3U, 3U) != 0U) {
        d->deviceBusyType = 0U;
    }

    const uint32_t d15 = dword(w, n, 15U);
    // One quad-enable requirement (bits 22:20) is shared by protocols 3, 5 and 6.
    const auto qe = static_cast<uint8_t>(bits(d15, 22U, 20U));
    p[3].enableType = p[5].enableType = p[6].enableType = qe;
    p[5].enableSeq = p[6].enableSeq = static_cast<uint8_t>(bits(d15, 8U, 4U));

    const uint32_t d16 = dword(w, n, 16U);
    d->fourByteAddrEnSeq = static_cast<uint8_t>(bits(d16, 31U, 24U));
    d->fourByteAddrDisSeq = static_cast<uint8_t>(bits(d16, 21U, 14U));
    // The reset type comes from bits 13:8 of word 16.
    d->rstType = static_cast<uint8_t>(bits(d16, 13U, 8U));

    // Protocol 4's read stays as the record held it, since word 17 is absent.
    if (n < 17U) {
        d->cmdExtType = 2U;
        p[7].enableType = p[8].enableType = kNotSupported;
        d->byteOrder = kNotSupported;
        return SystemP_SUCCESS;
    }

    // When word 17's upper half has no opcode, protocol 4's clocks stay unchanged.
    setFastRead(&p[4], dword(w, n, 17U) >> 16);
    const uint32_t d18 = dword(w, n, 18U);
    d->byteOrder = static_cast<uint8_t>(bits(d18, 31U, 31U));
    d->cmdExtType = static_cast<uint8_t>(bits(d18, 30U, 29U));
    const uint32_t d19 = dword(w, n, 19U);
    // Protocol 8 takes protocol 7's enable sequence only with DTR, but always takes its enable
    // type.
    p[7].enableType = p[8].enableType = static_cast<uint8_t>(bits(d19, 22U, 20U));
    p[7].enableSeq = static_cast<uint8_t>(bits(d19, 8U, 4U));
    if (d->dtrSupport != 0U) {
        p[8].enableSeq = p[7].enableSeq;
    }
    return SystemP_SUCCESS;
}

// Reads only the record's two words. Word 2 holds one 4-byte erase opcode per erase type, in byte
// t. Example: gSectorIdx 0 uses bits 7:0 and gBlockIdx 1 uses bits 15:8.
int32_t NorSpi_Sfdp_parse4bait(const NorSpi_Sfdp4ByteAddressingParamTable *table, NorSpi_SfdpGenericDefines *defines)
{
    if (table == NULL || defines == NULL) {
        return SystemP_SUCCESS;
    }
    const uint32_t d1 = table->dwords[0];
    const uint32_t d2 = table->dwords[1];
    FlashCfg_ProtoEnConfig *p = defines->protos;
    if (bits(d1, 23U, 23U) != 0U) {
        p[4].cmdWr = 0x84U;
        if (bits(d1, 20U, 20U) != 0U) {
            p[4].cmdRd = 0x7CU;
        }
    }
    if (bits(d1, 4U, 4U) != 0U) {
        p[3].cmdRd = 0x6CU;
    }
    if (bits(d1, 7U, 7U) != 0U) {
        p[3].cmdWr = 0x34U;
    }
    if (bits(d1, 2U, 2U) != 0U) {
        p[2].cmdRd = 0x3CU;
    }
    // An index of 4 (no type chosen, or no basic table parsed yet) keeps the basic table's
    // opcodes.
    if (gSectorIdx < kNoEraseType) {
        defines->eraseCfg.cmdSectorErase4B = static_cast<uint8_t>(bits(d2, (8U * gSectorIdx) + 7U, 8U * gSectorIdx));
    }
    if (gBlockIdx < kNoEraseType) {
        defines->eraseCfg.cmdBlockErase4B = static_cast<uint8_t>(bits(d2, (8U * gBlockIdx) + 7U, 8U * gBlockIdx));
    }
    return SystemP_SUCCESS;
}

int32_t NorSpi_Sfdp_parseXpt1(const NorSpi_SfdpProfile1ParamTable *table, NorSpi_SfdpGenericDefines *defines)
{
    if (table == NULL || defines == NULL) {
        return SystemP_SUCCESS;
    }
    const uint32_t *w = table->dwords;
    // Only protocol 8 is written.
    FlashCfg_ProtoEnConfig *p = &defines->protos[8];
    p->cmdRd = static_cast<uint8_t>(bits(w[0], 15U, 8U));
    p->cmdWr = 0x12U;
    p->dummyClksCmd = bits(w[0], 28U, 28U) != 0U ? 8U : 4U;
    // Dummy clocks and pattern, fastest speed first.
    const uint32_t fields[4][3] = {{w[3], 11U, 2U}, {w[4], 31U, 22U}, {w[4], 21U, 12U}, {w[4], 11U, 2U}};
    uint32_t clocks = 0U;
    uint32_t pattern = 0U;
    // Each field holds clocks in bits hi..hi-4 and a pattern in bits hi-5..hi-9. The first field
    // with a non-zero clock count wins; for w[3] that means clocks in bits 11:7 and pattern in
    // bits 6:2.
    for (uint32_t i = 0U; i < 4U && clocks == 0U; i++) {
        const uint32_t hi = fields[i][1];
        clocks = bits(fields[i][0], hi, hi - 4U);
        pattern = bits(fields[i][0], hi - 5U, hi - 9U);
    }
    // Returns success even so. The read opcode, write opcode and dummyClksCmd are already written;
    // dummyClksRd is not.
    if (clocks == 0U) {
        DebugP_logError("No dummy cycle found from NOR SPI Profile 1.0 table !!!\r\n");
        return SystemP_SUCCESS;
    }
    // Odd counts round up to even and the pattern moves with them: 13 clocks with pattern 12
    // become 14 and 13. A pattern of 31 is not incremented, so it stays within 5 bits.
    if ((clocks & 1U) != 0U) {
        clocks++;
        if (pattern <= 30U) {
            pattern++;
        }
    }
    p->dummyClksRd = static_cast<uint16_t>(clocks);
    p->dummyCfg.cfgRegBitP = static_cast<uint8_t>(pattern);
    return SystemP_SUCCESS;
}

int32_t NorSpi_Sfdp_parseSccr(const NorSpi_SfdpSCCRParamTable *table, NorSpi_SfdpGenericDefines *defines,
                              uint32_t numWords)
{
    if (table == NULL || defines == NULL) {
        return SystemP_SUCCESS;
    }
    const uint32_t n = numWords < NOR_SPI_SFDP_SCCR_MAX_DWORDS ? numWords : NOR_SPI_SFDP_SCCR_MAX_DWORDS;
    const uint32_t *w = table->dwords;
    FlashCfg_ProtoEnConfig *p = defines->protos;
    const uint32_t d1 = dword(w, n, 1U);

    const uint32_t d5 = dword(w, n, 5U);
    // Bit 31 marks the busy-bit locator as valid. Without bit 28 the register address is
    // 0xFFFFFFFF.
    if (bits(d5, 31U, 31U) != 0U) {
        defines->xspiWipRdCmd = static_cast<uint8_t>(bits(d5, 15U, 8U));
        defines->xspiWipReg = bits(d5, 28U, 28U) != 0U ? d1 + bits(d5, 23U, 16U) : 0xFFFFFFFFU;
        defines->xspiWipBit = bits(d5, 26U, 24U);
    }
    // Set unconditionally, even for a table too short to describe protocols 6 and 8.
    p[6].isDtr = 1U;
    p[8].isDtr = 1U;

    const uint32_t d9 = dword(w, n, 9U);
    for (uint32_t k = 5U; k <= 8U; k++) {
        regConfig(&p[k].dummyCfg, d9, d1);
        // The pattern lookup uses the dummyClksRd already in the record, so NorSpi_Sfdp_parseBfpt
        // and NorSpi_Sfdp_parseXpt1 must run first.
        if (bits(d9, 28U, 28U) != 0U) {
            p[k].dummyCfg.cfgRegBitP = dummyBitPattern(w, n, p[k].dummyClksRd);
        } else if (bits(d9, 31U, 31U) != 0U && bits(d9, 15U + k, 15U + k) != 0U) {
            // Bits 20..23 mark protocols 5..8 as having fixed dummy clocks.
            p[k].dummyClksRd = static_cast<uint16_t>(bits(d9, 19U, 16U));
            // With fixed clocks no register needs writing, so the addressed flag that regConfig
            // may have set is cleared.
            p[k].dummyCfg.isAddrReg = 0U;
        }
    }
    // Word 14 locates the protocol register for protocols 5 and 6; word 16 does so for 7 and 8.
    regConfig(&p[5].protoCfg, dword(w, n, 14U), d1);
    regConfig(&p[6].protoCfg, dword(w, n, 14U), d1);
    regConfig(&p[7].protoCfg, dword(w, n, 16U), d1);
    regConfig(&p[8].protoCfg, dword(w, n, 16U), d1);
    // The loop gives all four protocols word 18 first. Protocols 7 and 8 are then overwritten from
    // words 20 and 22, so this order must stay.
    for (uint32_t k = 5U; k <= 8U; k++) {
        regConfig(&p[k].strDtrCfg, dword(w, n, 18U), d1);
    }
    regConfig(&p[7].strDtrCfg, dword(w, n, 20U), d1);
    regConfig(&p[8].strDtrCfg, dword(w, n, 22U), d1);
    return SystemP_SUCCESS;
}

// The table is not decoded and the record is left untouched.
int32_t NorSpi_Sfdp_parseSmpt(const NorSpi_SfdpSectorMapParamTable *table)
{
    (void)table;
    return SystemP_SUCCESS;
}

uint8_t NorSpi_Sfdp_getDummyBitPattern(const NorSpi_SfdpSCCRParamTable *table, uint32_t dummyClocks)
{
    if (table == NULL) {
        return kNotSupported;
    }
    // Reads the record's full 28 words, whatever length the table's header gives.
    return dummyBitPattern(table->dwords, NOR_SPI_SFDP_SCCR_MAX_DWORDS, dummyClocks);
}

}  // extern "C"
