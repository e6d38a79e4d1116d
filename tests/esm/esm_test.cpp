// Error-signalling driver on the simulated error-signalling module.
#include <drivers/esm/esm.h>
#include <kernel/dpl/HwiP.h>

#include "esm_test_config.h"
#include "hw_access.h"
#include "sim/testing.h"

namespace {

// Each error block spans 0x40 bytes from kEsm, and these helpers add a register's offset within
// its block. A group-1 error e sits at bit e % 32 of block e / 32, so error 40 is bit 8 of block
// 1, whose enable register is at kEsm + 0x48.
constexpr uint32_t kEsm = 0x56F7FC00u;
constexpr uint32_t kIesr(uint32_t block) { return kEsm + 0x40u * block + 0x08u; }
constexpr uint32_t kIlsr(uint32_t block) { return kEsm + 0x40u * block + 0x10u; }
constexpr uint32_t kIepsr(uint32_t block) { return kEsm + 0x40u * block + 0x00u; }
constexpr uint32_t kSr(uint32_t block) { return kEsm + 0x40u * block + 0x18u; }
// Group-2 gating is read as 4-bit fields from the word 4 bytes past this address. With eight
// fields per word, error 9 is word 1, field 1 (bits 4 to 7); 0xF there means gated and 0 ungated.
constexpr uint32_t kGating0 = 0x560600BCu;

inline uint32_t rd(uint32_t addr) { return HW_RD_REG32_RAW(addr); }

// Counts each notifier's runs and keeps the argument of its latest run; open_esm zeroes both
// entries.
struct Calls {
    uint32_t count;
    void *arg;
};
Calls gCalls[2];
void notify0(void *arg) { gCalls[0].count++, gCalls[0].arg = arg; }
void notify1(void *arg) { gCalls[1].count++, gCalls[1].arg = arg; }

// Starts from a zeroed record, so any field not set here is 0; high selects the priority level and
// pin the influence on the error pin.
ESM_NotifyParams notifier(uint32_t group, uint32_t error, uint32_t high, Bool pin, ESM_CallBack fn, void *arg)
{
    ESM_NotifyParams p = {};
    p.groupNumber = group;
    p.errorNumber = error;
    p.setIntrPriorityLvl = high;
    p.enableInfluenceOnErrPin = pin;
    p.arg = arg;
    p.notify = fn;
    return p;
}

// Pulses the simulated group-1 line high then low; the status stays latched after the line falls,
// as the status checks after each call show.
void raise_error(uint32_t error)
{
    sim::Signal &s = sim::Machine::instance().bus().signal("esm.group1." + std::to_string(error));
    s.set(1);
    s.set(0);
}

ESM_Handle open_esm()
{
    HwiP_init();
    HwiP_enable();
    gCalls[0] = {};
    gCalls[1] = {};
    return ESM_open(0, nullptr);
}

}  // namespace


SIM_TEST(Esm, OpenRegistersBothRoutinesAndCloseRemovesThem)
{
    HwiP_init();
    EXPECT_EQ(ESM_open(1, nullptr), nullptr) << "one instance";
    ESM_Handle h = ESM_open(0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(gHwiCtrl.isr[2], &ESM_highpriority_interrupt);
    EXPECT_EQ(gHwiCtrl.isrArgs[2], h);
    EXPECT_EQ(gHwiCtrl.isr[17], &ESM_lowpriority_interrupt);
    EXPECT_EQ(gEsmObjects[0].numGroup1Err, 128u);
    ESM_close(h);
    EXPECT_EQ(gHwiCtrl.isr[2], nullptr);
    EXPECT_EQ(gHwiCtrl.isr[17], nullptr);
}

SIM_TEST(Esm, OpenWithClearErrorsClearsPendingStatus)
{
    HwiP_init();
    // Error 5 is bit 5 of block 0 and error 100 is bit 4 of block 3 (100 = 3 × 32 + 4); opening
    // with the first parameter set to 1 must clear both blocks.
    raise_error(5);
    raise_error(100);
    ASSERT_EQ(rd(kSr(0)), 1u << 5);
    ESM_OpenParams params = {1};
    ASSERT_NE(ESM_open(0, &params), nullptr);
    EXPECT_EQ(rd(kSr(0)), 0u);
    EXPECT_EQ(rd(kSr(3)), 0u);
}

SIM_TEST(Esm, RegistrationSetsTheErrorsBitsOnly)
{
    ESM_Handle h = open_esm();
    ASSERT_NE(h, nullptr);
    int32_t err = 0;
    ESM_NotifyParams hi = notifier(1, 40, 1, 1, notify0, nullptr);
    ASSERT_EQ(ESM_registerNotifier(h, &hi, &err), 0);
    EXPECT_EQ(rd(kIesr(1)), 1u << 8) << "error 40: bit 8 of the block at 0x40";
    EXPECT_EQ(rd(kIlsr(1)), 1u << 8);
    EXPECT_EQ(rd(kIepsr(1)), 1u << 8);

    // A low-level notifier without pin influence in the same block leaves
    // error 40's level and influence alone.
    ESM_NotifyParams lo = notifier(1, 41, 0, 0, notify1, nullptr);
    // Error 41 is bit 9 of the same block: it gets enabled, but with level 0 and no pin influence
    // the level and influence registers keep only error 40's bit.
    ASSERT_EQ(ESM_registerNotifier(h, &lo, &err), 0);
    EXPECT_EQ(rd(kIesr(1)), (1u << 8) | (1u << 9));
    EXPECT_EQ(rd(kIlsr(1)), 1u << 8);
    EXPECT_EQ(rd(kIepsr(1)), 1u << 8);

    // Deregistering slot 1 (error 41) disables only error 41.
    ASSERT_EQ(ESM_deregisterNotifier(h, 1, &err), 0);
    EXPECT_EQ(rd(kIesr(1)), 1u << 8);
    EXPECT_EQ(rd(kIlsr(1)), 1u << 8);
    EXPECT_EQ(gEsmObjects[0].notifyParams[1].groupNumber, 0u);

    // Group 2: ungated while registered, gated again after.
    ESM_NotifyParams g2 = notifier(2, 9, 1, 0, notify1, nullptr);
    // The new notifier takes slot 1, freed above, so deregistering slot 1 again removes this
    // group-2 entry and regates its field.
    ASSERT_EQ(ESM_registerNotifier(h, &g2, &err), 0);
    EXPECT_EQ((rd(kGating0 + 4u) >> 4) & 0xFu, 0u);
    EXPECT_EQ(rd(kGating0 + 4u) & 0xFu, 0xFu) << "neighbour stays gated";
    ASSERT_EQ(ESM_deregisterNotifier(h, 1, &err), 0);
    EXPECT_EQ((rd(kGating0 + 4u) >> 4) & 0xFu, 0xFu);
}

SIM_TEST(Esm, RegistrationErrors)
{
    ESM_Handle h = open_esm();
    ASSERT_NE(h, nullptr);
    int32_t err = 0;
    ESM_NotifyParams p = notifier(1, 2, 1, 0, notify0, nullptr);
    EXPECT_EQ(ESM_registerNotifier(nullptr, &p, &err), -1);
    EXPECT_EQ(err, -3001);
    err = 0;
    EXPECT_EQ(ESM_registerNotifier(h, nullptr, &err), -1);
    EXPECT_EQ(err, -3001);
    // Groups 0 and 3 are out of range, group 1 stops below error 128 (numGroup1Err), and group 2
    // refuses errors 33 and 265.
    const ESM_NotifyParams bad[] = {notifier(0, 2, 1, 0, notify0, nullptr), notifier(3, 2, 1, 0, notify0, nullptr),
                                    notifier(1, 128, 1, 0, notify0, nullptr),
                                    notifier(2, 33, 1, 0, notify0, nullptr),
                                    notifier(2, 256 + 9, 1, 0, notify0, nullptr)};
    for (const ESM_NotifyParams &b : bad) {
        ESM_NotifyParams copy = b;
        err = 0;
        EXPECT_EQ(ESM_registerNotifier(h, &copy, &err), -1) << b.groupNumber << " " << b.errorNumber;
        EXPECT_EQ(err, -3001);
    }
    EXPECT_EQ(gEsmObjects[0].notifyParams[0].groupNumber, 0u) << "no slot taken";

    // Four registrations fill the table, so the fifth fails with -3004; slots then run 0 to 3, so
    // 4, -1 and a null handle are refused.
    for (uint32_t i = 0; i < 4; i++) {
        ESM_NotifyParams q = notifier(1, i, 1, 0, notify0, nullptr);
        ASSERT_EQ(ESM_registerNotifier(h, &q, &err), 0) << i;
    }
    err = 0;
    EXPECT_EQ(ESM_registerNotifier(h, &p, &err), -1);
    EXPECT_EQ(err, -3004) << "fifth notifier";
    err = 0;
    EXPECT_EQ(ESM_deregisterNotifier(h, 4, &err), -1);
    EXPECT_EQ(err, -3001);
    EXPECT_EQ(ESM_deregisterNotifier(h, -1, &err), -1);
    EXPECT_EQ(ESM_deregisterNotifier(nullptr, 0, &err), -1);
}

SIM_TEST(Esm, ProcessInterruptDecodesClearsAndNotifiesOnce)
{
    ESM_Handle h = open_esm();
    ASSERT_NE(h, nullptr);
    int32_t err = 0;
    int marker = 0;
    ESM_NotifyParams a = notifier(1, 2, 1, 0, notify0, &marker);
    ESM_NotifyParams b = notifier(1, 2, 1, 0, notify1, nullptr);  // same error: never called
    ASSERT_EQ(ESM_registerNotifier(h, &a, &err), 0);
    ASSERT_EQ(ESM_registerNotifier(h, &b, &err), 0);
    // The cases fit vectors in runs of 64, the first 32 naming group-1 errors and the next 32
    // group-2 errors: 200 = 3 × 64 + 8 gives group 1 error 3 × 32 + 8 = 104, and 33 gives group 2
    // error 1.
    const struct {
        uint32_t vec;
        int32_t group;
        int32_t error;
    } cases[] = {{2, 1, 2}, {69, 1, 37}, {33, 2, 1}, {130, 1, 66}, {200, 1, 104}};
    for (const auto &c : cases) {
        int32_t group = 0;
        int32_t error = 0;
        ESM_processInterrupt(h, c.vec, &group, &error);
        EXPECT_EQ(group, c.group) << c.vec;
        EXPECT_EQ(error, c.error) << c.vec;
    }
    // Only the error-2 vector matches a notifier, and only the first slot registered for it runs;
    // the three debug counters add up to five, one per processed vector.
    EXPECT_EQ(gCalls[0].count, 1u);
    EXPECT_EQ(gCalls[0].arg, &marker);
    EXPECT_EQ(gCalls[1].count, 0u);
    EXPECT_EQ(gEsmObjects[0].debugEsmISRCount[0], 1u);
    EXPECT_EQ(gEsmObjects[0].debugEsmISRCount[1], 1u);
    EXPECT_EQ(gEsmObjects[0].debugEsmISRCount[2], 3u);
}

SIM_TEST(Esm, HighLevelErrorRunsTheNotifierAsTheNonMaskableInterrupt)
{
    ESM_Handle h = open_esm();
    ASSERT_NE(h, nullptr);
    int32_t err = 0;
    ESM_NotifyParams a = notifier(1, 2, 1, 1, notify0, nullptr);
    ASSERT_EQ(ESM_registerNotifier(h, &a, &err), 0);
    const uintptr_t key = HwiP_disable();  // the critical section does not mask it
    // Error 2 has level 1, so its notifier runs at once even inside the critical section.
    raise_error(2);
    EXPECT_EQ(gCalls[0].count, 1u);
    EXPECT_EQ(rd(kSr(0)), 0u) << "cleared by the driver";
    EXPECT_EQ(rd(kEsm + 0x28u), 0u) << "nothing pending";
    raise_error(7);  // not enabled: only its status is set
    EXPECT_EQ(rd(kSr(0)), 1u << 7);
    EXPECT_EQ(gCalls[0].count, 1u);
    HwiP_restore(key);
    raise_error(2);
    EXPECT_EQ(gCalls[0].count, 2u);
}

SIM_TEST(Esm, LowLevelErrorRunsTheNotifierOnLine17)
{
    ESM_Handle h = open_esm();
    ASSERT_NE(h, nullptr);
    int32_t err = 0;
    ESM_NotifyParams a = notifier(1, 70, 0, 0, notify1, nullptr);
    ASSERT_EQ(ESM_registerNotifier(h, &a, &err), 0);
    const uintptr_t key = HwiP_disable();
    raise_error(70);
    EXPECT_EQ(gCalls[1].count, 0u) << "masked by the critical section";
    EXPECT_EQ(rd(kEsm + 0x2Cu), 70u + 65u);
    HwiP_restore(key);
    EXPECT_EQ(gCalls[1].count, 1u);
    // Error 70 is bit 6 of block 2, cleared once the deferred notifier has run.
    EXPECT_EQ(rd(kSr(2)), 0u);
}
