#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace vcrm {

class TdmEmail;

// The E-mail page of the general settings dialog: the mail options of the
// mail data module, read and written through it.
class TMailOptionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit TMailOptionsPage(QWidget* parent = nullptr);

    // Reads the options into the module and shows them.
    void Load(TdmEmail& module);
    // Puts the controls the user changed since they were shown into the
    // module, stores and applies them.
    void Save(TdmEmail& module);

    QCheckBox* cbUseInternalMailClient;
    QCheckBox* cbAutoCheck;
    QSpinBox* edtCheckPeriod;
    QSpinBox* edtReadedTime;
    QCheckBox* cbNewMailAlarm;
    QLineEdit* edtNewMailAlarmFileName;
    QToolButton* btnNewMailAlarmFile;
    QCheckBox* cdNewMailTrayToolTip;

private:
    // The options as the controls showed them when loaded.
    struct Shown
    {
        bool useInternalMailClient = false;
        bool autoCheck = false;
        int checkPeriod = 0;
        int readedTime = 0;
        bool newMailAlarm = false;
        QString newMailAlarmFileName;
        bool newMailTrayToolTip = false;
    };
    Shown shown() const;
    Shown m_shown;

    void btnNewMailAlarmFileClick();
    void cbNewMailAlarmChange();
};

} // namespace vcrm
