// Zoom (fine range) unit: instance, configuration, the DFT parameter set, the
// EDMA channels and the measurement (see zoomproc.h).
#include <cstring>

#include <datapath/dpu/zoomproc/finerange_internal.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>
#include <utils/mathutils/mathutils.h>

namespace {

// The one unit's state, shared by config, process and the two completion callbacks; config fills
// it and every process reads it.
struct ZoomProcObj {
    DPU_ZoomProc_InitParams initParms;
    EDMA_Handle edmaHandle;
    DPU_ZoomProc_StaticConfig params;
    DPU_ZoomProc_HwaConfig hwaCfg;
    bool isTestMode;
    uint8_t dataInTrigger;
    uint8_t dataOutTrigger;
    SemaphoreP_Object edmaDoneSemaHandle;
    SemaphoreP_Object hwaDoneSemaHandle;
    // CPU addresses of the four accelerator banks, set by init; offsetOf turns them into the bank
    // offsets that a parameter set takes.
    uint32_t hwaMemBankAddr[4];
    cmplx16ImRe_t *ADCdataBuf;
    // The numDftBins outputs that the output EDMA copies out of bank 2, which measure then reads.
    cmplx32ImRe_t *zoomDftOut;
    // Read at config in EDMA mode and at every process in software mode as the DFT start
    // frequency.
    uint16_t *zoomInRbin;
    uint8_t dataOutZoomChan;
    // True only while process waits for the two completions and measures.
    bool inProgress;
    uint32_t numProcess;
    // Counts completions of the output channel only; its callback posts edmaDoneSemaHandle at the
    // same time.
    uint32_t numEdmaDataOutCnt;
    DPEDMA_ChanCfg dataIn;
};

// Init always hands out and zeroes this one object, so a second init resets any handle obtained
// before.
alignas(64) ZoomProcObj gZoomProcHeapMem;

}  // namespace

extern "C" {

// The parameter set as config wrote it. Process rewrites only its start frequency in software mode
// and checks it in both modes, so config must run before process.
HWA_ParamConfig gHwaParams;
volatile uint32_t hwazoomdoneisr;
volatile uint32_t EdmaZoomCallbackcnt;

}  // extern "C"

namespace {

// Counts every done interrupt. It posts the semaphore passed as arg, which zoomProc_TriggerHWA
// sets to hwaDoneSemaHandle.
void zoomProcDoneIsrCallback(void *arg)
{
    hwazoomdoneisr = hwazoomdoneisr + 1u;
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// Completions with other codes are only counted; only the zoom output channel's code advances the
// count and releases process.
void zoomProc_EDMA_transferCompletionCallbackFxn(Edma_IntrHandle intrHandle, void *arg)
{
    EdmaZoomCallbackcnt = EdmaZoomCallbackcnt + 1u;
    ZoomProcObj *obj = static_cast<ZoomProcObj *>(arg);
    if (obj != nullptr && intrHandle != nullptr && intrHandle->tccNum == obj->dataOutZoomChan) {
        obj->numEdmaDataOutCnt++;
        (void)SemaphoreP_post(&obj->edmaDoneSemaHandle);
    }
}

// Parameter sets take offsets from bank 0 in 16 bits: with banks 16384 bytes apart, bank 2 gives
// 32768.
uint16_t offsetOf(const ZoomProcObj *obj, uint32_t bank)
{
    return static_cast<uint16_t>(obj->hwaMemBankAddr[bank] - obj->hwaMemBankAddr[0]);
}

// Common registers and the done interrupt, then the accelerator on.
int32_t zoomProc_TriggerHWA(ZoomProcObj *obj)
{
    HWA_CommonConfig cc;
    std::memset(&cc, 0, sizeof cc);
    // The sum divider too: the DFT's sum is shifted by it, so a value another
    // unit left would scale the outputs.
    cc.configMask = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_PARAMSTARTIDX |
                    HWA_COMMONCONFIG_MASK_PARAMSTOPIDX | HWA_COMMONCONFIG_MASK_FFT1DENABLE |
                    HWA_COMMONCONFIG_MASK_INTERFERENCETHRESHOLD | HWA_COMMONCONFIG_MASK_TWIDDITHERENABLE |
                    HWA_COMMONCONFIG_MASK_LFSRSEED | HWA_COMMONCONFIG_MASK_FFTSUMDIV;
    cc.numLoops = 1;
    cc.paramStartIdx = obj->hwaCfg.paramSetStartIdx;
    // Config sets numParamSet to 1, so start and stop name the same set.
    cc.paramStopIdx = static_cast<uint16_t>(obj->hwaCfg.paramSetStartIdx + obj->hwaCfg.numParamSet - 1u);
    cc.fftConfig.fft1DEnable = 0;
    cc.fftConfig.interferenceThreshold = 0xFFFFFFu;
    cc.fftConfig.twidDitherEnable = 1;
    cc.fftConfig.lfsrSeed = 0x1234567u;
    cc.fftConfig.fftSumDiv = 0;
    int32_t status = HWA_configCommon(obj->initParms.hwaHandle, &cc);
    if (status == SystemP_SUCCESS) {
        // The done interrupt is enabled again at each trigger, because process disables it after
        // its wait.
        status = HWA_enableDoneInterrupt(obj->initParms.hwaHandle, zoomProcDoneIsrCallback, &obj->hwaDoneSemaHandle);
    }
    // The accelerator is enabled only after both steps succeed; otherwise the first failing status
    // is returned.
    return status == SystemP_SUCCESS ? HWA_enable(obj->initParms.hwaHandle, 1) : status;
}

}  // namespace

extern "C" {

// The set is copied into saved before it is written, so process can change just its start
// frequency later.
int32_t zoomProc_ConfigHWA(HWA_Handle hwa, uint8_t idx, const DPU_ZoomProc_StaticConfig *c, bool edmaInput,
                           uint8_t dmaTrigSrc, uint16_t startFreq, uint32_t bank0, uint32_t bank2, uint8_t outDmaIdx,
                           HWA_ParamConfig *saved)
{
    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    p.triggerMode = edmaInput ? HWA_TRIG_MODE_DMA : HWA_TRIG_MODE_IMMEDIATE;
    p.dmaTriggerSrc = edmaInput ? dmaTrigSrc : 0u;
    p.accelMode = HWA_HWA_MODE_FFT;
    p.source.srcAddr = static_cast<uint16_t>(bank0);
    // The accelerator counts minus one: 256 samples give 255. Samples are 16-bit reals, so they
    // lie 2 bytes apart.
    p.source.srcAcnt = static_cast<uint16_t>(c->ADCBufData.dataProperty.numAdcSamples - 1u);
    p.source.srcAIdx = 2;
    // srcBIdx is 0, so each of the numDftBins rows reads the same samples again.
    p.source.srcBcnt = static_cast<uint16_t>(c->numDftBins - 1u);
    p.source.srcBIdx = 0;
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.source.srcWidth = HWA_SAMPLES_WIDTH_16BIT;
    p.source.srcSign = HWA_SAMPLES_SIGNED;
    p.source.srcScale = 8;
    p.dest.dstAddr = static_cast<uint16_t>(bank2);
    p.dest.dstAcnt = 0;
    // Each row writes one 32-bit complex output, 8 bytes after the one before, matching
    // zoomDftOutSize = numDftBins x 8.
    p.dest.dstAIdx = 8;
    p.dest.dstBIdx = 8;
    p.dest.dstRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
    p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.dest.dstSign = HWA_SAMPLES_SIGNED;
    p.dest.dstScale = 8;
    p.accelModeArgs.fftMode.fftEn = 0;
    p.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
    p.complexMultiply.mode = HWA_COMPLEX_MULTIPLY_MODE_SLOW_DFT;
    p.complexMultiply.cmpMulArgs.dft.startFreq = startFreq;
    // Config refuses sizes whose ceilLog2 exceeds 14, so the value fits in the 8-bit field;
    // zoomFftSize 1024 gives 10.
    p.complexMultiply.cmpMulArgs.dft.freqIncrement = static_cast<uint8_t>(mathUtils_ceilLog2(c->zoomFftSize));
    *saved = p;
    int32_t status = HWA_configParamSet(hwa, idx, &p, nullptr);
    // Both param-done kinds are cleared and then only the DMA kind is enabled toward outDmaIdx, so
    // the end of the set starts the output copy instead of interrupting the CPU.
    if (status == SystemP_SUCCESS) {
        status = HWA_disableParamSetInterrupt(hwa, idx,
                                              HWA_PARAMDONE_INTERRUPT_TYPE_CPU | HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
    }
    if (status == SystemP_SUCCESS) {
        HWA_InterruptConfig ic;
        std::memset(&ic, 0, sizeof ic);
        ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_DMA;
        ic.dma.dstChannel = outDmaIdx;
        status = HWA_enableParamSetInterrupt(hwa, idx, &ic);
    }
    return status;
}

DPU_ZoomProc_Handle DPU_ZoomProc_init(DPU_ZoomProc_InitParams *initParams, int32_t *errCode)
{
    *errCode = 0;
    if (initParams == nullptr || initParams->hwaHandle == nullptr) {
        *errCode = DPU_ZOOMPROC_EINVAL;
        return nullptr;
    }
    ZoomProcObj *obj = &gZoomProcHeapMem;
    // Every field, including the counters and inProgress, starts at zero on each init.
    std::memset(obj, 0, sizeof *obj);
    obj->initParms = *initParams;
    HWA_MemInfo info;
    int32_t status = HWA_getHWAMemInfo(obj->initParms.hwaHandle, &info);
    if (status != SystemP_SUCCESS) {
        *errCode = status;
        return nullptr;
    }
    for (uint32_t i = 0; i < 4u; ++i) {
        // Bank i lies at baseAddress + i x bankSize.
        obj->hwaMemBankAddr[i] = info.baseAddress + i * info.bankSize;
    }
    // Both semaphores start at 0, so each pend in process waits for a post from its callback.
    if (SemaphoreP_constructBinary(&obj->edmaDoneSemaHandle, 0u) != SystemP_SUCCESS ||
        SemaphoreP_constructBinary(&obj->hwaDoneSemaHandle, 0u) != SystemP_SUCCESS) {
        *errCode = DPU_ZOOMPROC_ESEMA;
        return nullptr;
    }
    return obj;
}

int32_t DPU_ZoomProc_config(DPU_ZoomProc_Handle handle, DPU_ZoomProc_Config *cfg)
{
    ZoomProcObj *obj = static_cast<ZoomProcObj *>(handle);
    if (obj == nullptr || cfg == nullptr || cfg->hwRes.edmaHandle == nullptr) {
        return DPU_ZOOMPROC_EINVAL;
    }
    const DPU_ZoomProc_StaticConfig &sc = cfg->staticCfg;
    const DPIF_ADCBufProperty &adc = sc.ADCBufData.dataProperty;
    // The output buffer must be exactly one 8-byte output per DFT row: 64 rows need 512 bytes.
    if ((adc.dataFmt != DPIF_DATAFORMAT_COMPLEX16_IMRE && adc.dataFmt != DPIF_DATAFORMAT_REAL16) ||
        adc.numChirpsPerChirpEvent != 1u || cfg->hwRes.zoomDftOutSize != static_cast<uint32_t>(sc.numDftBins) * 8u) {
        return DPU_ZOOMPROC_ECONFIG;
    }
    // What the measurement relies on: the sizes, the records it reads at every
    // process, a DFT that fits its banks, and a start that matches peakLoc.
    const bool edmaInput = cfg->hwRes.hwaCfg.dataInputMode == DPU_ZOOMPROC_INPUT_MODE_EDMA;
    // Bytes of one chirp: numAdcSamples x (virtual / tx antennas) x 2. For 256 samples with 12
    // virtual and 3 tx antennas that is 2048. Zero tx antennas gives 0, which EDMA mode refuses.
    const uint32_t chirpBytes = sc.numTxAntennas == 0u ? 0u
                                                       : static_cast<uint32_t>(adc.numAdcSamples) *
                                                             (sc.numVirtualAntennas / sc.numTxAntennas) * 2u;
    if (cfg->hwRes.zoomDftOut == nullptr || cfg->hwRes.zoomInRbin == nullptr || cfg->hwRes.intrObj == nullptr ||
        zoomProc_checkSizes(&sc) != 0 || adc.numAdcSamples == 0u || mathUtils_ceilLog2(sc.zoomFftSize) > 14u ||
        cfg->hwRes.zoomDftOutSize > 16384u || (edmaInput && (chirpBytes == 0u || chirpBytes > 16384u)) ||
        zoomProc_checkStartFreq(&sc, *cfg->hwRes.zoomInRbin) != 0) {
        return DPU_ZOOMPROC_ECONFIG;
    }
    obj->params = sc;
    obj->ADCdataBuf = static_cast<cmplx16ImRe_t *>(sc.ADCBufData.data);
    obj->isTestMode = sc.isTestMode;
    obj->zoomDftOut = cfg->hwRes.zoomDftOut;
    obj->zoomInRbin = cfg->hwRes.zoomInRbin;
    obj->edmaHandle = cfg->hwRes.edmaHandle;
    obj->dataInTrigger = cfg->hwRes.hwaCfg.dmaTrigSrcChan;
    obj->dataOutTrigger = 0;
    obj->dataOutZoomChan = static_cast<uint8_t>(cfg->hwRes.edmaOutCfg.dataOutZoom.channel);
    obj->dataIn = cfg->hwRes.edmaInCfg.dataIn;
    obj->hwaCfg = cfg->hwRes.hwaCfg;
    obj->hwaCfg.numParamSet = 1;
    HWA_Handle hwa = obj->initParms.hwaHandle;
    // The accelerator is turned off and reset before its parameter set is rewritten.
    int32_t status = HWA_enable(hwa, 0);
    if (status == SystemP_SUCCESS) {
        status = HWA_reset(hwa);
    }
    // The process count restarts at every config, including a config that later fails.
    obj->numProcess = 0;
    uint8_t outIdx = 0;
    if (status == SystemP_SUCCESS) {
        // Maps the output EDMA channel to the accelerator's DMA channel index, which the parameter
        // set's done request targets.
        status = HWA_getDMAChanIndex(hwa, obj->dataOutZoomChan, &outIdx);
    }
    if (status == SystemP_SUCCESS && edmaInput) {
        // Each chirp event copies the chirp's samples into bank 0; the end of
        // the copy chains to the signature, which starts the DFT set.
        DPEDMA_syncACfg in;
        std::memset(&in, 0, sizeof in);
        in.srcAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sc.ADCBufData.data));
        in.destAddress = obj->hwaMemBankAddr[0];
        in.aCount = static_cast<uint16_t>(chirpBytes);
        in.bCount = 1;
        in.cCount = 1;
        DPEDMA_ChainingCfg toSignature = {static_cast<uint8_t>(cfg->hwRes.edmaInCfg.dataInSignature.channel), false,
                                          true};
        status = DPEDMA_configSyncA_singleFrame(obj->edmaHandle, &cfg->hwRes.edmaInCfg.dataIn, &toSignature, &in,
                                                true, false, false, nullptr, nullptr, nullptr);
        if (status == SystemP_SUCCESS) {
            status = DPEDMAHWA_configTwoHotSignature(obj->edmaHandle, &cfg->hwRes.edmaInCfg.dataInSignature, hwa,
                                                     obj->dataInTrigger, obj->dataInTrigger, false);
        }
    }
    if (status == SystemP_SUCCESS) {
        // In software mode the start frequency is written as 0 here; process puts *zoomInRbin in
        // before each run.
        status = zoomProc_ConfigHWA(hwa, obj->hwaCfg.paramSetStartIdx, &sc, edmaInput, obj->dataInTrigger,
                                    edmaInput ? *obj->zoomInRbin : 0u, offsetOf(obj, 0), offsetOf(obj, 2), outIdx,
                                    &gHwaParams);
    }
    if (status == SystemP_SUCCESS) {
        DPEDMA_syncABCfg out;
        std::memset(&out, 0, sizeof out);
        out.srcAddress = obj->hwaMemBankAddr[2];
        out.destAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(obj->zoomDftOut));
        out.aCount = static_cast<uint16_t>(sc.numDftBins * 8u);
        out.bCount = 1;
        out.cCount = 1;
        DPEDMA_ChainingCfg self = {obj->dataOutZoomChan, false, false};
        // Each completion calls the output callback with this object as its argument; the channel
        // itself is given as the chain target.
        status = DPEDMA_configSyncAB(obj->edmaHandle, &cfg->hwRes.edmaOutCfg.dataOutZoom, &self, &out, true, false,
                                     true, zoomProc_EDMA_transferCompletionCallbackFxn, obj, cfg->hwRes.intrObj);
    }
    return status;
}

// Order: start frequency in software mode, start check, trigger, manual data-in start in test
// mode, wait for the accelerator, wait for the output copy, accelerator off, measure.
int32_t DPU_ZoomProc_process(DPU_ZoomProc_Handle handle, DPU_ZoomProc_OutParams *outParams)
{
    ZoomProcObj *obj = static_cast<ZoomProcObj *>(handle);
    if (obj == nullptr || outParams == nullptr) {
        return DPU_ZOOMPROC_EINVAL;
    }
    HWA_Handle hwa = obj->initParms.hwaHandle;
    const bool edmaInput = obj->hwaCfg.dataInputMode == DPU_ZOOMPROC_INPUT_MODE_EDMA;
    const uint32_t baseAddr = EDMA_getBaseAddr(obj->edmaHandle);
    DebugP_assert(baseAddr != 0u);
    const uint32_t regionId = EDMA_getRegionId(obj->edmaHandle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    int32_t status = SystemP_SUCCESS;
    if (!edmaInput) {
        // *zoomInRbin is read fresh on each call, so a new start frequency takes effect without a
        // new config.
        gHwaParams.complexMultiply.cmpMulArgs.dft.startFreq = *obj->zoomInRbin;
        status = HWA_configParamSet(hwa, obj->hwaCfg.paramSetStartIdx, &gHwaParams, nullptr);
        if (status != SystemP_SUCCESS) {
            return status;
        }
    }
    // The measurement is read at the coarse start of peakLoc: a DFT that
    // starts elsewhere would be read at the wrong bins.
    if (zoomProc_checkStartFreq(&obj->params, gHwaParams.complexMultiply.cmpMulArgs.dft.startFreq) != 0) {
        return DPU_ZOOMPROC_ECONFIG;
    }
    status = zoomProc_TriggerHWA(obj);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // In test mode no chirp event arrives, so the data-in channel is started by hand; if that
    // fails the accelerator is turned off again.
    if (edmaInput && obj->isTestMode &&
        EDMAEnableTransferRegion(baseAddr, regionId, obj->dataIn.channel, EDMA_TRIG_MODE_MANUAL) != 1u) {
        (void)HWA_enable(hwa, 0);
        return DPU_ZOOMPROC_ECONFIG;
    }
    obj->inProgress = true;
    // endOfChirp stays false on any return before both waits end.
    outParams->endOfChirp = false;
    (void)SemaphoreP_pend(&obj->hwaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
    (void)SemaphoreP_pend(&obj->edmaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
    (void)HWA_disableDoneInterrupt(hwa);
    status = HWA_enable(hwa, 0);
    if (status != SystemP_SUCCESS) {
        obj->inProgress = false;
        return status;
    }
    obj->numProcess++;
    outParams->endOfChirp = true;
    // The outputs are read from zoomDftOut after the copy, and the coarse start is taken from
    // *peakLoc as it is now.
    status = zoomProc_measure(&obj->params, obj->zoomDftOut, &outParams->zoomRangeMeas);
    obj->inProgress = false;
    return status;
}

// Only the semaphores are destructed; the static instance and the hardware setup stay as they
// were.
int32_t DPU_ZoomProc_deinit(DPU_ZoomProc_Handle handle)
{
    ZoomProcObj *obj = static_cast<ZoomProcObj *>(handle);
    if (obj == nullptr) {
        return DPU_ZOOMPROC_EINVAL;
    }
    SemaphoreP_destruct(&obj->edmaDoneSemaHandle);
    SemaphoreP_destruct(&obj->hwaDoneSemaHandle);
    return SystemP_SUCCESS;
}

}  // extern "C"
