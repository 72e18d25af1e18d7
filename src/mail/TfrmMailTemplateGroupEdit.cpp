/*
 * Builds the name and description editors of a template group on the panel that the base edit form
 * provides. Two bindings tie the editors to fields of the form's data source, and the constructor
 * then points that source at the template group data set of the mail data module. No loading or
 * saving is done here.
 */
#include "mail/TfrmMailTemplateGroupEdit.h"

#include "mail/TdmEmail.h"
#include "platform/data/DataSource.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/i18n/TranslateText.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vcrm {

TfrmMailTemplateGroupEdit::TfrmMailTemplateGroupEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmMailTemplateGroupEdit"));
    auto* layout = new QGridLayout(pnlControls());
    layout->setColumnMinimumWidth(1, 260);
    auto* name = new QLineEdit(pnlControls());
    name->setObjectName(QStringLiteral("eName"));
    auto* description = new QPlainTextEdit(pnlControls());
    description->setObjectName(QStringLiteral("eDescription"));
    description->setFixedHeight(80);
    auto* nameLabel = new QLabel(TranslateText(QStringLiteral("eName:")), pnlControls());
    nameLabel->setBuddy(name);
    auto* descriptionLabel = new QLabel(TranslateText(QStringLiteral("eDescription:")), pnlControls());
    descriptionLabel->setBuddy(description);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(name, 0, 1);
    layout->addWidget(descriptionLabel, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(description, 1, 1);
    // The empty third row takes the spare height, so both editors stay at the top when the form
    // grows.
    layout->setRowStretch(2, 1);
    new LineEditBinding(name, dsMainEdit(), QStringLiteral("Name"));
    new PlainTextEditBinding(description, dsMainEdit(), QStringLiteral("Description"));
    // Without the mail data module the form is still built, but no data set is attached here.
    if (dmEmail)
        dsMainEdit()->setDataSet(&dmEmail->cdMailTemplateGroup);
}

} // namespace vcrm

#include "moc_TfrmMailTemplateGroupEdit.cpp"
