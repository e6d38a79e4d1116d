/*
 * Top power, reset and clock manager (PRCM): low-power state control, wake-up
 * sources, the sleep counter, the 32768 Hz RTC counter, the resume address
 * after deep sleep, RAM retention and power-switch control.
 */
#ifndef RGL_TOP_PRCM_H_
#define RGL_TOP_PRCM_H_

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RGL_TOP_PRCM_BASE (0x5A040000U)

typedef struct {
    volatile uint32_t RESERVED0[4];                 /* 0x0000 */
    volatile uint32_t HWA_PWR_REQ_PARAM;            /* 0x0010 */
    volatile uint32_t RESERVED1[2];                 /* 0x0014 */
    volatile uint32_t RELEASE_PAUSE;                /* 0x001C */
    volatile uint32_t RESERVED2[4];                 /* 0x0020 */
    volatile uint32_t SLEEP_COUNTER_END;            /* 0x0030 */
    volatile uint32_t WU_SOURCE_EN;                 /* 0x0034 */
    volatile uint32_t RESERVED3;                    /* 0x0038 */
    volatile uint32_t RADAR_WAKEUP_STATUS;          /* 0x003C */
    volatile uint32_t RESERVED4[3];                 /* 0x0040 */
    volatile uint32_t RTC_COUNT_LSB;                /* 0x004C */
    volatile uint32_t RTC_COUNT_MSB;                /* 0x0050 */
    volatile uint32_t PC_REGISTER1;                 /* 0x0054 */
    volatile uint32_t PC_REGISTER2;                 /* 0x0058 */
    volatile uint32_t PC_REGISTER3;                 /* 0x005C */
    volatile uint32_t RESERVED5[4];                 /* 0x0060 */
    volatile uint32_t RESERVED6;                    /* 0x0070: address of the radar ROM's driver-data record */
    volatile uint32_t WAKEUP_IO_MUX_SEL;            /* 0x0074 */
    volatile uint32_t RESERVED7[241];               /* 0x0078 */
    volatile uint32_t PMS_BGAP_DIS_HIBERNATE;       /* 0x043C */
    volatile uint32_t RESERVED8[7];                 /* 0x0440 */
    volatile uint32_t PSCON_HWA_PD_EN;              /* 0x045C */
    volatile uint32_t PSCON_TEST_DBG_PD_EN;         /* 0x0460 */
    volatile uint32_t PSCON_APP_PD_RAM_STATE;       /* 0x0464 */
    volatile uint32_t PSCON_APP_PD_RAM_GRP1_STATE;  /* 0x0468 */
    volatile uint32_t PSCON_APP_PD_RAM_GRP2_STATE;  /* 0x046C */
    volatile uint32_t PSCON_HWA_PD_RAM_GRP3_STATE;  /* 0x0470 */
    volatile uint32_t PSCON_FEC_PD_RAM_STATE;       /* 0x0474 */
    volatile uint32_t PSCON_FEC_PD_RAM_GRP4_STATE;  /* 0x0478 */
    volatile uint32_t RESERVED9[4];                 /* 0x047C */
    volatile uint32_t PSCON_DFTRTA_OVERRIDE;        /* 0x048C */
    volatile uint32_t RESERVED10[14];               /* 0x0490 */
    volatile uint32_t RST_WDT_RESET_EN;             /* 0x04C8 */
    volatile uint32_t RESERVED11[13];               /* 0x04CC */
    volatile uint32_t HWA_PD_MEM_SHARE_REG;         /* 0x0500 */
    volatile uint32_t RESERVED12[7];                /* 0x0504 */
    volatile uint32_t CLK_CTRL_REG1_LDO_CLKTOP;     /* 0x0520 */
    volatile uint32_t RESERVED13[697];              /* 0x0524 */
    volatile uint32_t LOCK0_KICK0;                  /* 0x1008 */
    volatile uint32_t LOCK0_KICK1;                  /* 0x100C */
} RGL_top_prcmRegs;

/* SLEEP_COUNTER_END: the sleep-counter end value. */
#define RGL_TOP_PRCM_SLEEP_COUNTER_END_MASK (0x001FFFFFU)
/* WU_SOURCE_EN: polarity bits of the GPIO and SYNC-IO wake-up inputs. */
#define RGL_TOP_PRCM_WU_SOURCE_EN_GPIO_POL_SHIFT (10U)
#define RGL_TOP_PRCM_WU_SOURCE_EN_SYNCIO_POL_SHIFT (11U)
/* RADAR_WAKEUP_STATUS: the radar front end is idle. */
#define RGL_TOP_PRCM_RADAR_WAKEUP_STATUS_IDLE_SHIFT (17U)
/* PC_REGISTER1: check nibble of the stored resume address. */
#define RGL_TOP_PRCM_PC_REGISTER1_CHECK_MASK (0x000F0000U)
#define RGL_TOP_PRCM_PC_REGISTER1_CHECK_SHIFT (16U)
#define RGL_TOP_PRCM_PC_REGISTER2_CLEAR_MASK (0x0E000000U)
/* WAKEUP_IO_MUX_SEL bit 0: 0 GPIO, 1 SYNC IO. */
#define RGL_TOP_PRCM_WAKEUP_IO_MUX_SEL_SYNCIO_MASK (0x00000001U)
/* HWA_PWR_REQ_PARAM bit 12 requests accelerator power; PSCON_HWA_PD_EN bit 8 acknowledges it. */
#define RGL_TOP_PRCM_HWA_PWR_REQ_MASK (0x00001000U)
#define RGL_TOP_PRCM_HWA_PD_EN_ACK_MASK (0x00000100U)
/* CLK_CTRL_REG1_LDO_CLKTOP bits 15:13. */
#define RGL_TOP_PRCM_LDO_CLKTOP_FIELD_MASK (0x0000E000U)
#define RGL_TOP_PRCM_LDO_CLKTOP_FIELD_SHIFT (13U)

#ifdef __cplusplus
static_assert(offsetof(RGL_top_prcmRegs, RTC_COUNT_LSB) == 0x4CU, "PRCM layout");
static_assert(offsetof(RGL_top_prcmRegs, WAKEUP_IO_MUX_SEL) == 0x74U, "PRCM layout");
static_assert(offsetof(RGL_top_prcmRegs, PMS_BGAP_DIS_HIBERNATE) == 0x43CU, "PRCM layout");
static_assert(offsetof(RGL_top_prcmRegs, PSCON_DFTRTA_OVERRIDE) == 0x48CU, "PRCM layout");
static_assert(offsetof(RGL_top_prcmRegs, RST_WDT_RESET_EN) == 0x4C8U, "PRCM layout");
static_assert(offsetof(RGL_top_prcmRegs, CLK_CTRL_REG1_LDO_CLKTOP) == 0x520U, "PRCM layout");
static_assert(offsetof(RGL_top_prcmRegs, LOCK0_KICK0) == 0x1008U, "PRCM layout");
#else
_Static_assert(offsetof(RGL_top_prcmRegs, RTC_COUNT_LSB) == 0x4CU, "PRCM layout");
_Static_assert(offsetof(RGL_top_prcmRegs, WAKEUP_IO_MUX_SEL) == 0x74U, "PRCM layout");
_Static_assert(offsetof(RGL_top_prcmRegs, PMS_BGAP_DIS_HIBERNATE) == 0x43CU, "PRCM layout");
_Static_assert(offsetof(RGL_top_prcmRegs, PSCON_DFTRTA_OVERRIDE) == 0x48CU, "PRCM layout");
_Static_assert(offsetof(RGL_top_prcmRegs, RST_WDT_RESET_EN) == 0x4C8U, "PRCM layout");
_Static_assert(offsetof(RGL_top_prcmRegs, CLK_CTRL_REG1_LDO_CLKTOP) == 0x520U, "PRCM layout");
_Static_assert(offsetof(RGL_top_prcmRegs, LOCK0_KICK0) == 0x1008U, "PRCM layout");
#endif

#ifdef __cplusplus
}
#endif

#endif /* RGL_TOP_PRCM_H_ */
