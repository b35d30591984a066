// The message an action fails with, for tests that compare the program's own words.
#pragma once

#include <functional>
#include <string>

#include "platform/automation/hresult.h"

namespace testing_support {

// The message of the automation failure the action throws; empty when it throws none.
inline std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const automation::EOleException& failure) {
        return failure.what();
    }
    return "";
}

}  // namespace testing_support
