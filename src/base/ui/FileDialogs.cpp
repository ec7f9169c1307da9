#include "base/ui/FileDialogs.h"

#include "base/Language.h"

#include <QFileDialog>

#include <deque>

namespace {
std::deque<QStringList>& Queue()
{
    static std::deque<QStringList> queue;
    return queue;
}

QString& LastDir()
{
    static QString dir;
    return dir;
}

bool TakeQueued(QStringList* names)
{
    if (Queue().empty())
        return false;
    *names = Queue().front();
    Queue().pop_front();
    return true;
}

// Filters are written "description|pattern"; Qt wants "description (pattern)".
QString QtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}
} // namespace

namespace FileDialogs {
QStringList GetOpenFileNames(QWidget* parent, const QString& dir, const QString& filter)
{
    LastDir() = dir;
    QStringList names;
    if (TakeQueued(&names))
        return names;
    return QFileDialog::getOpenFileNames(parent, TranslateToolkit(QStringLiteral("Open")), dir, QtFilter(filter));
}

QString GetOpenFileName(QWidget* parent, const QString& dir, const QString& filter)
{
    LastDir() = dir;
    QStringList names;
    if (TakeQueued(&names))
        return names.value(0);
    return QFileDialog::getOpenFileName(parent, TranslateToolkit(QStringLiteral("Open")), dir, QtFilter(filter));
}

QString GetSaveFileName(QWidget* parent, const QString& dir, const QString& filter, const QString& defaultSuffix)
{
    LastDir() = dir;
    QStringList names;
    if (TakeQueued(&names))
        return names.value(0);
    QFileDialog dialog(parent, TranslateToolkit(QStringLiteral("Save As")), dir, QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // The command asks its own question about replacing a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void SetNextFileNames(const QStringList& names)
{
    Queue().push_back(names);
}

QString LastDirectory()
{
    return LastDir();
}
} // namespace FileDialogs
