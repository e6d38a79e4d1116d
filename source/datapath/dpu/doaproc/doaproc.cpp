// Direction-of-arrival unit (see doaproc.h): per range bin, as one accelerator
// job of numRangeBins loops paced by chained EDMA channels.
#include <cmath>
#include <cstring>

#include <datapath/dpu/doaproc/doaproc.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>
#include <utils/mathutils/mathutils.h>

namespace {

constexpr uint32_t kBank = 16384u;
constexpr uint32_t kStats = 0x2000u;  // statistics records from this offset of a bank

struct DPU_DoaProc_Obj {
    HWA_Handle hwaHandle;
    EDMA_Handle edmaHandle;
    uint32_t edmaInstanceId;
    DPU_DoaProc_Edma edmaIn;
    DPEDMA_ChanCfg edmaDetMatOut;
    DPEDMA_ChanCfg edmaInterLoopIn;
    SemaphoreP_Object hwaDoneSemaHandle;
    SemaphoreP_Object edmaDoneSemaHandle;
    bool inProgress;
    uint8_t hwaDmaTriggerSourceChan;
    uint16_t hwaNumLoops;
    uint8_t hwaParamStartIdx;
    uint8_t hwaParamStopIdx;
    uint32_t hwaMemBankAddr[4];
    uint8_t dopFftSumDiv;
    // Reloaded at every frame: another unit may have used the RAMs.
    DPU_DoaProc_HwaCfg hwaCfg;
    // The vector RAM's contents: the receive-channel coefficients, or the
    // time-division Doppler compensation of every Doppler row.
    cmplx32ReIm_t comp[256];
    uint32_t compBytes;
};

alignas(64) DPU_DoaProc_Obj gDoaProcHeapMem;

void doaProc_hwaDoneIsrCallback(void *arg)
{
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

void doaProc_edmaDoneIsrCallback(Edma_IntrHandle, void *arg)
{
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

struct Geometry {
    uint32_t V, N, L, P, outDop, elem;
    bool twoD;
    uint8_t sel;
};

Geometry geometryOf(const DPU_DoaProc_StaticConfig &s)
{
    Geometry g{};
    g.V = static_cast<uint32_t>(s.numTxAntennas) * s.numRxAntennas;
    g.N = s.angleDimension >= 1u ? s.azimuthFftSize : 1u;
    g.L = s.angleDimension == 2u ? s.elevationFftSize : 1u;
    g.P = static_cast<uint32_t>(s.numAntRow) * s.numAntCol;
    g.outDop = s.isStaticClutterRemovalEnabled ? s.numDopplerBins - 1u : s.numDopplerBins;
    g.elem = s.isDetMatrixLogScale ? 2u : 4u;
    g.twoD = s.angleDimension == 2u;
    g.sel = s.selectCoherentPeakInDopplerDim;
    return g;
}

// How the transmitters share the chirps, from txMultiplexing and the older
// isTdmDopplerCompensationEnabled (which says time division); 0 when the
// frame is not served: two or more transmitters without a choice, a
// contradicting pair, Doppler division, BPM of other than two transmitters.
uint8_t txMultiplexingOf(const DPU_DoaProc_StaticConfig &s)
{
    if (s.numTxAntennas < 2u) {
        return DPU_DOAPROC_TXMUX_NOT_STATED;
    }
    uint8_t mux = s.txMultiplexing;
    if (mux == DPU_DOAPROC_TXMUX_NOT_STATED && s.isTdmDopplerCompensationEnabled) {
        mux = DPU_DOAPROC_TXMUX_TIME;
    }
    if (mux == DPU_DOAPROC_TXMUX_TIME) {
        return mux;
    }
    if (mux == DPU_DOAPROC_TXMUX_BPM && !s.isTdmDopplerCompensationEnabled && s.numTxAntennas == 2u) {
        return mux;
    }
    return DPU_DOAPROC_TXMUX_NOT_STATED;
}

struct SetWriter {
    HWA_Handle h;
    uint32_t next;
    int32_t status = SystemP_SUCCESS;
    uint8_t write(HWA_ParamConfig &p)
    {
        const uint8_t idx = static_cast<uint8_t>(next++);
        if (status == SystemP_SUCCESS) {
            status = HWA_configParamSet(h, idx, &p, nullptr);
        }
        if (status == SystemP_SUCCESS) {
            status = HWA_disableParamSetInterrupt(h, idx,
                                                  HWA_PARAMDONE_INTERRUPT_TYPE_CPU | HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
        }
        return idx;
    }
};

HWA_ParamConfig fresh()
{
    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    p.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    p.accelMode = HWA_HWA_MODE_FFT;
    return p;
}

void statsSet(HWA_ParamConfig &p, uint32_t src, uint32_t dst, const Geometry &g, uint8_t outMode)
{
    p.source.srcAddr = static_cast<uint16_t>(src);
    p.source.srcAcnt = static_cast<uint16_t>(g.outDop - 1u);
    p.source.srcAIdx = static_cast<int16_t>(g.N * g.L * 4u);
    p.source.srcBcnt = static_cast<uint16_t>(g.N * g.L - 1u);
    p.source.srcBIdx = 4;
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.source.srcWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.source.srcSign = HWA_SAMPLES_UNSIGNED;
    p.dest.dstAddr = static_cast<uint16_t>(dst);
    p.dest.dstAcnt = 4095;
    p.dest.dstAIdx = 8;
    p.dest.dstBIdx = 8;
    p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.dest.dstScale = 8;
    p.accelModeArgs.fftMode.fftOutMode = outMode;
}

// Time-division compensation, in place on the Doppler spectra of the array
// (b2: Doppler row d at d x P positions): every run of a mapping row's virtual
// antennas that belong to transmitter k >= 1 is multiplied, Doppler row by
// row, by the vector RAM's entry for that row, k times (the vector holds one
// transmitter slot's phase).
void tdmCompensationSets(SetWriter &w, const DPU_DoaProc_StaticConfig &s, const DPU_DoaProc_HWA_Option_Cfg &map,
                         const Geometry &g, uint32_t spectra)
{
    for (uint32_t i = 0; i < map.numDopFftParams; ++i) {
        const DPU_DoaProc_HWA_Doppler_Fft_Cfg &row = map.dopFftCfg[i];
        if (row.scale == 0) {
            continue;
        }
        auto txOf = [&](uint32_t j) {
            return (row.srcAddrOffset + static_cast<int32_t>(j) * row.srcBidx) / s.numRxAntennas;
        };
        uint32_t j = 0;
        while (j < row.srcBcnt) {
            const uint32_t first = j;
            const int32_t tx = txOf(j);
            while (j < row.srcBcnt && txOf(j) == tx) {
                ++j;
            }
            for (int32_t k = 0; k < tx; ++k) {
                HWA_ParamConfig p = fresh();
                p.accelMode = HWA_HWA_MODE_NONE;  // pass-through: the only core that may work in place
                const uint32_t pos =
                    static_cast<uint32_t>(row.dstAddrOffset + static_cast<int32_t>(first) * row.dstBidx);
                p.source.srcAddr = static_cast<uint16_t>(spectra + pos * 8u);
                p.source.srcAcnt = static_cast<uint16_t>(g.outDop - 1u);
                p.source.srcAIdx = static_cast<int16_t>(g.P * 8u);
                p.source.srcBcnt = static_cast<uint16_t>(j - first - 1u);
                p.source.srcBIdx = static_cast<int16_t>(row.dstBidx * 8);
                p.source.srcWidth = HWA_SAMPLES_WIDTH_32BIT;
                p.source.srcSign = HWA_SAMPLES_SIGNED;
                p.dest.dstAddr = p.source.srcAddr;
                p.dest.dstAcnt = p.source.srcAcnt;
                p.dest.dstAIdx = p.source.srcAIdx;
                p.dest.dstBIdx = p.source.srcBIdx;
                p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
                p.dest.dstSign = HWA_SAMPLES_SIGNED;
                p.dest.dstScale = 8;
                p.complexMultiply.mode = HWA_COMPLEX_MULTIPLY_MODE_VECTOR_MULT;
                w.write(p);
            }
        }
    }
}

// The vector RAM for time-division compensation: entry a (Doppler row a, bin
// a + 1 with static clutter removal) turns by -2 pi d / (N x numTx), d the
// signed bin, in Q20.
uint32_t tdmCompensationVector(const DPU_DoaProc_StaticConfig &s, const Geometry &g, cmplx32ReIm_t *v)
{
    const int32_t N = s.numDopplerBins;
    const int32_t skip = s.isStaticClutterRemovalEnabled ? 1 : 0;
    for (uint32_t a = 0; a < g.outDop; ++a) {
        int32_t d = static_cast<int32_t>(a) + skip;
        d = d >= N / 2 ? d - N : d;
        const double turn = -2.0 * 3.14159265358979323846 * d / (static_cast<double>(N) * s.numTxAntennas);
        v[a].real = static_cast<int32_t>(std::lround(std::cos(turn) * 1048576.0));
        v[a].imag = static_cast<int32_t>(std::lround(std::sin(turn) * 1048576.0));
    }
    return g.outDop * 8u;
}

int32_t doaProc_configHwa(DPU_DoaProc_Obj *obj, const DPU_DoaProc_Config *cfg, uint8_t *lastSet)
{
    const DPU_DoaProc_StaticConfig &s = cfg->staticCfg;
    const DPU_DoaProc_HwaCfg &hc = cfg->hwRes.hwaCfg;
    const Geometry g = geometryOf(s);
    const uint32_t mem = obj->hwaMemBankAddr[0];
    const uint32_t b[4] = {0u, obj->hwaMemBankAddr[1] - mem, obj->hwaMemBankAddr[2] - mem,
                           obj->hwaMemBankAddr[3] - mem};
    const bool comp = s.isRxChGainPhaseCompensationEnabled;
    SetWriter w{obj->hwaHandle, hc.paramSetStartIdx};
    obj->dopFftSumDiv = 0;
    if (comp) {
        HWA_ParamConfig p = fresh();
        p.triggerMode = HWA_TRIG_MODE_DMA;
        p.dmaTriggerSrc = hc.dmaTrigSrcChan;
        p.source.srcAddr = static_cast<uint16_t>(hc.hwaMemInpAddr - mem);
        p.source.srcAcnt = static_cast<uint16_t>(g.V - 1u);
        p.source.srcAIdx = 4;
        p.source.srcBcnt = static_cast<uint16_t>(s.numDopplerChirps - 1u);
        p.source.srcBIdx = static_cast<int16_t>(g.V * 4u);
        p.source.srcSign = HWA_SAMPLES_SIGNED;
        p.source.srcScale = 8;
        p.dest.dstAddr = static_cast<uint16_t>(b[0]);
        p.dest.dstAcnt = static_cast<uint16_t>(g.V - 1u);
        p.dest.dstAIdx = 4;
        p.dest.dstBIdx = static_cast<int16_t>(g.V * 4u);
        p.dest.dstSign = HWA_SAMPLES_SIGNED;
        p.complexMultiply.mode = HWA_COMPLEX_MULTIPLY_MODE_VECTOR_MULT;
        w.write(p);
    }
    const DPU_DoaProc_HWA_Option_Cfg &map = hc.doaRngGateCfg;
    for (uint32_t i = 0; i < map.numDopFftParams; ++i) {
        const DPU_DoaProc_HWA_Doppler_Fft_Cfg &row = map.dopFftCfg[i];
        HWA_ParamConfig p = fresh();
        if (i == 0u && !comp) {
            p.triggerMode = HWA_TRIG_MODE_DMA;
            p.dmaTriggerSrc = hc.dmaTrigSrcChan;
        }
        p.source.srcAddr = static_cast<uint16_t>(b[0] + static_cast<uint32_t>(row.srcAddrOffset) * 4u);
        p.source.srcAcnt = static_cast<uint16_t>(s.numDopplerChirps - 1u);
        p.source.srcAIdx = static_cast<int16_t>(g.V * 4u);
        p.source.srcBcnt = static_cast<uint16_t>(row.srcBcnt - 1u);
        p.source.srcBIdx = static_cast<int16_t>(row.srcBidx * 4);
        p.source.srcSign = HWA_SAMPLES_SIGNED;
        p.source.srcScale = 8;
        p.dest.dstAddr = static_cast<uint16_t>(b[2] + static_cast<uint32_t>(row.dstAddrOffset) * 8u);
        p.dest.dstAcnt = static_cast<uint16_t>(s.numDopplerBins - 1u);
        p.dest.dstAIdx = static_cast<int16_t>(g.P * 8u);
        p.dest.dstBIdx = static_cast<int16_t>(row.dstBidx * 8);
        p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.dest.dstSign = HWA_SAMPLES_SIGNED;
        p.dest.dstScale = 8;
        p.dest.dstSkipInit = s.isStaticClutterRemovalEnabled ? 1u : 0u;
        p.accelModeArgs.fftMode.fftEn = 1;
        p.accelModeArgs.fftMode.fftSize = s.log2NumDopplerBins;
        p.accelModeArgs.fftMode.butterflyScaling = static_cast<uint16_t>((s.numDopplerBins - 1u) >> 5);
        p.complexMultiply.mode = row.scale == 0 ? HWA_COMPLEX_MULTIPLY_MODE_SCALAR_MULT : 0u;
        w.write(p);
    }
    if (txMultiplexingOf(s) == DPU_DOAPROC_TXMUX_TIME) {
        tdmCompensationSets(w, s, map, g, b[2]);
    }
    for (uint32_t row = 0; row < s.numAntRow; ++row) {
        HWA_ParamConfig p = fresh();
        p.source.srcAddr = static_cast<uint16_t>(b[2] + row * s.numAntCol * 8u);
        p.source.srcAcnt = static_cast<uint16_t>(s.numAntCol - 1u);
        p.source.srcAIdx = 8;
        p.source.srcBcnt = static_cast<uint16_t>(g.outDop - 1u);
        p.source.srcBIdx = static_cast<int16_t>(g.P * 8u);
        p.source.srcWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.source.srcSign = HWA_SAMPLES_SIGNED;
        const uint32_t cell = g.twoD ? 8u : 4u;
        p.dest.dstAddr = static_cast<uint16_t>(b[0] + row * g.outDop * g.N * cell);
        p.dest.dstAcnt = static_cast<uint16_t>(g.N - 1u);
        p.dest.dstAIdx = static_cast<int16_t>(cell);
        p.dest.dstBIdx = static_cast<int16_t>(g.N * cell);
        p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.dest.dstScale = 8;
        if (g.twoD) {
            p.dest.dstSign = HWA_SAMPLES_SIGNED;
        } else {
            p.dest.dstRealComplex = HWA_SAMPLES_FORMAT_REAL;
            p.dest.dstSign = HWA_SAMPLES_UNSIGNED;
            p.accelModeArgs.fftMode.magLogEn = HWA_FFT_MODE_MAGNITUDE_ONLY_ENABLED;
        }
        p.accelModeArgs.fftMode.fftEn = g.N >= 2u ? 1u : 0u;
        p.accelModeArgs.fftMode.fftSize = static_cast<uint8_t>(mathUtils_ceilLog2(g.N));
        p.accelModeArgs.fftMode.windowEn = 1;
        p.accelModeArgs.fftMode.windowStart = static_cast<uint16_t>(hc.winRamOffset);
        p.accelModeArgs.fftMode.winSymm = hc.winSym;
        w.write(p);
    }
    if (g.twoD) {
        HWA_ParamConfig p = fresh();
        p.source.srcAddr = static_cast<uint16_t>(b[0]);
        p.source.srcAcnt = static_cast<uint16_t>(s.numAntRow - 1u);
        p.source.srcAIdx = static_cast<int16_t>(g.N * g.outDop * 8u);
        p.source.srcBcnt = static_cast<uint16_t>(g.N * g.outDop - 1u);
        p.source.srcBIdx = 8;
        p.source.srcWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.source.srcSign = HWA_SAMPLES_SIGNED;
        p.dest.dstAddr = static_cast<uint16_t>(b[2]);
        p.dest.dstAcnt = static_cast<uint16_t>(s.elevationFftSize - 1u);
        p.dest.dstAIdx = 4;
        p.dest.dstBIdx = static_cast<int16_t>(s.elevationFftSize * 4u);
        p.dest.dstRealComplex = HWA_SAMPLES_FORMAT_REAL;
        p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.dest.dstSign = HWA_SAMPLES_UNSIGNED;
        p.dest.dstScale = 8;
        p.accelModeArgs.fftMode.fftEn = 1;
        p.accelModeArgs.fftMode.fftSize = static_cast<uint8_t>(mathUtils_ceilLog2(s.elevationFftSize));
        p.accelModeArgs.fftMode.windowEn = 1;
        p.accelModeArgs.fftMode.windowStart = static_cast<uint16_t>(hc.winRamOffset);
        p.accelModeArgs.fftMode.winSymm = hc.winSym;
        p.accelModeArgs.fftMode.magLogEn = HWA_FFT_MODE_MAGNITUDE_ONLY_ENABLED;
        w.write(p);
    }
    const uint32_t spectra = g.twoD ? b[2] : b[0];
    const uint32_t statsBank = g.twoD ? b[1] : b[2];
    uint8_t last = 0;
    if (g.sel == 1u || g.sel == 2u) {
        HWA_ParamConfig p = fresh();
        statsSet(p, spectra, statsBank + kStats, g, HWA_FFT_MODE_OUTPUT_MAX_STATS);
        last = w.write(p);
    }
    if (g.sel == 0u || g.sel == 2u) {
        HWA_ParamConfig p = fresh();
        statsSet(p, spectra, statsBank, g, HWA_FFT_MODE_OUTPUT_SUM_STATS);
        last = w.write(p);
    }
    if (g.twoD) {
        HWA_ParamConfig p = fresh();
        p.source.srcAddr = static_cast<uint16_t>(g.sel == 1u ? b[1] + kStats + 4u : b[1] + 4u);
        p.source.srcAcnt = static_cast<uint16_t>(s.elevationFftSize - 1u);
        p.source.srcAIdx = 8;
        p.source.srcBcnt = static_cast<uint16_t>(g.N - 1u);
        p.source.srcBIdx = static_cast<int16_t>(s.elevationFftSize * 8u);
        p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
        p.source.srcWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.source.srcSign = HWA_SAMPLES_UNSIGNED;
        p.dest.dstAddr = static_cast<uint16_t>(b[0] + kStats);
        p.dest.dstAcnt = 4095;
        p.dest.dstAIdx = 8;
        p.dest.dstBIdx = 8;
        p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
        p.dest.dstScale = 8;
        p.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_MAX_STATS;
        p.accelModeArgs.fftMode.magLogEn = s.isDetMatrixLogScale ? 3u : 0u;
        last = w.write(p);
    }
    if (w.status != SystemP_SUCCESS) {
        return w.status;
    }
    uint8_t dmaIdx = 0;
    int32_t status = HWA_getDMAChanIndex(obj->hwaHandle, static_cast<uint8_t>(cfg->hwRes.edmaCfg.edmaDetMatOut.channel),
                                         &dmaIdx);
    if (status == SystemP_SUCCESS) {
        HWA_InterruptConfig ic;
        std::memset(&ic, 0, sizeof ic);
        ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_DMA;
        ic.dma.dstChannel = dmaIdx;
        status = HWA_enableParamSetInterrupt(obj->hwaHandle, last, &ic);
    }
    *lastSet = last;
    return status;
}

int32_t doaProc_configEdma(DPU_DoaProc_Obj *obj, DPU_DoaProc_Config *cfg)
{
    DPU_DoaProc_EdmaCfg &ec = cfg->hwRes.edmaCfg;
    const DPU_DoaProc_StaticConfig &s = cfg->staticCfg;
    const Geometry g = geometryOf(s);
    const uint32_t *bank = obj->hwaMemBankAddr;
    EDMA_Handle h = ec.edmaHandle;
    DPEDMA_ChanCfg &in = ec.edmaIn.chunk[0];
    DPEDMA_syncABCfg t;
    std::memset(&t, 0, sizeof t);
    t.srcAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cfg->hwRes.radarCube.data));
    t.destAddress = s.isRxChGainPhaseCompensationEnabled ? cfg->hwRes.hwaCfg.hwaMemInpAddr : bank[0];
    t.aCount = 4;
    t.bCount = static_cast<uint16_t>(g.V * s.numDopplerChirps);
    t.cCount = s.numRangeBins;
    t.srcBIdx = static_cast<int16_t>(s.numRangeBins * 4u);
    t.dstBIdx = 4;
    t.srcCIdx = 4;
    DPEDMA_ChainingCfg toSig = {static_cast<uint8_t>(ec.edmaHotSig.channel), true, true};
    int32_t status = DPEDMA_configSyncAB(h, &in, &toSig, &t, false, false, false, nullptr, nullptr, nullptr);
    if (status == SystemP_SUCCESS) {
        status = DPEDMAHWA_configOneHotSignature(h, &ec.edmaHotSig, obj->hwaHandle, obj->hwaDmaTriggerSourceChan,
                                                 false);
    }
    // The output channels in chain order; the last one chains back to the input.
    DPEDMA_ChanCfg *chain[3] = {&ec.edmaDetMatOut, nullptr, nullptr};
    uint32_t n = 1;
    if (g.twoD) {
        chain[n++] = &ec.elevIndMatOut;
    }
    if (g.sel == 1u || g.sel == 2u) {
        chain[n++] = &ec.dopIndMatOut;
    }
    const uint32_t statsBank = g.twoD ? bank[1] : bank[2];
    for (uint32_t k = 0; k < n && status == SystemP_SUCCESS; ++k) {
        std::memset(&t, 0, sizeof t);
        const bool last = k + 1u == n;
        if (chain[k] == &ec.edmaDetMatOut) {
            t.srcAddress = g.twoD ? bank[0] + kStats + 4u : (g.sel == 1u ? bank[2] + kStats + 4u : bank[2] + 4u);
            t.destAddress = static_cast<uint32_t>(SOC_virtToPhy(cfg->hwRes.detMatrix.data));
            t.aCount = static_cast<uint16_t>(g.elem);
            t.bCount = static_cast<uint16_t>(g.N);
            t.dstBIdx = static_cast<int16_t>(g.elem);
            t.dstCIdx = static_cast<int16_t>(g.N * g.elem);
        } else if (chain[k] == &ec.elevIndMatOut) {
            t.srcAddress = bank[0] + kStats;
            t.destAddress = static_cast<uint32_t>(SOC_virtToPhy(cfg->hwRes.elevationIndexMatrix.data));
            t.aCount = 1;
            t.bCount = static_cast<uint16_t>(g.N);
            t.dstBIdx = 1;
            t.dstCIdx = static_cast<int16_t>(g.N);
        } else {
            t.srcAddress = statsBank + kStats;
            t.destAddress = static_cast<uint32_t>(SOC_virtToPhy(cfg->hwRes.dopplerIndexMatrix.data));
            t.aCount = 1;
            t.bCount = static_cast<uint16_t>(g.N * g.L);
            t.dstBIdx = 1;
            t.dstCIdx = static_cast<int16_t>(g.N * g.L);
        }
        t.cCount = s.numRangeBins;
        t.srcBIdx = 8;
        const DPEDMA_ChanCfg &next = last ? in : *chain[k + 1u];
        DPEDMA_ChainingCfg c = {static_cast<uint8_t>(next.channel), true, !last};
        status = DPEDMA_configSyncTransfer(h, chain[k], &c, &t, k == 0u, false, last,
                                           last ? doaProc_edmaDoneIsrCallback : nullptr,
                                           last ? &obj->edmaDoneSemaHandle : nullptr, ec.intrObj, 1u);
    }
    return status;
}

int32_t loadRams(DPU_DoaProc_Obj *obj)
{
    int32_t status = HWA_configRam(obj->hwaHandle, HWA_RAM_TYPE_WINDOW_RAM,
                                   reinterpret_cast<uint8_t *>(obj->hwaCfg.window), obj->hwaCfg.windowSize,
                                   obj->hwaCfg.winRamOffset * 4u);
    if (status == SystemP_SUCCESS && obj->compBytes != 0u) {
        status = HWA_configRam(obj->hwaHandle, HWA_RAM_TYPE_INTERNAL_RAM, reinterpret_cast<uint8_t *>(obj->comp),
                               obj->compBytes, 0);
    }
    return status;
}

bool mappingFits(const DPU_DoaProc_StaticConfig &s, const DPU_DoaProc_HWA_Option_Cfg &m, uint32_t V, uint32_t P)
{
    if (m.numDopFftParams == 0u || m.numDopFftParams > DPU_DOAPROC_MAX_NUM_DOPFFT_PARAMS) {
        return false;
    }
    (void)s;
    for (uint32_t i = 0; i < m.numDopFftParams; ++i) {
        const DPU_DoaProc_HWA_Doppler_Fft_Cfg &r = m.dopFftCfg[i];
        const int32_t lastSrc = r.srcAddrOffset + (static_cast<int32_t>(r.srcBcnt) - 1) * r.srcBidx;
        const int32_t lastDst = r.dstAddrOffset + (static_cast<int32_t>(r.srcBcnt) - 1) * r.dstBidx;
        if (r.srcBcnt == 0u || r.srcAddrOffset < 0 || lastSrc < 0 || r.srcAddrOffset >= static_cast<int32_t>(V) ||
            lastSrc >= static_cast<int32_t>(V) || r.dstAddrOffset < 0 || lastDst < 0 ||
            r.dstAddrOffset >= static_cast<int32_t>(P) || lastDst >= static_cast<int32_t>(P)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" {

DPU_DoaProc_Handle DPU_DoaProc_init(DPU_DoaProc_InitParams *initCfg, int32_t *errCode)
{
    *errCode = 0;
    if (initCfg == nullptr || initCfg->hwaHandle == nullptr) {
        *errCode = DPU_DOAPROC_EINVAL;
        return nullptr;
    }
    DPU_DoaProc_Obj *obj = &gDoaProcHeapMem;
    std::memset(obj, 0, sizeof *obj);
    obj->hwaHandle = initCfg->hwaHandle;
    if (SemaphoreP_constructBinary(&obj->edmaDoneSemaHandle, 0u) != SystemP_SUCCESS ||
        SemaphoreP_constructBinary(&obj->hwaDoneSemaHandle, 0u) != SystemP_SUCCESS) {
        *errCode = DPU_DOAPROC_ESEMA;
        return nullptr;
    }
    HWA_MemInfo info;
    const int32_t status = HWA_getHWAMemInfo(obj->hwaHandle, &info);
    if (status != SystemP_SUCCESS) {
        *errCode = status;
        return nullptr;
    }
    if (info.numBanks < 4u) {
        *errCode = DPU_DOAPROC_EHWARES;
        return nullptr;
    }
    for (uint32_t i = 0; i < 4u; ++i) {
        obj->hwaMemBankAddr[i] = info.baseAddress + i * info.bankSize;
    }
    return obj;
}

int32_t DPU_DoaProc_config(DPU_DoaProc_Handle handle, DPU_DoaProc_Config *cfg)
{
    DPU_DoaProc_Obj *obj = static_cast<DPU_DoaProc_Obj *>(handle);
    if (obj == nullptr || cfg == nullptr || cfg->hwRes.edmaCfg.edmaHandle == nullptr ||
        cfg->hwRes.hwaCfg.window == nullptr) {
        return DPU_DOAPROC_EINVAL;
    }
    if (cfg->hwRes.radarCube.datafmt != DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE) {
        return DPU_DOAPROC_ECUBEFORMAT;
    }
    const DPU_DoaProc_StaticConfig &s = cfg->staticCfg;
    const Geometry g = geometryOf(s);
    const bool tdm = txMultiplexingOf(s) == DPU_DOAPROC_TXMUX_TIME;
    // Every area a set writes fits its banks: the input, the Doppler spectra
    // of the array (D_i), the angle spectra of every Doppler row, the
    // statistics records.
    if (g.V * s.numDopplerChirps * 4u > kBank || g.P * s.numDopplerBins * 8u > 2u * kBank ||
        static_cast<uint32_t>(s.numAntRow) * g.outDop * g.N * (g.twoD ? 8u : 4u) > 2u * kBank ||
        g.N * g.L * s.numDopplerBins * 4u > 2u * kBank || g.N * g.L * 8u > kStats) {
        return DPU_DOAPROC_EEXCEEDHWAMEM;
    }
    if (s.numDopplerBins > 256u) {
        return DPU_DOAPROC_EDOPPLERBINS;
    }
    auto pow2 = [](uint32_t n) { return n != 0u && (n & (n - 1u)) == 0u; };
    // The compensation RAM takes one coefficient per virtual antenna from the
    // caller's six.
    if (s.angleDimension > 2u || g.sel > 2u || g.V == 0u || s.numDopplerChirps == 0u ||
        s.numDopplerChirps > s.numDopplerBins || s.numDopplerBins != (1u << s.log2NumDopplerBins) ||
        !pow2(g.N) || !pow2(g.L) || g.P == 0u || s.numRangeBins == 0u ||
        (s.isRxChGainPhaseCompensationEnabled && g.V > DPU_DOAPROC_NUM_RXCHAN_COMP) ||
        (s.isRxChGainPhaseCompensationEnabled && (s.isTdmDopplerCompensationEnabled || tdm)) ||
        !mappingFits(s, cfg->hwRes.hwaCfg.doaRngGateCfg, g.V, g.P) || cfg->hwRes.edmaCfg.intrObj == nullptr ||
        cfg->hwRes.radarCube.data == nullptr || cfg->hwRes.detMatrix.data == nullptr ||
        cfg->hwRes.radarCube.dataSize < g.V * s.numDopplerChirps * 4u * s.numRangeBins ||
        cfg->hwRes.detMatrix.dataSize < static_cast<uint32_t>(s.numRangeBins) * g.N * g.elem ||
        ((g.sel == 1u || g.sel == 2u) && (cfg->hwRes.dopplerIndexMatrix.data == nullptr ||
                                          cfg->hwRes.dopplerIndexMatrix.dataSize <
                                              static_cast<uint32_t>(s.numRangeBins) * g.N * g.L)) ||
        (g.twoD && (cfg->hwRes.elevationIndexMatrix.data == nullptr ||
                    cfg->hwRes.elevationIndexMatrix.dataSize < static_cast<uint32_t>(s.numRangeBins) * g.N))) {
        return DPU_DOAPROC_EINVAL;
    }
    // The cube does not show how the transmitters shared the chirps, and the
    // wrong reading puts targets at wrong angles without any sign of it.
    if (s.numTxAntennas >= 2u && txMultiplexingOf(s) == DPU_DOAPROC_TXMUX_NOT_STATED) {
        return DPU_DOAPROC_ETXMUX;
    }
    obj->edmaHandle = cfg->hwRes.edmaCfg.edmaHandle;
    obj->edmaIn = cfg->hwRes.edmaCfg.edmaIn;
    obj->edmaDetMatOut = cfg->hwRes.edmaCfg.edmaDetMatOut;
    obj->edmaInterLoopIn = cfg->hwRes.edmaCfg.edmaInterLoopIn;
    obj->hwaNumLoops = s.numRangeBins;
    obj->hwaParamStartIdx = static_cast<uint8_t>(cfg->hwRes.hwaCfg.paramSetStartIdx);
    obj->hwaCfg = cfg->hwRes.hwaCfg;
    obj->compBytes = 0;
    if (s.isRxChGainPhaseCompensationEnabled) {
        obj->compBytes = g.V * 8u;
        std::memcpy(obj->comp, s.compRxChanCfg.rxChPhaseComp, obj->compBytes);
    } else if (tdm) {
        obj->compBytes = tdmCompensationVector(s, g, obj->comp);
    }
    obj->hwaDmaTriggerSourceChan = cfg->hwRes.hwaCfg.dmaTrigSrcChan;
    int32_t status = HWA_enable(obj->hwaHandle, 0);
    if (status == SystemP_SUCCESS) {
        status = loadRams(obj);
    }
    uint8_t last = 0;
    if (status == SystemP_SUCCESS) {
        status = doaProc_configHwa(obj, cfg, &last);
    }
    if (status == SystemP_SUCCESS) {
        obj->hwaParamStopIdx = last;
        status = doaProc_configEdma(obj, cfg);
    }
    return status;
}

int32_t DPU_DoaProc_process(DPU_DoaProc_Handle handle, DPU_DoaProc_RadarCubeSource *radarCubeSrc,
                            DPIF_DetMatrix *detMatrix, DPU_DoaProc_OutParams *outParams)
{
    DPU_DoaProc_Obj *obj = static_cast<DPU_DoaProc_Obj *>(handle);
    if (obj == nullptr || radarCubeSrc == nullptr || detMatrix == nullptr || detMatrix->data == nullptr ||
        outParams == nullptr) {
        return DPU_DOAPROC_EINVAL;
    }
    obj->inProgress = true;
    const uint32_t baseAddr = EDMA_getBaseAddr(obj->edmaHandle);
    DebugP_assert(baseAddr != 0u);
    const uint32_t regionId = EDMA_getRegionId(obj->edmaHandle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    HWA_Handle hwa = obj->hwaHandle;
    int32_t status = DPEDMA_setSourceAddress(obj->edmaHandle, obj->edmaIn.chunk[0].channel,
                                             radarCubeSrc->chunk[0].srcAddress);
    if (status == SystemP_SUCCESS) {
        status = DPEDMA_setDestinationAddress(obj->edmaHandle, obj->edmaDetMatOut.channel,
                                              static_cast<uint32_t>(SOC_virtToPhy(detMatrix->data)));
    }
    if (status == SystemP_SUCCESS) {
        status = loadRams(obj);
    }
    if (status == SystemP_SUCCESS) {
        status = HWA_enableDoneInterrupt(hwa, doaProc_hwaDoneIsrCallback, &obj->hwaDoneSemaHandle);
    }
    if (status == SystemP_SUCCESS) {
        HWA_CommonConfig cc;
        std::memset(&cc, 0, sizeof cc);
        cc.configMask = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_PARAMSTARTIDX |
                        HWA_COMMONCONFIG_MASK_PARAMSTOPIDX | HWA_COMMONCONFIG_MASK_FFT1DENABLE |
                        HWA_COMMONCONFIG_MASK_INTERFERENCETHRESHOLD | HWA_COMMONCONFIG_MASK_FFTSUMDIV |
                        HWA_COMMONCONFIG_MASK_I_CMULT_SCALE | HWA_COMMONCONFIG_MASK_Q_CMULT_SCALE;
        cc.numLoops = obj->hwaNumLoops;
        cc.paramStartIdx = obj->hwaParamStartIdx;
        cc.paramStopIdx = obj->hwaParamStopIdx;
        cc.fftConfig.interferenceThreshold = 0xFFFFFFu;
        cc.fftConfig.fftSumDiv = obj->dopFftSumDiv;
        status = HWA_configCommon(hwa, &cc);
    }
    if (status == SystemP_SUCCESS) {
        status = HWA_enable(hwa, 1);
    }
    if (status == SystemP_SUCCESS &&
        EDMAEnableTransferRegion(baseAddr, regionId, obj->edmaIn.chunk[0].channel, EDMA_TRIG_MODE_MANUAL) != 1u) {
        status = DPEDMA_EDMA_TRIGGER_FAIL;
    }
    if (status == SystemP_SUCCESS) {
        (void)SemaphoreP_pend(&obj->hwaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
        (void)HWA_disableDoneInterrupt(hwa);
        status = HWA_enable(hwa, 0);
        (void)SemaphoreP_pend(&obj->edmaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
    }
    if (status == SystemP_SUCCESS) {
        outParams->stats.numProcess++;
    }
    obj->inProgress = false;
    return status;
}

int32_t DPU_DoaProc_GetNumUsedHwaParamSets(DPU_DoaProc_Handle handle, uint8_t *numUsedHwaParamSets)
{
    const DPU_DoaProc_Obj *obj = static_cast<const DPU_DoaProc_Obj *>(handle);
    if (obj == nullptr || numUsedHwaParamSets == nullptr) {
        return DPU_DOAPROC_EINVAL;
    }
    *numUsedHwaParamSets = static_cast<uint8_t>(obj->hwaParamStopIdx - obj->hwaParamStartIdx + 1u);
    return SystemP_SUCCESS;
}

int32_t DPU_DoaProc_deinit(DPU_DoaProc_Handle handle)
{
    return handle == nullptr ? DPU_DOAPROC_EINVAL : SystemP_SUCCESS;
}

}  // extern "C"
