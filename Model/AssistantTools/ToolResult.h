// The outcome of one operation of the assistant's file tools: a value, or the
// error the user is told about.
#pragma once

#include <QString>

#include <utility>
#include <variant>

// Pairs a kind with a sentence that only `failed` fills; the other factories leave `text` empty
// and description() supplies their fixed wording. A new enumerator needs its own case there, or it
// falls through to an empty text.
struct ToolError {
    enum class Kind { failed, invalidPlan, missingDestination, unsafePath, nothingToDo };
    Kind kind = Kind::failed;
    QString text; // the carried sentence of `failed`

    static ToolError failed(const QString& text) { return {Kind::failed, text}; }
    static ToolError invalidPlan() { return {Kind::invalidPlan, {}}; }
    static ToolError missingDestination() { return {Kind::missingDestination, {}}; }
    static ToolError unsafePath() { return {Kind::unsafePath, {}}; }
    static ToolError nothingToDo() { return {Kind::nothingToDo, {}}; }

    // The sentence shown to the user.
    QString description() const
    {
        switch (kind) {
        case Kind::failed: return text;
        case Kind::invalidPlan: return QStringLiteral("That action plan is no longer valid.");
        case Kind::missingDestination: return QStringLiteral("Choose a destination first.");
        case Kind::unsafePath: return QStringLiteral("The plan includes a protected or missing path.");
        case Kind::nothingToDo: return QStringLiteral("There are no files to act on.");
        }
        // Reached only when `kind` holds a value outside the enumerators, since each case above
        // returns.
        return text;
    }

    bool operator==(const ToolError&) const = default;
};

// Holds a value or a ToolError. T cannot be ToolError itself, because the two constructors would
// collide.
template <class T>
class ToolResult {
public:
    // Both constructors are implicit, so a function can return either one directly.
    ToolResult(T value) : m_v(std::move(value)) {}
    ToolResult(ToolError error) : m_v(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_v); }
    explicit operator bool() const { return ok(); }
    // Check ok() first: std::get throws std::bad_variant_access on the wrong alternative, and `->`
    // and error() behave alike.
    const T& value() const { return std::get<T>(m_v); }
    T& value() { return std::get<T>(m_v); }
    const T* operator->() const { return &value(); }
    const ToolError& error() const { return std::get<ToolError>(m_v); }

private:
    std::variant<T, ToolError> m_v;
};
