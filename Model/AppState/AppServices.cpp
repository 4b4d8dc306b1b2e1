/*
 * Completes a partly filled set of services with real implementations. Slots that already hold
 * something are left alone, and the order matters where one default is built from another.
 * Function slots only store how to make or read something, which happens when they are called. The
 * secrets, store, drive and trace slots are not touched here and may stay empty.
 */
#include "Model/AppState/AppServices.h"

#include "Model/Access/MCPHTTPServer.h"
#include "Platform/TimerSource.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Enrichment/VisionCaption.h"
#include "Model/Enrichment/VLMDownloader.h"
#include "Model/LoginItem/AutostartLoginItem.h"
#include "Model/Scanning/DeviceWatcher.h"
#include "Model/Scanning/FileScanner.h"
#include "Model/Scanning/VolumeEvents.h"
#include "Model/Slack/SlackStoredAccounts.h"
#include "Platform/Desktop/DesktopIdleProbe.h"
#include "Platform/Settings.h"
#include "Platform/SystemMemory.h"

void AppServices::fillDefaults()
{
    // Must come before the Slack accounts, which are built on it. Without a secret store, the
    // pointer refers to the shared keychain but owns nothing, so dropping the last copy never
    // deletes that object.
    if (!slackKeychain)
        slackKeychain = secrets ? std::make_shared<SlackKeychain>(secrets, Settings())
                                : std::shared_ptr<SlackKeychain>(std::shared_ptr<SlackKeychain>(), &SlackKeychain::shared());
    if (!slack)
        slack = std::make_shared<SlackStoredAccounts>(slackKeychain);
    if (!makeScanner)
        makeScanner = [] { return std::make_unique<FileScanner>(); };
    if (!sharedDownloader)
        sharedDownloader = [] { return VLMDownloader::shared(); };
    // The bridge keeps its token where the other secrets are.
    if (!makeHTTPServer)
        makeHTTPServer = [secrets = secrets] {
            MCPHTTPServer::Options options;
            options.secrets = secrets;
            return std::make_unique<MCPHTTPServer>(options);
        };
    if (!captionModel)
        captionModel = std::make_shared<VisionCaption>();
    if (!onDeviceLLM)
        onDeviceLLM = std::make_shared<OnDeviceLLM>();
    if (!loginItem)
        loginItem = std::make_shared<AutostartLoginItem>();
    if (!volumeEvents)
        volumeEvents = std::make_shared<VolumeEvents>();
    // Must be filled before the device watcher's factory below, which copies this pointer when the
    // factory is created, not when it is called.
    if (!timers)
        timers = std::make_shared<TimerSource>();
    // The device watcher polls for cameras on the same timers as the state object.
    if (!makeDeviceWatcher)
        makeDeviceWatcher = [timers = timers] { return std::make_unique<DeviceWatcher>(nullptr, timers); };
    if (!physicalMemory)
        physicalMemory = [] { return SystemMemory::physicalBytes(); };
    if (!idleProbe)
        idleProbe = std::make_shared<DesktopIdleProbe>();
    if (!clock)
        clock = [] { return QDateTime::currentDateTime(); };
}
