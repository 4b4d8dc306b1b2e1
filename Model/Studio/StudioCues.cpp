#include "Model/Studio/StudioCues.h"

#include <QRegularExpression>

#include <algorithm>

namespace StudioCues {

namespace {

int matches(const QRegularExpression& cue, const QString& text)
{
    int n = 0;
    for (auto it = cue.globalMatch(text); it.hasNext(); it.next())
        ++n;
    return n;
}

} // namespace

bool isData(const ScannedFile& file) { return dataExts.contains(file.ext.toLower()); }

bool anyData(const QList<ScannedFile>& files)
{
    return std::any_of(files.begin(), files.end(), [](const ScannedFile& f) { return isData(f); });
}

int analysisMatches(const QString& text)
{
    static const QRegularExpression cue(
        QStringLiteral(R"(\b(charts?|graphs?|plots?|maps?|heat ?maps?|choropleth|visuali[sz]e|analy[sz]e|analysis|)"
                       R"(calculate|compute|statistics?|kpis?|trends?|breakdowns?|dashboards?|averages?|totals?|)"
                       R"(medians?|(find|search|look +for|locate).{0,30}\b(report|document|project|deck|proposal|)"
                       R"(brief)s?)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return matches(cue, text);
}

int scriptMatches(const QString& text)
{
    static const QRegularExpression cue(
        QStringLiteral(R"(\b(compare|versus|vs\.?|join|merge|combine|correlat\w*|top\s+\d+|bottom\s+\d+|trend\w*|)"
                       R"(over time|time series|by (month|week|day|year|quarter|hour|region|category|segment|type)|)"
                       R"(distribution|percentile|median|forecast|cohort|pivot|rank\w*|year.over.year|)"
                       R"(month.over.month)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return matches(cue, text);
}

} // namespace StudioCues
