/*
 * Maps program names to class ids and factories within the process and creates automation objects
 * from them. CreateOleObject turns a name into a class id, has CoCreateInstance run the factory
 * registered for it, and throws EOleException for a failure code. The registry is shared by all
 * threads under one mutex, but initialization is counted per thread, so a thread must call
 * CoInitialize before it creates objects.
 */
#include "platform/automation/com.h"

#include <map>
#include <mutex>
#include <utility>

namespace automation {
namespace {

thread_local int initCount = 0;

struct Registration {
    CLSID clsid;
    ClassFactory factory;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Registration, std::less<>> byProgId;  // keys in lower case
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // Folds ASCII letters only; other bytes, UTF-8 sequences included, stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

// A nested call returns S_FALSE yet still counts, so it needs its own CoUninitialize.
HRESULT CoInitialize() { return initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (initCount > 0) --initCount;
}

void RegisterClass(std::string progId, CLSID clsid, ClassFactory factory) {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    // Registering a name again, in whatever case, replaces the earlier entry.
    registry.byProgId[Lower(progId)] = Registration{std::move(clsid), std::move(factory)};
}

void UnregisterClass(std::string_view progId) {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.byProgId.erase(Lower(progId));
}

HRESULT CLSIDFromProgID(std::string_view progId, CLSID& clsid) {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    const auto it = registry.byProgId.find(Lower(progId));
    if (it == registry.byProgId.end()) return CO_E_CLASSSTRING;
    clsid = it->second.clsid;
    return S_OK;
}

HRESULT CoCreateInstance(const CLSID& clsid, DispatchPtr& object) {
    if (initCount == 0) return CO_E_NOTINITIALIZED;
    // The factory is copied out and run after the lock is released: the mutex is not recursive, so
    // a factory that used the registry would otherwise deadlock.
    ClassFactory factory;
    {
        auto& registry = TheRegistry();
        const std::lock_guard lock(registry.mutex);
        for (const auto& [name, registration] : registry.byProgId) {
            if (registration.clsid == clsid) {
                factory = registration.factory;
                break;
            }
        }
    }
    if (!factory) return REGDB_E_CLASSNOTREG;
    object = factory();
    // A factory that returns null is reported as E_FAIL.
    return object ? S_OK : E_FAIL;
}

DispatchPtr CreateOleObject(std::string_view progId) {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, clsid);
    if (Failed(hr)) {
        throw EOleException(hr, "Недопустимая строка с указанием класса «" + std::string(progId) +
                                    "»: такой класс не зарегистрирован");
    }
    DispatchPtr object;
    hr = CoCreateInstance(clsid, object);
    // The name lookup needs no initialization, so an unknown name is reported before a missing
    // CoInitialize.
    if (hr == CO_E_NOTINITIALIZED) throw EOleException(hr, "Не был произведен вызов CoInitialize");
    if (hr == REGDB_E_CLASSNOTREG) throw EOleException(hr, "Класс не зарегистрирован");
    if (Failed(hr)) throw EOleException(hr, "Не удалось создать объект автоматизации");
    return object;
}

}  // namespace automation
