/*
 * Turns the first address card of a text into a SyncItem and a SyncItem back into card text. read
 * keeps the original bytes in the item's source, and write depends on them: if the item still says
 * what its source says, only the link line is changed in those bytes through ContentLines.
 * Otherwise write parses the source again, sets the mapped properties on that card and has the
 * whole card written anew. Phone numbers are looked up with the same type filters in both
 * directions, so a number goes back to the line it came from.
 */
#include "sync/ContactCardMapping.h"

#include "platform/i18n/TranslateText.h"

#include "sync/ContentLines.h"
#include "sync/VCard.h"

#include <QUuid>

namespace vcrm {

namespace {

// Names the property that carries billingInformation, the link to the database record. read and
// both ways through write must use the same name, or the link is lost.
const QString kId = QStringLiteral("X-VANTORELL-ID");

// Returns the first TEL that has all of types and none of without, or an empty text. A line typed
// WORK and FAX is passed over when work without fax is asked for, so a fax number does not end up
// as the business phone. The "tel:" of a URI value is taken off.
QString telOf(const VCard& card, const QStringList& types, const QStringList& without = {})
{
    for (const VCardProperty* p : card.findAll(QStringLiteral("TEL"))) {
        bool all = true;
        for (const QString& t : types)
            all = all && p->hasType(t);
        for (const QString& t : without)
            all = all && !p->hasType(t);
        if (all)
            return p->text().remove(QStringLiteral("tel:"));
    }
    return {};
}

// Changes the line telOf would pick for the same filters; an empty number removes it, and a number
// without a matching line is added with types. Only the first match is touched. The loop has to
// end after removeAt, since p then no longer refers to the same property.
void setTel(VCard& card, const QStringList& types, const QStringList& without, const QString& number)
{
    for (qsizetype i = 0; i < card.properties.size(); ++i) {
        VCardProperty& p = card.properties[i];
        if (p.name != u"TEL")
            continue;
        bool all = true;
        for (const QString& t : types)
            all = all && p.hasType(t);
        for (const QString& t : without)
            all = all && !p.hasType(t);
        if (all) {
            if (number.isEmpty())
                card.properties.removeAt(i);
            else
                p.setText(number);
            return;
        }
    }
    if (!number.isEmpty())
        card.add(QStringLiteral("TEL"), number, types);
}

} // namespace

// ok stays false and error is filled when the text cannot be parsed or holds no card. Cards after
// the first are ignored.
ContactCardMapping::ReadResult ContactCardMapping::read(const QByteArray& text)
{
    ReadResult r;
    const VCardReadResult cards = ReadVCards(text);
    if (!cards.error.isEmpty() || cards.cards.isEmpty()) {
        r.error = cards.error.isEmpty() ? TranslateText(QStringLiteral("no address card in the item")) : cards.error;
        return r;
    }
    const VCard& c = cards.cards.first();
    SyncItem& it = r.item;
    it.kind = SyncItemKind::Contact;
    it.source = text;
    it.uid = c.text(QStringLiteral("UID"));
    it.billingInformation = c.text(kId).trimmed();
    it.fileAs = c.text(QStringLiteral("FN"));
    // N is stored as family, given, middle, prefix, suffix and is put into spoken order here:
    // "Family;Given;;Dr.;" becomes "Dr. Given Family". Empty parts are dropped first, so no double
    // spaces appear.
    if (const VCardProperty* n = c.find(QStringLiteral("N"))) {
        const QStringList parts = n->components();
        QStringList name{parts.value(3), parts.value(1), parts.value(2), parts.value(0), parts.value(4)};
        name.removeAll(QString());
        it.fullName = name.join(u' ');
    }
    if (it.fileAs.isEmpty())
        it.fileAs = it.fullName;
    if (const VCardProperty* org = c.find(QStringLiteral("ORG"))) {
        const QStringList parts = org->components();
        it.companyName = parts.value(0);
        it.department = parts.value(1);
    }
    it.jobTitle = c.text(QStringLiteral("TITLE"));
    // With several addresses the first one typed work is taken, and none if no address has that
    // type. A single address is taken whatever its type.
    for (const VCardProperty* adr : c.findAll(QStringLiteral("ADR"))) {
        if (!adr->hasType(QStringLiteral("work")) && c.findAll(QStringLiteral("ADR")).size() > 1)
            continue;
        // Parts 0 and 1, the post office box and the extended address, are not read.
        const QStringList parts = adr->components();
        it.businessAddressStreet = parts.value(2);
        it.businessAddressCity = parts.value(3);
        it.businessAddressState = parts.value(4);
        it.businessAddressPostalCode = parts.value(5);
        it.businessAddressCountry = parts.value(6);
        it.businessAddress = adr->param(QStringLiteral("LABEL")).value(0);
        break;
    }
    it.businessTelephoneNumber = telOf(c, {QStringLiteral("work")}, {QStringLiteral("fax")});
    it.businessFaxNumber = telOf(c, {QStringLiteral("fax")});
    it.mobileTelephoneNumber = telOf(c, {QStringLiteral("cell")});
    it.homeTelephoneNumber = telOf(c, {QStringLiteral("home")}, {QStringLiteral("fax")});
    const auto emails = c.findAll(QStringLiteral("EMAIL"));
    it.email1Address = emails.value(0) ? emails.value(0)->text() : QString();
    it.email2Address = emails.value(1) ? emails.value(1)->text() : QString();
    it.webPage = c.text(QStringLiteral("URL"));
    // Version 4.0 has its own GENDER, whose text after a semicolon is cut off: "F;text" gives F
    // and so 1. M gives 2, anything else or nothing gives 0.
    const QString gender = (c.version == u"4.0" ? c.text(QStringLiteral("GENDER")) : c.text(QStringLiteral("X-GENDER")))
                               .section(u';', 0, 0).trimmed().toUpper();
    it.gender = gender.startsWith(u'F') ? 1 : gender.startsWith(u'M') ? 2 : 0;
    it.body = c.text(QStringLiteral("NOTE"));
    r.ok = true;
    return r;
}

// Whether the item says what the card already says, apart from the link.
static bool sameCard(const SyncItem& a, const SyncItem& b)
{
    // uid and source are not compared either, so an item that differs only there still counts as
    // the same card, and write then leaves the UID line as it is.
    return a.fileAs == b.fileAs && a.fullName == b.fullName && a.companyName == b.companyName
        && a.department == b.department && a.jobTitle == b.jobTitle && a.businessAddress == b.businessAddress
        && a.businessAddressStreet == b.businessAddressStreet && a.businessAddressCity == b.businessAddressCity
        && a.businessAddressState == b.businessAddressState && a.businessAddressPostalCode == b.businessAddressPostalCode
        && a.businessAddressCountry == b.businessAddressCountry && a.businessTelephoneNumber == b.businessTelephoneNumber
        && a.businessFaxNumber == b.businessFaxNumber && a.mobileTelephoneNumber == b.mobileTelephoneNumber
        && a.homeTelephoneNumber == b.homeTelephoneNumber && a.email1Address == b.email1Address
        && a.email2Address == b.email2Address && a.webPage == b.webPage && a.gender == b.gender && a.body == b.body;
}

// item.source decides the way: empty or unreadable text leads to a new card, readable text is kept
// as far as possible.
QByteArray ContactCardMapping::write(const SyncItem& it)
{
    // a card that only gets our link keeps every other line as it was
    if (!it.source.isEmpty()) {
        // The source is read again, so the comparison is made against exactly what read would
        // deliver for it.
        const ReadResult before = read(it.source);
        ContentLines lines(it.source);
        const auto cards = lines.children({}, "VCARD");
        if (before.ok && !cards.isEmpty() && sameCard(before.item, it)) {
            const QString id = it.billingInformation.trimmed();
            // An id of 42 gives one line with the property name, a colon and 42. An empty id
            // passes empty text, which makes replace only remove the old line.
            lines.replace(cards.first(), kId.toUtf8(),
                          id.isEmpty() ? QByteArray() : (kId + u':' + id).toUtf8() + "\r\n");
            return lines.text();
        }
    }
    VCard c;
    if (!it.source.isEmpty()) {
        const VCardReadResult old = ReadVCards(it.source);
        if (old.error.isEmpty() && !old.cards.isEmpty())
            c = old.cards.first();
    }
    // A UID already in the card wins over it.uid, since the other side knows the card by it. A
    // random one is made only when neither has any.
    if (c.text(QStringLiteral("UID")).isEmpty())
        c.setText(QStringLiteral("UID"),
                  it.uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : it.uid);
    c.setText(QStringLiteral("FN"), it.fileAs.isEmpty() ? it.fullName : it.fileAs);
    // The full name goes into the family part alone, and read joins the non-empty parts, so it
    // comes back unchanged.
    if (!c.find(QStringLiteral("N"))) // required in 3.0
        c.add(QStringLiteral("N"), QString()).setComponents({it.fullName, QString(), QString(), QString(), QString()});
    c.setText(kId, it.billingInformation);
    c.setText(QStringLiteral("TITLE"), it.jobTitle);
    c.setText(QStringLiteral("NOTE"), it.body);
    c.setText(QStringLiteral("URL"), it.webPage);
    setTel(c, {QStringLiteral("work")}, {QStringLiteral("fax")}, it.businessTelephoneNumber);
    setTel(c, {QStringLiteral("fax")}, {}, it.businessFaxNumber);
    setTel(c, {QStringLiteral("cell")}, {}, it.mobileTelephoneNumber);
    setTel(c, {QStringLiteral("home")}, {QStringLiteral("fax")}, it.homeTelephoneNumber);
    // The old addresses go first, so a changed or emptied one leaves no line behind; the order
    // written is the order read expects.
    c.removeAll(QStringLiteral("EMAIL"));
    for (const QString& e : {it.email1Address, it.email2Address})
        if (!e.isEmpty())
            c.add(QStringLiteral("EMAIL"), e, {QStringLiteral("INTERNET")});
    return WriteVCard(c);
}

} // namespace vcrm
