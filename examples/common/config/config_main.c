/* Program entry: bare metal, or the RTOS main task. */
#include "config.h"

#if CONFIG_RTOS
#include "FreeRTOS.h"
#include "task.h"

#define MAIN_TASK_PRI (15U) /* the highest of 16 */
#define MAIN_TASK_SIZE (4096U)

/* The stack depth passed to xTaskCreateStatic is counted in StackType_t units, 4096 of them; with
   static allocation the task needs no heap. */
StackType_t gMainTaskStack[MAIN_TASK_SIZE] __attribute__((aligned(32)));
StaticTask_t gMainTaskObj;
TaskHandle_t gMainTask;

void freertos_main(void *args)
{
    (void)args;
    CONFIG_ENTRY(NULL);
    /* Deletes the calling task, so freertos_main never returns after the entry function ends. */
    vTaskDelete(NULL);
}

int main(void)
{
    System_init();
    Board_init();
    gMainTask = xTaskCreateStatic(freertos_main, "freertos_main", MAIN_TASK_SIZE, NULL, MAIN_TASK_PRI,
                                  gMainTaskStack, &gMainTaskObj);
    DebugP_assertNoLog(gMainTask != NULL);
    vTaskStartScheduler();
    /* The scheduler never returns. */
    DebugP_assertNoLog(0);
    return 0;
}

#else

int main(void)
{
    System_init();
    Board_init();
    /* On bare metal the entry runs to its end, then the board and the system are torn down in the
       reverse order of their set-up. */
    CONFIG_ENTRY(NULL);
    Board_deinit();
    System_deinit();
    return 0;
}

#endif

void Board_init(void) {}
void Board_deinit(void) {}
