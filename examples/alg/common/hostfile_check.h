/*
 * Validation step shared by the host-file algorithm demonstrations: compares
 * the values a program wrote with the reference values, one float at a time.
 */
#ifndef EXAMPLES_ALG_HOSTFILE_CHECK_H_
#define EXAMPLES_ALG_HOSTFILE_CHECK_H_

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Reads count floats from each file and returns how many failed: a value
 * fails when its difference from the reference (in double precision) is
 * larger than tolerance, when either value is NaN, or when either file ends
 * before it (a value that was never written cannot pass).
 */
uint32_t HostFile_countFailed(FILE *fpOut, FILE *fpRef, uint32_t count, double tolerance);

/*
 * 1 when the file has nothing left to read. A run's verdict covers its whole
 * test bench: after the counted values, every input and reference file must
 * end (a count lowered in the configuration, or data appended to a file, is
 * caught here).
 */
int32_t HostFile_isAtEnd(FILE *fp);

/* (compared - failed) / compared x 100; 0 when nothing was compared. */
double HostFile_performance(uint32_t compared, uint32_t failed);

#ifdef __cplusplus
}
#endif

#endif /* EXAMPLES_ALG_HOSTFILE_CHECK_H_ */
