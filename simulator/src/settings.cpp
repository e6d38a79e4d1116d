/*
 * Keeps model settings that register themselves when they are constructed, checks and stores their
 * values, and lists them. Each Setting links itself into one registry list in declaration order.
 * settings_set_assignment splits NAME=VALUE, finds the setting by name and has accept check the
 * value according to the setting's kind. accept changes the stored value only when it succeeds. A
 * file setting stores only its path; read_file opens the file again when the contents are needed,
 * and bounds the read.
 */
#include "sim/settings.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

// The declared settings, in order of declaration (static initialisation).
class SettingRegistry {
public:
    // Walks to the tail so that the list keeps declaration order, and print lists settings in that
    // order.
    static void add(Setting *s)
    {
        Setting **tail = &head_;
        while (*tail != nullptr) {
            tail = &(*tail)->next_;
        }
        *tail = s;
    }
    // Searches linearly and returns the first match, so a later setting with a duplicate name is
    // never found.
    static Setting *find(const char *name)
    {
        for (Setting *s = head_; s != nullptr; s = s->next_) {
            if (std::strcmp(s->name_, name) == 0) {
                return s;
            }
        }
        return nullptr;
    }
    static bool set(Setting *s, const char *value, std::string *error) { return s->accept(value, error); }
    // Only the values are reset; name, kind, bounds and list links stay as they are.
    static void clear()
    {
        for (Setting *s = head_; s != nullptr; s = s->next_) {
            s->set_ = false;
            s->number_ = 0;
            s->text_.clear();
        }
    }
    static void print(std::FILE *out)
    {
        for (const Setting *s = head_; s != nullptr; s = s->next_) {
            char kind[64];
            switch (s->kind_) {
            case Setting::kInteger:
                // An integer setting shows its bounds, for example "0..255".
                std::snprintf(kind, sizeof kind, "%" PRId64 "..%" PRId64, s->min_, s->max_);
                break;
            case Setting::kFlag:
                std::snprintf(kind, sizeof kind, "on|off");
                break;
            case Setting::kText:
                std::snprintf(kind, sizeof kind, "text");
                break;
            case Setting::kFile:
                std::snprintf(kind, sizeof kind, "file of at most %" PRId64 " bytes", s->max_);
                break;
            }
            std::fprintf(out, "  %s=<%s>\n      %s\n", s->name_, kind, s->help_);
        }
    }

private:
    // The pointer is constant-initialised, so it is null before any Setting's constructor runs
    // during dynamic static initialisation.
    static inline Setting *head_ = nullptr;
};

Setting::Setting(const char *name, Kind kind, const char *help, int64_t min, int64_t max)
    : name_(name), help_(help), kind_(kind), min_(min), max_(max)
{
    // The registry keeps this pointer, not a copy, so a setting must live as long as the registry
    // is used.
    SettingRegistry::add(this);
}

namespace {

// Only these exact lowercase words are accepted; "ON" fails. *out is left unchanged on failure.
bool parse_flag(const char *v, int64_t *out)
{
    static const char *const kOn[] = {"1", "on", "true", "yes"};
    static const char *const kOff[] = {"0", "off", "false", "no"};
    for (const char *w : kOn) {
        if (std::strcmp(v, w) == 0) {
            *out = 1;
            return true;
        }
    }
    for (const char *w : kOff) {
        if (std::strcmp(v, w) == 0) {
            *out = 0;
            return true;
        }
    }
    return false;
}

// Opens a file setting's file for reading: a regular file of at most `max`
// bytes (a device, a pipe or a directory never is one). Returns the open
// descriptor, or -1 with the reason in *error.
int open_bounded(const char *name, const char *path, int64_t max, std::string *error)
{
    // Not blocking: opening a pipe with no writer would wait for one.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = std::string(name) + ": cannot read the file '" + path + "'";
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *error = std::string(name) + ": '" + path + "' is not a regular file";
        return -1;
    }
    // The size is taken once, at open; a file that grows after this is caught by read_file.
    if (st.st_size > max) {
        close(fd);
        *error = std::string(name) + ": '" + path + "' is larger than " + std::to_string(max) + " bytes";
        return -1;
    }
    return fd;
}

}  // namespace

// number stays 0 for text and file kinds. A failed check returns before the stored fields change,
// so the earlier value is kept.
bool Setting::accept(const char *value, std::string *error)
{
    int64_t number = 0;
    switch (kind_) {
    case kInteger: {
        char *end = nullptr;
        errno = 0;
        // Base 0 accepts prefixes: "0x100" is 256, which is refused with bounds 0..255, and "010"
        // is 8. ERANGE in errno marks a value too large for int64_t.
        number = std::strtoll(value, &end, 0);
        // An empty value leaves end at value with *end as the terminator, so it needs its own
        // test.
        if (*value == '\0' || *end != '\0' || errno != 0) {
            *error = std::string(name_) + ": '" + value + "' is not a number";
            return false;
        }
        if (number < min_ || number > max_) {
            *error = std::string(name_) + ": " + value + " is outside " + std::to_string(min_) + ".." +
                     std::to_string(max_);
            return false;
        }
        break;
    }
    case kFlag:
        if (!parse_flag(value, &number)) {
            *error = std::string(name_) + ": '" + value + "' is not on or off";
            return false;
        }
        break;
    case kText:
        break;
    case kFile: {
        const int fd = open_bounded(name_, value, max_, error);
        if (fd < 0) {
            return false;
        }
        close(fd);
        break;
    }
    }
    set_ = true;
    number_ = number;
    text_ = value;
    return true;
}

bool Setting::read_file(std::string *contents, std::string *error) const
{
    contents->clear();
    const int fd = open_bounded(name_, text_.c_str(), max_, error);
    if (fd < 0) {
        return false;
    }
    // Reading stops past the bound: a file grown since its size was taken
    // is refused, not taken whole.
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            close(fd);
            *error = std::string(name_) + ": cannot read the file '" + text_ + "'";
            return false;
        }
        if (n == 0) {
            break;
        }
        contents->append(buf, static_cast<size_t>(n));
        // With max_ 100, a file that has grown to 4096 bytes is refused after the first 4096-byte
        // chunk.
        if (contents->size() > static_cast<uint64_t>(max_)) {
            close(fd);
            contents->clear();
            *error = std::string(name_) + ": '" + text_ + "' is larger than " + std::to_string(max_) + " bytes";
            return false;
        }
    }
    close(fd);
    return true;
}

bool settings_set(const char *name, const char *value, std::string *error)
{
    Setting *s = SettingRegistry::find(name);
    if (s == nullptr) {
        *error = std::string("unknown setting '") + name + "' (--list-settings lists them)";
        return false;
    }
    return SettingRegistry::set(s, value, error);
}

bool settings_set_assignment(const char *assignment, std::string *error)
{
    // The split is at the first '=', so "a=b=c" sets a to "b=c". An empty name is refused, but an
    // empty value reaches accept.
    const char *eq = std::strchr(assignment, '=');
    if (eq == nullptr || eq == assignment) {
        *error = std::string("'") + assignment + "' is not NAME=VALUE";
        return false;
    }
    // The temporary name string lives until the end of the full expression, so its c_str stays
    // valid throughout settings_set.
    return settings_set(std::string(assignment, static_cast<size_t>(eq - assignment)).c_str(), eq + 1, error);
}

void settings_clear() { SettingRegistry::clear(); }

void settings_print(std::FILE *out) { SettingRegistry::print(out); }

}  // namespace sim
