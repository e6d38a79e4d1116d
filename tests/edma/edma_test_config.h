// Shared configuration of the EDMA driver tests.
#pragma once

#include <drivers/edma/edma.h>

constexpr uint32_t kTestInstances = 3;
constexpr uint32_t kMainBase = 0x56000000u;
constexpr uint32_t kAccelBase = 0x55080000u;

// Initialises the porting layer's interrupts, makes the first `instances`
// configured instances the program's configuration, initialises the driver
// and opens them with the given intrEnable (instance 2 always without its
// interrupt, which is instance 0's).
void startEdma(uint32_t instances, uint32_t intrEnable);
