#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace vcrm {

// The start-up window: logo, status line and progress bar, borderless and on
// top of the others. The program body creates it and sets the status and the
// bar; it is closed at the end of start-up.
class TfrmProgress : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmProgress(QWidget* parent = nullptr);
    ~TfrmProgress() override;

    QLabel* lblStatus() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* image3() const { return m_image; }
    // The logo resource shown ("LOGO_EN" / "LOGO_RU"); empty before the first show.
    QString logoName() const { return m_logoName; }

protected:
    void showEvent(QShowEvent* event) override; // FormShow

private:
    QLabel* m_image = nullptr;        // child
    QLabel* m_status = nullptr;       // child
    QProgressBar* m_progress = nullptr; // child
    QString m_logoName;
};

extern TfrmProgress* frmProgress; // set by the program body; not owned here

} // namespace vcrm
