// The bplist00 layout: the 8-byte magic, the objects, a table of their
// offsets, and a 32-byte trailer (6 unused bytes, the offset size, the
// reference size, the object count, the root's number and the table's
// offset, the last three as 8-byte big-endian integers).
#include "Model/Bundles/BinaryPlist.h"

#include <QVariantList>
#include <QVariantMap>

#include <cstring>
#include <vector>

namespace BinaryPlist {

namespace {

constexpr char kMagic[] = "bplist00";
constexpr int kTrailerSize = 32;
// Deeper nesting than this is refused (the settings are two levels deep).
constexpr int kMaxDepth = 64;
// Objects decoded for one read, counting repeats of a shared one, so a small
// file of references to references cannot make the reader spin.
constexpr qint64 kMaxDecoded = 1'000'000;

// Writes the low `width` bytes of the value, highest first; anything above them is dropped, so
// callers pick the width with widthFor() or a fixed size that fits.
void putBig(QByteArray& out, quint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// Only 1, 2, 4 and 8 are returned, never 3, because an integer marker can express nothing but
// powers of two.
int widthFor(quint64 value)
{
    if (value <= 0xff)
        return 1;
    if (value <= 0xffff)
        return 2;
    if (value <= 0xffffffffULL)
        return 4;
    return 8;
}

int logWidth(int width) { return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3; }

void putInt(QByteArray& out, qint64 value)
{
    // One, two and four bytes are unsigned; negative values take eight.
    const int width = value < 0 ? 8 : widthFor(quint64(value));
    // The low nibble stores the width as a power of two: 300 needs two bytes and becomes 0x11 0x01
    // 0x2C, while -1 becomes 0x13 and eight 0xFF bytes.
    out.append(char(0x10 | logWidth(width)));
    putBig(out, quint64(value), width);
}

// A marker with its count: in the low nibble below 15, else 0xF and an integer.
void putMarker(QByteArray& out, quint8 kind, qint64 count)
{
    if (count < 15) {
        out.append(char(kind | quint8(count)));
    } else {
        // An ASCII string of 20 characters starts 0x5F 0x10 0x14: kind with a full nibble, then
        // the count as an ordinary integer object.
        out.append(char(kind | 0x0f));
        putInt(out, count);
    }
}

// Works in two passes: collect() flattens the tree into `objects`, where an object's position is
// its number, and encode() then turns one object at a time into bytes. The passes cannot be
// merged, since the width of a reference depends on the final object count.
struct Writer {
    // Each object's own bytes, and for containers the numbers of their members.
    struct Object {
        QVariant value;
        std::vector<qint64> refs;
    };
    std::vector<Object> objects;

    // On false, `objects` is left partly filled and must be thrown away, as write() does.
    bool collect(const QVariant& v, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        // The object is addressed by number from here on: collecting its members grows the vector,
        // which may move its elements and would leave a reference dangling.
        const qint64 index = qint64(objects.size());
        objects.push_back({v, {}});
        switch (v.typeId()) {
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            std::vector<qint64> refs;
            // Keys are all numbered before the first value, so `refs` holds n keys and then n
            // values, the order the format wants. For a root map {a: 1, b: 2} the root is 0, the
            // keys 1 and 2, the values 3 and 4.
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                refs.push_back(qint64(objects.size()));
                objects.push_back({QVariant(it.key()), {}});
            }
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                refs.push_back(qint64(objects.size()));
                if (!collect(it.value(), depth + 1))
                    return false;
            }
            objects[size_t(index)].refs = std::move(refs);
            return true;
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            std::vector<qint64> refs;
            for (const QVariant& item : v.toList()) {
                // The size before the call is the member's number, because collect() appends the
                // member itself before anything nested in it.
                refs.push_back(qint64(objects.size()));
                if (!collect(item, depth + 1))
                    return false;
            }
            objects[size_t(index)].refs = std::move(refs);
            return true;
        }
        case QMetaType::QString:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QByteArray:
            return true;
        default:
            return false;
        }
    }

    QByteArray encode(const Object& o, int refWidth) const
    {
        QByteArray out;
        const QVariant& v = o.value;
        switch (v.typeId()) {
        case QMetaType::QVariantMap:
            // A dictionary's count is in entries, and each entry has put two references into
            // `refs`.
            putMarker(out, 0xd0, qint64(o.refs.size() / 2));
            for (qint64 r : o.refs)
                putBig(out, quint64(r), refWidth);
            break;
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            putMarker(out, 0xa0, qint64(o.refs.size()));
            for (qint64 r : o.refs)
                putBig(out, quint64(r), refWidth);
            break;
        case QMetaType::QString: {
            const QString s = v.toString();
            // One character outside ASCII switches the whole string to big-endian UTF-16. Its
            // count is then in 16-bit units, so a surrogate pair counts as two.
            bool ascii = true;
            for (QChar c : s)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii) {
                putMarker(out, 0x50, s.size());
                out.append(s.toLatin1());
            } else {
                putMarker(out, 0x60, s.size());
                for (QChar c : s)
                    putBig(out, c.unicode(), 2);
            }
            break;
        }
        case QMetaType::Bool:
            out.append(char(v.toBool() ? 0x09 : 0x08));
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            quint64 bits = 0;
            // Copies the bit pattern into an integer so that putBig() can write it highest byte
            // first on a host of either byte order. A float has been widened to double by now.
            std::memcpy(&bits, &d, sizeof bits);
            out.append(char(0x23));
            putBig(out, bits, 8);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            putMarker(out, 0x40, b.size());
            out.append(b);
            break;
        }
        default:
            // The integer types end up here. collect() has refused every type it does not list, so
            // a type added there needs a case here as well, or it would be written as an integer.
            putInt(out, v.toLongLong());
            break;
        }
        return out;
    }
};

// Decodes objects recursively through the offset table. It keeps a reference to the bytes, which
// must outlive it. read() fills in the widths, the count and `tableAt` and checks them before
// calling object(); several steps below rely on those checks.
struct Reader {
    const QByteArray& bytes;
    int offsetWidth = 0;
    int refWidth = 0;
    quint64 count = 0;
    quint64 tableAt = 0;
    qint64 decoded = 0;

    // Reads an unsigned big-endian number, or nothing when the width is out of range or the bytes
    // would pass the end of the file. The bytes 0x01 0x2C give 300.
    std::optional<quint64> big(quint64 at, int width) const
    {
        if (width < 1 || width > 8 || at + quint64(width) > quint64(bytes.size()))
            return std::nullopt;
        quint64 v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | quint8(bytes.at(qsizetype(at) + i));
        return v;
    }

    // Where the object numbered `index` starts; only inside the object area.
    std::optional<quint64> offsetOf(quint64 index) const
    {
        // Once the index is below `count`, its table entry lies before the trailer, because read()
        // has checked that the whole table fits there.
        if (index >= count)
            return std::nullopt;
        const auto at = big(tableAt + index * quint64(offsetWidth), offsetWidth);
        // An offset below 8 would point into the magic, one from `tableAt` on into the table.
        if (!at || *at < 8 || *at >= tableAt)
            return std::nullopt;
        return at;
    }

    // The count in a marker's low nibble, or the integer after it; `at` moves
    // past what was read.
    std::optional<quint64> countAt(quint8 marker, quint64& at) const
    {
        if ((marker & 0x0f) != 0x0f)
            return quint64(marker & 0x0f);
        // For the marker 0x5F followed by 0x10 0x14, the width is 1, the count 20, and `at` moves
        // on by two to the first character.
        const auto m = big(at, 1);
        if (!m || (*m & 0xf0) != 0x10 || (*m & 0x0f) > 3)
            return std::nullopt;
        const int width = 1 << (*m & 0x0f);
        const auto v = big(at + 1, width);
        if (!v)
            return std::nullopt;
        at += 1 + quint64(width);
        return v;
    }

    // Gives the object with everything nested in it; a failure at any level travels up and
    // discards the whole value.
    std::optional<QVariant> object(quint64 index, int depth)
    {
        // An array that lists its own number would recurse without end; it is refused here once
        // the depth passes the limit. The counter spans the whole read, not one branch.
        if (depth > kMaxDepth || ++decoded > kMaxDecoded)
            return std::nullopt;
        const auto start = offsetOf(index);
        if (!start)
            return std::nullopt;
        quint64 at = *start;
        const quint8 marker = quint8(bytes.at(qsizetype(at)));
        ++at;
        const quint8 kind = marker & 0xf0;
        switch (kind) {
        case 0x00:
            if (marker == 0x08 || marker == 0x09)
                return QVariant(marker == 0x09);
            return std::nullopt;
        case 0x10: {
            const int n = marker & 0x0f;
            if (n > 3)
                return std::nullopt;
            const int width = 1 << n;
            const auto v = big(at, width);
            // big() only guards the end of the file, so the end of the object area needs its own
            // test.
            if (!v || at + quint64(width) > tableAt)
                return std::nullopt;
            // Widths below eight zero-extend and are never negative; an eight-byte value with its
            // top bit set comes out negative, matching what putInt() writes.
            return QVariant(width == 8 ? qint64(*v) : qint64(*v));
        }
        case 0x20: {
            const int n = marker & 0x0f;
            if (n != 2 && n != 3)
                return std::nullopt;
            const int width = 1 << n;
            const auto v = big(at, width);
            if (!v || at + quint64(width) > tableAt)
                return std::nullopt;
            if (width == 4) {
                const quint32 bits = quint32(*v);
                float f = 0;
                std::memcpy(&f, &bits, sizeof f);
                return QVariant(double(f));
            }
            const quint64 bits = *v;
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            return QVariant(d);
        }
        case 0x40:
        case 0x50:
        case 0x60: {
            const auto n = countAt(marker, at);
            const quint64 unit = kind == 0x60 ? 2 : 1;
            // Testing the bare count first matters: a huge one could wrap in the multiplication
            // and slip past the second test.
            if (!n || *n > tableAt || at + *n * unit > tableAt)
                return std::nullopt;
            const char* p = bytes.constData() + at;
            if (kind == 0x40)
                return QVariant(QByteArray(p, qsizetype(*n)));
            if (kind == 0x50) {
                // Such bytes are not ASCII, so the string is refused rather than read as Latin-1.
                for (quint64 i = 0; i < *n; ++i)
                    if (quint8(p[i]) >= 0x80)
                        return std::nullopt;
                return QVariant(QString::fromLatin1(p, qsizetype(*n)));
            }
            QString s;
            s.reserve(qsizetype(*n));
            for (quint64 i = 0; i < *n; ++i)
                s.append(QChar(char16_t((quint8(p[2 * i]) << 8) | quint8(p[2 * i + 1]))));
            return QVariant(s);
        }
        case 0xa0:
        case 0xd0: {
            const auto n = countAt(marker, at);
            const quint64 refs = kind == 0xd0 ? 2 : 1;
            // Bounding the count by the number of objects keeps the product small, and the range
            // test makes the unchecked dereference in `ref` valid for every index used below.
            if (!n || *n > count || at + *n * refs * quint64(refWidth) > tableAt)
                return std::nullopt;
            auto ref = [&](quint64 i) { return *big(at + i * quint64(refWidth), refWidth); };
            if (kind == 0xa0) {
                QVariantList list;
                for (quint64 i = 0; i < *n; ++i) {
                    const auto item = object(ref(i), depth + 1);
                    if (!item)
                        return std::nullopt;
                    list << *item;
                }
                return QVariant(list);
            }
            QVariantMap map;
            for (quint64 i = 0; i < *n; ++i) {
                const auto key = object(ref(i), depth + 1);
                if (!key || key->typeId() != QMetaType::QString)
                    return std::nullopt;
                // The value's reference sits n places after its key's: with two entries, reference
                // 0 pairs with 2 and 1 with 3.
                const auto value = object(ref(*n + i), depth + 1);
                if (!value)
                    return std::nullopt;
                // When a key occurs twice, the later value replaces the earlier one.
                map.insert(key->toString(), *value);
            }
            return QVariant(map);
        }
        default:
            return std::nullopt; // dates, UIDs, sets and the reserved kinds
        }
    }
};

} // namespace

std::optional<QByteArray> write(const QVariant& root)
{
    Writer w;
    // The root is collected first and so is number 0, which is the root number written into the
    // trailer below.
    if (!w.collect(root, 0))
        return std::nullopt;
    // The count is one above the highest reference, so every reference fits this width.
    const int refWidth = widthFor(quint64(w.objects.size()));
    QByteArray out(kMagic, 8);
    std::vector<quint64> offsets;
    offsets.reserve(w.objects.size());
    for (const Writer::Object& o : w.objects) {
        offsets.push_back(quint64(out.size()));
        out.append(w.encode(o, refWidth));
    }
    const quint64 tableAt = quint64(out.size());
    // Offsets only grow, so the last is the largest and its width serves the whole table.
    const int offsetWidth = widthFor(offsets.empty() ? 0 : offsets.back());
    for (quint64 o : offsets)
        putBig(out, o, offsetWidth);
    out.append(QByteArray(6, '\0'));
    out.append(char(offsetWidth));
    out.append(char(refWidth));
    putBig(out, quint64(w.objects.size()), 8);
    putBig(out, 0, 8);
    putBig(out, tableAt, 8);
    return out;
}

std::optional<QVariant> read(const QByteArray& bytes)
{
    // Room for the magic, the trailer and at least one more byte. This also keeps the fixed
    // trailer reads below in range, which is why their results are dereferenced unchecked.
    if (bytes.size() < 8 + kTrailerSize + 1 || !bytes.startsWith(QByteArray(kMagic, 8)))
        return std::nullopt;
    Reader r{bytes};
    const quint64 trailer = quint64(bytes.size() - kTrailerSize);
    r.offsetWidth = quint8(bytes.at(qsizetype(trailer) + 6));
    r.refWidth = quint8(bytes.at(qsizetype(trailer) + 7));
    r.count = *r.big(trailer + 8, 8);
    const quint64 top = *r.big(trailer + 16, 8);
    r.tableAt = *r.big(trailer + 24, 8);
    // The order counts: the width is known to be nonzero before the division, and the table to
    // start before the trailer ahead of the subtraction. Dividing avoids the overflow that
    // multiplying a huge count could cause. A file holding just `true` has 42 bytes: trailer at
    // 10, table at 9, and one entry fits (10 - 9) / 1.
    if (r.offsetWidth < 1 || r.offsetWidth > 8 || r.refWidth < 1 || r.refWidth > 8 || r.count == 0
        || top >= r.count || r.tableAt < 9 || r.tableAt >= trailer
        || r.count > (trailer - r.tableAt) / quint64(r.offsetWidth))
        return std::nullopt;
    return r.object(top, 0);
}

} // namespace BinaryPlist
