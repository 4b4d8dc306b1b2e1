// The outcome of a Slack operation: its value, or why it failed. A failure is
// either a SlackSyncError or an error of the platform (the network, reading
// Slack's answer, the file system, a cancellation) that passes through with
// its own words; both give the sentence the user sees.
#pragma once

#include "Model/Slack/SlackSyncError.h"

#include <QString>

#include <utility>
#include <variant>

struct SlackPlatformError {
    enum class Domain { network, cancelled, decoding, fileSystem };
    Domain domain = Domain::network;
    QString text;

    bool operator==(const SlackPlatformError&) const = default;
};

class SlackFailure {
public:
    SlackFailure(SlackSyncError e) : m_v(std::move(e)) {}
    SlackFailure(SlackPlatformError e) : m_v(std::move(e)) {}

    static SlackFailure network(const QString& text) { return SlackPlatformError{SlackPlatformError::Domain::network, text}; }
    static SlackFailure cancelled()
    {
        return SlackPlatformError{SlackPlatformError::Domain::cancelled, QStringLiteral("The operation was cancelled.")};
    }
    static SlackFailure decoding(const QString& text) { return SlackPlatformError{SlackPlatformError::Domain::decoding, text}; }
    static SlackFailure fileSystem(const QString& text)
    {
        return SlackPlatformError{SlackPlatformError::Domain::fileSystem, text};
    }

    // The SlackSyncError, when it is one.
    const SlackSyncError* slack() const { return std::get_if<SlackSyncError>(&m_v); }
    const SlackPlatformError* platform() const { return std::get_if<SlackPlatformError>(&m_v); }
    bool isCancellation() const
    {
        const SlackPlatformError* p = platform();
        return p && p->domain == SlackPlatformError::Domain::cancelled;
    }

    QString description() const
    {
        if (const SlackSyncError* e = slack())
            return e->errorDescription();
        return std::get<SlackPlatformError>(m_v).text;
    }

    bool operator==(const SlackFailure&) const = default;

private:
    std::variant<SlackSyncError, SlackPlatformError> m_v;
};

template <class T>
class SlackResult {
public:
    SlackResult(T value) : m_v(std::move(value)) {}
    SlackResult(SlackFailure failure) : m_v(std::move(failure)) {}
    SlackResult(SlackSyncError e) : m_v(SlackFailure(std::move(e))) {}
    SlackResult(SlackPlatformError e) : m_v(SlackFailure(std::move(e))) {}

    bool ok() const { return std::holds_alternative<T>(m_v); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<T>(m_v); }
    T& value() { return std::get<T>(m_v); }
    const T* operator->() const { return &value(); }
    const SlackFailure& failure() const { return std::get<SlackFailure>(m_v); }

private:
    std::variant<T, SlackFailure> m_v;
};

// An operation that gives nothing back but may fail.
using SlackDone = SlackResult<std::monostate>;
