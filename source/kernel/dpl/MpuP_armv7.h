/*
 * Memory protection unit of the Cortex-M4 (Armv7-M, 8 regions), programmed
 * from the program's region table at boot. Later regions take precedence.
 */
#ifndef MPUP_ARMV7_H_
#define MPUP_ARMV7_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Regions of the core's MPU. */
#define MpuP_MAX_REGIONS (8U)

/** Access permissions (the architecture's AP field). */
typedef enum {
    MpuP_AP_ALL_BLOCK = 0,
    MpuP_AP_S_RW = 1,
    MpuP_AP_S_RW_U_R = 2,
    MpuP_AP_ALL_RW = 3,
    MpuP_AP_S_R = 5,
    MpuP_AP_ALL_R = 6
} MpuP_AccessPerm;

typedef struct {
    uint8_t isEnable;
    uint8_t isCacheable;
    uint8_t isBufferable;
    uint8_t isSharable;
    uint8_t isExecuteNever;
    uint8_t tex;                  /**< 3 bits */
    uint8_t accessPerm;           /**< MpuP_AccessPerm */
    uint8_t subregionDisableMask; /**< 8 bits */
} MpuP_RegionAttrs;

typedef struct {
    uint32_t baseAddr;
    uint32_t size; /**< size code: the region covers 2^(size + 1) bytes (31: 4 GiB, 18: 512 KiB) */
    MpuP_RegionAttrs attrs;
} MpuP_RegionConfig;

typedef struct {
    uint32_t numRegions;
    uint32_t enableBackgroundRegion;
    uint32_t enableMpu;
} MpuP_Config;

/* The program's MPU set-up (generated configuration). */
extern MpuP_Config gMpuConfig;
extern MpuP_RegionConfig gMpuRegionConfig[];

void MpuP_RegionAttrs_init(MpuP_RegionAttrs *attrs);
void MpuP_setRegion(uint32_t regionNum, void *addr, uint32_t size, MpuP_RegionAttrs *attrs);
uint32_t MpuP_getAttrsAndSize(MpuP_RegionAttrs *attrs, uint32_t size);
void MpuP_enable(void);
void MpuP_disable(void);
uint32_t MpuP_isEnable(void);
void MpuP_init(void);

#ifdef __cplusplus
}
#endif

#endif /* MPUP_ARMV7_H_ */
