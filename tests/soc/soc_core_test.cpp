// The core's name for log prefixes: pure computation, in both builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <drivers/soc/soc.h>

namespace {

TEST(SocCoreName, KnownAndUnknownIds)
{
    struct Case {
        uint16_t id;
        const char *name;
    };
    const Case cases[] = {{SOC_CORE_ID_M4F, "m4f"}, {1u, "?"}, {2u, "?"}, {0x7FFFu, "?"}, {0xFFFFu, "?"}};
    for (const Case &c : cases) {
        EXPECT_STREQ(SOC_getCoreName(c.id), c.name) << "core id " << c.id;
    }
}

// Log writers keep the pointer and print the name right-aligned in six
// characters: every id gives a constant, non-null name that fits.
TEST(SocCoreName, EveryNameFitsTheLogPrefix)
{
    uint32_t misfits = 0;
    for (uint32_t id = 0; id <= 0xFFFFu; id++) {
        const char *name = SOC_getCoreName(static_cast<uint16_t>(id));
        misfits += (name == nullptr || std::strlen(name) == 0u || std::strlen(name) > 6u) ? 1u : 0u;
    }
    EXPECT_EQ(misfits, 0u);

    const char *kept = SOC_getCoreName(SOC_CORE_ID_M4F);
    EXPECT_EQ(SOC_getCoreName(SOC_CORE_ID_M4F), kept) << "the same string on every call";
    char prefix[16];
    (void)std::snprintf(prefix, sizeof prefix, "[%6s]", kept);
    EXPECT_STREQ(prefix, "[   m4f]");
}

}  // namespace
