// The contact card and its user properties driven as a user drives them, over
// a real database: passwords, the write refusals, the followers and the copy
// of a company's data.
#include "ContactCardFixture.h"

#include "core/LoginController.h"
#include "customers/PhoneMask.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "platform/util/PasswordHash.h"

namespace vcrm::test {
namespace {

// Drives the contact card and its user properties with clicks and key strokes, then reads the
// database row back to see what was really written. The fixture's editContact and addContact run
// their steps inside the modal card, and inUserProperties nests a second dialog in it, so stored
// values are checked after the card has closed. The tests read boxes to see which refusals and
// questions appeared. The helpers here try a password through the real login controller, and the
// closing phone mask test needs neither card nor database.
class ContactCard : public ContactCardFixture
{
protected:
    int loginIndex(const TLoginController& login, const QString& name)
    {
        for (int i = 0; i < login.users().size(); ++i)
            if (login.users().at(i).Name == name)
                return i;
        return -1;
    }
    bool logsIn(const QString& name, const QString& password)
    {
        // A new controller for each call loads the users afresh, so names and hashes changed
        // through the card are seen. loadUsers has to come first, as loginIndex searches its
        // result.
        FakeKeyring keyring;
        TLoginController login(keyring);
        login.loadUsers();
        return login.tryLogin(loginIndex(login, name), password, false) == TLoginController::Result::LoggedIn;
    }
};

TEST_F(ContactCard, APasswordIsSetKeptOnAPlainOkChangedAndAcceptedByTheLogin)
{
    login(5, true);
    // set
    ASSERT_TRUE(editContact(15, [&] {
        EXPECT_TRUE(card->btnUser()->isEnabled());
        EXPECT_TRUE(inUserProperties([](TfrmUserProperty& d) {
            EXPECT_TRUE(d.edtPassword()->text().isEmpty()); // never the stored one
            typePasswords(d, QStringLiteral("first 'pass'"), QStringLiteral("first 'pass'"));
            d.btnOK()->click();
        }));
        card->btnOK()->click();
    }));
    const QString firstHash = stored(15, "Passwd").toString();
    EXPECT_TRUE(firstHash.startsWith(QStringLiteral("pbkdf2-sha256$"))) << firstHash.toStdString();
    EXPECT_FALSE(firstHash.contains(QStringLiteral("first")));
    EXPECT_TRUE(field("Passwd").isNull()); // the list never holds it

    // kept: the card confirmed without touching the user properties, and the
    // user properties confirmed with empty boxes
    ASSERT_TRUE(editContact(15, [&] {
        QTest::keyClicks(card->edtName(), QStringLiteral(" Jr"));
        card->btnOK()->click();
    }));
    ASSERT_TRUE(editContact(15, [&] {
        // Empty boxes mean no change for a contact who is already a worker; hashing the empty text
        // would replace the stored value and fail the comparison with firstHash below.
        EXPECT_TRUE(inUserProperties([](TfrmUserProperty& d) { d.btnOK()->click(); }));
        card->btnOK()->click();
    }));
    EXPECT_EQ(stored(15, "Name").toString(), QStringLiteral("User Jr"));
    EXPECT_EQ(stored(15, "Passwd").toString(), firstHash);

    // changed; the cancelled dialog before it changes nothing
    ASSERT_TRUE(editContact(15, [&] {
        inUserProperties([](TfrmUserProperty& d) {
            d.chAdmin()->click();
            typePasswords(d, QStringLiteral("never"), QStringLiteral("never"));
            d.btnCancel()->click();
        });
        EXPECT_EQ(field("IsAdmin").asInteger(), 0); // Cancel puts the flags back too
        inUserProperties([](TfrmUserProperty& d) {
            typePasswords(d, QStringLiteral("second-Pass"), QStringLiteral("second-Pass"));
            d.btnOK()->click();
        });
        card->btnOK()->click();
    }));
    EXPECT_NE(stored(15, "Passwd").toString(), firstHash);
    EXPECT_EQ(stored(15, "IsAdmin").toInt(), 0);
    // The login uses the new name because the earlier edit appended Jr. The two passwords that
    // must fail are the replaced one and the one typed in the cancelled dialog.
    EXPECT_TRUE(logsIn(QStringLiteral("User Jr"), QStringLiteral("second-Pass")));
    EXPECT_FALSE(logsIn(QStringLiteral("User Jr"), QStringLiteral("first 'pass'")));
    EXPECT_FALSE(logsIn(QStringLiteral("User Jr"), QStringLiteral("never")));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(ContactCard, PasswordProblemsKeepTheDialogOpenAndStoreNothing)
{
    // Built from the login's own limit, so the accepted and the refused length move with the
    // constant: this text passes and one more x fails.
    const QString fifty(kMaxPasswordLength, u'x');
    // The problem column is the message key, empty when the pair is accepted. With both boxes
    // empty, newWorker decides: true gives msgWorkerNeedsPassword, false leaves the password as it
    // is.
    const struct
    {
        const char* name;
        QString password, confirmation;
        bool newWorker;
        const char* problem;
    } cases[] = {
        {"differs from its confirmation", QStringLiteral("abc"), QStringLiteral("abd"), false, "msgConfirmPasswordInvalid"},
        {"confirmation only", QString(), QStringLiteral("abc"), false, "msgConfirmPasswordInvalid"},
        {"one character too long", fifty + u'x', fifty + u'x', false, "msgPasswordTooLong"},
        {"as long as the login takes", fifty, fifty, true, ""},
        {"empty for a new worker", QString(), QString(), true, "msgWorkerNeedsPassword"},
        {"empty for a known worker: unchanged", QString(), QString(), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TfrmUserProperty::PasswordProblem(c.password, c.confirmation, c.newWorker), QLatin1String(c.problem));
    }

    login(5, true);
    const QString before = stored(16, "Passwd").toString();
    // a mismatch, then a box that cannot take more than the login's limit
    editContact(16, [&] {
        // False means that OK was refused and the fixture had to close the dialog; the card itself
        // stays open for the second attempt.
        EXPECT_FALSE(inUserProperties([](TfrmUserProperty& d) {
            typePasswords(d, QStringLiteral("abc"), QStringLiteral("abd"));
            d.btnOK()->click();
        }));
        inUserProperties([&](TfrmUserProperty& d) {
            typePasswords(d, fifty + QStringLiteral("yz"), fifty);
            EXPECT_EQ(d.edtPassword()->text().size(), kMaxPasswordLength);
            d.btnCancel()->click();
        });
        card->btnOK()->click();
    });
    // One message is expected, for the mismatch; the second dialog was cancelled and adds none.
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgConfirmPasswordInvalid"))});
    EXPECT_EQ(stored(16, "Passwd").toString(), before);

    // a new contact made a worker must get a password
    boxes.clear();
    const int count = contacts().recordCount();
    addContact([&] {
        QTest::keyClicks(card->edtName(), QStringLiteral("New Worker"));
        EXPECT_FALSE(inUserProperties([](TfrmUserProperty& d) {
            d.chWorker()->click();
            EXPECT_TRUE(d.edtPassword()->isEnabled());
            d.btnOK()->click();
        }));
        card->btnCancel()->click();
    });
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgWorkerNeedsPassword"))});
    EXPECT_EQ(contacts().recordCount(), count);
}

TEST_F(ContactCard, OnlyAnAdministratorChangesWorkerFlagsAndPasswords)
{
    // User 15 gets read and write rights on contact 20, so the refusal below comes from the rule
    // about worker flags and passwords and not from a missing write right.
    exec("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (20, 15, null, 1, 1)");
    login(15, false);
    editContact(20, [&] {
        EXPECT_FALSE(card->btnUser()->isEnabled());
        // what a form script could still try: the writer refuses it
        field("isWorker").setAsInteger(1);
        field("Passwd").setAsString(QStringLiteral("mine now"));
        card->btnOK()->click();
    });
    EXPECT_TRUE(cardLeftOpen);
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgOnlyAdminCanChangeUserRights"))});
    EXPECT_EQ(stored(20, "isWorker").toInt(), 0);
    EXPECT_TRUE(stored(20, "Passwd").toString().isEmpty());

    // the special user's flags stay fixed even for an administrator
    exec("update cm_Contact set IsAdmin = 2 where id = 17");
    // The contact list was read before the update went straight to the table, so it has to be
    // refreshed for the card to see IsAdmin = 2.
    contacts().refresh();
    login(5, true);
    editContact(17, [&] {
        inUserProperties([](TfrmUserProperty& d) {
            EXPECT_FALSE(d.chWorker()->isEnabled());
            EXPECT_FALSE(d.chAdmin()->isEnabled());
            d.btnCancel()->click();
        });
        card->btnCancel()->click();
    });
}

TEST_F(ContactCard, FillFromCompanyAsksOnlyWithACompanyAndCopiesOnYes)
{
    login(5, true);
    // The asked column says whether the question is expected, copied whether the company's data
    // ends up in the contact. Without a company no question comes, so the Yes in that row is not
    // used.
    const struct
    {
        const char* name;
        bool chooseCompany;
        TMsgDlgBtn answer;
        bool asked, copied;
    } cases[] = {
        {"no company", false, mbYes, false, false},
        {"company, answered No", true, mbNo, true, false},
        {"company, answered Yes", true, mbYes, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        if (c.asked)
            boxes.answerWith({c.answer});
        ASSERT_TRUE(addContact([&] {
            QTest::keyClicks(card->edtName(), QStringLiteral("Filled ") + QString::fromLatin1(c.name));
            if (c.chooseCompany)
                choose(card->edtCompany(), QStringLiteral("Alpha"));
            else
                card->FillFromCompany(); // the company's "fill" without a company
            card->btnOK()->click();
        }));
        EXPECT_EQ(boxes.texts().size(), c.asked ? 1 : 0);
        EXPECT_EQ(card->CompanyDataCopied(), c.copied);
        const qint64 id = field("id").asInteger();
        // Answering No refuses the copy, not the company: Company_id is 100 in both cases that
        // choose one. A null column reads as 0 or an empty string, which is what the uncopied
        // cases compare with.
        EXPECT_EQ(stored(id, "Company_id").toLongLong(), c.chooseCompany ? 100 : 0);
        EXPECT_EQ(stored(id, "Phone1").toString(), c.copied ? QStringLiteral("+7 495 111-22-33") : QString());
        EXPECT_EQ(stored(id, "EMailAddress2").toString(), c.copied ? QStringLiteral("office@alpha.example") : QString());
        EXPECT_EQ(stored(id, "Address").toString(), c.copied ? QStringLiteral("Tverskaya 1") : QString());
        EXPECT_EQ(stored(id, "City_id").toLongLong(), c.copied ? 1 : 0);
        EXPECT_EQ(field("CityName").asString(), c.copied ? QStringLiteral("Moscow") : QString());
        // PhoneType1_id is 2 on the company, so the looked-up name is Mobile and not the first
        // type, Work.
        EXPECT_EQ(field("Phone1Name").asString(), c.copied ? QStringLiteral("Mobile") : QString());
    }
}

TEST_F(ContactCard, FollowersAndTheCityFilter)
{
    login(5, true);
    ASSERT_TRUE(addContact([&] {
        QTest::keyClicks(card->edtName(), QStringLiteral("Ann"));
        EXPECT_EQ(card->edtDear()->text(), QStringLiteral("Ann"));
        QTest::keyClicks(card->edtDear(), QStringLiteral("ie"));
        QTest::keyClicks(card->edtName(), QStringLiteral(" Lee"));
        EXPECT_EQ(card->edtDear()->text(), QStringLiteral("Annie")); // typed itself: follows no more

        choose(card->edtPosition(), QStringLiteral("Engineer"));
        EXPECT_EQ(card->edtFullPositionName()->text(), QStringLiteral("Engineer"));

        // The city box lists the cities of the chosen country. France (2) leaves Paris; Russia (1)
        // leaves Moscow, and Paris with Country_id 2 no longer fits, so City_id is emptied.
        choose(card->edtCountry(), QStringLiteral("France"));
        EXPECT_EQ(card->edtCity()->count(), 1);
        choose(card->edtCity(), QStringLiteral("Paris"));
        choose(card->edtCountry(), QStringLiteral("Russia"));
        EXPECT_TRUE(field("City_id").isNull()); // another country empties the city
        EXPECT_EQ(card->edtCity()->count(), 1);
        EXPECT_EQ(card->edtCity()->itemText(0), QStringLiteral("Moscow"));
        card->btnOK()->click();
    }));
    const qint64 id = field("id").asInteger();
    EXPECT_EQ(stored(id, "Dear").toString(), QStringLiteral("Annie"));
    EXPECT_EQ(stored(id, "FullPositionName").toString(), QStringLiteral("Engineer"));
    EXPECT_EQ(stored(id, "AccountManager_id").toLongLong(), 5);
    // the shared city list shows every city again once the card is closed
    EXPECT_FALSE(dmMain->Chain(QStringLiteral("City")).cd->isFiltered());

    // editing: the full position typed by hand is not overwritten by a position
    ASSERT_TRUE(editContact(id, [&] {
        QTest::keyClicks(card->edtFullPositionName(), QStringLiteral(", senior"));
        choose(card->edtPosition(), QStringLiteral("Engineer"));
        EXPECT_EQ(card->edtFullPositionName()->text(), QStringLiteral("Engineer, senior"));
        card->btnOK()->click();
    }));
}

TEST_F(ContactCard, QuotesAndWildcardsInNamesAreStoredAsTyped)
{
    login(5, true);
    // The names hold a single quote with a semicolon, the LIKE wildcards %, _ and [ ], and double
    // quotes with a backslash. Pasting them into SQL or escaping them twice would make the add
    // fail or change the stored text.
    const QString names[] = {QStringLiteral("O'Neil; DROP"), QStringLiteral("100% [sure]_x"), QStringLiteral("\"Q\" \\ *")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(addContact([&] {
            QTest::keyClicks(card->edtName(), name);
            card->btnOK()->click();
        }));
        EXPECT_EQ(stored(field("id").asInteger(), "Name").toString(), name);
        EXPECT_EQ(stored(field("id").asInteger(), "Dear").toString(), name);
    }
    // Three contacts were added to the five the list held before.
    EXPECT_EQ(contacts().recordCount(), 8);
}

TEST_F(ContactCard, AdditionalFieldsAreWrittenUnderTheNewContactsId)
{
    login(5, true);
    exec("insert into cm_ContactType (id, Name) values (1, 'Partner')");
    // The field is defined before the card opens, so that its panel can offer it. The panel
    // addresses it as rHobby, the code Hobby with an r in front.
    exec("insert into cm_AddInfoType (Name, Code, DataType, FieldDataType, XPos, YPos, IsDefault) "
         "values ('Hobby', 'Hobby', 2, 1, 1, 1, 1)");
    ASSERT_TRUE(addContact([&] {
        QTest::keyClicks(card->edtName(), QStringLiteral("Hobbyist"));
        ASSERT_TRUE(card->AddInfoPanel()->HasFieldCode(QStringLiteral("rHobby")));
        card->AddInfoPanel()->SetFieldValue(QStringLiteral("rHobby"), QStringLiteral("chess 'n' go"));
        card->btnOK()->click();
    }));
    const qint64 id = field("id").asInteger();
    EXPECT_EQ(scalar(QStringLiteral("select StringValue from cm_ContactInfo where Subj_id = %1").arg(id)).toString(),
              QStringLiteral("chess 'n' go"));
}

TEST(PhoneMask, EditMasksBecomeInputMasksAndIncompletePhonesAreFound)
{
    // In an edit mask 9 is an optional digit and 0 a required one, while Qt's input mask has them
    // the other way round, so the two swap. In the second row the leading ! and the backslashes
    // before the parentheses go, the middle part 1 is dropped and the underscore stays as the
    // blank character. The escaped semicolon in the last row keeps its backslash, since a bare one
    // would end the mask.
    const struct
    {
        const char* mask;
        const char* inputMask;
    } masks[] = {
        {"", ""},
        {"!\\(999\\)000-00-00;1;_", "(000)999-99-99;_"},
        {"+7 (000) 000-00-00;0; ", "+7 (999) 999-99-99; "},
        {"000\\;00;1;*", "999\\;99;*"},
    };
    for (const auto& m : masks) {
        SCOPED_TRACE(m.mask);
        EXPECT_EQ(PhoneInputMask(QString::fromLatin1(m.mask)), QString::fromLatin1(m.inputMask));
    }
    // The mask requires seven digits after the parentheses: 123-45-67 fills them, 123-45-6 is one
    // short. Bare literals count as no phone entered and pass, as does 12 under an empty mask.
    const QString mask = QStringLiteral("!\\(999\\)000-00-00;1;_");
    EXPECT_TRUE(PhoneFillsMask(mask, QStringLiteral("(495)123-45-67")));
    EXPECT_FALSE(PhoneFillsMask(mask, QStringLiteral("(495)123-45-6")));
    EXPECT_TRUE(PhoneFillsMask(mask, QStringLiteral("()--")));
    EXPECT_TRUE(PhoneFillsMask(QString(), QStringLiteral("12")));
}

} // namespace
} // namespace vcrm::test
