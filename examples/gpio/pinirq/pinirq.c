/*
 * Counts presses of the S3 button through the GPIO interrupt of pin 5 (a
 * falling edge on the low-priority line, interrupt 23), until the sixth.
 */
#include <stdint.h>

#include <drivers/gpio/gpio.h>
#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"
#include "pinirq.h"

#define GPIO_PUSH_BUTTON_PIN (5U)
#define GPIO_PUSH_BUTTON_INTR_NUM (23U)
#define GPIO_PUSH_BUTTON_PRESS_LIMIT (5U)
#define GPIO_TRIG_NONE (2U) /* neither both edges nor the polarity bit */
#define GPIO_TRIG_CLEAR (0U)

/* Starts as the physical base and is replaced by its local address in pinirq_main before the
   interrupt is enabled; the ISR reads it. */
uint32_t gGpioBaseAddr = GPIO_BASE_ADDR;
/* Declared volatile because the ISR increments it while pinirq_main polls it. */
volatile uint32_t gGpioIntrDone = 0U;
HwiP_Object gGpioHwiObject;

/* Stops on an interrupt call the pin cannot take. */
static void checkPinStatus(int32_t status, uint32_t pinNum)
{
    /* Logs the failing pin; the assert then stops on any status other than success. */
    if (status != SystemP_SUCCESS) {
        DebugP_log("Interrupt not supported!!! for GPIO pin:%d \r\n", (int)pinNum);
    }
    DebugP_assert(status == SystemP_SUCCESS);
}

void GPIO_portIsrFxn(void *args)
{
    const uint32_t pinNum = (uint32_t)(uintptr_t)args;
    /* The pending state of the low line is read before the clear. A call with nothing pending
       still clears the pin but is not counted. */
    const uint32_t pending = GPIO_getHighLowLevelPendingInterrupt(gGpioBaseAddr, GPIO_INTR_LEVEL_LOW_LINE);
    (void)GPIO_clearInterrupt(gGpioBaseAddr, pinNum);
    if (pending != 0U) {
        gGpioIntrDone++;
    }
}

void pinirq_main(void *args)
{
    (void)args;
    const uint32_t pinNum = GPIO_PUSH_BUTTON_PIN;

    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("GPIO Input Interrupt Test Started ...\r\n");
    gGpioBaseAddr = (uint32_t)(uintptr_t)AddrTranslateP_getLocalAddr(gGpioBaseAddr);

    GPIO_setDirMode(gGpioBaseAddr, pinNum, GPIO_DIRECTION_INPUT);
    /* The trigger and line are set, and any stale pending state is cleared, before the pin's
       interrupt is enabled, so an earlier edge is not counted. */
    checkPinStatus(GPIO_ignoreOrHonorPolarity(gGpioBaseAddr, pinNum, GPIO_TRIG_NONE), pinNum);
    checkPinStatus(GPIO_setTrigType(gGpioBaseAddr, pinNum, GPIO_TRIG_NONE), pinNum);
    checkPinStatus(GPIO_markHighLowLevelInterrupt(gGpioBaseAddr, pinNum, GPIO_INTR_LEVEL_LOW_LINE), pinNum);
    checkPinStatus(GPIO_clearInterrupt(gGpioBaseAddr, pinNum), pinNum);
    checkPinStatus(GPIO_enableInterrupt(gGpioBaseAddr, pinNum), pinNum);

    HwiP_Params hwiPrms;
    HwiP_Params_init(&hwiPrms);
    hwiPrms.intNum = GPIO_PUSH_BUTTON_INTR_NUM;
    hwiPrms.callback = &GPIO_portIsrFxn;
    /* The pin number travels to the ISR in args. */
    hwiPrms.args = (void *)(uintptr_t)pinNum;
    const int32_t retVal = HwiP_construct(&gGpioHwiObject, &hwiPrms);
    DebugP_assert(retVal == SystemP_SUCCESS);

    DebugP_log("Press and release S3 button on EVM to trigger GPIO interrupt ...\r\n");
    /* The count is printed once a second. The loop ends when the count reaches 6, one past the
       limit of 5, because the test is <=. */
    while (gGpioIntrDone <= GPIO_PUSH_BUTTON_PRESS_LIMIT) {
        DebugP_log("Key is pressed %d times\r\n", (int)gGpioIntrDone);
        ClockP_sleep(1);
    }

    /* Teardown disables the pin first, resets its trigger to 0, clears anything pending, then
       removes the handler. */
    checkPinStatus(GPIO_disableInterrupt(gGpioBaseAddr, pinNum), pinNum);
    checkPinStatus(GPIO_setTrigType(gGpioBaseAddr, pinNum, GPIO_TRIG_CLEAR), pinNum);
    checkPinStatus(GPIO_clearInterrupt(gGpioBaseAddr, pinNum), pinNum);
    HwiP_destruct(&gGpioHwiObject);

    DebugP_log("GPIO Input Interrupt Test Passed!!\r\n");
    DebugP_log("All tests have passed!!\r\n");

    Board_driversClose();
    Drivers_close();
}
