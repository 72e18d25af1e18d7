#pragma once

#include "framework/templates/DetailPageRegistry.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QPoint;

namespace vcrm {

class IDetailPage;
class TWebPageControl;
class TWebTabSheet;

// The detail pages of a section's current record on a page control. The
// pages come from factories: the section's own and those other subsystems
// registered for the section's code. Each page's content is made the first
// time the page is shown and kept; only the active page is told the record,
// on every change of the current record, and a page that becomes active is
// told the record then. A page whose reading fails shows in its place that
// it could not be read, not what it showed of the record before, until it
// is read again. The user's order and visibility of the pages are kept
// under LayoutKey.
class TDetailsPanel : public QObject
{
    Q_OBJECT
public:
    // Pages is the control the panel adds its pages to (not owned; it may hold
    // other pages, which the panel leaves alone).
    TDetailsPanel(TWebPageControl& Pages, int SectionId, const QString& LayoutKey);
    ~TDetailsPanel() override;

    TWebPageControl& PageControl() const { return *m_pages; }
    int SectionId() const { return m_sectionId; }
    const QString& LayoutKey() const { return m_layoutKey; }

    // Appends a tab for each of OwnPages and of the pages registered for the
    // section, together by their order; a registered page with the key of
    // an own page or of a page already added is left out.
    void AddPages(std::vector<TDetailPageFactory> OwnPages = {});
    // Applies the order and visibility the user stored under LayoutKey; the
    // section's first page (SetFirstPage) becomes the active one while its
    // tab shows, else the first page with a showing tab.
    void LoadLayout();
    // The page Key is the one a section opens on.
    void SetFirstPage(const QString& Key) { m_firstPage = Key; }
    // The tab strip's menu: a page to show, or "Customize".
    void ShowMenu(const QPoint& GlobalPos);
    // From now on the active page is made and told the record, starting with
    // the page active now. Until then the panel only notes the record, so
    // that no page is made while the host still sets up its pages and layout.
    void Start();
    bool Started() const { return m_started; }

    // The section's current record changed: Editable when the user may
    // change it, Id its id (0, and not editable, without a record).
    void RecordChanged(bool Editable, qint64 Id);
    bool Editable() const { return m_editable; }
    qint64 RecordId() const { return m_id; }

    // The sheet of the page Key, or null.
    TWebTabSheet* Page(const QString& Key) const;
    // The content of the page Key; null until the page was first shown.
    IDetailPage* Content(const QString& Key) const;

Q_SIGNALS:
    // The control's active page changed (whether or not it is the panel's),
    // once the panel was started.
    void ActivePageChanged();

private:
    struct Entry
    {
        TDetailPageFactory factory;
        QPointer<TWebTabSheet> sheet;
        QPointer<QWidget> widget; // the content's widget, while it lives
        IDetailPage* content = nullptr;
        bool made = false;
    };
    Entry* entryOf(const TWebTabSheet* Sheet);
    const Entry* entryOf(const QString& Key) const;
    void addPage(TDetailPageFactory Factory);
    void pageChanged();
    // Makes the page's content when it has none and tells it the record.
    void tell(Entry& Page);

    QPointer<TWebPageControl> m_pages;
    int m_sectionId;
    QString m_layoutKey;
    std::vector<Entry> m_entries;
    QString m_firstPage;
    bool m_started = false;
    bool m_editable = false;
    qint64 m_id = 0;
    // The page told the record last, and what it was told, while it stays active.
    QPointer<TWebTabSheet> m_told;
    bool m_toldEditable = false;
    qint64 m_toldId = 0;
};

} // namespace vcrm
