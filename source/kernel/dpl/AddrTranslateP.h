/*
 * Address translation from system (bus) addresses to CPU-local addresses
 * through an optional region address translator. With no regions
 * configured (every program of the kit) it is the identity.
 */
#ifndef ADDRTRANSLATEP_H_
#define ADDRTRANSLATEP_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Regions the translator accepts. */
#define AddrTranslateP_MAX_REGIONS (16U)

/** Region sizes: the region covers 2^size bytes. */
typedef enum {
    AddrTranslateP_RegionSize_1 = 0,
    AddrTranslateP_RegionSize_2,
    AddrTranslateP_RegionSize_4,
    AddrTranslateP_RegionSize_8,
    AddrTranslateP_RegionSize_16,
    AddrTranslateP_RegionSize_32,
    AddrTranslateP_RegionSize_64,
    AddrTranslateP_RegionSize_128,
    AddrTranslateP_RegionSize_256,
    AddrTranslateP_RegionSize_512,
    AddrTranslateP_RegionSize_1K,
    AddrTranslateP_RegionSize_2K,
    AddrTranslateP_RegionSize_4K,
    AddrTranslateP_RegionSize_8K,
    AddrTranslateP_RegionSize_16K,
    AddrTranslateP_RegionSize_32K,
    AddrTranslateP_RegionSize_64K,
    AddrTranslateP_RegionSize_128K,
    AddrTranslateP_RegionSize_256K,
    AddrTranslateP_RegionSize_512K,
    AddrTranslateP_RegionSize_1M,
    AddrTranslateP_RegionSize_2M,
    AddrTranslateP_RegionSize_4M,
    AddrTranslateP_RegionSize_8M,
    AddrTranslateP_RegionSize_16M,
    AddrTranslateP_RegionSize_32M,
    AddrTranslateP_RegionSize_64M,
    AddrTranslateP_RegionSize_128M,
    AddrTranslateP_RegionSize_256M,
    AddrTranslateP_RegionSize_512M,
    AddrTranslateP_RegionSize_1G,
    AddrTranslateP_RegionSize_2G,
    AddrTranslateP_RegionSize_4G
} AddrTranslateP_RegionSize;

typedef struct {
    uint64_t systemAddr;
    uint32_t localAddr;
    uint32_t size; /**< AddrTranslateP_RegionSize */
} AddrTranslateP_RegionConfig;

typedef struct {
    uint32_t numRegions;
    uint32_t ratBaseAddr; /**< the translator's register base */
    AddrTranslateP_RegionConfig *regionConfig;
} AddrTranslateP_Params;

/** The translator set-up in use (0 regions until AddrTranslateP_init is given some). */
extern AddrTranslateP_Params gAddrTranslateConfig;

void AddrTranslateP_Params_init(AddrTranslateP_Params *params);
void AddrTranslateP_init(AddrTranslateP_Params *params);
void AddrTranslateP_setRegion(uint32_t ratBaseAddr, uint16_t regionNum, uint64_t systemAddr, uint32_t localAddr,
                              uint32_t size, uint32_t enable);
void *AddrTranslateP_getLocalAddr(uint64_t systemAddr);

#ifdef __cplusplus
}
#endif

#endif /* ADDRTRANSLATEP_H_ */
