// Flash front and NOR flash over QSPI against the simulated 4 MiB chip:
// what goes over the bus, the bounds, the time-outs and the fault paths; and
// the chip itself: busy times, power states, soft reset, address modes and
// block protection.
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>
#include <vector>

#include <board/flash/flash.h>
#include <board/flash/flash_nor_qspi.h>
#include <drivers/hw_include/hw_access.h>
#include <drivers/qspi/qspi.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SystemP.h>

#include "sim/models/qspi.h"
#include "sim/settings.h"
#include "sim/testing.h"

EDMA_Config gEdmaConfig[1];
uint32_t gEdmaConfigNum = 0;  // no EDMA: CPU copies only

QSPI_Attrs gQspiAttrs[1];
QSPI_Object gQspiObjects[1];
QSPI_Config gQspiConfig[1] = {{&gQspiAttrs[0], &gQspiObjects[0]}};
uint32_t gQspiConfigNum = 1;

Flash_Attrs gTestFlashAttrs;
Flash_DevConfig gTestFlashDevCfg;
Flash_NorQspiObject gTestFlashObject;
Flash_Config gFlashConfig[1] = {{&gTestFlashAttrs, &gFlashNorQspiFxns, &gTestFlashDevCfg, &gTestFlashObject}};
uint32_t gFlashConfigNum = 1;

namespace {

std::vector<std::string> transcript() { return sim::qspi::transcript(); }

size_t countPrefix(const std::string &prefix)
{
    size_t n = 0;
    for (const std::string &e : transcript()) {
        n += e.rfind(prefix, 0) == 0 ? 1u : 0u;
    }
    return n;
}

// The configured part: 4 MiB, 64 blocks of 64 KiB, quad reads (6B) with QE.
void configurePart()
{
    gTestFlashAttrs = Flash_Attrs{0u, "MX25V1635F", 0x2315u, 0xC2u, 0u, 0x400000u, 64u, 0x10000u, 256u, 256u,
                                  1024u, 0x1000u};
    Flash_DevConfig &d = gTestFlashDevCfg;
    d = Flash_DevConfig{};
    d.cmdWren = 0x06u;
    d.cmdRdsr = 0x05u;
    d.srWip = 0x01u;
    d.srWel = 0x02u;
    d.resetType = 0x10u;
    d.flashWriteTimeout = 3072u;
    d.flashBusyTimeout = 96000000u;
    d.eraseCfg = FlashCfg_EraseConfig{0x10000u, 0x1000u, 0xD8u, 0x00u, 0x20u, 0x00u, 0xC7u, {0u, 0u, 0u}};
    d.idCfg = FlashCfg_ReadIDConfig{0x9Fu, 3u, 0u, 0u};
    d.protocolCfg.protocol = FLASH_CFG_PROTO_1S_1S_4S;
    d.protocolCfg.cmdRd = 0x6Bu;
    d.protocolCfg.cmdWr = 0x02u;
    d.protocolCfg.dummyClksRd = 8u;
    d.protocolCfg.enableType = 2u;
}

void start()
{
    HwiP_init();
    ClockP_init();
    HwiP_enable();
    ASSERT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_QSPI, 1), 0);
    ASSERT_EQ(SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_QSPI, SOC_RcmPeripheralClockSource_FAST_CLK,
                                          80000000u),
              0);
    QSPI_Attrs &a = gQspiAttrs[0];
    a = QSPI_Attrs{};
    a.baseAddr = sim::qspi::kBase;
    a.memMapBaseAddr = sim::qspi::kWindow;
    a.inputClkFreq = 80000000u;
    a.wrdLen = 8u;
    a.rxLines = QSPI_RX_LINES_QUAD;
    QSPI_init();
    ASSERT_NE(QSPI_open(0u, nullptr), nullptr);
    configurePart();
}

Flash_Handle openFlash()
{
    Flash_Params p{nullptr, nullptr};
    return Flash_open(0u, &p);
}

// Sets a model setting and powers the device up again with it.
void withSetting(const char *name, const char *value = "1")
{
    std::string error;
    ASSERT_TRUE(sim::settings_set(name, value, &error)) << error;
    sim::Machine::instance().reset();
}

// The chip with its own SFDP table changed by `change` (through a file).
template <typename Change>
void withSfdp(Change change)
{
    std::vector<uint8_t> sfdp = sim::qspi::sfdp();
    change(sfdp);
    const std::string path = ::testing::TempDir() + "flash_sfdp_" + std::to_string(getpid()) + ".bin";
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(sfdp.data(), 1, sfdp.size(), f), sfdp.size());
    std::fclose(f);
    withSetting("qspi.flash.sfdp", path.c_str());
}

// The basic table's word 1 says 3- or 4-byte addresses (bits 18:17 = 01).
void fourByteCapable(std::vector<uint8_t> &sfdp) { sfdp[0x30 + 2] |= 0x02u; }

// One command frame through the QSPI driver's configuration port.
int32_t command(uint8_t op, uint32_t addr = QSPI_CMD_INVALID_ADDR, const uint8_t *data = nullptr, uint32_t len = 0)
{
    QSPI_WriteCmdParams w;
    QSPI_writeCmdParams_init(&w);
    w.cmd = op;
    w.cmdAddr = addr;
    w.numAddrBytes = 3u;
    w.txDataBuf = data;
    w.txDataLen = len;
    return QSPI_writeCmd(QSPI_getHandle(0u), &w);
}

uint8_t readStatus()
{
    uint8_t sr = 0u;
    QSPI_ReadCmdParams r;
    QSPI_readCmdParams_init(&r);
    r.cmd = 0x05u;
    r.rxDataBuf = &sr;
    r.rxDataLen = 1u;
    EXPECT_EQ(QSPI_readCmd(QSPI_getHandle(0u), &r), SystemP_SUCCESS);
    return sr;
}

}  // namespace

SIM_TEST(NorFlash, OpenSetsQuadEnableAndReadsTheId)
{
    start();
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(sim::qspi::status1() & 0x40u, 0x40u) << "QE set through status register 1";
    EXPECT_EQ(countPrefix("01"), 1u) << "one status write";
    EXPECT_EQ(transcript().back(), "9F/3");
    // Quad reads now return the array.
    static uint8_t buf[16];
    ASSERT_EQ(Flash_read(h, 0x1234u, buf, 16u), SystemP_SUCCESS);
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(buf[i], sim::qspi::flash_byte(0x1234u + i));
    }
    // Opening again with QE already set writes no status.
    sim::qspi::clear_transcript();
    ASSERT_NE(openFlash(), nullptr);
    EXPECT_EQ(countPrefix("01"), 0u);
}

SIM_TEST(NorFlash, AnotherIdFailsTheOpen)
{
    start();
    gTestFlashAttrs.deviceId = 0x2316u;
    EXPECT_EQ(openFlash(), nullptr);
    configurePart();
    gTestFlashAttrs.manufacturerId = 0xC3u;
    EXPECT_EQ(openFlash(), nullptr);
    configurePart();
    gTestFlashAttrs.driverInstance = 1u;
    EXPECT_EQ(openFlash(), nullptr) << "no QSPI instance";
}

SIM_TEST(NorFlash, EraseWriteReadBack)
{
    start();
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    sim::qspi::clear_transcript();
    const uint64_t t0 = ClockP_getTimeUsec();
    ASSERT_EQ(Flash_eraseBlk(h, 4u), SystemP_SUCCESS);
    // The wait sleeps an eighth of the time waited between polls: it ends
    // at most about an eighth after the erase's 288 ms.
    const uint64_t waited = ClockP_getTimeUsec() - t0;
    EXPECT_GE(waited, 288000u);
    EXPECT_LE(waited, 288000u + 288000u / 8u + 100u);
    EXPECT_EQ(countPrefix("D8040000"), 1u);
    for (uint32_t i = 0; i < 0x10000u; i += 0x1111u) {
        EXPECT_EQ(sim::qspi::flash_byte(0x40000u + i), 0xFFu);
    }
    static uint8_t tx[0x8000], rx[0x8000];
    for (uint32_t i = 0; i < sizeof tx; i++) {
        tx[i] = static_cast<uint8_t>(i);
    }
    sim::qspi::clear_transcript();
    ASSERT_EQ(Flash_write(h, 0x40000u, tx, sizeof tx), SystemP_SUCCESS);
    // 128 pages, each: write enable, latch check, program, busy polls.
    EXPECT_EQ(countPrefix("02"), 128u);
    EXPECT_EQ(countPrefix("06"), 128u);
    const std::vector<std::string> t = transcript();
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0], "06");
    EXPECT_EQ(t[1], "05/1");
    EXPECT_EQ(t[2].substr(0, 8), "02040000");
    ASSERT_EQ(Flash_read(h, 0x40000u, rx, sizeof rx), SystemP_SUCCESS);
    EXPECT_EQ(std::memcmp(tx, rx, sizeof tx), 0);
}

SIM_TEST(NorFlash, OutOfRangeRequestsSendNothing)
{
    start();
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    static uint8_t buf[0x200];
    sim::qspi::clear_transcript();
    struct Case {
        const char *what;
        int32_t status;
    } cases[] = {
        {"write off a page boundary", Flash_write(h, 0x40001u, buf, 16u)},
        {"write past the end", Flash_write(h, 0x3FFF00u, buf, 0x200u)},
        {"write wrapping 32 bits", Flash_write(h, 0xFFFFFF00u, buf, 0x200u)},
        {"read wrapping 32 bits", Flash_read(h, 0xFFFFFF00u, buf, 0x200u)},
        {"read past the end", Flash_read(h, 0x3FFFFFu, buf, 2u)},
        {"block 64", Flash_eraseBlk(h, 64u)},
        {"sector 1024", Flash_norQspiEraseSector(h, 1024u)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.status, SystemP_FAILED) << c.what;
    }
    EXPECT_TRUE(transcript().empty());
    EXPECT_EQ(Flash_read(h, 0x3FFFFFu, buf, 1u), SystemP_SUCCESS) << "the last byte";
    EXPECT_EQ(buf[0], sim::qspi::flash_byte(0x3FFFFFu));
}

SIM_TEST(NorFlash, OffsetToBlockAndPage)
{
    start();
    Flash_Handle h = &gFlashConfig[0];
    struct Case {
        uint32_t offset;
        int32_t status;
        uint32_t block, page;
    } cases[] = {
        {0x20000u, SystemP_SUCCESS, 2u, 0u}, {0x40100u, SystemP_SUCCESS, 4u, 1u},
        {0x3FFF00u, SystemP_SUCCESS, 63u, 255u}, {0x40001u, SystemP_FAILED, 4u, 0u},
        {0x400000u, SystemP_FAILED, 64u, 0u},  // the end of the flash names no block
        {0xFFFFFF00u, SystemP_FAILED, 0xFFFFu, 255u},
    };
    for (const Case &c : cases) {
        uint32_t block = 0, page = 0;
        EXPECT_EQ(Flash_offsetToBlkPage(h, c.offset, &block, &page), c.status) << std::hex << c.offset;
        EXPECT_EQ(block, c.block);
        EXPECT_EQ(page, c.page);
    }
    uint32_t block = 0;
    EXPECT_EQ(Flash_offsetToBlkPage(h, 0u, &block, nullptr), SystemP_FAILED);
    EXPECT_EQ(Flash_offsetToBlkPage(nullptr, 0u, &block, &block), SystemP_FAILED);
}

SIM_TEST(NorFlash, ResetSequences)
{
    start();
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    struct Case {
        uint8_t type;
        uint32_t addrBytes;
        std::vector<std::string> frames;
    } cases[] = {
        {0x10u, 3u, {"66", "99"}},
        {0x02u, 3u, std::vector<std::string>(8, "0F")},
        {0x02u, 4u, std::vector<std::string>(10, "0F")},
        {0x04u, 3u, std::vector<std::string>(16, "0F")},
        {0x18u, 3u, {"F0", "66", "99"}},
        {0x00u, 3u, {}},
    };
    for (const Case &c : cases) {
        gTestFlashDevCfg.resetType = c.type;
        gTestFlashObject.numAddrBytes = c.addrBytes;
        sim::qspi::clear_transcript();
        EXPECT_EQ(Flash_norQspiReset(h), SystemP_SUCCESS);
        EXPECT_EQ(transcript(), c.frames) << "reset type " << int(c.type);
    }
}

SIM_TEST(NorFlash, FourByteAddressesWhenThePartNeedsThem)
{
    withSfdp(fourByteCapable);
    start();
    gTestFlashDevCfg.addrByteSupport = 2u;
    gTestFlashDevCfg.fourByteAddrEnSeq = 0x01u;
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(sim::qspi::four_byte_mode());
    EXPECT_EQ(gTestFlashObject.numAddrBytes, 4u);
    EXPECT_EQ(gQspiObjects[0].numAddrBytes, 4u);
    gTestFlashDevCfg.eraseCfg.cmdSectorErase4B = 0x21u;  // the chip ignores it: only the frame is checked
    sim::qspi::clear_transcript();
    ASSERT_EQ(Flash_norQspiEraseSector(h, 3u), SystemP_SUCCESS);
    EXPECT_EQ(countPrefix("2100003000"), 1u);
}

// A failed entry into 4-byte mode fails the open and keeps 3-byte addresses.
SIM_TEST(NorFlash, FailedFourByteEntryIsReported)
{
    withSetting("qspi.flash.stuck-busy");
    start();
    gTestFlashDevCfg.flashBusyTimeout = 50u;
    EXPECT_EQ(openFlash(), nullptr) << "setting QE: a status write that never ends";
    gTestFlashDevCfg.protocolCfg.protocol = FLASH_CFG_PROTO_1S_1S_1S;
    gTestFlashDevCfg.addrByteSupport = 2u;
    gTestFlashDevCfg.fourByteAddrEnSeq = 0x02u;
    EXPECT_EQ(openFlash(), nullptr);
    EXPECT_EQ(gTestFlashObject.numAddrBytes, 3u);
    EXPECT_EQ(gQspiObjects[0].numAddrBytes, 3u);
}

// A device reset leaves the chip powered: an erase the program started may
// still be under way when the restarted program opens the flash. The chip
// ignores every command but status reads while busy, so open waits for it
// before the quad-enable write and the 4-byte address entry.
SIM_TEST(NorFlash, OpenWaitsForAnOperationUnderWay)
{
    for (const bool fourByte : {false, true}) {
        SCOPED_TRACE(fourByte ? "4-byte addresses" : "quad enable");
        if (fourByte) {
            withSfdp(fourByteCapable);
        }
        start();
        if (fourByte) {
            gTestFlashDevCfg.addrByteSupport = 2u;
            gTestFlashDevCfg.fourByteAddrEnSeq = 0x01u;
        }
        ASSERT_EQ(command(0x06u), SystemP_SUCCESS);
        ASSERT_EQ(command(0x20u, 0x3000u), SystemP_SUCCESS);  // 30 ms
        Flash_Handle h = openFlash();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(sim::qspi::status1() & 0x41u, 0x40u) << "ready, QE set";
        EXPECT_EQ(sim::qspi::four_byte_mode(), fourByte);
        EXPECT_EQ(gTestFlashObject.numAddrBytes, fourByte ? 4u : 3u);
    }
}

// A device reset leaves the chip powered and in the address mode a program
// before it chose. Open puts it back to a known state (a soft reset, or
// leaving 4-byte mode for a part without one) before using 3-byte addresses.
SIM_TEST(NorFlash, OpenLeavesFourByteModeAChipKeptOverADeviceReset)
{
    for (const uint8_t resetType : {uint8_t{0x10u}, uint8_t{0x00u}}) {
        SCOPED_TRACE(resetType != 0u ? "soft reset" : "no soft reset");
        withSfdp(fourByteCapable);
        start();
        ASSERT_EQ(command(0xB7u), SystemP_SUCCESS);  // the previous program's choice
        ASSERT_TRUE(sim::qspi::four_byte_mode());
        const std::vector<uint8_t> record = sim::qspi::save_flash();
        sim::Machine::instance().reset();
        ASSERT_TRUE(sim::qspi::restore_flash(record));
        start();
        gTestFlashDevCfg.resetType = resetType;
        Flash_Handle h = openFlash();
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(sim::qspi::four_byte_mode());
        uint8_t buf[16];
        ASSERT_EQ(Flash_read(h, 0x1234u, buf, sizeof buf), SystemP_SUCCESS);
        for (uint32_t i = 0; i < sizeof buf; i++) {
            EXPECT_EQ(buf[i], sim::qspi::flash_byte(0x1234u + i)) << i;
        }
    }
}

// Without a busy time-out (a first-revision table gives no times) open does
// not wait: a ready chip opens on the single-line protocol (which needs no
// status write) and reads as before.
SIM_TEST(NorFlash, OpenWithoutABusyTimeOutStillReads)
{
    start();
    gTestFlashDevCfg.protocolCfg.protocol = FLASH_CFG_PROTO_1S_1S_1S;
    gTestFlashDevCfg.protocolCfg.cmdRd = 0x03u;
    gTestFlashDevCfg.flashBusyTimeout = 0u;
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    uint8_t byte = 0u;
    ASSERT_EQ(Flash_read(h, 0x40000u, &byte, 1u), SystemP_SUCCESS);
    EXPECT_EQ(byte, sim::qspi::kPowerOnPattern(0x40000u));
}

// Right after a soft reset the chip recovers: it ignores write enable and
// does not drive its data line (status reads 0xFF, WEL and WIP both set). The
// latch wait takes WEL only with WIP clear, so a write then times out rather
// than reporting a page it never programmed; once recovered it works.
SIM_TEST(NorFlash, WriteDuringResetRecoveryIsNotReportedDone)
{
    start();
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    static uint8_t zeros[16];
    ASSERT_EQ(Flash_norQspiReset(h), SystemP_SUCCESS);
    EXPECT_EQ(Flash_write(h, 0x40000u, zeros, sizeof zeros), FLASH_NOR_TIMEOUT);
    EXPECT_EQ(sim::qspi::flash_byte(0x40000u), sim::qspi::kPowerOnPattern(0x40000u)) << "nothing programmed";
    ASSERT_EQ(Flash_write(h, 0x40000u, zeros, sizeof zeros), SystemP_SUCCESS);
    EXPECT_EQ(sim::qspi::flash_byte(0x40000u), 0x00u);
}

// Waits are bounded in time: a latch that never sets times out after the
// write time-out (with few polls), a time-out of 0 at once.
SIM_TEST(NorFlash, TimeOutsRunOut)
{
    withSetting("qspi.flash.no-wel");
    start();
    gTestFlashDevCfg.protocolCfg.protocol = FLASH_CFG_PROTO_1S_1S_1S;
    gTestFlashDevCfg.protocolCfg.cmdRd = 0x03u;
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    static uint8_t buf[256];
    sim::qspi::clear_transcript();
    const uint64_t t0 = ClockP_getTimeUsec();
    EXPECT_EQ(Flash_write(h, 0u, buf, 256u), FLASH_NOR_TIMEOUT);
    const uint64_t waited = ClockP_getTimeUsec() - t0;
    EXPECT_GE(waited, 3072u) << "the write time-out";
    EXPECT_LT(waited, 3072u + 200u);
    EXPECT_LT(countPrefix("05"), 100u) << "sleeps between polls";
    EXPECT_EQ(countPrefix("02"), 0u) << "nothing programmed";
    gTestFlashDevCfg.flashWriteTimeout = 0u;
    sim::qspi::clear_transcript();
    EXPECT_EQ(Flash_write(h, 0u, buf, 256u), FLASH_NOR_TIMEOUT) << "a time-out of 0";
    EXPECT_EQ(countPrefix("05"), 0u);
}

SIM_TEST(NorFlash, StuckBusyEraseTimesOut)
{
    withSetting("qspi.flash.stuck-busy");
    start();
    gTestFlashDevCfg.protocolCfg.protocol = FLASH_CFG_PROTO_1S_1S_1S;
    gTestFlashDevCfg.protocolCfg.cmdRd = 0x03u;
    gTestFlashDevCfg.flashBusyTimeout = 100000u;
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    const uint64_t t0 = ClockP_getTimeUsec();
    EXPECT_EQ(Flash_eraseBlk(h, 1u), FLASH_NOR_TIMEOUT);
    const uint64_t waited = ClockP_getTimeUsec() - t0;
    EXPECT_GE(waited, 100000u) << "the busy time-out";
    EXPECT_LE(waited, 100000u + 100u) << "and not much past it";
    EXPECT_EQ(Flash_eraseBlk(h, 1u), FLASH_NOR_TIMEOUT) << "still busy";
}

// The driver's waits hold against the chip's maximum times too.
SIM_TEST(NorFlash, EraseAndProgramAtMaximumTimes)
{
    withSetting("qspi.flash.max-times");
    start();
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Flash_norQspiEraseSector(h, 0x40u), SystemP_SUCCESS);  // 180 ms
    static uint8_t tx[512], rx[512];
    for (uint32_t i = 0; i < sizeof tx; i++) {
        tx[i] = static_cast<uint8_t>(i * 7u);
    }
    ASSERT_EQ(Flash_write(h, 0x40000u, tx, sizeof tx), SystemP_SUCCESS);
    ASSERT_EQ(Flash_read(h, 0x40000u, rx, sizeof rx), SystemP_SUCCESS);
    EXPECT_EQ(std::memcmp(tx, rx, sizeof tx), 0);
}

SIM_TEST(NorFlash, IgnoredEraseLeavesOldData)
{
    withSetting("qspi.flash.no-erase");
    start();
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Flash_eraseBlk(h, 2u), SystemP_SUCCESS);
    EXPECT_NE(sim::qspi::flash_byte(0x20000u), 0xFFu) << "the power-on pattern is not erased";
}

// A chip ignores a program or erase of a block-protected area and clears
// its write-enable latch without starting anything; the protection is
// non-volatile, so a part left protected stays so. The driver sees the latch
// clear with the chip not busy right after the command and reports the
// refusal; below the protected area everything works.
SIM_TEST(NorFlash, ProgramOrEraseOfAProtectedAreaIsRefused)
{
    start();
    sim::qspi::set_status(1u << 2, 0u);  // block protect 1: the top 64 KiB
    Flash_Handle h = openFlash();
    ASSERT_NE(h, nullptr);
    static uint8_t zeros[256];
    struct Case {
        const char *what;
        int32_t status;
        uint32_t at;
    } cases[] = {
        {"program in block 63", Flash_write(h, 0x3FFF00u, zeros, sizeof zeros), 0x3FFF00u},
        {"block 63", Flash_eraseBlk(h, 63u), 0x3F0000u},
        {"sector 1023", Flash_norQspiEraseSector(h, 1023u), 0x3FF000u},
        {"chip", Flash_eraseBlk(h, FLASH_ERASE_CHIP), 0x000000u},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.status, FLASH_NOR_REFUSED) << c.what;
        EXPECT_EQ(sim::qspi::flash_byte(c.at), sim::qspi::kPowerOnPattern(c.at)) << c.what;
    }
    EXPECT_EQ(Flash_write(h, 0x3EFF00u, zeros, sizeof zeros), SystemP_SUCCESS) << "block 62";
    EXPECT_EQ(sim::qspi::flash_byte(0x3EFF00u), 0x00u);
    EXPECT_EQ(Flash_norQspiEraseSector(h, 0x3EFu), SystemP_SUCCESS) << "sector 1007";
    EXPECT_EQ(sim::qspi::flash_byte(0x3EFF00u), 0xFFu);
}

// Busy lasts the time the chip's SFDP table declares (typical, or maximum
// with the setting), whatever the number of status reads: the operation ends
// at that time; for the short ones, status reads show busy a little before
// it and ready at it.
SIM_TEST(NorChip, BusyLastsTheDeclaredTime)
{
    struct Case {
        const char *what;
        uint8_t op;
        bool maximum;
        uint32_t us;
    } cases[] = {
        {"page program", 0x02u, false, 512u},     {"page program, maximum", 0x02u, true, 6u * 512u},
        {"4 KiB erase", 0x20u, false, 30000u},    {"32 KiB erase", 0x52u, false, 160000u},
        {"64 KiB erase, maximum", 0xD8u, true, 6u * 288000u}, {"chip erase", 0xC7u, false, 16000000u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        withSetting("qspi.flash.max-times", c.maximum ? "1" : "0");
        start();
        const uint8_t data[4] = {0x12u, 0x34u, 0x56u, 0x78u};
        ASSERT_EQ(command(0x06u), SystemP_SUCCESS);
        if (c.op == 0x02u) {
            ASSERT_EQ(command(c.op, 0x1000u, data, 4u), SystemP_SUCCESS);
        } else {
            ASSERT_EQ(command(c.op, c.op == 0xC7u ? QSPI_CMD_INVALID_ADDR : 0x10000u), SystemP_SUCCESS);
        }
        const uint64_t t0 = ClockP_getTimeUsec();
        // The frame ended (chip select high) within the last microsecond.
        const sim::Time end = sim::qspi::busy_until();
        const sim::Time now = sim::Machine::instance().bus().now();
        EXPECT_GT(end, now + sim::microseconds(c.us - 1u));
        EXPECT_LE(end, now + sim::microseconds(c.us));
        for (uint32_t i = 0; i < 20u; i++) {
            EXPECT_EQ(readStatus() & 0x01u, 0x01u) << "busy for polls " << i;
        }
        if (c.us > 30000u) {
            continue;  // a long sleep costs the sanitizer build real time
        }
        ClockP_usleep(static_cast<uint32_t>(t0 + c.us - c.us / 50u - ClockP_getTimeUsec()));
        EXPECT_EQ(readStatus() & 0x03u, 0x03u) << "busy, WEL set, 2 % before the time";
        ClockP_usleep(static_cast<uint32_t>(t0 + c.us + 2u - ClockP_getTimeUsec()));
        EXPECT_EQ(readStatus() & 0x03u, 0x00u) << "ready, WEL clear";
    }
}

// At its maximum times the chip takes the erase multiplier (basic table word
// 10) for a chip erase and the program multiplier (word 11) for a page.
SIM_TEST(NorChip, MaximumChipEraseTakesTheEraseMultiplier)
{
    withSetting("qspi.flash.max-times");
    withSfdp([](std::vector<uint8_t> &sfdp) {
        sfdp[0x30 + 4 * 9] = (sfdp[0x30 + 4 * 9] & 0xF0u) | 0x0Fu;    // erase: x 32
        sfdp[0x30 + 4 * 10] = (sfdp[0x30 + 4 * 10] & 0xF0u) | 0x00u;  // program: x 2
    });
    start();
    for (const auto &[op, us] : {std::pair<uint8_t, uint64_t>{0xC7u, 32u * 16000000u}, {0x02u, 2u * 512u}}) {
        const uint8_t data[1] = {0x00u};
        ASSERT_EQ(command(0x06u), SystemP_SUCCESS);
        ASSERT_EQ(command(op, op == 0x02u ? 0x1000u : QSPI_CMD_INVALID_ADDR, op == 0x02u ? data : nullptr,
                          op == 0x02u ? 1u : 0u),
                  SystemP_SUCCESS);
        const sim::Time now = sim::Machine::instance().bus().now();
        const sim::Time end = sim::qspi::busy_until();
        EXPECT_GT(end, now + sim::microseconds(us - 1u)) << "opcode " << int(op);
        EXPECT_LE(end, now + sim::microseconds(us)) << "opcode " << int(op);
        ASSERT_EQ(command(0x66u), SystemP_SUCCESS);  // abort it; wait out the recovery
        ASSERT_EQ(command(0x99u), SystemP_SUCCESS);
        ClockP_usleep(13000u);
    }
}

// Deep sleep and a device reset leave the board's flash chip powered: the
// array, the non-volatile status bits and the volatile state stay.
SIM_TEST(NorChip, KeepsItsStateThroughDeepSleepAndDeviceReset)
{
    withSfdp(fourByteCapable);
    start();
    const uint8_t data[2] = {0x5Au, 0xA5u};
    ASSERT_EQ(command(0x06u), SystemP_SUCCESS);
    ASSERT_EQ(command(0x02u, 0x2000u, data, 2u), SystemP_SUCCESS);
    ClockP_usleep(600u);
    ASSERT_EQ(command(0x06u), SystemP_SUCCESS);
    const uint8_t qe = 0x40u;
    ASSERT_EQ(command(0x01u, QSPI_CMD_INVALID_ADDR, &qe, 1u), SystemP_SUCCESS);
    ClockP_usleep(11000u);
    ASSERT_EQ(command(0xB7u), SystemP_SUCCESS);
    ASSERT_EQ(command(0x06u), SystemP_SUCCESS);
    auto check = [](const char *when) {
        EXPECT_EQ(sim::qspi::flash_byte(0x2000u), 0x5Au & sim::qspi::kPowerOnPattern(0x2000u)) << when;
        EXPECT_EQ(sim::qspi::flash_byte(0x2001u), 0xA5u & sim::qspi::kPowerOnPattern(0x2001u)) << when;
        EXPECT_EQ(sim::qspi::status1(), 0x42u) << when << ": QE and WEL";
        EXPECT_TRUE(sim::qspi::four_byte_mode()) << when;
    };
    check("before");
    sim::Machine::instance().bus().deep_sleep_reset_devices();
    check("after deep sleep");
    const std::vector<uint8_t> record = sim::qspi::save_flash();
    sim::Machine::instance().reset();  // the runner's restarted process: a fresh machine
    EXPECT_EQ(sim::qspi::status1(), 0x00u) << "the board's power-on";
    ASSERT_TRUE(sim::qspi::restore_flash(record));
    check("after a device reset");
    EXPECT_FALSE(sim::qspi::restore_flash(std::vector<uint8_t>(16u))) << "not a record";
}

// The SoC's deep sleep or device reset raises the chip select of a frame
// left open between words: the chip takes that as the frame's end, as at
// any chip select rise on a byte boundary, and a page program so far runs.
// One raised in the middle of a word (off a byte boundary) is ignored.
SIM_TEST(NorChip, FrameOpenAtASocResetEndsThere)
{
    struct Case {
        const char *what;
        bool deviceReset;
        bool midWord;
    } cases[] = {
        {"deep sleep between words", false, false},
        {"device reset between words", true, false},
        {"deep sleep in a word", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim::Machine::instance().reset();  // a fresh board
        start();
        ASSERT_EQ(command(0x06u), SystemP_SUCCESS);
        // Page program of two zero bytes at 0x5000, in a frame of 8 words
        // of which the SoC sends 6 (or 5 and a half).
        volatile uint32_t *regs = reinterpret_cast<volatile uint32_t *>(uintptr_t{sim::qspi::kBase});
        const uint8_t bytes[6] = {0x02u, 0x00u, 0x50u, 0x00u, 0x00u, 0x00u};
        for (const uint8_t &b : bytes) {
            if (c.midWord && &b == &bytes[5]) {
                // SPI_CLOCK_CNTRL: clock on, divided by 65536, so the last
                // word (6.5 ms) is still in progress at the reset.
                RGL_REG32_WR_RAW(&regs[0x40u / 4u], (1u << 31) | 0xFFFFu);
            }
            RGL_REG32_WR_RAW(&regs[0x50u / 4u], b);  // SPI_DATA
            // SPI_CMD: a frame of 8 words, write one 8-bit word, chip select 0.
            RGL_REG32_WR_RAW(&regs[0x48u / 4u], (8u - 1u) | (2u << 16) | ((8u - 1u) << 19));
            if (!c.midWord || &b != &bytes[5]) {
                ClockP_usleep(1u);
            }
        }
        if (c.deviceReset) {
            const std::vector<uint8_t> record = sim::qspi::save_flash();
            sim::Machine::instance().reset();
            ASSERT_TRUE(sim::qspi::restore_flash(record));
        } else {
            sim::Machine::instance().bus().deep_sleep_reset_devices();
        }
        const uint8_t pattern = sim::qspi::kPowerOnPattern(0x5000u);
        if (!c.deviceReset) {  // (the fresh machine's time is not the run's)
            EXPECT_EQ(sim::qspi::status1() & 0x03u, c.midWord ? 0x02u : 0x03u) << "programming, or WEL still set";
        }
        start();  // the restarted program's clock and controller
        ClockP_usleep(600u);
        EXPECT_EQ(sim::qspi::flash_byte(0x5000u), c.midWord ? pattern : 0x00u);
    }
}

// 66 then 99 during an erase aborts it: the chip ignores everything for its
// recovery time, then is ready with WEL clear and the sector not erased.
SIM_TEST(NorChip, SoftResetAbortsAnErase)
{
    start();
    ASSERT_EQ(command(0x06u), SystemP_SUCCESS);
    ASSERT_EQ(command(0x20u, 0x3000u), SystemP_SUCCESS);  // 30 ms
    ClockP_usleep(10000u);
    ASSERT_EQ(command(0x66u), SystemP_SUCCESS);
    ASSERT_EQ(command(0x99u), SystemP_SUCCESS);
    EXPECT_EQ(readStatus(), 0xFFu) << "recovering: nothing answers";
    ClockP_usleep(11900u);
    EXPECT_EQ(readStatus(), 0xFFu) << "an erase's recovery lasts 12 ms";
    ClockP_usleep(200u);
    EXPECT_EQ(readStatus(), 0x00u) << "ready, WEL clear";
    ClockP_usleep(30000u);
    uint32_t erased = 0;
    for (uint32_t i = 0; i < 0x1000u; i++) {
        erased += sim::qspi::flash_byte(0x3000u + i) == 0xFFu ? 1u : 0u;
    }
    EXPECT_LT(erased, 0x1000u) << "the erase did not complete";
}

// 99 resets the chip only right after 66: any command between them, a
// status read or a read through the memory-mapped port, cancels the enable.
SIM_TEST(NorChip, SoftResetOnlyRightAfterResetEnable)
{
    for (const int between : {0, 1, 2}) {
        SCOPED_TRACE(between == 0 ? "nothing between" : between == 1 ? "status read" : "mapped read");
        start();
        ClockP_usleep(100u);  // the previous case's recovery
        ASSERT_EQ(command(0x06u), SystemP_SUCCESS);
        ASSERT_EQ(command(0x66u), SystemP_SUCCESS);
        if (between == 1) {
            (void)readStatus();
        } else if (between == 2) {
            uint8_t buf[4];
            QSPI_Transaction t;
            QSPI_transaction_init(&t);
            t.addrOffset = 0x100u;
            t.buf = buf;
            t.count = sizeof buf;
            ASSERT_EQ(QSPI_readMemMapMode(QSPI_getHandle(0u), &t), SystemP_SUCCESS);
        }
        ASSERT_EQ(command(0x99u), SystemP_SUCCESS);
        EXPECT_EQ(readStatus(), between == 0 ? 0xFFu : 0x02u) << "recovering, or WEL still set";
    }
}

// On a part whose SFDP says 3-byte addresses only, B7 is refused.
SIM_TEST(NorChip, FourByteEntryRefusedOnAThreeBytePart)
{
    start();
    ASSERT_EQ(command(0xB7u), SystemP_SUCCESS);
    EXPECT_FALSE(sim::qspi::four_byte_mode());
    withSfdp(fourByteCapable);
    start();
    ASSERT_EQ(command(0xB7u), SystemP_SUCCESS);
    EXPECT_TRUE(sim::qspi::four_byte_mode()) << "a part that takes both";
}

// Block protect 1 protects the top 64 KiB: a program or erase there does
// nothing and clears WEL; below it works.
SIM_TEST(NorChip, BlockProtectionIsEnforced)
{
    start();
    sim::qspi::set_status(1u << 2, 0u);
    const uint8_t data[1] = {0x00u};
    struct Case {
        const char *what;
        uint8_t op;
        uint32_t addr;
        bool done;
    } cases[] = {
        {"program in block 63", 0x02u, 0x3F0000u, false}, {"4 KiB erase in block 63", 0x20u, 0x3FF000u, false},
        {"64 KiB erase of block 63", 0xD8u, 0x3F0000u, false}, {"chip erase", 0xC7u, QSPI_CMD_INVALID_ADDR, false},
        {"program in block 62", 0x02u, 0x3E0000u, true},
    };
    for (const Case &c : cases) {
        const uint32_t at = c.addr == QSPI_CMD_INVALID_ADDR ? 0x3F0000u : c.addr;
        const uint8_t before = sim::qspi::flash_byte(at);
        ASSERT_EQ(command(0x06u), SystemP_SUCCESS);
        ASSERT_EQ(command(c.op, c.addr, c.op == 0x02u ? data : nullptr, c.op == 0x02u ? 1u : 0u), SystemP_SUCCESS);
        if (!c.done) {
            EXPECT_EQ(readStatus(), 0x04u) << c.what << ": not busy, WEL clear";
            EXPECT_EQ(sim::qspi::flash_byte(at), before) << c.what;
        } else {
            ClockP_usleep(600u);
            EXPECT_EQ(sim::qspi::flash_byte(at), 0x00u) << c.what;
        }
    }
}
