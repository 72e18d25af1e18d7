#pragma once

#include "controls/TWebStyleButton.h"
#include "core/TMessageFormEx.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace vcrm::test {

// Answers every message box the code under test shows, as a user pressing its
// default button would, and keeps what each box said. The real box runs; the
// timer fires inside its modal loop.
class MessageBoxRecorder
{
public:
    struct Box
    {
        QString caption; // "Warning", "Error", ... (the dialog type)
        QString text;
    };

    MessageBoxRecorder()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    const QList<Box>& boxes() const { return m_boxes; }
    QStringList texts() const
    {
        QStringList all;
        for (const Box& b : m_boxes)
            all.append(b.text);
        return all;
    }
    void clear() { m_boxes.clear(); }
    // The next boxes are answered with these buttons, in order (a box without
    // the button gets its default button); later ones with their default.
    void answerWith(std::initializer_list<TMsgDlgBtn> answers) { m_answers.append(QList<TMsgDlgBtn>(answers)); }

private:
    void answer()
    {
        auto* form = qobject_cast<TMessageFormEx*>(QApplication::activeModalWidget());
        if (!form || form == m_last)
            return;
        m_last = form;
        m_boxes.append({form->windowTitle(), form->message()});
        if (!m_answers.isEmpty()) {
            TWebStyleButton* chosen = form->button(m_answers.takeFirst());
            if (chosen) {
                chosen->click();
                return;
            }
        }
        if (TWebStyleButton* button = form->defaultButton())
            button->click();
        else
            form->reject();
    }

    QTimer m_timer;
    QPointer<TMessageFormEx> m_last;
    QList<Box> m_boxes;
    QList<TMsgDlgBtn> m_answers;
};

} // namespace vcrm::test
