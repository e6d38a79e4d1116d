/*
 * Changes the board's flash chip (a status bit, array bytes), resets the
 * device through the core's reset request and checks, after the restart,
 * that the chip kept its state: it is powered from the board, not the SoC.
 */
#include <stdint.h>
#include <stdio.h>

#include "hw_access.h"
#include "sim/models/qspi.h"

#define RETAINED_WORD (0x00420000U)
#define MARK (0x5EED0000U)
#define SCB_AIRCR (0xE000ED0CU)
#define AIRCR_SYSRESETREQ (0x05FA0004U)

extern "C" int main(void)
{
    if ((HW_RD_REG32_RAW(RETAINED_WORD) & 0xFFFF0000U) != MARK) {
        sim::qspi::set_status(0x40U, 0x00U);
        sim::qspi::flash_fill(0x1000U, 4U, 0x3CU);
        printf("first start: status 0x%02X, resetting the device\r\n", sim::qspi::status1());
        HW_WR_REG32_RAW(RETAINED_WORD, MARK | 1U);
        HW_WR_REG32_RAW(SCB_AIRCR, AIRCR_SYSRESETREQ);
        printf("the reset request did not reset the device\r\n");
        return 0;
    }
    printf("restarted: status 0x%02X, bytes %02X %02X\r\n", sim::qspi::status1(), sim::qspi::flash_byte(0x1000U),
           sim::qspi::flash_byte(0x1003U));
    return 0;
}
