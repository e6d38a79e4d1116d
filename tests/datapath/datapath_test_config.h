// Shared set-up of the datapath tests: the accelerator subsystem's EDMA
// (instance 0, as the radar programs configure it) and the accelerator.
#pragma once

#include <cstdint>

#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>

struct Devices {
    EDMA_Handle edma;
    HWA_Handle hwa;
};

// Interrupts, the EDMA driver (instance 0 opened with its interrupt) and the
// accelerator (instance 0 opened).
Devices openDevices();

// Memory the EDMA reaches at the address the CPU uses (the firmware image's
// data stands for the device's L3 memory in the simulation build).
constexpr uint32_t kAccelMem = 0x55000000u;
