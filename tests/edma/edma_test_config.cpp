// The EDMA configuration of the driver tests: instance 0 as every program
// generates it (main controller), instance 1 on the accelerator subsystem's
// controller, and instance 2 owning a small share of the main controller's
// region 1.
#include "edma_test_config.h"

namespace {

constexpr EDMA_ResourceObject kAll = {{0xFFFFFFFFu, 0xFFFFFFFFu}, 0xFFu, {0xFFFFFFFFu, 0xFFFFFFFFu},
                                      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};

const EDMA_Attrs gAttrs[kTestInstances] = {
    {kMainBase, {0U, 0U, 0U, kAll, {1U, 0U}}, 31U, 0x56060214U, 0x1FDU, 0x56060218U, 0x2U},
    {kAccelBase, {0U, 0U, 0U, kAll, {1U, 0U}}, 33U, 0x560602ECU, 0x1FDU, 0x560602F0U, 0x2U},
    {kMainBase,
     {1U, 2U, 1U, {{0x000000F0U, 0x00000001U}, 0x0CU, {0x00000000U, 0x00000300U}, {0U, 0U, 0U, 0xC0000000U}}, {0x10U, 0U}},
     31U, 0x56060214U, 0x1FDU, 0x56060218U, 0x2U},
};

EDMA_Object gObjects[kTestInstances];

}  // namespace

extern "C" {
EDMA_Config gEdmaConfig[kTestInstances] = {
    {&gAttrs[0], &gObjects[0]},
    {&gAttrs[1], &gObjects[1]},
    {&gAttrs[2], &gObjects[2]},
};
uint32_t gEdmaConfigNum = kTestInstances;
}

void startEdma(uint32_t instances, uint32_t intrEnable)
{
    HwiP_init();
    HwiP_enable();
    gEdmaConfigNum = instances;
    EDMA_init();
    for (uint32_t i = 0; i < instances; i++) {
        // Instance 2 shares the main controller's interrupt: it never installs it.
        const EDMA_Params params = {(i == 2U) ? 0U : intrEnable};
        (void)EDMA_open(i, &params);
    }
}
