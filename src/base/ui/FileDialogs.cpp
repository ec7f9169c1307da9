/*
 * Opens Qt file dialogs on the active window, using a translated default title when the request
 * gives none. Filters written as "description|pattern" are turned into Qt's form. The save dialog
 * is built by hand so it can set a default suffix, preselect a name and leave overwrite
 * confirmation to the caller.
 */
#include "base/ui/FileDialogs.h"

#include "base/Language.h"

#include <QApplication>
#include <QFileDialog>

namespace {
// Filters are written "description|pattern"; Qt wants "description (pattern)".
QString QtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs and an odd last part is dropped: "Text|*.txt|All|*.*" gives "Text
    // (*.txt);;All (*.*)", and "Text" alone gives "".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

QString Title(const TFileRequest& request, const char* toolkitTitle)
{
    return request.Title.isEmpty() ? TranslateToolkit(QString::fromLatin1(toolkitTitle)) : request.Title;
}
} // namespace

namespace FileDialogs {
QStringList GetOpenFileNames(const TFileRequest& request)
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), Title(request, "Open"), request.Directory,
                                         QtFilter(request.Filter));
}

QString GetOpenFileName(const TFileRequest& request)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), Title(request, "Open"), request.Directory,
                                        QtFilter(request.Filter));
}

QString GetFolderName(const TFileRequest& request)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), Title(request, "Open"), request.Directory);
}

QString GetSaveFileName(const TFileRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), Title(request, "Save As"), request.Directory,
                       QtFilter(request.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    // The command asks its own question about replacing a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Cancelling gives an empty string, as the other dialogs here do.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
} // namespace FileDialogs
