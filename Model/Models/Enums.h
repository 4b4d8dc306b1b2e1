// Small enumerations with raw values that are stored or passed as text or
// numbers. Making one from a raw value gives nothing when no case matches
// exactly (case-sensitive).
#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <optional>

enum class SearchMode { precise, semantic, ai };
enum class SortField { name, type, size, modified, status };
enum class CleanupSort { largest, oldest, leastUsed };
enum class FlowStep { welcome, indexing, search, enrich, connect, analytics, cleanup, database };

inline constexpr std::array<SearchMode, 3> allSearchModes{SearchMode::precise, SearchMode::semantic,
                                                         SearchMode::ai};
inline constexpr std::array<SortField, 5> allSortFields{SortField::name, SortField::type, SortField::size,
                                                       SortField::modified, SortField::status};
inline constexpr std::array<CleanupSort, 3> allCleanupSorts{CleanupSort::largest, CleanupSort::oldest,
                                                           CleanupSort::leastUsed};
inline constexpr std::array<FlowStep, 8> allFlowSteps{
    FlowStep::welcome, FlowStep::indexing, FlowStep::search,  FlowStep::enrich,
    FlowStep::connect, FlowStep::analytics, FlowStep::cleanup, FlowStep::database};

QString rawValue(SearchMode v);
QString rawValue(SortField v);
// QML reads them as their raw text.
QVariant toQml(SearchMode v);
QVariant toQml(SortField v);
QString rawValue(CleanupSort v);
int rawValue(FlowStep v);

std::optional<SearchMode> searchModeFromRaw(const QString& raw);
std::optional<SortField> sortFieldFromRaw(const QString& raw);
std::optional<CleanupSort> cleanupSortFromRaw(const QString& raw);
std::optional<FlowStep> flowStepFromRaw(int raw);
