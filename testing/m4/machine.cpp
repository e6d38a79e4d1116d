// The emulated machine under the test runner (QEMU mps2-an386, Cortex-M4F):
// core set-up after reset, the MPU map, fault and time-limit reports,
// semihosting console and exit, the bounded heap and the stack high-water
// mark.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "hw_access.h"
#include "machine.h"

extern "C" {
// Linker-script symbols (mps2_an386.ld); only their addresses are values.
extern uint32_t __kit_stack_bottom[];
// The stack runs from __kit_stack_top down toward __kit_stack_bottom; stackUsage scans upward from
// the bottom, and faultReport treats an access just below the bottom as an overflow.
extern uint32_t __kit_stack_top[];
extern uint8_t __kit_heap_start[];
extern uint8_t __kit_heap_end[];
// The time limit in milliseconds is this symbol's address, read through addressOf; nothing is
// stored there.
extern const uint8_t __kit_time_limit_ms[];
extern const uint8_t __kit_code_origin[];
// The address is the CODE length; configureMpu passes it to sizeField, which expects a power of
// two of at least 32 bytes.
extern const uint8_t __kit_code_length[];
extern const uint8_t __kit_ram_origin[];
extern const uint8_t __kit_ram_length[];

// Opens the C library's semihosting handles for stdin, stdout and stderr; kit_m4_start calls it
// only after openStdout.
void initialise_monitor_handles(void);
void __libc_init_array(void);
// Entered once after reset and never returns: every path ends in exitProgram or faultReport.
[[noreturn]] void kit_m4_start(void);
// Receives the eight-word exception frame stacked on entry (r0-r3, r12, lr, pc, xPSR), so frame[5]
// is lr and frame[6] is pc.
void kit_m4_exception(const uint32_t *frame);
}

namespace kit_m4 {
// Its result is the exit status that kit_m4_start hands to exitProgram.
int runAllTests();
}

namespace {

// --- system control block, MPU and SysTick ------------------------------------

constexpr uint32_t kScbIcsr = 0xE000ED04u;
constexpr uint32_t kScbCcr = 0xE000ED14u;
constexpr uint32_t kScbShpr3 = 0xE000ED20u;
constexpr uint32_t kScbShcsr = 0xE000ED24u;
// CFSR packs three status bytes: memory management in bits 0-7, bus fault in bits 8-15 and usage
// fault in bits 16-31, as the masks below follow.
constexpr uint32_t kScbCfsr = 0xE000ED28u;
constexpr uint32_t kScbHfsr = 0xE000ED2Cu;
constexpr uint32_t kScbMmfar = 0xE000ED34u;
constexpr uint32_t kScbBfar = 0xE000ED38u;

constexpr uint32_t kCcrDivByZeroTrap = 1u << 4;
constexpr uint32_t kShcsrMemFaultEnable = 1u << 16;
constexpr uint32_t kShcsrBusFaultEnable = 1u << 17;
constexpr uint32_t kShcsrUsageFaultEnable = 1u << 18;
// VECTACTIVE gives the number of the exception being handled, where 15 is SysTick and 16 and up
// are external interrupts.
constexpr uint32_t kIcsrVectActiveMask = 0x1FFu;

constexpr uint32_t kCfsrIaccViol = 1u << 0;
constexpr uint32_t kCfsrDaccViol = 1u << 1;
constexpr uint32_t kCfsrMUnstkErr = 1u << 3;
constexpr uint32_t kCfsrMStkErr = 1u << 4;
constexpr uint32_t kCfsrMLspErr = 1u << 5;
constexpr uint32_t kCfsrMmarValid = 1u << 7;
constexpr uint32_t kCfsrIBusErr = 1u << 8;
constexpr uint32_t kCfsrPreciseErr = 1u << 9;
constexpr uint32_t kCfsrImpreciseErr = 1u << 10;
constexpr uint32_t kCfsrUnstkErr = 1u << 11;
constexpr uint32_t kCfsrStkErr = 1u << 12;
constexpr uint32_t kCfsrLspErr = 1u << 13;
constexpr uint32_t kCfsrBfarValid = 1u << 15;
constexpr uint32_t kCfsrUndefInstr = 1u << 16;
constexpr uint32_t kCfsrInvState = 1u << 17;
constexpr uint32_t kCfsrInvPc = 1u << 18;
constexpr uint32_t kCfsrNoCp = 1u << 19;
constexpr uint32_t kCfsrUnaligned = 1u << 24;
constexpr uint32_t kCfsrDivByZero = 1u << 25;
constexpr uint32_t kHfsrVectTbl = 1u << 1;
constexpr uint32_t kHfsrForced = 1u << 30;

constexpr uint32_t kMpuCtrl = 0xE000ED94u;
constexpr uint32_t kMpuRnr = 0xE000ED98u;
constexpr uint32_t kMpuRbar = 0xE000ED9Cu;
constexpr uint32_t kMpuRasr = 0xE000EDA0u;
constexpr uint32_t kMpuCtrlEnable = 1u << 0;
constexpr uint32_t kRasrEnable = 1u << 0;
// The SIZE field sits in bits 1-5 and gives a region of 2^(SIZE+1) bytes.
constexpr uint32_t kRasrSizeShift = 1u;
constexpr uint32_t kRasrNormalWriteBack = (1u << 17) | (1u << 16);  // C, B
constexpr uint32_t kRasrApNoAccess = 0u << 24;
constexpr uint32_t kRasrApReadWrite = 3u << 24;
constexpr uint32_t kRasrApReadOnly = 6u << 24;
constexpr uint32_t kRasrExecuteNever = 1u << 28;

constexpr uint32_t kSysTickCsr = 0xE000E010u;
constexpr uint32_t kSysTickRvr = 0xE000E014u;
constexpr uint32_t kSysTickCvr = 0xE000E018u;
constexpr uint32_t kSysTickCalib = 0xE000E01Cu;
constexpr uint32_t kSysTickEnable = 1u << 0;
constexpr uint32_t kSysTickInterrupt = 1u << 1;
constexpr uint32_t kSysTickCoreClock = 1u << 2;
// TENMS holds the reference-clock count for 10 ms; zero means the machine gives no calibration.
constexpr uint32_t kCalibTenMsMask = 0x00FFFFFFu;
constexpr uint32_t kCoreClockHz = 25000000u;  // the machine's system clock
constexpr uint32_t kTickMs = 10u;
// Exception number of SysTick, compared against VECTACTIVE in kit_m4_exception.
constexpr uint32_t kSysTickException = 15u;

// Words still equal to this value count as never used; a stack word that happens to hold it counts
// as unused too.
constexpr uint32_t kStackFill = 0x5AC3A5C3u;  // as startup.S fills the test stack

uint32_t addressOf(const void *symbol) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(symbol)); }

// MPU region size field for a power-of-two size of at least 32 bytes.
uint32_t sizeField(uint32_t bytes)
{
    // Rounds up to the next power of two. For example 0x40000 bytes gives log2 18, field 17, and a
    // region of 2^18 bytes; 0x30000 bytes also ends at log2 18.
    uint32_t log2 = 0;
    while ((1ull << log2) < bytes) {
        ++log2;
    }
    return (log2 - 1u) << kRasrSizeShift;
}

void setRegion(uint32_t number, uint32_t base, uint32_t rasr)
{
    // RNR selects the region first, so that RBAR and RASR are written for that region.
    HW_WR_REG32_RAW(kMpuRnr, number);
    HW_WR_REG32_RAW(kMpuRbar, base);
    HW_WR_REG32_RAW(kMpuRasr, rasr | kRasrEnable);
}

// No access anywhere but CODE (read-only, executable) and RAM (read-write,
// never executed). Higher region numbers win where regions overlap; the
// system control space is outside the MPU's reach.
void configureMpu()
{
    // SIZE 31 makes region 0 cover all 4 GiB, so any address outside regions 1 and 2 faults.
    setRegion(0u, 0u, kRasrApNoAccess | kRasrExecuteNever | (31u << kRasrSizeShift));
    setRegion(1u, addressOf(__kit_code_origin),
              kRasrApReadOnly | kRasrNormalWriteBack | sizeField(addressOf(__kit_code_length)));
    setRegion(2u, addressOf(__kit_ram_origin),
              kRasrApReadWrite | kRasrNormalWriteBack | kRasrExecuteNever | sizeField(addressOf(__kit_ram_length)));
    // The MPU is enabled only after all three regions are set, so no access runs under a
    // half-built map.
    HW_WR_REG32_RAW(kMpuCtrl, kMpuCtrlEnable);
    // The barriers make the new map apply to the instructions that follow.
    __asm volatile("dsb\n isb" ::: "memory");
}

void disableMpu()
{
    HW_WR_REG32_RAW(kMpuCtrl, 0u);
    __asm volatile("dsb\n isb" ::: "memory");
}

// The time-limit tick: every 10 ms from the 1 MHz reference clock when the
// machine reports its calibration, else from the core clock.
void startTicker()
{
    // Reading calibration first decides which clock source and reload the tick uses.
    const uint32_t tenMs = HW_RD_REG32_RAW(kSysTickCalib) & kCalibTenMsMask;
    uint32_t control = kSysTickEnable | kSysTickInterrupt;
    // Ten milliseconds divided by ten is one, so the reload is the calibrated count itself.
    uint32_t reload = tenMs * (kTickMs / 10u);
    if (tenMs == 0u) {
        control |= kSysTickCoreClock;
        // The fallback is 25,000,000 / 1000 * 10 = 250,000 core cycles per tick.
        reload = kCoreClockHz / 1000u * kTickMs;
    }
    // The top byte of SHPR3 is the SysTick priority; clearing it sets priority 0.
    HW_WR_REG32_RAW(kScbShpr3, HW_RD_REG32_RAW(kScbShpr3) & 0x00FFFFFFu);  // SysTick at the highest priority
    // The counter counts down from RVR to zero, giving RVR + 1 cycles per tick, so the reload is
    // one less than the period.
    HW_WR_REG32_RAW(kSysTickRvr, reload - 1u);
    // A write to the current value clears it, so the first tick gets a full period.
    HW_WR_REG32_RAW(kSysTickCvr, 0u);
    // Enable is written last, after reload and priority are in place.
    HW_WR_REG32_RAW(kSysTickCsr, control);
}

// --- semihosting ----------------------------------------------------------

constexpr uint32_t kSysOpen = 0x01u;
constexpr uint32_t kSysWrite = 0x05u;
constexpr uint32_t kSysWrite0 = 0x04u;
// Semihosting open mode 4 is the "w" mode.
constexpr uint32_t kOpenWrite = 4u;  // "w"
constexpr uint32_t kSysGetCmdline = 0x15u;
constexpr uint32_t kSysExit = 0x18u;
constexpr uint32_t kSysExitExtended = 0x20u;
constexpr uint32_t kAdpApplicationExit = 0x20026u;
constexpr uint32_t kAdpRunTimeError = 0x20023u;

uint32_t semihost(uint32_t operation, const void *argument)
{
    // The semihosting call takes its operation in r0 and its argument in r1, and returns its
    // result in r0.
    register uint32_t r0 __asm__("r0") = operation;
    register const void *r1 __asm__("r1") = argument;
    // The memory clobber is needed because the emulator reads and writes memory through the block
    // that r1 points to.
    __asm__ volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

// The emulator's standard output (":tt" opened for writing), where the C
// library's stdout goes too; -1 until opened: the debugger console then.
int32_t gStdout = -1;

void openStdout()
{
    static const char kConsole[] = ":tt";
    // The block is {name address, mode, name length}; the length excludes the terminating NUL, so
    // ":tt" gives 3.
    const uint32_t block[3] = {addressOf(kConsole), kOpenWrite, sizeof kConsole - 1u};
    // A failed open returns -1, so gStdout stays negative and consoleWrite keeps using SYS_WRITE0.
    gStdout = static_cast<int32_t>(semihost(kSysOpen, block));
}

// --- the test in progress ---------------------------------------------------

struct Running {
    // These pointers are only borrowed, so the strings must outlive the test between testStarting
    // and testFinished.
    const char *suite = nullptr;
    const char *name = nullptr;
    // These fields are volatile because the SysTick handler reads and updates them between the
    // runner's writes.
    volatile uint32_t elapsedMs = 0;
    volatile bool timed = false;
};
Running gRunning;

// This is the current program break, which _sbrk moves within __kit_heap_start to __kit_heap_end.
uint8_t *gBreak = __kit_heap_start;

// --- reports written from exception context (no C library) ---------------------

class Report {
public:
    Report &text(const char *s)
    {
        // Input beyond 199 characters is dropped, which keeps one byte free for the NUL that write
        // adds.
        while (*s != '\0' && length_ < sizeof buffer_ - 1u) {
            buffer_[length_++] = *s++;
        }
        return *this;
    }
    Report &hex(uint32_t value)
    {
        static const char kHex[] = "0123456789ABCDEF";
        text("0x");
        // Always prints eight digits, so 0x2A comes out as 0x0000002A.
        for (int shift = 28; shift >= 0; shift -= 4) {
            const char digit[2] = {kHex[(value >> shift) & 0xFu], '\0'};
            text(digit);
        }
        return *this;
    }
    Report &decimal(uint32_t value)
    {
        // Ten digits plus the NUL fit the largest value, 4294967295; the digits are filled from
        // the end backward.
        char digits[11];
        size_t n = sizeof digits - 1u;
        digits[n] = '\0';
        do {
            digits[--n] = static_cast<char>('0' + value % 10u);
            value /= 10u;
        } while (value != 0u);
        return text(&digits[n]);
    }
    Report &test()
    {
        // A fault or tick outside testStarting and testFinished has no names to print.
        if (gRunning.suite == nullptr) {
            return text("outside the tests");
        }
        return text("in ").text(gRunning.suite).text(".").text(gRunning.name);
    }
    void write()
    {
        // Writing the NUL and resetting the length let one Report be written several times.
        buffer_[length_] = '\0';
        kit_m4::consoleWrite(buffer_);
        length_ = 0;
    }

private:
    char buffer_[200];
    size_t length_ = 0;
};

bool inRam(uint32_t address, uint32_t bytes)
{
    const uint32_t origin = addressOf(__kit_ram_origin);
    // The subtraction form avoids computing address + bytes. With a RAM of 0x1000 bytes and bytes
    // 32, an offset of 0xFE0 passes and 0xFE4 fails.
    return address >= origin && address - origin <= addressOf(__kit_ram_length) - bytes;
}

const char *exceptionName(uint32_t number)
{
    switch (number) {
    case 2: return "non-maskable interrupt";
    case 3: return "hard fault";
    case 4: return "memory management fault";
    case 5: return "bus fault";
    case 6: return "usage fault";
    case 11: return "service call";
    case 12: return "debug monitor exception";
    case 14: return "pend switch exception";
    // Numbers 0, 1, 7-10 and 13 land here as reserved; SysTick (15) never reaches this function.
    default: return number >= 16u ? "unexpected interrupt" : "reserved exception";
    }
}

// What the fault status registers say, most telling first.
const char *faultCause(uint32_t cfsr, uint32_t hfsr)
{
    // The first matching bit wins. A stacking error comes first because it also means the frame
    // holds nothing to trust.
    if ((cfsr & (kCfsrMStkErr | kCfsrStkErr)) != 0u) {
        return "the exception entry could not stack the registers";
    }
    if ((cfsr & kCfsrDivByZero) != 0u) {
        return "integer division by zero (the device would return 0 here)";
    }
    if ((cfsr & kCfsrUnaligned) != 0u) {
        return "unaligned access by an instruction that needs alignment (LDRD, STRD, LDM, STM, VLDR...)";
    }
    if ((cfsr & kCfsrNoCp) != 0u) {
        return "coprocessor instruction with the FPU off";
    }
    if ((cfsr & kCfsrUndefInstr) != 0u) {
        return "undefined instruction";
    }
    if ((cfsr & kCfsrInvState) != 0u) {
        return "invalid state (a call through a bad function pointer?)";
    }
    if ((cfsr & kCfsrInvPc) != 0u) {
        return "invalid exception return";
    }
    if ((cfsr & kCfsrIaccViol) != 0u) {
        return "instruction fetch from an address that is not code";
    }
    if ((cfsr & kCfsrDaccViol) != 0u) {
        return "data access outside the program's memory (null or wild pointer, or a write to constants)";
    }
    if ((cfsr & (kCfsrMUnstkErr | kCfsrUnstkErr)) != 0u) {
        return "the exception return could not unstack the registers";
    }
    if ((cfsr & (kCfsrMLspErr | kCfsrLspErr)) != 0u) {
        return "lazy floating-point state preservation failed";
    }
    if ((cfsr & kCfsrPreciseErr) != 0u) {
        return "bus error on a data access";
    }
    if ((cfsr & kCfsrImpreciseErr) != 0u) {
        return "imprecise bus error on a data write";
    }
    if ((cfsr & kCfsrIBusErr) != 0u) {
        return "bus error on an instruction fetch";
    }
    if ((hfsr & kHfsrVectTbl) != 0u) {
        return "bus error on a vector table read";
    }
    // Returns null when no known bit is set, for example a forced hard fault with no sub-status;
    // no cause line is printed then.
    return nullptr;
}

[[noreturn]] void faultReport(uint32_t number, const uint32_t *frame)
{
    disableMpu();  // the report may read what the MPU forbids (the frame, for one)
    // Flushing first puts the runner's buffered output ahead of the report.
    kit_m4::flushOutput();

    const uint32_t cfsr = HW_RD_REG32_RAW(kScbCfsr);
    const uint32_t hfsr = HW_RD_REG32_RAW(kScbHfsr);
    const uint32_t stackBottom = addressOf(__kit_stack_bottom);
    const bool stackingFailed = (cfsr & (kCfsrMStkErr | kCfsrStkErr)) != 0u;
    const uint32_t mmfar = HW_RD_REG32_RAW(kScbMmfar);
    // This counts an access up to 64 KiB below the stack bottom as an overflow; for example, an
    // access 8 bytes below the bottom qualifies.
    const bool belowStack = (cfsr & kCfsrMmarValid) != 0u && mmfar < stackBottom && stackBottom - mmfar <= 0x10000u;

    Report report;
    report.text("\n*** ").text(exceptionName(number)).text(" ").test().text("\n");
    if (stackingFailed || belowStack) {
        report.text("    stack overflow: the test stack of ")
            .decimal(addressOf(__kit_stack_top) - stackBottom)
            .text(" bytes ran out (kit_pure_test STACK_SIZE sets it)\n");
    }
    const char *cause = faultCause(cfsr, hfsr);
    if (cause != nullptr) {
        report.text("    ").text(cause).text("\n");
    }
    // Writing here empties the 200-character buffer before the address and register lines.
    report.write();
    if ((cfsr & kCfsrMmarValid) != 0u) {
        report.text("    at data address ").hex(mmfar).text("\n");
    } else if ((cfsr & kCfsrBfarValid) != 0u) {
        report.text("    at data address ").hex(HW_RD_REG32_RAW(kScbBfar)).text("\n");
    }
    // The pc and lr are read only when stacking succeeded and all 32 bytes of the frame lie in
    // RAM.
    if (!stackingFailed && inRam(addressOf(frame), 32u)) {
        report.text("    pc ").hex(frame[6]).text(", lr ").hex(frame[5]).text(" (arm-none-eabi-addr2line -e <image>)\n");
    }
    report.text("    CFSR ").hex(cfsr).text(", HFSR ").hex(hfsr).text("\n");
    report.write();
    kit_m4::exitProgram(kit_m4::kExitFault);
}

}  // namespace

// --- services of machine.h ---------------------------------------------------

void kit_m4::consoleWrite(const char *text)
{
    // Without the ":tt" handle, SYS_WRITE0 sends the NUL-terminated text to the debugger console.
    if (gStdout < 0) {
        (void)semihost(kSysWrite0, text);
        return;
    }
    size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    // SYS_WRITE takes {handle, address, length} and returns the count of bytes not written, which
    // is ignored here.
    const uint32_t block[3] = {static_cast<uint32_t>(gStdout), addressOf(text), static_cast<uint32_t>(length)};
    (void)semihost(kSysWrite, block);
}

bool kit_m4::commandLine(char *buffer, size_t size)
{
    uint32_t block[2] = {addressOf(buffer), static_cast<uint32_t>(size)};
    // Short-circuiting means a zero size makes no call and writes nothing to the buffer.
    if (size == 0u || semihost(kSysGetCmdline, block) != 0u) {
        return false;
    }
    // On success block[1] holds the length. When it fills the buffer, the last byte gives way to
    // the NUL: size 8 and length 8 put the NUL at index 7.
    buffer[block[1] < size ? block[1] : size - 1u] = '\0';
    return true;
}

void kit_m4::exitProgram(int status)
{
    flushOutput();
    // SYS_EXIT_EXTENDED takes a block of {reason, status}.
    const uint32_t block[2] = {kAdpApplicationExit, static_cast<uint32_t>(status)};
    (void)semihost(kSysExitExtended, block);
    // An emulator without the extended exit reports failure as a run-time error.
    (void)semihost(kSysExit, reinterpret_cast<const void *>(status == 0 ? kAdpApplicationExit : kAdpRunTimeError));
    // This loop keeps the function noreturn if neither exit call ends the emulation.
    for (;;) {
    }
}

kit_m4::Usage kit_m4::stackUsage()
{
    const uint32_t *word = __kit_stack_bottom;
    // The loop stops at the first overwritten word, or at the top if the stack was never touched,
    // which gives 0 bytes used.
    while (word < __kit_stack_top && *word == kStackFill) {
        ++word;
    }
    // used is measured from the top down to the deepest changed word; size is the whole stack.
    return Usage{addressOf(__kit_stack_top) - addressOf(word), addressOf(__kit_stack_top) - addressOf(__kit_stack_bottom)};
}

kit_m4::Usage kit_m4::heapUsage()
{
    // Heap released through a negative _sbrk lowers the reported use again.
    return Usage{static_cast<uint32_t>(gBreak - __kit_heap_start), static_cast<uint32_t>(__kit_heap_end - __kit_heap_start)};
}

void kit_m4::testStarting(const char *suite, const char *name)
{
    gRunning.suite = suite;
    gRunning.name = name;
    // elapsedMs is cleared before timed is set, so the tick never adds to the previous test's
    // count.
    gRunning.elapsedMs = 0u;
    gRunning.timed = true;
}

void kit_m4::testFinished()
{
    // Timing stops before the names are cleared, so a tick never reports a half-cleared test.
    gRunning.timed = false;
    gRunning.suite = nullptr;
    gRunning.name = nullptr;
}

// --- start-up and exceptions -------------------------------------------------

extern "C" void kit_m4_start(void)
{
    // Integer division by zero traps (the core would return 0); faults reach
    // their own handlers instead of all becoming hard faults.
    HW_WR_REG32_RAW(kScbCcr, HW_RD_REG32_RAW(kScbCcr) | kCcrDivByZeroTrap);
    // With these handlers enabled, MPU violations, bus faults and usage faults reach their own
    // exceptions, and CFSR then tells them apart in the report.
    HW_WR_REG32_RAW(kScbShcsr,
                    HW_RD_REG32_RAW(kScbShcsr) | kShcsrMemFaultEnable | kShcsrBusFaultEnable | kShcsrUsageFaultEnable);
    // The MPU is set up before any C++ constructor runs, so constructors already run under the
    // memory map.
    configureMpu();
    startTicker();

    // The runner's output and the C runtime's standard handles go to the
    // emulator's standard output (stdout unbuffered, so that output is out
    // before a fault); then the static constructors, which register the tests.
    openStdout();
    // The stdout handle gets no buffering before the constructors run, so constructor output is
    // not held either.
    initialise_monitor_handles();
    (void)std::setvbuf(stdout, nullptr, _IONBF, 0);
    // The static constructors register the tests, so this call must come before runAllTests.
    __libc_init_array();

    const int status = kit_m4::runAllTests();
    (void)std::fflush(stdout);
    // The exit status is passed on as runAllTests returns it.
    kit_m4::exitProgram(status);
}

extern "C" void kit_m4_exception(const uint32_t *frame)
{
    // Every exception shares this handler, so the active exception number tells a tick from a
    // fault.
    const uint32_t number = HW_RD_REG32_RAW(kScbIcsr) & kIcsrVectActiveMask;
    if (number != kSysTickException) {
        faultReport(number, frame);
    }
    // A tick between tests only returns.
    if (!gRunning.timed) {
        return;
    }
    gRunning.elapsedMs = gRunning.elapsedMs + kTickMs;
    const uint32_t limit = addressOf(__kit_time_limit_ms);
    // With a 1000 ms limit, the 100th tick brings the count to 1000 and ends the run.
    if (gRunning.elapsedMs < limit) {
        return;
    }
    kit_m4::flushOutput();
    Report report;
    report.text("\n*** time limit: still running ").test().text(" after ").decimal(limit).text(" ms\n");
    // The frame is read only when all 32 bytes lie in RAM, as in faultReport.
    if (inRam(addressOf(frame), 32u)) {
        report.text("    interrupted at pc ").hex(frame[6]).text(", lr ").hex(frame[5]).text("\n");
    }
    report.write();
    kit_m4::exitProgram(kit_m4::kExitTimeLimit);
}

// --- C runtime hooks ------------------------------------------------------------

// The heap: bounded by the linker script, never beyond (the machine would
// silently accept writes far past RAM's end).
extern "C" void *_sbrk(ptrdiff_t increment)
{
    // The increment is compared with the distance left on each side, so no pointer is computed out
    // of range. With the break 100 bytes below the end, an increment of 101 fails and the break
    // stays put.
    if ((increment >= 0 && increment > __kit_heap_end - gBreak) ||
        (increment < 0 && -increment > gBreak - __kit_heap_start)) {
        errno = ENOMEM;
        // malloc takes (void *)-1 with errno ENOMEM as the out-of-memory result of sbrk.
        return reinterpret_cast<void *>(-1);
    }
    uint8_t *previous = gBreak;
    gBreak += increment;
    return previous;
}

// No start files are linked: the constructor tables alone drive initialisation,
// and this program is the only module that registers destructors.
extern "C" __attribute__((weak)) void _init(void) {}
// __libc_init_array calls _init and the exit path calls _fini, so empty bodies satisfy the link.
extern "C" __attribute__((weak)) void _fini(void) {}
extern "C" {
// Static objects pass this handle when they register their destructors.
__attribute__((weak)) void *__dso_handle = nullptr;
}

// The formatted-output sink of the kit's log and assertion code.
extern "C" __attribute__((weak)) void putchar_(char c) { testing::internal::outChar(c); }

// The C++ runtime calls this when a pure virtual function runs, for example through a call during
// construction or destruction.
extern "C" void __cxa_pure_virtual(void)
{
    // The runner's pending output goes out before the message, as in faultReport.
    kit_m4::flushOutput();
    kit_m4::consoleWrite("\n*** pure virtual function called\n");
    kit_m4::exitProgram(kit_m4::kExitFault);
}
