#pragma once

#include "base/UiServices.h"

// The program's file dialogs over the active window. Filters are written "description|pattern".
namespace FileDialogs {
QStringList GetOpenFileNames(const TFileRequest& request);
QString GetOpenFileName(const TFileRequest& request);
QString GetSaveFileName(const TFileRequest& request);
QString GetFolderName(const TFileRequest& request);
} // namespace FileDialogs
