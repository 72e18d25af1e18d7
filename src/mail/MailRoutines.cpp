#include "mail/MailRoutines.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "mail/TdmEmail.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/StatementBatch.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/util/Error.h"
#include "platform/util/TextLength.h"

#include <QHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vcrm {

namespace {

// Text columns of a message row hold at most this many characters.
constexpr int kTextColumnSize = 255;
constexpr int kRecipientsColumnSize = 2000;

SendReceiveWindowHooks& windowHooks()
{
    static SendReceiveWindowHooks hooks;
    return hooks;
}

TdmEmail& module()
{
    if (!dmEmail)
        throw Error(QStringLiteral("The mail data module has not been created"));
    return *dmEmail;
}

// What a text column of `size` characters holds of the text: all of a text
// that fits, however many halves of surrogate pairs it is written with.
QString cut(const QString& text, int size)
{
    return columnPrefix(text, size);
}

// An address as it is stored: control characters removed (a NUL would end
// the text early on a server engine, a tab would keep it from matching on
// another), blanks around it trimmed. Done once, before storing and linking.
QString cleanAddress(const QString& address)
{
    QString clean = address;
    clean.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return clean.trimmed();
}

// The message ids kept with a message go into the received register, which
// holds keys of the program's own besides the servers' message ids: no
// column of the message holds them. "<" cannot begin an account address.
QString threadingKey(qint64 messageId)
{
    return QStringLiteral("<threading> %1 ").arg(messageId);
}

// At most about 900 characters of ids, as an index entry of either engine
// holds them: the first (the thread's start) and the latest are kept.
QStringList fittedThreading(QStringList ids)
{
    const auto length = [&] {
        qsizetype n = 0;
        for (const QString& id : std::as_const(ids))
            n += id.size() + 1;
        return n;
    };
    while (ids.size() > 2 && length() > 900)
        ids.removeAt(1);
    if (length() > 900)
        ids = QStringList{ids.last()};
    return ids;
}

// An address as it is looked up.
QString normalAddress(const QString& address)
{
    return cleanAddress(address).toLower();
}

// Each pattern replaced where it occurs, in one pass over the text (the
// longest pattern wins where several start at one place): replacing one
// occurrence at a time shifts the text each time.
QString replaceInOnePass(const QString& text, const QList<std::pair<QString, QString>>& pairs)
{
    QHash<QString, QString> map;
    QList<qsizetype> lengths;
    QString prefix;
    for (const auto& [pattern, replacement] : pairs) {
        if (pattern.isEmpty() || map.contains(pattern))
            continue;
        map.insert(pattern, replacement);
        if (!lengths.contains(pattern.size()))
            lengths.append(pattern.size());
        if (map.size() == 1) {
            prefix = pattern;
        } else {
            qsizetype n = 0;
            while (n < prefix.size() && n < pattern.size() && prefix.at(n) == pattern.at(n))
                ++n;
            prefix.truncate(n);
        }
    }
    if (map.isEmpty())
        return text;
    std::sort(lengths.begin(), lengths.end(), std::greater<>());
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0, at = 0;
    while (at < text.size()) {
        if (!prefix.isEmpty()) {
            at = text.indexOf(prefix, at);
            if (at < 0)
                break;
        }
        bool replaced = false;
        for (const qsizetype length : std::as_const(lengths)) {
            if (at + length > text.size())
                continue;
            const auto it = map.constFind(text.mid(at, length));
            if (it == map.constEnd())
                continue;
            out += QStringView(text).mid(copied, at - copied);
            out += *it;
            at += length;
            copied = at;
            replaced = true;
            break;
        }
        if (!replaced)
            ++at;
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

void insertPart(Connection& c, qint64 messageId, const QString& fileName, const QByteArray& content, bool inner)
{
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_MailMessagePart (message_id, filename, filecontent, isinner, FileSize) "
                                 "VALUES (:Message_id, :FileName, :FileContent, :IsInner, :FileSize)"));
    insert.paramByName(QStringLiteral("Message_id")).setAsInteger(messageId);
    insert.paramByName(QStringLiteral("FileName")).setAsString(fileName);
    insert.paramByName(QStringLiteral("FileContent")).setAsBlob(content);
    insert.paramByName(QStringLiteral("IsInner")).setAsInteger(inner ? 1 : 0);
    insert.paramByName(QStringLiteral("FileSize")).setAsInteger(content.size());
    insert.execSql();
}

// Writes the recipient rows of a message, several rows to a statement: on a
// server each statement is a round trip. The rows go in slices of at most
// kRecipientRows, so that the texts (each prepared once) stay few.
void insertRecipients(Connection& c, qint64 messageId, const QList<TMessageRecipient>& recipients)
{
    constexpr qsizetype kRecipientRows = 16;
    thread_local QHash<qsizetype, QString> texts;
    for (qsizetype from = 0; from < recipients.size(); from += kRecipientRows) {
        const qsizetype n = std::min(kRecipientRows, recipients.size() - from);
        QString& sql = texts[n];
        if (sql.isEmpty()) {
            QStringList rows;
            for (qsizetype i = 0; i < n; ++i)
                rows << QStringLiteral("(:id, :type%1, :address%1)").arg(i);
            sql = QStringLiteral("INSERT INTO cm_MailMessageRecipient (mailmessage_id, recipttype, emailaddress) VALUES ")
                  + rows.join(QStringLiteral(", "));
        }
        SqlQuery insert(&c);
        insert.setSql(sql);
        insert.paramByName(QStringLiteral("id")).setAsInteger(messageId);
        for (qsizetype i = 0; i < n; ++i) {
            const TMessageRecipient& r = recipients.at(from + i);
            insert.paramByName(QStringLiteral("type%1").arg(i)).setAsInteger(r.type);
            insert.paramByName(QStringLiteral("address%1").arg(i)).setAsString(cut(r.address, kTextColumnSize));
        }
        insert.execSql();
    }
}

// The recipients text cut at the last whole address that fits the column.
QString fittedRecipients(const QString& text)
{
    const QString fits = columnPrefix(text, kRecipientsColumnSize);
    if (fits.size() == text.size())
        return text;
    const qsizetype end = fits.lastIndexOf(u';');
    return end < 0 ? QString() : text.left(end + 1);
}

void writeHeader(DataSet& row, const TMessageHeader& h, const QString& recipients, const QByteArray& content)
{
    const SqlDialect& dialect = module().connection().dialect();
    const auto set = [&row](const char* name, const QVariant& value) {
        row.fieldByName(QLatin1String(name)).setValue(value);
    };
    const auto id = [](qint64 value) { return value > 0 ? QVariant(value) : QVariant(); };
    set("group_id", id(h.group_id));
    set("account_id", id(h.account_id));
    set("messagetype", h.messagetype);
    set("messagestatus", h.messagestatus);
    set("charset", cut(h.charset, kTextColumnSize));
    set("contenttype", cut(h.contenttype, kTextColumnSize));
    set("messagedate", dialect.dateTimeValue(h.messagedate));
    set("createdate", dialect.dateTimeValue(h.createdate));
    set("sendername", cut(h.sendername, kTextColumnSize));
    set("senderaddress", cut(h.senderaddress, kTextColumnSize));
    set("priority", h.priority);
    set("messagesize", cut(h.messagesize, kTextColumnSize));
    set("messagesubject", cut(h.messagesubject, kTextColumnSize));
    set("mark", h.mark);
    set("files", h.files);
    set("Recipients", recipients);
    set("content", content);
}

} // namespace

void SetSendReceiveWindowHooks(SendReceiveWindowHooks hooks)
{
    windowHooks() = std::move(hooks);
}

bool IsMailReceiverShowing()
{
    const SendReceiveWindowHooks& hooks = windowHooks();
    return hooks.exists && hooks.exists() && hooks.showing && hooks.showing();
}

namespace {

MessageEditorHook& editorHook()
{
    static MessageEditorHook hook;
    return hook;
}

} // namespace

void SetMessageEditorHook(MessageEditorHook hook)
{
    editorHook() = std::move(hook);
}

bool HasMessageEditor()
{
    return bool(editorHook());
}

void ShowMessageEditor(qint64 MessageId, qint64 TemplateId, bool BrowseOnly, bool Modal, int Mode)
{
    if (!editorHook()) {
        ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("msgFunctionNotAvailable%s")),
                                      {TranslateText(QStringLiteral("Message editor"))}),
                       mtInformation, MsgButtons::OK, 0, mbOK);
        return;
    }
    editorHook()(MessageId, TemplateId, BrowseOnly, Modal, Mode);
}

qint64 GetLocalFileSize(const QString& FileName)
{
    const QFileInfo info(FileName);
    return info.exists() && info.isFile() ? info.size() : 0;
}

QString FormatByteCount(qint64 Value)
{
    QString digits = QString::number(Value < 0 ? -Value : Value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u' ');
    return Value < 0 ? QStringLiteral("-") + digits : digits;
}

bool IsValidMailAddress(const QString& Address)
{
    // a dot-atom local part; a domain of letter-digit-hyphen labels (any
    // script) or an address literal in brackets
    static const QRegularExpression valid(
        QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*@(?:)"
                       R"([\p{L}\p{N}](?:[\p{L}\p{N}-]*[\p{L}\p{N}])?(?:\.[\p{L}\p{N}](?:[\p{L}\p{N}-]*[\p{L}\p{N}])?)*)"
                       R"(|\[[0-9A-Fa-f.:IPv]+\])$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return Address.size() <= 254 && valid.match(Address).hasMatch();
}

namespace {

// Walks a recipient list and calls `separator(i)` for each "," or ";" that
// stands outside a quoted name and outside angle brackets.
template<typename Separator>
void forEachRecipientSeparator(const QString& Text, Separator separator)
{
    bool quoted = false;
    int angle = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (quoted) {
            if (c == u'\\')
                ++i; // an escaped character of the quoted name
            else if (c == u'"')
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'<') {
            ++angle;
        } else if (c == u'>') {
            angle = qMax(0, angle - 1);
        } else if ((c == u';' || c == u',') && angle == 0) {
            separator(i);
        }
    }
}

} // namespace

QStringList MessageThreading(qint64 MessageId)
{
    if (!dmEmail)
        return {};
    const QString key = threadingKey(MessageId);
    SqlQuery q(&dmEmail->connection());
    q.setSql(QStringLiteral("select ServerMessage_id from cm_ReceivedMail where ServerMessage_id like :key"));
    q.paramByName(QStringLiteral("key")).setAsString(key + u'%'); // the key has no wildcard of its own
    q.open();
    for (; !q.eof(); q.next()) {
        const QString entry = q.field(0).asString();
        if (entry.startsWith(key))
            return entry.mid(key.size()).split(u' ', Qt::SkipEmptyParts);
    }
    return {};
}

std::optional<MailRecipient> ParseMailRecipient(const QString& Entry)
{
    const QString entry = Entry.trimmed();
    if (!entry.endsWith(u'>'))
        return IsValidMailAddress(entry) ? std::optional<MailRecipient>(MailRecipient{QString(), entry}) : std::nullopt;
    // the "<" that opens the address is the last one outside the quoted name
    qsizetype open = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (quoted && c == u'\\')
            ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'<')
            open = i;
    }
    if (quoted || open < 0)
        return std::nullopt;
    const QString address = entry.mid(open + 1, entry.size() - open - 2).trimmed();
    if (!IsValidMailAddress(address))
        return std::nullopt;
    QString name = entry.left(open).trimmed();
    if (name.startsWith(u'"')) {
        if (name.size() < 2 || !name.endsWith(u'"'))
            return std::nullopt; // text after the quoted name
        QString plain;
        for (qsizetype i = 1; i + 1 < name.size(); ++i) {
            QChar c = name.at(i);
            if (c == u'\\' && i + 2 < name.size())
                c = name.at(++i);
            else if (c == u'"')
                return std::nullopt; // two quoted pieces
            plain += c;
        }
        name = plain.trimmed();
    } else if (name.contains(u'"') || name.contains(u'<') || name.contains(u'>')) {
        return std::nullopt;
    }
    return MailRecipient{name, address};
}

QString MailAddressOf(const QString& Entry)
{
    if (const std::optional<MailRecipient> recipient = ParseMailRecipient(Entry))
        return recipient->address;
    return Entry.trimmed();
}

QStringList SplitRecipientList(const QString& Text, bool AtCommas)
{
    QStringList entries;
    qsizetype start = 0;
    const auto take = [&](qsizetype end) {
        const QString entry = Text.mid(start, end - start).trimmed();
        if (!entry.isEmpty())
            entries << entry;
        start = end + 1;
    };
    forEachRecipientSeparator(Text, [&](qsizetype i) {
        if (AtCommas || Text.at(i) == u';')
            take(i);
    });
    take(Text.size());
    return entries;
}

QString RecipientSeparatorsAsSemicolons(const QString& Text)
{
    QString text = Text;
    forEachRecipientSeparator(Text, [&](qsizetype i) { text[i] = u';'; });
    return text;
}

QString ReplaceLocalImageLinks(const QString& Html)
{
    QString html = Html;
    const QString macro = QLatin1String(kTempPathMacro);
    static const QRegularExpression image(QStringLiteral(R"re(<img\b[^>]*\bsrc\s*=\s*"([^"]*)")re"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList sources;
    for (auto it = image.globalMatch(Html); it.hasNext();)
        sources << it.next().captured(1);
    for (const QString& source : std::as_const(sources)) {
        if (!source.toLower().contains(QLatin1String("file://")))
            continue;
        const QString path = source.mid(7);
        const QString name = QFileInfo(path).fileName();
        if (name.isEmpty())
            continue;
        if (html.contains(path))
            ReplaceAll(html, path, macro + name);
        else
            ReplaceAll(html, u'"' + name + u'"', u'"' + macro + name + u'"');
    }
    return html;
}

void StartSendReceive(bool Silent, bool Receive, bool Send)
{
    TdmEmail& m = module();
    if (!m.cdAccount.isActive())
        m.cdAccount.open();
    if (!m.cdMailRules.isActive())
        m.cdMailRules.open();
    if (m.cdAccount.state() != DataSet::State::Browse || m.cdMailRules.state() != DataSet::State::Browse)
        return;
    const SendReceiveWindowHooks& hooks = windowHooks();
    const bool exists = hooks.exists && hooks.exists();
    if (!m.cdAccount.isEmpty()) {
        if (m.GetSystemFolderId(MailGroupInbox) < 0 || m.GetSystemFolderId(MailGroupOutbox) < 0)
            return;
        if (exists) {
            if (hooks.again)
                hooks.again(Receive, Send);
            if (!Silent && hooks.show)
                hooks.show(); // the running window keeps its own run
        } else if (hooks.create) {
            hooks.create(Receive, Send, !Silent);
        }
        return;
    }
    if (!Silent && !exists)
        ShowMessageDlg(TranslateText(QStringLiteral("msgNoAccountsForUser")), mtInformation, MsgButtons::OK, 0, mbOK);
}

QString RecipientsText(const QList<TMessageRecipient>& Recipients)
{
    QString text;
    for (const TMessageRecipient& r : Recipients)
        text += cut(r.address, kTextColumnSize) + u';';
    return text;
}

namespace {

// The body with its inline parts' references and a KOI8-R or ISO-8859-5
// declaration rewritten: still plain text or HTML.
QString rewrittenContent(const TMessageHeader& Header, const QList<TMessageAttachment>& Attachments)
{
    const QString macro = QLatin1String(kTempPathMacro);
    QList<std::pair<QString, QString>> references;
    for (const TMessageAttachment& a : Attachments) {
        if (a.kind != TMessageAttachment::Inline)
            continue;
        if (Header.messagetype == MessageComposed)
            references.append({a.path, macro + a.name});
        else if (Header.messagetype == MessageReceived && !a.name.isEmpty())
            references.append({QStringLiteral("cid:") + a.name, macro + fileNameOf(a.path)});
    }
    QString content = replaceInOnePass(Header.content, references);
    const QString charset = Header.charset.toLower();
    if (charset == QLatin1String("koi8-r"))
        content = replaceInOnePass(content, {{QStringLiteral("charset=koi8-r"), QStringLiteral("charset=windows-1251")}});
    else if (charset == QLatin1String("iso-8859-5"))
        content = replaceInOnePass(content,
                                   {{QStringLiteral("charset=iso-8859-5"), QStringLiteral("charset=windows-1251")}});
    return content;
}

// Plain text as HTML: "<" and ">" escaped; CRLF, or LF alone as bodies read
// from the wire may end their lines, a break; a CR alone kept. `run` gets
// the text between the characters that change, `sign` what stands for each.
// The characters that change are found by the vectorised character search,
// one search per character resumed only once it is passed: testing every
// character of a body of tens of kilobytes in turn costs several times more.
template <typename Run, typename Sign>
void convertTextToHtml(QStringView text, Run&& run, Sign&& sign)
{
    static constexpr char16_t kSigns[] = {u'<', u'>', u'\n'};
    qsizetype next[3];
    for (int k = 0; k < 3; ++k)
        next[k] = text.indexOf(QChar(kSigns[k]));
    qsizetype copied = 0;
    for (;;) {
        int found = -1;
        for (int k = 0; k < 3; ++k)
            if (next[k] >= 0 && (found < 0 || next[k] < next[found]))
                found = k;
        if (found < 0)
            break;
        const qsizetype at = next[found];
        const bool lineEnd = kSigns[found] == u'\n';
        run(text.mid(copied, (lineEnd && at > copied && text[at - 1] == u'\r' ? at - 1 : at) - copied));
        sign(kSigns[found] == u'<' ? QLatin1String("&lt;") : lineEnd ? QLatin1String("<br>") : QLatin1String("&gt;"));
        copied = at + 1;
        next[found] = text.indexOf(QChar(kSigns[found]), copied);
    }
    run(text.mid(copied));
}

} // namespace

// StoredMessageContent in UTF-8, as the row keeps it: plain text is turned
// into HTML straight into the bytes, with no HTML copy of the body between.
QByteArray StoredMessageContentBytes(const TMessageHeader& Header, const QList<TMessageAttachment>& Attachments)
{
    const QString content = rewrittenContent(Header, Attachments);
    if (LooksLikeHtml(content))
        return content.toUtf8();
    // stateless: a surrogate left alone before a sign is invalid at once
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes;
    qsizetype used = 0;
    const auto room = [&](qsizetype needed) {
        if (bytes.size() - used < needed)
            bytes.resize(std::max(used + needed, bytes.size() * 2));
    };
    bytes.resize(content.size() + content.size() / 16 + 64);
    convertTextToHtml(
        content,
        [&](QStringView run) {
            room(encoder.requiredSpace(run.size()));
            used = encoder.appendToBuffer(bytes.data() + used, run) - bytes.constData();
        },
        [&](QLatin1String sign) {
            room(sign.size());
            std::memcpy(bytes.data() + used, sign.data(), size_t(sign.size()));
            used += sign.size();
        });
    // the encoder writes U+FFFD for a surrogate left alone, the text's own
    // conversion "?": such a body is converted as before
    if (encoder.hasError())
        return TextToHtml(content).toUtf8();
    bytes.truncate(used);
    return bytes;
}

QString StoredMessageContent(const TMessageHeader& Header, const QList<TMessageAttachment>& Attachments)
{
    const QString content = rewrittenContent(Header, Attachments);
    return LooksLikeHtml(content) ? content : TextToHtml(content);
}

namespace {

// The subjects already linked to a message.
QSet<qint64> linkedSubjects(Connection& c, const QString& linkTable, qint64 messageId)
{
    SqlQuery q(&c);
    q.setSql(QStringLiteral("SELECT Subj_id FROM %1 WHERE Message_id = :msg").arg(linkTable));
    q.paramByName(QStringLiteral("msg")).setAsInteger(messageId);
    q.open();
    QSet<qint64> ids;
    for (; !q.eof(); q.next())
        ids.insert(q.field(0).asInteger());
    return ids;
}

// The links already stored for a message, per link table; a new message
// starts with none, so nothing needs reading for it.
struct KnownLinks
{
    std::optional<QSet<qint64>> contacts, companies;
};

QSet<qint64>& known(std::optional<QSet<qint64>>& set, Connection& c, const QString& linkTable, qint64 messageId)
{
    if (!set)
        set = linkedSubjects(c, linkTable, messageId);
    return *set;
}

// Where the subjects of one kind are linked: 0 contacts, 1 companies.
struct LinkTarget
{
    QString subjectTable;
    QStringList addressColumns;
    QSet<qint64>* linked = nullptr;
    SqlQuery* insert = nullptr; // kept by the mail module
};

LinkTarget linkTarget(int Kind, KnownLinks& links, Connection& c, qint64 messageId)
{
    LinkTarget target;
    target.subjectTable = Kind == 0 ? QStringLiteral("cm_Contact") : QStringLiteral("cm_Company");
    target.addressColumns = Kind == 0 ? QStringList{QStringLiteral("EMailAddress1"), QStringLiteral("EMailAddress2")}
                                      : QStringList{QStringLiteral("EMailAddress")};
    target.linked = &known(Kind == 0 ? links.contacts : links.companies, c,
                           target.subjectTable + QStringLiteral("InMessage"), messageId);
    return target;
}

// Links the subject to the message unless it is linked already.
void linkOne(Connection& c, qint64 messageId, LinkTarget& target, qint64 subject)
{
    if (target.linked->contains(subject))
        return;
    if (!target.insert)
        target.insert = &module().KeptStatement(
            QStringLiteral("INSERT INTO %1InMessage (Subj_id, Message_id) VALUES (:subj, :msg)").arg(target.subjectTable));
    target.insert->paramByName(QStringLiteral("subj")).setAsInteger(subject);
    target.insert->paramByName(QStringLiteral("msg")).setAsInteger(messageId);
    target.insert->execSql();
    target.linked->insert(subject);
}

// Links every subject `found` names not linked yet: its rows give the index
// of their target in the first column and the subject in the second, or the
// subject alone in the first where there is one target. With
// `contactCompanies` the third column holds a found contact's company, kept
// there. Finding and inserting are separate statements: an INSERT that reads
// its own table would copy the rows it reads aside first.
void linkFound(Connection& c, qint64 messageId, SqlQuery& found, std::vector<LinkTarget>& targets,
               QList<qint64>* contactCompanies = nullptr)
{
    const bool byTarget = targets.size() > 1;
    for (found.open(); !found.eof(); found.next()) {
        const Field& subjectField = found.field(byTarget ? 1 : 0);
        if (subjectField.isNull())
            continue;
        const int kind = byTarget ? int(found.field(0).asInteger()) : 0;
        if (contactCompanies && kind == 0 && !found.field(2).isNull())
            contactCompanies->append(found.field(2).asInteger());
        linkOne(c, messageId, targets.at(size_t(kind)), subjectField.asInteger());
    }
    found.close();
}

// The select finding the subjects of `targets` (of `kinds`) by `n`
// addresses: a part per address column, each finding its rows by its index,
// joined by UNION; the parameters of each part name the addresses in order.
// `withCompany` adds a contact's company (NULL for a company) as a third
// column.
// Built once per shape: a receiving run asks for the same few again and again.
QString findStatement(const QList<int>& kinds, const std::vector<LinkTarget>& targets, qsizetype n, bool withCompany)
{
    thread_local QHash<QString, QString> built;
    QString key = QString::number(n) + (withCompany ? QStringLiteral(" c") : QString());
    for (int kind : kinds)
        key += u' ' + QString::number(kind);
    if (const auto it = built.constFind(key); it != built.constEnd())
        return *it;
    const bool byTarget = targets.size() > 1;
    QStringList parts;
    int part = 0;
    for (size_t t = 0; t < targets.size(); ++t) {
        for (const QString& column : std::as_const(targets[t].addressColumns)) {
            QStringList params;
            for (qsizetype i = 0; i < n; ++i)
                params << QStringLiteral(":a%1_%2").arg(part).arg(i);
            ++part;
            const QString kind = byTarget ? QString::number(t) + QStringLiteral(" AS kind, ") : QString();
            const QString company = !withCompany ? QString()
                                    : kinds.at(qsizetype(t)) == 0 ? QStringLiteral(", Company_id")
                                                                  : QStringLiteral(", NULL");
            parts << QStringLiteral("SELECT %1id%2 FROM %3 WHERE lower(trim(%4)) IN (%5)")
                         .arg(kind, company, targets[t].subjectTable, column, params.join(QStringLiteral(", ")));
        }
    }
    // UNION ALL: a subject found twice (by both its addresses) is linked once
    // all the same, and the engine then keeps no table of the rows it has
    // given to leave the repeated ones out
    return *built.insert(key, parts.join(QStringLiteral(" UNION ALL ")) + (byTarget ? QStringLiteral(" ORDER BY 1, 2")
                                                                                : QStringLiteral(" ORDER BY id")));
}

// The addresses to look subjects up by: normalised, each once, in order.
QStringList wantedAddresses(const QStringList& Addresses)
{
    QStringList wanted;
    QSet<QString> seen;
    for (const QString& a : Addresses) {
        const QString address = normalAddress(a);
        if (!address.isEmpty() && !seen.contains(address)) {
            seen.insert(address);
            wanted << address;
        }
    }
    return wanted;
}

// Links the subjects of the given kinds whose address is among `Addresses`,
// all kinds found by one select per slice of addresses. With
// `contactCompanies` (kinds 0 and 1) the companies of the contacts found are
// linked too, read by the same select.
void linkSubjects(qint64 MessageId, const QStringList& Addresses, const QList<int>& Kinds, KnownLinks& links,
                  bool contactCompanies = false)
{
    const QStringList wanted = wantedAddresses(Addresses);
    if (wanted.isEmpty())
        return;
    Connection& c = module().connection();
    std::vector<LinkTarget> targets;
    for (int kind : Kinds)
        targets.push_back(linkTarget(kind, links, c, MessageId));
    qsizetype columnCount = 0;
    for (const LinkTarget& t : targets)
        columnCount += t.addressColumns.size();
    // in slices: the engines bound the number of parameters of one statement
    // (999 on an older SQLite)
    const qsizetype slice = 900 / columnCount;
    QList<qint64> companies;
    for (qsizetype from = 0; from < wanted.size(); from += slice) {
        const qsizetype n = std::min(slice, wanted.size() - from);
        SqlQuery& found = module().KeptStatement(findStatement(Kinds, targets, n, contactCompanies));
        // the parameters stand in the text's order: address i of each part
        Params& params = found.params();
        for (int k = 0; k < params.count(); ++k)
            params.at(k).setAsString(wanted.at(from + k % n));
        linkFound(c, MessageId, found, targets, contactCompanies ? &companies : nullptr);
    }
    std::sort(companies.begin(), companies.end());
    for (qint64 company : std::as_const(companies))
        linkOne(c, MessageId, targets.at(size_t(Kinds.indexOf(1))), company);
}

// The two statements that link a message with no links yet to the contacts
// whose address is among `n` addresses (:a0...), and then to the companies
// found by address and those of the contacts it was linked to: each subject
// once, in the order linkSubjects links them (contacts by id; companies found
// by address by id, then the contacts' other companies by id).
// Built once per number of addresses.
const std::pair<QString, QString>& newMessageLinkStatements(qsizetype n)
{
    thread_local QHash<qsizetype, std::pair<QString, QString>> built;
    if (const auto it = built.constFind(n); it != built.constEnd())
        return *it;
    QStringList params;
    for (qsizetype i = 0; i < n; ++i)
        params << QStringLiteral(":a%1").arg(i);
    const QString in = params.join(QStringLiteral(", "));
    const QString contacts =
        QStringLiteral("INSERT INTO cm_ContactInMessage (Subj_id, Message_id) "
                       "SELECT id, CAST(:msg AS INTEGER) FROM cm_Contact WHERE id IN ("
                       "SELECT id FROM cm_Contact WHERE lower(trim(EMailAddress1)) IN (%1) UNION ALL "
                       "SELECT id FROM cm_Contact WHERE lower(trim(EMailAddress2)) IN (%1)) ORDER BY id")
            .arg(in);
    const QString companies =
        QStringLiteral("INSERT INTO cm_CompanyInMessage (Subj_id, Message_id) "
                       "SELECT f.id, CAST(:msg AS INTEGER) FROM ("
                       "SELECT id, 0 AS src FROM cm_Company WHERE lower(trim(EMailAddress)) IN (%1) UNION ALL "
                       "SELECT Company_id, 1 FROM cm_Contact WHERE Company_id IS NOT NULL AND id IN "
                       "(SELECT Subj_id FROM cm_ContactInMessage WHERE Message_id = :msg)"
                       ") f GROUP BY f.id ORDER BY MIN(f.src), f.id")
            .arg(in);
    return *built.insert(n, {contacts, companies});
}

// Links a new message (one with no links yet) to its contacts and companies
// as linkSubjects with the contacts' companies would, in two statements
// instead of a select and an insert per subject.
void linkNewMessage(qint64 MessageId, const QStringList& Addresses)
{
    const QStringList wanted = wantedAddresses(Addresses);
    if (wanted.isEmpty())
        return;
    // in one slice only: the engines bound the parameters of one statement,
    // and a subject found in two slices would be linked twice
    if (wanted.size() > 300) {
        KnownLinks links;
        links.contacts = links.companies = QSet<qint64>();
        linkSubjects(MessageId, wanted, {0, 1}, links, true);
        return;
    }
    const auto& [contacts, companies] = newMessageLinkStatements(wanted.size());
    for (const QString& sql : {contacts, companies}) {
        SqlQuery& link = module().KeptStatement(sql);
        link.paramByName(QStringLiteral("msg")).setAsInteger(MessageId);
        for (qsizetype i = 0; i < wanted.size(); ++i)
            link.paramByName(QStringLiteral("a%1").arg(i)).setAsString(wanted.at(i));
        link.execSql();
    }
}

void linkContactCompanies(qint64 MessageId, KnownLinks& links)
{
    Connection& c = module().connection();
    std::vector<LinkTarget> targets;
    targets.push_back(linkTarget(1, links, c, MessageId));
    if (links.contacts && links.contacts->isEmpty())
        return; // no contact linked: no company through one
    SqlQuery found(&c);
    found.setSql(QStringLiteral("SELECT cm_Contact.Company_id FROM cm_ContactInMessage INNER JOIN cm_Contact "
                                "ON cm_Contact.id = cm_ContactInMessage.Subj_id WHERE cm_ContactInMessage.Message_id = :msg "
                                "ORDER BY cm_Contact.Company_id"));
    found.paramByName(QStringLiteral("msg")).setAsInteger(MessageId);
    linkFound(c, MessageId, found, targets);
}

} // namespace

MessageAlreadyReceived::MessageAlreadyReceived() : Error(TranslateText(QStringLiteral("msgMailAlreadyReceived"))) {}

qint64 SaveMailMessage(const TMessageHeader& Header, const QList<TMessageAttachment>& Attachments,
                       const QList<TMessageRecipient>& Recipients, const QString& ServerMessageId)
{
    return SaveMailMessage(Header, Attachments, Recipients, ServerMessageId,
                           StoredMessageContentBytes(Header, Attachments));
}

qint64 SaveMailMessage(const TMessageHeader& GivenHeader, const QList<TMessageAttachment>& Attachments,
                       const QList<TMessageRecipient>& GivenRecipients, const QString& ServerMessageId,
                       const QByteArray& StoredContent)
{
    TMessageHeader Header = GivenHeader;
    Header.senderaddress = cleanAddress(Header.senderaddress);
    QList<TMessageRecipient> Recipients = GivenRecipients;
    for (TMessageRecipient& r : Recipients)
        r.address = cleanAddress(r.address);
    // a part that cannot be read is an error: the message is not stored
    // without it (a received one is then fetched again by the next run)
    const auto partBytes = [](const TMessageAttachment& a) {
        const std::optional<QByteArray> bytes = readChosenFile(a.path);
        if (!bytes)
            throw Error(TranslateText(QStringLiteral("msgMailPartNotKept"), a.name.isEmpty() ? a.path : a.name));
        return *bytes;
    };
    TdmEmail& m = module();
    Connection& c = m.connection();
    ClientDataSet& row = m.cdSingleMessage;
    row.close();
    m.qrSingleMessage.paramByName(QStringLiteral("id")).setAsInteger(Header.id);
    Transaction transaction(c);
    // the writes after the message's row, and a commit of its own, in one round trip
    StatementBatch batch(c);
    try {
        if (Header.id != 0) {
            row.open();
            if (row.isEmpty())
                throw Error(TranslateText(QStringLiteral("msgMailMessageNotFound"), Header.id));
            row.edit();
        } else {
            // a new message needs the row's fields only: nothing is read
            row.openWithoutRows();
            row.append();
        }
        // entered before the row: the row's insert, whose answer is awaited
        // for its id, brings this one's along, so knowing whether another run
        // entered it first costs no round trip of its own
        const ChangedRows registered = m.AddToReceivedRegister(ServerMessageId);
        writeHeader(row, Header, fittedRecipients(RecipientsText(Recipients)), StoredContent);
        row.post();
        if (!ServerMessageId.isEmpty() && registered == 0)
            throw MessageAlreadyReceived();
        const qint64 id = row.fieldByName(QStringLiteral("id")).asInteger();
        if (!Header.threading.isEmpty())
            m.AddToReceivedRegister(threadingKey(id) + fittedThreading(Header.threading).join(u' '));

        const bool composed = Header.messagetype == MessageComposed;
        const bool linked = composed || Header.messagetype == MessageReceived;
        if (composed) {
            for (SqlQuery* reset : {&m.ResetMessageParts, &m.ResetRecipients}) {
                reset->paramByName(QStringLiteral("MessageID")).setAsInteger(id);
                reset->execSql();
            }
        }
        insertRecipients(c, id, Recipients);
        QStringList addresses;
        if (linked) {
            addresses << Header.senderaddress;
            for (const TMessageRecipient& r : std::as_const(Recipients))
                addresses << MailAddressOf(r.address);
        }
        KnownLinks links;
        if (Header.id == 0) {
            // a new message has no links yet: its contacts are those found
            // now, and their companies come with them
            linkNewMessage(id, addresses);
        } else {
            linkSubjects(id, addresses, {0, 1}, links);
            linkContactCompanies(id, links);
        }

        for (const TMessageAttachment& a : Attachments) {
            if (a.kind != TMessageAttachment::Inline)
                continue;
            insertPart(c, id, fileNameOf(a.path), partBytes(a), true);
        }
        if (composed) {
            QList<qint64> kept;
            for (const TMessageAttachment& a : Attachments)
                if (a.kind == TMessageAttachment::File && a.partId > 0)
                    kept << a.partId;
            if (kept.isEmpty())
                DeleteAllAttachments(id);
            else
                DeleteDroppedAttachments(id, kept);
        }
        for (const TMessageAttachment& a : Attachments) {
            if (a.kind != TMessageAttachment::File || a.partId != 0)
                continue;
            insertPart(c, id, a.name, partBytes(a), false);
        }
        transaction.commit();
        return id;
    } catch (...) {
        // the row in memory may name an id the rollback took back
        if (row.isEditing())
            row.cancel();
        row.close();
        throw;
    }
}

void DeleteDroppedAttachments(qint64 MessageId, const QList<qint64>& KeptIds)
{
    if (KeptIds.isEmpty()) {
        DeleteAllAttachments(MessageId);
        return;
    }
    QStringList ids;
    for (qint64 id : KeptIds)
        ids << QString::number(id); // numbers only: nothing else reaches the text
    SqlQuery del(&module().connection());
    del.setSql(QStringLiteral("DELETE FROM cm_MailMessagePart WHERE (cm_MailMessagePart.id NOT IN (")
               + ids.join(u',')
               + QStringLiteral(")) AND (cm_MailMessagePart.isinner = 0) AND (cm_MailMessagePart.message_id = :MsgID)"));
    del.paramByName(QStringLiteral("MsgID")).setAsInteger(MessageId);
    del.execSql();
}

void DeleteAllAttachments(qint64 MessageId)
{
    SqlQuery& del = module().DeleteExternAttach;
    del.paramByName(QStringLiteral("MsgID")).setAsInteger(MessageId);
    del.execSql();
}

void LinkMessageToSubjects(qint64 MessageId, const QStringList& Addresses, int Kind)
{
    KnownLinks links;
    linkSubjects(MessageId, Addresses, {Kind}, links);
}

void LinkMessageToContactCompanies(qint64 MessageId)
{
    KnownLinks links;
    linkContactCompanies(MessageId, links);
}

bool SplitByDelimiter(const QString& Text, const QString& Delimiter, QStringList* List)
{
    if (!List)
        return false;
    List->clear();
    if (Delimiter.isEmpty()) {
        if (!Text.isEmpty())
            List->append(Text);
        return true;
    }
    qsizetype from = 0;
    while (from < Text.size()) {
        const qsizetype at = Text.indexOf(Delimiter, from);
        if (at < 0) {
            List->append(Text.mid(from));
            break;
        }
        List->append(Text.mid(from, at - from));
        from = at + Delimiter.size();
    }
    return true;
}

QString JoinWithDelimiter(const QStringList* List, const QString& Delimiter)
{
    return List ? List->join(Delimiter) : QString();
}

bool IsNotBlank(const QString& Text)
{
    return !Text.trimmed().isEmpty();
}

QString TextToHtml(const QString& Text)
{
    // the plain runs copied whole: each replace of its own would copy the
    // body again
    QString html;
    html.reserve(Text.size() + Text.size() / 16);
    convertTextToHtml(
        Text, [&](QStringView run) { html += run; }, [&](QLatin1String sign) { html += sign; });
    return html;
}

bool LooksLikeHtml(const QString& Text)
{
    // one pass from "<" to "<" (the tags are ASCII, their case is free):
    // a case-blind search for each tag would fold every character of a
    // long body once per tag
    static constexpr std::string_view kTags[] = {"html", "head", "title", "body"};
    const QStringView text(Text);
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        const QStringView after = text.mid(at + 1);
        for (const std::string_view tag : kTags) {
            if (after.size() < qsizetype(tag.size()))
                continue;
            bool same = true;
            for (size_t k = 0; k < tag.size() && same; ++k) {
                char16_t c = after[qsizetype(k)].unicode();
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c + 32);
                same = c == char16_t(tag[k]);
            }
            if (same)
                return true;
        }
    }
    return false;
}

} // namespace vcrm
