/* Driver tables, System_init/System_deinit and Drivers_open/Drivers_close. */
#include "config.h"

#include "hw_access.h"

/*
 * One block per driver: its tables, open parameters and handles, and the
 * CONFIG_INIT_/DEINIT_/OPEN_/CLOSE_<NAME>() entries the lists below call.
 */
#include "config_uart.inc"
#include "config_edma.inc"
#include "config_hwa.inc"
#include "config_watchdog.inc"
#include "config_esm.inc"
#include "config_gpio.inc"
#include "config_epwm.inc"
#include "config_lin.inc"
#include "config_i2c.inc"
#include "config_mcspi.inc"
#include "config_power.inc"
#include "config_qspi.inc"

/* ---------------------------------------------------------------- system */
#define CONFIG_CALL_INIT(name) CONFIG_INIT_##name();
#define CONFIG_CALL_DEINIT(name) CONFIG_DEINIT_##name();
#define CONFIG_CALL_OPEN(name) CONFIG_OPEN_##name();
#define CONFIG_CALL_CLOSE(name) CONFIG_CLOSE_##name();

/* The top power, reset and clock manager's LDO clock register. */
#define CLK_CTRL_REG1_LDO_CLKTOP (0x5A040520U)
#define LDO_CLKTOP_FIELD_MASK (0x0000E000U)
#define LDO_CLKTOP_FIELD_ONE (0x00002000U)

void System_init(void)
{
    Dpl_init();
    PowerClock_init();
    /* The LDO clock field: cleared, then 1, both from the one value read. */
    const uint32_t ldo = HW_RD_REG32_RAW(CLK_CTRL_REG1_LDO_CLKTOP);
    HW_WR_REG32_RAW(CLK_CTRL_REG1_LDO_CLKTOP, ldo & ~LDO_CLKTOP_FIELD_MASK);
    HW_WR_REG32_RAW(CLK_CTRL_REG1_LDO_CLKTOP, (ldo & ~LDO_CLKTOP_FIELD_MASK) | LDO_CLKTOP_FIELD_ONE);
    Pinmux_init();
    CONFIG_SYSTEM_INITS(CONFIG_CALL_INIT)
}

void System_deinit(void)
{
    CONFIG_SYSTEM_DEINITS(CONFIG_CALL_DEINIT)
    PowerClock_deinit();
    Dpl_deinit();
}

/* Closing runs the open list backwards. */
#define CONFIG_REVERSE_CLOSE(name) CONFIG_ORDER_##name,
enum ConfigOpenOrder { CONFIG_DRIVERS_OPEN(CONFIG_REVERSE_CLOSE) CONFIG_OPEN_COUNT };

void Drivers_open(void) { CONFIG_DRIVERS_OPEN(CONFIG_CALL_OPEN) }

void Drivers_close(void)
{
    /* In the reverse order of opening: EDMA, opened first, is closed last. */
    for (int32_t step = (int32_t)CONFIG_OPEN_COUNT - 1; step >= 0; step--) {
#define CONFIG_CLOSE_IF(name)         \
    if (step == (int32_t)CONFIG_ORDER_##name) { \
        CONFIG_CALL_CLOSE(name)       \
    }
        CONFIG_DRIVERS_OPEN(CONFIG_CLOSE_IF)
#undef CONFIG_CLOSE_IF
    }
}

int32_t Board_driversOpen(void)
{
#if CONFIG_FLASH
    return Board_flashOpen();
#else
    return SystemP_SUCCESS;
#endif
}

void Board_driversClose(void)
{
#if CONFIG_FLASH
    Board_flashClose();
#endif
}
