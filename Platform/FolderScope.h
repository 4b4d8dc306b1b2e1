// Folder scopes in SQL: "this folder and everything below it".
// Paths on Linux are case-sensitive, and LIKE is not, so a scope is written as a
// byte-wise range instead: path = P OR (path >= P || '/' AND path < P || '0')
// ('0' is the character after '/'). It never matches /a/docs for /a/Docs, never
// /a/BC for /a/B, treats '_' and '%' as plain characters, and uses the path index.
// Shared by the app's store and korvane-mcp, so both agree on what a scope holds.
#pragma once

#include <QString>

namespace FolderScope {

// The value to bind for folder `folder`: the path without trailing slashes
// (the root folder "/" becomes the empty text, so its scope is every absolute path).
QString bindValue(const QString& folder);

// SQL condition, in parentheses, that holds for `column` at or below the folder
// bound (through bindValue) to parameter number `param` (?N).
QString clause(const QString& column, int param);

// The same test in memory: `path` is `folder` or lies below it.
bool contains(const QString& folder, const QString& path);

// Escapes \, % and _ with a backslash, for LIKE ... ESCAPE '\'.
QString escapeLike(const QString& text);

// "%" + escaped text + "%": a case-insensitive contains-pattern for free text
// (names), used with ESCAPE '\'.
QString containsPattern(const QString& text);

} // namespace FolderScope
