#pragma once

#include <QWidget>

namespace vcrm {

class TfmEmailContent;

// The preview of a template: its body and files in a read-only message view.
class TfmMailTemplateContent : public QWidget
{
    Q_OBJECT
public:
    explicit TfmMailTemplateContent(QWidget* parent = nullptr);

    TfmEmailContent* HTML() const { return m_content; }
    // Shows a stored template (0: the empty message); `grid` gets the focus back.
    void ShowTemplate(qint64 templateId, QWidget* grid = nullptr);
    qint64 TemplateId() const { return m_templateId; }

private:
    TfmEmailContent* m_content;
    qint64 m_templateId = 0;
};

} // namespace vcrm
