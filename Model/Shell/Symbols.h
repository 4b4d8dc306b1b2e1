// The symbol icons: one map (Theme/symbols.json, compiled in) from the symbol
// names the screens use ("magnifyingglass", "lock.fill") to bundled SVG files,
// rendered tinted at any size. QML reaches them as image://symbol/<name>?color=…
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

namespace Symbols {

// Resource path of the SVG for a symbol name; empty when the name is unknown
// or its file was not bundled.
QString fileFor(const QString& name);

// Whether the icon set was bundled at all (checked at start-up).
bool bundled();

// The symbol drawn in `color` at `size` pixels; `weight` scales the stroke
// (1 regular, larger is bolder). A null image for an unknown name.
QImage render(const QString& name, const QColor& color, const QSize& size, double weight = 1.0);

} // namespace Symbols

// image://symbol/<name>?color=<aarrggbb, no #>&weight=<w>
class SymbolImageProvider : public QQuickImageProvider {
public:
    SymbolImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
