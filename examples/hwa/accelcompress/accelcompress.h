/*
 * accelcompress: compression of 512 samples on the radar-signal accelerator
 * and decompression again.
 */
#ifndef ACCELCOMPRESS_H_
#define ACCELCOMPRESS_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CMP_NUM_SAMPLES (512U)
#define CMP_BLOCK_SAMPLES (8U)              /* samples per compressed block */
#define CMP_BLOCK_WORDS (4U)                /* 16-bit words per compressed block */
#define CMP_NUM_BLOCKS (CMP_NUM_SAMPLES / CMP_BLOCK_SAMPLES)
#define CMP_SCALE_FACTOR_BITS (4U)          /* width of a block's shift in its header */

/*
 * The largest difference between a decompressed sample and its input for a
 * block coded with shift s (the first CMP_SCALE_FACTOR_BITS bits of the
 * block): half a step of 2^s, nothing when s is 0.
 */
static inline int32_t accelcompress_maxError(uint32_t shift) { return (int32_t)((1U << shift) >> 1U); }

void accelcompress(void *args);

#ifdef __cplusplus
}
#endif

#endif /* ACCELCOMPRESS_H_ */
