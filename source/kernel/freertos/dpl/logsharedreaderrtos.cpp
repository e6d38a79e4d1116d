// The shared-memory log reader's task: "debug_shm_log_reader", priority 1.
#include <kernel/dpl/DebugP.h>

#include "FreeRTOS.h"
#include "task.h"

namespace {

// Depth counted in StackType_t words, as xTaskCreateStatic takes it.
constexpr uint32_t kStackWords = 1024u;
StackType_t gReaderStack[kStackWords] __attribute__((aligned(32)));
StaticTask_t gReaderTask;

}  // namespace

extern "C" void DebugP_shmLogReaderTaskCreate(void)
{
    // The task runs at priority 1, just above the kernel's idle priority. Failure is caught by an
    // assert that does not log.
    TaskHandle_t task = xTaskCreateStatic(DebugP_shmLogReaderTaskMain, "debug_shm_log_reader", kStackWords, nullptr, 1u,
                                          gReaderStack, &gReaderTask);
    DebugP_assertNoLog(task != nullptr);
}
