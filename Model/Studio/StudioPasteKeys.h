// The studio screen's Ctrl+V: while the screen shows, an application-wide
// key filter offers exactly Ctrl+V (no Shift, Alt, Meta or keypad) to the
// studio, which takes clipboard images as screenshots for the next message.
// When it took any the key is used up, so a focused text field gets nothing;
// otherwise the key goes on and pastes text as usual.
#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

namespace StudioPasteKeys {
// Ctrl+V and nothing else.
bool isPasteChord(const QKeyEvent& event);
} // namespace StudioPasteKeys

class StudioPasteFilter : public QObject {
    Q_OBJECT

public:
    // `paste` answers whether it took the clipboard's images.
    explicit StudioPasteFilter(std::function<bool()> paste, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_paste;
};
