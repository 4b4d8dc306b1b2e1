// Everything outside the process that AppState reaches while it starts: the
// services of other subsystems, the machine, the clock. Each slot is a small
// interface; an empty slot gets its default (the real service, or, for a
// feature not built yet, a default that does nothing and says so in the log).
// Tests fill slots with fakes to observe and steer the start-up.
#pragma once

#include "Model/Drive/DriveList.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class DeviceWatcher;
class FileScanner;
class IdleProbe;
class LoginItem;
class MCPHTTPServer;
class OnDeviceLLM;
class SQLiteStore;
class SecretStore;
class SlackAccounts;
class SlackKeychain;
class TimerSource;
class VisionCaption;
class VLMDownloader;
class VolumeEvents;

struct AppServices {
    // The Slack connections' keyring items, and the start-up readers over them.
    std::shared_ptr<SlackKeychain> slackKeychain;
    std::shared_ptr<SlackAccounts> slack;
    // Made in start-up order: scanner, (store), device watcher, downloader, bridge.
    std::function<std::unique_ptr<FileScanner>()> makeScanner;
    std::function<std::unique_ptr<DeviceWatcher>()> makeDeviceWatcher;
    std::function<std::shared_ptr<VLMDownloader>()> sharedDownloader;
    std::function<std::unique_ptr<MCPHTTPServer>()> makeHTTPServer;
    std::shared_ptr<VisionCaption> captionModel;
    std::shared_ptr<OnDeviceLLM> onDeviceLLM;
    // Whether the on-device runtime runs on this processor at all: the
    // prebuilt llama.cpp library is for 64-bit x86 only. Tests turn it off.
#if defined(__x86_64__)
    bool onDeviceCapable = true;
#else
    bool onDeviceCapable = false;
#endif
    std::shared_ptr<LoginItem> loginItem;
    // Where secrets are kept (the keyring; tests may hand in their own).
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<VolumeEvents> volumeEvents;
    // The mounted volumes and the folders external drives are mounted under,
    // as the drive tools read them (empty: the system's).
    std::function<QList<DriveList::Volume>()> driveVolumes;
    QStringList driveMountPrefixes;
    std::shared_ptr<TimerSource> timers;
    // Installed physical memory in bytes.
    std::function<quint64()> physicalMemory;
    // The user's idle time and this process's memory (the background-work rule
    // and the schedule tick).
    std::shared_ptr<IdleProbe> idleProbe;
    // The wall clock of the schedule window.
    std::function<QDateTime()> clock;
    // An index store opened beforehand (tests); when empty, AppState opens the
    // user's index in its turn.
    std::shared_ptr<SQLiteStore> store;
    // Told the name of each start-up step and each refresh that navigation
    // starts, as it begins; empty in the application.
    std::function<void(const QString& step)> trace;

    // Fills every empty slot with its default.
    void fillDefaults();
};
