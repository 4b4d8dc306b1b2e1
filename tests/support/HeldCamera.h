// A camera for import tests: wraps another backend and lets a test hold an
// import where it wants to look at it, at the device's listing (when
// `holdListing` is set) and at the session's `holdAt`-th download (0: none),
// each until the test releases `listGate` or `gate`.
#pragma once

#include "Platform/Devices/CameraBackend.h"

#include <QSemaphore>

#include <memory>

struct HeldCamera : Devices::CameraBackend {
    std::shared_ptr<Devices::CameraBackend> inner;
    int holdAt = 0;
    bool holdListing = false;
    QSemaphore listGate;
    QSemaphore gate;

    QList<Devices::DeviceInfo> detect() override { return inner->detect(); }
    std::unique_ptr<Devices::CameraSession> session(const Devices::DeviceInfo& d) override
    {
        struct Held : Devices::CameraSession {
            std::unique_ptr<Devices::CameraSession> inner;
            HeldCamera* owner = nullptr;
            int count = 0;
            QString open() override { return inner->open(); }
            QList<Devices::DeviceFile> listFiles(QString* e) override
            {
                if (owner->holdListing)
                    owner->listGate.acquire();
                return inner->listFiles(e);
            }
            QString download(const Devices::DeviceFile& f, int fd) override
            {
                if (++count == owner->holdAt)
                    owner->gate.acquire();
                return inner->download(f, fd);
            }
            void close() override { inner->close(); }
        };
        auto s = std::make_unique<Held>();
        s->inner = inner->session(d);
        s->owner = this;
        return s;
    }

    // Lets every held import go on to its end.
    void releaseAll()
    {
        listGate.release(1000);
        gate.release(1000);
    }
};
