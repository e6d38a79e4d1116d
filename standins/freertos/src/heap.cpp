// Memory of dynamically created kernel objects: the C runtime's heap, used
// with the scheduler suspended so that tasks never meet inside it.
#include <stdlib.h>

#include "FreeRTOS.h"
#include "task.h"

extern "C" {

void *pvPortMalloc(size_t xSize)
{
    vTaskSuspendAll();
    void *p = malloc(xSize);
    (void)xTaskResumeAll();
    return p;
}

void vPortFree(void *pv)
{
    if (pv == nullptr) {
        return;
    }
    vTaskSuspendAll();
    free(pv);
    (void)xTaskResumeAll();
}

}  // extern "C"
