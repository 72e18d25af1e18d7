#pragma once

#include "framework/templates/IDetailPage.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

namespace vcrm {

class DataGrid;
class TWebStyleButton;
class TfrmStageInSaleEdit;

// The stages page of a project: the stage list of dmSales with Add, Edit,
// Copy and Delete, and the fill of a new project's stages from a stage
// group. Adding, copying, deleting and filling need the write right on the
// project; Edit opens the dialog read-only without it.
class TfmSaleStages : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    explicit TfmSaleStages(QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;
    void UpdateButtons();

    void AddStage();
    void EditStage();
    void CopyStage();
    void DeleteStage();
    // Lays out the stages of GroupId from Start for the project shown; a
    // project that has stages already is asked about first. The number of
    // stages written (0 when refused or declined).
    int FillFromGroup(qint64 GroupId, const QDate& Start);
    // Asks for the group and the start (the project's start date) and fills.
    void FillStages();
    // The stage-group dialog (made once, kept): group and start date; false when cancelled.
    static bool AskStageGroup(QWidget* Parent, qint64& GroupId, QDate& Start);

    DataGrid* grdStage() const { return m_grid; }
    TWebStyleButton* btnNewStage() const { return m_btnNew; }
    TWebStyleButton* btnEditStage() const { return m_btnEdit; }
    TWebStyleButton* btnCopyStage() const { return m_btnCopy; }
    TWebStyleButton* btnDeleteStage() const { return m_btnDelete; }
    TWebStyleButton* btnFillStages() const { return m_btnFill; }
    // The one stage dialog of the program, made on first use.
    static TfrmStageInSaleEdit* StageDialog(QWidget* Owner);

Q_SIGNALS:
    // The stages of the project changed (written, deleted, filled).
    void stagesChanged();

private:
    bool keyPressed(int Key, Qt::KeyboardModifiers Modifiers);
    bool eventFilter(QObject* watched, QEvent* event) override;

    DataGrid* m_grid;
    TWebStyleButton* m_btnNew;
    TWebStyleButton* m_btnEdit;
    TWebStyleButton* m_btnCopy;
    TWebStyleButton* m_btnDelete;
    TWebStyleButton* m_btnFill;
    bool m_editable = false;
    qint64 m_saleId = 0;
};

} // namespace vcrm
