#pragma once

#include "support/FakeKeyring.h"
#include "framework/EditDialogFixture.h"

#include "core/TdmMain.h"
#include "customers/CustomersModule.h"
#include "customers/TfrmContactEdit.h"
#include "customers/TfrmUserProperty.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/store/Registry.h"

#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace vcrm::test {

// dmMain's contact list in a grid, as the Contacts section shows it, and the
// contact card over it. Company 100 "Alpha" has an address, phones, a country
// and a city; the countries Russia (1) and France (2) have a city each.
class ContactCardFixture : public EditDialogFixture
{
protected:
    void SetUp() override
    {
        EditDialogFixture::SetUp();
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        RegisterCustomersModule();
        exec("insert into cm_Country (id, Name) values (1, 'Russia'), (2, 'France')");
        exec("insert into cm_City (id, Name, Country_id) values (1, 'Moscow', 1), (2, 'Paris', 2)");
        exec("insert into cm_PhoneType (id, Name) values (1, 'Work'), (2, 'Mobile')");
        exec("insert into cm_Position (id, Name) values (1, 'Engineer')");
        exec("update cm_Company set Country_id = 1, City_id = 1, PostCode = '101000', Address = 'Tverskaya 1', "
             "Phone1 = '+7 495 111-22-33', Phone2 = null, PhoneType1_id = 2, EMailAddress = 'office@alpha.example', "
             "WEBAddress = 'www.alpha.example' where id = 100");
        SchemaInstaller::moveIdentitiesPastRows(db());
        grid = std::make_unique<DataGrid>();
        GridColumn id;
        id.fieldName = QStringLiteral("id");
        grid->addColumn(id);
        ClientDataSet& contacts = dmMain->cdContact();
        contacts.open();
        grid->setDataSet(&contacts);
        card = std::make_unique<TfrmContactEdit>();
    }
    void TearDown() override
    {
        card.reset();
        grid.reset();
        Registry::setDefaultFileName(QString());
        EditDialogFixture::TearDown();
    }

    ClientDataSet& contacts() { return dmMain->cdContact(); }
    Field& field(const char* name) { return contacts().fieldByName(QString::fromLatin1(name)); }
    QVariant stored(qint64 id, const char* column)
    {
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select %1 from cm_Contact where id = %2").arg(QString::fromLatin1(column)).arg(id));
        return q.next() ? q.value(0) : QVariant();
    }

    // Runs a card command with the steps acting inside the card; a card the
    // steps left open is closed unconfirmed and reported.
    bool runCard(const std::function<bool()>& command, const std::function<void()>& steps)
    {
        cardLeftOpen = false;
        actOnModal(*card, steps, [this] {
            cardLeftOpen = true;
            card->setResult(-1);
            card->hide();
        });
        return command();
    }
    bool editContact(qint64 id, const std::function<void()>& steps)
    {
        EXPECT_TRUE(contacts().locate(QStringLiteral("id"), id));
        return runCard([&] { return card->EditContact(grid.get(), QStringLiteral("Edit contact"), false); }, steps);
    }
    bool addContact(const std::function<void()>& steps)
    {
        return runCard([&] { return card->AddContact(grid.get(), QStringLiteral("Add contact")); }, steps);
    }

    // Opens "User properties" from the card and acts in it; true when the
    // dialog closed by itself (not left open by a refusal).
    bool inUserProperties(const std::function<void(TfrmUserProperty&)>& steps)
    {
        TfrmUserProperty& dialog = *card->UserProperties();
        bool leftOpen = false;
        actOnModal(dialog, [&] { steps(dialog); }, [&] {
            leftOpen = true;
            dialog.setResult(-1);
            dialog.hide();
        });
        card->btnUser()->click();
        return !leftOpen;
    }
    static void typePasswords(TfrmUserProperty& d, const QString& password, const QString& confirmation)
    {
        d.edtPassword()->clear();
        d.edtPassword2()->clear();
        QTest::keyClicks(d.edtPassword(), password);
        QTest::keyClicks(d.edtPassword2(), confirmation);
    }
    static void choose(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

    std::unique_ptr<DataGrid> grid;
    std::unique_ptr<TfrmContactEdit> card;
    bool cardLeftOpen = false;
};

} // namespace vcrm::test
