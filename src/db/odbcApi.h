#pragma once
// The ODBC API as the program calls it: the narrow (ANSI) calls on every system. Windows' ODBC
// headers take their basic types from windows.h, and map the calls to their wide twins when
// UNICODE is defined (as Qt defines it there) unless told not to.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#define SQL_NOUNICODEMAP
#include <sql.h>
#include <sqlext.h>
