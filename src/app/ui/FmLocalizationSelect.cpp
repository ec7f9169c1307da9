/*
 * Asks, while a package opens, how its local data is to be handled: keep it, take it from the
 * database, or merge a file. The dialog shows the package name and whether the package holds local
 * data. It remembers the last accepted file in the settings and its own placement in form storage.
 * Ok turns the checked option into a string, done clears it on any other close and saves the
 * placement, and SelectLocalization runs the dialog modally and returns that string.
 */
#include "app/ui/FmLocalizationSelect.h"

#include "base/Dialogs.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Settings.h"
#include "base/UiServices.h"
#include "base/ZrJvFormStorage.h"
#include "base/ui/FormPlacement.h"
#include "base/ui/FmHelp.h"
#include "base/ui/TranslateWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

TfmLocalizationSelect::TfmLocalizationSelect(const QString& packageFileName, bool loaded, QWidget* parent)
    : QDialog(parent), eReportFileName(new QLineEdit), lLocalizationState(new QLabel),
      rbLocalizationReport(new QRadioButton(SourceText("Не менять локальные данные"))),
      rbLocalizationAddVenlor(new QRadioButton(SourceText("Добавить/заменить из базы данных программы \"Venlor\""))),
      rbLocalizationAddFile(new QRadioButton(SourceText("Добавить/заменить локальные данные из файла:"))),
      fneLocalization(new QLineEdit), btnLocalizationFile(new QPushButton(QStringLiteral("..."))),
      btnOk(new QPushButton(TranslateToolkit(QStringLiteral("OK")))),
      m_storage(std::make_unique<TZrJvFormStorage>(QStringLiteral("fmLocalizationSelect"), QStringLiteral("values")))
{
    setObjectName(QStringLiteral("fmLocalizationSelect"));
    setWindowTitle(SourceText("Выбор загрузки локальных данных"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    eReportFileName->setObjectName(QStringLiteral("eReportFileName"));
    eReportFileName->setReadOnly(true);
    lLocalizationState->setObjectName(QStringLiteral("lLocalizationState"));
    lLocalizationState->setAlignment(Qt::AlignCenter);
    QFont bold = lLocalizationState->font();
    bold.setBold(true);
    lLocalizationState->setFont(bold);
    rbLocalizationReport->setObjectName(QStringLiteral("rbLocalizationReport"));
    rbLocalizationAddVenlor->setObjectName(QStringLiteral("rbLocalizationAddVenlor"));
    rbLocalizationAddFile->setObjectName(QStringLiteral("rbLocalizationAddFile"));
    fneLocalization->setObjectName(QStringLiteral("fneLocalization"));
    btnLocalizationFile->setObjectName(QStringLiteral("btnLocalizationFile"));
    btnLocalizationFile->setToolTip(SourceText("Файл локализации *.xml"));
    btnLocalizationFile->setFixedWidth(btnLocalizationFile->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    // File names are shown as they are.
    ExcludeFromTranslation(eReportFileName);
    ExcludeFromTranslation(fneLocalization);

    auto* fileLabel = new QLabel(SourceText("Файл:"));
    fileLabel->setBuddy(eReportFileName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileLabel);
    layout->addWidget(eReportFileName);
    layout->addWidget(lLocalizationState);
    layout->addWidget(rbLocalizationReport);
    layout->addWidget(rbLocalizationAddVenlor);
    layout->addWidget(rbLocalizationAddFile);
    auto* fileRow = new QHBoxLayout;
    // The 20 px left margin indents the file row under its radio button.
    fileRow->setContentsMargins(20, 0, 0, 0);
    fileRow->addWidget(fneLocalization, 1);
    fileRow->addWidget(btnLocalizationFile);
    layout->addLayout(fileRow);
    layout->addStretch(1);
    layout->addWidget(btnOk, 0, Qt::AlignHCenter);

    connect(btnOk, &QPushButton::clicked, this, [this] { Guarded([this] { Ok(); }); });
    connect(btnLocalizationFile, &QPushButton::clicked, this, [this] { Guarded([this] { ChooseFile(); }); });
    // Only the file option's toggled signal is needed: checking either other option unchecks it,
    // which emits that same signal.
    connect(rbLocalizationAddFile, &QRadioButton::toggled, this, [this] { FileOptionToggled(); });

    TranslateWindow(this);
    SetHelpPage(this, QStringLiteral("localdata.html"));
    eReportFileName->setText(packageFileName);
    lLocalizationState->setText(loaded ? Translate("Файл отчета содержит локальные данные")
                                       : Translate("Файл отчета не содержит локальных данных"));
    // The last accepted file is offered again, although the dialog starts on keeping the package's
    // data.
    fneLocalization->setText(ReadSetting(QStringLiteral("SaveLocalization")).toString());
    rbLocalizationReport->setChecked(true);
    // Called by hand because the file option starts unchecked, so no toggled signal has disabled
    // its widgets yet.
    FileOptionToggled();
    // At least 480 px wide; the stored placement restored next may change the size.
    resize(std::max(480, sizeHint().width()), sizeHint().height());
    ConnectFormPlacement(*m_storage, this);
    m_storage->RestoreFormPlacement();
    btnOk->setFocus();
}

TfmLocalizationSelect::~TfmLocalizationSelect() = default;

// The file name and its browse button are usable only while the file option is checked.
void TfmLocalizationSelect::FileOptionToggled()
{
    fneLocalization->setEnabled(rbLocalizationAddFile->isChecked());
    btnLocalizationFile->setEnabled(rbLocalizationAddFile->isChecked());
}

void TfmLocalizationSelect::ChooseFile()
{
    TFileRequest request;
    request.Title = Translate("Файл локализации *.xml");
    // The file dialog starts in the folder of the name typed so far; a chosen file replaces the
    // text with native separators.
    const QString current = fneLocalization->text().trimmed();
    request.Directory = StartFolder(QFileInfo(current).absolutePath());
    request.Filter = QStringLiteral("Localization|*.xml");
    request.DefaultSuffix = QStringLiteral("xml");
    const QString name = UiServices().GetOpenFileName(request);
    if (!name.isEmpty())
        fneLocalization->setText(QDir::toNativeSeparators(name));
}

void TfmLocalizationSelect::Ok()
{
    // The file option needs an existing file; the name is saved to the settings only after that
    // check passes.
    if (rbLocalizationAddFile->isChecked()) {
        const QString name = fneLocalization->text().trimmed();
        // The dialog stays open: the user corrects the name or picks another option.
        if (!QFileInfo(name).isFile()) {
            ShowError(Fmt(Translate("Файл \"%s\" не найден."), name));
            return;
        }
        WriteSetting(QStringLiteral("SaveLocalization"), name);
        m_choice = name;
    } else if (rbLocalizationAddVenlor->isChecked()) {
        // The database choice is returned as the marker string instead of a file name.
        m_choice = DatabaseLocalizationMarker();
    } else {
        // Keeping the package's data gives an empty choice, the same as closing the dialog.
        m_choice.clear();
    }
    accept();
}

// Cancel, Escape and the title-bar close all pass through done, so each clears the choice and each
// saves the placement.
void TfmLocalizationSelect::done(int result)
{
    if (result != Accepted)
        m_choice.clear();
    m_storage->SaveFormPlacement();
    QDialog::done(result);
}

QString SelectLocalization(const QString& packageFileName, bool loaded, QWidget* parent)
{
    // Without a parent the active window is used, so the dialog is still tied to a program window
    // when one is active.
    TfmLocalizationSelect dialog(packageFileName, loaded, parent ? parent : QApplication::activeWindow());
    // Opening a package waits for the answer; the cursor must not say "busy" meanwhile.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    dialog.exec();
    // Restored before returning, so the caller's busy cursor comes back.
    QApplication::restoreOverrideCursor();
    return dialog.Choice();
}
