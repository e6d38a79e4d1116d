// CRC unit at 0x54020000: two channels that compute a signature over the data
// written to their signature-low register.
//
// Each channel has an MSB-first shift engine. Type 1 is the 16-bit CRC with
// polynomial 0x1021 and seed 0xFFFF (no final XOR); type 2 the 32-bit CRC
// with polynomial 0x04C11DB7, seed 0xFFFFFFFF and the complement read out.
// A data store of the configured width (code 0: 8, 1: 16, 2: 32 bits) is
// first byte-swapped (CTRL0 byte swap: the byte at the lowest address goes
// first), then bit-reversed within the width (bit swap), and shifted in MSB
// first. Bit swap also reflects the read-out signature, so type 2 with bit
// swap gives the standard (reflected) CRC-32 of the bytes in memory order,
// and type 1 with byte swap the CRC-16 known as IBM-3740 (CCITT-FALSE).
// The signature-high register reads 0 for both types.
//
// A 1 in a channel's reset bit (CTRL0 bit 0 or 8) resets its signature: the
// seed of the type in force at the next data store is loaded then; stores
// while the reset bit is held are dropped.
//
// Simplifications: the counts, the mode and the timeout preloads are storage
// only; every mode computes like full-CPU mode, and no timeout, compression
// or interrupt exists. Types 0 and 3 and the 64-bit width are not modelled:
// a data store with them, a store of another width than configured or a
// write to signature high ends the run with a model error. The unit's clock
// gate and block reset are not modelled.
#include "sim/models.h"
#include "sim/report.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0x54020000u;
constexpr uint32_t kSize = 0x100u;

// Register offsets (channel 2's per-channel registers at + kChannelStride).
constexpr uint32_t kCtrl0 = 0x00;
constexpr uint32_t kCtrl2 = 0x10;
constexpr uint32_t kPcount1 = 0x40;
constexpr uint32_t kScount1 = 0x44;
constexpr uint32_t kWdtopld1 = 0x4C;
constexpr uint32_t kBctopld1 = 0x50;
constexpr uint32_t kSigRegL1 = 0x60;
constexpr uint32_t kSigRegH1 = 0x64;
constexpr uint32_t kPcount2 = 0x80;
constexpr uint32_t kScount2 = 0x84;
constexpr uint32_t kWdtopld2 = 0x8C;
constexpr uint32_t kBctopld2 = 0x90;
constexpr uint32_t kSigRegL2 = 0xA0;
constexpr uint32_t kSigRegH2 = 0xA4;

// CTRL0: channel n's fields at 8 * (n - 1) above these.
constexpr uint32_t kCtrl0Reset = 1u << 0;
constexpr uint32_t kCtrl0WidthShift = 1;
constexpr uint32_t kCtrl0TypeShift = 3;
constexpr uint32_t kCtrl0BitSwap = 1u << 5;
constexpr uint32_t kCtrl0ByteSwap = 1u << 6;
constexpr uint32_t kCtrl0Mask = 0x7F7Fu;
constexpr uint32_t kCtrl2Mask = 0x0303u;  // mode of channel 1 in bits 1:0, channel 2 in 9:8
constexpr uint32_t kPcountMask = 0xFFFFFu;
constexpr uint32_t kScountMask = 0xFFFFu;
constexpr uint32_t kPreloadMask = 0xFFFFFFu;

constexpr uint32_t kType16 = 1;
constexpr uint32_t kType32 = 2;
constexpr uint32_t kPoly16 = 0x1021u;
constexpr uint32_t kPoly32 = 0x04C11DB7u;

uint32_t reverse_bits(uint32_t value, uint32_t bits)
{
    uint32_t r = 0;
    for (uint32_t i = 0; i < bits; i++) {
        r = (r << 1) | ((value >> i) & 1u);
    }
    return r;
}

uint32_t reverse_bytes(uint32_t value, uint32_t bytes)
{
    uint32_t r = 0;
    for (uint32_t i = 0; i < bytes; i++) {
        r = (r << 8) | ((value >> (8 * i)) & 0xFFu);
    }
    return r;
}

class Crc : public Device {
public:
    Crc() : Device("crc") {}

    void reset() override { state_ = State{}; }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kCtrl0:
            return state_.ctrl0;
        case kCtrl2:
            return state_.ctrl2;
        case kPcount1:
            return state_.ch[0].pcount;
        case kScount1:
            return state_.ch[0].scount;
        case kWdtopld1:
            return state_.ch[0].wdtopld;
        case kBctopld1:
            return state_.ch[0].bctopld;
        case kSigRegL1:
            return signature(0);
        case kSigRegH1:
            return 0;  // both modelled types are at most 32 bits wide
        case kPcount2:
            return state_.ch[1].pcount;
        case kScount2:
            return state_.ch[1].scount;
        case kWdtopld2:
            return state_.ch[1].wdtopld;
        case kBctopld2:
            return state_.ch[1].bctopld;
        case kSigRegL2:
            return signature(1);
        case kSigRegH2:
            return 0;
        default:
            unknown_register(offset, size, false);
        }
    }

    // No register read has an effect, and the block has no timed behaviour:
    // values change only in writes.
    Time read_stable_until(uint32_t offset, uint32_t size) const override
    {
        if (size != 4) {
            return 0;
        }
        switch (offset) {
        case kCtrl0:
        case kCtrl2:
        case kPcount1:
        case kScount1:
        case kWdtopld1:
        case kBctopld1:
        case kSigRegL1:
        case kSigRegH1:
        case kPcount2:
        case kScount2:
        case kWdtopld2:
        case kBctopld2:
        case kSigRegL2:
        case kSigRegH2:
            return kNever;
        default:
            return 0;
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4 && offset != kSigRegL1 && offset != kSigRegL2) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kCtrl0:
            state_.ctrl0 = value & kCtrl0Mask;
            for (uint32_t n = 0; n < 2; n++) {
                if (ctrl0(n) & kCtrl0Reset) {
                    state_.ch[n].seed_pending = true;
                }
            }
            return;
        case kCtrl2:
            state_.ctrl2 = value & kCtrl2Mask;
            return;
        case kPcount1:
            state_.ch[0].pcount = value & kPcountMask;
            return;
        case kScount1:
            state_.ch[0].scount = value & kScountMask;
            return;
        case kWdtopld1:
            state_.ch[0].wdtopld = value & kPreloadMask;
            return;
        case kBctopld1:
            state_.ch[0].bctopld = value & kPreloadMask;
            return;
        case kSigRegL1:
            data(0, size, value);
            return;
        case kSigRegH1:
            fail(Outcome::kModelError, "crc: channel 1: 64-bit data (signature-high writes) is not modelled");
        case kPcount2:
            state_.ch[1].pcount = value & kPcountMask;
            return;
        case kScount2:
            state_.ch[1].scount = value & kScountMask;
            return;
        case kWdtopld2:
            state_.ch[1].wdtopld = value & kPreloadMask;
            return;
        case kBctopld2:
            state_.ch[1].bctopld = value & kPreloadMask;
            return;
        case kSigRegL2:
            data(1, size, value);
            return;
        case kSigRegH2:
            fail(Outcome::kModelError, "crc: channel 2: 64-bit data (signature-high writes) is not modelled");
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    struct Channel {
        uint32_t pcount = 0;
        uint32_t scount = 0;
        uint32_t wdtopld = 0;
        uint32_t bctopld = 0;
        uint32_t reg = 0;           // the shift engine
        bool seed_pending = true;   // load the seed at the next data store
    };
    struct State {
        uint32_t ctrl0 = 0;
        uint32_t ctrl2 = 0;
        Channel ch[2];
    };

    // Channel n's CTRL0 fields, shifted down to channel 1's positions.
    uint32_t ctrl0(uint32_t n) const { return (state_.ctrl0 >> (8 * n)) & 0x7Fu; }
    uint32_t type(uint32_t n) const { return (ctrl0(n) >> kCtrl0TypeShift) & 3u; }

    static uint32_t seed(uint32_t type) { return type == kType16 ? 0xFFFFu : 0xFFFFFFFFu; }

    uint32_t signature(uint32_t n) const
    {
        const uint32_t t = type(n);
        if (t != kType16 && t != kType32) {
            return 0;
        }
        const uint32_t bits = t == kType16 ? 16 : 32;
        uint32_t reg = state_.ch[n].seed_pending ? seed(t) : state_.ch[n].reg;
        if (ctrl0(n) & kCtrl0BitSwap) {
            reg = reverse_bits(reg, bits);
        }
        return t == kType32 ? ~reg : reg;
    }

    void data(uint32_t n, uint32_t size, uint32_t value)
    {
        const uint32_t c = ctrl0(n);
        if (c & kCtrl0Reset) {
            return;  // held in reset
        }
        const uint32_t t = type(n);
        const uint32_t width = (c >> kCtrl0WidthShift) & 3u;
        if (t != kType16 && t != kType32) {
            fail(Outcome::kModelError, "crc: channel %u: CRC type %u is not modelled", n + 1, t);
        }
        if (width == 3) {
            fail(Outcome::kModelError, "crc: channel %u: 64-bit data is not modelled", n + 1);
        }
        const uint32_t bytes = 1u << width;
        if (size != bytes) {
            fail(Outcome::kModelError, "crc: channel %u: %u-byte data store, configured for %u-byte data", n + 1,
                 size, bytes);
        }
        const uint32_t bits = 8 * bytes;
        if (c & kCtrl0ByteSwap) {
            value = reverse_bytes(value, bytes);
        }
        if (c & kCtrl0BitSwap) {
            value = reverse_bits(value, bits);
        }
        Channel &ch = state_.ch[n];
        if (ch.seed_pending) {
            ch.reg = seed(t);
            ch.seed_pending = false;
        }
        const uint32_t crc_bits = t == kType16 ? 16 : 32;
        const uint32_t poly = t == kType16 ? kPoly16 : kPoly32;
        const uint32_t top = 1u << (crc_bits - 1);
        const uint32_t mask = crc_bits == 32 ? 0xFFFFFFFFu : (1u << crc_bits) - 1;
        uint32_t reg = ch.reg;
        for (uint32_t i = bits; i-- > 0;) {
            const bool feedback = ((reg & top) != 0) != (((value >> i) & 1u) != 0);
            reg = (reg << 1) & mask;
            if (feedback) {
                reg ^= poly;
            }
        }
        ch.reg = reg;
    }

    State state_;
};

void install(Machine &machine)
{
    machine.bus().map_device(kBase, kSize, *new Crc());
}

}  // namespace

SIM_MODEL_INSTALLER(crc, install);

}  // namespace sim
