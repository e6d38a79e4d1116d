// The simulated FMCW radar front end: ADC buffer, chirp-event source and
// scene synthesis. The interface and the physics are described in
// sim/models/frontend.h.
//
// Simplifications:
// - The ADC samples the ideal beat signal: no ADC start time, no filter, no
//   DC or I/Q imbalance, no phase noise; the delay τ is taken at each
//   sample's own time (range migration and the Doppler shift within a chirp
//   are included, τ² terms are not).
// - Each antenna's delay comes from its own path, in the far field: the
//   target's direction is the same for every antenna.
// - Targets are points in the far field: one amplitude for every antenna.
// - Transmitters firing together (BPM, Doppler division) add their echoes
//   exactly: no coupling, exact phase codes. Samples are real only (no
//   complex baseband output).
// - The buffer holds one chirp: the next chirp overwrites it (the real part
//   alternates two halves); the EDMA has a whole chirp period to copy it.
// - The block has no interrupt and no clock or power control.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "sim/machine.h"
#include "sim/models.h"
#include "sim/models/frontend.h"
#include "sim/report.h"
#include "sim/settings.h"

namespace sim::frontend {

namespace {

// A scene is a few dozen lines of text: 64 KiB leaves room for comments.
const Setting kSceneSetting("frontend.scene", Setting::kFile,
                            "scene file of the simulated radar front end (point targets, noise, antenna positions)", 0,
                            64 * 1024);

constexpr double kPi = 3.14159265358979323846;

// Deterministic Gaussian noise: splitmix64 and Box-Muller.
class Noise {
public:
    void seed(uint64_t s)
    {
        state_ = s;
        spare_valid_ = false;
    }
    double gaussian()
    {
        if (spare_valid_) {
            spare_valid_ = false;
            return spare_;
        }
        double u1 = (static_cast<double>(next() >> 11) + 1.0) / 9007199254740993.0;  // (0, 1]
        double u2 = static_cast<double>(next() >> 11) / 9007199254740992.0;           // [0, 1)
        double r = std::sqrt(-2.0 * std::log(u1));
        spare_ = r * std::sin(2.0 * kPi * u2);
        spare_valid_ = true;
        return r * std::cos(2.0 * kPi * u2);
    }

private:
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t state_ = 1;
    double spare_ = 0;
    bool spare_valid_ = false;
};

class FrontEnd : public Device {
public:
    FrontEnd() : Device("radar front end"), chirp_event_(&FrontEnd::on_chirp, this) {}

    void install(Machine &machine)
    {
        buffer_ = machine.map_device_memory(kAdcBufferAddr, kAdcBufferSize, "ADC buffer");
        machine.bus().map_device(kRegBase, kRegSize, *this);
    }

    void reset() override
    {
        bus().scheduler().cancel(chirp_event_);
        s_ = State{};
        scene_ = Scene{};
        if (kSceneSetting.is_set()) {
            load_scene_file();
        }
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kRegCtrl:
            return s_.running ? kCtrlRunning : 0u;
        case kRegChirpCount:
            return s_.chirp_count;
        case kRegAdcSamples:
            return s_.cfg.adc_samples;
        case kRegSampleRate:
            return s_.cfg.sample_rate_khz;
        case kRegSlope:
            return s_.cfg.slope_khz_per_us;
        case kRegChirpPeriod:
            return s_.cfg.chirp_period_ns;
        case kRegStartFreq:
            return s_.cfg.start_freq_mhz;
        case kRegNumTx:
            return s_.cfg.num_tx;
        case kRegNumRx:
            return s_.cfg.num_rx;
        case kRegLoops:
            return s_.cfg.loops;
        case kRegFramePeriod:
            return s_.cfg.frame_period_us;
        case kRegNumFrames:
            return s_.cfg.num_frames;
        case kRegDmaEvent:
            return s_.cfg.dma_event;
        case kRegRxStride:
            return s_.cfg.rx_stride;
        case kRegFrameCount:
            return s_.frame_count;
        case kRegTxMode:
            return s_.cfg.tx_mode;
        default:
            unknown_register(offset, size, false);
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kRegCtrl:
            if ((value & kCtrlStop) != 0) {
                halt();
            }
            if ((value & kCtrlStart) != 0) {
                begin();
            }
            break;
        case kRegAdcSamples:
            s_.cfg.adc_samples = value;
            break;
        case kRegSampleRate:
            s_.cfg.sample_rate_khz = value;
            break;
        case kRegSlope:
            s_.cfg.slope_khz_per_us = value;
            break;
        case kRegChirpPeriod:
            s_.cfg.chirp_period_ns = value;
            break;
        case kRegStartFreq:
            s_.cfg.start_freq_mhz = value;
            break;
        case kRegNumTx:
            s_.cfg.num_tx = value;
            break;
        case kRegNumRx:
            s_.cfg.num_rx = value;
            break;
        case kRegLoops:
            s_.cfg.loops = value;
            break;
        case kRegFramePeriod:
            s_.cfg.frame_period_us = value;
            break;
        case kRegNumFrames:
            s_.cfg.num_frames = value;
            break;
        case kRegDmaEvent:
            s_.cfg.dma_event = value;
            break;
        case kRegRxStride:
            s_.cfg.rx_stride = value;
            break;
        case kRegTxMode:
            s_.cfg.tx_mode = value;
            break;
        case kRegChirpCount:
        case kRegFrameCount:
            fail(Outcome::kModelError, "%s: write to the read-only count at offset 0x%02" PRIX32, name(), offset);
        default:
            unknown_register(offset, size, true);
        }
    }

    void set_scene(const Scene &scene) { scene_ = scene; }

private:
    struct State {
        ChirpConfig cfg{};
        bool running = false;
        Time start = 0;
        uint32_t chirp = 0;  // next chirp within the frame
        uint32_t frame = 0;  // its frame
        uint32_t chirp_count = 0;
        uint32_t frame_count = 0;
    };

    void load_scene_file()
    {
        std::string text;
        std::string error;
        if (!kSceneSetting.read_file(&text, &error)) {
            fail(Outcome::kUsage, "%s", error.c_str());
        }
        Scene scene;
        if (!parse_scene(text, &scene, &error)) {
            fail(Outcome::kUsage, "frontend.scene: %s: %s", kSceneSetting.text().c_str(), error.c_str());
        }
        scene_ = scene;
    }

    // Checks the programmed values and schedules the first chirp.
    void begin()
    {
        const ChirpConfig &c = s_.cfg;
        auto refuse = [this](const char *what) {
            fail(Outcome::kModelError, "%s: cannot start: %s", name(), what);
        };
        if (c.adc_samples < 2 || c.adc_samples > 1024) {
            refuse("ADC_SAMPLES must be 2 to 1024");
        }
        if (c.sample_rate_khz == 0 || c.slope_khz_per_us == 0 || c.chirp_period_ns == 0 || c.start_freq_mhz == 0) {
            refuse("SAMPLE_RATE, SLOPE, CHIRP_PERIOD and START_FREQ must be set");
        }
        if (c.num_tx < 1 || c.num_tx > kMaxTx || c.num_rx < 1 || c.num_rx > kMaxRx) {
            refuse("NUM_TX must be 1 to 3 and NUM_RX 1 to 4");
        }
        if (c.loops < 1 || c.loops > 1024 || c.dma_event > 63) {
            refuse("LOOPS must be 1 to 1024 and DMA_EVENT 0 to 63");
        }
        if (c.tx_mode > kTxModeDopplerDivision || (c.tx_mode == kTxModeBpm && c.num_tx != 2)) {
            refuse("TX_MODE must be 0 to 2, and BPM (1) needs NUM_TX 2");
        }
        const uint64_t stride = stride_bytes();
        if (stride < 2ull * c.adc_samples || (stride % 2) != 0 || stride * c.num_rx > kAdcBufferSize) {
            refuse("the receive channels do not fit the ADC buffer at RX_STRIDE");
        }
        // Ramp (sampling) time in ns: samples / kHz * 1e6.
        if (static_cast<uint64_t>(c.adc_samples) * 1000000ull > static_cast<uint64_t>(c.chirp_period_ns) * c.sample_rate_khz) {
            refuse("the samples of a chirp take longer than CHIRP_PERIOD");
        }
        if (c.frame_period_us != 0 && frame_period() < chirps_per_frame() * chirp_period()) {
            refuse("FRAME_PERIOD is shorter than the frame's chirps");
        }
        bus().scheduler().cancel(chirp_event_);
        s_.running = true;
        s_.start = bus().now();
        s_.chirp = 0;
        s_.frame = 0;
        s_.chirp_count = 0;
        s_.frame_count = 0;
        noise_.seed(scene_.seed);
        schedule_next();
    }

    void halt()
    {
        bus().scheduler().cancel(chirp_event_);
        s_.running = false;
    }

    uint32_t stride_bytes() const { return s_.cfg.rx_stride != 0 ? s_.cfg.rx_stride : 2u * s_.cfg.adc_samples; }
    // Time division and BPM: NUM_TX chirps per loop; Doppler division: one.
    uint32_t chirps_per_frame() const
    {
        return s_.cfg.tx_mode == kTxModeDopplerDivision ? s_.cfg.loops : s_.cfg.loops * s_.cfg.num_tx;
    }
    Time chirp_period() const { return static_cast<Time>(s_.cfg.chirp_period_ns) * 1000u; }
    Time frame_period() const
    {
        return s_.cfg.frame_period_us != 0 ? microseconds(s_.cfg.frame_period_us) : chirps_per_frame() * chirp_period();
    }
    Time chirp_start(uint32_t frame, uint32_t chirp) const
    {
        return s_.start + frame * frame_period() + chirp * chirp_period();
    }
    // Time of a chirp's event: after its last sample.
    Time chirp_ready(uint32_t frame, uint32_t chirp) const
    {
        const Time ramp = time_of_clock_tick(s_.cfg.adc_samples, static_cast<uint64_t>(s_.cfg.sample_rate_khz) * 1000u);
        return chirp_start(frame, chirp) + ramp;
    }

    void schedule_next() { bus().scheduler().schedule(chirp_event_, chirp_ready(s_.frame, s_.chirp)); }

    static void on_chirp(void *self, Time) { static_cast<FrontEnd *>(self)->chirp(); }

    void chirp()
    {
        synthesise(s_.frame, s_.chirp);
        s_.chirp_count++;
        bus().dma_event(kDmaController, s_.cfg.dma_event);
        if (++s_.chirp == chirps_per_frame()) {
            s_.chirp = 0;
            s_.frame++;
            s_.frame_count++;
            if (s_.cfg.num_frames != 0 && s_.frame == s_.cfg.num_frames) {
                s_.running = false;
                return;
            }
        }
        schedule_next();
    }

    Position tx_position(uint32_t k) const
    {
        return scene_.tx_given[k] ? scene_.tx[k] : Position{-static_cast<double>(k * s_.cfg.num_rx), 0.0};
    }
    Position rx_position(uint32_t r) const
    {
        return scene_.rx_given[r] ? scene_.rx[r] : Position{-static_cast<double>(r), 0.0};
    }

    // The transmitters of chirp `chirp` and the phase (turns) each puts on
    // its chirp; returns their number.
    uint32_t transmitters(uint32_t chirp, uint32_t *tx, double *turns) const
    {
        const ChirpConfig &c = s_.cfg;
        switch (c.tx_mode) {
        case kTxModeBpm:  // codes (+, +) and (+, -) in turn
            tx[0] = 0;
            turns[0] = 0;
            tx[1] = 1;
            turns[1] = (chirp % 2u) != 0 ? 0.5 : 0.0;
            return 2;
        case kTxModeDopplerDivision:  // transmitter k: k / NUM_TX turn more per chirp
            for (uint32_t k = 0; k < c.num_tx; ++k) {
                tx[k] = k;
                const uint64_t steps = static_cast<uint64_t>(k) * chirp;
                turns[k] = static_cast<double>(steps % c.num_tx) / c.num_tx;
            }
            return c.num_tx;
        default:  // time division: one transmitter after another
            tx[0] = chirp % c.num_tx;
            turns[0] = 0;
            return 1;
        }
    }

    // Writes the samples of chirp `chirp` of frame `frame` into the buffer.
    void synthesise(uint32_t frame, uint32_t chirp)
    {
        const ChirpConfig &c = s_.cfg;
        uint32_t txs[kMaxTx];
        double code[kMaxTx];
        const uint32_t active = transmitters(chirp, txs, code);
        // Targets move from the device's reset on: a later start sees them where they are then.
        const double t0 = static_cast<double>(chirp_start(frame, chirp)) * 1e-12;
        const double fs = c.sample_rate_khz * 1e3;
        const double slope = c.slope_khz_per_us * 1e9;  // Hz per second
        const double f0 = c.start_freq_mhz * 1e6;
        const double deg = kPi / 180.0;
        const double half_wave = 0.5 * kSpeedOfLight / f0;  // metres per unit of antenna position
        for (uint32_t r = 0; r < c.num_rx; ++r) {
            uint8_t *row = buffer_ + r * stride_bytes();
            for (uint32_t n = 0; n < c.adc_samples; ++n) {
                const double tn = n / fs;
                double v = 0;
                for (uint32_t i = 0; i < active; ++i) {
                    // The virtual antenna: the transmitter's and the receiver's positions.
                    const Position tp = tx_position(txs[i]);
                    const Position p{tp.x + rx_position(r).x, tp.z + rx_position(r).z};
                    for (const Target &t : scene_.targets) {
                        const double az = t.azimuth_deg * deg;
                        const double el = t.elevation_deg * deg;
                        // Far field: the way out and back is shorter by the
                        // projection of the antennas' positions on the target's
                        // direction (x right, y boresight, z up).
                        const double nearer = half_wave * (p.x * std::sin(az) * std::cos(el) + p.z * std::sin(el));
                        const double path = 2.0 * (t.range_m + t.velocity_mps * (t0 + tn)) - nearer;
                        const double tau = path / kSpeedOfLight;
                        // Phase in turns, the large term reduced before scaling by 2π.
                        const double turns = slope * tau * tn + f0 * tau;
                        // The beat is the local chirp against the echo: a
                        // phase the transmitter puts on its chirp comes out
                        // with the opposite sign, as the delay's does not.
                        v += t.amplitude * std::cos(2.0 * kPi * ((turns - std::floor(turns)) - code[i]));
                    }
                }
                if (scene_.noise_sigma > 0) {
                    v += scene_.noise_sigma * noise_.gaussian();
                }
                double q = std::round(v);
                q = q > 32767.0 ? 32767.0 : (q < -32768.0 ? -32768.0 : q);
                const int16_t sample = static_cast<int16_t>(q);
                std::memcpy(row + 2 * n, &sample, 2);
            }
        }
    }

    State s_;
    Scene scene_;
    Noise noise_;
    uint8_t *buffer_ = nullptr;
    Event chirp_event_;
};

FrontEnd *g_frontend = nullptr;

FrontEnd &model()
{
    if (g_frontend == nullptr) {
        fail(Outcome::kModelError, "radar front end used before the device was built");
    }
    return *g_frontend;
}

void install(Machine &machine)
{
    static FrontEnd frontend;
    frontend.install(machine);
    g_frontend = &frontend;
}

bool parse_number(const std::string &text, double *out)
{
    char *end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(*out);
}

}  // namespace

bool parse_scene(const std::string &text, Scene *scene, std::string *error)
{
    Scene s;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto bad = [&](const std::string &why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) {
            continue;
        }
        // key=value pairs
        struct Pair {
            std::string key;
            double value;
        };
        std::vector<Pair> pairs;
        std::string word;
        while (words >> word) {
            const size_t eq = word.find('=');
            double v = 0;
            if (eq == std::string::npos || !parse_number(word.substr(eq + 1), &v)) {
                return bad("\"" + word + "\" is not key=number");
            }
            pairs.push_back({word.substr(0, eq), v});
        }
        auto take = [&](const char *key, double *out) {
            for (Pair &p : pairs) {
                if (p.key == key) {
                    *out = p.value;
                    p.key.clear();
                    return true;
                }
            }
            return false;
        };
        auto leftover = [&]() -> std::string {
            for (const Pair &p : pairs) {
                if (!p.key.empty()) {
                    return p.key;
                }
            }
            return {};
        };
        if (kind == "target") {
            Target t;
            if (!take("range", &t.range_m) || !take("amplitude", &t.amplitude)) {
                return bad("a target needs range= and amplitude=");
            }
            take("velocity", &t.velocity_mps);
            take("azimuth", &t.azimuth_deg);
            take("elevation", &t.elevation_deg);
            if (t.range_m < 0 || t.amplitude < 0 || std::fabs(t.azimuth_deg) > 90 || std::fabs(t.elevation_deg) > 90) {
                return bad("range and amplitude must not be negative, angles within +-90 degrees");
            }
            if (s.targets.size() == kMaxTargets) {
                return bad("more than 16 targets");
            }
            s.targets.push_back(t);
        } else if (kind == "noise") {
            double seed = 1;
            take("sigma", &s.noise_sigma);
            if (take("seed", &seed) && (seed < 0 || seed != std::floor(seed))) {
                return bad("seed must be a whole number");
            }
            s.seed = static_cast<uint64_t>(seed);
            if (s.noise_sigma < 0) {
                return bad("sigma must not be negative");
            }
        } else if (kind == "antenna") {
            double index = 0;
            Position p;
            const bool is_tx = take("tx", &index);
            if (!is_tx && !take("rx", &index)) {
                return bad("an antenna needs tx= or rx=");
            }
            const uint32_t limit = is_tx ? kMaxTx : kMaxRx;
            if (index < 0 || index >= limit || index != std::floor(index)) {
                return bad(is_tx ? "tx must be 0 to 2" : "rx must be 0 to 3");
            }
            take("x", &p.x);
            take("z", &p.z);
            const auto i = static_cast<uint32_t>(index);
            (is_tx ? s.tx : s.rx)[i] = p;
            (is_tx ? s.tx_given : s.rx_given)[i] = true;
        } else {
            return bad("unknown item \"" + kind + "\" (target, noise or antenna)");
        }
        const std::string extra = leftover();
        if (!extra.empty()) {
            return bad("unknown key \"" + extra + "\" for " + kind);
        }
    }
    *scene = s;
    return true;
}

void set_scene(const Scene &scene) { model().set_scene(scene); }

void start(const ChirpConfig &c)
{
    FrontEnd &m = model();
    const struct {
        uint32_t offset, value;
    } regs[] = {{kRegAdcSamples, c.adc_samples}, {kRegSampleRate, c.sample_rate_khz}, {kRegSlope, c.slope_khz_per_us},
                {kRegChirpPeriod, c.chirp_period_ns}, {kRegStartFreq, c.start_freq_mhz}, {kRegNumTx, c.num_tx},
                {kRegNumRx, c.num_rx}, {kRegLoops, c.loops}, {kRegFramePeriod, c.frame_period_us},
                {kRegNumFrames, c.num_frames}, {kRegDmaEvent, c.dma_event}, {kRegRxStride, c.rx_stride},
                {kRegTxMode, c.tx_mode}, {kRegCtrl, kCtrlStart}};
    for (const auto &r : regs) {
        m.bus().write(kRegBase + r.offset, 4, r.value, Initiator::kDebug);
    }
}

void stop() { model().bus().write(kRegBase + kRegCtrl, 4, kCtrlStop, Initiator::kDebug); }

SIM_MODEL_INSTALLER(frontend, install);

}  // namespace sim::frontend
