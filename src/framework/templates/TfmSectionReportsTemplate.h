#pragma once

#include "framework/templates/TSectionReport.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace vcrm {

class TEventsDispatcher;
class TLinkBox;

// A section's reports: link labels under bold group captions, one per
// report of the section's chapter that the user may read. A click lets the
// section fill the report variables (the callback) and runs the report.
class TfmSectionReportsTemplate : public QWidget
{
    Q_OBJECT
public:
    // Parented on Parent, filling it; the callback runs before every report.
    TfmSectionReportsTemplate(QWidget* Parent, TReportParamsCallback Callback);
    ~TfmSectionReportsTemplate() override;

    TEventsDispatcher& Dispatcher() const { return *m_dispatcher; }
    TSectionReportGroup& Root() const { return *m_root; }
    TLinkBox& pnlReports() const { return *m_pnlReports; }
    QWidget& pnlMessageMain() const { return *m_pnlMessageMain; }
    QMenu& pmnuReports() const { return *m_pmnuReports; }
    QAction* pmiRefresh() const { return m_pmiRefresh; }

    int Chapter() const { return m_chapter; }
    virtual void SetChapter(int Chapter);
    virtual bool GetMessageVisible() const;
    virtual void SetMessageVisible(bool Value);
    virtual bool GetReportsEnabled() const;
    virtual void SetReportsEnabled(bool Value);
    // An empty hook called after creation.
    virtual void Initialize();
    // Reads the tree again and shows the chapter's reports.
    virtual void Reload();
    virtual void UpdateMenu();

    // The links shown, top to bottom (captions are QLabels, reports links).
    QList<QWidget*> ShownControls() const;
    TSectionReport* FindReportByLabel(const QObject* Label) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void connectLinks(TSectionReportGroup& Group);

    int m_chapter = -1;
    std::unique_ptr<TSectionReportGroup> m_root;
    std::unique_ptr<TEventsDispatcher> m_dispatcher;
    QWidget* m_pnlMessageMain;
    QLabel* m_lblMessage;
    TLinkBox* m_pnlReports;
    QMenu* m_pmnuReports;
    QAction* m_pmiRefresh;
};

} // namespace vcrm
