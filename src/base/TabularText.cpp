/*
 * Parses tab-separated text as spreadsheets copy it, writes rows as semicolon-separated UTF-8 CSV,
 * and asks the user for a CSV file name. ParseTabSeparated walks the text one character at a time
 * and hands cells that open with a quote to ReadQuoted. CsvBytes builds the content that
 * WriteCsvFile saves through QSaveFile. AskCsvFileName goes through the program's dialog services.
 */
#include "base/TabularText.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/UiServices.h"
#include "base/Dialogs.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {
const QChar Quote = QLatin1Char('"');
const QChar Tab = QLatin1Char('\t');
const QChar Separator = QLatin1Char(';');

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Reads a quoted cell starting at pos (on the opening quote). Returns false, and leaves pos, when the quotes do
// not close right before a tab, a line break or the end: such a cell is taken as written.
bool ReadQuoted(const QString& text, qsizetype& pos, QString& cell)
{
    QString value;
    // Doubled quotes become one quote: the text "a""b" followed by a tab yields the cell a"b and
    // leaves pos on the tab.
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        if (text.at(i) != Quote) {
            value += text.at(i);
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == Quote) {
            value += Quote;
            ++i;
            continue;
        }
        if (i + 1 == text.size() || text.at(i + 1) == Tab || IsLineBreak(text.at(i + 1))) {
            cell = value;
            pos = i + 1;
            return true;
        }
        // A closing quote followed by other text, as in "a"b, makes the whole cell plain text,
        // quotes included.
        return false;
    }
    // An unclosed quote runs to the end and is likewise taken as written.
    return false;
}
} // namespace

std::vector<QStringList> ParseTabSeparated(const QString& text)
{
    std::vector<QStringList> lines;
    QStringList line;
    QString cell;
    qsizetype pos = 0;
    bool cellStart = true;
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        // Quotes are special only at the start of a cell; a quote anywhere else is an ordinary
        // character.
        if (cellStart && c == Quote && ReadQuoted(text, pos, cell)) {
            cellStart = false;
            continue;
        }
        cellStart = false;
        if (c == Tab) {
            line << cell;
            cell.clear();
            cellStart = true;
            ++pos;
        } else if (IsLineBreak(c)) {
            line << cell;
            cell.clear();
            lines.push_back(line);
            line.clear();
            cellStart = true;
            // "\r\n" counts as one break; a lone "\r" or "\n" each ends a line.
            pos += c == QLatin1Char('\r') && pos + 1 < text.size() && text.at(pos + 1) == QLatin1Char('\n') ? 2 : 1;
        } else {
            cell += c;
            ++pos;
        }
    }
    // After a final line break, cellStart is true and the line is empty, so no empty line is
    // added. The text "a\tb\n" gives one line [a, b], "a\t" gives [a, ""], and "" gives no lines.
    if (!cellStart || !line.isEmpty()) {
        line << cell;
        lines.push_back(line);
    }
    return lines;
}

QByteArray CsvBytes(const std::vector<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (QString cell : row) {
            // The cell x;y becomes "x;y" and a"b becomes "a""b"; cells without such characters are
            // written unchanged.
            if (cell.contains(Separator) || cell.contains(Quote) || cell.contains(QLatin1Char('\n')) ||
                cell.contains(QLatin1Char('\r')))
                cell = Quote + cell.replace(Quote, QStringLiteral("\"\"")) + Quote;
            cells << cell;
        }
        text += cells.join(Separator) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void WriteCsvFile(const QString& fileName, const std::vector<QStringList>& rows)
{
    const QByteArray bytes = CsvBytes(rows);
    QSaveFile file(fileName);
    // The first failure stops the chain; a QSaveFile that is never committed discards its
    // temporary file, so an existing file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(Fmt(Translate("Не удалось записать файл \"%s\": %s"), fileName, FileErrorText(file)));
}

QString AskCsvFileName(const QString& folder, const QString& title)
{
    TFileRequest request;
    request.Title = Translate("Экспорт в CSV");
    request.Directory = StartFolder(folder);
    request.Filter = QStringLiteral("CSV|*.csv");
    request.DefaultSuffix = QStringLiteral("csv");
    QString proposed = title.trimmed();
    // The title " A/B: 1 " is proposed as "A_B_ 1.csv".
    for (QChar& c : proposed)
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c < QLatin1Char(' '))
            c = QLatin1Char('_');
    request.FileName = proposed + QStringLiteral(".csv");
    QString name = UiServices().GetSaveFileName(request);
    if (name.isEmpty())
        return QString();
    // Only a name without any extension gets ".csv" added.
    if (FileExtNoDot(name).isEmpty())
        name += QStringLiteral(".csv");
    // Declining the replacement returns "", the same as cancelling the dialog.
    if (QFileInfo::exists(name) && !AskYesNo(Fmt(Translate("Файл: \"%s\" существует. Заменить?"), name)))
        return QString();
    return name;
}
