#pragma once

#include <QByteArray>
#include <QDialog>

#include <memory>

class QAction;
class QListWidget;
class QPushButton;
class QTimer;
class TZrJvFormStorage;

// The list of the server's open requests: fetched once, shortly after the dialog shows, every entry ticked.
// OK downloads the ticked requests as one package and closes the dialog; the package's "data.xml" is then
// in Package(). A download that fails keeps the dialog open, so that the user can try again or cancel.
class TfmGetRequests : public QDialog
{
    Q_OBJECT

public:
    explicit TfmGetRequests(QWidget* parent = nullptr);
    ~TfmGetRequests() override;

    const QByteArray& Package() const { return m_package; }
    // The ids of the ticked entries, joined for the server: "12,15".
    QString SelectedIds() const;

    QListWidget* cbRequestList;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QAction* actOk;
    QAction* actCancel;
    QTimer* tGetRequestList;

protected:
    void done(int result) override;

private:
    void GetRequestList();
    void Ok();

    std::unique_ptr<TZrJvFormStorage> m_storage;
    QByteArray m_package;
};

// Shows the dialog modally; returns the "data.xml" of the downloaded package, empty when none was downloaded.
QByteArray ShowRequestList(QWidget* parent);
