/*
 * Status codes and wait values shared by every porting-layer module and driver.
 */
#ifndef SYSTEMP_H_
#define SYSTEMP_H_

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SystemP_SUCCESS ((int32_t)0)
#define SystemP_FAILED ((int32_t)-1)
#define SystemP_TIMED_OUT ((int32_t)-2)

#define SystemP_NO_WAIT_TICKS (0U)
#define SystemP_WAIT_FOREVER_TICKS (0xFFFFFFFFU)

/*
 * Opaque porting-layer objects are arrays of this word. On the device they
 * have the device's sizes; in the simulation build pointers take 8 bytes, so
 * the same byte sizes are kept but with 8-byte alignment (each module checks
 * with a static assertion that its record fits).
 */
#if defined(KIT_SIM)
typedef uint64_t SystemP_OpaqueWord;
#else
typedef uint32_t SystemP_OpaqueWord;
#endif

#define SystemP_OPAQUE_WORDS(bytes) ((bytes) / sizeof(SystemP_OpaqueWord))

#if defined(__cplusplus)
#define SystemP_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define SystemP_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#ifdef __cplusplus
}
#endif

#endif /* SYSTEMP_H_ */
