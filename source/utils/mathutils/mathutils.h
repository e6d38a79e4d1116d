/*
 * Integer base-2 logarithms and the fixed-point window generator of the
 * processing units and test programs.
 */
#ifndef MATHUTILS_H_
#define MATHUTILS_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Window types of mathUtils_genWindow. */
#define MATHUTILS_WIN_HANNING (0U)
#define MATHUTILS_WIN_BLACKMAN (1U)
#define MATHUTILS_WIN_RECT (2U)

/** floor(log2(x)); 0xFFFFFFFF for x = 0. */
uint32_t mathUtils_floorLog2(uint32_t x);
/** The smallest k with 2^k >= x (0 for x = 0 and x = 1). */
uint32_t mathUtils_ceilLog2(uint32_t x);
/**
 * Fills win[0 .. winGenLen - 1] with unsigned coefficients of the window of
 * length winLen, full scale 1 << qFormat (Hanning and Blackman at most full
 * scale minus 1; rectangular one sixteenth of full scale). Other types leave
 * win unchanged.
 */
void mathUtils_genWindow(uint32_t *win, uint32_t winLen, uint32_t winGenLen, uint32_t winType, uint32_t qFormat);

#ifdef __cplusplus
}
#endif

#endif /* MATHUTILS_H_ */
