/*
 * Tests choosing, loading and saving a package's local data through the main window. They cover
 * the selection dialog's initial state and results, its missing-file check, the GUI service that
 * shows it modally, the three local-data menu commands, and opening a guide editor from the
 * package tree. Each test starts from a fresh fixture world with the main window exposed and tears
 * it down afterwards, so tests share no packages or settings. File and question dialogs are not
 * shown for real: tests queue file names and answers on the fixture's message recorder before a
 * command, then inspect what it recorded in Shown and LastFileRequest.
 */
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "base/Helpers.h"
#include "base/Settings.h"
#include "base/XMLHelpers.h"
#include "app/ui/FmLocalizationSelect.h"
#include "app/ui/FmReports.h"
#include "app/ui/GuiServices.h"
#include "app/ui/PackageTreeModel.h"
#include "base/ui/FmHelp.h"
#include "guides/ui/FmGuide.h"
#include "model/GuideList.h"
#include "model/TallixFile.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

namespace {
// Raw bytes of the faculty sample package document from the test data folder; tests write them
// into a package with WritePackage, or edit a copy first to make a second package that can be told
// apart.
QByteArray Faculty()
{
    return ReadFileBytes(TestDataPath("package/faculty.xml"));
}

// Reads the code attribute of the item with the given id in the package's "levels" guide, straight
// from the package's XML, so a test can see whether a load or an editor change really reached the
// package data.
QString LevelCode(TTallixFile* package, const char* id)
{
    return QString::fromUtf8(
        FindChildByAttr(package->Guides()->FindGuide("levels", xeRaise)->ItemsNode(), "id", QString::fromLatin1(id))
            .attribute("code")
            .value());
}
} // namespace

// Private inheritance gives every slot the fixture's members (m_window, m_messages, m_files,
// m_program) without exposing the test object as a fixture.
class TestLocalData : public QObject, private TMainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogShowsPackageState_data();
    void dialogShowsPackageState();
    void dialogChoices();
    void missingFileKeepsDialogOpen();
    void guiServicesShowTheDialog();
    void commandsFollowCurrentPackage();
    void saveCommand();
    void loadCommand();
    void guideNodeOpensEditor();
};

void TestLocalData::init()
{
    // A QVERIFY failing in init fails the test before its body runs, so no test proceeds without
    // an exposed window for modal dialogs and key clicks.
    OpenWorld();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestLocalData::cleanup()
{
    // Window first, then the world: the reverse of the order in init.
    CloseWindow();
    CloseWorld();
}

void TestLocalData::dialogShowsPackageState_data()
{
    // Each row gives the loaded flag passed to the dialog and the state text it must show:
    // "contains local data" when true, "contains no local data" when false.
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("state");
    QTest::newRow("loaded") << true << "Файл отчета содержит локальные данные";
    QTest::newRow("not loaded") << false << "Файл отчета не содержит локальных данных";
}

// Checks the dialog's fixed layout: read-only report path, bold state label, the report option
// checked by default, and the file edit enabled only while the file option is selected.
void TestLocalData::dialogShowsPackageState()
{
    QFETCH(bool, loaded);
    QFETCH(QString, state);
    TfmLocalizationSelect dialog("/data/a.pkg", loaded);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Выбор загрузки локальных данных"));
    QCOMPARE(dialog.findChild<QLineEdit*>("eReportFileName")->text(), QStringLiteral("/data/a.pkg"));
    QVERIFY(dialog.eReportFileName->isReadOnly());
    QCOMPARE(dialog.findChild<QLabel*>("lLocalizationState")->text(), state);
    QVERIFY(dialog.lLocalizationState->font().bold());
    QVERIFY(dialog.findChild<QRadioButton*>("rbLocalizationReport")->isChecked());
    QCOMPARE(dialog.rbLocalizationAddVenlor->text(),
             QStringLiteral("Добавить/заменить из базы данных программы \"Venlor\""));
    // The file edit starts with the local-data file used last.
    QCOMPARE(dialog.findChild<QLineEdit*>("fneLocalization")->text(),
             ReadSetting("SaveLocalization").toString());
    // Disabled while the default option is checked; checking the file option enables it on the
    // next line.
    QVERIFY(!dialog.fneLocalization->isEnabled());
    dialog.rbLocalizationAddFile->setChecked(true);
    QVERIFY(dialog.fneLocalization->isEnabled());
}

// Three closings of a dialog for an unloaded package. OK with the default option gives an empty
// choice, OK with the database option gives a fixed marker string, and Escape gives Rejected and
// an empty choice even with the database option selected.
void TestLocalData::dialogChoices()
{
    {
        TfmLocalizationSelect dialog("a.pkg", false);
        dialog.show();
        dialog.btnOk->click(); // "Не менять локальные данные"
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Choice(), QString());
    }
    {
        TfmLocalizationSelect dialog("a.pkg", false);
        dialog.show();
        dialog.rbLocalizationAddVenlor->setChecked(true);
        dialog.btnOk->click();
        // The database option yields this fixed marker string, not a file path.
        QCOMPARE(dialog.Choice(), QStringLiteral("_venlor_88767965-28C2-47D8-907F-9675B5502E54"));
    }
    {
        // Closed another way: nothing chosen, whatever was selected.
        TfmLocalizationSelect dialog("a.pkg", false);
        dialog.show();
        dialog.rbLocalizationAddVenlor->setChecked(true);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.Choice(), QString());
    }
    // None of the three closings may show a message.
    QVERIFY((*m_messages)->Shown.empty());
}

// OK with the file option and a nonexistent path shows one "file not found" message and leaves the
// dialog open. Only an existing name accepts the dialog, and that name is stored in the
// SaveLocalization setting.
void TestLocalData::missingFileKeepsDialogOpen()
{
    const QString existing = m_files->FilePath("Localization.xml");
    // Created so that the second OK below has an existing path to accept.
    WriteFileBytes(existing, "<tallix/>");
    TfmLocalizationSelect dialog("a.pkg", false);
    dialog.show();
    dialog.rbLocalizationAddFile->setChecked(true);
    const QString missing = m_files->FilePath("missing.xml");
    dialog.fneLocalization->setText(missing);
    dialog.btnOk->click();
    QCOMPARE((*m_messages)->Shown.size(), size_t(1));
    QCOMPARE((*m_messages)->Shown[0].Text, "Файл \"" + missing + "\" не найден.");
    QVERIFY(dialog.isVisible());
    // 0 is QDialog::Rejected, the value a dialog keeps until it is finished, so this shows OK did
    // not close it.
    QCOMPARE(dialog.result(), 0);

    // The file button picks a name; OK takes it and remembers it.
    (*m_messages)->FileNames.push_back({existing});
    // The browse button takes the name queued above and puts it into the edit with native
    // separators.
    dialog.btnLocalizationFile->click();
    QCOMPARE((*m_messages)->LastFileRequest.Filter, QStringLiteral("Localization|*.xml"));
    QCOMPARE((*m_messages)->LastFileRequest.Title, QStringLiteral("Файл локализации *.xml"));
    QCOMPARE(dialog.fneLocalization->text(), QDir::toNativeSeparators(existing));
    dialog.btnOk->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.Choice(), QDir::toNativeSeparators(existing));
    // The accepted path becomes the SaveLocalization setting, which a new dialog's file edit
    // starts with (see dialogShowsPackageState).
    QCOMPARE(ReadSetting("SaveLocalization").toString(), QDir::toNativeSeparators(existing));
}

void TestLocalData::guiServicesShowTheDialog()
{
    // SelectLocalization shows the dialog modally, so the checks run from a zero timer that fires
    // inside the dialog's event loop. The timer reads the shown report path, picks the database
    // option and presses OK; the call must then return DatabaseLocalizationMarker().
    TGuiServices gui;
    QString shownFile;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfmLocalizationSelect*>(QApplication::activeModalWidget());
        // The lambda acts only if the active modal widget is the selection dialog.
        if (!dialog)
            return;
        shownFile = dialog->eReportFileName->text();
        dialog->rbLocalizationAddVenlor->setChecked(true);
        dialog->btnOk->click();
    });
    QCOMPARE(gui.SelectLocalization("/data/b.pkg", true), DatabaseLocalizationMarker());
    QCOMPARE(shownFile, QStringLiteral("/data/b.pkg"));
}

void TestLocalData::commandsFollowCurrentPackage()
{
    // With no package open, all three local-data commands must be disabled.
    m_window->UpdateActions();
    for (QAction* a : {m_window->actLoadFileLocalization, m_window->actSaveLocalization,
                       m_window->actLoadVenlorLocalization})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    m_window->OpenPackageFiles({WritePackage(m_files->FilePath("a.pkg"), Faculty())});
    QVERIFY(m_window->actLoadFileLocalization->isEnabled());
    QVERIFY(m_window->actSaveLocalization->isEnabled());
    // The main window installs the database fill: the command follows the current package too.
    QVERIFY(m_window->actLoadVenlorLocalization->isEnabled());
    int fills = 0;
    // The counting fill only counts and changes nothing, so the later loaded flag comes from the
    // command itself, and fills == 1 shows the installed fill ran exactly once for the current
    // package.
    m_window->Packages().SetDatabaseFill([&](TTallixFile&) { ++fills; });
    m_window->UpdateActions();
    QVERIFY(m_window->actLoadVenlorLocalization->isEnabled());
    m_window->actLoadVenlorLocalization->trigger();
    QCOMPARE(fills, 1);
    QVERIFY(m_window->CurrentPackage()->Info()->IsLocalizationLoaded());
}

// Save local data. A cancelled request writes nothing and keeps the setting. The request proposes
// the stored name in the program folder. A name without extension gets .xml and is stored. An
// existing file is replaced only after Yes. The package saved is the one whose node has the focus.
void TestLocalData::saveCommand()
{
    const QString a = WritePackage(m_files->FilePath("a.pkg"), Faculty());
    m_window->OpenPackageFiles({a});
    TTallixFile* package = m_window->CurrentPackage();
    // Kept to prove that a cancelled request leaves the setting untouched.
    const QString stored = ReadSetting("SaveLocalization").toString();

    (*m_messages)->FileNames.push_back(QStringList()); // cancelled: nothing written
    m_window->actSaveLocalization->trigger();
    const TFileRequest request = (*m_messages)->LastFileRequest;
    QCOMPARE(request.Filter, QStringLiteral("Localization|*.xml"));
    QCOMPARE(request.DefaultSuffix, QStringLiteral("xml"));
    QCOMPARE(request.FileName, stored);
    // Compared as QDir so that separator and trailing-slash differences between the request and
    // the program path do not matter.
    QCOMPARE(QDir(request.Directory), QDir(m_program->Path()));
    QCOMPARE(ReadSetting("SaveLocalization").toString(), stored);

    // A name without extension gets ".xml"; the name is remembered.
    const QString target = m_files->FilePath("local");
    (*m_messages)->FileNames.push_back({target});
    m_window->actSaveLocalization->trigger();
    QVERIFY(QFile::exists(target + ".xml"));
    QCOMPARE(ReadSetting("SaveLocalization").toString(), QDir::toNativeSeparators(target + ".xml"));
    // The written file carries the localization package type, the same type text a load demands
    // (see loadCommand).
    QVERIFY(ReadFileBytes(target + ".xml").contains("<packagetype>Localization (for VELT Tallix)</packagetype>"));

    // Replacing asks first; No keeps the file.
    WriteFileBytes(target + ".xml", "old");
    (*m_messages)->FileNames.push_back({target + ".xml"});
    (*m_messages)->Answers.push_back(TAnswer::No);
    // The replace question is recorded with the native path, and No leaves "old" in the file.
    m_window->actSaveLocalization->trigger();
    QCOMPARE((*m_messages)->Shown.back().Text, "Файл: \"" + QDir::toNativeSeparators(target + ".xml") +
                                                   "\" существует. Заменить?");
    QCOMPARE(ReadFileBytes(target + ".xml"), QByteArray("old"));

    // The package of the focused node is saved, also when it is not the first one.
    const QString b = WritePackage(
        m_files->FilePath("b.pkg"),
        QByteArray(Faculty()).replace("<item id=\"1\" val=\"Бакалавр\" code=\"B\"/>",
                                      "<item id=\"1\" val=\"Бакалавр\" code=\"BBB\"/>"));
    // Package b differs from a only in item 1's code, BBB instead of B, so the saved file shows
    // which package was written.
    m_window->OpenPackageFiles({b});
    QTreeView* tree = m_window->PackageTree();
    // Focuses the first guide of b, the last package opened; the save must follow this node's
    // package, not the first package.
    tree->setCurrentIndex(m_window->PackageModel()->IndexOf(m_window->CurrentPackage()->Guides()->Guide(0)));
    (*m_messages)->FileNames.push_back({target + ".xml"});
    (*m_messages)->Answers.push_back(TAnswer::Yes);
    m_window->actSaveLocalization->trigger();
    QVERIFY(ReadFileBytes(target + ".xml").contains("code=\"BBB\""));
    // package still points to a, which was not touched, and saving b's local data leaves it
    // unmodified.
    QVERIFY(!package->GetModified());
}

// A file of the localization type sets item 1's code to X1, which LevelCode then reads from the
// levels guide; the package is marked loaded and no message is shown. A file of another package
// type shows an error naming the expected and found types and changes nothing.
void TestLocalData::loadCommand()
{
    const QString a = WritePackage(m_files->FilePath("a.pkg"), Faculty());
    m_window->OpenPackageFiles({a});
    TTallixFile* package = m_window->CurrentPackage();
    const QString local = m_files->FilePath("local.xml");
    WriteFileBytes(local, "<tallix><info><packagetype>Localization (for VELT Tallix)</packagetype>"
                          "<version>7</version></info><guides><guide key=\"g-lvl\"><n1 code=\"X1\"/></guide>"
                          "</guides></tallix>");
    (*m_messages)->FileNames.push_back({local});
    m_window->actLoadFileLocalization->trigger();
    // The load request filters on *.xml under the name "xml", unlike the save request's
    // "Localization" filter, and both default to the xml suffix.
    QCOMPARE((*m_messages)->LastFileRequest.Filter, QStringLiteral("xml|*.xml"));
    QCOMPARE((*m_messages)->LastFileRequest.DefaultSuffix, QStringLiteral("xml"));
    QCOMPARE(LevelCode(package, "1"), QStringLiteral("X1"));
    QVERIFY(package->Info()->IsLocalizationLoaded());
    QVERIFY((*m_messages)->Shown.empty());

    // A refused file is shown and changes nothing.
    WriteFileBytes(local, "<tallix><info><packagetype>Request</packagetype><version>7</version></info></tallix>");
    (*m_messages)->FileNames.push_back({local});
    m_window->actLoadFileLocalization->trigger();
    QCOMPARE((*m_messages)->Shown.size(), size_t(1));
    QCOMPARE(int((*m_messages)->Shown[0].Kind), int(TMessageKind::mkError));
    QCOMPARE((*m_messages)->Shown[0].Text,
             QStringLiteral("Ожидался тип файла: \"Localization (for VELT Tallix)\". Найден: \"Request\""));
    // Still X1 from the first load: the refused file left the codes as they were.
    QCOMPARE(LevelCode(package, "1"), QStringLiteral("X1"));
}

// Return on a guide node opens its editor modally. A zero timer reads the caption, presses F1,
// sets row 0, column 1 to BB and confirms. F1 must show exactly one message ending in the editor's
// help page path. The edit must reach the package, mark the guide's tree row and mark the package
// modified.
void TestLocalData::guideNodeOpensEditor()
{
    InstallHelpKey();
    m_window->OpenPackageFiles({WritePackage(m_files->FilePath("a.pkg"), Faculty())});
    TTallixFile* package = m_window->CurrentPackage();
    TGuide* levels = package->Guides()->FindGuide("levels", xeRaise);
    QString caption;
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<TfmGuide*>(QApplication::activeModalWidget());
        if (!editor)
            return;
        caption = editor->windowTitle();
        // F1 asks for the editor's own page (this program folder has no help pages).
        QApplication::setActiveWindow(editor);
        QTest::keyClick(editor, Qt::Key_F1);
        // Row 0, column 1 is item 1's code, as LevelCode confirms after the editor closes; the
        // value is written through the grid model in EditRole, as an edited cell would be.
        editor->Grid()->model()->setData(editor->Grid()->model()->index(0, 1), "BB", Qt::EditRole);
        editor->actOk->trigger();
    });
    QTreeView* tree = m_window->PackageTree();
    tree->setCurrentIndex(m_window->PackageModel()->IndexOf(levels));
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(caption, QStringLiteral("Справочник системный (static): levels"));
    QCOMPARE((*m_messages)->Shown.size(), size_t(1));
    // The path is accepted with native or forward separators.
    QVERIFY2((*m_messages)->Shown[0].Text.endsWith(QDir::toNativeSeparators("/help/ua/guide.html\"")) ||
                 (*m_messages)->Shown[0].Text.endsWith("/help/ua/guide.html\""),
             qPrintable((*m_messages)->Shown[0].Text));
    QCOMPARE(LevelCode(package, "1"), QStringLiteral("BB"));
    // The tree marks the changed guide.
    QVERIFY(m_window->PackageModel()->IndexOf(levels).data().toString().endsWith(" *"));
    QVERIFY(package->GetModified());
}

QTEST_MAIN(TestLocalData)
#include "TestLocalData.moc"
