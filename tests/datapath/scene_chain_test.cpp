// Scene to point cloud: targets of known range, radial velocity and azimuth
// go through the simulated front end (one transmitter, three receivers at half
// a wavelength), the range unit, the Doppler unit, the CFAR unit (range by
// Doppler, linear) and the two-dimensional angle unit. Expected values come
// from FMCW physics in double precision: range bin 2·S·R·N/(c·fs), Doppler
// bin 2·v·T·N/λ, and x/r = sin(azimuth). With the receivers in an L (a
// planar array) the targets also have an elevation: x/r = cos(el)·sin(az)
// and z/r = sin(el). The angle-of-arrival unit, on a frame of two
// transmitters and two receivers, must put each target in the azimuth and
// elevation bins of its direction.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <datapath/dpu/aoa2dproc/aoa2dproc.h>
#include <datapath/dpu/aoaproc/aoaproc.h>
#include <datapath/dpu/cfarproc/cfarprochwa.h>
#include <datapath/dpu/doaproc/doaproc.h>
#include <datapath/dpu/trackerproc/trackerproc.h>
#include <kernel/dpl/SystemP.h>

#include "aoaproc_config.h"
#include "doaproc_config.h"
#include "radar_chain.h"
#include "sim/cpu.h"
#include "sim/testing.h"

// The group tracker's program hooks: the heap, counted.
namespace {
uint32_t gTrackerBlocks = 0;
}
extern "C" void *gtrack_alloc(uint32_t numElements, uint32_t sizeInBytes)
{
    void *p = std::calloc(numElements, sizeInBytes);
    gTrackerBlocks += (p != nullptr) ? 1u : 0u;
    return p;
}
extern "C" void gtrack_free(void *pFree, uint32_t)
{
    gTrackerBlocks -= (pFree != nullptr) ? 1u : 0u;
    std::free(pFree);
}
extern "C" void gtrack_log(GTRACK_VERBOSE_TYPE, const char *, ...) {}

namespace {

namespace fe = sim::frontend;

constexpr uint32_t kRx = 3;
constexpr uint32_t kSamples = 128;  // range FFT size
constexpr uint32_t kChirps = 32;    // Doppler FFT size
constexpr uint32_t kAzimuth = 16;   // azimuth FFT size
constexpr uint32_t kElevation = 16; // elevation FFT size of the planar array
constexpr double kPi = 3.14159265358979323846;
constexpr double kFovDeg = 45.0;

uint32_t gBitMap[kSamples * kChirps / 32];
DPIF_CFARRngDopDetListElement gDetections[64];
uint32_t gProfile[kSamples];
DPIF_DetectedRangeGate gGates[32];
DPIF_PointCloudCartesianExt gPoints[64];
Edma_IntrObject gCfarIntr;
Edma_IntrObject gAngleIntr;
int32_t gAngleDopplerWindow[kChirps];
int32_t gAngleWindow[4];  // up to four array columns

struct SceneTarget {
    double range, velocity, azimuthDeg, amplitude;
    double elevationDeg = 0;
};

struct ChainResult {
    std::vector<DPIF_PointCloudCartesianExt> points;
    double rangeStep = 0, dopplerStep = 0;
    double frameStart = 0;  // seconds since the device's reset: the targets have moved since
};

// Receive antennas of the angle units, laid out as the datapath notes
// prescribe (array columns run towards -x, rows towards +z): a line
// (receiver r at x = -r half wavelengths, azimuth only), or a planar L of the
// three receivers: receivers 0 and 1 side by side, receiver 2 half a
// wavelength above receiver 0, mapped onto a 2 x 2 array whose fourth
// position is empty.
enum class Antennas { Line, Planar };

// How the frame's transmitters share the chirps: one transmitter, or two
// in time division or Doppler division (the front end's TX_MODE). With two,
// the receivers lie in the L and the virtual array is the one of
// placeTransmitters.
enum class Frames { OneTx, TimeDivision, DopplerDivision, Bpm };

// Two transmitters, 2 half wavelengths apart along -x, over the L of
// receivers (0, 0), (-1, 0) and (0, 1): virtual antenna k = tx x 3 + rx lies
// at x = -kVirtualCol[k], z = kVirtualRow[k] (half wavelengths): a uniform
// 2 x 4 array (columns towards -x, rows upwards) whose upper row has the
// elements above columns 0 and 2.
constexpr int kVirtualCol[6] = {0, 1, 0, 2, 3, 2};
constexpr int kVirtualRow[6] = {0, 0, 1, 0, 0, 1};

void placeTransmitters(fe::Scene &scene)
{
    scene.tx_given[0] = scene.tx_given[1] = true;
    scene.tx[0] = {0.0, 0.0};
    scene.tx[1] = {-2.0, 0.0};
}

void placeReceivers(fe::Scene &scene, Antennas antennas)
{
    for (uint32_t r = 0; r < kRx; ++r) {
        scene.rx_given[r] = true;
        scene.rx[r] = {-static_cast<double>(r), 0.0};
    }
    if (antennas == Antennas::Planar) {
        scene.rx[2] = {0.0, 1.0};  // column 0, row 1
    }
}

// The planar L for either angle unit (S its static configuration): the
// mapping onto the 2 x 2 array and the array's shape.
template <typename S>
void usePlanarArray(DPU_DoaProc_HWA_Option_Cfg &map, S &s)
{
    map.numDopFftParams = 3;
    map.dopFftCfg[0] = {2, 0, 1, 1, 0, 1};  // receivers 0 and 1: row 0
    map.dopFftCfg[1] = {1, 2, 1, 1, 2, 1};  // receiver 2: row 1, column 0
    map.dopFftCfg[2] = {1, 0, 1, 0, 3, 1};  // row 1, column 1: no antenna (scale 0)
    s.elevationFftSize = kElevation;
    s.angleDimension = 2;
    s.numAntRow = 2;
    s.numAntCol = 2;
}

// The 2 x 4 virtual array of placeTransmitters for either angle unit: row 0
// positions 0-3, row 1 positions 4-7.
template <typename S>
void useVirtualArray(DPU_DoaProc_HWA_Option_Cfg &map, S &s)
{
    map.numDopFftParams = 4;
    map.dopFftCfg[0] = {2, 0, 1, 1, 0, 1};  // virtual antennas 0, 1: row 0, columns 0, 1
    map.dopFftCfg[1] = {2, 3, 1, 1, 2, 1};  // 3, 4: row 0, columns 2, 3
    map.dopFftCfg[2] = {2, 2, 3, 1, 4, 2};  // 2, 5: row 1, columns 0, 2
    map.dopFftCfg[3] = {2, 0, 0, 0, 5, 2};  // row 1, columns 1, 3: no antenna (scale 0)
    s.elevationFftSize = kElevation;
    s.angleDimension = 2;
    s.numAntRow = 2;
    s.numAntCol = 4;
}

// The devices and the units of the chain, opened and configured once; every
// frame then runs the front end and processes (chirpPeriodNs: 0 for the
// rig's chirp period; maxElevationDeg: the angle unit's elevation view is
// -90 degrees up to it).
struct ChainRig {
    explicit ChainRig(uint32_t chirpPeriodNs = 0, Antennas antennas = Antennas::Line, float maxElevationDeg = 90,
                      Frames frames = Frames::OneTx, bool interpolate = false);
    Devices d{};
    RangeRig range;
    fe::ChirpConfig chirps{};
    DopplerRig doppler;
    DPU_CFARProcHWA_Handle cfar = nullptr;
    DPU_CFARProcHWA_Config ccfg{};
    DPU_CFARProc_CfarCfg cc{};
    DPU_CFARProc_RangeFovCfg fovRange{};
    DPU_CFARProc_AoaFovCfg fovAll{-90, 90, -90, 90};
    DPU_Aoa2dProc_Handle angle = nullptr;
    DPU_Aoa2dProc_Config acfg{};
    DPU_Aoa2dProc_AoaFovCfg fov{static_cast<float>(-kFovDeg), static_cast<float>(kFovDeg), -90, 90};
    double rangeStep = 0, dopplerStep = 0;
    fe::Scene layout;  // the antenna positions every frame's scene starts from
};

ChainRig::ChainRig(uint32_t chirpPeriodNs, Antennas antennas, float maxElevationDeg, Frames frames, bool interpolate)
{
    fov.maxElevationDeg = maxElevationDeg;
    // With two transmitters every one has half the chirps: the Doppler unit
    // and CFAR take loops of two (time division: the range unit's chirp
    // events; Doppler division: pairs of chirps), the angle unit's Doppler
    // FFT runs over all kChirps chirps.
    const uint32_t tx = frames == Frames::OneTx ? 1u : 2u;
    const uint32_t bins = kChirps / tx;  // Doppler bins per transmitter
    const uint32_t log2Bins = tx == 1u ? 5u : 4u;
    d = openDevices();
    RangeCase rc;
    const bool pairs = frames == Frames::TimeDivision || frames == Frames::Bpm;  // chirp events of two chirps
    rc.tx = pairs ? 2 : 1;
    rc.bpm = frames == Frames::Bpm;
    rc.rx = kRx;
    rc.samples = kSamples;
    rc.chirpEvents = pairs ? bins : kChirps;
    rc.scaledStages = 7;
    EXPECT_EQ(range.configure(d, rc), SystemP_SUCCESS);
    chirps = range.chirpConfig();
    if (chirpPeriodNs != 0) {
        chirps.chirp_period_ns = chirpPeriodNs;
    }
    if (frames == Frames::DopplerDivision) {
        chirps.num_tx = 2;
        chirps.tx_mode = fe::kTxModeDopplerDivision;
    }
    if (frames == Frames::Bpm) {
        chirps.tx_mode = fe::kTxModeBpm;
    }
    EXPECT_EQ(doppler.configure(d, range.cfg.hwRes.radarCube.data, static_cast<uint8_t>(tx), kRx, kSamples,
                                static_cast<uint16_t>(bins), 0),
              SystemP_SUCCESS);

    // Bin sizes from the chirp parameters (textbook FMCW).
    const double lambda = fe::kSpeedOfLight / (chirps.start_freq_mhz * 1e6);
    rangeStep = rangeOfBin(chirps, 1.0);
    dopplerStep = lambda / (2.0 * chirps.chirp_period_ns * 1e-9 * kChirps);

    // CFAR along range on the range-Doppler matrix.
    DPU_CFARProcHWA_InitParams cinit{d.hwa};
    int32_t err = 1;
    cfar = DPU_CFARProcHWA_init(&cinit, &err);
    EXPECT_EQ(err, 0);
    cc.winLen = 8;
    cc.guardLen = 3;
    cc.noiseDivShift = 3;
    cc.thresholdScale = static_cast<uint32_t>(std::lround(256.0 * std::pow(10.0, 15.0 / 20.0)));
    cc.enableLocalMaxRange = true;
    cc.enableLocalMaxDoppler = true;
    // Only the positive range half: the other half mirrors it (real samples).
    fovRange = {0.0f, static_cast<float>(rangeStep * (kSamples / 2 - 1))};
    DPU_CFARProcHWA_HW_Resources &r = ccfg.res;
    r.edmaHandle = d.edma;
    r.edmaHwaIn = {10, 0, 70, 0, 0, 0};
    r.edmaHwaOut = {11, 0, 71, 0, 0, 0};
    r.edmaHwaInSignature = {12, 0, 72, 0, 0, 0};
    r.intrObj = &gCfarIntr;
    r.hwaCfg = {16, 2, {nullptr, 0}, 5};
    r.detMatrix = doppler.cfg.hwRes.detMatrix;
    r.hwaMemInp = reinterpret_cast<uint16_t *>(kAccelMem);
    r.hwaMemInpSize = kSamples * bins * 4;
    r.hwaMemOutDetList = reinterpret_cast<DPU_CFARProcHWA_CfarDetOutput *>(kAccelMem + 0x8000u);
    r.hwaMemOutDetListSize = 1024;  // every column's detections before the local-maximum tests
    r.hwaMemOutRangeProfile = reinterpret_cast<DPU_CFARProcHWA_HwaMaxOutput *>(kAccelMem + 0xA000u);
    r.rangeDopplerDetPointBitMap = gBitMap;
    ccfg.dynCfg = {&cc, &fovAll, &fovRange};
    DPU_CFARProcHWA_StaticConfig &cs = ccfg.staticCfg;
    cs.numRangeBins = kSamples;
    cs.numDopplerBins = static_cast<uint16_t>(bins);
    cs.log2NumDopplerBins = static_cast<uint8_t>(log2Bins);
    cs.detectionHeatmapType = 1;
    cs.rangeStep = static_cast<float>(rangeStep);
    cs.dopplerStep = static_cast<float>(dopplerStep);
    EXPECT_EQ(DPU_CFARProcHWA_config(cfar, &ccfg), SystemP_SUCCESS);

    // The angle of every detection from the same cube.
    DPU_Aoa2dProc_InitParams ainit{d.hwa};
    angle = DPU_Aoa2dProc_init(&ainit, &err);
    EXPECT_EQ(err, 0);
    for (int32_t &w : gAngleDopplerWindow) {
        w = 131072;
    }
    for (uint32_t n = 0; n < 4u; ++n) {
        gAngleWindow[n] = (n & 1u) ? -131072 : 131072;  // centres the spectrum
    }
    acfg.hwRes.edmaCfg.edmaHandle = d.edma;
    acfg.hwRes.edmaCfg.edmaIn = {20, 0, 75, 0, 0, 0};
    acfg.hwRes.edmaCfg.intrObj = &gAngleIntr;
    acfg.hwRes.hwaCfg.dopplerWindow = {0, sizeof gAngleDopplerWindow, gAngleDopplerWindow, 600};
    acfg.hwRes.hwaCfg.angleWindow = {0, sizeof gAngleWindow, gAngleWindow, 700};
    acfg.hwRes.hwaCfg.paramSetStartIdx = 20;
    acfg.hwRes.hwaCfg.aoa2dRngGateCfg.numDopFftParams = 1;
    acfg.hwRes.hwaCfg.aoa2dRngGateCfg.dopFftCfg[0] = {kRx, 0, 1, 1, 0, 1};
    acfg.hwRes.radarCube = range.cfg.hwRes.radarCube;
    DPU_Aoa2dProc_StaticConfig &as = acfg.staticCfg;
    as.numTxAntennas = static_cast<uint8_t>(tx);
    as.numRxAntennas = kRx;
    as.numVirtualAntennas = static_cast<uint8_t>(tx * kRx);
    as.numRangeBins = kSamples;
    as.numDopplerChirps = static_cast<uint16_t>(bins);
    as.numDopplerBins = static_cast<uint16_t>(bins);
    as.numBpmDopplerChirps = kChirps;
    as.bpmDopplerFftSize = kChirps;
    as.log2BpmDopplerFftSize = 5;
    as.log2NumDopplerBins = static_cast<uint8_t>(log2Bins);
    as.txMultiplexing = frames == Frames::TimeDivision      ? DPU_AOA2DPROC_TXMUX_TIME
                        : frames == Frames::DopplerDivision ? DPU_AOA2DPROC_TXMUX_DOPPLER
                        : frames == Frames::Bpm             ? DPU_AOA2DPROC_TXMUX_BPM
                                                            : DPU_AOA2DPROC_TXMUX_NOT_STATED;
    as.enableInterpAzimuthDom = interpolate;
    as.azimuthFftSize = kAzimuth;
    as.elevationFftSize = 1;
    as.lambdaOverDistX = 2.0f;
    as.lambdaOverDistZ = 2.0f;
    as.angleDimension = 1;
    as.numAntRow = 1;
    as.numAntCol = kRx;
    as.fovAoaCfg = &fov;
    as.sideLobeThresholdScaleQ8 = 128;
    for (uint32_t k = 0; k < tx * kRx; ++k) {
        as.compRxChanCfg.rxChPhaseComp[k] = {1 << 20, 0};
    }
    placeReceivers(layout, tx == 2u ? Antennas::Planar : antennas);
    if (tx == 2u) {
        placeTransmitters(layout);
        useVirtualArray(acfg.hwRes.hwaCfg.aoa2dRngGateCfg, as);
    } else if (antennas == Antennas::Planar) {
        usePlanarArray(acfg.hwRes.hwaCfg.aoa2dRngGateCfg, as);
    }
    EXPECT_EQ(DPU_Aoa2dProc_config(angle, &acfg), SystemP_SUCCESS);
}

// Runs one frame of the scene through the whole chain. atFrameStart: the
// targets' ranges are those at the frame's start (else at the device's
// reset).
ChainResult runFrame(ChainRig &rig, const std::vector<SceneTarget> &targets, bool atFrameStart)
{
    ChainResult result;
    fe::Scene scene = rig.layout;
    for (const SceneTarget &t : targets) {
        const double r = atFrameStart ? rangeAtReset(t.range, t.velocity) : t.range;
        scene.targets.push_back({r, t.velocity, t.azimuthDeg, t.elevationDeg, t.amplitude});
    }
    scene.noise_sigma = 2;
    fe::set_scene(scene);
    result.frameStart = static_cast<double>(sim::cpu::now()) / sim::kPicosecondsPerSecond;
    result.rangeStep = rig.rangeStep;
    result.dopplerStep = rig.dopplerStep;
    EXPECT_EQ(rig.range.runFrame(rig.chirps), SystemP_SUCCESS);
    EXPECT_EQ(rig.doppler.process(), SystemP_SUCCESS);

    DPU_CFARProcHWA_InputParams in{};
    DPU_CFARProcHWA_OutParams cout{};
    cout.detRngDopList = gDetections;
    cout.detObjOutMaxSize = 64;
    cout.rangeProfile = gProfile;
    EXPECT_EQ(DPU_CFARProcHWA_process(rig.cfar, &rig.ccfg.res.detMatrix, &in, &cout), SystemP_SUCCESS);

    DPIF_DetectedRangeGates gates{0, 32, gGates};
    DPU_Aoa2dProc_OutParams aout{};
    aout.detObjOut = gPoints;
    aout.detObjOutMaxSize = 64;
    EXPECT_EQ(DPU_Aoa2dProc_process(rig.angle, nullptr, gDetections, cout.numCfarDetectedPoints, &gates, nullptr, &aout),
              SystemP_SUCCESS);
    result.points.assign(gPoints, gPoints + aout.numDetectedPoints);
    return result;
}

// One frame of the scene through the whole chain (interpolate: the angle
// unit's azimuth interpolation on).
ChainResult runChain(const std::vector<SceneTarget> &targets, bool interpolate = false)
{
    ChainRig rig(0, Antennas::Line, 90, Frames::OneTx, interpolate);
    return runFrame(rig, targets, false);
}

// The same scene through range, direction of arrival (range by azimuth, the
// Doppler bin of each cell's maximum) and the CFAR unit's point cloud, which
// applies the azimuth field of view and the velocity inclusion threshold.
// Planar: the L of receivers as in ChainRig, azimuth and elevation (the heat
// map holds each range-azimuth cell's maximum over elevation, the elevation
// index matrix the bin of that maximum). Frames::TimeDivision: two
// transmitters taking turns chirp by chirp over the L, the uniform 2 x 4
// virtual array of placeTransmitters, loops of two chirps (half the Doppler
// bins, the same Doppler step), stated to the unit as time division, which
// turns on its per-Doppler-row compensation of the second transmitter;
// interpolate the CFAR unit's azimuth interpolation.
struct DoaChainOptions {
    Antennas antennas = Antennas::Line;
    Frames frames = Frames::OneTx;
    bool interpolate = false;
};

ChainResult runDoaChain(const std::vector<SceneTarget> &targets, float velocityInclusionThr,
                        const DoaChainOptions &o = {})
{
    const bool twoTx = o.frames == Frames::TimeDivision;
    const bool planar = o.antennas == Antennas::Planar || twoTx;
    const uint32_t tx = twoTx ? 2u : 1u;
    const uint32_t bins = kChirps / tx;  // Doppler bins (loops)
    const uint8_t log2Bins = twoTx ? 4u : 5u;
    ChainResult result;
    Devices d = openDevices();
    RangeCase rc;
    rc.tx = static_cast<uint8_t>(tx);
    rc.rx = kRx;
    rc.samples = kSamples;
    rc.chirpEvents = static_cast<uint16_t>(bins);
    rc.scaledStages = 7;
    RangeRig range;
    EXPECT_EQ(range.configure(d, rc), SystemP_SUCCESS);
    const fe::ChirpConfig chirps = range.chirpConfig();
    fe::Scene scene;
    placeReceivers(scene, planar ? Antennas::Planar : Antennas::Line);
    if (twoTx) {
        placeTransmitters(scene);
    }
    for (const SceneTarget &t : targets) {
        scene.targets.push_back({t.range, t.velocity, t.azimuthDeg, t.elevationDeg, t.amplitude});
    }
    scene.noise_sigma = 2;
    fe::set_scene(scene);
    result.frameStart = static_cast<double>(sim::cpu::now()) / sim::kPicosecondsPerSecond;
    EXPECT_EQ(range.runFrame(chirps), SystemP_SUCCESS);
    const double lambda = fe::kSpeedOfLight / (chirps.start_freq_mhz * 1e6);
    result.rangeStep = rangeOfBin(chirps, 1.0);
    result.dopplerStep = lambda / (2.0 * chirps.chirp_period_ns * 1e-9 * kChirps);

    static uint32_t heatMap[kSamples * kAzimuth];
    static uint8_t dopplerIndex[kSamples * kAzimuth * kElevation];
    static uint8_t elevationIndex[kSamples * kAzimuth];
    for (uint32_t n = 0; n < 4u; ++n) {
        gAngleWindow[n] = (n & 1u) ? -131072 : 131072;  // centres the spectrum
    }
    DPU_DoaProc_InitParams dinit{d.hwa};
    int32_t err = 1;
    DPU_DoaProc_Handle doa = DPU_DoaProc_init(&dinit, &err);
    EXPECT_EQ(err, 0);
    const DoaFrame frame{static_cast<uint8_t>(tx), kRx, kSamples, static_cast<uint16_t>(bins), kAzimuth};
    DPU_DoaProc_Config dcfg = doaUnitConfig(d, &gAngleIntr, gAngleWindow, sizeof gAngleWindow, frame);
    dcfg.hwRes.radarCube = range.cfg.hwRes.radarCube;
    dcfg.hwRes.detMatrix = {DPIF_DATAFORMAT_DETMATRIX_U32, sizeof heatMap, heatMap};
    dcfg.hwRes.dopplerIndexMatrix = {0, sizeof dopplerIndex, dopplerIndex};
    dcfg.hwRes.elevationIndexMatrix = {0, sizeof elevationIndex, elevationIndex};
    DPU_DoaProc_StaticConfig &ds = dcfg.staticCfg;
    ds.txMultiplexing = twoTx ? DPU_DOAPROC_TXMUX_TIME : DPU_DOAPROC_TXMUX_NOT_STATED;
    if (twoTx) {
        useVirtualArray(dcfg.hwRes.hwaCfg.doaRngGateCfg, ds);
    } else if (planar) {
        usePlanarArray(dcfg.hwRes.hwaCfg.doaRngGateCfg, ds);
    }
    EXPECT_EQ(DPU_DoaProc_config(doa, &dcfg), SystemP_SUCCESS);
    DPU_DoaProc_RadarCubeSource src{};
    src.chunk[0].srcAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(range.cfg.hwRes.radarCube.data));
    DPU_DoaProc_OutParams dout{};
    EXPECT_EQ(DPU_DoaProc_process(doa, &src, &dcfg.hwRes.detMatrix, &dout), SystemP_SUCCESS);
    EXPECT_EQ(dout.stats.numProcess, 1u);

    DPU_CFARProcHWA_InitParams cinit{d.hwa};
    DPU_CFARProcHWA_Handle cfar = DPU_CFARProcHWA_init(&cinit, &err);
    DPU_CFARProc_CfarCfg cc{};
    cc.winLen = 8;
    cc.guardLen = 3;
    cc.noiseDivShift = 3;
    cc.thresholdScale = static_cast<uint32_t>(std::lround(256.0 * std::pow(10.0, 15.0 / 20.0)));
    cc.sideLobeThresholdScaleQ8 = 128;
    cc.enableLocalMaxRange = true;
    cc.enableLocalMaxAzimuth = true;
    cc.enableInterpAzimuthDom = o.interpolate;
    DPU_CFARProc_RangeFovCfg fovRange{0.0f, static_cast<float>(result.rangeStep * (kSamples / 2 - 1))};
    DPU_CFARProc_AoaFovCfg fov{static_cast<float>(-kFovDeg), static_cast<float>(kFovDeg), -90, 90};
    DPU_CFARProcHWA_Config ccfg{};
    DPU_CFARProcHWA_HW_Resources &r = ccfg.res;
    r.edmaHandle = d.edma;
    r.edmaHwaIn = {10, 0, 70, 0, 0, 0};
    r.edmaHwaOut = {11, 0, 71, 0, 0, 0};
    r.edmaHwaInSignature = {12, 0, 72, 0, 0, 0};
    r.intrObj = &gCfarIntr;
    r.hwaCfg = {16, 2, {nullptr, 0}, 5};
    r.detMatrix = dcfg.hwRes.detMatrix;
    r.hwaMemInp = reinterpret_cast<uint16_t *>(kAccelMem);
    r.hwaMemInpSize = sizeof heatMap;
    r.hwaMemOutDetList = reinterpret_cast<DPU_CFARProcHWA_CfarDetOutput *>(kAccelMem + 0x8000u);
    r.hwaMemOutDetListSize = 1024;
    r.hwaMemOutRangeProfile = reinterpret_cast<DPU_CFARProcHWA_HwaMaxOutput *>(kAccelMem + 0xA000u);
    r.dopplerIndexMatrix = dcfg.hwRes.dopplerIndexMatrix;
    r.elevationIndexMatrix = dcfg.hwRes.elevationIndexMatrix;
    ccfg.dynCfg = {&cc, &fov, &fovRange};
    DPU_CFARProcHWA_StaticConfig &cs = ccfg.staticCfg;
    cs.numRangeBins = kSamples;
    cs.numDopplerBins = static_cast<uint16_t>(bins);
    cs.log2NumDopplerBins = log2Bins;
    cs.azimuthFftSize = kAzimuth;
    cs.elevationFftSize = planar ? kElevation : 1;
    cs.angleDimension = planar ? 2 : 1;
    cs.selectCoherentPeakInDopplerDim = 1;
    cs.detectionHeatmapType = 0;
    cs.rangeStep = static_cast<float>(result.rangeStep);
    cs.dopplerStep = static_cast<float>(result.dopplerStep);
    cs.lambdaOverDistX = 2.0f;
    cs.lambdaOverDistZ = 2.0f;
    EXPECT_EQ(DPU_CFARProcHWA_config(cfar, &ccfg), SystemP_SUCCESS);
    DPU_CFARProcHWA_InputParams in{velocityInclusionThr, false};
    DPU_CFARProcHWA_OutParams cout{};
    cout.detObjOut = gPoints;
    cout.detObjOutMaxSize = 64;
    cout.rangeProfile = gProfile;
    EXPECT_EQ(DPU_CFARProcHWA_process(cfar, &r.detMatrix, &in, &cout), SystemP_SUCCESS);
    result.points.assign(gPoints, gPoints + cout.numCfarDetectedPoints);
    return result;
}

bool matches(const ChainResult &c, const DPIF_PointCloudCartesianExt &p, const SceneTarget &t,
             double azimuthTolerance = 2.0 / kAzimuth)
{
    const double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
    return std::fabs(r - (t.range + t.velocity * c.frameStart)) <= c.rangeStep && std::fabs(p.velocity - t.velocity) <= c.dopplerStep &&
           std::fabs(p.x / r - std::sin(t.azimuthDeg * kPi / 180.0)) <= azimuthTolerance;
}

}  // namespace

SIM_TEST(SceneToPointCloud, EachTargetInTheFieldOfViewOnceWhereItsPhysicsPutsIt)
{
    // Off-grid ranges, velocities and azimuths; one pair shares range and
    // velocity at opposite azimuths (one range gate, one detection, two
    // azimuth peaks); the last target lies outside the +-45 degree field of
    // view. With the angle unit's interpolation each point lies within half
    // an azimuth bin (1/16 in sine) of its target.
    const std::vector<SceneTarget> inView = {
        {3.1, 2.3, 0.0, 300}, {5.7, -6.1, 20.0, 300}, {9.35, 9.8, -25.0, 250}, {12.2, 0.0, -33.0, 300},
        {12.2, 0.0, 33.0, 300},
    };
    const SceneTarget outside = {7.4, -3.9, 65.0, 300};
    std::vector<SceneTarget> scene = inView;
    scene.push_back(outside);
    const ChainResult c = runChain(scene, true);
    for (const SceneTarget &t : inView) {
        uint32_t n = 0;
        for (const auto &p : c.points) {
            n += matches(c, p, t, 1.0 / kAzimuth) ? 1u : 0u;
        }
        EXPECT_EQ(n, 1u) << "target at " << t.range << " m, " << t.velocity << " m/s, " << t.azimuthDeg << " deg";
    }
    for (const auto &p : c.points) {
        const double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
        EXPECT_FALSE(std::fabs(r - (outside.range + outside.velocity * c.frameStart)) <= c.rangeStep && std::fabs(p.velocity - outside.velocity) <= c.dopplerStep)
            << "the target outside the field of view was reported at x " << p.x << " y " << p.y;
    }
    EXPECT_EQ(c.points.size(), inView.size());
}

// Targets above, below and level with the sensor, seen by the planar L of
// receivers through the two-dimensional angle unit (azimuth and elevation
// FFTs). A target at azimuth az and elevation el advances the phase by
// pi x cos(el) x sin(az) per half wavelength along x and by pi x sin(el) per
// half wavelength upwards, so its point must have x/r = cos(el) x sin(az)
// and z/r = sin(el), z on the side of its elevation.
//
// Tolerances: the azimuth as in the line array (one bin, 2/16 in sine). The
// elevation sine is read from the elevation bin, steps of 2/E (E = 16):
// half a step of quantisation; a quarter of a step more because the L has
// no antenna at the fourth corner, so the elevation maximum of an azimuth
// bin off the target's exact azimuth lies half that azimuth error (at most
// half an azimuth bin, with E equal to the azimuth FFT size) away in phase;
// the rest for noise. One step, 2/E, covers them and still tells +-15
// degrees (sine +-0.26) from level.
// Each target of the scene gives one point, at x/r = cos(el) x sin(az) and
// z/r = sin(el), z on the side of its elevation (tolerances above; the
// azimuth's may be given).
void expectPointsAtTheirElevation(const ChainResult &c, const std::vector<SceneTarget> &scene,
                                  double azimuthTolerance = 2.0 / kAzimuth)
{
    for (const SceneTarget &t : scene) {
        const double az = t.azimuthDeg * kPi / 180.0, el = t.elevationDeg * kPi / 180.0;
        const double expectX = std::cos(el) * std::sin(az), expectZ = std::sin(el);
        uint32_t n = 0;
        for (const auto &p : c.points) {
            const double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
            if (std::fabs(r - (t.range + t.velocity * c.frameStart)) > c.rangeStep ||
                std::fabs(p.velocity - t.velocity) > c.dopplerStep) {
                continue;
            }
            ++n;
            EXPECT_NEAR(p.x / r, expectX, azimuthTolerance) << "target at " << t.range << " m";
            EXPECT_NEAR(p.z / r, expectZ, 2.0 / kElevation) << "target at " << t.range << " m";
            if (t.elevationDeg != 0.0) {
                EXPECT_GT(p.z * t.elevationDeg, 0.0) << "target at " << t.range << " m: z " << p.z << " on the wrong side";
            }
        }
        EXPECT_EQ(n, 1u) << "target at " << t.range << " m, " << t.azimuthDeg << " deg azimuth, " << t.elevationDeg
                         << " deg elevation";
    }
    EXPECT_EQ(c.points.size(), scene.size());
}

// Off-grid ranges, velocities and angles. The targets lie 2.8 m (12 range
// bins) apart: the two-element rows and columns give every target a broad
// angle spectrum (at least a third of its peak in every azimuth cell), and
// the range CFAR's noise window (3 guard and 8 noise cells either side) must
// not hold another target.
const std::vector<SceneTarget> kElevatedScene = {
    {2.4, 1.7, 0.0, 300, 15.0},    {5.2, -4.4, 20.0, 300, -15.0}, {8.0, 5.2, -20.0, 300, 0.0},
    {10.8, -2.5, 10.0, 300, 25.0}, {13.6, 3.1, -30.0, 300, -10.0},
};

SIM_TEST(SceneToPointCloud, TargetsAtAnElevationGetTheirHeightFromThePlanarArray)
{
    ChainRig rig(0, Antennas::Planar);
    expectPointsAtTheirElevation(runFrame(rig, kElevatedScene, false), kElevatedScene);
}

// Two transmitters, in time division or in Doppler division (the front end
// fires both in every chirp, the second's phase turning half a turn per
// chirp), over the L of receivers: the uniform 2 x 4 virtual array of
// placeTransmitters, its positions from the path lengths of each
// transmitter-receiver pair. Range, Doppler (loops of two chirps), CFAR and
// the two-dimensional angle unit (Doppler FFT over all chirps, the
// transmitters' symbols from bins d and d + 16) must put every target at its
// angles: left and right, above and below, approaching and receding.
//
// Tolerances: the azimuth interpolated between bins, within half a bin (1/16
// in sine); the elevation as for the L (one step, 2/E).
void expectTwoTransmitterFrames(Frames frames, const std::vector<SceneTarget> &scene)
{
    ChainRig rig(0, Antennas::Planar, 90, frames, true);
    for (uint32_t k = 0; k < 6; ++k) {  // the layout, checked against the geometry
        const fe::Position &t = rig.layout.tx[k / kRx], &r = rig.layout.rx[k % kRx];
        ASSERT_EQ(t.x + r.x, -kVirtualCol[k]);
        ASSERT_EQ(t.z + r.z, kVirtualRow[k]);
    }
    expectPointsAtTheirElevation(runFrame(rig, scene, false), scene, 1.0 / kAzimuth);
}

SIM_TEST(SceneToPointCloud, TwoTransmittersInTimeDivisionPutTargetsAtTheirAngles)
{
    expectTwoTransmitterFrames(Frames::TimeDivision, kElevatedScene);
}

SIM_TEST(SceneToPointCloud, TwoTransmittersInDopplerDivisionPutTargetsAtTheirAngles)
{
    expectTwoTransmitterFrames(Frames::DopplerDivision, kElevatedScene);
}

// BPM frames: the range unit decodes each chirp pair into the transmitters'
// slots, the angle unit reads them as in time division and turns the second
// transmitter's symbols by the half-loop phase that BPM lacks. The decode
// mixes the transmitters of moving targets by tan(psi/2) (psi the Doppler
// phase per chirp, 0.1 rad per m/s here): the scene's targets move at up to
// 2.6 m/s (a leak below 14 %), within the half-bin azimuth tolerance.
SIM_TEST(SceneToPointCloud, TwoTransmittersInBpmPutSlowTargetsAtTheirAngles)
{
    std::vector<SceneTarget> scene = kElevatedScene;
    const double velocities[] = {0.9, -1.3, 2.6, -2.2, 0.4};
    for (size_t i = 0; i < scene.size(); ++i) {
        scene[i].velocity = velocities[i];
    }
    expectTwoTransmitterFrames(Frames::Bpm, scene);
}

// The same scene through direction of arrival and the CFAR unit's point
// cloud (the elevation of each range-azimuth cell's maximum).
SIM_TEST(SceneToPointCloud, DirectionOfArrivalChainGivesTheHeightFromThePlanarArray)
{
    expectPointsAtTheirElevation(runDoaChain(kElevatedScene, 10.0f, {.antennas = Antennas::Planar}), kElevatedScene);
}

// Two transmitters in time division over the L of receivers (the uniform
// 2 x 4 virtual array of placeTransmitters) through direction of arrival,
// with its time-division compensation, and the CFAR point cloud: targets left
// and right, above and below, approaching and receding land at their azimuth
// and elevation. Transmitter 1 fires one chirp period after transmitter 0, so
// a target at Doppler bin d (of 16 loops, 1.95 m/s a bin here) has turned a
// further pi d / 16 on transmitter 1's virtual antennas (columns 2 and 3 and
// the upper element of column 2); the compensation turns them back. The
// targets move at 0 to 6.6 bins either way. Tolerances: the azimuth
// interpolated between bins (the CFAR unit's parabola through the heat map),
// within half a bin (1/16 in sine); the elevation as for the L (one step,
// 2/E). Without the compensation every moving target lands 0.10 to 0.17 off
// in sine.
SIM_TEST(SceneToPointCloud, DirectionOfArrivalChainPutsMovingTargetsOfTwoTransmittersAtTheirAngles)
{
    std::vector<SceneTarget> scene = kElevatedScene;
    const double velocities[] = {0.0, -11.3, 9.6, -7.4, 12.9};
    for (size_t i = 0; i < scene.size(); ++i) {
        scene[i].velocity = velocities[i];
    }
    const ChainResult c = runDoaChain(
        scene, 20.0f,
        {.antennas = Antennas::Planar, .frames = Frames::TimeDivision, .interpolate = true});
    expectPointsAtTheirElevation(c, scene, 1.0 / kAzimuth);
}

// An elevation view from -90 up to +5 degrees keeps the targets level with
// and below the sensor and drops those above it (+5 degrees is bin 1 of the
// 16 above the centre: sine 0.125, about 7 degrees, is the last kept).
SIM_TEST(SceneToPointCloud, ElevationViewKeepsTheTargetsBelowItsUpperEdge)
{
    const std::vector<SceneTarget> kept = {{6.9, -4.4, 20.0, 300, -15.0}, {9.6, 5.2, -20.0, 300, 0.0}};
    const std::vector<SceneTarget> above = {{4.3, 1.7, 0.0, 300, 15.0}, {11.8, -2.5, 10.0, 300, 25.0}};
    std::vector<SceneTarget> scene = kept;
    scene.insert(scene.end(), above.begin(), above.end());
    ChainRig rig(0, Antennas::Planar, 5.0f);
    const ChainResult c = runFrame(rig, scene, false);
    auto pointsAt = [&](const SceneTarget &t) {
        uint32_t n = 0;
        for (const auto &p : c.points) {
            const double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
            n += std::fabs(r - (t.range + t.velocity * c.frameStart)) <= c.rangeStep &&
                         std::fabs(p.velocity - t.velocity) <= c.dopplerStep
                     ? 1u
                     : 0u;
        }
        return n;
    };
    for (const SceneTarget &t : kept) {
        EXPECT_EQ(pointsAt(t), 1u) << "target at " << t.elevationDeg << " deg elevation";
    }
    for (const SceneTarget &t : above) {
        EXPECT_EQ(pointsAt(t), 0u) << "target at " << t.elevationDeg << " deg elevation";
    }
}

// The angle-of-arrival unit on a frame from the front end: two transmitters
// and two receivers in time division make the unit's four virtual antennas,
// gathered into two rows of three columns (row 0: -, s1, s3; row 1: s0, s2,
// -; s_k virtual antenna k = transmitter x 2 + receiver). As for the other
// angle units, columns run towards -x and rows upwards: receiver 0 sits half
// a wavelength above receiver 1 and one column before it, transmitter 1 one
// column after transmitter 0, so virtual antenna k lies at x = -kAoaCol[k]
// and height kAoaRow[k] (half wavelengths).
namespace {

constexpr uint32_t kAoaAzimuth = 32;    // azimuth FFT size
constexpr uint32_t kAoaElevation = 32;  // elevation FFT size
constexpr uint32_t kAoaPoints = 6;      // rows of the angle matrix (even)
constexpr int kAoaCol[4] = {0, 1, 1, 2};
constexpr int kAoaRow[4] = {1, 0, 1, 0};

alignas(8) cmplx32ImRe_t gAoaAngleMat[kAoaPoints * 6];
uint32_t gAoaResult[kAoaPoints];
int32_t gAoaDopplerWindow[kChirps];
cmplx32ImRe_t gAoaVector[kChirps];
uint16_t gAoaGates;
uint16_t gAoaRangeIdx[kAoaPoints];
uint16_t gAoaCounts[kAoaPoints];
int16_t gAoaDopplerIdx[kSamples * kAoaPoints];
cmplx32ImRe_t gAoaScratch[6];
Edma_IntrObject gAoaIntr;

// The angle-of-arrival unit for the rig's cube (two transmitters, two
// receivers), reading the selection above.
DPU_AoAProcHWA_Config aoaConfig(const Devices &d, const DPIF_RadarCube &cube)
{
    DPU_AoAProcHWA_Config c = aoaUnitConfig(d, cube,
                                            {gAoaAngleMat, sizeof gAoaAngleMat, gAoaResult, &gAoaGates, gAoaRangeIdx,
                                             gAoaCounts, gAoaDopplerIdx, gAoaScratch, kAoaPoints, &gAoaIntr});
    DPU_AoAProcHWA_HwaCfg &h = c.hwRes.hwaCfg;
    h.window = gAoaDopplerWindow;
    h.windowSize = sizeof gAoaDopplerWindow;
    h.winRamOffset = 512;  // away from the range unit's window
    h.vectorRam = gAoaVector;
    h.vectorRamSize = sizeof gAoaVector;
    h.paramSetStartIdx = 20;
    h.hwaDmaTriggerDoppPing = 4;
    h.hwaDmaTriggerDoppPong = 5;
    h.hwaDmaTriggerAoAPing = 6;
    h.hwaDmaTriggerAoAPong = 7;
    DPU_AoAProcHWA_StaticConfig &s = c.staticCfg;
    s.numTxAntennas = 2;
    s.numRxAntennas = 2;
    s.numRangeBins = kSamples;
    s.numDopplerChirps = kChirps;
    s.numDopplerBins = kChirps;
    s.log2NumDopplerBins = 5;
    s.doppFFT_is16b = 0;
    s.azimuthFFTSize = kAoaAzimuth;
    s.log2NumAzimuthBins = 5;
    s.elevationFFTSize = kAoaElevation;
    s.log2NumElevationBins = 5;
    return c;
}

}  // namespace

// Targets above, below and level with the sensor, one per range gate, each
// at the Doppler bin of its velocity: the front end makes the frame, the
// range unit the cube, the angle-of-arrival unit the Doppler spectra (the
// second transmitter's half-loop lag undone by the compensation vector,
// exp(-j pi d / N) for signed Doppler bin d) and each point's maximum cell
// (elevation bin e, azimuth bin a).
//
// Expected from the array: a target at azimuth az and elevation el is half
// a wavelength times u = cos(el) sin(az) farther from each next column (they
// run towards -x) and times v = sin(el) nearer each next row (upwards): its
// phase, growing with the delay, advances by pi u per column and by -pi v per
// row. The columns' alternating signs centre
// azimuth, so the cell reads u = 2 (a - A/2) / A and v = -2 e' / E (e' = e,
// or e - E from E/2 on).
//
// Tolerances: with phase errors p per column and q per row left at a cell,
// the four antennas sum to (1 + e^jp)(e^jp + e^jq): magnitude
// 4 |cos(p/2)| |cos((q - p)/2)|. The cell nearest in azimuth and then in
// elevation has |p| <= pi/A and |q - p| <= pi/E, so the maximum found
// satisfies p^2 + (q - p)^2 <= pi^2 (1/A^2 + 1/E^2) = (pi rho)^2 (small
// angles): u within rho, and v, from q = p + (q - p), within sqrt(2) rho. A = E = 32:
// rho = 0.044 and sqrt(2) rho = 0.0625 (2 / E), with 0.01 more for noise;
// +-15 degrees (sine +-0.26) stays well apart from level.
SIM_TEST(AoaUnitFromScene, TargetsAboveBelowAndLevelGetTheirElevationBins)
{
    struct AoaTarget {
        double range, dopplerBin, azimuthDeg, elevationDeg;
    };
    const AoaTarget table[] = {
        {2.4, 2, 0.0, 15.0}, {5.2, -4, 20.0, -15.0}, {8.0, 5, -20.0, 0.0}, {10.8, -3, 10.0, 25.0},
        {13.6, 3, -30.0, -10.0},
    };
    constexpr uint32_t kTargets = sizeof table / sizeof table[0];

    Devices d = openDevices();
    RangeCase rc;
    rc.tx = 2;
    rc.rx = 2;
    rc.samples = kSamples;
    rc.chirpEvents = kChirps;
    rc.scaledStages = 7;
    RangeRig range;
    ASSERT_EQ(range.configure(d, rc), SystemP_SUCCESS);
    const fe::ChirpConfig chirps = range.chirpConfig();
    fe::Scene scene;
    scene.tx_given[0] = scene.tx_given[1] = true;
    scene.tx[0] = {0.0, 0.0};
    scene.tx[1] = {-1.0, 0.0};
    scene.rx_given[0] = scene.rx_given[1] = true;
    scene.rx[0] = {0.0, 1.0};
    scene.rx[1] = {-1.0, 0.0};
    for (uint32_t k = 0; k < 4; ++k) {  // the layout above, checked against the geometry
        const fe::Position &t = scene.tx[k / 2], &r = scene.rx[k % 2];
        ASSERT_EQ(t.x + r.x, -kAoaCol[k]);
        ASSERT_EQ(t.z + r.z, kAoaRow[k]);
    }
    std::memset(gAoaDopplerIdx, 0, sizeof gAoaDopplerIdx);
    for (uint32_t i = 0; i < kTargets; ++i) {
        const AoaTarget &t = table[i];
        const double v = velocityOfBin(chirps, t.dopplerBin, kChirps);
        scene.targets.push_back({rangeAtReset(t.range, v), v, t.azimuthDeg, t.elevationDeg, 300});
        gAoaRangeIdx[i] = static_cast<uint16_t>(std::lround(t.range / rangeOfBin(chirps, 1.0)));
        gAoaCounts[i] = 1;
        gAoaDopplerIdx[gAoaRangeIdx[i] * kAoaPoints] = static_cast<int16_t>(t.dopplerBin);
    }
    gAoaGates = kTargets;
    scene.noise_sigma = 2;
    fe::set_scene(scene);
    ASSERT_EQ(range.runFrame(chirps), SystemP_SUCCESS);

    for (int32_t &w : gAoaDopplerWindow) {
        w = 131072;  // rectangular: on-grid Doppler bins stay single bins
    }
    for (uint32_t a = 0; a < kChirps; ++a) {
        const double ds = a < kChirps / 2 ? a : static_cast<double>(a) - kChirps;
        gAoaVector[a].real = static_cast<int32_t>(std::lround(1048576.0 * std::cos(-kPi * ds / kChirps)));
        gAoaVector[a].imag = static_cast<int32_t>(std::lround(1048576.0 * std::sin(-kPi * ds / kChirps)));
    }
    std::memset(gAoaAngleMat, 0, sizeof gAoaAngleMat);
    std::memset(gAoaResult, 0xFF, sizeof gAoaResult);
    DPU_AoAProcHWA_InitParams init{d.hwa};
    int32_t err = 1;
    DPU_AoAProcHWA_Handle h = DPU_AoAProcHWA_init(&init, &err);
    ASSERT_EQ(err, 0);
    DPU_AoAProcHWA_Config c = aoaConfig(d, range.cfg.hwRes.radarCube);
    ASSERT_EQ(DPU_AoAProcHWA_config(h, &c), SystemP_SUCCESS);
    DPU_AoAProcHWA_OutParams out{};
    ASSERT_EQ(DPU_AoAProcHWA_Dopplerprocess(h, &out), SystemP_SUCCESS);
    ASSERT_EQ(DPU_AoAProcHWA_AoAprocess(h, &out), SystemP_SUCCESS);

    const double rho = std::sqrt(1.0 / (kAoaAzimuth * kAoaAzimuth) + 1.0 / (kAoaElevation * kAoaElevation));
    for (uint32_t i = 0; i < kTargets; ++i) {
        const AoaTarget &t = table[i];
        const double az = t.azimuthDeg * kPi / 180.0, el = t.elevationDeg * kPi / 180.0;
        const uint32_t a = gAoaResult[i] % kAoaAzimuth, e = gAoaResult[i] / kAoaAzimuth;
        ASSERT_LT(e, kAoaElevation) << "target " << i;
        const double u = 2.0 * (static_cast<double>(a) - kAoaAzimuth / 2.0) / kAoaAzimuth;
        const double es = e < kAoaElevation / 2 ? e : static_cast<double>(e) - kAoaElevation;
        const double v = -2.0 * es / kAoaElevation;
        EXPECT_NEAR(u, std::cos(el) * std::sin(az), rho + 0.01) << "target " << i << ": azimuth bin " << a;
        EXPECT_NEAR(v, std::sin(el), std::sqrt(2.0) * rho + 0.01) << "target " << i << ": elevation bin " << e;
        if (t.elevationDeg != 0.0) {
            EXPECT_GT(v * t.elevationDeg, 0.0) << "target " << i << ": elevation bin " << e << " on the wrong side";
        }
    }
    EXPECT_EQ(DPU_AoAProcHWA_deinit(h), SystemP_SUCCESS);
}

SIM_TEST(SceneToPointCloud, DirectionOfArrivalChainDropsTargetsOutsideTheViewAndTooFast)
{
    // Inclusion threshold 10 m/s; the last two targets lie outside the +-45
    // degree field of view and beyond the threshold.
    const std::vector<SceneTarget> kept = {
        {3.1, 2.3, 0.0, 300}, {5.7, -6.1, 20.0, 300}, {9.35, 7.8, -25.0, 250}, {12.2, 0.0, 30.0, 300},
    };
    const std::vector<SceneTarget> dropped = {{7.4, -3.9, 65.0, 300}, {10.6, -14.0, 10.0, 300}};
    std::vector<SceneTarget> scene = kept;
    scene.insert(scene.end(), dropped.begin(), dropped.end());
    const ChainResult c = runDoaChain(scene, 10.0f);
    for (const SceneTarget &t : kept) {
        uint32_t n = 0;
        for (const auto &p : c.points) {
            n += matches(c, p, t) ? 1u : 0u;
        }
        EXPECT_EQ(n, 1u) << "target at " << t.range << " m, " << t.velocity << " m/s, " << t.azimuthDeg << " deg";
    }
    for (const SceneTarget &t : dropped) {
        for (const auto &p : c.points) {
            const double r = std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
            EXPECT_GT(std::fabs(r - (t.range + t.velocity * c.frameStart)), c.rangeStep) << "reported: the target at " << t.range << " m";
        }
    }
    EXPECT_EQ(c.points.size(), kept.size());
}

// Two walkers on straight lines that cross in azimuth: A from (-1.6, 8) m at
// (1, -1.5) m/s, B from (1.6, 2) m at (-1, 1.5) m/s, frames 0.1 s apart;
// both pass x = 0 at frame 16 (A at 5.6 m, B at 4.4 m) and their ranges are
// equal at frame 20. Each frame places them where their motion puts them
// (range, range rate and azimuth from the straight lines in double
// precision); the front end, range, Doppler, CFAR and two-dimensional angle
// units make the point cloud and the tracker unit (one boundary box) tracks
// it. From frame kSettle on there are exactly two tracks; each keeps its id,
// its range stays within one range bin of its walker's and its azimuth sine
// within two azimuth bins (the angle spectrum's bin spacing, 2/16, and the
// track's lag behind the steps of the quantised angle).
SIM_TEST(SceneToPointCloud, TwoCrossingTargetsKeepTheirTracksThroughTheChain)
{
    constexpr int kFrames = 32;
    constexpr int kSettle = 8;
    constexpr double kDt = 0.1;
    constexpr uint32_t kChirpPeriodNs = 160000;  // Doppler step about 0.5 m/s
    constexpr double kSwing = 0.75;              // m/s, three Doppler bins between a walker's scatterers
    struct Walker {
        double x0, y0, vx, vy;
        double x(double t) const { return x0 + vx * t; }
        double y(double t) const { return y0 + vy * t; }
        SceneTarget at(double t) const
        {
            const double x = this->x(t), y = this->y(t);
            const double r = std::sqrt(x * x + y * y);
            return {r, (x * vx + y * vy) / r, std::atan2(x, y) * 180.0 / kPi, 300};
        }
    };
    const Walker walkers[2] = {{-1.6, 8.0, 1.0, -1.5}, {1.6, 2.0, -1.0, 1.5}};

    int32_t err = -1;
    DPU_TrackerProc_Handle tracker = DPU_TrackerProc_init(&err);
    ASSERT_EQ(err, 0);
    DPU_TrackerProc_Config cfg;
    std::memset(&cfg, 0, sizeof cfg);
    DPU_TrackerProc_StaticConfig &s = cfg.staticCfg;
    s.trackingParamSet = 2U;
    s.gatingParams = {16.0f, {{1.5f, 2.0f, 2.0f, 6.0f}}};
    s.allocationParams = {3.0f, 3.0f, 0.1f, 2U, 1.0f, 2.0f};
    s.stateParams = {3U, 3U, 10U, 100U, 5U, 600U};
    s.sceneryParams.numBoundaryBoxes = 1;
    s.sceneryParams.boundaryBox[0] = {-4.0f, 4.0f, 0.5f, 12.0f, -2.0f, 2.0f};
    s.accelerationParams[0] = s.accelerationParams[1] = s.accelerationParams[2] = 1.0f;
    s.isCliCmdMaxAccelParamReceived = 1U;
    GTRACK_moduleConfig &m = s.gtrackModuleConfig;
    m.stateVectorType = GTRACK_STATE_VECTORS_3DA;
    m.maxNumPoints = 64;
    m.maxNumTracks = 10U;
    const double lambda = fe::kSpeedOfLight / 60e9;
    m.maxRadialVelocity = static_cast<float>(lambda / (4.0 * kChirpPeriodNs * 1e-9));
    m.radialVelocityResolution = static_cast<float>(lambda / (2.0 * kChirpPeriodNs * 1e-9 * kChirps));
    m.deltaT = static_cast<float>(kDt);
    ASSERT_EQ(DPU_TrackerProc_config(tracker, &cfg), 0);

    ChainRig rig(kChirpPeriodNs);
    uint32_t ids[2] = {0xFFu, 0xFFu};
    int framesWithBoth = 0;
    for (int f = 0; f < kFrames; ++f) {
        const double t = kDt * f;
        const SceneTarget truth[2] = {walkers[0].at(t), walkers[1].at(t)};
        // Each walker: two scatterers where it is, swinging kSwing faster
        // and slower than its range rate (the group tracker starts a track
        // from two points or more).
        std::vector<SceneTarget> scene;
        for (const SceneTarget &w : truth) {
            scene.push_back({w.range, w.velocity - kSwing, w.azimuthDeg, w.amplitude});
            scene.push_back({w.range, w.velocity + kSwing, w.azimuthDeg, w.amplitude});
        }
        ChainResult c = runFrame(rig, scene, true);
        DPU_TrackerProc_OutParams out{};
        ASSERT_EQ(DPU_TrackerProc_process(tracker, static_cast<uint32_t>(c.points.size()), c.points.data(), &out), 0);
        EXPECT_LE(out.numTargets, 2u) << "frame " << f;
        if (f < kSettle) {
            continue;  // tracks are starting (a walker may have a second, short-lived one)
        }
        ASSERT_EQ(out.numTargets, 2u) << "frame " << f;
        ++framesWithBoth;
        // Tracks to walkers: the pairing with the smaller summed squared
        // distance to the walkers' positions.
        auto d2 = [&](uint32_t k, int w) {
            const double dx = out.tList[k].posX - walkers[w].x(t), dy = out.tList[k].posY - walkers[w].y(t);
            return dx * dx + dy * dy;
        };
        const bool swapped = d2(0, 1) + d2(1, 0) < d2(0, 0) + d2(1, 1);
        for (uint32_t k = 0; k < 2u; ++k) {
            const trackerProc_Target &tg = out.tList[k];
            const double r = std::sqrt(double(tg.posX) * tg.posX + double(tg.posY) * tg.posY);
            const int w = (k == 0u) != swapped ? 0 : 1;
            if (ids[w] == 0xFFu) {
                ids[w] = tg.tid;
            }
            EXPECT_EQ(tg.tid, ids[w]) << "frame " << f << ": the track of target " << w << " changed its id";
            EXPECT_LE(std::fabs(r - truth[w].range), c.rangeStep) << "frame " << f << " target " << w;
            EXPECT_LE(std::fabs(tg.posX / r - std::sin(truth[w].azimuthDeg * kPi / 180.0)), 4.0 / kAzimuth)
                << "frame " << f << " target " << w;
        }
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(framesWithBoth, kFrames - kSettle);
}
