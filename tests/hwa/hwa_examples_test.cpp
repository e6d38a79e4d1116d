// The accelerator work of the three accelerator example programs, driven
// through the driver exactly as the programs program it (the EDMA copies
// replaced by CPU copies), against the programs' reference tables, which come
// from the independent reference.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <drivers/hwa/hwa.h>
#include <kernel/dpl/HwiP.h>

#include "accelbiasremoval.h"
#include "accelcompress.h"
#include "accelrealspectrum.h"
#include "hw_access.h"
#include "sim/testing.h"

namespace {

// Offsets are into the accelerator's local memory, which the simulation maps at host address
// 0x55000000, so a plain pointer reads and writes what the accelerator sees.
uint8_t *bank(uint32_t offset) { return reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(0x55000000u + offset)); }

// Volatile because the done callback increments it while runToDone polls it in a loop.
volatile uint32_t gDone;
void onDone(void *) { gDone = gDone + 1u; }

// Interrupts are set up before the driver is opened, and the counter is cleared before the
// callback is installed, so a count left from an earlier test cannot end runToDone early.
HWA_Handle start()
{
    HwiP_init();
    HwiP_enable();
    int32_t err = -1;
    HWA_Handle h = HWA_open(0, nullptr, &err);
    EXPECT_EQ(err, SystemP_SUCCESS);
    gDone = 0;
    EXPECT_EQ(HWA_enableDoneInterrupt(h, onDone, nullptr), SystemP_SUCCESS);
    return h;
}

// Returns on the first done callback after enabling, so it relies on gDone being zero on entry, as
// start leaves it; each test therefore runs the accelerator once.
void runToDone(HWA_Handle h, bool softwareTrigger)
{
    ASSERT_EQ(HWA_enable(h, 1), SystemP_SUCCESS);
    if (softwareTrigger) {
        ASSERT_EQ(HWA_setSoftwareTrigger(h), SystemP_SUCCESS);
    }
    while (gDone == 0u) {
    }
    ASSERT_EQ(HWA_enable(h, 0), SystemP_SUCCESS);
}

// Builds a record for signed 16-bit real samples in rows: counts are stored minus one, so count
// 256 and rows 1 become 255 and 0, with 2 bytes per sample and rowStep bytes per row. The memset
// leaves every other field zero, the destination row count included.
HWA_ParamConfig realRecord(uint16_t src, uint16_t dst, uint16_t count, uint16_t rows, int16_t rowStep)
{
    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    p.accelMode = HWA_HWA_MODE_FFT;
    p.source.srcAddr = src;
    p.source.srcAcnt = static_cast<uint16_t>(count - 1u);
    p.source.srcAIdx = 2;
    p.source.srcBcnt = static_cast<uint16_t>(rows - 1u);
    p.source.srcBIdx = rowStep;
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.source.srcSign = HWA_SAMPLES_SIGNED;
    p.source.srcScale = 8;
    p.dest.dstAddr = dst;
    p.dest.dstAcnt = static_cast<uint16_t>(count - 1u);
    p.dest.dstAIdx = 2;
    p.dest.dstBIdx = rowStep;
    p.dest.dstRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.dest.dstSign = HWA_SAMPLES_SIGNED;
    return p;
}

}  // namespace

SIM_TEST(HwaExamples, RealSpectrumMatchesItsReferenceTable)
{
    HWA_Handle h = start();
    int16_t *in = reinterpret_cast<int16_t *>(bank(0));
    // A tone at 0.12109375 cycles per sample, 31 cycles over 256 samples, amplitude 256 in the
    // first 128 samples and zeros after, so it lands on bin 31 and its mirror 256 - 31 = 225.
    for (uint32_t n = 0; n < HWAFFT_NUM_INPUT_SAMPLES; ++n) {
        in[n] = n < 128u ? static_cast<int16_t>(std::sin(6.283185307179586 * 0.12109375 * n) * 256.0) : 0;
    }
    HWA_ParamConfig p = realRecord(0, 0x4000, 256, 1, 0);
    p.triggerMode = HWA_TRIG_MODE_SOFTWARE;
    // Complex output at 4 bytes per bin; fftSize 8 selects 2^8 = 256 points, matching the 256
    // inputs.
    p.dest.dstAIdx = 4;
    p.dest.dstRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
    p.accelModeArgs.fftMode.fftEn = 1;
    p.accelModeArgs.fftMode.fftSize = 8;
    ASSERT_EQ(HWA_configParamSet(h, 0, &p, nullptr), SystemP_SUCCESS);
    HWA_CommonConfig c;
    std::memset(&c, 0, sizeof c);
    c.configMask = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_TWIDDITHERENABLE;  // first and last set: 0
    c.numLoops = 1;
    ASSERT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    runToDone(h, true);
    EXPECT_EQ(std::memcmp(bank(0x4000), test1Ref, sizeof test1Ref), 0);
    // The documented tone bins, within 8 counts.
    EXPECT_LE(std::abs(test1Ref[31].imag - (-16339)), 8);
    EXPECT_LE(std::abs(test1Ref[31].real - 0), 8);
    // A real sine gives mirrored bins whose imaginary parts have nearly equal size and opposite
    // signs.
    EXPECT_LE(std::abs(test1Ref[225].imag - 16341), 8);
    EXPECT_LE(std::abs(test1Ref[225].real - 2), 8);
}

SIM_TEST(HwaExamples, BiasRemovalOfAllSixChannelsMatchesItsReferenceTable)
{
    HWA_Handle h = start();
    std::memcpy(bank(0), src, sizeof src);
    HWA_ParamConfig p = realRecord(0, 0x4000, BIAS_NUM_SAMPLES, BIAS_NUM_CHANNELS, 2048);
    p.triggerMode = HWA_TRIG_MODE_SOFTWARE;
    p.preProcCfg.dcEstResetMode = 2;
    ASSERT_EQ(HWA_configParamSet(h, 0, &p, nullptr), SystemP_SUCCESS);
    // Set 1 reuses set 0's record, differing only in trigger, DC fields and destination, so it
    // reads the same rows and starts as soon as set 0 ends.
    p.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    p.preProcCfg.dcEstResetMode = 0;
    p.preProcCfg.dcSubEnable = 1;
    p.preProcCfg.dcSubSelect = 1;
    p.dest.dstAddr = 0x8000;
    ASSERT_EQ(HWA_configParamSet(h, 1, &p, nullptr), SystemP_SUCCESS);
    HWA_CommonConfig c;
    std::memset(&c, 0, sizeof c);
    c.configMask = 0x4007u;
    c.numLoops = 1;
    // paramStopIdx 1 with numLoops 1 runs sets 0 and 1 once each.
    c.paramStopIdx = 1;
    c.dcEstimateConfig.scale = 256;
    c.dcEstimateConfig.shift = 8;
    ASSERT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    runToDone(h, true);
    EXPECT_EQ(std::memcmp(bank(0x8000), testRefOut, sizeof testRefOut), 0);
    // These pin the tables themselves, so a changed table cannot pass the comparison unnoticed.
    EXPECT_EQ(src[0], 16429);
    EXPECT_EQ(testRefOut[0], 5827);
}

SIM_TEST(HwaExamples, CompressionRoundTripIsWithinTheCodecError)
{
    HWA_Handle h = start();
    int16_t *in = reinterpret_cast<int16_t *>(bank(0));
    for (uint32_t n = 0; n < CMP_NUM_SAMPLES; ++n) {
        in[n] = static_cast<int16_t>(std::sin(6.283185307179586 * 0.12109375 * n) * 256.0);
    }
    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    // Set 0 compresses each block of CMP_BLOCK_SAMPLES samples, 16 bytes apart, into
    // CMP_BLOCK_WORDS words, 8 bytes apart at 0x4000, with a header.
    p.triggerMode = HWA_TRIG_MODE_SOFTWARE;
    p.accelMode = HWA_HWA_MODE_COMPRESSION;
    p.source.srcAcnt = CMP_BLOCK_SAMPLES - 1u;
    p.source.srcAIdx = 2;
    p.source.srcBcnt = CMP_NUM_BLOCKS - 1u;
    p.source.srcBIdx = 16;
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.source.srcSign = HWA_SAMPLES_SIGNED;
    p.dest.dstAddr = 0x4000;
    p.dest.dstAcnt = CMP_BLOCK_WORDS - 1u;
    p.dest.dstAIdx = 2;
    p.dest.dstBIdx = 8;
    p.dest.dstRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.accelModeArgs.compressMode.passSelect = 3;
    p.accelModeArgs.compressMode.headerEnable = 1;
    p.accelModeArgs.compressMode.scaleFactorBW = CMP_SCALE_FACTOR_BITS;
    p.accelModeArgs.compressMode.EGEKarrayLength = 3;
    ASSERT_EQ(HWA_configParamSet(h, 0, &p, nullptr), SystemP_SUCCESS);
    // Set 1 reverses the layout: packed words read as unsigned from 0x4000, signed samples written
    // to 0xC000.
    p.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    p.source.srcAddr = 0x4000;
    p.source.srcAcnt = CMP_BLOCK_WORDS - 1u;
    p.source.srcBIdx = 8;
    p.source.srcSign = HWA_SAMPLES_UNSIGNED;
    p.dest.dstAddr = 0xC000;
    p.dest.dstAcnt = CMP_BLOCK_SAMPLES - 1u;
    p.dest.dstBIdx = 16;
    p.dest.dstSign = HWA_SAMPLES_SIGNED;
    p.accelModeArgs.compressMode.compressDecompress = 1;
    ASSERT_EQ(HWA_configParamSet(h, 1, &p, nullptr), SystemP_SUCCESS);
    HWA_CommonConfig c;
    std::memset(&c, 0, sizeof c);
    c.configMask = 0x4081u;
    c.numLoops = 1;
    const uint8_t k[8] = {6, 7, 8, 9, 10, 11, 13, 15};
    std::memcpy(c.compressMode.EGEKparam, k, sizeof k);
    ASSERT_EQ(HWA_configCommon(h, &c), SystemP_SUCCESS);
    // First 0 and last 1 written into the loop register, keeping the loop count.
    DSSHWACCRegs *regs = HWA_getCommonCtrlAddr(h);
    ASSERT_NE(regs, nullptr);
    // Clears the 5-bit field at bit 17 and sets it to 1, keeping the loop count in the low bits;
    // the check reads back exactly 1 | 1 << 17.
    RGL_REG32_WR_RAW(&regs->HWACCREG16, (RGL_REG32_RD_RAW(&regs->HWACCREG16) & ~(0x1Fu << 17)) | (1u << 17));
    EXPECT_EQ(RGL_REG32_RD_RAW(&regs->HWACCREG16), 1u | (1u << 17));
    runToDone(h, true);
    const int16_t *out = reinterpret_cast<const int16_t *>(bank(0xC000));
    const uint16_t *blocks = reinterpret_cast<const uint16_t *>(bank(0x4000));
    int32_t worst = 0;
    for (uint32_t b = 0; b < CMP_NUM_BLOCKS; ++b) {
        // Each block's first word carries its scale factor in the top CMP_SCALE_FACTOR_BITS bits;
        // with 4 such bits, a header of 0x3000 gives 0x3000 >> 12 = 3.
        const uint32_t shift = blocks[b * CMP_BLOCK_WORDS] >> (16u - CMP_SCALE_FACTOR_BITS);
        for (uint32_t i = 0; i < CMP_BLOCK_SAMPLES; ++i) {
            const uint32_t n = b * CMP_BLOCK_SAMPLES + i;
            const int32_t err = std::abs(static_cast<int32_t>(out[n]) - in[n]);
            // The bound depends on the block's shift; the failing sample index is printed.
            EXPECT_LE(err, accelcompress_maxError(shift)) << n;
            worst = err > worst ? err : worst;
        }
    }
    EXPECT_LE(worst, 8);
    EXPECT_GT(worst, 0);  // a lossy code: not a copy
}
