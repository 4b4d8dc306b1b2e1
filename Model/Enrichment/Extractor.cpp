/*
 * Holds the list of extensions read as text and builds a file's automatic tags from its path,
 * group and extension.
 */
#include "Model/Enrichment/Extractor.h"

namespace Extractor {

const QStringList textExts = {"txt",  "md",  "markdown", "csv", "tsv",  "json", "geojson", "yaml", "yml", "toml",
                              "xml",  "html", "css",     "scss", "log", "rtf",  "ipynb",   "sql",  "r",   "swift",
                              "js",   "ts",  "tsx",      "jsx", "py",   "rb",   "go",      "rs",   "c",   "cpp",
                              "h",    "hpp", "java",     "kt",  "cs",   "php",  "sh",      "zsh",  "lua", "svg"};

QStringList tags(const ScannedFile& file)
{
    QStringList candidates;
    // The folder that holds the file: the last component of its parent path.
    const int slash = file.path.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QString parent = slash == 0 ? QStringLiteral("/") : file.path.left(slash);
        // For "/a/b/c.txt" the parent is "/a/b" and the folder "b"; for "/c.txt" it is "/" itself.
        // A parent without a slash gives lastIndexOf -1, so mid(0) keeps it whole.
        const QString folder =
            parent == QLatin1String("/") ? parent : parent.mid(parent.lastIndexOf(QLatin1Char('/')) + 1);
        if (!folder.isEmpty())
            candidates << folder;
    }
    if (file.group)
        candidates << file.group->toLower();
    if (!file.ext.isEmpty())
        candidates << file.ext.toLower();
    QStringList out;
    // Order is kept and the comparison is case-sensitive, so folder "PDF" and extension "pdf" both
    // stay.
    for (const QString& t : candidates)
        if (!out.contains(t))
            out << t;
    return out;
}

} // namespace Extractor
