// Binary property lists ("bplist00"), the settings snapshot inside a bundle.
// Values are QVariants: QVariantMap (dictionary, text keys), QVariantList
// (array), QString, bool, qint64 (and the other integer types), double and
// QByteArray (data). Nothing else is written.
//
// The writer is deterministic: objects are numbered depth first from the
// root, dictionary keys in QVariantMap order (sorted), no object is shared,
// and every offset and reference takes the fewest bytes that hold it.
//
// The reader takes outside input: every offset, count and reference is
// checked against the file, nesting is limited, and a malformed file gives
// nothing rather than part of a value.
#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace BinaryPlist {

// The encoded list; none when the value (or one inside it) has a type the
// format does not carry.
std::optional<QByteArray> write(const QVariant& root);

// The root value; none for anything that is not a well-formed binary list.
std::optional<QVariant> read(const QByteArray& bytes);

} // namespace BinaryPlist
