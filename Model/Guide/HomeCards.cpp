#include "Model/Guide/HomeCards.h"

namespace HomeCards {

QList<HomeCard> cards(bool hasExternalDrive)
{
    QList<HomeCard> c{
        {QStringLiteral("magnifyingglass"), QStringLiteral("Find"),
         QStringLiteral("Search everything on this computer by name or by meaning — Korvane figures out the rest."),
         QStringLiteral("find")},
        {QStringLiteral("folder.fill"), QStringLiteral("File Collections"),
         QStringLiteral("Group files by project without moving them. Send any collection to AI Insights for a focused "
                        "briefing."),
         QStringLiteral("collections")},
        {QStringLiteral("externaldrive"), QStringLiteral("Sources"),
         QStringLiteral("Add folders, drives, and Slack workspaces. Files index locally and stay findable when a source "
                        "is offline."),
         QStringLiteral("locations")},
        {QStringLiteral("bubble.left.and.bubble.right.fill"), QStringLiteral("Slack File Sync"),
         QStringLiteral("Sync files from Slack channels and DMs into local folders — searchable even when you're "
                        "offline from Slack."),
         QStringLiteral("locations")},
        {QStringLiteral("sparkles"), QStringLiteral("Prep for AI"),
         QStringLiteral("Read a little of each file on-device so you can search by what's inside, not just its name."),
         QStringLiteral("enrich")},
        {QStringLiteral("brain.head.profile"), QStringLiteral("AI Insights"),
         QStringLiteral("Ask across your library with citations and explicit scope. Local AI by default — extend with "
                        "BYOK."),
         QStringLiteral("insights")},
        {QStringLiteral("paintbrush.pointed"), QStringLiteral("Studio"),
         QStringLiteral("Turn indexed material into branded documents with live preview, charts, maps, version history, "
                        "and PDF export."),
         QStringLiteral("studio")},
        {QStringLiteral("key.fill"), QStringLiteral("Cloud AI · BYOK"),
         QStringLiteral("Optionally connect your own OpenAI-compatible endpoint when you want a different model. Your "
                        "key stays in your keyring."),
         QStringLiteral("settings")},
        {QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("AI access"),
         QStringLiteral("Give Claude, Cursor, Cline & other local AI tools permissioned, audited access to your files."),
         QStringLiteral("access")},
        {QStringLiteral("trash"), QStringLiteral("Free Disk Space"),
         QStringLiteral("Surface your biggest, oldest & duplicate files and reclaim space — originals go to the Trash."),
         QStringLiteral("cleanup")},
        {QStringLiteral("snowflake"), QStringLiteral("Glacier Archive"),
         QStringLiteral("Cold storage for compressed files. Shrinks them, clears the folder, restore anytime."),
         QStringLiteral("glacier")},
        {QStringLiteral("lock.shield"), QStringLiteral("Encrypt"),
         QStringLiteral("Lock files into an AES-256 vault, unlocked by three sequential passwords or a fingerprint."),
         QStringLiteral("encrypt")},
        {QStringLiteral("cloud"), QStringLiteral("Cloud Drives"),
         QStringLiteral("Mount Dropbox, Google Drive, S3, Box & more as folders in your home, ready to eject anytime."),
         QStringLiteral("cloud")},
        {QStringLiteral("shippingbox"), QStringLiteral("Package & transfer"),
         QStringLiteral("Bundle files and their search index into one archive for another computer."),
         QStringLiteral("package")},
    };
    if (hasExternalDrive)
        c.append({QStringLiteral("externaldrive.badge.checkmark"), QStringLiteral("SSD/HDD Optimize"),
                  QStringLiteral("Tune up a connected drive: index it, remove duplicates, and glacierize folders."),
                  QStringLiteral("optimize")});
    return c;
}

} // namespace HomeCards
