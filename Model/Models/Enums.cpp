#include "Model/Models/Enums.h"

namespace {
template <class E, std::size_t N>
std::optional<E> fromRaw(const std::array<E, N>& all, const QString& raw)
{
    for (E e : all)
        if (rawValue(e) == raw)
            return e;
    return std::nullopt;
}
} // namespace

QVariant toQml(SearchMode v) { return rawValue(v); }
QVariant toQml(SortField v) { return rawValue(v); }

QString rawValue(SearchMode v)
{
    switch (v) {
    case SearchMode::precise: return QStringLiteral("precise");
    case SearchMode::semantic: return QStringLiteral("semantic");
    case SearchMode::ai: return QStringLiteral("ai");
    }
    return {};
}

QString rawValue(SortField v)
{
    switch (v) {
    case SortField::name: return QStringLiteral("name");
    case SortField::type: return QStringLiteral("type");
    case SortField::size: return QStringLiteral("size");
    case SortField::modified: return QStringLiteral("modified");
    case SortField::status: return QStringLiteral("status");
    }
    return {};
}

QString rawValue(CleanupSort v)
{
    switch (v) {
    case CleanupSort::largest: return QStringLiteral("Largest");
    case CleanupSort::oldest: return QStringLiteral("Oldest");
    case CleanupSort::leastUsed: return QStringLiteral("Least used");
    }
    return {};
}

int rawValue(FlowStep v) { return static_cast<int>(v); }

std::optional<SearchMode> searchModeFromRaw(const QString& raw) { return fromRaw(allSearchModes, raw); }
std::optional<SortField> sortFieldFromRaw(const QString& raw) { return fromRaw(allSortFields, raw); }
std::optional<CleanupSort> cleanupSortFromRaw(const QString& raw) { return fromRaw(allCleanupSorts, raw); }

std::optional<FlowStep> flowStepFromRaw(int raw)
{
    if (raw < 0 || raw >= static_cast<int>(allFlowSteps.size()))
        return std::nullopt;
    return allFlowSteps[static_cast<std::size_t>(raw)];
}
