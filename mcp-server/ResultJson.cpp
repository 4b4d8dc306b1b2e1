#include "mcp-server/ResultJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ResultJson {

namespace {

// The writer's escapes: the solidus is escaped too, as assistants have seen it.
const char* escapeOf(char16_t c)
{
    switch (c) {
    case u'"':
        return "\\\"";
    case u'\\':
        return "\\\\";
    case u'/':
        return "\\/";
    case u'\n':
        return "\\n";
    case u'\r':
        return "\\r";
    case u'\t':
        return "\\t";
    case u'\b':
        return "\\b";
    case u'\f':
        return "\\f";
    default:
        return nullptr;
    }
}

void writeString(QString& out, const QString& s)
{
    out.append(QLatin1Char('"'));
    for (const QChar c : s) {
        if (const char* escape = escapeOf(c.unicode()))
            out.append(QLatin1String(escape));
        else if (c.unicode() < 0x20)
            out.append(QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')));
        else
            out.append(c);
    }
    out.append(QLatin1Char('"'));
}

bool writeNumber(QString& out, const QJsonValue& v)
{
    const QVariant var = v.toVariant();
    if (var.typeId() == QMetaType::LongLong) {
        out.append(QString::number(var.toLongLong()));
        return true;
    }
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return false;
    if (d == std::trunc(d) && std::fabs(d) < 9.2e18) {
        out.append(QString::number(qint64(d)));
        return true;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(QLatin1String(buf, r.ptr - buf));
    return true;
}

void indent(QString& out, int level) { out.append(QString(level * 2, QLatin1Char(' '))); }

bool write(QString& out, const QJsonValue& v, int level)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append(QLatin1String("null"));
        return true;
    case QJsonValue::Bool:
        out.append(v.toBool() ? QLatin1String("true") : QLatin1String("false"));
        return true;
    case QJsonValue::Double:
        return writeNumber(out, v);
    case QJsonValue::String:
        writeString(out, v.toString());
        return true;
    case QJsonValue::Array: {
        const QJsonArray a = v.toArray();
        out.append(QLatin1String("[\n"));
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (i > 0)
                out.append(QLatin1String(",\n"));
            indent(out, level + 1);
            if (!write(out, a.at(i), level + 1))
                return false;
        }
        out.append(QLatin1Char('\n'));
        indent(out, level);
        out.append(QLatin1Char(']'));
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        QStringList keys = o.keys();
        std::sort(keys.begin(), keys.end());
        out.append(QLatin1String("{\n"));
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0)
                out.append(QLatin1String(",\n"));
            indent(out, level + 1);
            writeString(out, keys[i]);
            out.append(QLatin1String(" : "));
            if (!write(out, o.value(keys[i]), level + 1))
                return false;
        }
        out.append(QLatin1Char('\n'));
        indent(out, level);
        out.append(QLatin1Char('}'));
        return true;
    }
    }
    return false;
}

} // namespace

QString render(const QJsonValue& value)
{
    QString out;
    if (!write(out, value, 0))
        return QStringLiteral("null");
    return out;
}

} // namespace ResultJson
