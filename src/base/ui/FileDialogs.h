#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The program's file dialogs. Tests queue the names a dialog "returns" so that no dialog opens;
// an empty queued list stands for a cancelled dialog.
namespace FileDialogs {
QStringList GetOpenFileNames(QWidget* parent, const QString& dir, const QString& filter);
QString GetOpenFileName(QWidget* parent, const QString& dir, const QString& filter);
QString GetSaveFileName(QWidget* parent, const QString& dir, const QString& filter, const QString& defaultSuffix);

void SetNextFileNames(const QStringList& names);
// The folder the last dialog started in (tests check it).
QString LastDirectory();
} // namespace FileDialogs
