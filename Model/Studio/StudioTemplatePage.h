// A premade page added to a document without a model: the template's page in
// the current brand goes last in the document (before its last closing body
// tag), except a cover or a title slide, which goes first (after the opening
// body tag), the document keeps or gains the scaffold's base stylesheet, and an
// empty document first becomes a minimal skeleton around the page.
//
// Pure; any thread.
#pragma once

#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/StudioPageSpec.h"

#include <QDate>
#include <QString>

#include <optional>

namespace StudioTemplatePage {

struct Input {
    QString html; // the version on show; empty: no document yet
    QString templateID;
    const BrandKit* kit = nullptr;
    std::optional<StudioPageSpec> page;
    QString docName;
    QDate today = QDate::currentDate(); // the date the pages show
};

struct Output {
    QString html;
    QString templateName;
};

// The new document, or nothing for an id outside the template list (exact,
// with case).
std::optional<Output> insert(const Input& in);

// The whole document around one page, for an empty document.
QString skeleton(const QString& pageMarkup, const BrandKit* kit, const std::optional<StudioPageSpec>& page,
                 const QString& docName);

// "Added a Cover page (v1)."
QString note(const QString& templateName, int versionNumber);

} // namespace StudioTemplatePage
