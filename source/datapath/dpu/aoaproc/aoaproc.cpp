// Angle-of-arrival unit (see aoaproc.h): Doppler FFTs of the selected range
// gates with a CPU gather after each, then the angle spectra and their maxima.
#include <cstring>

#include <datapath/dpu/aoaproc/aoaproc.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

namespace {

// Bytes in one accelerator memory bank. DPU_AoAProcHWA_config checks a gate's input, its spectra
// and the angle grid against this limit.
constexpr uint32_t kBank = 16384u;
// 512 entries of 8 bytes, the most vectorRamSize may hold.
constexpr uint32_t kVectorRamBytes = 512u * 8u;
// The angle sets always start kDoppSets after paramSetStartIdx, even when a single transmitter
// writes only two Doppler sets.
constexpr uint32_t kDoppSets = 6u;  // D0, D1, D2, D0', D1', D2' (D0, D0' with one transmitter)
constexpr uint32_t kAoASets = 6u;   // A0, A1, A2, A0', A1', A2'

// State of the one unit instance. It holds the configuration copied by DPU_AoAProcHWA_config,
// pointers to the per-frame selection arrays, and the semaphores the interrupt callbacks post.
struct aoaProcHWAObj {
    DPU_AoAProcHWA_InitParams initParms;
    HWA_Handle hwaHandle;
    EDMA_Handle edmaHandle;
    DPU_AoAProcHWA_HwaCfg hwaCfg;  // not filled
    DPU_AoAProc_Edma edmaIn_rangeFFT;
    DPU_AoAProc_Edma edmaIn_dopplerFFT;
    SemaphoreP_Object edmaDoneSemaHandle;
    SemaphoreP_Object hwaDoneSemaHandleDopp;
    SemaphoreP_Object hwaDoneSemaHandleAoA;
    SemaphoreP_Object hwaSemaHandleParamset;
    cmplx16ImRe_t *radarCubebuf;
    void *angleMatBuf;
    // CPU addresses of banks 0 to 3, set by init; offsets handed to the accelerator are taken
    // relative to entry 0.
    uint32_t hwaMemBankAddr[4];
    bool inProgress;
    uint32_t numProcess;  // not updated
    uint8_t hwaDmaTriggerDoppPing;
    uint8_t hwaDmaTriggerDoppPong;
    uint8_t hwaDmaTriggerAoAPing;
    uint8_t hwaDmaTriggerAoAPong;
    // Pairs of gates per frame (G / 2). The next field is 1 when G is odd, and that last gate then
    // gets a pass of its own.
    uint16_t hwaDoppNumLoops;
    uint16_t hwaDoppNumLoops1;
    // Angle loops: max_num_points / 2, each handling one ping point and one pong point.
    uint16_t hwaAoANumLoops;
    uint8_t hwaParamStartIdxDopp;
    uint8_t hwaParamStopIdxDopp;
    uint8_t hwaParamStartIdxAoA;
    uint8_t hwaParamStopIdxAoA;
    uint16_t *rangeGatesCount;
    uint16_t *range_idx_arr;
    uint16_t *angle_idx_doppler_count_arr;
    int16_t *doppler_idx_arr;
    cmplx32ImRe_t *antenna_array;
    uint8_t numTxAntennas;
    uint8_t doppFFT_is16b;
    uint8_t numVirtualAntennas;
    uint8_t max_num_points;
    uint8_t antenna_array_elements;
    // Frame checks.
    uint8_t numRxAntennas;
    uint16_t numRangeBins;
    uint16_t numDopplerBins;
};

// The only instance. Init returns its address after clearing it, so a second init resets any
// earlier unit.
alignas(64) aoaProcHWAObj gAoAProcHeapMem;

// Angle-matrix row where the current gate's points start; never past
// max_num_points.
uint32_t num_points_count;

// Posted when the Doppler loops finish; a null argument is ignored.
void aoaProcHWADoneIsrCallback_Doppler(void *arg)
{
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

void aoaProcHWADoneIsrCallback_AoA(void *arg)
{
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// Bound only to the pong output channel's last transfer, so the post marks the end of the angle
// results.
void aoaProcHWA_edmaDoneIsrCallback(Edma_IntrHandle, void *arg)
{
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// Posted after each parameter set that SetWriter gave a CPU interrupt, which is once per gate.
// Dopplerprocess waits on it before gathering that gate.
void HWA_ParamSetISR_Callback(uint32_t, void *arg)
{
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// Bytes of one complex Doppler sample: 4 for 16-bit words, otherwise 8. Any value other than 1
// means 32-bit.
uint32_t elemBytes(uint8_t is16b)
{
    return is16b == 1u ? 4u : 8u;
}

HWA_ParamConfig fresh()
{
    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    p.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    p.accelMode = HWA_HWA_MODE_FFT;
    return p;
}

// Writes parameter sets in order; the first failing call ends the step.
struct SetWriter {
    aoaProcHWAObj *obj;
    uint32_t next;
    int32_t status = SystemP_SUCCESS;
    uint8_t write(HWA_ParamConfig &p, bool cpuInterrupt)
    {
        // The index advances even after a failure, so every set keeps its fixed place. The
        // returned index lets a caller attach a DMA interrupt to that set.
        const uint8_t idx = static_cast<uint8_t>(next++);
        if (status == SystemP_SUCCESS) {
            status = HWA_configParamSet(obj->hwaHandle, idx, &p, nullptr);
        }
        if (status == SystemP_SUCCESS) {
            status = HWA_disableParamSetInterrupt(obj->hwaHandle, idx,
                                                  HWA_PARAMDONE_INTERRUPT_TYPE_CPU | HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
        }
        if (status == SystemP_SUCCESS && cpuInterrupt) {
            HWA_InterruptConfig ic;
            std::memset(&ic, 0, sizeof ic);
            ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_CPU;
            ic.cpu.callbackFn = HWA_ParamSetISR_Callback;
            ic.cpu.callbackArg = &obj->hwaSemaHandleParamset;
            status = HWA_enableParamSetInterrupt(obj->hwaHandle, idx, &ic);
        }
        return idx;
    }
};

// Each half writes one DMA-triggered Doppler FFT: ping from bank 0 into bank 1, pong from bank 2
// into bank 3. With two transmitters, two more sets per half copy the results back into the input
// bank. One transmitter therefore uses indices start and start + 1, and two use start to start +
// 5, the ranges Dopplerprocess selects. The CPU interrupt sits on each half's last set, giving one
// paramset post per gate.
int32_t aoaProcHWA_ConfigHWA_Doppler(aoaProcHWAObj *obj, const DPU_AoAProcHWA_Config *cfg)
{
    const DPU_AoAProcHWA_StaticConfig &s = cfg->staticCfg;
    const DPU_AoAProcHWA_HwaCfg &hc = cfg->hwRes.hwaCfg;
    const uint32_t mem = obj->hwaMemBankAddr[0];
    const uint32_t V = s.numVirtualAntennas;
    const uint32_t e = elemBytes(s.doppFFT_is16b);
    const bool twoTx = s.numTxAntennas >= 2u;
    SetWriter w{obj, hc.paramSetStartIdx};
    for (uint32_t half = 0; half < 2u; ++half) {
        const uint32_t in = obj->hwaMemBankAddr[2u * half] - mem;
        const uint32_t out = obj->hwaMemBankAddr[2u * half + 1u] - mem;
        HWA_ParamConfig p = fresh();
        p.triggerMode = HWA_TRIG_MODE_DMA;
        p.dmaTriggerSrc = half == 0u ? obj->hwaDmaTriggerDoppPing : obj->hwaDmaTriggerDoppPong;
        p.source.srcAddr = static_cast<uint16_t>(in);
        p.source.srcAcnt = static_cast<uint16_t>(s.numDopplerChirps - 1u);
        // The input is chirp-major: V 4-byte samples per chirp, one line per virtual antenna.
        p.source.srcAIdx = static_cast<int16_t>(V * 4u);
        p.source.srcBcnt = static_cast<uint16_t>(V - 1u);
        p.source.srcBIdx = 4;
        p.source.srcSign = HWA_SAMPLES_SIGNED;
        p.source.srcScale = 8;
        p.dest.dstAddr = static_cast<uint16_t>(out);
        p.dest.dstAcnt = static_cast<uint16_t>(s.numDopplerBins - 1u);
        // The output is bin-major: antenna v of bin d lies (d * V + v) * e bytes in, the layout
        // copyData_after_2DFFT reads through sym + d * V.
        p.dest.dstAIdx = static_cast<int16_t>(V * e);
        p.dest.dstBIdx = static_cast<int16_t>(e);
        p.dest.dstSign = HWA_SAMPLES_SIGNED;
        p.dest.dstWidth = e == 4u ? HWA_SAMPLES_WIDTH_16BIT : HWA_SAMPLES_WIDTH_32BIT;
        p.dest.dstScale = e == 4u ? 0u : 8u;
        p.accelModeArgs.fftMode.fftEn = 1;
        p.accelModeArgs.fftMode.fftSize = s.log2NumDopplerBins;
        p.accelModeArgs.fftMode.butterflyScaling = 0;
        p.accelModeArgs.fftMode.windowEn = 1;
        p.accelModeArgs.fftMode.windowStart = static_cast<uint16_t>(hc.winRamOffset);
        p.accelModeArgs.fftMode.winSymm = hc.winSym;
        w.write(p, !twoTx);
        if (twoTx) {
            // D1 copies the first transmitter's antennas back, D2 the second's
            // times the compensation vector (entry = Doppler bin).
            for (uint32_t k = 0; k < 2u; ++k) {
                // k = 0 starts at antenna 0 and k = 1 at antenna numRxAntennas. Each covers V / 2
                // antennas, which is one transmitter's share when V = 2 * numRxAntennas. For
                // example, 4 receivers with 8-byte samples put the second copy 32 bytes in.
                const uint32_t off = k * s.numRxAntennas * e;
                HWA_ParamConfig c = fresh();
                c.source.srcAddr = static_cast<uint16_t>(out + off);
                c.source.srcAcnt = static_cast<uint16_t>(s.numDopplerBins - 1u);
                c.source.srcAIdx = static_cast<int16_t>(V * e);
                c.source.srcBcnt = static_cast<uint16_t>(V / 2u - 1u);
                c.source.srcBIdx = static_cast<int16_t>(e);
                c.source.srcSign = HWA_SAMPLES_SIGNED;
                c.source.srcWidth = e == 4u ? HWA_SAMPLES_WIDTH_16BIT : HWA_SAMPLES_WIDTH_32BIT;
                c.source.srcScale = e == 4u ? 8u : 0u;
                c.dest.dstAddr = static_cast<uint16_t>(in + off);
                c.dest.dstAcnt = static_cast<uint16_t>(s.numDopplerBins - 1u);
                c.dest.dstAIdx = static_cast<int16_t>(V * e);
                c.dest.dstBIdx = static_cast<int16_t>(e);
                c.dest.dstSign = HWA_SAMPLES_SIGNED;
                c.dest.dstWidth = e == 4u ? HWA_SAMPLES_WIDTH_16BIT : HWA_SAMPLES_WIDTH_32BIT;
                c.dest.dstScale = e == 4u ? 0u : 8u;  // 32-bit data: scale 8 keeps it unchanged
                c.complexMultiply.mode = k == 1u ? HWA_COMPLEX_MULTIPLY_MODE_VECTOR_MULT : 0u;
                w.write(c, k == 1u);
            }
        }
    }
    return w.status;
}

// Writes three sets per half. The first is an azimuth FFT of each antenna row from x into y, and
// the second an elevation FFT of each azimuth bin from y back into x. The third finds the
// log2-magnitude maximum over the whole az x elevation grid and writes it from x into one record
// in y. Ping uses banks 0 and 1 and pong banks 2 and 3, the same banks as the Doppler sets, so the
// two stages run one after the other.
int32_t aoaProcHWA_ConfigHWA_AoA(aoaProcHWAObj *obj, const DPU_AoAProcHWA_Config *cfg)
{
    const DPU_AoAProcHWA_StaticConfig &s = cfg->staticCfg;
    const uint32_t mem = obj->hwaMemBankAddr[0];
    const uint32_t e = elemBytes(s.doppFFT_is16b);
    const uint32_t az = s.azimuthFFTSize;
    SetWriter w{obj, cfg->hwRes.hwaCfg.paramSetStartIdx + kDoppSets};
    for (uint32_t half = 0; half < 2u; ++half) {
        const uint32_t x = obj->hwaMemBankAddr[2u * half] - mem;
        const uint32_t y = obj->hwaMemBankAddr[2u * half + 1u] - mem;
        HWA_ParamConfig p = fresh();
        p.triggerMode = HWA_TRIG_MODE_DMA;
        p.dmaTriggerSrc = half == 0u ? obj->hwaDmaTriggerAoAPing : obj->hwaDmaTriggerAoAPong;
        p.source.srcAddr = static_cast<uint16_t>(x);
        // numRows_Antenna lines of numCols_Antenna samples, one antenna row per line.
        p.source.srcAcnt = static_cast<uint16_t>(s.numCols_Antenna - 1u);
        p.source.srcAIdx = static_cast<int16_t>(e);
        p.source.srcBcnt = static_cast<uint16_t>(s.numRows_Antenna - 1u);
        p.source.srcBIdx = static_cast<int16_t>(s.numCols_Antenna * e);
        p.source.srcSign = HWA_SAMPLES_SIGNED;
        p.source.srcWidth = e == 4u ? HWA_SAMPLES_WIDTH_16BIT : HWA_SAMPLES_WIDTH_32BIT;
        p.source.srcScale = e == 4u ? 8u : 0u;
        p.dest.dstAddr = static_cast<uint16_t>(y);
        p.dest.dstAcnt = static_cast<uint16_t>(az - 1u);
        p.dest.dstAIdx = 8;
        p.dest.dstBIdx = static_cast<int16_t>(az * 8u);
        p.dest.dstSign = HWA_SAMPLES_SIGNED;
        p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.dest.dstScale = 8;
        p.accelModeArgs.fftMode.fftEn = 1;
        p.accelModeArgs.fftMode.fftSize = s.log2NumAzimuthBins;
        w.write(p, false);

        p = fresh();
        p.source.srcAddr = static_cast<uint16_t>(y);
        // Each azimuth bin is one line that reads numRows_Antenna values az * 8 bytes apart and
        // writes elevationFFTSize values back into x at the same stride. This leaves an az x
        // elevation grid of 8-byte entries, which config limits to one bank.
        p.source.srcAcnt = static_cast<uint16_t>(s.numRows_Antenna - 1u);
        p.source.srcAIdx = static_cast<int16_t>(az * 8u);
        p.source.srcBcnt = static_cast<uint16_t>(az - 1u);
        p.source.srcBIdx = 8;
        p.source.srcSign = HWA_SAMPLES_SIGNED;
        p.source.srcWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.dest.dstAddr = static_cast<uint16_t>(x);
        p.dest.dstAcnt = static_cast<uint16_t>(s.elevationFFTSize - 1u);
        p.dest.dstAIdx = static_cast<int16_t>(az * 8u);
        p.dest.dstBIdx = 8;
        p.dest.dstSign = HWA_SAMPLES_SIGNED;
        p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.dest.dstScale = 8;
        p.accelModeArgs.fftMode.fftEn = 1;
        p.accelModeArgs.fftMode.fftSize = s.log2NumElevationBins;
        w.write(p, false);

        p = fresh();
        p.source.srcAddr = static_cast<uint16_t>(x);
        p.source.srcAcnt = static_cast<uint16_t>(az * s.elevationFFTSize - 1u);
        p.source.srcAIdx = 8;
        p.source.srcBcnt = 0;
        p.source.srcBIdx = 8;
        p.source.srcSign = HWA_SAMPLES_SIGNED;
        p.source.srcWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.dest.dstAddr = static_cast<uint16_t>(y);
        p.dest.dstAcnt = 0;
        p.dest.dstAIdx = 8;
        p.dest.dstBIdx = 8;
        p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.dest.dstScale = 8;
        p.accelModeArgs.fftMode.magLogEn = HWA_FFT_MODE_MAGNITUDE_LOG2_ENABLED;
        p.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_MAX_STATS;
        // Finishing the maximum raises a DMA interrupt on the half's output channel, which starts
        // copying the result out without the CPU.
        const uint8_t idx = w.write(p, false);
        if (w.status == SystemP_SUCCESS) {
            const DPEDMA_ChanCfg &outCh = half == 0u ? cfg->hwRes.edmaCfg.edmaOut_maxAoA.ping
                                                      : cfg->hwRes.edmaCfg.edmaOut_maxAoA.pong;
            uint8_t dmaIdx = 0;
            w.status = HWA_getDMAChanIndex(obj->hwaHandle, static_cast<uint8_t>(outCh.channel), &dmaIdx);
            if (w.status == SystemP_SUCCESS) {
                HWA_InterruptConfig ic;
                std::memset(&ic, 0, sizeof ic);
                ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_DMA;
                ic.dma.dstChannel = dmaIdx;
                w.status = HWA_enableParamSetInterrupt(obj->hwaHandle, idx, &ic);
            }
        }
    }
    return w.status;
}

// Ping carries gates 0, 2, 4... into bank 0 and pong carries gates 1, 3... into bank 2. Each is
// chained to a signature channel that fires its half's Doppler trigger. Dopplerprocess rewrites
// the source addresses and gate counts every frame; the values set here only need to lie inside
// the cube.
int32_t aoaProcHWA_configEdma_Doppler(aoaProcHWAObj *obj, DPU_AoAProcHWA_Config *cfg)
{
    DPU_AoAProcHWA_EdmaCfg &ec = cfg->hwRes.edmaCfg;
    const DPU_AoAProcHWA_StaticConfig &s = cfg->staticCfg;
    const DPU_AoAProcHWA_maxDetMatrix_Resources &m = cfg->maxDetmatrix_res;
    const uint32_t gates = *m.rangeGatesCount;
    const uint32_t cube = static_cast<uint32_t>(SOC_virtToPhy(cfg->hwRes.radar_1D_FFT_Cube.data));
    int32_t status = SystemP_SUCCESS;
    for (uint32_t half = 0; half < 2u && status == SystemP_SUCCESS; ++half) {
        DPEDMA_syncABCfg t;
        std::memset(&t, 0, sizeof t);
        // Gates beyond the caller's count are not read: the frame sets the addresses.
        const uint32_t range = half < gates ? m.range_idx_arr[half] : 0u;
        // An out-of-range index falls back to bin 0, so the address stays inside the cube.
        t.srcAddress = cube + 4u * (range < s.numRangeBins ? range : 0u);
        t.destAddress = obj->hwaMemBankAddr[2u * half];
        // One 4-byte sample per A and tx x rx x chirps samples per gate. They are read
        // numRangeBins * 4 bytes apart and packed 4 bytes apart in the bank. With dstCIdx 0, every
        // gate lands at the start of the bank.
        t.aCount = 4;
        t.bCount = static_cast<uint16_t>(s.numTxAntennas * s.numRxAntennas * s.numDopplerChirps);
        // Ping gets the rounded-up half of the gates and pong the rest; a zero count becomes 1.
        const uint32_t c = half == 0u ? (gates + 1u) / 2u : gates / 2u;
        t.cCount = static_cast<uint16_t>(c == 0u ? 1u : c);
        t.srcBIdx = static_cast<int16_t>(s.numRangeBins * 4u);
        t.dstBIdx = 4;
        t.srcCIdx = 16;
        t.dstCIdx = 0;
        DPEDMA_ChanCfg &in = half == 0u ? ec.edmaIn_rangeFFT.ping : ec.edmaIn_rangeFFT.pong;
        DPEDMA_ChanCfg &sig = half == 0u ? ec.edmaHotSigDoppler.ping : ec.edmaHotSigDoppler.pong;
        DPEDMA_ChainingCfg chain = {static_cast<uint8_t>(sig.channel), true, true};
        status = DPEDMA_configSyncAB(ec.edmaHandle, &in, &chain, &t, false, false, false, nullptr, nullptr, nullptr);
        if (status == SystemP_SUCCESS) {
            status = DPEDMAHWA_configOneHotSignature(
                ec.edmaHandle, &sig, obj->hwaHandle,
                half == 0u ? obj->hwaDmaTriggerDoppPing : obj->hwaDmaTriggerDoppPong, false);
        }
    }
    return status;
}

// Angle-matrix rows alternate between the halves: ping sends even rows to bank 0 and pong sends
// odd rows to bank 2, max_num_points / 2 each, stepping two rows at a time. Each half's output
// channel copies 4 bytes of its maximum record to maxVal_elev_azim. It then chains back to its
// input channel, so the next point loads once the previous result is out. Results interleave with
// 8-byte steps: point 2k lands at offset 8k and point 2k + 1 at 8k + 4.
int32_t aoaProcHWA_configEdma_AoA(aoaProcHWAObj *obj, DPU_AoAProcHWA_Config *cfg)
{
    DPU_AoAProcHWA_EdmaCfg &ec = cfg->hwRes.edmaCfg;
    const uint32_t row = elemBytes(cfg->staticCfg.doppFFT_is16b) * obj->antenna_array_elements;
    const uint32_t mat = static_cast<uint32_t>(SOC_virtToPhy(cfg->hwRes.angleMat.data));
    const uint32_t res = static_cast<uint32_t>(SOC_virtToPhy(cfg->hwRes.maxVal_elev_azim));
    const uint16_t halfPoints = static_cast<uint16_t>(obj->max_num_points / 2u);
    int32_t status = SystemP_SUCCESS;
    for (uint32_t half = 0; half < 2u && status == SystemP_SUCCESS; ++half) {
        DPEDMA_ChanCfg &in = half == 0u ? ec.edmaIn_dopplerFFT.ping : ec.edmaIn_dopplerFFT.pong;
        DPEDMA_ChanCfg &sig = half == 0u ? ec.edmaHotSigAoA.ping : ec.edmaHotSigAoA.pong;
        DPEDMA_ChanCfg &out = half == 0u ? ec.edmaOut_maxAoA.ping : ec.edmaOut_maxAoA.pong;
        DPEDMA_syncABCfg t;
        std::memset(&t, 0, sizeof t);
        t.srcAddress = mat + half * row;
        t.destAddress = obj->hwaMemBankAddr[2u * half];
        t.aCount = static_cast<uint16_t>(row);
        t.bCount = 1;
        t.cCount = halfPoints;
        t.srcCIdx = static_cast<int16_t>(2u * row);
        DPEDMA_ChainingCfg toSig = {static_cast<uint8_t>(sig.channel), true, true};
        status = DPEDMA_configSyncAB(ec.edmaHandle, &in, &toSig, &t, false, false, false, nullptr, nullptr, nullptr);
        if (status == SystemP_SUCCESS) {
            status = DPEDMAHWA_configOneHotSignature(
                ec.edmaHandle, &sig, obj->hwaHandle,
                half == 0u ? obj->hwaDmaTriggerAoAPing : obj->hwaDmaTriggerAoAPong, false);
        }
        if (status == SystemP_SUCCESS) {
            std::memset(&t, 0, sizeof t);
            t.srcAddress = obj->hwaMemBankAddr[2u * half + 1u];
            t.destAddress = res + half * 4u;
            t.aCount = 4;
            t.bCount = 1;
            t.cCount = halfPoints;
            t.dstCIdx = 8;
            DPEDMA_ChainingCfg back = {static_cast<uint8_t>(in.channel), true, false};
            // Only the pong output raises the completion callback. With an even point count, its
            // last transfer is the frame's last.
            const bool last = half == 1u;
            status = DPEDMA_configSyncAB(ec.edmaHandle, &out, &back, &t, true, false, last,
                                         last ? aoaProcHWA_edmaDoneIsrCallback : nullptr,
                                         last ? &obj->edmaDoneSemaHandle : nullptr, last ? cfg->hwRes.intrObj : nullptr);
        }
    }
    return status;
}

// The compensation vector is declared imaginary word first; the engine reads
// the real word first, so the words are swapped while loading.
int32_t loadVector(aoaProcHWAObj *obj, const DPU_AoAProcHWA_HwaCfg &hc)
{
    // A missing or empty vector is skipped.
    if (hc.vectorRam == nullptr || hc.vectorRamSize == 0u) {
        return SystemP_SUCCESS;
    }
    cmplx32ReIm_t chunk[32];
    const uint32_t entries = hc.vectorRamSize / 8u;
    int32_t status = SystemP_SUCCESS;
    // Loads 32 entries (256 bytes) per call. For example, 512 bytes are 64 entries written at RAM
    // offsets 0 and 256, and a shorter tail gets its own call.
    for (uint32_t first = 0; first < entries && status == SystemP_SUCCESS; first += 32u) {
        const uint32_t n = entries - first < 32u ? entries - first : 32u;
        for (uint32_t i = 0; i < n; ++i) {
            chunk[i].real = hc.vectorRam[first + i].real;
            chunk[i].imag = hc.vectorRam[first + i].imag;
        }
        status = HWA_configRam(obj->hwaHandle, HWA_RAM_TYPE_INTERNAL_RAM, reinterpret_cast<uint8_t *>(chunk), n * 8u,
                               hc.vecRamOffset * 4u + first * 8u);
    }
    return status;
}

// Negation that maps INT16_MIN to INT16_MAX, since -INT16_MIN does not fit in 16 bits; neg32 does
// the same for 32 bits.
int16_t neg16(int16_t v)
{
    return v == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-v);
}

int32_t neg32(int32_t v)
{
    return v == INT32_MIN ? INT32_MAX : -v;
}

// Gathers gate g's selected Doppler bins into rows of the angle matrix.
void copyData_after_2DFFT(aoaProcHWAObj *obj, uint32_t g)
{
    // num_points_count restarts at gate 0 and then moves past the previous gate's points, capped
    // at max_num_points. Gates must therefore be gathered in order 0, 1, 2...
    if (g == 0u) {
        num_points_count = 0u;
    } else {
        num_points_count += obj->angle_idx_doppler_count_arr[g - 1u];
        if (num_points_count > obj->max_num_points) {
            num_points_count = obj->max_num_points;
        }
    }
    const bool twoTx = obj->numTxAntennas >= 2u;
    // Even gates use the ping banks and odd gates the pong banks. With two transmitters the gather
    // reads the input bank, where the write-back sets left the result; with one it reads the FFT
    // output bank.
    const uint32_t bank = (g % 2u == 0u ? 0u : 2u) + (twoTx ? 0u : 1u);
    const uint32_t r = obj->range_idx_arr[g];
    uint32_t n = obj->angle_idx_doppler_count_arr[g];
    // Points beyond max_num_points are dropped: with 8 allowed, 6 already placed and 4 selected,
    // only 2 are copied.
    if (n > obj->max_num_points - num_points_count) {
        n = obj->max_num_points - num_points_count;  // the frame's points are capped
    }
    const uint32_t V = obj->numVirtualAntennas;
    const uint32_t E = obj->antenna_array_elements;
    for (uint32_t i = 0; i < n; ++i) {
        // doppler_idx_arr holds max_num_points entries per range bin. The mask wraps a negative
        // index, so -3 with 32 bins reads bin 29.
        const uint32_t d = static_cast<uint16_t>(obj->doppler_idx_arr[r * obj->max_num_points + i]) &
                           (obj->numDopplerBins - 1u);
        const uint32_t row = num_points_count + i;
        if (obj->doppFFT_is16b == 1u) {
            const auto *sym = reinterpret_cast<const volatile cmplx16ImRe_t *>(obj->hwaMemBankAddr[bank]) + d * V;
            // Fixed array layout built from the first four virtual antennas. Positions 0 and 5 are
            // zero, positions 1 and 4 take antennas 1 and 2 negated, position 2 takes antenna 3
            // and position 3 antenna 0. Config therefore requires V >= 4.
            cmplx16ImRe_t a[DPU_AOAPROCHWA_NUM_ARRAY_ELEMENTS] = {
                {0, 0},
                {neg16(sym[1].imag), neg16(sym[1].real)},
                {sym[3].imag, sym[3].real},
                {sym[0].imag, sym[0].real},
                {neg16(sym[2].imag), neg16(sym[2].real)},
                {0, 0}};
            // Only the first E of the six positions are copied; config keeps E equal to rows x
            // columns and within the array size.
            std::memcpy(static_cast<cmplx16ImRe_t *>(obj->angleMatBuf) + row * E, a, E * sizeof a[0]);
        } else {
            const auto *sym = reinterpret_cast<const volatile cmplx32ImRe_t *>(obj->hwaMemBankAddr[bank]) + d * V;
            cmplx32ImRe_t a[DPU_AOAPROCHWA_NUM_ARRAY_ELEMENTS] = {
                {0, 0},
                {neg32(sym[1].imag), neg32(sym[1].real)},
                {sym[3].imag, sym[3].real},
                {sym[0].imag, sym[0].real},
                {neg32(sym[2].imag), neg32(sym[2].real)},
                {0, 0}};
            std::memcpy(static_cast<cmplx32ImRe_t *>(obj->angleMatBuf) + row * E, a, E * sizeof a[0]);
        }
    }
}

// True only when n equals 2 to the power log2n with log2n below 16, e.g. 64 and 6. Zero never
// passes.
bool pow2Of(uint32_t n, uint32_t log2n)
{
    return log2n < 16u && n == (1u << log2n);
}

// Starts a channel by manual trigger; any result other than 1 is reported as
// DPEDMA_EDMA_TRIGGER_FAIL.
int32_t startInput(uint32_t baseAddr, uint32_t regionId, const DPEDMA_ChanCfg &ch)
{
    return EDMAEnableTransferRegion(baseAddr, regionId, ch.channel, EDMA_TRIG_MODE_MANUAL) == 1u
               ? SystemP_SUCCESS
               : DPEDMA_EDMA_TRIGGER_FAIL;
}

// Only the fields named in mask are applied; the rest of the cleared block is ignored.
int32_t configCommon(HWA_Handle hwa, uint32_t mask, uint16_t loops, uint8_t start, uint8_t stop)
{
    HWA_CommonConfig cc;
    std::memset(&cc, 0, sizeof cc);
    cc.configMask = mask;
    cc.numLoops = loops;
    cc.paramStartIdx = start;
    cc.paramStopIdx = stop;
    cc.fftConfig.interferenceThreshold = 0xFFFFFFu;
    return HWA_configCommon(hwa, &cc);
}

constexpr uint32_t kMaskFull = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_PARAMSTARTIDX |
                               HWA_COMMONCONFIG_MASK_PARAMSTOPIDX | HWA_COMMONCONFIG_MASK_FFT1DENABLE |
                               HWA_COMMONCONFIG_MASK_INTERFERENCETHRESHOLD;
// Used for the odd-gate pass, which changes only the loop count and the set range.
constexpr uint32_t kMaskLoop = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_PARAMSTARTIDX |
                               HWA_COMMONCONFIG_MASK_PARAMSTOPIDX;

}  // namespace

extern "C" {

// errCode may be null. Takes the four bank addresses from the accelerator's base address and bank
// size. It creates four binary semaphores at count 0, so each pend waits for a callback. Any
// failure returns null.
DPU_AoAProcHWA_Handle DPU_AoAProcHWA_init(DPU_AoAProcHWA_InitParams *initCfg, int32_t *errCode)
{
    int32_t dummy = 0;
    int32_t *err = errCode != nullptr ? errCode : &dummy;
    *err = 0;
    if (initCfg == nullptr || initCfg->hwaHandle == nullptr) {
        *err = DPU_AOAPROCHWA_EINVAL;
        return nullptr;
    }
    aoaProcHWAObj *obj = &gAoAProcHeapMem;
    std::memset(obj, 0, sizeof *obj);
    obj->initParms = *initCfg;
    obj->hwaHandle = initCfg->hwaHandle;
    HWA_MemInfo info;
    *err = HWA_getHWAMemInfo(obj->hwaHandle, &info);
    if (*err != SystemP_SUCCESS) {
        return nullptr;
    }
    if (info.numBanks < 4u) {
        *err = DPU_AOAPROCHWA_EHWARES;
        return nullptr;
    }
    for (uint32_t i = 0; i < 4u; ++i) {
        obj->hwaMemBankAddr[i] = info.baseAddress + i * info.bankSize;
    }
    if (SemaphoreP_constructBinary(&obj->edmaDoneSemaHandle, 0u) != SystemP_SUCCESS ||
        SemaphoreP_constructBinary(&obj->hwaDoneSemaHandleDopp, 0u) != SystemP_SUCCESS ||
        SemaphoreP_constructBinary(&obj->hwaDoneSemaHandleAoA, 0u) != SystemP_SUCCESS ||
        SemaphoreP_constructBinary(&obj->hwaSemaHandleParamset, 0u) != SystemP_SUCCESS) {
        *err = DPU_AOAPROCHWA_ESEMA;
        return nullptr;
    }
    return obj;
}

// Rejects a bad configuration before touching the accelerator. With the accelerator disabled, it
// then loads the vector and window RAMs, writes the Doppler and angle sets, and configures both
// EDMA stages. The first failing step returns its status. The frame's gate selection is checked
// again in Dopplerprocess.
int32_t DPU_AoAProcHWA_config(DPU_AoAProcHWA_Handle handle, DPU_AoAProcHWA_Config *cfg)
{
    aoaProcHWAObj *obj = static_cast<aoaProcHWAObj *>(handle);
    if (obj == nullptr || cfg == nullptr || cfg->hwRes.edmaCfg.edmaHandle == nullptr ||
        cfg->hwRes.hwaCfg.window == nullptr || cfg->hwRes.radar_1D_FFT_Cube.data == nullptr) {
        return DPU_AOAPROCHWA_EINVAL;
    }
    if (cfg->hwRes.radar_1D_FFT_Cube.datafmt != DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE) {
        return DPU_AOAPROCHWA_ECUBEFORMAT;
    }
    const DPU_AoAProcHWA_StaticConfig &s = cfg->staticCfg;
    const DPU_AoAProcHWA_HwaCfg &hc = cfg->hwRes.hwaCfg;
    const DPU_AoAProcHWA_maxDetMatrix_Resources &m = cfg->maxDetmatrix_res;
    const uint32_t V = static_cast<uint32_t>(s.numTxAntennas) * s.numRxAntennas;
    const uint32_t e = elemBytes(s.doppFFT_is16b);
    // A gate's input and its Doppler spectra (V x bins elements of e bytes)
    // each fill at most one bank.
    if (V * s.numDopplerChirps * 4u > kBank || V * s.numDopplerBins * e > kBank) {
        return DPU_AOAPROCHWA_EEXCEEDHWAMEM;
    }
    if (s.numRangeBins % 2u != 0u) {
        return DPU_AOAPROCHWA_EINVAL;
    }
    const uint32_t chirps = s.numDopplerChirps;
    // Window coefficients take 4 bytes each, and a symmetric window stores the first half rounded
    // up. So 63 chirps need 128 bytes, or 252 without symmetry.
    if (hc.windowSize != (hc.winSym != 0u ? 4u * ((chirps + 1u) / 2u) : 4u * chirps)) {
        return DPU_AOAPROCHWA_EWINDOWSIZE;
    }
    const uint32_t E = m.antenna_array_elements;
    const bool twoTx = s.numTxAntennas == 2u;
    // The geometry the sets and the gather rely on; an odd point count would
    // leave the pong path one array short and the frame would never end.
    if (s.numTxAntennas == 0u || s.numTxAntennas > 2u || s.numVirtualAntennas != V || V < 4u ||
        s.numRangeBins == 0u || chirps == 0u || chirps > s.numDopplerBins ||
        !pow2Of(s.numDopplerBins, s.log2NumDopplerBins) || s.numDopplerBins < 2u ||
        !pow2Of(s.azimuthFFTSize, s.log2NumAzimuthBins) || !pow2Of(s.elevationFFTSize, s.log2NumElevationBins) ||
        s.azimuthFFTSize < 2u || s.elevationFFTSize < 2u || s.numCols_Antenna == 0u || s.numRows_Antenna == 0u ||
        s.numCols_Antenna > s.azimuthFFTSize || s.numRows_Antenna > s.elevationFFTSize ||
        static_cast<uint32_t>(s.azimuthFFTSize) * s.elevationFFTSize * 8u > kBank || E == 0u ||
        E > DPU_AOAPROCHWA_NUM_ARRAY_ELEMENTS || E != static_cast<uint32_t>(s.numRows_Antenna) * s.numCols_Antenna ||
        m.max_num_points == 0u || m.max_num_points % 2u != 0u || m.rangeGatesCount == nullptr ||
        m.range_idx_arr == nullptr || m.angle_idx_doppler_count_arr == nullptr || m.doppler_idx_arr == nullptr ||
        cfg->hwRes.angleMat.data == nullptr || cfg->hwRes.angleMat.dataSize < m.max_num_points * E * e ||
        cfg->hwRes.maxVal_elev_azim == nullptr || cfg->hwRes.intrObj == nullptr ||
        cfg->hwRes.radar_1D_FFT_Cube.dataSize < V * chirps * 4u * s.numRangeBins || hc.vecRamOffset != 0u ||
        hc.vectorRamSize % 8u != 0u || hc.vectorRamSize > kVectorRamBytes ||
        (twoTx && (hc.vectorRam == nullptr || hc.vectorRamSize < s.numDopplerBins * 8u)) ||
        hc.paramSetStartIdx + kDoppSets + kAoASets > 64u) {
        return DPU_AOAPROCHWA_EINVAL;
    }
    obj->edmaHandle = cfg->hwRes.edmaCfg.edmaHandle;
    obj->edmaIn_rangeFFT = cfg->hwRes.edmaCfg.edmaIn_rangeFFT;
    obj->edmaIn_dopplerFFT = cfg->hwRes.edmaCfg.edmaIn_dopplerFFT;
    obj->numTxAntennas = s.numTxAntennas;
    obj->numRxAntennas = s.numRxAntennas;
    obj->numVirtualAntennas = s.numVirtualAntennas;
    obj->numRangeBins = s.numRangeBins;
    obj->numDopplerBins = s.numDopplerBins;
    obj->doppFFT_is16b = s.doppFFT_is16b == 1u ? 1u : 0u;
    obj->max_num_points = m.max_num_points;
    obj->antenna_array_elements = m.antenna_array_elements;
    obj->rangeGatesCount = m.rangeGatesCount;
    obj->range_idx_arr = m.range_idx_arr;
    obj->angle_idx_doppler_count_arr = m.angle_idx_doppler_count_arr;
    obj->doppler_idx_arr = m.doppler_idx_arr;
    obj->antenna_array = m.antenna_array;
    obj->radarCubebuf = static_cast<cmplx16ImRe_t *>(cfg->hwRes.radar_1D_FFT_Cube.data);
    obj->angleMatBuf = cfg->hwRes.angleMat.data;
    const uint32_t start = hc.paramSetStartIdx;
    obj->hwaParamStartIdxDopp = static_cast<uint8_t>(start);
    // Provisional stop index; Dopplerprocess sets it from the transmitter count. The angle sets
    // span start + 6 to start + 11.
    obj->hwaParamStopIdxDopp = static_cast<uint8_t>(start + 5u);
    obj->hwaParamStartIdxAoA = static_cast<uint8_t>(start + 6u);
    obj->hwaParamStopIdxAoA = static_cast<uint8_t>(start + 11u);
    obj->hwaAoANumLoops = static_cast<uint16_t>((m.max_num_points + 1u) / 2u);
    // The accelerator stays disabled while the RAMs and sets are written.
    int32_t status = HWA_enable(obj->hwaHandle, 0);
    if (status == SystemP_SUCCESS) {
        status = loadVector(obj, hc);
    }
    if (status == SystemP_SUCCESS) {
        status = HWA_configRam(obj->hwaHandle, HWA_RAM_TYPE_WINDOW_RAM, reinterpret_cast<uint8_t *>(hc.window),
                               hc.windowSize, hc.winRamOffset * 4u);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    obj->hwaDmaTriggerDoppPing = hc.hwaDmaTriggerDoppPing;
    obj->hwaDmaTriggerDoppPong = hc.hwaDmaTriggerDoppPong;
    obj->hwaDmaTriggerAoAPing = hc.hwaDmaTriggerAoAPing;
    obj->hwaDmaTriggerAoAPong = hc.hwaDmaTriggerAoAPong;
    status = aoaProcHWA_ConfigHWA_Doppler(obj, cfg);
    if (status == SystemP_SUCCESS) {
        status = aoaProcHWA_ConfigHWA_AoA(obj, cfg);
    }
    if (status == SystemP_SUCCESS) {
        status = aoaProcHWA_configEdma_Doppler(obj, cfg);
    }
    if (status == SystemP_SUCCESS) {
        status = aoaProcHWA_configEdma_AoA(obj, cfg);
    }
    return status;
}

// Per frame, it checks the selection, programs each input channel's gate count and first source,
// and then runs the gates in ping-pong pairs. For gate i it triggers the input, points the idle
// channel at gate i + 1, waits for gate i's paramset interrupt and gathers the gate. An odd last
// gate then gets a one-loop pass over the ping sets only.
int32_t DPU_AoAProcHWA_Dopplerprocess(DPU_AoAProcHWA_Handle handle, DPU_AoAProcHWA_OutParams *outParams)
{
    (void)outParams;
    aoaProcHWAObj *obj = static_cast<aoaProcHWAObj *>(handle);
    if (obj == nullptr) {
        return DPU_AOAPROCHWA_EINVAL;
    }
    // The frame's selection: at least two gates (the ping-pong loops need a
    // pair), range bins inside the cube, no gate with more points than a frame.
    const uint32_t G = *obj->rangeGatesCount;
    if (G < 2u) {
        return DPU_AOAPROCHWA_EINVAL;
    }
    for (uint32_t g = 0; g < G; ++g) {
        if (obj->range_idx_arr[g] >= obj->numRangeBins || obj->angle_idx_doppler_count_arr[g] > obj->max_num_points) {
            return DPU_AOAPROCHWA_EINVAL;
        }
    }
    obj->inProgress = true;
    const uint32_t baseAddr = EDMA_getBaseAddr(obj->edmaHandle);
    DebugP_assert(baseAddr != 0u);
    const uint32_t regionId = EDMA_getRegionId(obj->edmaHandle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    HWA_Handle hwa = obj->hwaHandle;
    const bool twoTx = obj->numTxAntennas >= 2u;
    const uint32_t cube = static_cast<uint32_t>(SOC_virtToPhy(obj->radarCubebuf));
    const DPEDMA_ChanCfg &ping = obj->edmaIn_rangeFFT.ping;
    const DPEDMA_ChanCfg &pong = obj->edmaIn_rangeFFT.pong;
    int32_t status = HWA_enableDoneInterrupt(hwa, aoaProcHWADoneIsrCallback_Doppler, &obj->hwaDoneSemaHandleDopp);
    if (status == SystemP_SUCCESS) {
        obj->hwaDoppNumLoops = static_cast<uint16_t>(G / 2u);
        obj->hwaDoppNumLoops1 = static_cast<uint16_t>(G % 2u);
        // PaRAM entry 7 takes the gate count and entry 1 the source address. For example, G = 5
        // gives ping 3 gates and pong 2.
        EDMADmaSetPaRAMEntry(baseAddr, ping.channel, 7u, (G + 1u) / 2u);
        EDMADmaSetPaRAMEntry(baseAddr, pong.channel, 7u, G / 2u);
        EDMADmaSetPaRAMEntry(baseAddr, ping.channel, 1u, cube + 4u * obj->range_idx_arr[0]);
        EDMADmaSetPaRAMEntry(baseAddr, pong.channel, 1u, cube + 4u * obj->range_idx_arr[1]);
        const uint8_t start = obj->hwaParamStartIdxDopp;
        // Two transmitters run all six sets; one runs only the two D0 sets.
        obj->hwaParamStopIdxDopp = static_cast<uint8_t>(start + (twoTx ? 5u : 1u));
        status = configCommon(hwa, kMaskFull, obj->hwaDoppNumLoops, start, obj->hwaParamStopIdxDopp);
    }
    if (status == SystemP_SUCCESS) {
        status = HWA_enable(hwa, 1);
    }
    // 2 * (G / 2) covers the gates that form pairs; G = 5 runs gates 0 to 3 here.
    for (uint32_t i = 0; status == SystemP_SUCCESS && i < 2u * obj->hwaDoppNumLoops; ++i) {
        const bool even = i % 2u == 0u;
        status = startInput(baseAddr, regionId, even ? ping : pong);
        if (status != SystemP_SUCCESS) {
            break;
        }
        if (i + 1u < G) {  // the last gate has no successor to prepare
            EDMADmaSetPaRAMEntry(baseAddr, even ? pong.channel : ping.channel, 1u,
                                 cube + 4u * obj->range_idx_arr[i + 1u]);
        }
        (void)SemaphoreP_pend(&obj->hwaSemaHandleParamset, SystemP_WAIT_FOREVER_TICKS);
        // Gate i's bank is next reused by gate i + 2, whose input is triggered only in a later
        // pass, so the gather finishes before the bank is overwritten.
        copyData_after_2DFFT(obj, i);
    }
    if (status == SystemP_SUCCESS) {
        (void)SemaphoreP_pend(&obj->hwaDoneSemaHandleDopp, SystemP_WAIT_FOREVER_TICKS);
    }
    // For odd G, the ping channel was already pointed at gate G - 1 while gate G - 2 ran.
    if (status == SystemP_SUCCESS && obj->hwaDoppNumLoops1 != 0u) {
        status = HWA_enable(hwa, 0);
        if (status == SystemP_SUCCESS) {
            status = HWA_enableDoneInterrupt(hwa, aoaProcHWADoneIsrCallback_Doppler, &obj->hwaDoneSemaHandleDopp);
        }
        if (status == SystemP_SUCCESS) {
            const uint8_t start = obj->hwaParamStartIdxDopp;
            // One loop over ping's sets only: D0 to D2 with two transmitters, D0 alone with one.
            status = configCommon(hwa, kMaskLoop, 1u, start, static_cast<uint8_t>(start + (twoTx ? 2u : 0u)));
        }
        if (status == SystemP_SUCCESS) {
            status = HWA_enable(hwa, 1);
        }
        if (status == SystemP_SUCCESS) {
            status = startInput(baseAddr, regionId, ping);
        }
        if (status == SystemP_SUCCESS) {
            (void)SemaphoreP_pend(&obj->hwaSemaHandleParamset, SystemP_WAIT_FOREVER_TICKS);
            copyData_after_2DFFT(obj, G - 1u);
            (void)SemaphoreP_pend(&obj->hwaDoneSemaHandleDopp, SystemP_WAIT_FOREVER_TICKS);
        }
    }
    (void)HWA_disableDoneInterrupt(hwa);
    // The accelerator is disabled whatever happened, and an earlier failure takes precedence over
    // this status.
    const int32_t off = HWA_enable(hwa, 0);
    if (status == SystemP_SUCCESS) {
        status = off;
    }
    obj->inProgress = false;
    return status;
}

// Needs the angle matrix filled by Dopplerprocess. Triggering each input channel once starts the
// chained transfers. Each point moves in, through the three angle sets and out, and the output
// channel re-arms its input, so no further CPU work follows. The call waits for the accelerator's
// done interrupt after hwaAoANumLoops loops, then for the EDMA completion of the last result.
int32_t DPU_AoAProcHWA_AoAprocess(DPU_AoAProcHWA_Handle handle, DPU_AoAProcHWA_OutParams *outParams)
{
    (void)outParams;
    aoaProcHWAObj *obj = static_cast<aoaProcHWAObj *>(handle);
    if (obj == nullptr) {
        return DPU_AOAPROCHWA_EINVAL;
    }
    obj->inProgress = true;
    const uint32_t baseAddr = EDMA_getBaseAddr(obj->edmaHandle);
    DebugP_assert(baseAddr != 0u);
    const uint32_t regionId = EDMA_getRegionId(obj->edmaHandle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    HWA_Handle hwa = obj->hwaHandle;
    int32_t status = HWA_enableDoneInterrupt(hwa, aoaProcHWADoneIsrCallback_AoA, &obj->hwaDoneSemaHandleAoA);
    if (status == SystemP_SUCCESS) {
        status = configCommon(hwa, kMaskFull, obj->hwaAoANumLoops, obj->hwaParamStartIdxAoA, obj->hwaParamStopIdxAoA);
    }
    if (status == SystemP_SUCCESS) {
        status = HWA_enable(hwa, 1);
    }
    if (status == SystemP_SUCCESS) {
        status = startInput(baseAddr, regionId, obj->edmaIn_dopplerFFT.ping);
    }
    if (status == SystemP_SUCCESS) {
        status = startInput(baseAddr, regionId, obj->edmaIn_dopplerFFT.pong);
    }
    if (status == SystemP_SUCCESS) {
        (void)SemaphoreP_pend(&obj->hwaDoneSemaHandleAoA, SystemP_WAIT_FOREVER_TICKS);
    }
    (void)HWA_disableDoneInterrupt(hwa);
    const int32_t off = HWA_enable(hwa, 0);
    if (status == SystemP_SUCCESS) {
        status = off;
    }
    // The EDMA wait is skipped after a failure, so a failed run does not block on it.
    if (status == SystemP_SUCCESS) {
        (void)SemaphoreP_pend(&obj->edmaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
    }
    obj->inProgress = false;
    return status;
}

// Destroys the completion semaphores; the static object itself stays in place.
int32_t DPU_AoAProcHWA_deinit(DPU_AoAProcHWA_Handle handle)
{
    aoaProcHWAObj *obj = static_cast<aoaProcHWAObj *>(handle);
    if (obj == nullptr) {
        return DPU_AOAPROCHWA_EINVAL;
    }
    SemaphoreP_destruct(&obj->edmaDoneSemaHandle);
    SemaphoreP_destruct(&obj->hwaDoneSemaHandleDopp);
    SemaphoreP_destruct(&obj->hwaDoneSemaHandleAoA);
    return SystemP_SUCCESS;
}

}  // extern "C"
