/* Validation step shared by the host-file algorithm demonstrations. */
#include "hostfile_check.h"

#include <math.h>

/* Each step reads one float from each file, so both files advance in lockstep. The failure test is
   written so that a short read or a NaN makes passed false. */
uint32_t HostFile_countFailed(FILE *fpOut, FILE *fpRef, uint32_t count, double tolerance)
{
    uint32_t failed = 0U;
    for (uint32_t i = 0U; i < count; i++) {
        float out = 0.0f;
        float ref = 0.0f;
        const size_t outRead = fread(&out, sizeof out, 1U, fpOut);
        const size_t refRead = fread(&ref, sizeof ref, 1U, fpRef);
        /* Written so that a NaN difference fails as well. */
        const int32_t passed = (outRead == 1U) && (refRead == 1U) && (fabs((double)out - (double)ref) <= tolerance);
        if (!passed) {
            failed++;
        }
    }
    return failed;
}

/* On a file that is not at its end, fgetc consumes one byte, so this suits only a final check. */
int32_t HostFile_isAtEnd(FILE *fp) { return (fgetc(fp) == EOF) ? 1 : 0; }

double HostFile_performance(uint32_t compared, uint32_t failed)
{
    if (compared == 0U) {
        return 0.0;
    }
    /* For example, compared 1600 and failed 16 gives 99.0. A zero compared count returns early
       above instead of dividing by zero. */
    return (double)(compared - failed) / (double)compared * 100.0;
}
