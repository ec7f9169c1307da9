/*
 * Tests the main report window's package handling. Covered are the initial caption, menus and
 * settings; which commands are enabled in each package state; opening from the command line, drops
 * and the open dialog; tree modified marks; saving, closing and quitting with unsaved data; the
 * language and log switches; the information window; and real message boxes. Each test gets a
 * fresh fixture world, and cleanup fails it if the message recorder saw a message it was not
 * prepared for. Dialogs are answered from queues filled before each command, so the queue order
 * must match the order the window asks.
 */
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "base/Helpers.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "app/ui/FmInfo.h"
#include "app/ui/FmReports.h"
#include "app/ui/GuiServices.h"
#include "app/ui/PackageTreeModel.h"
#include "model/Archive.h"
#include "model/TallixFile.h"
#include "base/XMLHelpers.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

namespace {
QByteArray Minimal()
{
    return ReadFileBytes(TestDataPath("package/minimal.xml"));
}

// File names, without folders, of the open packages in tree order; comparing them checks both
// which packages opened and in what order.
QStringList PackageFiles(TfmReports& window)
{
    QStringList names;
    for (int i = 0; i < window.PackageModel()->PackageCount(); ++i)
        names << QFileInfo(window.PackageModel()->Package(i)->FileName()).fileName();
    return names;
}

// Display text of the node's tree row, where captions and the " *" modified mark appear.
QString TreeText(TfmReports& window, const TReportNode* node)
{
    return window.PackageModel()->IndexOf(node).data().toString();
}
} // namespace

// Private inheritance gives each slot the fixture's members without exposing the test object as a
// fixture.
class TestMainWindow : public QObject, private TMainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsEmptyWithCaptionAndRules();
    void commandsFollowThePackageState_data();
    void commandsFollowThePackageState();
    void commandLineOpensAfterShow();
    void dropStopsAtDamagedFile();
    void reopeningOnlyFocuses();
    void treeShowsModifiedMarks();
    void openDialogStoresFolder();
    void saveAsAsksBeforeReplacing();
    void closeAsksAboutUnsavedChanges();
    void closingDownloadedPackageRunsSaveAs();
    void quitAsksAboutUnsavedData();
    void languageChoiceIsStoredForNextStart();
    void logSwitchStartsOff();
    void informationWindowShowsHeader();
    void guiMessageBoxesHaveToolkitTitles();
};

void TestMainWindow::init()
{
    OpenWorld();
    // Failing here stops the test before its body runs without an exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMainWindow::cleanup()
{
    CloseWindow();
    // Unexpected lists messages the recorder was not prepared for; joining them with " | " puts
    // all of them in the failure text. It is checked after CloseWindow, so questions raised while
    // closing count too.
    QVERIFY2((*m_messages)->Unexpected.isEmpty(), qPrintable((*m_messages)->Unexpected.join(" | ")));
    CloseWorld();
}

// The fresh window: load, the log switch, help, about and both languages are enabled, and the
// package commands are not. Ukrainian is checked, there are four menus in order, and the arrange
// commands are off with no report windows. SaveLocalization defaults to localization.xml in the
// program folder.
void TestMainWindow::startsEmptyWithCaptionAndRules()
{
    TfmReports& w = *m_window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Tallix: Пакет программы \"Tallix\""));
    QCOMPARE(w.findChild<QTreeView*>("vstPackageList"), w.PackageTree());
    w.UpdateActions();
    QVERIFY(w.actLoadPackages->isEnabled());
    QVERIFY(!w.actSavePackage->isEnabled());
    QVERIFY(!w.actSavePackageAs->isEnabled());
    QVERIFY(!w.actClosePackage->isEnabled());
    QVERIFY(w.miLog->isEnabled() && w.actHelp->isEnabled() && w.actAbout->isEnabled());
    QVERIFY(w.mRu->isEnabled() && w.mUa->isEnabled());
    QVERIFY(w.mUa->isChecked()); // Ukrainian unless "ru" is stored
    // Menus in their order.
    QStringList menus;
    for (QAction* a : w.menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, QStringList({"Пакет", "Настройки", "Окна", "Помощь"}));
    // Without report windows there is nothing to arrange.
    QVERIFY(!w.findChild<QAction*>("actCascade")->isEnabled() && !w.findChild<QAction*>("actTile")->isEnabled());
    QCOMPARE(ReadSetting("SaveLocalization").toString(),
             IncludeTrailingBackslash(QDir::toNativeSeparators(m_program->Path())) + "localization.xml");
}

void TestMainWindow::commandsFollowThePackageState_data()
{
    // Each row names a state and the exact commands expected to be disabled in it, listed in the
    // same order as the list the test walks. Once saved as or opened from a file, nothing is off;
    // closing the last package returns to the no-package list.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("disabled");
    // The seven commands that need a current package; all are off when none is open.
    const QStringList packageCommands{"actSavePackage", "actSavePackageAs", "actClosePackage", "actLoadVenlorLocalization",
                                      "actLoadFileLocalization", "actSaveLocalization", "actUpLoadPackage"};
    QTest::newRow("no package") << "none" << packageCommands;
    // A downloaded package has no file to save to until "Сохранить пакет как...".
    QTest::newRow("downloaded") << "downloaded" << QStringList{"actSavePackage"};
    QTest::newRow("downloaded, then saved as") << "saved as" << QStringList{};
    QTest::newRow("opened from a file") << "opened" << QStringList{};
    QTest::newRow("closed again") << "closed" << packageCommands;
}

// Every menu command, enabled exactly when its rule says so; the rest of the menu is always enabled.
void TestMainWindow::commandsFollowThePackageState()
{
    QFETCH(QString, state);
    QFETCH(QStringList, disabled);
    TfmReports& w = *m_window;
    if (state == "downloaded" || state == "saved as") {
        // An empty file name makes the package downloaded: it has no file to save to, which is why
        // only plain save is off in that row.
        w.AddPackage(Minimal(), QString());
        w.CurrentPackage()->MarkReportsModified();
    }
    if (state == "saved as") {
        (*m_messages)->FileNames.push_back({m_files->FilePath("saved")});
        // Needed before trigger, because triggering a disabled QAction does nothing.
        w.UpdateActions();
        w.actSavePackageAs->trigger();
        QCOMPARE(QFileInfo(w.CurrentPackage()->FileName()).fileName(), QStringLiteral("saved.pkg"));
    }
    if (state == "opened" || state == "closed")
        w.OpenPackageFile(WritePackage(m_files->FilePath("a.pkg"), Minimal()));
    if (state == "closed") {
        w.UpdateActions();
        w.actClosePackage->trigger();
        QCOMPARE(w.PackageModel()->PackageCount(), 0);
    }
    w.UpdateActions();
    const QStringList commands{"actLoadPackages", "actSavePackage", "actSavePackageAs", "actClosePackage",
                               "actLoadVenlorLocalization", "actLoadFileLocalization", "actSaveLocalization",
                               "actDownLoadPackage", "actUpLoadPackage", "actConnectSetup", "actVenlorDBSetup",
                               "miLog", "mRu", "mUa", "actHelp", "actAbout"};
    // Collected in the order of commands, so comparing with the row's list also proves that
    // nothing else is off.
    QStringList gotDisabled;
    for (const QString& name : commands) {
        auto* action = w.findChild<QAction*>(name);
        // A missing action fails with its name instead of crashing on a null pointer.
        QVERIFY2(action, qPrintable(name));
        if (!action->isEnabled())
            gotDisabled << name;
    }
    QCOMPARE(gotDisabled, disabled);
}

// OpenAfterShow defers opening until the event loop runs. Right after the call no package is open,
// and QTRY_COMPARE then spins the loop until two are. The .txt file is skipped without a message,
// and the upper-case .PKG extension is accepted.
void TestMainWindow::commandLineOpensAfterShow()
{
    const QString a = WritePackage(m_files->FilePath("a.pkg"), Minimal());
    const QString b = WritePackage(m_files->FilePath("b.PKG"), Minimal());
    WriteFileBytes(m_files->FilePath("notes.txt"), "text");
    m_window->OpenAfterShow({a, b, m_files->FilePath("notes.txt")});
    QCOMPARE(m_window->PackageModel()->PackageCount(), 0); // not before the window has run its loop
    QTRY_COMPARE(m_window->PackageModel()->PackageCount(), 2);
    QCOMPARE(PackageFiles(*m_window), QStringList({"a.pkg", "b.PKG"}));
    QVERIFY((*m_messages)->Shown.empty());
    // The last opened package is current and its node has the focus.
    QCOMPARE(m_window->CurrentPackage(), m_window->PackageModel()->Package(1));
    QCOMPARE(m_window->PackageTree()->currentIndex(), m_window->PackageModel()->PackageIndex(1));
    m_window->UpdateActions();
    // Packages opened from files have a file name, so plain save is enabled.
    QVERIFY(m_window->actSavePackage->isEnabled() && m_window->actClosePackage->isEnabled());
}

// A drop of three files opens the first, stops at the damaged second with one error naming it, and
// never reaches the third. Then two more refused packages each show one message and add no
// package.
void TestMainWindow::dropStopsAtDamagedFile()
{
    const QString good = WritePackage(m_files->FilePath("good.pkg"), Minimal());
    const QString bad = m_files->FilePath("bad.pkg");
    // Not a valid archive, though the file has the package extension, so opening fails while
    // reading it.
    WriteFileBytes(bad, "PK\x03\x04 this is not a zip archive");
    const QString third = WritePackage(m_files->FilePath("third.pkg"), Minimal());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(good), QUrl::fromLocalFile(bad), QUrl::fromLocalFile(third)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Delivered straight to the window: the offscreen platform has no drag and drop of its own.
    static_cast<QObject*>(m_window.get())->event(&drop);
    // QTRY_ retries while the event loop runs, so the check holds even if the drop opens files
    // later.
    QTRY_COMPARE(PackageFiles(*m_window), QStringList({"good.pkg"}));
    QTRY_COMPARE((*m_messages)->Shown.size(), size_t(1));
    QCOMPARE((*m_messages)->Shown[0].Kind, TMessageKind::mkError);
    QVERIFY((*m_messages)->Shown[0].Text.contains("bad.pkg"));
    // Checked again after the error appeared, so the third file was not opened afterwards either.
    QCOMPARE(PackageFiles(*m_window), QStringList({"good.pkg"}));

    // A package without data.xml names the missing work file; a broken document names its fault.
    TTempDir work;
    WriteFileBytes(work.FilePath("other.xml"), "<x/>");
    // Zips only other.xml from the work folder, making a package without data.xml.
    ZipFiles(m_files->FilePath("empty.pkg"), "other.xml", work.Path());
    QByteArray wrongVersion = Minimal();
    // Lowers the version element so the version check refuses this otherwise valid package.
    wrongVersion.replace("<version>1.4<", "<version>1.3<");
    WritePackage(m_files->FilePath("old.pkg"), wrongVersion);
    (*m_messages)->Shown.clear();
    m_window->OpenPackageFiles({m_files->FilePath("empty.pkg")});
    m_window->OpenPackageFiles({m_files->FilePath("old.pkg")});
    // One message per failed file; the count below stays at the one good package.
    QCOMPARE((*m_messages)->Shown.size(), size_t(2));
    QVERIFY(
        (*m_messages)->Shown[0].Text.startsWith("Файл \"" + m_files->FilePath("empty.pkg") + "\" не является пакетом"));
    // The first message has a second line naming the temporary data.xml that was not found.
    QVERIFY((*m_messages)->Shown[0].Text.contains("\nВременный файл \""));
    QVERIFY((*m_messages)->Shown[0].Text.endsWith("data.xml\" не найден"));
    QCOMPARE((*m_messages)->Shown[1].Text, QStringLiteral("Ожидалась версия пакета: \"1.4\". Найдена: \"1.3\""));
    QCOMPARE(m_window->PackageModel()->PackageCount(), 1);
}

// Opening a path already open, differing only in letter case, focuses the open package instead of
// reading it again. The count stays two, package 0 becomes current and no message appears, even
// though the file now holds broken data.
void TestMainWindow::reopeningOnlyFocuses()
{
    const QString a = WritePackage(m_files->FilePath("a.pkg"), Minimal());
    const QString b = WritePackage(m_files->FilePath("b.pkg"), Minimal());
    m_window->OpenPackageFiles({a, b});
    // Changed on disk meanwhile: the open package is not read again.
    WritePackage(a, "broken");
    // Uses an upper-case spelling of a's path unless it is already all upper case; the window must
    // treat both as the same file.
    m_window->OpenPackageFiles({a.toUpper() == a ? a : QString(a).replace("a.pkg", "A.PKG")});
    QCOMPARE(m_window->PackageModel()->PackageCount(), 2);
    QCOMPARE(m_window->CurrentPackage(), m_window->PackageModel()->Package(0));
    QVERIFY((*m_messages)->Shown.empty());
}

// Tree text: a report shows its caption, the package shows its native path in the file label, and
// a guide shows its caption with its key in brackets. Only the package row has an icon. Marking a
// report modified emits dataChanged and appends " *", and saving the package removes it.
void TestMainWindow::treeShowsModifiedMarks()
{
    const QString a = WritePackage(m_files->FilePath("a.pkg"), Minimal());
    m_window->OpenPackageFiles({a});
    TTallixFile* package = m_window->CurrentPackage();
    TReport* report = package->Reports()[1].get();
    QCOMPARE(TreeText(*m_window, report), report->GetCaption());
    QCOMPARE(TreeText(*m_window, package), "Файл (" + QDir::toNativeSeparators(a) + ")");
    QCOMPARE(TreeText(*m_window, package->Guides()->Guide(0)), QStringLiteral("Формы обучения (forms)"));
    QVERIFY(m_window->PackageModel()->IndexOf(package).data(Qt::DecorationRole).isValid());
    QVERIFY(!m_window->PackageModel()->IndexOf(report).data(Qt::DecorationRole).isValid());
    // The spy proves the model tells views to repaint, not only that the text differs when read
    // again.
    QSignalSpy changed(m_window->PackageModel(), &QAbstractItemModel::dataChanged);
    report->SetModified(true);
    QVERIFY(changed.count() > 0);
    QCOMPARE(TreeText(*m_window, report), report->GetCaption() + " *");
    m_window->actSavePackage->trigger();
    QCOMPARE(TreeText(*m_window, report), report->GetCaption());
    QVERIFY(!package->GetModified());
}

// The open dialog starts in the stored folder, or in Documents under HOME when that folder does
// not exist. After opening, the folder of the chosen files is stored and used next time. Files
// open in the order chosen, not sorted.
void TestMainWindow::openDialogStoresFolder()
{
    QDir(m_files->Path()).mkpath("in");
    const QString dir = m_files->FilePath("in");
    const QStringList names = {WritePackage(dir + "/c.pkg", Minimal()), WritePackage(dir + "/a.pkg", Minimal()),
                               WritePackage(dir + "/b.pkg", Minimal())};
    // The stored folder ("c:\\" by default) does not exist on this computer: the dialog starts in the user's
    // documents folder.
    QCOMPARE(ReadSetting("OpenRequest").toString(), QStringLiteral("c:\\"));
    const QByteArray home = qgetenv("HOME");
    // HOME points at the temporary folder for this one request, so Documents resolves there; it is
    // restored before any check could leave it changed.
    qputenv("HOME", m_files->Path().toUtf8());
    QDir(m_files->Path()).mkpath("Documents");
    (*m_messages)->FileNames.push_back(QStringList());
    m_window->actLoadPackages->trigger();
    qputenv("HOME", home);
    QCOMPARE(QDir((*m_messages)->LastFileRequest.Directory), QDir(m_files->FilePath("Documents")));
    QCOMPARE(m_window->PackageModel()->PackageCount(), 0);
    (*m_messages)->FileNames.push_back(names);
    m_window->actLoadPackages->trigger();
    QCOMPARE(PackageFiles(*m_window), QStringList({"c.pkg", "a.pkg", "b.pkg"}));
    QCOMPARE(ReadSetting("OpenRequest").toString(), QDir::toNativeSeparators(dir));
    // Next time it starts where the packages came from.
    (*m_messages)->FileNames.push_back(QStringList());
    m_window->actLoadPackages->trigger();
    QCOMPARE((*m_messages)->LastFileRequest.Directory, QDir::toNativeSeparators(dir));
}

// Save as to an existing file asks first. No keeps both the file and the package's file name. Yes
// writes the package, whose data.xml matches the sample byte for byte, and makes that file the
// package's file name, so plain save becomes enabled.
void TestMainWindow::saveAsAsksBeforeReplacing()
{
    const QString a = WritePackage(m_files->FilePath("a.pkg"), Minimal());
    const QString existing = m_files->FilePath("existing.pkg");
    WriteFileBytes(existing, "old contents");
    m_window->OpenPackageFiles({a});
    (*m_messages)->FileNames.push_back({existing});
    (*m_messages)->Answers.push_back(TAnswer::No);
    m_window->actSavePackageAs->trigger();
    QCOMPARE((*m_messages)->Shown.back().Text,
             QStringLiteral("Файл: \"%1\" существует. Заменить?").arg(existing));
    QCOMPARE(ReadFileBytes(existing), QByteArray("old contents"));
    QCOMPARE(m_window->CurrentPackage()->FileName(), a);

    (*m_messages)->FileNames.push_back({existing});
    (*m_messages)->Answers.push_back(TAnswer::Yes);
    m_window->actSavePackageAs->trigger();
    QCOMPARE(m_window->CurrentPackage()->FileName(), existing);
    TTempDir out;
    // Extracts the package's XML files so data.xml can be compared.
    UnzipFile(existing, "*.xml", out.Path());
    QCOMPARE(ReadFileBytes(out.FilePath("data.xml")), Minimal());
    m_window->UpdateActions();
    QVERIFY(m_window->actSavePackage->isEnabled());
}

// Closing an unchanged package asks nothing and makes the remaining package current. With changes,
// Cancel keeps it open and modified, and Yes saves before closing, which reopening shows through
// the org code 7777.
void TestMainWindow::closeAsksAboutUnsavedChanges()
{
    const QString a = WritePackage(m_files->FilePath("a.pkg"), Minimal());
    const QString b = WritePackage(m_files->FilePath("b.pkg"), Minimal());
    m_window->OpenPackageFiles({a, b});
    // Unchanged: closes without a question.
    m_window->actClosePackage->trigger();
    QCOMPARE(PackageFiles(*m_window), QStringList({"a.pkg"}));
    QVERIFY((*m_messages)->Shown.empty());
    QCOMPARE(m_window->CurrentPackage(), m_window->PackageModel()->Package(0));

    TTallixFile* package = m_window->CurrentPackage();
    package->Reports()[1]->SetModified(true);
    (*m_messages)->Answers.push_back(TAnswer::Cancel);
    m_window->actClosePackage->trigger();
    QCOMPARE((*m_messages)->Shown.back().Text, QStringLiteral("Пакет \"%1\" не сохранен. Сохранить?").arg(a));
    QCOMPARE(m_window->PackageModel()->PackageCount(), 1);
    QVERIFY(package->GetModified());

    // A change made straight in the info XML, checked after reopening to prove that Yes saved
    // before closing.
    SetChildText(package->Info()->XMLNode(), "orgcode", "7777");
    (*m_messages)->Answers.push_back(TAnswer::Yes);
    m_window->actClosePackage->trigger();
    QCOMPARE(m_window->PackageModel()->PackageCount(), 0);
    QCOMPARE(m_window->CurrentPackage(), nullptr);
    // With no package left, the caption returns to the empty window's text.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tallix: Пакет программы \"Tallix\""));
    // Yes saved before closing.
    m_window->OpenPackageFiles({a});
    QCOMPARE(m_window->CurrentPackage()->Info()->OrgCode(), QStringLiteral("7777"));
    m_window->UpdateActions();
    QVERIFY(m_window->actSavePackage->isEnabled());
}

// A downloaded package has no file, so Yes on closing runs save as. A cancelled file dialog keeps
// the package open and modified; a chosen name saves it with .pkg added and closes it.
void TestMainWindow::closingDownloadedPackageRunsSaveAs()
{
    m_window->AddPackage(Minimal(), QString());
    m_window->CurrentPackage()->MarkReportsModified();
    m_window->UpdateActions();
    QVERIFY(!m_window->actSavePackage->isEnabled());
    QVERIFY(m_window->actSavePackageAs->isEnabled());
    // The file label is empty for a downloaded package: "()" followed by the modified mark.
    QVERIFY(TreeText(*m_window, m_window->CurrentPackage()).endsWith("() *"));

    (*m_messages)->Answers.push_back(TAnswer::Yes);
    (*m_messages)->FileNames.push_back(QStringList()); // the save dialog is cancelled: the package stays open and modified
    m_window->actClosePackage->trigger();
    QCOMPARE(m_window->PackageModel()->PackageCount(), 1);
    QVERIFY(m_window->CurrentPackage()->GetModified());

    const QString target = m_files->FilePath("downloaded");
    (*m_messages)->Answers.push_back(TAnswer::Yes);
    (*m_messages)->FileNames.push_back({target});
    m_window->actClosePackage->trigger();
    QCOMPARE(m_window->PackageModel()->PackageCount(), 0);
    QVERIFY(QFile::exists(target + ".pkg"));
}

// Closing with unsaved data asks whether to quit without saving: No refuses the close and keeps
// the window, and Yes closes it. Destroying the window writes the settings file. A new window with
// nothing unsaved closes without a question.
void TestMainWindow::quitAsksAboutUnsavedData()
{
    const QString a = WritePackage(m_files->FilePath("a.pkg"), Minimal());
    m_window->OpenPackageFiles({a});
    m_window->CurrentPackage()->Reports()[0]->SetModified(true);
    (*m_messages)->Answers.push_back(TAnswer::No);
    // QWidget::close returns false when the close event is ignored.
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE((*m_messages)->Shown.back().Text,
             QStringLiteral("Есть несохраненные данные.\r\nВыйти без сохранения?"));
    QVERIFY(m_window->CurrentPackage()->GetModified());
    (*m_messages)->Answers.push_back(TAnswer::Yes);
    QVERIFY(m_window->close());
    m_window.reset();
    // The settings file is written when the program ends.
    QVERIFY(QFile::exists(m_program->File("TallixIniFile.xml")));

    m_window = std::make_unique<TfmReports>();
    m_window->show();
    // Count before closing, to prove the close adds no message.
    const size_t shown = (*m_messages)->Shown.size();
    QVERIFY(m_window->close()); // nothing unsaved: no question
    QCOMPARE((*m_messages)->Shown.size(), shown);
    m_window.reset();
}

// Choosing Russian shows a plain message that it takes effect after a restart, and the checked
// language switches at once. The choice is written to the settings file when the window is
// destroyed and is checked again in the next window.
void TestMainWindow::languageChoiceIsStoredForNextStart()
{
    m_window->mRu->trigger();
    QCOMPARE((*m_messages)->Shown.back().Kind, TMessageKind::mkPlain);
    QCOMPARE((*m_messages)->Shown.back().Text, QStringLiteral("Изменения вступят в силу после перезагрузки."));
    QVERIFY(m_window->mRu->isChecked() && !m_window->mUa->isChecked());
    QVERIFY(m_window->close());
    m_window.reset();
    QVERIFY(QString::fromUtf8(ReadFileBytes(m_program->File("TallixIniFile.xml"))).contains("<Language>ru</Language>"));
    m_window = std::make_unique<TfmReports>();
    QVERIFY(m_window->mRu->isChecked());
}

// The log switch starts off in every new window, even after it was on: making the window disables
// logging and removes the old log file.
void TestMainWindow::logSwitchStartsOff()
{
    QVERIFY(!m_window->miLog->isChecked());
    m_window->miLog->trigger();
    // The switch sets the global LoggingEnabled flag; WriteLog then creates the log file.
    QVERIFY(LoggingEnabled);
    WriteLog("[Test]", "x");
    QVERIFY(QFile::exists(LogFileName()));
    QVERIFY(m_window->close());
    m_window = std::make_unique<TfmReports>();
    QVERIFY(!LoggingEnabled);
    QVERIFY(!m_window->miLog->isChecked());
    QVERIFY(!QFile::exists(LogFileName())); // the old log goes when the window is made
}

// Return on the info node and a mouse double click each open the information window once. A zero
// timer reads its two-column grid as name=value pairs and closes it.
void TestMainWindow::informationWindowShowsHeader()
{
    const QString a = WritePackage(m_files->FilePath("a.pkg"), Minimal());
    m_window->OpenPackageFiles({a});
    QStringList cells;
    int windows = 0;
    auto readWindow = [&] {
        // The window is modal, so it is read from a timer that fires inside its loop; readWindow
        // must be called before each opening because a single shot fires only once.
        QTimer::singleShot(0, [&] {
            auto* info = qobject_cast<TfmInfo*>(QApplication::activeModalWidget());
            if (!info)
                return;
            ++windows;
            cells.clear();
            for (int row = 0; row < info->Grid()->rowCount(); ++row)
                cells << info->Grid()->item(row, 0)->text() + "=" + info->Grid()->item(row, 1)->text();
            info->findChild<QPushButton*>("btnClose")->click();
        });
    };
    const QModelIndex infoNode = m_window->PackageModel()->IndexOf(m_window->CurrentPackage()->Info());
    QTreeView* tree = m_window->PackageTree();
    tree->setCurrentIndex(infoNode);
    readWindow();
    QTest::keyClick(tree, Qt::Key_Return); // the keyboard way of a double click
    QCOMPARE(windows, 1);
    QCOMPARE(cells, QStringList({"Тип пакета=request", "Версия пакета=1.4", "Организация=Факультет прикладної математики",
                                 "Код организации=0042", "Локализация=Не загружена. Требуется версия: 3"}));
    readWindow();
    // A real double click: the first click, then the second one that the system reports as a double click.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(infoNode).center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(infoNode).center());
    QCOMPARE(windows, 2); // one window per double click
}

// Real message boxes. An error has the title Error and only OK. A question with cancel has the
// title Confirm and No, Yes and Cancel, and one without cancel has only No and Yes. Each pressed
// button maps to the matching answer.
void TestMainWindow::guiMessageBoxesHaveToolkitTitles()
{
    TGuiServices gui;
    QString title;
    QStringList buttons;
    auto inspect = [&](const QString& press) {
        // press is captured by value because inspect returns before the timer fires; the other
        // variables belong to the test and outlive the box.
        QTimer::singleShot(0, [&, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            buttons.clear();
            QAbstractButton* target = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
                if (b->text() == press)
                    target = b;
            }
            // Sorted so the check does not depend on the platform's button order.
            buttons.sort();
            if (target)
                target->click();
        });
    };
    inspect("OK");
    gui.Show(TMessageKind::mkError, "x");
    QCOMPARE(title, QStringLiteral("Error"));
    QCOMPARE(buttons, QStringList({"OK"}));
    inspect("&No");
    QCOMPARE(gui.Ask("y", true), TAnswer::No);
    QCOMPARE(title, QStringLiteral("Confirm"));
    QCOMPARE(buttons, QStringList({"&No", "&Yes", "Cancel"}));
    inspect("Cancel");
    QCOMPARE(gui.Ask("y", true), TAnswer::Cancel);
    inspect("&Yes");
    QCOMPARE(gui.Ask("y", false), TAnswer::Yes);
    QCOMPARE(buttons, QStringList({"&No", "&Yes"}));
}

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
