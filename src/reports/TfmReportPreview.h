#pragma once

#include "core/services/ISectionPageKeys.h"
#include "framework/templates/TfmBaseTemplate.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportPreview.h"

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QToolButton;

namespace vcrm {

class TMessageStrip;
class TWebPanel;
class TWebStyleLabel;

// The frame in which a prepared report is shown in place of a section: its
// preview with the page number and page buttons, printing, opening and
// saving prepared reports, page views, zoom and export.
class TfmReportPreview : public TfmBaseTemplate, public ISectionPageKeys
{
    Q_OBJECT
public:
    // A file the user chose and the file type (a filter such as "Adobe PDF
    // (*.pdf)") chosen with it; an empty name: cancelled.
    struct ChosenFile
    {
        ChosenFile(const QString& name = QString(), const QString& filter = QString()) : name(name), filter(filter) {}
        QString name;
        QString filter;
    };
    // Asks for a file name; the proposal is a file name.
    using FileChooser =
        std::function<ChosenFile(const QString& caption, const QString& proposed, const QString& filter)>;
    // Asks a yes/no question; true for yes.
    using Question = std::function<bool(const QString& text)>;
    // Sets the printer up with the user (pages, copies, device); false: cancelled.
    using PrintDialog = std::function<bool(QPrinter& printer, int pageCount)>;

    explicit TfmReportPreview(QWidget* parent = nullptr);
    ~TfmReportPreview() override;

    // Shows a prepared report with its name above it; what was drawn
    // differently than the template asks (cut texts and bands, missing
    // images) is said in the strip above the pages.
    void ShowReport(const QString& name, std::shared_ptr<const PreparedReport> report);

    ReportPreview* frPreview;
    QWidget* pnlReportName;
    QLabel* lblReportCaption;
    QLabel* lblPage;       // "Page N of M"
    QToolButton* btnFirstPage;
    QToolButton* btnPriorPage;
    QToolButton* btnNextPage;
    QToolButton* btnLastPage;
    TMessageStrip* pnlWarnings;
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

    // The main window's page keys (and the page buttons).
    void PriorPage() override;
    void NextPage() override;
    void FirstPage() override;
    void LastPage() override;

    void DeleteRecord() override {}

    // Dialogs, replaceable for tests; by default the program's own.
    void setSaveFileChooser(FileChooser chooser) { m_saveChooser = std::move(chooser); }
    void setOpenFileChooser(FileChooser chooser) { m_openChooser = std::move(chooser); }
    void setQuestion(Question question) { m_question = std::move(question); }
    void setPrintDialog(PrintDialog dialog) { m_printDialog = std::move(dialog); }
    // What "open with its program" does after an export; default: the desktop's.
    void setFileOpener(std::function<void(const QString&)> opener) { m_opener = std::move(opener); }

    // The file name with the extension of the chosen filter added when the
    // name ends in none of the types the dialog offered (`filters`).
    static QString WithChosenExtension(const QString& fileName, const QString& chosenFilter, const QString& filters);

private:
    // The report as the user knows it: the name shown above the pages.
    QString shownName(const PreparedReport& report) const;
    TWebStyleLabel* addCommand(TWebPanel* panel, const QString& caption, void (TfmReportPreview::*command)());
    QWidget* buildPageBar();
    void updatePageBar();

    FileChooser m_saveChooser;
    FileChooser m_openChooser;
    Question m_question;
    PrintDialog m_printDialog;
    std::function<void(const QString&)> m_opener;
};

extern TfmReportPreview* fmReportPreview;

} // namespace vcrm
