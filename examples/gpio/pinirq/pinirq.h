/* pinirq: its entry function, interrupt routine and press count. */
#ifndef PINIRQ_H_
#define PINIRQ_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void pinirq_main(void *args);
void GPIO_portIsrFxn(void *args);
extern volatile uint32_t gGpioIntrDone;

#ifdef __cplusplus
}
#endif

#endif /* PINIRQ_H_ */
