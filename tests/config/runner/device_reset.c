/*
 * Resets the device through the core's reset request and checks, after the
 * restart, that local RAM was retained.
 */
#include <stdint.h>
#include <stdio.h>

#include "hw_access.h"

#define RETAINED_WORD (0x00420000U)
#define MARK (0x5EED0000U)
#define SCB_AIRCR (0xE000ED0CU)
#define AIRCR_SYSRESETREQ (0x05FA0004U)

int main(void)
{
    const uint32_t word = HW_RD_REG32_RAW(RETAINED_WORD);
    if ((word & 0xFFFF0000U) != MARK) {
        printf("first start: resetting the device\r\n");
        HW_WR_REG32_RAW(RETAINED_WORD, MARK | 1U);
        HW_WR_REG32_RAW(SCB_AIRCR, AIRCR_SYSRESETREQ);
        printf("the reset request did not reset the device\r\n");
        return 0;
    }
    printf("restarted after %u reset(s) with local RAM retained\r\n", (unsigned)(word & 0xFFFFU));
    return 0;
}
