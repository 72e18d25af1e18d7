/*
 * Runs the E-mail section: a tree of mail groups, a filter panel, the message list of the focused
 * group and the details of the current message, over the datasets of dmEmail. A move in the tree
 * reaches tlGroupChanged, which sends seGroupChanged to the filter panel, takes over its condition
 * and lets SwitchGridState swap the column layout and read the list again. A filter applied by the
 * user comes back through HandleEvent and ends in RefreshMessageList. These paths would set each
 * other off, so m_groupChanging mutes them while it is above 0, m_listGroup holds the group the
 * list was read for, and ShownMessageId the message last shown. Group and filter changes are
 * ignored until Start has set m_started.
 */
#include "mail/TfmEmail.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/SectionEventCode.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmModify.h"
#include "forms/EditFormRoutines.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/TDetailsPanel.h"
#include "mail/MailImages.h"
#include "mail/MailRefresh.h"
#include "mail/TdmEmail.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>

namespace vcrm {

TfmEmail* fmEmail = nullptr;
// The message the details and the read timer were last set for, 0 for none. It is static, so one
// value serves the whole program. RecordChanged compares with it to leave out a list read again on
// the same message.
qint64 TfmEmail::ShownMessageId = 0;

namespace {

constexpr int kEmailSection = 9;
// mark, files and priority: the first columns of the list
constexpr int kPictureColumns = 3;
// The bit plugins name the E-mail section by for their detail pages.
constexpr int kEmailPluginBit = 128;
// The groups whose list may change by a run or by the composer.
const int kRefreshedKinds[] = {MailGroupDrafts, MailGroupOutbox, MailGroupSent, MailGroupInbox, MailGroupUser};

// For paths that cannot go on without the mail data: they get a message through the exception.
// Paths that may run without it, such as UpdateButtons or RecordChanged, test dmEmail themselves
// and return quietly.
TdmEmail& module()
{
    if (!dmEmail)
        throw Error(TranslateText(QStringLiteral("E-mail is not available")));
    return *dmEmail;
}

const QString kScrollKey = QStringLiteral("fmEmail\\Scroll");

// Each group has a column layout of its own: group 12 is stored under fmEmail\GridState12.
QString gridStateKey(qint64 GroupId)
{
    return QStringLiteral("fmEmail\\GridState%1").arg(GroupId);
}

// Qt stacks override cursors, so each one set needs exactly one restore. The destructor gives it
// even when the read in between throws, and a copy would restore twice, hence the deleted copy
// operations.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TfmEmail::TfmEmail(QWidget* Owner)
    : TfmInnerTemplate(Owner, QStringLiteral("fmEmail"))
    , m_dispatcher(std::make_unique<TEventsDispatcher>())
{
    fmEmail = this;
    // a frame that cannot be built (its data unreadable) is gone when this
    // throws: nothing may keep pointing at it, and its filter panel leaves
    // the dispatcher of its groups before the dispatcher goes with it
    try {
        SetCaption(TranslateText(QStringLiteral("E-mail")));
        pnlAdditional()->hide(); // the groups take its place
        imgIcon()->setPixmap(drawnIcon(DrawnIcon::Email).pixmap(32, 32));
        RightsTable = QStringLiteral("cm_admMessageRight");
        // The order matters. buildMenus installs an event filter on m_tlGroup, so the tree is
        // built before it; the account warning comes last because UpdateButtons takes a set
        // m_pnlAccountWarning as the sign that its buttons and actions exist.
        buildColumns();
        buildGroupTree();
        buildFilterPanel();
        buildButtons();
        buildMenus();
        buildAccountWarning();
        if (dmEmail) {
            dsMain()->setDataSet(&dmEmail->cdMailList);
            // The callback holds a pointer to this frame, so detach has to clear it before the
            // frame goes. A tree in the middle of an insert or edit is left alone until it is back
            // in Browse.
            dmEmail->refreshGroupTree = [this] {
                if (dmEmail->cdMailGroup.state() == DataSet::State::Browse)
                    RefreshGroupTree();
            };
        }
        grdData()->view()->setDragEnabled(true);
        // The starting group is kept here because the focused group may be another one by the time
        // the drag ends. ReloadGroups reads it too, to return to that group after a drop.
        connect(grdData(), &CustomGrid::rowDragStarted, this,
                [this](const std::vector<int>&) { m_dragStartGroup = GetGroupId(); });
        connect(grdData(), &CustomGrid::rowDragEnded, this, [this](Qt::DropAction) {
            // the tree shows again the group the messages came from
            if (m_dragStartGroup > 0 && GetGroupId() != m_dragStartGroup && dmEmail)
                dmEmail->cdMailGroup.locate(QStringLiteral("id"), m_dragStartGroup);
        });
        // SwitchGridState sets m_layoutGroup to -1 while it restores a layout. The changes that
        // the restore itself makes are therefore not stored from here as if the user had made
        // them.
        connect(grdData(), &CustomGrid::columnsChanged, this, [this] {
            if (m_started && m_layoutGroup > 0)
                StoreGridState();
        });
        connect(&MailRefresh::instance(), &MailRefresh::refresh, this,
                [this](int source) { runCommand(this, [this, source] { WMMailRefresh(source); }); });
        // a folder or a message another user deleted, found so as it was
        // written: the tree shows the folders as stored and counts the
        // messages as they are (the list follows the message of itself)
        if (dmModify)
            connect(dmModify, &TdmModify::recordGone, this, [this](const QString& table) {
                const bool folder = table.compare(QLatin1String("cm_MailGroup"), Qt::CaseInsensitive) == 0;
                if (!dmEmail || dmEmail->cdMailGroup.state() != DataSet::State::Browse
                    || (!folder && table.compare(QLatin1String("cm_MailMessage"), Qt::CaseInsensitive) != 0))
                    return;
                runCommand(this, [this, folder] {
                    if (!folder) {
                        RefreshGroupTree();
                        return;
                    }
                    // ReloadGroups rereads the list itself only if the focused group has changed,
                    // since tlGroupChanged returns at once for the group already listed. The
                    // explicit refresh covers the case where the same group stays focused.
                    ReloadGroups();
                    RefreshMessageList();
                });
            });

        CreateDetailsPanel(kEmailSection);
        for (const TDetailPageProvider& provider : DetailPageProviders())
            if (provider.add)
                provider.add(kEmailPluginBit, *pcDetail());

        // the sizes are written when the user stops moving a splitter, not only
        // when the section goes: a program that is ended keeps them too
        m_positionsWrite = new QTimer(this);
        // Every splitterMoved starts the timer anew, so a drag with dozens of signals ends in one
        // write, 500 ms after the last of them.
        m_positionsWrite->setSingleShot(true);
        m_positionsWrite->setInterval(500);
        connect(m_positionsWrite, &QTimer::timeout, this, &TfmEmail::SaveSplitterPositions);
        for (QSplitter* splitter : {spCommandManager(), detailSplitter()})
            if (splitter)
                connect(splitter, &QSplitter::splitterMoved, m_positionsWrite, qOverload<>(&QTimer::start));
    } catch (...) {
        // C++ does not run the destructor of an object whose constructor throws, so the cleanup is
        // called here. That is why detach must cope with a frame built only in part.
        detach();
        throw;
    }
}

// May give null, so the callers test the result before they use it.
QSplitter* TfmEmail::detailSplitter() const
{
    return findChild<QSplitter*>(QStringLiteral("spDetail"));
}

void TfmEmail::LoadSplitterPositions()
{
    // Set before the reading, so it holds even if that fails. Until then SaveSplitterPositions
    // writes nothing, and a section closed before Start does not replace the stored sizes with the
    // designed ones.
    m_positionsLoaded = true;
    try {
        const int left = ReadRegistryInteger(kScrollKey, QStringLiteral("VScroll"), -1);
        // The sum of both panes is kept: sizes of 200 and 800 with a stored width of 250 become
        // 250 and 750. A stored width beyond the sum leaves 1 for the second pane, and the default
        // -1 of a missing value changes nothing.
        if (QList<int> sizes = spCommandManager()->sizes(); left > 0 && sizes.size() == 2) {
            sizes = {left, qMax(1, sizes[0] + sizes[1] - left)};
            spCommandManager()->setSizes(sizes);
        }
        const int details = ReadRegistryInteger(kScrollKey, QStringLiteral("HScroll"), -1);
        if (QSplitter* split = detailSplitter(); split && details > 0) {
            const QList<int> sizes = split->sizes();
            const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
            // The stored number is the second pane's size: a total of 900 with 300 stored gives
            // 600 and 300. If the total is not larger than the stored size, as in a splitter
            // without a layout yet, 400 stands for the first pane and QSplitter fits both to the
            // real space.
            split->setSizes({total > details ? total - details : 400, details});
        }
    } catch (...) {
        // sizes that cannot be read leave the designed ones
    }
}

void TfmEmail::SaveSplitterPositions()
{
    if (!m_positionsLoaded)
        return;
    try {
        const int left = spCommandManager()->sizes().value(0);
        // value(0) gives 0 for an empty list, just as a collapsed pane has size 0. Neither is
        // written, so the last usable width stays stored; the details pane below follows the same
        // rule.
        if (left > 0) {
            WriteRegistryInteger(kScrollKey, QStringLiteral("VScroll"), left);
            WriteRegistryInteger(QStringLiteral("fmEmail"), QStringLiteral("pnlActionsAreaWidth"), left);
        }
        if (QSplitter* split = detailSplitter(); split && split->sizes().value(1) > 0)
            WriteRegistryInteger(kScrollKey, QStringLiteral("HScroll"), split->sizes().value(1));
    } catch (...) {
        // sizes that cannot be stored are not worth a failing command
    }
}

TfmEmail::~TfmEmail()
{
    SaveSplitterPositions();
    // StoreGridState lets exceptions pass, and one that leaves a destructor ends the program.
    // SaveSplitterPositions catches its own. Both run before detach, while the frame is still
    // complete.
    try {
        StoreGridState();
    } catch (...) {
        // a layout that cannot be stored is not worth a failing close
    }
    detach();
}

// Shared by the destructor and by the constructor's failure path. It undoes what outside objects
// hold of this frame: the callback and timer of the mail module, the filter's listener and the
// global pointer.
void TfmEmail::detach()
{
    if (dmEmail) {
        dmEmail->refreshGroupTree = nullptr;
        dmEmail->StopReadTimer();
    }
    // the filter panel goes first: it leaves the dispatcher of this frame's
    // groups as it goes
    if (m_filter) {
        m_filter->GetDispatcher().RemoveListener(this);
        // Left to its parent widget, the panel would be deleted by the base class destructor, when
        // the member m_dispatcher is already destroyed and the panel could no longer leave it.
        delete m_filter;
        m_filter = nullptr;
    }
    // Another frame may have put itself into fmEmail since, and its pointer must survive the end
    // of this one.
    if (fmEmail == this)
        fmEmail = nullptr;
}

TfmEmail* TfmEmail::Instance()
{
    return fmEmail;
}

QAction* TfmEmail::Action(const QString& Name) const
{
    // the buttons follow every change of row, and a search of the section's
    // whole widget tree for each of their actions cost more than reading a
    // message: each is searched for once
    QPointer<QAction>& found = m_actions[Name];
    // A QPointer turns null when its action is deleted, so a lost action is searched for again. A
    // name that does not exist gives null, and UpdateButtons and the marking entries use the
    // result untested: their names must match those given in buildMenus.
    if (!found)
        found = findChild<QAction*>(Name);
    return found;
}

// --- construction

void TfmEmail::buildColumns()
{
    const auto column = [](const char* field, const char* caption, bool visible, int width) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.caption = TranslateText(QString::fromLatin1(caption));
        c.visible = visible;
        c.width = width;
        return c;
    };
    // Makes a fixed column 24 wide that shows an image for each known value. The header image
    // comes from front(), so items must not be empty.
    const auto picture = [&](const char* field, const char* caption, std::vector<ValueListItem> items) {
        GridColumn c = column(field, caption, true, 24);
        c.kind = ColumnKind::ValueList;
        c.valueList = std::move(items);
        c.valueListShowsCaption = false;
        c.fixedWidth = true;
        // the caption does not fit the picture's width: its picture stands
        // in the header, the caption is the header's tooltip
        c.headerImage = c.valueList.front().image;
        return c;
    };
    std::vector<ValueListItem> marks;
    for (int mark = 0; mark <= 6; ++mark)
        marks.push_back({mark, QString(), MailImage(MailMarkImageIndex(mark))});
    // The three picture columns have to stay first, because StyleDataCell clears the text of
    // columns 0 to 2 by number. Adding or moving one means changing kPictureColumns as well.
    const std::vector<GridColumn> columns = {
        picture("mark", "Status", marks),
        picture("files", "Attach", {{1, QString(), MailImage(2)}}),
        picture("priority", "Priority", {{1, QString(), MailImage(0)}, {5, QString(), MailImage(1)}}),
        column("id", "id", false, 50),
        column("group_id", "group_id", false, 50),
        column("charset", "Charset", false, 80),
        column("sendername", "Sendername", true, 180),
        column("senderaddress", "SenderAddress", false, 160),
        column("messagesubject", "Messagesubject", true, 320),
        column("messagedate", "MessagDate", true, 130),
        column("Recipients", "Recipients", false, 160),
        column("MessageType", "MessageType", false, 60),
        column("Account", "MessageAccount", false, 140),
        column("CreateDate", "CreateDate", true, 130),
    };
    for (const GridColumn& c : columns)
        grdData()->addColumn(c);
    // LocateMessage passes a message id to locateKey, which relies on this key.
    grdData()->setKeyField(QStringLiteral("id"));
    grdData()->setMultiSelect(true);
}

void TfmEmail::buildGroupTree()
{
    TWebPanel* panel = AddLeftPanel(QStringLiteral("Groups"), QStringLiteral("fmEmail\\Groups"));
    panel->setObjectName(QStringLiteral("pnlAdditional"));
    panel->setCanClose(false);
    m_tlGroup = new TreeList(panel);
    m_tlGroup->setObjectName(QStringLiteral("tlGroup"));
    m_tlGroup->setKeyField(QStringLiteral("id"));
    m_tlGroup->setParentField(QStringLiteral("Parent_id"));
    m_tlGroup->setHeaderVisible(false);
    m_tlGroup->setAutoWidth(true);
    m_tlGroup->setMinimumHeight(180);
    std::vector<GridColumn> columns;
    for (const char* field : {"Name", "id", "IsPrivate", "Parent_id", "Owner_id", "UnRead", "SysCode"}) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        // The vector is empty only on the first pass, so Name alone is visible and can be
        // customized; the other six fields are added as hidden columns.
        c.visible = columns.empty();
        c.customizable = columns.empty();
        columns.push_back(c);
    }
    m_tlGroup->setColumns(std::move(columns));
    m_tlGroup->setImages(MailImageList());
    m_tlGroup->setImageIndexHook([this](int row) {
        const bool topLevel = groupValueAt(row, "Parent_id").isNull();
        return MailGroupImageIndex(topLevel, groupValueAt(row, "SysCode").toInt(),
                                   row == m_tlGroup->focusedSourceRow());
    });
    // a group with unread messages: its name in bold, the count in blue after it
    m_tlGroup->setCellStyleHook([this](GridCellStyle& cell) {
        if (cell.sourceRow >= 0 && groupValueAt(cell.sourceRow, "UnRead").toInt() > 0)
            cell.font.setBold(true);
    });
    m_tlGroup->setCellPaintHook([this](QPainter& painter, const QRect& rect, const GridCellStyle& style,
                                       const std::function<void()>& paintDefault) {
        paintDefault();
        const int unread = style.sourceRow >= 0 ? groupValueAt(style.sourceRow, "UnRead").toInt() : 0;
        if (unread <= 0)
            return;
        // Measured in the cell's own font, bold for a group with unread messages, because the name
        // was painted in it. The plain font below is for the count alone and would give too small
        // a width.
        const int nameWidth = QFontMetrics(style.font).horizontalAdvance(style.text);
        QFont plain = style.font;
        plain.setBold(false);
        painter.setFont(plain);
        painter.setPen(style.selected ? style.textColor : QColor(Qt::blue));
        // With a name 60 wide the count starts 3 + 16 + 3 + 60 + 5 = 87 to the right of the cell's
        // left edge. A change to the indent or the image size of the tree has to be followed here.
        const QRect countRect = rect.adjusted(3 + 16 + 3 + nameWidth + 5, 0, 0, 0);
        painter.drawText(countRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("(%1)").arg(unread));
    });
    m_tlGroup->setDragEnabled(true);
    m_tlGroup->setDropFilter([this](const TreeDropInfo& info) {
        // Starts as false so that a check which does not get as far as setting it refuses the
        // drop.
        bool accepted = false;
        runCommand(this, [&] { accepted = tlGroupDragOver(info); });
        return accepted;
    });
    connect(m_tlGroup, &TreeList::dropped, this, [this](const TreeDropInfo& info) {
        runCommand(this, [this, info] {
            // Rows from the message list and rows of the tree itself go to different handlers; a
            // drop from any other source does nothing.
            if (info.source == grdData())
                DropMessages(info.targetRow);
            else if (info.fromSelf)
                DropGroup(info.draggedRow, info.targetRow);
        });
    });
    connect(m_tlGroup, &CustomGrid::rowDragStarted, this,
            [this](const std::vector<int>&) { m_dragStartGroup = GetGroupId(); });
    connect(m_tlGroup, &CustomGrid::focusedRowChanged, this,
            [this](int) { runCommand(this, [this] { tlGroupChanged(); }); });
    connect(m_tlGroup, &CustomGrid::popupRequested, this, [this](const GridHitInfo&, const QPoint& at) {
        // The menu's entries are enabled by the current data, so their state is renewed just
        // before the menu appears.
        UpdateButtons();
        m_pmFolder->popup(at);
    });
    panel->contentLayout()->addWidget(m_tlGroup);
    if (dmEmail)
        m_tlGroup->setDataSet(&dmEmail->cdMailGroup);
}

void TfmEmail::buildFilterPanel()
{
    // the panel's open state under the section's own key
    TWebPanel* panel = AddLeftPanel(QStringLiteral("Filter"), QStringLiteral("fmEmail\\Filters"));
    panel->setObjectName(QStringLiteral("pnlFilters"));
    m_filter = new TfmSectionFilterTemplate(panel, this);
    m_filter->setObjectName(QStringLiteral("pnlFilter"));
    m_filter->SetSectionId(kEmailSection);
    m_filter->SetupFilterBox();
    // Frame and panel listen to each other through two dispatchers: the panel hears of group
    // changes from m_dispatcher, and the frame hears in HandleEvent that a filter was applied.
    // detach takes this listener away again.
    m_filter->GetDispatcher().AddListener(this);
}

void TfmEmail::buildButtons()
{
    btnNew()->setCaption(TranslateText(QStringLiteral("Create")));
    btnCopy()->hide();
    btnEdit()->hide();
    const auto button = [this](const char* name, const char* caption) {
        auto* b = new TWebStyleButton(pnlButtonArea());
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(TranslateText(QString::fromLatin1(caption)));
        return b;
    };
    m_btnReply = button("btnReply", "Reply");
    m_btnForward = button("btnForward", "btnForwardMessage");
    if (auto* row = qobject_cast<QHBoxLayout*>(pnlButtonArea()->layout())) {
        // With Create at position 0, Reply goes to 1 and Forward to 2. If Create is not in the
        // row, indexOf gives -1 and both go to the front.
        const int at = row->indexOf(btnNew()) + 1;
        row->insertWidget(at, m_btnReply);
        row->insertWidget(at + 1, m_btnForward);
    }
    connect(m_btnReply, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { Reply(); }); });
    connect(m_btnForward, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { Forward(); }); });
    // a double click opens the message
    disconnect(grdData(), &CustomGrid::rowDoubleClicked, this, nullptr);
    // Has to come after the disconnect, which drops every connection of this signal to this frame
    // and would take this one along.
    connect(grdData(), &CustomGrid::rowDoubleClicked, this, [this](int) {
        if (HasRows())
            runCommand(this, [this] { EditRecord(); });
    });
}

// Adds a menu entry whose object name is the key for Action. Shortcut may be null or empty for
// none; Handler may be null, and the caller then connects the action itself.
QAction* TfmEmail::addAction(QMenu* Menu, const char* Name, const char* Caption, const char* Shortcut,
                             void (TfmEmail::*Handler)())
{
    QAction* a = Menu->addAction(TranslateText(QString::fromLatin1(Caption)));
    a->setObjectName(QString::fromLatin1(Name));
    if (Shortcut && *Shortcut) {
        a->setShortcut(QKeySequence(QString::fromLatin1(Shortcut)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut with this context works while the focus is on the widget that owns the action
        // or inside it, so the action is added to the frame as well as to the menu. The qualified
        // call is needed because this class's own addAction hides the one of QWidget.
        QWidget::addAction(a);
    }
    if (Handler)
        connect(a, &QAction::triggered, this, [this, a, Handler] {
            if (a->isEnabled())
                runCommand(this, [this, Handler] { (this->*Handler)(); });
        });
    return a;
}

void TfmEmail::buildMenus()
{
    m_pmFolder = new QMenu(this);
    m_pmFolder->setObjectName(QStringLiteral("pmFolder"));
    addAction(m_pmFolder, "miAddGroup", "Add group", nullptr, &TfmEmail::AddGroup);
    addAction(m_pmFolder, "miDeleteGroup", "Delete group", nullptr, &TfmEmail::DeleteGroup);
    addAction(m_pmFolder, "miEditGroup", "Edit group", nullptr, &TfmEmail::EditGroup);
    m_pmFolder->addSeparator();
    addAction(m_pmFolder, "miDeleteAllMessages", "Delete all messages", nullptr, &TfmEmail::DeleteGroupMessages);
    // the tree's keys: Insert, Del and Alt+Enter
    m_tlGroup->installEventFilter(this);

    m_emailPopup = new QMenu(this);
    m_emailPopup->setObjectName(QStringLiteral("EmailPopup"));
    addAction(m_emailPopup, "miOpen", "Open...", nullptr, &TfmEmail::EditRecord);
    addAction(m_emailPopup, "miPrint", "Print", "Ctrl+P", &TfmEmail::PrintMessage);
    addAction(m_emailPopup, "miReply", "Reply...", "Ctrl+R", &TfmEmail::Reply);
    addAction(m_emailPopup, "miReplyToAll", "Reply to all...", nullptr, &TfmEmail::ReplyToAll);
    addAction(m_emailPopup, "miForward", "Forward...", "Ctrl+F", &TfmEmail::Forward);
    addAction(m_emailPopup, "miDelete", "Delete", nullptr, &TfmEmail::DeleteSelectedMessages);
    m_emailPopup->addSeparator();
    addAction(m_emailPopup, "miMarkUnread", "Mark as &Unread", "Ctrl+U", nullptr);
    addAction(m_emailPopup, "miMarkRead", "Mark as &Read", "Ctrl+M", nullptr);
    m_emailPopup->addSeparator();
    addAction(m_emailPopup, "miMarkUnreadAll", "Mark as Unread all", nullptr, nullptr);
    addAction(m_emailPopup, "miMarkReadAll", "Mark as Read all", nullptr, nullptr);
    m_emailPopup->addSeparator();
    addAction(m_emailPopup, "miAddSender", "Add sender to contacts", nullptr, &TfmEmail::AddSenderToContacts);
    // Connects the four marking entries, which were added without a handler because they pass an
    // argument that addAction's member pointer cannot carry. The action is looked up by name, so
    // the entry must already be in the menu.
    const auto mark = [this](const char* name, std::function<void()> run) {
        QAction* a = Action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, a, run] {
            if (a->isEnabled())
                runCommand(this, run);
        });
    };
    mark("miMarkUnread", [this] { MarkSelected(false); });
    mark("miMarkRead", [this] { MarkSelected(true); });
    mark("miMarkUnreadAll", [this] { MarkGroup(false); });
    mark("miMarkReadAll", [this] { MarkGroup(true); });
    // the grid's own menu is this one
    disconnect(grdData(), &CustomGrid::popupRequested, nullptr, nullptr);
    // The disconnect before it names no receiver and so removes every listener of this signal, not
    // just this frame's. A handler connected earlier in the construction would be lost.
    connect(grdData(), &CustomGrid::popupRequested, this, [this](const GridHitInfo&, const QPoint& at) {
        UpdateButtons();
        m_emailPopup->popup(at);
    });
}

void TfmEmail::buildAccountWarning()
{
    m_pnlAccountWarning = new QFrame(pnlGridAndButtons());
    m_pnlAccountWarning->setObjectName(QStringLiteral("pnlAccountWarning"));
    m_pnlAccountWarning->setAutoFillBackground(true);
    QPalette palette = m_pnlAccountWarning->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xDD));
    m_pnlAccountWarning->setPalette(palette);
    auto* row = new QHBoxLayout(m_pnlAccountWarning);
    row->setContentsMargins(8, 4, 8, 4);
    auto* text = new QLabel(m_pnlAccountWarning);
    text->setObjectName(QStringLiteral("lblAccountWarning"));
    text->setTextFormat(Qt::RichText);
    // The label shows rich text, so the translated strings are escaped and the markup is added
    // around them; a translation with < or & then appears as written. The link's target only makes
    // it clickable, as the handler ignores it.
    text->setText(QString(TranslateText(QStringLiteral("To work with E-mail module it is necessary to set up mail")) + u' ').toHtmlEscaped()
                  + QStringLiteral("<a href=\"eaccount\">") + TranslateText(QStringLiteral("eaccount")).toHtmlEscaped()
                  + QStringLiteral("</a>"));
    connect(text, &QLabel::linkActivated, this,
            [this](const QString&) { runCommand(this, [this] { CustomizeMailAccounts(); }); });
    row->addWidget(text);
    row->addStretch();
    if (auto* layout = qobject_cast<QBoxLayout*>(pnlGridAndButtons()->layout()))
        layout->insertWidget(0, m_pnlAccountWarning);
    // UpdateButtons shows it when there is no account.
    m_pnlAccountWarning->hide();
}

// --- start

void TfmEmail::Start()
{
    // Throws if there is no mail data, before anything is changed.
    TdmEmail& dm = module();
    if (!dm.cdAccount.isActive())
        dm.cdAccount.open();
    for (DataSet* data : {static_cast<DataSet*>(&dm.cdMailTemplateGroup), static_cast<DataSet*>(&dm.cdMailTemplate)})
        if (!data->isActive())
            data->open();
    // Opening the groups and locating the inbox move the focused row, which would call
    // tlGroupChanged, and the filter panel may report an applied filter. Both are muted until
    // Start returns, and the list is read once, by SwitchGridState near the end.
    ++m_groupChanging;
    const auto done = qScopeGuard([this] { --m_groupChanging; });
    if (!dm.cdMailGroup.isActive())
        dm.cdMailGroup.open();
    // The tree was given this dataset at construction only if the module already existed then.
    m_tlGroup->setDataSet(&dm.cdMailGroup);
    LoadSplitterPositions();
    dm.cdMailGroup.locate(QStringLiteral("SysCode"), MailGroupInbox);
    m_tlGroup->fullExpand();
    m_started = true;
    m_dispatcher->DispatchEvent(seGroupChanged, GetGroupIdValue(), nullptr);
    // Read after the event, in which the panel loads the filter of the group, and before
    // SwitchGridState, whose list read uses m_listFilter.
    m_listFilter = m_filter->GetFilterCondition();
    SwitchGridState();
    CurrentRowChanged(true);
}

// Focuses the message's group and then the message. Gives false if the message has no group, if
// the tree does not hold that group, or if the list read for it lacks the message, as a filter can
// cause.
bool TfmEmail::LocateMessage(qint64 MessageId)
{
    TdmEmail& dm = module();
    const qint64 group = dm.GetMessageGroupId(MessageId);
    if (group <= 0 || !dm.cdMailGroup.locate(QStringLiteral("id"), group))
        return false;
    // Moving the tree normally brings the list along through tlGroupChanged. If the list still
    // belongs to another group, the change is made here, since the message can only be found in
    // its own group's list.
    if (m_listGroup != group)
        tlGroupChanged();
    return grdData()->locateKey(MessageId);
}

// --- IGroups

TEventsDispatcher& TfmEmail::GetDispatcher()
{
    return *m_dispatcher;
}

DataSet* TfmEmail::GetDataSet()
{
    return dmEmail ? &dmEmail->cdMailGroup : nullptr;
}

// Reads a field of the focused group and gives an invalid QVariant if there is no module, no open
// or filled tree, or no value. The getters built on it then fall back to 0, false or an empty
// text.
QVariant TfmEmail::GetGroupFieldValue(const QString& Name) const
{
    if (!dmEmail)
        return QVariant();
    const DataSet& groups = dmEmail->cdMailGroup;
    if (!groups.isActive() || groups.isEmpty())
        return QVariant();
    const QVariant value = groups.fieldByName(Name).value();
    // A null value can still count as valid for QVariant. Turning it into an invalid one lets
    // callers such as GetGroupId test isValid alone.
    return value.isNull() ? QVariant() : value;
}

QVariant TfmEmail::GetGroupIdValue() const
{
    return GetGroupFieldValue(QStringLiteral("id"));
}

QString TfmEmail::GetGroupName() const
{
    return GetGroupFieldValue(QStringLiteral("Name")).toString();
}

bool TfmEmail::GetIsRoot() const
{
    return GetGroupFieldValue(QStringLiteral("IsRoot")).toInt() == 1;
}

bool TfmEmail::GetIsPrivate() const
{
    return GetGroupFieldValue(QStringLiteral("IsPrivate")).toInt() == 1;
}

qint64 TfmEmail::GetOwnerId() const
{
    return GetGroupFieldValue(QStringLiteral("Owner_id")).toLongLong();
}

bool TfmEmail::GetIsFiltered() const
{
    return GetGroupFieldValue(QStringLiteral("IsFiltered")).toInt() == 1;
}

// Gives -1 when no group is focused, which is why callers test for an id above 0.
qint64 TfmEmail::GetGroupId() const
{
    const QVariant id = GetGroupIdValue();
    return id.isValid() ? id.toLongLong() : -1;
}

int TfmEmail::GetGroupSysCode() const
{
    return GetGroupFieldValue(QStringLiteral("SysCode")).toInt();
}

QVariant TfmEmail::groupValueAt(int Row, const char* Field) const
{
    return m_tlGroup->valueAt(Row, QString::fromLatin1(Field));
}

// --- the current group and its list

void TfmEmail::tlGroupChanged()
{
    // a refresh of the tree that comes back to the same group, and the moves
    // of the drops, are no change of group
    if (!m_started || m_skipGroupChange || m_groupChanging > 0 || GetGroupId() == m_listGroup)
        return;
    // a group being added or edited is no group to list yet
    if (!dmEmail || dmEmail->cdMailGroup.state() != DataSet::State::Browse)
        return;
    {
        ++m_groupChanging;
        const auto done = qScopeGuard([this] { --m_groupChanging; });
        // the filter panel loads the group's saved filter; the list is read
        // once below, not again when the panel applies it
        m_dispatcher->DispatchEvent(seGroupChanged, GetGroupIdValue(), nullptr);
        m_listFilter = m_filter->GetFilterCondition();
    }
    // Comes after the new m_listFilter is in place, because the list is read with it.
    SwitchGridState();
}

// Puts into one text what counts as a change of layout: simple mode, footer, and for each column
// its visibility, width, position, sorting, grouping and summary. A column widened from 180 to 200
// gives another text. A new setting that is to be stored must be added here, or StoreGridState
// will not notice that it changed.
QString TfmEmail::layoutFingerprint() const
{
    const DataGrid& grid = *grdData();
    QString text = QString::number(grid.isSimpleMode()) + QString::number(grid.isFooterVisible());
    for (int c = 0; c < grid.columnCount(); ++c) {
        const GridColumn& column = grid.column(c);
        text += QStringLiteral("|%1,%2,%3,%4,%5,%6,%7,%8")
                    .arg(column.fieldName)
                    .arg(column.visible)
                    .arg(column.width)
                    .arg(grid.visualIndex(c))
                    .arg(int(column.sortOrder))
                    .arg(column.sortIndex)
                    .arg(column.groupIndex)
                    .arg(int(column.footerSummary));
    }
    return text;
}

void TfmEmail::StoreGridState()
{
    // writing the settings file is slow: a layout the user did not change
    // since it was loaded is not written again
    if (m_layoutGroup <= 0)
        return;
    const QString fingerprint = layoutFingerprint();
    if (fingerprint == m_loadedLayout)
        return;
    StoreGridLayout(*grdData(), gridStateKey(m_layoutGroup));
    // Reached only after a successful write. If the write throws, the old fingerprint stays and
    // the next call tries again.
    m_loadedLayout = fingerprint;
}

void TfmEmail::SwitchGridState()
{
    try {
        // Must come first: the grid still shows the layout of the group being left, and
        // m_layoutGroup still names that group.
        StoreGridState();
        const qint64 group = GetGroupId();
        if (group > 0 && dmEmail && dmEmail->cdMailGroup.state() == DataSet::State::Browse) {
            // the columns the stored layout changes are the entered group's,
            // not the one left
            m_layoutGroup = -1;
            RestoreGridLayout(*grdData(), gridStateKey(group));
            // Set only once the restore has succeeded. If it throws, m_layoutGroup stays -1 and a
            // half restored layout is not stored under either group.
            m_layoutGroup = group;
            // Taken from the grid rather than from the stored data, so whatever the grid made of
            // the layout counts as unchanged.
            m_loadedLayout = layoutFingerprint();
        }
    } catch (...) {
        // a layout that cannot be switched leaves the one shown
    }
    // A separate try, so that a layout that fails to load does not keep the messages of the group
    // from being read.
    try {
        RebuildMessageList();
    } catch (...) {
        // the list of a group that cannot be read stays empty
    }
}

void TfmEmail::openList(qint64 GroupId)
{
    // a list too large to read whole opens in simple mode
    module().OpenMailList(GroupId, m_listFilter, [this](SqlQuery& Query) {
        OpenLargeListSimple(*grdData(), Query, QStringLiteral("cm_MailMessage"));
    });
    // Set after the read. RebuildMessageList puts -1 here first, so a group whose read failed does
    // not count as listed and tlGroupChanged will try it again.
    m_listGroup = GroupId;
}

void TfmEmail::RebuildMessageList()
{
    TdmEmail& dm = module();
    ClientDataSet& list = dm.cdMailList;
    const bool rows = list.isActive() && !list.isEmpty() && list.state() == DataSet::State::Browse;
    // Taken before the list is closed, as the old message to compare the new one with.
    ShownMessageId = rows ? qMax<qint64>(GetCurrentId(), 0) : 0;
    WaitCursor wait;
    // Opening the list tells RecordChanged, which shows the new current
    // message; only what it did not show (the row hooks paused, the list not
    // read or empty) is shown here, so each message is read once.
    const auto done = qScopeGuard([this] {
        const ClientDataSet& messages = module().cdMailList;
        // If message 7 was shown and the new list is empty, 0 differs from 7 and the details are
        // refreshed for no message. If the row hooks already showed message 12, ShownMessageId is
        // 12 too and nothing is read twice.
        const qint64 current = messages.isActive() && !messages.isEmpty() ? qMax<qint64>(GetCurrentId(), 0) : 0;
        if (current != ShownMessageId)
            RecordChanged();
    });
    // The list closed on the way is no list to show: the grid, the buttons
    // and the details would follow it only to follow the new one at once.
    // They follow the new list (or its failure) once.
    list.disableControls();
    // Guards run in reverse order, so the controls are enabled before the guard above compares the
    // ids. By then the grid has followed the new list and may have called RecordChanged itself.
    const auto enable = qScopeGuard([&list] { list.enableControls(); });
    list.close();
    m_listGroup = -1;
    const qint64 group = GetGroupId();
    // Without a group that can be read the list stays closed, yet the group is recorded as listed,
    // so tlGroupChanged does not return for the same one.
    if (group > 0 && dm.cdMailGroup.state() == DataSet::State::Browse)
        openList(group);
    else
        m_listGroup = group;
}

// Reads the list of the same group again with the panel's present filter. Unlike
// RebuildMessageList it leaves the column layout and m_layoutGroup alone and tries to come back to
// the current message.
void TfmEmail::RefreshMessageList()
{
    TdmEmail& dm = module();
    const QVariant group = GetGroupIdValue();
    if (!dm.cdMailGroup.isActive() || dm.cdMailGroup.isEmpty() || !group.isValid())
        return;
    m_listFilter = m_filter ? m_filter->GetFilterCondition() : TSQLBoundText{};
    ClientDataSet& list = dm.cdMailList;
    const qint64 before = list.isActive() && !list.isEmpty() ? GetCurrentId() : 0;
    list.disableControls();
    WaitCursor wait;
    {
        // The inner block ends before the ids are compared, so the controls are on again and the
        // current row is settled.
        const auto restore = qScopeGuard([&] { list.enableControls(); });
        openList(group.toLongLong());
        if (before > 0)
            list.locate(QStringLiteral("id"), before);
    }
    // If message 7 is still current, its details stay as they are. If it was deleted or filtered
    // out and 9 is current instead, they are read for 9.
    const qint64 after = list.isActive() && !list.isEmpty() ? GetCurrentId() : 0;
    if (after != before)
        RefreshDetails();
    CurrentRowChanged();
}

void TfmEmail::RefreshDetails()
{
    // A guard rather than a last line, so that the buttons are renewed on the early returns as
    // well.
    const auto buttons = qScopeGuard([this] { UpdateButtons(); });
    if (!dmEmail || !DetailsPanel())
        return;
    const ClientDataSet& list = dmEmail->cdMailList;
    // A message being inserted or edited keeps its details. A closed list passes on and refreshes
    // them with id 0.
    if (list.state() != DataSet::State::Browse && list.isActive())
        return;
    const qint64 id = list.isActive() && !list.isEmpty() ? qMax<qint64>(GetCurrentId(), 0) : 0;
    DetailsPanel()->RecordChanged(RecordEditable && id > 0, id);
    // The first provider whose refresh gives true ends the loop, so the order of the providers
    // decides which one serves the section.
    for (const TDetailPageProvider& provider : DetailPageProviders())
        if (provider.refresh && provider.refresh(kEmailPluginBit, id, GetSelectedIdsText(), *pcDetail()))
            break;
}

void TfmEmail::RecordChanged()
{
    if (!dmEmail)
        return;
    const ClientDataSet& list = dmEmail->cdMailList;
    const bool rows = list.isActive() && !list.isEmpty();
    const qint64 id = rows ? qMax<qint64>(GetCurrentId(), 0) : 0;
    // the list read again on the same message: no new details, no new timer
    if (rows && id == ShownMessageId)
        return;
    // Reached for a new message, and every time there are no rows. In that case the details are
    // refreshed with id 0 and the timer is stopped without a new start.
    RefreshDetails();
    dmEmail->StopReadTimer();
    // a message of a section the user does not see is not being read
    if (rows && isVisible())
        dmEmail->StartReadTimer(id);
    ShownMessageId = id;
}

// The counterpart of hideEvent: RecordChanged starts no read timer while the section is hidden, so
// it is started here. A timer already running is left alone, as starting it again would lengthen
// the wait.
void TfmEmail::showEvent(QShowEvent* event)
{
    TfmInnerTemplate::showEvent(event);
    // the message shown again is read from now on
    if (dmEmail && m_started && HasRows() && !dmEmail->tmrReaded.isActive())
        dmEmail->StartReadTimer(qMax<qint64>(GetCurrentId(), 0));
}

void TfmEmail::hideEvent(QHideEvent* event)
{
    // another section shown, or the window closed: the message is no longer
    // being read
    if (dmEmail)
        dmEmail->StopReadTimer();
    TfmInnerTemplate::hideEvent(event);
}

void TfmEmail::CurrentRecordChanged(bool, qint64)
{
    // the details follow RecordChanged, which leaves out a list read again
    // on the same message
}

void TfmEmail::RefreshGroupTree()
{
    // Called only for its exception when there is no mail data.
    module();
    // The refresh may move the focused row and bring it back. Without the counter, that move would
    // count as a change of group and read the list again.
    ++m_groupChanging;
    const auto done = qScopeGuard([this] { --m_groupChanging; });
    RefreshGridKeepPosition(m_tlGroup);
    // The unread counts are drawn by the tree's paint hook, so the visible rows are repainted to
    // show the new numbers.
    m_tlGroup->view()->viewport()->update();
}

void TfmEmail::ReloadGroups()
{
    TdmEmail& dm = module();
    // After a drag the group to return to is the one it began in. The value is cleared right away,
    // so that a later reload keeps to the focused group.
    const qint64 current = m_dragStartGroup > 0 ? m_dragStartGroup : GetGroupId();
    m_dragStartGroup = -1;
    {
        ++m_groupChanging;
        const auto done = qScopeGuard([this] { --m_groupChanging; });
        dm.cdMailGroup.disableControls();
        // Declared after the counter's guard and so run before it: whatever the tree reports as
        // its controls come back is still muted.
        const auto enable = qScopeGuard([&] { dm.cdMailGroup.enableControls(); });
        dm.cdMailGroup.close();
        dm.cdMailGroup.open();
        if (current > 0)
            dm.cdMailGroup.locate(QStringLiteral("id"), current);
    }
    m_tlGroup->fullExpand();
    // another group when the one shown went
    tlGroupChanged();
    UpdateButtons();
}

void TfmEmail::HandleEvent(int Code, const QVariant& Value, QObject* Sender)
{
    TfmInnerTemplate::HandleEvent(Code, Value, Sender);
    // While the counter is raised, a filter is being loaded for an entered group, and that path
    // reads the list itself. Reacting here too would read it twice.
    if (Code == seFilterApplied && m_started && m_groupChanging == 0)
        RefreshMessageList();
}

void TfmEmail::WMMailRefresh(int WParam)
{
    // only while the section is the one shown
    if (!isVisible() || !m_started || !dmEmail)
        return;
    RefreshGroupTree();
    const int kind = GetGroupSysCode();
    if (std::find(std::begin(kRefreshedKinds), std::end(kRefreshedKinds), kind) != std::end(kRefreshedKinds))
        RefreshMessageList();
    // A list refresh that stays on the same message does not renew its details. A message just
    // written in the composer may be the current one, so they are read again here.
    if (WParam == MailRefresh::FromComposer)
        RefreshDetails();
}

// --- drawing

void TfmEmail::StyleDataCell(GridCellStyle& Cell)
{
    // A negative row stands for no message, so there are no values to style by.
    if (Cell.sourceRow < 0)
        return;
    // the picture columns show their picture only, never the value
    if (Cell.column >= 0 && Cell.column < kPictureColumns)
        Cell.text.clear();
    const int mark = grdData()->valueAt(Cell.sourceRow, QStringLiteral("mark")).toInt();
    const int type = grdData()->valueAt(Cell.sourceRow, QStringLiteral("messagetype")).toInt();
    // Both values come from the row and not from the cell, so all columns of a message get the
    // same font. A received message is bold only with mark 0; a composed one is bold and italic
    // with 0, 3 or 5, and plain with 1, for example.
    if (type == MessageReceived && mark == 0) {
        Cell.font.setBold(true);
    } else if (type == MessageComposed && (mark == 0 || mark == 3 || mark == 5)) {
        Cell.font.setBold(true);
        Cell.font.setItalic(true);
    }
}

// --- buttons

bool TfmEmail::HasAccounts() const
{
    // An account table that is not open counts as having no account.
    return dmEmail && dmEmail->cdAccount.isActive() && !dmEmail->cdAccount.isEmpty();
}

bool TfmEmail::HasRows() const
{
    return dmEmail && dmEmail->cdMailList.isActive() && !dmEmail->cdMailList.isEmpty();
}

// Sets what can be used from the present rows, accounts and group. It runs on each refresh of the
// details and before either menu opens, so it reads only what is already loaded.
void TfmEmail::UpdateButtons()
{
    TfmInnerTemplate::UpdateButtons();
    if (!m_pnlAccountWarning || !dmEmail)
        return; // still being built
    const bool rows = HasRows();
    const bool accounts = HasAccounts();
    m_pnlAccountWarning->setVisible(!accounts);
    btnNew()->setEnabled(accounts);
    m_btnReply->setEnabled(accounts && rows);
    m_btnForward->setEnabled(accounts && rows);
    btnDelete()->setEnabled(rows);
    for (const char* name : {"miOpen", "miPrint", "miReply", "miReplyToAll", "miForward", "miDelete", "miMarkUnread",
                             "miMarkRead", "miMarkUnreadAll", "miMarkReadAll", "miAddSender"})
        Action(QString::fromLatin1(name))->setEnabled(rows);
    const DataSet& groups = dmEmail->cdMailGroup;
    const bool add = groups.isActive();
    // System groups can be neither edited nor deleted. The empty test comes before the system
    // code, which would read as 0 without a group.
    const bool edit = add && !groups.isEmpty() && !IsSystemMailGroup(GetGroupSysCode());
    Action(QStringLiteral("miAddGroup"))->setEnabled(add);
    Action(QStringLiteral("miEditGroup"))->setEnabled(edit);
    Action(QStringLiteral("miDeleteGroup"))->setEnabled(edit);
    // Follows the rows of the list shown, so a filter that hides every message of the group
    // disables this entry too.
    Action(QStringLiteral("miDeleteAllMessages"))->setEnabled(rows);
}

} // namespace vcrm

#include "moc_TfmEmail.cpp"
