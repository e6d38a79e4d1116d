// Two-dimensional angle unit: instance, configuration, the input EDMA channel
// and the per-frame loop over range gates and detections (see aoa2dproc.h).
#include <cmath>
#include <cstring>

#include <datapath/dpu/aoa2dproc/arrivalangleplane_internal.h>
#include <datapath/dpu/cfarproc/thresholddetect_internal.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

namespace {

// Config tests each bank's contents against this fixed size. The bank addresses, however, are
// spaced by the bankSize that init reads from the accelerator.
constexpr uint32_t kBankBytes = 16384u;

// There is one state record for the unit. hwaMemBankAddr[0] receives the input channel's range
// bin, bank 1 holds the Doppler spectra that runFrame reads, and bank 2 holds the antenna array
// that aoa2dProc_CopyMapAntSymbols fills. compVector is uploaded into the accelerator's internal
// RAM. fov is a private copy of the caller's field of view.
struct DPU_Aoa2dProc_Obj {
    HWA_Handle hwaHandle;
    EDMA_Handle edmaHandle;
    uint32_t edmaInstanceId;
    DPEDMA_ChanCfg edmaIn;
    SemaphoreP_Object hwaDoneSemaHandle;
    SemaphoreP_Object edmaDoneSemaHandle;
    bool inProgress;
    uint8_t dmaTrigSrcChan;
    uint32_t hwaMemBankAddr[4];
    uint8_t dopFftSumDiv;
    uint16_t aoa2dRangeLoopType;
    DPU_Aoa2dProc_HwaParamCfg dopplerHwaComp;
    DPU_Aoa2dProc_HwaParamCfg angleHwaComp;
    DPIF_RadarCube radarCube;
    DPU_Aoa2dProc_HWA_Option_Cfg aoa2dRngGateCfg;
    DPU_Aoa2dProc_Config config;
    DPU_Aoa2dProc_hwaAngleProcOutAddr hwaAngleProcOut;
    DPU_Aoa2dProc_detectionCfg detectionCfg;
    cmplx32ReIm_t compVector[DPU_AOA2DPROC_MAX_ARRAY_POSITIONS];
    DPU_Aoa2dProc_AoaFovCfg fov;
};

// init always returns the address of this single object and zeroes it first, so a second init
// resets the state behind any earlier handle.
alignas(64) DPU_Aoa2dProc_Obj gAoa2dProcHeapMem;

// Runs as the accelerator's done interrupt. It wakes whichever task is pending on the semaphore
// passed in arg.
void aoa2dProc_hwaDoneIsrCallback(void *arg)
{
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// Runs as the input channel's completion callback and posts edmaDoneSemaHandle, which runFrame
// waits on before each gate.
void aoa2dProc_edmaDoneIsrCallback(Edma_IntrHandle, void *arg)
{
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// The RAMs the chains read: both windows and the compensation vector. Loaded
// at config and at every frame (another unit may have used them).
int32_t loadRams(DPU_Aoa2dProc_Obj *obj)
{
    const DPU_Aoa2dProc_HwaCfg &hc = obj->config.hwRes.hwaCfg;
    const DPU_Aoa2dProc_StaticConfig &s = obj->config.staticCfg;
    // winRamOffset is counted in words, so it is multiplied by 4 to give a byte offset. The three
    // loads stop at the first one that fails.
    int32_t status = HWA_configRam(obj->hwaHandle, HWA_RAM_TYPE_WINDOW_RAM,
                                   reinterpret_cast<uint8_t *>(hc.dopplerWindow.window), hc.dopplerWindow.windowSize,
                                   hc.dopplerWindow.winRamOffset * 4u);
    if (status == SystemP_SUCCESS) {
        status = HWA_configRam(obj->hwaHandle, HWA_RAM_TYPE_WINDOW_RAM,
                               reinterpret_cast<uint8_t *>(hc.angleWindow.window), hc.angleWindow.windowSize,
                               hc.angleWindow.winRamOffset * 4u);
    }
    if (status == SystemP_SUCCESS) {
        // Each compensation entry is 8 bytes (cmplx32ReIm_t). With a 4 x 4 array that is 128
        // bytes, which is all 16 entries of compVector.
        status = HWA_configRam(obj->hwaHandle, HWA_RAM_TYPE_INTERNAL_RAM,
                               reinterpret_cast<uint8_t *>(obj->compVector),
                               static_cast<uint32_t>(s.numAntRow) * s.numAntCol * 8u, 0);
    }
    return status;
}

// Programs a single loop over the parameter sets startIdx to startIdx + numParams - 1 (start 10
// with 5 sets gives 10..14) and then enables the accelerator. The CFAR threshold scale is always
// filled in, but the mask applies it only to the angle chain.
int32_t startChain(DPU_Aoa2dProc_Obj *obj, const DPU_Aoa2dProc_HwaParamCfg &chain, bool angle)
{
    HWA_CommonConfig cc;
    std::memset(&cc, 0, sizeof cc);
    cc.configMask = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_PARAMSTARTIDX |
                    HWA_COMMONCONFIG_MASK_PARAMSTOPIDX | HWA_COMMONCONFIG_MASK_FFT1DENABLE |
                    HWA_COMMONCONFIG_MASK_INTERFERENCETHRESHOLD |
                    (angle ? HWA_COMMONCONFIG_MASK_CFARTHRESHOLDSCALE : 0u);
    cc.numLoops = 1;
    cc.paramStartIdx = chain.startIdx;
    cc.paramStopIdx = static_cast<uint16_t>(chain.startIdx + chain.numParams - 1u);
    cc.fftConfig.interferenceThreshold = 0xFFFFFFu;
    cc.cfarConfig.cfarThresholdScale = 16u;
    int32_t status = HWA_configCommon(obj->hwaHandle, &cc);
    return status == SystemP_SUCCESS ? HWA_enable(obj->hwaHandle, 1) : status;
}

int32_t startInput(DPU_Aoa2dProc_Obj *obj, uint16_t rangeIdx)
{
    // Range bins lie fastest in the cube, at 4 bytes per sample, so range bin 5 begins 20 bytes
    // after the cube's start. The channel's srcBIdx then steps from one chirp/antenna row to the
    // next.
    const uint32_t src = static_cast<uint32_t>(SOC_virtToPhy(obj->radarCube.data)) + rangeIdx * 4u;
    int32_t status = DPEDMA_setSourceAddress(obj->edmaHandle, obj->edmaIn.channel, src);
    return status == SystemP_SUCCESS ? DPEDMA_startTransfer(obj->edmaHandle, obj->edmaIn.channel) : status;
}

// Works as a pipeline. The range bin of gate 0 is fetched first. For each gate the code waits for
// the input, runs the Doppler chain, and starts fetching the next gate's bin into bank 0 while
// that gate's detections go through the angle chain. det walks the list in order across the gates,
// so the list must be grouped in the same order as gates->array, with numDopplerBins entries per
// gate.
int32_t runFrame(DPU_Aoa2dProc_Obj *obj, const DPIF_CFARRngDopDetListElement *list, uint32_t numDetPoints,
                 DPIF_DetectedRangeGates *gates, DPU_Aoa2dProc_OutParams *out)
{
    const DPU_Aoa2dProc_StaticConfig &s = obj->config.staticCfg;
    aoa2dProc_findRangeGates(list, numDetPoints, gates);
    int32_t status = loadRams(obj);
    if (status == SystemP_SUCCESS) {
        status = HWA_enableDoneInterrupt(obj->hwaHandle, aoa2dProc_hwaDoneIsrCallback, &obj->hwaDoneSemaHandle);
    }
    if (status == SystemP_SUCCESS) {
        status = startInput(obj, gates->array[0].rangeIdx);
    }
    aoa2dProc_PointCtx ctx{&obj->config.staticCfg, obj->detectionCfg, obj->hwaAngleProcOut};
    const auto *spectra = reinterpret_cast<const volatile cmplx32ImRe_t *>(obj->hwaMemBankAddr[1]);
    auto *array = reinterpret_cast<volatile cmplx32ImRe_t *>(obj->hwaMemBankAddr[2]);
    uint32_t det = 0;
    uint32_t points = 0;
    for (uint32_t g = 0; g < gates->numRangeGates && status == SystemP_SUCCESS; ++g) {
        (void)SemaphoreP_pend(&obj->edmaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
        status = startChain(obj, obj->dopplerHwaComp, false);
        if (status != SystemP_SUCCESS) {
            break;
        }
        (void)SemaphoreP_pend(&obj->hwaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
        // The accelerator is disabled between chains. startChain enables it again once the next
        // chain's common registers are programmed.
        status = HWA_enable(obj->hwaHandle, 0);
        // The next fetch can overlap the angle work because the Doppler spectra that work reads
        // sit in bank 1, while the input channel writes bank 0.
        if (status == SystemP_SUCCESS && g + 1u < gates->numRangeGates) {
            status = startInput(obj, gates->array[g + 1u].rangeIdx);
        }
        for (uint32_t k = 0; k < gates->array[g].numDopplerBins && status == SystemP_SUCCESS; ++k, ++det) {
            // Each detection takes the spectra at its own signed Doppler bin and places them into
            // the array in bank 2, which is the angle chain's input.
            aoa2dProc_CopyMapAntSymbols(&s, &obj->aoa2dRngGateCfg, spectra, list[det].dopplerIdx, array);
            status = startChain(obj, obj->angleHwaComp, true);
            if (status != SystemP_SUCCESS) {
                break;
            }
            (void)SemaphoreP_pend(&obj->hwaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
            status = HWA_enable(obj->hwaHandle, 0);
            uint16_t numPeaks = 0;
            (void)HWA_readCFARPeakCountReg(obj->hwaHandle, reinterpret_cast<uint8_t *>(&numPeaks), 2u);
            // The peak list holds at most N entries (one per azimuth bin).
            numPeaks = numPeaks > s.azimuthFftSize ? s.azimuthFftSize : numPeaks;
            for (uint32_t p = 0; p < numPeaks && status == SystemP_SUCCESS; ++p) {
                // Each azimuth peak can add a point. The helper returns the new running count,
                // which carries over from one detection and gate to the next.
                points = aoa2dProc_Calculate_XYZ(&ctx, &list[det], p, points, out);
            }
        }
    }
    // On failure the count stays at the 0 that process wrote beforehand.
    if (status == SystemP_SUCCESS) {
        out->numDetectedPoints = points;
    }
    (void)HWA_disableDoneInterrupt(obj->hwaHandle);
    return status;
}

}  // namespace

extern "C" {

// errCode is written before anything else is checked, so it must not be NULL. The four bank
// addresses are baseAddress + i x bankSize. Both semaphores are binary and start empty.
DPU_Aoa2dProc_Handle DPU_Aoa2dProc_init(DPU_Aoa2dProc_InitParams *initCfg, int32_t *errCode)
{
    *errCode = 0;
    if (initCfg == nullptr || initCfg->hwaHandle == nullptr) {
        *errCode = DPU_AOA2DPROC_EINVAL;
        return nullptr;
    }
    DPU_Aoa2dProc_Obj *obj = &gAoa2dProcHeapMem;
    std::memset(obj, 0, sizeof *obj);
    obj->hwaHandle = initCfg->hwaHandle;
    HWA_MemInfo info;
    int32_t status = HWA_getHWAMemInfo(obj->hwaHandle, &info);
    if (status != SystemP_SUCCESS) {
        *errCode = status;
        return nullptr;
    }
    if (info.numBanks < 4u) {
        *errCode = DPU_AOA2DPROC_EHWARES;
        return nullptr;
    }
    for (uint32_t i = 0; i < 4u; ++i) {
        obj->hwaMemBankAddr[i] = info.baseAddress + i * info.bankSize;
    }
    if (SemaphoreP_constructBinary(&obj->edmaDoneSemaHandle, 0u) != SystemP_SUCCESS ||
        SemaphoreP_constructBinary(&obj->hwaDoneSemaHandle, 0u) != SystemP_SUCCESS) {
        *errCode = DPU_AOA2DPROC_ESEMA;
        return nullptr;
    }
    return obj;
}

int32_t DPU_Aoa2dProc_config(DPU_Aoa2dProc_Handle handle, DPU_Aoa2dProc_Config *cfg)
{
    DPU_Aoa2dProc_Obj *obj = static_cast<DPU_Aoa2dProc_Obj *>(handle);
    if (obj == nullptr || cfg == nullptr || cfg->hwRes.edmaCfg.edmaHandle == nullptr ||
        cfg->hwRes.hwaCfg.angleWindow.window == nullptr || cfg->hwRes.hwaCfg.dopplerWindow.window == nullptr ||
        cfg->hwRes.radarCube.data == nullptr || cfg->hwRes.edmaCfg.intrObj == nullptr ||
        cfg->staticCfg.fovAoaCfg == nullptr) {
        return DPU_AOA2DPROC_EINVAL;
    }
    if (cfg->hwRes.radarCube.datafmt != DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE) {
        return DPU_AOA2DPROC_ECUBEFORMAT;
    }
    const DPU_Aoa2dProc_StaticConfig &s = cfg->staticCfg;
    // What the input channel moves (every receive antenna's chirps of one
    // range bin) and the Doppler spectra must each fit one bank.
    const uint32_t inBytes = static_cast<uint32_t>(s.numRxAntennas) * s.numBpmDopplerChirps * 4u;
    // Three amounts must each fit in a bank: a whole chirp/transmitter/receiver row set, the input
    // of one range bin, and the complex 32-bit Doppler output (4 antennas x 128 bins x 8 bytes =
    // 4096 bytes).
    if (static_cast<uint32_t>(s.numTxAntennas) * s.numRxAntennas * s.numDopplerChirps * 4u > kBankBytes ||
        inBytes > kBankBytes || static_cast<uint32_t>(s.numRxAntennas) * s.bpmDopplerFftSize * 8u > kBankBytes) {
        return DPU_AOA2DPROC_EEXCEEDHWAMEM;
    }
    // Zero is rejected explicitly. For 64, 64 & 63 is 0, so it passes; for 48, 48 & 47 is 32, so
    // it fails.
    auto pow2 = [](uint32_t n) { return n != 0u && (n & (n - 1u)) == 0u; };
    // The cube has to hold one input block per range bin, for example 1024 bytes x 256 bins =
    // 262144 bytes. The elevation size has to be a power of two only when angleDimension is 2.
    if (s.numRxAntennas == 0u || !pow2(s.bpmDopplerFftSize) || s.bpmDopplerFftSize != (1u << s.log2BpmDopplerFftSize) ||
        s.numBpmDopplerChirps == 0u || s.numBpmDopplerChirps > s.bpmDopplerFftSize || !pow2(s.azimuthFftSize) ||
        s.angleDimension < 1u || s.angleDimension > 2u || s.elevationFftSize == 0u ||
        (s.angleDimension == 2u && !pow2(s.elevationFftSize)) ||
        cfg->hwRes.radarCube.dataSize < inBytes * s.numRangeBins ||
        !aoa2dProc_checkMapping(&s, &cfg->hwRes.hwaCfg.aoa2dRngGateCfg)) {
        return DPU_AOA2DPROC_EINVAL;
    }
    // A spacing left at 0 reads as half a wavelength (view and points alike);
    // a negative one, or one that is not a number, is refused.
    auto badSpacing = [](float v) { return !std::isfinite(v) || v < 0.0f; };
    if (badSpacing(s.lambdaOverDistX) || (s.angleDimension == 2u && badSpacing(s.lambdaOverDistZ))) {
        return DPU_AOA2DPROC_EINVAL;
    }
    // For example, two transmitters with numDopplerBins 32 need bpmDopplerFftSize 64. A
    // transmitter count of 0 or 1 passes this check.
    if (s.numTxAntennas > 2u ||
        (s.numTxAntennas == 2u && ((s.txMultiplexing != DPU_AOA2DPROC_TXMUX_DOPPLER &&
                                    s.txMultiplexing != DPU_AOA2DPROC_TXMUX_TIME &&
                                    s.txMultiplexing != DPU_AOA2DPROC_TXMUX_BPM) ||
                                   s.bpmDopplerFftSize != 2u * s.numDopplerBins))) {
        return DPU_AOA2DPROC_ETXMUX;
    }
    // These fields are stored before the accelerator is set up and are kept even if a later step
    // fails.
    obj->radarCube = cfg->hwRes.radarCube;
    obj->edmaHandle = cfg->hwRes.edmaCfg.edmaHandle;
    obj->edmaIn = cfg->hwRes.edmaCfg.edmaIn;
    const DPU_Aoa2dProc_AoaFovCfg &fov = *s.fovAoaCfg;
    // The azimuth edges use the horizontal spacing ratio and the elevation edges use the vertical
    // one.
    obj->detectionCfg.skipLeftAzim =
        CFAR_DET_HWA_ConvertFovToIdx(fov.minAzimuthDeg, s.azimuthFftSize, s.lambdaOverDistX, true);
    obj->detectionCfg.skipRightAzim =
        CFAR_DET_HWA_ConvertFovToIdx(fov.maxAzimuthDeg, s.azimuthFftSize, s.lambdaOverDistX, false);
    // Elevation bins run downwards (a higher bin is a lower point, see the z
    // of a point): the view's upper edge bounds the low bins.
    obj->detectionCfg.skipLeftElev =
        CFAR_DET_HWA_ConvertFovToIdx(-fov.maxElevationDeg, s.elevationFftSize, s.lambdaOverDistZ, true);
    obj->detectionCfg.skipRightElev =
        CFAR_DET_HWA_ConvertFovToIdx(-fov.minElevationDeg, s.elevationFftSize, s.lambdaOverDistZ, false);
    obj->aoa2dRngGateCfg = cfg->hwRes.hwaCfg.aoa2dRngGateCfg;
    // The coefficients must be mapped into compVector before loadRams uploads it, both here and at
    // every frame.
    aoa2dProc_mapRxChanCompensationCoefs(&obj->aoa2dRngGateCfg, s.compRxChanCfg.rxChPhaseComp, obj->compVector);
    obj->config = *cfg;
    obj->fov = fov;
    // The stored config points at the unit's own copy of the field of view, not at the caller's
    // record.
    obj->config.staticCfg.fovAoaCfg = &obj->fov;
    // The accelerator is disabled before its RAMs and parameter sets are written.
    int32_t status = HWA_enable(obj->hwaHandle, 0);
    if (status == SystemP_SUCCESS) {
        status = loadRams(obj);
    }
    if (status == SystemP_SUCCESS) {
        // Fills in the parameter ranges of both chains and the output addresses that the point
        // calculation reads.
        status = aoa2dProc_configHwa(obj->hwaHandle, cfg->hwRes.hwaCfg.paramSetStartIdx, &s,
                                     &cfg->hwRes.hwaCfg.dopplerWindow, &cfg->hwRes.hwaCfg.angleWindow,
                                     obj->hwaMemBankAddr, &obj->dopplerHwaComp, &obj->angleHwaComp,
                                     &obj->hwaAngleProcOut);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    DPEDMA_syncABCfg in;
    std::memset(&in, 0, sizeof in);
    in.srcAddress = static_cast<uint32_t>(SOC_virtToPhy(obj->radarCube.data));
    in.destAddress = obj->hwaMemBankAddr[0];
    // One A-element is one complex 16-bit sample. The B-dimension covers every receive antenna's
    // chirps, taken one cube row apart (numRangeBins x 4 bytes, 1024 with 256 bins) and written
    // contiguously into bank 0.
    in.aCount = 4;
    in.bCount = static_cast<uint16_t>(s.numRxAntennas * s.numBpmDopplerChirps);
    in.cCount = 1;
    in.srcBIdx = static_cast<int16_t>(s.numRangeBins * 4u);
    in.dstBIdx = 4;
    // The channel's own number goes in as the chaining and completion code, with both kinds of
    // chaining off. It is started by the caller (startTransfer), and only its final completion
    // raises the callback.
    DPEDMA_ChainingCfg self = {static_cast<uint8_t>(obj->edmaIn.channel), false, false};
    return DPEDMA_configSyncAB(obj->edmaHandle, &obj->edmaIn, &self, &in, false, false, true,
                               aoa2dProc_edmaDoneIsrCallback, &obj->edmaDoneSemaHandle,
                               cfg->hwRes.edmaCfg.intrObj);
}

int32_t DPU_Aoa2dProc_process(DPU_Aoa2dProc_Handle handle, DPIF_RadarCube *radarCubeSrc,
                              DPIF_CFARRngDopDetListElement *detRngDopList, uint32_t numDetPoints,
                              DPIF_DetectedRangeGates *gates, DPIF_DetMatrix *detMatrix,
                              DPU_Aoa2dProc_OutParams *outParams)
{
    (void)radarCubeSrc;
    (void)detMatrix;
    DPU_Aoa2dProc_Obj *obj = static_cast<DPU_Aoa2dProc_Obj *>(handle);
    // Nothing is touched before the handle and the records are known good.
    if (obj == nullptr || outParams == nullptr) {
        return DPU_AOA2DPROC_EINVAL;
    }
    // Even with no detections, gates must not be non-NULL with maxNumRangeGates below 2.
    if ((numDetPoints > 0u && (detRngDopList == nullptr || gates == nullptr || gates->array == nullptr ||
                               gates->maxNumRangeGates < 2u || outParams->detObjOut == nullptr)) ||
        (gates != nullptr && gates->maxNumRangeGates < 2u)) {
        return DPU_AOA2DPROC_EINVAL;
    }
    obj->inProgress = true;
    outParams->numDetectedPoints = 0;
    int32_t status = SystemP_SUCCESS;
    // With no detections no hardware is touched; only the count and the statistics are updated.
    if (numDetPoints > 0u) {
        status = runFrame(obj, detRngDopList, numDetPoints, gates, outParams);
    }
    // Counts every call that passes validation, including calls that fail later.
    outParams->stats.numProcess++;
    obj->inProgress = false;
    return status;
}

int32_t DPU_Aoa2dProc_GetNumUsedHwaParamSets(DPU_Aoa2dProc_Handle handle, uint8_t *numUsedHwaParamSets)
{
    const DPU_Aoa2dProc_Obj *obj = static_cast<const DPU_Aoa2dProc_Obj *>(handle);
    if (obj == nullptr || numUsedHwaParamSets == nullptr) {
        return DPU_AOA2DPROC_EINVAL;
    }
    *numUsedHwaParamSets = static_cast<uint8_t>(obj->dopplerHwaComp.numParams + obj->angleHwaComp.numParams);
    return SystemP_SUCCESS;
}

int32_t DPU_Aoa2dProc_deinit(DPU_Aoa2dProc_Handle handle)
{
    // Only the handle is checked. The semaphores and the state object are not released.
    return handle == nullptr ? DPU_AOA2DPROC_EINVAL : SystemP_SUCCESS;
}

}  // extern "C"
