// The text cursor of every field blinks while someone uses the keyboard or
// the pointer's buttons, and stops blinking (it stays shown) after a quiet
// spell, as GTK's own fields do. Each blink draws the whole window again: a
// focused search field on a screen nobody looks at cost seconds of processor
// time a minute for as long as it stayed open. The first key press, click or
// wheel turn after the rest makes it blink again.
#pragma once

#include <QObject>
#include <QTimer>

class CursorBlink : public QObject {
    Q_OBJECT
public:
    // GTK's default blink time-out.
    static constexpr int defaultRestAfterMs = 10'000;

    // Watches the application's input from here on. A desktop that does not
    // blink the cursor (a flash time of 0) is left as it is.
    explicit CursorBlink(int restAfterMs = defaultRestAfterMs, QObject* parent = nullptr);
    // Gives the desktop's flash time back.
    ~CursorBlink() override;

    bool resting() const { return m_resting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rest();

    QTimer m_quiet;
    // The desktop's flash time, taken at the start.
    int m_flashTime = 0;
    bool m_resting = false;
};
