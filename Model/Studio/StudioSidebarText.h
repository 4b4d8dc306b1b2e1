// What the studio sidebar says and how it reads its inputs: the engine's
// name in the working line, the engine chips' labels and tooltips, the
// analysis-steps label, the sources section's empty texts, the media hint,
// the input field's placeholder, the brand swatch colours and the filter of
// the shared files. Plain functions over plain values.
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Model/Models/StateTypes.h"

#include <QColor>
#include <QList>
#include <QString>

namespace StudioSidebarText {

using ChatEngine = AppStateTypes::ChatEngine;

// Rows shown at most: shared files (after the filter) and search results.
inline constexpr int sharedRowCap = 200;
inline constexpr int resultRowCap = 30;

// The working line's name of an engine: "the on-device model", the cloud
// model's name (else "your cloud model"), "Claude Code", "Codex CLI",
// "Cursor CLI".
QString engineName(ChatEngine engine, const QString& cloudModel);
// The engine chip's label: "On-device", the cloud model's name (else
// "Cloud"), "Claude Code", "Codex CLI", "Cursor CLI"; and its tooltip.
QString chipLabel(ChatEngine engine, const QString& cloudModel);
QString chipHelp(ChatEngine engine);
// "Writing the document via <name>…".
QString workingLine(ChatEngine engine, const QString& cloudModel);

// "1 analysis step", "4 analysis steps".
QString analysisSteps(int count);

// The shared tab's text when its list is empty.
QString sharedEmptyText(bool anyShared);

// The hint under the media strip, naming the first image's file.
QString mediaHint(const QString& firstPath);

// The message field's placeholder: a new brief, or a change once a version
// exists.
QString inputPlaceholder(bool hasVersions);

// The line under the disabled message field while no engine can write: what
// to set up.
QString noEngineHint();

// A swatch colour from "#rgb", "rrggbb", "##0a0b0c", "0x…": the hex digits up
// to the first other character, the last six of them; black when none.
QColor hexColor(const QString& text);

// The shared files whose name holds the filter (trimmed of spaces and tabs,
// any case), in their order, cut to `sharedRowCap`.
QList<ScannedFile> filterShared(const QList<ScannedFile>& files, const QString& filter);

} // namespace StudioSidebarText
