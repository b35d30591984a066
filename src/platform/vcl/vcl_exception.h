// The platform's failures: exceptions with a message that the application's general error
// handler shows. Every failure type of the layers derives from std::runtime_error.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A text that the integer conversion does not accept.
class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

}  // namespace vcl
