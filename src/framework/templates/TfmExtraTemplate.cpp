/*
 * Puts a frame on a tab sheet and ties both to the main window's extra panel through two callbacks
 * in one host record shared by all frames. Showing or hiding a tab recounts the visible tabs and
 * tells the host whether the panel is still needed. Closing goes to the host as well, but waits
 * while Lock calls are outstanding; the last Unlock then carries it out. The pick list fillers
 * stand apart from this and end in one common routine that reads the query.
 */
#include "framework/templates/TfmExtraTemplate.h"

#include "framework/templates/TMessageStrip.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/TdmConnection.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/Colors.h"
#include "platform/util/Error.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace vcrm {

TExtraPanelHost& TfmExtraTemplate::Host()
{
    static TExtraPanelHost host;
    return host;
}

void TfmExtraTemplate::SetHost(TExtraPanelHost Host)
{
    // The parameter hides the method of the same name, so the call has to be qualified.
    TfmExtraTemplate::Host() = std::move(Host);
}

TfmExtraTemplate::TfmExtraTemplate(TWebTabSheet* Sheet)
    : QWidget(Sheet)
    , m_sheet(Sheet)
    , m_pnlMessage(new TMessageStrip(this))
{
    setObjectName(QStringLiteral("fmExtraTemplate"));
    // A child widget does not fill its own background by default; without this the palette colour
    // set below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colorFromWin(15726583));
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_pnlMessage);
    if (Sheet) {
        if (!Sheet->layout()) {
            auto* sheetLayout = new QVBoxLayout(Sheet);
            sheetLayout->setContentsMargins(0, 0, 0, 0);
        }
        Sheet->layout()->addWidget(this);
    }
    SetMessageType(0);
}

TfmExtraTemplate::~TfmExtraTemplate() = default;

void TfmExtraTemplate::FillStringsFromSQL(QComboBox* PickEdit, const QString& SQL, const QString& NameField,
                                          const QString& IdField)
{
    FillStringsFromSQL(PickEdit, SQL, {}, NameField, IdField);
}

void TfmExtraTemplate::FillStringsFromSQL(QComboBox* PickEdit, const QString& SQL, const QVariantMap& Params,
                                          const QString& NameField, const QString& IdField)
{
    // Cleared before the connection check, so a failure does not leave the old entries to pick
    // from.
    PickEdit->clear();
    if (!dmConnection)
        throw Error(QStringLiteral("There is no database connection"));
    SqlQuery query(&dmConnection->ADOConnection());
    query.setSql(SQL);
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        query.paramByName(it.key()).setValue(it.value());
    FillStringsFromQuery(PickEdit, query, NameField, IdField);
}

void TfmExtraTemplate::FillStringsFromQuery(QComboBox* PickEdit, SqlQuery& query, const QString& NameField,
                                            const QString& IdField)
{
    PickEdit->clear();
    query.open();
    QStringList names;
    QList<qint64> ids;
    // All rows are read before the first goes into the list: if reading throws, the list stays
    // empty and its updates are not left switched off. names and ids share one index.
    for (query.first(); !query.eof(); query.next()) {
        names << query.fieldByName(NameField).asString();
        ids << query.fieldByName(IdField).asInteger();
    }
    // one batch: the list repaints once
    PickEdit->setUpdatesEnabled(false);
    for (int i = 0; i < names.size(); ++i)
        PickEdit->addItem(names.at(i), qlonglong(ids.at(i)));
    PickEdit->setUpdatesEnabled(true);
}

TfmExtraTemplate* TfmExtraTemplate::FrameOfSheet(const TWebTabSheet* Sheet)
{
    if (!Sheet)
        return nullptr;
    for (QObject* child : Sheet->children())
        if (auto* frame = qobject_cast<TfmExtraTemplate*>(child))
            return frame;
    return nullptr;
}

void TfmExtraTemplate::SetTabVisible(bool Visible)
{
    if (Visible) {
        m_sheet->setTabVisible(true);
        if (TWebPageControl* pages = m_sheet->pageControl())
            pages->setActivePage(m_sheet);
        UpdateControls();
    } else {
        m_sheet->setTabVisible(false);
    }
    // Counted after the change: hiding the last visible tab gives 0 and hides the panel, while
    // with another tab still visible the panel stays.
    int visible = 0;
    if (TWebPageControl* pages = m_sheet->pageControl())
        for (int i = 0; i < pages->pageCount(); ++i)
            visible += pages->page(i)->tabVisible() ? 1 : 0;
    if (Host().showExtraPanel)
        Host().showExtraPanel(visible > 0);
}

void TfmExtraTemplate::Lock()
{
    ++m_lockCount;
}

// Locks nest: after Lock, Lock and Close, the first Unlock brings the count to 1 and does nothing
// more, the second reaches 0 and closes. A surplus Unlock is ignored, so the count never goes
// below 0.
void TfmExtraTemplate::Unlock()
{
    if (m_lockCount == 0)
        return;
    if (--m_lockCount == 0 && m_closePending)
        Close();
}

void TfmExtraTemplate::Close()
{
    if (m_lockCount > 0) {
        m_closePending = true;
        return;
    }
    // Reset before the host is called, so that a later Unlock does not repeat the request.
    m_closePending = false;
    if (Host().closeExtraFrame)
        Host().closeExtraFrame(this);
}

void TfmExtraTemplate::SetTabCaption(const QString& Text)
{
    m_sheet->setCaption(Text);
}

void TfmExtraTemplate::SetHighlighted(bool Value)
{
    m_sheet->setHighlighted(Value);
}

void TfmExtraTemplate::SetImageIndex(int Index)
{
    m_sheet->setImageIndex(Index);
}

int TfmExtraTemplate::MessageType() const
{
    return m_pnlMessage->MessageType();
}

QLabel* TfmExtraTemplate::lblMessage() const
{
    return m_pnlMessage->lblMessage();
}

QLabel* TfmExtraTemplate::imgMessage() const
{
    return m_pnlMessage->imgMessage();
}

void TfmExtraTemplate::SetMessageText(const QString& Text)
{
    m_pnlMessage->SetMessageText(Text);
}

void TfmExtraTemplate::SetMessageType(int Type)
{
    m_pnlMessage->SetMessageType(Type);
}

} // namespace vcrm
