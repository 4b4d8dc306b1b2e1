#include "Model/Guide/HomeState.h"

#include "Model/Models/SettingsKeys.h"
#include "Model/Slack/SlackState.h"
#include "Model/Window/ShellState.h"
#include "Platform/Settings.h"

HomeState::HomeState(FeatureContext context, QObject* parent) : HomeState(std::move(context), Services(), parent) {}

HomeState::HomeState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_services(std::move(services))
    , m_cards(new HomeCardModel(this))
    , m_topics(new GuideTopicModel(this))
{
    rebuildCards();
    m_topics->setTopics(Guide::topics(m_offComputer));
}

HomeState::~HomeState() = default;

void HomeState::refreshHome()
{
    if (m_services.refreshFigures)
        m_services.refreshFigures();
    recheckOffComputer();
}

bool HomeState::dataLeavesComputer() const
{
    if ((m_services.cloudDriveMounted && m_services.cloudDriveMounted())
        || (m_services.slack && !m_services.slack->connections().isEmpty()))
        return true;
    // A cloud model is named only when a cloud engine is set up; an agent
    // tool or a cloud engine chosen to answer sends the question away.
    if (m_context.settings
        && !m_context.settings->text(SettingsKeys::cloudLLMModel).value_or(QString()).trimmed().isEmpty())
        return true;
    const QString engine = m_services.shell ? m_services.shell->askEngine() : QString();
    return !engine.isEmpty() && engine != QLatin1String("onDevice");
}

void HomeState::recheckOffComputer() { setOffComputer(dataLeavesComputer()); }

void HomeState::rebuildCards()
{
    QList<HomeCard> cards = HomeCards::cards(m_hasExternalDrive);
    if (!m_prepLockReason.isEmpty())
        for (HomeCard& card : cards)
            if (card.screen == QLatin1String("enrich")) {
                card.locked = true;
                card.blurb = m_prepLockReason;
            }
    m_cards->setCards(cards);
    // When the drive card goes while it shows, the first card takes its place.
    if (cardIndex() >= m_cards->count())
        setCardIndex(0);
}

void HomeState::setHasExternalDrive(bool attached)
{
    if (attached == m_hasExternalDrive)
        return;
    m_hasExternalDrive = attached;
    rebuildCards();
}

void HomeState::startRotation()
{
    setCardIndex(0);
    m_rotation.reset();
    resumeRotation();
}

void HomeState::stopRotation() { m_rotation.reset(); }

void HomeState::resumeRotation()
{
    m_unwatchedTurns = 0;
    if (m_rotation || !m_context.timers)
        return;
    m_rotation = m_context.timers->repeating(rotationIntervalMs, this, [this] {
        stepCard(1);
        // A whole round with nobody at the window: the carousel rests (each
        // turn redraws the window for half a second) until someone is back.
        if (++m_unwatchedTurns >= m_cards->count())
            m_rotation.reset();
    });
}

void HomeState::stepCard(int step)
{
    const int n = m_cards->count();
    if (n == 0)
        return;
    setCardIndex(((cardIndex() + step) % n + n) % n);
}

void HomeState::showCard(int index)
{
    if (index >= 0 && index < m_cards->count())
        setCardIndex(index);
}

void HomeState::openCard(int index)
{
    if (index < 0 || index >= m_cards->count())
        return;
    const HomeCard& card = m_cards->rows().at(index);
    if (card.locked) {
        m_context.flashFailure(card.blurb);
        return;
    }
    m_context.showScreen(card.screen);
}

void HomeState::setPrepLockReason(const QString& reason)
{
    if (reason == m_prepLockReason)
        return;
    m_prepLockReason = reason;
    rebuildCards();
}

void HomeState::setOffComputer(bool off)
{
    if (off == m_offComputer)
        return;
    m_offComputer = off;
    m_topics->setTopics(Guide::topics(off));
    Q_EMIT offComputerChanged();
}

QString HomeState::guideSubtitle() const { return Guide::subtitle(m_offComputer); }

QVariantList HomeState::facts() const
{
    QVariantList list;
    for (const GuideFact& f : Guide::facts(m_offComputer))
        list.append(QVariantMap{{QStringLiteral("title"), f.title}, {QStringLiteral("body"), f.body}});
    return list;
}

int HomeState::walkthroughTotal() const { return Guide::walkthroughTotal(); }

QString HomeState::welcomeText() const { return Guide::welcomeText(m_offComputer); }

QString HomeState::closingText() const { return Guide::closingText(); }

QString HomeState::cardKind(int step) const
{
    switch (Guide::cardKind(step)) {
    case Guide::CardKind::welcome:
        return QStringLiteral("welcome");
    case Guide::CardKind::topic:
        return QStringLiteral("topic");
    case Guide::CardKind::closing:
        break;
    }
    return QStringLiteral("closing");
}

QVariantMap HomeState::cardTopic(int step) const
{
    if (Guide::cardKind(step) != Guide::CardKind::topic)
        return {};
    return m_topics->topicAt(step - 1);
}

QString HomeState::counterText(int step) const
{
    return QStringLiteral("%1 / %2").arg(step + 1).arg(walkthroughTotal());
}

QString HomeState::mainButtonTitle(int step) const
{
    return step + 1 < walkthroughTotal() ? QStringLiteral("Next") : QStringLiteral("Get started");
}
