/*
 * Cache maintenance. This core has no cache: every operation returns at once.
 * Drivers call them around DMA transfers (write back before a transfer reads
 * memory, invalidate before the CPU reads what a transfer wrote) so that the
 * same code is right on cores with caches.
 */
#ifndef CACHEP_H_
#define CACHEP_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Cache types (bit mask). */
#define CacheP_TYPE_L1P (1U)
#define CacheP_TYPE_L1D (2U)
#define CacheP_TYPE_L2P (4U)
#define CacheP_TYPE_L2D (8U)
#define CacheP_TYPE_L1 (CacheP_TYPE_L1P | CacheP_TYPE_L1D)
#define CacheP_TYPE_L2 (CacheP_TYPE_L2P | CacheP_TYPE_L2D)
#define CacheP_TYPE_ALLP (CacheP_TYPE_L1P | CacheP_TYPE_L2P)
#define CacheP_TYPE_ALLD (CacheP_TYPE_L1D | CacheP_TYPE_L2D)
#define CacheP_TYPE_ALL (CacheP_TYPE_L1 | CacheP_TYPE_L2)

typedef uint32_t CacheP_Type;

void CacheP_init(void);
void CacheP_enable(uint32_t type);
void CacheP_disable(uint32_t type);
uint32_t CacheP_getEnabled(void);
void CacheP_wbAll(uint32_t type);
void CacheP_wbInvAll(uint32_t type);
void CacheP_wb(void *addr, uint32_t size, uint32_t type);
void CacheP_inv(void *addr, uint32_t size, uint32_t type);
void CacheP_wbInv(void *addr, uint32_t size, uint32_t type);

#ifdef __cplusplus
}
#endif

#endif /* CACHEP_H_ */
