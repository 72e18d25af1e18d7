// Two instances of the program on one database. The rows a card writes
// beside its record from its boxes (a company's and a contact's phone list,
// the additional values of every section's records, a mail rule's
// conditions) are changed by the other instance after this one read its
// lists, and again while the card is open; the user opens every section's
// card and every dictionary's dialog with the mouse, changes only the name
// and confirms with OK: the other user's changes stay.
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/FieldBinding.h"
#include "platform/db/Connection.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <iostream>

namespace vcrm::test {
namespace {

// The additional-value table of each section of records, and its records' table.
const std::pair<const char*, const char*> kValueTables[] = {{"cm_CompanyInfo", "cm_Company"},
                                                            {"cm_ContactInfo", "cm_Contact"},
                                                            {"cm_SaleInfo", "cm_Sale"},
                                                            {"cm_TaskInfo", "cm_Task"},
                                                            {"cm_ProductInfo", "cm_Product"}};

// The box of a dialog that holds its record's name (a line or a memo),
// shown and open to typing; none without.
QWidget* nameBox(TfrmEditTemplate& dialog)
{
    for (QWidget* box : dialog.pnlControls()->findChildren<QWidget*>()) {
        const FieldBinding* binding = FieldBinding::of(box);
        if (!binding || binding->fieldName().compare(QLatin1String("Name"), Qt::CaseInsensitive) != 0)
            continue;
        auto* line = qobject_cast<QLineEdit*>(box);
        auto* memo = qobject_cast<QPlainTextEdit*>(box);
        if ((!line || line->isReadOnly()) && (!memo || memo->isReadOnly()))
            continue;
        reveal(box);
        if (box->isVisible() && box->isEnabled())
            return box;
    }
    return nullptr;
}

class SecondTablesMeanwhile : public WalkedProgram
{
protected:
    // A text kind of additional field in each section of records with a
    // value for its record, the company's and the contact's phone in their
    // cards' columns and in their phone lists, and a mail rule of the
    // administrator (with a mail account) with a subject condition and a
    // forward list.
    void addSecondTableRows()
    {
        for (int section = 1; section <= 5; ++section)
            exec(QStringLiteral("insert into cm_AddInfoType (Code, Name, FieldDataType, DataType, IsDefault, XPos) "
                                "values ('NOTE%1', 'Note %1', 1, %1, 1, 1)")
                     .arg(section));
        addEditedRecords();
        int section = 0;
        for (const auto& [values, records] : kValueTables)
            exec(QStringLiteral("insert into %1 (Subj_id, InfoType_id, StringValue) select r.id, t.id, 'As read' "
                                "from %2 r, cm_AddInfoType t where t.Code = 'NOTE%3'")
                     .arg(QLatin1String(values), QLatin1String(records))
                     .arg(++section));
        exec(QStringLiteral("update cm_Company set Phone1 = '+7 495 000-00-03', "
                            "PhoneType1_id = (select min(id) from cm_PhoneType)"));
        exec(QStringLiteral("update cm_CompanyPhone set PhoneType_id = (select min(id) from cm_PhoneType)"));
        exec(QStringLiteral("update cm_Contact set Phone1 = '+7 495 000-00-04', "
                            "PhoneType1_id = (select min(id) from cm_PhoneType) where Name = 'Ivan Petrov'"));
        exec(QStringLiteral("insert into cm_ContactPhone (Contact_id, Phone, OptimizedPhone, PhoneType_id) "
                            "select id, '+7 495 000-00-04', '74950000004', (select min(id) from cm_PhoneType) "
                            "from cm_Contact where Name = 'Ivan Petrov'"));
        // the rules are offered to a user with a mail account
        exec(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, pop3server, pop3username, "
                            "pop3port, smtpserver, smtpport, isdefault) values (%1, 'admin@localhost', 'Admin', "
                            "'localhost', 'admin', 1, 'localhost', 1, 1)")
                 .arg(m_adminId));
        exec(QStringLiteral("insert into cm_MailRule (name, owner_id, isentire, isaction, isfinal, enabled, execorder) "
                            "values ('Bills', %1, 0, 1, 0, 1, 1)")
                 .arg(m_adminId));
        for (const char* detail : {"4, 'invoice'", "8, 'a@example.net'"})
            exec(QStringLiteral("insert into cm_MailRuleDetails (rule_id, exectype, pattern) select id, %1 "
                                "from cm_MailRule")
                     .arg(QLatin1String(detail)));
    }

    // What the other instance stores, on its own connection, the n-th time.
    static void changeElsewhere(Connection& other, int n)
    {
        other.execute(QStringLiteral("update cm_CompanyPhone set Phone = '+7 495 %1%1%1-11-13', "
                                     "OptimizedPhone = '7495%1%1%11113'")
                          .arg(n));
        other.execute(QStringLiteral("update cm_ContactPhone set Phone = '+7 495 %1%1%1-11-14', "
                                     "OptimizedPhone = '7495%1%1%11114'")
                          .arg(n));
        for (const auto& [values, records] : kValueTables)
            other.execute(QStringLiteral("update %1 set StringValue = 'Elsewhere %2'").arg(QLatin1String(values)).arg(n));
        other.execute(QStringLiteral("update cm_MailRuleDetails set pattern = 'receipt %1' where exectype = 4").arg(n));
    }

    // The rows of the other instance's last change that no longer hold it.
    QStringList lostChanges()
    {
        QStringList lost;
        const auto expectRows = [&](const QString& what, const QString& all, const QString& kept) {
            const qint64 rows = count(all);
            if (rows == 0 || count(kept) != rows)
                lost << QStringLiteral("%1: %2 of %3 rows kept").arg(what).arg(count(kept)).arg(rows);
        };
        expectRows(QStringLiteral("company phones"), QStringLiteral("select count(*) from cm_CompanyPhone"),
                   QStringLiteral("select count(*) from cm_CompanyPhone where Phone = '+7 495 222-11-13'"));
        expectRows(QStringLiteral("contact phones"), QStringLiteral("select count(*) from cm_ContactPhone"),
                   QStringLiteral("select count(*) from cm_ContactPhone where Phone = '+7 495 222-11-14'"));
        for (const auto& [values, records] : kValueTables)
            expectRows(QLatin1String(values), QStringLiteral("select count(*) from %1").arg(QLatin1String(values)),
                       QStringLiteral("select count(*) from %1 where StringValue = 'Elsewhere 2'").arg(QLatin1String(values)));
        expectRows(QStringLiteral("rule conditions"),
                   QStringLiteral("select count(*) from cm_MailRuleDetails where exectype = 4"),
                   QStringLiteral("select count(*) from cm_MailRuleDetails where exectype = 4 and pattern = 'receipt 2'"));
        expectRows(QStringLiteral("rule forward lists"),
                   QStringLiteral("select count(*) from cm_MailRuleDetails where exectype = 8"),
                   QStringLiteral("select count(*) from cm_MailRuleDetails where exectype = 8 and "
                                  "pattern = 'a@example.net'"));
        return lost;
    }
};

TEST_P(SecondTablesMeanwhile, ACardConfirmedWithOnlyItsNameChangedKeepsWhatAnotherUserStoredBesideItsRecord)
{
    addSecondTableRows();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true; // the section's dialog is kept for the next record
    Connection other; // the other workstation
    other.open(m_db.connectionString());
    QStringList confirmed;
    const auto confirmWithNameChanged = [&](TfrmEditTemplate& dialog, const QString& where) {
        QWidget* name = nameBox(dialog);
        if (!name)
            return;
        // the other user changes them again while the dialog is open
        changeElsewhere(other, 2);
        // a word added at the end of the name
        QWidget* typed = qobject_cast<QPlainTextEdit*>(name) ? static_cast<QPlainTextEdit*>(name)->viewport() : name;
        QTest::mouseClick(typed, Qt::LeftButton, {}, QPoint(typed->width() - 4, typed->height() / 2));
        QTest::keyClick(name, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(name, QStringLiteral(" 2"));
        QPointer<TfrmEditTemplate> alive(&dialog);
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        if (!alive || !dialog.isVisible())
            confirmed << where;
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    // every section's card and detail rows, then the dictionaries, each
    // opened after the other user's change; then the mail rules, from the
    // action of the section that offers them
    walkEditDialogs(driver, confirmWithNameChanged, [&] { changeElsewhere(other, 1); });
    EXPECT_TRUE(clickSectionAction(QStringLiteral("RULES")));

    std::cout << "confirmed: " << confirmed.join(u' ').toStdString() << std::endl;
    for (const char* dialog : {"vcrm::TfrmCompanyEdit", "vcrm::TfrmContactEdit", "vcrm::TfrmTaskEdit",
                               "vcrm::TfrmSaleEdit", "vcrm::TfrmProductEdit", "vcrm::TfrmEmailRulesEdit"})
        EXPECT_EQ(confirmed.filter(QLatin1String(dialog)).size(), 1) << dialog;
    EXPECT_TRUE(lostChanges().isEmpty()) << lostChanges().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, SecondTablesMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
