#pragma once

#include "platform/script/ScriptEngine.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vcrm {

// The small non-modal "The script is still running" window with its Stop
// button. Installed as the engines' run monitor, it appears once a run has
// gone on for `delayMs`, keeps the program responsive while the script runs
// (it lets events through now and then) and stops the script when the user
// presses Stop; it hides when the run ends.
class ScriptStopWindow : public QWidget, public ScriptRunMonitor
{
    Q_OBJECT

public:
    explicit ScriptStopWindow(int delayMs = 3000, QWidget* parent = nullptr);

    void runStarted() override;
    bool poll(qint64 elapsedMs) override;
    void runFinished() override;

    QPushButton* stopButton() const { return m_stop; }
    bool stopRequested() const { return m_stopRequested; }

protected:
    // A modal window the running script opens (ShowMessage, a dialog) would
    // block the Stop button: the window moves above it (a transient of the
    // modal one), so Stop can be pressed while the box is up and the script
    // ends when the box closes. It stands beside the modal window, never over
    // it: the box's own buttons, the quit question's Yes and No, stay free.
    bool event(QEvent* event) override;

private:
    void keepAboveModal();
    // Moves the window off a modal question that it would cover.
    void standClearOf(const QWidget* question);
    // The texts in the language of the moment: the window is made at the
    // program's start, before its dictionary and language are read.
    void applyTexts();

    int m_delayMs;
    int m_runs = 0;
    bool m_stopRequested = false;
    QElapsedTimer m_sinceEvents;
    QLabel* m_text = nullptr;
    QPushButton* m_stop = nullptr;
};

} // namespace vcrm
