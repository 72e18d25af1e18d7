#pragma once

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;

namespace vcrm {

// Progress of a long report job (preparing, printing, exporting) with a
// Cancel button. The window appears only when the job lasts longer than
// half a second; Step lets the program paint and answer the button at most
// every tenth of a second and returns false once Cancel was pressed.
class TReportProgressWindow
{
public:
    explicit TReportProgressWindow(const QString& text);
    ~TReportProgressWindow();
    TReportProgressWindow(const TReportProgressWindow&) = delete;
    TReportProgressWindow& operator=(const TReportProgressWindow&) = delete;

    bool Step(qint64 done, qint64 total);

private:
    std::unique_ptr<QProgressDialog> m_dialog; // none without a widget application
    QElapsedTimer m_lastStep;
};

} // namespace vcrm
