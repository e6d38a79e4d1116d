// Model settings: the one way a run or a test changes what a model does
// (a bus device taken off the bus, a peer's scene, a fault switch).
//
// A model declares each setting it reads, once, at namespace scope:
//
//   const sim::Setting kAbsent("i2c.absent", sim::Setting::kInteger,
//                              "address of a bus device taken off the bus", 0, 127);
//
// and reads it when it resets (`kAbsent.is_set()`, `kAbsent.integer()`).
// A program run sets it with the runner's `--set i2c.absent=0x50`
// (`--list-settings` lists every setting of the program); a test calls
// `sim::settings_set("i2c.absent", "0x50", &error)` before the reset that
// should see it (SIM_TEST bodies run after one: set, then Machine::reset()).
// Values are checked when they are set: an unknown name, a number that does
// not parse or lies outside its range, or a file that cannot be read, is not
// a regular file or is larger than its setting's bound is refused with a
// message naming the setting.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

class Setting {
public:
    enum Kind : uint8_t {
        kInteger,  // a number (decimal, 0x hex or 0 octal) within [min, max]
        kFlag,     // on or off: 1/0, on/off, true/false, yes/no
        kText,     // any text
        kFile,     // the path of a readable regular file of at most max bytes
    };

    Setting(const char *name, Kind kind, const char *help, int64_t min = 0, int64_t max = 0);
    Setting(const Setting &) = delete;
    Setting &operator=(const Setting &) = delete;

    const char *name() const { return name_; }
    const char *help() const { return help_; }
    Kind kind() const { return kind_; }

    bool is_set() const { return set_; }
    // The value as set (checked when it was set); the fallback when unset.
    int64_t integer(int64_t fallback = 0) const { return set_ ? number_ : fallback; }
    bool flag(bool fallback = false) const { return set_ ? number_ != 0 : fallback; }
    const std::string &text() const { return text_; }
    // A file setting's contents, read afresh (the file may have changed since
    // it was set): false, with the reason in *error, when the file can no
    // longer be read, is no regular file or has grown beyond the bound
    // (*contents then empty).
    bool read_file(std::string *contents, std::string *error) const;

private:
    friend class SettingRegistry;
    bool accept(const char *value, std::string *error);

    const char *name_;
    const char *help_;
    Kind kind_;
    int64_t min_, max_;
    bool set_ = false;
    int64_t number_ = 0;
    std::string text_;
    Setting *next_ = nullptr;
};

// Sets a declared setting; false (with the reason in *error) when the name is
// unknown or the value is refused.
bool settings_set(const char *name, const char *value, std::string *error);

// Takes "NAME=VALUE" apart and sets it.
bool settings_set_assignment(const char *assignment, std::string *error);

// Every setting back to unset.
void settings_clear();

// Lists the declared settings (name, kind, help) for --help.
void settings_print(std::FILE *out);

}  // namespace sim
