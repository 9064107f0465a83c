#include "boardcontrol_api.h"
#include "boardcontrol_functions.h"
#include "environment.h"
#include "readingformat.h"
#include "standin_results.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
// The POSIX descriptor calls, which the Windows C runtime spells with an underscore.
#ifdef _WIN32
#  include <io.h>
// On Windows the token paste turns POSIX_IO(dup) into _dup, and likewise for dup2, fileno and
// close.
#  define POSIX_IO(name) _##name
#else
#  include <sys/stat.h>
#  include <unistd.h>
#  define POSIX_IO(name) name
#endif

// The stand-in board library through its C interface, as the monitor and any
// other caller see it.

namespace {

using ReadingFormat::CurrentScale;
using ReadingFormat::VcanScale;
using ReadingFormat::VinScale;

// Every call but bctrl_init, callable with any handle, output pointer and argument.
struct Entry
{
    // The function name as a string; indexOf matches it and the bad-call data rows use it in their
    // names.
    const char *name;
    // Comes from the shape's BCTRL_SHAPE_OUTPUT_SIZE_ macro; badCallsWriteNothing_data adds a
    // null-pointer row only when it is non-zero.
    size_t outputSize; // 0: the call writes nothing
    // True for shapes that pass the int32_t argument on; those entries get extra rows for the
    // arguments 2 and -1.
    bool takesArgument;
    // A uniform adapter: it casts the untyped output pointer to the call's own output type and
    // passes on just the parameters its shape uses.
    bctrl_result (*call)(bctrl_handle, void *, int32_t);
};

// NOLINTBEGIN(bugprone-macro-parentheses): output is a type.
#define STANDIN_ENTRY_INIT(name, shape, output)
// #name gives the entry's string, and the shape macros give its size and argument flag.
// BCTRL_SHAPE_ARGUMENTS_ pastes a parenthesised list, built from handle, out and argument, right
// after the function name, so each lambda calls the real library function.
#define STANDIN_ENTRY_ANY(name, shape, output)                                                               \
  {#name, BCTRL_SHAPE_OUTPUT_SIZE_##shape(output), BCTRL_SHAPE_HAS_ARGUMENT_##shape != 0,                    \
      [](bctrl_handle handle, void *raw, [[maybe_unused]] int32_t argument) -> bctrl_result {                \
      [[maybe_unused]] auto *out = static_cast<output *>(raw);                                               \
      return name BCTRL_SHAPE_ARGUMENTS_##shape;                                                             \
      }},
// These four shapes share the generic entry, while the INIT shape expands to nothing, which is how
// bctrl_init stays out of the table.
#define STANDIN_ENTRY_HANDLE STANDIN_ENTRY_ANY
#define STANDIN_ENTRY_OUTPUT STANDIN_ENTRY_ANY
#define STANDIN_ENTRY_CHANNEL STANDIN_ENTRY_ANY
#define STANDIN_ENTRY_SWITCH STANDIN_ENTRY_ANY
// Picks the per-shape macro by pasting the shape onto STANDIN_ENTRY_, so the function list only
// names each function, its shape and its output type.
#define STANDIN_ENTRY(name, shape, output) STANDIN_ENTRY_##shape(name, shape, output)
// NOLINTEND(bugprone-macro-parentheses)

const Entry entries[] = {BCTRL_FOR_EACH_FUNCTION(STANDIN_ENTRY)};

// A linear search of the table by name, used by data functions so their rows follow the table's
// order whatever it is.
int indexOf(const char *name)
{
    for (int i = 0; i < int(std::size(entries)); ++i) {
        if (std::strcmp(entries[i].name, name) == 0)
            return i;
    }
    // An unknown name ends the test process instead of handing back an index that would call the
    // wrong function.
    qFatal("no entry %s", name);
}

// Reads channel 0 and ignores the result. The struct starts zeroed, so a refused call, which the
// tests expect to write nothing, yields all-zero counts.
bctrl_input_voltage input(bctrl_handle handle)
{
    bctrl_input_voltage v = {};
    bctrl_get_input_voltage(handle, 0, &v);
    return v;
}

// One poll cycle's worth of readings, and whether every call of it succeeded.
struct Readings
{
    // Compared bytewise in operator== because it is a plain C struct with no comparison of its
    // own.
    bctrl_version_info version {};
    bctrl_input_voltage input {};
    uint32_t canbus = 0, pgood = 0;
    uint16_t lcd = 0, pcie = 0, display = 0, cpu = 0;
    uint8_t gps = 0, ttrip = 0;
    // Set by readAll; false as soon as any one of the ten calls returns something other than
    // STANDIN_OK.
    bool allOk = false;

    // Lets QCOMPARE compare whole sessions as QList<Readings> in sameCallsGiveSameReadings.
    bool operator==(const Readings &o) const
    {
        return std::memcmp(&version, &o.version, sizeof version) == 0
            && std::memcmp(&input, &o.input, sizeof input) == 0 && canbus == o.canbus && pgood == o.pgood
            && lcd == o.lcd && pcie == o.pcie && display == o.display && cpu == o.cpu && gps == o.gps
            && ttrip == o.ttrip && allOk == o.allOk;
    }
};

// Takes one reading of every getter, in a fixed sequence, and records in allOk whether they all
// succeeded.
Readings readAll(bctrl_handle handle)
{
    Readings r;
    // Elements of a braced initialiser are evaluated left to right, so the ten calls reach the
    // board in exactly this sequence each cycle; comparing sessions depends on that.
    const bctrl_result results[]
        = {bctrl_get_version_info(handle, &r.version), bctrl_get_input_voltage(handle, 0, &r.input),
            bctrl_get_canbus_powerstate(handle, &r.canbus), bctrl_get_pgood_states(handle, &r.pgood),
            bctrl_get_lcd_voltage(handle, 0, &r.lcd), bctrl_get_pcie_voltage(handle, 0, &r.pcie),
            bctrl_get_display_current(handle, 0, &r.display), bctrl_get_cpu_current(handle, 0, &r.cpu),
            bctrl_get_gps_fault_state(handle, &r.gps), bctrl_get_thermal_trip_state(handle, &r.ttrip)};
    r.allOk
        = std::all_of(std::begin(results), std::end(results), [](bctrl_result e) { return e == STANDIN_OK; });
    return r;
}

// What the library writes to standard error (file descriptor 2) while `run` runs.
template<typename Function>
QByteArray standardError(const QString &path, Function run)
{
    // Mode "w+b" truncates any earlier capture at the same path. If the file cannot be opened, run
    // is never called and an empty array comes back.
    std::FILE *capture = std::fopen(QFile::encodeName(path).constData(), "w+b");
    if (!capture)
        return {};
    // Flushes first, so text already buffered for the real stderr is not swept into the capture.
    std::fflush(stderr);
    // Keeps a duplicate of descriptor 2 so the real standard error can be restored afterwards.
    const int saved = POSIX_IO(dup)(2);
    // Redirects descriptor 2 itself rather than the stderr stream, so output reaches the file
    // whether the library writes through stdio or straight to the descriptor.
    POSIX_IO(dup2)(POSIX_IO(fileno)(capture), 2);
    run();
    // Flushes again before restoring, so text that run left buffered lands in the capture and not
    // on the terminal.
    std::fflush(stderr);
    // Restores and then releases the saved descriptor, so each capture leaves the descriptor table
    // as it found it.
    POSIX_IO(dup2)(saved, 2);
    POSIX_IO(close)(saved);
    // Closes the stdio handle before reading the file back through QFile.
    std::fclose(capture);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A record as the recorder writes it: the session of a board in some trouble.
constexpr char Record[]
    = "# boardtrace: a record of the board's calls\n"
      "0.000000\tbctrl_init\t-\t-\t4f390007\t-\t-\t31\n"
      "0.095012\tbctrl_get_version_info\t4f390007\t-\t0\tdevice_type=9 protocol_version=0x0105 "
      "firmware_version=0x020a hardware_version=0x0100\tversioninfo: device_type 9\t0\n"
      "0.190249\tbctrl_get_input_voltage\t4f390007\t0\t0\tvin_raw=369 iin_raw=33 vcan_raw=619 "
      "ican_raw=5\tVin=24.0354 Iin=0.6204 VCAN=22.9647 ICAN=0.094\t0\n"
      "0.200000\tbctrl_get_lcd_voltage\t4f390007\t0\t0\t540\t-\t12\n"
      "0.300000\tbctrl_enable_pwr_gps\t4f390007\t0\t0\t-\t-\t5\n"
      "0.400000\tbctrl_get_lcd_voltage\t4f390007\t0\t-5\t0\t-\t250000\n"
      "0.500000\tbctrl_enable_pwr_gps\t4f390007\t1\t7\t-\t-\t5\n"
      "0.600000\tbctrl_get_canbus_powerstate\t4f390007\t-\t0\t1\t-\t3\n"
      "0.700000\tbctrl_reset_canbus_powerstate_error\t4f390007\t-\t0\t-\t-\t3\n"
      "0.800000\tbctrl_get_canbus_powerstate\t4f390007\t-\t0\t0\t-\t3\n"
      "0.900000\tbctrl_deinit\t4f390007\t-\t0\t-\t-\t3\n"
      "# summary\tfunction\tcalls\tnon-zero results\tmin_us\tmedian_us\tmax_us\n";
// The handle written in the record's bctrl_init line; a replayed board hands out this value
// instead of one of its own.
constexpr bctrl_handle RecordedHandle = 0x4f390007;
constexpr int RecordLastCall = 12;

} // namespace

class TestStandin : public QObject
{
    Q_OBJECT

private:
    // Opens the board replaying these bytes, saved under the name (made that
    // long where size is given, or a folder or a pipe of that name; none for a
    // null record); gives what the library said.
    static constexpr qint64 Folder = -1, Pipe = -2;
    QByteArray openReplaying(const QByteArray &record, const QString &name, qint64 size = 0);
    // Holds one numbered subfolder per opened record, plus the shared "stderr" capture file.
    QTemporaryDir records;
    // Increased before each use, so every openReplaying call writes into a folder that was never
    // used before.
    int recordCount = 0;

private slots:
    // The first bctrl_init of the process says that the board is simulated, and
    // which file was loaded; no later one does. So this comes before init().
    void initTestCase();

    // Every test starts with a board opened afresh; replay tests replace it through openReplaying.
    void init() { handle = bctrl_init(); }
    void cleanup();

    void versionRecord();
    void readingsStayInsideTheirLimits();
    void supplyDrawsInputCurrent_data();
    void supplyDrawsInputCurrent();
    void modemResetDropsItsDrawForAMoment_data();
    void modemResetDropsItsDrawForAMoment();
    void powerStateErrorLatchedUntilCleared();
    void sameCallsGiveSameReadings();
    void openCloseRepeats();
    void badCallsWriteNothing_data();
    void badCallsWriteNothing();

    // With BCTRL_REPLAY_FILE, the board answers from a record.
    void replayAnswersAsRecorded_data();
    void replayAnswersAsRecorded();
    void replayLoops();
    void replayRefusesBadRecords_data();
    void replayRefusesBadRecords();

private:
    // The session under test; it stays 0 after a refused record, which replayRefusesBadRecords
    // checks.
    bctrl_handle handle = 0;
};

void TestStandin::versionRecord()
{
    bctrl_version_info version;
    // Filling with 0xa5 first means a field the call left unwritten would fail its comparison.
    std::memset(&version, 0xa5, sizeof version);
    QCOMPARE(bctrl_get_version_info(handle, &version), STANDIN_OK);
    QCOMPARE(version.device_type, 9);
    QCOMPARE(version.protocol_version, 0x0105);
    QCOMPARE(version.firmware_version, 0x020a);
    QCOMPARE(version.hardware_version, 0x0100);
}

void TestStandin::readingsStayInsideTheirLimits()
{
    // The limit columns the monitor shows next to each reading.
    QSet<quint16> vinSeen;
    // 3600 polls, each through readAll, so the drift has room to leave its limits if it ever
    // would.
    for (int cycle = 0; cycle < 3600; ++cycle) { // an hour of polling
        const Readings r = readAll(handle);
        QVERIFY(r.allOk);
        // Raw counts are converted with the same scales the monitor uses, so the limits are in
        // volts and amperes.
        const double vin = r.input.vin_raw * VinScale, iin = r.input.iin_raw * CurrentScale;
        const double vcan = r.input.vcan_raw * VcanScale, ican = r.input.ican_raw * CurrentScale;
        QVERIFY2(vin >= 9 && vin <= 36, qPrintable(QString::number(vin)));
        QVERIFY2(vcan >= 22 && vcan <= 24, qPrintable(QString::number(vcan)));
        QVERIFY2(iin > 0.4 && iin <= 1.2, qPrintable(QString::number(iin)));
        QVERIFY2(ican > 0 && ican <= 0.2, qPrintable(QString::number(ican)));
        QVERIFY(r.lcd >= 530 && r.lcd <= 560);
        QVERIFY(r.pcie >= 570 && r.pcie <= 600);
        QVERIFY(r.display > 0 && r.display <= 140);
        QVERIFY(r.cpu > 0);
        QCOMPARE(r.pgood, 1u); // power good
        QCOMPARE(r.gps, 0u);   // no GPS fault
        QCOMPARE(r.ttrip, 0u); // no thermal trip
        vinSeen.insert(r.input.vin_raw);
    }
    // It lives, but does not flicker wildly: within a few counts of 24 V.
    QVERIFY(vinSeen.size() > 1);
    // Checks every distinct raw input voltage seen, not just the last one; more than one value
    // shows the reading moves.
    for (quint16 vin : vinSeen)
        QVERIFY(qAbs(int(vin) - 368) <= 2);
}

void TestStandin::supplyDrawsInputCurrent_data()
{
    // Rows hold table indexes rather than function pointers, so every call goes through the Entry
    // adapter.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("draw"); // raw counts of 0.0188 A
    QTest::newRow("GPS") << indexOf("bctrl_enable_pwr_gps") << 2;
    QTest::newRow("radio") << indexOf("bctrl_enable_pwr_radio") << 4;
    QTest::newRow("CUA 5 V") << indexOf("bctrl_enable_CUA") << 3;
    QTest::newRow("modem") << indexOf("bctrl_enable_modem") << 3;
}

void TestStandin::supplyDrawsInputCurrent()
{
    QFETCH(int, index);
    QFETCH(int, draw);
    const Entry &enable = entries[index];
    // The board starts with every supply on; the first loop checks that the input current sits at
    // about 32 counts.
    constexpr int AllOn = 32; // about 0.6 A

    // The walk stays within one count of the board's draw.
    for (int i = 0; i < 20; ++i)
        QVERIFY(qAbs(input(handle).iin_raw - AllOn) <= 1);
    // Argument 0 switches the supply off, and its draw leaves the input current. For GPS: 32 - 2 =
    // 30, give or take one count.
    QCOMPARE(enable.call(handle, nullptr, 0), STANDIN_OK);
    for (int i = 0; i < 20; ++i)
        QVERIFY(qAbs(input(handle).iin_raw - (AllOn - draw)) <= 1);
    // Argument 1 switches it back on, and the current returns to 32.
    QCOMPARE(enable.call(handle, nullptr, 1), STANDIN_OK);
    for (int i = 0; i < 20; ++i)
        QVERIFY(qAbs(input(handle).iin_raw - AllOn) <= 1);
}

void TestStandin::modemResetDropsItsDrawForAMoment_data()
{
    QTest::addColumn<bool>("modemOn");
    QTest::newRow("modem on") << true;
    QTest::newRow("modem off: nothing to reset") << false;
}

void TestStandin::modemResetDropsItsDrawForAMoment()
{
    QFETCH(bool, modemOn);
    // Sets the modem state under test before the reset. The result is not checked here; the
    // readings below show its effect.
    bctrl_enable_modem(handle, modemOn ? 1 : 0);

    QCOMPARE(bctrl_reset_modem(handle), STANDIN_OK);
    // Switched on after a reset that found it off, the modem draws at once.
    bctrl_enable_modem(handle, 1);
    // While the modem restarts it draws nothing, for three readings.
    const int restarting = modemOn ? 29 : 32;
    for (int i = 0; i < 3; ++i)
        QVERIFY(qAbs(input(handle).iin_raw - restarting) <= 1);
    // After the three restarting readings the draw is back to the all-on 32.
    for (int i = 0; i < 10; ++i)
        QVERIFY(qAbs(input(handle).iin_raw - 32) <= 1);
}

void TestStandin::powerStateErrorLatchedUntilCleared()
{
    uint32_t state = 0;
    // The error is latched on a fresh board and survives repeated reads.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(bctrl_get_canbus_powerstate(handle, &state), STANDIN_OK);
        QVERIFY(state != 0);
    }
    // Only this call clears the latched error; reading the state does not.
    QCOMPARE(bctrl_reset_canbus_powerstate_error(handle), STANDIN_OK);
    QCOMPARE(bctrl_get_canbus_powerstate(handle, &state), STANDIN_OK);
    QCOMPARE(state, 0u);
    // Clearing the error switches nothing: every supply still draws.
    for (int i = 0; i < 5; ++i)
        QVERIFY(qAbs(input(handle).iin_raw - 32) <= 1);

    // Opening the board again is a cold start: the error is latched again.
    bctrl_deinit(handle);
    // A new session brings the error back.
    handle = bctrl_init();
    QCOMPARE(bctrl_get_canbus_powerstate(handle, &state), STANDIN_OK);
    QVERIFY(state != 0);
}

void TestStandin::sameCallsGiveSameReadings()
{
    // The same call sequence, including a radio switch-off at cycle 30 and a modem reset at cycle
    // 60, so the session covers state changes as well as drift.
    auto session = [this] {
        QList<Readings> readings;
        for (int cycle = 0; cycle < 100; ++cycle) {
            if (cycle == 30)
                bctrl_enable_pwr_radio(handle, 0);
            if (cycle == 60)
                bctrl_reset_modem(handle);
            readings.append(readAll(handle));
        }
        return readings;
    };
    const QList<Readings> first = session();
    bctrl_deinit(handle);
    handle = bctrl_init();
    // A reopened board must replay the first session reading for reading, so the drift depends on
    // the calls and not on time or earlier sessions.
    QCOMPARE(session(), first);
}

void TestStandin::openCloseRepeats()
{
    // init on an open board hands out the same handle.
    QCOMPARE(bctrl_init(), handle);

    QList<bctrl_handle> handles = {handle};
    for (int i = 0; i < 3; ++i) {
        // The second deinit of the same handle is refused, so closing twice is reported and not
        // ignored.
        QCOMPARE(bctrl_deinit(handle), STANDIN_OK);
        QCOMPARE(bctrl_deinit(handle), STANDIN_ERROR_HANDLE); // already closed
        handle = bctrl_init();
        QVERIFY(handle != 0);
        // Each reopened session gets a handle never used before in this test, so a stale handle
        // cannot reach a newer board.
        QVERIFY(!handles.contains(handle));
        handles.append(handle);
        QVERIFY(readAll(handle).allOk);
    }
    // A handle of an earlier session is refused.
    uint32_t word = 0xdeadbeef;
    // The first session's handle is refused, and the output word keeps its 0xdeadbeef fill.
    QCOMPARE(bctrl_get_pgood_states(handles.first(), &word), STANDIN_ERROR_HANDLE);
    QCOMPARE(word, 0xdeadbeefu);
}

void TestStandin::badCallsWriteNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("result");
    // Builds one row per entry and fault: three handle faults for every entry, a null pointer only
    // where the call writes output, and the arguments 2 and -1 only where it takes an argument.
    for (int i = 0; i < int(std::size(entries)); ++i) {
        const Entry &e = entries[i];
        QTest::addRow("%s, foreign handle", e.name) << i << "foreign handle" << int(STANDIN_ERROR_HANDLE);
        QTest::addRow("%s, handle 0", e.name) << i << "handle 0" << int(STANDIN_ERROR_HANDLE);
        QTest::addRow("%s, closed board", e.name) << i << "closed board" << int(STANDIN_ERROR_HANDLE);
        if (e.outputSize)
            QTest::addRow("%s, null pointer", e.name) << i << "null pointer" << int(STANDIN_ERROR_ARGUMENT);
        if (e.takesArgument) {
            QTest::addRow("%s, argument 2", e.name) << i << "argument 2" << int(STANDIN_ERROR_ARGUMENT);
            QTest::addRow("%s, argument -1", e.name) << i << "argument -1" << int(STANDIN_ERROR_ARGUMENT);
        }
    }
}

void TestStandin::badCallsWriteNothing()
{
    QFETCH(int, index);
    QFETCH(QString, fault);
    QFETCH(int, result);
    const Entry &entry = entries[index];

    bctrl_handle target = handle;
    int32_t argument = 0;
    bool nullOutput = false;
    // The final else serves the argument rows: section 1 of "argument 2" is "2", and of "argument
    // -1" is "-1".
    if (fault == QLatin1String("foreign handle"))
        target = handle ^ 0x00ff0000u;
    else if (fault == QLatin1String("handle 0"))
        target = 0;
    else if (fault == QLatin1String("closed board"))
        bctrl_deinit(handle);
    else if (fault == QLatin1String("null pointer"))
        nullOutput = true;
    else
        argument = fault.section(QLatin1Char(' '), 1).toInt();

    // Eight bytes filled with 0xa5; if any byte changes, a refused call wrote output.
    unsigned char output[8];
    std::memset(output, 0xa5, sizeof output);
    QCOMPARE(entry.call(target, nullOutput ? nullptr : output, argument), bctrl_result(result));
    for (unsigned char byte : output)
        QCOMPARE(byte, static_cast<unsigned char>(0xa5));

    // After "closed board" no session is open, so there is no state to inspect.
    if (fault != QLatin1String("closed board")) {
        // A refused command changed nothing: the latched error is still there and
        // every supply still draws.
        uint32_t state = 0;
        QCOMPARE(bctrl_get_canbus_powerstate(handle, &state), STANDIN_OK);
        // The latched error and the 32-count draw show that the refused call switched or cleared
        // nothing.
        QVERIFY(state != 0);
        QVERIFY(qAbs(input(handle).iin_raw - 32) <= 1);
    }
}

void TestStandin::cleanup()
{
    // Also closes boards a test already closed. Unsetting the replay variables makes the next
    // test's init open the simulated board again.
    bctrl_deinit(handle);
    qunsetenv("BCTRL_REPLAY_FILE");
    qunsetenv("BCTRL_REPLAY_LOOP");
}

QByteArray TestStandin::openReplaying(const QByteArray &record, const QString &name, qint64 size)
{
    // The running session is closed first, because bctrl_init on an open board returns the same
    // handle without reading anything.
    bctrl_deinit(handle);
    // A folder of its own, so that every record is read anew.
    const QString folder = records.filePath(QString::number(++recordCount));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    // Folder makes a directory under the record's name. Pipe makes a FIFO, which exists only on
    // POSIX.
    if (size == Folder)
        QDir().mkpath(path);
#ifndef _WIN32
    else if (size == Pipe)
        mkfifo(QFile::encodeName(path).constData(), 0600);
#endif
    else if ((!record.isNull() || size > 0)
        && (!file.open(QIODevice::WriteOnly) || file.write(record) != record.size()
            || (size && !file.resize(size))))
        qFatal("cannot write %s", qPrintable(path));
    // Closes the file before bctrl_init reads it. A null record with size 0 never creates a file,
    // which is the "no file" case.
    file.close();
    setEnvironment("BCTRL_REPLAY_FILE", QDir::toNativeSeparators(path));
    // Captures everything bctrl_init prints while it loads the record and sets handle.
    return standardError(records.filePath(QStringLiteral("stderr")), [this] { handle = bctrl_init(); });
}

void TestStandin::replayAnswersAsRecorded_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("name");
    // The same record with CRLF line ends; the row below also adds the UTF-8 byte-order mark.
    QByteArray windows = QByteArray(Record).replace("\n", "\r\n");
    QTest::newRow("from Linux") << QByteArray(Record) << QStringLiteral("boardtrace.tsv");
    QTest::newRow("from Windows: CRLF, a byte-order mark")
        << windows.prepend("\xef\xbb\xbf") << QStringLiteral("boardtrace.tsv");
    // A file name with spaces and non-ASCII letters tests how the path is encoded between Qt, the
    // environment and the library.
    QTest::newRow("a name with blanks and Cyrillic letters")
        << QByteArray(Record) << QStringLiteral("запись платы 1.tsv");
}

void TestStandin::replayAnswersAsRecorded()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, name);
    // The banner must say the board is simulated, that it replays, and must name the file in
    // UTF-8.
    QByteArray said = openReplaying(record, name);
    QVERIFY2(said.contains("SIMULATED BOARD"), said.constData());
    QVERIFY2(said.contains("replays the record "), said.constData());
    QVERIFY2(said.contains(name.toUtf8()), said.constData());
    QCOMPARE(handle, RecordedHandle);

    // QCOMPARE failing inside the lambda returns only from the lambda, so standardError still
    // restores descriptor 2.
    said = standardError(records.filePath(QStringLiteral("stderr")), [this] {
        bctrl_version_info version {};
        QCOMPARE(bctrl_get_version_info(handle, &version), 0);
        // Listed in the struct's declaration order; it must match the record's version line field
        // for field.
        const bctrl_version_info recorded = {9, 0, 0x0105, 0x020a, 0x0100};
        QCOMPARE(std::memcmp(&version, &recorded, sizeof version), 0);
        const bctrl_input_voltage voltage = input(handle);
        // These are the iin_raw and vcan_raw counts from the record's input-voltage line.
        QCOMPARE(voltage.iin_raw, uint16_t(33));
        QCOMPARE(voltage.vcan_raw, uint16_t(619));

        // Switch calls by their state, whatever order they come in.
        QCOMPARE(bctrl_enable_pwr_gps(handle, 1), 7);
        QCOMPARE(bctrl_enable_pwr_gps(handle, 0), 0);
        // Never recorded: fails, named once.
        QCOMPARE(bctrl_enable_pwr_radio(handle, 1), STANDIN_ERROR_REPLAY);
        // A second call with the same missing answer fails again, but the check at the end shows
        // it is reported only once.
        QCOMPARE(bctrl_enable_pwr_radio(handle, 1), STANDIN_ERROR_REPLAY);
        uint8_t untouched = 0xa5;
        // A getter with no recorded answer writes nothing.
        QCOMPARE(bctrl_get_gps_fault_state(handle, &untouched), STANDIN_ERROR_REPLAY);
        QCOMPARE(untouched, uint8_t(0xa5));

        uint32_t canbus = 0;
        QCOMPARE(bctrl_get_canbus_powerstate(handle, &canbus), 0);
        QCOMPARE(canbus, 1u);
        QCOMPARE(bctrl_reset_canbus_powerstate_error(handle), 0);
        QCOMPARE(bctrl_get_canbus_powerstate(handle, &canbus), 0);
        QCOMPARE(canbus, 0u);

        // The second reading failed on the board, and past the end the last
        // answer stays.
        uint16_t lcd = 1;
        // The first recorded reading, 540, with result 0.
        QCOMPARE(bctrl_get_lcd_voltage(handle, 0, &lcd), 0);
        QCOMPARE(lcd, uint16_t(540));
        // The second reading has result -5 and writes 0. Past the record's end, that last answer
        // is given again each time.
        for (int past = 0; past < 3; ++past) {
            lcd = 1;
            QCOMPARE(bctrl_get_lcd_voltage(handle, 0, &lcd), -5);
            QCOMPARE(lcd, uint16_t(0));
        }
        // A handle of another session, and a null pointer, as the simulated board refuses them.
        QCOMPARE(bctrl_get_lcd_voltage(handle + 1, 0, &lcd), STANDIN_ERROR_HANDLE);
        // Handle and pointer checks run before the record is consulted, so these calls come back
        // with the simulated board's own error codes.
        QCOMPARE(bctrl_get_lcd_voltage(handle, 0, nullptr), STANDIN_ERROR_ARGUMENT);
    });
    // Exactly three lines are expected: two "no answer" notices and one end-of-record notice.
    QCOMPARE(said.count("no answer for bctrl_enable_pwr_radio with the argument 1"), 1);
    QCOMPARE(said.count("no answer for bctrl_get_gps_fault_state:"), 1);
    QCOMPARE(said.count("ended at its line " + QByteArray::number(RecordLastCall)), 1);
    QCOMPARE(said.count('\n'), 3);

    // Opened again on the same record: it goes on, and nothing more is said.
    bctrl_deinit(handle);
    // Reopening the same record is silent and keeps the recorded handle, and the replay continues
    // rather than restarting.
    said = standardError(records.filePath(QStringLiteral("stderr")), [this] { handle = bctrl_init(); });
    QCOMPARE(said, QByteArray());
    QCOMPARE(handle, RecordedHandle);
}

void TestStandin::replayLoops()
{
    // Looping is switched on before openReplaying, so the board reads it when it opens.
    qputenv("BCTRL_REPLAY_LOOP", "1");
    openReplaying(Record, QStringLiteral("looped.tsv"));
    const QByteArray said = standardError(records.filePath(QStringLiteral("stderr")), [this] {
        uint16_t lcd = 0;
        // The lcd answers alternate 540 with result 0 and 0 with result -5, because the record
        // wraps around after its end.
        for (int reading : {540, 0, 540, 0, 540}) {
            QVERIFY(bctrl_get_lcd_voltage(handle, 0, &lcd) == (reading ? 0 : -5));
            QCOMPARE(lcd, uint16_t(reading));
        }
        uint32_t canbus = 0;
        QCOMPARE(bctrl_get_canbus_powerstate(handle, &canbus), 0);
        // The latched CAN state comes back as 1, which shows the whole record restarts and not
        // just the lcd answers.
        QCOMPARE(canbus, 1u); // the whole record starts again
    });
    QCOMPARE(said.count("starts again from its first call"), 1);
}

void TestStandin::replayRefusesBadRecords_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("reason");
    const QByteArray head = "# boardtrace\n0.0\tbctrl_init\t-\t-\t4f390007\t-\t-\t31\n";
    const QByteArray lcd = "0.1\tbctrl_get_lcd_voltage\t4f390007\t0\t0\t";
    QTest::newRow("a column missing") << head + lcd + "540\t-\n"
                                      << "line 3: 7 tab-separated columns, not 8";
    QTest::newRow("a column too many") << head + lcd + "540\t-\t1\t2\n"
                                       << "line 3: more than 8";
    QTest::newRow("an unknown function") << head + "0.1\tbctrl_format_disk\t4f390007\t-\t0\t-\t-\t1\n"
                                         << "line 3: an unknown function 'bctrl_format_disk'";
    // 65536 is one more than the largest 16-bit value, and the lcd voltage is written as uint16_t.
    QTest::newRow("a reading out of range")
        << head + lcd + "65536\t-\t1\n"
        << "line 3: a written value unlike what this function writes '65536'";
    QTest::newRow("a voltage record cut short")
        << head + "0.1\tbctrl_get_input_voltage\t4f390007\t0\t0\tvin_raw=1 iin_raw=2\t-\t1\n"
        << "line 3: a written value unlike";
    // 2147483648 is one more than the largest int32_t.
    QTest::newRow("an argument out of range")
        << head + "0.1\tbctrl_get_lcd_voltage\t4f390007\t2147483648\t0\t1\t-\t1\n"
        << "line 3: an argument that is not a 32-bit whole number";
    // left(size - 2) drops the trailing "0\t" result column, so -2147483649, one below the
    // smallest int32_t, becomes the result.
    QTest::newRow("a result out of range") << head + lcd.left(lcd.size() - 2) + "-2147483649\t1\t-\t1\n"
                                           << "line 3: a result that is not";
    // 4294967296 is 2^32, just past the largest 32-bit unsigned value.
    QTest::newRow("a duration out of range") << head + lcd + "540\t-\t4294967296\n"
                                             << "line 3: a duration";
    QTest::newRow("a handle that is no number")
        << QByteArray("0.0\tbctrl_init\t-\t-\t4f39000g\t-\t-\t31\n") << "line 1: a handle";
    QTest::newRow("a truncated last line") << head + lcd + "54"
                                           << "line 3: the last line is cut off";
    // The explicit length of 10 keeps the embedded NUL bytes; the single-argument constructor
    // would stop at the first one.
    QTest::newRow("binary garbage") << head
            + QByteArray("\x7f"
                         "ELF\x02\x01\x01\0\0\n",
                10) << "line 3: a NUL byte";
    QTest::newRow("a line of 5000 bytes") << head + QByteArray(5000, 'x') + '\n'
                                          << "line 3: a line longer than";
    QTest::newRow("no call") << QByteArray("# boardtrace\r\n\r\n") << "line 3: no call is recorded";
    // A null record makes openReplaying create nothing at the path.
    QTest::newRow("no file") << QByteArray() << "it cannot be opened";
    QTest::newRow("gigabytes") << QByteArray("gigabytes") << "it is longer than 512 MiB";
    QTest::newRow("a folder") << QByteArray("a folder") << "it is not a plain file";
#ifndef _WIN32
    // No writer will ever come: opening it as a file would wait for ever.
    QTest::newRow("a pipe") << QByteArray("a pipe") << "it is not a plain file";
#endif
}

void TestStandin::replayRefusesBadRecords()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, reason);
    // Sparse: long, yet never written; or a folder where the record should be.
    const qint64 size = record == "gigabytes" ? qint64(2) << 30
        : record == "a folder"                ? Folder
        : record == "a pipe"                  ? Pipe
                                              : 0;
    // When a size is given, the record passed on is null, so the marker text is never written as
    // content.
    const QByteArray said = openReplaying(size ? QByteArray() : record, QStringLiteral("bad.tsv"), size);
    QVERIFY2(said.contains("cannot replay the record "), said.constData());
    QVERIFY2(said.contains(reason.toUtf8()), said.constData());
    QVERIFY2(said.contains("every call fails"), said.constData());

    // No board: every call fails and writes nothing, whatever handle it brings.
    QCOMPARE(handle, bctrl_handle(0));
    // Every entry, with handle 0 and with the recorded handle, must fail and leave all eight bytes
    // as 0xa5.
    for (const Entry &entry : entries) {
        for (bctrl_handle target : {bctrl_handle(0), RecordedHandle}) {
            unsigned char output[8];
            std::memset(output, 0xa5, sizeof output);
            QVERIFY(entry.call(target, output, 0) != STANDIN_OK);
            for (unsigned char byte : output)
                QCOMPARE(byte, static_cast<unsigned char>(0xa5));
        }
    }
}

void TestStandin::initTestCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Two open and close pairs, so the check below can show that only the first open prints.
    const QByteArray said = standardError(dir.filePath(QStringLiteral("stderr")), [] {
        bctrl_deinit(bctrl_init());
        bctrl_deinit(bctrl_init());
    });
    // Exactly one banner line across both opens.
    QCOMPARE(said.count("SIMULATED BOARD"), 1);
    QCOMPARE(said.count('\n'), 1);
    // The banner names the library file it was loaded from.
    QVERIFY2(said.contains("Orvane_boardcontrol_api."), said.constData()); // the file it was loaded from
}

// No QApplication: the library is tested without any Qt event loop or window.
QTEST_APPLESS_MAIN(TestStandin)
#include "tst_standin.moc"
