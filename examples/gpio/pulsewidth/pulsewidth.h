/* pulsewidth: its entry function and PWM set-up. */
#ifndef PULSEWIDTH_H_
#define PULSEWIDTH_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void pulsewidth_main(void *args);
void App_epwmConfig(uint32_t baseAddr, uint32_t epwmCh, uint32_t epwmFuncClk);
void App_epwmIntrISR(void *handle);

#ifdef __cplusplus
}
#endif

#endif /* PULSEWIDTH_H_ */
