// The studio sidebar's own state, made by the sidebar and dropped with it:
// the sources section's tab, its shared files and index search
// (FileSearchPane; the last 30 results), the engine chips of the input bar,
// and the texts that follow the studio's state. Every change to the document
// goes to the studio state.
#pragma once

#include "Model/Assistant/FileSearchPane.h"
#include "Model/Models/FileRow.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class StudioState;
Q_MOC_INCLUDE("Model/Studio/StudioState.h")

class StudioSidebarModel : public FileSearchPane {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit StudioSidebarModel(QObject* parent = nullptr);

    Q_PROPERTY(StudioState* studio READ studio WRITE setStudio NOTIFY studioChanged)
    // "enabled" (the files opened to AI assistants) or "search" (the index).
    KORVANE_PROPERTY(QString, srcTab, publishSrcTab, QStringLiteral("enabled"))
    // The shared list keeps at most 200 files; a row of either list is
    // selected while its file is in the document.
    KORVANE_PROPERTY(QString, sharedEmptyText, publishSharedEmptyText)
    // The note on where the content comes from, under an empty source list.
    KORVANE_PROPERTY(bool, sourcesNote, publishSourcesNote, false)

    // The input bar: one chip per usable engine (key: its raw name), whether
    // any engine can write, the field's placeholder and the working line.
    Q_PROPERTY(InsightsChipModel* engineChips READ engineChips CONSTANT)
    KORVANE_PROPERTY(bool, anyEngine, publishAnyEngine, false)
    // What to set up while no engine can write; empty once one can.
    KORVANE_PROPERTY(QString, noEngineHint, publishNoEngineHint)
    KORVANE_PROPERTY(QString, placeholder, publishPlaceholder)
    KORVANE_PROPERTY(QString, workingLine, publishWorkingLine)
    // The hint under the media strip.
    KORVANE_PROPERTY(QString, mediaHint, publishMediaHint)

public:
    StudioState* studio() const { return m_studio; }
    void setStudio(StudioState* studio);
    InsightsChipModel* engineChips() const { return m_engineChips; }

    Q_INVOKABLE void setTab(const QString& tab);
    // Reads the shared files and the engines again (the sidebar came on
    // screen, or the input bar is drawn anew).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void refreshEngines();

    // A file row of either tab: takes a file of the document out, or adds it.
    Q_INVOKABLE void pick(const FileRow& file);
    // A source row's remove button.
    Q_INVOKABLE void removeSource(const FileRow& file);
    // Files dropped anywhere on the sidebar.
    Q_INVOKABLE void drop(const QList<QUrl>& urls);

    Q_INVOKABLE bool sendDisabled(const QString& draft) const;
    // The send action: false (the draft stays) while sending is disabled;
    // else hands the draft, untrimmed, to the studio with a usable engine.
    Q_INVOKABLE bool send(const QString& draft);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void chooseEngine(const QString& raw);

    // A media chip ({path, name, artifact, map, file (URL or ""), styleable,
    // tooltip}); a staged screenshot's file URL ("" without one).
    Q_INVOKABLE QVariantMap mediaChip(const QString& path) const;
    Q_INVOKABLE QString shotFile(const QString& path) const;
    Q_INVOKABLE void styleMap(const QString& path);

    // Brand rows: a swatch colour, whether the kit keeps its HTML style guide,
    // and opening that guide.
    Q_INVOKABLE QColor swatch(const QString& hex) const;
    Q_INVOKABLE bool keepsStyleGuide(const QString& kitID) const;
    Q_INVOKABLE void openStyleGuide(const QString& kitID) const;

    Q_INVOKABLE QString analysisSteps(int count) const;

Q_SIGNALS:
    void studioChanged();

protected:
    bool searchReady() const override { return m_studio; }
    void later(int ms, std::function<void()> work) override;
    void searchIndex(const QString& query, const std::optional<QString>& group, Found done) override;
    void refreshShared() override;
    void searchStarted() override { refreshTexts(); }
    void resultsShown() override { refreshAdded(); }
    int resultCap() const override;

private:
    void refreshAdded();
    void refreshTexts();

    QPointer<StudioState> m_studio;
    InsightsChipModel* m_engineChips = nullptr;
};
