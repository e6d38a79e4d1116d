// The board's current/power monitor against the simulated chip at 0x40 on
// the I2C bus: register writes and reads, configuration, the current
// conversion, and another or no chip.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <board/power_monitor.h>
#include <drivers/i2c/i2c.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SystemP.h>

#include "sim/models/i2c.h"
#include "sim/testing.h"

namespace {

constexpr uint8_t kMonitor = 0x40u;
std::string gLog;

I2C_Handle openI2c()
{
    HwiP_init();
    ClockP_init();
    HwiP_enable();
    SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_I2C, 0u);
    SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_I2C, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000u);
    EXPECT_EQ(I2C_init(), SystemP_SUCCESS);
    I2C_Params p;
    I2C_Params_init(&p);
    return I2C_open(0, &p);
}

}  // namespace

extern "C" void putchar_(char c) { gLog.push_back(c); }

I2C_Object gI2cObjects[1];
const I2C_HwAttrs gI2cHwAttrs[1] = {{0x57F7F800u, 35u, 0u, 40000000u, true, 0x1Cu}};
I2C_Config gI2cConfig[1] = {{&gI2cObjects[0], &gI2cHwAttrs[0]}};
uint32_t gI2cConfigNum = 1u;

// A 16-bit write goes out as register address, high byte, low byte; a read
// is a pointer write, a stop, and a separate 4-byte read.
SIM_TEST(PowerMonitor, RegisterWriteAndReadOnTheBus)
{
    I2C_Handle h = openI2c();
    ASSERT_NE(h, nullptr);
    sim::i2c::clear_transcript();
    EXPECT_EQ(i2cWriteAddress(h, kMonitor, 0x02u, 0x1234u), 0);
    EXPECT_EQ(sim::i2c::transcript(), (std::vector<std::string>{"S", "A40W+", "W02+", "W12+", "W34+", "P"}));
    EXPECT_EQ(sim::i2c::power_monitor_register(0x02u), 0x1234u);
    sim::i2c::clear_transcript();
    EXPECT_EQ(i2cReadAddress(h, kMonitor, 0x02u), 0);
    EXPECT_EQ(sim::i2c::transcript(), (std::vector<std::string>{"S", "A40W+", "W02+", "P", "S", "A40R+", "R12", "R34",
                                                                "R00", "R00", "P"}));
    // The current register: the raw value in bits 23:4, -1 as FF FF F0.
    sim::i2c::set_current_raw(-1);
    sim::i2c::clear_transcript();
    EXPECT_EQ(i2cReadAddress(h, kMonitor, 0x07u), 0);
    EXPECT_EQ(sim::i2c::transcript(), (std::vector<std::string>{"S", "A40W+", "W07+", "P", "S", "A40R+", "RFF", "RFF",
                                                                "RF0", "R00", "P"}));
    EXPECT_EQ(gLog, "");
    I2C_close(h);
}

// Configuration writes each register (values cut to 16 bits) and reads it
// back.
SIM_TEST(PowerMonitor, ConfigurationWritesEachRegister)
{
    I2C_Handle h = openI2c();
    ASSERT_NE(h, nullptr);
    SensorConfigVuziza(h, kMonitor, 0x12344567u, 0x89ABu, 0x0FEDu, 0xABCD1000u);
    EXPECT_EQ(sim::i2c::power_monitor_register(0x00u), 0x4567u);
    EXPECT_EQ(sim::i2c::power_monitor_register(0x01u), 0x89ABu);
    EXPECT_EQ(sim::i2c::power_monitor_register(0x03u), 0x0FEDu);
    EXPECT_EQ(sim::i2c::power_monitor_register(0x02u), 0x1000u);
    EXPECT_EQ(gLog, "");
    I2C_close(h);
}

// The current is |currentLsb x raw| x 10^-6 for the signed 20-bit raw value,
// without overflow at the largest LSB and the most negative raw value.
SIM_TEST(PowerMonitor, CurrentFollowsTheConversion)
{
    I2C_Handle h = openI2c();
    ASSERT_NE(h, nullptr);
    const struct {
        int32_t raw;
        uint32_t lsb;
    } cases[] = {
        {0, 1000u},       {1, 1000u},      {-1, 1000u},          {-1, 1u},           {-524288, 1u},
        {-524288, 100u},  {524287, 100u},  {-524288, 4096u},     {-524288, 0xFFFFFFFFu}, {524287, 0xFFFFFFFFu},
        {123456, 250u},   {-98765, 30517u},
    };
    for (const auto &c : cases) {
        sim::i2c::set_current_raw(c.raw);
        const double expected = std::fabs(static_cast<double>(c.lsb) * c.raw) * 1e-6;
        EXPECT_FLOAT_EQ(currentReadVuziza(h, kMonitor, c.lsb), static_cast<float>(expected))
            << "raw " << c.raw << " lsb " << c.lsb;
    }
    I2C_close(h);
}

// Another chip (a different device-id code) is neither configured nor read,
// and the configuration says so; so is a chip that does not answer.
SIM_TEST(PowerMonitor, AnotherOrNoChipIsLeftAloneAndLogged)
{
    I2C_Handle h = openI2c();
    ASSERT_NE(h, nullptr);
    sim::i2c::set_power_monitor_id(0x123u);
    sim::i2c::set_current_raw(1000);
    SensorConfigVuziza(h, kMonitor, 0x1111u, 0x2222u, 0x3333u, 0x4444u);
    for (uint8_t reg = 0; reg <= 3; reg++) {
        EXPECT_EQ(sim::i2c::power_monitor_register(reg), 0u) << "register " << int(reg);
    }
    EXPECT_EQ(gLog, "Power monitor at 0x40: device id 0x123 is not 0x227, not configured\r\n");
    EXPECT_EQ(currentReadVuziza(h, kMonitor, 1000u), 4294967296.0f);

    gLog.clear();
    sim::i2c::set_present(kMonitor, false);
    SensorConfigVuziza(h, kMonitor, 0x1111u, 0x2222u, 0x3333u, 0x4444u);
    EXPECT_EQ(gLog, "Failed to read!\r\nPower monitor at 0x40: no device id, not configured\r\n");
    EXPECT_EQ(currentReadVuziza(h, kMonitor, 1000u), 4294967296.0f);
    I2C_close(h);
}
