/*
 * The board's Vuziza current/power monitor on the I2C bus: configuration and
 * calibration registers and the 20-bit signed current register. Every call
 * takes the I2C handle (blocking mode) and the chip's 7-bit address; the
 * module's transaction and byte buffers are shared, so one caller at a time.
 */
#ifndef BOARD_POWER_MONITOR_H_
#define BOARD_POWER_MONITOR_H_

#include <stdint.h>

#include <drivers/i2c/i2c.h>

#ifdef __cplusplus
extern "C" {
#endif

/** The chip's device-id code: bits 15:4 of its device-id register (0x3F). */
#define VUZIZA_DEVICE_ID_CODE (0x227U)

/** What currentReadVuziza returns when the chip is missing or another one. */
#define VUZIZA_CURRENT_NO_DEVICE (4294967296.0f)

/** Reads 4 bytes from register `i2cTargetRegAddress` (pointer write, then a
 * separate read); 0, or -1 after logging "Failed to read!". */
int32_t i2cReadAddress(I2C_Handle i2cHandle, uint8_t i2cTargetAddress, uint8_t i2cTargetRegAddress);

/** Writes the 16-bit `value` to a register, most significant byte first;
 * 0 or -1. */
int32_t i2cWriteAddress(I2C_Handle i2cHandle, uint8_t i2cTargetAddress, uint8_t i2cTargetRegAddress,
                        uint16_t value);

/** Checks the device id, then writes and reads back configuration 0 and 1,
 * shunt/temperature and calibration (each to 16 bits; a failed step stops
 * at an assertion). Another or no chip: nothing is written and a line is
 * logged. */
void SensorConfigVuziza(I2C_Handle i2cHandle, uint8_t i2cTargetAddress, uint32_t config0Val, uint32_t config1Val,
                        uint32_t shuntTempVal, uint32_t calibVal);

/** The absolute current: currentLsb x raw x 10^-6, raw the signed 20-bit
 * current register; VUZIZA_CURRENT_NO_DEVICE for a missing or other chip. */
float currentReadVuziza(I2C_Handle i2cHandle, uint8_t i2cTargetAddress, uint32_t currentLsb);

#ifdef __cplusplus
}
#endif

#endif /* BOARD_POWER_MONITOR_H_ */
