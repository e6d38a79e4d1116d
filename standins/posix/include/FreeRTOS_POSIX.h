/*
 * POSIX layer on the RTOS kernel: include this first, then the interfaces
 * used (FreeRTOS_POSIX/pthread.h, FreeRTOS_POSIX/mqueue.h,
 * FreeRTOS_POSIX/time.h, FreeRTOS_POSIX/errno.h).
 *
 * The layer's functions keep their POSIX names in the program's source; the
 * headers map them onto the layer's own symbols so that they never mix with a
 * C library's functions of the same names. Threads and queues are allocated
 * from the RTOS heap (pvPortMalloc). Errors are reported through the C
 * library's errno, which all threads share.
 */
#ifndef FREERTOS_POSIX_H_
#define FREERTOS_POSIX_H_

#include <errno.h>
#include <sched.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>

#include "FreeRTOS.h"

#endif /* FREERTOS_POSIX_H_ */
