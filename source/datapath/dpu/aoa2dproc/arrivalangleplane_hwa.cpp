// Two-dimensional angle unit: the accelerator's parameter sets. The Doppler
// chain is one set; the angle chain compensates the antenna array, runs the
// azimuth FFT (and the elevation FFT with its maximum), finds the spectrum's
// maximum and searches the azimuth peaks with the CFAR engine.
#include <cstring>

#include <datapath/dpu/aoa2dproc/arrivalangleplane_internal.h>
#include <utils/mathutils/mathutils.h>

namespace {

// Every set starts from this zeroed block with an immediate trigger and FFT mode, so any field a
// set does not assign is zero.
HWA_ParamConfig cleared()
{
    HWA_ParamConfig p;
    std::memset(&p, 0, sizeof p);
    p.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
    p.accelMode = HWA_HWA_MODE_FFT;
    return p;
}

// Counts are stored minus one, so acnt and bcnt must be at least 1; bcnt 1 gives a single line.
void complex32In(HWA_ParamConfig &p, uint32_t addr, uint32_t acnt, int32_t aidx, uint32_t bcnt, int32_t bidx)
{
    p.source.srcAddr = static_cast<uint16_t>(addr);
    p.source.srcAcnt = static_cast<uint16_t>(acnt - 1u);
    p.source.srcAIdx = static_cast<int16_t>(aidx);
    p.source.srcBcnt = static_cast<uint16_t>(bcnt - 1u);
    p.source.srcBIdx = static_cast<int16_t>(bidx);
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
    p.source.srcWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.source.srcSign = HWA_SAMPLES_SIGNED;
    p.source.srcScale = 0;
}

// Leaves the B fields alone, so the set has a single line only because callers start from
// cleared().
void realU32In(HWA_ParamConfig &p, uint32_t addr, uint32_t acnt, int32_t aidx)
{
    p.source.srcAddr = static_cast<uint16_t>(addr);
    p.source.srcAcnt = static_cast<uint16_t>(acnt - 1u);
    p.source.srcAIdx = static_cast<int16_t>(aidx);
    p.source.srcRealComplex = HWA_SAMPLES_FORMAT_REAL;
    p.source.srcWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.source.srcSign = HWA_SAMPLES_UNSIGNED;
}

// Output records are 8 bytes apart in both dimensions and start at addr.
void recordsOut(HWA_ParamConfig &p, uint32_t addr)
{
    p.dest.dstAddr = static_cast<uint16_t>(addr);
    p.dest.dstAcnt = 4095;
    p.dest.dstAIdx = 8;
    p.dest.dstBIdx = 8;
    p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.dest.dstScale = 8;
}

void windowOn(HWA_ParamConfig &p, const DPU_Aoa2dProc_FFTWindowCfg *w)
{
    p.accelModeArgs.fftMode.windowEn = 1;
    p.accelModeArgs.fftMode.windowStart = static_cast<uint16_t>(w->winRamOffset);
    p.accelModeArgs.fftMode.winSymm = w->winSym;
}

// Writes sets at consecutive indices from next, with both done interrupts off. Once a call fails,
// status stays set. A failing configParamSet still advances next, but every later write returns
// before touching the accelerator or next.
struct Writer {
    HWA_Handle h;
    uint32_t next;
    int32_t status = 0;
    void write(HWA_ParamConfig &p)
    {
        if (status != 0) {
            return;
        }
        const uint8_t idx = static_cast<uint8_t>(next);
        status = HWA_configParamSet(h, idx, &p, nullptr);
        if (status == 0) {
            status = HWA_disableParamSetInterrupt(h, idx,
                                                  HWA_PARAMDONE_INTERRUPT_TYPE_CPU | HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
        }
        ++next;
    }
};

}  // namespace

// Addresses given to the accelerator are byte offsets from bank 0; the pointers in out are the
// same offsets added to bank 0's address for the CPU. Bank 0 holds the Doppler input and bank 1
// its spectra. Bank 2 holds the antenna array followed by the azimuth FFT output, and bank 3 the
// compensated array followed by the elevation records. The angle chain's sets directly follow the
// Doppler set, and the first failing status is returned.
extern "C" int32_t aoa2dProc_configHwa(HWA_Handle hwaHandle, uint32_t start, const DPU_Aoa2dProc_StaticConfig *s,
                                       const DPU_Aoa2dProc_FFTWindowCfg *dopplerWindow,
                                       const DPU_Aoa2dProc_FFTWindowCfg *angleWindow, const uint32_t bank[4],
                                       DPU_Aoa2dProc_HwaParamCfg *dopplerChain, DPU_Aoa2dProc_HwaParamCfg *angleChain,
                                       DPU_Aoa2dProc_hwaAngleProcOutAddr *out)
{
    const uint32_t mem = bank[0];
    const uint32_t b[4] = {bank[0] - mem, bank[1] - mem, bank[2] - mem, bank[3] - mem};
    // With angleDimension 0 the azimuth spectrum has a single bin, and its FFT is switched off
    // below.
    const uint32_t N = s->angleDimension == 0u ? 1u : s->azimuthFftSize;
    const uint32_t P = static_cast<uint32_t>(s->numAntRow) * s->numAntCol;
    // Each of the array's P complex 32-bit entries takes 8 bytes, so outputs start P * 8 bytes
    // into banks 2 and 3; a 2 x 4 array gives 64.
    const uint32_t off = P * 8u;
    const bool twoD = s->angleDimension == 2u;
    const uint32_t fftOut = b[2] + off;
    const uint32_t elevOut = b[3] + off;
    // In two-dimensional mode bank 3 holds elevation records, so the maximum goes into bank 2
    // after numAntRow rows of N 8-byte azimuth bins. For example, 2 rows, N = 64 and P = 8 put it
    // 64 + 1024 bytes into bank 2.
    const uint32_t maxOut = twoD ? b[2] + off + s->numAntRow * N * 8u : b[3] + off;
    out->azimFftOutPtr = reinterpret_cast<int32_t *>(static_cast<uintptr_t>(mem + fftOut));
    out->azimSpectElevIndPtr =
        twoD ? reinterpret_cast<DPIF_HWA_STATS_MaxOutput *>(static_cast<uintptr_t>(mem + elevOut)) : nullptr;
    out->azimMaxPeakAzimIndPtr = reinterpret_cast<DPIF_HWA_STATS_MaxOutput *>(static_cast<uintptr_t>(mem + maxOut));
    // The CFAR peak list directly follows the 8-byte maximum record.
    out->azimPeakList = reinterpret_cast<DPIF_HWA_CFAR_DetOutput *>(static_cast<uintptr_t>(mem + maxOut + 8u));

    Writer w{hwaHandle, start};
    // Doppler FFT of one range gate over all receive antennas.
    HWA_ParamConfig p = cleared();
    p.dmaTriggerSrc = 0;
    p.source.srcAddr = static_cast<uint16_t>(b[0]);
    // Each receive antenna is one line of numBpmDopplerChirps 4-byte samples spaced numRxAntennas
    // * 4 bytes apart. The output is bin-major with numRxAntennas 8-byte entries per bin, the
    // layout aoa2dProc_CopyMapAntSymbols indexes.
    p.source.srcAcnt = static_cast<uint16_t>(s->numBpmDopplerChirps - 1u);
    p.source.srcAIdx = static_cast<int16_t>(s->numRxAntennas * 4u);
    p.source.srcBcnt = static_cast<uint16_t>(s->numRxAntennas - 1u);
    p.source.srcBIdx = 4;
    p.source.srcSign = HWA_SAMPLES_SIGNED;
    p.source.srcScale = 8;
    p.dest.dstAddr = static_cast<uint16_t>(b[1]);
    p.dest.dstAcnt = static_cast<uint16_t>(s->bpmDopplerFftSize - 1u);
    p.dest.dstAIdx = static_cast<int16_t>(s->numRxAntennas * 8u);
    p.dest.dstBIdx = 8;
    p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.dest.dstSign = HWA_SAMPLES_SIGNED;
    p.dest.dstScale = 8;
    p.accelModeArgs.fftMode.fftEn = 1;
    p.accelModeArgs.fftMode.fftSize = static_cast<uint8_t>(s->log2BpmDopplerFftSize);
    // Traced: an FFT size of 128 gives 127 >> 5 = 3.
    p.accelModeArgs.fftMode.butterflyScaling = static_cast<uint16_t>((s->bpmDopplerFftSize - 1u) >> 5);
    windowOn(p, dopplerWindow);
    w.write(p);
    *dopplerChain = {static_cast<uint16_t>(start), 1u};

    // The angle chain begins at the index right after the Doppler set.
    const uint32_t angleStart = w.next;
    // Compensation: element-wise product with the compensation vector.
    p = cleared();
    // One line of the P array entries is read from bank 2 and written to bank 3.
    complex32In(p, b[2], P, 8, 1, 0);
    p.dest.dstAddr = static_cast<uint16_t>(b[3]);
    p.dest.dstAcnt = static_cast<uint16_t>(P - 1u);
    p.dest.dstAIdx = 8;
    p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.dest.dstSign = HWA_SAMPLES_SIGNED;
    p.dest.dstScale = 8;
    p.complexMultiply.mode = HWA_COMPLEX_MULTIPLY_MODE_VECTOR_MULT;
    w.write(p);
    // Azimuth FFT of every antenna row.
    p = cleared();
    // Each antenna row of numAntCol entries becomes an N-point spectrum. Two-dimensional mode
    // keeps complex rows N * 8 bytes apart for the elevation step; otherwise only 4-byte
    // magnitudes are written.
    complex32In(p, b[3], s->numAntCol, 8, s->numAntRow, static_cast<int32_t>(s->numAntCol * 8u));
    p.dest.dstAddr = static_cast<uint16_t>(fftOut);
    p.dest.dstAcnt = static_cast<uint16_t>(N - 1u);
    p.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
    p.dest.dstScale = 8;
    if (twoD) {
        p.dest.dstAIdx = 8;
        p.dest.dstBIdx = static_cast<int16_t>(N * 8u);
        p.dest.dstSign = HWA_SAMPLES_SIGNED;
    } else {
        p.dest.dstAIdx = 4;
        p.dest.dstBIdx = static_cast<int16_t>(N * 4u);
        p.dest.dstRealComplex = HWA_SAMPLES_FORMAT_REAL;
        p.accelModeArgs.fftMode.magLogEn = HWA_FFT_MODE_MAGNITUDE_ONLY_ENABLED;
    }
    // With N = 1 the FFT stays off.
    p.accelModeArgs.fftMode.fftEn = N >= 2u ? 1u : 0u;
    p.accelModeArgs.fftMode.fftSize = static_cast<uint8_t>(mathUtils_ceilLog2(N));
    windowOn(p, angleWindow);
    w.write(p);
    uint32_t spectrum = fftOut;
    int32_t spectrumStep = 4;
    if (twoD) {
        // Elevation FFT and its maximum per azimuth bin.
        p = cleared();
        // Each of the N azimuth bins is one line that reads numAntRow entries N * 8 bytes apart,
        // producing one maximum record per azimuth bin.
        complex32In(p, fftOut, s->numAntRow, static_cast<int32_t>(N * 8u), N, 8);
        recordsOut(p, elevOut);
        p.accelModeArgs.fftMode.fftEn = 1;
        p.accelModeArgs.fftMode.fftSize = static_cast<uint8_t>(mathUtils_ceilLog2(s->elevationFftSize));
        p.accelModeArgs.fftMode.magLogEn = HWA_FFT_MODE_MAGNITUDE_ONLY_ENABLED;
        p.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_MAX_STATS;
        windowOn(p, angleWindow);
        w.write(p);
        // From here the azimuth spectrum is the second 32-bit word of each 8-byte elevation
        // record.
        spectrum = elevOut + 4u;
        spectrumStep = 8;
    }
    // Maximum of the azimuth spectrum.
    p = cleared();
    // One maximum record over the N spectrum values, which aoa2dProc_Calculate_XYZ reads for its
    // side-lobe threshold.
    realU32In(p, spectrum, N, spectrumStep);
    recordsOut(p, maxOut);
    p.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_MAX_STATS;
    w.write(p);
    // Azimuth peaks: the N cells read cyclically by the CFAR engine itself.
    p = cleared();
    p.accelMode = HWA_HWA_MODE_CFAR;
    // One noise cell on each side and no guard cells. Cyclic mode makes bins 0 and N - 1
    // neighbours, matching the wrapped neighbours used for interpolation.
    realU32In(p, spectrum, N, spectrumStep);
    recordsOut(p, maxOut + 8u);
    p.dest.dstBIdx = 0;
    HWA_AccelModeCFAR &c = p.accelModeArgs.cfarMode;
    c.numNoiseSamplesLeft = 1;
    c.numNoiseSamplesRight = 1;
    c.numGuardCells = 0;
    c.nAvgDivFactor = 2;
    c.nAvgMode = 0;
    c.operMode = 0;
    c.cyclicModeEn = 1;
    c.peakGroupEn = 1;
    c.outputMode = 3;
    w.write(p);
    *angleChain = {static_cast<uint16_t>(angleStart), static_cast<uint16_t>(w.next - angleStart)};
    return w.status;
}
