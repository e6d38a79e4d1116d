/*
 * accelbiasremoval: DC estimation and subtraction of six channels on the
 * radar-signal accelerator.
 */
#ifndef ACCELBIASREMOVAL_H_
#define ACCELBIASREMOVAL_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BIAS_NUM_CHANNELS (6U)
#define BIAS_NUM_SAMPLES (1024U)

/** Large buffers the EDMA reads or writes live in the L3 section. */
#define BIAS_L3 __attribute__((section(".l3"), aligned(8)))

/** Input: six channels of 1024 samples, one after the other. */
extern int16_t src[BIAS_NUM_CHANNELS * BIAS_NUM_SAMPLES];
/** Expected output: each channel minus its mean (generated from the accelerator's arithmetic). */
extern int16_t testRefOut[BIAS_NUM_CHANNELS * BIAS_NUM_SAMPLES];

void accelbiasremoval(void *args);

#ifdef __cplusplus
}
#endif

#endif /* ACCELBIASREMOVAL_H_ */
