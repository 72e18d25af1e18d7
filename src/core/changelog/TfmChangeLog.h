#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace vcrm {

class TWebPageControl;
class TWebTabSheet;
class TfmChangeLogData;

// The change-log section: the list of logged changes and, below it, the
// details page tsDescription with the current row's description, read-only
// unless the user may delete the section's rows.
class TfmChangeLog : public QWidget
{
    Q_OBJECT
public:
    TfmChangeLog(QWidget* Owner, const QString& KeyName, int SectionId);
    ~TfmChangeLog() override;

    TfmChangeLogData& Data() const { return *m_data; }
    TWebPageControl* pcDetails() const { return m_details; }
    TWebTabSheet* tsDescription() const { return m_tsDescription; }
    QPlainTextEdit* Description() const { return m_description; }

    void Initialize();
    void Activate();
    bool Activated() const { return m_activated; }
    // The current record changed: the description page follows it.
    void RecordChanged();

private:
    TfmChangeLogData* m_data;        // child
    QLabel* m_caption;               // child
    TWebPageControl* m_details;      // child
    TWebTabSheet* m_tsDescription;   // child
    QPlainTextEdit* m_description;   // child
    bool m_activated = false;
};

} // namespace vcrm
