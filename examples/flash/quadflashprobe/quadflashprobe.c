/*
 * Flash diagnostic: drives a QSPI NOR flash with single-line (1-1-1)
 * commands through the QSPI driver alone: reads the JEDEC id, erases one
 * 64 KiB block, programs and reads back one page, then reads the flash's
 * SFDP tables, decodes them and prints the result as a JSON-like block.
 */
#include <stdint.h>
#include <string.h>

#include <board/flash/sfdp/nor_spi_sfdp.h>
#include <drivers/qspi/qspi.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"

/* Aligned to a 256-byte page, which QSPI_norFlashWrite requires, and to a 64 KiB block (0x40000 =
   4 × 65536), so the erased block starts here. */
#define APP_OFFSET (0x40000U)
#define APP_SIZE (256U)
/* The largest amount one program command takes; writes are split at this size. */
#define PAGE_SIZE (256U)
/* Status-wait time-outs in microseconds: the part's maximum 64 KiB erase
 * (6 x 288 ms) and page program (6 x 512 us) times from its SFDP table. */
#define LONG_WAIT (1728000U)
#define PROGRAM_WAIT (3072U)
/* Capacity of gParamHeaders; headers past the thirteenth extra one are neither read nor parsed. */
#define SFDP_MAX_EXTRA_HEADERS (13U)

#define CMD_RESET_ENABLE (0x66U)
#define CMD_RESET (0x99U)
#define CMD_READ_ID (0x9FU)
#define CMD_READ_STATUS (0x05U)
#define CMD_WRITE_ENABLE (0x06U)
#define CMD_BLOCK_ERASE (0xD8U)
#define CMD_PAGE_PROGRAM (0x02U)
#define CMD_READ (0x03U)
#define CMD_READ_SFDP (0x5AU)
/* Bit 0 of the status byte is set while an erase or program runs; bit 1 is set once a write enable
   has latched. */
#define STATUS_BUSY (0x01U)
#define STATUS_WEL (0x02U)

static uint8_t gQspiTxBuf[APP_SIZE];
static uint8_t gQspiRxBuf[APP_SIZE];
/* Holds the SFDP header and the first parameter header, which are read together from offset 0. */
static NorSpi_SfdpHeader gSfdpHeader;
static NorSpi_SfdpParamHeader gParamHeaders[SFDP_MAX_EXTRA_HEADERS];
static NorSpi_SfdpBasicFlashParamTable gBfpt;
static NorSpi_SfdpSectorMapParamTable gSmpt;
static NorSpi_Sfdp4ByteAddressingParamTable gBait;
static NorSpi_SfdpSCCRParamTable gSccr;
static NorSpi_SfdpProfile1ParamTable gXpt1;
static NorSpi_SfdpGenericDefines gDefines;
/* Points at the first parameter header or at a newer basic-table header in gParamHeaders, as
   chosen in quadflashprobe_print_sfdp. */
static const NorSpi_SfdpParamHeader *gBfptHeader;
/* Set by quadflashprobe_main before the first command; every helper below sends through it. */
static QSPI_Handle gQspi;

/* ------------------------------------------------- single-line commands */

static int32_t sendCommand(uint8_t cmd, uint32_t addr)
{
    /* Sends an opcode with no data phase. QSPI_CMD_INVALID_ADDR is passed for commands that carry
       no address. */
    QSPI_WriteCmdParams w;
    QSPI_writeCmdParams_init(&w);
    w.cmd = cmd;
    w.cmdAddr = addr;
    return QSPI_writeCmd(gQspi, &w);
}

static int32_t readStatus(uint8_t *status)
{
    QSPI_ReadCmdParams r;
    QSPI_readCmdParams_init(&r);
    r.cmd = CMD_READ_STATUS;
    r.rxDataBuf = status;
    r.rxDataLen = 1U;
    return QSPI_readCmd(gQspi, &r);
}

/* Reads the status until (status AND mask) is 0 (waitClear) or not, for at
 * most timeoutUs microseconds, sleeping an eighth of the time waited so far
 * (at least 1 us) between reads. */
static int32_t QSPI_norFlashWaitStatus(uint32_t timeoutUs, uint8_t mask, uint32_t waitClear)
{
    /* The status is read before the clock is checked, so at least one read happens even with a
       time-out of 0. */
    const uint64_t start = ClockP_getTimeUsec();
    for (;;) {
        uint8_t status = 0U;
        if (readStatus(&status) != SystemP_SUCCESS) {
            return SystemP_FAILED;
        }
        /* The wait is done when "masked bits clear" equals waitClear. With waitClear 1 it waits
           for the masked bits to clear; with 0 it waits for one of them to be set. */
        if ((((status & mask) == 0U) ? 1U : 0U) == waitClear) {
            return SystemP_SUCCESS;
        }
        const uint64_t elapsed = ClockP_getTimeUsec() - start;
        if (elapsed >= timeoutUs) {
            return SystemP_FAILED;
        }
        /* The back-off grows with the time waited: after 800 us the pause is 100 us. Near the end
           it is cut to what is left, e.g. 3000 us into a 3072 us wait it is 72 us, not 375. */
        uint64_t pause = elapsed / 8U;
        if (pause == 0U) {
            pause = 1U;
        }
        if (pause > timeoutUs - elapsed) {
            pause = timeoutUs - elapsed;
        }
        ClockP_usleep((uint32_t)pause);
    }
}

static int32_t QSPI_norFlashWaitReady(uint32_t timeoutUs)
{
    /* Returns once the busy bit reads 0. */
    return QSPI_norFlashWaitStatus(timeoutUs, STATUS_BUSY, 1U);
}

static int32_t QSPI_norFlashWriteEnableLatched(uint32_t timeoutUs)
{
    /* With waitClear 0, returns once the latch bit reads 1, that is, once the write enable has
       taken effect. */
    return QSPI_norFlashWaitStatus(timeoutUs, STATUS_WEL, 0U);
}

static int32_t QSPI_norFlashInit(void)
{
    /* Reset enable must come right before reset for the flash to accept it. The busy wait then
       covers the reset time. After that the driver is set to 0x02 program, 0x03 read, 3 address
       bytes and no dummy bits, the plain single-line forms. */
    int32_t status = sendCommand(CMD_RESET_ENABLE, QSPI_CMD_INVALID_ADDR);
    status += sendCommand(CMD_RESET, QSPI_CMD_INVALID_ADDR);
    status += QSPI_norFlashWaitReady(LONG_WAIT);
    status += QSPI_setWriteCmd(gQspi, CMD_PAGE_PROGRAM);
    status += QSPI_setReadCmd(gQspi, CMD_READ);
    status += QSPI_setAddressByteCount(gQspi, 3U);
    status += QSPI_setDummyBitCount(gQspi, 0U);
    return status;
}

static int32_t QSPI_norFlashReadId(uint32_t *manufacturerId, uint32_t *deviceId)
{
    uint8_t id[3] = {0U, 0U, 0U};
    QSPI_ReadCmdParams r;
    QSPI_readCmdParams_init(&r);
    r.cmd = CMD_READ_ID;
    r.rxDataBuf = id;
    r.rxDataLen = 3U;
    const int32_t status = QSPI_readCmd(gQspi, &r);
    /* Byte 0 is the manufacturer and bytes 1 and 2 are the device id, high byte first: bytes 0x12,
       0x34, 0x56 give device 0x3456. On failure the outputs keep their old values. */
    if (status == SystemP_SUCCESS) {
        *manufacturerId = id[0];
        *deviceId = ((uint32_t)id[1] << 8) | id[2];
    }
    return status;
}

static void QSPI_norFlashErase(uint32_t address)
{
    /* Each step runs only if the previous one succeeded: wait idle, write enable, wait for the
       latch, send the erase with the address, wait idle. The final wait's result is dropped, so
       the caller sees a failed erase only in the later compare. */
    int32_t status = QSPI_norFlashWaitReady(LONG_WAIT);
    if (status == SystemP_SUCCESS) {
        status = sendCommand(CMD_WRITE_ENABLE, QSPI_CMD_INVALID_ADDR);
    }
    if (status == SystemP_SUCCESS) {
        status = QSPI_norFlashWriteEnableLatched(LONG_WAIT);
    }
    if (status == SystemP_SUCCESS) {
        status = sendCommand(CMD_BLOCK_ERASE, address);
    }
    if (status == SystemP_SUCCESS) {
        (void)QSPI_norFlashWaitReady(LONG_WAIT);
    }
}

static int32_t QSPI_norFlashWrite(uint32_t offset, uint8_t *buf, uint32_t length)
{
    /* An offset off a page boundary fails before any command is sent; with aligned offsets each
       chunk stays inside one page. */
    if ((offset % PAGE_SIZE) != 0U) {
        return SystemP_FAILED;
    }
    int32_t status = SystemP_SUCCESS;
    /* Each chunk gets its own write enable, since the flash clears the latch after a program. For
       example, 300 bytes at 0x40000 go as 256 bytes at 0x40000, then 44 at 0x40100. Length 0
       returns success with no command sent. */
    while ((length != 0U) && (status == SystemP_SUCCESS)) {
        const uint32_t chunk = length < PAGE_SIZE ? length : PAGE_SIZE;
        status = sendCommand(CMD_WRITE_ENABLE, QSPI_CMD_INVALID_ADDR);
        if (status == SystemP_SUCCESS) {
            status = QSPI_norFlashWriteEnableLatched(LONG_WAIT);
        }
        if (status == SystemP_SUCCESS) {
            QSPI_Transaction t;
            QSPI_transaction_init(&t);
            t.addrOffset = offset;
            t.buf = buf;
            t.count = chunk;
            status = QSPI_writeConfigMode(gQspi, &t);
        }
        if (status == SystemP_SUCCESS) {
            /* The page-program time-out, not the erase one, bounds this wait. */
            status = QSPI_norFlashWaitReady(PROGRAM_WAIT);
        }
        offset += chunk;
        buf += chunk;
        length -= chunk;
    }
    return status;
}

static int32_t QSPI_norFlashRead(uint32_t offset, uint8_t *buf, uint32_t length)
{
    QSPI_Transaction t;
    QSPI_transaction_init(&t);
    t.addrOffset = offset;
    t.buf = buf;
    t.count = length;
    /* Reads through the memory-mapped window with whatever read command and dummy count the driver
       holds, which QSPI_norFlashReadSfdp swaps. */
    return QSPI_readMemMapMode(gQspi, &t);
}

static int32_t QSPI_norFlashReadSfdp(uint32_t offset, void *buf, uint32_t length)
{
    if (gQspi == NULL) {
        return SystemP_FAILED;
    }
    /* The driver's read command and dummy count are saved, replaced by 0x5A with 8 dummy bits for
       the SFDP read, and restored whether or not the read succeeded, so later reads use 0x03
       again. */
    const uint32_t readCmd = gQspi->object->readCmd;
    const uint32_t dummyBits = gQspi->object->numDummyBits;
    (void)QSPI_setReadCmd(gQspi, CMD_READ_SFDP);
    (void)QSPI_setDummyBitCount(gQspi, 8U);
    const int32_t status = QSPI_norFlashRead(offset, (uint8_t *)buf, length);
    (void)QSPI_setReadCmd(gQspi, readCmd);
    (void)QSPI_setDummyBitCount(gQspi, dummyBits);
    return status;
}

/* ---------------------------------------------------------------- checks */

static int32_t quadflashprobe_test_compare_buffers(void)
{
    for (uint32_t i = 0U; i < APP_SIZE; i++) {
        if (gQspiTxBuf[i] != gQspiRxBuf[i]) {
            DebugP_logError("QSPI read data mismatch !!!\r\n");
            return SystemP_FAILED;
        }
    }
    return SystemP_SUCCESS;
}

/* Joins the header's two id bytes into one 16-bit table id. */
static uint32_t tableId(const NorSpi_SfdpParamHeader *h) { return ((uint32_t)h->paramIdMsb << 8) | h->paramIdLsb; }

/* Reads a table of `words` words, at most `size` bytes of it. */
static int32_t readTable(const NorSpi_SfdpParamHeader *h, void *buf, uint32_t size)
{
    /* The header gives the length in 32-bit words, so 9 words are 36 bytes. The buffer is zeroed
       first; a longer table is cut to size bytes, and a shorter one leaves the tail at 0. */
    const uint32_t bytes = (uint32_t)h->paramTableLength * 4U;
    memset(buf, 0, size);
    return QSPI_norFlashReadSfdp(NorSpi_Sfdp_getPtp(h), buf, bytes < size ? bytes : size);
}

/* Prints one protocol entry as a JSON object; the last three fields are always null. */
static void printProto(const char *name, const FlashCfg_ProtoEnConfig *p)
{
    DebugP_log("%s", name);
    DebugP_log("\t\t\t\"isDtr\": %s,\r\n", p->isDtr != 0U ? "true" : "false");
    DebugP_log("\t\t\t\"cmdRd\": \"0x%02X\",\r\n", p->cmdRd);
    DebugP_log("\t\t\t\"cmdWr\": \"0x%02X\",\r\n", p->cmdWr);
    DebugP_log("\t\t\t\"modeClksCmd\": %d,\r\n", p->modeClksCmd);
    DebugP_log("\t\t\t\"modeClksRd\": %d,\r\n", p->modeClksRd);
    DebugP_log("\t\t\t\"dummyClksCmd\": %d,\r\n", p->dummyClksCmd);
    DebugP_log("\t\t\t\"dummyClksRd\": %d,\r\n", p->dummyClksRd);
    DebugP_log("\t\t\t\"enableType\": \"%d\",\r\n", p->enableType);
    DebugP_log("\t\t\t\"enableSeq\": \"0x%02X\",\r\n", p->enableSeq);
    DebugP_log("\t\t\t\"dummyCfg\": null,\r\n");
    DebugP_log("\t\t\t\"protoCfg\": null,\r\n");
    DebugP_log("\t\t\t\"strDtrCfg\": null,\r\n");
    DebugP_log("\t\t},\r\n");
}

static void quadflashprobe_print_defines_json(const NorSpi_SfdpGenericDefines *d)
{
    DebugP_log("\r\n");
    DebugP_log("{\r\n");
    DebugP_log("\r\n");
    DebugP_log("\t\"flashSize\": \"%d\",\r\n", (int)d->flashSize);
    DebugP_log("\t\"flashPageSize\": \"%d\",\r\n", (int)d->pageSize);
    DebugP_log("\t\"flashManfId\": \"0x%02X\",\r\n", d->manfId);
    DebugP_log("\t\"flashDeviceId\": \"0x%04X\",\r\n", d->deviceId);
    DebugP_log("\t\"flashBlockSize\": \"%d\",\r\n", (int)d->eraseCfg.blockSize);
    DebugP_log("\t\"flashSectorSize\": \"%d\",\r\n", (int)d->eraseCfg.sectorSize);
    DebugP_log("\t\"cmdBlockErase3B\": \"0x%02X\",\r\n", d->eraseCfg.cmdBlockErase3B);
    DebugP_log("\t\"cmdBlockErase4B\": \"0x%02X\",\r\n", d->eraseCfg.cmdBlockErase4B);
    DebugP_log("\t\"cmdSectorErase3B\": \"0x%02X\",\r\n", d->eraseCfg.cmdSectorErase3B);
    DebugP_log("\t\"cmdSectorErase4B\": \"0x%02X\",\r\n", d->eraseCfg.cmdSectorErase4B);
    DebugP_log("\t\"protos\": {\r\n");
    /* Entries 1, 2 and 3 of protos are printed as p111, p112 and p114; entry 0 is not printed. */
    printProto("\t\t\"p111\": {\r\n", &d->protos[1]);
    printProto("\t\t\"p112\": {\r\n", &d->protos[2]);
    printProto("\t\t\"p114\": {\r\n", &d->protos[3]);
    /* The remaining protocols are printed as null whatever gDefines holds. */
    DebugP_log("\t\t\"p118\": null,\r\n");
    DebugP_log("\t\t\"p444s\": null,\r\n");
    DebugP_log("\t\t\"p444d\": null,\r\n");
    DebugP_log("\t\t\"p888s\": null,\r\n");
    DebugP_log("\t\t\"p888d\": null,\r\n");
    DebugP_log("\t\t\"pCustom\": null\r\n");
    DebugP_log("\t},\r\n");
    DebugP_log("\t\"addrByteSupport\": \"%d\",\r\n", d->addrByteSupport);
    DebugP_log("\t\"fourByteAddrEnSeq\": \"0x%02X\",\r\n", d->fourByteAddrEnSeq);
    DebugP_log("\t\"resetType\": \"0x%02X\",\r\n", d->rstType);
    DebugP_log("\t\"cmdWren\": \"0x%02X\",\r\n", d->cmdWren);
    DebugP_log("\t\"cmdRdsr\": \"0x%02X\",\r\n", d->cmdRdsr);
    DebugP_log("\t\"srWip\": %d,\r\n", d->srWip);
    DebugP_log("\t\"srWel\": %d,\r\n", d->srWel);
    DebugP_log("\t\"cmdChipErase\": \"0x%02X\",\r\n", d->cmdChipErase);
    DebugP_log("\t\"flashDeviceBusyTimeout\": %d,\r\n", (int)d->flashBusyTimeout);
    DebugP_log("\t\"flashPageProgTimeout\": %d\r\n", (int)d->flashWriteTimeout);
    DebugP_log("}\r\n\r\n");
}

static int32_t quadflashprobe_print_sfdp(void)
{
    /* Reads the 8-byte SFDP header together with the first parameter header. A wrong signature
       ends the dump before any table is read. */
    int32_t status = QSPI_norFlashReadSfdp(0U, &gSfdpHeader, sizeof gSfdpHeader);
    if (gSfdpHeader.sfdpHeader.signature != NOR_SPI_SFDP_SIGNATURE) {
        DebugP_log("[QSPI Flash Diagnostic Test] Error in reading SFDP Table or SFDP not supported by Flash !!!\r\n");
        return status;
    }
    DebugP_log("[QSPI Flash Diagnostic Test] SFDP Information : \r\n");
    DebugP_log("================================================\r\n");
    DebugP_log("                      SFDP                      \r\n");
    DebugP_log("================================================\r\n");
    DebugP_log("SFDP Major Revision                       : 0x%X\r\n", gSfdpHeader.sfdpHeader.majorRev);
    DebugP_log("SFDP Minor Revision                       : 0x%X\r\n", gSfdpHeader.sfdpHeader.minorRev);
    /* The field counts headers minus one, so 0 means one header. The same value is the number of
       extra headers after the first. */
    DebugP_log("Number of Parameter Headers in this Table : %u\r\n\r\n",
               (unsigned)gSfdpHeader.sfdpHeader.numParamHeaders + 1U);

    uint32_t extra = gSfdpHeader.sfdpHeader.numParamHeaders;
    if (extra > SFDP_MAX_EXTRA_HEADERS) {
        extra = SFDP_MAX_EXTRA_HEADERS;
    }
    gBfptHeader = &gSfdpHeader.firstParamHeader;
    if (extra != 0U) {
        /* Extra headers follow the 8-byte SFDP header and the 8-byte first parameter header, 8
           bytes each: 2 extra headers are 16 bytes read from offset 16. */
        status = QSPI_norFlashReadSfdp(16U, gParamHeaders, extra * 8U);
        if (status == SystemP_SUCCESS) {
            DebugP_log("Types of Additional Parameter Tables in this flash\r\n");
            DebugP_log("---------------------------------------------------\r\n");
            for (uint32_t i = 0U; i < extra; i++) {
                const NorSpi_SfdpParamHeader *h = &gParamHeaders[i];
                const uint32_t id = tableId(h);
                if (id != NOR_SPI_SFDP_BASIC_PARAM_TABLE_ID) {
                    const char *name = NorSpi_Sfdp_getParameterTableName(id);
                    if (name != NULL) {
                        DebugP_log("%s\r\n", name);
                    } else {
                        DebugP_log("Unsupported Parameter Table type!!! - 0x%X\r\n", (unsigned)id);
                    }
                } else if (h->paramTableMajorRev == 1U && h->paramTableMinorRev > gBfptHeader->paramTableMinorRev) {
                    gBfptHeader = h;
                }
            }
        }
    }
    /* The first failure of a read or parse step is the result: a table
     * read after a refused one does not make up for it. */
    int32_t result = status;
    /* The basic table is parsed with its length in words from the chosen header. */
    status = readTable(gBfptHeader, &gBfpt, sizeof gBfpt);
    if (status == SystemP_SUCCESS) {
        status = NorSpi_Sfdp_parseBfpt(&gBfpt, &gDefines, gBfptHeader->paramTableLength);
    }
    if (result == SystemP_SUCCESS) {
        result = status;
    }
    /* Each extra header with a known id is read into its own buffer and parsed; the parsers that
       take gDefines add to it. */
    for (uint32_t i = 0U; i < extra; i++) {
        const NorSpi_SfdpParamHeader *h = &gParamHeaders[i];
        const uint32_t id = tableId(h);
        if (id == NOR_SPI_SFDP_NOR_SPI_PROFILE_TABLE_ID) {
            status = readTable(h, &gXpt1, sizeof gXpt1);
            if (status == SystemP_SUCCESS) {
                status = NorSpi_Sfdp_parseXpt1(&gXpt1, &gDefines);
            }
        } else if (id == NOR_SPI_SFDP_SECTOR_MAP_TABLE_ID) {
            status = readTable(h, &gSmpt, sizeof gSmpt);
            if (status == SystemP_SUCCESS) {
                status = NorSpi_Sfdp_parseSmpt(&gSmpt);
            }
        } else if (id == NOR_SPI_SFDP_4BYTE_ADDR_INSTR_TABLE_ID) {
            status = readTable(h, &gBait, sizeof gBait);
            if (status == SystemP_SUCCESS) {
                status = NorSpi_Sfdp_parse4bait(&gBait, &gDefines);
            }
        } else if (id == NOR_SPI_SFDP_SCCR_TABLE_ID) {
            status = readTable(h, &gSccr, sizeof gSccr);
            if (status == SystemP_SUCCESS) {
                status = NorSpi_Sfdp_parseSccr(&gSccr, &gDefines, h->paramTableLength);
            }
        } else {
            /* This branch does no read or parse, so status keeps its last value. While result is
               still success that value is success too, so an unparsed table never fails the dump. */
            const char *name = NorSpi_Sfdp_getParameterTableName(id);
            DebugP_log("\r\n");
            if (name != NULL) {
                DebugP_log("Parsing of %s table not yet supported. \r\n", name);
            }
        }
        if (result == SystemP_SUCCESS) {
            result = status;
        }
    }
    /* The JSON block is printed only if every read and parse succeeded. */
    if (result == SystemP_SUCCESS) {
        quadflashprobe_print_defines_json(&gDefines);
    }
    return result;
}

void quadflashprobe_main(void *args)
{
    uint32_t manufacturerId = 0U;
    uint32_t deviceId = 0U;
    (void)args;

    Drivers_open();
    (void)Board_driversOpen();
    DebugP_log("[QSPI Flash Diagnostic Test] Starting ...\r\n");
    gQspi = QSPI_getHandle(0U);
    memset(gQspiRxBuf, 0, sizeof gQspiRxBuf);
    for (uint32_t i = 0U; i < APP_SIZE; i++) {
        gQspiTxBuf[i] = (uint8_t)i;
    }
    /* Zeroed before the id is stored, so fields that no parser fills print as 0. */
    memset(&gDefines, 0, sizeof gDefines);

    (void)QSPI_norFlashInit();
    /* The init result is discarded; 1 ms passes after the reset before the id is read. */
    ClockP_usleep(1000U);
    int32_t status = QSPI_norFlashReadId(&manufacturerId, &deviceId);
    /* A failed id read skips the erase, the write test and the SFDP dump. */
    if (status == SystemP_SUCCESS) {
        DebugP_log("[QSPI Flash Diagnostic Test] Flash Manufacturer ID : 0x%X\r\n", (unsigned)manufacturerId);
        DebugP_log("[QSPI Flash Diagnostic Test] Flash Device ID       : 0x%X\r\n", (unsigned)deviceId);
        gDefines.manfId = (uint8_t)manufacturerId;
        gDefines.deviceId = (uint16_t)deviceId;

        DebugP_log("[QSPI Flash Diagnostic Test] Executing Flash Erase on first block...\r\n");
        QSPI_norFlashErase(APP_OFFSET);
        DebugP_log("[QSPI Flash Diagnostic Test] Done !!!\r\n");

        DebugP_log("[QSPI Flash Diagnostic Test] Performing Write-Read Test...\r\n");
        (void)QSPI_norFlashWrite(APP_OFFSET, gQspiTxBuf, APP_SIZE);
        (void)QSPI_norFlashRead(APP_OFFSET, gQspiRxBuf, APP_SIZE);
        /* The write and read results are discarded; only the compare decides. */
        status = quadflashprobe_test_compare_buffers();
    }
    if (status == SystemP_SUCCESS) {
        DebugP_log("[QSPI Flash Diagnostic Test] Write-Read Test Passed!\r\n");
        /* The SFDP tables are read only after the write-read test has passed. */
        status = quadflashprobe_print_sfdp();
    }
    if (status == SystemP_SUCCESS) {
        DebugP_log("All tests have passed!!\r\n");
    } else {
        DebugP_log("Some tests have failed!!\r\n");
    }
    Board_driversClose();
    Drivers_close();
}
