/*
 * A device image that prints on the debugger console and runs to its end,
 * for the emulated Cortex-M4F (QEMU mps2-an386, whose RAM mirror holds the
 * device's memory map). With semihosting the console prints and exit ends the
 * emulator; without, the console calls fail quietly and the program goes on:
 * it says so on the machine's first UART and ends the emulator by a system
 * reset (run with -no-reboot).
 */
#include <stdint.h>
#include <stdlib.h>
#include <stdio.h>

#include "printf.h"

#define UART0_DATA (*(volatile uint32_t *)0x40004000u) /* CMSDK UART of the emulated machine */
#define UART0_CTRL (*(volatile uint32_t *)0x40004008u)
#define UART_CTRL_TX_ENABLE 1u
#define SCB_AIRCR (*(volatile uint32_t *)0xE000ED0Cu)
#define AIRCR_SYSTEM_RESET 0x05FA0004u
#define SYS_TIME 0x11u

/* Console only, as the console-only programs' sink. */
void putchar_(char c) { (void)putchar((unsigned char)c); }

static void uartWrite(const char *text)
{
    UART0_CTRL = UART_CTRL_TX_ENABLE;
    while (*text != '\0') {
        UART0_DATA = (uint8_t)*text++;
    }
}

/* A semihosting call of the program's own: -1 when no debugger served it. */
static uint32_t hostTime(void)
{
    register uint32_t r0 __asm__("r0") = SYS_TIME;
    register uint32_t r1 __asm__("r1") = 0u;
    __asm__ volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

int main(void)
{
    printf_("console: printed %s, %.2f\r\n", "through semihosting", 0.125);
    uartWrite("uart: ran to its end\n");
    if (hostTime() == 0xFFFFFFFFu) {
        uartWrite("uart: no debugger, ending by reset\n");
        SCB_AIRCR = AIRCR_SYSTEM_RESET;
        for (;;) {
        }
    }
    exit(0);
}
