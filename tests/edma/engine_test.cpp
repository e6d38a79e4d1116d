// The EDMA controller model's transfer engine, driven through its registers
// on the bus with virtual time advanced step by step: A- and AB-synchronised
// geometry, links, chains, null and dummy sets, missed events, completion
// codes and the completion interrupt, access widths, rate and service order.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "sim/cpu.h"
#include "sim/machine.h"
#include "sim/models/edma.h"
#include "sim/report.h"

namespace {

using sim::Time;
namespace edma = sim::edma;

// Registers (offsets from the controller's base).
constexpr uint32_t kChannelParamMap = 0x100;
constexpr uint32_t kQdmaChannelParamMap = 0x200;
constexpr uint32_t kMissedEventClear = 0x308;
constexpr uint32_t kRegionChannelEnable = 0x340;
constexpr uint32_t kRegionChannelEnableHigh = 0x344;
constexpr uint32_t kRegionQdmaEnable = 0x380;
// The registers from here on are region 0's copies of the event, enable and interrupt registers.
// The tests use only this region, so kRegionChannelEnable and kRegionChannelEnableHigh decide
// which channels and completion codes it sees.
constexpr uint32_t kRegion0 = 0x1000;
constexpr uint32_t kEventClear = kRegion0 + 0x08;
constexpr uint32_t kEventSet = kRegion0 + 0x10;
constexpr uint32_t kEventSetHigh = kRegion0 + 0x14;
constexpr uint32_t kEventEnableSet = kRegion0 + 0x30;
constexpr uint32_t kSecondaryEventClear = kRegion0 + 0x40;
constexpr uint32_t kInterruptEnableClear = kRegion0 + 0x58;
constexpr uint32_t kInterruptEnableSet = kRegion0 + 0x60;
constexpr uint32_t kInterruptPending = kRegion0 + 0x68;
constexpr uint32_t kInterruptPendingHigh = kRegion0 + 0x6C;
constexpr uint32_t kInterruptClear = kRegion0 + 0x70;
constexpr uint32_t kInterruptEvaluate = kRegion0 + 0x78;
constexpr uint32_t kQdmaEventEnableSet = kRegion0 + 0x8C;
constexpr uint32_t kParamSet = 0x4000;

constexpr uint32_t kOptAB = 1u << 2;
constexpr uint32_t kOptFinal = 1u << 20;
constexpr uint32_t kOptIntermediate = 1u << 21;
constexpr uint32_t kOptFinalChain = 1u << 22;
constexpr uint32_t kOptIntermediateChain = 1u << 23;
// Places a completion code in the option word starting at bit 12, e.g. code(9) = 0x9000. Chaining
// targets the channel with the same number, as ChainTable shows with code(2) reaching channel 2.
constexpr uint32_t code(uint32_t tcc) { return tcc << 12; }

constexpr uint32_t kSrc = 0x22420100u;  // local RAM, bus alias
constexpr uint32_t kDst = 0x22421100u;
constexpr uint32_t kWindow = 0x100u;  // bytes checked before and after each buffer's base
constexpr uint32_t kMainLine = 15;
constexpr uint32_t kAccelLine = 17;

// Fields in the order writeSet packs them into the eight parameter words. Pairs that share a word
// are kept together, with the first member of each pair in the low half.
struct Set {
    uint32_t opt;
    uint32_t src;
    uint16_t aCnt, bCnt;
    uint32_t dst;
    int16_t srcBIdx, dstBIdx;
    uint16_t link, bCntReload;
    int16_t srcCIdx, dstCIdx;
    uint16_t cCnt;
};

// Packs two 16-bit halves, with signed values truncated to two's complement, e.g. half(2, -2) =
// 0xFFFE0002.
uint32_t half(int32_t lo, int32_t hi)
{
    return static_cast<uint16_t>(lo) | (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16);
}

class EdmaEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp is also called at the top of each table case, so every case starts from a freshly
        // reset machine and freshly filled buffers inside one TEST_F.
        sim::Machine::instance().reset();
        // Drops any access log left by an earlier case, whose vector has since gone out of scope.
        bus().set_access_log(nullptr);
        base_ = edma::kMainBase;
        // Zeroes kSrc - 0x100 up to kSrc + 0x500, the source window plus the 0x400 pattern bytes.
        std::memset(mem(kSrc - kWindow), 0, 2 * kWindow + 0x400);
        // Zeroes kDst - 0x100 up to kDst + 0x200, the exact span GeometryTable compares, so any
        // stray write before or after the expected bytes shows up.
        std::memset(mem(kDst - kWindow), 0, 3 * kWindow);
        for (uint32_t i = 0; i < 0x400; i++) {
            // Multiplying by the odd number 7 gives 256 different byte values over any 256
            // consecutive offsets. A byte copied from the wrong source offset within that span
            // therefore cannot match by accident.
            mem(kSrc)[i] = static_cast<uint8_t>(i * 7u + 3u);
        }
        // Every channel and code is admitted to region 0, since the reset state is not relied on.
        // ARegionSeesOnlyTheCodesAndChannelsAdmittedToIt narrows this afterwards.
        admitAll();
    }
    // Leaves the bus holding no pointer to a test's local access-log vector after the test.
    void TearDown() override { bus().set_access_log(nullptr); }

    static sim::Bus &bus() { return sim::Machine::instance().bus(); }
    // Host pointer into simulated memory, used to fill and compare buffers directly instead of
    // through CPU bus accesses.
    static uint8_t *mem(uint32_t addr) { return bus().memory_pointer(addr, 1); }
    // Index 0 is the main controller; any other base_ selects controller 1, the one at kAccelBase.
    edma::Controller &ctl() { return edma::controller(base_ == edma::kMainBase ? 0 : 1); }

    // All register accesses are 32-bit CPU accesses relative to base_, so the same offsets reach
    // the accelerator controller once base_ changes.
    void wr(uint32_t off, uint32_t v) { bus().write(base_ + off, 4, v, sim::Initiator::kCpu); }
    uint32_t rd(uint32_t off) { return bus().read(base_ + off, 4, sim::Initiator::kCpu); }

    void admitAll()
    {
        wr(kRegionChannelEnable, ~0u);
        wr(kRegionChannelEnableHigh, ~0u);
    }
    // The map register holds the set's byte offset in the parameter area, set << 5 = set * 32. For
    // example, set 12 is stored as 0x180.
    void map(uint32_t ch, uint32_t set) { wr(kChannelParamMap + 4 * ch, set << 5); }
    void writeSet(uint32_t set, const Set &p)
    {
        const uint32_t w[8] = {p.opt,
                               p.src,
                               half(p.aCnt, p.bCnt),
                               p.dst,
                               half(p.srcBIdx, p.dstBIdx),
                               half(p.link, p.bCntReload),
                               half(p.srcCIdx, p.dstCIdx),
                               p.cCnt};
        for (uint32_t i = 0; i < 8; i++) {
            // Each set occupies 32 bytes at kParamSet + 32 * set, with words written in ascending
            // order.
            wr(kParamSet + 32 * set + 4 * i, w[i]);
        }
    }
    uint32_t setWord(uint32_t set, uint32_t word) { return rd(kParamSet + 32 * set + 4 * word); }
    // Link values are addresses within the controller, e.g. linkTo(20) = 0x4000 + 640 = 0x4280,
    // which fits the 16-bit link field. 0xFFFF, used as "no link", is not a set.
    static uint32_t linkTo(uint32_t set) { return kParamSet + 32 * set; }

    // Channels 0–31 are set through EventSet and 32–63 through EventSetHigh, e.g. channel 40 is
    // bit 8 of the high register.
    void trigger(uint32_t ch) { wr(ch < 32 ? kEventSet : kEventSetHigh, 1u << (ch % 32)); }
    // Advancing virtual time by idling the CPU is what lets the engine make progress.
    void runFor(Time t) { sim::cpu::idle_until(bus().now() + t); }
    // Lets the engine run until it has nothing left to do (bounded).
    void settle()
    {
        // The bound turns an engine that never goes idle into a test failure instead of a hang.
        for (int i = 0; i < 100000 && ctl().busy(); i++) {
            runFor(edma::kStep);
        }
        ASSERT_FALSE(ctl().busy());
    }
    // Joins region 0's two pending registers so that completion code n is bit n, for n from 0 to
    // 63.
    uint64_t pending() { return rd(kInterruptPending) | (static_cast<uint64_t>(rd(kInterruptPendingHigh)) << 32); }
    bool lineAsserted(uint32_t line) { return sim::Machine::instance().scs().is_pending(16 + line); }

    uint32_t base_ = 0;
};

// A contiguous run of bytes expected at the destination, copied from the source pattern.
struct Move {
    uint32_t src;  // offsets from the source and destination bases
    uint32_t dst;
    uint32_t len;
};

struct GeometryCase {
    const char *name;
    bool ab;
    uint16_t aCnt, bCnt, cCnt;
    int16_t srcBIdx, dstBIdx, srcCIdx, dstCIdx;
    uint16_t bCntReload;
    uint32_t dstStart;  // offset of the destination's first array
    uint32_t triggers;  // triggers until the last request
    std::vector<Move> moves;
};

TEST_F(EdmaEngine, GeometryTable)
{
    // Example "A gather 4x3x2": one array per trigger, so six triggers. Source offsets are 0, 8,
    // 16, then the next frame starts one C-index after the last array, at 16 + 8 = 24, then 32 and
    // 40; destinations step by 4. In AB mode one frame per trigger takes the C-index from the
    // frame start instead: 0, 8, 16, then 0 + 32 = 32. The reload case moves 2 + 3 = 5 arrays.
    const GeometryCase cases[] = {
        {"A 16x4x2, C-index from the last array", false, 16, 4, 2, 16, 16, 16, 16, 4, 0, 8,
         {{0, 0, 16}, {16, 16, 16}, {32, 32, 16}, {48, 48, 16}, {64, 64, 16}, {80, 80, 16}, {96, 96, 16}, {112, 112, 16}}},
        {"A gather 4x3x2", false, 4, 3, 2, 8, 4, 8, 4, 3, 0, 6,
         {{0, 0, 4}, {8, 4, 4}, {16, 8, 4}, {24, 12, 4}, {32, 16, 4}, {40, 20, 4}}},
        {"A reload count differs from the first frame", false, 4, 2, 2, 4, 4, 4, 4, 3, 0, 5,
         {{0, 0, 4}, {4, 4, 4}, {8, 8, 4}, {12, 12, 4}, {16, 16, 4}}},
        {"A single array of 3 bytes", false, 3, 1, 1, 0, 0, 0, 0, 0, 0, 1, {{0, 0, 3}}},
        {"A 4x2x2, C-index from the last array differs from the B-index", false, 4, 2, 2, 8, 4, 20, 12, 2, 0, 4,
         {{0, 0, 4}, {8, 4, 4}, {28, 16, 4}, {36, 20, 4}}},
        {"AB frame per trigger, C-index from the frame start", true, 4, 3, 2, 8, 4, 32, 12, 0, 0, 2,
         {{0, 0, 4}, {8, 4, 4}, {16, 8, 4}, {32, 12, 4}, {40, 16, 4}, {48, 20, 4}}},
        {"AB negative destination index reverses the arrays", true, 2, 4, 1, 2, -2, 0, 0, 0, 6, 1,
         {{0, 6, 2}, {2, 4, 2}, {4, 2, 2}, {6, 0, 2}}},
        {"AB negative C-index walks frames backwards", true, 4, 1, 3, 0, 0, -8, 4, 0, 0, 3,
         {{0x40, 0, 4}, {0x38, 4, 4}, {0x30, 8, 4}}},
    };
    for (const GeometryCase &c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        // Only the case with a negative C-index starts 0x40 into the source, so its backward walk
        // (0x40, 0x38, 0x30) stays inside the filled pattern.
        const uint32_t srcStart = (c.srcCIdx < 0) ? 0x40u : 0u;
        map(7, 7);
        // Both completion bits are set, so each trigger, whether one array in A mode or one frame
        // in AB mode, raises code 9. The 0xFFFF link leaves a null set once the last request is
        // done.
        writeSet(7, Set{(c.ab ? kOptAB : 0u) | code(9) | kOptFinal | kOptIntermediate, kSrc + srcStart, c.aCnt, c.bCnt,
                        kDst + c.dstStart, c.srcBIdx, c.dstBIdx, 0xFFFF, c.bCntReload, c.srcCIdx, c.dstCIdx, c.cCnt});
        for (uint32_t t = 0; t < c.triggers; t++) {
            trigger(7);
            settle();
            EXPECT_EQ(pending(), uint64_t{1} << 9) << "trigger " << t;
            // Clearing the code after each trigger makes the next check see only that trigger's
            // completion.
            wr(kInterruptClear, 1u << 9);
        }
        std::vector<uint8_t> expected(3 * kWindow, 0);
        for (const Move &m : c.moves) {
            // The expected image is offset by kWindow, so it lines up with the comparison starting
            // at kDst - kWindow.
            std::memcpy(&expected[kWindow + m.dst], mem(kSrc + m.src), m.len);
        }
        EXPECT_EQ(std::vector<uint8_t>(mem(kDst - kWindow), mem(kDst - kWindow) + 3 * kWindow), expected);
        // The last request leaves a null set: one more trigger moves nothing and is missed.
        for (uint32_t w = 0; w < 8; w++) {
            // Only word 5 is non-zero: link 0xFFFF in its low half and a reload count of 0.
            EXPECT_EQ(setWord(7, w), w == 5 ? 0xFFFFu : 0u) << "word " << w;
        }
        trigger(7);
        settle();
        EXPECT_EQ(pending(), 0u);
        // The missed event is reported by channel number (7), not by completion code.
        EXPECT_EQ(ctl().missed_events(), uint64_t{1} << 7);
    }
}

TEST_F(EdmaEngine, CountsAndAddressesAreWrittenBackAfterEachTrigger)
{
    map(3, 12);
    writeSet(12, Set{code(3), kSrc, 16, 4, kDst, 16, 16, 0xFFFF, 4, 16, 16, 2});
    trigger(3);
    settle();
    // Case: aCnt 16, bCnt 4, cCnt 2, B- and C-index 16. One A-synchronised trigger advances both
    // addresses by the B-index and counts bCnt from 4 down to 3, leaving cCnt at 2.
    EXPECT_EQ(setWord(12, 1), kSrc + 16);
    EXPECT_EQ(setWord(12, 2), 16u | (3u << 16));
    EXPECT_EQ(setWord(12, 3), kDst + 16);
    EXPECT_EQ(setWord(12, 7), 2u);
    for (int i = 0; i < 3; i++) {
        trigger(3);
        settle();
    }
    // End of the first frame: the count reloads and the next frame starts
    // one C-index after the last array.
    EXPECT_EQ(setWord(12, 1), kSrc + 64);
    EXPECT_EQ(setWord(12, 2), 16u | (4u << 16));
    EXPECT_EQ(setWord(12, 7), 1u);
    // A word rewritten between triggers is used by the next one.
    wr(kParamSet + 32 * 12 + 12, kDst + 0x80);
    trigger(3);
    settle();
    // The next trigger's source continues from the written-back address 64, while its destination
    // comes from the rewritten word.
    EXPECT_EQ(std::memcmp(mem(kDst + 0x80), mem(kSrc + 64), 16), 0);
}

TEST_F(EdmaEngine, AccessesUseTheArraysNaturalWidth)
{
    struct Case {
        uint16_t aCnt;
        uint32_t srcOffset;
        int16_t bIdx;
        uint32_t width;
    } const cases[] = {
        {16, 0, 16, 4}, {6, 0, 8, 2}, {3, 0, 4, 1}, {16, 2, 16, 2}, {8, 0, 6, 2}, {4, 0, 4, 4},
    };
    for (const Case &c : cases) {
        SetUp();
        std::vector<sim::Access> log;
        map(1, 1);
        writeSet(1, Set{kOptAB, kSrc + c.srcOffset, c.aCnt, 2, kDst, c.bIdx, c.bIdx, 0xFFFF, 0, 0, 0, 1});
        bus().set_access_log(&log);
        trigger(1);
        settle();
        bus().set_access_log(nullptr);
        uint32_t bytes = 0;
        for (const sim::Access &a : log) {
            // Only the engine's accesses count, because the CPU's own trigger write is logged too.
            if (a.initiator == sim::Initiator::kDma) {
                EXPECT_EQ(a.size, c.width) << "aCnt " << c.aCnt << " at offset " << c.srcOffset;
                bytes += a.size;
            }
        }
        // Two arrays of aCnt bytes, each read once and written once.
        EXPECT_EQ(bytes, 2u * 2u * c.aCnt) << "aCnt " << c.aCnt;  // reads and writes
    }
}

TEST_F(EdmaEngine, DataMovesAtTheStatedRate)
{
    map(2, 2);
    writeSet(2, Set{kOptAB | code(2) | kOptFinal, kSrc, 64, 1, kDst, 0, 0, 0xFFFF, 0, 0, 0, 1});
    const Time start = bus().now();
    trigger(2);
    // Counts the leading destination bytes that already equal the source. The destination starts
    // zeroed, so this tracks the front of an in-order copy.
    auto landed = [&] {
        uint32_t n = 0;
        while (n < 64 && mem(kDst)[n] == mem(kSrc)[n]) {
            n++;
        }
        return n;
    };
    sim::cpu::idle_until(start + 4 * edma::kStep);
    EXPECT_EQ(landed(), 4 * edma::kBytesPerStep);
    // One time unit before the eighth step the completion code must still be clear; it appears
    // exactly at that step, together with the last bytes.
    sim::cpu::idle_until(start + 8 * edma::kStep - 1);
    EXPECT_EQ(pending(), 0u);
    sim::cpu::idle_until(start + 8 * edma::kStep);
    EXPECT_EQ(landed(), 64u);
    EXPECT_EQ(pending(), 1u << 2);
}

TEST_F(EdmaEngine, SimultaneousEventsAreServedLowestChannelFirst)
{
    // The channels' events arrive in the order 40, 5, 3, while the expected writes go to
    // destination words 3, 5 and 8 (40 % 32). Lowest channel first therefore means 3, 5, then 40.
    const uint32_t channels[] = {5, 3, 40};
    for (uint32_t ch : channels) {
        map(ch, ch);
        writeSet(ch, Set{kOptAB, kSrc + 16 * ch, 4, 1, kDst + 4 * (ch % 32), 0, 0, 0xFFFF, 0, 0, 0, 1});
        // Events reach a channel only once its enable is set (see MissedEventsAndEventEnables);
        // the high register is at +4.
        wr(kEventEnableSet + (ch < 32 ? 0 : 4), 1u << (ch % 32));
    }
    std::vector<sim::Access> log;
    bus().set_access_log(&log);
    // The first argument selects the controller, as the accelerator test's dma_event(1, 6) shows.
    bus().dma_event(0, 40);
    bus().dma_event(0, 5);
    bus().dma_event(0, 3);
    settle();
    bus().set_access_log(nullptr);
    std::vector<uint32_t> order;
    for (const sim::Access &a : log) {
        if (a.initiator == sim::Initiator::kDma && a.is_write) {
            order.push_back((a.addr - kDst) / 4);
        }
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 5, 8}));
}

TEST_F(EdmaEngine, CompletionCodesAndTheInterruptWithEnableOnAndOff)
{
    struct Case {
        uint32_t opt;
        bool enabled;
        bool intermediatePending;
        bool finalPending;
    } const cases[] = {
        {kOptFinal, false, false, true},
        {kOptFinal, true, false, true},
        {kOptIntermediate, false, true, false},
        {kOptIntermediate, true, true, false},
        {kOptFinal | kOptIntermediate, true, true, true},
        {0, true, false, false},
    };
    // Code 37 lives in the high registers, as bit 37 - 32 = 5, hence the +4 register offsets
    // below.
    const uint32_t tcc = 37;  // a High code
    for (const Case &c : cases) {
        SetUp();
        SCOPED_TRACE(testing::Message() << "opt 0x" << std::hex << c.opt << " enabled " << c.enabled);
        // The aggregator mask resets to 0x1FF; 0x1FD clears bit 1, the completion source, whose
        // status bit reads as 2.
        bus().write(edma::kMainAggregatorBase, 4, 0x1FD, sim::Initiator::kCpu);  // unmask the completion source
        if (c.enabled) {
            wr(kInterruptEnableSet + 4, 1u << (tcc - 32));
        }
        map(4, 4);
        // Two A-synchronised arrays: the first trigger is the intermediate completion and the
        // second is the final one, matching the two entries in pendings.
        writeSet(4, Set{c.opt | code(tcc), kSrc, 4, 2, kDst, 4, 4, 0xFFFF, 0, 0, 0, 1});
        const bool pendings[2] = {c.intermediatePending, c.finalPending};
        for (bool expectPending : pendings) {
            trigger(4);
            settle();
            EXPECT_EQ(pending(), expectPending ? (uint64_t{1} << tcc) : 0u);
            // A code is pending whether or not it is enabled; only an enabled one reaches the
            // aggregator and the line.
            const bool raised = expectPending && c.enabled;
            EXPECT_EQ(edma::aggregator(0).status(), raised ? 2u : 0u);
            EXPECT_EQ(lineAsserted(kMainLine), raised);
            wr(kInterruptClear + 4, 1u << (tcc - 32));
            // Writing 2 to the aggregator status clears bit 1, so each round starts with the line
            // low.
            bus().write(edma::kMainAggregatorBase + 4, 4, 2, sim::Initiator::kCpu);
            EXPECT_FALSE(lineAsserted(kMainLine));
        }
    }
}

TEST_F(EdmaEngine, InterruptIsRaisedOnEnableAndAgainOnEvaluateWhileCodesArePending)
{
    bus().write(edma::kMainAggregatorBase, 4, 0x1FD, sim::Initiator::kCpu);
    map(6, 6);
    writeSet(6, Set{kOptAB | code(6) | kOptFinal, kSrc, 4, 1, kDst, 0, 0, 0xFFFF, 0, 0, 0, 1});
    trigger(6);
    settle();
    EXPECT_EQ(edma::aggregator(0).status(), 0u);  // pending, not enabled
    wr(kInterruptEnableSet, 1u << 6);
    // Raising happens when the enable is written, not only when a transfer completes.
    EXPECT_EQ(edma::aggregator(0).status(), 2u);  // enabling a pending code raises it
    bus().write(edma::kMainAggregatorBase + 4, 4, 2, sim::Initiator::kCpu);
    // Evaluate raises the interrupt again while any enabled code is still pending.
    wr(kInterruptEvaluate, 1);
    EXPECT_EQ(edma::aggregator(0).status(), 2u);  // still pending: raised again
    bus().write(edma::kMainAggregatorBase + 4, 4, 2, sim::Initiator::kCpu);
    wr(kInterruptClear, 1u << 6);
    wr(kInterruptEvaluate, 1);
    EXPECT_EQ(edma::aggregator(0).status(), 0u);  // nothing pending: nothing raised
}

TEST_F(EdmaEngine, AggregatorMaskGatesTheLineAndStatusIsWriteOneToClear)
{
    // The aggregator status is set even while the mask is all ones; only the line is held back.
    EXPECT_EQ(bus().read(edma::kMainAggregatorBase, 4, sim::Initiator::kCpu), 0x1FFu);
    wr(kInterruptEnableSet, 1u << 1);
    map(1, 1);
    writeSet(1, Set{kOptAB | code(1) | kOptFinal, kSrc, 4, 1, kDst, 0, 0, 0xFFFF, 0, 0, 0, 1});
    trigger(1);
    settle();
    EXPECT_EQ(edma::aggregator(0).status(), 2u);
    EXPECT_FALSE(lineAsserted(kMainLine));  // masked at reset
    bus().write(edma::kMainAggregatorBase, 4, 0x1FD, sim::Initiator::kCpu);
    EXPECT_TRUE(lineAsserted(kMainLine));
    bus().write(edma::kMainAggregatorBase + 4, 4, 1, sim::Initiator::kCpu);  // another bit: no effect
    EXPECT_TRUE(lineAsserted(kMainLine));
    bus().write(edma::kMainAggregatorBase + 4, 4, 2, sim::Initiator::kCpu);
    EXPECT_FALSE(lineAsserted(kMainLine));
}

TEST_F(EdmaEngine, ARegionSeesOnlyTheCodesAndChannelsAdmittedToIt)
{
    bus().write(edma::kMainAggregatorBase, 4, 0x1FD, sim::Initiator::kCpu);
    wr(kInterruptEnableSet, 1u << 9);
    // The same mask that admits channels also admits codes: clearing bit 9 hides code 9 from this
    // region while the controller still holds it.
    wr(kRegionChannelEnable, ~(1u << 9));  // code 9 not admitted
    map(2, 2);
    writeSet(2, Set{kOptAB | code(9) | kOptFinal, kSrc, 4, 1, kDst, 0, 0, 0xFFFF, 0, 0, 0, 1});
    trigger(2);
    settle();
    EXPECT_EQ(rd(kInterruptPending), 0u);
    EXPECT_EQ(ctl().pending_codes(), uint64_t{1} << 9);
    EXPECT_FALSE(lineAsserted(kMainLine));
    // A clear through a region that does not admit the code leaves it pending in the controller.
    wr(kInterruptClear, 1u << 9);  // not admitted: ignored
    EXPECT_EQ(ctl().pending_codes(), uint64_t{1} << 9);
    wr(kRegionChannelEnable, ~0u);
    // Re-admitting the code makes it visible and asserts the line, because its interrupt enable
    // was set earlier.
    EXPECT_EQ(rd(kInterruptPending), 1u << 9);
    EXPECT_TRUE(lineAsserted(kMainLine));
    // A manual trigger of a channel not admitted is ignored.
    wr(kRegionChannelEnable, ~(1u << 2));
    writeSet(2, Set{kOptAB, kSrc, 4, 1, kDst + 8, 0, 0, 0xFFFF, 0, 0, 0, 1});
    trigger(2);
    settle();
    EXPECT_EQ(mem(kDst + 8)[0], 0u);
}

TEST_F(EdmaEngine, LinkTable)
{
    struct Case {
        const char *name;
        uint32_t shadowLink;  // link of the shadow set 20
        bool lastMissed;      // the third trigger finds a null set
    } const cases[] = {
        {"linked set is loaded whole, then ends null", 0xFFFF, true},
        {"shadow linked to itself re-arms the channel", linkTo(20), false},
    };
    for (const Case &c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        map(10, 10);
        // Set 10 links to set 20. The first trigger moves 8 bytes and then replaces set 10 word
        // for word with set 20, which the second trigger runs, raising code 11.
        writeSet(10, Set{kOptAB | code(10) | kOptFinal, kSrc, 8, 1, kDst, 0, 0, static_cast<uint16_t>(linkTo(20)), 0, 0, 0, 1});
        writeSet(20, Set{kOptAB | code(11) | kOptFinal, kSrc + 0x40, 4, 1, kDst + 0x40, 0, 0,
                         static_cast<uint16_t>(c.shadowLink), 0, 0, 0, 1});
        uint32_t shadow[8];
        for (uint32_t w = 0; w < 8; w++) {
            shadow[w] = setWord(20, w);
        }
        uint64_t completions = 0;
        for (uint32_t t = 0; t < 3; t++) {
            trigger(10);
            settle();
            completions |= pending();
            // Clearing every code lets each trigger's completions be ORed into completions on
            // their own.
            wr(kInterruptClear, ~0u);
            if (t == 0) {
                for (uint32_t w = 0; w < 8; w++) {
                    EXPECT_EQ(setWord(10, w), shadow[w]) << "word " << w;
                }
            }
        }
        EXPECT_EQ(std::memcmp(mem(kDst), mem(kSrc), 8), 0);
        EXPECT_EQ(std::memcmp(mem(kDst + 0x40), mem(kSrc + 0x40), 4), 0);
        EXPECT_EQ(completions, (uint64_t{1} << 10) | (uint64_t{1} << 11));
        EXPECT_EQ(ctl().missed_events(), c.lastMissed ? (uint64_t{1} << 10) : 0u);
        for (uint32_t w = 0; w < 8; w++) {
            EXPECT_EQ(setWord(20, w), shadow[w]) << "the shadow itself never changes, word " << w;
        }
    }
}

TEST_F(EdmaEngine, ChainTable)
{
    struct Case {
        const char *name;
        uint32_t chainBits;
        uint32_t triggersOfFirst;
        uint32_t arraysOfSecond;  // arrays the chained channel moved
    } const cases[] = {
        {"final chaining", kOptFinalChain, 2, 1},
        {"intermediate chaining", kOptIntermediateChain, 2, 1},
        {"both", kOptFinalChain | kOptIntermediateChain, 2, 2},
        {"none", 0, 2, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        map(1, 1);
        map(2, 2);
        // Channel 1 moves two arrays (two triggers) and chains to channel 2,
        // whose events are never enabled.
        writeSet(1, Set{c.chainBits | code(2), kSrc, 4, 2, kDst, 4, 4, 0xFFFF, 0, 0, 0, 1});
        // Each chained trigger moves one A-synchronised array of channel 2 and raises code 3, so
        // the number of completions equals the number of arrays moved.
        writeSet(2, Set{code(3) | kOptIntermediate | kOptFinal, kSrc + 0x80, 4, 4, kDst + 0x80, 4, 4, 0xFFFF, 0, 0, 0, 1});
        uint32_t completions = 0;
        for (uint32_t t = 0; t < c.triggersOfFirst; t++) {
            trigger(1);
            settle();
            completions += (pending() >> 3) & 1u;
            wr(kInterruptClear, 1u << 3);
        }
        EXPECT_EQ(completions, c.arraysOfSecond);
        // bCnt of set 2 counts down from 4, once per array chaining delivered.
        EXPECT_EQ(setWord(2, 2) >> 16, 4u - c.arraysOfSecond);
        EXPECT_EQ(std::memcmp(mem(kDst + 0x80), mem(kSrc + 0x80), 4 * c.arraysOfSecond), 0);
        EXPECT_EQ(mem(kDst + 0x80 + 4 * c.arraysOfSecond)[0], 0u);
        // Chaining triggers channel 2 without setting any event enable.
        EXPECT_EQ(ctl().event_enables(), 0u);
    }
}

TEST_F(EdmaEngine, NullAndDummySets)
{
    struct Case {
        const char *name;
        uint16_t aCnt, bCnt, cCnt;
        bool missed;     // a null set: the event is missed
        bool completes;  // a dummy set: completes and links
    } const cases[] = {
        {"null set", 0, 0, 0, true, false},
        {"dummy: no arrays", 1, 0, 1, false, true},
        {"dummy: no frames", 1, 0, 0, false, true},
        {"dummy: empty arrays", 0, 4, 1, false, true},
    };
    for (const Case &c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        std::vector<sim::Access> log;
        map(8, 8);
        writeSet(8, Set{kOptAB | code(5) | kOptFinal, kSrc, c.aCnt, c.bCnt, kDst, 4, 4, static_cast<uint16_t>(linkTo(30)), 0,
                        0, 0, c.cCnt});
        writeSet(30, Set{kOptAB | code(6) | kOptFinal, kSrc + 0x10, 4, 1, kDst, 0, 0, 0xFFFF, 0, 0, 0, 1});
        bus().set_access_log(&log);
        trigger(8);
        settle();
        bus().set_access_log(nullptr);
        for (const sim::Access &a : log) {
            EXPECT_NE(a.initiator, sim::Initiator::kDma) << "no data moves";
        }
        EXPECT_EQ(ctl().missed_events(), c.missed ? (uint64_t{1} << 8) : 0u);
        // A null set's event is recorded as both missed and secondary, the same pair as the double
        // event in MissedEventsAndEventEnables.
        EXPECT_EQ(ctl().secondary_events(), c.missed ? (uint64_t{1} << 8) : 0u);
        EXPECT_EQ(pending(), c.completes ? (uint64_t{1} << 5) : 0u);
        // A dummy set is replaced by its link; a null set stays as it is.
        EXPECT_EQ(setWord(8, 1), c.completes ? kSrc + 0x10 : kSrc);
        EXPECT_EQ(setWord(8, 0), c.completes ? (kOptAB | code(6) | kOptFinal) : (kOptAB | code(5) | kOptFinal));
    }
}

TEST_F(EdmaEngine, MissedEventsAndEventEnables)
{
    map(12, 12);
    // Set 12 links to set 40, so the second served event copies the next 4 bytes to kDst + 4.
    writeSet(12, Set{kOptAB, kSrc, 4, 1, kDst, 0, 0, static_cast<uint16_t>(linkTo(40)), 0, 0, 0, 1});
    writeSet(40, Set{kOptAB, kSrc + 4, 4, 1, kDst + 4, 0, 0, 0xFFFF, 0, 0, 0, 1});

    // Not enabled: the event is dropped, not latched, not missed.
    bus().dma_event(0, 12);
    settle();
    EXPECT_EQ(mem(kDst)[0], 0u);
    EXPECT_EQ(ctl().latched_events(), 0u);
    EXPECT_EQ(ctl().missed_events(), 0u);
    wr(kEventEnableSet, 1u << 12);
    settle();
    EXPECT_EQ(mem(kDst)[0], 0u) << "a dropped event does not run later";

    // Two events before the first is served: one transfer, one missed event.
    bus().dma_event(0, 12);
    // No time passes between the two events, so the first is still latched when the second
    // arrives; the second is missed rather than queued.
    bus().dma_event(0, 12);
    EXPECT_EQ(ctl().missed_events(), uint64_t{1} << 12);
    EXPECT_EQ(ctl().secondary_events(), uint64_t{1} << 12);
    settle();
    EXPECT_EQ(std::memcmp(mem(kDst), mem(kSrc), 4), 0);
    // The set now holds set 40, yet nothing landed at kDst + 4, so the missed event was never run.
    EXPECT_EQ(mem(kDst + 4)[0], 0u) << "the missed event moved nothing";
    wr(kMissedEventClear, 1u << 12);
    wr(kSecondaryEventClear, 1u << 12);
    EXPECT_EQ(ctl().missed_events(), 0u);
    EXPECT_EQ(ctl().secondary_events(), 0u);

    // A latched event cleared before it is served moves nothing.
    bus().dma_event(0, 12);
    // Clearing the latched event before any time passes cancels it; the next event then runs set
    // 40.
    wr(kEventClear, 1u << 12);
    settle();
    EXPECT_EQ(mem(kDst + 4)[0], 0u);
    bus().dma_event(0, 12);
    settle();
    EXPECT_EQ(std::memcmp(mem(kDst + 4), mem(kSrc + 4), 4), 0);
}

TEST_F(EdmaEngine, ATransferIntoARegisterHasThatRegistersEffect)
{
    // Channel 1 writes the word 1 << 2 into the controller's own EventSet
    // register, which triggers channel 2.
    const uint32_t word = kSrc + 0x100;
    std::memset(mem(word), 0, 4);
    // Only the first byte is set, so the 4-byte array carries the word 4 (1 << 2) in little-endian
    // order, which is channel 2's EventSet bit.
    mem(word)[0] = 1u << 2;
    map(1, 1);
    map(2, 2);
    writeSet(1, Set{kOptAB, word, 4, 1, edma::kMainBase + kEventSet, 0, 0, 0xFFFF, 0, 0, 0, 1});
    writeSet(2, Set{kOptAB | code(2) | kOptFinal, kSrc, 8, 1, kDst, 0, 0, 0xFFFF, 0, 0, 0, 1});
    trigger(1);
    settle();
    EXPECT_EQ(pending(), 1u << 2);
    EXPECT_EQ(std::memcmp(mem(kDst), mem(kSrc), 8), 0);
}

TEST_F(EdmaEngine, TransferToTheLocalRamAliasLandsInLocalRam)
{
    map(1, 1);
    // The 0x2243xxxx window reaches the local RAM that the CPU sees at 0x0043xxxx, as the final
    // test's memcmp checks.
    writeSet(1, Set{kOptAB, kSrc, 16, 1, 0x22430000u, 0, 0, 0xFFFF, 0, 0, 0, 1});
    trigger(1);
    settle();
    EXPECT_EQ(std::memcmp(mem(0x00430000u), mem(kSrc), 16), 0);
}

TEST_F(EdmaEngine, AcceleratorSubsystemControllerHasItsOwnEventsAndLine)
{
    base_ = edma::kAccelBase;
    // SetUp admitted channels only on the main controller, so the accelerator controller needs its
    // own admission.
    admitAll();
    bus().write(edma::kAccelAggregatorBase, 4, 0x1FD, sim::Initiator::kCpu);
    wr(kInterruptEnableSet, 1u << 4);
    wr(kEventEnableSet, 1u << 6);
    map(6, 6);
    writeSet(6, Set{kOptAB | code(4) | kOptFinal, kSrc, 32, 1, kDst, 0, 0, 0xFFFF, 0, 0, 0, 1});
    bus().dma_event(1, 6);
    settle();
    EXPECT_EQ(std::memcmp(mem(kDst), mem(kSrc), 32), 0);
    EXPECT_TRUE(lineAsserted(kAccelLine));
    EXPECT_FALSE(lineAsserted(kMainLine));
    EXPECT_EQ(edma::controller(0).pending_codes(), 0u);
}

TEST_F(EdmaEngine, ParameterMemoryInitialisationClearsEverySet)
{
    writeSet(0, Set{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Sets 0 and 127 bracket the range this test checks.
    writeSet(127, Set{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    wr(kChannelParamMap + 4, 5u << 5);
    bus().write(edma::kAccelBase + kParamSet, 4, 0xA5A5u, sim::Initiator::kCpu);
    // Pulsing the initialisation signal high then low is what clears controller 0's parameter
    // memory.
    bus().signal("meminit.edma.0").set(1);
    bus().signal("meminit.edma.0").set(0);
    for (uint32_t w = 0; w < 8; w++) {
        EXPECT_EQ(setWord(0, w), 0u);
        EXPECT_EQ(setWord(127, w), 0u);
    }
    EXPECT_EQ(rd(kChannelParamMap + 4), 5u << 5) << "registers are kept";
    EXPECT_EQ(edma::controller(1).param_word(0, 0), 0xA5A5u) << "the other controller keeps its sets";
}

TEST_F(EdmaEngine, ParameterSetsTakeByteHalfwordAndWordAccesses)
{
    writeSet(5, Set{0x11223344, 0, 0, 0, 0, 0, 0, 0xFFFF, 0, 0, 0, 0});
    // A halfword write replaces only the low half of word 5: link 0xFFFF with reload 0 becomes
    // 0x00004120.
    bus().write(base_ + kParamSet + 32 * 5 + 20, 2, 0x4120, sim::Initiator::kCpu);
    EXPECT_EQ(setWord(5, 5), 0x4120u);
    // Option word 0x11223344 is little-endian, so byte 1 is 0x33 and the halfword at byte 2 is
    // 0x1122.
    EXPECT_EQ(bus().read(base_ + kParamSet + 32 * 5 + 1, 1, sim::Initiator::kCpu), 0x33u);
    EXPECT_EQ(bus().read(base_ + kParamSet + 32 * 5 + 2, 2, sim::Initiator::kCpu), 0x1122u);
}

TEST(EdmaEngineDeathTest, QdmaTransfersAreReportedAsNotModelled)
{
    // Exiting with 0 would fail the expectation, so the report must stop the run during these
    // writes.
    EXPECT_EXIT(
        {
            sim::Machine::instance().reset();
            sim::Bus &bus = sim::Machine::instance().bus();
            bus.write(edma::kMainBase + kRegionQdmaEnable, 4, 1, sim::Initiator::kCpu);
            bus.write(edma::kMainBase + kQdmaChannelParamMap, 4, 9u << 5, sim::Initiator::kCpu);
            bus.write(edma::kMainBase + kQdmaEventEnableSet, 4, 1, sim::Initiator::kCpu);
            bus.write(edma::kMainBase + kParamSet + 32 * 9, 4, 0, sim::Initiator::kCpu);
            std::exit(0);
        },
        ::testing::ExitedWithCode(72), "QDMA transfers are not modelled");
}

TEST(EdmaEngineDeathTest, ALinkToAnAddressThatIsNoSetIsReported)
{
    // Channel 1 maps to set 1 (1 << 5 = 32), whose words are written at +4, +8, +12, +20 and +28.
    EXPECT_EXIT(
        {
            sim::Machine::instance().reset();
            sim::Bus &bus = sim::Machine::instance().bus();
            const uint32_t b = edma::kMainBase;
            bus.write(b + kRegionChannelEnable, 4, ~0u, sim::Initiator::kCpu);
            bus.write(b + kChannelParamMap + 4, 4, 1u << 5, sim::Initiator::kCpu);
            bus.write(b + kParamSet + 32 + 8, 4, 4u | (1u << 16), sim::Initiator::kCpu);  // aCnt 4, bCnt 1
            bus.write(b + kParamSet + 32 + 4, 4, kSrc, sim::Initiator::kCpu);
            bus.write(b + kParamSet + 32 + 12, 4, kDst, sim::Initiator::kCpu);
            bus.write(b + kParamSet + 32 + 20, 4, 0x4010, sim::Initiator::kCpu);  // not on a set boundary
            bus.write(b + kParamSet + 32 + 28, 4, 1, sim::Initiator::kCpu);
            bus.write(b + kEventSet, 4, 1u << 1, sim::Initiator::kCpu);
            sim::cpu::idle_until(bus.now() + 100 * edma::kStep);
            std::exit(0);
        },
        ::testing::ExitedWithCode(72), "links to 0x4010, which is not a parameter set");
}

}  // namespace

namespace {

// Bus masters see local RAM only at its bus window: a request that reads or
// writes the CPU's view stops the run, naming the channel and the address.
TEST_F(EdmaEngine, CpuViewOfLocalRamIsNotOnTheBusMastersSide)
{
    const struct {
        uint32_t src, dst;
        const char *message;
    } cases[] = {
        {0x00420100u, kDst, "channel 3 reads 0x00420100 \\(local RAM"},
        {kSrc, 0x00421100u, "channel 3 writes 0x00421100 \\(local RAM"},
    };
    for (const auto &tc : cases) {
        // Each death statement runs in a child process, so the transfers that fail leave the
        // parent's machine untouched for the valid transfer after the loop.
        EXPECT_EXIT(
            {
                map(3, 3);
                writeSet(3, Set{kOptAB, tc.src, 16, 1, tc.dst, 0, 0, 0xFFFF, 0, 0, 0, 1});
                trigger(3);
                settle();
            },
            ::testing::ExitedWithCode(static_cast<int>(sim::Outcome::kBusError)), tc.message);
    }
    // The same bytes at the bus window move.
    map(3, 3);
    writeSet(3, Set{kOptAB, kSrc, 16, 1, kDst, 0, 0, 0xFFFF, 0, 0, 0, 1});
    trigger(3);
    settle();
    EXPECT_EQ(std::memcmp(mem(kSrc), mem(kDst), 16), 0);
}

}  // namespace
