#pragma once

#include <QDialog>

#include <memory>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TZrJvFormStorage;

// The server connection settings: the four addresses, the server user and password, the trusted certificate
// authorities and the proxy. OK writes them (passwords encoded) and saves the settings; Cancel writes nothing.
class TfmConnectSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TfmConnectSetup(QWidget* parent = nullptr);
    ~TfmConnectSetup() override;

    QLineEdit* eAuthorizationURL;
    QLineEdit* eRequestListURL;
    QLineEdit* eRequestURL;
    QLineEdit* eReportURL;
    QLineEdit* eUser;
    QLineEdit* ePassword;
    QLineEdit* eTrustedCAFile;
    QPushButton* btnTrustedCAFile;
    QCheckBox* cbUseProxy;
    QWidget* pnlProxy;
    QLineEdit* eProxyServer;
    QLineEdit* eProxyPort;
    QLineEdit* eProxyUser;
    QLineEdit* eProxyPassword;
    QAction* actOk;
    QAction* actCancel;

protected:
    void done(int result) override;

private:
    void FillFields();
    void UseProxyClick();
    void ChooseTrustedCAFile();
    void Ok();

    std::unique_ptr<TZrJvFormStorage> m_storage;
};

// Shows the dialog modally.
void ShowConnectSetup(QWidget* parent);
