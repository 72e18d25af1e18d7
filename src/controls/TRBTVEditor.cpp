/*
 * Edits an item's caption in a small text box that TRBTimeView::EditItem() fills, colours and
 * places. It writes nothing to the item itself: a closing key only posts EndEdit() to the view,
 * which then reads the text and drops the editor.
 */
#include "controls/TRBTVEditor.h"

#include "controls/TRBTimeView.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace vcrm {

TRBTVEditor::TRBTVEditor(TRBTimeView& view, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_view(view)
{
    setFrameStyle(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setLayoutDirection(view.layoutDirection());
    setAttribute(Qt::WA_InputMethodEnabled, view.testAttribute(Qt::WA_InputMethodEnabled));
}

void TRBTVEditor::setText(const QString& text)
{
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

void TRBTVEditor::setColor(WinColor color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, colorFromWin(color));
    setPalette(p);
}

void TRBTVEditor::setCentered(bool centered)
{
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(centered ? Qt::AlignHCenter : Qt::AlignLeft);
    document()->setDefaultTextOption(option);
}

void TRBTVEditor::postEndEdit(bool accept)
{
    // The call runs later from the event loop; the pointer is null if the view has been destroyed
    // by then.
    QPointer<TRBTimeView> view(&m_view);
    QMetaObject::invokeMethod(
        &m_view, [view, accept] { if (view) view->EndEdit(accept); }, Qt::QueuedConnection);
}

void TRBTVEditor::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        postEndEdit(false);
        return;
    // Return and the keypad's Enter are not passed on, so neither adds a line break, whatever
    // modifier keys are held.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        postEndEdit(true);
        return;
    default:
        QPlainTextEdit::keyPressEvent(event);
    }
}

} // namespace vcrm
#include "moc_TRBTVEditor.cpp"
