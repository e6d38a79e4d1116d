// Model settings: declared by a model, set by a run or a test, checked when set.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "sim/settings.h"

namespace {

// The integer bounds -4 and 300 are inclusive, and the file setting is limited to 16 bytes.
const sim::Setting kCount("test.count", sim::Setting::kInteger, "a bounded number", -4, 300);
const sim::Setting kSwitch("test.switch", sim::Setting::kFlag, "a fault switch");
const sim::Setting kScene("test.scene", sim::Setting::kFile, "a scene file", 0, 16);

// A scratch file of `size` bytes, one per test process.
std::string scratchFile(size_t size)
{
    // The process id keeps parallel test processes apart, and every call rewrites the same path,
    // so one setting can watch the file change size.
    const std::string path = ::testing::TempDir() + "settings_" + std::to_string(getpid()) + ".txt";
    // If the file cannot be opened, the path is still returned and the setting reports the
    // failure.
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (f != nullptr) {
        for (size_t i = 0; i < size; i++) {
            // The letters cycle a..z, so 16 bytes read back as "abcdefghijklmnop".
            std::fputc('a' + static_cast<int>(i % 26), f);
        }
        std::fclose(f);
    }
    return path;
}

TEST(Settings, ValuesAreParsedAndCheckedWhenSet)
{
    struct Case {
        const char *assignment;
        bool accepted;
        const char *error_part;
    };
    // Hex is accepted, trailing characters and an empty value are not, and a file must exist and
    // be a regular file.
    const Case cases[] = {
        {"test.count=0x12C", true, ""},      // 300, hex, the upper bound
        {"test.count=-4", true, ""},         // the lower bound
        {"test.count=301", false, "outside -4..300"},
        {"test.count=-5", false, "outside -4..300"},
        {"test.count=12abc", false, "not a number"},
        {"test.count=", false, "not a number"},
        {"test.switch=on", true, ""},
        {"test.switch=maybe", false, "not on or off"},
        {"test.scene=/nonexistent/scene.txt", false, "cannot read"},
        {"test.scene=/dev/zero", false, "test.scene: '/dev/zero' is not a regular file"},
        {"test.scene=/", false, "is not a regular file"},
        {"test.nosuch=1", false, "unknown setting 'test.nosuch' (--list-settings lists them)"},
        {"=1", false, "not NAME=VALUE"},
        {"test.count", false, "not NAME=VALUE"},
    };
    for (const Case &c : cases) {
        // Clearing before each case keeps an accepted value from carrying into the next.
        sim::settings_clear();
        std::string error;
        EXPECT_EQ(sim::settings_set_assignment(c.assignment, &error), c.accepted) << c.assignment;
        if (!c.accepted) {
            // Only a substring of the message is required, so wording around it may change.
            EXPECT_NE(error.find(c.error_part), std::string::npos) << c.assignment << ": " << error;
        }
    }
}

TEST(Settings, RefusedValueKeepsThePreviousOneAndClearUnsetsAll)
{
    sim::settings_clear();
    std::string error;
    // integer() returns its argument while the setting is unset.
    EXPECT_EQ(kCount.integer(7), 7);  // unset: the fallback
    ASSERT_TRUE(sim::settings_set("test.count", "0x12C", &error));
    ASSERT_TRUE(sim::settings_set("test.switch", "off", &error));
    // The refused 1000 leaves the earlier 0x12C, 300, in place.
    EXPECT_FALSE(sim::settings_set("test.count", "1000", &error));
    EXPECT_TRUE(kCount.is_set());
    EXPECT_EQ(kCount.integer(7), 300);
    EXPECT_TRUE(kSwitch.is_set());
    // With "off" set, flag(true) gives false; after settings_clear it returns the fallback true
    // again.
    EXPECT_FALSE(kSwitch.flag(true));
    sim::settings_clear();
    EXPECT_FALSE(kCount.is_set());
    EXPECT_FALSE(kScene.is_set());
    EXPECT_TRUE(kSwitch.flag(true));
}

TEST(Settings, FileIsTakenWithinItsBoundAndReadAfresh)
{
    sim::settings_clear();
    std::string error;
    const std::string path = scratchFile(17);
    // 17 bytes is one over the bound, so the setting stays unset.
    EXPECT_FALSE(sim::settings_set("test.scene", path.c_str(), &error));
    EXPECT_NE(error.find("is larger than 16 bytes"), std::string::npos) << error;
    EXPECT_FALSE(kScene.is_set());

    scratchFile(16);
    ASSERT_TRUE(sim::settings_set("test.scene", path.c_str(), &error)) << error;
    std::string contents;
    ASSERT_TRUE(kScene.read_file(&contents, &error)) << error;
    EXPECT_EQ(contents, "abcdefghijklmnop");

    // Grown beyond the bound after it was set: refused when read, not taken whole.
    scratchFile(4096 * 3);
    // The bound is checked again on each read, and a refused read leaves contents empty rather
    // than partly filled.
    EXPECT_FALSE(kScene.read_file(&contents, &error));
    EXPECT_NE(error.find("is larger than 16 bytes"), std::string::npos) << error;
    EXPECT_TRUE(contents.empty());
    std::remove(path.c_str());
    // Once the file is removed, reading fails even though the setting still holds the path.
    EXPECT_FALSE(kScene.read_file(&contents, &error));
    EXPECT_NE(error.find("cannot read the file"), std::string::npos) << error;
    // Clearing keeps the scratch path from reaching other tests.
    sim::settings_clear();
}

}  // namespace
