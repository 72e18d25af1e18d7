#pragma once

#include "framework/templates/TfmInnerTemplate.h"

namespace vcrm {

class TfrmProcessEdit;

// The Processes section: the list of business processes (name and
// description). Administrators add, copy, edit and delete them in the
// process designer; everyone else opens them read-only.
class TfmProcess : public TfmInnerTemplate
{
    Q_OBJECT
public:
    explicit TfmProcess(QWidget* Owner);
    ~TfmProcess() override;

    TfrmProcessEdit* Designer() const;
    void UpdateButtons() override;
    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void DeleteRecord() override;
    QString RecordTable() const override { return QStringLiteral("cm_Process"); }

    // The one Processes section while it exists.
    static TfmProcess* Instance();
};

} // namespace vcrm
