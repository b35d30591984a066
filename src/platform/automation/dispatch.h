// Late-bound automation: objects whose members are found by name and invoked as a method call,
// a property read or a property write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/automation/variant.h"

namespace automation {

enum class InvokeKind { Method, PropertyGet, PropertyPut };

// A member's number, from Dispatch::IdOfName, for a caller that calls it many times.
using DispId = std::int32_t;

// One argument of a call: a value of its own, or a reference to the caller's variable that the
// callee reads and may write.
class Argument {
  public:
    Argument(Variant&& value) : own_(std::move(value)) {}  // NOLINT: implicit, for brace lists
    Argument(const Variant& value) : own_(value) {}        // NOLINT
    static Argument ByRef(Variant& target) {
        Argument arg;
        arg.ref_ = &target;
        return arg;
    }
    [[nodiscard]] bool IsByRef() const { return ref_ != nullptr; }
    [[nodiscard]] const Variant& Value() const { return ref_ ? *ref_ : own_; }
    [[nodiscard]] Variant& Value() { return ref_ ? *ref_ : own_; }

  private:
    Argument() = default;

    Variant own_;
    Variant* ref_ = nullptr;
};

// The arguments of one call, kept in the call's own frame: a call allocates nothing for them.
class Arguments {
  public:
    static constexpr std::size_t kCapacity = 8;

    Arguments() = default;
    // Fails with DISP_E_BADPARAMCOUNT beyond kCapacity arguments. Each value given as a temporary
    // is moved into its place, not copied: an initializer list could only copy it.
    template <class... Args>
        requires(sizeof...(Args) > 0 && (std::is_constructible_v<Argument, Args &&> && ...))
    Arguments(Args&&... args) {  // NOLINT: implicit, for brace lists
        if (sizeof...(Args) > kCapacity) ThrowTooMany(sizeof...(Args));
        try {
            (Place(std::forward<Args>(args)), ...);
        } catch (...) {
            Clear();
            throw;
        }
    }
    ~Arguments();
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    // Each argument is made in its place: a text value is not copied on its way to the callee.
    void Append(Variant&& value);
    void Append(const Argument& arg);
    [[nodiscard]] std::span<Argument> Span() { return {Items(), count_}; }

  private:
    Argument* Items() { return reinterpret_cast<Argument*>(storage_); }
    void* NextSlot();
    [[noreturn]] static void ThrowTooMany(std::size_t count);
    void Clear() noexcept;
    // Within kCapacity, checked by the caller.
    template <class Arg>
    void Place(Arg&& arg) {
        new (storage_ + count_ * sizeof(Argument)) Argument(std::forward<Arg>(arg));
        ++count_;
    }

    alignas(Argument) std::byte storage_[kCapacity * sizeof(Argument)];
    std::size_t count_ = 0;
};

// Whether two member names are the same one: automation matches names without regard to case.
bool SameName(std::string_view a, std::string_view b);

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

    // A number for the name, so that a repeated call need not match it again. Here the name is
    // only remembered, and a call by its number is Invoke by name: whether the object has the
    // member is found at the call, with Invoke's failure. An object with a member worth a
    // faster road gives it a number below kFirstRememberedId and answers it in InvokeById.
    virtual DispId IdOfName(std::string_view name);
    // Fails with DISP_E_MEMBERNOTFOUND for a number IdOfName did not give.
    virtual Variant InvokeById(DispId id, InvokeKind kind, std::span<Argument> args);

  protected:
    static constexpr DispId kFirstRememberedId = 0x10000;

  private:
    std::vector<std::string> names_;  // by number, from kFirstRememberedId
};

// The calls as the program writes them: obj.Name(args), obj.Name[args], obj.Name[args] := value.
Variant CallMethod(const DispatchPtr& object, std::string_view name, Arguments args = {});
Variant GetProperty(const DispatchPtr& object, std::string_view name, Arguments args = {});
void SetProperty(const DispatchPtr& object, std::string_view name, Arguments args, Variant value);
void SetProperty(const DispatchPtr& object, std::string_view name, Variant value);

// The same by a member's number, for a call repeated many times.
DispId GetIdOfName(const DispatchPtr& object, std::string_view name);
void SetProperty(const DispatchPtr& object, DispId id, Arguments args, Variant value);

}  // namespace automation
