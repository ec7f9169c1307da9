#pragma once

#include <QString>

class TTallixFile;

// The choice offered when a package opens: merge the organisation's local data from a file, from the
// student-records database, or not at all.
class ILocalDataChooser
{
public:
    virtual ~ILocalDataChooser() = default;
    // "" keeps the package as it is; DatabaseMarker() fills from the database; anything else is a file name.
    virtual QString Choose(const QString& packageFileName, bool alreadyLoaded) = 0;
    // Merges the chosen local data into the package's guides and marks the package as having it.
    virtual void Merge(TTallixFile& package, const QString& choice) = 0;
};

QString LocalDataDatabaseMarker();
void SetLocalDataChooser(ILocalDataChooser* chooser);
ILocalDataChooser* LocalDataChooser();
