#pragma once

#include "platform/util/Colors.h"

#include <QPlainTextEdit>

namespace vcrm {

class TRBTimeView;

// The in-place editor of an item's caption: flat, multi-line, wrapping, no
// scroll bars. Esc cancels and Enter accepts; both reach the view through a
// queued call, so the editor is never freed inside its own key handler.
class TRBTVEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    TRBTVEditor(TRBTimeView& view, QWidget* parent);

    QString text() const { return toPlainText(); }
    // Sets the text with the caret after it.
    void setText(const QString& text);
    void setColor(WinColor color);
    void setCentered(bool centered);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void postEndEdit(bool accept);

    TRBTimeView& m_view;
};

} // namespace vcrm
