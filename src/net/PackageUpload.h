#pragma once

#include <QByteArray>

class TTallixFile;

// Sends the package to the server: every report must be ready (a report whose required validation has not
// passed stops the upload with its message before anything is sent), modified reports write their rows into
// the document, and the document goes packed as a fresh archive from a work folder that is removed in every
// case. The package's file and its modified state stay as they were. True when the server took the upload;
// its answer is then in answer.
bool UploadFile(TTallixFile& package, QByteArray& answer);
