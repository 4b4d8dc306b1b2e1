// assistant-repl: replays a conversation with the file assistant over the test
// fixture index and a scripted planning model, and prints it.
//
//   assistant-repl "find pdfs" "only pdfs over 1 mb"
//   assistant-repl --model '{"intent":"folderInventory","confidence":0.9,"source":"Docs"}' "explore Docs"
//   assistant-repl tests/Assistant/conversations/explore-then-narrow.txt
//
// Each argument is one line of a conversation ("> " is optional; "[Label]"
// presses a follow-up button, "(explore PATH)" a folder of a card); --model
// sets the planning model's reply from there on; a .txt file is replayed as
// the conversation tests read it. Test-only: it links the test fixtures.
#include "tests/Assistant/ConversationDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <iostream>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::cerr << "usage: assistant-repl [--model TEXT] REQUEST... | CONVERSATION.txt\n";
        return 2;
    }
    ConversationDriver driver;
    if (args.size() == 1 && args.first().endsWith(QLatin1String(".txt"))) {
        QFile f(args.first());
        if (!f.open(QIODevice::ReadOnly)) {
            std::cerr << "cannot read " << args.first().toStdString() << "\n";
            return 1;
        }
        std::cout << driver.replay(QString::fromUtf8(f.readAll())).toStdString() << std::endl;
        return 0;
    }
    QString script;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--model") && i + 1 < args.size()) {
            script += QStringLiteral("model: ") + args[++i] + QLatin1Char('\n');
            continue;
        }
        const QString line = args[i].startsWith(QLatin1String("> ")) ? args[i].mid(2) : args[i];
        script += QStringLiteral("> ") + line + QLatin1Char('\n');
    }
    std::cout << driver.replay(script).toStdString() << std::endl;
    return 0;
}
