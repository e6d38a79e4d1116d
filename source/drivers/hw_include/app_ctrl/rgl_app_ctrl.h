/*
 * Application control module.
 *
 * Memory initialisation: each accelerator shared-RAM bank has a triple of
 * registers (start, done, status; bit 0 each). Setting start begins the
 * hardware initialisation; status bit 0 reads 1 while it runs; done bit 0
 * reads 1 when it has finished and is cleared by writing 1. The DMA
 * controller's parameter RAM is initialised the same way through
 * APPSS_TPCC_MEMINIT_START and APPSS_TPCC_MEMINIT_DONE (bit 0 and bit 16, one
 * per parameter RAM). A third shared-RAM triple lies in the control block at
 * 0x56080000.
 */
#ifndef RGL_APP_CTRL_H_
#define RGL_APP_CTRL_H_

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RGL_APP_CTRL_BASE (0x56060000U)

typedef struct {
    volatile uint32_t RESERVED0[25];               /* 0x0000 */
    volatile uint32_t HWASS_SHRD_RAM0_MEM_INIT;    /* 0x0064 */
    volatile uint32_t HWASS_SHRD_RAM0_MEM_INIT_DONE;   /* 0x0068 */
    volatile uint32_t HWASS_SHRD_RAM0_MEM_INIT_STATUS; /* 0x006C */
    volatile uint32_t HWASS_SHRD_RAM1_MEM_INIT;    /* 0x0070 */
    volatile uint32_t HWASS_SHRD_RAM1_MEM_INIT_DONE;   /* 0x0074 */
    volatile uint32_t HWASS_SHRD_RAM1_MEM_INIT_STATUS; /* 0x0078 */
    volatile uint32_t APPSS_TPCC_MEMINIT_START;    /* 0x007C */
    volatile uint32_t APPSS_TPCC_MEMINIT_DONE;     /* 0x0080 */
    volatile uint32_t RESERVED1;                   /* 0x0084 */
    volatile uint32_t APPSS_SPIA_CFG;              /* 0x0088 */
    volatile uint32_t APPSS_SPIB_CFG;              /* 0x008C */
    volatile uint32_t RESERVED2[160];              /* 0x0090 */
    volatile uint32_t APPSS_BOOT_INFO_REG0;        /* 0x0310 */
    volatile uint32_t RESERVED3[27];               /* 0x0314 */
    volatile uint32_t WIC_CTRL;                    /* 0x0380 */
    volatile uint32_t WIC_STAT_CLR;                /* 0x0384 */
    volatile uint32_t RESERVED4[4];                /* 0x0388 */
    volatile uint32_t APPSS_SHARED_MEM_CLK_GATE;   /* 0x0398 */
    volatile uint32_t RESERVED5[3];                /* 0x039C */
    volatile uint32_t SPI1_SMART_IDLE;             /* 0x03A8 */
    volatile uint32_t RESERVED6[791];              /* 0x03AC */
    volatile uint32_t LOCK0_KICK0;                 /* 0x1008 */
    volatile uint32_t LOCK0_KICK1;                 /* 0x100C */
} RGL_app_ctrlRegs;

#define RGL_APP_CTRL_MEMINIT_BIT_MASK (0x00000001U)
#define RGL_APP_CTRL_TPCC_MEMINIT_A_MASK (0x00000001U)
#define RGL_APP_CTRL_TPCC_MEMINIT_B_MASK (0x00010000U)

/* The third shared-RAM initialisation triple, in the control block at 0x56080000. */
#define RGL_HWASS_SHRD_RAM2_MEM_INIT_ADDR (0x56080038U)

#ifdef __cplusplus
static_assert(offsetof(RGL_app_ctrlRegs, HWASS_SHRD_RAM0_MEM_INIT) == 0x64U, "control module layout");
static_assert(offsetof(RGL_app_ctrlRegs, APPSS_BOOT_INFO_REG0) == 0x310U, "control module layout");
static_assert(offsetof(RGL_app_ctrlRegs, SPI1_SMART_IDLE) == 0x3A8U, "control module layout");
static_assert(offsetof(RGL_app_ctrlRegs, LOCK0_KICK0) == 0x1008U, "control module layout");
#else
_Static_assert(offsetof(RGL_app_ctrlRegs, HWASS_SHRD_RAM0_MEM_INIT) == 0x64U, "control module layout");
_Static_assert(offsetof(RGL_app_ctrlRegs, APPSS_BOOT_INFO_REG0) == 0x310U, "control module layout");
_Static_assert(offsetof(RGL_app_ctrlRegs, SPI1_SMART_IDLE) == 0x3A8U, "control module layout");
_Static_assert(offsetof(RGL_app_ctrlRegs, LOCK0_KICK0) == 0x1008U, "control module layout");
#endif

#ifdef __cplusplus
}
#endif

#endif /* RGL_APP_CTRL_H_ */
