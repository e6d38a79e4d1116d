// The enhanced DMA controller (EDMA): channel controller, transfer engine and
// the interrupt aggregator registers that forward its completion interrupt.
//
// The rules of the engine are in README.md beside this file. In short: a
// trigger (manual, peripheral event or chain) latches a channel; at each
// step the channel controller serves every latched channel, lowest number
// first, turning it into one transfer request and updating (or linking) the
// channel's parameter set; the transfer engine then moves the requests, in
// order, through the bus at kBytesPerStep bytes per step and signals each
// one's completion when its last byte has landed.
//
// Simplifications: one transfer engine serves every event queue in order of
// request (queue numbers and priorities are stored only); QDMA channels keep
// their registers but run no transfers; no error conditions are detected
// (ErrorClear has no effect); only region 0's completion interrupt is wired
// to the aggregator; option bits other than 2, 12-17 and 20-23 have no effect.
#include "sim/models/edma.h"

#include <cinttypes>
#include <cstring>

#include "sim/machine.h"
#include "sim/models.h"
#include "sim/report.h"

namespace sim::edma {

namespace {

// Global registers.
constexpr uint32_t kChannelParamMap = 0x100;  // + 4n, n 0..63
constexpr uint32_t kQdmaChannelParamMap = 0x200;  // + 4n, n 0..7
constexpr uint32_t kChannelQueueMap = 0x240;  // + 4m, m 0..7
constexpr uint32_t kQdmaQueueMap = 0x260;
constexpr uint32_t kMissedEventClear = 0x308;
constexpr uint32_t kMissedEventClearHigh = 0x30C;
constexpr uint32_t kQdmaMissedEventClear = 0x314;
constexpr uint32_t kErrorClear = 0x31C;
constexpr uint32_t kRegionChannelEnable = 0x340;  // + 8r
constexpr uint32_t kRegionChannelEnableHigh = 0x344;  // + 8r
constexpr uint32_t kRegionQdmaEnable = 0x380;  // + 4r
constexpr uint32_t kRegionBlocks = 0x1000;  // + 0x200r
constexpr uint32_t kRegionBlockSize = 0x200;
constexpr uint32_t kParamBase = 0x4000;

// Shadow-region registers (offsets in the region's block).
constexpr uint32_t kEventClear = 0x08;
constexpr uint32_t kEventClearHigh = 0x0C;
constexpr uint32_t kEventSet = 0x10;
constexpr uint32_t kEventSetHigh = 0x14;
constexpr uint32_t kEventEnableClear = 0x28;
constexpr uint32_t kEventEnableClearHigh = 0x2C;
constexpr uint32_t kEventEnableSet = 0x30;
constexpr uint32_t kEventEnableSetHigh = 0x34;
constexpr uint32_t kSecondaryEventClear = 0x40;
constexpr uint32_t kSecondaryEventClearHigh = 0x44;
constexpr uint32_t kInterruptEnableClear = 0x58;
constexpr uint32_t kInterruptEnableClearHigh = 0x5C;
constexpr uint32_t kInterruptEnableSet = 0x60;
constexpr uint32_t kInterruptEnableSetHigh = 0x64;
constexpr uint32_t kInterruptPending = 0x68;
constexpr uint32_t kInterruptPendingHigh = 0x6C;
constexpr uint32_t kInterruptClear = 0x70;
constexpr uint32_t kInterruptClearHigh = 0x74;
constexpr uint32_t kInterruptEvaluate = 0x78;
constexpr uint32_t kQdmaEventEnableClear = 0x88;
constexpr uint32_t kQdmaEventEnableSet = 0x8C;
constexpr uint32_t kQdmaSecondaryEventClear = 0x94;

// Register fields.
constexpr uint32_t kParamMapSet = 0x3FE0u;         // bits 13:5
constexpr uint32_t kQdmaParamMapFields = 0x3FFCu;  // set in 13:5, trigger word in 4:2
constexpr uint32_t kQueueFields = 0x77777777u;     // eight 3-bit queue numbers
constexpr uint32_t kQdmaMask = 0xFFu;
constexpr uint32_t kEvaluate = 1u << 0;

// Option word.
constexpr uint32_t kOptSyncAB = 1u << 2;
constexpr uint32_t kOptCodeShift = 12;
constexpr uint32_t kOptCodeMask = 0x3Fu;
constexpr uint32_t kOptFinalInterrupt = 1u << 20;
constexpr uint32_t kOptIntermediateInterrupt = 1u << 21;
constexpr uint32_t kOptFinalChain = 1u << 22;
constexpr uint32_t kOptIntermediateChain = 1u << 23;

// Parameter-set words.
constexpr uint32_t kWordOpt = 0;
constexpr uint32_t kWordSrc = 1;
constexpr uint32_t kWordCounts = 2;  // aCnt | bCnt << 16
constexpr uint32_t kWordDst = 3;
constexpr uint32_t kWordBIndexes = 4;
constexpr uint32_t kWordLink = 5;  // linkAddr | bCntReload << 16
constexpr uint32_t kWordCIndexes = 6;
constexpr uint32_t kWordCCount = 7;
constexpr uint32_t kNoLink = 0xFFFFu;

// Only region 0's completion interrupt reaches the aggregator.
constexpr uint32_t kWiredRegion = 0;

uint64_t low(uint32_t v) { return v; }
uint64_t high(uint32_t v) { return static_cast<uint64_t>(v) << 32; }
int32_t lower_half(uint32_t w) { return static_cast<int16_t>(w & 0xFFFFu); }
int32_t upper_half(uint32_t w) { return static_cast<int16_t>(w >> 16); }

}  // namespace

Controller::Controller(const char *name, uint32_t id, Aggregator &aggregator)
    : Device(name), id_(id), aggregator_(aggregator), step_event_(&Controller::on_step, this)
{
}

void Controller::reset()
{
    bus().scheduler().cancel(step_event_);
    s_ = State{};
}

void Controller::clear_param_memory() { std::memset(s_.param, 0, sizeof s_.param); }

uint32_t Controller::word(uint32_t set, uint32_t index) const
{
    uint32_t v;
    std::memcpy(&v, &s_.param[set * 32u + index * 4u], 4);
    return v;
}

void Controller::set_word(uint32_t set, uint32_t index, uint32_t value)
{
    std::memcpy(&s_.param[set * 32u + index * 4u], &value, 4);
}

uint32_t Controller::param_word(uint32_t set, uint32_t index) const { return word(set, index); }

// ---------------------------------------------------------------------------
// Registers

uint32_t Controller::read(uint32_t offset, uint32_t size)
{
    if (offset >= kParamBase) {
        uint32_t v = 0;
        std::memcpy(&v, &s_.param[offset - kParamBase], size);
        return v;
    }
    if (size != 4) {
        bad_width(offset, size);
    }
    if (offset >= kRegionBlocks) {
        const uint32_t region = (offset - kRegionBlocks) / kRegionBlockSize;
        if (region < kRegions) {
            return read_region(region, (offset - kRegionBlocks) % kRegionBlockSize);
        }
        unknown_register(offset, size, false);
    }
    return read_global(offset);
}

// No register read has an effect; the values change only in writes and in
// the transfer engine's steps and DMA events, which are scheduled events or
// follow a write to some block.
Time Controller::read_stable_until(uint32_t offset, uint32_t size) const
{
    if (offset >= kParamBase) {
        return kNever;  // parameter memory
    }
    if (size != 4) {
        return 0;
    }
    if (offset >= kRegionBlocks) {
        const uint32_t region = (offset - kRegionBlocks) / kRegionBlockSize;
        return region < kRegions ? region_read_stable_until((offset - kRegionBlocks) % kRegionBlockSize) : 0;
    }
    return global_read_stable_until(offset);
}

Time Controller::global_read_stable_until(uint32_t offset)
{
    if ((offset >= kChannelParamMap && offset < kChannelParamMap + 4 * kDmaChannels) ||
        (offset >= kQdmaChannelParamMap && offset < kQdmaChannelParamMap + 4 * kQdmaChannels) ||
        (offset >= kChannelQueueMap && offset < kChannelQueueMap + 4 * (kDmaChannels / 8)) ||
        (offset >= kRegionChannelEnable && offset < kRegionChannelEnable + 8 * kRegions) ||
        (offset >= kRegionQdmaEnable && offset < kRegionQdmaEnable + 4 * kRegions)) {
        return kNever;  // the channel, queue and region maps
    }
    switch (offset) {
    case kQdmaQueueMap:
    case kMissedEventClear:
    case kMissedEventClearHigh:
    case kQdmaMissedEventClear:
    case kErrorClear:
        return kNever;
    default:
        return 0;
    }
}

Time Controller::region_read_stable_until(uint32_t reg)
{
    switch (reg) {
    case kInterruptPending:
    case kInterruptPendingHigh:
    case kEventClear:
    case kEventClearHigh:
    case kEventSet:
    case kEventSetHigh:
    case kEventEnableClear:
    case kEventEnableClearHigh:
    case kEventEnableSet:
    case kEventEnableSetHigh:
    case kSecondaryEventClear:
    case kSecondaryEventClearHigh:
    case kInterruptEnableClear:
    case kInterruptEnableClearHigh:
    case kInterruptEnableSet:
    case kInterruptEnableSetHigh:
    case kInterruptClear:
    case kInterruptClearHigh:
    case kInterruptEvaluate:
    case kQdmaEventEnableClear:
    case kQdmaEventEnableSet:
    case kQdmaSecondaryEventClear:
        return kNever;
    default:
        return 0;
    }
}

void Controller::write(uint32_t offset, uint32_t size, uint32_t value)
{
    if (offset >= kParamBase) {
        write_param(offset - kParamBase, size, value);
        return;
    }
    if (size != 4) {
        bad_width(offset, size);
    }
    if (offset >= kRegionBlocks) {
        const uint32_t region = (offset - kRegionBlocks) / kRegionBlockSize;
        if (region < kRegions) {
            write_region(region, (offset - kRegionBlocks) % kRegionBlockSize, value);
            return;
        }
        unknown_register(offset, size, true);
    }
    write_global(offset, value);
}

uint32_t Controller::read_global(uint32_t offset)
{
    if (offset >= kChannelParamMap && offset < kChannelParamMap + 4 * kDmaChannels) {
        return s_.channel_param_map[(offset - kChannelParamMap) / 4];  // ChannelParamMap(n)
    }
    if (offset >= kQdmaChannelParamMap && offset < kQdmaChannelParamMap + 4 * kQdmaChannels) {
        return s_.qdma_param_map[(offset - kQdmaChannelParamMap) / 4];  // QdmaChannelParamMap(n)
    }
    if (offset >= kChannelQueueMap && offset < kChannelQueueMap + 4 * (kDmaChannels / 8)) {
        return s_.channel_queue_map[(offset - kChannelQueueMap) / 4];  // ChannelQueueMap(m)
    }
    if (offset >= kRegionChannelEnable && offset < kRegionChannelEnable + 8 * kRegions) {
        const uint64_t enable = s_.region_enable[(offset - kRegionChannelEnable) / 8];
        // RegionChannelEnable(r) and RegionChannelEnableHigh(r)
        return (offset % 8 == 0) ? static_cast<uint32_t>(enable) : static_cast<uint32_t>(enable >> 32);
    }
    if (offset >= kRegionQdmaEnable && offset < kRegionQdmaEnable + 4 * kRegions) {
        return s_.region_qdma_enable[(offset - kRegionQdmaEnable) / 4];  // RegionQdmaEnable(r)
    }
    switch (offset) {
    case kQdmaQueueMap:
        return s_.qdma_queue_map;
    case kMissedEventClear:
    case kMissedEventClearHigh:
    case kQdmaMissedEventClear:
    case kErrorClear:
        return 0;  // write-only: reads as 0
    default:
        unknown_register(offset, 4, false);
    }
}

void Controller::write_global(uint32_t offset, uint32_t value)
{
    if (offset >= kChannelParamMap && offset < kChannelParamMap + 4 * kDmaChannels) {
        s_.channel_param_map[(offset - kChannelParamMap) / 4] = value & kParamMapSet;
        return;
    }
    if (offset >= kQdmaChannelParamMap && offset < kQdmaChannelParamMap + 4 * kQdmaChannels) {
        s_.qdma_param_map[(offset - kQdmaChannelParamMap) / 4] = value & kQdmaParamMapFields;
        return;
    }
    if (offset >= kChannelQueueMap && offset < kChannelQueueMap + 4 * (kDmaChannels / 8)) {
        s_.channel_queue_map[(offset - kChannelQueueMap) / 4] = value & kQueueFields;
        return;
    }
    if (offset >= kRegionChannelEnable && offset < kRegionChannelEnable + 8 * kRegions) {
        uint64_t &enable = s_.region_enable[(offset - kRegionChannelEnable) / 8];
        enable = (offset % 8 == 0) ? ((enable & ~low(~0u)) | low(value)) : ((enable & ~high(~0u)) | high(value));
        update_interrupts(false);
        return;
    }
    if (offset >= kRegionQdmaEnable && offset < kRegionQdmaEnable + 4 * kRegions) {
        s_.region_qdma_enable[(offset - kRegionQdmaEnable) / 4] = value & kQdmaMask;
        return;
    }
    switch (offset) {
    case kQdmaQueueMap:
        s_.qdma_queue_map = value & kQueueFields;
        return;
    case kMissedEventClear:
        s_.missed &= ~low(value);
        return;
    case kMissedEventClearHigh:
        s_.missed &= ~high(value);
        return;
    case kQdmaMissedEventClear:
        s_.qdma_missed &= ~(value & kQdmaMask);
        return;
    case kErrorClear:
        return;  // no error conditions are modelled
    default:
        unknown_register(offset, 4, true);
    }
}

// A shadow region sees and changes only the channels and codes admitted to it.
uint32_t Controller::read_region(uint32_t region, uint32_t reg)
{
    const uint64_t admitted = s_.region_enable[region];
    switch (reg) {
    case kInterruptPending:
        return static_cast<uint32_t>(s_.pending & admitted);
    case kInterruptPendingHigh:
        return static_cast<uint32_t>((s_.pending & admitted) >> 32);
    case kEventClear:
    case kEventClearHigh:
    case kEventSet:
    case kEventSetHigh:
    case kEventEnableClear:
    case kEventEnableClearHigh:
    case kEventEnableSet:
    case kEventEnableSetHigh:
    case kSecondaryEventClear:
    case kSecondaryEventClearHigh:
    case kInterruptEnableClear:
    case kInterruptEnableClearHigh:
    case kInterruptEnableSet:
    case kInterruptEnableSetHigh:
    case kInterruptClear:
    case kInterruptClearHigh:
    case kInterruptEvaluate:
    case kQdmaEventEnableClear:
    case kQdmaEventEnableSet:
    case kQdmaSecondaryEventClear:
        return 0;  // write-only: reads as 0
    default:
        unknown_register(kRegionBlocks + region * kRegionBlockSize + reg, 4, false);
    }
}

void Controller::write_region(uint32_t region, uint32_t reg, uint32_t value)
{
    const uint64_t admitted = s_.region_enable[region];
    const uint32_t qdma_admitted = s_.region_qdma_enable[region];
    const uint64_t lo = low(value) & admitted;
    const uint64_t hi = high(value) & admitted;
    switch (reg) {
    case kEventClear:
    case kEventClearHigh: {
        const uint64_t bits = (reg == kEventClear) ? lo : hi;
        s_.latched &= ~bits;
        s_.bypass &= ~bits;
        return;
    }
    case kEventSet:
    case kEventSetHigh: {
        const uint64_t bits = (reg == kEventSet) ? lo : hi;
        for (uint32_t ch = 0; ch < kDmaChannels; ch++) {
            if ((bits >> ch) & 1u) {
                trigger(ch, true);
            }
        }
        return;
    }
    case kEventEnableClear:
        s_.event_enable &= ~lo;
        return;
    case kEventEnableClearHigh:
        s_.event_enable &= ~hi;
        return;
    case kEventEnableSet:
    case kEventEnableSetHigh:
        s_.event_enable |= (reg == kEventEnableSet) ? lo : hi;
        if ((s_.latched & s_.event_enable) != 0) {
            arm_step();  // events latched earlier can be served now
        }
        return;
    case kSecondaryEventClear:
        s_.secondary &= ~lo;
        return;
    case kSecondaryEventClearHigh:
        s_.secondary &= ~hi;
        return;
    case kInterruptEnableClear:
        s_.interrupt_enable &= ~lo;
        update_interrupts(false);
        return;
    case kInterruptEnableClearHigh:
        s_.interrupt_enable &= ~hi;
        update_interrupts(false);
        return;
    case kInterruptEnableSet:
        s_.interrupt_enable |= lo;
        update_interrupts(false);
        return;
    case kInterruptEnableSetHigh:
        s_.interrupt_enable |= hi;
        update_interrupts(false);
        return;
    case kInterruptClear:
        s_.pending &= ~lo;
        update_interrupts(false);
        return;
    case kInterruptClearHigh:
        s_.pending &= ~hi;
        update_interrupts(false);
        return;
    case kInterruptEvaluate:
        if ((value & kEvaluate) != 0 && region == kWiredRegion) {
            update_interrupts(true);
        }
        return;
    case kQdmaEventEnableClear:
        s_.qdma_enable &= ~(value & qdma_admitted);
        return;
    case kQdmaEventEnableSet:
        s_.qdma_enable |= value & qdma_admitted;
        return;
    case kQdmaSecondaryEventClear:
        s_.qdma_secondary &= ~(value & qdma_admitted);
        return;
    case kInterruptPending:
    case kInterruptPendingHigh:
        return;  // read-only
    default:
        unknown_register(kRegionBlocks + region * kRegionBlockSize + reg, 4, true);
    }
}

void Controller::write_param(uint32_t offset, uint32_t size, uint32_t value)
{
    // QDMA channels trigger on a write to their set's trigger word; the
    // model keeps their registers only and says so instead of ignoring it.
    for (uint32_t q = 0; q < kQdmaChannels; q++) {
        if (((s_.qdma_enable >> q) & 1u) == 0) {
            continue;
        }
        const uint32_t set = (s_.qdma_param_map[q] >> 5) & 0x1FFu;
        const uint32_t trigger_word = set * 32u + ((s_.qdma_param_map[q] >> 2) & 7u) * 4u;
        if (offset < trigger_word + 4 && offset + size > trigger_word) {
            fail(Outcome::kModelError, "%s: write to the trigger word of QDMA channel %u: QDMA transfers are not modelled",
                 name(), q);
        }
    }
    std::memcpy(&s_.param[offset], &value, size);
}

// ---------------------------------------------------------------------------
// Triggers

void Controller::dma_event(uint32_t event)
{
    if (event >= kDmaChannels) {
        fail(Outcome::kModelError, "%s: DMA event %u does not exist (channels 0 to 63)", name(), event);
    }
    // A peripheral event is latched whether or not the channel's event is
    // enabled; it is served once the enable is set (or dropped by EventClear).
    trigger(event, false);
}

void Controller::trigger(uint32_t channel, bool bypass)
{
    const uint64_t bit = uint64_t{1} << channel;
    if ((s_.secondary & bit) != 0) {
        s_.missed |= bit;  // a null set was reached: ignored until software clears the secondary event
        return;
    }
    if ((s_.latched & bit) != 0) {
        s_.missed |= bit;  // the previous trigger has not been served yet
        return;
    }
    s_.latched |= bit;
    if (bypass) {
        s_.bypass |= bit;
    }
    arm_step();
}

// ---------------------------------------------------------------------------
// Completion codes and the region interrupt

void Controller::set_pending(uint32_t code)
{
    s_.pending |= uint64_t{1} << code;
    update_interrupts(false);
}

// The region interrupt pulses when its set of pending, enabled and admitted
// codes gains a code, and on an evaluate write while that set is not empty.
void Controller::update_interrupts(bool evaluate)
{
    const uint64_t active = s_.pending & s_.interrupt_enable & s_.region_enable[kWiredRegion];
    const bool raise = (active & ~s_.raised) != 0 || (evaluate && active != 0);
    s_.raised = active;
    if (raise) {
        aggregator_.completion();
    }
}

// ---------------------------------------------------------------------------
// The engine

void Controller::arm_step()
{
    if (!step_event_.armed()) {
        bus().scheduler().schedule(step_event_, bus().now() + kStep);
    }
}

void Controller::on_step(void *self, Time due) { static_cast<Controller *>(self)->step(due); }

void Controller::step(Time due)
{
    serve_events();
    advance_transfer();
    const bool servable = (s_.latched & (s_.bypass | s_.event_enable)) != 0;
    if (servable || !s_.queue.empty()) {
        bus().scheduler().schedule(step_event_, due + kStep);
    } else {
        bus().scheduler().cancel(step_event_);
    }
}

void Controller::serve_events()
{
    const uint64_t servable = s_.latched & (s_.bypass | s_.event_enable);
    for (uint32_t ch = 0; ch < kDmaChannels; ch++) {
        const uint64_t bit = uint64_t{1} << ch;
        if ((servable & bit) != 0) {
            s_.latched &= ~bit;
            s_.bypass &= ~bit;
            serve(ch);
        }
    }
}

uint32_t Controller::set_of(uint32_t channel) const
{
    const uint32_t set = (s_.channel_param_map[channel] >> 5) & 0x1FFu;
    if (set >= kParamSets) {
        fail(Outcome::kModelError, "%s: channel %u is mapped to parameter set %u, which does not exist", name(), channel,
             set);
    }
    return set;
}

// One trigger of a channel: one transfer request, and the set updated for
// the next one (or reloaded from its link after the last).
void Controller::serve(uint32_t channel)
{
    const uint32_t set = set_of(channel);
    const uint32_t opt = word(set, kWordOpt);
    uint32_t src = word(set, kWordSrc);
    uint32_t dst = word(set, kWordDst);
    const uint32_t counts = word(set, kWordCounts);
    const uint32_t a_count = counts & 0xFFFFu;
    uint32_t b_count = counts >> 16;
    const uint32_t c_word = word(set, kWordCCount);
    uint32_t c_count = c_word & 0xFFFFu;
    const int32_t src_b = lower_half(word(set, kWordBIndexes));
    const int32_t dst_b = upper_half(word(set, kWordBIndexes));
    const uint32_t link = word(set, kWordLink) & 0xFFFFu;
    const uint32_t b_reload = word(set, kWordLink) >> 16;
    const int32_t src_c = lower_half(word(set, kWordCIndexes));
    const int32_t dst_c = upper_half(word(set, kWordCIndexes));

    if (a_count == 0 && b_count == 0 && c_count == 0) {
        // A null set: nothing moves, nothing completes; the secondary event
        // stays set and the channel ignores triggers until it is cleared.
        s_.missed |= uint64_t{1} << channel;
        s_.secondary |= uint64_t{1} << channel;
        return;
    }

    Transfer t{};
    t.channel = channel;
    t.opt = opt;
    t.src = src;
    t.dst = dst;
    t.a_count = a_count;
    t.src_b_index = src_b;
    t.dst_b_index = dst_b;
    if (a_count == 0 || b_count == 0 || c_count == 0) {
        t.arrays = 0;  // a dummy set: nothing moves, completes as a last request
        t.final = true;
    } else if ((opt & kOptSyncAB) != 0) {
        t.arrays = b_count;  // one frame
        if (c_count > 1) {
            c_count--;
            src += static_cast<uint32_t>(src_c);  // from the frame's start
            dst += static_cast<uint32_t>(dst_c);
        } else {
            t.final = true;
        }
    } else {
        t.arrays = 1;  // one array
        if (b_count > 1) {
            b_count--;
            src += static_cast<uint32_t>(src_b);
            dst += static_cast<uint32_t>(dst_b);
        } else if (c_count > 1) {
            c_count--;
            b_count = b_reload;
            src += static_cast<uint32_t>(src_c);  // from the last array's start
            dst += static_cast<uint32_t>(dst_c);
        } else {
            t.final = true;
        }
    }

    if (t.final) {
        load_link(set, link);
    } else {
        set_word(set, kWordSrc, src);
        set_word(set, kWordCounts, a_count | (b_count << 16));
        set_word(set, kWordDst, dst);
        set_word(set, kWordCCount, (c_word & 0xFFFF0000u) | c_count);
    }

    // The array's natural width: the widest access that every address of
    // the request is aligned to.
    uint32_t bits = t.a_count | t.src | t.dst;
    if (t.arrays > 1) {
        bits |= static_cast<uint32_t>(t.src_b_index) | static_cast<uint32_t>(t.dst_b_index);
    }
    t.width = (bits & 3u) == 0 ? 4u : ((bits & 1u) == 0 ? 2u : 1u);
    s_.queue.push_back(t);
}

void Controller::load_link(uint32_t set, uint32_t link)
{
    if (link == kNoLink) {
        std::memset(&s_.param[set * 32u], 0, 32);
        set_word(set, kWordLink, kNoLink);  // a null set
        return;
    }
    if (link < kParamBase || link >= kParamBase + 32 * kParamSets || (link % 32) != 0) {
        fail(Outcome::kModelError, "%s: parameter set %u links to 0x%04" PRIX32 ", which is not a parameter set", name(),
             set, link);
    }
    std::memmove(&s_.param[set * 32u], &s_.param[link - kParamBase], 32);
}

// Moves up to kBytesPerStep bytes of the oldest request; completes it when
// its last byte has landed.
void Controller::advance_transfer()
{
    if (s_.queue.empty()) {
        return;
    }
    Transfer &t = s_.queue.front();
    uint32_t budget = kBytesPerStep;
    while (t.array < t.arrays && budget >= t.width) {
        const uint32_t src = t.src + t.array * static_cast<uint32_t>(t.src_b_index) + t.offset;
        const uint32_t dst = t.dst + t.array * static_cast<uint32_t>(t.dst_b_index) + t.offset;
        for (const uint32_t addr : {src, dst}) {
            if (!bus().reaches(addr, t.width, Initiator::kDma) && bus().reaches(addr, t.width, Initiator::kCpu)) {
                fail(Outcome::kBusError,
                     "%s: channel %" PRIu32 " %s 0x%08" PRIX32 " (%s), which bus masters do not reach at that address "
                     "(local RAM is at its bus window 0x22400000; translate CPU addresses with SOC_virtToPhy)",
                     name(), t.channel, addr == src ? "reads" : "writes", addr, bus().describe(addr).c_str());
            }
        }
        const uint32_t value = bus().read(src, t.width, Initiator::kDma);
        bus().write(dst, t.width, value, Initiator::kDma);
        budget -= t.width;
        t.offset += t.width;
        if (t.offset == t.a_count) {
            t.offset = 0;
            t.array++;
        }
    }
    if (t.array >= t.arrays) {
        const Transfer done = t;
        s_.queue.pop_front();
        complete(done);
    }
}

void Controller::complete(const Transfer &t)
{
    const uint32_t code = (t.opt >> kOptCodeShift) & kOptCodeMask;
    const uint32_t interrupt = t.final ? kOptFinalInterrupt : kOptIntermediateInterrupt;
    const uint32_t chain = t.final ? kOptFinalChain : kOptIntermediateChain;
    if ((t.opt & interrupt) != 0) {
        set_pending(code);
    }
    if ((t.opt & chain) != 0) {
        trigger(code, true);  // taken whatever the target's event enable
    }
}

// ---------------------------------------------------------------------------
// Interrupt aggregator

namespace {
constexpr uint32_t kAggregatorMask = 0x0;
constexpr uint32_t kAggregatorStatus = 0x4;
}  // namespace

Aggregator::Aggregator(const char *name, uint32_t line) : Device(name), line_(line) {}

void Aggregator::reset()
{
    mask_ = kAggregatorSources;
    status_ = 0;
    update();
}

void Aggregator::completion()
{
    status_ |= kAggregatorCompletion;
    update();
}

void Aggregator::update() { bus().set_irq(line_, (status_ & ~mask_ & kAggregatorCompletion) != 0); }

uint32_t Aggregator::read(uint32_t offset, uint32_t size)
{
    if (size != 4) {
        bad_width(offset, size);
    }
    switch (offset) {
    case kAggregatorMask:
        return mask_;
    case kAggregatorStatus:
        return status_;
    default:
        unknown_register(offset, size, false);
    }
}

Time Aggregator::read_stable_until(uint32_t offset, uint32_t size) const
{
    if (size != 4) {
        return 0;
    }
    switch (offset) {
    case kAggregatorMask:
    case kAggregatorStatus:
        return kNever;
    default:
        return 0;
    }
}

void Aggregator::write(uint32_t offset, uint32_t size, uint32_t value)
{
    if (size != 4) {
        bad_width(offset, size);
    }
    switch (offset) {
    case kAggregatorMask:
        mask_ = value & kAggregatorSources;
        break;
    case kAggregatorStatus:
        status_ &= ~value;  // write 1 to clear
        break;
    default:
        unknown_register(offset, size, true);
    }
    update();
}

namespace {

// The register at 0x560602F4, written after every completion interrupt of
// either controller. Its function is not known: the model keeps the value.
class AggregatorShared : public Device {
public:
    AggregatorShared() : Device("EDMA interrupt aggregator (shared)") {}
    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        return value_;
    }
    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        value_ = value;
    }
    void reset() override { value_ = 0; }

private:
    uint32_t value_ = 0;
};

Controller *g_controllers[2];
Aggregator *g_aggregators[2];

void on_meminit(void *controller, uint64_t value)
{
    if (value != 0) {
        static_cast<Controller *>(controller)->clear_param_memory();
    }
}

void install(Machine &machine)
{
    struct Instance {
        const char *name;
        const char *aggregator_name;
        const char *meminit;
        uint32_t base;
        uint32_t aggregator_base;
        uint32_t line;
    };
    static const Instance kInstances[2] = {
        {"EDMA (main)", "EDMA interrupt aggregator (main)", "meminit.edma.0", kMainBase, kMainAggregatorBase, 15},
        {"EDMA (accelerator subsystem)", "EDMA interrupt aggregator (accelerator subsystem)", "meminit.edma.1",
         kAccelBase, kAccelAggregatorBase, 17},
    };
    Bus &bus = machine.bus();
    for (uint32_t id = 0; id < 2; id++) {
        const Instance &i = kInstances[id];
        g_aggregators[id] = new Aggregator(i.aggregator_name, i.line);
        g_controllers[id] = new Controller(i.name, id, *g_aggregators[id]);
        bus.map_device(i.base, kBlockSize, *g_controllers[id]);
        bus.map_device(i.aggregator_base, 8, *g_aggregators[id]);
        bus.attach_dma(id, *g_controllers[id]);
        bus.signal(i.meminit).watch(on_meminit, g_controllers[id]);
    }
    bus.map_device(kAggregatorSharedAddr, 4, *new AggregatorShared());
}

}  // namespace

Controller &controller(uint32_t id)
{
    if (id >= 2 || g_controllers[id] == nullptr) {
        fail(Outcome::kModelError, "EDMA controller %u does not exist", id);
    }
    return *g_controllers[id];
}

Aggregator &aggregator(uint32_t id)
{
    if (id >= 2 || g_aggregators[id] == nullptr) {
        fail(Outcome::kModelError, "EDMA interrupt aggregator %u does not exist", id);
    }
    return *g_aggregators[id];
}

}  // namespace sim::edma

SIM_MODEL_INSTALLER(edma, sim::edma::install);
