/*
 * Previews a template in a read-only message view, starting from an emptied state for each
 * template shown.
 */
#include "mail/TfmMailTemplateContent.h"

#include "mail/TfmEmailContent.h"

#include <QTextEdit>
#include <QVBoxLayout>

namespace vcrm {

TfmMailTemplateContent::TfmMailTemplateContent(QWidget* parent)
    : QWidget(parent), m_content(new TfmEmailContent(true, this))
{
    setObjectName(QStringLiteral("fmMailTemplateContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
}

void TfmMailTemplateContent::ShowTemplate(qint64 templateId, QWidget* grid)
{
    m_templateId = templateId;
    // The view is reused, so the previous template's files are dropped first; their panel comes
    // back after loading if the new template has some.
    m_content->ClearAttachments();
    m_content->HideAttachments();
    if (templateId <= 0)
        m_content->SetDocumentHTML(TfmEmailContent::EmptyMessageHtml());
    else
        m_content->LoadTemplate(templateId);
    if (!m_content->Attachments().isEmpty())
        m_content->ShowAttachments();
    if (grid && grid->isVisible())
        grid->setFocus();
}

} // namespace vcrm

#include "moc_TfmMailTemplateContent.cpp"
