// The mail data module's routines: options and timers, read marks, the
// default account, macros, and the entry points that create and send e-mail.
#include "mail/TdmEmail.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "mail/MailRoutines.h"
#include "mail/MessagePartFiles.h"
#include "mail/TMapiControl.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"
#include "platform/util/TextLength.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTextDocument>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcrm {

namespace {

// Length limit that CreateMessage hands to columnPrefix for each recipient address it stores.
constexpr int kAddressSize = 255;

// The macro names here must stay in upper case: ResolveRecipientName and CheckMacrosResolved look
// for them in an upper-cased copy of the text, where a name with a small letter would never be
// found.
const QString kToName = QStringLiteral("#TONAME#");
const QString kToAddr = QStringLiteral("#TOADDR#");
// Only the start of a macro: a value, a colon, the text and a closing # follow it, so
// ExpandConditionalMacro handles it before the plain replacement runs.
const QString kSex = QStringLiteral("#SEX=");

void warn(const QString& text)
{
    ShowMessageDlg(text, mtWarning, MsgButtons::OK, 0, mbOK);
}

// Every occurrence of Name, whatever its case, becomes Value.
void replaceIgnoringCase(QString& text, const QString& name, const QString& value)
{
    // indexOf finds an empty name at every position, so the loop below would never end.
    if (name.isEmpty())
        return;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(name, from, Qt::CaseInsensitive);
        if (at < 0)
            return;
        text.replace(at, name.size(), value);
        // The search goes on behind the inserted value. A subject such as "Re: #SUBJ#" put in for
        // #SUBJ# would otherwise be found again and grow forever.
        from = at + value.size();
    }
}

// Values bound for an HTML body are escaped, so a name containing < or & appears as typed instead
// of being taken as markup.
QString shown(const QVariant& value, bool html)
{
    const QString text = value.toString();
    return html ? text.toHtmlEscaped() : text;
}

// Closes a descriptor at the end of a scope.
struct FdGuard
{
    int fd = -1;
    // Runs on every way out of the scope, including continue and exceptions. Keep the guard as a
    // local and don't copy it: two guards holding one descriptor would both close it.
    ~FdGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// ---- options and timers

QString TdmEmail::OptionsKey()
{
    return TStorage::defaultRoot() + QStringLiteral("\\Options\\Email");
}

// Both LoadOptions, when it notes what was read, and SaveOptions, when it writes, go through this
// list. A new option needs an entry here and a read under exactly the same name in LoadOptions.
QList<std::pair<QString, QVariant>> TdmEmail::optionValues() const
{
    return {{QStringLiteral("CheckIntervalSec"), CheckIntervalSec},
            {QStringLiteral("AutoCheck"), AutoCheck},
            {QStringLiteral("MailReadedTimeSec"), MailReadedTimeSec},
            {QStringLiteral("UseNewMailAlarmFile"), UseNewMailAlarmFile},
            {QStringLiteral("NewMailAlarmFileName"), NewMailAlarmFileName},
            {QStringLiteral("UseInternalMailClient"), UseInternalMailClient},
            {QStringLiteral("UseNewMailTrayToolTip"), UseNewMailTrayToolTip}};
}

// A name that is not stored leaves its field at the present value, so defaults set elsewhere
// survive. The result is false when the key does not open or a read throws; fields read before the
// exception keep their new values.
bool TdmEmail::LoadOptions()
{
    Registry& r = SharedRegistry();
    bool ok = true;
    try {
        RegistryKeyScope key(r, OptionsKey(), true);
        if (!key.open())
            return false;
        const auto readInt = [&r](const char* name, int& field) {
            if (r.valueExists(QLatin1String(name)))
                field = r.readInteger(QLatin1String(name));
        };
        const auto readBool = [&r](const char* name, bool& field) {
            if (r.valueExists(QLatin1String(name)))
                field = r.readBool(QLatin1String(name));
        };
        readInt("CheckIntervalSec", CheckIntervalSec);
        readBool("AutoCheck", AutoCheck);
        readInt("MailReadedTimeSec", MailReadedTimeSec);
        readBool("UseNewMailAlarmFile", UseNewMailAlarmFile);
        if (r.valueExists(QStringLiteral("NewMailAlarmFileName")))
            NewMailAlarmFileName = r.readString(QStringLiteral("NewMailAlarmFileName"));
        readBool("UseInternalMailClient", UseInternalMailClient);
        readBool("UseNewMailTrayToolTip", UseNewMailTrayToolTip);
        // Noted only after all fields are read, so that SaveOptions can later tell the options
        // changed here from those that still hold what was loaded.
        for (const auto& [name, value] : optionValues())
            m_storedOptions.remember(r, name, value);
        key.close();
    } catch (const std::exception&) {
        ok = false; // what was read stays
    }
    return ok;
}

bool TdmEmail::SaveOptions()
{
    // only the options changed here since they were read (or not stored
    // yet): another instance of the program may have stored the others
    Registry& r = SharedRegistry();
    bool ok = true;
    try {
        // changes that did not reach the file are still to be written
        m_storedOptions.writing([&] {
            // The key is opened inside the writing call, and an exception from either makes the
            // result false instead of reaching the caller.
            withOpenKey(r, OptionsKey(), [&](Registry& key) {
                for (const auto& [name, value] : optionValues())
                    m_storedOptions.write(key, name, value);
            });
        });
    } catch (const std::exception&) {
        ok = false;
    }
    return ok;
}

// The timers are set up even when loading failed, from whatever the fields hold then; the result
// only passes on how the loading went.
bool TdmEmail::ApplyOptions()
{
    const bool loaded = LoadOptions();
    getMail.stop();
    // getMail was stopped above, so switching AutoCheck off leaves it stopped. The interval is
    // counted in minutes despite the field's name: 5 gives 300000 ms, and 0 or a negative number
    // is raised to 1, which gives 60000 ms.
    if (AutoCheck) {
        // no interval would run the timer without a pause
        getMail.setInterval(std::max(CheckIntervalSec, 1) * 60000);
        getMail.start();
    }
    // This one does count seconds: 3 gives 3000 ms, while zero or less gives 1 ms, so the message
    // is marked almost at once. Only the interval is set here; StartReadTimer starts the timer.
    tmrReaded.setInterval(MailReadedTimeSec <= 0 ? 1 : MailReadedTimeSec * 1000);
    return loaded;
}

void TdmEmail::getMailTimer()
{
    StartSendReceive(true, true, true);
}

// Remembers which message the delay is for, because the current row may have changed by the time
// the timer fires. A second call replaces the id, so only the latest message can be marked.
void TdmEmail::StartReadTimer(qint64 MessageId)
{
    m_readTimerMessage = MessageId;
    tmrReaded.start();
}

// Clearing the id matters as much as stopping: tmrReadedTimer ignores an id of zero or less.
void TdmEmail::StopReadTimer()
{
    tmrReaded.stop();
    m_readTimerMessage = 0;
}

void TdmEmail::tmrReadedTimer()
{
    // Copied first, since StopReadTimer sets the field to 0. Stopping here also makes the timer
    // fire once for each start.
    const qint64 message = m_readTimerMessage;
    StopReadTimer();
    // The list is left alone while the receiver is showing or while a row is being edited or
    // inserted. These early returns also skip the refresh of the group tree, as does the check of
    // the id below.
    if (IsMailReceiverShowing() || !cdMailList.isActive() || cdMailList.isEmpty()
        || cdMailList.state() != DataSet::State::Browse)
        return;
    try {
        // another message current meanwhile was not read for the delay
        if (message <= 0 || cdMailList.fieldByName(QStringLiteral("id")).asInteger() != message)
            return;
        const int mark = int(cdMailList.fieldByName(QStringLiteral("mark")).asInteger());
        const int type = int(cdMailList.fieldByName(QStringLiteral("messagetype")).asInteger());
        const int read = ReadMark(mark, type, true);
        // Edits only when the mark really changes, and never for sent messages. A received message
        // goes from 0 to 1, but keeps 3 or 5, because ReadMark is asked on behalf of the timer.
        if (read != mark && type != MessageSent) {
            cdMailList.edit();
            cdMailList.fieldByName(QStringLiteral("mark")).setValue(read);
            cdMailList.post();
        }
    } catch (const std::exception&) {
        // A failed post would leave the row in edit state, and both this handler and
        // changeListMark refuse to work outside Browse. The error itself is not shown.
        if (cdMailList.isEditing())
            cdMailList.cancel();
    }
    // The callback is optional. It is also called after an exception or when the mark needed no
    // change.
    if (refreshGroupTree)
        refreshGroupTree();
}

// ---- read marks

int TdmEmail::ReadMark(int mark, int messageType, bool byTimer)
{
    // Marks 0, 3 and 5 count as unread, and 1, 2, 4 and 6 as their read partners. Mark 0 becomes 1
    // for a received message and 2 for a composed one, and stays 0 for other types.
    switch (mark) {
    case 0:
        if (messageType == MessageReceived)
            return 1;
        return messageType == MessageComposed ? 2 : 0;
    case 3:
        // The timer turns 3 into 4 only for composed messages; a user's explicit command does so
        // for any type. Mark 5 follows the same rule on its way to 6.
        return byTimer && messageType != MessageComposed ? 3 : 4;
    case 5:
        return byTimer && messageType != MessageComposed ? 5 : 6;
    default:
        return mark;
    }
}

// The reverse of ReadMark. Both 1 and 2 fall back to 0, and nothing is lost by that, since
// ReadMark picks between them again from the message type.
int TdmEmail::UnreadMark(int mark)
{
    switch (mark) {
    case 1:
    case 2:
        return 0;
    case 4:
        return 3;
    case 6:
        return 5;
    default:
        return mark;
    }
}

// Finds the message in the loaded list, changes its mark and puts the cursor back where it was.
// The result is true only when the mark became a different one; it is false when the list is
// closed, is being edited or does not hold the message.
bool TdmEmail::changeListMark(qint64 messageId, bool read)
{
    if (!cdMailList.isActive() || cdMailList.state() != DataSet::State::Browse)
        return false;
    // locate moves the list's cursor, so the attached controls are switched off until the old row
    // is current again. Each way out from here must call enableControls once.
    cdMailList.disableControls();
    const Bookmark back = cdMailList.bookmark();
    bool changed = false;
    try {
        if (cdMailList.locate(QStringLiteral("id"), messageId)) {
            const int mark = int(cdMailList.fieldByName(QStringLiteral("mark")).asInteger());
            const int type = int(cdMailList.fieldByName(QStringLiteral("messagetype")).asInteger());
            const int next = read ? ReadMark(mark, type) : UnreadMark(mark);
            cdMailList.edit();
            cdMailList.fieldByName(QStringLiteral("mark")).setValue(next);
            cdMailList.post();
            changed = next != mark;
        }
    } catch (...) {
        // The pending edit is dropped before the cursor moves back. The exception then goes on to
        // the caller, unlike in tmrReadedTimer, which swallows it.
        if (cdMailList.isEditing())
            cdMailList.cancel();
        if (cdMailList.bookmarkValid(back))
            cdMailList.gotoBookmark(back);
        cdMailList.enableControls();
        throw;
    }
    if (cdMailList.bookmarkValid(back))
        cdMailList.gotoBookmark(back);
    cdMailList.enableControls();
    return changed;
}

// Works on the loaded list only: a message that is not in it is passed over silently, as the
// result is not used.
void TdmEmail::MarkMessageRead(qint64 messageId)
{
    changeListMark(messageId, true);
}

void TdmEmail::MarkMessageUnread(qint64 messageId)
{
    changeListMark(messageId, false);
}

// Messages are handled one by one in the given order. An exception stops the rest, while those
// already marked stay so.
void TdmEmail::MarkMessagesRead(const QList<qint64>& ids)
{
    for (qint64 id : ids)
        MarkMessageRead(id);
}

void TdmEmail::MarkMessagesUnread(const QList<qint64>& ids)
{
    for (qint64 id : ids)
        MarkMessageUnread(id);
}

// Changes the marks of a whole group directly in the database, without touching the loaded list.
// Composed and received messages may get different marks; messages of other types keep theirs.
void TdmEmail::UpdateGroupMarks(qint64 groupId, int oldMark, int newMarkComposed, int newMarkReceived)
{
    try {
        SqlQuery update(&m_connection);
        update.setSql(QStringLiteral("update cm_MailMessage set mark = :new where group_id = :grp and mark = :old "
                                     "and messagetype = :kind"));
        // The same prepared statement runs twice, first for composed and then for received
        // messages, with all four parameters set anew each time.
        for (const auto& [kind, mark] : {std::pair{MessageComposed, newMarkComposed}, {MessageReceived, newMarkReceived}}) {
            update.paramByName(QStringLiteral("new")).setAsInteger(mark);
            update.paramByName(QStringLiteral("grp")).setAsInteger(groupId);
            update.paramByName(QStringLiteral("old")).setAsInteger(oldMark);
            update.paramByName(QStringLiteral("kind")).setAsInteger(kind);
            update.execSql();
        }
    } catch (const std::exception& e) {
        // The error is shown and not passed on, so MarkGroupRead and MarkGroupUnread carry on with
        // their next step after a failure.
        ShowMessageDlg(QString::fromUtf8(e.what()), mtError, MsgButtons::OK, 0, mbOK);
    }
}

// The same steps as ReadMark without the timer: 0 becomes 2 for composed and 1 for received
// messages, 3 becomes 4, and 5 becomes 6. No resulting mark is the starting mark of a later step,
// so no message is moved twice.
void TdmEmail::MarkGroupRead(qint64 groupId)
{
    UpdateGroupMarks(groupId, 0, 2, 1);
    UpdateGroupMarks(groupId, 3, 4, 4);
    UpdateGroupMarks(groupId, 5, 6, 6);
}

// Follows UnreadMark. The results 0, 3 and 5 are never starting marks here, so the order of the
// four calls does not matter. Keep these pairs in step with the switch there.
void TdmEmail::MarkGroupUnread(qint64 groupId)
{
    UpdateGroupMarks(groupId, 1, 0, 0);
    UpdateGroupMarks(groupId, 2, 0, 0);
    UpdateGroupMarks(groupId, 4, 3, 3);
    UpdateGroupMarks(groupId, 6, 5, 5);
}

// ---- default account

std::optional<TDefaultAccount> TdmEmail::GetDefaultAccount()
{
    SqlQuery q(&m_connection);
    // Nothing here relies on a single default account: if several are flagged for the user, the
    // one with the lowest id is taken.
    q.setSql(QStringLiteral("select id, SenderName, Address, Signature_id, IsSent from cm_MailAccount "
                            "where Contact_id = :user and isdefault = 1 order by id"));
    q.paramByName(QStringLiteral("user")).setAsInteger(GetCurrentUserID());
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    TDefaultAccount account;
    account.Id = q.fieldByName(QStringLiteral("id")).asInteger();
    account.SenderName = q.fieldByName(QStringLiteral("SenderName")).asString();
    account.Address = q.fieldByName(QStringLiteral("Address")).asString();
    const Field& signature = q.fieldByName(QStringLiteral("Signature_id"));
    // 0 stands for no signature. SendEmailByTemplate uses this id as a template id when the
    // requested template is not found.
    account.SignatureId = signature.isNull() ? 0 : signature.asInteger();
    const Field& sent = q.fieldByName(QStringLiteral("IsSent"));
    account.IsSent = !sent.isNull() && sent.asInteger() == 1;
    return account;
}

// Meant for callers that want the user told. The creating and sending methods ask
// GetDefaultAccount themselves and give up without a message.
bool TdmEmail::CheckDefaultAccount()
{
    if (GetDefaultAccount())
        return true;
    warn(TranslateText(QStringLiteral("You must setup e-mail account in the e-mail section.")));
    return false;
}

// ---- macros

void TdmEmail::AddMacro(const QString& description, const QString& macro, const QString& insertText)
{
    // Without a text of its own, a macro is inserted as its name. Only the description is
    // translated here; an insert text must come already translated.
    Macros.append({TranslateText(description), macro, insertText.isEmpty() ? macro : insertText});
}

void TdmEmail::BuildMacroTable()
{
    // Cleared first so that building the table again does not list macros twice.
    // CheckMacrosResolved goes through this table too, so a macro left out of it would reach the
    // recipient unexpanded without a warning.
    Macros.clear();
    AddMacro(QStringLiteral("Original message text"), QStringLiteral("#TEXT#"));
    AddMacro(QStringLiteral("Message subject"), QStringLiteral("#SUBJ#"));
    AddMacro(QStringLiteral("Current date"), QStringLiteral("#DATE#"));
    AddMacro(QStringLiteral("Current time"), QStringLiteral("#TIME#"));
    AddMacro(QStringLiteral("Current date and time"), QStringLiteral("#NOW#"));
    AddMacro(QStringLiteral("Sender name"), QStringLiteral("#FROMNAME#"));
    AddMacro(QStringLiteral("Sender address"), QStringLiteral("#FROMADDR#"));
    AddMacro(QStringLiteral("Recipient name"), kToName);
    AddMacro(QStringLiteral("Recipient address"), kToAddr);
    // The name alone is no usable macro, so the text to insert is a filled-in pattern showing
    // where the value and the text go.
    AddMacro(QStringLiteral("Text for entered sex"), kSex,
             TranslateText(QStringLiteral("#SEX=Sex field value:Text for sex value#")));
}

// A value supplied by the caller wins over the default, even if it is set before the defaults are
// worked out.
void TdmEmail::SetMacroDefault(TMacroValues& values, const QString& name, const QVariant& value)
{
    if (!values.isAssigned(name))
        values.set(name, value);
}

void TdmEmail::SetDefaultMacroValues(TMacroValues& values, const QStringList& names, const QVariantList& valueList)
{
    // Names and values are paired by position, and whatever the longer list has left over is
    // ignored.
    for (qsizetype i = 0; i < names.size() && i < valueList.size(); ++i)
        SetMacroDefault(values, names[i], valueList[i]);
}

// Expands the first macro of the form name, value, colon, text, #. With "#SEX=M:Mr.# Smith" and
// the value "m", the start is 0, the colon 6 and the closing # 10, which leaves "Mr. Smith"; with
// the value "F" positions 0 to 10 go and " Smith" remains. False means that no complete macro was
// found and the text is unchanged.
bool TdmEmail::ExpandConditionalMacro(QString& text, const TMacroValues& values, const QString& name)
{
    const QString upperName = name.toUpper();
    const qsizetype start = text.indexOf(upperName);
    if (start < 0)
        return false;
    const qsizetype colon = text.indexOf(u':', start + upperName.size());
    if (colon < 0)
        return false;
    // The first # after the colon ends the macro, so the text inside it cannot itself contain a #.
    const qsizetype close = text.indexOf(u'#', colon + 1);
    if (close < 0)
        return false;
    const QString value = text.mid(start + upperName.size(), colon - start - upperName.size());
    if (values.value(name).toString().toUpper() == value.toUpper()) {
        // The closing # goes first: it lies behind the other part, so start and colon still point
        // to the right places for the second removal.
        text.remove(close, 1);
        text.remove(start, colon - start + 1);
    } else {
        text.remove(start, close - start + 1);
    }
    return true;
}

void TdmEmail::ExpandSexMacros(QString& text, const TMacroValues& values)
{
    // Each successful round removes at least the name and the colon, so the text shrinks and the
    // loop comes to an end.
    while (ExpandConditionalMacro(text, values, kSex)) {
    }
}

QList<qint64> TdmEmail::FindContactsByAddress(const QString& address)
{
    // as the linking of messages compares addresses: trimmed, any case
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("select id from cm_Contact where lower(trim(EMailAddress1)) = :address "
                            "or lower(trim(EMailAddress2)) = :address order by id"));
    q.paramByName(QStringLiteral("address")).setAsString(address.trimmed().toLower());
    QList<qint64> ids;
    for (q.open(); !q.eof(); q.next())
        ids << q.field(0).asInteger();
    return ids;
}

// The salutation in Dear is preferred to Name. Only a null Dear falls back; an empty one is used
// as it is.
std::optional<TRecipientContact> TdmEmail::FindContactById(qint64 id)
{
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("select Name, Dear, Sex from cm_Contact where id = :id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(id);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    const Field& dear = q.fieldByName(QStringLiteral("Dear"));
    return TRecipientContact{dear.isNull() ? q.fieldByName(QStringLiteral("Name")).asString() : dear.asString(),
                             q.fieldByName(QStringLiteral("Sex")).value()};
}

// Fills in the recipient's name and sees to it that a value for the sex macro is available. False
// means the message must not be created: there was no address to search by, or no contact was
// chosen.
bool TdmEmail::ResolveRecipientName(QString& text, TMacroValues& values, bool html)
{
    const QString upper = text.toUpper();
    // A text with neither macro needs no contact, so the user is not asked to pick one for
    // nothing.
    if (!upper.contains(kToName) && !upper.contains(kSex))
        return true;
    // With a name supplied by the caller no contact is looked up, so the sex value is then only
    // what the caller gave.
    if (values.isAssigned(kToName)) {
        replaceIgnoringCase(text, kToName, shown(values.value(kToName), html));
        return true;
    }
    if (!values.isAssigned(kToAddr)) {
        warn(TranslateText(QStringLiteral("You must specify recipient e-mail address, for detecting recipient name.")));
        return false;
    }
    const QList<qint64> contacts = FindContactsByAddress(values.value(kToAddr).toString());
    TRecipientContact found;
    // One match is used directly. With no match found stays blank, so the name macro simply
    // disappears from the text and the method still succeeds.
    if (contacts.size() == 1) {
        found = FindContactById(contacts.first()).value_or(TRecipientContact{});
    } else if (contacts.size() > 1) {
        // Several contacts share the address, so the choice is left to the callback. With no
        // callback, or with an id below 1, the sending is dropped without a message.
        const qint64 chosen = pickContact ? pickContact(contacts) : -1;
        const std::optional<TRecipientContact> contact = chosen >= 1 ? FindContactById(chosen) : std::nullopt;
        if (!contact)
            return false;
        found = *contact;
    }
    replaceIgnoringCase(text, kToName, html ? found.Name.toHtmlEscaped() : found.Name);
    // An unknown sex becomes an empty string, so texts written for a particular value, such as M
    // or F, are removed rather than kept.
    SetMacroDefault(values, kSex, found.Sex.isNull() ? QString() : found.Sex.toString());
    return true;
}

// Looks at the finished text, so a macro name that came in with one of the values is refused as
// well. Only the first one found is reported.
bool TdmEmail::CheckMacrosResolved(const QString& text)
{
    const QString upper = text.toUpper();
    for (const TMacros& m : std::as_const(Macros))
        if (upper.contains(m.Macro)) {
            warn(FormatPercentS(
                TranslateText(QStringLiteral("You must specify all macroses values. The macros %s value not specified.")),
                {m.Macro}));
            return false;
        }
    return true;
}

// Without values the text is left as it is and not checked either. Otherwise false means that the
// user was warned or made no choice, and the text may be partly expanded by then.
bool TdmEmail::ExpandMacros(QString& text, TMacroValues* values, bool html)
{
    if (!values)
        return true;
    if (!ResolveRecipientName(text, *values, html))
        return false;
    // Has to follow ResolveRecipientName, which may supply the sex value from the contact, and
    // which replaces a name macro inside the conditional text before its # could be taken for the
    // closing one.
    ExpandSexMacros(text, *values);
    // Values are put in one after another, so a macro inside a value is expanded too if its turn
    // is still to come. An invalid value is skipped, which leaves its macro for the check below to
    // report.
    for (const TMacroValues::Item& item : values->items())
        if (item.second.isValid())
            replaceIgnoringCase(text, item.first, shown(item.second, html));
    return CheckMacrosResolved(text);
}

// ---- creating and sending

QStringList TdmEmail::SplitRecipients(const QString& recipients)
{
    // ";" separates, and so does a run of blanks or control characters
    // outside double quotes; a quoted item keeps its blanks
    QStringList items;
    // Collects the item being read. For the input a;"b c" A the items are a, b c and A, and the
    // result is a and b c, since A repeats a in another case.
    QString current;
    const auto finish = [&items, &current] {
        items << current;
        current.clear();
    };
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        const QChar c = recipients[i];
        if (c == u'"') {
            for (++i; i < recipients.size(); ++i) {
                if (recipients[i] == u'"') {
                    // Two quotes in a row inside a quoted item stand for one quote character, so
                    // "a""b" gives a"b. A quote that is never closed takes in the rest of the
                    // input.
                    if (i + 1 < recipients.size() && recipients[i + 1] == u'"') {
                        current += u'"';
                        ++i;
                        continue;
                    }
                    break;
                }
                current += recipients[i];
            }
        } else if (c == u';' || c.unicode() <= u' ') {
            finish();
        } else {
            current += c;
        }
    }
    // The last item has no separator behind it. This may add an empty item, as neighbouring
    // separators do; the loop below drops them.
    finish();
    QStringList result;
    QSet<QString> seen;
    for (const QString& item : std::as_const(items)) {
        const QString address = item.trimmed();
        // Duplicates are recognised without regard to case, while the first spelling and the
        // original order are kept.
        if (address.isEmpty() || seen.contains(address.toLower()))
            continue;
        seen.insert(address.toLower());
        result << address;
    }
    return result;
}

QList<TMessageAttachment> TdmEmail::MakeAttachmentList(const QStringList& files)
{
    QList<TMessageAttachment> list;
    for (const QString& file : files)
        list.append({TMessageAttachment::File, QFileInfo(file).fileName(), file, 0});
    return list;
}

// Stores a composed message and then opens the editor or starts the sending. The result is the
// stored message's id, or -1 if the user has no default account, in which case nothing is stored.
qint64 TdmEmail::CreateMessage(const QString& recipients, const QString& subject, const QString& body,
                               const QStringList& attachments, bool showEditor, bool modal, const QStringList& pictures)
{
    const std::optional<TDefaultAccount> account = GetDefaultAccount();
    if (!account)
        return -1;
    QList<TMessageAttachment> parts = MakeAttachmentList(attachments);
    // the pictures the body names are stored with the message: the sending
    // run finds them there, not in a folder that may have changed meanwhile
    for (const QString& picture : pictures)
        parts.append({TMessageAttachment::Inline, QFileInfo(picture).fileName(), picture, 0});
    QList<TMessageRecipient> to;
    for (const QString& address : SplitRecipients(recipients))
        to.append({TMessageRecipient::To, columnPrefix(address, kAddressSize)});
    TMessageHeader header;
    // A message still to be edited goes to the drafts; one without an editor goes straight to the
    // outbox.
    header.group_id = GetSystemFolderId(showEditor ? MailGroupDrafts : MailGroupOutbox);
    header.messagedate = header.createdate = QDateTime::currentDateTime();
    header.account_id = account->Id;
    header.messagetype = MessageComposed;
    header.messagestatus = MessageStatusHtml;
    header.id = 0;
    header.mark = 0;
    header.priority = 3;
    // Inline pictures count here as well, so the flag can be 1 for a message without ordinary
    // attachments.
    header.files = parts.isEmpty() ? 0 : 1;
    // the body is kept as Unicode text and says so
    header.charset = QStringLiteral("utf-8");
    header.contenttype = QStringLiteral("multipart");
    header.sendername = account->SenderName;
    header.senderaddress = account->Address;
    header.messagesubject = subject;
    header.content = body;
    // Saving comes first because the editor is opened by the id it returns.
    const qint64 id = SaveMailMessage(header, parts, to, QString());
    // Without the editor, a sending run starts only if the account is set to send at once;
    // otherwise the message waits in the outbox.
    if (showEditor)
        ShowMessageEditor(id, 0, false, modal, 0);
    else if (account->IsSent)
        StartSendReceive(true, false, true);
    return id;
}

qint64 TdmEmail::SendEmail(const EmailSendOptions& options)
{
    return sendEmail(options, {});
}

// Common path of SendEmail and SendEmailByTemplate: fills in the macro values, expands the body
// and passes it to the program's own mail or to an external client. Only the body is expanded; the
// subject goes on as given.
qint64 TdmEmail::sendEmail(const EmailSendOptions& options, const QStringList& pictures)
{
    const std::optional<TDefaultAccount> account = GetDefaultAccount();
    if (!account)
        return -1;
    // A copy, since the defaults and a contact's sex are added to it and the caller's options must
    // not change.
    TMacroValues values = options.MacroValues.value_or(TMacroValues());
    const QStringList recipients = SplitRecipients(options.Recipients);
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    // The two lists are matched by position, so a new macro needs its name and value at the same
    // place in both. Date and time come from one reading of the clock and therefore agree. The
    // address is that of the first recipient, even if there are more; the name gets no default, so
    // that it is looked up by this address.
    SetDefaultMacroValues(values,
                          {QStringLiteral("#TEXT#"), QStringLiteral("#SUBJ#"), QStringLiteral("#DATE#"),
                           QStringLiteral("#TIME#"), QStringLiteral("#NOW#"), QStringLiteral("#FROMNAME#"),
                           QStringLiteral("#FROMADDR#"), kToAddr},
                          QVariantList{QString(), options.Subject, locale.toString(now.date(), QLocale::ShortFormat),
                                       locale.toString(now.time(), QLocale::LongFormat),
                                       QString(locale.toString(now.date(), QLocale::ShortFormat) + u' '
                                               + locale.toString(now.time(), QLocale::LongFormat)),
                                       account->SenderName, account->Address,
                                       recipients.isEmpty() ? QString() : recipients.first()});
    if (UseInternalMailClient) {
        QString html = options.HtmlBody;
        if (!ExpandMacros(html, &values, true))
            return -1;
        return CreateMessage(options.Recipients, options.Subject, html, options.Attachments, options.ShowEditor,
                             options.Modal, pictures);
    }
    // The external client gets the plain text, so values are put in without HTML escaping.
    QString text = options.TextBody;
    if (!ExpandMacros(text, &values, false))
        return -1;
    SendByExternalClient(options.Recipients, options.Subject, text, options.Attachments, options.ShowEditor);
    // No message is stored on this route, so there is no id to return; -1 here does not by itself
    // mean a failure.
    return -1;
}

qint64 TdmEmail::SendEmailByTemplate(const EmailSendOptions& options)
{
    const std::optional<TDefaultAccount> account = GetDefaultAccount();
    QString subject = options.Subject;
    QString content;
    // If the template does not exist, the signature of the default account supplies the text
    // instead. A subject given by the caller is kept either way, as GetTemplateText fills in only
    // an empty one.
    if (!GetTemplateText(options.TemplateId, subject, content) && account)
        GetTemplateText(account->SignatureId, subject, content);
    EmailSendOptions send = options;
    send.Subject = subject;
    send.HtmlBody = content;
    send.TextBody.clear();
    if (!UseInternalMailClient) {
        // the desktop's mail program gets the template as plain text
        QTextDocument document;
        document.setHtml(content);
        send.TextBody = document.toPlainText();
    }
    // a folder of this message's own: another template's parts of the same
    // names never replace them before they are read (a composer may stay open)
    QStringList pictures;
    // The template's own files come before the caller's attachments, and its inner parts are
    // collected in pictures. An exception about the folder is not caught here, so nothing is sent
    // then.
    send.Attachments =
        ExtractTemplateParts(options.TemplateId, PartFolder::UniqueFolderName(), &pictures) + options.Attachments;
    return sendEmail(send, pictures);
}

bool TdmEmail::SendByExternalClient(const QString& recipients, const QString& subject, const QString& body,
                                    const QStringList& attachments, bool showDialog)
{
    const std::optional<TDefaultAccount> account = GetDefaultAccount();
    if (!account)
        return false;
    QString text = body;
    // The fallback gets a slash added because QDir::tempPath() returns the path without one, and
    // the text after the macro may go on directly with a file name.
    const QString temp = ServiceOptions ? ServiceOptions->TempPath() : QDir::tempPath() + u'/';
    ReplaceAll(text, QLatin1String(kTempPathMacro), temp);
    const std::unique_ptr<TMapiControl> mail = CreateMapiControl();
    mail->FromName = account->SenderName;
    mail->FromAdress = account->Address;
    mail->Recipients = SplitRecipients(recipients);
    mail->Subject = subject;
    mail->Body = text;
    mail->AttachedFiles = attachments;
    mail->ShowDialog = showDialog;
    // Must be set before Send, so that an error during the sending reaches the user. It captures
    // nothing, so it does not depend on this call's locals.
    mail->OnMapiError = [](int, const QString& reason) {
        ShowMessageDlg(reason, mtError, MsgButtons::OK, 0, mbOK);
    };
    mail->Send();
    return false;
}

// ---- templates and parts

bool TdmEmail::GetTemplateText(qint64 templateId, QString& subject, QString& content)
{
    // When there is no such template, both subject and content stay untouched, which lets
    // SendEmailByTemplate call again with another id.
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("select Subject, Content from cm_MailMessageTemplate where id = :id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(templateId);
    q.open();
    if (q.isEmpty())
        return false;
    if (subject.isEmpty())
        subject = q.fieldByName(QStringLiteral("Subject")).asString();
    const Field& body = q.fieldByName(QStringLiteral("Content"));
    // The content is stored as UTF-8 bytes and is decoded here; null gives an empty text but still
    // counts as found.
    content = body.isNull() ? QString() : QString::fromUtf8(body.asBytes());
    return true;
}

// Unlike GetTemplateText, this replaces the subject even if it already has a text.
bool TdmEmail::GetTemplateSubject(qint64 templateId, QString& subject)
{
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("select Subject from cm_MailMessageTemplate where id = :id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(templateId);
    q.open();
    if (q.isEmpty())
        return false;
    subject = q.field(0).asString();
    return true;
}

// Only works out the path and creates nothing. The user id keeps users of one temporary folder
// apart: for user 1000 the last part is mail-1000.
QString TdmEmail::PrivateMailFolder()
{
    QString base = ServiceOptions ? ServiceOptions->TempPath() : QString();
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("mail-%1").arg(::getuid()));
}

QStringList TdmEmail::ExtractTemplateParts(qint64 templateId, const QString& folderName, QStringList* pictures)
{
    // The temporary folder of the settings is shared (/tmp/QR_temp): the
    // parts go into a folder of this user only, opened without following a
    // link, and each file is made anew below that open folder.
    const QString folder = PartFolder(folderName).path(); // made private, or throws
    const QByteArray folderPath = QFile::encodeName(folder);
    // Everything below works relative to this descriptor, so the files land in the folder opened
    // here even if its path is renamed or replaced meanwhile.
    FdGuard dir{::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat st {};
    // The open folder itself is examined, not its path. It must belong to this user and give group
    // and others no rights: mode 0700 passes, 0750 leaves 050 and throws.
    if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        throw Error(TranslateText(QStringLiteral("msgMailFolderNotPrivate"), folder));

    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("select FileName, FileContent, IsInner from cm_MailMessageTemplatePart "
                            "where Template_id = :id order by id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(templateId);
    QStringList files;
    for (q.open(); !q.eof(); q.next()) {
        // Only the last part of the stored name is used, so "a/b.png" becomes b.png and cannot
        // lead out of the folder. Names that denote a folder rather than a file are skipped.
        const QString name = QFileInfo(q.fieldByName(QStringLiteral("FileName")).asString()).fileName();
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QByteArray fileName = QFile::encodeName(name);
        // An old file of this name must go first, because O_EXCL below refuses an existing one.
        // That there is none is the normal case and no error.
        if (::unlinkat(dir.fd, fileName.constData(), 0) != 0 && errno != ENOENT)
            continue; // a file that cannot be replaced is skipped
        FdGuard file{::openat(dir.fd, fileName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (file.fd < 0)
            continue;
        const QByteArray bytes = q.fieldByName(QStringLiteral("FileContent")).asBytes();
        qsizetype written = 0;
        // write may take fewer bytes than asked for, so the loop goes on from where it stopped. An
        // interruption by a signal is retried; any other error ends the loop.
        while (written < bytes.size()) {
            const ssize_t n = ::write(file.fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            written += n;
        }
        // A file written only in part is not listed, so it is never attached.
        if (written != bytes.size())
            continue;
        const Field& inner = q.fieldByName(QStringLiteral("IsInner"));
        // Null or 0 marks an ordinary attachment. Other values mark a part shown inside the body,
        // which goes to pictures, or is written but not reported if the caller passed no list.
        if (inner.isNull() || inner.asInteger() == 0)
            files << QDir(folder).filePath(name);
        else if (pictures)
            pictures->append(QDir(folder).filePath(name));
    }
    return files;
}

qint64 TdmEmail::GetPartFileSize(qint64 partId, bool templatePart)
{
    SqlQuery q(&m_connection);
    // A table name cannot be a bound parameter, so it is chosen from two fixed names; the id is
    // still bound.
    q.setSql(QStringLiteral("select FileSize from %1 where id = :id")
                 .arg(templatePart ? QStringLiteral("cm_MailMessageTemplatePart") : QStringLiteral("cm_MailMessagePart")));
    q.paramByName(QStringLiteral("id")).setAsInteger(partId);
    q.open();
    // -1 stands for an unknown size, whether the part does not exist or its size is null, which
    // keeps it distinct from an empty file's 0.
    return q.isEmpty() || q.field(0).isNull() ? -1 : q.field(0).asInteger();
}

// ---- account lists

void TdmEmail::RefreshAccountLists()
{
    // Refreshes only while browsing, so that an account being edited is not disturbed. The signal
    // goes out regardless, letting other lists reload.
    if (cdAccount.isActive() && cdAccount.state() == DataSet::State::Browse)
        cdAccount.refresh();
    Q_EMIT accountsChanged();
}

} // namespace vcrm
