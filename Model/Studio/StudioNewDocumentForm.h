// What the new-document sheet holds while it is open: the typed name, the
// chosen format and orientation, the custom size and its unit, and the page
// they make. The sheet makes a fresh form each time it opens, so every choice
// starts at its default (A4, portrait, 210 × 297 mm) and nothing is saved.
// `create` starts the document through the studio state.
#pragma once

#include "Model/Models/Published.h"
#include "Model/Studio/StudioPageFormats.h"
#include "Model/Studio/StudioState.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>



class StudioNewDocumentForm : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(StudioState* studio READ studio WRITE setStudio NOTIFY studioChanged)
    KORVANE_PROPERTY(QString, name, setName)
    // The chosen format's id; the raw value of the custom size's unit.
    Q_PROPERTY(QString selected READ selected WRITE selectFormat NOTIFY selectedChanged)
    KORVANE_PROPERTY(bool, landscape, setLandscape, false)
    KORVANE_PROPERTY(QString, customW, setCustomW, QStringLiteral("210"))
    KORVANE_PROPERTY(QString, customH, setCustomH, QStringLiteral("297"))
    KORVANE_PROPERTY(QString, unit, setUnit, QStringLiteral("mm"))
    // The format cards, in order: {id, title, subtitle, slide, custom}.
    Q_PROPERTY(QVariantList formats READ formats CONSTANT)
    // The units, in order: {raw, label}.
    Q_PROPERTY(QVariantList units READ units CONSTANT)
    Q_PROPERTY(bool custom READ custom NOTIFY selectedChanged)
    // Whether the choice makes a page (Create is possible), and its size line.
    Q_PROPERTY(bool hasSpec READ hasSpec NOTIFY specChanged)
    Q_PROPERTY(QString sizeLine READ sizeLine NOTIFY specChanged)

public:
    explicit StudioNewDocumentForm(QObject* parent = nullptr);

    StudioState* studio() const { return m_studio; }
    void setStudio(StudioState* studio);
    QString selected() const { return m_selected; }
    // Selects a card (the orientation follows a fixed format, see StudioPageFormats::select).
    Q_INVOKABLE void selectFormat(const QString& id);

    static QVariantList formats();
    static QVariantList units();
    bool custom() const;
    StudioPageFormats::Choice choice() const;
    std::optional<StudioPageSpec> spec() const;
    bool hasSpec() const { return spec().has_value(); }
    QString sizeLine() const;
    // The page picture of a card at an orientation (the sheet's, passed so a
    // binding follows it).
    Q_INVOKABLE static QSizeF previewSize(const QString& id, bool landscape);

    // Starts the document (name trimmed, "Untitled document" when blank) and
    // says whether it asked; false without a page or a studio. The studio
    // refuses on its own while a generation runs.
    Q_INVOKABLE bool create();

Q_SIGNALS:
    void studioChanged();
    void selectedChanged();
    void specChanged();

private:
    QPointer<StudioState> m_studio;
    QString m_selected = QStringLiteral("a4");
};
