// The enhanced DMA controllers (EDMA) of the device and their interrupt
// aggregator registers.
//
// Two controllers: the main one at 0x56000000 (DMA event controller 0,
// completion interrupt on device line 15, exception 31) and the accelerator
// subsystem's at 0x55080000 (DMA event controller 1, device line 17,
// exception 33). The engine's rules are written down in
// simulator/src/models/edma/README.md.
//
// This header gives tests a read-only view of a controller's internal state
// (latched, missed and secondary events, enables, pending codes, the
// transfers in flight); firmware reaches the controllers only through their
// registers.
#pragma once

#include <cstdint>
#include <deque>

#include "sim/bus.h"
#include "sim/time.h"

namespace sim::edma {

constexpr uint32_t kMainBase = 0x56000000u;
constexpr uint32_t kAccelBase = 0x55080000u;
constexpr uint32_t kBlockSize = 0x5000u;  // global and region registers, then the parameter sets

constexpr uint32_t kDmaChannels = 64;
constexpr uint32_t kQdmaChannels = 8;
constexpr uint32_t kCodes = 64;
constexpr uint32_t kParamSets = 128;
constexpr uint32_t kRegions = 8;

// Data moves at this many bytes per step of this length (one 160 MHz cycle).
constexpr uint32_t kBytesPerStep = 8;
constexpr Time kStep = 6250;

// Interrupt aggregator registers of the application control block.
constexpr uint32_t kMainAggregatorBase = 0x56060214u;   // mask, then status
constexpr uint32_t kAccelAggregatorBase = 0x560602ECu;  // mask, then status
constexpr uint32_t kAggregatorSharedAddr = 0x560602F4u;
constexpr uint32_t kAggregatorCompletion = 1u << 1;  // the region completion source
constexpr uint32_t kAggregatorSources = 0x1FFu;      // nine sources, all masked at reset

class Aggregator;

// One transfer request: what one trigger of a channel moves.
struct Transfer {
    uint32_t channel;
    uint32_t opt;        // option word of the set when the request was made
    uint32_t src;        // first byte of the first array
    uint32_t dst;
    uint32_t a_count;    // bytes per array
    uint32_t arrays;     // arrays in this request (1 when A-synchronised)
    int32_t src_b_index;
    int32_t dst_b_index;
    bool final;          // the set's last request
    uint32_t width;      // bytes per access
    uint32_t array;      // progress: array and byte within it
    uint32_t offset;
};

class Controller : public Device, public DmaEventSink {
public:
    Controller(const char *name, uint32_t id, Aggregator &aggregator);

    uint32_t read(uint32_t offset, uint32_t size) override;
    Time read_stable_until(uint32_t offset, uint32_t size) const override;
    void write(uint32_t offset, uint32_t size, uint32_t value) override;
    void reset() override;
    void dma_event(uint32_t event) override;

    // Clears every parameter set (the SoC's parameter-memory initialisation).
    void clear_param_memory();

    uint32_t id() const { return id_; }

    // Observation for tests.
    uint64_t latched_events() const { return s_.latched; }
    uint64_t event_enables() const { return s_.event_enable; }
    uint64_t secondary_events() const { return s_.secondary; }
    uint64_t missed_events() const { return s_.missed; }
    uint64_t interrupt_enables() const { return s_.interrupt_enable; }
    uint64_t pending_codes() const { return s_.pending; }
    uint32_t qdma_enables() const { return s_.qdma_enable; }
    // Work to do: a latched trigger that can be served, or a request in flight
    // (an event latched while its channel's event is disabled only waits).
    bool busy() const { return (s_.latched & (s_.bypass | s_.event_enable)) != 0 || !s_.queue.empty(); }
    uint32_t param_word(uint32_t set, uint32_t word) const;

private:
    struct State {
        uint8_t param[kParamSets * 32];
        uint32_t channel_param_map[kDmaChannels];
        uint32_t qdma_param_map[kQdmaChannels];
        uint32_t channel_queue_map[kDmaChannels / 8];
        uint32_t qdma_queue_map;
        uint64_t region_enable[kRegions];   // channels and codes admitted to region r
        uint32_t region_qdma_enable[kRegions];
        uint64_t latched;          // triggers waiting for the channel controller
        uint64_t bypass;           // of those, manual and chained ones (served whatever the enable)
        uint64_t event_enable;
        uint64_t secondary;
        uint64_t missed;
        uint64_t interrupt_enable;
        uint64_t pending;          // completion codes
        uint64_t raised;           // pending, enabled and admitted codes of the wired region last seen
        uint32_t qdma_enable;
        uint32_t qdma_secondary;
        uint32_t qdma_missed;
        std::deque<Transfer> queue;  // transfer requests, oldest first; the first is moving
    };

    uint32_t read_region(uint32_t region, uint32_t reg);
    static Time region_read_stable_until(uint32_t reg);
    static Time global_read_stable_until(uint32_t offset);
    void write_region(uint32_t region, uint32_t reg, uint32_t value);
    uint32_t read_global(uint32_t offset);
    void write_global(uint32_t offset, uint32_t value);
    void write_param(uint32_t offset, uint32_t size, uint32_t value);

    void trigger(uint32_t channel, bool bypass);
    void set_pending(uint32_t code);
    void update_interrupts(bool evaluate);
    void arm_step();
    static void on_step(void *self, Time due);
    void step(Time due);
    void serve_events();
    void serve(uint32_t channel);
    void advance_transfer();
    void complete(const Transfer &t);
    void load_link(uint32_t set, uint32_t link);
    uint32_t set_of(uint32_t channel) const;
    uint32_t word(uint32_t set, uint32_t index) const;
    void set_word(uint32_t set, uint32_t index, uint32_t value);

    const uint32_t id_;
    Aggregator &aggregator_;
    State s_{};
    Event step_event_;
};

// The mask and status registers of one controller's interrupt aggregator.
// The interrupt line is asserted while the completion source's status bit
// is set and unmasked.
class Aggregator : public Device {
public:
    Aggregator(const char *name, uint32_t line);

    uint32_t read(uint32_t offset, uint32_t size) override;
    Time read_stable_until(uint32_t offset, uint32_t size) const override;
    void write(uint32_t offset, uint32_t size, uint32_t value) override;
    void reset() override;

    // The controller's region completion interrupt (one pulse).
    void completion();

    uint32_t mask() const { return mask_; }
    uint32_t status() const { return status_; }

private:
    void update();

    const uint32_t line_;
    uint32_t mask_ = kAggregatorSources;
    uint32_t status_ = 0;
};

// The controller of DMA event controller id 0 (main) or 1 (accelerator
// subsystem's).
Controller &controller(uint32_t id);
Aggregator &aggregator(uint32_t id);

}  // namespace sim::edma
