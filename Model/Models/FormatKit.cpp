#include "Model/Models/FormatKit.h"

#include "Model/Models/Format.h"

FormatKit::FormatKit(QObject* parent) : QObject(parent) {}

FormatKit* FormatKit::instance()
{
    static FormatKit* kit = new FormatKit; // outlives every engine
    return kit;
}

QString FormatKit::groupedText(qint64 n) const { return groupedNumber(n); }

QString FormatKit::countText(qint64 n, const QString& one, const QString& many) const
{
    return ::countText(n, one, many);
}

QString FormatKit::byteText(qint64 bytes) const { return byteSizeOrDash(bytes); }

QString FormatKit::abbreviated(const QString& path) const { return abbreviatedPath(path); }

QString FormatKit::folderLine(const QString& path) const { return ::folderLine(path); }
