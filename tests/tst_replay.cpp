#include "environment.h"
#include "mainwindow.h"
#include "operatorclick.h"
#include "windowtexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// The window on the simulated board replaying a record of a board in trouble:
// it shows what the operator's window showed.

namespace {

constexpr int TicksPerCycle = 10; // the version, nine readings; then an idle tick

const QString Voltage = QStringLiteral("tableWidgetVoltage[%1,0]");
const QString Current = QStringLiteral("tableWidgetCurrent[%1,0]");
const QString Misc = QStringLiteral("tableWidgetMisc[%1,0]");

} // namespace

class TestReplay : public QObject
{
    Q_OBJECT

private slots:
    void troubleShows_data();
    void troubleShows();
    void cleanup();

private:
    std::unique_ptr<MainWindow> window;
};

void TestReplay::troubleShows_data()
{
    QTest::addColumn<QByteArray>("timing");
    QTest::addColumn<QByteArray>("speed");
    QTest::newRow("answered at once") << QByteArray() << QByteArray();
    // The slow calls (1.8 s) stall again, here a thousand times shorter.
    QTest::newRow("with the recorded durations") << QByteArray("recorded") << QByteArray("1000");
}

void TestReplay::troubleShows()
{
    QFETCH(QByteArray, timing);
    QFETCH(QByteArray, speed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board-in-trouble.tsv"));
    QVERIFY(QFile::copy(QStringLiteral(":/board-in-trouble.tsv"), path));
    setEnvironment("BCTRL_REPLAY_FILE", QDir::toNativeSeparators(path));
    qputenv("BCTRL_REPLAY_TIMING", timing);
    qputenv("BCTRL_REPLAY_SPEED", speed);

    window = std::make_unique<MainWindow>();
    window->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly)->stop();
    for (int tick = 0; tick < TicksPerCycle; ++tick)
        window->timerCallback();
    QMap<QString, QString> cells = WindowTexts::cells(*window);
    const QMap<QString, QString> first = {
        {Voltage.arg(0), QStringLiteral("22.9281")}, // Vin
        {Voltage.arg(1), QStringLiteral("22.2969")}, // VCAN
        {Voltage.arg(2), QStringLiteral("548")},     // LCD, after a call of 1.85 s
        {Voltage.arg(3), QStringLiteral("0")},       // PCIe: the read failed
        {Current.arg(0), QStringLiteral("0.658")}, {Current.arg(1), QStringLiteral("0.1316")},
        {Current.arg(2), QStringLiteral("131")}, {Current.arg(3), QStringLiteral("912")},
        {Misc.arg(0), QStringLiteral("1")}, // PGOOD
        {Misc.arg(1), QStringLiteral("1")}, // CPOWERR: latched
        {Misc.arg(2), QStringLiteral("0")}, // TTRIP
        {Misc.arg(4), QStringLiteral("1")}, // GPS fault
    };
    for (auto it = first.begin(); it != first.end(); ++it)
        QCOMPARE(cells.value(it.key()), it.value());
    QCOMPARE(WindowTexts::versionLine(*window),
        QStringLiteral(
            "versioninfo: device_type 9 firmware_version 2.10 hardware_version 1.00 protocol_version 1.05"));

    // The operator clears the error and switches the GPS supply off; the
    // board refuses both, and its input reading fails from then on.
    operatorClick(window->findChild<QAbstractButton *>(QStringLiteral("pushButtonPower")));
    operatorClick(window->findChild<QAbstractButton *>(QStringLiteral("checkBoxGPS_PWR")));
    for (int tick = 0; tick < TicksPerCycle; ++tick)
        window->timerCallback();
    cells = WindowTexts::cells(*window);
    const QMap<QString, QString> second = {
        {Voltage.arg(0), QStringLiteral("0")}, {Voltage.arg(1), QStringLiteral("0")},
        {Voltage.arg(2), QStringLiteral("547")}, {Current.arg(0), QStringLiteral("0")},
        {Current.arg(1), QStringLiteral("0")}, {Misc.arg(0), QStringLiteral("0")}, // a rail is not good
        {Misc.arg(1), QStringLiteral("1")},                                        // still latched
        {Misc.arg(2), QStringLiteral("1")},                                        // thermal trip
    };
    for (auto it = second.begin(); it != second.end(); ++it)
        QCOMPARE(cells.value(it.key()), it.value());
}

void TestReplay::cleanup()
{
    window.reset();
    qunsetenv("BCTRL_REPLAY_FILE");
    qunsetenv("BCTRL_REPLAY_TIMING");
    qunsetenv("BCTRL_REPLAY_SPEED");
}

QTEST_MAIN(TestReplay)
#include "tst_replay.moc"
