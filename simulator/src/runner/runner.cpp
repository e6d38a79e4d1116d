// Process entry of a firmware program in the simulation build: powers the
// simulated device on and runs the program from its reset vector.
//
// Usage: <program> [options]; an option's value follows it (--grace-ms 20)
// or is joined to it with "=" (--grace-ms=20).
//   --time-limit-ms=N      end the run (status 70) after N ms of virtual time
//                          (a run that ends there without its verdict says
//                          which verdict it waited for)
//   --verdict=REGEX        end the run successfully (status 0) once REGEX
//                          (POSIX extended; \r, \n and \t stand for CR, LF, tab)
//                          matches the program's output and it then runs on
//                          for the grace time without an assertion, fault or
//                          deadlock; ending without the verdict is status 73
//   --fail-verdict=REGEX   end the run with status 74 once REGEX (as for
//                          --verdict) matches and the verdict does not
//   --free                 run freely: no verdict ends the run, the exit
//                          status is the program's, and no time limit
//                          given before it applies
//   --verdict-stream=S     the stream the verdict is read from: uart (the
//                          console UART, default) or console (the debugger
//                          console, the C runtime's standard output)
//   --grace-ms=N           virtual time to run on after the verdict (50)
//   --verdict-after-resets=N  judge the verdicts only once the device has
//                          reset N times (a program that resets on purpose)
//   --show=S               the stream shown on standard output, uart or
//                          console; the other is kept apart. The default is
//                          the program's own (gKitShowStream, which the
//                          example configuration defines), else console
//   --console-log=PATH     also write the debugger console stream to PATH
//   --set NAME=VALUE       a model setting (repeatable)
//   --list-settings        list the model settings and end
//   -h, --help             the options and exit statuses
//
// A device reset (the core's reset request, a watchdog) starts the program
// again from its reset entry in a fresh process, with local RAM retained,
// the board's QSPI flash chip as it was (it is not powered from the SoC) and
// virtual time going on (the internal option --resumed=FD:TIME:COUNT carries
// them over).
//
// Without --verdict the exit status is the program's (the boot code calls
// exit(1) when main returns) or one of the simulator's outcomes
// (sim/report.h). Typed input goes to the console UART; a program that
// waits for typed input after the runner's standard input has ended stops
// with status 75. Input that may still come counts for the device only
// while the program waits for it, so a stuck core is judged alike at a
// terminal and from a pipe. At a terminal, virtual time stops while the
// program waits for a key, until the verdict: the grace time after it runs
// on in virtual time. How the run ended, and at what virtual time, is said on
// standard error, on a line of its own; Ctrl-C ends the run and says at what
// virtual time.
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <libgen.h>
#include <regex.h>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "sim/cpu.h"
#include "sim/machine.h"
#include "sim/models/qspi.h"
#include "sim/models/uart.h"
#include "sim/report.h"
#include "sim/settings.h"

// The image's vector table: word 0 the main stack top, word 1 the reset entry.
extern "C" uint32_t gHwiP_vectorTable[] __attribute__((weak));
// The stream a program's configuration shows by default ("uart" or "console").
extern "C" const char gKitShowStream[] __attribute__((weak));

namespace {

enum class Stream { kUart, kConsole };

struct Options {
    sim::Time limit = sim::kNever;
    bool has_verdict = false;
    regex_t verdict{};
    std::string verdict_text;  // as given, for the report of a run without it
    bool has_fail_verdict = false;
    regex_t fail_verdict{};
    bool free = false;
    Stream verdict_stream = Stream::kUart;
    sim::Time grace = sim::milliseconds(50);
    unsigned verdict_after_resets = 0;
    Stream show = Stream::kConsole;
    const char *console_log = nullptr;
    int console_log_fd = -1;
};

Options g_options;
int g_terminal_fd = -1;      // the runner's own standard output
int g_console_fd = -1;       // the debugger console stream (a memory file)
off_t g_console_read = 0;    // how much of it has been taken
std::string g_console;       // the debugger console stream so far
bool g_verdict_seen = false;
sim::Time g_verdict_time = 0;
char **g_argv = nullptr;     // the command line, for a restart after a device reset
int g_retained_fd = -1;      // local RAM carried over a device reset
sim::Time g_resume_time = 0;
unsigned g_resets = 0;       // device resets so far in this run

bool g_line_open = false;    // the stream shown ends without a line end

void reset_entry(void *pc) { reinterpret_cast<void (*)()>(pc)(); }

// Typed characters go to the program one by one, without the terminal's own
// echo (the program echoes what it reads); the settings are restored at exit.
struct termios g_saved_terminal;
bool g_terminal_changed = false;

void restore_terminal()
{
    if (g_terminal_changed) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
        g_terminal_changed = false;
    }
}

// Virtual time in milliseconds, for the runner's reports.
double ms(sim::Time t) { return static_cast<double>(t) / static_cast<double>(sim::milliseconds(1)); }

// Before a line of the runner's own: the program's output shown on the same
// terminal or file gets its line end, so that the runner's line starts on a
// line of its own.
void end_shown_line()
{
    if (!g_line_open || g_terminal_fd < 0) {
        return;
    }
    struct stat shown {};
    struct stat reports {};
    if (fstat(g_terminal_fd, &shown) == 0 && fstat(STDERR_FILENO, &reports) == 0 && shown.st_dev == reports.st_dev &&
        shown.st_ino == reports.st_ino) {
        (void)::write(g_terminal_fd, "\n", 1);
    }
    g_line_open = false;
}

// Ctrl-C ends the run and says where in virtual time; the terminal gets its
// settings back first.
void on_interrupt(int)
{
    restore_terminal();
    end_shown_line();
    char line[96];
    const int n = std::snprintf(line, sizeof line, "sim: stopped by Ctrl-C at %.3f ms of virtual time\n",
                                ms(sim::cpu::now()));
    if (n > 0) {
        (void)::write(STDERR_FILENO, line, static_cast<size_t>(n));
    }
    _exit(130);
}

void take_terminal()
{
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &g_saved_terminal) != 0) {
        return;
    }
    struct termios raw = g_saved_terminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        g_terminal_changed = true;
    }
}

void write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void verdict_reached();

void check_verdict(Stream stream, const std::string &text)
{
    if (g_verdict_seen || stream != g_options.verdict_stream || g_resets < g_options.verdict_after_resets) {
        return;
    }
    if (g_options.has_verdict && regexec(&g_options.verdict, text.c_str(), 0, nullptr, 0) == 0) {
        verdict_reached();
    } else if (g_options.has_fail_verdict && regexec(&g_options.fail_verdict, text.c_str(), 0, nullptr, 0) == 0) {
        g_verdict_seen = true;  // judged: the failure report drains the console without judging again
        sim::fail(sim::Outcome::kFailVerdict, "failed: the program printed its failure verdict at %.3f ms", ms(sim::cpu::now()));
    }
}

// Takes what the program wrote to the debugger console since the last look.
void drain_console()
{
    if (g_console_fd < 0) {
        return;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = pread(g_console_fd, buf, sizeof buf, g_console_read);
        if (n <= 0) {
            break;
        }
        g_console_read += n;
        g_console.append(buf, static_cast<size_t>(n));
        if (g_options.show == Stream::kConsole) {
            write_all(g_terminal_fd, buf, static_cast<size_t>(n));
            g_line_open = buf[n - 1] != '\n';
        }
        if (g_options.console_log_fd >= 0) {
            write_all(g_options.console_log_fd, buf, static_cast<size_t>(n));
        }
    }
    check_verdict(Stream::kConsole, g_console);
}

bool waiting_for_ended_input();
void end_for_ended_input();

// The debugger console is looked at every millisecond of virtual time, and
// a wait for typed input that can never come is noticed there.
void on_console_poll(void *, sim::Time due);
sim::Event g_console_poll(on_console_poll, nullptr);

void on_console_poll(void *, sim::Time due)
{
    drain_console();
    if (waiting_for_ended_input()) {
        end_for_ended_input();
    }
    sim::Machine::instance().bus().scheduler().schedule(g_console_poll, due + sim::milliseconds(1));
}

// The UART stream is matched at each line end (not at every character, which
// would read the whole output again per character), and once more at the end.
void on_uart_output(void *, const std::string &output)
{
    if (g_options.show == Stream::kUart) {
        g_line_open = output.back() != '\n';
    }
    if (output.back() == '\n') {
        check_verdict(Stream::kUart, output);
    }
}

// After the verdict the program runs on for the grace time: an assertion,
// fault or deadlock in that time still fails the run.
void on_grace_over(void *, sim::Time)
{
    drain_console();
    restore_terminal();
    std::fflush(stdout);
    end_shown_line();
    std::fprintf(stderr, "sim: passed: the program printed its verdict at %.3f ms\n", ms(g_verdict_time));
    _exit(0);
}
sim::Event g_grace(on_grace_over, nullptr);

void verdict_reached()
{
    g_verdict_seen = true;
    g_verdict_time = sim::cpu::now();
    // The grace time runs in virtual time at a terminal as from a pipe: a
    // wait for typed input no longer stops the clock for the person.
    sim::uarts::console(1).set_time_stops_for_typing(false);
    sim::Scheduler &s = sim::Machine::instance().bus().scheduler();
    s.schedule(g_grace, s.now() + g_options.grace);
}

// The program waits for a character on the console UART that can never
// come: the runner's standard input has ended and everything typed is taken.
bool waiting_for_ended_input()
{
    const sim::ConsolePeer &console = sim::uarts::console(1);
    return console.input_ended() && console.pending_input() == 0 && sim::uarts::instance(1).waiting_for_input();
}

void end_for_ended_input()
{
    if (g_verdict_seen) {
        on_grace_over(nullptr, 0);  // nothing can happen any more
    }
    sim::fail(sim::Outcome::kInputEnded, "the program waits for typed input at %.3f ms and its input has ended",
              ms(sim::cpu::now()));
}

const char *stream_name(Stream stream) { return stream == Stream::kUart ? "console UART" : "debugger console"; }

void on_failure(sim::Outcome outcome, const char *message)
{
    drain_console();
    restore_terminal();
    if (outcome == sim::Outcome::kDeadlock && waiting_for_ended_input()) {
        end_for_ended_input();  // the wait is for input, which has ended
    }
    end_shown_line();
    if (outcome == sim::Outcome::kTimeLimit && g_options.has_verdict && !g_verdict_seen) {
        std::fprintf(stderr, "sim: %s without the verdict: the run waited for '%s' on the %s\n", message,
                     g_options.verdict_text.c_str(), stream_name(g_options.verdict_stream));
        _exit(static_cast<int>(outcome));
    }
}

// The program ended by itself (exit): with a verdict to wait for, that is
// success only if the verdict was seen.
void at_program_exit(int status, void *)
{
    std::fflush(stdout);
    drain_console();
    check_verdict(Stream::kUart, sim::uarts::console(1).output());
    restore_terminal();
    end_shown_line();
    const char *how = status == 1 ? " (main returned)" : "";
    if (g_options.has_verdict) {
        if (g_verdict_seen) {
            std::fprintf(stderr, "sim: passed: the program printed its verdict at %.3f ms\n", ms(g_verdict_time));
            _exit(0);
        }
        std::fprintf(stderr, "sim: the program ended without its verdict: exit status %d%s at %.3f ms (it waited for '%s' on the %s)\n",
                     status, how, ms(sim::cpu::now()), g_options.verdict_text.c_str(),
                     stream_name(g_options.verdict_stream));
        _exit(static_cast<int>(sim::Outcome::kNoVerdict));
    }
    std::fprintf(stderr, "sim: the program ended: exit status %d%s at %.3f ms\n", status, how, ms(sim::cpu::now()));
}

Stream parse_stream(const char *value, const char *option)
{
    if (std::strcmp(value, "uart") == 0) {
        return Stream::kUart;
    }
    if (std::strcmp(value, "console") == 0) {
        return Stream::kConsole;
    }
    sim::fail(sim::Outcome::kUsage, "%s: unknown stream '%s' (uart or console)", option, value);
}

// Turns the escapes \r, \n and \t into the characters they stand for.
std::string unescape(const char *text)
{
    std::string out;
    for (const char *p = text; *p != '\0'; ++p) {
        if (p[0] == '\\' && (p[1] == 'r' || p[1] == 'n' || p[1] == 't')) {
            out.push_back(p[1] == 'r' ? '\r' : p[1] == 'n' ? '\n' : '\t');
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

const char *value_of(const char *arg, const char *name)
{
    const size_t n = std::strlen(name);
    return std::strncmp(arg, name, n) == 0 ? arg + n : nullptr;
}

const char kUsage[] =
    "usage: %s [options]\n"
    "Runs the program on the simulated device; its console UART is the terminal.\n"
    "An option's value follows it (--grace-ms 20) or is joined with = (--grace-ms=20).\n"
    "  --time-limit-ms N     end the run (status 70) after N ms of virtual time\n"
    "  --verdict REGEX       end the run (status 0) once REGEX matches the output and\n"
    "                        nothing fails in the grace time after it; \\r \\n \\t are\n"
    "                        CR, LF and tab; ending without the verdict is status 73\n"
    "  --fail-verdict REGEX  end the run (status 74) once REGEX matches and the verdict does not\n"
    "  --free                run freely: no verdict or earlier time limit ends the run;\n"
    "                        the status is the program's\n"
    "  --verdict-stream S    uart (default) or console: the stream the verdict is read from\n"
    "  --grace-ms N          virtual time to run on after the verdict (default 50)\n"
    "  --verdict-after-resets N  judge the verdicts only after N device resets\n"
    "  --show S              uart or console: the stream shown (default: the program's)\n"
    "  --console-log PATH    also write the debugger console stream to PATH\n"
    "  --set NAME=VALUE      a model setting (repeatable); --list-settings lists them\n"
    "  --list-settings       list the model settings and their values, then end\n"
    "  -h, --help            this help\n"
    "Exit status: 0 the verdict (passed); without a verdict the program's own\n"
    "(exit(n); 1: main returned), or 64 bad usage, 65 assertion, 66 fault,\n"
    "67 deadlock, 68 bus error, 69 direct register access, 70 time limit,\n"
    "71 parked, 72 model misuse, 73 ended without its verdict, 74 failure verdict,\n"
    "75 waits for typed input after the input has ended, 130 Ctrl-C.\n";

// A count of milliseconds: digits only, and not absurdly large.
sim::Time parse_ms(const char *value, const char *option)
{
    char *end = nullptr;
    const unsigned long long n = std::strtoull(value, &end, 10);
    if (value[0] < '0' || value[0] > '9' || *end != '\0' || n > 1000ull * 1000 * 1000) {
        sim::fail(sim::Outcome::kUsage, "%s: '%s' is not a number of milliseconds (0 to 1000000000)", option, value);
    }
    return sim::milliseconds(n);
}

void compile_pattern(regex_t *pattern, const char *value, const char *option)
{
    if (regcomp(pattern, unescape(value).c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
        sim::fail(sim::Outcome::kUsage, "%s: bad pattern '%s'", option, value);
    }
}

enum OptionId : int {
    kTimeLimit = 256,
    kVerdict,
    kFailVerdict,
    kFree,
    kVerdictStream,
    kGrace,
    kVerdictAfterResets,
    kShow,
    kConsoleLog,
    kSet,
    kListSettings,
    kResumed,  // internal: carries a run over a device reset
};

const struct option kOptions[] = {
    {"time-limit-ms", required_argument, nullptr, kTimeLimit},
    {"verdict", required_argument, nullptr, kVerdict},
    {"fail-verdict", required_argument, nullptr, kFailVerdict},
    {"free", no_argument, nullptr, kFree},
    {"verdict-stream", required_argument, nullptr, kVerdictStream},
    {"grace-ms", required_argument, nullptr, kGrace},
    {"verdict-after-resets", required_argument, nullptr, kVerdictAfterResets},
    {"show", required_argument, nullptr, kShow},
    {"console-log", required_argument, nullptr, kConsoleLog},
    {"set", required_argument, nullptr, kSet},
    {"list-settings", no_argument, nullptr, kListSettings},
    {"resumed", required_argument, nullptr, kResumed},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// The option getopt_long just refused for its missing value, as written.
std::string refused_option(char **argv, int index)
{
    for (const struct option *o = kOptions; o->name != nullptr; ++o) {
        if (o->val == optopt) {
            return std::string("--") + o->name;
        }
    }
    return argv[index - 1];
}

// The option getopt_long just found unknown, as written: a short one in a
// group (-xy) by its letter, since the group is not behind it yet.
std::string unknown_option(char **argv, int index)
{
    if (optopt > 0 && optopt < 256 && optopt != 'h') {
        return std::string("-") + static_cast<char>(optopt);
    }
    return argv[index - 1];
}

void parse(int argc, char **argv)
{
    const char *program = basename(argv[0]);
    opterr = 0;  // errors are reported below, without the usage text
    optind = 1;
    for (;;) {
        const int id = getopt_long(argc, argv, ":h", kOptions, nullptr);
        if (id == -1) {
            break;
        }
        const char *v = optarg;
        switch (id) {
        case 'h':
            std::printf(kUsage, program);
            std::exit(0);
        case kListSettings:
            std::printf("Model settings (--set NAME=VALUE):\n");
            sim::settings_print(stdout);
            std::exit(0);
        case kSet: {
            std::string error;
            if (!sim::settings_set_assignment(v, &error)) {
                sim::fail(sim::Outcome::kUsage, "--set: %s", error.c_str());
            }
            break;
        }
        case kTimeLimit:
            g_options.limit = parse_ms(v, "--time-limit-ms");
            break;
        case kVerdict:  // a later one replaces an earlier one
            if (g_options.has_verdict) {
                regfree(&g_options.verdict);
            }
            compile_pattern(&g_options.verdict, v, "--verdict");
            g_options.has_verdict = true;
            g_options.verdict_text = v;
            break;
        case kFailVerdict:
            if (g_options.has_fail_verdict) {
                regfree(&g_options.fail_verdict);
            }
            compile_pattern(&g_options.fail_verdict, v, "--fail-verdict");
            g_options.has_fail_verdict = true;
            break;
        case kFree:
            g_options.free = true;
            g_options.limit = sim::kNever;  // unless a limit follows
            break;
        case kVerdictStream:
            g_options.verdict_stream = parse_stream(v, "--verdict-stream");
            break;
        case kGrace:
            g_options.grace = parse_ms(v, "--grace-ms");
            break;
        case kVerdictAfterResets: {
            char *end = nullptr;
            const unsigned long n = std::strtoul(v, &end, 10);
            if (v[0] < '0' || v[0] > '9' || *end != '\0' || n > 1000) {
                sim::fail(sim::Outcome::kUsage, "--verdict-after-resets: '%s' is not a count of resets (0 to 1000)", v);
            }
            g_options.verdict_after_resets = static_cast<unsigned>(n);
            break;
        }
        case kShow:
            g_options.show = parse_stream(v, "--show");
            break;
        case kResumed: {
            unsigned long long time = 0;
            if (std::sscanf(v, "%d:%llu:%u", &g_retained_fd, &time, &g_resets) != 3) {
                sim::fail(sim::Outcome::kUsage, "--resumed: bad value '%s'", v);
            }
            g_resume_time = time;
            break;
        }
        case kConsoleLog:
            g_options.console_log = v;
            break;
        case ':':
            sim::fail(sim::Outcome::kUsage, "option '%s' needs a value (%s --help lists the options)",
                      refused_option(argv, optind).c_str(), program);
        default:
            sim::fail(sim::Outcome::kUsage, "unknown option '%s' (%s --help lists the options)",
                      unknown_option(argv, optind).c_str(), program);
        }
    }
    if (optind < argc) {
        sim::fail(sim::Outcome::kUsage, "unexpected argument '%s' (%s --help lists the options)", argv[optind],
                  program);
    }
    if (g_options.free) {
        g_options.has_verdict = false;
        g_options.has_fail_verdict = false;
    }
}

// A device reset: the program starts again from its reset entry, in a new
// process that takes over local RAM (retained) and the virtual time.
void restart_after_device_reset(const char *cause)
{
    drain_console();
    end_shown_line();
    std::fprintf(stderr, "sim: device reset (%s) at %.3f ms: the program starts again\n", cause, ms(sim::cpu::now()));
    const int fd = memfd_create("retained-ram", 0);
    const uint8_t *ram = sim::Machine::instance().bus().memory_pointer(sim::kLocalRamBase, sim::kLocalRamSize);
    if (fd < 0 || ram == nullptr || ::write(fd, ram, sim::kLocalRamSize) != static_cast<ssize_t>(sim::kLocalRamSize)) {
        sim::fail(sim::Outcome::kModelError, "%s: cannot keep local RAM over the device reset", cause);
    }
    // The board's QSPI flash chip stays powered: its state follows local RAM.
    const std::vector<uint8_t> flash = sim::qspi::save_flash();
    if (::write(fd, flash.data(), flash.size()) != static_cast<ssize_t>(flash.size())) {
        sim::fail(sim::Outcome::kModelError, "%s: cannot keep the flash chip's state over the device reset", cause);
    }
    char resumed[96];
    std::snprintf(resumed, sizeof resumed, "--resumed=%d:%llu:%u", fd,
                  static_cast<unsigned long long>(sim::cpu::now()), g_resets + 1);
    std::vector<char *> args;
    for (char **a = g_argv; *a != nullptr; ++a) {
        if (value_of(*a, "--resumed=") == nullptr) {
            args.push_back(*a);
        }
    }
    args.push_back(resumed);
    args.push_back(nullptr);
    // The new process finds the terminal as its standard output again.
    dup2(g_terminal_fd, STDOUT_FILENO);
    if (g_options.console_log_fd >= 0) {
        close(g_options.console_log_fd);
    }
    execv("/proc/self/exe", args.data());
    sim::fail(sim::Outcome::kModelError, "%s: cannot restart the program", cause);
}

// The C runtime's standard output is the device's debugger console: it goes
// to a memory file, kept apart from the console UART shown on the terminal.
void separate_streams()
{
    g_terminal_fd = dup(STDOUT_FILENO);
    g_console_fd = memfd_create("debugger-console", 0);
    if (g_terminal_fd < 0 || g_console_fd < 0 || dup2(g_console_fd, STDOUT_FILENO) < 0) {
        sim::fail(sim::Outcome::kUsage, "cannot set up the console streams");
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

}  // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    g_argv = argv;
    if (gKitShowStream != nullptr) {
        g_options.show = parse_stream(gKitShowStream, "gKitShowStream");
    }
    parse(argc, argv);
    if (g_options.console_log != nullptr) {
        // After a device reset the log goes on where it was.
        const int mode = g_retained_fd >= 0 ? O_APPEND : O_TRUNC;
        g_options.console_log_fd = open(g_options.console_log, O_WRONLY | O_CREAT | mode, 0644);
        if (g_options.console_log_fd < 0) {
            sim::fail(sim::Outcome::kUsage, "--console-log: cannot open %s", g_options.console_log);
        }
    }

    sim::Machine &machine = sim::Machine::instance();
    if (gHwiP_vectorTable == nullptr) {
        sim::fail(sim::Outcome::kUsage, "the program has no vector table");
    }
    const uint32_t sp = gHwiP_vectorTable[0];
    const uint32_t pc = gHwiP_vectorTable[1];
    if (!machine.is_code(pc)) {
        sim::fail(sim::Outcome::kFault, "reset vector 0x%08" PRIX32 " is not code", pc);
    }

    separate_streams();
    g_console_poll.set_observer(true);
    g_grace.set_observer(true);
    sim::set_fail_handler(on_failure);
    ::on_exit(at_program_exit, nullptr);
    take_terminal();
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);

    if (g_retained_fd >= 0) {
        // After a device reset: local RAM as it was, time going on.
        uint8_t *ram = machine.bus().memory_pointer(sim::kLocalRamBase, sim::kLocalRamSize);
        if (pread(g_retained_fd, ram, sim::kLocalRamSize, 0) != static_cast<ssize_t>(sim::kLocalRamSize)) {
            sim::fail(sim::Outcome::kUsage, "cannot take over local RAM after the device reset");
        }
        std::vector<uint8_t> flash(sim::qspi::save_flash().size());
        if (pread(g_retained_fd, flash.data(), flash.size(), sim::kLocalRamSize) !=
                static_cast<ssize_t>(flash.size()) ||
            !sim::qspi::restore_flash(flash)) {
            sim::fail(sim::Outcome::kUsage, "cannot take over the flash chip's state after the device reset");
        }
        close(g_retained_fd);
    }
    machine.set_device_reset_handler(restart_after_device_reset);
    sim::cpu::reset();
    sim::cpu::start_at(g_resume_time);
    sim::cpu::set_time_limit(g_options.limit);
    sim::ConsolePeer &console = sim::uarts::console(1);
    if (g_options.show == Stream::kUart) {
        console.set_output_fd(g_terminal_fd);
    }
    console.set_listener(on_uart_output, nullptr);
    console.attach_host_input(STDIN_FILENO);
    machine.bus().scheduler().schedule(g_console_poll, sim::cpu::now() + sim::milliseconds(1));

    sim::cpu::run(reset_entry, reinterpret_cast<void *>(static_cast<uintptr_t>(pc)), sp);
    sim::fail(sim::Outcome::kModelError, "the reset entry returned");
}
