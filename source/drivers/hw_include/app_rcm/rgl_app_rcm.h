/*
 * Application clock and reset module (RCM) of the application core.
 *
 * Peripheral clock-control registers (APP_*_CLKCTL) hold three fields: the
 * gate (bits 3:0, 0 runs, 7 gated), the source select (bits 15:4, a code of
 * three equal nibbles) and the divider (bits 27:16, (divider - 1) in each of
 * three nibbles). The IPCFGCLKGATE registers hold one gate field per
 * peripheral (all ones gated, all zeros running).
 */
#ifndef RGL_APP_RCM_H_
#define RGL_APP_RCM_H_

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RGL_APP_RCM_BASE (0x56040000U)

typedef struct {
    volatile uint32_t RESERVED0;            /* 0x0000 */
    volatile uint32_t APP_CPU_CLKCTL;       /* 0x0004 */
    volatile uint32_t RESERVED1;            /* 0x0008 */
    volatile uint32_t APP_CAN_CLKCTL;       /* 0x000C */
    volatile uint32_t RESERVED2;            /* 0x0010 */
    volatile uint32_t APP_SPI_CLKCTL;       /* 0x0014 */
    volatile uint32_t RESERVED3[3];         /* 0x0018 */
    volatile uint32_t APP_QSPI_CLKCTL;      /* 0x0024 */
    volatile uint32_t RESERVED4;            /* 0x0028 */
    volatile uint32_t TOPSS_CLKCTL;         /* 0x002C */
    volatile uint32_t RESERVED5;            /* 0x0030 */
    volatile uint32_t APP_RTI_CLKCTL;       /* 0x0034 */
    volatile uint32_t RESERVED6;            /* 0x0038 */
    volatile uint32_t APP_WD_CLKCTL;        /* 0x003C */
    volatile uint32_t RESERVED7;            /* 0x0040 */
    volatile uint32_t APP_UART_0_CLKCTL;    /* 0x0044 */
    volatile uint32_t RESERVED8;            /* 0x0048 */
    volatile uint32_t APP_UART_1_CLKCTL;    /* 0x004C */
    volatile uint32_t RESERVED9;            /* 0x0050 */
    volatile uint32_t APP_I2C_CLKCTL;       /* 0x0054 */
    volatile uint32_t RESERVED10;           /* 0x0058 */
    volatile uint32_t APP_LIN_CLKCTL;       /* 0x005C */
    volatile uint32_t RESERVED11[5];        /* 0x0060 */
    volatile uint32_t IPCFGCLKGATE0;        /* 0x0074 */
    volatile uint32_t IPCFGCLKGATE1;        /* 0x0078 */
    volatile uint32_t IPCFGCLKGATE2;        /* 0x007C */
    volatile uint32_t BLOCKRESET0;          /* 0x0080 */
    volatile uint32_t RESERVED12;           /* 0x0084 */
    volatile uint32_t BLOCKRESET2;          /* 0x0088 */
    volatile uint32_t RESERVED13;           /* 0x008C */
    volatile uint32_t POWERMODE;            /* 0x0090 */
    volatile uint32_t RESERVED14[989];      /* 0x0094 */
    volatile uint32_t LOCK0_KICK0;          /* 0x1008 */
    volatile uint32_t LOCK0_KICK1;          /* 0x100C */
} RGL_app_rcmRegs;

/* Peripheral clock-control register fields. */
#define RGL_APP_RCM_CLKCTL_GATE_MASK (0x0000000FU)
#define RGL_APP_RCM_CLKCTL_GATE_SHIFT (0U)
#define RGL_APP_RCM_CLKCTL_SRCSEL_MASK (0x0000FFF0U)
#define RGL_APP_RCM_CLKCTL_SRCSEL_SHIFT (4U)
#define RGL_APP_RCM_CLKCTL_DIV_MASK (0x0FFF0000U)
#define RGL_APP_RCM_CLKCTL_DIV_SHIFT (16U)

/* POWERMODE request bits. */
#define RGL_APP_RCM_POWERMODE_SLEEP_MASK (0x00000001U)
#define RGL_APP_RCM_POWERMODE_LPDS_MASK (0x00000002U)

/* BLOCKRESET0: watchdog reset field; BLOCKRESET2: frame-timer reset field. */
#define RGL_APP_RCM_BLOCKRESET0_WDT_MASK (0x00E00000U)
#define RGL_APP_RCM_BLOCKRESET2_FRAME_TIMER_MASK (0x000001C0U)

#ifdef __cplusplus
static_assert(offsetof(RGL_app_rcmRegs, IPCFGCLKGATE0) == 0x74U, "RCM layout");
static_assert(offsetof(RGL_app_rcmRegs, POWERMODE) == 0x90U, "RCM layout");
static_assert(offsetof(RGL_app_rcmRegs, LOCK0_KICK0) == 0x1008U, "RCM layout");
#else
_Static_assert(offsetof(RGL_app_rcmRegs, IPCFGCLKGATE0) == 0x74U, "RCM layout");
_Static_assert(offsetof(RGL_app_rcmRegs, POWERMODE) == 0x90U, "RCM layout");
_Static_assert(offsetof(RGL_app_rcmRegs, LOCK0_KICK0) == 0x1008U, "RCM layout");
#endif

#ifdef __cplusplus
}
#endif

#endif /* RGL_APP_RCM_H_ */
