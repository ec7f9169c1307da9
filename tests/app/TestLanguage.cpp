/*
 * Tests how the program picks and applies its interface language. One group checks which language
 * is chosen at start from the stored setting and the catalogues on disk, and how ChooseLanguage
 * stores a new choice for the next start. Another checks the order in which the program and
 * toolkit catalogues are searched, and how TranslateWindow rewrites the texts of a widget tree.
 * Catalogues are found through SetProgramFilePath in the build directory, or are copied into a
 * TProgramDirScope. A TLanguageScope in each test resets the path and language on exit, and
 * SeeMessageBox captures modal message boxes from a timer.
 */
#include "TestSupport.h"

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/MainSettings.h"
#include "base/Security.h"
#include "base/Settings.h"
#include "app/ui/GuiServices.h"
#include "base/ui/TranslateWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {
// Directory of the built program, fixed at build time by the TALLIX_BIN_DIR macro; pointing the
// program path there makes its catalogues available.
const QString BinDir = QStringLiteral(TALLIX_BIN_DIR);

// What SeeMessageBox read from the box; Buttons is sorted, so comparisons do not depend on button
// order.
struct TBoxSeen
{
    QString Title;
    QString Text;
    QStringList Buttons;
};

// Runs show(), which opens a modal message box, and records what the box showed before dismissing it.
TBoxSeen SeeMessageBox(const std::function<void()>& show)
{
    TBoxSeen seen;
    // The timer is started before show() because show() blocks in the box's own event loop; the
    // timer keeps firing inside that loop every 5 ms until a QMessageBox is the active modal
    // widget.
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopping first keeps the handler from running again while the box closes.
        timer.stop();
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        for (QAbstractButton* button : box->buttons())
            seen.Buttons << button->text();
        seen.Buttons.sort();
        // Rejecting the box ends its event loop, so show() returns and the recorded values are
        // handed back.
        box->reject();
    });
    timer.start();
    show();
    return seen;
}

// A grid column as a window may hold it: names and formats that must reach the data unchanged.
class TColumnLike : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString fieldName MEMBER FieldName)
    Q_PROPERTY(QString DisplayFormat MEMBER DisplayFormat)
    Q_PROPERTY(QString caption MEMBER Caption)

public:
    using QObject::QObject;
    // All three are exposed through Q_PROPERTY, so TranslateWindow sees them like any widget
    // property; the test expects only Caption to be translated.
    QString FieldName, DisplayFormat, Caption;
};

// Restores the program path and the language a test changed.
class TLanguageScope
{
public:
    ~TLanguageScope()
    {
        // Runs at scope exit, also when a failing QCOMPARE returns early, so a failed test does
        // not leave the program path or language changed for the next one.
        SetProgramFilePath(QString());
        UseLanguage(QStringLiteral("ru"));
    }
};
} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void languageAtStart_data();
    void languageAtStart();
    void choosingALanguageTakesEffectAtTheNextStart();
    void lookupOrderOfTheDomains();
    void unreadableCatalogueLeavesSourceTexts();
    void translateWindowReachesEveryText();
    void translateWindowLeavesNamesDataAndExcludedObjects();
};

void TestLanguage::initTestCase()
{
    // Done once for the whole test case, before any test shows a dialog or button box.
    RegisterToolkitDomain();
    RegisterToolkitDomain(); // a second call must not stack a second translator
    QCOMPARE(QCoreApplication::instance()->findChildren<QTranslator*>().size(), 1);
}

void TestLanguage::languageAtStart_data()
{
    QTest::addColumn<QString>("stored"); // null: no "Language" in the settings file
    QTest::addColumn<bool>("catalogues");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("errorTitle");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("confirmTitle");
    QTest::addColumn<QStringList>("answers"); // sorted
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("standardCancel");

    const QStringList ua{QStringLiteral("&Ні"), QStringLiteral("&Так"), QStringLiteral("Скасувати")};
    const QStringList ru{QStringLiteral("&Да"), QStringLiteral("&Нет"), QStringLiteral("Отмена")};
    const QStringList en{QStringLiteral("&No"), QStringLiteral("&Yes"), QStringLiteral("Cancel")};
    const QString uaMessage = QStringLiteral("Помилка декодування.");
    const QString ruMessage = QStringLiteral("Ошибка декодирования.");
    // With no stored value, or with an unsupported code such as "en", the choice falls back to
    // "ua"; the "RU" row shows that codes compare without case.
    QTest::newRow("no value: Ukrainian") << QString() << true << "ua" << "Помилка" << "Гаразд" << "Підтвердження"
                                         << ua << uaMessage << "Скасувати";
    QTest::newRow("ua") << "ua" << true << "ua" << "Помилка" << "Гаразд" << "Підтвердження" << ua << uaMessage
                        << "Скасувати";
    QTest::newRow("ru: toolkit from its Russian catalogue")
        << "ru" << true << "ru" << "Ошибка" << "ОК" << "Подтверждение" << ru << ruMessage << "Отмена";
    QTest::newRow("RU") << "RU" << true << "ru" << "Ошибка" << "ОК" << "Подтверждение" << ru << ruMessage << "Отмена";
    QTest::newRow("en: Ukrainian") << "en" << true << "ua" << "Помилка" << "Гаразд" << "Підтвердження" << ua
                                   << uaMessage << "Скасувати";
    // With no catalogues copied, every text stays in its source form: English for the toolkit's
    // titles and buttons, Russian for the program's message.
    QTest::newRow("ua without catalogues: source texts")
        << "ua" << false << "ua" << "Error" << "OK" << "Confirm" << en << ruMessage << "Cancel";
}

void TestLanguage::languageAtStart()
{
    QFETCH(QString, stored);
    QFETCH(bool, catalogues);
    QFETCH(QString, code);
    QFETCH(QString, errorTitle);
    QFETCH(QString, ok);
    QFETCH(QString, confirmTitle);
    QFETCH(QStringList, answers);
    QFETCH(QString, message);
    QFETCH(QString, standardCancel);

    TLanguageScope restore;
    TProgramDirScope program;
    if (catalogues)
        program.CopyCatalogues();
    // A null "stored" writes no Language element at all, so the setting is absent rather than
    // empty.
    const QString language = stored.isNull() ? QString() : QStringLiteral("<Language>%1</Language>").arg(stored);
    // The settings file is written before TMainSettings is created, so RestoreSettings reads this
    // value.
    WriteFileBytes(program.File(QStringLiteral("TallixIniFile.xml")),
                   QStringLiteral("<Configuration><fmReports><values>%1</values></fmReports></Configuration>")
                       .arg(language)
                       .toUtf8());
    TMainSettings settings;
    settings.RestoreSettings();
    // SelectLanguage maps the stored text to the language actually used, and that language also
    // becomes CurrentLanguage.
    QCOMPARE(SelectLanguage(ReadSetting(QStringLiteral("Language")).toString()), code);
    QCOMPARE(CurrentLanguage(), code);

    // The GUI services make errors and questions appear as real message boxes; the previous
    // services are put back right after both boxes are captured.
    auto previous = SetUiServices(std::make_unique<TGuiServices>());
    // A system message, raised and shown as the program does it.
    const TBoxSeen error = SeeMessageBox([] { Guarded([] { DecodeString(QStringLiteral("AAAA"), 1); }); });
    const TBoxSeen question = SeeMessageBox([] { AskConfirmation(QStringLiteral("?"), true); });
    SetUiServices(std::move(previous));

    QCOMPARE(error.Title, errorTitle);
    QCOMPARE(error.Buttons, QStringList{ok});
    QCOMPARE(error.Text, message);
    QCOMPARE(question.Title, confirmTitle);
    QCOMPARE(question.Buttons, answers);
    // The toolkit's own standard buttons go through the same catalogues.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), standardCancel);
}

void TestLanguage::choosingALanguageTakesEffectAtTheNextStart()
{
    // TTestGuard collects the messages shown during the test in Shown, which is checked below
    // instead of a dialog.
    TTestGuard messages;
    TLanguageScope restore;
    TProgramDirScope program;
    program.CopyCatalogues();
    {
        TMainSettings settings;
        settings.RestoreSettings();
        // Nothing is stored yet, so the start falls back to "ua".
        QCOMPARE(SelectLanguage(ReadSetting(QStringLiteral("Language")).toString()), QStringLiteral("ua"));
        ChooseLanguage(QStringLiteral("ru"));
        ChooseLanguage(QStringLiteral("ru")); // the active choice again: stored and announced again
        // Each call gives one plain notice, in the running language, that the change applies after
        // a restart.
        QCOMPARE(int(messages->Shown.size()), 2);
        for (const auto& shown : messages->Shown) {
            QCOMPARE(shown.Kind, TMessageKind::mkPlain);
            QCOMPARE(shown.Text, QStringLiteral("Зміни набудуть чинності після перезапуску програми."));
        }
        QCOMPARE(ReadSetting(QStringLiteral("Language")), QVariant(QStringLiteral("ru")));
        // The running interface stays Ukrainian.
        QCOMPARE(CurrentLanguage(), QStringLiteral("ua"));
        QCOMPARE(Translate("Ошибка"), QStringLiteral("Помилка"));
        // The free SaveSettings writes the chosen "ru"; a new TMainSettings reads it back after
        // this block ends.
        SaveSettings();
    }
    TMainSettings settings;
    settings.RestoreSettings();
    QCOMPARE(SelectLanguage(ReadSetting(QStringLiteral("Language")).toString()), QStringLiteral("ru"));
    // Under "ru" program texts come back as written, while toolkit texts still go through the
    // Russian toolkit catalogue.
    QCOMPARE(Translate("Ошибка"), QStringLiteral("Ошибка"));
    QCOMPARE(TranslateToolkit(QStringLiteral("Cancel")), QStringLiteral("Отмена"));
}

void TestLanguage::lookupOrderOfTheDomains()
{
    TLanguageScope restore;
    SetProgramFilePath(BinDir + QStringLiteral("/tallix"));
    UseLanguage(QStringLiteral("ua"));
    // "Information" is in both catalogues only in English; "Информация" only in the program's.
    QCOMPARE(TranslateToolkit(QStringLiteral("Информация")), QStringLiteral("Інформація"));
    QCOMPARE(TranslateToolkit(QStringLiteral("Information")), QStringLiteral("Інформація"));
    QCOMPARE(Translate("Information"), QStringLiteral("Information")); // program texts never reach the toolkit's
    // A text absent from the catalogue comes back unchanged.
    QCOMPARE(Translate("Нет такого текста"), QStringLiteral("Нет такого текста"));
    QCOMPARE(Translate(""), QString()); // not the catalogue header
    // The translation keeps both %s placeholders, so it can still be filled by Fmt.
    QCOMPARE(Translate("Не удалось записать файл \"%s\": %s"), QStringLiteral("Не вдалося записати файл \"%s\": %s"));
}

void TestLanguage::unreadableCatalogueLeavesSourceTexts()
{
    TLanguageScope restore;
    TProgramDirScope program;
    // Catalogues are looked up as default.mo and toolkit.mo under locale/<code>/LC_MESSAGES; both
    // files written here cannot be read as catalogues.
    QDir().mkpath(program.File(QStringLiteral("locale/ua/LC_MESSAGES")));
    WriteFileBytes(program.File(QStringLiteral("locale/ua/LC_MESSAGES/default.mo")), QByteArray(64, '\x7f'));
    WriteFileBytes(program.File(QStringLiteral("locale/ua/LC_MESSAGES/toolkit.mo")), QByteArray("\xde\x12\x04\x95", 4));
    // UseLanguage still switches to "ua" although neither catalogue loads; texts simply stay
    // untranslated.
    UseLanguage(QStringLiteral("ua"));
    QCOMPARE(CurrentLanguage(), QStringLiteral("ua"));
    QCOMPARE(Translate("Ошибка"), QStringLiteral("Ошибка"));
    QCOMPARE(TranslateToolkit(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
}

void TestLanguage::translateWindowReachesEveryText()
{
    TLanguageScope restore;
    SetProgramFilePath(BinDir + QStringLiteral("/tallix"));
    UseLanguage(QStringLiteral("ua"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Отчет"));
    // Menu and action texts go through SourceText, and the checks below expect them translated
    // like plain strings.
    QMenu* menu = window.menuBar()->addMenu(SourceText("Язык"));
    auto* group = new QActionGroup(&window);
    QAction* ru = menu->addAction(SourceText("Русский"));
    QAction* ua = menu->addAction(SourceText("Украинский"));
    group->addAction(ru);
    group->addAction(ua);
    // Only "ua" gets its own tooltip; "ru" has none, so its tooltip follows its text, as the check
    // at the end shows.
    ua->setToolTip(QStringLiteral("Информация"));
    // The action is not a child of the window and is reachable only through window.actions(); the
    // test still expects it translated.
    QAction shared(QStringLiteral("Справочники")); // not a child of the window
    window.addAction(&shared);

    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    auto* label = new QLabel(QStringLiteral("Справочники"), central);
    label->setToolTip(QStringLiteral("Справочник"));
    auto* button = new QPushButton(QStringLiteral("Отчеты"), central);
    auto* edit = new QLineEdit(central);
    edit->setPlaceholderText(QStringLiteral("Справочник пользователя"));
    auto* combo = new QComboBox(central);
    combo->addItems({QStringLiteral("Отчет"), QStringLiteral("Ошибка")});
    auto* list = new QListWidget(central);
    list->addItem(QStringLiteral("Информация"));
    auto* tree = new QTreeWidget(central);
    tree->setHeaderLabels({QStringLiteral("Отчеты"), QStringLiteral("Справочники")});
    // Item texts, section headers, tab texts and tooltips, and model header data are not widget
    // properties; each is checked separately below.
    auto* treeItem = new QTreeWidgetItem(tree, {QStringLiteral("Отчет")});
    auto* child = new QTreeWidgetItem(treeItem, {QStringLiteral("Справочник")});
    auto* table = new QTableWidget(1, 1, central);
    table->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Ошибка")));
    auto* tabs = new QTabWidget(central);
    tabs->addTab(new QWidget, QStringLiteral("Справочники"));
    tabs->setTabToolTip(0, QStringLiteral("Отчеты"));
    auto* model = new QStandardItemModel(0, 1, &window);
    model->setHorizontalHeaderLabels({QStringLiteral("Отчет")});
    auto* view = new QTableView(central);
    view->setModel(model);
    auto* buttons = new QDialogButtonBox(central);
    // An English button text is expected to come out as the toolkit's translation.
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);

    TranslateWindow(&window);
    TranslateWindow(&window); // a second pass changes nothing

    QCOMPARE(window.windowTitle(), QStringLiteral("Звіт"));
    QCOMPARE(menu->title(), QStringLiteral("Мова"));
    QCOMPARE(ru->text(), QStringLiteral("Російська"));
    QCOMPARE(ua->text(), QStringLiteral("Українська"));
    QCOMPARE(ua->toolTip(), QStringLiteral("Інформація"));
    QCOMPARE(ru->toolTip(), QStringLiteral("Російська")); // still follows the text
    QCOMPARE(shared.text(), QStringLiteral("Довідники"));
    QCOMPARE(label->text(), QStringLiteral("Довідники"));
    QCOMPARE(label->toolTip(), QStringLiteral("Довідник"));
    QCOMPARE(button->text(), QStringLiteral("Звіти"));
    QCOMPARE(edit->placeholderText(), QStringLiteral("Довідник користувача"));
    QCOMPARE(combo->itemText(0), QStringLiteral("Звіт"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Помилка"));
    QCOMPARE(list->item(0)->text(), QStringLiteral("Інформація"));
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Звіти"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Довідники"));
    QCOMPARE(treeItem->text(0), QStringLiteral("Звіт"));
    QCOMPARE(child->text(0), QStringLiteral("Довідник"));
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Помилка"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Довідники"));
    QCOMPARE(tabs->tabToolTip(0), QStringLiteral("Звіти"));
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Звіт"));
    QCOMPARE(cancel->text(), QStringLiteral("Скасувати"));
}

void TestLanguage::translateWindowLeavesNamesDataAndExcludedObjects()
{
    TLanguageScope restore;
    SetProgramFilePath(BinDir + QStringLiteral("/tallix"));
    UseLanguage(QStringLiteral("ua"));

    QWidget window;
    window.setObjectName(QStringLiteral("Отчет"));
    // The fieldName and DisplayFormat properties hold data and must stay as written, while caption
    // on the same object is translated.
    auto* column = new TColumnLike(&window);
    column->FieldName = QStringLiteral("Отчет");
    column->DisplayFormat = QStringLiteral("Ошибка");
    column->Caption = QStringLiteral("Отчеты");
    auto* edit = new QLineEdit(&window);
    // A style sheet is not a text and must stay unchanged, even when it matches a catalogue entry.
    edit->setStyleSheet(QStringLiteral("Ошибка"));
    auto* query = new QObject(&window);
    // The exclusion holds although the object name is set afterwards, and it also covers children:
    // the caption of "below" stays in Russian.
    ExcludeFromTranslation(query);
    query->setObjectName(QStringLiteral("qrPersons"));
    auto* below = new TColumnLike(query);
    below->Caption = QStringLiteral("Отчеты");
    auto* excludedLabel = new QLabel(QStringLiteral("Отчет"), &window);
    ExcludeFromTranslation(excludedLabel);
    // A text with no catalogue entry is left as it is.
    auto* unknown = new QLabel(QStringLiteral("Текст, которого нет в каталоге"), &window);

    TranslateWindow(&window);

    // The object name has a catalogue entry but is a name, not a text, so it stays.
    QCOMPARE(window.objectName(), QStringLiteral("Отчет"));
    QCOMPARE(column->FieldName, QStringLiteral("Отчет"));
    QCOMPARE(column->DisplayFormat, QStringLiteral("Ошибка"));
    QCOMPARE(column->Caption, QStringLiteral("Звіти")); // other text properties of the same object are texts
    QCOMPARE(edit->styleSheet(), QStringLiteral("Ошибка"));
    QCOMPARE(below->Caption, QStringLiteral("Отчеты"));
    QCOMPARE(excludedLabel->text(), QStringLiteral("Отчет"));
    QCOMPARE(unknown->text(), QStringLiteral("Текст, которого нет в каталоге"));
}

QTEST_MAIN(TestLanguage)
#include "TestLanguage.moc"
