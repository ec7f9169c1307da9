#include "TestSupport.h"

#include "base/Exception.h"
#include "base/Helpers.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

void TTestMessages::Show(TMessageKind kind, const QString& text)
{
    Shown.push_back({kind, text});
}

TAnswer TTestMessages::Ask(const QString& text, bool withCancel)
{
    Shown.push_back({TMessageKind::mkConfirmation, text});
    if (Answers.empty()) {
        Unexpected << text;
        return withCancel ? TAnswer::Cancel : TAnswer::No;
    }
    const TAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
}

TMessagesScope::TMessagesScope() : m_messages(new TTestMessages)
{
    m_previous = SetMessagePresenter(std::unique_ptr<IMessagePresenter>(m_messages));
}

TMessagesScope::~TMessagesScope()
{
    SetMessagePresenter(std::move(m_previous));
}

TProgramDirScope::TProgramDirScope()
{
    SetProgramFilePath(m_dir.filePath(QStringLiteral("tallix")));
}

TProgramDirScope::~TProgramDirScope()
{
    SetProgramFilePath(QString());
}

QString TestDataPath(const QString& name)
{
    return QStringLiteral(TALLIX_TEST_DATA "/") + name;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QStringList ListTree(const QString& dir)
{
    QStringList out;
    QDir base(dir);
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << base.relativeFilePath(it.next());
    out.sort();
    return out;
}

QString ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}
