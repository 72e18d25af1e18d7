#pragma once

#include "platform/report/PreparedReport.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;

namespace vcrm {

class ReportPreview;

// The template designer: a source editor for the template's XML with syntax
// highlighting, a check of the template with the line and column of the first
// fault, and a preview pane that is prepared again on every save.
class ReportDesigner : public QWidget
{
    Q_OBJECT
public:
    // Prepares a template for the preview; throws Error when it cannot.
    using Preparer = std::function<PreparedReport(const QByteArray& templateXml)>;
    // Stores the saved template (for example into cm_Report.Body); may throw
    // Error (shown) or Abort (not stored, the user has been asked already).
    using Saver = std::function<void(const QByteArray& templateXml)>;

    explicit ReportDesigner(QWidget* parent = nullptr);
    ~ReportDesigner() override;

    void setTemplateText(const QByteArray& xml);
    QByteArray templateText() const;
    void setPreparer(Preparer preparer) { m_preparer = std::move(preparer); }
    void setSaver(Saver saver) { m_saver = std::move(saver); }

    // Checks the template; on a fault shows it with its position, puts the
    // cursor there and returns false.
    bool checkTemplate();
    // Checks, stores through the saver and prepares the preview again.
    // False when the check failed or the saver threw (the message is shown).
    bool save();
    // Prepares the preview from the editor's text; false on an error (shown).
    bool refreshPreview();

    QString statusText() const;
    QPlainTextEdit* editor() const { return m_editor; }
    ReportPreview* preview() const { return m_preview; }
    bool isModified() const;

Q_SIGNALS:
    void saved();

private:
    void showStatus(const QString& text, bool error);

    QPlainTextEdit* m_editor;
    ReportPreview* m_preview;
    QLabel* m_status;
    Preparer m_preparer;
    Saver m_saver;
};

} // namespace vcrm
