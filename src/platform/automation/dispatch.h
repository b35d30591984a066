// Late-bound automation: objects whose members are found by name and invoked as a method call,
// a property read or a property write.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"

namespace automation {

enum class InvokeKind { Method, PropertyGet, PropertyPut };

// One argument of a call: a value of its own, or a reference to the caller's variable that the
// callee reads and may write.
class Argument {
  public:
    Argument(Variant value) : own_(std::move(value)) {}  // NOLINT: implicit, for brace lists
    static Argument ByRef(Variant& target) {
        Argument arg{Variant{}};
        arg.ref_ = &target;
        return arg;
    }
    [[nodiscard]] bool IsByRef() const { return ref_ != nullptr; }
    [[nodiscard]] const Variant& Value() const { return ref_ ? *ref_ : own_; }
    [[nodiscard]] Variant& Value() { return ref_ ? *ref_ : own_; }

  private:
    Variant own_;
    Variant* ref_ = nullptr;
};

// An automation object. Names are matched without regard to case, as automation does.
class Dispatch {
  public:
    virtual ~Dispatch() = default;
    Dispatch() = default;
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

    // Arguments come in the caller's order; for a property write the last one is the new value.
    // Fails with EOleException: DISP_E_UNKNOWNNAME for a name the object lacks, others as the
    // member decides.
    virtual Variant Invoke(std::string_view name, InvokeKind kind, std::span<Argument> args) = 0;
};

// The calls as the program writes them: obj.Name(args), obj.Name[args], obj.Name[args] := value.
Variant CallMethod(const DispatchPtr& object, std::string_view name,
                   std::vector<Argument> args = {});
Variant GetProperty(const DispatchPtr& object, std::string_view name,
                    std::vector<Argument> args = {});
void SetProperty(const DispatchPtr& object, std::string_view name, std::vector<Argument> args,
                 Variant value);
void SetProperty(const DispatchPtr& object, std::string_view name, Variant value);

}  // namespace automation
