/*
 * CFAR detection processing unit.
 *
 * Takes one detection matrix per frame (range bins by azimuth bins, heat map
 * type 0, or range bins by Doppler bins, heat map type 1), lets the
 * accelerator compute the per-range-bin maximum (the range profile) and a
 * cell-averaging CFAR along range for every column, and turns the
 * accelerator's detection list into a Cartesian point cloud (type 0) or a
 * range/Doppler detection list (type 1) on the CPU.
 *
 * Angle bins of a range-azimuth heat map are read as centred: bin N/2 is
 * boresight. The direction-of-arrival unit's angle window supplies that order;
 * this unit does not centre again.
 *
 * Matrices: a linear matrix holds u32 magnitudes (a Doppler matrix is a sum of
 * magnitudes, so a Doppler-to-CFAR chain uses the linear path); a log-scale
 * matrix holds u16 log2 magnitudes in Q11 (2048 per octave). The CFAR
 * threshold scale is Q8 (linear: detect when cell x 256 > noise x scale) or
 * Q11 (log: detect when cell > noise + scale, scale = dB x 2048 / 6.02). Both
 * paths report signal-to-noise and noise in decibels.
 *
 * Threshold and snrdB: the CFAR's noise value of a cell is the sum of its
 * winLen noise cells shifted down by noiseDivShift (their mean when
 * 2^noiseDivShift = winLen; greatest-of and smallest-of take twice one side's
 * sum). On the linear path the cells are magnitudes, so the threshold is a
 * magnitude ratio: scale = 256 x 10^(dB / 20); snrdB = 20 log10(cell / noise)
 * and noisedB = 20 log10(noise), in the matrix's units. On the log path the
 * cells are log2 magnitudes, so the noise is the mean of their logarithms (a
 * geometric mean of the magnitudes) and snrdB = (cell - noise) x 6 / 2048
 * (6 dB per octave, 0.3 % below the exact 6.02). Either way snrdB is a cell
 * over the mean magnitude of its neighbours, not a power ratio: over complex
 * Gaussian noise of power s^2 the mean magnitude is 0.886 s (1.05 dB below
 * the RMS) and the mean log magnitude 2.51 dB below it, so the same target
 * reads about 1 dB (linear) or 2.5 dB (log) above its power signal-to-noise
 * ratio, and a threshold set from a power ratio has to allow for that.
 *
 * Interpolation: the range-azimuth and one-antenna lists refine range by
 * 1.75 (R - L) / (C + L + R), a constant that suits a rectangular range
 * window: on the real samples of a 128-point rectangular window it errs by
 * up to 0.11 bin in mid-spectrum, more within about 12 bins of bin 0 or
 * N/2, where the mirrored tone lies near (0.12 at bin 12, 0.17 at bins 4
 * and 60). On a Hann-windowed range spectrum, as the kit's
 * range unit makes, it errs by up to 0.12 bin at 64 points and 0.13 from 128
 * points on, too far outwards. The range-Doppler list uses 1.36, which suits
 * Hann: within 0.017 bin at 64 points, 0.011 at 128, 0.01 from about 160.
 * It applies 1.36 to Doppler too, where the Doppler unit leaves spectra of
 * fewer than 32 chirps unwindowed: on 16 such bins it errs by up to 0.14
 * bin. (Worst cases over the offset between bins and the tone's phase.) The
 * unit is not told the windows; a caller that needs range to better than
 * 0.15 bin on the first two lists corrects the offset itself (offset x 1.36
 * / 1.75 for Hann) or leaves enableInterpRangeDom off, and one that needs
 * Doppler to better than 0.15 bin from short unwindowed spectra leaves
 * enableInterpDopplerDom off.
 *
 * List capacity: the accelerator runs the CFAR column by column (azimuth or
 * Doppler bin) and writes every detection into its list of
 * hwaMemOutDetListSize entries in that order; detections beyond the list are
 * lost, those of the last columns (positive azimuth, negative Doppler) first.
 * Process reports the accelerator's full count in numCfarRawDetections: more
 * than hwaMemOutDetListSize means detections were lost. The CFAR runs over
 * all numRangeBins of every column, the range field of view applies only to
 * the lists: a range spectrum of real ADC samples mirrors every target at
 * N - k, so each is detected twice (half of the list in the mirrored half).
 * A range-azimuth heat map needs room for every column a target's azimuth
 * main lobe and side lobes lift above the threshold (about 2 x
 * azimuthFftSize / number of virtual antennas columns for the main lobe
 * alone: 43 columns with a 64-point FFT over 3 antennas), times the range
 * bins detected in each column (several on a Hann-windowed range spectrum,
 * whose peak spans about 4 bins; 1 with peakGroupingEn, which keeps a cell
 * only when it is not below its range neighbours), times two for the mirror.
 * Range-azimuth maps should use peak grouping: the kit's scene tests of
 * 128 range bins by 16 azimuth bins found 276 detections for six targets
 * over three receivers in a line (96 with peak grouping) and 630 for five
 * over the planar array (160), half of them mirrored; the counts grow with
 * the azimuth FFT size. Without it, size the list for (expected targets) x
 * (detections per target) x 2 entries or raise the threshold. The output
 * list stops at detObjOutMaxSize: a numCfarDetectedPoints equal to it may
 * have been cut.
 */
#ifndef DATAPATH_DPU_CFARPROCHWA_H_
#define DATAPATH_DPU_CFARPROCHWA_H_

#include <stdbool.h>
#include <stdint.h>

#include <datapath/dpedma/dpedma.h>
#include <datapath/dpif/dpif_types.h>
#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. */
#define DPU_CFARPROCHWA_EINVAL ((int32_t)-30301)       /* NULL handle or record, or a configuration refused */
#define DPU_CFARPROCHWA_EEXCEEDHWAMEM ((int32_t)-30311) /* detection matrix larger than 32768 bytes */
#define DPU_CFARPROCHWA_EADDRALIGN ((int32_t)-30315)   /* accelerator detection list not 4-byte aligned */
#define DPU_CFARPROCHWA_ESEMA_EDMA ((int32_t)-30319)   /* EDMA-done semaphore could not be constructed */
#define DPU_CFARPROCHWA_ESEMA_HWA ((int32_t)-30340)    /* accelerator-done semaphore could not be constructed */

/* Largest detection matrix the accelerator input area takes (bytes). */
#define DPU_CFARPROCHWA_MAX_MATRIX_BYTES (32768U)

/* Accelerator output records (hardware formats, 8 bytes each). */
typedef DPIF_HWA_CFAR_DetOutput DPU_CFARProcHWA_CfarDetOutput;
typedef DPIF_HWA_STATS_MaxOutput DPU_CFARProcHWA_HwaMaxOutput;

typedef struct DPU_CFARProcHWA_HwaParamSaveLoc_t {
    void *data;
    uint32_t sizeBytes;
} DPU_CFARProcHWA_HwaParamSaveLoc;

typedef struct DPU_CFARProcHWA_HwaCfarConfig_t {
    uint8_t paramSetStartIdx;
    uint8_t numParamSet; /* 2 */
    DPU_CFARProcHWA_HwaParamSaveLoc hwaParamsSaveLoc;
    uint8_t dmaTrigSrcChan;
} DPU_CFARProcHWA_HwaCfarConfig;

/* CFAR parameters (also the record of control command 0). */
typedef struct DPU_CFARProc_CfarCfg_t {
    uint32_t thresholdScale; /* Q8 (linear matrix) or Q11 (log matrix), at most 0x40000 */
    uint8_t averageMode;     /* 0 cell averaging, 1 greatest-of, 2 smallest-of */
    uint8_t winLen;          /* noise cells on both sides together */
    uint8_t guardLen;        /* guard cells on each side */
    uint8_t noiseDivShift;
    uint8_t cyclicMode;
    uint8_t peakGroupingScheme;
    uint8_t peakGroupingEn;
    int16_t sideLobeThresholdScaleQ8; /* not negative */
    bool enableLocalMaxRange;
    bool enableLocalMaxAzimuth;
    bool enableInterpRangeDom;
    bool enableInterpAzimuthDom;
    bool enableLocalMaxDoppler;
    bool enableInterpDopplerDom;
} DPU_CFARProc_CfarCfg;

/* Range field of view in metres (also the record of control command 1). */
typedef struct DPU_CFARProc_RangeFovCfg_t {
    float min;
    float max;
} DPU_CFARProc_RangeFovCfg;

typedef struct DPU_CFARProc_AoaFovCfg_t {
    float minAzimuthDeg;
    float maxAzimuthDeg;
    float minElevationDeg;
    float maxElevationDeg;
} DPU_CFARProc_AoaFovCfg;

/* Bins skipped at each edge, from the fields of view. */
typedef struct DPU_CFARProc_detectionCfg_t {
    int16_t skipLeftRange;
    int16_t skipRightRange;
    int16_t skipLeftAzim;
    int16_t skipRightAzim;
    int16_t skipLeftElev;
    int16_t skipRightElev;
} DPU_CFARProc_detectionCfg;

typedef struct DPU_CFARProcHWA_StaticConfig_t {
    uint8_t log2NumDopplerBins;
    uint16_t numRangeBins;
    uint16_t numDopplerBins;
    uint16_t azimuthFftSize;
    uint16_t elevationFftSize;
    float rangeStep;       /* metres per range bin */
    float dopplerStep;     /* m/s per Doppler bin */
    /* Wavelength over antenna spacing, horizontal and vertical: they place the
     * points and turn the angular field of view into bins (an edge at theta
     * lies N sin(theta) / lambdaOverDist bins from the centre). 0 reads as
     * half a wavelength, 2, in the view and the points alike; with the
     * range-azimuth heat map a negative value, or one that is not a number,
     * is refused (DPU_CFARPROCHWA_EINVAL; the vertical one only with
     * angleDimension 2). */
    float lambdaOverDistX;
    float lambdaOverDistZ;
    float rangeBias;       /* metres */
    uint8_t selectCoherentPeakInDopplerDim;
    uint8_t angleDimension;       /* 0 one antenna, 1 azimuth, 2 azimuth and elevation */
    uint8_t detectionHeatmapType; /* 0 range by azimuth, 1 range by Doppler */
    bool isStaticClutterRemovalEnabled;
    bool isDetMatrixLogScale;
    bool enableCfarPointCloudListWithIndices;
} DPU_CFARProcHWA_StaticConfig;

typedef struct DPU_CFARProcHWA_InputParams_t {
    float velocityInclusionThr; /* m/s */
    bool forceVelocityToZero;
} DPU_CFARProcHWA_InputParams;

typedef struct DPU_CFARProc_Stats_t {
    uint32_t numProcess;
    uint32_t processingTime;
    uint32_t waitTime;
} DPU_CFARProc_Stats;

typedef struct DPU_CFARProcHWA_OutParams_t {
    DPU_CFARProc_Stats stats;
    uint32_t numCfarDetectedPoints;
    DPIF_PointCloudCartesianExt *detObjOut;
    DPIF_PointCloudRngAzimElevDopInd *detObjIndOut;
    uint32_t detObjOutMaxSize; /* at least 1 */
    uint32_t *rangeProfile;    /* numRangeBins words */
    void *cfarRangeDetOutList;
    DPIF_CFARRngDopDetListElement *detRngDopList;
    /* Written by process: the accelerator's count of CFAR detections, also
     * those that did not fit its list of hwaMemOutDetListSize entries (lost). */
    uint32_t numCfarRawDetections;
} DPU_CFARProcHWA_OutParams;

typedef uint8_t DPU_CFARProcHWA_Cmd;
#define DPU_CFARProcHWA_Cmd_CfarCfg ((DPU_CFARProcHWA_Cmd)0U)
#define DPU_CFARProcHWA_Cmd_FovRangeCfg ((DPU_CFARProcHWA_Cmd)1U)
#define DPU_CFARProcHWA_Cmd_FovAoaCfg ((DPU_CFARProcHWA_Cmd)2U)

typedef void *DPU_CFARProcHWA_Handle;

typedef struct DPU_CFARProcHWA_InitParams_t {
    HWA_Handle hwaHandle;
} DPU_CFARProcHWA_InitParams;

/* Accelerator, EDMA and memory the unit uses. hwaMemInp, hwaMemOutDetList and
 * hwaMemOutRangeProfile lie in the accelerator's local memory (the parameter
 * sets address it by 16-bit offsets). For the range-Doppler heat map the area
 * at hwaMemInp also receives the noise matrix (4 bytes per cell), which must
 * not overlap the accelerator's detection list. */
typedef struct DPU_CFARProcHWA_HW_Resources_t {
    EDMA_Handle edmaHandle;
    DPEDMA_ChanCfg edmaHwaIn;
    DPEDMA_ChanCfg edmaHwaOut;
    DPEDMA_ChanCfg edmaHwaInSignature;
    Edma_IntrObject *intrObj;
    DPU_CFARProcHWA_HwaCfarConfig hwaCfg;
    DPIF_DetMatrix detMatrix;
    uint16_t *hwaMemInp;
    uint32_t hwaMemInpSize;
    DPU_CFARProcHWA_CfarDetOutput *hwaMemOutDetList;
    uint32_t hwaMemOutDetListSize; /* entries */
    DPU_CFARProcHWA_HwaMaxOutput *hwaMemOutRangeProfile;
    DPIF_DetMatrix dopplerIndexMatrix;
    DPIF_DetMatrix elevationIndexMatrix;
    uint32_t *rangeDopplerDetPointBitMap;
} DPU_CFARProcHWA_HW_Resources;

typedef struct DPU_CFARProcHWA_DynamicConfig_t {
    DPU_CFARProc_CfarCfg *cfarCfg;
    DPU_CFARProc_AoaFovCfg *fovAoaCfg;
    DPU_CFARProc_RangeFovCfg *fovRange;
} DPU_CFARProcHWA_DynamicConfig;

typedef struct DPU_CFARProcHWA_Config_t {
    DPU_CFARProcHWA_HW_Resources res;
    DPU_CFARProcHWA_DynamicConfig dynCfg;
    DPU_CFARProcHWA_StaticConfig staticCfg;
} DPU_CFARProcHWA_Config;

DPU_CFARProcHWA_Handle DPU_CFARProcHWA_init(DPU_CFARProcHWA_InitParams *initCfg, int32_t *errCode);
int32_t DPU_CFARProcHWA_config(DPU_CFARProcHWA_Handle handle, DPU_CFARProcHWA_Config *cfarHwaCfg);
int32_t DPU_CFARProcHWA_process(DPU_CFARProcHWA_Handle handle, DPIF_DetMatrix *detMatrix,
                                DPU_CFARProcHWA_InputParams *inputParams, DPU_CFARProcHWA_OutParams *outParams);
int32_t DPU_CFARProcHWA_control(DPU_CFARProcHWA_Handle handle, DPU_CFARProcHWA_Cmd cmd, void *arg, uint32_t argSize);
int32_t DPU_CFARProcHWA_GetNumUsedHwaParamSets(DPU_CFARProcHWA_Handle handle, uint8_t *numUsedHwaParamSets);
int32_t DPU_CFARProcHWA_deinit(DPU_CFARProcHWA_Handle handle);

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DPU_CFARPROCHWA_H_ */
