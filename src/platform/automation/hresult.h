// Result codes of automation calls and the failure that carries one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace automation {

using HRESULT = std::int32_t;

constexpr HRESULT MakeHResult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009);
constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000B);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000E);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHResult(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = MakeHResult(0x800401F3);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// A failed automation call: its code and a message for the user. An object may also give the
// file the call was about (as named on this system) and the bare reason apart, so that a caller
// can say in its own words what failed and still quote why.
class EOleException : public std::runtime_error {
  public:
    struct Details {
        std::string file;
        std::string reason;
    };

    EOleException(HRESULT code, const std::string& message, Details details = {})
        : std::runtime_error(message), code_(code), details_(std::move(details)) {}
    [[nodiscard]] HRESULT Code() const { return code_; }
    // Empty when the object named no file.
    [[nodiscard]] const std::string& FileName() const { return details_.file; }
    // The whole message when the object gave no reason apart.
    [[nodiscard]] std::string Reason() const {
        return details_.reason.empty() ? std::string(what()) : details_.reason;
    }

  private:
    HRESULT code_;
    Details details_;
};

}  // namespace automation
