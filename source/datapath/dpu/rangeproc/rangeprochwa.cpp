// Range processing unit (see rangeprochwa.h).
#include "rangeprochwa.h"

#include <string.h>

#include <drivers/soc/soc.h>
#include "hw_access.h"
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>
#include <utils/mathutils/mathutils.h>

extern "C" {
// EdmaCallbackcnt counts every call of majorOutDoneIsrCallback, including those it then ignores;
// hwadoneisr counts accelerator done interrupts. Both are written from interrupt context.
volatile uint32_t EdmaCallbackcnt = 0u;
volatile uint32_t hwadoneisr = 0u;
}

namespace {

// The unit's state: init fills the handles, bank addresses and semaphores, config the copied
// parameters, buffer addresses and channel numbers; control reads it before each frame and the
// interrupt callbacks update the counters during it.
struct RangeProcObj {
    DPU_RangeProcHWA_InitParams initParms;
    // Parameters kept from the configuration.
    uint8_t numTxAntennas;
    uint8_t numRxAntennas;
    uint8_t numVirtualAntennas;
    uint8_t numChirpsPerChirpEvent;
    uint16_t numAdcSamples;
    DPIF_DATAFORMAT dataFmt;
    uint16_t numRangeBins;
    uint16_t rangeFftSize;
    uint16_t numChirpsPerFrame;
    uint16_t numDopplerChirpsPerFrame;
    uint16_t numDopplerChirpsPerProc;
    uint16_t numMinorMotionChirpsPerFrame;
    uint16_t numFramesPerMinorMotProc;
    uint16_t fftOutputDivShift;
    uint16_t numLastButterflyStagesToScale;
    bool isBpmEnabled;
    bool enableMajorMotion;
    bool enableMinorMotion;
    uint32_t frmCntrModNumFramesPerMinorMot;
    uint8_t lowPowerMode;
    EDMA_Handle edmaHandle;
    DPU_RangeProcHWA_HwaConfig hwaCfg;
    uint8_t dataInTrigger[2];
    SemaphoreP_Object edmaDoneSemaHandle;
    SemaphoreP_Object hwaDoneSemaHandle;
    DPIF_RXCHAN_INTERLEAVE interleave;
    rangeProc_dataLayout radarCubeLayout;
    uint16_t rxChanOffset;  // bytes between receive channels in the ADC buffer and the banks
    uint32_t ADCdataBuf;
    uint32_t radarCubebuf;
    uint32_t radarCubeMinMotbuf;
    // Bus addresses of up to four accelerator banks: input lands in banks 0 and 1, and outputBank
    // picks where the range spectra go.
    uint32_t hwaMemBankAddr[4];
    uint8_t dataOutEvtDecimChan[2];
    uint8_t dataOutMinorChan[2];
    uint16_t dataOutMinorShadow[2];
    uint8_t numMinorPaths;
    // Bytes of one chirp's range spectra for all antennas: rx * tx * range bins * 4 (complex
    // 16-bit). Example 4 rx, 2 tx, 64 bins: 2048.
    uint32_t chirpBytes;
    // Window, kept to reload it at every frame start.
    int32_t *window;
    uint32_t windowSize;
    // Set for the duration of DPU_RangeProcHWA_process; control refuses to start a frame while it
    // is set.
    bool inProgress;
    uint32_t numProcess;
    uint32_t numEdmaDataOutCnt;
    uint32_t numMinorEdmaDataOutCnt;
    // Starts at the configured value and advances modulo numFramesPerMinorMotProc at each frame
    // end; minorDestination uses it to pick the low-power slot.
    uint32_t frmCntrModNumFramesPerMinorMotRun;  // running frame counter
    uint32_t minorChirpCntr;                     // running minor-chirp counter
};

// One static instance, 64-byte aligned; init clears and returns it, so every handle refers to the
// same object.
alignas(64) RangeProcObj gRangeProcHeapMem[1];

// Posts the semaphore handed over by control, which DPU_RangeProcHWA_process waits on first.
void hwaDoneIsrCallback(void *arg)
{
    hwadoneisr = hwadoneisr + 1u;
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// Final completion of the last major output path: the frame's data is out.
void majorOutDoneIsrCallback(Edma_IntrHandle intrHandle, void *arg)
{
    RangeProcObj *obj = static_cast<RangeProcObj *>(arg);
    EdmaCallbackcnt = EdmaCallbackcnt + 1u;
    if (obj == nullptr || intrHandle == nullptr) {
        return;
    }
    // The call counts as a frame end only when its completion code equals one of the two
    // event-decimation channel numbers stored at config.
    if (intrHandle->tccNum == obj->dataOutEvtDecimChan[0] || intrHandle->tccNum == obj->dataOutEvtDecimChan[1]) {
        obj->numEdmaDataOutCnt++;
        // A zero frame count is treated as 1 so the modulo never divides by zero; the counter then
        // stays 0. Example with 4 frames: 3 becomes 0.
        const uint32_t frames = obj->numFramesPerMinorMotProc != 0u ? obj->numFramesPerMinorMotProc : 1u;
        obj->frmCntrModNumFramesPerMinorMotRun = (obj->frmCntrModNumFramesPerMinorMotRun + 1u) % frames;
        (void)SemaphoreP_post(&obj->edmaDoneSemaHandle);
    }
}

// Completion of a minor output: the frame ends with its last minor chirp.
void minorOutDoneIsrCallback(Edma_IntrHandle intrHandle, void *arg)
{
    RangeProcObj *obj = static_cast<RangeProcObj *>(arg);
    if (obj == nullptr || intrHandle == nullptr) {
        return;
    }
    // Counts minor completions and posts the frame-done semaphore once every
    // numMinorMotionChirpsPerFrame of them; configOutput installs this callback only when minor
    // chirps equal Doppler chirps.
    if (intrHandle->tccNum == obj->dataOutMinorChan[0] || intrHandle->tccNum == obj->dataOutMinorChan[1]) {
        obj->numMinorEdmaDataOutCnt++;
        obj->minorChirpCntr++;
        if (obj->minorChirpCntr == obj->numMinorMotionChirpsPerFrame) {
            obj->minorChirpCntr = 0u;
            (void)SemaphoreP_post(&obj->edmaDoneSemaHandle);
        }
    }
}

// Two ping-pong paths when the frame has at least two Doppler chirps, else one.
uint32_t numPaths(const RangeProcObj *obj) { return obj->numDopplerChirpsPerFrame >= 2u ? 2u : 1u; }
uint32_t maxOne(uint32_t v) { return v > 0u ? v : 1u; }
// Accelerator parameter sets address banks relative to bank 0.
uint32_t bankOffset(const RangeProcObj *obj, uint32_t bank) { return obj->hwaMemBankAddr[bank] - obj->hwaMemBankAddr[0]; }
// Without BPM the FFT writes to bank path + 2, keeping input banks 0 and 1 free; with BPM the
// first pass already filled banks 2 and 3, so the FFT writes back into bank path.
uint32_t outputBank(const RangeProcObj *obj, uint32_t path) { return obj->isBpmEnabled ? path : path + 2u; }

// EDMA needs bus addresses, not CPU addresses.
uint32_t busAddr(const void *p) { return static_cast<uint32_t>(SOC_virtToPhy(const_cast<void *>(p))); }

// Writes a parameter set image into a (caller-numbered) shadow set after allocating it.
void allocParam(EDMA_Handle handle, uint32_t param)
{
    uint32_t id = param;
    const int32_t status = EDMA_allocParam(handle, &id);
    DebugP_assert(status == SystemP_SUCCESS);
}

// Builds an AB-synchronised image: cCnt transfers of aCnt bytes each, bCnt 1, the source fixed and
// the destination advancing destCIdx per transfer; tcc keeps 6 bits and chainBits adds the
// completion and chaining flags. Links are set later. Example aCnt 4, cCnt 3, destCIdx 0: three
// 4-byte copies to one place.
EDMACCPaRAMEntry copyImage(uint32_t src, uint32_t dst, uint16_t aCnt, uint16_t cCnt, int16_t dstCIdx, uint32_t tcc,
                           uint32_t chainBits)
{
    EDMACCPaRAMEntry e;
    memset(&e, 0, sizeof e);
    e.opt = EDMA_OPT_SYNCDIM_MASK | ((tcc & 0x3Fu) << EDMA_OPT_TCC_SHIFT) | chainBits;
    e.srcAddr = src;
    e.destAddr = dst;
    e.aCnt = aCnt;
    e.bCnt = 1u;
    e.cCnt = cCnt;
    e.bCntReload = 1u;
    e.destCIdx = dstCIdx;
    e.linkAddr = EDMA_LINK_NONE;
    return e;
}

// Input DMA: a dummy channel started by the ADC event loads one of two alternating shadow sets,
// each copying one chirp of every transmitter into bank 0 or 1; its completion code goes to the
// accelerator as a two-hot signature that fires dataInTrigger. With one path both shadows target
// bank 0 and both triggers are the same.
int32_t configInput(RangeProcObj *obj, const DPU_RangeProcHWA_Config *cfg)
{
    EDMA_Handle handle = obj->edmaHandle;
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    const uint32_t regionId = EDMA_getRegionId(handle);
    const DPEDMA_2LinkChanCfg &in = cfg->hwRes.edmaInCfg.dataIn;
    const DPEDMA_ChanCfg &sig = cfg->hwRes.edmaInCfg.dataInSignature;
    const uint32_t paths = numPaths(obj);

    uint32_t ch = in.channel;
    uint32_t tcc = sig.channel;
    uint32_t param = in.channel;
    int32_t status = DPEDMA_configDummyChannel(handle, EDMA_CHANNEL_TYPE_DMA, &ch, &tcc, &param);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    for (uint32_t s = 0; s < 2u; ++s) {
        const uint32_t bank = (paths == 1u) ? 0u : s;
        allocParam(handle, in.channelShadow[s]);
        // aCnt covers all receive channels of one transmitter's chirp as one block, which config
        // has made contiguous; each further transmitter's block follows the previous one. Example
        // 4 rx, 256 samples: aCnt 2048, destCIdx 4 * 512 = 2048.
        EDMACCPaRAMEntry e = copyImage(obj->ADCdataBuf, obj->hwaMemBankAddr[bank],
                                       static_cast<uint16_t>(obj->numRxAntennas * obj->numAdcSamples * 2u),
                                       obj->numTxAntennas,
                                       static_cast<int16_t>(obj->numRxAntennas * obj->rxChanOffset), sig.channel,
                                       EDMA_OPT_TCCHEN_MASK);
        EDMASetPaRAM(baseAddr, in.channelShadow[s], &e);
    }
    // The dummy loads shadow 0; the shadows alternate. The links keep each
    // set's own completion code.
    (void)DPEDMA_linkParamSets(handle, in.channel, in.channelShadow[0]);
    (void)DPEDMA_linkParamSets(handle, in.channelShadow[0], in.channelShadow[1]);
    (void)DPEDMA_linkParamSets(handle, in.channelShadow[1], in.channelShadow[0]);
    // The channel is enabled for manual and then event triggering; either failing is reported as
    // an internal error.
    if (EDMAEnableTransferRegion(baseAddr, regionId, in.channel, EDMA_TRIG_MODE_MANUAL) != TRUE ||
        EDMAEnableTransferRegion(baseAddr, regionId, in.channel, EDMA_TRIG_MODE_EVENT) != TRUE) {
        return DPU_RANGEPROCHWA_EINTERNAL;
    }
    DPEDMA_ChanCfg sigCfg = sig;
    return DPEDMAHWA_configTwoHotSignature(handle, &sigCfg, obj->initParms.hwaHandle, obj->dataInTrigger[0],
                                           obj->dataInTrigger[paths == 1u ? 0u : 1u], false);
}

// Writes the accelerator parameter sets from paramSetStartIdx: per path an optional BPM pass, then
// the range FFT, and records the count so control can set the stop index. Example: two paths with
// BPM use 4 sets, without BPM 2.
int32_t configAccelerator(RangeProcObj *obj, const DPU_RangeProcHWA_Config *cfg, const uint8_t dmaChan[2])
{
    HWA_Handle hwa = obj->initParms.hwaHandle;
    uint8_t idx = obj->hwaCfg.paramSetStartIdx;
    const uint32_t paths = numPaths(obj);
    const uint16_t stride = obj->rxChanOffset;
    for (uint32_t p = 0; p < paths; ++p) {
        HWA_ParamConfig pc;
        int32_t status;
        // BPM pass, triggered by the input DMA: pairs each sample with the one a transmitter block
        // later (srcAIdx), takes a 2-point FFT of the pair (fftSize is log2) and writes the result
        // in the same layout to bank p + 2. Its interrupts are off, so the next set simply
        // follows.
        if (obj->isBpmEnabled) {
            memset(&pc, 0, sizeof pc);
            pc.triggerMode = HWA_TRIG_MODE_DMA;
            pc.dmaTriggerSrc = obj->dataInTrigger[p];
            pc.accelMode = HWA_HWA_MODE_FFT;
            pc.source.srcAddr = static_cast<uint16_t>(bankOffset(obj, p));
            pc.source.srcAcnt = 1u;
            pc.source.srcAIdx = static_cast<int16_t>(stride * obj->numRxAntennas);
            pc.source.srcBcnt = static_cast<uint16_t>(obj->numAdcSamples * obj->numRxAntennas - 1u);
            pc.source.srcBIdx = 2;
            pc.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
            pc.source.srcWidth = HWA_SAMPLES_WIDTH_16BIT;
            pc.source.srcSign = HWA_SAMPLES_SIGNED;
            pc.source.srcScale = 8u;
            pc.dest.dstAddr = static_cast<uint16_t>(bankOffset(obj, p + 2u));
            pc.dest.dstAcnt = 1u;
            pc.dest.dstAIdx = pc.source.srcAIdx;
            pc.dest.dstBIdx = 2;
            pc.dest.dstRealComplex = HWA_SAMPLES_FORMAT_REAL;
            pc.dest.dstWidth = HWA_SAMPLES_WIDTH_16BIT;
            pc.dest.dstSign = HWA_SAMPLES_SIGNED;
            pc.dest.dstScale = 0u;
            pc.accelModeArgs.fftMode.fftEn = 1u;
            pc.accelModeArgs.fftMode.fftSize = 1u;
            status = HWA_configParamSet(hwa, idx, &pc, nullptr);
            if (status != SystemP_SUCCESS) {
                return status;
            }
            status = HWA_disableParamSetInterrupt(hwa, idx,
                                                  HWA_PARAMDONE_INTERRUPT_TYPE_CPU | HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
            if (status != SystemP_SUCCESS) {
                return status;
            }
            idx++;
        }
        memset(&pc, 0, sizeof pc);
        // Without BPM the FFT waits for the input DMA; after a BPM pass it runs at once on that
        // pass's output.
        pc.triggerMode = obj->isBpmEnabled ? HWA_TRIG_MODE_IMMEDIATE : HWA_TRIG_MODE_DMA;
        pc.dmaTriggerSrc = obj->isBpmEnabled ? 0u : obj->dataInTrigger[p];
        pc.accelMode = HWA_HWA_MODE_FFT;
        pc.source.srcAddr = static_cast<uint16_t>(bankOffset(obj, obj->isBpmEnabled ? p + 2u : p));
        // Rows of numAdcSamples real samples 2 bytes apart, one row per rx/tx pair, rxChanOffset
        // apart; output rows hold numRangeBins complex bins of 4 bytes, so one chirp's output is
        // chirpBytes. Example 256 bins: rows 1024 bytes apart.
        pc.source.srcAcnt = static_cast<uint16_t>(obj->numAdcSamples - 1u);
        pc.source.srcAIdx = 2;
        pc.source.srcBcnt = static_cast<uint16_t>(obj->numRxAntennas * obj->numTxAntennas - 1u);
        pc.source.srcBIdx = static_cast<int16_t>(stride);
        pc.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
        pc.source.srcWidth = HWA_SAMPLES_WIDTH_16BIT;
        pc.source.srcSign = HWA_SAMPLES_SIGNED;
        pc.source.srcScale = 8u;
        pc.dest.dstAddr = static_cast<uint16_t>(bankOffset(obj, outputBank(obj, p)));
        pc.dest.dstAcnt = static_cast<uint16_t>(obj->numRangeBins - 1u);
        pc.dest.dstAIdx = 4;
        pc.dest.dstBIdx = static_cast<int16_t>(obj->numRangeBins * 4u);
        pc.dest.dstRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
        pc.dest.dstWidth = HWA_SAMPLES_WIDTH_16BIT;
        pc.dest.dstSign = HWA_SAMPLES_SIGNED;
        pc.dest.dstScale = static_cast<uint8_t>(obj->fftOutputDivShift);
        pc.accelModeArgs.fftMode.fftEn = 1u;
        // FFT size is log2 rounded up: 200 samples give 8, a 256-point FFT. The butterfly mask
        // scales the last N stages: N 3 gives 0b111.
        pc.accelModeArgs.fftMode.fftSize = static_cast<uint8_t>(mathUtils_ceilLog2(obj->rangeFftSize));
        pc.accelModeArgs.fftMode.butterflyScaling =
            static_cast<uint16_t>((1u << obj->numLastButterflyStagesToScale) - 1u);
        pc.accelModeArgs.fftMode.windowEn = 1u;
        pc.accelModeArgs.fftMode.windowStart = obj->hwaCfg.hwaWinRamOffset;
        pc.accelModeArgs.fftMode.winSymm = obj->hwaCfg.hwaWinSym;
        int32_t status2 = HWA_configParamSet(hwa, idx, &pc, nullptr);
        if (status2 != SystemP_SUCCESS) {
            return status2;
        }
        status2 = HWA_disableParamSetInterrupt(hwa, idx, HWA_PARAMDONE_INTERRUPT_TYPE_CPU | HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
        if (status2 != SystemP_SUCCESS) {
            return status2;
        }
        // The FFT set's completion goes as a DMA request to its path's major output channel, which
        // starts the copy to the radar cube.
        HWA_InterruptConfig ic;
        memset(&ic, 0, sizeof ic);
        ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_DMA;
        ic.dma.dstChannel = dmaChan[p];
        status2 = HWA_enableParamSetInterrupt(hwa, idx, &ic);
        if (status2 != SystemP_SUCCESS) {
            return status2;
        }
        idx++;
    }
    obj->hwaCfg.numParamSet = static_cast<uint8_t>(idx - obj->hwaCfg.paramSetStartIdx);
    (void)cfg;
    return SystemP_SUCCESS;
}

// Minor-motion destination of minor path q for the current frame slot.
uint32_t minorDestination(const RangeProcObj *obj, uint32_t q)
{
    uint32_t dst = obj->radarCubeMinMotbuf + q * obj->chirpBytes;
    if (obj->lowPowerMode != 0u) {
        dst += obj->numMinorMotionChirpsPerFrame * obj->chirpBytes * obj->frmCntrModNumFramesPerMinorMotRun;
    }
    return dst;
}

// Sets up minor path q's event decimation: a dummy channel chained from the path's major output.
// Its first set forwards `forwarded` completions, each chaining one minor copy; the second
// swallows the rest without chaining, then the cycle restarts. Example D 16, two paths: seen 8; M
// 8, two minor paths: forwarded 4, swallowed 4, so each path copies the first 4 of its 8 chirps.
int32_t configEventDecimation(RangeProcObj *obj, const DPU_RangeProcHWA_Config *cfg, uint32_t q)
{
    EDMA_Handle handle = obj->edmaHandle;
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    const uint32_t regionId = EDMA_getRegionId(handle);
    const DPU_RangeProcHWA_EDMAOutputConfigPath &path = cfg->hwRes.edmaOutCfg.path[q];
    uint32_t ch = path.evtDecim.channel;
    uint32_t tcc = path.dataOutMinor.channel;
    uint32_t param = path.evtDecim.channel;
    if (DPEDMA_configDummyChannel(handle, EDMA_CHANNEL_TYPE_DMA, &ch, &tcc, &param) != SystemP_SUCCESS) {
        return DPU_RANGEPROCHWA_EEVTDECIM;
    }
    const uint32_t src = busAddr(&cfg->hwRes.edmaOutCfg.dummySrc);
    const uint32_t dst = busAddr(&cfg->hwRes.edmaOutCfg.dummyDst);
    const uint32_t paths = numPaths(obj);
    const uint32_t forwarded = maxOne(obj->numMinorMotionChirpsPerFrame / obj->numMinorPaths);
    // Each decimation channel sees the major completions of its own path.
    const uint32_t seen = maxOne(obj->numDopplerChirpsPerFrame / paths);
    const uint32_t swallowed = seen > forwarded ? seen - forwarded : 0u;
    allocParam(handle, path.evtDecim.channelShadow[0]);
    EDMACCPaRAMEntry e = copyImage(src, dst, 4u, static_cast<uint16_t>(forwarded), 0, path.dataOutMinor.channel,
                                   EDMA_OPT_TCCHEN_MASK | EDMA_OPT_ITCCHEN_MASK);
    EDMASetPaRAM(baseAddr, path.evtDecim.channelShadow[0], &e);
    (void)DPEDMA_linkParamSets(handle, path.evtDecim.channel, path.evtDecim.channelShadow[0]);
    // With nothing to swallow every completion is forwarded, so the first set links to itself.
    if (swallowed > 0u) {
        allocParam(handle, path.evtDecim.channelShadow[1]);
        e = copyImage(src, dst, 4u, static_cast<uint16_t>(swallowed), 0, path.dataOutMinor.channel, 0u);
        EDMASetPaRAM(baseAddr, path.evtDecim.channelShadow[1], &e);
        (void)DPEDMA_linkParamSets(handle, path.evtDecim.channelShadow[0], path.evtDecim.channelShadow[1]);
        (void)DPEDMA_linkParamSets(handle, path.evtDecim.channelShadow[1], path.evtDecim.channelShadow[0]);
    } else {
        (void)DPEDMA_linkParamSets(handle, path.evtDecim.channelShadow[0], path.evtDecim.channelShadow[0]);
    }
    if (EDMAEnableTransferRegion(baseAddr, regionId, path.evtDecim.channel, EDMA_TRIG_MODE_MANUAL) != TRUE) {
        return DPU_RANGEPROCHWA_EEVTDECIM;
    }
    return SystemP_SUCCESS;
}

// Major output per path copies each chirp's spectra from the output bank into the radar cube,
// chaining to the decimation channel when minor motion is on; then the minor paths are set up. The
// frame-end interrupt goes on the last major path or, when minor output ends the frame, on the
// minor paths.
int32_t configOutput(RangeProcObj *obj, DPU_RangeProcHWA_Config *cfg)
{
    EDMA_Handle handle = obj->edmaHandle;
    const uint32_t paths = numPaths(obj);
    const bool minorEndsFrame =
        obj->enableMinorMotion && obj->numMinorMotionChirpsPerFrame == obj->numDopplerChirpsPerFrame;
    for (uint32_t p = 0; p < paths; ++p) {
        DPU_RangeProcHWA_EDMAOutputConfigPath &path = cfg->hwRes.edmaOutCfg.path[p];
        DPEDMA_syncABCfg g;
        memset(&g, 0, sizeof g);
        g.srcAddress = obj->hwaMemBankAddr[outputBank(obj, p)];
        g.bCount = 1u;
        g.cCount = static_cast<uint16_t>(maxOne(obj->numDopplerChirpsPerFrame / paths));
        if (obj->enableMajorMotion) {
            // Paths interleave chirps. Example two paths, chirpBytes 2048: path 0 writes offsets
            // 0, 4096, ...; path 1 writes 2048, 6144, ....
            g.destAddress = obj->radarCubebuf + p * obj->chirpBytes;
            g.aCount = static_cast<uint16_t>(obj->chirpBytes);
            g.dstCIdx = static_cast<int16_t>(paths * obj->chirpBytes);
        } else {
            // Keeps the chain running: one word, always to the same place.
            g.srcAddress = busAddr(&cfg->hwRes.edmaOutCfg.dummySrc);
            g.destAddress = busAddr(&cfg->hwRes.edmaOutCfg.dummyDst);
            g.aCount = 4u;
        }
        // With a single minor path only path 0 has a decimation channel, so path 1 does not chain.
        const bool chain = obj->enableMinorMotion && !(p == 1u && obj->numMinorPaths == 1u);
        DPEDMA_ChainingCfg chaining = {path.evtDecim.channel, chain, chain};
        const bool last = (p == paths - 1u);
        // Two paths run only with an even chirp count, so the frame's last chirp goes through the
        // last path.
        const bool irq = last && !minorEndsFrame;
        int32_t status = DPEDMA_configSyncAB(handle, &path.dataOutMajor, &chaining, &g, true, false, irq,
                                             irq ? majorOutDoneIsrCallback : nullptr, irq ? obj : nullptr,
                                             irq ? &cfg->hwRes.intrObj[0] : nullptr);
        if (status != SystemP_SUCCESS) {
            return status;
        }
    }
    if (!obj->enableMinorMotion) {
        return SystemP_SUCCESS;
    }
    for (uint32_t q = 0; q < obj->numMinorPaths; ++q) {
        int32_t status = configEventDecimation(obj, cfg, q);
        if (status != SystemP_SUCCESS) {
            return status;
        }
        DPU_RangeProcHWA_EDMAOutputConfigPath &path = cfg->hwRes.edmaOutCfg.path[q];
        DPEDMA_syncABCfg g;
        memset(&g, 0, sizeof g);
        g.srcAddress = obj->hwaMemBankAddr[outputBank(obj, q)];
        g.destAddress = minorDestination(obj, q);
        g.aCount = static_cast<uint16_t>(obj->chirpBytes);
        g.bCount = 1u;
        g.dstCIdx = static_cast<int16_t>(obj->numMinorPaths * obj->chirpBytes);
        // Without low power each path writes numDopplerChirpsPerProc / paths chirps; with it, one
        // frame slot. Example 32 chirps per processing, two paths: 16 each.
        g.cCount = static_cast<uint16_t>(maxOne(
            (obj->lowPowerMode == 0u ? obj->numDopplerChirpsPerProc : obj->numMinorMotionChirpsPerFrame) /
            obj->numMinorPaths));
        DPEDMA_ChainingCfg chaining = {static_cast<uint8_t>(path.dataOutMinor.channel), false, false};
        status = DPEDMA_configSyncAB(handle, &path.dataOutMinor, &chaining, &g, false, minorEndsFrame, minorEndsFrame,
                                     minorEndsFrame ? minorOutDoneIsrCallback : nullptr, minorEndsFrame ? obj : nullptr,
                                     minorEndsFrame ? &cfg->hwRes.intrObj[q] : nullptr);
        if (status != SystemP_SUCCESS) {
            return status;
        }
    }
    // The minor callback then counts from the frame's first chirp.
    obj->minorChirpCntr = 0u;
    return SystemP_SUCCESS;
}

}  // namespace

extern "C" {

// Clears the instance, keeps at most four bank addresses and creates both semaphores empty.
// errCode is written before any check; on failure it holds the cause and nullptr is returned.
DPU_RangeProcHWA_Handle DPU_RangeProcHWA_init(DPU_RangeProcHWA_InitParams *initParams, int32_t *errCode)
{
    *errCode = 0;
    if (initParams == nullptr || initParams->hwaHandle == nullptr) {
        *errCode = DPU_RANGEPROCHWA_EINVAL;
        return nullptr;
    }
    RangeProcObj *obj = &gRangeProcHeapMem[0];
    memset(obj, 0, sizeof *obj);
    obj->initParms = *initParams;
    HWA_MemInfo info;
    int32_t status = HWA_getHWAMemInfo(initParams->hwaHandle, &info);
    if (status != SystemP_SUCCESS) {
        *errCode = status;
        return nullptr;
    }
    for (uint32_t i = 0; i < info.numBanks && i < 4u; ++i) {
        obj->hwaMemBankAddr[i] = info.baseAddress + i * info.bankSize;
    }
    if (SemaphoreP_constructBinary(&obj->edmaDoneSemaHandle, 0u) != SystemP_SUCCESS ||
        SemaphoreP_constructBinary(&obj->hwaDoneSemaHandle, 0u) != SystemP_SUCCESS) {
        *errCode = DPU_RANGEPROCHWA_ESEMA;
        return nullptr;
    }
    return obj;
}

// Validates, copies the parameters, then programs in order: accelerator disable and reset, window
// RAM, input DMA, parameter sets, output DMA. The set count is written back to the caller whatever
// the status.
int32_t DPU_RangeProcHWA_config(DPU_RangeProcHWA_Handle handle, DPU_RangeProcHWA_Config *pConfigIn)
{
    RangeProcObj *obj = static_cast<RangeProcObj *>(handle);
    if (obj == nullptr || pConfigIn == nullptr || pConfigIn->hwRes.edmaHandle == nullptr) {
        return DPU_RANGEPROCHWA_EINVAL;
    }
    const DPU_RangeProcHWA_StaticConfig &sc = pConfigIn->staticCfg;
    const DPU_RangeProcHWA_HW_Resources &hw = pConfigIn->hwRes;
    const DPIF_ADCBufProperty &adc = sc.ADCBufData.dataProperty;
    if ((adc.dataFmt != DPIF_DATAFORMAT_COMPLEX16_IMRE && adc.dataFmt != DPIF_DATAFORMAT_REAL16) ||
        adc.numChirpsPerChirpEvent != 1u) {
        return DPU_RANGEPROCHWA_EADCBUF;
    }
    // A symmetric window stores half the samples rounded up, 4 bytes each. Example 255 samples:
    // 128 words, windowSize 512.
    const uint32_t winCount = (hw.hwaCfg.hwaWinSym == 1u) ? (adc.numAdcSamples + 1u) / 2u : adc.numAdcSamples;
    if (sc.windowSize != winCount * 4u) {
        return DPU_RANGEPROCHWA_EWINDOW;
    }
    if ((sc.enableMajorMotion && hw.radarCube.datafmt != DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE) ||
        (sc.enableMinorMotion && hw.radarCubeMinMot.datafmt != DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE)) {
        return DPU_RANGEPROCHWA_ERADARCUBE;
    }
    if (adc.interleave == DPIF_RXCHAN_INTERLEAVE_MODE && hw.radarCube.datafmt == 1u) {
        return DPU_RANGEPROCHWA_EINVAL_INTERLEAVE;
    }
    // Example 4 rx, 2 tx, 64 bins: chirpBytes 2048; 32 chirps per processing: cube 65536 bytes.
    const uint32_t chirpBytes = static_cast<uint32_t>(adc.numRxAntennas) * sc.numTxAntennas * sc.numRangeBins * 4u;
    const uint32_t cubeBytes = chirpBytes * sc.numDopplerChirpsPerProc;
    const uint32_t D = sc.numDopplerChirpsPerFrame;
    const uint32_t M = sc.numMinorMotionChirpsPerFrame;
    const uint32_t paths = D >= 2u ? 2u : 1u;
    // Every enabled cube must be exactly one processing's chirps, and the
    // frame must fit it: the major output writes D chirps per frame.
    if ((sc.enableMajorMotion && (hw.radarCube.dataSize != cubeBytes || D > sc.numDopplerChirpsPerProc)) ||
        (sc.enableMinorMotion && hw.radarCubeMinMot.dataSize != cubeBytes)) {
        return DPU_RANGEPROCHWA_ERADARCUBE;
    }
    // The low-power minor cube holds one slot of M chirps per frame of a processing.
    if (sc.enableMinorMotion && sc.lowPowerMode != 0u &&
        (sc.frmCntrModNumFramesPerMinorMot >= sc.numFramesPerMinorMotProc ||
         static_cast<uint32_t>(sc.numFramesPerMinorMotProc) * M > sc.numDopplerChirpsPerProc)) {
        return DPU_RANGEPROCHWA_ERADARCUBE;
    }
    // Output steps are 16-bit: two chirps' spectra must be addressable.
    if (paths * chirpBytes > 0x7FFFu) {
        return DPU_RANGEPROCHWA_ERADARCUBE;
    }
    // No more stages can be scaled than the FFT has.
    if (sc.rangeFFTtuning.numLastButterflyStagesToScale > mathUtils_ceilLog2(sc.numRangeBins)) {
        return DPU_RANGEPROCHWA_EBUTTERFLY;
    }
    // Chirp-event counts the paths can split evenly: an odd count above 1
    // would drop its last event, and the minor chirps are a part of the frame.
    if (D == 0u || (D > 1u && (D % 2u) != 0u) || M > D || (sc.enableMinorMotion && (M == 0u || (M > 1u && (M % 2u) != 0u)))) {
        return DPU_RANGEPROCHWA_EINVAL;
    }
    if (adc.numRxAntennas == 0u || adc.numRxAntennas > DPIF_RXCHAN_OFFSET_NUM || sc.numTxAntennas == 0u ||
        (sc.isBpmEnabled && sc.numTxAntennas != 2u) || hw.intrObj == nullptr || sc.window == nullptr) {
        return DPU_RANGEPROCHWA_EINVAL;
    }

    obj->numTxAntennas = sc.numTxAntennas;
    obj->numRxAntennas = adc.numRxAntennas;
    obj->numVirtualAntennas = sc.numVirtualAntennas;
    obj->numChirpsPerChirpEvent = adc.numChirpsPerChirpEvent;
    obj->numAdcSamples = adc.numAdcSamples;
    obj->dataFmt = adc.dataFmt;
    obj->numRangeBins = sc.numRangeBins;
    obj->rangeFftSize = sc.rangeFftSize;
    obj->numChirpsPerFrame = sc.numChirpsPerFrame;
    obj->numDopplerChirpsPerFrame = sc.numDopplerChirpsPerFrame;
    obj->numDopplerChirpsPerProc = sc.numDopplerChirpsPerProc;
    obj->numMinorMotionChirpsPerFrame = sc.numMinorMotionChirpsPerFrame;
    obj->numFramesPerMinorMotProc = sc.numFramesPerMinorMotProc;
    obj->fftOutputDivShift = sc.rangeFFTtuning.fftOutputDivShift;
    obj->numLastButterflyStagesToScale = sc.rangeFFTtuning.numLastButterflyStagesToScale;
    obj->isBpmEnabled = sc.isBpmEnabled;
    obj->enableMajorMotion = sc.enableMajorMotion;
    obj->enableMinorMotion = sc.enableMinorMotion;
    obj->frmCntrModNumFramesPerMinorMot = sc.frmCntrModNumFramesPerMinorMot;
    obj->frmCntrModNumFramesPerMinorMotRun = sc.frmCntrModNumFramesPerMinorMot;
    obj->lowPowerMode = sc.lowPowerMode;
    obj->edmaHandle = hw.edmaHandle;
    obj->hwaCfg = hw.hwaCfg;
    obj->interleave = adc.interleave;
    obj->chirpBytes = chirpBytes;
    obj->window = sc.window;
    obj->windowSize = sc.windowSize;

    // The input copies the receive channels as one block and the FFT reads
    // each channel as contiguous real 16-bit samples: only real samples
    // stored one channel after another without a gap are read correctly.
    const uint32_t rowBytes = 2u * adc.numAdcSamples;
    if (adc.dataFmt != DPIF_DATAFORMAT_REAL16 ||
        (adc.numRxAntennas > 1u && (adc.interleave != DPIF_RXCHAN_NON_INTERLEAVE_MODE || (rowBytes % 16u) != 0u))) {
        return DPU_RANGEPROCHWA_EADCBUF;
    }
    for (uint32_t r = 1; r < adc.numRxAntennas; ++r) {
        // Each channel must start exactly one row after the previous. Example 256 samples: offsets
        // 0, 512, 1024, 1536.
        if (static_cast<uint32_t>(adc.rxChanOffset[r] - adc.rxChanOffset[r - 1u]) != rowBytes) {
            return DPU_RANGEPROCHWA_EADCBUF;
        }
    }
    obj->rxChanOffset = static_cast<uint16_t>(rowBytes);
    switch (hw.radarCube.datafmt) {
    case 2u:
        obj->radarCubeLayout = rangeProc_dataLayout_RANGE_DOPPLER_TxAnt_RxAnt;
        break;
    case 1u:
        obj->radarCubeLayout = rangeProc_dataLayout_TxAnt_DOPPLER_RxAnt_RANGE;
        break;
    case DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE:
        obj->radarCubeLayout = rangeProc_dataLayout_Chirp_TxAnt_RxAnt_RANGE;
        break;
    default:
        return DPU_RANGEPROCHWA_EINTERNAL;
    }
    obj->dataInTrigger[0] = hw.hwaCfg.dmaTrigSrcChan[0];
    obj->dataInTrigger[1] = hw.hwaCfg.dmaTrigSrcChan[1];
    obj->ADCdataBuf = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sc.ADCBufData.data));
    obj->radarCubebuf = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hw.radarCube.data));
    obj->radarCubeMinMotbuf = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hw.radarCubeMinMot.data));
    obj->numMinorPaths = (M >= 2u) ? 2u : 1u;
    for (uint32_t p = 0; p < 2u; ++p) {
        obj->dataOutEvtDecimChan[p] = hw.edmaOutCfg.path[p].evtDecim.channel;
        obj->dataOutMinorChan[p] = static_cast<uint8_t>(hw.edmaOutCfg.path[p].dataOutMinor.channel);
        obj->dataOutMinorShadow[p] = hw.edmaOutCfg.path[p].dataOutMinor.channelShadow;
    }

    HWA_Handle hwa = obj->initParms.hwaHandle;
    // The accelerator is stopped and reset before its window RAM and sets are written; the window
    // goes at hwaWinRamOffset words.
    int32_t status = HWA_enable(hwa, 0u);
    if (status == SystemP_SUCCESS) {
        status = HWA_reset(hwa);
    }
    if (status == SystemP_SUCCESS) {
        status = HWA_configRam(hwa, HWA_RAM_TYPE_WINDOW_RAM, reinterpret_cast<uint8_t *>(sc.window), sc.windowSize,
                               hw.hwaCfg.hwaWinRamOffset * 4u);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    obj->numProcess = 0u;

    // Accelerator DMA request index of each major output channel; the second stays 0 with one
    // path.
    uint8_t dmaChan[2] = {0u, 0u};
    status = HWA_getDMAChanIndex(hwa, static_cast<uint8_t>(hw.edmaOutCfg.path[0].dataOutMajor.channel), &dmaChan[0]);
    if (status == SystemP_SUCCESS && paths == 2u) {
        status = HWA_getDMAChanIndex(hwa, static_cast<uint8_t>(hw.edmaOutCfg.path[1].dataOutMajor.channel), &dmaChan[1]);
    }
    if (status == SystemP_SUCCESS) {
        status = configInput(obj, pConfigIn);
    }
    if (status == SystemP_SUCCESS) {
        status = configAccelerator(obj, pConfigIn, dmaChan);
    }
    if (status == SystemP_SUCCESS) {
        status = configOutput(obj, pConfigIn);
    }
    pConfigIn->hwRes.hwaCfg.numParamSet = obj->hwaCfg.numParamSet;
    return status;
}

// Only triggerProc is accepted and only when no frame is waiting. Reloads the window, re-points
// the low-power minor output, writes the common configuration, registers the done callback and
// enables the accelerator.
int32_t DPU_RangeProcHWA_control(DPU_RangeProcHWA_Handle handle, DPU_RangeProcHWA_Cmd cmd, void *arg,
                                 uint32_t argSize)
{
    (void)arg;
    (void)argSize;
    RangeProcObj *obj = static_cast<RangeProcObj *>(handle);
    if (obj == nullptr) {
        return DPU_RANGEPROCHWA_EINVAL;
    }
    if (obj->inProgress) {
        return DPU_RANGEPROCHWA_EINPROGRESS;
    }
    if (cmd != DPU_RangeProcHWA_Cmd_triggerProc) {
        return DPU_RANGEPROCHWA_ECMD;
    }
    HWA_Handle hwa = obj->initParms.hwaHandle;
    // Everything the unit's sets rely on is written here, so no state left
    // by another unit changes the frame: the window RAM and the common
    // registers.
    int32_t status = HWA_configRam(hwa, HWA_RAM_TYPE_WINDOW_RAM, reinterpret_cast<uint8_t *>(obj->window),
                                   obj->windowSize, obj->hwaCfg.hwaWinRamOffset * 4u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // The low-power minor cube: this frame's slot.
    if (obj->enableMinorMotion && obj->lowPowerMode != 0u) {
        for (uint32_t q = 0; q < obj->numMinorPaths; ++q) {
            const uint32_t dst = minorDestination(obj, q);
            (void)DPEDMA_setDestinationAddress(obj->edmaHandle, obj->dataOutMinorChan[q], dst);
            (void)DPEDMA_setDestinationAddress(obj->edmaHandle, obj->dataOutMinorShadow[q], dst);
        }
    }
    HWA_CommonConfig cc;
    memset(&cc, 0, sizeof cc);
    cc.configMask = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_PARAMSTARTIDX |
                    HWA_COMMONCONFIG_MASK_PARAMSTOPIDX | HWA_COMMONCONFIG_MASK_FFT1DENABLE |
                    HWA_COMMONCONFIG_MASK_INTERFERENCETHRESHOLD | HWA_COMMONCONFIG_MASK_TWIDDITHERENABLE |
                    HWA_COMMONCONFIG_MASK_LFSRSEED;
    // One loop runs every set once, one chirp per path, so two paths need D / 2 loops. Example D
    // 16: 8.
    cc.numLoops = (obj->numDopplerChirpsPerFrame >= 2u) ? static_cast<uint16_t>(obj->numDopplerChirpsPerFrame / 2u)
                                                        : obj->numDopplerChirpsPerFrame;
    cc.paramStartIdx = obj->hwaCfg.paramSetStartIdx;
    // Example start 10, 4 sets: stop 13.
    cc.paramStopIdx = static_cast<uint8_t>(obj->hwaCfg.paramSetStartIdx + obj->hwaCfg.numParamSet - 1u);
    cc.fftConfig.fft1DEnable = (obj->hwaCfg.dataInputMode == DPU_RangeProcHWA_InputMode_MAPPED) ? 0u : 1u;
    cc.fftConfig.interferenceThreshold = 0xFFFFFFu;
    cc.fftConfig.twidDitherEnable = 1u;
    cc.fftConfig.lfsrSeed = 0x1234567u;
    status = HWA_configCommon(hwa, &cc);
    if (status == SystemP_SUCCESS) {
        status = HWA_enableDoneInterrupt(hwa, hwaDoneIsrCallback, &obj->hwaDoneSemaHandle);
    }
    if (status == SystemP_SUCCESS) {
        status = HWA_enable(hwa, 1u);
    }
    return status;
}

// Blocks without timeout until the accelerator and the EDMA have both posted, then disables the
// done interrupt and the accelerator; endOfChirp becomes true only on success.
int32_t DPU_RangeProcHWA_process(DPU_RangeProcHWA_Handle handle, DPU_RangeProcHWA_OutParams *outParams)
{
    RangeProcObj *obj = static_cast<RangeProcObj *>(handle);
    if (obj == nullptr || outParams == nullptr) {
        return DPU_RANGEPROCHWA_EINVAL;
    }
    obj->inProgress = true;
    outParams->endOfChirp = false;
    (void)SemaphoreP_pend(&obj->hwaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
    (void)SemaphoreP_pend(&obj->edmaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
    HWA_Handle hwa = obj->initParms.hwaHandle;
    (void)HWA_disableDoneInterrupt(hwa);
    const int32_t status = HWA_enable(hwa, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    obj->numProcess++;
    outParams->stats.processingTime = 0u;
    outParams->stats.waitTime = 0u;
    outParams->endOfChirp = true;
    obj->inProgress = false;
    return SystemP_SUCCESS;
}

// Destroys both semaphores; accelerator and EDMA settings stay as programmed.
int32_t DPU_RangeProcHWA_deinit(DPU_RangeProcHWA_Handle handle)
{
    RangeProcObj *obj = static_cast<RangeProcObj *>(handle);
    if (obj == nullptr) {
        return DPU_RANGEPROCHWA_EINVAL;
    }
    SemaphoreP_destruct(&obj->edmaDoneSemaHandle);
    SemaphoreP_destruct(&obj->hwaDoneSemaHandle);
    return SystemP_SUCCESS;
}

// The count comes from the last successful or partial configuration; BPM doubles it per path.
int32_t DPU_RangeProcHWA_GetNumUsedHwaParamSets(DPU_RangeProcHWA_Handle handle, uint8_t *numUsedHwaParamSets)
{
    RangeProcObj *obj = static_cast<RangeProcObj *>(handle);
    if (obj == nullptr || numUsedHwaParamSets == nullptr) {
        return DPU_RANGEPROCHWA_EINVAL;
    }
    *numUsedHwaParamSets = obj->hwaCfg.numParamSet;
    return SystemP_SUCCESS;
}

}  // extern "C"
