/*
 * Carries a late-bound call from the program's notation to the object: the free functions check
 * that the object is assigned and pass the arguments, held in a fixed buffer, to Invoke as a span.
 * A caller that repeats a write can first trade the name for a number with GetIdOfName; by default
 * the object remembers the name, and InvokeById turns the number back into it. A number is
 * therefore valid only for the object that gave it.
 */
#include "platform/automation/dispatch.h"

#include <new>
#include <string>

namespace automation {

// Folds only the Latin letters A to Z, byte by byte: "Cells" matches "CELLS", while letters
// outside ASCII must agree exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

namespace {

// Calling through an unassigned reference is the caller's fault; say which member it was.
void CheckAssigned(const DispatchPtr& object, std::string_view name) {
    if (!object) {
        throw EOleException(E_POINTER, "Объект автоматизации не назначен (обращение к «" +
                                           std::string(name) + "»)");
    }
}

Variant Call(const DispatchPtr& object, std::string_view name, InvokeKind kind, Arguments& args) {
    CheckAssigned(object, name);
    return object->Invoke(name, kind, args.Span());
}

}  // namespace

void Arguments::ThrowTooMany(std::size_t count) {
    throw EOleException(DISP_E_BADPARAMCOUNT,
                        "Неверное число параметров: " + std::to_string(count));
}

Arguments::~Arguments() { Clear(); }

void Arguments::Clear() noexcept {
    // Destroys from the last argument back and leaves count_ at zero, so a second call finds
    // nothing to destroy.
    for (; count_ > 0; --count_) Items()[count_ - 1].~Argument();
}

void* Arguments::NextSlot() {
    if (count_ == kCapacity) {
        throw EOleException(DISP_E_BADPARAMCOUNT,
                            "Неверное число параметров: больше " + std::to_string(kCapacity));
    }
    return storage_ + count_ * sizeof(Argument);
}

void Arguments::Append(Variant&& value) {
    // count_ grows only after the construction succeeds; if it throws, Clear does not touch the
    // unfinished slot.
    new (NextSlot()) Argument(std::move(value));
    ++count_;
}

void Arguments::Append(const Argument& arg) {
    new (NextSlot()) Argument(arg);
    ++count_;
}

DispId Dispatch::IdOfName(std::string_view name) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        // Spellings that differ in case share one number. The first name remembered gets 0x10000,
        // the second 0x10001.
        if (SameName(names_[i], name)) return kFirstRememberedId + static_cast<DispId>(i);
    }
    names_.emplace_back(name);
    return kFirstRememberedId + static_cast<DispId>(names_.size() - 1);
}

Variant Dispatch::InvokeById(DispId id, InvokeKind kind, std::span<Argument> args) {
    const auto index = static_cast<std::size_t>(id) - static_cast<std::size_t>(kFirstRememberedId);
    if (id < kFirstRememberedId || index >= names_.size()) {
        throw EOleException(DISP_E_MEMBERNOTFOUND,
                            "Член группы не найден: номер " + std::to_string(id));
    }
    return Invoke(names_[index], kind, args);
}

Variant CallMethod(const DispatchPtr& object, std::string_view name, Arguments args) {
    return Call(object, name, InvokeKind::Method, args);
}

Variant GetProperty(const DispatchPtr& object, std::string_view name, Arguments args) {
    return Call(object, name, InvokeKind::PropertyGet, args);
}

void SetProperty(const DispatchPtr& object, std::string_view name, Arguments args, Variant value) {
    // Invoke expects the new value last. It takes a slot too, so an indexed write has room for
    // seven indexes.
    args.Append(std::move(value));
    Call(object, name, InvokeKind::PropertyPut, args);
}

void SetProperty(const DispatchPtr& object, std::string_view name, Variant value) {
    SetProperty(object, name, {}, std::move(value));
}

DispId GetIdOfName(const DispatchPtr& object, std::string_view name) {
    CheckAssigned(object, name);
    return object->IdOfName(name);
}

void SetProperty(const DispatchPtr& object, DispId id, Arguments args, Variant value) {
    // The text for the message is built only for a null object, which keeps repeated writes free
    // of it; CheckAssigned then throws.
    if (!object) {
        std::string name = "#";  // appended: GCC 12 misreads a prefixed literal at -O3
        name += std::to_string(id);
        CheckAssigned(object, name);
    }
    args.Append(std::move(value));
    object->InvokeById(id, InvokeKind::PropertyPut, args.Span());
}

}  // namespace automation
