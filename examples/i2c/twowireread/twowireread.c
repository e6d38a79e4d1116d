/*
 * I2C read: reads one byte from the target at address 0x50 twenty times
 * (the target's address pointer moves on by one each time) and prints each
 * byte. The verdict follows the last sample.
 */
#include <stdint.h>
#include <stdio.h>

#include <drivers/i2c/i2c.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"

#define I2C_READ_TARGET_ADDR (0x50U)
#define I2C_READ_SAMPLES (20U)

static void twowireread_error_handler(uint16_t sample, int32_t status)
{
    switch (status) {
    case -6:
        DebugP_log("[I2C] Sample %u: Bus Access error occurred\r\n", (unsigned)sample);
        break;
    case I2C_STS_ERR_ARBITRATION_LOST:
        DebugP_log("[I2C] Sample %u: Arbitration lost\r\n", (unsigned)sample);
        break;
    case I2C_STS_ERR_NO_ACK:
        DebugP_log("[I2C] Sample %u: No acknowledgement received\r\n", (unsigned)sample);
        break;
    case I2C_STS_ERR_TIMEOUT:
        DebugP_log("[I2C] Sample %u: Timeout error occurred\r\n", (unsigned)sample);
        break;
    case I2C_STS_ERR:
        DebugP_log("[I2C] Sample %u: Generic error occurred\r\n", (unsigned)sample);
        break;
    default:
        break;
    }
}

void twowireread_main(void *args)
{
    int32_t status = SystemP_SUCCESS;
    uint8_t rxBuffer[1];
    I2C_Transaction i2cTransaction;

    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("[I2C] Read data ... !!!\r\n");

    I2C_Transaction_init(&i2cTransaction);
    i2cTransaction.readBuf = rxBuffer;
    i2cTransaction.targetAddress = I2C_READ_TARGET_ADDR;

    for (uint16_t sample = 0U; sample < I2C_READ_SAMPLES; sample++) {
        /* A failed read leaves the count at what was read: ask for one byte each time. */
        i2cTransaction.readCount = 1U;
        status = I2C_transfer(gI2cHandle[0], &i2cTransaction);
        if (status == SystemP_SUCCESS) {
            DebugP_log("[I2C] Sample %u: %u\r\n", (unsigned)sample, (unsigned)rxBuffer[0]);
        } else {
            twowireread_error_handler(sample, status);
        }
    }

    DebugP_log("[I2C] Read data ... DONE !!!\r\n");

    if (status == SystemP_SUCCESS) {
        DebugP_log("All tests have passed!!\r\n");
    } else {
        printf("Some tests have failed!!\r\n");
    }

    Board_driversClose();
    Drivers_close();
}
