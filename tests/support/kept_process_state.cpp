#include "support/kept_process_state.h"

#include "support/test_platform.h"

SavedEnvironment CurrentEnvironment() {
    SavedEnvironment variables;
    for (const std::string& entry : EnvironmentEntries()) {
        // Windows keeps each drive's current folder as "=C:=C:\...": not a variable.
        size_t equals = entry.find('=');
        if (equals != std::string::npos && equals != 0)
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    return variables;
}

std::vector<std::string> PutEnvironmentBack(const SavedEnvironment& before) {
    std::vector<std::string> changes;
    SavedEnvironment after = CurrentEnvironment();
    for (const auto& [name, value] : before) {
        auto now = after.find(name);
        if (now != after.end() && now->second == value) continue;
        changes.push_back(name +
                          (now == after.end() ? " removed" : " set to \"" + now->second + "\""));
        SetEnvironmentEntry(name, &value);
    }
    for (const auto& [name, value] : after) {
        if (before.count(name) != 0) continue;
        changes.push_back(name + " set to \"" + value + "\"");
        SetEnvironmentEntry(name, nullptr);
    }
    return changes;
}

KeptProcessState::KeptProcessState() : environment_(CurrentEnvironment()) {}

KeptProcessState::~KeptProcessState() {
    PutEnvironmentBack(environment_);
    PutRealSystemCallsBack();
}
