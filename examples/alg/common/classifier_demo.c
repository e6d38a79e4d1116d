/*
 * Classifier benchmark over host files, shared by targetsorter and
 * gesturesorter: reads recorded observations, runs the classifier on each
 * while counting CPU cycles, writes predictions and cycle counts back to the
 * host, then compares the predictions with the reference predictions.
 *
 * The program's program_config.h names the classifier header
 * (DEMO_CLASSIFIER_HEADER), the host files (DEMO_FILE_...) and whether the
 * program reports the classifier's buffer size (DEMO_REPORT_BYTES_NEEDED).
 */
#include <stdint.h>
#include <stdio.h>

#include <kernel/dpl/CycleCounterP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HeapP.h>

#include "config.h"
#include "hostfile_check.h"

#include DEMO_CLASSIFIER_HEADER

/* Backing store for the heap that serves classifier_malloc; the classifier's allocations and, when
   DEMO_INTERNAL_MALLOC is 0, the scratch buffer all come from these bytes. */
#define MY_HEAP_MEM_SIZE (16384U)
/* Largest absolute difference allowed between a prediction and its reference; HostFile_countFailed
   compares the two in double precision. */
#define PRED_TOLERANCE (0.005)
/* 1: print features, cycles and predictions of every observation. */
#define DEBUG_PRINT (0)
/* 1: the classifier allocates its work arrays itself (no scratch buffer). */
#ifndef DEMO_INTERNAL_MALLOC
#define DEMO_INTERNAL_MALLOC (1)
#endif
/* Scratch floats the program hands over when DEMO_INTERNAL_MALLOC is 0. */
#define SCRATCH_FLOATS (38U)

/* Floats in one observation: every frame's features back to back, read with one fread. For
   example, 10 frames of 4 features would be 40 floats. */
#define OBS_VALUES (CLASSIFIER_NUM_FRAMES * CLASSIFIER_NUM_FEATURES)

/* Aligned to HeapP_BYTE_ALIGNMENT so HeapP_construct is handed memory at the alignment the heap
   expects. */
static uint8_t gMyHeapMem[MY_HEAP_MEM_SIZE] __attribute__((aligned(HeapP_BYTE_ALIGNMENT)));
static HeapP_Object gClassifierHeapObj;

/* File-scope counters: startCycle holds the count before classifier_predict, and cycleCount holds
   the difference that is written to the cycle file. */
static uint32_t startCycle;
static uint32_t cycleCount;

/* Both buffers are sized by the compile-time shape, which is why readConfig requires the
   configuration file to match that shape exactly. */
static float gFeatures[OBS_VALUES];
static float gPredictions[CLASSIFIER_NUM_CLASSES];

/* Non-static so code outside this file can link to it; it draws only from gClassifierHeapObj,
   which exists between HeapP_construct and HeapP_destruct in classifier_demo_main. */
void *classifier_malloc(uint32_t sizeInBytes) { return HeapP_alloc(&gClassifierHeapObj, sizeInBytes); }

void classifier_free(void *ptr, uint32_t sizeInBytes)
{
    (void)sizeInBytes;
    /* HeapP_free needs only the pointer, so the size argument is ignored. */
    HeapP_free(&gClassifierHeapObj, ptr);
}

#if DEBUG_PRINT
/* Prints all values on one line after the title, for the DEBUG_PRINT trace. */
static void logValues(const char *title, const float *values, uint32_t count)
{
    DebugP_log("%s", title);
    for (uint32_t i = 0U; i < count; i++) {
        DebugP_log("%f ", (double)values[i]);
    }
    DebugP_log("\n");
}
#endif

/* Reads the configuration file and checks it against the classifier's shape. */
static void readConfig(Classifier_moduleConfig *moduleConfig, uint32_t *numObservations)
{
    /* Works on a copy, so fields the file does not hold (such as the scratch buffer) keep the
       caller's values when the copy is written back. */
    Classifier_moduleConfig config = *moduleConfig;
    FILE *fpCfg = fopen(DEMO_FILE_CFG, "rb");
    DebugP_assert(fpCfg!=NULL);
    /* File layout: one uint32 observation count, then three int32 shape values (frames, features,
       classes), and nothing after them, as the end check enforces. */
    DebugP_assert(fread(numObservations, sizeof(uint32_t), 1U, fpCfg) == 1U);
    DebugP_log("num_observations: %d\n", (int)*numObservations);
    DebugP_assert(fread(&config.num_frames, sizeof(int32_t), 1U, fpCfg) == 1U);
    DebugP_assert(fread(&config.num_features, sizeof(int32_t), 1U, fpCfg) == 1U);
    DebugP_assert(fread(&config.num_classes, sizeof(int32_t), 1U, fpCfg) == 1U);
    DebugP_assert(HostFile_isAtEnd(fpCfg));
    fclose(fpCfg);
    /* The shape in the file must equal the compile-time constants, because the feature and
       prediction buffers and every fread and fwrite size come from those constants. */
    DebugP_assert(CLASSIFIER_NUM_FRAMES == config.num_frames);
    DebugP_assert(CLASSIFIER_NUM_FEATURES == config.num_features);
    DebugP_assert(CLASSIFIER_NUM_CLASSES == config.num_classes);
    DebugP_log("num_frames: %d\n", (int)config.num_frames);
    DebugP_log("num_features: %d\n", (int)config.num_features);
    DebugP_log("num_classes: %d\n", (int)config.num_classes);
    *moduleConfig = config;
}

static void generateBenchmarkData(uint32_t numObservations, Classifier_moduleConfig *config)
{
    FILE *fpFeat = fopen(DEMO_FILE_FEAT, "rb");
    DebugP_assert(fpFeat!=NULL);
    FILE *fpPred = fopen(DEMO_FILE_PRED_OUT, "wb");
    DebugP_assert(fpPred!=NULL);
    FILE *fpCycle = fopen(DEMO_FILE_CYCLE_OUT, "wb");
    DebugP_assert(fpCycle!=NULL);

    int32_t errCode = CLASSIFIER_EOK;
    /* One handle serves every observation; it is deleted only after the whole loop. */
    void *handle = classifier_create(config, &errCode);
    DebugP_assert(handle!=NULL);
    DebugP_assert(errCode == 0);
    /* Reset once. Each measurement is a difference of two 32-bit counts, so unsigned subtraction
       still gives the right value if the counter wraps once during a call. */
    CycleCounterP_reset();

    for (uint32_t obs = 0U; obs < numObservations; obs++) {
        /* The feature file must hold OBS_VALUES floats per observation; a file that is too short
           stops the run here. */
        DebugP_assert(fread(gFeatures, sizeof(float), OBS_VALUES, fpFeat) == OBS_VALUES);
#if DEBUG_PRINT
        logValues("Features: ", gFeatures, OBS_VALUES);
#endif
        startCycle = CycleCounterP_getCount32();
        classifier_predict(handle, gFeatures, gPredictions);
        cycleCount = CycleCounterP_getCount32() - startCycle;
#if DEBUG_PRINT
        DebugP_log("Measured processing time (classifier_predict) = CPU cycles = %d !!!\r\n", (int)cycleCount);
#endif
        /* Per observation, the cycle file gets one uint32 and the prediction file gets
           CLASSIFIER_NUM_CLASSES floats. validateBenchmarkData reads the predictions back in the
           same order. */
        DebugP_assert(fwrite(&cycleCount, sizeof cycleCount, 1U, fpCycle) == 1U);
        DebugP_assert(fwrite(gPredictions, sizeof(float), CLASSIFIER_NUM_CLASSES, fpPred) == CLASSIFIER_NUM_CLASSES);
#if DEBUG_PRINT
        logValues("Predictions: ", gPredictions, CLASSIFIER_NUM_CLASSES);
#endif
        /* Progress is logged for observations 1, 11, 21 and so on. */
        if ((obs % 10U) == 0U) {
            DebugP_log("Observation %d/%d is processed...\n", (int)(obs + 1U), (int)numObservations);
        }
    }

    classifier_delete(handle);
    /* The feature file must end after exactly numObservations observations, so a count lowered in
       the configuration file is caught. */
    DebugP_assert(HostFile_isAtEnd(fpFeat));
    fclose(fpFeat);
    /* Output files are checked on close: a lost write would make a stale result. */
    DebugP_assert(fclose(fpPred) == 0);
    DebugP_assert(fclose(fpCycle) == 0);
}

static void validateBenchmarkData(uint32_t numObservations)
{
    DebugP_log("Benchmark validation started!\r\n");
    FILE *fpPred = fopen(DEMO_FILE_PRED_OUT, "rb");
    DebugP_assert(fpPred!=NULL);
    FILE *fpPredRef = fopen(DEMO_FILE_PRED_REF, "rb");
    DebugP_assert(fpPredRef!=NULL);

    /* For example, 200 observations with 3 classes gives 600 values. The assertion in
       classifier_demo_main keeps this product within uint32_t. */
    const uint32_t compared = numObservations * (uint32_t)CLASSIFIER_NUM_CLASSES;
    const uint32_t failed = HostFile_countFailed(fpPred, fpPredRef, compared, PRED_TOLERANCE);
    /* Only the reference file is checked for leftover data; the output file was written by this
       run with exactly this many values. */
    DebugP_assert(HostFile_isAtEnd(fpPredRef));
    fclose(fpPred);
    fclose(fpPredRef);

    DebugP_log("Total predictions compared: %d!!\r\n", (int)compared);
    DebugP_log("Total predictions failed: %d!!\r\n", (int)failed);
    /* For example, 600 compared and 6 failed gives 99.00. */
    DebugP_log("Overall test performance: %%%.2f!!\r\n", HostFile_performance(compared, failed));
    DebugP_log("Benchmark validation ended!\r\n");
}

void classifier_demo_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("Classifier Test Started!\r\n");
    /* The free size is logged here and again after generation, so the two numbers show whether
       every allocation was returned. */
    HeapP_construct(&gClassifierHeapObj, gMyHeapMem, MY_HEAP_MEM_SIZE);
    DebugP_log("Benchmark data generation started: heap free size = %d bytes\r\n",
               (int)HeapP_getFreeHeapSize(&gClassifierHeapObj));

    /* Zero-initialized, so the scratch fields stay null and zero when DEMO_INTERNAL_MALLOC is 1. */
    Classifier_moduleConfig config = {0};
    uint32_t numObservations = 0U;
    readConfig(&config, &numObservations);
    /* The number of values compared must fit the counters. */
    DebugP_assert(numObservations <= (UINT32_MAX / (uint32_t)CLASSIFIER_NUM_CLASSES));

#if DEMO_REPORT_BYTES_NEEDED
    DebugP_log("Buffer size needed by the classifier is %d bytes\n", (int)classifier_bytes_needed());
#endif
#if !DEMO_INTERNAL_MALLOC
    /* Allocated before classifier_create receives the configuration, and freed only after
       generateBenchmarkData has deleted the handle. */
    config.scratchBuffer = classifier_malloc(SCRATCH_FLOATS * sizeof(float));
    DebugP_assert(config.scratchBuffer!=NULL);
    config.scratchBufferSizeInBytes = SCRATCH_FLOATS * sizeof(float);
#endif

    generateBenchmarkData(numObservations, &config);

#if !DEMO_INTERNAL_MALLOC
    classifier_free(config.scratchBuffer, SCRATCH_FLOATS * sizeof(float));
#endif
    DebugP_log("Benchmark data generation ended: heap free size = %d bytes\r\n",
               (int)HeapP_getFreeHeapSize(&gClassifierHeapObj));
    /* The heap is gone before validation, which allocates nothing from it. */
    HeapP_destruct(&gClassifierHeapObj);

    /* Reopens the prediction file after generateBenchmarkData closed it, so every written value is
       on the host. */
    validateBenchmarkData(numObservations);
    DebugP_log("Classifier Test Ended!\r\n");

    Board_driversClose();
    Drivers_close();
}
