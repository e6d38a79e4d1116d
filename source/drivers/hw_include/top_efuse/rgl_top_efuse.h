/*
 * Top efuse block: fused device information (read only) and the clock-stop
 * override of the configuration registers.
 */
#ifndef RGL_TOP_EFUSE_H_
#define RGL_TOP_EFUSE_H_

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RGL_TOP_EFUSE_BASE (0x5A020000U)

typedef struct {
    volatile uint32_t RESERVED0[14];             /* 0x0000 */
    volatile uint32_t EFUSE0_ROW_18;             /* 0x0038 */
    volatile uint32_t RESERVED1[86];             /* 0x003C */
    volatile uint32_t CFG_MMR_CLKSTOP_OVERRIDE;  /* 0x0194 */
} RGL_top_efuseRegs;

/* EFUSE0_ROW_18 bits 3:0: the silicon revision (PG version). */
#define RGL_TOP_EFUSE_ROW_18_PG_VERSION_MASK (0x0000000FU)

#ifdef __cplusplus
static_assert(offsetof(RGL_top_efuseRegs, EFUSE0_ROW_18) == 0x38U, "efuse layout");
static_assert(offsetof(RGL_top_efuseRegs, CFG_MMR_CLKSTOP_OVERRIDE) == 0x194U, "efuse layout");
#else
_Static_assert(offsetof(RGL_top_efuseRegs, EFUSE0_ROW_18) == 0x38U, "efuse layout");
_Static_assert(offsetof(RGL_top_efuseRegs, CFG_MMR_CLKSTOP_OVERRIDE) == 0x194U, "efuse layout");
#endif

#ifdef __cplusplus
}
#endif

#endif /* RGL_TOP_EFUSE_H_ */
