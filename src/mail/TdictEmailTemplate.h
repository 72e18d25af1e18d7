#pragma once

#include "framework/dictionaries/TdictTreeTemplate.h"

class QSplitter;
class QWidget;

namespace vcrm {

class TfmMailTemplateContent;
class TfrmEmailTemplateEdit;

// "Message templates": the templates the user sees (shared ones and his own
// private ones) sorted into groups, with a live preview of the focused
// template. Non-administrators change only their private templates.
class TdictEmailTemplate : public TdictTreeTemplate
{
    Q_OBJECT
public:
    explicit TdictEmailTemplate(QWidget* parent = nullptr);

    TfmMailTemplateContent* PreviewFrame() const { return m_preview; }
    QWidget* pnlContent() const { return m_pnlContent; }

    void UpdateReadOnly() override;
    void UpdateButtons() override;
    void FilterByGroup(qint64 GroupId, int IsRoot) override;
    void MoveItemToGroup(qint64 ItemId, qint64 GroupId) override;
    void OpenTree() override;
    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void grdDataDblClick() override;
    void grdDataCustomDrawCell(GridCellStyle& cell) override;
    // Shows the focused template in the preview.
    void RefreshPreview();

protected:
    void FormShow() override;

private:
    TfrmEmailTemplateEdit* templateEditor() const;
    qint64 focusedId() const;
    void afterEdit(bool posted);

    QWidget* m_pnlContent = nullptr;
    TfmMailTemplateContent* m_preview = nullptr;
};

} // namespace vcrm
