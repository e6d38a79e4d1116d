// Capon beamforming on the accelerator (see caponBeamformingHWA.h).
#include "caponBeamformingHWA.h"

#include <string.h>

#include <datapath/dpu/common/hwasetup.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

namespace {

// Bytes in one accelerator memory bank; config rejects inputs of numTxAntennas * numRxAntennas *
// numSnapshots * 4 bytes above it, since the input EDMA copies the whole block into bank 0.
constexpr uint32_t kBankBytes = 16384u;
constexpr uint32_t n6 = CAPON_NUM_ANTENNAS;
// The correlation's snapshots are loaded in the engine's Q20 vector format
// (shifted left by 15); the sum divider 2 brings the sums back to
// Σ x_i conj(x_b) / 128, which fits 32 bits for full-scale input.
constexpr uint32_t kSnapshotShift = 15u;
constexpr uint8_t kCorrelationSumDiv = 2u;
constexpr uint8_t kSpectrumSumDiv = 2u;
constexpr uint16_t kDftStartFreq = 512u;

// The accelerator done interrupt posts hwaDoneSemaHandle and both output EDMA channels post
// edmaDoneSemaHandle. Bank 0 takes the raw input, bank 1 the inverse, bank 2 the correlation rows
// and spectrum records, and bank 3 the angle FFTs.
struct caponBeamformingHWAObj {
    HWA_Handle hwaHandle;
    EDMA_Handle edmaHandle;
    CaponBeamforming_Edma edmaIn;
    SemaphoreP_Object hwaDoneSemaHandle;
    SemaphoreP_Object hwaParamDoneSemaHandle;
    SemaphoreP_Object edmaDoneSemaHandle;
    bool inProgress;
    // Set by config to the low byte of param set indices c and s, so each set's DMA trigger source
    // number is its own index.
    uint8_t hwaDmaTriggerSourceCorrelationMatrix;
    uint8_t hwaDmaTriggerSourceCaponSpectrum;
    uint32_t hwaMemBankAddr[4];
};

// Backing for the one module object: every init returns this same buffer and clears it.
alignas(8) uint8_t gCaponBeamformingHeapMem[sizeof(caponBeamformingHWAObj)];
// n rows of n complex 32-bit pairs, 8 bytes each, copied from bank 2 by the correlation output
// EDMA.
alignas(8) int32_t correlationMatrix[2u * n6 * n6];
alignas(8) int32_t R_inv_fp[n6][2u * n6];
// One 32-bit value per angle, written by the spectrum output EDMA and reordered in place by
// reverse; the next process call overwrites it.
alignas(8) int32_t caponSpectrum[CAPON_MAX_ANGLES] __attribute__((section(".l3")));

// Posts the semaphore registered as arg, waking the pending process call.
void CaponBeamformingHWADoneIsrCallback(void *arg)
{
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

void CaponBeamformingHWA_edmaDoneIsrCallback(Edma_IntrHandle intrHandle, void *arg)
{
    (void)intrHandle;
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// Param set addresses are byte offsets from bank 0. For example, if banks lie 0x4000 apart, bank 3
// with extra 8 yields 0xC008; the result is cut to 16 bits.
uint16_t bankOffset(const caponBeamformingHWAObj *obj, uint32_t bank, uint32_t extra)
{
    return static_cast<uint16_t>(obj->hwaMemBankAddr[bank] - obj->hwaMemBankAddr[0] + extra);
}

// 16 gives 4, 32 gives 5 and any other value 6; config only lets 16, 32 and 64 through.
uint32_t log2Angles(uint32_t m) { return m == 16u ? 4u : (m == 32u ? 5u : 6u); }

uint32_t busAddress(const void *p) { return static_cast<uint32_t>(SOC_virtToPhy(const_cast<void *>(p))); }

// Programs the spectrum stage into param sets s and s + 1 and returns the summed driver statuses.
// Set s waits for DMA trigger source s, which is tied to the spectrum input EDMA. Neither
// completion interrupt is enabled on s, so the immediately triggered s + 1 follows straight after
// it, and only the completion of s + 1 starts the output EDMA.
int32_t caponBeamformingHWA_ConfigHWA(caponBeamformingHWAObj *obj, const CaponBeamformingHWA_Config *cfg)
{
    const CaponBeamformingHWA_StaticConfig &sc = cfg->staticCfg;
    const uint32_t n = sc.numVirtualAntennas;
    const uint32_t m = sc.numAnglesToSample;
    const uint8_t s = static_cast<uint8_t>(cfg->hwRes.hwaCfg.caponSpectrumParamSetStartIdx);
    int32_t sum = 0;

    // Set s: the angle FFT of every column of the inverse (32-bit input read
    // at scale 0: at scale 8 the inverse, scaled to 2^31, would saturate).
    HWA_ParamConfig pc;
    memset(&pc, 0, sizeof pc);
    pc.triggerMode = HWA_TRIG_MODE_DMA;
    pc.dmaTriggerSrc = obj->hwaDmaTriggerSourceCaponSpectrum;
    pc.accelMode = HWA_HWA_MODE_FFT;
    // Each A step moves n * 8 bytes, one row down a column of the inverse in bank 1; each B step
    // moves 8 bytes to the next column.
    pc.source.srcAddr = bankOffset(obj, 1u, 0u);
    pc.source.srcAcnt = static_cast<uint16_t>(n - 1u);
    pc.source.srcAIdx = static_cast<int16_t>(n * 8u);
    pc.source.srcBcnt = 5u;
    pc.source.srcBIdx = 8;
    DPU_HWA_complex32Source(&pc.source, HWA_SAMPLES_SIGNED);
    pc.source.srcScale = 0u;
    // Each column's m-point FFT goes to its own row of m bins in bank 3.
    pc.dest.dstAddr = bankOffset(obj, 3u, 0u);
    pc.dest.dstAcnt = static_cast<uint16_t>(m - 1u);
    pc.dest.dstAIdx = 8;
    pc.dest.dstBIdx = static_cast<int16_t>(m * 8u);
    DPU_HWA_complex32Dest(&pc.dest, HWA_SAMPLES_SIGNED);
    pc.accelModeArgs.fftMode.fftEn = 1u;
    pc.accelModeArgs.fftMode.fftSize = static_cast<uint8_t>(log2Angles(m));
    pc.accelModeArgs.fftMode.butterflyScaling = 0x1Fu;
    sum += HWA_configParamSet(obj->hwaHandle, s, &pc, nullptr);
    sum += HWA_disableParamSetInterrupt(obj->hwaHandle, s,
                                        HWA_PARAMDONE_INTERRUPT_TYPE_CPU | HWA_PARAMDONE_INTERRUPT_TYPE_DMA);

    // Set s + 1: the quadratic form w^H R^-1 w per angle, as a DFT over the
    // antennas of the FFT rows read backwards, then log2 of its magnitude.
    memset(&pc, 0, sizeof pc);
    pc.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    pc.accelMode = HWA_HWA_MODE_FFT;
    // Starts at the last bin of the first row. A steps m * 8 bytes to the same bin of each next
    // row, and B steps back one bin, so output record j comes from bin m - 1 - j.
    pc.source.srcAddr = bankOffset(obj, 3u, m * 8u - 8u);
    pc.source.srcAcnt = static_cast<uint16_t>(n - 1u);
    pc.source.srcAIdx = static_cast<int16_t>(m * 8u);
    pc.source.srcBcnt = static_cast<uint16_t>(m - 1u);
    pc.source.srcBIdx = -8;
    DPU_HWA_complex32Source(&pc.source, HWA_SAMPLES_SIGNED);
    pc.dest.dstAddr = bankOffset(obj, 2u, 0u);
    pc.dest.dstAcnt = 0u;
    pc.dest.dstAIdx = 4;
    pc.dest.dstBIdx = 8;
    pc.dest.dstRealComplex = HWA_SAMPLES_FORMAT_REAL;
    pc.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
    pc.dest.dstSign = HWA_SAMPLES_UNSIGNED;
    pc.dest.dstScale = 8u;
    pc.accelModeArgs.fftMode.fftEn = 0u;
    pc.accelModeArgs.fftMode.fftSize = static_cast<uint8_t>(log2Angles(m));
    pc.accelModeArgs.fftMode.magLogEn = HWA_FFT_MODE_MAGNITUDE_LOG2_ENABLED;
    pc.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
    pc.complexMultiply.mode = HWA_COMPLEX_MULTIPLY_MODE_SLOW_DFT;
    pc.complexMultiply.cmpMulArgs.dft.startFreq = kDftStartFreq;
    const uint8_t s1 = static_cast<uint8_t>(s + 1u);
    sum += HWA_configParamSet(obj->hwaHandle, s1, &pc, nullptr);
    uint8_t dmaChan = 0u;
    // Completion of s + 1 raises a DMA request on the channel mapped from the spectrum output EDMA
    // channel, so the records leave bank 2 without the CPU.
    sum += HWA_getDMAChanIndex(obj->hwaHandle,
                               static_cast<uint8_t>(cfg->hwRes.edmaCfg.edmaOut.caponSpectrumChannel.channel), &dmaChan);
    sum += HWA_disableParamSetInterrupt(obj->hwaHandle, s1, HWA_PARAMDONE_INTERRUPT_TYPE_CPU);
    HWA_InterruptConfig ic;
    memset(&ic, 0, sizeof ic);
    ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_DMA;
    ic.dma.dstChannel = dmaChan;
    sum += HWA_enableParamSetInterrupt(obj->hwaHandle, s1, &ic);
    sum += HWA_enableDoneInterrupt(obj->hwaHandle, CaponBeamformingHWADoneIsrCallback, &obj->hwaDoneSemaHandle);
    return sum;
}

// Sets up two input channels, tied to trigger sources c and s so that their completion starts
// those param sets, and two output channels that post edmaDoneSemaHandle. Returns the summed
// statuses and signatures, or the failing input channel's status, added to the sum so far for the
// second.
int32_t caponBeamformingHWA_configEdma(caponBeamformingHWAObj *obj, CaponBeamformingHWA_Config *cfg)
{
    const CaponBeamformingHWA_StaticConfig &sc = cfg->staticCfg;
    CaponBeamformingHWA_EdmaCfg &ec = cfg->hwRes.edmaCfg;
    EDMA_Handle h = ec.edmaHandle;
    const uint32_t n = sc.numVirtualAntennas;
    // Each antenna row is numSnapshots complex 16-bit samples of 4 bytes each; for example, 128
    // snapshots give 512-byte rows.
    const uint32_t rowBytes = static_cast<uint32_t>(sc.numSnapshots) * 4u;
    int32_t sum = 0;

    DPEDMA_syncABCfg g;
    memset(&g, 0, sizeof g);
    g.srcAddress = busAddress(cfg->hwRes.caponBeamformingInputData);
    g.destAddress = obj->hwaMemBankAddr[0];
    g.aCount = static_cast<uint16_t>(rowBytes);
    g.bCount = static_cast<uint16_t>(n);
    g.cCount = 1u;
    g.srcBIdx = static_cast<int16_t>(rowBytes);
    g.dstBIdx = static_cast<int16_t>(rowBytes);
    int32_t signature = SystemP_SUCCESS;
    int32_t status = DPEDMAHWA_configInputWithSignature(h, &ec.edmaIn.correlationMatrixChannel,
                                                        &ec.edmaHotSig.correlationMatrixChannel, &g, obj->hwaHandle,
                                                        obj->hwaDmaTriggerSourceCorrelationMatrix, &signature);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    sum += signature;

    memset(&g, 0, sizeof g);
    // Copies n rows of n * 8 bytes from bank 2 into correlationMatrix in the same layout.
    g.srcAddress = obj->hwaMemBankAddr[2];
    g.destAddress = busAddress(correlationMatrix);
    g.aCount = static_cast<uint16_t>(n * 8u);
    g.bCount = static_cast<uint16_t>(n);
    g.cCount = 1u;
    g.srcBIdx = static_cast<int16_t>(n * 8u);
    g.dstBIdx = static_cast<int16_t>(n * 8u);
    g.srcCIdx = 8;
    g.dstCIdx = 8;
    DPEDMA_ChainingCfg chain = {static_cast<uint8_t>(ec.edmaOut.correlationMatrixChannel.channel), false, false};
    sum += DPEDMA_configSyncAB(h, &ec.edmaOut.correlationMatrixChannel, &chain, &g, true, false, true,
                               CaponBeamformingHWA_edmaDoneIsrCallback, &obj->edmaDoneSemaHandle,
                               cfg->hwRes.intrObjCorrelationMatrix);

    memset(&g, 0, sizeof g);
    g.srcAddress = busAddress(R_inv_fp);
    g.destAddress = obj->hwaMemBankAddr[1];
    g.aCount = static_cast<uint16_t>(n * 8u);
    g.bCount = static_cast<uint16_t>(n);
    g.cCount = 1u;
    g.srcBIdx = static_cast<int16_t>(n * 8u);
    g.dstBIdx = static_cast<int16_t>(n * 8u);
    status = DPEDMAHWA_configInputWithSignature(h, &ec.edmaIn.caponSpectrumChannel, &ec.edmaHotSig.caponSpectrumChannel,
                                                &g, obj->hwaHandle, obj->hwaDmaTriggerSourceCaponSpectrum, &signature);
    if (status != SystemP_SUCCESS) {
        return sum + status;
    }
    sum += signature;

    // Word 0 of every statistics record (a real destination writes the sum there).
    memset(&g, 0, sizeof g);
    g.srcAddress = obj->hwaMemBankAddr[2];
    g.destAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(caponSpectrum));
    // Takes 4 bytes per angle from records 8 bytes apart into words 4 bytes apart, so m angles
    // come out packed.
    g.aCount = 4u;
    g.bCount = sc.numAnglesToSample;
    g.cCount = 1u;
    g.srcBIdx = 8;
    g.dstBIdx = 4;
    chain = {static_cast<uint8_t>(ec.edmaOut.caponSpectrumChannel.channel), false, false};
    sum += DPEDMA_configSyncAB(h, &ec.edmaOut.caponSpectrumChannel, &chain, &g, true, false, true,
                               CaponBeamformingHWA_edmaDoneIsrCallback, &obj->edmaDoneSemaHandle,
                               cfg->hwRes.intrObjCaponSpectrum);
    return sum;
}

// Reverses caponSpectrum[start..end] inclusive in place, negating every moved value when negate is
// set. For an odd-length range, the middle element (start == end) is negated or left as it is.
void reverse(int start, int end, uint8_t negate = 0u)
{
    while (start <= end) {
        const int32_t a = caponSpectrum[start];
        const int32_t b = caponSpectrum[end];
        caponSpectrum[start] = negate != 0u ? -b : b;
        caponSpectrum[end] = negate != 0u ? -a : a;
        ++start;
        --end;
    }
}

// Loads numSnapshots staged samples (real word first, Q20) into the
// accelerator's second internal RAM.
int32_t setInternalRAM(HWA_Handle *hwaHandle, uint8_t ramIndex, int32_t *staging, uint16_t numSnapshots)
{
    // process loads antenna row i here before each correlation pass, 8 bytes per staged complex
    // sample.
    return HWA_configRam(*hwaHandle, ramIndex, reinterpret_cast<uint8_t *>(staging),
                         static_cast<uint32_t>(numSnapshots) * 8u, 0u);
}

}  // namespace

extern "C" {

// errCode must be non-null, because it is written before any check. It ends as 0 on success,
// EINVAL for a missing handle, the bank lookup's code, or ESEMA. A repeated init resets the same
// object.
CaponBeamformingHWA_Handle CaponBeamformingHWA_init(CaponBeamformingHWA_InitParams *initParams, int32_t *errCode)
{
    *errCode = 0;
    if (initParams == nullptr || initParams->hwaHandle == nullptr) {
        *errCode = CAPONBEAMFORMINGHWA_EINVAL;
        return nullptr;
    }
    auto *obj = reinterpret_cast<caponBeamformingHWAObj *>(gCaponBeamformingHeapMem);
    memset(obj, 0, sizeof *obj);
    obj->hwaHandle = initParams->hwaHandle;
    const int32_t status = DPU_HWA_fourBankAddresses(obj->hwaHandle, obj->hwaMemBankAddr, CAPONBEAMFORMINGHWA_EHWARES);
    if (status != 0) {
        *errCode = status;
        return nullptr;
    }
    // All semaphores start empty, so the first pend blocks until a callback posts; the EDMA one
    // counts up to 3.
    if (SemaphoreP_constructCounting(&obj->edmaDoneSemaHandle, 0u, 3u) != SystemP_SUCCESS ||
        SemaphoreP_constructBinary(&obj->hwaDoneSemaHandle, 0u) != SystemP_SUCCESS ||
        SemaphoreP_constructBinary(&obj->hwaParamDoneSemaHandle, 0u) != SystemP_SUCCESS) {
        *errCode = CAPONBEAMFORMINGHWA_ESEMA;
        return nullptr;
    }
    return obj;
}

// Must run before process with the same cfg. The accelerator stays disabled while the spectrum
// param sets and all four EDMA channels are written.
int32_t CaponBeamformingHWA_config(CaponBeamformingHWA_Handle handle, CaponBeamformingHWA_Config *cfg)
{
    auto *obj = static_cast<caponBeamformingHWAObj *>(handle);
    if (obj == nullptr || cfg == nullptr || cfg->hwRes.edmaCfg.edmaHandle == nullptr ||
        cfg->hwRes.caponBeamformingInputData == nullptr || cfg->hwRes.intrObjCaponSpectrum == nullptr ||
        cfg->hwRes.intrObjCorrelationMatrix == nullptr) {
        return CAPONBEAMFORMINGHWA_EINVAL;
    }
    const CaponBeamformingHWA_StaticConfig &sc = cfg->staticCfg;
    const uint32_t c = cfg->hwRes.hwaCfg.corrMatParamSetIdx;
    const uint32_t s = cfg->hwRes.hwaCfg.caponSpectrumParamSetStartIdx;
    const uint32_t n = sc.numVirtualAntennas;
    const uint32_t m = sc.numAnglesToSample;
    // The matrices are 6 x 6; the spectrum holds 16, 32 or 64 angles.
    if (n != n6 || (m != 16u && m != 32u && m != 64u) || sc.numSnapshots == 0u) {
        return CAPONBEAMFORMINGHWA_EINVAL;
    }
    // Rejects s when s or s + 1 falls in c to c + 2n - 2, the range deinit treats as correlation
    // sets. For example, c = 10 and n = 6 reject s from 9 to 20, while s = 8 (sets 8 and 9)
    // passes.
    if (s >= c - 1u && s <= c + 2u * n - 2u) {
        return CAPONBEAMFORMINGHWA_EHWAMEM;
    }
    // For example, 6 antennas with 128 snapshots stage 768 samples, the staging maximum.
    if (static_cast<uint32_t>(sc.numTxAntennas) * sc.numRxAntennas * sc.numSnapshots * 4u > kBankBytes ||
        n * sc.numSnapshots > CAPON_MAX_STAGED_SAMPLES) {
        return CAPONBEAMFORMINGHWA_EHWAMEM;
    }
    obj->edmaHandle = cfg->hwRes.edmaCfg.edmaHandle;
    obj->edmaIn = cfg->hwRes.edmaCfg.edmaIn;
    int32_t status = HWA_enable(obj->hwaHandle, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    obj->hwaDmaTriggerSourceCorrelationMatrix = static_cast<uint8_t>(c & 0xFFu);
    obj->hwaDmaTriggerSourceCaponSpectrum = static_cast<uint8_t>(s & 0xFFu);
    status = caponBeamformingHWA_ConfigHWA(obj, cfg);
    if (status == SystemP_SUCCESS) {
        status = caponBeamformingHWA_configEdma(obj, cfg);
    }
    return status;
}

// Runs one block: n accelerator passes build the correlation matrix, the CPU inverts it, then one
// run of sets s and s + 1 gives the spectrum, which is reordered and published in
// cfg->hwRes.caponSpectrum. Every pend waits forever.
int32_t CaponBeamformingHWA_process(CaponBeamformingHWA_Handle handle, CaponBeamformingHWA_Config *cfg)
{
    auto *obj = static_cast<caponBeamformingHWAObj *>(handle);
    if (obj == nullptr) {
        return CAPONBEAMFORMINGHWA_EINVAL;
    }
    if (cfg == nullptr) {
        return CAPONBEAMFORMINGHWA_EINVAL;
    }
    obj->inProgress = true;
    const CaponBeamformingHWA_StaticConfig &sc = cfg->staticCfg;
    const uint32_t n = sc.numVirtualAntennas;
    const uint32_t m = sc.numAnglesToSample;
    const uint32_t L = sc.numSnapshots;
    // Checked again because staging lives on the stack, sized for CAPON_MAX_STAGED_SAMPLES complex
    // int32 pairs (6144 bytes).
    if (n != n6 || n * L > CAPON_MAX_STAGED_SAMPLES || m > CAPON_MAX_ANGLES) {
        return CAPONBEAMFORMINGHWA_EINVAL;
    }
    const uint8_t c = static_cast<uint8_t>(cfg->hwRes.hwaCfg.corrMatParamSetIdx);
    const uint8_t s = static_cast<uint8_t>(cfg->hwRes.hwaCfg.caponSpectrumParamSetStartIdx);
    HWA_Handle hwa = obj->hwaHandle;

    // Staging: (real, imaginary) of every sample, in Q20.
    int32_t staging[2u * CAPON_MAX_STAGED_SAMPLES];
    // Puts the real part first and shifts through uint32 so negative samples shift without signed
    // overflow; for example, -1 becomes 0xFFFF8000, read back as -32768.
    const int16_t *in = cfg->hwRes.caponBeamformingInputData;
    for (uint32_t k = 0; k < n * L; ++k) {
        staging[2u * k] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(in[2u * k + 1u]))
                                               << kSnapshotShift);
        staging[2u * k + 1u] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(in[2u * k]))
                                                    << kSnapshotShift);
    }

    const uint32_t baseAddr = EDMA_getBaseAddr(obj->edmaHandle);
    DebugP_assert(baseAddr != 0u);
    const uint32_t regionId = EDMA_getRegionId(obj->edmaHandle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);

    // The done interrupt is this unit's while it runs (another unit may
    // have taken it since config).
    int32_t status = HWA_enableDoneInterrupt(hwa, CaponBeamformingHWADoneIsrCallback, &obj->hwaDoneSemaHandle);
    if (status != SystemP_SUCCESS) {
        return status;
    }

    // Reads all n rows from bank 0 as conjugated 16-bit complex samples, L per row, multiplies
    // each element by element with the internal-RAM row and keeps each row's sum. Pass i therefore
    // writes n sums to row i in bank 2.
    HWA_ParamConfig pc;
    memset(&pc, 0, sizeof pc);
    pc.triggerMode = HWA_TRIG_MODE_DMA;
    pc.dmaTriggerSrc = obj->hwaDmaTriggerSourceCorrelationMatrix;
    pc.accelMode = HWA_HWA_MODE_FFT;
    pc.source.srcAddr = 0u;
    pc.source.srcAcnt = static_cast<uint16_t>(L - 1u);
    pc.source.srcAIdx = 4;
    pc.source.srcBcnt = static_cast<uint16_t>(n - 1u);
    pc.source.srcBIdx = static_cast<int16_t>(L * 4u);
    pc.source.srcRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
    pc.source.srcWidth = HWA_SAMPLES_WIDTH_16BIT;
    pc.source.srcSign = HWA_SAMPLES_SIGNED;
    pc.source.srcConjugate = 1u;
    pc.source.srcScale = 0u;
    pc.dest.dstAcnt = 0u;
    pc.dest.dstAIdx = 8;
    pc.dest.dstBIdx = 8;
    DPU_HWA_complex32Dest(&pc.dest, HWA_SAMPLES_SIGNED);
    pc.accelModeArgs.fftMode.fftEn = 0u;
    pc.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
    pc.complexMultiply.mode = HWA_COMPLEX_MULTIPLY_MODE_VECTOR_MULT;

    status = DPU_HWA_configRun(hwa, 1u, c, c, kCorrelationSumDiv, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }

    uint8_t corrDmaChan = 0u;
    status = HWA_getDMAChanIndex(
        hwa, static_cast<uint8_t>(cfg->hwRes.edmaCfg.edmaOut.correlationMatrixChannel.channel), &corrDmaChan);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // Pass 0 is started by hand through the input EDMA, which fills bank 0 and then triggers the
    // accelerator. Later passes reuse bank 0 and trigger in software, changing only the
    // destination row and the internal-RAM operand.
    for (uint32_t i = 0; i < n; ++i) {
        const bool last = i == n - 1u;
        if (i >= 1u) {
            pc.triggerMode = HWA_TRIG_MODE_SOFTWARE;
        }
        pc.dest.dstAddr = bankOffset(obj, 2u, i * n * 8u);
        (void)HWA_configParamSet(hwa, c, &pc, nullptr);
        // Only the last pass sends the matrix out: an earlier pass with the
        // DMA request still enabled (from the previous block) would post the
        // completion early and the CPU would read a partial matrix.
        if (last) {
            HWA_InterruptConfig ic;
            memset(&ic, 0, sizeof ic);
            ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_DMA;
            ic.dma.dstChannel = corrDmaChan;
            (void)HWA_enableParamSetInterrupt(hwa, c, &ic);
        } else {
            (void)HWA_disableParamSetInterrupt(hwa, c, HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
        }
        (void)setInternalRAM(&hwa, HWA_RAM_TYPE_INTERNAL_RAM, &staging[2u * i * L], static_cast<uint16_t>(L));
        status = HWA_enable(hwa, 1u);
        if (status != SystemP_SUCCESS) {
            return status;
        }
        if (i == 0u) {
            (void)EDMAEnableTransferRegion(baseAddr, regionId, obj->edmaIn.correlationMatrixChannel.channel,
                                           EDMA_TRIG_MODE_MANUAL);
        } else {
            (void)HWA_setSoftwareTrigger(hwa);
        }
        (void)SemaphoreP_pend(&obj->hwaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
        // On the last pass the completion DMA request also starts the correlation output EDMA, so
        // the CPU waits for that copy before inverting.
        if (last) {
            (void)SemaphoreP_pend(&obj->edmaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
        }
        status = HWA_enable(hwa, 0u);
        if (status != SystemP_SUCCESS) {
            return status;
        }
    }
    (void)HWA_disableParamSetInterrupt(hwa, c, HWA_PARAMDONE_INTERRUPT_TYPE_DMA);

    (void)caponBeamformingHWA_invertCorrelation(correlationMatrix, R_inv_fp);

    // The manual start of the spectrum input EDMA fills bank 1 with R_inv_fp and triggers set s.
    // The two pends then wait for the accelerator and for the copy into caponSpectrum.
    status = DPU_HWA_configRun(hwa, 1u, s, static_cast<uint8_t>(s + 1u), kSpectrumSumDiv, 0u);
    if (status == SystemP_SUCCESS) {
        status = HWA_enable(hwa, 1u);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    (void)EDMAEnableTransferRegion(baseAddr, regionId, obj->edmaIn.caponSpectrumChannel.channel,
                                   EDMA_TRIG_MODE_MANUAL);
    (void)SemaphoreP_pend(&obj->hwaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
    (void)SemaphoreP_pend(&obj->edmaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
    status = HWA_enable(hwa, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }

    // Record j holds bin m - 1 - j. The negated full reversal restores bin order and makes the
    // values -log2, and the two half reversals then put bin (m/2 - p) mod m at position p. For
    // example, with m = 16, position 0 holds bin 8, position 8 holds bin 0 and position 9 holds
    // bin 15.
    reverse(0, static_cast<int>(m) - 1, 1u);
    reverse(0, static_cast<int>(m / 2u));
    reverse(static_cast<int>(m / 2u) + 1, static_cast<int>(m) - 1);
    cfg->hwRes.caponSpectrum = caponSpectrum;
    return SystemP_SUCCESS;
}

// Disables the CPU interrupt on every correlation set c + 2i but the last, the DMA interrupt on
// all of them and on s + 1, and the done interrupt. It logs a nonzero summed status, then destroys
// the semaphores; the object buffer stays in place.
int32_t CaponBeamformingHWA_deinit(CaponBeamformingHWA_Handle handle, CaponBeamformingHWA_Config *cfg)
{
    auto *obj = static_cast<caponBeamformingHWAObj *>(handle);
    if (obj == nullptr || cfg == nullptr) {
        return CAPONBEAMFORMINGHWA_EINVAL;
    }
    const uint32_t n = cfg->staticCfg.numVirtualAntennas;
    const uint32_t c = cfg->hwRes.hwaCfg.corrMatParamSetIdx;
    const uint32_t s = cfg->hwRes.hwaCfg.caponSpectrumParamSetStartIdx;
    int32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t idx = static_cast<uint8_t>(c + 2u * i);
        if (i < n - 1u) {
            sum += HWA_disableParamSetInterrupt(obj->hwaHandle, idx, HWA_PARAMDONE_INTERRUPT_TYPE_CPU);
        }
        sum += HWA_disableParamSetInterrupt(obj->hwaHandle, idx, HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
    }
    sum += HWA_disableParamSetInterrupt(obj->hwaHandle, static_cast<uint8_t>(s + 1u), HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
    sum += HWA_disableDoneInterrupt(obj->hwaHandle);
    if (sum != 0) {
        DebugP_log("Error: HWA disabling interrupts failed with error: %d\r\n", static_cast<int>(sum));
    }
    SemaphoreP_destruct(&obj->edmaDoneSemaHandle);
    SemaphoreP_destruct(&obj->hwaDoneSemaHandle);
    SemaphoreP_destruct(&obj->hwaParamDoneSemaHandle);
    return sum;
}

}  // extern "C"
