// The feature cards of the home screen, in order: every main feature with the
// screen that opens it; "SSD/HDD Optimize" joins at the end only while an
// external drive is attached.
#pragma once

#include <QList>
#include <QString>

struct HomeCard {
    QString icon;   // symbol name
    QString title;  // also the card's identity
    QString blurb;
    QString screen; // AppScreen raw value
    // "Prep for AI" where the on-device model cannot run: the blurb then
    // says why, and a click explains instead of opening the screen.
    bool locked = false;

    friend bool operator==(const HomeCard&, const HomeCard&) = default;
};

namespace HomeCards {

QList<HomeCard> cards(bool hasExternalDrive);

} // namespace HomeCards
