// The machine a bench ran on, printed beside its figures: CPU model, threads
// and the load average at the time.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <thread>

inline void printMachine()
{
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    QString model;
    if (cpu.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : cpu.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                model = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
                break;
            }
        }
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("machine: %s, %u threads, load average %.2f\n", model.toUtf8().constData(),
                std::thread::hardware_concurrency(), load[0]);
}
