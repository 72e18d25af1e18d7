#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStyle>

#include <functional>
#include <memory>

class QLabel;
class QObject;
class QToolButton;
class QWidget;

namespace vcrm {

class Connection;
class CustomGrid;
class DataGrid;
class DataSet;
class TMessageStrip;
class SqlQuery;
class TWebStyleButton;
class TWebTabSheet;
class TWebStyleLabel;
namespace pg {
class EarlyStatement;
}

// The program's connection; throws Error when there is none.
Connection& TemplateConnection();

// A link label of the actions and reports panels: word-wrapped, sized to its
// text, with the hand cursor.
TWebStyleLabel* NewLinkLabel();

// The section caption on Panel: the picture on the left, the navy caption
// over its light grey shadow, both "--" until the section names itself.
void BuildFrameCaption(QWidget* Panel, QLabel*& Icon, QLabel*& Caption, QLabel*& Shadow);

// A web-style command button of a page's button row ("Add..."), its caption
// translated.
TWebStyleButton* NewRowButton(QWidget* Parent, const char* Name, const char* Caption);

// A picture button of a list's button row; its hint translated.
QToolButton* NewImageButton(QWidget* Parent, const char* Name, const char* Hint, QStyle::StandardPixmap Icon);

// Prints a list through the print preview, titled Title, when the user may
// print lists (an administrator, or the system setting allows it); others
// are told that only administrators may. A failing printer is not an error.
void PrintGridPreview(DataGrid* Grid, const QString& Title, QWidget* Parent);

// The simple/advanced mode button of a list: its hint names what a click will
// do ("Set Advanced mode" while the list is simple), its picture the mode.
void ShowGridModeButton(QToolButton* Button, bool Simple);

// A section's list of more records than this opens in simple mode: reading
// that many records whole takes about a second (a test lowers it).
extern int LargeListRows;
// Called before Grid's list opens (or reads again) with Query's statement
// and values: a list in advanced mode found to hold more than LargeListRows
// records is closed and switched to simple mode, so that the caller's open
// reads only its count and first page; returns true then. A grid whose user left
// that simple mode for advanced is asked no more: he wants every record.
// MainTable, when given, is the table whose records the list shows, each in
// one row at most: while it holds no more than the limit, the list is not
// counted (the grid keeps it for the list's later readings). A statement with
// the same values counted well under the limit before is not counted again
// either.
bool OpenLargeListSimple(DataGrid& Grid, SqlQuery& Query, const QString& MainTable = QString());
// On a server, sends now the first thing OpenLargeListSimple asks of the
// server for Grid's list of MainTable (the table's size in the server's
// statistics), so that it travels with another read (the section's group
// list, ClientDataSet::openWhile); OpenLargeListSimple takes the answer.
// Keep the handle until then. Null where the size would not be asked.
std::unique_ptr<pg::EarlyStatement> SendLargeListSizeEarly(const DataGrid& Grid, const SqlQuery& Query,
                                                           const QString& MainTable);
// Whether SendLargeListSizeEarly would send the size of Grid's list now: a
// size sent before the grid's layout was restored is of no use once the grid
// is simple, and its handle is dropped rather than kept.
bool LargeListSizeAsked(const DataGrid& Grid, const SqlQuery& Query);
// Says in a section's message strip that its list could not be read: a
// refresh that fails leaves the list closed, and its grid would look like a
// list without records. The words go once the list is read again; a message
// put in the strip since then is left alone.
class TUnreadListNotice : public QObject
{
public:
    TUnreadListNotice(QObject* Owner, std::function<TMessageStrip&()> Strip);
    ~TUnreadListNotice() override;
    // The section's list (none: nothing is followed).
    void Follow(DataSet* List);
    // Called when a reading of the list failed: told when it left the list
    // closed (a list that kept its rows needs no words).
    void ListNotRead();
    // The words are up: the list is closed because its reading failed (the
    // words stay in a strip shared with another list so closed).
    bool Told() const { return m_told; }

private:
    void listStateChanged();

    std::function<TMessageStrip&()> m_strip;
    QPointer<DataSet> m_list;
    QList<QMetaObject::Connection> m_connections;
    bool m_told = false;
};

// Shows the content of a detail page, or in its place that the page could
// not be read: what the content kept when its reading failed is not the
// current record's, and an empty one would look like a record without rows.
void ShowDetailPageRead(TWebTabSheet& Page, QWidget& Content, bool Read);

// A list's own Refresh: reads the grid's list again keeping its current row.
// A list that a failed reading of it left closed is read again too, with the
// statement and values it failed on; one closed on purpose stays closed.
// Notice is told when a reading leaves the list closed.
void RefreshListKeepPosition(CustomGrid& Grid, TUnreadListNotice& Notice);
// The same for a list on a detail page: the words go in the page's strip,
// above the list, which stays for the user's next Refresh.
void RefreshPageListKeepPosition(CustomGrid& Grid);
// A detail page's own Refresh that reads its list itself, with Read: the
// page says so when Read fails and leaves Grid's list closed.
void RefreshPageList(CustomGrid& Grid, const std::function<void()>& Read);
// RefreshPageList of Grid, for a page's frame that runs its Refresh itself.
std::function<void(const std::function<void()>&)> PageListRefresh(CustomGrid& Grid);
// Grid's list is closed because a reading of it failed: its page's Refresh
// reads it again, where a list closed on purpose stays closed.
bool PageListNotRead(CustomGrid& Grid);

// The grid is in simple mode because its list was too large, not by choice.
bool IsSimpleForLargeList(const DataGrid& Grid);
// Calls Show with the message that says why Grid went simple for a large
// list, and with an empty text once the user leaves that simple mode.
void FollowLargeList(DataGrid& Grid, QObject* Context, const std::function<void(const QString&)>& Show);

// A list's layout with its simple/advanced mode ("SimpleMode") under Key
// below the program's settings root. Restoring applies a stored mode first
// (a simple list drops its grouping), then the columns; a list never stored
// keeps its designed layout and mode.
void StoreGridLayout(const DataGrid& Grid, const QString& Key);
void RestoreGridLayout(DataGrid& Grid, const QString& Key);

} // namespace vcrm
