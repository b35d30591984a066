#include "platform/automation/dispatch.h"

#include <string>

namespace automation {
namespace {

Variant Call(const DispatchPtr& object, std::string_view name, InvokeKind kind,
             std::vector<Argument>& args) {
    // Calling through an unassigned reference is the caller's fault; say which member it was.
    if (!object) {
        throw EOleException(E_POINTER, "Объект автоматизации не назначен (обращение к «" +
                                           std::string(name) + "»)");
    }
    return object->Invoke(name, kind, std::span<Argument>(args));
}

}  // namespace

Variant CallMethod(const DispatchPtr& object, std::string_view name, std::vector<Argument> args) {
    return Call(object, name, InvokeKind::Method, args);
}

Variant GetProperty(const DispatchPtr& object, std::string_view name, std::vector<Argument> args) {
    return Call(object, name, InvokeKind::PropertyGet, args);
}

void SetProperty(const DispatchPtr& object, std::string_view name, std::vector<Argument> args,
                 Variant value) {
    args.emplace_back(std::move(value));
    Call(object, name, InvokeKind::PropertyPut, args);
}

void SetProperty(const DispatchPtr& object, std::string_view name, Variant value) {
    SetProperty(object, name, {}, std::move(value));
}

}  // namespace automation
