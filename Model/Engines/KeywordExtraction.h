// Search keywords from a request typed in plain language (the AI search
// mode). The on-device model proposes them when it can; otherwise, or when
// its answer holds nothing usable, the words of the request itself serve, so
// the mode still works as keyword search without a model.
#pragma once

#include <QString>
#include <QStringList>

class LocalModel;

namespace KeywordExtraction {

// At most six lowercase keywords. `model` may be null (no model wired in);
// never fails. Blocks its (background) caller while the model answers.
QStringList keywords(LocalModel* model, const QString& request);

// The words of the request without the model: lowercase runs of letters and
// digits of two or more characters that are not filler words, the first six.
QStringList fallback(const QString& request);

} // namespace KeywordExtraction
