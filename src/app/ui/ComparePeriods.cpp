/*
 * Lets the user compare a report with the same report in another package file.
 * CompareWithEarlierPeriod builds candidates from the note history: the file compared last first,
 * then the history's packages for this organisation and report. It keeps the candidates that exist
 * and are not the open package, then shows TfmChoosePeriod, or a plain file dialog when none
 * remain. The chosen file is read into a separate package object that TfmComparison takes over.
 * The last-compared value is written only after the report was found in that package.
 */
#include "app/ui/ComparePeriods.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/ui/FmHelp.h"
#include "base/ui/TranslateWindow.h"
#include "editing/ui/FmComparison.h"
#include "editing/ui/FmReport.h"
#include "model/Archive.h"
#include "model/Report.h"
#include "model/TallixFile.h"
#include "validation/NoteHistory.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString LastComparedName = QStringLiteral("ComparePackage");
const QString DateFormat = QStringLiteral("dd.MM.yyyy");

// Compares absolute paths, so a relative and an absolute name of one file match; an empty name
// never matches, not even another empty one.
bool SameFile(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// The earlier package as a copy of its own: read from its file, never listed, never saved.
std::unique_ptr<TTallixFile> ReadPackage(const QString& fileName)
{
    TTempDir work;
    TXMLText text;
    UnzipFile(fileName, QStringLiteral("*.xml"), work.Path(), QStringLiteral("data.xml"), &text);
    // An archive that yields no XML text is refused with a message naming the file, instead of
    // building an empty package.
    if (text.Size() == 0)
        throw Exception(Fmt(Translate("Файл \"%s\" не является пакетом: в нем нет документа \"data.xml\"."),
                            QDir::toNativeSeparators(fileName)));
    return TTallixFile::Create(std::move(text), fileName);
}
} // namespace

// Each row keeps the raw file name in Qt::UserRole, which FileName returns, while the shown text
// uses native separators.
TfmChoosePeriod::TfmChoosePeriod(const std::vector<TKnownPackage>& packages, QWidget* parent)
    : QDialog(parent), lbPackages(new QListWidget)
{
    setObjectName(QStringLiteral("fmChoosePeriod"));
    setWindowTitle(SourceText("Пакет прошлого периода"));
    SetHelpPage(this, QStringLiteral("comparison.html"));
    lbPackages->setObjectName(QStringLiteral("lbPackages"));
    for (const TKnownPackage& package : packages) {
        QString text = QDir::toNativeSeparators(package.FileName);
        // An entry without a begin date, such as a last-compared file the history does not list,
        // shows only its path.
        if (package.BeginDate.isValid())
            text = package.BeginDate.toString(DateFormat) + QStringLiteral(" - ") +
                   package.EndDate.toString(DateFormat) + QStringLiteral("   ") + text;
        auto* item = new QListWidgetItem(text, lbPackages);
        item->setData(Qt::UserRole, package.FileName);
    }
    // Row 0 is preselected; in CompareWithEarlierPeriod's order it is the last-compared file
    // whenever that file is still offered.
    lbPackages->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* browse = buttons->addButton(SourceText("Другой файл..."), QDialogButtonBox::ActionRole);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] { Guarded([this] { Browse(); }); });
    connect(lbPackages, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(SourceText("С каким пакетом сравнить отчет:")));
    layout->addWidget(lbPackages, 1);
    layout->addWidget(buttons);
    TranslateWindow(this);
    resize(620, 300);
}

// A file picked through "Другой файл..." wins over the list selection; with neither, the result is
// empty.
QString TfmChoosePeriod::FileName() const
{
    if (!m_browsed.isEmpty())
        return m_browsed;
    const QListWidgetItem* item = lbPackages->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// The file dialog starts in the folder of the current choice. Picking a file accepts the dialog at
// once; cancelling leaves m_browsed empty, so the list choice stays.
void TfmChoosePeriod::Browse()
{
    const QString current = FileName();
    m_browsed = UiServices().GetOpenFileName({QString(),
                                              StartFolder(QFileInfo(current).absolutePath()),
                                              QStringLiteral("pkg|*.pkg"),
                                              QStringLiteral("pkg"),
                                              {}});
    if (!m_browsed.isEmpty())
        accept();
}

void CompareWithEarlierPeriod(TfmReport& window, TNoteHistory* history)
{
    TReport* report = window.Report();
    TTallixFile* package = report->Package();
    const QString orgCode = TNoteHistory::OrgCodeOf(*package);

    // The package compared last first, then the ones the history knows for this report, each that still exists.
    std::vector<TKnownPackage> known;
    if (history) {
        // A history that cannot be read proposes nothing; the file dialog still works.
        try {
            const QString last = history->Value(LastComparedName);
            if (!last.isEmpty())
                known.push_back({last, QDate(), QDate()});
            for (const TKnownPackage& candidate : history->Packages(orgCode, report->ReportID())) {
                // Compared against the first entry only. A candidate with that entry's file
                // replaces it, which gives the last-compared file the history's dates and keeps it
                // first.
                if (!known.empty() && SameFile(known.front().FileName, candidate.FileName)) {
                    known.front() = candidate;
                    continue;
                }
                known.push_back(candidate);
            }
        } catch (const Exception&) {
            known.clear();
        }
    }
    std::vector<TKnownPackage> offered;
    // Drops deleted files and the open package's own file; e.g. known = {last, A, B} with B
    // deleted offers {last, A}.
    for (const TKnownPackage& candidate : known)
        if (QFileInfo(candidate.FileName).isFile() && !SameFile(candidate.FileName, package->FileName()))
            offered.push_back(candidate);

    QString fileName;
    if (offered.empty()) {
        fileName = UiServices().GetOpenFileName({QString(),
                                                 StartFolder(QFileInfo(package->FileName()).absolutePath()),
                                                 QStringLiteral("pkg|*.pkg"),
                                                 QStringLiteral("pkg"),
                                                 {}});
    } else {
        TfmChoosePeriod dialog(offered, &window);
        if (dialog.exec() != QDialog::Accepted)
            return;
        fileName = dialog.FileName();
    }
    // Empty when the file dialog was cancelled or the choice was accepted with no row current.
    if (fileName.isEmpty())
        return;
    // A file picked by browsing can still be the open package itself, so it is refused here.
    if (SameFile(fileName, package->FileName()))
        throw Exception(Translate("Это файл самого пакета: выберите пакет другого периода."));

    std::unique_ptr<TTallixFile> previous = ReadPackage(fileName);
    TReport* earlier = previous->FindReport(report->ReportID());
    // The report is matched by ID only. A package without it gets an information message, and the
    // last-compared value is not updated.
    if (!earlier) {
        ShowInformation(Fmt(Translate("В пакете \"%s\" нет отчета \"%s\" (ID %s)."), QDir::toNativeSeparators(fileName),
                            report->Title(), QString::number(report->ReportID())));
        return;
    }
    if (history) {
        try {
            // Stored only once the report was found, so the next comparison proposes a file known
            // to contain it.
            history->SetValue(LastComparedName, fileName);
        } catch (const Exception&) {
            // Only the proposal of the next comparison is lost.
        }
    }
    // The window is parented to the report window and takes ownership of the earlier package; it
    // is shown without blocking.
    auto* comparison = new TfmComparison(&window, std::move(previous), earlier);
    comparison->show();
    comparison->raise();
    comparison->activateWindow();
}
