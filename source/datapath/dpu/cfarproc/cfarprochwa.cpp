// CFAR detection unit: instance, configuration, EDMA channels, the frame and
// the control commands (see cfarprochwa.h).
#include <cstring>

#include <datapath/dpu/cfarproc/thresholddetect_internal.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

namespace {

// Single unit state, zeroed by init. Config fills res, cfarCfg, staticCfg and detectionCfg.
// Process reads them on every frame. Control replaces cfarCfg or detectionCfg in place.
struct CFARHwaObj {
    // Holds the accelerator's peak count for the frame, clamped to the list size, until the list
    // routine's own count of entries replaces it.
    uint16_t numHwaCfarObjs;
    HWA_Handle hwaHandle;
    DPU_CFARProcHWA_HW_Resources res;
    SemaphoreP_Object hwaDone_semaHandle;
    SemaphoreP_Object edmaDoneSemaHandle;
    DPU_CFARProc_CfarCfg cfarCfg;
    DPU_CFARProc_detectionCfg detectionCfg;
    DPU_CFARProcHWA_StaticConfig staticCfg;
    // Counts frames that reached the list stage; process copies it to outParams->stats.numProcess.
    uint32_t numProcess;
    DPU_CFARProcHWA_HwaParamSaveLoc hwaParamsSaveLoc;
};

// Static storage behind the handle. Every init call returns this same object and zeroes it again.
alignas(64) CFARHwaObj gCfarProcHeapMem;

// Parameter sets address accelerator local memory by 16-bit offsets, so only the low half of the
// address is kept: an address of 0x82001000 gives 0x1000.
uint16_t hwaOffset(const void *p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p) & 0xFFFFu); }

// Takes the pointer's value as a 32-bit address with no SOC_virtToPhy translation. The detection
// matrix and the range-profile buffer do go through that translation.
uint32_t busAddr(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Accelerator done interrupt, enabled by process with hwaDone_semaHandle as its argument. Posting
// the semaphore wakes process, which is pending on it.
void CFARCAHWADoneIsrCallback(void *arg)
{
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// Completion interrupt of the range-profile EDMA channel, registered in CFAR_DET_HWA_config_EDMA
// with edmaDoneSemaHandle as its argument.
void CFAR_DET_HWA_edmaDoneIsrCallback(Edma_IntrHandle intrHandle, void *arg)
{
    (void)intrHandle;
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// Both parameter sets from the resources, static configuration and CFAR
// parameters (config and control command 0).
int32_t programParamSets(HWA_Handle hwa, const DPU_CFARProcHWA_HW_Resources &res,
                         const DPU_CFARProcHWA_StaticConfig &sc, const DPU_CFARProc_CfarCfg &cfar)
{
    // Shared by config and control command 0, so both program the same parameter-set range,
    // trigger channel and local-memory offsets. The output EDMA channel number goes to the
    // accelerator as the channel it triggers.
    return CFAR_DET_HWA_config_HWA(hwa, res.hwaCfg.paramSetStartIdx, static_cast<uint8_t>(res.edmaHwaOut.channel),
                                   sc.numRangeBins, static_cast<uint16_t>(CFAR_DET_HWA_numColumns(&sc)), &cfar,
                                   res.hwaMemOutDetListSize, res.hwaCfg.dmaTrigSrcChan, hwaOffset(res.hwaMemInp),
                                   hwaOffset(res.hwaMemOutDetList), hwaOffset(res.hwaMemOutRangeProfile),
                                   sc.isDetMatrixLogScale);
}

int32_t CFAR_DET_HWA_config_EDMA(CFARHwaObj *obj, DPU_CFARProcHWA_HW_Resources &res,
                                 const DPU_CFARProcHWA_StaticConfig &sc)
{
    // The matrix size is range bins times columns times element bytes. For example, 128 range bins
    // by 64 columns of 4-byte cells make 32768 bytes, which is exactly the limit and passes; 129
    // range bins would be refused.
    const uint32_t bytes = static_cast<uint32_t>(sc.numRangeBins) * CFAR_DET_HWA_numColumns(&sc) *
                           CFAR_DET_HWA_elementBytes(&sc);
    if (bytes > DPU_CFARPROCHWA_MAX_MATRIX_BYTES) {
        return DPU_CFARPROCHWA_EEXCEEDHWAMEM;
    }
    DPEDMA_syncACfg in;
    std::memset(&in, 0, sizeof in);
    in.srcAddress = static_cast<uint32_t>(SOC_virtToPhy(res.detMatrix.data));
    in.destAddress = busAddr(res.hwaMemInp);
    // aCount is 16 bits wide, and the check above bounds bytes to 32768, so the whole matrix fits
    // one A-count transfer.
    in.aCount = static_cast<uint16_t>(bytes);
    in.bCount = 1;
    in.cCount = 1;
    // The input channel's chaining record names the signature channel, which is configured next
    // against the accelerator's dmaTrigSrcChan.
    DPEDMA_ChainingCfg toSignature = {static_cast<uint8_t>(res.edmaHwaInSignature.channel), false, true};
    // The source set here comes from res.detMatrix. Process overwrites it with each frame's matrix
    // before triggering.
    int32_t status = DPEDMA_configSyncA_singleFrame(res.edmaHandle, &res.edmaHwaIn, &toSignature, &in, false, false,
                                                    false, nullptr, nullptr, nullptr);
    if (status == SystemP_SUCCESS) {
        status = DPEDMAHWA_configOneHotSignature(res.edmaHandle, &res.edmaHwaInSignature, obj->hwaHandle,
                                                 res.hwaCfg.dmaTrigSrcChan, false);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    DPEDMA_syncABCfg out;
    std::memset(&out, 0, sizeof out);
    // Range-profile records are 8 bytes each. The copy takes the 4 bytes at offset 4 of every
    // record, stepping the source by 8 and the destination by 4. For bin 3, the word at source
    // offset 28 lands at destination offset 12, so numRangeBins packed words result.
    out.srcAddress = busAddr(res.hwaMemOutRangeProfile) + 4u;  // the peak word of each record
    out.destAddress = 0;                                         // set per frame
    out.aCount = 4;
    out.bCount = sc.numRangeBins;
    out.cCount = 1;
    out.srcBIdx = 8;
    out.dstBIdx = 4;
    // The output channel chains to itself, and its completion posts edmaDoneSemaHandle through the
    // callback and res.intrObj.
    DPEDMA_ChainingCfg self = {static_cast<uint8_t>(res.edmaHwaOut.channel), false, false};
    return DPEDMA_configSyncAB(res.edmaHandle, &res.edmaHwaOut, &self, &out, true, false, true,
                               CFAR_DET_HWA_edmaDoneIsrCallback, &obj->edmaDoneSemaHandle, res.intrObj);
}

// Tests whether the half-open ranges [a, a+aBytes) and [b, b+bBytes) intersect. With a=0x1000 and
// 0x100 bytes, b=0x10FF overlaps but b=0x1100 does not.
bool overlaps(uintptr_t a, uint32_t aBytes, uintptr_t b, uint32_t bBytes)
{
    return a < b + bBytes && b < a + aBytes;
}

}  // namespace

extern "C" {

// Set by init to the static object before the semaphores are constructed.
DPU_CFARProcHWA_Handle gCfarHwaObj = nullptr;

// errCode is written before anything is checked, so it must not be null. Both semaphores are
// binary and start at 0, so the first pend in process blocks until its interrupt posts.
DPU_CFARProcHWA_Handle DPU_CFARProcHWA_init(DPU_CFARProcHWA_InitParams *initCfg, int32_t *errCode)
{
    *errCode = 0;
    if (initCfg == nullptr || initCfg->hwaHandle == nullptr) {
        *errCode = DPU_CFARPROCHWA_EINVAL;
        return nullptr;
    }
    CFARHwaObj *obj = &gCfarProcHeapMem;
    gCfarHwaObj = obj;
    std::memset(obj, 0, sizeof *obj);
    obj->hwaHandle = initCfg->hwaHandle;
    if (SemaphoreP_constructBinary(&obj->edmaDoneSemaHandle, 0u) != SystemP_SUCCESS) {
        *errCode = DPU_CFARPROCHWA_ESEMA_EDMA;
    } else if (SemaphoreP_constructBinary(&obj->hwaDone_semaHandle, 0u) != SystemP_SUCCESS) {
        *errCode = DPU_CFARPROCHWA_ESEMA_HWA;
    }
    // All error codes are negative, so any semaphore failure yields a null handle.
    return *errCode < 0 ? nullptr : obj;
}

int32_t DPU_CFARProcHWA_config(DPU_CFARProcHWA_Handle handle, DPU_CFARProcHWA_Config *cfg)
{
    CFARHwaObj *obj = static_cast<CFARHwaObj *>(handle);
    if (obj == nullptr || cfg == nullptr || cfg->dynCfg.cfarCfg == nullptr || cfg->dynCfg.fovRange == nullptr ||
        cfg->dynCfg.fovAoaCfg == nullptr) {
        return DPU_CFARPROCHWA_EINVAL;
    }
    DPU_CFARProcHWA_HW_Resources &res = cfg->res;
    const DPU_CFARProcHWA_StaticConfig &sc = cfg->staticCfg;
    const DPU_CFARProc_CfarCfg &cfar = *cfg->dynCfg.cfarCfg;
    // Accelerator list records are read as 4-byte-aligned data, so a misaligned list is refused
    // before anything is programmed.
    if ((reinterpret_cast<uintptr_t>(res.hwaMemOutDetList) & 3u) != 0u) {
        return DPU_CFARPROCHWA_EADDRALIGN;
    }
    // The range dimension must exceed both windows and guards together. With winLen 8 and guardLen
    // 2, that needs at least 21 range bins. winLen 2 and heat map types above 1 are refused.
    if (sc.numRangeBins <= 2u * (static_cast<uint32_t>(cfar.winLen) + cfar.guardLen) || cfar.winLen == 2u ||
        sc.detectionHeatmapType > 1u) {
        return DPU_CFARPROCHWA_EINVAL;
    }
    // Records the frame dereferences, and the checks that guard the lists.
    if (res.edmaHandle == nullptr || res.detMatrix.data == nullptr || res.hwaMemInp == nullptr ||
        res.hwaMemOutDetList == nullptr || res.hwaMemOutRangeProfile == nullptr || res.intrObj == nullptr ||
        res.hwaMemOutDetListSize == 0u || CFAR_DET_HWA_checkListConfig(&cfar, &sc) != 0) {
        return DPU_CFARPROCHWA_EINVAL;
    }
    if (sc.detectionHeatmapType == 1u) {
        // The range-Doppler list writes a noise word per cell at hwaMemInp
        // while it reads the accelerator's list: the two must not overlap.
        const uint32_t noiseBytes = static_cast<uint32_t>(sc.numRangeBins) * sc.numDopplerBins * 4u;
        if (res.rangeDopplerDetPointBitMap == nullptr ||
            overlaps(reinterpret_cast<uintptr_t>(res.hwaMemInp), noiseBytes,
                     reinterpret_cast<uintptr_t>(res.hwaMemOutDetList), res.hwaMemOutDetListSize * 8u)) {
            return DPU_CFARPROCHWA_EINVAL;
        }
    } else if ((sc.selectCoherentPeakInDopplerDim == 1u || sc.selectCoherentPeakInDopplerDim == 2u) &&
               res.dopplerIndexMatrix.data == nullptr) {
        return DPU_CFARPROCHWA_EINVAL;
    } else if (sc.angleDimension == 2u && res.elevationIndexMatrix.data == nullptr) {
        return DPU_CFARPROCHWA_EINVAL;
    }
    // The accelerator is programmed first, then the EDMA. The stored copies below change only when
    // both succeed, so on failure the object keeps the previous configuration.
    int32_t status = programParamSets(obj->hwaHandle, res, sc, cfar);
    if (status == SystemP_SUCCESS) {
        status = CFAR_DET_HWA_config_EDMA(obj, res, sc);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // Stored by value, so the caller's Config record need not outlive this call.
    obj->res = res;
    obj->cfarCfg = cfar;
    obj->staticCfg = sc;
    // Converts the range and angle fields of view into the skip counts that the list routines read
    // from detectionCfg.
    CFAR_DET_HWA_ConfigRangeView(cfg->dynCfg.fovRange, sc.numRangeBins, sc.rangeStep, sc.rangeBias,
                                 &obj->detectionCfg);
    CFAR_DET_HWA_ConfigAoaFov(cfg->dynCfg.fovAoaCfg, sc.azimuthFftSize, sc.elevationFftSize, sc.lambdaOverDistX,
                              sc.lambdaOverDistZ, &obj->detectionCfg);
    return SystemP_SUCCESS;
}

int32_t DPU_CFARProcHWA_process(DPU_CFARProcHWA_Handle handle, DPIF_DetMatrix *detMatrix,
                                DPU_CFARProcHWA_InputParams *inputParams, DPU_CFARProcHWA_OutParams *outParams)
{
    CFARHwaObj *obj = static_cast<CFARHwaObj *>(handle);
    if (obj == nullptr || detMatrix == nullptr || detMatrix->data == nullptr || inputParams == nullptr ||
        outParams == nullptr || outParams->rangeProfile == nullptr || outParams->detObjOutMaxSize == 0u) {
        return DPU_CFARPROCHWA_EINVAL;
    }
    const DPU_CFARProcHWA_StaticConfig &sc = obj->staticCfg;
    const bool rangeDoppler = sc.detectionHeatmapType == 1u;
    // Heat map type 1 writes detRngDopList. Type 0 writes detObjOut, plus detObjIndOut when
    // indexed lists are enabled.
    if ((rangeDoppler && outParams->detRngDopList == nullptr) || (!rangeDoppler && outParams->detObjOut == nullptr) ||
        (!rangeDoppler && sc.enableCfarPointCloudListWithIndices && outParams->detObjIndOut == nullptr)) {
        return DPU_CFARPROCHWA_EINVAL;
    }
    HWA_Handle hwa = obj->hwaHandle;
    DPU_CFARProcHWA_HW_Resources &res = obj->res;
    // The done interrupt and this frame's buffers are set first. The accelerator stays disabled
    // while its common registers are written, and only then is it enabled and the input EDMA
    // triggered.
    int32_t status = HWA_enableDoneInterrupt(hwa, CFARCAHWADoneIsrCallback, &obj->hwaDone_semaHandle);
    if (status == SystemP_SUCCESS) {
        status = DPEDMA_setSourceAddress(res.edmaHandle, res.edmaHwaIn.channel,
                                         static_cast<uint32_t>(SOC_virtToPhy(detMatrix->data)));
    }
    if (status == SystemP_SUCCESS) {
        status = DPEDMA_setDestinationAddress(res.edmaHandle, res.edmaHwaOut.channel,
                                              static_cast<uint32_t>(SOC_virtToPhy(outParams->rangeProfile)));
    }
    if (status == SystemP_SUCCESS) {
        status = HWA_enable(hwa, 0);
    }
    if (status == SystemP_SUCCESS) {
        HWA_CommonConfig cc;
        std::memset(&cc, 0, sizeof cc);
        cc.configMask = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_PARAMSTARTIDX |
                        HWA_COMMONCONFIG_MASK_PARAMSTOPIDX | HWA_COMMONCONFIG_MASK_FFT1DENABLE |
                        HWA_COMMONCONFIG_MASK_INTERFERENCETHRESHOLD | HWA_COMMONCONFIG_MASK_CFARTHRESHOLDSCALE;
        cc.numLoops = 1;
        cc.paramStartIdx = res.hwaCfg.paramSetStartIdx;
        // The stop index is inclusive: a start of 10 with 2 sets gives a stop of 11.
        cc.paramStopIdx = static_cast<uint16_t>(res.hwaCfg.paramSetStartIdx + res.hwaCfg.numParamSet - 1u);
        cc.fftConfig.fft1DEnable = 0;
        cc.fftConfig.interferenceThreshold = 0xFFFFFFu;
        // Taken from the current cfarCfg, so command 0 also changes this register from the next
        // frame on.
        cc.cfarConfig.cfarThresholdScale = obj->cfarCfg.thresholdScale;
        status = HWA_configCommon(hwa, &cc);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    const uint32_t baseAddr = EDMA_getBaseAddr(res.edmaHandle);
    DebugP_assert(baseAddr != 0u);
    const uint32_t regionId = EDMA_getRegionId(res.edmaHandle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    status = HWA_enable(hwa, 1);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // A manual trigger starts the input transfer, which chains onward. Process then blocks, with
    // no timeout, first on accelerator done and then on range-profile EDMA done, before reading
    // the peak count.
    if (EDMAEnableTransferRegion(baseAddr, regionId, res.edmaHwaIn.channel, 0u) != 1u) {
        return -1;
    }
    (void)SemaphoreP_pend(&obj->hwaDone_semaHandle, SystemP_WAIT_FOREVER_TICKS);
    (void)SemaphoreP_pend(&obj->edmaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);

    (void)HWA_readCFARPeakCountReg(hwa, reinterpret_cast<uint8_t *>(&obj->numHwaCfarObjs), 2u);
    // Reported before clamping so that losses show: 300 peaks with a 256-entry list report 300,
    // while the lists read only 256.
    outParams->numCfarRawDetections = obj->numHwaCfarObjs;
    if (obj->numHwaCfarObjs > res.hwaMemOutDetListSize) {
        obj->numHwaCfarObjs = static_cast<uint16_t>(res.hwaMemOutDetListSize);
    }
    // The context is zeroed and then filled from the stored state. noiseMatrix reuses hwaMemInp,
    // whose matrix the accelerator has already consumed by this point.
    CFAR_DET_HWA_ListCtx ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.cfarCfg = obj->cfarCfg;
    ctx.staticCfg = sc;
    ctx.detectionCfg = obj->detectionCfg;
    ctx.numHwaCfarObjs = obj->numHwaCfarObjs;
    ctx.hwaMemOutDetList = res.hwaMemOutDetList;
    ctx.dopplerIndexMatrix = static_cast<const uint8_t *>(res.dopplerIndexMatrix.data);
    ctx.elevationIndexMatrix = static_cast<const uint8_t *>(res.elevationIndexMatrix.data);
    ctx.rangeDopplerDetPointBitMap = res.rangeDopplerDetPointBitMap;
    ctx.noiseMatrix = reinterpret_cast<volatile uint32_t *>(res.hwaMemInp);
    uint32_t n = 0;
    // Heat map type 1 uses the range-Doppler list. Otherwise angleDimension 1 or 2 uses the angle
    // list, and 0 uses the one-antenna list.
    if (rangeDoppler) {
        n = CFAR_DET_HWA_cfarRangeDoppler_ProcList(&ctx, detMatrix, inputParams, outParams);
    } else if (sc.angleDimension >= 1u) {
        n = CFAR_DET_HWA_cfarRange_ProcList(&ctx, detMatrix, inputParams, outParams);
    } else {
        n = CFAR_DET_HWA_cfarRange_ProcList_1tx_1rx(&ctx, detMatrix, inputParams, outParams);
    }
    obj->numHwaCfarObjs = static_cast<uint16_t>(n);
    // Incremented before the accelerator is disabled, so the count includes a frame whose disable
    // then fails.
    obj->numProcess++;
    status = HWA_enable(hwa, 0);
    if (status != SystemP_SUCCESS) {
        // The lists have already been written, but a failed disable reports zero points.
        outParams->numCfarDetectedPoints = 0;
        return status;
    }
    outParams->numCfarDetectedPoints = obj->numHwaCfarObjs;
    (void)HWA_disableDoneInterrupt(hwa);
    outParams->stats.numProcess = obj->numProcess;
    return SystemP_SUCCESS;
}

// Only command 0 with a CFAR record and command 1 with a range record are accepted, each with its
// exact size. Command 2 and any size mismatch return DPU_CFARPROCHWA_EINVAL.
int32_t DPU_CFARProcHWA_control(DPU_CFARProcHWA_Handle handle, DPU_CFARProcHWA_Cmd cmd, void *arg, uint32_t argSize)
{
    CFARHwaObj *obj = static_cast<CFARHwaObj *>(handle);
    if (obj == nullptr || arg == nullptr) {
        return DPU_CFARPROCHWA_EINVAL;
    }
    if (cmd == DPU_CFARProcHWA_Cmd_CfarCfg && argSize == sizeof(DPU_CFARProc_CfarCfg)) {
        const DPU_CFARProc_CfarCfg *cfar = static_cast<const DPU_CFARProc_CfarCfg *>(arg);
        // The lists' own guards still hold for the new parameters.
        if (CFAR_DET_HWA_checkListConfig(cfar, &obj->staticCfg) != 0) {
            return DPU_CFARPROCHWA_EINVAL;
        }
        // The new parameters are stored before reprogramming, so they stay in the object even if
        // programParamSets returns an error.
        obj->cfarCfg = *cfar;
        return programParamSets(obj->hwaHandle, obj->res, obj->staticCfg, obj->cfarCfg);
    }
    if (cmd == DPU_CFARProcHWA_Cmd_FovRangeCfg && argSize == sizeof(DPU_CFARProc_RangeFovCfg)) {
        // Recomputes only the range skip counts from the stored static configuration. The
        // accelerator is untouched, so the change applies at the next frame's list stage.
        CFAR_DET_HWA_ConfigRangeView(static_cast<const DPU_CFARProc_RangeFovCfg *>(arg), obj->staticCfg.numRangeBins,
                                     obj->staticCfg.rangeStep, obj->staticCfg.rangeBias, &obj->detectionCfg);
        return SystemP_SUCCESS;
    }
    return DPU_CFARPROCHWA_EINVAL;
}

int32_t DPU_CFARProcHWA_GetNumUsedHwaParamSets(DPU_CFARProcHWA_Handle handle, uint8_t *numUsedHwaParamSets)
{
    const CFARHwaObj *obj = static_cast<const CFARHwaObj *>(handle);
    if (obj == nullptr || numUsedHwaParamSets == nullptr) {
        return DPU_CFARPROCHWA_EINVAL;
    }
    *numUsedHwaParamSets = obj->res.hwaCfg.numParamSet;
    return SystemP_SUCCESS;
}

int32_t DPU_CFARProcHWA_deinit(DPU_CFARProcHWA_Handle handle)
{
    // Checks only the handle; any non-null handle returns success.
    return handle == nullptr ? DPU_CFARPROCHWA_EINVAL : SystemP_SUCCESS;
}

}  // extern "C"
