// Accelerator set-up steps shared by the processing units (see hwasetup.h).
#include "hwasetup.h"

#include <string.h>

extern "C" {

int32_t DPU_HWA_fourBankAddresses(HWA_Handle hwaHandle, uint32_t bankAddr[4], int32_t tooFewBanksCode)
{
    HWA_MemInfo info;
    const int32_t status = HWA_getHWAMemInfo(hwaHandle, &info);
    if (status < 0) {
        return status;
    }
    if (info.numBanks < 4u) {
        return tooFewBanksCode;
    }
    for (uint32_t i = 0; i < 4u; ++i) {
        bankAddr[i] = info.baseAddress + i * info.bankSize;
    }
    return 0;
}

void DPU_HWA_complex32Source(HWA_SourceConfig *source, uint8_t sign)
{
    source->srcRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
    source->srcWidth = HWA_SAMPLES_WIDTH_32BIT;
    source->srcSign = sign;
}

void DPU_HWA_complex32Dest(HWA_DestConfig *dest, uint8_t sign)
{
    dest->dstRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
    dest->dstWidth = HWA_SAMPLES_WIDTH_32BIT;
    dest->dstSign = sign;
    dest->dstScale = 8u;
}

int32_t DPU_HWA_configRun(HWA_Handle hwaHandle, uint16_t numLoops, uint8_t paramStartIdx, uint8_t paramStopIdx,
                          uint8_t fftSumDiv, uint32_t extraMask)
{
    HWA_CommonConfig cc;
    memset(&cc, 0, sizeof cc);
    cc.configMask = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_PARAMSTARTIDX |
                    HWA_COMMONCONFIG_MASK_PARAMSTOPIDX | HWA_COMMONCONFIG_MASK_FFTSUMDIV | extraMask;
    cc.numLoops = numLoops;
    cc.paramStartIdx = paramStartIdx;
    cc.paramStopIdx = paramStopIdx;
    cc.fftConfig.fftSumDiv = fftSumDiv;
    return HWA_configCommon(hwaHandle, &cc);
}

}  // extern "C"
