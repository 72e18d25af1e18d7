#include "callcentre/TfmCallDetails.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/CallCenterGlobals.h"
#include "callcentre/TCallProcessor.h"
#include "callcentre/TdmCallCenter.h"
#include "controls/ControlTypes.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/SectionOpeners.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/services/IMainWindow.h"
#include "framework/addinfo/RichTextEdit.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace vcrm {

namespace {

QString translated(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

// The virtual-key code a key press stands for, as the typing-key filter
// knows them; a key that types a letter of any alphabet counts as a letter.
int virtualKeyOf(const QKeyEvent& event)
{
    const int key = event.key();
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_Delete: return 46;
    default: break;
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key;
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).isLetter())
        return 'A';
    return 0;
}

Connection& db()
{
    return dmConnection->ADOConnection();
}

// One value of the first row of a bound statement, an invalid QVariant
// without a row.
QVariant firstValue(const QString& sql, int id, const QString& field)
{
    SqlQuery query(&db());
    query.setSql(sql);
    query.paramByName(QStringLiteral("id")).setAsInteger(id);
    query.open();
    if (query.isEmpty())
        return {};
    const Field& f = query.fieldByName(field);
    return f.isNull() ? QVariant() : f.value();
}

// A command button whose caption breaks between its words onto more lines
// when the panel is narrower than the caption, instead of being cut.
class WrappingButton : public QToolButton
{
public:
    explicit WrappingButton(QWidget* parent)
        : QToolButton(parent)
    {
    }
    void setCaption(const QString& caption)
    {
        m_caption = caption;
        setText(QStringLiteral("x"));
        m_chrome = sizeHint().width() - fontMetrics().horizontalAdvance(QStringLiteral("x"));
        setText(caption);
    }
    // down to its longest word
    QSize minimumSizeHint() const override
    {
        int word = 0;
        for (const QString& w : m_caption.split(u' ', Qt::SkipEmptyParts))
            word = qMax(word, fontMetrics().horizontalAdvance(w));
        return {word + chrome(), QToolButton::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QToolButton::resizeEvent(event);
        const QString wrapped = wrappedTo(width() - chrome());
        if (wrapped != text()) {
            setText(wrapped);
            updateGeometry(); // as many lines high as it now has
        }
    }

private:
    // the button's margins around its caption
    int chrome() const { return m_chrome; }
    QString wrappedTo(int room) const
    {
        QStringList lines;
        for (const QString& word : m_caption.split(u' ', Qt::SkipEmptyParts)) {
            if (!lines.isEmpty() && fontMetrics().horizontalAdvance(lines.last() + u' ' + word) <= room)
                lines.last() += u' ' + word;
            else
                lines << word;
        }
        return lines.join(u'\n');
    }

    QString m_caption;
    int m_chrome = 0;
};

QToolButton* commandButton(QWidget* parent, const char* name, const char* hint, int tag)
{
    auto* button = new WrappingButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setCaption(translated(hint));
    button->setToolTip(translated(hint));
    button->setProperty("Tag", tag);
    return button;
}

// The caption of a check box that wraps onto more lines in a narrow panel
// (the call tab's panel is as narrow as the user makes it); a click on it
// ticks the box, as a click on a check box's own text does.
class WrappedCaption : public QLabel
{
public:
    WrappedCaption(QCheckBox* box, const QString& text, QWidget* parent)
        : QLabel(text, parent)
        , m_box(box)
    {
        setWordWrap(true);
        setBuddy(box);
        box->setAccessibleName(text);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_box->isEnabled())
            m_box->click();
    }

private:
    QCheckBox* m_box; // not owned: a sibling
};

} // namespace

// ---- the pick list

namespace {

// Draws an item of a pick list as the list shows it (with its company).
class ShownTextDelegate : public QStyledItemDelegate
{
public:
    explicit ShownTextDelegate(TCallPickEdit* edit)
        : QStyledItemDelegate(edit)
        , m_edit(edit)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = m_edit->ShownText(index.row());
    }

private:
    TCallPickEdit* m_edit;
};

} // namespace

TCallPickEdit::TCallPickEdit(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setItemDelegate(new ShownTextDelegate(this));
    lineEdit()->installEventFilter(this);
}

void TCallPickEdit::showPopup()
{
    Q_EMIT popupAboutToShow();
    // an entry with its company (a namesake's) is often wider than the box:
    // the list is as wide as its widest entry
    QAbstractItemView* list = view();
    int widest = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (count() > maxVisibleItems())
        widest += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(std::max(widest, 0));
    QComboBox::showPopup();
}

int TCallPickEdit::PickID() const
{
    if (ShowsChosenItem())
        return itemData(currentIndex()).toInt();
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(currentText(), Qt::CaseInsensitive) == 0)
            return itemData(i).toInt();
    return -1;
}

bool TCallPickEdit::ShowsChosenItem() const
{
    return currentIndex() >= 0 && itemText(currentIndex()) == currentText();
}

int TCallPickEdit::ChosenID() const
{
    return ShowsChosenItem() ? itemData(currentIndex()).toInt() : -1;
}

void TCallPickEdit::ShowText(const QString& Text, int KeptID)
{
    const int index = KeptID > 0 ? findData(qlonglong(KeptID)) : -1;
    if (index >= 0 && itemText(index) == Text) {
        setCurrentIndex(index);
        return;
    }
    setCurrentIndex(-1);
    setEditText(Text);
}

QString TCallPickEdit::ShownText(int Index) const
{
    const QString company = itemData(Index, CompanyRole).toString();
    return company.isEmpty() ? itemText(Index) : QStringLiteral("%1 (%2)").arg(itemText(Index), company);
}

void ShowCompaniesOfNamesakes(TCallPickEdit* Contacts)
{
    QHash<QString, int> named;
    for (int i = 0; i < Contacts->count(); ++i)
        ++named[Contacts->itemText(i).toCaseFolded()];
    // namesakes are few: each asks for its own company
    for (int i = 0; i < Contacts->count(); ++i) {
        if (named.value(Contacts->itemText(i).toCaseFolded()) < 2)
            continue;
        const QVariant company = firstValue(QStringLiteral("select cm_Company.Name from cm_Contact inner join cm_Company "
                                                           "on cm_Company.id = cm_Contact.Company_id where cm_Contact.id = :id"),
                                            Contacts->itemData(i).toInt(), QStringLiteral("Name"));
        Contacts->setItemData(i, company.toString(), TCallPickEdit::CompanyRole);
    }
}

// The box has the focus and hands keys and focus changes to its line edit
// itself (past any filter of the line edit): it reports them here.
void TCallPickEdit::keyPressEvent(QKeyEvent* event)
{
    const bool typing = IsTypingKey(virtualKeyOf(*event));
    QComboBox::keyPressEvent(event);
    if (typing)
        Q_EMIT typed();
}

// Opening the drop-down is not leaving the box, whatever reason the
// platform gives for the focus the drop-down takes.
bool TCallPickEdit::leaves(const QFocusEvent& event) const
{
    return event.reason() != Qt::PopupFocusReason && !(view() && view()->isVisible());
}

void TCallPickEdit::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (leaves(*event))
        Q_EMIT left();
}

bool TCallPickEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::KeyPress && IsTypingKey(virtualKeyOf(*static_cast<QKeyEvent*>(event))))
            Q_EMIT typed();
        else if (event->type() == QEvent::FocusOut && leaves(*static_cast<QFocusEvent*>(event)))
            Q_EMIT left();
    }
    return QComboBox::eventFilter(watched, event);
}

// ---- the frame

TfmCallDetails::TfmCallDetails(TWebTabSheet* Sheet)
    : TfmExtraTemplate(Sheet)
    , m_startTime(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("fmCallDetails"));
    auto* outer = qobject_cast<QVBoxLayout*>(layout());

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    // one above the other: the commands' captions stay readable on a narrow panel
    auto* buttons = new QGridLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    btnConnect = commandButton(pnlButtons, "btnConnect", "ccConnect", 0);
    btnCompleteAndCreate = commandButton(pnlButtons, "btnCompleteAndCreate", "ccCompleteAndCreate", 1);
    btnHold = commandButton(pnlButtons, "btnHold", "ccHoldUnhold", 1);
    btnTransfer = commandButton(pnlButtons, "btnTransfer", "ccTransfer", 2);
    btnComplete = commandButton(pnlButtons, "btnComplete", "ccComplete", 0);
    btnHold->setCheckable(true);
    btnTransfer->setCheckable(true);
    int at = 0;
    for (QToolButton* b : {btnConnect, btnCompleteAndCreate, btnHold, btnTransfer, btnComplete}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setStyleSheet(QStringLiteral("text-align: left"));
        buttons->addWidget(b, at, 0);
        ++at;
    }
    outer->addWidget(pnlButtons);

    auto* pnlPhoneNumber = new QWidget(this);
    pnlPhoneNumber->setObjectName(QStringLiteral("pnlPhoneNumber"));
    auto* phoneLine = new QHBoxLayout(pnlPhoneNumber);
    phoneLine->setContentsMargins(0, 0, 0, 0);
    auto* phoneCaption = new QLabel(translated("Phone number:"), pnlPhoneNumber);
    phoneCaption->setWordWrap(true); // in a narrow panel, the number keeps its line
    phoneLine->addWidget(phoneCaption);
    lblPhoneNumber = new QLabel(pnlPhoneNumber);
    lblPhoneNumber->setObjectName(QStringLiteral("lblPhoneNumber"));
    QFont bold = lblPhoneNumber->font();
    bold.setBold(true);
    lblPhoneNumber->setFont(bold);
    lblPhoneNumber->setTextInteractionFlags(Qt::TextSelectableByMouse);
    phoneLine->addWidget(lblPhoneNumber, 1);
    outer->addWidget(pnlPhoneNumber);

    pnlAddPhone = new QWidget(this);
    pnlAddPhone->setObjectName(QStringLiteral("pnlAddPhone"));
    auto* addPhone = new QHBoxLayout(pnlAddPhone);
    addPhone->setContentsMargins(0, 0, 0, 0);
    chkAddPhone = new QCheckBox(pnlAddPhone);
    chkAddPhone->setObjectName(QStringLiteral("chkAddPhone"));
    chkAddPhone->setChecked(true);
    lblAddPhone = new WrappedCaption(chkAddPhone, translated("Add phone to contacts, if not added"), pnlAddPhone);
    lblAddPhone->setObjectName(QStringLiteral("lblAddPhone"));
    addPhone->addWidget(chkAddPhone, 0, Qt::AlignTop);
    addPhone->addWidget(lblAddPhone, 1);
    outer->addWidget(pnlAddPhone);

    auto* pnlCall = new QWidget(this);
    pnlCall->setObjectName(QStringLiteral("pnlCall"));
    auto* grid = new QGridLayout(pnlCall);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(0, 1);
    const auto pickRow = [&](int row, const char* caption, TCallPickEdit*& edit, QToolButton*& pick,
                             QToolButton*& go, QCheckBox*& create, const char* editName, const char* pickName,
                             const char* goName, const char* createName, const char* createCaption) {
        grid->addWidget(new QLabel(translated(caption), pnlCall), row, 0, 1, 3);
        edit = new TCallPickEdit(pnlCall);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setMaxVisibleItems(8);
        grid->addWidget(edit, row + 1, 0);
        pick = new QToolButton(pnlCall);
        pick->setObjectName(QString::fromLatin1(pickName));
        pick->setText(QStringLiteral("..."));
        grid->addWidget(pick, row + 1, 1);
        go = new QToolButton(pnlCall);
        go->setObjectName(QString::fromLatin1(goName));
        go->setText(QStringLiteral(">"));
        grid->addWidget(go, row + 1, 2);
        auto* createLine = new QHBoxLayout;
        createLine->setContentsMargins(0, 0, 0, 0);
        create = new QCheckBox(pnlCall);
        create->setObjectName(QString::fromLatin1(createName));
        createLine->addWidget(create, 0, Qt::AlignTop);
        createLine->addWidget(new WrappedCaption(create, translated(createCaption), pnlCall), 1);
        grid->addLayout(createLine, row + 2, 0, 1, 3);
    };
    pickRow(0, "Contact:", edtContact, btnContact, btnGoToContact, chkCreateContact, "edtContact", "btnContact",
            "btnGoToContact", "chkCreateContact", "Create new contact");
    pickRow(3, "Company:", edtCompany, btnCompany, btnGoToCompany, chkCreateCompany, "edtCompany", "btnCompany",
            "btnGoToCompany", "chkCreateCompany", "Create new company");
    grid->addWidget(new QLabel(translated("Subject:"), pnlCall), 6, 0, 1, 3);
    edtSubject = new QLineEdit(pnlCall);
    edtSubject->setObjectName(QStringLiteral("edtSubject"));
    grid->addWidget(edtSubject, 7, 0, 1, 3);
    grid->addWidget(new QLabel(translated("Content:"), pnlCall), 8, 0, 1, 3);
    edtContent = new RichTextEdit(pnlCall);
    edtContent->setObjectName(QStringLiteral("edtContent"));
    edtContent->setLineWrapMode(QTextEdit::NoWrap);
    edtContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtContent->setMinimumHeight(90);
    grid->addWidget(edtContent, 9, 0, 1, 3);
    grid->setRowStretch(9, 1);

    // the task's additional information, bound as the task editor binds its
    // own; the type follows the call (its direction or its task)
    AddInfoFrame = new TfmAddInfoInner(pnlCall);
    AddInfoFrame->setObjectName(QStringLiteral("AddInfoFrame"));
    AddInfoFrame->SectionCode = 4;
    AddInfoFrame->InfoTable = QStringLiteral("cm_TaskInfo");
    AddInfoFrame->SubjTypeLinkTable = QStringLiteral("cm_AddInfoTaskType");
    AddInfoFrame->SubjTypeDictionary = 18;
    AddInfoFrame->Vertical = true;
    grid->addWidget(AddInfoFrame, 10, 0, 1, 3);
    grid->setRowStretch(10, 1);
    outer->addWidget(pnlCall, 1);
    if (dmConnection) {
        QList<QPair<int, QString>> types;
        SqlQuery query(&db());
        query.setSql(QStringLiteral("select id, Name from cm_TaskType order by Name"));
        query.open();
        for (query.first(); !query.eof(); query.next())
            types.append({int(query.fieldByName(QStringLiteral("id")).asInteger()),
                          query.fieldByName(QStringLiteral("Name")).asString()});
        AddInfoFrame->setSubjectTypes(types);
        AddInfoFrame->Bind();
    }
    AddInfoFrame->SetSubjTypeEditable(false);

    // the tab's menu and the keys of the commands; a key reaches the frame
    // whose tab is shown (the others are hidden with their pages)
    pmnuCaption = new QMenu(this);
    pmnuCaption->setObjectName(QStringLiteral("pmnuCaption"));
    miComplete = pmnuCaption->addAction(translated("ccComplete"));
    miComplete->setObjectName(QStringLiteral("miComplete"));
    SetTabPopupMenu(pmnuCaption);
    const auto action = [this](const char* name, const char* caption, const QKeySequence& key) {
        auto* a = new QAction(translated(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    acnConnect = action("acnConnect", "ccConnect", QKeySequence(Qt::CTRL | Qt::Key_K));
    acnCompleteAndCreate = action("acnCompleteAndCreate", "ccCompleteAndCreate", QKeySequence(Qt::CTRL | Qt::Key_O));
    acnComplete = action("acnComplete", "ccComplete", QKeySequence(Qt::CTRL | Qt::Key_B));
    acnHold = action("acnHold", "ccHold", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    acnTransfer = action("acnTransfer", "ccTransfer", QKeySequence(Qt::CTRL | Qt::Key_T));
    // what the operator clicks or chooses on the tab is one command: a lost
    // server or a refused value is said in a plain box, the tab goes on
    const auto guarded = [this](std::function<void()> work) {
        return [this, work = std::move(work)] { runCommand(this, work); };
    };
    connect(acnConnect, &QAction::triggered, this, guarded([this] { Connect(); }));
    connect(acnCompleteAndCreate, &QAction::triggered, this, guarded([this] { Complete(1); }));
    connect(acnComplete, &QAction::triggered, this, guarded([this] { Complete(0); }));
    connect(acnHold, &QAction::triggered, this, guarded([this] { Hold(htHold); }));
    connect(acnTransfer, &QAction::triggered, this, guarded([this] { Hold(htTransfer); }));
    connect(btnConnect, &QToolButton::clicked, this, guarded([this] { Connect(); }));
    connect(btnCompleteAndCreate, &QToolButton::clicked, this, guarded([this] { Complete(1); }));
    connect(btnComplete, &QToolButton::clicked, this, guarded([this] { Complete(0); }));
    connect(btnHold, &QToolButton::clicked, this, guarded([this] { Hold(htHold); }));
    connect(btnTransfer, &QToolButton::clicked, this, guarded([this] { Hold(htTransfer); }));
    connect(miComplete, &QAction::triggered, this, guarded([this] { Complete(0); }));

    // the contact and company fields
    connect(edtContact, &TCallPickEdit::typed, this, [this] { m_contactTyped = m_contactEdited = true; });
    connect(edtCompany, &TCallPickEdit::typed, this, [this] { m_companyTyped = m_companyEdited = true; });
    connect(chkCreateContact, &QCheckBox::clicked, this, [this] { m_contactEdited = true; });
    connect(chkCreateCompany, &QCheckBox::clicked, this, [this] { m_companyEdited = true; });
    connect(edtContact, &TCallPickEdit::popupAboutToShow, this, guarded([this] {
        if (m_contactTyped)
            fillContactsByName(edtContact->currentText());
    }));
    connect(edtCompany, &TCallPickEdit::popupAboutToShow, this, guarded([this] {
        if (m_companyTyped)
            fillCompaniesByName(edtCompany->currentText());
    }));
    // the item chosen is the record, not the first of its name
    connect(edtContact, &QComboBox::activated, this, [this](int index) {
        m_contactEdited = true;
        runCommand(this, [&] {
            m_contactId = edtContact->itemData(index).toInt();
            m_contactText = edtContact->itemText(index);
            ResolveContact(m_contactText, true);
            UpdateContents();
        });
    });
    connect(edtCompany, &QComboBox::activated, this, [this](int index) {
        m_companyEdited = true;
        runCommand(this, [&] {
            m_companyId = edtCompany->itemData(index).toInt();
            m_companyText = edtCompany->itemText(index);
            ResolveCompany(m_companyText, false);
            UpdateContents();
        });
    });
    connect(edtContact, &TCallPickEdit::left, this, guarded([this] { ResolveContact(edtContact->currentText(), false); }));
    connect(edtCompany, &TCallPickEdit::left, this, guarded([this] { ResolveCompany(edtCompany->currentText(), false); }));
    const auto refresh = [this] {
        if (!m_filling)
            UpdateContents();
    };
    connect(edtContact, &QComboBox::editTextChanged, this, refresh);
    connect(edtCompany, &QComboBox::editTextChanged, this, refresh);
    connect(edtSubject, &QLineEdit::textChanged, this, refresh);
    connect(edtContent, &QTextEdit::textChanged, this, refresh);
    connect(btnContact, &QToolButton::clicked, this, guarded([this] {
        const int id = ShowDictionary(14, nullptr, QString(), QString(), true, false, false,
                                      m_contactId > 0 ? m_contactId : 0);
        if (id > 0) {
            m_contactEdited = true;
            SelectContact(id);
        }
    }));
    connect(btnCompany, &QToolButton::clicked, this, guarded([this] {
        const int id = ShowDictionary(1, nullptr, QString(), QString(), true, false, false,
                                      m_companyId > 0 ? m_companyId : 0);
        if (id > 0) {
            m_companyEdited = true;
            SelectCompany(id);
        }
    }));
    connect(btnGoToContact, &QToolButton::clicked, this, guarded([this] {
        if (m_contactId <= 0) {
            ShowMessageDlg(translated("Contact not exists."), mtInformation, MsgButtons::OK, 0);
            return;
        }
        if (IMainWindow* window = MainWindow())
            window->OpenContacts(m_contactId, 0);
    }));
    connect(btnGoToCompany, &QToolButton::clicked, this, guarded([this] {
        if (m_companyId <= 0) {
            ShowMessageDlg(translated("Company not exists."), mtInformation, MsgButtons::OK, 0);
            return;
        }
        TSectionRequest request;
        request.id = m_companyId;
        if (IMainWindow* window = MainWindow())
            window->OpenSection(QStringLiteral("bCompany"), request);
    }));

    SetPhone(QString());
    UpdateTab();
}

TfmCallDetails::~TfmCallDetails() = default;

TCallProcessor* TfmCallDetails::processor() const
{
    return CallProcessorInstance();
}

bool TfmCallDetails::TabVisible() const
{
    return Sheet() && Sheet()->tabVisible();
}

void TfmCallDetails::SetTabVisible(bool Visible)
{
    TfmExtraTemplate::SetTabVisible(Visible);
}

void TfmCallDetails::Assign(const TCallDetails& Details)
{
    Lock();
    const auto done = qScopeGuard([this] {
        SetMessageType(0);
        Unlock();
    });
    SetMessageText(translated("Initialization. Please wait..."));
    SetMessageType(1);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // a tab filled again (its call connected, announced again) keeps what the
    // operator typed or chose in its fields meanwhile
    const bool again = std::exchange(m_assigned, true);
    const int taskTypeBefore = m_taskType;
    TAddInfoValues typedValues;
    if (again)
        AddInfoFrame->GetChangedValues(typedValues);
    m_callId = Details.CallID;
    SetDirection(Details.IsOutgoing);
    if (again && m_taskType == taskTypeBefore)
        AddInfoFrame->SetValues(typedValues);
    SetPhone(Details.Phone);
    if (Details.ContactID > 0 && !m_contactEdited)
        SelectContact(Details.ContactID);
    else if (Details.CompanyID > 0 && !m_companyEdited)
        SelectCompany(Details.CompanyID);
    const auto fillText = [this](const QString& Subject, const QString& Content) {
        if (!edtSubject->isModified())
            edtSubject->setText(Subject);
        if (!edtContent->document()->isModified())
            setTypedContent(Content);
    };
    fillText(Details.Subject, Details.Content);
    if (!Details.AddInfo.isEmpty())
        AddInfoFrame->SetValues(Details.AddInfo);
    const int taskId = onCurrentConnection() ? processor()->GetCallTaskID(m_callId) : -1;
    QVariantList values;
    if (taskId > 0 && processor()->TaskExists(taskId)
        && processor()->SelectTaskFieldValues(
            taskId, {QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("EditDate")}, values)) {
        if (!edtContent->document()->isModified()) {
            m_notesTask = taskId;
            m_notesRead = values.value(1).toString();
            m_notesEdited = values.value(2);
        }
        fillText(values.value(0).toString(), values.value(1).toString());
    }
    UpdateContents();
}

void TfmCallDetails::setTypedContent(const QString& Content)
{
    // rich text as the task keeps it; plain text is read as it stands
    RtfReader::read(Content.toUtf8(), *edtContent->document());
    edtContent->document()->setModified(false);
}

void TfmCallDetails::SetDirection(bool IsOutgoing)
{
    m_isOutgoing = IsOutgoing;
    TCallProcessor* p = processor();
    const int taskId = onCurrentConnection() ? p->GetCallTaskID(m_callId) : -1;
    QVariantList values;
    if (taskId > 0 && p->SelectTaskFieldValues(taskId, {QStringLiteral("Type_id")}, values) && !values.value(0).isNull()) {
        m_taskType = values.value(0).toInt();
        AddInfoFrame->SetRecordId(taskId); // the task's own values are shown
    } else {
        m_taskType = IsOutgoing ? p->OutgoingCallTaskType : p->IncomingCallTaskType;
        AddInfoFrame->SetRecordId(0);
    }
    AddInfoFrame->SetSubjectType(m_taskType);
    if (dmConnection)
        AddInfoFrame->BuildFieldEditors();
}

void TfmCallDetails::SetPhone(const QString& Phone)
{
    m_phone = Phone.trimmed();
    QPalette palette = lblPhoneNumber->palette();
    if (!m_phone.isEmpty()) {
        lblPhoneNumber->setText(m_phone);
        palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
        pnlAddPhone->show();
    } else {
        lblPhoneNumber->setText(translated("Not detected"));
        palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
        pnlAddPhone->hide();
    }
    lblPhoneNumber->setPalette(palette);
    if (!dmConnection || !dmCallCenter) {
        UpdateContents();
        return;
    }
    // the record found is the one linked, and its Create box is cleared;
    // a name the operator typed or chose that stays keeps what it was
    // resolved to
    const auto lookUp = [&](TCallPickEdit* edit, int kind, bool& typed, int& id, QString& kept, QString& lookedUp,
                            QCheckBox* create, bool edited) {
        // a field the operator typed or chose in stays as he made it
        if (edited)
            return;
        m_filling = true;
        const auto done = qScopeGuard([this] { m_filling = false; });
        // what the operator typed or chose stays (whether its list is to be
        // built again from it or not); a name an earlier look-up showed goes
        const QString shown = edit->currentText();
        const QString name = shown == lookedUp ? QString() : shown;
        SqlQuery query(&db());
        if (dmCallCenter->PrepareSubjectsByPhone(query, kind, m_phone))
            FillStringsFromQuery(edit, query, QStringLiteral("Name"), QStringLiteral("id"));
        else
            edit->clear();
        if (kind == TdmCallCenter::Contact)
            ShowCompaniesOfNamesakes(edit);
        if (edit->count() == 0) {
            // nothing owns the number: the list follows the typed name when
            // the drop-down opens (every record for an empty name)
            lookedUp.clear();
            edit->setCurrentIndex(-1);
            edit->setEditText(name);
            typed = true;
            if (!name.isEmpty())
                return;
            id = -1;
            kept.clear();
        } else {
            edit->setCurrentIndex(0);
            typed = false;
            id = edit->itemData(0).toInt();
            kept = edit->itemText(0);
            lookedUp = kept;
        }
        create->setChecked(false);
    };
    lookUp(edtContact, TdmCallCenter::Contact, m_contactTyped, m_contactId, m_contactText, m_contactLookedUp,
           chkCreateContact, m_contactEdited);
    lookUp(edtCompany, TdmCallCenter::Company, m_companyTyped, m_companyId, m_companyText, m_companyLookedUp,
           chkCreateCompany, m_companyEdited);
    UpdateContents();
}

void TfmCallDetails::fillContactsByName(const QString& Text)
{
    m_filling = true;
    const auto done = qScopeGuard([this] { m_filling = false; });
    QString sql = QStringLiteral("select ID, Name from cm_Contact");
    QVariantMap params;
    if (!Text.isEmpty()) {
        sql += QStringLiteral(" where ") + db().dialect().like(QStringLiteral("Name"), QStringLiteral(":pattern"));
        params.insert(QStringLiteral("pattern"), QString(QLatin1Char('%') + SqlDialect::escapeLikePattern(Text) + QLatin1Char('%')));
    }
    FillStringsFromSQL(edtContact, sql + QStringLiteral(" order by Name"), params, QStringLiteral("Name"),
                       QStringLiteral("ID"));
    ShowCompaniesOfNamesakes(edtContact);
    edtContact->ShowText(Text, Text == m_contactText ? m_contactId : -1);
}

void TfmCallDetails::fillCompaniesByName(const QString& Text)
{
    m_filling = true;
    const auto done = qScopeGuard([this] { m_filling = false; });
    QString sql = QStringLiteral("select ID, Name from cm_Company");
    QVariantMap params;
    if (!Text.isEmpty()) {
        sql += QStringLiteral(" where ") + db().dialect().like(QStringLiteral("Name"), QStringLiteral(":pattern"));
        params.insert(QStringLiteral("pattern"), QString(QLatin1Char('%') + SqlDialect::escapeLikePattern(Text) + QLatin1Char('%')));
    }
    FillStringsFromSQL(edtCompany, sql + QStringLiteral(" order by Name"), params, QStringLiteral("Name"),
                       QStringLiteral("ID"));
    edtCompany->ShowText(Text, Text == m_companyText ? m_companyId : -1);
}

void TfmCallDetails::fillContactsOfCompany(int CompanyId)
{
    m_filling = true;
    const auto done = qScopeGuard([this] { m_filling = false; });
    const QString text = edtContact->currentText();
    FillStringsFromSQL(edtContact, QStringLiteral("select id, Name from cm_Contact where Company_id = :company order by Name"),
                       {{QStringLiteral("company"), CompanyId}}, QStringLiteral("Name"), QStringLiteral("id"));
    edtContact->ShowText(text, text == m_contactText ? m_contactId : -1);
    m_contactTyped = false;
}

void TfmCallDetails::ResolveContact(const QString& Text, bool FillCompany)
{
    if (!Text.isEmpty()) {
        // a contact chosen or found stays by his id until the text changes:
        // a namesake listed before him is another person
        if (m_contactId <= 0 || Text != m_contactText) {
            if (m_contactTyped || !edtContact->ShowsChosenItem())
                fillContactsByName(Text);
            m_contactId = edtContact->PickID();
            m_contactText = Text;
        }
        m_contactTyped = true;
    } else {
        m_contactId = -1;
        m_contactText.clear();
    }
    chkCreateContact->setChecked(m_contactId == -1 && !Text.isEmpty());
    if (FillCompany && m_contactId > 0) {
        const int company = firstValue(QStringLiteral("select Company_id from cm_Contact where id = :id"), m_contactId,
                                       QStringLiteral("Company_id"))
                                .toInt();
        if (company > 0) {
            m_companyTyped = true;
            SelectCompany(company);
        }
    }
}

void TfmCallDetails::ResolveCompany(const QString& Text, bool FillContacts)
{
    if (!Text.isEmpty()) {
        // as the contact: kept by its id until the text changes
        if (m_companyId <= 0 || Text != m_companyText) {
            if (m_companyTyped || !edtCompany->ShowsChosenItem())
                fillCompaniesByName(Text);
            m_companyId = edtCompany->PickID();
            m_companyText = Text;
        }
        m_companyTyped = false;
    } else {
        m_companyId = -1;
        m_companyText.clear();
    }
    chkCreateCompany->setChecked(m_companyId == -1 && !Text.isEmpty());
    if (FillContacts && m_companyId > 0)
        fillContactsOfCompany(m_companyId);
}

void TfmCallDetails::SelectContact(int Id)
{
    const QString name = firstValue(QStringLiteral("select Name from cm_Contact where id = :id"), Id,
                                    QStringLiteral("Name"))
                             .toString();
    // the contact of this id, not a namesake listed before it
    m_contactId = name.isEmpty() ? -1 : Id;
    m_contactText = name;
    fillContactsByName(name);
    m_contactTyped = false;
    ResolveContact(name, true);
}

void TfmCallDetails::SelectCompany(int Id)
{
    const QString name = firstValue(QStringLiteral("select Name from cm_Company where id = :id"), Id,
                                    QStringLiteral("Name"))
                             .toString();
    m_companyId = name.isEmpty() ? -1 : Id;
    m_companyText = name;
    fillCompaniesByName(name);
    m_companyTyped = false;
    ResolveCompany(name, m_contactId <= 0);
}

TCallDetails TfmCallDetails::GetDetails()
{
    ResolveContact(edtContact->currentText(), false);
    ResolveCompany(edtCompany->currentText(), false);
    TCallDetails d;
    d.CallID = m_callId;
    d.IsOutgoing = m_isOutgoing;
    d.Phone = m_phone;
    d.AddPhone = !pnlAddPhone->isHidden() && chkAddPhone->isChecked();
    d.ContactID = m_contactId > 0 ? m_contactId : -1;
    d.ContactName = edtContact->currentText();
    d.CreateContact = chkCreateContact->isChecked();
    d.CompanyID = m_companyId > 0 ? m_companyId : -1;
    d.CompanyName = edtCompany->currentText();
    d.CreateCompany = chkCreateCompany->isChecked();
    d.Subject = edtSubject->text();
    d.SubjectTyped = edtSubject->isModified();
    // RTF is 7-bit text
    d.Content = QString::fromLatin1(RtfWriter::write(*edtContent->document()));
    d.ContentTyped = edtContent->document()->isModified();
    if (m_notesTask > 0)
        d.ContentOver = m_notesRead;
    AddInfoFrame->GetValues(d.AddInfo);
    AddInfoFrame->GetChangedValues(d.AddInfoTyped);
    d.StartTime = m_startTime;
    d.EndTime = QDateTime::currentDateTime();
    return d;
}

bool TfmCallDetails::onCurrentConnection() const
{
    return processor()->IsCurrentCallTab(this);
}

int TfmCallDetails::GetHoldType()
{
    return onCurrentConnection() ? processor()->GetHoldType(m_callId) : int(htNone);
}

void TfmCallDetails::SetHoldType(int HoldType)
{
    TCallProcessor* p = processor();
    if (onCurrentConnection() && !CORBA::is_nil(p->Line()))
        p->remote([&] { p->SetHoldType(m_callId, THoldType(HoldType)); });
}

void TfmCallDetails::UpdateButtons()
{
    // the call as the server said it last: a refresh asks the server only
    // about a call an event or a command has changed since
    TCallProcessor* p = processor();
    // a tab of an earlier connection shows its call as ended
    const TCallProcessor::TCallStatus status =
        onCurrentConnection() ? p->CallStatus(m_callId) : TCallProcessor::TCallStatus{};
    const bool alive = status.Alive;
    const bool offering = alive && status.Offering;
    const int hold = alive ? status.HoldType : htNone;
    // the server's kind decides whether holding is offered at all; the call's
    // state only whether it can be used now
    const bool distributed = p->IsDistributed();
    btnConnect->setEnabled(alive && !m_isOutgoing && offering);
    btnCompleteAndCreate->setEnabled(!offering);
    btnComplete->setEnabled(!offering);
    btnHold->setVisible(distributed);
    btnTransfer->setVisible(distributed);
    btnHold->setEnabled(alive && !offering && (hold == htNone || hold == htHold));
    btnTransfer->setEnabled(alive && !offering && (hold == htNone || hold == htTransfer));
    btnHold->setChecked(hold == htHold);
    btnTransfer->setChecked(hold == htTransfer);
    acnConnect->setEnabled(btnConnect->isEnabled());
    acnCompleteAndCreate->setEnabled(btnCompleteAndCreate->isEnabled());
    acnComplete->setEnabled(btnComplete->isEnabled());
    acnHold->setEnabled(btnHold->isVisible() && btnHold->isEnabled());
    acnTransfer->setEnabled(btnTransfer->isVisible() && btnTransfer->isEnabled());
}

void TfmCallDetails::UpdateControls()
{
    UpdateButtons();
    UpdateTab();
}

void TfmCallDetails::UpdateTab()
{
    if (!Sheet())
        return;
    const TCallProcessor::TCallStatus status =
        onCurrentConnection() ? processor()->CallStatus(m_callId) : TCallProcessor::TCallStatus{};
    const bool alive = status.Alive;
    const bool active = alive && status.Active;
    QString name = edtContact->currentText().trimmed();
    if (name.isEmpty())
        name = edtCompany->currentText().trimmed();
    if (name.isEmpty())
        name = m_phone;
    if (name.isEmpty())
        name = translated("Call details");
    SetTabCaption(translated(m_isOutgoing ? "Outgoing call" : "Incoming call") + QStringLiteral(" - ") + name);
    SetHighlighted(active);
    const int hold = alive ? status.HoldType : htNone;
    SetImageIndex(!alive ? 2 : hold == htHold ? 3 : hold == htTransfer ? 4 : 1);
    SetTabPopupMenu(pmnuCaption);
}

void TfmCallDetails::Connect()
{
    TCallProcessor* p = processor();
    if (!onCurrentConnection() || !p->CheckConnection(true))
        return;
    p->tell([call = m_callId](const TCallProcessor::TServer& server) { server.Line->Answer(call); });
    p->ForgetCallStatus(m_callId);
    UpdateContents();
}

void TfmCallDetails::Complete(int Tag)
{
    // one completion at a time: a second one started from inside the first
    // (from a box or a wait of it) would close the tab under the first
    if (m_completing)
        return;
    m_completing = true;
    TCallProcessor* p = processor();
    Lock();
    // the tab goes only when the last of its locks is given back, here, after
    // the last use of it; nothing closes it while this runs
    const auto unlock = qScopeGuard([this] {
        m_completing = false;
        Unlock();
    });
    // a tab of an earlier connection sends nothing: its call id now names
    // another caller on the new server
    const bool connected = onCurrentConnection() && p->CheckConnection(true);
    const int call = m_callId;
    // the call as the server has it now: one that ended, or that the server
    // dropped, is told nothing more (its id may name another caller by now)
    const auto [alive, active] =
        connected && !CORBA::is_nil(p->Line())
            ? p->askOr(std::pair(false, false),
                       [call](const TCallProcessor::TServer& server) {
                           const bool isAlive = server.Line->GetCallIsAlive(call);
                           return std::pair(isAlive, isAlive && bool(server.Line->GetCallIsActive(call)));
                       })
            : std::pair(false, false);
    const bool live = connected && alive;
    if (active
        && ShowMessageDlg(translated("Current call is active. Are you sure you want to break the call?"), mtConfirmation,
                          MsgButtons::YesNo, 0)
               != ModalResult::mrYes)
        return;
    // asked before the call ends: going back leaves the call as it is
    if (Tag == 1 && !notesMayBeWritten())
        return;
    // from here on the operator ends the call himself: the question the
    // call's end brings is not asked again over this, whatever becomes of
    // the registration (what he typed stays in the tab when it fails)
    m_completedByOperator = true;
    if (live) {
        ICallDetailsFrame* held = p->FindCallDetailsByHoldType({htTransfer});
        if (held && held != this) {
            // the held caller is joined with this call
            const int heldCall = held->CallID();
            p->tell([heldCall, call](const TCallProcessor::TServer& server) {
                server.Line->CompleteTransfer(heldCall, call, false);
            });
        } else {
            p->tell([call](const TCallProcessor::TServer& server) { server.Line->CancelDial(call); });
        }
    }
    // without a connection the server calls are skipped, but a call the
    // operator wants registered is still written into the database
    // a registration that failed or whose task was refused leaves the tab
    // as the operator typed it, to complete again
    if (Tag == 1 && !p->RegisterCall(GetDetails(), p->TabConnection(this)))
        return;
    Close();
}

bool TfmCallDetails::notesMayBeWritten()
{
    if (m_notesTask <= 0 || !edtContent->document()->isModified())
        return true;
    QVariantList values;
    // a task gone meanwhile is not written: the registration makes a new one
    if (!processor()->SelectTaskFieldValues(m_notesTask, {QStringLiteral("Description"),
                                                          QStringLiteral("RecordModifier_id"), QStringLiteral("EditDate")},
                                            values))
        return true;
    const QString stored = values.value(0).toString();
    if (stored == m_notesRead)
        return true;
    // who changed them, where the task's stamp tells it (a statement of
    // another program's may leave it as it was)
    RowConflict conflict;
    if (values.value(2) != m_notesEdited) {
        conflict.modifierId = values.value(1);
        conflict.modifiedAt = values.value(2);
    }
    const int answer = dmModify ? dmModify->AskRowChangedMeanwhile(QStringLiteral("cm_Task"), conflict)
                                : int(ModalResult::mrCancel);
    if (answer == ModalResult::mrYes) {
        // his notes go over the ones stored now
        m_notesRead = stored;
        m_notesEdited = values.value(2);
        return true;
    }
    if (answer == ModalResult::mrNo) {
        // the task's notes as stored replace his
        setTypedContent(stored);
        m_notesRead = stored;
        m_notesEdited = values.value(2);
    }
    return false;
}

void TfmCallDetails::Hold(int Tag)
{
    if (!onCurrentConnection() || !processor()->CheckConnection(true))
        return;
    SetHoldType(GetHoldType() == Tag ? htNone : Tag);
    UpdateContents();
}

void TfmCallDetails::CompleteCallDialog()
{
    // the operator completes the call himself (or did, and its registration
    // failed): he is not asked over that
    if (m_completing || m_completedByOperator)
        return;
    const int answer = ShowMessageDlg(translated("Register call in system?"), mtConfirmation, MsgButtons::YesNoCancel, 0);
    // the answer runs as the button's command does: a failure is told once,
    // in a plain box, and the tab stays; `this` may be gone after it
    if (answer == ModalResult::mrYes)
        runCommand(this, [this] { Complete(1); });
    else if (answer == ModalResult::mrNo)
        runCommand(this, [this] { Complete(0); });
}

} // namespace vcrm

#include "moc_TfmCallDetails.cpp"
