// Interrupt module: registration, single-interrupt control, priorities,
// the critical section, the dispatcher and the handlers.
#include <cstring>

#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"
#include "hw_access.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kIser0 = 0xE000E100u;
constexpr uint32_t kIspr0 = 0xE000E200u;
constexpr uint32_t kIpr = 0xE000E400u;
constexpr uint32_t kShpr3 = 0xE000ED20u;
constexpr uint32_t kVtor = 0xE000ED08u;
constexpr uint32_t kIcsr = 0xE000ED04u;
constexpr uint32_t kSysTickCsr = 0xE000E010u;

// Filled by record each time a registered routine runs, so a test can see how often it ran, with
// which argument and in which context.
struct Record {
    int runs;
    void *arg;
    uint32_t inIsr;
    uint32_t active;
};
Record gRecord;

void record(void *arg)
{
    gRecord.runs++;
    gRecord.arg = arg;
    gRecord.inIsr = HwiP_inISR();
    // The low nine bits of ICSR hold the number of the exception being handled, which the tests
    // compare with the number they posted.
    gRecord.active = HW_RD_REG32_RAW(kIcsr) & 0x1FFu;
}

// Registers record as the routine for intNum; a failed ASSERT_EQ here returns only from this
// helper, so the calling test carries on.
void construct(HwiP_Object *obj, uint32_t intNum, uint32_t priority, void *arg)
{
    HwiP_Params params;
    HwiP_Params_init(&params);
    params.intNum = intNum;
    params.callback = record;
    params.args = arg;
    params.priority = static_cast<uint8_t>(priority);
    ASSERT_EQ(HwiP_construct(obj, &params), SystemP_SUCCESS);
}

// Clears the record, then initialises the module and lowers the mask so that posted lines can run.
void start()
{
    gRecord = Record{};
    HwiP_init();
    HwiP_enable();
}

}  // namespace

SIM_TEST(HwiP, ParamsDefaults)
{
    HwiP_Params p;
    HwiP_Params_init(&p);
    EXPECT_EQ(p.intNum, 0u);
    EXPECT_EQ(p.callback, nullptr);
    EXPECT_EQ(p.args, nullptr);
    // 7 is the priority that init gives every line and the one the critical section masks.
    EXPECT_EQ(p.priority, 7u);
    EXPECT_EQ(p.eventId, 0u);
    EXPECT_EQ(p.isFIQ, 0u);
    EXPECT_EQ(p.isPulse, 0u);
}

SIM_TEST(HwiP, InitRoutesEveryLineToTheDispatcherDisabledAtLowestPriority)
{
    // Lines left enabled and pending from before must not fire after init.
    Cpu_disableIrq();
    HW_WR_REG32_RAW(kIser0, 0xFFFFFFFFu);
    HW_WR_REG32_RAW(kIspr0, 0x00000010u);
    HwiP_init();
    Cpu_enableIrq();
    EXPECT_EQ(HW_RD_REG32_RAW(kVtor), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gHwiP_vectorTable)));
    EXPECT_EQ(Cpu_getBasepri(), 0xE0u);  // the mask stays raised until HwiP_enable
    const uint32_t dispatcher = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&HwiP_interrupt_handler));
    // Entries 15 to 79 cover SysTick and the 64 device lines, and each must hold the dispatcher's
    // address.
    for (uint32_t i = 15; i < 80; i++) {
        EXPECT_EQ(gHwiP_vectorTable[i], dispatcher) << "word " << i;
    }
    EXPECT_EQ(HW_RD_REG32_RAW(kIser0), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kIspr0), 0u);
    for (uint32_t w = 0; w < 16; w++) {
        // Priority 7 appears as 0xE0 in all four byte lanes of each of the 16 words, one byte per
        // line.
        EXPECT_EQ(HW_RD_REG32_RAW(kIpr + 4u * w), 0xE0E0E0E0u) << "priority word " << w;
    }
    EXPECT_EQ(HW_RD_REG32_RAW(0xE000ED18u), 0x00E0E0E0u);  // faults 4-6 (7 is reserved)
    EXPECT_EQ(HW_RD_REG32_RAW(0xE000ED1Cu), 0xE0000000u);  // service call
    EXPECT_EQ(HW_RD_REG32_RAW(kShpr3), 0xE0E000E0u);       // SysTick, PendSV, debug monitor
}

SIM_TEST(HwiP, SetPriWritesOnlyItsByteLane)
{
    HwiP_init();
    struct Case {
        uint32_t intNum;
        uint32_t priority;
        uint32_t addr;
        uint32_t before;
        uint32_t after;
    };
    const Case cases[] = {
        {21, 2, 0xE000E404u, 0xE0E0E0E0u, 0xE0E040E0u},  // line 5: lane 1 of the second word
        {21, 8, 0xE000E404u, 0xE0E0E0E0u, 0xE0E0E0E0u},  // priority 8: nothing
        {79, 0, 0xE000E43Cu, 0xE0E0E0E0u, 0x00E0E0E0u},  // last line: lane 3 of the last word
        {15, 7, 0xE000ED20u, 0x00000000u, 0xE0000000u},  // SysTick: top byte of SHPR3
        {14, 1, 0xE000ED20u, 0x00000000u, 0x00200000u},  // PendSV
        {4, 3, 0xE000ED18u, 0x00000000u, 0x00000060u},   // memory management fault
    };
    for (const Case &c : cases) {
        HW_WR_REG32_RAW(c.addr, c.before);
        HwiP_setPri(c.intNum, c.priority);
        EXPECT_EQ(HW_RD_REG32_RAW(c.addr), c.after) << "number " << c.intNum << " priority " << c.priority;
    }
    // Numbers below 4 have no priority byte: nothing is written anywhere.
    std::vector<sim::Access> log;
    // The bus records every access made while the log is set, so an empty log shows that
    // HwiP_setPri neither read nor wrote.
    sim::Machine::instance().bus().set_access_log(&log);
    HwiP_setPri(3, 0);
    sim::Machine::instance().bus().set_access_log(nullptr);
    EXPECT_TRUE(log.empty());
}

SIM_TEST(HwiP, PostedLineRunsItsRoutineWithItsArgumentInInterruptContext)
{
    start();
    HwiP_Object obj;
    int cookie = 0;
    construct(&obj, 36, 7, &cookie);
    EXPECT_EQ(HwiP_inISR(), 0u);
    // With the line enabled and the mask at zero, the routine runs before HwiP_post returns.
    HwiP_post(36);
    EXPECT_EQ(gRecord.runs, 1);
    EXPECT_EQ(gRecord.arg, &cookie);
    EXPECT_NE(gRecord.inIsr, 0u);
    EXPECT_EQ(gRecord.active, 36u);
    EXPECT_EQ(HwiP_inISR(), 0u);

    int other = 0;
    EXPECT_EQ(HwiP_setArgs(&obj, &other), SystemP_SUCCESS);
    HwiP_post(36);
    EXPECT_EQ(gRecord.runs, 2);
    EXPECT_EQ(gRecord.arg, &other);

    HwiP_destruct(&obj);
    HwiP_post(36);  // pending but disabled and unregistered
    EXPECT_EQ(gRecord.runs, 2);
    EXPECT_EQ(HW_RD_REG32_RAW(kIpr + 20u) & 0xFFu, 0xE0u);
}

SIM_TEST(HwiP, CriticalSectionHoldsLowestPriorityOnlyAndNests)
{
    start();
    HwiP_Object low;
    HwiP_Object high;
    construct(&low, 40, 7, nullptr);
    construct(&high, 41, 6, nullptr);
    // Each call returns the mask it found: zero after start for the outer call, 0xE0 for the
    // inner.
    uintptr_t outer = HwiP_disable();
    uintptr_t inner = HwiP_disable();
    EXPECT_EQ(outer, 0u);
    EXPECT_EQ(inner, 0xE0u);
    HwiP_post(40);
    HwiP_post(41);
    EXPECT_EQ(gRecord.runs, 1);  // only priority 6 ran
    EXPECT_EQ(gRecord.active, 41u);
    HwiP_restore(inner);
    EXPECT_EQ(gRecord.runs, 1);  // the inner restore leaves the mask raised
    HwiP_restore(outer);
    EXPECT_EQ(gRecord.runs, 2);
    EXPECT_EQ(gRecord.active, 40u);
}

SIM_TEST(HwiP, SingleInterruptControl)
{
    start();
    // A disabled line reports 0 and stays disabled when restored with it.
    EXPECT_EQ(HwiP_disableInt(50), 0u);
    HwiP_restoreInt(50, 0);
    EXPECT_EQ(HW_RD_REG32_RAW(kIser0 + 4u) & (1u << 2), 0u);
    // An enabled line reports its bit as read (masked, not shifted).
    HwiP_enableInt(50);
    EXPECT_EQ(HwiP_disableInt(50), 1u << 2);
    HwiP_restoreInt(50, 1u << 2);
    EXPECT_NE(HW_RD_REG32_RAW(kIser0 + 4u) & (1u << 2), 0u);
    // Clearing takes the exception number.
    HW_WR_REG32_RAW(kIspr0 + 4u, 1u << 2);
    HwiP_disableInt(50);
    HwiP_clearInt(50);
    EXPECT_EQ(HW_RD_REG32_RAW(kIspr0 + 4u), 0u);
    // Numbers of the core's own exceptions other than SysTick change nothing.
    EXPECT_EQ(HwiP_disableInt(11), 0u);
}

SIM_TEST(HwiP, SysTickNumberControlsTheTimersInterruptEnable)
{
    start();
    HwiP_Object obj;
    construct(&obj, 15, 7, nullptr);
    // Constructing number 15 sets bit 1 of the SysTick control register, the timer's interrupt
    // enable, and disabling returns that bit as read.
    EXPECT_EQ(HW_RD_REG32_RAW(kSysTickCsr) & 2u, 2u);
    EXPECT_EQ(HwiP_disableInt(15), 2u);
    EXPECT_EQ(HW_RD_REG32_RAW(kSysTickCsr) & 2u, 0u);
    HwiP_restoreInt(15, 2u);
    EXPECT_EQ(HW_RD_REG32_RAW(kSysTickCsr) & 2u, 2u);
    HwiP_post(15);  // not a device line: nothing happens
    EXPECT_EQ(gRecord.runs, 0);
}

SIM_TEST(HwiP, EnabledLineWithoutRoutineReturnsAtOnce)
{
    start();
    // The line is enabled without any routine registered for it.
    HwiP_enableInt(30);
    HwiP_post(30);
    // The dispatcher has returned, leaving interrupt context, and recorded nothing.
    EXPECT_EQ(HwiP_inISR(), 0u);
    EXPECT_EQ(gRecord.runs, 0);
}

SIM_TEST(HwiP, NmiRoutineRunsThroughTheNmiHandler)
{
    start();
    HwiP_Object obj;
    int cookie = 0;
    // Number 2 registers the routine for the non-maskable interrupt.
    construct(&obj, 2, 0, &cookie);
    // Both the priority mask and the global mask are raised before the NMI is pended, to show that
    // neither holds it back.
    uintptr_t key = HwiP_disable();
    Cpu_disableIrq();
    HW_WR_REG32_RAW(kIcsr, 1u << 31);  // NMIPENDSET: taken whatever the masks
    EXPECT_EQ(gRecord.runs, 1);
    EXPECT_EQ(gRecord.arg, &cookie);
    EXPECT_EQ(gRecord.active, 2u);
    Cpu_enableIrq();
    HwiP_restore(key);
}

TEST(HwiPDeathTest, ConstructChecksItsArgumentsSilently)
{
    // 3 lies below the numbers that have a priority byte and 80 past the last line; 14 is refused
    // as well.
    const uint32_t bad[] = {3, 14, 80};
    for (uint32_t n : bad) {
        static uint32_t number;
        number = n;
        EXPECT_EXIT(sim::testing::run_on_core([] {
                        HwiP_init();
                        HwiP_Object obj;
                        HwiP_Params params;
                        HwiP_Params_init(&params);
                        params.intNum = number;
                        params.callback = record;
                        (void)HwiP_construct(&obj, &params);
                        // Reaching exit(0) would end the child with code 0 and fail the
                        // expectation, so the case passes only if construct stops.
                        std::exit(0);
                    }),
                    ::testing::ExitedWithCode(65), "assertion stop")
            << "number " << n;
    }
}

TEST(HwiPDeathTest, DestructOfACorruptObjectStopsInsteadOfWritingPastTheTable)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    HwiP_init();
                    HwiP_Object obj;
                    const uint32_t corrupt = 0xDEADu;
                    // Overwrites the object's first bytes with a value far outside the table
                    // before destructing it.
                    std::memcpy(&obj, &corrupt, sizeof corrupt);
                    HwiP_destruct(&obj);
                    std::exit(0);
                }),
                ::testing::ExitedWithCode(65), "assertion stop");
}

TEST(HwiPDeathTest, FaultHandlersSpinUntilADebuggerEndsThem)
{
    // The hard fault handler does not return on its own; the simulated core ends the run with code
    // 66 and the fault message.
    EXPECT_EXIT(sim::testing::run_on_core([] { HwiP_hardFault_handler(); }), ::testing::ExitedWithCode(66),
                "fault: hard fault");
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    HwiP_init();
                    HwiP_enable();
                    // Pending an NMI with no routine registered ends the same way, with its own
                    // message.
                    HW_WR_REG32_RAW(kIcsr, 1u << 31);  // NMI with no routine registered
                }),
                ::testing::ExitedWithCode(66), "non-maskable interrupt with no routine");
}
