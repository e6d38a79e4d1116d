// CFAR detection unit: the accelerator's two parameter sets (range profile,
// then CFAR along range).
#include <cstring>

#include <datapath/dpu/cfarproc/thresholddetect_internal.h>

extern "C" int32_t CFAR_DET_HWA_config_HWA(HWA_Handle hwaHandle, uint8_t paramSetStartIdx, uint8_t outEdmaChannel,
                                           uint16_t numRangeBins, uint16_t numRuns,
                                           const DPU_CFARProc_CfarCfg *cfarCfg, uint32_t listCapacity,
                                           uint8_t dmaTrigSrc, uint16_t inpOffset, uint16_t listOffset,
                                           uint16_t rangeProfileOffset, bool isLogScale)
{
    const uint32_t elem = isLogScale ? 2u : 4u;
    if (static_cast<uint32_t>(numRangeBins) * numRuns * elem > DPU_CFARPROCHWA_MAX_MATRIX_BYTES) {
        return DPU_CFARPROCHWA_EEXCEEDHWAMEM;
    }
    int32_t status = HWA_enable(hwaHandle, 0);
    if (status != 0) {
        return status;
    }
    // A log-scale matrix is read at scale 0, so the range profile, the noise
    // and the threshold all stay in the cells' Q11 units; a linear u32 matrix
    // at scale 0 keeps its own units.
    const uint8_t width = isLogScale ? HWA_SAMPLES_WIDTH_16BIT : HWA_SAMPLES_WIDTH_32BIT;

    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    p.triggerMode = HWA_TRIG_MODE_DMA;
    p.dmaTriggerSrc = dmaTrigSrc;
    p.accelMode = HWA_HWA_MODE_FFT;
    p.source.srcAddr = inpOffset;
    p.source.srcAcnt = static_cast<uint16_t>(numRuns - 1u);
    p.source.srcAIdx = static_cast<int16_t>(elem);
    p.source.srcBcnt = static_cast<uint16_t>(numRangeBins - 1u);
    p.source.srcBIdx = static_cast<int16_t>(numRuns * elem);
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.source.srcWidth = width;
    p.source.srcScale = 0;
    p.dest.dstAddr = rangeProfileOffset;
    p.dest.dstAcnt = 4095;
    p.dest.dstAIdx = 8;
    p.dest.dstBIdx = 8;
    p.dest.dstRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
    p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.dest.dstScale = 8;
    p.accelModeArgs.fftMode.fftEn = 0;
    p.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_MAX_STATS;
    status = HWA_configParamSet(hwaHandle, paramSetStartIdx, &p, nullptr);
    if (status == 0) {
        status = HWA_disableParamSetInterrupt(hwaHandle, paramSetStartIdx,
                                              HWA_PARAMDONE_INTERRUPT_TYPE_CPU | HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
    }
    if (status != 0) {
        return status;
    }

    const uint8_t s1 = static_cast<uint8_t>(paramSetStartIdx + 1u);
    std::memset(&p, 0, sizeof p);
    p.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    p.accelMode = HWA_HWA_MODE_CFAR;
    p.source.srcAddr = inpOffset;
    p.source.srcAcnt = static_cast<uint16_t>(numRangeBins - 1u);
    p.source.srcAIdx = static_cast<int16_t>(numRuns * elem);
    p.source.srcBcnt = static_cast<uint16_t>(numRuns - 1u);
    p.source.srcBIdx = static_cast<int16_t>(elem);
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.source.srcWidth = width;
    p.source.srcScale = 0;
    p.dest.dstAddr = listOffset;
    p.dest.dstAcnt = static_cast<uint16_t>((listCapacity - 1u) & 0xFFFFu);
    p.dest.dstAIdx = 8;
    p.dest.dstBIdx = 0;
    p.dest.dstRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
    p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.dest.dstScale = 8;
    HWA_AccelModeCFAR &c = p.accelModeArgs.cfarMode;
    c.operMode = isLogScale ? 0u : 2u;
    c.numNoiseSamplesLeft = static_cast<uint8_t>(cfarCfg->winLen >> 1);
    c.numNoiseSamplesRight = static_cast<uint8_t>(cfarCfg->winLen >> 1);
    c.numGuardCells = cfarCfg->guardLen;
    c.nAvgDivFactor = cfarCfg->noiseDivShift;
    c.nAvgMode = cfarCfg->averageMode;
    c.cyclicModeEn = cfarCfg->cyclicMode;
    c.peakGroupEn = cfarCfg->peakGroupingEn;
    c.outputMode = 2;
    status = HWA_configParamSet(hwaHandle, s1, &p, nullptr);
    if (status == 0) {
        status = HWA_disableParamSetInterrupt(hwaHandle, s1,
                                              HWA_PARAMDONE_INTERRUPT_TYPE_CPU | HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
    }
    uint8_t dmaIdx = 0;
    if (status == 0) {
        status = HWA_getDMAChanIndex(hwaHandle, outEdmaChannel, &dmaIdx);
    }
    if (status == 0) {
        HWA_InterruptConfig ic;
        std::memset(&ic, 0, sizeof ic);
        ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_DMA;
        ic.dma.dstChannel = dmaIdx;
        status = HWA_enableParamSetInterrupt(hwaHandle, s1, &ic);
    }
    return status;
}
