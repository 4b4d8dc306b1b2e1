// The explanations of the main features, one table that the user guide shows
// as sections and the walkthrough as cards, and the other texts of both that
// speak about where data goes. Those texts depend on whether anything is set
// up that sends data off this computer (a cloud AI engine, an agent tool, a
// Slack workspace or a cloud drive): then they say so instead of promising
// that nothing leaves.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct GuideTopic {
    QString icon;   // symbol name
    QString tint;   // Vesperin token name
    QString title;
    QString blurb;
    QString what;
    QString how;
    QStringList tips;
    QString screen; // AppScreen raw value; empty: the feature has no screen of its own
};

struct GuideFact {
    QString title;
    QString body;
};

namespace Guide {

// The seven topics in the order of the guide's sections and the tour's cards.
// `offComputer`: something is set up that sends data off this computer.
QList<GuideTopic> topics(bool offComputer);
// The guide page's subtitle.
QString subtitle(bool offComputer);
// The four "Good to know" facts, in order.
QList<GuideFact> facts(bool offComputer);

// The tour: a welcome card, one card per topic, a closing card.
enum class CardKind { welcome, topic, closing };
int walkthroughTotal();
CardKind cardKind(int step);
QString welcomeText(bool offComputer);
QString closingText();

} // namespace Guide
