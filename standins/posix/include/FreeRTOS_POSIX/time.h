/*
 * The real-time clock: CLOCK_REALTIME and CLOCK_MONOTONIC both count the
 * RTOS ticks since the scheduler started (1 ms each), so they advance with
 * the device's time. struct timespec is the C library's.
 */
#ifndef FREERTOS_POSIX_TIME_H_
#define FREERTOS_POSIX_TIME_H_

#include <sys/types.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FREERTOS_POSIX_CLOCK_REALTIME (0)
#define FREERTOS_POSIX_CLOCK_MONOTONIC (1)
#ifndef CLOCK_REALTIME
#define CLOCK_REALTIME FREERTOS_POSIX_CLOCK_REALTIME
#endif
#ifndef CLOCK_MONOTONIC
#define CLOCK_MONOTONIC FREERTOS_POSIX_CLOCK_MONOTONIC
#endif

/* Returns 0, or -1 with errno EINVAL (unknown clock or no result record). */
int freertos_posix_clock_gettime(clockid_t clock_id, struct timespec *tp);
#define clock_gettime freertos_posix_clock_gettime

#ifdef __cplusplus
}
#endif

#endif /* FREERTOS_POSIX_TIME_H_ */
