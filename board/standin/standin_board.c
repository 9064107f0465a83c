/*
 * Stand-in for the Orvane9 board-control library: the same C interface, and a
 * simulated board behind it, so that the power monitor runs, can be shown and
 * is tested on any desktop. The maker's library replaces this shared library
 * at deployment.
 *
 * The simulated board:
 *  - reads like a healthy board: every value inside the monitor's limit columns;
 *  - drifts a little: each quantity takes a bounded random walk, one small step
 *    per reading, from a fixed seed (no clock, no system randomness), so the
 *    same call sequence always gives the same readings;
 *  - follows the controls: each supply that is on draws input current, a modem
 *    reset drops the modem's draw for a few readings, and the CAN-bus power-state
 *    word starts with an error latched, as after a cold start, until
 *    bctrl_reset_canbus_powerstate_error clears it;
 *  - refuses bad calls as a real library does: a handle it did not hand out, a
 *    closed board, a null pointer, a channel other than 0 or a switch state other
 *    than 0 or 1 gets a non-zero result code and nothing is written.
 *
 * Each bctrl_init on a closed board starts the board from its cold-start state.
 * Calls are expected from one thread, as the monitor makes them.
 *
 * A simulated board must never pass for the real one: the first bctrl_init of
 * a process says on standard error that the board is simulated, and which
 * library file was loaded.
 *
 * When BCTRL_REPLAY_FILE names a board-call record, the board answers from it
 * instead (replay.h): each call the next recorded answer of the same function
 * with the same argument, at once or, with BCTRL_REPLAY_TIMING=recorded, after
 * the recorded duration (BCTRL_REPLAY_SPEED times faster). The record is read
 * when the board is opened and the variable names another file than the one
 * being replayed; a record that cannot be read is said, and every call fails.
 */
#define _GNU_SOURCE /* dladdr */
#define BCTRL_BUILDING_LIBRARY
#include "boardcontrol_api.h"
#include "replay.h"
#include "standin_results.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <fcntl.h>
#  include <limits.h>
#  include <time.h>
#  include <unistd.h>
#endif

/* Raw readings of a healthy board, in the units the monitor's limit columns use. */
enum {
    VIN_NOMINAL = 368,     /* 23.97 V */
    VCAN_NOMINAL = 620,    /* 23.00 V */
    ICAN_NOMINAL = 5,      /* 0.094 A */
    LCD_NOMINAL = 545,     /* limits 530 to 560 */
    PCIE_NOMINAL = 585,    /* limits 570 to 600 */
    DISPLAY_NOMINAL = 120, /* limit 140 */
    CPU_NOMINAL = 850,
    /* Input current in 0.0188 A counts: the board itself plus each supply that is on. */
    IIN_BOARD = 20,
    IIN_GPS = 2,
    IIN_RADIO = 4,
    IIN_CUA = 3,
    IIN_MODEM = 3,
};

/* How far each reading may drift from its nominal value, in raw counts. */
enum {
    VIN_DRIFT = 2,
    VCAN_DRIFT = 1,
    IIN_DRIFT = 1,
    ICAN_DRIFT = 1,
    LCD_DRIFT = 3,
    PCIE_DRIFT = 3,
    DISPLAY_DRIFT = 2,
    CPU_DRIFT = 25
};

/* A modem reset takes its supply's draw away for this many input readings. */
enum { MODEM_RESET_READINGS = 3 };

/* Latched at cold start: the CAN supply came up after the board. */
#define CANBUS_ERROR_COLD_START 0x00000001u
#define PGOOD_ALL_RAILS 0x00000001u
#define RANDOM_SEED 0x4f39a5c3u
#define HANDLE_TAG 0x4f390000u

enum drift {
    DRIFT_VIN,
    DRIFT_VCAN,
    DRIFT_IIN,
    DRIFT_ICAN,
    DRIFT_LCD,
    DRIFT_PCIE,
    DRIFT_DISPLAY,
    DRIFT_CPU,
    DRIFT_COUNT
};

static struct board
{
    int open;
    bctrl_handle handle;
    uint16_t sessions;
    int gps_on, radio_on, cua_on, modem_on;
    int modem_reset_readings;
    uint32_t canbus_powerstate;
    uint32_t random;
    int offset[DRIFT_COUNT];
} board;

static const bctrl_version_info board_version = {
    9,      /* device type */
    0,      /* reserved */
    0x0105, /* protocol 1.05 */
    0x020a, /* firmware 2.10 */
    0x0100, /* hardware 1.00 */
};

static void cold_start(void)
{
    board.gps_on = board.radio_on = board.cua_on = board.modem_on = 1;
    board.modem_reset_readings = 0;
    board.canbus_powerstate = CANBUS_ERROR_COLD_START;
    board.random = RANDOM_SEED;
    for (int i = 0; i < DRIFT_COUNT; ++i)
        board.offset[i] = 0;
}

/* xorshift32: small, fast and the same on every platform. */
static uint32_t next_random(void)
{
    uint32_t x = board.random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    board.random = x;
    return x;
}

/* One step of a bounded random walk: -1, 0 or +1, kept within +-limit. */
static int drifted(enum drift which, int nominal, int limit)
{
    int offset = board.offset[which] + (int)(next_random() % 3u) - 1;
    if (offset > limit)
        offset = limit;
    if (offset < -limit)
        offset = -limit;
    board.offset[which] = offset;
    const int value = nominal + offset;
    return value < 0 ? 0 : value;
}

static int valid(bctrl_handle handle)
{
    return board.open && handle == board.handle;
}

static bctrl_result check(bctrl_handle handle, const void *out)
{
    if (!valid(handle))
        return STANDIN_ERROR_HANDLE;
    return out ? STANDIN_OK : STANDIN_ERROR_ARGUMENT;
}

static bctrl_result check_channel(bctrl_handle handle, int32_t channel, const void *out)
{
    const bctrl_result result = check(handle, out);
    if (result != STANDIN_OK)
        return result;
    return channel == 0 ? STANDIN_OK : STANDIN_ERROR_ARGUMENT;
}

/* Messages: a library path of up to 4096 bytes (PATH_MAX on Linux), a record's
 * path as long, and the words. */
enum { PATH_SIZE = 4096, MESSAGE_SIZE = 2 * PATH_SIZE + 512, LINE_SIZE = MESSAGE_SIZE + 64 };

/* One line on standard error and, as a Windows GUI program has no console,
 * where debug viewers look too. The text is UTF-8. */
static void say(const char *text)
{
    char line[LINE_SIZE];
    snprintf(line, sizeof line, "Orvane_boardcontrol_api: %s\n", text);
    fputs(line, stderr);
    fflush(stderr);
#ifdef _WIN32
    static wchar_t wide[LINE_SIZE];
    if (MultiByteToWideChar(CP_UTF8, 0, line, -1, wide, LINE_SIZE) > 0)
        OutputDebugStringW(wide);
#endif
}

/* The file this library was loaded from, or a placeholder when the loader cannot tell. */
static const char *library_file(void)
{
    static char path[PATH_SIZE];
#ifdef _WIN32
    static wchar_t wide[PATH_SIZE];
    HMODULE module = NULL;
    if (GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            (LPCWSTR)(const void *)&board, &module)
        && GetModuleFileNameW(module, wide, PATH_SIZE) > 0
        && WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, sizeof path, NULL, NULL) > 0)
        return path;
#else
    Dl_info info;
    if (dladdr(&board, &info) && info.dli_fname) /* as the loader found it: bin/../lib/... */
        return realpath(info.dli_fname, path) ? path : info.dli_fname;
#endif
    return "(file unknown)";
}

/* Replaying a record: which file, and how. */
enum { SPEED_MAX = 1000, READ_BLOCK = 65536 };
static struct replay replay;
static struct
{
    int active;
    int timing; /* wait each call's recorded duration */
    unsigned speed;
    char name[PATH_SIZE]; /* UTF-8, for the messages */
#ifdef _WIN32
    wchar_t path[PATH_SIZE];
#else
    char path[PATH_SIZE];
#endif
} replaying;

static const char *setting(const char *name)
{
    const char *value = getenv(name);
    return value ? value : "";
}

static void read_settings(void)
{
    char text[MESSAGE_SIZE];
    const char *timing = setting("BCTRL_REPLAY_TIMING");
    replaying.timing = strcmp(timing, "recorded") == 0;
    if (!replaying.timing && timing[0] != '\0') {
        snprintf(text, sizeof text,
            "BCTRL_REPLAY_TIMING=%.40s is not \"recorded\": the replay answers every call at once", timing);
        say(text);
    }
    const char *speed = setting("BCTRL_REPLAY_SPEED");
    char *end = NULL;
    const unsigned long factor = strtoul(speed, &end, 10);
    replaying.speed = 1;
    if (speed[0] >= '1' && speed[0] <= '9' && *end == '\0' && factor <= SPEED_MAX)
        replaying.speed = (unsigned)factor;
    else if (speed[0] != '\0') {
        snprintf(text, sizeof text,
            "BCTRL_REPLAY_SPEED=%.40s is not a whole number from 1 to %d: recorded durations are taken as "
            "they are",
            speed, SPEED_MAX);
        say(text);
    }
    const char *loop = setting("BCTRL_REPLAY_LOOP");
    replay.loop = strcmp(loop, "1") == 0;
    if (!replay.loop && loop[0] != '\0' && strcmp(loop, "0") != 0) {
        snprintf(
            text, sizeof text, "BCTRL_REPLAY_LOOP=%.40s is neither 0 nor 1: the replay does not loop", loop);
        say(text);
    }
}

static void read_record(void)
{
    char reason[REPLAY_REASON_SIZE];
    /* Its kind is looked at before it is read: a pipe or a device would never
     * end, and opening a pipe would wait for a writer. */
#ifdef _WIN32
    struct _stat64 info;
    const int found = _wstat64(replaying.path, &info) == 0;
#else
    struct stat info;
    const int descriptor = open(replaying.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int found = descriptor >= 0 && fstat(descriptor, &info) == 0;
#endif
    if (!found)
        snprintf(reason, sizeof reason, "it cannot be opened: %s", strerror(errno));
    else if ((info.st_mode & S_IFMT) != S_IFREG)
        snprintf(reason, sizeof reason, "it is not a plain file");
    else if ((uint64_t)info.st_size > REPLAY_BYTES_MAX)
        snprintf(reason, sizeof reason, "it is longer than %u MiB; replay a part of it",
            (unsigned)(REPLAY_BYTES_MAX >> 20));
    else
        reason[0] = '\0';
#ifdef _WIN32
    FILE *file = reason[0] ? NULL : _wfopen(replaying.path, L"rb");
#else
    FILE *file = reason[0] ? NULL : fdopen(descriptor, "rb");
    if (!file && descriptor >= 0)
        close(descriptor);
#endif
    if (!file && !reason[0])
        snprintf(reason, sizeof reason, "it cannot be opened: %s", strerror(errno));
    if (!file) {
        replay_refuse(&replay, 0, reason);
        return;
    }
    static char block[READ_BLOCK];
    size_t size;
    while (!replay.refused && (size = fread(block, 1, sizeof block, file)) > 0)
        replay_feed(&replay, block, size);
    if (ferror(file))
        replay_refuse(&replay, replay.line_number, "it cannot be read to its end");
    fclose(file);
    replay_finish(&replay);
}

/* At the opening of a closed board: the record BCTRL_REPLAY_FILE names, read
 * when it is another than the one being replayed. Returns 1 when it read one. */
static int start_replay(void)
{
#ifdef _WIN32
    /* The wide environment: a path outside the code page arrives whole. */
    const wchar_t *path = _wgetenv(L"BCTRL_REPLAY_FILE");
    if (!path || !path[0] || wcslen(path) >= PATH_SIZE) {
#else
    const char *path = getenv("BCTRL_REPLAY_FILE");
    if (!path || !path[0] || strlen(path) >= PATH_SIZE) {
#endif
        if (path && path[0])
            say("BCTRL_REPLAY_FILE is longer than a path can be: the board is simulated, not replayed");
        replay_free(&replay);
        replaying.active = 0;
        replaying.path[0] = 0;
        return 0;
    }
#ifdef _WIN32
    if (replaying.active && wcscmp(path, replaying.path) == 0)
        return 0;
    wcscpy(replaying.path, path);
    if (WideCharToMultiByte(CP_UTF8, 0, path, -1, replaying.name, sizeof replaying.name, NULL, NULL) <= 0)
        strcpy(replaying.name, "(a path that cannot be shown)");
#else
    if (replaying.active && strcmp(path, replaying.path) == 0)
        return 0;
    strcpy(replaying.path, path);
    strcpy(replaying.name, path);
#endif
    replaying.active = 1;
    replay_free(&replay);
    read_settings();
    read_record();
    return 1;
}

/* Once a process, and again where a record is read anew: what the board is. */
static void announce_simulation(int started)
{
    static int announced;
    static const char simulated[] = "SIMULATED BOARD, no hardware is read or switched: ";
    char text[MESSAGE_SIZE];
    if (!announced) {
        snprintf(text, sizeof text,
            "%sthe power monitor's stand-in library %s is loaded instead of the board maker's%s%s", simulated,
            library_file(), replaying.active ? ", and replays the record " : "",
            replaying.active ? replaying.name : "");
        say(text);
    } else if (started) {
        snprintf(text, sizeof text, "%sit replays the record %s", simulated, replaying.name);
        say(text);
    }
    announced = 1;
    if (started && replay.refused) {
        char line[32] = "";
        if (replay.refused_line > 0)
            snprintf(line, sizeof line, ": line %u", (unsigned)replay.refused_line);
        snprintf(text, sizeof text,
            "cannot replay the record %s%s: %s; every call fails (result %d) and writes nothing",
            replaying.name, line, replay.reason, STANDIN_ERROR_REPLAY);
        say(text);
    }
}

static void pause_us(uint32_t us)
{
#ifdef _WIN32
    Sleep((us + 500u) / 1000u);
#else
    struct timespec left = {(time_t)(us / 1000000u), (long)(us % 1000000u) * 1000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) { }
#endif
}

/* What a replay says as it goes: that the record ended, or had no answer.
 * Apart from the answer itself, whose every call should stay cheap. */
static void say_replay(
    const struct replay_answer *recorded, int ended, enum replay_function function, int32_t argument)
{
    char text[MESSAGE_SIZE];
    if (ended) {
        snprintf(text, sizeof text, "the record %s ended at its line %u: %s", replaying.name,
            (unsigned)replay.last_line,
            replay.loop ? "the replay starts again from its first call (BCTRL_REPLAY_LOOP=1)"
                        : "every call now gets the last answer of its function and argument");
        say(text);
    }
    if (!recorded && replay_untold(&replay, function, argument)) {
        char with[48] = "";
        if (replay_has_argument(function))
            snprintf(with, sizeof with, " with the argument %d", (int)argument);
        snprintf(text, sizeof text,
            "the record %s has no answer for %s%s: such calls fail (result %d) and write nothing",
            replaying.name, replay_function_name(function), with, STANDIN_ERROR_REPLAY);
        say(text);
    }
}

/* The next recorded answer of the call: its result, and what it wrote into
 * out; *answered, where asked, says whether the record had one. */
static inline bctrl_result answer(
    enum replay_function function, int32_t argument, void *out, size_t size, int *answered)
{
    int ended = 0;
    const struct replay_answer *recorded = replay_next(&replay, function, argument, &ended);
    if (ended || !recorded)
        say_replay(recorded, ended, function, argument);
    if (answered)
        *answered = recorded != NULL;
    if (!recorded)
        return STANDIN_ERROR_REPLAY;
    if (recorded->writes && out)
        memcpy(out, recorded->wrote, size);
    if (replaying.timing)
        pause_us(recorded->duration_us / replaying.speed);
    return recorded->result;
}

static inline bctrl_result replayed(
    enum replay_function function, bctrl_handle handle, int32_t argument, void *out, size_t size)
{
    if (!valid(handle))
        return STANDIN_ERROR_HANDLE;
    if (size > 0 && !out)
        return STANDIN_ERROR_ARGUMENT;
    return answer(function, argument, out, size, NULL);
}

bctrl_handle BCTRL_CALL bctrl_init(void)
{
    announce_simulation(!board.open && start_replay());
    if (replaying.active) {
        if (!board.open) {
            int answered;
            const bctrl_handle handle = (bctrl_handle)answer(REPLAY_bctrl_init, 0, NULL, 0, &answered);
            if (!answered)
                return 0;
            board.handle = handle;
            board.open = 1;
        }
        return board.handle;
    }
    if (!board.open) {
        /* A fresh handle per session, never 0, so a stale one is refused. */
        board.sessions = (uint16_t)(board.sessions + 1u);
        if (board.sessions == 0)
            board.sessions = 1;
        board.handle = HANDLE_TAG | board.sessions;
        board.open = 1;
        cold_start();
    }
    return board.handle;
}

bctrl_result BCTRL_CALL bctrl_deinit(bctrl_handle handle)
{
    if (replaying.active) {
        const bctrl_result result = replayed(REPLAY_bctrl_deinit, handle, 0, NULL, 0);
        if (result != STANDIN_ERROR_HANDLE)
            board.open = 0;
        return result;
    }
    if (!valid(handle))
        return STANDIN_ERROR_HANDLE;
    board.open = 0;
    return STANDIN_OK;
}

bctrl_result BCTRL_CALL bctrl_get_version_info(bctrl_handle handle, bctrl_version_info *info)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_get_version_info, handle, 0, info, sizeof *info);
    const bctrl_result result = check(handle, info);
    if (result == STANDIN_OK)
        *info = board_version;
    return result;
}

bctrl_result BCTRL_CALL bctrl_get_input_voltage(
    bctrl_handle handle, int32_t channel, bctrl_input_voltage *voltage)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_get_input_voltage, handle, channel, voltage, sizeof *voltage);
    const bctrl_result result = check_channel(handle, channel, voltage);
    if (result != STANDIN_OK)
        return result;

    int draw = IIN_BOARD;
    draw += board.gps_on ? IIN_GPS : 0;
    draw += board.radio_on ? IIN_RADIO : 0;
    draw += board.cua_on ? IIN_CUA : 0;
    if (board.modem_reset_readings > 0)
        --board.modem_reset_readings;
    else if (board.modem_on)
        draw += IIN_MODEM;

    voltage->vin_raw = (uint16_t)drifted(DRIFT_VIN, VIN_NOMINAL, VIN_DRIFT);
    voltage->iin_raw = (uint16_t)drifted(DRIFT_IIN, draw, IIN_DRIFT);
    voltage->vcan_raw = (uint16_t)drifted(DRIFT_VCAN, VCAN_NOMINAL, VCAN_DRIFT);
    voltage->ican_raw = (uint16_t)drifted(DRIFT_ICAN, ICAN_NOMINAL, ICAN_DRIFT);
    return STANDIN_OK;
}

bctrl_result BCTRL_CALL bctrl_get_canbus_powerstate(bctrl_handle handle, uint32_t *state)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_get_canbus_powerstate, handle, 0, state, sizeof *state);
    const bctrl_result result = check(handle, state);
    if (result == STANDIN_OK)
        *state = board.canbus_powerstate;
    return result;
}

bctrl_result BCTRL_CALL bctrl_get_pgood_states(bctrl_handle handle, uint32_t *states)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_get_pgood_states, handle, 0, states, sizeof *states);
    const bctrl_result result = check(handle, states);
    if (result == STANDIN_OK)
        *states = PGOOD_ALL_RAILS;
    return result;
}

static bctrl_result read_value(
    bctrl_handle handle, int32_t channel, uint16_t *value, enum drift which, int nominal, int limit)
{
    const bctrl_result result = check_channel(handle, channel, value);
    if (result == STANDIN_OK)
        *value = (uint16_t)drifted(which, nominal, limit);
    return result;
}

bctrl_result BCTRL_CALL bctrl_get_lcd_voltage(bctrl_handle handle, int32_t channel, uint16_t *value)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_get_lcd_voltage, handle, channel, value, sizeof *value);
    return read_value(handle, channel, value, DRIFT_LCD, LCD_NOMINAL, LCD_DRIFT);
}

bctrl_result BCTRL_CALL bctrl_get_pcie_voltage(bctrl_handle handle, int32_t channel, uint16_t *value)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_get_pcie_voltage, handle, channel, value, sizeof *value);
    return read_value(handle, channel, value, DRIFT_PCIE, PCIE_NOMINAL, PCIE_DRIFT);
}

bctrl_result BCTRL_CALL bctrl_get_display_current(bctrl_handle handle, int32_t channel, uint16_t *value)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_get_display_current, handle, channel, value, sizeof *value);
    return read_value(handle, channel, value, DRIFT_DISPLAY, DISPLAY_NOMINAL, DISPLAY_DRIFT);
}

bctrl_result BCTRL_CALL bctrl_get_cpu_current(bctrl_handle handle, int32_t channel, uint16_t *value)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_get_cpu_current, handle, channel, value, sizeof *value);
    return read_value(handle, channel, value, DRIFT_CPU, CPU_NOMINAL, CPU_DRIFT);
}

static bctrl_result read_state(bctrl_handle handle, uint8_t *state)
{
    const bctrl_result result = check(handle, state);
    if (result == STANDIN_OK)
        *state = 0; /* no fault, no thermal trip */
    return result;
}

bctrl_result BCTRL_CALL bctrl_get_gps_fault_state(bctrl_handle handle, uint8_t *state)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_get_gps_fault_state, handle, 0, state, sizeof *state);
    return read_state(handle, state);
}

bctrl_result BCTRL_CALL bctrl_get_thermal_trip_state(bctrl_handle handle, uint8_t *state)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_get_thermal_trip_state, handle, 0, state, sizeof *state);
    return read_state(handle, state);
}

static bctrl_result switch_supply(bctrl_handle handle, int32_t on, int *supply)
{
    if (!valid(handle))
        return STANDIN_ERROR_HANDLE;
    if (on != 0 && on != 1)
        return STANDIN_ERROR_ARGUMENT;
    *supply = on;
    return STANDIN_OK;
}

bctrl_result BCTRL_CALL bctrl_enable_pwr_gps(bctrl_handle handle, int32_t on)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_enable_pwr_gps, handle, on, NULL, 0);
    return switch_supply(handle, on, &board.gps_on);
}

bctrl_result BCTRL_CALL bctrl_enable_pwr_radio(bctrl_handle handle, int32_t on)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_enable_pwr_radio, handle, on, NULL, 0);
    return switch_supply(handle, on, &board.radio_on);
}

bctrl_result BCTRL_CALL bctrl_enable_CUA(bctrl_handle handle, int32_t on)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_enable_CUA, handle, on, NULL, 0);
    return switch_supply(handle, on, &board.cua_on);
}

bctrl_result BCTRL_CALL bctrl_enable_modem(bctrl_handle handle, int32_t on)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_enable_modem, handle, on, NULL, 0);
    return switch_supply(handle, on, &board.modem_on);
}

bctrl_result BCTRL_CALL bctrl_reset_modem(bctrl_handle handle)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_reset_modem, handle, 0, NULL, 0);
    if (!valid(handle))
        return STANDIN_ERROR_HANDLE;
    if (board.modem_on)
        board.modem_reset_readings = MODEM_RESET_READINGS;
    return STANDIN_OK;
}

bctrl_result BCTRL_CALL bctrl_reset_canbus_powerstate_error(bctrl_handle handle)
{
    if (replaying.active)
        return replayed(REPLAY_bctrl_reset_canbus_powerstate_error, handle, 0, NULL, 0);
    if (!valid(handle))
        return STANDIN_ERROR_HANDLE;
    board.canbus_powerstate = 0;
    return STANDIN_OK;
}
