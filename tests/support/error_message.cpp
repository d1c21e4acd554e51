/*
 * Returns the message of the Exception an action throws, or "(no error)" when it throws none.
 */
#include "support/error_message.h"

#include "base/exception.h"

std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no error)";
}
