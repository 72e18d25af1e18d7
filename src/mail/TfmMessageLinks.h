#pragma once

#include "framework/templates/IDetailPage.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;

namespace vcrm {

class ClientDataSet;
class DataGrid;
class TWebStyleButton;
class TWebTabSheet;

// One of the link pages of the E-mail section's details: the companies, the
// contacts or the projects linked to the current message, with "Add..."
// (records picked in their dictionary are linked), "Delete..." (the chosen
// links go) and the page's go-to menu (also the default item on a double
// click). The list is the mail module's link dataset of the kind; it is read
// only when the page is told a message, i.e. while it is the active page.
class TfmMessageLinks : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    enum class Kind { Companies, Contacts, Projects };

    TfmMessageLinks(TWebTabSheet& Sheet, Kind Kind);
    ~TfmMessageLinks() override;

    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

    Kind LinkKind() const { return m_kind; }
    qint64 MessageId() const { return m_messageId; }
    // The mail module's list of this kind; null without the module.
    ClientDataSet* List() const;
    DataGrid* Grid() const { return m_grid; }
    TWebStyleButton* btnAdd() const { return m_btnAdd; }
    TWebStyleButton* btnDelete() const { return m_btnDelete; }
    QMenu* Menu() const { return m_menu; }
    // The go-to item of that object name, or null.
    QAction* Item(const QString& Name) const;

    // Add...: links the rows picked in the kind's dictionary (its current row
    // when none is selected) to the message; nothing when cancelled.
    void AddLinks();
    // Delete...: asks, then removes the chosen links.
    void DeleteLinks();
    // Recomputes the buttons and the go-to items for the list as it is.
    // "Go to site..." is offered only for an http or https address.
    void UpdateButtons();

    // The registry key of the grid's layout, below the settings root.
    static QString LayoutKey(Kind Kind);

private:
    struct GoTo
    {
        QAction* item;
        const char* field; // the row's id that must be above 0; null: the site
        std::function<void()> open;
    };
    void buildGrid();
    void buildMenu();
    void addGoTo(const char* Name, const char* Caption, const char* Field, std::function<void()> Open);
    void runGoTo(int Index);
    qint64 rowId(const char* Field) const;
    // The current company's site as an http(s) address; empty for none or
    // for an address of any other kind.
    QString siteAddress() const;
    bool listHasRows() const;

    Kind m_kind;
    qint64 m_messageId = 0;
    DataGrid* m_grid;              // child
    TWebStyleButton* m_btnAdd;     // child
    TWebStyleButton* m_btnDelete;  // child
    QMenu* m_menu;                 // child
    QList<GoTo> m_goTos;
};

} // namespace vcrm
