// Power policy of bare-metal programs: empty (only RTOS programs sleep
// through idle periods). Declared with the power driver's interface.
#include <stdint.h>

extern "C" {

void Power_sleepPolicy(uint64_t sleepTimeus);
void Power_initPolicy(void);

void Power_sleepPolicy(uint64_t sleepTimeus) { (void)sleepTimeus; }

void Power_initPolicy(void) {}

}  // extern "C"
