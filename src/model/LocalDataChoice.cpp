/*
 * Keeps the process-wide local-data chooser, which stays null until SetLocalDataChooser is called,
 * and the marker that selects the database.
 */
#include "model/LocalDataChoice.h"

namespace {
ILocalDataChooser* g_chooser = nullptr;
}

QString LocalDataDatabaseMarker()
{
    return QStringLiteral("<database>");
}

void SetLocalDataChooser(ILocalDataChooser* chooser)
{
    g_chooser = chooser;
}

ILocalDataChooser* LocalDataChooser()
{
    return g_chooser;
}
