#pragma once

#include "core/CountryDataSet.h"
#include "core/MessageBoxRecorder.h"
#include "core/RightsFixture.h"

#include "controls/TWebStyleButton.h"
#include "forms/TfrmEditTemplate.h"
#include "platform/data/DataSource.h"
#include "platform/data/bindings/LineEditBinding.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace vcrm::test {

// A country editor as a descendant builds one: Name and Description on the
// controls panel, a lookup button for the name, and an editor inside a group
// box (which the template does not hook).
class CountryEditDialog : public TfrmEditTemplate
{
public:
    explicit CountryEditDialog(DataSet* data)
    {
        setObjectName(QStringLiteral("frmCountryEdit"));
        setWindowTitle(QStringLiteral("Country"));
        edtName = new QLineEdit(pnlControls());
        edtName->setObjectName(QStringLiteral("edtName"));
        new LineEditBinding(edtName, dsMainEdit(), QStringLiteral("Name"));
        btnName = new TWebStyleButton(pnlControls());
        btnName->setObjectName(QStringLiteral("btnName"));
        btnName->setCaption(QStringLiteral("..."));
        edtDescription = new QLineEdit(pnlControls());
        edtDescription->setObjectName(QStringLiteral("edtDescription"));
        new LineEditBinding(edtDescription, dsMainEdit(), QStringLiteral("Description"));
        auto* box = new QGroupBox(pnlControls());
        edtInBox = new QLineEdit(box);
        edtInBox->setObjectName(QStringLiteral("edtInBox"));
        new LineEditBinding(edtInBox, dsMainEdit(), QStringLiteral("Description"));
        auto* layout = new QVBoxLayout(pnlControls());
        layout->addWidget(edtName);
        layout->addWidget(btnName);
        layout->addWidget(edtDescription);
        layout->addWidget(box);
        new QVBoxLayout(box);
        box->layout()->addWidget(edtInBox);
        dsMainEdit()->setDataSet(data);
    }

    QLineEdit* edtName;
    TWebStyleButton* btnName;
    QLineEdit* edtDescription;
    QLineEdit* edtInBox;
};

// What happened to a dialog driven through one modal run.
struct ModalRun
{
    int result = 0;
    bool stayedOpen = false; // the steps ended with the dialog still shown
};

struct ModalSteps
{
    QDialog& dialog;
    std::function<void()> steps;
    std::function<void()> leftOpen;
};

inline void actWhenUp(const std::shared_ptr<ModalSteps>& s)
{
    if (QApplication::activeModalWidget() != &s->dialog) {
        QTimer::singleShot(2, &s->dialog, [s] { actWhenUp(s); });
        return;
    }
    s->steps();
    if (s->dialog.isVisible())
        s->leftOpen();
}

// Runs the steps inside the dialog's modal loop once the dialog is up and no
// box it showed on the way (a script error at OnFormShow) is still open, as
// a user acts; leftOpen runs when the steps left the dialog shown.
inline void actOnModal(QDialog& dialog, std::function<void()> steps, std::function<void()> leftOpen)
{
    auto s = std::make_shared<ModalSteps>(ModalSteps{dialog, std::move(steps), std::move(leftOpen)});
    QTimer::singleShot(0, &dialog, [s] { actWhenUp(s); });
}

// Shows the dialog modally and drives it; a dialog the steps left open is
// closed without asking it, so no test hangs on a dialog that refused.
inline ModalRun driveModal(TfrmEditTemplate& dialog, const std::function<void()>& steps)
{
    ModalRun run;
    actOnModal(dialog, steps, [&] {
        run.stayedOpen = true;
        dialog.setResult(-1);
        dialog.hide(); // ends the modal loop
    });
    run.result = dialog.ShowModal();
    return run;
}

// The database, the data modules and a recorder answering every message box
// with its default button. User 15 is logged in (not an administrator).
class EditDialogFixture : public RightsFixture
{
protected:
    void SetUp() override { RightsFixture::SetUp(); }

    // Stores a form script as the script editor would.
    void storeScript(const QString& code, const QString& body)
    {
        QSqlQuery q(db().database());
        q.prepare(QStringLiteral("insert into cm_EditFormScript (Code, ScriptBody) values (:code, :body)"));
        q.bindValue(QStringLiteral(":code"), code);
        q.bindValue(QStringLiteral(":body"), body);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    QString storedScript(const QString& code)
    {
        QSqlQuery q(db().database());
        q.prepare(QStringLiteral("select ScriptBody from cm_EditFormScript where Code = :code"));
        q.bindValue(QStringLiteral(":code"), code);
        if (!q.exec() || !q.next())
            return QStringLiteral("<none>");
        return q.value(0).toString();
    }

    MessageBoxRecorder boxes;
};

} // namespace vcrm::test
