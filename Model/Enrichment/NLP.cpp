#include "Model/Enrichment/NLP.h"

#include "Model/Enrichment/Geo.h"
#include "Platform/PlainText.h"
#include "Platform/SentenceEmbedding.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace NLP {

std::optional<std::vector<float>> embed(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    std::vector<float> v = SentenceEmbedding::shared().storedVector(text);
    if (v.empty())
        return std::nullopt;
    return v;
}

namespace {

// Capitalised words that begin sentences or name no one: never a name alone,
// and dropped from the front of a longer run ("The Acme Group" -> "Acme Group").
const QSet<QString>& nonNames()
{
    static const QSet<QString> words = {
        "The", "A", "An", "This", "That", "These", "Those", "It", "Its", "I", "We", "You", "He", "She", "They",
        "Our", "Your", "His", "Her", "Their", "My", "In", "On", "At", "For", "From", "To", "Of", "By", "With",
        "And", "But", "Or", "Nor", "So", "If", "When", "While", "Where", "What", "Who", "Why", "How", "Which",
        "As", "After", "Before", "Then", "Than", "There", "Here", "All", "Any", "Some", "No", "Not", "Yes",
        "Please", "Dear", "Thanks", "Thank", "Hello", "Hi", "Also", "However", "Although", "Because", "Since",
        "During", "Each", "Every", "Many", "Most", "More", "Other", "Such", "Both", "Only", "Just", "Once",
        "Mr", "Mrs", "Ms", "Dr", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday",
        "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
        "November", "December", "Today", "Tomorrow", "Yesterday", "Page", "Figure", "Table", "Note", "Chapter",
        "Section", "Summary", "Introduction", "Conclusion", "Total", "Date", "Name", "Subject", "Re", "Fwd",
        "OK", "PDF", "URL", "ID", "TODO", "FAQ", "Q", "Yours", "Best", "Regards", "Sincerely", "Let", "Is", "Are",
        "Was", "Were", "Be", "Do", "Does", "Did", "Can", "Could", "Will", "Would", "Should", "Must", "May",
        "Might", "Shall", "Have", "Has", "Had", "New"};
    return words;
}

// Lower-case words that may join two capitalised words into one name
// ("Bank of America", "Vincent van Gogh").
const QSet<QString>& joiners()
{
    static const QSet<QString> words = {"of", "de", "del", "della", "da", "du", "la", "le", "van", "von", "der",
                                        "den", "di", "&"};
    return words;
}

struct Token {
    QString text;
    bool capitalised = false;
    bool sentenceStart = false;
    bool joinedToPrevious = false; // only blanks (no line break, no punctuation) since the previous token
};

bool isWordChar(QChar c) { return c.isLetterOrNumber(); }
bool isInnerChar(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019) || c == QLatin1Char('-') || c == QLatin1Char('.');
}

bool capitalisedWord(const QString& w)
{
    if (w.isEmpty() || !w.at(0).isUpper())
        return false;
    return std::any_of(w.begin(), w.end(), [](QChar c) { return c.isLetter(); });
}

std::vector<Token> tokenise(const QString& text)
{
    std::vector<Token> out;
    bool sentenceStart = true;
    bool onlyBlanks = false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (isWordChar(c) || (c == QLatin1Char('&') && i + 1 < n && text.at(i + 1).isSpace())) {
            qsizetype j = i + 1;
            if (c != QLatin1Char('&')) {
                while (j < n && (isWordChar(text.at(j)) || (isInnerChar(text.at(j)) && j + 1 < n && isWordChar(text.at(j + 1)))))
                    ++j;
            }
            Token t;
            t.text = text.mid(i, j - i);
            t.capitalised = capitalisedWord(t.text);
            t.sentenceStart = sentenceStart;
            t.joinedToPrevious = onlyBlanks && !out.empty();
            out.push_back(t);
            sentenceStart = false;
            onlyBlanks = true;
            i = j;
            continue;
        }
        if (c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') || c == QLatin1Char('\n')
            || c == QLatin1Char(':') || c == QLatin1Char(';') || c == QChar(0x2022)) {
            sentenceStart = sentenceStart || c != QLatin1Char(';');
            onlyBlanks = false;
        } else if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            onlyBlanks = false; // commas, brackets, quotes end a name
        }
        ++i;
    }
    return out;
}

// The names of `text`; a sentence's first word alone is one when isKnownPlace says so.
QStringList entitiesWhere(const QString& text, int max, const std::function<bool(const QString&)>& isKnownPlace);

} // namespace

QStringList entities(const QString& text, int max)
{
    const std::shared_ptr<const Geo::CityTable> places = Geo::shared();
    return entitiesWhere(text, max, [&places](const QString& name) { return places->isName(name); });
}

QStringList entities(const QString& text, int max, const QSet<QString>& knownPlaces)
{
    return entitiesWhere(text, max, [&knownPlaces](const QString& name) { return knownPlaces.contains(name); });
}

namespace {

QStringList entitiesWhere(const QString& text, int max, const std::function<bool(const QString&)>& isKnownPlace)
{
    if (max <= 0 || text.isEmpty())
        return {};
    const std::vector<Token> tokens = tokenise(PlainText::leftGraphemes(text, kEntityChars));

    // Words seen capitalised away from a sentence start: a sentence-initial word
    // counts as a name when it also appears like that, or is a known place.
    QSet<QString> capitalisedInside;
    for (const Token& t : tokens)
        if (t.capitalised && !t.sentenceStart)
            capitalisedInside.insert(t.text);

    QHash<QString, int> counts;
    QStringList order; // first appearance
    const auto record = [&](const QString& name) {
        if (name.size() < 2)
            return;
        if (!counts.contains(name))
            order << name;
        counts[name] += 1;
    };

    size_t i = 0;
    while (i < tokens.size()) {
        if (!tokens[i].capitalised) {
            ++i;
            continue;
        }
        // A run of capitalised words, joined by blanks and by joiner words.
        std::vector<size_t> run{i};
        size_t j = i + 1;
        while (j < tokens.size() && tokens[j].joinedToPrevious) {
            if (tokens[j].capitalised) {
                run.push_back(j);
                ++j;
            } else if (joiners().contains(tokens[j].text) && j + 1 < tokens.size() && tokens[j + 1].capitalised
                       && tokens[j + 1].joinedToPrevious) {
                run.push_back(j);
                run.push_back(j + 1);
                j += 2;
            } else {
                break;
            }
        }
        i = j;
        // Leading words that never name anything go ("The", "In", "Dear").
        size_t first = 0;
        while (first < run.size() && nonNames().contains(tokens[run[first]].text))
            ++first;
        if (first == run.size())
            continue;
        QStringList words;
        for (size_t k = first; k < run.size(); ++k)
            words << tokens[run[k]].text;
        const QString name = words.join(QLatin1Char(' '));
        if (words.size() == 1 && tokens[run[first]].sentenceStart && !isKnownPlace(name)
            && !capitalisedInside.contains(name))
            continue;
        record(name);
    }

    std::vector<int> idx(size_t(order.size()));
    for (size_t k = 0; k < idx.size(); ++k)
        idx[k] = int(k);
    std::stable_sort(idx.begin(), idx.end(),
                     [&](int a, int b) { return counts.value(order[a]) > counts.value(order[b]); });
    QStringList out;
    for (int k : idx) {
        if (out.size() >= max)
            break;
        out << order[k];
    }
    return out;
}

} // namespace

} // namespace NLP
