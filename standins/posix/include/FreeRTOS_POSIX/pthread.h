/*
 * Threads: each a task of the RTOS kernel with its stack and record on the
 * RTOS heap. A thread's start routine returning ends the thread; its result
 * waits for pthread_join, which frees the thread. Scheduling priorities are
 * the kernel's task priorities (0 to configMAX_PRIORITIES - 1); struct
 * sched_param is the C library's.
 */
#ifndef FREERTOS_POSIX_PTHREAD_H_
#define FREERTOS_POSIX_PTHREAD_H_

#include <sched.h>
#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A thread's number (never an address; not reused while its thread lives). */
typedef void *freertos_posix_pthread_t;
typedef struct freertos_posix_pthread_attr_s {
    size_t stackSize;  /* bytes */
    int priority;
    int initialised;
} freertos_posix_pthread_attr_t;

#define pthread_t freertos_posix_pthread_t
#define pthread_attr_t freertos_posix_pthread_attr_t

/* Defaults: a 4096-byte stack, priority 1. */
#define FREERTOS_POSIX_PTHREAD_DEFAULT_STACK_SIZE (4096U)
#define FREERTOS_POSIX_PTHREAD_DEFAULT_PRIORITY (1)
/* The smallest stack a thread may have. */
#define FREERTOS_POSIX_PTHREAD_STACK_MIN (512U)

/* Each returns 0 or an error number (EINVAL, EAGAIN, ESRCH). */
int freertos_posix_pthread_attr_init(pthread_attr_t *attr);
int freertos_posix_pthread_attr_destroy(pthread_attr_t *attr);
int freertos_posix_pthread_attr_setstacksize(pthread_attr_t *attr, size_t stacksize);
int freertos_posix_pthread_attr_setschedparam(pthread_attr_t *attr, const struct sched_param *param);
int freertos_posix_pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*startroutine)(void *),
                                  void *arg);
int freertos_posix_pthread_join(pthread_t thread, void **retval);

#define pthread_attr_init freertos_posix_pthread_attr_init
#define pthread_attr_destroy freertos_posix_pthread_attr_destroy
#define pthread_attr_setstacksize freertos_posix_pthread_attr_setstacksize
#define pthread_attr_setschedparam freertos_posix_pthread_attr_setschedparam
#define pthread_create freertos_posix_pthread_create
#define pthread_join freertos_posix_pthread_join

#ifdef __cplusplus
}
#endif

#endif /* FREERTOS_POSIX_PTHREAD_H_ */
