// Micro-Doppler processing unit (see udopproc.h).
#include "udopproc.h"

#include <math.h>
#include <string.h>

#include <alg/classifier/target/classifier.h>
#include <datapath/dpu/common/hwasetup.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/CycleCounterP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>
#include <utils/mathutils/mathutils.h>

namespace {

// Bytes in one accelerator memory bank, as config uses it: one range bin's input must fit here, at
// 4 bytes for each chirp of each Rx and Tx antenna pair. Example: 4 × 2 × 128 × 4 = 4096 bytes
// fits.
constexpr uint32_t kBankBytes = 16384u;

// The unit's state. config fills it, and process reads it for each frame. The two kept param-set
// records are rewritten for each target, so their indices are stored with them. The ping-pong
// index and the classifier's frame counter carry over from one call to the next.
struct DPU_uDopProc_Obj {
    HWA_Handle hwaHandle;
    EDMA_Handle edmaHandle;
    uint8_t edmaInstanceId;
    DPEDMA_ChanCfg edmaResetIn;
    DPEDMA_ChanCfg edmaIn;
    uint32_t dummySrc;
    uint32_t dummyDst;
    SemaphoreP_Object edmaDoneSemaHandle;
    bool inProgress;
    uint8_t hwaDmaTriggerSourceChan;
    uint16_t hwaNumLoops;
    uint8_t hwaParamStartIdx;
    uint8_t hwaParamStopIdx;
    uint32_t hwaMemBankAddr[4];
    uint8_t hwaAzimuthSpectrumParamSetIdx;
    HWA_ParamConfig hwaAzimuthSpectrumParamSetCfg;
    uint8_t hwaAzimuthBinAccParamSetIdx;
    HWA_ParamConfig hwaAzimuthBinAccParamSetCfg;
    // Source of the reset transfer. Its source index stays 0, so the same 8 zero bytes are copied
    // into every one of the N entries of the previous-sum area.
    cmplx32ImRe_t zeroValue;
    // Range bins summed per target. It is odd and lies between 1 and 255. It is also the
    // accelerator's loop count: the param-set chain runs once per range bin.
    uint8_t numRangeAccumBins;
    float oneOverRangeStep;
    float oneOverDopplerStep;
    float targetSize;
    uint16_t numAzimuthBins;
    uint16_t numRangeBins;
    uint16_t numDopplerBins;
    uint16_t maxNumAzimAccumBins;
    uint32_t *uDopplerHwaOutput;
    // Selects the half of uDopplerHwaOutput (N words each) that holds the current target's
    // spectrum. The output transfer's destination steps by N words per run over a count of two,
    // and FeatExtraction flips this index once per target to follow it.
    uint32_t uDopplerHwaOutputPinPongInd;
    uint8_t azimuthProcessingApproach;
    uint8_t magnitudeSquared;
    uint8_t circShiftAroundCentroid;
    uint8_t normalizedSpectrum;
    uint8_t butterflyScalingAzimuth;
    uint8_t butterflyScalingDoppler;
    // Half of the twiddle step, 16384 / azimuthFftSize. It is added before the shift by
    // log2TwiddleStep, so that converting a width in shift units to azimuth bins rounds to the
    // nearest bin.
    uint32_t twiddleStepHalf;
    uint32_t log2TwiddleStep;
    DPU_uDopProc_HwaParamSaveLoc hwaParamsSaveLoc;
    void *featExtHandle;
    uint16_t featExtNumFreqBins;  // the spectrum length the feature extraction was built for
    DPU_uDopProc_FeatureObj *featureObj;
    float *featureLinBuf;
    uint8_t featureSelectionInd[6];
    // Row of each track's prediction delay line used this frame. process reads it once as w and
    // advances it with uDopProc_getNextFrmNum after all tracks are handled.
    int32_t frameCntrModClassifierNumFrames;
    void *classifierHandle;
    uint16_t maxNumTracks;
    DPU_uDopClassifierCliCfg microDopplerClassifierCliCfg;
};

// Static storage for the single instance. init always hands out this same block and clears it, so
// a second init wipes the first instance's state, its handles included.
alignas(8) uint8_t guDopProcHeapMem[sizeof(DPU_uDopProc_Obj)];

// Completion handler of the micro-Doppler output transfer. arg is the instance's semaphore, posted
// once per finished target so that process can pend on it.
void uDopProc_edmaDoneIsrCallback(Edma_IntrHandle intrHandle, void *arg)
{
    (void)intrHandle;
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// 32-bit cycle count. The stats take the difference of two reads, which unsigned arithmetic keeps
// correct across one wrap.
uint32_t Cycleprofiler_getTimeStamp() { return CycleCounterP_getCount32(); }

// The EDMA is given physical addresses for the unit's own variables and its output buffer.
uint32_t busAddress(const void *p) { return static_cast<uint32_t>(SOC_virtToPhy(const_cast<void *>(p))); }

// Param-set addresses are 16-bit byte offsets from bank 0, and extra adds an offset inside the
// chosen bank. Example: with banks 16384 bytes apart, bank 2 plus 8 gives 32776.
uint16_t bankOffset(const DPU_uDopProc_Obj *obj, uint32_t bank, int32_t extra)
{
    return static_cast<uint16_t>(static_cast<int32_t>(obj->hwaMemBankAddr[bank] - obj->hwaMemBankAddr[0]) + extra);
}

// Programs one param set with both of its completion interrupts off. Because this clears them, the
// DMA interrupt of the last set is enabled only after that set is programmed, and the per-target
// path never reprograms that set.
int32_t program(DPU_uDopProc_Obj *obj, uint8_t idx, HWA_ParamConfig *pc)
{
    int32_t status = HWA_configParamSet(obj->hwaHandle, idx, pc, nullptr);
    if (status == SystemP_SUCCESS) {
        status = HWA_disableParamSetInterrupt(obj->hwaHandle, idx,
                                              HWA_PARAMDONE_INTERRUPT_TYPE_CPU | HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
    }
    return status;
}

// Builds the param-set chain from hwaParamStartIdx in this order: optional compensation multiply,
// one Doppler FFT per map entry, optional row combining, azimuth spectrum, azimuth sum, running
// sum over range bins, and copy-back. Only the first set waits for a DMA trigger; the others run
// immediately after it. Data moves from bank 1 or 0, to 1, to 0, to 2, to 3, to 2, and back into
// the second half of bank 3.
int32_t uDopProc_configHwa(DPU_uDopProc_Obj *obj, DPU_uDopProc_Config *cfg)
{
    const DPU_uDopProc_StaticConfig &sc = cfg->staticCfg;
    // Virtual antennas. Each has one 4-byte complex input sample per chirp, so a chirp spans NT ×
    // 4 bytes.
    const uint32_t NT = static_cast<uint32_t>(sc.numTxAntennas) * sc.numRxAntennas;
    const uint32_t C = sc.numDopplerChirps;
    const uint32_t N = sc.numDopplerBins;
    const uint32_t AC = sc.numAntCol;
    const uint32_t AR = sc.numAntRow;
    const bool approach0 = obj->azimuthProcessingApproach == 0u;

    // Each scaling mask has one set bit per scaled butterfly stage. LR is 0 in approach 1. Its
    // stages are taken in the azimuth mask while LA allows, and any excess moves into the Doppler
    // mask. Example: LD = 7, LA = 6, LR = 3 gives azimuth 7 and Doppler 127 >> 5 = 3. With LA = 2
    // instead, the masks are 3 and 255 >> 5 = 7.
    const uint32_t LD = mathUtils_ceilLog2(N);
    const uint32_t LA = mathUtils_ceilLog2(sc.azimuthFftSize);
    const uint32_t LR = approach0 ? mathUtils_ceilLog2(obj->numRangeAccumBins) : 0u;
    if (LR > LA) {
        obj->butterflyScalingAzimuth = static_cast<uint8_t>((1u << LA) - 1u);
        obj->butterflyScalingDoppler = static_cast<uint8_t>(((1u << (LD + LR - LA)) - 1u) >> 5);
    } else {
        obj->butterflyScalingAzimuth = static_cast<uint8_t>((1u << LR) - 1u);
        obj->butterflyScalingDoppler = static_cast<uint8_t>(((1u << LD) - 1u) >> 5);
    }

    uint8_t idx = obj->hwaParamStartIdx;
    int32_t status = SystemP_SUCCESS;
    HWA_ParamConfig pc;
    bool first = true;
    const bool comp = sc.isRxChGainPhaseCompensationEnabled;
    // With compensation, the input transfer fills bank 1. This DMA-triggered set multiplies each
    // chirp's NT samples into bank 0, so the Doppler sets below always read bank 0.
    if (comp) {
        memset(&pc, 0, sizeof pc);
        pc.triggerMode = HWA_TRIG_MODE_DMA;
        pc.dmaTriggerSrc = obj->hwaDmaTriggerSourceChan;
        pc.accelMode = HWA_HWA_MODE_FFT;
        pc.source.srcAddr = bankOffset(obj, 1u, 0);
        pc.source.srcAcnt = static_cast<uint16_t>(NT - 1u);
        pc.source.srcAIdx = 4;
        pc.source.srcBcnt = static_cast<uint16_t>(C - 1u);
        pc.source.srcBIdx = static_cast<int16_t>(NT * 4u);
        pc.source.srcRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
        pc.source.srcWidth = HWA_SAMPLES_WIDTH_16BIT;
        pc.source.srcSign = HWA_SAMPLES_SIGNED;
        pc.source.srcScale = 8u;
        pc.dest.dstAddr = bankOffset(obj, 0u, 0);
        pc.dest.dstAcnt = static_cast<uint16_t>(NT - 1u);
        pc.dest.dstAIdx = 4;
        pc.dest.dstBIdx = static_cast<int16_t>(NT * 4u);
        pc.dest.dstRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
        pc.dest.dstWidth = HWA_SAMPLES_WIDTH_16BIT;
        pc.dest.dstSign = HWA_SAMPLES_SIGNED;
        pc.dest.dstScale = 0u;
        pc.complexMultiply.mode = HWA_COMPLEX_MULTIPLY_MODE_VECTOR_MULT;
        status = program(obj, idx++, &pc);
        first = false;
    }
    const DPU_DoaProc_HWA_Option_Cfg &map = cfg->hwRes.doaRngGateCfg;
    // Each map entry runs Doppler FFTs over C chirps for srcBcnt antennas. The FFT size is N, and
    // config requires C ≤ N. Complex32 results go to bank 1 at the entry's antenna position. Bank
    // 1 is laid out by row, then Doppler bin, then column, at 8 bytes per value, with AC × 8 bytes
    // between Doppler bins.
    for (uint32_t j = 0; j < map.numDopFftParams && status == SystemP_SUCCESS; ++j) {
        const DPU_DoaProc_HWA_Doppler_Fft_Cfg &e = map.dopFftCfg[j];
        memset(&pc, 0, sizeof pc);
        // Whichever set comes first in the chain is the one that the input transfer's trigger
        // starts.
        pc.triggerMode = first ? HWA_TRIG_MODE_DMA : HWA_TRIG_MODE_IMMEDIATE;
        pc.dmaTriggerSrc = first ? obj->hwaDmaTriggerSourceChan : 0u;
        first = false;
        pc.accelMode = HWA_HWA_MODE_FFT;
        pc.source.srcAddr = bankOffset(obj, 0u, e.srcAddrOffset * 4);
        pc.source.srcAcnt = static_cast<uint16_t>(C - 1u);
        pc.source.srcAIdx = static_cast<int16_t>(NT * 4u);
        pc.source.srcBcnt = static_cast<uint16_t>(e.srcBcnt - 1u);
        pc.source.srcBIdx = static_cast<int16_t>(e.srcBidx * 4);
        pc.source.srcRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
        pc.source.srcWidth = HWA_SAMPLES_WIDTH_16BIT;
        pc.source.srcSign = HWA_SAMPLES_SIGNED;
        pc.source.srcScale = 8u;
        pc.dest.dstAddr = bankOffset(obj, 1u, e.dstAddrOffset * 8);
        pc.dest.dstAcnt = static_cast<uint16_t>(N - 1u);
        pc.dest.dstAIdx = static_cast<int16_t>(AC * 8u);
        pc.dest.dstBIdx = static_cast<int16_t>(e.dstBidx * 8);
        DPU_HWA_complex32Dest(&pc.dest, HWA_SAMPLES_SIGNED);
        pc.accelModeArgs.fftMode.fftEn = 1u;
        pc.accelModeArgs.fftMode.fftSize = sc.log2NumDopplerBins;
        pc.accelModeArgs.fftMode.butterflyScaling = obj->butterflyScalingDoppler;
        // Scale 0 marks antenna positions that hold no antenna: the scalar
        // multiply (its scale written 0 with every run) zeroes them.
        pc.complexMultiply.mode = e.scale == 0 ? HWA_COMPLEX_MULTIPLY_MODE_SCALAR_MULT : HWA_COMPLEX_MULTIPLY_MODE_DISABLE;
        status = program(obj, idx++, &pc);
    }
    // With two angle dimensions, an FFT across the AR rows keeps only bin 0, the sum over rows,
    // for each column and Doppler bin. This leaves a single row of N × AC values in bank 0.
    if (status == SystemP_SUCCESS && sc.angleDimension == 2u) {
        memset(&pc, 0, sizeof pc);
        pc.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
        pc.accelMode = HWA_HWA_MODE_FFT;
        pc.source.srcAddr = bankOffset(obj, 1u, 0);
        pc.source.srcAcnt = static_cast<uint16_t>(AR - 1u);
        pc.source.srcAIdx = static_cast<int16_t>(AC * N * 8u);
        pc.source.srcBcnt = static_cast<uint16_t>(AC * N - 1u);
        pc.source.srcBIdx = 8;
        DPU_HWA_complex32Source(&pc.source, HWA_SAMPLES_SIGNED);
        pc.dest.dstAddr = bankOffset(obj, 0u, 0);
        pc.dest.dstAcnt = 0u;
        pc.dest.dstAIdx = 8;
        pc.dest.dstBIdx = 8;
        DPU_HWA_complex32Dest(&pc.dest, HWA_SAMPLES_SIGNED);
        pc.accelModeArgs.fftMode.fftEn = 1u;
        pc.accelModeArgs.fftMode.fftSize = static_cast<uint8_t>(mathUtils_ceilLog2(AR));
        status = program(obj, idx++, &pc);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }

    // Azimuth spectrum, shifted so that the target's azimuth is bin 0.
    HWA_ParamConfig &az = obj->hwaAzimuthSpectrumParamSetCfg;
    memset(&az, 0, sizeof az);
    az.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    az.accelMode = HWA_HWA_MODE_FFT;
    // The azimuth input is that single row in bank 0, or row 0 of bank 1 when no row step ran.
    az.source.srcAddr = bankOffset(obj, sc.angleDimension == 2u ? 0u : 1u, 0);
    az.source.srcAcnt = static_cast<uint16_t>(AC - 1u);
    az.source.srcAIdx = 8;
    az.source.srcBcnt = static_cast<uint16_t>(N - 1u);
    az.source.srcBIdx = static_cast<int16_t>(AC * 8u);
    DPU_HWA_complex32Source(&az.source, HWA_SAMPLES_SIGNED);
    az.dest.dstAddr = bankOffset(obj, 2u, 0);
    // The shifter's increment is written for each target by uDopProc_ConfigTriggerHwa before the
    // run.
    az.complexMultiply.mode = HWA_COMPLEX_MULTIPLY_MODE_FREQ_SHIFTER;
    // Approach 0 runs an FFT over the AC columns, zero-padded to 2^LA, and keeps magnitudes as
    // unsigned 32-bit reals. How many bins per Doppler bin are written is set per target.
    if (approach0) {
        az.accelModeArgs.fftMode.fftEn = 1u;
        az.accelModeArgs.fftMode.fftSize = static_cast<uint8_t>(LA);
        az.accelModeArgs.fftMode.butterflyScaling = obj->butterflyScalingAzimuth;
        az.accelModeArgs.fftMode.magLogEn = HWA_FFT_MODE_MAGNITUDE_ONLY_ENABLED;
        az.dest.dstAcnt = 0u;
        az.dest.dstAIdx = 4;
        az.dest.dstBIdx = 4;
        az.dest.dstRealComplex = HWA_SAMPLES_FORMAT_REAL;
        az.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
        az.dest.dstSign = HWA_SAMPLES_UNSIGNED;
        az.dest.dstScale = 8u;
    } else {
        // Approach 1 runs no FFT. The shifted columns are only summed, giving one complex value
        // per Doppler bin: the array steered to the target's azimuth.
        az.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
        az.dest.dstAcnt = 4095u;
        az.dest.dstAIdx = 8;
        az.dest.dstBIdx = 8;
        DPU_HWA_complex32Dest(&az.dest, HWA_SAMPLES_SIGNED);
    }
    // Stored so that the per-target path can rewrite this set in place.
    obj->hwaAzimuthSpectrumParamSetIdx = idx;
    status = program(obj, idx++, &az);

    // Sum over the azimuth bins, per Doppler bin.
    HWA_ParamConfig &acc = obj->hwaAzimuthBinAccParamSetCfg;
    memset(&acc, 0, sizeof acc);
    acc.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    acc.accelMode = HWA_HWA_MODE_FFT;
    acc.source.srcAddr = bankOffset(obj, 2u, 0);
    acc.source.srcBcnt = static_cast<uint16_t>(N - 1u);
    acc.source.srcWidth = HWA_SAMPLES_WIDTH_32BIT;
    acc.source.srcAcnt = 0u;
    // Approach 0 sums the numAz magnitudes of each Doppler bin. Approach 1 takes the magnitude of
    // its single complex sum. Either way, bank 3 gets one 8-byte entry per Doppler bin.
    if (approach0) {
        acc.source.srcAIdx = 4;
        acc.source.srcBIdx = 4;
        acc.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
        acc.source.srcSign = HWA_SAMPLES_UNSIGNED;
    } else {
        acc.source.srcAIdx = 8;
        acc.source.srcBIdx = 8;
        acc.source.srcRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
        acc.source.srcSign = HWA_SAMPLES_SIGNED;
        acc.accelModeArgs.fftMode.magLogEn = HWA_FFT_MODE_MAGNITUDE_ONLY_ENABLED;
    }
    acc.dest.dstAddr = bankOffset(obj, 3u, 0);
    acc.dest.dstAcnt = 4095u;
    acc.dest.dstAIdx = 8;
    acc.dest.dstBIdx = 8;
    DPU_HWA_complex32Dest(&acc.dest, HWA_SAMPLES_UNSIGNED);
    acc.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
    // Stored for the same per-target rewrite, which approach 0 alone uses.
    obj->hwaAzimuthBinAccParamSetIdx = idx;
    if (status == SystemP_SUCCESS) {
        status = program(obj, idx++, &acc);
    }

    // Running sum plus the previous range bins' sum.
    memset(&pc, 0, sizeof pc);
    // Adds two entries per Doppler bin. The first is this range bin's value. The second, N × 8
    // bytes further on, is the sum kept from the previous range bins, which the reset transfer
    // zeroes before each target.
    pc.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    pc.accelMode = HWA_HWA_MODE_FFT;
    pc.source.srcAddr = bankOffset(obj, 3u, 0);
    pc.source.srcAcnt = 1u;
    pc.source.srcAIdx = static_cast<int16_t>(N * 8u);
    pc.source.srcBcnt = static_cast<uint16_t>(N - 1u);
    pc.source.srcBIdx = 8;
    DPU_HWA_complex32Source(&pc.source, HWA_SAMPLES_UNSIGNED);
    pc.dest.dstAddr = bankOffset(obj, 2u, 0);
    pc.dest.dstAcnt = 4095u;
    pc.dest.dstAIdx = 8;
    pc.dest.dstBIdx = 8;
    DPU_HWA_complex32Dest(&pc.dest, HWA_SAMPLES_UNSIGNED);
    pc.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
    if (status == SystemP_SUCCESS) {
        status = program(obj, idx++, &pc);
    }

    // Copy back as the previous sum; its completion drives the loop chain.
    memset(&pc, 0, sizeof pc);
    pc.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    pc.accelMode = HWA_HWA_MODE_FFT;
    pc.source.srcAddr = bankOffset(obj, 2u, 0);
    pc.source.srcAcnt = static_cast<uint16_t>(N - 1u);
    pc.source.srcAIdx = 8;
    DPU_HWA_complex32Source(&pc.source, HWA_SAMPLES_UNSIGNED);
    // Copying into the second half of bank 3 makes this pass's total the next pass's previous sum.
    // After the last range bin, it is what the output transfer reads.
    pc.dest.dstAddr = bankOffset(obj, 3u, static_cast<int32_t>(N * 8u));
    pc.dest.dstAcnt = static_cast<uint16_t>(N - 1u);
    pc.dest.dstAIdx = 8;
    DPU_HWA_complex32Dest(&pc.dest, HWA_SAMPLES_UNSIGNED);
    // Last set of the chain; DPU_uDopProc_GetNumUsedHwaParamSets counts up to it.
    obj->hwaParamStopIdx = idx;
    if (status == SystemP_SUCCESS) {
        status = program(obj, idx, &pc);
    }
    // The last set's completion raises a DMA request on the chain-out channel. That request drives
    // the dummy transfers set up in uDopProc_configEdma_loopBack.
    if (status == SystemP_SUCCESS) {
        uint8_t dmaChan = 0u;
        status = HWA_getDMAChanIndex(obj->hwaHandle, static_cast<uint8_t>(cfg->hwRes.edmaCfg.edmaChainOut.channel),
                                     &dmaChan);
        if (status == SystemP_SUCCESS) {
            HWA_InterruptConfig ic;
            memset(&ic, 0, sizeof ic);
            ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_DMA;
            ic.dma.dstChannel = dmaChan;
            status = HWA_enableParamSetInterrupt(obj->hwaHandle, idx, &ic);
        }
    }
    return status;
}

// A 4-byte copy between two dummy words, kept for its chaining. With AB sync each event moves one
// frame, and both intermediate and final completion chaining start channel chained. So each of the
// cCnt events triggers that channel once.
EDMACCPaRAMEntry dummyLoop(const DPU_uDopProc_Obj *obj, uint16_t cCnt, uint32_t chained)
{
    EDMACCPaRAMEntry e;
    memset(&e, 0, sizeof e);
    e.opt = EDMA_OPT_SYNCDIM_MASK | ((chained & 0x3Fu) << EDMA_OPT_TCC_SHIFT) | EDMA_OPT_ITCCHEN_MASK |
            EDMA_OPT_TCCHEN_MASK;
    e.srcAddr = busAddress(&obj->dummySrc);
    e.destAddr = busAddress(&obj->dummyDst);
    e.aCnt = 4u;
    e.bCnt = 1u;
    e.cCnt = cCnt;
    e.bCntReload = 1u;
    e.linkAddr = EDMA_LINK_NONE;
    return e;
}

// Routes the completion of each chain pass. Set 0 (cCnt n − 1) chains to the input transfer to
// load the next range bin. Set 1 (cCnt 1) chains to the output transfer after the last bin, then
// links back to set 0 for the next target. Example with n = 5: passes 1 to 4 load bins 2 to 5, and
// pass 5 starts the output.
int32_t uDopProc_configEdma_loopBack(DPU_uDopProc_Obj *obj, DPU_uDopProc_Config *cfg)
{
    const uint32_t baseAddr = EDMA_getBaseAddr(obj->edmaHandle);
    DebugP_assert(baseAddr != 0u);
    const uint32_t regionId = EDMA_getRegionId(obj->edmaHandle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    DPU_uDopProc_EdmaCfg &ec = cfg->hwRes.edmaCfg;
    DPEDMA_3LinkChanCfg &co = ec.edmaChainOut;
    uint32_t ch = co.channel;
    uint32_t tcc = co.tcc;
    uint32_t param = co.paramId;
    if (DPEDMA_configDummyChannel(obj->edmaHandle, EDMA_CHANNEL_TYPE_DMA, &ch, &tcc, &param) != SystemP_SUCCESS) {
        return DPU_UDOPPROC_EEDMA_CHAIN;
    }
    // n is odd, so it is either 1 or at least 3. With 1 there is no next bin to load: set 0 is not
    // written, and set 1 links to itself.
    const bool twoSets = obj->numRangeAccumBins >= 2u;
    for (uint32_t s = twoSets ? 0u : 1u; s < 2u; ++s) {
        uint32_t id = co.ShadowPramId[s];
        (void)EDMA_allocParam(obj->edmaHandle, &id);
        EDMACCPaRAMEntry e = s == 0u ? dummyLoop(obj, static_cast<uint16_t>(obj->numRangeAccumBins - 1u), ec.edmaIn.channel)
                                     : dummyLoop(obj, 1u, ec.edmaMicroDopOut.channel);
        EDMASetPaRAM(baseAddr, co.ShadowPramId[s], &e);
    }
    // Links that keep each set's own completion code (a link that copied the
    // dummy's code would send the chain to channel 0).
    const uint16_t s0 = static_cast<uint16_t>(co.ShadowPramId[0]);
    const uint16_t s1 = static_cast<uint16_t>(co.ShadowPramId[1]);
    if (twoSets) {
        (void)DPEDMA_linkParamSets(obj->edmaHandle, static_cast<uint16_t>(param), s0);
        (void)DPEDMA_linkParamSets(obj->edmaHandle, s0, s1);
        (void)DPEDMA_linkParamSets(obj->edmaHandle, s1, s0);
    } else {
        (void)DPEDMA_linkParamSets(obj->edmaHandle, static_cast<uint16_t>(param), s1);
        (void)DPEDMA_linkParamSets(obj->edmaHandle, s1, s1);
    }
    (void)EDMAEnableTransferRegion(baseAddr, regionId, ch, EDMA_TRIG_MODE_MANUAL);
    // The channel must accept hardware events, which is how the accelerator's request arrives.
    // Only this second enable's result decides success.
    if (EDMAEnableTransferRegion(baseAddr, regionId, ch, EDMA_TRIG_MODE_EVENT) != 1u) {
        return DPU_UDOPPROC_EEDMA_CHAIN;
    }
    return SystemP_SUCCESS;
}

// Sets up the four transfers of a target's run: the reset, the input with its signature, the
// loop-back chain, and the output with its completion handler. Per target, only the input's source
// address changes afterwards.
int32_t uDopProc_configEdma(DPU_uDopProc_Obj *obj, DPU_uDopProc_Config *cfg)
{
    const DPU_uDopProc_StaticConfig &sc = cfg->staticCfg;
    DPU_uDopProc_EdmaCfg &ec = cfg->hwRes.edmaCfg;
    EDMA_Handle h = ec.edmaHandle;
    const uint32_t N = sc.numDopplerBins;

    // Reset: N copies of the zero value into the previous-sum area at bank 3 + N × 8. Its chaining
    // entry names the input channel.
    DPEDMA_syncABCfg g;
    memset(&g, 0, sizeof g);
    g.srcAddress = busAddress(&obj->zeroValue);
    g.destAddress = obj->hwaMemBankAddr[3] + N * 8u;
    g.aCount = 8u;
    g.bCount = static_cast<uint16_t>(N);
    g.cCount = 1u;
    g.dstBIdx = 8;
    DPEDMA_ChainingCfg chain = {static_cast<uint8_t>(ec.edmaIn.channel), false, true};
    int32_t status = DPEDMA_configSyncAB(h, &ec.edmaResetIn, &chain, &g, false, false, false, nullptr, nullptr, nullptr);
    if (status != SystemP_SUCCESS) {
        return status;
    }

    // Input: each B step moves one 4-byte sample, with consecutive samples numRangeBins × 4 bytes
    // apart in the chirp/tx/rx/range cube. One C step is all chirps × Rx × Tx of a range bin, and
    // the source then moves 4 bytes on to the next bin. The destination does not advance per C
    // step, so each bin overwrites the same bank area. Example: 256 range bins give a 1024-byte
    // source stride.
    memset(&g, 0, sizeof g);
    g.srcAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cfg->hwRes.radarCube.data));
    g.destAddress = obj->hwaMemBankAddr[sc.isRxChGainPhaseCompensationEnabled ? 1u : 0u];
    g.aCount = 4u;
    g.bCount = static_cast<uint16_t>(sc.numDopplerChirps * sc.numRxAntennas * sc.numTxAntennas);
    g.cCount = obj->numRangeAccumBins;
    g.srcBIdx = static_cast<int16_t>(sc.numRangeBins * 4u);
    g.dstBIdx = 4;
    g.srcCIdx = 4;
    int32_t signature = SystemP_SUCCESS;
    status = DPEDMAHWA_configInputWithSignature(h, &ec.edmaIn, &ec.edmaHotSig, &g, obj->hwaHandle,
                                                obj->hwaDmaTriggerSourceChan, &signature);
    if (status == SystemP_SUCCESS) {
        // A failed signature check fails the call even when the configuration itself succeeded.
        status = signature;
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    status = uDopProc_configEdma_loopBack(obj, cfg);
    if (status != SystemP_SUCCESS) {
        return status;
    }

    // Output: the second 32-bit word of each 8-byte running-sum entry, N words per run into
    // uDopplerHwaOutput. A C count of 2 and a destination step of N words give the two halves that
    // the ping-pong index follows.
    memset(&g, 0, sizeof g);
    g.srcAddress = obj->hwaMemBankAddr[3] + N * 8u + 4u;
    g.destAddress = busAddress(obj->uDopplerHwaOutput);
    g.aCount = 4u;
    g.bCount = static_cast<uint16_t>(N);
    g.cCount = 2u;
    g.srcBIdx = 8;
    g.dstBIdx = 4;
    g.dstCIdx = static_cast<int16_t>(N * 4u);
    chain = {static_cast<uint8_t>(ec.edmaMicroDopOut.channel), false, false};
    return DPEDMA_configSyncAB(h, &ec.edmaMicroDopOut, &chain, &g, false, true, true, uDopProc_edmaDoneIsrCallback,
                               &obj->edmaDoneSemaHandle, ec.intrObj);
}

int32_t roundAway(double s, bool positive) { return static_cast<int32_t>(positive ? s + 0.5 : s - 0.5); }

// Programs and starts one target's run. It derives the Doppler centroid, the range window and the
// azimuth shift and width from the tracker position and velocity. It then rewrites the two kept
// param sets, re-arms the accelerator and starts the reset transfer, whose chain does the rest.
int32_t uDopProc_ConfigTriggerHwa(DPU_uDopProc_Obj *obj, DPIF_RadarCube *radarCube, DPU_uDopProc_TrackerData *td,
                                  uint32_t k, int32_t *centroid)
{
    const DPU_uDopProc_tList &t = td->tList[k];
    const float x = t.posX, y = t.posY, z = t.posZ;
    const float r = sqrtf(z * z + (x * x + y * y));
    // A target at the origin has no direction: its terms are taken as 0.
    const float invR = r > 0.0f ? 1.0f / r : 0.0f;

    *centroid = 0;
    if (obj->circShiftAroundCentroid != 0u) {
        // Radial velocity, position·velocity / r, expressed in Doppler bins. Example: v = 0.25
        // with oneOverDopplerStep 10 gives 2.5, which rounds to 3.
        const float v = (z * t.velZ + (x * t.velX + y * t.velY)) * invR;
        const double d = static_cast<double>(v) * static_cast<double>(obj->oneOverDopplerStep);
        *centroid = roundAway(d, v > 0.0f);
    }

    // A window of numRangeAccumBins bins centred on the target's bin, kept within bins 1 to
    // numRangeBins − 2. Example with n = 5 and 64 bins: bin 2 gives start 0, raised to 1. Bin 62
    // gives start 60, lowered to 58. config's check n + 2 ≤ numRangeBins keeps a lowered start at
    // 1 or more.
    const int32_t bin = static_cast<int32_t>(r * obj->oneOverRangeStep + 0.5f);
    int32_t start = bin - (static_cast<int32_t>(obj->numRangeAccumBins) - 1) / 2;
    if (start <= 0) {
        start = 1;
    }
    if (start + obj->numRangeAccumBins > obj->numRangeBins - 1) {
        start = obj->numRangeBins - obj->numRangeAccumBins - 1;
    }

    // x / r, the sine of the azimuth, times 8192. The shift uses this scale, and negative shifts
    // wrap by 16384.
    const double s = static_cast<double>(x) * 8192.0 * static_cast<double>(invR);
    int32_t shift = 0;
    int32_t numAz = 1;
    if (obj->azimuthProcessingApproach == 1u) {
        shift = roundAway(s, x > 0.0f);
    } else {
        // half is half the target's width in shift units: targetSize / 2 / r, scaled by
        // cos(azimuth). numAz is the full width in azimuth bins, limited to maxNumAzimAccumBins
        // and at least 1. The shift starts the spectrum half a width below the target. Example: x
        // = 0, r = 5, targetSize 0.5, 64-bin FFT gives half 410, numAz (128 + 820) >> 8 = 3, and
        // shift 15974.
        float c = 1.0f - x * x * invR * invR;
        c = c < 0.0f ? 0.0f : sqrtf(c);
        const int32_t half =
            static_cast<int32_t>(c * 8192.0f * obj->targetSize * 0.5f * invR + 0.5f);
        numAz = (static_cast<int32_t>(obj->twiddleStepHalf) + 2 * half) >> obj->log2TwiddleStep;
        if (numAz > obj->maxNumAzimAccumBins) {
            numAz = obj->maxNumAzimAccumBins;
        }
        if (numAz <= 0) {
            numAz = 1;
        }
        shift = roundAway(s, x > 0.0f) - half;
    }
    if (shift < 0) {
        shift += 16384;
    }

    // The input now starts at the window's first range bin, since range is the cube's fastest axis
    // at 4 bytes per bin.
    int32_t status = DPEDMA_setSourceAddress(
        obj->edmaHandle, obj->edmaIn.channel,
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(radarCube->data)) + static_cast<uint32_t>(start) * 4u);
    // The accelerator is stopped before its sets are rewritten and re-enabled only once the run is
    // configured. The reset transfer starts last, so the first DMA trigger finds the chain armed.
    if (status == SystemP_SUCCESS) {
        status = HWA_enable(obj->hwaHandle, 0u);
    }
    HWA_ParamConfig &az = obj->hwaAzimuthSpectrumParamSetCfg;
    if (obj->azimuthProcessingApproach == 0u) {
        // Approach 0 writes numAz magnitudes per Doppler bin, numAz × 4 bytes apart. The azimuth
        // sum reads the same count and stride.
        az.dest.dstAcnt = static_cast<uint16_t>(numAz - 1);
        az.dest.dstBIdx = static_cast<int16_t>(numAz * 4);
    }
    az.complexMultiply.cmpMulArgs.twidIncrement = static_cast<uint16_t>(shift);
    if (status == SystemP_SUCCESS) {
        status = program(obj, obj->hwaAzimuthSpectrumParamSetIdx, &az);
    }
    if (status == SystemP_SUCCESS && obj->azimuthProcessingApproach == 0u) {
        HWA_ParamConfig &acc = obj->hwaAzimuthBinAccParamSetCfg;
        acc.source.srcAcnt = static_cast<uint16_t>(numAz - 1);
        acc.source.srcBIdx = static_cast<int16_t>(numAz * 4);
        status = program(obj, obj->hwaAzimuthBinAccParamSetIdx, &acc);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // Every common register the program relies on, the scalar multiplier
    // that zeroes absent antennas included.
    status = DPU_HWA_configRun(obj->hwaHandle, obj->hwaNumLoops, obj->hwaParamStartIdx, obj->hwaParamStopIdx, 0u,
                               HWA_COMMONCONFIG_MASK_I_CMULT_SCALE | HWA_COMMONCONFIG_MASK_Q_CMULT_SCALE);
    if (status == SystemP_SUCCESS) {
        status = HWA_enable(obj->hwaHandle, 1u);
    }
    if (status == SystemP_SUCCESS) {
        status = DPEDMA_startTransfer(obj->edmaHandle, obj->edmaResetIn.channel);
    }
    return status;
}

// Turns the finished target's raw spectrum into row k of uDopplerOutput and computes its features.
// It reads the half of the HWA output that the ping-pong index selects.
void uDopProc_FeatExtraction(DPU_uDopProc_Obj *obj, DPU_uDopProc_OutParams *out, int32_t centroid, uint32_t k)
{
    const uint32_t N = obj->numDopplerBins;
    uint32_t *src = obj->uDopplerHwaOutput + N * obj->uDopplerHwaOutputPinPongInd;
    float *dst = out->uDopplerOutput + N * k;
    // Bin 0 is replaced by the rounded mean of its two neighbours, bins 1 and N − 1, before the
    // copy.
    src[0] = static_cast<uint32_t>((static_cast<float>(src[1]) + static_cast<float>(src[N - 1u])) * 0.5f + 0.5f);
    // The circular copy puts bin centroid at index N/2. Masking with N − 1 wraps any centroid,
    // because config requires N to be a power of two. Example with N = 64 and centroid −3: src[61]
    // goes to dst[32], src[63] to dst[34], and src[0] to dst[35].
    uint32_t si = static_cast<uint32_t>(centroid < 0 ? centroid + static_cast<int32_t>(N) : centroid) & (N - 1u);
    uint32_t di = N / 2u;
    for (uint32_t i = 0; i < N; ++i) {
        dst[di] = static_cast<float>(src[si]);
        si = (si + 1u) & (N - 1u);
        di = (di + 1u) & (N - 1u);
    }
    // Min-max scaling to the range 0 to 1, squared afterwards when magnitudeSquared is set. A flat
    // spectrum gives range 0, hence scale 0 and all zeros. mx can start at 0 because the values
    // come from unsigned words.
    if (obj->normalizedSpectrum != 0u) {
        float mx = 0.0f;
        float mn = 3.402823466e38f;
        for (uint32_t i = 0; i < N; ++i) {
            mx = dst[i] > mx ? dst[i] : mx;
            mn = dst[i] < mn ? dst[i] : mn;
        }
        const float range = mx - mn;
        float scale = range > 0.0f ? 1.0f / range : range;
        if (obj->magnitudeSquared != 0u) {
            scale = scale * scale;
        }
        for (uint32_t i = 0; i < N; ++i) {
            const float v = dst[i] - mn;
            dst[i] = obj->magnitudeSquared != 0u ? v * v * scale : v * scale;
        }
    } else if (obj->magnitudeSquared != 0u) {
        for (uint32_t i = 0; i < N; ++i) {
            dst[i] = dst[i] * dst[i];
        }
    }
    featExtract_compute(obj->featExtHandle, dst, &out->uDopplerFeatures[k]);
    // Flipped once per target to follow the output transfer's alternating halves.
    obj->uDopplerHwaOutputPinPongInd ^= 1u;
}

}  // namespace

extern "C" {

// errCode must be non-null. The semaphore starts at 0, so the first pend waits for a real
// completion. The four bank addresses are the base for every param-set offset and every EDMA bank
// address.
DPU_uDopProc_Handle DPU_uDopProc_init(DPU_uDopProc_InitParams *initCfg, int32_t *errCode)
{
    *errCode = 0;
    if (initCfg == nullptr || initCfg->hwaHandle == nullptr) {
        *errCode = DPU_UDOPPROC_EINVAL;
        return nullptr;
    }
    auto *obj = reinterpret_cast<DPU_uDopProc_Obj *>(guDopProcHeapMem);
    memset(obj, 0, sizeof *obj);
    obj->hwaHandle = initCfg->hwaHandle;
    if (SemaphoreP_constructBinary(&obj->edmaDoneSemaHandle, 0u) != SystemP_SUCCESS) {
        *errCode = DPU_UDOPPROC_ESEMA;
        return nullptr;
    }
    const int32_t status = DPU_HWA_fourBankAddresses(obj->hwaHandle, obj->hwaMemBankAddr, DPU_UDOPPROC_EHWARES);
    if (status != 0) {
        *errCode = status;
        return nullptr;
    }
    return obj;
}

// Checks the configuration and derives the per-target constants. On the first configuration it
// creates the feature extraction and the classifier. It then programs the accelerator chain and
// the EDMA transfers.
int32_t DPU_uDopProc_config(DPU_uDopProc_Handle handle, DPU_uDopProc_Config *cfg)
{
    auto *obj = static_cast<DPU_uDopProc_Obj *>(handle);
    if (obj == nullptr || cfg == nullptr || cfg->hwRes.edmaCfg.edmaHandle == nullptr) {
        return DPU_UDOPPROC_EINVAL;
    }
    const DPU_uDopProc_StaticConfig &sc = cfg->staticCfg;
    if (cfg->hwRes.radarCube.datafmt != DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE) {
        return DPU_UDOPPROC_EINVALID_RADARCUBE_FORMAT;
    }
    // One range bin's input, every chirp of every virtual antenna at 4 bytes each, must fit in one
    // bank.
    if (static_cast<uint32_t>(sc.numRxAntennas) * sc.numTxAntennas * sc.numDopplerChirps * 4u > kBankBytes) {
        return DPU_UDOPPROC_EEXCEEDHWAMEM;
    }
    // What the program and the buffers rely on: a power-of-two spectrum,
    // a usable range step, an accumulation that fits the range axis, an
    // antenna map within the table, and the unit's own buffers.
    const uint32_t N = sc.numDopplerBins;
    if (N < 2u || N != (1u << sc.log2NumDopplerBins) || sc.numDopplerChirps == 0u || sc.numDopplerChirps > N ||
        sc.azimuthFftSize < 2u || sc.azimuthFftSize > 16384u || sc.numAntCol == 0u || sc.numAntRow == 0u ||
        !(sc.rangeStep > 0.0f) || !(sc.dopplerStep > 0.0f) || !(sc.cliCfg.targetSize >= 0.0f) ||
        cfg->hwRes.doaRngGateCfg.numDopFftParams == 0u ||
        cfg->hwRes.doaRngGateCfg.numDopFftParams > DPU_DOAPROC_MAX_NUM_DOPFFT_PARAMS ||
        cfg->hwRes.uDopplerHwaOutput == nullptr || cfg->hwRes.radarCube.data == nullptr ||
        cfg->hwRes.edmaCfg.intrObj == nullptr || sc.cliCfg.genApproach > 1u) {
        return DPU_UDOPPROC_EINVAL;
    }
    // Range bins per target: targetSize / rangeStep rounded, capped at 255, and made odd so the
    // window has a centre bin. Example: 0.5 / 0.12 = 4.17; adding 0.5 and truncating gives 4,
    // which becomes 5. A targetSize of 0 gives 1.
    const double accum = static_cast<double>(sc.cliCfg.targetSize) * (1.0 / static_cast<double>(sc.rangeStep)) + 0.5;
    uint32_t numRangeAccumBins = accum < 255.0 ? static_cast<uint32_t>(accum) : 255u;
    if ((numRangeAccumBins % 2u) == 0u) {
        numRangeAccumBins += 1u;
    }
    // Keeps room for the window between bin 0 and the last bin, which the clamping in
    // uDopProc_ConfigTriggerHwa relies on.
    if (numRangeAccumBins + 2u > sc.numRangeBins) {
        return DPU_UDOPPROC_EINVAL;
    }
    // The feature extraction is built for one spectrum length: a later
    // configuration with another length is refused, not run past its buffer.
    if (!cfg->isFirstTimeCfg && (obj->featExtHandle == nullptr || obj->featExtNumFreqBins != N)) {
        return DPU_UDOPPROC_EINVAL;
    }

    obj->edmaHandle = cfg->hwRes.edmaCfg.edmaHandle;
    obj->edmaInstanceId = cfg->hwRes.edmaCfg.edmaInstanceId;
    obj->edmaIn = cfg->hwRes.edmaCfg.edmaIn;
    obj->edmaResetIn = cfg->hwRes.edmaCfg.edmaResetIn;
    obj->oneOverRangeStep = static_cast<float>(1.0 / static_cast<double>(sc.rangeStep));
    obj->oneOverDopplerStep = static_cast<float>(1.0 / static_cast<double>(sc.dopplerStep));
    obj->targetSize = sc.cliCfg.targetSize;
    obj->numAzimuthBins = sc.azimuthFftSize;
    obj->numRangeBins = sc.numRangeBins;
    obj->maxNumAzimAccumBins = sc.maxNumAzimAccumBins;
    obj->numDopplerBins = static_cast<uint16_t>(N);
    obj->uDopplerHwaOutput = cfg->hwRes.uDopplerHwaOutput;
    obj->azimuthProcessingApproach = sc.cliCfg.genApproach;
    obj->magnitudeSquared = sc.cliCfg.magnitudeSquared;
    obj->circShiftAroundCentroid = sc.cliCfg.circShiftAroundCentroid;
    obj->normalizedSpectrum = sc.cliCfg.normalizedSpectrum;
    obj->hwaParamsSaveLoc = cfg->hwRes.hwaCfg.hwaParamsSaveLoc;
    obj->maxNumTracks = sc.maxNumTracks;
    obj->microDopplerClassifierCliCfg = sc.microDopplerClassifierCliCfg;
    // Example: an azimuthFftSize of 64 gives a twiddleStep of 256, log2TwiddleStep 8 and
    // twiddleStepHalf 128.
    const uint32_t twiddleStep = 16384u / sc.azimuthFftSize;
    obj->log2TwiddleStep = mathUtils_ceilLog2(twiddleStep);
    obj->twiddleStepHalf = twiddleStep / 2u;
    obj->numRangeAccumBins = static_cast<uint8_t>(numRangeAccumBins);
    obj->hwaNumLoops = static_cast<uint16_t>(numRangeAccumBins);
    obj->hwaParamStartIdx = cfg->hwRes.hwaCfg.paramSetStartIdx;
    obj->uDopplerHwaOutputPinPongInd = 0u;

    // Only the first configuration creates the feature extraction and the classifier, deleting any
    // previous ones first. The classifier gets the same scratch buffer as the feature extraction.
    if (cfg->isFirstTimeCfg) {
        FeatExtract_moduleConfig fc;
        memset(&fc, 0, sizeof fc);
        fc.numFreqBins = N;
        fc.freqStep = sc.dopplerStep;
        fc.pwrThre.low = sc.cliCfg.interceptThrLowFreq;
        fc.pwrThre.up = sc.cliCfg.interceptThrUpFreq;
        fc.specShiftMode = sc.cliCfg.specShiftMode;
        fc.scratchBuffer = static_cast<float *>(cfg->hwRes.scratchBuf.data);
        fc.scratchBufferSizeInBytes = cfg->hwRes.scratchBuf.sizeBytes;
        int32_t err = 0;
        featExtract_delete(obj->featExtHandle);
        obj->featExtHandle = featExtract_create(&fc, &err);
        if (err != 0) {
            return err;
        }
        obj->featExtNumFreqBins = static_cast<uint16_t>(N);
        // The classifier needs the per-track feature objects, indexed by track id below
        // maxNumTracks, and the linear feature buffer.
        if (sc.microDopplerClassifierCliCfg.enabled != 0u) {
            if (cfg->hwRes.featureObj == nullptr || sc.maxNumTracks == 0u ||
                cfg->hwRes.scratchBuf2.data == nullptr) {
                return DPU_UDOPPROC_EINVAL;
            }
            obj->featureObj = cfg->hwRes.featureObj;
            obj->featureLinBuf = static_cast<float *>(cfg->hwRes.scratchBuf2.data);
            if (cfg->hwRes.scratchBuf2.sizeBytes < DPU_UDOPPROC_FEATURE_LIN_BUF_BYTES) {
                return DPU_UDOPPROC_ENOMEM;
            }
            Classifier_moduleConfig cc;
            memset(&cc, 0, sizeof cc);
            cc.num_frames = UDOPPROC_NUM_FRAMES;
            cc.num_features = UDOPPROC_NUM_SELECTED_FEATURES;
            cc.num_classes = UDOPPROC_NUM_CLASSES;
            cc.scratchBuffer = static_cast<float *>(cfg->hwRes.scratchBuf.data);
            cc.scratchBufferSizeInBytes = cfg->hwRes.scratchBuf.sizeBytes;
            classifier_delete(obj->classifierHandle);
            obj->classifierHandle = classifier_create(&cc, &err);
            if (err != 0) {
                return err;
            }
            const uint8_t selection[4] = {0u, 1u, 2u, 5u};  // fLow, fUp, bwPwr, sEntropy
            memcpy(obj->featureSelectionInd, selection, sizeof selection);
        }
    }
    // Enabling the classifier in a later configuration is refused when the first configuration did
    // not create it.
    if (sc.microDopplerClassifierCliCfg.enabled != 0u && obj->classifierHandle == nullptr) {
        return DPU_UDOPPROC_EINVAL;
    }

    int32_t status = HWA_enable(obj->hwaHandle, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // Stored before uDopProc_configHwa, which programs the chain's first set with it.
    obj->hwaDmaTriggerSourceChan = cfg->hwRes.hwaCfg.dmaTrigSrcChan;
    status = uDopProc_configHwa(obj, cfg);
    if (status == SystemP_SUCCESS) {
        status = uDopProc_configEdma(obj, cfg);
    }
    return status;
}

// Runs each target through the accelerator in turn, overlapping the next target's hardware run
// with the current target's feature extraction. With the classifier on, it then updates every
// track slot and reports predictions per target.
int32_t DPU_uDopProc_process(DPU_uDopProc_Handle handle, DPIF_RadarCube *radarCube, DPIF_DetMatrix *detMatrix,
                             DPU_uDopProc_TrackerData *trackerData, DPU_uDopProc_OutParams *out)
{
    (void)detMatrix;
    auto *obj = static_cast<DPU_uDopProc_Obj *>(handle);
    if (obj == nullptr) {
        return DPU_UDOPPROC_EINVAL;
    }
    // Inputs are checked before inProgress is set. Classifier frames also require every tid to be
    // a valid index into featureObj.
    if (radarCube == nullptr || trackerData == nullptr || out == nullptr ||
        trackerData->numTargets > DPU_UDOPPROC_MAX_NUM_TARGETS ||
        (trackerData->numTargets > 0u && (out->uDopplerOutput == nullptr || out->uDopplerFeatures == nullptr))) {
        return DPU_UDOPPROC_EINVAL;
    }
    const bool classify = obj->microDopplerClassifierCliCfg.enabled != 0u;
    if (classify) {
        for (uint32_t k = 0; k < trackerData->numTargets; ++k) {
            if (trackerData->tList[k].tid >= obj->maxNumTracks) {
                return DPU_UDOPPROC_EINVAL;
            }
        }
        if (trackerData->numIndicesMajorMotion > 0u && trackerData->tIndex == nullptr) {
            return DPU_UDOPPROC_EINVAL;
        }
    }
    obj->inProgress = true;
    const uint32_t start = Cycleprofiler_getTimeStamp();
    const uint32_t numTargets = trackerData->numTargets;
    out->numTargets = numTargets;
    out->numDopplerBins = obj->numDopplerBins;
    // Keeps each target's centroid from the start of its run until its spectrum is extracted.
    int32_t centroid[DPU_UDOPPROC_MAX_NUM_TARGETS] = {0};
    if (numTargets > 0u) {
        int32_t status = uDopProc_ConfigTriggerHwa(obj, radarCube, trackerData, 0u, &centroid[0]);
        if (status != SystemP_SUCCESS) {
            obj->inProgress = false;
            return status;
        }
        // For each target: wait for its output, stop the accelerator, start target k + 1, then
        // extract k while k + 1 runs. The ping-pong halves keep k's spectrum from being
        // overwritten by k + 1's output.
        for (uint32_t k = 0; k < numTargets; ++k) {
            if (SemaphoreP_pend(&obj->edmaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS) != SystemP_SUCCESS) {
                obj->inProgress = false;
                return DPU_UDOPPROC_ESEMASTATUS;
            }
            status = HWA_enable(obj->hwaHandle, 0u);
            if (status == SystemP_SUCCESS && k + 1u < numTargets) {
                status = uDopProc_ConfigTriggerHwa(obj, radarCube, trackerData, k + 1u, &centroid[k + 1u]);
            }
            if (status != SystemP_SUCCESS) {
                obj->inProgress = false;
                return status;
            }
            uDopProc_FeatExtraction(obj, out, centroid[k], k);
        }
    }
    const uint32_t classifierStart = Cycleprofiler_getTimeStamp();
    out->stats.featureExtractTime_cpuCycles = classifierStart - start;
    out->numClassifiedTargets = 0u;
    if (classify) {
        const int32_t w = obj->frameCntrModClassifierNumFrames;
        // Every track slot is updated each frame, whether present or not. Absent tracks get null
        // features, and tracks that are not classifiable get the even prediction 0.5 / 0.5 in row
        // w.
        for (uint32_t i = 0; i < obj->maxNumTracks; ++i) {
            DPU_uDopProc_FeatureObj *track = &obj->featureObj[i];
            const uint32_t points =
                uDopProc_countPointCloudPoints(trackerData->tIndex, trackerData->numIndicesMajorMotion, i);
            const int32_t k = uDopProc_isTrackIdPresent(trackerData->tList, numTargets, i);
            uDopProc_updateTrackIdFeatures(track, w, k >= 0 ? &out->uDopplerFeatures[k] : nullptr,
                                           obj->featureSelectionInd, points,
                                           obj->microDopplerClassifierCliCfg.minNumPntsPerTrack);
            if (uDopProc_isTrackClassifiable(track, obj->microDopplerClassifierCliCfg.missTotFrmThre) != 0u) {
                uDopProc_featuresCircularToLinear(track, w, obj->featureLinBuf);
                classifier_predict(obj->classifierHandle, obj->featureLinBuf, track->predictDelayLine[w]);
            } else {
                track->predictDelayLine[w][0] = 0.5f;
                track->predictDelayLine[w][1] = 0.5f;
            }
        }
        out->numClassifiedTargets = numTargets;
        // Each target's bytes come from row w of its track slot, written just above.
        for (uint32_t k = 0; k < numTargets; ++k) {
            const DPU_uDopProc_FeatureObj &track = obj->featureObj[trackerData->tList[k].tid];
            for (uint32_t c = 0; c < UDOPPROC_NUM_CLASSES; ++c) {
                out->classifierOutput.predictions[k].prediction[c] =
                    uDopProc_predictionToByte(track.predictDelayLine[w][c]);
            }
        }
        // w advances only on frames where the classifier runs.
        obj->frameCntrModClassifierNumFrames = uDopProc_getNextFrmNum(w);
        out->stats.classifierTime_cpuCycles = Cycleprofiler_getTimeStamp() - classifierStart;
    }
    out->stats.numProcess += 1u;
    obj->inProgress = false;
    return SystemP_SUCCESS;
}

// Releases nothing: the semaphore, the feature extraction and the classifier stay as they are.
int32_t DPU_uDopProc_deinit(DPU_uDopProc_Handle handle)
{
    return handle == nullptr ? DPU_UDOPPROC_EINVAL : SystemP_SUCCESS;
}

// Counts the param sets from start to stop inclusive. These are the compensation set if enabled,
// one per Doppler map entry, the row set with two angle dimensions, and four more. Example: no
// compensation, two map entries and one angle dimension give 6.
int32_t DPU_uDopProc_GetNumUsedHwaParamSets(DPU_uDopProc_Handle handle, uint8_t *numUsedHwaParamSets)
{
    auto *obj = static_cast<DPU_uDopProc_Obj *>(handle);
    if (obj == nullptr || numUsedHwaParamSets == nullptr) {
        return DPU_UDOPPROC_EINVAL;
    }
    *numUsedHwaParamSets = static_cast<uint8_t>(obj->hwaParamStopIdx - obj->hwaParamStartIdx + 1u);
    return SystemP_SUCCESS;
}

}  // extern "C"
