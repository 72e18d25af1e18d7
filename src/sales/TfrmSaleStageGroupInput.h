#pragma once

#include <QDate>
#include <QDialog>

class QComboBox;
class QDateEdit;

namespace vcrm {

// The stage group and start date from which a project's stages are laid out.
class TfrmSaleStageGroupInput : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSaleStageGroupInput(QWidget* parent);

    // Shows the dialog with Start (today when not valid) and the groups of
    // the stage-group list; true on OK, with the chosen group (0 for none)
    // and the date (today when the box holds no valid date).
    bool Ask(qint64& GroupId, QDate& Start);

    QComboBox* edtSaleGroup() const { return m_group; }
    QDateEdit* edtStartDate() const { return m_start; }
    // The "..." button: the stage-group dictionary in pick mode.
    void btnSaleStageClick();

private:
    void fillGroups(qint64 CurrentId);

    QComboBox* m_group;
    QDateEdit* m_start;
};

} // namespace vcrm
