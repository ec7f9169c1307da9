/*
 * Lists the server's open requests as a checklist and downloads the ticked ones. The constructor
 * builds the dialog and starts a single-shot timer. When the timer fires, GetRequestList fills the
 * list: every entry is ticked and keeps its server id in the item under IdRole. OK reads the
 * ticked ids through SelectedIds, downloads them as one package and accepts only when a package
 * came back. done stops the timer and saves the placement on every close, and ShowRequestList
 * hands the package to its caller.
 */
#include "net/ui/FmGetRequests.h"

#include "base/Dialogs.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/ZrJvFormStorage.h"
#include "base/ui/FormPlacement.h"
#include "base/ui/FmHelp.h"
#include "base/ui/TranslateWindow.h"
#include "net/RequestList.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Item data role that holds each entry's server id; SelectedIds reads it back with toInt, so ids
// are taken as int.
constexpr int IdRole = Qt::UserRole;
} // namespace

TfmGetRequests::TfmGetRequests(QWidget* parent)
    : QDialog(parent), cbRequestList(new QListWidget), btnOk(new QPushButton(TranslateToolkit(QStringLiteral("OK")))),
      btnCancel(new QPushButton(TranslateToolkit(QStringLiteral("Cancel")))), actOk(new QAction(this)),
      actCancel(new QAction(this)), tGetRequestList(new QTimer(this)),
      m_storage(std::make_unique<TZrJvFormStorage>(QStringLiteral("fmSiteConnect")))
{
    setObjectName(QStringLiteral("fmGetRequests"));
    setWindowTitle(SourceText("Список требований на сайте"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    cbRequestList->setObjectName(QStringLiteral("cbRequestList"));
    // Titles come from the server as they are.
    ExcludeFromTranslation(cbRequestList);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    actOk->setObjectName(QStringLiteral("actOk"));
    actCancel->setObjectName(QStringLiteral("actCancel"));
    tGetRequestList->setObjectName(QStringLiteral("tGetRequestList"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cbRequestList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    connect(actOk, &QAction::triggered, this, [this] { Guarded([this] { Ok(); }); });
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);

    TranslateWindow(this);
    SetHelpPage(this, QStringLiteral("requests.html"));
    // The default size is set before the stored placement is restored, so a saved size and
    // position replace it.
    resize(562, 290);
    ConnectFormPlacement(*m_storage, this);
    m_storage->RestoreFormPlacement();

    // The list is fetched once the dialog is on screen, so that the user sees where the progress belongs.
    tGetRequestList->setSingleShot(true);
    // The timer can only fire once exec runs the event loop, and by then the dialog is shown.
    tGetRequestList->setInterval(500);
    connect(tGetRequestList, &QTimer::timeout, this, [this] { Guarded([this] { GetRequestList(); }); });
    tGetRequestList->start();
}

TfmGetRequests::~TfmGetRequests() = default;

void TfmGetRequests::GetRequestList()
{
    tGetRequestList->stop();
    std::vector<TRequestEntry> entries;
    FetchRequestList(entries);
    // Each entry becomes a checkable item, ticked by default; an empty result leaves the list
    // empty and no row current.
    for (const TRequestEntry& entry : entries) {
        auto* item = new QListWidgetItem(entry.Text, cbRequestList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(IdRole, entry.Id);
    }
    if (cbRequestList->count() > 0)
        cbRequestList->setCurrentRow(0);
    cbRequestList->setFocus();
}

QString TfmGetRequests::SelectedIds() const
{
    std::vector<int> ids;
    for (int i = 0; i < cbRequestList->count(); ++i) {
        const QListWidgetItem* item = cbRequestList->item(i);
        if (item->checkState() == Qt::Checked)
            ids.push_back(item->data(IdRole).toInt());
    }
    // Ids follow the list's order and unticked items are skipped; Ok refuses to download when the
    // joined text is empty.
    return JoinRequestIds(ids);
}

void TfmGetRequests::Ok()
{
    const QString ids = SelectedIds();
    if (LoggingEnabled)
        WriteLog(QStringLiteral("[TfmGetRequests.actOkExecute]SelectRequests:"), ids);
    if (ids.isEmpty()) {
        ShowError(Translate("Не выбрано ни одного требования для загрузки с сайта."));
        return;
    }
    // The package is kept in the member, so Package() still holds it after exec returns.
    m_package = DownloadRequests(ids);
    // A failed download was shown in its progress window; the dialog stays for another try or Cancel.
    if (m_package.isEmpty())
        return;
    ShowInformation(Translate("Готово."));
    accept();
}

void TfmGetRequests::done(int result)
{
    // Closing before the half second is up stops the timer, so no list is fetched for a dialog
    // that has gone.
    tGetRequestList->stop();
    m_storage->SaveFormPlacement();
    QDialog::done(result);
}

QByteArray ShowRequestList(QWidget* parent)
{
    // Package() is read after exec, so a cancelled dialog, or one closed before any download
    // succeeded, gives an empty array.
    TfmGetRequests dialog(parent);
    dialog.exec();
    return dialog.Package();
}
