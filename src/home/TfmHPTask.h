#pragma once

#include "framework/home/TfmHPGridTemplate.h"

class QAction;

namespace vcrm {

class SqlQuery;

// The home page's panel of today's tasks of the user (those he takes part in
// or is responsible for), with his overdue ones when the general option
// "Always show overdue tasks" is set; go-to commands for the task and its
// people and records.
class TfmHPTask : public TfmHPGridTemplate
{
    Q_OBJECT
public:
    explicit TfmHPTask(QWidget* Owner = nullptr);
    ~TfmHPTask() override;

    SqlQuery& qrTask() const { return *m_qrTask; }
    void RefreshData() override;
    void UpdateGridMenu() override;
    // The panel's query is open and has rows.
    bool IsTaskEnabled() const;
    // The translated title line of the overdue option.
    static QString Title(bool Overdue);

private:
    SqlQuery* m_qrTask; // child
};

} // namespace vcrm
