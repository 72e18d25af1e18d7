#pragma once

#include <QObject>

class QWidget;

namespace vcrm {

// Whether the user is typing into a box: from his change of it (a key, a
// choice, a tick) while it has the focus until he leaves it or it is
// hidden. Meanwhile what else writes the box's value (a form script's
// OnDataChange, a recalculation) is not put into it: the user's text stays
// under his cursor, and his value is the one stored. A message or a popup
// over the dialog does not end the typing: the user comes back to the text
// as it was. Owned by the box.
class TypingWatch : public QObject
{
    Q_OBJECT
public:
    explicit TypingWatch(QWidget* box);

    // The user changed the box: it is being typed into when it has the focus.
    void userChanged();
    // Ends the typing now (Return in a line); ended() when it was typed.
    void end();
    bool isTyping() const { return m_typing; }

    // The watch of a box, or nullptr; whether that box is being typed into.
    static TypingWatch* of(const QWidget* box);
    static bool isTyped(const QWidget* box);

Q_SIGNALS:
    // The user left the box he typed into.
    void ended();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_box; // not owned: the parent
    bool m_typing = false;
};

} // namespace vcrm
