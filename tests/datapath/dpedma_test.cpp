// The datapath's EDMA channel building, checked in the parameter sets the
// controller holds and by running the channels it builds.
#include <cstring>

#include <datapath/dpedma/dpedma.h>
#include <kernel/dpl/SystemP.h>

#include "datapath_test_config.h"
#include "hw_access.h"
#include "sim/models/edma.h"
#include "sim/testing.h"

namespace {

// All parameter-set reads and busy checks in these tests go to simulated controller 1.
sim::edma::Controller &ctrl() { return sim::edma::controller(1); }
// Word w of parameter set `set` as the controller holds it. The tests below read word 0 as
// options, word 1 as source, word 2 as packed counts, word 3 as destination, word 5 as the link
// (low half) plus B reload (high half), word 6 as C indexes and word 7's low half as the C count.
uint32_t word(uint32_t set, uint32_t w) { return ctrl().param_word(set, w); }

// Each index gets a distinct value, so every field of a written set can be told apart from the
// others.
DPEDMA_syncABCfg geometry()
{
    DPEDMA_syncABCfg g;
    // Zeroes every field not set below.
    std::memset(&g, 0, sizeof g);
    g.srcAddress = 0x22420000u;
    g.destAddress = 0x22421000u;
    g.aCount = 16;
    g.bCount = 4;
    g.cCount = 7;
    g.srcBIdx = 16;
    g.dstBIdx = 32;
    g.srcCIdx = 64;
    g.dstCIdx = 128;
    return g;
}

void onDone(Edma_IntrHandle, void *) {}

// Mask of the six-bit code field, bits 12 to 17 of the option word. The option word is compared
// twice, outside this field and inside it, so a wrong code is reported apart from a wrong flag.
constexpr uint32_t kTccBits = 0x3Fu << 12;
// AB-sync flag of the option word.
constexpr uint32_t kOptAB = 1u << 2;

}  // namespace

SIM_TEST(Dpedma, RefusesMissingGeometryAndClosedInstance)
{
    Devices d = openDevices();
    // Channel 10 with shadow set 70: the same numbers the last test builds for real.
    DPEDMA_ChanCfg ch = {10, 0, 70, 0, 0, 0};
    EDMA_Object *obj = gEdmaConfig[0].object;
    // First word of the channel allocation map, covering channels 0 to 31, kept to show that each
    // refusal leaves it as it was.
    const uint32_t allocated = obj->allocResource.dmaCh[0];
    EXPECT_EQ(DPEDMA_configSyncAB(d.edma, &ch, nullptr, nullptr, false, false, false, nullptr, nullptr, nullptr),
              DPEDMA_EINVAL);
    EXPECT_EQ(obj->allocResource.dmaCh[0], allocated);
    // A callback is reported on the chaining channel's code: without a
    // chaining record it is refused before anything is allocated.
    DPEDMA_syncABCfg g = geometry();
    Edma_IntrObject intr;
    EXPECT_EQ(DPEDMA_configSyncAB(d.edma, &ch, nullptr, &g, false, false, true, onDone, nullptr, &intr), DPEDMA_EINVAL);
    EXPECT_EQ(obj->allocResource.dmaCh[0], allocated);
    // Once the instance is closed, building reports the base-address error, and the link and
    // manual-trigger helpers return -1.
    EDMA_close(d.edma);
    EXPECT_EQ(DPEDMA_configSyncAB(d.edma, &ch, nullptr, &g, false, false, false, nullptr, nullptr, nullptr),
              DPEDMA_EDMA_BASE_ADDR);
    EXPECT_EQ(DPEDMA_linkParamSets(d.edma, 1, 2), -1);
    EXPECT_EQ(DPEDMA_edmaStartTransferManualTrigger(d.edma, 3), -1);
}

SIM_TEST(Dpedma, OptionWordFollowsTheChainingRecord)
{
    Devices d = openDevices();
    // Expected option words. A chaining record {5, true, false} puts 5 in the code field and sets
    // bit 23. Without a record, the final-interrupt flag sets bit 20 and the intermediate flag bit
    // 21. Transfer type 1 adds the AB flag.
    const struct {
        uint32_t channel;
        bool chaining;
        uint8_t transferType;  // 1 AB, 0 A
        bool intermediateIrq, finalIrq;
        uint32_t opt;
    } cases[] = {
        {10, true, 1, false, false, kOptAB | (5u << 12) | (1u << 23)},
        {11, false, 1, true, true, kOptAB | (1u << 20) | (1u << 21)},
        {12, false, 0, true, false, (1u << 21)},
    };
    for (const auto &tc : cases) {
        // The shadow set is channel + 60, e.g. 70 for channel 10.
        DPEDMA_ChanCfg ch = {tc.channel, 0, static_cast<uint16_t>(tc.channel + 60u), 0, 0, 0};
        DPEDMA_ChainingCfg chain = {5, true, false};
        DPEDMA_syncABCfg g = geometry();
        ASSERT_EQ(DPEDMA_configSyncTransfer(d.edma, &ch, tc.chaining ? &chain : nullptr, &g, false, tc.intermediateIrq,
                                            tc.finalIrq, nullptr, nullptr, nullptr, tc.transferType),
                  SystemP_SUCCESS);
        EXPECT_EQ(word(tc.channel, 0) & ~kTccBits, tc.opt & ~kTccBits) << "channel " << tc.channel;
        EXPECT_EQ(word(tc.channel, 0) & kTccBits, tc.opt & kTccBits) << "channel " << tc.channel;
        // The shadow holds the same transfer and links to itself; the set links to the shadow.
        const uint32_t shadow = tc.channel + 60u;
        // Word 5 is left out; its link half is checked on its own below.
        for (uint32_t w : {0u, 1u, 2u, 3u, 4u, 6u, 7u}) {
            EXPECT_EQ(word(shadow, w), word(tc.channel, w)) << "word " << w;
        }
        // For shadow 70 both links read 0x4000 + 32·70 = 0x48C0, so the set reloads from the
        // shadow and the shadow from itself.
        EXPECT_EQ(word(tc.channel, 5) & 0xFFFFu, 0x4000u + 32u * shadow);
        EXPECT_EQ(word(shadow, 5) & 0xFFFFu, 0x4000u + 32u * shadow);
    }
}

SIM_TEST(Dpedma, SingleFrameAndPresetSets)
{
    Devices d = openDevices();
    // In this test the second field, 30, is the set configSyncA writes and the fourth, 81, the set
    // it links to. configSyncA_singleFrame writes set 20 for channel 20.
    DPEDMA_ChanCfg ch = {20, 30, 80, 81, 0, 0};
    DPEDMA_syncACfg g = geometry();
    ASSERT_EQ(DPEDMA_configSyncA_singleFrame(d.edma, &ch, nullptr, &g, false, false, false, nullptr, nullptr, nullptr),
              SystemP_SUCCESS);
    EXPECT_EQ(word(20, 7) & 0xFFFFu, 1u);                   // cCnt forced to 1
    EXPECT_EQ(word(20, 6), 0u);                              // C indexes 0
    EXPECT_EQ(word(20, 5) >> 16, 4u);                        // bCntReload = bCount
    // The single-frame form builds an A-sync transfer, so the AB flag is clear.
    EXPECT_EQ(word(20, 0) & kOptAB, 0u);
    // configSyncA writes the given sets and allocates nothing.
    EDMA_Object *obj = gEdmaConfig[0].object;
    const uint32_t allocated = obj->allocResource.dmaCh[0];
    ASSERT_EQ(DPEDMA_configSyncA(d.edma, &ch, nullptr, &g, false, false, false, nullptr, nullptr, nullptr),
              SystemP_SUCCESS);
    EXPECT_EQ(obj->allocResource.dmaCh[0], allocated);
    // Unlike the single-frame form, configSyncA keeps the geometry's C count of 7.
    EXPECT_EQ(word(30, 7) & 0xFFFFu, 7u);
    // The link to set 81 is 0x4000 + 32·81 = 0x4A20.
    EXPECT_EQ(word(30, 5) & 0xFFFFu, 0x4000u + 32u * 81u);
    EXPECT_EQ(word(81, 1), 0x22420000u);
}

SIM_TEST(Dpedma, AddressUpdatesAndTranslation)
{
    Devices d = openDevices();
    DPEDMA_ChanCfg ch = {21, 0, 82, 0, 0, 0};
    DPEDMA_syncABCfg g = geometry();
    ASSERT_EQ(DPEDMA_configSyncAB(d.edma, &ch, nullptr, &g, false, false, false, nullptr, nullptr, nullptr),
              SystemP_SUCCESS);
    // A source of 0 leaves word 1 as built; only the destination word changes.
    EXPECT_EQ(DPEDMA_updateAddressAndTrigger(d.edma, 0, 0x22422000u, 21, 0), SystemP_SUCCESS);
    EXPECT_EQ(word(21, 1), 0x22420000u);
    EXPECT_EQ(word(21, 3), 0x22422000u);
    // The packed value (B count high, A count low) is stored as given.
    EXPECT_EQ(DPEDMA_setBcntAcnt(d.edma, 21, 0x00030020u), SystemP_SUCCESS);
    EXPECT_EQ(word(21, 2), 0x00030020u);
    // Relinks set 21 to set 90: 0x4000 + 32·90 = 0x4B40.
    EXPECT_EQ(DPEDMA_linkParamSets(d.edma, 21, 90), SystemP_SUCCESS);
    EXPECT_EQ(word(21, 5) & 0xFFFFu, 0x4000u + 32u * 90u);
    const struct {
        uint32_t in, out;
    } cases[] = {{0x00420000u, 0x22420000u}, {0x00400000u, 0x22400000u}, {0x00480000u, 0x00480000u},
                 {0x55000000u, 0x55000000u}};
    // The first two inputs gain 0x22000000; the other two pass through unchanged.
    for (const auto &tc : cases) {
        EXPECT_EQ(DPEDMA_local2Global(tc.in), tc.out);
    }
}

SIM_TEST(Dpedma, TwoSourceSignatureAlternates)
{
    Devices d = openDevices();
    DPEDMA_ChanCfg ch = {28, 0, 66, 0, 0, 0};
    // Expected: two 4-byte reads (A count 4, B count 2), a source step of 4 in word 4, and set 66
    // linked to itself with a B reload of 2, so the same two reads repeat on every trigger.
    ASSERT_EQ(DPEDMAHWA_configTwoHotSignature(d.edma, &ch, d.hwa, 2, 3, false), SystemP_SUCCESS);
    EXPECT_EQ(word(28, 1), 0x55010000u + 0xA8u);
    EXPECT_EQ(word(28, 3), 0x55010004u);
    EXPECT_EQ(word(28, 2), 4u | (2u << 16));
    EXPECT_EQ(word(28, 4) & 0xFFFFu, 4u);
    EXPECT_EQ(word(28, 5), (0x4000u + 32u * 66u) | (2u << 16));
    // The one-hot form refuses a null HWA handle.
    ASSERT_EQ(DPEDMAHWA_configOneHotSignature(d.edma, &ch, nullptr, 2, false), DPEDMA_EINVAL);
}

namespace {

// Counts completion callbacks across both builds of the freed-channel test, which resets it first.
uint32_t gDone = 0;
void countDone(Edma_IntrHandle, void *) { gDone++; }

// Runs the controller until it has nothing left to do.
void waitIdle()
{
    // The loop ends only when the simulated controller reports idle, so a transfer that never
    // completes hangs here.
    const uint32_t pending = EDMA_getBaseAddr(EDMA_getHandle(0)) + 0x1000u + EDMA_InterruptPending;
    while (ctrl().busy()) {
        (void)HW_RD_REG32_RAW(pending);
    }
}

// One bit per id, 32 ids per word: id 70 is bit 6 of word 2.
bool allocated(const uint32_t *map, uint32_t id) { return (map[id / 32u] & (1u << (id % 32u))) != 0u; }

}  // namespace

SIM_TEST(Dpedma, FreedChannelIsReleasedSilencedAndCanBeBuiltAgain)
{
    // An event-triggered copy with its completion reported on its own code.
    // Released (its callback unregistered first, while the region still
    // admits its code), the same channel, code and sets can be built again;
    // released again, a hardware event neither moves data nor reports.
    Devices d = openDevices();
    EDMA_Object *obj = gEdmaConfig[0].object;
    alignas(8) static uint8_t src[16], dst[16];
    const uint32_t channel = 10, shadow = 70;
    // The record chains the channel to itself, so completion is reported on its own code, 10, and
    // a callback is accepted.
    DPEDMA_ChainingCfg chain = {channel, false, false};
    DPEDMA_syncABCfg g;
    std::memset(&g, 0, sizeof g);
    g.srcAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(src));
    g.destAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(dst));
    // One 16-byte row in one frame: a single event copies all of src.
    g.aCount = sizeof src;
    g.bCount = 1;
    g.cCount = 1;
    static Edma_IntrObject intr;
    gDone = 0;
    // Fills src with the given byte, clears dst, raises the channel's hardware event and waits
    // until the controller is idle.
    auto copyOnEvent = [&](uint8_t fill) {
        std::memset(src, fill, sizeof src);
        std::memset(dst, 0, sizeof dst);
        sim::Machine::instance().bus().dma_event(ctrl().id(), channel);
        waitIdle();
    };
    auto release = [&] {
        ASSERT_EQ(EDMA_unregisterIntr(d.edma, &intr), SystemP_SUCCESS);
        // The free call zeroes each number it is passed, so after release the four sum to 0.
        uint32_t dmaCh = channel, tcc = channel, param = channel, shadowParam = shadow;
        DPEDMA_freeEDMAChannel(d.edma, &dmaCh, &tcc, &param, &shadowParam);
        EXPECT_EQ(dmaCh + tcc + param + shadowParam, 0u);
        EXPECT_FALSE(allocated(obj->allocResource.dmaCh, channel));
        EXPECT_FALSE(allocated(obj->allocResource.tcc, channel));
        EXPECT_FALSE(allocated(obj->allocResource.paramSet, channel));
        EXPECT_FALSE(allocated(obj->allocResource.paramSet, shadow));
    };
    // The second build succeeds only if the first release returned the channel, the code and both
    // sets.
    for (uint8_t round = 1; round <= 2; ++round) {
        SCOPED_TRACE(::testing::Message() << "build " << int{round});
        // The builder stops the program if any of its numbers is still taken.
        DPEDMA_ChanCfg ch = {channel, 0, shadow, 0, 0, 0};
        ASSERT_EQ(DPEDMA_configSyncAB(d.edma, &ch, &chain, &g, true, false, true, countDone, nullptr, &intr),
                  SystemP_SUCCESS);
        EXPECT_TRUE(allocated(obj->allocResource.dmaCh, channel));
        copyOnEvent(round);
        // The last copied byte equals the round's fill, 1 and then 2.
        EXPECT_EQ(dst[15], round);
        EXPECT_EQ(gDone, round);
        release();
    }
    // After the second release the event must change nothing: dst stays zero and no third callback
    // arrives.
    copyOnEvent(0x22);
    const uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(dst, zero, sizeof dst), 0) << "a released channel still copies on its event";
    EXPECT_EQ(gDone, 2u);
    // Bit 10 of the pending codes stays clear.
    EXPECT_EQ(ctrl().pending_codes() & (uint64_t{1} << channel), 0u);
}
