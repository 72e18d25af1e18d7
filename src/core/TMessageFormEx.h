#pragma once

#include "core/MessageDlg.h"

#include <QDialog>

#include <memory>

namespace vcrm {

class TWebStyleButton;

// The message box's form, built at run time: icon "Image", the text
// "Message" (wrapped by the box itself, one line per label line) and one
// web-style button per button of the set, named after it.
class TMessageFormEx : public QDialog
{
    Q_OBJECT

public:
    explicit TMessageFormEx(QWidget* parent = nullptr);
    ~TMessageFormEx() override;

    // The text the box was asked to show, before the box wrapped it.
    const QString& message() const { return m_message; }
    int helpContext() const { return m_helpContext; }
    void setHelpContext(int context) { m_helpContext = context; }

    // The button of a kind, or nullptr when the set has none.
    TWebStyleButton* button(TMsgDlgBtn kind) const;
    TWebStyleButton* defaultButton() const { return m_defaultButton; }
    TWebStyleButton* cancelButton() const { return m_cancelButton; }

    // No button of the box closes it (none, or Help alone): Escape and the
    // close box then close it with Cancel's result.
    bool closesWithCancel() const { return m_closesWithCancel; }
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend std::unique_ptr<TMessageFormEx> CreateMessageFormEx(const QString&, TMsgDlgType, TMsgDlgButtons,
                                                               TMsgDlgBtn);
    QString m_message;
    int m_helpContext = 0;
    TWebStyleButton* m_buttons[kMsgDlgButtonCount] = {}; // children
    TWebStyleButton* m_defaultButton = nullptr;          // one of m_buttons
    TWebStyleButton* m_cancelButton = nullptr;           // one of m_buttons
    bool m_closesWithCancel = false;
};

// Builds the box (not shown yet); used by ShowMessageDlg.
std::unique_ptr<TMessageFormEx> CreateMessageFormEx(const QString& message, TMsgDlgType type,
                                                    TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);

} // namespace vcrm
