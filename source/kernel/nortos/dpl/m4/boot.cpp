// Reset entry: brings the core from reset to main.
#include <stdlib.h>

#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"
#include "hw_access.h"

#pragma weak __mpu_init

namespace {
constexpr uint32_t kScbCpacr = 0xE000ED88u;
constexpr uint32_t kCpacrFullFpuAccess = 0x00F00000u;  // CP10 and CP11: full access

void enableFpu()
{
    HW_WR_REG32_RAW(kScbCpacr, HW_RD_REG32_RAW(kScbCpacr) | kCpacrFullFpuAccess);
    Cpu_dsb();
    Cpu_isb();
}
}  // namespace

#if defined(KIT_SIM)

// The program's own main, renamed by the simulation build.
extern "C" int kit_program_main(int argc, char **argv) __attribute__((weak));

// On the simulated core the reset has loaded the main stack pointer from
// word 0 of the vector table, and the host's loader has zeroed .bss and
// initialised data and constructors when the program started.
extern "C" void _c_int00(void)
{
    enableFpu();
    if (__mpu_init != nullptr) {
        __mpu_init();
    }
    if (kit_program_main != nullptr) {
        (void)kit_program_main(0, nullptr);
    }
    exit(1);
}

#else

extern "C" {
extern uint32_t __bss_start__[];
extern uint32_t __bss_end__[];
void __libc_init_array(void);
void initialise_monitor_handles(void);
int _system_pre_init(void);
[[noreturn]] void kit_boot_continue(void);
}
// The program's main, called with no arguments as the device's start-up does.
extern "C" int kit_main(int argc, char **argv) __asm__("main");

// The C runtime's start files are not linked: the constructor tables alone
// drive initialisation, so the legacy init and fini hooks are empty.
extern "C" void _init(void) {}
extern "C" void _fini(void) {}

extern "C" int _system_pre_init(void)
{
    uint8_t *start = reinterpret_cast<uint8_t *>(__bss_start__);
    uint8_t *stop = reinterpret_cast<uint8_t *>(__bss_end__);
    __builtin_memset(start, 0, static_cast<size_t>(stop - start));
    return 1;
}

extern "C" [[noreturn]] void kit_boot_continue(void)
{
    enableFpu();
    if (__mpu_init != nullptr) {
        __mpu_init();
    }
    if (_system_pre_init() != 0) {
        // The image is loaded into RAM as linked: data needs no copy; the
        // debugger console (semihosting) and constructors are set up here.
        initialise_monitor_handles();
        __libc_init_array();
    }
    (void)kit_main(0, nullptr);
    exit(1);
}

extern "C" __attribute__((naked, noreturn)) void _c_int00(void)
{
    __asm volatile(
        "ldr r0, =__STACK_END\n"
        "msr msp, r0\n"
        "b kit_boot_continue\n");
}

#endif
