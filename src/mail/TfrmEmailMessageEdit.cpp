/*
 * Builds and runs the window in which a mail message is written, edited or, in browse mode, only
 * read. The constructor creates the controls and the first show fills them, in the order browse
 * mode, accounts, addresses, toolbar state, caption and saved layout. The body lives in m_content,
 * whose editor takes the formatting commands and reports the state shown on the bars. Storing
 * happens while the window closes: Send sets SendRequested and calls close(), closeEvent asks
 * FormClose, and a false result there keeps the window and its text. SaveMessage then turns the
 * boxes, body and attachments into a header, recipients and parts, using the AccountId, SenderName
 * and SenderAddress that edAccountChange last read.
 */
#include "mail/TfrmEmailMessageEdit.h"

#include "core/BarLayout.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/sql/TSQLBoundText.h"
#include "core/sql/TSQLRightsCondition.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "mail/HtmlEditor.h"
#include "mail/MailRefresh.h"
#include "mail/MailRoutines.h"
#include "mail/MessageDocument.h"
#include "mail/TdmEmail.h"
#include "mail/TfmEmailContent.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/util/TextLength.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <array>

namespace vcrm {

// The window deletes itself on an accepted close, and a QPointer turns null at that moment, so
// code that goes through this pointer has to test it each time rather than keep a raw copy.
QPointer<TfrmEmailMessageEdit> frmEmailMessageEdit;

namespace {

constexpr char kFormSection[] = "EmailMessageEditForm";
// Appended as it stands to TStorage::defaultRoot(), hence the leading separator. restoreLayout and
// saveLayout share it; with a changed value the layouts already saved are no longer found.
constexpr char kBarLayoutKey[] = "\\EmailForm\\BarManager27-5";
// What the subject and a recipient's columns hold, in characters.
constexpr int kSubjectSize = 255;
constexpr int kRecipientSize = 255;

// A function-local static, so it exists from the first call on, whatever the order in which other
// static objects are set up. It is returned by reference because setAttachChooser assigns through
// it, and an empty function means the ordinary file dialog.
std::function<QStringList(QWidget*)>& attachChooser()
{
    static std::function<QStringList(QWidget*)> chooser;
    return chooser;
}

void warn(const QString& key)
{
    ShowMessageDlg(TranslateText(key), mtWarning, MsgButtons::OK, 0, mbOK);
}

// Completes the address being typed after the last ";" of a recipient box.
class AddressCompleter : public QCompleter
{
public:
    using QCompleter::QCompleter;
    QStringList splitPath(const QString& path) const override
    {
        return {path.section(u';', -1).trimmed()};
    }
    QString pathFromIndex(const QModelIndex& index) const override
    {
        const QString typed = widget() ? static_cast<QLineEdit*>(widget())->text() : QString();
        const qsizetype cut = typed.lastIndexOf(u';');
        const QString head = cut >= 0 ? typed.left(cut + 1) : QString();
        return head + QCompleter::pathFromIndex(index);
    }
};

// A recipient box: remembers what it held when its list was opened, so that
// an address picked from the list is added to those rather than replacing
// them. Its addresses are read again as the list drops down: contacts other
// users added, changed or deleted since the composer opened.
class RecipientBox : public RefillingComboBox
{
public:
    using RefillingComboBox::RefillingComboBox;
    void showPopup() override
    {
        // Has to be read before the base call: once the list is open, a pick overwrites the edit
        // text and the recipients typed so far could no longer be recovered.
        before = currentText();
        RefillingComboBox::showPopup();
    }
    QString before;
};

// The colours of the font colour box.
const std::pair<const char*, QRgb> kColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x800000}, {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},  {"Purple", 0x800080}, {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},   {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF}, {"White", 0xFFFFFF}};

QIcon colorIcon(const QColor& color)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    // A one pixel pen draws one pixel beyond the given width and height, so 13 by 13 frames the 14
    // by 14 square exactly. The frame is what makes the white entry visible on a white list.
    painter.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

// The small pictures of the formatting buttons, drawn so that they need no
// icon theme.
QPixmap formatPixmap(const QString& name, const QColor& color)
{
    // The drawing is chosen by the button's object name. A name that matches none of the branches
    // below gives back the transparent pixmap, so a new formatting button shows nothing until it
    // gets a branch here.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.4));
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(14);
    const auto letter = [&](const QString& text, auto style) {
        style(font);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
    };
    // Each pair is the start and end x of one text line, and the four lines lie at y = 3, 6, 9 and
    // 12. {2, 14} is a full line; the shorter pairs are what shows the left, centre or right
    // alignment.
    const auto lines = [&](const std::array<std::pair<int, int>, 4>& spans) {
        for (int i = 0; i < 4; ++i)
            painter.drawLine(spans[size_t(i)].first, 3 + i * 3, spans[size_t(i)].second, 3 + i * 3);
    };
    if (name == QLatin1String("btnBold"))
        letter(QStringLiteral("B"), [](QFont& f) { f.setBold(true); });
    else if (name == QLatin1String("btnItalic"))
        letter(QStringLiteral("I"), [](QFont& f) { f.setItalic(true); });
    else if (name == QLatin1String("btnUnderline"))
        letter(QStringLiteral("U"), [](QFont& f) { f.setUnderline(true); });
    else if (name == QLatin1String("btnJustifyLeft"))
        lines({std::pair{2, 14}, {2, 10}, {2, 14}, {2, 9}});
    else if (name == QLatin1String("btnJustifyCenter"))
        lines({std::pair{2, 14}, {4, 12}, {2, 14}, {5, 11}});
    else if (name == QLatin1String("btnJustifyRight"))
        lines({std::pair{2, 14}, {6, 14}, {2, 14}, {7, 14}});
    else if (name == QLatin1String("btnOrder") || name == QLatin1String("btnUnorder")) {
        font.setPixelSize(6);
        painter.setFont(font);
        for (int i = 0; i < 3; ++i) {
            // The three items lie at y = 3, 8 and 13. The number's rectangle starts 3 above and is
            // 7 high, which centres the digit on the line drawn beside it.
            const int y = 3 + i * 5;
            if (name == QLatin1String("btnOrder"))
                painter.drawText(QRect(0, y - 3, 5, 7), Qt::AlignCenter, QString::number(i + 1));
            else
                painter.drawEllipse(QPointF(2.5, y), 1.2, 1.2);
            painter.drawLine(6, y, 14, y);
        }
    }
    return pixmap;
}

QIcon formatIcon(const QString& name)
{
    QIcon icon(formatPixmap(name, QColor(0x30, 0x30, 0x30)));
    // The same drawing in a lighter gray is registered for the disabled state, so the look of a
    // disabled button in browse mode is set here and not derived by the style.
    icon.addPixmap(formatPixmap(name, QColor(0xA8, 0xA8, 0xA8)), QIcon::Disabled);
    return icon;
}

// A box's recipients, cut at each ";" outside a quoted name: a name such as
// "Petrov; Ivan" stays one recipient.
QStringList splitBox(const QString& text)
{
    // The send check, the length check and the store all cut the boxes through this function, so
    // the strings measured in TextsFit are the same strings that SaveMessage stores.
    return SplitRecipientList(text);
}

// The kind a stored message's mark stands for: a plain message, a reply or
// a forward.
int markKind(int mark)
{
    // Folds the marks 0 to 6 into three kinds: 0, 1 and 2 give 0, 3 and 4 give 3, 5 and 6 give 5.
    // A stored 4 thus goes back as 3. For any other number the result is -1, on which SaveMessage
    // leaves NewMark as it was.
    if (mark >= 0 && mark <= 2)
        return 0;
    if (mark == 3 || mark == 4)
        return 3;
    if (mark == 5 || mark == 6)
        return 5;
    return -1;
}

QStyle::StandardPixmap iconOf(const QString& name)
{
    static const QHash<QString, QStyle::StandardPixmap> icons = {
        {QStringLiteral("btnSend"), QStyle::SP_DialogApplyButton},
        {QStringLiteral("btnClose"), QStyle::SP_DialogCloseButton},
        {QStringLiteral("btnSave"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("btnPrint"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("btnHighPriority"), QStyle::SP_ArrowUp},
        {QStringLiteral("btnLowPriority"), QStyle::SP_ArrowDown},
        {QStringLiteral("btnAttach"), QStyle::SP_FileIcon},
        {QStringLiteral("btnReply"), QStyle::SP_ArrowBack},
        {QStringLiteral("btnReplyToAll"), QStyle::SP_MediaSeekBackward},
        {QStringLiteral("btnForward"), QStyle::SP_ArrowForward},
        {QStringLiteral("btnUndo"), QStyle::SP_ArrowLeft},
        {QStringLiteral("btnRedo"), QStyle::SP_ArrowRight},
        {QStringLiteral("btnPicture"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("btnLink"), QStyle::SP_DirLinkIcon},
    };
    // SP_CustomBase serves as "no standard icon": addCommand compares with it and then either
    // draws an icon, on the formatting bar, or leaves the command with its text.
    return icons.value(name, QStyle::SP_CustomBase);
}

} // namespace

// The chooser is shared by all composers of the process, open ones included. Setting an empty
// function brings the ordinary file dialog back.
void TfrmEmailMessageEdit::setAttachChooser(std::function<QStringList(QWidget*)> chooser)
{
    attachChooser() = std::move(chooser);
}

TfrmEmailMessageEdit::TfrmEmailMessageEdit(bool browseOnly, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_browse(browseOnly)
{
    setObjectName(QStringLiteral("frmEmailMessageEdit"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TranslateText(QStringLiteral("Mail message")));
    buildControls();
    resize(1120, 720);
}

TfrmEmailMessageEdit::~TfrmEmailMessageEdit()
{
    // the view must not call back into a composer that is going away
    if (m_content)
        m_content->OwnerComposer = nullptr;
}

// The name given here is the command's identity: command(), iconOf, formatPixmap and the lists in
// ApplyBrowseMode and UpdateToolbar find the action by it, so a rename must reach them too. The
// text is translated here and also becomes the tooltip when no hint is passed. The bar needs its
// own object name before its first command is added, because drawn icons are given only on the bar
// named "Format".
QAction* TfrmEmailMessageEdit::addCommand(QToolBar* bar, const char* name, const char* text, const QString& hint)
{
    QAction* a = bar->addAction(TranslateText(QString::fromLatin1(text)));
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint.isEmpty() ? a->text() : TranslateText(hint));
    const QStyle::StandardPixmap icon = iconOf(a->objectName());
    if (icon != QStyle::SP_CustomBase)
        a->setIcon(style()->standardIcon(icon));
    else if (bar->objectName() == QLatin1String("Format"))
        a->setIcon(formatIcon(a->objectName()));
    return a;
}

QComboBox* TfrmEmailMessageEdit::recipientBox(const char* name)
{
    auto* box = new RecipientBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Without this, Enter in the box would add the typed text to the list as if it were a known
    // address.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(15);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Runs whenever the box asks for fresh items. In browse mode nothing is read, so a message
    // that is only viewed causes no address query from here.
    box->setRefill([this, box] {
        if (!m_browse)
            FillAddresses(box, AddressList());
    });
    // The completer works on the combo box's own model, so a refill through FillAddresses renews
    // the completions as well. Giving the box another model would leave the completer on the old
    // one.
    auto* completer = new AddressCompleter(box->model(), box);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    box->setCompleter(completer);
    // a pick from the list adds the address to those typed, as the pick
    // buttons do, instead of replacing them
    connect(box, &QComboBox::textActivated, this, [box](const QString& address) {
        box->setEditText(box->before);
        box->before.clear();
        AppendAddresses(box, {address});
    });
    return box;
}

// Only creates and connects. m_content is still null here, so a change signal that fires during
// the build ends at the null tests in setCommandValue, runEditorCommand and pcDisplayChange. The
// object names set along the way are looked up later by command(), bar() and findChild.
void TfrmEmailMessageEdit::buildControls()
{
    // --- the three bars
    QToolBar* general = addToolBar(TranslateText(QStringLiteral("General")));
    general->setObjectName(QStringLiteral("General"));
    general->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    general->setIconSize(QSize(16, 16));
    connect(addCommand(general, "btnSend", "Send"), &QAction::triggered, this, &TfrmEmailMessageEdit::btnSendClick);
    connect(addCommand(general, "btnClose", "Close"), &QAction::triggered, this, &QWidget::close);
    // This saves through the editor's own SaveAs command and does not store the message. Storing
    // as a draft is reached by closing the window and answering Yes.
    connect(addCommand(general, "btnSave", "Save"), &QAction::triggered, this,
            [this] { runEditorCommand(EditorCommand::SaveAs, false); });
    connect(addCommand(general, "btnPrint", "Print"), &QAction::triggered, this, [this] {
        if (m_content)
            m_content->PrintContent();
    });
    general->addSeparator();
    auto* priority = new QActionGroup(this);
    // At most one of the two is down, and a second click releases it again, which leaves neither
    // checked. That third state is the normal priority, stored as 3 by SaveMessage; a strictly
    // exclusive group could not return to it.
    priority->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& [name, text] : {std::pair{"btnHighPriority", "High priority"}, {"btnLowPriority", "Low priority"}}) {
        QAction* a = addCommand(general, name, text);
        a->setCheckable(true);
        priority->addAction(a);
        // The bar creates its button when the action is added, so this lookup has to follow
        // addCommand. The two priorities then show their icon alone, while the rest of the bar
        // keeps its text.
        if (auto* button = qobject_cast<QToolButton*>(general->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // triggered is emitted for the user's clicks and not for setChecked(), so code that checks
        // a priority must call UpdatePriorityInfo itself. showEvent does so once for a priority
        // set before the window appears.
        connect(a, &QAction::triggered, this, &TfrmEmailMessageEdit::UpdatePriorityInfo);
    }
    connect(addCommand(general, "btnAttach", "Attach files"), &QAction::triggered, this,
            &TfrmEmailMessageEdit::btnAttachClick);
    general->addSeparator();
    connect(addCommand(general, "btnReply", "Reply"), &QAction::triggered, this, &TfrmEmailMessageEdit::btnReplyClick);
    connect(addCommand(general, "btnReplyToAll", "Reply to all"), &QAction::triggered, this,
            &TfrmEmailMessageEdit::btnReplyToAllClick);
    connect(addCommand(general, "btnForward", "btnForwardMessage"), &QAction::triggered, this,
            &TfrmEmailMessageEdit::btnForwardClick);
    // the account has a bar of its own: at the end of the commands' bar a
    // longer row of commands (another language) pushed it into the bar's
    // overflow, out of sight
    addToolBarBreak();
    QToolBar* accountBar = addToolBar(TranslateText(QStringLiteral("Account")));
    accountBar->setObjectName(QStringLiteral("AccountBar"));
    auto* accountLabel = new QLabel(TranslateText(QStringLiteral("Account")) + QStringLiteral(": "), accountBar);
    accountLabel->setObjectName(QStringLiteral("lblAccount"));
    accountBar->addWidget(accountLabel);
    auto* account = new RefillingComboBox(accountBar);
    // the accounts added or deleted since (in another window, on another
    // computer) are offered as stored now, the one chosen kept
    account->setRefill([this] { LoadAccounts(true); });
    m_account = account;
    m_account->setObjectName(QStringLiteral("edAccount"));
    m_account->setToolTip(TranslateText(QStringLiteral("Account")));
    m_account->setMinimumContentsLength(32);
    m_account->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    accountBar->addWidget(m_account)->setObjectName(QStringLiteral("edAccountAction"));
    connect(m_account, &QComboBox::currentIndexChanged, this, &TfrmEmailMessageEdit::edAccountChange);

    addToolBarBreak();
    QToolBar* edit = addToolBar(TranslateText(QStringLiteral("Standard")));
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setIconSize(QSize(16, 16));
    edit->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The last value tells runEditorCommand whether to refresh the toolbar afterwards. It is set
    // for the commands that change the text, since they can change what may be undone or which
    // formats are in force; Copy and Link go without the refresh.
    const std::tuple<const char*, const char*, int, bool> editCommands[] = {
        {"btnCut", "Cut", EditorCommand::Cut, true},       {"btnCopy", "Copy", EditorCommand::Copy, false},
        {"btnPaste", "Paste", EditorCommand::Paste, true}, {"btnUndo", "Undo", EditorCommand::Undo, true},
        {"btnRedo", "Redo", EditorCommand::Redo, true},    {"btnPicture", "Picture", EditorCommand::Picture, true},
        {"btnLine", "Line", EditorCommand::Line, true},    {"btnLink", "Link", EditorCommand::Link, false}};
    for (const auto& [name, text, id, update] : editCommands) {
        // Plain copies, because not every compiler lets a lambda capture a structured binding. The
        // lambda holds them by value, so they stay valid after this pass of the loop.
        const int commandId = id;
        const bool after = update;
        connect(addCommand(edit, name, text), &QAction::triggered, this,
                [this, commandId, after] { runEditorCommand(commandId, after); });
    }

    QToolBar* format = addToolBar(TranslateText(QStringLiteral("Formatting")));
    format->setObjectName(QStringLiteral("Format"));
    format->setToolButtonStyle(Qt::ToolButtonIconOnly);
    format->setIconSize(QSize(16, 16));
    m_font = new QFontComboBox(format);
    m_font->setObjectName(QStringLiteral("edFont"));
    m_font->setToolTip(TranslateText(QStringLiteral("Font")));
    m_font->setMaximumWidth(170);
    format->addWidget(m_font);
    // This signal also fires when UpdateToolbar or showEvent sets the font from the text. The
    // m_updatingToolbar test in setCommandValue stops it there; otherwise showing the font at the
    // caret would apply that font to the text.
    connect(m_font, &QFontComboBox::currentFontChanged, this,
            [this](const QFont& f) { setCommandValue(QStringLiteral("FontName"), f.family()); });
    m_fontSize = new QComboBox(format);
    m_fontSize->setObjectName(QStringLiteral("edFontSize"));
    m_fontSize->setToolTip(TranslateText(QStringLiteral("Font size")));
    // The seven HTML font sizes. UpdateToolbar relies on their order when it takes size - 1 as the
    // index, so an entry put in front or between would make the box show a wrong size.
    for (int i = 1; i <= 7; ++i)
        m_fontSize->addItem(QString::number(i));
    format->addWidget(m_fontSize);
    connect(m_fontSize, &QComboBox::textActivated, this,
            [this](const QString& size) { setCommandValue(QStringLiteral("FontSize"), size.toInt()); });
    m_fontColor = new QComboBox(format);
    m_fontColor->setObjectName(QStringLiteral("edFontColor"));
    m_fontColor->setToolTip(TranslateText(QStringLiteral("Font color")));
    // The item data is the number sent with ForeColor, and UpdateToolbar searches for the number
    // the editor reports. Both have to be in the encoding of ColorToBgr, or the search finds
    // nothing and the box goes blank.
    for (const auto& [name, rgb] : kColors)
        m_fontColor->addItem(colorIcon(QColor(rgb)), TranslateText(QString::fromLatin1(name)),
                             HtmlEditor::ColorToBgr(QColor(rgb)));
    format->addWidget(m_fontColor);
    connect(m_fontColor, &QComboBox::activated, this, [this](int index) {
        if (!m_updatingToolbar)
            setCommandValue(QStringLiteral("ForeColor"), m_fontColor->itemData(index));
    });
    // Bold, Italic and Underline each stand on their own: text may be bold
    // and italic at once.
    for (const auto& [name, text, value] : {std::tuple{"btnBold", "Bold", "Bold"}, {"btnItalic", "Italic", "Italic"},
                                            {"btnUnderline", "Underline", "Underline"}}) {
        QAction* a = addCommand(format, name, text);
        a->setCheckable(true);
        const QString command = QString::fromLatin1(value);
        connect(a, &QAction::triggered, this, [this, command](bool on) { setCommandValue(command, on); });
    }
    auto* justify = new QActionGroup(this);
    // A checked alignment can be released by a second click. What the buttons finally show does
    // not depend on the click: the command runs with a refresh after it, and UpdateToolbar sets
    // each button from the editor's answer. The list buttons below work the same way.
    justify->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& [name, text, id] : {std::tuple{"btnJustifyLeft", "Justify left", EditorCommand::JustifyLeft},
                                         {"btnJustifyCenter", "Justify center", EditorCommand::JustifyCenter},
                                         {"btnJustifyRight", "Justify right", EditorCommand::JustifyRight}}) {
        QAction* a = addCommand(format, name, text);
        a->setCheckable(true);
        justify->addAction(a);
        const int commandId = id;
        connect(a, &QAction::triggered, this, [this, commandId] { runEditorCommand(commandId, true); });
    }
    auto* lists = new QActionGroup(this);
    lists->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& [name, text, hint, id] :
         {std::tuple{"btnOrder", "Order", "Numbering", EditorCommand::OrderedList},
          {"btnUnorder", "Unorder", "Bullets", EditorCommand::UnorderedList}}) {
        QAction* a = addCommand(format, name, text, QString::fromLatin1(hint));
        a->setCheckable(true);
        lists->addAction(a);
        const int commandId = id;
        connect(a, &QAction::triggered, this, [this, commandId] { runEditorCommand(commandId, true); });
    }

    // --- the header boxes
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    m_pnlInfo = new QWidget(central);
    m_pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    m_pnlInfo->setAutoFillBackground(true);
    QPalette info = m_pnlInfo->palette();
    info.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    m_pnlInfo->setPalette(info);
    auto* infoLayout = new QHBoxLayout(m_pnlInfo);
    infoLayout->setContentsMargins(4, 2, 4, 2);
    auto* image = new QLabel(m_pnlInfo);
    image->setObjectName(QStringLiteral("imgMessage"));
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    infoLayout->addWidget(image);
    m_lblMessage = new QLabel(m_pnlInfo);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    infoLayout->addWidget(m_lblMessage, 1);
    m_pnlInfo->hide();
    layout->addWidget(m_pnlInfo);

    auto* header = new QGridLayout;
    header->setHorizontalSpacing(6);
    m_to = recipientBox("edRecipients");
    m_copy = recipientBox("edCopyRecipients");
    m_blindCopy = recipientBox("edBlindCopyRecipients");
    const std::tuple<const char*, const char*, QComboBox*> boxes[] = {
        {"btnSelectRecipients", "To...", m_to},
        {"btnSelectCopyRecipients", "Copy...", m_copy},
        {"btnSelectBlindCopyRecipients", "BCC...", m_blindCopy}};
    int row = 0;
    for (const auto& [name, text, box] : boxes) {
        auto* button = new QPushButton(TranslateText(QString::fromLatin1(text)), central);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumWidth(80);
        QComboBox* target = box;
        connect(button, &QPushButton::clicked, this, [this, target] { PickRecipients(target); });
        header->addWidget(button, row, 0);
        header->addWidget(box, row, 1);
        ++row;
    }
    auto* subjectLabel = new QLabel(TranslateText(QStringLiteral("Subject:")), central);
    subjectLabel->setObjectName(QStringLiteral("lblSubject"));
    header->addWidget(subjectLabel, row, 0, Qt::AlignRight);
    m_subject = new QLineEdit(central);
    m_subject->setObjectName(QStringLiteral("edSubject"));
    subjectLabel->setBuddy(m_subject);
    header->addWidget(m_subject, row, 1);
    connect(m_subject, &QLineEdit::textChanged, this, &TfrmEmailMessageEdit::UpdateCaption);
    layout->addLayout(header);

    // A tab bar without pages: both views belong to m_content and pcDisplayChange switches between
    // them. It goes by position, index 1 being the HTML code, so the order of the two addTab calls
    // matters.
    m_display = new QTabBar(central);
    m_display->setObjectName(QStringLiteral("pcDisplay"));
    m_display->addTab(TranslateText(QStringLiteral("Message")));
    m_display->addTab(TranslateText(QStringLiteral("HTML code")));
    m_display->setShape(QTabBar::RoundedSouth);
    m_display->setExpanding(false);

    m_pnlMessage = new QWidget(central);
    m_pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    auto* messageLayout = new QVBoxLayout(m_pnlMessage);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pnlMessage, 1);
    layout->addWidget(m_display);
    connect(m_display, &QTabBar::currentChanged, this, &TfrmEmailMessageEdit::pcDisplayChange);
    setCentralWidget(central);
}

QToolBar* TfrmEmailMessageEdit::bar(const QString& objectName) const
{
    // The bars are direct children of the window, so the search need not go deeper and cannot hit
    // a tool bar inside another widget.
    return findChild<QToolBar*>(objectName, Qt::FindDirectChildrenOnly);
}

QAction* TfrmEmailMessageEdit::command(const QString& objectName) const
{
    // Searches the whole tree, because an action belongs to the bar it was added to and not to the
    // window. An unknown name gives null, and several callers use the result without a test, so
    // the names they pass must exist.
    return findChild<QAction*>(objectName);
}

QString TfrmEmailMessageEdit::GetSubject() const
{
    return m_subject->text();
}

void TfrmEmailMessageEdit::SetSubject(const QString& subject)
{
    m_subject->setText(subject);
}

QString TfrmEmailMessageEdit::AccountText() const
{
    return m_account->currentText();
}

QString TfrmEmailMessageEdit::ToText() const
{
    return m_to->currentText();
}

QString TfrmEmailMessageEdit::CopyText() const
{
    return m_copy->currentText();
}

void TfrmEmailMessageEdit::runEditorCommand(int commandId, bool updateAfter)
{
    if (!m_content)
        return;
    // a file that cannot be saved (the open database among them) is said plainly
    runCommand(this, [&] { m_content->editor().ExecEditorCommand(commandId, true); });
    if (updateAfter)
        UpdateToolbar();
}

// The way by which the font, size, colour and the bold, italic and underline controls reach the
// text. Nothing is written while the toolbar is being set from the text, which breaks the circle
// between UpdateToolbar and the change signals.
void TfrmEmailMessageEdit::setCommandValue(const QString& name, const QVariant& value)
{
    if (!m_content || m_updatingToolbar)
        return;
    m_content->editor().SetEditorCommandValue(name, value);
}

void TfrmEmailMessageEdit::UpdateToolbar()
{
    if (!m_content)
        return;
    // Stays up until the last control is set. A return added in between would leave it up, and
    // from then on the font, size and colour boxes would no longer affect the text.
    m_updatingToolbar = true;
    const HtmlEditor& editor = m_content->editor();
    // Asks the editor about one command. With the default third argument the answer is the
    // command's value or state at the caret; true asks whether the command is available now, as
    // the Cut, Paste, Undo and Redo lines below do.
    const auto value = [&](const char* name, EditorValueType type, bool enabled = false) {
        return editor.QueryEditorCommandValue(QString::fromLatin1(name), type, enabled);
    };
    const QString family = value("FontName", EditorValueType::Text).toString();
    // No family reported leaves the box as it is, since a font box has no natural entry for
    // "none".
    if (!family.isEmpty())
        m_font->setCurrentFont(QFont(family));
    const int size = value("FontSize", EditorValueType::Integer).toInt();
    // A size of 3 selects index 2. Anything outside 1 to 7, among them the 0 that an empty answer
    // converts to, blanks the box instead of showing a size the text does not have.
    m_fontSize->setCurrentIndex(size >= 1 && size <= 7 ? size - 1 : -1);
    // A colour that is not among the sixteen gives -1 from findData, and the box shows no entry.
    m_fontColor->setCurrentIndex(m_fontColor->findData(value("ForeColor", EditorValueType::Integer).toLongLong()));
    const std::pair<const char*, const char*> downs[] = {
        {"btnBold", "Bold"},           {"btnItalic", "Italic"},       {"btnUnderline", "Underline"},
        {"btnJustifyLeft", "JustifyLeft"}, {"btnJustifyRight", "JustifyRight"}, {"btnJustifyCenter", "JustifyCenter"},
        {"btnOrder", "InsertOrderedList"}, {"btnUnorder", "InsertUnorderedList"}};
    for (const auto& [button, name] : downs)
        if (QAction* a = command(QString::fromLatin1(button)))
            a->setChecked(value(name, EditorValueType::Boolean).toBool());
    // ApplyBrowseMode has switched these buttons off for a message that is only read. Without the
    // test a refresh would switch them on again. Copy follows the answer for Cut.
    if (!m_browse) {
        const bool cut = value("Cut", EditorValueType::Boolean, true).toBool();
        command(QStringLiteral("btnCut"))->setEnabled(cut);
        command(QStringLiteral("btnCopy"))->setEnabled(cut);
        for (const auto& [button, name] : {std::pair{"btnPaste", "Paste"}, {"btnUndo", "Undo"}, {"btnRedo", "Redo"}})
            command(QString::fromLatin1(button))->setEnabled(value(name, EditorValueType::Boolean, true).toBool());
    }
    m_updatingToolbar = false;
}

// The text falls to the low priority wording when neither button is down, which does no harm
// because the strip is hidden in that case.
void TfrmEmailMessageEdit::UpdatePriorityInfo()
{
    const bool high = command(QStringLiteral("btnHighPriority"))->isChecked();
    const bool low = command(QStringLiteral("btnLowPriority"))->isChecked();
    m_pnlInfo->setVisible(high || low);
    m_lblMessage->setText(TranslateText(high ? QStringLiteral("This message is high priority")
                                             : QStringLiteral("This message is low priority")));
}

// Runs on each change of the subject and once from showEvent. That call is needed for a new
// message: an empty subject changes nothing and so sends no signal, and the title would stay the
// one the constructor set.
void TfrmEmailMessageEdit::UpdateCaption()
{
    const QString subject = GetSubject();
    setWindowTitle(TranslateText(QStringLiteral("Message")) + QStringLiteral(" - ")
                   + (subject.isEmpty() ? TranslateText(QStringLiteral("Empty subject")) : subject));
}

// In browse mode the commands that alter or send the message are switched off, while Close, Save
// and Print stay usable. The first block only disables and never enables, so a later call with
// m_browse false would not bring those commands back. The names in the lists must exist, as the
// lookups are used without a null test.
void TfrmEmailMessageEdit::ApplyBrowseMode()
{
    if (m_browse) {
        for (const char* name : {"btnSend", "btnHighPriority", "btnLowPriority", "btnAttach", "btnCut", "btnCopy",
                                 "btnPaste", "btnUndo", "btnRedo", "btnPicture", "btnLink", "btnLine", "btnBold",
                                 "btnItalic", "btnUnderline", "btnJustifyLeft", "btnJustifyCenter", "btnJustifyRight",
                                 "btnOrder", "btnUnorder"})
            command(QString::fromLatin1(name))->setEnabled(false);
        for (QWidget* w : std::initializer_list<QWidget*>{m_account, m_fontColor, m_font, m_fontSize})
            w->setEnabled(false);
    }
    // Browse mode makes the recipient boxes read-only but leaves them enabled, so that long
    // recipient lists can still be scrolled, selected and copied. The gray background set below is
    // what marks them as not editable.
    for (QComboBox* box : {m_to, m_copy, m_blindCopy}) {
        box->lineEdit()->setReadOnly(m_browse);
        box->setEnabled(true);
    }
    m_subject->setReadOnly(m_browse);
    const QColor back = m_browse ? QColor(0xE4, 0xE4, 0xE4) : palette().color(QPalette::Base);
    for (QWidget* w : std::initializer_list<QWidget*>{m_to->lineEdit(), m_copy->lineEdit(), m_blindCopy->lineEdit(),
                                                      m_subject}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, back);
        w->setPalette(p);
    }
    for (const char* name : {"btnSelectRecipients", "btnSelectCopyRecipients", "btnSelectBlindCopyRecipients"})
        findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(!m_browse);
    // Answering needs a stored message that was received. The test is the same in both modes, so a
    // new message or a draft has these three disabled, and a received one has them enabled even in
    // browse mode.
    const bool answerable = EditedMessageId > 0 && SourceMessageType == MessageReceived;
    for (const char* name : {"btnReply", "btnReplyToAll", "btnForward"})
        command(QString::fromLatin1(name))->setEnabled(answerable);
}

// The choice goes by rank: the account chosen before, if KeepChosen is set and there was one, then
// RequestedAccountId, then the first default account. With 5 chosen before, 7 requested and 3 the
// default, 5 wins. If 5 is no longer stored, no account is chosen, rather than the user silently
// sending from another one.
void TfrmEmailMessageEdit::LoadAccounts(bool KeepChosen)
{
    const QVariant before = KeepChosen && m_account->currentIndex() >= 0 ? m_account->currentData() : QVariant();
    // read before the box is emptied: a failed read leaves its items
    struct Account
    {
        QString text;
        qint64 id;
        bool isDefault;
    };
    QList<Account> accounts;
    if (dmEmail) {
        SqlQuery q(&dmEmail->connection());
        q.setSql(QStringLiteral("select id, sendername, address, isdefault from cm_MailAccount "
                                "where Contact_id = :user order by id"));
        q.paramByName(QStringLiteral("user")).setAsInteger(GetCurrentUserID());
        for (q.open(); !q.eof(); q.next()) {
            // The column may be null, which counts as not default, so it is tested before its
            // number is read.
            const Field& isDefault = q.fieldByName(QStringLiteral("isdefault"));
            accounts.append({QStringLiteral("%1 (%2)").arg(q.fieldByName(QStringLiteral("sendername")).asString(),
                                                          q.fieldByName(QStringLiteral("address")).asString()),
                             q.fieldByName(QStringLiteral("id")).asInteger(),
                             !isDefault.isNull() && isDefault.asInteger() == 1});
        }
    }
    // Emptying and filling the box would each change the current index and run edAccountChange,
    // with its query, for passing states. The signals stay off until the final choice is made.
    m_account->blockSignals(true);
    m_account->clear();
    m_accountIds.clear();
    int chosen = -1;
    for (const Account& account : std::as_const(accounts)) {
        m_account->addItem(account.text, account.id);
        // Should several accounts be marked as default, the one with the lowest id is taken, as
        // the rows come ordered by id.
        if (account.isDefault && chosen < 0)
            chosen = m_account->count() - 1;
    }
    // A requested account that is not in this user's list leaves the default in place.
    if (RequestedAccountId > 0) {
        const int requested = m_account->findData(RequestedAccountId);
        if (requested >= 0)
            chosen = requested;
    }
    // the account chosen before, while it is stored; none when it is gone
    if (before.isValid())
        chosen = m_account->findData(before);
    m_account->setCurrentIndex(chosen);
    m_account->blockSignals(false);
    // Called by hand because the signals were off. It also has to run when the index stays the
    // same, since the account's name or address may have changed in the database.
    edAccountChange();
}

// Clears first and fills last, so each early return leaves AccountId at 0. The send check and the
// save question both read 0 as "no account" and refuse to go on.
void TfrmEmailMessageEdit::edAccountChange()
{
    AccountId = 0;
    SenderName.clear();
    SenderAddress.clear();
    m_accountAddress.clear();
    if (m_account->currentIndex() < 0 || !dmEmail)
        return;
    SqlQuery q(&dmEmail->connection());
    q.setSql(QStringLiteral("select id, sendername, address from cm_MailAccount where id = :id and Contact_id = :user"));
    q.paramByName(QStringLiteral("id")).setAsInteger(m_account->currentData().toLongLong());
    q.paramByName(QStringLiteral("user")).setAsInteger(GetCurrentUserID());
    q.open();
    // The account can be listed and yet gone, if it was deleted after the list was read. The box
    // still shows it then, but AccountId stays 0.
    if (q.isEmpty())
        return;
    AccountId = q.fieldByName(QStringLiteral("id")).asInteger();
    SenderName = q.fieldByName(QStringLiteral("sendername")).asString();
    SenderAddress = q.fieldByName(QStringLiteral("address")).asString();
    m_accountAddress = SenderAddress;
}

// Returns the addresses sorted and without repeats: union also drops an address that occurs in
// more than one of the three parts. A failed read is passed on to the caller; LoadAddressLists
// turns it into a log line. Without the mail module the list is empty.
QStringList TfrmEmailMessageEdit::AddressList()
{
    QStringList list;
    if (!dmEmail)
        return list;
    // only the addresses of contacts and companies the user may read
    const TSQLBoundText contacts = CurrentUserReadRights(QStringLiteral("cm_Contact.id"),
                                                         QStringLiteral("cm_admContactRight"));
    const TSQLBoundText companies = CurrentUserReadRights(QStringLiteral("cm_Company.id"),
                                                          QStringLiteral("cm_admCompanyRight"));
    // Empty rights text means that no condition applies, so nothing is added to the statement.
    // Otherwise the condition is joined by "and" to the where clause that each part already has.
    const auto narrowed = [](const TSQLBoundText& rights) {
        return rights.IsEmpty() ? QString() : QStringLiteral(" and ") + rights.Text;
    };
    SqlQuery q(&dmEmail->connection());
    q.setSql(QStringLiteral("select distinct EMailAddress1 as EMail from cm_Contact where (EMailAddress1 is not null) "
                            "and (EMailAddress1 <> '')")
             + narrowed(contacts)
             + QStringLiteral(" union select distinct EMailAddress2 as EMail from cm_Contact where (EMailAddress2 is "
                              "not null) and (EMailAddress2 <> '')")
             + narrowed(contacts)
             + QStringLiteral(" union select distinct EMailAddress as EMail from cm_Company where (EMailAddress is not "
                              "null) and (EMailAddress <> '')")
             + narrowed(companies) + QStringLiteral(" order by 1"));
    // The contacts' condition stands in the statement twice but its parameters go into the list
    // once; those of the companies follow.
    TSQLParamList params = contacts.Params;
    AppendSQLParams(params, companies.Params);
    BindSQLParams(q, params);
    for (q.open(); !q.eof(); q.next())
        list << q.fieldByName(QStringLiteral("EMail")).asString();
    return list;
}

void TfrmEmailMessageEdit::LoadAddressLists()
{
    // Read once for the three boxes. If the read fails the list stays empty, so the boxes lose
    // their suggestions but keep the text typed in them.
    QStringList list;
    try {
        list = AddressList();
    } catch (const Error& e) {
        // the boxes still take typed addresses
        qWarning("The address lists were not read: %s", qPrintable(e.message()));
    }
    for (QComboBox* box : {m_to, m_copy, m_blindCopy})
        FillAddresses(box, list);
}

void TfrmEmailMessageEdit::FillAddresses(QComboBox* box, const QStringList& addresses)
{
    // the addresses typed stay as they are
    const QString text = box->currentText();
    box->blockSignals(true);
    box->clear();
    box->addItems(addresses);
    // Adding to an empty combo box makes its first item current and puts that address into the
    // edit line. Taking the index back to -1 undoes this, and the saved text is then set again.
    // The signals are off so that none of these steps looks like a change by the user.
    box->setCurrentIndex(-1);
    box->setEditText(text);
    box->blockSignals(false);
}

void TfrmEmailMessageEdit::AppendAddresses(QComboBox* box, const QStringList& addresses)
{
    QString text = box->currentText();
    if (!text.isEmpty() && !text.endsWith(u';') && !text.endsWith(u','))
        text += u';';
    for (const QString& raw : addresses) {
        const QString address = raw.trimmed();
        if (address.isEmpty() || text.contains(address, Qt::CaseInsensitive))
            continue;
        if (!text.isEmpty() && !text.endsWith(u';'))
            text += u';';
        text += address;
    }
    box->setEditText(text);
}

void TfrmEmailMessageEdit::PickRecipients(QComboBox* box)
{
    if (m_browse)
        return;
    // A result below 1 means that nothing was confirmed. The grid is fetched through
    // LastDictionaryGrid straight afterwards, before another dictionary can take its place, and it
    // may be null.
    if (ShowDictionary(14, nullptr, QString(), QString(), true, true, false, 0) < 1)
        return;
    DataGrid* grid = LastDictionaryGrid;
    if (!grid)
        return;
    // Without a selection the row under the cursor counts as the pick. A focused row of -1 means
    // there is none, and the box stays as it was.
    std::vector<int> rows = grid->selectedSourceRows();
    if (rows.empty() && grid->focusedSourceRow() >= 0)
        rows.push_back(grid->focusedSourceRow());
    QStringList addresses;
    // A working copy that grows with the picks, so two chosen contacts sharing an address add it
    // once.
    QString text = box->currentText();
    for (int row : rows) {
        // a contact the user may not read is listed without its addresses
        if (grid->valueAt(row, QStringLiteral("AccessRights")).toString() == QLatin1String("0"))
            continue;
        // Takes one address per contact: the first of the two that the box does not hold yet.
        // Picking a contact with both addresses adds EMailAddress1, and picking the same contact
        // again adds EMailAddress2.
        for (const char* field : {"EMailAddress1", "EMailAddress2"}) {
            const QString address = grid->valueAt(row, QString::fromLatin1(field)).toString().trimmed();
            if (!address.isEmpty() && !text.contains(address, Qt::CaseInsensitive)) {
                addresses << address;
                text += u';' + address;
                break;
            }
        }
    }
    AppendAddresses(box, addresses);
}

void TfrmEmailMessageEdit::pcDisplayChange(int index)
{
    if (!m_content)
        return;
    m_content->ShowSource(index == 1);
}

void TfrmEmailMessageEdit::btnAttachClick()
{
    if (!m_content || m_browse)
        return;
    const QStringList files =
        attachChooser() ? attachChooser()(this)
                        : ChooseOpenFiles(this, TranslateText(QStringLiteral("Attach files")), QString(),
                                          AnyOrOfficeFilesFilter());
    for (const QString& file : files)
        m_content->AddAttachment(file, 0);
}

// Only checks and prepares; the message is stored while the window closes. The order counts: the
// commas are turned into semicolons before the boxes are cut, since otherwise two recipients
// separated by a comma would be judged as one. Each refusal returns with the window open and
// SendRequested still false.
void TfrmEmailMessageEdit::btnSendClick()
{
    if (m_browse || !m_content || !m_content->CheckAttachments())
        return;
    // Both tests are needed: the box may have no current entry, or it may show an account that
    // edAccountChange could no longer read, which leaves AccountId at 0.
    if (m_account->currentIndex() < 0 || AccountId == 0) {
        warn(QStringLiteral("msgNeedToDefineAccount"));
        return;
    }
    // commas separate recipients as semicolons do, except inside a quoted
    // display name ("Petrov, Ivan" <ivan@example.org>)
    for (QComboBox* box : {m_to, m_copy, m_blindCopy})
        box->setEditText(RecipientSeparatorsAsSemicolons(box->currentText()));
    // boxes holding only separators name nobody either
    if (splitBox(m_to->currentText()).isEmpty() && splitBox(m_copy->currentText()).isEmpty()
        && splitBox(m_blindCopy->currentText()).isEmpty()) {
        warn(QStringLiteral("msgNeedToDefineRecipients"));
        return;
    }
    // a word that is no address would go out to nobody, or to a local user
    for (QComboBox* box : {m_to, m_copy, m_blindCopy})
        for (const QString& address : splitBox(box->currentText()))
            if (!ParseMailRecipient(address)) {
                ShowMessageDlg(TranslateText(QStringLiteral("msgMailRecipientNotAddress"), address), mtWarning,
                               MsgButtons::OK, 0, mbOK);
                box->setFocus();
                return;
            }
    // Must be set before close(), which runs closeEvent and FormClose at once. They would
    // otherwise ask whether to save and put the message among the drafts.
    SendRequested = true;
    close();
}

// Opens the answer in the mode given, based on the stored message. A message with id 0 has not
// been stored and cannot be answered, so nothing happens.
void TfrmEmailMessageEdit::openAnswer(int mode)
{
    if (EditedMessageId > 0)
        ShowMessageEditor(EditedMessageId, 0, false, false, mode);
}

void TfrmEmailMessageEdit::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window can be hidden and shown again. Loading a second time would reset the chosen account
    // and move the caret, so all that follows runs for the first show only.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    ApplyBrowseMode();
    LoadAccounts();
    // A message that is only read needs no address suggestions, and skipping UpdateToolbar spares
    // the editor's queries. The font box is still set below, from the editor's answer, in both
    // modes.
    if (!m_browse) {
        LoadAddressLists();
        UpdateToolbar();
    }
    if (m_content) {
        const QString family =
            m_content->editor().QueryEditorCommandValue(QStringLiteral("FontName"), EditorValueType::Text).toString();
        if (!family.isEmpty()) {
            // Keeps the font box's change signal from being taken for a choice by the user, which
            // would apply the font to the text.
            m_updatingToolbar = true;
            m_font->setCurrentFont(QFont(family));
            m_updatingToolbar = false;
        }
    }
    UpdatePriorityInfo();
    if (m_content) {
        QTextBrowser* view = m_content->HTML();
        // Puts the caret at the start so that a long message, or an answer with quoted text, opens
        // at its top.
        QTextCursor start = view->textCursor();
        start.movePosition(QTextCursor::Start);
        view->setTextCursor(start);
        view->setFocus();
    }
    // Comes after the view took the focus: when writing, the caret moves on to the first recipient
    // box, and when reading it stays in the text so that the keys scroll it.
    if (m_to->isVisible() && m_to->isEnabled() && !m_browse)
        m_to->setFocus();
    UpdateCaption();
    restoreLayout();
}

void TfrmEmailMessageEdit::restoreLayout()
{
    // The window's place and the bars' layout are restored in separate try blocks, so a damaged
    // value in one does not cost the other. Storage may be null, in which case only the bars are
    // restored.
    if (Storage) {
        try {
            Storage->loadForm(QString::fromLatin1(kFormSection), *this);
        } catch (const Error&) {
            // a damaged value: the window keeps its own place
        }
    }
    try {
        RestoreBarLayout(*this, TStorage::defaultRoot() + QString::fromLatin1(kBarLayoutKey), m_barLayout);
    } catch (const Error&) {
        // the bars keep the layout they were built with
    }
}

void TfrmEmailMessageEdit::saveLayout()
{
    // A failed save of the layout is only logged, because by now the message is stored or given up
    // and the window should still close. Both parts share this block, so an error in the first
    // also skips the second.
    try {
        if (Storage)
            Storage->saveForm(QString::fromLatin1(kFormSection), *this);
        SaveBarLayout(*this, TStorage::defaultRoot() + QString::fromLatin1(kBarLayoutKey), m_barLayout);
    } catch (const Error& e) {
        qWarning("The composer's layout was not saved: %s", qPrintable(e.message()));
    }
}

void TfrmEmailMessageEdit::keyPressEvent(QKeyEvent* event)
{
    // Goes through close() like the Close button, so Escape asks about unsaved text too.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmEmailMessageEdit::closeEvent(QCloseEvent* event)
{
    // a second close while the question or the store runs is not another one
    if (m_closing) {
        event->ignore();
        return;
    }
    // FormClose shows dialogs, and a dialog keeps handling events, so another close can arrive
    // before this one is done. The flag covers that whole stretch.
    m_closing = true;
    const bool close = FormClose();
    m_closing = false;
    // Both requests last for one attempt. If a failed send left SendRequested set, the next plain
    // close would send the message without asking.
    SendRequested = SaveRequested = false;
    if (!close) {
        event->ignore();
        return;
    }
    saveLayout();
    event->accept();
}

// Tells whether the window may close. Browse mode and the answer No let it close with nothing
// stored; Cancel, a failed check or a failed store keep it open.
bool TfrmEmailMessageEdit::FormClose()
{
    if (m_browse)
        return true;
    // A send asks no question, and its account and recipients were checked in btnSendClick. The
    // attachments are checked again here, just before they are read for the store.
    if (SendRequested) {
        if (!m_content || !m_content->CheckAttachments())
            return false;
        return storeAndRefresh();
    }
    UpdateToolbar();
    const int answer = ShowMessageDlg(TranslateText(QStringLiteral("msgSaveMailMessage")), mtConfirmation,
                                      MsgButtons::YesNoCancel, 0, mbYes);
    if (answer == msgDlgModalResult(mbNo))
        return true;
    // Any answer other than No and Yes counts as a cancel, so the text is never dropped on an
    // unexpected result.
    if (answer != msgDlgModalResult(mbYes))
        return false;
    if (!m_content || !m_content->CheckAttachments())
        return false;
    // a message without its account would be stored where no list shows it
    if (AccountId == 0) {
        warn(QStringLiteral("msgNeedToDefineAccount"));
        return false;
    }
    // Makes SaveMessage prefer the Drafts folder. A draft needs an account but no recipients,
    // which is why none are asked for on this path.
    SaveRequested = true;
    return storeAndRefresh();
}

// A subject or a recipient longer than its column is refused, the box
// focused for the user to shorten: stored by its beginning, a subject would
// lose what he wrote and a recipient would reach someone else or nobody.
bool TfrmEmailMessageEdit::TextsFit()
{
    // Returns false so that each check can tell the user, set the focus and leave in one
    // statement.
    const auto refuse = [](QWidget* box, const QString& text) {
        ShowMessageDlg(text, mtWarning, MsgButtons::OK, 0, mbOK);
        box->setFocus();
        return false;
    };
    // Measured after trimming, because SaveMessage stores the trimmed subject: 255 characters
    // surrounded by spaces still pass, 256 are refused.
    if (const qsizetype length = columnCharacters(GetSubject().trimmed()); length > kSubjectSize)
        return refuse(m_subject, TranslateText(QStringLiteral("msgFieldValueTooLongReason"),
                                               TranslateText(QStringLiteral("Subject")), length, kSubjectSize)
                                     + u' ' + TranslateText(QStringLiteral("msgShortenAndSaveAgain")));
    // The limit holds for one recipient and not for the box, so a box may be far longer than 255
    // characters as long as each piece fits.
    for (QComboBox* box : {m_to, m_copy, m_blindCopy})
        for (const QString& address : splitBox(box->currentText()))
            if (const qsizetype length = columnCharacters(address); length > kRecipientSize)
                return refuse(box, TranslateText(QStringLiteral("msgMailRecipientTooLong"), address, length,
                                                 kRecipientSize));
    return true;
}

bool TfrmEmailMessageEdit::storeAndRefresh()
{
    // The lengths are checked before anything is written, so a refusal leaves the database as it
    // was. The refresh is posted only after a successful store, so its receivers read the new
    // state.
    if (!TextsFit() || !SaveMessage())
        return false;
    MailRefresh::instance().Post(MailRefresh::FromComposer);
    return true;
}

namespace {

// The pictures a store may read: those inside the message's own folder and
// those the user inserted; any other local picture (a hostile message can
// name any file of the user's) is taken out of the body.
QList<TMessageAttachment> takeInlinePictures(QTextDocument& document, const QString& folder,
                                             const QStringList& inserted)
{
    QList<TMessageAttachment> pictures;
    struct Found
    {
        int position;
        int length;
        QString path; // empty: the picture is dropped
    };
    // The pictures are gathered first and edited afterwards, because changing the text while its
    // blocks and fragments are being walked would upset the iterators.
    QList<Found> found;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            const QString source = fragment.charFormat().toImageFormat().name();
            // Sources of another kind, such as web addresses, are left in the body as they are.
            if (!source.contains(QLatin1String("file://"), Qt::CaseInsensitive))
                continue;
            const QString path = QUrl(source).toLocalFile();
            const bool allowed = !path.isEmpty()
                                 && (MessageDocument::IsInsideFolder(path, folder) || inserted.contains(path));
            if (allowed)
                pictures.append({TMessageAttachment::Inline, QFileInfo(path).fileName(), path, 0});
            // Dropped pictures are recorded as well, with an empty path that tells the second pass
            // to remove them.
            found.append({fragment.position(), fragment.length(), allowed ? path : QString()});
        }
    // Goes from the last picture to the first, so that a removal shifts only text already dealt
    // with. With pictures at positions 5 and 9, removing the one at 9 leaves 5 correct; in the
    // other order the second would already have moved to 8.
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        QTextCursor cursor(&document);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        if (it->path.isEmpty()) {
            cursor.removeSelectedText();
        } else {
            // the source becomes the bare path, which storing turns into the
            // stored part's reference
            QTextImageFormat image = cursor.charFormat().toImageFormat();
            image.setName(it->path);
            cursor.setCharFormat(image);
        }
    }
    return pictures;
}

} // namespace

// Stores the message, and returns false when the window has to stay open because the store failed
// or was refused. The document on screen is never altered: the pictures and macros are worked out
// on a copy, so the user can go on editing after a refusal.
bool TfrmEmailMessageEdit::SaveMessage()
{
    if (!dmEmail || !m_content)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out of this method, be it an early return, an error or
    // success. The override cursor is a stack, so a missed restore would leave the wait cursor on.
    struct CursorBack
    {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    try {
        // 1. the folder
        qint64 folder = dmEmail->GetSystemFolderId(MailGroupOutbox);
        // Drafts takes new messages and those that came from Drafts. A stored message from another
        // folder goes to the Outbox even when it is only saved, as does everything that is sent.
        if (SaveRequested) {
            const qint64 drafts = dmEmail->GetSystemFolderId(MailGroupDrafts);
            if (EditedMessageId == 0 || SourceGroupId == drafts)
                folder = drafts;
        }
        // 2. a stored message keeps its kind (plain, reply, forward), whether
        // it is kept as a draft or sent: a reply kept as a draft is still
        // one when it goes out
        if (EditingStored && EditedMessageId > 0) {
            SqlQuery q(&dmEmail->connection());
            q.setSql(QStringLiteral("select mark from cm_MailMessage where id = :id"));
            q.paramByName(QStringLiteral("id")).setAsInteger(EditedMessageId);
            q.open();
            if (!q.isEmpty() && !q.fieldByName(QStringLiteral("mark")).isNull()) {
                const int kind = markKind(int(q.fieldByName(QStringLiteral("mark")).asInteger()));
                if (kind >= 0)
                    NewMark = kind;
            }
        }
        // 3. the header
        TMessageHeader header;
        header.messagedate = header.createdate = QDateTime::currentDateTime();
        header.account_id = AccountId;
        header.group_id = folder;
        header.messagetype = MessageComposed;
        header.messagestatus = MessageStatusHtml;
        header.id = EditedMessageId;
        header.mark = NewMark;
        // The scale is 1 for high, 3 for normal and 5 for low. The buttons themselves hold the
        // state; no other field keeps it.
        header.priority = command(QStringLiteral("btnHighPriority"))->isChecked()  ? 1
                          : command(QStringLiteral("btnLowPriority"))->isChecked() ? 5
                                                                                   : 3;
        // the body is kept as Unicode text and says so
        header.charset = QStringLiteral("utf-8");
        header.contenttype = QStringLiteral("multipart");
        header.sendername = SenderName;
        header.senderaddress = SenderAddress;
        header.messagesubject = GetSubject().trimmed();
        // Turned to 1 below as soon as there is an attached file. Pictures inside the body are
        // attachments as well but do not count here.
        header.files = 0;
        // a reply or forward names the message it answers, for threading
        if (SourceMessageId > 0 && (EditMode == Reply || EditMode == ReplyToAll || EditMode == Forward))
            header.threading = MessageThreading(SourceMessageId);

        // 4. the recipients, by kind
        QList<TMessageRecipient> recipients;
        const std::pair<QComboBox*, int> boxes[] = {{m_to, TMessageRecipient::To},
                                                    {m_copy, TMessageRecipient::Copy},
                                                    {m_blindCopy, TMessageRecipient::BlindCopy}};
        for (const auto& [box, type] : boxes)
            for (const QString& address : splitBox(box->currentText()))
                recipients.append({type, address}); // their sizes were checked before

        // 5. the inline pictures, from a copy of the body
        std::unique_ptr<QTextDocument> body(m_content->document()->clone());
        QList<TMessageAttachment> attachments =
            takeInlinePictures(*body, m_content->PartFolderPath(), m_content->editor().InsertedPictures());
        header.content = body->toHtml();

        // 6. the files
        for (const TfmEmailContent::AttachmentItem& item : m_content->Attachments()) {
            TMessageAttachment file;
            file.kind = TMessageAttachment::File;
            file.name = QFileInfo(item.path).fileName();
            file.path = item.path;
            // A part id above 0 refers to a part already stored; anything below 1 is brought to 0,
            // so that a new file has just one form.
            file.partId = item.partId < 1 ? 0 : item.partId;
            attachments.append(file);
            header.files = 1;
        }

        // 7. the macro values
        TMacroValues values;
        const QLocale locale;
        // Read once, so the date, the time and the two combined in #NOW# agree even when the store
        // runs over midnight.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList all;
        for (const auto& [box, type] : boxes)
            all << splitBox(box->currentText());
        // Names and values are matched by position, seven of each, so a macro added to one list
        // needs its value at the same place in the other. #TEXT# gets an empty value and #NOW# is
        // the short date, a space and the long time.
        TdmEmail::SetDefaultMacroValues(
            values,
            {QStringLiteral("#TEXT#"), QStringLiteral("#SUBJ#"), QStringLiteral("#DATE#"), QStringLiteral("#TIME#"),
             QStringLiteral("#NOW#"), QStringLiteral("#FROMNAME#"), QStringLiteral("#FROMADDR#")},
            QVariantList{QString(), GetSubject(), locale.toString(now.date(), QLocale::ShortFormat),
                         locale.toString(now.time(), QLocale::LongFormat),
                         QString(locale.toString(now.date(), QLocale::ShortFormat) + u' '
                                 + locale.toString(now.time(), QLocale::LongFormat)),
                         SenderName, SenderAddress});
        // The recipient's address is offered only when the three boxes together name exactly one.
        // With Ann in To and Bob in Copy there are two, and no single address would be right for
        // both.
        if (all.size() == 1)
            TdmEmail::SetMacroDefault(values, QStringLiteral("#TOADDR#"), MailAddressOf(all.first()));

        // 8. expand and store; a refused expansion (already told) keeps the
        // window open with the text
        if (!dmEmail->ExpandMacros(header.content, &values, true))
            return false;
        // The expansion worked on header.content itself, so the store has to come after it to
        // receive the finished text.
        SaveMailMessage(header, attachments, recipients, QString());
        EditingStored = false;

        // 9. the answered or forwarded message, now that its answer is kept
        if (SourceMessageId > 0 && (EditMode == Reply || EditMode == ReplyToAll || EditMode == Forward)) {
            ClientDataSet& row = dmEmail->cdSingleMessage;
            // Closed before the parameter is set, because the new id takes effect when the dataset
            // is opened again.
            row.close();
            dmEmail->qrSingleMessage.paramByName(QStringLiteral("id")).setAsInteger(SourceMessageId);
            row.open();
            // The answered message may have been deleted while the answer was being written; then
            // there is nothing to mark. Otherwise 4 is written for a reply and 6 for a forward.
            if (!row.isEmpty()) {
                row.edit();
                row.fieldByName(QStringLiteral("mark")).setValue(EditMode == Forward ? 6 : 4);
                row.post();
            }
            row.close();
        }
    } catch (const Error& e) {
        ShowMessageDlg(e.message(), mtError, MsgButtons::OK, 0, mbOK);
        return false;
    }

    // 10. the default account that sends at once
    const std::optional<TDefaultAccount> account = dmEmail->GetDefaultAccount();
    // Goes by the user's default account, not by the one chosen for this message, and nothing is
    // started when there is no default.
    if (account && account->IsSent)
        StartSendReceive(true, false, true);
    return true;
}

} // namespace vcrm

#include "moc_TfrmEmailMessageEdit.cpp"
