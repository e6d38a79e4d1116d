// Shared set-up of the UART driver tests: one driver instance on the
// device's UART1 (the console of every program) and one EDMA instance.
#pragma once

#include <string>

#include <drivers/uart/uart.h>

#include "sim/models/uart.h"
#include "sim/testing.h"

namespace uarttest {

// Porting layer, clocks and the driver initialised; EDMA instance 0 open
// (with its completion interrupt when edmaInterrupt is set).
void start(bool edmaInterrupt = true);

// Open parameters of the generated configuration, in the given modes.
UART_Params params(uint32_t transferMode, uint32_t readMode = UART_TRANSFER_BLOCKING,
                   uint32_t writeMode = UART_TRANSFER_BLOCKING);

sim::ConsolePeer &console();

// Lets virtual time pass (interrupts are taken meanwhile).
void waitUs(uint32_t us);

}  // namespace uarttest
