/*
 * Spectrum-based feature extraction over host files: reads recorded spectra
 * and their settings, extracts the six features of each while counting CPU
 * cycles, writes features and cycle counts back to the host, then compares
 * the features with the reference features.
 */
#include <stdint.h>
#include <stdio.h>

#include <alg/featExtract/spectrum/featExtract.h>
#include <kernel/dpl/CycleCounterP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HeapP.h>

#include "config.h"
#include "hostfile_check.h"

/* Each test's scratch and spectrum buffers are freed before the next test starts, so this heap
   need not grow with the test count. */
#define MY_HEAP_MEM_SIZE (16384U)
#define FEAT_TOLERANCE (0.001)
/* 1: print the settings, spectra, cycles and features of every test. */
#define DEBUG_PRINT (0)
/* 1: the library allocates its cumulative-power buffer itself. */
#define INTERNAL_MALLOC (0)

/* Holds a uint32 test count followed by one SpectralFeatures_testConfig record per test. */
#define FILE_CFG "../../../testBench/fileCfgIn.bin"
#define FILE_SPEC "../../../testBench/fileSpecIn.bin"
#define FILE_FEAT_REF "../../../testBench/fileFeatRef.bin"
#define FILE_FEAT_OUT "../../../testBench/fileFeatOut.bin"
#define FILE_CYCLE_OUT "../../../testBench/fileCycleOut.bin"

/* One test's record in the configuration file. */
typedef struct {
    /* Read raw with fread, so these five 4-byte fields must match the record layout in the
       configuration file, field for field. */
    uint32_t numFreqBins;
    float freqStep;
    float low;
    float up;
    uint32_t specShiftMode;
} SpectralFeatures_testConfig;

static uint8_t gMyHeapMem[MY_HEAP_MEM_SIZE] __attribute__((aligned(HeapP_BYTE_ALIGNMENT)));
static HeapP_Object gFeatExtractHeapObj;

static uint32_t startCycle;
static uint32_t cycleCount;

void *featExtract_malloc(uint32_t sizeInBytes) { return HeapP_alloc(&gFeatExtractHeapObj, sizeInBytes); }

void featExtract_free(void *ptr, uint32_t sizeInBytes)
{
    (void)sizeInBytes;
    HeapP_free(&gFeatExtractHeapObj, ptr);
}

#if DEBUG_PRINT
static void logValues(const char *title, const float *values, uint32_t count)
{
    DebugP_log("%s", title);
    for (uint32_t i = 0U; i < count; i++) {
        DebugP_log("%f ", (double)values[i]);
    }
    DebugP_log("\n");
}
#endif

/* phase: "started" or "ended". */
static void logHeap(const char *phase)
{
    DebugP_log("Benchmark data generation %s: heap free size = %d bytes\r\n", phase,
               (int)HeapP_getFreeHeapSize(&gFeatExtractHeapObj));
}

/* Runs one test: its settings from fpCfg, its spectrum from fpSpec. */
static void runTest(FILE *fpCfg, FILE *fpSpec, FILE *fpFeat, FILE *fpCycle)
{
    SpectralFeatures_testConfig testCfg;
    /* One record per call, so records are consumed in test order, in step with the spectra in
       fpSpec. */
    DebugP_assert(fread(&testCfg, sizeof testCfg, 1U, fpCfg) == 1U);
#if DEBUG_PRINT
    DebugP_log("numFreqBins: %d\n", (int)testCfg.numFreqBins);
    DebugP_log("freqStep: %f\n", (double)testCfg.freqStep);
    DebugP_log("pwrThre: [%f, %f]\n", (double)testCfg.low, (double)testCfg.up);
    DebugP_log("specShiftMode: %d\n", (int)testCfg.specShiftMode);
#endif
    /* A bin count the library cannot take would size the buffers below wrongly. */
    DebugP_assert((testCfg.numFreqBins >= FEATEXTRACT_MIN_FREQ_BINS) && (testCfg.numFreqBins <= FEATEXTRACT_MAX_FREQ_BINS));

    /* Zero-initialized, so the scratch fields stay null and zero when INTERNAL_MALLOC is 1. */
    FeatExtract_moduleConfig config = {0};
    config.numFreqBins = testCfg.numFreqBins;
    config.freqStep = testCfg.freqStep;
    config.pwrThre.low = testCfg.low;
    config.pwrThre.up = testCfg.up;
    config.specShiftMode = testCfg.specShiftMode;
#if !INTERNAL_MALLOC
    /* Four bytes per bin plus four; for example, 256 bins gives 1028 bytes. */
    const uint32_t scratchBytes = 4U * testCfg.numFreqBins + 4U;
    config.scratchBuffer = featExtract_malloc(scratchBytes);
    DebugP_assert(config.scratchBuffer!=NULL);
    config.scratchBufferSizeInBytes = scratchBytes;
#endif
    int32_t errCode = FEATEXTRACT_EOK;
    /* The handle lives only for this test. A new one is created for each record, because the bin
       count and settings can change from test to test. */
    void *handle = featExtract_create(&config, &errCode);
    DebugP_assert(handle!=NULL);

    /* Sized per test: the spectrum file holds each test's numFreqBins floats back to back, so
       consecutive spectra can differ in length. */
    const uint32_t specBytes = testCfg.numFreqBins * (uint32_t)sizeof(float);
    float *spec = featExtract_malloc(specBytes);
    DebugP_assert(spec!=NULL);
    DebugP_assert(fread(spec, sizeof(float), testCfg.numFreqBins, fpSpec) == testCfg.numFreqBins);
#if DEBUG_PRINT
    logValues("spec (original): ", spec, testCfg.numFreqBins);
#endif

    FeatExtract_featOutput features;
    startCycle = CycleCounterP_getCount32();
    featExtract_compute(handle, spec, &features);
    cycleCount = CycleCounterP_getCount32() - startCycle;
#if DEBUG_PRINT
    DebugP_log("Measured processing time (featExtract_compute) = CPU cycles = %d !!!\r\n", (int)cycleCount);
#endif
    /* One cycle count per test. Cycles and features go to separate files, so their relative order
       does not matter. */
    DebugP_assert(fwrite(&cycleCount, sizeof cycleCount, 1U, fpCycle) == 1U);
#if DEBUG_PRINT
    logValues("spec (after shift): ", spec, testCfg.numFreqBins);
#endif
    /* One whole record per test, compared later as FEATEXTRACT_NUM_FEATURES floats. */
    DebugP_assert(fwrite(&features, sizeof features, 1U, fpFeat) == 1U);
#if DEBUG_PRINT
    DebugP_log("fLow, fUp: [%f, %f]\n", (double)features.fLow, (double)features.fUp);
    DebugP_log("meanFreq, medFreq: [%f, %f]\n", (double)features.meanFreq, (double)features.medFreq);
    DebugP_log("bwPwr, sEntropy: [%f, %f]\n", (double)features.bwPwr, (double)features.sEntropy);
#endif

    /* The handle is deleted before the scratch buffer it was given is freed. */
    featExtract_delete(handle);
#if !INTERNAL_MALLOC
    featExtract_free(config.scratchBuffer, scratchBytes);
#endif
    featExtract_free(spec, specBytes);
}

static void validateBenchmarkData(uint32_t numTests)
{
    DebugP_log("Benchmark validation started!\r\n");
    FILE *fpFeat = fopen(FILE_FEAT_OUT, "rb");
    DebugP_assert(fpFeat!=NULL);
    FILE *fpFeatRef = fopen(FILE_FEAT_REF, "rb");
    DebugP_assert(fpFeatRef!=NULL);

    /* For example, 50 tests with six features gives 300 values. The assertion in
       featextract_demo_main keeps the product within uint32_t. */
    const uint32_t compared = numTests * (uint32_t)FEATEXTRACT_NUM_FEATURES;
    const uint32_t failed = HostFile_countFailed(fpFeat, fpFeatRef, compared, FEAT_TOLERANCE);
    DebugP_assert(HostFile_isAtEnd(fpFeatRef));

    DebugP_log("Total features compared: %d!!\r\n", (int)compared);
    DebugP_log("Total features failed: %d!!\r\n", (int)failed);
    DebugP_log("Overal test performance: %%%.2f!!\r\n", HostFile_performance(compared, failed));
    DebugP_log("Benchmark validation ended!\r\n");
    DebugP_log("Feature Extraction Test Ended!\r\n");
    fclose(fpFeat);
    fclose(fpFeatRef);
}

void featextract_demo_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("Feature Extraction Test Started!\r\n");
    HeapP_construct(&gFeatExtractHeapObj, gMyHeapMem, MY_HEAP_MEM_SIZE);
    logHeap("started");
    DebugP_log("Number of available features: %d\n", (int)FEATEXTRACT_NUM_FEATURES);

    FILE *fpCfg = fopen(FILE_CFG, "rb");
    DebugP_assert(fpCfg!=NULL);
    uint32_t numTests = 0U;
    /* The count comes first in the configuration file; runTest then reads the per-test records
       that follow it. */
    DebugP_assert(fread(&numTests, sizeof numTests, 1U, fpCfg) == 1U);
    DebugP_log("numTests: %d\n", (int)numTests);
    /* The number of values compared must fit the counters. */
    DebugP_assert(numTests <= (UINT32_MAX / (uint32_t)FEATEXTRACT_NUM_FEATURES));
    FILE *fpSpec = fopen(FILE_SPEC, "rb");
    DebugP_assert(fpSpec!=NULL);
    FILE *fpFeat = fopen(FILE_FEAT_OUT, "wb");
    DebugP_assert(fpFeat!=NULL);
    FILE *fpCycle = fopen(FILE_CYCLE_OUT, "wb");
    DebugP_assert(fpCycle!=NULL);
    /* Reset once before all tests. Each test's difference of 32-bit counts stays right across one
       counter wrap. */
    CycleCounterP_reset();

    for (uint32_t test = 0U; test < numTests; test++) {
        runTest(fpCfg, fpSpec, fpFeat, fpCycle);
        /* Progress is logged for tests 1, 11, 21 and so on. */
        if ((test % 10U) == 0U) {
            DebugP_log("Test %d/%d is processed...\n", (int)(test + 1U), (int)numTests);
        }
    }

    /* Both inputs must end after numTests records and spectra, so a count in the file that is too
       low is caught. */
    DebugP_assert(HostFile_isAtEnd(fpCfg));
    DebugP_assert(HostFile_isAtEnd(fpSpec));
    fclose(fpCfg);
    fclose(fpSpec);
    /* Output files are checked on close: a lost write would make a stale result. */
    DebugP_assert(fclose(fpFeat) == 0);
    DebugP_assert(fclose(fpCycle) == 0);
    logHeap("ended");
    /* Every test has returned its buffers by this point, so the heap is destructed with nothing
       allocated from it. */
    HeapP_destruct(&gFeatExtractHeapObj);

    validateBenchmarkData(numTests);

    Board_driversClose();
    Drivers_close();
}
