#pragma once

namespace vcrm {

class Connection;

// The rows that make a new database ready for a whole working day, also
// brought into an older database by a data upgrade step: a first row in the
// database's language for every dictionary an edit dialog requires, a first
// report group to import reports into, the arithmetic scripts of the product
// lines' edit forms, and the bill report in the Projects section.
class StarterLookups
{
public:
    // Each listed dictionary that holds no row gets its starter rows; one
    // that holds any keeps exactly what it has. Throws Error.
    static void addDictionaryRows(Connection& connection, int language);
    // The stages of a project's and of each campaign type's plan and the
    // measures of the ABC analysis, where there are none (after the
    // dictionary rows: the campaign stages follow the campaign types).
    // Throws Error.
    static void addStages(Connection& connection, int language);
    // A report group under the root when the root has none. Throws Error.
    static void addReportGroup(Connection& connection, int language);
    // The edit-form scripts of the product lines of projects and documents,
    // for a form that has no script yet. Throws Error.
    static void addProductLineScripts(Connection& connection);
    // The project lines' script where the form still has the one an earlier
    // program wrote, word for word (the lines then carried no discount or
    // tax); a script a user changed is kept. Throws Error.
    static void upgradeProductLineScript(Connection& connection);
    // The bill's template where it is still one an earlier program wrote
    // (in its language); a changed one is kept. Throws Error.
    static void upgradeBillReport(Connection& connection);
    // The bill report shown in the Projects section's reports panel, unless
    // someone already placed it in a section. Throws Error.
    static void placeBillReport(Connection& connection);
    // The bill report's name, description and captions in the language (the
    // report is written in English). Throws Error.
    static void translateBillReport(Connection& connection, int language);
};

} // namespace vcrm
