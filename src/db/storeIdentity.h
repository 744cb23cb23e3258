#pragma once
// Which store a connection reaches, as the store itself says, whatever the connection string
// calls it: two strings that name one store give one identity (a relative and a full path, two
// names of one server), and two stores never share one (two settings files whose relative
// "Data Source=store.db" name two files).
#include <QString>

namespace brevix {

class Connection;

// The identity of the store cnt reaches, read from it now:
//   a SQLite file     "SQLite|<canonical path>|<device>:<inode>" (on Windows its volume and file index)
//   PostgreSQL        "PostgreSQL|<system identifier>|<database>" (the cluster's own number)
//   SQL Server        "Microsoft SQL Server|<server name>|<database>"
//   MySQL             "MySQL|<server uuid or host:port>|<database>"
//   another server    "<product>|<connection string, passwords masked>"
// Throws when the store can't be asked, or when a file store's file can't be found. Read it
// outside a transaction: a server's failed query would abort the transaction.
QString StoreIdentity(Connection& cnt);

}  // namespace brevix
