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

// Number used for failures that carry no number of their own (a plain std::exception, say).
inline constexpr long kGeneralFailure = 5;

// The RunError behind the exception being handled (call only inside a catch block).
RunError currentRunError();

}  // namespace brevix
