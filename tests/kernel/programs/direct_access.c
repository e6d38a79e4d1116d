/* Reads a UART flag register by dereferencing its address instead of using
 * the register-access helpers. */
#include <stdint.h>
#include <stdio.h>

int main(void)
{
    volatile uint32_t *flags = (volatile uint32_t *)(uintptr_t)0x57F7F01CU;
    printf("flags %u\n", (unsigned)*flags);
    return 0;
}
