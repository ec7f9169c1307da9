#pragma once

#include <QDialog>

#include <vector>

class QListWidget;
class TNoteHistory;
class TfmReport;
struct TKnownPackage;

// "Сравнить с предыдущим периодом...": the user picks an earlier package (the one compared last is proposed, the
// packages the history knows for the report are listed, any other file can be chosen), the same report is found
// in it and the comparison window opens. Neither package is changed.
void CompareWithEarlierPeriod(TfmReport& window, TNoteHistory* history);

// The choice of the earlier package: a list of known packages and "Другой файл...".
class TfmChoosePeriod : public QDialog
{
    Q_OBJECT

public:
    TfmChoosePeriod(const std::vector<TKnownPackage>& packages, QWidget* parent = nullptr);
    // The chosen file; "" when none.
    QString FileName() const;

    QListWidget* lbPackages;

private:
    void Browse();

    QString m_browsed;
};
