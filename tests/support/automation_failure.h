// The message an action fails with, for tests that compare the program's own words.
#pragma once

#include <functional>
#include <string>

#include "platform/automation/hresult.h"

namespace testing_support {

// The message of the failure the action throws, by default the automation failure; empty when
// it throws none.
template <class Failure = automation::EOleException>
std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

}  // namespace testing_support
