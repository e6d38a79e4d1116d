// Accelerator driver: the common configuration and the parameter sets, their
// validation and their packing into the accelerator's registers.
#include <cstdint>

#include "hwa.h"
#include "hwa_priv.h"

using namespace hwa;

namespace {

// Control registers are addressed as the instance's control block base plus a byte offset from
// hwa_priv.h, so the offsets there must stay relative to that base.
uint32_t ctrl(const HWA_Object *obj, uint32_t offset) { return obj->hwAttrs->ctrlBaseAddr + offset; }

// Bounds of the common configuration; a bound equal to the field's capacity
// plus one is accepted and masked to the field.
constexpr uint32_t kMaxNumLoops = 4095u;
constexpr uint32_t kMaxParamIdx = 31u;
// Example of the plus-one bound: a bpmRate of 1024 passes validation, and setField with mask 0x3FF
// stores 1024 & 0x3FF = 0 in the field. The interference, seed, sum-divisor, threshold, cmult and
// DC scale bounds behave the same way against their masks.
constexpr uint32_t kMaxBpmRate = 1024u;
constexpr uint32_t kMaxInterferenceThreshold = 0x1000000u;
constexpr uint32_t kMaxLfsrSeed = 0x20000000u;
constexpr uint32_t kMaxFftSumDiv = 32u;
constexpr uint32_t kMaxCfarThresholdScale = 0x40000u;
constexpr uint32_t kMaxCmultScale = 0x200000u;
constexpr uint32_t kMaxEgeK = 31u;
constexpr uint32_t kMaxDcScale = 512u;
constexpr uint32_t kMaxDcShift = 14u;

// The CFAR operating codes packed into word 0 bits 16-19, by operMode 0-5.
constexpr uint32_t kCfarOperCode[6] = {0xCu, 0x7u, 0x8u, 0x2u, 0x8u, 0x0u};

// Each field is checked only when its bit is set in configMask, and the first failure is returned.
// The BPM pattern and the DC-subtract software values have no check here; writeCommon writes the
// pattern raw and masks the DC values to 24 bits.
int32_t validateCommon(const HWA_Object *obj, const HWA_CommonConfig *c)
{
    const uint32_t m = c->configMask;
    if ((m & HWA_COMMONCONFIG_MASK_NUMLOOPS) != 0u && c->numLoops > kMaxNumLoops) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_PARAMSTARTIDX) != 0u && c->paramStartIdx > kMaxParamIdx) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_PARAMSTOPIDX) != 0u && c->paramStopIdx > kMaxParamIdx) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_FFT1DENABLE) != 0u && c->fftConfig.fft1DEnable > 1u) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_BPMRATE) != 0u && c->fftConfig.bpmRate > kMaxBpmRate) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_INTERFERENCETHRESHOLD) != 0u &&
        c->fftConfig.interferenceThreshold > kMaxInterferenceThreshold) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_TWIDDITHERENABLE) != 0u && c->fftConfig.twidDitherEnable > 1u) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_LFSRSEED) != 0u && c->fftConfig.lfsrSeed > kMaxLfsrSeed) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_FFTSUMDIV) != 0u && c->fftConfig.fftSumDiv > kMaxFftSumDiv) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_CFARTHRESHOLDSCALE) != 0u &&
        c->cfarConfig.cfarThresholdScale > kMaxCfarThresholdScale) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_I_CMULT_SCALE) != 0u && c->scalarMult.i_cmult_scale > kMaxCmultScale) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_Q_CMULT_SCALE) != 0u && c->scalarMult.q_cmult_scale > kMaxCmultScale) {
        return HWA_EINVAL;
    }
    if ((m & HWA_COMMONCONFIG_MASK_EGECOMRESS_KPARAM) != 0u) {
        // The missing-engine check comes before the range checks, so a config with this bit set
        // returns HWA_ENOTSUPP on such hardware even when its values are out of range.
        if (!obj->hwAttrs->isCompressionEnginePresent) {
            return HWA_ENOTSUPP;
        }
        for (uint8_t k : c->compressMode.EGEKparam) {
            if (k > kMaxEgeK) {
                return HWA_EINVAL;
            }
        }
        // The DC estimate scale and shift are gated by the EGE K mask bit, not a mask of their
        // own; writeCommon writes them under the same bit.
        if (c->dcEstimateConfig.scale > kMaxDcScale || c->dcEstimateConfig.shift > kMaxDcShift) {
            return HWA_EDCEST_SCALESHIFT;
        }
    }
    return SystemP_SUCCESS;
}

// validateCommon must pass first: each setField masks its value, so an out-of-range value would
// otherwise be truncated without an error. Several fields share a register (kReg16 holds the loop
// count in bits 0-11, start index in bits 12-16 and stop index in bits 17-21), and each
// read-modify-write keeps the others.
void writeCommon(const HWA_Object *obj, const HWA_CommonConfig *c)
{
    const uint32_t m = c->configMask;
    if ((m & HWA_COMMONCONFIG_MASK_NUMLOOPS) != 0u) {
        setField(ctrl(obj, kReg16), 0xFFFu, 0u, c->numLoops);
    }
    if ((m & HWA_COMMONCONFIG_MASK_PARAMSTARTIDX) != 0u) {
        setField(ctrl(obj, kReg16), 0x1Fu << 12, 12u, c->paramStartIdx);
    }
    if ((m & HWA_COMMONCONFIG_MASK_PARAMSTOPIDX) != 0u) {
        setField(ctrl(obj, kReg16), 0x1Fu << 17, 17u, c->paramStopIdx);
    }
    if ((m & HWA_COMMONCONFIG_MASK_FFT1DENABLE) != 0u) {
        setField(ctrl(obj, kReg1), kReg1Fft1D, 10u, c->fftConfig.fft1DEnable);
    }
    if ((m & HWA_COMMONCONFIG_MASK_BPMRATE) != 0u) {
        setField(ctrl(obj, kReg7), 0x3FFu, 0u, c->fftConfig.bpmRate);
    }
    if ((m & HWA_COMMONCONFIG_MASK_BPMPATTERN) != 0u) {
        // The two pattern words are stored whole with one raw write each, unlike the fields, which
        // go through setField and are stored twice.
        HW_WR_REG32_RAW(ctrl(obj, kReg6), c->fftConfig.bpmPattern[0]);
        HW_WR_REG32_RAW(ctrl(obj, kReg5), c->fftConfig.bpmPattern[1]);
    }
    if ((m & HWA_COMMONCONFIG_MASK_INTERFERENCETHRESHOLD) != 0u) {
        setField(ctrl(obj, kReg8), 0xFFFFFFu, 0u, c->fftConfig.interferenceThreshold);
    }
    if ((m & HWA_COMMONCONFIG_MASK_TWIDDITHERENABLE) != 0u) {
        setField(ctrl(obj, kReg7), 1u << 16, 16u, c->fftConfig.twidDitherEnable);
    }
    if ((m & HWA_COMMONCONFIG_MASK_LFSRSEED) != 0u) {
        setField(ctrl(obj, kReg11), 0x1FFFFFFFu, 0u, c->fftConfig.lfsrSeed);
        // After the seed is in place, bit 31, which lies outside the seed mask, is pulsed high and
        // then low. The pulse must come after the seed write.
        setBits(ctrl(obj, kReg11), 1u << 31);
        clearBits(ctrl(obj, kReg11), 1u << 31);
    }
    if ((m & HWA_COMMONCONFIG_MASK_FFTSUMDIV) != 0u) {
        setField(ctrl(obj, kReg8), 0x1Fu << 24, 24u, c->fftConfig.fftSumDiv);
    }
    if ((m & HWA_COMMONCONFIG_MASK_CFARTHRESHOLDSCALE) != 0u) {
        setField(ctrl(obj, kReg13), 0x3FFFFu, 0u, c->cfarConfig.cfarThresholdScale);
    }
    if ((m & HWA_COMMONCONFIG_MASK_EGECOMRESS_KPARAM) != 0u) {
        setField(ctrl(obj, kDcEstScale), 0x1FFu, 0u, c->dcEstimateConfig.scale);
        setField(ctrl(obj, kDcEstShift), 0xFu, 0u, c->dcEstimateConfig.shift);
    }
    if ((m & HWA_COMMONCONFIG_MASK_DCSUB_SWVAL) != 0u) {
        for (uint32_t i = 0; i < 6u; ++i) {
            setField(ctrl(obj, kDcEstISw + 4u * i), 0xFFFFFFu, 0u, static_cast<uint32_t>(c->dcSubtractConfig.swIVal[i]));
            setField(ctrl(obj, kDcEstQSw + 4u * i), 0xFFFFFFu, 0u, static_cast<uint32_t>(c->dcSubtractConfig.swQVal[i]));
        }
    }
    if ((m & HWA_COMMONCONFIG_MASK_I_CMULT_SCALE) != 0u) {
        setField(ctrl(obj, kCmultScale1I), 0x1FFFFFu, 0u, c->scalarMult.i_cmult_scale);
    }
    if ((m & HWA_COMMONCONFIG_MASK_Q_CMULT_SCALE) != 0u) {
        setField(ctrl(obj, kCmultScale1Q), 0x1FFFFFu, 0u, c->scalarMult.q_cmult_scale);
    }
    if ((m & HWA_COMMONCONFIG_MASK_EGECOMRESS_KPARAM) != 0u) {
        for (uint32_t k = 0; k < 8u; ++k) {
            // Parameters 0-3 go to one register and 4-7 to the other, one byte lane each. For
            // example, k = 5 selects kCmpEgeK4567 with shift 8, so it lands in bits 8-12.
            const uint32_t reg = ctrl(obj, k < 4u ? kCmpEgeK0123 : kCmpEgeK4567);
            const uint32_t shift = 8u * (k & 3u);
            setField(reg, 0x1Fu << shift, shift, c->compressMode.EGEKparam[k]);
        }
    }
}

// Example: lo = -2, hi = 3 gives 0x0003FFFE.
uint32_t pack16(int16_t lo, int16_t hi)
{
    // Signed steps are masked to their 16-bit halves.
    return (static_cast<uint32_t>(static_cast<uint16_t>(lo))) | (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16);
}

// Fills the eight 32-bit words of one parameter set from a config that HWA_validateParamSetConfig
// has already accepted; validation is what keeps operMode a valid table index. Bits 7-12 of the
// old word 0 are carried over, so interrupt settings made elsewhere survive. FFT and NONE modes
// count as pre-processing modes, which may carry complex-multiply and DC fields.
void packParamSet(const HWA_ParamConfig *p, uint32_t oldWord0, uint32_t w[8])
{
    const HWA_SourceConfig &s = p->source;
    const HWA_DestConfig &d = p->dest;
    const uint32_t mode = p->accelMode;
    const bool fft = mode == HWA_HWA_MODE_FFT;
    const bool cfar = mode == HWA_HWA_MODE_CFAR;
    const bool compress = mode == HWA_HWA_MODE_COMPRESSION;
    const bool pre = fft || mode == HWA_HWA_MODE_NONE;
    const HWA_ComplexMultiply &cm = p->complexMultiply;

    // Word 0 holds the trigger mode in bits 0-2, BPM enable in bit 13 and the accelerator mode in
    // bits 21-23. The DMA trigger source, added next, uses bits 3-6, below the preserved bits
    // 7-12.
    w[0] = (oldWord0 & kW0IrqFields) | (p->triggerMode & 7u) | ((s.bpmEnable & 1u) << 13) | ((mode & 7u) << 21);
    if (p->triggerMode == HWA_TRIG_MODE_DMA) {
        w[0] |= (p->dmaTriggerSrc & 0xFu) << 3;
    }
    if (fft) {
        const HWA_AccelModeFFT &f = p->accelModeArgs.fftMode;
        w[0] |= ((f.fftEn & 1u) << 14) | ((f.windowEn & 1u) << 15) | ((f.magLogEn & 3u) << 16) |
                ((f.fftOutMode & 3u) << 24);
    }
    if (cfar) {
        const HWA_AccelModeCFAR &c = p->accelModeArgs.cfarMode;
        // The CFAR code in bits 16-19 is looked up by operMode, which validation limits to 0-5,
        // the table's size.
        w[0] |= ((c.peakGroupEn & 1u) << 15) | (kCfarOperCode[c.operMode] << 16) | ((c.cyclicModeEn & 1u) << 20);
    }
    // The complex-multiply mode uses bits 18-20. It is packed only in pre-processing modes, where
    // bits 18-20 are free; in FFT mode the mag/log bits end at 17.
    if (pre && cm.mode <= 7u) {
        w[0] |= static_cast<uint32_t>(cm.mode) << 18;
    }
    // One flag gates both DC field groups: word 0 bits 30-31 and word 5 bits 30-31.
    const bool dcFields = pre && p->preProcCfg.dcEstResetMode <= 3u;
    if (dcFields) {
        w[0] |= static_cast<uint32_t>(p->preProcCfg.dcEstResetMode) << 30;
    }

    // The source address is not masked, so it must fit the low 16 bits or it would spill into the
    // destination half.
    w[1] = s.srcAddr | (static_cast<uint32_t>(d.dstAddr) << 16);
    // Word 2 layout: source A count in bits 0-11 (validated below 4096), source flags in bits
    // 12-15, destination A count in bits 16-27, destination flags in bits 28-31.
    w[2] = s.srcAcnt | ((s.srcRealComplex & 1u) << 12) | ((s.srcWidth & 1u) << 13) | ((s.srcSign & 1u) << 14) |
           ((s.srcConjugate & 1u) << 15) | (static_cast<uint32_t>(d.dstAcnt) << 16) | ((d.dstRealComplex & 1u) << 28) |
           ((d.dstWidth & 1u) << 29) | ((d.dstSign & 1u) << 30) | ((d.dstConjugate & 1u) << 31);
    w[3] = pack16(s.srcAIdx, d.dstAIdx);
    w[4] = pack16(s.srcBIdx, d.dstBIdx);
    // Word 5 layout: source B count in bits 0-11, the two scales (validated to at most 8, so 4
    // bits) in bits 12-19, skip count in bits 20-29.
    w[5] = s.srcBcnt | ((s.srcScale & 0xFu) << 12) | ((d.dstScale & 0xFu) << 16) |
           ((static_cast<uint32_t>(d.dstSkipInit) & 0x3FFu) << 20);
    if (dcFields) {
        w[5] |= ((p->preProcCfg.dcSubSelect & 1u) << 30) | ((p->preProcCfg.dcSubEnable & 1u) << 31);
    }

    w[6] = (s.bpmPhase & 0xFu) << 8;
    w[7] = s.srcShift | ((s.srcCircShiftWrap & 0xFu) << 28);
    if (fft) {
        const HWA_AccelModeFFT &f = p->accelModeArgs.fftMode;
        // Butterfly scaling is shifted unmasked into bits 22-31; validation keeps it below 1024,
        // so nothing is lost above bit 31.
        w[6] |= ((f.fftSize & 0xFu) << 2) | ((f.winSymm & 1u) << 6) | ((f.interfZeroOutEn & 1u) << 7) |
                ((f.windowStart & 0x3FFu) << 12) | (static_cast<uint32_t>(f.butterflyScaling) << 22);
        w[7] |= (f.winInterpolateMode & 3u) << 26;
    }
    if (cfar) {
        const HWA_AccelModeCFAR &c = p->accelModeArgs.cfarMode;
        // CFAR uses word 6 bits 12-18. Word 7 holds the averaging mode in bits 12-13, the right
        // and left noise sample counts in bits 14-19 and 20-25, and the output mode in bits 26-27.
        w[6] |= ((c.numGuardCells & 7u) << 12) | ((c.nAvgDivFactor & 0xFu) << 15);
        w[7] |= ((c.nAvgMode & 3u) << 12) | ((c.numNoiseSamplesRight & 0x3Fu) << 14) |
                ((c.numNoiseSamplesLeft & 0x3Fu) << 20) | ((c.outputMode & 3u) << 26);
    }
    if (compress) {
        const HWA_AccelModeCompress &c = p->accelModeArgs.compressMode;
        w[6] |= ((c.ditherEnable & 1u) << 2) | ((c.compressDecompress & 1u) << 3) | ((c.method & 7u) << 4) |
                ((c.EGEKarrayLength & 0xFu) << 7) | ((c.scaleFactorBW & 7u) << 16) | ((c.headerEnable & 1u) << 20) |
                ((c.passSelect & 3u) << 21);
    }
    if (pre) {
        // The FFT size and the DFT frequency increment share bits 2-5; validation
        // has made sure at most one distinct non-zero value lands there.
        if (cm.mode == HWA_COMPLEX_MULTIPLY_MODE_SLOW_DFT) {
            // The start frequency in word 7 bits 12-25 cannot collide with CFAR fields, because
            // this branch runs only in FFT or NONE mode.
            w[6] |= (cm.cmpMulArgs.dft.freqIncrement & 0xFu) << 2;
            w[7] |= (cm.cmpMulArgs.dft.startFreq & 0x3FFFu) << 12;
        } else if (cm.mode == HWA_COMPLEX_MULTIPLY_MODE_FREQ_SHIFTER) {
            w[7] |= (cm.cmpMulArgs.twidIncrement & 0x3FFFu) << 12;
        } else if (cm.mode == HWA_COMPLEX_MULTIPLY_MODE_FFT_STITCHING) {
            w[7] |= (cm.cmpMulArgs.twidFactorPattern & 3u) << 12;
        }
    }
    // These ORs only add bits. The destination A count becomes 0xFFF whatever was configured, the
    // destination width bit 29 is forced on, and bit 3 of each destination index half is set.
    if (fft && p->accelModeArgs.fftMode.fftOutMode != 0u) {
        // Statistics are always written as 32-bit values.
        w[2] |= (0xFFFu << 16) | (1u << 29);
        w[3] |= 1u << 19;
        w[4] |= 1u << 19;
    }
}

}  // namespace

extern "C" {

// Returns HWA_EINVAL for a null config, and otherwise for the first field outside the width that
// packParamSet gives it. Source and destination may share an address only in NONE mode.
int32_t HWA_validateParamSetConfig(HWA_Object *ptrHWADriver, HWA_ParamConfig *paramConfig)
{
    const HWA_ParamConfig *p = paramConfig;
    if (p == nullptr) {
        return HWA_EINVAL;
    }
    const HWA_SourceConfig &s = p->source;
    const HWA_DestConfig &d = p->dest;
    const HWA_Attrs *attrs = ptrHWADriver->hwAttrs;
    if (p->triggerMode > 3u || p->dmaTriggerSrc > attrs->numDmaChannels - 1u || p->accelMode > 7u ||
        s.srcAcnt >= 4096u || s.srcBcnt >= 4096u || s.srcShift >= 4096u || s.srcCircShiftWrap > 15u ||
        s.srcRealComplex > 1u || s.srcWidth > 1u || s.srcSign > 1u || s.srcConjugate > 1u || s.srcScale > 8u ||
        s.bpmEnable > 1u || s.bpmPhase > 15u || d.dstAcnt >= 4096u || d.dstRealComplex > 1u || d.dstWidth > 1u ||
        d.dstSign > 1u || d.dstConjugate > 1u || d.dstScale > 8u || d.dstSkipInit >= 1024u ||
        (s.srcAddr == d.dstAddr && p->accelMode != HWA_HWA_MODE_NONE)) {
        return HWA_EINVAL;
    }
    if (p->accelMode == HWA_HWA_MODE_FFT) {
        const HWA_AccelModeFFT &f = p->accelModeArgs.fftMode;
        // The 1-10 size range is enforced only when the FFT is enabled; otherwise packParamSet
        // keeps just the size's low 4 bits.
        if (f.fftEn > 1u || (f.fftEn == 1u && (f.fftSize < 1u || f.fftSize > 10u)) || f.butterflyScaling >= 1024u ||
            f.interfZeroOutEn > 1u || f.windowEn > 1u || f.windowStart >= 1024u || f.winSymm > 1u ||
            f.winInterpolateMode > 2u || f.magLogEn > 3u || f.fftOutMode > 3u) {
            return HWA_EINVAL;
        }
        // The FFT size and the DFT frequency increment share one field: two
        // different non-zero values cannot both be programmed.
        const HWA_ComplexMultiply &cm = p->complexMultiply;
        // Example: fftSize 5 with increment 5 passes, 5 with 3 fails, and 0 with 3 passes, leaving
        // 3 in bits 2-5.
        if (cm.mode == HWA_COMPLEX_MULTIPLY_MODE_SLOW_DFT && f.fftSize != 0u && cm.cmpMulArgs.dft.freqIncrement != 0u &&
            f.fftSize != cm.cmpMulArgs.dft.freqIncrement) {
            return HWA_EINVAL;
        }
    }
    // These pre-processing fields are checked in every mode, although only FFT and NONE modes pack
    // them.
    if (p->preProcCfg.dcEstResetMode > 3u || p->preProcCfg.dcSubEnable > 1u || p->preProcCfg.dcSubSelect > 1u) {
        return HWA_EINVAL;
    }
    if (p->accelMode == HWA_HWA_MODE_CFAR) {
        const HWA_AccelModeCFAR &c = p->accelModeArgs.cfarMode;
        if (c.numNoiseSamplesLeft > 63u || c.numNoiseSamplesRight > 63u || c.numGuardCells > 7u ||
            c.nAvgDivFactor > 8u || c.nAvgMode > 2u || c.operMode > 5u || c.outputMode > 3u || c.peakGroupEn > 1u ||
            c.cyclicModeEn > 1u) {
            return HWA_EINVAL;
        }
    }
    if (p->accelMode == HWA_HWA_MODE_COMPRESSION) {
        if (!attrs->isCompressionEnginePresent) {
            return HWA_ENOTSUPP;
        }
        const HWA_AccelModeCompress &c = p->accelModeArgs.compressMode;
        // The scale-factor width has a 3-bit field: 8 and above cannot be programmed.
        if (c.compressDecompress > 1u || c.method != 0u || c.ditherEnable > 1u || c.passSelect != 3u ||
            c.headerEnable > 1u || c.scaleFactorBW > 7u || c.EGEKarrayLength > 3u) {
            return HWA_EINVAL;
        }
    }
    return SystemP_SUCCESS;
}

// The whole config is validated before any register is written, so a rejected config changes
// nothing. Once access is granted it is released on every path, including a null config.
int32_t HWA_configCommon(HWA_Handle handle, HWA_CommonConfig *commonConfig)
{
    HWA_Object *obj = handle;
    int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    if (commonConfig == nullptr) {
        status = HWA_EINVAL;
    } else {
        status = validateCommon(obj, commonConfig);
        if (status == SystemP_SUCCESS) {
            writeCommon(obj, commonConfig);
        }
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return status;
}

// The parameter sets are 32 bytes apart (eight words), so index 3 starts at paramBaseAddr + 0x60.
int32_t HWA_configParamSet(HWA_Handle handle, uint8_t paramsetIdx, HWA_ParamConfig *paramConfig,
                           HWA_SrcDMAConfig *dmaConfig)
{
    HWA_Object *obj = handle;
    int32_t status = HWA_getDriverAccess(obj, false, true, paramsetIdx);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    status = HWA_validateParamSetConfig(obj, paramConfig);
    if (status == SystemP_SUCCESS) {
        const uint32_t base = obj->hwAttrs->paramBaseAddr + 32u * paramsetIdx;
        uint32_t w[8];
        // Word 0 is read before any word is written, so that its interrupt bits can be carried
        // into the new value. Each word is then stored once, raw.
        packParamSet(paramConfig, HW_RD_REG32_RAW(base), w);
        for (uint32_t i = 0; i < 8u; ++i) {
            HW_WR_REG32_RAW(base + 4u * i, w[i]);
        }
        // For a DMA trigger, dmaConfig receives a one-word (4-byte, one B and C count) copy from
        // that channel's register at kSigDmaChDone + 4 × source to kReg2. It is left untouched in
        // any other trigger mode or when validation fails.
        if (paramConfig->triggerMode == HWA_TRIG_MODE_DMA && dmaConfig != nullptr) {
            const uint32_t ctrlBase = obj->hwAttrs->ctrlBaseAddr;
            dmaConfig->srcAddr = ctrlBase + kSigDmaChDone + 4u * paramConfig->dmaTriggerSrc;
            dmaConfig->destAddr = ctrlBase + kReg2;
            dmaConfig->aCnt = 4u;
            dmaConfig->bCnt = 1u;
            dmaConfig->cCnt = 1u;
        }
    }
    HWA_releaseDriverAccess(obj, false, true, paramsetIdx);
    return status;
}

}  // extern "C"
