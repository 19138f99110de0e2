#pragma once
// What the provider needs to know about SQL text: which single table a query reads,
// and how to write an identifier so that the database reads it back unchanged.

#include <QString>

namespace sqltext {

// The table named after the query's top-level FROM, as the database stores its name
// (an unquoted name in upper case, a quoted one exactly). Fails (EDatabaseError)
// when there is no FROM, or the query reads more than one table (a join, a list, a
// derived table, a union).
QString SingleTableName(const QString& Select);

// Name as SQL text: bare when it is a regular upper-case identifier that is not a
// reserved word, otherwise in double quotes with inner quotes doubled.
QString QuoteIdentifier(const QString& Name);

} // namespace sqltext
