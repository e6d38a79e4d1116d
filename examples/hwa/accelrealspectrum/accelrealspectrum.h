/*
 * accelrealspectrum: one 256-point real-input FFT on the radar-signal
 * accelerator, fed and drained by two EDMA channels.
 */
#ifndef ACCELREALSPECTRUM_H_
#define ACCELREALSPECTRUM_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** A complex 16-bit accelerator sample, imaginary part first. */
typedef struct {
    int16_t imag;
    int16_t real;
} cmplx16ImRe_t;

#define HWAFFT_NUM_INPUT_SAMPLES (256U)
#define HWAFFT_NUM_BINS (256U)

/** Large buffers the EDMA reads or writes live in the L3 section. */
#define HWAFFT_L3 __attribute__((section(".l3"), aligned(8)))

/** Expected output (generated from the accelerator's arithmetic). */
extern cmplx16ImRe_t test1Ref[HWAFFT_NUM_BINS];

void accelrealspectrum(void *args);

#ifdef __cplusplus
}
#endif

#endif /* ACCELREALSPECTRUM_H_ */
