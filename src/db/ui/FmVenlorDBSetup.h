#pragma once

#include <QDialog>

#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TZrJvFormStorage;

// The settings of the student-records database connection: product version, registry path, place of the
// database, sign-in request or stored credentials; a connection test; OK writes and saves the settings,
// Cancel writes nothing.
class TfmVenlorDBSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TfmVenlorDBSetup(QWidget* parent = nullptr);
    ~TfmVenlorDBSetup() override;

    QRadioButton* rbVenlor5;
    QRadioButton* rbVenlor6;
    QLineEdit* eVenlorRegPath;
    QAction* actGetRegVenlor;
    QGroupBox* rgDBConnect;
    QRadioButton* rbLocal;  // item index 0
    QRadioButton* rbServer; // item index 1
    QLineEdit* eServerName;
    QLineEdit* eDBName;
    QCheckBox* cbAutorisation;
    QLineEdit* eUserName;
    QLineEdit* ePassword;
    QAction* actCheckConnect;
    QAction* actOk;
    QAction* actCancel;

    // The item index of rgDBConnect: 0 on this computer, 1 on a server.
    int DBConnectIndex() const;
    void SetDBConnectIndex(int index);
    // What the registry gave for the product: "$Personal" (any letter case) means the database is on this
    // computer. When neither value is there (no key, or no registry on this system) nothing changes.
    void ApplyRegistryValues(const QString& server, const QString& path);
    // The database string the connection test uses.
    QString TestDatabaseString() const;

protected:
    void done(int result) override;

private:
    void FillFields();
    void UpdateEnabled();
    void GetRegVenlor();
    void CheckConnect();
    void Ok();

    QButtonGroup* m_products;
    QButtonGroup* m_places;
    std::unique_ptr<TZrJvFormStorage> m_storage;
};

// Shows the dialog modally; the settings are its output.
void EditDatabaseSettings(QWidget* parent);
