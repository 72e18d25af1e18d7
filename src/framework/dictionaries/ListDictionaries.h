#pragma once

#include "framework/dictionaries/LookupDictionaries.h"

#include <QList>
#include <QString>

#include <functional>

namespace vcrm {

class ClientDataSet;

// A dictionary over one list of a subsystem's data module: a grid of the
// list and, when Fields is not empty, a small edit dialog of its fields
// ("frm" + the class name without "Tdict" + "Edit"); without, the window
// only picks (TdictLookup::SetPickOnly).
struct TListDictionary
{
    int Code = 0;
    const char* ClassName = "";
    const char* Caption = "";
    const char* Keys = "";
    const char* Chain = ""; // the data module's list
    QList<TLookupColumn> Columns;
    QList<TLookupEditField> Fields;
};

// How the dictionaries reach their data module.
struct TListDictionarySource
{
    // The module's name, for the error when it is not created.
    const char* ModuleName = "";
    // Whether the module is created.
    std::function<bool()> Exists;
    // The list of a chain (the module exists).
    std::function<ClientDataSet*(const QString& Chain)> List;
    // The list refreshed before each request of its dictionary, and how.
    QString RefreshedChain;
    std::function<void()> Refresh;
    // Called before an edit dialog is made on its own copy of the fields
    // (the module exists): binds lookup editors, opens their lists.
    std::function<void(const QString& Chain, QList<TLookupEditField>& Fields)> PrepareFields;
};

// Registers the dictionaries under their codes.
void RegisterListDictionaries(const QList<TListDictionary>& Dictionaries, const TListDictionarySource& Source);

// A plain editor (or one of Kind) of Field under Label.
TLookupEditField DictLine(const char* Field, const char* Label, TLookupEditField::Kind Kind = TLookupEditField::Line);
// A grid column of Field with Flags.
TLookupColumn DictColumn(const char* Field, unsigned Flags = 0);

} // namespace vcrm
