// The contact list of the shared lookup module: its writer, its rights and
// what saving the logged-in user's own contact changes in the session.

#include "core/TdmMain.h"

#include "core/DataHelpers.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmMainSql.h"
#include "core/TdmModify.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"
#include "platform/util/PasswordHash.h"

namespace vcrm {

namespace {

const char kContactRights[] = "cm_admContactRight";

// What the change log shows for a new password: never the password itself.
const char kPasswordMask[] = "********";

// The Passwd field is written only when a new password was typed into it; an
// untouched (Null) field keeps the stored password.
class PasswordWrite
{
public:
    explicit PasswordWrite(Field& field)
        : m_field(field)
        , m_typed(field.value())
        , m_tag(field.tag())
        , m_sets(HasValue(m_typed))
    {
        if (m_sets) {
            m_field.setAsString(QString::fromLatin1(kPasswordMask));
            m_field.setTag(m_tag | kWriteOnlyFieldTag); // read as Null, never as stored
        } else
            m_field.setTag(m_tag & ~kWrittenFieldTag);
    }
    ~PasswordWrite() { m_field.setTag(m_tag); }
    PasswordWrite(const PasswordWrite&) = delete;
    PasswordWrite& operator=(const PasswordWrite&) = delete;

    // The stored form: a salted hash; an empty text stays empty (no password).
    void bind(Params& params) const
    {
        if (!m_sets)
            return;
        if (Param* p = params.find(m_field.fieldName())) {
            const QString typed = m_typed.toString();
            p->setValue(typed.isEmpty() ? QString() : hashPassword(typed));
        }
    }
    // After the write the row keeps no password; after a failure the typed
    // one comes back, so posting again does not store the mask.
    void finish(bool written)
    {
        if (m_sets)
            m_field.setValue(written ? QVariant() : m_typed);
    }

private:
    Field& m_field;
    QVariant m_typed;
    int m_tag;
    bool m_sets;
};

QVariant nowStored()
{
    return dateTimeToStored(QDateTime::currentDateTime());
}

} // namespace

void TdmMain::buildContacts()
{
    DataChain& chain = add(QStringLiteral("Contact"), tmpContactAll());
    ClientDataSet& cd = *chain.cd;
    const QStringList written = {
        QStringLiteral("Name!152"), QStringLiteral("WEBAddress"), QStringLiteral("PostCode"), QStringLiteral("Address"),
        QStringLiteral("EMailAddress1"), QStringLiteral("EMailAddress2"), QStringLiteral("Phone1"),
        QStringLiteral("Phone2"), QStringLiteral("Phone3"), QStringLiteral("Phone4"),
        QStringLiteral("AccountManager_id"), QStringLiteral("Department_id"), QStringLiteral("Position_id"),
        QStringLiteral("Company_id"), QStringLiteral("ContactType_id"), QStringLiteral("Region_id"),
        QStringLiteral("Country_id"), QStringLiteral("City_id"), QStringLiteral("PhoneType1_id"),
        QStringLiteral("PhoneType2_id"), QStringLiteral("PhoneType3_id"), QStringLiteral("PhoneType4_id"),
        QStringLiteral("CreateDate"), QStringLiteral("EditDate"), QStringLiteral("isWorker"), QStringLiteral("IsAdmin"),
        QStringLiteral("Passwd"), QStringLiteral("RecordCreator_id"), QStringLiteral("RecordModifier_id"),
        QStringLiteral("FullPositionName:50"), QStringLiteral("Code:50"), QStringLiteral("Sex"), QStringLiteral("Dear:250")};
    // the fields not carried into a copy of the record
    const auto markNotCopied = [](DataSet& d) {
        for (const char* name : {"CreateDate", "EditDate", "isWorker", "IsAdmin", "Passwd"}) {
            if (Field* f = d.findField(QString::fromLatin1(name)))
                f->setTag(f->tag() | 1);
        }
    };
    WireRecordWriter(cd, QStringLiteral("cm_Contact"), written, QString());
    cd.setAfterOpen([written, markNotCopied](DataSet& d) {
        MarkWrittenFields(d, written);
        markNotCopied(d);
    });
    cd.setBeforePost([this](DataSet& d) { postContact(d); });
    cd.setBeforeDelete([this](DataSet& d) { deleteContact(d); });
    cd.setOnNewRecord([](DataSet& d) {
        d.fieldByName(QStringLiteral("AccountManager_id")).setAsInteger(CurrentUserID);
        d.fieldByName(QStringLiteral("ManagerName")).setAsString(CurrentUserName);
        d.fieldByName(QStringLiteral("isWorker")).setAsInteger(0);
        d.fieldByName(QStringLiteral("IsAdmin")).setAsInteger(0);
        for (const char* name : {"Phone1", "Phone2", "Phone3", "Phone4", "EMailAddress1", "EMailAddress2"})
            d.fieldByName(QString::fromLatin1(name)).setAsString(QString());
    });
    // an administrator is always a worker
    connect(&cd, &DataSet::fieldChanged, this, [&cd](int, int field) {
        if (!cd.isEditing() || cd.field(field).fieldName().compare(QLatin1String("IsAdmin"), Qt::CaseInsensitive) != 0)
            return;
        Field& worker = cd.fieldByName(QStringLiteral("isWorker"));
        if (cd.field(field).asInteger() == 1 && worker.asInteger() != 1)
            worker.setAsInteger(1);
    });
}

void TdmMain::postContact(DataSet& d)
{
    const bool inserting = d.state() == DataSet::State::Insert;
    if (!inserting) {
        // login needs the worker flag: taken from the special administrator
        // or from the user logged in, nobody could ever log in as him again
        const Field& worker = d.fieldByName(QStringLiteral("isWorker"));
        const QVariant wasAdmin = d.fieldByName(QStringLiteral("IsAdmin")).oldValue();
        const bool special = HasValue(wasAdmin) && wasAdmin.toInt() == 2;
        const bool self = d.fieldByName(QStringLiteral("id")).asInteger() == CurrentUserID;
        if ((special || self) && (worker.isNull() || worker.asInteger() != 1)) {
            ShowMessageDlg(TranslateText(special ? QStringLiteral("msgSpecialUserStaysWorker")
                                                 : QStringLiteral("msgCurrentUserStaysWorker")),
                           mtWarning, MsgButtons::OK, 0);
            abortOperation();
        }
    }
    d.fieldByName(QStringLiteral("RecordModifier_id")).setAsInteger(CurrentUserID);
    // one moment for the row and the list: the list's copy is what the next
    // save compares the stored row with
    const QVariant now = nowStored();
    d.fieldByName(QStringLiteral("EditDate")).setValue(now);
    if (dmAdmin)
        dmAdmin->AskRightsBeforeSave(inserting, QString::fromLatin1(kContactRights),
                                     d.fieldByName(QStringLiteral("id")).asInteger(),
                                     d.fieldByName(QStringLiteral("AccountManager_id")).asInteger());
    {
        PasswordWrite password(d.fieldByName(QStringLiteral("Passwd")));
        try {
            dmModify->SaveRecord(QStringLiteral("cm_Contact"), d, [&](Params& params) {
                const auto set = [&](const char* name, const QVariant& value, bool always) {
                    Param* p = params.find(QString::fromLatin1(name));
                    if (p && (always || inserting || !HasValue(p->value())))
                        p->setValue(value);
                };
                set("RecordCreator_id", CurrentUserID, false);
                set("CreateDate", now, false);
                set("RecordModifier_id", CurrentUserID, true);
                set("EditDate", now, true);
                password.bind(params);
            }, [&] {
                // the contact's rights are saved with it or not at all
                if (!dmAdmin)
                    return;
                const qint64 saved = d.fieldByName(QStringLiteral("id")).asInteger();
                dmAdmin->SetRightsAfterPost(inserting, QString::fromLatin1(kContactRights), saved,
                                            d.fieldByName(QStringLiteral("AccountManager_id")).asInteger(), 2, 0);
                if (d.fieldByName(QStringLiteral("isWorker")).asInteger() == 1)
                    giveWorkerOwnRights(saved);
            });
        } catch (...) {
            password.finish(false);
            throw;
        }
        password.finish(true);
    }
    const qint64 id = d.fieldByName(QStringLiteral("id")).asInteger();
    markChanged(QStringLiteral("Contact"));
    Q_EMIT contactsChanged();
    if (id == CurrentUserID) {
        CurrentUserIsAdmin = d.fieldByName(QStringLiteral("IsAdmin")).asInteger() > 0;
        CurrentUserName = d.fieldByName(QStringLiteral("Name")).asString();
        CurrentUserEMail = d.fieldByName(QStringLiteral("EMailAddress1")).asString();
        CurrentUserCompanyID = d.fieldByName(QStringLiteral("Company_id")).value();
    }
}

void TdmMain::giveWorkerOwnRights(qint64 contactId)
{
    dmAdmin->GrantAtLeast(QString::fromLatin1(kContactRights), contactId, contactId, true, true);
}

void TdmMain::deleteContact(DataSet& d)
{
    const QString name = d.fieldByName(QStringLiteral("Name")).asString();
    const qint64 id = d.fieldByName(QStringLiteral("id")).asInteger();
    if (!CurrentUserIsAdmin
        && (!dmAdmin || dmAdmin->GetRights(QString::fromLatin1(kContactRights), id, CurrentUserID) <= kRightRead)) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgNotEnoughtRightToDeleteContact"), name), mtWarning,
                       MsgButtons::OK, 0);
        abortOperation();
    }
    dmModify->DeleteRecord(QStringLiteral("cm_Contact"), d, TranslateText(QStringLiteral("msgDeleteContact"), name));
    markChanged(QStringLiteral("Contact"));
    Q_EMIT contactsChanged();
}

} // namespace vcrm
