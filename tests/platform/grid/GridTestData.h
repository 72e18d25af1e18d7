/*
 * Builds the sample data that grid tests share: eight companies held in a MemTable, flat or as a
 * tree, and columns to show them. The rows come from one static list, while tables and columns are
 * built anew on each call and belong to the caller, so a test may change them freely.
 */
#pragma once

#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/grid/GridColumn.h"
#include "platform/util/Error.h"
#include "support/WarningsFail.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vcrm::test {

struct Company
{
    qint64 id;
    QVariant name, city, amount, qty, created;
};

// Eight companies with Nulls in every column but id.
inline const std::vector<Company>& companies()
{
    // Alpha and alpha, Oslo and oslo differ only in case, and companies 4 and 5 share a date, so
    // sorting meets both case and ties.
    static const std::vector<Company> rows = {
        {1, "beta", "Oslo", 10.5, 3, "2024-03-01 00:00:00"},
        {2, "Alpha", "Rome", QVariant(), 1, "2023-12-31 00:00:00"},
        {3, QVariant(), "Oslo", 4.5, QVariant(), QVariant()},
        {4, "gamma", QVariant(), 2.0, 7, "2024-01-15 00:00:00"},
        {5, "Delta", "Rome", 1.0, 2, "2024-01-15 00:00:00"},
        {6, "alpha", "oslo", 100.0, 5, "2022-06-30 00:00:00"},
        {7, "Epsilon", QVariant(), QVariant(), 4, "2024-02-29 00:00:00"},
        {8, "zeta", "Paris", 0.25, 6, "2021-01-01 00:00:00"},
    };
    return rows;
}

inline std::unique_ptr<MemTable> makeCompanies()
{
    auto t = std::make_unique<MemTable>();
    // Note and parent_id get no value here; makeCompanyTree() fills parent_id for three rows.
    t->createDataSet({{"id", FieldType::Integer}, {"Name", FieldType::String}, {"City", FieldType::String},
                      {"Amount", FieldType::Float}, {"Qty", FieldType::Integer}, {"Created", FieldType::Date},
                      {"Note", FieldType::Memo}, {"parent_id", FieldType::Integer}});
    for (const Company& c : companies()) {
        t->append();
        t->fieldByName("id").setAsInteger(c.id);
        t->fieldByName("Name").setValue(c.name);
        t->fieldByName("City").setValue(c.city);
        t->fieldByName("Amount").setValue(c.amount);
        t->fieldByName("Qty").setValue(c.qty);
        t->fieldByName("Created").setValue(c.created);
        t->post();
    }
    t->first();
    return t;
}

// The companies as a tree: 1 a root; 2 and 3 under 1; 4 under 2; 5..8 roots.
inline std::unique_ptr<MemTable> makeCompanyTree()
{
    std::unique_ptr<MemTable> t = makeCompanies();
    for (const auto& [id, parent] : {std::pair{2, 1}, {3, 1}, {4, 2}}) {
        // edit() changes the current record, which locate() has to have moved to, so a miss throws
        // instead of giving a parent to the wrong company.
        if (!t->locate("id", id))
            throw Error(QStringLiteral("no company %1").arg(id));
        t->edit();
        t->fieldByName("parent_id").setAsInteger(parent);
        t->post();
    }
    t->first();
    return t;
}

inline std::vector<GridColumn> companyColumns()
{
    std::vector<GridColumn> columns;
    for (const char* name : {"id", "Name", "City", "Amount", "Qty", "Created"}) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(name);
        // Six columns of 80 make 480 pixels in all.
        c.width = 80;
        columns.push_back(c);
    }
    return columns;
}

} // namespace vcrm::test
