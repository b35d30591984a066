// The per-thread automation runtime and the creation of objects from a programmatic identifier.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/hresult.h"

namespace automation {

// A class identifier, in its registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
using CLSID = std::string;
using ClassFactory = std::function<DispatchPtr()>;

// Initialises automation for the calling thread; S_FALSE when it already was.
HRESULT CoInitialize();
// Undoes one successful CoInitialize of the calling thread.
void CoUninitialize();

// Makes a class creatable under its identifier and class id. An in-process server registers
// itself once at start-up.
void RegisterClass(std::string progId, CLSID clsid, ClassFactory factory);
// Removes a registration (tests register stand-ins and take them back).
void UnregisterClass(std::string_view progId);

HRESULT CLSIDFromProgID(std::string_view progId, CLSID& clsid);
HRESULT CoCreateInstance(const CLSID& clsid, DispatchPtr& object);

// CLSIDFromProgID then CoCreateInstance; throws EOleException with a readable message.
DispatchPtr CreateOleObject(std::string_view progId);

}  // namespace automation
