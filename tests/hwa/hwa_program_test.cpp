// An accelerator example program's entry function on the simulated device,
// with the EDMA and accelerator models, to its verdict. Built once per
// program (HWA_PROGRAM names its entry function and header).
#include <string>

#include "hwa_program_frame.h"
#include "sim/testing.h"

#define HWA_STR2(x) #x
#define HWA_STR(x) HWA_STR2(x)
#include HWA_STR(HWA_PROGRAM.h)

namespace {

bool has(const std::string &log, const char *text) { return log.find(text) != std::string::npos; }

}  // namespace

SIM_TEST(HWA_PROGRAM, ReachesItsVerdict)
{
    const std::string log = runProgram(HWA_PROGRAM);
    EXPECT_TRUE(has(log, "HWA Test Started \r\n")) << log;
    EXPECT_TRUE(has(log, "[EDMA-HWA] Test Completed!!\r\n")) << log;
    EXPECT_TRUE(has(log, "All tests have passed!!\r\n")) << log;
    EXPECT_FALSE(has(log, "failed")) << log;
}

#if defined(HWA_PROGRAM_REFERENCE)
SIM_TEST(HWA_PROGRAM, OneDifferentValueFailsTheComparison)
{
    HWA_PROGRAM_REFERENCE += 1;
    const std::string log = runProgram(HWA_PROGRAM);
    EXPECT_TRUE(has(log, "Some tests have failed!!\r\n")) << log;
    EXPECT_FALSE(has(log, "All tests have passed!!")) << log;
}
#endif
