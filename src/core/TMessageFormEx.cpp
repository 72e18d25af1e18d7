#include "core/TMessageFormEx.h"

#include "controls/PaintUtils.h"
#include "controls/TWebStyleButton.h"
#include "core/TfrmProgress.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/MathUtil.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScreen>
#include <QStyle>

#include <array>
#include <limits>

namespace vcrm {

namespace {

constexpr WinColor kFormColor = 0xCDD9DD;
constexpr int kIconSize = 32;

// Caption widths (+ 8) per button kind: measured once, kept for the run, since
// the box is built anew for every message.
int cachedCaptionWidth(TMsgDlgBtn kind, const QFontMetrics& metrics)
{
    static std::array<int, kMsgDlgButtonCount> widths = [] {
        std::array<int, kMsgDlgButtonCount> w{};
        w.fill(-1);
        return w;
    }();
    if (widths[kind] < 0) {
        const QString caption = TranslateText(msgDlgButtonCaption(kind));
        widths[kind] = calcTextRect(metrics, QRect(), caption, TextFormat::SingleLine | TextFormat::Left).width() + 8;
    }
    return widths[kind];
}

QStyle::StandardPixmap typeIcon(TMsgDlgType type, bool* hasIcon)
{
    *hasIcon = true;
    switch (type) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case mtCustom: break;
    }
    *hasIcon = false;
    return QStyle::SP_CustomBase;
}

QRect screenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TMessageFormEx::TMessageFormEx(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
}

TMessageFormEx::~TMessageFormEx() = default;

TWebStyleButton* TMessageFormEx::button(TMsgDlgBtn kind) const
{
    return m_buttons[kind];
}

void TMessageFormEx::keyPressEvent(QKeyEvent* event)
{
    // Escape belongs to the cancel button alone; without one it does nothing
    // (the dialog's own Escape would close the box with no result), unless no
    // button can close the box: then Escape answers Cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_cancelButton && m_cancelButton->isEnabled())
            m_cancelButton->click();
        else if (m_closesWithCancel)
            done(ModalResult::mrCancel);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMessageFormEx::reject()
{
    if (m_closesWithCancel)
        done(ModalResult::mrCancel);
    else
        QDialog::reject();
}

std::unique_ptr<TMessageFormEx> CreateMessageFormEx(const QString& message, TMsgDlgType type,
                                                    TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    auto form = std::make_unique<TMessageFormEx>();
    form->m_message = message;
    form->setFont(QApplication::font("QMessageBox"));
    form->setLayoutDirection(QGuiApplication::layoutDirection());
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, colorFromWin(kFormColor));
    form->setPalette(palette);
    form->setAutoFillBackground(true);

    const QFontMetrics metrics(form->font());
    const QSize average = averageCharSize(metrics);
    const int cx = average.width(), cy = average.height();
    const int hMargin = mulDiv(8, cx, 4), vMargin = mulDiv(8, cy, 8);
    const int hSpacing = mulDiv(10, cx, 4), vSpacing = mulDiv(10, cy, 8);
    const int buttonHeight = mulDiv(14, cy, 8), buttonSpacing = mulDiv(4, cx, 4);
    int buttonWidth = mulDiv(50, cx, 4);
    int buttonCount = 0;
    for (int b = 0; b < kMsgDlgButtonCount; ++b) {
        if (!hasButton(buttons, TMsgDlgBtn(b)))
            continue;
        ++buttonCount;
        buttonWidth = std::max(buttonWidth, cachedCaptionWidth(TMsgDlgBtn(b), metrics));
    }

    // The text is shown as it stands: an '&' in a message is not an access key.
    const QRect screen = screenRect();
    const unsigned textFormat = TextFormat::WordBreak | TextFormat::ExpandTabs | TextFormat::NoPrefix;
    // The box wraps the text itself, into lines no wider than half the
    // screen, and the label shows exactly those lines: measured and drawn by
    // one rule, so no word ends up on a line of its own.
    const QString lines =
        elideText(form->font(), message, screen.width() / 2, std::numeric_limits<int>::max() / 2, true);
    auto* text = new QLabel(form.get());
    text->setObjectName(QStringLiteral("Message"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(false);
    text->setText(lines);
    QSize textSize = calcTextRect(metrics, QRect(), lines, textFormat & ~TextFormat::WordBreak).size();
    textSize = textSize.expandedTo(text->sizeHint());
    // A text taller than two thirds of the screen scrolls inside the box, so
    // the box and its buttons stay on the screen whatever a server sends.
    QWidget* textBox = text;
    const int maxTextHeight = std::max(4 * cy, screen.height() * 2 / 3 - buttonHeight - vSpacing - 2 * vMargin);
    if (textSize.height() > maxTextHeight) {
        auto* scroll = new QScrollArea(form.get());
        scroll->setObjectName(QStringLiteral("MessageScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->resize(textSize);
        scroll->setWidget(text);
        scroll->viewport()->setAutoFillBackground(false);
        text->setAutoFillBackground(false);
        textSize = QSize(textSize.width() + form->style()->pixelMetric(QStyle::PM_ScrollBarExtent), maxTextHeight);
        textBox = scroll;
    }

    bool hasIcon = false;
    const QStyle::StandardPixmap iconKind = typeIcon(type, &hasIcon);
    const int iconTextWidth = textSize.width() + (hasIcon ? kIconSize + hSpacing : 0);
    const int iconTextHeight = hasIcon ? std::max(textSize.height(), kIconSize) : textSize.height();
    const int groupWidth = buttonCount > 0 ? buttonCount * buttonWidth + (buttonCount - 1) * buttonSpacing : 0;
    const int clientWidth = std::max(iconTextWidth, groupWidth) + 2 * hMargin;
    const int clientHeight = iconTextHeight + buttonHeight + vSpacing + 2 * vMargin;
    form->setFixedSize(clientWidth, clientHeight);
    form->move(screen.left() + screen.width() / 2 - clientWidth / 2,
               screen.top() + screen.height() / 2 - clientHeight / 2);
    const QString typeCaption = msgDlgTypeCaption(type);
    form->setWindowTitle(typeCaption.isEmpty() ? QGuiApplication::applicationDisplayName()
                                               : TranslateText(typeCaption));

    const bool mirrored = form->layoutDirection() == Qt::RightToLeft;
    auto place = [&](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(mirrored ? clientWidth - x - width : x, y, width, height);
    };
    if (hasIcon) {
        auto* image = new QLabel(form.get());
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(form->style()->standardIcon(iconKind, nullptr, form.get()).pixmap(kIconSize, kIconSize));
        place(image, hMargin, vMargin, kIconSize, kIconSize);
    }
    place(textBox, iconTextWidth - textSize.width() + hMargin, vMargin, textSize.width(), textSize.height());

    bool anyCloses = false;
    for (int b = 0; b < kMsgDlgButtonCount; ++b) {
        const auto kind = TMsgDlgBtn(b);
        anyCloses = anyCloses || (hasButton(buttons, kind) && msgDlgModalResult(kind) != ModalResult::mrNone);
    }
    if (!anyCloses) {
        form->m_closesWithCancel = true;
        form->setWindowFlag(Qt::WindowCloseButtonHint, true);
    }

    const TMsgDlgBtn defaultKind = msgDlgDefaultButton(buttons, defaultButton);
    const TMsgDlgBtn cancelKind = msgDlgCancelButton(buttons);
    int x = (clientWidth - groupWidth) / 2;
    const int top = iconTextHeight + vMargin + vSpacing;
    for (int b = 0; b < kMsgDlgButtonCount; ++b) {
        const auto kind = TMsgDlgBtn(b);
        if (!hasButton(buttons, kind))
            continue;
        auto* button = new TWebStyleButton(form.get());
        button->setObjectName(msgDlgButtonName(kind));
        button->setCaption(TranslateText(msgDlgButtonCaption(kind)));
        button->setAlignment(ControlTypes::taCenter);
        button->setModalResult(msgDlgModalResult(kind));
        place(button, x, top, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        if (kind == defaultKind) {
            button->setDefaultButton(true);
            button->setFocus();
            form->m_defaultButton = button;
        }
        if (kind == cancelKind) {
            button->setCancelButton(true);
            form->m_cancelButton = button;
        }
        if (kind == mbHelp) {
            TMessageFormEx* owner = form.get();
            QObject::connect(button, &QPushButton::clicked, owner,
                             [owner] { showMessageDlgHelp(owner->helpContext()); });
        }
        form->m_buttons[b] = button;
    }
    return form;
}

namespace {

// The box shows the arrow even while the program shows a busy cursor, and
// puts the busy cursor back afterwards, also when an error interrupts.
class ArrowCursorScope
{
public:
    ArrowCursorScope()
        : m_active(QGuiApplication::overrideCursor() != nullptr)
    {
        if (m_active)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowCursorScope()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
    }
    ArrowCursorScope(const ArrowCursorScope&) = delete;
    ArrowCursorScope& operator=(const ArrowCursorScope&) = delete;

private:
    bool m_active;
};

} // namespace

int ShowMessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
                   TMsgDlgBtn defaultButton)
{
    ArrowCursorScope cursor;
    std::unique_ptr<TMessageFormEx> form = CreateMessageFormEx(message, type, buttons, defaultButton);
    QWidget* owner = QApplication::activeWindow();
    // a window just hidden may still count as active until the focus moves
    // (the wait window for the server, which goes right after its Cancel): a
    // box it owned would go with it
    if (owner && !owner->isVisible())
        owner = nullptr;
    Qt::WindowFlags flags = form->windowFlags();
    // The start-up's progress window stays on top of every other window: a
    // message shown while it is up belongs to it and stays above it.
    if (frmProgress && frmProgress->isVisible()) {
        owner = frmProgress;
        flags |= Qt::WindowStaysOnTopHint;
    }
    if (owner) {
        const QPoint position = form->pos();
        form->setParent(owner, flags);
        form->move(position);
    }
    form->setHelpContext(helpContext);
    return form->exec();
}

} // namespace vcrm

#include "moc_TMessageFormEx.cpp"
