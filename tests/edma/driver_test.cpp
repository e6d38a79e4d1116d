// EDMA driver: the register layer's writes and range checks, and the
// instance layer's open and close, allocation, callback registration and
// completion dispatch.
#include <algorithm>
#include <cstring>
#include <vector>

#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"
#include "edma_test_config.h"
#include "hw_access.h"
#include "sim/cpu.h"
#include "sim/models/edma.h"
#include "sim/testing.h"

namespace {

// Region 0's register block. Region registers are addressed as kRegion0 plus the register's
// offset.
constexpr uint32_t kRegion0 = kMainBase + 0x1000u;
// Parameter set n: 32 bytes per set starting at base + 0x4000, so set 20 starts at base + 0x4280.
constexpr uint32_t kSet(uint32_t n) { return kMainBase + 0x4000u + 32u * n; }

std::vector<sim::Access> gLog;

// The log is cleared before it is attached, so each startLog/stopLog pair sees only its own
// accesses.
void startLog()
{
    gLog.clear();
    sim::Machine::instance().bus().set_access_log(&gLog);
}

// CPU writes recorded since startLog(), as (address, value) pairs.
std::vector<std::pair<uint32_t, uint32_t>> stopLog()
{
    // Detached before the filtering loop, so the filtering adds nothing to the log.
    sim::Machine::instance().bus().set_access_log(nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const sim::Access &a : gLog) {
        // Keeps only CPU writes. Reads and controller accesses are dropped, so the comparisons see
        // just the driver's register writes.
        if (a.initiator == sim::Initiator::kCpu && a.is_write) {
            writes.emplace_back(a.addr, a.value);
        }
    }
    return writes;
}

using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

// The simulator's model of controller 0. Reading it checks busy state, pending codes, enables and
// secondary events without a register access.
sim::edma::Controller &mainCtl() { return sim::edma::controller(0); }

// A single array of aCnt bytes (bCnt = cCnt = 1, no link), so one trigger completes the set.
void writeSimpleSet(uint32_t set, uint32_t opt, uint32_t src, uint32_t dst, uint16_t aCnt)
{
    EDMACCPaRAMEntry p;
    EDMACCPaRAMEntry_init(&p);
    p.opt = opt;
    p.srcAddr = src;
    p.destAddr = dst;
    p.aCnt = aCnt;
    p.bCnt = 1;
    p.cCnt = 1;
    p.linkAddr = EDMA_LINK_NONE;
    EDMASetPaRAM(kMainBase, set, &p);
}

void waitIdle()
{
    // Loops until controller 0's model reports no transfer in progress, doing one read of region
    // 0's pending register on each pass.
    while (mainCtl().busy()) {
        (void)HW_RD_REG32_RAW(kRegion0 + EDMA_InterruptPending);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Register layer

SIM_TEST(EdmaRegisters, ConfigureChannelRegionRefusesChannelsOutOfRangeAndWritesNothing)
{
    struct Case {
        uint32_t chType;
        uint32_t chNum;
    } const refused[] = {{EDMA_CHANNEL_TYPE_DMA, 64}, {EDMA_CHANNEL_TYPE_QDMA, 8}, {2, 0}};
    for (const Case &c : refused) {
        startLog();
        // A refusal returns 0 before touching any register, so the log must stay empty.
        EXPECT_EQ(EDMAConfigureChannelRegion(kMainBase, 0, c.chType, c.chNum, 1, 1, 0), 0u);
        EXPECT_TRUE(stopLog().empty()) << "type " << c.chType << " channel " << c.chNum;
    }
}

SIM_TEST(EdmaRegisters, ConfigureChannelRegionMapsAdmitsQueuesAndSetsTheCode)
{
    // All ones, so the check below shows that configure replaces only the code field of the set's
    // options word.
    HW_WR_REG32_RAW(kSet(20), 0xFFFFFFFFu);
    // Region 2, DMA channel 43, code 0x47, set 20, queue 5.
    EXPECT_EQ(EDMAConfigureChannelRegion(kMainBase, 2, EDMA_CHANNEL_TYPE_DMA, 43, 0x47, 20, 5), 1u);
    // The set number sits at bit 5 of the channel's map word.
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_ChannelParamMap(43)), 20u << 5);
    // Channel 43 lives in the high enable word at bit 43 - 32 = 11.
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_RegionChannelEnableHigh(2)), 1u << 11);
    // Each queue map holds 8 channels of 4 bits. Channel 43 is in map 43 / 8 = 5, at bit (43 % 8)
    // x 4 = 12.
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_ChannelQueueMap(5)), 5u << 12);
    // 0x47 has bit 6 set, which falls outside the code field. Masked it becomes 7, placed at bit
    // 12.
    EXPECT_EQ(HW_RD_REG32_RAW(kSet(20)), (0xFFFFFFFFu & ~EDMA_OPT_TCC_MASK) | (7u << 12));  // code & 0x3F

    const uint32_t set = 300;  // bits 13:5 take set & 0x1FF
    // QDMA channel 7, code 1, set 5, queue 3.
    EXPECT_EQ(EDMAConfigureChannelRegion(kMainBase, 0, EDMA_CHANNEL_TYPE_QDMA, 7, 1, 5, 3), 1u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_QdmaChannelParamMap(7)), 5u << 5);
    // Set 300 fits the 9-bit field and is stored unchanged. This call only maps; it admits nothing
    // to the region.
    EDMAMapQdmaChToPaRAM(kMainBase, 6, &set);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_QdmaChannelParamMap(6)), 300u << 5);
    // Only channel 7, configured above, is admitted. The mapped channel 6 is not.
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_RegionQdmaEnable(0)), 1u << 7);
    // The QDMA queue map has 4 bits per channel, so channel 7's queue 3 lands at bit 28.
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_QdmaQueueMap), 3u << 28);
}

SIM_TEST(EdmaRegisters, HighCodesAndChannelsUseBitNMinus32AndNumbersFrom64WriteZero)
{
    struct Case {
        void (*fn)(uint32_t, uint32_t, uint32_t);
        uint32_t n;
        uint32_t reg;
        uint32_t value;
    } const cases[] = {
        {EDMAEnableEvtIntrRegion, 33, EDMA_InterruptEnableSetHigh, 1u << 1},
        {EDMADisableEvtIntrRegion, 5, EDMA_InterruptEnableClear, 1u << 5},
        {EDMAClrIntrRegion, 63, EDMA_InterruptClearHigh, 1u << 31},
        {EDMASetEvtRegion, 64, EDMA_EventSetHigh, 0u},
        {EDMAClrEvtRegion, 287, EDMA_EventClearHigh, 0u},
        {EDMAEnableDmaEvtRegion, 100, EDMA_EventEnableSetHigh, 0u},
        {EDMADisableDmaEvtRegion, 31, EDMA_EventEnableClear, 1u << 31},
    };
    // Each case runs in region 3 and must make exactly one write. Numbers 32 to 63 go to the high
    // word at bit n - 32 (33 gives 1 << 1). Numbers below 32 go to the low word. Numbers from 64
    // upward write 0 to the high word.
    for (const Case &c : cases) {
        startLog();
        c.fn(kMainBase, 3, c.n);
        EXPECT_EQ(stopLog(), (Writes{{kMainBase + EDMA_Region(3) + c.reg, c.value}})) << "number " << c.n;
    }
    startLog();
    // Channel 34 is bit 2 of the high words, value 4. It is written to the region's
    // secondary-event clear first, then to the global missed-event clear.
    EDMAClrMissEvtRegion(kMainBase, 0, 34);
    EXPECT_EQ(stopLog(), (Writes{{kRegion0 + EDMA_SecondaryEventClearHigh, 4u}, {kMainBase + EDMA_MissedEventClearHigh, 4u}}));
    startLog();
    // The QDMA form writes the same pair for channel 2, through region 1 for the secondary clear.
    EDMAQdmaClrMissEvtRegion(kMainBase, 1, 2);
    EXPECT_EQ(stopLog(), (Writes{{kMainBase + EDMA_Region(1) + EDMA_QdmaSecondaryEventClear, 4u},
                                 {kMainBase + EDMA_QdmaMissedEventClear, 4u}}));
}

SIM_TEST(EdmaRegisters, CodeThirtyThreeIsReadThroughBitOneOfTheHighPendingWord)
{
    // Every channel is admitted to region 0, so the manual trigger below is accepted.
    HW_WR_REG32_RAW(kMainBase + EDMA_RegionChannelEnable(0), 0xFFFFFFFFu);
    HW_WR_REG32_RAW(kMainBase + EDMA_RegionChannelEnableHigh(0), 0xFFFFFFFFu);
    EDMAChannelToParamMap(kMainBase, 2, 2);
    // Set 2 completes with code 33 after a single trigger.
    writeSimpleSet(2, EDMA_OPT_SYNCDIM_MASK | (33u << 12) | EDMA_OPT_TCINTEN_MASK, 0x22420000u, 0x22421000u, 4);
    EXPECT_EQ(EDMAEnableTransferRegion(kMainBase, 0, 2, EDMA_TRIG_MODE_MANUAL), 1u);
    // Waits on the code itself rather than on idle, because the status reads are what is being
    // tested.
    while (EDMAReadIntrStatusRegion(kMainBase, 0, 33) == 0u) {
    }
    // Code 33 shows as bit 1 of the high status word, value 2. The low word stays 0, and code 1,
    // read from it, is not pending.
    EXPECT_EQ(EDMAIntrStatusHighGetRegion(kMainBase, 0), 2u);
    EXPECT_EQ(EDMAGetIntrStatusRegion(kMainBase, 0), 0u);
    EXPECT_EQ(EDMAReadIntrStatusRegion(kMainBase, 0, 1), 0u);
    EXPECT_EQ(EDMAReadIntrStatusRegion(kMainBase, 0, 97), 0u);  // beyond the codes: 0
    // Clearing 33 must hit the same high bit, after which the code reads as not pending.
    EDMAClrIntrRegion(kMainBase, 0, 33);
    EXPECT_EQ(EDMAReadIntrStatusRegion(kMainBase, 0, 33), 0u);
}

SIM_TEST(EdmaRegisters, TransferEnableAndDisablePerMode)
{
    struct Case {
        bool enable;
        uint32_t ch;
        uint32_t mode;
        uint32_t result;
        Writes writes;
    } const cases[] = {
        {true, 3, EDMA_TRIG_MODE_MANUAL, 1, {{kRegion0 + EDMA_EventSet, 8}}},
        {true, 64, EDMA_TRIG_MODE_MANUAL, 0, {}},
        {true, 7, EDMA_TRIG_MODE_QDMA, 1, {{kRegion0 + EDMA_QdmaEventEnableSet, 0x80}}},
        {true, 8, EDMA_TRIG_MODE_QDMA, 0, {}},
        {true, 40, EDMA_TRIG_MODE_EVENT, 1,
         {{kRegion0 + EDMA_SecondaryEventClearHigh, 0x100}, {kMainBase + EDMA_MissedEventClearHigh, 0x100},
          {kRegion0 + EDMA_EventEnableSetHigh, 0x100}}},
        {true, 3, 3, 0, {}},
        {false, 3, EDMA_TRIG_MODE_MANUAL, 1, {{kRegion0 + EDMA_EventClear, 8}}},
        {false, 2, EDMA_TRIG_MODE_QDMA, 1, {{kRegion0 + EDMA_QdmaEventEnableClear, 4}}},
        {false, 1, EDMA_TRIG_MODE_EVENT, 1,
         {{kRegion0 + EDMA_SecondaryEventClear, 2}, {kMainBase + EDMA_MissedEventClear, 2},
          {kRegion0 + EDMA_EventEnableClear, 2}}},
        {false, 1, 3, 0, {}},
    };
    // Each row gives the return value and the exact write list. Refused rows (channel 64, QDMA
    // channel 8, mode 3) return 0 and write nothing. Manual mode sets or clears the event bit
    // (channel 3: 8). Event mode clears the secondary and missed bits before touching the event
    // enable; channel 40's rows show this at bit 8 of the high words.
    for (const Case &c : cases) {
        startLog();
        const uint32_t result = c.enable ? EDMAEnableTransferRegion(kMainBase, 0, c.ch, c.mode)
                                         : EDMADisableTransferRegion(kMainBase, 0, c.ch, c.mode);
        EXPECT_EQ(result, c.result) << (c.enable ? "enable" : "disable") << " channel " << c.ch << " mode " << c.mode;
        EXPECT_EQ(stopLog(), c.writes) << (c.enable ? "enable" : "disable") << " channel " << c.ch << " mode " << c.mode;
    }
}

// Events are latched while a channel is off: the event-mode enable serves
// one raised earlier unless the caller clears it first, and clears a
// secondary event left by a null set so the channel runs again.
SIM_TEST(EdmaRegisters, EventModeEnableServesALatchedEventAndRecoversFromANullSet)
{
    struct Case {
        const char *name;
        bool nullSetFirst;  // the channel's previous run ended on a null set
        bool clearFirst;    // EDMAClrEvtRegion before the enable
        bool served;        // the stale event moves the set at the enable
    } const cases[] = {
        {"stale event served at the enable", false, false, true},
        {"stale event cleared first", false, true, false},
        {"null set blocked the channel; the enable clears it", true, false, false},
    };
    sim::Bus &bus = sim::Machine::instance().bus();
    // Incremented before use, so the cases run on channels 12, 13 and 14. Each is also used as the
    // set number and the code.
    uint32_t ch = 11;  // one channel (and set and code) per case
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ch++;
        // A 64-bit mask, matching the model's pending-code and secondary-event words.
        const uint64_t bit = uint64_t{1} << ch;
        // Clears every low pending code, so a code left by an earlier case cannot satisfy this
        // case's checks.
        HW_WR_REG32_RAW(kRegion0 + EDMA_InterruptClear, ~0u);
        ASSERT_EQ(EDMAConfigureChannelRegion(kMainBase, 0, EDMA_CHANNEL_TYPE_DMA, ch, ch, ch, 0), 1u);
        if (c.nullSetFirst) {
            // An all-zero set with no link: the null set.
            EDMACCPaRAMEntry empty;
            EDMACCPaRAMEntry_init(&empty);
            empty.linkAddr = EDMA_LINK_NONE;
            EDMASetPaRAM(kMainBase, ch, &empty);
            (void)EDMAEnableTransferRegion(kMainBase, 0, ch, EDMA_TRIG_MODE_EVENT);
            // The event finds the null set. The model records a secondary event and moves nothing.
            bus.dma_event(0, ch);
            waitIdle();
            EXPECT_EQ(mainCtl().secondary_events(), bit);  // the channel stays enabled but blocked
        }
        // A real 4-byte set with code ch, written after configuration. The event below still finds
        // the channel off, or blocked in the null-set case.
        writeSimpleSet(ch, EDMA_OPT_SYNCDIM_MASK | (ch << 12) | EDMA_OPT_TCINTEN_MASK, 0x22420000u, 0x22421000u, 4);
        bus.dma_event(0, ch);  // raised while the channel is off (or blocked: then ignored)
        waitIdle();
        // No code yet: the event moved nothing, whether it was latched or ignored.
        EXPECT_EQ(mainCtl().pending_codes(), 0u);
        if (c.clearFirst) {
            EDMAClrEvtRegion(kMainBase, 0, ch);
        }
        // Event-mode enable clears secondary and missed state first, then enables the event. An
        // event still latched is served at this point.
        EXPECT_EQ(EDMAEnableTransferRegion(kMainBase, 0, ch, EDMA_TRIG_MODE_EVENT), 1u);
        waitIdle();
        EXPECT_EQ(mainCtl().pending_codes(), c.served ? bit : 0u);
        // In all three cases the enable has cleared the secondary event.
        EXPECT_EQ(mainCtl().secondary_events(), 0u);
        if (!c.served) {
            bus.dma_event(0, ch);  // the next event runs the set
            waitIdle();
            EXPECT_EQ(mainCtl().pending_codes(), bit);
        }
    }
}

SIM_TEST(EdmaRegisters, FreeChannelRegionDisablesRemovesAndUnqueues)
{
    // All eight QDMA channels are admitted. Disabling channel 3 must clear only bit 3, turning
    // 0xFF into 0xF7.
    HW_WR_REG32_RAW(kMainBase + EDMA_RegionQdmaEnable(0), 0xFFu);
    EDMADisableChInShadowRegRegion(kMainBase, 0, EDMA_CHANNEL_TYPE_QDMA, 3);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_RegionQdmaEnable(0)), 0xF7u);

    // Channel 9 on queue 6, enabled for events so that free has state to undo.
    EXPECT_EQ(EDMAConfigureChannelRegion(kMainBase, 0, EDMA_CHANNEL_TYPE_DMA, 9, 9, 9, 6), 1u);
    EXPECT_EQ(EDMAEnableTransferRegion(kMainBase, 0, 9, EDMA_TRIG_MODE_EVENT), 1u);
    EXPECT_EQ(mainCtl().event_enables(), 1u << 9);
    EXPECT_EQ(EDMAFreeChannelRegion(kMainBase, 0, EDMA_CHANNEL_TYPE_DMA, 9, EDMA_TRIG_MODE_EVENT, 0, 0), 1u);
    EXPECT_EQ(mainCtl().event_enables(), 0u);
    // The region no longer admits channel 9. Queue map 1, which holds channels 8 to 15, is back to
    // 0.
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_RegionChannelEnable(0)), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_ChannelQueueMap(1)), 0u);

    startLog();
    // Channel 64 and type 2 are both refused before any register write.
    EXPECT_EQ(EDMAFreeChannelRegion(kMainBase, 0, EDMA_CHANNEL_TYPE_DMA, 64, EDMA_TRIG_MODE_MANUAL, 0, 0), 0u);
    EXPECT_EQ(EDMAFreeChannelRegion(kMainBase, 0, 2, 1, EDMA_TRIG_MODE_MANUAL, 0, 0), 0u);
    EXPECT_TRUE(stopLog().empty());
}

SIM_TEST(EdmaRegisters, LinkWritesTheLinkAndCopiesTheCodeIntoTheLinkedSet)
{
    // Set 5's options hold code field 0x23, bit 20 and the synchronisation bit.
    HW_WR_REG32_RAW(kSet(5), 0x00123000u | EDMA_OPT_SYNCDIM_MASK);
    // Word 5 of set 5: link in the low half, bCntReload in the high half.
    HW_WR_REG32_RAW(kSet(5) + 20, 0xABCDFFFFu);
    // Set 9's code field is clear and every other bit is set.
    HW_WR_REG32_RAW(kSet(9), 0xFFFC0FFFu);
    startLog();
    // Set 9 is at base + 0x4120. The low 16 bits of that address, 0x4120, go into set 5's link
    // field.
    EDMALinkChannel(kMainBase, 5, 9);
    stopLog();
    bool sixteenBitStore = false;
    for (const sim::Access &a : gLog) {
        // The link must arrive as one 16-bit store, which is why the high half survives.
        sixteenBitStore |= a.is_write && a.addr == kSet(5) + 20 && a.size == 2 && a.value == 0x4120u;
    }
    EXPECT_TRUE(sixteenBitStore);
    EXPECT_EQ(HW_RD_REG32_RAW(kSet(5) + 20), 0xABCD4120u);  // bCntReload kept
    // Only the code field 0x23 reaches set 9; bit 20 of set 5 is not copied.
    EXPECT_EQ(HW_RD_REG32_RAW(kSet(9)), 0xFFFC0FFFu | 0x00023000u);
}

SIM_TEST(EdmaRegisters, ChainKeepsItsBitsAndReplacesTheCodeWithTheTarget)
{
    struct Case {
        uint32_t opt;
        uint32_t options;
        uint32_t target;
        uint32_t expected;
    } const cases[] = {
        {0x00000000u, 0x00F00000u, 2, 0x00F02000u},
        {0xFFFFFFFFu, 0x00000000u, 0x41, 0xFF0C1FFFu},
        {0x12345678u, 0x0003F000u, 0, 0x12040678u},
    };
    // Each expected value is opt with bits 0xF3F000 cleared, ORed with options & 0xF00000, ORed
    // with the target's low six bits in the code field at bit 12. Row 1: 0xF00000 | 0x2000. Row 2:
    // 0xFF0C0FFF | 0x1000. Row 3: options 0x3F000 has no bit in 0xF00000, so it adds nothing.
    for (const Case &c : cases) {
        HW_WR_REG32_RAW(kSet(6), c.opt);
        EDMAChainChannel(kMainBase, 6, c.target, c.options);
        EXPECT_EQ(HW_RD_REG32_RAW(kSet(6)), c.expected) << std::hex << c.opt << " " << c.options;
    }
}

SIM_TEST(EdmaRegisters, ParameterSetWritesAndTheEmptyImage)
{
    EDMACCPaRAMEntry p;
    // Filled with 0xA5 so that init must clear every byte. A null pointer is accepted with no
    // effect.
    std::memset(&p, 0xA5, sizeof p);
    EDMACCPaRAMEntry_init(nullptr);
    EDMACCPaRAMEntry_init(&p);
    const EDMACCPaRAMEntry zero{};
    EXPECT_EQ(std::memcmp(&p, &zero, sizeof p), 0);

    // Fields in order: options, source, aCnt, bCnt, destination, source B index, destination B
    // index, link, bCntReload, source C index, destination C index, cCnt, and a final zero.
    p = EDMACCPaRAMEntry{0x11u, 0x22u, 3, 4, 0x55u, -6, 7, 0x8888, 9, -10, 11, 12, 0};
    startLog();
    EDMASetPaRAM(kMainBase, 100, &p);
    // Eight words, where a packed word carries two 16-bit fields, low field first. Negative
    // indices are stored as 16-bit two's complement: -6 becomes 0xFFFA and -10 becomes 0xFFF6,
    // leaving the upper half untouched.
    const Writes expected = {{kSet(100), 0x11u},      {kSet(100) + 4, 0x22u},         {kSet(100) + 8, 0x00040003u},
                             {kSet(100) + 12, 0x55u}, {kSet(100) + 16, 0x0007FFFAu},  {kSet(100) + 20, 0x00098888u},
                             {kSet(100) + 24, 0x000BFFF6u}, {kSet(100) + 28, 12u}};
    EXPECT_EQ(stopLog(), expected);
    startLog();
    // Writes word 7 alone, the cCnt word at +28. Word 6 must keep its value.
    EDMADmaSetPaRAMEntry(kMainBase, 100, 7, 0x0001ABCDu);
    EXPECT_EQ(stopLog(), (Writes{{kSet(100) + 28, 0x0001ABCDu}}));
    EXPECT_EQ(HW_RD_REG32_RAW(kSet(100) + 24), 0x000BFFF6u);
}

SIM_TEST(EdmaRegisters, InitializeAdmitsMapsAndQueuesOwnedChannelsAndZeroesSetsOnlyWhenAsked)
{
    // Null parameters make both calls fail.
    EXPECT_EQ(EDMAInitialize(kMainBase, nullptr), SystemP_FAILED);
    EXPECT_EQ(EDMADeinitialize(kMainBase, nullptr), SystemP_FAILED);

    // Nonzero words in the first and last sets reveal whether initialize zeroes the sets.
    HW_WR_REG32_RAW(kSet(0), 0x1234u);
    HW_WR_REG32_RAW(kSet(127), 0x5678u);
    EDMA_InitParams p{};
    p.regionId = 1;
    p.queNum = 3;
    p.initParamSet = 0;
    // With initParamSet 0, both sets keep the values written above.
    p.ownResource = {{0x00000005u, 0x80000000u}, 0x06u, {0x00000100u, 0u}, {0x1u, 0u, 0u, 0x80000000u}};
    EXPECT_EQ(EDMAInitialize(kMainBase, &p), SystemP_SUCCESS);
    EXPECT_EQ(HW_RD_REG32_RAW(kSet(0)), 0x1234u);
    EXPECT_EQ(HW_RD_REG32_RAW(kSet(127)), 0x5678u);
    // Region 1's low enable word is 0x105: bits 0 and 2 from the first field's low word, plus bit
    // 8 from the third field's low word.
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_RegionChannelEnable(1)), 0x105u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_RegionChannelEnableHigh(1)), 0x80000000u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_RegionQdmaEnable(1)), 0x06u);
    // Owned channels map to the set with the same number. Unowned channel 1 keeps 0.
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_ChannelParamMap(2)), 2u << 5);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_ChannelParamMap(63)), 63u << 5);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_ChannelParamMap(1)), 0u);  // not owned
    // Queue 3 in 4-bit fields. Channels 0 and 2 give 0x3 | 0x300, channel 63 gives 3 << 28 in map
    // 7, and QDMA channels 1 and 2 give 0x30 | 0x300.
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_ChannelQueueMap(0)), 0x00000303u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_ChannelQueueMap(7)), 0x30000000u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_QdmaQueueMap), 0x00000330u);

    p.initParamSet = 1;
    // With initParamSet 1, sets 0 and 127 are zeroed.
    EXPECT_EQ(EDMAInitialize(kMainBase, &p), SystemP_SUCCESS);
    EXPECT_EQ(HW_RD_REG32_RAW(kSet(0)), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kSet(127)), 0u);

    // Deinitialize clears the region's enables and the queue maps, but not the channel-to-set
    // maps.
    EXPECT_EQ(EDMADeinitialize(kMainBase, &p), SystemP_SUCCESS);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_RegionChannelEnable(1)), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_RegionChannelEnableHigh(1)), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_ChannelQueueMap(0)), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_QdmaQueueMap), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_ChannelParamMap(2)), 2u << 5);  // maps are left as they are
}

// ---------------------------------------------------------------------------
// Instance layer: open, close, handles

SIM_TEST(EdmaInstance, OpenCloseAndTheValuesOfAClosedInstance)
{
    HwiP_init();
    HwiP_enable();
    // open can only use the first two configuration entries.
    gEdmaConfigNum = 2;
    EDMA_init();
    // A closed instance has no handle. Its base reads 0 and its region 8, the same values returned
    // for null.
    EXPECT_EQ(EDMA_getHandle(0), nullptr);
    EXPECT_EQ(EDMA_getBaseAddr(&gEdmaConfig[0]), 0u);
    EXPECT_EQ(EDMA_getRegionId(&gEdmaConfig[0]), 8u);
    EXPECT_EQ(EDMA_getBaseAddr(nullptr), 0u);
    EXPECT_EQ(EDMA_getRegionId(nullptr), 8u);

    const EDMA_Params params = {1};
    EDMA_Handle h = EDMA_open(0, &params);
    // The handle is the address of the configuration entry.
    ASSERT_EQ(h, static_cast<EDMA_Handle>(&gEdmaConfig[0]));
    // Opening an instance that is already open fails.
    EXPECT_EQ(EDMA_open(0, &params), nullptr);
    EXPECT_EQ(EDMA_open(2, &params), nullptr);  // past the configured count
    EXPECT_EQ(EDMA_getHandle(0), h);
    EXPECT_EQ(EDMA_getHandle(1), nullptr);
    EXPECT_EQ(EDMA_getHandle(7), nullptr);
    EXPECT_EQ(EDMA_getBaseAddr(h), kMainBase);
    EXPECT_EQ(EDMA_getRegionId(h), 0u);
    EXPECT_EQ(EDMA_isInterruptEnabled(h), 1u);
    // Opening with interrupts enabled writes 0x1FD to this register and binds the master ISR in
    // slot 31, with the handle as its argument.
    EXPECT_EQ(HW_RD_REG32_RAW(0x56060214u), 0x1FDu);
    EXPECT_EQ(gHwiCtrl.isr[31], &EDMA_transferCompletionMasterIsrFxn);
    EXPECT_EQ(gHwiCtrl.isrArgs[31], h);

    EDMA_close(h);
    EDMA_close(h);  // closing twice does nothing
    EDMA_close(nullptr);
    EXPECT_EQ(EDMA_getHandle(0), nullptr);
    // Close unbinds slot 31 and returns the instance to the closed values.
    EXPECT_EQ(gHwiCtrl.isr[31], nullptr);
    EXPECT_EQ(HW_RD_REG32_RAW(0x56060214u), 0x1FDu);  // the mask stays
    EXPECT_EQ(EDMA_getBaseAddr(h), 0u);

    // Instance 1 is opened without interrupts. It has the accelerator base, no ISR in slot 33, and
    // its register reads 0x1FF.
    const EDMA_Params polled = {0};
    h = EDMA_open(1, &polled);
    EXPECT_EQ(EDMA_getBaseAddr(h), kAccelBase);
    EXPECT_EQ(EDMA_isInterruptEnabled(h), 0u);
    EXPECT_EQ(gHwiCtrl.isr[33], nullptr);
    EXPECT_EQ(HW_RD_REG32_RAW(0x560602ECu), 0x1FFu);
}

// ---------------------------------------------------------------------------
// Allocation

SIM_TEST(EdmaInstance, AllocationTable)
{
    startEdma(3, 1);
    EDMA_Handle all = EDMA_getHandle(0);
    EDMA_Handle some = EDMA_getHandle(2);
    struct Step {
        EDMA_Handle *handle;
        bool alloc;
        uint32_t type;
        uint32_t id;
        int32_t status;
        uint32_t idAfter;
    };
    // Each step passes in an id and checks the status and the id afterwards; a failed call leaves
    // the id as passed. 0xFFFF requests the lowest free id, skipping reserved channel 0. An
    // explicit id is refused when taken or out of range (QDMA 8, code 64, set 128). Freeing an id
    // that was never allocated succeeds.
    const Step steps[] = {
        // first fit, reserved channel 0 skipped by "any", but given on request
        {&all, true, EDMA_RESOURCE_TYPE_DMA, 0xFFFF, 0, 1},
        {&all, true, EDMA_RESOURCE_TYPE_DMA, 0xFFFF, 0, 2},
        {&all, true, EDMA_RESOURCE_TYPE_DMA, 0, 0, 0},
        {&all, true, EDMA_RESOURCE_TYPE_DMA, 0, -1, 0},
        {&all, true, EDMA_RESOURCE_TYPE_TCC, 0xFFFF, 0, 0},
        {&all, true, EDMA_RESOURCE_TYPE_QDMA, 0xFFFF, 0, 0},
        {&all, true, EDMA_RESOURCE_TYPE_QDMA, 7, 0, 7},
        {&all, true, EDMA_RESOURCE_TYPE_QDMA, 8, -1, 8},
        // explicit ids: taken, freed, taken again; range limits
        {&all, true, EDMA_RESOURCE_TYPE_PARAM, 90, 0, 90},
        {&all, true, EDMA_RESOURCE_TYPE_PARAM, 90, -1, 90},
        {&all, false, EDMA_RESOURCE_TYPE_PARAM, 90, 0, 90},
        {&all, true, EDMA_RESOURCE_TYPE_PARAM, 90, 0, 90},
        {&all, true, EDMA_RESOURCE_TYPE_TCC, 64, -1, 64},
        {&all, false, EDMA_RESOURCE_TYPE_PARAM, 128, -1, 128},
        {&all, false, EDMA_RESOURCE_TYPE_TCC, 5, 0, 5},  // not allocated: no error
        {&all, false, 4, 0, -1, 0},
        // a small share: ownership and its own reserved channel
        {&some, true, EDMA_RESOURCE_TYPE_DMA, 0xFFFF, 0, 5},
        {&some, true, EDMA_RESOURCE_TYPE_DMA, 4, 0, 4},
        {&some, true, EDMA_RESOURCE_TYPE_DMA, 8, -1, 8},
        {&some, true, EDMA_RESOURCE_TYPE_DMA, 0xFFFF, 0, 6},
        {&some, true, EDMA_RESOURCE_TYPE_DMA, 0xFFFF, 0, 7},
        {&some, true, EDMA_RESOURCE_TYPE_DMA, 0xFFFF, 0, 32},
        {&some, true, EDMA_RESOURCE_TYPE_DMA, 0xFFFF, -1, 0xFFFF},
        {&some, true, EDMA_RESOURCE_TYPE_TCC, 0xFFFF, 0, 40},
        {&some, true, EDMA_RESOURCE_TYPE_QDMA, 0xFFFF, 0, 2},
        {&some, true, EDMA_RESOURCE_TYPE_PARAM, 0xFFFF, 0, 126},
        {&some, true, EDMA_RESOURCE_TYPE_PARAM, 0xFFFF, 0, 127},
        {&some, true, EDMA_RESOURCE_TYPE_PARAM, 0xFFFF, -1, 0xFFFF},
    };
    int n = 0;
    for (const Step &s : steps) {
        uint32_t id = s.id;
        const int32_t status = s.alloc ? EDMA_allocResource(*s.handle, s.type, &id) : EDMA_freeResource(*s.handle, s.type, &id);
        EXPECT_EQ(status, s.status) << "step " << n;
        EXPECT_EQ(id, s.idAfter) << "step " << n;
        n++;
    }
    // The wrappers use their types.
    uint32_t id = 0xFFFF;
    // The steps above took code 0, channels 0, 1 and 2, and set 90. So the wrappers' 0xFFFF
    // requests get code 1, set 0 and channel 3.
    EXPECT_EQ(EDMA_allocTcc(all, &id), SystemP_SUCCESS);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(EDMA_freeTcc(all, &id), SystemP_SUCCESS);
    id = 0xFFFF;
    EXPECT_EQ(EDMA_allocParam(all, &id), SystemP_SUCCESS);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(EDMA_freeParam(all, &id), SystemP_SUCCESS);
    id = 0xFFFF;
    EXPECT_EQ(EDMA_allocDmaChannel(all, &id), SystemP_SUCCESS);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(EDMA_freeDmaChannel(all, &id), SystemP_SUCCESS);
    // A null handle or a null id pointer fails.
    EXPECT_EQ(EDMA_allocDmaChannel(nullptr, &id), SystemP_FAILED);
    EXPECT_EQ(EDMA_allocDmaChannel(all, nullptr), SystemP_FAILED);
    EXPECT_EQ(EDMA_freeDmaChannel(nullptr, &id), SystemP_FAILED);
}

SIM_TEST(EdmaInstance, ExhaustionLeavesTheIdAtAny)
{
    startEdma(1, 0);
    EDMA_Handle h = EDMA_getHandle(0);
    // The 128 sets are handed out in order, 0 to 127.
    for (uint32_t i = 0; i < 128; i++) {
        uint32_t id = 0xFFFF;
        ASSERT_EQ(EDMA_allocParam(h, &id), SystemP_SUCCESS);
        EXPECT_EQ(id, i);
    }
    uint32_t id = 0xFFFF;
    // When every set is taken the call fails and id keeps the 0xFFFF it was given.
    EXPECT_EQ(EDMA_allocParam(h, &id), SystemP_FAILED);
    EXPECT_EQ(id, 0xFFFFu);
    id = 77;
    EXPECT_EQ(EDMA_freeParam(h, &id), SystemP_SUCCESS);
    id = 0xFFFF;
    // With 77 the only free set, the 0xFFFF request returns it.
    EXPECT_EQ(EDMA_allocParam(h, &id), SystemP_SUCCESS);
    EXPECT_EQ(id, 77u);
}

SIM_TEST(EdmaInstance, AClosedInstanceAllocatesFreesAndUnregistersNothing)
{
    startEdma(1, 1);
    EDMA_Handle h = EDMA_getHandle(0);
    // Set 10 stays allocated across the close.
    uint32_t kept = 10;
    ASSERT_EQ(EDMA_allocParam(h, &kept), SystemP_SUCCESS);
    Edma_IntrObject record{};
    record.tccNum = 4;
    record.cbFxn = [](Edma_IntrHandle, void *) {};
    ASSERT_EQ(EDMA_registerIntr(h, &record), SystemP_SUCCESS);
    EDMA_close(h);

    uint32_t id = 0xFFFF;
    // With the instance closed, every call below fails and leaves the id unchanged.
    EXPECT_EQ(EDMA_allocDmaChannel(h, &id), SystemP_FAILED);
    EXPECT_EQ(id, 0xFFFFu);
    EXPECT_EQ(EDMA_freeParam(h, &kept), SystemP_FAILED);
    EXPECT_EQ(EDMA_registerIntr(h, &record), SystemP_FAILED);
    EXPECT_EQ(EDMA_unregisterIntr(h, &record), SystemP_FAILED);
    EXPECT_EQ(EDMA_freeResource(h, 9, &kept), SystemP_FAILED);

    // Allocations survive close and open until the next init.
    const EDMA_Params params = {1};
    // Reopening returns the same handle, and set 10 is still taken, so allocating it again fails.
    ASSERT_EQ(EDMA_open(0, &params), h);
    id = 10;
    EXPECT_EQ(EDMA_allocParam(h, &id), SystemP_FAILED);
    EXPECT_EQ(EDMA_freeParam(h, &kept), SystemP_SUCCESS);
    EDMA_close(h);
    // Init resets the allocations. The first 0xFFFF DMA request gives channel 1 again, because
    // channel 0 is still skipped.
    EDMA_init();
    ASSERT_EQ(EDMA_open(0, &params), h);
    id = 0xFFFF;
    EXPECT_EQ(EDMA_allocDmaChannel(h, &id), SystemP_SUCCESS);
    EXPECT_EQ(id, 1u);
}

TEST(EdmaInstanceDeathTest, OpeningWithoutParametersStopsOnTheAssertion)
{
    // Runs the body on a simulated core inside the death-test child. The assertion stop must end
    // it with code 65 and that message; std::exit(0) is reached only if open returns.
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    startEdma(0, 0);
                    // The count is set after startEdma, so instance 0 exists when the
                    // null-parameter open is attempted.
                    gEdmaConfigNum = 1;
                    (void)EDMA_open(0, nullptr);
                    std::exit(0);
                }),
                ::testing::ExitedWithCode(65), "assertion stop: NULL != prms");
}

TEST(EdmaInstanceDeathTest, AllocatingAnUnknownTypeStopsOnTheAssertion)
{
    // Allocation asserts on type 4, whereas freeResource with type 4 returns -1 in the allocation
    // table.
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    startEdma(1, 0);
                    uint32_t id = 0xFFFF;
                    (void)EDMA_allocResource(EDMA_getHandle(0), 4, &id);
                    std::exit(0);
                }),
                ::testing::ExitedWithCode(65), "assertion stop: FALSE");
}

// ---------------------------------------------------------------------------
// Completion callbacks

namespace {

std::vector<uint32_t> gCalls;  // codes of the callbacks, in call order

// The callback for makeRecord records. It checks that args carries the appData pointer, then
// appends the record's code.
void recordCall(Edma_IntrHandle intrHandle, void *args)
{
    EXPECT_EQ(args, &gCalls);
    gCalls.push_back(intrHandle->tccNum);
}

// Fields: code, appData, callback, and the two list links, which stay null until registration.
Edma_IntrObject makeRecord(uint32_t tcc) { return Edma_IntrObject{tcc, &gCalls, &recordCall, nullptr, nullptr}; }

// Completes code `tcc` with a 4-byte transfer on channel `ch` (set `ch`).
void complete(uint32_t ch, uint32_t tcc)
{
    // The destination offset of 4 x ch keeps each channel's 4 bytes separate. Completion raises
    // code tcc because the code field and the final-completion interrupt are both set.
    writeSimpleSet(ch, EDMA_OPT_SYNCDIM_MASK | (tcc << 12) | EDMA_OPT_TCINTEN_MASK, 0x22420000u, 0x22421000u + 4u * ch, 4);
    (void)EDMAEnableTransferRegion(kMainBase, 0, ch, EDMA_TRIG_MODE_MANUAL);
}

}  // namespace

SIM_TEST(EdmaInstance, RegistrationChecks)
{
    startEdma(3, 1);
    EDMA_Handle h = EDMA_getHandle(0);
    Edma_IntrObject a = makeRecord(3);
    Edma_IntrObject noCallback = makeRecord(4);
    noCallback.cbFxn = nullptr;
    EXPECT_EQ(EDMA_registerIntr(nullptr, &a), SystemP_FAILED);
    EXPECT_EQ(EDMA_registerIntr(h, nullptr), SystemP_FAILED);
    // A record without a callback is refused.
    EXPECT_EQ(EDMA_registerIntr(h, &noCallback), SystemP_FAILED);
    EXPECT_EQ(EDMA_unregisterIntr(h, nullptr), SystemP_FAILED);
    EXPECT_EQ(EDMA_unregisterIntr(h, &a), SystemP_FAILED);  // not registered

    // An instance opened without its interrupt takes no records and enables nothing.
    Edma_IntrObject b = makeRecord(40);
    // Handle 2 rejects the record and leaves controller 0's interrupt enables at 0.
    EXPECT_EQ(EDMA_registerIntr(EDMA_getHandle(2), &b), SystemP_FAILED);
    EXPECT_EQ(mainCtl().interrupt_enables(), 0u);

    EXPECT_EQ(EDMA_registerIntr(h, &a), SystemP_SUCCESS);
    // Registering enables the code's interrupt bit, 1 << 3; unregistering clears it again.
    EXPECT_EQ(mainCtl().interrupt_enables(), 1u << 3);
    EXPECT_EQ(EDMA_unregisterIntr(h, &a), SystemP_SUCCESS);
    EXPECT_EQ(mainCtl().interrupt_enables(), 0u);
}

SIM_TEST(EdmaInstance, RegisteringARecordTwiceFailsAndKeepsTheList)
{
    startEdma(1, 1);
    EDMA_Handle h = EDMA_getHandle(0);
    auto *object = gEdmaConfig[0].object;
    Edma_IntrObject a = makeRecord(1);
    Edma_IntrObject b = makeRecord(2);
    Edma_IntrObject c = makeRecord(3);
    // New records go to the tail, so after the refused repeats the list must still read a, b, c.
    ASSERT_EQ(EDMA_registerIntr(h, &a), SystemP_SUCCESS);
    EXPECT_EQ(EDMA_registerIntr(h, &a), SystemP_FAILED);  // the only record
    ASSERT_EQ(EDMA_registerIntr(h, &b), SystemP_SUCCESS);
    ASSERT_EQ(EDMA_registerIntr(h, &c), SystemP_SUCCESS);
    EXPECT_EQ(EDMA_registerIntr(h, &b), SystemP_FAILED);  // in the middle
    EXPECT_EQ(EDMA_registerIntr(h, &c), SystemP_FAILED);  // the last
    EXPECT_EQ(EDMA_registerIntr(h, &a), SystemP_FAILED);  // the first
    EXPECT_EQ(object->firstIntr, &a);
    EXPECT_EQ(a.nextIntr, &b);
    EXPECT_EQ(b.prevIntr, &a);
    EXPECT_EQ(b.nextIntr, &c);
    EXPECT_EQ(c.prevIntr, &b);
    EXPECT_EQ(c.nextIntr, nullptr);
    // Every record is still dispatched.
    gCalls.clear();
    complete(5, 3);
    complete(6, 2);
    complete(7, 1);
    // The three completions may be dispatched in one interrupt or several, so the test waits for
    // three calls and sorts them before comparing.
    while (gCalls.size() < 3) {
        Cpu_wfi();
    }
    std::sort(gCalls.begin(), gCalls.end());
    EXPECT_EQ(gCalls, (std::vector<uint32_t>{1, 2, 3}));
}

SIM_TEST(EdmaInstance, UnregisteringLeavesTheRestAndAnUnknownCodeStaysPending)
{
    startEdma(1, 1);
    EDMA_Handle h = EDMA_getHandle(0);
    auto *object = gEdmaConfig[0].object;
    Edma_IntrObject a = makeRecord(10);
    Edma_IntrObject b = makeRecord(11);
    Edma_IntrObject c = makeRecord(12);
    ASSERT_EQ(EDMA_registerIntr(h, &a), SystemP_SUCCESS);
    ASSERT_EQ(EDMA_registerIntr(h, &b), SystemP_SUCCESS);
    ASSERT_EQ(EDMA_registerIntr(h, &c), SystemP_SUCCESS);
    // Removing the middle record links its neighbours and nulls its own links.
    EXPECT_EQ(EDMA_unregisterIntr(h, &b), SystemP_SUCCESS);
    EXPECT_EQ(a.nextIntr, &c);
    EXPECT_EQ(c.prevIntr, &a);
    EXPECT_EQ(b.nextIntr, nullptr);
    EXPECT_EQ(b.prevIntr, nullptr);
    EXPECT_EQ(EDMA_unregisterIntr(h, &c), SystemP_SUCCESS);
    EXPECT_EQ(object->firstIntr, &a);
    EXPECT_EQ(a.nextIntr, nullptr);
    // c is no longer registered, so removing it again fails.
    EXPECT_EQ(EDMA_unregisterIntr(h, &c), SystemP_FAILED);

    gCalls.clear();
    // Code 12 has no record, so no callback runs and the code stays pending for a poll.
    complete(3, 12);
    waitIdle();
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(EDMAReadIntrStatusRegion(kMainBase, 0, 12), 1u);

    // Removing the first record makes the next one first.
    ASSERT_EQ(EDMA_registerIntr(h, &b), SystemP_SUCCESS);
    // a is the first record here; removing it makes b first, with no previous link.
    EXPECT_EQ(EDMA_unregisterIntr(h, &a), SystemP_SUCCESS);
    EXPECT_EQ(object->firstIntr, &b);
    EXPECT_EQ(b.prevIntr, nullptr);
}

SIM_TEST(EdmaInstance, CodesPendingTogetherAreDispatchedInListOrderInOneInterrupt)
{
    startEdma(1, 1);
    EDMA_Handle h = EDMA_getHandle(0);
    Edma_IntrObject high = makeRecord(40);
    Edma_IntrObject low = makeRecord(3);
    // Registered high first, so the list order is 40, then 3.
    ASSERT_EQ(EDMA_registerIntr(h, &high), SystemP_SUCCESS);
    ASSERT_EQ(EDMA_registerIntr(h, &low), SystemP_SUCCESS);
    gCalls.clear();
    // Both complete while the interrupt is masked.
    const uintptr_t key = HwiP_disable();
    // Both codes complete while the interrupt is masked, so a single interrupt sees both.
    complete(1, 3);
    complete(2, 40);
    waitIdle();
    EXPECT_TRUE(gCalls.empty());
    startLog();
    // Restoring lets the pending interrupt run; the log captures its writes.
    HwiP_restore(key);
    const Writes writes = stopLog();
    // List order, not code order, decides the order: 40 before 3. Its clear is likewise written
    // before code 3's.
    EXPECT_EQ(gCalls, (std::vector<uint32_t>{40, 3}));
    // One interrupt: the region's codes cleared, the aggregator status cleared,
    // the shared register written, then the evaluate.
    const Writes expected = {{kRegion0 + EDMA_InterruptClearHigh, 1u << 8},
                             {kRegion0 + EDMA_InterruptClear, 1u << 3},
                             {0x56060218u, 2u},
                             {0x560602F4u, 2u},
                             {kRegion0 + EDMA_InterruptEvaluate, 1u}};
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(mainCtl().pending_codes(), 0u);
}

SIM_TEST(EdmaInstance, CodesCompletingDuringACallbackAreDispatchedAfterTheEvaluate)
{
    startEdma(1, 1);
    EDMA_Handle h = EDMA_getHandle(0);
    static Edma_IntrObject first;
    static Edma_IntrObject second;
    // The first callback makes code 2 complete during its own dispatch. The test then requires
    // code 2's callback to follow code 1's.
    first = Edma_IntrObject{1, &gCalls,
                            [](Edma_IntrHandle r, void *) {
                                gCalls.push_back(r->tccNum);
                                complete(9, 2);  // a second completion while the first is handled
                                waitIdle();
                            },
                            nullptr, nullptr};
    second = makeRecord(2);
    ASSERT_EQ(EDMA_registerIntr(h, &first), SystemP_SUCCESS);
    ASSERT_EQ(EDMA_registerIntr(h, &second), SystemP_SUCCESS);
    gCalls.clear();
    complete(8, 1);
    while (gCalls.size() < 2) {
        Cpu_wfi();
    }
    EXPECT_EQ(gCalls, (std::vector<uint32_t>{1, 2}));
}

SIM_TEST(EdmaInstance, ReopeningDoesNotLeaveAnInterruptThatNobodyClears)
{
    // An interrupt that re-raises itself for ever would end the test here.
    sim::cpu::set_time_limit(sim::Machine::instance().bus().now() + sim::milliseconds(10));
    startEdma(1, 1);
    EDMA_Handle h = EDMA_getHandle(0);
    Edma_IntrObject record = makeRecord(5);
    ASSERT_EQ(EDMA_registerIntr(h, &record), SystemP_SUCCESS);
    EDMA_close(h);  // the record stays registered, its code enabled
    const EDMA_Params params = {1};
    ASSERT_EQ(EDMA_open(0, &params), h);  // the list starts empty again
    // Open empties the list and clears the interrupt enables, so code 5's completion raises
    // nothing.
    EXPECT_EQ(mainCtl().interrupt_enables(), 0u);

    gCalls.clear();
    complete(2, 5);
    waitIdle();
    for (int i = 0; i < 100; i++) {
        (void)HW_RD_REG32_RAW(kRegion0 + EDMA_InterruptPending);
    }
    EXPECT_TRUE(gCalls.empty());
    EXPECT_FALSE(sim::Machine::instance().scs().is_pending(31));
    EXPECT_EQ(sim::edma::aggregator(0).status(), 0u);
    EXPECT_EQ(EDMAReadIntrStatusRegion(kMainBase, 0, 5), 1u);  // left for a poll or a new record

    // A record registered again gets the completion.
    ASSERT_EQ(EDMA_registerIntr(h, &record), SystemP_SUCCESS);
    // Registering enables code 5 while it is still pending, which raises the interrupt and runs
    // the callback.
    while (gCalls.empty()) {
        Cpu_wfi();
    }
    EXPECT_EQ(gCalls, (std::vector<uint32_t>{5}));
}

SIM_TEST(EdmaInstance, AcceleratorSubsystemInstanceDispatchesOnItsOwnInterrupt)
{
    startEdma(2, 1);
    EDMA_Handle h = EDMA_getHandle(1);
    Edma_IntrObject record = makeRecord(6);
    ASSERT_EQ(EDMA_registerIntr(h, &record), SystemP_SUCCESS);
    // Reads 0x1FD here, against 0x1FF when this instance was opened without interrupts.
    EXPECT_EQ(HW_RD_REG32_RAW(0x560602ECu), 0x1FDu);
    // Channel 4 maps to set 4 on the accelerator controller. Set 4 completes code 6 after one
    // 8-byte array.
    EDMAChannelToParamMap(kAccelBase, 4, 4);
    EDMACCPaRAMEntry p;
    EDMACCPaRAMEntry_init(&p);
    p.opt = EDMA_OPT_SYNCDIM_MASK | (6u << 12) | EDMA_OPT_TCINTEN_MASK;
    p.srcAddr = 0x22420000u;
    p.destAddr = 0x22421000u;
    p.aCnt = 8;
    p.bCnt = 1;
    p.cCnt = 1;
    p.linkAddr = EDMA_LINK_NONE;
    EDMASetPaRAM(kAccelBase, 4, &p);
    gCalls.clear();
    startLog();
    (void)EDMAEnableTransferRegion(kAccelBase, 0, 4, EDMA_TRIG_MODE_MANUAL);
    while (gCalls.empty()) {
        Cpu_wfi();
    }
    const Writes writes = stopLog();
    EXPECT_EQ(gCalls, (std::vector<uint32_t>{6}));
    bool statusCleared = false;
    for (const auto &w : writes) {
        // This instance's dispatch must write 2 to 0x560602F0.
        statusCleared |= (w == std::pair<uint32_t, uint32_t>{0x560602F0u, 2u});
    }
    EXPECT_TRUE(statusCleared);
}

SIM_TEST(EdmaInstance, DeinitReleasesTheRegion)
{
    startEdma(1, 0);
    EDMA_Handle h = EDMA_getHandle(0);
    uint32_t id = 0xFFFF;
    // One channel is allocated before close, so deinit has an allocation to release.
    ASSERT_EQ(EDMA_allocDmaChannel(h, &id), SystemP_SUCCESS);
    EDMA_close(h);
    // Deinit clears region 0's two enable words and the first word of the instance's DMA channel
    // allocation record.
    EDMA_deinit();
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_RegionChannelEnable(0)), 0u);
    EXPECT_EQ(HW_RD_REG32_RAW(kMainBase + EDMA_RegionChannelEnableHigh(0)), 0u);
    EXPECT_EQ(gEdmaConfig[0].object->allocResource.dmaCh[0], 0u);
}
