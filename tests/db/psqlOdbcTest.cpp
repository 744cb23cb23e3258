// The ODBC connection strings that lead to psqlODBC get its rollback on errors left to the program;
// every other string stays as it was.
#include "db/psqlOdbc.h"

#include <gtest/gtest.h>

namespace brevix {
namespace {

TEST(PsqlOdbc, RollbackOnErrorsIsLeftToTheProgramOnlyThroughPsqlOdbc)
{
    const struct {
        QString given, expected;
    } rows[] = {
        {QStringLiteral("Driver={PostgreSQL Unicode};Server=h;Database=pos;UID=u;PWD=p"),
         QStringLiteral("Driver={PostgreSQL Unicode};Server=h;Database=pos;UID=u;PWD=p;Protocol=7.4-0")},
        // A level the string chose gives way (the string is written anew).
        {QStringLiteral("Driver={PostgreSQL ANSI(x64)};Protocol=7.4-1;Server=h;"),
         QStringLiteral("Driver=PostgreSQL ANSI(x64);Server=h;Protocol=7.4-0")},
        {QStringLiteral("Driver={PostgreSQL Unicode};Server=h;"), QStringLiteral("Driver={PostgreSQL Unicode};Server=h;Protocol=7.4-0")},
        {QStringLiteral("Driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=h"),
         QStringLiteral("Driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=h;Protocol=7.4-0")},
        // Other drivers; MySQL's driver reads "Protocol" as its transport.
        {QStringLiteral("Driver={FreeTDS};Server=h;Database=pos"), QStringLiteral("Driver={FreeTDS};Server=h;Database=pos")},
        {QStringLiteral("Driver={MySQL ODBC 8.0 Unicode Driver};Server=h;Protocol=TCP"),
         QStringLiteral("Driver={MySQL ODBC 8.0 Unicode Driver};Server=h;Protocol=TCP")},
        {QStringLiteral("Driver=/opt/lib/libtdsodbc.so;Server=h"), QStringLiteral("Driver=/opt/lib/libtdsodbc.so;Server=h")},
        // A data source the driver manager does not know.
        {QStringLiteral("NoSuchSource;UID=u"), QStringLiteral("NoSuchSource;UID=u")},
        {QString(), QString()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.given.toStdString());
        EXPECT_EQ(WithRollbackLeftToProgram(r.given), r.expected);
    }
}

TEST(PsqlOdbc, DriversAreKnownByNameOrLibrary)
{
    EXPECT_TRUE(IsPsqlOdbcDriver(QStringLiteral("PostgreSQL Unicode")));
    EXPECT_TRUE(IsPsqlOdbcDriver(QStringLiteral("C:\\Program Files\\psqlODBC\\bin\\PSQLODBC35W.DLL")));
    EXPECT_FALSE(IsPsqlOdbcDriver(QStringLiteral("FreeTDS")));
    EXPECT_FALSE(IsPsqlOdbcDriver(QString()));
}

}  // namespace
}  // namespace brevix
