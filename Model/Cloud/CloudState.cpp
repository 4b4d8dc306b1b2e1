#include "Model/Cloud/CloudState.h"

CloudState::CloudState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_services(std::move(services))
    , m_remoteRows(new CloudRemoteRows(this))
    , m_providerRows(new CloudProviderRows(this))
{
    connect(this, &CloudState::cloudRemotesChanged, this, &CloudState::rowsChanged);
    connect(this, &CloudState::cloudMountedChanged, this, &CloudState::rowsChanged);
    connect(this, &CloudState::cloudBusyChanged, this, &CloudState::rowsChanged);
}

CloudState::~CloudState() = default;

void CloudState::rowsChanged() { m_remoteRows->refresh(*this); }

void CloudState::refreshCloud() {}
void CloudState::prepareRclone() {}
void CloudState::startAddConnection(const QString&) {}
void CloudState::cancelAddConnection() {}
void CloudState::setCloudAddField(const QString&, const QString&) {}
void CloudState::submitAddConnection() {}
void CloudState::mountRemote(const QString&) {}
void CloudState::revealMount(const QString&) {}
void CloudState::unmountRemote(const QString&) {}
void CloudState::removeCloudRemote(const QString&) {}
void CloudState::automountSaved() {}
void CloudState::unmountAll(std::function<void()> done)
{
    if (done)
        done();
}
