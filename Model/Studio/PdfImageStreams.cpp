// A reader of just enough PDF to find a page's picture streams: objects,
// references, object streams and the page tree.
#include "Model/Studio/PdfImageStreams.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <climits>
#include <cstring>

namespace {

struct Obj;
using ObjList = QList<Obj>;
using DictEntries = QList<QPair<QByteArray, Obj>>;

// One PDF value. A dictionary followed by stream data keeps where the data
// starts (`streamAt`, an offset into the buffer it was read from).
struct Obj {
    enum class Kind { Null, Bool, Number, String, Name, Array, Dict, Ref };
    Kind kind = Kind::Null;
    double number = 0;
    QByteArray text; // a string's bytes or a name without the slash
    // Copies of an `Obj` share these containers, so appending through one copy shows in the
    // others; `collectPages` makes a list of its own before it adds an entry.
    std::shared_ptr<ObjList> array;
    std::shared_ptr<DictEntries> dict;
    int ref = 0;
    // `Lexer` does not set this; `object` does when the keyword "stream" follows the dictionary.
    // Objects out of an object stream keep -1 and so have no data.
    qint64 streamAt = -1;

    bool isDict() const { return kind == Kind::Dict && dict; }
    // Searches in file order, so the first of two equal keys wins. Returns null for anything but a
    // dictionary, which lets callers ask without testing the kind. The pointer leads into the
    // shared list and holds as long as some `Obj` keeps that list.
    const Obj* get(const char* key) const
    {
        if (!isDict())
            return nullptr;
        for (const auto& [k, v] : *dict)
            if (k == key)
                return &v;
        return nullptr;
    }
};

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDelimiter(char c) { return std::strchr("()<>[]{}/%", c) != nullptr; }

// Reads values from a byte range.
class Lexer {
public:
    // The bytes are not copied: the buffer has to outlive the lexer.
    Lexer(const char* data, qint64 size, qint64 pos = 0) : d(data), n(size), p(pos) {}

    qint64 pos() const { return p; }
    void seek(qint64 pos) { p = pos; }

    void skipSpace()
    {
        while (p < n) {
            if (isSpace(d[p]))
                ++p;
            else if (d[p] == '%')
                while (p < n && d[p] != '\n' && d[p] != '\r')
                    ++p;
            else
                break;
        }
    }

    bool startsWith(const char* word) const
    {
        const qint64 len = qint64(std::strlen(word));
        return p + len <= n && std::memcmp(d + p, word, size_t(len)) == 0;
    }

    // A value; `depth` bounds nesting so a hostile file cannot exhaust the stack.
    Obj value(int depth = 0)
    {
        Obj o;
        skipSpace();
        if (p >= n)
            return o;
        if (depth > 64) { // too deep: step over one byte so every caller moves on
            ++p;
            return o;
        }
        const char c = d[p];
        if (c == '<' && p + 1 < n && d[p + 1] == '<') {
            p += 2;
            o.kind = Obj::Kind::Dict;
            o.dict = std::make_shared<DictEntries>();
            // Runs until ">>" or the end of the data, so a cut-off dictionary keeps the entries
            // read so far. It cannot hang, as `value` moves at least one byte whenever one is
            // left.
            for (;;) {
                skipSpace();
                if (p >= n)
                    break;
                if (startsWith(">>")) {
                    p += 2;
                    break;
                }
                if (d[p] != '/') { // malformed: skip a token
                    value(depth + 1);
                    continue;
                }
                const QByteArray key = name();
                o.dict->append({key, value(depth + 1)});
            }
            return o;
        }
        if (c == '[') {
            ++p;
            o.kind = Obj::Kind::Array;
            o.array = std::make_shared<ObjList>();
            for (;;) {
                skipSpace();
                if (p >= n)
                    break;
                if (d[p] == ']') {
                    ++p;
                    break;
                }
                const qint64 before = p;
                o.array->append(value(depth + 1));
                if (p == before)
                    ++p;
            }
            return o;
        }
        if (c == '/') {
            o.kind = Obj::Kind::Name;
            o.text = name();
            return o;
        }
        if (c == '(') {
            o.kind = Obj::Kind::String;
            o.text = literal();
            return o;
        }
        if (c == '<') {
            ++p;
            QByteArray hex;
            while (p < n && d[p] != '>')
                hex += d[p++];
            ++p;
            o.kind = Obj::Kind::String;
            o.text = QByteArray::fromHex(hex);
            return o;
        }
        if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            o.kind = Obj::Kind::Number;
            o.number = numberToken();
            // "N G R" is a reference.
            const qint64 save = p;
            // A whole number may start a reference, so the next tokens are tried and undone if
            // they do not fit. In "[3 0 R 5]" the 3 becomes a reference to object 3; in "[1 2 3]"
            // the 1 is followed by 2 and then by 3 instead of R, so `p` goes back to just after
            // the 1.
            if (o.number >= 0 && o.number == double(qint64(o.number))) {
                skipSpace();
                if (p < n && d[p] >= '0' && d[p] <= '9') {
                    numberToken();
                    skipSpace();
                    if (p < n && d[p] == 'R' && (p + 1 >= n || isSpace(d[p + 1]) || isDelimiter(d[p + 1]))) {
                        ++p;
                        o.kind = Obj::Kind::Ref;
                        o.ref = int(o.number);
                        return o;
                    }
                }
            }
            p = save;
            return o;
        }
        // A keyword: true, false, null or something unknown.
        const qint64 start = p;
        while (p < n && !isSpace(d[p]) && !isDelimiter(d[p]))
            ++p;
        const QByteArray word(d + start, int(p - start));
        if (word == "true" || word == "false") {
            o.kind = Obj::Kind::Bool;
            o.number = word == "true" ? 1 : 0;
        }
        // A stray delimiter such as ')' gives an empty word; stepping over it keeps callers from
        // looping on the same byte.
        if (p == start)
            ++p;
        return o;
    }

private:
    QByteArray name()
    {
        ++p; // the slash
        QByteArray out;
        while (p < n && !isSpace(d[p]) && !isDelimiter(d[p])) {
            // '#' and two hex digits stand for one byte: "/A#42" gives "AB".
            if (d[p] == '#' && p + 2 < n) {
                out += char(QByteArray(d + p + 1, 2).toInt(nullptr, 16));
                p += 3;
            } else {
                out += d[p++];
            }
        }
        return out;
    }

    QByteArray literal()
    {
        ++p;
        QByteArray out;
        int nesting = 1;
        while (p < n) {
            const char c = d[p++];
            // The byte after a backslash is taken as it is, so an escaped parenthesis does not
            // change the nesting.
            if (c == '\\' && p < n) {
                out += d[p++];
                continue;
            }
            if (c == '(')
                ++nesting;
            // Balanced parentheses belong to the text: in "(a(b)c)" the first ')' takes `nesting`
            // from 2 to 1 and is kept, the second takes it to 0 and ends the string, giving
            // "a(b)c".
            if (c == ')' && --nesting == 0)
                break;
            out += c;
        }
        return out;
    }

    // Takes the longest run of signs, dots and digits; a run that is no number, such as "1-2",
    // becomes 0.
    double numberToken()
    {
        const qint64 start = p;
        while (p < n && (d[p] == '+' || d[p] == '-' || d[p] == '.' || (d[p] >= '0' && d[p] <= '9')))
            ++p;
        return QByteArray(d + start, int(p - start)).toDouble();
    }

    const char* d;
    qint64 n;
    qint64 p;
};

// Where an object lives: at an offset of the file, or as the k-th object of
// an object stream.
struct Place {
    // 0 or more is a position in the file just after "obj"; -1 means the object is found through
    // `container` and `index`, the latter counted from 0.
    qint64 offset = -1;
    int container = 0;
    int index = -1;
};

// Reads digits leftwards and leaves `p` in front of them, so two calls in a row take "12 0 obj"
// apart from the right: first 0, then 12. False when no digit stands there.
bool readNumberBack(const char* d, qint64& p, qint64& value)
{
    while (p >= 0 && isSpace(d[p]))
        --p;
    const qint64 end = p;
    while (p >= 0 && d[p] >= '0' && d[p] <= '9')
        --p;
    if (p == end)
        return false;
    value = QByteArray(d + p + 1, int(end - p)).toLongLong();
    return true;
}

} // namespace

struct PdfImageStreams::Reader {
    // Holds the mapping that `bytes` points into, so it has to live as long as the reader;
    // declared before `bytes`, it is destroyed after it.
    QFile file;
    QByteArray bytes; // the whole file (mapped)
    QHash<int, Place> places;
    struct Unpacked {
        QByteArray data;
        QList<qint64> offsets; // of each object inside `data`
    };
    mutable QHash<int, std::shared_ptr<Unpacked>> objectStreams;
    QList<Obj> pages; // leaf page dictionaries with their resources resolved in
    // 0 means none found yet; `index` rejects object numbers below 1.
    int catalog = 0;

    const char* data() const { return bytes.constData(); }
    qint64 size() const { return bytes.size(); }

    // Finds every "N G obj" outside stream data.
    void index()
    {
        const char* d = data();
        qint64 at = 0;
        QList<int> containers;
        for (;;) {
            const qint64 hit = bytes.indexOf("obj", at);
            if (hit < 0)
                break;
            at = hit + 3;
            // Drops the "obj" inside "endobj", which has a letter before it.
            if (hit > 0 && !isSpace(d[hit - 1]))
                continue;
            if (at < size() && !isSpace(d[at]) && !isDelimiter(d[at]))
                continue;
            qint64 back = hit - 1;
            qint64 generation = 0, number = 0;
            if (!readNumberBack(d, back, generation) || !readNumberBack(d, back, number) || number <= 0)
                continue;
            Lexer lex(d, size(), at);
            Obj o = lex.value();
            places.insert(int(number), Place{at, 0, -1});
            lex.skipSpace();
            if (o.isDict() && lex.startsWith("stream")) {
                const qint64 start = streamStart(lex.pos());
                const qint64 length = streamLength(o, start);
                // Going on behind the data keeps picture bytes that happen to spell "obj" from
                // being taken for an object.
                at = start + length;
                if (const Obj* type = o.get("Type"); type && type->text == "ObjStm")
                    containers << int(number);
                if (const Obj* type = o.get("Type"); type && type->text == "Catalog")
                    catalog = int(number);
            } else {
                at = lex.pos();
                if (const Obj* type = o.get("Type"); type && type->text == "Catalog")
                    catalog = int(number);
            }
        }
        // Comes after the walk, since `indexObjectStream` gives way to numbers already in
        // `places`, and a container's length may be an object that stands later in the file.
        for (int container : containers)
            indexObjectStream(container);
    }

    qint64 streamStart(qint64 keyword) const
    {
        qint64 p = keyword + 6;
        if (p < size() && bytes.at(p) == '\r')
            ++p;
        if (p < size() && bytes.at(p) == '\n')
            ++p;
        return p;
    }

    // The stream's length: the dictionary's when "endstream" follows it,
    // else up to the next "endstream".
    qint64 streamLength(const Obj& dict, qint64 start) const
    {
        if (const Obj* len = dict.get("Length")) {
            // While `index` is still walking, a length object further on is not in `places` yet;
            // it reads as Null and the search for "endstream" below decides.
            const Obj resolved = len->kind == Obj::Kind::Ref ? directValue(len->ref) : *len;
            const qint64 length = qint64(resolved.number);
            if (resolved.kind == Obj::Kind::Number && length >= 0 && start + length <= size()) {
                Lexer lex(data(), size(), start + length);
                lex.skipSpace();
                if (lex.startsWith("endstream"))
                    return length;
            }
        }
        const qint64 end = bytes.indexOf("endstream", start);
        if (end < 0)
            return size() - start;
        // The line end before "endstream" is not counted: when "abc", CR and LF come before it,
        // the search hits 5 bytes after `start` and the length becomes 3.
        qint64 e = end;
        if (e > start && bytes.at(e - 1) == '\n')
            --e;
        if (e > start && bytes.at(e - 1) == '\r')
            --e;
        return e - start;
    }

    // An object stored at a file offset (no object streams: a stream's
    // length is never inside one).
    Obj directValue(int number) const
    {
        const auto it = places.constFind(number);
        if (it == places.constEnd() || it->offset < 0)
            return {};
        Lexer lex(data(), size(), it->offset);
        return lex.value();
    }

    // Unpacks a container and notes where its objects are. The data opens with pairs of object
    // number and offset, and the offsets count from `First`: with First 20, the header "11 0 12
    // 35" puts object 11 at 20 and object 12 at 55.
    void indexObjectStream(int container)
    {
        const Obj head = object(container);
        const Obj* first = head.get("First");
        const Obj* count = head.get("N");
        if (!first || !count)
            return;
        const QByteArray data = streamData(head);
        if (data.isEmpty())
            return;
        auto unpacked = std::make_shared<Unpacked>();
        unpacked->data = data;
        Lexer lex(data.constData(), data.size());
        const int n = std::min(int(count->number), 1000000);
        for (int k = 0; k < n; ++k) {
            const Obj num = lex.value();
            const Obj off = lex.value();
            if (num.kind != Obj::Kind::Number || off.kind != Obj::Kind::Number)
                break;
            // Added even when the number already has a place, so that entry k of `offsets` stays
            // the k-th pair, which `Place::index` relies on.
            unpacked->offsets << qint64(first->number + off.number);
            // Objects written at a file offset take precedence.
            if (!places.contains(int(num.number)))
                places.insert(int(num.number), Place{-1, container, k});
        }
        objectStreams.insert(container, unpacked);
    }

    // The stream's bytes with a Flate filter undone; raw with no filter;
    // empty for any other filter.
    QByteArray streamData(const Obj& dict) const
    {
        const QByteArray raw = rawStream(dict);
        const Obj* filter = dict.get("Filter");
        if (!filter || filter->kind == Obj::Kind::Null)
            return raw;
        QByteArray name = filter->text;
        if (filter->kind == Obj::Kind::Array) {
            if (filter->array->size() != 1)
                return {};
            name = filter->array->first().text;
        }
        if (name != "FlateDecode" || raw.isEmpty())
            return {};
        // qUncompress takes a zlib stream after its expected size (a hint).
        QByteArray framed(4, '\0');
        // For 1000 raw bytes the four bytes say 8000; the guess is capped at 64 MiB so that a
        // large stream does not ask for a huge buffer up front.
        qToBigEndian<quint32>(quint32(std::min<qint64>(qint64(raw.size()) * 8, 64 << 20)), framed.data());
        return qUncompress(framed + raw);
    }

    QByteArray rawStream(const Obj& dict) const
    {
        if (dict.streamAt < 0)
            return {};
        const qint64 length = streamLength(dict, dict.streamAt);
        return bytes.mid(dict.streamAt, length);
    }

    // The object with this number; a dictionary followed by a stream keeps
    // where its data starts.
    Obj object(int number) const
    {
        const auto it = places.constFind(number);
        if (it == places.constEnd())
            return {};
        if (it->offset >= 0) {
            Lexer lex(data(), size(), it->offset);
            Obj o = lex.value();
            lex.skipSpace();
            if (o.isDict() && lex.startsWith("stream"))
                o.streamAt = streamStart(lex.pos());
            return o;
        }
        const auto stream = objectStreams.value(it->container);
        if (!stream || it->index >= stream->offsets.size())
            return {};
        Lexer lex(stream->data.constData(), stream->data.size(), stream->offsets.at(it->index));
        return lex.value();
    }

    Obj resolve(const Obj* o) const
    {
        if (!o)
            return {};
        Obj value = *o;
        // Sixteen hops end a circle of references; the result is then still a Ref, which fails the
        // callers' tests for a dictionary or an array.
        for (int hops = 0; value.kind == Obj::Kind::Ref && hops < 16; ++hops)
            value = object(value.ref);
        return value;
    }

    // Walks the page tree depth first, so `pages` ends up in page order. `node` has to be a
    // dictionary, which both callers test. A node's own resources replace the inherited ones as a
    // whole; the two are not merged.
    void collectPages(const Obj& node, const Obj& inheritedResources, QSet<int>& seen, int depth)
    {
        if (depth > 64 || pages.size() > 100000)
            return;
        const Obj* own = node.get("Resources");
        const Obj resources = own ? resolve(own) : inheritedResources;
        const Obj* kids = node.get("Kids");
        const Obj* type = node.get("Type");
        // A node with kids is an inner one unless its type says Page; a node without kids is taken
        // as a page whatever its type.
        if (kids && !(type && type->text == "Page")) {
            const Obj list = resolve(kids);
            if (list.kind != Obj::Kind::Array)
                return;
            for (const Obj& kid : *list.array) {
                // A node reached twice is skipped, which stops a tree that points back to itself.
                // Kids written inline have no number to remember, so the depth limit bounds them.
                if (kid.kind == Obj::Kind::Ref) {
                    if (seen.contains(kid.ref))
                        continue;
                    seen.insert(kid.ref);
                }
                const Obj child = resolve(&kid);
                if (child.isDict())
                    collectPages(child, resources, seen, depth + 1);
            }
            return;
        }
        Obj page = node;
        // The copied `Obj` still shares its list with `node`; a list of its own keeps the extra
        // entry out of that one.
        page.dict = std::make_shared<DictEntries>(*node.dict);
        page.dict->append({QByteArrayLiteral("__resources"), resources});
        pages << page;
    }

    bool open(const QString& path)
    {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() < 8)
            return false;
        uchar* mapped = file.map(0, file.size());
        if (!mapped)
            return false;
        // Wraps the mapping without a copy; in a file of more than INT_MAX bytes the part beyond
        // is not looked at.
        bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), int(std::min<qint64>(file.size(), INT_MAX)));
        index();
        if (!catalog) { // a catalog inside an object stream
            for (auto it = places.constBegin(); it != places.constEnd() && !catalog; ++it)
                if (it->offset < 0)
                    if (const Obj o = object(it.key()); o.get("Type") && o.get("Type")->text == "Catalog")
                        catalog = it.key();
        }
        const Obj root = object(catalog);
        const Obj tree = resolve(root.get("Pages"));
        if (!tree.isDict())
            return false;
        QSet<int> seen;
        collectPages(tree, {}, seen, 0);
        return !pages.isEmpty();
    }

    QList<Image> images(int index) const
    {
        QList<Image> out;
        if (index < 0 || index >= pages.size())
            return out;
        // The entry is there for each page, since `collectPages` appends it even when the
        // resources are Null.
        const Obj resources = *pages.at(index).get("__resources");
        const Obj xobjects = resolve(resources.get("XObject"));
        if (!xobjects.isDict())
            return out;
        for (const auto& entry : *xobjects.dict) {
            const Obj stream = resolve(&entry.second);
            const Obj* subtype = stream.get("Subtype");
            if (!subtype || subtype->text != "Image" || stream.streamAt < 0)
                continue;
            const Obj filter = resolve(stream.get("Filter"));
            QByteArray name = filter.text;
            if (filter.kind == Obj::Kind::Array) {
                // Under a second filter the stored bytes would not be a plain JPEG or JPEG 2000
                // file, so longer chains are passed over.
                if (filter.array->size() != 1)
                    continue;
                name = resolve(&filter.array->first()).text;
            }
            if (name != "DCTDecode" && name != "JPXDecode")
                continue;
            Image image;
            image.jpx = name == "JPXDecode";
            // A missing width resolves to a Null value, whose number is 0.
            image.width = int(resolve(stream.get("Width")).number);
            image.height = int(resolve(stream.get("Height")).number);
            image.data = rawStream(stream);
            image.data.detach(); // outlives the mapping
            out << image;
        }
        return out;
    }
};

// A failed open is not reported; it leaves `pages` empty, which is what `isOpen` tests.
PdfImageStreams::PdfImageStreams(const QString& path) : m_reader(std::make_unique<Reader>())
{
    if (!m_reader->open(path))
        m_reader->pages.clear();
}

// Defined here because `unique_ptr` needs the complete `Reader` to delete it.
PdfImageStreams::~PdfImageStreams() = default;

bool PdfImageStreams::isOpen() const { return !m_reader->pages.isEmpty(); }

int PdfImageStreams::pageCount() const { return int(m_reader->pages.size()); }

QList<PdfImageStreams::Image> PdfImageStreams::imagesOnPage(int index) const { return m_reader->images(index); }
