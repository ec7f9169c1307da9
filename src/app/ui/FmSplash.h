#pragma once

#include <QWidget>

class QLabel;

// The splash window shown while the program starts; also the About window, closed by a click on the picture.
class TfmSplash : public QWidget
{
    Q_OBJECT

public:
    explicit TfmSplash(bool asAbout, QWidget* parent = nullptr);

    bool IsAbout() const { return m_about; }
    QLabel* Label() const { return m_label; }

signals:
    void Closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_about;
    QLabel* m_label;
};

// The version compiled into the program.
QString ProgramVersion();
// Start-up: shown at once, the caller destroys it. About: modal until clicked or closed.
TfmSplash* ShowSplash(bool asAbout);
