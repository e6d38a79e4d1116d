/*
 * Boots, registers a routine on device interrupt line 20, posts it by
 * software and prints what the routine recorded. Logging from interrupt
 * context is dropped, so the routine only records and main prints.
 */
#include <stdint.h>
#include <stdio.h>

#include <kernel/dpl/HwiP.h>

#define DEMO_INT_NUM (20U + 16U)

static volatile uint32_t gRuns;
static volatile uint32_t gInIsr;
static void *volatile gArg;

static void demoIsr(void *args)
{
    gRuns++;
    gInIsr = HwiP_inISR();
    gArg = args;
}

int main(void)
{
    static uint32_t cookie = 0x1234U;
    HwiP_Object obj;
    HwiP_Params params;

    HwiP_init();
    HwiP_enable();

    HwiP_Params_init(&params);
    params.intNum = DEMO_INT_NUM;
    params.callback = demoIsr;
    params.args = &cookie;
    (void)HwiP_construct(&obj, &params);

    HwiP_post(DEMO_INT_NUM);

    printf("interrupt %u ran %u time(s), in interrupt context: %s, argument %s\n", (unsigned)DEMO_INT_NUM,
           (unsigned)gRuns, (gInIsr != 0U) ? "yes" : "no", (gArg == &cookie) ? "as registered" : "wrong");
    HwiP_destruct(&obj);
    return 0;
}
