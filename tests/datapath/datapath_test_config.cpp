/*
 * Fills in the one-entry EDMA and accelerator configuration tables the drivers use, then opens
 * instance 0 of each after bringing up interrupts. Test expectations check the EDMA handle and the
 * accelerator's error code.
 */
#include "datapath_test_config.h"

#include <gtest/gtest.h>

#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SystemP.h>

namespace {
constexpr EDMA_ResourceObject kAll = {{0xFFFFFFFFu, 0xFFFFFFFFu}, 0xFFu, {0xFFFFFFFFu, 0xFFFFFFFFu},
                                      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
const EDMA_Attrs gAttrs[1] = {
    {0x55080000u, {0U, 0U, 0U, kAll, {1U, 0U}}, 33U, 0x560602ECU, 0x1FDU, 0x560602F0U, 0x2U},
};
EDMA_Object gObjects[1];
}  // namespace

extern "C" {
// C linkage, so the drivers' C code can refer to these tables by name.
EDMA_Config gEdmaConfig[1] = {{&gAttrs[0], &gObjects[0]}};
uint32_t gEdmaConfigNum = 1u;

HWA_Attrs gHwaAttrs[1] = {{0u, 0x55010000u, 0x55014000u, 0x55018000u, 0u, 32u, 67u, 66u, 16u, 0x55000000u, 0x10000u,
                           true, true}};
HWA_Object gHwaObject[1];
HWA_Object *gHwaObjectPtr[1] = {nullptr};
uint32_t gHwaConfigNum = 1u;
}

Devices openDevices()
{
    HwiP_init();
    HwiP_enable();
    EDMA_init();
    HWA_init();
    const EDMA_Params params = {1u};
    Devices d{};
    d.edma = EDMA_open(0, &params);
    // Starts as a failure code, so an open that never writes it fails the check below.
    int32_t err = -1;
    d.hwa = HWA_open(0, nullptr, &err);
    EXPECT_NE(d.edma, nullptr);
    EXPECT_EQ(err, SystemP_SUCCESS);
    return d;
}
