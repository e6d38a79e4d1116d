// Intrusive list and CPU routines (on the simulated core).
#include <drivers/utils/List.h>
#include <board/cpu.h>
#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"
#include "hw_access.h"
#include "sim/machine.h"
#include "sim/testing.h"

namespace {

struct Client {
    List_Elem elem;  // first field: an element pointer is a client pointer
    int id;
};

int gRuns;
void count(void *) { gRuns++; }

}  // namespace

SIM_TEST(List, PutLinksBothWaysAtTheTail)
{
    List_List list = {};
    EXPECT_TRUE(List_empty(&list));
    EXPECT_EQ(List_head(&list), nullptr);
    // The element starts with stray links (0x1 and 0x2), so the checks below show that List_put
    // overwrites both links of an element it appends.
    Client a{{reinterpret_cast<List_Elem *>(0x1), reinterpret_cast<List_Elem *>(0x2)}, 1};
    Client b{{}, 2};
    List_put(&list, &a.elem);
    EXPECT_FALSE(List_empty(&list));
    EXPECT_EQ(list.head, &a.elem);
    EXPECT_EQ(list.tail, &a.elem);
    EXPECT_EQ(a.elem.next, nullptr);
    EXPECT_EQ(a.elem.prev, nullptr);
    List_put(&list, &b.elem);
    EXPECT_EQ(list.head, &a.elem);
    EXPECT_EQ(list.tail, &b.elem);
    EXPECT_EQ(a.elem.next, &b.elem);
    EXPECT_EQ(b.elem.prev, &a.elem);
    EXPECT_EQ(List_next(&b.elem), nullptr);
    EXPECT_EQ(reinterpret_cast<Client *>(List_next(List_head(&list)))->id, 2);
}

SIM_TEST(List, RemoveFromAnywhere)
{
    // Remove each of three positions in turn and check the remaining order.
    for (int victim = 0; victim < 3; victim++) {
        List_List list = {};
        // The three clients go in with ids 0, 1 and 2, and removing one leaves the other two in
        // order. For example, victim 1 leaves ids 0 and 2, which is what the expected-value
        // expressions below give.
        Client c[3] = {{{}, 0}, {{}, 1}, {{}, 2}};
        for (Client &x : c) {
            List_put(&list, &x.elem);
        }
        List_remove(&list, &c[victim].elem);
        int ids[2];
        int n = 0;
        for (List_Elem *e = List_head(&list); e != nullptr; e = List_next(e)) {
            // Stops the loop before ids overflows if the list still holds more than two elements.
            ASSERT_LT(n, 2);
            ids[n++] = reinterpret_cast<Client *>(e)->id;
        }
        ASSERT_EQ(n, 2) << victim;
        EXPECT_EQ(ids[0], victim == 0 ? 1 : 0) << victim;
        EXPECT_EQ(ids[1], victim == 2 ? 1 : 2) << victim;
        EXPECT_EQ(list.head->prev, nullptr) << victim;
        EXPECT_EQ(list.tail->next, nullptr) << victim;
        EXPECT_EQ(reinterpret_cast<Client *>(list.tail)->id, ids[1]) << victim;
    }
    // A removed element's own links stay as they were; removing the only
    // element empties the list.
    List_List list = {};
    Client a{{}, 7};
    Client b{{}, 8};
    List_put(&list, &a.elem);
    List_put(&list, &b.elem);
    List_remove(&list, &a.elem);
    // List_remove leaves the removed element's own next link pointing at b.
    EXPECT_EQ(a.elem.next, &b.elem);
    EXPECT_EQ(list.head, &b.elem);
    EXPECT_EQ(b.elem.prev, nullptr);
    List_remove(&list, &b.elem);
    EXPECT_TRUE(List_empty(&list));
    EXPECT_EQ(list.tail, nullptr);
}

SIM_TEST(List, ChangesRestoreTheCriticalSectionTheyFound)
{
    // List_put runs while HwiP_init leaves BASEPRI at 0xE0, and it must leave 0xE0 in place. After
    // HwiP_enable lowers BASEPRI to 0, List_remove must give back 0, not the earlier 0xE0.
    HwiP_init();  // leaves the mask raised
    List_List list = {};
    Client a{{}, 1};
    List_put(&list, &a.elem);
    EXPECT_EQ(Cpu_getBasepri(), 0xE0u);
    HwiP_enable();
    List_remove(&list, &a.elem);
    EXPECT_EQ(Cpu_getBasepri(), 0u);
}

SIM_TEST(Cpu, InterruptMaskRoutinesReturnThePreviousState)
{
    // Each mask routine returns the PRIMASK it found. CPUcpsid returns 0 the first time and 1 the
    // second, and CPUcpsie returns 1 and then 0.
    EXPECT_EQ(CPUprimask(), 0u);
    EXPECT_EQ(CPUcpsid(), 0u);
    EXPECT_EQ(CPUcpsid(), 1u);
    EXPECT_EQ(CPUprimask(), 1u);
    EXPECT_EQ(CPUcpsie(), 1u);
    EXPECT_EQ(CPUcpsie(), 0u);
    CPUbasepriSet(0x40u);
    EXPECT_EQ(CPUbasepriGet(), 0x40u);
    CPUbasepriSet(0u);
    EXPECT_EQ(CPUbasepriGet(), 0u);
}

SIM_TEST(Cpu, UnmaskingTakesWhatWaitedAndWaitForInterruptSleepsUntilOne)
{
    HwiP_init();
    HwiP_enable();
    gRuns = 0;
    HwiP_Object obj;
    HwiP_Params p;
    HwiP_Params_init(&p);
    p.intNum = 40u;
    p.callback = count;
    ASSERT_EQ(HwiP_construct(&obj, &p), SystemP_SUCCESS);
    (void)CPUcpsid();
    HwiP_post(40u);
    EXPECT_EQ(gRuns, 0);
    (void)CPUcpsie();
    EXPECT_EQ(gRuns, 1);

    // SysTick wakes the core from its wait 1 ms later.
    p.intNum = 15u;
    HwiP_Object tick;
    ASSERT_EQ(HwiP_construct(&tick, &p), SystemP_SUCCESS);
    // A reload of 159999 gives periods of 160000 clocks, which is 1 ms at 160 MHz. The write to
    // the current-value register clears the count, and CSR 7 enables the counter, its interrupt
    // and the core clock source.
    HW_WR_REG32_RAW(0xE000E014u, 159999u);
    HW_WR_REG32_RAW(0xE000E018u, 0u);
    HW_WR_REG32_RAW(0xE000E010u, 7u);
    const sim::Time t0 = sim::Machine::instance().bus().now();
    CPUwfi();
    EXPECT_EQ(gRuns, 2);
    // Time is in picoseconds, so 1e9 is 1 ms and the 1e6 tolerance is 1 us.
    EXPECT_NEAR(static_cast<double>(sim::Machine::instance().bus().now() - t0), 1e9, 1e6);  // within 1 us
}
