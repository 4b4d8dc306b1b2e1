// Counts the index's figures again once files came, went or moved into an
// archive. LibraryStatistics does it for the application; tests count calls.
#pragma once

class IndexStatsRefresh {
public:
    virtual void refreshIndexStats() = 0;

protected:
    ~IndexStatsRefresh() = default;
};
