#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportPreview.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace vcrm {

class TWebPanel;
class TWebStyleLabel;

// The frame in which a prepared report is shown in place of a section: its
// preview, printing, opening and saving prepared reports, page views, zoom
// and export.
class TfmReportPreview : public QWidget
{
    Q_OBJECT
public:
    // Asks for a file name (empty: cancelled); the proposal is a file name.
    using FileChooser = std::function<QString(const QString& caption, const QString& proposed, const QString& filter)>;
    // Asks a yes/no question; true for yes.
    using Question = std::function<bool(const QString& text)>;

    explicit TfmReportPreview(QWidget* parent = nullptr);
    ~TfmReportPreview() override;

    // Shows a prepared report with its name above it.
    void ShowReport(const QString& name, std::shared_ptr<const PreparedReport> report);

    ReportPreview* frPreview;
    QWidget* pnlReportName;
    QLabel* lblReportCaption;
    TWebPanel* pnlAction;
    TWebPanel* pnlView;

    // The commands of the " Action" and " View" panels.
    void PrintReport();
    void OpenFromFile();
    void SaveToFile();
    void WebStyleLabel6Click(); // Export...
    void OnePage();
    void TwoPages();
    void PageWidth();
    void DecreaseZoom();
    void IncreaseZoom();

    // Dialogs, replaceable for tests; by default the program's own.
    void setSaveFileChooser(FileChooser chooser) { m_saveChooser = std::move(chooser); }
    void setOpenFileChooser(FileChooser chooser) { m_openChooser = std::move(chooser); }
    void setQuestion(Question question) { m_question = std::move(question); }
    // What "open with its program" does after an export; default: the desktop's.
    void setFileOpener(std::function<void(const QString&)> opener) { m_opener = std::move(opener); }

private:
    TWebStyleLabel* addCommand(TWebPanel* panel, const QString& caption, void (TfmReportPreview::*command)());

    FileChooser m_saveChooser;
    FileChooser m_openChooser;
    Question m_question;
    std::function<void(const QString&)> m_opener;
};

extern TfmReportPreview* fmReportPreview;

} // namespace vcrm
