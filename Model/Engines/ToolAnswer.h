// What an assistant reading tool answers: the result text that goes back to
// the model and the short activity line the user sees while the answer is
// being written. Tools never fail their caller; a failure is a result text.
#pragma once

#include <QString>

struct ToolAnswer {
    QString result;
    QString activity;

    bool operator==(const ToolAnswer&) const = default;
};
