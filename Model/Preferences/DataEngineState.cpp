#include "Model/Preferences/DataEngineState.h"
#include "Model/Models/PostBack.h"

#include "Platform/Desktop/SecretStore.h"

#include <QPointer>
#include <QThreadPool>

DataEngineState::DataEngineState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_services(std::move(services))
    , m_runtime(m_services.python)
{
    if (!m_services.secrets)
        m_services.secrets = SecretStore::keyring();
    setReady(m_runtime.isReady());
    setHasPython(m_runtime.python3().has_value());
}

void DataEngineState::reload()
{
    setHasPython(m_runtime.python3().has_value());
    if (!installing())
        setReady(m_runtime.isReady());
    const std::optional<QString> token = m_services.secrets->read(tokenService, tokenAccount);
    setTokenSaved(token && !token->isEmpty());
}

void DataEngineState::setUp()
{
    if (installing())
        return;
    setInstalling(true);
    setSetupError(QString());
    setLog({});
    QPointer<DataEngineState> self(this);
    const PythonRuntime runtime = m_runtime;
    auto work = [self, runtime] {
        const auto onLog = [self](const QString& line) {
            postWhileAlive(self, [self, line] { self->setLog(self->log() + QStringList{line}); });
        };
        const std::optional<QString> failure = runtime.bootstrap(onLog);
        postWhileAlive(self, [self, failure, runtime] {
            if (failure)
                self->setSetupError(*failure);
            else
                self->setReady(runtime.isReady());
            self->setInstalling(false);
        });
    };
    if (m_services.runInBackground)
        m_services.runInBackground(work);
    else
        QThreadPool::globalInstance()->start(work);
}

void DataEngineState::remove()
{
    if (installing())
        return;
    m_runtime.reset();
    setReady(false);
    setLog({});
}

bool DataEngineState::saveToken(const QString& draft)
{
    const QString token = draft.trimmed();
    const SecretStore::Result r = token.isEmpty() ? m_services.secrets->remove(tokenService, tokenAccount)
                                                  : m_services.secrets->write(tokenService, tokenAccount, token);
    if (!r.ok) {
        m_context.flashFailure(token.isEmpty() ? QStringLiteral("Couldn't remove the token from the keyring")
                                               : QStringLiteral("Couldn't store the token in the keyring"));
        return false;
    }
    setTokenSaved(!token.isEmpty());
    m_context.flashToast(token.isEmpty() ? QStringLiteral("Mapbox token removed \u2014 using free Carto basemaps")
                                         : QStringLiteral("Mapbox token saved \u2014 maps use Mapbox basemaps"));
    return true;
}
