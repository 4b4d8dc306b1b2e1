// The lines the studio's preview cycles through while a generation runs and
// no page exists yet: the caption the preview gives (its progress line, or
// "Contacting the engine…" without one) over one of 22 light-hearted
// waiting lines, shuffled once per view and then shown in turn. The view's
// timer calls tick() every `tickMs`.
#pragma once

#include <QObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class StudioWaitingLines : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
    Q_PROPERTY(QString shownCaption READ shownCaption NOTIFY captionChanged)
    Q_PROPERTY(QString line READ line NOTIFY lineChanged)
    Q_PROPERTY(QStringList lines READ lines CONSTANT)
    Q_PROPERTY(int ix READ ix NOTIFY lineChanged)
    Q_PROPERTY(int tickMs READ tickMs CONSTANT)

public:
    // The lines before shuffling.
    static const QStringList& allLines();
    // `allLines` in an order drawn from `rng`.
    static QStringList shuffled(QRandomGenerator& rng);

    // Shuffled with the system's random source.
    explicit StudioWaitingLines(QObject* parent = nullptr);
    StudioWaitingLines(QRandomGenerator& rng, QObject* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QString shownCaption() const;
    QString line() const { return m_lines.value(m_ix); }
    QStringList lines() const { return m_lines; }
    int ix() const { return m_ix; }
    int tickMs() const { return 3200; }

    // The next line; after the last the first comes back.
    Q_INVOKABLE void tick();

Q_SIGNALS:
    void captionChanged();
    void lineChanged();

private:
    QString m_caption;
    QStringList m_lines;
    int m_ix = 0;
};
