#include "Model/Guide/GuideTopics.h"

namespace Guide {

QList<GuideTopic> topics(bool offComputer)
{
    QList<GuideTopic> t{
        {QStringLiteral("magnifyingglass"), QStringLiteral("sky"), QStringLiteral("Find anything"),
         QStringLiteral("Search every drive by name or by meaning — Korvane figures out what you meant."),
         QStringLiteral("Search across every indexed drive and folder. The Find screen has a Search tab (relevance-ranked) "
                        "and a Browse tab (folder navigation), with a sidebar to filter by source, file type (expandable "
                        "into subtypes), and cloud drive."),
         QStringLiteral("The default “Smart” mode blends several signals into one ranking with Reciprocal Rank Fusion: "
                        "enriched content (tags, entities, summaries), a trigram filename index, folder contents, and AI "
                        "embeddings. Exact, prefix and whole-word filename hits are boosted to the top; "
                        "conceptually-related files surface for natural-language queries. Type a bare extension like "
                        "“.jpeg” to filter by file type."),
         {QStringLiteral("Use “Meaning” mode for pure semantic search, “Enrichment” to let the LLM parse your query"),
          QStringLiteral("Type “.pdf”, “.csv” etc. to filter straight to that file type"),
          QStringLiteral("Click a column header to sort; click a file for the detail panel")},
         QStringLiteral("find")},
        {QStringLiteral("sparkles"), QStringLiteral("aurora"), QStringLiteral("Prep for AI"),
         QStringLiteral("Read a little of each file on-device to make it searchable by meaning."),
         QStringLiteral("Enrichment reads a little of each file — entirely on this computer — to build summaries, tags, "
                        "named entities and embeddings, so you can search by what's inside and your assistant can "
                        "summarise."),
         QStringLiteral("A resumable background queue runs only while this computer is idle, skipping files already "
                        "prepared. Expand any source to choose exactly which file types to enrich (each shows its file "
                        "count). “Do everything now” runs the whole library in one pass — and can be Paused or Stopped "
                        "entirely."),
         {QStringLiteral("“Prioritise a folder” jumps the queue for files you need now"),
          QStringLiteral("Stop the whole-library pass anytime; Clear queue empties scoped jobs"),
          QStringLiteral("Watch a single file enrich in place from its detail panel")},
         QStringLiteral("enrich")},
        {QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("aurora"), QStringLiteral("AI access (MCP)"),
         QStringLiteral("Give Claude, Cursor & others a read-only view of only the files you share."),
         QStringLiteral("Korvane runs a local, read-only MCP server that exposes only the files you allow-list — never "
                        "your whole disk. Claude Desktop, Cursor, Cline and any MCP-aware tool can then query that "
                        "precise slice."),
         QStringLiteral("Add files or share filtered sets from the browser; they appear as grouped, paginated "
                        "directories. Sensitive paths are always denied and raw content reads are gated separately from "
                        "metadata. A single switch turns the whole server on or off."),
         {QStringLiteral("Right-click a filtered file set in the browser → “Share with AI”"),
          QStringLiteral("Built-in instructions show how to point each assistant at Korvane"),
          QStringLiteral("Read-only means assistants can never modify or delete")},
         QStringLiteral("access")},
        {QStringLiteral("cloud"), QStringLiteral("sky"), QStringLiteral("Cloud Drives"),
         QStringLiteral("Mount Dropbox, Google Drive, S3, Box & more as folders you open in Files."),
         QStringLiteral("Mount cloud storage into a “Korvane Drives” folder in your home, browsable in Files and inside "
                        "Korvane. Files stream on demand — they download the first time you open one."),
         QStringLiteral("Korvane uses rclone and mounts each remote through FUSE into your home folder, with no network "
                        "server of its own. Google Drive combines My Drive, Shared with me and Shared drives into one "
                        "mount."),
         {QStringLiteral("Mounts re-attach automatically on restart"),
          QStringLiteral("Browse mounted drives in the Find sidebar under Cloud Drives")},
         QStringLiteral("cloud")},
        {QStringLiteral("lock.shield"), QStringLiteral("solar"), QStringLiteral("Encrypt"),
         QStringLiteral("Lock files into an AES-256 vault behind passwords or a fingerprint — or a universal .zip."),
         QStringLiteral("Protect files three ways: an AES-256 vault behind passwords or a fingerprint, a lightweight "
                        "password-protect for a file or folder, or a universal password-protected .zip that opens on "
                        "any computer."),
         QStringLiteral("Vault encryption is AES-256-GCM via OpenSSL. Fingerprint vault keys live in your keyring; "
                        "password vaults derive their key with PBKDF2 and are stored only on this computer. "
                        "Password-protected .zips use the classic zip password (ZipCrypto), so the usual zip tools on "
                        "other systems open them; it is far weaker than a vault."),
         {QStringLiteral("Fingerprint vaults can't be opened without Korvane; password vaults & zips can"),
          QStringLiteral("Forgotten passwords mean unrecoverable data — by anyone")},
         QStringLiteral("encrypt")},
        {QStringLiteral("trash"), QStringLiteral("signal"), QStringLiteral("Free disk space"),
         QStringLiteral("Find your biggest, oldest & duplicate files — compress or Trash them safely."),
         QStringLiteral("See where your space actually goes — biggest, oldest and duplicate files — then compress cold "
                        "data or send originals safely to the Trash."),
         QStringLiteral("Scoped queries surface large/old/duplicate files with size and last-opened filters. Cold "
                        "folders compress losslessly into a Glacier archive (tar + zstd) you can restore anytime. "
                        "Originals always go to the Trash — Korvane never hard-deletes."),
         {QStringLiteral("Glacier Archive bundles a whole folder into one compressed file"),
          QStringLiteral("Everything is restorable; nothing is permanently deleted")},
         QStringLiteral("optimize")},
        {QStringLiteral("bubble.left.and.text.bubble.right"), QStringLiteral("aurora"), QStringLiteral("Ask Korvane"),
         offComputer ? QStringLiteral("Ask questions across your whole library — answered with citations, on-device "
                                      "or by the cloud or agent engine you set up.")
                     : QStringLiteral("Ask questions across your whole library — answered on-device with citations."),
         QStringLiteral("A single conversational front door over your enriched library. Ask “summarise what I have on "
                        "X”, “show me my PDFs about Y”, or “what's the largest file on my disk?”"),
         offComputer ? QStringLiteral("Korvane embeds your question, retrieves the most relevant passages by "
                                      "similarity, and answers with citations: on-device with the local model, or "
                                      "through the cloud or agent engine you set up, which then receives those "
                                      "passages. Metadata questions (largest/oldest/newest, counts, total size) are "
                                      "answered straight from the index.")
                     : QStringLiteral("On-device RAG embeds your question, retrieves the most relevant passages by "
                                      "similarity, and answers with the on-device LLM and citations. Metadata questions "
                                      "(largest/oldest/newest, counts, total size) are answered straight from the "
                                      "index."),
         {QStringLiteral("Open it anytime from the “Ask Korvane” button in the top bar"),
          QStringLiteral("Also reachable from Korvane's “Ask” action in your desktop's app launcher")},
         QString()},
    };
    return t;
}

QString subtitle(bool offComputer)
{
    static const QString lead = QStringLiteral("Everything Korvane does, what it's for, and how it works — ");
    return lead + (offComputer ? QStringLiteral("on-device, except what goes to the cloud services you set up.")
                               : QStringLiteral("all on-device, nothing in the cloud."));
}

QList<GuideFact> facts(bool offComputer)
{
    static const QString local = QStringLiteral("Indexing, search, enrichment and encryption never touch the cloud. ");
    return {
        offComputer ? GuideFact{QStringLiteral("On-device by default"),
                                local + QStringLiteral("Some of what you set up does: questions and passages sent "
                                                       "to a cloud AI engine or an agent tool, files synced with "
                                                       "Slack and files on cloud drives travel to those services.")}
                    : GuideFact{QStringLiteral("All on-device"),
                                local + QStringLiteral("Only what goes to the clouds you connect yourself (a cloud AI "
                                                       "engine, an agent tool, Slack, cloud drives) ever leaves this "
                                                       "computer.")},
        {QStringLiteral("Read-only AI"),
         QStringLiteral("Assistants get an allow-listed, read-only slice via the local MCP server. Sensitive paths are "
                        "always denied.")},
        {QStringLiteral("Never destructive"),
         QStringLiteral("Originals go to the Trash, never hard-deleted. Archives are restorable anytime.")},
        {QStringLiteral("Requirements"),
         QStringLiteral("A 64-bit Linux desktop. On-device answers (Ask Korvane, Dive deeper) need an on-device model, "
                        "chosen in Settings; without one, Korvane finds and prepares your files all the same.")},
    };
}

int walkthroughTotal()
{
    static const int total = int(topics(false).size()) + 2;
    return total;
}

CardKind cardKind(int step)
{
    if (step <= 0)
        return CardKind::welcome;
    if (step <= walkthroughTotal() - 2)
        return CardKind::topic;
    return CardKind::closing;
}

QString welcomeText(bool offComputer)
{
    static const QString lead = QStringLiteral("A native, on-device file manager that searches every drive, prepares "
                                               "files for AI, mounts your clouds, encrypts what matters, and reclaims "
                                               "disk space. ");
    return lead + (offComputer ? QStringLiteral("Only what you send to the cloud services you set up leaves this computer. ")
                               : QStringLiteral("Nothing leaves this computer. "))
           + QStringLiteral("Here's a 60-second tour.");
}

QString closingText()
{
    return QStringLiteral("Your files are indexing now. You can revisit this tour or read the full User Guide anytime "
                          "from the “…” menu in the top bar.");
}

} // namespace Guide
