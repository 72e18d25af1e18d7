#pragma once

#include "forms/TfrmEditTemplate.h"

#include <QPointer>

class QComboBox;
class QSoundEffect;

namespace vcrm {

class DataGrid;
class TWebStyleButton;

// The stay-on-top window of the user's due task reminders (dmTask.qrAlarm):
// each is snoozed by a chosen interval, switched off one by one or all
// together, or opened in the Tasks section. The one window is made on the
// first tick that finds a reminder and kept; its buttons are off while a
// task editor is open, since the editor may be changing the same tasks.
// It never stands over a modal box that blocks it (it could take no click
// and would hide the box): while the user is in a dialog it waits, and a box
// that comes up over it sends it away until the box is closed.
class TfrmReminder : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmReminder(QWidget* parent = nullptr);
    ~TfrmReminder() override;

    // The window while it exists.
    static TfrmReminder* Instance();
    // A tick found Count reminders: the window is made when missing, named
    // after the count, and shown in front with the main window restored, at
    // once or as soon as the user is in no dialog.
    static void ShowReminders(int Count);
    // A tick found none: the window hides.
    static void HideReminders();
    // Whether a task editor is shown now.
    static bool TaskEditorVisible();

    DataGrid* grdData() const { return m_grid; }
    QComboBox* dxSnooze() const { return m_snooze; }
    TWebStyleButton* btnDismissAll() const { return m_btnDismissAll; }
    TWebStyleButton* btnShowTask() const { return m_btnShowTask; }

    // "eRemind": the focused and the selected reminders move to now plus the
    // chosen interval; "eDontRemind": they are switched off; "eDontRemindAll":
    // every shown reminder is switched off. Each ends with Requery.
    void Snooze();
    void Dismiss();
    void DismissAll();
    // Reads the reminders again; closes the window when none is left; the
    // shown Tasks section follows.
    void Requery();
    void SetButtonsEnabled(bool Enabled);
    // Opens the Tasks section at the focused reminder's task.
    void GoToTask();
    // The caption for Count reminders.
    static QString CaptionFor(int Count);

protected:
    void FormShow() override;
    void btnOKClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showWhenFree();
    void buildGrid();
    QList<qint64> chosenIds() const;
    void playSound();
    void soundStatusChanged();

    DataGrid* m_grid = nullptr;               // child
    QComboBox* m_snooze = nullptr;            // child
    TWebStyleButton* m_btnDismissAll = nullptr; // child
    TWebStyleButton* m_btnShowTask = nullptr;   // child
    QSoundEffect* m_sound = nullptr;          // child, made on the first sound
    QString m_soundReported;                  // the file whose failure was told
    bool m_waitingForFree = false;            // to be shown once no dialog is up
    bool m_comingBack = false;                // shown again after a box: no new sound
};

} // namespace vcrm
