#pragma once

#include "framework/templates/TfmSectionTemplate.h"

class QPlainTextEdit;

namespace vcrm {

class TWebTabSheet;
class TfmChangeLogData;

// The change-log section: the section template with the change log's own
// record list and one details page, tsDescription, with the current row's
// description. The log is the record of what happened: its description is
// written by the record writer only and shown read-only to everyone.
class TfmChangeLog : public TfmSectionTemplate
{
    Q_OBJECT
public:
    TfmChangeLog(QWidget* Owner, const QString& KeyName, int SectionId);
    ~TfmChangeLog() override;

    TfmChangeLogData& LogData() const;
    TWebTabSheet* tsDescription() const { return m_tsDescription; }
    QPlainTextEdit* Description() const { return m_description; }
    bool Activated() const { return m_activated; }

    void Initialize() override;
    void Activate() override;
    // The inherited behaviour, then the description page follows the record.
    void RecordChanged() override;

private:
    TWebTabSheet* m_tsDescription; // child
    QPlainTextEdit* m_description; // child
    bool m_activated = false;
};

} // namespace vcrm
