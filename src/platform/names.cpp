/*
 * Answers the user and workstation names. A name set by a test comes first and holds until it is
 * replaced or ClearNamesForTests resets both.
 */
#include "platform/names.h"

#include <optional>
#include <utility>

namespace brevix {
namespace {
std::optional<QString> gUserOverride;
std::optional<QString> gHostOverride;
}  // namespace

QString GetLogonUserName()
{
    // A name set to an empty text still wins here; only an unset one falls through to the system.
    if (gUserOverride) return *gUserOverride;
    return SystemLogonUserName();
}

QString GetWorkstationName()
{
    if (gHostOverride) return *gHostOverride;
    return SystemWorkstationName();
}

std::optional<QString> SetLogonUserNameForTests(std::optional<QString> name)
{
    return std::exchange(gUserOverride, std::move(name));
}

std::optional<QString> SetWorkstationNameForTests(std::optional<QString> name)
{
    return std::exchange(gHostOverride, std::move(name));
}

void ClearNamesForTests()
{
    gUserOverride.reset();
    gHostOverride.reset();
}

}  // namespace brevix
