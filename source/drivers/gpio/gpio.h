/*
 * GPIO: a stateless register layer for the general-purpose I/O module.
 *
 * Pin n belongs to port n >> 3 (ports 0 to 7, eight pins each) at bit n & 7
 * of that port's registers; the interrupt registers hold one bit per pin for
 * pins 0 to 31. Every function takes the module's base address; there is no
 * driver object. The read-modify-write calls belong to one owner of the
 * module (configure pins before enabling their interrupts).
 */
#ifndef DRIVERS_GPIO_GPIO_H_
#define DRIVERS_GPIO_GPIO_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Base address of the module. */
#define GPIO_BASE_ADDR (0x5AF7FC00U)

/* Register offsets. */
#define GPIO_MODULE_CONTROL (0x00U)
#define GPIO_INTR_BOTH_EDGES (0x08U)
#define GPIO_INTR_POLARITY (0x0CU)
#define GPIO_INTR_ENABLE_SET (0x10U)
#define GPIO_INTR_ENABLE_CLEAR (0x14U)
#define GPIO_INTR_LEVEL_HIGH (0x18U)
#define GPIO_INTR_LEVEL_LOW (0x1CU)
#define GPIO_INTR_FLAG (0x20U)
#define GPIO_INTR_OFFSET_HIGH (0x24U)
#define GPIO_INTR_OFFSET_LOW (0x28U)
#define GPIO_PORT_DIR(p) (0x34U + (32U * (p)))
#define GPIO_PORT_SET(p) (0x40U + (32U * (p)))
#define GPIO_PORT_CLEAR(p) (0x44U + (32U * (p)))

/* Pin directions. */
#define GPIO_DIRECTION_INPUT (0U)
#define GPIO_DIRECTION_OUTPUT (1U)

/* polLevel of GPIO_setTrigType / GPIO_ignoreOrHonorPolarity. */
#define GPIO_TRIG_POLARITY (1U)   /* sets the polarity bit */
#define GPIO_TRIG_BOTH_EDGES (3U) /* sets the both-edges bit */

/* interruptLevel: 1 the high-priority line, any other value the low one. */
#define GPIO_INTR_LEVEL_HIGH_LINE (1U)
#define GPIO_INTR_LEVEL_LOW_LINE (0U)

void GPIO_moduleEnable(uint32_t baseAddr);
void GPIO_setDirMode(uint32_t baseAddr, uint32_t pinNum, uint32_t pinDir);
void GPIO_pinWriteHigh(uint32_t baseAddr, uint32_t pinNum);
void GPIO_pinWriteLow(uint32_t baseAddr, uint32_t pinNum);

/* The interrupt calls return 0, or -1 for a pin without an interrupt bit
 * (bit 5 of pinNum set). */
int32_t GPIO_setTrigType(uint32_t baseAddr, uint32_t pinNum, uint32_t polLevel);
int32_t GPIO_ignoreOrHonorPolarity(uint32_t baseAddr, uint32_t pinNum, uint32_t polLevel);
int32_t GPIO_markHighLowLevelInterrupt(uint32_t baseAddr, uint32_t pinNum, uint32_t interruptLevel);
int32_t GPIO_enableInterrupt(uint32_t baseAddr, uint32_t pinNum);
int32_t GPIO_disableInterrupt(uint32_t baseAddr, uint32_t pinNum);
int32_t GPIO_clearInterrupt(uint32_t baseAddr, uint32_t pinNum);
/* The pending-interrupt code of a line (0 when none is pending). */
uint32_t GPIO_getHighLowLevelPendingInterrupt(uint32_t baseAddr, uint32_t interruptLevel);

#ifdef __cplusplus
}
#endif

#endif /* DRIVERS_GPIO_GPIO_H_ */
