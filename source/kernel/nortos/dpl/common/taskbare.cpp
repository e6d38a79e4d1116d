// Task yield of bare-metal programs: there is one thread, so nothing to do.
// (Declared with the task interface, kernel/dpl/TaskP.h.)
extern "C" void TaskP_yield(void);

extern "C" void TaskP_yield(void) {}
