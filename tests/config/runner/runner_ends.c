/*
 * Prints its verdict on the debugger console, then ends the way the build
 * selects (RUNNER_END): 0 returns from main, 1 fails an assertion, 2 waits
 * for an interrupt that nothing can raise, 3 never prints the verdict, 4
 * prints a line without its line end instead.
 */
#include <stdio.h>

#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"

int main(void)
{
    HwiP_init();
    HwiP_enable();
    if (RUNNER_END == 4) {
        printf("no line end");
    } else if (RUNNER_END != 3) {
        printf("All tests have passed!!\r\n");
    }
    if (RUNNER_END == 1) {
        DebugP_assert(RUNNER_END == 0);
    } else if (RUNNER_END == 2) {
        Cpu_wfi();
    }
    return 0;
}
