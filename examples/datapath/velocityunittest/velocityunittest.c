/*
 * velocityunittest: the Doppler processing unit on radar cubes read from host
 * files. Per frame the program reads the cube, runs the unit, writes the
 * detection matrix to a host file and compares it with the reference file
 * (Doppler bins 5 to N - 6 of every range bin, tolerance 50), accumulating
 * the failed points over the frames. The verdict follows that count: any
 * failed point, a refused header or a short input file ends with
 * "Some tests have failed!!".
 *
 * Host files (tools/velocitygen writes them from a scene):
 *   input: five u16 (transmitters, receivers, range bins, Doppler chirps,
 *   frames), then per frame the cube (format 6); reference: per frame
 *   numRangeBins rows of numDopplerBins u32.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <datapath/dpu/dopplerproc/dopplerprochwa.h>
#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/CycleCounterP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>
#include <utils/mathutils/mathutils.h>

/* The program frame (generated configuration). */
extern EDMA_Handle gEdmaHandle[];
/* The program frame's open and close pairs, called at the start and the end of
   dopplerproc_test_main. */
void Drivers_open(void);
void Drivers_close(void);
int32_t Board_driversOpen(void);
void Board_driversClose(void);

/* Paths relative to the program's working directory (every host's file
 * channel takes forward slashes). */
#define DOPPLER_FILE_DIR "../../../../common/testBench/dopplerproc/"
/* The input, output and reference files share one directory; the output is opened with "wb", so
   each run rewrites it. */
#define DOPPLER_FILE_INPUT DOPPLER_FILE_DIR "rangeFFT_data_final2.bin"
#define DOPPLER_FILE_OUTPUT DOPPLER_FILE_DIR "detMatrix.bin"
#define DOPPLER_FILE_REFERENCE DOPPLER_FILE_DIR "detMatrixRef.bin"

/* Room for the largest cube the header check accepts: 2 transmitters × 3 receivers × 64 range bins
   × 128 chirps × 4 bytes = 196608; with 4 receivers the product is 262144 and the header is
   refused. */
#define DOPPLER_CUBE_BYTES (196608U)
/* Matrix size at the header limits: 128 Doppler bins × 64 range bins × 4 bytes = 32768, so each
   matrix array holds 8192 words. */
#define DOPPLER_MATRIX_BYTES (32768U)
/* The upper bound on chirps and the length of window2DCoef, one 32-bit coefficient per chirp. */
#define DOPPLER_MAX_CHIRPS (128U)
/* The largest absolute difference between a reference value and a computed value that still counts
   as a match. */
#define DOPPLER_THRESHOLD (50)

/* Large buffers the EDMA reads live in the L3 section. */
#define DOPPLER_L3 __attribute__((section(".l3"), aligned(8)))

/* Sizes taken from the input file's five-value header; numVirtualAntennas is derived as
   transmitters × receivers. */
typedef struct dopplerProcTestConfig_t_ {
    uint32_t numTxAntennas;
    uint32_t numRxAntennas;
    uint32_t numVirtualAntennas;
    uint32_t numRangeBins;
    uint32_t numDopplerChirps;
    uint32_t numFrames;
} dopplerProcTestConfig_t;

/* Filled chirp by chirp from the input file; each complex sample is two int16 values, 4 bytes, so
   chirp j starts at j × numVirtualAntennas × numRangeBins × 4. */
uint8_t rangeFFT[DOPPLER_CUBE_BYTES] DOPPLER_L3;
uint32_t detMatrixRef[DOPPLER_MATRIX_BYTES / 4U] DOPPLER_L3;
/* Written by the unit as one row of numDopplerBins words per range bin; detMatrixRef holds the
   same layout from the reference file. */
uint32_t detMatrix[DOPPLER_MATRIX_BYTES / 4U] __attribute__((aligned(8)));
int32_t window2DCoef[DOPPLER_MAX_CHIRPS];

/* Shared by Test_setProfile and dopplerproc_test_main; it is zeroed once before either of them
   fills its fields. */
DPU_DopplerProcHWA_Config dopplerProcDpuCfg;
DPU_DopplerProcHWA_Handle dopplerProcDpuHandle;
HWA_Handle gHwaHandle;
/* Handed to the unit through hwRes.intrObj, so it must outlive the unit's use. */
Edma_IntrObject intrObj;

/* The smallest k from 1 to 9 with x <= 2^k; 10 above 512. */
static uint32_t HWAFFT_log2Approx(uint32_t x)
{
    /* Worked values: x = 100 gives 7 (128 bins), x = 128 gives 7, x = 129 gives 8, and x = 1 or 0
       gives 1, so the bin count is never below 2. */
    uint32_t k;
    for (k = 1U; k < 10U; k++) {
        if (x <= (1U << k)) {
            return k;
        }
    }
    return 10U;
}

static void dopplerProcDpuTest_hwaInit(void)
{
    int32_t errCode = SystemP_SUCCESS;
    /* Opens instance 0; a NULL handle logs the error code and stops at the assert. */
    gHwaHandle = HWA_open(0, NULL, &errCode);
    if (gHwaHandle == NULL) {
        DebugP_log("Error: Unable to open HWA instance. Error: %d\n", (int)errCode);
        DebugP_assert(gHwaHandle != NULL);
    }
}

static void dopplerProcDpuTest_dpuInit(void)
{
    int32_t errorCode = 0;
    DPU_DopplerProcHWA_InitParams initParams;
    initParams.hwaHandle = gHwaHandle;
    /* The unit is bound to gHwaHandle here, so dopplerProcDpuTest_hwaInit must run first. */
    dopplerProcDpuHandle = DPU_DopplerProcHWA_init(&initParams, &errorCode);
    if (dopplerProcDpuHandle == NULL) {
        DebugP_log("Debug: Doppler Proc DPU initialization returned error %d\n", (int)errorCode);
        DebugP_assert(dopplerProcDpuHandle != NULL);
    }
}

static void setChan(DPEDMA_ChanCfg *ch, uint32_t channel, uint16_t shadow)
{
    /* Zeroing leaves every field not set below at 0. */
    memset(ch, 0, sizeof(*ch));
    ch->channel = channel;
    ch->channelShadow = shadow;
    ch->eventQueue = 0U;
}

static void Test_setProfile(const dopplerProcTestConfig_t *testConfig)
{
    DPU_DopplerProcHWA_StaticConfig *sc = &dopplerProcDpuCfg.staticCfg;
    DPU_DopplerProcHWA_HW_Resources *hw = &dopplerProcDpuCfg.hwRes;
    /* Copies the header sizes into the unit's static configuration; the bin count is the chirp
       count rounded up to a power of two. */
    sc->numTxAntennas = (uint8_t)testConfig->numTxAntennas;
    sc->numRxAntennas = (uint8_t)testConfig->numRxAntennas;
    sc->numVirtualAntennas = (uint8_t)(testConfig->numTxAntennas * testConfig->numRxAntennas);
    sc->numRangeBins = (uint16_t)testConfig->numRangeBins;
    sc->numDopplerChirps = (uint16_t)testConfig->numDopplerChirps;
    /* For 100 chirps this gives 7, so numDopplerBins is 128, the same value dopplerproc_test_main
       computes for the file layout. */
    sc->log2NumDopplerBins = (uint8_t)HWAFFT_log2Approx(testConfig->numDopplerChirps);
    sc->numDopplerBins = (uint16_t)(1U << sc->log2NumDopplerBins);
    sc->doppFFT_is16b = 0U;
    /* Half the bin count rounded up, times 4 bytes: 128 bins give 256, and 5 bins give 12. */
    hw->hwaCfg.windowSize = ((sc->numDopplerBins + 1U) / 2U) * 4U;
    hw->radar_1D_FFT_Cube.datafmt = DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE;
    /* Cube bytes at 4 per complex sample, matching what the read loop stores in rangeFFT. */
    hw->radar_1D_FFT_Cube.dataSize =
        testConfig->numTxAntennas * testConfig->numRxAntennas * testConfig->numRangeBins * testConfig->numDopplerChirps * 4U;
    hw->detMatrix.datafmt = DPIF_DATAFORMAT_DETMATRIX_U32;
    /* Matrix bytes at 4 per bin, at most 32768 under the header limits. */
    hw->detMatrix.dataSize = (uint32_t)sc->numDopplerBins * testConfig->numRangeBins * 4U;
    /* Ping and pong channel pairs for the cube input, the matrix output and the hot-signature
       transfers, each with its channel and shadow number on event queue 0. */
    setChan(&hw->edmaCfg.edmaIn.ping, 16U, 64U);
    setChan(&hw->edmaCfg.edmaIn.pong, 17U, 65U);
    setChan(&hw->edmaCfg.edmaOutDetectionMatrix.ping, 6U, 68U);
    setChan(&hw->edmaCfg.edmaOutDetectionMatrix.pong, 7U, 69U);
    setChan(&hw->edmaCfg.edmaHotSig.ping, 28U, 66U);
    setChan(&hw->edmaCfg.edmaHotSig.pong, 29U, 67U);
    hw->intrObj = &intrObj;
}

static void closeFiles(FILE *in, FILE *out, FILE *ref)
{
    fclose(in);
    fclose(out);
    fclose(ref);
}

void dopplerproc_test_main(void *args)
{
    dopplerProcTestConfig_t testConfig;
    uint16_t header[5];
    uint32_t numDopplerBins;
    uint32_t errors = 0U;
    int32_t failed = 0;
    (void)args;

    /* Every size stays 0 until the header is read. */
    memset(&testConfig, 0, sizeof(testConfig));
    Drivers_open();
    (void)Board_driversOpen();
    DebugP_log("DPU Test Started \r\n");
    SOC_memoryInit();
    {
        /* Checks that the EDMA instance from Drivers_open has a base address and a region in range
           before the unit is given gEdmaHandle[0]. */
        uint32_t baseAddr = EDMA_getBaseAddr(gEdmaHandle[0]);
        uint32_t regionId = EDMA_getRegionId(gEdmaHandle[0]);
        DebugP_assert(baseAddr != 0U);
        DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    }
    dopplerProcDpuTest_hwaInit();
    dopplerProcDpuTest_dpuInit();

    /* Must come before the assignments below and before Test_setProfile, because it clears the
       whole configuration. */
    memset(&dopplerProcDpuCfg, 0, sizeof(dopplerProcDpuCfg));
    dopplerProcDpuCfg.hwRes.edmaCfg.edmaHandle = gEdmaHandle[0];
    /* The unit reads the cube and the window and writes the matrix through these pointers to the
       static buffers. */
    dopplerProcDpuCfg.hwRes.hwaCfg.window = window2DCoef;
    dopplerProcDpuCfg.hwRes.radar_1D_FFT_Cube.data = rangeFFT;
    dopplerProcDpuCfg.hwRes.detMatrix.data = detMatrix;
    dopplerProcDpuCfg.hwRes.hwaCfg.winSym = 1U;
    dopplerProcDpuCfg.hwRes.hwaCfg.dmaTrigSrcPingChan = 0U;
    dopplerProcDpuCfg.hwRes.hwaCfg.dmaTrigSrcPongChan = 1U;

    FILE *in = fopen(DOPPLER_FILE_INPUT, "rb");
    if (in == NULL) {
        puts("Error:  Cannot open rangeFFT_bin_data.bin !");
        exit(EXIT_FAILURE);
    }
    /* A header shorter than five values becomes all zeros, which the check below refuses through
       the zero sizes, so the run ends as failed. */
    if (fread(header, sizeof(uint16_t), 5U, in) != 5U) {
        memset(header, 0, sizeof(header));
    }
    testConfig.numTxAntennas = header[0];
    testConfig.numRxAntennas = header[1];
    testConfig.numRangeBins = header[2];
    testConfig.numDopplerChirps = header[3];
    testConfig.numFrames = header[4];
    FILE *out = fopen(DOPPLER_FILE_OUTPUT, "wb");
    if (out == NULL) {
        puts("Error:  Cannot open detMatrix.bin !");
        exit(EXIT_FAILURE);
    }
    /* The same rounding as Test_setProfile; it is the row length and row stride of the matrix in
       the file and in the comparison. */
    numDopplerBins = 1U << HWAFFT_log2Approx(testConfig.numDopplerChirps);
    FILE *ref = fopen(DOPPLER_FILE_REFERENCE, "rb");
    if (ref == NULL) {
        puts("Error:  Cannot open detMatrixRef.bin !");
        exit(EXIT_FAILURE);
    }
    testConfig.numVirtualAntennas = testConfig.numTxAntennas * testConfig.numRxAntennas;

    /* The cube of an accepted header must fit its buffer (and the matrix its). */
    if (testConfig.numDopplerChirps > DOPPLER_MAX_CHIRPS || testConfig.numTxAntennas > 2U ||
        testConfig.numRangeBins > 64U || testConfig.numVirtualAntennas == 0U || testConfig.numRangeBins == 0U ||
        testConfig.numDopplerChirps == 0U ||
        testConfig.numVirtualAntennas * testConfig.numRangeBins * testConfig.numDopplerChirps * 4U > DOPPLER_CUBE_BYTES) {
        DebugP_log("Wrong test configurations \n");
        /* A refused header skips every frame, but the files are still closed and the verdict is
           failed. */
        failed = 1;
    } else {
        int32_t retVal;
        DebugP_log("numTxAntennas = %d\r", (int)testConfig.numTxAntennas);
        DebugP_log("numRxAntennas = %d\r", (int)testConfig.numRxAntennas);
        DebugP_log("numRangeBins = %d\r", (int)testConfig.numRangeBins);
        DebugP_log("numDopplerChirps = %d\n", (int)testConfig.numDopplerChirps);
        DebugP_log("numFrames = %d\n", (int)testConfig.numFrames);
        DebugP_log("\n");
        /* Fills window2DCoef, which hwaCfg.window points to, before the configuration reaches the
           unit. */
        mathUtils_genWindow((uint32_t *)window2DCoef, testConfig.numDopplerChirps, testConfig.numDopplerChirps / 2U,
                            MATHUTILS_WIN_HANNING, 17U);
        Test_setProfile(&testConfig);
        /* Configured once for all frames, since every frame shares the header sizes. */
        retVal = DPU_DopplerProcHWA_config(dopplerProcDpuHandle, &dopplerProcDpuCfg);
        if (retVal < 0) {
            DebugP_log("DEBUG: DOPPLER DPU config return error:%d \n", (int)retVal);
            DebugP_assert(0);
        }

        /* Stops at numFrames or at the first short read; errors carries over from frame to frame. */
        for (uint32_t frame = 0U; frame < testConfig.numFrames && failed == 0; frame++) {
            const uint32_t chirpBytes = testConfig.numVirtualAntennas * testConfig.numRangeBins * 4U;
            DebugP_log("Frame %d data read started\n", (int)frame);
            for (uint32_t j = 0U; j < testConfig.numDopplerChirps; j++) {
                /* Two int16 values per complex sample: with 6 virtual antennas and 64 range bins
                   that is 768 values, 1536 bytes per chirp. */
                const size_t values = (size_t)testConfig.numVirtualAntennas * testConfig.numRangeBins * 2U;
                if (fread(&rangeFFT[j * chirpBytes], sizeof(int16_t), values, in) != values) {
                    DebugP_log("The input binary file is not in the right format!\n");
                    failed = 1;
                    break;
                }
                /* Logs progress at chirps 0, 10, 20 and so on; chirp 30 of 128 logs 23 percent by
                   integer division. */
                if ((j % 10U) == 0U) {
                    DebugP_log("Reading Data From File.. %d percent\n", (int)(j * 100U / testConfig.numDopplerChirps));
                }
            }
            if (failed != 0) {
                break;
            }

            DPU_DopplerProcHWA_OutParams outParms;
            memset(&outParms, 0, sizeof(outParms));
            /* The 32-bit counts are subtracted as unsigned, so one wrap between the two reads
               still gives the right span. */
            const uint32_t startTime = CycleCounterP_getCount32();
            retVal = DPU_DopplerProcHWA_process(dopplerProcDpuHandle, &outParms);
            if (retVal < 0) {
                DebugP_log("DEBUG: DOPPLER DPU process return error:%d \n", (int)retVal);
                DebugP_assert(0);
            }
            DebugP_log("Measured processing time (dopplerproc) = CPU cycles = %d !!!\r\n",
                       (int)(CycleCounterP_getCount32() - startTime));

            /* One row of numDopplerBins words per range bin, in the same order the reference file
               uses. */
            for (uint32_t r = 0U; r < testConfig.numRangeBins; r++) {
                (void)fwrite(&detMatrix[r * numDopplerBins], sizeof(uint32_t), numDopplerBins, out);
                if ((r % 10U) == 0U) {
                    DebugP_log("Writing Data to File.. %d percent\n", (int)(r * 100U / testConfig.numRangeBins));
                }
            }
            DebugP_log("Writing Output Data to File done\n");
            const size_t refWords = (size_t)numDopplerBins * testConfig.numRangeBins;
            /* Reads one frame of reference values per processed frame; a short reference file
               fails the test at that frame. */
            if (fread(detMatrixRef, sizeof(uint32_t), refWords, ref) != refWords) {
                DebugP_log("The reference binary file is not in the right format!\n");
                failed = 1;
                break;
            }

            /* Bins 0 to 4 and the last five of each row are skipped; with 128 bins d runs from 5
               to 122, 118 bins per range bin. */
            if (numDopplerBins > 10U) {
                for (uint32_t r = 0U; r < testConfig.numRangeBins; r++) {
                    for (uint32_t d = 5U; d < numDopplerBins - 5U; d++) {
                        /* Unsigned subtraction read as signed: a reference of 100 and a result of
                           160 give -60, outside ±50, so the point counts as failed. */
                        const int32_t diff = (int32_t)(detMatrixRef[r * numDopplerBins + d] - detMatrix[r * numDopplerBins + d]);
                        if (diff > DOPPLER_THRESHOLD || diff < -DOPPLER_THRESHOLD) {
                            DebugP_log("Difference: %d at Doppler-Bin:%d and Range-Bin:%d !!\r\n", (int)diff, (int)d,
                                       (int)r);
                            errors++;
                        }
                    }
                }
            }
            /* With 64 range bins and 128 Doppler bins this is 64 × 118 = 7552 points. */
            const uint32_t compared = testConfig.numRangeBins * (numDopplerBins - 10U);
            DebugP_log("Total no of points in detection Matrix compared: %d!!\r\n", (int)compared);
            DebugP_log("Total no of points failed: %d!!\r\n", (int)errors);
            /* Takes errors, the running total over all frames so far, against one frame's compared
               count. */
            DebugP_log("Overal frame performance: %%%.2f!!\r\n",
                       (double)(((float)compared - (float)errors) / (float)compared * 100.0f));
            DebugP_log("Doppler DPU processing for frame %d done\n", (int)frame);
        }
        if (failed == 0) {
            DebugP_log("Test #%d finished!\n\r", 0);
            DebugP_log("\n");
        }
    }

    /* Reached on every path that does not exit, including a refused header. */
    closeFiles(in, out, ref);
    /* failed covers the header and short-file cases; errors covers value mismatches over all
       frames. */
    if (failed != 0 || errors != 0U) {
        DebugP_log("Some tests have failed!!\r\n");
    } else {
        DebugP_log("All tests have passed!!\r\n");
    }
    /* Closed in the reverse order of opening. */
    Board_driversClose();
    Drivers_close();
}
