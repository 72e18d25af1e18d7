#include "core/ServiceRoutines.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

namespace vcrm::test {
namespace {

// A company name searched as the duplicate check does: escaped, bound and
// compared with the dialect's LIKE, on each engine. The pattern once wrapped
// the wildcards in brackets, which no engine of ours reads as an escape.
TEST(EscapeLikePattern, MatchesTheTextLiterallyWhenRun)
{
    TempDatabase database;
    Connection& c = database.connection();
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_Company (Name) VALUES (:Name)"));
    for (const char* name : {"50% off", "50[x] off", "500 off", "Tom's_Shop", "Tom'sXShop"}) {
        insert.paramByName(QStringLiteral("Name")).setAsString(QString::fromUtf8(name));
        insert.execSql();
    }
    SqlQuery search(&c);
    search.setSql(QStringLiteral("SELECT Name FROM cm_Company WHERE ") + c.dialect().like(QStringLiteral("Name"), QStringLiteral(":Pattern")));
    struct Case { const char* name; const char* text; QStringList found; };
    const Case cases[] = {
        {"percent", "50%", {QStringLiteral("50% off")}},
        {"underscore and apostrophe", "Tom's_", {QStringLiteral("Tom's_Shop")}},
        {"brackets are plain text", "50[x]", {QStringLiteral("50[x] off")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        search.close();
        search.paramByName(QStringLiteral("Pattern")).setAsString(u'%' + EscapeLikePattern(QString::fromUtf8(k.text)) + u'%');
        search.open();
        QStringList found;
        for (search.first(); !search.eof(); search.next())
            found << search.fieldByName(QStringLiteral("Name")).asString();
        EXPECT_EQ(found, k.found);
    }
}

} // namespace
} // namespace vcrm::test
