/*
 * Write protection of the control-module register domains.
 *
 * A domain's protected registers accept writes only while the domain is
 * unlocked: writing the first key to its KICK0 register and then the second
 * key to its KICK1 register unlocks it; writing anything else to either
 * register (0 by convention) locks it again. The application clock and reset
 * module, the application control module, the top power, reset and clock
 * manager and the control block at 0x5B020000 share one key pair; the pad
 * configuration block has a pair of its own.
 */
#ifndef RGL_MMR_LOCK_H_
#define RGL_MMR_LOCK_H_

#include <stdint.h>

#define RGL_MMR_KICK0_UNLOCK_KEY (0x6A9F23C1U)
#define RGL_MMR_KICK1_UNLOCK_KEY (0xB07E4D58U)

#define RGL_PADCFG_KICK0_UNLOCK_KEY (0x1C3F5A97U)
#define RGL_PADCFG_KICK1_UNLOCK_KEY (0xE2D0846BU)

/* The value written to both kick registers to lock a domain. */
#define RGL_MMR_LOCK_KEY (0x00000000U)

/* Reading KICK0 returns this bit set while the domain is unlocked. */
#define RGL_MMR_KICK0_UNLOCKED_MASK (0x00000001U)

/* Control block at 0x5B020000: only its kick registers are used. */
#define RGL_TOP_CTRL_BASE (0x5B020000U)
#define RGL_TOP_CTRL_LOCK0_KICK0 (0x00001008U)
#define RGL_TOP_CTRL_LOCK0_KICK1 (0x0000100CU)

/* Pad configuration block: pad registers from offset 0, then its kick registers. */
#define RGL_PADCFG_BASE (0x5A000000U)
#define RGL_PADCFG_LOCK0_KICK0 (0x00000068U)
#define RGL_PADCFG_LOCK0_KICK1 (0x0000006CU)

#endif /* RGL_MMR_LOCK_H_ */
