// The direction-of-arrival unit's configuration as its tests lay it out:
// the parts they share, the rest set by each test.
#pragma once

#include <cstdint>

#include <datapath/dpu/doaproc/doaproc.h>

#include "datapath_test_config.h"

// EDMA: the cube in on channel 20 (event 75), the hot signature on 21 (76),
// the heat map out on 15 (77: a channel the accelerator can raise), the
// Doppler and elevation indices on 23 and 24 (78, 79). The accelerator's
// parameter sets from 20 and its window from word 700 (away from the range
// unit's), triggered by DMA source 7. One frame: numTx x numRx virtual
// antennas in one row of the array, in order, loops chirps of each (the
// Doppler FFT size, a power of two), numRangeBins range bins, the azimuth
// FFT size given, the maximum over Doppler.
struct DoaFrame {
    uint8_t numTx, numRx;
    uint16_t numRangeBins, loops, azimuthFftSize;
};

inline DPU_DoaProc_Config doaUnitConfig(const Devices &d, Edma_IntrObject *intr, int32_t *window, uint32_t windowSize,
                                        const DoaFrame &f)
{
    DPU_DoaProc_Config c{};
    DPU_DoaProc_EdmaCfg &e = c.hwRes.edmaCfg;
    e.edmaHandle = d.edma;
    e.edmaIn.chunk[0] = {20, 0, 75, 0, 0, 0};
    e.edmaHotSig = {21, 0, 76, 0, 0, 0};
    e.edmaDetMatOut = {15, 0, 77, 0, 0, 0};
    e.dopIndMatOut = {23, 0, 78, 0, 0, 0};
    e.elevIndMatOut = {24, 0, 79, 0, 0, 0};
    e.intrObj = intr;
    DPU_DoaProc_HwaCfg &h = c.hwRes.hwaCfg;
    h.window = window;
    h.windowSize = windowSize;
    h.winRamOffset = 700;
    h.paramSetStartIdx = 20;
    h.dmaTrigSrcChan = 7;
    const uint8_t v = static_cast<uint8_t>(f.numTx * f.numRx);
    h.doaRngGateCfg.numDopFftParams = 1;
    h.doaRngGateCfg.dopFftCfg[0] = {v, 0, 1, 1, 0, 1};
    DPU_DoaProc_StaticConfig &s = c.staticCfg;
    s.numTxAntennas = f.numTx;
    s.numRxAntennas = f.numRx;
    s.numVirtualAntennas = v;
    s.numRangeBins = f.numRangeBins;
    s.numDopplerChirps = f.loops;
    s.numDopplerBins = f.loops;
    uint8_t log2 = 0;
    while ((1u << log2) < f.loops) {
        ++log2;
    }
    s.log2NumDopplerBins = log2;
    s.azimuthFftSize = f.azimuthFftSize;
    s.elevationFftSize = 1;
    s.selectCoherentPeakInDopplerDim = 1;
    s.angleDimension = 1;
    s.numAntRow = 1;
    s.numAntCol = v;
    return c;
}
