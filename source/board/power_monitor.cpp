// The board's current/power monitor, through the I2C driver.
#include <board/power_monitor.h>

#include <string.h>

#include <kernel/dpl/DebugP.h>

namespace {

constexpr uint8_t kRegConfig0 = 0x00U;
constexpr uint8_t kRegConfig1 = 0x01U;
constexpr uint8_t kRegCalibration = 0x02U;
constexpr uint8_t kRegShuntTemp = 0x03U;
constexpr uint8_t kRegCurrent = 0x07U;
constexpr uint8_t kRegDeviceId = 0x3FU;
// Every register read fetches this many bytes into rxData. idCode uses the first two of them and
// the current field uses the first three.
constexpr size_t kReadBytes = 4U;

// Shared by every call (one caller at a time); private to this module.
uint8_t txData[16];
// rxData holds the bytes of the latest read until the next read or write clears it. idCode and the
// current field decode from it, so a decode must come right after its read, with no other call in
// between.
uint8_t rxData[16];
I2C_Transaction i2cTransaction;

// Builds the shared transaction afresh for each call. A zero count leaves that direction's buffer
// null, so the driver only writes or only reads. Returns the driver's status unchanged.
int32_t transfer(I2C_Handle handle, uint8_t address, size_t writeCount, size_t readCount)
{
    I2C_Transaction_init(&i2cTransaction);
    i2cTransaction.targetAddress = address;
    i2cTransaction.writeBuf = (writeCount != 0U) ? txData : nullptr;
    i2cTransaction.writeCount = writeCount;
    i2cTransaction.readBuf = (readCount != 0U) ? rxData : nullptr;
    i2cTransaction.readCount = readCount;
    return I2C_transfer(handle, &i2cTransaction);
}

// The device-id code from the last read of register 0x3F.
uint32_t idCode() { return ((static_cast<uint32_t>(rxData[0]) << 8) | rxData[1]) >> 4; }

// Only the low 16 bits of value are written. Each step's status is asserted, and the read-back
// bytes stay in rxData.
void writeAndReadBack(I2C_Handle handle, uint8_t address, uint8_t reg, uint32_t value)
{
    int32_t retVal = i2cWriteAddress(handle, address, reg, static_cast<uint16_t>(value));
    DebugP_assert(retVal == 0);
    retVal = i2cReadAddress(handle, address, reg);
    DebugP_assert(retVal == 0);
}

}  // namespace

extern "C" {

int32_t i2cReadAddress(I2C_Handle i2cHandle, uint8_t i2cTargetAddress, uint8_t i2cTargetRegAddress)
{
    // Clearing first means no bytes from an earlier read remain in rxData once this call begins.
    memset(rxData, 0, sizeof(rxData));
    txData[0] = i2cTargetRegAddress;
    // The register pointer goes out as its own one-byte write, and the 4-byte read follows only if
    // that write succeeds. A failure in either step logs and gives -1.
    int32_t status = transfer(i2cHandle, i2cTargetAddress, 1U, 0U);
    if (status == I2C_STS_SUCCESS) {
        status = transfer(i2cHandle, i2cTargetAddress, 0U, kReadBytes);
    }
    if (status != I2C_STS_SUCCESS) {
        DebugP_log("Failed to read!\r\n");
        return -1;
    }
    return 0;
}

int32_t i2cWriteAddress(I2C_Handle i2cHandle, uint8_t i2cTargetAddress, uint8_t i2cTargetRegAddress, uint16_t value)
{
    memset(txData, 0, sizeof(txData));
    memset(rxData, 0, sizeof(rxData));
    txData[0] = i2cTargetRegAddress;
    // Most significant byte first: value 0x1234 gives txData {reg, 0x12, 0x34}, and only those 3
    // bytes are sent.
    txData[1] = static_cast<uint8_t>(value >> 8);
    txData[2] = static_cast<uint8_t>(value & 0xFFU);
    return (transfer(i2cHandle, i2cTargetAddress, 3U, 0U) == I2C_STS_SUCCESS) ? 0 : -1;
}

void SensorConfigVuziza(I2C_Handle i2cHandle, uint8_t i2cTargetAddress, uint32_t config0Val, uint32_t config1Val,
                        uint32_t shuntTempVal, uint32_t calibVal)
{
    if (i2cReadAddress(i2cHandle, i2cTargetAddress, kRegDeviceId) != 0) {
        DebugP_log("Power monitor at 0x%02X: no device id, not configured\r\n", i2cTargetAddress);
        return;
    }
    // idCode is bits 15:4 of the first two bytes read. For example, bytes {0x22, 0x71} give 0x2271
    // >> 4 = 0x227.
    if (idCode() != VUZIZA_DEVICE_ID_CODE) {
        DebugP_log("Power monitor at 0x%02X: device id 0x%03X is not 0x%03X, not configured\r\n", i2cTargetAddress,
                   static_cast<unsigned>(idCode()), VUZIZA_DEVICE_ID_CODE);
        return;
    }
    // The registers are written in the order config 0, config 1, shunt/temperature, then
    // calibration.
    writeAndReadBack(i2cHandle, i2cTargetAddress, kRegConfig0, config0Val);
    writeAndReadBack(i2cHandle, i2cTargetAddress, kRegConfig1, config1Val);
    writeAndReadBack(i2cHandle, i2cTargetAddress, kRegShuntTemp, shuntTempVal);
    writeAndReadBack(i2cHandle, i2cTargetAddress, kRegCalibration, calibVal);
}

float currentReadVuziza(I2C_Handle i2cHandle, uint8_t i2cTargetAddress, uint32_t currentLsb)
{
    // The || short-circuits, so idCode is only consulted after the device-id read has succeeded.
    if (i2cReadAddress(i2cHandle, i2cTargetAddress, kRegDeviceId) != 0 || idCode() != VUZIZA_DEVICE_ID_CODE) {
        return VUZIZA_CURRENT_NO_DEVICE;
    }
    const int32_t retVal = i2cReadAddress(i2cHandle, i2cTargetAddress, kRegCurrent);
    DebugP_assert(retVal == 0);
    // The 20-bit field is byte 0, byte 1 and the high nibble of byte 2. For example, bytes {0x12,
    // 0x34, 0x56} give 0x12000 | 0x340 | 0x5 = 0x12345.
    const uint32_t field = (static_cast<uint32_t>(rxData[0]) << 12) | (static_cast<uint32_t>(rxData[1]) << 4) |
                           (static_cast<uint32_t>(rxData[2]) >> 4);
    // Signed 20 bits.
    const int32_t raw = static_cast<int32_t>(field) - (((field & 0x80000U) != 0U) ? 0x100000 : 0);
    // In 64 bits the product never overflows (at most 2^32 x 2^19).
    const int64_t product = static_cast<int64_t>(currentLsb) * raw;
    // Only the magnitude is returned. Field 0xFFFFF is raw -1, and with currentLsb 1000 the
    // product is -1000, giving magnitude 1000 and a result of 0.001.
    const int64_t magnitude = (product < 0) ? -product : product;
    return static_cast<float>(static_cast<double>(magnitude) * 1.0e-6);
}

}  // extern "C"
