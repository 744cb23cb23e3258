#pragma once
// A run-time failure: a number and a description, as every trapping routine reports it.
#include <QString>
#include <exception>
#include <stdexcept>

namespace brevix {

class RunError : public std::runtime_error {
public:
    RunError(long number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}
    long number() const { return number_; }
    const QString& description() const { return description_; }

private:
    long number_;
    QString description_;
};

// The numbers of the failures the program raises itself, each defined here once (a database's own
// failures carry the driver's number instead).
inline constexpr long kGeneralFailure = 5;              // no number of its own (a plain std::exception, say)
inline constexpr long kErrValueCut = 6;                 // a value longer than the room for it, cut (a warning)
inline constexpr long kErrTypeMismatch = 13;            // a text that is not a date or number
inline constexpr long kErrReadablePassword = 70;        // a password in a file other users can read (a warning)
inline constexpr long kErrPathFileAccess = 75;          // a file that cannot be opened or written
inline constexpr long kErrPathNotFound = 76;            // a folder not found
inline constexpr long kErrSubscriptOutOfRange = 381;    // a grid row or column that does not exist
inline constexpr long kErrBofEof = 3021;                // no current row
inline constexpr long kErrNotSupported = 3251;          // the provider cannot do it (transactions)
inline constexpr long kErrItemNotFound = 3265;          // no such field or property
inline constexpr long kErrObjectClosed = 3704;          // the result set is not open
inline constexpr long kErrObjectOpen = 3705;            // the connection is open already
inline constexpr long kErrProviderNotFound = 3706;      // unknown provider, or its driver is missing
inline constexpr long kErrConnectionClosed = 3709;      // the connection is not open
inline constexpr long kErrUnspecified = -2147467259;    // a database failure without a number of its own

// The RunError behind the exception being handled (call only inside a catch block).
RunError currentRunError();

}  // namespace brevix
