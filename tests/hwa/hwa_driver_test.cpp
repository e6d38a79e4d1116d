// The accelerator driver on the simulated device: open and close, locks,
// interrupts, the RAM window, DMA records, the common configuration and the
// parameter sets, and whole runs through the model.
#include <cstring>
#include <vector>

#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>
#include <kernel/dpl/HwiP.h>

#include "hw_access.h"
#include "sim/bus.h"
#include "sim/machine.h"
#include "sim/testing.h"

namespace {

// Base of the accelerator's control registers; the parameter sets start at kParams and the RAM
// window at kRam.
constexpr uint32_t kCtrl = 0x55010000u;
constexpr uint32_t kParams = 0x55014000u;
constexpr uint32_t kRam = 0x55018000u;
// The register at offset 0x018; the tests set its bit 24 to read the internal RAM through the
// window at kRam and clear it to read the window RAM.
constexpr uint32_t kReg7 = kCtrl + 0x018u;

uint32_t reg(uint32_t offset) { return HW_RD_REG32_RAW(kCtrl + offset); }
// Each parameter set takes 32 bytes, or eight words, so word(3, 1) reads kParams + 96 + 4.
uint32_t word(uint32_t set, uint32_t w) { return HW_RD_REG32_RAW(kParams + 32u * set + 4u * w); }

// Byte view of the accelerator's local memory; DmaChannelsAndRecords checks that the driver
// reports the same base, with four 16384-byte banks.
uint8_t *mem() { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(0x55000000u)); }

HWA_Handle openHwa()
{
    HwiP_init();
    HwiP_enable();
    int32_t err = 1;
    HWA_Handle h = HWA_open(0, nullptr, &err);
    EXPECT_EQ(err, SystemP_SUCCESS);
    return h;
}

// A record for a parameter set that copies `count` real 16-bit samples (no core operation).
HWA_ParamConfig copyRecord(uint16_t src, uint16_t dst, uint16_t count)
{
    // Zeroing first leaves every field not set here at 0, so the trigger mode, the B counts and
    // the B steps default to 0.
    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    p.accelMode = HWA_HWA_MODE_NONE;
    p.source.srcAddr = src;
    // The A count is one less than the number of samples, so a count of 4 is written as 3; an A
    // step of 2 moves one 16-bit sample.
    p.source.srcAcnt = static_cast<uint16_t>(count - 1u);
    p.source.srcAIdx = 2;
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.source.srcSign = HWA_SAMPLES_SIGNED;
    p.source.srcScale = 8;
    p.dest.dstAddr = dst;
    p.dest.dstAcnt = static_cast<uint16_t>(count - 1u);
    p.dest.dstAIdx = 2;
    p.dest.dstRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.dest.dstSign = HWA_SAMPLES_SIGNED;
    return p;
}

HWA_ParamConfig fftRecord()
{
    // Reads 256 real samples from offset 0 into offset 0x4000, with an output step of 4 bytes per
    // sample against 2 on input; the tests change one field at a time from this base.
    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    p.accelMode = HWA_HWA_MODE_FFT;
    p.source.srcAcnt = 255;
    p.source.srcAIdx = 2;
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.source.srcSign = 1;
    p.source.srcScale = 8;
    p.dest.dstAddr = 0x4000;
    p.dest.dstAcnt = 255;
    p.dest.dstAIdx = 4;
    p.dest.dstSign = 1;
    p.accelModeArgs.fftMode.fftEn = 1;
    p.accelModeArgs.fftMode.fftSize = 8;
    return p;
}

HWA_CommonConfig program(uint8_t first, uint8_t last)
{
    // Only the loop count and the first and last parameter set are flagged in the mask, so the
    // other fields of the zeroed record are not applied; DebugRegistersReadAndClear shows how the
    // three are packed.
    HWA_CommonConfig c;
    std::memset(&c, 0, sizeof c);
    c.configMask = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_PARAMSTARTIDX |
                   HWA_COMMONCONFIG_MASK_PARAMSTOPIDX;
    c.numLoops = 1;
    c.paramStartIdx = first;
    c.paramStopIdx = last;
    return c;
}

// Written by interrupt callbacks and polled in busy loops, so volatile makes each loop reread
// them.
volatile uint32_t gDoneCount;
volatile uint32_t gSetCalls[4];
volatile uint32_t gSetCallCount;

void onDone(void *arg)
{
    // The argument check passes only when the callback was registered with &gDoneCount.
    gDoneCount = gDoneCount + 1u;
    EXPECT_EQ(arg, &gDoneCount);
}

void onSet(uint32_t set, void *arg)
{
    // The argument check passes only when the callback was registered with &gSetCallCount; the
    // indices of the first four calls are kept in call order, and all calls are counted.
    EXPECT_EQ(arg, &gSetCallCount);
    if (gSetCallCount < 4u) {
        gSetCalls[gSetCallCount] = set;
    }
    gSetCallCount = gSetCallCount + 1u;
}

// Enables the engine and waits for its all-done interrupt through the driver's callback.
void runToDone(HWA_Handle h)
{
    // The counter is cleared before the callback is registered, so a count left by an earlier run
    // cannot end the wait at once. The function returns only after the all-done callback, or early
    // if an ASSERT fails.
    gDoneCount = 0;
    ASSERT_EQ(HWA_enableDoneInterrupt(h, onDone, const_cast<uint32_t *>(&gDoneCount)), SystemP_SUCCESS);
    ASSERT_EQ(HWA_enable(h, 1), SystemP_SUCCESS);
    while (gDoneCount == 0u) {
    }
}

int32_t writesToAccelerator(const std::vector<sim::Access> &log)
{
    // Counts the bus writes that land in the control register block, from kCtrl up to kCtrl +
    // 0x3D8; a result of 0 shows that the logged calls changed no register.
    int32_t n = 0;
    for (const sim::Access &a : log) {
        if (a.is_write && a.addr >= kCtrl && a.addr < kCtrl + 0x3D8u) {
            ++n;
        }
    }
    return n;
}

}  // namespace

// Open hands out the first static object, counts one reference and registers both handlers. The
// bits checked at 0x0E4 and 0x388 are the ones HWA_clearDebugReg writes in
// DebugRegistersReadAndClear, and word 7 of set 31 reads zero.
SIM_TEST(HwaDriver, OpenSetsUpTheInstance)
{
    HWA_Handle h = openHwa();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h, &gHwaObject[0]);
    EXPECT_EQ(gHwaObjectPtr[0], h);
    EXPECT_EQ(h->refCnt, 1u);
    EXPECT_EQ(reg(0x000), 0x838u);  // clocks on, engine off, bit 11
    EXPECT_EQ(reg(0x024) & (1u << 24), 1u << 24);
    EXPECT_EQ(reg(0x0E4) & (1u << 16), 1u << 16);
    EXPECT_EQ(reg(0x388) & 1u, 1u);
    EXPECT_NE(gHwiCtrl.isr[67], nullptr);
    EXPECT_NE(gHwiCtrl.isr[66], nullptr);
    EXPECT_EQ(word(31, 7), 0u);
}

SIM_TEST(HwaDriver, OpenOfAnUnconfiguredIndexFails)
{
    // Index 1 has no instance here, so the open fails with HWA_EINUSE; a null error pointer is
    // accepted, and then only the null handle reports the failure.
    int32_t err = 0;
    EXPECT_EQ(HWA_open(1, nullptr, &err), nullptr);
    EXPECT_EQ(err, HWA_EINUSE);
    EXPECT_EQ(HWA_open(1, nullptr, nullptr), nullptr);
}

SIM_TEST(HwaDriver, TwoOpensNeedTwoClosesAndASecondReleaseIsRefused)
{
    HWA_Handle h = openHwa();
    HWA_OpenConfig cfg = {{3u, 3u, 3u}};
    EXPECT_EQ(HWA_open(0, &cfg, nullptr), h);
    EXPECT_EQ(h->refCnt, 2u);
    EXPECT_EQ(HWA_close(h), SystemP_SUCCESS);
    EXPECT_NE(gHwiCtrl.isr[67], nullptr);
    EXPECT_EQ(HWA_close(h), SystemP_SUCCESS);
    EXPECT_EQ(gHwiCtrl.isr[67], nullptr);
    EXPECT_EQ(gHwaObjectPtr[0], nullptr);

    // Another client now owns line 67: closing the closed handle again must
    // neither unregister it nor pulse the reset.
    HwiP_Object other;
    HwiP_Params params;
    HwiP_Params_init(&params);
    params.intNum = 67;
    params.callback = onDone;
    ASSERT_EQ(HwiP_construct(&other, &params), SystemP_SUCCESS);
    // The handle is closed, so close, enable and done-interrupt setup all return HWA_ENOINIT; a
    // null handle gives HWA_EINVAL instead.
    EXPECT_EQ(HWA_close(h), HWA_ENOINIT);
    EXPECT_NE(gHwiCtrl.isr[67], nullptr);
    EXPECT_EQ(HWA_close(nullptr), HWA_EINVAL);
    EXPECT_EQ(HWA_enable(h, 1), HWA_ENOINIT);
    EXPECT_EQ(HWA_enableDoneInterrupt(h, onDone, nullptr), HWA_ENOINIT);
}

SIM_TEST(HwaDriver, LocksRefuseASecondHolder)
{
    HWA_Handle h = openHwa();
    // Holding the whole-driver lock blocks close without lowering refCnt, and it blocks enable.
    ASSERT_EQ(HWA_getDriverAccess(h, true, false, 0), SystemP_SUCCESS);
    EXPECT_EQ(HWA_close(h), HWA_EBUSY);
    EXPECT_EQ(h->refCnt, 1u);
    EXPECT_EQ(HWA_enable(h, 1), HWA_EBUSY);
    uint8_t chan = 0;
    EXPECT_EQ(HWA_getDMAChanIndex(h, 6, &chan), HWA_EINVAL);  // a held lock reads as invalid here
    HWA_releaseDriverAccess(h, true, false, 0);

    // A parameter-set lock covers only that set: set 17 is refused with HWA_EBUSY and hides its
    // address, set 0 can still be programmed, and index 32 lies outside the 32 sets.
    ASSERT_EQ(HWA_getDriverAccess(h, false, true, 17), SystemP_SUCCESS);
    HWA_ParamConfig p = copyRecord(0, 0x100, 4);
    EXPECT_EQ(HWA_configParamSet(h, 17, &p, nullptr), HWA_EBUSY);
    EXPECT_EQ(HWA_configParamSet(h, 0, &p, nullptr), SystemP_SUCCESS);
    EXPECT_EQ(HWA_getParamSetAddr(h, 17), nullptr);
    EXPECT_EQ(h->paramSetMapInProgress, 1u << 17);  // the failed call released nothing
    EXPECT_EQ(HWA_getDriverAccess(h, false, true, 32), HWA_EINVAL);
    HWA_releaseDriverAccess(h, false, true, 17);
    // After release, the address is kParams + 32 * 17 and both in-progress masks are clear.
    EXPECT_EQ(HWA_getParamSetAddr(h, 17), reinterpret_cast<DSSHWACCPARAMRegs *>(kParams + 32u * 17u));
    EXPECT_EQ(HWA_getCommonCtrlAddr(h), reinterpret_cast<DSSHWACCRegs *>(kCtrl));
    EXPECT_EQ(h->paramSetMapInProgress, 0u);
    EXPECT_EQ(h->configInProgress, 0u);
}

SIM_TEST(HwaDriver, ParameterSetInterruptFields)
{
    HWA_Handle h = openHwa();
    HWA_InterruptConfig ic;
    std::memset(&ic, 0, sizeof ic);
    // DMA channels 0 to 15 are accepted, so 16 is refused, as is a null record.
    ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_DMA;
    ic.dma.dstChannel = 16;
    EXPECT_EQ(HWA_enableParamSetInterrupt(h, 3, &ic), HWA_EINVAL);
    EXPECT_EQ(HWA_enableParamSetInterrupt(h, 3, nullptr), HWA_EINVAL);
    ic.dma.dstChannel = 15;
    EXPECT_EQ(HWA_enableParamSetInterrupt(h, 3, &ic), SystemP_SUCCESS);
    // The channel sits in bits 9 to 12 of word 0, the DMA enable in bit 8 and the CPU enable in
    // bit 7; mask 0x1F80 covers all three.
    EXPECT_EQ(word(3, 0) & 0x1F80u, (15u << 9) | (1u << 8));
    ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_CPU;
    ic.cpu.callbackFn = onSet;
    EXPECT_EQ(HWA_enableParamSetInterrupt(h, 3, &ic), SystemP_SUCCESS);
    EXPECT_EQ(word(3, 0) & 0x1F80u, (15u << 9) | (1u << 8) | (1u << 7));

    HWA_ParamConfig p = copyRecord(0, 0x100, 4);  // reprogramming keeps bits 7-12
    EXPECT_EQ(HWA_configParamSet(h, 3, &p, nullptr), SystemP_SUCCESS);
    EXPECT_EQ(word(3, 0) & 0x1F80u, (15u << 9) | (1u << 8) | (1u << 7));

    // Disabling one type clears only its enable bit; disabling the CPU type also clears the stored
    // callback.
    EXPECT_EQ(HWA_disableParamSetInterrupt(h, 3, HWA_PARAMDONE_INTERRUPT_TYPE_DMA), SystemP_SUCCESS);
    EXPECT_EQ(word(3, 0) & 0x1F80u, (15u << 9) | (1u << 7));  // the channel bits stay
    EXPECT_EQ(HWA_disableParamSetInterrupt(h, 3, HWA_PARAMDONE_INTERRUPT_TYPE_CPU), SystemP_SUCCESS);
    EXPECT_EQ(word(3, 0) & 0x1F80u, 15u << 9);
    EXPECT_EQ(h->interruptCtxParamSet[3].callbackFn, nullptr);
}

SIM_TEST(HwaDriver, ConfigRamBoundsAndBanks)
{
    HWA_Handle h = openHwa();
    static uint8_t data[4096];
    // Byte i holds the low 8 bits of 7 * i, so neighbouring words differ and a misplaced copy
    // would show.
    for (uint32_t i = 0; i < sizeof data; ++i) {
        data[i] = static_cast<uint8_t>(i * 7u);
    }
    // The window RAM takes exactly 4096 bytes. Four bytes at 4093 run past its end and offset 4096
    // lies outside it. Type 2, a null source, a zero size and an offset that is not a multiple of
    // 4 are all refused.
    EXPECT_EQ(HWA_configRam(h, HWA_RAM_TYPE_WINDOW_RAM, data, 4096, 0), SystemP_SUCCESS);
    EXPECT_EQ(HWA_configRam(h, HWA_RAM_TYPE_WINDOW_RAM, data, 4, 4093), HWA_EINVAL);
    EXPECT_EQ(HWA_configRam(h, HWA_RAM_TYPE_WINDOW_RAM, data, 4, 4096), HWA_EINVAL);
    EXPECT_EQ(HWA_configRam(h, 2, data, 4, 0), HWA_EINVAL);
    EXPECT_EQ(HWA_configRam(h, HWA_RAM_TYPE_WINDOW_RAM, nullptr, 4, 0), HWA_EINVAL);
    EXPECT_EQ(HWA_configRam(h, HWA_RAM_TYPE_WINDOW_RAM, data, 0, 0), HWA_EINVAL);
    EXPECT_EQ(HWA_configRam(h, HWA_RAM_TYPE_WINDOW_RAM, data, 4, 2), HWA_EINVAL);  // unaligned offset
    uint32_t w;
    // The word at window offset 8 must equal bytes 8 to 11 of the source as the host reads them.
    std::memcpy(&w, data + 8, 4);
    EXPECT_EQ(HW_RD_REG32_RAW(kRam + 8u), w);

    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    // Six bytes go to the internal RAM at offset 16, but only the first whole word is written:
    // bytes 1, 2, 3 and 4 read back little-endian as 0x04030201, and the next word stays 0.
    EXPECT_EQ(HWA_configRam(h, HWA_RAM_TYPE_INTERNAL_RAM, const_cast<uint8_t *>(six), 6, 16), SystemP_SUCCESS);
    EXPECT_EQ(HW_RD_REG32_RAW(kReg7) & (1u << 24), 0u);  // the window RAM is selected again
    // Bit 24 of kReg7 switches the window to the internal RAM for the two reads and is cleared
    // again before the window RAM is checked.
    HW_WR_REG32_RAW(kReg7, 1u << 24);
    EXPECT_EQ(HW_RD_REG32_RAW(kRam + 16u), 0x04030201u);
    EXPECT_EQ(HW_RD_REG32_RAW(kRam + 20u), 0u);  // the two remaining bytes are not copied
    HW_WR_REG32_RAW(kReg7, 0u);
    std::memcpy(&w, data + 16, 4);
    EXPECT_EQ(HW_RD_REG32_RAW(kRam + 16u), w);  // the window RAM is untouched
}

SIM_TEST(HwaDriver, DmaChannelsAndRecords)
{
    HWA_Handle h = openHwa();
    uint8_t idx = 99;
    // DMA request numbers 6 to 21 map to channel indices 0 to 15; 5 and 22 lie outside, and a null
    // output is refused.
    EXPECT_EQ(HWA_getDMAChanIndex(h, 6, &idx), SystemP_SUCCESS);
    EXPECT_EQ(idx, 0u);
    EXPECT_EQ(HWA_getDMAChanIndex(h, 21, &idx), SystemP_SUCCESS);
    EXPECT_EQ(idx, 15u);
    EXPECT_EQ(HWA_getDMAChanIndex(h, 5, &idx), HWA_EINVAL);
    EXPECT_EQ(HWA_getDMAChanIndex(h, 22, &idx), HWA_EINVAL);
    EXPECT_EQ(HWA_getDMAChanIndex(h, 6, nullptr), HWA_EINVAL);

    HWA_SrcDMAConfig d;
    // The record for channel 15 is a single 4-byte copy, with one A, B and C count, from kCtrl +
    // 0xDC to kCtrl + 0x4.
    EXPECT_EQ(HWA_getDMAconfig(h, 15, &d), SystemP_SUCCESS);
    EXPECT_EQ(d.srcAddr, kCtrl + 0xDCu);
    EXPECT_EQ(d.destAddr, kCtrl + 0x4u);
    EXPECT_EQ(d.aCnt, 4u);
    EXPECT_EQ(d.bCnt, 1u);
    EXPECT_EQ(d.cCnt, 1u);
    EXPECT_EQ(HWA_getDMAconfig(h, 16, &d), HWA_EINVAL);
    EXPECT_EQ(HWA_getDMAconfig(h, 0, nullptr), HWA_EINVAL);

    HWA_MemInfo m;
    EXPECT_EQ(HWA_getHWAMemInfo(h, &m), SystemP_SUCCESS);
    EXPECT_EQ(m.baseAddress, 0x55000000u);
    EXPECT_EQ(m.bankSize, 16384u);
    EXPECT_EQ(m.numBanks, 4u);
    EXPECT_EQ(HWA_getHWAMemInfo(h, nullptr), HWA_EINVAL);
}

SIM_TEST(HwaDriver, CommonConfiguration)
{
    HWA_Handle h = openHwa();
    HWA_CommonConfig c;
    std::memset(&c, 0, sizeof c);
    // A raw mask; filling 0x0F8 with ones first shows that the call clears only part of that
    // register, since 0xE0E0E0E0 keeps bits 5 to 7 of each byte.
    c.configMask = 0x4007u;
    c.numLoops = 1;
    c.dcEstimateConfig.scale = 256;
    c.dcEstimateConfig.shift = 8;
    HW_WR_REG32_RAW(kCtrl + 0x0F8u, 0xFFFFFFFFu);
    EXPECT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    EXPECT_EQ(reg(0x12C), 1u);
    EXPECT_EQ(reg(0x23C), 256u);
    EXPECT_EQ(reg(0x238), 8u);
    EXPECT_EQ(reg(0x0F8), 0xE0E0E0E0u);  // the K fields cleared, other bits kept

    std::vector<sim::Access> log;
    // The access log records every bus access during the four calls that follow: two refused
    // values, an empty mask and a null record. None of them may write a register.
    sim::Machine::instance().bus().set_access_log(&log);
    c.configMask = 0x4000u;
    c.dcEstimateConfig.shift = 15;
    EXPECT_EQ(HWA_configCommon(h, &c), HWA_EDCEST_SCALESHIFT);
    c.dcEstimateConfig.shift = 8;
    c.compressMode.EGEKparam[5] = 32;
    EXPECT_EQ(HWA_configCommon(h, &c), HWA_EINVAL);
    c.configMask = 0;
    EXPECT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    EXPECT_EQ(HWA_configCommon(h, nullptr), HWA_EINVAL);
    sim::Machine::instance().bus().set_access_log(nullptr);
    EXPECT_EQ(writesToAccelerator(log), 0);

    std::memset(&c, 0, sizeof c);
    c.configMask = 0x100u;
    c.fftConfig.lfsrSeed = 0x1234567u;
    EXPECT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    EXPECT_EQ(reg(0x020), 0x1234567u);
    c.configMask = HWA_COMMONCONFIG_MASK_BPMRATE | HWA_COMMONCONFIG_MASK_FFTSUMDIV | HWA_COMMONCONFIG_MASK_BPMPATTERN;
    // The value 1024 passes the range check, but the 10-bit field keeps 1024 & 0x3FF, which is 0;
    // 1025 is refused.
    c.fftConfig.bpmRate = 1024;  // accepted, masked to the field
    c.fftConfig.fftSumDiv = 7;
    c.fftConfig.bpmPattern[0] = 0xAu;
    c.fftConfig.bpmPattern[1] = 0xBu;
    EXPECT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    EXPECT_EQ(reg(0x018) & 0x3FFu, 0u);
    // fftSumDiv lands in the top byte of 0x01C; pattern word 0 goes to 0x014 and pattern word 1 to
    // 0x010.
    EXPECT_EQ(reg(0x01C) >> 24, 7u);
    EXPECT_EQ(reg(0x014), 0xAu);
    EXPECT_EQ(reg(0x010), 0xBu);
    c.fftConfig.bpmRate = 1025;
    EXPECT_EQ(HWA_configCommon(h, &c), HWA_EINVAL);
    std::memset(&c, 0, sizeof c);
    c.configMask = HWA_COMMONCONFIG_MASK_DCSUB_SWVAL;
    c.dcSubtractConfig.swIVal[5] = -2;
    c.dcSubtractConfig.swQVal[0] = 0x123456;
    EXPECT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    EXPECT_EQ(reg(0x130 + 20), 0xFFFFFEu);
    EXPECT_EQ(reg(0x190), 0x123456u);
}

SIM_TEST(HwaDriver, ParameterSetValidationAndPacking)
{
    HWA_Handle h = openHwa();
    HWA_ParamConfig p = fftRecord();
    // A destination equal to the source makes the FFT run in place, which is refused, while an
    // in-place copy with no core operation is accepted.
    p.dest.dstAddr = p.source.srcAddr;
    EXPECT_EQ(HWA_configParamSet(h, 0, &p, nullptr), HWA_EINVAL);  // in place needs mode 7
    p = copyRecord(0x40, 0x40, 4);
    EXPECT_EQ(HWA_configParamSet(h, 0, &p, nullptr), SystemP_SUCCESS);
    EXPECT_EQ(HWA_configParamSet(h, 0, nullptr, nullptr), HWA_EINVAL);
    EXPECT_EQ(HWA_configParamSet(h, 32, &p, nullptr), HWA_EINVAL);

    p = fftRecord();
    p.triggerMode = HWA_TRIG_MODE_DMA;
    // Trigger sources run from 0 to 15. Source 15 goes into bits 3 to 6 of word 0, and the record
    // returned for it names kCtrl + 0xDC as the source, the same address that HWA_getDMAconfig
    // gives for channel 15.
    p.dmaTriggerSrc = 16;
    EXPECT_EQ(HWA_configParamSet(h, 1, &p, nullptr), HWA_EINVAL);
    p.dmaTriggerSrc = 15;
    HWA_SrcDMAConfig d;
    std::memset(&d, 0, sizeof d);
    EXPECT_EQ(HWA_configParamSet(h, 1, &p, &d), SystemP_SUCCESS);
    EXPECT_EQ((word(1, 0) >> 3) & 0xFu, 15u);
    EXPECT_EQ(d.srcAddr, kCtrl + 0xDCu);

    p = fftRecord();
    // With the FFT enabled, sizes 0 and 11 are refused; with it disabled, the same size 11 is
    // accepted.
    p.accelModeArgs.fftMode.fftSize = 0;
    EXPECT_EQ(HWA_configParamSet(h, 1, &p, nullptr), HWA_EINVAL);
    p.accelModeArgs.fftMode.fftSize = 11;
    EXPECT_EQ(HWA_configParamSet(h, 1, &p, nullptr), HWA_EINVAL);
    p.accelModeArgs.fftMode.fftEn = 0;
    EXPECT_EQ(HWA_configParamSet(h, 1, &p, nullptr), SystemP_SUCCESS);

    p = fftRecord();
    // With sum statistics output, the zero dstAcnt is not packed as given: the 12-bit field at bit
    // 16 of word 2 reads 0xFFF and bit 29 is set, while word 3 carries 8 in its upper half and has
    // bit 19 set.
    p.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
    p.dest.dstAcnt = 0;
    p.dest.dstAIdx = 8;
    p.dest.dstBIdx = 8;
    p.dest.dstWidth = 0;
    EXPECT_EQ(HWA_configParamSet(h, 2, &p, nullptr), SystemP_SUCCESS);
    EXPECT_EQ((word(2, 2) >> 16) & 0xFFFu, 0xFFFu);
    EXPECT_EQ((word(2, 2) >> 29) & 1u, 1u);
    EXPECT_EQ(word(2, 3) >> 16, 8u);
    EXPECT_EQ((word(2, 3) >> 19) & 1u, 1u);

    // Negative steps stay in their own halves of words 3 and 4.
    p = copyRecord(0x100, 0x200, 4);
    p.source.srcAIdx = -2;
    p.source.srcBIdx = -8;
    p.dest.dstAIdx = 4;
    p.dest.dstBIdx = -4;
    EXPECT_EQ(HWA_configParamSet(h, 3, &p, nullptr), SystemP_SUCCESS);
    // The source steps fill the low halves and the destination steps the high halves. Word 3 holds
    // dstAIdx 4 over srcAIdx -2 (0xFFFE), and word 4 holds dstBIdx -4 (0xFFFC) over srcBIdx -8
    // (0xFFF8). No sign bits spill across.
    EXPECT_EQ(word(3, 3), 0x0004FFFEu);
    EXPECT_EQ(word(3, 4), 0xFFFCFFF8u);

    // CFAR operating modes 2 and 4 pack the same code.
    HWA_ParamConfig cf;
    std::memset(&cf, 0, sizeof cf);
    cf.accelMode = HWA_HWA_MODE_CFAR;
    cf.dest.dstAddr = 0x100;
    cf.accelModeArgs.cfarMode.operMode = 2;
    ASSERT_EQ(HWA_configParamSet(h, 4, &cf, nullptr), SystemP_SUCCESS);
    const uint32_t w2 = word(4, 0);
    cf.accelModeArgs.cfarMode.operMode = 4;
    ASSERT_EQ(HWA_configParamSet(h, 4, &cf, nullptr), SystemP_SUCCESS);
    EXPECT_EQ(word(4, 0), w2);
    // Both modes give code 0x8 in bits 16 to 19 of word 0; mode 6 is refused.
    EXPECT_EQ((w2 >> 16) & 0xFu, 0x8u);
    cf.accelModeArgs.cfarMode.operMode = 6;
    EXPECT_EQ(HWA_configParamSet(h, 4, &cf, nullptr), HWA_EINVAL);

    // A scale-factor width its 3-bit field cannot hold is refused.
    HWA_ParamConfig cp;
    std::memset(&cp, 0, sizeof cp);
    cp.accelMode = HWA_HWA_MODE_COMPRESSION;
    cp.dest.dstAddr = 0x100;
    cp.accelModeArgs.compressMode.passSelect = 3;
    cp.accelModeArgs.compressMode.headerEnable = 1;
    cp.accelModeArgs.compressMode.scaleFactorBW = 7;
    EXPECT_EQ(HWA_configParamSet(h, 5, &cp, nullptr), SystemP_SUCCESS);
    // The width lands in bits 16 to 18 of word 6, so 7 fits and 8 does not.
    EXPECT_EQ((word(5, 6) >> 16) & 7u, 7u);
    cp.accelModeArgs.compressMode.scaleFactorBW = 8;
    EXPECT_EQ(HWA_configParamSet(h, 5, &cp, nullptr), HWA_EINVAL);

    // The FFT size and the DFT increment share bits 2-5 of word 6.
    p = fftRecord();
    p.accelModeArgs.fftMode.fftEn = 0;
    p.accelModeArgs.fftMode.fftSize = 5;
    p.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
    p.complexMultiply.mode = HWA_COMPLEX_MULTIPLY_MODE_SLOW_DFT;
    p.complexMultiply.cmpMulArgs.dft.startFreq = 512;
    EXPECT_EQ(HWA_configParamSet(h, 6, &p, nullptr), SystemP_SUCCESS);
    // The size 5 reads back from bits 2 to 5 of word 6, and the start frequency 512 from bits 12
    // to 25 of word 7.
    EXPECT_EQ((word(6, 6) >> 2) & 0xFu, 5u);
    EXPECT_EQ((word(6, 7) >> 12) & 0x3FFFu, 512u);
    // An increment equal to the size already held in the shared bits is accepted, and 6 is
    // refused.
    p.complexMultiply.cmpMulArgs.dft.freqIncrement = 5;
    EXPECT_EQ(HWA_configParamSet(h, 6, &p, nullptr), SystemP_SUCCESS);
    p.complexMultiply.cmpMulArgs.dft.freqIncrement = 6;
    EXPECT_EQ(HWA_configParamSet(h, 6, &p, nullptr), HWA_EINVAL);
}

SIM_TEST(HwaDriver, SoftwareTriggeredRunSignalsItsCallbacks)
{
    HWA_Handle h = openHwa();
    gDoneCount = 0;
    gSetCallCount = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        // Writes the samples 100, 200, 300 and 400 at offset 0.
        reinterpret_cast<int16_t *>(mem())[i] = static_cast<int16_t>(100 * (i + 1));
    }
    HWA_ParamConfig p = copyRecord(0, 0x100, 4);
    // Set 0 waits for the software trigger and copies to 0x100; set 1 keeps the zeroed trigger
    // mode and copies on to 0x200. The last sample at 0x200 is therefore 400 only if both sets
    // ran.
    p.triggerMode = HWA_TRIG_MODE_SOFTWARE;
    ASSERT_EQ(HWA_configParamSet(h, 0, &p, nullptr), SystemP_SUCCESS);
    p = copyRecord(0x100, 0x200, 4);
    ASSERT_EQ(HWA_configParamSet(h, 1, &p, nullptr), SystemP_SUCCESS);
    HWA_InterruptConfig ic;
    std::memset(&ic, 0, sizeof ic);
    ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_CPU;
    ic.cpu.callbackFn = onSet;
    ic.cpu.callbackArg = const_cast<uint32_t *>(&gSetCallCount);
    // Only set 1 raises a CPU interrupt, so onSet runs once, with index 1.
    ASSERT_EQ(HWA_enableParamSetInterrupt(h, 1, &ic), SystemP_SUCCESS);
    HWA_CommonConfig c = program(0, 1);
    ASSERT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    ASSERT_EQ(HWA_enableDoneInterrupt(h, onDone, const_cast<uint32_t *>(&gDoneCount)), SystemP_SUCCESS);
    ASSERT_EQ(HWA_enable(h, 1), SystemP_SUCCESS);
    // Enabling sets the low six bits of the control register; disabling clears them again.
    EXPECT_EQ(reg(0x000) & 0x3Fu, 0x3Fu);
    ASSERT_EQ(HWA_setSoftwareTrigger(h), SystemP_SUCCESS);
    while (gDoneCount == 0u) {
    }
    EXPECT_EQ(gSetCallCount, 1u);
    EXPECT_EQ(gSetCalls[0], 1u);
    EXPECT_EQ(reg(0x02C), 0u);  // the handler cleared the flags it served
    EXPECT_EQ(reinterpret_cast<int16_t *>(mem() + 0x200)[3], 400);
    EXPECT_EQ(HWA_disableDoneInterrupt(h), SystemP_SUCCESS);
    EXPECT_EQ(HWA_enable(h, 0), SystemP_SUCCESS);
    EXPECT_EQ(reg(0x000) & 0x3Fu, 0u);
    EXPECT_EQ(HWA_close(h), SystemP_SUCCESS);
}

SIM_TEST(HwaDriver, ParameterSetHandlerServesLowestSetFirst)
{
    HWA_Handle h = openHwa();
    gSetCallCount = 0;
    HWA_InterruptConfig ic;
    std::memset(&ic, 0, sizeof ic);
    ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_CPU;
    ic.cpu.callbackFn = onSet;
    ic.cpu.callbackArg = const_cast<uint32_t *>(&gSetCallCount);
    // All 32 sets copy one sample; CPU interrupts are enabled for set 31 first and then for set 0.
    for (uint8_t s = 0; s < 32; ++s) {
        HWA_ParamConfig p = copyRecord(0, 0x100, 1);
        ASSERT_EQ(HWA_configParamSet(h, s, &p, nullptr), SystemP_SUCCESS);
    }
    ASSERT_EQ(HWA_enableParamSetInterrupt(h, 31, &ic), SystemP_SUCCESS);
    ASSERT_EQ(HWA_enableParamSetInterrupt(h, 0, &ic), SystemP_SUCCESS);
    HWA_CommonConfig c = program(0, 31);
    ASSERT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    // With interrupts masked, the run completes and both done flags latch; polling bit 18 at
    // 0xE000E204 waits for that, and 0x80000001 is bits 31 and 0. Once interrupts are restored,
    // the handler calls set 0 before set 31, although 31 was enabled first.
    const uintptr_t key = HwiP_disable();  // both flags set before the handler runs
    ASSERT_EQ(HWA_enable(h, 1), SystemP_SUCCESS);
    while ((HW_RD_REG32_RAW(0xE000E204u) & (1u << 18)) == 0u) {
    }
    EXPECT_EQ(reg(0x02C), 0x80000001u);
    HwiP_restore(key);
    while (gSetCallCount < 2u) {
    }
    EXPECT_EQ(gSetCalls[0], 0u);
    EXPECT_EQ(gSetCalls[1], 31u);
}

SIM_TEST(HwaDriver, ResetKeepsProgrammingAndPeakCountIsSaturatedToTheBuffer)
{
    HWA_Handle h = openHwa();
    // 40 rows of 4000 cells alternating 100 and 0: every 100 stands out of
    // its zero neighbours, 80000 detections in all.
    int16_t *cells = reinterpret_cast<int16_t *>(mem());
    // srcBIdx 0 makes each of the 40 rows reread the same 4000 cells: 2000 peaks per row, or 80000
    // in all, which is more than 0xFFFF.
    for (uint32_t i = 0; i < 4000; ++i) {
        cells[i] = (i & 1u) ? 0 : 100;
    }
    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    p.accelMode = HWA_HWA_MODE_CFAR;
    p.source.srcAcnt = 3999;
    p.source.srcAIdx = 2;
    p.source.srcBcnt = 39;
    p.source.srcBIdx = 0;
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.dest.dstAddr = 0x8000;
    p.dest.dstAIdx = 8;
    p.dest.dstWidth = 1;
    p.accelModeArgs.cfarMode.numNoiseSamplesLeft = 1;
    p.accelModeArgs.cfarMode.numNoiseSamplesRight = 1;
    p.accelModeArgs.cfarMode.operMode = 0;
    p.accelModeArgs.cfarMode.outputMode = 2;
    p.accelModeArgs.cfarMode.cyclicModeEn = 1;
    ASSERT_EQ(HWA_configParamSet(h, 0, &p, nullptr), SystemP_SUCCESS);
    // The reset between programming and the run clears bits 6 to 8 of the control register but
    // keeps set 0, which the run below still executes.
    ASSERT_EQ(HWA_reset(h), SystemP_SUCCESS);
    EXPECT_EQ(reg(0x000) & 0x1C0u, 0u);
    HWA_CommonConfig c = program(0, 0);
    c.configMask |= HWA_COMMONCONFIG_MASK_CFARTHRESHOLDSCALE;
    c.cfarConfig.cfarThresholdScale = 0;
    ASSERT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    runToDone(h);
    uint8_t buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // A 2-byte read saturates the count to 0xFFFF and leaves buf[2] as it was; a 4-byte read
    // returns the full 80000, and a size of 3 bytes is refused.
    EXPECT_EQ(HWA_readCFARPeakCountReg(h, buf, 2), SystemP_SUCCESS);
    EXPECT_EQ(buf[0], 0xFFu);
    EXPECT_EQ(buf[1], 0xFFu);
    EXPECT_EQ(buf[2], 0xEEu);
    EXPECT_EQ(HWA_readCFARPeakCountReg(h, buf, 4), SystemP_SUCCESS);
    uint32_t count;
    std::memcpy(&count, buf, 4);
    EXPECT_EQ(count, 80000u);
    EXPECT_EQ(HWA_readCFARPeakCountReg(h, buf, 3), HWA_EINVAL);
    EXPECT_EQ(HWA_readCFARPeakCountReg(h, nullptr, 2), HWA_EINVAL);
}

TEST(HwaDriver, HandlerOfAClosedInstanceAsserts)
{
    // Runs on the core in a death test: the handler, given a null instance, must end the process
    // with exit code 65 and an output that contains 0U.
    EXPECT_EXIT(sim::testing::run_on_core([] { HWA_allParamDoneISR(nullptr); }), ::testing::ExitedWithCode(65),
                "0U");
}

SIM_TEST(HwaDriver, EdmaSignatureTriggersASetWhoseDmaRequestStartsTheOutputChannel)
{
    // The datapath pattern on the accelerator subsystem's EDMA: an input copy
    // chains to a signature copy into the trigger register, the set waiting on
    // that source runs, and its DMA request starts the output channel.
    constexpr uint32_t kEdma = 0x55080000u;
    constexpr uint32_t kIn = 10u;
    constexpr uint32_t kSig = 11u;
    constexpr uint8_t kSource = 3u;
    // Local memory that holds the input and receives the output.
    constexpr uint32_t kLocalIn = 0x22430000u;
    constexpr uint32_t kLocalOut = 0x22431000u;
    HWA_Handle h = openHwa();
    int16_t *in = reinterpret_cast<int16_t *>(static_cast<uintptr_t>(kLocalIn));
    int16_t *out = reinterpret_cast<int16_t *>(static_cast<uintptr_t>(kLocalOut));
    for (int i = 0; i < 4; ++i) {
        in[i] = static_cast<int16_t>(-7 * (i + 1));
        out[i] = 0;
    }

    // Set 0 waits on trigger source 3; the record returned in sig describes the copy that fires
    // it.
    HWA_ParamConfig p = copyRecord(0x0, 0x100, 4);
    p.triggerMode = HWA_TRIG_MODE_DMA;
    p.dmaTriggerSrc = kSource;
    HWA_SrcDMAConfig sig;
    ASSERT_EQ(HWA_configParamSet(h, 0, &p, &sig), SystemP_SUCCESS);
    uint8_t outIdx = 0;
    // DMA request 8 gives the channel index that set 0's DMA interrupt raises, so finishing set 0
    // requests EDMA channel 8.
    ASSERT_EQ(HWA_getDMAChanIndex(h, 8, &outIdx), SystemP_SUCCESS);
    HWA_InterruptConfig ic;
    std::memset(&ic, 0, sizeof ic);
    ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_DMA;
    ic.dma.dstChannel = outIdx;
    ASSERT_EQ(HWA_enableParamSetInterrupt(h, 0, &ic), SystemP_SUCCESS);
    HWA_CommonConfig c = program(0, 0);
    ASSERT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);

    // Channel ch uses completion code ch and PaRAM entry ch on queue 0 of region 0, as one A-B-C
    // block of `bytes` with no link; in opt, bits 12 and up hold the completion code and bit 22
    // enables chaining on completion.
    auto channel = [&](uint32_t ch, uint32_t src, uint32_t dst, uint16_t bytes, uint32_t opt) {
        ASSERT_EQ(EDMAConfigureChannelRegion(kEdma, 0, EDMA_CHANNEL_TYPE_DMA, ch, ch, ch, 0), TRUE);
        EDMACCPaRAMEntry e;
        EDMACCPaRAMEntry_init(&e);
        e.srcAddr = src;
        e.destAddr = dst;
        e.aCnt = bytes;
        e.bCnt = 1;
        e.cCnt = 1;
        e.bCntReload = 1;
        e.linkAddr = EDMA_LINK_NONE;
        e.opt = opt;
        EDMASetPaRAM(kEdma, ch, &e);
    };
    // kIn moves 8 bytes, or four samples, to accelerator offset 0 and then chains to kSig, which
    // writes the signature. Channel 8 copies offset 0x100 out to local memory on its event, while
    // kIn is started by hand.
    channel(kIn, kLocalIn, 0x55000000u, 8, (kSig << 12) | (1u << 22));   // chains to the signature channel
    channel(kSig, sig.srcAddr, sig.destAddr, static_cast<uint16_t>(sig.aCnt), kSig << 12);
    channel(8, 0x55000100u, kLocalOut, 8, 8u << 12);
    ASSERT_EQ(EDMAEnableTransferRegion(kEdma, 0, 8, EDMA_TRIG_MODE_EVENT), TRUE);

    gDoneCount = 0;
    ASSERT_EQ(HWA_enableDoneInterrupt(h, onDone, const_cast<uint32_t *>(&gDoneCount)), SystemP_SUCCESS);
    ASSERT_EQ(HWA_enable(h, 1), SystemP_SUCCESS);
    ASSERT_EQ(EDMAEnableTransferRegion(kEdma, 0, kIn, EDMA_TRIG_MODE_MANUAL), TRUE);
    while (gDoneCount == 0u) {
    }
    volatile int16_t *result = out;
    // The done callback can come before channel 8 finishes, so up to 1000 register reads give the
    // copy time; the expected values are -7, -14, -21 and -28.
    for (int i = 0; i < 1000 && result[3] == 0; ++i) {
        (void)HW_RD_REG32_RAW(kCtrl);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result[i], -7 * (i + 1)) << i;
    }
}

namespace {

// A cyclic CFAR set over `cells` real 16-bit cells at offset 0 (log data, threshold 0).
HWA_ParamConfig cfarRecord(uint16_t cells)
{
    // Output goes to 0x8000 as 16 results of 8 bytes each, with one noise cell on each side.
    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    p.accelMode = HWA_HWA_MODE_CFAR;
    p.source.srcAcnt = static_cast<uint16_t>(cells - 1u);
    p.source.srcAIdx = 2;
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.dest.dstAddr = 0x8000;
    p.dest.dstAcnt = 15;
    p.dest.dstAIdx = 8;
    p.dest.dstWidth = 1;
    p.accelModeArgs.cfarMode.numNoiseSamplesLeft = 1;
    p.accelModeArgs.cfarMode.numNoiseSamplesRight = 1;
    p.accelModeArgs.cfarMode.outputMode = 2;
    p.accelModeArgs.cfarMode.cyclicModeEn = 1;
    return p;
}

}  // namespace

SIM_TEST(HwaDriver, StatisticsAndAccumulatorResetAfterACfarRun)
{
    HWA_Handle h = openHwa();
    (void)HwiP_disableInt(67);  // keep the done flags: no handler clears them
    int16_t *cells = reinterpret_cast<int16_t *>(mem());
    for (uint32_t i = 0; i < 8; ++i) {
        cells[i] = (i & 1u) ? 0 : 100;  // 4 cells above their zero neighbours
    }
    HWA_ParamConfig p = cfarRecord(8);
    ASSERT_EQ(HWA_configParamSet(h, 0, &p, nullptr), SystemP_SUCCESS);
    HWA_InterruptConfig ic;
    std::memset(&ic, 0, sizeof ic);
    ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_CPU;
    ic.cpu.callbackFn = onSet;
    ASSERT_EQ(HWA_enableParamSetInterrupt(h, 0, &ic), SystemP_SUCCESS);
    HWA_CommonConfig c = program(0, 0);
    ASSERT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    runToDone(h);

    HWA_Stats stats = {0xEEu, 0xEEu};
    ASSERT_EQ(HWA_readStatsReg(h, &stats), SystemP_SUCCESS);
    EXPECT_EQ(stats.cfarPeakCount, 4u);
    EXPECT_EQ(stats.paramDoneStatus, 1u);
    EXPECT_EQ(HWA_readStatsReg(h, nullptr), HWA_EINVAL);

    // The engine is still enabled (idle after its run): a reset pulse now is refused.
    EXPECT_EQ(HWA_softwareResetAccumulators(h), HWA_EBUSY);
    ASSERT_EQ(HWA_readStatsReg(h, &stats), SystemP_SUCCESS);
    EXPECT_EQ(stats.cfarPeakCount, 4u);
    // Disabling the engine first lets the reset pulse through: the counts and the done status then
    // read 0, while word 2 of set 0 keeps its value.
    ASSERT_EQ(HWA_enable(h, 0), SystemP_SUCCESS);
    const uint32_t word2 = word(0, 2);
    EXPECT_EQ(HWA_softwareResetAccumulators(h), SystemP_SUCCESS);
    ASSERT_EQ(HWA_readStatsReg(h, &stats), SystemP_SUCCESS);
    EXPECT_EQ(stats.cfarPeakCount, 0u);
    EXPECT_EQ(stats.paramDoneStatus, 0u);
    EXPECT_EQ(word(0, 2), word2);  // programming stays
    EXPECT_EQ(HWA_close(h), SystemP_SUCCESS);
    // After close, both calls return HWA_ENOINIT.
    EXPECT_EQ(HWA_readStatsReg(h, &stats), HWA_ENOINIT);
    EXPECT_EQ(HWA_softwareResetAccumulators(h), HWA_ENOINIT);
}

SIM_TEST(HwaDriver, DebugRegistersReadAndClear)
{
    HWA_Handle h = openHwa();
    HWA_CommonConfig c = program(2, 5);
    c.numLoops = 7;
    ASSERT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    HWA_DebugStats d = {0u, 0u, 0u};
    ASSERT_EQ(HWA_readDebugReg(h, &d), SystemP_SUCCESS);
    EXPECT_EQ(d.control, 0x838u);  // clocks on, engine off, bit 11
    // The loop count sits in the low bits, the first set at bit 12 and the last set at bit 17: 7 |
    // 2 << 12 | 5 << 17.
    EXPECT_EQ(d.loopConfig, 7u | (2u << 12) | (5u << 17));
    EXPECT_EQ(d.fftClip & (1u << 16), 1u << 16);
    EXPECT_EQ(HWA_readDebugReg(h, nullptr), HWA_EINVAL);

    std::vector<sim::Access> log;
    sim::Machine::instance().bus().set_access_log(&log);
    // The log shows that clearing writes 1 to bit 16 at 0x0E4 and to bit 0 at 0x388, the bits
    // found set after open.
    EXPECT_EQ(HWA_clearDebugReg(h), SystemP_SUCCESS);
    sim::Machine::instance().bus().set_access_log(nullptr);
    bool clip = false;
    bool misc = false;
    for (const sim::Access &a : log) {
        clip = clip || (a.is_write && a.addr == kCtrl + 0x0E4u && (a.value & (1u << 16)) != 0u);
        misc = misc || (a.is_write && a.addr == kCtrl + 0x388u && (a.value & 1u) != 0u);
    }
    EXPECT_TRUE(clip);
    EXPECT_TRUE(misc);
    EXPECT_EQ(HWA_close(h), SystemP_SUCCESS);
    EXPECT_EQ(HWA_clearDebugReg(h), HWA_ENOINIT);
}

SIM_TEST(HwaDriver, EdmaChannelIdIsTheInverseOfTheChannelIndex)
{
    HWA_Handle h = openHwa();
    // For each index from 0 to 15, the EDMA id fed back through HWA_getDMAChanIndex must give the
    // index again; index 16 is refused and leaves the output as it was.
    for (uint8_t chan = 0; chan < 16u; ++chan) {
        uint8_t edma = 0xFF;
        ASSERT_EQ(HWA_getEDMAChanId(h, chan, &edma), SystemP_SUCCESS);
        uint8_t back = 0xFF;
        ASSERT_EQ(HWA_getDMAChanIndex(h, edma, &back), SystemP_SUCCESS);
        EXPECT_EQ(back, chan);
    }
    uint8_t edma = 0xFF;
    EXPECT_EQ(HWA_getEDMAChanId(h, 16, &edma), HWA_EINVAL);
    EXPECT_EQ(edma, 0xFFu);
    EXPECT_EQ(HWA_getEDMAChanId(h, 0, nullptr), HWA_EINVAL);
}

SIM_TEST(HwaDriver, ManualDmaTriggerStartsTheSetWaitingOnIt)
{
    HWA_Handle h = openHwa();
    reinterpret_cast<int16_t *>(mem())[0] = 1234;
    HWA_ParamConfig p = copyRecord(0, 0x100, 1);
    p.triggerMode = HWA_TRIG_MODE_DMA;
    p.dmaTriggerSrc = 5;
    ASSERT_EQ(HWA_configParamSet(h, 0, &p, nullptr), SystemP_SUCCESS);
    HWA_CommonConfig c = program(0, 0);
    ASSERT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    gDoneCount = 0;
    ASSERT_EQ(HWA_enableDoneInterrupt(h, onDone, const_cast<uint32_t *>(&gDoneCount)), SystemP_SUCCESS);
    ASSERT_EQ(HWA_enable(h, 1), SystemP_SUCCESS);
    // Source 16 is out of range. Source 4 raises a trigger that set 0 does not wait on, and the
    // 100 register reads give the model time in which a start would show.
    EXPECT_EQ(HWA_setDMA2ACCManualTrig(h, 16), HWA_EINVAL);
    ASSERT_EQ(HWA_setDMA2ACCManualTrig(h, 4), SystemP_SUCCESS);  // another source: the set keeps waiting
    for (uint32_t i = 0; i < 100u; ++i) {
        (void)reg(0x02C);
    }
    EXPECT_EQ(gDoneCount, 0u);
    ASSERT_EQ(HWA_setDMA2ACCManualTrig(h, 5), SystemP_SUCCESS);
    while (gDoneCount == 0u) {
    }
    EXPECT_EQ(reinterpret_cast<int16_t *>(mem() + 0x100)[0], 1234);
}

SIM_TEST(HwaDriver, SetSourceAddressRewritesOnlyTheSourceOffset)
{
    HWA_Handle h = openHwa();
    int16_t *x = reinterpret_cast<int16_t *>(mem());
    x[0] = 11;
    // Index 0x20 of the int16 array is byte offset 0x40.
    x[0x20] = 22;  // offset 0x40
    HWA_ParamConfig p = copyRecord(0, 0x100, 1);
    ASSERT_EQ(HWA_configParamSet(h, 3, &p, nullptr), SystemP_SUCCESS);
    ASSERT_EQ(HWA_setSourceAddress(h, 3, 0x40), SystemP_SUCCESS);
    // Only the low half of word 1 changes, while the destination 0x100 stays in the high half. The
    // value 0x10000 does not fit the 16-bit field and set 32 does not exist; both refusals leave
    // the word as it was.
    EXPECT_EQ(word(3, 1), 0x40u | (0x100u << 16));
    EXPECT_EQ(HWA_setSourceAddress(h, 3, 0x10000), HWA_EINVAL);
    EXPECT_EQ(HWA_setSourceAddress(h, 32, 0x40), HWA_EINVAL);
    EXPECT_EQ(word(3, 1), 0x40u | (0x100u << 16));
    HWA_CommonConfig c = program(3, 3);
    ASSERT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    runToDone(h);
    // Reading 22 rather than 11 shows that the run used the new source.
    EXPECT_EQ(reinterpret_cast<int16_t *>(mem() + 0x100)[0], 22);
}
