#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One open request of the server's list: shown as "dd.mm.yyyy title", sent back by its id.
struct TRequestEntry
{
    QString Text;
    int Id = -1;
};

// Fills entries from the request list document. The server's dates are "yyyy-mm-dd"; an id that is not an
// integer counts as -1. A bad date shows its own message first; any error in the document ends the filling
// with "Ошибка XML!" and the answer (the entries read before it stay). A list without requests says so.
void FillRequestList(const QByteArray& answer, std::vector<TRequestEntry>& entries);

// Asks the server for the list of open requests and fills entries from it. A failed request (already shown
// in its progress window) leaves entries empty and shows nothing more.
void FetchRequestList(std::vector<TRequestEntry>& entries);

// The ids as the server takes them: "12,15".
QString JoinRequestIds(const std::vector<int>& ids);

// Downloads the requests with these ids as one package and returns its "data.xml"; empty when the download
// failed (its progress window showed why). The archive is unpacked into a work folder that is removed in
// every case; an archive that cannot be unpacked or holds no "data.xml" raises Exception.
QByteArray DownloadRequests(const QString& ids);
