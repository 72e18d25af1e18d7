/*
 * Lets the user pick which likenesses to search for among contacts or companies, then starts that
 * search. The two mode boxes are kept in opposite states, and the one ticked decides which group
 * of four criteria boxes is read on OK. The ticks of that group travel as one TDuplicateCriteria
 * to dmDuplicate, and the dialog goes on to the base class's OK handling only if the search
 * returns true.
 */
#include "customers/TfrmDuplicate.h"

#include "core/MessageDlg.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QCheckBox>
#include <QGridLayout>

namespace vcrm {

namespace {

QCheckBox* box(QWidget* parent, const char* name, const char* caption)
{
    auto* check = new QCheckBox(TranslateText(QString::fromLatin1(caption)), parent);
    check->setObjectName(QString::fromLatin1(name));
    return check;
}

} // namespace

TfrmDuplicate::TfrmDuplicate(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmDuplicate"));
    setWindowTitle(TranslateText(QStringLiteral("Search for double entries")));
    QWidget* panel = pnlControls();
    m_rbContact = box(panel, "rbContact", "Search for double contact entries by:");
    m_contactName = box(panel, "dxCheckName", "sdName");
    m_contactPhone = box(panel, "dxCheckPhone1", "sdPhone");
    m_contactAddress = box(panel, "dxCheckAdress", "sdAdress");
    m_contactEmail = box(panel, "dxCheckEmail", "E-mail");
    m_rbCompany = box(panel, "rbCompany", "Search for double company entries by:");
    m_companyName = box(panel, "dxCheckCompanyName", "sdCompanyName");
    m_companyPhone = box(panel, "dxCheckCompanyPhone1", "sdPhone");
    m_companyAddress = box(panel, "dxCheckCompanyAddress", "sdAdress");
    m_companyEmail = box(panel, "dxCheckCompanyEmail", "E-mail");

    auto* layout = new QGridLayout(panel);
    layout->setColumnMinimumWidth(0, 18);
    int row = 0;
    layout->addWidget(m_rbContact, row++, 0, 1, 2);
    // The criteria sit in column 1, so the minimum width of column 0 indents them under their mode
    // box, which spans both columns.
    for (QCheckBox* c : {m_contactName, m_contactPhone, m_contactAddress, m_contactEmail})
        layout->addWidget(c, row++, 1);
    layout->setRowMinimumHeight(row++, 8);
    layout->addWidget(m_rbCompany, row++, 0, 1, 2);
    for (QCheckBox* c : {m_companyName, m_companyPhone, m_companyAddress, m_companyEmail})
        layout->addWidget(c, row++, 1);
    // Row 5 was used up as the gap between the groups: contacts fill rows 0 to 4, companies 6 to
    // 10, and row 11 takes the spare height so the boxes stay together at the top.
    layout->setRowStretch(row, 1);

    // Ticked before the signals are connected, so modeChanged does not run; the company box starts
    // unticked, which makes the pair opposite from the start.
    m_rbContact->setChecked(true);
    connect(m_rbContact, &QCheckBox::toggled, this, [this] { modeChanged(m_rbContact, m_rbCompany); });
    connect(m_rbCompany, &QCheckBox::toggled, this, [this] { modeChanged(m_rbCompany, m_rbContact); });
}

void TfrmDuplicate::modeChanged(QCheckBox* Changed, QCheckBox* Other)
{
    if (m_switching)
        return;
    m_switching = true;
    // Ticking one box unticks the other, and unticking it ticks the other, so one mode stays
    // selected. setChecked emits toggled at once and re-enters this method with the roles swapped;
    // m_switching makes that inner call return.
    Other->setChecked(!Changed->isChecked());
    m_switching = false;
}

TDuplicateCriteria TfrmDuplicate::ContactCriteria() const
{
    // The values are matched by position: name, phone, address, e-mail. CompanyCriteria uses the
    // same order.
    return {m_contactName->isChecked(), m_contactPhone->isChecked(), m_contactAddress->isChecked(),
            m_contactEmail->isChecked()};
}

TDuplicateCriteria TfrmDuplicate::CompanyCriteria() const
{
    return {m_companyName->isChecked(), m_companyPhone->isChecked(), m_companyAddress->isChecked(),
            m_companyEmail->isChecked()};
}

void TfrmDuplicate::btnOKClick()
{
    const bool contacts = m_rbContact->isChecked();
    const TDuplicateCriteria criteria = contacts ? ContactCriteria() : CompanyCriteria();
    if (!criteria.any()) {
        // a fixed text, shown as it is written
        ShowMessageDlg(QStringLiteral("Должен быть выбран хотя бы один параметр"), mtWarning, MsgButtons::OK, 0);
        return;
    }
    if (!dmDuplicate)
        throw Error(QStringLiteral("The search for double entries is not created"));
    const bool done = contacts ? dmDuplicate->FindDuplicateContacts(criteria)
                               : dmDuplicate->FindDuplicateCompanies(criteria);
    if (done)
        TfrmEditTemplate::btnOKClick();
}

} // namespace vcrm

#include "moc_TfrmDuplicate.cpp"
