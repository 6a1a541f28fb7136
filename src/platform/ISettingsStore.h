#pragma once

#include <string>

// The per-user settings store.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // Creates or overwrites one string value; returns whether it was written.
    virtual bool WriteProfileString(const std::string& section, const std::string& entry,
                                    const std::string& value) = 0;
};
