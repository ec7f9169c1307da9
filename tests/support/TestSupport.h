#pragma once

#include "base/Dialogs.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <vector>

// Records the message boxes the code under test shows and answers its questions from a queue.
// A question with no queued answer is recorded as unexpected and answered Cancel (No without Cancel),
// so a test never hangs on a modal box.
class TTestMessages : public IMessagePresenter
{
public:
    struct TShown
    {
        TMessageKind Kind;
        QString Text;
    };

    void Show(TMessageKind kind, const QString& text) override;
    TAnswer Ask(const QString& text, bool withCancel) override;

    std::vector<TShown> Shown;
    std::deque<TAnswer> Answers;
    QStringList Unexpected;
};

// Installs a fresh TTestMessages for the lifetime of the object.
class TMessagesScope
{
public:
    TMessagesScope();
    ~TMessagesScope();
    TTestMessages& operator*() { return *m_messages; }
    TTestMessages* operator->() { return m_messages; }

private:
    TTestMessages* m_messages;
    std::unique_ptr<IMessagePresenter> m_previous;
};

// A temporary program folder: the program path points into it while the object lives.
class TProgramDirScope
{
public:
    TProgramDirScope();
    ~TProgramDirScope();
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

QString TestDataPath(const QString& name);
QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// The files and folders below dir, relative, sorted.
QStringList ListTree(const QString& dir);
// The text of the program's error that action raises; "" when it raises none.
QString ErrorOf(const std::function<void()>& action);
