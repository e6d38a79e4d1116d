// Test-side set-up of the range and Doppler units on the simulated device,
// fed by the simulated radar front end. Channel, parameter-set and trigger
// plans keep the two units apart so that both can run in one test.
#pragma once

#include <cstdint>
#include <vector>

#include <datapath/dpu/dopplerproc/dopplerprochwa.h>
#include <datapath/dpu/rangeproc/rangeprochwa.h>

#include "datapath_test_config.h"
#include "sim/models/frontend.h"

struct RangeCase {
    uint8_t tx = 1;
    uint8_t rx = 1;
    uint16_t samples = 256;      // ADC samples = FFT size = range bins
    uint16_t chirpEvents = 8;    // chirp events per frame (D)
    uint16_t chirpsPerProc = 0;  // 0: chirpEvents
    uint16_t scaledStages = 8;
    uint16_t outputShift = 5;
    bool bpm = false;
    bool major = true;
    bool minor = false;
    uint16_t minorChirps = 0;
    uint8_t lowPower = 0;
    uint16_t framesPerMinorProc = 1;
};

// Range spectra cube: chirp, transmitter, receiver, range bin.
struct Cube {
    std::vector<int32_t> words;  // cmplx16ImRe_t words as stored
    uint32_t tx, rx, bins;
    int16_t real(uint32_t chirp, uint32_t t, uint32_t r, uint32_t bin) const;
    int16_t imag(uint32_t chirp, uint32_t t, uint32_t r, uint32_t bin) const;
    double mag(uint32_t chirp, uint32_t t, uint32_t r, uint32_t bin) const;
};

class RangeRig {
public:
    // Opens the devices, initialises and configures the range unit; returns
    // the configuration status.
    int32_t configure(const Devices &d, const RangeCase &c);
    // Initialises the unit and fills cfg without configuring it.
    void fill(const Devices &d, const RangeCase &c);
    // Starts one frame and lets the front end deliver its chirps with the
    // chirp timing below; returns the process status.
    int32_t runFrame(const sim::frontend::ChirpConfig &chirps);
    // Seconds from the device's reset to the last frame's front-end start.
    double frontEndStart = 0;
    // Range window coefficient n (units of 1).
    double windowAt(uint32_t n) const;
    sim::frontend::ChirpConfig chirpConfig() const;

    DPU_RangeProcHWA_Handle handle = nullptr;
    DPU_RangeProcHWA_Config cfg{};
    Cube major() const;
    Cube minor() const;
    // Σw of the window (in units of 1) and the window itself (Q17).
    double windowSum() const;
    // The window's gain for a tone `offset` bins from the bin read, relative
    // to a tone on it.
    double windowGain(double offset) const;
    RangeCase c;
};

// Range of bin k with the rig's chirps (2·S·R/c = k·fs/N).
double rangeOfBin(const sim::frontend::ChirpConfig &c, double k);
// A scene's targets move from the device's reset on: the range a target
// moving at v must have had at reset to be at `range` now.
double rangeAtReset(double range, double v);
// Radial velocity of Doppler bin d of n loops.
double velocityOfBin(const sim::frontend::ChirpConfig &c, double d, uint32_t n);

class DopplerRig {
public:
    // cube: format-6 data of the given geometry, at a bus address.
    int32_t configure(const Devices &d, void *cube, uint8_t tx, uint8_t rx, uint16_t bins, uint16_t chirps,
                      uint8_t is16b);
    int32_t process();
    DPU_DopplerProcHWA_Handle handle = nullptr;
    DPU_DopplerProcHWA_Config cfg{};
    std::vector<uint32_t> matrix() const;
    double windowSum() const;
    // Doppler window coefficient of chirp c (units of 1; 1 without window).
    double windowAt(uint32_t c) const;
    uint16_t dopplerBins = 0;
};
