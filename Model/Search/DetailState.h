// The detail pane's state (`AppState.detail`): the file the drawer shows, what
// the index knows of the selected file (analysis, embedding, photo metadata,
// the user's own tags), its enrichment and deep dive, and the pane's view of
// the drawer's file and of the selection, worked out again whenever anything
// it derives from changes. Main thread only; the enrichment and the deep dive
// run on worker threads and report back here.
#pragma once

#include "Model/Models/FeatureContext.h"
#include "Model/Models/FileRow.h"
#include "Model/Models/ImageMeta.h"
#include "Model/Models/Published.h"
#include "Model/Models/ScannedFile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class EnrichmentState;
class FindState;
class LibraryFacts;
class LibrarySearch;
class OnDeviceLLM;
class SharedFileSet;
class VisionCaption;
class VLMDownloader;

// The summary, entities and method of the selected file's analysis.
struct SelectedAnalysis {
    QString summary;
    QStringList entities;
    QString method;

    friend bool operator==(const SelectedAnalysis&, const SelectedAnalysis&) = default;
};

QVariant toQml(const SelectedAnalysis& v);

class DetailState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The detail pane's state belongs to AppState")

public:
    using OptText = std::optional<QString>;
    using OptInt = std::optional<qint64>;

    // What the pane reads of the other features. The library's sets live
    // with the state object that owns them and are asked, not copied.
    struct Services {
        FindState* find = nullptr;
        EnrichmentState* enrichment = nullptr;
        // The caption model's downloader, made during start-up.
        VLMDownloader* downloader = nullptr;
        std::shared_ptr<OnDeviceLLM> onDeviceLLM;
        std::shared_ptr<VisionCaption> captionModel;
        // Which rows are analysed (a user tag makes its row analysed).
        LibraryFacts* facts = nullptr;
        // The rows shared with assistants; the paths archived in Glacier.
        const SharedFileSet* shared = nullptr;
        const LibrarySearch* search = nullptr;
    };

    DetailState(FeatureContext context, Services services, QObject* parent = nullptr);

    KORVANE_VALUE(std::optional<ScannedFile>, detailFile, setDetailFile)
    // The user's own tags of the selected file, in the order they were added.
    KORVANE_PROPERTY(QStringList, detailUserTags, setDetailUserTags)
    KORVANE_PROPERTY(bool, detailEnriching, setDetailEnriching, false)
    KORVANE_PROPERTY(bool, detailDeepDiving, setDetailDeepDiving, false)
    KORVANE_VALUE(OptText, detailDeepText, setDetailDeepText)
    KORVANE_VALUE(OptInt, detailDeepFileID, setDetailDeepFileID)
    KORVANE_VALUE(std::optional<ImageMeta>, selectedImageMeta, setSelectedImageMeta)
    KORVANE_VALUE(std::optional<SelectedAnalysis>, selectedAnalysis, setSelectedAnalysis)

public:
    // What the drawer shows of `detailFile` (DetailText::View as an object),
    // and what the inline pane shows of Find's selected file; null without one.
    Q_PROPERTY(QVariant view READ view NOTIFY viewChanged)
    Q_PROPERTY(QVariant selectionView READ selectionView NOTIFY selectionViewChanged)
    QVariant view() const { return m_view; }
    QVariant selectionView() const { return m_selectionView; }
    Q_SIGNAL void viewChanged();
    Q_SIGNAL void selectionViewChanged();
    // Works both views out again (the library's sets changed).
    void refreshView();
    // What the pane shows for `file`.
    QVariantMap describe(const ScannedFile& file) const;

    // Opening a Find entry: a folder is browsed into; a file becomes the
    // selection and the detail drawer's file. A deep-dive text survives only
    // when it belongs to the file opened.
    Q_INVOKABLE void openDetail(const FileRow& file);
    // Makes the file the selection and loads what the detail pane shows of
    // it: analysis, embedding, photo metadata and (not for a folder) user tags.
    Q_INVOKABLE void select(const FileRow& file);
    // What the selection shows: the file's details, or none without a file.
    void showSelection(const std::optional<ScannedFile>& file);
    // The drawer's add-tag field: trimmed; empty or already there (in any
    // letter case) adds nothing.
    Q_INVOKABLE void addDetailTag(const FileRow& file, const QString& text);
    // The remove mark of a user-tag chip: the tag leaves the index, then the
    // tags and the analysis are read again.
    Q_INVOKABLE void removeDetailTag(const FileRow& file, const QString& tag);
    // The drawer's backdrop and close button; the selection stays.
    Q_INVOKABLE void closeDetail() { setDetailFile(std::nullopt); }
    // The folder totals the pane shows for a folder, walked once.
    Q_INVOKABLE void requestDetailFolderFacts(const FileRow& file);

    // Enriches one file now, outside the queue, and refreshes its details.
    Q_INVOKABLE void enrichDetailFile(const FileRow& file);
    // Images, plain text and PDFs can be analysed deeper; folders and Office files not.
    bool canDeepDive(const ScannedFile& file) const;
    // The refusal to show for a deep dive, or nothing.
    std::optional<QString> deepDiveUnavailableReason(const ScannedFile& file) const;
    // Writes a longer briefing of the file and saves it as its summary.
    Q_INVOKABLE void deepDiveDetail(const FileRow& file);

private:
    bool llmReady() const;
    // The file is the drawer's or the selection.
    bool isShown(const ScannedFile& file) const;
    void reloadAnalysis(const QString& path);

    FeatureContext m_context;
    Services m_services;
    QVariant m_view;
    QVariant m_selectionView;
};
