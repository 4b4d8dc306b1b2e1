// The state of the home screen, the user guide and the walkthrough's cards:
// the feature cards and the carousel's position with its rotation, and the
// guide's topics and texts, which follow whether anything is set up that sends
// data off this computer. The walkthrough's step and visibility are the
// shell's (ShellState::walkthroughStep, ShellState::showWalkthrough);
// this object says what each step shows.
#pragma once

#include "Model/Guide/GuideModels.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Platform/TimerSource.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ShellState;
class SlackState;

class HomeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home state belongs to AppState")

public:
    static constexpr int rotationIntervalMs = 5000;

    // What the home screen reads of the other features.
    struct Services {
        // Reads the home screen's figures afresh: the index totals, the
        // Glacier totals and the attached drives.
        std::function<void()> refreshFigures;
        // A cloud drive is mounted.
        std::function<bool()> cloudDriveMounted;
        // Slack sync: a workspace is connected.
        const SlackState* slack = nullptr;
        // The window shell: the engine chosen to answer questions
        // ("onDevice", a cloud engine, an agent tool). Unset: none chosen.
        ShellState* shell = nullptr;
    };

    // Without services: no figures, engine or off-computer sources to read.
    explicit HomeState(FeatureContext context, QObject* parent = nullptr);
    HomeState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~HomeState() override;

    // The home screen shows: fresh index figures, Glacier totals and drives,
    // and whether data leaves the computer.
    Q_INVOKABLE void refreshHome();
    // Something is set up that sends data off this computer: a cloud AI
    // engine, an agent tool, a Slack workspace or a mounted cloud drive.
    bool dataLeavesComputer() const;
    // Asks dataLeavesComputer() again, for `offComputer`.
    void recheckOffComputer();

    // -- Home: the feature carousel
    Q_PROPERTY(HomeCardModel* cards READ cards CONSTANT)
    HomeCardModel* cards() const { return m_cards; }
    // The card shown; it starts at the first card each time the home screen shows.
    KORVANE_PROPERTY(int, cardIndex, setCardIndex, 0)
public:
    // Whether an external drive is attached: "SSD/HDD Optimize" joins the cards.
    void setHasExternalDrive(bool attached);
    bool hasExternalDrive() const { return m_hasExternalDrive; }
    // The home screen shows: back to the first card, rotating every 5 seconds
    // until it leaves.
    // After a whole round of cards with no resumeRotation() it rests where it
    // is; resumeRotation() (the pointer over Home, the window taking the
    // focus) turns it on from there. stopRotation() also rests it (the window
    // losing the focus, Home leaving).
    Q_INVOKABLE void startRotation();
    Q_INVOKABLE void stopRotation();
    Q_INVOKABLE void resumeRotation();
    bool rotating() const { return bool(m_rotation); }
    // Moves by `step` cards, round the ends.
    Q_INVOKABLE void stepCard(int step);
    // A page dot's click.
    Q_INVOKABLE void showCard(int index);
    // A card's click: its feature's screen; a locked card only explains, as a toast.
    Q_INVOKABLE void openCard(int index);
    // Why "Prep for AI" is locked (the on-device model cannot run on this
    // computer); empty: not locked.
    void setPrepLockReason(const QString& reason);

    // Bytes saved by compressing into the Glacier store (originals minus
    // compressed copies), as the Glacier totals last reported them.
    KORVANE_PROPERTY(qint64, glacierSavedBytes, setGlacierSavedBytes, 0)
public:

    // -- Guide and walkthrough texts
    // Something is set up that sends data off this computer.
    Q_PROPERTY(bool offComputer READ offComputer NOTIFY offComputerChanged)
    bool offComputer() const { return m_offComputer; }
    void setOffComputer(bool off);
    Q_SIGNAL void offComputerChanged();

    Q_PROPERTY(GuideTopicModel* topics READ topics CONSTANT)
    GuideTopicModel* topics() const { return m_topics; }
    Q_PROPERTY(QString guideSubtitle READ guideSubtitle NOTIFY offComputerChanged)
    QString guideSubtitle() const;
    // [{title, body}] of "Good to know".
    Q_PROPERTY(QVariantList facts READ facts NOTIFY offComputerChanged)
    QVariantList facts() const;

    Q_PROPERTY(int walkthroughTotal READ walkthroughTotal CONSTANT)
    int walkthroughTotal() const;
    Q_PROPERTY(QString welcomeText READ welcomeText NOTIFY offComputerChanged)
    QString welcomeText() const;
    Q_PROPERTY(QString closingText READ closingText CONSTANT)
    QString closingText() const;
    // What the tour shows at `step`: "welcome", "topic" or "closing".
    Q_INVOKABLE QString cardKind(int step) const;
    // The topic of a topic card (roles of the topics model), empty on the others.
    Q_INVOKABLE QVariantMap cardTopic(int step) const;
    // "1 / 9"
    Q_INVOKABLE QString counterText(int step) const;
    // "Next", or "Get started" on the last card.
    Q_INVOKABLE QString mainButtonTitle(int step) const;

private:
    void rebuildCards();

    FeatureContext m_context;
    Services m_services;
    HomeCardModel* m_cards;
    GuideTopicModel* m_topics;
    bool m_hasExternalDrive = false;
    QString m_prepLockReason;
    bool m_offComputer = false;
    std::unique_ptr<TimerSource::Handle> m_rotation;
    int m_unwatchedTurns = 0;
};
