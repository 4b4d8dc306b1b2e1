// A 1,000-row file list changing one row: the shared list model against a
// copied list property, in a real ListView rendered offscreen. Prints the
// delegates each update creates and the time from the change to the next
// rendered frame.
//
//   bench_list_model [rows] [rounds]      # defaults 1000, 200
#include "Model/Models/FileRowModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The old way: a list property QML reads as a copied QVariantList.
class ListHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    QVariantList rows() const { return m_rows; }
    void setRows(QVariantList r)
    {
        m_rows = std::move(r);
        Q_EMIT rowsChanged();
    }
Q_SIGNALS:
    void rowsChanged();

private:
    QVariantList m_rows;
};

// One view serves both runs. With a QVariantList of maps, modelData is an object and the text
// reads its name and size; otherwise it falls back to the roles name and size. Each finished
// delegate adds one to created on the root, which main reads before and after a change. At 28
// pixels a row, a height of 1200 shows about 43 rows, so a refill costs what the view shows, not
// the list length.
const char* kView = R"(
import QtQuick
Item {
    width: 800; height: 1200
    property int created: 0
    property alias view: list
    ListView {
        id: list
        anchors.fill: parent
        delegate: Rectangle {
            width: ListView.view.width; height: 28
            color: index % 2 ? "#eeeeee" : "#ffffff"
            Component.onCompleted: root.created++
            Text { anchors.verticalCenter: parent.verticalCenter; x: 8; text: (typeof modelData === "object" && modelData !== null ? modelData.name : name) + "  " + (typeof modelData === "object" && modelData !== null ? modelData.size : size) }
        }
    }
    id: root
}
)";

QList<ScannedFile> makeFiles(int n)
{
    QList<ScannedFile> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        ScannedFile f;
        f.id = i + 1;
        f.name = QStringLiteral("document-%1.pdf").arg(i);
        f.path = QStringLiteral("/home/user/Documents/") + f.name;
        f.ext = QStringLiteral("pdf");
        f.size = 1000 + i;
        f.modified = 1700000000 + i;
        out << f;
    }
    return out;
}

// Builds one map per file, so its cost grows with the row count; the copied-list run pays it
// inside the timed part.
QVariantList asVariants(const QList<ScannedFile>& files)
{
    QVariantList out;
    out.reserve(files.size());
    for (const ScannedFile& f : files)
        out << FileRowModel::toMap(f);
    return out;
}

struct Figures {
    std::vector<double> ms;
    std::vector<int> created;
};

double pct(std::vector<double> v, double p)
{
    // v is a copy, so the caller keeps its order. The index is cut down to a whole number: 200
    // samples at 0.95 give 0.95 * 199 = 189.05, so v[189]. An empty v returns 0 before size() - 1
    // could wrap around.
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1)))];
}

void report(const char* label, const Figures& f)
{
    double sum = 0;
    for (int c : f.created)
        sum += c;
    std::printf("%-34s delegates created per change %.1f, change to frame p50 %.2f ms, p95 %.2f ms\n", label,
                f.created.empty() ? 0.0 : sum / double(f.created.size()), pct(f.ms, 0.5), pct(f.ms, 0.95));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads these variables as it sets up its platform and scene graph, so they must be set
    // before the application object and the window exist.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    // atoi gives 0 for text that is no number, which max lifts to 10. Ten rows also keep files[5],
    // the changed row, in range.
    const int rows = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(5, atoi(argv[2])) : 200;

    std::printf("bench_list_model: %d rows, %d changes of one row; %s, %d cores\n", rows, rounds,
                qPrintable(QSysInfo::prettyProductName()), QThread::idealThreadCount());

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kView, QUrl::fromLocalFile(QStringLiteral("/bench/ListView.qml")));
    while (component.isLoading())
        QCoreApplication::processEvents();
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(800, 1200);

    // bind attaches the model once and change(r) alters it in each round. Both runs share the
    // component and the window, but each gets its own item.
    auto run = [&](const char* label, auto bind, auto change) {
        std::unique_ptr<QObject> obj(component.create());
        if (!obj) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        auto* root = qobject_cast<QQuickItem*>(obj.get());
        root->setParentItem(window.contentItem());
        window.show();
        bind(root->property("view").value<QObject*>());
        // Renders once before timing, so the delegates of the first fill are counted in no round.
        window.grabWindow();
        Figures f;
        for (int r = 0; r < rounds; ++r) {
            const int before = root->property("created").toInt();
            QElapsedTimer t;
            t.start();
            change(r);
            QCoreApplication::processEvents();
            window.grabWindow(); // polish, sync and render the next frame
            f.ms.push_back(double(t.nsecsElapsed()) / 1e6);
            f.created.push_back(root->property("created").toInt() - before);
        }
        report(label, f);
        root->setParentItem(nullptr);
    };

    QList<ScannedFile> files = makeFiles(rows);
    {
        FileRowModel model;
        model.setFiles(files);
        // The variant holds only a pointer, so model must outlive the view; run deletes the view
        // before it returns.
        run(
            "list model (FileRowModel)", [&](QObject* view) { view->setProperty("model", QVariant::fromValue(&model)); },
            [&](int r) {
                ScannedFile f = files[5];
                // Differs from the initial 1005 and from the round before, so each update is a
                // real change.
                f.size = 5000 + r;
                model.updateFile(f);
            });
    }
    {
        ListHolder holder;
        holder.setRows(asVariants(files));
        QObject* bound = nullptr;
        run(
            "copied list property (QVariantList)",
            [&](QObject* view) {
                bound = view;
                view->setProperty("model", QVariant::fromValue(holder.rows()));
                // The view is the context object, so the connection ends with it. The slot runs
                // inside setRows, so the model is replaced before change(r) returns.
                QObject::connect(&holder, &ListHolder::rowsChanged, view,
                                 [&holder, view] { view->setProperty("model", QVariant::fromValue(holder.rows())); });
            },
            [&](int r) {
                QList<ScannedFile> next = files;
                // Writing detaches next from files, which keeps its original rows for the next
                // round.
                next[5].size = 5000 + r;
                holder.setRows(asVariants(next)); // what a list property does: the whole list again
            });
        (void)bound;
    }
    return 0;
}

#include "list_model.moc"
