// The monitor's window run as an operator runs it, and the same on every run:
// the poll's ticks driven one by one, and the controls clicked at fixed ticks,
// so that two runs make the same calls in the same order. A record of one run
// replayed under another must then show the same.
//   operated_window [TICKS]
#include "mainwindow.h"
#include "operatorclick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int DefaultTicks = 60;

struct Click
{
    int tick;
    const char *button;
};

// Every control, some twice, between full poll cycles.
constexpr Click Clicks[] = {
    {12, "pushButtonPower"},
    {15, "checkBoxGPS_PWR"},
    {18, "pushButtonRadio"},
    {22, "checkBoxCUA"},
    {25, "pushButton"},
    {31, "pushButtonModem"},
    {34, "checkBoxGPS_PWR"},
    {38, "pushButtonGPS"},
    {41, "checkBoxRadio_PWR"},
    {44, "pushButtonCUA"},
    {47, "checkBoxModem"},
    {52, "pushButtonPower"},
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int ticks = argc > 1 ? std::atoi(argv[1]) : DefaultTicks;
    MainWindow window;
    window.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly)->stop();
    window.show();
    for (int tick = 0; tick < ticks; ++tick) {
        for (const Click &click : Clicks) {
            if (click.tick != tick)
                continue;
            auto *button = window.findChild<QAbstractButton *>(QLatin1String(click.button));
            if (!button) {
                std::fprintf(stderr, "operated_window: no button %s\n", click.button);
                return 1;
            }
            operatorClick(button);
        }
        window.timerCallback();
    }
    return 0;
}
