/*
 * Supplies what an example program's entry expects around it: one EDMA instance description,
 * Drivers_open and Drivers_close that open and close it, no-op board hooks, and a putchar_ that
 * collects output. runProgram clears the log, sets up interrupts, initialises both drivers, calls
 * the entry and returns the collected text.
 */
#include "hwa_program_frame.h"

#include <cstdio>

#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

namespace {

constexpr EDMA_ResourceObject kAll = {{0xFFFFFFFFu, 0xFFFFFFFFu}, 0xFFu, {0xFFFFFFFFu, 0xFFFFFFFFu},
                                      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
const EDMA_Attrs gEdmaAttrs[1] = {
    {0x56000000u, {0U, 0U, 0U, kAll, {1U, 0U}}, 31U, 0x56060214U, 0x1FDU, 0x56060218U, 0x2U},
};
EDMA_Object gEdmaObjects[1];
std::string gLog;

}  // namespace

extern "C" {

EDMA_Config gEdmaConfig[1] = {{&gEdmaAttrs[0], &gEdmaObjects[0]}};
uint32_t gEdmaConfigNum = 1u;
EDMA_Handle gEdmaHandle[1];

void Drivers_open(void)
{
    const EDMA_Params params = {1u};
    gEdmaHandle[0] = EDMA_open(0, &params);
}

void Drivers_close(void)
{
    EDMA_close(gEdmaHandle[0]);
    gEdmaHandle[0] = nullptr;
}

int32_t Board_driversOpen(void) { return 0; }
void Board_driversClose(void) {}

void putchar_(char c)
{
    // Each character is kept for the test and also echoed to stderr.
    gLog.push_back(c);
    std::fputc(c, stderr);
}

}  // extern "C"

std::string runProgram(void (*entry)(void *))
{
    gLog.clear();
    HwiP_init();
    HwiP_enable();
    HWA_init();
    EDMA_init();
    entry(nullptr);
    return gLog;
}
