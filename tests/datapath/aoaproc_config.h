// The angle-of-arrival unit's configuration as its tests lay it out: the
// parts they share, the rest (window, vector, trigger sources, sizes) set
// by each test.
#pragma once

#include <cstdint>

#include <datapath/dpu/aoaproc/aoaproc.h>

#include "datapath_test_config.h"

// Buffers of the unit's selection (the range gates' points and their
// Doppler bins) and its output.
struct AoaBuffers {
    cmplx32ImRe_t *angleMat;
    uint32_t angleMatSize;  // bytes
    uint32_t *result;
    uint16_t *gates;
    uint16_t *rangeIdx;
    uint16_t *counts;
    int16_t *dopplerIdx;
    cmplx32ImRe_t *scratch;  // six antenna-array elements
    uint8_t maxPoints;  // even
    Edma_IntrObject *intr;
};

// EDMA inputs on channels 22 to 29 (events 70 to 77) and outputs on 10 and
// 11 (events 78, 79: channels the accelerator can raise); the cube; four
// virtual antennas gathered into two rows of three columns; the buffers b.
inline DPU_AoAProcHWA_Config aoaUnitConfig(const Devices &d, const DPIF_RadarCube &cube, const AoaBuffers &b)
{
    DPU_AoAProcHWA_Config c{};
    DPU_AoAProcHWA_EdmaCfg &e = c.hwRes.edmaCfg;
    e.edmaHandle = d.edma;
    auto ch = [](uint32_t i) { return DPEDMA_ChanCfg{22u + i, 0, static_cast<uint16_t>(70u + i), 0, 0, 0}; };
    e.edmaIn_rangeFFT = {ch(0), ch(1)};
    e.edmaHotSigDoppler = {ch(2), ch(3)};
    e.edmaIn_dopplerFFT = {ch(4), ch(5)};
    e.edmaHotSigAoA = {ch(6), ch(7)};
    e.edmaOut_maxAoA = {{10, 0, 78, 0, 0, 0}, {11, 0, 79, 0, 0, 0}};
    c.hwRes.radar_1D_FFT_Cube = cube;
    c.hwRes.angleMat = {0, b.angleMatSize, b.angleMat};
    c.hwRes.maxVal_elev_azim = b.result;
    c.hwRes.intrObj = b.intr;
    c.staticCfg.numVirtualAntennas = 4;
    c.staticCfg.numCols_Antenna = 3;
    c.staticCfg.numRows_Antenna = 2;
    DPU_AoAProcHWA_maxDetMatrix_Resources &m = c.maxDetmatrix_res;
    m.rangeGatesCount = b.gates;
    m.range_idx_arr = b.rangeIdx;
    m.angle_idx_doppler_count_arr = b.counts;
    m.doppler_idx_arr = b.dopplerIdx;
    m.antenna_array = b.scratch;
    m.max_num_points = b.maxPoints;
    m.antenna_array_elements = 6;
    return c;
}
