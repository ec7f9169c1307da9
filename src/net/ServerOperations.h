#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// The exchanges with the reporting server. Each runs in its own progress window (signing in first when the
// run has no sign-in yet) and returns only after that window is gone. A failure has already been shown
// there; the result only tells the caller whether to go on. Each raises Exception, without a window of its
// own, when another exchange still runs (whose window then comes to the front).

// The request list document; empty on failure.
QByteArray GetRequestList();
// The largest package answer taken: the setting "DownloadLimitMB".
qint64 DownloadLimit();
// The package archive of the requests with these ids ("12,15") into out, written as it arrives; an answer larger
// than DownloadLimit() is refused as soon as that shows.
bool GetPackage(const QString& ids, QIODevice& out);
// Uploads the package archive (read from its start) and puts the server's upload answer into out.
bool SendPackage(QIODevice& file, QIODevice& out);
// Sends the form-encoded commit body (CommitBody) and puts the server's final answer into out.
bool SendPackageCommit(QIODevice& body, QIODevice& out);
