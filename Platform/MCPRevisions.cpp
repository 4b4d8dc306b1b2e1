#include "Platform/MCPRevisions.h"

namespace MCPRevisions {

const QStringList& all()
{
    static const QStringList revisions = {k20260728, k20251125, k20250618, k20250326, k20241105};
    return revisions;
}

const QStringList& handshake()
{
    static const QStringList revisions = {k20251125, k20250618, k20250326, k20241105};
    return revisions;
}

bool isKnown(const QString& revision) { return all().contains(revision); }

QString negotiate(const QString& requested)
{
    return handshake().contains(requested) ? requested : handshake().first();
}

// Revision names are dates written YYYY-MM-DD, so their text order is their
// order in time.
bool isModern(const QString& revision) { return revision >= k20260728; }
bool allowsBatches(const QString& revision) { return revision == k20250326; }
bool hasToolAnnotations(const QString& revision) { return revision >= k20250326; }
bool hasTitles(const QString& revision) { return revision >= k20250618; }
bool hasStructuredResults(const QString& revision) { return revision >= k20250618; }
bool inputErrorsAreToolErrors(const QString& revision) { return revision >= k20251125; }

} // namespace MCPRevisions
