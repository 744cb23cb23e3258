/*
 * Turns the exception in flight into a RunError by rethrowing it and catching it by kind.
 */
#include "platform/runError.h"

namespace brevix {

RunError currentRunError()
{
    try {
        throw;
    } catch (const RunError& e) {
        return e;
    } catch (const std::exception& e) {
        return RunError(kGeneralFailure, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return RunError(kGeneralFailure, QStringLiteral("unknown failure"));
    }
}

}  // namespace brevix
