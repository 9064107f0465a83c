// The simulated board replaying a day's record: how soon it answers, what it
// holds, and what a replayed call costs beside a simulated one.
// Prints "record_mib", "record_calls", "ready_ms", "replay_mib",
// "simulated_call_us" and "replayed_call_us", each with its value.
#include "benchtiming.h"
#include "boardcontrol_api.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Builds a synthetic day's record in a temporary directory, then measures the board library twice:
// first simulated, then with BCTRL_REPLAY_FILE naming the record so that bctrl_init loads it. The
// record must be fully written and the variable set before the second bctrl_init, and the
// simulated run is measured before the variable is set. Resident memory is read from
// /proc/self/status around the replaying init, and the results print as name-value lines.
constexpr int CallsPerDay = 864000; // ten a second
// Nine readings plus the version call make a ten-call cycle, so call % 10 picks the line: 0 is the
// version, 1 the input voltage, 2 to 9 the eight other readings.
constexpr int ReadingsPerCycle = 9;

// A day of calls as the recorder writes them: the version record and the
// nine readings in turn, written a line at a time, so that this program's own
// memory stays small.
bool writeDay(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("# boardtrace: the board's calls, one line each, tab-separated\n"
               "0.000000\tbctrl_init\t-\t-\t4f390001\t-\t-\t31\n");
    char line[256];
    // Starts at 1 because call 0 is the bctrl_init line written above; the timestamp is call / 10,
    // so call 14 is stamped 1.400000.
    for (int call = 1; call < CallsPerDay; ++call) {
        const double seconds = call / 10.0;
        // A value of 0 to 4 added to the varying readings so that their lines are not all
        // identical.
        const int drift = call % 5;
        switch (call % (ReadingsPerCycle + 1)) {
        case 0:
            std::snprintf(line, sizeof line,
                "%.6f\tbctrl_get_version_info\t4f390001\t-\t0\tdevice_type=9 protocol_version=0x0105 "
                "firmware_version=0x020a hardware_version=0x0100\tversioninfo: device_type 9 "
                "firmware_version 2.10 "
                "hardware_version 1.00 protocol_version 1.05\t1\n",
                seconds);
            break;
        case 1:
            std::snprintf(line, sizeof line,
                "%.6f\tbctrl_get_input_voltage\t4f390001\t0\t0\tvin_raw=%d iin_raw=32 vcan_raw=620 "
                "ican_raw=5\t"
                "Vin=24.0354 Iin=0.6016 VCAN=23.0011 ICAN=0.094\t1\n",
                seconds, 368 + drift);
            break;
        default: {
            static const char *const readings[]
                = {"bctrl_get_canbus_powerstate\t4f390001\t-", "bctrl_get_pgood_states\t4f390001\t-",
                    "bctrl_get_lcd_voltage\t4f390001\t0", "bctrl_get_pcie_voltage\t4f390001\t0",
                    "bctrl_get_display_current\t4f390001\t0", "bctrl_get_cpu_current\t4f390001\t0",
                    "bctrl_get_gps_fault_state\t4f390001\t-", "bctrl_get_thermal_trip_state\t4f390001\t-"};
            static const int values[] = {1, 1, 545, 585, 120, 850, 0, 0};
            // Cycle positions 2 to 9 map to table rows 0 to 7. Call 14: 14 % 10 = 4, row 2, the
            // LCD voltage 545 plus drift 14 % 5 = 4, written as 549; the 0-or-1 states get no
            // drift.
            const int which = call % (ReadingsPerCycle + 1) - 2;
            // The row text already holds function, handle and argument, so the line reads time,
            // function, handle, argument, result 0, the written value, '-', and a duration of 1.
            std::snprintf(line, sizeof line, "%.6f\t%s\t0\t%d\t-\t1\n", seconds, readings[which],
                values[which] + (values[which] > 1 ? drift : 0));
        }
        }
        if (file.write(line) < 0)
            return false;
    }
    return file.flush();
}

// Returns the number after the named field, in kB as the kernel reports it, or 0 when the file
// cannot be read or has no such field.
long residentKib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// One call of each reading in turn: a poll cycle's calls.
double callMicroseconds(bctrl_handle handle)
{
    bctrl_input_voltage input {};
    uint32_t word = 0;
    uint16_t value = 0;
    uint8_t byte = 0;
    constexpr int CyclesPerSample = 100;
    // The nine calls of one poll cycle, timed in groups of 100 cycles; the median BenchTiming
    // reports is divided by nine to give the cost of one call.
    return BenchTiming::medianMicroseconds(CyclesPerSample, [&] {
        bctrl_get_input_voltage(handle, 0, &input);
        bctrl_get_canbus_powerstate(handle, &word);
        bctrl_get_pgood_states(handle, &word);
        bctrl_get_lcd_voltage(handle, 0, &value);
        bctrl_get_pcie_voltage(handle, 0, &value);
        bctrl_get_display_current(handle, 0, &value);
        bctrl_get_cpu_current(handle, 0, &value);
        bctrl_get_gps_fault_state(handle, &byte);
        bctrl_get_thermal_trip_state(handle, &byte);
    }) / ReadingsPerCycle;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.tsv"));
    if (!dir.isValid() || !writeDay(path)) {
        std::fprintf(stderr, "bench_replay: cannot write %s\n", qPrintable(path));
        return 1;
    }

    bctrl_handle handle = bctrl_init();
    const double simulatedUs = callMicroseconds(handle);
    bctrl_deinit(handle);

    qputenv("BCTRL_REPLAY_FILE", QFile::encodeName(path));
    // Taken after the variable is set but before bctrl_init, so that peak - before is what loading
    // the record adds.
    const long before = residentKib("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    handle = bctrl_init();
    const double readyMs = double(timer.nsecsElapsed()) / 1e6;
    // VmHWM is the process's high-water mark, so this catches the peak during loading even if
    // memory was freed afterwards.
    const long peak = residentKib("VmHWM:");
    // The record's bctrl_init line gives 0x4f390001 as the handle; any other handle means
    // bctrl_init did not play the record.
    if (handle != 0x4f390001u) {
        std::fprintf(stderr, "bench_replay: the record was not taken\n");
        return 1;
    }
    const double replayedUs = callMicroseconds(handle);
    bctrl_deinit(handle);

    std::printf("record_mib %.1f\nrecord_calls %d\nready_ms %.0f\nreplay_mib %.1f\n"
                "simulated_call_us %.4f\nreplayed_call_us %.4f\n",
        double(QFile(path).size()) / (1 << 20), CallsPerDay, readyMs, double(peak - before) / 1024,
        simulatedUs, replayedUs);
    return 0;
}
