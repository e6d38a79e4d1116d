/*
 * Temperature: finds the board's temperature sensor on the I2C bus, points
 * it at its temperature register and reads twenty samples. Each sample is
 * two bytes, most significant first: a 12-bit two's-complement value in the
 * upper bits, in steps of 0.0625 degrees Celsius.
 */
#include <stdint.h>

#include <drivers/i2c/i2c.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"

#define TEMPERATURE_REGISTER (0x00U)
#define TEMPERATURE_SAMPLES (20U)

void twowirethermo_main(void *args)
{
    int32_t status;
    uint8_t txBuffer[1];
    uint8_t rxBuffer[2];
    I2C_Transaction i2cTransaction;
    const uint32_t sensorAddr = Board_getSocTemperatureSensorAddr();
    I2C_Handle handle;

    (void)args;
    Drivers_open();
    (void)Board_driversOpen();
    handle = gI2cHandle[0];

    status = I2C_probe(handle, sensorAddr);
    if (status != SystemP_SUCCESS) {
        DebugP_logError("[I2C] Temperature sensor not found at device address 0x%02x \r\n", (unsigned)sensorAddr);
    } else {
        DebugP_log("[I2C] Temperature sensor found at device address 0x%02x \r\n", (unsigned)sensorAddr);

        /* The temperature register pointer. */
        txBuffer[0] = TEMPERATURE_REGISTER;
        I2C_Transaction_init(&i2cTransaction);
        i2cTransaction.writeBuf = txBuffer;
        i2cTransaction.writeCount = 1U;
        i2cTransaction.targetAddress = sensorAddr;
        status = I2C_transfer(handle, &i2cTransaction);
    }

    for (uint32_t sample = 0U; (status == SystemP_SUCCESS) && (sample < TEMPERATURE_SAMPLES); sample++) {
        I2C_Transaction_init(&i2cTransaction);
        i2cTransaction.readBuf = rxBuffer;
        i2cTransaction.readCount = 2U;
        i2cTransaction.targetAddress = sensorAddr;
        status = I2C_transfer(handle, &i2cTransaction);
        if (status != SystemP_SUCCESS) {
            DebugP_logError("[I2C] Sample %u read failed\r\n", (unsigned)sample);
        } else {
            uint32_t value = (((uint32_t)rxBuffer[0] << 8) | rxBuffer[1]) >> 4;
            if ((rxBuffer[0] & 0x80U) != 0U) {
                value |= 0xFFFFF000U;
            }
            const float degrees = (float)(int32_t)value * 0.0625f;
            DebugP_log("[I2C] Sample %u: %f (celcius)\r\n", (unsigned)sample, (double)degrees);
        }
    }

    if (status == SystemP_SUCCESS) {
        DebugP_log("All tests have passed!!\r\n");
    } else {
        DebugP_log("Some tests have failed!!\r\n");
    }

    Board_driversClose();
    Drivers_close();
}
