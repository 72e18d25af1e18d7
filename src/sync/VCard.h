#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace vcrm {

// One content line of a vCard: "group.NAME;PARAM=a,b:value". The value is kept
// as it stands on the line (escaped), so that properties we do not understand
// are written back unchanged; text() and components() give it unescaped.
struct VCardProperty
{
    QString group;
    QString name; // upper case
    QList<QPair<QString, QStringList>> params; // names upper case, values decoded
    QString value;

    QStringList param(const QString& name) const;
    bool hasType(const QString& type) const; // TYPE=..., case-insensitive
    QString text() const;
    QStringList components() const; // split at unescaped ';', each unescaped
    void setText(const QString& text);
    void setComponents(const QStringList& parts);
};

// A vCard of version 3.0 or 4.0: its properties in order, BEGIN, VERSION and
// END left out (the writer adds them).
class VCard
{
public:
    QString version = QStringLiteral("3.0");
    QList<VCardProperty> properties;

    const VCardProperty* find(const QString& name) const;
    QList<const VCardProperty*> findAll(const QString& name) const;
    QString text(const QString& name) const;
    // Sets the first property of that name (added when missing); an empty text removes them all.
    void setText(const QString& name, const QString& text);
    void removeAll(const QString& name);
    VCardProperty& add(const QString& name, const QString& text, const QStringList& types = {});
};

// Reads every vCard of a text. Limits keep a hostile server from making us
// hold more than a card can sensibly need.
struct VCardReadResult
{
    QList<VCard> cards;
    QString error; // empty on success
};

VCardReadResult ReadVCards(const QByteArray& data);
QByteArray WriteVCard(const VCard& card);

QString EscapeVCardText(const QString& text);
QString UnescapeVCardText(const QString& text);

} // namespace vcrm
