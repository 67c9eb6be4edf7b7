// The message of the failure an action raises.
#pragma once

#include "kestrix/platform/Exceptions.h"

#include <string>

namespace Kestrix::Exif::Testing {

// The message of the TException the action raises, or "no error"; any other
// exception goes on to the test.
template <typename TException = Exception> std::string ErrorOf(auto&& action) {
    try {
        action();
    } catch (const TException& e) {
        return e.GetMessage();
    }
    return "no error";
}

} // namespace Kestrix::Exif::Testing
