#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TZrJvFormStorage;

// The local-data choice offered when a package opens: keep the package's local data, take it from the
// student-records database, or merge a local-data file.
class TfmLocalizationSelect : public QDialog
{
    Q_OBJECT

public:
    TfmLocalizationSelect(const QString& packageFileName, bool loaded, QWidget* parent = nullptr);
    ~TfmLocalizationSelect() override;

    // After "OK": "" to keep, the database marker, or the chosen file's name; "" when closed otherwise.
    QString Choice() const { return m_choice; }

    QLineEdit* eReportFileName = nullptr;
    QLabel* lLocalizationState = nullptr;
    QRadioButton* rbLocalizationReport = nullptr;
    QRadioButton* rbLocalizationAddVenlor = nullptr;
    QRadioButton* rbLocalizationAddFile = nullptr;
    QLineEdit* fneLocalization = nullptr;
    QPushButton* btnLocalizationFile = nullptr;
    QPushButton* btnOk = nullptr;

    void done(int result) override;

private:
    void Ok();
    void ChooseFile();
    void FileOptionToggled();

    std::unique_ptr<TZrJvFormStorage> m_storage;
    QString m_choice;
};

// Shows the choice for a package file; loaded says whether the package holds local data already.
QString SelectLocalization(const QString& packageFileName, bool loaded, QWidget* parent = nullptr);
