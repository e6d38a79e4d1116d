/*
 * Range-Doppler-based feature extraction over host files: reads 100 recorded
 * frames (detection matrix, detected points and their angle bins), extracts
 * the sixteen features of each while counting CPU cycles, writes features and
 * cycle counts back to the host, then compares the features with the
 * reference features.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <alg/featExtract/rangeDoppler/featExtract.h>
#include <kernel/dpl/CycleCounterP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HeapP.h>

#include "config.h"
#include "hostfile_check.h"

/* 100 KiB must hold the detection matrix, the three per-point arrays and whatever
   featExtract_create allocates. */
#define MY_HEAP_MEM_SIZE (102400U)
#define FEAT_TOLERANCE (0.001)
/* Fixed frame count: every input file must hold exactly this many frames, which the end checks in
   featextract_demo_main enforce. */
#define NUM_FRAMES_PROCESSED (100U)
/* Together with the next value, this sets the Doppler window in gConfig. For example, 64 Doppler
   bins gives bins 5 to 58. */
#define MIN_DOPPLER_BIN (5U)
#define DOPPLER_BINS_LEFT_OUT_AT_TOP (6U)

/* Holds the eight uint16 settings that readConfig reads, and nothing more. */
#define FILE_CFG "../../../testBench/basicSpec.bin"
#define FILE_DET_MAT "../../../testBench/detmatrices.bin"
#define FILE_EL_AZ "../../../testBench/elev_azim_indices.bin"
#define FILE_MAX_DET "../../../testBench/maxDetmatrix.bin"
#define FILE_FEAT_REF "../../../testBench/featOutputRef.bin"
#define FILE_FEAT_OUT "../../../testBench/featOut.bin"
#define FILE_CYCLE_OUT "../../../testBench/cycleOut.bin"

static uint8_t gMyHeapMem[MY_HEAP_MEM_SIZE] __attribute__((aligned(HeapP_BYTE_ALIGNMENT)));
static HeapP_Object gFeatExtractHeapObj;

static uint32_t startCycle;
static uint32_t cycleCount;

/* The per-point arrays this configuration points to are refilled in place every frame after
   featExtract_create, so their addresses stay the same for the whole run. */
static FeatExtract_moduleConfig gConfig;
/* Written whole, as one record per frame, to the feature output file. */
static FeatExtract_featOutput gFeatures;

void *featExtract_malloc(uint32_t sizeInBytes) { return HeapP_alloc(&gFeatExtractHeapObj, sizeInBytes); }

void featExtract_free(void *ptr, uint32_t sizeInBytes)
{
    (void)sizeInBytes;
    HeapP_free(&gFeatExtractHeapObj, ptr);
}

/* phase: "started" or "ended". */
static void logHeap(const char *phase)
{
    DebugP_log("Benchmark data generation %s: heap free size = %d bytes\r\n", phase,
               (int)HeapP_getFreeHeapSize(&gFeatExtractHeapObj));
}

/* Reads the eight 16-bit settings into the cleared configuration. */
static void readConfig(FILE *fpCfg, FeatExtract_moduleConfig *config)
{
    uint16_t values[8];
    /* File order is numFrames, noOfPts, azimuth and elevation FFT sizes, range bins, Doppler bins,
       and maximum and minimum range bins, so each value is at most 65535. */
    DebugP_assert(fread(values, sizeof(uint16_t), 8U, fpCfg) == 8U);
    config->numFrames = values[0];
    config->noOfPts = values[1];
    config->azimuthFFTSize = values[2];
    config->elevationFFTSize = values[3];
    config->numRangeBins = values[4];
    config->numDopplerBins = (int32_t)values[5];
    config->maxNumRangeBins = values[6];
    config->minNumRangeBins = values[7];
    DebugP_log("numRangeBins: %d\n", (int)config->numRangeBins);
    DebugP_log("numDopplerBins: %d\n", (int)config->numDopplerBins);
    DebugP_log("maxNumRangeBins: %d\n", (int)config->maxNumRangeBins);
    DebugP_log("minNumRangeBins: %d\n", (int)config->minNumRangeBins);
    DebugP_log("numFrames for correlation: %d\n", (int)config->numFrames);
    DebugP_log("noOfPts for which angle estimation happens: %d\n", (int)config->noOfPts);
    DebugP_log("azimuthFFTSize: %d\n", (int)config->azimuthFFTSize);
    DebugP_log("elevationFFTSize: %d\n", (int)config->elevationFFTSize);
}

/* Reads one frame's detection matrix, row by row. */
static void readDetMatrix(FILE *fpDetMat, uint32_t *detMatrix, uint32_t numRangeBins, uint32_t numDopplerBins)
{
    for (uint32_t row = 0U; row < numRangeBins; row++) {
        /* Progress every tenth row uses integer division; for example, row 30 of 64 logs 46
           percent. */
        if ((row % 10U) == 0U) {
            DebugP_log("Reading Detection Matrix From File.. %d percent\n", (int)(row * 100U / numRangeBins));
        }
        /* Row-major layout: row r fills numDopplerBins entries starting at index r ×
           numDopplerBins. */
        DebugP_assert(fread(&detMatrix[row * numDopplerBins], sizeof(uint32_t), numDopplerBins, fpDetMat) == numDopplerBins);
    }
}

static void validateBenchmarkData(void)
{
    DebugP_log("Benchmark validation started!\r\n");
    FILE *fpFeatOut = fopen(FILE_FEAT_OUT, "rb");
    DebugP_assert(fpFeatOut!=NULL);
    FILE *fpFeatOutRef = fopen(FILE_FEAT_REF, "rb");
    DebugP_assert(fpFeatOutRef!=NULL);

    /* 100 frame records, each read back as FEATEXTRACT_NUM_FEATURES floats. For example, sixteen
       features give 1600 values. */
    const uint32_t compared = NUM_FRAMES_PROCESSED * (uint32_t)FEATEXTRACT_NUM_FEATURES;
    const uint32_t failed = HostFile_countFailed(fpFeatOut, fpFeatOutRef, compared, FEAT_TOLERANCE);
    /* Only the reference file is checked for extra data; the output file holds exactly what this
       run wrote. */
    DebugP_assert(HostFile_isAtEnd(fpFeatOutRef));

    DebugP_log("Total features compared: %d!!\r\n", (int)compared);
    DebugP_log("Total features failed: %d!!\r\n", (int)failed);
    DebugP_log("Overal test performance: %%%.2f!!\r\n", HostFile_performance(compared, failed));
    DebugP_log("Benchmark validation ended!\r\n");
    DebugP_log("Feature Extraction Test Ended!\r\n");
    fclose(fpFeatOut);
    fclose(fpFeatOutRef);
}

void featextract_demo_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("Feature Extraction Test Started!\r\n");
    HeapP_construct(&gFeatExtractHeapObj, gMyHeapMem, MY_HEAP_MEM_SIZE);
    logHeap("started");
    /* Cleared, so every field readConfig and the code below do not set starts at zero. */
    memset(&gConfig, 0, sizeof gConfig);
    DebugP_log("Number of available features: %d\n", (int)FEATEXTRACT_NUM_FEATURES);

    FILE *fpCfg = fopen(FILE_CFG, "rb");
    DebugP_assert(fpCfg!=NULL);
    FILE *fpDetMat = fopen(FILE_DET_MAT, "rb");
    DebugP_assert(fpDetMat!=NULL);
    FILE *fpElAz = fopen(FILE_EL_AZ, "rb");
    DebugP_assert(fpElAz!=NULL);
    FILE *fpMaxDet = fopen(FILE_MAX_DET, "rb");
    DebugP_assert(fpMaxDet!=NULL);
    FILE *fpFeatOutRef = fopen(FILE_FEAT_REF, "rb");
    DebugP_assert(fpFeatOutRef!=NULL);
    FILE *fpFeatOut = fopen(FILE_FEAT_OUT, "wb");
    DebugP_assert(fpFeatOut!=NULL);
    FILE *fpCycle = fopen(FILE_CYCLE_OUT, "wb");
    DebugP_assert(fpCycle!=NULL);
    /* Reset once before all frames. The per-frame difference of 32-bit counts stays right across
       one counter wrap. */
    CycleCounterP_reset();

    readConfig(fpCfg, &gConfig);
    const uint32_t numRangeBins = gConfig.numRangeBins;
    const uint32_t numDopplerBins = (uint32_t)gConfig.numDopplerBins;
    const uint32_t noOfPts = gConfig.noOfPts;

    /* Sizes come from the file: the matrix must fit the heap before its size is used. */
    const uint64_t matrixBytes64 = (uint64_t)numRangeBins * numDopplerBins * sizeof(uint32_t);
    DebugP_assert(matrixBytes64 <= MY_HEAP_MEM_SIZE);
    const uint32_t matrixBytes = (uint32_t)matrixBytes64;
    uint32_t *detMatrix = featExtract_malloc(matrixBytes);
    DebugP_assert(detMatrix!=NULL);
    /* Each per-point array holds noOfPts entries. The assertion below accepts null pointers only
       when noOfPts is 0. */
    gConfig.detMatrixMax = featExtract_malloc(noOfPts * (uint32_t)sizeof(uint32_t));
    gConfig.elev_idx = featExtract_malloc(noOfPts * (uint32_t)sizeof(int16_t));
    gConfig.azim_idx = featExtract_malloc(noOfPts * (uint32_t)sizeof(int16_t));
    DebugP_assert((noOfPts == 0U) || ((gConfig.detMatrixMax!=NULL) && (gConfig.elev_idx!=NULL) && (gConfig.azim_idx!=NULL)));
    gConfig.minNumDopplerBins = MIN_DOPPLER_BIN;
    /* Unsigned subtraction, so numDopplerBins must be at least 6; for example, 64 gives 58. */
    gConfig.maxNumDopplerBins = numDopplerBins - DOPPLER_BINS_LEFT_OUT_AT_TOP;

    int32_t errCode = FEATEXTRACT_EOK;
    /* Created only after the arrays and the Doppler window are set in gConfig. */
    void *handle = featExtract_create(&gConfig, &errCode);
    DebugP_assert(handle!=NULL);
    /* Zeroed once; the same record is overwritten by every frame's computation. */
    memset(&gFeatures, 0, sizeof gFeatures);

    for (uint32_t frame = 0U; frame < NUM_FRAMES_PROCESSED; frame++) {
        /* Per frame, inputs are read in this order: the matrix, noOfPts maxima, then noOfPts
           elevation indices followed by noOfPts azimuth indices from the same file. */
        readDetMatrix(fpDetMat, detMatrix, numRangeBins, numDopplerBins);
        DebugP_assert(fread(gConfig.detMatrixMax, sizeof(uint32_t), noOfPts, fpMaxDet) == noOfPts);
        DebugP_assert(fread(gConfig.elev_idx, sizeof(int16_t), noOfPts, fpElAz) == noOfPts);
        DebugP_assert(fread(gConfig.azim_idx, sizeof(int16_t), noOfPts, fpElAz) == noOfPts);

        startCycle = CycleCounterP_getCount32();
        /* The frame index is passed as uint16_t, which holds all 100 frames. */
        featExtract_compute(handle, detMatrix, (uint16_t)frame, &gFeatures);
        cycleCount = CycleCounterP_getCount32() - startCycle;
        DebugP_log("Measured processing time (featExtract_compute) = CPU cycles = %d !!!\r\n", (int)cycleCount);
        DebugP_assert(fwrite(&cycleCount, sizeof cycleCount, 1U, fpCycle) == 1U);
        /* One whole record per frame, in frame order, so validation can pair it with the reference
           records. */
        DebugP_assert(fwrite(&gFeatures, sizeof gFeatures, 1U, fpFeatOut) == 1U);
        DebugP_log("Frame %d/%d is processed...\n", (int)(frame + 1U), (int)NUM_FRAMES_PROCESSED);
    }

    /* The handle is deleted before the arrays gConfig points to are freed, and all frees finish
       before HeapP_destruct. */
    featExtract_delete(handle);
    featExtract_free(detMatrix, matrixBytes);
    featExtract_free(gConfig.detMatrixMax, noOfPts * (uint32_t)sizeof(uint32_t));
    featExtract_free(gConfig.elev_idx, noOfPts * (uint32_t)sizeof(int16_t));
    featExtract_free(gConfig.azim_idx, noOfPts * (uint32_t)sizeof(int16_t));
    /* Each input must end exactly after its eight settings or 100 frames of data, so a mismatched
       count or leftover data is caught. */
    DebugP_assert(HostFile_isAtEnd(fpCfg));
    DebugP_assert(HostFile_isAtEnd(fpDetMat));
    DebugP_assert(HostFile_isAtEnd(fpElAz));
    DebugP_assert(HostFile_isAtEnd(fpMaxDet));
    fclose(fpCfg);
    fclose(fpDetMat);
    fclose(fpElAz);
    fclose(fpMaxDet);
    fclose(fpFeatOutRef);
    /* Output files are checked on close: a lost write would make a stale result. */
    DebugP_assert(fclose(fpFeatOut) == 0);
    DebugP_assert(fclose(fpCycle) == 0);
    logHeap("ended");
    HeapP_destruct(&gFeatExtractHeapObj);

    /* Runs after both output files were closed successfully, so the comparison reads every written
       record. */
    validateBenchmarkData();

    Board_driversClose();
    Drivers_close();
}
