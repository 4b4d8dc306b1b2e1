// A studio state whose save panels answer with a chosen path (none: the
// panel is cancelled), over the studio state fixture's temporary home.
#pragma once

#include "tests/Studio/StudioStateFixture.h"

class SavePanel : public Prompter {
public:
    QList<Prompt> asked;
    QString path; // empty: cancelled
    void ask(const Prompt& prompt, std::function<void(const PromptAnswer&)> answered) override
    {
        asked << prompt;
        PromptAnswer a;
        a.button = path.isEmpty() ? 1 : 0;
        if (!path.isEmpty())
            a.paths << path;
        answered(a);
    }
};

class StudioExportTest : public StudioStateTest {
protected:
    SavePanel panel;
    std::function<void(const QString&)> reveal;
    QStringList revealed;

    void SetUp() override { st = makeWithPanel(); }

    std::unique_ptr<StudioState> makeWithPanel()
    {
        StudioState::Services s = services();
        s.prompter = &panel;
        s.fileRow = [](const QString&) -> std::optional<ScannedFile> { return std::nullopt; };
        s.addMedia = {};
        s.engines = {};
        s.reveal = [this](const QString& path) { revealed << path; };
        return make(std::move(s));
    }

    // A document of `pages` A4 pages inside one wrapper, each page naming
    // `picture` when one is given.
    static QString pagedDocument(int pages, const QString& picture = QString())
    {
        QString body;
        for (int i = 1; i <= pages; ++i) {
            body += QStringLiteral("<section class=\"page\"><h1>Page %1</h1>").arg(i);
            if (!picture.isEmpty())
                body += QStringLiteral("<img src=\"%1\" width=\"40\" height=\"40\">").arg(picture);
            body += QStringLiteral("</section>");
        }
        return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><style>html,body{margin:0}"
                              ".page{width:794px;height:1123px;box-sizing:border-box;padding:60px;overflow:hidden;"
                              "background:#fff;font:18px sans-serif}</style></head><body><main>")
            + body + QStringLiteral("</main></body></html>");
    }
};
