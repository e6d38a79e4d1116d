/*
 * Stand-in of the radar front end's ROM: every entry point the radar link
 * calls, with a small model of the front end's state (driver-data record,
 * power, stored configuration, sensor start/stop and counters), a call log
 * and injectable results for tests.
 *
 * The front-end interrupt is raised through the simulated device: the
 * stand-in pends device interrupt line 2 (exception 18) through the core's
 * software-trigger register, as the ROM's mailbox raises it on the device.
 *
 * Sensor start programs the radar front end's register block (0x55048000)
 * with the configuration received and starts its chirps; sensor stop and
 * power-off stop them; the sensor status reports the front end's chirp and
 * frame counts. The stand-in reads the records in these units: sample rate
 * 100 MHz / c_DigOutputSampRate; idle and ramp-end times 0.1 us; slope
 * (xh_ChirpRfFreqSlope) 10 kHz/us; start frequency (w_ChirpRfFreqStart) MHz;
 * frame periodicity 25 ns (40 MHz clock). The chirps of a frame run back to
 * back (burst periodicity is not modelled), the enabled transmitters taking
 * turns chirp by chirp.
 */
#ifndef FRONTENDROM_H_
#define FRONTENDROM_H_

#include <stdint.h>

#include <control/zevedo/zevedolink/include/zevedolink.h>
#include <control/zevedo/zevedolink/include/zevedolink_rom.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Device interrupt line of the front end (exception number 18). */
#define FRONTENDROM_IRQ_LINE (2U)
/** Calls the log keeps (later calls are counted, not kept). */
#define FRONTENDROM_LOG_ENTRIES (96U)
/** Bytes of record copies per call (first record, then the second). */
#define FRONTENDROM_LOG_BYTES (256U)
/** Name under which the front end's programming appears in the call log. */
#define FRONTENDROM_HOOK_ENTRY "frontEnd.start"
/** The accelerator subsystem's EDMA event the front end raises after each chirp. */
#define FRONTENDROM_CHIRP_EDMA_EVENT (1U)

/** One logged call: the entry point's name and copies of its records as they stood at return. */
typedef struct {
    const char *entry;
    uint8_t devIndex;
    int32_t result;
    uint16_t size[2]; /**< bytes of the first and second record (0: none) */
    uint8_t data[FRONTENDROM_LOG_BYTES];
} FrontEndRom_Call;

/** What the simulated front end needs to run the configured frames. */
typedef struct {
    uint16_t numAdcSamples;    /**< ADC samples per chirp */
    uint8_t digOutputSampRate; /**< output-rate divider: 100 / rate MHz */
    uint32_t sampleRateKsps;   /**< ADC sample rate in kilosamples per second */
    int16_t rfFreqSlope;       /**< chirp frequency slope, as configured */
    uint32_t rfFreqStart;      /**< chirp start frequency, as configured */
    uint32_t chirpPeriod;      /**< idle plus ramp time, in units of 0.1 us */
    uint16_t txEnable;         /**< transmitters (bit mask) */
    uint16_t rxEnable;         /**< receivers (bit mask) */
    uint32_t chirpsPerFrame;   /**< chirps per burst times bursts per frame */
    uint16_t numFrames;        /**< frames to run (0: until stopped) */
    uint32_t framePeriod;      /**< frame periodicity, as configured */
} FrontEndRom_SensorParams;

/** Power-on state: nothing logged, every result 0, nothing configured. */
void FrontEndRom_reset(void);
/**
 * Makes an entry point (by its name, e.g. "fe_sensFrameCfg_rom") return
 * result once it has been called afterCalls times with success; result 0
 * restores normal behaviour. Returns 0, or -1 for an unknown name.
 */
int32_t FrontEndRom_setResult(const char *entry, int32_t result, uint32_t afterCalls);

uint32_t FrontEndRom_callCount(const char *entry);
/** The calls logged, in order (count and index). */
uint32_t FrontEndRom_logCount(void);
const FrontEndRom_Call *FrontEndRom_logEntry(uint32_t index);
/** The nth call (from 0) of an entry point, or null. */
const FrontEndRom_Call *FrontEndRom_findCall(const char *entry, uint32_t nth);

/** What the next temperature measurements report (status bit n: slot n valid). */
void FrontEndRom_setTemperature(uint16_t statusMask, const int16_t values[10]);
/** Calibrations (bit mask) that the next calibrations report as failed. */
void FrontEndRom_setFailedCalibrations(uint16_t mask);

/** Raises the front-end interrupt (as the mailbox does when the front end answers). */
void FrontEndRom_raiseInterrupt(void);
/** Front-end interrupts the ROM's handler has served. */
uint32_t FrontEndRom_interruptCount(void);
/**
 * Sensor start's programming of the front end: records the parameters in the
 * call log, writes them to the front end's registers and starts its chirps.
 * Returns 0, or a ROM error for parameters the front end cannot take (no
 * transmitter, a frame's chirps not a whole number of rounds of the
 * transmitters, a slope that is not positive).
 */
int32_t FrontEndRom_startFrontEnd(const FrontEndRom_SensorParams *params);

#ifdef __cplusplus
}
#endif

#endif /* FRONTENDROM_H_ */
