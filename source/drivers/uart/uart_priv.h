/* Internal interface between the UART driver's core and its DMA back end. */
#ifndef DRIVERS_UART_PRIV_H_
#define DRIVERS_UART_PRIV_H_

#include <drivers/uart/uart.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t UART_writeDma(UART_Handle handle, UART_Object *object, UART_Transaction *trans);
int32_t UART_readDma(UART_Handle handle, UART_Object *object, UART_Transaction *trans);
/* Releases the DMA resources of an instance (those set up only). */
void UART_dmaRelease(UART_Config *config);
/* Takes the line-error flags the UART holds: counts them against the read in
 * progress, clears them and returns the status they give (0 for none). */
uint32_t UART_takeLineErrors(UART_Object *object);

#ifdef __cplusplus
}
#endif

#endif /* DRIVERS_UART_PRIV_H_ */
